// Moving formatted text between documents as whole documents: a copy is a
// new document holding the copied text with exactly the formats it needs,
// a paste inserts the text and formats of a source document.  The system
// clipboard is not touched here; the program carries copies there in the
// stored format.
#pragma once

#include <cstdint>
#include <vector>

#include "richtext/core/vlDoc.h"

// Filters of vlCopyText, per style run (a run that fails is left out).
enum vlCopyTextMode : int16_t {
    vlCopyAll = 0,
    vlCopySingleByte = 1,   // styles that are not multi-byte (no embedded objects)
    vlCopyPlainClass = 2,   // runs whose character-information hook answers 0 throughout
    vlCopyVisible = 3,      // all but hidden text
    vlCopyVisibleSingleByte = 4,
    vlCopyVisiblePlainClass = 5,
};

// Document flag of a copy made of whole paragraphs: a paste gives every
// paragraph it touches the copied format.
inline constexpr uint32_t vlDocWholeParagraphs = 0x200000;

// The ranges are a list of vlSelectPair records, or null for the
// document's selection.
//
// A new document with the text of the ranges one after the other, their
// ranges (rebased to begin at 0) as its marked ranges; null when nothing is
// selected or the copy failed.
vlDocRef vlCopy(vlDocRef doc, vlMemRef ranges);
// Copies like vlCopy, then deletes the ranges as one change.  Null when
// nothing was copied or an error occurred.
vlDocRef vlCut(vlDocRef doc, vlMemRef ranges, vlDrawMode drawMode);
// The bytes of the ranges kept by the mode (1-byte records), or null when
// nothing is selected or the copy failed.
vlMemRef vlCopyText(vlDocRef doc, vlMemRef ranges, int16_t mode);
// Pastes the source into the document at the offset (-1: the selection,
// which is replaced); with textOnly only the bytes go in, in the insertion
// style.  Errors are raised to the caller's frame.
void vlPaste(vlDocRef doc, vlDocRef source, int32_t offset, int16_t textOnly, vlDrawMode drawMode);
// The paste worker shared with undo, which passes undo 1 so that the first
// pasted paragraph format applies even where a paragraph starts earlier.
void vlPasteDoc(vlDocRef doc, vlDocRef source, int32_t offset, int16_t textOnly, vlDrawMode drawMode, int16_t undo);
// The source's marked ranges when a paste may use them: begins from 0
// ascending, no overlaps, lengths adding up to at most the source's text.
// False (nothing written) otherwise.
bool vlUsableMarkedRanges(vlDoc* source, std::vector<vlSelectPair>* out);
// A copy of the source's nested text for the target (records mapped into the
// target's lists) whose parent is `parent`.
vlMemRef vlDuplicateSubref(vlDoc* source, vlDoc* target, vlMemRef subref, vlMemRef parent);
