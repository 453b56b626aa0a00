// Byte streams over memory references and platform files.
//
// The stored-format reader and writer move bytes through a vlIoProc:
// (data, verb, position in/out, length in/out, file reference) -> 0 or an
// error code whose low 16 bits are not zero.  Verbs:
//   0  read or write length bytes at position through the buffer data;
//      the position advances by the length
//   1  the same with data naming a memory reference (a read first sets the
//      reference's count to the length)
//   2  store the stream's size into the int32_t that data points to
//   3  nothing beyond positioning
//   4  (sink) end the stream at position
//   5  store the underlying target (here the memory reference) into data
#pragma once

#include <cstdint>

#include "system/QWsysFile.h"
#include "richtext/core/vlMemory.h"

using vlIoProc = int32_t (*)(void* data, uint16_t verb, int32_t* position, int32_t* length, vlMemRef file);

enum vlIoVerb : uint16_t {
    vlIoBytes = 0,
    vlIoMemRef = 1,
    vlIoSize = 2,
    vlIoPosition = 3,
    vlIoSetEnd = 4,
    vlIoTarget = 5,
};

// A sink over a memory reference of 1-byte records.  A write at a position
// inside the stream overwrites and extends it; at or beyond its end the bytes
// are appended at the end.  Raises 256 when the stream cannot grow.
int32_t vlMemoryWriteProc(void* data, uint16_t verb, int32_t* position, int32_t* length, vlMemRef file);
// A source over a memory reference of 1-byte records.  A read never goes past
// the end of the stream: it copies what there is, sets the length to what was
// copied and returns -1 when that is less than was asked.
int32_t vlMemoryReadProc(void* data, uint16_t verb, int32_t* position, int32_t* length, vlMemRef file);

// File procedures on platform file handles, at the current position.
// 0 when at least one byte was read, else -1.
[[nodiscard]] int32_t vlReadFile(qwsys::FileHandle file, int32_t length, void* buffer);
// 0 when every byte was written, else -1.
[[nodiscard]] int32_t vlWriteFile(qwsys::FileHandle file, int32_t length, const void* buffer);
// Ends the file at the offset; 0, or -1 when that failed.
[[nodiscard]] int32_t vlSetFileEnd(qwsys::FileHandle file, int32_t offset);
