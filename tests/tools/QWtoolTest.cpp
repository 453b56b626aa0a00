// qwtool's commands and their argument checks, run in-process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/QWtestSupport.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

struct Outcome {
    int exitCode = 0;
    std::string out, err;
};

Outcome run(const QWtoolArgs& words) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome o;
    o.exitCode = QWtoolRun(words);
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

}  // namespace

TEST(Qwtool, TheToolListsItsCommands) {
    auto help = qwtest::runQwtool({"help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("lzw compress|expand IN OUT"), std::string::npos);
    Outcome none = run({});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, help.out) << "no command lists them too";
}

TEST(Qwtool, AnUnknownCommandIsWrongUse) {
    Outcome bad = run({"no-such-command"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("unknown command 'no-such-command'"), std::string::npos);
}

TEST(Qwtool, WrongUseExitsTwoWithAMessage) {
    const std::vector<QWtoolArgs> uses = {
        {"bank"},
        {"bank", "frobnicate"},
        {"bank", "create"},
        {"bank", "dump"},
        {"bank", "dump", "a", "--everything"},
        {"bank", "verify", "a", "b"},
        {"bank", "fill", "x.1"},
        {"bank", "fill", "x.1", "--chapters", "1"},
        {"bank", "fill", "x.1", "--chapters", "1", "--questions"},
        {"bank", "fill", "x.1", "--chapters", "251", "--questions", "1"},
        {"bank", "fill", "x.1", "--chapters", "1", "--questions", "401"},
        {"bank", "fill", "x.1", "--chapters", "1", "--questions", "1", "--figures", "53"},
        {"bank", "fill", "x.1", "--chapters", "one", "--questions", "1"},
        {"bank", "convert", "a"},
        {"bank", "renumber", "a", "1"},
        {"bank", "renumber", "a", "1", "x"},
        {"bank", "renumber", "a", "1", "1=401"},
        {"bank", "delete", "a"},
        {"bank", "delete", "a", "1", "question"},
        {"bank", "delete", "a", "1", "figure", "53"},
        {"bank", "delete", "a", "1", "thing", "1"},
        {"bank", "pieces", "a", "1"},
        {"bmp", "check"},
        {"doc"},
        {"doc", "dump"},
        {"doc", "roundtrip", "a"},
        {"doc", "shred", "a", "b"},
        {"index"},
        {"index", "check", "a"},
        {"lzw"},
        {"lzw", "squeeze", "a", "b"},
        {"lzw", "expand", "a"},
        {"question", "text", "a", "1"},
        {"render-sample"},
        {"rsc"},
        {"rsc", "list"},
        {"show-layout", "a.vrf"},
        {"wmf", "dump"},
    };
    for (const QWtoolArgs& use : uses) {
        std::string line;
        for (const std::string& w : use) line += w + " ";
        SCOPED_TRACE(line);
        Outcome o = run(use);
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_FALSE(o.err.empty());
    }
}
