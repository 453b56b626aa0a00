// Key types: how a key value is stored, how long it is, which of its bytes
// follow the file's byte order, and how two values compare.
#pragma once

#include <cstdint>

#include "bank/index/ixFileCore.h"

inline int ixTypeCode(uint8_t typeByte) { return typeByte & 31; }

// Types 11 to 15 and above 20 have neither a stored form nor a comparison.
bool ixTypeCompares(int type);

// Length of a key stored in `room` bytes; -1 when it does not fit there
// (a string without its NUL, a length byte pointing past the room).
int ixBoundedKeyLength(int type, const uint8_t* key, int room);

// Length of a caller's key; strings are measured up to their NUL.
int ixCallerKeyLength(int type, const uint8_t* key);

// Length of the all-zero key of a type (the key ixFirst searches with).
int ixZeroKeyLength(int type);

// Reverses the numeric parts of a key in place (between the machine's order
// and a file of the other order).  Compound keys go sub-key by sub-key.
void ixSwapKey(int type, const ixKeyElement* elements, uint8_t* key, int length);

// Compares two keys, both in a file's order: -1, 0 or 1 as a is below,
// equal to or above b.  Unordered floating values compare equal.
int ixCompareKeys(int type, const ixKeyElement* elements, const uint8_t* a, int aLength, const uint8_t* b,
                  int bLength, bool big);

// A key ready for searching: in the file's order, held here or (strings,
// which no byte order touches) at the caller's bytes.
struct ixKeyHolder {
    const uint8_t* bytes = nullptr;
    int length = 0;
    uint8_t buffer[256];  // only its first `length` bytes are ever read
};

// Takes a caller's key (native order; null = the all-zero key) of key number
// k of an open file.
void ixHoldKey(const ixFile* f, int k, const void* key, ixKeyHolder& out);
// Takes a key already in the file's order (a cursor's saved key).
void ixHoldStoredKey(const uint8_t* key, int length, ixKeyHolder& out);
