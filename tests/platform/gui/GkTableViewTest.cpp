// The kit's table view: moves with their hooks (and a refused move),
// double-clicks, hit testing below the headers, scrolling by rows and
// columns, and a layout read again after the model changed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkTableView.h"

namespace {

// Rows 20 high, columns 50 wide; records what it was asked to draw.
class GridModel : public GkTableModel {
public:
    // These counts are open for a test to change under a living view. The view goes by the layout
    // it has already read, so a change has to be followed by forgetLayout before anything is
    // expected of it.
    int rows = 10, columns = 6;
    std::vector<std::string> drawn;
    int rowHeight(int) const override { return 20; }
    int columnWidth(int) const override { return 50; }
    int rowCount() const override { return rows; }
    int columnCount() const override { return columns; }
    void drawCell(GkPort&, const GkTableView&, int row, int column, const GkRectangle&) override {
        // Cells and row headers go into one list, as "4,0" and "r4", so a test can check the order
        // of the drawing as well as what was drawn.
        drawn.push_back(std::to_string(row) + "," + std::to_string(column));
    }
    void drawRowHeader(GkPort&, const GkTableView&, int row, const GkRectangle&) override {
        drawn.push_back("r" + std::to_string(row));
    }
};

class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        GkNotifier::notifier();
        window = std::make_unique<GkPopupWindow>();
        window->frame().set(0, 0, 400, 300);
        ASSERT_TRUE(gk::realize(*window));
        gk::show(*window);
    }
    // A view of width x height with a 30-pixel row header and a 10-pixel
    // column header; the hooks log what they hear.
    GkTableView& makeView(int width, int height, uint16_t style = GkWindow::kVerticalScroll) {
        // The view gets a bare pointer to the model. The model member is declared before the
        // window, so it is destroyed after the window and the view in it.
        auto v = std::make_unique<GkTableView>(&model, GkRectangle::fromSize(0, 0, width, height), style);
        // The unique_ptr moves into the window, which leaves view as a borrowed pointer, good only
        // while the window lives.
        view = static_cast<GkTableView*>(window->addChild(std::move(v)));
        EXPECT_TRUE(gk::realize(*view));
        gk::resize(*view, width, height);
        view->setRowHeaderWidth(30);
        view->setColumnHeaderHeight(10);
        // The hooks go in after the sizing, so the log starts with what the test itself does.
        view->onCellEntered([this](int r, int c) { log.push_back("enter " + cell(r, c)); });
        view->onCellDoubleClicked([this](int r, int c) { log.push_back("double " + cell(r, c)); });
        // The answer of this hook decides whether a move goes on. It logs before it answers, so a
        // refused move still leaves its "leave" line.
        view->onCellLeft([this](int r, int c) {
            log.push_back("leave " + cell(r, c));
            return !refuse;
        });
        return *view;
    }
    static std::string cell(int r, int c) { return std::to_string(r) + "," + std::to_string(c); }

    GridModel model;
    std::unique_ptr<GkPopupWindow> window;
    GkTableView* view = nullptr;
    std::vector<std::string> log;
    bool refuse = false;
};

}  // namespace

TEST_F(TableViewTest, AMoveLeavesTheOldCellThenEntersTheNewAndARefusalKeepsTheOld) {
    // The headers leave 300 x 200 pixels, which is 6 columns of 50 and 10 rows of 20: the whole
    // table fits and nothing scrolls here.
    GkTableView& v = makeView(330, 210);
    ASSERT_EQ(v.currentRow(), 0);
    EXPECT_TRUE(v.moveTo(2, 3));
    EXPECT_EQ(log, (std::vector<std::string>{"leave 0,0", "enter 2,3"}));
    log.clear();
    EXPECT_TRUE(v.moveTo(2, 3)) << "the current cell again";
    EXPECT_TRUE(log.empty());
    refuse = true;
    // The old cell is asked first; its refusal ends the move before an "enter" and makes moveTo
    // return false.
    EXPECT_FALSE(v.moveTo(4, 1));
    EXPECT_EQ(log, std::vector<std::string>{"leave 2,3"});
    EXPECT_EQ(v.currentRow(), 2);
    EXPECT_EQ(v.currentColumn(), 3);
    log.clear();
    v.doubleClick(4, 1);
    EXPECT_EQ(log, std::vector<std::string>{"leave 2,3"}) << "a refused move is no double-click";
    refuse = false;
    log.clear();
    // Rows run from 0 to 9, so 10 is the first one outside. The range is checked before the old
    // cell is asked, or the log would hold a "leave".
    EXPECT_FALSE(v.moveTo(10, 0));
    EXPECT_FALSE(v.moveTo(0, -1));
    EXPECT_TRUE(log.empty()) << "cells outside the table";
    v.doubleClick(4, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"leave 2,3", "enter 4,1", "double 4,1"}));
}

TEST_F(TableViewTest, ClicksAndKeysReachTheCellUnderThemBelowTheHeaders) {
    GkTableView& v = makeView(330, 210);
    // Cell 0,0 covers x 30 to 79 and y 10 to 29, so (79, 29) is its last pixel and (80, 30) the
    // first of cell 1,1. For (329, 209), 299 / 50 gives column 5 and 199 / 20 gives row 9.
    struct Case {
        GkPoint where;
        bool onCell;
        int row, column;
    } cases[] = {
        {{29, 50}, false, 0, 0},  // the row header
        {{100, 9}, false, 0, 0},  // the column header
        {{30, 10}, true, 0, 0},   {{79, 29}, true, 0, 0}, {{80, 30}, true, 1, 1},
        {{329, 209}, true, 9, 5}, // the last pixel of the last cell
    };
    for (const Case& c : cases) {
        int row = -1, column = -1;
        EXPECT_EQ(v.cellAt(c.where, row, column), c.onCell) << c.where.x << "," << c.where.y;
        if (c.onCell) {
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(column, c.column);
        }
    }
    EXPECT_EQ(v.cellRect(1, 1), GkRectangle::fromSize(80, 30, 50, 20));
    gk::postMouse(v, gk::MouseAction::Down, {85, 35});
    gk::postMouse(v, gk::MouseAction::Up, {85, 35});
    gk::postMouse(v, gk::MouseAction::DoubleClick, {85, 35});
    GkNotifier::notifier().dispatchPending();
    // The press already moved to 1,1, so the double-click finds that cell current and adds only
    // its own line.
    EXPECT_EQ(log, (std::vector<std::string>{"leave 0,0", "enter 1,1", "double 1,1"}));
    log.clear();
    EXPECT_TRUE(v.key(kVkDown, 0));
    EXPECT_TRUE(v.key(kVkEnd, 0));
    // End goes to the last cell of the table, 9,5, not to the end of row 2.
    EXPECT_EQ(log, (std::vector<std::string>{"leave 1,1", "enter 2,1", "leave 2,1", "enter 9,5"}));
}

TEST_F(TableViewTest, ScrollingKeepsTheFirstRowWithinTheTableAndTheCurrentCellInView) {
    // Room for 5 of the 10 rows: the last first row is 5.
    GkTableView& v = makeView(330, 110);
    EXPECT_EQ(v.visibleRows(), 5);
    EXPECT_EQ(v.lastFirstRow(), 5);
    EXPECT_TRUE(gk::viewScroll(v, GkScrollAxis::Vertical).shown);
    v.setFirstRow(99);
    // The limit is the last row, 9, not lastFirstRow(), which is 5; rows 5 to 8 may also stand
    // first, with empty space below the table.
    EXPECT_EQ(v.firstRow(), 9) << "clamped to the rows";
    v.setFirstRow(-3);
    EXPECT_EQ(v.firstRow(), 0);
    EXPECT_TRUE(v.moveTo(7, 0));
    // Five rows fit, so with row 7 last in view the first is 7 - 5 + 1 = 3.
    EXPECT_EQ(v.firstRow(), 3) << "the row moved to becomes the last in view";
    EXPECT_TRUE(v.moveTo(1, 0));
    // Row 1 lies above the first row, 3, so the view scrolls up just far enough to put it at the
    // top.
    EXPECT_EQ(v.firstRow(), 1);
    EXPECT_TRUE(v.cellRect(0, 0).empty()) << "scrolled out of view";

    model.rows = 3;
    v.forgetLayout();
    EXPECT_EQ(v.rowCount(), 3);
    EXPECT_EQ(v.currentRow(), 1);
    EXPECT_EQ(v.firstRow(), 1) << "still a row of the table";
    // Three rows need 60 of the 100 pixels, but with row 1 first, row 0 is out of view and the bar
    // has to stay.
    EXPECT_TRUE(gk::viewScroll(v, GkScrollAxis::Vertical).shown) << "the bar scrolls back";
    v.setFirstRow(0);
    EXPECT_FALSE(gk::viewScroll(v, GkScrollAxis::Vertical).shown) << "everything fits";
    model.rows = 0;
    v.forgetLayout();
    EXPECT_EQ(v.currentRow(), -1) << "no cells, no current cell";
    EXPECT_FALSE(v.moveTo(0, 0));
}

TEST_F(TableViewTest, OnlyTheRowsInViewAreDrawnWithTheirHeaders) {
    GkTableView& v = makeView(330, 60);  // 2.5 rows in view
    v.setFirstRow(4);
    // Drops what earlier drawing recorded, so the list holds this one update.
    model.drawn.clear();
    gk::update(v);
    std::vector<std::string> want;
    for (int r : {4, 5, 6}) {  // the third row shows in part
        want.push_back("r" + std::to_string(r));
        for (int c = 0; c < 6; ++c) want.push_back(cell(r, c));
    }
    EXPECT_EQ(model.drawn, want);
}
