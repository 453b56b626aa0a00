// Bitmaps: a device-independent image kept as the parts of a Windows BMP
// file, stored in archives as a whole BMP file image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "resources/GkDisplay.h"
#include "resources/GkValues.h"

// The depth of a new blank bitmap: the screen's, or one bit.
enum class GkBitDepth { Screen, Monochrome };

// A source of bytes with a known number left.
class GkByteSource {
public:
    virtual ~GkByteSource() = default;
    virtual bool read(void* bytes, size_t n) = 0;
    virtual uint64_t left() const = 0;
    // The next n bytes in place of out's (false when fewer are left).
    virtual bool readString(std::string& out, size_t n);
};

class GkMemorySource : public GkByteSource {
public:
    explicit GkMemorySource(std::string_view bytes) : bytes_(bytes) {}
    bool read(void* bytes, size_t n) override;
    uint64_t left() const override { return bytes_.size() - pos_; }
    // Copied straight from the bytes, not into a zero-filled string first.
    bool readString(std::string& out, size_t n) override;

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

// The parts of a BMP image.  The header is the bitmap info header as stored
// (40 bytes or one of the longer versions; an old core header is converted),
// little-endian, with its image size filled in.
struct GkDib {
    std::string header;
    std::string colours;  // bit-field masks and colour table
    std::string bits;     // the pixel rows, bottom-up unless the height is negative

    bool empty() const { return header.empty(); }
    int32_t width() const { return field32(4); }
    int32_t height() const { return field32(8); }
    uint16_t bitCount() const { return static_cast<uint16_t>(field16(14)); }
    uint32_t compression() const { return static_cast<uint32_t>(field32(16)); }
    uint32_t imageSize() const { return static_cast<uint32_t>(field32(20)); }
    // The whole BMP file: the 14-byte file header, then the parts.
    std::string bmpFile() const;
    bool operator==(const GkDib&) const = default;

    // Reads a BMP file image with the usual rules: a core header becomes an
    // info header, a missing image size is computed from the rows (padded to
    // 32 bits), bytes between the colour table and the bits are skipped.
    // The header is checked before any size is computed (width 1..32767,
    // height not 0 and at most 32767 either way, one plane, 1/4/8/16/24/32
    // bits, at most 2^bits and 256 colours, compression 0-3 fitting the
    // depth); a compressed image without its size runs to the file size the
    // file header gives, must be large enough to cover a fair share of its
    // pixels and must end with the end code.  Every size is checked against
    // the bytes left; false with the reason.
    static bool readBmp(GkByteSource& in, GkDib& out, std::string* why = nullptr);
    static bool fromBmpFile(std::string_view file, GkDib& out, std::string* why = nullptr);
    // The same reading and checks, but the pixel rows are left in the file:
    // out.bits stays empty and rows is where they lie in it.
    static bool fromBmpFileLeavingRows(std::string_view file, GkDib& out, std::string_view& rows,
                                       std::string* why = nullptr);

private:
    // Everything up to the rows, with the header's image size filled in;
    // bitsSize is how many bytes of rows follow in the source (checked to be
    // there).
    static bool readParts(GkByteSource& in, GkDib& out, uint64_t& bitsSize, std::string* why);
    // False for run-length coded rows without their end code.
    bool rowsEnd(std::string_view bits) const;
    int32_t field32(size_t at) const;
    int32_t field16(size_t at) const;
};

// The device side of a bitmap, which may hold newer pixels than the
// bitmap's image parts: it reads them back when they are asked for.
class GkBitMapPeer : public GkPeer {
public:
    // The image parts of the device pixels; false when they cannot be read.
    virtual bool readImage(GkDib& out) const = 0;
};

class GkBitMap : public GkDisplay {
    GK_CLASS(GkBitMap)
public:
    const GkDib& image() const {
        catchUp();
        return image_;
    }
    void setImage(GkDib image) {
        image_ = std::move(image);
        behind_ = false;
    }
    // The device side drew into the pixels: the image parts are read back
    // from it when next asked for, not after every drawing (reading a whole
    // image back costs more than most drawing).  Drawing keeps the size and
    // depth, which the parts held already.
    void pixelsChanged() { behind_ = true; }
    // A device side replaced or dropped gives its pixels to the image first.
    void setPeer(std::unique_ptr<GkPeer> peer) {
        catchUp();
        GkDisplay::setPeer(std::move(peer));
    }
    bool hasImage() const { return !image_.empty(); }
    int32_t width() const { return image_.width(); }
    int32_t height() const { return image_.height(); }
    uint16_t bitCount() const { return image_.bitCount(); }
    // Two values kept with the bitmap (1 by default) and a label that the
    // library writes empty.
    int16_t value1() const { return value1_; }
    int16_t value2() const { return value2_; }
    void setValues(int16_t a, int16_t b) {
        value1_ = a;
        value2_ = b;
    }
    const GkString& label() const { return label_; }
    void transfer(GkRecordIO& io) override;

private:
    void catchUp() const;

    int16_t value1_ = 1;
    int16_t value2_ = 1;
    GkString label_;
    mutable GkDib image_;
    mutable bool behind_ = false;  // the device side holds newer pixels
};
