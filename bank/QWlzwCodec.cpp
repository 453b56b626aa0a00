#include "bank/QWlzwCodec.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>

#include "bank/QWbigEndian.h"
#include "richtext/core/vlError.h"

namespace {

// Codes in, most significant bit first; false when the input runs out.  The
// input is one block, or (with a source) a piece at a time read into
// `piece`.
class CodeReader {
public:
    CodeReader(const uint8_t* data, int32_t length) : data_(data), length_(length) {}
    CodeReader(QWlzwSource* source, uint8_t* piece, int32_t room)
        : data_(piece), length_(0), source_(source), piece_(piece), room_(room) {}
    bool read(int width, int& code) {
        if (bits_ < width) {
            fill();
            if (bits_ < width) return false;
        }
        bits_ -= width;
        code = static_cast<int>((bitBuffer_ >> bits_) & ((1u << width) - 1));
        return true;
    }
    bool failed() const { return failed_; }

private:
    void fill() {
        if (position_ <= length_ - 8) {
            // Whole bytes up to 56 held bits from one 8-byte read: no loop
            // whose end the processor would guess wrong every few codes.
            const uint64_t word = uint64_t(qwbe::getU32(data_ + position_)) << 32 | qwbe::getU32(data_ + position_ + 4);
            const int bytes = (63 - bits_) >> 3;
            bitBuffer_ = (bitBuffer_ << (bytes * 8)) | (word >> (64 - bytes * 8));
            bits_ += bytes * 8;
            position_ += bytes;
            return;
        }
        for (;;) {
            while (bits_ <= 56 && position_ < length_) {
                bitBuffer_ = (bitBuffer_ << 8) | data_[position_++];
                bits_ += 8;
            }
            if (bits_ > 56 || source_ == nullptr) return;
            const int32_t got = source_->read(piece_, room_);
            if (got <= 0) {
                failed_ = got < 0;
                source_ = nullptr;
                return;
            }
            length_ = got;
            position_ = 0;
        }
    }

    const uint8_t* data_;
    int32_t length_;
    int32_t position_ = 0;
    uint64_t bitBuffer_ = 0;
    int bits_ = 0;
    QWlzwSource* source_ = nullptr;
    uint8_t* piece_ = nullptr;
    int32_t room_ = 0;
    bool failed_ = false;
};

// Input bytes read a piece at a time by the streams, and the output they
// give at most per piece.
constexpr int32_t kStreamPiece = 64 << 10;
// The expander hands its output on when a table cycle starts past this.
constexpr int32_t kStreamFlushBytes = 256 << 10;

// The most bytes a stream of this many input bytes can take: a code of at
// most 12 bits per input byte, four control codes per table cycle, the last
// prefix and the end code.
int64_t mostCompressedBytes(int64_t length) {
    int64_t codes = length + 4 * (length / 3837 + 1) + 2;
    return (codes * 12 + 7) / 8;
}

// Room for the output of one piece of a longer input: the codes still held
// from the pieces before it come out with it (and each code stores four
// bytes, of which the last may lie past the output's end).
int64_t pieceRoom(int64_t length) { return mostCompressedBytes(length) + 8; }

// The encoder's prefix before the input's first byte.
constexpr uint32_t kNoPrefix = ~0u;

}  // namespace

// Output into a memory reference.  The pointer is fetched again after every
// growth: the block may move while out of use.
class QWlzwCodec::Writer {
public:
    // With a sink, the bytes before a new table cycle are handed on to it
    // once they pass kStreamFlushBytes: the strings of a cycle are copied
    // from that cycle's output only.
    explicit Writer(vlMemRef ref, QWlzwSink* sink = nullptr) : ref_(ref), sink_(sink) {}

    void begin() {
        capacity_ = vlGetMemoryCount(ref_);
        data_ = static_cast<uint8_t*>(vlUseMemory(ref_));
        inUse_ = true;
    }
    void end() {
        if (!inUse_) return;
        vlUnuseMemory(ref_);
        inUse_ = false;
    }
    // Room for at least room more bytes.
    void ensure(int64_t room) {
        if (position_ + room > capacity_) grow(room);
    }
    // Sets the capacity once, ahead of the work.
    void reserve(int64_t bytes) {
        if (bytes > capacity_) resize(bytes);
    }
    uint8_t* data() const { return data_; }
    int32_t position() const { return position_; }
    void advance(int32_t n) { position_ += n; }
    // A table cycle starts: false when the sink failed.
    bool startCycle() {
        if (sink_ == nullptr || position_ < kStreamFlushBytes) return true;
        return handOn();
    }
    // Everything not yet handed on goes to the sink.
    bool handOn() {
        if (position_ > 0 && !sink_->write(data_, position_)) {
            sinkFailed_ = true;
            return false;
        }
        position_ = 0;
        return true;
    }
    bool sinkFailed() const { return sinkFailed_; }

private:
    void grow(int64_t room) {
        int64_t need = int64_t(position_) + room;
        resize(std::max<int64_t>(need, int64_t(capacity_) * 2));
    }
    void resize(int64_t bytes) {
        int64_t size = std::min<int64_t>(bytes, INT32_MAX);
        if (size < bytes) vlRaiseError(vlGetMemoryGlobals(ref_), vlErrNoMemory, reinterpret_cast<intptr_t>(ref_));
        end();
        vlSetMemoryCount(ref_, static_cast<int32_t>(size));
        begin();
    }

    vlMemRef ref_;
    QWlzwSink* sink_;
    uint8_t* data_ = nullptr;
    int32_t capacity_ = 0;
    int32_t position_ = 0;
    bool inUse_ = false;
    bool sinkFailed_ = false;
};

QWlzwCodec::QWlzwCodec()
    : root_(std::make_unique<uint16_t[]>(kRootSlots)),
      hashed_(std::make_unique<uint32_t[]>(kHashSlots)),
      rootSlotOf_(std::make_unique<uint16_t[]>(kCodes)),
      hashedSlotOf_(std::make_unique<uint16_t[]>(kCodes)),
      prefix_(std::make_unique<uint16_t[]>(kCodes)),
      suffix_(std::make_unique<uint8_t[]>(kCodes)),
      length_(std::make_unique<uint16_t[]>(kCodes)),
      at_(std::make_unique<int32_t[]>(kCodes)),
      stack_(std::make_unique<uint8_t[]>(kCodes + 1)) {
    for (int c = 0; c < 256; ++c) length_[c] = 1;
}

QWlzwCodec::~QWlzwCodec() = default;

void QWlzwCodec::reset() {
    for (int code = kFirstCode; code < dictNext_; ++code) {
        root_[rootSlotOf_[code]] = 0;
        hashed_[hashedSlotOf_[code]] = 0;
    }
    dictNext_ = kFirstCode;
    nextCode_ = kFirstCode;
    width_ = 9;
    highestCode_ = 511;
}

int QWlzwCodec::findSlot(uint16_t prefix, uint8_t byte) const {
    if (prefix < 256) return (prefix << 8) | byte;
    const uint32_t key = slotKey(prefix & 0xFFFu, byte);
    for (uint32_t h = slotHash(prefix & 0xFFFu, byte);; h = (h + 1) & (kHashSlots - 1)) {
        const uint32_t entry = hashed_[h];
        if (entry == 0 || (entry ^ key) < kCodes) return kRootSlots + int(h);
    }
}

// Returns the bytes produced, or -1 when compressing in place and the output
// would overtake the input or pass its end.  Output over a separate buffer
// must have room for pieceRoom(length).  The state between pieces stays in
// encoder_ (reset() and a fresh state start a stream).
template <bool InPlace>
int32_t QWlzwCodec::encode(const uint8_t* in, int32_t length, uint8_t* out, bool last) {
    uint16_t* const root = root_.get();
    uint32_t* const hashed = hashed_.get();
    uint16_t* const rootSlotOf = rootSlotOf_.get();
    uint16_t* const hashedSlotOf = hashedSlotOf_.get();
    static constexpr auto byteHashes = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t b = 0; b < 256; ++b) t[b] = byteHash(b);
        return t;
    }();
    EncodeState& state = encoder_;
    int next = state.next, highest = state.highest, width = state.width;
    uint64_t bitBuffer = state.bitBuffer;
    int bits = state.bits;
    int32_t position = 0;
    auto store = [&](uint8_t byte) {
        if (!InPlace || position < length) out[position] = byte;
        ++position;
    };
    // In place every byte is stored as soon as it is whole, so that the
    // output is known not to pass the input.  Otherwise, without a branch
    // that would guess wrong about every other code: the held bits, at most
    // 19, go out as four bytes, and the position moves past the whole ones
    // (the next store writes over the rest).
    auto put = [&](int code) {
        bitBuffer = (bitBuffer << width) | uint32_t(code);
        bits += width;
        if constexpr (InPlace) {
            while (bits >= 8) {
                bits -= 8;
                store(uint8_t(bitBuffer >> bits));
            }
        } else {
            qwbe::put32(out + position, uint32_t(bitBuffer << (32 - bits)));
            position += bits >> 3;
            bits &= 7;
        }
    };

    int32_t i = 0;
    if (state.prefix < 0 && length > 0) state.prefix = in[i++];
    uint32_t prefix = uint32_t(state.prefix);  // kNoPrefix before the first byte
    for (; i < length; ++i) {
        const uint8_t c = in[i];  // read before any output lands on it
        if (prefix < 256) {
            const uint32_t slot = (prefix << 8) | c;
            const uint32_t code = root[slot];
            if (code != 0) {
                prefix = code;
                continue;
            }
            root[slot] = uint16_t(next);
            rootSlotOf[next] = uint16_t(slot);
            hashedSlotOf[next] = 0;
        } else {
            // The slot's word with the key taken out is, when the slot
            // holds the pair, its code: then the next prefix.
            const uint32_t key = slotKey(prefix, c);
            uint32_t h = prefix ^ byteHashes[c];
            uint32_t entry = hashed[h];
            uint32_t code = entry ^ key;
            if (code < kCodes) [[likely]] {
                prefix = code;
                continue;
            }
            while (entry != 0) {
                h = (h + 1) & (kHashSlots - 1);
                entry = hashed[h];
                code = entry ^ key;
                if (code < kCodes) break;
            }
            if (entry != 0) {
                prefix = code;
                continue;
            }
            hashed[h] = key | uint32_t(next);
            hashedSlotOf[next] = uint16_t(h);
            rootSlotOf[next] = 0;
        }
        ++next;
        put(int(prefix));
        if (next > highest) {
            if (next <= kMaxCode) {
                put(kWidenCode);
                ++width;
                highest = highest * 2 + 1;
            } else {
                put(kResetCode);
                dictNext_ = next;
                reset();
                next = kFirstCode;
                width = 9;
                highest = 511;
            }
        }
        prefix = c;
        if (InPlace && position > i + 1) {
            dictNext_ = next;
            return -1;
        }
    }
    if (last) {
        put(prefix == kNoPrefix ? kEndCode : int(prefix));  // an empty input is the end code twice
        put(kEndCode);
        while (bits >= 8) {
            bits -= 8;
            store(uint8_t(bitBuffer >> bits));
        }
        if (bits > 0) store(uint8_t(bitBuffer << (8 - bits)));
        bits = 0;
    }
    state = EncodeState{int(prefix), next, highest, width, bitBuffer, bits};
    dictNext_ = next;
    nextCode_ = int16_t(next);
    width_ = uint8_t(width);
    highestCode_ = int16_t(highest);
    if (InPlace && position > length) return -1;
    return position;
}

int32_t QWlzwCodec::compress(vlMemRef source, vlMemRef destination) {
    Writer out(destination);
    bool sourceInUse = false;
    uint16_t error = vlCatchErrors(vlGetMemoryGlobals(destination), [&] {
        int32_t length = vlGetMemoryByteSize(source);
        out.begin();
        out.reserve(pieceRoom(length));
        auto* in = static_cast<const uint8_t*>(vlUseMemory(source));
        sourceInUse = true;
        reset();
        encoder_ = EncodeState{};
        int32_t produced = encode<false>(in, length, out.data(), true);
        out.end();
        vlUnuseMemory(source);
        sourceInUse = false;
        vlSetMemoryCount(destination, produced);
    });
    if (error == 0) return 0;
    out.end();
    if (sourceInUse) vlUnuseMemory(source);
    vlSetMemoryCount(destination, 0);
    return error;
}

bool QWlzwCodec::compressInPlace(vlMemRef ref) {
    int32_t length = vlGetMemoryByteSize(ref);
    auto* data = static_cast<uint8_t*>(vlUseMemory(ref));
    reset();
    encoder_ = EncodeState{};
    int32_t produced = encode<true>(data, length, data, true);
    vlUnuseMemory(ref);
    if (produced < 0) return false;
    vlSetMemoryCount(ref, produced);
    return true;
}

int32_t QWlzwCodec::compressOver(vlMemRef ref) {
    const int32_t length = vlGetMemoryByteSize(ref);
    try {
        if (output_.size() < static_cast<size_t>(pieceRoom(length))) output_.resize(static_cast<size_t>(pieceRoom(length)));
    } catch (const std::bad_alloc&) {
        return 256;
    }
    const auto* in = static_cast<const uint8_t*>(vlUseMemory(ref));
    reset();
    encoder_ = EncodeState{};
    const int32_t produced = encode<false>(in, length, output_.data(), true);
    vlUnuseMemory(ref);
    const uint16_t error = vlCatchErrors(vlGetMemoryGlobals(ref), [&] { vlSetMemoryCount(ref, produced); });
    if (error != 0) return error;
    std::memcpy(vlUseMemory(ref), output_.data(), static_cast<size_t>(produced));
    vlUnuseMemory(ref);
    return 0;
}

template <typename Reader>
bool QWlzwCodec::decode(Reader& reader, Writer& out) {
    uint16_t* const prefixes = prefix_.get();
    uint8_t* const suffixes = suffix_.get();
    uint16_t* const lengths = length_.get();
    int32_t* const places = at_.get();
    // No entry of an earlier stream is this stream's: a damaged stream that
    // names an entry it never made is refused, whatever was expanded before.
    std::fill(lengths + 256, lengths + kCodes, uint16_t{0});
    int code = 0;
    for (;;) {
        // Start, and start again after a reset code.
        if (!out.startCycle()) return false;
        int next = kFirstCode, highest = 511, width = 9;
        if (!reader.read(width, code)) return false;
        if (code == kEndCode) return true;
        if (out.position() >= expandLimit_) return false;
        out.ensure(1);
        uint8_t first = static_cast<uint8_t>(code);
        int32_t previousAt = out.position();
        out.data()[previousAt] = first;
        out.advance(1);
        int previous = first;
        // While every code so far was at most the next code, every string's
        // entries were made in this cycle: its length is known and it is
        // written straight into place.  A code beyond that (a damaged
        // stream) may lead into entries of earlier cycles; such strings are
        // walked with a depth limit.
        bool sound = true;
        for (;;) {
            if (!reader.read(width, code)) return false;
            if (code == kResetCode) break;
            if (code == kEndCode) return true;
            if (code == kWidenCode) {
                if (width >= 12) return false;
                ++width;
                highest = highest * 2 + 1;
                continue;
            }
            // A code not yet in the table is the previous string plus its
            // own first byte.
            const bool unknown = code >= next;
            if (code > next) sound = false;
            int c = unknown ? previous : code;
            uint8_t stringFirst;
            int32_t stringAt = 0;
            if (sound) {
                // Every entry of the cycle is the previous string and one
                // byte, and the output already holds it: the string is
                // copied from where it last appeared.
                const int32_t at = out.position();
                const int32_t n = lengths[c] + (unknown ? 1 : 0);
                if (int64_t(at) + n > expandLimit_) return false;
                out.ensure(int64_t(n) + 16);
                uint8_t* base = out.data();
                if (c < 256) {
                    base[at] = static_cast<uint8_t>(c);
                    if (unknown) base[at + 1] = static_cast<uint8_t>(c);
                    stringFirst = static_cast<uint8_t>(c);
                } else {
                    const int32_t from = unknown ? previousAt : places[c];
                    stringFirst = base[from];
                    if (from + n > at) {
                        // The new entry's own code: it overlaps what it copies.
                        for (int32_t k = 0; k < n; ++k) base[at + k] = base[from + k];
                    } else if (n <= 16) {
                        std::memmove(base + at, base + from, 16);  // the bytes past n are written over later
                    } else {
                        std::memcpy(base + at, base + from, static_cast<size_t>(n));
                    }
                }
                stringAt = at;
                out.advance(n);
            } else {
                uint8_t* stack = stack_.get();
                int depth = 0;
                while (c >= 256) {
                    if (depth >= kCodes || lengths[c] == 0) return false;
                    stack[depth++] = suffixes[c];
                    c = prefixes[c];
                }
                stack[depth++] = static_cast<uint8_t>(c);
                stringFirst = static_cast<uint8_t>(c);
                const int64_t total = depth + (unknown ? 1 : 0);
                if (out.position() + total > expandLimit_) return false;
                out.ensure(total);
                uint8_t* p = out.data() + out.position();
                while (depth > 0) *p++ = stack[--depth];
                if (unknown) *p = first;
                out.advance(static_cast<int32_t>(total));
            }
            // A sound stream resets before the table fills.
            if (next > kMaxCode) return false;
            prefixes[next] = static_cast<uint16_t>(previous);
            suffixes[next] = stringFirst;
            lengths[next] = static_cast<uint16_t>(lengths[previous] + 1);
            places[next] = previousAt;
            ++next;
            previous = code;
            previousAt = stringAt;
            first = stringFirst;
        }
    }
}

int32_t QWlzwCodec::expand(vlMemRef source, vlMemRef destination) {
    Writer out(destination);
    bool sourceInUse = false;
    bool sound = false;
    uint16_t error = vlCatchErrors(vlGetMemoryGlobals(destination), [&] {
        int32_t length = vlGetMemoryByteSize(source);
        out.begin();
        // Text expands to about three times its stream: one allocation covers
        // most pieces; beyond it the output doubles.
        out.reserve(std::min<int64_t>(expandLimit_, int64_t(length) * 3 + 512));
        auto* in = static_cast<const uint8_t*>(vlUseMemory(source));
        sourceInUse = true;
        CodeReader reader(in, length);
        sound = decode(reader, out);
        out.end();
        vlUnuseMemory(source);
        sourceInUse = false;
        vlSetMemoryCount(destination, sound ? out.position() : 0);
    });
    if (error == 0) return sound ? 0 : vlErrBadStream;
    out.end();
    if (sourceInUse) vlUnuseMemory(source);
    vlSetMemoryCount(destination, 0);
    return error;
}

int32_t QWlzwCodec::compressStream(QWlzwSource& source, QWlzwSink& sink, vlMemRef buffer) {
    bool inUse = false, failed = false;
    const uint16_t error = vlCatchErrors(vlGetMemoryGlobals(buffer), [&] {
        // One piece of input, then room for its output.
        vlSetMemoryCount(buffer, static_cast<int32_t>(kStreamPiece + pieceRoom(kStreamPiece)));
        auto* piece = static_cast<uint8_t*>(vlUseMemory(buffer));
        inUse = true;
        uint8_t* out = piece + kStreamPiece;
        reset();
        encoder_ = EncodeState{};
        for (bool last = false; !last && !failed;) {
            const int32_t got = source.read(piece, kStreamPiece);
            failed = got < 0;
            last = got <= 0;
            const int32_t produced = encode<false>(piece, std::max(got, 0), out, last);
            if (!failed && produced > 0) failed = !sink.write(out, produced);
        }
    });
    if (inUse) vlUnuseMemory(buffer);
    if (error != 0) return error;
    return failed ? vlErrEndOfData : 0;
}

int32_t QWlzwCodec::expandStream(QWlzwSource& source, QWlzwSink& sink, vlMemRef buffer) {
    vlSetMemoryCount(buffer, 0);
    Writer out(buffer, &sink);
    bool sound = false;
    uint8_t piece[16 << 10];
    CodeReader reader(&source, piece, int32_t(sizeof piece));
    const uint16_t error = vlCatchErrors(vlGetMemoryGlobals(buffer), [&] {
        out.begin();
        out.reserve(kStreamFlushBytes + (kStreamFlushBytes >> 1));
        sound = decode(reader, out) && out.handOn();
        out.end();
    });
    out.end();
    if (error != 0) return error;
    if (reader.failed() || out.sinkFailed()) return vlErrEndOfData;
    return sound ? 0 : vlErrBadStream;
}
