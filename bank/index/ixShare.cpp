#include "bank/index/ixShare.h"

#include <chrono>
#include <thread>

#include "bank/index/ixFormat.h"
#include "bank/index/ixLock.h"
#include "bank/index/ixPool.h"
#include "system/QWsysFile.h"

namespace {

// Another opener holds a lock only for the length of one update, so a lock
// is retried until granted; a wait far beyond any update means an opener of
// this very process holds it and is waiting itself, and fails (-102) rather
// than hanging.
constexpr auto kLongestWait = std::chrono::seconds(10);

bool lockWaiting(ixFile* f, int64_t offset, int64_t length, qwsys::LockKind kind) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (qwsys::fileLockRange(f->core->handle, offset, length, kind)) return true;
        if (qwsys::lastError() != qwsys::kErrLockViolation) return false;
        if (std::chrono::steady_clock::now() - start > kLongestWait) return false;
        std::this_thread::yield();
    }
}

// Writers hold an exclusive lock, which a read-only opening cannot take; it
// takes a shared one, which still keeps every writer out.
qwsys::LockKind slotLockKind(const ixFile* f) {
    return f->core->access != kIxAccessRead ? qwsys::LockKind::Exclusive : qwsys::LockKind::Shared;
}

}  // namespace

ixStatus ixTakeSharing(ixFile* f) {
    const bool writes = f->core->access != kIxAccessRead;
    const bool deniesWriters = f->core->mode == 'D';
    if (writes && !qwsys::fileLockRange(f->core->handle, kIxWriterByte, 1, qwsys::LockKind::Shared))
        return kIxLockFailed;
    if (deniesWriters && !qwsys::fileLockRange(f->core->handle, kIxDenyWriteByte, 1, qwsys::LockKind::Shared))
        return kIxLockFailed;
    // Two openers coming at once may both give way; neither is let in wrongly.
    if (writes && qwsys::fileRangeHeld(f->core->handle, kIxDenyWriteByte, 1)) return kIxLockFailed;
    if (deniesWriters && qwsys::fileRangeHeld(f->core->handle, kIxWriterByte, 1)) return kIxLockFailed;
    return kIxOk;
}

ixStatus ixTakeUserSlot(ixFile* f, int from) {
    for (int slot = from; slot < kIxSlotCount; ++slot) {
        if (qwsys::fileLockRange(f->core->handle, kIxSlotBytes + slot, 1, slotLockKind(f))) {
            // A shared lock of a reader may sit beside another reader's.
            if (slotLockKind(f) == qwsys::LockKind::Shared &&
                qwsys::fileRangeHeld(f->core->handle, kIxSlotBytes + slot, 1)) {
                qwsys::fileUnlockRange(f->core->handle, kIxSlotBytes + slot, 1);
                continue;
            }
            f->core->userSlot = slot;
            return kIxOk;
        }
        if (qwsys::lastError() != qwsys::kErrLockViolation) return kIxLockFailed;
    }
    return kIxNoUserSlot;
}

ixStatus ixReleaseUserSlot(ixFile* f) {
    if (f->core->userSlot < 0 || f->core->handle == nullptr) return kIxOk;
    const bool released = qwsys::fileUnlockRange(f->core->handle, kIxSlotBytes + f->core->userSlot, 1);
    f->core->userSlot = -1;
    return released ? kIxOk : kIxLockFailed;
}

ixStatus ixSlotWithoutStaleLocks(ixFile* f) {
    for (;;) {
        bool stale = false;
        ixStatus st = ixSlotHasLocks(f, &stale);
        if (st != kIxOk || !stale) return st;
        const int next = f->core->userSlot + 1;
        if (ixReleaseUserSlot(f) != kIxOk) return kIxLockFailed;
        st = ixTakeUserSlot(f, next);
        if (st != kIxOk) return st;
    }
}

ixStatus ixShareRefresh(ixFile* f) {
    uint8_t bytes[4];
    if (ixFileRead(f, 0, bytes, 4) != kIxOk) return kIxLockFailed;
    if (ixGet32(bytes, f->core->header.bigEndian) == f->core->header.changeCounter) return kIxOk;
    ixHeader fresh;
    if (ixReadHeader(f, fresh) != kIxOk) return kIxLockFailed;
    f->core->header = fresh;
    f->core->headerDirty = false;
    ixForgetFile(f);
    f->core->lastDescentKey = 0;
    for (ixCursor& c : f->core->cursors) c.stale = true;
    return kIxOk;
}

ixStatus ixShareBeginRead(ixFile* f) {
    // The gate queue: a reader passes the gate before it takes its byte, so
    // a writer that holds the gate while it waits for the readers inside to
    // leave is not kept waiting by readers that come after it.  Readers pass
    // the gate together (a shared lock), one at a time with writers.
    if (!lockWaiting(f, kIxGateByte, 1, qwsys::LockKind::Shared)) return kIxGateQueueFailed;
    const bool entered = lockWaiting(f, kIxReaderBytes + f->core->userSlot, 1, qwsys::LockKind::Shared);
    qwsys::fileUnlockRange(f->core->handle, kIxGateByte, 1);
    if (!entered) return kIxLockFailed;
    f->core->lockState = 2;
    ixStatus st = ixShareRefresh(f);
    if (st != kIxOk) ixShareEndRead(f);
    return st;
}

void ixShareEndRead(ixFile* f) {
    qwsys::fileUnlockRange(f->core->handle, kIxReaderBytes + f->core->userSlot, 1);
    f->core->lockState = 1;
}

ixStatus ixShareBeginUpdate(ixFile* f) {
    if (!lockWaiting(f, kIxGateByte, 1, qwsys::LockKind::Exclusive)) return kIxLockFailed;
    if (!lockWaiting(f, kIxReaderBytes, kIxSlotCount, qwsys::LockKind::Exclusive)) {
        qwsys::fileUnlockRange(f->core->handle, kIxGateByte, 1);
        return kIxLockFailed;
    }
    f->core->lockState = 3;
    ixStatus st = ixShareRefresh(f);
    if (st != kIxOk) ixShareEndUpdate(f);
    return st;
}

void ixShareEndUpdate(ixFile* f) {
    qwsys::fileUnlockRange(f->core->handle, kIxReaderBytes, kIxSlotCount);
    qwsys::fileUnlockRange(f->core->handle, kIxGateByte, 1);
    f->core->lockState = 1;
}
