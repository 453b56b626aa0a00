// A program-drawn window after its surface scrolled: the widget shows the
// scrolled pixels, and a copy of the pixels taken before a scroll keeps them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWheelEvent>
#include <QWidget>

#include <utility>
#include <vector>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawQt.h"
#include "platform/draw/QWdrawWindow.h"
#include "platform/gui/GkNative.h"
#include "platform/gui/GkNative_p.h"
#include "platform/gui/GkNotifier.h"

namespace {

// Each row's red value equals its row number, so a pixel read back after any scrolls tells which
// row it came from. SetUp paints the rows, scroll moves them, and the tests compare the surface
// with the widget or with a copy.
class ScrolledWindow : public ::testing::Test {
protected:
    void SetUp() override {
        GkNotifier::notifier();
        window = GkNative::create(GkNativeKind::Popup, nullptr, GkRectangle::fromSize(0, 0, 120, 80), 0, "S",
                                  &sink);
        window->show();
        settle();
        client = window->impl()->client;
        surface = qwgui::surfaceOf(window.get());
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use surface
        // without checking it again.
        ASSERT_NE(surface, nullptr);
        // Every row its own colour.
        qwdraw::Context* dc = surface->getContext();
        for (int y = 0; y < surface->size().cy; ++y) {
            // Row 61, for example, gets (61, 194, 183). The product is formed before the mask,
            // which keeps blue within a byte.
            qwdraw::BrushHandle b = qwdraw::createSolidBrush(qwdraw::rgb(y, 255 - y, y * 3 & 0xFF));
            dc->fillRect(qwdraw::Rect{0, y, surface->size().cx, y + 1}, b);
            qwdraw::deleteObject(b);
        }
        surface->releaseContext(dc);
        settle();
    }
    static void settle() {
        // Handling one event can post another, such as a paint after a show, so several rounds are
        // run.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // A negative dy moves the picture up: after scroll(-4), row y shows what row y + 4 showed.
    void scroll(int dy) {
        qwdraw::Context* dc = surface->getContext();
        ASSERT_TRUE(dc->scrollDC(0, dy, nullptr, nullptr, {}, nullptr));
        surface->releaseContext(dc);
    }

    // Declared before window, so it is destroyed after it and the pointer given to create stays
    // good for the window's whole life.
    GkWindowEvents sink;
    std::unique_ptr<GkNative> window;
    QWidget* client = nullptr;
    qwdraw::WindowSurface* surface = nullptr;
};

TEST_F(ScrolledWindow, TheWidgetShowsTheScrolledPixels) {
    // The steps add up to -21. Row 61 passes through rows 54, 47, 50, 30 and 41 to row 40 and
    // never leaves the surface, so its colour survives for the last check.
    for (int dy : {-7, -7, 3, -20, 11, -1}) scroll(dy);
    settle();
    const QImage shown = client->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GE(shown.height(), surface->size().cy);
    for (int y = 0; y < surface->size().cy; ++y)
        for (int x = 0; x < surface->size().cx; x += 17) {
            // A ColorRef holds red in its low byte and a QRgb holds blue there, so the channels
            // are taken apart and put together again. The masks drop alpha.
            const qwdraw::ColorRef c = surface->pixel(x, y);
            ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF)
                << x << "," << y;
        }
    EXPECT_EQ(surface->pixel(0, 40), qwdraw::rgb(61, 194, 183)) << "row 40 shows what row 61 showed";
}

TEST_F(ScrolledWindow, ACopyOfThePixelsTakenBeforeAScrollKeepsThem) {
    scroll(-4);  // from the first scroll on the window scrolls by moving its view
    const QImage before = qwdraw::qt::windowImage(*surface);
    scroll(-4);
    scroll(9);
    // The last four rows were uncovered by the first scroll and hold no painted row, so they are
    // left out. Red alone names the row: before's row 0 must still read 4.
    for (int y = 0; y < surface->size().cy - 4; ++y)
        ASSERT_EQ(qRed(before.pixel(5, y)), (y + 4) & 0xFF) << y;
    // The three scrolls add up to +1, so row 20 shows row 19: (19, 236, 57).
    EXPECT_EQ(surface->pixel(5, 20), qwdraw::rgb(20 + 8 - 9, 255 - 19, 57));
}

}  // namespace

// The wheel over a view moves its own bar, by the system's lines a notch,
// and the view hears of it; over a view without a bar it does nothing.
TEST(ViewWheel, TheWheelMovesTheViewsOwnScrollBar) {
    GkNotifier::notifier();
    // Keeps the notices in order of arrival, so back() is the latest one.
    struct Sink : GkWindowEvents {
        std::vector<std::pair<GkNotice, long>> heard;
        void notice(GkNotice n, long value) override { heard.emplace_back(n, value); }
    } sink;
    GkWindowEvents frameSink;
    // The frame is declared after both sinks and before its views, so the views are destroyed
    // first, then the frame, then the sinks.
    std::unique_ptr<GkNative> frame = GkNative::create(GkNativeKind::Popup, nullptr,
                                                       GkRectangle::fromSize(0, 0, 200, 150), 0, "W", &frameSink);
    std::unique_ptr<GkNative> view = GkNative::create(GkNativeKind::View, frame.get(),
                                                      GkRectangle::fromSize(0, 0, 180, 120),
                                                      kStyleVScroll | kStyleHScroll, "", &sink);
    std::unique_ptr<GkNative> plain =
        GkNative::create(GkNativeKind::View, frame.get(), GkRectangle::fromSize(0, 120, 180, 30), 0, "", &sink);
    for (GkScrollAxis axis : {GkScrollAxis::Vertical, GkScrollAxis::Horizontal}) {
        view->setScrollRange(0, 100, axis);
        view->setScrollSteps(2, 20, axis);
    }
    frame->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // sendEvent delivers before it returns, so the scroll position can be checked straight after
    // the call.
    auto wheel = [](GkNative& target, QPoint angle) {
        QWidget* client = target.impl()->client;
        const QPointF at(10, 10);
        QWheelEvent e(at, client->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(client, &e);
    };
    // The line step set above is 2, so at three lines a notch the bar moves by 6.
    const int notch = 2 * QApplication::wheelScrollLines();
    wheel(*view, QPoint(0, -120));  // one notch towards the user: down
    EXPECT_EQ(view->scrollPosition(GkScrollAxis::Vertical), notch);
    ASSERT_FALSE(sink.heard.empty());
    EXPECT_EQ(sink.heard.back(), std::make_pair(GkNotice::Scrolled, long(notch)));
    wheel(*view, QPoint(0, 120));
    EXPECT_EQ(view->scrollPosition(GkScrollAxis::Vertical), 0);
    wheel(*view, QPoint(-120, 0));
    EXPECT_EQ(view->scrollPosition(GkScrollAxis::Horizontal), notch);
    EXPECT_EQ(view->scrollPosition(GkScrollAxis::Vertical), 0);
    EXPECT_EQ(sink.heard.back(), std::make_pair(GkNotice::HScrolled, long(notch)));
    // Both views report to the same sink, so a notice from the plain view would raise this count.
    const size_t heard = sink.heard.size();
    wheel(*plain, QPoint(0, -120));
    EXPECT_EQ(sink.heard.size(), heard);
}
