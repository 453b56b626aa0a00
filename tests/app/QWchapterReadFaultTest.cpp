// Moving to another chapter while the disk fails: each read the move makes
// fails in turn.  A chapter the disk could not give whole is never shown as
// if it were the chapter (nothing is changed from a part of it), and the
// teacher is told which chapter could not be read and why.
#include <gtest/gtest.h>

#include <string>

#include "app/QWAppView.h"
#include "bank/QWqBank.h"
#include "resources/QWstringIds.h"
#include "system/QWsysFile.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwsys::fileFaults::Op;

TEST(ChapterReadFaults, AChapterTheDiskCannotGiveIsNamedWithItsCause) {
    qwtest::TempDir dir;
    qwapptest::ResourceFile resources;
    qwapptest::ManualClock clock;
    const std::string bank = dir.file("move");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Move"}).exitCode, 0);
    ASSERT_EQ(
        qwtest::runQwtool({"bank", "fill", bank, "--chapters", "3", "--questions", "40", "--figures", "2"}).exitCode,
        0);
    const std::string original = qwtest::runQwtool({"bank", "dump", bank}).out;
    qwtest::MessageRecorder messages;
    // The move from chapter 1 to chapter 3 (the index's reads counted or
    // failed as arm says); what the program then shows of the bank.
    int reads = 0;
    const auto move = [&](auto arm) {
        messages.clear();
        QWAppView app((bank + ".1").c_str());
        EXPECT_TRUE(app.constructed());
        QWqBank& b = app.bank();
        qwsys::fileFaults::reset();
        qwsys::fileFaults::onlyFile("move.i");
        arm();
        app.goToChapter(2, QWchapterRefresh::kAllViews);
        reads = qwsys::fileFaults::callCount(Op::Read);
        qwsys::fileFaults::reset();
        const std::string shown =
            "chapter " + std::to_string(b.currentChapterPosition()) + ": " + std::to_string(b.currentQuestions().size()) + " questions";
        EXPECT_TRUE(app.closeTestAndBank(QWAppView::AfterClose::kNothing));
        return shown;
    };
    const std::string sound = move([] { qwsys::fileFaults::countReads(); });
    const int count = reads;
    ASSERT_EQ(sound, "chapter 2: 40 questions");
    ASSERT_TRUE(messages.ids().empty());
    ASSERT_GT(count, 0) << "the move reads nothing of the index";
    int untold = 0;  // moves the disk cut short
    for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE("failed read " + std::to_string(n) + " of " + std::to_string(count));
        const std::string shown = move([&] { qwsys::fileFaults::failNth(Op::Read, n, qwsys::kErrReadFault); });
        if (shown == sound) continue;
        ++untold;
        EXPECT_EQ(shown, "chapter -1: 0 questions") << "a part of a chapter shown as the chapter";
        ASSERT_EQ(messages.ids(), std::vector<int>{kMsgChapterUnreadable});
        const std::string& text = messages.messages().front().text;
        EXPECT_NE(text.find("Chapter 3"), std::string::npos) << text;
        EXPECT_NE(text.find("system error"), std::string::npos) << text;
    }
    EXPECT_GT(untold, 0) << "no failed read of " << count << " kept the chapter from being read";
    const qwtest::ProcessResult verified = qwtest::runQwtool({"bank", "verify", bank});
    EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
    EXPECT_EQ(qwtest::runQwtool({"bank", "dump", bank}).out, original) << "the bank was changed";
}

}  // namespace
