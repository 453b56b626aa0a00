// qwtool's commands that change or write anything close the bank
// themselves and exit 1 when that close fails (what was held not written
// back, the file not let go): the failure is not lost in a destructor.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "system/QWsysFile.h"
#include "system/QWsysFolder.h"
#include "tests/print/QWtestToDiskFixture.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwsys::fileFaults::Op;

class ToolCloseFaults : public printtest::DiskTest {};

TEST_F(ToolCloseFaults, ACommandWhoseBankDoesNotCloseExitsOne) {
    addChapter(1);
    for (int n = 1; n <= 3; ++n) store({.number = n, .type = kTypeEssay, .stem = "Essay " + std::to_string(n)});
    newTest(true);
    for (int n = 1; n <= 3; ++n) select(n);
    closeAll();
    ASSERT_TRUE(qwsys::directoryCreate(dir.file("web")));
    const std::vector<std::vector<std::string>> commands = {
        {"bank", "fill", dir.file("bank.1"), "--chapters", "1", "--questions", "2"},
        {"test", "print", dir.file("exam.tst"), dir.file("bank"), dir.file("exam.pdf")},
        {"test", "disk", dir.file("exam.tst"), dir.file("bank.1"), dir.file("exam"), "--format", "text"},
        {"test", "webct", dir.file("exam.tst"), dir.file("bank"), dir.file("web"), "--folder", "c", "--numbers"},
        {"test", "select", dir.file("exam.tst"), "1", "--all"},
    };
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& f : {dir.file("bank.1"), dir.file("bank.i"), dir.file("exam.tst")})
        files.emplace_back(f, qwtest::readFile(f));
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        // The data file's closes in a clean run: the last is the command's own.
        for (const auto& [path, bytes] : files) qwtest::writeFile(path, bytes);
        qwsys::fileFaults::reset();
        qwsys::fileFaults::onlyFile("bank.1");
        const qwtest::ProcessResult clean = qwtest::runQwtool(command);
        const int closes = qwsys::fileFaults::callCount(Op::Close);
        qwsys::fileFaults::reset();
        ASSERT_EQ(clean.exitCode, 0) << clean.out << clean.err;
        ASSERT_GT(closes, 0);

        for (const auto& [path, bytes] : files) qwtest::writeFile(path, bytes);
        qwsys::fileFaults::onlyFile("bank.1");
        qwsys::fileFaults::failNth(Op::Close, closes, qwsys::kErrWriteFault);
        const qwtest::ProcessResult r = qwtest::runQwtool(command);
        qwsys::fileFaults::reset();
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("cannot close " + dir.file("bank.1")), std::string::npos) << r.err;
    }
}

}  // namespace
