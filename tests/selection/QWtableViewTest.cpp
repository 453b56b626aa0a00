// The chapter views' table view: header sizes applied only when given, the
// current cell placed without the hooks, row scrolling within the table and
// the fix-up of a first row the table no longer needs.
#include <gtest/gtest.h>

#include <memory>

#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "selection/QWtableView.h"

namespace {

class Tiles : public GkTableModel {
public:
    int rows = 20;
    int rowHeight(int) const override { return 24; }
    int columnWidth(int) const override { return 34; }
    int rowCount() const override { return rows; }
    int columnCount() const override { return 4; }
};

class QWtableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        GkNotifier::notifier();
        window = std::make_unique<GkPopupWindow>();
        window->frame().set(0, 0, 300, 300);
        ASSERT_TRUE(gk::realize(*window));
        gk::show(*window);
        // Room for 5 rows of tiles.
        auto v = std::make_unique<QWtableView>(&model, GkRectangle::fromSize(0, 0, 136, 120), 0);
        view = static_cast<QWtableView*>(window->addChild(std::move(v)));
        ASSERT_TRUE(gk::realize(*view));
        gk::resize(*view, 136, 120);
        view->onCellEntered([this](int, int) { ++hooks; });
        view->onCellLeft([this](int, int) { return ++hooks > 0; });
    }
    Tiles model;
    std::unique_ptr<GkPopupWindow> window;
    QWtableView* view = nullptr;
    int hooks = 0;
};

}  // namespace

TEST_F(QWtableViewTest, HeaderSizesChangeOnlyWhenGiven) {
    view->setHeaderSizes(40, 12);
    view->setHeaderSizes(-1, 0);
    EXPECT_EQ(view->rowHeaderWidth(), 40);
    EXPECT_EQ(view->columnHeaderHeight(), 0);
    view->setHeaderSizes(26 + 6, -1);
    EXPECT_EQ(view->rowHeaderWidth(), 32);
    EXPECT_EQ(view->columnHeaderHeight(), 0);
}

TEST_F(QWtableViewTest, TheCurrentCellIsPlacedWithoutHooksAndScrolledIntoView) {
    view->setCurrentCell(12, 3);
    EXPECT_EQ(hooks, 0);
    EXPECT_EQ(view->currentRow(), 12);
    EXPECT_EQ(view->currentColumn(), 3);
    EXPECT_EQ(view->firstRow(), 8) << "row 12 the last in view";
    view->setCurrentCell(40, 0);
    EXPECT_EQ(view->currentRow(), 12) << "no such row";
}

TEST_F(QWtableViewTest, RowsScrollWithinTheTableAndAFirstRowBeyondTheLastScrollsBack) {
    struct Case {
        int delta, first;
    } cases[] = {{3, 3}, {-1, 2}, {-10, 0}, {100, 19}};
    for (const Case& c : cases) {
        view->scrollRows(c.delta);
        EXPECT_EQ(view->firstRow(), c.first) << c.delta;
    }
    // The chapter shrank to 6 rows: row 19 is gone, and 1 is the first row
    // that shows the last one at the bottom.
    model.rows = 6;
    view->relayout();
    EXPECT_EQ(view->firstRow(), 1);
    model.rows = 3;
    view->relayout();
    EXPECT_EQ(view->firstRow(), 0);
}
