// qwtool without a display: the commands that start the window system draw
// offscreen, and nothing is said of a missing runtime folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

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
