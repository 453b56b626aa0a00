// Drawing the text of a line: runs of one style (style hook 5), tab leaders
// (paragraph hook 3), the marks of invisible characters and list bullets
// (general hook 13), and the lines under, over and through text.  Text is
// drawn at exactly the advances measuring gives, justification included.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// What the paint loop hands the drawing hooks for one run.
struct vlDrawState {
    int32_t v;                 // baseline
    int32_t h;                 // where the run starts
    int32_t endH;              // where it ended (written back)
    int32_t drawnV;            // the baseline it was drawn at (written back)
    int32_t offset;            // text offset of the run
    int32_t lineAscent;        // ascent of the line above v
    const vlLineRecord* line;  // the segment being drawn
    int32_t segmentWidth;      // width of the segment's rectangle (where its marks go)
};

enum vlUnderlineKind : uint16_t {
    vlLineDouble = 0x1,
    vlLineDotted = 0x2,
    vlLineWords = 0x4,
    vlLineSingle = 0x8,
    vlLineOver = 0x10,
};

// Style flag that draws word underlines as one line and plain underlines by
// the engine.
inline constexpr uint16_t vlStyleEngineUnderline = 0x1000;

uint16_t vlUnderlineKinds(const vlStyleInfo* style);
// Style hook 5.
void vlDefaultDrawTextProc(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t start, int32_t length,
                           vlDrawState* state, int32_t extra, vlDrawMode mode);
// Paragraph hook 3: the tab's leader and underline.
void vlDefaultTabDrawProc(vlDoc* doc, vlStyleWalk* walk, const vlTabStop* tab, const vlRect* area);
// General hook 13: invisible marks (when shown) and the bullet.
void vlDefaultMarksProc(vlDoc* doc, vlStyleWalk* walk, int32_t blockOffset, int32_t start, int32_t length,
                        vlDrawState* state, int32_t location, intptr_t);
// A line of the kind: position packs v (low 16 bits) and h (high 16 bits).
void vlDrawTextLine(vlDoc* doc, int32_t position, int32_t length, const vlStyleInfo* style, uint16_t kind);
void vlDrawWordUnderlines(vlDoc* doc, vlStyleWalk* walk, uint16_t kind, const uint8_t* text, int32_t start,
                          int32_t length, int32_t docOffset, vlDrawState* state);
void vlDrawSpecialChar(vlDoc* doc, const vlSpecialChar* special, vlPoint at);
void vlDrawTextBox(vlDoc* doc, vlStyleWalk* walk, vlDrawState* state);
