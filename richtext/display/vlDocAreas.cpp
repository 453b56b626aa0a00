/*
 * Keeps a document's page and visible areas, the text bounds derived from its blocks, and the
 * arithmetic of repeating pages. Setting an area rewrites its shape, refreshes the cached page
 * bounds and invalidates the text when a change affects line layout; vlUpdateDocBounds later reads
 * the laid-out blocks and may in turn fit the page shape to the text. The page walk and
 * vlPageAtPoint rely on those bounds being current. The rest runs hooks over style runs and format
 * records, and rescales or invalidates the text when the resolution or measuring context changes.
 */
#include "richtext/display/vlDocAreas.h"

#include <algorithm>
#include <cstring>

#include "richtext/core/vlBlockEdges.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlServices.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlFont.h"
#include "richtext/display/vlParLayout.h"
#include "richtext/display/vlRegion.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextBlock.h"

namespace {

// A null shape gives a rectangle of zeros, so callers need no test of their own for an area the
// document lacks.
vlRect shapeBounds(vlShape shape) {
    vlRect b{};
    if (shape) vlGetShapeBounds(shape, &b);
    return b;
}

// Goes through the installed service table and does nothing while there is no table or no such
// entry.
void invalidate(vlDoc* doc, int32_t begin, int32_t end) {
    const vlDisplayServices* ds = doc->globals->display;
    if (ds && ds->invalidateRange) ds->invalidateRange(doc, begin, end);
}

constexpr uint32_t kRelayoutPending = 0x80000000u;
constexpr uint32_t kBoundsWithExclusion = 0x100;

}  // namespace

// Either output may be null. The page bounds come from the shape and so carry its real bottom,
// unlike doc->pageBounds, where the bottom is stored as 0.
void vlGetAreaBounds(vlDocRef ref, vlRect* page, vlRect* visible) {
    vlUsing<vlDoc> doc(ref);
    if (page) *page = shapeBounds(doc->page);
    if (visible) *visible = shapeBounds(doc->visible);
}

// A null rectangle leaves that area as it is, but the cached bounds are refreshed and changeCount
// rises on every call, even when no coordinate changed.
void vlSetAreas(vlDocRef ref, const vlRect* page, const vlRect* visible) {
    vlUsing<vlDoc> doc(ref);
    bool relayout = false;
    if (page) {
        vlRect now = shapeBounds(doc->page);
        // Left, right and top decide where lines start and how wide they are. A page whose bottom
        // alone moves, say from 600 to 800, is flagged in areaChanges but its text is not
        // invalidated.
        relayout = page->left != now.left || page->right != now.right || page->top != now.top;
        if (relayout || page->bottom != now.bottom) doc->areaChanges |= vlPageAreaChanged;
        vlSetShapeRect(doc->page, page);
    }
    if (visible) {
        vlRect now = shapeBounds(doc->visible);
        // Compares the raw bytes, which is valid as long as vlRect holds nothing but its
        // coordinates, without padding.
        if (std::memcmp(&now, visible, sizeof now) != 0) doc->areaChanges |= vlVisibleAreaChanged;
        vlSetShapeRect(doc->visible, visible);
        doc->visibleOrigin = vlPoint{visible->top, visible->left};
    }
    vlCachePageBounds(doc.get());
    if (!(doc->attributes & vlAttrNoTyping)) doc->attributes |= kRelayoutPending;
    // Comes after the shapes and the cached bounds are new, so a layout this sets off does not see
    // the old page width.
    if (relayout) invalidate(doc.get(), 0, doc->textSize);
    ++doc->changeCount;
}

// The bottom is stored as 0 on purpose of the cache's users: take only the top and the sides from
// it, and ask the shape for the bottom.
void vlCachePageBounds(vlDoc* doc) {
    vlRect b = shapeBounds(doc->page);
    doc->pageBounds = vlRect{b.top, b.left, 0, b.right};
}

// Takes the top from the first block and the bottom from the last built one. With rebuild the last
// block's lines are made anew first, so that its bottom is current. A document without blocks
// keeps its old bounds.
void vlUpdateDocBounds(vlDoc* doc, bool rebuild) {
    int32_t top, bottom;
    {
        // The blocks are released before vlTextEdgesOf runs and taken again after it, so no
        // pointer into the array is carried across that call.
        vlUsing<vlTextBlock> blocks(doc->blocks);
        int32_t n = blocks.count();
        if (n == 0) return;
        if (rebuild) vlRebuildLines(doc, &blocks[n - 1], nullptr, 1);
        top = blocks[0].bounds.top;
    }
    // Blocks never laid out have no bounds to go by yet: the text ends with
    // the last built block, and its sides are those of the built blocks.
    const vlTextEdges edges = vlTextEdgesOf(doc, (vlGetShapeLayoutFlags(doc->page) & 0x1E) != 0);
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        bottom = blocks[edges.last].bounds.bottom;
    }
    if (edges.any) {
        doc->bounds.left = edges.left;
        doc->bounds.right = edges.right;
    }
    doc->bounds.top = top;
    doc->bounds.bottom = bottom;
    doc->deepestBottom = edges.deepest;
    if (!(doc->info.pageFlags & vlPageNoForce40) && doc->page) {
        // An area that does not repeat ends where the text ends.
        vlShapeIter it;
        vlOpenShapeIter(doc->page, &it);
        bool changed = false;
        if (it.partCount > 0) {
            vlRect& last = it.parts[it.partCount - 1];
            // Keeps the last part at least one unit high: with its top at 10 and the text ending
            // at 0, the bottom becomes 11.
            int32_t want = std::max(bottom, last.top + 1);
            changed = last.bottom != want;
            last.bottom = want;
        }
        vlUnuseMemory(doc->page);
        // Runs after the shape is released, since the part was changed in place through the
        // iterator. Without it the shape's stored bounds would still give the old bottom.
        if (changed) vlRecomputeShapeBounds(doc->page);
    }
    if (doc->attributes & kBoundsWithExclusion) {
        vlRect ex = shapeBounds(doc->exclusion);
        vlUnionRect(&doc->bounds, &ex, &doc->bounds);
    }
}

// Pages count from 0 here but reach the hook from 1. Without an end, a repeating area is walked
// for n + 1 pages: with one part and a start on page 2, limit is 4 and pages 2 and 3 are visited.
// An end page is itself included.
void vlForEachPageArea(vlDoc* doc, const vlScaleRecord* a, const vlPoint* b, const vlPagePos* start,
                       const vlPagePos* end) {
    int32_t n = std::max<int32_t>(1, vlShapePartCount(doc->page));
    int32_t first = start ? start->page : 0;
    bool repeat = (doc->info.pageFlags & vlPageRepeatDown) != 0;
    int32_t limit = repeat ? first + n + 1 : n;
    int32_t last = end ? end->page : limit + 1;
    vlRect visible = shapeBounds(doc->visible);
    bool updated = false;
    bool called = false;
    int32_t lastPage = 0;
    vlRect rect{};
    for (int32_t j = first; j < limit && j <= last; ++j) {
        if (doc->info.pageFlags & vlPageDeviceErase) {
            rect = visible;
        } else {
            vlPoint offset{0, 0};
            // The shape's parts serve as a pattern that repeats, so the index is reduced to a part
            // and the offset carries the repetition's distance. A shape without parts has n forced
            // to 1 and uses its bounds instead.
            int32_t index = vlPageRectIndex(doc, j, &offset) % n;
            {
                vlShapeIter it;
                vlOpenShapeIter(doc->page, &it);
                rect = it.partCount > 0 ? it.parts[index] : *it.bounds;
                vlUnuseMemory(doc->page);
            }
            if (doc->info.pageFlags & vlPageNoForce40) {
                vlOffsetRect(&rect, offset.h, offset.v);
            } else {
                if (!updated) {
                    // Refreshed at most once per walk, and without rebuilding lines.
                    vlUpdateDocBounds(doc, false);
                    updated = true;
                }
                // The visible bottom is in window units; the page in the document's.
                rect.bottom = std::max(doc->bounds.bottom, visible.bottom - vlWindowPosition(doc).v + 8);
            }
        }
        // The start and end positions cut the first and last page. When both name the same page,
        // what remains is the strip between them, and an empty strip is not passed to the hook.
        if (start && j == first) rect.top = start->v;
        if (end && j == end->page) rect.bottom = end->v;
        if (rect.bottom > rect.top && vlGetHook<vlGhErase>(doc)) {
            // Verbs 0 and 2 come as a pair for a rectangle; verb 1 closes the walk once, and only
            // if some rectangle was passed.
            vlCallHook<vlGhErase>(doc, j + 1, &rect, a, b, 0, 0);
            vlCallHook<vlGhErase>(doc, j + 1, &rect, a, b, 2, 0);
            called = true;
            lastPage = j + 1;
        }
    }
    if (called) vlCallHook<vlGhErase>(doc, lastPage, &rect, nullptr, b, 1, 0);
}

vlDoc* vlGetTopDoc(vlDocRef* ref) {
    // Nested texts live inside their document, so a document is its own top.
    return vlUseDoc(*ref);
}

// The counter is raised before it is read, so a counter that starts at 0 gives 1 first.
// vlEmbedStyleNewProc relies on 0 meaning that a style has no id yet.
int32_t vlNewUniqueId(vlDocRef ref) {
    vlDocRef top = ref;
    vlDoc* doc = vlGetTopDoc(&top);
    int32_t id = ++doc->uniqueIds;
    vlUnuseDoc(top);
    return id;
}

// Each run ends where the next entry begins, so the last entry serves as an end mark alone. A run
// from 10 to 50 over blocks that meet at 30, asked for 20 to 40, gives two calls: 20 to 30 and 30
// to 40.
void vlCallStyleHooksInRange(vlDoc* doc, intptr_t value, int16_t verb, int32_t start, int32_t length, int16_t kind,
                             intptr_t a, intptr_t b, intptr_t c) {
    int32_t end = std::min(start + length, doc->textSize);
    if (start < 0 || end <= start) return;
    uint32_t flag = kind == 2 ? 0x800 : 0x200;
    vlUsing<vlStyleRun> runs(doc->styleRuns);
    int32_t runCount = runs.count();
    for (int32_t i = 0; i + 1 < runCount; ++i) {
        int32_t runBegin = runs[i].offset, runEnd = runs[i + 1].offset;
        if (runEnd <= start || runBegin >= end) continue;
        vlStyleInfo style;
        // The hook receives this local copy, so what it changes in the style does not reach the
        // document's list.
        vlGetMemoryRecord(doc->styles, runs[i].index, &style);
        if (!(style.classFlags & flag)) continue;
        const bool hooked = kind == 0   ? vlGetHook<vlShTextCopy>(&style) != nullptr
                            : kind == 1 ? vlGetHook<vlShTextDelete>(&style) != nullptr
                                        : vlGetHook<vlShTextDispose>(&style) != nullptr;
        if (!hooked) continue;
        // One call per piece of the run in one text block.
        int32_t at = std::max(runBegin, start), stop = std::min(runEnd, end);
        while (at < stop) {
            uint16_t index = 0;
            vlTextBlock* block = vlFindTextBlock(doc, at, &index, {.load = true});
            int32_t blockEnd = block->end, blockBegin = block->begin;
            vlMemRef textRef = block->text;
            // vlFindTextBlock leaves the block array in use. The needed fields are copied out
            // first and the array released, so the hook does not run while it is held.
            vlUnuseMemory(doc->blocks);
            int32_t count = std::min(stop, blockEnd) - at;
            // Without this stop, a block that ends at or before the position would keep the loop
            // from advancing.
            if (count <= 0) break;
            vlUsing<uint8_t> text(textRef);
            const uint8_t* bytes = text ? text.get() + (at - blockBegin) : nullptr;
            auto textArg = reinterpret_cast<intptr_t>(bytes);
            auto styleArg = reinterpret_cast<intptr_t>(&style);
            if (kind == 0) {
                vlCallHook<vlShTextCopy>(&style, doc, verb, value, styleArg, runBegin, start, textArg, count);
            } else if (kind == 1) {
                vlCallHook<vlShTextDelete>(&style, doc, verb, styleArg, runBegin, start, textArg, count);
            } else {
                vlSelectPair pair{start, std::min(runEnd, end)};
                vlCallHook<vlShTextDispose>(&style, doc, &style, &pair, bytes, a, b, c);
            }
            at += count;
        }
    }
}

// Hooks get the record in place, not a copy: vlEmbedStyleDeleteProc uses this to clear the object
// from the style as it gives up its use. A null list is skipped.
void vlCallFormatRecordProcs(vlDoc* doc, vlGlobals* value, int16_t verb, vlMemRef styleList, vlMemRef parList) {
    if (styleList) {
        vlUsing<vlStyleInfo> styles(styleList);
        for (int32_t i = 0; i < styles.count(); ++i)
            if (vlGetHook<vlShDeleted>(&styles[i]))
                vlCallHook<vlShDeleted>(&styles[i], doc, value, verb, styleList, &styles[i]);
    }
    if (parList) {
        vlUsing<vlParInfo> pars(parList);
        for (int32_t i = 0; i < pars.count(); ++i)
            if (vlGetHook<vlPhDeleted>(&pars[i])) vlCallHook<vlPhDeleted>(&pars[i], doc, verb, parList, &pars[i]);
    }
}

// Scales by new over old: from 96 to 144, an indent of 100 becomes 150. Zero or equal resolutions
// change nothing. Both values are narrowed to 16 bits, so they must not exceed 32767.
void vlChangeResolution(vlDoc* doc, int32_t newResolution, int32_t oldResolution, bool withPageArea) {
    if (newResolution == oldResolution || newResolution == 0 || oldResolution == 0) return;
    auto num = int16_t(newResolution), den = int16_t(oldResolution);
    if (withPageArea && doc->page) vlScaleShape(doc, doc->page, num, den);
    if (doc->exclusion) vlScaleShape(doc, doc->exclusion, num, den);
    {
        vlUsing<vlStyleInfo> styles(doc->styles);
        for (int32_t i = 0; i < styles.count(); ++i) vlScaleStyleInfo(doc, &styles[i], num, den);
    }
    {
        vlUsing<vlParInfo> pars(doc->pars);
        for (int32_t i = 0; i < pars.count(); ++i) vlScaleParInfo(doc, &pars[i], num, den);
    }
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        // The blocks are marked and not rebuilt here; their lines still hold positions in the old
        // resolution until they are laid out again.
        for (int32_t i = 0; i < blocks.count(); ++i) blocks[i].flags |= vlBlockRebuild;
    }
    vlCachePageBounds(doc);
}

// Ignores the lowest byte and the top four bits. 0x7F gives 1, 0x1000FF leaves just 0x100000 and
// gives 3, and 0x100200 gives 2.
int16_t vlTextStateFromDocFlags(uint32_t flags) {
    uint32_t bits = flags & 0x0FFFFF00u;
    if (bits == 0) return 1;
    return bits == 0x100000 ? 3 : 2;
}

// Setting the same context again returns early, which spares a layout of the whole text and the
// cached font widths.
bool vlSetMeasuringDevice(vlDocRef ref, vlHandle context) {
    vlUsing<vlDoc> doc(ref);
    if (doc->device.measuringContext == context) return false;
    doc->device.measuringContext = context;
    invalidate(doc.get(), 0, doc->textSize);
    vlMarkFontWidthsStale(doc.get());
    return true;
}

// The outputs may each be null. With scrolled, the page bounds are moved by the drawing scroll so
// that they compare with a point in window units.
int32_t vlPageAtPoint(vlDoc* doc, vlPoint point, vlPoint* pageOffset, int32_t* stepV, int32_t* stepH, int32_t* limit,
                      bool scrolled) {
    vlRect b = shapeBounds(doc->page);
    if (scrolled) vlOffsetRect(&b, -vlDrawScroll(doc).h, -vlDrawScroll(doc).v);
    int32_t page = 0;
    vlPoint offset{0, 0};
    // A step of at least 1 keeps the divisions below from dividing by zero on an empty page shape.
    int64_t vs = std::max<int64_t>(1, int64_t(b.bottom) - b.top + doc->info.repeatGap.v);
    int64_t hs = std::max<int64_t>(1, int64_t(b.right) - b.left + doc->info.repeatGap.h);
    if (doc->info.pageFlags & vlPageRepeatDown) {
        // The last page is the one the laid-out text ends on.
        int64_t lastPage = std::max<int64_t>(0, (int64_t(doc->bounds.bottom) - 1 - b.top) / vs);
        // With the page from 0 to 1000 and a gap of 20, the step is 1020. Text ending at 2500
        // makes page 2 the last, its top at 2040, so a point at 5000 is pulled back to page 2. The
        // -1 above keeps text that ends exactly at 1020 on page 0.
        int64_t lastTop = b.top + lastPage * vs;
        int64_t v = std::min<int64_t>(point.v, lastTop);
        page = int32_t(std::max<int64_t>(0, (v - b.top) / vs));
        offset.v = int32_t(page * vs);
        if (limit) *limit = int32_t(lastTop);
    } else {
        // Sideways the page is not held back by where the text ends, and limit is the right edge
        // of the first page.
        page = int32_t(std::max<int64_t>(0, (int64_t(point.h) - b.left) / hs));
        offset.h = int32_t(page * hs);
        if (limit) *limit = b.right;
    }
    if (pageOffset) *pageOffset = offset;
    if (stepV) *stepV = int32_t(vs);
    if (stepH) *stepH = int32_t(hs);
    return page;
}
