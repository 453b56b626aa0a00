#include "platform/draw/QWdrawWindow.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/draw/QWdrawBackend.h"
#include "platform/draw/QWdrawQt.h"
#include "system/QWsysInfo.h"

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

QImage blank(int w, int h, QRgb color) {
    QImage img(std::max(w, 0), std::max(h, 0), QImage::Format_RGB32);
    img.fill(color);
    return img;
}

// The kept rows' image, made now when they are blank.
QImage& pixelsOf(WindowStore& s) {
    if (s.blank) {
        s.image = blank(s.blankSize.width(), s.blankSize.height(), s.blankColor);
        s.blank = false;
    }
    return s.image;
}

// Kept rows of that size, all in that colour, with no image until wanted.
void keepBlank(WindowStore& s, QSize size, QRgb color) {
    s.image = QImage();
    s.blank = true;
    s.blankSize = size;
    s.blankColor = color;
    s.rows.reset();
    s.top = 0;
}

QSize keptSize(const WindowStore& s) { return s.blank ? s.blankSize : s.image.size(); }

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
    pixelsOf(s);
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

// The kept rows' pixels, in the image's own coordinates; remembers what it
// changed.
class BandPixels : public RasterBackend {
public:
    explicit BandPixels(WindowStore* store) : store_(store) {}
    int bitsPerPixel() const override { return qwsys::systemFacts().bitsPerPixel; }
    QRect takeChanged() { return std::exchange(changed_, QRect()); }

    bool scroll(const QRect& area, int dx, int dy) override {
        if (!scrollByView(*store_, area, dx, dy)) return RasterBackend::scroll(area, dx, dy);
        changed(area.intersected(store_->image.rect()));
        return true;
    }

protected:
    QImage* image() override { return &pixelsOf(*store_); }
    void changed(const QRect& r) override { changed_ = changed_.united(r); }

private:
    WindowStore* store_;
    QRect changed_;
};

// A pattern tiled from the client area's origin, as it tiles from the
// kept rows' first row.
QImage patternFromRow(const QImage& pattern, int top) {
    const int h = pattern.height();
    if (h <= 0 || top % h == 0) return pattern;
    QImage shifted(pattern.size(), pattern.format());
    for (int y = 0; y < h; ++y)
        std::copy_n(pattern.constScanLine((y + top % h + h) % h), pattern.bytesPerLine(), shifted.scanLine(y));
    return shifted;
}

// Draws into the window in client coordinates: everything moves up by the
// first kept row, and what falls outside the kept rows is not drawn (it is
// painted when those rows are kept again).
class WindowBackend : public Backend {
public:
    explicit WindowBackend(WindowStore* store) : store_(store), pixels_(store) {}
    // What changed, in client coordinates.
    QRect takeChanged() { return pixels_.takeChanged().translated(0, top()); }

    QRect bounds() const override { return QRect(QPoint(0, 0), store_->area); }
    int bitsPerPixel() const override { return pixels_.bitsPerPixel(); }
    bool hasPixels() const override { return true; }
    void fill(const QRegion& area, QRgb color, const QRegion& clip) override {
        pixels_.fill(in(area), color, in(clip));
    }
    void invert(const QRegion& area, const QRegion& clip) override { pixels_.invert(in(area), in(clip)); }
    void line(QPoint a, QPoint b, const DevicePen& pen, const QRegion& clip) override {
        pixels_.line(in(a), in(b), pen, in(clip));
    }
    void rectangle(const QRect& r, const DevicePen* pen, std::optional<QRgb> brush, const QRegion& clip) override {
        pixels_.rectangle(r.translated(0, -top()), pen, brush, in(clip));
    }
    void shape(const QPainterPath& path, const DevicePen* pen, std::optional<QRgb> brush,
               const QRegion& clip) override {
        pixels_.shape(top() == 0 ? path : path.translated(0, -top()), pen, brush, in(clip));
    }
    void text(const TextRun& run, const QRegion& clip) override {
        if (top() == 0) return pixels_.text(run, clip);
        TextRun moved = run;
        moved.origin = in(moved.origin);
        for (QPoint& p : moved.positions) p = in(p);
        for (QRect& r : moved.bars) r.translate(0, -top());
        pixels_.text(moved, in(clip));
    }
    void paint(const QRegion& area, const DevicePaint& paint, const QRegion& clip) override {
        DevicePaint p = paint;
        QImage pattern;
        if (p.pattern) {
            pattern = patternFromRow(*p.pattern, top());
            p.pattern = &pattern;
        }
        pixels_.paint(in(area), p, in(clip));
    }
    void blit(const BlitOp& op, const QRegion& clip) override {
        // The source rectangle is in the source's pixels already.
        BlitOp o = op;
        o.target.translate(0, -top());
        QImage pattern;
        if (o.patternImage) {
            pattern = patternFromRow(*o.patternImage, top());
            o.patternImage = &pattern;
        }
        pixels_.blit(o, in(clip));
    }
    bool setPixel(QPoint p, QRgb color, const QRegion& clip) override { return pixels_.setPixel(in(p), color, in(clip)); }
    bool getPixel(QPoint p, QRgb* color) const override { return pixels_.getPixel(in(p), color); }
    bool scroll(const QRect& area, int dx, int dy) override { return pixels_.scroll(area.translated(0, -top()), dx, dy); }
    const QImage* pixels() const override { return pixels_.pixels(); }
    int pixelsTop() const override { return top(); }

private:
    int top() const { return store_->bandTop; }
    QPoint in(QPoint p) const { return QPoint(p.x(), p.y() - top()); }
    QRegion in(const QRegion& r) const { return top() == 0 ? r : r.translated(0, -top()); }

    WindowStore* store_;
    BandPixels pixels_;
};

CaretState caret;
WindowSurface* focus = nullptr;

void notifyCaret() {
    if (!caret.owner) return;
    if (WindowObserver* o = const_cast<WindowSurface*>(caret.owner)->store().observer) o->caretChanged();
}

// The client area, whether or not the surface keeps its pixels.
QRect clientRect(const WindowStore& s) { return QRect(QPoint(0, 0), s.area); }

// The rows whose pixels the surface keeps, in client coordinates.
QRect keptRect(const WindowStore& s) { return QRect(QPoint(0, s.bandTop), keptSize(s)); }

// Where the update region may lie: a surface without pixels is painted
// whole when it gets them; one with pixels, where it keeps them (the rows
// it keeps anew join the region then).
QRect updatableRect(const WindowStore& s) { return s.pixelless ? clientRect(s) : keptRect(s); }

void report(WindowStore& s, const QRect& r) {
    QRect c = r.intersected(clientRect(s));
    if (!c.isEmpty() && s.observer) s.observer->pixelsChanged(fromQRect(c));
}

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
    s.update = s.update.united(r.intersected(updatableRect(s)));
    if (wasEmpty && !s.update.isEmpty() && s.observer) s.observer->updateRequested();
}

// The rows to keep: all of them for a window shown whole; for one shown in
// part, the rows shown and as many again above and below, so that a scroll
// by less than what shows keeps its pixels.
QRect wantedRows(const WindowStore& s) {
    const QRect client = clientRect(s);
    if (s.shown.isNull()) return client;
    const QRect shown = s.shown.intersected(client);
    if (shown.isEmpty()) return QRect(0, 0, client.width(), 0);
    const int top = std::max(0, shown.top() - shown.height());
    const int bottom = std::min(client.height(), shown.bottom() + 1 + shown.height());
    return QRect(0, top, client.width(), bottom - top);
}

// Whether the rows kept still serve: they hold the rows shown and are not
// many more than wanted.
bool keptRowsServe(const WindowStore& s) {
    const QRect kept = keptRect(s), wanted = wantedRows(s);
    const QRect shown = s.shown.isNull() ? clientRect(s) : s.shown.intersected(clientRect(s));
    if (shown.isEmpty()) return kept.isEmpty();
    return kept.width() == s.area.width() && kept.top() <= shown.top() && kept.bottom() >= shown.bottom() &&
           kept.height() <= 2 * wanted.height();
}

// Keeps the rows of band (full width): the pixels of rows kept before
// stay, the others are new in the background colour and join the update
// region; the update region outside the band is dropped.
void keepRows(WindowStore& s, const QRect& band) {
    const QRect before = keptRect(s);
    const QRect keep = before.intersected(band);
    if (keep.isEmpty() || (s.blank && s.blankColor == s.background)) {
        // Every row is in the background colour: blank still.
        keepBlank(s, band.size(), s.background);
    } else {
        const QImage& old = pixelsOf(s);
        QImage image = blank(band.width(), band.height(), s.background);
        for (int y = keep.top(); y <= keep.bottom(); ++y)
            std::copy_n(reinterpret_cast<const QRgb*>(old.constScanLine(y - before.top())) + keep.left(), keep.width(),
                        reinterpret_cast<QRgb*>(image.scanLine(y - band.top())) + keep.left());
        s.image = std::move(image);
        s.rows.reset();
        s.top = 0;
    }
    s.bandTop = band.top();
    s.update = s.update.intersected(band);
    addUpdate(s, QRegion(band).subtracted(QRegion(keep)));
}

}  // namespace

WindowSurface::WindowSurface(int width, int height) : store_(std::make_shared<WindowStore>()) {
    qt::ensureApplication();
    store_->background = toQRgb(qwsys::systemFacts().windowColor & 0xFFFFFF);
    store_->area = QSize(std::max(width, 0), std::max(height, 0));
    keepBlank(*store_, store_->area, store_->background);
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
    const QRect before = clientRect(*store_);
    store_->area = QSize(std::max(width, 0), std::max(height, 0));
    if (store_->pixelless) {
        const QRect keep = before.intersected(clientRect(*store_));
        store_->update = store_->update.intersected(clientRect(*store_));
        addUpdate(*store_, QRegion(clientRect(*store_)).subtracted(QRegion(keep)));
        return;
    }
    keepRows(*store_, wantedRows(*store_));
}

void WindowSurface::setShownArea(const Rect* shown) {
    WindowStore& s = *store_;
    s.shown = shown ? toQRect(*shown) : QRect();
    // A paint in progress keeps the rows it paints.
    if (s.pixelless || s.painting != nullptr || keptRowsServe(s)) return;
    keepRows(s, wantedRows(s));
}

void WindowSurface::setBackground(ColorRef color) { store_->background = toQRgb(color); }
ColorRef WindowSurface::background() const { return fromQRgb(store_->background); }
void WindowSurface::setObserver(WindowObserver* observer) { store_->observer = observer; }

bool WindowSurface::dropPixels() {
    WindowStore& s = *store_;
    if (!s.contexts.empty()) return false;
    if (!s.pixelless) {
        s.pixelless = true;
        s.image = QImage();
        s.blank = false;
        s.bandTop = 0;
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
    const QRect band = wantedRows(s);
    keepBlank(s, band.size(), s.background);
    s.bandTop = band.top();
    s.pixelless = false;
    addUpdate(s, QRegion(band));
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

void WindowSurface::validateRect(const Rect* r) {
    store_->update = r ? store_->update.subtracted(QRegion(toQRect(*r))) : QRegion();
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
    QRect area = scroll ? toQRect(*scroll) : clientRect(s);
    if (clip) area = area.intersected(toQRect(*clip));
    // Pixels scrolled in from rows not kept are uncovered.
    area = area.intersected(keptRect(s));
    QRegion uncovered;
    if (!area.isEmpty()) {
        const QRect inImage = area.translated(0, -s.bandTop);
        if (!scrollByView(s, inImage, dx, dy)) rasterScroll(pixelsOf(s), inImage, dx, dy);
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
    if (!keptRect(s).contains(x, y)) return fromQRgb(s.background);
    if (s.blank) return fromQRgb(s.blankColor);
    return fromQRgb(s.image.pixel(x, y - s.bandTop));
}

bool WindowSurface::writePng(const char* path) const {
    const WindowStore& s = *store_;
    const QImage kept = s.blank ? blank(s.blankSize.width(), s.blankSize.height(), s.blankColor) : s.image;
    if (keptRect(s) == clientRect(s)) return kept.save(QString::fromUtf8(path), "PNG");
    // Rows not kept show the background.
    QImage image = blank(s.area.width(), s.area.height(), s.background);
    const QRect rows = keptRect(s).intersected(clientRect(s));
    for (int y = rows.top(); y <= rows.bottom(); ++y)
        std::copy_n(reinterpret_cast<const QRgb*>(kept.constScanLine(y - s.bandTop)), rows.width(),
                    reinterpret_cast<QRgb*>(image.scanLine(y)));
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

const QImage& windowImage(WindowSurface& window) { return pixelsOf(window.store()); }
int windowImageTop(const WindowSurface& window) { return window.store().bandTop; }

Context* beginPaintOnto(WindowSurface& window, QImage target, const QRegion& area, Rect* paintRect) {
    WindowStore& s = window.store();
    if (!s.pixelless || s.paintingOnto || target.size() != s.area || target.format() != QImage::Format_RGB32)
        return nullptr;
    s.image = std::move(target);  // the only reference: drawing must not detach it
    s.bandTop = 0;
    s.paintingOnto = true;
    return openPaint(s, window.getContext(), area.intersected(s.image.rect()), paintRect);
}

}  // namespace qt

}  // namespace qwdraw
