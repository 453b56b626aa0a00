// Shapes: areas of the page as a list of rectangles with their bounds in
// front (record 0 the bounds, records 1..n the parts).  A shape always holds
// at least two records; the canonical empty shape is two records of zeros.
// Page-area operations map page numbers to parts (with repetition), and the
// line-placement queries tell line layout where a line fits.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// A shape in use: its parts and bounds stay valid until vlUnuseMemory(shape).
struct vlShapeIter {
    vlShape shape;
    uint16_t partCount;
    vlRect* parts;
    vlRect* bounds;
};
void vlOpenShapeIter(vlShape shape, vlShapeIter* iter);

vlShape vlNewShape(vlMemGlobals* mem, const vlRect* rect);
void vlSetShapeRect(vlShape shape, const vlRect* rect);
void vlDisposeShape(vlShape shape);
void vlGetShapeBounds(vlShape shape, vlRect* out);
int32_t vlShapePartCount(vlShape shape);
void vlRecomputeShapeBounds(vlShape shape);
bool vlIsEmptyShape(vlShape shape);
bool vlEqualShapes(vlShape a, vlShape b);
void vlAddRectToShape(vlShape shape, const vlRect* rect);
void vlMergeRectIntoShape(vlShape shape, const vlRect* rect);
// The pieces of r outside the cutter (up to four): -1 when the cutter holds
// r, 0 when they do not meet, else the number of pieces.
int32_t vlCutRect(const vlRect* cutter, const vlRect* r, vlRect pieces[4]);
// out = b minus a.
void vlDiffShape(vlShape a, vlShape b, vlShape out);
bool vlRectMeetsShape(vlShape shape, const vlRect* rect, const vlPoint* offset, vlRect* out);
int32_t vlFindShapePart(vlShape shape, const vlRect* rect, vlRect* out);
uint32_t vlGetShapeLayoutFlags(vlShape shape);
void vlScaleShape(vlDoc* doc, vlShape shape, int16_t newResolution, int16_t oldResolution);

// Page areas.  A page area without parts counts as one part.
int32_t vlPageRectIndex(vlDoc* doc, int32_t page, vlPoint* offset);
// The page-area rectangle of a page (not moved) and its repetition offset.
vlRect vlPagePartRect(vlDoc* doc, int32_t page, vlPoint* offset);
int32_t vlPageOfRect(vlDoc* doc, const vlRect* rect, uint16_t* page, vlPoint* offset);

// Line placement.
bool vlFitRectInShape(vlShape shape, vlRect* rect, int32_t minWidth, int32_t* part, vlPoint offset);
int32_t vlGetExclusionSpans(vlDoc* doc, vlRect* line, int32_t minWidth, int32_t* nearestBottom, int32_t anchorOffset,
                            vlMemRef spans);
