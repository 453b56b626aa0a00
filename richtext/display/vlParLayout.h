// Paragraph layout rules: how wide a tab is, how a built line is spaced,
// aligned and justified, and how page breaks move so that paragraphs keep
// their lines together and leave no lonely lines behind.  The defaults of
// paragraph hook 2 and general hooks 1 and 24.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"
#include "richtext/display/vlLineBuild.h"

// The change record that a rebuild fills for its caller.
struct vlLineChange {
    uint32_t flags;      // 0x80: one line rebuilt and a segment of it ends at a tab
    int32_t begin;       // changed text
    int32_t end;
    int16_t lines;       // rebuilt lines and their segments; -1, -1 when all after begin changed
    int16_t segments;
};

// Justification extra of a segment: bits 0-12 the width, 0x4000 negative; a
// tab index (0x8000) or nested-text mark (0x2000) counts as 0.
inline constexpr int32_t vlMaxJustifyExtra = 0x1FFF;
uint16_t vlEncodeJustifyExtra(int32_t extra);
int32_t vlGetLineJustifyExtra(const vlLineRecord* line);

// Paragraph hook 2: where the text after a tab starts.
int32_t vlDefaultTabMeasureProc(vlDoc* doc, vlStyleWalk* walk, int32_t pen, int32_t offset, int32_t linePos,
                                int32_t rightLimit, const uint8_t* text, int32_t count, const int32_t* positions,
                                uint16_t* index);
int32_t vlGetTabOrigin(vlDoc* doc, int32_t linePos);
// The stop after x: 0x8000 + index of an explicit stop, 0 for the indent or
// a default stop (out gets the stop, position from the origin).
int32_t vlFindTabStop(vlStyleWalk* walk, int32_t origin, int32_t rightLimit, int32_t x, vlTabStop* out);

// General hook 1: spacing, alignment and justification of one line's
// segments (first..first+count-1) inside the box.
int32_t vlDefaultLineAdjustProc(vlDoc* doc, vlLineBuildState* state, vlLineRecord* first, int32_t count, vlRect* box,
                                const vlParInfo* par);

// General hook 24: keep-together and minimum-line rules after a block's
// lines are built, or the overflow of a flowing page area.
void vlDefaultPageBreakProc(vlDoc* doc, vlTextBlock* block, vlLineChange* change, int32_t first, int32_t last,
                            int16_t mode);
// Characters from the first laid-out line below the limit to the text end,
// from block `index` on; 0 when none is below.
int32_t vlFindOverflow(vlDoc* doc, int32_t index, int32_t limit);

// Rescales the paragraph's distances for a resolution change.
void vlScaleParInfo(vlDoc* doc, vlParInfo* par, int16_t numerator, int16_t denominator);
