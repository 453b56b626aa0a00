// qwtool doc edit: embedded objects at the caret.
//
//   object TYPE W H   an object of the type and size (pixels at 96 dpi), a
//                     frame or fill without data
//   picture FILE      a BMP or WMF file as a picture at its own size, shrunk
//                     to the column's width when wider
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/draw/QWdrawBitmap.h"
#include "platform/draw/QWdrawBytes.h"
#include "platform/draw/QWdrawMetafile.h"
#include "resources/GkBitMap.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlEmbed.h"
#include "richtext/display/vlTextEdit.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/docEditScript.h"
#include "tools/qwtool/docSupport.h"

namespace {

// The largest signed 16-bit value, used to bound object sides from scripts and metafiles.
constexpr int32_t kMaxSide = 32767;
constexpr int32_t kScreenDpi = 96;
// The program's picture scale, in thousandths (1000 = 100 %).
constexpr int32_t kFullScaleThousandths = 1000;

bool parseObject(std::istringstream& words, const std::string& line, EditStep* step) {
    // The numbers are looked at only after all three have parsed, so the indexes below are valid.
    // Sides start at 1, while the type may be 0.
    if (!parseNumberArguments<3>(words, line, step)) return false;
    const std::vector<int32_t>& n = step->numbers;
    return n[0] >= 0 && n[0] <= 0xFFFF && n[1] >= 1 && n[1] <= kMaxSide && n[2] >= 1 && n[2] <= kMaxSide;
}

// The object's width and height must already be settled: runObject and insertBitmap write them
// before calling this, and insertMetafile passes them in its frame.
void insertObject(EditSession& s, vlMemRef object) {
    vlInsertEmbedRef(s.doc, object, -1, 0, nullptr, 0, vlDrawTyping);
}

int runObject(EditSession& s, const EditStep& step) {
    // The script may give any 16-bit pattern, so 65535 is stored as -1.
    int16_t type = int16_t(step.numbers[0]);
    int32_t w = step.numbers[1], h = step.numbers[2];
    vlRect r{0, 0, h, w};
    // Only these four types receive the rectangle as their data; the others are created with a
    // null pointer.
    bool shape = type == 0 || type == 1 || type == 2 || type == 14;
    vlMemRef object = vlNewEmbedRef(s.mem, type, shape ? &r : nullptr, 0, 0, 0, 0, vlEmbedHold::none);
    {
        // Set for each type, because those created without a rectangle have no size otherwise.
        vlUsing<vlEmbedRef> o(object);
        o->width = w;
        o->height = h;
    }
    insertObject(s, object);
    return 0;
}

// The width the column at the caret leaves an object.
int32_t columnWidth(EditSession& s) {
    vlUsing<vlDoc> doc(s.doc);
    int32_t left = 0, right = 0;
    // Measured at the insertion offset, so the paragraph's own edges count and not just the
    // page's. The result may be zero or less, which fitWidth accepts.
    vlParagraphEdges(doc.get(), vlInsertionOffset(doc.get()), &left, &right);
    return right - left;
}

// Shrinks a size to the width, keeping its proportions.
void fitWidth(int32_t limit, int32_t* w, int32_t* h) {
    // A limit of zero or less means no shrinking, which also keeps the division below valid; small
    // pictures are never enlarged. The height must be computed before the width is overwritten:
    // 1300 x 650 with a limit of 622 becomes 622 x 311. A height that would round to 0 stays 1.
    if (limit <= 0 || *w <= limit) return;
    *h = std::max<int32_t>(1, int32_t(int64_t(*h) * limit / *w));
    *w = limit;
}

// Signed, because a bitmap's height is negative when its rows run from the top.
int32_t le32(const std::string& b, size_t at) { return int32_t(qwdraw::bytes::le32(b, at)); }

int insertBitmap(EditSession& s, const std::string& path, const std::string& bytes) {
    GkDib dib;
    std::string why;
    if (!GkDib::fromBmpFile(bytes, dib, &why)) return QWtoolFail(path + ": damaged bitmap: " + why);
    qwdraw::BitmapInfoHeader header;
    // Offsets 4, 8 and 32 of the bitmap info header hold the width, the height and the number of
    // colours used. The height keeps its sign here and is made positive only for the object's
    // size.
    header.width = le32(dib.header, 4);
    header.height = le32(dib.header, 8);
    header.planes = 1;
    header.bitCount = dib.bitCount();
    header.compression = dib.compression();
    header.sizeImage = dib.imageSize();
    header.clrUsed = uint32_t(le32(dib.header, 32));
    qwdraw::BitmapHandle bm = qwdraw::createDIBitmap(
        header, reinterpret_cast<const qwdraw::RgbQuad*>(dib.colours.data()), dib.bits.data(), dib.bits.size());
    if (!bm.id) return QWtoolFail(path + ": damaged bitmap");
    int32_t w = std::abs(header.width), h = std::abs(header.height);
    // The object keeps the pixels as 24-bit rows from the top.
    qwdraw::BitmapInfoHeader out;
    out.bitCount = 24;
    // A negative height asks for the top row first, so row y of pixels is row y of the record.
    out.height = -h;
    out.width = w;
    int32_t rowBytes = qwdraw::dibRowBytes(w, 24);
    vlMemRef record = vlNewBitmapRecord(s.mem, w, h, 24);
    std::string pixels(size_t(rowBytes) * size_t(h), '\0');
    // The call returns the number of rows it delivered, and anything short of h counts as a
    // failure.
    bool read = qwdraw::getDIBits(bm, 0, h, pixels.data(), out, nullptr) == h;
    if (read) {
        // The record's rows are padded to 16 bits, the image's to 32.
        vlUsing<uint8_t> r(record);
        vlBitmapHeader rh;
        read = vlReadBitmapHeader(r.get(), r.count(), &rh);
        // Copies row by row because the strides differ. A 24-bit row 3 pixels wide has 9 bytes of
        // colour, takes 12 in the image and 10 in the record, so 10 are copied.
        for (int32_t y = 0; read && y < h; ++y)
            std::memcpy(r.get() + vlBitmapHeaderBytes + size_t(y) * size_t(rh.rowBytes),
                        pixels.data() + size_t(y) * size_t(rowBytes), size_t(std::min(rh.rowBytes, rowBytes)));
    }
    // Released before the result is tested, so both outcomes free it.
    qwdraw::deleteObject(bm);
    if (!read) {
        vlDisposeMemory(record);
        return QWtoolFail(path + ": the bitmap's pixels could not be read");
    }
    vlMemRef object = vlNewEmbedRef(s.mem, 5, record, 0, 0, 0, 0, vlEmbedHold::none);
    // The record is given up here just as on the failure path; nothing below may use it.
    vlDisposeMemory(record);
    int32_t width = w, height = h;
    // Only the displayed size shrinks, the stored pixels keep their full size. A column of 624
    // gives a limit of 622.
    fitWidth(columnWidth(s) - 2, &width, &height);
    {
        vlUsing<vlEmbedRef> o(object);
        o->width = width;
        o->height = height;
    }
    insertObject(s, object);
    return 0;
}

int insertMetafile(EditSession& s, const std::string& path, const std::string& bytes) {
    std::string why;
    qwdraw::MetafileHandle h = qwdraw::createMetafile(bytes, &why);
    if (!h.id) return QWtoolFail(path + ": damaged metafile: " + why);
    qwdraw::MetafileInfo info;
    if (!qwdraw::getMetafileInfo(h, &info)) {
        // No object holds the metafile yet, so this exit must delete it. Further down the handle
        // goes into the object's description and isn't deleted here.
        qwdraw::deleteObject(h);
        return QWtoolFail(path + ": the metafile's size cannot be read");
    }
    int32_t w = info.frame.right - info.frame.left, hgt = info.frame.bottom - info.frame.top;
    if (info.unitsPerInch > 0) {
        // Converts to screen pixels in 64 bits: 2880 units at 1440 to the inch give 192. Without a
        // unit size the frame's numbers are taken as pixels.
        w = int32_t(int64_t(w) * kScreenDpi / info.unitsPerInch);
        hgt = int32_t(int64_t(hgt) * kScreenDpi / info.unitsPerInch);
    }
    // A frame may run backwards, so its sign is dropped before the size is bounded.
    w = std::clamp(std::abs(w), 0, kMaxSide);
    hgt = std::clamp(std::abs(hgt), 0, kMaxSide);
    fitWidth(columnWidth(s) - 2, &w, &hgt);
    vlMetafileDesc desc{};
    desc.metafile = vlObjectHandle(h);
    desc.mapMode = int16_t(qwdraw::kMapAnisotropic);
    desc.frame = vlRect{0, 0, hgt, w};
    // The program gives picture scales in thousandths; the object keeps
    // tenths.  Converted here, once.
    desc.hScale = desc.vScale = int16_t(kFullScaleThousandths / 100);
    vlMemRef object = vlNewEmbedRef(s.mem, 9, &desc, 0, 0, 0, 0, vlEmbedHold::none);
    insertObject(s, object);
    return 0;
}

int runPicture(EditSession& s, const EditStep& step) {
    std::string bytes, error;
    if (!readWhole(step.text, &bytes, &error)) return QWtoolFail(error);
    // The content decides, not the file's name. Whatever doesn't start with BM is tried as a
    // metafile, so an unknown kind of file gets the metafile message.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return insertBitmap(s, step.text, bytes);
    return insertMetafile(s, step.text, bytes);
}

EditVerbGroup objectVerbs{
    {"object", parseObject, runObject, true},
    {"picture", parseOneWord, runPicture, true},
};

}  // namespace
