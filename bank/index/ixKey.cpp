/*
 * Measures, byte-swaps and compares index keys by type code. A search key enters through
 * ixHoldKey, which measures it and brings it into the file's byte order, or through
 * ixHoldStoredKey, which takes bytes already in that order. ixCompareKeys then reads both keys in
 * the file's order, so neither has to be swapped for each comparison. Compound keys are walked
 * sub-key by sub-key, and the swap and the comparison both rely on ixBoundedKeyLength to find
 * where each sub-key ends.
 */
#include "bank/index/ixKey.h"

#include <algorithm>
#include <cstring>

#include "bank/index/ixFormat.h"

bool ixTypeCompares(int type) { return (type >= 0 && type <= 10) || (type >= 16 && type <= 20); }

namespace {

// These types start with a count byte that does not count itself, so a key takes key[0] + 1 bytes.
bool lengthPrefixed(int type) { return type == kIxKeyBytes || type == kIxKeyCompound || (type >= 16 && type <= 20); }

// Bytes of the fixed-size types; 0 for the types without a stored form.
int fixedLength(int type) {
    switch (type) {
        case kIxKeyInt32:
        case kIxKeyLong:
        case kIxKeyFloat: return 4;
        case kIxKeyInt16:
        case kIxKeyUInt16: return 2;
        case kIxKeyDouble: return 8;
        case kIxKeyBinary6: return 6;
        default: return 0;
    }
}

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Only < is used, so a NaN fails both tests and gives 0.
template <typename T>
int order(T a, T b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

// Byte i of a string key, 0 past its end.
uint8_t at(const uint8_t* s, int length, int i) { return i < length ? s[i] : 0; }

enum class LetterCase { Kept, Folded };

// The loop runs one step past the longer key, where at() gives 0 for both, so a missing NUL acts
// as if it were there: "AB" against "ABC" meets 0 against 'C' at i = 2 and gives -1.
int compareStrings(const uint8_t* a, int aLength, const uint8_t* b, int bLength, LetterCase letters) {
    int limit = std::max(aLength, bLength);
    for (int i = 0; i <= limit; ++i) {
        uint8_t ca = at(a, aLength, i), cb = at(b, bLength, i);
        int va = ca, vb = cb;
        if (letters == LetterCase::Folded) {
            // a-z fold to A-Z; bytes from 128 count as their signed value.
            va = ca >= 128 ? int(int8_t(ca)) : (ca >= 'a' && ca <= 'z' ? ca - 32 : ca);
            vb = cb >= 128 ? int(int8_t(cb)) : (cb >= 'a' && cb <= 'z' ? cb - 32 : cb);
        }
        if (va != vb) return va < vb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

// Each count is cut to the bytes really present. The common bytes decide first, then the length:
// {2,'A','B'} against {3,'A','B','C'} ties over two bytes, and order(2, 3) gives -1.
int compareCounted(const uint8_t* a, int aLength, const uint8_t* b, int bLength) {
    int la = aLength > 0 ? std::min<int>(a[0], aLength - 1) : 0;
    int lb = bLength > 0 ? std::min<int>(b[0], bLength - 1) : 0;
    int common = std::min(la, lb);
    int r = common > 0 ? std::memcmp(a + 1, b + 1, common) : 0;
    if (r != 0) return sign(r);
    return order(la, lb);
}

int compareCompound(const ixKeyElement* elements, const uint8_t* a, int aLength, const uint8_t* b, int bLength,
                    bool big) {
    if (elements == nullptr) return compareCounted(a, aLength, b, bLength);
    int remA = aLength > 0 ? std::min<int>(a[0], aLength - 1) : 0;
    int remB = bLength > 0 ? std::min<int>(b[0], bLength - 1) : 0;
    const uint8_t* pa = a + 1;
    const uint8_t* pb = b + 1;
    for (int e = 0; e <= kIxMaxKey && elements[e].type != kIxElementEnd; ++e) {
        // Running out on either side counts as equal, so a compound key holding only the leading
        // sub-keys matches each key that begins with them.
        if (remA <= 0 || remB <= 0) return 0;
        // A nested compound sub-key has no list of its own: its bytes decide.
        int type = elements[e].type == kIxKeyCompound ? kIxKeyBytes : elements[e].type;
        int la = ixBoundedKeyLength(type, pa, remA);
        int lb = ixBoundedKeyLength(type, pb, remB);
        if (la < 0 || lb < 0) return 0;
        int r = ixCompareKeys(type, nullptr, pa, la, pb, lb, big);
        if (r != 0) return elements[e].descending ? -r : r;
        // Each side moves by its own length, since strings and counted sub-keys may differ in size
        // and still compare equal, as when only letter case differs.
        pa += la;
        pb += lb;
        remA -= la;
        remB -= lb;
    }
    return 0;
}

void reverse(uint8_t* p, int n) { std::reverse(p, p + n); }

}  // namespace

int ixBoundedKeyLength(int type, const uint8_t* key, int room) {
    if (room < 0) return -1;
    if (type == kIxKeyString || type == kIxKeyStringNoCase) {
        const void* nul = std::memchr(key, 0, static_cast<size_t>(room));
        return nul ? int(static_cast<const uint8_t*>(nul) - key) + 1 : -1;
    }
    if (lengthPrefixed(type)) {
        if (room < 1) return -1;
        int n = key[0] + 1;
        return n <= room ? n : -1;
    }
    int n = fixedLength(type);
    return n <= room ? n : -1;
}

// Unlike ixBoundedKeyLength this has no limit to stop at: the caller must pass a complete key, its
// NUL or count byte included.
int ixCallerKeyLength(int type, const uint8_t* key) {
    if (type == kIxKeyString || type == kIxKeyStringNoCase)
        return int(std::strlen(reinterpret_cast<const char*>(key))) + 1;
    if (lengthPrefixed(type)) return key[0] + 1;
    return fixedLength(type);
}

// One byte is enough for these types: the NUL of an empty string, or a count byte of 0.
int ixZeroKeyLength(int type) {
    if (type == kIxKeyString || type == kIxKeyStringNoCase || lengthPrefixed(type)) return 1;
    return fixedLength(type);
}

// Applying it twice restores the key. Strings, counted bytes and the six-byte binary type stay as
// they are; sub-key lengths come from NULs, count bytes or fixed sizes, which swapping leaves
// alone, so the walk works in both directions.
void ixSwapKey(int type, const ixKeyElement* elements, uint8_t* key, int length) {
    if ((type == kIxKeyInt32 || type == kIxKeyLong || type == kIxKeyFloat) && length >= 4) {
        // The common keys: one reversal of four bytes.
        uint32_t v;
        std::memcpy(&v, key, 4);
        v = __builtin_bswap32(v);
        std::memcpy(key, &v, 4);
        return;
    }
    if (type == kIxKeyCompound) {
        if (elements == nullptr || length < 1) return;
        int rem = std::min<int>(key[0], length - 1);
        uint8_t* p = key + 1;
        for (int e = 0; e <= kIxMaxKey && elements[e].type != kIxElementEnd && rem > 0; ++e) {
            int sub = elements[e].type == kIxKeyCompound ? kIxKeyBytes : elements[e].type;
            int n = ixBoundedKeyLength(sub, p, rem);
            // A sub-key that does not fit the remaining bytes ends the walk; those before it stay
            // swapped.
            if (n < 0) return;
            ixSwapKey(sub, nullptr, p, n);
            p += n;
            rem -= n;
        }
        return;
    }
    switch (type) {
        case kIxKeyInt32:
        case kIxKeyLong:
        case kIxKeyFloat:
        case kIxKeyInt16:
        case kIxKeyUInt16:
        case kIxKeyDouble:
            if (length >= fixedLength(type)) reverse(key, fixedLength(type));
            break;
        default: break;
    }
}

int ixCompareKeys(int type, const ixKeyElement* elements, const uint8_t* a, int aLength, const uint8_t* b,
                  int bLength, bool big) {
    int need = fixedLength(type);
    // A fixed-size key that is too short is ordered by length alone, which keeps the reads below
    // inside both keys.
    if (need > 0 && (aLength < need || bLength < need)) return order(aLength, bLength);
    switch (type) {
        case kIxKeyString: return compareStrings(a, aLength, b, bLength, LetterCase::Kept);
        case kIxKeyStringNoCase: return compareStrings(a, aLength, b, bLength, LetterCase::Folded);
        case kIxKeyInt32:
        case kIxKeyLong: return order(ixGet32(a, big), ixGet32(b, big));
        case kIxKeyInt16: return order(ixGet16(a, big), ixGet16(b, big));
        // Without the casts 0xFFFF would read as -1 and sort below 1 instead of above it.
        case kIxKeyUInt16: return order(uint16_t(ixGet16(a, big)), uint16_t(ixGet16(b, big)));
        case kIxKeyFloat: {
            uint32_t ua = uint32_t(ixGet32(a, big)), ub = uint32_t(ixGet32(b, big));
            float fa, fb;
            std::memcpy(&fa, &ua, 4);
            std::memcpy(&fb, &ub, 4);
            return order(fa, fb);
        }
        case kIxKeyDouble: {
            uint64_t ua = 0, ub = 0;
            for (int i = 0; i < 8; ++i) {
                // Builds the value from its most significant byte down: a[0] first in a big-endian
                // file, a[7] first otherwise.
                ua = ua << 8 | a[big ? i : 7 - i];
                ub = ub << 8 | b[big ? i : 7 - i];
            }
            double da, db;
            std::memcpy(&da, &ua, 8);
            std::memcpy(&db, &ub, 8);
            return order(da, db);
        }
        case kIxKeyCompound: return compareCompound(elements, a, aLength, b, bLength, big);
        case kIxKeyBinary6: return sign(std::memcmp(a, b, 6));
        default:
            if (lengthPrefixed(type)) return compareCounted(a, aLength, b, bLength);
            return 0;
    }
}

// The holder's bytes point into its own buffer or, for strings, at the caller's memory, which must
// then outlive the holder's use. A plain copy of a holder would still point into the first one's
// buffer.
void ixHoldKey(const ixFile* f, int k, const void* key, ixKeyHolder& out) {
    int type = ixTypeCode(f->core->header.keyTypes[k]);
    if (key == nullptr) {
        std::memset(out.buffer, 0, sizeof out.buffer);
        out.bytes = out.buffer;
        out.length = ixZeroKeyLength(type);
        return;
    }
    const auto* p = static_cast<const uint8_t*>(key);
    if (type == kIxKeyInt32 || type == kIxKeyLong) {
        // The common keys: four bytes, in the file's order at once.
        uint32_t v;
        std::memcpy(&v, p, 4);
        if (f->core->header.bigEndian != ixMachineBigEndian()) v = __builtin_bswap32(v);
        std::memcpy(out.buffer, &v, 4);
        out.length = 4;
        out.bytes = out.buffer;
        return;
    }
    out.length = ixCallerKeyLength(type, p);
    if (type == kIxKeyString || type == kIxKeyStringNoCase) {
        out.bytes = p;  // no byte order applies; may be longer than any stored key
        return;
    }
    // The longest case is a count byte of 255 plus its 255 bytes, 256 in all, which just fills the
    // buffer.
    std::memcpy(out.buffer, p, static_cast<size_t>(out.length));
    if (f->core->header.bigEndian != ixMachineBigEndian()) ixSwapKey(type, f->core->elements[k], out.buffer, out.length);
    out.bytes = out.buffer;
}

// Does no swapping and no length check: length must not exceed the buffer's 256 bytes.
void ixHoldStoredKey(const uint8_t* key, int length, ixKeyHolder& out) {
    std::memcpy(out.buffer, key, static_cast<size_t>(length));
    out.bytes = out.buffer;
    out.length = length;
}
