// QWgifWriter: one picture item (a bitmap or a metafile) written as a GIF
// file of the item's displayed size.  Exact colours, no dithering: white and
// black first, then up to 254 further colours in the order the rows meet
// them; a picture of white and black alone is a GIF89a file whose white is
// transparent, any other a GIF87a file.  The image data is GIF's
// variable-length-code LZW, cut into sub-blocks of 255 bytes.
//
// The constructor writes the whole file; the caller reads the outcome and
// deletes the object.  While it works it reports its progress to the
// report it is given one maker for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bank/QWblockFile.h"
#include "print/QWprogressReport.h"

class GkBitMap;
class QWbitMap;
class QWqItem;

class QWgifWriter : public QWblockFile {
public:
    enum Result : int {
        kWritten = 0,
        kNotCreated = 1,   // the file could not be created
        kWriteFailed = 2,  // a write failed
        kNoMemory = 3,     // a buffer or the string table could not be had
        kNoPicture = 4,    // the item renders to no bitmap: no file is written
    };

    // Writes the item's picture to the path (an existing file of that path
    // is deleted first).  progress: makes the report shown while it works
    // (none when empty).
    QWgifWriter(std::string_view path, const QWqItem& item, const QWprogressMaker& progress = {});
    // Writes a bitmap as it stands (its own size).
    QWgifWriter(std::string_view path, const GkBitMap& bitmap, const QWprogressMaker& progress = {});
    ~QWgifWriter() override;
    QWgifWriter(const QWgifWriter&) = delete;
    QWgifWriter& operator=(const QWgifWriter&) = delete;

    Result result() const { return result_; }
    // The system's error of a failed create or write (0 otherwise).
    uint32_t systemError() const { return systemError_; }

    // What was written, for the tools and the tests.
    int colorCount() const { return colorCount_; }
    int tableSize() const { return tableSize_; }
    int minimumCodeSize() const { return minCodeSize_; }
    // Clear codes emitted after the first one.
    int64_t laterClears() const { return laterClears_; }
    int64_t subBlocks() const { return subBlocks_; }
    int lastSubBlock() const { return lastSubBlock_; }
    int64_t bytesWritten() const { return bytesWritten_; }

    // The number of bits that hold n - 1, at least 1; 0 for n = 0.
    static int bitsFor(int n);

private:
    void writePicture(std::string_view path, const QWqItem& item);
    // Both passes over a bitmap of width x height.
    void writeBitmap(std::string_view path, const GkBitMap& bitmap);
    Result writeHeader(std::string_view path);
    Result writeImageData();
    Result writeTrailer();

    // The LZW coder.
    Result compressPixels(int minCodeSize);
    void putCode(uint32_t code, int bits);
    void flushBlock();
    void resetBlock();
    bool allocTables();
    void freeTables();
    // The new string's code; kTableFull when 4096 exist.
    int addString(uint16_t prefix, uint8_t suffix);
    // The string's code; -1 when it is not in the table.
    int findString(uint16_t prefix, uint8_t suffix) const;
    void resetTable();

    // The index a pixel is written with.
    int colorIndex(uint32_t color);
    bool readRow(int y);
    void stepProgress(int64_t pixels);
    // Bytes to the file through the output buffer; false after a failure.
    bool emit(const void* bytes, size_t count);
    bool flushOutput();
    void fail(Result result, uint32_t error);

    Result result_ = kWritten;
    uint32_t systemError_ = 0;

    uint32_t colors_[256] = {};
    int colorCount_ = 0;
    int tableSize_ = 0;
    int colorResolution_ = 8;
    int minCodeSize_ = 0;
    uint16_t width_ = 0;
    uint16_t height_ = 0;
    // The colours of entries 2.. for the lookup, by hash (index + 1; 0 empty).
    uint32_t lookupColor_[1024] = {};
    uint16_t lookupIndex_[1024] = {};
    uint32_t lastColor_ = 0xFFFFFFFFu;
    int lastIndex_ = 0;

    const GkBitMap* bitmap_ = nullptr;
    std::unique_ptr<uint32_t[]> row_;
    std::unique_ptr<QWprogressReport> progress_;
    QWprogressMaker progressMaker_;
    int64_t progressCount_ = 0;
    int64_t progressTotal_ = 0;

    // Sub-block buffer: 255 data bytes and the bits already placed past them.
    uint8_t block_[260] = {};
    int blockCount_ = 0;
    uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
    uint16_t nextCode_ = 0;
    std::unique_ptr<uint8_t[]> suffixes_;
    std::unique_ptr<uint16_t[]> prefixes_;
    std::unique_ptr<uint16_t[]> hash_;

    std::string output_;
    bool writeFailed_ = false;
    int64_t laterClears_ = 0;
    int64_t subBlocks_ = 0;
    int lastSubBlock_ = 0;
    int64_t bytesWritten_ = 0;
};
