// Damaged banks met on opening: retyped index keys, a tree map sending keys
// to a tree that does not exist.  A refused file is never written.  (Old
// banks damaged the same ways are in the converter's tests.)
#include <gtest/gtest.h>

#include "bank/QWbankImage.h"
#include "bank/index/ixVerify.h"
#include "resources/QWstringIds.h"
#include "tests/bank/QWbankEditFixture.h"

namespace {

using namespace banktest;

constexpr int kTreeMapAt = 220;  // index header: tree of key k at 220 + k - 1

class BankDamage : public EditTest {
protected:
    // A current bank with questions in two chapters, closed.
    void makeBank() {
        auto bank = newBank({{1, ""}, {2, ""}});
        ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "first"));
        ASSERT_TRUE(storeQuestion(*bank, 2, kTypeEssay, "second"));
        bank->readChapter(1);
        ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "third"));
        bank->close();
    }
};

class RetypedKeyWithRecords : public BankDamage, public ::testing::WithParamInterface<Retyped> {};

// The file types a key holding records otherwise than the bank: damaged,
// refused with nothing written.
TEST_P(RetypedKeyWithRecords, IsRefusedAsDamaged) {
    makeBank();
    patchByte(dir.file("bank.i"), kIndexKeyTypesAt + GetParam().key, GetParam().type);
    const std::string data = qwtest::readFile(path), index = qwtest::readFile(dir.file("bank.i"));
    QWqBank bank(&host);
    EXPECT_FALSE(openAndReport(bank, path));
    EXPECT_EQ(bank.status(), kBankDamaged);
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgBankFileDamaged});
    EXPECT_EQ(messages.messages()[0].params[0], dir.file("bank.i"));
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
    patchByte(dir.file("bank.i"), kIndexKeyTypesAt + kKeyItemStats, kIxKeyDouble);
    QWqBank bank(&host);
    ASSERT_TRUE(bank.open(path, QWbankOpen::Quiet)) << bank.status();
    QWitemStats stats;
    stats.students = 3;
    ASSERT_TRUE(bank.loadChapterList());
    EXPECT_TRUE(bank.writeItemStats(bank.currentChapterId(), 1, stats));
    bank.close();
    EXPECT_EQ(qwtest::readFile(dir.file("bank.i"))[kIndexKeyTypesAt + kKeyItemStats], kIxKeyLong);
    for (const std::string& p : QWverifyBank(path)) ADD_FAILURE() << p;
}

// A map byte sending a key to a tree that holds nothing: every chapter
// would read as empty and its counts be rewritten.
TEST_F(BankDamage, ATreeMapToAnEmptyTreeIsRefusedWithNothingWritten) {
    makeBank();
    patchByte(dir.file("bank.i"), kTreeMapAt + kKeyQuestion - 1, 5);
    const std::string data = qwtest::readFile(path), index = qwtest::readFile(dir.file("bank.i"));

    std::string problem;
    EXPECT_EQ(ixVerifyFile(dir.file("bank.i"), &problem), kIxDamaged);
    EXPECT_NE(problem.find("tree 5"), std::string::npos) << problem;

    QWqBank bank(&host);
    EXPECT_FALSE(openAndReport(bank, path));
    EXPECT_EQ(bank.status(), kBankDamaged);
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgBankFileDamaged});
    EXPECT_EQ(messages.messages()[0].params[0], dir.file("bank.i"));
    EXPECT_EQ(qwtest::readFile(path), data);
    EXPECT_EQ(qwtest::readFile(dir.file("bank.i")), index);
}

TEST_F(BankDamage, AMapByteAboveTheTreesIsRefused) {
    makeBank();
    patchByte(dir.file("bank.i"), kTreeMapAt + kKeyChapter - 1, 200);
    QWqBank bank(&host);
    EXPECT_FALSE(bank.open(path, QWbankOpen::Quiet));
    EXPECT_EQ(bank.status(), kBankDamaged);
}

}  // namespace
