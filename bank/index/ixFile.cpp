#include "bank/index/ixFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bank/index/ixBracket.h"
#include "bank/index/ixFileCore.h"
#include "bank/index/ixCursor.h"
#include "bank/index/ixFormat.h"
#include "bank/index/ixKey.h"
#include "bank/index/ixLock.h"
#include "bank/index/ixPool.h"
#include "bank/index/ixShare.h"
#include "bank/index/ixUndoLog.h"
#include "system/QWsysFile.h"

namespace {

// The hook that may force an exclusive opening; it asks for nothing.
bool hookForcesExclusive(const ixFile*) { return false; }

uint64_t gOpenings = 0;  // numbers every opening, for the pool's owner checks

ixStatus finish(ixFile* f, ixStatus st) {
    f->lastStatus = st;
    return st;
}

// Resets everything but the request fields for a new opening.
void resetBlock(ixFile* f, std::string_view path) {
    f->state = 'C';
    f->core->open = false;
    f->core->readDepth = 0;
    f->core->updateDepth = 0;
    f->deferredError = kIxOk;
    f->stopStatus = kIxOk;
    f->core->growStep = 10;
    f->core->compareMode = 0;
    f->core->currentTree = 0;
    f->key = nullptr;
    f->core->path = std::string(path);
    f->core->logView.clear();
    f->core->logViewLength = -1;
    f->core->steppedRecord = -1;
    f->core->headerDirty = false;
    f->core->grown = false;
    f->core->markerWritten = false;
    f->core->lastDescentKey = 0;
    f->systemError = 0;
    f->core->userSlot = -1;
    f->core->lockState = 1;
    f->mergeOnDelete = false;
    f->mirror = nullptr;
    f->journalMode = 0;
    f->core->journal = ixJournalState{};
    f->beforeImages = nullptr;
    f->beforeImageHook = nullptr;
    std::memset(f->core->keyLocks, 'U', sizeof f->core->keyLocks);
    f->allowUnlockedChange = false;
    f->fastPath = false;
    f->readAhead = 0;
    f->core->readAheadLeft = 0;
    std::memset(f->core->elements, 0, sizeof f->core->elements);
    ixResetCursors(f);
}

// Closes the handle without writing anything (a failed open or create).
void dropHandle(ixFile* f) {
    ixUndoClose(f, false);
    ixForgetFile(f);
    static_cast<void>(ixReleaseUserSlot(f));  // closing the handle gives its locks back anyway
    if (f->core->handle != nullptr) qwsys::fileClose(f->core->handle);
    f->core->handle = nullptr;
    if (f->core->open) ixNoteClosed();
    f->core->open = false;
    f->state = 'C';
}

// A compound element list: 1 to 242 elements of types 0 to 20.
bool goodElements(const ixKeyElement* list) {
    int n = 0;
    for (; n <= kIxMaxKey && list[n].type != kIxElementEnd; ++n)
        if (list[n].type > 20) return false;
    return n >= 1 && n <= kIxMaxKey;
}

void markOpen(ixFile* f, qwsys::FileHandle handle) {
    f->core->handle = handle;
    f->core->serialNumber = ++gOpenings;
    f->core->open = true;
    ixSetTags(f, 'O');
    ixNoteOpened();
}

ixStatus checkDescriptor(ixFile* f, const ixKeyDesc* keys) {
    if (keys == nullptr) {
        for (int k = 0; k < 15; ++k)
            if (ixTypeCode(f->core->header.keyTypes[k]) != 0) return kIxKeyTypeMismatch;
        return kIxOk;
    }
    ixStatus error = kIxOk;
    for (int i = 0; i < 20 && keys[i].keyNumber != 0; ++i) {
        const ixKeyDesc& d = keys[i];
        ixStatus st = kIxOk;
        if (d.keyNumber >= 16)
            st = kIxBadKeyNumber;
        else if (d.keyType > 20 || d.keyType != ixTypeCode(f->core->header.keyTypes[d.keyNumber]))
            st = kIxKeyTypeMismatch;
        else if (d.elements != nullptr && !goodElements(d.elements))
            st = kIxBadElements;
        if (st != kIxOk)
            error = st;
        else if (error == kIxOk)
            f->core->elements[d.keyNumber] = d.elements;
    }
    return error;
}

}  // namespace

ixFile::ixFile() : core(std::make_unique<ixFileCore>()) {}

bool ixIsOpen(const ixFile* f) { return f != nullptr && f->core->open; }

const ixHeader& ixFileHeader(const ixFile* f) { return f->core->header; }

ixFile::~ixFile() {
    if (!core->open) return;
    // Nobody is left to hear of a failure here; callers that care close first.
    if (ixUsable(this) && core->readDepth == 0 && core->updateDepth == 0) static_cast<void>(ixClose(this));
    if (core->open) dropHandle(this);
}

ixStatus ixFreeBuffers(ixFile* f) {
    ixStatus st = ixDestroyPool();
    if (f != nullptr) f->lastStatus = st;
    return st;
}

ixStatus ixCreate(ixFile* f, std::string_view path, char mode, int byteOrder, const ixKeyDesc* keys) {
    if (f == nullptr) return kIxNotOpen;
    if (ixUsable(f)) {
        ixStatus st = ixClose(f);
        if (st != kIxOk) return finish(f, st);
    }
    if (byteOrder != kIxLittleEndian && byteOrder != kIxBigEndian && byteOrder != kIxMachineOrder)
        return finish(f, kIxBadByteOrder);
    resetBlock(f, path);
    f->core->mode = 'E';
    f->core->access = kIxAccessReadWrite;
    ixStatus st = ixCreatePool();
    if (st != kIxOk) return finish(f, st);

    if (qwsys::FileHandle probe = qwsys::fileOpenExisting(path, qwsys::kAccessReadWrite, qwsys::kShareRead)) {
        qwsys::fileClose(probe);
        return finish(f, kIxFileExists);
    }
    qwsys::FileHandle handle = qwsys::fileCreateNew(path, qwsys::kAccessReadWrite);
    if (handle == nullptr) {
        f->systemError = qwsys::lastError();
        return finish(f, kIxFileCallFailed);
    }

    f->core->header = ixHeader{};
    f->core->header.bigEndian = byteOrder == kIxBigEndian || (byteOrder == kIxMachineOrder && ixMachineBigEndian());
    f->core->header.keyTypes[20] = kIxKeyBytes;  // the engine's own key number
    markOpen(f, handle);
    auto fail = [&](ixStatus status) {
        dropHandle(f);
        qwsys::fileDelete(path);
        return finish(f, status);
    };
    for (int i = 0; keys != nullptr && i < 20 && keys[i].keyNumber != 0; ++i) {
        if (keys[i].keyNumber >= 16) return fail(kIxBadKeyNumber);
        if (keys[i].keyType > 20) return fail(kIxKeyTypeMismatch);
        f->core->header.keyTypes[keys[i].keyNumber] = keys[i].keyType;
    }

    static const uint8_t zeros[kIxBlockSize] = {};
    st = ixFileWrite(f, 0, zeros, kIxBlockSize);
    if (st == kIxOk) st = ixWriteHeader(f);
    if (st != kIxOk) return fail(st);
    f->core->writeMode = kIxWriteDeferred;
    if (ixGrowFile(f) != kIxOk) return fail(kIxWriteFailed);
    ixNode root;
    st = ixWriteNode(f, root, 0);
    if (st != kIxOk) return fail(st);
    f->core->headerDirty = true;

    st = ixClose(f);
    if (st != kIxOk) return fail(st);
    st = ixOpen(f, path, mode, kIxAccessReadWrite, keys);
    if (st != kIxOk) {
        qwsys::fileDelete(path);
        return finish(f, st);
    }
    return finish(f, kIxOk);
}

namespace {

// Zeros past the nodes the header counts: a growth that reached the disk
// when the header that counts it did not (a power cut).  They hold nothing
// and go, so that the file is as long as its header says; anything else
// there is left for the check to report.
ixStatus cutZeroTail(ixFile* f, int64_t whole, int64_t size) {
    if (size - whole > int64_t(1) << 30) return kIxOk;
    std::vector<uint8_t> tail(size_t(size - whole));
    ixStatus st = ixFileRead(f, whole, tail.data(), uint32_t(tail.size()));
    if (st != kIxOk) return st;
    if (std::any_of(tail.begin(), tail.end(), [](uint8_t b) { return b != 0; })) return kIxOk;
    if (qwsys::fileSeek(f->core->handle, whole, qwsys::kSeekBegin) < 0 || !qwsys::fileSetEnd(f->core->handle) ||
        !qwsys::fileFlushData(f->core->handle)) {
        f->systemError = qwsys::lastError();
        return kIxWriteFailed;
    }
    return kIxOk;
}

}  // namespace

ixStatus ixOpen(ixFile* f, std::string_view path, char mode, int access, const ixKeyDesc* keys) {
    if (f == nullptr) return kIxNotOpen;
    if (ixUsable(f)) {
        ixStatus st = ixClose(f);
        if (st != kIxOk) return finish(f, st);
    }
    resetBlock(f, path);
    f->core->access = access == kIxAccessRead ? kIxAccessRead : kIxAccessReadWrite;
    ixStatus st = ixCreatePool();
    if (st != kIxOk) return finish(f, st);
    // Mode 'E' opens exclusively (the bank store's way); any other mode
    // shares the file with other openers, or falls back to exclusive.
    const unsigned rights = f->core->access == kIxAccessRead ? qwsys::kAccessRead : qwsys::kAccessReadWrite;
    f->core->mode = mode == 'E' || mode == 0 || hookForcesExclusive(f) ? 'E' : mode;
    qwsys::FileHandle handle = nullptr;
    if (ixShared(f)) {
        handle = qwsys::fileOpenExisting(path, rights, qwsys::kShareReadWrite);
        if (handle != nullptr) {
            markOpen(f, handle);
            st = ixTakeSharing(f);
            if (st == kIxOk) st = ixTakeUserSlot(f);
            if (st == kIxOk) st = ixBeginRead(f);
            if (st != kIxOk) {
                dropHandle(f);
                handle = nullptr;
            }
        }
        if (handle == nullptr) {
            f->core->mode = 'E';
            handle = qwsys::fileOpenExisting(path, rights, qwsys::kShareNone);
            if (handle == nullptr) {
                f->systemError = qwsys::lastError();
                return finish(f, kIxCannotOpen);
            }
            markOpen(f, handle);
            st = ixBeginRead(f);
        }
    } else {
        handle = qwsys::fileOpenExisting(path, rights, qwsys::kShareNone);
        if (handle == nullptr) {
            f->systemError = qwsys::lastError();
            return finish(f, kIxCannotOpen);
        }
        markOpen(f, handle);
        st = ixBeginRead(f);
    }
    if (st != kIxOk) {
        dropHandle(f);
        return finish(f, st);
    }
    // A reader of a file its log has changes for sees them.
    if (st == kIxOk && f->core->access == kIxAccessRead && !f->readThroughLog.empty())
        st = ixSeeLog(f, f->readThroughLog);
    if (st == kIxOk) st = ixReadHeader(f, f->core->header);
    if (st == kIxOk) {
        const ixHeader& h = f->core->header;
        // Numbers that would send the engine outside the file or into endless growth.
        if (h.levels < 1 || h.levels > kIxMaxLevels || h.highWater < 1 || h.nodeCount < h.highWater ||
            h.freeHead < -1 || h.freeHead >= h.highWater || h.root < 0 || h.root >= h.highWater)
            st = kIxDamaged;
        // A file shorter than its node count says was cut off.
        int64_t size = f->core->logViewLength >= 0 ? f->core->logViewLength : qwsys::fileSize(f->core->handle);
        const int64_t whole = (int64_t(h.nodeCount) + 1) * kIxBlockSize;
        if (size >= 0 && size < whole) st = kIxDamaged;
        if (st == kIxOk && size > whole && f->core->access != kIxAccessRead) st = cutZeroTail(f, whole, size);
    }
    f->core->writeMode = ixShared(f) ? kIxWriteBatch : kIxWriteThrough;
    if (st == kIxOk) {
        int16_t marker = 0;
        st = ixReadMarker(f, &marker);
        if (st == kIxOk && marker == kIxMarkerValue) st = kIxInProgress;
    }
    if (st == kIxOk) st = checkDescriptor(f, keys);
    ixStatus end = ixEndRead(f);
    if (st == kIxOk) st = end;
    if (st != kIxOk) {
        dropHandle(f);
        return finish(f, st);
    }
    // Locks left under this user slot by an opener that died without closing.
    if (ixShared(f) && !(f->core->mode == 'D' && f->core->access == kIxAccessRead)) {
        int removed = 0;
        st = f->core->access == kIxAccessRead ? ixSlotWithoutStaleLocks(f) : ixPurgeSlotLocks(f, &removed);
        if (st != kIxOk) {
            dropHandle(f);
            return finish(f, st);
        }
    }
    // A mode 'D' reader keeps every writer out, so it needs no locks.
    if (f->core->mode == 'D' && f->core->access == kIxAccessRead) {
        static_cast<void>(ixReleaseUserSlot(f));  // a slot still held only keeps one of 209 taken
        f->core->mode = 'E';
    }
    return finish(f, kIxOk);
}

ixStatus ixDefineKeys(ixFile* f, const ixKeyDesc* keys) {
    if (!ixUsable(f)) return finish(f, kIxNotOpen);
    if (f->core->access == kIxAccessRead) return finish(f, kIxReadOnly);
    return ixInUpdate(f, [&] {
        if (keys == nullptr) return kIxKeyTypeMismatch;
        for (int i = 0; i < 22 && keys[i].keyNumber != 0; ++i) {
            const ixKeyDesc& d = keys[i];
            if (d.keyNumber >= 16) return kIxBadKeyNumber;
            if (d.keyType > 20) return kIxKeyTypeMismatch;
            if (d.keyType == ixTypeCode(f->core->header.keyTypes[d.keyNumber])) continue;
            ixStatus probe = ixStep(f, d.keyNumber, kIxStepFirst);
            if (probe == kIxOk) return kIxKeyInUse;
            if (probe != kIxNoMoreRecords) return probe;
            if (d.elements != nullptr && !goodElements(d.elements)) return kIxBadElements;
            f->core->header.keyTypes[d.keyNumber] = d.keyType;
            ixStatus st = ixWriteHeader(f);
            if (st != kIxOk) return st;
        }
        std::memset(f->core->elements, 0, sizeof f->core->elements);
        for (int i = 0; i < 15 && keys[i].keyNumber != 0; ++i) f->core->elements[keys[i].keyNumber] = keys[i].elements;
        return kIxOk;
    });
}

ixStatus ixClose(ixFile* f) {
    if (!ixUsable(f)) return finish(f, kIxNotOpen);
    if (ixUndoStopped(f)) {
        // Writes stopped at a failure: the file is given up as the failure
        // left it, and the next open takes the change back from the log.
        f->stopStatus = ixUndoStoppedStatus(f);
        dropHandle(f);
        ixResetCursors(f);
        return finish(f, kIxCloseFailed);
    }
    const bool writes = f->core->access != kIxAccessRead;
    ixStatus st = writes ? ixBeginUpdate(f) : ixBeginRead(f);
    if (st != kIxOk) return finish(f, st);
    ixStatus failure = kIxOk;
    if (writes) {
        // Locks that cannot be released now are stale once the slot is given up.
        static_cast<void>(ixReleaseKeyLocks(f));
        f->stopStatus = kIxOk;
        failure = ixUndoSaveFinal(f, f->core->headerDirty);
        if (failure == kIxOk && f->core->headerDirty) failure = ixWriteHeader(f);
        const ixStatus written = ixWriteDirtyNodes(f);
        if (failure == kIxOk) failure = written;
        // The log is on the disk before the index's flush makes any of it lasting.
        const ixStatus ready = ixUndoBeforeIndexFlush(f);
        if (failure == kIxOk) failure = ready;
    }
    ixStatus released = ixReleaseFile(f);
    if (failure == kIxOk) failure = released;
    if (failure == kIxOk && writes) failure = ixUndoSettled(f);
    if (failure != kIxOk) {
        // Nothing is given up: the caller may close again once the disk has room.
        static_cast<void>(writes ? ixEndUpdate(f) : ixEndRead(f));  // the close failure is the news
        f->stopStatus = failure;
        return finish(f, kIxCloseFailed);
    }
    ixStatus end = writes ? ixEndUpdate(f) : ixEndRead(f);
    if (end != kIxOk) return finish(f, end);
    ixForgetFile(f);
    ixUndoClose(f, true);
    static_cast<void>(ixReleaseUserSlot(f));  // closing the handle gives its locks back anyway
    bool closed = qwsys::fileClose(f->core->handle);
    if (!closed) f->systemError = qwsys::lastError();
    f->core->handle = nullptr;
    f->core->open = false;
    f->state = 'C';
    ixNoteClosed();
    ixResetCursors(f);
    f->beforeImages = nullptr;
    f->beforeImageHook = nullptr;
    return finish(f, closed ? kIxOk : kIxFileCallFailed);
}

namespace {

// Whether the exclusive file holds nothing a flush would push: no header
// change and no node waiting, nothing written since its last flush, no
// change of the undo log's running, and nobody beside it (a mirror, a
// journal, before-images, the write mode 4 marker) waiting for a write.
bool nothingToFlush(const ixFile* f) {
    const ixFileCore& core = *f->core;
    return !core.headerDirty && !ixShared(f) && f->mirror == nullptr && f->journalMode == 0 &&
           f->beforeImages == nullptr && core.writeMode != kIxWriteMarked && !core.undo.running &&
           !ixUndoStopped(f) && !ixHoldsDirtyNodes(f) && !qwsys::fileWrittenSinceFlush(core.handle);
}

}  // namespace

ixStatus ixFlush(ixFile* f) {
    if (!ixUsable(f)) return finish(f, kIxNotOpen);
    if (f->core->access == kIxAccessRead) return finish(f, kIxReadOnly);
    f->stopStatus = kIxOk;
    // A flush of a file unchanged since its last one (finds only) writes and
    // flushes nothing: the count of its update stays in the header kept in
    // memory, which the next header write (the close's at the latest) takes
    // to the file.
    const bool idle = nothingToFlush(f);
    return ixInUpdate(f, [&] {
        if (idle) return kIxOk;
        // The old bytes of the header and of every node the flush writes go
        // to the undo log together: one flush of the log for the lot.
        ixStatus st = ixUndoSaveFinal(f, f->core->headerDirty);
        if (st == kIxOk && f->core->headerDirty) st = ixWriteHeader(f);
        ixStatus written = ixWriteDirtyNodes(f);
        if (st == kIxOk) st = written;
        // Nothing of the flush is lasting before the log (and what goes
        // with it) is.
        const ixStatus ready = ixUndoBeforeIndexFlush(f);
        if (st == kIxOk) st = ready;
        // A flush that did not reach the disk is no flush.  The one flush
        // pushes a grown file's size along with its bytes.
        // A change committed in the log needs no flush of the index: the
        // next open writes it again.
        if (!ixUndoDefersIndexFlush(f) && ixFlushDisk(f) != kIxOk && st == kIxOk) st = kIxFileCallFailed;
        f->core->grown = false;
        if (st == kIxOk) st = ixSettleIfWhole(f);
        return st;
    });
}

ixStatus ixSetWriteMode(ixFile* f, int mode) {
    if (!ixUsable(f)) return finish(f, kIxNotOpen);
    if (mode < kIxWriteDeferred || mode > kIxWriteMarked) return finish(f, kIxUnknownWriteMode);
    // A shared file writes everything at the end of each update anyway.
    if (ixShared(f) && (mode == kIxWriteLeaves || mode == kIxWriteThrough)) mode = kIxWriteBatch;
    // The other modes write each node as the pool does: what the deferred
    // mode left in the write-behind area goes first.
    if (mode != kIxWriteDeferred) {
        const ixStatus written = ixWriteBehindNodes(f);
        if (written != kIxOk) return finish(f, written);
    }
    f->core->writeMode = mode;
    // The deferred mode writes a node back each time the pool recycles it
    // and flushes only when asked: those writes go through a mapping of the
    // file where the system allows it.  The other modes flush after every
    // update, which a mapping makes dearer (every page written must be
    // fenced off again), so they write with calls.
    const bool mapped = mode == kIxWriteDeferred && !ixShared(f) && f->core->access == kIxAccessReadWrite;
    // Without a mapping the writes stay calls.  The cache's images hold
    // either way: they are the file's bytes, and a node written through
    // the mapping loses its image.
    static_cast<void>(qwsys::fileMapWrites(f->core->handle, mapped ? qwsys::kMapWrites : qwsys::kCallWrites));
    return finish(f, kIxOk);
}

ixWriteBatch::ixWriteBatch(ixFile* f, int mode) : f_(f), saved_(f->core->writeMode), status_(ixSetWriteMode(f, mode)) {}

ixWriteBatch::~ixWriteBatch() {
    // a batch not finished by its owner: the owner's failure is the news
    if (f_ != nullptr) static_cast<void>(finish());
}

ixStatus ixWriteBatch::finish() {
    if (f_ == nullptr) return status_;
    const ixStatus flushed = ixFlush(f_);
    const ixStatus restored = ixSetWriteMode(f_, saved_);
    f_ = nullptr;
    if (status_ == kIxOk) status_ = flushed != kIxOk ? flushed : restored;
    return status_;
}
