// A bank in a folder named in Cyrillic, on a real X server: the program opens
// it from its command line, and File > New Test's chooser, opening in the
// bank's folder, makes the test there; the test names its bank's folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/xdisplay/QWxSession.h"

namespace {

class FolderNamesOnX : public qwtest::XProgramTest {};

TEST_F(FolderNamesOnX, NewTestThroughTheChooserInACyrillicFolder) {
    const std::string folder = dir_.file("Документы");
    std::filesystem::create_directory(folder);
    const std::string bank = qwtest::filledBank(folder + "/биология", 1, 3, 5);
    ASSERT_NO_FATAL_FAILURE(startProgram({bank + ".1"}));
    // A bare name: the chooser is in the bank's folder.  (Letters xdotool
    // must map to keys of their own first come through only now and then.)
    ASSERT_NO_FATAL_FAILURE(nameNewTest("exam.tst"));
    x_.settle();
    x_.endProgram();
    const std::string test = folder + "/exam.tst";
    ASSERT_TRUE(std::filesystem::exists(test)) << "the test is not in the bank's folder";
    // Opened by the tool, it names its bank where it lies.
    const qwtest::ProcessResult verified = qwtest::runQwtool({"test", "verify", test});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    const std::string dump = qwtest::runQwtool({"test", "dump", test}).out;
    EXPECT_NE(dump.find(folder + "/"), std::string::npos) << dump;
    EXPECT_NE(dump.find("биология.1"), std::string::npos) << dump;
}

}  // namespace
