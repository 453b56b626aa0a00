#include "bank/index/ixUndoLog.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>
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
// The segment that finishes a change: its images, then the checks of the
// bytes every block the change wrote ends with, and the file's length.
constexpr uint8_t kFinishMagic[4] = {'I', 'X', 'U', 'F'};
constexpr int kFinishHead = 12;   // uint32 count of checks, uint64 the file's bytes
constexpr int kFinishEntry = 12;  // uint32 block number, uint64 check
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

void put64(uint8_t* p, uint64_t v) {
    put32(p, uint32_t(v >> 32));
    put32(p + 4, uint32_t(v));
}
uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) << 32 | get32(p + 4); }

// A block's bytes as a change leaves them (of block 0 the header record):
// FNV-1a in 64 bits over its 8-byte words, each read little-endian.
uint64_t newCheckOf(int64_t block, const uint8_t* bytes) {
    const size_t count = block == 0 ? kIxHeaderRecord : kIxBlockSize;
    uint64_t h = 14695981039346656037ull;
    for (size_t at = 0; at < count; at += 8) {
        uint64_t word = 0;
        for (int i = 7; i >= 0; --i) word = word << 8 | bytes[at + size_t(i)];
        h = (h ^ word) * 1099511628211ull;
    }
    return h;
}

// What the finishing segment records: each block's check, and the length.
struct Finish {
    std::vector<std::pair<int64_t, uint64_t>> checks;
    int64_t length = 0;
};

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

// A segment's check: over its head's numbers and the check of each image,
// and a finishing segment's table (tableBytes of it after the images).
uint32_t segmentCheck(const uint8_t* segment, uint32_t count, size_t tableBytes = 0) {
    uint32_t h = fnv(kFnvStart, segment, 12);
    for (uint32_t i = 0; i < count; ++i) h = fnv(h, segment + kSegmentHead + size_t(i) * kImageSize + 12, 4);
    return fnv(h, segment + kSegmentHead + size_t(count) * kImageSize, tableBytes);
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
// the index it protects, not one for each image.  A flush the caller asked
// to go along (ixUndoFlushAlong) runs meanwhile: the disk waits for both
// at once.  The system error stays the log's when both fail.
ixStatus flushLog(ixFile* f) {
    ixUndoState& u = f->core->undo;
    std::function<bool()> along = std::move(u.along);
    u.along = nullptr;
    bool alongDone = true;
    if (!u.unflushed) return along && !along() ? kIxFileCallFailed : kIxOk;
    const bool flushed = along ? qwsys::fileFlushDataWhile(u.handle, [&] { alongDone = along(); })
                               : qwsys::fileFlushData(u.handle);
    if (!flushed || (u.folderOwed && !qwsys::folderFlush(u.path))) {
        f->systemError = qwsys::lastError();
        return kIxFileCallFailed;
    }
    u.unflushed = false;
    u.folderOwed = false;
    return alongDone ? kIxOk : kIxFileCallFailed;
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
ixStatus saveBlocks(ixFile* f, const std::vector<int64_t>& blocks, const Finish* finish = nullptr) {
    ixUndoState& u = f->core->undo;
    if (blocks.empty() && finish == nullptr) return kIxOk;
    const uint32_t change = u.running ? u.change : u.change + 1;
    const size_t head = u.running ? 0 : kHeadSize;
    const size_t table = finish == nullptr ? 0 : kFinishHead + finish->checks.size() * kFinishEntry;
    std::vector<uint8_t> bytes(head + kSegmentHead + blocks.size() * kImageSize + table, 0);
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
    if (finish != nullptr) {
        uint8_t* at = segment + kSegmentHead + blocks.size() * kImageSize;
        put32(at, uint32_t(finish->checks.size()));
        put64(at + 4, uint64_t(finish->length));
        at += kFinishHead;
        for (const auto& [block, check] : finish->checks) {
            put32(at, uint32_t(block));
            put64(at + 4, check);
            at += kFinishEntry;
        }
    }
    std::memcpy(segment, finish != nullptr ? kFinishMagic : kSegmentMagic, 4);
    put32(segment + 4, change);
    put32(segment + 8, uint32_t(blocks.size()));
    put32(segment + 12, segmentCheck(segment, uint32_t(blocks.size()), table));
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
    u.newChecks.clear();
    u.finishing = false;
    u.finishHolds = false;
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
    // The last segment, when it finished the change: what the index holds
    // once the change reached it whole.
    std::optional<Finish> finished;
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
        const bool finishing = std::memcmp(segment, kFinishMagic, 4) == 0;
        if ((!finishing && std::memcmp(segment, kSegmentMagic, 4) != 0) || get32(segment + 4) != change ||
            (count == 0 && !finishing) || count > kMostImages ||
            (log.size() - at - kSegmentHead) / kImageSize < count)
            break;
        const size_t tableAt = at + kSegmentHead + size_t(count) * kImageSize;
        size_t table = 0;
        if (finishing) {
            if (log.size() - tableAt < size_t(kFinishHead)) break;
            const uint32_t checks = get32(log.data() + tableAt);
            if (checks > kMostImages || (log.size() - tableAt - kFinishHead) / kFinishEntry < checks) break;
            table = kFinishHead + size_t(checks) * kFinishEntry;
        }
        if (get32(segment + 12) != segmentCheck(segment, count, table)) break;
        bool whole = true;
        for (uint32_t i = 0; i < count && whole; ++i)
            whole = imageChecks(segment + kSegmentHead + size_t(i) * kImageSize, change);
        if (!whole) break;
        for (uint32_t i = 0; i < count; ++i) images.push_back(segment + kSegmentHead + size_t(i) * kImageSize);
        running.finished.reset();
        if (finishing) {
            const uint8_t* t = log.data() + tableAt;
            Finish done;
            done.length = int64_t(get64(t + 4));
            for (size_t i = kFinishHead; i < table; i += kFinishEntry)
                done.checks.emplace_back(int64_t(get32(t + i)), get64(t + i + 4));
            running.finished = std::move(done);
        }
        at = tableAt + table;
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

// Whether the index holds every block as the finished change left it, at
// the length it left: the change reached it whole, and its undo must not
// be applied.  Anything else (a page torn or never written, a length not
// reached) leaves the change to be taken back.
bool finishedOnDisk(qwsys::FileHandle index, const Finish& finish) {
    if (qwsys::fileSize(index) != finish.length) return false;
    uint8_t bytes[kIxBlockSize];
    for (const auto& [block, check] : finish.checks) {
        const uint32_t count = block == 0 ? kIxHeaderRecord : kIxBlockSize;
        uint32_t got = 0;
        if (!qwsys::fileReadAt(index, block * kIxBlockSize, bytes, count, &got) || got < count ||
            newCheckOf(block, bytes) != check)
            return false;
    }
    return true;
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
        // it.  The end is on the disk before the change is called done:
        // after a finishing segment whose checks all the writes matched,
        // the index's flush put it there (the next open finds the change
        // whole); else the head's flush does.
        ixStatus st = writeLog(f, 0, head, kHeadSize);
        if (st == kIxOk && !(u.finishing && u.finishHolds)) st = flushLog(f);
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
    // The take-back's end is flushed: its log does not tell it finished.
    u.finishing = false;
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
        // A change that reached the index whole stays; what a killed
        // process left of it in the system's cache goes to the disk before
        // the log goes.
        const bool finished = change.finished && finishedOnDisk(index, *change.finished);
        ixStatus st = kIxOk;
        if (finished ? !qwsys::fileFlushData(index) : !writeImagesBack(index, change.images, change.length))
            st = kIxWriteFailed;
        if (st != kIxOk) *systemError = qwsys::lastError();
        const bool closed = qwsys::fileClose(index);
        if (st == kIxOk && !closed) {
            *systemError = qwsys::lastError();
            st = kIxFileCallFailed;
        }
        // The log stays until its blocks are surely back: writing them again is harmless.
        if (st != kIxOk) return st;
        *restored = finished ? 0 : int(change.images.size());
    }
    // The log goes only once the index holds the blocks; its name goes
    // from the disk before the next change makes a new one.
    if (!qwsys::fileDelete(logPath) || !qwsys::folderFlush(logPath)) {
        *systemError = qwsys::lastError();
        return kIxFileCallFailed;
    }
    return kIxOk;
}

bool ixUndoTracksWrites(const ixFile* f) { return f->core->undo.running && f->core->undo.stopped == kIxOk; }

void ixUndoWritten(ixFile* f, int64_t offset, uint32_t count, const void* bytes) {
    ixUndoState& u = f->core->undo;
    if (!ixUndoTracksWrites(f) || count == 0 || offset < 0) return;
    const auto* b = static_cast<const uint8_t*>(bytes);
    const int64_t end = offset + count;
    if (u.finishing && end > u.finishLength) u.finishHolds = false;
    for (int64_t block = offset / kIxBlockSize; block <= (end - 1) / kIxBlockSize; ++block) {
        if (!isSaved(u, block)) continue;
        const int64_t start = block * kIxBlockSize;
        const int64_t size = block == 0 ? kIxHeaderRecord : kIxBlockSize;
        if (start + size <= offset) continue;  // past block 0's header record: never saved
        const bool whole = offset <= start && end >= start + size;
        const std::optional<uint64_t> check =
            whole ? std::optional<uint64_t>(newCheckOf(block, b + (start - offset))) : std::nullopt;
        if (u.finishing) {
            const auto recorded = u.newChecks.find(block);
            if (!check || recorded == u.newChecks.end() || recorded->second != *check) u.finishHolds = false;
        } else if (check) {
            u.newChecks[block] = *check;
        } else {
            u.newChecks.erase(block);
        }
    }
}

ixStatus ixUndoSaveFinal(ixFile* f, bool header) {
    ixUndoState& u = f->core->undo;
    if (u.path.empty()) return kIxOk;
    if (u.stopped != kIxOk) return ixUndoStoppedStatus(f);
    // The blocks the flush writes, and the bytes it leaves in each.
    std::vector<int64_t> blocks;
    std::unordered_map<int64_t, uint64_t> checks = u.newChecks;
    int64_t length = qwsys::fileSize(f->core->handle);
    bool known = length >= 0;
    auto writes = [&](int64_t block, const uint8_t* bytes) {
        if (!isSaved(u, block)) blocks.push_back(block);
        checks[block] = newCheckOf(block, bytes);
        length = std::max(length, (block + 1) * kIxBlockSize);
    };
    if (header) {
        ixHeader h = f->core->header;
        if (h.changeCounter == 0) h.changeCounter = 1;  // as ixWriteHeader writes it
        uint8_t record[kIxHeaderRecord];
        ixEncodeHeader(h, record);
        writes(0, record);
    }
    ixForEachUnwritten(f, [&](int32_t n, const uint8_t* block) { writes(int64_t(n) + 1, block); });
    // A node kept for the log that the flush does not write keeps the bytes
    // the log saves of it.
    for (const auto& kept : u.held) {
        if (checks.contains(kept.first)) continue;
        blocks.push_back(kept.first);
        checks[kept.first] = newCheckOf(kept.first, kept.second.data());
    }
    if (blocks.empty() && !u.running) return kIxOk;
    std::sort(blocks.begin(), blocks.end());
    // Every block of the change gets its check, or none does: a block whose
    // last bytes are not known leaves the change's end to the head's flush.
    Finish finish;
    finish.length = length;
    for (const auto& [block, check] : checks) finish.checks.emplace_back(block, check);
    for (size_t w = 0; w < u.saved.size() && known; ++w)
        for (uint64_t bits = u.saved[w]; bits != 0 && known; bits &= bits - 1)
            known = checks.contains(int64_t(w) * 64 + std::countr_zero(bits));
    for (int64_t block : blocks) known = known && checks.contains(block);
    std::sort(finish.checks.begin(), finish.checks.end());
    ixStatus st = saveBlocks(f, blocks, known ? &finish : nullptr);
    if (st != kIxOk) return ixUndoFailed(f, st), st;
    if (known) {
        u.newChecks = std::move(checks);
        u.finishing = true;
        u.finishHolds = true;
        u.finishLength = length;
    }
    return kIxOk;
}

void ixUndoFlushAlong(ixFile* f, std::function<bool()> flush) { f->core->undo.along = std::move(flush); }

ixStatus ixUndoBeforeIndexFlush(ixFile* f) {
    ixUndoState& u = f->core->undo;
    if (u.path.empty()) {
        std::function<bool()> along = std::move(u.along);
        u.along = nullptr;
        return along && !along() ? kIxFileCallFailed : kIxOk;
    }
    if (u.stopped != kIxOk) {
        u.along = nullptr;
        return ixUndoStoppedStatus(f);
    }
    const ixStatus st = flushLog(f);
    if (st != kIxOk) ixUndoFailed(f, st);
    return st;
}
