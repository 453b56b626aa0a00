// Closing the test and bank (File > Close Question Bank) while the disk
// fails: each close, then each disk flush, the closing makes fails in turn.
// The teacher is told, with the system's error; the bank verifies sound
// and holds what it held.
#include <gtest/gtest.h>

#include <string>

#include "app/QWAppView.h"
#include "resources/QWstringIds.h"
#include "system/QWsysFile.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwsys::fileFaults::Op;

TEST(CloseFaults, AClosingTheDiskFailedIsToldWithItsCause) {
    qwtest::TempDir dir;
    qwapptest::ResourceFile resources;
    qwapptest::ManualClock clock;
    const std::string bank = dir.file("close");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Close"}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank, "--chapters", "2", "--questions", "3"}).exitCode, 0);
    const std::string original = qwtest::runQwtool({"bank", "dump", bank}).out;
    qwtest::MessageRecorder messages;
    // The program opened on the bank, then closing it with the calls of op
    // on the file counted or failed as arm says: how many it made.
    const auto openAndClose = [&](const char* file, Op op, auto arm) {
        messages.clear();
        QWAppView app((bank + ".1").c_str());
        EXPECT_TRUE(app.constructed());
        qwsys::fileFaults::reset();
        qwsys::fileFaults::onlyFile(file);
        arm();
        EXPECT_TRUE(app.closeTestAndBank(QWAppView::AfterClose::kNothing));
        const int calls = qwsys::fileFaults::callCount(op);
        qwsys::fileFaults::reset();
        return calls;
    };
    // The data file and the index (the index's undo log, deleted as the
    // bank closes, holds nothing a close must keep).
    for (const char* file : {"close.1", "close.i"}) {
        for (const Op op : {Op::Close, Op::Flush}) {
            const int count = openAndClose(file, op, [] {});
            ASSERT_TRUE(messages.ids().empty());
            if (op == Op::Close) {
                ASSERT_EQ(count, 1) << file;
            }
            for (int n = 1; n <= count; ++n) {
                SCOPED_TRACE(std::string(file) + (op == Op::Close ? ": failed close " : ": failed flush ") +
                             std::to_string(n) + " of " + std::to_string(count));
                openAndClose(file, op, [&] { qwsys::fileFaults::failNth(op, n, qwsys::kErrWriteFault); });
                ASSERT_EQ(messages.ids(), std::vector<int>{kMsgBankWriteFailed});
                const std::string& text = messages.messages().front().text;
                EXPECT_NE(text.find("system error 29"), std::string::npos) << text;
                const qwtest::ProcessResult verified = qwtest::runQwtool({"bank", "verify", bank});
                EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
                EXPECT_EQ(qwtest::runQwtool({"bank", "dump", bank}).out, original) << "the bank was changed";
            }
        }
    }
}

}  // namespace
