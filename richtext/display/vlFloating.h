// Floating objects: pictures and other embedded objects placed on the page
// in the document's exclusion rectangles, which text flows around.
//
// A document holds them when its flag vlDocFloatingObjects is set: the
// exclusion-value list then holds one floating-object reference per
// exclusion rectangle, object k belonging to rectangle k + 1 of the
// exclusion shape.  They arrive inside stored documents (key 17) and are
// drawn with the page decorations and disposed with their document.
//
// In the stored form an object's embedded object is a number: its position
// (from 1) in the document's stored list of embedded objects.  A number that
// names no object of the list is dropped on reading.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"
#include "richtext/core/vlStoredFormat.h"

// (document, object, its exclusion rectangle, the negated scroll position,
// verb: 1 draw, 2 redraw, 3 dispose).
using vlFloatingProc = int32_t (*)(vlDoc*, vlMemRef object, const vlRect* exclusion, const vlPoint* offset,
                                   int16_t verb);

enum vlFloatingFlag : uint32_t {
    vlFloatFramed = 0x2,
    vlFloatNeedsDrawing = 0x4,
    vlFloatDocBackground = 0x400,
    vlFloatRead = 0x4000,  // cleared whenever the object is read
};

enum vlFloatingVerb : int16_t { vlFloatDraw = 1, vlFloatRedraw = 2, vlFloatDispose = 3 };

inline constexpr int vlFloatingNameBytes = 32;

struct vlFloatingObject {
    char name[vlFloatingNameBytes];  // zero-terminated
    int32_t kind;                    // 0: an embedded object, drawn and disposed by the default procedure
    uint32_t flags;                  // vlFloatingFlag
    int32_t reserved40;                // neither stored nor used
    vlFloatingProc proc;
    int32_t borderWord;
    int32_t color;                   // Windows colour: the background
    vlRect inner;                    // where the object is drawn, relative to the outer rectangle's corner
    vlRect outer;                    // filled with the background, clips the drawing
    vlMemRef object;                 // the vlEmbedRef, holding one use of it
};

int32_t vlDefaultFloatingObjectProc(vlDoc* doc, vlMemRef object, const vlRect* exclusion, const vlPoint* offset,
                                    int16_t verb);
// Calls each object's procedure with the verb (1 draw, 2 redraw).
void vlDrawFloatingObjects(vlDoc* doc, int16_t verb);
// Calls each object's procedure with verb 3 and frees the records.
void vlDisposeFloatingObjects(vlDoc* doc);
// The two rectangles in drawing coordinates; either output may be null.
void vlFloatingObjectRects(vlDoc* doc, const vlFloatingObject* object, const vlRect* exclusion, vlRect* inner,
                           vlRect* outer);
void vlFrameFloatingObject(vlDoc* doc, uint32_t color, const vlRect* exclusion, const vlFloatingObject* object);

// Appends a floating object for the exclusion rectangle; the document gets
// the floating-objects flag.  The record takes over one use of the
// embedded object and, for an embedded object (kind 0), takes a use of the
// style record that names the object; disposing it gives both back.
vlMemRef vlAddFloatingObject(vlDoc* doc, const vlFloatingObject* object, const vlRect* exclusion);
int32_t vlCountFloatingObjects(vlDoc* doc);
// The object of index (from 0) and its exclusion rectangle; null when none.
vlMemRef vlGetFloatingObject(vlDoc* doc, int32_t index, vlRect* exclusion);
// The index of the topmost object whose outer rectangle holds the document
// point, or -1.
int32_t vlFloatingObjectAt(vlDoc* doc, vlPoint point);
// Moves an object's exclusion rectangle (text flows around it anew).
void vlMoveFloatingObject(vlDoc* doc, int32_t index, int32_t dh, int32_t dv);

// The stored form of one object, and of the document's list (key 17 with
// the floating-objects flag); reading replaces the list.
int32_t vlWriteFloatingObjects(vlDoc* doc, vlPackState* state);
void vlReadFloatingObjects(vlDoc* doc, vlUnpackState* state, int32_t count, vlReadBudget* budget);
vlMemRef vlReadFloatingObject(vlDoc* doc, vlUnpackState* state);
void vlWriteFloatingObject(vlDoc* doc, vlPackState* state, vlMemRef object);
