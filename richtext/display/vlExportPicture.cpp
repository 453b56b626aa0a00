// The picture bytes the export filters write for an embedded object: the
// object's own data for pictures (types 8, 7 and 36), the standard bytes of
// a metafile (type 9, this program's 16-bit metafiles), and a bitmap (type
// 5) as a device-independent bitmap: its 40-byte header and 24-bit rows from
// the bottom, each padded to 32 bits.
#include <cstring>
#include <string>
#include <vector>

#include "platform/draw/QWdrawBitmap.h"
#include "platform/draw/QWdrawBytes.h"
#include "platform/draw/QWdrawMetafile.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlEmbed.h"
#include "richtext/display/vlExportFilter.h"

namespace {

constexpr int kDibBits = 24;

// The bitmap record as a device-independent bitmap, empty when it is damaged.
std::string dibOf(const uint8_t* record, int32_t size) {
    vlBitmapHeader h;
    if (!vlReadBitmapHeader(record, size, &h)) return {};
    // The record's rows are the platform's device bitmap rows (16-bit padding).
    int32_t padded = ((h.width * h.bitsPerPixel + 15) / 16) * 2;
    std::vector<uint8_t> bits(size_t(padded) * size_t(h.height), 0);
    for (int32_t y = 0; y < h.height; ++y)
        std::memcpy(bits.data() + size_t(y) * size_t(padded),
                    record + vlBitmapHeaderBytes + size_t(y) * size_t(h.rowBytes), size_t(std::min(padded, h.rowBytes)));
    qwdraw::BitmapHandle bm = qwdraw::createBitmap(h.width, h.height, 1, h.bitsPerPixel, bits.data(), bits.size());
    if (!bm.id) return {};
    qwdraw::BitmapInfoHeader header;
    header.width = h.width;
    header.height = h.height;
    header.bitCount = kDibBits;
    int32_t rowBytes = qwdraw::dibRowBytes(h.width, kDibBits);
    std::string rows(size_t(rowBytes) * size_t(h.height), '\0');
    bool read = qwdraw::getDIBits(bm, 0, h.height, rows.data(), header, nullptr) == h.height;
    qwdraw::deleteObject(bm);
    if (!read) return {};
    std::string dib;
    qwdraw::bytes::put32(dib, 40);
    qwdraw::bytes::put32(dib, uint32_t(h.width));
    qwdraw::bytes::put32(dib, uint32_t(h.height));
    qwdraw::bytes::put16(dib, 1);
    qwdraw::bytes::put16(dib, kDibBits);
    qwdraw::bytes::put32(dib, qwdraw::kBiRgb);
    qwdraw::bytes::put32(dib, uint32_t(rows.size()));
    for (int i = 0; i < 4; ++i) qwdraw::bytes::put32(dib, 0);
    return dib + rows;
}

vlMemRef copyOf(vlMemGlobals* mem, const std::string& bytes) {
    vlMemRef r = vlNewMemory(mem, 1, int32_t(bytes.size()), 0, 0);
    if (!bytes.empty()) std::memcpy(vlUseMemory(r), bytes.data(), bytes.size());
    else vlUseMemory(r);
    return r;
}

int16_t pictureTypeOf(const vlEmbedRef& o) { return int16_t(o.kind & vlEmbedTypeMask); }

}  // namespace

const uint8_t* vlExportFilter::getPictureData(vlMemRef object, int32_t* count, vlMemRef* held) {
    *count = 0;
    *held = nullptr;
    if (!object) return nullptr;
    vlEmbedRef o;
    vlGetMemoryRecord(object, 0, &o);
    if (!o.data) return nullptr;
    std::string made;
    switch (pictureTypeOf(o)) {
        case 7:
        case 8:
        case 36: {
            auto data = static_cast<vlMemRef>(o.data);
            *count = vlGetMemoryByteSize(data);
            *held = data;
            return static_cast<const uint8_t*>(vlUseMemory(data));
        }
        case 9:
            made = qwdraw::metafileBytes(vlPlatformObject<qwdraw::MetafileHandle>(o.data));
            break;
        case 5: {
            vlUsing<uint8_t> record(static_cast<vlMemRef>(o.data));
            made = dibOf(record.get(), record.count());
            break;
        }
        default:
            return nullptr;
    }
    if (made.empty()) return nullptr;
    *held = copyOf(globals_->mem, made);
    *count = int32_t(made.size());
    return static_cast<const uint8_t*>(vlUseMemoryRecord(*held, 0, 0));
}

void vlExportFilter::releasePictureData(vlMemRef object, vlMemRef held) {
    if (!held) return;
    vlEmbedRef o;
    vlGetMemoryRecord(object, 0, &o);
    int16_t type = pictureTypeOf(o);
    if (type == 7 || type == 8 || type == 36)
        vlUnuseMemory(held);
    else
        vlDisposeMemory(held);
}
