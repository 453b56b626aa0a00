/*
 * Builds the lines of a text block one at a time and finds the place on the page for them.
 * vlInitLineState picks up where the line before ended; vlDefaultLineBreakProc then measures
 * characters, breaks the line, cuts it into segments and builds it again around exclusions.
 * vlDefaultLineFitProc judges the result against the page part and may move it, narrow the area or
 * ask for another build. vlAdvanceLine sets up the following line. They all work on one
 * vlLineBuildState, where nextArea is the room offered, lineRect the line's box, and records from
 * lineFirst up to current its segments. vlEndLineState has to close the state, since the page
 * shape is held and altered until then.
 */
#include "richtext/display/vlLineBuild.h"

#include <algorithm>

#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlServices.h"
#include "richtext/core/vlSubref.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBreakRules.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlSubrefLayout.h"

namespace {

// Bounds two loops: the rebuilds around exclusions in vlDefaultLineBreakProc and the retries
// counted by vlRestoreLineState. When it is reached, the line is kept as it stands, so a shape in
// which nothing fits cannot hold up the layout for ever.
constexpr int32_t kMaxLineAttempts = 64;
// The device's dirty bit for a moved exclusion, and the document flag that
// has the display draw the page decorations again.
constexpr uint32_t kExclusionMoved = 0x10;
constexpr uint32_t kRedrawPageDecor = 0x400000;

// Line starts, record starts and tab positions count from the block's start, while the style walk,
// anchors and paragraphs go by document offsets. This value converts between the two.
int32_t blockBegin(const vlLineBuildState* s) { return s->block->begin; }

// Moves the shared walk as a side effect, so s->walk->par and s->walk->style afterwards belong to
// this position. Code that reads them relies on the last position set; calling this in between
// changes what it sees.
vlStyleInfo* styleAt(vlLineBuildState* s, int32_t pos) {
    vlSetWalkStyle(s->walk, blockBegin(s) + pos);
    return s->walk->style;
}

// The class comes from the hook of the style at that position, so two runs may class the same
// character differently. The walk is left at pos, as with styleAt.
uint32_t classAt(vlDoc* doc, vlStyleWalk* walk, const vlTextBlock* block, const uint8_t* text, int32_t length,
                 int32_t pos, uint32_t mask) {
    vlSetWalkStyle(walk, block->begin + pos);
    return vlGetHook<vlShCharClass>(walk->style)(doc, walk, text, block->begin, 0, length,
                                                                        pos, mask);
}

int32_t textLengthOf(const vlTextBlock* block) { return block->end - block->begin; }

// The hidden attribute counts only while the document skips hidden text; otherwise such text is
// measured and placed like the rest.
bool hiddenStyle(const vlDoc* doc, const vlStyleInfo* style) {
    return (doc->attributes & vlAttrSkipHidden) && style->attr[vlWordHidden] != 0;
}

// The part a page number lies on, and the repetition offset.
int32_t partOfPage(vlDoc* doc, vlLineBuildState* s, int32_t page, vlPoint* offset) {
    *offset = vlPoint{0, 0};
    // Without a page area there is the single part 0 and no repetition, so the offset stays zero.
    if (!s->pageLayout) return 0;
    // In an area that does not repeat, the page number is itself the part number. The result is
    // held within 0 to partCount - 1, so it can index s->parts at once: page 7 of three unrepeated
    // parts gives part 2.
    int32_t part = s->repeating ? vlPageRectIndex(doc, page, offset) : page;
    if (part < 0) part = 0;
    if (part >= s->partCount) part = s->partCount - 1;
    return part;
}

// Skips parts narrower than the minimum line width, at most one full
// repetition; then the first part is used.
void vlSkipNarrowParts(vlDoc* doc, vlLineBuildState* s) {
    int32_t minWidth = doc->globals->minLineWidth;
    int32_t limit = s->partCount;
    for (int32_t tries = 0; tries < limit; ++tries) {
        const vlRect& p = s->parts[s->currentPart];
        if (p.right - p.left >= minWidth) return;
        // The last part of an unrepeated area is kept even when it is too narrow, as there is
        // nothing after it to go to.
        if (!s->repeating && s->page >= s->lastPage) return;
        ++s->page;
        s->currentPart = partOfPage(doc, s, s->page, &s->repeatOffset);
    }
    // Reached in a repeating area alone, after a full round without a part of the minimum width.
    // An unrepeated area has returned at its last part by then.
    s->currentPart = 0;
}

// The next area becomes the current part, moved by the repetition offset,
// with the page's insets.
void enterPart(vlDoc* doc, vlLineBuildState* s, bool newPage) {
    // currentPart and repeatOffset must already be set for s->page, as partOfPage does. The column
    // limits are taken before the insets are applied and so are those of the bare part.
    // linesOnPage at zero marks the next line as the first of its page, which holds back page
    // breaks and forced breaks there.
    const vlRect& p = s->parts[s->currentPart];
    s->nextArea = p;
    vlOffsetRect(&s->nextArea, s->repeatOffset.h, s->repeatOffset.v);
    s->columnLeft = s->nextArea.left;
    s->columnRight = s->nextArea.right;
    vlApplyPageInsets(doc, s->page, s, newPage);
    s->linesOnPage = 0;
}

// The bottom inset lies inside the part. A part ending at 700 in a repetition moved down by 800,
// with an inset of 40, takes lines down to 1460. The offset is that of the current repetition,
// whichever part is asked about.
int32_t partBottomLimit(const vlLineBuildState* s, int32_t part) {
    return s->parts[part].bottom + s->repeatOffset.v - s->insets.bottom;
}

// Moves the segments of the line [first, last] by (dh, dv) onto the page.
void moveLine(vlLineBuildState* s, int32_t first, int32_t last, int32_t dh, int32_t dv, int32_t page) {
    // Both ends of the range are included. The line's own box moves with its segments, because the
    // fit test and vlAdvanceLine read lineRect and not the records.
    for (int32_t i = first; i <= last; ++i) {
        vlOffsetRect(&s->records[i].rect, dh, dv);
        s->records[i].page = page;
    }
    vlOffsetRect(&s->lineRect, dh, dv);
}

// current stands one past the last segment. When no segment has been built, lineFirst is given, so
// that the result is not an index before the line.
int32_t lastSegmentOfLine(const vlLineBuildState* s) { return s->current - 1 >= s->lineFirst ? s->current - 1 : s->lineFirst; }

// The line's extra width before the character at pos (tabs before it, gaps at or before it).
int32_t extraBefore(const vlLineBuildState* s, int32_t pos, bool gapAtPos) {
    // The extra in a tab record is a running total, so the last record that counts holds the whole
    // sum. A gap at pos itself counts for a left edge but not for a right edge: with a gap at 5
    // and an extra of 120, a segment starting at 5 is moved by 120 and one ending at 5 is not. The
    // record at vlUnlimited ends the search.
    int32_t extra = 0;
    for (const vlTabRecord& t : s->tabs) {
        if (t.position == vlUnlimited) break;
        bool counts = t.type == 0 ? (gapAtPos ? t.position <= pos : t.position < pos) : t.position < pos;
        if (!counts) break;
        extra = t.extra;
    }
    return extra;
}

// A gap and a tab can share a position, so the kind has to match too; type 0 stands for a gap. The
// pointer goes into s->tabs and holds until that list changes.
const vlTabRecord* tabRecordAt(const vlLineBuildState* s, int32_t pos, bool gap) {
    for (const vlTabRecord& t : s->tabs)
        if (t.position == pos && (t.type == 0) == gap) return &t;
    return nullptr;
}

// Whether the line lies within the column limits.
bool withinColumn(const vlLineBuildState* s) {
    return s->lineRect.left >= s->columnLeft && s->lineRect.right <= s->columnRight;
}

// The hook hears verb 0 when the state has been set up and verb 2 when it has been taken down,
// with parts and spans already null.
void callLineState(vlDoc* doc, vlLineBuildState* s, int16_t verb) {
    if (vlGetHook<vlGhLineState>(doc)) vlCallHook<vlGhLineState>(doc, s, verb);
}

}  // namespace

// --- Document information --------------------------------------------------------------

vlRect vlDocPageInsets(const vlDoc* doc) {
    return (doc->info.pageFlags & vlPageInsets) ? doc->info.pageInsets : vlRect{0, 0, 0, 0};
}

int32_t vlMinLinesLeftBehind(const vlDoc* doc) { return doc->info.minLinesLeftBehind > 0 ? doc->info.minLinesLeftBehind : 0; }
int32_t vlMinLinesCarriedOver(const vlDoc* doc) { return doc->info.minLinesCarriedOver > 0 ? doc->info.minLinesCarriedOver : 0; }

// --- Records -------------------------------------------------------------------------------

void vlEnsureLineRecords(vlLineBuildState* s, int32_t count) {
    // The line memory is in use while the state lives, so it is let go for the resize and taken
    // again. The records may then lie elsewhere: pointers into s->records from before this call
    // must not be used after it. Growing by at least 18 records keeps a long run of lines from
    // resizing at each segment; from 20 records, a need for 22 gives 38.
    if (count <= s->recordCount) return;
    vlMemRef lines = s->block->lines;
    int32_t grown = std::max(count, s->recordCount + 18);
    vlUnuseMemory(lines);
    vlSetMemoryCount(lines, grown);
    s->records = static_cast<vlLineRecord*>(vlUseMemory(lines));
    for (int32_t i = s->recordCount; i < grown; ++i) s->records[i] = vlLineRecord{};
    s->recordCount = grown;
}

vlLineRecord* vlNextLineRecord(vlLineBuildState* s, int32_t start) {
    // Room for two means that the record after this one exists as well. The start is stored in 16
    // bits, which limits positions within a block to 65535.
    vlEnsureLineRecords(s, s->current + 2);
    vlLineRecord* r = &s->records[s->current];
    *r = vlLineRecord{};
    r->start = uint16_t(start);
    r->tableWord = uint16_t(s->cellNumber);
    return r;
}

// --- State ---------------------------------------------------------------------------------

void vlApplyPageInsets(vlDoc* doc, int32_t page, vlLineBuildState* s, bool newPage) {
    uint32_t flags = doc->info.pageFlags;
    if (!s->repeating) {
        s->insets = vlDocPageInsets(doc);
        // The insets have been stored by now, so partBottomLimit still keeps the bottom inset;
        // only the offered area is left as it is.
        if (flags & vlPageNoForce40) return;
        s->nextArea.left += s->insets.left;
        s->nextArea.right -= s->insets.right;
        if (newPage) s->nextArea.top += s->insets.top;
        return;
    }
    // The hook may give a page its own insets. The result is kept under the page number, so a
    // page's lines ask once, until another page is entered. The hook counts pages from 1.
    if (page != s->insetsPage) {
        s->insets = vlDocPageInsets(doc);
        if (vlGetHook<vlGhPageInset>(doc)) vlCallHook<vlGhPageInset>(doc, page + 1, &s->insets);
        s->insetsPage = page;
    }
    if (newPage) s->nextArea.top += s->insets.top;
    int32_t per = s->partsPerRepeat > 0 ? s->partsPerRepeat : 1;
    // The side insets belong to the outer edges of a repetition, not to its inner columns. With
    // three parts to a repetition, page 3 gets the left inset, page 4 neither and page 5 the right
    // one.
    if (page % per == 0) s->nextArea.left += s->insets.left;
    if (page % per == per - 1) s->nextArea.right -= s->insets.right;
}

namespace {

// The state takes up where the line before left off: the record before the
// start (passing back over hidden ones), or the last line of the nearest
// earlier block that is not all hidden; the text's first line starts at the
// top of the first page part.
void vlResumeLineState(vlDoc* doc, vlLineBuildState* s, int32_t startRecord) {
    vlLineRecord before{};
    bool haveBefore = false;
    if (startRecord > 0) {
        int32_t k = startRecord - 1;
        while (k > 0 && (s->records[k].flags & vlLineHidden)) --k;
        before = s->records[k];
        haveBefore = true;
    } else {
        // The block is found by its address, so s->block has to point into the memory of
        // doc->currentBlocks. If no earlier block qualifies, haveBefore stays false and the text
        // starts at its first page.
        vlUsing<vlTextBlock> blocks(doc->currentBlocks);
        for (int32_t i = 0; i < blocks.count(); ++i) {
            if (&blocks[i] != s->block) continue;
            for (int32_t k = i - 1; k >= 0; --k) {
                if (blocks[k].flags & vlBlockAllHidden) continue;
                before = blocks[k].lastLine;
                haveBefore = true;
                break;
            }
            break;
        }
    }
    int32_t startTop;
    if (haveBefore) {
        s->lastFlags = before.flags;
        s->previousFlags = 0;
        s->page = before.page;
        // A record that continues, or that is not the last of its line, shares its top with what
        // follows. For a record from 100 to 120 with a rowDepth of 5, the next one starts at 100
        // if the line goes on and at 125 if it does not.
        bool continues = (before.flags & vlLineContinues) || !(before.flags & vlLineLast);
        startTop = continues ? before.rect.top : before.rect.bottom + before.rowDepth;
        s->continuing = continues && startRecord == 0;
        s->currentPart = partOfPage(doc, s, s->page, &s->repeatOffset);
        // The top inset is left out because the page is already under way; nextArea.top is set
        // from the earlier line straight after.
        enterPart(doc, s, false);
        s->nextArea.top = startTop;
        // Replaces the zero that enterPart has just stored: the page already holds a line, so a
        // page break before the next one can take effect.
        s->linesOnPage = 1;
        if (s->continuing) s->nextArea.left = before.rect.right;
    } else {
        // The state pretends that a paragraph has just ended, so that the first line of the text
        // is flagged as a paragraph start and gets its first-line indent.
        s->lastFlags = vlLineLast | vlLineParEnd;
        s->previousFlags = 0;
        s->page = 0;
        s->currentPart = partOfPage(doc, s, 0, &s->repeatOffset);
        vlSkipNarrowParts(doc, s);
        enterPart(doc, s, true);
    }
}

}  // namespace

void vlInitLineState(vlDoc* doc, vlLineBuildState* s, int32_t startRecord) {
    vlGlobals* g = doc->globals;
    s->stacked = 0;
    s->repeating = (doc->info.pageFlags & (vlPageRepeatDown | vlPageRepeatAcross)) ? 1 : 0;
    // No page has this number, so the first page entered in a repeating area fetches its insets.
    s->insetsPage = -1;
    s->insets = vlRect{0, 0, 0, 0};
    s->retryMode = 0;
    s->retries = 0;
    s->spanCount = 0;
    s->tabs.clear();
    s->cellNumber = 0;
    s->inTable = 0;
    s->tableMark = 0;
    s->tableColumns = 0;
    s->cellInsetLeft = s->cellInsetRight = 0;
    s->cellAlign = 0;
    s->continuing = false;
    s->forcing = doc->pageRulesForcing != 0;
    // vlUnlimited here means that no part's bottom has been replaced, and vlEndLineState then has
    // nothing to put back.
    s->openBottom = vlUnlimited;

    // Parts: a page area with fewer than two records, or an empty one, is one
    // unlimited part.
    int32_t records = doc->page ? vlGetMemoryCount(doc->page) : 0;
    // The first record of the page shape is not a part, so the parts start one record in and
    // number one less than the records. The shape stays in use until vlEndLineState, because
    // s->parts points into it.
    if (records >= 2 && !vlIsEmptyShape(doc->page)) {
        s->parts = static_cast<vlRect*>(vlUseMemory(doc->page)) + 1;
        s->partCount = records - 1;
        s->pageLayout = true;
        if (vlGetShapeLayoutFlags(doc->page) & 0x10) s->stacked = 16;
    } else {
        s->ownPart = vlRect{0, 0, vlUnlimited, vlUnlimited};
        s->parts = &s->ownPart;
        s->partCount = 1;
        s->pageLayout = false;
    }
    s->lastPage = s->partCount - 1;
    s->partsPerRepeat = s->repeating ? s->partCount : 0;
    if (!s->repeating && s->pageLayout) {
        // The last part is opened downwards so that text running past it is still laid out. This
        // changes the page shape itself, so the true bottom is kept in openBottom. It has to
        // happen before vlResumeLineState, which copies part rectangles into nextArea.
        vlRect& last = s->parts[s->partCount - 1];
        vlRect bounds;
        vlGetShapeBounds(doc->page, &bounds);
        s->openBottom = last.bottom;
        last.bottom = vlUnlimited - (last.bottom - bounds.top);
    }

    vlResumeLineState(doc, s, startRecord);
    s->linePage = s->page;
    s->linePart = s->currentPart;
    {
        vlDocMemoryScope scope(doc);
        s->spans = vlNewMemory(g->mem, sizeof(vlRect), 0, 4, 0);
    }
    vlRect bounds;
    if (s->pageLayout) {
        vlGetShapeBounds(doc->page, &bounds);
    } else {
        // The open end has no mirror image: right-to-left lines of an
        // unlimited area turn about an edge half as far out, so that
        // every edge left of the area's mirrors in range too.
        bounds = s->ownPart;
        bounds.right = vlUnlimited / 2;
    }
    s->mirrorArea = bounds;
    callLineState(doc, s, 0);
}

void vlEndLineState(vlDoc* doc, vlLineBuildState* s) {
    // The bottom goes back into the shape before the memory is released, as s->parts may not be
    // used after that. Without this step the page area would keep its far bottom for its other
    // users.
    if (s->pageLayout && s->parts) {
        if (!s->repeating && s->openBottom != vlUnlimited) s->parts[s->partCount - 1].bottom = s->openBottom;
        vlUnuseMemory(doc->page);
    }
    s->parts = nullptr;
    s->openBottom = vlUnlimited;
    vlDisposeMemoryIfAny(s->spans);
    s->spans = nullptr;
    callLineState(doc, s, 2);
}

// Puts the counters back to the line's start for another build. nextArea is left alone on purpose
// of the fit test: the narrower column or new page it has set is what makes the next try differ.
// vlAdvanceLine clears the retry count.
void vlRestoreLineState(vlLineBuildState* s) {
    s->current = s->lineFirst;
    s->lineEnd = s->lineStart;
    s->taken = 0;
    s->segmentCount = 0;
    s->tabs.clear();
    ++s->retries;
}

bool vlNeedsPageBreak(vlDoc* doc, vlLineBuildState* s, uint16_t flags, int32_t lineStart) {
    // Breaks count only in layouts that repeat downwards or carry vlPageNoForce40; elsewhere the
    // text runs on.
    if (!(doc->info.pageFlags & (vlPageRepeatDown | vlPageNoForce40))) return false;
    // Never break before the first line of a page: that would loop.
    if (s->linesOnPage == 0) return false;
    if (flags & (vlLinePageBreak | vlLineContainerBreak)) return true;
    if (!(flags & vlLineParEnd)) return false;
    // The line before ended a paragraph, so this offset starts a new one, whose options may ask
    // for a break before it. At the end of the text there is no paragraph left to ask.
    int32_t offset = blockBegin(s) + lineStart;
    if (offset >= doc->textSize) return false;
    vlParInfo* par = vlUseParAtOffset(doc, offset);
    bool before = (par->options & 0x4) != 0;
    // The paragraph pointer goes into doc->pars, so the option is read out before the memory is
    // let go.
    vlUnuseMemory(doc->pars);
    return before;
}

void vlEnterNextPage(vlDoc* doc, vlLineBuildState* s, bool pageBreak) {
    ++s->page;
    // A page break leaves the rest of the repetition empty and goes on to its next first part.
    // With three parts to a repetition, a break on page 4 steps over page 5 and stops at 6. The
    // guard ends the search after one round.
    if (s->repeating && pageBreak) {
        vlPoint offset;
        for (int32_t guard = 0; guard < s->partCount && partOfPage(doc, s, s->page, &offset) != 0; ++guard) ++s->page;
    }
    // An unrepeated area has no page after its last part, so the number is held there.
    if (!s->repeating && s->page > s->lastPage) s->page = s->lastPage;
    s->currentPart = partOfPage(doc, s, s->page, &s->repeatOffset);
    vlSkipNarrowParts(doc, s);
    enterPart(doc, s, true);
}

// Takes the sides of nextArea afresh from the part of s->page and leaves its top and bottom alone.
// The top inset is not added, so a line in the middle of a page keeps its height on it.
void vlSetLinePageRect(vlDoc* doc, vlLineBuildState* s) {
    s->currentPart = partOfPage(doc, s, s->page, &s->repeatOffset);
    s->linePage = s->page;
    s->linePart = s->currentPart;
    const vlRect& p = s->parts[s->currentPart];
    s->nextArea.left = p.left + s->repeatOffset.h;
    s->nextArea.right = p.right + s->repeatOffset.h;
    s->columnLeft = s->nextArea.left;
    s->columnRight = s->nextArea.right;
    vlApplyPageInsets(doc, s->page, s, false);
}

void vlAdvanceLine(vlDoc* doc, vlLineBuildState* s) {
    // The line may have been moved while it was placed; linePage and linePart say where it ended
    // up, and the next line starts from there.
    s->page = s->linePage;
    s->currentPart = s->linePart;
    s->previousFlags = s->lastFlags;
    int32_t last = lastSegmentOfLine(s);
    // How a line ended, by paragraph, page break or container break, is recorded on its last
    // segment. These flags decide the page break below and the paragraph start of the next line.
    s->lastFlags = s->records[last].flags;
    // The cap keeps tops within the range the layout can hold when text runs very far down.
    int32_t nextTop = std::min(s->lineRect.bottom, vlDeepestLineTop);
    int32_t limit = partBottomLimit(s, s->currentPart);
    s->lineStart = s->lineEnd;
    s->retries = 0;
    s->continuing = false;
    // Counted before vlNeedsPageBreak is asked, so that the line just finished lets a break take
    // effect after it.
    ++s->linesOnPage;
    bool lastPage = !s->repeating && s->page >= s->lastPage;
    bool pageBreak = vlNeedsPageBreak(doc, s, s->lastFlags, s->lineStart);
    if (!pageBreak || lastPage) {
        // It is enough that the next line can start above the limit. Whether its height fits is
        // not known until it is built, and vlDefaultLineFitProc decides that. In the last part of
        // an unrepeated area even a page break is passed over.
        if (nextTop < limit || (doc->info.pageFlags & vlPageFitLines) || lastPage) {
            // The area is made again from the part, since the line before may have had it narrowed
            // by the fit test. The top inset is not added, because this is not a new page.
            const vlRect& p = s->parts[s->currentPart];
            s->nextArea.top = nextTop;
            s->nextArea.bottom = limit;
            s->nextArea.left = p.left + s->repeatOffset.h;
            s->nextArea.right = p.right + s->repeatOffset.h;
            s->columnLeft = s->nextArea.left;
            s->columnRight = s->nextArea.right;
            int32_t per = s->partsPerRepeat > 0 ? s->partsPerRepeat : 1;
            if (!s->repeating) {
                if (!(doc->info.pageFlags & vlPageNoForce40)) {
                    s->nextArea.left += s->insets.left;
                    s->nextArea.right -= s->insets.right;
                }
            } else {
                if (s->page % per == 0) s->nextArea.left += s->insets.left;
                if (s->page % per == per - 1) s->nextArea.right -= s->insets.right;
            }
        } else {
            // Read before vlEnterNextPage, which changes both the part and the repetition offset.
            int32_t partBottom = s->parts[s->currentPart].bottom + s->repeatOffset.v;
            vlEnterNextPage(doc, s, false);
            // A line that reached into the stacked part below pushes the next line down.
            for (int32_t guard = 0; s->stacked && guard < s->partCount; ++guard) {
                // Parts count as stacked when one starts exactly where the other ends. With parts
                // 0 to 400 and 400 to 800 and a line that reached 430, the next line starts at 430
                // and not at 400. If it lies below this part's limit too, the search goes on to
                // the part after it.
                if (s->parts[s->currentPart].top + s->repeatOffset.v != partBottom) break;
                if (nextTop > s->nextArea.top) s->nextArea.top = nextTop;
                if (nextTop < partBottomLimit(s, s->currentPart) || (!s->repeating && s->page >= s->lastPage)) break;
                partBottom = s->parts[s->currentPart].bottom + s->repeatOffset.v;
                vlEnterNextPage(doc, s, false);
            }
        }
    } else {
        // After a container break the next part will do; after a page break the text moves on to
        // the next repetition.
        vlEnterNextPage(doc, s, !(s->lastFlags & vlLineContainerBreak));
    }
    s->linePage = s->page;
    s->linePart = s->currentPart;
}

// --- Heights and indents ----------------------------------------------------------------

void vlAddSegmentHeight(vlDoc* doc, vlLineBuildState* s, int16_t* ascent, int16_t* descent, int16_t* leading,
                        vlLineRecord* record, int32_t earlier, vlRect* lineRect, const vlNestedBox* nested) {
    // Hidden segments return before anything is added, so they neither raise the line nor get a
    // baseline. For the others the ascent, descent and leading passed in are running maxima over
    // the line, and lineRect and the earlier segments are brought up to date each time.
    if (record->flags & vlLineHidden) return;
    vlStyleInfo effective;
    const vlStyleInfo* style = s->walk->style;
    // A style sheet can change the metrics, so the heights come from the style as the sheet leaves
    // it. The copy lives in this call, which is why the pointer must not outlast it.
    if (style->attr[vlWordSheetId] != 0 || s->walk->sheetId != 0) {
        vlGetEffectiveStyle(doc, style, &effective, nullptr, s->walk->sheetId);
        style = &effective;
    }
    const vlParInfo* par = s->walk->par;
    int32_t a = vlSatAdd(vlSatAdd(style->ascent, style->extraAscent), s->borderAbove);
    int32_t d = vlSatAdd(style->descent, s->borderBelow);
    int32_t l = vlSatAdd(vlSatAdd(style->leading, style->extraLeading),
                         par && par->lineValues[0] > 0 ? par->lineValues[0] : 0);
    // Negative extra leading tightens the line: it is taken from the descent, but not below zero.
    // A descent of 4 with an extra leading of -6 gives 0, and the leading is held at zero as well.
    if (style->extraLeading < 0) d = std::max(0, vlSatAdd(d, style->extraLeading));
    if (l < 0) l = 0;
    int32_t raise = style->attr[vlWordSuperscript], lower = style->attr[vlWordSubscript];
    // In this mode the shifts are percentages of the segment's own height. With an ascent of 12
    // and a descent of 4, a superscript of 50 raises the text by 8.
    if (style->shiftMode == 1) {
        raise = vlSatMulDiv(raise, vlSatAdd(a, d), 100);
        lower = vlSatMulDiv(lower, vlSatAdd(a, d), 100);
    }
    // Only the net shift needs room. Raised by 8 and lowered by 0, an ascent of 12 becomes 20 and
    // the descent stays.
    a = vlSatAdd(a, std::max(0, vlSatSub(raise, lower)));
    d = vlSatAdd(d, std::max(0, vlSatSub(lower, raise)));
    if (nested) {
        a = std::max(a, nested->ascent);
        d = std::max(d, nested->descent);
        if (nested->siblingAlign & vlSubrefLowerByDescent) {
            // The mark's lowering grows by the nested text's depth; the text
            // holding the mark is lowered as much, and the line holds it.
            int32_t lowering = lower + nested->baselineExtra + nested->descent;
            if (doc->currentSubref != nullptr) {
                vlSubref holder = vlGetSubref(doc->currentSubref);
                holder.baselineExtra = int16_t(lowering);
                vlSetSubref(doc->currentSubref, holder);
            }
            d = std::max(d, lowering);
        }
    }
    // The room below the baseline before this segment counts. Baselines are measured up from the
    // line's bottom, so when that room grows the earlier segments must be lifted by as much.
    int32_t oldBelow = *descent + *leading;
    int32_t heightBefore = lineRect->bottom - lineRect->top;
    *ascent = int16_t(std::max<int32_t>(*ascent, a));
    *descent = int16_t(std::max<int32_t>(*descent, d));
    *leading = int16_t(std::max<int32_t>(*leading, l));
    int32_t growth = *descent + *leading - oldBelow;
    int32_t height = *ascent + *descent + *leading;
    int32_t below = *descent + *leading;
    int32_t minimum = par ? par->lineValues[1] : 0;
    int32_t floor = par ? par->lineValues[2] : 0;
    if (height < minimum) {
        // The line is made as high as asked; the extra room goes above the text.
        height = minimum;
        below = *descent;
        growth = below - oldBelow;
    } else if (floor > height) {
        // The room below the baseline is left as it is, so the added height falls above the text.
        height = floor;
    } else if (height < heightBefore) {
        height = heightBefore;
    }
    lineRect->bottom = lineRect->top + height;
    // The segment being added is at s->current and so not in this loop. If a descent of 4 grows to
    // 7 with no leading, the earlier baselines go from 4 to 7 and the text stays on one common
    // line.
    for (int32_t i = earlier; i < s->current; ++i) {
        vlLineRecord& r = s->records[i];
        r.rect.bottom = lineRect->bottom;
        r.baseline = int16_t(r.baseline + growth);
    }
    record->rect.top = lineRect->top;
    record->rect.bottom = lineRect->bottom;
    // With 6 below the baseline and a raise of 8, the text sits 14 above the line's bottom.
    record->baseline = int16_t(below + raise - lower);
}

// Relies on the walk standing on the line's paragraph, and reads just the paragraph-start flag
// from the record. That is why vlDefaultLineBreakProc can pass a probe record before the real one
// is filled.
void vlApplyIndents(vlDoc* doc, vlLineBuildState* s, vlRect* rect, const vlLineRecord* record) {
    const vlParInfo* par = s->walk->par;
    if (!par) return;
    int32_t left = 0, right = 0, first = 0;
    // Inside a table cell the paragraph's left and right indents are left out.
    bool inCell = s->inTable && s->cellNumber != 0;
    if (!inCell) {
        left = par->leftIndent;
        right = par->rightIndent;
    }
    if (par->table.columnCount == 0) {
        first = par->firstIndent;
        const vlDisplayServices* ds = doc->globals->display;
        if (ds && ds->borderSpace) ds->borderSpace(par, &left, &right);
    } else if (par->firstIndent < 0) {
        // A table paragraph gets no first-line indent, but a negative one moves the left edge
        // outwards: a left indent of 20 with -8 gives 12.
        left = vlSatAdd(left, par->firstIndent);
    }
    // A list item with a marker of kind 2, 5 or 6 makes room for the marker.
    if ((par->options & 0x1000) && (par->bulletKind == 2 || par->bulletKind == 5 || par->bulletKind == 6))
        left = vlSatAdd(left, doc->globals->bulletSize + 5);
    // Held at zero before the first-line indent is added, which may itself be negative. With a
    // left indent of 30 and a first indent of -30, the paragraph's first line starts at 0 and the
    // following ones at 30.
    left = std::max(0, left);
    right = std::max(0, right);
    // A line that goes on from the block before already starts at that text's right edge;
    // indenting it again would open a hole in the line.
    if (!s->continuing) {
        rect->left = vlSatAdd(rect->left, left);
        if (record->flags & vlLineParStart) rect->left = vlSatAdd(rect->left, first);
    }
    rect->right = vlSatSub(rect->right, right);
    // Indents wider than the area leave a line of zero width and not one turned inside out.
    if (rect->right < rect->left) rect->right = rect->left;
}

void vlPlaceLine(vlDoc* doc, vlLineRecord* record, vlLineBuildState* s) {
    int32_t minWidth = doc->globals->minLineWidth;
    if (!vlIsEmptyShape(doc->exclusion)) {
        // A line aligned right is placed from its right end, others from their left.
        bool fromRight = s->walk->par && s->walk->par->alignment == 2;
        // The probe is the narrowest piece of line that would be accepted, at the end from which
        // the line is placed. If it touches no exclusion the line stays; otherwise the band from
        // that end to the far side of the area is searched for spans.
        vlRect probe = record->rect;
        probe.right = probe.left + minWidth;
        vlRect band{probe.top, record->rect.left, probe.bottom, s->nextArea.right};
        if (fromRight) {
            probe.right = record->rect.right;
            probe.left = probe.right - minWidth;
            band.left = s->nextArea.left;
            band.right = record->rect.right;
        }
        int32_t nearest = vlUnlimited;
        if (vlRectMeetsShape(doc->exclusion, &probe, nullptr, nullptr) &&
            vlGetExclusionSpans(doc, &band, minWidth, &nearest, blockBegin(s) + record->start, s->spans) > 0) {
            // The last record in the memory is not a span, so it is left out of the count.
            int32_t n = vlGetMemoryCount(s->spans) - 1;
            vlUsing<vlRect> spans(s->spans);
            bool placed = false;
            if (fromRight) {
                // The first gap left of a span wide enough, from the last span back.
                for (int32_t i = n - 1; i >= 0 && !placed; --i) {
                    int32_t gapLeft = i > 0 ? spans[i - 1].right : s->nextArea.left;
                    if (spans[i].left - gapLeft >= minWidth) {
                        vlOffsetRect(&record->rect, spans[i].left - record->rect.right, 0);
                        placed = true;
                    }
                }
            } else {
                for (int32_t i = 0; i < n && !placed; ++i) {
                    // With spans 100 to 180 and 200 to 300, an area ending at 500 and a minimum of
                    // 36, the gap of 20 after the first span is too narrow; the line takes the 200
                    // after the second and starts at 300.
                    int32_t gapRight = i + 1 < n ? spans[i + 1].left : s->nextArea.right;
                    if (gapRight - spans[i].right >= minWidth) {
                        vlOffsetRect(&record->rect, spans[i].right - record->rect.left, 0);
                        placed = true;
                    }
                }
            }
            // No gap at this height is wide enough, so the line drops to the nearest top that the
            // span search has reported.
            if (!placed && nearest != vlUnlimited) vlOffsetRect(&record->rect, 0, nearest - record->rect.top);
        }
    }
    if (doc->textSize == 0) return;
    int32_t bottom = s->parts[s->linePart].bottom + s->repeatOffset.v;
    // Moving on needs a part to move to: another repetition, or an unrepeated part that is not the
    // last.
    if (record->rect.bottom > bottom && !(doc->info.pageFlags & vlPageFitLines) && (s->repeating || s->linePage < s->lastPage)) {
        int32_t oldTop = s->nextArea.top, oldLeft = s->nextArea.left;
        vlEnterNextPage(doc, s, false);
        // The line moves by the difference between the two areas' corners, so a shift made around
        // an exclusion above is kept. The old corner has to be read before vlEnterNextPage
        // replaces nextArea.
        vlOffsetRect(&record->rect, s->nextArea.left - oldLeft, s->nextArea.top - oldTop);
        record->page = s->page;
        s->linePage = s->page;
        s->linePart = s->currentPart;
    }
}

// --- Anchored exclusions and stacked parts ------------------------------------------------

bool vlPlaceAnchoredExclusion(vlDoc* doc, int32_t offset, int32_t top) {
    if (!doc->anchors || vlIsEmptyShape(doc->exclusion)) return false;
    int32_t part = -1;
    {
        int32_t remaining = 0;
        vlAnchor* a = vlFindAnchorAt(doc, offset, &remaining);
        if (!a) return false;
        // The anchor must sit exactly at this offset; one found further on belongs to a later
        // line. Its part number is copied out before the anchors are released.
        if (remaining > 0 && a[0].offset == offset) part = a[0].rectIndex;
        vlUnuseMemory(doc->anchors);
    }
    // Anchors name exclusion parts by record number.
    if (part < 1 || part >= vlGetMemoryCount(doc->exclusion)) return false;
    {
        vlUsing<vlRect> records(doc->exclusion);
        vlRect& r = records[part];
        // A part already at this height is left alone, which spares the new clip and the redrawing
        // below.
        if (r.top == top) return false;
        vlOffsetRect(&r, 0, top - r.top);
    }
    // The bounds are stored apart from the rectangles and would still describe the old place. The
    // block above has ended by now, so the records are no longer in use.
    vlRecomputeShapeBounds(doc->exclusion);
    // The clip is built again, and the page decorations drawn again.
    doc->device.dirty |= kExclusionMoved;
    doc->docFlags |= kRedrawPageDecor;
    return true;
}

bool vlFitLineInParts(vlDoc* doc, vlLineBuildState* s, int32_t top, int32_t height, vlRect* column, int32_t* part) {
    // An empty line is tested as one unit high, so that it still meets a part. The part number
    // goes in as the line's own, and the caller takes its bottom limit from the number that comes
    // back.
    vlRect r{top, 0, top + std::max(height, 1), 0};
    *part = s->linePart;
    bool fits = true;
    if (s->pageLayout) {
        fits = vlFitRectInShape(doc->page, &r, doc->globals->minLineWidth, part, s->repeatOffset);
    } else {
        r.left = s->parts[0].left;
        r.right = s->parts[0].right;
    }
    *column = vlRect{top, r.left, r.bottom, r.right};
    return fits;
}

// --- Breaks ----------------------------------------------------------------------------------

int32_t vlDefaultBreakFindProc(vlDoc* doc, vlTextBlock* block, vlStyleWalk* walk, const uint8_t* text,
                               int32_t lineStart, int32_t* breakPos, const int32_t* positions, const int16_t*,
                               int16_t* markWidth, int16_t exclusions) {
    // Finds the place to end a line that overruns at *breakPos. It searches back for a break
    // character, then moves the break away from characters that may not stand at a line's edge,
    // and if nothing is left cuts the text by force. The result replaces *breakPos; the return
    // value is 1 when the line ends at a soft hyphen, whose width then goes into *markWidth.
    const int32_t s = lineStart;
    const int32_t p = *breakPos;
    const int32_t length = textLengthOf(block);
    // With this attribute a soft hyphen is no reason to break, unless its class also carries
    // vlClsBreak.
    bool softBreaks = !(doc->attributes & 0x2000);
    auto cls = [&](int32_t pos, uint32_t mask) { return classAt(doc, walk, block, text, length, pos, mask); };
    auto toCharStart = [&](int32_t pos, bool forward) {
        while (pos > s && pos < length && (cls(pos, 0x3000) & 0x3000)) pos += forward ? 1 : -1;
        return pos;
    };
    bool mark = false;
    int32_t found = -1;
    // The search starts at the overrunning character itself, because a blank there can hang past
    // the edge and lets everything before it stay.
    for (int32_t q = p < length ? p : length - 1; q >= s && found < 0; --q) {
        // Unit-aligned runs never break inside; a run of class 8 breaks before it.
        vlSetWalkStyle(walk, block->begin + q);
        uint32_t runClass = walk->style->classFlags;
        if (runClass & 0x2) continue;
        uint32_t c = cls(q, 0x3301B);
        if (c & 0x3000) continue;
        bool soft = (c & vlClsSoftHyphen) != 0;
        if (!((c & vlClsBreak) || (soft && softBreaks))) continue;
        // For the text "one two" overrunning at position 5, the search passes 5 and 4 and meets
        // the blank at 3; the break becomes 3, just after "one". scanLine then lets takeTrailing
        // add the blank, so the next line starts at 4.
        if ((c & vlClsBlank) && !soft) {
            // Blanks stay at the end of the line: break after the last non-blank.
            int32_t b = q;
            while (b > s && (cls(b - 1, 0x3001) & vlClsBlank) && !(cls(b - 1, 0x3000) & 0x3000)) --b;
            if (b == s) {
                if (q == s) continue;
                b = q;  // the line starts with blanks: break after them at q
            }
            found = b;
        } else if (q < p) {
            // Other break characters, such as hyphens, stay on the line, so the break comes after
            // them. This needs q < p: a hyphen that itself overruns does not fit and cannot end
            // the line.
            found = toCharStart(q + 1, true);
            mark = soft;
        }
        // A break at the line's start would take no characters and so does not count as found.
        if (found == s) found = -1;
    }
    if (found > s) {
        // Kinsoku: no line ends with a character that may not end one, none starts with one that may not begin one.
        while (found > s && (cls(found - 1, 0x10000) & 0x10000)) {
            // The line no longer ends at the soft hyphen once the break has moved, so no hyphen is
            // to be shown.
            found = toCharStart(found - 1, false);
            mark = false;
        }
        while (found > s && found < length && (cls(found, 0x20000) & 0x20000)) {
            found = toCharStart(found - 1, false);
            mark = false;
        }
    }
    // No usable break was found. If the caller allows an empty result the break is the line's
    // start, and the text can go behind the exclusion or to the next line. Otherwise the word is
    // cut before the overrunning character, and at least one whole character is taken: with start
    // and overrun both at 10, the break is 11 or the next character start after it.
    if (found <= s) {
        mark = false;
        if (exclusions) {
            found = s;
        } else {
            found = toCharStart(p, false);
            if (found <= s) {
                found = s + 1;
                while (found < length && (cls(found, 0x3000) & 0x3000)) ++found;
            }
        }
    }
    *breakPos = found;
    // positions holds running sums of the widths, so the difference is the width of the last
    // character, here the soft hyphen.
    if (mark && found > 0) {
        *markWidth = int16_t(positions[found] - positions[found - 1]);
        return 1;
    }
    *markWidth = 0;
    return 0;
}

// --- Building one line ------------------------------------------------------------------

namespace {

struct ScanResult {
    int32_t end;        // past the line's last character
    bool mark;          // ends at a shown soft hyphen
    // scanLine counts soft hyphens as having no width, so cutSegments adds this to the last
    // segment's right edge.
    int16_t markWidth;
};

// Takes along the blanks and soft hyphens after the break (and one control
// character that ends them).
int32_t takeTrailing(vlDoc* doc, vlLineBuildState* s, int32_t at) {
    // Blanks may hang past the right edge; taking them here keeps the next line from starting with
    // them.
    while (at < s->textLength) {
        uint32_t c = classAt(doc, s->walk, s->block, s->text, s->textLength, at, 0x0449);
        if (!(c & (vlClsBlank | vlClsSoftHyphen))) break;
        // A tab is left for what follows, except at the very start of the line, where leaving it
        // would take nothing.
        if ((c & vlClsTab) && at != s->lineStart) break;
        ++at;
        if (c & vlClsControl) break;
    }
    return at;
}

ScanResult scanLine(vlDoc* doc, vlLineBuildState* s, const vlParInfo* par) {
    // Adds up the line until a character ends it or overruns the right limit. P holds running
    // sums, so a character's right edge is line.left + P[i + 1] - P[start] + extra, where extra
    // corrects for tabs, soft hyphens and gaps. These corrections go into s->tabs, from which
    // cutSegments later works out the same positions again.
    const int32_t* P = s->positions;
    const int16_t* T = s->types;
    const int32_t start = s->lineStart, length = s->textLength;
    const int32_t P0 = P[start];
    const vlRect& line = s->lineRect;
    // Without wrapping, the line ends only at an ending character or the block's end, but
    // exclusion spans still cut it.
    bool noWrap = (doc->attributes & vlAttrPageLayout1) != 0;
    int32_t rightLimit = noWrap ? vlUnlimited : line.right - (s->cellInsetLeft + s->cellInsetRight);
    int32_t overhang = styleAt(s, start)->overhang;
    int32_t extra = 0;
    int32_t gapStart = start;
    int32_t span = 0;
    // The spans are held in use until the loop is done, so the loop leaves by break and not by
    // return.
    const vlRect* spans = s->spanCount > 0 ? static_cast<const vlRect*>(vlUseMemory(s->spans)) : nullptr;
    ScanResult r{length, false, 0};
    s->tabs.clear();
    auto vlTabMeasure = par ? vlGetHook<vlPhTabMeasure>(par) : nullptr;
    int32_t i = start;
    while (i < length) {
        int16_t t = T[i];
        int32_t width = P[i + 1] - P[i];
        if (t & (vlTypeTab | vlTypeLineBreak | vlTypeSoftHyphen)) {
            int32_t xb = P[i] - P0 + extra;
            vlTabRecord rec{i, xb, width, 0, 0, 0, 0, t};
            if (t & vlTypeTab) {
                // In a table cell the tab closes the cell, and with it this line, so no tab stop
                // is looked up.
                if (s->inTable && s->cellNumber != 0) {
                    rec.extra = extra;
                    s->tabs.push_back(rec);
                    r.end = i + 1;
                    break;
                }
                int32_t pen = line.left + xb;
                int32_t after = pen + width;
                if (vlTabMeasure) {
                    styleAt(s, i);
                    after = vlTabMeasure(doc, s->walk, pen, blockBegin(s) + i, line.left, line.right, s->text + i + 1,
                                         length - i - 1, P + i + 1, &rec.index);
                }
                // The measured tab replaces the width that P already contains. A tab of 5 whose
                // stop lies 36 further on adds 31 to extra for everything after it.
                rec.width = std::max(0, after - pen);
                extra += rec.width - width;
            } else if (t & vlTypeSoftHyphen) {
                // Shown only when the line breaks after it.
                rec.width = 0;
                // P contains the hyphen's width; taking it out makes a hyphen inside the line take
                // no room.
                extra -= width;
            }
            rec.extra = extra;
            s->tabs.push_back(rec);
        }
        // With vlAttrPageLayout2 a line break character is passed over as ordinary text, except in
        // a table cell.
        if ((t & vlTypeEndsLine) &&
            !((t & vlTypeLineBreak) && (doc->attributes & vlAttrPageLayout2) && !(s->inTable && s->cellNumber))) {
            r.end = i + 1;
            break;
        }
        int32_t right = line.left + P[i + 1] - P0 + extra + overhang;
        bool overWidth = right > rightLimit;
        bool overSpan = spans && span < s->spanCount && right > spans[span].left;
        if (!overWidth && !overSpan) {
            ++i;
            continue;
        }
        int32_t brk = i;
        int16_t mw = 0;
        // Like a gap, a line that goes on from the block before may end
        // before its first character here: a word is never cut at a block's start.
        bool mayTakeNone = s->spanCount > 0 || (s->continuing && gapStart == start);
        int32_t shown = vlCallHook<vlGhRunMeasure>(doc, s->block, s->walk, s->text, gapStart,
                                                    &brk, P, T, &mw, int16_t(mayTakeNone ? 1 : 0));
        // Text before the last gap is already placed, so the break cannot go back past it.
        if (brk < gapStart) brk = gapStart;
        // When nothing fits before an exclusion span, the blanks are not taken either and go to
        // its far side with the text.
        if (brk > gapStart || !overSpan) brk = takeTrailing(doc, s, brk);
        // Tabs after the break lose their extra.
        while (!s->tabs.empty() && s->tabs.back().position >= brk && s->tabs.back().type != 0) s->tabs.pop_back();
        extra = s->tabs.empty() ? 0 : s->tabs.back().extra;
        if (overWidth && !overSpan) {
            r.end = brk;
            r.mark = shown != 0 && brk == i;
            if (shown) {
                r.mark = true;
                r.markWidth = mw;
            }
            break;
        }
        // An exclusion span: the line resumes after it.
        int32_t xg = P[brk] - P0 + extra;
        // The extra is chosen so that the character at brk lands on the span's right edge. With
        // the line at 0, 90 units of text and a span from 100 to 180, it becomes 90, and 90 + 90
        // gives 180.
        int32_t newExtra = (spans[span].right - line.left) - (P[brk] - P0);
        s->tabs.push_back(vlTabRecord{brk, xg, spans[span].right - (line.left + xg), spans[span].left, spans[span].right,
                                      newExtra, 0, 0});
        extra = newExtra;
        gapStart = brk;
        // Each span is used once, so the loop gets on even when the scan goes back to brk or no
        // character fitted before the span.
        ++span;
        i = brk;
    }
    if (spans) vlUnuseMemory(s->spans);
    if (i >= length && r.end > length) r.end = length;
    // Ends the list for extraBefore and keeps the line's total correction.
    s->tabs.push_back(vlTabRecord{vlUnlimited, 0, 0, 0, 0, extra, 0, 0});
    return r;
}

// The record after the segments built so far says where the next line
// starts (an end marker at the block's end), so that the line adjustment
// can look at the paragraph that follows; the next line's record replaces it.
void markNextLine(vlLineBuildState* s, int32_t end) {
    vlEnsureLineRecords(s, s->current + 1);
    vlLineRecord& next = s->records[s->current];
    next = vlLineRecord{};
    next.start = uint16_t(end);
    next.flags = end >= s->textLength ? uint16_t(vlLineEndMarker) : uint16_t(vlLineFirst);
}

// The next change of style run, paragraph run or hyperlink at or after pos.
int32_t nextRunChange(vlLineBuildState* s, int32_t pos) {
    // The result is a block position and may lie past the scanned text, so the caller has to cap
    // it.
    vlStyleWalk* w = s->walk;
    vlSetWalkStyle(w, blockBegin(s) + pos);
    int32_t end = vlWalkStyleEnd(w);
    if (w->withPars && w->parRunIndex + 1 < w->parRunCount) end = std::min(end, w->parRuns[w->parRunIndex + 1].offset);
    end = std::min(end, vlWalkLinkEnd(w));
    return end - blockBegin(s);
}

// The box of the nested text of the mark at pos; false while nested texts
// are not laid out.
bool nestedExtent(vlDoc* doc, vlLineBuildState* s, int32_t pos, vlNestedBox* box) {
    const vlDisplayServices* ds = doc->globals->display;
    if (!ds || !ds->subrefExtent) return false;
    // Marks are known by their order in the block, so the index is the number of marks before this
    // one.
    int32_t index = vlCountSubrefsBefore(s->block, pos);
    int32_t ascent = 0, descent = 0;
    ds->subrefExtent(doc, s->block, index, &ascent, &descent);
    *box = vlNestedBox{ascent, descent, 0, 0};
    if (vlMemRef subref = vlGetSubrefAtChar(s, pos)) {
        vlSubref rec = vlGetSubref(subref);
        box->baselineExtra = rec.baselineExtra;
        box->siblingAlign = rec.siblingAlign;
    }
    return true;
}

// A blank counts once something other than a blank follows it. "a b" and " b" give true, "ab "
// gives false, since its blank ends the range.
bool hasInnerBlanks(const vlLineBuildState* s, int32_t from, int32_t to) {
    bool blank = false;
    for (int32_t k = from; k < to; ++k) {
        bool isBlank = (s->types[k] & vlTypeBlank) != 0;
        if (!isBlank && blank) return true;
        blank = isBlank;
    }
    return false;
}

// The end of the line's characters without its ending blanks and breaks.
int32_t visibleEndOf(const vlDoc* doc, const vlLineBuildState* s, int32_t end) {
    const int16_t* T = s->types;
    // A line that goes on in the next block keeps its last blanks: the next
    // block's part of the line starts after them.
    if (end == s->textLength && end > s->lineStart && s->block->end < doc->textSize && !(T[end - 1] & vlTypeEndsLine))
        return end;
    // Ending blanks and control characters take no part in the line's width: "word" with two
    // blanks and a paragraph end gives 4. Tabs keep their width and stop the search, as do nested
    // marks. The mark type is compared as a whole value, so sharing some of its bits is not
    // enough.
    while (end > s->lineStart && (T[end - 1] & (vlTypeBlank | vlTypeControl)) && !(T[end - 1] & vlTypeTab) &&
           (T[end - 1] & vlTypeNestedMark) != vlTypeNestedMark)
        --end;
    return end;
}

// The first mark with a nested text in [from, to), or to.
int32_t nextNestedMark(const vlLineBuildState* s, int32_t from, int32_t to) {
    for (int32_t k = from; k < to; ++k) {
        // The search finds subref characters of various kinds; the loop goes on past those that
        // are not nested marks.
        k += vlFindSubrefChar(s->types + k, to - k);
        if (k < to && s->text[k] == vlNestedMark) return k;
    }
    return to;
}

// Cuts the scanned characters [start, end) into segments and gives each its
// rectangle, flags and height.  The segment limit hook may end the line
// earlier; scan.end follows it.
void cutSegments(vlDoc* doc, vlLineBuildState* s, ScanResult& scan, const vlParInfo* par, uint16_t lineFlags) {
    // Segments end where the style, paragraph or link changes, after a tab, before a gap and
    // around a nested mark. Edges come from P and the extras that scanLine recorded, while A, D
    // and L carry the greatest heights from segment to segment.
    const int32_t* P = s->positions;
    const int16_t* T = s->types;
    const int32_t start = s->lineStart;
    int32_t end = scan.end;
    const int32_t P0 = P[start];
    int16_t A = 0, D = 0, L = 0;
    int32_t runFirst = s->current;  // first segment of the run between gaps
    int32_t runLeft = s->lineRect.left;
    auto vlLineAdjust = vlGetHook<vlGhLineAdjust>(doc);
    auto segmentLimit = vlGetHook<vlGhSegmentLimit>(doc);
    int32_t visibleEnd = visibleEndOf(doc, s, end);
    int32_t pos = start;
    while (pos < end) {
        int32_t segEnd = std::min(end, nextRunChange(s, pos));
        // A run end that does not lie ahead would stop the loop from moving on, so the rest of the
        // line is taken.
        if (segEnd <= pos) segEnd = end;
        // A mark with a nested text is a segment of its own; a tab stop
        // ends a segment too.
        const int32_t markAt = nextNestedMark(s, pos, segEnd);
        const bool mark = markAt == pos;
        if (mark) {
            segEnd = pos + 1;
        } else {
            int32_t k = pos;
            for (; k < markAt; ++k) {
                if ((T[k] & (vlTypeTab | vlTypeLineBreak | vlTypeSoftHyphen)) && tabRecordAt(s, k, false)) {
                    segEnd = k + 1;
                    break;
                }
                // A gap stands before its character, so the segment ends at k and not after it. A
                // gap at pos has already ended the segment before.
                if (k > pos && tabRecordAt(s, k, true)) {
                    segEnd = k;
                    break;
                }
            }
            if (k == markAt) segEnd = markAt;
        }
        if (segEnd > end) segEnd = end;
        vlEnsureLineRecords(s, s->current + 2);
        vlLineRecord* rec = &s->records[s->current];
        if (segmentLimit) {
            // The line may end inside or before this segment; it keeps at least one character.
            int32_t count = segEnd - pos;
            int32_t take = segmentLimit(doc, s, s->text, rec, pos, count);
            if (take < count) {
                take = std::max(take, pos == start ? 1 : 0);
                end = pos + take;
                scan.end = end;
                scan.mark = false;
                // The line now ends elsewhere, so its trailing blanks have to be found again.
                visibleEnd = visibleEndOf(doc, s, end);
                if (take == 0) break;
                segEnd = end;
            }
        }
        // vlDefaultLineBreakProc stored the line's flags in this record beforehand; they are read
        // out before the record is cleared.
        uint16_t keep = rec->flags;
        *rec = vlLineRecord{};
        rec->start = uint16_t(pos);
        rec->page = s->linePage;
        rec->tableWord = uint16_t(s->cellNumber);
        rec->flags = uint16_t(vlLineBuilt | (s->current == s->lineFirst ? (keep & (vlLineFirst | vlLineParStart)) : 0));
        if (s->current == s->lineFirst) rec->flags |= lineFlags;
        vlStyleInfo* style = styleAt(s, pos);
        if (style->classFlags & 0x20) rec->flags |= vlLineClass20;
        if (style->classFlags & vlClassRightToLeft) rec->flags |= vlLineRightToLeft;
        if (hiddenStyle(doc, style)) rec->flags |= vlLineHidden;
        const vlTabRecord* tab = tabRecordAt(s, segEnd - 1, false);
        const vlTabRecord* gap = segEnd < end ? tabRecordAt(s, segEnd, true) : nullptr;
        int32_t left = s->lineRect.left + P[pos] - P0 + extraBefore(s, pos, true);
        // The last segment's right edge stops at the visible end: for characters 10 to 15 with the
        // visible end at 13 it is measured at 13. A segment of nothing but ending blanks gets zero
        // width.
        int32_t rightPos = segEnd == end ? std::max(visibleEnd, pos) : segEnd;
        int32_t right = s->lineRect.left + P[rightPos] - P0 + extraBefore(s, rightPos, false);
        if (tab && (tab->type & vlTypeTab)) right = s->lineRect.left + tab->x + tab->width;
        if (rightPos < pos || right < left) right = left;
        rec->rect = vlRect{s->lineRect.top, left, s->lineRect.bottom, right};
        if (mark) rec->justify = 0x2000;
        if (tab && (tab->type & vlTypeTab)) {
            rec->flags |= vlLineTab;
            rec->justify = tab->index;
        } else if ((tab && (tab->type & (vlTypeLineBreak | vlTypeSoftHyphen)) && segEnd < end) || gap) {
            rec->flags |= vlLineInnerBreak;
        }
        if (par && par->alignment == 3 && hasInnerBlanks(s, pos, segEnd)) rec->flags |= vlLineInnerBlanks;
        vlNestedBox nested{};
        bool hasNested = mark && nestedExtent(doc, s, pos, &nested);
        // Starting from lineFirst lets a higher segment correct the bottoms and baselines of the
        // ones already built.
        vlAddSegmentHeight(doc, s, &A, &D, &L, rec, s->lineFirst, &s->lineRect, hasNested ? &nested : nullptr);
        ++s->current;
        ++s->segmentCount;
        // Text on either side of an exclusion is aligned on its own, within the box between the
        // gaps. The next record is marked first, because the adjustment may look at it, and the
        // line takes over a box that has grown.
        if (gap && vlLineAdjust) {
            markNextLine(s, segEnd);
            vlRect box{s->lineRect.top, runLeft, s->lineRect.bottom, gap->gapLeft};
            vlLineAdjust(doc, s, &s->records[runFirst], s->current - runFirst, &box, par);
            s->lineRect.bottom = std::max(s->lineRect.bottom, box.bottom);
            runFirst = s->current;
            runLeft = gap->gapRight;
        }
        pos = segEnd;
    }
    // The line's end decides its flags (set before the adjustment, which reads them).
    int32_t last = s->current - 1;
    vlLineRecord& lastRec = s->records[last];
    // A hidden segment is flagged as the line's last only when it is the line's first segment too.
    if (!(lastRec.flags & vlLineHidden) || last == s->lineFirst) lastRec.flags |= vlLineLast;
    if (scan.mark) {
        lastRec.flags |= vlLineSoftHyphen;
        lastRec.rect.right += scan.markWidth;
    }
    if (end > start) {
        int16_t t = T[end - 1];
        if (t & vlTypeParEnd) {
            lastRec.flags |= vlLineParEnd;
        } else if (t & vlTypeLineBreak) {
            if (!(doc->attributes & vlAttrPageLayout2)) lastRec.flags |= vlLineBreakEnd;
        } else if (t & vlTypeContainerBreak) {
            lastRec.flags |= vlLineContainerBreak;
        } else if (t & vlTypePageBreak) {
            lastRec.flags |= vlLinePageBreak;
        }
    }
    markNextLine(s, end);
    if (vlLineAdjust) {
        vlRect box{s->lineRect.top, runLeft, s->lineRect.bottom, s->lineRect.right};
        vlLineAdjust(doc, s, &s->records[runFirst], s->current - runFirst, &box, par);
        s->lineRect.bottom = std::max(s->lineRect.bottom, box.bottom);
    }
    // The adjustment may have made the line higher, and segments of one line share one bottom.
    for (int32_t k = s->lineFirst; k < s->current; ++k) s->records[k].rect.bottom = s->lineRect.bottom;
}

// The empty line at the end of the text, or of an empty block.
void buildEmptySegment(vlDoc* doc, vlLineBuildState* s, const vlParInfo* par, uint16_t lineFlags) {
    vlEnsureLineRecords(s, s->current + 2);
    vlLineRecord* rec = &s->records[s->current];
    *rec = vlLineRecord{};
    rec->start = uint16_t(s->lineStart);
    rec->page = s->linePage;
    rec->tableWord = uint16_t(s->cellNumber);
    rec->flags = uint16_t(lineFlags | vlLineBuilt | vlLineLast);
    rec->rect = vlRect{s->lineRect.top, s->lineRect.left, s->lineRect.top, s->lineRect.left};
    // There is no character here to give a height, so the style before the start is used; an empty
    // line after large text is as high as that text.
    styleAt(s, s->lineStart > 0 ? s->lineStart - 1 : 0);
    int16_t A = 0, D = 0, L = 0;
    vlAddSegmentHeight(doc, s, &A, &D, &L, rec, s->lineFirst, &s->lineRect, nullptr);
    ++s->current;
    ++s->segmentCount;
    markNextLine(s, s->lineStart);
    if (auto adjust = vlGetHook<vlGhLineAdjust>(doc)) {
        vlRect box = s->lineRect;
        adjust(doc, s, &s->records[s->lineFirst], 1, &box, par);
        s->lineRect.bottom = std::max(s->lineRect.bottom, box.bottom);
    }
}

}  // namespace

void vlDefaultLineBreakProc(vlDoc* doc, vlLineBuildState* s) {
    vlGlobals* g = doc->globals;
    // Builds the line at lineStart into the records from lineFirst on and leaves its end in
    // lineEnd and the number of characters in taken. The first pass ignores exclusions; if the
    // line turns out to meet some, it is built again between their spans or further down.
    const int32_t start = s->lineStart;
    uint16_t lineFlags = vlLineFirst | vlLineBuilt;
    if (s->lastFlags & (vlLineParEnd | vlLineContainerBreak)) lineFlags |= vlLineParStart;
    // An exclusion anchored at the line's start comes along with the line.
    vlPlaceAnchoredExclusion(doc, blockBegin(s) + start, s->nextArea.top);
    for (int32_t attempt = 0;; ++attempt) {
        s->current = s->lineFirst;
        s->segmentCount = 0;
        s->lineGrowth = s->growthBelow = 0;
        s->lineRect = s->nextArea;
        if (s->spanCount > 0) {
            vlUsing<vlRect> spans(s->spans);
            for (int32_t k = 0; k < s->spanCount; ++k) {
                // Spans over an edge of the area shorten the line instead of making a gap. For an
                // area from 0 to 500, a span from 450 to 520 sets the right edge to 450, and one
                // from -10 to 60 sets the left edge to 60.
                if (spans[k].right >= s->lineRect.right) s->lineRect.right = std::min(s->lineRect.right, spans[k].left);
                if (spans[k].left <= s->lineRect.left) s->lineRect.left = std::max(s->lineRect.left, spans[k].right);
            }
        }
        vlLineRecord probe{};
        probe.flags = lineFlags;
        // At the block's end there is no character to look at, so the one before supplies the
        // paragraph and its indents.
        styleAt(s, start < s->textLength ? start : (start > 0 ? start - 1 : 0));
        const vlParInfo* par = s->walk->par;
        vlApplyIndents(doc, s, &s->lineRect, &probe);
        // The box starts with no height and grows as segments are added; the area's own height
        // must not count as the line's.
        s->lineRect.bottom = s->lineRect.top;
        vlEnsureLineRecords(s, s->current + 2);
        s->records[s->current].flags = lineFlags;
        if (s->charsLeft <= 0 || start >= s->textLength) {
            buildEmptySegment(doc, s, par, lineFlags);
            s->lineEnd = start;
        } else {
            ScanResult scan = scanLine(doc, s, par);
            // A character that fits nowhere is still placed.
            if (scan.end <= start && s->spanCount == 0 && !s->continuing) {
                scan.end = start + styleAt(s, start)->unitCount + 1;
                if (scan.end > s->textLength) scan.end = s->textLength;
            }
            if (scan.end <= start) {
                buildEmptySegment(doc, s, par, lineFlags);
                s->records[s->lineFirst].flags &= uint16_t(~vlLineLast);
                s->records[s->lineFirst].flags |= vlLineLast;
            } else {
                cutSegments(doc, s, scan, par, lineFlags);
            }
            s->lineEnd = std::max(start, scan.end);
        }
        s->taken = s->lineEnd - start;
        if (s->repeating) {
            int32_t partHeight = s->parts[s->linePart].bottom - s->parts[s->linePart].top;
            // A line higher than its part would fit in no repetition of it, so it is cut to the
            // part: 420 in a part 300 high becomes 300.
            if (s->lineRect.bottom - s->lineRect.top > partHeight) {
                s->lineRect.bottom = s->lineRect.top + partHeight;
                for (int32_t k = s->lineFirst; k < s->current; ++k) s->records[k].rect.bottom = s->lineRect.bottom;
            }
        }
        // Exclusions: build again around the spans the line meets.
        if (vlIsEmptyShape(doc->exclusion) || attempt >= kMaxLineAttempts) break;
        // The exclusions are looked up after the first build because the line's height is not
        // known before it. In an area narrower than the minimum the line goes down at once;
        // otherwise the spans are set and the next pass leaves gaps for them.
        if (s->spanCount == 0 && s->taken > 0) {
            vlRect across{s->lineRect.top, s->nextArea.left, s->lineRect.bottom, s->nextArea.right};
            int32_t nearest = vlUnlimited;
            int32_t n = vlGetExclusionSpans(doc, &across, g->minLineWidth, &nearest, blockBegin(s) + start, s->spans);
            if (n <= 0) break;
            s->block->flags |= vlBlockExclusions;
            if (across.right - across.left < g->minLineWidth && nearest != vlUnlimited) {
                s->nextArea.top = nearest;
            } else {
                s->spanCount = n;
            }
            continue;
        }
        // Nothing fitted beside the spans, so the line moves down to the reported top and starts
        // again without spans. If that top is not lower than the present one, another try would
        // change nothing and the empty line stands.
        if (s->spanCount > 0 && s->taken == 0) {
            vlRect across{s->lineRect.top, s->nextArea.left, std::max(s->lineRect.bottom, s->lineRect.top + 1),
                          s->nextArea.right};
            int32_t nearest = vlUnlimited;
            vlGetExclusionSpans(doc, &across, g->minLineWidth, &nearest, blockBegin(s) + start, s->spans);
            s->spanCount = 0;
            if (nearest == vlUnlimited || nearest <= s->nextArea.top) break;
            s->nextArea.top = nearest;
            continue;
        }
        break;
    }
    // The spans belong to this line's height and must not shape the next line. The record after
    // the line is then cleared and given its start, replacing the one that markNextLine left.
    s->spanCount = 0;
    vlNextLineRecord(s, s->lineEnd);
    s->retryStart = start;
}

// --- Judging a line -------------------------------------------------------------------------

int32_t vlDefaultLineFitProc(vlDoc* doc, vlLineBuildState* s) {
    // Returns 1 to keep the line and 0 to have it built again. Before a 0 it has usually changed
    // nextArea or the page, so that the next build has other room to work with.
    const vlDisplayServices* ds = doc->globals->display;
    if (ds && ds->addTableBorderSpace) ds->addTableBorderSpace(doc, s);
    const vlRect& part = s->parts[s->linePart];
    s->columnLeft = part.left + s->repeatOffset.h;
    s->columnRight = part.right + s->repeatOffset.h;
    int32_t height = s->lineRect.bottom - s->lineRect.top;
    int32_t reached = s->linePart;
    bool spanFits = true;
    if (s->stacked) {
        // A line that reaches into the parts below takes the narrowest of them.
        vlRect column;
        spanFits = vlFitLineInParts(doc, s, s->lineRect.top, height, &column, &reached);
        s->columnLeft = column.left;
        s->columnRight = column.right;
    }
    // The limit is that of the lowest part reached, so a line across two stacked parts is held
    // against the second one's bottom.
    int32_t limit = partBottomLimit(s, reached);
    int32_t lineOffset = blockBegin(s) + s->lineStart;
    bool forced = false;
    if (doc->forcedBreak >= 0 && doc->forcedBreak == lineOffset) {
        // Cleared at once, so that the break works a single time and the line is not pushed on
        // again from its new page.
        doc->forcedBreak = -1;
        // A line that already starts its page is never forced further.
        if (s->linesOnPage > 0) {
            // A limit just above the line's bottom makes it fail the height test; forced skips the
            // reasons for keeping it.
            limit = s->lineRect.bottom - 1;
            forced = true;
        }
    }
    // In a retry mode the height alone is judged, and mode -3 refuses the line outright. Returning
    // here leaves the runs in the order they were built, neither reversed nor mirrored.
    if (s->retryMode != 0) return s->retryMode != -3 && s->lineRect.bottom <= limit ? 1 : 0;
    // Right-to-left runs in their order; a right-to-left paragraph's line mirrored.
    if (s->current > s->lineFirst) {
        vlLineRecord* first = &s->records[s->lineFirst];
        int32_t count = s->current - s->lineFirst;
        // The walk may stand anywhere after the build, so it is set back to the line's first
        // character; for an empty last line it goes to the last one.
        vlSetWalkStyle(s->walk, blockBegin(s) + std::min(s->lineStart, std::max(0, s->textLength - 1)));
        const vlParInfo* par = s->walk->par;
        if (vlLineHasRtl(first, count)) vlReverseRtlRuns(first, count, par);
        if (par && vlParDirection(doc->globals, par) < 0) {
            vlMirrorLineRuns(doc, &s->mirrorArea, first, count);
            vlMirrorRectH(&s->mirrorArea, &s->lineRect);
        }
    }
    if (s->retries >= kMaxLineAttempts) return 1;
    uint32_t flags = doc->info.pageFlags;
    // A line with nothing left to take (the empty last line) is judged as
    // one that took its characters: it is not pushed on for want of them.
    bool took = s->taken > 0 || s->lineStart >= s->textLength;
    if (!forced) {
        if (took) {
            if (!(flags & vlPageNoForce40)) return 1;
            // The insets in the state belong to another page, so the limit worked out from them
            // says nothing about this line.
            if (s->repeating && s->linePage != s->insetsPage) return 1;
            if (s->lineRect.bottom <= limit && (!s->stacked || withinColumn(s))) return 1;
            if (s->lineRect.bottom <= limit && spanFits) {
                // Built again within the column the spanned parts leave; a
                // column that narrows nothing more keeps the line.
                int32_t left = std::max(s->nextArea.left, s->columnLeft);
                // For an area from 0 to 500 and a column ending at 300, the right edge becomes 300
                // and the line is built again. On the next try the edges agree, and the check
                // below keeps the line, so this cannot go on for ever.
                int32_t right = std::min(s->nextArea.right, s->columnRight);
                if (left == s->nextArea.left && right == s->nextArea.right) return 1;
                s->nextArea.left = left;
                s->nextArea.right = right;
                return 0;
            }
            if (flags & vlPageFitLines) return 1;
        }
        // The last part of an unrepeated area is open-ended.
        if (!s->repeating && s->linePage >= s->lastPage) return 1;
        if (!s->pageLayout) return 1;
    }
    // The line moves to the next part.
    int32_t oldTop = s->lineRect.top, oldLeft = s->nextArea.left;
    int32_t oldWidth = s->parts[s->linePart].right - s->parts[s->linePart].left;
    s->page = s->linePage;
    vlEnterNextPage(doc, s, false);
    s->linePage = s->page;
    s->linePart = s->currentPart;
    // In stacked parts that do not repeat the line is built again at the
    // next part's top.
    if (s->stacked && !s->repeating) return 0;
    const vlRect& now = s->parts[s->currentPart];
    bool shorter = now.bottom - now.top < height;
    bool sameWidth = now.right - now.left == oldWidth;
    // A line that took its characters keeps its breaks in a part of the same width and can be
    // moved as it is. The same goes for a repeating part lower than the line, where building again
    // would not make it fit. In other cases the new width calls for new breaks.
    if (!((shorter && s->repeating) || (took && sameWidth))) return 0;
    int32_t last = s->current - 1;
    moveLine(s, s->lineFirst, last, s->nextArea.left - oldLeft, s->nextArea.top - oldTop, s->page);
    if (!vlIsEmptyShape(doc->exclusion)) {
        // lineRect has moved with the line, so this tests the new place. If an exclusion lies
        // there, the line is built again around it; a very narrow line is tested at the minimum
        // width.
        vlRect probe = s->lineRect;
        if (probe.right - probe.left < doc->globals->minLineWidth) probe.right = probe.left + doc->globals->minLineWidth;
        if (vlRectMeetsShape(doc->exclusion, &probe, nullptr, nullptr)) return 0;
    }
    return 1;
}
