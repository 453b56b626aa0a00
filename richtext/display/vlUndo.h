// Undo: one record per change.  Before a change the caller asks for a
// record of the change's verb, which saves what the change will destroy;
// vlUndo later puts it back and, when asked, returns a redo record made the
// same way (its verb negated).  Typing, backspace and forward delete keep
// extending one record while the caret stays at its end, so that a burst of
// them undoes as one step.  Records are memory references owned by the
// caller; the engine keeps no undo stack.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

using vlUndoRef = vlMemRef;

// Verbs of undo records (the program's undo kinds).  Negative verbs are
// redo records.
enum vlUndoVerb : int16_t {
    vlUndoNothing = 0,
    vlUndoTyping = 1,          // extra: the caller's typing record or null
    vlUndoBackspace = 2,       // extra: as typing
    vlUndoDelete = 3,          // delete or cut; extra: a range list or null (the selection)
    vlUndoForwardDelete = 4,   // extra: as typing
    vlUndoPaste = 5,           // extra: the document to be pasted
    vlUndoFormat = 6,          // a format change of the selection
    vlUndoInsert = 7,          // extra: points at the int32 length to be inserted
    vlUndoPageArea = 8,
    vlUndoVisibleArea = 9,
    vlUndoExclusionArea = 10,
    vlUndoDocInfo = 11,
    vlUndoContainerBreak = 12,  // extra: points at the int32 offset
    vlUndoColumnBreak = 13,     // extra: points at two int32: offset and length
    vlUndoPageBreak = 14,
    vlUndoTypingRedo = -1,      // the redo record of a typing record (extra)
};

// Whether vlUndo makes a redo record.
enum vlUndoRedo : int16_t { vlUndoWithoutRedo = 0, vlUndoWithRedo = 1 };

// One deleted byte of a backspace or forward-delete record, with the
// indexes of its style and paragraph in the record's own lists.
struct vlDeletedChar {
    uint8_t byte;
    uint8_t reserved1;
    uint16_t style;
    uint16_t par;
    uint16_t detachedIndex;  // a nested-text mark: 1-based index into the record's detached texts
};
static_assert(sizeof(vlDeletedChar) == 8);

struct vlUndoRec {
    int16_t shownVerb;    // what vlGetUndoVerb reports
    int16_t performVerb;  // what vlUndo acts on
    vlDocRef savedText;   // a copy of the text the change replaces, or null
    vlGlobals* globals;
    vlMemRef deleted;      // vlDeletedChar, or null
    vlMemRef savedStyles;  // vlStyleInfo of the deleted characters, each once
    vlMemRef savedPars;    // vlParInfo of the deleted characters, each once
    vlMemRef ranges;       // vlSelectPair, or null
    vlShape savedArea;     // area verbs: a copy of the area
    vlMemRef savedValues;  // area verbs: a copy of the area's attached values
    vlMemRef savedInfo;    // one vlDocInfo (owning copies of its strings)
    vlMemRef detached;     // vlMemRef: nested texts whose marks were deleted
    vlMemRef nestedContext;  // the nested text entered when the record was made
    vlMemRef nestedRuns;     // format records: copies of the other texts' run lists (vlMemRef)
    int32_t begin;
    int32_t end;
    int32_t firstSelected;
    int32_t lastSelected;
    int32_t textSize;      // format records: the text length they describe
    // The selection to restore once the record is performed (the one before
    // the change, or for a redo record the one before the undo); -1 when
    // it was several ranges.
    int32_t selectBegin;
    int32_t selectEnd;
};

// The record for a change of the verb, or null when the change needs none
// (or preparing failed: nothing is changed then, and a given typing record
// is left as it was).  For typing, backspace and forward delete the result
// is the given record extended, or that record rebuilt for the new change.
vlUndoRef vlPrepareUndo(vlDocRef doc, int16_t verb, void* extra);
// Performs the record (which stays the caller's) and returns the redo
// record when asked for one.  On a failure the document is left as it was,
// the change counter too, and the result is null.
vlUndoRef vlUndo(vlDocRef doc, vlUndoRef record, vlUndoRedo redo, vlDrawMode drawMode);
// The shown verb; 0 for null.
int16_t vlGetUndoVerb(vlUndoRef record);
// Frees the record and everything it holds; null is allowed.
void vlDisposeUndo(vlUndoRef record);

// Nested texts reach undo through these, set by the nested-text code; while
// none are set a mark byte is an ordinary character.
struct vlUndoNestedTexts {
    // Takes the nested text of the mark at the offset out of the document
    // before the mark is deleted; null when there is none.
    vlMemRef (*detach)(vlDoc* doc, int32_t offset);
    // Gives the mark just inserted at the offset a copy of the nested text
    // (the record keeps its own).
    void (*attach)(vlDoc* doc, int32_t offset, vlMemRef subref);
    void (*dispose)(vlGlobals* globals, vlMemRef subref);
    // Enters the nested text (null: the main text).
    void (*enter)(vlDoc* doc, vlMemRef subref);
};
void vlSetUndoNestedTexts(const vlUndoNestedTexts* procs);
