// qwtool without a display: the commands that start the window system draw
// offscreen, and nothing is said of a missing runtime folder; the commands
// that draw nothing do not even load it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "system/QWsysFile.h"
#include "tests/support/QWtestSupport.h"

namespace {

struct Surroundings {
    const char* what;
    std::vector<std::string> settings;  // for env, after every display setting is removed
};

qwtest::ProcessResult runWithout(const Surroundings& s, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/env"};
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        argv.insert(argv.end(), {"-u", name});
    argv.insert(argv.end(), s.settings.begin(), s.settings.end());
    for (const std::string& a : qwtest::qwtoolCommand(args)) argv.push_back(a);
    return qwtest::runProcess(argv);
}

}  // namespace

TEST(QwtoolHeadless, BankAndTestCommandsRunWithoutADisplay) {
    struct stat info {};
    ASSERT_NE(stat("/tmp/.X11-unix/X97", &info), 0) << "display :97 must not be there for this test";
    const std::vector<Surroundings> cases = {
        {"no display named", {}},
        {"a local display that is not there", {"DISPLAY=:97"}},
    };
    for (const Surroundings& s : cases) {
        SCOPED_TRACE(s.what);
        qwtest::TempDir dir;
        const std::string bank = dir.file("b");
        const std::string test = dir.file("t.tst");
        const struct Step {
            std::vector<std::string> args;
            const char* says;
        } steps[] = {
            {{"bank", "create", bank, "Headless"}, "created"},
            {{"bank", "fill", bank, "--chapters", "1", "--questions", "4"}, "filled: 1 chapters, 4 questions"},
            {{"test", "create", test, bank}, "t.tst"},
            {{"test", "select", test, "1", "--all"}, ""},
            {{"test", "order", test, "1"}, "seeds"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.args[0] + " " + step.args[1]);
            qwtest::ProcessResult r = runWithout(s, step.args);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_NE(r.out.find(step.says), std::string::npos) << r.out;
            EXPECT_EQ(r.err.find("display"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR"), std::string::npos) << r.err;
        }
    }
}

// The commands that draw nothing start without the window system's
// libraries: the tool that runs them does not name one to the loader.
TEST(QwtoolHeadless, TheToolItselfLoadsNoWindowSystemLibrary) {
    const std::string tool = qwtest::qwtoolCommand({})[0];
    std::string bytes;
    ASSERT_EQ(qwsys::readWholeFile(tool, bytes, int64_t{1} << 30), qwsys::ReadWhole::kOk);
    EXPECT_EQ(bytes.find("libQt"), std::string::npos);
    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("a.txt"), "abcabcabcabc");
    qwtest::ProcessResult r = qwtest::runQwtool({"lzw", "compress", dir.file("a.txt"), dir.file("a.lzw")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A command that needs the window system says so when the program that runs
// it is not there, and the tool's own commands still run.
TEST(QwtoolHeadless, AWindowedCommandWithoutItsProgramIsAFailureWithTheReason) {
    qwtest::TempDir dir;
    std::string bytes;
    ASSERT_EQ(qwsys::readWholeFile(qwtest::qwtoolCommand({})[0], bytes, int64_t{1} << 30), qwsys::ReadWhole::kOk);
    const std::string alone = dir.file("qwtool");
    qwtest::writeFile(alone, bytes);
    ASSERT_EQ(chmod(alone.c_str(), 0755), 0);
    qwtest::ProcessResult r = qwtest::runProcess({alone, "bank", "verify", dir.file("b")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot run " + dir.file("qwtool-gui")), std::string::npos) << r.err;
    r = qwtest::runProcess({alone, "lzw"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("usage: qwtool lzw"), std::string::npos) << r.err;
}
