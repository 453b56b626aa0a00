// Records: data of any length cut into segments on writing and joined again
// on reading, and the removal of a record's segments.
#pragma once

#include <cstdint>

#include "bank/index/ixFileCore.h"
#include "bank/index/ixKey.h"
#include "bank/index/ixTree.h"

// Joins the segments of the record whose first segment the cursor of k
// stands on into the buffer.  -12 when the segments do not run 0, 1, 2 ...
// to a last one (the data read so far is delivered).
[[nodiscard]] ixStatus ixReadRecordData(ixFile* f, int k, void* buffer, int32_t size);

// Who writes the leaf a removal started in when the whole record was there.
enum class ixHomeLeafWrite {
    kNow,       // the removal, as every leaf it changes
    kByCaller   // the caller, which changes the leaf again at once (write modes 0 and 1 only)
};

// Removes the record whose first segment the cursor of k stands on; the
// cursor is left just before its place.  With kByCaller, *owed tells
// whether the leaf in the leaf buffer was left for the caller to write.
[[nodiscard]] ixStatus ixRemoveRecord(ixFile* f, int k, ixHomeLeafWrite homeWrite = ixHomeLeafWrite::kNow,
                                 bool* owed = nullptr);

// Writes a record segment by segment; on any failure the segments already
// written are removed again.  The first segment's place may come known
// (ixInsertSegment).
[[nodiscard]] ixStatus ixWriteRecord(ixFile* f, int kind, int k, const ixKeyHolder& key, int32_t record, const uint8_t* data,
                  int32_t length, const ixPlace* firstPlace = nullptr);
