// Scroll bars: a scroll bar control, and the scroll bars of a view (along
// its right and bottom), both reached through the peer's scroll calls.
#include <QScrollBar>

#include <algorithm>

#include "platform/gui/GkNativeParts_p.h"

namespace qwgui {

// The bar's direction comes from the frame's shape: 200 by 16 lies across, while 16 by 200, or a
// square, stands upright.
void makeScrollBar(const NativeMaking& m) {
    GkNative* p = m.peer;
    auto* s = new Control<QScrollBar>(p, m.frame.width() > m.frame.height() ? Qt::Horizontal : Qt::Vertical, m.under);
    s->setRange(0, 0);
    // Qt also emits valueChanged for changes the program makes, so the setters below raise
    // programmatic around their calls.
    QObject::connect(s, &QScrollBar::valueChanged, s, [p, s](int v) { signalNotice(p, s, GkNotice::Scrolled, v); });
    m.d->outer = m.d->client = s;
}

}  // namespace qwgui

using namespace qwgui;

namespace {
// A scroll bar control is its own outer widget, so the axis is ignored for it. Otherwise the
// view's bar for that axis is taken, null when there is none, which callers must check.
QScrollBar* barOf(const GkNative::Impl* d, GkScrollAxis axis) {
    if (auto* s = qobject_cast<QScrollBar*>(d->outer.data())) return s;
    return axis == GkScrollAxis::Vertical ? d->vbar.data() : d->hbar.data();
}
}  // namespace

void GkNative::setScrollRange(int minimum, int maximum, GkScrollAxis axis) {
    if (QScrollBar* s = barOf(impl_.get(), axis)) {
        impl_->programmatic = true;
        // A maximum below the minimum is raised to it: 10 and 5 give 10 to 10. Qt pulls the value
        // into the new range at once (80 becomes 50 under 0 to 50), hence the flag.
        s->setRange(minimum, std::max(minimum, maximum));
        impl_->programmatic = false;
    }
}

void GkNative::setScrollSteps(int line, int page, GkScrollAxis axis) {
    if (QScrollBar* s = barOf(impl_.get(), axis)) {
        s->setSingleStep(std::max(1, line));
        s->setPageStep(std::max(1, page));
    }
}

void GkNative::setScrollPosition(int position, GkScrollAxis axis) {
    if (QScrollBar* s = barOf(impl_.get(), axis)) {
        impl_->programmatic = true;
        // Qt clamps the position to the current range, so the range must be set first.
        s->setValue(position);
        impl_->programmatic = false;
    }
}

int GkNative::scrollPosition(GkScrollAxis axis) const {
    QScrollBar* s = barOf(impl_.get(), axis);
    return s ? s->value() : 0;
}

int GkNative::scrollMinimum(GkScrollAxis axis) const {
    QScrollBar* s = barOf(impl_.get(), axis);
    return s ? s->minimum() : 0;
}

int GkNative::scrollMaximum(GkScrollAxis axis) const {
    QScrollBar* s = barOf(impl_.get(), axis);
    return s ? s->maximum() : 0;
}

int GkNative::scrollPage(GkScrollAxis axis) const {
    QScrollBar* s = barOf(impl_.get(), axis);
    return s ? s->pageStep() : 0;
}

void GkNative::showScrollBar(bool on, GkScrollAxis axis) {
    QScrollBar* s = barOf(impl_.get(), axis);
    if (!s) return;
    s->setVisible(on);
    layOutViewParts(impl_->outer.data());
}

bool GkNative::scrollBarShown(GkScrollAxis axis) const {
    QScrollBar* s = barOf(impl_.get(), axis);
    // Tests the bar's own hidden state, not its ancestors', so a bar can count as shown before its
    // window is on screen.
    return s && !s->isHidden();
}
