// Opening a bank in the program while the disk fails: each read of the
// bank's data file, then of its index, fails in turn (the index's reads
// come back short too).  The bank is never changed (the index's change
// counter aside) and verifies sound, and
// an open that did not come to what a sound disk gives (read again where
// it could) tells the teacher.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/QWAppView.h"
#include "bank/QWqBank.h"
#include "system/QWsysFile.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwsys::fileFaults::Op;

TEST(OpenReadFaults, EveryReadOfOpeningABankFailsInTurn) {
    qwtest::TempDir dir;
    qwapptest::ResourceFile resources;
    qwapptest::ManualClock clock;
    const std::string bank = dir.file("open");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Open"}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank, "--chapters", "2", "--questions", "2", "--figures", "1"}).exitCode,
              0);
    const std::string data = qwtest::readFile(bank + ".1"), index = qwtest::readFile(bank + ".i");
    // Every record of the bank, and its free space.
    const auto dump = [&] { return qwtest::runQwtool({"bank", "dump", bank}).out; };
    const std::string original = dump();
    qwtest::MessageRecorder messages;
    int reads = 0;  // by the last open and close
    // The program opened on the bank and closed it again (File > Close
    // Question Bank): what it showed of the bank.
    const auto openAndClose = [&](const char* file, const std::function<void()>& arm) {
        qwtest::writeFile(bank + ".1", data);
        qwtest::writeFile(bank + ".i", index);
        qwsys::fileFaults::reset();
        qwsys::fileFaults::onlyFile(file);
        arm();
        messages.clear();
        std::string shown;
        {
            QWAppView app((bank + ".1").c_str());
            EXPECT_TRUE(app.constructed());
            QWqBank& b = app.bank();
            shown = b.isOpen() ? "open" : "closed";
            shown += ", chapter " + std::to_string(b.currentChapterPosition()) + " of " + std::to_string(b.chapterCount()) + ": " +
                     std::to_string(b.currentQuestions().size()) + " questions, " + std::to_string(b.currentFigures().size()) + " figures";
            EXPECT_TRUE(app.closeTestAndBank(QWAppView::AfterClose::kNothing));
        }
        reads = qwsys::fileFaults::callCount(Op::Read);
        qwsys::fileFaults::reset();
        return shown;
    };
    for (const char* file : {"open.1", "open.i"}) {
        const std::string sound = openAndClose(file, [] { qwsys::fileFaults::countReads(); });
        const int count = reads;
        ASSERT_TRUE(messages.ids().empty()) << file;
        ASSERT_EQ(qwtest::readFile(bank + ".1"), data) << "the open wrote the bank";
        ASSERT_EQ(dump(), original);
        ASSERT_GT(count, 0) << file;
        // A data file's read that ends early is its end; the index's is a fault.
        for (const bool shortRead : {false, true}) {
            if (shortRead && std::string(file) == "open.1") continue;
            for (int n = 1; n <= count; ++n) {
                SCOPED_TRACE(std::string(file) + (shortRead ? ": short read " : ": failed read ") + std::to_string(n) +
                             " of " + std::to_string(count));
                const std::string shown = openAndClose(
                    file,
                    [&] {
                        if (shortRead)
                            qwsys::fileFaults::shortenNthRead(n);
                        else
                            qwsys::fileFaults::failNth(Op::Read, n, qwsys::kErrReadFault);
                    });
                const qwtest::ProcessResult verified = qwtest::runQwtool({"bank", "verify", bank});
                EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
                EXPECT_EQ(qwtest::readFile(bank + ".1"), data) << "the data file was written";
                EXPECT_EQ(dump(), original) << "the bank was changed";
                if (shown != sound) {
                    EXPECT_FALSE(messages.ids().empty()) << shown << " without a word";
                }
            }
        }
    }
}

}  // namespace
