// Script rules on laid-out lines: the characters of Japanese, Korean and
// Chinese fonts that may not begin or end a line (general hook 29), and
// right-to-left text: direction runs of a line's segments, their reordering
// and mirroring, the second caret position at a change of direction and the
// highlight of one line's selected text.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// Class bits general hook 29 adds.
inline constexpr uint32_t vlClsMayNotEnd = 0x10000;
inline constexpr uint32_t vlClsMayNotBegin = 0x20000;

// General hook 29: the class bits with 0x20000 (may not begin a line) or
// 0x10000 (may not end one) added for the character at ch, bytesPerChar bytes
// long (2: a double-byte code, first byte high), in the font's character set.
uint32_t vlDefaultKinsokuProc(vlDoc* doc, const uint8_t* ch, int32_t bytesPerChar, const vlStyleInfo* style,
                              const vlFontInfo* font, uint32_t cls);
// Whether the code is in the zero-terminated list.
bool vlFindCode16(const uint16_t* list, uint16_t code);
// The no-begin and no-end lists of a character set (128, 129, 134, 136), or
// null for any other.
const uint16_t* vlKinsokuList(int32_t charSet, bool noBegin);

// --- Direction -----------------------------------------------------------------------

// The paragraph's direction (1 left to right, -1 right to left), or the
// system's when the paragraph follows it (0) or there is none.
int32_t vlParDirection(const vlGlobals* globals, const vlParInfo* par);
// The direction word of a paragraph record: 1, -1, or 0 to follow the system.
inline int16_t vlParDirectionWord(const vlParInfo* par) { return par->direction; }
// True when the system's direction changed since the document last looked;
// the document's blocks are then marked for mirroring anew.
bool vlCheckSystemDirection(vlDoc* doc);

// Segments from the record with its right-to-left bit: forward up to the
// line's last segment or the limit (0 = none), backward down to the line's
// first segment.
int32_t vlCountDirRun(const vlLineRecord* record, int32_t limit, bool backward);
bool vlLineHasRtl(const vlLineRecord* first, int32_t limit);
// The horizontal extent of a run of segments (0: the whole line from first).
void vlRunExtent(const vlLineRecord* first, int32_t runLength, int32_t* left, int32_t* right);
// Lays each right-to-left run of more than one segment out again from its
// left edge in reverse text order; every segment keeps its width.
void vlReverseRtlRuns(vlLineRecord* first, int32_t count, const vlParInfo* par);
// Mirrors every direction run of the line within the area.
void vlMirrorLineRuns(vlDoc* doc, const vlRect* area, vlLineRecord* first, int32_t count);
void vlMirrorRectH(const vlRect* area, vlRect* rect);
// The horizontal shift that mirrors the record's direction run within the
// area.
int32_t vlMirrorRunShift(const vlRect* area, const vlLineRecord* record);

// --- Carets and highlights ------------------------------------------------------------------

// Sets the point's remembered h to its caret h, and at a change of direction
// one of them to the caret's second position.  The point is located (line
// index, caret h) in the block.
void vlSetPointDirPos(vlDoc* doc, const vlTextBlock* block, vlSelectPoint* point);
// Adds the highlight rectangles of one line's selected text from top to the
// line's bottom.  A null start is the start of the end point's line, a null
// end the end of the start point's line; offset is where the selection
// stands in the text (it decides a band at a line that continues into the
// next block).
void vlAddLineHighlight(vlDoc* doc, const vlTextBlock* block, vlShape shape, const vlSelectPoint* start,
                        const vlSelectPoint* end, int32_t top, const vlRect* area, int32_t offset);
// Whether two line records of the block belong to one line (a line holds a
// record per style or direction run).
bool vlRecordsShareLine(const vlTextBlock* block, int32_t a, int32_t b);
// Orders left and right and clips them to the clip rectangle (when given);
// true when some width is left.
bool vlClipHighlightRect(vlRect* rect, const vlRect* clip);
