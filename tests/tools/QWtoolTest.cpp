// qwtool's commands and their argument checks, run in-process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/QWtestSupport.h"
#include "tests/tools/QWtoolInProcess.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

using qwtooltest::Outcome;
using qwtooltest::run;

}  // namespace

// The list is taken once through qwtest::runQwtool and once through the in-process run with no
// words. The two must match to the byte, so a change to what either prints has to reach both.
TEST(Qwtool, TheToolListsItsCommands) {
    auto help = qwtest::runQwtool({"help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("lzw compress|expand IN OUT"), std::string::npos);
    Outcome none = run({});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, help.out) << "no command lists them too";
}

TEST(Qwtool, HelpGivesEachFormALineAndTheDescriptionLinesBelow) {
    const std::string out = run({"help"}).out;
    std::vector<std::string> lines;
    // Only text ended by a newline becomes a line: "ab\ncd\n" gives "ab" (at 0, end 2) and "cd"
    // (at 3, end 5), then the search from 6 finds nothing and the loop stops. An unended tail
    // would be dropped.
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(out.substr(at, end - at));
    // Matches a whole line, indent included, and gives the first index. Index 0 is a valid hit, so
    // a miss is -1 and callers test for at least 0.
    auto lineOf = [&](const std::string& line) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == line) return static_cast<int>(i);
        return -1;
    };
    // Each a line of its own.
    const std::vector<std::string> forms = {
        "  bank create PATH [TITLE]",
        "  bank dump PATH [--pieces]",
        "  bank delete PATH CHAPTER [question N | figure N]",
        "  bank print BANK OUT.pdf [SCRIPT] [--pages A-B] [--preview DIR] [--now \"YYYY-MM-DD HH:MM\"]",
        "  test select TEST CHAPTER (N... | --all | --odd | --even)",
        "  test order TEST VERSION",
        "  question show BANK CHAPTER N OUT.png|OUT.pdf [--figure] [--seed S]",
        "  doc view FILE [--script SCRIPT]",
        "  lzw compress|expand IN OUT",
        "  index dump|verify FILE",
    };
    for (const std::string& form : forms) EXPECT_GE(lineOf(form), 0) << form << " in\n" << out;
    const int help = lineOf("  help");
    // Has to stop the test here: a miss of -1, cast to size_t and increased by 1, wraps to 0, and
    // the next check would read the first line instead.
    ASSERT_GE(help, 0);
    EXPECT_EQ(lines[static_cast<size_t>(help) + 1], "      list the commands");
    // Tied to the order of the list above: a form put in ahead of bank print shifts index 3.
    const int lastBankForm = lineOf(forms[3]);  // bank print
    ASSERT_GE(lastBankForm, 0);
    // rfind from position 0 can match only at the start, so this checks the description's opening
    // and leaves its remaining words free.
    EXPECT_EQ(lines[static_cast<size_t>(lastBankForm) + 1].rfind("      make, show, check", 0), 0u);
    for (const std::string& line : lines) EXPECT_EQ(line.find(" | dump "), std::string::npos) << line;
}

// The whole of the error text is compared, so an added form or a changed space fails here. A
// second form is indented seven spaces, the width of "usage: ".
TEST(Qwtool, WrongUseListsEveryFormOfTheCommand) {
    Outcome o = run({"lzw"});
    EXPECT_EQ(o.err, "usage: qwtool lzw compress|expand IN OUT\n");
    o = run({"index"});
    EXPECT_EQ(o.err, "usage: qwtool index dump|verify FILE\n");
    o = run({"bmp", "check"});
    EXPECT_EQ(o.err, "usage: qwtool bmp check FILE\n       qwtool bmp convert IN OUT.bmp\n");
}

TEST(Qwtool, AnUnknownCommandIsWrongUse) {
    Outcome bad = run({"no-such-command"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("unknown command 'no-such-command'"), std::string::npos);
}

// No file is made for these paths, so the exit code 2 must come from the words alone: one missing,
// unknown or too many, or a number that is malformed or too large, such as 251 chapters.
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
        // Names the failing use, as every round fails at the same source line; {"bank", "dump"}
        // shows as "bank dump ".
        SCOPED_TRACE(line);
        Outcome o = run(use);
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_FALSE(o.err.empty());
    }
}
