// The program's windows as they stand once the program has placed, sized,
// labelled, shown and hidden their controls, on a real X server with the
// real fonts: each step of the Quick Start windows, the Welcome window, the
// selection and header windows, the editors and the print dialogs.  Every
// shown control lies inside its window (a group box's inside the group box),
// no two overlap, every caption is whole (qwtool app's `geometry` line).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xdisplay/QWxSession.h"

namespace {

using qwtest::linesStarting;

class RunTimeGeometryOnX : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x_.error().empty()) << x_.error();
        qwtest::writeFile(dir_.file("rsc.vrf"), qwtest::readFile(std::string(QW_BINARY_DIR) + "/app/QW630.vrf"));
        qwtest::filledBank(dir_.file("bank"), 2, 5, 3, 2);
        ASSERT_EQ(qwtest::runQwtool({"test", "create", dir_.file("exam.tst"), dir_.file("bank")}).exitCode, 0);
    }

    // qwtool app on the X server, in the test's folder, on its copy of the
    // resource file.
    qwtest::ProcessResult app(const std::string& script, const std::vector<std::string>& options) {
        const std::string path = dir_.file("script" + std::to_string(++scripts_));
        qwtest::writeFile(path, script);
        // The X platform's message bus library keeps blocks for the life of
        // the process: the leak checker is off.
        std::vector<std::string> argv{"QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1", "/bin/sh",
                                      "-c", "", dir_.path()};
        for (const std::string& word : qwtest::qwtoolCommand({"app", "--rsc", "rsc.vrf"})) argv.push_back(word);
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(path);
        // The shell enters the folder and runs the rest as it stands.
        argv[4] = "cd \"$0\" && exec \"$@\"";
        return x_.run(argv);
    }

    // Pure black pixels in a region of a picture.
    static long blackPixels(const std::string& png, int x, int y, int width, int height) {
        const qwtest::ProcessResult r = qwtest::runProcess(
            {"/usr/bin/env", "convert", png, "-crop",
             std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y),
             "+repage", "txt:-"});
        if (r.exitCode != 0) return -1;
        long count = 0;
        for (size_t at = r.out.find("#000000"); at != std::string::npos; at = r.out.find("#000000", at + 1)) ++count;
        return count;
    }

    qwtest::XSession x_;
    qwtest::TempDir dir_;
    int scripts_ = 0;
};

TEST_F(RunTimeGeometryOnX, EveryWindowAsTheProgramLeavesItFitsAtTheDisplaysFonts) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string script;
        size_t windows;  // the `geometry` lines the script prints
    } cases[] = {
        {"the Welcome window and the test window's steps with the windows they open",
         {},
         "geometry\nclick 1046\ngeometry\nclick GenericPB\nchoose bank.1\nclick NextBtn\ngeometry\n"
         "click GenericPB\nchoose new.tst\nclick NextBtn\ngeometry\nclick GenericPB\ngeometry\nkey ESCAPE\n"
         "click SQ3ManualPB\ndoubletile 0\ngeometry\nclick finished\nclick NextBtn\ngeometry\nclick GenericPB\n"
         "wait 300\ntype Quiz 1\ngeometry\npng header.png\nclick finished\nclick NextBtn\ngeometry\n"
         "click GenericPB\ngeometry\nkey ESCAPE\nclick cancelButton\n",
         10},
        {"the bank window's steps",
         {},
         "click 1047\nset QbankNameEL Economics 101\nset AuthorNameEL Ms Rivera\ngeometry\nclick NextBtn\ngeometry\n"
         "click GenericPB\nchoose econ.1\nclick NextBtn\ngeometry\nclick GenericPB\nfont Arial 12\nclick NextBtn\n"
         "geometry\nclick GenericPB\nset chapTitleEditLine Supply and demand\nclick okButton\nclick NextBtn\n"
         "geometry\nclick cancelButton\n",
         5},
        {"the editors and the bank's print dialog in both its modes",
         {"--no-welcome", "exam.tst"},
         "open question\ngeometry\nopen figure\ngeometry\nopen page1\ngeometry\nopen page2\ngeometry\n"
         "open section\ngeometry\nopen sheet\ngeometry\nmenu File/Print Question Bank...\ngeometry\n"
         "click chapRangeRadioBtn\ngeometry\nkey ESCAPE\n",
         8},
        {"Renumber Questions and Auto Select",
         {"--no-welcome", "exam.tst"},
         "menu Chapter/Renumber Questions...\ngeometry\nkey ESCAPE\nmenu Selection/Auto Select...\ngeometry\n"
         "key ESCAPE\n",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qwtest::ProcessResult r = app(c.script, c.options);
        EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
        // The faults follow their window's line, indented.
        const std::vector<std::string> checked = linesStarting(r.out, "geometry ");
        EXPECT_EQ(checked.size(), c.windows) << r.out;
        EXPECT_EQ(checked, std::vector<std::string>(checked.size(), "geometry good")) << r.out;
    }
    // The header window's page is drawn to its right edge: no part of it is
    // left unpainted (black) beside the header's lines.  The picture has a
    // caption bar (24 pixels) and a border (1 pixel); the page's box stands
    // at 18,32 in the window.
    const long black = blackPixels(dir_.file("header.png"), 1 + 18 + 560, 24 + 32 + 70, 40, 280);
    EXPECT_EQ(black, 0) << "the header window's page has unpainted parts";
}

}  // namespace
