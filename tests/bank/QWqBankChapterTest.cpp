// The chapter list and the current chapter.
#include <cstring>

#include "bank/QWbankBlocks.h"
#include "bank/QWbankImage.h"
#include "tests/bank/QWbankFixture.h"

using namespace banktest;

namespace {

// These tests check a question bank's chapter list, its current chapter and the question and
// figure totals. A chapter is addressed in three ways that must not be mixed: its number with
// suffix, its position in the sorted list, and its internal id. Tests of damaged data write
// altered records straight to the index, then make the bank look again through a reopen,
// readChapter or loadChapterList, and compare what memory and the index hold afterwards. Where a
// test runs QWverifyBank on the path, it closes the bank first.
class BankChapters : public BankTest {};

// Collects the display names in list order, so that one comparison checks both the sorting and how
// number and suffix are joined.
std::vector<std::string> names(const QWqBank& bank) {
    std::vector<std::string> v;
    for (const QWchapterEntry& e : bank.chapters()) v.push_back(e.displayName);
    return v;
}

}  // namespace

TEST_F(BankChapters, ListIsInNumberThenSuffixOrder) {
    // Ids follow the order of adding and positions follow the sort: 12.b is added first and gets
    // id 1, yet stands at position 3. Five chapters use up ids 1 to 5, hence the next id of 6
    // below.
    auto bank = newBank({{12, "b"}, {2, ""}, {12, ""}, {1, "a"}, {999, ""}});
    EXPECT_EQ(names(*bank), (std::vector<std::string>{"1.a", "2", "12", "12.b", "999"}));
    EXPECT_EQ(bank->chapterCount(), 5);
    EXPECT_EQ(bank->header().chapterCount, 5);
    EXPECT_EQ(bank->header().nextChapterId, 6);
    EXPECT_EQ(bank->chapterSuffix(3), "b");
    EXPECT_EQ(bank->chapterSuffix(2), "");
    EXPECT_EQ(bank->findChapterByName("12.b"), 3);
    EXPECT_EQ(bank->findChapterByName("12.c"), -1);
    EXPECT_EQ(bank->findChapter(2), 1);  // chapter 2 got id 2
    EXPECT_EQ(bank->chapters()[4].record.title.str(), "Chapter");
    // A key that exists already is refused.
    EXPECT_EQ(bank->addChapter(12, "b", "Again"), -1);
    EXPECT_EQ(bank->chapterCount(), 5);
    bank->close();
    EXPECT_TRUE(QWverifyBank(path).empty());
}

TEST_F(BankChapters, AddingMakesTheNewChapterFindableAndNothingCurrent) {
    auto bank = newBank({{1, ""}, {3, ""}});
    // Makes chapter 3, at position 1, current. The added chapter 2 takes over position 1, so a
    // position kept from before the insertion would now mean another chapter.
    bank->readChapter(1);
    int pos = bank->addChapter(2, "", "Two");
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(bank->currentChapterPosition(), -1);
    EXPECT_EQ(bank->chapters()[1].record.title.str(), "Two");
}

TEST_F(BankChapters, NextChapterNumberFillsTheFirstGap) {
    struct Case {
        std::vector<int> numbers;
        // The search starts at the lowest number present, not at 1: {3, 4, 9, 10} gives 5, and {7}
        // gives 8. Without a gap the result is one past the highest, and an empty bank gives 1.
        int next;
    } cases[] = {{{1, 2, 5}, 3}, {{1, 2, 3}, 4}, {{}, 1}, {{7}, 8}, {{3, 4, 9, 10}, 5}};
    for (const Case& c : cases) {
        // Declared before the bank, so the directory is destroyed after it, once the bank has let
        // go of its files.
        qwtest::TempDir d;
        QWqBank bank(&host);
        bank.setDefaults();
        std::string p = d.file("b");
        ASSERT_TRUE(bank.create(p));
        ASSERT_TRUE(bank.open(p, QWbankOpen::Quiet));
        for (int n : c.numbers) ASSERT_GE(bank.addChapter(n, "", "t"), 0);
        EXPECT_EQ(bank.nextChapterNumber(), c.next);
    }
}

TEST_F(BankChapters, TheTwoHundredFiftyFirstChapterIsRefused) {
    createBank();
    auto bank = openBank(path);
    // Fills the bank to its limit with distinct numbers. The next number is new as well, so its
    // refusal comes from the count and not from a duplicate key; the status checked below tells
    // the two apart.
    for (int n = 1; n <= kMaxChapters; ++n) ASSERT_GE(bank->addChapter(n, "", ""), 0) << n;
    EXPECT_EQ(bank->addChapter(251, "", ""), -1);
    EXPECT_EQ(bank->status(), kBankTooManyChapters);
    bank->close();
    EXPECT_TRUE(openBank(path)->isOpen());
}

TEST_F(BankChapters, RenamingKeepsTheQuestionsWhichFollowTheInternalId) {
    auto bank = newBank({{1, ""}, {2, ""}});
    // renameChapter takes no position and works on the current chapter, so chapter 2 is made
    // current first.
    bank->readChapter(1);
    ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "first"));
    ASSERT_TRUE(storeQuestion(*bank, 2, kTypeEssay, "second"));
    // The key 10.x still sorts after 1, so the position stays 1 although number and suffix both
    // change.
    int pos = bank->renameChapter(10, "x", "Ten");
    EXPECT_EQ(pos, 1);
    // Reads the chapter again after the rename, so the questions have to be found by the unchanged
    // id.
    bank->readChapter(pos);
    EXPECT_STREQ(bank->chapters()[1].displayName, "10.x");
    EXPECT_EQ(bank->chapters()[1].record.title.str(), "Ten");
    EXPECT_EQ(bank->chapters()[1].record.questionCount, 2);
    EXPECT_EQ(questionText(*bank, 2), "second");
    // A title change alone keeps the key.
    EXPECT_EQ(bank->renameChapter(10, "x", "Tenth"), 1);
    EXPECT_EQ(bank->chapters()[1].record.title.str(), "Tenth");
    bank->close();
    EXPECT_TRUE(QWverifyBank(path).empty());
}

TEST_F(BankChapters, RenamingOntoAnotherChaptersKeyChangesNothing) {
    auto bank = newBank({{1, ""}, {2, ""}});
    bank->readChapter(1);
    // Chapter 2 is current and asks for the key that chapter 1 holds. The refusal must come before
    // anything is stored, so the record with id 2 is checked for its old title too.
    EXPECT_EQ(bank->renameChapter(1, "", "Clash"), -1);
    EXPECT_EQ(names(*bank), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(chapterRecord(*bank, 2).title.str(), "Chapter");
    ASSERT_TRUE(bank->deleteChapter());  // leaves no chapter current
    ASSERT_EQ(bank->currentChapterPosition(), -1);
    EXPECT_EQ(bank->renameChapter(5, "", "None current"), -1);
}

TEST_F(BankChapters, ReadingRepairsCountsFromTheRecords) {
    auto bank = newBank();
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(storeQuestion(*bank, n, n == 3 ? kTypeTrueFalse : kTypeEssay, "q"));
    ASSERT_TRUE(storeFigure(*bank, 1, "Cell", "f"));
    // The stored counts are made too high on purpose: 5 questions against 3, 7 essays against 2,
    // and 4 figures against 1.
    QWchapterRecord r = chapterRecord(*bank, 1);
    r.questionCount = 5;
    r.typeCounts[kTypeEssay] = 7;
    r.figureCount = 4;
    putChapterRecord(*bank, 1, "", r);
    bank->close();

    bank = openBank(path);
    EXPECT_EQ(bank->questionTotal(), 3);  // corrected while reading chapter 0
    EXPECT_EQ(bank->figureTotal(), 1);
    const QWchapterRecord& mem = bank->chapters()[0].record;
    EXPECT_EQ(mem.questionCount, 3);
    EXPECT_EQ(mem.typeCounts[kTypeEssay], 2);
    EXPECT_EQ(mem.typeCounts[kTypeTrueFalse], 1);
    EXPECT_EQ(mem.figureCount, 1);
    // Read back from the index, to show that the repair was stored and not only made in memory.
    QWchapterRecord stored = chapterRecord(*bank, 1);
    EXPECT_EQ(stored.questionCount, 3);
    EXPECT_EQ(stored.typeCounts[kTypeEssay], 2);
}

TEST_F(BankChapters, NegativeStoredCountsCountAsNone) {
    auto bank = newBank({{1, ""}, {2, ""}});
    ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "q"));
    bank->readChapter(1);
    QWchapterRecord r = chapterRecord(*bank, 2);
    // Added up as stored, this would make the total 1 - 30000 = -29999.
    r.questionCount = -30000;
    putChapterRecord(*bank, 2, "", r);
    bank->close();
    bank = openBank(path);
    EXPECT_EQ(bank->questionTotal(), 1);
    // Reading the chapter repairs its record from -30000 to 0. The total already counted it as
    // none, so the correction must not add 30000 to it.
    bank->readChapter(1);
    EXPECT_EQ(bank->questionTotal(), 1);
    EXPECT_EQ(chapterRecord(*bank, 2).questionCount, 0);
}

TEST_F(BankChapters, RereadingWithNothingCurrentOnlyEmptiesTheArrays) {
    auto bank = newBank({{1, ""}, {2, ""}});
    ASSERT_TRUE(storeQuestion(*bank, 4, kTypeEssay, "q"));
    bank->readChapter(1);
    ASSERT_TRUE(bank->deleteChapter());  // leaves no chapter current
    // With no chapter current there is nothing to read again, but entries left from the deleted
    // chapter must not remain visible.
    bank->readChapter(kCurrentChapter);
    EXPECT_TRUE(bank->currentQuestions().empty());
    EXPECT_EQ(bank->currentChapterPosition(), -1);
    EXPECT_EQ(bank->questionPosition(4), -1);
    bank->readChapter(0);
    ASSERT_EQ(bank->currentQuestions().size(), 1u);
    EXPECT_EQ(bank->questionPosition(4), 0);
    EXPECT_EQ(bank->currentQuestions()[0].number, 4);
}

TEST_F(BankChapters, NumbersWithoutAPlaceInTheMapsAreSkippedNotDeleted) {
    auto bank = newBank();
    ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "one"));
    // Both stray records are copies of a good one, so only their numbers, 401 and 0, can be the
    // reason for skipping them.
    QWquestionIndex good = questionRecord(*bank, 1);
    putQuestionRecord(*bank, 401, good);
    putQuestionRecord(*bank, 0, good);
    bank->readChapter(kCurrentChapter);
    EXPECT_EQ(bank->currentQuestions().size(), 1u);
    EXPECT_TRUE(messages.ids().empty());
    uint8_t buf[14];
    // Finding the records under their keys proves that they were passed over and left in the
    // index.
    EXPECT_EQ(bank->findRecord(kKeyQuestion, bank->currentChapterId(), 401, buf, 14), kIxOtherRecord);
    EXPECT_EQ(bank->findRecord(kKeyQuestion, bank->currentChapterId(), 0, buf, 14), kIxOtherRecord);
}

TEST_F(BankChapters, AnExtentOutsideTheFileIsReportedAndItsQuestionDeleted) {
    struct Case {
        const char* what;
        int32_t first;
        int16_t count;
    } cases[] = {
        {"beyond the end", 5000, 1},
        {"crossing the end", 9, 400},
        {"in the header", 3, 1},
        {"negative count", 9, -1},
        {"too many blocks", 9, 20000},
    };
    for (const Case& c : cases) {
        auto bank = newBank();  // replaces the last case's bank
        ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "one"));
        ASSERT_TRUE(storeQuestion(*bank, 2, kTypeEssay, "two"));
        ASSERT_TRUE(storeQuestion(*bank, 3, kTypeEssay, "three"));
        QWquestionIndex r = questionRecord(*bank, 2);
        r.firstBlock = c.first;
        r.blockCount = c.count;
        putQuestionRecord(*bank, 2, r);
        // Taken after the damage and before the reread. The extent in the record is wrong, so
        // deleting the question must not put those blocks on the free lists, where they could be
        // handed out while something else uses them.
        FreeLists before = freeLists(*bank);
        messages.clear();
        bank->readChapter(kCurrentChapter);
        showTold();
        ASSERT_EQ(messages.ids(), std::vector<int>{190}) << c.what;
        EXPECT_EQ(messages.messages()[0].text, "Question 2 can't be read from disk. It will be deleted.");
        EXPECT_EQ(bank->currentQuestions().size(), 2u) << c.what;
        ixStatus found = bank->findRecord(kKeyQuestion, bank->currentChapterId(), 2, nullptr, 0);
        EXPECT_TRUE(!ixFound(found)) << c.what;
        EXPECT_EQ(bank->chapters()[0].record.questionCount, 2) << c.what;
        EXPECT_EQ(bank->questionTotal(), 2) << c.what;
        EXPECT_EQ(freeLists(*bank).byPlace, before.byPlace) << c.what << ": nothing freed";
        EXPECT_EQ(questionText(*bank, 3), "three") << c.what;
        bank->close();
        EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{}) << c.what;
    }
}

// Several damaged questions of a chapter are told in one message that
// names them all, not in a box each.
TEST_F(BankChapters, ManyDamagedQuestionsAreToldInOneMessage) {
    auto bank = newBank();
    for (int n = 1; n <= 5; ++n) ASSERT_TRUE(storeQuestion(*bank, n, kTypeEssay, "q" + std::to_string(n)));
    // Damages three of the five questions, which leaves 1 and 4 for the counts below.
    for (int n : {2, 3, 5}) {
        QWquestionIndex r = questionRecord(*bank, n);
        r.firstBlock = 5000;
        putQuestionRecord(*bank, n, r);
    }
    messages.clear();
    bank->readChapter(kCurrentChapter);
    showTold();
    ASSERT_EQ(messages.ids(), std::vector<int>{190});
    EXPECT_EQ(messages.messages()[0].text, "Question 2, 3, 5 can't be read from disk. It will be deleted.");
    EXPECT_EQ(bank->currentQuestions().size(), 2u);
    EXPECT_EQ(bank->questionTotal(), 2);
}

TEST_F(BankChapters, AFigureOutsideTheFileIsReportedWithItsLabel) {
    auto bank = newBank();
    ASSERT_TRUE(storeFigure(*bank, 28, "B", "f"));
    uint8_t buf[34];
    int len = 0;
    // This lookup also makes the figure's record the current one, which ixUpdateCurrent then
    // overwrites without being given a key value. No other lookup on this index may come between
    // the two.
    ASSERT_EQ(bank->findRecord(kKeyFigure, bank->currentChapterId(), 28, buf, 34, &len), kIxOtherRecord);
    QWfigureIndex f = QWfigureIndex::decode(buf, len);
    f.firstBlock = 99999;
    f.encode(buf);
    ASSERT_EQ(ixUpdateCurrent(&bank->indexFile(), kKeyFigure, buf, len), kIxOk);
    messages.clear();
    bank->readChapter(kCurrentChapter);
    showTold();
    ASSERT_EQ(messages.ids(), std::vector<int>{190});
    // The message names the figure by its label B and not by its number, 28.
    EXPECT_EQ(messages.messages()[0].text, "Figure B) can't be read from disk. It will be deleted.");
    EXPECT_TRUE(bank->currentFigures().empty());
    EXPECT_EQ(bank->figureTotal(), 0);
}

TEST_F(BankChapters, UnterminatedTitlesReadBoundedAndStayAsStored) {
    auto bank = newBank();
    QWchapterRecord r = chapterRecord(*bank, 1);
    // Fills the title to its last byte, leaving no terminator, so its length has to come from the
    // size of the field.
    std::memset(r.title.bytes, 'T', 80);
    putChapterRecord(*bank, 1, "", r, QWchapterRecord::kSize);
    ASSERT_TRUE(bank->loadChapterList());
    EXPECT_EQ(bank->chapters()[0].record.title.length(), 80u);
    // A rewrite of the counts keeps the stored bytes.
    ASSERT_TRUE(bank->adjustChapterCounts(kTypeFigure, 0));
    EXPECT_EQ(chapterRecord(*bank, 1).title.str(), std::string(80, 'T'));
}

TEST_F(BankChapters, TotalsCountBeyondSixteenBits) {
    auto bank = newBank();
    for (int n = 2; n <= 100; ++n) ASSERT_GE(bank->addChapter(n, "", "c"), 0);
    for (int n = 1; n <= 100; ++n) {
        QWchapterRecord r = chapterRecord(*bank, n);
        // Over 99 chapters this makes 39600, more than the 32767 a signed sixteen-bit total can
        // hold, though each single count fits.
        r.questionCount = 400;
        r.typeCounts[kTypeEssay] = 400;
        putChapterRecord(*bank, n, "", r);
    }
    ASSERT_TRUE(bank->loadChapterList());
    // Chapter 1 was read and repaired to the none it holds; the others count as stored.
    EXPECT_EQ(bank->questionTotal(), 99 * 400);
}
