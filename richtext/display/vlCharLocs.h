// Character locations: the x of every character boundary of a text block,
// measured style run by style run through each style's measuring hook, and
// the character types the measuring gives.  The engine keeps the positions
// of the last blocks measured in the globals' cache slots and updates them in
// place when characters are typed or deleted.
//
// A slot belongs to a block by its document, begin, end and line list; a
// slot in use is never taken for another block.  When every slot is in use
// the positions are measured into arrays of their own, freed when released.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// The positions (length + 1 entries, entry 0 = 0, entry i + 1 the right edge
// of character i) and types (one per character) of a block, in use for the
// scope.
class vlCharLocs {
public:
    vlCharLocs(vlDoc* doc, const vlTextBlock* block);
    ~vlCharLocs();
    vlCharLocs(const vlCharLocs&) = delete;
    vlCharLocs& operator=(const vlCharLocs&) = delete;

    const int32_t* positions() const { return positions_; }
    const int16_t* types() const { return types_; }
    // Characters measured (the block's length).
    int32_t length() const { return length_; }
    // True when every slot was in use and the arrays are the object's own.
    bool temporary() const { return slot_ < 0; }

private:
    vlDoc* doc_;
    vlMemRef positionsRef_ = nullptr;
    vlMemRef typesRef_ = nullptr;
    const int32_t* positions_ = nullptr;
    const int16_t* types_ = nullptr;
    int32_t length_ = 0;
    int32_t slot_ = -1;
};

// The block's positions and types as references in use (the slot's use
// count raised); release them with vlReleaseCharLocs.
vlMemRef vlGetCharLocations(vlDoc* doc, const vlTextBlock* block, vlMemRef* types);
// Ends one use of the positions; arrays of no slot are freed with their
// types.
void vlReleaseCharLocs(vlDoc* doc, vlMemRef positions, vlMemRef types);
// The positions of the block's slot (use count + 1) with its slot index and
// types, or of a newly claimed slot (not yet measured); null when findOnly is
// set and no slot holds the block, or when every slot is in use.
vlMemRef vlFindCharLocSlot(vlDoc* doc, const vlTextBlock* block, int32_t* slot, vlMemRef* types, bool findOnly);
// Empties the slot; a slot still in use keeps its use count (its arrays stay
// with their holder until released).
void vlInvalidateCharLocSlot(vlDoc* doc, int32_t slot);
// Empties every slot of the document.
void vlFlushCharLocCache(vlDoc* doc);
// Empties the document's slots of blocks that meet [begin, end].
void vlInvalidateCharLocsInRange(vlDoc* doc, int32_t begin, int32_t end);
// Cache upkeep after count characters were inserted at (or deleted from) the
// position within the block; the block's text and end already hold the
// change.  A block that is not cached is left alone; an insertion inside a
// multi-byte character empties the slot.
void vlInsertCharLocs(vlDoc* doc, const vlTextBlock* block, int32_t position, int32_t count);
void vlDeleteCharLocs(vlDoc* doc, const vlTextBlock* block, int32_t position, int32_t count);

// Index of the first nested-text mark (character 7) of the text, or count.
int32_t vlFindNestedMark(const uint8_t* text, int32_t count);
// The width of the block's nested text number `index`; 0 while nested texts
// are not laid out.
int32_t vlGetSubrefWidth(vlDoc* doc, const vlTextBlock* block, int32_t index);

// The most characters measured in one call of the style at the walk: no
// call measures more than about 32500 device units.
int32_t vlMeasureChunkLimit(vlDoc* doc, vlStyleWalk* walk);
// Gives count characters zero width (every entry after the first equal to
// it) and type 0.
void vlZeroWidthPositions(int32_t* positions, int16_t* types, int32_t count);

// A new reference of count + 1 positions (entry 0 = 0) of the characters of
// line segment `line` as they are drawn: with the justification extra over
// its blanks when it has inner blanks, and zero-width trailing blanks where
// the line is aligned away from them.  The caller disposes it.
vlMemRef vlGetSegmentCharPositions(vlDoc* doc, const vlTextBlock* block, int32_t line, int32_t count, int32_t extra);
// The largest descent + leading among the styles of the line's segments.
int32_t vlLineMaxDescent(vlDoc* doc, const vlTextBlock* block, int32_t line);

// Clears the built mark of the line segments an insertion (length > 0) or
// deletion (length < 0) at the offset touches; the offset from which lines
// must be rebuilt.
int32_t vlMarkChangedLines(vlDoc* doc, vlTextBlock* block, int32_t offset, int32_t length);

// The character at the offset with all its bytes, copied into the buffer up
// to its capacity; the number of bytes (0 at or beyond the text end).
int32_t vlGetWordAt(vlDocRef doc, int32_t offset, uint8_t* buffer, int32_t capacity);
