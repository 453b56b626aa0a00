// Pictures on a printer.  A printer cannot read its page back, and its
// resolution is several times the screen's: a picture goes out at its own
// pixel size with the raster operation applied once, as it would come out
// on a white page, and the device scales it into the target rectangle.
//
// The result is kept by the picture's pixels and the operation, so that the
// same picture drawn again (a figure in each version of a test, loaded
// afresh each time) is handed to the device as the same image: a PDF file
// then stores it once.
#pragma once

#include <QImage>
#include <QRectF>

#include <cstdint>
#include <vector>

#include "platform/draw/QWdrawBackend.h"

namespace qwdraw::detail {

// What a blit puts on a printer's page.
struct PrintedImage {
    QImage image;   // Format_RGB32 when it covers its rectangle whole, else ARGB32 (alpha 0: page left alone)
    QRectF target;  // device units
};

class PrintedImages {
public:
    // The picture of a blit with a source; nothing (an empty image) where no
    // pixel of it changes a page.
    PrintedImage prepare(const BlitOp& op);
    // Forgets every kept picture (a print run's end).
    void clear();

    // Kept pictures past this many bytes push out the least recently used.
    static constexpr int64_t kByteLimit = int64_t(256) << 20;

private:
    // What makes one result differ from another beside the source pixels.
    struct Operation {
        uint32_t rop = 0;
        QRgb pattern = 0;
        QRgb textColor = 0, bkColor = 0, sourceBk = 0;
        int sourceBits = 0, targetBits = 0;
        bool mirrorX = false, mirrorY = false;
        bool operator==(const Operation&) const = default;
    };
    struct Entry {
        size_t hash = 0;
        Operation operation;
        QImage source;  // the pixels it was made from, to tell pictures of equal hash apart
        QImage result;
        uint64_t lastUse = 0;
    };

    static QImage apply(const QImage& source, const BlitOp& op);
    void keep(Entry entry);

    std::vector<Entry> entries_;
    int64_t bytes_ = 0;
    uint64_t uses_ = 0;
};

}  // namespace qwdraw::detail
