// The renumbering of a bank's key words or difficulty names after their list
// was edited: for each old number k (1-52) the number questions that carry k
// are to carry from now on.  Built by the list's dialog, applied to every
// question of the bank by the bank store.
#pragma once

#include <cstdint>

constexpr int kMaxNames = 52;       // names in one list
constexpr int kMaxNameLength = 47;  // characters of one name
constexpr int kNameRemapEntries = kMaxNames + 1;

struct QWnameRemap {
    static constexpr int16_t kKeep = -1;  // questions keep the number
    static constexpr int16_t kNone = 0;   // questions lose the name

    // Entry k for old number k; entry 0 is never read.  Every entry starts as kKeep.
    int16_t entries[kNameRemapEntries];

    QWnameRemap();
    int16_t& operator[](int k) { return entries[k]; }
    int16_t operator[](int k) const { return entries[k]; }

    // The byte a question stores for a name after the remap: 0 (no name), a
    // number beyond the table or one whose entry says keep stays as it is.
    uint8_t apply(uint8_t stored) const;
};
