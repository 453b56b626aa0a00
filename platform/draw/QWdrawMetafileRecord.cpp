// Recording drawing calls as metafile records.
#include <QImage>

#include <algorithm>
#include <climits>

#include "platform/draw/QWdrawBackend.h"
#include "platform/draw/QWdrawBytes.h"
#include "platform/draw/QWdrawMetafile.h"
#include "platform/draw/QWdrawMetafileWriter.h"

namespace qwdraw {

using namespace detail;

namespace {

// A value outside the 16-bit range sticks at the nearest limit instead of wrapping, so 40000 goes
// out as 32767. A negative one keeps its two's complement bits: -5 becomes 0xFFFB.
uint16_t w16(int v) { return static_cast<uint16_t>(std::clamp(v, -32768, 32767)); }

// Brush styles of the format.
constexpr uint16_t kBrushStyleSolid = 0;
constexpr uint16_t kBrushStyleNull = 1;
constexpr uint16_t kBrushStyleHatched = 2;
constexpr uint16_t kBrushStyleDibPattern = 6;

// A bottom-up DIB of an image: one bit (black and white) or 24 bits.
std::string dibOf(const QImage& img, bool mono) {
    int w = img.width(), h = img.height(), bits = mono ? 1 : 24;
    // The row length in bytes serves both the size field in the header and the line buffers below,
    // so the two must come from the same value.
    size_t row = static_cast<size_t>(dibRowBytes(w, bits));
    std::string out;
    bytes::put32(out, 40);
    bytes::put32(out, static_cast<uint32_t>(w));
    bytes::put32(out, static_cast<uint32_t>(h));
    bytes::put16(out, 1);
    bytes::put16(out, static_cast<uint16_t>(bits));
    bytes::put32(out, kBiRgb);
    bytes::put32(out, static_cast<uint32_t>(row * h));
    bytes::put32(out, 0);
    bytes::put32(out, 0);
    bytes::put32(out, mono ? 2 : 0);
    bytes::put32(out, 0);
    // Two palette entries, black then white, give a set bit the meaning white in the rows that
    // follow.
    if (mono) {
        bytes::put32(out, 0);
        bytes::put32(out, 0xFFFFFF);
    }
    // The height is written as a positive number, which in a DIB means the last row comes first.
    // Writing from the top would turn the picture upside down.
    for (int y = h - 1; y >= 0; --y) {
        std::string line(row, '\0');
        // Reading the scan line as QRgb needs a 32-bit image; both callers build theirs as
        // Format_RGB32.
        const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (mono) {
                // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
                // Pixels that are not pure white stay 0, that is black.
                if ((px[x] & 0xFFFFFF) == 0xFFFFFF) line[x >> 3] = static_cast<char>(line[x >> 3] | (0x80 >> (x & 7)));
            } else {
                // A 24-bit DIB stores blue first, then green and red.
                line[3 * x] = static_cast<char>(qBlue(px[x]));
                line[3 * x + 1] = static_cast<char>(qGreen(px[x]));
                line[3 * x + 2] = static_cast<char>(qRed(px[x]));
            }
        }
        out += line;
    }
    return out;
}

}  // namespace

namespace detail {

// Appends one record: its size in words, the function number, the parameters and, after an odd
// count, a zero byte. The size counts its own 4 bytes and the function's 2, so 5 parameter bytes
// give 12 bytes, or 6 words. The largest size is kept for the header that finish writes.
void MetafileWriter::record(uint16_t function, const std::string& params) {
    size_t size = 6 + params.size() + (params.size() & 1);
    uint32_t words = static_cast<uint32_t>(size / 2);
    bytes::put32(records_, words);
    bytes::put16(records_, function);
    records_ += params;
    if (params.size() & 1) records_ += '\0';
    maxRecord_ = std::max(maxRecord_, words);
}

void MetafileWriter::words(uint16_t function, std::initializer_list<int> values) {
    std::string p;
    for (int v : values) bytes::put16(p, w16(v));
    record(function, p);
}

void MetafileWriter::colorWords(uint16_t function, uint32_t color, std::initializer_list<int> values) {
    std::string p;
    bytes::put32(p, color);
    for (int v : values) bytes::put16(p, w16(v));
    record(function, p);
}

void MetafileWriter::points(uint16_t function, const Point* pts, int count) {
    std::string p;
    bytes::put16(p, w16(count));
    for (int i = 0; i < count; ++i) {
        bytes::put16(p, w16(pts[i].x));
        bytes::put16(p, w16(pts[i].y));
    }
    record(function, p);
}

// The counts of all the polygons go out first, then their points in one run, so pts must hold the
// polygons end to end.
void MetafileWriter::polyPolygon(const Point* pts, const int* counts, int polyCount) {
    std::string p;
    bytes::put16(p, w16(polyCount));
    int total = 0;
    for (int k = 0; k < polyCount; ++k) {
        bytes::put16(p, w16(counts[k]));
        total += counts[k];
    }
    for (int i = 0; i < total; ++i) {
        bytes::put16(p, w16(pts[i].x));
        bytes::put16(p, w16(pts[i].y));
    }
    record(meta::kPolyPolygon, p);
}

void MetafileWriter::extTextOut(int x, int y, uint32_t options, const Rect* rect, std::string_view text,
                                const int* dx) {
    // The length is stored in 16 bits, so longer text is cut here. The padding and the dx loop
    // below work from the cut length.
    std::string_view s = text.substr(0, 32767);
    std::string p;
    bytes::put16(p, w16(y));
    bytes::put16(p, w16(x));
    bytes::put16(p, static_cast<uint16_t>(s.size()));
    // Either flag tells a player that four rectangle words follow. Without a rectangle they must
    // go, or the player would read the text as coordinates.
    if (!rect) options &= ~(kEtoOpaque | kEtoClipped);
    bytes::put16(p, static_cast<uint16_t>(options));
    if (rect)
        for (int v : {rect->left, rect->top, rect->right, rect->bottom}) bytes::put16(p, w16(v));
    p += s;
    // The padding keeps the advances on a word boundary; the stored length does not include it.
    // The dx array needs one entry for each byte of the kept text.
    if (s.size() & 1) p += '\0';
    if (dx)
        for (size_t i = 0; i < s.size(); ++i) bytes::put16(p, w16(dx[i]));
    record(meta::kExtTextOut, p);
}

// Runs before a new object is written and again in finish. A slot's index is the number the player
// knows the object by, so entries are emptied in place and never moved.
void MetafileWriter::sweep(const ContextData& d) {
    // An object the program has deleted goes from the table once no state
    // (current or saved) of the context still holds it.
    auto held = [&](const Slot& s) {
        auto holds = [&](const DcState& st) {
            return (s.kind == kFont && st.font.get().id == s.id) || (s.kind == kPen && st.pen.get().id == s.id) ||
                   (s.kind == kBrush && st.brush.get().id == s.id);
        };
        if (holds(d.state)) return true;
        return std::any_of(d.saved.begin(), d.saved.end(), holds);
    };
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (s.kind < 0) continue;
        bool alive = (s.kind == kFont && lookup(FontHandle{s.id})) || (s.kind == kPen && lookup(PenHandle{s.id})) ||
                     (s.kind == kBrush && lookup(BrushHandle{s.id}));
        if (alive || held(s)) continue;
        // The deletion has to be recorded when the slot is freed. Otherwise the player would still
        // count it as taken and number the next object differently.
        words(meta::kDeleteObject, {static_cast<int>(i)});
        s = Slot{};
    }
}

// Finds an object by kind and id, or writes its creation record and gives it a slot. The creation
// record is appended only after the object's data has been read, so a failed read returns -1 with
// no slot taken.
int MetafileWriter::slotOf(const ContextData& d, int kind, uint64_t id) {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].kind == kind && slots_[i].id == id) return static_cast<int>(i);
    // Sweeping before the search for a free slot lets the new object reuse a number that has just
    // been released.
    sweep(d);
    std::string p;
    uint16_t function = 0;
    if (kind == kFont) {
        LogFont lf;
        if (!getLogFont(FontHandle{id}, &lf)) return -1;
        for (int v : {lf.height, lf.width, lf.escapement, lf.orientation, lf.weight}) bytes::put16(p, w16(v));
        for (uint8_t v : {lf.italic, lf.underline, lf.strikeOut, lf.charSet, lf.outPrecision, lf.clipPrecision,
                          lf.quality, lf.pitchAndFamily})
            p += static_cast<char>(v);
        p.append(lf.faceName, sizeof lf.faceName);
        function = meta::kCreateFontIndirect;
    } else if (kind == kPen) {
        PenInfo info;
        if (!getPenInfo(PenHandle{id}, &info)) return -1;
        bytes::put16(p, static_cast<uint16_t>(info.style));
        bytes::put16(p, w16(info.width));
        // The format stores the pen width as a point, and only its x part carries the width.
        bytes::put16(p, 0);
        bytes::put32(p, info.color);
        function = meta::kCreatePenIndirect;
    } else {
        BrushInfo info;
        if (!getBrushInfo(BrushHandle{id}, &info)) return -1;
        if (info.style == BrushStyle::Pattern) {
            int w = 0, h = 0;
            bool mono = false;
            std::vector<ColorRef> px;
            if (!getBrushPattern(BrushHandle{id}, &w, &h, &px, &mono)) return -1;
            QImage img(w, h, QImage::Format_RGB32);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    ColorRef c = px[static_cast<size_t>(y) * w + x];
                    // For a monochrome pattern getBrushPattern hands out 0 or 1 rather than
                    // colours, so these are turned into black and white before dibOf packs them
                    // into bits.
                    img.setPixel(x, y, mono ? (c ? 0xFFFFFFFFu : 0xFF000000u) : (0xFF000000u | toQRgb(c)));
                }
            bytes::put16(p, kBrushStyleDibPattern);
            bytes::put16(p, 0);
            p += dibOf(img, mono);
            function = meta::kDibCreatePatternBrush;
        } else {
            uint16_t style = info.style == BrushStyle::Null ? kBrushStyleNull
                             : info.style == BrushStyle::Hatched ? kBrushStyleHatched
                                                                 : kBrushStyleSolid;
            bytes::put16(p, style);
            bytes::put32(p, info.color);
            bytes::put16(p, static_cast<uint16_t>(info.hatch));
            function = meta::kCreateBrushIndirect;
        }
    }
    record(function, p);
    // The player puts it in the lowest free slot, and so does the writer.
    size_t i = 0;
    while (i < slots_.size() && slots_[i].kind >= 0) ++i;
    // With slots 0 to 2 taken and 1 swept, the next object gets 1; the table grows only when no
    // slot is free.
    if (i == slots_.size()) slots_.push_back(Slot{});
    slots_[i] = Slot{kind, id};
    return static_cast<int>(i);
}

// When the object cannot be written no selection is recorded, so playback goes on with the object
// selected before. Pens and brushes below work the same way.
void MetafileWriter::selectFont(const ContextData& d, FontHandle h) {
    int s = slotOf(d, kFont, h.id);
    if (s >= 0) words(meta::kSelectObject, {s});
}
void MetafileWriter::selectPen(const ContextData& d, PenHandle h) {
    int s = slotOf(d, kPen, h.id);
    if (s >= 0) words(meta::kSelectObject, {s});
}
void MetafileWriter::selectBrush(const ContextData& d, BrushHandle h) {
    int s = slotOf(d, kBrush, h.id);
    if (s >= 0) words(meta::kSelectObject, {s});
}

void MetafileWriter::fillRect(const ContextData& d, const Rect& r, BrushHandle brush, bool frame) {
    selectBrush(d, brush);
    // Swapped edges are put in order first, because bar drops sizes that are zero or negative.
    Rect n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
    auto bar = [&](int x, int y, int w, int h) {
        // The parameters run in reverse order of the usual call: height, width, y, x.
        if (w > 0 && h > 0) colorWords(meta::kPatBlt, rop::kPatCopy, {h, w, y, x});
    };
    if (!frame) {
        bar(n.left, n.top, n.width(), n.height());
    } else {
        bar(n.left, n.top, n.width(), 1);
        if (n.height() > 1) bar(n.left, n.bottom - 1, n.width(), 1);
        // The sides leave out the corner pixels already drawn by the top and bottom bars. A 10 by
        // 5 frame becomes two bars of 10 by 1 and two of 1 by 3; at a height of 2 or less the
        // sides vanish.
        bar(n.left, n.top + 1, 1, n.height() - 2);
        if (n.width() > 1) bar(n.right - 1, n.top + 1, 1, n.height() - 2);
    }
    selectBrush(d, d.state.brush.get());
}

void MetafileWriter::blit(int x, int y, int width, int height, const Context* src, int srcX, int srcY, int srcWidth,
                          int srcHeight, uint32_t rop) {
    std::string p;
    QImage img;
    bool mono = false;
    int sw = srcWidth, sh = srcHeight;
    if (src && src->data().backend->pixels()) {
        const ContextData& s = src->data();
        // Both corners are mapped to device pixels, so a scaled or flipped source mapping shows up
        // in the size and sign of their difference.
        QPoint a = toDevice(s.state, srcX, srcY), b = toDevice(s.state, srcX + srcWidth, srcY + srcHeight);
        QRect rect = QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                           QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
        // Pixels outside the source count as black, as the blit takes them.
        img = QImage(rect.size(), QImage::Format_RGB32);
        img.fill(0xFF000000u);
        const QImage& from = *s.backend->pixels();
        const int top = s.backend->pixelsTop();
        // The backend's image begins at device row top, so its rectangle is shifted before the
        // intersection and the shift is taken off again when a pixel is read.
        QRect inside = rect.intersected(from.rect().translated(0, top));
        for (int yy = inside.top(); yy <= inside.bottom(); ++yy)
            for (int xx = inside.left(); xx <= inside.right(); ++xx)
                img.setPixel(xx - rect.x(), yy - rect.y(), from.pixel(xx, yy - top));
        mono = s.backend->bitsPerPixel() == 1;
        // The signs are kept on purpose. With corners at x = 30 and x = 10 the copied image is 20
        // wide, sw is -20 and xs becomes 20, so playback reads it from right to left.
        sw = b.x() - a.x();
        sh = b.y() - a.y();
    }
    if (img.isNull() || img.width() == 0 || img.height() == 0) {
        // No source pixels: a pattern blit, as the player makes of it.
        colorWords(meta::kPatBlt, rop, {height, width, y, x});
        return;
    }
    bytes::put32(p, rop);
    bytes::put16(p, 0);
    // Source rows counted from the image's bottom; negative sizes mirror.
    int xs = sw < 0 ? -sw : 0, ys = sh < 0 ? -sh : 0;
    for (int v : {sh, sw, ys, xs, height, width, y, x}) bytes::put16(p, w16(v));
    p += dibOf(img, mono);
    record(meta::kStretchDIB, p);
}

// Closes the recording: deletes what is still in the table, adds the end record and puts the
// header in front. The header comes last because its totals are known only then. It appends to the
// stored records, so it is meant to run once.
std::string MetafileWriter::finish(const ContextData& d) {
    sweep(d);
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].kind >= 0) words(meta::kDeleteObject, {static_cast<int>(i)});
    words(meta::kEof, {});
    std::string out;
    // Counted in words and including the 18-byte header: a recording with nothing but the 3-word
    // end record gives (18 + 6) / 2 = 12.
    uint32_t total = static_cast<uint32_t>((18 + records_.size()) / 2);
    bytes::put16(out, 1);
    bytes::put16(out, 9);
    bytes::put16(out, 0x0300);
    bytes::put32(out, total);
    // The slot table never shrinks and grows only when full, so its length is the largest number
    // of objects held at one time.
    bytes::put16(out, static_cast<uint16_t>(std::min<size_t>(slots_.size(), 65535)));
    bytes::put32(out, maxRecord_);
    bytes::put16(out, 0);
    return out + records_;
}

}  // namespace detail

// The null backend supplies a display-sized surface, while the recorder attached to the context
// collects the records. That recorder is also how closeMetafile recognises a recording context.
std::unique_ptr<Context> createMetafileContext() {
    auto dc = makeContext(ContextKind::Metafile, makeNullBackend(displaySize().cx, displaySize().cy, 24), 96, 96);
    dc->data().recorder = std::make_shared<MetafileWriter>();
    return dc;
}

// Takes ownership, so the context is gone afterwards even when it was not recording and an empty
// handle comes back. The bytes are taken before the reset because finish needs the context's
// state.
MetafileHandle closeMetafile(std::unique_ptr<Context> context) {
    if (!context || !context->data().recorder) return {};
    std::string b = context->data().recorder->finish(context->data());
    context.reset();
    return createMetafile(b);
}

}  // namespace qwdraw
