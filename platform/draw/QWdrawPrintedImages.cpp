/*
 * Computes the image a blit leaves on a white page and keeps it for later blits of the same pixels
 * with the same operation. prepare() cuts the source to the picture, works out where that part
 * lands, then looks for a kept entry by hash, operation and finally pixels. On a miss apply()
 * computes the result and keep() stores it, dropping the least recently used entries above the
 * byte limit. The target rectangle is worked out afresh on each call and is not part of the key,
 * so one kept image serves blits of different sizes.
 */
#include "platform/draw/QWdrawPrintedImages.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>

namespace qwdraw::detail {

namespace {

constexpr QRgb kWhitePage = 0xFFFFFF;

// The picture's rows inside `area`, four bytes a pixel.
const uchar* rowOf(const QImage& image, const QRect& area, int y) {
    return image.constScanLine(area.y() + y) + static_cast<size_t>(area.x()) * 4;
}

// The size goes in first, so equal bytes in another shape hash differently. Each row's hash seeds
// the next, and only bytes inside the area count, not the rest of the scan line.
size_t hashOf(const QImage& image, const QRect& area) {
    size_t h = qHash(area.width()) ^ (qHash(area.height()) << 1);
    const size_t rowBytes = static_cast<size_t>(area.width()) * 4;
    for (int y = 0; y < area.height(); ++y) h = qHashBits(rowOf(image, area, y), rowBytes, h);
    return h;
}

// The kept image holds just the area, so its rows start at 0 while the other picture's are offset
// by the area. All four bytes of a pixel are compared, the unused or alpha byte too.
bool samePixels(const QImage& kept, const QImage& image, const QRect& area) {
    if (kept.size() != area.size()) return false;
    const size_t rowBytes = static_cast<size_t>(area.width()) * 4;
    for (int y = 0; y < area.height(); ++y)
        if (std::memcmp(kept.constScanLine(y), rowOf(image, area, y), rowBytes) != 0) return false;
    return true;
}

int64_t bytesOf(const QImage& image) { return image.isNull() ? 0 : static_cast<int64_t>(image.sizeInBytes()); }

}  // namespace

PrintedImage PrintedImages::prepare(const BlitOp& op) {
    PrintedImage out;
    if (op.source == nullptr || op.source->isNull()) return out;
    bool mirrorX = false, mirrorY = false, sourceMirrorX = false, sourceMirrorY = false;
    const QRect target = coveredRect(op.target, &mirrorX, &mirrorY);
    const QRect source = coveredRect(op.sourceRect, &sourceMirrorX, &sourceMirrorY);
    if (target.isEmpty() || source.isEmpty()) return out;
    // Bitmaps keep 32-bit pixels; anything else is taken as such first.
    const QImage pixels = op.source->depth() == 32 ? *op.source : op.source->convertToFormat(QImage::Format_RGB32);
    // Where the source rectangle runs past the picture nothing is drawn.
    const QRect inside = source.intersected(pixels.rect());
    if (inside.isEmpty()) return out;

    // This is the cache key beside the pixels: whatever in a blit can change a result pixel must
    // be in it, or a wrong kept image would be returned. An absent pattern counts as 0 so that a
    // leftover value does not split entries. Flips of target and source cancel out, hence the !=
    // on the two flags.
    const Operation operation{op.rop,         op.hasPattern ? op.pattern & 0xFFFFFF : 0,
                              op.textColor,   op.bkColor,
                              op.sourceBk,    op.sourceBits,
                              op.targetBits,  mirrorX != sourceMirrorX,
                              mirrorY != sourceMirrorY};
    // The part of the target the pixels inside the picture land on.
    const double scaleX = static_cast<double>(target.width()) / source.width();
    const double scaleY = static_cast<double>(target.height()) / source.height();
    // Example: source x -10 and width 100 onto target x 0 and width 200, with a picture at least
    // 90 wide. The inside part is 90 wide, the scale 2 and the skip 10, so it lands at x 20, width
    // 180. Mirrored, the missing columns fall on the right: the skip is 0 and it lands at x 0.
    const int skipX = operation.mirrorX ? source.right() - inside.right() : inside.x() - source.x();
    const int skipY = operation.mirrorY ? source.bottom() - inside.bottom() : inside.y() - source.y();
    out.target = QRectF(target.x() + skipX * scaleX, target.y() + skipY * scaleY, inside.width() * scaleX,
                        inside.height() * scaleY);

    const size_t hash = hashOf(pixels, inside);
    ++uses_;
    for (Entry& e : entries_) {
        // Cheap tests come first; the pixels are compared only when hash and operation agree.
        if (e.hash != hash || !(e.operation == operation) || !samePixels(e.source, pixels, inside)) continue;
        e.lastUse = uses_;
        out.image = e.result;
        return out;
    }
    Entry entry;
    entry.hash = hash;
    entry.operation = operation;
    // A part is copied out so that its rows start at 0, as samePixels() and apply() expect.
    entry.source = inside == pixels.rect() ? pixels : pixels.copy(inside);
    // An empty result is kept as well, so a picture that changes nothing is not computed again.
    // Mirroring can follow because apply() treats each pixel by itself.
    entry.result = apply(entry.source, op);
    if (!entry.result.isNull() && (operation.mirrorX || operation.mirrorY))
        entry.result = entry.result.mirrored(operation.mirrorX, operation.mirrorY);
    entry.lastUse = uses_;
    out.image = entry.result;
    keep(std::move(entry));
    return out;
}

// Pixel by pixel: left alone where the result on a white page is white and
// on a black page black; elsewhere the result on a white page.
QImage PrintedImages::apply(const QImage& source, const BlitOp& op) {
    const uint32_t pattern = op.hasPattern ? (op.pattern & 0xFFFFFF) : 0;
    const bool copy = op.rop == rop::kSrcCopy;
    QImage result(source.size(), QImage::Format_ARGB32);
    bool drawn = false, holes = false;
    for (int y = 0; y < source.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const uint32_t color = blitSourceColor(op, src[x]);
            const uint32_t onWhite = copy ? color : rop3(op.rop, pattern, color, kWhitePage);
            const uint32_t onBlack = copy ? color : rop3(op.rop, pattern, color, 0);
            // With kSrcAnd a white pixel gives white on white and black on black, so it becomes a
            // hole; a black one gives black on both and is drawn. With kSrcCopy a white pixel is
            // white on both pages, so it is drawn as opaque white.
            if (onWhite == kWhitePage && onBlack == 0) {
                dst[x] = 0;
                holes = true;
            } else {
                dst[x] = 0xFF000000u | onWhite;
                drawn = true;
            }
        }
    }
    if (!drawn) return QImage();
    // Without holes the device needs no mask.
    if (!holes) result.reinterpretAsFormat(QImage::Format_RGB32);
    return result;
}

// Keeps bytes_ equal to the sum over all entries. The newest entry is at the end and is left out
// of the search for the oldest, so a single picture above the limit stays until the next one is
// added.
void PrintedImages::keep(Entry entry) {
    bytes_ += bytesOf(entry.source) + bytesOf(entry.result);
    entries_.push_back(std::move(entry));
    while (bytes_ > kByteLimit && entries_.size() > 1) {
        auto oldest = std::min_element(entries_.begin(), entries_.end() - 1,
                                       [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        // Subtracted before the erase, which makes the iterator invalid.
        bytes_ -= bytesOf(oldest->source) + bytesOf(oldest->result);
        entries_.erase(oldest);
    }
}

void PrintedImages::clear() {
    entries_.clear();
    bytes_ = 0;
}

}  // namespace qwdraw::detail
