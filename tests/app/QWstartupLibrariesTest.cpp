// The program's start loads no printer support: Qt's print support library
// comes in with the printer support module, the first time a printer of the
// system or a print dialog is wanted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/QWtestSupport.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(StartupLibraries, TheFrameStartsWithoutPrinterSupport) {
    qwtest::TempDir dir;
    const std::string script = dir.file("script");
    qwtest::writeFile(script, "");  // started, then ended as File > Exit ends
    // The Welcome window after the chooser's pass, the splash, the bare frame.
    const std::vector<std::vector<std::string>> starts{{}, {"--splash"}, {"--no-welcome"}};
    for (const std::vector<std::string>& options : starts) {
        std::vector<std::string> argv{"/usr/bin/env", "LD_DEBUG=libs", qwtest::qwtoolCommand({})[0], "app"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(script);
        const qwtest::ProcessResult r = qwtest::runProcess(argv);
        const std::string start = options.empty() ? "the Welcome window" : options[0];
        EXPECT_EQ(r.exitCode, 0) << start << "\n" << r.out;
        // The loader's report is there: the window system's libraries came in.
        EXPECT_THAT(r.err, HasSubstr("libQt6Widgets")) << start;
        EXPECT_THAT(r.err, Not(HasSubstr("PrintSupport"))) << start;
        EXPECT_THAT(r.err, Not(HasSubstr("qw_print_support"))) << start;
    }
}

}  // namespace
