// The indexed-file engine: a B-tree file of 1024-byte nodes holding records
// under key numbers 1 to 20.  Callers own an ixFile control block, hand it to
// every ix function and read results from its result fields.  Every function
// returns kIxOk or one of the statuses of ixStatus.h (ixFind and the
// positioning calls also kIxOtherRecord and kIxGreaterKey) and leaves the
// same value in lastStatus.
//
// Typical use (the bank store's):
//
//   ixFile ix;
//   ixKeyDesc keys[] = {{2, kIxKeyInt32, nullptr}, {0, 0, nullptr}};
//   ixCreate(&ix, "bank.i", 'E', kIxBigEndian, keys);     // leaves it open
//   ixNewRecordNumber(&ix);                               // ix.recordNumber
//   int32_t key = 196620;
//   ixAdd(&ix, 2, &key, ix.recordNumber, data, 14);
//   ixFind(&ix, 2, &key, 0, buffer, sizeof buffer);       // kIxOk or kIxOtherRecord: found
//   ixClose(&ix);
//
// Batches of changes run in a cheaper write mode inside an ixWriteBatch,
// which flushes and restores the mode when it ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bank/index/ixStatus.h"

struct ixFileCore;
struct ixHeader;

// Key types (the low five bits of the type byte count).
inline constexpr uint8_t kIxKeyString = 0;        // NUL-terminated, compared as unsigned bytes
inline constexpr uint8_t kIxKeyStringNoCase = 1;  // NUL-terminated, a-z folded, high bytes below all others
inline constexpr uint8_t kIxKeyBytes = 2;         // length byte and that many bytes (16-20 alike)
inline constexpr uint8_t kIxKeyInt32 = 3;
inline constexpr uint8_t kIxKeyInt16 = 4;
inline constexpr uint8_t kIxKeyLong = 5;          // int32, as type 3
inline constexpr uint8_t kIxKeyFloat = 6;
inline constexpr uint8_t kIxKeyDouble = 7;
inline constexpr uint8_t kIxKeyCompound = 8;      // length byte, then sub-keys (ixKeyElement list)
inline constexpr uint8_t kIxKeyBinary6 = 9;       // six bytes, unsigned
inline constexpr uint8_t kIxKeyUInt16 = 10;

// Byte-order options of ixCreate.
inline constexpr int kIxLittleEndian = 1;
inline constexpr int kIxBigEndian = 2;
inline constexpr int kIxMachineOrder = 3;

// Access of ixOpen.
inline constexpr int kIxAccessRead = 1;
inline constexpr int kIxAccessReadWrite = 2;

// Write modes of ixSetWriteMode: what a node write does.
inline constexpr int kIxWriteDeferred = 0;   // nodes and header kept until recycled, flushed or closed
inline constexpr int kIxWriteBatch = 1;      // nodes kept; header written at structural changes; disk flush per update
inline constexpr int kIxWriteLeaves = 2;     // as 1, but leaves written at once
inline constexpr int kIxWriteThrough = 3;    // every node written at once (the bank's normal mode)
inline constexpr int kIxWriteMarked = 4;     // all written at the end of each update behind an in-progress marker

// Directions of ixStep.
inline constexpr int kIxStepNext = 1;
inline constexpr int kIxStepPrevious = 2;
inline constexpr int kIxStepFirst = 3;
inline constexpr int kIxStepLast = 4;

// One sub-key of a compound key type; a list ends with an element of type
// kIxElementEnd.  The caller keeps the list alive while the file is open.
inline constexpr uint8_t kIxElementEnd = 31;
struct ixKeyElement {
    uint8_t type = kIxElementEnd;
    bool descending = false;
};

// One declared key: a descriptor is an array of these ended by key number 0.
// Declared key numbers are 1 to 15.
struct ixKeyDesc {
    uint8_t keyNumber;
    uint8_t keyType;
    const ixKeyElement* elements;  // compound types only, else null
};

// Counters for tests and benchmarks.
struct ixStats {
    uint64_t nodeLookups = 0;  // node reads asked of the pool
    uint64_t nodeReads = 0;    // nodes read from the file by a call (not through its mapping)
    uint64_t nodeWrites = 0;   // nodes written to the file
    uint64_t headerWrites = 0;
    uint64_t flushes = 0;      // flushes to the disk
};

// The control block of one index file.  Callers read the result fields and
// set the options; the rest belongs to the engine.  A default-constructed
// block is closed; an open block is closed (written back) when destroyed.
struct ixFile {
    ixFile();
    ~ixFile();
    ixFile(const ixFile&) = delete;
    ixFile& operator=(const ixFile&) = delete;

    // Results of the last call.
    char tagV = 0, tagA1 = 0;
    int32_t keyNumber = 0;
    const uint8_t* key = nullptr;  // the reached entry's key, native order
    int32_t recordNumber = 0;      // the reached record's number; ixNewRecordNumber's number
    int32_t dataLength = 0;        // bytes copied into the caller's buffer
    char state = 'C';              // 'O' open, 'C' closed
    int32_t totalLength = 0;       // whole data length of the record read (0 when no data asked)
    ixStatus lastStatus = kIxOk;
    ixStatus stopStatus = kIxOk;      // failure that ended a multi-segment write, growth or close
    ixStatus deferredError = kIxOk;    // returned when the outermost bracket ends
    uint32_t systemError = 0;      // system error number of a failed open or create
    ixStats stats;
    char tagL = 0;

    // Options the caller sets.
    // Node merging on delete: an emptied leaf is freed and unlinked.
    bool mergeOnDelete = false;
    // A mirror: another open index file that receives every write of this
    // one at the same place (start it as a copy of this file).
    ixFile* mirror = nullptr;
    // Change journal: 0 off, 1 entries inserted and removed, 2 updates and
    // node writes, 3 both (bank/index/ixJournal.h).
    int journalMode = 0;
    // Before-images: another open index file that receives each node's image
    // before its first change of an update, unless the hook answers non-zero.
    ixFile* beforeImages = nullptr;
    int (*beforeImageHook)(ixFile* f, const uint8_t* record) = nullptr;
    // Changes of a shared file need no record lock.
    bool allowUnlockedChange = false;
    // Shortcut path: finds and steps start from the leaf of the cursor or of
    // the last descent while the pool still has it, and a walk that reaches
    // a new leaf loads up to readAhead of its siblings ahead of it.
    bool fastPath = false;
    int readAhead = 0;
    // A log (bank/index/ixUndoLog.h) whose changes a reading open sees, as
    // the next open for writing would leave the file, writing nothing.
    // Unlike the options above it stays set from one open to the next.
    std::string readThroughLog;

    // The engine's own state (bank/index/ixFileCore.h).
    std::unique_ptr<ixFileCore> core;
};

// The shared pool of node buffers.  -1 while a file still owns buffers.
[[nodiscard]] ixStatus ixFreeBuffers(ixFile* f);

// Whether the block holds an open file, and that file's header fields
// (ixFormat.h), read when it was opened and kept current since.
bool ixIsOpen(const ixFile* f);
const ixHeader& ixFileHeader(const ixFile* f);

// Creates a new file and leaves it open for reading and writing.
[[nodiscard]] ixStatus ixCreate(ixFile* f, std::string_view path, char mode, int byteOrder, const ixKeyDesc* keys);
// Opens an existing file and checks the declared key types (keys may be null).
[[nodiscard]] ixStatus ixOpen(ixFile* f, std::string_view path, char mode, int access, const ixKeyDesc* keys);
// Enters key types the file does not have yet (key numbers without records).
[[nodiscard]] ixStatus ixDefineKeys(ixFile* f, const ixKeyDesc* keys);
[[nodiscard]] ixStatus ixClose(ixFile* f);
// Writes the header and every kept node and flushes the file.
[[nodiscard]] ixStatus ixFlush(ixFile* f);
[[nodiscard]] ixStatus ixSetWriteMode(ixFile* f, int mode);

// A batch of updates in a cheaper write mode.  finish() flushes, restores
// the mode the file had and returns the first failure (setting the mode
// included); a batch left without finish() does the same and drops the
// status, for paths that already report another failure.
class ixWriteBatch {
public:
    explicit ixWriteBatch(ixFile* f, int mode = kIxWriteBatch);
    ~ixWriteBatch();
    ixWriteBatch(const ixWriteBatch&) = delete;
    ixWriteBatch& operator=(const ixWriteBatch&) = delete;
    [[nodiscard]] ixStatus finish();

private:
    ixFile* f_;
    int saved_;
    ixStatus status_;
};

// Record operations.  Keys are passed in native order; a buffer size of 0
// reads no data.  After a successful positioning or reading call, key,
// recordNumber, dataLength and totalLength describe the record reached and
// the key number's cursor stands on it.
[[nodiscard]] ixStatus ixAdd(ixFile* f, int keyNumber, const void* key, int32_t recordNumber, const void* data,
          int32_t dataLength);
[[nodiscard]] ixStatus ixFind(ixFile* f, int keyNumber, const void* key, int32_t recordNumber, void* buffer,
           int32_t bufferSize);
[[nodiscard]] ixStatus ixNext(ixFile* f, int keyNumber, void* buffer, int32_t bufferSize);
[[nodiscard]] ixStatus ixPrevious(ixFile* f, int keyNumber, void* buffer, int32_t bufferSize);
[[nodiscard]] ixStatus ixFirst(ixFile* f, int keyNumber, void* buffer, int32_t bufferSize);
[[nodiscard]] ixStatus ixLast(ixFile* f, int keyNumber, void* buffer, int32_t bufferSize);
[[nodiscard]] ixStatus ixReadCurrent(ixFile* f, int keyNumber, void* buffer, int32_t bufferSize);
[[nodiscard]] ixStatus ixDeleteCurrent(ixFile* f, int keyNumber);
[[nodiscard]] ixStatus ixUpdateCurrent(ixFile* f, int keyNumber, const void* data, int32_t dataLength);
// Hands out the next serial record number in recordNumber.
[[nodiscard]] ixStatus ixNewRecordNumber(ixFile* f);
// Adds a record under a new serial record number: ixNewRecordNumber, then
// ixAdd, two updates as the two calls make them (both counted, both written
// as the write mode asks), with one disk flush at the end for both.
// *record is the number drawn, -1 when none was; recordNumber holds it too.
[[nodiscard]] ixStatus ixAddNumbered(ixFile* f, int keyNumber, const void* key, const void* data, int32_t dataLength,
                  int32_t* record);
// Record locks of a shared file, kept in key number 20: the current record
// of a key number is locked (-106 granted, -105 already this user's, -104
// another live user's), released (0; -106 when it held no lock, -104 when
// another live user holds it) or its lock looked at (-111 another live
// user's, -112 this user's or nobody's, -113 no locks at all).  A lock of a
// user whose slot nobody holds any more is stale and goes.  On a shared
// file, ixDeleteCurrent and ixUpdateCurrent need the record's lock (-107
// without a lock of the key number, -116 when it is not this record's)
// except in key numbers 16, 18 and 20 or with allowUnlockedChange.  An
// exclusive opening has nobody to lock against: locking and releasing give
// -106 and change nothing.
[[nodiscard]] ixStatus ixLockCurrent(ixFile* f, int keyNumber);
[[nodiscard]] ixStatus ixUnlockCurrent(ixFile* f, int keyNumber);
[[nodiscard]] ixStatus ixCheckLock(ixFile* f, int keyNumber);
// Moves the cursor as ixNext, ixPrevious, ixFirst or ixLast without reading data.
[[nodiscard]] ixStatus ixStep(ixFile* f, int keyNumber, int direction);
