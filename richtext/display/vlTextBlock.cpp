/*
 * Keeps a document's characters in a list of blocks, each owning its text bytes, line records and
 * nested references. vlNormalizeBlocks walks that list, merging empty or flagged blocks into their
 * successor and splitting oversized ones where the split hook says, or by force near the length
 * limit. Block records are mostly handled as copies, so a change counts only once it is written
 * back. Text arrives on demand through the load hook, which also converts marked Unicode and
 * translates high characters. The remaining functions work on finished line records: they derive
 * block bounds, the depth of table rows and the position of a selection point.
 */
#include "richtext/display/vlTextBlock.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "richtext/core/vlBlockEdges.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlSubref.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlBreakRules.h"
#include "richtext/display/vlCharClass.h"

namespace {

// The n-th such character in a block's text belongs to the n-th entry of its nestedRefs, so text
// and entries have to be cut and joined together.
constexpr uint8_t kNestedMark = 7;

// Returns a copy: changes to it reach the document only through setBlock, and it goes stale once
// the block is loaded, split or merged.
vlTextBlock blockAt(vlDoc* doc, int32_t index) {
    vlTextBlock b;
    vlGetMemoryRecord(doc->blocks, index, &b);
    return b;
}

void setBlock(vlDoc* doc, int32_t index, const vlTextBlock& b) {
    vlUsing<vlTextBlock> blocks(doc->blocks);
    blocks[index] = b;
}

// Counts the loaded text if there is some; otherwise the length comes from the block's offsets.
int32_t textLength(const vlTextBlock& b) { return b.text ? vlGetMemoryCount(b.text) : b.end - b.begin; }

// Whether the paragraph at the document offset is a table row.
bool inTableRow(vlStyleWalk* walk) { return walk->par && walk->par->table.columnCount != 0; }

// Moves the walk to the position first, so the class comes from the style in force there. Callers
// rely on that side effect: inTableRow answers for the position classAt was last asked about.
uint32_t classAt(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t begin, int32_t length, int32_t pos,
                 uint32_t mask) {
    vlSetWalkStyle(walk, begin + pos);
    return vlCallHook<vlShCharClass>(walk->style, doc, walk, text, begin, 0, length, pos, mask);
}

// First character start at or after `from`, or the length.
int32_t charStartFrom(vlDoc* doc, const vlTextBlock& b, const uint8_t* text, int32_t length, int32_t from,
                      bool skipTables) {
    vlWalkScope scope(doc, b.begin + from, true);
    for (int32_t p = from; p < length; ++p) {
        // Skips continuation bytes, so a split never separates them from the character they belong
        // to. It has to run before the table test, since it is what moves the walk to p.
        if (classAt(doc, &scope.walk, text, b.begin, length, p, 0x3000) & 0x3000) continue;
        if (skipTables && inTableRow(&scope.walk)) continue;
        return p;
    }
    return length;
}

// Calls f(start, end, walk) for each style run of the block's first `length`
// characters, the walk standing at the run.
template <typename F>
void forEachRunOfBlock(vlDoc* doc, const vlTextBlock* block, int32_t length, F f) {
    vlWalkScope scope(doc, block->begin, false);
    int32_t at = 0;
    while (at < length) {
        int32_t runEnd = vlWalkStyleEnd(&scope.walk) - block->begin;
        // A run end that does not advance, or that lies past the block, is replaced by the length:
        // the rest then counts as one run and the loop is sure to end.
        if (runEnd <= at || runEnd > length) runEnd = length;
        f(at, runEnd, &scope.walk);
        at = runEnd;
        vlSetWalkStyle(&scope.walk, block->begin + at);
    }
}

// Disposes the reference array only, not the nested texts its entries stand for; a merge copies
// the entries to the next block before coming here.
void freeBlockMemory(const vlTextBlock& b) {
    vlDisposeMemoryIfAny(b.lines);
    vlDisposeMemoryIfAny(b.text);
    vlDisposeMemoryIfAny(b.nestedRefs);
}

}  // namespace

// --- Blocks ---------------------------------------------------------------------------------

void vlInitTextBlock(vlDoc* doc, int32_t begin, vlMemRef text, vlTextBlock* block, int16_t noText) {
    // The block takes over the text it is given, and its end follows from the byte count. Without
    // text it gets an empty one, unless noText is set: then text stays null, which is what the
    // load hook takes as not yet loaded.
    vlDocMemoryScope scope(doc);
    vlMemGlobals* mem = doc->globals->mem;
    *block = vlTextBlock{};
    block->begin = block->end = begin;
    // State 2 means nothing is left to translate, so vlTranslateHighChars leaves the text alone.
    block->charState = 2;
    if (text) {
        block->text = text;
        block->end = begin + vlGetMemoryCount(text);
    } else if (!noText) {
        block->text = vlNewMemory(mem, 1, 0, 32, 0);
    }
    block->lines = vlNewMemory(mem, sizeof(vlLineRecord), 2, 4, 1);
    {
        // Even a new block has one line, both first and last, followed by the end marker that the
        // line loops stop at.
        vlUsing<vlLineRecord> lines(block->lines);
        lines[0].flags = vlLineLast | vlLineFirst;
        lines[1].flags = vlLineEndMarker;
    }
    if (block->text) vlSetMemoryPurge(block->text, 32, 0);
    vlSetMemoryPurge(block->lines, 64, 0);
    block->nestedRefs = vlNewMemory(mem, sizeof(vlMemRef), 0, 8, 0);
    block->flags = vlBlockNew;
}

// The load comes before the list is put in use and the pointer taken; the rebuild then works on
// the record in place.
vlTextBlock* vlFindTextBlock(vlDoc* doc, int32_t offset, uint16_t* index, vlBlockFind find) {
    int32_t i = vlFindBlockIndex(doc, offset);
    if (find.load) vlLoadBlock(doc, i);
    if (index) *index = uint16_t(i);
    auto* blocks = static_cast<vlTextBlock*>(vlUseMemory(doc->blocks));
    if (find.rebuild) vlRebuildLines(doc, blocks + i, nullptr, find.load ? 1 : 0);
    return blocks + i;
}

void vlMarkSelectPoints(vlDoc* doc) {
    vlUsing<vlSelectPoint> points(doc->selection);
    // Without a selection there is still one point to mark; otherwise there are two for each. A
    // selectCount of 3 marks 6 points, or fewer if the array is shorter.
    int32_t n = doc->selectCount == 0 ? 1 : 2 * doc->selectCount;
    if (n > points.count()) n = points.count();
    for (int32_t i = 0; i < n; ++i) points[i].flags |= vlPointRecompute;
}

void vlMoveNestedRefs(vlTextBlock* first, vlTextBlock* second) {
    // The entries past the first block's marks belong to the second's.
    int32_t have = vlGetMemoryCount(first->nestedRefs);
    // The first block's text must already be cut, as the marks left in it decide what stays. With
    // 5 entries and 2 marks left, 2 stay and 3 move to the front of the second block's. The
    // minimum covers a block with fewer entries than marks.
    int32_t keep = std::min(vlCountCharInBlock(first, kNestedMark), have);
    int32_t k = have - keep;
    if (k <= 0) return;
    std::vector<vlMemRef> moved(static_cast<size_t>(k));
    {
        vlUsing<vlMemRef> refs(first->nestedRefs);
        for (int32_t i = 0; i < k; ++i) moved[size_t(i)] = refs[keep + i];
    }
    vlSetMemoryCount(first->nestedRefs, keep);
    auto* to = static_cast<vlMemRef*>(vlInsertMemory(second->nestedRefs, 0, k));
    for (int32_t i = 0; i < k; ++i) to[i] = moved[size_t(i)];
    vlUnuseMemory(second->nestedRefs);
}

// The block's text must be loaded. A position at either end would leave an empty part, so it is
// refused and the block stays as it was.
void vlSplitBlockAt(vlDoc* doc, int32_t index, int32_t position) {
    vlMarkSelectPoints(doc);
    vlTextBlock old = blockAt(doc, index);
    int32_t length = vlGetMemoryCount(old.text);
    if (position <= 0 || position >= length) return;
    vlMemRef rest;
    {
        vlDocMemoryScope scope(doc);
        rest = vlNewMemory(doc->globals->mem, 1, length - position, 32, 0);
    }
    // What can run out of memory comes before the block changes, so that a
    // failure leaves it whole.
    vlTextBlock added{};
    vlWithErrorFrame(
        doc->globals->mem,
        [&] {
            vlInitTextBlock(doc, old.begin + position, rest, &added, 0);
            // The counts are raised and put back to get the room now: the second block may receive
            // up to all of the old entries, and the block list grows by one.
            int32_t refs = old.nestedRefs ? vlGetMemoryCount(old.nestedRefs) : 0;
            vlSetMemoryCount(added.nestedRefs, refs);
            vlSetMemoryCount(added.nestedRefs, 0);
            int32_t blocks = vlGetMemoryCount(doc->blocks);
            vlSetMemoryCount(doc->blocks, blocks + 1);
            vlSetMemoryCount(doc->blocks, blocks);
        },
        [&](uint16_t) {
            // Once vlInitTextBlock has stored rest in added.text, it goes with the block's other
            // memory; before that nothing owns it and it is disposed by itself.
            if (added.text)
                freeBlockMemory(added);
            else
                vlDisposeMemory(rest);
        });
    {
        vlUsing<uint8_t> from(old.text);
        vlUsing<uint8_t> to(rest);
        std::memcpy(to.get(), from.get() + position, size_t(length - position));
    }
    vlSetMemoryCount(old.text, position);
    old.end = old.begin + position;
    old.textFlags |= vlTextChanged;
    old.flags = vlBlockNew;
    added.flags = vlBlockNew;
    added.textFlags |= vlTextChanged;
    // The second part starts as a rectangle of no height along the old block's bottom edge, until
    // its lines are laid out.
    added.bounds = vlRect{old.bounds.bottom, old.bounds.left, old.bounds.bottom, old.bounds.right};
    // Needs old.text at its new length, so it follows the cut above; it also has to precede the
    // copying of added into the list.
    vlMoveNestedRefs(&old, &added);
    vlDropTextEdges(doc);
    setBlock(doc, index, old);
    auto* slot = static_cast<vlTextBlock*>(vlInsertMemory(doc->blocks, index + 1, 1));
    *slot = added;
    vlUnuseMemory(doc->blocks);
}

bool vlForceSplitBlock(vlDoc* doc, int32_t index) {
    if (!vlLoadBlock(doc, index)) return false;
    vlTextBlock b = blockAt(doc, index);
    int32_t length = vlGetMemoryCount(b.text);
    if (length < 2) return false;
    int32_t at;
    {
        vlUsing<uint8_t> text(b.text);
        at = charStartFrom(doc, b, text.get(), length, length / 2, false);
    }
    // If no character starts in the second half, the plain middle is used. With at least 2 bytes
    // it is 1 or more and below the length, so vlSplitBlockAt accepts it.
    if (at <= 0 || at >= length) at = length / 2;
    vlSplitBlockAt(doc, index, at);
    return true;
}

// Puts the block's content in front of the next block's and removes its entry. A block that is not
// empty must have a successor; the caller sees to that, as only an empty block may be the last one
// here.
static void mergeIntoNext(vlDoc* doc, int32_t index) {
    vlMarkSelectPoints(doc);
    vlDropTextEdges(doc);
    vlTextBlock b = blockAt(doc, index);
    if (b.end > b.begin) {
        vlLoadBlock(doc, index);
        vlLoadBlock(doc, index + 1);
        // Loading changes the record in the list, so the copy is read again; writing on with the
        // older one would lose the text reference.
        b = blockAt(doc, index);
        vlTextBlock next = blockAt(doc, index + 1);
        b.textFlags |= vlTextChanged;
        next.textFlags |= vlTextChanged;
        // Only the start moves: the next block keeps its end and so covers both ranges.
        next.begin = b.begin;
        vlUnionRect(&next.bounds, &b.bounds, &next.bounds);
        // The next block's nested texts stay with their marks: this block's
        // marks without an entry get empty places in front of them.
        std::vector<vlMemRef> moved;
        if (b.nestedRefs) {
            moved = vlSubrefPlaces(&b);
            // With no entries in the next block there is nothing to keep in step, so the empty
            // places added for marks without an entry are dropped again.
            if (!next.nestedRefs || vlGetMemoryCount(next.nestedRefs) == 0)
                moved.resize(size_t(vlGetMemoryCount(b.nestedRefs)));
        }
        // Room for the moved references first: a failure then leaves both blocks whole.
        if (int32_t refs = int32_t(moved.size()); refs > 0 && next.nestedRefs) {
            int32_t have = vlGetMemoryCount(next.nestedRefs);
            vlSetMemoryCount(next.nestedRefs, have + refs);
            vlSetMemoryCount(next.nestedRefs, have);
        }
        if (b.text && next.text) {
            int32_t n = vlGetMemoryCount(b.text);
            auto* at = static_cast<uint8_t*>(vlInsertMemory(next.text, 0, n));
            {
                vlUsing<uint8_t> from(b.text);
                std::memcpy(at, from.get(), size_t(n));
            }
            vlUnuseMemory(next.text);
        }
        if (int32_t refs = int32_t(moved.size()); refs > 0 && next.nestedRefs) {
            auto* at = static_cast<vlMemRef*>(vlInsertMemory(next.nestedRefs, 0, refs));
            std::copy(moved.begin(), moved.end(), at);
            vlUnuseMemory(next.nestedRefs);
        }
        next.flags = vlBlockNew;
        setBlock(doc, index + 1, next);
    } else if (index + 1 < vlGetMemoryCount(doc->blocks)) {
        vlTextBlock next = blockAt(doc, index + 1);
        next.begin = b.begin;
        setBlock(doc, index + 1, next);
    }
    freeBlockMemory(b);
    vlDeleteMemory(doc->blocks, index, 1);
    // The block that moved into this index is laid out as new. After an empty last block is
    // removed there is none.
    if (index < vlGetMemoryCount(doc->blocks)) {
        vlTextBlock taking = blockAt(doc, index);
        taking.flags = vlBlockNew;
        setBlock(doc, index, taking);
    }
}

bool vlNormalizeBlocks(vlDoc* doc) {
    bool changed = false;
    // A size of zero or less falls back to 4096 bytes.
    int32_t blockSize = doc->globals->blockSize > 0 ? doc->globals->blockSize : 4096;
    int32_t i = 0;
    while (i < vlGetMemoryCount(doc->blocks)) {
        int32_t count = vlGetMemoryCount(doc->blocks);
        vlTextBlock b = blockAt(doc, i);
        // Blocks after the first change are flagged to move, as the lines above them may now take
        // a different height.
        if (changed) {
            b.flags |= vlBlockNeedsMove;
            setBlock(doc, i, b);
        }
        int32_t length = b.end - b.begin;
        bool flaggedMerge = (b.flags & vlBlockMergeNext) && i + 1 < count;
        if ((length == 0 || flaggedMerge) && count > 1) {
            mergeIntoNext(doc, i);
            changed = true;
            // The index stays: the block now standing here has not been checked in its new shape
            // and may be empty or too long itself.
            continue;
        }
        if (length > blockSize) {
            vlLoadBlock(doc, i);
            b = blockAt(doc, i);
            b.textFlags |= vlTextChanged;
            setBlock(doc, i, b);
            // The hook gets the copy read after loading, and the result is checked against the
            // bytes really there, not against the offset range.
            int32_t p = vlCallHook<vlGhSplitBlock>(doc, &b);
            int32_t have = textLength(b);
            if (p > 0 && p < have) {
                vlSplitBlockAt(doc, i, p);
                changed = true;
                // Steps over both halves, so neither is measured again in this pass.
                i += 2;
                continue;
            }
            // No place the rule accepts: a block must still never outgrow its
            // 16-bit line positions.
            if (have > vlMaxBlockLength - blockSize && vlForceSplitBlock(doc, i)) {
                changed = true;
                i += 2;
                continue;
            }
        }
        ++i;
    }
    doc->insertedCount = 0;
    if (changed) vlCompactMemory(doc->blocks);
    return changed;
}

// --- Split rule -------------------------------------------------------------------------------

int32_t vlFindSplitPoint(vlDoc* doc, const vlTextBlock* block, vlStyleWalk* walk, int32_t start, int32_t count,
                         uint32_t mask) {
    if (!block->text) return 0;
    vlUsing<uint8_t> text(block->text);
    int32_t length = text.count();
    int32_t end = start + count;
    if (end > length) end = length;
    for (int32_t p = start; p < end; ++p) {
        if (!(classAt(doc, walk, text.get(), block->begin, length, p, mask) & mask)) continue;
        // A paragraph end may be used inside a table, since it lies between rows; any other break
        // there would cut a row in two, so the search gives up.
        if (mask != vlClsParEnd && inTableRow(walk)) return -1;
        int32_t q = p + 1;
        while (q < end && (classAt(doc, walk, text.get(), block->begin, length, q, 0x3000) & 0x3000)) ++q;
        // The split has to leave something after it within the searched range; a match at its very
        // end counts as none.
        if (q >= end) return 0;
        return q;
    }
    return 0;
}

int32_t vlDefaultSplitBlockProc(vlDoc* doc, vlTextBlock* block) {
    if (!block->text && vlGetHook<vlGhLoadBlock>(doc)) vlCallHook<vlGhLoadBlock>(doc, block);
    if (!block->text) return 0;
    int32_t length = vlGetMemoryCount(block->text);
    // The searches widen step by step. For 4000 bytes q is 1000 and h 500: a paragraph end is
    // sought in 1500 to 2999, then in 1000 to 2999, then a break in 1500 to 2999. Last comes any
    // character start outside a table row from 2000 on.
    int32_t q = length / 4, h = q / 2;
    vlWalkScope scope(doc, block->begin, true);
    int32_t p = vlFindSplitPoint(doc, block, &scope.walk, q + h, 2 * q - h, vlClsParEnd);
    if (p > 0) return p;
    p = vlFindSplitPoint(doc, block, &scope.walk, q, 2 * q, vlClsParEnd);
    if (p > 0) return p;
    p = vlFindSplitPoint(doc, block, &scope.walk, q + h, 2 * q - h, vlClsBreak);
    // A break inside a table row ends the search with 0, without trying the plain character starts
    // below.
    if (p < 0) return 0;
    if (p > 0) return p;
    vlUsing<uint8_t> text(block->text);
    for (int32_t at = length / 2; at < length; ++at) {
        if (classAt(doc, &scope.walk, text.get(), block->begin, length, at, 0x3000) & 0x3000) continue;
        if (inTableRow(&scope.walk)) continue;
        return at;
    }
    return 0;
}

// --- Loading and translating -------------------------------------------------------------------

void vlDefaultLoadBlockProc(vlDoc* doc, vlTextBlock* block) {
    if (!doc->fileProc || !doc->fileRef || block->text) return;
    int32_t length = block->end - block->begin + ((block->textFlags & vlTextExtraByte) ? 1 : 0);
    if (length < 0) return;
    vlMemRef text;
    {
        vlDocMemoryScope scope(doc);
        text = vlNewMemory(doc->globals->mem, 1, length, 32, 0);
    }
    int32_t position = block->filePos, want = length;
    int32_t result;
    {
        vlUsing<uint8_t> bytes(text);
        result = doc->fileProc(bytes.get(), vlIoBytes, &position, &want, doc->fileRef);
    }
    // A failed read leaves block->text null, so callers can tell that the block is still not
    // loaded.
    if (result != 0) {
        vlDisposeMemory(text);
        return;
    }
    block->text = text;
    uint16_t first = 0;
    if (length >= 2) {
        vlUsing<uint8_t> bytes(text);
        std::memcpy(&first, bytes.get(), 2);
    }
    // Conversion comes first, because the translation below works on single bytes. A byte order
    // mark is recognised in either order.
    if (first == 0xFFFE || first == 0xFEFF) vlConvertBlockFromUnicode(block, doc);
    if (block->charState != 2 && !(block->textFlags & vlTextExtraByte)) vlTranslateHighChars(doc, block);
}

void vlTranslateHighChars(vlDoc* doc, vlTextBlock* block) {
    if ((!doc->translate[0] && !doc->translate[1]) || !block->text || block->charState == 2) return;
    vlUsing<uint8_t> text(block->text);
    int32_t length = text.count();
    vlWalkScope scope(doc, block->begin, false);
    for (int32_t i = 0; i < length; ++i) {
        if (text[i] < 128) continue;
        vlSetWalkStyle(&scope.walk, block->begin + i);
        // The table depends on the font at each character, so the walk follows every high byte.
        // Tables hold entries for 128 to 255 only: byte 200 reads entry 72, and a zero entry
        // becomes the default character.
        vlMemRef table = scope.walk.font->charSet == 2 ? doc->translate[1] : doc->translate[0];
        if (!table || vlGetMemoryCount(table) < 128) continue;
        uint8_t entry;
        vlGetMemoryRecord(table, text[i] - 128, &entry);
        text[i] = entry != 0 ? entry : doc->globals->defaultChar;
    }
    // Marks the text as done, so a second call cannot translate bytes that are already translated.
    block->charState = 2;
}

// Afterwards the text memory has 2-byte elements, so its count gives units rather than bytes. Text
// that already starts with a byte order mark is only put in order, not converted again.
void vlConvertBlockToUnicode(vlTextBlock* block, vlDoc* doc) {
    if (!block->text) return;
    int32_t bytes = vlGetMemoryByteSize(block->text);
    if (bytes == 0) return;
    vlMemRef wide;
    {
        vlDocMemoryScope scope(doc);
        wide = vlNewMemory(doc->globals->mem, 2, 0, 128, 0);
    }
    uint16_t first = 0;
    if (bytes >= 2) {
        vlUsing<uint8_t> text(block->text);
        std::memcpy(&first, text.get(), 2);
    }
    if (first == 0xFFFE || first == 0xFEFF) {
        int32_t units = bytes / 2;
        std::vector<uint16_t> u(static_cast<size_t>(units));
        {
            vlUsing<uint8_t> text(block->text);
            std::memcpy(u.data(), text.get(), size_t(units) * 2);
        }
        units = vlFixUnicodeByteOrder(u.data(), units, false);
        vlSetMemoryCount(wide, units);
        vlUsing<uint16_t> w(wide);
        std::memcpy(w.get(), u.data(), size_t(units) * 2);
    } else {
        // Room for one unit per byte is made first; the count is cut to what the style hooks
        // really wrote once all runs are done.
        vlSetMemoryCount(wide, bytes);
        int32_t written = 0;
        vlUsing<uint8_t> text(block->text);
        {
            vlUsing<uint16_t> w(wide);
            forEachRunOfBlock(doc, block, bytes, [&](int32_t at, int32_t end, vlStyleWalk* walk) {
                int32_t n =
                    vlCallHook<vlShToUnicode>(walk->style, text.get() + at, w.get() + written, walk->font, end - at);
                written += n > 0 ? n : 0;
            });
        }
        vlSetMemoryCount(wide, written);
    }
    vlDisposeMemory(block->text);
    block->text = wide;
}

void vlConvertBlockFromUnicode(vlTextBlock* block, vlDoc* doc) {
    if (!block->text) return;
    int32_t bytes = vlGetMemoryByteSize(block->text);
    if (bytes < 2) return;
    std::vector<uint16_t> u(static_cast<size_t>(bytes / 2));
    {
        vlUsing<uint8_t> text(block->text);
        std::memcpy(u.data(), text.get(), u.size() * 2);
    }
    // Text without a byte order mark is taken to be bytes already and left untouched.
    if (u[0] != 0xFFFE && u[0] != 0xFEFF) return;
    int32_t units = vlFixUnicodeByteOrder(u.data(), int32_t(u.size()), false);
    std::vector<uint8_t> out(size_t(units) + 1);
    int32_t stored = 0;
    // Styles are looked up by unit: unit k has the style at block->begin + k, whatever number of
    // bytes the units before it produced.
    forEachRunOfBlock(doc, block, units, [&](int32_t at, int32_t end, vlStyleWalk* walk) {
        int32_t n = vlCallHook<vlShFromUnicode>(walk->style, u.data() + at, out.data() + stored, walk->font, end - at);
        stored += n > 0 ? n : 0;
    });
    vlMemRef bytesRef;
    {
        vlDocMemoryScope scope(doc);
        bytesRef = vlNewMemory(doc->globals->mem, 1, stored, 32, 0);
    }
    {
        vlUsing<uint8_t> b(bytesRef);
        if (stored > 0) std::memcpy(b.get(), out.data(), size_t(stored));
    }
    vlDisposeMemory(block->text);
    block->text = bytesRef;
}

// --- Bounds -------------------------------------------------------------------------------------

void vlAddLineToBounds(const vlLineRecord* line, vlRect* rect) {
    // A cell line reaches down by its rowDepth, so a short cell still counts with the full height
    // of its row.
    vlRect r = line->rect;
    r.bottom += line->rowDepth;
    vlUnionRectKeepThin(rect, &r, rect);
}

// Mirrored line rectangles are written back in place, so a second call on the same lines would
// mirror them once more.
void vlRecomputeBlockBounds(vlDoc* doc, vlTextBlock* block) {
    vlRect page{0, 0, 0, 0};
    if (doc->page && vlGetMemoryCount(doc->page) > 0) vlGetMemoryRecord(doc->page, 0, &page);
    if (block->flags & vlBlockRebuildFully) {
        // Mirrors the old bounds within the page: on a page from 0 to 600, bounds of 50 to 200
        // become 400 to 550.
        int32_t left = page.left + page.right - block->bounds.right;
        int32_t right = page.left + page.right - block->bounds.left;
        block->bounds.left = left;
        block->bounds.right = right;
    } else {
        block->bounds.left = block->bounds.right;
        vlUsing<vlLineRecord> lines(block->lines);
        int32_t n = 0;
        while (n < lines.count() && lines[n].flags != vlLineEndMarker) ++n;
        int32_t first = 0;
        while (first < n) {
            int32_t last = first;
            while (last + 1 < n && !(lines[last].flags & vlLineLast)) ++last;
            // Lines of paragraphs that follow the system's direction change sides with it.
            int16_t direction;
            {
                vlParInfo* par = vlUseParAtOffset(doc, block->begin + lines[first].start);
                direction = vlParDirectionWord(par);
                vlUnuseMemory(doc->pars);
            }
            for (int32_t k = first; k <= last; ++k) {
                if (direction == 0 && page.right > page.left) vlMirrorRectH(&page, &lines[k].rect);
                vlAddLineToBounds(&lines[k], &block->bounds);
            }
            first = last + 1;
        }
    }
    block->flags &= uint16_t(~vlBlockBounds);
}

// Gives each line record of a table row the distance from its bottom to where the next line of its
// cell starts, or to the row's bottom for the cell's last line. Other paragraphs are skipped.
void vlSetRowDepths(vlDoc* doc, vlTextBlock* block) {
    vlUsing<vlLineRecord> lines(block->lines);
    int32_t n = 0;
    while (n < lines.count() && lines[n].flags != vlLineEndMarker) ++n;
    int32_t i = 0;
    while (i < n) {
        // The line starting at i: is its paragraph a table row?
        bool row;
        {
            vlParInfo* par = vlUseParAtOffset(doc, block->begin + lines[i].start);
            row = par->table.columnCount != 0;
            vlUnuseMemory(doc->pars);
        }
        int32_t lineEnd = i;
        while (lineEnd < n && !(lines[lineEnd].flags & vlLineLast)) ++lineEnd;
        if (!row) {
            i = lineEnd + 1;
            continue;
        }
        int32_t rowEnd = i;
        while (rowEnd < n && !(lines[rowEnd].flags & vlLineParEnd)) ++rowEnd;
        // A row whose paragraph end is not among these lines is taken to end with the last one.
        if (rowEnd >= n) rowEnd = n - 1;
        vlRect r = lines[i].rect;
        // An empty cell's line has no width but still reaches down.
        for (int32_t k = i + 1; k <= rowEnd; ++k) vlUnionRectKeepThin(&r, &lines[k].rect, &r);
        int32_t k = i;
        while (k <= rowEnd) {
            int32_t g = k;
            while (g < rowEnd && !(lines[g].flags & (vlLineLast | vlLineTab))) ++g;
            // With a row bottom of 100, a line ending at 40 above one starting at 42 gets depth 2,
            // and the cell's last line ending at 70 gets 30.
            int32_t target = (lines[g].flags & (vlLineParEnd | vlLineTab)) || g + 1 >= n ? r.bottom : lines[g + 1].rect.top;
            for (int32_t s = k; s <= g; ++s) {
                lines[s].rowDepth = int16_t(target - lines[s].rect.bottom);
                // lastLine is a separate copy of a line record and has to be kept equal to the one
                // in the array.
                if (lines[s].start == block->lastLine.start) block->lastLine.rowDepth = lines[s].rowDepth;
            }
            k = g + 1;
        }
        i = rowEnd + 1;
    }
}

int32_t vlGetSelectPointPos(vlDoc*, const vlTextBlock* block, const vlSelectPoint* point, vlRect* lineRect,
                            int16_t* baseline) {
    vlUsing<vlLineRecord> lines(block->lines);
    int32_t n = lines.count();
    // An index past the records, as after lines were rebuilt shorter, falls back to the first
    // record.
    int32_t at = point->lineIndex < n ? point->lineIndex : 0;
    if (n == 0) return 0;
    const vlLineRecord& seg = lines[at];
    if (lineRect) {
        // A line may consist of several records; the rectangle runs from its first to its last,
        // while baseline and result come from the point's own record.
        int32_t first = at, last = at;
        while (first > 0 && !(lines[first].flags & vlLineFirst)) --first;
        while (last + 1 < n && !(lines[last].flags & vlLineLast) && lines[last + 1].flags != vlLineEndMarker) ++last;
        *lineRect = vlRect{lines[first].rect.top, lines[first].rect.left, lines[last].rect.bottom, lines[last].rect.right};
    }
    if (baseline) *baseline = seg.baseline;
    return seg.rect.left + point->caretH;
}
