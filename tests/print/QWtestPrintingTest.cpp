// Test printing: the versions' questions in their order with their choices
// as scrambled, figures before their groups, tags, the answer key, the
// answer sheet and the statistics page, and the pages a run puts out.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/printing/PreviewWindow.h"
#include "app/printing/QWprintDialogCommands.h"
#include "app/printing/printTestDlg.h"
#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "print/QWprintingWindow.h"
#include "system/QWsysFile.h"
#include "resources/GkButtons.h"
#include "resources/QWprogramResources.h"
#include "resources/QWstringIds.h"
#include "selection/QWtest.h"
#include "selection/QWversionOrder.h"
#include "tests/print/QWtestPrintFixture.h"
#include "tests/support/QWbankEdits.h"

namespace {

using printtest::PdfWord;
using printtest::PrintedRun;
using printtest::TestPrintTest;

// The lines of pdftotext's output (a page's form feed dropped).
std::vector<std::string> linesOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.front() == '\f') l.erase(0, 1);
        lines.push_back(l);
    }
    return lines;
}

// The text of the run's pages of one version and kind, joined.
std::string textOf(const PrintedRun& run, int version, QWpageKind kind) {
    std::string text;
    for (size_t i = 0; i < run.pages.size() && i < run.text.size(); ++i)
        if (run.pages[i].version == version && run.pages[i].kind == kind) text += run.text[i];
    return text;
}

// The chapter/question tags in printing order ("3/12").
std::vector<std::string> tagsOf(const std::string& text) {
    static const std::regex tag(R"(^\d+/\d+$)");
    std::vector<std::string> tags;
    for (const std::string& l : linesOf(text))
        if (std::regex_match(l, tag)) tags.push_back(l);
    return tags;
}

// Per multiple-choice question of the choice chapter: the printed letter of
// each choice (by its stored letter a-d).
std::map<int, std::map<char, char>> printedChoices(const std::string& text) {
    static const std::regex line(R"(^([A-Z])\. s1q(\d\d)([a-d])$)");
    std::map<int, std::map<char, char>> out;
    for (const std::string& l : linesOf(text)) {
        std::smatch m;
        if (std::regex_match(l, m, line)) out[std::stoi(m[2])][m[3].str()[0]] = m[1].str()[0];
    }
    return out;
}

// The key's rows: chapter, bank number, test number and answer.
struct KeyRow {
    std::string chapter;
    int bankNumber = 0, testNumber = 0;
    std::string answer;
};
std::vector<KeyRow> keyRows(const std::string& text) {
    static const std::regex row(R"(^(\S+) (\d+) (\d+)(?: (.*))?$)");
    std::vector<KeyRow> rows;
    for (const std::string& l : linesOf(text)) {
        std::smatch m;
        if (std::regex_match(l, m, row)) rows.push_back({m[1], std::stoi(m[2]), std::stoi(m[3]), m[4]});
    }
    return rows;
}

// The words of the text less the page-number lines.
std::vector<std::string> wordsWithoutPageNumbers(const std::string& text) {
    std::vector<std::string> words;
    for (const std::string& l : linesOf(text))
        if (l.rfind("Page ", 0) != 0)
            for (const std::string& w : printtest::wordsOf(l)) words.push_back(w);
    return words;
}

std::string tagOf(const QWqBank& bank, const QWselectionRecord& r) {
    const int position = bank.findChapter(r.chapterId);
    return std::string(bank.chapters()[static_cast<size_t>(position)].displayName) + "/" + std::to_string(r.number);
}

// The order the test computes for a version from its stored seeds, as
// qwtool test order lists it.
std::vector<std::string> storedOrder(QWtest& test, const QWqBank& bank, int v) {
    std::vector<std::string> tags;
    int16_t order[kMaxSelections];
    for (int s = 0; s < test.header().sectionCount; ++s) {
        int kind = 0, start = 0;
        test.sectionOrderSettings(v - 1, s, kind, start);
        const int n = test.orderSection(v - 1, s, order, kind, start);
        for (int i = 0; i < n; ++i) tags.push_back(tagOf(bank, test.header().selections[order[i]]));
    }
    return tags;
}

bool hasLine(const std::string& text, const std::string& line) {
    const auto lines = linesOf(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int count(const std::string& text, const std::string& word) {
    const auto words = printtest::wordsOf(text);
    return static_cast<int>(std::count(words.begin(), words.end(), word));
}

class TestPrintingTest : public TestPrintTest {
protected:
    // A test mixing the three chapters, selected out of order.
    void mixedQuiz() { makeQuiz({{3, {5, 1, 12}}, {1, {3, 9, 1, 4}}, {2, {2, 7}}, {3, {2}}}); }
};

// --- order and scrambling -------------------------------------------------------------------

TEST_F(TestPrintingTest, EachVersionPrintsTheOrderItsStoredSeedsGive) {
    makeQuizBank();
    mixedQuiz();
    struct Case {
        int kind, start;
        int16_t orderSeed;
    } cases[] = {{kOrderRandom, 1, 0}, {kOrderRandom, 1, 4321}, {kOrderByChapter, 3, 0}, {kOrderAsSelected, 5, 0}};
    for (int v = 1; v <= 4; ++v) {
        const Case& c = cases[v - 1];
        version(v) = version(1);
        version(v).orderKind = static_cast<uint8_t>(c.kind);
        version(v).startQuestion = static_cast<int16_t>(c.start);
        version(v).orderSeed = c.orderSeed;
        version(v).printChapterNumbers = 1;
        version(v).printAnswerKey = 0;
    }
    selectVersions({1, 2, 3, 4});
    const PrintedRun run = print();
    // The first version's order seed was drawn and kept.
    EXPECT_NE(version(1).orderSeed, 0);
    EXPECT_TRUE(test->modified());
    for (int v = 1; v <= 4; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(tagsOf(textOf(run, v, kPageQuestions)), storedOrder(*test, app.bank(), v));
    }
    EXPECT_EQ(tagsOf(textOf(run, 4, kPageQuestions)).front(), "1/9");  // the fifth as selected
}

// A run reads the chapters it prints and leaves the bank as the teacher had
// it: the same current chapter with the same items, no window asked to follow.
TEST_F(TestPrintingTest, PrintingAndThePreviewLeaveTheBanksChapterAlone) {
    makeQuizBank();
    mixedQuiz();
    QWqBank& bank = app.bank();
    bank.readChapter(kFigureChapter - 1);
    const std::vector<QWquestionEntry> questions = bank.currentQuestions();
    const std::vector<QWfigureEntry> figures = bank.currentFigures();
    app.chapterChanges.clear();
    const PrintedRun run = print();
    std::string all;
    for (const std::string& page : run.text) all += page;
    for (const auto& [chapter, n] : {std::pair{3, 5}, std::pair{1, 3}, std::pair{2, 2}})
        EXPECT_NE(all.find(stem(chapter, n)), std::string::npos) << chapter << " " << n;
    EXPECT_FALSE(preview().empty());
    EXPECT_EQ(bank.currentChapterPosition(), kFigureChapter - 1);
    EXPECT_EQ(bank.currentQuestions(), questions);
    EXPECT_EQ(bank.currentFigures().size(), figures.size());
    EXPECT_EQ(bank.questionPosition(questions.back().number), static_cast<int16_t>(questions.size() - 1));
    EXPECT_TRUE(app.chapterChanges.empty()) << "no window is asked to follow";
}

// The answer key and sheet print in one column without the bank's layout
// being changed to print them: the header is the same on every page.
TEST_F(TestPrintingTest, PrintingLeavesTheBankHeaderAsItIs) {
    makeQuizBank();
    makeQuiz({{kChoiceChapter, {1, 2, 3, 4, 5, 6, 7, 8, 9}}});
    QWqBank& bank = app.bank();
    QWlayoutRecord layout = bank.header().layout;
    layout.twoColumns = 1;
    bank.setLayout(layout);
    version(1).printAnswerKey = 1;
    version(1).printAnswerSheet = 1;
    const QWbankHeader before = bank.header();
    answerPrintDialog();
    std::vector<QWoutputPage> changedOn, pages;
    {
        QWprintJob job(app);
        job.setPageObserver([&](const QWoutputPage& p) {
            pages.push_back(p);
            if (!(bank.header() == before)) changedOn.push_back(p);
        });
        job.setRunMode(kPrintPrinter);
        job.printSelectedVersions();
    }
    EXPECT_TRUE(std::any_of(pages.begin(), pages.end(), [](const QWoutputPage& p) { return p.kind == kPageKey; }));
    EXPECT_TRUE(changedOn.empty()) << changedOn.size() << " pages printed under another header";
    EXPECT_TRUE(bank.header() == before);
}

TEST_F(TestPrintingTest, VersionsWithEqualSeedsPrintAlike) {
    makeQuizBank();
    mixedQuiz();
    for (int v = 1; v <= 3; ++v) {
        version(v) = version(1);
        version(v).orderKind = kOrderRandom;
        version(v).orderSeed = 1234;
        version(v).scrambleSeed = static_cast<int16_t>(v == 3 ? 99 : 555);
        version(v).printAnswerKey = 1;
    }
    selectVersions({1, 2, 3});
    const PrintedRun run = print();
    for (QWpageKind kind : {kPageQuestions, kPageKey}) {
        const auto first = wordsWithoutPageNumbers(textOf(run, 1, kind));
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first, wordsWithoutPageNumbers(textOf(run, 2, kind))) << kind;
    }
    // Another scramble seed gives other choice orders.
    EXPECT_NE(printedChoices(textOf(run, 1, kPageQuestions)), printedChoices(textOf(run, 3, kPageQuestions)));
}

TEST_F(TestPrintingTest, ASectionPrintedInOrderKeepsTheSelectedOrder) {
    makeQuizBank();
    makeQuiz({{1, {1, 2, 3, 4, 5, 6}}});
    QWblockEntry section;
    test->getSectionInfo(section, QWtest::Section::New);
    section.printInOrder = 1;
    test->storeSection(section, QWtest::Section::New);
    pick(3, {9, 2, 5});
    version(1).orderKind = kOrderRandom;
    version(1).orderSeed = 2;
    version(1).startQuestion = 3;
    version(1).printChapterNumbers = 1;
    const PrintedRun run = print();
    auto tags = tagsOf(textOf(run, 1, kPageQuestions));
    ASSERT_EQ(tags.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(tags.begin() + 6, tags.end()), (std::vector<std::string>{"3/9", "3/2", "3/5"}));
    EXPECT_NE(std::vector<std::string>(tags.begin(), tags.begin() + 6),
              (std::vector<std::string>{"1/1", "1/2", "1/3", "1/4", "1/5", "1/6"}));
}

TEST_F(TestPrintingTest, ScrambledChoicesAndTheKeyNameTheChoiceThatHoldsTheAnswer) {
    makeQuizBank();
    makeQuiz({{1, {1, 2, 3, 4, 5, 6, 7, 8, 9}}});
    for (int16_t seed : {0, 77, -5, 1234}) {
        SCOPED_TRACE(seed);
        version(1).scrambleSeed = seed;
        const PrintedRun run = print();
        const auto choices = printedChoices(textOf(run, 1, kPageQuestions));
        ASSERT_EQ(choices.size(), 6u);
        bool moved = false;
        for (const auto& [n, letters] : choices)
            for (const auto& [stored, printed] : letters) moved |= printed != stored - 'a' + 'A';
        // Seed 0 scrambles nothing.
        EXPECT_EQ(moved, seed != 0);
        const auto rows = keyRows(textOf(run, 1, kPageKey));
        ASSERT_EQ(rows.size(), 9u);
        for (const KeyRow& row : rows) {
            EXPECT_EQ(row.chapter, "1");
            EXPECT_EQ(row.testNumber, row.bankNumber);
            if (row.bankNumber <= 6) {
                const char answer = static_cast<char>(storedAnswer(row.bankNumber) - 'A' + 'a');
                EXPECT_EQ(row.answer, std::string(1, choices.at(row.bankNumber).at(answer))) << row.bankNumber;
            }
        }
        EXPECT_EQ(rows[6].answer, "T");
        EXPECT_EQ(rows[7].answer, "F");
        EXPECT_EQ(rows[8].answer, "ans1q09");
    }
    // Explanations follow their answers in the key.
    version(1).printExplanations = 1;
    const auto lines = linesOf(textOf(print(), 1, kPageKey));
    const auto answer = std::find(lines.begin(), lines.end(), "1 9 9 ans1q09");
    ASSERT_NE(answer, lines.end());
    EXPECT_EQ(*(answer + 1), "exp1q09");
}

// --- figures and tags -------------------------------------------------------------------------

TEST_F(TestPrintingTest, ALinkedFigurePrintsOnceAboveItsGroupWithItsLine) {
    makeQuizBank();
    makeQuiz({{2, {1, 2, 3, 4, 5, 6, 7, 8}}});
    struct Case {
        int firstQuestion;
        const char* line;
        const char* first;  // the group's first question
        const char* single;
    } cases[] = {{1, "Use the following information to answer questions 4-6.", "4. s2q04", "8. s2q08"},
                 {11, "Use the following information to answer questions 14-16.", "14. s2q04", "18. s2q08"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstQuestion);
        version(1).firstQuestion = static_cast<int16_t>(c.firstQuestion);
        const auto lines = linesOf(textOf(print(), 1, kPageQuestions));
        const auto at = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "fig2f1"), 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "fig2f2"), 1);
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Use", 0) == 0; }), 1);
        EXPECT_EQ(at(c.line) + 1, at("fig2f1"));
        EXPECT_EQ(at("fig2f1") + 1, at(c.first));
        // A single linked question has its figure without the line.
        EXPECT_EQ(at("fig2f2") + 1, at(c.single));
    }
}

TEST_F(TestPrintingTest, TheTagOfAQuestionStandsRightOfTheTextArea) {
    makeQuizBank();
    makeQuiz({{3, {12}}, {1, {2}}});
    version(1).printChapterNumbers = 1;
    const PrintedRun run = print();
    EXPECT_EQ(tagsOf(textOf(run, 1, kPageQuestions)), (std::vector<std::string>{"3/12", "1/2"}));
    const auto words = pdfWords();
    const auto tag = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == "3/12"; });
    const auto stemWord = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == "s3q12"; });
    ASSERT_NE(tag, words.end());
    ASSERT_NE(stemWord, words.end());
    EXPECT_GE(tag->left, run.pageRect.right * 72.0 / 600.0 - 0.5);
    // On the question's first line, no larger than 9 points.
    EXPECT_NEAR(tag->bottom, stemWord->bottom, 2.0);
    EXPECT_LT(tag->bottom - tag->top, stemWord->bottom - stemWord->top);
    // Without the option no tag.
    version(1).printChapterNumbers = 0;
    EXPECT_TRUE(tagsOf(textOf(print(), 1, kPageQuestions)).empty());
}

TEST_F(TestPrintingTest, QuestionsAreFoundByChapterIdAfterChaptersMoved) {
    makeQuizBank();
    makeQuiz({{3, {12, 3}}});
    version(1).printChapterNumbers = 1;
    // A chapter added while the test is open moves chapter 3 down the list.
    ASSERT_GE(app.bank().addChapter(2, "a", "Extra"), 0);
    ASSERT_EQ(app.bank().findChapterByName("3"), 3);
    const std::string text = textOf(print(), 1, kPageQuestions);
    EXPECT_EQ(tagsOf(text), (std::vector<std::string>{"3/12", "3/3"}));
    EXPECT_EQ(count(text, "s3q12"), 1);
    EXPECT_EQ(count(text, "s3q03"), 1);
}

// The first word pdftotext found with that text; null when none.
const PdfWord* wordOf(const std::vector<PdfWord>& words, const std::string& text) {
    const auto w = std::find_if(words.begin(), words.end(), [&](const PdfWord& p) { return p.text == text; });
    return w == words.end() ? nullptr : &*w;
}

// A question that does not start where the one before it ends (its first
// line, here a picture, no longer fits on the page, and the question is too
// long for the page to keep it whole) has its tag on the page it starts on.
TEST_F(TestPrintingTest, ATagPrintsBesideItsQuestionsFirstLineWhateverPageThatIs) {
    makeQuizBank();
    // Question 13 of the long chapter: a picture more than half a page
    // high, then text longer than a page.
    app.bank().readChapter(app.bank().findChapterByName(std::to_string(kLongChapter)));
    std::string longText = stem(kLongChapter, 13);
    for (int n = 1; n <= 8; ++n) longText += " " + printtest::questionWords(n);
    storeEssay(13, longText);
    {
        QWquestion q(&app.bank());
        ASSERT_TRUE(q.loadQuestion(13));
        q.layoutQuestion(1, 0, nullptr);
        printtest::insertPicture(q, 0, 0, 200, 600, GkRgb(200, 30, 30));
        ASSERT_EQ(q.validate(0), 0);
        ASSERT_TRUE(q.storeQuestion(-1, -1, -1, -1));
    }
    makeQuiz({{kLongChapter, {1, 2, 13}}});
    version(1).printChapterNumbers = 1;
    const PrintedRun run = print();
    EXPECT_EQ(tagsOf(textOf(run, 1, kPageQuestions)), (std::vector<std::string>{"3/1", "3/2", "3/13"}));
    const auto words = pdfWords();
    for (int n : {1, 2, 13}) {
        SCOPED_TRACE(n);
        const PdfWord* tag = wordOf(words, std::to_string(kLongChapter) + "/" + std::to_string(n));
        const PdfWord* first = wordOf(words, stem(kLongChapter, n));
        ASSERT_NE(tag, nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(tag->page, first->page);
        // Beside the text's first line, or above it beside the picture.
        if (n == 13)
            EXPECT_LT(tag->bottom, first->top);
        else
            EXPECT_NEAR(tag->bottom, first->bottom, 2.0);
    }
    EXPECT_EQ(wordOf(words, "3/13")->page, 2);
}

// A linked figure goes on the page its question starts on, the question's
// gap below it, wherever the questions before them end.
TEST_F(TestPrintingTest, AFigureIsKeptOnThePageOfItsQuestionAQuestionsGapAboveIt) {
    makeQuizBank();
    makeQuiz({{kLongChapter, {1, 3, 4}}, {kFigureChapter, {8}}});
    const double gap = app.bank().header().layout.questionGap * 72.0 / 1000.0;
    ASSERT_GT(gap, 4.0);
    std::set<int> pages;
    for (int16_t margin : {400, 550, 1000, 1600, 2200, 2800}) {
        SCOPED_TRACE(margin);
        QWeditLayout(app.bank(), [&](QWlayoutRecord& l) { l.bottomMargin = margin; });
        static_cast<void>(print());
        const auto words = pdfWords();
        const PdfWord* figure = wordOf(words, "fig2f2");
        const PdfWord* first = wordOf(words, stem(kFigureChapter, 8));
        ASSERT_NE(figure, nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(figure->page, first->page);
        EXPECT_GE(first->top - figure->bottom, gap - 1.0);
        pages.insert(figure->page);
    }
    // The margins moved the pair across the page break.
    EXPECT_EQ(pages.size(), 2u);
}

// A section header goes on the page its first question starts on, with
// the question below it, wherever the questions before it end.
TEST_F(TestPrintingTest, ASectionHeaderGoesOnThePageOfItsFirstQuestion) {
    makeQuizBank();
    makeQuiz({{kLongChapter, {1, 3, 4}}});
    newSectionWithHeader("hdrsec2 Matching Questions.");
    pick(kLongChapter, {2});
    for (int16_t margin : {600, 1000, 1400}) {
        SCOPED_TRACE(margin);
        QWeditLayout(app.bank(), [&](QWlayoutRecord& l) { l.bottomMargin = margin; });
        static_cast<void>(print());
        const auto words = pdfWords();
        const PdfWord* header = wordOf(words, "hdrsec2");
        const PdfWord* first = wordOf(words, stem(kLongChapter, 2));
        ASSERT_NE(header, nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(header->page, first->page);
        EXPECT_LT(header->bottom, first->top);
    }
}

// The answer key's section header goes on the page of its section's first
// row, with the row below it, wherever the rows before it end.
TEST_F(TestPrintingTest, AKeySectionHeaderGoesOnThePageOfItsFirstRow) {
    makeQuizBank();
    makeQuiz({{kLongChapter, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {kFigureChapter, {1, 2, 3, 4, 5, 6, 7, 8}}});
    newSectionWithHeader("hdrsec2 Matching Questions.");
    pick(kChoiceChapter, {9});  // its row shows the written answer "ans1q09"
    version(1).keyHeaders = 1;
    QWeditLayout(app.bank(), [&](QWlayoutRecord& l) { l.topMargin = 4000; });
    // The last two leave room for the header and not its row.
    for (int16_t margin : {1800, 1850, 1900}) {
        SCOPED_TRACE(margin);
        QWeditLayout(app.bank(), [&](QWlayoutRecord& l) { l.bottomMargin = margin; });
        static_cast<void>(print());
        const auto words = pdfWords();
        // The key follows the test: the last of each word is the key's.
        const PdfWord* header = nullptr;
        const PdfWord* row = nullptr;
        for (const PdfWord& w : words) {
            if (w.text == "hdrsec2") header = &w;
            if (w.text == "ans1q09") row = &w;
        }
        ASSERT_NE(header, nullptr);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(header->page, row->page);
        EXPECT_LT(header->bottom, row->top);
    }
}

// So does the answer sheet's, with the section's first line below it.
TEST_F(TestPrintingTest, ASheetSectionHeaderGoesOnThePageOfItsFirstLine) {
    makeQuizBank();
    makeQuiz({{kLongChapter, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {kFigureChapter, {1, 2, 3, 4, 5, 6, 7, 8}}});
    newSectionWithHeader("hdrsec2 Matching Questions.");
    pick(kChoiceChapter, {9});
    version(1).printAnswerKey = 0;
    version(1).printAnswerSheet = 1;
    version(1).sheetHeaders = 1;
    QWeditLayout(app.bank(), [&](QWlayoutRecord& l) { l.topMargin = 4000; });
    // The last two leave room for the header and not its line.
    for (int16_t margin : {1550, 1600, 1650}) {
        SCOPED_TRACE(margin);
        QWeditLayout(app.bank(), [&](QWlayoutRecord& l) { l.bottomMargin = margin; });
        static_cast<void>(print());
        const auto words = pdfWords();
        // The sheet follows the test: the last of each word is the sheet's.
        const PdfWord* header = nullptr;
        const PdfWord* line = nullptr;
        for (const PdfWord& w : words) {
            if (w.text == "hdrsec2") header = &w;
            if (w.text == "21.") line = &w;
        }
        ASSERT_NE(header, nullptr);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(header->page, line->page);
        EXPECT_LT(header->bottom, line->top);
    }
}

// --- pages, key and sheet -----------------------------------------------------------------------

std::vector<QWoutputPage> pagesOf(std::initializer_list<std::tuple<int, QWpageKind, int>> list) {
    std::vector<QWoutputPage> pages;
    for (const auto& [v, kind, number] : list)
        pages.push_back({static_cast<int16_t>(v), kind, static_cast<int16_t>(number)});
    return pages;
}

TEST_F(TestPrintingTest, KeyPagesCountFromOneAndTheSheetFromTheVersionsFirstPage) {
    makeQuizBank();
    makeQuiz({{3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}});
    version(1).firstPage = 5;
    version(1).pageNumberPlace = kNumberTop;
    version(1).printAnswerSheet = 1;
    const PrintedRun run = print();
    ASSERT_GE(run.pages.size(), 4u);
    const size_t n = run.pages.size();
    EXPECT_EQ(run.pages[n - 2], (QWoutputPage{1, kPageKey, 1}));
    EXPECT_EQ(run.pages[n - 1], (QWoutputPage{1, kPageSheet, 5}));
    for (size_t i = 0; i + 2 < n; ++i) EXPECT_EQ(run.pages[i], (QWoutputPage{1, kPageQuestions, int16_t(5 + i)}));
    ASSERT_EQ(run.text.size(), n);
    // The key's number shares the title's line.
    EXPECT_EQ(linesOf(run.text[n - 2]).front(), "Answer Key for Test \"exam.tst\", " + run.date + " Page 1");
    EXPECT_TRUE(hasLine(run.text[n - 1], "Page 5")) << run.text[n - 1];
    EXPECT_TRUE(hasLine(run.text[0], "Page 5"));
}

TEST_F(TestPrintingTest, APrintedRangeLeavesOutThePagesBeforeAndAfterIt) {
    makeQuizBank();
    makeQuiz({{3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}});
    version(1).printAnswerSheet = 1;
    version(2) = version(1);
    selectVersions({1, 2});
    const PrintedRun all = print();
    int questionPages = 0;
    for (const QWoutputPage& p : all.pages) questionPages += p.version == 1 && p.kind == kPageQuestions ? 1 : 0;
    ASSERT_GE(questionPages, 3);

    // A range ending before the last page of the questions: no key, no sheet.
    PrintedRun run = print(1, 2);
    EXPECT_EQ(run.pages, pagesOf({{1, kPageQuestions, 1}, {1, kPageQuestions, 2}}));
    EXPECT_EQ(pdfPages(), 2);

    // From page 2 on: the key and the sheet print whole after the version's
    // last page, and the second version's first page stays out.
    run = print(2, 9999);
    std::vector<QWoutputPage> expected;
    for (int v = 1; v <= 2; ++v) {
        for (int p = 2; p <= questionPages; ++p) expected.push_back({int16_t(v), kPageQuestions, int16_t(p)});
        expected.push_back({int16_t(v), kPageKey, 1});
        expected.push_back({int16_t(v), kPageSheet, 1});
    }
    EXPECT_EQ(run.pages, expected);
    ASSERT_EQ(static_cast<int>(run.text.size()), pdfPages());
    ASSERT_EQ(run.text.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string number =
            "Page " + std::to_string(expected[i].number) + ", v" + std::to_string(expected[i].version);
        EXPECT_TRUE(hasLine(run.text[i], number)) << i << "\n" << run.text[i];
    }
    EXPECT_EQ(count(textOf(run, 2, kPageQuestions), "s3q01"), 0);
}

TEST_F(TestPrintingTest, AnswerSheetLinesGiveTheChoicesToMark) {
    makeQuizBank();
    makeQuiz({{1, {1, 7, 9}}});
    version(1).printAnswerKey = 0;
    version(1).printAnswerSheet = 1;
    for (bool numbers : {false, true}) {
        SCOPED_TRACE(numbers);
        QWeditLayout(app.bank(), [&](QWlayoutRecord& l) { l.mcNumberLabels = numbers ? 1 : 0; });
        const PrintedRun run = print();
        const std::string sheet = textOf(run, 1, kPageSheet);
        EXPECT_TRUE(hasLine(sheet, numbers ? "1. 1 2 3 4" : "1. A B C D")) << sheet;
        EXPECT_TRUE(hasLine(sheet, "2. T F")) << sheet;
        EXPECT_TRUE(hasLine(sheet, "3.")) << sheet;
    }
    // The marks stand two blanks apart.
    const auto words = pdfWords();
    std::vector<PdfWord> marks;
    for (const PdfWord& w : words)
        if (w.page == 2 && (w.text == "T" || w.text == "F")) marks.push_back(w);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_GT(marks[1].left - marks[0].right, 2.0);
}

// --- statistics -------------------------------------------------------------------------------

TEST_F(TestPrintingTest, StatisticsCountTheFirstVersionsQuestions) {
    struct Case {
        int keyWords;
        size_t rows;
    } cases[] = {{0, 8}, {52, 53}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyWords);
        std::vector<std::string> names;
        for (int k = 1; k <= c.keyWords; ++k) names.push_back("kw" + std::to_string(k));
        if (test) {
            static_cast<void>(test->close());
            test.reset();
        }
        app.bank().close();
        makeQuizBank(names);
        makeQuiz({{1, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {2, {1, 2}}});
        test->header().printStatistics = 1;
        version(2) = version(1);
        selectVersions({1, 2});
        const PrintedRun run = print();
        ASSERT_FALSE(run.pages.empty());
        EXPECT_EQ(run.pages.back(),
                  (QWoutputPage{0, kPageStatistics, int16_t(run.pages[run.pages.size() - 2].number + 1)}));
        const auto lines = linesOf(run.text.back());
        ASSERT_GE(lines.size(), c.rows + 2);
        EXPECT_EQ(lines[0], "Statistics for Test \"exam.tst\". Total questions: 11");
        EXPECT_EQ(lines[1], "Key Word Total Difficulty Level Total None Total");
        // Rows after the headings: as many as the longest column.
        EXPECT_EQ(lines.size() - 2, c.rows);
        EXPECT_EQ(lines[2], c.keyWords == 0 ? "None 11 None 11 Essay 3" : "None 5 None 11 Essay 3");
        EXPECT_EQ(lines[7], c.keyWords == 0 ? "True or False 2" : "kw5 0 True or False 2");
        EXPECT_EQ(lines[8], c.keyWords == 0 ? "Multiple Choice 6" : "kw6 0 Multiple Choice 6");
        if (c.keyWords > 0) {
            EXPECT_EQ(lines[3], "kw1 5 Short Answer 0");
            EXPECT_EQ(lines.back(), "kw52 1");
        }
    }
}

// The statistics page follows the last page; the printed range takes it or
// leaves it out like any other page, and no empty sheet goes before it.  A
// range past the last page prints nothing, makes no file and says so.
TEST_F(TestPrintingTest, TheStatisticsPagePrintsOnlyInsideTheRangeOnItsFirstSheet) {
    makeQuizBank();
    makeQuiz({{1, {1, 2}}});
    test->header().printStatistics = 1;
    version(1).printAnswerKey = 0;
    struct Case {
        int first, last;
        std::vector<QWoutputPage> pages;
    } cases[] = {
        {1, 9999, pagesOf({{1, kPageQuestions, 1}, {0, kPageStatistics, 2}})},
        {2, 9999, pagesOf({{0, kPageStatistics, 2}})},
        {2, 2, pagesOf({{0, kPageStatistics, 2}})},
        {3, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last));
        messages.clear();
        const PrintedRun run = print(c.first, c.last);
        EXPECT_EQ(run.pages, c.pages);
        // No empty sheet before the first page printed, and none at all for
        // a range that holds no page.
        EXPECT_EQ(pdfPages(), c.pages.empty() ? -1 : static_cast<int>(c.pages.size()));
        EXPECT_EQ(qwsys::fileExists(pdf()), !c.pages.empty());
        if (!c.pages.empty()) {
            EXPECT_NE(pdfText().find("Statistics for Test"), std::string::npos);
        }
        EXPECT_EQ(messages.ids(), c.pages.empty() ? std::vector<int>{kMsgNothingInRange} : std::vector<int>{});
    }
}

TEST_F(TestPrintingTest, AStatisticsTableTallerThanThePageGoesOnUnderItsHeadings) {
    std::vector<std::string> names;
    for (int k = 1; k <= 52; ++k) names.push_back("kw" + std::to_string(k));
    makeQuizBank(names);
    QWeditLayout(app.bank(), [&](QWlayoutRecord& l) { l.topMargin = 4000; });
    QWeditLayout(app.bank(), [&](QWlayoutRecord& l) { l.bottomMargin = 4000; });
    makeQuiz({{1, {1, 2}}});
    test->header().printStatistics = 1;
    version(1).printAnswerKey = 0;
    const PrintedRun run = print();
    std::vector<std::string> rows;
    int headings = 0, pages = 0;
    for (size_t i = 0; i < run.pages.size(); ++i) {
        if (run.pages[i].kind != kPageStatistics) continue;
        ++pages;
        for (const std::string& l : linesOf(run.text[i])) {
            if (l.rfind("Key Word Total", 0) == 0)
                ++headings;
            else if (l.rfind("kw", 0) == 0 || l.rfind("None", 0) == 0)
                rows.push_back(l.substr(0, l.find(' ')));
        }
    }
    EXPECT_GE(pages, 2);
    EXPECT_EQ(headings, pages);
    ASSERT_EQ(rows.size(), 53u);
    EXPECT_EQ(rows.front(), "None");
    EXPECT_EQ(rows.back(), "kw52");
}

TEST_F(TestPrintingTest, CancelInTheAbortWindowStopsTheRunAfterTheNextQuestion) {
    makeQuizBank();
    makeQuiz({{3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}});
    version(1).printChapterNumbers = 1;
    answerPrintDialog();
    std::vector<QWoutputPage> pages;
    {
        QWprintJob job(app);
        job.setPageObserver([&](const QWoutputPage& p) {
            pages.push_back(p);
            // Cancel is pressed while the first page goes out.
            ASSERT_NE(job.printingWindow(), nullptr);
            if (pages.size() == 1) job.printingWindow()->cancel();
        });
        job.setRunMode(kPrintPrinter);
        job.printSelectedVersions();
        EXPECT_EQ(job.runState(), kRunStop);
        EXPECT_EQ(job.outcome(), QWprintOutcome::Cancelled);
    }
    // The question that began the second page is finished; nothing follows
    // it, not even the key.  The job is abandoned: no file that looks like
    // a whole printout is left, and Cancel needs no message.
    EXPECT_EQ(pages, pagesOf({{1, kPageQuestions, 1}, {1, kPageQuestions, 2}}));
    EXPECT_FALSE(qwsys::fileExists(pdf()));
    EXPECT_TRUE(messages.ids().empty());
}

// --- the preview --------------------------------------------------------------------------------

TEST_F(TestPrintingTest, ThePreviewShowsThePagesThePrinterPrints) {
    makeQuizBank();
    makeQuiz({{1, {1, 2, 3, 7}}, {3, {1, 2, 3, 4, 5, 6, 7}}});
    test->header().printStatistics = 1;
    version(1).printAnswerSheet = 1;
    version(1).pageNumberPlace = kNumberTop;
    version(3) = version(1);
    version(3).scrambleSeed = 9;
    selectVersions({1, 3});
    const std::vector<QWoutputPage> shown = preview();
    const PrintedRun printed = print();
    EXPECT_EQ(shown, printed.pages);
    EXPECT_EQ(static_cast<int>(printed.pages.size()), pdfPages());
    EXPECT_EQ(printed.pages.front(), (QWoutputPage{1, kPageQuestions, 1}));
    EXPECT_EQ(printed.pages.back().kind, kPageStatistics);
}

// File > Print Test: the dialog, the preview, and the preview's buttons
// leading back to the dialog or on to the printer.
TEST_F(TestPrintingTest, TheCommandRunsTheDialogThenThePreviewOrThePrinter) {
    makeQuizBank();
    makeQuiz({{1, {1, 2, 7}}});
    answerPrintDialog();
    // The dialog's layout from the built resource file.
    QWsetResourceFilePath(std::string(QW_BINARY_DIR) + "/app/QW630.vrf");
    struct Case {
        const char* name;
        std::vector<std::string> buttons;  // pressed in the windows in turn
        std::vector<std::string> windows;  // the windows shown
        int pdfPages;                      // -1: nothing printed
    } cases[] = {
        {"cancelled", {"cancel"}, {"dialog"}, -1},
        {"printed", {"printButton"}, {"dialog"}, 2},
        {"previewed", {"previewButton", "next", "cancel"}, {"dialog", "preview", "preview"}, -1},
        {"back to the dialog", {"previewButton", "dialog", "cancel"}, {"dialog", "preview", "dialog"}, -1},
        {"printed from the preview", {"previewButton", "print"}, {"dialog", "preview"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(pdf().c_str());
        std::vector<std::string> windows;
        size_t step = 0;
        GkNotifier::ModalHook old = GkNotifier::notifier().setModalHook([&](GkWindow* w) {
            const std::string button = step < c.buttons.size() ? c.buttons[step] : "cancel";
            ++step;
            if (auto* preview = gkCast<PreviewWindow>(w)) {
                windows.push_back("preview");
                GkPushButton* b = button == "next"     ? preview->nextButton()
                                  : button == "dialog" ? preview->dialogButton()
                                  : button == "print"  ? preview->printButton()
                                                       : preview->cancelButton();
                gk::click(*b);
            } else if (gkCast<printTestDlg>(w) != nullptr) {
                windows.push_back("dialog");
                if (button == "cancel") {
                    GkNotifier::notifier().endModal(w);
                } else {
                    auto* control = w->findChildByName(button);
                    ASSERT_NE(control, nullptr);
                    gk::click(*gkCast<GkControl>(control));
                }
            } else {
                windows.push_back("other");
                GkNotifier::notifier().endModal(w);
            }
        });
        {
            QWprintJob job(app);
            QWprintTestWithDialog(job);
        }
        GkNotifier::notifier().setModalHook(std::move(old));
        EXPECT_EQ(windows, c.windows);
        EXPECT_EQ(pdfPages(), c.pdfPages);
    }
    QWsetResourceFilePath({});
}

}  // namespace
