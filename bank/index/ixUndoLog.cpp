#include "bank/index/ixUndoLog.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bank/index/ixFileCore.h"
#include "bank/index/ixFormat.h"
#include "bank/index/ixCursor.h"
#include "bank/index/ixPool.h"
#include "system/QWsysFile.h"

namespace {

constexpr int kHeadSize = 16;
constexpr int kImageHead = 16;
constexpr int kImageSize = kImageHead + kIxBlockSize;
constexpr uint8_t kHeadMagic[4] = {'I', 'X', 'U', 'L'};
constexpr uint8_t kImageMagic[4] = {'I', 'X', 'U', 'I'};

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

uint32_t checkOf(uint32_t change, int32_t block, const uint8_t* bytes) {
    uint32_t h = 2166136261u;
    const auto mix = [&h](uint8_t b) { h = (h ^ b) * 16777619u; };
    for (int i = 0; i < 4; ++i) mix(uint8_t(change >> (24 - 8 * i)));
    for (int i = 0; i < 4; ++i) mix(uint8_t(uint32_t(block) >> (24 - 8 * i)));
    for (int i = 0; i < kIxBlockSize; ++i) mix(bytes[i]);
    return h;
}

// The file's length in whole blocks, rounded up so that cutting never
// takes a byte the file held; 0 when not known (or past the field).
uint32_t lengthInBlocks(int64_t length) {
    const int64_t blocks = (length + kIxBlockSize - 1) / kIxBlockSize;
    return length > 0 && blocks <= int64_t(UINT32_MAX) ? uint32_t(blocks) : 0;
}

void encodeHead(uint8_t* head, uint32_t change, bool running, int64_t length) {
    std::memcpy(head, kHeadMagic, 4);
    put32(head + 4, change);
    put32(head + 8, running ? 1 : 0);
    put32(head + 12, lengthInBlocks(length));
}

bool isSaved(const ixUndoState& u, int64_t block) {
    const size_t word = size_t(block) / 64;
    return word < u.saved.size() && (u.saved[word] >> (block % 64) & 1) != 0;
}

void markSaved(ixUndoState& u, int64_t block) {
    const size_t word = size_t(block) / 64;
    if (word >= u.saved.size()) u.saved.resize(word + 1, 0);
    u.saved[word] |= uint64_t(1) << (block % 64);
}

// The log's bytes at offset; a failed call keeps the system's error.
ixStatus writeLog(ixFile* f, int64_t offset, const uint8_t* bytes, uint32_t count) {
    ixUndoState& u = f->core->undo;
    if (u.handle == nullptr) {
        u.handle = qwsys::fileCreateAlways(u.path, qwsys::kAccessReadWrite, qwsys::kShareNone);
        if (u.handle == nullptr) {
            f->systemError = qwsys::lastError();
            return kIxFileCallFailed;
        }
    }
    uint32_t written = 0;
    if (!qwsys::fileWriteAt(u.handle, offset, bytes, count, &written) || written < count) {
        f->systemError = qwsys::lastError();
        return kIxWriteFailed;
    }
    return kIxOk;
}

// Block b as the index file holds it now, into an image's bytes: the header
// as it was last read or written, a block above the high-water mark as the
// zeros it holds there, any other as the pool handed it over (else as the
// file's mapping, the node cache or the file holds it).
ixStatus blockBytes(ixFile* f, int64_t block, uint8_t* to) {
    ixUndoState& u = f->core->undo;
    if (block == 0) {
        std::memcpy(to, u.diskHeader, kIxHeaderRecord);
    } else if (block < u.limit) {
        if (const auto kept = u.held.find(block); kept != u.held.end()) {
            std::memcpy(to, kept->second.data(), kIxBlockSize);
        } else {
            ixNode old;
            ixStatus st = ixPeekFileNode(f, int32_t(block - 1), old);
            if (st != kIxOk) return st;
            ixEncodeNode(old, to, f->core->header.bigEndian);
        }
    }
    return kIxOk;
}

// The blocks into the log in one write, after the images already there; the
// first image of a change goes with the head that starts it.
ixStatus saveBlocks(ixFile* f, const std::vector<int64_t>& blocks) {
    ixUndoState& u = f->core->undo;
    const uint32_t change = u.running ? u.change : u.change + 1;
    const size_t head = u.running ? 0 : kHeadSize;
    std::vector<uint8_t> bytes(head + blocks.size() * kImageSize, 0);
    for (size_t i = 0; i < blocks.size(); ++i) {
        uint8_t* image = bytes.data() + head + i * kImageSize;
        ixStatus st = blockBytes(f, blocks[i], image + kImageHead);
        if (st != kIxOk) return st;
        std::memcpy(image, kImageMagic, 4);
        put32(image + 4, change);
        put32(image + 8, uint32_t(blocks[i]));
        put32(image + 12, checkOf(change, int32_t(blocks[i]), image + kImageHead));
    }
    if (!u.running) encodeHead(bytes.data(), change, true, u.length);
    const int64_t at = u.running ? kHeadSize + int64_t(u.images) * kImageSize : 0;
    ixStatus st = writeLog(f, at, bytes.data(), uint32_t(bytes.size()));
    if (st != kIxOk) return st;
    if (!u.running) {
        u.change = change;
        u.running = true;
        u.images = 0;
    }
    u.images += int32_t(blocks.size());
    for (int64_t block : blocks) {
        markSaved(u, block);
        u.held.erase(block);
    }
    return kIxOk;
}

// The change is over: nothing saved, every block of the tree may be saved.
void startAfresh(ixFile* f) {
    ixUndoState& u = f->core->undo;
    u.running = false;
    u.images = 0;
    u.saved.clear();
    u.held.clear();
    u.limit = int64_t(f->core->header.highWater) + 1;
    // The file is whole: its length now is the one a take-back returns to.
    const int64_t size = qwsys::fileSize(f->core->handle);
    u.length = size > 0 ? size : 0;
}

// What a log's bytes hold of the change they say runs: its images, up to
// the first that is not whole, and the index file's length when it began.
struct RunningChange {
    std::vector<const uint8_t*> images;
    int64_t length = 0;  // 0: not known, the file keeps its length
};

RunningChange runningChange(const std::vector<uint8_t>& log) {
    RunningChange running;
    if (log.size() < size_t(kHeadSize) || std::memcmp(log.data(), kHeadMagic, 4) != 0 || get32(log.data() + 8) != 1)
        return running;
    running.length = int64_t(get32(log.data() + 12)) * kIxBlockSize;
    std::vector<const uint8_t*>& images = running.images;
    const uint32_t change = get32(log.data() + 4);
    for (size_t at = kHeadSize; at + kImageSize <= log.size(); at += kImageSize) {
        const uint8_t* image = log.data() + at;
        const int32_t block = int32_t(get32(image + 8));
        if (std::memcmp(image, kImageMagic, 4) != 0 || get32(image + 4) != change || block < 0 ||
            get32(image + 12) != checkOf(change, block, image + kImageHead))
            break;
        images.push_back(image);
    }
    return running;
}

// The saved blocks back into the index, last first, what the change added
// past the file's end (length, when known) cut off, and the index flushed.
bool writeImagesBack(qwsys::FileHandle index, const std::vector<const uint8_t*>& images, int64_t length) {
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        uint32_t written = 0;
        const int64_t at = int64_t(get32(*it + 8)) * kIxBlockSize;
        // Of block 0 only the header record is ever written.
        const uint32_t count = at == 0 ? kIxHeaderRecord : kIxBlockSize;
        if (!qwsys::fileWriteAt(index, at, *it + kImageHead, count, &written) || written < count) return false;
    }
    const int64_t size = length > 0 ? qwsys::fileSize(index) : 0;
    if (size < 0) return false;
    const bool cut = size > length;
    if (cut && (qwsys::fileSeek(index, length, qwsys::kSeekBegin) < 0 || !qwsys::fileSetEnd(index))) return false;
    return (images.empty() && !cut) || qwsys::fileFlushData(index);
}

}  // namespace

void ixKeepUndoLog(ixFile* f, std::string_view logPath) {
    ixUndoClose(f, true);
    f->core->undo.path = std::string(logPath);
    f->core->undo.change = 0;
    // The header as the open read it.
    ixEncodeHeader(f->core->header, f->core->undo.diskHeader);
    startAfresh(f);
}

bool ixUndoWantsNode(const ixFile* f, int32_t n) {
    const ixUndoState& u = f->core->undo;
    const int64_t block = int64_t(n) + 1;
    return !u.path.empty() && u.stopped == kIxOk && block < u.limit && !isSaved(u, block) && !u.held.contains(block);
}

void ixUndoKeepNode(ixFile* f, int32_t n, const ixNode& old) {
    ixEncodeNode(old, f->core->undo.held[int64_t(n) + 1].data(), f->core->header.bigEndian);
}

ixStatus ixUndoSaveKept(ixFile* f) {
    ixUndoState& u = f->core->undo;
    if (u.path.empty() || u.held.empty()) return kIxOk;
    if (u.stopped != kIxOk) return ixUndoStoppedStatus(f);
    std::vector<int64_t> blocks;
    blocks.reserve(u.held.size());
    for (const auto& kept : u.held) blocks.push_back(kept.first);
    std::sort(blocks.begin(), blocks.end());
    ixStatus st = saveBlocks(f, blocks);
    if (st != kIxOk) ixUndoFailed(f, st);
    return st;
}

void ixUndoHeaderWritten(ixFile* f, const uint8_t* record) {
    std::memcpy(f->core->undo.diskHeader, record, kIxHeaderRecord);
}

bool ixUndoStopped(const ixFile* f) { return f->core->undo.stopped != kIxOk; }

void ixUndoFailed(ixFile* f, ixStatus failure) {
    ixUndoState& u = f->core->undo;
    if (u.path.empty() || u.stopped != kIxOk) return;
    u.stopped = failure;
    u.stoppedError = f->systemError;
}

ixStatus ixUndoStoppedStatus(ixFile* f) {
    f->systemError = f->core->undo.stoppedError;
    return f->core->undo.stopped;
}

ixStatus ixUndoBeforeWrite(ixFile* f, int64_t offset, uint32_t count, const void* bytes) {
    ixUndoState& u = f->core->undo;
    if (u.path.empty() || count == 0 || offset < 0) return kIxOk;
    if (u.stopped != kIxOk) return ixUndoStoppedStatus(f);
    // Zeros written above the high-water mark (the file's growth) change
    // nothing there; past the file's end a take-back cuts them off, for
    // which the log's head, with the length, must be there first.
    if (bytes != nullptr && offset / kIxBlockSize >= u.limit) {
        const auto* b = static_cast<const uint8_t*>(bytes);
        if (std::all_of(b, b + count, [](uint8_t x) { return x == 0; })) {
            if (u.running || u.length == 0 || offset + count <= u.length) return kIxOk;
            ixStatus st = saveBlocks(f, {});
            if (st != kIxOk) ixUndoFailed(f, st);
            return st;
        }
    }
    // The blocks not saved yet go to the log in one write.
    std::vector<int64_t> blocks;
    const int64_t last = (offset + count - 1) / kIxBlockSize;
    for (int64_t block = offset / kIxBlockSize; block <= last; ++block)
        if (!isSaved(u, block)) blocks.push_back(block);
    if (blocks.empty()) return kIxOk;
    ixStatus st = saveBlocks(f, blocks);
    // A block the disk did not give stays unwritten and may be tried
    // again; a log that cannot be written stops the change.
    if (st != kIxOk && !ixReadFault(st)) ixUndoFailed(f, st);
    return st;
}

ixStatus ixUndoSettled(ixFile* f) {
    ixUndoState& u = f->core->undo;
    if (u.path.empty()) return kIxOk;
    if (u.stopped != kIxOk) return ixUndoStoppedStatus(f);
    if (u.running) {
        uint8_t head[kHeadSize];
        encodeHead(head, u.change, false, u.length);
        // A log that cannot say so keeps its change: the next open undoes it.
        ixStatus st = writeLog(f, 0, head, kHeadSize);
        if (st != kIxOk) return ixUndoFailed(f, st), st;
    }
    startAfresh(f);
    return kIxOk;
}

void ixUndoClose(ixFile* f, bool whole) {
    ixUndoState& u = f->core->undo;
    if (u.handle != nullptr) static_cast<void>(qwsys::fileClose(u.handle));  // read again at the next open, which reports it
    u.handle = nullptr;
    if (!u.path.empty() && whole && !u.running) static_cast<void>(qwsys::fileDelete(u.path));  // a log whose change ended undoes nothing
    u = ixUndoState{};
}

ixStatus ixUndoChange(ixFile* f) {
    ixUndoState& u = f->core->undo;
    if (u.path.empty()) return kIxOk;
    // What the pool and the cache hold of the change goes unwritten.
    ixForgetFile(f);
    ixResetCursors(f);
    f->core->headerDirty = false;
    f->core->grown = false;
    // Writes a failure stopped may go again if the disk is back.
    u.stopped = kIxOk;
    std::vector<uint8_t> log;
    RunningChange change;
    if (u.running) {
        log.resize(size_t(kHeadSize) + size_t(u.images) * kImageSize);
        uint32_t got = 0;
        if (!qwsys::fileReadAt(u.handle, 0, log.data(), uint32_t(log.size()), &got) || got < log.size()) {
            f->systemError = qwsys::lastError();
            return ixUndoFailed(f, kIxReadFailed), kIxReadFailed;
        }
        change = runningChange(log);
    }
    // The length the change found is known here to the byte.
    if (!writeImagesBack(f->core->handle, change.images, u.length)) {
        f->systemError = qwsys::lastError();
        return ixUndoFailed(f, kIxWriteFailed), kIxWriteFailed;
    }
    ixStatus st = ixReadHeader(f, f->core->header);
    if (st != kIxOk) return ixUndoFailed(f, st), st;
    ixEncodeHeader(f->core->header, u.diskHeader);
    return ixUndoSettled(f);
}

ixStatus ixRollBackUndoLog(std::string_view indexPath, std::string_view logPath, int* restored,
                           uint32_t* systemError) {
    *restored = 0;
    uint32_t ignored = 0;
    if (systemError == nullptr) systemError = &ignored;
    if (!qwsys::fileExists(logPath)) return kIxOk;
    std::vector<uint8_t> log;
    const qwsys::ReadWhole read = qwsys::readWholeFile(logPath, log, int64_t(1) << 31, qwsys::kShareNone);
    if (read != qwsys::ReadWhole::kOk) {
        *systemError = qwsys::lastError();
        return read == qwsys::ReadWhole::kCannotOpen ? kIxCannotOpen : kIxReadFailed;
    }
    const RunningChange change = runningChange(log);
    if (!change.images.empty() || change.length > 0) {
        qwsys::FileHandle index = qwsys::fileOpenExisting(indexPath, qwsys::kAccessReadWrite, qwsys::kShareNone);
        if (index == nullptr) {
            *systemError = qwsys::lastError();
            return kIxCannotOpen;
        }
        ixStatus st = writeImagesBack(index, change.images, change.length) ? kIxOk : kIxWriteFailed;
        if (st != kIxOk) *systemError = qwsys::lastError();
        const bool closed = qwsys::fileClose(index);
        if (st == kIxOk && !closed) {
            *systemError = qwsys::lastError();
            st = kIxFileCallFailed;
        }
        // The log stays until its blocks are surely back: writing them again is harmless.
        if (st != kIxOk) return st;
        *restored = int(change.images.size());
    }
    if (!qwsys::fileDelete(logPath)) {
        *systemError = qwsys::lastError();
        return kIxFileCallFailed;
    }
    return kIxOk;
}
