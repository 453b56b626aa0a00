// Chapter > Delete Chapter... inside the program: a delete the bank could
// not carry out is told to the teacher with its cause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/QWAppView.h"
#include "bank/QWqBank.h"
#include "system/QWsysFile.h"
#include "resources/QWstringIds.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwsys::fileFaults::Op;

TEST(ChapterDelete, AFailedDeleteIsReportedWithItsCause) {
    qwtest::TempDir dir;
    qwapptest::ResourceFile file;
    qwapptest::ManualClock clock;
    const std::string bank = dir.file("del");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Delete"}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank, "--chapters", "2", "--questions", "3"}).exitCode, 0);

    qwtest::MessageRecorder messages;
    QWAppView app((bank + ".1").c_str());
    ASSERT_TRUE(app.constructed());
    messages.clear();
    messages.answer(kAnswerYes);  // "Delete the chapter?"
    for (Op op : {Op::Write, Op::Flush}) qwsys::fileFaults::failNth(op, 1);
    app.mChapDelete(nullptr);
    qwsys::fileFaults::reset();

    ASSERT_EQ(messages.ids(), (std::vector<int>{kMsgDeleteChapter, kMsgBankWriteFailed}));
    EXPECT_NE(messages.messages()[1].text.find("system error"), std::string::npos) << messages.messages()[1].text;
}

}  // namespace
