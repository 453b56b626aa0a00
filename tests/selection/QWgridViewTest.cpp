// The chapter grid: its layout rules, what each tile shows, the heading,
// choosing tiles (the editors follow; a refused commit keeps the tile),
// double-clicks that select and unselect (figure groups whole), reloading
// and the Question menu's delete item.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkPort.h"
#include "content/QWbitMap.h"
#include "platform/gui/GkScreen.h"
#include "resources/GkMenus.h"
#include "selection/QWgridView.h"
#include "selection/QWtableView.h"
#include "tests/selection/QWtestFixture.h"
#include "tests/support/QWbankEdits.h"

using namespace testfile;

namespace {

// Chapter 1 "Cells": questions 1-7 (question 5 and 6 linked to figure 1,
// question 7 to figure 2), then figures 1 and 2: tiles 0-6 and 7-8.
// Chapter 2 "Organs" as the common fixture makes it.
class GridViewTest : public TestFileTest {
protected:
    void SetUp() override {
        TestFileTest::SetUp();
        GkNotifier::notifier();
        host.live = true;
        makeBank();
        QWqBank& bank = host.store;
        ASSERT_TRUE(storeFigure(bank, 1, true, false));
        ASSERT_TRUE(storeFigure(bank, 2));
        const int types[] = {kTypeEssay, kTypeShortAnswer, kTypeFillInBlank, kTypeMatching, kTypeTrueFalse,
                             kTypeMultipleChoice, kTypeMatchingQuestion};
        const int figures[] = {0, 0, 0, 0, 1, 1, 2};
        for (int n = 4; n <= 7; ++n) ASSERT_TRUE(storeQuestion(bank, n, types[n - 1], figures[n - 1]));
        bank.readChapter(bank.findChapter(chapter1Id));
        ASSERT_EQ(bank.currentQuestions().size(), 7u);
        ASSERT_EQ(bank.currentFigures().size(), 2u);
        QWeditHeader(bank, [&](QWbankHeader& h) { h.highlightColor = 0x00FF00; });
        frame = std::make_unique<GkStdMdiAppView>(GkFrame(0, 0, 800, 600), 0, 0, 0);
    }
    void TearDown() override {
        frame.reset();
        host.test = nullptr;
        test.reset();
        TestFileTest::TearDown();
    }
    QWgridView& openGrid() { return *frame->mdiClient().open<QWgridView>(host); }
    void startTest() {
        test = newTest();
        host.test = test.get();
        test->recount(QWviewChapters::kAll);
    }
    std::vector<uint32_t> colors(QWgridView& grid) {
        std::vector<uint32_t> out;
        for (int t = 0; t < grid.model().tileCount(); ++t) out.push_back(grid.model().tile(t).color);
        return out;
    }
    // The selected question numbers of the current chapter, in order.
    std::vector<int> selected() {
        std::vector<int> out;
        for (const QWquestionEntry& q : host.store.currentQuestions())
            if (test->isSelected(host.store.questionPosition(q.number), host.store.currentChapterId()))
                out.push_back(q.number);
        return out;
    }
    bool moveToTile(QWgridView& grid, int t) {
        const int columns = grid.model().columnCount();
        return grid.table().moveTo(t / columns, t % columns);
    }
    void doubleClickTile(QWgridView& grid, int t) {
        const int columns = grid.model().columnCount();
        grid.table().doubleClick(t / columns, t % columns);
    }

    std::unique_ptr<GkStdMdiAppView> frame;
    std::unique_ptr<QWtest> test;
};

}  // namespace

TEST_F(GridViewTest, ColumnsFitBesideTheScrollBarOrWithoutItWhenEveryRowFits) {
    GkScreenFacts facts = GkScreen::facts();
    facts.scrollBarSize = 17;
    GkScreen::pin(facts);
    QWgridView& grid = openGrid();
    QWgridModel& model = grid.model();
    struct Case {
        int width, height, columns, rows;
    } cases[] = {
        {34 * 4 + 3 + 17, 30 + 3 + 24 * 2, 4, 3},  // 3 rows do not fit: room for the bar
        {34 * 4 + 3 + 17, 30 + 3 + 24 * 3, 4, 3},  // they fit, but no fifth column would
        {34 * 5 + 3, 30 + 3 + 24 * 2, 4, 3},
        {34 * 5 + 3, 30 + 3 + 24 * 3, 5, 2},   // they fit: the bar's room takes a column
        {34 * 10 + 3, 30 + 3 + 24, 10, 1},     // one row
        {10, 100, 1, 9},                       // never fewer than one column
    };
    for (const Case& c : cases) {
        model.layOut(c.width, c.height);
        EXPECT_EQ(model.columnCount(), c.columns) << c.width << " x " << c.height;
        EXPECT_EQ(model.rowCount(), c.rows) << c.width << " x " << c.height;
    }
    // 3 rows of 4: the last row holds the second figure only.
    model.layOut(34 * 4 + 3 + 17, 30 + 3 + 24 * 2);
    EXPECT_EQ(model.tile(8).kind, QWgridModel::Tile::kFigure);
    EXPECT_EQ(model.tile(9).kind, QWgridModel::Tile::kNone);
    GkScreen::unpin();
}

TEST_F(GridViewTest, TilesShowQuestionsThenFiguresWithTheirCodes) {
    QWqBank& bank = host.store;
    // Question 7: key word 2, no difficulty, figure 2 (label "b)").
    QWeditQuestionEntry(bank, bank.currentQuestions()[6].number, [](QWquestionEntry& e) { e.keyWord = 2; });
    QWeditQuestionEntry(bank, bank.currentQuestions()[0].number, [](QWquestionEntry& e) { e.difficulty = 3; });
    QWgridView& grid = openGrid();
    struct Case {
        int tile;
        QWgridModel::Tile::Kind kind;
        int number;
        const char* typeCode;
        const char* code;
        const char* label;
    } cases[] = {
        {0, QWgridModel::Tile::kQuestion, 1, "ES", "-c-", ""},
        {1, QWgridModel::Tile::kQuestion, 2, "TF", "---", ""},  // a plain question: no code drawn
        {3, QWgridModel::Tile::kQuestion, 4, "MA", "---", ""},
        {4, QWgridModel::Tile::kQuestion, 5, "TF", "--a", ""},
        {6, QWgridModel::Tile::kQuestion, 7, "MQ", "b-b", ""},
        {7, QWgridModel::Tile::kFigure, 1, "", "", "a)"},
        {8, QWgridModel::Tile::kFigure, 2, "", "", "b)"},
    };
    for (const Case& c : cases) {
        const QWgridModel::Tile t = grid.model().tile(c.tile);
        EXPECT_EQ(t.kind, c.kind) << c.tile;
        EXPECT_EQ(t.number, c.number) << c.tile;
        EXPECT_EQ(t.typeCode, c.typeCode) << c.tile;
        EXPECT_EQ(t.code, c.code) << c.tile;
        EXPECT_EQ(t.label, c.label) << c.tile;
    }
    EXPECT_EQ(grid.model().tile(9).kind, QWgridModel::Tile::kNone);
    EXPECT_EQ(grid.model().tile(-1).kind, QWgridModel::Tile::kNone);
}

// A bitmap's pixels as its BMP image holds them (rows from the top).
class Pixels {
public:
    explicit Pixels(const QWbitMap& bitmap) : bmp_(bitmap.bmpImage()) {
        if (bmp_.size() < 54) return;
        offset_ = u32(10);
        width_ = static_cast<int>(u32(18));
        height_ = static_cast<int>(u32(22));
        bytesPerPixel_ = u16(28) / 8;
        stride_ = (width_ * bytesPerPixel_ + 3) / 4 * 4;
    }
    // Whether the pixel is dark (its green below half).
    bool dark(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_ || bytesPerPixel_ < 3) return false;
        const size_t at = offset_ + static_cast<size_t>(height_ - 1 - y) * stride_ + static_cast<size_t>(x) * bytesPerPixel_;
        return at + 1 < bmp_.size() && static_cast<uint8_t>(bmp_[at + 1]) < 0x80;
    }

private:
    uint32_t u16(size_t at) const { return uint8_t(bmp_[at]) | uint32_t(uint8_t(bmp_[at + 1])) << 8; }
    uint32_t u32(size_t at) const { return u16(at) | u16(at + 2) << 16; }
    std::string bmp_;
    size_t offset_ = 0;
    int width_ = 0, height_ = 0, bytesPerPixel_ = 0, stride_ = 0;
};

// Each line of a tile shows its text as tall as the text is drawn freely
// in its font, inside the tile's box.
TEST_F(GridViewTest, BothLinesOfATileShowWhole) {
    QWgridView& grid = openGrid();
    constexpr int kFreeTop = 40;
    QWbitMap bitmap(QWgridModel::kTileWidth, 80, GkBitDepth::Screen);
    GkPort port;
    ASSERT_TRUE(port.openOn(bitmap));
    // Tile 1: question 2, "TF" at the left of the second line, no code,
    // its number centred on the first.
    const GkRectangle cell = GkRectangle::fromSize(0, 0, QWgridModel::kTileWidth, QWgridModel::kTileHeight);
    port.clear();
    // The tile's number is drawn in the port's own font: the free copy
    // first, while the port still has it.
    const int numberWidth = port.getTextExtent("2");
    port.setTextColor(GkRgb(0, 0, 0));
    port.text(cell.left + 3, kFreeTop, "2");
    grid.model().drawCell(port, grid.table(), 0, 1, cell);
    port.setFont(grid.model().font());
    const int codeWidth = port.getTextExtent("TF");
    port.setTextColor(GkRgb(0, 0, 0));
    port.text(cell.left + 3, kFreeTop + 20, "TF");
    port.close();
    const int codeLeft = cell.left + 3, numberLeft = (cell.left + cell.right - numberWidth) / 2;
    // The columns of each text but its edge facing the other.
    ASSERT_LE(codeLeft + codeWidth - 1, numberLeft + 1) << "the two lines' columns apart";

    const Pixels pixels(bitmap);
    // Ink inside the tile only (rows above the free texts).
    auto rowsIn = [&](int left, int width, int top, int bottom) {
        int first = 0, last = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < left + width; ++x)
                if (pixels.dark(x, y)) {
                    if (last == 0) first = y;
                    last = y + 1;
                }
        return std::pair<int, int>{first, last};
    };
    const auto code = rowsIn(codeLeft, codeWidth - 1, cell.top + 2, cell.bottom - 2);
    const auto number = rowsIn(numberLeft + 1, numberWidth - 1, cell.top + 2, cell.bottom - 2);
    const auto freeNumber = rowsIn(codeLeft + 1, numberWidth - 1, kFreeTop - 5, kFreeTop + 19);
    const auto freeCode = rowsIn(codeLeft, codeWidth - 1, kFreeTop + 19, 80);
    ASSERT_GT(freeCode.second, freeCode.first);
    ASSERT_GT(freeNumber.second, freeNumber.first);
    EXPECT_EQ(code.second - code.first, freeCode.second - freeCode.first) << "the second line whole";
    EXPECT_EQ(number.second - number.first, freeNumber.second - freeNumber.first) << "the first line whole";
    EXPECT_LE(number.first, code.first) << "the number above the code";
}

TEST_F(GridViewTest, WithoutATestEveryTileIsWhiteAndTheHeadingSaysSo) {
    QWgridView& grid = openGrid();
    EXPECT_EQ(colors(grid), std::vector<uint32_t>(9, QWgridModel::kWhite));
    EXPECT_EQ(grid.headingLine1(), "Chapter 1, Cells, has 7 questions.");
    EXPECT_EQ(grid.headingLine2(), "A test file is not open.");
    // Chapter 2: one question; a chapter without a title.
    host.store.readChapter(host.store.findChapter(chapter2Id));
    grid.relayOut();
    EXPECT_EQ(grid.headingLine1(), "Chapter 2, Organs, has 1 question.");
    const QWchapterEntry chapter = *host.store.currentChapterEntry();
    const int renamed = host.store.renameChapter(chapter.number, chapter.suffix, "");
    ASSERT_GE(renamed, 0);
    host.store.readChapter(renamed);
    EXPECT_EQ(grid.headingLine1(), "Chapter 2, has 1 question.");
}

TEST_F(GridViewTest, WithATestTilesTakeTheirSectionsColoursAndTheHeadingCounts) {
    startTest();
    QWgridView& grid = openGrid();
    EXPECT_EQ(grid.headingLine2(), "Total in section \"Section 1\": 0, in test: 0.");
    ASSERT_TRUE(test->toggleQuestion(0, QWtest::Refresh::Views, nullptr));
    std::vector<uint32_t> want(9, QWgridModel::kWhite);
    want[0] = 0x00FF00;
    EXPECT_EQ(colors(grid), want);
    EXPECT_EQ(grid.headingLine1(), "Chapter 1, Cells, has 7 questions, 1 selected.");
    EXPECT_EQ(grid.headingLine2(), "Total in section \"Section 1\": 1, in test: 1.");
    // The window paints its heading and its tiles, coloured and current.
    grid.table().redraw();
    gk::update(grid.table());
    grid.refreshHeader(true);
}

TEST_F(GridViewTest, ChoosingATileShowsItsItemAndARefusedCommitKeepsTheTile) {
    QWgridView& grid = openGrid();
    EXPECT_EQ(grid.currentTile(), 0);
    ASSERT_TRUE(moveToTile(grid, 7));
    EXPECT_EQ(host.editorLog, (std::vector<std::string>{"commit question 1", "show figure 1"}));
    host.editorLog.clear();
    host.refuseCommit = true;
    EXPECT_FALSE(moveToTile(grid, 2));
    EXPECT_EQ(grid.currentTile(), 7);
    EXPECT_EQ(host.editorLog, std::vector<std::string>{"commit figure 1"});
    host.refuseCommit = false;
    host.editorLog.clear();
    ASSERT_TRUE(moveToTile(grid, 2));
    EXPECT_EQ(host.editorLog, (std::vector<std::string>{"commit figure 1", "show question 3"}));
}

TEST_F(GridViewTest, DoubleClicksSelectAndUnselectWithFigureGroupsWhole) {
    startTest();
    QWgridView& grid = openGrid();
    struct Case {
        int tile;
        std::vector<int> selected;
    } cases[] = {
        {0, {1}},        // a plain question
        {4, {1, 5}},     // a question of a figure that is not strongly linked: itself
        {7, {1}},        // figure 1, part of its group selected: the group leaves
        {7, {1, 5, 6}},  // and comes back whole
        {0, {5, 6}},
        {8, {5, 6, 7}},  // figure 2
    };
    for (const Case& c : cases) {
        const int refreshes = host.inTestBoxRefreshes;
        doubleClickTile(grid, c.tile);
        EXPECT_EQ(selected(), c.selected) << c.tile;
        EXPECT_EQ(host.inTestBoxRefreshes, refreshes + 1);
    }
    // A question of another section is left alone.
    QWblockEntry second;
    test->getSectionInfo(second, QWtest::Section::New);
    test->storeSection(second, QWtest::Section::New);
    ASSERT_EQ(test->header().currentSection, 1);
    doubleClickTile(grid, 6);
    EXPECT_EQ(selected(), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(test->header().blocks[1].questionCount, 0);
    // Without a test a double-click selects nothing.
    host.test = nullptr;
    const int refreshes = host.inTestBoxRefreshes;
    doubleClickTile(grid, 1);
    EXPECT_EQ(host.inTestBoxRefreshes, refreshes);
}

TEST_F(GridViewTest, ReloadGoesToTheFirstTileOrTheLastQuestionAndKeepsTheTileOnResize) {
    QWgridView& grid = openGrid();
    gk::resize(grid, 200, 120);
    ASSERT_TRUE(moveToTile(grid, 5));
    grid.relayOut();
    EXPECT_EQ(grid.currentTile(), 5);
    gk::resize(grid, 320, 200);
    EXPECT_EQ(grid.currentTile(), 5) << "the tile is kept, its cell recomputed";
    grid.reload(host.store.findChapter(chapter2Id));
    EXPECT_EQ(host.store.currentChapterPosition(), host.store.findChapter(chapter2Id));
    EXPECT_EQ(grid.currentTile(), 0);
    QWeditLayout(host.store, [&](QWlayoutRecord& l) { l.startAtLastQuestion = 1; });
    gk::resize(grid, 200, 100);
    grid.reload(host.store.findChapter(chapter1Id));
    EXPECT_EQ(grid.currentTile(), 6) << "the last question";
    EXPECT_EQ(grid.table().firstRow(), grid.table().lastFirstRow());
}

TEST_F(GridViewTest, TheDeleteItemNamesTheCurrentTilesKind) {
    QWgridView& grid = openGrid();
    GkPopupMenu menu;
    for (int i = 0; i < 24; ++i) {
        auto item = std::make_unique<GkMenuItem>();
        item->setText("item");
        item->setDisabled(true);
        menu.addItem(std::move(item));
    }
    grid.setDeleteMenuItem(menu);
    EXPECT_EQ(menu.item(23)->text(), "Delete Question...\tCtrl+D");
    EXPECT_FALSE(menu.item(23)->disabled());
    ASSERT_TRUE(moveToTile(grid, 8));
    grid.setDeleteMenuItem(menu);
    EXPECT_EQ(menu.item(23)->text(), "Delete Figure...\tCtrl+D");
    EXPECT_EQ(menu.item(22)->text(), "item");
}
