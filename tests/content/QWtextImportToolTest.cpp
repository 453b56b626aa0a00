// Tagged text import through `qwtool bank import`: one table of small
// files, each with what the tool prints and what the bank holds afterwards.
// Every bank must pass the bank check after the import, however it ended,
// and each question the tool lists must be in the bank as listed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bank/QWbankImage.h"
#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "content/QWsampleFill.h"
#include "tests/content/QWcontentFixture.h"
#include "tests/support/QWbankEdits.h"

namespace {

// One row of the table, filled by position, so the order of the fields is part of every row. The
// last three have defaults, which lets a row stop after printed; a row that needs only prepare or
// check writes {} or nullptr in the places before it.
struct ImportCase {
    // Becomes the last part of the GoogleTest name, so it must hold only letters, digits or
    // underscores, and no two rows may share it.
    const char* name;
    // Written to import.txt byte for byte, so line ends and odd bytes are exactly those in the
    // row. In ACarriageReturnLineFeedAcrossBlocks the header line takes 5 bytes and the x's 506,
    // which makes 511: the CR is the last byte of the first 512-byte block and its LF the first of
    // the next. A zero byte has to be added as std::string(1, '\0'), since a plain literal would
    // end there.
    std::string file;
    // Put after the file's path on the command line. Rows with --cancel and a message number
    // expect the import to stop at that message, and rows without it expect the same message to be
    // passed with OK. With --cancel 120 nothing follows the first message 120, while
    // NumbersOutsideTheRangeSkipTheirQuestions gets past two of them.
    std::vector<std::string> options;
    // What the tool prints; {FILE} stands for the import file's path.
    std::string printed;
    // Question texts as `qwtool question text` writes them: chapter, number, text.
    std::vector<std::tuple<std::string, int, std::string>> texts = {};
    // Makes the bank ready before the import (it is open, chapter 1 current).
    std::function<void(QWqBank&)> prepare = nullptr;
    // Looks at the bank afterwards.
    std::function<void(const QWbankImage&)> check = nullptr;
};

// GoogleTest prints a parameter with this when a test fails; without it the report would show the
// raw bytes of the struct. It must stay in the namespace of ImportCase to be found.
std::ostream& operator<<(std::ostream& os, const ImportCase& c) {
    return os << c.name;
}

// Gives count copies of line. In the row that uses it, 601 copies of a 3-byte line are 1803 bytes,
// far below the 20000 characters that ABodyAtTheLimit gets through, so the number of lines alone
// brings up message 118.
std::string lines(int count, const std::string& line) {
    std::string s;
    for (int i = 0; i < count; ++i) s += line;
    return s;
}

// Stores a sample essay under each number, for rows that need numbers already taken. The generator
// starts from the same seed on each call, so a row finds the same questions on every run. A failed
// ASSERT leaves only this helper: the test is marked as failed, but the caller goes on.
void storeEssays(QWqBank& bank, std::initializer_list<int> numbers) {
    std::mt19937 rng(7);
    for (int n : numbers) ASSERT_TRUE(QWstoreSampleQuestion(bank, n, kTypeEssay, 3, rng, QWnumberUse::New));
}

// The bank asks every question for its answer.
void requireAnswers(QWqBank& bank) {
    // The tool gets only the bank's path, so the flag must reach the file: the layout is changed
    // first and the header written after it. Two rows use this as their prepare step, and there an
    // answer of Z or X ends the import with message 150 or 151 and stores nothing.
    QWeditLayout(bank, [&](QWlayoutRecord& l) { l.answerRequired = 1; });
    ASSERT_TRUE(bank.writeHeader());
}

// The line for question 1 of chapter 1 as a plain essay, shared by many rows. It must stay above
// kCases: objects in one source file are initialised from top to bottom, and the rows join this
// string into theirs while the table is built.
const std::string kEssay1 = "question 1 1 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n";

// The type numbers can be read from the rows: \ES and \FF give 0, \SA 1, \FI and \FB 2, \ID 4, \TF
// 5, \MC 6, \MA and \MQ 7. In these rows scramble equals the number of choices unless SC says
// otherwise: NONE and 1 give 0, and "Sc c" on a question with two choices gives 2. A question
// without a Q word takes the number after the one before it in its chapter, so "\ES Q 5" followed
// by a bare "\SA" makes 5 and 6.
const ImportCase kCases[] = {
    // --- Finding the questions --------------------------------------------------------
    {"TagAtTheFirstByte", "\\ES\r\nHello\r\n", {}, "imported 1\n" + kEssay1, {{"1", 1, "1.  \tHello\r\nAns.  \t\r\n"}}},
    {"TextBeforeTheFirstTagIsIgnored", "Some words\r\nand \\ES inside\r\n\\SA\r\nWho?", {},
     "imported 1\nquestion 1 1 type 1 keyword 0 difficulty 0 scramble 0 choices 0\n",
     {{"1", 1, "1.  \tWho?\r\nAns.  \t\r\n"}}},
    {"NoTagAtALineStart", "A \\ES in a line\r\nno tag\nnor \\ES here\r\n", {},
     "message 115 \"No \\\"\\\\\\\" was found in the file \\\"{FILE}\\\", nothing was imported.\"\nimported 0\n"},
    // Line ends as other systems write them: LF alone (Linux), CR LF, CR
    // alone, mixed, and a CR LF parted by the file's 512-byte blocks.
    {"LineFeedsAloneEndLines", "\\ES\nOne\nline\n\\SA\nTwo\n", {},
     "imported 2\n" + kEssay1 + "question 1 2 type 1 keyword 0 difficulty 0 scramble 0 choices 0\n",
     {{"1", 1, "1.  \tOne\rline\r\nAns.  \t\r\n"}, {"1", 2, "2.  \tTwo\r\nAns.  \t\r\n"}}},
    {"MixedLineEnds", "\\ES\r\nOne\rtwo\nthree\r\n\\SA\nFour", {},
     "imported 2\n" + kEssay1 + "question 1 2 type 1 keyword 0 difficulty 0 scramble 0 choices 0\n",
     {{"1", 1, "1.  \tOne\rtwo\rthree\r\nAns.  \t\r\n"}, {"1", 2, "2.  \tFour\r\nAns.  \t\r\n"}}},
    {"ACarriageReturnLineFeedAcrossBlocks", "\\ES\r\n" + std::string(506, 'x') + "\r\n\\SA\r\nTwo\r\n", {},
     "imported 2\n" + kEssay1 + "question 1 2 type 1 keyword 0 difficulty 0 scramble 0 choices 0\n",
     {{"1", 1, "1.  \t" + std::string(506, 'x') + "\r\nAns.  \t\r\n"}, {"1", 2, "2.  \tTwo\r\nAns.  \t\r\n"}}},
    {"CarriageReturnsAloneEndLines", "\\ES\rFirst\rSecond\r\\SA\rThird", {},
     "imported 2\n" + kEssay1 + "question 1 2 type 1 keyword 0 difficulty 0 scramble 0 choices 0\n",
     {{"1", 1, "1.  \tFirst\rSecond\r\nAns.  \t\r\n"}, {"1", 2, "2.  \tThird\r\nAns.  \t\r\n"}}},
    {"AZeroByteEndsTheFile", "\\ES\r\nKept\r\n" + std::string(1, '\0') + "\\SA\r\nLost\r\n", {}, "imported 1\n" + kEssay1,
     {{"1", 1, "1.  \tKept\r\nAns.  \t\r\n"}}},
    {"TabsBecomeBlanks", "\\ES\r\nA\tB\r\n", {}, "imported 1\n" + kEssay1, {{"1", 1, "1.  \tA B\r\nAns.  \t\r\n"}}},
    {"HeadersWithoutBodies", "\\ES Q 5\r\n\\SA\r\n", {},
     "imported 2\nquestion 1 5 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n"
     "question 1 6 type 1 keyword 0 difficulty 0 scramble 0 choices 0\n",
     {{"1", 5, "5.  \t<Empty Stem>\r\nAns.  \t\r\n"}}},

    // --- Headers ----------------------------------------------------------------------------
    {"TheMultipleChoiceExample", "\\MC C 3.b Q 7 K c D 2 Sc D A B\r\nWhat is 2+2?\r\nA. 3\r\nB. 4\r\nC. 5\r\nD. 6\r\n", {},
     "imported 1\nquestion 3.b 7 type 6 keyword 3 difficulty 2 scramble 4 choices 4\n",
     {{"3.b", 7, "7.  \tWhat is 2+2?\r\nA.  \t3\r\nB.  \t4\r\nC.  \t5\r\nD.  \t6\r\nAns.  \tB\r\n"}},
     nullptr,
     [](const QWbankImage& image) {
         // "K c" is the third letter, so the question holds key word 3 and the list must have
         // grown to three names. The value counts from 1 and the list from 0, which is why value 3
         // is entry [2]. The size is asserted first because the next line indexes the list.
         ASSERT_EQ(image.keyWords.size(), 3u);
         EXPECT_EQ(image.keyWords[2].text, "c");
         // "D 2" gives the level as a number, yet the new entry is named by its letter: level 2
         // becomes "b", at index 1.
         ASSERT_EQ(image.difficulties.size(), 2u);
         EXPECT_EQ(image.difficulties[1].text, "b");
     }},
    {"EveryKindTag", "\\FF\r\na\r\n\\ES\r\nb\r\n\\SA\r\nc\r\n\\FI\r\nd\r\n\\FB\r\ne\r\n\\ID\r\nf\r\n\\TF A T\r\ng\r\n"
                     "\\MA\r\nh\r\nA. 1\r\nA. 2\r\nB. 3\r\nB. 4\r\n\\MQ\r\ni\r\na) 5\r\na) 6\r\nb: 7\r\nb: 8\r\n",
     {},
     "imported 9\n" + kEssay1 +
         "question 1 2 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n"
         "question 1 3 type 1 keyword 0 difficulty 0 scramble 0 choices 0\n"
         "question 1 4 type 2 keyword 0 difficulty 0 scramble 0 choices 0\n"
         "question 1 5 type 2 keyword 0 difficulty 0 scramble 0 choices 0\n"
         "question 1 6 type 4 keyword 0 difficulty 0 scramble 0 choices 0\n"
         "question 1 7 type 5 keyword 0 difficulty 0 scramble 0 choices 0\n"
         "question 1 8 type 7 keyword 0 difficulty 0 scramble 4 choices 4\n"
         "question 1 9 type 7 keyword 0 difficulty 0 scramble 4 choices 4\n",
     {{"1", 7, "T  F  7.  \tg\r\nAns.  \tT\r\n"},
      {"1", 9, "9.  \ti\r\n1.  \t5\r\nA.  \t6\r\n2.  \t7\r\nB.  \t8\r\nAns.  \t\r\n"}}},
    {"AChapterRestartsTheNumbers", "\\ES C 3\r\na\r\n\\ES\r\nb\r\n\\ES C 4\r\nc\r\n\\ES Q 9 C 5\r\nd\r\n\\ES C 6 Q 9\r\ne\r\n"
                                   "\\ES C 06.\r\nf\r\n",
     {},
     "imported 6\nquestion 3 1 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n"
     "question 3 2 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n"
     "question 4 1 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n"
     "question 5 9 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n"
     "question 6 9 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n"
     "question 6 10 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n"},
    {"AChapterNamedAsTheBankNamesIt", "\\SA C 03 Q 3\r\nOld chapter\r\n\\SA C 3.\r\nStill\r\n", {},
     "imported 2\nquestion 3 3 type 1 keyword 0 difficulty 0 scramble 0 choices 0\n"
     "question 3 4 type 1 keyword 0 difficulty 0 scramble 0 choices 0\n",
     {},
     [](QWqBank& bank) {
         // The new chapter is made current before the essays are stored, so numbers 1 and 2 are
         // taken in chapter 3. "C 03" and "C 3." must both find this chapter, and the questions
         // become 3 and 4. The two chapters expected afterwards are chapter 1 of the new bank and
         // this one.
         bank.readChapter(bank.addChapter(3, "", "Three"));
         storeEssays(bank, {1, 2});
     },
     [](const QWbankImage& image) { EXPECT_EQ(image.chapters.size(), 2u) << "no second chapter 3"; }},
    {"QuestionAboveTheRangeEndsTheImport", "\\ES\r\nkept\r\n\\ES Q 401\r\na\r\n\\ES\r\nb\r\n", {},
     "message 123 \"Error in header:\\x0A\\\\ES Q 401\\x0AA number from 1 to 400 must follow \\\"Q\\\". \\\"401\\\" is "
     "invalid.\\x0AImport terminated.\"\nimported 1\n" + kEssay1},
    {"AKeywordForTheNumberEndsTheImport", "\\ES Quest sc\r\na\r\n", {},
     "message 123 \"Error in header:\\x0A\\\\ES Quest sc\\x0AA number from 1 to 400 must follow \\\"QUEST\\\". \\\"sc\\\" "
     "is invalid.\\x0AImport terminated.\"\nimported 0\n"},
    {"NumbersOutsideTheRangeSkipTheirQuestions",
     "\\ES Q 0\r\na\r\n\\A\r\nanswer a\r\n\\E\r\nwhy a\r\n\\ES Q 400\r\nb\r\n\\ES\r\nc\r\n\\SA Q 65537\r\nd\r\n\\SA Q x\r\ne\r\n"
     "\\SA Q 3\r\nf\r\n",
     {},
     "message 120 \"Question numbers must be 1 to 400.\\x0AQuestion 0 from chapter 1 will be skipped if you chose OK to "
     "continue import.\"\n"
     "message 120 \"Question numbers must be 1 to 400.\\x0AQuestion 401 from chapter 1 will be skipped if you chose OK "
     "to continue import.\"\n"
     "message 123 \"Error in header:\\x0A\\\\SA Q 65537\\x0AA number from 1 to 400 must follow \\\"Q\\\". \\\"65537\\\" "
     "is invalid.\\x0AImport terminated.\"\n"
     "imported 1\nquestion 1 400 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n"},
    {"AWordThatIsNoNumberCountsAsZero", "\\SA Q x\r\na\r\n\\SA Q 2\r\nb\r\n", {"--cancel", "120"},
     "message 120 \"Question numbers must be 1 to 400.\\x0AQuestion 0 from chapter 1 will be skipped if you chose OK to "
     "continue import.\"\nimported 0\n"},
    {"TheFirstHeaderNeedsAKind", "\\Q 4\r\na\r\n", {},
     "message 117 \"First Import header must specify a valid question type:\\x0A  \\\\Q 4\\x0Athis header does not.\"\n"
     "imported 0\n"},
    {"AWordNotUnderstoodIsSkipped", "\\ES Frog STOP\r\na\r\n\\ES Frog\r\nb\r\n", {"--cancel", "121"},
     "message 121 \"\\\"Frog\\\" not understood in header following\\x0AQuestion 0 of Chapter 1:\\x0A\\\\ES Frog "
     "STOP\\x0AOK to skip word and continue\\x0ACancel to stop import.\"\nimported 0\n"},
    {"AWordNotUnderstoodAndSkippedWithOk", "\\ES 12 Explain\r\na\r\n", {},
     "message 121 \"\\\"12\\\" not understood in header following\\x0AQuestion 0 of Chapter 1:\\x0A\\\\ES 12 "
     "Explain\\x0AOK to skip word and continue\\x0ACancel to stop import.\"\n"
     "message 121 \"\\\"Explain\\\" not understood in header following\\x0AQuestion 0 of Chapter 1:\\x0A\\\\ES 12 "
     "Explain\\x0AOK to skip word and continue\\x0ACancel to stop import.\"\nimported 1\n" + kEssay1},
    {"KeyWordsAndDifficultiesAsNumbersAndLetters",
     "\\ES K 52 D z\r\na\r\n\\ES K 0 D 53\r\nb\r\n\\ES K [ D 40000\r\nc\r\n", {"--cancel", "124"},
     "message 124 \"Question 1 in chapter 1 has\\x0Ainvalid Key Word value of \\\"0\\\".\\x0AIgnore it and continue "
     "import?\"\nimported 1\nquestion 1 1 type 0 keyword 52 difficulty 26 scramble 0 choices 0\n"},
    {"BadValuesAreIgnoredWithOk", "\\ES K [ D 40000\r\na\r\n", {},
     "message 124 \"Question 0 in chapter 1 has\\x0Ainvalid Key Word value of \\\"[\\\".\\x0AIgnore it and continue "
     "import?\"\nmessage 124 \"Question 0 in chapter 1 has\\x0Ainvalid Difficulty Level value of "
     "\\\"40000\\\".\\x0AIgnore it and continue import?\"\nimported 1\n" + kEssay1},
    {"NewKeyWordsAreNamedByLetter", "\\ES K 30\r\na\r\n", {}, "imported 1\nquestion 1 1 type 0 keyword 30 difficulty 0 scramble 0 choices 0\n",
     {},
     [](QWqBank& bank) {
         // Five names are there before the import, and "K 30" asks for the thirtieth. The import
         // has to add 25 names and leave these five as they are.
         EXPECT_TRUE(bank.storeKeyWords({"one", "two", "three", "four", "five"}).ok());
     },
     [](const QWbankImage& image) {
         // Joins the names with a blank after each, so one comparison covers their number, order
         // and spelling. Each added name is the letter of its place: entry 6 is f, entry 26 is z,
         // and entries 27 to 30 go on with A to D.
         std::string names;
         for (const auto& n : image.keyWords) names += n.text + " ";
         EXPECT_EQ(names, "one two three four five f g h i j k l m n o p q r s t u v w x y z A B C D ");
     }},
    {"AChapterNameOfTenCharacters", "\\ES C 1.abcdefgh\r\na\r\n", {},
     "message 127 \"A chapter name can contain only 9 characters. \\\"1.abcdefgh\\\" is invalid.\"\nimported 0\n"},
    {"AChapterNumberOutOfRange", "\\ES C 1000.a\r\na\r\n", {},
     "message 123 \"Error in header:\\x0A\\\\ES C 1000.a\\x0AA number from 1 to 999 must follow \\\"C\\\". \\\"1000\\\" "
     "is invalid.\\x0AImport terminated.\"\nimported 0\n"},
    {"SizesAreCheckedAndUnused", "\\ES SUBSUPERSIZE 24 SY 12\r\na\r\n\\ES SYMBOLSIZE 25\r\nb\r\n", {},
     "message 123 \"Error in header:\\x0A\\\\ES SYMBOLSIZE 25\\x0AA number from 1 to 24 must follow "
     "\\\"SYMBOLSIZE\\\". \\\"25\\\" is invalid.\\x0AImport terminated.\"\nimported 1\n" + kEssay1},
    {"OmitAndStop", "\\ES\r\na\r\n\\OMIT Q 9\r\nomitted\r\n\\A\r\nits answer\r\n\\OMIT\r\nagain\r\n\\ES\r\nb\r\n\\STOP\r\n"
                    "\\ES\r\nafter stop\r\n",
     {}, "imported 2\n" + kEssay1 + "question 1 2 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n",
     {{"1", 2, "2.  \tb\r\nAns.  \t\r\n"}}},

    // --- Answers and explanations -----------------------------------------------------------
    {"ALoneAnswerLineOpensTheAnswer", "\\SA\r\nWho?\r\n\\ANSWER\r\nMe and\r\nyou\r\n\\E\r\nBecause.\r\n", {},
     "imported 1\nquestion 1 1 type 1 keyword 0 difficulty 0 scramble 0 choices 0\n",
     {{"1", 1, "1.  \tWho?\r\nAns.  \tMe and\ryou\r\nExp.  \tBecause.\r\n"}}},
    {"AnswerBAfterAMultipleChoiceBodyIsTheNextHeader",
     "\\MC\r\nPick\r\nA. one\r\nB. two\r\n\\ANSWER B\r\nNext\r\nA. x\r\nB. y\r\n", {},
     "imported 2\nquestion 1 1 type 6 keyword 0 difficulty 0 scramble 2 choices 2\n"
     "question 1 2 type 6 keyword 0 difficulty 0 scramble 2 choices 2\n",
     {{"1", 2, "2.  \tNext\r\nA.  \tx\r\nB.  \ty\r\nAns.  \tB\r\n"}}},
    {"AnswerLinesByType",
     "\\TF A F\r\nTrue?\r\n\\A X\r\nT, as it happens\r\n\\SA\r\nName it\r\n\\A REMOVE\r\nlong\r\nanswer\r\n\\E USE\r\ntwo\r\nlines\r\n"
     "\\TF\r\nOr?\r\n\\A T\r\nnext\r\n",
     {},
     "imported 4\nquestion 1 1 type 5 keyword 0 difficulty 0 scramble 0 choices 0\n"
     "question 1 2 type 1 keyword 0 difficulty 0 scramble 0 choices 0\n"
     "question 1 3 type 5 keyword 0 difficulty 0 scramble 0 choices 0\n"
     "question 1 4 type 5 keyword 0 difficulty 0 scramble 0 choices 0\n",
     {{"1", 1, "T  F  1.  \tTrue?\r\nAns.  \tT, as it happens\r\n"},
      {"1", 2, "2.  \tName it\r\nAns.  \tlong answer\r\nExp.  \ttwo\rlines\r\n"},
      {"1", 4, "T  F  4.  \tnext\r\nAns.  \tT\r\n"}}},

    // --- Bodies -----------------------------------------------------------------------------
    {"RemovedLineBreaksJoinWordsAndKeepParagraphs",
     "\\ES REMOVELINEBREAKS\r\nA hyph-\r\nenated word   \r\nand more\r\n\r\nNew par\r\n  indented\r\n\\ES U\r\nkept\r\nlines\r\n", {},
     "imported 2\n" + kEssay1 + "question 1 2 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n",
     {{"1", 1, "1.  \tA hyphenated word and more\r\rNew par\r  indented\r\nAns.  \t\r\n"},
      {"1", 2, "2.  \tkept\rlines\r\nAns.  \t\r\n"}}},
    {"EmptyStemAndChoice", "\\MC\r\n\r\nA. \r\nB. two\r\n", {},
     "imported 1\nquestion 1 1 type 6 keyword 0 difficulty 0 scramble 2 choices 2\n",
     {{"1", 1, "1.  \t<Empty Stem>\r\nA.  \t<Empty Choice>\r\nB.  \ttwo\r\nAns.  \t\r\n"}}},
    {"ChoicesFromTheLastLineLabelledA",
     "\\MC SC NONE\r\nRead A. and B.\r\nA. not a choice\r\nB. nor this\r\nA. first\r\nand more\r\nB. second\r\n3) third\r\n"
     "\\MC Sc 1\r\nQ\r\n a: x\r\nb. y\r\n\\MC Sc c\r\nQ\r\nA. x\r\nB. y\r\n",
     {},
     "imported 3\nquestion 1 1 type 6 keyword 0 difficulty 0 scramble 0 choices 3\n"
     "question 1 2 type 6 keyword 0 difficulty 0 scramble 0 choices 2\n"
     "question 1 3 type 6 keyword 0 difficulty 0 scramble 2 choices 2\n",
     {{"1", 1,
       "1.  \tRead A. and B.\rA. not a choice\rB. nor this\r\nA.  \tfirst\rand more\r\nB.  \tsecond\r\nC.  \tthird\r\nAns.  \t\r\n"}}},
    {"PrefixAndSuffix",
     "\\MC PREFIX \"(\" SUFFIX \xD2) \xD3 U\r\nQ\r\n(A)  x\r\n(B) y\r\nA. no\r\n\\MC P \"\" S \"\"\r\nQ\r\n A. x\r\n B. y\r\n", {},
     "imported 2\nquestion 1 1 type 6 keyword 0 difficulty 0 scramble 2 choices 2\n"
     "question 1 2 type 6 keyword 0 difficulty 0 scramble 2 choices 2\n",
     {{"1", 1, "1.  \tQ\r\nA.  \tx\r\nB.  \ty\rA. no\r\nAns.  \t\r\n"}}},
    {"NoChoicesFoundImportsFreeFormat", "\\MC\r\nOnly\r\nA. one\r\n\\MC\r\nNone\r\n", {"--cancel", "119"},
     "message 119 \"Choices not found for Multiple Choice question 1 in chapter 1.\\x0A\\x0AOK to import as free "
     "format.\\x0ACancel to stop import.\"\nimported 0\n"},
    {"NoChoicesFoundAndTakenAsAnEssay", "\\MC\r\nOnly\r\nA. one\r\n", {},
     "message 119 \"Choices not found for Multiple Choice question 1 in chapter 1.\\x0A\\x0AOK to import as free "
     "format.\\x0ACancel to stop import.\"\nimported 1\n" + kEssay1,
     {{"1", 1, "1.  \tOnly\rA. one\r\nAns.  \t\r\n"}}},
    {"SixteenChoiceLinesMakeFifteenChoices",
     "\\MC\r\nQ\r\nA. 1\r\nB. 2\r\nC. 3\r\nD. 4\r\nE. 5\r\nF. 6\r\nG. 7\r\nH. 8\r\nI. 9\r\nJ. 10\r\nK. 11\r\n"
     "L. 12\r\nM. 13\r\nN. 14\r\nO. 15\r\nO. 16\r\n",
     {}, "imported 1\nquestion 1 1 type 6 keyword 0 difficulty 0 scramble 15 choices 15\n"},
    {"AnAnswerThatIsNoChoice", "\\MC A Z\r\nPick\r\nA. one\r\nB. two\r\n\\TF A X\r\nSo?\r\n", {},
     "message 150 \"Multiple Choice answer must match a choice that isn't empty.\\x0A\\\"Z\\\" is not valid.\"\nimported 0\n",
     {}, requireAnswers},
    {"ATrueOrFalseAnswerThatIsNeither", "\\TF A X\r\nSo?\r\n", {},
     "message 151 \"The answer to a True or False question must be T or F, not \\\"X\\\"\"\nimported 0\n", {},
     requireAnswers},
    {"AOnePairMatchingQuestionFails", "\\MQ\r\nMatch\r\nA. left\r\nA. right\r\n", {},
     "message 155 \"Matching Question questions must have at least two choices in each column.\"\nimported 0\n"},
    {"ABodyOverTheLimit", "\\ES\r\n" + std::string(20001, 'x') + "\r\n\\SA\r\nsmall\r\n", {},
     "message 118 \"Question too large. OK to skip the remainder of this question and continue.\"\n"
     "imported 2\n" + kEssay1 + "question 1 2 type 1 keyword 0 difficulty 0 scramble 0 choices 0\n"},
    {"ABodyAtTheLimit", "\\ES\r\n" + std::string(20000, 'x') + "\r\n", {}, "imported 1\n" + kEssay1},
    {"SixHundredLinesFitAndOneMoreDoesNot", "\\ES\r\n" + lines(600, "l\r\n") + "\\ES\r\n" + lines(601, "l\r\n"),
     {"--cancel", "118"},
     "message 118 \"Question too large. OK to skip the remainder of this question and continue.\"\nimported 1\n" +
         kEssay1},

    // --- Chapters and numbers ---------------------------------------------------------------
    {"DuplicatesMoveToTheNextFreeNumber", "\\ES\r\na\r\n\\ES Q 1\r\nb\r\n\\ES Q 1\r\nc\r\n", {},
     "duplicate 1 1 -> 2\nimported 3\n" + kEssay1 +
         "question 1 2 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n"
         "question 1 3 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n"},
    {"DuplicatesReplace", "\\ES Q 4\r\nnew four\r\n\\SA Q 4\r\nnewer four\r\n", {"--duplicates", "replace"},
     "duplicate 1 4 -> 4\nimported 2\nquestion 1 4 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n"
     "question 1 4 type 1 keyword 0 difficulty 0 scramble 0 choices 0\n",
     {{"1", 4, "4.  \tnewer four\r\nAns.  \t\r\n"}}, [](QWqBank& bank) { storeEssays(bank, {4}); },
     [](const QWbankImage& image) { EXPECT_EQ(image.questions.size(), 1u); }},
    {"DuplicatesMovedToANumberTyped", "\\ES Q 4\r\na\r\n\\ES Q 4\r\nb\r\n", {"--duplicates", "9"},
     "duplicate 1 4 -> 9\nduplicate 1 4 -> 9\nimported 2\nquestion 1 9 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n"
     "question 1 9 type 0 keyword 0 difficulty 0 scramble 0 choices 0\n",
     {{"1", 9, "9.  \tb\r\nAns.  \t\r\n"}}, [](QWqBank& bank) { storeEssays(bank, {4}); }},
    {"AReplacedQuestionStaysWhenItsSuccessorFails", "\\MQ Q 4\r\nMatch\r\nA. left\r\nA. right\r\n",
     {"--duplicates", "replace"},
     "duplicate 1 4 -> 4\nmessage 155 \"Matching Question questions must have at least two choices in each column.\"\n"
     "imported 0\n",
     {}, [](QWqBank& bank) { storeEssays(bank, {4}); },
     [](const QWbankImage& image) {
         // The tool has already printed "duplicate 1 4 -> 4" when the matching question fails for
         // having one pair. The question stored before must still be there, alone and still an
         // essay, so the old one may not be removed before the new one is known to be good. The
         // size is asserted because the next line reads entry 0.
         ASSERT_EQ(image.questions.size(), 1u);
         EXPECT_EQ(image.questions[0].record.type, kTypeEssay);
     }},
    {"NoFreeNumberLeft", "\\ES C 2 Q 5\r\na\r\n", {},
     "message 122 \"All questions in use for Chapter 2.  Import terminated.\"\nimported 0\n", {},
     [](QWqBank& bank) {
         // Fills the bank through the program's own sample filler instead of importing hundreds of
         // questions. With this many stored the row expects message 122 and no import, so the
         // count is part of what the row tests.
         QWfillOptions fill;
         fill.chapters = 1;
         fill.questions = 399;
         std::string problem;
         // The filler explains a failure in problem, which is added to the test's message. Leaving
         // the lambda here does not end the test, so a failed fill also shows up as a wrong
         // printout later.
         ASSERT_TRUE(QWfillBank(bank, fill, &problem)) << problem;
     }},
    {"NoChapterLeft", "\\ES C 1\r\na\r\n\\ES C 251\r\nb\r\n", {},
     "message 113 \"All chapters have been used, conversion terminated.\"\nimported 1\n" + kEssay1, {},
     [](QWqBank& bank) {
         // Chapter 1 exists already, so starting at 2 uses up every chapter. "C 1" then still
         // imports, because it needs no new chapter, while "C 251" does and gets message 113. The
         // row works only while kMaxChapters is below 251.
         for (int c = 2; c <= kMaxChapters; ++c) ASSERT_GE(bank.addChapter(c, "", ""), 0);
     }},
};

// WithParamInterface is added beside ContentTest, instead of using TestWithParam, because a
// fixture may derive from GoogleTest's Test class only once. ContentTest supplies the bank, its
// path and the temporary folder.
class TextImportTool : public ContentTest, public ::testing::WithParamInterface<ImportCase> {
protected:
    // The question as `qwtool question text` writes it.
    std::string questionText(QWqBank& b, const std::string& chapter, int number) {
        // Each step that can fail returns a text in brackets instead of stopping the test. The
        // comparison in the caller then shows which step failed, and the other texts of the row
        // are still checked.
        const int position = b.findChapterByName(chapter);
        if (position < 0) return "(no chapter " + chapter + ")";
        // The calls below take only a question number, so the chapter has to be read in first; the
        // number is looked up in whichever chapter is current.
        b.readChapter(position);
        // Asked before loading, so that a question that is missing can be told from one that is
        // stored but cannot be read.
        if (b.questionPosition(number) < 0) return "(no question)";
        QWquestion q(&b);
        if (!q.loadQuestion(number)) return "(unreadable)";
        // The layout must be made before the text is written, because writeText puts out the
        // laid-out question: number, stem, lettered choices, then the "Ans." and "Exp." parts that
        // the rows spell out.
        q.layoutQuestion(number, kLayoutStoredAnswer, nullptr);
        std::string out;
        q.writeText(kPartAll, out, 0);
        return out;
    }
};

// Runs one row from start to end: make and prepare a bank, close it, run the tool on it, then look
// at the result in three ways. These are the printed text, the image that the bank check reads,
// and the bank opened again through QWqBank. Most checks are EXPECTs, so one run reports as many
// differences as it can.
TEST_P(TextImportTool, PrintsWhatItDidAndLeavesASoundBank) {
    const ImportCase& c = GetParam();
    newBank();
    // An empty std::function counts as false, and calling one would throw, so rows without this
    // step are passed over.
    if (c.prepare) c.prepare(*bank);
    // The bank must be closed before the tool opens the same file, so that what prepare stored is
    // in the file and not held by this process.
    bank->close();
    const std::string file = dir.file("import.txt");
    qwtest::writeFile(file, c.file);
    std::vector<std::string> args{"bank", "import", path, file};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const qwtest::ProcessResult r = qwtest::runQwtool(args);
    // The exit code is 0 even for rows whose import is cut short by a message. How the import
    // ended is told only by the printed text, compared below.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string printed = c.printed;
    // The temporary folder differs from run to run, so the path is put in here; 6 is the length of
    // "{FILE}". Only the first place is replaced, which is enough for the one row that names the
    // file, NoTagAtALineStart.
    if (size_t at = printed.find("{FILE}"); at != std::string::npos) printed.replace(at, 6, file);
    EXPECT_EQ(r.out, printed);

    QWbankImage image;
    // Besides listing problems, the check fills image, and the rest of the test reads its
    // chapters, questions and name lists from there.
    const std::vector<std::string> problems = QWverifyBank(path, &image);
    // problems.front() is safe on a good bank, because GoogleTest evaluates the message only when
    // the expectation fails, and then the list has an entry.
    EXPECT_TRUE(problems.empty()) << problems.front();
    // Every question listed is in the bank as listed last.
    std::map<std::pair<std::string, int>, std::string> listed;
    // Reads the tool's own output, not c.printed, so what it claims is held against the bank even
    // when the text differs from the row. Line breaks within a message are printed as \x0A, so a
    // message stays on one line and cannot be taken for a question line.
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);) {
        std::istringstream words(line);
        std::string word, chapter;
        int number = 0;
        // A question line starts with a word, a chapter and a number. "imported 2" fails for want
        // of a third field, and "duplicate 1 4 -> 9" has all three but is dropped for its first
        // word. A later line for the same place replaces the earlier one: DuplicatesReplace lists
        // question 4 as type 0 and then as type 1, and only the second can match the bank.
        if (words >> word >> chapter >> number && word == "question") listed[{chapter, number}] = line;
    }
    for (const auto& [where, line] : listed) {
        const QWbankImage::Question* stored = nullptr;
        for (const auto& ch : image.chapters) {
            // Nine characters and the closing zero, the longest name a chapter can have according
            // to message 127.
            char name[10];
            // The image holds a chapter's number and suffix in its key, so the name is built again
            // from both to compare it with the printed form, such as "3.b".
            QWformatChapterName(name, QWchapterKeyNumber(ch.key.c_str()), QWchapterKeySuffix(ch.key.c_str()));
            if (where.first != name) continue;
            // A question's key joins its chapter's id, in the high part, with its own number in
            // the low part. The id has to come from the chapter's record, since it is not the
            // number shown in the name.
            for (const auto& q : image.questions)
                if (QWkeyHigh(q.key) == ch.record.chapterId && QWkeyLow(q.key) == where.second) stored = &q;
        }
        // An ASSERT, because the next line reads through the pointer.
        ASSERT_NE(stored, nullptr) << line;
        const QWquestionIndex& x = stored->record;
        // Builds the line again from the stored record and compares it whole. The end, from "
        // choices" on, is copied from the line itself, so the number of choices is checked only by
        // the comparison with c.printed.
        EXPECT_EQ(line, "question " + where.first + " " + std::to_string(where.second) + " type " +
                            std::to_string(x.type) + " keyword " + std::to_string(x.keyWord) + " difficulty " +
                            std::to_string(x.difficulty) + " scramble " + std::to_string(x.scramble) +
                            line.substr(line.find(" choices")));
    }
    // Runs after the general checks, on the same image, for what only this row can know, such as
    // the names in a list.
    if (c.check) c.check(image);

    // A new object is used, so nothing that prepare left in memory can stand in for what the file
    // holds. The chapter list is loaded before questionText looks chapters up by name.
    QWqBank reopened(nullptr);
    ASSERT_TRUE(reopened.open(path, QWbankOpen::Quiet));
    ASSERT_TRUE(reopened.loadChapterList());
    // Rows without texts pass through here without a check. Others list only the questions worth
    // reading, as in HeadersWithoutBodies, which looks at question 5 and not at 6.
    for (const auto& [chapter, number, text] : c.texts)
        EXPECT_EQ(questionText(reopened, chapter, number), text) << chapter << " " << number;
    reopened.close();
}

// Names each test after its row instead of its index, so a failure can be found in the table and a
// single row can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Files, TextImportTool, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

// Tells the two kinds of failure apart: exit code 1 when a file cannot be opened, 2 when the
// command line itself is wrong.
TEST(TextImportToolUse, AFileOrBankThatCannotBeOpenedExitsOne) {
    qwtest::TempDir dir;
    // Neither file exists here. The complaint about the bank goes to the error output, whereas a
    // missing import file is reported below as a numbered message on the normal output.
    qwtest::ProcessResult r = qwtest::runQwtool({"bank", "import", dir.file("none.1"), dir.file("none.txt")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;
    QWqBank b(nullptr);
    b.setDefaults();
    std::string bankPath = dir.file("b.1");
    ASSERT_TRUE(b.create(bankPath));
    // Now the bank is there and only the import file is missing. Unlike the messages in the table,
    // this one comes with exit code 1, because no import was begun.
    r = qwtest::runQwtool({"bank", "import", bankPath, dir.file("none.txt")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "message 112 \"The import file could not be opened.\"\n");
    // Question numbers end at 400, so 401 is a wrong option value. The import file is missing here
    // too, yet the code is 2 and not 1: the options are judged before the file is opened.
    EXPECT_EQ(qwtest::runQwtool({"bank", "import", bankPath, dir.file("none.txt"), "--duplicates", "401"}).exitCode, 2);
    // --cancel needs a message number after it; as the last word of the command it has none.
    EXPECT_EQ(qwtest::runQwtool({"bank", "import", bankPath, dir.file("none.txt"), "--cancel"}).exitCode, 2);
}

}  // namespace
