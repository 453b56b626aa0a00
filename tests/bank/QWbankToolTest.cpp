// qwtool bank: create, fill, dump and verify, on sound and on damaged banks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "bank/QWbigEndian.h"
#include "system/QWsysFile.h"
#include "tests/support/QWtestSupport.h"

namespace {

// Runs the qwtool program as a separate process, so the tests see what a user sees: exit code,
// output and error text. The files live in a temporary folder belonging to the test.
class BankTool : public ::testing::Test {
protected:
    qwtest::ProcessResult tool(std::vector<std::string> args) {
        args.insert(args.begin(), "bank");
        return qwtest::runQwtool(args);
    }
    // Creates the bank b.1 and fills it with the given number of chapters, each with that many
    // questions and figures. The seed is fixed so that the contents repeat. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    std::string filled(int chapters, int questions, int figures) {
        std::string p = dir.file("b.1");
        EXPECT_EQ(tool({"create", p, "Sample"}).exitCode, 0);
        auto r = tool({"fill", p, "--chapters", std::to_string(chapters), "--questions", std::to_string(questions),
                       "--figures", std::to_string(figures), "--seed", "3"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return p;
    }
    qwtest::TempDir dir;
};

}  // namespace

TEST_F(BankTool, CreateFillDumpVerify) {
    std::string p = filled(3, 20, 2);
    auto v = tool({"verify", p});
    EXPECT_EQ(v.exitCode, 0) << v.err;
    // Questions and figures are counted per chapter: 3 * 20 = 60 and 3 * 2 = 6.
    EXPECT_EQ(v.out, "sound: 3 chapters, 60 questions, 6 figures, 0 free extents of 0 blocks\n");
    auto d = tool({"dump", p});
    EXPECT_EQ(d.exitCode, 0);
    EXPECT_NE(d.out.find("title: \"Sample\""), std::string::npos);
    // Twenty questions over eight types give two each and four left over, which go to the first
    // four types.
    EXPECT_NE(d.out.find("chapter 3 (id 3): 20 questions [3 3 3 3 2 2 2 2], 2 figures"), std::string::npos) << d.out;
    // Questions of every type; figures hold a text and a picture.
    EXPECT_NE(d.out.find("  question 8: type 7, "), std::string::npos);
    EXPECT_NE(d.out.find("  figure 2 b): 2 elements"), std::string::npos);
    // Filling again adds chapters after the last.
    EXPECT_EQ(tool({"fill", p, "--chapters", "1", "--questions", "1"}).exitCode, 0);
    EXPECT_NE(tool({"dump", p}).out.find("chapter 4 (id 4): 1 questions"), std::string::npos);
}

TEST_F(BankTool, CommandsThatOnlyReadLeaveBothFilesAsTheyWere) {
    std::string p = filled(1, 3, 1);
    const std::string index = dir.file("b.i");
    const std::string data = qwtest::readFile(p), indexBytes = qwtest::readFile(index);
    for (std::vector<std::string> args : {std::vector<std::string>{"verify", p}, {"dump", p}, {"dump", p, "--pieces"}}) {
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(tool(args).exitCode, 0);
        // EXPECT_TRUE on the comparison keeps a failure from printing the whole binary file, as
        // EXPECT_EQ would.
        EXPECT_TRUE(qwtest::readFile(p) == data);
        EXPECT_TRUE(qwtest::readFile(index) == indexBytes);
    }
}

namespace {

// The commands that only look at a bank, each with a piece of what it prints.
struct Look {
    std::vector<std::string> args;
    // An empty string is found in any output, so for those commands the exit code is the real
    // check.
    const char* shows;
};
std::vector<Look> looks(const std::string& p, const std::string& png) {
    return {
        {{"bank", "dump", p}, "chapter 1 (id 1): 3 questions"},
        {{"bank", "verify", p}, "sound: 1 chapters, 3 questions"},
        {{"question", "text", p, "1", "1"}, ""},
        {{"question", "show", p, "1", "2", png}, ""},
    };
}

}  // namespace

TEST_F(BankTool, CommandsThatOnlyLookReadBesideAnotherReaderWhileWritersWait) {
    std::string p = filled(1, 3, 1);
    // Another reader holds both files, as a second copy of the tool would.
    qwsys::OwnedFile data(qwsys::fileOpenExisting(p, qwsys::kAccessRead, qwsys::kShareRead));
    qwsys::OwnedFile index(qwsys::fileOpenExisting(dir.file("b.i"), qwsys::kAccessRead, qwsys::kShareRead));
    ASSERT_TRUE(data && index);
    for (const Look& look : looks(p, dir.file("q.png"))) {
        SCOPED_TRACE(look.args[0] + " " + look.args[1]);
        auto r = qwtest::runQwtool(look.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(look.shows), std::string::npos) << r.out;
    }
    // Filling needs write access, which the two open handles do not share, so the system answers
    // with a sharing violation, code 32.
    auto fill = tool({"fill", p, "--chapters", "1", "--questions", "1"});
    EXPECT_EQ(fill.exitCode, 1);
    EXPECT_NE(fill.err.find("(system error 32)"), std::string::npos) << fill.err;
}

TEST_F(BankTool, CommandsThatOnlyLookReadABankOnReadOnlyFiles) {
    // Root may write files without write permission: as root the tool runs
    // as nobody, for whom the folder is open and the files only readable.
    const bool asNobody = geteuid() == 0;
    if (asNobody && access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "run as root without setpriv: files without write permission stay writable";
    std::string p = filled(1, 3, 1);
    const std::string data = qwtest::readFile(p), index = qwtest::readFile(dir.file("b.i"));
    ASSERT_EQ(chmod(p.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.file("b.i").c_str(), 0444), 0);
    // The tool may run as another user, who must be able to enter the folder and create q.png in
    // it.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    for (const Look& look : looks(p, dir.file("q.png"))) {
        SCOPED_TRACE(look.args[0] + " " + look.args[1]);
        std::vector<std::string> argv = qwtest::qwtoolCommand(look.args);
        // setpriv changes user and group to 65534 and drops the extra groups, then runs the rest
        // of the line, so it has to come first.
        if (asNobody)
            argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        auto r = qwtest::runProcess(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(look.shows), std::string::npos) << r.out;
    }
    EXPECT_TRUE(qwtest::readFile(p) == data);
    EXPECT_TRUE(qwtest::readFile(dir.file("b.i")) == index);
    // Gives the owner write permission back once the files have been compared.
    ASSERT_EQ(chmod(p.c_str(), 0644), 0);
    ASSERT_EQ(chmod(dir.file("b.i").c_str(), 0644), 0);
}

// An index only readable beside a writable data file: the system's reason
// for the index, not "cannot process".
TEST_F(BankTool, AnIndexOnlyReadableIsReportedAsTheSystemsRefusal) {
    const bool asNobody = geteuid() == 0;
    if (asNobody && access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "run as root without setpriv: files without write permission stay writable";
    std::string p = filled(1, 1, 0);
    // The data file has to be writable for nobody too; otherwise it would be refused first and the
    // index never reached.
    ASSERT_EQ(chmod(p.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.file("b.i").c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    // Creating a test from the bank is the command used here because it does not settle for
    // reading, so the index's missing write permission matters.
    std::vector<std::string> argv = qwtest::qwtoolCommand({"test", "create", dir.file("t"), p});
    if (asNobody) argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    auto r = qwtest::runProcess(argv);
    EXPECT_NE(r.exitCode, 0);
    // The message must name the index file, not the data file given on the command line, followed
    // by the system's own reason.
    EXPECT_NE(r.err.find("Could not open Question Bank:\n " + dir.file("b.i") + "\nAccess is denied."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("cannot process"), std::string::npos) << r.err;
    ASSERT_EQ(chmod(dir.file("b.i").c_str(), 0644), 0);
}

// The header one field a line in offset order: every byte of it named once.
TEST_F(BankTool, HeaderListsEveryFieldByItsOffset) {
    const std::string p = filled(1, 1, 0);
    const qwtest::ProcessResult r = tool({"header", p});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A sample of lines from start to end. Entry 13 of the layouts is at 682 + 2 * 13 = 708, and
    // the last line holds the four bytes from 866.
    for (const char* line : {"0 version 15", "10 chapterCount 1", "276 bankTitle \"Sample\"",
                             "356 windows[0] top 0 left 0 height 0 width 0 shown 0 extra 0",
                             "708 customMatchingLayouts[13] 750", "774 highlightColor 0xC0FFFF", "778 showToolBar 1",
                             "779 showStatusBar 1", "780 toolBar[0] 1 0", "860 answerLocation 1",
                             "866 bytes 00000000"})
        EXPECT_TRUE(qwtest::hasLine(r.out, line)) << line << "\n" << r.out;
    int last = -1;
    // Takes the output line by line; stoi reads the leading offset and stops at the space.
    // Starting from -1 lets offset 0 pass, and a repeated or misplaced field breaks the rising
    // order.
    for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
        const int offset = std::stoi(r.out.substr(at, end - at));
        EXPECT_GT(offset, last) << r.out.substr(at, end - at);
        last = offset;
    }
    // Rising offsets alone would also pass for a listing that stops early.
    EXPECT_EQ(last, 866);
    EXPECT_EQ(tool({"header", dir.file("missing")}).exitCode, 1);
}

TEST_F(BankTool, AFullChapterAndTheLastChapterFit) {
    std::string p = filled(1, 400, 52);
    // The first chapter has 400 questions and the other 249 have two each: 400 + 498 = 898 in 250
    // chapters.
    ASSERT_EQ(tool({"fill", p, "--chapters", "249", "--questions", "2"}).exitCode, 0);
    auto v = tool({"verify", p});
    EXPECT_EQ(v.exitCode, 0) << v.err;
    EXPECT_EQ(v.out, "sound: 250 chapters, 898 questions, 52 figures, 0 free extents of 0 blocks\n");
    // The bank is now at 250 chapters, and one more must be refused with an error instead of being
    // dropped silently.
    auto more = tool({"fill", p, "--chapters", "1", "--questions", "1"});
    EXPECT_EQ(more.exitCode, 1);
    EXPECT_NE(more.err.find("could not be added"), std::string::npos);
}


TEST_F(BankTool, ProblemsAreNamedAndExitOne) {
    std::string p = filled(1, 3, 0);
    std::string good = qwtest::readFile(p);
    struct Case {
        const char* what;
        // Damages a copy of the file's bytes. A plain function pointer is enough because the
        // lambdas capture nothing.
        void (*spoil)(std::string&);
        const char* problem;
    } cases[] = {
        {"a table of another chapter", [](std::string& f) { f[896 + 7] ^= 0x40; },
         "question 1 of chapter id 1: element table does not match its record"},
        {"a cut data file", [](std::string& f) { f.resize(1100); }, "outside the file"},
        {"a header of another version", [](std::string& f) { f[1] = 16; }, "header version is 16"},
        {"a short header", [](std::string& f) { f.resize(500); }, "shorter than its header"},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so the damage does not add up.
        std::string f = good;
        c.spoil(f);
        qwtest::writeFile(p, f);
        auto v = tool({"verify", p});
        EXPECT_EQ(v.exitCode, 1) << c.what;
        EXPECT_NE(v.err.find(c.problem), std::string::npos) << c.what << ": " << v.err;
    }
    // With the good bytes back the bank is sound again, which ties the next failure to the removed
    // index alone.
    qwtest::writeFile(p, good);
    EXPECT_EQ(tool({"verify", p}).exitCode, 0);
    std::remove(dir.file("b.i").c_str());
    auto v = tool({"verify", p});
    EXPECT_EQ(v.exitCode, 1);
    EXPECT_NE(v.err.find("index"), std::string::npos);
    EXPECT_EQ(tool({"dump", p}).exitCode, 1);
    // The data file alone is enough to make create refuse.
    EXPECT_EQ(tool({"create", p}).exitCode, 1) << "an existing bank is not replaced";
}

// Every command takes the bank as it was created: by name, or either file.
TEST_F(BankTool, EveryCommandTakesTheNameWithOrWithoutExtension) {
    std::string name = dir.file("named");
    ASSERT_EQ(tool({"create", name}).exitCode, 0);
    auto f = tool({"fill", name, "--chapters", "1", "--questions", "2"});
    EXPECT_EQ(f.exitCode, 0) << f.err;
    // Question 1 becomes 3, so the chapter holds 2 and 3; deleting 3 below leaves one question.
    // Renumbering is given the index file and deleting the data file.
    auto r = tool({"renumber", name + ".i", "1", "1=3"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto d = tool({"delete", name + ".1", "1", "question", "3"});
    EXPECT_EQ(d.exitCode, 0) << d.err;
    for (const std::string& p : {name, name + ".1", name + ".i"}) {
        auto v = tool({"verify", p});
        // rfind from position 0 tests for a prefix; the end of the line, with the figures and free
        // extents, is left open.
        EXPECT_EQ(v.out.rfind("sound: 1 chapters, 1 questions", 0), 0u) << p << ": " << v.out << v.err;
        auto dump = tool({"dump", p});
        EXPECT_EQ(dump.exitCode, 0) << p << ": " << dump.err;
    }
}
