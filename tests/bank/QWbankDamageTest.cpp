// Damaged banks met on opening and converting: retyped index keys, a tree
// map sending keys to a tree that does not exist, pieces that do not expand,
// chapter keys outside 1-999.  A refused file is never written.
#include <gtest/gtest.h>

#include "bank/QWbankConverter.h"
#include "bank/QWbankImage.h"
#include "bank/index/ixVerify.h"
#include "tests/bank/QWbankEditFixture.h"
#include "tests/bank/QWoldBankBuilder.h"

namespace {

using namespace banktest;

constexpr int kKeyTypesAt = 192;  // index header: type byte of key k at 192 + k
constexpr int kTreeMapAt = 220;   // tree of key k at 220 + k - 1

class BankDamage : public EditTest {
protected:
    void patchIndex(const std::string& indexPath, int offset, uint8_t value) {
        std::string s = qwtest::readFile(indexPath);
        ASSERT_LT(offset, static_cast<int>(s.size()));
        s[static_cast<size_t>(offset)] = static_cast<char>(value);
        qwtest::writeFile(indexPath, s);
    }
    // A current bank with questions in two chapters, closed.
    void makeBank() {
        auto bank = newBank({{1, ""}, {2, ""}});
        ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "first"));
        ASSERT_TRUE(storeQuestion(*bank, 2, kTypeEssay, "second"));
        bank->readChapter(1);
        ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "third"));
        bank->close();
    }
    std::vector<std::string> texts(int id) {
        std::vector<std::string> r;
        for (const QWmessageRequest& m : messages.messages())
            if (m.stringId == id) r.push_back(m.text);
        return r;
    }
};

struct Retyped {
    int key;
    uint8_t type;
};

class RetypedKeyWithRecords : public BankDamage, public ::testing::WithParamInterface<Retyped> {};

// The file types a key holding records otherwise than the bank: damaged,
// refused with nothing written, whether opened to work or to convert.
TEST_P(RetypedKeyWithRecords, IsRefusedAsDamaged) {
    makeBank();
    patchIndex(dir.file("bank.i"), kKeyTypesAt + GetParam().key, GetParam().type);
    const std::string data = qwtest::readFile(path), index = qwtest::readFile(dir.file("bank.i"));
    QWqBank bank(&host);
    EXPECT_FALSE(bank.openAndCheck(path, true));
    EXPECT_EQ(bank.status(), kBankDamaged);
    EXPECT_EQ(messages.ids(), std::vector<int>{181});
    EXPECT_FALSE(bank.isOpen());
    EXPECT_EQ(qwtest::readFile(path), data);
    EXPECT_EQ(qwtest::readFile(dir.file("bank.i")), index);
}

INSTANTIATE_TEST_SUITE_P(Keys, RetypedKeyWithRecords,
                         ::testing::Values(Retyped{kKeyQuestion, kIxKeyDouble}, Retyped{kKeyQuestion, kIxKeyBinary6},
                                           Retyped{kKeyQuestion, kIxKeyBytes}, Retyped{kKeyChapter, kIxKeyBytes},
                                           Retyped{kKeyChapter, kIxKeyInt16}));

TEST_F(BankDamage, AnEmptyRetypedKeyTakesTheBanksType) {
    makeBank();
    patchIndex(dir.file("bank.i"), kKeyTypesAt + kKeyItemStats, kIxKeyDouble);
    QWqBank bank(&host);
    ASSERT_TRUE(bank.open(path, true)) << bank.status();
    QWitemStats stats;
    stats.students = 3;
    bank.loadChapterList();
    EXPECT_TRUE(bank.writeItemStats(bank.currentChapterId(), 1, stats));
    bank.close();
    EXPECT_EQ(qwtest::readFile(dir.file("bank.i"))[kKeyTypesAt + kKeyItemStats], kIxKeyLong);
    for (const std::string& p : QWverifyBank(path)) ADD_FAILURE() << p;
}

// A map byte sending a key to a tree that holds nothing: every chapter
// would read as empty and its counts be rewritten.
TEST_F(BankDamage, ATreeMapToAnEmptyTreeIsRefusedWithNothingWritten) {
    makeBank();
    patchIndex(dir.file("bank.i"), kTreeMapAt + kKeyQuestion - 1, 5);
    const std::string data = qwtest::readFile(path), index = qwtest::readFile(dir.file("bank.i"));

    std::string problem;
    EXPECT_EQ(ixVerifyFile(dir.file("bank.i"), &problem), kIxDamaged);
    EXPECT_NE(problem.find("tree 5"), std::string::npos) << problem;

    QWqBank bank(&host);
    EXPECT_FALSE(bank.openAndCheck(path, true));
    EXPECT_EQ(bank.status(), kBankDamaged);
    EXPECT_EQ(messages.ids(), std::vector<int>{181});
    EXPECT_EQ(qwtest::readFile(path), data);
    EXPECT_EQ(qwtest::readFile(dir.file("bank.i")), index);
}

TEST_F(BankDamage, AMapByteAboveTheTreesIsRefused) {
    makeBank();
    patchIndex(dir.file("bank.i"), kTreeMapAt + kKeyChapter - 1, 200);
    QWqBank bank(&host);
    EXPECT_FALSE(bank.open(path, true));
    EXPECT_EQ(bank.status(), kBankDamaged);
}

// --- Old banks -------------------------------------------------------------------

class OldBankDamage : public BankDamage {
protected:
    void SetUp() override {
        oldPath = dir.file("old.1");
        newPath = dir.file("new.1");
        host.chosenPath = dir.file("new");
    }
    void build(const oldbank::Bank& b) {
        for (const char* f : {"old.1", "old.i", "new.1", "new.i"}) qwsys::fileDelete(dir.file(f));
        oldbank::write(oldPath, b);
    }
    void snapshot() {
        oldData = qwtest::readFile(oldPath);
        oldIndex = qwtest::readFile(dir.file("old.i"));
    }
    bool convert() {
        QWqBank target(&host);
        std::string p = oldPath;
        return QWbankConverter(target).convert(p);
    }
    void expectOldUnchanged() {
        EXPECT_EQ(qwtest::readFile(oldPath), oldData);
        EXPECT_EQ(qwtest::readFile(dir.file("old.i")), oldIndex);
    }

    std::string oldPath, newPath, oldData, oldIndex;
};

// The engine would search with the bank's four-byte keys at the file's
// length: the read-only open must refuse rather than fall back to no key
// list.
TEST_F(OldBankDamage, ARetypedKeyHoldingRecordsIsRefused) {
    for (Retyped r : {Retyped{kKeyQuestion, kIxKeyDouble}, Retyped{kKeyFigure, kIxKeyBinary6},
                      Retyped{kKeyQuestionExtra, kIxKeyBytes}, Retyped{kKeyItemStats, kIxKeyDouble}}) {
        SCOPED_TRACE(r.key);
        oldbank::Bank b = oldbank::sampleBank(13);
        b.chapters[0].questions[0].extra3 = "carried";
        build(b);
        patchIndex(dir.file("old.i"), kKeyTypesAt + r.key, r.type);
        snapshot();
        QWqBank old(&host);
        EXPECT_FALSE(old.openOldBank(oldPath));
        EXPECT_EQ(old.status(), kBankDamaged);
        EXPECT_FALSE(convert());
        expectOldUnchanged();
        EXPECT_FALSE(qwsys::fileExists(newPath));
    }
}

TEST_F(OldBankDamage, AnEmptyRetypedKeyReadsAsEmpty) {
    oldbank::Bank b = oldbank::sampleBank(13);
    for (auto& c : b.chapters)
        for (auto& q : c.questions) q.hasStats = false;
    build(b);
    patchIndex(dir.file("old.i"), kKeyTypesAt + kKeyItemStats, kIxKeyDouble);
    patchIndex(dir.file("old.i"), kKeyTypesAt + kKeyQuestionExtra2, kIxKeyBytes);
    snapshot();
    ASSERT_TRUE(convert());
    expectOldUnchanged();
    for (const std::string& p : QWverifyBank(newPath)) ADD_FAILURE() << p;
    auto bank = openWithHost(newPath);
    EXPECT_EQ(bank->questionTotal, 6);
}

TEST_F(OldBankDamage, APieceThatDoesNotExpandIsReportedAndNotConverted) {
    oldbank::Bank b = oldbank::sampleBank(13);
    oldbank::Question broken{9, 0, std::string(8, '\xFF')};
    broken.damagedPiece = true;
    b.chapters[0].questions.push_back(broken);
    build(b);
    snapshot();
    ASSERT_TRUE(convert());
    expectOldUnchanged();
    EXPECT_EQ(texts(194), std::vector<std::string>{
                              "Question 9 of chapter 1 can't be read from disk. It will not be converted."});
    for (const std::string& p : QWverifyBank(newPath)) ADD_FAILURE() << p;
    auto bank = openWithHost(newPath);
    EXPECT_EQ(bank->questionTotal, 6);
    EXPECT_LT(bank->questionPosition[9], 0);
}

TEST_F(OldBankDamage, ChapterNumbersOutsideTheRangeAreDamagedChapters) {
    for (int number : {0, 1000}) {
        SCOPED_TRACE(number);
        messages.clear();
        oldbank::Bank b = oldbank::sampleBank(13);
        oldbank::Chapter damaged{number, "", "Damaged", 9, {{1, 0, "lost"}}};
        b.chapters.push_back(damaged);
        build(b);
        snapshot();
        ASSERT_TRUE(convert());
        expectOldUnchanged();
        std::vector<std::string> reports = texts(195);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("(error 1998)"), std::string::npos) << reports[0];
        for (const std::string& p : QWverifyBank(newPath)) ADD_FAILURE() << p;
        auto bank = openWithHost(newPath);
        EXPECT_EQ(bank->chapterCount, 2);
    }
}

}  // namespace
