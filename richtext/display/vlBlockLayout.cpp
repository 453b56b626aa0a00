/*
 * Lays text blocks out into line records and keeps those records in step with later edits.
 * vlRebuildLines is the way in: from the block flags it decides whether a block is estimated,
 * built by vlBuildBlockLines or shifted by vlMoveBlockLines. Both of these work through a
 * BlockBuild, which holds the text, walk and records, and finish in afterBuild, which settles
 * flags and counts. Places and line numbers follow from the block before, so blocks are handled in
 * rising order, and a last line that moved marks the later blocks. The remaining functions answer
 * questions about lines, bringing blocks up to date first.
 */
#include "richtext/display/vlBlockLayout.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "richtext/core/vlBlockEdges.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlServices.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBreakRules.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlCharLocs.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlFont.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextBlock.h"

namespace {

// Block flags that survive a build: afterBuild clears the others before it sets vlBlockBuilt, so a
// new flag that must outlast a build has to be in this mask.
constexpr uint16_t kKeptBlockFlags = 0xF734;
// A last line with one of these flags ended for a reason of its own; without them it ran out of
// block, and vlFinishBlockLines marks it as running on into the next one.
constexpr uint16_t kLineEnds = vlLineParEnd | vlLineBreakEnd | vlLineContainerBreak | vlLinePageBreak;

// No caller here ends a use for this pointer. After a step that may move the array, such as a
// hook, the record is fetched again instead of being kept.
vlTextBlock* blockAt(vlDoc* doc, int32_t index) {
    return static_cast<vlTextBlock*>(vlUseMemoryRecord(doc->blocks, index, 0));
}

int32_t blockCount(vlDoc* doc) { return vlGetMemoryCount(doc->blocks); }

// Goes from style run to style run and answers false at the first that is not hidden. An empty
// block is not hidden, nor is any block while vlAttrSkipHidden is off.
bool allHidden(vlDoc* doc, const vlTextBlock* block) {
    if (!(doc->attributes & vlAttrSkipHidden) || block->end <= block->begin) return false;
    vlWalkScope scope(doc, block->begin, false);
    int32_t at = block->begin;
    while (at < block->end) {
        vlSetWalkStyle(&scope.walk, at);
        if (scope.walk.style->attr[vlWordHidden] == 0) return false;
        int32_t next = vlWalkStyleEnd(&scope.walk);
        // A run end that does not move forward would keep the loop going for good; the text seen
        // up to there was hidden, so the answer is still true.
        if (next <= at) break;
        at = next;
    }
    return true;
}

// The block's last segment (passing back over hidden ones) as its last-line copy.
void copyLastLine(vlDoc* doc, vlTextBlock* block, const vlLineRecord* records, int32_t count) {
    // With count 0, k is -1 and the old copy stays. Record 0 is taken even when it is hidden,
    // because the search back stops there.
    int32_t k = count - 1;
    while (k > 0 && (records[k].flags & vlLineHidden)) --k;
    if (k < 0) return;
    block->lastLine = records[k];
    block->lastLine.flags |= vlLineLast;
    // vlBlockContinues decides this, so it must be settled before the copy is made.
    if (block->end < doc->textSize && !(block->flags & vlBlockContinues)) block->lastLine.flags |= 0xC000;
}

// Adds the records from first up to, but not including, end. Builds set the bounds to zero before
// their first call, since this only adds to what is there.
void unionLine(vlTextBlock* block, const vlLineRecord* records, int32_t first, int32_t end) {
    for (int32_t k = first; k < end; ++k) vlAddLineToBounds(&records[k], &block->bounds);
}

// The end marker itself is not counted, and without one the whole count comes back. The full flag
// word is compared, so a record with further bits beside the marker's still counts as a line.
int32_t recordsInUse(const vlLineRecord* records, int32_t count) {
    int32_t n = 0;
    while (n < count && records[n].flags != vlLineEndMarker) ++n;
    return n;
}

// One build of a block: the text, lines, walk and positions held for its
// duration and given back on every path.  A build that fails leaves the
// block to be built fully at the next request, with no half-built lines.
// Without positions (lines moved as they are) the characters are measured
// only when measure() asks for them.
class BlockBuild {
public:
    // Loading comes before the text is taken, as the text may not exist until then. The list is
    // brought to two records, one line and the end marker, before its pointer is taken, because
    // growing it may move it.
    BlockBuild(vlDoc* doc, int32_t index, bool positions = true) : doc_(doc), index_(index) {
        vlLoadBlock(doc, index);
        block_ = blockAt(doc, index);
        block_->textFlags |= vlTextBuilding;
        // release() keeps the helper from ending this use; the destructor ends it, so the text
        // stays in place for the whole build.
        if (block_->text) textUse_ = vlUsing<uint8_t>(block_->text).release();
        // A block without text still gives the state a readable address, so state.text is not
        // null.
        static const uint8_t kNone = 0;
        const uint8_t* text = textUse_ ? textUse_ : &kNone;
        walk_ = std::make_unique<vlWalkScope>(doc, block_->begin, true);
        vlLineBuildState& s = state;
        s.block = block_;
        s.walk = &walk_->walk;
        s.text = text;
        s.textLength = block_->end - block_->begin;
        if (positions) measure();
        if (vlGetMemoryCount(block_->lines) < 2) vlSetMemoryCount(block_->lines, 2);
        s.records = static_cast<vlLineRecord*>(vlUseMemory(block_->lines));
        s.recordCount = vlGetMemoryCount(block_->lines);
    }
    // Without finish(), the block is left with one blank line and the end marker, and
    // vlBlockRebuild takes the place of vlBlockBuilt. The line state is closed while the records
    // are still in use, and that use ends before the count changes.
    ~BlockBuild() {
        if (!done_) {
            // Failed midway: no half-built lines stay.
            if (stateOpen_) vlEndLineState(doc_, &state);
            vlUnuseMemory(block_->lines);
            vlSetMemoryCount(block_->lines, 2);
            {
                vlUsing<vlLineRecord> lines(block_->lines);
                lines[0] = vlLineRecord{};
                lines[0].flags = vlLineLast | vlLineFirst;
                lines[1] = vlLineRecord{};
                lines[1].flags = vlLineEndMarker;
            }
            block_->flags = uint16_t((block_->flags | vlBlockRebuild) & ~vlBlockBuilt);
        } else {
            vlUnuseMemory(block_->lines);
        }
        block_->textFlags &= uint16_t(~vlTextBuilding);
        // The walk and the positions were taken after the text, so they are given back before it.
        walk_.reset();
        locs_.reset();
        if (textUse_) vlUnuseMemory(block_->text);
    }
    BlockBuild(const BlockBuild&) = delete;
    BlockBuild& operator=(const BlockBuild&) = delete;

    // With startRecord 3, records 0 to 2 stay and building resumes at the text position where
    // record 3 began; with 0 it starts at the block's first character. The position is read from
    // the old record, so this must come before a new line is written over it.
    void open(int32_t startRecord) {
        vlInitLineState(doc_, &state, startRecord);
        stateOpen_ = true;
        state.lineStart = startRecord > 0 ? state.records[startRecord].start : 0;
        state.lineEnd = state.lineStart;
        state.current = state.lineFirst = startRecord;
    }
    void close() {
        if (stateOpen_) vlEndLineState(doc_, &state);
        stateOpen_ = false;
    }
    // From here on the destructor keeps the lines, so call it only once they are complete.
    void finish() { done_ = true; }
    // A second call does nothing, so callers need not know whether the constructor measured. Until
    // the first one, state.positions and state.types are null.
    void measure() {
        if (locs_) return;
        locs_ = std::make_unique<vlCharLocs>(doc_, block_);
        state.positions = locs_->positions();
        state.types = locs_->types();
    }
    vlTextBlock* block() const { return block_; }
    int32_t index() const { return index_; }

    vlLineBuildState state{};

private:
    vlDoc* doc_;
    int32_t index_;
    vlTextBlock* block_ = nullptr;
    uint8_t* textUse_ = nullptr;
    std::unique_ptr<vlCharLocs> locs_;
    std::unique_ptr<vlWalkScope> walk_;
    bool stateOpen_ = false;
    bool done_ = false;
};

// Table rows: the table layout gives each cell its rectangle before its
// lines are built (0 at a row's start, 1 after each line of a row, -1 once
// the row is done).  Without table layout a row is a plain paragraph.
void stepTableRows(vlDoc* doc, vlLineBuildState* s) {
    const vlDisplayServices* ds = doc->globals->display;
    if (!ds || !ds->stepTableLayout) return;
    const vlParInfo* par = s->walk->par;
    // At the end of the block's text this is false even if the paragraph belongs to a table, so a
    // row still open is closed with -1.
    bool row = par && par->table.columnCount != 0 && s->lineStart < s->textLength;
    if (s->inTable) {
        ds->stepTableLayout(doc, int16_t(row ? 1 : -1), s);
        return;
    }
    if (!row) return;
    // No line exists yet at a row's start; a blank record marked as the first line of a paragraph
    // gives vlApplyIndents something to work on before the table layout takes step 0.
    vlLineRecord probe{};
    probe.flags = vlLineFirst | vlLineParStart;
    vlApplyIndents(doc, s, &s->nextArea, &probe);
    ds->stepTableLayout(doc, 0, s);
}

// Builds the line at the state's line start: paragraph hook 0 builds, general
// hook 2 judges, retried from the line's start until accepted.
void buildOneLine(vlDoc* doc, vlLineBuildState* s) {
    s->charsLeft = s->textLength - s->lineStart;
    // A line start at the end of the text is pulled back to the last character: with length 5 and
    // line start 5 the style comes from character 4, and with length 0 from position 0.
    vlSetWalkStyle(s->walk, s->block->begin + std::min(s->lineStart, std::max(0, s->textLength - 1)));
    if (vlGetHook<vlGhLineState>(doc)) vlCallHook<vlGhLineState>(doc, s, int16_t(1));
    stepTableRows(doc, s);
    s->lineFirst = s->current;
    s->retries = 0;
    for (;;) {
        // Set again in each round, because the try before may have left the walk at a later
        // character.
        vlSetWalkStyle(s->walk, s->block->begin + std::min(s->lineStart, std::max(0, s->textLength - 1)));
        vlHookProc<vlPhLineBuild> build = s->walk->par ? vlGetHook<vlPhLineBuild>(s->walk->par) : nullptr;
        if (!build) build = vlGetHook<vlPhLineBuild>(&doc->globals->defaultPar);
        build(doc, s);
        // A nonzero answer accepts the line. Nothing here limits the retries, so a hook that
        // refuses a line must accept it in the end.
        if (vlCallHook<vlGhLinePlace>(doc, s)) break;
        vlRestoreLineState(s);
    }
}

// lineFirst up to current is the line just built, so call this between buildOneLine and
// vlAdvanceLine. Inside a table the line also widens the cell's union.
void unionBuiltLine(vlLineBuildState* s) {
    unionLine(s->block, s->records, s->lineFirst, s->current);
    if (s->inTable) vlUnionRectKeepThin(&s->cellUnion, &s->lineRect, &s->cellUnion);
}

void callPageBreakHook(vlDoc* doc, vlTextBlock* block, vlLineChange* change, int32_t first, int32_t last, int16_t mode) {
    if (vlGetHook<vlGhPageBreak>(doc))
        vlCallHook<vlGhPageBreak>(doc, block, change, first, last, mode);
}

// The block's lines after a build: flags, page-break rules, row depths, counts, trimmed list.
void afterBuild(vlDoc* doc, int32_t index, vlLineChange* change, int32_t first, int32_t last, int16_t mode) {
    vlTextBlock* block = blockAt(doc, index);
    block->flags = uint16_t((block->flags & kKeptBlockFlags) | vlBlockBuilt);
    callPageBreakHook(doc, blockAt(doc, index), change, first, last, mode);
    // The hook may have caused the array to move, so the pointer from before it is not used again.
    block = blockAt(doc, index);
    vlSetRowDepths(doc, block);
    if (doc->attributes & (vlAttrCountLines | vlAttrPageLayout)) vlCountBlockLines(doc, index);
}

// Full build from the block's start.
void fullBuild(vlDoc* doc, BlockBuild& b, vlLineChange* change, int16_t* mode) {
    vlTextBlock* block = b.block();
    vlLineBuildState& s = b.state;
    // Reports everything from the block's start to the end of the text; -1 stands where a partial
    // rebuild gives real numbers of lines and segments.
    if (change) *change = vlLineChange{0, block->begin, doc->textSize, -1, -1};
    block->bounds = vlRect{0, 0, 0, 0};
    b.open(0);
    block->flags &= uint16_t(~(vlBlockTableRows | vlBlockPastPages));
    // When the pages do not repeat and the next free area begins below the open bottom of the last
    // page, lines have no place to go. The block then gets a single thin record instead of being
    // broken into lines.
    bool overflow = (doc->info.pageFlags & vlPageNoForce40) && !(doc->info.pageFlags & vlPageNoClip) &&
                    !s.repeating && s.pageLayout && s.page >= s.lastPage && s.nextArea.top > s.openBottom;
    if (overflow) {
        vlPlaceOverflowBlock(doc, &s);
        *mode = vlBuildOverflow;
        return;
    }
    *mode = vlBuildFull;
    if (vlNeedsPageBreak(doc, &s, s.lastFlags, 0)) vlEnterNextPage(doc, &s, !(s.lastFlags & vlLineContainerBreak));
    // Lets the loop run once even when the text has length 0, so there is a line for
    // vlFinishBlockLines to close.
    bool first = true;
    while (s.lineStart < s.textLength || first) {
        first = false;
        buildOneLine(doc, &s);
        unionBuiltLine(&s);
        vlAdvanceLine(doc, &s);
    }
    vlFinishBlockLines(doc, &s);
}

// Rebuilds from the first segment that lost its built mark until the new
// lines fall back in step with the old ones.
bool keepsTogether(vlDoc* doc, int32_t offset) {
    vlParInfo* par = vlUseParAtOffset(doc, offset);
    bool keep = (par->keepOptions & 1) != 0;
    // vlUseParAtOffset leaves doc->pars in use, so the option is read first and the use ended
    // here; par must not be touched afterwards.
    vlUnuseMemory(doc->pars);
    return keep;
}

// The first record of the line before the one that starts at record k.
int32_t lineBefore(const vlLineRecord* records, int32_t k) {
    // If records 0, 2 and 3 begin lines, k = 3 gives 2, and k = 2 gives 0, because record 1 is a
    // later segment of the first line. Record 0 gives itself.
    if (k <= 0) return 0;
    --k;
    while (k > 0 && !(records[k].flags & vlLineFirst)) --k;
    return k;
}

// Copies the old records from a chosen line on and builds new lines over them. After each new line
// it looks for an old one that starts at the same text position, on the same page and at the same
// height; from there the old records are put back behind the new ones. On false the block has not
// been touched, so the caller can go straight to a full build.
bool vlRebuildChangedLines(vlDoc* doc, BlockBuild& b, vlLineChange* change, int32_t* firstChanged, int32_t* lastChanged) {
    vlTextBlock* block = b.block();
    vlLineBuildState& s = b.state;
    int32_t n = recordsInUse(s.records, s.recordCount);
    int32_t k = 0;
    while (k < n && (s.records[k].flags & vlLineBuilt)) ++k;
    // Nothing marked as changed: the whole block is built again.
    if (k >= n) return false;
    while (k > 0 && !(s.records[k].flags & vlLineFirst)) --k;
    // Read before k moves further back. Among the new lines, the last that starts at or before
    // this position sets the latest point at which the reported change may begin.
    const int32_t unbuiltStart = s.records[k].start;
    // One line more: a shortened word may now fit on the line before (not
    // while page rules force a break: the line before keeps its place).
    if (!doc->pageRulesForcing) k = lineBefore(s.records, k);
    // From a table row's first line; and a line that begins its page may
    // begin it no longer, so the line before it is built again too.
    while (k > 0 && (s.records[k].tableWord & 0xFF) && !(s.records[k].flags & vlLineParStart))
        k = lineBefore(s.records, k);
    while (k > 0 && s.records[k].page != s.records[k - 1].page) k = lineBefore(s.records, k);
    // A page break that the page rules forced at the start of this paragraph
    // (or of the keep-together run it ends) may be needed no longer (while
    // the rules force a break, the lines before it keep their places).
    if ((doc->info.pageFlags & vlPageRepeatDown) && !doc->pageRulesForcing) {
        bool minimumLines = vlMinLinesCarriedOver(doc) > 0 || vlMinLinesLeftBehind(doc) > 0;
        // Each round goes back to the paragraph's first line. It goes on to the paragraph before
        // only when both are kept together, so with the minimum-line rules alone it stops after
        // one paragraph.
        for (;;) {
            bool keep = keepsTogether(doc, block->begin + s.records[k].start);
            if (!minimumLines && !keep) break;
            while (k > 0 && !(s.records[k].flags & vlLineParStart)) k = lineBefore(s.records, k);
            if (k == 0) break;
            int32_t before = lineBefore(s.records, k);
            if (!keep || !keepsTogether(doc, block->begin + s.records[before].start)) break;
            k = before;
        }
    }
    block->flags &= uint16_t(~vlBlockPastPages);
    // The bounds start over from the lines kept in front of k; new lines are added as they are
    // built, and reused old ones at the end.
    block->bounds = vlRect{0, 0, 0, 0};
    unionLine(block, s.records, 0, k);
    // The list is overwritten from k on while it is still being compared, so the old records are
    // copied, end marker included. Indexes into old are relative to k: with k = 4, old[0] was
    // record 4.
    std::vector<vlLineRecord> old(s.records + k, s.records + n + 1);
    // The rebuild stops in step with an old line only past every changed one.
    size_t lastChangedOld = 0;
    for (size_t m = 0; m + 1 < old.size(); ++m)
        if (!(old[m].flags & vlLineBuilt)) lastChangedOld = m;
    b.open(k);
    // Set after open(), which prepares the state. The low byte of the old record's table word
    // tells where in its row the first line to rebuild stands.
    s.cellNumber = s.records[k].tableWord & 0xFF;
    *firstChanged = *lastChanged = block->begin + s.lineStart;
    // The old line that starts at a position: its record in old, or -1.
    auto oldLineAt = [&](int32_t position) {
        for (size_t m = 0; m < old.size() && old[m].flags != vlLineEndMarker; ++m) {
            // Records stand in text order, so a start beyond the position ends the search.
            if (old[m].start > position) break;
            if (old[m].start == position && (old[m].flags & vlLineFirst)) return int32_t(m);
        }
        return -1;
    };
    // An old line ends where the next first segment starts; if the end marker comes sooner, it
    // ends with the block's text.
    auto oldLineEnd = [&](int32_t m) {
        size_t e = size_t(m) + 1;
        while (e < old.size() && old[e].flags != vlLineEndMarker && !(old[e].flags & vlLineFirst)) ++e;
        return e < old.size() && old[e].flags != vlLineEndMarker ? int32_t(old[e].start) : s.textLength;
    };
    struct Rebuilt {
        int32_t start, segments;
        bool tab;
    };
    std::vector<Rebuilt> rebuilt;
    int32_t lastBefore = s.lineStart;
    bool differs = false;
    bool stopped = false;
    size_t oldAt = 0;
    while (s.lineStart < s.textLength) {
        buildOneLine(doc, &s);
        // The first changed offset stays at the first line that differs from its old self.
        if (!differs) {
            *firstChanged = block->begin + s.lineStart;
            int32_t m = oldLineAt(s.lineStart);
            // A line is the same only if an old line began at this position, still had its built
            // mark, had the same top and ended at the same place. After the first difference the
            // test is not made again.
            differs = m < 0 || !(old[size_t(m)].flags & vlLineBuilt) ||
                      old[size_t(m)].rect.top != s.records[s.lineFirst].rect.top || oldLineEnd(m) != s.lineEnd;
        }
        if (s.lineStart <= unbuiltStart) lastBefore = s.lineStart;
        Rebuilt r{s.lineStart, s.current - s.lineFirst, false};
        for (int32_t q = s.lineFirst; q < s.current; ++q) r.tab |= (s.records[q].flags & vlLineTab) != 0;
        rebuilt.push_back(r);
        unionBuiltLine(&s);
        // Kept because vlAdvanceLine moves the state on, while the match below needs the place
        // where this line ended.
        int32_t end = s.lineEnd;
        vlAdvanceLine(doc, &s);
        // Stop where an old line starts exactly where this one ended, in step.
        for (oldAt = 0; oldAt < old.size() && old[oldAt].flags != vlLineEndMarker; ++oldAt) {
            // Only the first old record at or past the end is a candidate. If the new line covers
            // 12 to 30 and old records start at 12, 28 and 41, then 28 is skipped and 41 is not
            // 30, so one more line is built.
            const vlLineRecord& o = old[oldAt];
            if (o.start < end) continue;
            // Old records are reused without being moved, so their page, table word and top must
            // agree with where the state would put the next line. A match at or before the last
            // changed record would bring back a line that still needs building.
            if (o.start == end && oldAt > lastChangedOld &&
                (o.flags & (vlLineFirst | vlLineBuilt)) == (vlLineFirst | vlLineBuilt) &&
                o.page == s.page && o.tableWord == uint16_t(s.cellNumber) && o.rect.top == s.nextArea.top &&
                !s.inTable && end < s.textLength)
                stopped = true;
            break;
        }
        if (stopped) break;
        *lastChanged = block->begin + s.lineStart;
    }
    int32_t after = s.lineStart;
    if (stopped) {
        // The old lines from the match on stay as they were.
        int32_t tail = int32_t(old.size()) - int32_t(oldAt);
        // The tail includes the old end marker: 6 copied records with the match at 4 leave 2, one
        // line record and the marker. The state's records are read afresh afterwards, since
        // growing the list may move it.
        vlEnsureLineRecords(&s, s.current + tail + 1);
        for (int32_t q = 0; q < tail; ++q) s.records[s.current + q] = old[oldAt + size_t(q)];
        int32_t total = s.current + tail;
        int32_t used = recordsInUse(s.records, total);
        unionLine(block, s.records, s.current, used);
        copyLastLine(doc, block, s.records, used);
        // Leaves current at the marker, because vlBuildBlockLines keeps current + 1 records.
        s.current = used;
    } else {
        vlFinishBlockLines(doc, &s);
    }
    if (change) {
        // From the first line that changed (at the latest the edited line) to
        // the line after the last one rebuilt.
        int32_t begin = std::min(*firstChanged, block->begin + lastBefore);
        int32_t lines = 0, segments = 0;
        bool tab = false;
        for (const Rebuilt& r : rebuilt) {
            // Lines before begin were built again but came out as they were, so they are left out
            // of the counts.
            if (block->begin + r.start < begin) continue;
            ++lines;
            segments += r.segments;
            tab |= r.tab;
        }
        change->begin = begin;
        change->end = block->begin + after;
        change->lines = int16_t(lines);
        change->segments = int16_t(segments);
        change->flags = lines == 1 && tab ? 0x80u : 0u;
    }
    return true;
}

// Gives the block a height without building it: 12 paragraphs of line height 15 from top 300 make
// a bottom of 480 and a last line from 465 to 480. Counting comes first because it fills parCount.
// The rebuild mark is not cleared here, so real lines can still be built later.
void estimateBlock(vlDoc* doc, int32_t index, int32_t lineHeight) {
    vlCountBlockLines(doc, index);
    vlTextBlock* block = blockAt(doc, index);
    vlRect page{0, 0, vlUnlimited, vlUnlimited};
    if (!vlIsEmptyShape(doc->page)) vlGetShapeBounds(doc->page, &page);
    vlRect b = page;
    if (index > 0) b.top = blockAt(doc, index - 1)->bounds.bottom;
    b.bottom = b.top + block->parCount * lineHeight;
    block->bounds = b;
    block->lastLine = vlLineRecord{};
    block->lastLine.flags = vlLineParEnd;
    block->lastLine.rect = b;
    block->lastLine.rect.top = b.bottom - lineHeight;
}

}  // namespace

// --- Closing a block -------------------------------------------------------------------------

void vlFinishBlockLines(vlDoc* doc, vlLineBuildState* s) {
    vlTextBlock* block = s->block;
    int32_t last = s->current - 1;
    if (last < 0) last = 0;
    bool endsText = block->end >= doc->textSize;
    uint16_t ending = s->records[last].flags & kLineEnds;
    block->flags &= uint16_t(~vlBlockContinues);
    // The last line ran out of block rather than reaching an end of its own. The flag must be on
    // the record before copyLastLine copies it, because vlRebuildLines looks at that copy to
    // decide whether the next block's first line is affected.
    if (!endsText && !ending && s->textLength > 0) {
        s->records[last].flags |= vlLineContinues;
        block->flags |= vlBlockContinues;
    }
    // A text that closes with a paragraph end or a break has one more line after it, with no
    // characters. For two letters and a paragraph end the line start is now 3, the text length,
    // and the extra line is built there.
    if (endsText && ending && s->textLength > 0 && s->lineStart >= s->textLength) {
        buildOneLine(doc, s);
        unionBuiltLine(s);
        vlAdvanceLine(doc, s);
        last = s->current - 1;
    }
    // Room is made before the reference is taken, since growing the list may move the records.
    vlEnsureLineRecords(s, s->current + 1);
    vlLineRecord& end = s->records[s->current];
    end = vlLineRecord{};
    end.flags = vlLineEndMarker;
    // Starts are stored in 16 bits, so this holds the true length only for a block of at most
    // 65535 bytes.
    end.start = uint16_t(s->textLength);
    const vlRect& r = s->records[last].rect;
    end.rect = vlRect{r.bottom, r.right, r.bottom, r.right};
    s->records[last].flags |= vlLineLast;
    copyLastLine(doc, block, s->records, s->current);
    // Spare records behind the marker get its flag too, so no line of an earlier build is left in
    // them.
    for (int32_t k = s->current + 1; k < s->recordCount; ++k) s->records[k].flags = vlLineEndMarker;
}

// Puts one line without text in record 0 and the marker in record 1, relying on BlockBuild having
// made the list at least two records long. It also serves a block of hidden text, whose caller
// then flattens the result.
void vlBuildEmptyLine(vlDoc* doc, vlLineBuildState* s) {
    s->lastFlags |= vlLineParEnd;
    s->lineStart = s->lineEnd = 0;
    s->current = s->lineFirst = 0;
    s->charsLeft = 0;
    if (vlGetHook<vlGhLineState>(doc)) vlCallHook<vlGhLineState>(doc, s, int16_t(1));
    vlSetWalkStyle(s->walk, s->block->begin);
    vlHookProc<vlPhLineBuild> build = s->walk->par ? vlGetHook<vlPhLineBuild>(s->walk->par) : nullptr;
    if (!build) build = vlGetHook<vlPhLineBuild>(&doc->globals->defaultPar);
    build(doc, s);
    s->records[0].page = s->page;
    // The line of a right-to-left paragraph stands at the area's right.
    if (s->walk->par && vlParDirection(doc->globals, s->walk->par) < 0)
        vlMirrorLineRuns(doc, &s->mirrorArea, &s->records[0], 1);
    vlPlaceLine(doc, &s->records[0], s);
    s->lineRect = s->records[0].rect;
    s->block->bounds = s->records[0].rect;
    s->current = 1;
    vlLineRecord& end = s->records[1];
    end = vlLineRecord{};
    end.flags = vlLineEndMarker;
    const vlRect& r = s->records[0].rect;
    end.rect = vlRect{r.bottom, r.right, r.bottom, r.right};
    copyLastLine(doc, s->block, s->records, 1);
}

// Stands for the whole block with one record just below the page: a page bottom of 800 gives a
// rectangle from 801 to 802 with no width. vlBlockPastPages marks the state, and fullBuild clears
// it before it tries again.
void vlPlaceOverflowBlock(vlDoc* doc, vlLineBuildState* s) {
    vlRect bounds;
    vlGetShapeBounds(doc->page, &bounds);
    vlEnsureLineRecords(s, 2);
    vlLineRecord& line = s->records[0];
    line = vlLineRecord{};
    line.flags = vlLineLast | vlLineFirst | vlLineBuilt;
    line.page = s->page;
    line.rect = vlRect{bounds.bottom + 1, bounds.left, bounds.bottom + 2, bounds.left};
    s->records[1] = vlLineRecord{};
    s->records[1].flags = vlLineEndMarker;
    s->current = 1;
    s->block->bounds = line.rect;
    s->block->lastLine = line;
    s->block->flags |= vlBlockPastPages;
}

void vlCountBlockLines(vlDoc* doc, int32_t index) {
    vlTextBlock* block = blockAt(doc, index);
    // The numbers carry on from the block before, so that block must have been counted already.
    // With firstLine 40 and lineCount 7 there, this block's firstLine is 47.
    if (index > 0) {
        vlTextBlock* before = blockAt(doc, index - 1);
        block->firstLine = before->firstLine + before->lineCount;
        block->firstPar = before->firstPar + before->parCount;
    } else {
        block->firstLine = block->firstPar = 0;
    }
    int32_t lines = 0, pars = 0;
    // Empty and fully hidden blocks add no lines and no paragraphs.
    if (block->end == block->begin || (block->flags & vlBlockAllHidden)) {
    } else if (block->flags & vlBlockRebuild) {
        // Lines are not known before the build, so the paragraph ends stand for both numbers: 4 of
        // them count as 4 lines and 4 paragraphs for the time being. Loading may run a hook, so
        // the block is fetched again after it.
        if (vlLoadBlock(doc, index)) {
            block = blockAt(doc, index);
            lines = pars = vlCountCharInBlock(block, uint8_t(doc->globals->codes.parEnd));
        }
    } else {
        vlUsing<vlLineRecord> records(block->lines);
        int32_t n = recordsInUse(records.get(), records.count());
        for (int32_t k = 0; k < n; ++k) {
            const vlLineRecord& r = records[k];
            if (!(r.flags & (vlLineFirst | vlLineParStart)) || (r.flags & vlLineHidden)) continue;
            int32_t nextStart = k + 1 < n ? records[k + 1].start : block->end - block->begin;
            // A record that starts where the next one does holds no text and is passed over. The
            // last record counts even without text, which takes in the extra line after a closing
            // paragraph end.
            if (k + 1 < n && nextStart <= r.start) continue;
            ++lines;
            if (r.flags & vlLineParStart) ++pars;
        }
    }
    block->lineCount = uint16_t(lines);
    block->parCount = uint16_t(pars);
    block->flags &= uint16_t(~vlBlockEstimate);
}

// --- Building ----------------------------------------------------------------------------------

void vlBuildBlockLines(vlDoc* doc, int32_t index, vlLineChange* change) {
    {
        vlTextBlock* block = blockAt(doc, index);
        // A full rebuild is asked for by removing the built mark, since the partial path below
        // requires it.
        if (block->flags & vlBlockRebuildFully) {
            block->flags |= vlBlockRebuild;
            block->flags &= uint16_t(~vlBlockBuilt);
        }
    }
    int32_t first = 0, last = 0;
    int16_t mode = vlBuildFull;
    {
        // This scope closes before afterBuild, so the uses of the text and lines are given back
        // before the page-break hook runs.
        BlockBuild b(doc, index);
        vlTextBlock* block = b.block();
        if (block->end == block->begin || allHidden(doc, block)) {
            bool hidden = block->end != block->begin;
            b.open(0);
            vlBuildEmptyLine(doc, &b.state);
            // Hidden text keeps a line record but takes no room: its bounds shrink to their top
            // left corner, and the last line follows them.
            if (hidden) {
                block->bounds.bottom = block->bounds.top;
                block->bounds.right = block->bounds.left;
                block->lastLine.rect = block->bounds;
                block->flags |= vlBlockAllHidden;
                b.state.records[0].flags = 0x0E02;
                block->lastLine.flags = 0x0E02 | vlLineLast;
                if (change) change->end = doc->textSize;
            } else {
                block->flags &= uint16_t(~vlBlockAllHidden);
            }
            first = block->begin;
            last = block->end;
            mode = vlBuildEmpty;
        } else {
            block->flags &= uint16_t(~vlBlockAllHidden);
            // Lines can be rebuilt in part only if they were built, are not waiting to be moved
            // and no nested text is being laid out. The tests come first because
            // vlRebuildChangedLines does its work as soon as it is called.
            bool partial = (block->flags & vlBlockBuilt) && !(block->flags & vlBlockNeedsMove) && !doc->currentSubref &&
                           vlRebuildChangedLines(doc, b, change, &first, &last);
            if (partial) {
                mode = vlBuildPartial;
            } else {
                fullBuild(doc, b, change, &mode);
                first = block->begin;
                last = block->end;
            }
        }
        int32_t used = b.state.current + 1;
        b.close();
        b.finish();
        // Trim the list to its records and the end marker.
        vlUnuseMemory(block->lines);
        vlSetMemoryCount(block->lines, std::max(2, used));
        // The use was ended so that the list could change its size; it is taken again because the
        // destructor ends one.
        vlUseMemory(block->lines);
    }
    afterBuild(doc, index, change, first, last, mode);
}

namespace {

// Re-places the n built lines of the block page by page without re-breaking
// them; first and last get the changed range (both 0 when nothing moved).
void vlRepaginateLines(vlDoc* doc, vlTextBlock* block, vlLineBuildState& s, int32_t n, int32_t* firstOut,
                       int32_t* lastOut) {
    int32_t& first = *firstOut;
    int32_t& last = *lastOut;
    s.retryMode = 1;
    block->bounds = vlRect{0, 0, 0, 0};
    int32_t k = 0;
    if (vlNeedsPageBreak(doc, &s, s.lastFlags, 0)) s.retryMode = -3;
    while (k < n) {
        // Records k to e form one line: later segments belong to it up to the one marked
        // vlLineLast, and they are moved together.
        int32_t e = k;
        while (e + 1 < n && !(s.records[e].flags & vlLineLast)) ++e;
        // The placing hook and vlAdvanceLine work from the state, so it is filled from the old
        // records as if the line had just been built.
        s.lineFirst = k;
        s.current = e + 1;
        s.lineStart = s.records[k].start;
        s.lineEnd = e + 1 < n ? s.records[e + 1].start : s.textLength;
        s.taken = s.lineEnd - s.lineStart;
        s.lineRect = s.records[k].rect;
        s.lineRect.bottom = s.records[e].rect.bottom;
        int32_t height = s.lineRect.bottom - s.lineRect.top;
        int32_t partLeft = s.parts[s.currentPart].left + s.repeatOffset.h;
        for (int32_t guard = 0;; ++guard) {
            int32_t dv = s.nextArea.top - s.lineRect.top;
            int32_t oldPartLeft = 0;
            {
                vlPoint off;
                // The part the line stood in is found from its recorded page, so this must happen
                // before the page is overwritten. A line at 130 in a part with left 100 goes to
                // 330 in a part with left 300.
                int32_t p = s.pageLayout && s.repeating ? vlPageRectIndex(doc, s.records[k].page, &off) : 0;
                if (!s.repeating && s.pageLayout) {
                    p = std::min(s.records[k].page, s.partCount - 1);
                    off = vlPoint{0, 0};
                }
                oldPartLeft = s.parts[std::max(0, std::min(p, s.partCount - 1))].left + off.h;
            }
            int32_t dh = partLeft - oldPartLeft;
            if (dv != 0 || dh != 0) {
                // Set by the first line that moves and then left alone, so the range runs from
                // that line to the end of the block.
                if (first == 0 && last == 0) {
                    first = block->begin + s.lineStart;
                    last = block->end;
                }
                for (int32_t q = k; q <= e; ++q) {
                    vlOffsetRect(&s.records[q].rect, dh, dv);
                    s.records[q].page = s.page;
                }
                vlOffsetRect(&s.lineRect, dh, dv);
            }
            // Done outside the test above, so the page is recorded even for a line whose
            // coordinates stay the same.
            for (int32_t q = k; q <= e; ++q) s.records[q].page = s.page;
            s.linePage = s.page;
            s.linePart = s.currentPart;
            // The guard ends the search for a line that no part accepts: with 3 parts, the twelfth
            // refusal leaves it where it is.
            if (vlCallHook<vlGhLinePlace>(doc, &s) || guard > 2 * s.partCount + 4) break;
            vlEnterNextPage(doc, &s, false);
            partLeft = s.parts[s.currentPart].left + s.repeatOffset.h;
            vlPoint ignored;
            bool firstOfRepeat = s.partsPerRepeat <= 1 || vlPageRectIndex(doc, s.page, &ignored) == 0 ||
                                 (s.lastFlags & vlLineContainerBreak);
            // While a page break is due the mode stays at -3, until the page entered is the first
            // part of a repeat or the break was a container break.
            if (s.retryMode == -3 && firstOfRepeat) s.retryMode = 1;
        }
        (void)height;
        unionLine(block, s.records, k, e + 1);
        s.lineRect = s.records[k].rect;
        s.lineRect.bottom = s.records[e].rect.bottom;
        vlAdvanceLine(doc, &s);
        s.retryMode = vlNeedsPageBreak(doc, &s, s.records[e].flags, s.lineStart) ? -3 : 1;
        k = e + 1;
    }
    s.retryMode = 0;
    s.retryMode = 0;
}

}  // namespace

void vlMoveBlockLines(vlDoc* doc, int32_t index, vlLineChange* change) {
    int32_t first = 0, last = 0;
    {
        // Lines moved down or up as they are need no character positions
        // (measuring every moved block would also push the blocks being
        // typed in out of the positions kept); a line-state hook of the
        // program's own is given them all the same.
        const bool plainHook = vlGetHook<vlGhLineState>(doc) == vlDefaultLineStateProc;
        BlockBuild b(doc, index, !plainHook);
        vlTextBlock* block = b.block();
        vlLineBuildState& s = b.state;
        b.open(0);
        int32_t n = recordsInUse(s.records, s.recordCount);
        // With one part and no repeats, a single shift does for the block; otherwise each line has
        // to be offered to the pages again, which needs the positions.
        bool simple = !s.repeating && s.partCount == 1;
        if (!simple) b.measure();
        if (n == 0) {
        } else if (simple) {
            // The first line gives the shift for all: a next free top of 180 and an old top of 150
            // move every record by 30. The loop runs to n inclusive so that the end marker moves
            // along.
            int32_t dv = s.nextArea.top - s.records[0].rect.top;
            for (int32_t k = 0; k <= n && k < s.recordCount; ++k) vlOffsetRect(&s.records[k].rect, 0, dv);
            if (dv != 0) {
                first = block->begin;
                last = block->end;
            }
        } else {
            vlRepaginateLines(doc, block, s, n, &first, &last);
        }
        if (n > 0 && n < s.recordCount) {
            const vlRect& r = s.records[n - 1].rect;
            s.records[n].rect = vlRect{r.bottom, r.right, r.bottom, r.right};
        }
        copyLastLine(doc, block, s.records, n);
        if (simple) {
            // The old bounds lose their width before the shifted lines are added; on the other
            // path vlRepaginateLines has already made them anew.
            block->bounds.left = block->bounds.right;
            unionLine(block, s.records, 0, n);
        }
        b.close();
        b.finish();
    }
    // Equal values mean that nothing moved, and the caller's change stays as it was. Otherwise its
    // begin may only go down, so the caller must have filled it in beforehand.
    if (change && first != last) {
        change->begin = std::min(change->begin, first);
        change->end = doc->textSize;
        change->lines = change->segments = -1;
    }
    afterBuild(doc, index, change, first, last, vlBuildMoved);
}

// With build 0, a target marked neither for rebuild nor for moving has at most its bounds
// recomputed. Under vlAttrPageLayout a nonzero value builds the target alone, while 0 starts at
// the waiting blocks before it and lets blocks marked as estimates make do with an estimate.
uint16_t vlRebuildLines(vlDoc* doc, vlTextBlock* target, vlLineChange* change, int16_t build) {
    if (!(target->flags & 0x0883)) return target->flags;
    if ((build == 0 && !(target->flags & (vlBlockRebuild | vlBlockNeedsMove))) || !(target->flags & 0x0083)) {
        if (target->flags & vlBlockBounds) {
            vlBlockEdgesChange edges(doc, target);
            vlRecomputeBlockBounds(doc, target);
        }
        return target->flags;
    }
    vlDocMemoryScope memory(doc);
    vlUsing<vlTextBlock> hold(doc->blocks);
    // The index comes from pointer subtraction, so target must point into doc->blocks itself and
    // not at a copy.
    int32_t index = int32_t(target - hold.get());
    bool lazy = (doc->attributes & vlAttrPageLayout) != 0;
    int32_t lineHeight = 0;
    if (lazy) {
        vlUsing<vlStyleInfo> styles(doc->styles);
        lineHeight = styles[0].ascent + styles[0].descent + styles[0].leading;
    }
    // The request is remembered before its bit is cleared, and vlUpdateDocBounds gets it at the
    // end.
    uint32_t measure = doc->attributes & vlAttrMeasurePages;
    doc->attributes &= ~uint32_t(vlAttrMeasurePages);
    // In either case a shift is not enough: each block that is not merely estimated loses its
    // built mark and is built in full.
    bool alwaysFull = (vlGetShapeLayoutFlags(doc->page) & 0x12) || !vlIsEmptyShape(doc->exclusion);
    vlRect savedLast = target->lastLine.rect;
    int32_t first = index;
    // The place of this block depends on the waiting blocks directly before it, so they go first.
    // If 4 and 5 wait, 3 does not and 6 is wanted, first is 4 and count is 3.
    if (!(lazy && build)) {
        while (first > 0 && (hold[first - 1].flags & (vlBlockRebuild | vlBlockNeedsMove))) --first;
    }
    int32_t count = index - first + 1;
    // Once earlier blocks are built too, the change covers everything from the first of them to
    // the end of the text. The pointer is then dropped so that the target's own build does not
    // narrow it again.
    if (first != index && change) {
        *change = vlLineChange{0, hold[first].begin, doc->textSize, -1, -1};
        change = nullptr;
    }
    // Progress is reported for several blocks, or for one that has no built lines and is longer
    // than 500 bytes.
    bool progress = count > 1 || (!(hold[first].flags & vlBlockBuilt) && hold[first].end - hold[first].begin > 500);
    auto notify = [&](int32_t done) {
        if (progress && vlGetHook<vlGhTextNotify>(doc))
            vlCallHook<vlGhTextNotify>(doc, 0, done, count);
    };
    for (int32_t i = first; i <= index; ++i) {
        notify(i - first);
        vlBlockEdgesChange edges(doc, i);
        hold[i].flags &= uint16_t(~vlBlockExclusions);
        if (lazy && (i != index || !build) && (hold[i].flags & vlBlockEstimate)) {
            estimateBlock(doc, i, lineHeight);
            continue;
        }
        uint16_t f = hold[i].flags;
        if ((f & (vlBlockRebuild | vlBlockRebuildFully | vlBlockTableRows)) || alwaysFull) {
            if (alwaysFull) hold[i].flags = uint16_t((hold[i].flags | vlBlockRebuild) & ~vlBlockBuilt);
            vlBuildBlockLines(doc, i, i == index ? change : nullptr);
            // A grid of nested texts is built once more with its columns aligned.
            const vlDisplayServices* ds = doc->globals->display;
            if (doc->currentSubref && ds && ds->subrefSecondBuild && ds->subrefSecondBuild(doc, &hold[i])) {
                hold[i].flags |= vlBlockRebuildFully;
                vlBuildBlockLines(doc, i, i == index ? change : nullptr);
            }
        } else {
            vlMoveBlockLines(doc, i, i == index ? change : nullptr);
        }
    }
    if (progress) notify(count);
    vlTextBlock* b = &hold[index];
    int32_t n = hold.count();
    // Later blocks are placed after this last line. If its bottom or left changed, they are only
    // marked here, and each is moved when it is next asked for.
    if (b->lastLine.rect.bottom != savedLast.bottom || b->lastLine.rect.left != savedLast.left) {
        for (int32_t i = index + 1; i < n; ++i) hold[i].flags |= vlBlockNeedsMove;
        if (change) {
            change->end = doc->textSize;
            change->lines = change->segments = -1;
        }
    }
    // This block's last line runs on into the next block, so that block's first line may come out
    // differently. Without its built mark, a partial rebuild there starts from record 0.
    if ((b->lastLine.flags & vlLineContinues) && index + 1 < n) {
        vlTextBlock& next = hold[index + 1];
        if (next.lines && vlGetMemoryCount(next.lines) > 0) {
            vlUsing<vlLineRecord> lines(next.lines);
            lines[0].flags &= uint16_t(~vlLineBuilt);
        }
        next.flags |= vlBlockNew;
    }
    if (!doc->currentSubref) vlUpdateDocBounds(doc, measure != 0);
    return b->flags;
}

void vlRebuildLinesBefore(vlDocRef ref, int32_t offset, bool noBuild) {
    vlUsing<vlDoc> doc(ref);
    int32_t i = vlFindBlockIndex(doc.get(), offset);
    vlUsing<vlTextBlock> blocks(doc->blocks);
    // Searches from the offset's block towards the start and hands over the nearest waiting block
    // only; vlRebuildLines decides for itself how many blocks before that one must go first.
    for (; i >= 0; --i) {
        if (!(blocks[i].flags & (vlBlockRebuild | vlBlockNeedsMove))) continue;
        vlRebuildLines(doc.get(), &blocks[i], nullptr, int16_t(noBuild ? 0 : 1));
        return;
    }
}

void vlLayoutAll(vlDoc* doc) {
    const int32_t n = blockCount(doc);
    // Blocks already laid out are passed over under one lock (this runs on
    // every scroll); the array is taken again after each rebuild.
    for (int32_t i = 0; i < n; ++i) {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        while (i < n && !(blocks[i].flags & (vlBlockRebuild | vlBlockNeedsMove | vlBlockRebuildFully))) ++i;
        if (i == n) break;
        vlRebuildLines(doc, &blocks[i], nullptr, 1);
    }
}

// --- Line counts -------------------------------------------------------------------------------

int32_t vlCountLines(vlDocRef ref) {
    vlUsing<vlDoc> doc(ref);
    // Without this attribute the answer is 0, and vlLineNumberToOffsets then leaves both of its
    // offsets at 0.
    if (!(doc->attributes & vlAttrCountLines)) return 0;
    int32_t n = blockCount(doc.get());
    vlUsing<vlTextBlock> blocks(doc->blocks);
    // The last block's numbers include those of all blocks before it, so it alone is brought up to
    // date: firstLine 40 and lineCount 7 make 47 lines. At least one block must exist.
    if (blocks[n - 1].flags & vlBlockRebuild) vlRebuildLines(doc.get(), &blocks[n - 1], nullptr, 1);
    return blocks[n - 1].firstLine + blocks[n - 1].lineCount;
}

void vlLineNumberToOffsets(vlDocRef ref, int32_t line, int32_t* start, int32_t* end) {
    *start = *end = 0;
    int32_t total = vlCountLines(ref);
    if (line < 1 || line > total) return;
    vlUsing<vlDoc> doc(ref);
    int32_t n = blockCount(doc.get());
    vlUsing<vlTextBlock> blocks(doc->blocks);
    int32_t i = 0;
    for (; i < n; ++i) {
        if (blocks[i].flags & (vlBlockRebuild | vlBlockNeedsMove)) vlRebuildLines(doc.get(), &blocks[i], nullptr, 1);
        if (line - 1 < blocks[i].firstLine + blocks[i].lineCount) break;
    }
    // Rebuilding on the way can lower the counts below the total taken above; the last block is
    // searched in that case.
    if (i >= n) i = n - 1;
    vlTextBlock& b = blocks[i];
    vlUsing<vlLineRecord> records(b.lines);
    int32_t used = recordsInUse(records.get(), records.count());
    int32_t wanted = line - b.firstLine;
    int32_t seen = 0;
    for (int32_t k = 0; k < used; ++k) {
        const vlLineRecord& r = records[k];
        // The same test as in vlCountBlockLines, which made the numbers; if they differ, numbers
        // and offsets no longer agree. The end is then sought past the line's later segments, so
        // it covers the whole line.
        if (!(r.flags & (vlLineFirst | vlLineParStart)) || (r.flags & vlLineHidden)) continue;
        int32_t nextLine = k + 1;
        while (nextLine < used && !(records[nextLine].flags & vlLineFirst)) ++nextLine;
        int32_t nextStart = nextLine < used ? records[nextLine].start : b.end - b.begin;
        if (nextLine < used && nextStart <= r.start) continue;
        if (++seen != wanted) continue;
        *start = b.begin + r.start;
        if (nextLine >= used) {
            *end = b.end;
        } else {
            *end = b.begin + nextStart - (nextStart - r.start > 1 ? 1 : 0);
        }
        return;
    }
}

// --- Services -------------------------------------------------------------------------------------

void vlLayoutFirstBlock(vlDoc* doc) {
    vlUsing<vlTextBlock> blocks(doc->blocks);
    if (blocks.count() > 0) vlRebuildLines(doc, &blocks[0], nullptr, 0);
}

// Finds the page of the line that holds the offset, then the page part it lies in, and takes the
// insets off that part's sides. With an empty page shape the part stays unlimited and the insets
// are taken off that.
void vlParagraphEdges(vlDoc* doc, int32_t offset, int32_t* left, int32_t* right) {
    vlRect part{0, 0, vlUnlimited, vlUnlimited};
    int32_t page = 0;
    {
        uint16_t index = 0;
        vlTextBlock* block = vlFindTextBlock(doc, offset, &index, {.rebuild = true, .load = true});
        vlUsing<vlLineRecord> records(block->lines);
        int32_t used = recordsInUse(records.get(), records.count());
        for (int32_t k = 0; k < used; ++k)
            if (block->begin + records[k].start <= offset) page = records[k].page;
        // vlFindTextBlock leaves the block array in use; that use ends here, after the last look
        // at block.
        vlUnuseMemory(doc->blocks);
    }
    if (!vlIsEmptyShape(doc->page) && vlGetMemoryCount(doc->page) >= 2) {
        vlPoint off{0, 0};
        int32_t parts = vlGetMemoryCount(doc->page) - 1;
        // Without repeats the page number is the part number, held to the last part. With repeats
        // vlPageRectIndex gives the part, and off the distance by which that copy is shifted.
        int32_t p = (doc->info.pageFlags & (vlPageRepeatDown | vlPageRepeatAcross)) ? vlPageRectIndex(doc, page, &off)
                                                                                     : std::min(page, parts - 1);
        // Record 0 of a shape is its bounds, so part 0 is record 1.
        vlGetMemoryRecord(doc->page, std::max(0, p) + 1, &part);
        vlOffsetRect(&part, off.h, off.v);
    }
    vlRect insets = vlDocPageInsets(doc);
    if (vlGetHook<vlGhPageInset>(doc)) vlCallHook<vlGhPageInset>(doc, page + 1, &insets);
    *left = part.left + insets.left;
    *right = part.right - insets.right;
}

namespace {

// The text offset at a point of a segment: through the point-to-offset hook
// when one is set, else the boundary nearest to the point's x (the one
// after a character whose middle the point lies on).
int32_t offsetAtPoint(vlDoc* doc, const vlTextBlock& block, const vlLineRecord& segment, int32_t segmentEnd,
                      vlPoint point) {
    if (auto hit = vlGetHook<vlGhPointToOffset>(doc)) {
        vlSelectPoint out{};
        hit(doc, &point, 0, &out);
        return out.offset;
    }
    vlCharLocs locs(doc, &block);
    const int32_t* positions = locs.positions();
    int32_t base = positions[segment.start];
    for (int32_t c = segment.start; c < segmentEnd; ++c) {
        // Subtracting the base makes the positions relative to the segment. With left 20, base 100
        // and a character from 130 to 140, the middle is 55: a point at 54 gives the offset before
        // the character, a point at 55 goes on to the next.
        int32_t mid = segment.rect.left + (positions[c] + positions[c + 1]) / 2 - base;
        if (mid > point.h) return block.begin + c;
    }
    return block.begin + segmentEnd;
}

}  // namespace

void vlTextRangesInShape(vlDocRef ref, vlShape shape, vlMemRef pairs) {
    vlUsing<vlDoc> doc(ref);
    vlSetMemoryCount(pairs, 0);
    if (vlIsEmptyShape(shape)) return;
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        vlRebuildLines(doc.get(), &blocks[0], nullptr, 0);
    }
    std::vector<vlSelectPair> out;
    int32_t n = blockCount(doc.get());
    for (int32_t i = 0; i < n; ++i) {
        // The block and its segments are copied out, so the loop below does not depend on pointers
        // into the arrays while a hook or a measurement runs.
        vlTextBlock block;
        std::vector<vlLineRecord> segments;
        {
            vlUsing<vlTextBlock> blocks(doc->blocks);
            if (!vlRectMeetsShape(shape, &blocks[i].bounds, nullptr, nullptr)) continue;
            vlRebuildLines(doc.get(), &blocks[i], nullptr, 1);
            if (!vlLoadBlock(doc.get(), i)) continue;
        }
        vlGetMemoryRecord(doc->blocks, i, &block);
        {
            vlUsing<vlLineRecord> records(block.lines);
            int32_t used = recordsInUse(records.get(), records.count());
            segments.assign(records.get(), records.get() + used);
        }
        // The points asked about lie inside the line, one unit in from its edges.
        for (size_t k = 0; k < segments.size(); ++k) {
            const vlLineRecord& r = segments[k];
            vlRect hit;
            if (!vlRectMeetsShape(shape, &r.rect, nullptr, &hit)) continue;
            hit.top += 1;
            hit.bottom -= 1;
            int32_t segEnd = k + 1 < segments.size() ? segments[k + 1].start : block.end - block.begin;
            // Where the shape reaches the segment's own edge, its exact start or end is taken
            // without asking for a point, so a fully covered segment gives all its text.
            int32_t begin = hit.left == r.rect.left ? block.begin + r.start
                                                    : offsetAtPoint(doc.get(), block, r, segEnd, {hit.top, hit.left});
            int32_t end = hit.right == r.rect.right ? block.begin + segEnd
                                                    : offsetAtPoint(doc.get(), block, r, segEnd, {hit.bottom, hit.right});
            if (begin >= end) continue;
            // Ranges that touch are joined, also from one block to the next: 10 to 24 followed by
            // 24 to 31 becomes 10 to 31. A gap starts a new pair.
            if (!out.empty() && out.back().end == begin) {
                out.back().end = end;
            } else {
                out.push_back(vlSelectPair{begin, end});
            }
        }
    }
    vlSetMemoryCount(pairs, int32_t(out.size()));
    if (out.empty()) return;
    vlUsing<vlSelectPair> p(pairs);
    for (size_t i = 0; i < out.size(); ++i) p[int32_t(i)] = out[i];
}
