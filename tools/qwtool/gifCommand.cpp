// qwtool gif write PICTURE OUT.gif [--size W H] [--rendered OUT.bmp]: a BMP
// image or a placeable metafile as a picture item (of its own size, or shown
// at W x H) written by the program's GIF writer; --rendered writes the
// pixels the GIF must hold as a 24-bit BMP.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bank/QWelementTable.h"
#include "content/QWbitMap.h"
#include "content/QWclipboard.h"
#include "content/QWqItem.h"
#include "export/QWgifWriter.h"
#include "platform/draw/QWdrawMetafile.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkLive.h"
#include "system/QWsysFile.h"
#include "system/QWsysText.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

// Declared ahead because the command entry needs this function's address, while the function
// itself names the entry to print its usage.
int runGif(const QWtoolArgs& args);
QWtoolCommand gifCommand{"gif", "gif write PICTURE OUT.gif [--size W H] [--rendered OUT.bmp]",
                         "write a BMP image or a placeable metafile, as a picture item of its own size or shown "
                         "at W x H, as the WebCT export's GIF file",
                         runGif};

// Pictures wider than this would be scaled down into their element.
constexpr int32_t kWideElement = 65535;
// The scales are handed to the item as int16_t, so nothing above this may come out of the search.
constexpr int kMaxScale = 32767;

// A width of 0 stands for no --size, and an empty rendered path for no --rendered. The parser
// refuses a size below 1, so 0 cannot come from the command line.
struct Request {
    std::string picture, out, rendered;
    int width = 0, height = 0;
};

// The three leading words are fixed and the options may follow in either order. An option given
// twice keeps its last value, and one short of its words falls through to the refusal at the end.
bool parse(const QWtoolArgs& args, Request& r) {
    if (args.size() < 3 || args[0] != "write") return false;
    r.picture = args[1];
    r.out = args[2];
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--size" && i + 2 < args.size()) {
            if (!QWtoolNumber(args[i + 1], 1, 0xFFFF, r.width) || !QWtoolNumber(args[i + 2], 1, 0xFFFF, r.height))
                return false;
            // Skips the two numbers; the loop's own step skips the option word.
            i += 2;
        } else if (args[i] == "--rendered" && i + 1 < args.size()) {
            r.rendered = args[++i];
        } else {
            return false;
        }
    }
    return true;
}

// The clipboard manager holding the file's picture; false with the reason.
bool pictureOnClipboard(const std::string& bytes, QWclipboard& clipboard, std::string* why) {
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        GkDib dib;
        if (!GkDib::fromBmpFile(bytes, dib, why)) return false;
        QWbitMap bitmap;
        bitmap.setImage(dib);
        clipboard.putBitmap(bitmap);
        // Fetching back checks that the clipboard really offers the picture as a bitmap before an
        // item is built from it.
        return clipboard.fetch(QWclipboard::kPicture, kPieceGraphic) && clipboard.pictureKind() == kPieceGraphic;
    }
    // The casts matter where char is signed: 0xD7 would otherwise compare as a negative number and
    // never match.
    const bool placeable = bytes.size() >= 4 && static_cast<uint8_t>(bytes[0]) == 0xD7 &&
                           static_cast<uint8_t>(bytes[1]) == 0xCD && static_cast<uint8_t>(bytes[2]) == 0xC6 &&
                           static_cast<uint8_t>(bytes[3]) == 0x9A;
    if (!placeable) {
        *why = "neither a BMP image nor a placeable metafile";
        return false;
    }
    qwdraw::MetafilePicture picture;
    picture.metafile = qwdraw::createMetafile(bytes, why);
    if (!picture.metafile) return false;
    // From here on this function holds the metafile handle, so each way out has to delete it.
    qwdraw::MetafileInfo info;
    if (!qwdraw::getMetafileInfo(picture.metafile, &info)) {
        qwdraw::deleteObject(picture.metafile);
        *why = "the metafile's size cannot be read";
        return false;
    }
    // A frame may run right to left or bottom to top, so its sides are taken without their sign.
    // Without a usable resolution, 96 units to the inch are assumed.
    const int64_t fw = std::abs(int64_t{info.frame.width()}), fh = std::abs(int64_t{info.frame.height()});
    const int64_t units = info.unitsPerInch > 0 ? info.unitsPerInch : 96;
    // Extents in hundredths of a millimetre, rounded up so that the picture
    // keeps its whole frame in pixels.
    const int64_t xExt = (fw * 2540 + units - 1) / units, yExt = (fh * 2540 + units - 1) / units;
    // Rounding up turns 100 units at 96 per inch into 2646 (exactly 2645.83). The limit is the
    // largest signed 16-bit value; an empty frame has no size to show.
    if (fw == 0 || fh == 0 || xExt > 32767 || yExt > 32767) {
        qwdraw::deleteObject(picture.metafile);
        *why = "the metafile's frame is empty or too large for a picture item";
        return false;
    }
    picture.mapMode = qwdraw::kMapAnisotropic;
    picture.xExt = static_cast<int32_t>(xExt);
    picture.yExt = static_cast<int32_t>(yExt);
    clipboard.putMetafile(picture);
    qwdraw::deleteObject(picture.metafile);
    return clipboard.fetch(QWclipboard::kPicture, 0) && clipboard.pictureKind() == kPieceMetafile;
}

// The scale (thousandths) that shows `native` pixels as exactly `shown`; 0
// when none does.
int scaleFor(int32_t native, int shown) {
    // Starts from the truncated quotient and tries its neighbours, because the product is
    // truncated too. For 300 pixels shown as 100 the quotient is 333, which gives 99, and 334
    // gives 100. For 3000 shown as 100, 33 gives 99 and 34 gives 102, so the answer is 0.
    if (native <= 0) return 0;
    const int64_t first = int64_t{shown} * 1000 / native;
    // Starting no lower than 1 keeps 0 free to mean that no scale fits.
    for (int64_t s = std::max<int64_t>(1, first - 1); s <= first + 2 && s <= kMaxScale; ++s)
        if (s * native / 1000 == shown) return static_cast<int>(s);
    return 0;
}

// Low byte first, as BMP files store numbers, whatever the byte order of the machine.
void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The bitmap's pixels as a bottom-up 24-bit BMP file.
bool write24BitBmp(const GkBitMap& bitmap, const std::string& path) {
    // The height's sign is dropped, so h can serve as a row count.
    const int w = bitmap.width(), h = bitmap.height() < 0 ? -bitmap.height() : bitmap.height();
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of 16.
    const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    std::string out;
    out += "BM";
    // 54 is the 14-byte file header plus the 40-byte information header; the pixels begin right
    // after them.
    put32(out, 54 + stride * static_cast<uint32_t>(h));
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(w));
    // A positive height declares the rows bottom-up, which is why the loop below starts at the
    // last row.
    put32(out, static_cast<uint32_t>(h));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, stride * static_cast<uint32_t>(h));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = h - 1; y >= 0; --y) {
        if (!gk::getPixelRow(bitmap, 0, y, w, row.data())) return false;
        const size_t at = out.size();
        // Growing by the whole stride with zeros also fills in the padding after the last pixel.
        out.resize(at + stride, '\0');
        for (size_t x = 0; x < row.size(); ++x) {
            // The pixel word holds blue in bits 16 to 23 and red in the lowest byte, while the
            // file wants blue first.
            out[at + x * 3] = static_cast<char>((row[x] >> 16) & 0xFF);
            out[at + x * 3 + 1] = static_cast<char>((row[x] >> 8) & 0xFF);
            out[at + x * 3 + 2] = static_cast<char>(row[x] & 0xFF);
        }
    }
    // The file is created after the pixels have been read, so a failed read leaves an existing
    // file as it was.
    qwsys::FileHandle f = qwsys::fileCreateAlways(path, qwsys::kAccessWrite);
    if (f == nullptr) return false;
    uint32_t written = 0;
    const bool ok =
        qwsys::fileWrite(f, out.data(), static_cast<uint32_t>(out.size()), &written) && written == out.size();
    // The close comes first in the condition so that it also happens after a failed write.
    return qwsys::fileClose(f) && ok;
}

int runGif(const QWtoolArgs& args) {
    Request r;
    if (!parse(args, r)) return QWtoolUsage(gifCommand);
    // The last argument 0 keeps a platform the user has already chosen. This has to precede
    // gk::start, since Qt reads the variable while starting.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gk::start();
    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine did not start");

    std::string bytes;
    // Files are read up to 256 MiB.
    if (qwsys::readWholeFile(r.picture, bytes, int64_t{256} << 20) != qwsys::ReadWhole::kOk)
        return QWtoolFail("cannot read " + r.picture);
    QWclipboard clipboard;
    std::string why;
    if (!pictureOnClipboard(bytes, clipboard, &why)) return QWtoolFail(r.picture + ": " + why);
    QWqItem item;
    // The wide element box is set before the picture so that the picture keeps its own size.
    item.setElementBox(0, 0, kWideElement);
    item.setPicture(nullptr, QWqItem::PictureKind::Picture, clipboard);
    clipboard.clear();
    if (r.width > 0) {
        int32_t nw = 0, nh = 0;
        item.getNativeSize(&nw, &nh);
        // Each axis gets a scale of its own, so the proportions may change. A size that cannot be
        // met to the pixel is refused, not approximated.
        const int sx = scaleFor(nw, r.width), sy = scaleFor(nh, r.height);
        if (sx == 0 || sy == 0) return QWtoolFail("the picture cannot be shown at exactly that size");
        item.setScales(static_cast<int16_t>(sx), static_cast<int16_t>(sy));
        // Laid out again with the new scales before the display size is read for the report.
        item.layout(0, 0, kWideElement);
    }
    int32_t w = 0, h = 0;
    item.getDisplaySize(&w, &h);
    if (!r.rendered.empty()) {
        std::unique_ptr<QWbitMap> rendered = item.renderBitMap();
        if (rendered == nullptr || !write24BitBmp(*rendered, r.rendered))
            return QWtoolFail("cannot write the rendered picture to " + r.rendered);
    }
    // Constructing the writer does the export; the lines below just read its outcome and
    // statistics.
    const QWgifWriter writer(r.out, item);
    if (writer.result() == QWgifWriter::kNoPicture) return QWtoolFail("the picture renders to no bitmap");
    if (writer.result() != QWgifWriter::kWritten) {
        std::printf("failed %d\n", static_cast<int>(writer.result()));
        return 1;
    }
    // A colour table of two entries marks the transparent form, so the same test selects the
    // GIF89a name and the transparent flag below.
    std::printf("gif %s %d %d\n", writer.tableSize() == 2 ? "GIF89a" : "GIF87a", w, h);
    std::printf("colors %d table %d mincode %d transparent %d\n", writer.colorCount(), writer.tableSize(),
                writer.minimumCodeSize(), writer.tableSize() == 2 ? 1 : 0);
    std::printf("lzw clears %lld subblocks %lld last %d\n", static_cast<long long>(writer.laterClears()),
                static_cast<long long>(writer.subBlocks()), writer.lastSubBlock());
    std::printf("bytes %lld\n", static_cast<long long>(writer.bytesWritten()));
    return 0;
}

}  // namespace
