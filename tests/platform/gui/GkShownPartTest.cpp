// A program-drawn child window far taller than its parent (a text view as
// tall as a long text, inside a page that shows a screenful) keeps pixels
// for about what shows, not for the whole window, and still shows what its
// paint calls draw wherever it is moved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawQt.h"
#include "platform/draw/QWdrawWindow.h"
#include "platform/gui/GkNative.h"
#include "platform/gui/GkNative_p.h"
#include "platform/gui/GkNotifier.h"

namespace {

constexpr int kShown = 80;         // the parent's client height
constexpr int kTall = 200000;      // the child's height
constexpr int kWidth = 100;

qwdraw::ColorRef rowColor(int y) { return qwdraw::rgb(y & 0xFF, (y >> 8) & 0xFF, (y >> 16) & 0xFF); }

// Paints every row of the area in its own colour.
class RowPainter : public GkWindowEvents {
public:
    GkNative* child = nullptr;
    bool paint(const GkRectangle& area) override {
        qwdraw::Context* dc = qwgui::paintContext(child);
        for (int y = area.top; y < area.bottom; ++y) {
            qwdraw::BrushHandle b = qwdraw::createSolidBrush(rowColor(y));
            dc->fillRect(qwdraw::Rect{area.left, y, area.right, y + 1}, b);
            qwdraw::deleteObject(b);
        }
        return true;
    }
};

class ShownPart : public ::testing::Test {
protected:
    void SetUp() override {
        GkNotifier::notifier();
        parent = GkNative::create(GkNativeKind::Popup, nullptr, GkRectangle::fromSize(0, 0, kWidth, kShown), 0, "P",
                                  &parentSink);
        parent->show();
        child = GkNative::create(GkNativeKind::View, parent.get(), GkRectangle::fromSize(0, 0, kWidth, kTall), 0, "",
                                 &painter);
        painter.child = child.get();
        child->show();
        settle();
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // The child's top at -top in the parent, as a page scrolled by top.
    void scrollTo(int top) {
        child->setFrame(GkRectangle::fromSize(0, -top, kWidth, kTall));
        settle();
    }
    // What the parent shows, row by row, is the child's rows from top on.
    void expectShowsRowsFrom(int top) {
        const QImage shown =
            parent->impl()->client->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_GE(shown.height(), kShown);
        for (int y = 0; y < kShown; y += 7) {
            const qwdraw::ColorRef c = rowColor(top + y);
            ASSERT_EQ(shown.pixel(kWidth / 2, y) & 0xFFFFFF, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF)
                << "row " << y << " of the parent, scrolled to " << top;
        }
    }
    // Rows of pixels the child's surface keeps.
    int keptRows() { return qwdraw::qt::windowImage(*qwgui::surfaceOf(child.get())).height(); }

    GkWindowEvents parentSink;
    RowPainter painter;
    std::unique_ptr<GkNative> parent, child;
};

TEST_F(ShownPart, ATallChildKeepsPixelsForAboutWhatShows) {
    EXPECT_EQ(qwgui::surfaceOf(child.get())->size().cy, kTall);
    EXPECT_LE(keptRows(), 3 * kShown);
    expectShowsRowsFrom(0);
    for (int top : {150000, 150030, 150000 - 70, 7, kTall - kShown}) {
        SCOPED_TRACE(top);
        scrollTo(top);
        EXPECT_LE(keptRows(), 3 * kShown);
        expectShowsRowsFrom(top);
    }
}

}  // namespace
