/*
 * Exercises questions, figures and test-header items through their whole life: built empty,
 * filled, validated, stored, and loaded again by a second object, so that what is compared comes
 * from storage and not from memory. Apart from the check of message texts, the tests start with
 * newBank, because the question objects work on the fixture's bank and take their element counts
 * from its layout. Tests that damage data write straight into the data file between a store and a
 * load. The fixture's message recorder and the file fault counters carry state between steps, so
 * they are cleared or reset right before the step being measured.
 */
#include "content/QWquestion.h"

#include <gtest/gtest.h>

#include "bank/QWqBank.h"
#include "content/QWheaderQuestion.h"
#include "content/QWtextFormat.h"
#include "system/QWsysFile.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "tests/content/QWquestionFixture.h"
#include "tests/support/QWbankEdits.h"

namespace {

using qwsys::fileFaults::Op;

// The expected list is built from the bank's layout, so the test follows a change of the default
// counts. Matching pairs alternate left and right: with three pairs the kinds run 0, 1, 65, 2, 66,
// 3, 67, then answer and explanation. A new question has one item in each element, which is why
// the entry count equals the element count here.
TEST_F(QuestionTest, NewQuestionsOfEveryTypeHaveTheirElements) {
    newBank();
    const int choices = bank->header().layout.mcChoiceCount;
    const int pairs = bank->header().layout.maChoicesPerColumn;
    for (int type = kTypeEssay; type <= kTypeMatchingQuestion; ++type) {
        SCOPED_TRACE(type);
        QWquestion q(bank.get());
        newQuestion(q, 1, type);
        std::vector<int> expected{0};
        if (type == kTypeMultipleChoice)
            for (int k = 1; k <= choices; ++k) expected.push_back(k);
        if (type == kTypeMatchingQuestion)
            for (int k = 1; k <= pairs; ++k) {
                expected.push_back(k);
                expected.push_back(64 + k);
            }
        expected.push_back(kElementAnswer);
        expected.push_back(kElementExplanation);
        EXPECT_EQ(kinds(q), expected);
        EXPECT_EQ(q.entryCount(), static_cast<int>(expected.size()));
        for (int p = 0; p < q.elementCount(); ++p) {
            EXPECT_EQ(q.getElement(p)->position(), p);
            EXPECT_EQ(q.getElement(p)->itemCount(), 1);
        }
        EXPECT_FALSE(q.answerPresent());
    }
}

// The first object goes out of scope before the second loads, so the values checked at the end can
// only have come through the bank. Validation runs before the store because it is the step that
// drops the empty elements.
TEST_F(QuestionTest, AMultipleChoiceQuestionStoresAndComesBackUnchanged) {
    newBank();
    {
        QWquestion q(bank.get());
        newQuestion(q, 3, kTypeMultipleChoice);
        fillChoices(q, {"Nucleus", "Membrane", "Ribosome"}, "A");
        EXPECT_EQ(q.validate(2), 0);
        // The empty choices and the empty explanation are gone, the answer stays.
        EXPECT_EQ(kinds(q), (std::vector<int>{0, 1, 2, 3, kElementAnswer}));
        EXPECT_EQ(q.answer(), 1);
        // The arguments are keyword 4, difficulty 2, no new value for the third, and scramble 2;
        // the bank's entry is checked against them below. A successful store also clears both the
        // modified and the new state.
        ASSERT_TRUE(q.storeQuestion(4, 2, -1, 2));
        EXPECT_FALSE(q.modified());
        EXPECT_FALSE(q.isNew());
    }
    const QWquestionEntry& entry = bank->questionEntry(3);
    EXPECT_EQ(entry.keyWord, 4);
    EXPECT_EQ(entry.difficulty, 2);
    EXPECT_EQ(entry.scramble, 2);
    EXPECT_EQ(entry.type, kTypeMultipleChoice);
    QWquestion back(bank.get());
    ASSERT_TRUE(back.loadQuestion(3));
    EXPECT_FALSE(back.isNew());
    EXPECT_EQ(kinds(back), (std::vector<int>{0, 1, 2, 3, kElementAnswer}));
    EXPECT_EQ(textAt(back, 0), "Which part of the cell holds its genes?");
    EXPECT_EQ(textAt(back, 2), "Membrane");
    // The one-letter answer is rebuilt from the stored answer number.
    EXPECT_EQ(textAt(back, 4), "A");
    EXPECT_EQ(back.answer(), 1);
    EXPECT_EQ(back.scrambleCount(), 2);
    EXPECT_EQ(back.layoutOption(), bank->header().layout.mcChoiceColumns);
    EXPECT_EQ(back.answerText(), 'A');
}

TEST_F(QuestionTest, FiguresStoreAndComeBack) {
    newBank();
    {
        QWquestion f(bank.get());
        // Loading a figure number that was never stored succeeds and gives an empty, new figure
        // with one element, so callers tell the two cases apart by isNew and not by the result.
        ASSERT_TRUE(f.loadFigure(2));
        EXPECT_TRUE(f.isNew());
        EXPECT_EQ(f.type(), kTypeFigure);
        ASSERT_EQ(f.elementCount(), 1);
        setText(f, 0, "A cell under the microscope.");
        ASSERT_NE(f.insertNewItem(0, 1, kPieceRichText), nullptr);
        setText(f, 0, "Second passage.", 1);
        ASSERT_TRUE(f.storeFigure());
    }
    QWquestion back(bank.get());
    ASSERT_TRUE(back.loadFigure(2));
    EXPECT_FALSE(back.isNew());
    ASSERT_EQ(back.elementCount(), 1);
    // Entries count items, not elements: the single element holds two passages, and their order
    // must survive the store.
    EXPECT_EQ(back.entryCount(), 2);
    EXPECT_EQ(textAt(back, 0, 0), "A cell under the microscope.");
    EXPECT_EQ(textAt(back, 0, 1), "Second passage.");
}

// One row of the validation table. The code and value are the two halves expected from validate,
// while answerNumber is what answer() must give afterwards, even when validation fails.
struct ValidationCase {
    const char* what;
    int type;
    // Text i goes to position i + 1. For a matching question the positions alternate left and
    // right, so {"a", "1", "b", "2"} fills left 1, right 1, left 2, right 2.
    std::vector<std::string> texts;  // by element position after the stem; "" empty
    std::string answer;
    bool answerRequired;
    bool numbered;
    int scramble;
    int code;
    int value;
    int answerNumber;
};

class QuestionValidation : public QuestionTest, public ::testing::WithParamInterface<ValidationCase> {};

// Builds a question from one table row, validates it and takes the packed result apart. When
// several rules are broken, the row expects the one that is checked first.
TEST_P(QuestionValidation, GivesTheFirstFailingRule) {
    const ValidationCase& c = GetParam();
    newBank();
    // The layout has to be set before newQuestion, which creates the pairs from it. Three pairs
    // give positions 1 to 6, so a row with four texts leaves the third pair empty.
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.answerRequired = c.answerRequired ? 1 : 0; });
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.mcNumberLabels = c.numbered ? 1 : 0; });
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.maChoicesPerColumn = 3; });
    QWquestion q(bank.get());
    newQuestion(q, 1, c.type);
    // The row's name doubles as a switch: the row called "empty stem" is the one that gets no stem
    // text. Renaming it would fill the stem and the expected code would no longer come. The
    // std::string makes this a comparison of text, not of pointers.
    if (c.what != std::string("empty stem")) setText(q, 0, "Stem");
    for (size_t i = 0; i < c.texts.size(); ++i)
        if (!c.texts[i].empty()) setText(q, static_cast<int>(i) + 1, c.texts[i]);
    // The answer element is found by its kind because its position depends on the type: it is 1
    // for an essay but 7 for a matching question with three pairs.
    for (int p = 0; p < q.elementCount(); ++p)
        if (q.getElement(p)->kind() == kElementAnswer && !c.answer.empty()) setText(q, p, c.answer);
    // The rule's code sits in the high byte and a detail in the low byte. A gap at choice 3 gives
    // kInvalidGap * 256 + 3; a gap at the first right-hand item gives 65 in the low byte, since
    // right-hand kinds are 64 plus their number.
    int16_t result = q.validate(static_cast<int8_t>(c.scramble));
    EXPECT_EQ(result >> 8, c.code);
    EXPECT_EQ(result & 0xFF, c.value);
    EXPECT_EQ(q.answer(), c.answerNumber);
    if (c.code != 0) {
        // The message number depends on the code alone, not on the low byte: code 5 gives 149 and
        // code 23 gives 167.
        EXPECT_EQ(QWquestion::validationMessage(result), 144 + c.code);
    }
}

// Some rows fix less obvious rules. Scrambling 5 of 4 choices is reported with the value 4, ahead
// of the bad answer "F", which is still read as 6. An answer that cannot be read counts as 255, an
// absent one as 0. With number labels "12" is read whole, while "1x" stops at the 1. In a matching
// question an empty last item is no gap, but leaving a single right-hand item is too few.
const ValidationCase kValidationCases[] = {
    {"sound essay", kTypeEssay, {}, "", false, false, 0, 0, 0, 0},
    {"empty stem", kTypeEssay, {}, "", false, false, 0, kInvalidEmptyStem, 0, 0},
    {"essay without answer, required", kTypeEssay, {}, "", true, false, 0, kInvalidNoAnswer, 1, 0},
    {"two choices", kTypeMultipleChoice, {"a", "b"}, "B", true, false, 0, 0, 0, 2},
    {"gap at choice 3", kTypeMultipleChoice, {"a", "b", "", "d"}, "", false, false, 0, kInvalidGap, 3, 0},
    {"one choice", kTypeMultipleChoice, {"a"}, "", false, false, 0, kInvalidTooFewChoices, 0, 0},
    {"answer on an empty choice", kTypeMultipleChoice, {"a", "b"}, "D", true, false, 0, kInvalidAnswerChoice, 4, 4},
    {"answer not a letter", kTypeMultipleChoice, {"a", "b"}, "?", true, false, 0, kInvalidAnswerChoice, 255, 255},
    {"answer unchecked without the option", kTypeMultipleChoice, {"a", "b"}, "D", false, false, 0, 0, 0, 4},
    {"scramble beats a bad answer",
     kTypeMultipleChoice,
     {"a", "b", "c", "d"},
     "F",
     true,
     false,
     5,
     kInvalidScramble,
     4,
     6},
    {"scramble of all choices", kTypeMultipleChoice, {"a", "b", "c", "d"}, "A", true, false, 4, 0, 0, 1},
    {"lower-case letter", kTypeMultipleChoice, {"a", "b", "c"}, "c", true, false, 0, 0, 0, 3},
    {"two-digit number", kTypeMultipleChoice, {"a", "b", "c", "d", "e", "f"}, "12", false, true, 0, 0, 0, 12},
    {"digit then letter", kTypeMultipleChoice, {"a", "b"}, "1x", true, true, 0, 0, 0, 1},
    {"true", kTypeTrueFalse, {}, "t", true, false, 0, 0, 0, 1},
    {"false", kTypeTrueFalse, {}, "F", true, false, 0, 0, 0, 2},
    {"neither letter", kTypeTrueFalse, {}, "x", true, false, 0, kInvalidTrueFalse, 255, 255},
    {"true or false unanswered", kTypeTrueFalse, {}, "", true, false, 0, kInvalidNoAnswer, 1, 0},
    {"matching pairs", kTypeMatchingQuestion, {"a", "1", "b", "2"}, "", false, false, 0, 0, 0, 0},
    {"left gap", kTypeMatchingQuestion, {"a", "1", "", "2", "c", "3"}, "", false, false, 0, kInvalidGap, 2, 0},
    {"right gap", kTypeMatchingQuestion, {"a", "", "b", "2", "c", "3"}, "", false, false, 0, kInvalidGap, 65, 0},
    {"one right item", kTypeMatchingQuestion, {"a", "1", "b", ""}, "", false, false, 0, kInvalidTooFewChoices, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Rules, QuestionValidation, ::testing::ValuesIn(kValidationCases));

// Shows each message with the parameters its text needs and compares the finished wording. The
// codes are shifted into the high byte, as validate returns them, with the low byte zero.
TEST_F(QuestionTest, EveryValidationCodeHasItsMessage) {
    const std::pair<int, const char*> texts[] = {
        {5, "Nothing was entered in the question stem."},
        {6, "Multiple Choice answer must match a choice that isn't empty.\n\"E\" is not valid."},
        {7, "The answer to a True or False question must be T or F, not \"x\""},
        {8, "You have not specified a correct answer for this question."},
        {10, "Gaps in Multiple Choice alternatives not allowed.\nEnter choice \"C\" or move choices up."},
        {11, "Matching Question questions must have at least two choices in each column."},
        {23, "You can't scramble more choices than the question has."},
    };
    for (const auto& [code, text] : texts) {
        std::string p0 = code == 7 ? "True or False" : code == 11 ? "Matching Question" : "Multiple Choice";
        std::string p1 = code == 6 ? "E" : code == 7 ? "x" : code == 10 ? "C" : "";
        // The ending "in each column" is itself a message string, so it is fetched by showing it
        // and reading it back from the recorder. The clear that follows must stay after this, or
        // the count of one message would be wrong.
        if (code == 11) {
            QWshowMessage(kStrInEachColumn);
            p1 = messages.messages().back().text;
        }
        messages.clear();
        QWshowMessage(QWquestion::validationMessage(static_cast<int16_t>(code << 8)), {p0, p1});
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].text, text) << code;
    }
}

// Compares 512 raw bytes at the question's offset before and after a store in which just the
// scramble count is new. The offset must stay the same, which shows that the question was not
// moved or written elsewhere.
TEST_F(QuestionTest, OnlyANewScrambleCountRewritesTheTableHeaderAlone) {
    newBank();
    {
        QWquestion q(bank.get());
        newQuestion(q, 1, kTypeMultipleChoice);
        fillChoices(q, {"one", "two", "three"}, "B");
        ASSERT_EQ(q.validate(0), 0);
        ASSERT_TRUE(q.storeQuestion(-1, -1, -1, 0));
    }
    const int32_t offset = bank->questionOffset(1);
    ASSERT_GT(offset, 0);
    std::string before(512, '\0');
    ASSERT_EQ(bank->dataFile().read(offset, 512, before.data()), kBlockOk);
    QWquestion q(bank.get());
    ASSERT_TRUE(q.loadQuestion(1));
    ASSERT_TRUE(q.storeQuestion(-1, -1, -1, 3));
    EXPECT_EQ(bank->questionOffset(1), offset);
    std::string after(512, '\0');
    ASSERT_EQ(bank->dataFile().read(offset, 512, after.data()), kBlockOk);
    std::string expected = before;
    // The scramble count is the byte at index 3 of the table header. It is the one byte allowed to
    // differ; a rewritten table or text would show up in the comparison.
    expected[3] = 3;
    EXPECT_EQ(after, expected);
    EXPECT_EQ(bank->questionEntry(1).scramble, 3);
}

// First counts the writes of one successful store, then repeats that store with write 1, 2 and so
// on failing, so that a failure at every stage is covered.
TEST_F(QuestionTest, AFailedWriteIsReportedAndTheQuestionStaysModified) {
    newBank();
    {
        QWquestion q(bank.get());
        newQuestion(q, 1, kTypeEssay);
        setText(q, 0, "A question stored again and again.");
        ASSERT_TRUE(q.storeQuestion(-1, -1, -1, -1));
    }
    // The writes of storing a changed question.
    int writes = 0;
    {
        QWquestion q(bank.get());
        ASSERT_TRUE(q.loadQuestion(1));
        setText(q, 0, " More.");
        // The reset comes after the load, so the count covers the store alone.
        qwsys::fileFaults::reset();
        ASSERT_TRUE(q.storeQuestion(-1, -1, -1, -1));
        writes = qwsys::fileFaults::callCount(Op::Write);
        qwsys::fileFaults::reset();
    }
    // Guards the loop below: with a count of zero it would not run and the test would pass without
    // checking anything.
    ASSERT_GE(writes, 3);
    for (int n = 1; n <= writes; ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        QWquestion q(bank.get());
        ASSERT_TRUE(q.loadQuestion(1));
        ASSERT_FALSE(q.isNew());
        setText(q, 0, " More.");
        // This relies on each round making at least n writes, as the counted store did. With
        // fewer, the fault would not strike and the store would succeed. The edit before it gives
        // the store something to write.
        qwsys::fileFaults::failNth(Op::Write, n);
        EXPECT_FALSE(q.storeQuestion(-1, -1, -1, -1));
        // The fault must be taken off before the retry. The same object is stored again without
        // being reloaded, so it has to have kept its text and modified state through the failure.
        qwsys::fileFaults::reset();
        EXPECT_TRUE(q.modified());
        // Stored again once the disk works, nothing is lost.
        ASSERT_TRUE(q.storeQuestion(-1, -1, -1, -1));
        QWquestion back(bank.get());
        ASSERT_TRUE(back.loadQuestion(1));
        EXPECT_EQ(textAt(back, 0), textAt(q, 0));
    }
    messages.clear();
}

// The limit counts items over all elements. A new essay already has three, one each for stem,
// answer and explanation, so the loop adds 56 to reach 59. Validate is not called, so the empty
// items are stored too and come back in the total.
TEST_F(QuestionTest, AQuestionHoldsAtMost59Items) {
    newBank();
    QWquestion q(bank.get());
    newQuestion(q, 1, kTypeEssay);
    while (q.totalItems() < kMaxElementEntries) ASSERT_NE(q.insertNewItem(0, 1, kPieceRichText), nullptr);
    messages.clear();
    EXPECT_EQ(q.insertNewItem(0, 1, kPieceRichText), nullptr);
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgQuestionItemsFull});
    setText(q, 0, "Full.");
    ASSERT_TRUE(q.storeQuestion(-1, -1, -1, -1));
    QWquestion back(bank.get());
    ASSERT_TRUE(back.loadQuestion(1));
    EXPECT_EQ(back.totalItems(), kMaxElementEntries);
    // One more, put in by hand, cannot be stored.
    auto extra = std::make_unique<QWqItem>(&bank->dataFile(), 0, 0, bank.get(), kElementStem);
    extra->createEmpty(kPieceRichText, nullptr);
    // Inserting through the element goes around the limit that insertNewItem enforces on the
    // question, so the store has to hold the limit as well. The modified flag is set by hand to
    // mark this change.
    back.getElement(0)->insertItem(std::move(extra), 0);
    back.setModified(true);
    EXPECT_FALSE(back.storeQuestion(-1, -1, -1, -1));
    EXPECT_TRUE(back.modified());
}

TEST_F(QuestionTest, InsertedAndRemovedElementsKeepTheirPositions) {
    newBank();
    QWquestion q(bank.get());
    newQuestion(q, 1, kTypeMultipleChoice);
    const int count = q.elementCount();
    // The new element takes position 2 and pushes the old one there to 3; the positions of those
    // behind it must be renumbered both now and after the removal. Removing position -1 must
    // change nothing.
    q.insertElement(std::make_unique<QWqElement>(0, 9, &q, bank.get()), 2);
    EXPECT_EQ(q.elementCount(), count + 1);
    for (int p = 0; p < q.elementCount(); ++p) EXPECT_EQ(q.getElement(p)->position(), p);
    EXPECT_EQ(q.getElement(2)->kind(), 9);
    q.removeElement(2);
    q.removeElement(-1);
    EXPECT_EQ(q.elementCount(), count);
    for (int p = 0; p < q.elementCount(); ++p) EXPECT_EQ(q.getElement(p)->position(), p);
    EXPECT_EQ(q.countChoices(), bank->header().layout.mcChoiceCount);
}

// Checks the order in which fields follow each other in both column arrangements. The arrangement
// is changed after the question was built, so nextField has to read the layout at each call.
TEST_F(QuestionTest, TabRunsDownTheLeftColumnThenTheRight) {
    newBank();
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.maChoicesPerColumn = 3; });
    QWquestion q(bank.get());
    newQuestion(q, 1, kTypeMatchingQuestion);
    // 0 stem, 1 a, 2 1, 3 b, 4 2, 5 c, 6 3, 7 answer, 8 explanation.
    ASSERT_EQ(q.elementCount(), 9);
    EXPECT_EQ(q.lastLeftPosition(), 5);
    EXPECT_EQ(q.lastRightPosition(), 6);
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.maArrangement = 1; });
    std::vector<int> order;
    int e = 0;
    // Each step starts from the field the last one gave. From the stem it goes through left 1, 3,
    // 5, then right 2, 4, 6, then answer and explanation, and the ninth step wraps to 0. The
    // backward loop therefore starts at the stem too.
    for (int i = 0; i < 9; ++i) order.push_back(e = q.nextField(e, QWquestion::FieldStep::Forward));
    EXPECT_EQ(order, (std::vector<int>{1, 3, 5, 2, 4, 6, 7, 8, 0}));
    std::vector<int> back;
    for (int i = 0; i < 9; ++i) back.push_back(e = q.nextField(e, QWquestion::FieldStep::Backward));
    EXPECT_EQ(back, (std::vector<int>{8, 7, 6, 4, 2, 5, 3, 1, 0}));
    // With the other arrangement the fields follow plain position order, so 3 leads to 4 across
    // the pair, and both ends still wrap.
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.maArrangement = 0; });
    EXPECT_EQ(q.nextField(8, QWquestion::FieldStep::Forward), 0);
    EXPECT_EQ(q.nextField(0, QWquestion::FieldStep::Backward), 8);
    EXPECT_EQ(q.nextField(3, QWquestion::FieldStep::Forward), 4);
}

TEST_F(QuestionTest, TextOutputWritesLabelsItemsAndPictures) {
    newBank();
    QWquestion q(bank.get());
    newQuestion(q, 1, kTypeEssay);
    setText(q, 0, "Explain osmosis.");
    setText(q, 1, "Water moves.");
    std::string out;
    // The return value is the number of bytes written, line ends included. With 0 as the last
    // argument the line starts with a tab; the calls with 2 below have none.
    int64_t written = q.writeText(kPartQuestion, out, 0);
    EXPECT_EQ(written, static_cast<int64_t>(out.size()));
    EXPECT_EQ(out, "\tExplain osmosis.\r\n");
    out.clear();
    q.writeText(kPartAnswer, out, 2);
    EXPECT_EQ(out, "Water moves.\r\n");
    out.clear();
    q.writeText(4, out, 2);
    EXPECT_EQ(out, "Explain osmosis.\r\nWater moves.\r\n\r\n");
}

// --- Header items ---------------------------------------------------------------------

TEST_F(QuestionTest, HeaderItemsStoreInTheirBlockAndComeBack) {
    // Header items use the same elements as questions but keep their data in blocks supplied by a
    // separate object. This follows one header through that object's table and file, down to the
    // bytes.
    newBank();
    FileHeaderBlocks blocks(dir.file("test.tst"));
    {
        QWheaderQuestion h(bank.get(), &blocks);
        ASSERT_TRUE(h.loadHeader(16));
        EXPECT_TRUE(h.isNew());
        EXPECT_EQ(h.type(), kTypeTestHeader);
        ASSERT_EQ(h.elementCount(), 1);
        setText(h, 0, "Name________ Date_____");
        ASSERT_TRUE(h.storeHeader());
        EXPECT_FALSE(h.modified());
    }
    ASSERT_EQ(blocks.saves, 1);
    const FileHeaderBlocks::Entry e = blocks.entries[16];
    EXPECT_EQ(e.offset, FileHeaderBlocks::kFirstBlock);
    EXPECT_EQ(e.count, 1);
    // The table is little-endian with type 10; the plain text piece follows it.
    std::string raw(static_cast<size_t>(e.size), '\0');
    ASSERT_EQ(blocks.file.read(e.offset, e.size, raw.data()), kBlockOk);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[1], 10);
    // The length is put together byte by byte, lowest first, so the check does not depend on the
    // machine's byte order. A plain text piece carries its length negated: 22 characters give -22.
    // The styled stem in the last test has a positive length.
    const int32_t length = static_cast<uint8_t>(raw[8]) | static_cast<uint8_t>(raw[9]) << 8 |
                           static_cast<uint8_t>(raw[10]) << 16 | static_cast<uint8_t>(raw[11]) << 24;
    EXPECT_EQ(length, -22);
    EXPECT_EQ(raw.substr(22), "Name________ Date_____");
    // 22 bytes of table with one entry, then 22 characters of text.
    EXPECT_EQ(e.size, 22 + 22);

    QWheaderQuestion back(bank.get(), &blocks);
    ASSERT_TRUE(back.loadHeader(16));
    EXPECT_FALSE(back.isNew());
    EXPECT_EQ(textAt(back, 0), "Name________ Date_____");
    // Grown, it moves behind the other blocks; unchanged it is not written.
    QWheaderQuestion other(bank.get(), &blocks);
    ASSERT_TRUE(other.loadHeader(3));
    setText(other, 0, "Section three");
    ASSERT_TRUE(other.storeHeader());
    setText(back, 0, " and more text");
    ASSERT_TRUE(back.storeHeader());
    // Block 3 was stored right behind block 16, so the longer text no longer fits in the old place
    // and has to go after block 3.
    EXPECT_EQ(blocks.entries[16].offset, blocks.entries[3].offset + blocks.entries[3].size);
    ASSERT_TRUE(back.storeHeader());
    // Three saves for four stores: the first header, the other one, and the grown one. The last
    // store found nothing modified and succeeded without saving.
    EXPECT_EQ(blocks.saves, 3);
}

// Storing a header has two parts, writing the block and recording where it is. If the recording
// fails, the header must stay modified, or the retry would find nothing to do.
TEST_F(QuestionTest, AHeaderThatCannotBeRecordedStaysModified) {
    newBank();
    FileHeaderBlocks blocks(dir.file("test.tst"));
    QWheaderQuestion h(bank.get(), &blocks);
    ASSERT_TRUE(h.loadHeader(0));
    setText(h, 0, "Part one");
    blocks.failRecord = true;
    EXPECT_FALSE(h.storeHeader());
    EXPECT_TRUE(h.modified());
    blocks.failRecord = false;
    EXPECT_TRUE(h.storeHeader());
}

struct DamagedTable {
    const char* what;
    void (*spoil)(QWelementTable&);
};

class DamagedHeaderTable : public QuestionTest, public ::testing::WithParamInterface<DamagedTable> {};

// Stores a good header of one element with two items, spoils its decoded table and writes the
// table back over the old one. The load must then fail and leave no half-built elements.
TEST_P(DamagedHeaderTable, IsRefusedWithoutReadingPastIt) {
    newBank();
    FileHeaderBlocks blocks(dir.file("test.tst"));
    {
        QWheaderQuestion h(bank.get(), &blocks);
        ASSERT_TRUE(h.loadHeader(2));
        setText(h, 0, "first");
        ASSERT_NE(h.insertNewItem(0, 1, kPieceRichText), nullptr);
        setText(h, 0, "second", 1);
        ASSERT_TRUE(h.storeHeader());
    }
    FileHeaderBlocks::Entry& e = blocks.entries[2];
    std::string raw(static_cast<size_t>(QWelementTableSize(2)), '\0');
    ASSERT_EQ(blocks.file.read(e.offset, static_cast<int32_t>(raw.size()), raw.data()), kBlockOk);
    QWelementTable t = QWdecodeElementTable(reinterpret_cast<const uint8_t*>(raw.data()), QWtableOrder::kLittleEndian);
    GetParam().spoil(t);
    std::string spoilt(static_cast<size_t>(t.byteSize()), '\0');
    QWencodeElementTable(t, reinterpret_cast<uint8_t*>(spoilt.data()), QWtableOrder::kLittleEndian);
    // Writes no more than the size of the original two-entry table. The table claiming 60 entries
    // encodes to more than that and would otherwise run over the pieces behind it.
    ASSERT_EQ(blocks.file.write(e.offset, static_cast<int32_t>(raw.size()), spoilt.data()), kBlockOk);
    // The recorded count follows the spoilt table, so that a difference between the two is not the
    // reason for the refusal. Since e is a reference, this changes the entry the load will use.
    e.count = t.count;
    QWheaderQuestion back(bank.get(), &blocks);
    EXPECT_FALSE(back.loadHeader(2));
    EXPECT_EQ(back.elementCount(), 0);
}

// Both entries of the good table belong to element 0. An index of 2 in the second skips element 1,
// and 60 is one more than the limit. The length -100000 claims far more plain text than was
// stored.
const DamagedTable kDamagedTables[] = {
    {"second element index jumps", [](QWelementTable& t) { t.entries[1].sequence = 2; }},
    {"starts past element 0", [](QWelementTable& t) { t.entries[0].sequence = 1; }},
    {"a kind headers do not have", [](QWelementTable& t) { t.entries[1].elementKind = 250; }},
    {"more than 59 entries", [](QWelementTable& t) { t.count = 60; }},
    {"a piece past its body", [](QWelementTable& t) { t.entries[1].length = -100000; }},
};

INSTANTIATE_TEST_SUITE_P(Tables, DamagedHeaderTable, ::testing::ValuesIn(kDamagedTables));

}  // namespace

namespace {

// One byte of a Short Answer question's table changed: its answer entry
// names an element kind the type does not use.  The question is kept and
// built without that element; stored again, even for a new difficulty
// alone, it is written whole as it now is.
TEST_F(QuestionTest, AnElementTheTypeDoesNotUseIsLeftOutAndTheQuestionKept) {
    newBank();
    {
        QWquestion q(bank.get());
        newQuestion(q, 1, kTypeShortAnswer);
        setText(q, 0, "Which organelle makes proteins?");
        setText(q, 1, "The ribosome");
        setText(q, 2, "It reads the messenger.");
        ASSERT_TRUE(q.storeQuestion(-1, -1, -1, -1));
    }
    const int total = bank->questionTotal();
    QWelementTable table;
    int32_t offset = 0;
    ASSERT_TRUE(bank->readQuestionTable(1, table, offset));
    ASSERT_EQ(table.count, 3);
    const uint8_t chosen = 7;
    // The offset from readQuestionTable points just behind the table, so subtracting the table's
    // size gives its start. Adding the header, one entry and 6 reaches the element kind in the
    // second entry, the answer.
    ASSERT_EQ(bank->dataFile().write(offset - table.byteSize() + kElementTableHeaderSize + kElementEntrySize + 6, 1,
                                     &chosen),
              kBlockOk);
    // The first round loads the damaged table and stores it with a new difficulty; the second
    // loads the result. Both must show the same two elements, with the question still in its
    // chapter and no message waiting.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as damaged" : "stored again");
        QWquestion q(bank.get());
        ASSERT_TRUE(q.loadQuestion(1));
        EXPECT_TRUE(bank->untold().empty());
        EXPECT_EQ(bank->questionTotal(), total);
        EXPECT_GE(bank->questionPosition(1), 0);
        ASSERT_EQ(q.elementCount(), 2);
        EXPECT_EQ(textAt(q, 0), "Which organelle makes proteins?");
        EXPECT_EQ(textAt(q, 1), "It reads the messenger.");
        if (round == 0) {
            ASSERT_TRUE(q.storeQuestion(-1, 1, -1, -1));
        }
    }
    EXPECT_EQ(bank->questionEntry(1).difficulty, 1);
}

TEST_F(QuestionTest, ADamagedPieceIsReportedAndTheQuestionLeavesTheChapter) {
    newBank();
    {
        QWquestion q(bank.get());
        newQuestion(q, 2, kTypeEssay);
        setText(q, 0, "A stem with a bold word in it.");
        // The range covers "stem", counting characters from 0. The styling makes the piece carry
        // more than plain text, giving the stored data a structure that can be damaged.
        const vlSelectPair word{2, 6};
        setTextStyle(q.getElement(0)->getItem(0)->document(), kTextBold, kTextBold, &word, vlDrawNone);
        ASSERT_TRUE(q.storeQuestion(-1, -1, -1, -1));
    }
    QWelementTable table;
    int32_t offset = 0;
    ASSERT_TRUE(bank->readQuestionTable(2, table, offset));
    ASSERT_GT(offset, 0);
    ASSERT_EQ(table.entries[0].pieceKind, kPieceRichText);
    // The piece must be longer than the 8 bytes overwritten below, so that the damage stays inside
    // it and the table remains readable.
    ASSERT_GT(table.entries[0].length, 8);
    const std::string garbage(8, '\xFF');
    ASSERT_EQ(bank->dataFile().write(offset, 8, garbage.data()), kBlockOk);
    messages.clear();
    QWquestion q(bank.get());
    EXPECT_FALSE(q.loadQuestion(2));
    EXPECT_EQ(q.elementCount(), 0);
    // A bank without a host shows nothing: it keeps message 190 for its caller.
    EXPECT_TRUE(messages.ids().empty());
    ASSERT_EQ(bank->untold().size(), 1u);
    EXPECT_EQ(bank->untold()[0].id, 190);
    // A negative position means that the question is no longer in the chapter. Compare the test
    // before this one, where an unused element kind leaves the question in place.
    EXPECT_LT(bank->questionPosition(2), 0);
}

}  // namespace
