// Field-by-field coding of the bank's big-endian records.  Every record of
// the data file and every data part of an index record goes through these;
// nothing is ever written as a raw in-memory struct.
#pragma once

#include <cstdint>

namespace qwbe {

inline uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline int16_t get16(const uint8_t* p) { return static_cast<int16_t>(getU16(p)); }
inline uint32_t getU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}
inline int32_t get32(const uint8_t* p) { return static_cast<int32_t>(getU32(p)); }

inline void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void put16(uint8_t* p, int16_t v) { put16(p, static_cast<uint16_t>(v)); }
inline void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
inline void put32(uint8_t* p, int32_t v) { put32(p, static_cast<uint32_t>(v)); }

// Little-endian: the one field of the bank header kept in the machine's own
// order, and the test file, which is little-endian throughout.
inline uint16_t getLEU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline int16_t getLE16(const uint8_t* p) { return static_cast<int16_t>(getLEU16(p)); }
inline int32_t getLE32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline void putLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLE16(uint8_t* p, int16_t v) { putLE16(p, static_cast<uint16_t>(v)); }
inline void putLE32(uint8_t* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

}  // namespace qwbe

// Records that exist in both orders (element tables: big-endian in a bank,
// little-endian in a test; test files written on either machine) take the
// order as an argument.
enum class QWbyteOrder : uint8_t { big, little };

namespace qwbe {

inline int16_t get16(const uint8_t* p, QWbyteOrder o) { return o == QWbyteOrder::big ? get16(p) : getLE16(p); }
inline uint16_t getU16(const uint8_t* p, QWbyteOrder o) { return o == QWbyteOrder::big ? getU16(p) : getLEU16(p); }
inline int32_t get32(const uint8_t* p, QWbyteOrder o) { return o == QWbyteOrder::big ? get32(p) : getLE32(p); }
inline void put16(uint8_t* p, int16_t v, QWbyteOrder o) { o == QWbyteOrder::big ? put16(p, v) : putLE16(p, v); }
inline void put16(uint8_t* p, uint16_t v, QWbyteOrder o) { o == QWbyteOrder::big ? put16(p, v) : putLE16(p, v); }
inline void put32(uint8_t* p, int32_t v, QWbyteOrder o) { o == QWbyteOrder::big ? put32(p, v) : putLE32(p, v); }

}  // namespace qwbe
