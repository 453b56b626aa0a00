#include "richtext/display/vlParLayout.h"

#include <algorithm>
#include <vector>

#include "richtext/core/vlBlockEdges.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlServices.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlSubrefLayout.h"

// --- Justification words -------------------------------------------------------------------

uint16_t vlEncodeJustifyExtra(int32_t extra) {
    if (extra > 0) return uint16_t(std::min(extra, vlMaxJustifyExtra));
    int32_t magnitude = extra == INT32_MIN ? vlMaxJustifyExtra : std::min(-extra, vlMaxJustifyExtra);
    return uint16_t(magnitude | 0x4000);
}

int32_t vlGetLineJustifyExtra(const vlLineRecord* line) {
    uint16_t w = line->justify;
    if (w & (0x8000 | 0x2000)) return 0;
    int32_t v = w & vlMaxJustifyExtra;
    return (w & 0x4000) ? -v : v;
}

// --- Tabs ------------------------------------------------------------------------------------

int32_t vlGetTabOrigin(vlDoc* doc, int32_t linePos) {
    int32_t origin = doc->tabOrigin;
    if (origin == -1) {
        vlRect bounds{0, 0, 0, 0};
        if (!vlIsEmptyShape(doc->page)) vlGetShapeBounds(doc->page, &bounds);
        origin = bounds.left;
    } else if (origin < 0) {
        origin = linePos;
    }
    vlRect insets = vlDocPageInsets(doc);
    if (vlGetHook<vlGhPageInset>(doc)) vlCallHook<vlGhPageInset>(doc, 0, &insets);
    return origin + insets.left;
}

int32_t vlFindTabStop(vlStyleWalk* walk, int32_t origin, int32_t rightLimit, int32_t x, vlTabStop* out) {
    const vlParInfo* par = walk->par;
    int32_t indent = origin + par->leftIndent + (par->firstIndent > 0 ? par->firstIndent : 0);
    int32_t best = -1, bestPos = 0;
    int32_t count = std::min<int32_t>(par->itemCount, vlParItemCount);
    for (int32_t k = 0; k < count; ++k) {
        int32_t pos = origin + par->items[k].tab.position;
        if (pos > x && pos < rightLimit && (best < 0 || pos < bestPos)) {
            best = k;
            bestPos = pos;
        }
    }
    if (best >= 0) {
        if (indent > 0 && indent > x && indent < bestPos) {
            *out = vlTabStop{1, indent - origin, 0, 0};
            return 0;
        }
        *out = par->items[best].tab;
        return 0x8000 + best;
    }
    if (indent > 0 && indent > x) {
        *out = vlTabStop{1, indent - origin, 0, 0};
        return 0;
    }
    int32_t interval = par->defaultTab != 0 ? par->defaultTab : 1;
    // The stop count is 16-bit, as the layouts of stored documents were made:
    // kept so that far tabs land where they always did.
    int32_t n = int16_t((x - origin) / interval + 1);
    *out = vlTabStop{1, interval * n, 0, 0};
    return 0;
}

int32_t vlDefaultTabMeasureProc(vlDoc* doc, vlStyleWalk* walk, int32_t pen, int32_t offset, int32_t linePos,
                                int32_t rightLimit, const uint8_t* text, int32_t count, const int32_t* positions,
                                uint16_t* index) {
    *index = 0;
    const vlParInfo* par = walk->par;
    if (!par || par->table.columnCount != 0) return pen;
    if (doc->attributes & 0x10000000) return pen + par->defaultTab;
    int32_t origin = vlGetTabOrigin(doc, linePos);
    vlTabStop stop;
    *index = uint16_t(vlFindTabStop(walk, origin, rightLimit, pen + 1, &stop));
    int32_t target = origin + stop.position;
    if (stop.kind <= 1 || stop.kind > 4) return target;
    // Centre, right and decimal stops measure the text after the tab.
    vlStyleWalk copy = *walk;
    int32_t n = 0;
    for (; n < count; ++n) {
        vlSetWalkStyle(&copy, offset + 1 + n);
        uint32_t c = vlGetHook<vlShCharClass>(copy.style)(doc, &copy, text, offset + 1, 0,
                                                                               count, n, 0x80440);
        if (c & 0x440) break;
        if (stop.kind == 4 && (c & vlClsDecimalPoint)) break;
    }
    if (n == 0) return target;
    int32_t width = positions[n] - positions[0];
    if (stop.kind == 2) width /= 2;
    return std::max(pen, target - width);
}

// --- Line adjustment ------------------------------------------------------------------------

int32_t vlDefaultLineAdjustProc(vlDoc* doc, vlLineBuildState* s, vlLineRecord* first, int32_t count, vlRect* box,
                                const vlParInfo* par) {
    if (count <= 0 || !par) return count;
    bool inCell = s->inTable && s->cellNumber != 0;
    int32_t alignment = inCell ? s->cellAlign : par->alignment;
    vlLineRecord* last = first + count - 1;
    int32_t extra = 0, below = 0, topExtra = 0, bottomExtra = 0;
    if (!s->inTable) {
        if (par->lineSpacing != 0) {
            // The spaced height as the 16-bit value it is, whatever the
            // stored spacing and height.
            int32_t h = vlSatSub(first->rect.bottom, first->rect.top);
            int64_t spaced = std::clamp<int64_t>(int64_t(h) * par->lineSpacing / 65536, INT16_MIN, INT16_MAX);
            extra = vlSatAdd(extra, vlSatSub(int32_t(spaced), h));
        }
        const vlDisplayServices* ds = doc->globals->display;
        if ((par->table.borderWord || par->table.columnCount) && ds && ds->lineBorders) {
            int32_t top = 0, bottom = 0;
            int32_t sides[4] = {0, 0, 0, 0};  // top, left, bottom, right
            if (ds->lineBorders(doc, s->block->begin, first, nullptr, sides, nullptr, nullptr, &top, &bottom)) {
                // The spacing and the room the line itself takes.
                auto room = [](int32_t side, bool shadow) {
                    int32_t w = side & 0x07;
                    int32_t r = (side & 0x40) ? 2 * w + 1 : w;
                    return shadow && (side & 0x20) ? r + w : r;
                };
                topExtra = top + room(sides[0], false);
                bottomExtra = bottom + room(sides[2], true);
            }
        }
        if (first->flags & vlLineParStart) extra += par->spaceBefore;
        if (last->flags & vlLineParEnd) below = par->spaceAfter;
    }
    int32_t total = extra + below + topExtra + bottomExtra;
    if (total != 0) {
        s->lineGrowth += total;
        s->growthBelow += below + bottomExtra;
        for (vlLineRecord* r = first; r <= last; ++r) {
            r->rect.bottom += total;
            r->baseline = int16_t(r->baseline + below + bottomExtra);
        }
        box->bottom += total;
    }
    // In a cell the text keeps the cell's insets on both sides (line
    // building left it room for both).
    int32_t right = box->right;
    if (inCell) {
        if (s->cellInsetLeft != 0)
            for (vlLineRecord* r = first; r <= last; ++r) vlOffsetRect(&r->rect, s->cellInsetLeft, 0);
        right -= s->cellInsetRight;
    }
    if (alignment == 0 || alignment > 3) return count;
    // An unlimited area has no right edge to align to: a line moves or
    // spreads no more than a stored measure either way, so that it ends in
    // range (the difference with the open end is taken in 64 bits).
    int32_t slack = int32_t(
        std::clamp<int64_t>(int64_t(right) - last->rect.right, -vlMaxStoredMeasure, vlMaxStoredMeasure));
    if (slack < 0 && par->alignment != 3) slack = 0;
    int32_t shift = 0;
    if (alignment == 1) {
        shift = slack / 2;
    } else if (alignment == 2) {
        shift = slack;
    } else {
        int32_t after = s->block->begin + s->lineEnd;
        bool spread = after < doc->textSize && !(last->flags & (vlLineParEnd | vlLineBreakEnd | 0x8 | 0x4)) && slack != 0;
        if (spread && count == 1) {
            first->justify = vlEncodeJustifyExtra(slack);
            first->rect.right += slack;
        } else if (spread) {
            int32_t from = 0;
            for (int32_t k = 0; k < count; ++k)
                if (first[k].flags & vlLineTab) from = k + 1;
            if (from < count) {
                int32_t width = last->rect.right - first[from].rect.left;
                int32_t sum = 0, fraction = 0;
                bool previousBreak = false;
                for (int32_t k = from; k < count; ++k) {
                    vlLineRecord& r = first[k];
                    vlOffsetRect(&r.rect, sum, 0);
                    int32_t w = r.rect.right - r.rect.left;
                    if (w == 0) continue;
                    // A slack of 32768 units or more is past the 16.16 range.
                    int32_t share = vlFixMul(vlFixRatio(int16_t(w), int16_t(width)), vlSatMul(slack, 65536));
                    int32_t e = int16_t(share >> 16);
                    bool isBreak = (r.flags & vlLineInnerBreak) != 0;
                    if (isBreak && previousBreak) {
                        e = 0;
                    } else if (share > 0) {
                        share &= 0xFFFF;
                    } else {
                        share -= e * 65536;
                    }
                    fraction += share;
                    if (!isBreak) {
                        int32_t carry = fraction >> 16;
                        e = int16_t(e + carry);
                        fraction -= carry * 65536;
                    }
                    r.justify = (isBreak && previousBreak) ? 0 : vlEncodeJustifyExtra(e);
                    r.rect.right += e;
                    sum += e;
                    previousBreak = isBreak;
                }
            }
        }
    }
    if (shift != 0)
        for (vlLineRecord* r = first; r <= last; ++r) vlOffsetRect(&r->rect, shift, 0);
    return count;
}

// --- Page rules -------------------------------------------------------------------------------

namespace {

// One laid-out line as the page rules see it.
struct PageLine {
    int32_t offset;    // text offset of its start
    int32_t page;
    uint16_t flags;    // its last segment's
    bool parStart;
};

// The lines of blocks first..last, in text order.
std::vector<PageLine> collectLines(vlDoc* doc, int32_t first, int32_t last) {
    std::vector<PageLine> out;
    vlUsing<vlTextBlock> blocks(doc->blocks);
    for (int32_t i = first; i <= last && i < blocks.count(); ++i) {
        const vlTextBlock& b = blocks[i];
        if (b.flags & (vlBlockRebuild | vlBlockNeedsMove)) continue;
        vlUsing<vlLineRecord> records(b.lines);
        int32_t n = records.count();
        for (int32_t k = 0; k < n && records[k].flags != vlLineEndMarker; ++k) {
            const vlLineRecord& r = records[k];
            if (r.flags & vlLineFirst) {
                // The piece of a line that continues from the block before is part of that line.
                if (k == 0 && !out.empty() && (out.back().flags & vlLineContinues)) {
                    out.back().flags = r.flags;
                } else {
                    out.push_back(PageLine{b.begin + r.start, r.page, r.flags, (r.flags & vlLineParStart) != 0});
                }
            } else if (!out.empty()) {
                out.back().flags = r.flags;
            }
            if ((r.flags & vlLineLast) && !out.empty()) out.back().flags = r.flags;
        }
    }
    return out;
}

int32_t blockIndexOf(vlDoc* doc, const vlTextBlock* block) {
    vlUsing<vlTextBlock> blocks(doc->blocks);
    for (int32_t i = 0; i < blocks.count(); ++i)
        if (blocks[i].begin == block->begin && blocks[i].end == block->end) return i;
    return 0;
}

// Lays the text out again from the paragraph at `offset`, breaking the page
// before it; page rules stay quiet meanwhile.
void forceBreakAt(vlDoc* doc, int32_t offset, int32_t blockIndex, vlLineChange* change) {
    int32_t from = vlFindBlockIndex(doc, offset);
    {
        // The lines before the paragraph stay where they are (with the breaks
        // forced before them); from the paragraph on the text is laid out again.
        vlUsing<vlTextBlock> blocks(doc->blocks);
        for (int32_t i = from; i <= blockIndex && i < blocks.count(); ++i) {
            vlTextBlock& b = blocks[i];
            b.flags |= vlBlockRebuild;
            if (i != from || !(b.flags & vlBlockBuilt)) {
                vlBlockEdgesChange edges(doc, i);
                b.flags &= uint16_t(~vlBlockBuilt);
                continue;
            }
            vlUsing<vlLineRecord> records(b.lines);
            for (int32_t k = 0; k < records.count() && records[k].flags != vlLineEndMarker; ++k)
                if (b.begin + records[k].start >= offset) records[k].flags &= uint16_t(~vlLineBuilt);
        }
    }
    doc->forcedBreak = offset;
    ++doc->pageRulesForcing;
    struct Quiet {
        vlDoc* doc;
        ~Quiet() {
            --doc->pageRulesForcing;
            doc->forcedBreak = -1;
        }
    } quiet{doc};
    vlUsing<vlTextBlock> blocks(doc->blocks);
    vlRebuildLines(doc, &blocks[blockIndex], nullptr, 1);
    if (change) {
        change->begin = std::min(change->begin, blocks[from].begin);
        change->end = doc->textSize;
        change->lines = change->segments = -1;
    }
}

bool applyPageRules(vlDoc* doc, int32_t fromBlock, int32_t index, int32_t first, vlLineChange* change);

// Whether the line at index i is the first one on its page.
bool firstOnPage(const std::vector<PageLine>& lines, size_t i) {
    return i == 0 || lines[i - 1].page != lines[i].page;
}

}  // namespace

int32_t vlFindOverflow(vlDoc* doc, int32_t index, int32_t limit) {
    vlUsing<vlTextBlock> blocks(doc->blocks);
    for (int32_t i = index; i < blocks.count(); ++i) {
        const vlTextBlock& b = blocks[i];
        if (b.flags & (vlBlockRebuild | vlBlockNeedsMove)) continue;
        vlUsing<vlLineRecord> records(b.lines);
        for (int32_t k = 0; k < records.count() && records[k].flags != vlLineEndMarker; ++k)
            if (records[k].rect.bottom > limit) return doc->textSize - (b.begin + records[k].start);
    }
    return 0;
}

void vlDefaultPageBreakProc(vlDoc* doc, vlTextBlock* block, vlLineChange* change, int32_t first, int32_t last,
                            int16_t) {
    // Inside a nested text the lines size its box instead.
    if (doc->currentSubref) {
        vlLayoutSubrefBox(doc, block);
        return;
    }
    uint32_t pageFlags = doc->info.pageFlags;
    if (!(pageFlags & vlPageRepeatDown)) {
        if (doc->textSize == 0 || !(doc->docFlags & 0x2000) || !(pageFlags & vlPageNoForce40)) return;
        vlRect bounds;
        vlGetShapeBounds(doc->page, &bounds);
        vlUsing<vlTextBlock> blocks(doc->blocks);
        int32_t n = blocks.count();
        const vlTextBlock& lastBlock = blocks[n - 1];
        if (lastBlock.flags & (vlBlockRebuild | vlBlockNeedsMove)) return;
        if (lastBlock.bounds.bottom <= bounds.bottom) {
            doc->overflow = 0;
            return;
        }
        int32_t i = n - 1;
        while (i > 0 && blocks[i].bounds.top > bounds.bottom) --i;
        int32_t found = vlFindOverflow(doc, i, bounds.bottom);
        doc->overflow = found > 0 ? found : -1;
        return;
    }
    if (doc->pageRulesForcing || doc->forcedBreak >= 0 || first == last || (block->flags & vlBlockAllHidden)) return;
    int32_t index = blockIndexOf(doc, block);
    // The paragraph that holds the range's start may begin in an earlier block.
    vlSelectPair par{first, first};
    vlCallHook<vlGhParBounds>(doc, &par);
    int32_t fromBlock = vlFindBlockIndex(doc, par.begin);
    // Each forced break leaves the paragraph first on its page, where it is
    // never forced again, so the rounds end.
    for (int32_t round = 0; round < 4096; ++round)
        if (!applyPageRules(doc, fromBlock, index, first, change)) break;
}

namespace {

// Whether the paragraph at the offset keeps its lines together.
bool keepsLinesTogether(vlDoc* doc, int32_t offset) {
    vlParInfo* p = vlUseParAtOffset(doc, offset);
    bool keep = (p->keepOptions & 1) != 0;
    vlUnuseMemory(doc->pars);
    return keep;
}

// The lines begin..end of the paragraph that holds line i.
void paragraphOf(const std::vector<PageLine>& lines, size_t i, size_t* begin, size_t* end) {
    size_t b = i;
    while (b > 0 && !lines[b].parStart) --b;
    size_t e = i;
    while (e + 1 < lines.size() && !lines[e + 1].parStart) ++e;
    *begin = b;
    *end = e;
}

// The run of consecutive keep-together paragraphs from line i on (i starts a
// flagged paragraph): the run's last line.
size_t vlNextKeepTogetherRange(vlDoc* doc, const std::vector<PageLine>& lines, size_t i) {
    size_t runEnd = i;
    for (;;) {
        size_t b, e;
        paragraphOf(lines, runEnd, &b, &e);
        runEnd = e;
        if (e + 1 < lines.size() && keepsLinesTogether(doc, lines[e + 1].offset)) {
            runEnd = e + 1;
            continue;
        }
        return runEnd;
    }
}

// Whether lines first..last lie on more than one page; after a forced page or
// container break the comparison starts again from the page that follows.
bool vlRangeSplitsPage(const std::vector<PageLine>& lines, size_t first, size_t last) {
    int32_t page = lines[first].page;
    bool splits = false;
    for (size_t k = first + 1; k <= last; ++k) {
        if (lines[k - 1].flags & (vlLinePageBreak | vlLineContainerBreak)) {
            page = lines[k].page;
            continue;
        }
        if (lines[k].page != page) splits = true;
    }
    return splits;
}

// Of the paragraph begin..end split by a page break before line i: the lines
// that begin on the next page, and the lines that stay on the earlier one.
int32_t vlCountLinesCarriedOver(size_t i, size_t end) { return int32_t(end - i + 1); }
int32_t vlCountLinesLeftBehind(size_t begin, size_t i) { return int32_t(i - begin); }

bool applyPageRules(vlDoc* doc, int32_t fromBlock, int32_t index, int32_t first, vlLineChange* change) {
    // From the block before, so that the line before the first paragraph
    // tells whether that paragraph begins its page.
    std::vector<PageLine> lines = collectLines(doc, fromBlock > 0 ? fromBlock - 1 : 0, index);
    if (lines.empty()) return false;

    // Keep together: a run of flagged paragraphs on more than one page moves to the next page.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].parStart || !keepsLinesTogether(doc, lines[i].offset)) continue;
        size_t runEnd = vlNextKeepTogetherRange(doc, lines, i);
        if (lines[runEnd].offset < first && runEnd + 1 < lines.size()) {
            i = runEnd;
            continue;
        }
        if (vlRangeSplitsPage(lines, i, runEnd) && !firstOnPage(lines, i) && lines[i].offset > 0) {
            forceBreakAt(doc, lines[i].offset, index, change);
            return true;
        }
        i = runEnd;
    }

    // Minimum lines left behind and carried over at each page break.
    int32_t minCarried = vlMinLinesCarriedOver(doc), minLeft = vlMinLinesLeftBehind(doc);
    if (minCarried <= 0 && minLeft <= 0) return false;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].page == lines[i - 1].page || lines[i].parStart) continue;
        if (lines[i - 1].flags & (vlLinePageBreak | vlLineContainerBreak)) continue;
        size_t b, e;
        paragraphOf(lines, i, &b, &e);
        int32_t carried = vlCountLinesCarriedOver(i, e);
        int32_t left = vlCountLinesLeftBehind(b, i);
        bool tooFew = (minCarried > 0 && carried >= 1 && carried < minCarried) ||
                      (minLeft > 0 && left >= 1 && left < minLeft);
        if (tooFew && lines[b].offset > 0 && !firstOnPage(lines, b) && lines[e].offset >= first) {
            forceBreakAt(doc, lines[b].offset, index, change);
            return true;
        }
    }
    return false;
}

}  // namespace

// --- Rescaling ------------------------------------------------------------------------------

void vlScaleParInfo(vlDoc* doc, vlParInfo* par, int16_t numerator, int16_t denominator) {
    int32_t factor = int32_t((uint32_t(uint16_t(numerator)) << 16) | uint16_t(denominator));
    int32_t origin = doc->scaling.originH;
    vlScaleValue(factor, origin, &par->leftIndent);
    vlScaleValue(factor, origin, &par->rightIndent);
    vlScaleValue(factor, origin, &par->firstIndent);
    if (par->table.columnCount == 0)
        for (int32_t k = 0; k < std::min<int32_t>(par->itemCount, vlParItemCount); ++k)
            vlScaleValue(factor, origin, &par->items[k].tab.position);
    for (int32_t* v : {&par->defaultTab, &par->spaceBefore, &par->spaceAfter, &par->lineValues[0], &par->lineValues[1],
                       &par->lineValues[2], &par->distances[0], &par->distances[1]})
        vlScaleValue(factor, 0, v);
    // A finer resolution may have grown them past the range layout adds up.
    vlClampParMeasures(par);
}
