// Every dialog layout of the program's resource file, made into windows on
// a real X server with the real fonts: every control inside its dialog, no
// two controls over one another unless the stored layout puts them so,
// every caption whole in its box.
#include <gtest/gtest.h>

#include "tests/xdisplay/QWxSession.h"

namespace {

TEST(DialogGeometryOnX, EveryDialogLayoutFitsAtTheDisplaysFonts) {
    qwtest::XSession x;
    ASSERT_TRUE(x.error().empty()) << x.error();
    // The X platform's message bus library keeps blocks for the life of the
    // process: the leak checker, which would report them at the exit, is off.
    std::vector<std::string> command{"QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
    for (const std::string& word :
         qwtest::qwtoolCommand({"dialog-geometry", std::string(QW_BINARY_DIR) + "/app/QW630.vrf"}))
        command.push_back(word);
    const qwtest::ProcessResult r = x.run(command);
    // The listing names every failing dialog and what fails in it.
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<std::string> total = qwtest::linesStarting(r.out, "0 of ");
    ASSERT_EQ(total.size(), 1u) << r.out;
    EXPECT_NE(total[0], "0 of 0 dialogs fail");
}

}  // namespace
