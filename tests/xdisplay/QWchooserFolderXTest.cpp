// File choosers on a real X server open in the folder the teacher works in
// (the open bank's), not in the program's working folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/xdisplay/QWxSession.h"

namespace {

class ChooserOnX : public qwtest::XProgramTest {};

TEST_F(ChooserOnX, OpenTestOffersTheOpenBanksFolder) {
    std::filesystem::create_directory(dir_.file("banks"));
    const std::string bank = qwtest::filledBank(dir_.file("banks/bank"), 1, 3, 5);
    ASSERT_EQ(qwtest::runQwtool({"test", "create", dir_.file("banks/exam.tst"), bank}).exitCode, 0);
    // The program runs in dir_, the bank lies in dir_/banks.
    ASSERT_NO_FATAL_FAILURE(startProgram({bank + ".1"}));
    x_.keys({"alt+f", "e"});
    const std::string chooser = x_.waitForWindow("^Select a Test", 30);
    ASSERT_FALSE(chooser.empty());
    // A bare name is found in the chooser's folder: the chooser closes on it.
    x_.type("exam.tst");
    x_.keys({"Return"});
    EXPECT_TRUE(x_.waitForNoWindow("^Select a Test", 10)) << "the chooser did not find exam.tst in its folder";
}

}  // namespace
