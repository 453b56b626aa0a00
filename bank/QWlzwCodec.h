// QWlzwCodec: the LZW codec of stored pieces (rich text, pictures) in bank
// data files and test files.  Input and output are memory references of
// 1-byte records, so a reference's count is its length in bytes.
//
// The stream: codes of 9 to 12 bits packed most significant bit first.
// 0-255 a single byte, 256 end of data, 257 widen (from the next code on the
// width is one bit larger), 258 reset (table emptied, width back to 9),
// 259-4095 table entries in the order they were made.
//
// The bank store owns one codec for the program's run; callers borrow it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "richtext/core/vlMemory.h"

// Where a stream compressed or expanded piece by piece comes from: the next
// bytes into `to`, at most `room` of them; 0 at the end, -1 when reading
// failed (the source keeps why).
class QWlzwSource {
public:
    virtual ~QWlzwSource() = default;
    virtual int32_t read(uint8_t* to, int32_t room) = 0;
};

// Where such a stream goes: false when writing failed (the sink keeps why).
class QWlzwSink {
public:
    virtual ~QWlzwSink() = default;
    virtual bool write(const uint8_t* bytes, int32_t count) = 0;
};

class QWlzwCodec {
public:
    static constexpr int kEndCode = 256;
    static constexpr int kWidenCode = 257;
    static constexpr int kResetCode = 258;
    static constexpr int kFirstCode = 259;
    static constexpr int kMaxCode = 4095;
    static constexpr int kCodes = 4096;
    // The encoder's dictionary of (prefix, byte) pairs.  Its layout is the
    // encoder's own business: the stream depends only on the order in which
    // entries are made.  Pairs whose prefix is a single byte have a slot
    // each (kRootSlots, numbered first); longer prefixes are hashed into
    // kHashSlots, which at most 3837 entries keep under an eighth full.
    static constexpr int kRootSlots = 65536;
    static constexpr int kHashSlots = 32768;
    static constexpr int kDictSlots = kRootSlots + kHashSlots;
    // No stream expands to more than this by default: a crafted stream must
    // not be able to exhaust memory.
    static constexpr int32_t kDefaultExpandLimit = 64 << 20;

    QWlzwCodec();
    ~QWlzwCodec();
    QWlzwCodec(const QWlzwCodec&) = delete;
    QWlzwCodec& operator=(const QWlzwCodec&) = delete;

    // Every dictionary slot empty, next code 259, width 9.
    void reset();

    // Compresses the whole source into the destination (which may start
    // empty; it grows as needed) and sets the destination's length to the
    // bytes produced.  Returns 0, or 256 when memory ran out (destination
    // length 0).
    int32_t compress(vlMemRef source, vlMemRef destination);
    // Compresses a reference over itself.  True with the length set to the
    // compressed size; false as soon as the output would overtake the input
    // or pass the reference's length, in which case the contents are spoilt
    // and the caller compresses the original bytes into a fresh reference.
    bool compressInPlace(vlMemRef ref);
    // Compresses a reference's bytes and puts the stream in their place,
    // through an output buffer the codec keeps for the next call: no copy of
    // the input is made, and the output never overtakes it.  Returns 0, or
    // 256 when memory ran out (the contents are then spoilt).
    int32_t compressOver(vlMemRef ref);
    // Expands a complete stream into the destination and sets its length to
    // the bytes produced.  Returns 0; 776 when the stream is damaged (it ends
    // before the end code, a prefix chain never reaches a byte, the table or
    // the width overflows) or would expand beyond the limit; 256 when memory
    // ran out.  On failure the destination's length is 0.
    int32_t expand(vlMemRef source, vlMemRef destination);

    // The same streams, read from a source and written to a sink a piece at
    // a time (whole files), so that memory stays small and reused whatever
    // the length: the work is done in `buffer`, a byte reference of the
    // caller's (its contents spoilt).  The stream is byte for byte the one
    // compress() makes of the same bytes; expanding has no limit on the
    // length, as nothing is kept but the current table cycle's bytes.
    // Return 0; 0xFFFF when the source or the sink failed; 256 when memory
    // ran out; expandStream 776 when the stream is damaged.  On failure part
    // of the output may have reached the sink.
    int32_t compressStream(QWlzwSource& source, QWlzwSink& sink, vlMemRef buffer);
    int32_t expandStream(QWlzwSource& source, QWlzwSink& sink, vlMemRef buffer);

    // The dictionary slot for (prefix, byte): the slot holding that pair, or
    // the empty slot where it belongs (0 to kDictSlots - 1).
    int findSlot(uint16_t prefix, uint8_t byte) const;

    void setExpandLimit(int32_t bytes) { expandLimit_ = bytes; }
    int32_t expandLimit() const { return expandLimit_; }

private:
    class Writer;

    // After every new entry the string starts again from one byte, so about
    // a third of the lookups have a single-byte prefix: those find their
    // pair's code (0 when none) in root_ at prefix << 8 | byte, an address
    // known from the input alone, with no hash and no comparison.  A slot of
    // the hashed table holds its pair and the pair's code in one word,
    // (prefix << 8 | byte) << 12 | code, 0 when empty, so that a lookup is
    // one load.  The hash is the prefix over a scattered 15-bit value of the
    // byte, known before the prefix: finding the next prefix costs two
    // exclusive ors and one load.  (Measured on English documentation and C
    // headers, where many distinct pairs make lookups miss their first slot
    // and the processor guess wrong: faster than one hashed table for all
    // pairs, or smaller tables.)
    static constexpr uint32_t byteHash(uint32_t byte) { return ((byte + 1) * 0x9E3779B1u) >> 17; }
    static uint32_t slotHash(uint32_t prefix, uint32_t byte) { return prefix ^ byteHash(byte); }
    // A hashed slot's word for the pair: with the code or'ed in, the entry.
    // An entry's word with another pair's key taken out is past 4095 (an
    // empty slot's too, as hashed prefixes are codes from 259 on); with its
    // own, its code.
    static uint32_t slotKey(uint32_t prefix, uint32_t byte) { return ((prefix << 8) | byte) << 12; }

    // Where a compression stands between the pieces of its input.
    struct EncodeState {
        int prefix = -1;  // the current string's code; -1 before the first byte
        int next = kFirstCode;
        int highest = 511;
        int width = 9;
        uint64_t bitBuffer = 0;  // codes not yet stored, the last `bits` bits
        int bits = 0;
    };

    // Compresses the next piece of the input, and with `last` ends the
    // stream; the bytes written to out (or -1 in place: the output would
    // overtake the input).
    template <bool InPlace>
    int32_t encode(const uint8_t* in, int32_t length, uint8_t* out, bool last);
    template <typename Reader>
    bool decode(Reader& in, Writer& out);

    std::unique_ptr<uint16_t[]> root_;
    std::unique_ptr<uint32_t[]> hashed_;
    // By code: the slots it was put in, so that reset() empties only the
    // slots the last stream filled (codes kFirstCode to dictNext_): most
    // pieces are far smaller than the tables.  An entry records slot 0 of
    // the table it is not in, so that emptying takes no branch per entry
    // (slot 0 is emptied with the rest).
    std::unique_ptr<uint16_t[]> rootSlotOf_;
    std::unique_ptr<uint16_t[]> hashedSlotOf_;
    int dictNext_ = kFirstCode;
    std::vector<uint8_t> output_;  // compressOver's output, kept between calls
    // The expander's table, by code: prefix, last byte, string length.
    std::unique_ptr<uint16_t[]> prefix_;
    std::unique_ptr<uint8_t[]> suffix_;
    std::unique_ptr<uint16_t[]> length_;
    // Where the output last holds each entry's string (sound streams).
    std::unique_ptr<int32_t[]> at_;
    std::unique_ptr<uint8_t[]> stack_;  // reverses strings of damaged streams
    EncodeState encoder_;
    int16_t nextCode_ = kFirstCode;
    int16_t highestCode_ = 511;
    uint8_t width_ = 9;
    int32_t expandLimit_ = kDefaultExpandLimit;
};
