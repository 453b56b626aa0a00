#include "richtext/display/vlPagePrint.h"

#include <algorithm>

#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlSubref.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlFont.h"
#include "richtext/display/vlLineRange.h"
#include "richtext/display/vlShape.h"

namespace {

// The line a page starting at the offset begins with: its first segment, the
// segment holding the offset, and the line before it (when there is one).
struct StartLine {
    vlLineRecord first{};
    vlLineRecord segment{};
    vlLineRecord before{};
    bool hasBefore = false;
    bool found = false;
};

StartLine startLine(vlDoc* doc, int32_t offset) {
    StartLine out;
    int32_t index = vlFindBlockIndex(doc, offset);
    vlUsing<vlTextBlock> blocks(doc->blocks);
    vlTextBlock& b = blocks[index];
    if (b.flags & (vlBlockRebuild | vlBlockNeedsMove | vlBlockRebuildFully)) vlRebuildLines(doc, &b, nullptr, 1);
    if (!b.lines) return out;
    vlUsing<vlLineRecord> lines(b.lines);
    int32_t used = 0;
    while (used < lines.count() && lines[used].flags != vlLineEndMarker) ++used;
    if (used == 0) return out;
    int32_t k = 0;
    while (k < used && b.begin + lines[k].start < offset) ++k;
    if (k == used) k = used - 1;
    int32_t first = k;
    vlLineRangeOf(lines.get(), used, b.end - b.begin, &first, nullptr, nullptr);
    out.first = lines[first];
    out.segment = lines[k];
    out.found = true;
    if (first > 0) {
        out.before = lines[first - 1];
        out.hasBefore = true;
    } else if (index > 0 && (blocks[index - 1].flags & vlBlockBuilt)) {
        out.before = blocks[index - 1].lastLine;
        out.hasBefore = true;
    }
    return out;
}

}  // namespace

int32_t vlPageTextTop(vlDoc* doc, int32_t offset) {
    StartLine s = startLine(doc, offset);
    if (!s.found) return 0;
    vlPoint repeat{0, 0};
    vlRect part = vlPagePartRect(doc, s.first.page, &repeat);
    int32_t top = part.top + repeat.v;
    // The line before on the same page ends where this page's text begins; a
    // line that goes on from the block before begins with itself.
    if (s.hasBefore && s.before.page == s.first.page && s.before.rect.bottom <= s.first.rect.top)
        top = s.before.rect.bottom;
    else if (top > s.first.rect.top || (s.hasBefore && s.before.page == s.first.page))
        top = s.first.rect.top;
    return top + (s.segment.rect.top - s.first.rect.top);
}

void vlPreparePrintDevice(vlDoc* doc, vlDevice* device, int32_t start, const vlRect* pageRect) {
    // The document's own context stays fetched for the page (released by
    // vlFinishFontOutput).
    device->savedContext = vlUseDeviceDC(&doc->device);
    int32_t height = pageRect->bottom - pageRect->top, laid = 0;
    int32_t n = vlGetMemoryCount(doc->blocks);
    for (int32_t i = vlFindBlockIndex(doc, start); i < n && laid < height; ++i) {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        if (blocks[i].flags & (vlBlockRebuild | vlBlockNeedsMove | vlBlockRebuildFully))
            vlRebuildLines(doc, &blocks[i], nullptr, 1);
        laid += blocks[i].bounds.bottom - blocks[i].bounds.top;
    }
    qwdraw::Context* c = vlUseDeviceDC(device);
    if (c) vlSetResolutionMapping(doc, c, int16_t(device->resolution >> 16), int16_t(device->resolution));
    vlUnuseDeviceDC(device);
}

int32_t vlPrintPage(vlDocRef ref, vlDevice* device, int32_t start, const vlRect* pageRect, vlDrawMode mode) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    // A page is of the whole document, whichever nested text is entered.
    vlMainTextScope mainText(doc);
    start = std::max(0, start);
    // Nothing (or only the empty line after a final paragraph end) is left.
    if (start >= doc->textSize) return 0;
    vlDevice* d = device ? device : &doc->device;
    vlPreparePrintDevice(doc, d, start, pageRect);
    if (mode == vlDrawTyping) mode = vlDrawPlain;
    int32_t top = vlPageTextTop(doc, start);
    StartLine s = startLine(doc, start);
    // A first line that would not fit below the line before it starts the page.
    if (s.found && s.first.rect.bottom - top > pageRect->bottom - pageRect->top) top = s.first.rect.top;
    vlRect pageBounds{};
    if (!vlIsEmptyShape(doc->page)) vlGetShapeBounds(doc->page, &pageBounds);
    const vlPoint scroll = vlDrawScroll(doc);
    vlPoint offset{scroll.v - top + pageRect->top, scroll.h - pageBounds.left + pageRect->left};
    vlShape visible = vlNewShape(doc->globals->mem, pageRect);
    doc->attributes |= vlAttrPrinting;
    int32_t stop = vlRedrawRange(doc, d, start, doc->textSize, visible, &offset, mode, false);
    vlDrawPageAreas(doc, d, &offset, visible, mode);
    doc->attributes &= ~uint32_t(vlAttrPrinting);
    vlDisposeShape(visible);
    vlFinishFontOutput(doc, &doc->device);
    if (stop > start) return stop >= doc->textSize ? 0 : stop;
    // Every call moves on, past the page's first line at least.
    int32_t lineBegin = 0, lineEnd = 0;
    vlFindLineBounds(ref, start, &lineBegin, &lineEnd);
    return lineEnd > start && lineEnd < doc->textSize ? lineEnd : 0;
}
