// Moving and renumbering questions, and deleting chapters and figures.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "bank/QWbankImage.h"
#include "bank/QWrenumberTable.h"
#include "tests/bank/QWbankEditFixture.h"

namespace {

using namespace banktest;

// Every test here follows questions through a change by their text, not their number. A question
// stored at number n gets the text "Qn" and statistics counting n students, so after any move the
// two still name the same origin. Tests build a chapter, change it, then compare contents() with
// the expected map of number to text. Several end with expectSound(), which also checks the files
// on disk.
class RenumberTest : public EditTest {
protected:
    // Questions with the given numbers, each with a statistics record whose
    // student count is its number, so both can be followed.
    std::unique_ptr<QWqBank> chapterWith(std::initializer_list<int> numbers) {
        auto bank = newBank();
        for (int n : numbers) addQuestion(*bank, n);
        return bank;
    }
    // Returns void because the ASSERT macros need that. A failed one leaves only this helper, and
    // the calling test carries on.
    void addQuestion(QWqBank& bank, int n) {
        ASSERT_TRUE(storeQuestion(bank, n, kTypeEssay, "Q" + std::to_string(n))) << bank.status();
        QWitemStats s{static_cast<int16_t>(n), 1, 0, 1, 0, 0, {}};
        ASSERT_TRUE(bank.writeItemStats(bank.currentChapterId(), n, s));
    }
    // Number -> text of every question of the current chapter, with its
    // statistics checked to be the ones that came with it.
    std::map<int, std::string> contents(QWqBank& bank) {
        // After question 3 moves to 8, the entry is 8 -> "Q3" and the statistics at 8 must count 3
        // students. Statistics left behind at 3 fail the read, and those of another question fail
        // the comparison.
        std::map<int, std::string> m;
        // The loop runs over a copy, so the bank calls inside it cannot disturb the iteration.
        for (const QWquestionEntry& q : std::vector<QWquestionEntry>(bank.currentQuestions())) {
            std::string text = questionText(bank, q.number);
            QWitemStats s;
            EXPECT_TRUE(bank.readItemStats(bank.currentChapterId(), q.number, s)) << q.number;
            EXPECT_EQ("Q" + std::to_string(s.students), text) << "statistics of question " << q.number;
            m[q.number] = text;
        }
        return m;
    }
    // Closes the bank, checks its files and opens it again at the same chapter.
    void expectSound(std::unique_ptr<QWqBank>& bank) {
        // Path and position must be taken before the reset, which destroys the bank they come
        // from.
        std::string p = bank->dataPath();
        int current = bank->currentChapterPosition();
        bank.reset();
        for (const std::string& problem : QWverifyBank(p)) ADD_FAILURE() << problem;
        bank = openWithHost(p);
        bank->readChapter(current);
    }
};

TEST_F(RenumberTest, MoveCarriesEveryRecordOfTheQuestion) {
    auto bank = chapterWith({3});
    int ch = bank->currentChapterId();
    addItemRecord(*bank, kKeyQuestionExtra, ch, 3, std::string(64, 'a'));
    addItemRecord(*bank, kKeyQuestionExtra2, ch, 3, std::string(100, 'b'));  // longer than the program writes
    ASSERT_TRUE(bank->moveQuestion(3, 8));
    // After moveQuestion and the delete calls the tests reload the chapter before looking at its
    // list. After renumberQuestions they look at it straight away.
    bank->readChapter(kCurrentChapter);
    EXPECT_EQ(contents(*bank), (std::map<int, std::string>{{8, "Q3"}}));
    using Records = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(itemRecords(*bank, kKeyQuestionExtra, ch), (Records{{8, std::string(64, 'a')}}));
    EXPECT_EQ(itemRecords(*bank, kKeyQuestionExtra2, ch), (Records{{8, std::string(100, 'b')}}));
    // One record in the whole chapter means the statistics were moved, not copied.
    EXPECT_EQ(itemRecords(*bank, kKeyItemStats, ch).size(), 1u);
    EXPECT_TRUE(bank->moveQuestion(8, 8)) << "to its own number";
}

TEST_F(RenumberTest, MoveOntoATakenNumberChangesNothing) {
    auto bank = chapterWith({1, 2});
    EXPECT_FALSE(bank->moveQuestion(1, 2));
    bank->readChapter(kCurrentChapter);
    EXPECT_EQ(contents(*bank), (std::map<int, std::string>{{1, "Q1"}, {2, "Q2"}}));
    EXPECT_FALSE(bank->moveQuestion(5, 6)) << "no question 5";
}

TEST_F(RenumberTest, MoveRemovesRecordsNoQuestionOwnsAtTheTarget) {
    auto bank = chapterWith({2});
    int ch = bank->currentChapterId();
    // Left behind by a question 9 deleted long ago.
    addItemRecord(*bank, kKeyQuestionExtra, ch, 9, "orphan");
    // 99 students match no question here. If this record survived the move, contents() would
    // compare "Q99" with "Q2" and fail.
    QWitemStats orphan{99, 0, 0, 1, 0, 0, {}};
    ASSERT_TRUE(bank->writeItemStats(ch, 9, orphan));
    ASSERT_TRUE(bank->moveQuestion(2, 9));
    bank->readChapter(kCurrentChapter);
    EXPECT_EQ(contents(*bank), (std::map<int, std::string>{{9, "Q2"}}));
    // Question 2 had no such record of its own, so the chapter must end with none. Otherwise the
    // moved question would inherit the orphan.
    EXPECT_TRUE(itemRecords(*bank, kKeyQuestionExtra, ch).empty());
}

TEST_F(RenumberTest, ShiftingUpAndClosingGaps) {
    auto bank = chapterWith({1, 2, 3});
    QWrenumberTable up;
    up[1] = 5, up[2] = 6, up[3] = 7;
    ASSERT_TRUE(bank->renumberQuestions(1, 400, up));
    EXPECT_EQ(contents(*bank), (std::map<int, std::string>{{5, "Q1"}, {6, "Q2"}, {7, "Q3"}}));

    QWrenumberTable down;
    // Question 7 is mapped to itself, which is a valid entry and must leave it in place.
    down[5] = 1, down[6] = 3, down[7] = 7;
    ASSERT_TRUE(bank->renumberQuestions(5, 400, down));
    EXPECT_EQ(contents(*bank), (std::map<int, std::string>{{1, "Q1"}, {3, "Q2"}, {7, "Q3"}}));
    QWrenumberTable close;
    // Number 3 is both a source and a target: its question has to go to 2 before the one at 7 can
    // take its place.
    close[1] = 1, close[3] = 2, close[7] = 3;
    ASSERT_TRUE(bank->renumberQuestions(1, 400, close));
    EXPECT_EQ(contents(*bank), (std::map<int, std::string>{{1, "Q1"}, {2, "Q2"}, {3, "Q3"}}));
    expectSound(bank);
}

TEST_F(RenumberTest, SwapsAndRotationsGoThroughTemporaryNumbers) {
    auto bank = chapterWith({1, 2, 3});
    QWrenumberTable rotate;
    // Every target is held by a question that is itself moving, so no order of direct moves works.
    // One question has to step aside first.
    rotate[1] = 3, rotate[2] = 1, rotate[3] = 2;
    ASSERT_TRUE(bank->renumberQuestions(1, 400, rotate));
    EXPECT_EQ(contents(*bank), (std::map<int, std::string>{{1, "Q2"}, {2, "Q3"}, {3, "Q1"}}));
    EXPECT_EQ(bank->questionTotal(), 3);
    int ch = bank->currentChapterId();
    // Reads the stored records instead of the question list, so a question left at a number above
    // 400 would show up.
    for (auto& [n, data] : itemRecords(*bank, kKeyQuestion, ch)) EXPECT_LE(n, 400) << "nothing left parked";
    expectSound(bank);
}

TEST_F(RenumberTest, ARefusedTableMovesNothing) {
    auto bank = chapterWith({1, 2, 4});
    QWrenumberTable t;
    t[1] = 3, t[2] = 4;  // 4 stays where it is
    // The move from 1 to 3 would be possible by itself, but one bad entry refuses the whole table.
    EXPECT_FALSE(bank->renumberQuestions(1, 400, t));
    EXPECT_EQ(bank->status(), kBankBadRenumbering);
    EXPECT_EQ(contents(*bank), (std::map<int, std::string>{{1, "Q1"}, {2, "Q2"}, {4, "Q4"}}));
}

TEST_F(RenumberTest, AFullChapterInBothDirections) {
    auto bank = newBank();
    fillQuestions(*bank, 400);
    int ch = bank->currentChapterId();
    // contents() expects matching statistics for each question, so they are written here for all
    // 400.
    for (int n = 1; n <= 400; ++n)
        ASSERT_TRUE(bank->writeItemStats(ch, n, QWitemStats{static_cast<int16_t>(n), 1, 0, 1, 0, 0, {}}));
    std::map<int, std::string> expected;
    for (int n = 1; n <= 400; ++n) expected[n] = "Q" + std::to_string(n);
    ASSERT_EQ(contents(*bank), expected);

    QWrenumberTable reverse;
    // Pairs 1 with 400, 2 with 399, and so on to 200 with 201. No question keeps its number and no
    // target is free.
    for (int n = 1; n <= 400; ++n) reverse[n] = static_cast<int16_t>(401 - n);
    ASSERT_TRUE(bank->renumberQuestions(1, 400, reverse));
    std::map<int, std::string> reversed;
    for (int n = 1; n <= 400; ++n) reversed[401 - n] = expected[n];
    EXPECT_EQ(contents(*bank), reversed);

    // Make room at the top, then shift up (walking down) and back (walking up).
    ASSERT_TRUE(bank->deleteQuestion(1));  // held "Q400"
    bank->readChapter(kCurrentChapter);
    QWrenumberTable up, down;
    // Number 1 is now free, so 2 can go to 1, then 3 to 2, each move freeing the next target. The
    // way back needs the opposite order, starting with 399 to 400.
    for (int n = 2; n <= 400; ++n) up[n] = static_cast<int16_t>(n - 1);
    ASSERT_TRUE(bank->renumberQuestions(2, 400, up));
    for (int n = 1; n <= 399; ++n) down[n] = static_cast<int16_t>(n + 1);
    ASSERT_TRUE(bank->renumberQuestions(1, 400, down));
    // The two shifts cancel out, so the expected result is the reversed chapter without the
    // deleted question.
    reversed.erase(1);
    EXPECT_EQ(contents(*bank), reversed);
    EXPECT_EQ(bank->questionTotal(), 399);
    expectSound(bank);
}

TEST_F(RenumberTest, AFailedWriteNeverLosesAQuestion) {
    // Each write of the renumbering fails in turn; every question is still
    // there afterwards, at a number a window shows, exactly once.
    for (int failAt = 1; failAt <= 16; ++failAt) {
        SCOPED_TRACE(failAt);
        auto bank = chapterWith({1, 2, 3});
        std::string p = bank->dataPath();
        QWrenumberTable rotate;
        rotate[1] = 3, rotate[2] = 1, rotate[3] = 2;
        // Armed only once the chapter is built, so the failure falls in the renumbering. It is
        // cleared before the bank is closed and reopened, so neither of these is affected.
        qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, failAt);
        bool moved = bank->renumberQuestions(1, 400, rotate);
        qwsys::fileFaults::reset();
        // Both outcomes are accepted, but the return value and the status must agree.
        EXPECT_EQ(moved, bank->status() == 0);
        bank.reset();
        bank = openWithHost(p);
        // A multiset, because a set would hide a question stored twice. Numbers are not compared,
        // since they depend on where the renumbering stopped.
        std::multiset<std::string> texts;
        int ch = bank->currentChapterId();
        for (auto& [n, data] : itemRecords(*bank, kKeyQuestion, ch)) texts.insert(questionText(*bank, n));
        EXPECT_EQ(texts, (std::multiset<std::string>{"Q1", "Q2", "Q3"}));
        if (moved) {
            EXPECT_EQ(questionText(*bank, 1), "Q2");
        }
        messages.clear();
    }
}

// Inherits the helpers under a suite name of its own; the tests of RenumberTest are not run again.
class DeleteTest : public RenumberTest {};

TEST_F(DeleteTest, DeletingAChapterFreesItsBlocksAndKeepsTheOthers) {
    auto bank = newBank({{1, ""}, {2, "b"}});
    bank->readChapter(1);
    // The id is kept because no chapter is current after the deletion. Records are looked up by
    // this id, while readChapter takes a position in the list.
    int ch = bank->currentChapterId();
    addQuestion(*bank, 1);
    addQuestion(*bank, 2);
    ASSERT_TRUE(storeFigure(*bank, 1, "Fig", "figure"));
    addItemRecord(*bank, kKeyQuestionExtra, ch, 1, std::string(64, 'x'));
    bank->readChapter(0);
    // The other chapter also gets a question 1, so a deletion going by number alone would be
    // noticed.
    addQuestion(*bank, 1);
    bank->readChapter(1);
    ASSERT_TRUE(bank->deleteChapter());
    EXPECT_EQ(bank->currentChapterPosition(), -1);
    EXPECT_EQ(bank->chapterCount(), 1);
    EXPECT_EQ(bank->questionTotal(), 1);
    EXPECT_EQ(bank->figureTotal(), 0);
    EXPECT_TRUE(itemRecords(*bank, kKeyQuestion, ch).empty());
    EXPECT_TRUE(itemRecords(*bank, kKeyFigure, ch).empty());
    // These records stay under the deleted chapter's id, and expectSound() below requires that the
    // check of the files accepts them.
    EXPECT_EQ(itemRecords(*bank, kKeyItemStats, ch).size(), 2u) << "statistics stay";
    EXPECT_EQ(itemRecords(*bank, kKeyQuestionExtra, ch).size(), 1u);
    FreeLists free = freeLists(*bank);
    EXPECT_EQ(free.byPlace.size(), 1u) << "three neighbouring bodies make one extent";
    expectSound(bank);
    bank = reopen(std::move(bank));
    EXPECT_EQ(bank->header().chapterCount, 1);
    EXPECT_EQ(bank->chapters().size(), 1u);
    EXPECT_EQ(contents(*bank), (std::map<int, std::string>{{1, "Q1"}}));
}

TEST_F(DeleteTest, TheOnlyChapterIsEmptiedInstead) {
    auto bank = newBank({{4, "x"}});
    // Gives the chapter a title, so the test can tell emptying it from replacing it with a blank
    // one.
    ASSERT_GE(bank->renameChapter(4, "x", "Plants"), 0);
    bank->readChapter(0);
    addQuestion(*bank, 1);
    ASSERT_TRUE(storeFigure(*bank, 2, "Leaf", "figure"));
    ASSERT_TRUE(bank->deleteChapter());
    bank = reopen(std::move(bank));
    ASSERT_EQ(bank->chapters().size(), 1u);
    const QWchapterEntry& e = bank->chapters()[0];
    EXPECT_EQ(e.number, 4);
    EXPECT_EQ(e.suffix, "x");
    EXPECT_EQ(e.record.title.str(), "Plants");
    EXPECT_EQ(e.record.questionCount, 0);
    EXPECT_EQ(e.record.figureCount, 0);
    EXPECT_TRUE(bank->currentQuestions().empty());
    EXPECT_TRUE(bank->currentFigures().empty());
    expectSound(bank);
}

TEST_F(DeleteTest, DeletingAFigureClearsTheLinksToItInItsChapterOnly) {
    auto bank = newBank({{1, ""}, {2, ""}});
    // Both chapters get the same figures and links: question 1 points to figure 3 and question 2
    // to figure 1. Clearing links by figure number without regard to the chapter would therefore
    // break the second one.
    for (int c : {0, 1}) {
        bank->readChapter(c);
        for (int f = 1; f <= 3; ++f) ASSERT_TRUE(storeFigure(*bank, f, "F", "figure"));
        addQuestion(*bank, 1);
        addQuestion(*bank, 2);
        QWquestionIndex r = questionRecord(*bank, 1);
        r.figure = 3;
        putQuestionRecord(*bank, 1, r);
        r = questionRecord(*bank, 2);
        r.figure = 1;
        putQuestionRecord(*bank, 2, r);
    }
    bank->readChapter(0);
    ASSERT_TRUE(bank->deleteFigure(3));
    bank->readChapter(kCurrentChapter);
    // Zero means no figure. The link to figure 1 must stay as it is, because deleting a figure
    // does not renumber the others.
    EXPECT_EQ(questionRecord(*bank, 1).figure, 0);
    EXPECT_EQ(questionRecord(*bank, 2).figure, 1);
    bank->readChapter(1);
    EXPECT_EQ(questionRecord(*bank, 1).figure, 3);
    EXPECT_FALSE(bank->deleteFigure(9));
}

}  // namespace
