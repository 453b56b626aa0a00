/*
 * Turns drawing calls into pixel regions and 32-bit pixel writes. The free functions work out
 * which pixels a line, frame, path or blit covers, many of them within a limit rectangle so that
 * geometry far off the surface costs little. Backend builds lines, rectangles and paints out of
 * the virtual fill, invert and shape, which a concrete back end supplies. RasterBackend writes
 * into the QImage that image() returns, clipping to it first and reporting the touched bounds
 * through changed(). The memory back end draws into whichever bitmap is bound and does nothing
 * without one; the null back end keeps only a size and a depth.
 */
#include "platform/draw/QWdrawBackend.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/draw/QWdrawRows.h"

namespace qwdraw::detail {

namespace {

// Dash patterns of styled pens, in pixels on and off.
const std::vector<int>& dashPattern(PenStyle style) {
    // Each pattern has an even number of entries, on and off in turn. DashWalker tells on from off
    // by whether the index is even, so an odd count would swap the two at each wrap. The empty
    // list stands for an unbroken line.
    static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3}, none;
    switch (style) {
        case PenStyle::Dash: return dash;
        case PenStyle::Dot: return dot;
        case PenStyle::DashDot: return dashDot;
        case PenStyle::DashDotDot: return dashDotDot;
        default: return none;
    }
}

// Walks the pattern pixel by pixel: true while the pen is on.
class DashWalker {
public:
    explicit DashWalker(PenStyle style) : pattern_(dashPattern(style)) {}
    // Returns the state of the current pixel and then moves on. With the pattern 18, 6 the first
    // 18 calls give true, the next 6 false, and the 25th true again.
    bool next() {
        if (pattern_.empty()) return true;
        bool on = (index_ % 2) == 0;
        if (++count_ >= pattern_[index_]) {
            count_ = 0;
            index_ = (index_ + 1) % pattern_.size();
        }
        return on;
    }
    // Moves on as many pixels as next() would.
    void skip(int64_t pixels) {
        if (pattern_.empty() || pixels <= 0) return;
        // Whole periods bring the walker back to the same state, so only the remainder is stepped.
        // For 9, 6, 3, 6 the period is 24, and skipping 50 pixels takes 2 calls of next().
        int64_t period = 0;
        for (int length : pattern_) period += length;
        for (int64_t i = pixels % period; i > 0; --i) next();
    }

private:
    const std::vector<int>& pattern_;
    size_t index_ = 0;
    int count_ = 0;
};

// QRegion::setRects expects rectangles in ascending y and then x, while lines drawn up or to the
// left collect them the other way round. The caller's vector is left sorted, and its rectangles
// must not overlap.
QRegion fromRects(std::vector<QRect>& rects) {
    QRegion r;
    if (rects.empty()) return r;
    std::sort(rects.begin(), rects.end(),
              [](const QRect& a, const QRect& b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
    r.setRects(rects.data(), static_cast<int>(rects.size()));
    return r;
}

QRgb opaque(QRgb c) { return c | 0xFF000000u; }

// The pixels of a one-pixel line from a to b (without b), step by step: one
// pixel along the longer axis each step, the other axis rounded to the
// nearest pixel with halves going a step further, as an incremental walk draws them.
// Any step can be had without walking the ones before it, so a line far
// longer than the surface costs no more than the part on it.
class LineSteps {
public:
    LineSteps(QPoint a, QPoint b)
        : a_(a),
          xMajor_(std::abs(int64_t{b.x()} - a.x()) >= std::abs(int64_t{b.y()} - a.y())),
          sx_(a.x() < b.x() ? 1 : -1),
          sy_(a.y() < b.y() ? 1 : -1) {
        // The differences are taken in 64 bits because two int coordinates can lie further apart
        // than an int can hold. The longer one is the number of steps, and since step 0 is a, the
        // last step is count_ - 1 and b stays out.
        int64_t dx = std::abs(int64_t{b.x()} - a.x()), dy = std::abs(int64_t{b.y()} - a.y());
        count_ = std::max(dx, dy);
        minor_ = std::min(dx, dy);
    }
    int64_t count() const { return count_; }
    QPoint at(int64_t k) const {
        int64_t m = minorSteps(k);
        return xMajor_ ? QPoint(int(a_.x() + sx_ * k), int(a_.y() + sy_ * m))
                       : QPoint(int(a_.x() + sx_ * m), int(a_.y() + sy_ * k));
    }
    // The first and last steps whose pixels lie in limit (first > last: none).
    std::pair<int64_t, int64_t> within(const QRect& limit) const {
        // The pair 1, 0 is the empty answer. Stopping here for a line of no length also keeps
        // minorSteps from dividing by zero.
        if (count_ == 0 || limit.isEmpty()) return {1, 0};
        const int64_t majorStart = xMajor_ ? a_.x() : a_.y(), minorStart = xMajor_ ? a_.y() : a_.x();
        const int majorSign = xMajor_ ? sx_ : sy_, minorSign = xMajor_ ? sy_ : sx_;
        // Turns a coordinate range into a range of steps from the start. For a line running
        // backwards the ends change places: from 10 going left, the range 2 to 6 is steps 4 to 8.
        auto steps = [](int64_t start, int sign, int64_t lo, int64_t hi) {  // offsets inside [lo, hi]
            return sign > 0 ? std::pair{lo - start, hi - start} : std::pair{start - hi, start - lo};
        };
        auto [majorLo, majorHi] = xMajor_ ? steps(majorStart, majorSign, limit.left(), limit.right())
                                          : steps(majorStart, majorSign, limit.top(), limit.bottom());
        // Plain copies: lambdas below take them (clang 14 cannot capture a structured binding).
        const auto minorRange = xMajor_ ? steps(minorStart, minorSign, limit.top(), limit.bottom())
                                        : steps(minorStart, minorSign, limit.left(), limit.right());
        const int64_t minorLo = minorRange.first, minorHi = minorRange.second;
        // The longer axis moves one pixel a step, so its range limits the steps directly; count_ -
        // 1 keeps the end point out.
        int64_t first = std::max<int64_t>(0, majorLo), last = std::min(count_ - 1, majorHi);
        if (first > last) return {1, 0};
        // The minor offset never falls as the steps go on: search for its ends.
        auto firstReaching = [&](int64_t lo, int64_t hi, auto reached) {
            while (lo < hi) {
                int64_t mid = lo + (hi - lo) / 2;
                if (reached(minorSteps(mid))) hi = mid;
                else lo = mid + 1;
            }
            return lo;
        };
        // For (0,0) to (4,2) the minor offsets are 0, 1, 1, 2. A limit holding only row 1 gives
        // from 1, and the first step past the row is 3, so to is 2. If no step fits, to comes out
        // one less than from, which reads as empty.
        int64_t from = firstReaching(first, last + 1, [&](int64_t m) { return m >= minorLo; });
        int64_t to = firstReaching(from, last + 1, [&](int64_t m) { return m > minorHi; }) - 1;
        return {from, to};
    }

private:
    // Rounds k * minor_ / count_ to the nearest whole number, halves upward, in integers. For
    // (0,0) to (4,2), step 1 is (4 + 4) / 8 = 1 and step 2 is (8 + 4) / 8 = 1. count_ must not be
    // zero.
    int64_t minorSteps(int64_t k) const { return (2 * k * minor_ + count_) / (2 * count_); }

    QPoint a_;
    bool xMajor_;
    int sx_, sy_;
    int64_t count_ = 0, minor_ = 0;
};

}  // namespace

// Splits the part of a line inside limit into pixels under dashes and pixels in the gaps, both
// without the end point b. Either region may come back empty, and off stays empty for a style
// without a pattern.
void lineRegions(QPoint a, QPoint b, PenStyle style, const QRect& limit, QRegion* on, QRegion* off) {
    *on = QRegion();
    *off = QRegion();
    if (a == b) return;
    const LineSteps line(a, b);
    const auto [first, last] = line.within(limit);
    if (first > last) return;
    DashWalker walker(style);
    // The dash phase counts from a, not from the edge of the limit, so a line drawn piece by piece
    // under different clips keeps its dashes in place.
    walker.skip(first);
    bool styled = !dashPattern(style).empty();
    if (a.y() == b.y() || a.x() == b.x()) {
        // Axis-aligned: whole dashes at once.
        auto span = [&](int64_t from, int64_t to) {
            // The line may run left or up, so the smaller coordinate becomes the corner; both end
            // pixels are included, hence the added 1.
            QPoint p = line.at(from), q = line.at(to);
            return QRect(std::min(p.x(), q.x()), std::min(p.y(), q.y()), std::abs(q.x() - p.x()) + 1,
                         std::abs(q.y() - p.y()) + 1);
        };
        if (!styled) {
            *on = QRegion(span(first, last));
            return;
        }
        std::vector<QRect> onRects, offRects;
        // A run is stored only when the pen changes state, so the one still open when the loop
        // ends is added after it.
        int64_t runStart = first;
        bool runOn = walker.next();
        for (int64_t k = first + 1; k <= last; ++k) {
            bool isOn = walker.next();
            if (isOn == runOn) continue;
            (runOn ? onRects : offRects).push_back(span(runStart, k - 1));
            runStart = k;
            runOn = isOn;
        }
        (runOn ? onRects : offRects).push_back(span(runStart, last));
        *on = fromRects(onRects);
        *off = fromRects(offRects);
        return;
    }
    // Any other slope: each row's pixels merged into runs.
    std::vector<QRect> onRects, offRects;
    for (int64_t k = first; k <= last; ++k) {
        QPoint p = line.at(k);
        std::vector<QRect>& list = walker.next() ? onRects : offRects;
        // A pixel joins the last run of its own list when it touches that run on the same row.
        // Both ends are tested because the line may run to the right or to the left.
        if (!list.empty() && list.back().y() == p.y() &&
            (list.back().right() + 1 == p.x() || list.back().left() - 1 == p.x())) {
            QRect& r = list.back();
            r = r.united(QRect(p, QSize(1, 1)));
        } else {
            list.push_back(QRect(p, QSize(1, 1)));
        }
    }
    *on = fromRects(onRects);
    *off = fromRects(offRects);
}

// The ring lies wholly inside r. A 10 by 6 rectangle with width 2 leaves a 6 by 2 hole; with width
// 3 the two sides meet, and the whole rectangle is returned.
QRegion frameBand(const QRect& r, int width) {
    if (r.isEmpty()) return QRegion();
    if (width * 2 >= r.width() || width * 2 >= r.height()) return QRegion(r);
    return QRegion(r).subtracted(QRegion(r.adjusted(width, width, -width, -width)));
}

// Combines pattern, source and destination colours bit by bit under a raster operation. Common
// operations are computed directly and the rest go through the truth table in the code. The result
// is masked to 24 bits, so a caller has to add the alpha itself.
uint32_t rop3(uint32_t rop, uint32_t p, uint32_t s, uint32_t d) {
    switch (rop) {
        case rop::kSrcCopy: return s & 0xFFFFFF;
        case rop::kSrcPaint: return (s | d) & 0xFFFFFF;
        case rop::kSrcInvert: return (s ^ d) & 0xFFFFFF;
        case rop::kSrcAnd: return s & d & 0xFFFFFF;
        case rop::kDstInvert: return ~d & 0xFFFFFF;
        case rop::kPatCopy: return p & 0xFFFFFF;
        case rop::kBlackness: return 0;
        case rop::kWhiteness: return 0xFFFFFF;
        default: break;
    }
    // Bits 16 to 23 of the operation are a truth table, where table bit i is the result for
    // pattern = bit 2, source = bit 1 and destination = bit 0 of i. Code 0x5A has bits 1, 3, 4 and
    // 6 set, which adds up to pattern xor destination.
    uint32_t code = (rop >> 16) & 0xFF;
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((code >> i) & 1)) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r & 0xFFFFFF;
}

// A rectangle given as origin and signed size: the pixels it covers and
// whether it runs backwards.
QRect coveredRect(const QRect& r, bool* mirrorX, bool* mirrorY) {
    int w = r.width(), h = r.height();
    *mirrorX = w < 0;
    *mirrorY = h < 0;
    // With a negative size the origin is the far edge and is not itself covered: x 10 with width
    // -4 covers pixels 6 to 9.
    int left = w < 0 ? r.x() + w : r.x();
    int top = h < 0 ? r.y() + h : r.y();
    return QRect(left, top, std::abs(w), std::abs(h));
}

// Converts between one-bit and colour surfaces. From one bit to colour, white becomes the
// background colour and anything else the text colour. From colour to one bit, pixels equal to the
// source background become white and the others black. Between surfaces of the same kind the
// colour passes unchanged.
QRgb blitSourceColor(const BlitOp& op, QRgb s) {
    s &= 0xFFFFFF;
    if (op.sourceBits == 1 && op.targetBits != 1) return s == 0xFFFFFF ? op.bkColor : op.textColor;
    if (op.sourceBits != 1 && op.targetBits == 1) return s == (op.sourceBk & 0xFFFFFF) ? 0xFFFFFF : 0;
    return s;
}

// Scales, flips and converts the source into an image the size of coveredOut, which is the target
// rectangle cut to limit. Alpha carries meaning in the result: 0 marks a pixel with no source
// behind it, which blit leaves alone, and a sampled pixel is opaque.
QImage sampleBlitSource(const BlitOp& op, QRect* coveredOut, const QRect& limit) {
    bool mx = false, my = false;
    QRect full = coveredRect(op.target, &mx, &my);
    // Only the part that can show is sampled, however large the target.
    QRect cov = full.intersected(limit);
    *coveredOut = cov;
    QImage out(cov.size(), QImage::Format_ARGB32);
    if (cov.isEmpty()) return out;
    // Without a source the result is opaque black rather than empty, so blit still visits those
    // pixels for operations that use only the pattern or the destination.
    if (!op.source) {
        out.fill(opaque(0));
        return out;
    }
    bool smx = false, smy = false;
    QRect src = coveredRect(op.sourceRect, &smx, &smy);
    // A flip on both the source and the target cancels out.
    bool flipX = mx != smx, flipY = my != smy;
    const QImage& img = *op.source;
    int sw = src.width(), sh = src.height(), tw = full.width(), th = full.height();
    // Spans are computed against the full target, so cutting it to the limit does not shift the
    // scaling; dx and dy lead from the cut part back to the full one.
    int dx = cov.x() - full.x(), dy = cov.y() - full.y();
    auto mapColor = [&](QRgb s) { return blitSourceColor(op, s); };
    // Source spans for each target column and row.
    auto span = [](int t, int targetLen, int sourceLen, int* s0, int* s1) {
        *s0 = static_cast<int>(static_cast<int64_t>(t) * sourceLen / targetLen);
        *s1 = std::max(*s0 + 1, static_cast<int>(static_cast<int64_t>(t + 1) * sourceLen / targetLen));
    };
    for (int oy = 0; oy < cov.height(); ++oy) {
        int ty = oy + dy;
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(oy));
        int y0, y1;
        // The span for t runs from t * source / target up to the same value for t + 1, and holds
        // at least one pixel. Shrinking 6 to 3, t = 1 reads pixels 2 and 3; enlarging 3 to 6, t =
        // 1 reads pixel 0.
        span(flipY ? th - 1 - ty : ty, th, sh, &y0, &y1);
        if (sw == 0 || sh == 0) {
            std::fill(row, row + cov.width(), 0u);
            continue;
        }
        for (int ox = 0; ox < cov.width(); ++ox) {
            int tx = ox + dx;
            int x0, x1;
            span(flipX ? tw - 1 - tx : tx, tw, sw, &x0, &x1);
            int mode = op.stretchMode;
            // A single source pixel needs no combining, so the plain mode serves whatever stretch
            // mode was asked for. That mode also cuts a larger span down to its first pixel.
            if (x1 - x0 == 1 && y1 - y0 == 1) mode = kColorOnColor;
            if (mode == kColorOnColor) {
                x1 = x0 + 1;
                y1 = y0 + 1;
            }
            // Black-on-white combines with AND and so has to start from all ones; white-on-black
            // uses OR and starts from zero.
            uint32_t acc = mode == kBlackOnWhite ? 0xFFFFFF : 0;
            uint64_t sr = 0, sg = 0, sb = 0;
            int n = 0;
            // One source pixel outside the image makes the whole target pixel transparent, even if
            // others in its span were inside.
            bool inside = true;
            for (int sy = y0; sy < y1 && inside; ++sy) {
                int py = src.y() + sy;
                if (py < 0 || py >= img.height()) {
                    inside = false;
                    break;
                }
                const auto* srow = reinterpret_cast<const QRgb*>(img.constScanLine(py));
                for (int sx = x0; sx < x1; ++sx) {
                    int px = src.x() + sx;
                    if (px < 0 || px >= img.width()) {
                        inside = false;
                        break;
                    }
                    QRgb c = mapColor(srow[px]);
                    if (mode == kBlackOnWhite)
                        acc &= c;
                    else if (mode == kWhiteOnBlack)
                        acc |= c;
                    else if (mode == kHalftone) {
                        // Halftone sums each channel for an average over the span: red values 10
                        // and 21 give 31 / 2 = 15, rounded down.
                        sr += qRed(c);
                        sg += qGreen(c);
                        sb += qBlue(c);
                    } else
                        acc = c;
                    ++n;
                }
            }
            if (!inside || n == 0) {
                row[ox] = 0;
                continue;
            }
            if (mode == kHalftone)
                acc = qRgb(static_cast<int>(sr / n), static_cast<int>(sg / n), static_cast<int>(sb / n)) & 0xFFFFFF;
            row[ox] = opaque(acc);
        }
    }
    return out;
}

// Moves the pixels in place: rows in the order that reads each before it
// is written over, each row's own overlap left to memmove.
void rasterScroll(QImage& image, const QRect& area, int dx, int dy) {
    QRect a = area.intersected(image.rect());
    // The target is kept inside the area as well, so each source row and column lies in the image.
    // The strip the move uncovers keeps its old pixels.
    QRect dst = a.translated(dx, dy).intersected(a);
    if (dst.isEmpty()) return;
    uchar* bits = image.bits();
    const qsizetype line = image.bytesPerLine();
    const size_t bytes = static_cast<size_t>(dst.width()) * 4;
    auto move = [&](int y) {
        // Offsets assume 4 bytes a pixel. The source is the same spot moved back by dx and dy.
        uchar* to = bits + (dst.y() + y) * line + dst.x() * 4;
        std::memmove(to, to - dy * line - dx * 4, bytes);
    };
    // Moving down by 2 within rows 0 to 9 copies row 7 to row 9 first; starting at the top would
    // overwrite row 2 before it had been copied to row 4. For a move up the order is the reverse.
    if (dy > 0)
        for (int y = dst.height() - 1; y >= 0; --y) move(y);
    else
        for (int y = 0; y < dst.height(); ++y) move(y);
}

// Back-end defaults in terms of the other calls.

namespace {

// A Null pen counts as styled here too, so the callers rule it out beforehand.
bool styledPen(const DevicePen& pen) { return pen.style != PenStyle::Solid && pen.style != PenStyle::InsideFrame; }

// A wide pen's horizontal or vertical line: a band of its width.
QRect axisBand(QPoint a, QPoint b, int w) {
    // From (10,5) to (4,5) with width 3 the band covers x 5 to 10 and y 4 to 6. An even width puts
    // the extra pixel below or to the right: width 4 covers y 4 to 7. The points must differ.
    bool horizontal = a.y() == b.y();
    int from = horizontal ? a.x() : a.y(), to = horizontal ? b.x() : b.y();
    int step = to > from ? 1 : -1;  // the line stops short of b
    int lo = std::min(from, to - step), length = std::abs(to - from);
    int before = (w - 1) / 2;
    return horizontal ? QRect(lo, a.y() - before, length, w) : QRect(a.x() - before, lo, w, length);
}

// A wide pen's slanted line: its outline with round ends.
QPainterPath slantedStroke(QPoint a, QPoint b, int w) {
    QPainterPath path;
    // The half pixel takes the path through pixel centres rather than their corners.
    path.moveTo(a.x() + 0.5, a.y() + 0.5);
    path.lineTo(b.x() + 0.5, b.y() + 0.5);
    QPainterPathStroker stroker;
    stroker.setWidth(w);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

}  // namespace

// Gives the pixels a pen's line would cover inside limit, empty for a Null pen or a line of no
// length. Wide solid pens get a band or a round-ended outline; the others go through lineRegions.
QRegion lineCoverage(QPoint a, QPoint b, const DevicePen& pen, const QRect& limit, QRegion* gaps) {
    if (gaps) *gaps = QRegion();
    if (pen.style == PenStyle::Null || a == b) return QRegion();
    if (pen.width <= 1 || styledPen(pen)) {
        QRegion on, off;
        // A styled pen wider than one pixel is drawn as a solid line one pixel wide, so neither
        // its dashes nor its width count here.
        lineRegions(a, b, pen.width <= 1 ? pen.style : PenStyle::Solid, limit, &on, &off);
        // Gaps are handed out only when the pen has a gap colour, which lets Backend::line read
        // that colour as soon as the gaps are not empty.
        if (gaps && pen.gap) *gaps = off;
        return on;
    }
    if (a.y() == b.y() || a.x() == b.x()) return QRegion(axisBand(a, b, pen.width).intersected(limit));
    return pathCoverage(slantedStroke(a, b, pen.width), limit);
}

// Finds the pixels of a path by drawing it on a mask and collecting each row's non-zero runs. A
// negative strokeWidth fills the path, 0 or 1 strokes it one pixel wide, and a larger value
// strokes it that wide.
QRegion pathCoverage(const QPainterPath& path, const QRect& limit, int strokeWidth) {
    // A stroke reaches outside the bounding box of its path, so the mask is enlarged before it is
    // cut to the limit.
    int grow = strokeWidth > 0 ? strokeWidth + 1 : 1;
    QRect area = path.boundingRect().toAlignedRect().adjusted(-grow, -grow, grow, grow).intersected(limit);
    if (area.isEmpty()) return QRegion();
    QImage mask(area.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    {
        // The block ends the painter before the mask is read.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.translate(-area.topLeft());
        if (strokeWidth < 0) {
            p.fillPath(path, Qt::white);
        } else {
            QPen qp(Qt::white);
            qp.setWidth(strokeWidth <= 1 ? 0 : strokeWidth);
            qp.setCapStyle(Qt::RoundCap);
            qp.setJoinStyle(Qt::RoundJoin);
            p.strokePath(path, qp);
        }
    }
    std::vector<QRect> rects;
    for (int y = 0; y < area.height(); ++y) {
        const uchar* row = mask.constScanLine(y);
        int x = 0;
        while (x < area.width()) {
            while (x < area.width() && row[x] == 0) ++x;
            int start = x;
            while (x < area.width() && row[x] != 0) ++x;
            if (x > start) rects.push_back(QRect(area.x() + start, area.y() + y, x - start, 1));
        }
    }
    return fromRects(rects);
}

// Draws with fill and shape alone, so it serves any back end that has those. Thin and styled pens
// go through lineCoverage, straight wide ones become a filled band, and slanted wide ones an
// outline.
void Backend::line(QPoint a, QPoint b, const DevicePen& pen, const QRegion& clip) {
    if (pen.style == PenStyle::Null) return;
    if (pen.width <= 1 || styledPen(pen)) {
        QRegion gaps;
        // The clip's bounding box is enough as a limit for the line walk, since fill still cuts to
        // the exact clip.
        fill(lineCoverage(a, b, pen, clip.boundingRect(), &gaps), pen.color, clip);
        if (!gaps.isEmpty()) fill(gaps, *pen.gap, clip);
        return;
    }
    if (a == b) return;
    if (a.y() == b.y() || a.x() == b.x()) {
        fill(QRegion(axisBand(a, b, pen.width)), pen.color, clip);
        return;
    }
    // The stroke has already been turned into an outline, so it is filled with the pen colour as a
    // brush and given no pen.
    shape(slantedStroke(a, b, pen.width), nullptr, pen.color, clip);
}

void Backend::paint(const QRegion& area, const DevicePaint& paint, const QRegion& clip) {
    // This version has no way to read the destination, so the mix is worked out as if the surface
    // were white. RasterBackend overrides paint and mixes with the real pixels.
    auto onWhite = [&](QRgb c) { return mixColor(paint.mix, c & 0xFFFFFF, 0xFFFFFF); };
    if (paint.mix == kR2Nop) return;
    if (!paint.pattern) {
        if (paint.mix == kR2Not)
            invert(area, clip);
        else
            fill(area, qRgb(0, 0, 0) | onWhite(paint.color), clip);
        return;
    }
    // One fill per colour of the pattern, over the tiles the area touches.
    QRect box = area.boundingRect();
    const QImage& pat = *paint.pattern;
    int pw = pat.width(), ph = pat.height();
    if (box.isEmpty() || pw <= 0 || ph <= 0) return;
    std::vector<std::pair<QRgb, std::vector<QRect>>> byColor;
    // Rounds down for negative values too, where plain division rounds toward zero: with a tile of
    // 8, -1 gives tile -1 and -9 gives -2. Tiles therefore stay lined up with coordinate 0 on both
    // sides of it.
    auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    int tx0 = floorDiv(box.left(), pw), ty0 = floorDiv(box.top(), ph);
    int tx1 = floorDiv(box.right(), pw), ty1 = floorDiv(box.bottom(), ph);
    for (int py = 0; py < ph; ++py)
        for (int px = 0; px < pw; ++px) {
            QRgb c = pat.pixel(px, py);
            // Fully transparent pattern pixels leave the surface as it is.
            if (qAlpha(c) == 0) continue;
            auto it = std::find_if(byColor.begin(), byColor.end(), [&](const auto& e) { return e.first == c; });
            if (it == byColor.end()) it = byColor.insert(byColor.end(), {c, {}});
            for (int ty = ty0; ty <= ty1; ++ty)
                for (int tx = tx0; tx <= tx1; ++tx) it->second.push_back(QRect(tx * pw + px, ty * ph + py, 1, 1));
        }
    for (auto& [c, rects] : byColor) {
        // The tiles can stick out past the area, so each colour's pixels are cut back to it.
        QRegion r = fromRects(rects).intersected(area);
        if (!r.isEmpty()) fill(r, qRgb(0, 0, 0) | onWhite(c), clip);
    }
}

void Backend::rectangle(const QRect& r, const DevicePen* pen, std::optional<QRgb> brush, const QRegion& clip) {
    if (!pen) {
        // With no pen the last column and row are left out: a 10 by 6 rectangle fills 9 by 5.
        if (brush) fill(QRegion(r.adjusted(0, 0, -1, -1)), *brush, clip);
        return;
    }
    int w = std::max(1, pen->width);
    // The brush fills only what the frame leaves, so the two do not overlap. The frame lies inside
    // r, at least one pixel wide.
    QRect inside = r.adjusted(w, w, -w, -w);
    if (brush && !inside.isEmpty()) fill(QRegion(inside), *brush, clip);
    bool styled = pen->style != PenStyle::Solid && pen->style != PenStyle::InsideFrame;
    if (styled && pen->width <= 1) {
        QPoint tl = r.topLeft(), tr(r.x() + r.width() - 1, r.y()), br(tr.x(), r.y() + r.height() - 1),
               bl(r.x(), br.y());
        // Each side stops short of its end, where the next side begins, so a corner belongs to one
        // side. The dash pattern starts afresh on each side.
        line(tl, tr, *pen, clip);
        line(tr, br, *pen, clip);
        line(br, bl, *pen, clip);
        line(bl, tl, *pen, clip);
        return;
    }
    fill(frameBand(r, w), pen->color, clip);
}

// These three defaults return false, meaning the back end cannot do the operation; RasterBackend
// overrides them.
bool Backend::setPixel(QPoint, QRgb, const QRegion&) { return false; }
bool Backend::getPixel(QPoint, QRgb*) const { return false; }
bool Backend::scroll(const QRect&, int, int) { return false; }
std::unique_ptr<Backend> Backend::compatibleMemory() const { return makeMemoryBackend(); }

// Pixels.

QRect RasterBackend::bounds() const {
    const QImage* img = pixels();
    return img ? img->rect() : QRect();
}

// Cutting the area to both the clip and the image is what keeps the row pointers below inside the
// buffer. An empty result returns before the image is touched or reported as changed.
void RasterBackend::fill(const QRegion& area, QRgb color, const QRegion& clip) {
    QImage* img = image();
    if (!img) return;
    QRegion a = area.intersected(clip).intersected(img->rect());
    if (a.isEmpty()) return;
    const QRgb c = opaque(surfaceColor(color));
    uchar* bits = img->bits();
    const qsizetype line = img->bytesPerLine();
    for (const QRect& r : a) {
        const int left = r.left(), width = r.width();
        for (int y = r.top(), bottom = r.bottom(); y <= bottom; ++y) {
            fillRow(reinterpret_cast<QRgb*>(bits + y * line) + left, width, c);
        }
    }
    changed(a.boundingRect());
}

void RasterBackend::invert(const QRegion& area, const QRegion& clip) {
    QImage* img = image();
    if (!img) return;
    QRegion a = area.intersected(clip).intersected(img->rect());
    if (a.isEmpty()) return;
    uchar* bits = img->bits();
    const qsizetype line = img->bytesPerLine();
    for (const QRect& r : a) {
        const int left = r.left(), width = r.width();
        for (int y = r.top(), bottom = r.bottom(); y <= bottom; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(bits + y * line) + left;
            // The xor flips the three colour channels and leaves alpha alone, so doing it twice
            // restores the pixels.
            for (int x = 0; x < width; ++x) row[x] ^= 0x00FFFFFF;
        }
    }
    changed(a.boundingRect());
}

void RasterBackend::shape(const QPainterPath& path, const DevicePen* pen, std::optional<QRgb> brush,
                          const QRegion& clip) {
    QImage* img = image();
    if (!img) return;
    QRegion c = clip.intersected(img->rect());
    if (c.isEmpty()) return;
    {
        // The brush is painted before the pen, so the outline stays on top. The block ends the
        // painter before the change is reported.
        QPainter p(img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setClipRegion(c);
        if (brush) p.fillPath(path, QColor::fromRgb(surfaceColor(*brush)));
        if (pen && pen->style != PenStyle::Null) {
            QPen qp(QColor::fromRgb(surfaceColor(pen->color)));
            qp.setWidth(pen->width <= 1 ? 0 : pen->width);
            qp.setCapStyle(Qt::RoundCap);
            qp.setJoinStyle(Qt::RoundJoin);
            p.strokePath(path, qp);
        }
    }
    // The reported area is widened by the pen, since a stroke reaches past the path's own bounds.
    int grow = pen ? pen->width + 1 : 1;
    changed(path.boundingRect().toAlignedRect().adjusted(-grow, -grow, grow, grow).intersected(c.boundingRect()));
}

void RasterBackend::text(const TextRun& run, const QRegion& clip) {
    QImage* img = image();
    if (!img) return;
    QRegion c = clip.intersected(img->rect());
    if (c.isEmpty()) return;
    QRgb color = surfaceColor(run.color);
    bool mono = bitsPerPixel() == 1;
    // The pixels the run can touch.
    QRect box = c.boundingRect();
    // For upright text the box is cut to the glyph positions, with a margin of one em on the left,
    // above and below and two on the right. This keeps the layer small; rotated text uses the
    // whole clip box.
    if (run.angle == 0 && run.font && !run.positions.empty()) {
        int em = run.font->em;
        int left = run.positions.front().x(), right = left;
        for (const QPoint& q : run.positions) {
            left = std::min(left, q.x());
            right = std::max(right, q.x());
        }
        int base = run.positions.front().y();
        box = box.intersected(QRect(QPoint(left - em, base - run.font->tm.ascent - em),
                                    QPoint(right + 2 * em, base + run.font->tm.descent + em)));
    }
    if (run.angle == 0) {
        QRegion bars;
        for (const QRect& b : run.bars) bars += b;
        // Upright bars are plain rectangles and go straight to fill. With an angle they are drawn
        // by the painter below, under the same rotation as the glyphs.
        if (!bars.isEmpty()) fill(bars, color, c);
    }
    // Without antialiasing the glyphs go to a layer first, and each pixel
    // they cover at least half takes the text colour.
    bool snap = !run.antialias || mono;
    QImage layer;
    if (snap) {
        if (box.isEmpty()) return;
        layer = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(0);
    }
    if (!run.glyphs.empty() || (run.angle != 0 && !run.bars.empty())) {
        // The painter works either on the layer, moved so that the box's corner is its origin, or
        // directly on the image under the clip. On the layer the clip is left to the copy at the
        // end.
        QPainter p(snap ? &layer : img);
        if (snap)
            p.translate(-box.topLeft());
        else
            p.setClipRegion(c);
        p.setRenderHint(QPainter::TextAntialiasing, !snap);
        p.setRenderHint(QPainter::Antialiasing, false);
        if (run.angle != 0) {
            // Moving to the origin and back makes the text turn about run.origin. QPainter turns
            // clockwise for positive angles, so the sign is changed to make run.angle
            // counter-clockwise.
            p.translate(run.origin);
            p.rotate(-run.angle);
            p.translate(-run.origin);
            for (const QRect& b : run.bars) p.fillRect(b, QColor::fromRgb(color));
        }
        if (!run.glyphs.empty() && run.font && run.font->rawFont().isValid()) {
            QGlyphRun g;
            g.setRawFont(run.font->rawFont());
            QList<quint32> ids(run.glyphs.begin(), run.glyphs.end());
            QList<QPointF> pos;
            pos.reserve(static_cast<qsizetype>(run.positions.size()));
            for (const QPoint& q : run.positions) pos.append(QPointF(q));
            g.setGlyphIndexes(ids);
            g.setPositions(pos);
            p.setPen(QColor::fromRgb(color));
            p.drawGlyphRun(QPointF(0, 0), g);
        }
    }
    if (snap) {
        QRgb solid = opaque(color);
        // A layer pixel with alpha 128 or more is written in the full text colour, and one with
        // 127 or less leaves the surface as it was. No blended colours result, as a one-bit
        // surface needs.
        for (const QRect& r : c.intersected(box))
            for (int y = r.top(); y <= r.bottom(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(img->scanLine(y));
                const auto* lrow = reinterpret_cast<const QRgb*>(layer.constScanLine(y - box.y()));
                for (int x = r.left(); x <= r.right(); ++x)
                    if (qAlpha(lrow[x - box.x()]) >= 128) row[x] = solid;
            }
    }
    changed(c.boundingRect());
}

void RasterBackend::paint(const QRegion& area, const DevicePaint& paint, const QRegion& clip) {
    QImage* img = image();
    if (!img || paint.mix == kR2Nop) return;
    QRegion a = area.intersected(clip).intersected(img->rect());
    if (a.isEmpty()) return;
    const QImage* pat = paint.pattern && !paint.pattern->isNull() ? paint.pattern : nullptr;
    int pw = pat ? pat->width() : 1, ph = pat ? pat->height() : 1;
    for (const QRect& r : a)
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(img->scanLine(y));
            const QRgb* prow = pat ? reinterpret_cast<const QRgb*>(pat->constScanLine(((y % ph) + ph) % ph)) : nullptr;
            for (int x = r.left(); x <= r.right(); ++x) {
                QRgb c = paint.color;
                if (prow) {
                    // The pattern is anchored at the surface's origin, not at the area, so
                    // neighbouring paints join up: with a pattern 8 wide, x 19 takes column 3.
                    c = prow[((x % pw) + pw) % pw];
                    if (qAlpha(c) == 0) continue;
                }
                row[x] = opaque(surfaceColor(mixColor(paint.mix, c & 0xFFFFFF, row[x] & 0xFFFFFF)));
            }
        }
    changed(a.boundingRect());
}

namespace {

// These formats keep a pixel in 32 bits with the channels in the same places, which is what allows
// rows to be copied word by word.
bool wordPixels(const QImage& image) {
    const QImage::Format f = image.format();
    return f == QImage::Format_ARGB32 || f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// A plain copy between two colour surfaces at the same size (the common
// case: an offscreen band shown in its window) goes row by row, the result
// the same as the sampling path's: each source pixel inside the source,
// made opaque.
bool plainCopy(QImage& target, const BlitOp& op, const QRegion& clip) {
    // A blit onto its own surface is refused because the row copy needs memory that does not
    // overlap. One-bit surfaces are refused because their colours have to be converted. A false
    // result sends blit to the sampling path.
    if (op.rop != rop::kSrcCopy || !op.source || op.source == &target || op.sourceBits == 1 || op.targetBits == 1)
        return false;
    if (op.target.width() <= 0 || op.target.height() <= 0 || op.sourceRect.size() != op.target.size()) return false;
    const QImage& source = *op.source;
    if (!wordPixels(source) || !wordPixels(target)) return false;
    // Target pixels whose source pixel lies in the source image.
    const QPoint shift = op.sourceRect.topLeft() - op.target.topLeft();
    // With a source 100 wide read from x 90 and a target starting at 10 and 20 wide, the shift is
    // 80 and only target pixels 10 to 19 have a source. The rest stay untouched.
    const QRect reach = source.rect().translated(-shift).intersected(op.target);
    const QRegion area = clip.intersected(target.rect()).intersected(reach);
    uchar* to = target.bits();
    const uchar* from = source.constBits();
    const qsizetype toLine = target.bytesPerLine(), fromLine = source.bytesPerLine();
    for (const QRect& r : area) {
        // Bounds in locals and rows that cannot overlap (two images) let the
        // row copy go many pixels a step.
        const int width = r.width(), left = r.left();
        for (int y = r.top(), bottom = r.bottom(); y <= bottom; ++y) {
            QRgb* __restrict row = reinterpret_cast<QRgb*>(to + y * toLine) + left;
            const QRgb* __restrict in =
                reinterpret_cast<const QRgb*>(from + (y + shift.y()) * fromLine) + left + shift.x();
            copyRowOpaque(row, in, width);
        }
    }
    return true;
}

}  // namespace

// Tries the straight copy first. Otherwise it samples the source for the visible part and then
// combines each pixel with pattern and destination through rop3.
void RasterBackend::blit(const BlitOp& op, const QRegion& clip) {
    QImage* img = image();
    if (!img) return;
    if (plainCopy(*img, op, clip)) {
        changed(clip.intersected(img->rect()).intersected(op.target).boundingRect());
        return;
    }
    BlitOp o = op;
    QImage sourceCopy;
    if (o.source == img) {  // overlapping copy within one surface
        sourceCopy = img->copy();
        o.source = &sourceCopy;
    }
    QRect cov;
    QRegion visible = clip.intersected(img->rect());
    QImage s = sampleBlitSource(o, &cov, visible.boundingRect());
    QRegion a = visible.intersected(cov);
    if (a.isEmpty()) return;
    uint32_t pattern = o.hasPattern ? (o.pattern & 0xFFFFFF) : 0;
    const QImage* pat = o.patternImage && !o.patternImage->isNull() ? o.patternImage : nullptr;
    for (const QRect& r : a)
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(img->scanLine(y));
            const auto* srow = reinterpret_cast<const QRgb*>(s.constScanLine(y - cov.y()));
            const QRgb* prow =
                pat ? reinterpret_cast<const QRgb*>(pat->constScanLine(((y % pat->height()) + pat->height()) %
                                                                       pat->height()))
                    : nullptr;
            for (int x = r.left(); x <= r.right(); ++x) {
                QRgb sv = srow[x - cov.x()];
                // Alpha 0 means there was no source for this pixel, so the destination is kept
                // whatever the operation is.
                if (qAlpha(sv) == 0) continue;
                // A pattern image takes precedence over the plain pattern colour and repeats from
                // the surface's origin.
                if (prow) pattern = prow[((x % pat->width()) + pat->width()) % pat->width()] & 0xFFFFFF;
                uint32_t v = rop3(o.rop, pattern, sv & 0xFFFFFF, row[x] & 0xFFFFFF);
                row[x] = opaque(surfaceColor(v));
            }
        }
    changed(a.boundingRect());
}

// Returns false, with nothing drawn, if there is no image or the point lies outside the image or
// the clip.
bool RasterBackend::setPixel(QPoint p, QRgb color, const QRegion& clip) {
    QImage* img = image();
    if (!img || !img->rect().contains(p) || !clip.contains(p)) return false;
    reinterpret_cast<QRgb*>(img->scanLine(p.y()))[p.x()] = opaque(surfaceColor(color));
    changed(QRect(p, QSize(1, 1)));
    return true;
}

// Gives the colour without its alpha. Only the image bounds matter here, not a clip, and on
// failure color is left unset.
bool RasterBackend::getPixel(QPoint p, QRgb* color) const {
    const QImage* img = pixels();
    if (!img || !img->rect().contains(p)) return false;
    *color = reinterpret_cast<const QRgb*>(img->constScanLine(p.y()))[p.x()] & 0xFFFFFF;
    return true;
}

bool RasterBackend::scroll(const QRect& area, int dx, int dy) {
    QImage* img = image();
    if (!img) return false;
    rasterScroll(*img, area, dx, dy);
    // The whole area is reported, not just the rows that moved, and the result is true even if the
    // shift moved nothing.
    changed(area.intersected(img->rect()));
    return true;
}

namespace {

// Reports a size and depth but draws nothing. Lines and rectangles still run their Backend
// versions, which end in the empty calls here, while setPixel, getPixel and scroll keep the
// defaults that return false.
class NullBackend : public Backend {
public:
    NullBackend(int w, int h, int bits) : size_(w, h), bits_(bits) {}
    QRect bounds() const override { return QRect(QPoint(0, 0), size_); }
    int bitsPerPixel() const override { return bits_; }
    bool hasPixels() const override { return false; }
    void fill(const QRegion&, QRgb, const QRegion&) override {}
    void invert(const QRegion&, const QRegion&) override {}
    void shape(const QPainterPath&, const DevicePen*, std::optional<QRgb>, const QRegion&) override {}
    void text(const TextRun&, const QRegion&) override {}
    void paint(const QRegion&, const DevicePaint&, const QRegion&) override {}
    void blit(const BlitOp&, const QRegion&) override {}

private:
    QSize size_;
    int bits_;
};

// Draws into whichever bitmap is bound at the moment. Until one is bound image() gives null, which
// makes the raster calls return without drawing, and the depth reads as 1 bit. The bitmap is not
// owned, so it must outlive its binding or be unbound with null first.
class MemoryBackend : public RasterBackend {
public:
    int bitsPerPixel() const override { return bitmap_ ? bitmap_->bitsPerPixel : 1; }
    void bindBitmap(BitmapObject* b) override { bitmap_ = b; }

protected:
    QImage* image() override { return bitmap_ ? &bitmap_->image : nullptr; }

private:
    BitmapObject* bitmap_ = nullptr;
};

}  // namespace

std::unique_ptr<Backend> makeNullBackend(int width, int height, int bitsPerPixel) {
    return std::make_unique<NullBackend>(width, height, bitsPerPixel);
}

std::unique_ptr<Backend> makeMemoryBackend() { return std::make_unique<MemoryBackend>(); }

}  // namespace qwdraw::detail
