/*
 * Parses BMP file bytes into a header, a colour table and pixel rows, joins them again, and keeps
 * a bitmap object's image in step with its device side. readParts does the parsing and leaves the
 * source at the first row byte; readBmp then copies the rows, while fromBmpFileLeavingRows only
 * points at them. Both fill a local GkDib and move it out after the last check, so a failed read
 * leaves the caller's parts as they were. On the object side, catchUp has to run before the pixels
 * in image_ are used or stored, since the device may hold newer ones.
 */
#include "resources/GkBitMap.h"

#include <cstring>
#include <limits>

#include "resources/GkRecordIO.h"

GK_DEFINE_CLASS(GkBitMap, GkDisplay)

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;
constexpr size_t kCoreHeader = 12;
constexpr size_t kLongestHeader = 124;
constexpr int64_t kMaxSide = 32767;
constexpr uint64_t kMaxColours = 256;

uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}
void put16(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}

bool failWith(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

// Run-length codes describe at most 255 pixels per two bytes; data that
// could not cover an eighth of its image that way is not taken for one.
constexpr uint64_t kRlePixelsPerByte = 1024;

// Whether run-length coded bits reach their end code (0, 1) inside them.
bool rleEnds(std::string_view bits, bool four) {
    // Steps over whole codes, since the bytes 0, 1 may also occur inside literal pixel data and
    // mean nothing there. A step that leads past the data ends the loop and counts as no end code.
    size_t i = 0;
    while (i + 1 < bits.size()) {
        const auto count = static_cast<uint8_t>(bits[i]), value = static_cast<uint8_t>(bits[i + 1]);
        i += 2;
        if (count > 0 || value == 0) continue;
        if (value == 1) return true;
        if (value == 2) {
            i += 2;
            continue;
        }
        // A literal run of value pixels, padded to an even byte count: 5 pixels take 5 + 1 = 6
        // bytes at eight bits each, and (5 + 1) / 2 = 3, padded to 4, at four bits each.
        const size_t bytes = four ? (value + 1u) / 2 : value;
        i += bytes + (bytes & 1);
    }
    return false;
}

// Compares n in 64 bits before it is narrowed to size_t and before a string of that size is
// allocated.
bool readString(GkByteSource& in, std::string& out, uint64_t n) {
    if (n > in.left()) return false;
    return in.readString(out, static_cast<size_t>(n));
}

}  // namespace

bool GkByteSource::readString(std::string& out, size_t n) {
    out.assign(n, '\0');
    return n == 0 || read(out.data(), n);
}

// Both readers check left() before moving pos_, so it cannot pass the end and the subtraction in
// left() cannot wrap.
bool GkMemorySource::readString(std::string& out, size_t n) {
    if (n > left()) return false;
    out.assign(bytes_.substr(pos_, n));
    pos_ += n;
    return true;
}

bool GkMemorySource::read(void* bytes, size_t n) {
    if (n > left()) return false;
    std::memcpy(bytes, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
}

// A header too short for the field gives 0, so an empty GkDib has width, height and depth 0.
int32_t GkDib::field32(size_t at) const {
    if (header.size() < at + 4) return 0;
    return static_cast<int32_t>(le32(reinterpret_cast<const unsigned char*>(header.data()) + at));
}

int32_t GkDib::field16(size_t at) const {
    if (header.size() < at + 2) return 0;
    return le16(reinterpret_cast<const unsigned char*>(header.data()) + at);
}

std::string GkDib::bmpFile() const {
    if (empty()) return {};
    std::string f(kFileHeader, '\0');
    f[0] = 'B';
    f[1] = 'M';
    // The rows start after all the other parts: 14 + 40 + 1024 = 1078 for an eight-bit image with
    // 256 colours.
    size_t offset = kFileHeader + header.size() + colours.size();
    put32(f, 2, static_cast<uint32_t>(offset + bits.size()));
    put32(f, 10, static_cast<uint32_t>(offset));
    return f + header + colours + bits;
}

bool GkDib::fromBmpFile(std::string_view file, GkDib& out, std::string* why) {
    GkMemorySource in(file);
    return readBmp(in, out, why);
}

bool GkDib::fromBmpFileLeavingRows(std::string_view file, GkDib& out, std::string_view& rows, std::string* why) {
    GkMemorySource in(file);
    GkDib d;
    uint64_t size = 0;
    if (!readParts(in, d, size, why)) return false;
    // The parts checked that the bits lie within what is left.
    const std::string_view bits = file.substr(file.size() - in.left(), size);
    if (!d.rowsEnd(bits)) return failWith(why, "compressed image without an end code");
    out = std::move(d);
    rows = bits;
    return true;
}

bool GkDib::readParts(GkByteSource& in, GkDib& out, uint64_t& bitsSize, std::string* why) {
    unsigned char fh[kFileHeader];
    if (in.left() < kFileHeader || !in.read(fh, kFileHeader)) return failWith(why, "truncated file header");
    if (fh[0] != 'B' || fh[1] != 'M') return failWith(why, "not a BMP image");
    uint32_t offBits = le32(fh + 10);

    unsigned char sizeField[4];
    if (in.left() < 4 || !in.read(sizeField, 4)) return failWith(why, "truncated bitmap header");
    uint32_t headerSize = le32(sizeField);
    bool core = headerSize == kCoreHeader;
    if (!core && (headerSize < kInfoHeader || headerSize > kLongestHeader))
        return failWith(why, "unknown bitmap header size");
    std::string rest;
    if (!readString(in, rest, headerSize - 4)) return failWith(why, "truncated bitmap header");

    GkDib d;
    if (core) {
        // rest starts after the size field, so an offset in it is 4 less than in the header.
        const auto* c = reinterpret_cast<const unsigned char*>(rest.data());
        // The core header's 16-bit sizes widen without a sign, so its height is never negative.
        // The fields left at zero mean no compression and no stated colour count.
        d.header.assign(kInfoHeader, '\0');
        put32(d.header, 0, kInfoHeader);
        put32(d.header, 4, le16(c));
        put32(d.header, 8, le16(c + 2));
        put16(d.header, 12, le16(c + 4));
        put16(d.header, 14, le16(c + 6));
    } else {
        d.header = std::string(reinterpret_cast<const char*>(sizeField), 4) + rest;
    }

    // Every field is checked before it is used in any size arithmetic.
    int64_t width = d.width();
    int64_t height = d.height();
    uint32_t planes = static_cast<uint16_t>(d.field16(12));
    uint32_t bitCount = d.bitCount();
    uint32_t compression = d.compression();
    if (width < 1 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide)
        return failWith(why, "bad bitmap size");
    if (planes != 1) return failWith(why, "bad plane count");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return failWith(why, "bad bit depth");
    bool compressionFits = compression == kRgb || (compression == kRle8 && bitCount == 8) ||
                           (compression == kRle4 && bitCount == 4) ||
                           (compression == kBitFields && (bitCount == 16 || bitCount == 32));
    if (!compressionFits) return failWith(why, "unsupported compression");

    // With a 40-byte header the three 32-bit masks follow it, ahead of the colours; longer header
    // versions hold the masks themselves.
    uint64_t masks = (compression == kBitFields && headerSize == kInfoHeader) ? 12 : 0;
    uint64_t entries = core ? 0 : static_cast<uint32_t>(d.field32(32));
    if (entries > kMaxColours || (bitCount <= 8 && entries > (uint64_t(1) << bitCount)))
        return failWith(why, "too many colours");
    // No stated count means a full table: 16 entries at four bits, 256 at eight.
    if (entries == 0 && bitCount <= 8) entries = uint64_t(1) << bitCount;
    uint64_t entrySize = core ? 3 : 4;
    uint64_t tableInFile = masks + entries * entrySize;
    if (tableInFile > in.left()) return failWith(why, "colour table beyond the data");
    std::string table;
    if (!readString(in, table, tableInFile)) return failWith(why, "colour table beyond the data");
    if (core) {
        for (uint64_t i = 0; i < entries; ++i) {
            d.colours.append(table, static_cast<size_t>(i * 3), 3);
            d.colours += '\0';
        }
    } else {
        d.colours = std::move(table);
    }

    uint64_t consumed = kFileHeader + headerSize + tableInFile;
    // An offset that points inside the header or table is ignored, and the rows are then taken
    // from right behind the table.
    if (offBits > consumed) {
        std::string gap;
        if (!readString(in, gap, offBits - consumed)) return failWith(why, "bits beyond the data");
    }

    // Rows are padded to 32 bits: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
    // 32 bytes.
    uint64_t rowBytes = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
    uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
    uint64_t computed = rowBytes * rows;  // at most 32767 x 32767 x 4 bytes
    uint64_t size = core ? 0 : d.imageSize();
    if (compression == kRgb || compression == kBitFields) {
        if (size == 0) size = computed;
        if (size < computed) return failWith(why, "image smaller than its rows");
    } else if (size == 0) {
        // A compressed image without its size runs to the end of the file the
        // file header gives.
        int64_t fileSize = le32(fh + 2);
        if (fileSize == 0) return failWith(why, "compressed image without a size");
        int64_t start = static_cast<int64_t>(offBits > consumed ? offBits : consumed);
        if (fileSize <= start) return failWith(why, "compressed image without a size");
        size = static_cast<uint64_t>(fileSize - start);
    }
    if (size > in.left() || size > std::numeric_limits<uint32_t>::max()) return failWith(why, "bits beyond the data");
    // Turns down a short file that claims a large image: 1000 x 1000 pixels need at least 977
    // bytes, as 976 * 1024 is just 999424.
    if ((compression == kRle8 || compression == kRle4) && size * kRlePixelsPerByte < static_cast<uint64_t>(width) * rows)
        return failWith(why, "compressed image too small for its size");
    put32(d.header, 20, static_cast<uint32_t>(size));

    // A profile that lay beyond the bits is not kept.
    if (d.header.size() >= kLongestHeader) {
        // Without this rewrite the header would still point at profile bytes that bmpFile does not
        // write back.
        uint32_t cs = static_cast<uint32_t>(d.field32(56));
        if (cs == 0x4D424544u || cs == 0x4C494E4Bu) {  // 'MBED', 'LINK'
            put32(d.header, 56, 0x73524742u);          // 'sRGB'
            put32(d.header, 112, 0);
            put32(d.header, 116, 0);
        }
    }
    out = std::move(d);
    bitsSize = size;
    return true;
}

bool GkDib::rowsEnd(std::string_view bits) const {
    const uint32_t c = compression();
    return (c != kRle8 && c != kRle4) || rleEnds(bits, c == kRle4);
}

bool GkDib::readBmp(GkByteSource& in, GkDib& out, std::string* why) {
    GkDib d;
    uint64_t size = 0;
    if (!readParts(in, d, size, why)) return false;
    if (!readString(in, d.bits, size)) return failWith(why, "bits beyond the data");
    if (!d.rowsEnd(d.bits)) return failWith(why, "compressed image without an end code");
    out = std::move(d);
    return true;
}

void GkBitMap::catchUp() const {
    if (!behind_) return;
    // Cleared before the read, so a failed one is not tried again until pixelsChanged is called,
    // and image_ keeps its older pixels.
    behind_ = false;
    GkDib now;
    if (const auto* device = dynamic_cast<const GkBitMapPeer*>(peer()); device && device->readImage(now))
        image_ = std::move(now);
}

void GkBitMap::transfer(GkRecordIO& io) {
    // Comes before the record passes through io, so that writing stores the device's pixels. It
    // also clears behind_; left set, it could let image() replace a freshly read image with device
    // pixels.
    catchUp();
    GkDisplay::transfer(io);
    io.version(1);
    // The order of the calls is the stored layout. These two nameless integers hold places in it,
    // and what a read puts in them is dropped.
    int32_t zero1 = 0, zero2 = 0;
    io.i32(nullptr, zero1);
    io.i32(nullptr, zero2);
    io.i16("value1", value1_);
    io.i16("value2", value2_);
    io.value("label", label_, GkStored::Inline);
    io.image("image", image_);
}
