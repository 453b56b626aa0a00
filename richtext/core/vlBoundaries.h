// Boundaries of the unit around an offset: words, control-delimited ranges,
// character classes, paragraphs.  Every test goes through the style's
// character-class hook, so a style decides what counts as a word.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// Options of the class argument of vlFindClassBounds, beside the class bits.
enum vlBoundsOption : uint32_t {
    vlBoundsTrailingBlanks = 0x1,  // also take the blanks after the range
    vlBoundsWordMode = 0x4,        // word mode: multi-byte styles count character by character
    vlBoundsTakeDelimiter = 0x40,  // the delimiter found going forward belongs to the range
    vlBoundsTakeDelimiter2 = 0x100,
};

// Flag of vlSkipToCharStart: step backward instead of forward.
inline constexpr uint32_t vlSkipBackward = 0x8000;

// The most bytes per character minus one that a style which is no embedded
// object may claim; larger unit counts are read as 0 (one byte per character).
inline constexpr int32_t vlMaxPlainUnitCount = 3;
// The style's bytes per character minus one, as every text walk reads it.
int32_t vlStyleUnitCount(const vlStyleInfo* style);

// General hook 21.  With a pair: the paragraph around pair->begin (clamped to
// the text) becomes the pair; true when it starts there.  Without: whether
// the insertion point stands at a paragraph start.
int32_t vlDefaultParBoundsProc(vlDoc* doc, vlSelectPair* pair);
// Whether the character before offsetAfter is a paragraph end: the
// paragraph-end character in a style that is neither hidden nor made of unit
// characters.
bool vlIsParagraphEndAt(vlDoc* doc, int32_t offsetAfter);
// The paragraph around the offset, through the document's hook.
void vlFindParBounds(vlDocRef doc, int32_t offset, int32_t* begin, int32_t* end);

// The word around the offset (-1: the insertion offset), with the blanks
// after it when withBlanks is set.  An empty result widens to the character
// on the left (preferLeft) or on the right.
void vlFindWordBounds(vlDocRef doc, int32_t offset, int32_t* begin, int32_t* end, bool preferLeft, bool withBlanks);
// The range between control characters around the offset; the control
// character that ends it going forward belongs to it.
void vlFindControlBounds(vlDocRef doc, int32_t offset, int32_t* begin, int32_t* end, bool preferLeft);
// The range around a resolved offset, within its text block, bounded by
// characters of the class (cls without bit 0) and shaped by the options.
void vlFindClassBounds(vlDoc* doc, int32_t offset, uint32_t cls, int32_t* begin, int32_t* end, bool preferLeft);
// From the document offset, the next character start (a position that is no
// trail or middle unit) up to the block's end, or with vlSkipBackward the
// previous one down to rangeStart.  text holds the block's `length` bytes and
// begins at document offset blockStart; the walk is left anywhere.
int32_t vlSkipToCharStart(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t blockStart, int32_t rangeStart,
                          int32_t length, int32_t offset, uint32_t flags);
