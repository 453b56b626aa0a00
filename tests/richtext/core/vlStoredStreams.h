// Building and taking apart stored-format bytes in tests.
#pragma once

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "richtext/core/vlMemory.h"
#include "richtext/core/vlStoredFormat.h"

namespace vlStoredTest {

using Bytes = std::string;

// Bytes given as numbers.
inline Bytes b(std::initializer_list<int> bytes) {
    Bytes s;
    for (int c : bytes) s += static_cast<char>(c);
    return s;
}

// A record: its 20 header characters, then the data.
inline Bytes record(int16_t key, const Bytes& data, int32_t aux) {
    char header[vlRecordHeaderSize];
    vlFormatRecordHeader(header, key, static_cast<uint32_t>(data.size()), aux);
    return Bytes(header, sizeof header) + data;
}

// A packed byte block.
inline Bytes block(const Bytes& bytes) {
    char length[16];
    std::snprintf(length, sizeof length, "%X", static_cast<unsigned>(bytes.size()));
    return Bytes(1, '\0') + length + "," + bytes;
}

// The stream header record: 0x01 "77AA" 0x03 under FFFF0000000600030002.
inline const Bytes kMagic = b({1, '7', '7', 'A', 'A', 3});
inline const Bytes kStreamHeader = record(vlKeyStreamHeader, kMagic, vlStoredVersion);

// A byte reference of exactly the bytes, so that reading past them is caught
// by the address sanitizer.
inline vlMemRef memoryOf(vlMemGlobals* g, const Bytes& bytes) {
    vlMemRef ref = vlNewMemory(g, 1, static_cast<int32_t>(bytes.size()), 0, 0);
    if (!bytes.empty()) std::memcpy(vlUseMemory(ref), bytes.data(), bytes.size());
    vlUnuseMemory(ref);
    return ref;
}

inline Bytes bytesOf(vlMemRef ref) {
    Bytes s(static_cast<const char*>(vlUseMemory(ref)), static_cast<size_t>(vlGetMemoryCount(ref)));
    vlUnuseMemory(ref);
    return s;
}

}  // namespace vlStoredTest
