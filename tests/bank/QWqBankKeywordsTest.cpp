// Key words and difficulty names, the defaults for new questions, labels and
// item statistics of the bank store.
#include <gtest/gtest.h>

#include "bank/QWbankLabels.h"
#include "bank/QWbankBusy.h"
#include "bank/QWnameRemap.h"
#include "tests/bank/QWbankEditFixture.h"
#include "tests/support/QWbankEdits.h"

namespace {

using namespace banktest;

class NameListTest : public EditTest {};

TEST_F(NameListTest, RemovingTheSecondOfThreeRemapsEveryQuestion) {
    auto bank = newBank();
    EXPECT_TRUE(bank->storeKeyWords({"one", "two", "three"}).ok());
    ASSERT_EQ(bank->status(), 0);
    for (int n = 1; n <= 4; ++n) ASSERT_TRUE(storeQuestion(*bank, n, 0, "q"));
    setKeyWord(*bank, 1, 1);
    setKeyWord(*bank, 2, 2);
    setKeyWord(*bank, 3, 3);  // question 4 has none

    // The remap is indexed by the old number of a name and holds its new one, with 0 taking the
    // name off the question. Here 1 stays 1, 2 is dropped and 3 moves down to 2, since "three" is
    // now second in the list.
    QWnameRemap remap;
    remap[1] = 1, remap[2] = 0, remap[3] = 2;
    EXPECT_TRUE(bank->storeKeyWords({"one", "three"}, &remap).ok());
    EXPECT_EQ(bank->status(), 0);

    EXPECT_EQ(storedNames(*bank, kKeyKeyWord), (std::vector<std::pair<int, std::string>>{{1, "one"}, {2, "three"}}));
    EXPECT_EQ(questionRecord(*bank, 1).keyWord, 1);
    EXPECT_EQ(questionRecord(*bank, 2).keyWord, 0);
    EXPECT_EQ(questionRecord(*bank, 3).keyWord, 2);
    EXPECT_EQ(questionRecord(*bank, 4).keyWord, 0);
    // Looks at the bank's own entry as well as the stored record: it would still say 3 if the
    // chapter were not read again after the remap.
    EXPECT_EQ(bank->questionEntry(3).keyWord, 2) << "the chapter was read again";
    // The two waits are the cursor going on and then off again, so a call that left it on would
    // fail here.
    EXPECT_TRUE(host.waits.size() == 2 && host.waits[0] && !host.waits[1]) << "a small bank shows the wait cursor";
    EXPECT_TRUE(host.progressTitles.empty());
}

TEST_F(NameListTest, AddingANameAddsOneRecordWithTheNextKey) {
    auto bank = newBank();
    EXPECT_TRUE(bank->storeDifficulties({"easy", "hard"}).ok());
    // Stored without a remap, so the numbers in the questions are taken as still right and no
    // question is visited.
    EXPECT_TRUE(bank->storeDifficulties({"easy", "hard", "harder"}).ok());
    EXPECT_EQ(storedNames(*bank, kKeyDifficulty),
              (std::vector<std::pair<int, std::string>>{{1, "easy"}, {2, "hard"}, {3, "harder"}}));
    EXPECT_TRUE(host.waits.empty()) << "no remap, no walk over the questions";
}

TEST_F(NameListTest, StoredKeysThatAreNotOneToNAreRekeyed) {
    auto bank = newBank();
    // Keys 2, 5 and 9 (as a damaged or foreign list may have them) read as the
    // list first, second, third.
    addName(*bank, kKeyKeyWord, 9, "c");
    // The record with key 9 went in first, so the order of the list can only come from the keys,
    // not from the order of adding.
    addName(*bank, kKeyKeyWord, 2, "a");
    addName(*bank, kKeyKeyWord, 5, "b");
    // The names are read when the bank is opened, so records put straight into the index show in
    // keyWords() after this.
    bank = reopen(std::move(bank));
    ASSERT_EQ(bank->keyWords(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(bank->storeKeyWords({"a", "b", "c", "d"}).ok());
    EXPECT_EQ(bank->status(), 0);
    // Keys 2, 5 and 9 have become 1, 2 and 3, and the new name follows as 4. With the old keys
    // kept, "b" would be second in the list but stored under 5.
    EXPECT_EQ(storedNames(*bank, kKeyKeyWord),
              (std::vector<std::pair<int, std::string>>{{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}));
    bank = reopen(std::move(bank));
    EXPECT_EQ(bank->keyWords(), (std::vector<std::string>{"a", "b", "c", "d"})) << "names keep their numbers";
}

TEST_F(NameListTest, NegativeAndZeroKeysGoToo) {
    auto bank = newBank();
    // Keys -3 and 0 lie below the range 1 to n, so a pass that began at key 1 would leave them
    // behind. Afterwards just keys 1 and 2 may remain, and key 1 holds "p" instead of "z".
    addName(*bank, kKeyKeyWord, -3, "x");
    addName(*bank, kKeyKeyWord, 0, "y");
    addName(*bank, kKeyKeyWord, 1, "z");
    EXPECT_TRUE(bank->storeKeyWords({"p", "q"}).ok());
    EXPECT_EQ(storedNames(*bank, kKeyKeyWord), (std::vector<std::pair<int, std::string>>{{1, "p"}, {2, "q"}}));
}

TEST_F(NameListTest, AnEmptiedListDeletesEveryRecord) {
    auto bank = newBank();
    EXPECT_TRUE(bank->storeKeyWords({"a", "b"}).ok());
    // An empty list is a valid one, not a request to leave the names alone.
    EXPECT_TRUE(bank->storeKeyWords({}).ok());
    EXPECT_TRUE(storedNames(*bank, kKeyKeyWord).empty());
}

TEST_F(NameListTest, NamesAreCutAt47Characters) {
    auto bank = newBank();
    EXPECT_TRUE(bank->storeKeyWords({std::string(60, 'k')}).ok());
    EXPECT_EQ(storedNames(*bank, kKeyKeyWord)[0].second, std::string(47, 'k'));
}

TEST_F(NameListTest, BytesBeyondTheTableAndKeptEntriesStay) {
    auto bank = newBank();
    ASSERT_TRUE(storeQuestion(*bank, 1, 0, "q"));
    ASSERT_TRUE(storeQuestion(*bank, 2, 0, "q"));
    ASSERT_TRUE(storeQuestion(*bank, 3, 0, "q"));
    setDifficulty(*bank, 1, 200);  // beyond the 52 a list holds
    setDifficulty(*bank, 2, 7);    // kept
    setDifficulty(*bank, 3, 8);
    QWnameRemap remap;
    // Each number in the table is first sent to 0, so question 3 loses its 8. The one exception,
    // kKeep for 7, leaves question 2 as it is, and 200 has no entry to look up.
    for (int k = 1; k <= kMaxNames; ++k) remap[k] = 0;
    remap[7] = QWnameRemap::kKeep;
    // The names are stored back unchanged, so whatever changes in the questions comes from the
    // remap.
    EXPECT_TRUE(bank->storeDifficulties(bank->difficultyNames(), &remap).ok());
    EXPECT_EQ(questionRecord(*bank, 1).difficulty, 200);
    EXPECT_EQ(questionRecord(*bank, 2).difficulty, 7);
    EXPECT_EQ(questionRecord(*bank, 3).difficulty, 0);
}

TEST_F(NameListTest, ProgressWindowFrom200Questions) {
    // The two counts lie on either side of the limit: 199 questions give the wait cursor, on and
    // off, and 200 give the progress window instead. The host is reset each round so that calls of
    // the first cannot satisfy the second.
    for (int questions : {199, 200}) {
        host.reset();
        auto bank = newBank();
        fillQuestions(*bank, questions);
        QWnameRemap remap;
        // Passing a remap is what makes the store walk the questions, even when the names
        // themselves do not change.
        EXPECT_TRUE(bank->storeKeyWords(bank->keyWords(), &remap).ok());
        if (questions == 199) {
            EXPECT_TRUE(host.progressTitles.empty());
            EXPECT_EQ(host.waits.size(), 2u);
        } else {
            ASSERT_EQ(host.progressTitles, std::vector<std::string>{"Updating Question Bank"});
            EXPECT_EQ(host.progressButtons, std::vector<std::string>{""});
            EXPECT_TRUE(host.waits.empty());
            ASSERT_FALSE(host.steps.empty());
            EXPECT_EQ(host.steps.back(), std::make_pair(200, 200));
        }
    }
}

TEST_F(NameListTest, KeyWordRemovalOverAThousandQuestions) {
    auto bank = newBank({{1, ""}, {2, ""}, {3, ""}});
    EXPECT_TRUE(bank->storeKeyWords({"a", "b", "c"}).ok());
    // 400 + 400 + 200 questions, key words 1, 2, 3 in turn.
    int per[3] = {400, 400, 200};
    for (int c = 0; c < 3; ++c) {
        bank->readChapter(c);
        // The key word follows from the question's number as n % 3 + 1, so the check below can
        // work it out again without a saved list.
        fillQuestions(*bank, per[c], [](int n) { return static_cast<uint8_t>(n % 3 + 1); });
    }
    ASSERT_EQ(bank->questionTotal(), 1000);
    QWnameRemap remap;
    remap[1] = 1, remap[2] = 0, remap[3] = 2;
    EXPECT_TRUE(bank->storeKeyWords({"a", "c"}, &remap).ok());
    ASSERT_EQ(bank->status(), 0);
    int seen = 0;
    for (int c = 0; c < 3; ++c) {
        bank->readChapter(c);
        for (const QWquestionEntry& q : bank->currentQuestions()) {
            // Question 4 had key word 2 and must now have 0; question 5 had 3 and must now have 2.
            uint8_t was = static_cast<uint8_t>(q.number % 3 + 1);
            uint8_t want = was == 1 ? 1 : was == 2 ? 0 : 2;
            ASSERT_EQ(questionRecord(*bank, q.number).keyWord, want) << c << "/" << q.number;
            ++seen;
        }
    }
    // Without this count, chapters that read back empty or short would pass with fewer questions
    // checked.
    EXPECT_EQ(seen, 1000);
    ASSERT_FALSE(host.steps.empty());
    // Progress runs over the whole bank and not chapter by chapter, so it ends at 1000 and not at
    // the 200 of the last chapter.
    EXPECT_EQ(host.steps.back(), std::make_pair(1000, 1000));
}

TEST(ProgressScale, CountsBeyondSixteenBitsAreScaled) {
    // Totals up to 32767 pass through unchanged. A larger one becomes 32767 and the done count
    // shrinks in proportion: 40000 * 32767 / 80000 is 16383.5, cut to 16383. A done count above
    // the total is held at the total, a negative one at 0, and a total of 0 gives 0 for both.
    const struct {
        int64_t done, total;
        int16_t barDone, barTotal;
    } cases[] = {{5, 10, 5, 10},
                 {1000, 1000, 1000, 1000},
                 {40000, 80000, 16383, 32767},
                 {80000, 80000, 32767, 32767},
                 {90000, 80000, 32767, 32767},
                 {0, 0, 0, 0},
                 {-3, 10, 0, 10}};
    for (const auto& c : cases) {
        // Starting at -1, which no case expects, shows that scale sets both results, for 0 of 0
        // too.
        int16_t d = -1, t = -1;
        QWbankBusy::scale(c.done, c.total, d, t);
        EXPECT_EQ(d, c.barDone) << c.done << "/" << c.total;
        EXPECT_EQ(t, c.barTotal) << c.done << "/" << c.total;
    }
}

class BankOptionsTest : public EditTest {};

TEST_F(BankOptionsTest, DefaultsForNewQuestions) {
    auto bank = newBank();
    bank->setDefaultQuestionType(kTypeTrueFalse);
    bank->setDefaultChoiceColumns(3);
    bank->setDefaultMatchingLayout(4);
    EXPECT_EQ(bank->header().layout.defaultQuestionType, kTypeTrueFalse);
    EXPECT_EQ(bank->header().layout.mcChoiceColumns, 3);
    EXPECT_EQ(bank->header().layout.defaultMatchingLayout, 4);
    ASSERT_TRUE(bank->writeHeader());
    // Up to here the values were seen in memory; after reopening they must come from the header on
    // the disk.
    bank = reopen(std::move(bank));
    EXPECT_EQ(bank->header().layout.defaultQuestionType, kTypeTrueFalse);
    EXPECT_EQ(bank->header().layout.mcChoiceColumns, 3);
}

TEST_F(BankOptionsTest, LabelsFollowTheHeader) {
    auto bank = newBank();
    EXPECT_EQ(QWlabelText(bank->answerLabel(kTypeTrueFalse, 1)), "T");
    // A position with no label gives "?": 3 for true/false, and 27 for multiple choice, which is
    // one past the letter Z.
    EXPECT_EQ(QWlabelText(bank->answerLabel(kTypeTrueFalse, 3)), "?");
    EXPECT_EQ(QWlabelText(bank->answerLabel(kTypeMultipleChoice, 2)), "B");
    EXPECT_EQ(QWlabelText(bank->answerLabel(kTypeMultipleChoice, 27)), "?");
    EXPECT_EQ(QWlabelText(bank->answerLabel(kTypeMatchingQuestion, 2)), "2");
    EXPECT_EQ(QWlabelText(bank->rightColumnLabel(kTypeMatchingQuestion, 2)), "B");
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.trueLetter = 'V'; });
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.mcNumberLabels = 1; });
    // This one flag turns both matching columns round: the left goes from "2" to "B" and the right
    // from "B" to "2", so the two never use the same kind of label.
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.maNumberLabels = 0; });
    EXPECT_EQ(QWlabelText(bank->answerLabel(kTypeTrueFalse, 1)), "V");
    EXPECT_EQ(QWlabelText(bank->answerLabel(kTypeMultipleChoice, 12)), "12");
    EXPECT_EQ(QWlabelText(bank->answerLabel(kTypeMatchingQuestion, 2)), "B");
    EXPECT_EQ(QWlabelText(bank->rightColumnLabel(kTypeMatchingQuestion, 2)), "2");
}

class ItemStatsTest : public EditTest {};

TEST_F(ItemStatsTest, MissingRecordReadsAsZeroWithTheNoDate) {
    auto bank = newBank();
    QWitemStats s;
    // Filled beforehand to show that a failed read still overwrites the caller's record and leaves
    // no old numbers in it.
    s.students = 9;
    EXPECT_FALSE(bank->readItemStats(bank->currentChapterId(), 1, s));
    EXPECT_EQ(s.students, 0);
    EXPECT_EQ(s.present, 0);
    EXPECT_EQ(s.lastUsed, QWitemStats::kNoDate);
    EXPECT_EQ(bank->formatDiscrimination(bank->currentChapterId(), 1), "none");
}

TEST_F(ItemStatsTest, WriteUpdateReadDelete) {
    auto bank = newBank();
    int ch = bank->currentChapterId();
    QWitemStats s{50, 12, 3, 1, 0, 123456, {}};
    ASSERT_TRUE(bank->writeItemStats(ch, 7, s));
    QWitemStats back;
    ASSERT_TRUE(bank->readItemStats(ch, 7, back));
    EXPECT_EQ(back, s);
    EXPECT_EQ(QWqBank::discriminationIndex(back), 900);
    // The index is in thousandths, so 900 is shown as "0.9", without the trailing zeros.
    EXPECT_EQ(bank->formatDiscrimination(ch, 7), "0.9");

    s.students = 0;
    ASSERT_TRUE(bank->writeItemStats(ch, 7, s));
    EXPECT_EQ(countRecords(*bank, kKeyItemStats), 1) << "updated, not added";
    EXPECT_EQ(bank->formatDiscrimination(ch, 7), "???");
    s.present = 0;
    ASSERT_TRUE(bank->writeItemStats(ch, 7, s));
    EXPECT_EQ(bank->formatDiscrimination(ch, 7), "none");

    QWitemStats copy = s;
    // Deleting also resets the caller's copy to what a missing record reads as; a second deletion
    // finds nothing and returns false.
    EXPECT_TRUE(bank->deleteItemStats(ch, 7, copy));
    EXPECT_EQ(copy.lastUsed, QWitemStats::kNoDate);
    EXPECT_EQ(copy.students, 0);
    EXPECT_EQ(countRecords(*bank, kKeyItemStats), 0);
    EXPECT_FALSE(bank->deleteItemStats(ch, 7, copy));
}

TEST_F(ItemStatsTest, TheApplicationFormatsTheIndex) {
    auto bank = newBank();
    int ch = bank->currentChapterId();
    ASSERT_TRUE(bank->writeItemStats(ch, 1, QWitemStats{7, 1, 0, 1, 0, 0, {}}));
    // The prefix shows that the text came through the host's formatting: 714 thousandths as
    // "0.714".
    host.thousandthsPrefix = "app:";
    EXPECT_EQ(bank->formatDiscrimination(ch, 1), "app:0.714");
}

}  // namespace
