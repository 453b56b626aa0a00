// Selecting and unselecting questions, figure groups, whole chapters, edits
// of the bank, sections and the printed order of an open test, on a real
// bank.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "system/QWsysInfo.h"
#include "resources/QWprogramResources.h"
#include "selection/QWversionOrder.h"
#include "tests/selection/QWtestFixture.h"
#include "tests/support/QWbankEdits.h"

namespace testfile {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Builds a two-chapter bank on disk before each test, opens a test on it, and checks records,
// section counts, tile colours and messages after a change. Questions are addressed by their
// position in the bank's current chapter, so goTo() recounts the open test after reading another
// chapter. Edits go through the test's own methods or, where a case needs odd records, straight
// into its header. Many cases end in expectConsistent(), which holds the counts against the
// records and the work tables against a fresh recount. The later fixtures add a menu read from a
// resource file and a tick source the test controls.
constexpr int32_t kWhite = 0xFFFFFF;
// The colour expected on a tile whose selected questions all lie in sections other than the
// current one. The current section's own colour is the bank's highlight colour, set to 0x00FF00 in
// SetUp().
constexpr int32_t kOther = 0xC0C0C0;

// Chapter 1: questions 1 Essay, 2 True or False, 4 True or False (figure 1),
// 5 Multiple Choice (figure 1), 6 Essay and 7 True or False (figure 2,
// strongly linked); figure 1 keeps question order.  Positions 0-5, figure
// positions 0-1, so tiles 6 and 7 are the figures.  Chapter 2: question 1.
class SelectionTest : public TestFileTest {
protected:
    // Figures are stored before the questions that name them, and chapter 1 is made current again
    // before the test is opened. The closing asserts pin the layout the cases rely on; a fatal
    // failure here keeps the test body from running.
    void SetUp() override {
        TestFileTest::SetUp();
        host.live = true;
        QWqBank& bank = host.store;
        bank.setDefaults();
        bankPath = dir.file("sel.1");
        ASSERT_TRUE(bank.create(bankPath));
        ASSERT_TRUE(bank.openAndCheck(bankPath, QWbankOpen::Quiet));
        int first = bank.addChapter(1, "", "One");
        ASSERT_GE(first, 0);
        bank.readChapter(first);
        // The id is read back from the bank rather than assumed. Later lookups go by id because a
        // chapter's position shifts when another is added before it.
        chapter1Id = bank.currentChapterId();
        ASSERT_TRUE(storeFigure(bank, 1, true, false));
        ASSERT_TRUE(storeFigure(bank, 2, false, true));
        ASSERT_TRUE(storeQuestion(bank, 1, kTypeEssay));
        ASSERT_TRUE(storeQuestion(bank, 2, kTypeTrueFalse));
        ASSERT_TRUE(storeQuestion(bank, 4, kTypeTrueFalse, 1));
        ASSERT_TRUE(storeQuestion(bank, 5, kTypeMultipleChoice, 1));
        ASSERT_TRUE(storeQuestion(bank, 6, kTypeEssay, 2));
        ASSERT_TRUE(storeQuestion(bank, 7, kTypeTrueFalse, 2));
        int second = bank.addChapter(2, "", "Two");
        ASSERT_GE(second, 0);
        bank.readChapter(second);
        chapter2Id = bank.currentChapterId();
        ASSERT_TRUE(storeQuestion(bank, 1, kTypeEssay));
        goTo(chapter1Id);
        QWeditHeader(bank, [&](QWbankHeader& h) { h.highlightColor = 0x00FF00; });
        test = newTest("sel");
        ASSERT_EQ(bank.currentQuestions().size(), 6u);
        ASSERT_EQ(bank.currentFigures().size(), 2u);
        ASSERT_EQ(bank.figureEntry(2).strongLink, 1);
        ASSERT_EQ(bank.figureEntry(1).keepQuestionOrder, 1);
    }

    // Recounting after the read makes the test's tables describe the chapter that is now current.
    // SetUp() calls this once before the test exists, which is why the pointer is checked.
    void goTo(int chapterId) {
        host.store.readChapter(host.store.findChapter(chapterId));
        if (test) test->recount(QWviewChapters::kCurrent);
    }
    // Numbers have a gap at 3, so question 4 is at position 2 and question 7 at position 5. The
    // answer depends on the current chapter, and is negative for a number the chapter does not
    // have.
    int pos(int number) const { return host.store.questionPosition(number); }
    // The selected numbers of the current chapter, in record order, with
    // their sections.
    std::vector<std::pair<int, int>> selected() const {
        std::vector<std::pair<int, int>> out;
        const QWtestHeader& h = test->header();
        // Records of other chapters, fillers included, are skipped. The id is compared as an
        // unsigned 16-bit value, so one with its top bit set still compares as a positive number.
        for (int i = 0; i < h.numberInUse; ++i)
            if (static_cast<uint16_t>(h.selections[i].chapterId) == host.store.currentChapterId())
                out.push_back({h.selections[i].number, h.selections[i].section});
        return out;
    }
    // The counts agree with the records and the work tables with a recount.
    void expectConsistent() {
        const QWtestHeader& h = test->header();
        int counts[kMaxSections] = {};
        for (int i = 0; i < h.numberInUse; ++i) {
            // Fatal on purpose: the next line uses the section as an index, and a section out of
            // range would write past the end of counts.
            ASSERT_LT(h.selections[i].section, h.sectionCount);
            ++counts[h.selections[i].section];
        }
        // Goes through all the section entries, not just those in use, so an entry beyond the
        // section count must hold zero questions.
        for (int s = 0; s < kMaxSections; ++s) EXPECT_EQ(h.blocks[s].questionCount, counts[s]) << "section " << s;
        // Copies are taken first because the recount rebuilds the tables in place. A difference
        // means that an edit updated a table wrongly or not at all. Afterwards the tables are the
        // recount's, so check what an edit itself left in them before calling this.
        auto positions = test->positionSections;
        auto figures = test->figureSections;
        auto chapters = test->chapterCounts;
        test->recount(QWviewChapters::kCurrent);
        EXPECT_EQ(positions, test->positionSections);
        EXPECT_EQ(figures, test->figureSections);
        EXPECT_EQ(chapters, test->chapterCounts);
    }
    // Fills the selection with records of a chapter the bank does not have.
    void fillWithOthers(int n) {
        // Writes the header directly, passing by the limit checks, the messages and the work
        // tables. Records already in use stay, so n must be no less than their number and no more
        // than the selection array holds.
        QWtestHeader& h = test->header();
        // Numbers run from 1 to 400 and start again: i = 399 gives 400 and i = 400 gives 1.
        for (int i = h.numberInUse; i < n; ++i) h.selections[i] = record(i % 400 + 1, 999, kTypeEssay);
        // Has to come before numberInUse is set, since it adds only the difference: with 3 in use
        // and n = 10, section 0 gains 7.
        h.blocks[0].questionCount = static_cast<int16_t>(h.blocks[0].questionCount + n - h.numberInUse);
        h.numberInUse = static_cast<int16_t>(n);
    }
    // The test proposes the entry for a new section and the same entry is stored back. The stored
    // section becomes the current one, so questions added next go to the last section made here.
    void addSections(int n) {
        for (int i = 0; i < n; ++i) {
            QWblockEntry d;
            test->getSectionInfo(d, QWtest::Section::New);
            test->storeSection(d, QWtest::Section::New);
        }
    }

    std::unique_ptr<QWtest> test;
};

TEST_F(SelectionTest, ToggleSelectsAndUnselectsInTheCurrentSection) {
    ASSERT_TRUE(test->toggleQuestion(pos(5), QWtest::Refresh::Views, nullptr));
    const QWselectionRecord& r = test->header().selections[0];
    EXPECT_EQ(r.number, 5);
    EXPECT_EQ(static_cast<uint16_t>(r.chapterId), chapter1Id);
    EXPECT_EQ(r.chapterPosition, host.store.currentChapterPosition());
    EXPECT_EQ(r.type, kTypeMultipleChoice);
    EXPECT_EQ(r.section, 0);
    // The record carries the figure's number and, in keepOrder, the figure's own
    // keep-question-order setting. Both are copies that later edits of the bank must bring up to
    // date.
    EXPECT_EQ(r.figure, 1);
    EXPECT_EQ(r.keepOrder, 1);
    EXPECT_TRUE(test->modified());
    EXPECT_EQ(test->tileColor(pos(5)), 0x00FF00);
    EXPECT_EQ(test->tileColor(pos(1)), kWhite);
    EXPECT_EQ(test->tileColor(6), 0x00FF00) << "figure 1 has a question in the section";
    EXPECT_EQ(test->chapterCounts[static_cast<size_t>(host.store.currentChapterPosition())], 1);
    EXPECT_THAT(host.redrawnTiles, ElementsAre(pos(5)));
    expectConsistent();

    ASSERT_TRUE(test->toggleQuestion(pos(5), QWtest::Refresh::Views, nullptr));
    EXPECT_EQ(test->header().numberInUse, 0);
    EXPECT_EQ(test->tileColor(pos(5)), kWhite);
    EXPECT_EQ(test->chapterCounts[static_cast<size_t>(host.store.currentChapterPosition())], 0);
    EXPECT_EQ(test->header().blocks[0].questionCount, 0);
}

// Making a section also makes it current, so the question selected in section 0 now belongs
// elsewhere. The toggle returns false, and the record stays in section 0.
TEST_F(SelectionTest, AQuestionOfAnotherSectionIsLeftAlone) {
    ASSERT_TRUE(test->toggleQuestion(pos(1), QWtest::Refresh::Views, nullptr));
    addSections(1);
    ASSERT_EQ(test->header().currentSection, 1);
    EXPECT_FALSE(test->toggleQuestion(pos(1), QWtest::Refresh::Views, nullptr));
    EXPECT_THAT(selected(), ElementsAre(std::pair{1, 0}));
    EXPECT_EQ(test->tileColor(pos(1)), kOther);
}

TEST_F(SelectionTest, FigureMarksFollowTheSections) {
    // Ten sections on top of the first give numbers 0 to 10, with 10 current.
    addSections(10);
    ASSERT_EQ(test->header().currentSection, 10);
    int fig1 = host.store.figurePosition(1);
    // Figure 1 is not strongly linked, so naming question 4 takes that question alone. Question 5
    // stays free to be taken in section 0 below, which gives one figure marks from two sections.
    ASSERT_TRUE(test->toggleFigureGroup(fig1, pos(4), nullptr));
    EXPECT_EQ(test->tileColor(6), 0x00FF00);
    test->setCurrentSection(0);
    EXPECT_EQ(test->tileColor(6), kOther);
    ASSERT_TRUE(test->toggleFigureGroup(fig1, pos(5), nullptr));
    EXPECT_EQ(test->tileColor(6), 0x00FF00);
    // Clearing section 10's question leaves section 0's mark.
    test->setCurrentSection(10);
    ASSERT_TRUE(test->toggleFigureGroup(fig1, pos(4), nullptr));
    // Entry 1 belongs to figure 1, although that figure's position is 0. The value 1 is what
    // remains when only section 0 holds one of its questions.
    EXPECT_EQ(test->figureSections[1], 1u);
    EXPECT_EQ(test->tileColor(6), kOther);
    test->setCurrentSection(0);
    EXPECT_EQ(test->tileColor(6), 0x00FF00);
    expectConsistent();
}

// Whichever member is named, the group moves as one: it enters through question 6 and leaves
// through question 7.
TEST_F(SelectionTest, AStrongGroupIsTakenAndLeftWhole) {
    int fig2 = host.store.figurePosition(2);
    ASSERT_TRUE(test->toggleFigureGroup(fig2, pos(6), nullptr));
    EXPECT_THAT(selected(), ElementsAre(std::pair{6, 0}, std::pair{7, 0}));
    EXPECT_EQ(test->tileColor(7), 0x00FF00);
    ASSERT_TRUE(test->toggleFigureGroup(fig2, pos(7), nullptr));
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(test->tileColor(7), kWhite);
    // The figure tile itself takes the group, and a weak figure's tile too.
    ASSERT_TRUE(test->toggleFigureGroup(host.store.figurePosition(1), -1, nullptr));
    EXPECT_THAT(selected(), ElementsAre(std::pair{4, 0}, std::pair{5, 0}));
    // Toggling by number also respects the strong link: 7 brings 6 along, so the two questions
    // already selected become four.
    test->toggleQuestionByNumber(7);
    EXPECT_EQ(selected().size(), 4u);
    expectConsistent();
}

TEST_F(SelectionTest, TheLimitsRefuseWithTheirMessages) {
    // One place is left. Figure 2's group needs two, so it is refused as a whole and the count
    // stays at 499. A single question then fills the test to exactly 500, and the next one is
    // refused with a different message.
    fillWithOthers(499);
    messages.clear();
    EXPECT_FALSE(test->toggleFigureGroup(host.store.figurePosition(2), -1, nullptr));
    EXPECT_THAT(messages.ids(), ElementsAre(513));
    EXPECT_EQ(messages.messages()[0].text,
              "Selecting this linked question or figure exceeds the 500 questions allowed in test.");
    EXPECT_EQ(test->header().numberInUse, 499);
    EXPECT_TRUE(test->addQuestion(pos(1)));
    messages.clear();
    EXPECT_FALSE(test->addQuestion(pos(2)));
    EXPECT_THAT(messages.ids(), ElementsAre(153));
    EXPECT_EQ(messages.messages()[0].text,
              "You have selected 500 questions. No more questions may be included in this test.");
    EXPECT_EQ(test->header().numberInUse, 500);
    expectConsistent();
}

TEST_F(SelectionTest, AWholeChapterStopsAtTheLimit) {
    // Three places are left, so questions 1, 2 and 4 fit and 5 does not. The message must come
    // once, not again for 6 and 7, and what was already added stays.
    fillWithOthers(497);
    messages.clear();
    test->selectChapterQuestions(2);
    EXPECT_THAT(selected(), ElementsAre(std::pair{1, 0}, std::pair{2, 0}, std::pair{4, 0}));
    EXPECT_THAT(messages.ids(), ElementsAre(153));
    EXPECT_TRUE(test->modified());
}

// Kind 0 takes odd numbers, 1 even numbers and 2 all of them. With 0 and 1, questions 7 and 6 are
// missing although their parity fits: they form a strongly linked group, which is left out, and
// message 166 is expected. Kind 2 takes the group whole and gives no message.
struct ChapterCase {
    int kind;
    std::vector<int> numbers;
    bool warned;
};

// The parameter comes in through WithParamInterface because SelectionTest already brings the gtest
// base class; TestWithParam would add a second one.
class WholeChapter : public SelectionTest, public ::testing::WithParamInterface<ChapterCase> {};

TEST_P(WholeChapter, TakesNumbersByParity) {
    const ChapterCase& c = GetParam();
    messages.clear();
    test->selectChapterQuestions(c.kind);
    std::vector<int> numbers;
    for (auto& [n, s] : selected()) numbers.push_back(n);
    EXPECT_EQ(numbers, c.numbers);
    // The whole list is compared, so a repeated message fails as well as a wrong one.
    EXPECT_EQ(messages.ids(), c.warned ? std::vector<int>{166} : std::vector<int>{});
    EXPECT_TRUE(test->modified());
    expectConsistent();
}

INSTANTIATE_TEST_SUITE_P(Kinds, WholeChapter,
                         ::testing::Values(ChapterCase{0, {1, 5}, true}, ChapterCase{1, {2, 4}, true},
                                           ChapterCase{2, {1, 2, 4, 5, 6, 7}, false}));

// Question 2 is already in section 1 when the even numbers are taken into section 0. It keeps its
// section and gets no second record, so only 4 is added.
TEST_F(SelectionTest, AlreadySelectedQuestionsAreSkipped) {
    addSections(1);
    ASSERT_TRUE(test->addQuestion(pos(2)));
    test->setCurrentSection(0);
    test->selectChapterQuestions(1);
    EXPECT_THAT(selected(), ElementsAre(std::pair{2, 1}, std::pair{4, 0}));
}

// Kind 0 removes the current section's questions of the current chapter, 1 the current chapter's
// in all sections, 2 the current section's in all chapters, and 3 everything. In the setup
// questions 1 and 2 are in section 0, while question 4 and chapter 2's question are in section 1,
// the current one, so each kind leaves a different remainder.
struct UnselectCase {
    int kind;
    std::vector<std::pair<int, int>> chapter1Left;
    int chapter2Left;
};

class Unselect : public SelectionTest, public ::testing::WithParamInterface<UnselectCase> {};

TEST_P(Unselect, RemovesItsKind) {
    const UnselectCase& c = GetParam();
    ASSERT_TRUE(test->addQuestion(pos(1)));
    ASSERT_TRUE(test->addQuestion(pos(2)));
    addSections(1);
    ASSERT_TRUE(test->addQuestion(pos(4)));
    goTo(chapter2Id);
    ASSERT_TRUE(test->addQuestion(pos(1)));
    // Chapter 1 must be current before the removal, since kinds 0 and 1 act on the current chapter
    // and selected() lists only that one. Chapter 2's records are counted separately below.
    goTo(chapter1Id);
    test->unselect(c.kind, QWtest::Refresh::Views);
    EXPECT_EQ(selected(), c.chapter1Left);
    int others = 0;
    for (int i = 0; i < test->header().numberInUse; ++i)
        others += static_cast<uint16_t>(test->header().selections[i].chapterId) == chapter2Id;
    EXPECT_EQ(others, c.chapter2Left);
    // The counter is not reset before the removal, so the added questions must cause no refresh
    // and the removal exactly one.
    EXPECT_EQ(host.inTestBoxRefreshes, 1);
    EXPECT_TRUE(test->modified());
    expectConsistent();
}

INSTANTIATE_TEST_SUITE_P(Kinds, Unselect,
                         ::testing::Values(UnselectCase{0, {{1, 0}, {2, 0}}, 1}, UnselectCase{1, {}, 1},
                                           UnselectCase{2, {{1, 0}, {2, 0}}, 0}, UnselectCase{3, {}, 0}));

// Each removal hits the last record in use, where no later record has to close up. Section 1 ends
// empty but still exists, and section 0's record is untouched.
TEST_F(SelectionTest, RemovingTheLastTwoOfASectionKeepsTheOthers) {
    ASSERT_TRUE(test->addQuestion(pos(1)));
    addSections(1);
    ASSERT_TRUE(test->addQuestion(pos(2)));
    ASSERT_TRUE(test->addQuestion(pos(4)));
    test->toggleQuestionByNumber(4);
    test->toggleQuestionByNumber(2);
    EXPECT_THAT(selected(), ElementsAre(std::pair{1, 0}));
    EXPECT_EQ(test->header().blocks[1].questionCount, 0);
    expectConsistent();
}

TEST_F(SelectionTest, RenumberingKeepsEveryRecordOnItsQuestion) {
    // The records are written directly, so they can include numbers the bank does not have, such
    // as 3 and 400.
    QWtestHeader& h = test->header();
    for (int n : {1, 2, 3, 5, 10, 400}) h.selections[h.numberInUse++] = record(n, chapter1Id, kTypeEssay);
    h.selections[h.numberInUse++] = record(1, chapter2Id, kTypeEssay);
    h.blocks[0].questionCount = h.numberInUse;
    // The table maps old numbers to new ones, and the entries chain: 1 to 2, 2 to 3, 3 to 4. Each
    // record must be mapped once from its old number; applying the pairs one after another would
    // carry question 1 all the way to 4. Chapter 2's question 1 keeps its number because only the
    // current chapter is renumbered.
    QWrenumberTable table;
    table[1] = 2;
    table[2] = 3;
    table[3] = 4;
    table[5] = 10;
    table[10] = 15;
    table[400] = 8;
    test->renumberQuestions(table, 1);
    std::vector<int> numbers;
    for (int i = 0; i < h.numberInUse; ++i) numbers.push_back(h.selections[i].number);
    EXPECT_THAT(numbers, ElementsAre(2, 3, 4, 10, 15, 8, 1));
    EXPECT_TRUE(test->modified());
}

TEST_F(SelectionTest, RenumberingFromALaterFirstLeavesTheEarlierOnes) {
    QWtestHeader& h = test->header();
    for (int n : {2, 6}) h.selections[h.numberInUse++] = record(n, chapter1Id, kTypeEssay);
    h.blocks[0].questionCount = h.numberInUse;
    QWrenumberTable table;
    table[2] = 3;
    table[6] = 9;
    // The second argument is the first number affected. Question 2 lies below 5 and stays, even
    // though the table has an entry for it, while 6 becomes 9.
    test->renumberQuestions(table, 5);
    EXPECT_EQ(h.selections[0].number, 2);
    EXPECT_EQ(h.selections[1].number, 9);
}

TEST_F(SelectionTest, RecordsFollowAChapterAddedBeforeTheirs) {
    ASSERT_TRUE(test->addQuestion(pos(1)));
    goTo(chapter2Id);
    ASSERT_TRUE(test->addQuestion(pos(1)));
    const QWtestHeader& h = test->header();
    ASSERT_EQ(h.selections[1].chapterPosition, 1);
    // "1.a" sorts between chapters 1 and 2.
    ASSERT_EQ(host.store.addChapter(1, "a", "Inserted"), 1);
    // Chapter 2 has moved from position 1 to 2, but its record still says 1 until this call. The
    // chapter counts are indexed by position too, so its count must move with it and leave 0 for
    // the inserted chapter.
    test->followChapterList();
    EXPECT_EQ(h.selections[0].chapterPosition, 0);
    EXPECT_EQ(h.selections[1].chapterPosition, 2);
    EXPECT_EQ(test->chapterCounts[1], 0);
    EXPECT_EQ(test->chapterCounts[2], 1);
}

// Any recount after the chapter list changed (a chapter added, deleted or
// imported) refreshes the records' positions, so that the order by chapter
// stays the bank's.
TEST_F(SelectionTest, ARecountRefreshesTheRecordsChapterPositions) {
    // Chapter 2's question is added first, so record order is the opposite of chapter order.
    // Sorting by stale positions could then be told apart from sorting by the right ones.
    goTo(chapter2Id);
    ASSERT_TRUE(test->addQuestion(pos(1)));
    goTo(chapter1Id);
    ASSERT_TRUE(test->addQuestion(pos(1)));
    const QWtestHeader& h = test->header();
    ASSERT_EQ(h.selections[0].chapterPosition, 1);
    // The rows build on each other. Chapter 0 moves chapters 1 and 2 to positions 1 and 2; then
    // "1.a" goes between them and moves only chapter 2, to 3.
    struct Case {
        int number;
        const char* suffix;
        QWviewChapters recount;
        int position1, position2;  // chapters 1 and 2 afterwards
    } cases[] = {
        {0, "", QWviewChapters::kCurrent, 1, 2},  // chapter 0 sorts first
        {1, "a", QWviewChapters::kAll, 1, 3},     // "1.a" between 1 and 2
    };
    for (const Case& c : cases) {
        ASSERT_GE(host.store.addChapter(c.number, c.suffix, "Inserted"), 0);
        test->recount(c.recount);
        EXPECT_EQ(h.selections[1].chapterPosition, c.position1) << c.number;
        EXPECT_EQ(h.selections[0].chapterPosition, c.position2) << c.number;
        std::vector<int16_t> order;
        int chaptersUsed = 0;
        test->sortedSelection(order, chaptersUsed);
        EXPECT_EQ(order, (std::vector<int16_t>{1, 0})) << "chapter 1's question first";
    }
}

TEST_F(SelectionTest, ADeletedQuestionLeavesTheTestOnlyWhenTheBankDeletedIt) {
    ASSERT_TRUE(test->addQuestion(pos(1)));
    ASSERT_TRUE(test->addQuestion(pos(2)));
    // Saving clears the modified flag, so the later checks show whether the deletion itself set
    // it.
    ASSERT_TRUE(test->save());
    ASSERT_FALSE(test->modified());
    // A question the bank has no record of cannot be deleted: nothing changes.
    QWeditQuestionEntry(host.store, host.store.currentQuestions()[static_cast<size_t>(pos(2))].number,
                        [](QWquestionEntry& e) { e.number = 3; });
    // Position 1 is given outright because the entry there now carries number 3, and pos(2) would
    // not find it.
    EXPECT_FALSE(test->deleteQuestionFromBank(1));
    EXPECT_EQ(test->header().numberInUse, 2);
    EXPECT_FALSE(test->modified());
    ASSERT_EQ(pos(2), 1) << "the chapter was read again";

    ASSERT_TRUE(test->deleteQuestionFromBank(pos(2)));
    EXPECT_LT(pos(2), 0);
    EXPECT_THAT(selected(), ElementsAre(std::pair{1, 0}));
    EXPECT_TRUE(test->modified());
    expectConsistent();
}

TEST_F(SelectionTest, FigureEditsReachTheRecords) {
    ASSERT_TRUE(test->addQuestion(pos(4)));
    ASSERT_TRUE(test->addQuestion(pos(5)));
    // Arguments are the figure's number and the new setting. It must reach keepOrder in both
    // records of that figure, not just the first.
    test->setFigureLinkFlag(1, 0);
    EXPECT_EQ(test->header().selections[0].keepOrder, 0);
    EXPECT_EQ(test->header().selections[1].keepOrder, 0);
    // Question 4 loses its link in the editor.
    QWeditQuestionEntry(host.store, host.store.currentQuestions()[static_cast<size_t>(pos(4))].number,
                        [](QWquestionEntry& e) { e.figure = 0; });
    // The edit above changed only the bank's entry; this call brings the new figure into the
    // test's record. Figure 1's mark has to survive, because question 5 is still linked to it.
    test->updateFigureAfterEdit(pos(4));
    EXPECT_EQ(test->header().selections[0].figure, 0);
    EXPECT_EQ(test->figureSections[1], 1u) << "question 5 still holds the mark";
    test->unlinkDeletedFigure(1);
    EXPECT_EQ(test->header().selections[1].figure, 0);
    EXPECT_EQ(test->figureSections[1], 0u);
}

// What the question editor's store asks of the test.
TEST_F(SelectionTest, ANewQuestionOfAStrongGroupInTheTestJoinsItUnasked) {
    ASSERT_TRUE(test->toggleFigureGroup(host.store.figurePosition(2), pos(6), nullptr));
    ASSERT_TRUE(storeQuestion(host.store, 8, kTypeEssay, 2));
    QWtest::StoredQuestion stored;
    stored.position = pos(8);
    stored.isNew = true;
    stored.newFigure = 2;
    // Question 8 joins even though it is not wanted: its figure is strongly linked and the group
    // is already in the test, so leaving it out would split the group.
    stored.wanted = false;
    test->followStoredQuestion(stored);
    EXPECT_THAT(selected(), ElementsAre(std::pair{6, 0}, std::pair{7, 0}, std::pair{8, 0}));
    // A new question without a figure joins only when wanted.
    ASSERT_TRUE(storeQuestion(host.store, 9, kTypeEssay));
    // Resetting clears the figure and the wish left over from question 8, so question 9 stays out
    // and the count remains 3.
    stored = {};
    stored.position = pos(9);
    stored.isNew = true;
    test->followStoredQuestion(stored);
    EXPECT_EQ(selected().size(), 3u);
    ASSERT_TRUE(storeQuestion(host.store, 10, kTypeEssay));
    // Only the position and the wish change here. The new-question flag and the absent figure
    // carry over from question 9.
    stored.position = pos(10);
    stored.wanted = true;
    test->followStoredQuestion(stored);
    EXPECT_EQ(selected().size(), 4u);
    expectConsistent();
}

TEST_F(SelectionTest, AQuestionMovedOffItsFigureTakesTheFigureMarkWithIt) {
    ASSERT_TRUE(test->toggleFigureGroup(host.store.figurePosition(1), pos(4), nullptr));
    ASSERT_EQ(test->figureSections[1], 1u);
    // Taken before the edit, because afterwards the bank no longer links question 4 to figure 1.
    // The count is handed over as oldFigureQuestions, which tells the test how many questions of
    // the old figure the section had.
    const int before = test->countFigureQuestionsInSection(1, nullptr);
    QWeditQuestionEntry(host.store, host.store.currentQuestions()[static_cast<size_t>(pos(4))].number,
                        [](QWquestionEntry& e) { e.figure = 0; });
    QWtest::StoredQuestion stored;
    stored.position = pos(4);
    stored.oldFigure = 1;
    stored.newFigure = 0;
    stored.oldFigureQuestions = before;
    stored.wanted = true;
    test->followStoredQuestion(stored);
    test->updateFigureAfterEdit(pos(4));
    EXPECT_THAT(selected(), ElementsAre(std::pair{4, 0}));
    EXPECT_EQ(test->figureSections[1], 0u) << "the figure's last question in the section left it";
    expectConsistent();
}

// selectFigureQuestions() completes a group only if part of it is already selected: question 4
// brings in 5, while figure 2 gains nothing. addFigureQuestions() has no such condition and adds 6
// and 7, making four.
TEST_F(SelectionTest, AStrengthenedLinkSelectsTheRestOfTheGroup) {
    ASSERT_TRUE(test->addQuestion(pos(4)));
    test->selectFigureQuestions(1);
    EXPECT_THAT(selected(), ElementsAre(std::pair{4, 0}, std::pair{5, 0}));
    test->selectFigureQuestions(2);
    EXPECT_EQ(selected().size(), 2u) << "figure 2 has nothing selected";
    EXPECT_TRUE(test->addFigureQuestions(2));
    EXPECT_EQ(selected().size(), 4u);
}

TEST_F(SelectionTest, ExportOrderAndListsBySection) {
    ASSERT_TRUE(test->addQuestion(pos(5)));
    addSections(1);
    ASSERT_TRUE(test->addQuestion(pos(1)));
    goTo(chapter2Id);
    ASSERT_TRUE(test->addQuestion(pos(1)));
    test->setCurrentSection(0);
    goTo(chapter1Id);
    ASSERT_TRUE(test->addQuestion(pos(2)));
    std::vector<int16_t> sorted;
    int chapters = 0;
    test->sortedSelection(sorted, chapters);
    // These are record indexes ordered by chapter and then by question number, whatever the
    // section. Records 0 to 3 hold questions 5 and 1, chapter 2's 1, and 2, so chapter 1 gives 1,
    // 3, 0 and chapter 2 follows with 2.
    EXPECT_THAT(sorted, ElementsAre(1, 3, 0, 2));
    EXPECT_EQ(chapters, 2);
    // Here the section comes first and record order decides within it: 5 and 2 from section 0,
    // then the two questions numbered 1 from section 1.
    std::vector<QWselectionRecord> list = test->listBySection();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].number, 5);
    EXPECT_EQ(list[1].number, 2);
    EXPECT_EQ(list[2].number, 1);
    std::swap(list[0], list[1]);
    ASSERT_TRUE(test->setSelectionRecords(list));
    EXPECT_EQ(test->header().selections[0].number, 2);
    list.pop_back();
    // The list may reorder the selection but not shorten it: three records against four in use are
    // refused.
    EXPECT_FALSE(test->setSelectionRecords(list));
    expectConsistent();
}

// ---- sections ----------------------------------------------------------------------------------

TEST_F(SelectionTest, SectionsByTypeFollowTheTypeOrder) {
    ASSERT_TRUE(test->addQuestion(pos(1)));  // Essay
    ASSERT_TRUE(test->addQuestion(pos(2)));  // True or False
    ASSERT_TRUE(test->addQuestion(pos(6)));  // Essay
    // Leaves three sections, two of them empty. The rebuild replaces them with one section per
    // type in use, so the third entry must end up blank.
    addSections(2);
    test->makeSectionsByType();
    const QWtestHeader& h = test->header();
    ASSERT_EQ(h.sectionCount, 2);
    EXPECT_EQ(h.currentSection, 0);
    EXPECT_EQ(test->getSectionTitle(0), "True or False");
    EXPECT_EQ(test->getSectionTitle(1), "Essay");
    EXPECT_EQ(h.blocks[0].questionCount, 1);
    EXPECT_EQ(h.blocks[1].questionCount, 2);
    EXPECT_TRUE(h.blocks[0].hasBlock());
    EXPECT_TRUE(h.blocks[1].hasBlock());
    EXPECT_EQ(h.blocks[2], QWblockEntry{});
    // Records keep their places and only their section numbers change. True or False comes before
    // Essay in the type order, so question 2 goes to section 0 and both essays to section 1.
    EXPECT_THAT(selected(), ElementsAre(std::pair{1, 1}, std::pair{2, 0}, std::pair{6, 1}));
    EXPECT_EQ(host.gridReloads, 1);
    expectConsistent();
}

// With nothing selected there is no type to make a section from. The existing section must stay as
// it is, since the test would otherwise have none.
TEST_F(SelectionTest, SectionsByTypeWithoutQuestionsKeepTheSection) {
    QWblockEntry before = test->header().blocks[0];
    test->makeSectionsByType();
    EXPECT_EQ(test->header().sectionCount, 1);
    EXPECT_EQ(test->header().blocks[0], before);
}

TEST_F(SelectionTest, TheHostRebuildsByTypeWithoutAsking) {
    ASSERT_TRUE(test->addQuestion(pos(5)));
    addSections(3);
    QWversionRecord versions[kTestVersionCount];
    test->getVersions(versions);
    // The versions go back just as they were read, so the change comes from the other arguments.
    // Four sections shrink to one because the only question has a single type.
    test->setVersions(versions, 1, true);
    EXPECT_EQ(test->header().sectionCount, 1);
    EXPECT_EQ(test->getSectionTitle(0), "Multiple Choice");
}

// The current index is kept while it is still valid: with four sections and 2 current, deleting 0
// leaves 2, which is then the former fourth section. Deleting the last section while it is current
// moves the index down to 1. Titles are not renumbered, so "Section 1" can be missing from the
// result.
struct DeleteCase {
    int sections;
    int current;
    int deleted;
    int currentAfter;
    std::vector<std::string> titles;
};

class DeleteSection : public SelectionTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteSection, KeepsEveryRecordInAValidSection) {
    const DeleteCase& c = GetParam();
    // One question per section: numbers 1, 2, 4, 5 in sections 0-3.
    const int numbers[] = {1, 2, 4, 5};
    for (int s = 0; s < c.sections; ++s) {
        // A new test already has section 0, so a section is added only from the second round on.
        // Each becomes current and receives the question added next.
        if (s > 0) addSections(1);
        ASSERT_TRUE(test->addQuestion(pos(numbers[s])));
    }
    test->setCurrentSection(c.current);
    ASSERT_TRUE(test->deleteSection(c.deleted));
    EXPECT_EQ(test->header().sectionCount, c.sections - 1);
    EXPECT_EQ(test->header().currentSection, c.currentAfter);
    std::vector<std::string> titles;
    for (int s = 0; s < test->header().sectionCount; ++s) titles.push_back(test->getSectionTitle(s));
    EXPECT_EQ(titles, c.titles);
    // The sections above the deleted one move down, and the entry freed at the end must be cleared
    // rather than keep a copy of the last section.
    EXPECT_EQ(test->header().blocks[c.sections - 1], QWblockEntry{});
    for (auto& [n, s] : selected()) {
        // A number's place in the array is the section it started in. Deleting section 0 of four
        // should bring question 2 from section 1 to 0, while a question below the deleted section
        // stays where it was.
        int was = static_cast<int>(std::find(numbers, numbers + 4, n) - numbers);
        EXPECT_NE(was, c.deleted);
        EXPECT_EQ(s, was > c.deleted ? was - 1 : was) << n;
    }
    EXPECT_TRUE(test->modified());
    expectConsistent();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteSection,
    ::testing::Values(DeleteCase{4, 2, 0, 2, {"Section 2", "Section 3", "Section 4"}},
                      DeleteCase{3, 2, 2, 1, {"Section 1", "Section 2"}},
                      DeleteCase{3, 0, 1, 0, {"Section 1", "Section 3"}}));

TEST_F(SelectionTest, TheOnlySectionIsNotDeleted) {
    EXPECT_FALSE(test->deleteSection(0));
    EXPECT_EQ(test->header().sectionCount, 1);
}

TEST_F(SelectionTest, MovingSectionsKeepsQuestionsAndTheCurrentOne) {
    ASSERT_TRUE(test->addQuestion(pos(1)));
    addSections(2);
    ASSERT_TRUE(test->addQuestion(pos(5)));
    test->setCurrentSection(1);
    ASSERT_TRUE(test->addQuestion(pos(2)));
    std::vector<QWblockEntry> entries = test->getSections();
    // Entry i names the old index of the section now at i. Old section 2 comes first, so question
    // 5 goes to section 0 and question 1 to section 1. The current section, formerly 1, is found
    // at 2.
    std::vector<int> old = {2, 0, 1};
    std::vector<QWblockEntry> moved = {entries[2], entries[0], entries[1]};
    ASSERT_TRUE(test->reorderSections(moved, old));
    EXPECT_EQ(test->header().currentSection, 2);
    EXPECT_EQ(test->getSectionTitle(0), "Section 3");
    EXPECT_THAT(selected(), ElementsAre(std::pair{1, 1}, std::pair{5, 0}, std::pair{2, 2}));
    expectConsistent();
    // Each old section must appear exactly once. A list naming 0 twice and a list that is too
    // short are both refused.
    EXPECT_FALSE(test->reorderSections(moved, {0, 0, 1}));
    EXPECT_FALSE(test->reorderSections(moved, {0, 1}));
}

TEST_F(SelectionTest, StoringAModifiedSectionKeepsItsCount) {
    ASSERT_TRUE(test->addQuestion(pos(1)));
    QWblockEntry d;
    test->getSectionInfo(d, QWtest::Section::Current);
    d.title.set("Part A");
    // A deliberately false count. Storing takes the title and the page setting from the entry, but
    // the count must remain that of the records, which is 1.
    d.questionCount = 9;
    d.newPage = 1;
    test->storeSection(d, QWtest::Section::Current);
    EXPECT_EQ(test->getCurrentSectionTitle(), "Part A");
    EXPECT_EQ(test->header().blocks[0].questionCount, 1);
    EXPECT_EQ(test->header().blocks[0].newPage, 1);
    EXPECT_GE(host.gridHeaderRefreshes, 1);
}

class SectionMenuTest : public SelectionTest {
protected:
    // The menu flag and the resource path are set before the base SetUp(), which opens the test.
    // The path is a program-wide setting, so it is put back at once and does not carry over into
    // other tests.
    void SetUp() override {
        host.menuFromResourceFile = true;
        QWsetResourceFilePath(std::string(QW_BINARY_DIR) + "/app/QW630.vrf");
        SelectionTest::SetUp();
        QWsetResourceFilePath({});
    }
    // The first eleven entries are the menu's fixed part, so section s is entry 11 + s. A checked
    // item gets a star. The popup is used without a null check, so a test should assert that it
    // exists first.
    std::vector<std::string> sectionItems() {
        GkPopupMenu* items = test->testMenu()->popup(0);
        std::vector<std::string> out;
        for (size_t i = 11; i < items->entryCount(); ++i)
            out.push_back(items->item(i)->text() + (items->item(i)->checked() ? "*" : ""));
        return out;
    }
};

TEST_F(SectionMenuTest, TheTestMenuListsTheSectionsAndChecksTheCurrentOne) {
    ASSERT_NE(test->testMenu(), nullptr);
    ASSERT_NE(test->testMenu()->popup(0), nullptr);
    test->buildSectionMenu();
    EXPECT_THAT(sectionItems(), ElementsAre("Section 1*"));
    // From here on the menu is not rebuilt by hand: adding, choosing and deleting sections must
    // each update the items and move the check mark.
    addSections(2);
    EXPECT_THAT(sectionItems(), ElementsAre("Section 1", "Section 2", "Section 3*"));
    GkMenuItem* second = test->testMenu()->popup(0)->item(12);
    // The tag holds the section's index, which lets all section items share one callback method.
    EXPECT_EQ(second->tag(), 1);
    EXPECT_EQ(second->callback().methodName, "sectionItemChosen");
    test->setCurrentSection(1);
    EXPECT_THAT(sectionItems(), ElementsAre("Section 1", "Section 2*", "Section 3"));
    EXPECT_EQ(host.reloads.back(), (std::pair<int, int>{QWtestHost::kSectionHeaderWindow, 1}));
    ASSERT_TRUE(test->deleteSection(0));
    // Section 1 was current and the index stays 1 after the deletion, so the check mark is now on
    // "Section 3".
    EXPECT_THAT(sectionItems(), ElementsAre("Section 2", "Section 3*"));
}

// ---- the printed order of the open test --------------------------------------------------------

uint32_t tick = 0;
// Stands in for the system's tick so that a seed drawn from it is known beforehand. The test sets
// the value before the order is asked for.
uint32_t fixedTick() { return tick; }

class OrderTest : public SelectionTest {
protected:
    void TearDown() override {
        // The tick source is global, so it is taken out here or the fixed one would stay in force
        // for later tests.
        qwsys::setTickSource(nullptr);
        SelectionTest::TearDown();
    }
    // The settings for the version and section are looked up first and then passed to the
    // ordering. The result holds indexes into the selection records, not question numbers, and is
    // empty for a section that does not exist.
    std::vector<int> orderOf(int version, int section) {
        int kind = 0, start = 0;
        test->sectionOrderSettings(version, section, kind, start);
        int16_t out[kMaxSelections];
        int n = test->orderSection(version, section, out, kind, start);
        return std::vector<int>(out, out + n);
    }
};

TEST_F(OrderTest, ADrawnSeedIsNeverZeroAndMarksTheTest) {
    for (int n : {1, 2, 4, 5, 6}) ASSERT_TRUE(test->addQuestion(pos(n)));
    QWtestHeader& h = test->header();
    h.versions[0].orderKind = kOrderRandom;
    h.versions[0].startQuestion = 1;
    // Copied before any seed is drawn, so version 1 still has to draw its own later.
    h.versions[1] = h.versions[0];
    ASSERT_TRUE(test->save());
    qwsys::setTickSource(fixedTick);
    // The low 16 bits are zero, and a zero seed must not be stored, so 1 is expected in its place.
    // Storing a seed changes the test, hence the modified flag.
    tick = 0x30000;
    std::vector<int> first = orderOf(0, 0);
    EXPECT_EQ(h.versions[0].orderSeed, 1);
    EXPECT_TRUE(test->modified());
    // Seed 1 on five gives 4 1 3 0 2; records 2 and 3 (numbers 4 and 5,
    // figure 1 keeping question order) print together at 3's place.
    EXPECT_THAT(first, ElementsAre(4, 1, 2, 3, 0));
    // Version 0 already has a seed and must not look at the new tick. Version 1 draws its first
    // seed below and gets the low 16 bits, 0x2345.
    tick = 0x12345;
    EXPECT_EQ(orderOf(0, 0), first) << "the stored seed repeats the order";
    orderOf(1, 0);
    EXPECT_EQ(h.versions[1].orderSeed, 0x2345);
}

TEST_F(OrderTest, APrintInOrderSectionIgnoresTheVersion) {
    for (int n : {7, 1, 2}) ASSERT_TRUE(test->addQuestion(pos(n)));
    QWtestHeader& h = test->header();
    h.versions[0].orderKind = kOrderByChapter;
    h.versions[0].startQuestion = 2;
    // By chapter the records come as 1, 2, 0, for questions 1, 2 and 7. Starting at the second
    // turns that into 2, 0, 1.
    EXPECT_THAT(orderOf(0, 0), ElementsAre(2, 0, 1));
    // The section's own setting takes precedence over the version's order and start question, so
    // the records print as they are stored.
    h.blocks[0].printInOrder = 1;
    EXPECT_THAT(orderOf(0, 0), ElementsAre(0, 1, 2));
    EXPECT_TRUE(orderOf(0, 3).empty()) << "no such section";
}

}  // namespace
}  // namespace testfile
