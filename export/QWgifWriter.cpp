/*
 * Turns a bitmap into a GIF file in two passes over its rows, all within the constructor.
 * writeHeader collects the colour table and writes it with the descriptors; compressPixels reads
 * the rows again, maps each pixel to a table index and codes the indices with LZW, which putCode
 * packs into sub-blocks. Bytes gather in output_ and reach the file through flushOutput. A failed
 * write is latched in writeFailed_, after which further output is dropped, and fail keeps the
 * first error for result().
 */
#include "export/QWgifWriter.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "content/QWbitMap.h"
#include "content/QWqItem.h"
#include "platform/gui/GkBitmaps.h"
#include "system/QWsysFile.h"

namespace {

constexpr const char* kProgressTitle = "Saving Graphic";
constexpr int kProgressPosition = 101;
constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr uint32_t kBlack = 0;
constexpr int kMaxColors = 256;
constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeBits = 12;
// With 9973 slots for at most 4096 codes a probe always meets an empty slot: the size is prime, so
// steps of 2039 visit every slot.
constexpr int kHashSize = 9973;
constexpr int kHashStep = 2039;
constexpr uint16_t kNone = 0xFFFF;
constexpr int kTableFull = kMaxCodes;
constexpr int kSubBlock = 255;
// Output gathered before it goes to the file.
constexpr size_t kOutputChunk = 64 * 1024;
// 1024 slots hold at most 254 colours, so linear probing always ends.
constexpr size_t kLookupMask = 1023;

// The shift keeps the top 10 bits of the 32-bit product, a slot from 0 to 1023.
size_t lookupSlot(uint32_t color) {
    return static_cast<size_t>((color * 2654435761u) >> 22) & kLookupMask;
}

// GIF stores 16-bit values low byte first: 300 goes out as 2C 01.
void put16(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

QWgifWriter::QWgifWriter(std::string_view path, const QWqItem& item, const QWprogressMaker& progress)
    : progressMaker_(progress) {
    writePicture(path, item);
}

QWgifWriter::QWgifWriter(std::string_view path, const GkBitMap& bitmap, const QWprogressMaker& progress)
    : progressMaker_(progress) {
    writeBitmap(path, bitmap);
}

QWgifWriter::~QWgifWriter() = default;

// For example 2 gives 1, 5 gives 3 and 256 gives 8.
int QWgifWriter::bitsFor(int n) {
    if (n <= 0) return 0;
    int bits = 1;
    while ((1 << bits) < n) ++bits;
    return bits;
}

void QWgifWriter::fail(Result result, uint32_t error) {
    // The first failure stays; a later one, such as from the trailer, must not hide its cause.
    if (result_ != kWritten) return;
    result_ = result;
    systemError_ = error;
}

void QWgifWriter::writePicture(std::string_view path, const QWqItem& item) {
    std::unique_ptr<QWbitMap> rendered = item.renderBitMap();
    int32_t w = 0, h = 0;
    item.getDisplaySize(&w, &h);
    if (rendered == nullptr || !rendered->hasImage() || w <= 0 || h <= 0) {
        // Nothing to read the rows from: no file, and none left from before
        // under this name to show another picture.
        if (QWblockFile::exists(path)) static_cast<void>(QWblockFile::remove(path));
        result_ = kNoPicture;
        return;
    }
    // The display size was merely checked; the file takes the bitmap's own size. rendered must
    // outlive this call, because bitmap_ points to it meanwhile.
    writeBitmap(path, *rendered);
}

void QWgifWriter::writeBitmap(std::string_view path, const GkBitMap& bitmap) {
    const int32_t w = bitmap.width();
    // The height may be negative; its magnitude is the number of rows.
    const int32_t h = bitmap.height() < 0 ? -bitmap.height() : bitmap.height();
    // GIF's size fields have 16 bits, hence the upper limit.
    if (!bitmap.hasImage() || w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) {
        // kNoPicture below is the news; a stale file goes if it can
        if (QWblockFile::exists(path)) static_cast<void>(QWblockFile::remove(path));
        result_ = kNoPicture;
        return;
    }
    bitmap_ = &bitmap;
    width_ = static_cast<uint16_t>(w);
    height_ = static_cast<uint16_t>(h);
    if (progressMaker_) progress_ = progressMaker_({.title = kProgressTitle, .positionCode = kProgressPosition});
    progressCount_ = 0;
    // Each pixel is visited once per pass.
    progressTotal_ = int64_t{width_} * height_ * 2;
    // a file that stays is written over below, or that write fails and says so
    if (QWblockFile::exists(path)) static_cast<void>(QWblockFile::remove(path));
    row_.reset(new (std::nothrow) uint32_t[width_]);
    if (row_ == nullptr) {
        fail(kNoMemory, 0);
    } else if (writeHeader(path) == kWritten) {
        static_cast<void>(writeImageData());  // a failure is kept in the writer's status
        // The trailer goes after failed image data too, and the file is closed.
        static_cast<void>(writeTrailer());
    }
    // writeTrailer closes the file itself; this catches a header that failed after the file was
    // created.
    if (isOpen()) static_cast<void>(close());  // a failure is kept in the writer's status
    row_.reset();
    progress_.reset();
    bitmap_ = nullptr;
}

bool QWgifWriter::readRow(int y) {
    return gk::getPixelRow(*bitmap_, 0, y, width_, row_.get());
}

void QWgifWriter::stepProgress(int64_t pixels) {
    progressCount_ += pixels;
    if (progress_ == nullptr) return;
    // The bar takes 32-bit counts: large pictures are scaled down.
    int shift = 0;
    while ((progressTotal_ >> shift) > INT32_MAX) ++shift;
    // Both counts take the same shift, so their ratio holds. A picture of 65535 x 65535 has a
    // total of 8589672450, which needs a shift of 2.
    progress_->setProgress(static_cast<int32_t>(progressCount_ >> shift),
                           static_cast<int32_t>(progressTotal_ >> shift));
}

// ---- the colour table ----

QWgifWriter::Result QWgifWriter::writeHeader(std::string_view path) {
    std::memset(colors_, 0, sizeof colors_);
    std::memset(lookupColor_, 0, sizeof lookupColor_);
    std::memset(lookupIndex_, 0, sizeof lookupIndex_);
    // White and black take entries 0 and 1 even if the picture lacks them; colorIndex and the
    // transparency extension rely on these places.
    colors_[0] = kWhite;
    colors_[1] = kBlack;
    colorCount_ = 2;
    // First pass: the colours in the order the rows meet them, until 256.
    for (int y = 0; y < height_ && colorCount_ < kMaxColors; ++y) {
        if (!readRow(y)) break;
        int visited = 0;
        for (int x = 0; x < width_; ++x) {
            ++visited;
            const uint32_t c = row_[static_cast<size_t>(x)];
            if (c == kWhite || c == kBlack) continue;
            size_t slot = lookupSlot(c);
            while (lookupIndex_[slot] != 0 && lookupColor_[slot] != c) slot = (slot + 1) & kLookupMask;
            if (lookupIndex_[slot] != 0) continue;
            lookupColor_[slot] = c;
            // Stored as index + 1, because 0 marks an empty slot.
            lookupIndex_[slot] = static_cast<uint16_t>(colorCount_ + 1);
            colors_[colorCount_++] = c;
            if (colorCount_ == kMaxColors) break;
        }
        stepProgress(visited);
    }
    // The table size is a power of two: 5 colours need 3 bits, so 8 entries. The minimum code size
    // is then 3; for a table of 2 it is raised to 2, the least GIF allows.
    tableSize_ = 1 << bitsFor(colorCount_);
    minCodeSize_ = std::max(2, bitsFor(tableSize_));

    if (create(path, "GIFf", "QWrt") != kBlockOk) {
        fail(kNotCreated, lastSystemError());
        return kNotCreated;
    }
    std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[static_cast<size_t>(tableSize_) * 3]);
    if (table == nullptr) {
        fail(kNoMemory, 0);
        return kNoMemory;
    }
    std::string head;
    // The graphic control extension written for two-colour pictures needs the 89a format.
    head += tableSize_ == 2 ? "GIF89a" : "GIF87a";
    put16(head, width_);
    put16(head, height_);
    // 0xF0 announces a global table and 8 bits per primary; the low three bits hold the table's
    // bits less one. 256 entries give 0xF7, 2 give 0xF0.
    head += static_cast<char>(0xF0 + (bitsFor(tableSize_) - 1));
    head += '\0';  // background colour index
    head += '\0';  // pixel aspect ratio
    for (int i = 0; i < tableSize_; ++i) {
        // Entries past the collected colours are padded with black.
        const uint32_t c = i < colorCount_ ? colors_[i] : 0;
        // Red is the low byte of the colour, so the table gets red, green, blue.
        table[static_cast<size_t>(i) * 3] = static_cast<uint8_t>(c & 0xFF);
        table[static_cast<size_t>(i) * 3 + 1] = static_cast<uint8_t>((c >> 8) & 0xFF);
        table[static_cast<size_t>(i) * 3 + 2] = static_cast<uint8_t>((c >> 16) & 0xFF);
    }
    head.append(reinterpret_cast<const char*>(table.get()), static_cast<size_t>(tableSize_) * 3);
    if (tableSize_ == 2) {
        // Graphic control extension: colour 0 (white) is transparent.
        const char extension[8] = {0x21, static_cast<char>(0xF9), 0x04, 0x01, 0, 0, 0, 0};
        head.append(extension, sizeof extension);
    }
    head += ',';  // image descriptor 0x2C
    put16(head, 0);
    put16(head, 0);
    put16(head, width_);
    put16(head, height_);
    // No local colour table and no interlacing: the rows follow in order.
    head += '\0';
    if (!emit(head.data(), head.size())) return kWriteFailed;
    return result_;
}

int QWgifWriter::colorIndex(uint32_t color) {
    if (color == kWhite) return 0;
    if (color == kBlack) return 1;
    // Runs of one colour skip the lookup. The initial lastColor_ has its top byte set, which no
    // 0x00BBGGRR colour has.
    if (color == lastColor_) return lastIndex_;
    // The table's entries 2.. are distinct, so the first equal entry is the
    // one the lookup finds; a colour beyond the table is written as white.
    size_t slot = lookupSlot(color);
    while (lookupIndex_[slot] != 0 && lookupColor_[slot] != color) slot = (slot + 1) & kLookupMask;
    const int index = lookupIndex_[slot] != 0 ? lookupIndex_[slot] - 1 : 0;
    lastColor_ = color;
    lastIndex_ = index;
    return index;
}

// ---- the image data ----

QWgifWriter::Result QWgifWriter::writeImageData() {
    // The data is framed by this size byte in front and a sub-block of length 0 behind.
    const char codeSize = static_cast<char>(minCodeSize_);
    if (!emit(&codeSize, 1)) return kWriteFailed;
    const Result r = compressPixels(minCodeSize_);
    if (r != kWritten) return r;
    const char terminator = 0;
    if (!emit(&terminator, 1)) return kWriteFailed;
    return kWritten;
}

QWgifWriter::Result QWgifWriter::writeTrailer() {
    const char trailer = 0x3B;
    // What is still in output_ reaches the file here, so the flush must come before close.
    const bool wrote = emit(&trailer, 1) && flushOutput();
    const bool closed = close() == kBlockOk;
    if (!closed) fail(kWriteFailed, lastSystemError());
    return wrote && closed ? kWritten : kWriteFailed;
}

QWgifWriter::Result QWgifWriter::compressPixels(int minCodeSize) {
    // With a minimum code size of 2, codes 0 to 3 are colours, 4 is clear, 5 is end and 6 is the
    // first string; codes start 3 bits wide with a limit of 7.
    const uint32_t clear = 1u << minCodeSize;
    const uint32_t end = clear + 1;
    int codeSize = minCodeSize + 1;
    uint32_t codeLimit = (1u << codeSize) - 1;
    if (!allocTables()) {
        fail(kNoMemory, 0);
        return kNoMemory;
    }
    resetBlock();
    resetTable();
    putCode(clear, codeSize);
    uint16_t prefix = kNone;
    for (int y = 0; y < height_ && !writeFailed_; ++y) {
        // An unreadable row is coded as white, so the image keeps its full number of pixels.
        if (!readRow(y)) std::fill(row_.get(), row_.get() + width_, kWhite);
        for (int x = 0; x < width_; ++x) {
            const auto index = static_cast<uint8_t>(colorIndex(row_[static_cast<size_t>(x)]));
            // True for the very first pixel alone; from then on prefix holds the longest match so
            // far.
            if (prefix == kNone) {
                prefix = index;
                continue;
            }
            const int found = findString(prefix, index);
            if (found >= 0) {
                prefix = static_cast<uint16_t>(found);
                continue;
            }
            putCode(prefix, codeSize);
            const int c = addString(prefix, index);
            // The width grows once a new code passes the limit: with 3 bits, adding code 8 makes
            // the next code written 4 bits wide. At 12 bits no code exceeds 4095, so it is the
            // full table that leads to the clear.
            if (c == kTableFull || static_cast<uint32_t>(c) > codeLimit) {
                if (++codeSize > kMaxCodeBits) {
                    // The clear code still goes out in 12 bits, the width a reader expects here;
                    // the narrow width applies after it.
                    putCode(clear, kMaxCodeBits);
                    ++laterClears_;
                    resetTable();
                    codeSize = minCodeSize + 1;
                }
                codeLimit = (1u << codeSize) - 1;
            }
            // The pixel that ended the match begins the next string, also after a clear, so none
            // is lost.
            prefix = index;
        }
        stepProgress(width_);
    }
    if (prefix != kNone) putCode(prefix, codeSize);
    putCode(end, codeSize);
    flushBlock();
    freeTables();
    return writeFailed_ ? kWriteFailed : kWritten;
}

// Codes are packed least significant bit first.  Whenever 255 bytes are
// complete they go out as one sub-block; the bits already placed past them
// stay and begin the next one.
void QWgifWriter::putCode(uint32_t code, int bits) {
    // At most 7 bits wait here and a code adds up to 12, so 32 bits suffice. Codes 4, 1 and 6 of 3
    // bits make 0x18C: byte 0x8C goes out and one bit stays.
    bitBuffer_ |= code << bitCount_;
    bitCount_ += bits;
    while (bitCount_ >= 8) {
        block_[blockCount_++] = static_cast<uint8_t>(bitBuffer_ & 0xFF);
        bitBuffer_ >>= 8;
        bitCount_ -= 8;
        if (blockCount_ == kSubBlock) {
            const auto length = static_cast<char>(kSubBlock);
            static_cast<void>(emit(&length, 1));  // a failure is latched in writeFailed_
            static_cast<void>(emit(block_, kSubBlock));  // a failure is latched in writeFailed_
            ++subBlocks_;
            lastSubBlock_ = kSubBlock;
            blockCount_ = 0;
        }
    }
}

void QWgifWriter::flushBlock() {
    // The last bits fill a byte whose unused high bits are zero. putCode leaves at most 254 bytes,
    // so the block stays within 255.
    if (bitCount_ > 0) {
        block_[blockCount_++] = static_cast<uint8_t>(bitBuffer_ & 0xFF);
        bitBuffer_ = 0;
        bitCount_ = 0;
    }
    // An empty block would be a length of 0, which is the terminator that writeImageData writes
    // itself.
    if (blockCount_ == 0) return;
    const auto length = static_cast<char>(blockCount_);
    static_cast<void>(emit(&length, 1));  // a failure is latched in writeFailed_
    static_cast<void>(emit(block_, static_cast<size_t>(blockCount_)));  // a failure is latched in writeFailed_
    ++subBlocks_;
    lastSubBlock_ = blockCount_;
    blockCount_ = 0;
}

void QWgifWriter::resetBlock() {
    blockCount_ = 0;
    bitBuffer_ = 0;
    bitCount_ = 0;
}

// ---- the string table ----

bool QWgifWriter::allocTables() {
    // The arrays come uninitialised; resetTable must run before the first lookup.
    suffixes_.reset(new (std::nothrow) uint8_t[kMaxCodes]);
    prefixes_.reset(new (std::nothrow) uint16_t[kMaxCodes]);
    hash_.reset(new (std::nothrow) uint16_t[kHashSize]);
    if (suffixes_ == nullptr || prefixes_ == nullptr || hash_ == nullptr) {
        freeTables();
        return false;
    }
    return true;
}

void QWgifWriter::freeTables() {
    suffixes_.reset();
    prefixes_.reset();
    hash_.reset();
}

void QWgifWriter::resetTable() {
    nextCode_ = 0;
    // Clearing hash_ is enough: the old prefixes and suffixes can be reached through it alone.
    std::fill(hash_.get(), hash_.get() + kHashSize, kNone);
    // The roots, then the clear and end codes.
    const int roots = (1 << minCodeSize_) + 1;
    // the table is empty here: the roots always fit
    for (int i = 0; i <= roots; ++i) static_cast<void>(addString(kNone, static_cast<uint8_t>(i)));
}

int QWgifWriter::addString(uint16_t prefix, uint8_t suffix) {
    if (nextCode_ >= kMaxCodes) return kTableFull;
    // findString must use the same hash and step. Suffix 3 with prefix 5 gives 768 ^ 5 = slot 773;
    // if taken, 2812 is next.
    int slot = static_cast<int>(((static_cast<uint32_t>(suffix) << 8) ^ prefix) % kHashSize);
    while (hash_[static_cast<size_t>(slot)] != kNone) slot = (slot + kHashStep) % kHashSize;
    const uint16_t code = nextCode_++;
    hash_[static_cast<size_t>(slot)] = code;
    prefixes_[code] = prefix;
    suffixes_[code] = suffix;
    return code;
}

int QWgifWriter::findString(uint16_t prefix, uint8_t suffix) const {
    // A single pixel's code is its colour index, since resetTable adds the roots in that order.
    if (prefix == kNone) return suffix;
    int slot = static_cast<int>(((static_cast<uint32_t>(suffix) << 8) ^ prefix) % kHashSize);
    for (;;) {
        const uint16_t code = hash_[static_cast<size_t>(slot)];
        // Strings are never removed one by one, so an empty slot proves the string absent.
        if (code == kNone) return -1;
        if (prefixes_[code] == prefix && suffixes_[code] == suffix) return code;
        slot = (slot + kHashStep) % kHashSize;
    }
}

// ---- output ----

bool QWgifWriter::emit(const void* bytes, size_t count) {
    if (writeFailed_) return false;
    // Small pieces are gathered here; the file is written once 64 KB have come together.
    output_.append(static_cast<const char*>(bytes), count);
    if (output_.size() >= kOutputChunk) return flushOutput();
    return true;
}

bool QWgifWriter::flushOutput() {
    if (writeFailed_) {
        output_.clear();
        return false;
    }
    if (output_.empty()) return true;
    if (write(-1, static_cast<int32_t>(output_.size()), output_.data()) != kBlockOk) {
        writeFailed_ = true;
        output_.clear();
        fail(kWriteFailed, lastSystemError());
        return false;
    }
    // Counted after a successful write, so bytes dropped by a failure are left out.
    bytesWritten_ += static_cast<int64_t>(output_.size());
    output_.clear();
    return true;
}
