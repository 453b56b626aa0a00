/*
 * Builds and shows a small modal window with a bar, and on request a message and a button, then
 * redraws the bar as an operation reports its counts. build registers the window as the notifier's
 * modal popup and the destructor withdraws it. Pending events are dispatched from setProgress,
 * which lets a click reach stopPressed; that just sets a flag, so the operation has to poll
 * stopped() itself.
 */
#include "dialogs/QWprogressWindow.h"

#include <algorithm>
#include <memory>

#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkScreen.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"

GK_DEFINE_CLASS(QWprogressWindow, GkPopupWindow)

QWprogressWindow::QWprogressWindow(GkWindow*, std::string_view title, const char* buttonText, int positionCode,
                                   const char* message) {
    build(title, buttonText, positionCode, message);
}

QWprogressWindow::QWprogressWindow(GkWindow*, std::string_view title, const char* buttonText, int positionCode) {
    build(title, buttonText, positionCode, nullptr);
}

void QWprogressWindow::build(std::string_view title, const char* buttonText, int positionCode,
                             const char* message) {
    setTitle(std::string(title));
    int W = 310, H = 58;
    barTop_ = 8;
    frame().set(0, 0, W, H);
    gk::realize(*this);
    unsigned face = gk::buttonFaceColor();
    gk::setBackground(*this, face);

    if (message) {
        auto text = std::make_unique<GkTextBox>();
        text->setText(message);
        text->setAlignment(GkTextBox::kCentred);
        text->setStyle(GkWindow::kAlignCentre);
        message_ = static_cast<GkTextBox*>(addChild(std::move(text)));
        gk::realize(*message_);
        // A long message widens the window beyond 310, so W must be final before the button is
        // centred and the bar length derived.
        W = std::max(310, gk::textWidth(*message_, message) + 40);
        gk::setFrame(*message_, GkRectangle::fromSize(0, 4, W, 18));
        gk::setBackground(*message_, face);
        barTop_ += 22;
        H += 22;
    }
    if (buttonText) {
        auto b = std::make_unique<GkPushButton>();
        b->setText(buttonText);
        b->setClient(this);
        b->clickCallback().set(GkMember(&QWprogressWindow::stopPressed));
        button_ = static_cast<GkPushButton*>(addChild(std::move(b)));
        gk::realize(*button_);
        int width = gk::textWidth(*button_, buttonText) + 38;
        gk::setFrame(*button_, GkRectangle::fromSize((W - width) / 2, barTop_ + 20, width, 24));
        H += 27;
    }
    // The bar starts at x = 7, so a window 310 wide has a bar of 291 pixels and 12 pixels to its
    // right.
    barLength_ = static_cast<int16_t>(W - 19);
    int SW = GkScreen::width(), SH = GkScreen::height();
    gk::setFrame(*this, GkRectangle::fromSize((SW - W) / 2, topFor(positionCode, SH, H), W, H));
    built_ = true;
    GkNotifier::notifier().setModalPopup(this);
    gk::show(*this);
    gk::update(*this);
}

QWprogressWindow::~QWprogressWindow() {
    if (!built_) return;
    GkNotifier& n = GkNotifier::notifier();
    // Another window may have become the modal popup since; its registration must stay.
    if (n.modalPopup() == this) n.setModalPopup(nullptr);
    gk::hide(*this);
}

int QWprogressWindow::fillFor(int barLength, int64_t done, int64_t total) {
    // This test comes first, so 0 of 0 gives a full bar. Otherwise the length rounds down: 1 of 3
    // on a bar of 291 gives 97.
    if (done >= total) return barLength;
    if (done <= 0 || total <= 0) return 0;
    int64_t c = static_cast<int64_t>(barLength) * done / total;
    return static_cast<int>(std::clamp<int64_t>(c, 0, barLength));
}

// The hundreds digit adds a message line's height, the tens digit a button's, and the units count
// the windows above. Code 101 on a screen 768 high: base 58 + 22 = 80, u = 80, top 80 + 688 / 4 =
// 252.
int QWprogressWindow::topFor(int n, int SH, int h) {
    if (n == 0) return (SH - h) / 4;
    int base = 58;
    if (n >= 100) {
        base += 22;
        n %= 100;
    }
    if (n >= 10) {
        base += 27;
        n %= 10;
    }
    int u = n * base;
    return u + (SH - u) / 4;
}

void QWprogressWindow::setProgress(int32_t done, int32_t total) {
    int c = fillFor(barLength_, done, total);
    if (c == filled_) return;
    // A pending click on Stop runs now; the other windows get no input.
    GkNotifier::notifier().dispatchPending();
    // The strip between the old and new ends is repainted, whichever way the bar moved.
    int from = std::min<int>(filled_, c), to = std::max<int>(filled_, c);
    filled_ = static_cast<int16_t>(c);
    GkRectangle strip{from + 7, barTop_, to + 7, barTop_ + 12};
    gk::invalidate(*this, &strip);
    gk::update(*this);
}

bool QWprogressWindow::stopPressed(GkObject*) {
    stop_ = 1;
    return true;
}

bool QWprogressWindow::closeRequested() {
    // Without a button the operation offers no stop, so closing leaves the flag alone.
    if (button_) stop_ = 1;
    return true;
}

bool QWprogressWindow::paint(const GkRectangle&) {
    GkPort port;
    if (!port.openOn(*this)) return false;
    port.setPen(GkPen{});
    port.setBrush(GkBrush{0, true});
    port.frame(GkRectangle::fromSize(6, barTop_ - 1, barLength_ + 2, 14));
    if (filled_ != 0) port.fill(GkRectangle::fromSize(7, barTop_, filled_, 12), barBrush_);
    port.close();
    return true;
}
