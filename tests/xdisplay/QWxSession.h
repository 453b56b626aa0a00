// An X server of a test's own (Xvfb, with openbox as its window manager),
// the program running on it with the xcb platform and real fonts, and the
// X tools that drive it (xdotool) and read it back (xprop, ImageMagick).
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/QWtestSupport.h"

struct _XDisplay;  // Xlib's connection

namespace qwtest {

class ScreenReader;

class XSession {
public:
    // Starts the server on a free display and the window manager on it;
    // error() says why when it could not.
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    const std::string& error() const { return error_; }
    const std::string& display() const { return display_; }

    // Runs a program against this display and collects its output.
    ProcessResult run(const std::vector<std::string>& argv) const;

    // Starts Quizwright in folder (its home and working folder) with the
    // arguments; its output goes to folder/program.log.
    void startProgram(const std::string& folder, const std::vector<std::string>& args = {});
    // Ends the program at once (what it stored stays; the bank it holds
    // open is free again for qwtool to read).
    void endProgram();
    // The program's output so far.
    std::string programLog() const;
    // Whether the program started is still running (it has not ended,
    // crashed or aborted).
    bool programRunning() const;
    // Whether the program started has ended by itself with exit status 0
    // (not killed, crashed or aborted).
    bool programExitedCleanly() const;
    // An environment entry ("NAME=value") for the programs started from now
    // on, over the test's own.
    void addProgramEnvironment(const std::string& entry) { programEnvironment_.push_back(entry); }

    // The first visible top-level window whose title matches the regular
    // expression, waited for up to the timeout; empty when none came.
    std::string waitForWindow(const std::string& title, int seconds = 60) const;
    // Waits until no visible window's title matches; false on timeout.
    bool waitForNoWindow(const std::string& title, int seconds = 30) const;
    // Waits until the screen stops changing (a blinking caret aside).
    void settle(int seconds = 20) const;
    // How many pixels of a region of the screen are of a colour the test
    // picks out (red, green and blue, 0-255); -1 when it cannot be read.
    long pixelsWhere(int x, int y, int width, int height,
                     const std::function<bool(int red, int green, int blue)>& colour) const;
    // Waits until the condition holds, looking again every 50 ms; false on
    // timeout.
    bool waitUntil(const std::function<bool()>& condition, int seconds) const;

    // Real key presses ("alt+e", "Return", "ctrl+z"), typed text and clicks
    // at screen positions, each followed by settle().
    void keys(const std::vector<std::string>& names) const;
    // One key pressed that many times, then settle().
    void repeatKey(const std::string& name, int times) const;
    void type(const std::string& text) const;
    void click(int x, int y) const;

    // A window property as xprop prints it, and the managed windows from
    // bottom to top (hexadecimal ids as xprop prints them).
    std::string property(const std::string& window, const std::string& name) const;
    std::vector<std::string> stackingOrder() const;
    // An xdotool window id (decimal) as xprop prints it (0x...).
    static std::string hexId(const std::string& window);

    // A region of the screen as a PNG file; the number of pixels that
    // differ between two such pictures.
    void screenshot(const std::string& path, int x, int y, int width, int height) const;
    static long differingPixels(const std::string& a, const std::string& b);

private:
    pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& folder,
                const std::string& log, int keepFd = -1);
    void stop(pid_t& pid);

    std::string error_;
    std::string display_;
    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    pid_t program_ = -1;
    std::string programLog_;
    std::vector<std::string> programEnvironment_;
    std::string scratch_;
    _XDisplay* connection_ = nullptr;       // the test's own, to read the screen
    std::unique_ptr<ScreenReader> screen_;  // on that connection, for settle()
};

}  // namespace qwtest

namespace qwtest {

// A test with an X server of its own and a folder for the program.
class XProgramTest : public ::testing::Test {
protected:
    // A band across the top of the splash on the 1280 x 1024 screen.
    static constexpr int kSplashBandX = 400, kSplashBandY = 232, kSplashBandWidth = 480, kSplashBandHeight = 6;

    // Derived fixtures return when HasFatalFailure() after calling it.
    void SetUp() override { ASSERT_TRUE(x_.error().empty()) << x_.error(); }

    // Starts the program on the bank (NAME.1) or with nothing, and waits
    // until its frame is up and the splash has come and gone.
    void startProgram(const std::vector<std::string>& args = {}) {
        x_.startProgram(dir_.path(), args);
        frame_ = x_.waitForWindow("^Quizwright$");
        ASSERT_FALSE(frame_.empty()) << x_.programLog();
        // The splash stands above the frame's middle for five seconds from
        // its first paint; a band across its top is all dark blue.
        const auto splashBand = [&] {
            return x_.pixelsWhere(kSplashBandX, kSplashBandY, kSplashBandWidth, kSplashBandHeight,
                                  [](int red, int, int blue) { return blue >= 100 && blue - red >= 80; });
        };
        constexpr long kBandPixels = long{kSplashBandWidth} * kSplashBandHeight;
        ASSERT_TRUE(x_.waitUntil([&] { return splashBand() == kBandPixels; }, 60)) << "the splash did not show";
        ASSERT_TRUE(x_.waitUntil([&] { return splashBand() == 0; }, 60)) << "the splash did not go";
        x_.settle();
    }

    // File > New Test as a teacher goes alone: past the Quick Start offer
    // (Experienced User), the name typed into the chooser and Return.
    void nameNewTest(const std::string& typed) {
        x_.keys({"ctrl+t"});
        ASSERT_FALSE(x_.waitForWindow("Quick Start", 30).empty());
        x_.keys({"alt+e"});
        ASSERT_FALSE(x_.waitForWindow("^Name the New Test", 30).empty());
        x_.type(typed);
        x_.keys({"Return"});
        ASSERT_TRUE(x_.waitForNoWindow("^Name the New Test", 10));
    }

    // A failing test leaves a picture of the screen and the program's
    // output in the build tree's xdisplay-failures folder.
    void TearDown() override {
        if (!HasFailure() || !x_.error().empty()) return;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string folder = std::string(QW_BINARY_DIR) + "/xdisplay-failures";
        const std::string name = folder + "/" + test->test_suite_name() + "." + test->name();
        static_cast<void>(runProcess({"/bin/mkdir", "-p", folder}));
        x_.screenshot(name + ".png", 0, 0, 1280, 1024);
        writeFile(name + ".log", x_.programLog());
        std::printf("screen and program output: %s.png, .log\n", name.c_str());
    }

    TempDir dir_;
    XSession x_;
    std::string frame_;
};

}  // namespace qwtest
