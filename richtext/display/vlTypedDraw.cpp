/*
 * Draws freshly typed characters directly instead of the whole line, and draws page frames again
 * when the text's extent changes. The flag set by vlCheckFastTyping passes through
 * vlCanDrawTypedChars, which adds conditions on device and style, before vlDrawTypedChars may be
 * used. The page functions switch to the main text and update its bounds before comparing them
 * with the earlier state, and both end in redrawFrames.
 */
#include "richtext/display/vlTypedDraw.h"

#include <algorithm>
#include <climits>

#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlSubref.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlCharLocs.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlLineRange.h"
#include "richtext/display/vlRegion.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextDraw.h"
#include "richtext/display/vlTextInsert.h"

namespace {

// Class bits asked of vlCharClassAt, used to keep the drawn range on whole characters.
constexpr uint32_t kTrailUnit = 0x1000;
constexpr uint32_t kLeadUnit = 0x800;

// Markers at the end of the list are not lines, and a list of nothing else gives 0, which stops
// the drawing.
int32_t usedLines(const vlLineRecord* lines, int32_t count) {
    while (count > 0 && lines[count - 1].flags == vlLineEndMarker) --count;
    return count;
}

}  // namespace

bool vlCanDrawTypedChars(vlDoc* doc, uint32_t changeFlags) {
    if (!(changeFlags & vlChangeTypedOnly) || (doc->attributes & vlAttrNoFastTyping)) return false;
    // Inside a nested text the lines are the nested text's own: its mark is
    // redrawn instead.
    if (doc->currentSubref) return false;
    // Scaled output and measuring through another context do not take this shortcut, since the
    // positions below are used without conversion.
    if (doc->device.scale.factor != 0 || doc->device.measuringContext != nullptr) return false;
    vlStyleInfo style;
    // With no insertion style set, record 0 is tested in its place.
    vlGetMemoryRecord(doc->styles, doc->insertStyle == 0xFFFF ? 0 : doc->insertStyle, &style);
    return !(style.classFlags & vlClassDoubleByte);
}

void vlDrawTypedChars(vlDoc* doc, int32_t offset, int32_t count) {
    offset = std::clamp(offset, 0, doc->textSize);
    count = std::clamp(count, 0, doc->textSize - offset);
    // A range starting on the second half of a character is widened backwards: offset 7 and count
    // 1 become 6 and 2. A first half at the end is left out below until its other half arrives,
    // which can leave nothing to draw.
    if (count > 0 && offset > 0 && (vlCharClassAt(doc, offset, kTrailUnit) & kTrailUnit)) {
        --offset;
        ++count;
    }
    if (count > 0 && (vlCharClassAt(doc, offset + count - 1, kLeadUnit) & kLeadUnit)) --count;
    if (count > 0) {
        const int32_t index = vlFindBlockIndex(doc, offset);
        vlLoadBlock(doc, index);
        vlTextBlock block;
        vlGetMemoryRecord(doc->blocks, index, &block);
        if (block.text && block.lines) {
            vlBeginDrawing(doc, nullptr, nullptr);
            {
                vlCharLocs locs(doc, &block);
                vlUsing<uint8_t> text(block.text);
                vlUsing<vlLineRecord> lines(block.lines);
                const int32_t used = usedLines(lines.get(), lines.count());
                const int32_t from = offset - block.begin;
                // The cached positions must cover the whole range, so characters running past this
                // block are not drawn here.
                if (used > 0 && from + count <= locs.length()) {
                    vlLineRecord seg = lines[vlLineIndexAt(lines.get(), used, from)];
                    const vlPoint window = vlWindowPosition(doc);
                    vlDrawState state{};
                    // The baseline is measured up from the line's bottom. With top 40, bottom 56,
                    // baseline 4 and a window at 100, v is 152 and the ascent 12.
                    state.v = seg.rect.bottom - seg.baseline + window.v;
                    // Positions count from the block's start, so the line's own start is
                    // subtracted. With left 10, positions 130 and 100 and a window at 5, drawing
                    // begins at 45.
                    state.h = seg.rect.left + locs.positions()[from] - locs.positions()[seg.start] + window.h;
                    state.endH = state.h;
                    state.offset = offset;
                    state.lineAscent = state.v - (seg.rect.top + window.v);
                    state.line = &seg;
                    state.segmentWidth = seg.rect.right - seg.rect.left;
                    vlWalkScope scope(doc, offset, true);
                    vlSetWalkStyle(&scope.walk, offset);
                    // A style without a draw hook draws nothing, but drawing is still closed and
                    // the caret handled.
                    if (scope.walk.style->hooks[vlShDraw])
                        vlCallHook<vlShDraw>(scope.walk.style, doc, &scope.walk, text.get(), from, count, &state,
                                             int32_t(0), vlDrawPlain);
                }
            }
            vlEndDrawing(doc, nullptr);
        }
    }
    // Runs even when there was nothing to draw.
    vlCaretVerb(doc, 8);
}

namespace {

// Draws the page frames again; the pages dropped since the last drawing
// are erased first.
void redrawFrames(vlDoc* doc, int32_t pagesNow, vlDrawMode drawMode) {
    const int32_t before = doc->pagesDrawn;
    if ((doc->info.pageFlags & vlPageRepeatDown) && pagesNow < before && before > 0) {
        // The pages the text no longer reaches are erased first.
        vlPoint offset{0, 0};
        // Page indexes begin at 0, so with 5 pages drawn and 3 left, pages 3 and 4 are erased,
        // from the top of the first to the bottom of the last.
        vlRect first = vlPagePartRect(doc, pagesNow, &offset);
        vlOffsetRect(&first, offset.h, offset.v);
        vlRect last = vlPagePartRect(doc, before - 1, &offset);
        vlOffsetRect(&last, offset.h, offset.v);
        vlPagePos from{pagesNow, first.top}, to{before - 1, last.bottom};
        vlBeginDrawing(doc, nullptr, nullptr);
        const vlPoint window = vlWindowPosition(doc);
        const vlScaleRecord* scale = doc->device.scale.factor != 0 ? &doc->device.scale : nullptr;
        vlForEachPageArea(doc, scale, &window, &from, &to);
        vlEndDrawing(doc, nullptr);
    }
    vlDrawPageAreas(doc, nullptr, nullptr, nullptr, drawMode);
}

}  // namespace

void vlCheckPageCount(vlDoc* doc, vlDrawMode drawMode) {
    if (drawMode == vlDrawNone || !(doc->info.pageFlags & vlPageRepeatDown)) return;
    // The pages are the main text's, also while a nested text is edited.
    vlMainTextScope main(doc);
    // The count is worked out from the bounds, so they are brought up to date first.
    vlUpdateDocBounds(doc, false);
    const int32_t now = vlCountPages(doc);
    if (now != doc->pagesDrawn) redrawFrames(doc, now, drawMode);
}

// Read before an edit, this gives the value vlRedrawFramesIfMoved compares with.
int32_t vlLaidOutBottom(const vlDoc* doc) { return doc->bounds.bottom; }

void vlRedrawFramesIfMoved(vlDoc* doc, int32_t bottomBefore, vlDrawMode drawMode) {
    if (drawMode == vlDrawNone) return;
    vlMainTextScope main(doc);
    vlUpdateDocBounds(doc, false);
    // Reacts to a moved bottom even if the page count is unchanged, and without requiring repeated
    // pages as vlCheckPageCount does.
    if (doc->bounds.bottom != bottomBefore) redrawFrames(doc, vlCountPages(doc), drawMode);
}
