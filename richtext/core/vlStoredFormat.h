// The stored document format: record frame, packed values and repeat
// compression, shared by the document reader and writer.
//
// A stream is a run of records, each a 20-character header (key, data
// length, auxiliary value as upper-case hexadecimal) followed by its data.
// Standard record data is a sequence of packed values ended by 0x03:
//   0x01 / 0x02  a number from a 16- / 32-bit field: optional '-', then the
//                magnitude's hexadecimal digits without leading zeros
//   0x81 / 0x82  the previous number of the record again
//   0xC1 / 0xC2  the previous number n times (one count byte follows)
//   0x00         a byte block: length in hexadecimal, ',', the raw bytes
//   0x03         end of the values
// Streams are outside input: every read here is bounded by the record.
#pragma once

#include <cstdint>

#include "richtext/core/vlMemory.h"

// Format version written today; older versions are read by the layouts their
// version conditions select.
inline constexpr int32_t vlStoredVersion = 0x30002;
// The one number of the stream header and end records.
inline constexpr int32_t vlStreamMagic = 0x77AA;
inline constexpr int32_t vlRecordHeaderSize = 20;
// The whole stream header and end records: header plus 0x01 "77AA" 0x03.
inline constexpr int32_t vlMarkerRecordSize = 26;

enum vlStoredKey : int16_t {
    vlKeyStreamHeader = -1,
    vlKeyEnd = -2,
    vlKeyDocHeader = 0,
    vlKeyBlocks = 1,
    vlKeyBlockText = 2,
    vlKeyLines = 3,
    vlKeyStyleRuns = 4,
    vlKeyParRuns = 5,
    vlKeyStyles = 6,
    vlKeyPars = 7,
    vlKeyFonts = 8,
    vlKeyVisibleArea = 9,
    vlKeyPageArea = 10,
    vlKeyExclusionArea = 11,
    vlKeySelection = 12,
    vlKeyAttachedDoc = 13,
    vlKeyMarkedRanges = 14,
    vlKeyDocInfo = 15,
    vlKeyPageValues = 16,
    vlKeyExclusionValues = 17,
    vlKeyTargetDoc = 18,
    vlKeyCharSettings = 19,
    vlKeyUnused20 = 20,
    vlKeyUnused21 = 21,
    // The document's embedded objects (written only when it has some).
    vlKeyObjects = 21,
    vlKeyErrorHandler = 22,
    vlKeyNamedStyles = 23,
    vlKeyReadNotify = 24,
    vlKeyUnused25 = 25,
    vlKeyAnchors = 26,
    vlKeySourceLinks = 0x128,
    vlKeyTargetLinks = 0x129,
};

// Codes of packed values.
enum vlPackCode : uint8_t {
    vlCodeBlock = 0x00,
    vlCode16 = 0x01,
    vlCode32 = 0x02,
    vlCodeEnd = 0x03,
    vlCodeRunFlag = 0x40,     // with vlCodeRepeatFlag: a count byte follows
    vlCodeRepeatFlag = 0x80,  // the previous number again
};

// Size codes of numbers.
enum : int16_t { vlSize16 = 1, vlSize32 = 2 };

// --- Record headers ----------------------------------------------------------------

// The 20 header characters: key as 4 digits (its 16-bit two's-complement
// value), length and auxiliary value as 8 digits each, leading zeros kept.
void vlFormatRecordHeader(char out[vlRecordHeaderSize], int16_t key, uint32_t length, int32_t aux);
// Converts the 20 header characters; false when any is not a hexadecimal
// digit (the header is damaged).  Lower-case digits are accepted.
[[nodiscard]] bool vlParseRecordHeader(const char in[vlRecordHeaderSize], int16_t* key, uint32_t* length, int32_t* aux);

// --- Packing -----------------------------------------------------------------------

// One record being built into a memory reference of 1-byte records.  The
// reference is in use between vlBeginPack and vlEndPack.
struct vlPackState {
    int16_t lastSize;   // 0 before the first number
    int32_t lastValue;
    vlMemRef out;
    uint8_t* records;   // the reference's bytes while it is in use
    int32_t room;       // bytes the reference holds
    int32_t written;
    // The run of equal repeat bytes written last, compressed as it grows
    // (see vlEndPack): its first byte's offset, its repeats (0: none), its code.
    int32_t runAt;
    int32_t runLength;
    uint8_t runCode;
};

// Starts a record on the reference: its current size is the first room.
void vlBeginPack(vlPackState* state, vlMemRef out);
// Packs a signed 32-bit value with size code 1 or 2.  Raises 256 when the
// record cannot grow.  Inline for the commonest number of a record, one
// more repeat of a run already compressed, which only counts it: records
// hold long runs of equal fields, and a document written packs thousands.
namespace vlPackDetail {
void packNumber(vlPackState* state, int16_t size, int32_t value);
}
inline void vlPackNumber(vlPackState* s, int16_t size, int32_t value) {
    if (value == s->lastValue && s->runLength >= 3 && s->runLength < 127 && s->runAt + 2 == s->written &&
        s->runCode == (vlCodeRepeatFlag | size) && s->lastSize == size) {
        s->records[s->runAt + 1] = static_cast<uint8_t>(++s->runLength);
        return;
    }
    vlPackDetail::packNumber(s, size, value);
}
// Packs count values: an int16_t array for size code 1 (sign-extended), an
// int32_t array for size code 2.
void vlPackNumbers(vlPackState* state, const void* values, int32_t count, int16_t size);
// Same for unsigned 16-bit fields (zero-extended).
void vlPackUnsigned16(vlPackState* state, const uint16_t* values, int32_t count);
// A byte block; nothing for length 0.  The previous number stays.
void vlPackBytes(vlPackState* state, const void* data, int32_t length);
// Ends the record: when anything was packed appends 0x03.  Runs of three or
// more equal repeat bytes (at most 127 a run) are already compressed to the
// repeat byte with the run flag and a count.  Sets the reference's size to
// the record's bytes (0 when nothing was packed), ends its use and returns
// that size.
int32_t vlEndPack(vlPackState* state);
// Ends the record's use without closing it (after an error).
void vlAbandonPack(vlPackState* state);

// --- Unpacking ---------------------------------------------------------------------

// One record being read.  The data reference is in use until vlEndUnpack.
struct vlUnpackState {
    int16_t lastSize;
    int32_t lastValue;
    int32_t pending;      // repeats of the previous value still to give
    vlMemRef data;        // may be null: then nothing is left
    uint8_t* read;
    int32_t left;
    int32_t bytesRead;
    int32_t start;
};

// Clears the state and points it at the data from the offset, putting the
// data in use.  An offset outside the data leaves nothing to read.
void vlBeginUnpack(vlUnpackState* state, vlMemRef data, int32_t start);
void vlEndUnpack(vlUnpackState* state);

// Whether any value (a number or a byte block) is left before the end.
bool vlUnpackHasValues(const vlUnpackState* state);
// How far a record was read, to tell whether a value was consumed since.
struct vlUnpackMark {
    int32_t left;
    int32_t pending;
    explicit vlUnpackMark(const vlUnpackState* u) : left(u->left), pending(u->pending) {}
    bool passedBy(const vlUnpackState* u) const { return u->left != left || u->pending != pending; }
};
// The next number, or 0 when the values have run out or a byte block or the
// end stands here (nothing is consumed then).
int32_t vlUnpackNumber(vlUnpackState* state);
// count numbers into an int16_t array (size code 1, low 16 bits kept) or an
// int32_t array (size code 2).
void vlUnpackNumbers(vlUnpackState* state, void* out, int32_t count, int16_t size);
// True when the next value is a byte block.
bool vlUnpackAtBlock(const vlUnpackState* state);
// The length of the byte block that stands next (clamped to the record), or
// -1 when none does.  Consumes nothing.
int32_t vlPeekBlockLength(const vlUnpackState* state);
// A byte block into a buffer of capacity bytes: copies at most capacity
// bytes and skips the rest of the block.  Returns the bytes copied; 0 (and
// nothing consumed) when no block stands here.
int32_t vlUnpackBytes(vlUnpackState* state, void* buffer, int32_t capacity);
// A byte block into a memory reference, first sized to hold it (its length
// divided by the record size, rounded up).  Returns the block's length; 0
// when no block stands here (the reference is left alone then).
int32_t vlUnpackBytesToMemory(vlUnpackState* state, vlMemRef ref);
// The in-memory size of the values left: 2 per 16-bit number, 4 per 32-bit
// number, n per byte block of n bytes, up to the end byte.  A code byte that
// cannot start a value is turned into the end byte.
int32_t vlMeasureRest(vlUnpackState* state);

// --- Bounds on what a record may make ------------------------------------------------
//
// Counts in a stream are outside input.  What the items read from a record
// take in memory is charged to its budget, which grows with the record's
// size: packed values compress (a repeat run stands for up to 127 numbers),
// but never by more than vlReadBudgetPerByte.  Going over raises 776.
inline constexpr int64_t vlReadBudgetPerByte = 64;
inline constexpr int64_t vlReadBudgetBase = 64 * 1024;

struct vlReadBudget {
    int64_t left;
    vlMemGlobals* mem;
    void charge(int64_t bytes);
};
