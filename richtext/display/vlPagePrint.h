// Page printing: one page of a document's text drawn into a rectangle of a
// printer or preview context.  Printing a document is a loop of
// vlPrintPage calls, each starting where the previous one stopped, until one
// returns 0; the caller starts and ends the pages between calls and restores
// its own mapping after each.
//
// A page never loses text: the first line that does not fit wholly inside
// the page rectangle ends the page and starts the next; the first line of a
// page is drawn even when it is taller than the rectangle (clipped), so the
// loop always ends.  An empty last line (after a final paragraph end) never
// starts a page of its own.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// Draws the text from start into the page rectangle (in the document's units
// once the device's mapping is set) on the device (null: the document's
// own); the offset where the next page starts, or 0 when the text is done.
int32_t vlPrintPage(vlDocRef doc, vlDevice* device, int32_t start, const vlRect* pageRect, vlDrawMode mode);
// Lays out enough text from start to fill the rectangle and maps the
// device's context from the document's resolution to the device's.
void vlPreparePrintDevice(vlDoc* doc, vlDevice* device, int32_t start, const vlRect* pageRect);
// Where a page starting at the offset begins: the top of its page-area part,
// or the bottom of the line before it on the same page.
int32_t vlPageTextTop(vlDoc* doc, int32_t offset);
