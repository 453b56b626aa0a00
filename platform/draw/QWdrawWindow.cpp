#include "platform/draw/QWdrawWindow.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/draw/QWdrawBackend.h"
#include "platform/draw/QWdrawQt.h"
#include "platform/system/QWsysInfo.h"

namespace qwdraw {

using namespace detail;

namespace {

// Scrolling by moving the view.  A line scroll of a text window moves
// nearly all of its pixels; with the client area a view of rows inside a
// taller block, the same scroll shifts the view by the distance and copies
// back only the rows the scroll must leave where they were (those outside
// the scrolled band, and the uncovered strip, which keeps its old pixels as
// a scroll leaves them).  The block is twice the window's height; when the
// view reaches its end it is moved back to the middle once.

// The view's memory stays alive while any copy of the view does.
void releaseRows(void* info) { delete static_cast<std::shared_ptr<WindowRows>*>(info); }

void viewRows(WindowStore& s) {
    WindowRows& rows = *s.rows;
    s.image = QImage(reinterpret_cast<uchar*>(rows.row(s.top)), rows.width, rows.height / 2, qsizetype(rows.width) * 4,
                     QImage::Format_RGB32, releaseRows, new std::shared_ptr<WindowRows>(s.rows));
}

bool viewingRows(const WindowStore& s) {
    return s.rows && s.image.isDetached() && s.image.constBits() == reinterpret_cast<const uchar*>(s.rows->row(s.top)) &&
           s.rows->width == s.image.width() && s.rows->height == 2 * s.image.height();
}

// A fresh block (a copy of the view elsewhere may still show the old one).
void adoptRows(WindowStore& s) {
    const int w = s.image.width(), h = s.image.height();
    auto rows = std::make_shared<WindowRows>(w, h);
    const int top = h / 2;
    for (int y = 0; y < h; ++y) std::copy_n(reinterpret_cast<const QRgb*>(s.image.constScanLine(y)), w, rows->row(top + y));
    s.rows = std::move(rows);
    s.top = top;
    viewRows(s);
}

bool scrollByView(WindowStore& s, const QRect& area, int dx, int dy) {
    if (s.pixelless) return false;  // the image is a view of the screen's
    const int w = s.image.width(), h = s.image.height();
    const QRect a = area.intersected(s.image.rect());
    const int d = std::abs(dy);
    if (dx != 0 || d == 0 || a.left() != 0 || a.width() != w || d >= a.height()) return false;
    // Rows that must stay put are copied back; past half the window moving
    // the band itself costs less.
    if (2 * (h - (a.height() - d)) > h) return false;
    if (!s.image.isDetached()) return false;  // a copy of the pixels is held: it must keep them
    if (!viewingRows(s)) adoptRows(s);
    WindowRows& rows = *s.rows;
    auto row = [&](int index) { return rows.row(index); };
    const int slack = h;
    if (s.top - dy < 0 || s.top - dy > slack) {
        const int middle = slack / 2;
        std::memmove(row(middle), row(s.top), size_t(w) * size_t(h) * sizeof(QRgb));
        s.top = middle;
    }
    const int top = s.top - dy;  // the view after the scroll; the old rows sit dy lower in it
    const int a0 = a.top(), a1 = a.bottom() + 1;
    if (dy > 0) {
        // Kept: every row but those the band moved into, each from d rows on.
        for (int r = 0; r < h; ++r)
            if (r < a0 + d || r >= a1) std::copy_n(row(top + r + d), w, row(top + r));
    } else {
        for (int r = h - 1; r >= 0; --r)
            if (r < a0 || r >= a1 - d) std::copy_n(row(top + r - d), w, row(top + r));
    }
    s.top = top;
    viewRows(s);
    return true;
}

// Draws into the window's backing image and remembers what it changed.
class WindowBackend : public RasterBackend {
public:
    explicit WindowBackend(WindowStore* store) : store_(store) {}
    int bitsPerPixel() const override { return qwsys::systemFacts().bitsPerPixel; }
    QRect takeChanged() { return std::exchange(changed_, QRect()); }

    bool scroll(const QRect& area, int dx, int dy) override {
        if (!scrollByView(*store_, area, dx, dy)) return RasterBackend::scroll(area, dx, dy);
        changed(area.intersected(store_->image.rect()));
        return true;
    }

protected:
    QImage* image() override { return &store_->image; }
    void changed(const QRect& r) override { changed_ = changed_.united(r); }

private:
    WindowStore* store_;
    QRect changed_;
};

CaretState caret;
WindowSurface* focus = nullptr;

void notifyCaret() {
    if (!caret.owner) return;
    if (WindowObserver* o = const_cast<WindowSurface*>(caret.owner)->store().observer) o->caretChanged();
}

void report(WindowStore& s, const QRect& r) {
    QRect c = r.intersected(s.image.rect());
    if (!c.isEmpty() && s.observer) s.observer->pixelsChanged(fromQRect(c));
}

// The client area, whether or not the surface keeps its pixels.
QRect clientRect(const WindowStore& s) { return s.pixelless ? QRect(QPoint(0, 0), s.area) : s.image.rect(); }

// Context c made the paint's: clipped to clip, which leaves the update
// region.
Context* openPaint(WindowStore& s, Context* c, const QRegion& clip, Rect* paintRect) {
    ContextData& d = c->data();
    d.hasSystemClip = true;
    d.systemClip = clip;
    if (paintRect) *paintRect = fromQRect(clip.boundingRect());
    s.update = s.update.subtracted(clip);
    s.painting = c;
    return c;
}

void addUpdate(WindowStore& s, const QRegion& r) {
    bool wasEmpty = s.update.isEmpty();
    s.update = s.update.united(r.intersected(clientRect(s)));
    if (wasEmpty && !s.update.isEmpty() && s.observer) s.observer->updateRequested();
}

QImage blank(int w, int h, QRgb color) {
    QImage img(std::max(w, 0), std::max(h, 0), QImage::Format_RGB32);
    img.fill(color);
    return img;
}

}  // namespace

WindowSurface::WindowSurface(int width, int height) : store_(std::make_shared<WindowStore>()) {
    qt::ensureApplication();
    store_->background = toQRgb(qwsys::systemFacts().windowColor & 0xFFFFFF);
    store_->image = blank(width, height, store_->background);
}

WindowSurface::~WindowSurface() {
    if (caret.owner == this) caret = CaretState{};
    if (focus == this) focus = nullptr;
    store_->painting = nullptr;
    store_->contexts.clear();
}

Size WindowSurface::size() const {
    const QRect r = clientRect(*store_);
    return Size{r.width(), r.height()};
}

void WindowSurface::resize(int width, int height) {
    if (store_->pixelless) {
        const QRect keep = clientRect(*store_).intersected(QRect(0, 0, std::max(width, 0), std::max(height, 0)));
        store_->area = QSize(std::max(width, 0), std::max(height, 0));
        store_->update = store_->update.intersected(clientRect(*store_));
        addUpdate(*store_, QRegion(clientRect(*store_)).subtracted(QRegion(keep)));
        return;
    }
    QImage old = store_->image;
    store_->image = blank(width, height, store_->background);
    QRect keep = old.rect().intersected(store_->image.rect());
    for (int y = 0; y < keep.height(); ++y)
        std::copy_n(reinterpret_cast<const QRgb*>(old.constScanLine(y)), keep.width(),
                    reinterpret_cast<QRgb*>(store_->image.scanLine(y)));
    store_->rows.reset();
    store_->top = 0;
    store_->update = store_->update.intersected(store_->image.rect());
    addUpdate(*store_, QRegion(store_->image.rect()).subtracted(QRegion(keep)));
}

void WindowSurface::setBackground(ColorRef color) { store_->background = toQRgb(color); }
ColorRef WindowSurface::background() const { return fromQRgb(store_->background); }
void WindowSurface::setObserver(WindowObserver* observer) { store_->observer = observer; }

bool WindowSurface::dropPixels() {
    WindowStore& s = *store_;
    if (!s.contexts.empty()) return false;
    if (!s.pixelless) {
        s.area = s.image.size();
        s.pixelless = true;
        s.image = QImage();
        s.rows.reset();
        s.top = 0;
    }
    addUpdate(s, QRegion(clientRect(s)));
    return true;
}

bool WindowSurface::keepsPixels() const { return !store_->pixelless; }

void WindowSurface::keepPixels() {
    WindowStore& s = *store_;
    // While a paint draws onto the screen its view stays: the contexts of
    // that paint draw there.
    if (!s.pixelless || s.paintingOnto) return;
    s.image = blank(s.area.width(), s.area.height(), s.background);
    s.pixelless = false;
    s.area = QSize();
    addUpdate(s, QRegion(s.image.rect()));
}

Context* WindowSurface::getContext() {
    keepPixels();
    const qwsys::SystemFacts& f = qwsys::systemFacts();
    auto ctx = makeContext(ContextKind::Window, std::make_unique<WindowBackend>(store_.get()), f.dpiX, f.dpiY);
    ctx->data().owner = this;
    store_->contexts.push_back(std::move(ctx));
    return store_->contexts.back().get();
}

bool WindowSurface::releaseContext(Context* context) {
    auto& list = store_->contexts;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == context; });
    if (it == list.end()) return false;
    QRect changed = static_cast<WindowBackend&>(*(*it)->data().backend).takeChanged();
    const bool endsPaintOnto = store_->paintingOnto && context == store_->painting;
    if (context == store_->painting) store_->painting = nullptr;
    list.erase(it);
    if (endsPaintOnto) {
        // Its pixels are on the screen already.  Contexts fetched during
        // the paint and still held draw on pixels of the surface's own.
        store_->paintingOnto = false;
        store_->image = QImage();
        if (!list.empty()) keepPixels();
        return true;
    }
    report(*store_, changed);
    return true;
}

Context* WindowSurface::beginPaint(Rect* paintRect) {
    Context* c = getContext();  // which gives a surface without pixels its own
    const QRegion update = store_->update;
    return openPaint(*store_, c, update, paintRect);
}

bool WindowSurface::endPaint(Context* context) { return releaseContext(context); }

Context* WindowSurface::paintContext() const { return store_->painting; }

void WindowSurface::invalidateRect(const Rect* r) {
    addUpdate(*store_, r ? QRegion(toQRect(*r)) : QRegion(clientRect(*store_)));
}

void WindowSurface::invalidateRegion(RegionHandle region) {
    if (const RegionObject* o = lookup(region)) addUpdate(*store_, o->region);
}

void WindowSurface::validateRect(const Rect* r) {
    store_->update = r ? store_->update.subtracted(QRegion(toQRect(*r))) : QRegion();
}

void WindowSurface::validateRegion(RegionHandle region) {
    if (const RegionObject* o = lookup(region)) store_->update = store_->update.subtracted(o->region);
}

bool WindowSurface::getUpdateRect(Rect* box) const {
    if (box) *box = fromQRect(store_->update.boundingRect());
    return !store_->update.isEmpty();
}

int WindowSurface::getUpdateRegion(RegionHandle h) const {
    RegionObject* o = lookup(h);
    if (!o) return kRegionError;
    o->region = store_->update;
    return kindOf(o->region);
}

int WindowSurface::scrollWindow(int dx, int dy, const Rect* scroll, const Rect* clip, RegionHandle update,
                                Rect* updateRect, bool invalidate) {
    keepPixels();
    WindowStore& s = *store_;
    QRect area = scroll ? toQRect(*scroll) : s.image.rect();
    if (clip) area = area.intersected(toQRect(*clip));
    area = area.intersected(s.image.rect());
    QRegion uncovered;
    if (!area.isEmpty()) {
        if (!scrollByView(s, area, dx, dy)) rasterScroll(s.image, area, dx, dy);
        QRegion inside = s.update.intersected(area);
        s.update = s.update.subtracted(QRegion(area)).united(inside.translated(dx, dy).intersected(area));
        uncovered = QRegion(area).subtracted(QRegion(area.translated(dx, dy).intersected(area)));
        report(s, area);
    }
    if (update) {
        RegionObject* o = lookup(update);
        if (!o) return kRegionError;
        o->region = uncovered;
    }
    if (updateRect) *updateRect = fromQRect(uncovered.boundingRect());
    if (invalidate) addUpdate(s, uncovered);
    return kindOf(uncovered);
}

ColorRef WindowSurface::pixel(int x, int y) const {
    const WindowStore& s = *store_;
    if (!clientRect(s).contains(x, y)) return kInvalidColor;
    if (s.pixelless && !s.paintingOnto) return fromQRgb(s.background);
    return fromQRgb(s.image.pixel(x, y));
}

bool WindowSurface::writePng(const char* path) const {
    const WindowStore& s = *store_;
    const QImage image = s.pixelless && !s.paintingOnto ? blank(s.area.width(), s.area.height(), s.background) : s.image;
    return image.save(QString::fromUtf8(path), "PNG");
}

bool createCaret(WindowSurface* window, int width, int height) {
    if (!window) return false;
    if (caret.owner) destroyCaret();
    caret.owner = window;
    caret.size = Size{width > 0 ? width : 1, height > 0 ? height : 16};
    caret.position = Point{0, 0};
    caret.hideCount = 1;
    notifyCaret();
    return true;
}

bool destroyCaret() {
    if (!caret.owner) return false;
    notifyCaret();
    caret = CaretState{};
    return true;
}

bool setCaretPos(int x, int y) {
    if (!caret.owner) return false;
    caret.position = Point{x, y};
    notifyCaret();
    return true;
}

bool showCaret(WindowSurface* window) {
    if (!caret.owner || (window && window != caret.owner)) return false;
    if (caret.hideCount > 0) --caret.hideCount;
    notifyCaret();
    return true;
}

bool hideCaret(WindowSurface* window) {
    if (!caret.owner || (window && window != caret.owner)) return false;
    ++caret.hideCount;
    notifyCaret();
    return true;
}

CaretState caretState() { return caret; }

Rect caretRect(const CaretState& state) {
    if (!state.owner) return Rect{};
    return Rect{state.position.x, state.position.y, state.position.x + std::max(1, state.size.cx),
                state.position.y + std::max(1, state.size.cy)};
}

WindowSurface* focusWindow() { return focus; }
void setFocusWindow(WindowSurface* window) { focus = window; }

namespace qt {

const QImage& windowImage(const WindowSurface& window) { return window.store().image; }

Context* beginPaintOnto(WindowSurface& window, QImage target, const QRegion& area, Rect* paintRect) {
    WindowStore& s = window.store();
    if (!s.pixelless || s.paintingOnto || target.size() != s.area || target.format() != QImage::Format_RGB32)
        return nullptr;
    s.image = std::move(target);  // the only reference: drawing must not detach it
    s.paintingOnto = true;
    return openPaint(s, window.getContext(), area.intersected(s.image.rect()), paintRect);
}

}  // namespace qt

}  // namespace qwdraw
