/*
 * Carries out insertions and deletions in the text and redraws what changed. Typed bytes may wait
 * in the typing buffer; when they do not, what already waits is flushed ahead of them, so
 * keystrokes keep their order. Data replaces the selection when no offset is given, goes into the
 * blocks in pieces and ends with normalizing and a redraw. Deletion also flushes first, then
 * removes a list of ranges and leaves an insertion point.
 */
#include "richtext/display/vlTextEdit.h"

#include <algorithm>
#include <vector>

#include "richtext/core/vlError.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlServices.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCharLocs.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlParLayout.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlSubrefLayout.h"
#include "richtext/display/vlTable.h"
#include "richtext/display/vlTextBlock.h"
#include "richtext/display/vlTextInsert.h"
#include "richtext/display/vlTypedDraw.h"
#include "richtext/display/vlTyping.h"

namespace {

constexpr uint32_t kRefusingAttrs = vlAttrNoTyping | vlAttrInactive | vlAttrHidden;

void clearLineEndFlag(vlDoc* doc) {
    vlUsing<vlSelectPoint> points(doc->selection);
    if (points.count() > 0) points[0].flags &= uint16_t(~vlPointLineEnd);
}

// Data bytes go in, in pieces of at most the block size; returns where the
// redraw begins.
int32_t insertData(vlDoc* doc, const uint8_t* bytes, int32_t length, int32_t at, int16_t insertMode,
                   vlDrawMode* drawMode, int32_t* redrawEnd) {
    int32_t piece = doc->globals->blockSize > 0 ? doc->globals->blockSize : 4096;
    // Typing mode is kept only if the bytes fit one piece, because a single insertion then reports
    // the changed lines; longer input is drawn offscreen.
    if (*drawMode == vlDrawTyping && length > piece) *drawMode = vlDrawOffscreen;
    if (*drawMode == vlDrawTyping) {
        vlLineChange change{};
        vlInsertInBlock(doc, bytes, length, at, &change, insertMode);
        *drawMode = (change.flags & vlChangeTypedOnly) ? vlDrawPlain : vlDrawOffscreen;
        *redrawEnd = change.end;
        return change.begin;
    }
    if (length > piece) vlFlushCharLocCache(doc);
    int32_t done = 0;
    vlWithErrorFrame(
        doc->globals->mem,
        [&] {
            // With pieces of 4096, 10000 bytes go in as 4096, 4096 and 1808. Normalizing runs
            // between the pieces; after the last one it is left to vlInsertText.
            while (done < length) {
                int32_t n = std::min(length - done, piece);
                vlInsertInBlock(doc, bytes + done, n, at + done, nullptr, insertMode);
                done += n;
                if (done < length) vlNormalizeAfterEdit(doc);
            }
        },
        [&](uint16_t) {
            // The pieces that went in come out again.
            while (done > 0) {
                // A call may remove less than asked and reports through end how far it got, so
                // this repeats until done is 0 and gives up when nothing more goes.
                int32_t end = at + done;
                vlDeleteInBlock(doc, at, &end, nullptr);
                if (end <= at) break;
                done -= end - at;
            }
        });
    // One more than the 256 that vlInsertText tests against, so the text is considered for
    // normalizing. The range 0 to -1 stands for the whole text.
    doc->insertedCount = 257;
    *redrawEnd = -1;
    return 0;
}

}  // namespace

bool vlRefusesTyping(const vlDoc* doc) {
    return (doc->attributes & kRefusingAttrs) || (doc->docFlags & vlDocMouseSelecting);
}

void vlRedrawChange(vlDoc* doc, int32_t begin, int32_t end, vlDrawMode drawMode) {
    // A change inside a nested text changes the size of its mark.
    if (doc->currentSubref) {
        // Comes before the test for vlDrawNone, since the mark's size has changed even when
        // nothing is to be drawn.
        vlRefreshSubrefMarks(doc, drawMode);
        return;
    }
    if (drawMode == vlDrawNone) return;
    // Only the changed lines are drawn again; a typed key must not repaint
    // the whole text.
    vlRedrawRange(doc, nullptr, std::max(begin, 0), end, nullptr, nullptr, drawMode, true);
}

void vlRefreshNestedMarker(vlDoc* doc, int32_t offset, bool draw) {
    offset = vlResolveOffset(doc, offset);
    int32_t index = vlFindBlockIndex(doc, offset);
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        blocks[index].flags |= vlBlockRebuild;
        vlMarkChangedLines(doc, &blocks[index], offset, 2);
    }
    vlLineChange change{};
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        // The range starts as everything from the block's beginning to the text's end; what it
        // holds after the rebuild is redrawn.
        change = vlLineChange{0, blocks[index].begin, doc->textSize, -1, -1};
        vlRebuildLines(doc, &blocks[index], &change, 1);
    }
    if (draw) vlRedrawChange(doc, change.begin, change.end, vlDrawOffscreen);
}

int32_t vlFlushTypingIn(vlDoc* doc) {
    int32_t n = vlGetMemoryCount(doc->typingBuffer);
    if (n == 0) {
        doc->typingDrawMode = vlDrawNone;
        return 0;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    {
        vlUsing<uint8_t> buffer(doc->typingBuffer);
        std::copy(buffer.get(), buffer.get() + n, bytes.begin());
    }
    vlDrawMode drawMode = doc->typingDrawMode;
    // Emptied before inserting, since the insertion flushes the buffer
    // itself.  An insertion refused whole puts the typed bytes back (the
    // buffer keeps its room, so that needs no allocation): nothing typed is
    // lost.  One that failed after its text went in (laying out or drawing)
    // has them in the text already.
    vlSetMemoryCount(doc->typingBuffer, 0);
    doc->typingDrawMode = vlDrawNone;
    const int32_t sizeBefore = doc->textSize;
    try {
        // vlInsertModeNow keeps the bytes from being buffered again, and the flush inside this
        // call finds the buffer empty, which ends the recursion.
        vlInsertText(doc->self, bytes.data(), n, -1, vlInsertModeNow, 0, drawMode);
    } catch (...) {
        // A changed size means the bytes are in the text already; putting them back would insert
        // them twice at the next flush.
        if (doc->textSize != sizeBefore) throw;
        vlSetMemoryCount(doc->typingBuffer, n);
        vlUsing<uint8_t> buffer(doc->typingBuffer);
        std::copy(bytes.begin(), bytes.end(), buffer.get());
        doc->typingDrawMode = drawMode;
        throw;
    }
    return 1;
}

int32_t vlFlushTyping(vlDocRef ref) {
    vlUsing<vlDoc> doc(ref);
    return vlFlushTypingIn(doc.get());
}

bool vlDeleteRanges(vlDoc* doc, const vlSelectPair* range, vlDrawMode drawMode) {
    // Tabs and CRs between table cells survive a deletion across cells.
    vlMemRef pairs = vlGetTableDeleteRanges(doc, range);
    if (!pairs) return false;
    std::vector<vlSelectPair> list;
    {
        vlUsing<vlSelectPair> p(pairs);
        list.assign(p.get(), p.get() + p.count());
    }
    vlDisposeMemory(pairs);
    vlHideSelectionIfShown(doc, drawMode);
    vlSetMemoryCount(doc->selection, 2);
    {
        vlUsing<vlSelectPoint> points(doc->selection);
        points[0].flags |= vlPointRecompute;
        // Two equal points make the selection empty; its place is set after the deletions, when
        // the offset is known.
        points[1] = points[0];
    }
    doc->caretPoint = vlPoint{0, 0};
    doc->selectCount = 0;
    int32_t deleted = 0;
    int32_t insertion = -1;
    for (const vlSelectPair& pair : list) {
        // Ranges past the text are clipped; a call that deletes nothing ends
        // the range.
        int32_t b = std::clamp(std::min(pair.begin, pair.end), 0, doc->textSize + deleted);
        int32_t e = std::clamp(std::max(pair.begin, pair.end), 0, doc->textSize + deleted);
        // Pairs hold offsets from before the deletion and must ascend for deleted to translate
        // them. In a text of 20, pairs 2 to 5 and 8 to 10 remove 3 first, then 2 from offset 5;
        // the upper bound is still 17 + 3 = 20. The insertion point ends at the smallest begin, 2.
        int32_t begin = b - deleted;
        int32_t remaining = e - b;
        insertion = insertion < 0 ? begin : std::min(insertion, begin);
        // A call may stop short of the end asked for. The rest has then moved down to begin, so
        // the loop goes on at the same place.
        while (remaining > 0) {
            int32_t end = begin + remaining;
            vlDeleteInBlock(doc, begin, &end, nullptr);
            int32_t gone = end - begin;
            if (gone <= 0) break;
            remaining -= gone;
            deleted += gone;
        }
    }
    if (insertion >= 0) vlSetInsertOffset(doc, insertion);
    if (doc->selectCount == 0) doc->anchorOffset = vlInsertionOffset(doc);
    vlRedrawChange(doc, 0, -1, vlFullRedrawMode(drawMode));
    return true;
}

void vlDeleteText(vlDocRef ref, const vlSelectPair* range, vlDrawMode drawMode) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    vlFlushTypingIn(doc);
    // Counted here because vlDeleteRanges leaves the counter alone; it rises even if nothing is
    // deleted.
    ++doc->changeCount;
    vlDeleteRanges(doc, range, vlFullRedrawMode(drawMode));
}

int32_t vlInsertText(vlDocRef ref, const uint8_t* bytes, int32_t length, int32_t offset, int16_t insertMode,
                     uint16_t modifiers, vlDrawMode drawMode) {
    if (length <= 0 || !bytes) return 0;
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    const bool typing = insertMode == vlInsertModeTyping || insertMode == vlInsertModeHeld ||
                        insertMode == vlInsertModeNow;
    if (typing) {
        if (vlRefusesTyping(doc)) return 0;
        // Held bytes wait, typed ones wait if the hook says so, and vlInsertModeNow never does. An
        // editing key, a modifier or vlDrawNone sends the bytes on at once.
        bool waiting = insertMode == vlInsertModeHeld;
        if (insertMode == vlInsertModeTyping && vlGetHook<vlGhTypeAhead>(doc))
            waiting = vlCallHook<vlGhTypeAhead>(doc, bytes, length) != 0;
        if (waiting && vlHasEditKey(doc, bytes, length)) waiting = false;
        if (waiting && drawMode != vlDrawNone && modifiers == 0) {
            int32_t n = vlGetMemoryCount(doc->typingBuffer);
            auto* to = static_cast<uint8_t*>(vlAppendMemory(doc->typingBuffer, length, 0));
            std::copy(bytes, bytes + length, to);
            vlUnuseMemory(doc->typingBuffer);
            // The first bytes to wait set the draw mode for the whole buffer.
            if (n == 0 || doc->typingDrawMode == vlDrawNone) doc->typingDrawMode = drawMode;
            return 0;
        }
        int32_t flushed = vlFlushTypingIn(doc);
        if (!(modifiers & 1)) vlHideSelectionIfShown(doc, drawMode);
        if (offset != -1) vlSetInsertOffset(doc, vlResolveOffset(doc, offset));
        vlTypeText(doc, bytes, length, modifiers, drawMode);
        vlCheckPageCount(doc, drawMode);
        return drawMode != vlDrawNone || flushed != 0;
    }
    vlFlushTypingIn(doc);
    if (drawMode != vlDrawNone && !(doc->attributes & (vlAttrInactive | vlAttrHidden)))
        vlHideSelectionIfShown(doc, drawMode);
    clearLineEndFlag(doc);
    ++doc->changeCount;
    int32_t at;
    if (offset == -1) {
        // The deletion comes first because the insertion offset read next depends on it. An
        // explicit offset leaves the selected text in place.
        if (doc->selectCount > 0) vlDeleteRanges(doc, nullptr, vlDrawNone);
        at = vlInsertionOffset(doc);
    } else {
        at = vlResolveOffset(doc, offset);
    }
    int32_t redrawEnd = -1;
    int32_t from = insertData(doc, bytes, length, at, insertMode, &drawMode, &redrawEnd);
    // Normalizing that reports a change makes the range from insertData out of date, so the redraw
    // is widened to the whole text.
    if (doc->insertedCount > 256 && !(doc->docFlags & vlDocNoNormalize) && vlNormalizeAfterEdit(doc)) {
        from = 0;
        redrawEnd = -1;
    }
    vlRedrawChange(doc, from, redrawEnd, drawMode);
    vlCheckPageCount(doc, drawMode);
    return drawMode != vlDrawNone;
}
