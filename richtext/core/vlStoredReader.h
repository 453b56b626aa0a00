// Reading a document from the stored format.
//
// The reader takes records one after another from a byte source (a vlIoProc:
// vlMemoryReadProc on a memory reference, or the engine's file procedure),
// hands each to the handler of its key and asks the key-22 handler what to do
// with every problem.  Afterwards it makes the document sound whatever the
// stream said: lists, runs, links, selection and text blocks agree with the
// text actually read.
//
// Handlers (vlFileHandler, see vlGlobals.h) are called as
//   read (document, key, data reference, auxiliary in/out, 0, length in/out)
// and return non-zero when done with the record.  A caller's key-18 entry is
// asked for the document of a further document of the stream with the place
// for its reference as data; the key-24 entry is told, after reading, about
// every font (verb 2), style (1) and paragraph record (3) with the record as
// data, the verb as auxiliary, the index as the extra argument and the
// record's size as length, between verbs 0 and 4.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"
#include "richtext/core/vlStoredFormat.h"
#include "richtext/core/vlSubref.h"

// Nested texts deeper than this make a stream bad.
inline constexpr int vlMaxNestedDepth = vlMaxSubrefDepth;

// Reads a stream into the document from *position (advanced past what was
// read).  keys/count: the keys to take (null: all standard keys).  io null:
// the engine's file read procedure.  Returns 0 or the code that ended
// reading: 776 bad stream, -1 (0xFFFF) nothing to read or a failed read;
// out of memory (256) is raised again to the caller's error frame.
[[nodiscard]] int32_t vlReadDoc(vlDocRef doc, int32_t* position, const int16_t* keys, uint16_t count, vlIoProc io,
                                vlMemRef file);
// Reads and converts one record header; 776 when its characters are not
// hexadecimal digits, -1 (0xFFFF) when fewer than 20 bytes could be read,
// else the io procedure's code (16 bits).  length and aux may be null.
[[nodiscard]] int32_t vlReadRecordHeader(vlIoProc io, int32_t* position, vlMemRef file, int16_t* key, uint32_t* length,
                                         int32_t* aux);
// The standard read procedure: unpacks one record of its key into the
// document.  0 only for a stream header that is not 0x77AA.  Key 22 is the
// read-side error filter (768 and 1027 become 0).
int32_t vlStandardReadHandler(vlDoc* doc, int16_t key, void* data, int32_t* aux, int32_t extra, int32_t* length);
// Asks the key-22 handler of the list (null: the standard list) what to do
// with an error met while reading (writeFlag 0) or writing; returns the code
// it leaves, 0 meaning go on.  No key-22 handler: 0.  The result becomes the
// memory globals' last error.
uint16_t vlCallErrorHandler(vlDoc* doc, vlMemRef list, uint16_t code, uint16_t writeFlag, void* data);
