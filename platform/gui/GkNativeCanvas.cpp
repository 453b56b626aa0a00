// Windows the program draws itself: frames' children, dialogs, popups,
// views (with scroll bars of their own), tool and status bars.
#include <QApplication>
#include <QBackingStore>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <unordered_map>
#include <utility>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawQt.h"
#include "platform/draw/QWdrawWindow.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkKeys_p.h"
#include "platform/gui/GkNativeParts_p.h"
#include "platform/gui/GkQt_p.h"
#include "system/QWsysInfo.h"

namespace qwgui {
namespace {

class Canvas;

// The canvases by their surfaces, for the type-ahead question.
std::unordered_map<const qwdraw::WindowSurface*, Canvas*>& canvases() {
    static std::unordered_map<const qwdraw::WindowSurface*, Canvas*> map;
    return map;
}

// A window the program draws: its pixels stay in the drawing layer's window
// surface, which the program may draw into at any time; only the areas
// marked invalid are handed to the program's paint call.
class Canvas : public QWidget, public qwdraw::WindowObserver {
public:
    Canvas(GkNative* p, QWidget* parent, Qt::WindowFlags flags)
        : QWidget(parent, flags), peer(p), surface(std::max(1, width()), std::max(1, height())) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        surface.setObserver(this);
        surface.invalidateRect(nullptr);
        blink.setParent(this);
        QObject::connect(&blink, &QTimer::timeout, this, [this] { blinkCaret(); });
        canvases()[&surface] = this;
    }
    ~Canvas() override {
        canvases().erase(&surface);
        surface.setObserver(nullptr);
    }
    GkNative* peer;
    qwdraw::WindowSurface surface;
    // With type-ahead, plain typed characters wait here and reach the
    // program one by one after the input already waiting, so that it can
    // ask whether more typing follows (and draw once for the lot).  Any
    // other input delivers them first, so nothing overtakes them.
    bool typeAhead = false;
    std::deque<std::pair<int, int>> typed;  // key code, character
    bool drainPosted = false;

    void deliverTyped() {
        QPointer<Canvas> alive(this);
        while (alive && !typed.empty()) {
            const int code = typed.front().first, ch = typed.front().second;
            typed.pop_front();
            deliver(peer, this, [&](GkWindowEvents& s) { return s.key(code, ch); });
        }
    }
    qwdraw::Context* painting = nullptr;  // the context of a paint call in progress
    // The caret blinks: it shows for one blink time, hides for the next.
    QTimer blink;
    bool caretOn = true;
    QRect caretShown;  // where the caret was last drawn or asked to be

    void pixelsChanged(const qwdraw::Rect& r) override { update(QRect(r.left, r.top, r.width(), r.height())); }
    void updateRequested() override { update(); }
    // Only the caret's old and new rectangles are repainted; any change
    // starts a new blink cycle with the caret showing.
    void caretChanged() override {
        qwdraw::CaretState caret = qwdraw::caretState();
        QRect now;
        if (caret.owner == &surface && caret.visible()) {
            qwdraw::Rect r = qwdraw::caretRect(caret);
            now = QRect(r.left, r.top, r.width(), r.height());
        }
        if (!caretShown.isEmpty()) update(caretShown);
        if (!now.isEmpty()) update(now);
        caretShown = now;
        caretOn = true;
        if (now.isEmpty())
            blink.stop();
        else
            blink.start(int(std::max(1u, qwsys::systemFacts().caretBlinkTime)));
    }
    void blinkCaret() {
        qwdraw::CaretState caret = qwdraw::caretState();
        if (caret.owner != &surface || !caret.visible()) {
            blink.stop();
            if (!caretShown.isEmpty()) update(caretShown);
            caretShown = QRect();
            return;
        }
        caretOn = !caretOn;
        update(caretShown);
    }

    void markDirty(const QRect& r) {
        qwdraw::Rect d{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        surface.invalidateRect(&d);
    }
    void setBackgroundColor(QColor c) { surface.setBackground(qwdraw::rgb(c.red(), c.green(), c.blue())); }

protected:
    // The wheel over a view moves the view's own scroll bar, as the system's
    // mouse drivers do for a window with scroll bars: the view hears of it
    // as of a drag of the bar.
    void wheelEvent(QWheelEvent* e) override {
        GkNative::Impl* d = peer != nullptr ? peer->impl() : nullptr;
        const QPoint angle = e->angleDelta();
        QScrollBar* bar = d == nullptr                                 ? nullptr
                          : std::abs(angle.x()) > std::abs(angle.y()) ? d->hbar.data()
                                                                       : d->vbar.data();
        if (bar == nullptr || bar->isHidden() || !bar->isEnabled() || bar->maximum() <= bar->minimum()) {
            e->ignore();
            return;
        }
        QCoreApplication::sendEvent(bar, e);
    }
    bool event(QEvent* e) override {
        // Tab reaches the program before it moves the focus.
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                deliverTyped();
                if (keyToSink(peer, this, k)) return true;
            }
        }
        return QWidget::event(e);
    }

public:
    // Hands the area marked invalid to the program's paint call, once.
    void paintPending() {
        qwdraw::Rect box;
        if (!surface.getUpdateRect(&box) || painting != nullptr || !isVisible()) return;
        if (!surface.keepsPixels()) {
            keepPixels();  // which paints
            return;
        }
        qwdraw::Rect area;
        qwdraw::Context* dc = surface.beginPaint(&area);
        paintWith(dc, area);
        update(QRect(area.left, area.top, area.width(), area.height()));
    }

    // A window drawn only in its paint calls (a view showing a picture)
    // keeps no pixels of its own: each paint draws straight onto the
    // window's image on the screen.
    void dropPixels() {
        if (painting == nullptr) static_cast<void>(surface.dropPixels());  // a surface without pixels has none to drop
    }
    // Once anything else wants the surface, it gets pixels, painted now
    // as they would have been.  (During a paint its contexts draw where
    // the paint does.)
    void keepPixels() {
        if (surface.keepsPixels() || painting != nullptr || surface.paintContext() != nullptr) return;
        surface.keepPixels();
        paintPending();
    }

private:
    // The erase and paint calls on a context from beginPaint, ended here.
    void paintWith(qwdraw::Context* dc, const qwdraw::Rect& area) {
        GkRectangle a{area.left, area.top, area.right, area.bottom};
        if (!deliver(peer, this, [&](GkWindowEvents& s) { return s.erased(a); }, GkHandlerCall::Kind::Erase)) {
            qwdraw::BrushHandle b = qwdraw::createSolidBrush(surface.background());
            dc->fillRect(qwdraw::Rect{0, 0, width(), height()}, b);
            qwdraw::deleteObject(b);
        }
        painting = dc;
        deliver(peer, this, [&](GkWindowEvents& s) { return s.paint(a); }, GkHandlerCall::Kind::Paint);
        painting = nullptr;
        surface.endPaint(dc);
    }

    // The paint of a surface without pixels, onto the window's backing
    // store where Qt has the widget paint: only when that is an image of
    // one device pixel per pixel that holds the whole widget; false leaves
    // the paint to the surface.  (A widget rendered elsewhere, as by
    // grab(), paints onto another device.)
    bool paintOntoScreen(const QPaintEvent& e) {
        QBackingStore* store = backingStore();
        QPaintDevice* device = store ? store->paintDevice() : nullptr;
        if (device == nullptr || device->devType() != QInternal::Image) return false;
        auto* image = static_cast<QImage*>(device);
        if (image->format() != QImage::Format_RGB32 || image->devicePixelRatio() != 1.0 || !image->isDetached())
            return false;
        if (qwdraw::caretState().owner == &surface) return false;
        QPoint at;
        QRegion allowed;
        {
            QPainter probe(this);
            if (!probe.isActive() || probe.paintEngine()->paintDevice() != device) return false;
            const QTransform t = probe.deviceTransform();
            if (t.type() != QTransform::TxTranslate && t.type() != QTransform::TxNone) return false;
            at = QPoint(int(t.dx()), int(t.dy()));
            if (at.x() != t.dx() || at.y() != t.dy()) return false;
            allowed = probe.paintEngine()->systemClip().translated(-at);
        }
        if (!image->rect().contains(QRect(at, size())) || allowed.isEmpty()) return false;
        const qsizetype stride = image->bytesPerLine();
        QImage view(image->bits() + at.y() * stride + at.x() * 4, width(), height(), stride, QImage::Format_RGB32);
        qwdraw::Rect area;
        qwdraw::Context* dc =
            qwdraw::qt::beginPaintOnto(surface, std::move(view), e.region().intersected(allowed), &area);
        if (dc == nullptr) return false;
        paintWith(dc, area);
        return true;
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        followSize();
        if (!surface.keepsPixels() && painting == nullptr && paintOntoScreen(*e)) return;
        keepPixels();
        // A paint where the surface keeps no pixels (a part that has just
        // come to show, or a grab of the whole window) has them kept first.
        const int top = qwdraw::qt::windowImageTop(surface);
        const QImage& kept = qwdraw::qt::windowImage(surface);
        if (!QRect(QPoint(0, top), kept.size()).contains(e->rect())) keepShown(e->rect());
        paintPending();
        QPainter p(this);
        const QImage& image = qwdraw::qt::windowImage(surface);
        const QRect rows(QPoint(0, qwdraw::qt::windowImageTop(surface)), image.size());
        for (const QRect& r : e->region()) {
            const QRect part = r.intersected(rows);
            if (!part.isEmpty()) p.drawImage(part, image, part.translated(0, -rows.top()));
        }
        qwdraw::CaretState caret = qwdraw::caretState();
        if (caret.owner == &surface && caret.visible() && caretOn) {
            qwdraw::Rect r = qwdraw::caretRect(caret);
            QRect c(r.left, r.top, r.width(), r.height());
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.fillRect(c, Qt::white);
        }
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        takeSize();
    }
    void moveEvent(QMoveEvent* e) override {
        QWidget::moveEvent(e);
        keepShown();
    }

private:
    // The surface takes the widget's size, and the program hears of it.
    // Also before a paint: a widget resized again while hidden, inside the
    // program's handling of its previous size, may be shown at the new size
    // without a resize event of its own, and a surface still at the old
    // size would leave the new part of the window unpainted (black).
    void followSize() {
        const qwdraw::Size now = surface.size();
        if (now.cx != std::max(1, width()) || now.cy != std::max(1, height())) takeSize();
    }
    void takeSize() {
        // What shows first, so that a window grown far taller than what
        // shows never holds pixels for all of it.
        keepShown();
        surface.resize(std::max(1, width()), std::max(1, height()));
        deliver(peer, this, [](GkWindowEvents& s) { return s.resized(); });
    }

    // The surface keeps the pixels of what shows inside the parents (and of
    // also, when given, besides): a text view as tall as a long text inside
    // a page that shows a screenful keeps about a screenful.
    void keepShown(const QRect& also = QRect()) {
        QRect shown = rect();
        for (const QWidget* w = this; !w->isWindow() && w->parentWidget() != nullptr; w = w->parentWidget()) {
            const QWidget* parent = w->parentWidget();
            shown &= QRect(mapFrom(parent, QPoint(0, 0)), parent->size());
        }
        if (shown == rect()) {
            surface.setShownArea(nullptr);
            return;
        }
        shown |= also;
        const qwdraw::Rect area{shown.left(), shown.top(), shown.right() + 1, shown.bottom() + 1};
        surface.setShownArea(&area);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        deliverTyped();
        if (focusPolicy() != Qt::NoFocus && !hasFocus()) setFocus(Qt::MouseFocusReason);
        GkPoint pt = pointOf(e->position());
        int m = mouseModifiers(e->modifiers());
        deliver(peer, this, [&](GkWindowEvents& s) { return s.mouseDown(pt, m); });
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        deliverTyped();
        GkPoint pt = pointOf(e->position());
        int m = mouseModifiers(e->modifiers());
        deliver(peer, this, [&](GkWindowEvents& s) { return s.mouseDblClk(pt, m); });
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QPointer<Canvas> alive(this);
        deliverTyped();
        GkPoint pt = pointOf(e->position());
        int m = mouseModifiers(e->modifiers());
        if (alive) deliver(peer, this, [&](GkWindowEvents& s) { return s.mouseUp(pt, m); });
        // Whatever the handler did, a capture ends with the last button.
        if (alive && e->buttons() == Qt::NoButton) releaseCapture();
    }
    void releaseCapture() {
        if (QWidget::mouseGrabber() == this) releaseMouse();
    }
    void hideEvent(QHideEvent* e) override {
        releaseCapture();
        QWidget::hideEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        GkPoint pt = pointOf(e->position());
        int m = mouseModifiers(e->modifiers());
        deliver(peer, this, [&](GkWindowEvents& s) { return s.mouseMove(pt, m); });
    }
    void enterEvent(QEnterEvent* e) override {
        GkPoint pt = pointOf(e->position());
        deliver(peer, this, [&](GkWindowEvents& s) { return s.mouseEnter(pt); });
    }
    void leaveEvent(QEvent*) override {
        deliver(peer, this, [](GkWindowEvents& s) { return s.mouseExit(); });
    }
    void keyPressEvent(QKeyEvent* e) override {
        int code = keyCode(*e), ch = keyChar(*e);
        if (typeAhead && ch >= 32 && !(code & (kKeyControl | kKeyAlt))) {
            typed.emplace_back(code, ch);
            if (!drainPosted) {
                drainPosted = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        drainPosted = false;
                        deliverTyped();
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        QPointer<Canvas> alive(this);
        deliverTyped();
        if (!alive) return;
        if (deliver(peer, this, [&](GkWindowEvents& s) { return s.key(code, ch); })) return;
        if (isWindow())
            windowKey(e);
        else
            e->ignore();
    }
    void focusInEvent(QFocusEvent* e) override {
        qwdraw::setFocusWindow(&surface);
        if (passingFocus(e)) return;
        deliver(peer, this, [](GkWindowEvents& s) { return s.givenFocus(); });
    }
    void focusOutEvent(QFocusEvent* e) override {
        QPointer<Canvas> alive(this);
        deliverTyped();
        if (!alive) return;
        releaseCapture();
        if (passingFocus(e)) return;
        if (qwdraw::focusWindow() == &surface) qwdraw::setFocusWindow(nullptr);
        deliver(peer, this, [](GkWindowEvents& s) { return s.lostFocus(); });
    }
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        deliver(peer, this, [](GkWindowEvents& s) { return s.closeRequested(); });
    }
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::ActivationChange && isWindow()) {
            bool active = isActiveWindow();
            deliver(peer, this, [&](GkWindowEvents& s) { return active ? s.activated() : s.deactivated(); });
        }
    }

    // Return presses the default button, Escape asks to close: the keys of
    // a dialog that no control took.
    void windowKey(QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            for (QWidget* w : findChildren<QWidget*>()) {
                GkNative* p = nativeOf(w);
                if (p && p->isDefault() && w->isEnabled() && w->isVisible()) {
                    p->click();
                    return;
                }
            }
        } else if (e->key() == Qt::Key_Escape) {
            deliver(peer, this, [](GkWindowEvents& s) { return s.closeRequested(); });
            return;
        }
        e->ignore();
    }
};

// A view: a canvas with scroll bars of its own along its right and bottom.
class ViewBox : public QWidget {
public:
    ViewBox(GkNative* p, QWidget* parent) : QWidget(parent), peer(p) {}
    GkNative* peer;
    void layoutParts() {
        GkNative::Impl* d = peer->impl();
        int ext = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        bool v = d->vbar && !d->vbar->isHidden(), h = d->hbar && !d->hbar->isHidden();
        int w = width() - (v ? ext : 0), hh = height() - (h ? ext : 0);
        if (d->client) d->client->setGeometry(0, 0, std::max(0, w), std::max(0, hh));
        if (v) d->vbar->setGeometry(w, 0, ext, std::max(0, hh));
        if (h) d->hbar->setGeometry(0, hh, std::max(0, w), ext);
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        layoutParts();
    }
};

QScrollBar* makeViewBar(GkNative* peer, QWidget* box, Qt::Orientation o) {
    auto* bar = new QScrollBar(o, box);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setRange(0, 0);
    GkNotice n = o == Qt::Vertical ? GkNotice::Scrolled : GkNotice::HScrolled;
    QObject::connect(bar, &QScrollBar::valueChanged, box, [peer, box, n](int v) { signalNotice(peer, box, n, v); });
    return bar;
}

Canvas* canvasOf(const GkNative::Impl& d) {
    return dynamic_cast<Canvas*>(d.client.data());
}

}  // namespace

QWidget* newCanvas(GkNative* peer, QWidget* parent, Qt::WindowFlags flags) {
    return new Canvas(peer, parent, flags);
}

void layOutViewParts(QWidget* outer) {
    if (auto* box = dynamic_cast<ViewBox*>(outer)) box->layoutParts();
}

void makeDrawnWindow(const NativeMaking& m) {
    GkNative* p = m.peer;
    GkNative::Impl* d = m.d;
    GkNative::Impl* pd = m.parent;
    const GkNativeKind kind = m.kind;
    switch (kind) {
        case GkNativeKind::Popup:
        case GkNativeKind::Dialog: {
            Qt::WindowFlags f = kind == GkNativeKind::Dialog ? Qt::Dialog : Qt::Window;
            f |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
            // The window belongs to the one it is opened over (without a
            // parent, the frame), or to the innermost modal window standing
            // over that: a dialog opened from a dialog stays above it and
            // comes back to the front with it, as boxes and choosers do.
            QWidget* owner = boxOwnerOver(pd ? pd->outer->window() : nullptr);
            auto* c = new Canvas(p, owner, f);
            c->setWindowTitle(m.title);
            // Dialogs stand on the button face, as on Windows.
            if (kind == GkNativeKind::Dialog) c->setBackgroundColor(QApplication::palette().color(QPalette::Button));
            d->outer = d->client = c;
            break;
        }
        case GkNativeKind::View: {
            if (m.style & (kStyleHScroll | kStyleVScroll)) {
                auto* box = new ViewBox(p, m.under);
                auto* c = new Canvas(p, box, {});
                d->outer = box;
                d->client = c;
                d->vbar = makeViewBar(p, box, Qt::Vertical);
                d->hbar = makeViewBar(p, box, Qt::Horizontal);
                if (!(m.style & kStyleVScroll)) d->vbar->hide();
                if (!(m.style & kStyleHScroll)) d->hbar->hide();
            } else {
                auto* c = new Canvas(p, m.under, {});
                d->outer = d->client = c;
            }
            break;
        }
        default: {  // the tool bar and the status bar
            auto* c = new Canvas(p, m.under, {});
            c->setFocusPolicy(Qt::NoFocus);
            c->setBackgroundColor(QApplication::palette().color(QPalette::Window));
            c->setFixedHeight(std::max(1, m.frame.height()));
            d->outer = d->client = c;
            if (pd) (kind == GkNativeKind::ToolBar ? pd->toolBar : pd->statusBar) = c;
            break;
        }
    }
}

qwdraw::WindowSurface* surfaceOf(GkNative* peer) {
    auto* c = canvasOf(*peer->impl());
    if (c) c->keepPixels();
    return c ? &c->surface : nullptr;
}

void dropPixels(GkNative* peer) {
    if (auto* c = canvasOf(*peer->impl())) c->dropPixels();
}

bool keepsPixels(GkNative* peer) {
    auto* c = canvasOf(*peer->impl());
    return c == nullptr || c->surface.keepsPixels();
}

qwdraw::Context* paintContext(GkNative* peer) {
    auto* c = canvasOf(*peer->impl());
    return c ? c->painting : nullptr;
}

void setTypeAhead(GkNative* peer, bool on) {
    auto* c = canvasOf(*peer->impl());
    if (!c) return;
    c->typeAhead = on;
    if (!on) c->deliverTyped();
}

bool typedCharacterWaiting(const qwdraw::WindowSurface* window) {
    auto it = canvases().find(window);
    return it != canvases().end() && !it->second->typed.empty();
}

bool caretBlinkOn(GkNative* peer) {
    auto* c = canvasOf(*peer->impl());
    return c && c->caretOn && c->blink.isActive();
}

}  // namespace qwgui

using namespace qwgui;

void GkNative::invalidate(const GkRectangle* area) {
    QWidget* c = impl_->client;
    if (!c) return;
    QRect r = area ? qrect(*area) : c->rect();
    if (auto* canvas = canvasOf(*impl_))
        canvas->markDirty(r);
    else
        c->update(r);
}

void GkNative::repaint(const GkRectangle* area) {
    QWidget* c = impl_->client;
    if (!c) return;
    QRect r = area ? qrect(*area) : c->rect();
    if (auto* canvas = canvasOf(*impl_)) {
        canvas->markDirty(r);
        canvas->paintPending();
    } else {
        c->repaint(r);
    }
}

void GkNative::paintNow() {
    if (auto* canvas = canvasOf(*impl_))
        canvas->paintPending();
    else if (impl_->client)
        impl_->client->repaint();
}

void GkNative::scroll(int dx, int dy) {
    auto* c = canvasOf(*impl_);
    if (!c) {
        if (impl_->client) impl_->client->scroll(dx, dy);
        return;
    }
    c->keepPixels();
    c->surface.scrollWindow(dx, dy, nullptr, nullptr, {}, nullptr, true);
    for (QWidget* child : c->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->move(child->pos() + QPoint(dx, dy));
    c->update();
}

void GkNative::setBackground(unsigned rgb) {
    if (auto* c = canvasOf(*impl_)) {
        c->setBackgroundColor(colorOf(rgb));
        c->markDirty(c->rect());
    } else if (impl_->client) {
        QPalette pal = impl_->client->palette();
        pal.setColor(QPalette::Window, colorOf(rgb));
        impl_->client->setPalette(pal);
        impl_->client->setAutoFillBackground(true);
    }
}

void GkNative::setTextColor(unsigned rgb) {
    if (!impl_->client || canvasOf(*impl_) != nullptr) return;
    QPalette pal = impl_->client->palette();
    pal.setColor(QPalette::WindowText, colorOf(rgb));
    pal.setColor(QPalette::Text, colorOf(rgb));
    impl_->client->setPalette(pal);
}
