// qwtool bank delete while the disk fails: each write, disk flush and set-end
// of the command fails in turn, once and from then on.  The tool says why
// (a system error, never "error 0"), never "deleted", and exits 1; the bank
// verifies sound with the item either still there or gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/QWsysFile.h"
#include "tests/support/QWtestSupport.h"
#include "tests/support/QWwriteFaults.h"
#include "tests/tools/QWtoolInProcess.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

using qwtooltest::Outcome;
using qwtooltest::run;

struct DeleteCase {
    const char* what;
    QWtoolArgs words;  // after "bank delete PATH"
    const char* gone;  // what the dump no longer shows once it is deleted
};

}  // namespace

TEST(QwtoolBankFaults, ADeleteTheDiskFailedIsToldWithItsCauseAndLeavesTheBankSound) {
    qwtest::TempDir dir;
    const std::string path = dir.file("b.1");
    ASSERT_EQ(run({"bank", "create", path}).exitCode, 0);
    const Outcome filled = run({"bank", "fill", path, "--chapters", "2", "--questions", "30"});
    ASSERT_EQ(filled.exitCode, 0) << filled.err;
    const std::string data = qwtest::readFile(path), index = qwtest::readFile(dir.file("b.i"));
    const auto restore = [&] {
        qwtest::writeFile(path, data);
        qwtest::writeFile(dir.file("b.i"), index);
    };
    // The bank's contents as the dump shows them; the chapter the last
    // command opened is left out.
    const auto dump = [&] {
        std::string out = run({"bank", "dump", path}).out;
        const size_t at = out.find(", current chapter ");
        if (at != std::string::npos) out.erase(at, out.find('\n', at) - at);
        return out;
    };
    const std::string before = dump();
    const std::vector<DeleteCase> cases = {
        {"a question", {"1", "question", "7"}, "question 7"},
        {"a chapter", {"2"}, "chapter 2"},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.what);
        QWtoolArgs words = {"bank", "delete", path};
        words.insert(words.end(), c.words.begin(), c.words.end());
        restore();
        std::string after;
        const std::vector<qwtest::WriteFault> faults = qwtest::everyWriteFault([&] {
            const Outcome clean = run(words);
            ASSERT_EQ(clean.exitCode, 0) << clean.err;
            after = dump();
        });
        ASSERT_NE(before, after);
        ASSERT_FALSE(faults.empty());
        for (const qwtest::WriteFault& fault : faults) {
            SCOPED_TRACE(fault.name());
            restore();
            fault.arm();
            const Outcome o = run(words);
            qwsys::fileFaults::reset();
            EXPECT_EQ(o.exitCode, 1);
            EXPECT_EQ(o.out.find("deleted"), std::string::npos) << o.out;
            EXPECT_NE(o.err.find("system error"), std::string::npos) << o.err;
            EXPECT_EQ(o.err.find("error 0"), std::string::npos) << o.err;
            const Outcome verified = run({"bank", "verify", path});
            EXPECT_EQ(verified.exitCode, 0) << verified.err;
            const std::string now = dump();
            EXPECT_TRUE(now == before || now == after) << now;
        }
    }
}
