/*
 * Turns numbers and byte blocks into the compact record data of a stored document and back.
 * Packing appends to a memory reference held in use from vlBeginPack until vlEndPack or
 * vlAbandonPack, with the last value and the current repeat run kept in vlPackState. Unpacking
 * mirrors this: vlUnpackState carries the read position, the previous value and the repeats still
 * owed, so values must be asked for in the order they were packed. Record headers are handled
 * apart, as fixed-width hexadecimal text.
 */
#include "richtext/core/vlStoredFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "richtext/core/vlError.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

int hexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An optional '-' and upper-case hexadecimal digits, never past `limit`
// bytes.  Returns the bytes used; the value wraps like a 32-bit register.
int32_t parseHexBounded(const uint8_t* text, int32_t limit, int32_t* value) {
    int32_t used = 0;
    bool negative = false;
    if (limit > 0 && text[0] == '-') {
        negative = true;
        used = 1;
    }
    uint32_t number = 0;
    for (; used < limit; ++used) {
        int d = hexDigit(text[used]);
        // Lower-case letters end the number here, although getHex accepts them in headers.
        if (d < 0) break;
        number = (number << 4) | static_cast<uint32_t>(d);
    }
    // Negating as unsigned avoids signed overflow for 80000000. The text "-1F" uses 3 bytes and
    // gives -31.
    if (negative) number = 0u - number;
    *value = static_cast<int32_t>(number);
    return used;
}

// Fills from the last digit backwards, so short values get leading zeros: 0x1F in 4 digits is
// 001F. No terminator is written.
void putHex(char* out, uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = kHexDigits[value & 0xF];
        value >>= 4;
    }
}

bool getHex(const char* in, int digits, uint32_t* value) {
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        uint8_t c = static_cast<uint8_t>(in[i]);
        int d = hexDigit(c);
        if (d < 0 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (d < 0) return false;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    *value = v;
    return true;
}

// --- Packing helpers ---

void growPack(vlPackState* s, int32_t by) {
    // The sum is taken in 64 bits so that it cannot wrap before the limit is tested.
    int64_t room = static_cast<int64_t>(s->room) + by;
    if (room > INT32_MAX) vlRaiseError(vlGetMemoryGlobals(s->out), vlErrNoMemory, reinterpret_cast<intptr_t>(s->out));
    // The reference may move while it grows: give the use up meanwhile.
    vlUnuseMemory(s->out);
    // Null marks the use as given up. If the resize raises, vlAbandonPack sees it and does not
    // release the reference a second time.
    s->records = nullptr;
    vlSetMemoryCount(s->out, static_cast<int32_t>(room));
    s->records = static_cast<uint8_t*>(vlUseMemory(s->out));
    s->room = static_cast<int32_t>(room);
}

void ensureRoom(vlPackState* s, int32_t need, int32_t growBy) {
    // Grows only once, so growBy must be at least need, as it is in the calls here.
    if (s->room - s->written < need) growPack(s, growBy);
}

// A repeat byte, joining the run of equal repeat bytes written just before
// it when there is one: from the third on the run is the code with the run
// flag and a count byte.  Compressing as the record grows spares a second
// pass over every byte of it when it is closed.  The caller has made room.
void packRepeat(vlPackState* s, uint8_t code) {
    uint8_t* p = s->records;
    // A run takes one byte per repeat up to two, and two bytes (code and count) from three on.
    const int32_t runEnd = s->runAt + (s->runLength >= 3 ? 2 : s->runLength);
    // A new run starts after 127 repeats, on another size code, or when something else was written
    // since, which shows as runEnd differing from written.
    if (s->runLength == 0 || s->runLength == 127 || s->runCode != code || runEnd != s->written) {
        s->runAt = s->written;
        s->runLength = 1;
        s->runCode = code;
        p[s->written++] = code;
    } else if (++s->runLength == 3) {
        // The third repeat rewrites the two plain bytes in place, so the record does not grow: 81
        // 81 and one more 81 become C1 03.
        p[s->runAt] = static_cast<uint8_t>(code | vlCodeRunFlag);
        p[s->runAt + 1] = 3;
        s->written = s->runAt + 2;
    } else if (s->runLength > 3) {
        p[s->runAt + 1] = static_cast<uint8_t>(s->runLength);
    } else {
        p[s->written++] = code;
    }
}

// --- Unpacking helpers ---

void consume(vlUnpackState* s, int32_t n) {
    s->read += n;
    s->left -= n;
    s->bytesRead += n;
}

// The length of the byte block at the read position (which holds 0x00), the
// bytes its header takes, clamped to the bytes that follow the header.
int32_t blockLength(const uint8_t* p, int32_t left, int32_t* headerBytes) {
    int32_t n = 0;
    int32_t used = 1 + parseHexBounded(p + 1, left - 1, &n);
    // A header cut off by the end of the record has no comma to skip; the test keeps used within
    // left.
    if (used < left) ++used;  // the comma
    if (n < 0) n = 0;
    // A stored length is only a claim. If it says 5 and 2 bytes follow the comma, the block is 2
    // bytes long.
    n = std::min(n, left - used);
    *headerBytes = used;
    return n;
}

}  // namespace

// --- Record headers ----------------------------------------------------------------

void vlFormatRecordHeader(char out[vlRecordHeaderSize], int16_t key, uint32_t length, int32_t aux) {
    putHex(out, static_cast<uint16_t>(key), 4);
    putHex(out + 4, length, 8);
    putHex(out + 12, static_cast<uint32_t>(aux), 8);
}

bool vlParseRecordHeader(const char in[vlRecordHeaderSize], int16_t* key, uint32_t* length, int32_t* aux) {
    uint32_t k = 0, n = 0, a = 0;
    // The outputs are written only after all three fields have parsed, so a damaged header leaves
    // them untouched.
    if (!getHex(in, 4, &k) || !getHex(in + 4, 8, &n) || !getHex(in + 12, 8, &a)) return false;
    if (key != nullptr) *key = static_cast<int16_t>(static_cast<uint16_t>(k));
    if (length != nullptr) *length = n;
    if (aux != nullptr) *aux = static_cast<int32_t>(a);
    return true;
}

// --- Packing -----------------------------------------------------------------------

void vlBeginPack(vlPackState* state, vlMemRef out) {
    *state = vlPackState{};
    state->out = out;
    state->room = vlGetMemoryByteSize(out);
    state->records = static_cast<uint8_t*>(vlUseMemory(out));
}

void vlPackDetail::packNumber(vlPackState* s, int16_t size, int32_t value) {
    // The longest number takes 10 bytes: the size code, a minus sign and 8 digits. Growing by 300
    // spares a resize for each number.
    ensureRoom(s, 10, 300);
    // lastSize 0 keeps a first value of 0 from matching the cleared lastValue, so it is written
    // out in full. Only values are compared; the repeat byte carries its own size code.
    if (s->lastSize != 0 && value == s->lastValue) {
        packRepeat(s, static_cast<uint8_t>(vlCodeRepeatFlag | size));
    } else {
        uint8_t* p = s->records + s->written;
        *p++ = static_cast<uint8_t>(size);
        uint32_t magnitude = static_cast<uint32_t>(value);
        if (value < 0) {
            *p++ = '-';
            magnitude = 0u - magnitude;
        }
        // The digits are written from the last, where the count of them puts it.
        const int digits = magnitude == 0 ? 1 : (35 - std::countl_zero(magnitude)) / 4;
        // For 0x1F, countl_zero gives 27 and (35 - 27) / 4 gives 2 digits, so p[1] gets F and p[0]
        // gets 1.
        for (int i = digits - 1; i >= 0; --i, magnitude >>= 4) p[i] = static_cast<uint8_t>(kHexDigits[magnitude & 0xF]);
        s->written = static_cast<int32_t>(p + digits - s->records);
    }
    s->lastSize = size;
    s->lastValue = value;
}

void vlPackNumbers(vlPackState* s, const void* values, int32_t count, int16_t size) {
    for (int32_t i = 0; i < count; ++i) {
        int32_t v = size == vlSize16 ? static_cast<const int16_t*>(values)[i] : static_cast<const int32_t*>(values)[i];
        vlPackNumber(s, size, v);
    }
}

void vlPackUnsigned16(vlPackState* s, const uint16_t* values, int32_t count) {
    // Widening from unsigned keeps 0xFFFF as 65535, packed as FFFF and not as -1.
    for (int32_t i = 0; i < count; ++i) vlPackNumber(s, vlSize16, values[i]);
}

void vlPackBytes(vlPackState* s, const void* data, int32_t length) {
    if (length <= 0) return;
    // Checked against the larger of the two sums below, so neither can overflow.
    if (static_cast<int64_t>(length) + 311 > INT32_MAX)
        vlRaiseError(vlGetMemoryGlobals(s->out), vlErrNoMemory, reinterpret_cast<intptr_t>(s->out));
    ensureRoom(s, length + 11, length + 311);
    uint8_t* p = s->records + s->written;
    *p++ = vlCodeBlock;
    char digits[8];
    int n = 0;
    uint32_t v = static_cast<uint32_t>(length);
    // The digits come out lowest first and are then copied in reverse: a length of 26 is stored as
    // "1A,".
    do {
        digits[n++] = kHexDigits[v & 0xF];
        v >>= 4;
    } while (v != 0);
    while (n > 0) *p++ = static_cast<uint8_t>(digits[--n]);
    *p++ = ',';
    std::memcpy(p, data, static_cast<size_t>(length));
    p += length;
    s->written = static_cast<int32_t>(p - s->records);
}

int32_t vlEndPack(vlPackState* s) {
    int32_t size = 0;
    // An empty record gets no end byte, so its size stays 0.
    if (s->written > 0) {
        ensureRoom(s, 1, 1);
        s->records[s->written++] = vlCodeEnd;
        size = s->written;
    }
    vlUnuseMemory(s->out);
    s->records = nullptr;
    // Cuts off the spare room that growing left behind.
    vlSetMemoryCount(s->out, size);
    s->written = size;
    return size;
}

void vlAbandonPack(vlPackState* s) {
    if (s->records != nullptr) vlUnuseMemory(s->out);
    s->records = nullptr;
}

// --- Unpacking ---------------------------------------------------------------------

void vlBeginUnpack(vlUnpackState* s, vlMemRef data, int32_t start) {
    *s = vlUnpackState{};
    s->data = data;
    s->start = start;
    s->bytesRead = start;
    // With null data, left stays 0 and number reads return 0.
    if (data == nullptr) return;
    auto* bytes = static_cast<uint8_t*>(vlUseMemory(data));
    int32_t size = vlGetMemoryByteSize(data);
    if (start < 0 || start > size) start = size;
    s->read = bytes + start;
    s->left = size - start;
}

void vlEndUnpack(vlUnpackState* s) {
    if (s->data != nullptr) vlUnuseMemory(s->data);
    s->data = nullptr;
    s->read = nullptr;
    s->left = 0;
}

bool vlUnpackHasValues(const vlUnpackState* s) {
    return s->left > 0 || s->pending > 0;
}

int32_t vlUnpackNumber(vlUnpackState* s) {
    if (s->pending > 0) {
        --s->pending;
        return s->lastValue;
    }
    if (s->left <= 0) return 0;
    uint8_t c = *s->read;
    int16_t low = static_cast<int16_t>(c & 0xF);
    // A block or end byte is not consumed, so asking again returns 0 again until the block is read
    // by other means. The remembered value becomes 0 too.
    if (low != vlSize16 && low != vlSize32) {
        s->lastSize = low;
        s->lastValue = 0;
        return 0;
    }
    consume(s, 1);
    int32_t value = s->lastValue;
    if ((c & vlCodeRepeatFlag) != 0) {
        if ((c & vlCodeRunFlag) != 0 && s->left > 0) {
            // The count includes the repeat returned by this call: C1 05 gives the value now and
            // leaves 4 pending. A count of 0 makes pending -1, which the tests here treat as none.
            s->pending = *s->read - 1;
            consume(s, 1);
        }
    } else {
        consume(s, parseHexBounded(s->read, s->left, &value));
    }
    s->lastSize = low;
    s->lastValue = value;
    return value;
}

void vlUnpackNumbers(vlUnpackState* s, void* out, int32_t count, int16_t size) {
    for (int32_t i = 0; i < count; ++i) {
        // Once the values run out this yields 0, so the rest of the array is filled with zeros.
        int32_t v = vlUnpackNumber(s);
        if (size == vlSize16)
            static_cast<int16_t*>(out)[i] = static_cast<int16_t>(v);
        else
            static_cast<int32_t*>(out)[i] = v;
    }
}

bool vlUnpackAtBlock(const vlUnpackState* s) {
    // Repeats still owed come before whatever stands at the read position, so a block is not next
    // until they are used up.
    return s->pending <= 0 && s->left > 0 && *s->read == vlCodeBlock;
}

int32_t vlPeekBlockLength(const vlUnpackState* s) {
    if (!vlUnpackAtBlock(s)) return -1;
    int32_t headerBytes = 0;
    return blockLength(s->read, s->left, &headerBytes);
}

int32_t vlUnpackBytes(vlUnpackState* s, void* buffer, int32_t capacity) {
    if (!vlUnpackAtBlock(s)) return 0;
    int32_t headerBytes = 0;
    int32_t n = blockLength(s->read, s->left, &headerBytes);
    consume(s, headerBytes);
    int32_t copied = std::min(n, std::max(capacity, 0));
    if (copied > 0) std::memcpy(buffer, s->read, static_cast<size_t>(copied));
    // The whole block is passed over, even the part that did not fit, so the next read starts at
    // the following value.
    consume(s, n);
    return copied;
}

int32_t vlUnpackBytesToMemory(vlUnpackState* s, vlMemRef ref) {
    if (!vlUnpackAtBlock(s)) return 0;
    int32_t headerBytes = 0;
    int32_t n = blockLength(s->read, s->left, &headerBytes);
    consume(s, headerBytes);
    // A record size of 0 is taken as 1 to keep the division below valid. Rounding up makes 10
    // bytes in 4-byte records take 3 records.
    uint16_t recordSize = std::max<uint16_t>(vlGetMemoryRecordSize(ref), 1);
    vlSetMemoryCount(ref, static_cast<int32_t>((static_cast<int64_t>(n) + recordSize - 1) / recordSize));
    if (n > 0) {
        std::memcpy(vlUseMemory(ref), s->read, static_cast<size_t>(n));
        vlUnuseMemory(ref);
    }
    consume(s, n);
    return n;
}

int32_t vlMeasureRest(vlUnpackState* state) {
    auto sizeBytes = [](int32_t code) { return code == vlSize16 ? 2 : code == vlSize32 ? 4 : 0; };
    int64_t total = 0;
    // Owed repeats have left the byte stream already, so they are added before the walk, which
    // moves its own copies of the position.
    if (state->pending > 0) total += static_cast<int64_t>(state->pending) * sizeBytes(state->lastSize);
    uint8_t* p = state->read;
    int32_t left = state->left;
    while (left > 0) {
        uint8_t c = *p;
        int low = c & 0xF;
        if (c == vlCodeBlock) {
            int32_t headerBytes = 0;
            int32_t n = blockLength(p, left, &headerBytes);
            total += n;
            p += headerBytes + n;
            left -= headerBytes + n;
        } else if (low == vlSize16 || low == vlSize32) {
            ++p;
            --left;
            int64_t count = 1;
            if ((c & vlCodeRepeatFlag) != 0) {
                if ((c & vlCodeRunFlag) != 0 && left > 0) {
                    // The count stands for the whole run: C2 05 adds 5 times 4, or 20 bytes.
                    count = *p;
                    ++p;
                    --left;
                }
            } else {
                int32_t value = 0;
                int32_t used = parseHexBounded(p, left, &value);
                p += used;
                left -= used;
            }
            total += count * sizeBytes(low);
        } else {
            // This changes the record's data itself, so later reads also find an end byte here.
            if (low != vlCodeEnd) *p = vlCodeEnd;
            break;
        }
    }
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

void vlReadBudget::charge(int64_t bytes) {
    // Tested before subtracting, so a charge that is too large leaves the budget as it was. A
    // charge equal to what is left still passes.
    if (bytes > left) vlRaiseError(mem, vlErrBadStream, 0);
    left -= bytes;
}
