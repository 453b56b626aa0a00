// The engine's own state of an open index file, behind ixFile::core: what
// only the engine's code reads or writes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bank/index/ixFile.h"
#include "bank/index/ixFormat.h"

namespace qwsys {
class SysFile;
}

// Where a key number stands in the leaf chain: the record last reached.
struct ixCursor {
    uint8_t savedKey[244] = {};  // file order; empty when none or too long
    int32_t savedKeyLength = 0;
    int32_t recordNumber = 0;    // -1 after running off the front
    int32_t segment = 0;
    int32_t index = 0;           // within the leaf; -1 = before its first entry
    int32_t leaf = -1;
    int32_t keyReached = -1;     // key number of the entry reached; -1 never set
    bool deleted = false;        // the entry was removed; stands just before its place
    bool stale = false;          // another opener may have changed the file since it was set (shared files)
};

// Where the change journal and the before-images of an update stand.
struct ixJournalState {
    int32_t node = -1;        // the journal's last node; -1 until found
    int32_t stamp = 0;        // change counter when that node's before-image was saved
    int32_t sequence = 0;     // of the next item
    int16_t count = 0;        // items of the current update
    bool begun = false;       // the current update's begin item is written
    int32_t images = 0;       // before-images of the current update
    int64_t imagesTotal = 0;
    bool imagesUnflushed = false;
};

// Where the undo log of the change under way stands (ixUndoLog.h).
struct ixUndoState {
    std::string path;                   // empty: the file keeps no undo log
    qwsys::SysFile* handle = nullptr;   // made at the first block saved
    uint32_t change = 0;                // number of the change running, or of the last
    bool running = false;               // the log's head says it holds changes not yet in the flushed index
    bool inChange = false;              // the change under way has segments in the log
    int64_t changeAt = 0;               // where its first segment begins
    int64_t commitAt = -1;              // where its commit segment begins, once written
    // The change committed last, while its segments are still in the log's
    // file: where they begin and end, its number, the file's length it found.
    int64_t doneAt = 0;
    int64_t doneEnd = 0;
    uint32_t doneChange = 0;
    int64_t doneLength = 0;
    int32_t images = 0;                 // blocks saved since the log began
    int64_t end = 0;                    // where the next segment goes in the log
    int64_t allocated = 0;              // the log file's length
    bool unflushed = false;             // the log holds bytes not yet flushed
    bool folderOwed = false;            // the log was made: its folder is flushed with it
    bool indexFlushed = true;           // every write of the index since its last flush is on the disk
    int64_t checkpointBytes = 0;        // a log this long is checkpointed (0: kIxLogCheckpointBytes)
    int64_t limit = 0;                  // blocks from here on held no tree when the change began
    int64_t length = 0;                 // the file's bytes when it began, 0 when not known
    std::vector<uint64_t> saved;        // one bit a block: saved for it
    // Blocks not yet saved, as the file holds them, copied from the pool
    // when the change first dirtied their nodes: saving them reads nothing.
    std::unordered_map<int64_t, std::array<uint8_t, kIxBlockSize>> held;
    uint8_t diskHeader[kIxHeaderRecord] = {};  // the header record as the file holds it
    // Run with the log's flush before the next flush first writes the index
    // (ixUndoFlushAlong); empty once run.
    std::function<bool()> along;
    // A write, save or flush that failed: nothing more of the change may
    // reach the index, which the next open takes back.
    ixStatus stopped = kIxOk;
    uint32_t stoppedError = 0;          // the system's error of that failure
};

struct ixFileCore {
    ixHeader header;
    char tagI = 0;
    const ixKeyElement* elements[22] = {};  // compound lists by key number
    char tagD = 0;
    bool open = false;
    bool headerDirty = false;
    bool grown = false;
    bool markerWritten = false;
    int growStep = 10;
    int compareMode = 0;    // 0 normal, -1 every entry of the key number above, 1 below
    int currentTree = 0;
    int noCompareKey = 0;   // key number of the last comparison without a comparison
    char tagA2 = 0;
    int access = kIxAccessReadWrite;
    char mode = 'E';
    int writeMode = kIxWriteThrough;
    int readDepth = 0;
    int updateDepth = 0;
    int32_t steppedRecord = -1;  // record number reached by the last ixStep
    bool holdFlush = false;      // an update's end leaves its disk flush to the next one
    bool flushOwed = false;
    // Shared opening (open mode other than 'E'; the bank store never shares).
    int userSlot = -1;
    int lockState = 1;           // 1 none, 2 reading, 3 writing
    // Record locks: 'L' where this user holds the lock of a record of the
    // key number (kept in key number 20), else 'U'.
    char keyLocks[22] = {'U', 'U', 'U', 'U', 'U', 'U', 'U', 'U', 'U', 'U', 'U',
                         'U', 'U', 'U', 'U', 'U', 'U', 'U', 'U', 'U', 'U', 'U'};
    struct HeldLock {
        uint8_t key[244] = {};  // the lock table's key: length, key number, record key
        int32_t record = 0;
    } heldLocks[22];
    ixJournalState journal;
    ixUndoState undo;
    // A reading opening's view of its log (ixSeeLog): the blocks it holds
    // for the file (of block 0 the header record), and the file's length
    // as the log leaves it; -1 without a view.
    std::unordered_map<int64_t, std::array<uint8_t, kIxBlockSize>> logView;
    int64_t logViewLength = -1;
    qwsys::SysFile* handle = nullptr;
    uint64_t serialNumber = 0;   // tells this opening's pool buffers from any other's
    int cacheOpening = -1;       // the node cache's number for this opening's images (ixCache.cpp)
    // Nodes checked, or written by the pool, since the file's mapping
    // numbered checkedMapping was made (one bit each): read through that
    // mapping they need no check (ixPool.cpp).
    std::vector<uint64_t> checkedNodes;
    uint64_t checkedMapping = 0;
    // By node, while its bit above is set: the size every entry of its
    // mapped image has, 0 when they differ or nobody knows (ixPool.cpp).
    std::vector<int16_t> checkedOneSizes;
    std::string path;
    uint8_t keyBuffer[256] = {}; // key then data of the entry reached, zeros after them
    int keyBufferUsed = 0;       // bytes of keyBuffer that may not be zero
    int lastDescentKey = 0;      // key number of the descent that loaded the leaf buffer
    int32_t descentPath[20] = {}; // nodes of the last descent by level, 0 the leaf
    int lastFull = 0;            // comparisons of the last entry searched
    int lastKeyOnly = 0;
    int readAheadLeft = 0;       // leaves loaded ahead of a walk and not yet reached
    char tagT = 0;
    ixCursor cursors[22];        // by key number 1-21
    // Bit k: cursor k may stand in a leaf (placed since the cursors were
    // last reset); the shifts after a change look at these cursors only.
    uint32_t placedCursors = 0;
    std::vector<uint8_t> oldData; // a replaced record's data, kept to put back when the write fails
    char tagE = 0;
};
