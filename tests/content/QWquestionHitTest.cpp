// A question in an editor: clicks reach the item under them, and an element
// moved by a height change has the label in front of it painted again.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bank/QWqBank.h"
#include "content/QWinsetPage.h"
#include "content/QWitemView.h"
#include "content/QWquestion.h"
#include "resources/QWpageMetrics.h"
#include "tests/content/QWquestionFixture.h"
#include "tests/support/QWbankEdits.h"

namespace {

// An editor that takes every request and does nothing: the views are not
// passive, so that their clicks come through.
struct IdleEditor : QWitemEditor {
    QWitemView* currentItemView() const override { return nullptr; }
    void setCurrentItemView(QWitemView*) override {}
    void itemViewGone(QWitemView*) override {}
    bool wholeQuestionMode() const override { return false; }
    void setWholeQuestionMode(bool) override {}
    void reflowCurrent(int32_t) override {}
    void scrollDelta(vlDocRef, int32_t& dx, int32_t& dy) override { dx = dy = 0; }
    void nextField(bool) override {}
    void removeItem(int, int) override {}
    void pageFocusChanged(bool) override {}
    void activateCurrentItem() override {}
    void saveAndStep(bool) override {}
    bool handleKey(int, int) override { return false; }
    void enableToolButtons(bool) override {}
    bool loadItem(int) override { return false; }
    void cutItem() override {}
    void copyItem() override {}
    void deleteItem() override {}
    GkMenu* menuBar() const override { return nullptr; }
    const GkMouseCursor* textCursor() const override { return nullptr; }
    GkWindow* dialogParent() const override { return nullptr; }
};

// Records where it was clicked and returns true, meaning the click was taken. The points are kept
// so that a test can check both which view was reached and the coordinates it was given.
struct FakeView : QWitemView {
    explicit FakeView(QWitemEditor* editor) { editor_ = editor; }
    bool onMouseDown(const GkPoint& where, int) override {
        clicks.push_back(where);
        return true;
    }
    std::vector<GkPoint> clicks;
};

// Has a scroll position that the test sets directly and keeps the invalidated rectangles in the
// order they arrive, which the repaint test relies on to find one element's strip.
struct FakePage : QWinsetPage {
    int32_t scrollX() const override { return sx; }
    int32_t scrollY() const override { return sy; }
    void invalidate(const GkRectangle& area) override { areas.push_back(area); }
    QWitemView* makeItemView(QWqItem&) override { return nullptr; }
    void disposeItemView(QWitemView*) override {}
    int32_t sx = 0, sy = 0;
    std::vector<GkRectangle> areas;
};

class QuestionHitTest : public QuestionTest {
protected:
    // A multiple-choice question of six choices in three columns, each item
    // with a view of its own.
    void build(QWquestion& q) {
        // The choice count is set before the question is made, since the six choices below need
        // elements 1 to 6 to exist.
        QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.mcChoiceCount = 6; });
        newQuestion(q, 1, kTypeMultipleChoice);
        fillChoices(q, {"one", "two", "three", "four", "five", "six"}, "A");
        // Three columns put choices 1 to 3 in the first row and 4 to 6 in the second; the click
        // table counts on this.
        q.setLayoutOption(3);
        q.layoutQuestion(1, 0, nullptr);
        views.clear();
        for (int p = 0; p < q.elementCount(); ++p) {
            views.push_back(std::make_unique<FakeView>(&editor));
            // The item gets a bare pointer while views keeps ownership, so a view must not be
            // dropped while a question still in use points to it.
            q.getElement(p)->getItem(0)->setView(views.back().get());
        }
        q.setInsetPage(&page);
    }

    IdleEditor editor;
    std::vector<std::unique_ptr<FakeView>> views;
    FakePage page;
};

// A label has no item of its own. A click on it goes to the nearest item starting at or left of
// the point in that row, and the first column's own label falls back to the first column.
TEST_F(QuestionHitTest, AClickGoesToTheItemUnderItAndLabelAreasToTheLeftNeighbour) {
    newBank();
    QWquestion q(bank.get());
    build(q);
    page.sx = 5;
    page.sy = 30;
    const QWqElement* c1 = q.getElement(1);
    const QWqElement* c2 = q.getElement(2);
    const QWqElement* c4 = q.getElement(4);
    // These three checks establish the grid that the cases assume: 1 and 2 side by side, 4 in a
    // lower row.
    ASSERT_LT(c1->x(), c2->x());
    ASSERT_EQ(c1->y(), c2->y());
    ASSERT_GT(c4->y(), c1->y());
    struct Case {
        const char* what;
        int32_t x, y;   // on the page, unscrolled
        int element;    // -1: nothing takes it
    };
    // Two pixels below the top of a row, so that the point lies inside the row rather than on its
    // edge.
    const int32_t row1 = c1->y() + 2, row2 = c4->y() + 2;
    const Case cases[] = {
        {"stem text", q.getElement(0)->x() + 10, q.getElement(0)->y() + 1, 0},
        {"first column", c1->x() + 3, row1, 1},
        {"first column's label, left of it", c1->x() - 3, row1, 1},
        {"second column", c2->x() + 1, row1, 2},
        {"second column's label area", c2->x() - 1, row1, 1},
        {"far into the first column's text", c1->x() + 1, row1, 1},
        {"second row, second column", c2->x() + 4, row2, 5},
        {"second row, label of the third column", q.getElement(3)->x() - 2, row2, 5},
        {"above everything", 0, q.getElement(0)->y() - 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clicks from the case before would otherwise spoil the check that exactly one arrived.
        for (auto& v : views) v->clicks.clear();
        // hitTest takes window coordinates. With scroll 5 and 30, the page point (100, 200) is
        // passed as (95, 170).
        QWqItem* took = q.hitTest(c.x - page.sx, c.y - page.sy);
        if (c.element < 0) {
            EXPECT_EQ(took, nullptr);
            continue;
        }
        const QWqItem* expected = q.getElement(c.element)->getItem(0);
        ASSERT_EQ(took, expected);
        const FakeView& v = *views[static_cast<size_t>(c.element)];
        ASSERT_EQ(v.clicks.size(), 1u);
        // The view gets the point relative to its item's corner, with the scroll taken out again.
        // For a click on a label left of the item, x is negative: 3 pixels left arrives as -3.
        EXPECT_EQ(v.clicks[0].x, c.x - expected->x());
        EXPECT_EQ(v.clicks[0].y, c.y - expected->y());
    }
}

// Runs once with the left margin hidden and once shown, because the strip's left edge depends on
// that setting.
TEST_F(QuestionHitTest, AMovedElementHasItsLabelStripRepainted) {
    for (bool marginShown : {false, true}) {
        SCOPED_TRACE(marginShown);
        newBank();
        views.clear();
        QWquestion q(bank.get());
        build(q);
        // Changed after build has laid the question out, so the strip must follow the setting in
        // force at the time of the reflow.
        QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.showLeftMargin = marginShown ? 1 : 0; });
        page.sx = 4;
        page.sy = 10;
        // Drops whatever was invalidated earlier, so that the count and the index below refer to
        // the reflow alone.
        page.areas.clear();
        int at = 0;
        while (q.getElement(at)->kind() != kElementAnswer) ++at;
        const QWqElement* answer = q.getElement(at);
        // Taken before the reflow, because answer points at the live element and its y changes.
        const int32_t top = answer->y(), height = answer->height(), x = answer->x();
        // The stem grows: every later element moves (the last first) and
        // repaints its strip.
        q.reflow(0, 0, 6);
        ASSERT_EQ(answer->y(), top + 6);
        // The stem itself stays put, hence one area fewer than there are elements. As the last
        // element comes first, element p is at index count - 1 - p: with nine elements the answer
        // at 7 has index 1, behind the explanation at 0.
        ASSERT_EQ(page.areas.size(), static_cast<size_t>(q.elementCount() - 1));
        const GkRectangle& strip = page.areas[static_cast<size_t>(q.elementCount() - 1 - at)];
        const QWpageMetrics& m = q.metrics();
        // With the margin shown the strip starts one printer unit inside the printable page,
        // converted to screen pixels; hidden, it starts at the page's edge.
        const int32_t left = marginShown ? m.printerToScreen(m.printablePage().left + 1) : 0;
        EXPECT_EQ(strip.left, left - page.sx);
        // The strip stops where the element's text begins, so it covers the label area and not the
        // item.
        EXPECT_EQ(strip.right, x - page.sx);
        EXPECT_EQ(strip.top, top - page.sy);
        // From the old top to the new bottom: the strip spans both positions, which clears the old
        // label as well as painting the new one. An element 20 high moved from 100 to 106 gives
        // 100 to 126, less the scroll.
        EXPECT_EQ(strip.bottom, top + 6 + height - page.sy);
    }
}

}  // namespace
