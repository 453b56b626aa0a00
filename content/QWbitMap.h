// QWbitMap: the program's device-independent bitmap.  Bitmap pieces of
// questions are stored as BMP images, pictures come from the clipboard as
// packed DIBs, and an image of two colours can be kept one bit deep.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/QWdrawMetafile.h"
#include "resources/GkBitMap.h"
#include "richtext/core/vlMemory.h"

class QWblockFile;

class QWbitMap : public GkBitMap {
public:
    // Empty: no image.
    QWbitMap() = default;
    // A blank (white) bitmap of the depth; empty for a size outside 1..32767.
    QWbitMap(int width, int height, GkBitDepth depth);
    // Reads a BMP image from the file's current position; empty when refused.
    explicit QWbitMap(QWblockFile& file);
    // The bitmap of a packed DIB (header, colour table, rows); empty when the
    // bytes are not one.
    explicit QWbitMap(std::string_view packedDib);
    // A blank bitmap (as above) with the metafile picture played into all of
    // it; empty when the size is refused.
    QWbitMap(int width, int height, GkBitDepth depth, const qwdraw::MetafilePicture& picture);

    // Reads a BMP image from the memory reference (1-byte records) when one
    // is given, else from the file's current position, which then moves past
    // the image.  Headers are checked before any size is used (see
    // GkDib::readBmp); false with the reason, leaving the bitmap as it was.
    [[nodiscard]] bool readBmp(QWblockFile* file, vlMemRef memory, std::string* why = nullptr);
    // The same from bytes in hand.
    [[nodiscard]] bool readBmp(std::string_view bytes, std::string* why = nullptr);
    // Writes the bitmap as a BMP image: into the memory reference (sized to
    // the image) when one is given, else at the file's current position.
    // The image's byte count, 0 on failure (no image, a short write, no
    // memory).
    [[nodiscard]] int32_t writeBmp(QWblockFile* file, vlMemRef memory) const;
    // The whole BMP image; empty without an image.
    std::string bmpImage() const;

    // True when the pixels take at most two colours (a failure to read them
    // gives false).
    bool hasTwoColors() const;
    // Bits per pixel of the image as it stands (0 without one).
    int depth() const;
    // Keeps an image of at most two colours one bit deep, with those two
    // colours as its table.  True when the bitmap is one bit deep afterwards.
    bool reduceToOneBit();

private:
    // Takes an image just read, once the device side can be made from it.
    bool adopt(GkDib image, std::string* why);
    bool twoColors(uint32_t* first, uint32_t* second) const;
    // Calls row with each row's colours (0x00BBGGRR) from the top; false when
    // the pixels cannot be read or row says stop.
    bool forEachRow(const std::function<bool(int y, const std::vector<uint32_t>& colours)>& row) const;
};
