/*
 * Shows finished print pages one at a time and turns a button, a key or the closing of the window
 * into the answer the print job reads. Construction sizes everything from the paper's size on
 * screen: one bitmap and port reused for each page, a fitted rectangle and, for a page too large
 * for the window, a hidden zoom view on the same bitmap. The job draws on the port, then showPage
 * closes it, waits in a modal loop until finish ends it, and reopens the port blank. currentRect_
 * follows the zoom state and decides where the mouse acts.
 */
#include "app/printing/PreviewWindow.h"

#include <algorithm>

#include "content/QWbitMap.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkMouseCursor.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkScreen.h"
#include "resources/GkButtons.h"
#include "resources/QWmessage.h"
#include "resources/QWpageMetrics.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

GK_DEFINE_CLASS(myBitMapView, GkBitMapView)
GK_DEFINE_CLASS(PreviewWindow, GkPopupWindow)

namespace {

constexpr int kButtonWidth = 66;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 25;

GkRectangle toRectangle(const QWpageRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

std::string text(int id) {
    return std::string(QWgetString(id));
}

// The cursors are static so that the pointers handed to setCursor outlive the call. Another id,
// such as 0, gives null: no page cursor.
const GkMouseCursor* pageCursor(int16_t id) {
    static const GkMouseCursor zoomIn(GkMouseCursor::kZoomIn), zoomOut(GkMouseCursor::kZoomOut);
    if (id == PreviewWindow::kZoomInCursor) return &zoomIn;
    if (id == PreviewWindow::kZoomOutCursor) return &zoomOut;
    return nullptr;
}

}  // namespace

// ---- the zoom view ----

GkPoint myBitMapView::toOwner(const GkPoint& where) const {
    // The view's frame is in the preview's client coordinates, so adding its corner converts the
    // point: (10, 20) in a view placed at (40, 4) becomes (50, 24).
    const GkRectangle f = gk::frame(*this);
    return {static_cast<int16_t>(where.x + f.left), static_cast<int16_t>(where.y + f.top)};
}

bool myBitMapView::mouseDown(const GkPoint& where, int modifiers) {
    return owner_ != nullptr && owner_->mouseDown(toOwner(where), modifiers);
}

bool myBitMapView::mouseMove(const GkPoint& where, int modifiers) {
    return owner_ != nullptr && owner_->mouseMove(toOwner(where), modifiers);
}

bool myBitMapView::mouseExit() {
    return owner_ != nullptr && owner_->mouseExit();
}

// ---- building ----

PreviewWindow::PreviewWindow(const QWpageMetrics& metrics) {
    build(metrics);
}

// A failure over the bitmap or its port leaves pagePort_ null and built_ false. Callers test the
// port, and the destructor skips the steps meant for a window on screen.
void PreviewWindow::build(const QWpageMetrics& metrics) {
    printableRect_ = toRectangle(metrics.printerToScreenRect(metrics.printablePage()));
    paperRect_ = toRectangle(metrics.printerToScreenRect(metrics.paperPage()));
    const int paperWidth = paperRect_.width(), paperHeight = paperRect_.height();
    if (paperWidth > 0 && paperHeight > 0)
        pageBitmap_ = std::make_unique<QWbitMap>(paperWidth, paperHeight, GkBitDepth::Screen);
    if (!pageBitmap_ || !pageBitmap_->hasImage()) {
        pageBitmap_.reset();
        QWshowMessage(kMsgPreviewNoMemory, {}, QWbuttons::Ok, QWicon::Information);
        return;
    }
    pagePort_ = std::make_unique<GkPort>();
    if (!pagePort_->openOn(*pageBitmap_)) {
        pagePort_.reset();
        pageBitmap_.reset();
        QWshowMessage(kMsgPreviewNoMemory, {}, QWbuttons::Ok, QWicon::Information);
        return;
    }
    pagePort_->clear();

    int workWidth = 0, workHeight = 0, workLeft = 0, workTop = 0;
    GkScreen::workArea(workWidth, workHeight, &workLeft, &workTop);
    // The window system's caption and borders go round the window once it
    // is shown: the whole of it stays inside the work area.
    const GkScreenFacts screen = GkScreen::facts();
    const int decorationWidth = screen.decorationLeft + screen.decorationRight;
    const int decorationHeight = screen.decorationTop + screen.decorationBottom;
    setTitle("Print Preview");
    frame().set(workLeft, workTop, workWidth - 6 - decorationWidth, workHeight - 6 - decorationHeight);
    gk::realize(*this);
    gk::setBackground(*this, gk::buttonFaceColor());
    built_ = true;
    const GkRectangle outer = gk::frame(*this);
    const int borderWidth = outer.width() - gk::clientWidth(*this);
    const int borderHeight = outer.height() - gk::clientHeight(*this);
    // The room the page may fill, with 8 pixels kept at the sides and 40 for the button row: a
    // client area of 1000 by 700 leaves 992 by 660.
    fitRect_ = {0, 0, gk::clientWidth(*this) - 8, gk::clientHeight(*this) - 40};

    const bool fits = fitRect_.right >= paperWidth && fitRect_.bottom >= paperHeight;
    if (fits) {
        fitRect_ = paperRect_;
        gk::resize(*this, paperWidth + borderWidth + 10, paperHeight + borderHeight + 40);
    } else {
        const bool wide = paperWidth > fitRect_.right, tall = paperHeight > fitRect_.bottom;
        const int bar = GkScreen::scrollBarSize();
        hScrollSize_ = static_cast<int16_t>(wide ? bar : 0);
        vScrollSize_ = static_cast<int16_t>(tall ? bar : 0);
        // The fitted page keeps the paper's proportions.
        const int right = fitRect_.bottom * paperWidth / paperHeight;
        // Full height is tried first, and full width only if the page would then be too wide. In
        // 992 by 660, paper of 850 by 1100 becomes 510 by 660, while paper of 2000 by 1000 would
        // need 1320 across and becomes 992 by 496.
        if (right <= fitRect_.right)
            fitRect_.right = right;
        else
            fitRect_.bottom = fitRect_.right * paperHeight / paperWidth;
        if (tall && !wide) gk::resize(*this, paperWidth + vScrollSize_ + borderWidth + 9, outer.height());
        if (wide && !tall) gk::resize(*this, outer.width(), paperHeight + hScrollSize_ + borderHeight + 40);
    }
    // Read again, since the resizes above may have changed the client area.
    const int clientWidth = gk::clientWidth(*this), clientHeight = gk::clientHeight(*this);
    fitRect_.offset((clientWidth - fitRect_.width()) / 2 - fitRect_.left, 5);

    const int count = fits ? 4 : 5;
    // Each button takes 66 and a gap of 25, and the last gap is given back. Four buttons in 800
    // pixels start at (800 - 364 + 25) / 2 = 230.
    int left = (clientWidth - count * (kButtonWidth + kButtonGap) + kButtonGap) / 2;
    const int top = clientHeight - 4 - kButtonHeight;
    const std::string captions[] = {text(kStrPreviewPrint), text(kStrPreviewDialog), text(kStrPreviewCancel),
                                    text(kStrPreviewNext), text(kStrPreviewZoom)};
    // The order must match the captions and the indexes the button accessors use. Zoom comes last
    // so that a page that fits can leave it off, and its pointer then stays null.
    bool (PreviewWindow::*handlers[])(GkObject*) = {&PreviewWindow::printPressed, &PreviewWindow::dialogPressed,
                                                    &PreviewWindow::cancelPressed, &PreviewWindow::nextPressed,
                                                    &PreviewWindow::zoomPressed};
    for (int i = 0; i < count; ++i, left += kButtonWidth + kButtonGap)
        buttons_[i] = addButton(captions[i], left, top, handlers[i]);

    if (!fits) {
        auto view = std::make_unique<myBitMapView>(this);
        view->setStyle(static_cast<uint16_t>((hScrollSize_ ? GkWindow::kHorizontalScroll : 0) |
                                             (vScrollSize_ ? GkWindow::kVerticalScroll : 0)));
        view->setHidden(true);
        const int width = hScrollSize_ ? clientWidth - 8 : paperWidth + vScrollSize_ + 1;
        const int height = vScrollSize_ ? clientHeight - 40 : paperHeight + hScrollSize_ + 1;
        view->frame().set((clientWidth - width) / 2, 4, width, height);
        zoomView_ = static_cast<myBitMapView*>(addChild(std::move(view)));
        gk::realize(*zoomView_);
        gk::setFrame(*zoomView_, GkRectangle::fromSize((clientWidth - width) / 2, 4, width, height));
        gk::hide(*zoomView_);
        // The view borrows the bitmap the job draws on, so the destructor must take it back before
        // the bitmap is freed.
        gk::setViewBitmap(*zoomView_, pageBitmap_.get());
        const GkRectangle f = GkRectangle::fromSize((clientWidth - width) / 2, 4, width, height);
        // The bars lie inside the view's frame, so their thickness is taken off to leave the area
        // where the page itself shows.
        zoomRect_ = {f.left, f.top, f.right - vScrollSize_, f.bottom - hScrollSize_};
        gk::ScrollState h;
        // The farthest scroll is the paper beyond the visible width: 1200 pixels of paper in 900
        // gives 300. A page that fits this way gives 0, not a negative maximum.
        h.maximum = std::max(0, paperWidth - zoomRect_.width());
        h.line = 16;
        h.page = std::max(1, zoomRect_.width());
        h.shown = hScrollSize_ != 0;
        gk::setViewScroll(*zoomView_, GkScrollAxis::Horizontal, h);
        gk::ScrollState v;
        v.maximum = std::max(0, paperHeight - zoomRect_.height());
        v.line = 16;
        v.page = std::max(1, zoomRect_.height());
        v.shown = vScrollSize_ != 0;
        gk::setViewScroll(*zoomView_, GkScrollAxis::Vertical, v);
    }
    currentRect_ = fitRect_;

    const GkRectangle placed = gk::frame(*this);
    // Centred across, but only a quarter of the spare height goes above: with 160 pixels to spare
    // the window starts 40 below the top of the work area.
    gk::move(*this, workLeft + (workWidth - placed.width() - decorationWidth) / 2,
             workTop + (workHeight - placed.height() - decorationHeight) / 4);
    for (GkPushButton* b : buttons_)
        if (b) gk::show(*b);
    gk::show(*this);
    GkNotifier::notifier().setModalPopup(this);
}

GkPushButton* PreviewWindow::addButton(const std::string& caption, int left, int top,
                                       bool (PreviewWindow::*pressed)(GkObject*)) {
    auto b = std::make_unique<GkPushButton>();
    b->setText(caption);
    b->setClient(this);
    b->clickCallback().set(GkMember(pressed));
    auto* button = static_cast<GkPushButton*>(addChild(std::move(b)));
    gk::realize(*button);
    gk::setFrame(*button, GkRectangle::fromSize(left, top, kButtonWidth, kButtonHeight));
    return button;
}

// Taken down by dependence: the modal state, then the view that borrows the bitmap, then the port
// open on it, and the bitmap last.
PreviewWindow::~PreviewWindow() {
    GkNotifier& n = GkNotifier::notifier();
    if (n.modalPopup() == this) n.setModalPopup(nullptr);
    if (built_) {
        setPageCursor(0);
        if (n.inModal(this)) n.endModal(this);
    }
    if (zoomView_) {
        gk::setViewBitmap(*zoomView_, nullptr);
        gk::hide(*zoomView_);
        removeChild(zoomView_);
        zoomView_ = nullptr;
    }
    if (pagePort_) pagePort_->close();
    pagePort_.reset();
    if (built_) gk::hide(*this);
    pageBitmap_.reset();
}

// ---- pages ----

void PreviewWindow::showPage(bool last) {
    if (!pagePort_) {
        answer_ = kCancel;
        return;
    }
    pagePort_->setPen(GkPen{});
    pagePort_->setBrush(GkBrush{0, true});
    pagePort_->frame(printableRect_);
    // No port stays open on the bitmap while the window paints from it; it is opened again after
    // the loop.
    pagePort_->close();
    if (last) {
        onLastPage_ = true;
        if (nextButton()) gk::enable(*nextButton(), false);
    }
    gk::invalidate(*this, &currentRect_);
    if (zoomView_ && zoomed_) gk::invalidate(*zoomView_);
    GkMouseCursor::showArrow();
    // The arrow has just replaced the wait cursor from nextPressed, so a pointer still over the
    // page gets its zoom cursor back without having to move.
    if (cursorId_ != 0) setPageCursor(cursorId_);
    // Set before the loop, so that a loop ended without finish counts as cancel.
    answer_ = kCancel;
    gk::runModal(*this);
    if (pagePort_->openOn(*pageBitmap_)) {
        pagePort_->clear();
    } else {
        // Without the page nothing more can be shown: the run stops.
        pagePort_.reset();
        answer_ = kCancel;
    }
}

void PreviewWindow::finish(int16_t answer) {
    answer_ = answer;
    gk::endModal(*this);
}

bool PreviewWindow::printPressed(GkObject*) {
    finish(kPrint);
    return true;
}

bool PreviewWindow::dialogPressed(GkObject*) {
    finish(kDialog);
    return true;
}

bool PreviewWindow::cancelPressed(GkObject*) {
    finish(kCancel);
    return true;
}

bool PreviewWindow::nextPressed(GkObject*) {
    GkMouseCursor::showWait();
    finish(kNext);
    return true;
}

bool PreviewWindow::zoomPressed(GkObject*) {
    toggleZoom();
    return true;
}

bool PreviewWindow::closeRequested() {
    finish(kCancel);
    return true;
}

void PreviewWindow::toggleZoom() {
    if (!zoomView_) return;
    zoomed_ = !zoomed_;
    if (zoomed_) {
        gk::show(*zoomView_);
        if (zoomButton()) gk::setText(*zoomButton(), text(kStrPreviewNormal));
        // Showing the view under the pointer can make this window report that the mouse left. One
        // exit is swallowed so that the zoom cursor stays.
        suppressExit_ = true;
        currentRect_ = zoomRect_;
    } else {
        gk::hide(*zoomView_);
        if (zoomButton()) gk::setText(*zoomButton(), text(kStrPreviewZoom));
        currentRect_ = fitRect_;
    }
    gk::invalidate(*this);
}

// Works in whole per cent of the fitted page. A click at 300 between edges 100 and 501 has a span
// of 400 and lies at 50 per cent, so a maximum of 800 gives 400. A page of one pixel or less
// returns 0 before the division.
int PreviewWindow::scrollPositionFor(int p, int low, int high, int maximum) {
    const int span = high - low - 1;
    if (span <= 0) return 0;
    return std::clamp(maximum * ((p - low) * 100 / span) / 100, 0, std::max(0, maximum));
}

// ---- events ----

void PreviewWindow::setPageCursor(int16_t id) {
    cursorId_ = id;
    gk::setCursor(*this, pageCursor(id));
    if (zoomView_) gk::setCursor(*zoomView_, pageCursor(id));
}

bool PreviewWindow::mouseMove(const GkPoint& where, int) {
    if (!zoomView_) return false;
    if (currentRect_.contains(where))
        setPageCursor(zoomed_ ? kZoomOutCursor : kZoomInCursor);
    else if (cursorId_ != 0)
        setPageCursor(0);
    return true;
}

bool PreviewWindow::mouseDown(const GkPoint& where, int) {
    if (!zoomView_ || !currentRect_.contains(where)) return false;
    if (!zoomed_) {
        // The clicked point stays in view.
        for (GkScrollAxis axis : {GkScrollAxis::Horizontal, GkScrollAxis::Vertical}) {
            const bool across = axis == GkScrollAxis::Horizontal;
            if ((across ? hScrollSize_ : vScrollSize_) == 0) continue;
            const gk::ScrollState s = gk::viewScroll(*zoomView_, axis);
            const int position = across ? scrollPositionFor(where.x, fitRect_.left, fitRect_.right, s.maximum)
                                        : scrollPositionFor(where.y, fitRect_.top, fitRect_.bottom, s.maximum);
            gk::setViewScrollPosition(*zoomView_, axis, position);
        }
    }
    // Toggled only after the bars are set, because the positions are worked out from the fitted
    // page and the view should appear already scrolled.
    toggleZoom();
    return true;
}

bool PreviewWindow::mouseExit() {
    if (suppressExit_) {
        suppressExit_ = false;
        return true;
    }
    if (cursorId_ != 0) setPageCursor(0);
    return true;
}

// Keys click the real buttons, so both take the same path. On the last page Return is left
// unhandled, as Next is disabled there.
bool PreviewWindow::key(int code, int) {
    const int k = code & kKeyCodeMask;
    if (k == kVkEscape) {
        if (cancelButton()) gk::click(*cancelButton());
        return true;
    }
    if (k == kVkReturn && !onLastPage_) {
        if (nextButton()) gk::click(*nextButton());
        return true;
    }
    return false;
}

// While zoomed the view shows the page, so nothing is drawn here. The frame runs one pixel outside
// fitRect_ so that the bitmap does not cover it.
bool PreviewWindow::paint(const GkRectangle&) {
    if (zoomed_ || !pageBitmap_) return false;
    GkPort port;
    if (!port.openOn(*this)) return false;
    port.setPen(GkPen{});
    port.setBrush(GkBrush{0, true});
    port.frame({fitRect_.left - 1, fitRect_.top - 1, fitRect_.right + 1, fitRect_.bottom + 1});
    // Averaged: a page shrunk to fit keeps every line of its text.
    port.stretchBitmap(*pageBitmap_, fitRect_, &paperRect_, true);
    port.close();
    return true;
}
