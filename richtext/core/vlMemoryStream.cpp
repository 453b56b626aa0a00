/*
 * Moves bytes between a caller's buffer or memory reference and either a growable memory block or
 * a platform file. The two block procedures share one shape: a switch answers the verbs that move
 * no data, and the rest fall through to the copy. They keep no state of their own, since the
 * caller holds the position and gets back the advanced position and the length really moved.
 * Blocks are locked only around the copy, after any resizing, because growing needs them out of
 * use.
 */
#include "richtext/core/vlMemoryStream.h"

#include <algorithm>
#include <cstring>

#include "richtext/core/vlError.h"

int32_t vlMemoryWriteProc(void* data, uint16_t verb, int32_t* position, int32_t* length, vlMemRef file) {
    switch (verb) {
        case vlIoPosition:
            return 0;
        case vlIoSetEnd:
            vlSetMemoryCount(file, std::max(*position, 0));
            return 0;
        case vlIoSize:
            *static_cast<int32_t*>(data) = vlGetMemoryCount(file);
            return 0;
        case vlIoTarget:
            *static_cast<vlMemRef*>(data) = file;
            return 0;
        default:
            break;
    }
    int32_t n = std::max(*length, 0);
    vlMemRef from = verb == vlIoMemRef ? static_cast<vlMemRef>(data) : nullptr;
    // Keeps the copy inside the source block: asked for 100 bytes from a 40-byte reference, it
    // writes 40 and reports 40.
    if (from != nullptr) n = std::min(n, vlGetMemoryByteSize(from));
    int32_t size = vlGetMemoryCount(file);
    // With 10 bytes stored, position 4 overwrites from 4, while 15 or -1 appends at 10. The 64-bit
    // type lets the limit test below see a sum past INT32_MAX.
    int64_t at = *position >= 0 && *position < size ? *position : size;
    if (at + n > INT32_MAX) vlRaiseError(vlGetMemoryGlobals(file), vlErrNoMemory, reinterpret_cast<intptr_t>(file));
    if (at + n > size) {
        // Written a piece at a time: the room grows geometrically, so that
        // each byte is copied a bounded number of times.
        vlReserveMemory(file, static_cast<int32_t>(at + n));
        vlSetMemoryCount(file, static_cast<int32_t>(at + n));
    }
    char* to = static_cast<char*>(vlUseMemory(file)) + at;
    if (from != nullptr) {
        std::memcpy(to, vlUseMemory(from), static_cast<size_t>(n));
        vlUnuseMemory(from);
    } else if (n > 0) {
        std::memcpy(to, data, static_cast<size_t>(n));
    }
    vlUnuseMemory(file);
    *position = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(*position) + n, INT32_MAX));
    *length = n;
    return 0;
}

int32_t vlMemoryReadProc(void* data, uint16_t verb, int32_t* position, int32_t* length, vlMemRef file) {
    switch (verb) {
        case vlIoPosition:
            return 0;
        case vlIoTarget:
            *static_cast<vlMemRef*>(data) = file;
            return 0;
        case vlIoSize:
            *static_cast<int32_t*>(data) = vlGetMemoryByteSize(file);
            return 0;
        default:
            break;
    }
    int32_t size = vlGetMemoryByteSize(file);
    int32_t wanted = std::max(*length, 0);
    // With 10 bytes stored, position 7 and 5 wanted, 3 are copied and -1 is returned.
    int32_t available = *position >= 0 && *position < size ? size - *position : 0;
    int32_t n = std::min(wanted, available);
    if (verb == vlIoMemRef) {
        auto* into = static_cast<vlMemRef>(data);
        // Runs even when n is 0, so a read at the end empties the target.
        vlSetMemoryCount(into, n);
        if (n > 0) {
            const char* from = static_cast<const char*>(vlUseMemory(file)) + *position;
            std::memcpy(vlUseMemory(into), from, static_cast<size_t>(n));
            vlUnuseMemory(into);
            vlUnuseMemory(file);
        }
    } else if (n > 0) {
        std::memcpy(data, static_cast<const char*>(vlUseMemory(file)) + *position, static_cast<size_t>(n));
        vlUnuseMemory(file);
    }
    *position += n;
    *length = n;
    return n < wanted ? -1 : 0;
}

int32_t vlReadFile(qwsys::FileHandle file, int32_t length, void* buffer) {
    uint32_t got = 0;
    if (length <= 0) return -1;
    if (!qwsys::fileRead(file, buffer, static_cast<uint32_t>(length), &got)) return -1;
    // A short read still succeeds: with 30 bytes left, asking for 100 returns 0.
    return got > 0 ? 0 : -1;
}

int32_t vlWriteFile(qwsys::FileHandle file, int32_t length, const void* buffer) {
    uint32_t written = 0;
    if (length < 0) return -1;
    if (!qwsys::fileWrite(file, buffer, static_cast<uint32_t>(length), &written)) return -1;
    return written == static_cast<uint32_t>(length) ? 0 : -1;
}

int32_t vlSetFileEnd(qwsys::FileHandle file, int32_t offset) {
    // The end is set without an offset, so the seek must come first.
    if (qwsys::fileSeek(file, offset, qwsys::kSeekBegin) < 0) return -1;
    return qwsys::fileSetEnd(file) ? 0 : -1;
}
