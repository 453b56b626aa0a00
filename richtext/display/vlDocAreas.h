// Document areas and page iteration: the page and visible areas, text
// offsets, the text bounds, the page-area rectangles of a range of pages,
// notification of style and paragraph records, resolution changes and the
// measuring context.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// A page and a vertical position on it.
struct vlPagePos {
    int32_t page;
    int32_t v;
};

void vlGetAreaBounds(vlDocRef doc, vlRect* page, vlRect* visible);
void vlSetAreas(vlDocRef doc, const vlRect* page, const vlRect* visible);
void vlCachePageBounds(vlDoc* doc);
void vlUpdateDocBounds(vlDoc* doc, bool rebuild);
// Calls general hook 22 for each page-area rectangle from start to end
// (null: from the first page, to the last).
void vlForEachPageArea(vlDoc* doc, const vlScaleRecord* a, const vlPoint* b, const vlPagePos* start,
                       const vlPagePos* end);
int32_t vlNewUniqueId(vlDocRef doc);
// The top document's record, in use (end it with vlUnuseDoc(*doc)); the
// reference becomes the top document's.
vlDoc* vlGetTopDoc(vlDocRef* doc);
// Style hooks 10 (kind 0), 11 (kind 1) or 14 (kind 2) of the style runs of
// [start, start + length) whose style asks for them.
void vlCallStyleHooksInRange(vlDoc* doc, intptr_t value, int16_t verb, int32_t start, int32_t length, int16_t kind,
                             intptr_t a, intptr_t b, intptr_t c);
// Style hook 7 of every style record and paragraph hook 5 of every
// paragraph record of the lists.
void vlCallFormatRecordProcs(vlDoc* doc, vlGlobals* value, int16_t verb, vlMemRef styles, vlMemRef pars);
void vlChangeResolution(vlDoc* doc, int32_t newResolution, int32_t oldResolution, bool withPageArea);
int16_t vlTextStateFromDocFlags(uint32_t flags);
// Stores the measuring context (0 for none); true when it changed, which
// re-lays out the whole text.
bool vlSetMeasuringDevice(vlDocRef doc, vlHandle context);

// The page of a repeating page area under the point (document units; with
// scrolled, window units), with the page's offset, the steps to the next
// repetition and the last page's top.
int32_t vlPageAtPoint(vlDoc* doc, vlPoint point, vlPoint* pageOffset, int32_t* stepV, int32_t* stepH, int32_t* limit,
                      bool scrolled);
