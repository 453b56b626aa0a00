#include "platform/gui/GkNative.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <utility>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawQt.h"
#include "platform/draw/QWdrawWindow.h"
#include "platform/gui/GkKeys.h"
#include "platform/system/QWsysInfo.h"
#include "platform/gui/GkKeys_p.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkNative_p.h"
#include "platform/gui/GkQt_p.h"

namespace qwgui {
namespace {

std::unordered_map<const QWidget*, GkNative*>& peers() {
    static std::unordered_map<const QWidget*, GkNative*> map;
    return map;
}

class Canvas;

// The canvases by their surfaces, for the type-ahead question.
std::unordered_map<const qwdraw::WindowSurface*, Canvas*>& canvases() {
    static std::unordered_map<const qwdraw::WindowSurface*, Canvas*> map;
    return map;
}

std::vector<QWidget*>& busy() {
    static std::vector<QWidget*> list;
    return list;
}

QColor colorOf(unsigned rgb) {
    return QColor(rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff);
}

GkRectangle rectOf(const QRect& r) {
    return GkRectangle::fromSize(r.x(), r.y(), r.width(), r.height());
}
QRect qrect(const GkRectangle& r) {
    return QRect(r.left, r.top, r.width(), r.height());
}
GkPoint pointOf(const QPointF& p) {
    return {static_cast<int>(p.x()), static_cast<int>(p.y())};
}

// Mnemonic marks of Windows texts: "&x" underlines x, "&&" is an ampersand.
QString withoutMnemonics(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return out;
}

// Edit boxes hold LF inside Qt and CR LF for the program.
QString toEditText(std::string_view ansi) {
    QString s = toQt(ansi);
    s.replace("\r\n", "\n");
    s.replace('\r', '\n');
    return s;
}
std::string fromEditText(const QString& s) {
    QString t = s;
    t.replace('\n', "\r\n");
    return fromQt(t);
}

bool keyToSink(GkNative* peer, QWidget* w, QKeyEvent* e) {
    int code = keyCode(*e), ch = keyChar(*e);
    return deliver(peer, w, [&](GkWindowEvents& s) { return s.key(code, ch); });
}

// A menu, a tooltip or a drop-down list opened over a window, or the menu
// bar taken by the keyboard, holds the focus only while it is open: the
// window keeps its own (a selection, an undo record) and its Edit commands
// act on it.
bool passingFocus(const QFocusEvent* e) {
    return e->reason() == Qt::PopupFocusReason || e->reason() == Qt::MenuBarFocusReason;
}

// Keyboard focus and keys reach the sink first in every control.
template <class Base>
class Control : public Base {
public:
    template <class... A>
    explicit Control(GkNative* p, A&&... a) : Base(std::forward<A>(a)...), peer(p) {}
    GkNative* peer;

protected:
    void focusInEvent(QFocusEvent* e) override {
        Base::focusInEvent(e);
        if (passingFocus(e)) return;
        deliver(peer, this, [](GkWindowEvents& s) { return s.givenFocus(); });
    }
    void focusOutEvent(QFocusEvent* e) override {
        Base::focusOutEvent(e);
        if (passingFocus(e)) return;
        deliver(peer, this, [](GkWindowEvents& s) { return s.lostFocus(); });
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (keyToSink(peer, this, e)) return;
        Base::keyPressEvent(e);
    }
};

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
        if (!deliver(peer, this, [&](GkWindowEvents& s) { return s.erased(a); })) {
            qwdraw::BrushHandle b = qwdraw::createSolidBrush(surface.background());
            dc->fillRect(qwdraw::Rect{0, 0, width(), height()}, b);
            qwdraw::deleteObject(b);
        }
        painting = dc;
        deliver(peer, this, [&](GkWindowEvents& s) { return s.paint(a); });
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

// Control+Tab belongs to the child window that has the focus (an editor
// moves to its next field with it): the client area does not take it to
// step through its windows.
class MdiArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    bool eventFilter(QObject* object, QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(e);
            if ((key->modifiers() & Qt::ControlModifier) != 0 &&
                (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab))
                return false;
        }
        return QMdiArea::eventFilter(object, e);
    }
};

// Keys a control leaves alone travel up to its top-level window.
class FrameClient : public QWidget {
public:
    FrameClient(GkNative* p, QWidget* parent) : QWidget(parent), peer(p) {}
    GkNative* peer;
    QMdiArea* area = nullptr;
    void layoutStrips() {
        GkNative::Impl* d = peer->impl();
        int top = 0, bottom = height();
        // Shown or not, the frame lays its strips out as they will stand.
        if (d->toolBar && d->toolBar->isVisibleTo(this)) {
            d->toolBar->setGeometry(0, 0, width(), d->toolBar->height());
            top = d->toolBar->height();
        }
        if (d->statusBar && d->statusBar->isVisibleTo(this)) {
            bottom -= d->statusBar->height();
            d->statusBar->setGeometry(0, bottom, width(), d->statusBar->height());
        }
        if (area) area->setGeometry(0, top, width(), std::max(0, bottom - top));
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        layoutStrips();
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::ChildAdded) layoutStrips();
        return QWidget::event(e);
    }
};

class FrameWindow : public QMainWindow {
public:
    explicit FrameWindow(GkNative* p) : peer(p) {}
    GkNative* peer;

protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        deliver(peer, this, [](GkWindowEvents& s) { return s.closeRequested(); });
    }
    void changeEvent(QEvent* e) override {
        QMainWindow::changeEvent(e);
        if (e->type() == QEvent::ActivationChange) {
            bool active = isActiveWindow();
            deliver(peer, this, [&](GkWindowEvents& s) { return active ? s.activated() : s.deactivated(); });
        }
    }
    void resizeEvent(QResizeEvent* e) override {
        QMainWindow::resizeEvent(e);
        deliver(peer, this, [](GkWindowEvents& s) { return s.resized(); });
    }
};

class MdiSub : public QMdiSubWindow {
public:
    explicit MdiSub(GkNative* p) : peer(p) { setAttribute(Qt::WA_DeleteOnClose, false); }
    GkNative* peer;

    // Asked each time, so a window may compute it from its own state.
    QSize minimumSizeHint() const override {
        int w = 0, h = 0;
        if (nativeOf(this) == peer && peer->sink() && peer->sink()->getMinSize(w, h)) return QSize(w, h);
        return QMdiSubWindow::minimumSizeHint();
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        deliver(peer, this, [](GkWindowEvents& s) { return s.closeRequested(); });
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

class RadioButton : public Control<QRadioButton> {
public:
    using Control::Control;

protected:
    // A click always checks it; groups uncheck the others themselves.
    void nextCheckState() override { setChecked(true); }
};

// A button showing faces of a picture: up, down and disabled, stacked in rows.
class BitMapButton : public Control<QAbstractButton> {
public:
    using Control::Control;
    QImage faces;
    int rows = 1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
        if (faces.isNull()) {
            style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
            p.drawText(rect(), Qt::AlignCenter, text());
            return;
        }
        int h = faces.height() / std::max(1, rows);
        int face = !isEnabled() && rows > 2 ? 2 : isDown() && rows > 1 ? 1 : 0;
        QImage f = faces.copy(0, face * h, faces.width(), h);
        if (!isEnabled() && rows <= 2) {
            p.setOpacity(0.4);
        }
        p.drawImage(QRect(0, 0, width(), height()), f);
    }
};

class ListBox : public Control<QListWidget> {
public:
    using Control::Control;
};

class ComboBox : public Control<QComboBox> {
public:
    using Control::Control;
};

class EditLine : public Control<QLineEdit> {
public:
    using Control::Control;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (nativeOf(this) != peer) return QLineEdit::keyPressEvent(e);
        GkNative::Impl* d = peer->impl();
        bool full = d->textLimit > 0 && text().size() >= d->textLimit && !hasSelectedText() && !e->text().isEmpty() &&
                    e->text()[0].isPrint();
        Control::keyPressEvent(e);
        if (full)
            deliver(peer, this, [](GkWindowEvents& s) {
                s.notice(GkNotice::OutOfSpace, 0);
                return true;
            });
    }
};

class EditBox : public Control<QPlainTextEdit> {
public:
    using Control::Control;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (nativeOf(this) != peer) return QPlainTextEdit::keyPressEvent(e);
        GkNative::Impl* d = peer->impl();
        bool full = d->textLimit > 0 && toPlainText().size() >= d->textLimit && !textCursor().hasSelection() &&
                    !e->text().isEmpty() && (e->text()[0].isPrint() || e->key() == Qt::Key_Return);
        if (full && e->text()[0] != '\t') {
            deliver(peer, this, [](GkWindowEvents& s) {
                s.notice(GkNotice::OutOfSpace, 0);
                return true;
            });
            return;
        }
        Control::keyPressEvent(e);
    }
};

// Positions of an edit box count a line break as two characters, as on
// Windows.
int toWindowsPosition(const QString& text, int qtPos) {
    int n = 0;
    for (int i = 0; i < qtPos && i < text.size(); ++i) n += text[i] == '\n' ? 2 : 1;
    return n;
}
int fromWindowsPosition(const QString& text, int winPos) {
    int n = 0, i = 0;
    for (; i < text.size() && n < winPos; ++i) n += text[i] == '\n' ? 2 : 1;
    return i;
}

void signalNotice(GkNative* peer, QWidget* w, GkNotice n, long v) {
    if (nativeOf(w) != peer || peer->impl()->programmatic) return;
    deliver(peer, w, [&](GkWindowEvents& s) {
        s.notice(n, v);
        return true;
    });
}

QScrollBar* makeViewBar(GkNative* peer, QWidget* box, Qt::Orientation o) {
    auto* bar = new QScrollBar(o, box);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setRange(0, 0);
    GkNotice n = o == Qt::Vertical ? GkNotice::Scrolled : GkNotice::HScrolled;
    QObject::connect(bar, &QScrollBar::valueChanged, box, [peer, box, n](int v) { signalNotice(peer, box, n, v); });
    return bar;
}

}  // namespace

GkNative* nativeOf(const QWidget* widget) {
    auto it = peers().find(widget);
    return it == peers().end() ? nullptr : it->second;
}

bool deliver(GkNative* peer, QWidget* from, const std::function<bool(GkWindowEvents&)>& call) {
    // A native window that outlives its peer for a moment (while its own
    // event ends) reports nothing more.
    if (peer == nullptr || nativeOf(from) != peer || peer->sink() == nullptr) return false;
    busy().push_back(from);
    bool handled = false;
    GkWindowEvents* sink = peer->sink();
    GkNotifier::notifier().guard([&] { handled = call(*sink); });
    auto& b = busy();
    b.erase(std::find(b.begin(), b.end(), from));
    return handled;
}

qwdraw::WindowSurface* surfaceOf(GkNative* peer) {
    auto* c = dynamic_cast<Canvas*>(peer->impl()->client.data());
    if (c) c->keepPixels();
    return c ? &c->surface : nullptr;
}

void dropPixels(GkNative* peer) {
    if (auto* c = dynamic_cast<Canvas*>(peer->impl()->client.data())) c->dropPixels();
}

bool keepsPixels(GkNative* peer) {
    auto* c = dynamic_cast<Canvas*>(peer->impl()->client.data());
    return c == nullptr || c->surface.keepsPixels();
}

qwdraw::Context* paintContext(GkNative* peer) {
    auto* c = dynamic_cast<Canvas*>(peer->impl()->client.data());
    return c ? c->painting : nullptr;
}

void setTypeAhead(GkNative* peer, bool on) {
    auto* c = dynamic_cast<Canvas*>(peer->impl()->client.data());
    if (!c) return;
    c->typeAhead = on;
    if (!on) c->deliverTyped();
}

bool typedCharacterWaiting(const qwdraw::WindowSurface* window) {
    auto it = canvases().find(window);
    return it != canvases().end() && !it->second->typed.empty();
}

bool caretBlinkOn(GkNative* peer) {
    auto* c = dynamic_cast<Canvas*>(peer->impl()->client.data());
    return c && c->caretOn && c->blink.isActive();
}

void setNativeImage(GkNative* peer, const QImage& image, int faceRows) {
    if (auto* b = dynamic_cast<BitMapButton*>(peer->impl()->outer.data())) {
        b->faces = image;
        b->rows = std::max(1, faceRows);
        b->update();
    }
}

}  // namespace qwgui

using namespace qwgui;

GkNative::GkNative(Key, GkNativeKind kind, GkWindowEvents* sink) : kind_(kind), sink_(sink), impl_(std::make_unique<Impl>()) {
    impl_->peer = this;
}

std::unique_ptr<GkNative> GkNative::create(GkNativeKind kind, GkNative* parent, const GkRectangle& frame, int style,
                                           std::string_view text, GkWindowEvents* sink) {
    ensureApplication();
    auto peer = std::make_unique<GkNative>(Key{}, kind, sink);
    GkNative* p = peer.get();
    Impl* d = p->impl_.get();
    Impl* pd = parent ? parent->impl_.get() : nullptr;
    QWidget* under = pd ? pd->client.data() : nullptr;
    QString t = toQt(text);
    // A frame's own children other than its strips float over its MDI client.
    if (parent && parent->kind() == GkNativeKind::Frame) under = pd->client;

    switch (kind) {
        case GkNativeKind::Frame: {
            auto* w = new FrameWindow(p);
            auto* c = new FrameClient(p, w);
            c->area = new MdiArea(c);
            c->area->setBackground(QColor(128, 128, 128));
            QObject::connect(c->area, &QMdiArea::subWindowActivated, c, [c](QMdiSubWindow* active) {
                for (QMdiSubWindow* s : c->area->subWindowList()) {
                    GkNative* sp = nativeOf(s);
                    if (sp == nullptr) continue;
                    bool on = s == active;
                    deliver(sp, s, [on](GkWindowEvents& k) { return on ? k.activated() : k.deactivated(); });
                }
            });
            w->setCentralWidget(c);
            w->setWindowTitle(t);
            setMainWindow(w);
            d->outer = w;
            d->client = c;
            d->mdi = c->area;
            break;
        }
        case GkNativeKind::MdiChild: {
            auto* sub = new MdiSub(p);
            auto* c = new Canvas(p, nullptr, {});
            sub->setWidget(c);
            sub->setWindowTitle(t);
            if (pd && pd->mdi) pd->mdi->addSubWindow(sub);
            d->outer = sub;
            d->client = c;
            break;
        }
        case GkNativeKind::Popup:
        case GkNativeKind::Dialog: {
            Qt::WindowFlags f = kind == GkNativeKind::Dialog ? Qt::Dialog : Qt::Window;
            f |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
            // Without a parent the window belongs to the frame: it stays
            // above the frame and comes back to the front with it.
            QWidget* owner = pd ? pd->outer->window() : mainWindow();
            auto* c = new Canvas(p, owner, f);
            c->setWindowTitle(t);
            // Dialogs stand on the button face, as on Windows.
            if (kind == GkNativeKind::Dialog) c->setBackgroundColor(QApplication::palette().color(QPalette::Button));
            d->outer = d->client = c;
            break;
        }
        case GkNativeKind::View: {
            if (style & (kStyleHScroll | kStyleVScroll)) {
                auto* box = new ViewBox(p, under);
                auto* c = new Canvas(p, box, {});
                d->outer = box;
                d->client = c;
                d->vbar = makeViewBar(p, box, Qt::Vertical);
                d->hbar = makeViewBar(p, box, Qt::Horizontal);
                if (!(style & kStyleVScroll)) d->vbar->hide();
                if (!(style & kStyleHScroll)) d->hbar->hide();
            } else {
                auto* c = new Canvas(p, under, {});
                d->outer = d->client = c;
            }
            break;
        }
        case GkNativeKind::ToolBar:
        case GkNativeKind::StatusBar: {
            auto* c = new Canvas(p, under, {});
            c->setFocusPolicy(Qt::NoFocus);
            c->setBackgroundColor(QApplication::palette().color(QPalette::Window));
            c->setFixedHeight(std::max(1, frame.height()));
            d->outer = d->client = c;
            if (pd) (kind == GkNativeKind::ToolBar ? pd->toolBar : pd->statusBar) = c;
            break;
        }
        case GkNativeKind::PushButton: {
            auto* b = new Control<QPushButton>(p, t, under);
            b->setAutoDefault(false);
            QObject::connect(b, &QPushButton::clicked, b, [p, b] { signalNotice(p, b, GkNotice::Clicked, 0); });
            d->outer = d->client = b;
            break;
        }
        case GkNativeKind::CheckBox:
        case GkNativeKind::TriState: {
            auto* b = new Control<QCheckBox>(p, t, under);
            b->setTristate(kind == GkNativeKind::TriState);
            QObject::connect(b, &QCheckBox::clicked, b,
                             [p, b] { signalNotice(p, b, GkNotice::Clicked, static_cast<long>(p->checked())); });
            d->outer = d->client = b;
            break;
        }
        case GkNativeKind::RadioButton: {
            auto* b = new RadioButton(p, t, under);
            b->setAutoExclusive(false);
            QObject::connect(b, &QRadioButton::clicked, b, [p, b] { signalNotice(p, b, GkNotice::Clicked, 1); });
            d->outer = d->client = b;
            break;
        }
        case GkNativeKind::BitMapButton: {
            auto* b = new BitMapButton(p, under);
            b->setText(t);
            b->setFocusPolicy(Qt::NoFocus);
            QObject::connect(b, &QAbstractButton::clicked, b, [p, b] { signalNotice(p, b, GkNotice::Clicked, 0); });
            d->outer = d->client = b;
            break;
        }
        case GkNativeKind::Group: {
            auto* g = new Control<QGroupBox>(p, withoutMnemonics(t), under);
            g->setFocusPolicy(Qt::NoFocus);
            d->outer = d->client = g;
            break;
        }
        case GkNativeKind::ListBox:
        case GkNativeKind::MultiListBox: {
            auto* l = new ListBox(p, under);
            l->setSelectionMode(kind == GkNativeKind::MultiListBox ? QAbstractItemView::MultiSelection
                                                                   : QAbstractItemView::SingleSelection);
            l->setUniformItemSizes(true);
            if (kind == GkNativeKind::MultiListBox) {
                // A click on the current row changes the selection but not
                // the current row: the selection itself is watched.
                QObject::connect(l, &QListWidget::itemSelectionChanged, l,
                                 [p, l] { signalNotice(p, l, GkNotice::SelectionChanged, l->currentRow()); });
            } else {
                QObject::connect(l, &QListWidget::currentRowChanged, l,
                                 [p, l](int row) { signalNotice(p, l, GkNotice::SelectionChanged, row); });
            }
            QObject::connect(l, &QListWidget::itemDoubleClicked, l,
                             [p, l](QListWidgetItem* it) { signalNotice(p, l, GkNotice::DoubleClicked, l->row(it)); });
            d->outer = d->client = l;
            break;
        }
        case GkNativeKind::ComboBox: {
            auto* c = new ComboBox(p, under);
            QObject::connect(c, &QComboBox::currentIndexChanged, c,
                             [p, c](int i) { signalNotice(p, c, GkNotice::SelectionChanged, i); });
            d->outer = d->client = c;
            break;
        }
        case GkNativeKind::TextBox: {
            auto* l = new Control<QLabel>(p, withoutMnemonics(t), under);
            l->setWordWrap(true);
            l->setAlignment((style & kStyleCentre)  ? Qt::AlignHCenter | Qt::AlignTop
                            : (style & kStyleRight) ? Qt::AlignRight | Qt::AlignTop
                                                    : Qt::AlignLeft | Qt::AlignTop);
            if (style & kStyleBorder) l->setFrameStyle(QFrame::Box | QFrame::Plain);
            if (style & kStyleShadow) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            d->outer = d->client = l;
            break;
        }
        case GkNativeKind::EditBox: {
            auto* e = new EditBox(p, under);
            e->setPlainText(toEditText(text));
            e->setTabChangesFocus(true);
            e->setReadOnly(style & kStyleReadOnly);
            QObject::connect(e, &QPlainTextEdit::textChanged, e,
                             [p, e] { signalNotice(p, e, GkNotice::TextChanged, 0); });
            d->outer = d->client = e;
            break;
        }
        case GkNativeKind::EditLine: {
            auto* e = new EditLine(p, t, under);
            e->setReadOnly(style & kStyleReadOnly);
            if (!(style & kStyleBorder)) e->setFrame(false);
            QObject::connect(e, &QLineEdit::textChanged, e, [p, e] { signalNotice(p, e, GkNotice::TextChanged, 0); });
            d->outer = d->client = e;
            break;
        }
        case GkNativeKind::ScrollBar: {
            auto* s = new Control<QScrollBar>(p, frame.width() > frame.height() ? Qt::Horizontal : Qt::Vertical, under);
            s->setRange(0, 0);
            QObject::connect(s, &QScrollBar::valueChanged, s,
                             [p, s](int v) { signalNotice(p, s, GkNotice::Scrolled, v); });
            d->outer = d->client = s;
            break;
        }
        case GkNativeKind::Shade: {
            auto* f = new Control<QFrame>(p, under);
            f->setFrameStyle((frame.height() <= 3  ? QFrame::HLine
                              : frame.width() <= 3 ? QFrame::VLine
                                                   : QFrame::Box) |
                             QFrame::Sunken);
            f->setFocusPolicy(Qt::NoFocus);
            d->outer = d->client = f;
            break;
        }
    }

    QWidget* outer = d->outer;
    peers()[outer] = p;
    if (d->client && d->client != d->outer) peers()[d->client] = p;
    if (outer->parentWidget() == nullptr || outer->isWindow()) outer->setAttribute(Qt::WA_DeleteOnClose, false);
    p->setFrame(frame);
    if (kind == GkNativeKind::ToolBar || kind == GkNativeKind::StatusBar) {
        if (auto* fc = dynamic_cast<FrameClient*>(under)) fc->layoutStrips();
    }
    // Top-level windows wait to be shown; children follow their parent.
    if (outer->isWindow() || kind == GkNativeKind::MdiChild || (style & kStyleHidden))
        outer->hide();
    else
        outer->show();
    return peer;
}

GkNative::~GkNative() {
    Impl* d = impl_.get();
    QWidget* outer = d->outer;
    if (outer) {
        peers().erase(outer);
        if (d->client) peers().erase(d->client);
        // Children made for other peers stay registered until those go.
        outer->hide();
        bool inUse = false;
        for (QWidget* b : busy())
            if (b == outer || outer->isAncestorOf(b)) inUse = true;
        if (auto* fc = dynamic_cast<FrameClient*>(outer->parentWidget())) {
            if (d->toolBar == outer) d->toolBar = nullptr;
            QMetaObject::invokeMethod(
                fc, [fc] { fc->layoutStrips(); }, Qt::QueuedConnection);
        }
        if (inUse)
            outer->deleteLater();
        else
            delete outer;
    }
    if (d->owner) unbindWidget(d->owner);
}

void GkNative::setOwner(const GkWindow* window) {
    if (impl_->owner) unbindWidget(impl_->owner);
    impl_->owner = window;
    if (window) bindWidget(window, impl_->outer);
}

void GkNative::setText(std::string_view text) {
    QWidget* w = impl_->outer;
    if (!w) return;
    impl_->programmatic = true;
    QString t = toQt(text);
    if (w->isWindow())
        w->setWindowTitle(t);
    else if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
        sub->setWindowTitle(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(withoutMnemonics(t));
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        e->setPlainText(toEditText(text));
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(withoutMnemonics(t));
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable()) c->setEditText(t);
    } else
        w->setWindowTitle(t);
    impl_->programmatic = false;
    // Edits report the change the program made, as on Windows.
    if (kind_ == GkNativeKind::EditLine || kind_ == GkNativeKind::EditBox)
        signalNotice(this, w, GkNotice::TextChanged, 0);
}

std::string GkNative::text() const {
    QWidget* w = impl_->outer;
    if (!w) return {};
    if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w)) return fromQt(w->windowTitle());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return fromQt(b->text());
    if (auto* l = qobject_cast<QLabel*>(w)) return fromQt(l->text());
    if (auto* e = qobject_cast<QLineEdit*>(w)) return fromQt(e->text());
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return fromEditText(e->toPlainText());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return fromQt(g->title());
    if (auto* c = qobject_cast<QComboBox*>(w)) return fromQt(c->currentText());
    return fromQt(w->windowTitle());
}

void GkNative::setFrame(const GkRectangle& r) {
    QWidget* w = impl_->outer;
    if (!w) return;
    int width = std::max(0, r.width()), height = std::max(0, r.height());
    if (w->isWindow()) {
        QRect inner = w->geometry(), outer = w->frameGeometry();
        int mw = w->isVisible() ? outer.width() - inner.width() : 0;
        int mh = w->isVisible() ? outer.height() - inner.height() : 0;
        w->resize(std::max(1, width - mw), std::max(1, height - mh));
        w->move(r.left, r.top);
    } else if (kind_ == GkNativeKind::ToolBar || kind_ == GkNativeKind::StatusBar) {
        w->setFixedHeight(std::max(1, height));
        if (auto* fc = dynamic_cast<FrameClient*>(w->parentWidget())) fc->layoutStrips();
    } else if (kind_ == GkNativeKind::ComboBox) {
        // A combo box's frame with room for a row of its list below the
        // field reaches down over the dropped list: closed, the box shows
        // its field alone, and the list drops over the window when opened.
        const int field = w->sizeHint().height(), row = w->fontMetrics().height();
        w->setGeometry(r.left, r.top, width, height >= field + row ? field : height);
    } else {
        w->setGeometry(r.left, r.top, width, height);
    }
}

GkRectangle GkNative::frame() const {
    QWidget* w = impl_->outer;
    if (!w) return {};
    return rectOf(w->isWindow() ? w->frameGeometry() : w->geometry());
}

namespace {
// A frame's MDI client area.  Before the frame is first shown nothing has
// been laid out: the frame's layout runs now and the area is what its
// viewport will be (windows placed while a bank opens from the command line
// need it).
QSize mdiClientSize(GkNative::Impl& d) {
    QWidget* outer = d.outer;
    if (outer == nullptr || outer->isVisible()) return d.mdi->viewport()->size();
    if (QLayout* layout = outer->layout()) layout->activate();
    if (auto* fc = dynamic_cast<FrameClient*>(d.client.data())) fc->layoutStrips();
    return d.mdi->contentsRect().size();
}
}  // namespace

int GkNative::clientWidth() const {
    QWidget* c = impl_->client;
    if (impl_->mdi) return mdiClientSize(*impl_).width();
    return c ? c->width() : 0;
}

int GkNative::clientHeight() const {
    QWidget* c = impl_->client;
    if (impl_->mdi) return mdiClientSize(*impl_).height();
    return c ? c->height() : 0;
}

GkPoint GkNative::clientToScreen(const GkPoint& p) const {
    QWidget* c = impl_->client;
    if (!c) return p;
    QPoint g = c->mapToGlobal(QPoint(p.x, p.y));
    return {g.x(), g.y()};
}

void GkNative::show(bool on) {
    QWidget* w = impl_->outer;
    if (!w) return;
    w->setVisible(on);
    if (on && w->isWindow()) {
        w->raise();
        w->activateWindow();
    }
    if (kind_ == GkNativeKind::ToolBar || kind_ == GkNativeKind::StatusBar)
        if (auto* fc = dynamic_cast<FrameClient*>(w->parentWidget())) fc->layoutStrips();
}

bool GkNative::visible() const {
    return impl_->outer && !impl_->outer->isHidden();
}

void GkNative::enable(bool on) {
    if (impl_->outer) impl_->outer->setEnabled(on);
}

bool GkNative::enabled() const {
    return impl_->outer && impl_->outer->isEnabled();
}

void GkNative::setFocus() {
    QWidget* c = impl_->client;
    if (!c) return;
    if (impl_->mdi) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(impl_->outer.data())) {
        if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
    }
    c->setFocus(Qt::OtherFocusReason);
}

bool GkNative::hasFocus() const {
    return impl_->client && impl_->client->hasFocus();
}

void GkNative::raise() {
    QWidget* w = impl_->outer;
    if (!w) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
        if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
    }
    w->raise();
    if (w->isWindow()) w->activateWindow();
}

void GkNative::setMinimumSize(int width, int height) {
    if (impl_->outer) impl_->outer->setMinimumSize(std::max(0, width), std::max(0, height));
}

void GkNative::invalidate(const GkRectangle* area) {
    QWidget* c = impl_->client;
    if (!c) return;
    QRect r = area ? qrect(*area) : c->rect();
    if (auto* canvas = dynamic_cast<Canvas*>(c))
        canvas->markDirty(r);
    else
        c->update(r);
}

void GkNative::repaint(const GkRectangle* area) {
    QWidget* c = impl_->client;
    if (!c) return;
    QRect r = area ? qrect(*area) : c->rect();
    if (auto* canvas = dynamic_cast<Canvas*>(c)) {
        canvas->markDirty(r);
        canvas->paintPending();
    } else {
        c->repaint(r);
    }
}

void GkNative::paintNow() {
    if (auto* canvas = dynamic_cast<Canvas*>(impl_->client.data()))
        canvas->paintPending();
    else if (impl_->client)
        impl_->client->repaint();
}

void GkNative::scroll(int dx, int dy) {
    auto* c = dynamic_cast<Canvas*>(impl_->client.data());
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
    if (auto* c = dynamic_cast<Canvas*>(impl_->client.data())) {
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
    if (!impl_->client || dynamic_cast<Canvas*>(impl_->client.data()) != nullptr) return;
    QPalette pal = impl_->client->palette();
    pal.setColor(QPalette::WindowText, colorOf(rgb));
    pal.setColor(QPalette::Text, colorOf(rgb));
    impl_->client->setPalette(pal);
}

void GkNative::captureMouse(bool on) {
    QWidget* c = impl_->client;
    if (!c) return;
    if (on)
        c->grabMouse();
    else if (QWidget::mouseGrabber() == c)
        c->releaseMouse();
}

void GkNative::trackMouse(bool on) {
    if (impl_->client) impl_->client->setMouseTracking(on);
}

void GkNative::setChecked(int state) {
    impl_->programmatic = true;
    if (auto* c = qobject_cast<QCheckBox*>(impl_->outer.data()))
        c->setCheckState(state == 2 && c->isTristate() ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
    else if (auto* b = qobject_cast<QAbstractButton*>(impl_->outer.data())) {
        if (b->isCheckable()) b->setChecked(state != 0);
    }
    impl_->programmatic = false;
}

int GkNative::checked() const {
    if (auto* c = qobject_cast<QCheckBox*>(impl_->outer.data()))
        return c->checkState() == Qt::PartiallyChecked ? 2 : c->isChecked() ? 1 : 0;
    if (auto* b = qobject_cast<QAbstractButton*>(impl_->outer.data())) return b->isChecked() ? 1 : 0;
    return 0;
}

void GkNative::setDefault(bool on) {
    impl_->isDefault = on;
    if (auto* b = qobject_cast<QPushButton*>(impl_->outer.data())) b->setDefault(on);
}

bool GkNative::isDefault() const {
    return impl_->isDefault;
}

void GkNative::click() {
    if (auto* b = qobject_cast<QAbstractButton*>(impl_->outer.data())) {
        if (b->isEnabled()) b->click();
    }
}

namespace {
QListWidget* listOf(const GkNative::Impl* d) {
    return qobject_cast<QListWidget*>(d->outer.data());
}
QComboBox* comboOf(const GkNative::Impl* d) {
    return qobject_cast<QComboBox*>(d->outer.data());
}
}  // namespace

void GkNative::addEntry(std::string_view text) {
    insertEntry(entryCount(), text);
}

void GkNative::insertEntry(int index, std::string_view text) {
    impl_->programmatic = true;
    if (auto* l = listOf(impl_.get()))
        l->insertItem(index, toQt(text));
    else if (auto* c = comboOf(impl_.get())) {
        bool first = c->count() == 0;
        c->insertItem(index, toQt(text));
        if (first) c->setCurrentIndex(-1);  // nothing chosen until the program or the user chooses
    }
    impl_->programmatic = false;
}

void GkNative::removeEntry(int index) {
    impl_->programmatic = true;
    if (auto* l = listOf(impl_.get()))
        std::unique_ptr<QListWidgetItem>(l->takeItem(index)).reset();
    else if (auto* c = comboOf(impl_.get()))
        c->removeItem(index);
    impl_->programmatic = false;
}

void GkNative::clearEntries() {
    impl_->programmatic = true;
    if (auto* l = listOf(impl_.get()))
        l->clear();
    else if (auto* c = comboOf(impl_.get()))
        c->clear();
    impl_->programmatic = false;
}

int GkNative::entryCount() const {
    if (auto* l = listOf(impl_.get())) return l->count();
    if (auto* c = comboOf(impl_.get())) return c->count();
    return 0;
}

std::string GkNative::entryText(int index) const {
    if (auto* l = listOf(impl_.get())) {
        if (QListWidgetItem* it = l->item(index)) return fromQt(it->text());
    } else if (auto* c = comboOf(impl_.get())) {
        if (index >= 0 && index < c->count()) return fromQt(c->itemText(index));
    }
    return {};
}

void GkNative::select(int index) {
    impl_->programmatic = true;
    if (auto* l = listOf(impl_.get())) {
        if (index < 0 || index >= l->count()) {
            l->clearSelection();
            l->setCurrentRow(-1);
        } else {
            if (l->selectionMode() == QAbstractItemView::MultiSelection)
                l->setCurrentRow(index, QItemSelectionModel::NoUpdate);
            else
                l->setCurrentRow(index);
            l->item(index)->setSelected(true);
            l->scrollToItem(l->item(index));
        }
    } else if (auto* c = comboOf(impl_.get())) {
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
    }
    impl_->programmatic = false;
}

void GkNative::chooseEntry(int index) {
    if (auto* l = listOf(impl_.get())) {
        if (index >= 0 && index < l->count() && l->isEnabled()) l->setCurrentRow(index);
    } else if (auto* c = comboOf(impl_.get())) {
        if (index >= 0 && index < c->count() && c->isEnabled()) c->setCurrentIndex(index);
    }
}

void GkNative::toggleEntry(int index) {
    auto* l = listOf(impl_.get());
    if (!l || index < 0 || index >= l->count() || !l->isEnabled()) return;
    if (l->selectionMode() != QAbstractItemView::MultiSelection) {
        chooseEntry(index);
        return;
    }
    l->setCurrentRow(index, QItemSelectionModel::Toggle);
}

void GkNative::doubleClickEntry(int index) {
    auto* l = listOf(impl_.get());
    if (!l || index < 0 || index >= l->count() || !l->isEnabled()) return;
    chooseEntry(index);
    emit l->itemDoubleClicked(l->item(index));
}

int GkNative::selection() const {
    if (auto* l = listOf(impl_.get())) {
        if (l->selectionMode() == QAbstractItemView::MultiSelection) {
            auto sel = selectedEntries();
            return sel.empty() ? -1 : sel.front();
        }
        int r = l->currentRow();
        return r >= 0 && l->item(r)->isSelected() ? r : -1;
    }
    if (auto* c = comboOf(impl_.get())) return c->currentIndex();
    return -1;
}

void GkNative::setSelected(int index, bool on) {
    impl_->programmatic = true;
    if (auto* l = listOf(impl_.get())) {
        if (QListWidgetItem* it = l->item(index)) it->setSelected(on);
    }
    impl_->programmatic = false;
}

bool GkNative::isSelected(int index) const {
    if (auto* l = listOf(impl_.get())) {
        if (QListWidgetItem* it = l->item(index)) return it->isSelected();
        return false;
    }
    return index == selection();
}

std::vector<int> GkNative::selectedEntries() const {
    std::vector<int> out;
    if (auto* l = listOf(impl_.get())) {
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->isSelected()) out.push_back(i);
    } else if (int s = selection(); s >= 0) {
        out.push_back(s);
    }
    return out;
}

int GkNative::entryHeight() const {
    if (auto* l = listOf(impl_.get())) {
        int h = l->count() ? l->sizeHintForRow(0) : -1;
        return h > 0 ? h : l->fontMetrics().height() + 2;
    }
    if (impl_->outer) return impl_->outer->fontMetrics().height() + 2;
    return 0;
}

void GkNative::setEditSelection(int first, int last) {
    if (auto* e = qobject_cast<QLineEdit*>(impl_->outer.data())) {
        int n = static_cast<int>(e->text().size());
        if (first < 0) {  // -1 takes the selection away
            e->deselect();
            return;
        }
        first = std::min(first, n);
        last = last < 0 ? n : std::min(last, n);
        e->setSelection(first, last - first);
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(impl_->outer.data())) {
        QString t = e->toPlainText();
        QTextCursor c = e->textCursor();
        if (first < 0) {
            c.clearSelection();
        } else {
            int a = fromWindowsPosition(t, first);
            int b = last < 0 ? static_cast<int>(t.size()) : fromWindowsPosition(t, last);
            c.setPosition(a);
            c.setPosition(std::max(a, b), QTextCursor::KeepAnchor);
        }
        e->setTextCursor(c);
    }
}

void GkNative::editSelection(int& first, int& last) const {
    first = last = 0;
    if (auto* e = qobject_cast<QLineEdit*>(impl_->outer.data())) {
        if (e->hasSelectedText()) {
            first = static_cast<int>(e->selectionStart());
            last = first + static_cast<int>(e->selectedText().size());
        } else {
            first = last = static_cast<int>(e->cursorPosition());
        }
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(impl_->outer.data())) {
        QString t = e->toPlainText();
        QTextCursor c = e->textCursor();
        first = toWindowsPosition(t, c.selectionStart());
        last = toWindowsPosition(t, c.selectionEnd());
    }
}

void GkNative::setReadOnly(bool on) {
    if (auto* e = qobject_cast<QLineEdit*>(impl_->outer.data()))
        e->setReadOnly(on);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(impl_->outer.data()))
        e->setReadOnly(on);
}

void GkNative::setTextLimit(int limit) {
    impl_->textLimit = std::max(0, limit);
    if (auto* e = qobject_cast<QLineEdit*>(impl_->outer.data())) e->setMaxLength(limit > 0 ? limit : 32767);
}

void GkNative::setTabWidth(int characters) {
    if (auto* e = qobject_cast<QPlainTextEdit*>(impl_->outer.data())) {
        if (characters > 0) e->setTabStopDistance(characters * e->fontMetrics().averageCharWidth());
    }
}

void GkNative::scrollCaretIntoView() {
    if (auto* e = qobject_cast<QPlainTextEdit*>(impl_->outer.data())) e->ensureCursorVisible();
}

namespace {
QScrollBar* barOf(const GkNative::Impl* d, GkScrollAxis axis) {
    if (auto* s = qobject_cast<QScrollBar*>(d->outer.data())) return s;
    return axis == GkScrollAxis::Vertical ? d->vbar.data() : d->hbar.data();
}
}  // namespace

void GkNative::setScrollRange(int minimum, int maximum, GkScrollAxis axis) {
    if (QScrollBar* s = barOf(impl_.get(), axis)) {
        impl_->programmatic = true;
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
    if (auto* box = dynamic_cast<ViewBox*>(impl_->outer.data())) box->layoutParts();
}

bool GkNative::scrollBarShown(GkScrollAxis axis) const {
    QScrollBar* s = barOf(impl_.get(), axis);
    return s && !s->isHidden();
}

void GkNative::setAlignment(int alignment) {
    if (auto* l = qobject_cast<QLabel*>(impl_->outer.data()))
        l->setAlignment(alignment == 0   ? Qt::AlignHCenter | Qt::AlignTop
                        : alignment == 2 ? Qt::AlignRight | Qt::AlignTop
                                         : Qt::AlignLeft | Qt::AlignTop);
}

void GkNative::setToolTip(std::string_view text) {
    if (impl_->outer) impl_->outer->setToolTip(toQt(text));
}

int GkNative::characterWidth() const {
    QWidget* w = impl_->client ? impl_->client.data() : impl_->outer.data();
    return w ? w->fontMetrics().averageCharWidth() : 0;
}

int GkNative::characterHeight() const {
    QWidget* w = impl_->client ? impl_->client.data() : impl_->outer.data();
    return w ? w->fontMetrics().height() : 0;
}

int GkNative::textHeight(int width) const {
    if (auto* l = qobject_cast<QLabel*>(impl_->outer.data())) {
        int h = l->heightForWidth(width);
        return h >= 0 ? h : l->sizeHint().height();
    }
    return characterHeight();
}

bool GkNative::captionFits() const {
    QWidget* w = impl_->outer;
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty()) return true;
        // Wrapped at its width, every line within its height; a word too
        // long for a line sticks out of its side.
        const int inner = l->contentsRect().width();
        for (const QString& word : l->text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            if (l->fontMetrics().horizontalAdvance(word) > inner) return false;
        const int h = l->heightForWidth(l->width());
        return (h >= 0 ? h : l->sizeHint().height()) <= l->height();
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        const auto* b = static_cast<QAbstractButton*>(w);
        if (b->text().isEmpty()) return true;
        return b->sizeHint().width() <= b->width() && b->fontMetrics().height() <= b->height();
    }
    return true;
}

int GkNative::textWidth(std::string_view text) const {
    QWidget* w = impl_->client ? impl_->client.data() : impl_->outer.data();
    return w ? w->fontMetrics().horizontalAdvance(withoutMnemonics(toQt(text))) : 0;
}
