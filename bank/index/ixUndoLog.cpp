#include "bank/index/ixUndoLog.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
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
constexpr uint8_t kHeadMagic[4] = {'I', 'X', 'R', 'J'};
constexpr uint8_t kSegmentMagic[4] = {'I', 'X', 'U', 'S'};
// The segment that commits a change: its old images, then the new image of
// every block the change leaves, and the file's length after it.
constexpr uint8_t kCommitMagic[4] = {'I', 'X', 'U', 'C'};
// A commit taken back in this process before its change was reported done.
constexpr uint8_t kCancelledMagic[4] = {'I', 'X', 'U', 'X'};
constexpr int kCommitHead = 12;                   // uint32 count of new images, uint64 the file's bytes
constexpr int kNewImage = 4 + kIxBlockSize;       // uint32 block number, the block
// The log as the version before wrote it: head "IXUJ", segments "IXUS" and
// a finishing segment "IXUF" (the checks of the bytes every block the
// change wrote ends with, and the file's length).
constexpr uint8_t kUndoHeadMagic[4] = {'I', 'X', 'U', 'J'};
constexpr uint8_t kFinishMagic[4] = {'I', 'X', 'U', 'F'};
constexpr int kFinishHead = 12;   // uint32 count of checks, uint64 the file's bytes
constexpr int kFinishEntry = 12;  // uint32 block number, uint64 check
// The log as earlier versions wrote it: a 16-byte head, then images.
constexpr int kOldHeadSize = 16;
constexpr uint8_t kOldHeadMagic[4] = {'I', 'X', 'U', 'L'};
constexpr int kImageHead = 16;
constexpr int kImageSize = kImageHead + kIxBlockSize;
constexpr uint8_t kImageMagic[4] = {'I', 'X', 'U', 'I'};
// The steps in which the log's file grows.
constexpr int64_t kLogGrowth = int64_t(64) << 10;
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
// and a finishing or commit segment's table (tableBytes of it after the
// images).  A log of this program leaves the magic out (from = 4): a commit
// taken back changes only that.
uint32_t segmentCheck(const uint8_t* segment, uint32_t count, size_t tableBytes = 0, size_t from = 0) {
    uint32_t h = fnv(kFnvStart, segment + from, 12 - from);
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
    // A write past the log's end takes zeros after it up to the next step
    // of kLogGrowth: most flushes of the log then find its length as it was
    // and flush only its bytes, not the file's length too.
    const int64_t end = offset + int64_t(count);
    std::vector<uint8_t> grown;
    if (end > u.allocated) {
        const int64_t to = (end + kLogGrowth - 1) / kLogGrowth * kLogGrowth;
        grown.assign(bytes, bytes + count);
        grown.resize(size_t(to - offset), 0);
        bytes = grown.data();
        count = uint32_t(grown.size());
    }
    uint32_t written = 0;
    if (!qwsys::fileWriteAt(u.handle, offset, bytes, count, &written) || written < count) {
        f->systemError = qwsys::lastError();
        return kIxWriteFailed;
    }
    u.allocated = std::max(u.allocated, offset + int64_t(count));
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
// there, in one write; the first segment of a log goes with the head that
// starts it.  With `commit` (its table: the new images and the length) the
// segment commits the change.  Nothing is flushed here (flushLog).
ixStatus saveBlocks(ixFile* f, const std::vector<int64_t>& blocks, const std::vector<uint8_t>* commit = nullptr) {
    ixUndoState& u = f->core->undo;
    if (blocks.empty() && commit == nullptr) return kIxOk;
    const bool newLog = !u.running;
    const uint32_t change = u.inChange ? u.change : u.change + 1;
    // A new log is written over the segments of the change committed last.
    if (newLog) u.doneEnd = u.doneAt;
    const size_t head = newLog ? kHeadSize : 0;
    const size_t table = commit == nullptr ? 0 : commit->size();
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
    if (commit != nullptr) std::memcpy(segment + kSegmentHead + blocks.size() * kImageSize, commit->data(), table);
    std::memcpy(segment, commit != nullptr ? kCommitMagic : kSegmentMagic, 4);
    put32(segment + 4, change);
    put32(segment + 8, uint32_t(blocks.size()));
    put32(segment + 12, segmentCheck(segment, uint32_t(blocks.size()), table, 4));
    if (newLog) encodeHead(bytes.data(), change, true, u.length);
    const int64_t at = newLog ? 0 : u.end;
    ixStatus st = writeLog(f, at, bytes.data(), uint32_t(bytes.size()));
    if (st != kIxOk) return st;
    if (newLog) {
        u.running = true;
        u.images = 0;
    }
    if (!u.inChange) {
        u.change = change;
        u.inChange = true;
        u.changeAt = at + int64_t(head);
    }
    if (commit != nullptr) u.commitAt = at + int64_t(head);
    u.end = at + int64_t(bytes.size());
    u.images += int32_t(blocks.size());
    for (int64_t block : blocks) {
        markSaved(u, block);
        u.held.erase(block);
    }
    return kIxOk;
}

// The change under way is over (committed, or the log begun again): nothing
// saved for the next, every block of the tree may be saved.
void nextChange(ixFile* f) {
    ixUndoState& u = f->core->undo;
    u.inChange = false;
    u.changeAt = u.end;
    u.commitAt = -1;
    u.saved.clear();
    u.held.clear();
    u.limit = int64_t(f->core->header.highWater) + 1;
    // The file's length now is the one a take-back of the next change returns to.
    const int64_t size = qwsys::fileSize(f->core->handle);
    u.length = size > 0 ? size : 0;
}

// The index holds every change of the log on the disk: the log begins again.
void startAfresh(ixFile* f) {
    ixUndoState& u = f->core->undo;
    u.running = false;
    u.images = 0;
    u.end = 0;
    nextChange(f);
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
    if (log.size() >= size_t(kHeadSize) && std::memcmp(log.data(), kUndoHeadMagic, 4) == 0)
        return runningSegments(log, endedToo);
    if (log.size() >= size_t(kOldHeadSize) && std::memcmp(log.data(), kOldHeadMagic, 4) == 0)
        return runningOldLog(log, endedToo);
    return {};
}

// What a log of this program holds: the changes it committed, oldest
// first (the new image of each block a change left, and the file's length
// after it), and the old images of the change after them that did not
// commit, which is taken back.
struct LoggedChanges {
    struct Commit {
        std::vector<const uint8_t*> images;  // uint32 block number, then the block
        int64_t length = 0;
    };
    std::vector<Commit> commits;
    std::vector<const uint8_t*> undo;
    int64_t undoLength = 0;  // the file's bytes when that change began; 0: not known
};

// The segments from `at` on: the first of change `change`, the segments of
// each change after its predecessor's commit, up to the first that is not
// whole or does not follow on.  A segment reaches the disk before any
// write of the index it protects or commits, so one that did not was
// followed by none of its writes.
void readSegments(const uint8_t* at, const uint8_t* end, uint32_t change, LoggedChanges& logged) {
    bool committed = false;
    while (end - at >= kSegmentHead) {
        const uint8_t* segment = at;
        const uint32_t number = get32(segment + 4);
        const uint32_t count = get32(segment + 8);
        const bool undo = std::memcmp(segment, kSegmentMagic, 4) == 0;
        const bool commit = std::memcmp(segment, kCommitMagic, 4) == 0;
        if ((!undo && !commit && std::memcmp(segment, kCancelledMagic, 4) != 0) ||
            number != (committed ? change + 1 : change) || (count == 0 && undo) || count > kMostImages ||
            size_t(end - at - kSegmentHead) / kImageSize < count)
            break;
        const uint8_t* table = segment + kSegmentHead + size_t(count) * kImageSize;
        size_t tableBytes = 0;
        uint32_t news = 0;
        if (!undo) {
            if (end - table < kCommitHead) break;
            news = get32(table);
            if (news > kMostImages || size_t(end - table - kCommitHead) / kNewImage < news) break;
            tableBytes = kCommitHead + size_t(news) * kNewImage;
        }
        if (get32(segment + 12) != segmentCheck(segment, count, tableBytes, 4)) break;
        bool whole = true;
        for (uint32_t i = 0; i < count && whole; ++i)
            whole = imageChecks(segment + kSegmentHead + size_t(i) * kImageSize, number);
        if (!whole) break;
        if (committed) {
            change = number;
            committed = false;
        }
        if (commit) {
            LoggedChanges::Commit c;
            c.length = int64_t(get64(table + 4));
            for (uint32_t i = 0; i < news; ++i) c.images.push_back(table + kCommitHead + size_t(i) * kNewImage);
            logged.undoLength = c.length;
            logged.commits.push_back(std::move(c));
            logged.undo.clear();
            committed = true;
        } else {
            for (uint32_t i = 0; i < count; ++i) logged.undo.push_back(segment + kSegmentHead + size_t(i) * kImageSize);
        }
        at = table + tableBytes;
    }
}

// A log of this program whose head checks and says it holds changes.
LoggedChanges loggedChanges(const std::vector<uint8_t>& log) {
    LoggedChanges logged;
    const uint8_t* head = log.data();
    if (log.size() < size_t(kHeadSize) || std::memcmp(head, kHeadMagic, 4) != 0 || get32(head + 8) != 1 ||
        get32(head + kHeadSize - 4) != fnv(kFnvStart, head, kHeadSize - 4))
        return logged;
    logged.undoLength = int64_t(get32(head + 12)) * kIxBlockSize;
    readSegments(head + kHeadSize, head + log.size(), get32(head + 4), logged);
    return logged;
}

bool isLogOfChanges(const std::vector<uint8_t>& log) {
    return log.size() >= 4 && std::memcmp(log.data(), kHeadMagic, 4) == 0;
}

// A block's bytes into the index; of block 0 only the header record.
bool writeBlockAt(qwsys::FileHandle index, int64_t block, const uint8_t* bytes) {
    const uint32_t count = block == 0 ? kIxHeaderRecord : kIxBlockSize;
    uint32_t written = 0;
    return qwsys::fileWriteAt(index, block * kIxBlockSize, bytes, count, &written) && written == count;
}

// The file's length made `length` (longer with zeros, or cut).
bool setLength(qwsys::FileHandle index, int64_t length) {
    return qwsys::fileSeek(index, length, qwsys::kSeekBegin) >= 0 && qwsys::fileSetEnd(index);
}

// The saved blocks back into the index, last first, what the change added
// past the file's end (length, when known) cut off, and the index flushed
// (when anything was written, or always with `flush`).
bool writeImagesBack(qwsys::FileHandle index, const std::vector<const uint8_t*>& images, int64_t length,
                     bool flush = false) {
    for (auto it = images.rbegin(); it != images.rend(); ++it)
        if (!writeBlockAt(index, int64_t(get32(*it + 8)), *it + kImageHead)) return false;
    const int64_t size = length > 0 ? qwsys::fileSize(index) : 0;
    if (size < 0) return false;
    const bool cut = size > length;
    if (cut && !setLength(index, length)) return false;
    return (images.empty() && !cut && !flush) || qwsys::fileFlushData(index);
}

// The committed changes into the index, oldest first, at the length the
// last left; then the change that did not commit taken back; the index
// flushed.  Writing them all again after a crash here is harmless.
bool applyLogged(qwsys::FileHandle index, const LoggedChanges& logged) {
    for (const LoggedChanges::Commit& c : logged.commits)
        for (const uint8_t* image : c.images)
            if (!writeBlockAt(index, int64_t(get32(image)), image + 4)) return false;
    if (!logged.commits.empty() && !setLength(index, logged.commits.back().length)) return false;
    return writeImagesBack(index, logged.undo, logged.undo.empty() ? 0 : logged.undoLength, true);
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

// The log's bytes (none from a link of its name); a pipe or a folder of
// the log's name is nothing the engine wrote, and reading it could wait for
// ever: the bank is not opened beside it.
ixStatus readLogFile(std::string_view logPath, qwsys::FileKind kind, unsigned share, std::vector<uint8_t>& log,
                     uint32_t* systemError) {
    if (kind == qwsys::FileKind::Other) {
        *systemError = qwsys::kErrNotAFile;
        return kIxCannotOpen;
    }
    if (kind != qwsys::FileKind::Regular) return kIxOk;
    const qwsys::ReadWhole read = qwsys::readWholeFile(logPath, log, int64_t(1) << 31, share);
    if (read == qwsys::ReadWhole::kOk) return kIxOk;
    *systemError = qwsys::lastError();
    return read == qwsys::ReadWhole::kCannotOpen ? kIxCannotOpen : kIxReadFailed;
}

// A block of the view: of block 0 the header record over the file's bytes.
void viewBlock(ixFileCore& core, int64_t block, const uint8_t* bytes) {
    std::array<uint8_t, kIxBlockSize>& to = core.logView[block];
    std::memcpy(to.data(), bytes, block == 0 ? kIxHeaderRecord : kIxBlockSize);
}

}  // namespace

ixStatus ixSeeLog(ixFile* f, std::string_view logPath) {
    ixFileCore& core = *f->core;
    core.logView.clear();
    core.logViewLength = -1;
    const qwsys::FileKind kind = qwsys::fileKind(logPath);
    if (kind == qwsys::FileKind::Missing || kind == qwsys::FileKind::Link) return kIxOk;
    std::vector<uint8_t> log;
    const ixStatus read = readLogFile(logPath, kind, qwsys::kShareRead, log, &f->systemError);
    if (read != kIxOk) return read;
    int64_t length = qwsys::fileSize(core.handle);
    if (length < 0) {
        f->systemError = qwsys::lastError();
        return kIxReadFailed;
    }
    // What the next open for writing would write, in its order: a later
    // image of a block over an earlier one, old images last first.
    std::vector<const uint8_t*> undo;
    int64_t undoLength = 0;
    if (isLogOfChanges(log)) {
        const LoggedChanges logged = loggedChanges(log);
        for (const LoggedChanges::Commit& c : logged.commits)
            for (const uint8_t* image : c.images) viewBlock(core, int64_t(get32(image)), image + 4);
        if (!logged.commits.empty()) length = logged.commits.back().length;
        undo = logged.undo;
        undoLength = logged.undoLength;
    } else {
        const RunningChange change = runningChange(log);
        if (!change.finished || !finishedOnDisk(core.handle, *change.finished)) {
            undo = change.images;
            undoLength = change.length;
        }
    }
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) viewBlock(core, int64_t(get32(*it + 8)), *it + kImageHead);
    if (!undo.empty() && undoLength > 0) length = std::min(length, undoLength);
    // The header record of the view's block 0 goes over the file's block 0.
    if (core.logView.contains(0)) {
        std::array<uint8_t, kIxBlockSize> whole{};
        uint32_t got = 0;
        if (!qwsys::fileReadAt(core.handle, 0, whole.data(), kIxBlockSize, &got)) {
            f->systemError = qwsys::lastError();
            return kIxReadFailed;
        }
        std::memcpy(whole.data(), core.logView[0].data(), kIxHeaderRecord);
        core.logView[0] = whole;
    }
    core.logViewLength = length;
    return kIxOk;
}

uint32_t ixLogViewRead(ixFile* f, int64_t offset, uint8_t* bytes, uint32_t count, uint32_t got) {
    const ixFileCore& core = *f->core;
    const int64_t end = std::min(offset + int64_t(count), std::max(core.logViewLength, offset));
    if (offset + int64_t(got) < end) std::memset(bytes + got, 0, size_t(end - offset - int64_t(got)));
    for (int64_t block = offset / kIxBlockSize; block * kIxBlockSize < end; ++block) {
        const auto seen = core.logView.find(block);
        if (seen == core.logView.end()) continue;
        const int64_t from = std::max(offset, block * kIxBlockSize);
        const int64_t to = std::min(end, (block + 1) * kIxBlockSize);
        std::memcpy(bytes + (from - offset), seen->second.data() + (from - block * kIxBlockSize), size_t(to - from));
    }
    return uint32_t(end - offset);
}

bool ixUndoLogPending(std::string_view logPath) {
    if (qwsys::fileKind(logPath) != qwsys::FileKind::Regular) return false;
    std::vector<uint8_t> log;
    if (qwsys::readWholeFile(logPath, log, int64_t(1) << 31, qwsys::kShareRead) != qwsys::ReadWhole::kOk) return true;
    if (isLogOfChanges(log)) {
        const LoggedChanges logged = loggedChanges(log);
        return !logged.commits.empty() || !logged.undo.empty();
    }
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
    if (!u.running) {
        nextChange(f);
        return kIxOk;
    }
    // The change committed now stays known until the log is written over.
    if (u.inChange && u.commitAt >= 0 && !u.unflushed) {
        u.doneAt = u.changeAt;
        u.doneEnd = u.end;
        u.doneChange = u.change;
        u.doneLength = u.length;
    }
    if (u.indexFlushed) {
        // Every change of the log is in the index on the disk: the head
        // says so before the log begins again, so that a power cut never
        // leaves its old changes to be written over newer ones.
        uint8_t head[kHeadSize];
        encodeHead(head, u.change, false, u.length);
        ixStatus st = writeLog(f, 0, head, kHeadSize);
        if (st == kIxOk) st = flushLog(f);
        if (st != kIxOk) return ixUndoFailed(f, st), st;
        startAfresh(f);
        return kIxOk;
    }
    // A change whose commit is on the disk is done; its blocks reach the
    // index's disk at a later flush (ixUndoDefersIndexFlush).  One that
    // wrote the index without committing stays running for the next open.
    if (u.inChange && u.commitAt >= 0 && !u.unflushed) nextChange(f);
    return kIxOk;
}

bool ixUndoDefersIndexFlush(const ixFile* f) {
    const ixUndoState& u = f->core->undo;
    const int64_t most = u.checkpointBytes > 0 ? u.checkpointBytes : kIxLogCheckpointBytes;
    return !u.path.empty() && u.stopped == kIxOk && u.running && !u.unflushed && (!u.inChange || u.commitAt >= 0) &&
           u.end < most;
}

void ixSetLogCheckpoint(ixFile* f, int64_t bytes) { f->core->undo.checkpointBytes = bytes; }

void ixUndoIndexFlushed(ixFile* f) { f->core->undo.indexFlushed = true; }

void ixUndoIndexWritten(ixFile* f) { f->core->undo.indexFlushed = false; }

void ixUndoClose(ixFile* f, bool whole) {
    ixUndoState& u = f->core->undo;
    if (u.handle != nullptr) static_cast<void>(qwsys::fileClose(u.handle));  // read again at the next open, which reports it
    u.handle = nullptr;
    // A log whose change ended undoes nothing: its end is on the disk, so
    // the delete needs no flush of its own.
    if (!u.path.empty() && whole && !u.running) static_cast<void>(qwsys::fileDelete(u.path));  // see above
    u = ixUndoState{};
}

namespace {

// Takes the change under way back out of the index (what ixUndoChange
// says), up to the index's flush, without settling.
ixStatus takeBackUnderWay(ixFile* f) {
    ixUndoState& u = f->core->undo;
    // What the pool and the cache hold of the change goes unwritten.
    ixForgetFile(f);
    ixResetCursors(f);
    f->core->headerDirty = false;
    f->core->grown = false;
    // Writes a failure stopped may go again if the disk is back.
    u.stopped = kIxOk;
    std::vector<uint8_t> log;
    LoggedChanges change;
    const bool underWay = u.inChange;
    if (underWay) {
        // A commit of the change the command now takes back is cancelled
        // first: the next open takes the change back too.
        if (u.commitAt >= 0) {
            ixStatus st = writeLog(f, u.commitAt, kCancelledMagic, 4);
            if (st == kIxOk) st = flushLog(f);
            if (st != kIxOk) return ixUndoFailed(f, st), st;
            u.commitAt = -1;
        }
        log.resize(size_t(u.end - u.changeAt));
        uint32_t got = 0;
        if (!qwsys::fileReadAt(u.handle, u.changeAt, log.data(), uint32_t(log.size()), &got) || got < log.size()) {
            f->systemError = qwsys::lastError();
            return ixUndoFailed(f, kIxReadFailed), kIxReadFailed;
        }
        readSegments(log.data(), log.data() + log.size(), u.change, change);
    }
    // The length the change found is known here to the byte.  The index's
    // flush after a change taken back makes the changes committed before
    // it lasting too, and the log then begins again.
    const bool flush = u.running && underWay;
    if (!writeImagesBack(f->core->handle, change.undo, u.length, flush)) {
        f->systemError = qwsys::lastError();
        return ixUndoFailed(f, kIxWriteFailed), kIxWriteFailed;
    }
    if (flush) u.indexFlushed = true;
    return kIxOk;
}

// Takes the change committed last back by a change of its own: the old
// bytes of every block it wrote committed as new ones, at the length it
// found, then written into the index and flushed.
ixStatus revertDone(ixFile* f) {
    ixUndoState& u = f->core->undo;
    if (u.doneEnd <= u.doneAt) return kIxOk;
    std::vector<uint8_t> log(size_t(u.doneEnd - u.doneAt));
    uint32_t got = 0;
    if (!qwsys::fileReadAt(u.handle, u.doneAt, log.data(), uint32_t(log.size()), &got) || got < log.size()) {
        f->systemError = qwsys::lastError();
        return ixUndoFailed(f, kIxReadFailed), kIxReadFailed;
    }
    u.doneEnd = u.doneAt;
    // Each block's oldest image: the bytes the change found.
    std::map<int64_t, const uint8_t*> olds;
    for (size_t at = 0; at + kSegmentHead <= log.size();) {
        const uint8_t* segment = log.data() + at;
        const uint32_t count = get32(segment + 8);
        const bool undo = std::memcmp(segment, kSegmentMagic, 4) == 0;
        if (get32(segment + 4) != u.doneChange || count > kMostImages ||
            (log.size() - at - kSegmentHead) / kImageSize < count)
            break;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* image = segment + kSegmentHead + size_t(i) * kImageSize;
            olds.try_emplace(int64_t(get32(image + 8)), image + kImageHead);
        }
        at += kSegmentHead + size_t(count) * kImageSize;
        if (!undo) {
            if (log.size() - at < size_t(kCommitHead)) break;
            at += kCommitHead + size_t(get32(log.data() + at)) * kNewImage;
        }
    }
    std::vector<uint8_t> table(kCommitHead + olds.size() * kNewImage, 0);
    put32(table.data(), uint32_t(olds.size()));
    put64(table.data() + 4, uint64_t(u.doneLength));
    uint8_t* to = table.data() + kCommitHead;
    for (const auto& [block, bytes] : olds) {
        put32(to, uint32_t(block));
        std::memcpy(to + 4, bytes, block == 0 ? kIxHeaderRecord : kIxBlockSize);
        to += kNewImage;
    }
    ixStatus st = saveBlocks(f, {}, &table);
    if (st == kIxOk) st = flushLog(f);
    if (st != kIxOk) return ixUndoFailed(f, st), st;
    bool written = true;
    for (const auto& [block, bytes] : olds) written = written && writeBlockAt(f->core->handle, block, bytes);
    if (!written || (u.doneLength > 0 && !setLength(f->core->handle, u.doneLength)) ||
        !qwsys::fileFlushData(f->core->handle)) {
        f->systemError = qwsys::lastError();
        return ixUndoFailed(f, kIxWriteFailed), kIxWriteFailed;
    }
    u.indexFlushed = true;
    return kIxOk;
}

// The header read again as the index now holds it, and the log settled.
ixStatus afterTakeBack(ixFile* f) {
    ixStatus st = ixReadHeader(f, f->core->header);
    if (st != kIxOk) return ixUndoFailed(f, st), st;
    ixEncodeHeader(f->core->header, f->core->undo.diskHeader);
    return ixUndoSettled(f);
}

}  // namespace

ixStatus ixUndoChange(ixFile* f) {
    if (f->core->undo.path.empty()) return kIxOk;
    const ixStatus st = takeBackUnderWay(f);
    return st != kIxOk ? st : afterTakeBack(f);
}

ixStatus ixUndoLastCommit(ixFile* f) {
    if (f->core->undo.path.empty()) return kIxOk;
    const bool underWay = f->core->undo.inChange;
    ixStatus st = takeBackUnderWay(f);
    // The segments of a change taken back would break the numbering of the
    // change that follows them: the log begins again first.
    if (st == kIxOk && underWay) st = ixUndoSettled(f);
    if (st == kIxOk) st = revertDone(f);
    return st != kIxOk ? st : afterTakeBack(f);
}

ixStatus ixRollBackUndoLog(std::string_view indexPath, std::string_view logPath, int* restored,
                           uint32_t* systemError) {
    *restored = 0;
    uint32_t ignored = 0;
    if (systemError == nullptr) systemError = &ignored;
    const qwsys::FileKind kind = qwsys::fileKind(logPath);
    if (kind == qwsys::FileKind::Missing) return kIxOk;
    std::vector<uint8_t> log;
    // A link of the log's name is nothing the engine wrote either (it makes
    // its log a file of the bank's folder): it goes, and nothing is read
    // through it.
    const ixStatus read = readLogFile(logPath, kind, qwsys::kShareNone, log, systemError);
    if (read != kIxOk) return read;
    const bool ofChanges = isLogOfChanges(log);
    const LoggedChanges logged = ofChanges ? loggedChanges(log) : LoggedChanges{};
    const RunningChange change = ofChanges ? RunningChange{} : runningChange(log);
    if (!logged.commits.empty() || !logged.undo.empty() || !change.images.empty() || change.length > 0) {
        qwsys::FileHandle index = qwsys::fileOpenExisting(indexPath, qwsys::kAccessReadWrite, qwsys::kShareNone);
        if (index == nullptr) {
            *systemError = qwsys::lastError();
            return kIxCannotOpen;
        }
        // A log of the version before: a change that reached the index
        // whole stays; what a killed process left of it in the system's
        // cache goes to the disk before the log goes.
        const bool finished = change.finished && finishedOnDisk(index, *change.finished);
        bool written = true;
        if (ofChanges) written = applyLogged(index, logged);
        else if (finished) written = qwsys::fileFlushData(index);
        else written = writeImagesBack(index, change.images, change.length);
        ixStatus st = written ? kIxOk : kIxWriteFailed;
        if (st != kIxOk) *systemError = qwsys::lastError();
        const bool closed = qwsys::fileClose(index);
        if (st == kIxOk && !closed) {
            *systemError = qwsys::lastError();
            st = kIxFileCallFailed;
        }
        // The log stays until its blocks are surely in: writing them again is harmless.
        if (st != kIxOk) return st;
        *restored = finished ? 0 : int(change.images.size() + logged.undo.size());
        for (const LoggedChanges::Commit& c : logged.commits) *restored += int(c.images.size());
    }
    // The log goes only once the index holds the blocks; its name goes
    // from the disk before the next change makes a new one.
    if (!qwsys::fileDelete(logPath) || !qwsys::folderFlush(logPath)) {
        *systemError = qwsys::lastError();
        return kIxFileCallFailed;
    }
    return kIxOk;
}

ixStatus ixUndoSaveFinal(ixFile* f, bool header) {
    ixUndoState& u = f->core->undo;
    if (u.path.empty()) return kIxOk;
    if (u.stopped != kIxOk) return ixUndoStoppedStatus(f);
    // The blocks the flush writes, with their new bytes.
    std::vector<int64_t> blocks;
    std::map<int64_t, std::array<uint8_t, kIxBlockSize>> news;
    int64_t length = qwsys::fileSize(f->core->handle);
    if (length < 0) {
        f->systemError = qwsys::lastError();
        return ixUndoFailed(f, kIxFileCallFailed), kIxFileCallFailed;
    }
    auto writes = [&](int64_t block, const uint8_t* bytes) {
        if (!isSaved(u, block)) blocks.push_back(block);
        std::array<uint8_t, kIxBlockSize>& image = news[block];
        image.fill(0);
        std::memcpy(image.data(), bytes, block == 0 ? kIxHeaderRecord : kIxBlockSize);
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
    // The blocks the change wrote before (the pool gave them back early):
    // as the file holds them now.
    for (size_t w = 0; w < u.saved.size(); ++w)
        for (uint64_t bits = u.saved[w]; bits != 0; bits &= bits - 1) {
            const int64_t block = int64_t(w) * 64 + std::countr_zero(bits);
            if (news.contains(block)) continue;
            std::array<uint8_t, kIxBlockSize>& image = news[block];
            image.fill(0);
            if (block == 0) {
                std::memcpy(image.data(), u.diskHeader, kIxHeaderRecord);
                continue;
            }
            uint32_t got = 0;
            if (!qwsys::fileReadAt(f->core->handle, block * kIxBlockSize, image.data(), kIxBlockSize, &got)) {
                f->systemError = qwsys::lastError();
                return ixUndoFailed(f, kIxReadFailed), kIxReadFailed;
            }
        }
    // A node kept for the log that the flush does not write keeps its bytes.
    for (const auto& kept : u.held)
        if (!news.contains(kept.first)) blocks.push_back(kept.first);
    if (news.empty() && blocks.empty() && !u.inChange) return kIxOk;
    // What the change's blocks point at in another file is on the disk
    // before the commit is written: a power cut may keep a log's write
    // that was never flushed, but never before what it points at.
    if (std::function<bool()> along = std::move(u.along); along) {
        u.along = nullptr;
        if (!along()) return ixUndoFailed(f, kIxFileCallFailed), kIxFileCallFailed;
    }
    std::sort(blocks.begin(), blocks.end());
    std::vector<uint8_t> table(kCommitHead + news.size() * kNewImage);
    put32(table.data(), uint32_t(news.size()));
    put64(table.data() + 4, uint64_t(length));
    uint8_t* at = table.data() + kCommitHead;
    for (const auto& [block, image] : news) {
        put32(at, uint32_t(block));
        std::memcpy(at + 4, image.data(), kIxBlockSize);
        at += kNewImage;
    }
    const ixStatus st = saveBlocks(f, blocks, &table);
    if (st != kIxOk) return ixUndoFailed(f, st), st;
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
