#include "content/QWbitMap.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "bank/QWblockFile.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkPort.h"
#include "richtext/core/vlError.h"

namespace {

constexpr int32_t kChunk = 65536;

// The rest of a block file from its current position.
class FileSource : public GkByteSource {
public:
    explicit FileSource(QWblockFile& file) : file_(file) {
        int32_t at = file.tell();
        int32_t size = file.size();
        left_ = at >= 0 && size > at ? static_cast<uint64_t>(size - at) : 0;
    }
    bool read(void* bytes, size_t n) override {
        if (n > left_) return false;
        auto* out = static_cast<char*>(bytes);
        while (n > 0) {
            int32_t part = static_cast<int32_t>(std::min<size_t>(n, kChunk));
            if (file_.read(-1, part, out) != kBlockOk) return false;
            out += part;
            n -= static_cast<size_t>(part);
            left_ -= static_cast<uint64_t>(part);
        }
        return true;
    }
    uint64_t left() const override { return left_; }

private:
    QWblockFile& file_;
    uint64_t left_ = 0;
};

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}
void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v);
    s += static_cast<char>(v >> 8);
}

}  // namespace

QWbitMap::QWbitMap(int width, int height, GkBitDepth depth) {
    if (!gk::createBitmap(*this, width, height, depth)) setPeer(nullptr);
}

QWbitMap::QWbitMap(int width, int height, GkBitDepth depth, const qwdraw::MetafilePicture& picture)
    : QWbitMap(width, height, depth) {
    if (!hasImage()) return;
    GkPort port;
    if (!port.openOn(*this)) return;
    // A damaged metafile leaves what it drew before the damage.
    (void)port.playMetafile(picture, GkRectangle::fromSize(0, 0, width, height));
    port.close();
}

QWbitMap::QWbitMap(QWblockFile& file) {
    (void)readBmp(&file, nullptr);  // an unreadable file leaves the bitmap empty, which its users check
}

QWbitMap::QWbitMap(std::string_view packedDib) {
    bool made = gk::dibToBitmap(*this, packedDib);
    // The image parts stay what is written back: a device bitmap is made
    // again when the bitmap is drawn.
    setPeer(nullptr);
    if (!made) setImage(GkDib());
}

bool QWbitMap::readBmp(QWblockFile* file, vlMemRef memory, std::string* why) {
    if (memory != nullptr) {
        const char* bytes = static_cast<const char*>(vlUseMemory(memory));
        const bool read = readBmp(std::string_view(bytes, static_cast<size_t>(vlGetMemoryByteSize(memory))), why);
        vlUnuseMemory(memory);
        return read;
    }
    GkDib image;
    if (file != nullptr && file->isOpen()) {
        FileSource in(*file);
        if (!GkDib::readBmp(in, image, why)) return false;
    } else {
        if (why) *why = "nothing to read";
        return false;
    }
    return adopt(std::move(image), why);
}

bool QWbitMap::readBmp(std::string_view bytes, std::string* why) {
    GkDib image;
    GkMemorySource in(bytes);
    if (!GkDib::readBmp(in, image, why)) return false;
    return adopt(std::move(image), why);
}

bool QWbitMap::adopt(GkDib image, std::string* why) {
    // The device side is made from the image when it is first needed; an
    // image it cannot make (damaged run-length codes) is refused now.
    GkBitMap probe;
    probe.setImage(image);
    if (!gk::deviceBitmap(probe)) {
        if (why) *why = "pixels do not make an image";
        return false;
    }
    setPeer(nullptr);
    setImage(std::move(image));
    return true;
}

std::string QWbitMap::bmpImage() const {
    return gk::getImage(*this).bmpFile();
}

int32_t QWbitMap::writeBmp(QWblockFile* file, vlMemRef memory) const {
    std::string bmp = bmpImage();
    if (bmp.empty() || bmp.size() > static_cast<size_t>(INT32_MAX)) return 0;
    int32_t size = static_cast<int32_t>(bmp.size());
    if (memory != nullptr) {
        if (vlGetMemoryRecordSize(memory) != 1) return 0;
        uint16_t failed = vlCatchErrors(vlGetMemoryGlobals(memory), [&] { vlSetMemoryCount(memory, size); });
        if (failed != 0) return 0;
        std::copy(bmp.begin(), bmp.end(), static_cast<char*>(vlUseMemory(memory)));
        vlUnuseMemory(memory);
        return size;
    }
    if (file == nullptr || !file->isOpen()) return 0;
    for (int32_t at = 0; at < size; at += kChunk) {
        int32_t part = std::min(kChunk, size - at);
        if (file->write(-1, part, bmp.data() + at) != kBlockOk) return 0;
    }
    return size;
}

int QWbitMap::depth() const {
    return hasImage() ? bitCount() : 0;
}

bool QWbitMap::forEachRow(const std::function<bool(int y, const std::vector<uint32_t>& colours)>& row) const {
    if (!hasImage()) return false;
    // Pixels are read through a device bitmap of their own, so that this
    // bitmap keeps its image parts (and writes back as it was read).
    const GkBitMap* source = this;
    GkBitMap probe;
    if (peer() == nullptr) {
        probe.setImage(image());
        source = &probe;
    }
    int w = width();
    int h = height() < 0 ? -height() : height();
    std::vector<uint32_t> colours(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y)
        if (!gk::getPixelRow(*source, 0, y, w, colours.data()) || !row(y, colours)) return false;
    return true;
}

bool QWbitMap::twoColors(uint32_t* first, uint32_t* second) const {
    uint32_t colours[2] = {0, 0};
    int found = 0;
    bool fits = forEachRow([&](int, const std::vector<uint32_t>& row) {
        for (uint32_t c : row) {
            if (found > 0 && c == colours[0]) continue;
            if (found > 1 && c == colours[1]) continue;
            if (found == 2) return false;
            colours[found++] = c;
        }
        return true;
    });
    if (!fits) return false;
    if (found == 1) colours[1] = colours[0];
    *first = std::min(colours[0], colours[1]);
    *second = std::max(colours[0], colours[1]);
    return true;
}

bool QWbitMap::hasTwoColors() const {
    uint32_t a = 0, b = 0;
    return twoColors(&a, &b);
}

bool QWbitMap::reduceToOneBit() {
    if (depth() == 1) return true;
    int w = width();
    int h = height() < 0 ? -height() : height();
    uint32_t rowBytes = (static_cast<uint32_t>(w) + 31) / 32 * 4;
    std::string bits(static_cast<size_t>(rowBytes) * static_cast<size_t>(h), '\0');
    // One pass over the pixels: the colours in the order met, a bit set
    // where a pixel has the second one met; a third colour ends it.
    uint32_t met[2] = {0, 0};
    int found = 0;
    bool read = forEachRow([&](int y, const std::vector<uint32_t>& row) {
        // Rows go bottom-up.
        char* out = bits.data() + static_cast<size_t>(h - 1 - y) * rowBytes;
        for (int x = 0; x < w; ++x) {
            const uint32_t c = row[static_cast<size_t>(x)];
            if (found == 0) met[found++] = c;
            if (c == met[0]) continue;
            if (found == 1) met[found++] = c;
            if (c != met[1]) return false;
            out[x / 8] |= static_cast<char>(0x80 >> (x % 8));
        }
        return true;
    });
    if (!read) return false;
    if (found == 1) met[1] = met[0];
    const uint32_t zero = std::min(met[0], met[1]), one = std::max(met[0], met[1]);
    // A set bit stands for the larger colour: where that was met first, the
    // pixels' bits flip (the padding past the width stays clear).
    if (one != zero && met[0] == one) {
        for (int y = 0; y < h; ++y) {
            char* out = bits.data() + static_cast<size_t>(y) * rowBytes;
            for (int x = 0; x + 8 <= w; x += 8) out[x / 8] = static_cast<char>(~out[x / 8]);
            if (w % 8 != 0) out[w / 8] = static_cast<char>(out[w / 8] ^ (0xFF << (8 - w % 8)));
        }
    }
    GkDib d;
    put32(d.header, 40);
    put32(d.header, static_cast<uint32_t>(w));
    put32(d.header, static_cast<uint32_t>(h));
    put16(d.header, 1);
    put16(d.header, 1);
    put32(d.header, 0);
    put32(d.header, rowBytes * static_cast<uint32_t>(h));
    put32(d.header, 3780);  // 96 dots per inch in pixels per metre
    put32(d.header, 3780);
    put32(d.header, 2);
    put32(d.header, 0);
    for (uint32_t c : {zero, one}) {
        d.colours += static_cast<char>(c >> 16);  // blue
        d.colours += static_cast<char>(c >> 8);   // green
        d.colours += static_cast<char>(c);        // red
        d.colours += '\0';
    }
    d.bits = std::move(bits);
    setPeer(nullptr);
    setImage(std::move(d));
    return true;
}
