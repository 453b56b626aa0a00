/*
 * Manages movable memory blocks behind references that stay put. A vlMemRef is the address of a
 * slot in a master page, and the slot holds the platform handle, so a block can move while its
 * reference stays good. New blocks pass through newBlock, allocBlock and takeSlot; growth ends in
 * resizeBlock. When the platform refuses memory, makeRoom gives up a reserve block and purges, and
 * settle later tries to restore the reserve. The page chain, free slot, reserve and byte count
 * live in vlMemGlobals, which vlMemoryStartup must set up first.
 */
#include "richtext/core/vlMemory.h"

#include <algorithm>
#include <cstring>

#include "richtext/core/vlError.h"

vlMemGlobals vlMainMemGlobals{};

namespace {

using qwsys::memAlloc;
using qwsys::memFree;
using qwsys::memLock;
using qwsys::memResize;
using qwsys::memSize;
using qwsys::memUnlock;

using vlMemDetail::header;
using vlMemDetail::restore;

char* recordsOf(vlMemHeader* h) {
    return reinterpret_cast<char*>(h) + vlMemRecordOffset;
}

// Room for count records plus the extend, or -1 when it does not fit the
// counts.
int64_t roomFor(int64_t count, int16_t extend) {
    // A negative extend counts as none: 10 records with extend 5 need room for 15, with extend -1
    // for 10.
    int64_t room = count + std::max<int16_t>(extend, 0);
    return room > INT32_MAX ? -1 : room;
}

// Computed in 64 bits, so that a large product reaches the vlMaxBlockBytes check unwrapped.
int64_t bytesFor(int64_t records, uint16_t recordSize) {
    return static_cast<int64_t>(vlMemRecordOffset) + records * recordSize;
}

// The first vlMasterPageSlots cells are slots; the cell after them holds the handle of the next
// page, null on the last one.
vlMemHandle* pageCells(vlMemHandle page) {
    // Pages stay locked from birth, so this address never changes.
    return static_cast<vlMemHandle*>(qwsys::memPeek(page));
}

// The memory IDs of a page's blocks, slot by slot (stale for an empty slot);
// one more, always 0, rounds the column up to whole groups.
int32_t* pageIds(vlMemHandle* cells) {
    // The ID column starts behind the slots and the next-page cell, hence the + 1.
    return reinterpret_cast<int32_t*>(cells + vlMasterPageSlots + 1);
}

// Calls f for every live block, page by page and slot by slot; stops when f
// returns true.
template <typename F>
void forEachBlock(vlMemGlobals* g, F f) {
    for (vlMemHandle page = g->firstMasterPage; page != nullptr;) {
        vlMemHandle* cells = pageCells(page);
        for (int i = 0; i < vlMasterPageSlots; ++i)
            if (cells[i] != nullptr && f(&cells[i])) return;
        // Read after the slots were visited. That is fine even if f frees blocks, because freeing
        // empties a slot but leaves its page in place.
        page = cells[vlMasterPageSlots];
    }
}

// Calls f for every live block of the memory ID (every block when 0), in the
// same order.  A document owns a few dozen of the many blocks, so the IDs are
// compared a group at a time, which the compiler turns into vector compares.
template <typename F>
void forEachBlockOfId(vlMemGlobals* g, int32_t memoryId, F f) {
    if (memoryId == 0) {
        // Returning false keeps the walk going, as f here has no way to stop it.
        forEachBlock(g, [&](vlMemRef ref) {
            f(ref);
            return false;
        });
        return;
    }
    constexpr int kGroup = 64;
    static_assert(vlMasterPageIdCells % kGroup == 0);
    for (vlMemHandle page = g->firstMasterPage; page != nullptr;) {
        vlMemHandle* cells = pageCells(page);
        const int32_t* ids = pageIds(cells);
        for (int first = 0; first < vlMasterPageIdCells; first += kGroup) {
            // Counted without a branch per ID; groups without a match are skipped before a handle
            // is looked at.
            int matches = 0;
            for (int i = first; i < first + kGroup; ++i) matches += ids[i] == memoryId ? 1 : 0;
            if (matches == 0) continue;
            // The second bound keeps the rounding cell at the column's end from being taken for a
            // slot. The handle is tested as well, since an emptied slot keeps its old ID.
            for (int i = first; i < first + kGroup && i < vlMasterPageSlots; ++i)
                if (ids[i] == memoryId && cells[i] != nullptr) f(&cells[i]);
        }
        page = cells[vlMasterPageSlots];
    }
}

void freeReserve(vlMemGlobals* g) {
    if (g->reserve == nullptr) return;
    // The reserve is part of bytesInUse, so its size is taken off before the handle goes.
    g->bytesInUse -= static_cast<int64_t>(memSize(g->reserve));
    memFree(g->reserve);
    g->reserve = nullptr;
}

void remakeReserve(vlMemGlobals* g) {
    if (g->reserve != nullptr) return;
    // A failure here is no error: the reserve stays null and the next settle tries again. Until
    // then a failed allocation raises at once in makeRoom.
    g->reserve = memAlloc(vlReserveBytes);
    if (g->reserve != nullptr) g->bytesInUse += vlReserveBytes;
}

// Frees blocks to make bytesNeeded of room: the purge hook first, then the
// block purge procedure level by level.  Returns an engine error code.
uint16_t purge(vlMemGlobals* g, int64_t bytesNeeded, vlMemRef keep) {
    int64_t freed = 0;
    if (g->purgeHook != nullptr) {
        freed = g->purgeHook(g, keep, bytesNeeded);
        // The hook reports what it freed and the count is lowered here. The block purge procedure
        // must lower bytesInUse itself, as its gain is measured from the change in that count.
        g->bytesInUse -= freed;
        if (freed >= bytesNeeded) return 0;
    }
    // Nothing freed and nobody to purge blocks is reported as success: makeRoom has just given up
    // the reserve, and the caller's next attempt either fits or raises because the reserve is
    // gone.
    if (g->blockPurgeProc == nullptr) return freed == 0 ? 0 : vlErrPurgeFailed;
    uint16_t error = 0;
    // Eight passes from level 0 to 224. A block of level 64 is first considered in the third pass,
    // so blocks of lower level go first.
    for (int level = 0; level <= 224 && error == 0 && freed < bytesNeeded; level += 32) {
        forEachBlock(g, [&](vlMemRef ref) {
            if (ref == keep) return false;
            vlMemHeader* h = header(ref);
            // Passed over are blocks with less than 256 bytes of record room, blocks in use, whose
            // records callers may point to, blocks already purged, and blocks in the middle of a
            // reload.
            if (static_cast<int64_t>(h->allocated) * h->recordSize < 256 || h->useCount != 0 ||
                (h->purgeWord & (vlPurgedFlag | vlPurgeRestoreMask)) != 0 || (h->purgeWord & vlPurgeLevelMask) > level)
                return false;
            int64_t before = g->bytesInUse;
            error = g->blockPurgeProc(ref, g, vlPurgeBlock);
            freed += before - g->bytesInUse;
            return error != 0 || freed >= bytesNeeded;
        });
    }
    if (error != 0) return error;
    return freed < bytesNeeded ? vlErrPurgeFailed : 0;
}

// After an allocation failed: gives up the reserve and purges; raises when
// nothing more can be done.
void makeRoom(vlMemGlobals* g, int64_t bytesNeeded, vlMemRef keep) {
    // The reserve also limits the retries: once it has been given up, the next failure in the same
    // loop finds none and raises, so the loops in allocBlock and resizeBlock come to an end.
    if (g->reserve == nullptr) vlRaiseError(g, vlErrNoMemory, 0);
    freeReserve(g);
    // The slack asks for more than the bare need, so that the next small allocation does not have
    // to purge again.
    uint16_t error = purge(g, bytesNeeded + g->purgeSlack, keep);
    if (error != 0) vlRaiseError(g, error, 0);
    g->lastError = 0;
}

// After a successful allocation: the reserve back, and the byte limit kept.
void settle(vlMemGlobals* g, vlMemRef keep) {
    remakeReserve(g);
    // The purge result is dropped, as staying above the limit is no error. With a slack of
    // 0x10000, being 100 bytes over asks for 65636 bytes.
    if (g->bytesInUse > g->byteLimit) purge(g, g->bytesInUse - g->byteLimit + g->purgeSlack, keep);
}

// A new platform block with the reserve and purging behind it.
vlMemHandle allocBlock(vlMemGlobals* g, int64_t bytes, unsigned flags) {
    vlMemHandle h = nullptr;
    // Errors are caught so that a block obtained before settle raised can be given back.
    uint16_t code = vlCatchErrors(g, [&] {
        if (bytes > vlMaxBlockBytes) vlRaiseError(g, vlErrNoMemory, 0);
        while ((h = memAlloc(static_cast<size_t>(bytes), flags)) == nullptr) makeRoom(g, bytes, nullptr);
        g->bytesInUse += bytes;
        settle(g, nullptr);
    });
    if (code != 0) {
        // A handle here means the allocation succeeded and settle raised, so bytes had already
        // been counted.
        if (h != nullptr) {
            g->bytesInUse -= bytes;
            memFree(h);
        }
        vlRaiseError(g, code, g->errorValue);
    }
    return h;
}

// Grows (or shrinks) a reference's block to bytes; on failure the block, its
// slot and its header stay as they were and the error carries the reference.
void resizeBlock(vlMemRef ref, int64_t bytes) {
    // Fetched before the resize, because the header sits in the block and may move with it. For
    // the same reason callers read the header again afterwards.
    vlMemGlobals* g = header(ref)->globals;
    uint16_t code = vlCatchErrors(g, [&] {
        if (bytes > vlMaxBlockBytes) vlRaiseError(g, vlErrNoMemory, 0);
        int64_t old = static_cast<int64_t>(memSize(*ref));
        while (!memResize(*ref, static_cast<size_t>(bytes))) makeRoom(g, std::max<int64_t>(bytes - old, 0), ref);
        g->bytesInUse += bytes - old;
        settle(g, ref);
    });
    if (code != 0) vlRaiseError(g, code, reinterpret_cast<intptr_t>(ref));
}

// Stores the handle and its memory ID in a free master slot, making a new
// page when every page is full, and returns the slot.
vlMemRef takeSlot(vlMemGlobals* g, vlMemHandle block, int32_t memoryId) {
    // A negative nextFreeSlot means no free slot is known, so the pages are searched from the
    // first one. Slots emptied by freeSlot are found again this way.
    if (g->nextFreeSlot < 0) {
        vlMemHandle last = nullptr;
        for (vlMemHandle page = g->firstMasterPage; page != nullptr && g->nextFreeSlot < 0;) {
            vlMemHandle* cells = pageCells(page);
            for (int i = 0; i < vlMasterPageSlots; ++i) {
                if (cells[i] == nullptr) {
                    g->currentMasterPage = cells;
                    g->nextFreeSlot = i;
                    break;
                }
            }
            // When no page has a free slot, last ends up as the final page, to which the new one
            // is linked.
            last = page;
            page = cells[vlMasterPageSlots];
        }
        if (g->nextFreeSlot < 0) {
            // Zeroed memory makes a valid empty page: null slots, a null next-page cell and IDs of
            // 0.
            vlMemHandle page = allocBlock(g, vlMasterPageBytes, qwsys::kMemZero);
            pageCells(last)[vlMasterPageSlots] = page;
            // This lock is held until vlMemoryShutdown; references are addresses inside the page,
            // so it must not move.
            g->currentMasterPage = static_cast<vlMemHandle*>(memLock(page));
            g->nextFreeSlot = 0;
        }
    }
    vlMemHandle* cells = g->currentMasterPage;
    vlMemRef slot = &cells[g->nextFreeSlot];
    *slot = block;
    pageIds(cells)[g->nextFreeSlot] = memoryId;
    // Looks forward in this page only. With slot 5 just filled and 6 and 7 taken, the next is 8;
    // past the last slot it becomes -1.
    int next = g->nextFreeSlot + 1;
    while (next < vlMasterPageSlots && cells[next] != nullptr) ++next;
    g->nextFreeSlot = next < vlMasterPageSlots ? next : -1;
    return slot;
}

[[noreturn]] void overflow(vlMemRef ref) {
    vlRaiseError(header(ref)->globals, vlErrNoMemory, reinterpret_cast<intptr_t>(ref));
}

}  // namespace

// Brings a purged block's contents back through the purge procedure. The restore count in
// purgeWord is raised meanwhile, which makes purge pass the block over, and is lowered again on
// success and on failure.
void vlMemDetail::reloadPurged(vlMemRef ref) {
    vlMemHeader* h = header(ref);
    vlMemGlobals* g = h->globals;
    if (g->blockPurgeProc == nullptr) return;  // nobody could have purged it
    h->purgeWord += vlPurgeRestoreStep;
    auto fail = [&](uint16_t code) {
        header(ref)->purgeWord -= vlPurgeRestoreStep;
        vlRaiseError(g, code, reinterpret_cast<intptr_t>(ref));
    };
    while ((header(ref)->purgeWord & vlPurgedFlag) != 0) {
        uint16_t error = g->blockPurgeProc(ref, g, vlReloadBlock);
        if (error == 0) break;
        // Only a lack of memory is worth another try, and each retry needs a reserve to give up.
        if (error != vlErrNoMemory) fail(error);
        if (g->reserve == nullptr) fail(vlErrNoMemory);
        freeReserve(g);
        h = header(ref);
        // The result is not looked at; the next reload attempt shows whether enough was freed.
        purge(g, static_cast<int64_t>(h->allocated) * h->recordSize + g->purgeSlack, ref);
    }
    // Runs before the restore count is lowered, so the block just reloaded cannot be purged to
    // meet the byte limit.
    settle(g, ref);
    header(ref)->purgeWord -= vlPurgeRestoreStep;
}

// --- Start-up and shut-down -------------------------------------------------

void vlMemoryStartup(vlMemGlobals* g, int32_t byteLimit) {
    // The caller's error frames must survive the clearing, or an error raised below could not
    // reach them.
    vlErrorFrame* callerFrames = g->errorFrames;
    *g = vlMemGlobals{};
    g->errorFrames = callerFrames;
    g->tag = vlMemGlobalsTag;
    g->failureProc = vlDefaultFailureProc;
    uint16_t code = vlCatchErrors(g, [&] {
        vlMemHandle page = memAlloc(vlMasterPageBytes, qwsys::kMemZero);
        // Start-up goes on without a reserve if this fails; bytesInUse then leaves it out. Only a
        // missing page is an error.
        g->reserve = memAlloc(vlReserveBytes);
        if (page == nullptr) vlRaiseError(g, vlErrNoMemory, 0);
        g->firstMasterPage = page;
        g->currentMasterPage = static_cast<vlMemHandle*>(memLock(page));
        g->nextFreeSlot = 0;
        g->formatWord = vlMemFormatWord;
        g->lastMemoryId = 1;
        g->currentMemoryId = 1;
        g->purgeSlack = 0x10000;
        g->bytesInUse = vlMasterPageBytes + (g->reserve != nullptr ? vlReserveBytes : 0);
        // A limit of 0 stands for the largest 32-bit value.
        g->byteLimit = byteLimit == 0 ? 0x7FFFFFFF : byteLimit;
    });
    if (code != 0) {
        // Frees the reserve if it was obtained; firstMasterPage is still null, so the page loop
        // there does nothing.
        vlMemoryShutdown(g);
        vlRaiseError(g, vlErrNoMemory, 0);
    }
}

void vlMemoryShutdown(vlMemGlobals* g) {
    // Goes first, while the master pages that hold the slots still exist.
    if (g->ownRef != nullptr && *g->ownRef != nullptr) vlDisposeMemory(g->ownRef);
    g->ownRef = nullptr;
    freeReserve(g);
    for (vlMemHandle page = g->firstMasterPage; page != nullptr;) {
        vlMemHandle* cells = pageCells(page);
        // Handles are freed straight from the slots: headers are not read and the purge procedure
        // is not told. All references into these pages end here.
        for (int i = 0; i < vlMasterPageSlots; ++i)
            if (cells[i] != nullptr) memFree(cells[i]);
        // Read before the page is freed, since the link lies inside it.
        vlMemHandle next = cells[vlMasterPageSlots];
        memUnlock(page);
        memFree(page);
        page = next;
    }
    g->firstMasterPage = nullptr;
    g->currentMasterPage = nullptr;
    // With no page left, g must go through vlMemoryStartup again before it can make blocks.
    g->nextFreeSlot = -1;
    g->documentList = nullptr;
    g->bytesInUse = 0;
}

// --- Making and disposing -----------------------------------------------------

namespace {

// A new block stamped with the memory ID, which goes into its header and
// beside its master slot.
vlMemRef newBlock(vlMemGlobals* g, uint16_t recordSize, int32_t count, int16_t extend, int16_t zero, int32_t memoryId) {
    // A negative count is turned into the same error as a count too large.
    int64_t room = count < 0 ? -1 : roomFor(count, extend);
    if (room < 0) vlRaiseError(g, vlErrNoMemory, 0);
    int64_t bytes = bytesFor(room, recordSize);
    vlMemHandle block = allocBlock(g, bytes, zero != 0 ? unsigned{qwsys::kMemZero} : 0u);
    vlMemRef ref = nullptr;
    // takeSlot may need a new page and fail; the block has no slot yet, so it is freed here by its
    // handle.
    uint16_t code = vlCatchErrors(g, [&] { ref = takeSlot(g, block, memoryId); });
    if (code != 0) {
        g->bytesInUse -= bytes;
        memFree(block);
        vlRaiseError(g, code, g->errorValue);
    }
    // Nothing is allocated between the filling of the slot and the last header field, so a purge
    // walk cannot meet a half-filled header.
    vlMemHeader* h = header(ref);
    h->recordSize = recordSize;
    h->extendBy = extend;
    h->count = count;
    h->allocated = static_cast<int32_t>(room);
    h->masterSlot = ref;
    h->useCount = 0;
    h->purgeWord = vlDefaultPurgeLevel;
    h->memoryId = memoryId;
    h->accessCounter = 0;
    h->globals = g;
    return ref;
}

// Frees the block and empties its slot.
void freeSlot(vlMemGlobals* g, vlMemRef ref) {
    // nextFreeSlot is not changed; takeSlot finds the emptied slot when it next searches the
    // pages.
    vlMemHandle block = *ref;
    g->bytesInUse -= static_cast<int64_t>(memSize(block));
    memFree(block);
    *ref = nullptr;
}

// A copy of the block carrying the memory ID.
vlMemRef duplicateBlock(vlMemRef ref, int32_t memoryId) {
    vlMemHeader* h = header(ref);
    // Made before the source is put in use, since this allocation may purge the source;
    // vlUseMemory then brings it back. The copy gets its own extend room on top of count.
    vlMemRef copy = newBlock(h->globals, h->recordSize, h->count, h->extendBy, 0, memoryId);
    const char* from = static_cast<const char*>(vlUseMemory(ref));
    // Read again, as the source may have moved since the header was first fetched.
    h = header(ref);
    std::memcpy(recordsOf(header(copy)), from, static_cast<size_t>(h->count) * h->recordSize);
    vlUnuseMemory(ref);
    return copy;
}

}  // namespace

vlMemRef vlNewMemory(vlMemGlobals* g, uint16_t recordSize, int32_t count, int16_t extend, int16_t zero) {
    return newBlock(g, recordSize, count, extend, zero, g->currentMemoryId);
}

vlMemRef vlNewMemoryWithId(vlMemGlobals* g, uint16_t recordSize, int32_t count, int16_t extend, int32_t memoryId) {
    return newBlock(g, recordSize, count, extend, 0, memoryId);
}

vlMemRef vlNewZeroMemoryWithId(vlMemGlobals* g, uint16_t recordSize, int32_t count, int16_t extend, int32_t memoryId) {
    return newBlock(g, recordSize, count, extend, 1, memoryId);
}

int32_t vlDisposeMemory(vlMemRef ref) {
    vlMemHeader* h = header(ref);
    vlMemGlobals* g = h->globals;
    // Tells the purge procedure to drop what it holds for the block. This has to come before
    // freeSlot, while ref still leads to a header.
    if ((h->purgeWord & vlPurgedFlag) != 0 && g->blockPurgeProc != nullptr) g->blockPurgeProc(ref, g, vlForgetPurged);
    freeSlot(g, ref);
    return 0;
}

void vlDisposeMemoryIfAny(vlMemRef ref) {
    if (ref != nullptr) vlDisposeMemory(ref);
}

void vlUnuseAndDisposeMemory(vlMemRef ref) {
    vlUnuseMemory(ref);
    vlDisposeMemory(ref);
}

void vlForceDisposeMemory(vlMemRef ref) {
    vlReleaseMemory(ref);
    vlDisposeMemory(ref);
}

void vlForceDisposeMemoryIfAny(vlMemRef ref) {
    if (ref != nullptr) vlForceDisposeMemory(ref);
}

// A memoryId of 0 disposes of all blocks of g. With plain set, outstanding uses are not ended
// first.
void vlDisposeMemoryById(vlMemGlobals* g, int32_t memoryId, int16_t plain) {
    forEachBlockOfId(g, memoryId, [&](vlMemRef ref) {
        if (g->blockPurgeProc == nullptr) {
            // Nobody could have purged the block, and its uses end with it:
            // its header is not read, which spares a cache miss on each
            // block of a document that is freed.
            freeSlot(g, ref);
        } else if (plain != 0) {
            vlDisposeMemory(ref);
        } else {
            vlForceDisposeMemory(ref);
        }
    });
}

void vlDisposeIdMemory(vlMemGlobals* g, int32_t memoryId) {
    vlDisposeMemoryById(g, memoryId, 0);
}

// With all set, the uses of a block are ended down to zero; otherwise one use per block.
void vlUnuseMemoryById(vlMemGlobals* g, int32_t memoryId, int16_t all) {
    forEachBlockOfId(g, memoryId, [&](vlMemRef ref) {
        if (all != 0)
            vlReleaseMemory(ref);
        else
            vlUnuseMemory(ref);
    });
}

void vlReleaseMemoryById(vlMemGlobals* g, int32_t memoryId) {
    vlUnuseMemoryById(g, memoryId, 1);
}

vlMemRef vlDuplicateMemoryId(vlMemRef ref, int32_t memoryId) {
    // An ID of 0 keeps the source's own, whereas vlDuplicateMemory takes the current ID of the
    // globals.
    return duplicateBlock(ref, memoryId != 0 ? memoryId : header(ref)->memoryId);
}

vlMemRef vlDuplicateMemory(vlMemRef ref) {
    return duplicateBlock(ref, header(ref)->globals->currentMemoryId);
}

void vlCopyMemory(vlMemRef source, vlMemRef target) {
    vlMemHeader* s = header(source);
    uint16_t recordSize = s->recordSize;
    int32_t count = s->count;
    // The target's room counted in the source's record size.
    vlMemHeader* t = header(target);
    if (t->recordSize != recordSize) {
        int64_t roomBytes = static_cast<int64_t>(memSize(*target)) - static_cast<int64_t>(vlMemRecordOffset);
        // Counted from the real block size: 100 bytes of room hold 25 records of 4 bytes but 10 of
        // 10 bytes. Then count is cut to fit, which keeps it within allocated.
        t->allocated = recordSize == 0 ? 0 : static_cast<int32_t>(std::max<int64_t>(roomBytes, 0) / recordSize);
        if (t->count > t->allocated) t->count = t->allocated;
        t->recordSize = recordSize;
    }
    // May move the target, so both record pointers are fetched afterwards.
    vlSetMemoryCount(target, count);
    const char* from = static_cast<const char*>(vlUseMemory(source));
    char* to = static_cast<char*>(vlUseMemory(target));
    std::memcpy(to, from, static_cast<size_t>(count) * recordSize);
    vlUnuseMemory(target);
    vlUnuseMemory(source);
}

void vlResetMemory(vlMemRef ref, uint16_t recordSize, int16_t extend) {
    vlMemHeader* h = header(ref);
    vlMemGlobals* g = h->globals;
    if ((h->purgeWord & vlPurgedFlag) != 0) {
        // The old contents are being dropped, so the purge procedure is told to forget them
        // instead of reloading them.
        if (g->blockPurgeProc != nullptr) g->blockPurgeProc(ref, g, vlForgetPurged);
        header(ref)->purgeWord &= static_cast<uint16_t>(~vlPurgedFlag);
    }
    int32_t room = std::max<int16_t>(extend, 0);
    int64_t bytes = bytesFor(room, recordSize);
    int64_t old = static_cast<int64_t>(memSize(*ref));
    // A failure is not raised but left in lastError, and the block keeps its old size and counts.
    if (!memResize(*ref, static_cast<size_t>(bytes))) {
        g->lastError = vlErrNoMemory;
        return;
    }
    g->bytesInUse += bytes - old;
    h = header(ref);
    h->recordSize = recordSize;
    h->extendBy = extend;
    h->count = 0;
    h->allocated = room;
}

// --- Using ---------------------------------------------------------------------

void* vlUseMemoryRecord(vlMemRef ref, int32_t index, int16_t use) {
    char* records;
    if (use != 0) {
        records = static_cast<char*>(vlUseMemory(ref));
    } else {
        // Without a use the pointer lasts only until the block is next moved or purged. The index
        // is not checked in either case.
        restore(ref);
        records = recordsOf(header(ref));
    }
    return records + static_cast<ptrdiff_t>(index) * header(ref)->recordSize;
}

// Copies the record out, so the caller has no use to end. out must have room for recordSize bytes.
void vlGetMemoryRecord(vlMemRef ref, int32_t index, void* out) {
    restore(ref);
    vlMemHeader* h = header(ref);
    std::memcpy(out, recordsOf(h) + static_cast<ptrdiff_t>(index) * h->recordSize, h->recordSize);
}

void vlReleaseMemory(vlMemRef ref) {
    while (header(ref)->useCount > 0) vlUnuseMemory(ref);
}

int32_t vlGetMemoryByteSize(vlMemRef ref) {
    vlMemHeader* h = header(ref);
    // Counts the records without header or spare room: 10 records of 12 bytes give 120.
    return static_cast<int32_t>(static_cast<int64_t>(h->count) * h->recordSize);
}
vlMemGlobals* vlGetMemoryGlobals(vlMemRef ref) {
    return header(ref)->globals;
}
uint16_t vlGetMemoryUseCount(vlMemRef ref) {
    return header(ref)->useCount;
}
uint16_t vlGetMemoryPurge(vlMemRef ref) {
    return header(ref)->purgeWord;
}
int32_t vlGetMemoryId(vlMemRef ref) {
    return header(ref)->memoryId;
}

// --- Changing the size -----------------------------------------------------------

int32_t vlSetMemoryCount(vlMemRef ref, int32_t count) {
    vlMemHeader* h = header(ref);
    if (count < 0) overflow(ref);
    // A purged block has no records to resize, so only the counts change; reloadPurged later works
    // out the bytes it needs from allocated.
    if ((h->purgeWord & vlPurgedFlag) != 0) {
        h->count = count;
        h->allocated = count;
        return 0;
    }
    // Shrinking keeps the room; vlCompactMemory gives it back.
    if (count <= h->allocated) {
        h->count = count;
        return 0;
    }
    // With room for 10 and extend 8, a count of 11 makes room for 19, and the next 8 single
    // appends need no resize. The new records are not cleared.
    int64_t room = roomFor(count, h->extendBy);
    if (room < 0) overflow(ref);
    resizeBlock(ref, bytesFor(room, h->recordSize));
    h = header(ref);
    h->allocated = static_cast<int32_t>(room);
    h->count = count;
    return 0;
}

void vlReserveMemory(vlMemRef ref, int32_t count) {
    vlMemHeader* h = header(ref);
    if (count < 0) overflow(ref);
    if (count <= h->allocated || (h->purgeWord & vlPurgedFlag) != 0) return;
    // At least doubles the room, so repeated small requests seldom resize: room 100, count 101 and
    // extend 8 give 208. If that exceeds the 32-bit counts, the exact count is tried. The record
    // count itself stays as it is.
    int64_t room = roomFor(std::max<int64_t>(count, int64_t{h->allocated} * 2), h->extendBy);
    if (room < 0) room = roomFor(count, 0);
    if (room < 0) overflow(ref);
    resizeBlock(ref, bytesFor(room, h->recordSize));
    h = header(ref);
    h->allocated = static_cast<int32_t>(room);
}

void* vlAppendMemory(vlMemRef ref, int32_t count, int16_t zero) {
    vlMemHeader* h = header(ref);
    int32_t old = h->count;
    uint16_t recordSize = h->recordSize;
    if (count < 0 || static_cast<int64_t>(old) + count > INT32_MAX) overflow(ref);
    bool inUse = h->useCount > 0;
    // Give up one use so that the block can move while it grows.
    if (inUse) vlUnuseMemory(ref);
    // If growing fails, the use given up above is taken again before the error goes on, so the
    // caller's use count is unchanged.
    vlWithErrorFrame(
        h->globals, [&] { vlSetMemoryCount(ref, old + count); },
        [&](uint16_t) {
            if (inUse) vlUseMemory(ref);
        });
    // A caller that already had the block in use ends up with the same number of uses; one that
    // had not now holds one and must end it. Record pointers fetched earlier may be stale.
    char* first = static_cast<char*>(vlUseMemory(ref)) + static_cast<ptrdiff_t>(old) * recordSize;
    if (zero != 0) std::memset(first, 0, static_cast<size_t>(count) * recordSize);
    return first;
}

void* vlInsertMemory(vlMemRef ref, int32_t index, int32_t count) {
    int32_t old = header(ref)->count;
    // An index at or past the end appends, so no gap of unset records can arise.
    if (index >= old) return vlAppendMemory(ref, count, 0);
    if (index < 0) index = 0;
    vlAppendMemory(ref, count, 0);
    // The append left the block in use, so the record address holds through the move and for the
    // caller.
    vlMemHeader* h = header(ref);
    char* records = recordsOf(h);
    size_t size = h->recordSize;
    // With 5 records, index 2 and count 1, records 2 to 4 move to 3 to 5. The gap still holds old
    // bytes, which the caller has to overwrite.
    std::memmove(records + (static_cast<size_t>(index) + count) * size, records + static_cast<size_t>(index) * size,
                 static_cast<size_t>(old - index) * size);
    return records + static_cast<size_t>(index) * size;
}

void vlDeleteMemory(vlMemRef ref, int32_t index, int32_t count) {
    if (count <= 0) return;
    // A purged block's records must be back before they can be moved.
    restore(ref);
    vlMemHeader* h = header(ref);
    if (index < 0 || index >= h->count) return;
    // Deleting 3 records from index 8 of 10 removes 2.
    count = std::min(count, h->count - index);
    char* records = recordsOf(h);
    size_t size = h->recordSize;
    // With 10 records, index 2 and count 3, the last 5 move down. The block is not resized, so the
    // freed room serves later insertions.
    std::memmove(records + static_cast<size_t>(index) * size, records + (static_cast<size_t>(index) + count) * size,
                 static_cast<size_t>(h->count - index - count) * size);
    h->count -= count;
}

vlMemRef vlCompactMemory(vlMemRef ref) {
    vlMemHeader* h = header(ref);
    if (h->allocated <= h->count || (h->purgeWord & vlPurgedFlag) != 0) return ref;
    vlMemGlobals* g = h->globals;
    // Drops the extend room too, so the next growth has to resize again.
    int64_t want = bytesFor(h->count, h->recordSize);
    int64_t old = static_cast<int64_t>(memSize(*ref));
    if (!memResize(*ref, static_cast<size_t>(want)) || static_cast<int64_t>(memSize(*ref)) < want) overflow(ref);
    g->bytesInUse -= old - want;
    h = header(ref);
    h->allocated = h->count;
    return ref;
}

void vlSetMemoryPurge(vlMemRef ref, uint16_t level, int16_t flag) {
    vlMemHeader* h = header(ref);
    // Clears just the level and the caller flag; the purged flag and the restore count share this
    // word and must be kept.
    uint16_t word = h->purgeWord & static_cast<uint16_t>(~(vlPurgeLevelMask | vlPurgeCallerFlag));
    word |= level & vlPurgeLevelMask;
    if (flag != 0) word |= vlPurgeCallerFlag;
    h->purgeWord = word;
}

// --- Byte moves ------------------------------------------------------------------

void vlBlockMove(const void* source, void* target, int32_t length) {
    if (length > 0) {
        std::memmove(target, source, static_cast<size_t>(length));
    } else if (length < 0) {
        // A negative length takes both pointers as ends: -4 copies the 4 bytes before source to
        // the 4 before target. Widening first keeps the negation defined for the lowest 32-bit
        // value.
        size_t n = static_cast<size_t>(-static_cast<int64_t>(length));
        std::memmove(static_cast<char*>(target) - n, static_cast<const char*>(source) - n, n);
    }
}
