#include "bank/QWlzwCodec.h"

#include <algorithm>
#include <climits>

#include "richtext/core/vlError.h"

// Output into a memory reference that grows as bytes arrive.  The pointer is
// fetched again after every growth: the block may move while out of use.
class QWlzwCodec::Writer {
public:
    explicit Writer(vlMemRef ref) : ref_(ref) {}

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
    // Makes room for at least room more bytes.  Growth is geometric beyond
    // the 512-byte step, so large pieces are not copied over and over.
    void ensure(int32_t room) {
        int64_t need = static_cast<int64_t>(position_) + room;
        if (need <= capacity_) return;
        int64_t grown = std::max<int64_t>(need, static_cast<int64_t>(capacity_) + std::max(512, capacity_ / 2));
        grown = std::min<int64_t>(grown, INT32_MAX);
        if (need > grown) vlRaiseError(vlGetMemoryGlobals(ref_), vlErrNoMemory, reinterpret_cast<intptr_t>(ref_));
        end();
        vlSetMemoryCount(ref_, static_cast<int32_t>(grown));
        begin();
    }
    void put(uint8_t byte) { data_[position_++] = byte; }
    bool keepsUp(int32_t) const { return true; }
    bool finish() const { return true; }
    int32_t position() const { return position_; }

private:
    vlMemRef ref_;
    uint8_t* data_ = nullptr;
    int32_t capacity_ = 0;
    int32_t position_ = 0;
    bool inUse_ = false;
};

// Output over the input itself: it must stay behind the input and within the
// reference's length; a byte that would not fit is not stored.
class QWlzwCodec::InPlace {
public:
    InPlace(uint8_t* data, int32_t limit) : data_(data), limit_(limit) {}
    void ensure(int32_t) {}
    void put(uint8_t byte) {
        if (position_ < limit_)
            data_[position_] = byte;
        else
            overrun_ = true;
        ++position_;
    }
    bool keepsUp(int32_t inputPosition) const { return !overrun_ && position_ <= inputPosition; }
    bool finish() const { return !overrun_ && position_ <= limit_; }
    int32_t position() const { return position_; }

private:
    uint8_t* data_;
    int32_t limit_;
    int32_t position_ = 0;
    bool overrun_ = false;
};

// Codes read most significant bit first; false when the input runs out.
class QWlzwCodec::Reader {
public:
    Reader(const uint8_t* data, int32_t length) : data_(data), length_(length) {}
    bool read(int width, int& code) {
        while (bits_ < width) {
            if (position_ >= length_) return false;
            bitBuffer_ = (bitBuffer_ << 8) | data_[position_++];
            bits_ += 8;
        }
        bits_ -= width;
        code = static_cast<int>((bitBuffer_ >> bits_) & ((1u << width) - 1));
        bitBuffer_ &= (1u << bits_) - 1;
        return true;
    }

private:
    const uint8_t* data_;
    int32_t length_;
    int32_t position_ = 0;
    uint32_t bitBuffer_ = 0;
    int bits_ = 0;
};

QWlzwCodec::QWlzwCodec() : table_(new Slot[kTableSlots]()) {}

QWlzwCodec::~QWlzwCodec() = default;

void QWlzwCodec::reset() {
    for (int i = 0; i < kTableSlots; ++i) table_[i].code = -1;
    nextCode_ = kFirstCode;
    width_ = 9;
    highestCode_ = 511;
}

int QWlzwCodec::findSlot(uint16_t prefix, uint8_t byte) const {
    int h = prefix ^ (byte << 4);
    if (h >= kTableSlots) h %= kTableSlots;  // only for prefixes no stream has
    int step = h == 0 ? 1 : kTableSlots - h;
    for (;;) {
        const Slot& slot = table_[h];
        if (slot.code == -1 || (slot.prefix == prefix && slot.suffix == byte)) return h;
        h -= step;
        if (h < 0) h += kTableSlots;
    }
}

template <typename Out>
void QWlzwCodec::writeCode(int code, Out& out) {
    int n = width_ - freeBits_;
    out.put(static_cast<uint8_t>(pending_ | (code >> n)));
    if (n > 8) {
        out.put(static_cast<uint8_t>(code >> (n - 8)));
        n -= 8;
    }
    if (n != 0) {
        freeBits_ = static_cast<uint8_t>(8 - n);
        pending_ = static_cast<uint8_t>(code << (8 - n));
    } else {
        pending_ = 0;
        freeBits_ = 8;
    }
}

template <typename Out>
bool QWlzwCodec::encode(const uint8_t* in, int32_t length, Out& out) {
    reset();
    freeBits_ = 8;
    pending_ = 0;
    int prefix = length == 0 ? kEndCode : in[0];
    for (int32_t i = 1; i < length; ++i) {
        uint8_t c = in[i];
        int h = findSlot(static_cast<uint16_t>(prefix), c);
        if (table_[h].code != -1) {
            prefix = table_[h].code;
            continue;
        }
        out.ensure(10);
        table_[h] = Slot{nextCode_, static_cast<uint16_t>(prefix), 0, c};
        ++nextCode_;
        writeCode(prefix, out);
        if (nextCode_ > highestCode_) {
            if (nextCode_ <= kMaxCode) {
                writeCode(kWidenCode, out);
                ++width_;
                highestCode_ = static_cast<int16_t>(highestCode_ * 2 + 1);
            } else {
                writeCode(kResetCode, out);
                reset();
            }
        }
        prefix = c;
        if (!out.keepsUp(i + 1)) return false;
    }
    out.ensure(10);
    writeCode(prefix, out);
    writeCode(kEndCode, out);
    if (freeBits_ < 8) out.put(pending_);
    return out.finish();
}

int32_t QWlzwCodec::compress(vlMemRef source, vlMemRef destination) {
    Writer out(destination);
    bool sourceInUse = false;
    uint16_t error = vlCatchErrors(vlGetMemoryGlobals(destination), [&] {
        int32_t length = vlGetMemoryByteSize(source);
        auto* in = static_cast<const uint8_t*>(vlUseMemory(source));
        sourceInUse = true;
        out.begin();
        encode(in, length, out);
        out.end();
        vlUnuseMemory(source);
        sourceInUse = false;
        vlSetMemoryCount(destination, out.position());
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
    InPlace out(data, length);
    bool done = encode(data, length, out);
    vlUnuseMemory(ref);
    if (done) vlSetMemoryCount(ref, out.position());
    return done;
}

bool QWlzwCodec::decode(const uint8_t* in, int32_t length, Writer& out) {
    Reader reader(in, length);
    int code = 0;
    for (;;) {
        // Start, and start again after a reset code.
        nextCode_ = kFirstCode;
        width_ = 9;
        highestCode_ = 511;
        if (!reader.read(width_, code)) return false;
        if (code == kEndCode) return true;
        if (out.position() >= expandLimit_) return false;
        out.ensure(1);
        uint8_t first = static_cast<uint8_t>(code);
        out.put(first);
        int previous = first;
        for (;;) {
            if (!reader.read(width_, code)) return false;
            if (code == kResetCode) break;
            if (code == kEndCode) return true;
            if (code == kWidenCode) {
                if (width_ >= 12) return false;
                ++width_;
                highestCode_ = static_cast<int16_t>(highestCode_ * 2 + 1);
                continue;
            }
            // A code not yet in the table is the previous string plus its
            // own first byte.
            bool unknown = code >= nextCode_;
            int c = unknown ? previous : code;
            int depth = 0;
            while (c >= 256) {
                if (depth >= kTableSlots || c >= kTableSlots) return false;
                stack_[depth++] = table_[c].suffix;
                c = table_[c].prefix;
            }
            stack_[depth++] = static_cast<uint8_t>(c);
            uint8_t stringFirst = static_cast<uint8_t>(c);
            int32_t stringLength = depth + (unknown ? 1 : 0);
            if (static_cast<int64_t>(out.position()) + stringLength > expandLimit_) return false;
            out.ensure(stringLength);
            while (depth > 0) out.put(stack_[--depth]);
            if (unknown) out.put(first);
            // A sound stream resets before the table fills.
            if (nextCode_ > kMaxCode) return false;
            table_[nextCode_].prefix = static_cast<uint16_t>(previous);
            table_[nextCode_].suffix = stringFirst;
            ++nextCode_;
            previous = code;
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
        auto* in = static_cast<const uint8_t*>(vlUseMemory(source));
        sourceInUse = true;
        out.begin();
        sound = decode(in, length, out);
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
