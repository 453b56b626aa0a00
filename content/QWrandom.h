// The program's one pseudo-random sequence, used for every shuffle and pick
// (question orders of printed versions, choice scrambling, automatic
// selection).  Stored seeds replay those orders, so the sequence must stay
// exactly this one: x = x * 1103515245 + 12345 (mod 2^32), each draw giving
// bits 16-30 of the new state.  Nothing seeds it implicitly; every user
// seeds it before drawing.
#pragma once

#include <cstdint>

namespace QWrandom {

constexpr int32_t kRange = 32768;  // draws lie in 0..kRange-1

// The state takes the seed's bit pattern.
void seed(int32_t seed);
// A seed as a test or version record stores it: sign-widened (0x8000 seeds
// with 0xFFFF8000).
inline void seedStored(int16_t stored) {
    seed(static_cast<int32_t>(stored));
}
// The next draw, 0..32767.
int32_t next();
// The state, for callers that keep their place in the sequence.
uint32_t state();

}  // namespace QWrandom
