#include "bank/index/ixLock.h"

#include <cstring>

#include "bank/index/ixBracket.h"
#include "bank/index/ixFormat.h"
#include "bank/index/ixShare.h"
#include "system/QWsysFile.h"

namespace {

constexpr int kLockTable = 20;

ixStatus finish(ixFile* f, ixStatus st) {
    f->lastStatus = st;
    return st;
}

ixStatus checkCall(ixFile* f, int k) {
    if (!ixUsable(f)) return kIxNotOpen;
    if (k < 1 || k > 20) return kIxBadArgument;
    const ixCursor& c = f->core->cursors[k];
    if (c.keyReached != k || c.deleted) return kIxNoCurrentRecord;
    return kIxOk;
}

// The lock table's key of the current record of k: false when the record's
// key is too long to be part of one.
bool lockKey(const ixFile* f, int k, uint8_t* out) {
    const ixCursor& c = f->core->cursors[k];
    if (c.savedKeyLength <= 0 || c.savedKeyLength > kIxMaxKey - 2) return false;
    out[0] = uint8_t(c.savedKeyLength + 1);
    out[1] = uint8_t(k);
    std::memcpy(out + 2, c.savedKey, static_cast<size_t>(c.savedKeyLength));
    return true;
}

int lockKeyLength(const uint8_t* key) { return key[0] + 1; }

// Finds the lock entry of a lock key: 0 with its slot in *slot, or -1 there
// when there is none; or a failure.
ixStatus findLock(ixFile* f, const uint8_t* key, int* slot) {
    *slot = -1;
    uint8_t data[2] = {};
    ixStatus st = ixFind(f, kLockTable, key, 0, data, 2);
    if (st == kIxGreaterKey || st == kIxNotFound) return kIxOk;
    if (st != kIxOk && st != kIxOtherRecord) return st;
    *slot = ixGet16(data, f->core->header.bigEndian);
    return kIxOk;
}

// Whether another opener holds the user slot (a lock of a slot nobody holds
// is stale).  A slot that cannot be asked about counts as held.
bool liveOther(ixFile* f, int slot) {
    if (slot == f->core->userSlot || slot < 0 || slot >= kIxSlotCount) return false;
    if (qwsys::fileRangeHeld(f->core->handle, kIxSlotBytes + slot, 1)) return true;
    return qwsys::lastError() != qwsys::kErrNone;
}

ixStatus addLock(ixFile* f, const uint8_t* key, int32_t record) {
    uint8_t data[2];
    ixPut16(data, int16_t(f->core->userSlot), f->core->header.bigEndian);
    return ixAdd(f, kLockTable, key, record, data, 2);
}

// Removes this user's lock of a key: 0, -106 when there is none, -104 when
// another live user holds it (a stale one goes).
ixStatus removeLock(ixFile* f, const uint8_t* key) {
    int slot = -1;
    ixStatus found = findLock(f, key, &slot);
    if (ixFailed(found)) return found;
    if (slot < 0) return kIxLockEntry;
    if (liveOther(f, slot)) return kIxLockedByOther;
    return ixDeleteCurrent(f, kLockTable);
}

ixStatus releaseHeld(ixFile* f, int k) {
    if (f->core->keyLocks[k] != 'L') return kIxOk;
    f->core->keyLocks[k] = 'U';
    ixStatus st = removeLock(f, f->core->heldLocks[k].key);
    return st == kIxLockEntry ? kIxOk : st;
}

bool isHeld(const ixFile* f, int k, const uint8_t* key) {
    const ixFileCore::HeldLock& held = f->core->heldLocks[k];
    return f->core->keyLocks[k] == 'L' && held.record == f->core->cursors[k].recordNumber &&
           std::memcmp(held.key, key, static_cast<size_t>(lockKeyLength(key))) == 0;
}

// Walks the lock table; visit(slot) answers whether to remove the entry.
template <typename Visit>
ixStatus walkLocks(ixFile* f, Visit visit) {
    uint8_t data[2] = {};
    ixStatus st = ixFirst(f, kLockTable, data, 2);
    while (st == kIxOk) {
        if (visit(int(ixGet16(data, f->core->header.bigEndian)))) {
            st = ixDeleteCurrent(f, kLockTable);
            if (st != kIxOk) return st;
        }
        st = ixNext(f, kLockTable, data, 2);
    }
    return st == kIxNoMoreRecords ? kIxOk : st;
}

// The checks of locking and releasing: 0 with the lock key made, else the
// status to give.
ixStatus lockCall(ixFile* f, int k, uint8_t* key) {
    ixStatus st = checkCall(f, k);
    if (st != kIxOk) return st;
    if (f->core->access == kIxAccessRead) return kIxReadOnly;
    if (!ixShared(f)) return kIxLockEntry;
    return lockKey(f, k, key) ? kIxOk : kIxBadArgument;
}

}  // namespace

ixStatus ixLockCurrent(ixFile* f, int k) {
    uint8_t key[256];
    ixStatus st = lockCall(f, k, key);
    if (st != kIxOk) return finish(f, st);
    const int32_t record = f->core->cursors[k].recordNumber;
    return ixInUpdate(f, [&] {
        // The record must still be there (another user may have removed it).
        ixStatus here = ixReadCurrent(f, k, nullptr, 0);
        if (here != kIxOk) return here;
        if (isHeld(f, k, key)) return kIxLockedByMe;
        int slot = -1;
        ixStatus found = findLock(f, key, &slot);
        if (ixFailed(found)) return found;
        if (slot >= 0) {
            // A stale lock, or one of this slot held as no key number's lock, is taken over.
            if (liveOther(f, slot)) return kIxLockedByOther;
            ixStatus removed = ixDeleteCurrent(f, kLockTable);
            if (removed != kIxOk) return removed;
        }
        // A key number holds one lock: the one before goes.
        ixStatus released = releaseHeld(f, k);
        if (released != kIxOk && released != kIxLockedByOther) return released;
        ixStatus added = addLock(f, key, record);
        if (added != kIxOk) return added;
        f->core->keyLocks[k] = 'L';
        std::memcpy(f->core->heldLocks[k].key, key, static_cast<size_t>(lockKeyLength(key)));
        f->core->heldLocks[k].record = record;
        return kIxLockEntry;
    });
}

ixStatus ixUnlockCurrent(ixFile* f, int k) {
    uint8_t key[256];
    ixStatus st = lockCall(f, k, key);
    if (st != kIxOk) return finish(f, st);
    return ixInUpdate(f, [&] {
        if (isHeld(f, k, key)) f->core->keyLocks[k] = 'U';
        return removeLock(f, key);
    });
}

ixStatus ixCheckLock(ixFile* f, int k) {
    ixStatus st = checkCall(f, k);
    if (st != kIxOk) return finish(f, st);
    uint8_t key[256];
    if (!lockKey(f, k, key)) return finish(f, kIxBadArgument);
    return ixInRead(f, [&] {
        ixStatus any = ixStep(f, kLockTable, kIxStepFirst);
        if (any == kIxNoMoreRecords) return kIxLockTableEmpty;
        if (any != kIxOk) return any;
        int slot = -1;
        ixStatus found = findLock(f, key, &slot);
        if (ixFailed(found)) return found;
        return slot >= 0 && liveOther(f, slot) ? kIxLockOthers : kIxLockMineOrFree;
    });
}

ixStatus ixChangeAllowed(ixFile* f, int k) {
    if (!ixShared(f) || f->allowUnlockedChange || k == 16 || k == 18 || k == kLockTable) return kIxOk;
    if (f->core->keyLocks[k] != 'L') return kIxNotLocked;
    uint8_t key[256];
    if (!lockKey(f, k, key) || !isHeld(f, k, key)) return kIxKeyLockFailed;
    int slot = -1;
    ixStatus found = findLock(f, key, &slot);
    if (ixFailed(found)) return found;
    return slot >= 0 && slot == f->core->userSlot ? kIxOk : kIxKeyLockFailed;
}

bool ixHoldsCurrentLock(const ixFile* f, int k) {
    uint8_t key[256];
    return f->core->keyLocks[k] == 'L' && lockKey(f, k, key) && isHeld(f, k, key);
}

ixStatus ixReleaseKeyLock(ixFile* f, int k) {
    ixStatus st = releaseHeld(f, k);
    return st == kIxLockedByOther ? kIxOk : st;
}

ixStatus ixReleaseKeyLocks(ixFile* f) {
    ixStatus first = kIxOk;
    for (int k = 1; k < 20; ++k) {
        ixStatus st = releaseHeld(f, k);
        if (st != kIxOk && st != kIxLockedByOther && first == kIxOk) first = st;
    }
    return first;
}

ixStatus ixPurgeSlotLocks(ixFile* f, int* removed) {
    *removed = 0;
    return walkLocks(f, [&](int slot) {
        if (slot != f->core->userSlot) return false;
        ++*removed;
        return true;
    });
}

ixStatus ixSlotHasLocks(ixFile* f, bool* any) {
    *any = false;
    return walkLocks(f, [&](int slot) {
        if (slot == f->core->userSlot) *any = true;
        return false;
    });
}
