/*
 * Turns the drawing calls that reach a backend into lines of text in one shared log.
 * RecordingBackend has no pixels and only logs; RecordingMemoryBackend logs a call and then
 * forwards it to a real memory backend. Both format through Logger, which builds the line, adds
 * the clip if needed and appends it to the RecordingLog. The surface, its backend and the memory
 * backends made from it share that log, so their lines stand in one list in the order of the
 * calls.
 */
#include "platform/draw/QWdrawRecording.h"

#include <cstdio>

#include "platform/draw/QWdrawBackend.h"

namespace qwdraw {

using namespace detail;

// Held by shared_ptr in the surface and in the backends, so a memory backend that outlives the
// surface still has a log to write to.
struct RecordingLog {
    std::vector<std::string> lines;
};

namespace {

// The alpha byte is left out: 0xFFFF0000 gives "#FF0000".
std::string color(QRgb c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", qRed(c), qGreen(c), qBlue(c));
    return buf;
}

// Right and bottom are exclusive, computed as x + width because QRect::right() is one less. A
// rectangle at 10,20 of size 20 by 20 gives "10,20,30,40".
std::string rect(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.x() + r.width()) + "," +
           std::to_string(r.y() + r.height());
}

std::string point(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

// A region of several rectangles gives them separated by spaces; one without any gives the word
// "empty", so the field is still there to compare.
std::string rects(const QRegion& r) {
    std::string out;
    for (const QRect& q : r) out += (out.empty() ? "" : " ") + rect(q);
    return out.empty() ? "empty" : out;
}

std::string styleName(PenStyle s) {
    switch (s) {
        case PenStyle::Solid: return "solid";
        case PenStyle::Dash: return "dash";
        case PenStyle::Dot: return "dot";
        case PenStyle::DashDot: return "dashdot";
        case PenStyle::DashDotDot: return "dashdotdot";
        case PenStyle::Null: return "null";
        case PenStyle::InsideFrame: return "insideframe";
    }
    return "?";
}

// No pen at all gives just "pen null", while a pen of the null style keeps its width and colour,
// as in "pen null 1 #000000", so a log tells the two apart.
std::string pen(const DevicePen* p) {
    if (!p) return "pen null";
    return "pen " + styleName(p->style) + " " + std::to_string(p->width) + " " + color(p->color);
}

std::string brush(std::optional<QRgb> b) { return b ? "brush " + color(*b) : "brush null"; }

// Writes the log lines of drawing calls; prefix names the surface drawn on
// ("" for the recording surface itself).
class Logger {
public:
    Logger(std::shared_ptr<RecordingLog> log, std::string prefix) : log_(std::move(log)), prefix_(std::move(prefix)) {}

    // Logger keeps no size of its own: the caller passes its current bounds with the call, and
    // add() uses them to decide whether the clip is worth listing.
    void fill(const QRegion& area, QRgb c, const QRegion& clip, const QRect& bounds) {
        add("fill " + rects(area) + " " + color(c), clip, bounds);
    }
    void invert(const QRegion& area, const QRegion& clip, const QRect& bounds) {
        add("invert " + rects(area), clip, bounds);
    }
    void paint(const QRegion& area, const DevicePaint& p, const QRegion& clip, const QRect& bounds) {
        // A pattern takes precedence over the colour, and only its size is logged: an 8 by 8
        // pattern gives "pattern 8x8" whatever its pixels are.
        std::string what = p.pattern ? "pattern " + std::to_string(p.pattern->width()) + "x" +
                                           std::to_string(p.pattern->height())
                                     : color(p.color);
        add("paint " + rects(area) + " " + what + " mix " + std::to_string(p.mix), clip, bounds);
    }
    void line(QPoint a, QPoint b, const DevicePen& p, const QRegion& clip, const QRect& bounds) {
        add("line " + point(a) + " " + point(b) + " " + pen(&p), clip, bounds);
    }
    void rectangle(const QRect& r, const DevicePen* p, std::optional<QRgb> b, const QRegion& clip,
                   const QRect& bounds) {
        add("rect " + rect(r) + " " + pen(p) + " " + brush(b), clip, bounds);
    }
    void shape(const QPainterPath& path, const DevicePen* p, std::optional<QRgb> b, const QRegion& clip,
               const QRect& bounds) {
        // Only the outline's bounding box is logged, widened to whole units: one from 0.5 to 9.5
        // is written as 0 to 10. Different paths with the same box therefore give the same text.
        add("shape " + rect(path.boundingRect().toAlignedRect()) + " " + pen(p) + " " + brush(b), clip, bounds);
    }
    void text(const TextRun& run, const QRegion& clip, const QRect& bounds) {
        // The point is the first character's position when there are positions, else the run's
        // origin.
        std::string s = "text " + point(run.positions.empty() ? run.origin : run.positions.front()) + " \"" +
                        run.utf8 + "\" font " + (run.font ? run.font->faceName + " " + std::to_string(run.font->em)
                                                           : std::string("none")) +
                        " " + color(run.color) + " at";
        // Only x is listed for each character; a run without positions leaves nothing after "at".
        for (const QPoint& p : run.positions) s += " " + std::to_string(p.x());
        if (run.angle != 0) s += " angle " + std::to_string(static_cast<int>(run.angle));
        // Underline and strike-out bars (and boxes of glyphs the font lacks).
        if (!run.bars.empty()) {
            s += " bars";
            for (const QRect& b : run.bars) s += " " + rect(b);
        }
        add(s, clip, bounds);
    }
    void blit(const BlitOp& op, const QRegion& clip, const QRect& bounds) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", op.rop);
        // A mirrored blit may have a negative width or height. Normalizing puts the edges in
        // order, so the log shows the area covered but not the flip. The "from" part appears only
        // when there is a source.
        std::string s = "blit " + rect(op.target.normalized());
        if (op.source) s += " from " + rect(op.sourceRect.normalized());
        add(s + " rop " + code, clip, bounds);
    }
    void scrolled(const QRect& area, QPoint offset, const QRegion& uncovered, const QRect& bounds) {
        // A scroll arrives without a clip, so the whole surface is passed as one and add() writes
        // no clip part.
        add("scroll " + rect(area) + " by " + point(offset) + " uncovered " + rects(uncovered), QRegion(bounds),
            bounds);
    }

private:
    // The clip is listed rectangle by rectangle when it narrows the surface.
    void add(std::string line, const QRegion& clip, const QRect& bounds) {
        // The test is equality with the whole surface. On a surface of 100 by 50, a clip of
        // 0,0,60,50 adds " clip 0,0,60,50" and an empty clip adds " clip empty".
        if (clip != QRegion(bounds)) line += " clip " + rects(clip);
        log_->lines.push_back(prefix_ + std::move(line));
    }

    std::shared_ptr<RecordingLog> log_;
    std::string prefix_;
};

// A memory context made compatible with the recording surface (an offscreen
// band): it keeps its pixels, so blits from it work, and logs its calls with
// the prefix "offscreen ".
class RecordingMemoryBackend : public Backend {
public:
    explicit RecordingMemoryBackend(std::shared_ptr<RecordingLog> log)
        : inner_(makeMemoryBackend()), logger_(std::move(log), "offscreen ") {}
    // Asked of inner_ for each logged line rather than stored here, so the clip test uses the size
    // that inner_ reports at that moment.
    QRect bounds() const override { return inner_->bounds(); }
    int bitsPerPixel() const override { return inner_->bitsPerPixel(); }
    bool hasPixels() const override { return inner_->hasPixels(); }
    void fill(const QRegion& area, QRgb c, const QRegion& clip) override {
        // The drawing overrides log the arguments as given, in client units and before any
        // drawing, then pass the same arguments on.
        logger_.fill(area, c, clip, bounds());
        inner_->fill(area, c, clip);
    }
    void invert(const QRegion& area, const QRegion& clip) override {
        logger_.invert(area, clip, bounds());
        inner_->invert(area, clip);
    }
    void paint(const QRegion& area, const DevicePaint& p, const QRegion& clip) override {
        logger_.paint(area, p, clip, bounds());
        inner_->paint(area, p, clip);
    }
    void line(QPoint a, QPoint b, const DevicePen& p, const QRegion& clip) override {
        logger_.line(a, b, p, clip, bounds());
        inner_->line(a, b, p, clip);
    }
    void rectangle(const QRect& r, const DevicePen* p, std::optional<QRgb> b, const QRegion& clip) override {
        logger_.rectangle(r, p, b, clip, bounds());
        inner_->rectangle(r, p, b, clip);
    }
    void shape(const QPainterPath& path, const DevicePen* p, std::optional<QRgb> b, const QRegion& clip) override {
        logger_.shape(path, p, b, clip, bounds());
        inner_->shape(path, p, b, clip);
    }
    void text(const TextRun& run, const QRegion& clip) override {
        logger_.text(run, clip, bounds());
        inner_->text(run, clip);
    }
    void blit(const BlitOp& op, const QRegion& clip) override {
        logger_.blit(op, clip, bounds());
        inner_->blit(op, clip);
    }
    // Single pixels are set and read in inner_ without a log line.
    bool setPixel(QPoint p, QRgb c, const QRegion& clip) override { return inner_->setPixel(p, c, clip); }
    bool getPixel(QPoint p, QRgb* c) const override { return inner_->getPixel(p, c); }
    // Moves the pixels but logs nothing; the line comes from scrolled(), which is the call that
    // receives the uncovered region.
    bool scroll(const QRect& area, int dx, int dy) override { return inner_->scroll(area, dx, dy); }
    void scrolled(const QRect& area, QPoint offset, const QRegion& uncovered) override {
        logger_.scrolled(area, offset, uncovered, bounds());
    }
    const QImage* pixels() const override { return inner_->pixels(); }
    int pixelsTop() const override { return inner_->pixelsTop(); }
    // The bitmap has to reach inner_, since that is where the drawing and the pixel reads happen.
    void bindBitmap(BitmapObject* b) override { inner_->bindBitmap(b); }

private:
    std::unique_ptr<Backend> inner_;
    mutable Logger logger_;
};

class RecordingBackend : public Backend {
public:
    // The pointer is copied twice, not moved: logger_ writes through one copy, and log_ keeps the
    // other for compatibleMemory().
    RecordingBackend(std::shared_ptr<RecordingLog> log, int w, int h) : log_(log), logger_(log, ""), size_(w, h) {}
    QRect bounds() const override { return QRect(QPoint(0, 0), size_); }
    int bitsPerPixel() const override { return 24; }
    bool hasPixels() const override { return false; }

    void fill(const QRegion& area, QRgb c, const QRegion& clip) override { logger_.fill(area, c, clip, bounds()); }
    void invert(const QRegion& area, const QRegion& clip) override { logger_.invert(area, clip, bounds()); }
    void paint(const QRegion& area, const DevicePaint& p, const QRegion& clip) override {
        logger_.paint(area, p, clip, bounds());
    }
    void line(QPoint a, QPoint b, const DevicePen& p, const QRegion& clip) override {
        logger_.line(a, b, p, clip, bounds());
    }
    void rectangle(const QRect& r, const DevicePen* p, std::optional<QRgb> b, const QRegion& clip) override {
        logger_.rectangle(r, p, b, clip, bounds());
    }
    void shape(const QPainterPath& path, const DevicePen* p, std::optional<QRgb> b, const QRegion& clip) override {
        logger_.shape(path, p, b, clip, bounds());
    }
    void text(const TextRun& run, const QRegion& clip) override { logger_.text(run, clip, bounds()); }
    void blit(const BlitOp& op, const QRegion& clip) override { logger_.blit(op, clip, bounds()); }
    // Scrolls are noted with their uncovered region; there are no pixels to move.
    bool takesScroll() const override { return true; }
    bool scroll(const QRect&, int, int) override { return true; }
    void scrolled(const QRect& area, QPoint offset, const QRegion& uncovered) override {
        logger_.scrolled(area, offset, uncovered, bounds());
    }
    // Hands over the same log, so "offscreen " lines fall between the surface's own lines in call
    // order.
    std::unique_ptr<Backend> compatibleMemory() const override {
        return std::make_unique<RecordingMemoryBackend>(log_);
    }

private:
    std::shared_ptr<RecordingLog> log_;
    Logger logger_;
    QSize size_;
};

}  // namespace

// log_ is declared before context_ in the class and so is initialised first. With the members
// swapped, the backend would be given a pointer not yet constructed.
RecordingSurface::RecordingSurface(int width, int height, int dpiX, int dpiY)
    : log_(std::make_shared<RecordingLog>()),
      context_(makeContext(ContextKind::Recording, std::make_unique<RecordingBackend>(log_, width, height), dpiX,
                           dpiY)) {}

// Defined here because destroying the unique_ptr needs the full Context type, which the header
// only declares.
RecordingSurface::~RecordingSurface() = default;

Context* RecordingSurface::context() { return context_.get(); }
// Refers to the live list: later drawing adds to it and clear() empties it, so copy the lines to
// keep them.
const std::vector<std::string>& RecordingSurface::log() const { return log_->lines; }
// Empties the list but keeps the log object, so existing backends go on writing to it.
void RecordingSurface::clear() { log_->lines.clear(); }

}  // namespace qwdraw
