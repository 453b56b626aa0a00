#include "platform/draw/QWdrawRecording.h"

#include <cstdio>

#include "platform/draw/QWdrawBackend.h"

namespace qwdraw {

using namespace detail;

struct RecordingLog {
    std::vector<std::string> lines;
};

namespace {

std::string color(QRgb c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", qRed(c), qGreen(c), qBlue(c));
    return buf;
}

std::string rect(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.x() + r.width()) + "," +
           std::to_string(r.y() + r.height());
}

std::string point(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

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

std::string pen(const DevicePen* p) {
    if (!p) return "pen null";
    return "pen " + styleName(p->style) + " " + std::to_string(p->width) + " " + color(p->color);
}

std::string brush(std::optional<QRgb> b) { return b ? "brush " + color(*b) : "brush null"; }

class RecordingBackend : public Backend {
public:
    RecordingBackend(std::shared_ptr<RecordingLog> log, int w, int h) : log_(std::move(log)), size_(w, h) {}
    QRect bounds() const override { return QRect(QPoint(0, 0), size_); }
    int bitsPerPixel() const override { return 24; }
    bool hasPixels() const override { return false; }

    void fill(const QRegion& area, QRgb c, const QRegion& clip) override {
        add("fill " + rects(area) + " " + color(c), clip);
    }
    void invert(const QRegion& area, const QRegion& clip) override { add("invert " + rects(area), clip); }
    void paint(const QRegion& area, const DevicePaint& p, const QRegion& clip) override {
        std::string what = p.pattern ? "pattern " + std::to_string(p.pattern->width()) + "x" +
                                           std::to_string(p.pattern->height())
                                     : color(p.color);
        add("paint " + rects(area) + " " + what + " mix " + std::to_string(p.mix), clip);
    }
    void line(QPoint a, QPoint b, const DevicePen& p, const QRegion& clip) override {
        add("line " + point(a) + " " + point(b) + " " + pen(&p), clip);
    }
    void rectangle(const QRect& r, const DevicePen* p, std::optional<QRgb> b, const QRegion& clip) override {
        add("rect " + rect(r) + " " + pen(p) + " " + brush(b), clip);
    }
    void shape(const QPainterPath& path, const DevicePen* p, std::optional<QRgb> b, const QRegion& clip) override {
        add("shape " + rect(path.boundingRect().toAlignedRect()) + " " + pen(p) + " " + brush(b), clip);
    }
    void text(const TextRun& run, const QRegion& clip) override {
        std::string s = "text " + point(run.positions.empty() ? run.origin : run.positions.front()) + " \"" +
                        run.utf8 + "\" font " + (run.font ? run.font->faceName + " " + std::to_string(run.font->em)
                                                           : std::string("none")) +
                        " " + color(run.color) + " at";
        for (const QPoint& p : run.positions) s += " " + std::to_string(p.x());
        if (run.angle != 0) s += " angle " + std::to_string(static_cast<int>(run.angle));
        add(s, clip);
    }
    void blit(const BlitOp& op, const QRegion& clip) override {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", op.rop);
        std::string s = "blit " + rect(op.target.normalized());
        if (op.source) s += " from " + rect(op.sourceRect.normalized());
        add(s + " rop " + code, clip);
    }

private:
    void add(std::string line, const QRegion& clip) {
        if (clip != QRegion(bounds())) line += " clip " + (clip.isEmpty() ? std::string("empty") : rect(clip.boundingRect()));
        log_->lines.push_back(std::move(line));
    }

    std::shared_ptr<RecordingLog> log_;
    QSize size_;
};

}  // namespace

RecordingSurface::RecordingSurface(int width, int height, int dpiX, int dpiY)
    : log_(std::make_shared<RecordingLog>()),
      context_(makeContext(ContextKind::Recording, std::make_unique<RecordingBackend>(log_, width, height), dpiX,
                           dpiY)) {}

RecordingSurface::~RecordingSurface() = default;

Context* RecordingSurface::context() { return context_.get(); }
const std::vector<std::string>& RecordingSurface::log() const { return log_->lines; }
void RecordingSurface::clear() { log_->lines.clear(); }

}  // namespace qwdraw
