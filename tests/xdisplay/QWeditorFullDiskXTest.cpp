// The question editor on a real full disk, on a real X server: Save tells
// the teacher (a message box over the frame) instead of doing nothing, the
// text stays in the editor, and Save stores it once the disk has room.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/QWsmallDisk.h"
#include "tests/xdisplay/QWxSession.h"

namespace {

using qwtest::XProgramTest;

// The question editor's Save button in the frame (1280x1024 at the top
// left) once Window > Edit Questions opened it.
constexpr int kFullDiskSaveY = 608;
constexpr int kFullDiskSaveX = 70;

class EditorFullDiskOnX : public XProgramTest {
protected:
    // The program's visible top-level windows titled as the frame is (a
    // message box takes the program's name too).
    int windowsNamedQuizwright() const {
        std::istringstream ids(x_.run({"xdotool", "search", "--onlyvisible", "--name", "^Quizwright$"}).out);
        int count = 0;
        for (std::string id; std::getline(ids, id);) count += id.empty() ? 0 : 1;
        return count;
    }
};

TEST_F(EditorFullDiskOnX, SaveOnAFullDiskIsToldAndStoresOnceThereIsRoom) {
    qwtest::SmallDisk disk(dir_.file("disk"), 2048);
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    const std::string bank = disk.file("bank");
    qwtest::filledBank(bank, 1, 3, 5);
    ASSERT_NO_FATAL_FAILURE(startProgram({bank + ".1"}));
    // Window > Edit Questions: question 1, the caret in its first item.
    x_.keys({"alt+w", "q"});
    x_.type("Zebra ");
    ASSERT_TRUE(disk.fill());
    x_.click(kFullDiskSaveX, kFullDiskSaveY);
    ASSERT_TRUE(x_.waitUntil([&] { return windowsNamedQuizwright() == 2; }, 30)) << "no message came";
    x_.keys({"Return"});
    ASSERT_TRUE(x_.waitUntil([&] { return windowsNamedQuizwright() == 1; }, 30)) << "the message stayed";
    disk.makeRoom();
    // The text is still there to be stored.
    x_.click(kFullDiskSaveX, kFullDiskSaveY);
    EXPECT_EQ(windowsNamedQuizwright(), 1);
    x_.endProgram();
    const std::string text = qwtest::runQwtool({"question", "text", bank, "1", "1"}).out;
    EXPECT_NE(text.find("Zebra "), std::string::npos) << text;
}

}  // namespace
