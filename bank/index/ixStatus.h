// The statuses of the indexed-file engine.  A status is a type of its own:
// it is neither compared with nor handed on as a code of another layer (the
// block file's, the bank's, the system's) without a visible conversion,
// ixCode, which gives the number that messages show.  Every engine call
// returns kIxOk or one of the statuses below (ixFind and the positioning
// calls also kIxOtherRecord and kIxGreaterKey) and leaves it in lastStatus.
#pragma once

#include <cstdint>

enum class [[nodiscard]] ixStatus : int32_t {};

// The status's number, for a message or for a caller's own status word.
constexpr int32_t ixCode(ixStatus s) { return static_cast<int32_t>(s); }
// A failure (the outcomes of a find are 0, 1 and 2).
constexpr bool ixFailed(ixStatus s) { return ixCode(s) < 0; }

inline constexpr ixStatus kIxOk{0};
inline constexpr ixStatus kIxOtherRecord{1};   // ixFind: the key value exists under another record number
inline constexpr ixStatus kIxNoComparison{1};  // a bracket ended after comparing keys of a type without comparison
inline constexpr ixStatus kIxGreaterKey{2};    // ixFind: positioned on the next greater key value
// The meanings of -1.
inline constexpr ixStatus kIxNotFound{-1};         // no record of the key number there (a find, a re-read)
inline constexpr ixStatus kIxNoMoreRecords{-1};    // no record of the key number that way (steps, ixFirst, ixLast)
inline constexpr ixStatus kIxKeyExists{-1};        // ixAdd: the key value is held already
inline constexpr ixStatus kIxNoCurrentRecord{-1};  // the cursor stands on no record of the key number
inline constexpr ixStatus kIxUnknownWriteMode{-1}; // ixSetWriteMode: no such mode
inline constexpr ixStatus kIxPoolInUse{-1};        // ixFreeBuffers: a file still owns buffers
inline constexpr ixStatus kIxBadArgument{-2};      // key number outside 1-20, negative length, key over 242 bytes,
                                                   // data over 128 segments, unknown ixStep direction
inline constexpr ixStatus kIxNotOpen{-3};          // control block not open or not valid
inline constexpr ixStatus kIxCloseFailed{-4};      // write-back at close failed; segments not removed; node
                                                   // allocation failed
inline constexpr ixStatus kIxNotIndexFile{-5};     // the header's tag letters are wrong
inline constexpr ixStatus kIxWriteFailed{-8};      // a write failed or was short
inline constexpr ixStatus kIxShortRead{-9};        // a read returned fewer bytes than asked
// A failed call of the system has a status of its own, never one of the
// meanings of -1: a walk must not take a failed read for its end.
inline constexpr ixStatus kIxReadFailed{-10};      // a read of the system failed (see ixFile::systemError)
inline constexpr ixStatus kIxFileCallFailed{-11};  // a create, flush or close of the system failed
                                                   // (see ixFile::systemError)
inline constexpr ixStatus kIxBadSegments{-12};     // a record's segments are not numbered consecutively
inline constexpr ixStatus kIxBadKeyNumber{-27};    // key number 16 or more in a key descriptor
inline constexpr ixStatus kIxFileExists{-29};      // ixCreate on an existing file
inline constexpr ixStatus kIxDamaged{-30};         // damaged tree or node
inline constexpr ixStatus kIxAboveHighWater{-31};  // an allocated node lies above the high-water mark
inline constexpr ixStatus kIxBadByteOrder{-32};    // unknown byte-order option
inline constexpr ixStatus kIxReadOnly{-33};        // change on a file opened for reading only
inline constexpr ixStatus kIxOutOfMemory{-34};
inline constexpr ixStatus kIxKeyTypeMismatch{-35};  // key type differs, is above 20, or no descriptor
inline constexpr ixStatus kIxKeyInUse{-36};         // ixDefineKeys would retype a key number that has records
inline constexpr ixStatus kIxBadElements{-37};      // bad compound element list
inline constexpr ixStatus kIxInProgress{-40};       // the in-progress marker is set
inline constexpr ixStatus kIxNegativeNode{-43};     // negative node number at the file layer
inline constexpr ixStatus kIxBeyondHighWater{-47};  // node number at or above the high-water mark
inline constexpr ixStatus kIxCannotOpen{-101};      // the file could not be opened (see ixFile::systemError)
// Statuses of shared files.
inline constexpr ixStatus kIxStaleLost{-16};        // a stale cursor's record could not be found again
inline constexpr ixStatus kIxLockFailed{-102};      // a lock, gate, slot or header reload failed
inline constexpr ixStatus kIxLockedByOther{-104};   // the record is locked by another live user
inline constexpr ixStatus kIxLockedByMe{-105};      // the record is already locked by this user
inline constexpr ixStatus kIxLockEntry{-106};       // the lock entry was added (a lock granted), or is absent
inline constexpr ixStatus kIxNotLocked{-107};       // change of a record whose key number this user has not locked
inline constexpr ixStatus kIxNoUserSlot{-109};      // every user slot is taken
inline constexpr ixStatus kIxGateQueueFailed{-110}; // a reader could not get past the gate of a shared file
inline constexpr ixStatus kIxLockOthers{-111};      // lock check: held by another live user
inline constexpr ixStatus kIxLockMineOrFree{-112};  // lock check: held by this user, or by nobody alive
inline constexpr ixStatus kIxLockTableEmpty{-113};  // lock check: the lock table has no entries
inline constexpr ixStatus kIxKeyLockFailed{-116};   // the key number is locked, but not on this record by this user
inline constexpr ixStatus kIxStaleSlot{-302};       // a reader's user slot carries locks of an opener that died

// The file could not be read: the answer says nothing about the records.
constexpr bool ixReadFault(ixStatus s) { return s == kIxReadFailed || s == kIxShortRead; }
// A node that could not be had: damage, unless the file could not be read.
constexpr ixStatus ixAsDamage(ixStatus s) { return ixReadFault(s) ? s : kIxDamaged; }

// ixFind reached a record of the key value asked (of record number 0 or another).
constexpr bool ixFound(ixStatus s) { return s == kIxOk || s == kIxOtherRecord; }
