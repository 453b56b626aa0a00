// Borders, shading and the small drawing primitives of embedded and floating
// objects.  A border word holds one style byte per side (byte 0 left, 1
// right, 2 top, 3 bottom); a side byte gives the width (0x07), a
// three-dimensional line (0x08), a palette-index colour (0x10), a drop shadow
// (0x20), a double line (0x40) or a grooved bottom line (0x80).
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

enum vlBorderSide : int16_t { vlSideTop = 0, vlSideLeft = 1, vlSideRight = 2, vlSideBottom = 3 };

enum vlBorderStyle : uint8_t {
    vlBorderWidth = 0x07,
    vlBorder3D = 0x08,
    vlBorderPalette = 0x10,
    vlBorderShadow = 0x20,
    vlBorderDouble = 0x40,
    vlBorderGrooved = 0x80,
};

// A recorded line drawing: its header, then count / 2 segments.
struct vlPolygonRec {
    int16_t width;
    int16_t height;
    int16_t reserved4;
    int16_t count;
};
struct vlPolygonSegment {
    vlPoint from;
    vlPoint to;
};

// A Windows colour (0x00BBGGRR) lifted (+) or darkened (-) by percent.
uint32_t vlShadeColor(const vlColor* color, int16_t percent);
// A filled bar from one point to another, w (0 = 1) thick; a segment of the
// device's polygon recorder while one is set.
void vlDrawBar(vlDevice* device, vlPoint from, vlPoint to, uint32_t color, int32_t w);
void vlDrawBorderLine(vlDoc* doc, vlPoint from, vlPoint to, vlBorderWord word, uint8_t style, int32_t width,
                      uint32_t neighbours, uint32_t color, const vlColor* base, int16_t side);
void vlDrawBorderRect(vlDoc* doc, vlBorderWord word, uint32_t color, const vlColor* base, const vlRect* rect, bool inside);
// Paragraph hook 1: shading (verb 3) and borders (other verbs but 1).
void vlDefaultParBorderProc(vlDoc* doc, vlStyleWalk* walk, intptr_t, intptr_t, vlLineRecord* line, vlParInfo* par,
                            intptr_t, intptr_t, intptr_t, int32_t offset, intptr_t, int16_t verb);
// General hook 17, verb -1: page surround colour and page borders.
void vlDefaultPageDecorProc(vlDoc* doc, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, int32_t verb);

void vlFrameDeviceRect(vlDevice* device, const vlRect* r, intptr_t, int16_t kind, int32_t width);
void vlFrameColorRect(vlDevice* device, const vlRect* r, uint32_t color, int32_t width);
void vlFillColorRect(vlDevice* device, const vlRect* r, intptr_t, bool noFill, uint32_t color);
// Draws at most segmentsHeld of the record's segments (those its memory holds).
void vlDrawPolygonRec(vlDevice* device, const vlPolygonRec* drawing, const vlRect* target, int32_t w,
                      int32_t segmentsHeld = INT32_MAX);
void vlDrawLockedPolygon(vlDevice* device, vlMemRef drawing, const vlRect* target, int32_t w);
// Appends a segment to a recorded drawing (a byte list holding a
// vlPolygonRec and its segments).
void vlRecordSegment(vlMemRef drawing, vlPoint from, vlPoint to);

// Where the document keeps its page surround colour and page border word
// (document information values; 0 = none).
inline uint32_t vlSurroundColorOf(const vlDoc* doc) { return uint32_t(doc->info.surroundColor); }
inline uint32_t vlPageBorderOf(const vlDoc* doc) { return uint32_t(doc->info.pageBorder); }
