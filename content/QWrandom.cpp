/*
 * A linear congruential generator over one file-level state: seeding replaces it and each draw
 * advances it.
 */
#include "content/QWrandom.h"

namespace {

uint32_t x = 0;

}  // namespace

namespace QWrandom {

void seed(int32_t s) {
    x = static_cast<uint32_t>(s);
}

int32_t next() {
    x = x * 1103515245u + 12345u;
    return static_cast<int32_t>((x >> 16) & 0x7FFF);
}

uint32_t state() {
    return x;
}

}  // namespace QWrandom
