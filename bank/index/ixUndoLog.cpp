#include "bank/index/ixUndoLog.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bank/index/ixFileCore.h"
#include "bank/index/ixFormat.h"
#include "bank/index/ixCursor.h"
#include "bank/index/ixPool.h"
#include "system/QWsysFile.h"
#include "system/QWsysFolder.h"

namespace {

// The log as this program writes it: a checked head, then segments.
constexpr int kHeadSize = 32;
constexpr int kSegmentHead = 16;
constexpr uint8_t kHeadMagic[4] = {'I', 'X', 'U', 'J'};
constexpr uint8_t kSegmentMagic[4] = {'I', 'X', 'U', 'S'};
// The log as earlier versions wrote it: a 16-byte head, then images.
constexpr int kOldHeadSize = 16;
constexpr uint8_t kOldHeadMagic[4] = {'I', 'X', 'U', 'L'};
constexpr int kImageHead = 16;
constexpr int kImageSize = kImageHead + kIxBlockSize;
constexpr uint8_t kImageMagic[4] = {'I', 'X', 'U', 'I'};
// More images than a segment can hold is no segment.
constexpr uint32_t kMostImages = uint32_t(1) << 20;

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// FNV-1a, carried on from h over the bytes.
uint32_t fnv(uint32_t h, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}
constexpr uint32_t kFnvStart = 2166136261u;

uint32_t checkOf(uint32_t change, int32_t block, const uint8_t* bytes) {
    uint8_t numbers[8];
    put32(numbers, change);
    put32(numbers + 4, uint32_t(block));
    return fnv(fnv(kFnvStart, numbers, 8), bytes, kIxBlockSize);
}

// The file's length in whole blocks, rounded up so that cutting never
// takes a byte the file held; 0 when not known (or past the field).
uint32_t lengthInBlocks(int64_t length) {
    const int64_t blocks = (length + kIxBlockSize - 1) / kIxBlockSize;
    return length > 0 && blocks <= int64_t(UINT32_MAX) ? uint32_t(blocks) : 0;
}

void encodeHead(uint8_t* head, uint32_t change, bool running, int64_t length) {
    std::memset(head, 0, kHeadSize);
    std::memcpy(head, kHeadMagic, 4);
    put32(head + 4, change);
    put32(head + 8, running ? 1 : 0);
    put32(head + 12, lengthInBlocks(length));
    put32(head + kHeadSize - 4, fnv(kFnvStart, head, kHeadSize - 4));
}

// A segment's check: over its head's numbers and the check of each image.
uint32_t segmentCheck(const uint8_t* segment, uint32_t count) {
    uint32_t h = fnv(kFnvStart, segment, 12);
    for (uint32_t i = 0; i < count; ++i) h = fnv(h, segment + kSegmentHead + size_t(i) * kImageSize + 12, 4);
    return h;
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

// The log's bytes at offset; a failed call keeps the system's error.  The
// log is made at its first write, and its folder is flushed with its first
// flush, so that its name survives a power cut as its bytes do.
ixStatus writeLog(ixFile* f, int64_t offset, const uint8_t* bytes, uint32_t count) {
    ixUndoState& u = f->core->undo;
    if (u.handle == nullptr) {
        u.handle = qwsys::fileCreatePlain(u.path, qwsys::kAccessReadWrite);
        if (u.handle == nullptr) {
            f->systemError = qwsys::lastError();
            return kIxFileCallFailed;
        }
        u.folderOwed = true;
    }
    u.unflushed = true;
    uint32_t written = 0;
    if (!qwsys::fileWriteAt(u.handle, offset, bytes, count, &written) || written < count) {
        f->systemError = qwsys::lastError();
        return kIxWriteFailed;
    }
    return kIxOk;
}

// What the log holds reaches the disk: one flush before the first write of
// the index it protects, not one for each image.
ixStatus flushLog(ixFile* f) {
    ixUndoState& u = f->core->undo;
    if (!u.unflushed) return kIxOk;
    if (!qwsys::fileFlushData(u.handle) || (u.folderOwed && !qwsys::folderFlush(u.path))) {
        f->systemError = qwsys::lastError();
        return kIxFileCallFailed;
    }
    u.unflushed = false;
    u.folderOwed = false;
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

// The blocks into the log as one segment, after the segments already
// there, in one write; the first segment of a change goes with the head
// that starts it.  Nothing is flushed here (flushLog).
ixStatus saveBlocks(ixFile* f, const std::vector<int64_t>& blocks) {
    ixUndoState& u = f->core->undo;
    if (blocks.empty()) return kIxOk;
    const uint32_t change = u.running ? u.change : u.change + 1;
    const size_t head = u.running ? 0 : kHeadSize;
    std::vector<uint8_t> bytes(head + kSegmentHead + blocks.size() * kImageSize, 0);
    uint8_t* segment = bytes.data() + head;
    for (size_t i = 0; i < blocks.size(); ++i) {
        uint8_t* image = segment + kSegmentHead + i * kImageSize;
        ixStatus st = blockBytes(f, blocks[i], image + kImageHead);
        if (st != kIxOk) return st;
        std::memcpy(image, kImageMagic, 4);
        put32(image + 4, change);
        put32(image + 8, uint32_t(blocks[i]));
        put32(image + 12, checkOf(change, int32_t(blocks[i]), image + kImageHead));
    }
    std::memcpy(segment, kSegmentMagic, 4);
    put32(segment + 4, change);
    put32(segment + 8, uint32_t(blocks.size()));
    put32(segment + 12, segmentCheck(segment, uint32_t(blocks.size())));
    if (!u.running) encodeHead(bytes.data(), change, true, u.length);
    const int64_t at = u.running ? u.end : 0;
    ixStatus st = writeLog(f, at, bytes.data(), uint32_t(bytes.size()));
    if (st != kIxOk) return st;
    if (!u.running) {
        u.change = change;
        u.running = true;
        u.images = 0;
    }
    u.end = at + int64_t(bytes.size());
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
    u.end = 0;
    u.saved.clear();
    u.held.clear();
    u.limit = int64_t(f->core->header.highWater) + 1;
    // The file is whole: its length now is the one a take-back returns to.
    const int64_t size = qwsys::fileSize(f->core->handle);
    u.length = size > 0 ? size : 0;
}

// What a log's bytes hold of the change they say runs: its images, and the
// index file's length when it began.  A log of this program counts its
// segments up to the first that is not whole: a segment reaches the disk
// before any write it protects, so one that did not was never followed by
// its writes.  A head that does not check is no change running.
struct RunningChange {
    std::vector<const uint8_t*> images;
    int64_t length = 0;  // 0: not known, the file keeps its length
};

bool imageChecks(const uint8_t* image, uint32_t change) {
    const int32_t block = int32_t(get32(image + 8));
    return std::memcmp(image, kImageMagic, 4) == 0 && get32(image + 4) == change && block >= 0 &&
           get32(image + 12) == checkOf(change, block, image + kImageHead);
}

RunningChange runningSegments(const std::vector<uint8_t>& log, bool endedToo) {
    RunningChange running;
    const uint8_t* head = log.data();
    if (log.size() < size_t(kHeadSize) || (get32(head + 8) != 1 && !endedToo) ||
        get32(head + kHeadSize - 4) != fnv(kFnvStart, head, kHeadSize - 4))
        return running;
    const uint32_t change = get32(head + 4);
    std::vector<const uint8_t*> images;
    size_t at = kHeadSize;
    while (at + kSegmentHead <= log.size()) {
        const uint8_t* segment = log.data() + at;
        const uint32_t count = get32(segment + 8);
        if (std::memcmp(segment, kSegmentMagic, 4) != 0 || get32(segment + 4) != change || count == 0 ||
            count > kMostImages || (log.size() - at - kSegmentHead) / kImageSize < count ||
            get32(segment + 12) != segmentCheck(segment, count))
            break;
        bool whole = true;
        for (uint32_t i = 0; i < count && whole; ++i)
            whole = imageChecks(segment + kSegmentHead + size_t(i) * kImageSize, change);
        if (!whole) break;
        for (uint32_t i = 0; i < count; ++i) images.push_back(segment + kSegmentHead + size_t(i) * kImageSize);
        at += kSegmentHead + size_t(count) * kImageSize;
    }
    running.images = std::move(images);
    running.length = int64_t(get32(head + 12)) * kIxBlockSize;
    return running;
}

// A log of an earlier version: its images up to the first that is not
// whole.  It was never flushed, so it says nothing of how many images a
// power cut kept: the file is cut back to the length it gives only beside
// images (a head alone may be all that stayed of a change that ended).
RunningChange runningOldLog(const std::vector<uint8_t>& log, bool endedToo) {
    RunningChange running;
    if (get32(log.data() + 8) != 1 && !endedToo) return running;
    const uint32_t change = get32(log.data() + 4);
    for (size_t at = kOldHeadSize; at + kImageSize <= log.size(); at += kImageSize) {
        if (!imageChecks(log.data() + at, change)) break;
        running.images.push_back(log.data() + at);
    }
    if (!running.images.empty()) running.length = int64_t(get32(log.data() + 12)) * kIxBlockSize;
    return running;
}

// endedToo: the change is known to run (this opening's own), whatever its
// head says: a head marked ended whose flush then failed still has images
// to give back.
RunningChange runningChange(const std::vector<uint8_t>& log, bool endedToo = false) {
    if (log.size() >= size_t(kHeadSize) && std::memcmp(log.data(), kHeadMagic, 4) == 0)
        return runningSegments(log, endedToo);
    if (log.size() >= size_t(kOldHeadSize) && std::memcmp(log.data(), kOldHeadMagic, 4) == 0)
        return runningOldLog(log, endedToo);
    return {};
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

bool ixUndoLogPending(std::string_view logPath) {
    if (qwsys::fileKind(logPath) != qwsys::FileKind::Regular) return false;
    std::vector<uint8_t> log;
    if (qwsys::readWholeFile(logPath, log, int64_t(1) << 31, qwsys::kShareRead) != qwsys::ReadWhole::kOk) return true;
    const RunningChange change = runningChange(log);
    return !change.images.empty() || change.length > 0;
}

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

ixStatus ixUndoSaveKept(ixFile* f, bool header) {
    ixUndoState& u = f->core->undo;
    header = header && !isSaved(u, 0);
    if (u.path.empty() || (u.held.empty() && !header)) return kIxOk;
    if (u.stopped != kIxOk) return ixUndoStoppedStatus(f);
    std::vector<int64_t> blocks;
    blocks.reserve(u.held.size() + 1);
    if (header) blocks.push_back(0);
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
    // nothing there; past the file's end they make it longer, which a
    // take-back cuts off and an open cuts off where no log says more.
    if (bytes != nullptr && offset / kIxBlockSize >= u.limit) {
        const auto* b = static_cast<const uint8_t*>(bytes);
        if (std::all_of(b, b + count, [](uint8_t x) { return x == 0; })) return kIxOk;
    }
    // The blocks not saved yet go to the log in one write.
    std::vector<int64_t> blocks;
    const int64_t last = (offset + count - 1) / kIxBlockSize;
    for (int64_t block = offset / kIxBlockSize; block <= last; ++block)
        if (!isSaved(u, block)) blocks.push_back(block);
    ixStatus st = saveBlocks(f, blocks);
    // A block the disk did not give stays unwritten and may be tried
    // again; a log that cannot be written stops the change.
    if (st != kIxOk) {
        if (!ixReadFault(st)) ixUndoFailed(f, st);
        return st;
    }
    // Nothing the log protects reaches the index before the log is on the disk.
    st = flushLog(f);
    if (st != kIxOk) ixUndoFailed(f, st);
    return st;
}

ixStatus ixUndoSettled(ixFile* f) {
    ixUndoState& u = f->core->undo;
    if (u.path.empty()) return kIxOk;
    if (u.stopped != kIxOk) return ixUndoStoppedStatus(f);
    if (u.running) {
        uint8_t head[kHeadSize];
        encodeHead(head, u.change, false, u.length);
        // A log that cannot say so keeps its change: the next open undoes
        // it.  The end is on the disk before the change is called done.
        ixStatus st = writeLog(f, 0, head, kHeadSize);
        if (st == kIxOk) st = flushLog(f);
        if (st != kIxOk) return ixUndoFailed(f, st), st;
    }
    startAfresh(f);
    return kIxOk;
}

void ixUndoClose(ixFile* f, bool whole) {
    ixUndoState& u = f->core->undo;
    if (u.handle != nullptr) static_cast<void>(qwsys::fileClose(u.handle));  // read again at the next open, which reports it
    u.handle = nullptr;
    // A log whose change ended undoes nothing: its end is on the disk, so
    // the delete needs no flush of its own.
    if (!u.path.empty() && whole && !u.running) static_cast<void>(qwsys::fileDelete(u.path));  // see above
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
        log.resize(size_t(u.end));
        uint32_t got = 0;
        if (!qwsys::fileReadAt(u.handle, 0, log.data(), uint32_t(log.size()), &got) || got < log.size()) {
            f->systemError = qwsys::lastError();
            return ixUndoFailed(f, kIxReadFailed), kIxReadFailed;
        }
        change = runningChange(log, true);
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
    const qwsys::FileKind kind = qwsys::fileKind(logPath);
    if (kind == qwsys::FileKind::Missing) return kIxOk;
    std::vector<uint8_t> log;
    if (kind == qwsys::FileKind::Other) {
        // A pipe or a folder of the log's name is nothing the engine wrote,
        // and reading it could wait for ever: the bank is not opened for
        // writing beside it.
        *systemError = qwsys::kErrNotAFile;
        return kIxCannotOpen;
    }
    // A link of the log's name is nothing the engine wrote either (it makes
    // its log a file of the bank's folder): it goes, and nothing is read
    // through it.
    if (kind == qwsys::FileKind::Regular) {
        const qwsys::ReadWhole read = qwsys::readWholeFile(logPath, log, int64_t(1) << 31, qwsys::kShareNone);
        if (read != qwsys::ReadWhole::kOk) {
            *systemError = qwsys::lastError();
            return read == qwsys::ReadWhole::kCannotOpen ? kIxCannotOpen : kIxReadFailed;
        }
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
    // The log goes only once the index holds the blocks; its name goes
    // from the disk before the next change makes a new one.
    if (!qwsys::fileDelete(logPath) || !qwsys::folderFlush(logPath)) {
        *systemError = qwsys::lastError();
        return kIxFileCallFailed;
    }
    return kIxOk;
}
