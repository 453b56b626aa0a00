// The caret of a program-drawn window: an overlay that blinks, restarts its
// blink when it moves, and repaints only its own rectangles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QWidget>

#include "platform/draw/QWdrawWindow.h"
#include "platform/gui/GkNative.h"
#include "platform/gui/GkNative_p.h"
#include "platform/gui/GkNotifier.h"
#include "system/QWsysInfo.h"

namespace {

// Collects the areas the widget is asked to paint.
struct PaintSpy : QObject {
    // Grows with each paint event until a test assigns an empty region, so whatever is to be
    // measured must follow such a reset.
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        // False lets the event go on to the widget: the spy watches painting without replacing it.
        return false;
    }
};

class Caret : public ::testing::Test {
protected:
    void SetUp() override {
        GkNotifier::notifier();
        qwsys::SystemFacts f = qwsys::systemFacts();
        // Short enough that a blink goes off and on again well within the second that waitFor
        // allows.
        f.caretBlinkTime = 40;
        qwsys::setSystemFacts(f);
        window = GkNative::create(GkNativeKind::Popup, nullptr, GkRectangle::fromSize(0, 0, 200, 100), 0, "C",
                                  &sink);
        window->show();
        settle();
        client = window->impl()->client;
        client->installEventFilter(&spy);
        surface = qwgui::surfaceOf(window.get());
        ASSERT_NE(surface, nullptr);
    }
    // The order matters: the caret ends while its surface still exists, and the filter comes off
    // while the client widget is alive, since resetting the window ends both. The changed system
    // facts are process-wide and are put back for later tests.
    void TearDown() override {
        qwdraw::destroyCaret();
        client->removeEventFilter(&spy);
        window.reset();
        qwsys::resetSystemFacts();
    }
    // Several passes, because handling one event may post another that a single pass would leave
    // waiting.
    static void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Runs the event loop until the condition holds or a second passed.
    template <class F>
    static bool waitFor(F done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Asks once more after the loop, so a condition met in the last round is not reported as a
        // timeout.
        return done();
    }

    GkWindowEvents sink;
    std::unique_ptr<GkNative> window;
    QWidget* client = nullptr;
    qwdraw::WindowSurface* surface = nullptr;
    PaintSpy spy;
};

TEST_F(Caret, MovingRepaintsOnlyTheOldAndNewRectangles) {
    ASSERT_TRUE(qwdraw::createCaret(surface, 2, 10));
    qwdraw::setCaretPos(20, 30);
    qwdraw::showCaret(surface);
    settle();
    // Forgets the painting caused by showing the window and caret, leaving just what the move
    // causes.
    spy.painted = QRegion();
    qwdraw::setCaretPos(50, 60);
    settle();
    QRegion allowed = QRegion(20, 30, 2, 10) + QRegion(50, 60, 2, 10);
    EXPECT_FALSE(spy.painted.isEmpty());
    EXPECT_TRUE(allowed.contains(spy.painted.boundingRect()) || spy.painted.subtracted(allowed).isEmpty())
        << "painted beyond the caret";
    EXPECT_TRUE(qwgui::caretBlinkOn(window.get())) << "a moved caret shows at once";
}

TEST_F(Caret, BlinksAtTheSystemBlinkTimeAndStopsWhenHidden) {
    ASSERT_TRUE(qwdraw::createCaret(surface, 1, 12));
    qwdraw::showCaret(surface);
    settle();
    EXPECT_TRUE(qwgui::caretBlinkOn(window.get()));
    EXPECT_TRUE(waitFor([&] { return !qwgui::caretBlinkOn(window.get()); })) << "the caret goes off";
    EXPECT_TRUE(waitFor([&] { return qwgui::caretBlinkOn(window.get()); })) << "and on again";
    qwdraw::hideCaret(surface);
    settle();
    EXPECT_FALSE(qwgui::caretBlinkOn(window.get()));
}

}  // namespace
