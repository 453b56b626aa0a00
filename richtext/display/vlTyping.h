// Typed input: runs of ordinary characters go in at the insertion point,
// editing keys (backspace, forward delete, the arrows) act on the
// selection, straight quotes may turn typographic, and the caret steps by
// characters, words and lines.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// The typing handler of vlInsertText's typing modes.
void vlTypeText(vlDoc* doc, const uint8_t* bytes, int32_t length, uint16_t modifiers, vlDrawMode drawMode);
// Inserts bytes[first, first + count) at the insertion point as typed text
// (a selected range is replaced).
void vlInsertTypedRun(vlDoc* doc, uint16_t insertStyle, const uint8_t* bytes, int32_t first, int32_t count,
                      vlDrawMode drawMode);
// Performs the editing key at bytes[index].
void vlDoEditKey(vlDoc* doc, const uint8_t* bytes, int32_t index, uint16_t modifiers, vlDrawMode drawMode);
// True for an editing key; the byte may be rewritten for its place (offset
// -1: no place rules).
bool vlClassifyKey(vlDoc* doc, int32_t offset, uint8_t* byte);
bool vlHasEditKey(vlDoc* doc, const uint8_t* bytes, int32_t length);

enum vlDeletingKey : int16_t { vlKeyBackspace = 0, vlKeyForwardDelete = 1 };
// What the key deletes at the insertion point (no range selected): false
// when it deletes nothing there.
bool vlKeyDeletionRange(vlDoc* doc, vlDeletingKey key, int32_t* begin, int32_t* end);

// Whether the character at the offset is hidden text that editing skips
// (the document skips hidden text and the character's style is hidden).
bool vlSkippedHiddenAt(vlDoc* doc, int32_t offset);

// The next caret stop from the offset in the direction (over the later
// bytes of a character, hidden text when it is skipped and soft hyphens).
int32_t vlStepOffset(vlDoc* doc, int32_t offset, int32_t direction);
// Moves the caret one stop (delta ±1), by a word with vlSelWordSteps, or
// the selection's moving end with shift; with draw mode 0 nothing moves and
// the result is only the offset it would reach.
int32_t vlMoveCaretBy(vlDoc* doc, int32_t delta, uint16_t modifiers, vlDrawMode drawMode);
// Moves the caret (or with shift the moving end) one line up (-1) or down.
void vlMoveCaretLine(vlDoc* doc, uint16_t modifiers, int32_t direction);
// Moves the selection's moving end by delta; with draw through the mouse
// selection, else without drawing.
void vlExtendSelectionBy(vlDocRef doc, int32_t delta, uint16_t modifiers, bool draw);

// General hook 23: a straight quote becomes the left or right typographic
// quote by the character before the offset.
void vlDefaultSmartQuoteProc(vlDoc* doc, int32_t offset, uint32_t charClass, uint8_t* bytes, int16_t* length);
