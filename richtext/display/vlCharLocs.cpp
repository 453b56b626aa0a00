/*
 * Measures the characters of a text block into two arrays, left-edge positions with one entry more
 * than the text has bytes and a type for each byte, and keeps them in slots shared by the
 * documents of one vlGlobals. A request looks for a slot matching the block exactly, then claims a
 * free one and measures, then falls back on separate arrays when the slots are all in use. The
 * receiver holds a use until vlReleaseCharLocs, and the arrays of a slot in use are neither
 * reassigned nor patched. After an edit, the insert and delete calls expect the block to carry its
 * new end already. The other functions measure one line segment, find a line's descent, flag
 * changed lines and copy one character.
 */
#include "richtext/display/vlCharLocs.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "richtext/core/vlBlockEdges.h"
#include "richtext/core/vlBoundaries.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlServices.h"
#include "richtext/core/vlSubref.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlFont.h"
#include "richtext/display/vlLineRange.h"

namespace {

constexpr int32_t kSlotCount = int32_t(sizeof(vlGlobals::charLocs) / sizeof(vlCharLocSlot));
// Divided by the width of a sample character to get the longest stretch measured in one hook call;
// see vlMeasureChunkLimit.
constexpr int32_t kChunkWidth = 32500;
constexpr int32_t kMaxChunk = 4096;
// Keeps the divisor in vlMeasureChunkLimit above zero when a font reports no width for the sample.
constexpr int32_t kMinCharWidth = 6;
// The nth such byte of a block belongs to the nth entry of its nestedRefs, so code that starts in
// mid-block must first count the marks before it.
constexpr uint8_t kNestedMark = 7;
constexpr int16_t vlTypeNestedMark = 0xC0;

// The end is part of the match, so a slot whose block has since grown or shrunk no longer counts
// as a hit. The document id is needed because the slots serve several documents.
bool owns(const vlCharLocSlot& c, const vlDoc* doc, const vlTextBlock* block) {
    return c.block == block->begin && c.docId == doc->memoryId && c.ownerEnd == block->end && c.lines == block->lines;
}
// The same block, whatever its end.
bool sameBlock(const vlCharLocSlot& c, const vlDoc* doc, const vlTextBlock* block) {
    return c.block == block->begin && c.docId == doc->memoryId && c.lines == block->lines;
}

// Leaves the arrays and the use count alone: a holder may still be reading them and will release
// them later.
void emptySlot(vlCharLocSlot& c) {
    c.block = -1;
    c.docId = 0;
    c.ownerEnd = 0;
    c.lines = nullptr;
}

// The block's text, loaded through the document's block-load hook when it
// is not in memory.
vlMemRef loadedText(vlDoc* doc, const vlTextBlock* block) {
    if (block->text) return block->text;
    int32_t i = vlFindBlockIndex(doc, block->begin);
    if (!vlLoadBlock(doc, i)) return nullptr;
    // The text comes from the document's record as it stands after the load, not from the caller's
    // block. A record that begins elsewhere means the caller's block is out of date, and gives
    // null.
    vlTextBlock b;
    vlGetMemoryRecord(doc->blocks, i, &b);
    return b.begin == block->begin ? b.text : nullptr;
}

// Selects the measuring context for a scope.
class MeasuringScope {
public:
    explicit MeasuringScope(vlDoc* doc) : doc_(doc) { vlBeginMeasuring(doc); }
    ~MeasuringScope() { vlEndMeasuring(doc_); }
    MeasuringScope(const MeasuringScope&) = delete;
    MeasuringScope& operator=(const MeasuringScope&) = delete;

private:
    vlDoc* doc_;
};

// Hidden text counts as hidden only while the document skips it; otherwise it is measured like
// other text.
bool hiddenStyle(const vlDoc* doc, const vlStyleInfo* style) {
    return (doc->attributes & vlAttrSkipHidden) && style->attr[vlWordHidden] != 0;
}

// The end of the walk's style, paragraph and hyperlink runs.
int32_t runsEnd(const vlStyleWalk* w) {
    // The smallest of the three ends wins, so a stretch up to it has one style, one paragraph and
    // one link state. A paragraph run is considered only if it ends after the walk's offset.
    int32_t end = vlWalkStyleEnd(w);
    if (w->withPars && w->parRunIndex + 1 < w->parRunCount) {
        int32_t parEnd = w->parRuns[w->parRunIndex + 1].offset;
        if (parEnd > w->offset && parEnd < end) end = parEnd;
    }
    return std::min(end, vlWalkLinkEnd(w));
}

// Measures characters [from, to) of the block into P (entry `from` is the
// left edge they start at) and T, run by run and chunk by chunk.
void measureRange(vlDoc* doc, const vlTextBlock* block, const uint8_t* text, int32_t from, int32_t to, int32_t* P,
                  int16_t* T) {
    // P[from] must be set before the call, since later positions are built on it. P is written up
    // to entry `to`, T up to `to` - 1.
    if (from >= to) return;
    MeasuringScope measuring(doc);
    vlWalkScope scope(doc, block->begin + from, true);
    vlStyleWalk* w = &scope.walk;
    std::vector<int32_t> chunk;
    // One limit per style, filled on first use. Zero can mean "not yet known" because
    // vlMeasureChunkLimit returns at least 1.
    std::vector<int32_t> limits(size_t(w->styleCount), 0);
    // Marks that have a nested text are measured by its width.
    const vlDisplayServices* ds = doc->globals->display;
    int32_t marks = ds && ds->subrefWidth && block->nestedRefs ? vlGetMemoryCount(block->nestedRefs) : 0;
    int32_t mark = 0;
    // Brings the mark index into step with `from`. With marks at bytes 1 and 3 and `from` 5, the
    // next mark found is entry 2.
    for (int32_t k = 0; k < from && mark < marks; ++k) mark += text[k] == kNestedMark;
    int32_t pos = from;
    while (pos < to) {
        // A mark whose place is empty is an ordinary character.
        bool ordinaryMark = false;
        if (mark < marks && text[pos] == kNestedMark) {
            // The index moves on even when the place is empty, because an empty place still uses
            // up an entry; the width call therefore takes mark - 1.
            if (vlBlockSubref(block, mark++) != nullptr) {
                P[pos + 1] = P[pos] + vlGetSubrefWidth(doc, block, mark - 1);
                T[pos] = vlTypeNestedMark;
                ++pos;
                continue;
            }
            ordinaryMark = true;
        }
        // The walk must stand at pos before its style, run ends and chunk limit are read, as all
        // of them depend on its offset.
        vlSetWalkStyle(w, block->begin + pos);
        vlStyleInfo* style = w->style;
        int32_t end = runsEnd(w) - block->begin;
        // A run end that is not past pos would stop the loop from advancing, so the rest of the
        // range is taken instead.
        if (end <= pos || end > to) end = to;
        int32_t& limit = limits[size_t(w->styleIndex)];
        if (limit == 0) limit = vlMeasureChunkLimit(doc, w);
        if (end - pos > limit) end = pos + limit;
        // A mark with an empty place is measured alone. Searching for the next mark from here
        // would find this same byte and give a stretch of length 0, and the next pass would match
        // the byte with the following entry. Other stretches stop before the next mark so that it
        // gets its nested width.
        if (ordinaryMark)
            end = pos + 1;
        else if (mark < marks)
            end = pos + vlFindNestedMark(text + pos, end - pos);
        int32_t n = end - pos;
        for (int32_t k = 0; k < n; ++k) T[pos + k] = 0;
        if (hiddenStyle(doc, style)) {
            vlZeroWidthPositions(P + pos, T + pos, n);
        } else {
            // The style's font is selected before measuring, because the widths come from the
            // measuring context.
            vlCallHook<vlShSelect>(style, doc, style, w->font, nullptr, w->sheetId, 0);
            chunk.assign(size_t(n) + 1, 0);
            vlCallHook<vlShMeasure>(style, doc, w, text + pos, n, 0, chunk.data(), T + pos,
                                                               vlMeasurePositions, block->begin + pos, 0, 0);
            int32_t base = P[pos];
            // The hook counts from its own origin, so its first entry is taken off and the stretch
            // is joined to the previous one. With base 100 and chunk 2, 9, 17 the new positions
            // are 107 and 115.
            for (int32_t k = 1; k <= n; ++k) P[pos + k] = base + chunk[size_t(k)] - chunk[0];
        }
        pos = end;
    }
}

// Arrays of no slot, freed when released.
std::vector<std::pair<vlMemRef, vlMemRef>>& temporaries() {
    static std::vector<std::pair<vlMemRef, vlMemRef>> list;
    return list;
}

// Text that cannot be loaded is treated as empty: the positions then hold the single entry 0.
// Readers get the text length as the count of positions minus one, so both counts must be set
// here.
vlMemRef measureInto(vlDoc* doc, const vlTextBlock* block, vlMemRef positions, vlMemRef types) {
    vlMemRef textRef = loadedText(doc, block);
    int32_t length = textRef ? vlGetMemoryCount(textRef) : 0;
    vlSetMemoryCount(positions, length + 1);
    vlSetMemoryCount(types, length + 1);
    vlUsing<int32_t> P(positions);
    vlUsing<int16_t> T(types);
    P[0] = 0;
    T[length] = 0;
    if (length > 0) {
        vlUsing<uint8_t> text(textRef);
        measureRange(doc, block, text.get(), 0, length, P.get(), T.get());
    }
    return positions;
}

vlMemRef getCharLocations(vlDoc* doc, const vlTextBlock* block, vlMemRef* types, int32_t* slotOut) {
    vlGlobals* g = doc->globals;
    int32_t slot = -1;
    vlMemRef kinds = nullptr;
    // This search claims nothing. A hit already counts as a use and needs no measuring.
    if (vlMemRef found = vlFindCharLocSlot(doc, block, &slot, &kinds, true)) {
        if (types) *types = kinds;
        *slotOut = slot;
        return found;
    }
    // A claimed slot names the block before its arrays are filled, which is why a failure below
    // has to empty it again.
    vlMemRef positions = vlFindCharLocSlot(doc, block, &slot, &kinds, false);
    if (positions) {
        // A failed measurement leaves the slot empty and free.
        vlWithErrorFrame(
            g->mem, [&] { measureInto(doc, block, positions, kinds); },
            [&](uint16_t) {
                // The use count is cleared too, since the failed request hands out no arrays that
                // could be released later.
                vlCharLocSlot& c = g->charLocs[slot];
                emptySlot(c);
                c.useCount = 0;
            });
    } else {
        // Every slot is in use: measure into arrays of their own.
        int32_t id = vlGetMemoryId(g->charLocs[0].positions);
        positions = vlNewMemoryWithId(g->mem, sizeof(int32_t), 0, 16, id);
        kinds = vlNewMemoryWithId(g->mem, sizeof(int16_t), 0, 16, id);
        vlWithErrorFrame(
            g->mem, [&] { measureInto(doc, block, positions, kinds); },
            [&](uint16_t) {
                vlDisposeMemory(positions);
                vlDisposeMemory(kinds);
            });
        // The list is how vlReleaseCharLocs recognises these arrays; slot remains -1 for them.
        temporaries().emplace_back(positions, kinds);
    }
    if (types) *types = kinds;
    *slotOut = slot;
    return positions;
}

// The slot holding the block, whatever its end: its index, or -1.
int32_t findSameBlock(vlDoc* doc, const vlTextBlock* block) {
    // Used after edits, when the block's end has moved and owns() would miss the slot.
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (sameBlock(doc->globals->charLocs[i], doc, block)) return i;
    return -1;
}

}  // namespace

// --- Cache slots ---------------------------------------------------------------------

vlMemRef vlFindCharLocSlot(vlDoc* doc, const vlTextBlock* block, int32_t* slot, vlMemRef* types, bool findOnly) {
    vlGlobals* g = doc->globals;
    int32_t found = -1;
    for (int32_t i = 0; i < kSlotCount && found < 0; ++i)
        if (owns(g->charLocs[i], doc, block)) found = i;
    if (found < 0 && !findOnly) {
        // The first empty slot, else the first not in use; never one in use.
        for (int32_t i = 0; i < kSlotCount && found < 0; ++i)
            if (g->charLocs[i].block == -1 && g->charLocs[i].useCount == 0) found = i;
        // This may displace another block's measurements. They are merely cached, and that block
        // is measured again when next asked for.
        for (int32_t i = 0; i < kSlotCount && found < 0; ++i)
            if (g->charLocs[i].useCount == 0) found = i;
        if (found >= 0) {
            vlCharLocSlot& c = g->charLocs[found];
            c.block = block->begin;
            c.ownerEnd = block->end;
            c.docId = doc->memoryId;
            c.lines = block->lines;
        }
    }
    // Gets -1 when a find-only search misses or when the slots are all in use; the result is then
    // null and no use is counted.
    if (slot) *slot = found;
    if (found < 0) return nullptr;
    vlCharLocSlot& c = g->charLocs[found];
    // Each non-null result needs one vlReleaseCharLocs. A newly claimed slot still holds the
    // arrays of its former block, so the caller must measure before reading.
    ++c.useCount;
    if (types) *types = c.kinds;
    return c.positions;
}

// The types share the life of the positions: one vlReleaseCharLocs on the positions gives up both.
vlMemRef vlGetCharLocations(vlDoc* doc, const vlTextBlock* block, vlMemRef* types) {
    int32_t slot;
    return getCharLocations(doc, block, types, &slot);
}

void vlReleaseCharLocs(vlDoc* doc, vlMemRef positions, vlMemRef) {
    if (!positions) return;
    // The slot is found by its positions array and not by its block, so a slot emptied while in
    // use can still be released. A released slot keeps its contents for the next request.
    for (vlCharLocSlot& c : doc->globals->charLocs) {
        if (c.positions != positions) continue;
        if (c.useCount > 0) --c.useCount;
        return;
    }
    auto& list = temporaries();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first != positions) continue;
        vlDisposeMemory(it->first);
        vlDisposeMemoryIfAny(it->second);
        list.erase(it);
        return;
    }
}

// Can be called while the slot is in use: the holder keeps its arrays, and no other block can
// claim the slot until the use count is back to 0.
void vlInvalidateCharLocSlot(vlDoc* doc, int32_t slot) {
    if (slot < 0 || slot >= kSlotCount) return;
    emptySlot(doc->globals->charLocs[slot]);
}

void vlFlushCharLocCache(vlDoc* doc) {
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (doc->globals->charLocs[i].docId == doc->memoryId && doc->globals->charLocs[i].block != -1)
            vlInvalidateCharLocSlot(doc, i);
}

void vlInvalidateCharLocsInRange(vlDoc* doc, int32_t begin, int32_t end) {
    for (int32_t i = 0; i < kSlotCount; ++i) {
        const vlCharLocSlot& c = doc->globals->charLocs[i];
        if (c.block == -1 || c.docId != doc->memoryId) continue;
        // Both ends are inclusive, so blocks that merely touch the range are dropped too. A block
        // 100 to 200 is dropped for a change from 200 to 250.
        if (c.block <= end && c.ownerEnd >= begin) vlInvalidateCharLocSlot(doc, i);
    }
}

// Holds one use of the arrays and keeps both in use, so that the raw pointers stay valid for the
// object's life.
vlCharLocs::vlCharLocs(vlDoc* doc, const vlTextBlock* block) : doc_(doc) {
    positionsRef_ = getCharLocations(doc, block, &typesRef_, &slot_);
    positions_ = static_cast<const int32_t*>(vlUseMemory(positionsRef_));
    types_ = static_cast<const int16_t*>(vlUseMemory(typesRef_));
    length_ = vlGetMemoryCount(positionsRef_) - 1;
}

vlCharLocs::~vlCharLocs() {
    // The pointers are given up before the release, because releasing separate arrays disposes of
    // them.
    vlUnuseMemory(positionsRef_);
    vlUnuseMemory(typesRef_);
    vlReleaseCharLocs(doc_, positionsRef_, typesRef_);
}

// --- Upkeep on edits ------------------------------------------------------------------------

void vlInsertCharLocs(vlDoc* doc, const vlTextBlock* block, int32_t position, int32_t count) {
    if (count <= 0) return;
    int32_t slot = findSameBlock(doc, block);
    if (slot < 0) return;
    vlCharLocSlot& c = doc->globals->charLocs[slot];
    int32_t length = block->end - block->begin;
    // The slot must describe the block exactly as it was before the insertion. For a block now 100
    // to 130 after 5 bytes were added, the slot's end must be 125 and its positions must number
    // 26.
    bool inStep = c.ownerEnd + count == block->end && position >= 0 && position + count <= length &&
                  vlGetMemoryCount(c.positions) == length - count + 1;
    // A slot in use keeps its arrays for its holder; a split character is measured anew.
    if (!inStep || c.useCount > 0 || (vlCharClassAt(doc, block->begin + position, 0x3000) & 0x3000) ||
        (position + count < length && (vlCharClassAt(doc, block->begin + position + count, 0x3000) & 0x3000))) {
        vlInvalidateCharLocSlot(doc, slot);
        return;
    }
    vlMemRef textRef = loadedText(doc, block);
    if (!textRef) {
        vlInvalidateCharLocSlot(doc, slot);
        return;
    }
    vlGlobals* g = doc->globals;
    vlWithErrorFrame(
        g->mem,
        [&] {
            // Positions open one entry later than kinds, because P[position] is the left edge of
            // the first new character and stays valid.
            vlInsertMemory(c.positions, position + 1, count);
            vlUnuseMemory(c.positions);
            vlInsertMemory(c.kinds, position, count);
            vlUnuseMemory(c.kinds);
            vlUsing<int32_t> P(c.positions);
            vlUsing<int16_t> T(c.kinds);
            vlUsing<uint8_t> text(textRef);
            measureRange(doc, block, text.get(), position, position + count, P.get(), T.get());
            int32_t added = P[position + count] - P[position];
            // Later characters move by the inserted width. With P 0, 10, 20, 30 and two characters
            // of width 8 inserted at 1, the new entries are 18 and 26, added is 16, and the old 20
            // and 30 become 36 and 46.
            for (int32_t i = position + count + 1; i <= length; ++i) P[i] += added;
            // Moved last, once the arrays are complete, so that the slot matches the block again
            // in owns().
            c.ownerEnd += count;
        },
        [&](uint16_t) { vlInvalidateCharLocSlot(doc, slot); });
}

void vlDeleteCharLocs(vlDoc* doc, const vlTextBlock* block, int32_t position, int32_t count) {
    if (count <= 0) return;
    int32_t slot = findSameBlock(doc, block);
    if (slot < 0) return;
    vlCharLocSlot& c = doc->globals->charLocs[slot];
    // The block already has its shorter end, so the count is added back to get the length the slot
    // should still have.
    int32_t oldLength = block->end - block->begin + count;
    bool inStep = c.ownerEnd - count == block->end && position >= 0 && position + count <= oldLength &&
                  vlGetMemoryCount(c.positions) == oldLength + 1;
    if (!inStep || c.useCount > 0) {
        vlInvalidateCharLocSlot(doc, slot);
        return;
    }
    int32_t removed;
    {
        vlUsing<int32_t> P(c.positions);
        // Read before the entries are deleted, as P[position + count] is among those removed.
        removed = P[position + count] - P[position];
    }
    vlDeleteMemory(c.positions, position + 1, count);
    vlDeleteMemory(c.kinds, position, count);
    vlUsing<int32_t> P(c.positions);
    // The count is read once: each reading locks the array's memory.
    const int32_t n = P.count();
    // With P 0, 10, 18, 26, 36 and two characters deleted at 1, removed is 16, the entries left
    // are 0, 10, 36, and the last becomes 20.
    for (int32_t i = position + 1; i < n; ++i) P[i] -= removed;
    c.ownerEnd -= count;
}

// --- Nested-text marks -----------------------------------------------------------------------

int32_t vlFindNestedMark(const uint8_t* text, int32_t count) {
    // Returns count when there is no mark, so a caller can add the result to its start and get a
    // valid end either way.
    for (int32_t i = 0; i < count; ++i)
        if (text[i] == kNestedMark) return i;
    return count;
}

int32_t vlGetSubrefWidth(vlDoc* doc, const vlTextBlock* block, int32_t index) {
    const vlDisplayServices* ds = doc->globals->display;
    // Without a width service, nested texts or a matching entry, the mark takes no room.
    if (!ds || !ds->subrefWidth || !block->nestedRefs || index < 0 || index >= vlGetMemoryCount(block->nestedRefs))
        return 0;
    return ds->subrefWidth(doc, block, index);
}

// --- Measuring helpers -----------------------------------------------------------------------

int32_t vlMeasureChunkLimit(vlDoc* doc, vlStyleWalk* walk) {
    const uint8_t w[1] = {'W'};
    int32_t p[2] = {0, 0};
    // The sample is not document text, so -1 is passed where other calls give a document offset.
    vlCallHook<vlShMeasure>(walk->style, doc, walk, w, 1, 0, p, nullptr, vlMeasurePositions, -1,
                                                             0, 0);
    int32_t width = p[1] - p[0];
    if (width < 0) width = -width;
    // A width of 13 gives 2500 characters. Widths of 7 or less give more than 4096 and are cut to
    // that.
    if (width < kMinCharWidth) width = kMinCharWidth;
    // A character wider than the chunk width is still measured, one at a time.
    return std::clamp(kChunkWidth / width, 1, kMaxChunk);
}

void vlZeroWidthPositions(int32_t* positions, int16_t* types, int32_t count) {
    // positions[0] must already hold the left edge; the count entries after it repeat it.
    for (int32_t i = 1; i <= count; ++i) positions[i] = positions[0];
    if (types)
        for (int32_t i = 0; i < count; ++i) types[i] = 0;
}

// Positions run from 0 at the segment's start. The caller owns the returned array of count + 1
// entries; it starts zeroed, so each early return gives a valid result with no width.
vlMemRef vlGetSegmentCharPositions(vlDoc* doc, const vlTextBlock* block, int32_t line, int32_t count, int32_t extra) {
    vlMemRef out;
    {
        vlDocMemoryScope scope(doc);
        out = vlNewZeroMemoryWithId(doc->globals->mem, sizeof(int32_t), count + 1, 4, doc->memoryId);
    }
    vlMemRef textRef = loadedText(doc, block);
    if (count <= 0 || !textRef || !block->lines) return out;
    vlLineRecord seg, next;
    vlGetMemoryRecord(block->lines, line, &seg);
    vlGetMemoryRecord(block->lines, line + 1 < vlGetMemoryCount(block->lines) ? line + 1 : line, &next);
    vlUsing<uint8_t> text(textRef);
    int32_t start = seg.start;
    // The array keeps its full size when the count is cut to the text, and the entries beyond the
    // text stay 0.
    if (start + count > text.count()) count = text.count() - start;
    if (count <= 0) return out;
    if (seg.justify == 0x2000 && text[start] == kNestedMark) {
        // A nested-text mark is as wide as its nested text.
        int32_t mark = 0;
        // Counts the marks before the segment, as the nested width is looked up by the mark's
        // index in the block.
        for (int32_t k = 0; k < start; ++k) mark += text[k] == kNestedMark;
        vlUsing<int32_t> P(out);
        for (int32_t k = 1; k <= count; ++k) P[k] = vlGetSubrefWidth(doc, block, mark);
        return out;
    }
    MeasuringScope measuring(doc);
    vlWalkScope scope(doc, block->begin + start, true);
    vlStyleWalk* w = &scope.walk;
    vlUsing<int32_t> P(out);
    if (hiddenStyle(doc, w->style)) return out;
    int32_t measured = count;
    // Limited to a display line's last segment that neither ends a paragraph nor stands before the
    // end marker, so blanks there come from wrapping.
    bool lastOfLine = (seg.flags & vlLineLast) && !(seg.flags & vlLineParEnd) && next.flags != vlLineEndMarker &&
                      line + 1 < vlGetMemoryCount(block->lines);
    if (lastOfLine && ((seg.flags & vlLineRightToLeft) || (w->par && w->par->alignment != 0))) {
        // Trailing blanks take no room where the line is aligned away from them.
        int32_t unit = vlStyleUnitCount(w->style) + 1;
        auto cls = vlGetHook<vlShCharClass>(w->style);
        // Mask 0x41 asks for blank and control together, and only the answer 0x1, a blank that is
        // no control character, is trimmed. Steps are whole units, so a character of several bytes
        // is not split.
        while (measured >= unit &&
               (cls(doc, w, text.get(), block->begin, 0, text.count(), start + measured - unit, 0x41) & 0x41) == 0x1)
            measured -= unit;
    }
    // Extra room goes to the measuring hook only for segments flagged as having inner blanks.
    int32_t spread = (seg.flags & vlLineInnerBlanks) ? extra : 0;
    vlCallHook<vlShSelect>(w->style, doc, w->style, w->font, nullptr, w->sheetId, 0);
    std::vector<int32_t> p(size_t(measured) + 1, 0);
    vlCallHook<vlShMeasure>(w->style, doc, w, text.get() + start, measured, spread, p.data(),
                                                         nullptr, vlMeasurePositions, block->begin + start, 0, 0);
    for (int32_t k = 1; k <= measured; ++k) P[k] = p[size_t(k)] - p[0];
    // Trimmed blanks repeat the last measured edge: with count 10 and two one-byte blanks trimmed,
    // entries 9 and 10 equal entry 8.
    for (int32_t k = measured + 1; k <= count; ++k) P[k] = P[measured];
    return out;
}

int32_t vlLineMaxDescent(vlDoc* doc, const vlTextBlock* block, int32_t line) {
    vlUsing<vlLineRecord> lines(block->lines);
    int32_t first = line;
    // Moves first back to the first record of the display line and returns how many records the
    // line has, so any segment of the line may be passed.
    int32_t n = vlLineRangeOf(lines.get(), lines.count(), block->end - block->begin, &first, nullptr, nullptr);
    int32_t most = 0;
    vlWalkScope scope(doc, block->begin, false);
    for (int32_t k = first; k < first + n; ++k) {
        vlSetWalkStyle(&scope.walk, block->begin + lines[k].start);
        int32_t d = scope.walk.style->descent + scope.walk.style->leading;
        // The first record sets the value outright, so a line whose values are all negative does
        // not come out as 0.
        if (k == first || d > most) most = d;
    }
    return most;
}

// Clears the built flag on the records a change affects and returns the document offset from which
// lines must be rebuilt. A block that is unbuilt, or due for a full rebuild, returns its own
// beginning with its flags untouched.
int32_t vlMarkChangedLines(vlDoc* doc, vlTextBlock* block, int32_t offset, int32_t length) {
    if (!(block->flags & vlBlockBuilt) || (block->flags & vlBlockRebuildFully)) return block->begin;
    block->flags |= vlBlockNew;
    vlUsing<vlLineRecord> lines(block->lines);
    int32_t count = lines.count();
    while (count > 0 && lines[count - 1].flags == vlLineEndMarker) --count;
    if (count == 0) return block->begin;
    // Offsets become relative to the block, and a negative length reaches back from offset. With
    // the block at 100, offset 120 and length -5 give a = 15 and b = 20 after the swap.
    int32_t a = offset - block->begin, b = a + length;
    if (a > b) std::swap(a, b);
    const int32_t blockLength = block->end - block->begin;
    int32_t first = vlLineIndexAt(lines.get(), count, a);
    // Steps back to the start of the display line, because its segments are flagged together.
    vlLineRangeOf(lines.get(), count, blockLength, &first, nullptr, nullptr);
    int32_t k = first;
    int32_t lastTouched = first;
    // The first record is flagged even when it starts at or after b, so an empty change still
    // marks its line.
    for (; k < count && (k == first || lines[k].start < b); ++k) {
        lines[k].flags &= uint16_t(~vlLineBuilt);
        lastTouched = k;
    }
    int32_t lineFirst = lastTouched;
    int32_t n = vlLineRangeOf(lines.get(), count, blockLength, &lineFirst, nullptr, nullptr);
    int32_t lineLast = lineFirst + n - 1;
    bool atBoundary = false;
    for (int32_t i = 0; i < count; ++i)
        if (lines[i].start == b) atBoundary = true;
    bool breakEnd = (lines[lineLast].flags & (vlLineParEnd | vlLineBreakEnd)) != 0;
    // A negative length whose b falls on a record start, in a line closed by a paragraph end or
    // line break, flags everything to the last record. Other changes stop at the end of the last
    // line touched.
    int32_t clearTo = length < 0 && atBoundary && breakEnd ? count - 1 : lineLast;
    for (int32_t i = lastTouched; i <= clearTo; ++i) lines[i].flags &= uint16_t(~vlLineBuilt);
    // Searches from the block's first record, so records left unbuilt by earlier changes are
    // included in the returned offset.
    int32_t firstStale = 0;
    while (firstStale < count && (lines[firstStale].flags & vlLineBuilt)) ++firstStale;
    if (firstStale >= count) firstStale = count - 1;
    if (firstStale == 0 && b >= blockLength) {
        // Constructed before the built flag is cleared, so that the change of flag falls within
        // its scope.
        vlBlockEdgesChange edges(doc, block);
        block->flags &= uint16_t(~vlBlockBuilt);
    }
    return block->begin + lines[firstStale].start;
}

// Copies the one character covering offset, which may be several bytes, and returns its byte
// count. A null buffer only counts; no terminator is written. An offset outside the text or a
// block that cannot be loaded gives 0.
int32_t vlGetWordAt(vlDocRef ref, int32_t offset, uint8_t* buffer, int32_t capacity) {
    vlUsing<vlDoc> doc(ref);
    if (offset == -1) offset = vlInsertionOffset(doc.get());
    if (offset < 0 || offset >= doc->textSize) return 0;
    int32_t i = vlFindBlockIndex(doc.get(), offset);
    if (!vlLoadBlock(doc.get(), i)) return 0;
    vlTextBlock block;
    vlGetMemoryRecord(doc->blocks, i, &block);
    vlUsing<uint8_t> text(block.text);
    const int32_t length = text.count();
    int32_t pos = offset - block.begin;
    if (pos < 0 || pos >= length) return 0;
    vlWalkScope scope(doc.get(), offset, false);
    vlStyleWalk* w = &scope.walk;
    auto cls = [&](int32_t at, uint32_t mask) {
        // The class hook and its answer depend on the style, so the walk is moved to each byte
        // before asking.
        vlSetWalkStyle(w, block.begin + at);
        return vlCallHook<vlShCharClass>(w->style, doc.get(), w, text.get(), block.begin, 0,
                                                                         length, at, mask);
    };
    while (pos > 0 && (cls(pos, 0x3000) & 0x3000)) --pos;
    int32_t copied = 0;
    while (pos < length && (!buffer || copied < capacity)) {
        uint32_t k = cls(pos, 0x3800);
        if (buffer) buffer[copied] = text[pos];
        ++copied;
        ++pos;
        // Stops after a trail byte or after a byte that is no lead, middle or trail. A lead and
        // trail pair gives 2, a plain letter gives 1, and a small capacity can end the copy
        // sooner.
        if ((k & 0x1000) || !(k & 0x3800)) break;
    }
    return copied;
}
