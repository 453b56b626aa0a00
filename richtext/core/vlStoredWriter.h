// Writing a document in the stored format.
//
// The writer runs the write procedure of each handler of a key list (all
// standard keys when none is given) and writes what it packed as one record
// through a byte sink (a vlIoProc: vlMemoryWriteProc on a memory reference,
// or the engine's file procedure).  Write procedures are called as
//   write (document, key, output reference, auxiliary in/out, 0, memory size in/out)
// pack the record's values into the output reference (left empty: no
// record), set the auxiliary value of the header, add the in-memory size of
// what they packed (for progress) and return non-zero when done, 0 to be
// called again for another record of the key.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"
#include "richtext/core/vlStoredFormat.h"

// Writes the stream header and the document's records at *position (moved
// past them).  keys/count: the keys to write (null: all standard keys); io
// null: the engine's file write procedure; docNumber: the auxiliary value of
// key 0.  Returns 0 or the code that stopped writing; records written before
// an error stay in the target.
[[nodiscard]] int32_t vlWriteDoc(vlDocRef doc, int32_t* position, const int16_t* keys, uint16_t count, vlIoProc io,
                                 vlMemRef file, int32_t docNumber);
// Writes the end record after the last document.  Returns the io or filter
// result.
[[nodiscard]] int32_t vlWriteDocEnd(vlDocRef doc, int32_t* position, vlIoProc io, vlMemRef file);
// Writes one record: the header through headerIo, then the data through
// dataIo (null: the engine's file write procedure).  A sink that produced
// another length than it was given gets the header again with that length.
// 1028 when the key's entry in the list being written does not allow
// writing.
int32_t vlWriteRecord(vlDoc* doc, int16_t key, const void* data, int32_t length, int32_t aux, vlIoProc headerIo,
                      vlIoProc dataIo, int32_t* position, vlMemRef file);
// The standard write procedure: packs the document's part of the key, as its
// save-skip and state flags allow.  Key 22 is the write-side error filter
// (1028 becomes 0) and packs nothing.
int32_t vlStandardWriteHandler(vlDoc* doc, int16_t key, void* data, int32_t* aux, int32_t extra, int32_t* size);

// Composite values.
void vlPackRect(vlPackState* state, const vlRect* rect);
// Every rectangle of the shape, bounds first; returns their number.
int32_t vlPackShape(vlPackState* state, vlShape shape);
// Every run (offset, index); adds the list's size to *memorySize (may be
// null) and returns the run count.
int32_t vlPackRuns(vlPackState* state, vlMemRef runs, int32_t* memorySize);
void vlUnpackRect(vlUnpackState* state, vlRect* rect);
