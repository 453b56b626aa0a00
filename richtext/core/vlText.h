// Reading a document's text: the block that holds an offset, loading a
// block's bytes on demand, and the byte and character class at an offset.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// Index of the block holding the offset: the first whose end lies after it,
// else the last block.
int32_t vlFindBlockIndex(vlDoc* doc, int32_t offset);
// Loads the block's text through the document's block-load hook when it is
// not loaded; false when it still has none.
bool vlLoadBlock(vlDoc* doc, int32_t index);
// The byte at the offset, or -1 outside the text.
int32_t vlByteAt(vlDoc* doc, int32_t offset);
// Copies up to count bytes from the offset; returns the bytes copied.
int32_t vlCopyTextBytes(vlDoc* doc, int32_t offset, int32_t count, uint8_t* out);
// The class bits (style hook 4 of the character's style) of the character at
// the offset, AND mask; 0 outside the text.
uint32_t vlCharClassAt(vlDoc* doc, int32_t offset, uint32_t mask);

// The insertion offset: the offset of selection point 0.
int32_t vlInsertionOffset(vlDoc* doc);
int32_t vlGetInsertOffset(vlDocRef doc);
// -1 gives the insertion offset, a negative offset 0, an offset beyond the
// text the text length.
int32_t vlResolveOffset(vlDoc* doc, int32_t offset);
