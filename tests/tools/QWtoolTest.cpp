#include <gtest/gtest.h>

#include "tests/support/QWtestSupport.h"

TEST(Qwtool, HelpListsCommandsAndUnknownCommandsAreWrongUse) {
    auto help = qwtest::runQwtool({"help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("help"), std::string::npos);
    auto bad = qwtest::runQwtool({"no-such-command"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("unknown command"), std::string::npos);
}
