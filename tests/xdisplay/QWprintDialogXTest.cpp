// The system's print dialog on a real X server (no printer but the PDF
// file): the second print of a session offers the file the teacher printed
// to the first time, not the program's fixed name in the home folder; the
// window that opened the dialog is active again after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/xdisplay/QWxSession.h"

namespace {

class PrintOnX : public qwtest::XProgramTest {
protected:
    // File > Print Test..., the test's print dialog's Print: the system's
    // dialog comes up.  A test printed before has sections by type: the
    // question whether to make them again is answered No.
    void openSystemDialog(bool printedBefore) {
        x_.keys({"alt+f", "p"});
        ASSERT_FALSE(x_.waitForWindow("^Print/Preview", 30).empty());
        x_.keys({"Return"});
        if (printedBefore) x_.keys({"alt+n"});
        ASSERT_FALSE(x_.waitForWindow("^Print$", 30).empty());
    }
    // A test of the bank's questions, open in the program, printed into
    // the file the system's dialog is told.
    void printTestInto(const std::string& file) {
        const std::string bank = qwtest::filledBank(dir_.file("bank"), 1, 3, 5);
        const std::string test = dir_.file("exam.tst");
        ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank}).exitCode, 0);
        ASSERT_EQ(qwtest::runQwtool({"test", "select", test, "1", "--all"}).exitCode, 0);
        ASSERT_NO_FATAL_FAILURE(startProgram({test}));
        ASSERT_NO_FATAL_FAILURE(openSystemDialog(false));
        x_.keys({"alt+f", "ctrl+a"});
        x_.type(file);
        x_.keys({"Return"});
    }
    // Whether the frame, which opened the system's dialog, is the active
    // window again once that dialog has gone.
    bool frameActiveAgain() const {
        return x_.waitUntil([&] { return x_.run({"xdotool", "getactivewindow"}).out == frame_ + "\n"; }, 10);
    }
    // Whether the file is written within the time.
    static bool appears(const std::string& path, int seconds = 30) {
        for (int i = 0; i < seconds * 10; ++i) {
            if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

TEST_F(PrintOnX, ThePrintDialogOffersTheFileLastPrintedTo) {
    const std::string bank = qwtest::filledBank(dir_.file("bank"), 1, 3, 5);
    const std::string test = dir_.file("exam.tst");
    ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"test", "select", test, "1", "--all"}).exitCode, 0);
    ASSERT_NO_FATAL_FAILURE(startProgram({test}));
    const std::string pdf = dir_.file("first.pdf");
    // The first print: the file named in the dialog's Output file field.
    ASSERT_NO_FATAL_FAILURE(openSystemDialog(false));
    x_.keys({"alt+f", "ctrl+a"});
    x_.type(pdf);
    x_.keys({"Return"});
    ASSERT_TRUE(appears(pdf)) << "the first print did not reach " << pdf;
    EXPECT_TRUE(frameActiveAgain()) << "no window is active after the print";
    std::filesystem::remove(pdf);
    // The second: the dialog as it comes.
    ASSERT_NO_FATAL_FAILURE(openSystemDialog(true));
    x_.keys({"Return"});
    EXPECT_TRUE(appears(pdf)) << "the second print went elsewhere";
    // Cancelled, the dialog leaves the frame active too.
    ASSERT_NO_FATAL_FAILURE(openSystemDialog(true));
    x_.keys({"Escape"});
    EXPECT_TRUE(frameActiveAgain()) << "no window is active after the cancelled print";
}

// Without a printer the dialog prints into a file on the system's paper
// (the tests' is Letter, Qt's own A4): the paper the preview showed.
TEST_F(PrintOnX, APrintIntoAFileIsOnThePaperThePreviewShows) {
    const std::string pdf = dir_.file("paper.pdf");
    ASSERT_NO_FATAL_FAILURE(printTestInto(pdf));
    ASSERT_TRUE(appears(pdf)) << "the print did not reach " << pdf;
    const auto info = qwtest::runProcess({"/usr/bin/pdfinfo", pdf});
    EXPECT_NE(info.out.find("612 x 792 pts (letter)"), std::string::npos) << info.out;
}

// A file on a disk that is full: the printer's failure is told (message
// 1540, over the frame) and no file cut short is left as if whole.
TEST_F(PrintOnX, APrintIntoAFileTheDiskRefusesIsTold) {
    ASSERT_NO_FATAL_FAILURE(printTestInto("/dev/full"));
    // The dialog asks whether to write over the file that is there.
    if (!x_.waitForWindow("^Print$", 2).empty()) x_.keys({"alt+y"});
    // The message box: a second window of the program's name.
    const auto boxes = [&] {
        const auto r = x_.run({"xdotool", "search", "--onlyvisible", "--name", "^Quizwright$"});
        return std::count(r.out.begin(), r.out.end(), '\n');
    };
    EXPECT_TRUE(x_.waitUntil([&] { return boxes() >= 2; }, 30)) << "the failure was not told";
}

}  // namespace
