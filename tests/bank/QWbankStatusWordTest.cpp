// The bank's status word keeps the layer its number comes from, and a
// message that shows it names the layer.
#include <cstdio>
#include <functional>

#include "resources/QWstringIds.h"
#include "tests/bank/QWbankFixture.h"

using namespace banktest;

namespace {

// Adds nothing to BankTest; the derived name groups these tests.
class BankStatusWord : public BankTest {};

TEST_F(BankStatusWord, AFailureOfEachLayerIsReportedWithItsLayer) {
    // One way to make a bank fail, with the status word and the note expected afterwards.
    struct Case {
        const char* what;
        // Makes the bank fail; false when it did not.
        std::function<bool(QWqBank&)> fail;
        // The layer counts as well as the code, since the same number can come from different
        // layers.
        QWstatusWord want;
        const char* note;
    };
    const Case cases[] = {
        {"a data file another opener holds",
         [this](QWqBank& b) {
             // The holder lives until the lambda returns, so the file is in use during the open
             // and released before the clean-up below.
             QWblockFile holder;
             if (holder.open(path) != kBlockOk) return false;
             return !b.open(path, QWbankOpen::Quiet);
         },
         QWstatusWord::system(qwsys::kErrSharingViolation), "(system error 32)"},
        {"a missing data file",
         [this](QWqBank& b) { return !b.open(dir.file("none.1"), QWbankOpen::Quiet); },
         QWstatusWord::system(qwsys::kErrFileNotFound), "(system error 2)"},
        {"a header write the disk refuses",
         [this](QWqBank& b) {
             if (!b.open(path, QWbankOpen::Quiet)) return false;
             // Armed after the open, so the refused write is the one writeHeader makes. Without an
             // error argument the fault reports a full disk, code 112.
             qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
             return !b.writeHeader();
         },
         QWstatusWord::block(kBlockSystemFailure),
         "(block-file status -99, system error 112: There is not enough space on the disk.)"},
        {"a bank the disk cannot read",
         [this](QWqBank& b) {
             // Armed before the open this time, so the first read of the open itself fails.
             qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Read, 1, qwsys::kErrReadFault);
             return !b.open(path, QWbankOpen::Quiet);
         },
         QWstatusWord::block(kBlockSystemFailure),
         "(block-file status -99, system error 30: The system cannot read from the specified device.)"},
        {"a question the index does not hold",
         [this](QWqBank& b) {
             if (!b.open(path, QWbankOpen::Quiet)) return false;
             uint8_t buffer[64];
             return b.findRecord(kKeyQuestion, 1, 7, buffer, sizeof buffer) == kIxNotFound;
         },
         QWstatusWord::index(kIxNotFound), "(index status -1)"},
        {"an index file that is gone",
         [this](QWqBank& b) {
             // The data file stays, so the open gets as far as the index before it fails.
             std::remove(dir.file("bank.i").c_str());
             return !b.open(path, QWbankOpen::Quiet);
         },
         QWstatusWord::bank(kBankIndexNotOpened), "(status -43)"},
        {"a bank of an unknown version",
         [this](QWqBank& b) {
             std::string file = qwtest::readFile(path);
             // The version is stored high byte first at offset 0, so byte 1 holds its low half;
             // the unknown version itself becomes the status code.
             file[1] = 9;
             qwtest::writeFile(path, file);
             return !b.open(path, QWbankOpen::Quiet);
         },
         QWstatusWord::bank(9), "(status 9)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases damage or remove files, so each one starts from a new bank.
        path = createBank();
        QWqBank bank(&host);
        ASSERT_TRUE(c.fail(bank));
        EXPECT_EQ(bank.statusWord(), c.want);
        EXPECT_EQ(bank.status(), c.want.code) << "the number stays what it was";
        EXPECT_EQ(QWstatusNote(bank.statusWord()), c.note);
        // The bank must let go of its files before they are removed, and a fault still armed must
        // not reach the next case.
        bank.close();
        qwsys::fileFaults::reset();
        std::remove(path.c_str());
        std::remove(dir.file("bank.i").c_str());
    }
}

// A bank whose version number happens to be a system error code (2: file
// not found) is a bank that cannot be processed, not a missing file.
TEST_F(BankStatusWord, AVersionIsNoSystemError) {
    path = createBank();
    std::string file = qwtest::readFile(path);
    file[1] = 2;
    qwtest::writeFile(path, file);
    QWqBank bank(&host);
    EXPECT_FALSE(openAndReport(bank, path));
    EXPECT_EQ(bank.statusWord(), QWstatusWord::bank(2));
    // Exactly one message, about the version; a mix-up of the layers would report a missing file
    // here.
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgBankOtherVersion});
}

}  // namespace
