// The table of contents and the chapter grid as a user drives them beside the
// editors: choosing a row or a tile loads the editors, the grid's current tile
// follows the editors, a refused commit keeps the row and the tile, and
// double-clicks select and unselect.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>
#include <optional>

#include "tests/support/QWtestSupport.h"

namespace {

using qwtest::hasLine;

int countLines(const std::string& out, const std::string& start) {
    return static_cast<int>(qwtest::linesStarting(out, start).size());
}

// The grid's current tile at each `grid`, in order.
std::vector<std::string> currentTiles(const std::string& out) {
    std::vector<std::string> found;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("tile ", 0) == 0 && l.ends_with(" current")) found.push_back(l);
    return found;
}

// The tile lines of the last `grid`, without their colours' order changed.
std::vector<std::string> lastGrid(const std::string& out) {
    std::vector<std::string> found;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("grid ", 0) == 0) found.clear();
        if (l.rfind("tile ", 0) == 0) found.push_back(l);
    }
    return found;
}

// Two chapters of eight questions (one of each type; 7 is multiple choice)
// and two figures, the first linked to questions of its chapter.
class ChapterViewTranscript : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        made_ = qwtest::sharedFixture("views", [](const qwtest::Folder& made) {
            const std::string bank = made.file("views");
            ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Views"}).exitCode, 0);
            ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank, "--chapters", "2", "--questions", "8", "--figures", "2",
                                         "--seed", "3"})
                          .exitCode,
                      0);
        });
    }
    static void TearDownTestSuite() { made_.reset(); }

    void SetUp() override {
        bank_ = dir_.file("views" + std::to_string(++banks_));
        qwtest::copyBank(made_->file("views"), bank_);
    }

    qwtest::ProcessResult app(const std::string& script, const std::string& file = "") {
        const std::string path = dir_.file("script" + std::to_string(++scripts_));
        qwtest::writeFile(path, script);
        return qwtest::runQwtool({"app", file.empty() ? bank_ + ".1" : file, path});
    }

    std::string dump() { return qwtest::runQwtool({"bank", "dump", bank_}).out; }
    std::string questionText(int chapter, int n) {
        return qwtest::runQwtool({"question", "text", bank_, std::to_string(chapter), std::to_string(n)}).out;
    }

    static inline std::optional<qwtest::Folder> made_;
    qwtest::TempDir dir_;
    std::string bank_;
    int scripts_ = 0;
    int banks_ = 0;
};

TEST_F(ChapterViewTranscript, ChoosingRowsAndTilesLoadsTheEditors) {
    const qwtest::ProcessResult r = app(
        "open grid\nopen question\nwait 300\n"
        // A question tile loads the question editor.
        "tile 2\nshow\n"
        // The editor's Next moves the grid's current tile with it.
        "open question\nbutton 3\nwait 300\ngrid\n"
        // The second chapter's row (the first is 0) shows it in the grid and the editor.
        "row 1\nwait 300\nopen question\nshow\ngrid\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(hasLine(r.out, "editor question item 3 chapter 1 modified 0")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "editor question item 1 chapter 2 modified 0")) << r.out;
    EXPECT_EQ(currentTiles(r.out), (std::vector<std::string>{"tile 3 question 4 MA --- FFFFFF current",
                                                              "tile 0 question 1 ES --a FFFFFF current"}))
        << r.out;
}

// The editor moved on by its own buttons: its changes are asked about when
// a tile is chosen, not dropped with the tile the grid showed before.
TEST_F(ChapterViewTranscript, ATileChosenAfterTheEditorMovedOnAsksToSave) {
    const std::string before = questionText(1, 2);
    const qwtest::ProcessResult r = app(
        "open grid\nopen question\nwait 300\ntile 0\nopen question\nbutton 3\nwait 300\n"
        "type Kept words\ntile 4\nanswer yes\nopen question\nshow\nmenu File/Exit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(countLines(r.out, "message 144 "), 1) << r.out;
    EXPECT_TRUE(hasLine(r.out, "editor question item 5 chapter 1 modified 0")) << r.out;
    EXPECT_NE(questionText(1, 2).find("Kept words"), std::string::npos) << before;
}

// A commit refused (Cancel, or a validation failure) keeps the grid's tile
// and the table of contents' row, each time; leaving asks once more.
TEST_F(ChapterViewTranscript, ARefusedCommitKeepsTheRowAndTheTile) {
    struct Case {
        const char* name;
        const char* change;   // on question 7, multiple choice
        const char* refusal;  // the answers that refuse a commit
        int validations;      // messages 154 expected
    } cases[] = {
        {"cancel", "type Changed\n", "answer cancel\n", 0},
        {"a gap in the choices", "key ctrl+TAB\nkey ctrl+TAB\nselect 0 100\nkey DELETE\n", "answer yes\nanswer ok\n",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::string before = dump();
        const qwtest::ProcessResult r =
            app(std::string("open grid\nopen question\nwait 300\ntile 6\nopen question\nwait 300\n") + c.change +
                "tile 1\n" + c.refusal + "grid\nrow 1\n" + c.refusal + "toc\nmenu File/Exit\nanswer no\n");
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        EXPECT_EQ(countLines(r.out, "message 144 "), 3) << r.out;
        EXPECT_EQ(countLines(r.out, "message 154 "), c.validations) << r.out;
        EXPECT_EQ(currentTiles(r.out), std::vector<std::string>{"tile 6 question 7 MC --- FFFFFF current"}) << r.out;
        EXPECT_EQ(countLines(r.out, "row 1 "), 1) << r.out;
        std::istringstream in(r.out);
        for (std::string l; std::getline(in, l);) {
            if (l.rfind("row ", 0) != 0) continue;
            EXPECT_EQ(l.rfind("row 1 ", 0) == 0, l.ends_with(" current")) << l;
        }
        EXPECT_EQ(dump(), before);
    }
}

// Double-clicking a tile of a strongly linked figure's question takes the
// figure's group whole into the test (question 2, then question 5 with it,
// and the figure's tile coloured), and out again.
TEST_F(ChapterViewTranscript, DoubleClicksSelectAndUnselectAStronglyLinkedGroupWhole) {
    const std::string test = dir_.file("picked");
    ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank_}).exitCode, 0);
    const std::string strong = "open figure\nwait 300\ncombo link 1\nbutton 2\nwait 300\nopen grid\n";
    qwtest::ProcessResult r = app(strong + "doubletile 1\ngrid\nmenu File/Save Test\n", test + ".tst");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    std::vector<std::string> tiles = lastGrid(r.out);
    ASSERT_EQ(tiles.size(), 10u) << r.out;
    for (size_t t : {1u, 4u, 9u}) EXPECT_TRUE(tiles[t].ends_with("FFFFC0") || tiles[t].ends_with("FFFFC0 current")) << tiles[t];
    for (size_t t : {0u, 2u, 8u}) EXPECT_NE(tiles[t].find("FFFFFF"), std::string::npos) << tiles[t];
    std::string d = qwtest::runQwtool({"test", "dump", test + ".tst"}).out;
    EXPECT_TRUE(hasLine(d, "numberInUse 2")) << d;
    EXPECT_TRUE(hasLine(d, "selections[0].number 2")) << d;
    EXPECT_TRUE(hasLine(d, "selections[1].number 5")) << d;

    r = app("open grid\ndoubletile 4\ngrid\nmenu File/Save Test\n", test + ".tst");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    tiles = lastGrid(r.out);
    ASSERT_EQ(tiles.size(), 10u) << r.out;
    for (size_t t : {1u, 4u, 9u}) EXPECT_NE(tiles[t].find("FFFFFF"), std::string::npos) << tiles[t];
    d = qwtest::runQwtool({"test", "dump", test + ".tst"}).out;
    EXPECT_TRUE(hasLine(d, "numberInUse 0")) << d;
}

}  // namespace
