// Records: data of any length cut into segments on writing and joined again
// on reading, and the removal of a record's segments.
#pragma once

#include <cstdint>

#include "bank/index/ixFileCore.h"
#include "bank/index/ixKey.h"

// Joins the segments of the record whose first segment the cursor of k
// stands on into the buffer.  -12 when the segments do not run 0, 1, 2 ...
// to a last one (the data read so far is delivered).
[[nodiscard]] int ixReadRecordData(ixFile* f, int k, void* buffer, int32_t size);

// Removes the record whose first segment the cursor of k stands on; the
// cursor is left just before its place.
[[nodiscard]] int ixRemoveRecord(ixFile* f, int k);

// Writes a record segment by segment; on any failure the segments already
// written are removed again.
[[nodiscard]] int ixWriteRecord(ixFile* f, int kind, int k, const ixKeyHolder& key, int32_t record, const uint8_t* data,
                  int32_t length);
