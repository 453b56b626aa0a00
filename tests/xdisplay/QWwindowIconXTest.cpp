// The program's windows wear its own icons on a real X server: the frame
// the program's, each child window the document icon (never the toolkit's).
#include <gtest/gtest.h>

#include <string>

#include "tests/xdisplay/QWxSession.h"

namespace {

using qwtest::XProgramTest;

// The Table of Contents' caption icon in the frame (1280x1024 at the top
// left).
constexpr int kContentsIconX = 0, kContentsIconY = 66, kIconAreaWidth = 40, kIconAreaHeight = 30;

// How many pixels of a picture the ImageMagick test expression picks out.
long pixelsWhere(const std::string& picture, const std::string& expression) {
    const qwtest::ProcessResult r = qwtest::runProcess(
        {"/usr/bin/convert", picture, "-fx", "(" + expression + ")?1:0", "-format", "%[fx:round(mean*w*h)]", "info:"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.exitCode == 0 ? std::stol(r.out) : -1;
}

class WindowIconsOnX : public XProgramTest {};

TEST_F(WindowIconsOnX, TheFrameAndTheChildWindowsShowTheProgramsIcons) {
    const std::string bank = qwtest::filledBank(dir_.file("bank"), 1, 3, 1);
    ASSERT_NO_FATAL_FAILURE(startProgram({bank + ".1"}));
    // The window manager is handed a 32 x 32 icon for the frame.
    EXPECT_NE(x_.property(frame_, "_NET_WM_ICON").find("Icon (32 x 32)"), std::string::npos)
        << x_.property(frame_, "_NET_WM_ICON");

    const std::string shot = dir_.file("icon.png");
    x_.screenshot(shot, kContentsIconX, kContentsIconY, kIconAreaWidth, kIconAreaHeight);
    // The document icon's page carries a dark blue bar; the toolkit's own
    // logo is green.
    EXPECT_GT(pixelsWhere(shot, "b>0.45 && r<0.35 && g<0.45"), 0) << "no document icon on the contents' caption";
    EXPECT_EQ(pixelsWhere(shot, "g>0.55 && r<0.5 && b<0.5"), 0) << "the toolkit's logo on the contents' caption";
}

}  // namespace
