/*
 * Moves pictures between the BMP parts a GkBitMap keeps (header, colours, rows) and a device
 * bitmap of the drawing layer. deviceBitmap makes the device side from the parts on first need and
 * hangs it on the GkBitMap as a BitmapPeer; from then on the peer holds the current pixels and
 * readImage turns them back into parts. Code that changes those pixels must call syncImage or
 * pixelsChanged afterwards, or the parts stay stale. The BMP file functions bypass GkBitMap and
 * make short-lived bitmaps straight from the file's bytes.
 */
#include "platform/gui/GkBitmaps.h"

#include <algorithm>
#include <vector>

#include "platform/draw/QWdrawBitmap.h"
#include "platform/draw/QWdrawContext.h"
#include "platform/gui/GkDib_p.h"
#include "system/QWsysInfo.h"
#include "resources/GkBitMap.h"

namespace {

using namespace qwgui;

bool readImage(qwdraw::BitmapHandle h, GkDib& out);

// The device side of a bitmap, kept as its peer.
class BitmapPeer : public GkBitMapPeer {
public:
    // Takes over the handle: the destructor deletes it, so whoever passes one in must not delete
    // it as well.
    explicit BitmapPeer(qwdraw::BitmapHandle h) : handle(h) {}
    ~BitmapPeer() override { qwdraw::deleteObject(handle); }
    bool readImage(GkDib& out) const override { return ::readImage(handle, out); }
    qwdraw::BitmapHandle handle;
};

BitmapPeer* peerOf(const GkBitMap& b) {
    return dynamic_cast<BitmapPeer*>(b.peer());
}

// Reads the 40-byte information header at its little-endian offsets. The caller must have checked
// that h holds at least 40 bytes, as makeDevice and dibColorCount do.
qwdraw::BitmapInfoHeader headerOf(std::string_view h) {
    qwdraw::BitmapInfoHeader i;
    i.size = le32(h, 0);
    i.width = static_cast<int32_t>(le32(h, 4));
    i.height = static_cast<int32_t>(le32(h, 8));
    i.planes = le16(h, 12);
    i.bitCount = le16(h, 14);
    i.compression = le32(h, 16);
    i.sizeImage = le32(h, 20);
    i.xPelsPerMeter = static_cast<int32_t>(le32(h, 24));
    i.yPelsPerMeter = static_cast<int32_t>(le32(h, 28));
    i.clrUsed = le32(h, 32);
    i.clrImportant = le32(h, 36);
    return i;
}

// Writes the fields in the order and widths headerOf reads them, 40 bytes in all. The size field
// is written as 40 whatever i.size says.
std::string headerBytes(const qwdraw::BitmapInfoHeader& i) {
    std::string s;
    put32(s, 40);
    put32(s, static_cast<uint32_t>(i.width));
    put32(s, static_cast<uint32_t>(i.height));
    put16(s, i.planes);
    put16(s, i.bitCount);
    put32(s, i.compression);
    put32(s, i.sizeImage);
    put32(s, static_cast<uint32_t>(i.xPelsPerMeter));
    put32(s, static_cast<uint32_t>(i.yPelsPerMeter));
    put32(s, i.clrUsed);
    put32(s, i.clrImportant);
    return s;
}

// The header of a device bitmap's image parts: its size, at its own depth
// (24 bits for a depth that image parts do not have).
bool imageHeader(qwdraw::BitmapHandle h, qwdraw::BitmapInfoHeader& header) {
    qwdraw::BitmapInfo info;
    if (!qwdraw::getBitmapInfo(h, &info)) return false;
    int depth = info.bitsPerPixel;
    // A 16-bit bitmap, for example, is described as 24 bits, so its rows are converted when read.
    if (depth != 1 && depth != 4 && depth != 8 && depth != 32) depth = 24;
    header.width = info.width;
    header.height = info.height;
    header.bitCount = static_cast<uint16_t>(depth);
    return true;
}

// The image parts of a device bitmap, at its own depth, rows bottom-up.
bool readImage(qwdraw::BitmapHandle h, GkDib& out) {
    qwdraw::BitmapInfoHeader header;
    if (!imageHeader(h, header)) return false;
    const int depth = header.bitCount, width = header.width, height = header.height;
    // One entry for each possible pixel value: 2 at 1 bit, 256 at 8 bits, none at the deeper
    // depths.
    std::vector<qwdraw::RgbQuad> colors(depth <= 8 ? size_t{1} << depth : 0);
    std::string bits(static_cast<size_t>(qwdraw::dibRowBytes(width, depth)) * static_cast<size_t>(height), '\0');
    // A short read counts as failure. out is written after this point, so a failed call leaves it
    // as it was.
    if (qwdraw::getDIBits(h, 0, height, bits.data(), header, colors.data()) != height) return false;
    out.header = headerBytes(header);
    out.colours.clear();
    size_t n = header.clrUsed ? std::min<size_t>(header.clrUsed, colors.size()) : colors.size();
    for (size_t i = 0; i < n; ++i) {
        out.colours += static_cast<char>(colors[i].blue);
        out.colours += static_cast<char>(colors[i].green);
        out.colours += static_cast<char>(colors[i].red);
        out.colours += '\0';
    }
    out.bits = std::move(bits);
    return true;
}

// A device bitmap of the image parts' header and colours with those rows;
// null when they do not make one.
qwdraw::BitmapHandle makeDevice(const GkDib& d, std::string_view bits) {
    if (d.empty() || d.header.size() < 40) return {};
    qwdraw::BitmapInfoHeader header = headerOf(d.header);
    // A header longer than the basic one holds the bit-field masks itself;
    // the device side takes them where the basic header's table has them.
    constexpr size_t kMasksAt = 40, kMaskBytes = 12;
    std::string_view table = d.colours;
    if (header.compression == qwdraw::kBiBitfields && table.empty() && d.header.size() >= kMasksAt + kMaskBytes)
        table = std::string_view(d.header).substr(kMasksAt, kMaskBytes);
    std::vector<qwdraw::RgbQuad> colors(table.size() / 4);
    for (size_t i = 0; i < colors.size(); ++i) {
        colors[i].blue = static_cast<uint8_t>(table[i * 4]);
        colors[i].green = static_cast<uint8_t>(table[i * 4 + 1]);
        colors[i].red = static_cast<uint8_t>(table[i * 4 + 2]);
        colors[i].reserved = static_cast<uint8_t>(table[i * 4 + 3]);
    }
    // The table must hold as many entries as the header calls for, or createDIBitmap would be
    // handed too few. An 8-bit header with no used-colours value needs 256 entries, which is 1024
    // bytes.
    if (static_cast<int>(colors.size()) < qwdraw::dibColorCount(header)) return {};
    return qwdraw::createDIBitmap(header, colors.data(), bits.data(), bits.size());
}

// Selecting the old bitmap back before the context goes leaves h free to be selected elsewhere or
// deleted.
void fillWhite(qwdraw::BitmapHandle h, int width, int height) {
    auto dc = qwdraw::createMemoryContext(nullptr);
    qwdraw::BitmapHandle old = dc->selectBitmap(h);
    dc->patBlt(0, 0, width, height, qwdraw::rop::kWhiteness);
    dc->selectBitmap(old);
}

}  // namespace

namespace gk {

// The handle stays the peer's: callers must not delete it, and it dies with the peer. A failed
// make is not remembered, so the next call tries again.
qwdraw::BitmapHandle deviceBitmap(const GkBitMap& bitmap) {
    if (BitmapPeer* p = peerOf(bitmap)) return p->handle;
    const GkDib& d = bitmap.image();
    qwdraw::BitmapHandle h = makeDevice(d, d.bits);
    if (!h) return {};
    // The peer is the bitmap's cache of its device side.
    const_cast<GkBitMap&>(bitmap).setPeer(std::make_unique<BitmapPeer>(h));
    return h;
}

// Puts back both the stretch mode and the source context's bitmap, so dc keeps the mode its caller
// had set and h can be deleted straight afterwards, as drawBmpFile does.
void stretchDevice(qwdraw::Context& dc, qwdraw::BitmapHandle h, const GkRectangle& dest, const GkRectangle& source,
                   bool averaged) {
    auto src = qwdraw::createMemoryContext(&dc);
    qwdraw::BitmapHandle old = src->selectBitmap(h);
    int mode = dc.setStretchBltMode(averaged ? qwdraw::kHalftone : qwdraw::kColorOnColor);
    dc.stretchBlt(dest.left, dest.top, dest.width(), dest.height(), src.get(), source.left, source.top, source.width(),
                  source.height(), qwdraw::rop::kSrcCopy);
    dc.setStretchBltMode(mode);
    src->selectBitmap(old);
}

bool bmpFileSize(std::string_view file, int& width, int& height) {
    GkDib parts;
    std::string_view rows;
    if (!GkDib::fromBmpFileLeavingRows(file, parts, rows)) return false;
    width = parts.width();
    height = parts.height() < 0 ? -parts.height() : parts.height();
    return true;
}

bool drawBmpFile(qwdraw::Context& dc, std::string_view file, int x, int y) {
    GkDib parts;
    std::string_view rows;
    if (!GkDib::fromBmpFileLeavingRows(file, parts, rows)) return false;
    auto blit = [&](qwdraw::BitmapHandle h, int top, int w, int n) {
        stretchDevice(dc, h, GkRectangle::fromSize(x, y + top, w, n), GkRectangle::fromSize(0, 0, w, n));
        qwdraw::deleteObject(h);
    };
    const int width = parts.width();
    const bool topDown = parts.height() < 0;
    const int height = topDown ? -parts.height() : parts.height();
    // Run-length coded rows cannot be cut into bands: the whole picture goes.
    if (parts.compression() == qwdraw::kBiRle8 || parts.compression() == qwdraw::kBiRle4) {
        qwdraw::BitmapHandle h = makeDevice(parts, rows);
        if (!h) return false;
        blit(h, 0, width, height);
        return true;
    }
    // A band of rows at a time, each a small bitmap of its own, so that the
    // whole picture never stands in memory beside the target's pixels.  The
    // rows go through the same decoding and copy as the whole image would.
    constexpr int kBandRows = 16;
    const size_t rowBytes = static_cast<size_t>(qwdraw::dibRowBytes(width, parts.bitCount()));
    GkDib band = parts;
    for (int top = 0; top < height; top += kBandRows) {
        // The last band may be shorter. In a bottom-up picture 40 rows high, the bands at top 0,
        // 16 and 32 have 16, 16 and 8 rows and start at stored rows 24, 8 and 0.
        const int n = std::min(kBandRows, height - top);
        // Rows of a bottom-up file run from the picture's last row up.
        const size_t first = topDown ? static_cast<size_t>(top) : static_cast<size_t>(height - top - n);
        // The band keeps the file's row direction through the sign of its height, which is patched
        // into bytes 8 to 11 of the header, least significant byte first.
        const int32_t bandHeight = topDown ? -n : n;
        for (int i = 0; i < 4; ++i)
            band.header[8 + i] = static_cast<char>((static_cast<uint32_t>(bandHeight) >> (8 * i)) & 0xFF);
        qwdraw::BitmapHandle h = makeDevice(band, rows.substr(first * rowBytes, static_cast<size_t>(n) * rowBytes));
        // Bands drawn before this one stay on the target when a later one fails.
        if (!h) return false;
        blit(h, top, width, n);
    }
    return true;
}

bool bmpFileDrawsWhole(std::string_view file, int& width, int& height) {
    GkDib parts;
    std::string_view rows;
    if (!GkDib::fromBmpFileLeavingRows(file, parts, rows)) return false;
    // Run-length codes may skip pixels.
    if (parts.compression() == qwdraw::kBiRle8 || parts.compression() == qwdraw::kBiRle4) return false;
    const int w = parts.width(), h = parts.height() < 0 ? -parts.height() : parts.height();
    const size_t rowBytes = static_cast<size_t>(qwdraw::dibRowBytes(w, parts.bitCount()));
    // Dividing instead of multiplying cannot overflow, and rowBytes is tested for 0 before it
    // divides. A 3 by 2 picture at 24 bits has 12-byte rows, so it needs 24 bytes.
    if (w <= 0 || h <= 0 || rowBytes == 0 || rows.size() / rowBytes < static_cast<size_t>(h)) return false;
    // Every band has the first row's header and colours: if one row makes a
    // bitmap, so does every band.
    GkDib row = parts;
    // Sets the height to 1. The positive sign also suits a top-down file, as a single row reads
    // the same both ways.
    for (int i = 0; i < 4; ++i) row.header[8 + i] = static_cast<char>(i == 0 ? 1 : 0);
    qwdraw::BitmapHandle one = makeDevice(row, rows.substr(0, rowBytes));
    if (!one) return false;
    qwdraw::deleteObject(one);
    width = w;
    height = h;
    return true;
}

// Without a device side the image parts are the pixels themselves, so there is nothing to read
// back.
void syncImage(GkBitMap& bitmap) {
    if (peerOf(bitmap)) bitmap.pixelsChanged();
}

bool createBitmap(GkBitMap& bitmap, int width, int height, GkBitDepth depth) {
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return false;
    int bits = depth == GkBitDepth::Monochrome ? 1 : qwsys::systemFacts().bitsPerPixel;
    if (bits != 1 && bits != 16 && bits != 24 && bits != 32) bits = 24;
    qwdraw::BitmapHandle h = qwdraw::createBitmap(width, height, 1, bits, nullptr, 0);
    if (!h) return false;
    fillWhite(h, width, height);
    // The image parts start as the header alone (the size and depth are
    // known at once); the pixels are read back when first asked for.
    qwdraw::BitmapInfoHeader header;
    if (!imageHeader(h, header)) {
        qwdraw::deleteObject(h);
        return false;
    }
    GkDib image;
    image.header = headerBytes(header);
    // The bitmap is changed from here on, after the checks that return false. pixelsChanged comes
    // last because the parts just set have a header but no rows.
    bitmap.setPeer(std::make_unique<BitmapPeer>(h));
    bitmap.setImage(std::move(image));
    bitmap.pixelsChanged();
    return true;
}

bool dibToBitmap(GkBitMap& bitmap, std::string_view dib) {
    int64_t offset = dibBitsOffset(dib);
    if (offset < 0) return false;
    // fromBmpFile wants a whole file, so a 14-byte file header goes in front: the mark, the file
    // size, 4 zero bytes and the offset of the rows. A DIB whose rows start at 40 gets the offset
    // 54.
    std::string file = "BM";
    put32(file, static_cast<uint32_t>(14 + dib.size()));
    put32(file, 0);
    put32(file, static_cast<uint32_t>(14 + offset));
    file.append(dib);
    GkDib image;
    if (!GkDib::fromBmpFile(file, image)) return false;
    // The old peer has to go first, or deviceBitmap would return its handle instead of making one
    // from the new image.
    bitmap.setPeer(nullptr);
    bitmap.setImage(std::move(image));
    if (!deviceBitmap(bitmap)) {
        // The earlier content is already gone here, so the bitmap is left empty; a false return
        // above leaves it as it was.
        bitmap.setImage(GkDib());
        return false;
    }
    return true;
}

GkDib getImage(const GkBitMap& bitmap) {
    if (BitmapPeer* p = peerOf(bitmap)) {
        GkDib image;
        if (readImage(p->handle, image)) return image;
        // A failed read gives an empty image, not the bitmap's older parts, which may no longer
        // match the device.
        return {};
    }
    return bitmap.image();
}

std::string getDib(const GkBitMap& bitmap) {
    GkDib d = getImage(bitmap);
    return d.empty() ? std::string() : d.header + d.colours + d.bits;
}

int dibColorCount(std::string_view header) {
    // A 12-byte core header has its bit count at offset 10 and no used-colours field: 8 bits give
    // 256 entries, 24 give 0. Anything shorter than 12 bytes gives 0 too.
    if (header.size() < 40) return header.size() >= 12 && le16(header, 10) <= 8 ? 1 << le16(header, 10) : 0;
    return qwdraw::dibColorCount(headerOf(header));
}

bool getPixelRow(const GkBitMap& bitmap, int x, int y, int count, uint32_t* colors) {
    // Reading may create the device bitmap as a side effect, even though the bitmap is const.
    qwdraw::BitmapHandle h = deviceBitmap(bitmap);
    return h && qwdraw::readBitmapRow(h, x, y, count, colors);
}

}  // namespace gk

bool GkBitBltr::stretchCopy(const GkBitMap& source, GkBitMap& target, const GkRectangle* sourceRect,
                            const GkRectangle* targetRect) {
    qwdraw::BitmapHandle s = gk::deviceBitmap(source), t = gk::deviceBitmap(target);
    qwdraw::BitmapInfo si, ti;
    if (!s || !t || !qwdraw::getBitmapInfo(s, &si) || !qwdraw::getBitmapInfo(t, &ti)) return false;
    GkRectangle sr = sourceRect ? *sourceRect : GkRectangle::fromSize(0, 0, si.width, si.height);
    GkRectangle tr = targetRect ? *targetRect : GkRectangle::fromSize(0, 0, ti.width, ti.height);
    auto sdc = qwdraw::createMemoryContext(nullptr);
    auto tdc = qwdraw::createMemoryContext(nullptr);
    qwdraw::BitmapHandle so = sdc->selectBitmap(s);
    qwdraw::BitmapHandle to = tdc->selectBitmap(t);
    tdc->setStretchBltMode(qwdraw::kColorOnColor);
    bool ok = tdc->stretchBlt(tr.left, tr.top, tr.width(), tr.height(), sdc.get(), sr.left, sr.top, sr.width(),
                              sr.height(), qwdraw::rop::kSrcCopy);
    sdc->selectBitmap(so);
    tdc->selectBitmap(to);
    // Runs whether or not the copy succeeded; without it the target's image parts would still show
    // the old pixels.
    gk::syncImage(target);
    return ok;
}
