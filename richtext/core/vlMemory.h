// Memory references: the rich-text engine's relocatable blocks, also the
// program's general growable array.
//
// A reference (vlMemRef) is the address of a master slot that holds the
// platform handle of one movable block.  Master slots never move, so a
// reference stays valid for the block's whole life while the block itself may
// move whenever nobody uses it.  A block starts with a header (vlMemHeader);
// its fixed-size records follow at vlMemRecordOffset.
//
// Use discipline: vlUseMemory locks the block and returns a pointer to record
// 0; vlUnuseMemory ends that use.  Uses nest.  A pointer is valid only until
// the matching unuse: a block with no use may move at the next resize.
//
// Failures (out of memory 256, purging failed 257) are raised through the
// error frames of vlError.h; with no frame on the chain the program ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/QWsysMemory.h"

using vlMemHandle = qwsys::MemHandle;
// The address of a master slot holding a block's current handle.
using vlMemRef = vlMemHandle*;

struct vlMemGlobals;
struct vlErrorFrame;

// Called when an error is raised with no error frame (code 522).
using vlFailureProc = void (*)(uint16_t code, intptr_t value);
// Verb 1 purge the block, 2 reload it, 3 forget its purged state; returns an
// engine error code or 0.  The system installs none.
using vlBlockPurgeProc = uint16_t (*)(vlMemRef ref, vlMemGlobals* globals, uint16_t verb);
// Asked first whenever room is needed; returns the bytes it freed, which are
// subtracted from the globals' bytes in use.
using vlPurgeHook = int64_t (*)(vlMemGlobals* globals, vlMemRef keep, int64_t bytesNeeded);
// When set, called instead of the failure procedure for an error with no frame.
using vlNoFrameHandler = void (*)(vlMemGlobals* globals);

// The memory manager's state.  One instance serves the whole program
// (vlMainMemGlobals); tests may make their own.
struct vlMemGlobals {
    uint16_t tag;         // vlMemGlobalsTag while set up
    uint16_t formatWord;  // 143
    vlMemHandle firstMasterPage;
    vlMemHandle reserve;             // held back for emergencies; null while given up
    vlMemHandle* currentMasterPage;  // locked address of the page searched for free slots
    int32_t nextFreeSlot;            // a known free slot of the current page, -1 when none is known
    int64_t bytesInUse;              // blocks, master pages and the reserve
    int64_t byteLimit;               // purging is tried once bytes in use exceed it
    int64_t purgeSlack;              // asked of purging beyond the actual need
    vlFailureProc failureProc;
    vlBlockPurgeProc blockPurgeProc;
    vlPurgeHook purgeHook;
    vlMemRef ownRef;        // disposed at shut-down when set
    vlMemRef documentList;  // documents whose text can be purged and reloaded
    int32_t lastMemoryId;
    int32_t currentMemoryId;    // stamped into every new block
    intptr_t errorValue;        // extra value of the last raised error (for a failed growth the reference)
    vlErrorFrame* errorFrames;  // newest error frame
    vlNoFrameHandler noFrameHandler;
    uint16_t lastError;
};

// The header at the start of every block.
struct vlMemHeader {
    uint16_t recordSize;  // bytes per record (1 for byte buffers)
    int16_t extendBy;     // records added beyond the need when the block grows
    int32_t count;        // records in use
    int32_t allocated;    // records the block has room for
    vlMemRef masterSlot;
    uint16_t useCount;
    uint16_t purgeWord;  // low byte level; bits 8-11 restores in progress; 0x2000 caller's flag; 0x8000 purged
    int32_t memoryId;
    int32_t accessCounter;
    vlMemGlobals* globals;
};

inline constexpr uint16_t vlMemGlobalsTag = 0x7777;
inline constexpr uint16_t vlMemFormatWord = 143;
// Records start here, aligned for any record the engine keeps.
inline constexpr size_t vlMemRecordOffset = 112;
static_assert(sizeof(vlMemHeader) <= vlMemRecordOffset);
// Slots per master page; one further cell links the next page.  The memory
// IDs of the slots' blocks follow the cells, so that finding a document's
// blocks reads the page alone rather than every block's header.
inline constexpr int vlMasterPageSlots = 255;
inline constexpr int vlMasterPageIdCells = vlMasterPageSlots + 1;
inline constexpr size_t vlMasterPageBytes =
    (vlMasterPageSlots + 1) * sizeof(vlMemHandle) + vlMasterPageIdCells * sizeof(int32_t);
inline constexpr size_t vlReserveBytes = 1024;
// No block grows beyond this; larger requests fail as out of memory.
inline constexpr int64_t vlMaxBlockBytes = 0x7FFFFFFF;

inline constexpr uint16_t vlPurgeLevelMask = 0x00FF;
inline constexpr uint16_t vlPurgeRestoreMask = 0x0F00;
inline constexpr uint16_t vlPurgeRestoreStep = 0x0100;
inline constexpr uint16_t vlPurgeCallerFlag = 0x2000;
inline constexpr uint16_t vlPurgedFlag = 0x8000;
inline constexpr uint16_t vlDefaultPurgeLevel = 128;

// Block purge procedure verbs.
enum vlPurgeVerb : uint16_t { vlPurgeBlock = 1, vlReloadBlock = 2, vlForgetPurged = 3 };

// The program's one memory manager.
extern vlMemGlobals vlMainMemGlobals;

// --- Start-up and shut-down -------------------------------------------------

// Sets up the globals: first master page, reserve, memory IDs 1.  A byte
// limit of 0 means none.  Raises 256 to the caller's frame when the first
// page cannot be had (the caller's frame chain is kept).
void vlMemoryStartup(vlMemGlobals* globals, int32_t byteLimit);
// Frees the own reference, the reserve, every block and every master page.
// Use counts are not checked.
void vlMemoryShutdown(vlMemGlobals* globals);

// --- Making and disposing -----------------------------------------------------

// A new block of count records with room for count + extend; zero-filled when
// zero is non-zero.  Stamped with the globals' current memory ID.
vlMemRef vlNewMemory(vlMemGlobals* globals, uint16_t recordSize, int32_t count, int16_t extend, int16_t zero);
vlMemRef vlNewMemoryWithId(vlMemGlobals* globals, uint16_t recordSize, int32_t count, int16_t extend, int32_t memoryId);
vlMemRef vlNewZeroMemoryWithId(vlMemGlobals* globals, uint16_t recordSize, int32_t count, int16_t extend,
                               int32_t memoryId);
// Frees the block and its slot whatever its use count.  Returns 0.
int32_t vlDisposeMemory(vlMemRef ref);
void vlDisposeMemoryIfAny(vlMemRef ref);
void vlUnuseAndDisposeMemory(vlMemRef ref);
void vlForceDisposeMemory(vlMemRef ref);  // ends every use, then disposes
void vlForceDisposeMemoryIfAny(vlMemRef ref);
// Disposes every block of the memory ID (every block when 0); plainly with
// plain non-zero, else ending their uses first.
void vlDisposeMemoryById(vlMemGlobals* globals, int32_t memoryId, int16_t plain);
void vlDisposeIdMemory(vlMemGlobals* globals, int32_t memoryId);
// Ends one use (every use with all non-zero) of each block of the memory ID
// (every block when 0).
void vlUnuseMemoryById(vlMemGlobals* globals, int32_t memoryId, int16_t all);
void vlReleaseMemoryById(vlMemGlobals* globals, int32_t memoryId);
// A copy with the same record size, count and extend; it carries the
// globals' current memory ID, or with vlDuplicateMemoryId the given one (0:
// the source's).
vlMemRef vlDuplicateMemory(vlMemRef ref);
vlMemRef vlDuplicateMemoryId(vlMemRef ref, int32_t memoryId);
// Gives the target the source's record size, count and records.
void vlCopyMemory(vlMemRef source, vlMemRef target);
// Empties the reference and gives it a new record size and room for extend
// records.  Raises nothing: a refused resize sets the last error to 256 and
// leaves the reference as it was.
void vlResetMemory(vlMemRef ref, uint16_t recordSize, int16_t extend);

// --- Using ---------------------------------------------------------------------

// The engine takes and ends uses and reads counts millions of times in a long
// pass, so these few are inline; a purged block's reload stays out of line.
namespace vlMemDetail {
// The block's header from a momentary glance: valid until the block next
// moves, so callers fetch it again after anything that may resize the block.
inline vlMemHeader* header(vlMemRef ref) {
    return static_cast<vlMemHeader*>(qwsys::memPeek(*ref));
}
// Brings a purged block's data back through the block purge procedure.
void reloadPurged(vlMemRef ref);
inline void restore(vlMemRef ref) {
    if ((header(ref)->purgeWord & vlPurgedFlag) != 0) reloadPurged(ref);
}
}  // namespace vlMemDetail

// Puts the block in use and returns record 0.
inline void* vlUseMemory(vlMemRef ref) {
    vlMemDetail::restore(ref);
    auto* h = static_cast<vlMemHeader*>(qwsys::memLock(*ref));
    ++h->useCount;
    h->accessCounter = static_cast<int32_t>(static_cast<uint32_t>(h->accessCounter) + 1);
    return reinterpret_cast<char*>(h) + vlMemRecordOffset;
}
// Ends one use (nothing when the block is not in use).
inline void vlUnuseMemory(vlMemRef ref) {
    vlMemHeader* h = vlMemDetail::header(ref);
    if (h->useCount == 0) return;
    --h->useCount;
    qwsys::memUnlock(*ref);
}
// Record index; with use non-zero the block is put in use first, else the
// pointer is valid only while some other use holds the block in place.
void* vlUseMemoryRecord(vlMemRef ref, int32_t index, int16_t use);
// Copies record index into out.
void vlGetMemoryRecord(vlMemRef ref, int32_t index, void* out);
// Ends every use.
void vlReleaseMemory(vlMemRef ref);

inline int32_t vlGetMemoryCount(vlMemRef ref) {
    return vlMemDetail::header(ref)->count;
}
inline uint16_t vlGetMemoryRecordSize(vlMemRef ref) {
    return vlMemDetail::header(ref)->recordSize;
}
int32_t vlGetMemoryByteSize(vlMemRef ref);  // record size x count
vlMemGlobals* vlGetMemoryGlobals(vlMemRef ref);
uint16_t vlGetMemoryUseCount(vlMemRef ref);
uint16_t vlGetMemoryPurge(vlMemRef ref);
int32_t vlGetMemoryId(vlMemRef ref);

// --- Changing the size -----------------------------------------------------------

// Makes count the record count.  Shrinking keeps the block's size (and the
// records beyond the count); growing past the room reallocates for count +
// extend records, which needs the block out of use.  Returns 0; raises 256.
int32_t vlSetMemoryCount(vlMemRef ref, int32_t count);
// Makes room for count records without changing the count; growing takes
// at least twice the room there was, so that appending one record at a
// time copies each record a bounded number of times.  Growing needs the
// block out of use.  Raises 256.
void vlReserveMemory(vlMemRef ref, int32_t count);
// Opens count records at index (appends at index = count) and returns the
// first of them, not cleared.  Afterwards the reference is in use once more
// than before when it was not in use, and as often as before when it was.
void* vlInsertMemory(vlMemRef ref, int32_t index, int32_t count);
// Appends count records (zero-filled with zero non-zero); use as vlInsertMemory.
void* vlAppendMemory(vlMemRef ref, int32_t count, int16_t zero);
// Removes count records at index; the block keeps its size.
void vlDeleteMemory(vlMemRef ref, int32_t index, int32_t count);
// Shrinks the block to exactly its records; raises 256 when the result is
// smaller than asked.
vlMemRef vlCompactMemory(vlMemRef ref);
// Sets the purge level and sets (flag non-zero) or clears the caller's flag.
void vlSetMemoryPurge(vlMemRef ref, uint16_t level, int16_t flag);

// --- Byte moves ------------------------------------------------------------------

// Copies length bytes, correct for overlapping areas.  A negative length
// copies -length bytes backwards: source and target then point just past the
// ends of the two areas.
void vlBlockMove(const void* source, void* target, int32_t length);
