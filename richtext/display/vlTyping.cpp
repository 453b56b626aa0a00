/*
 * Turns typed bytes into insertions, deletions and caret moves. vlTypeText cuts its input into
 * runs of ordinary characters, editing keys and, with smart typing, quotes; a waiting run goes in
 * through vlInsertTypedRun before vlDoEditKey acts, so a key works on the text typed ahead of it.
 * Deleting keys take their range from vlKeyDeletionRange, which finds the neighbouring caret stop
 * with vlMoveCaretBy and vlStepOffset. Moves by line, and extensions that are drawn, are carried
 * out as mouse gestures at a computed point. The document's selection points, selectCount and
 * anchorOffset carry the position from one step to the next.
 */
#include "richtext/display/vlTyping.h"

#include <algorithm>
#include <vector>

#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlLineRange.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/display/vlParLayout.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTable.h"
#include "richtext/display/vlTextBlock.h"
#include "richtext/display/vlTextEdit.h"
#include "richtext/display/vlTextInsert.h"
#include "richtext/display/vlTypedDraw.h"

namespace {

constexpr uint32_t kQuoteClasses = 0x3C000000;
// An offset whose class has either bit is no caret stop, so vlStepOffset goes on past it.
constexpr uint32_t kContinuation = 0x3000;

void clearLineEnd(vlDoc* doc) {
    vlUsing<vlSelectPoint> points(doc->selection);
    points[0].flags &= uint16_t(~vlPointLineEnd);
}

// The lowest and highest offsets of the selection.
void selectionEnds(vlDoc* doc, int32_t* lo, int32_t* hi) { vlGetSelection(doc->self, lo, hi); }

// The offset of the selection's moving end (the end that is not the anchor).
int32_t movingOffset(vlDoc* doc, uint16_t modifiers, int32_t direction) {
    vlUsing<vlSelectPoint> points(doc->selection);
    if (doc->selectCount == 0) return points[0].offset;
    // The points lie in pairs, two for each range, so with three ranges the last one is at indexes
    // 4 and 5.
    int32_t last = 2 * doc->selectCount - 1;
    int32_t first = last - 1;
    bool endMoves = ((modifiers & vlSelKeyboard) && points[0].offset >= doc->anchorOffset) || direction > 0;
    // When extending, the end that lies on the anchor is the fixed one: with the anchor at 10 and
    // points at 4 and 10 the result is 4. If neither end is on the anchor, the side is chosen as
    // for a plain move.
    if (modifiers & vlSelExtend) {
        if (points[first].offset == doc->anchorOffset) return points[last].offset;
        if (points[last].offset == doc->anchorOffset) return points[first].offset;
    }
    return endMoves ? std::max(points[first].offset, points[last].offset)
                    : std::min(points[first].offset, points[last].offset);
}

// The window point of a document point.
vlPoint toWindowPoint(vlDoc* doc, vlPoint p) {
    // The scroll comes off and the device origin goes on before scaling, since the scale applies
    // to the sum: v 500 with scroll 200 and origin 10 gives 310, which is then scaled.
    const vlPoint scroll = vlDrawScroll(doc);
    vlPoint w{p.v - scroll.v + doc->device.originV, p.h - scroll.h + doc->device.originH};
    if (doc->device.scale.factor != 0) vlScalePoint(&doc->device.scale, nullptr, &w);
    return w;
}

// Plays a whole mouse gesture at one point, the first verb and then the release, so that the
// selection is both started and finished there.
void dragTo(vlDoc* doc, vlPoint docPoint, int16_t firstVerb, uint16_t modifiers) {
    vlPoint w = toWindowPoint(doc, docPoint);
    vlDragSelect(doc->self, w, firstVerb, modifiers, 0, 0);
    vlDragSelect(doc->self, w, vlMouseUp, modifiers, 0, 0);
}

// Deletes [begin, end) block by block as a key does; returns the changed
// range for the redraw.
void deleteForKey(vlDoc* doc, int32_t begin, int32_t end, vlDrawMode drawMode) {
    int32_t from = begin, to = begin;
    int32_t remaining = end - begin;
    while (remaining > 0) {
        // stop goes in as the wanted end and comes back as the end of what was deleted. begin
        // stays put because the text after it moves down: for 10 to 16, a stop returned as 13
        // leaves 3 bytes, and the next call asks for 10 to 13.
        int32_t stop = begin + remaining;
        vlLineChange change{};
        int32_t redraw = vlDeleteInBlock(doc, begin, &stop, drawMode ? &change : nullptr);
        int32_t gone = stop - begin;
        if (gone <= 0) break;
        remaining -= gone;
        // The redraw range grows to cover the changes of all passes. Without a draw mode no change
        // record was asked for, so the returned offset and the text's end serve instead.
        from = std::min(from, drawMode ? change.begin : redraw);
        to = std::max(to, drawMode ? change.end : doc->textSize);
    }
    vlRedrawChange(doc, from, to, vlFullRedrawMode(drawMode));
}

}  // namespace

bool vlSkippedHiddenAt(vlDoc* doc, int32_t offset) {
    if (!(doc->attributes & vlAttrSkipHidden) || offset < 0 || offset >= doc->textSize) return false;
    vlStyleInfo* style = vlUseStyleAtOffset(doc, offset);
    bool hidden = style->attr[vlWordHidden] != 0;
    vlUnuseMemory(doc->styles);
    return hidden;
}

bool vlKeyDeletionRange(vlDoc* doc, vlDeletingKey key, int32_t* begin, int32_t* end) {
    const bool back = key == vlKeyBackspace;
    const int32_t p = vlInsertionOffset(doc);
    if ((back && p == 0) || (!back && p >= doc->textSize)) return false;
    // With no draw mode the call reports the next stop without moving there, and a character of
    // several bytes is taken whole: backspace at 7, where 6 is a continuation byte, reaches 5 and
    // the range becomes 5 to 7.
    int32_t neighbour = vlMoveCaretBy(doc, back ? -1 : 1, 0, vlDrawNone);
    *begin = std::min(p, neighbour);
    *end = std::max(p, neighbour);
    // The offset tested is that of the byte beside the caret. Since vlStepOffset passes over
    // skipped hidden text, going on here would delete that text together with the visible
    // character beyond it.
    if (*begin == *end || vlSkippedHiddenAt(doc, back ? p - 1 : p)) return false;
    // Never across a cell's separator.
    vlClampToTableCell(doc, *begin, end);
    return true;
}

bool vlClassifyKey(vlDoc* doc, int32_t offset, uint8_t* byte) {
    const vlKeyCodes& k = doc->globals->codes;
    uint16_t b = *byte;
    // Inside a table cell a tab moves to the next cell and a paragraph end
    // becomes a line break, keeping the row whole.  The next-cell key shares
    // its code (14) with the stored container break: typed inside a cell the
    // code is that key, elsewhere it stays an ordinary character.
    const uint16_t nextCell = k.containerBreak;
    // The cell lookup comes last, so it is made just for the three codes it can change.
    if (offset >= 0 && (b == k.tab || b == k.parEnd || b == nextCell) && vlGetTableCellRange(doc, offset, nullptr)) {
        if (b == k.parEnd) {
            *byte = uint8_t(k.lineBreak);
            return false;
        }
        *byte = uint8_t(nextCell);
        // The rewritten byte is what vlDoEditKey compares, so a tab in a cell arrives there as the
        // next-cell key.
        return true;
    }
    return b == k.backspace || b == k.left || b == k.right || b == k.up || b == k.down || b == k.forwardDelete;
}

bool vlHasEditKey(vlDoc* doc, const uint8_t* bytes, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        uint8_t b = bytes[i];
        if (vlClassifyKey(doc, -1, &b)) return true;
    }
    return false;
}

int32_t vlStepOffset(vlDoc* doc, int32_t offset, int32_t direction) {
    const int32_t size = doc->textSize;
    int32_t at = std::clamp(offset, 0, size);
    const int32_t step = direction < 0 ? -1 : 1;
    // A soft hyphen is crossed together with its neighbour. With letters at 0 and 2 and a soft
    // hyphen at 1, moving right from 0 arrives here with 1 and goes on to 2; moving left from 2
    // arrives with 1, and the test after the loop takes it to 0.
    if (step > 0 && at < size && (vlCharClassAt(doc, at, vlClsSoftHyphen) & vlClsSoftHyphen)) ++at;
    while (at > 0 && at < size) {
        uint32_t cls = vlCharClassAt(doc, at, kContinuation | vlClsLineBreak);
        bool skip = (cls & kContinuation) || vlSkippedHiddenAt(doc, at) ||
                    ((doc->attributes & vlAttrPageLayout2) && (cls & vlClsLineBreak));
        if (!skip) break;
        at += step;
    }
    if (step < 0 && at > 0 && at < size && (vlCharClassAt(doc, at, vlClsSoftHyphen) & vlClsSoftHyphen)) --at;
    return std::clamp(at, 0, size);
}

int32_t vlMoveCaretBy(vlDoc* doc, int32_t delta, uint16_t modifiers, vlDrawMode drawMode) {
    if (modifiers & vlSelWordSteps) {
        uint16_t verb = delta > 0 ? vlCaretNextWord : vlCaretPreviousWord;
        if (modifiers & vlSelExtend) verb |= vlCaretExtend;
        vlMoveCaretVerb(doc->self, verb, drawMode != vlDrawNone);
        return vlInsertionOffset(doc);
    }
    if (modifiers & vlSelExtend) {
        vlExtendSelectionBy(doc->self, delta, modifiers, drawMode != vlDrawNone);
        return movingOffset(doc, modifiers, delta);
    }
    int32_t from = vlInsertionOffset(doc);
    // A range first collapses to its side in the direction of the move, and the step is counted
    // from there: with 4 to 9 selected, a move right starts at 9 and a move left at 4.
    if (drawMode != vlDrawNone && doc->selectCount > 0) {
        int32_t lo, hi;
        selectionEnds(doc, &lo, &hi);
        vlHideSelectionIfShown(doc, drawMode);
        from = delta > 0 ? hi : lo;
        vlSetInsertOffset(doc, from);
    }
    int32_t target = vlStepOffset(doc, from + delta, delta);
    if (drawMode != vlDrawNone)
        vlSetSelection(doc->self, target, target, 0, drawMode);
    else
        vlUpdateInsertStyle(doc);
    return target;
}

void vlExtendSelectionBy(vlDocRef ref, int32_t delta, uint16_t modifiers, bool draw) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    if (doc->selectCount == 0) doc->anchorOffset = vlInsertionOffset(doc);
    int32_t moving = movingOffset(doc, modifiers | vlSelExtend, delta);
    int32_t target = vlResolveOffset(doc, moving + delta);
    // The moving end may not split a character: going back it drops from a trail unit to the unit
    // before it, going forward it steps past the continuation.
    if (delta < 0 && target > 0 && (vlCharClassAt(doc, target, vlClsTrail) & vlClsTrail)) --target;
    if (delta > 0 && target < doc->textSize && (vlCharClassAt(doc, target, kContinuation) & kContinuation))
        target = vlStepOffset(doc, target, 1);
    if (draw) {
        vlRect caret{};
        vlGetCaretRect(ref, target, &caret);
        const vlPoint scroll = vlDrawScroll(doc);
        vlPoint p{caret.top + 1 + scroll.v, caret.left + scroll.h};
        int16_t first = (modifiers & 0x4E) && doc->selectCount > 0 ? vlMouseDrag : vlMouseDown;
        dragTo(doc, p, first, uint16_t(modifiers | vlSelExtend));
        return;
    }
    // vlSetSelection gets the ends in ascending order, so the anchor is kept aside and put back.
    // With the anchor at 10 and the target at 6 the range is 6 to 10, and the next extension still
    // moves the end at 6.
    int32_t anchor = doc->anchorOffset;
    vlSetSelection(ref, std::min(anchor, target), std::max(anchor, target), 0, vlDrawNone);
    doc->anchorOffset = anchor;
}

void vlMoveCaretLine(vlDoc* doc, uint16_t modifiers, int32_t direction) {
    const bool extend = (modifiers & vlSelExtend) != 0;
    int32_t from;
    if (!extend) {
        int32_t lo, hi;
        selectionEnds(doc, &lo, &hi);
        from = doc->selectCount > 0 ? (direction > 0 ? hi : lo) : vlInsertionOffset(doc);
    } else {
        if (doc->selectCount == 0) doc->anchorOffset = vlInsertionOffset(doc);
        from = movingOffset(doc, modifiers, direction);
    }
    vlSelectPoint point{};
    {
        // Works on a copy of the first point, so the search leaves the selection alone. A changed
        // offset keeps none of the flags but the line-end mark and asks for the position to be
        // worked out anew.
        vlUsing<vlSelectPoint> points(doc->selection);
        point = points[0];
        if (point.offset != from) {
            point.offset = from;
            point.flags = uint16_t((point.flags & vlPointLineEnd) | vlPointRecompute);
        }
    }
    vlLocatePoint(doc, &point);
    int32_t index = vlFindBlockIndex(doc, point.offset);
    const int32_t blockCount = vlGetMemoryCount(doc->blocks);
    vlTextBlock block;
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        vlRebuildLines(doc, &blocks[index], nullptr, 1);
        block = blocks[index];
    }
    vlLineRecord here{};
    vlGetMemoryRecord(block.lines, point.lineIndex, &here);
    const int32_t h = here.rect.left + point.rememberedH;
    // The target line: the one before the point's line, or after it.
    vlLineRecord target = here;
    {
        int32_t line = point.lineIndex;
        vlUsing<vlLineRecord> lines(block.lines);
        int32_t count = lines.count();
        while (count > 0 && lines[count - 1].flags == vlLineEndMarker) --count;
        int32_t first = line, n = vlLineRangeOf(lines.get(), count, block.end - block.begin, &first, nullptr, nullptr);
        int32_t want = direction < 0 ? first - 1 : first + n;
        if (want >= 0 && want < count) {
            target = lines[want];
        } else {
            lines.release();
            vlUnuseMemory(block.lines);
            int32_t other = direction < 0 ? index - 1 : index + 1;
            // Blocks without lines or wholly hidden are passed over. If no block is left, target
            // is still the present line and the caret stays on it.
            while (other >= 0 && other < blockCount) {
                vlTextBlock ob;
                {
                    vlUsing<vlTextBlock> blocks(doc->blocks);
                    vlRebuildLines(doc, &blocks[other], nullptr, 1);
                    ob = blocks[other];
                }
                vlUsing<vlLineRecord> olines(ob.lines);
                int32_t oc = olines.count();
                while (oc > 0 && olines[oc - 1].flags == vlLineEndMarker) --oc;
                if (oc > 0 && !(ob.flags & vlBlockAllHidden)) {
                    if (direction < 0) {
                        int32_t last = oc - 1;
                        vlLineRangeOf(olines.get(), oc, ob.end - ob.begin, &last, nullptr, nullptr);
                        // A line continued from this block's last line counts as the point's own.
                        target = olines[last];
                    } else {
                        int32_t k = 0;
                        // The first line that starts in the next block.
                        if (olines[0].flags & vlLineFirst || oc == 1) {
                            target = olines[0];
                        } else {
                            int32_t firstLine = 0, m = vlLineRangeOf(olines.get(), oc, ob.end - ob.begin, &firstLine,
                                                                     nullptr, nullptr);
                            // The first m records continue a line begun before this block, so the
                            // one after them is wanted: m = 2 of 4 gives record 2, while m = 4 is
                            // held at the last, 3.
                            k = std::min(m, oc - 1);
                            target = olines[k];
                        }
                    }
                    break;
                }
                other += direction < 0 ? -1 : 1;
            }
        }
    }
    int32_t v = target.rect.top + 1;
    vlPoint p{v, h};
    // On another page the old horizontal place may lie outside the line, so it is pulled into the
    // line's width.
    if (target.page != here.page) {
        vlRect part = target.rect;
        p.h = std::clamp(p.h, part.left, std::max(part.left, part.right - 1));
    }
    dragTo(doc, p, vlMouseDown, modifiers);
}

void vlDoEditKey(vlDoc* doc, const uint8_t* bytes, int32_t index, uint16_t modifiers, vlDrawMode drawMode) {
    const vlKeyCodes& k = doc->globals->codes;
    const uint16_t key = bytes[index];
    clearLineEnd(doc);
    const int32_t p = vlInsertionOffset(doc);
    const bool shift = (modifiers & vlSelExtend) != 0;
    if (key == k.backspace || key == k.forwardDelete) {
        const bool back = key == k.backspace;
        const int32_t bottom = vlLaidOutBottom(doc);
        if (doc->selectCount > 0) {
            ++doc->changeCount;
            vlDeleteRanges(doc, nullptr, vlDrawNone);
            vlRedrawChange(doc, 0, -1, vlFullRedrawMode(drawMode));
        } else {
            int32_t begin = 0, end = 0;
            if (!vlKeyDeletionRange(doc, back ? vlKeyBackspace : vlKeyForwardDelete, &begin, &end)) {
                vlCaretVerb(doc, 8);
                return;
            }
            // Counted once the key is known to delete something, so a backspace at the start of
            // the text is no change.
            ++doc->changeCount;
            deleteForKey(doc, begin, end, drawMode);
            vlSetInsertOffset(doc, begin);
        }
        vlRedrawFramesIfMoved(doc, bottom, drawMode);
    } else if (key == k.left || key == k.right) {
        const bool left = key == k.left;
        const int32_t edge = left ? 0 : doc->textSize;
        if (p == edge || (!left && doc->selectCount > 0 && movingOffset(doc, modifiers, 1) >= doc->textSize && !shift)) {
            if (doc->selectCount > 0 && shift) {
                // At the edge an extension can still move if the anchor is there, since the moving
                // end is then the other one: at the left edge with the anchor at 0, the far end
                // comes nearer.
                bool moves = left ? doc->anchorOffset == 0 : doc->anchorOffset >= p;
                if (!moves) return;
                vlMoveCaretBy(doc, left ? -1 : 1, uint16_t(modifiers | vlSelKeyboard), vlDrawTyping);
            } else if (doc->selectCount > 0) {
                vlSetSelection(doc->self, edge, edge, 0, drawMode == vlDrawNone ? vlDrawNone : vlDrawTyping);
            } else {
                vlCaretVerb(doc, 8);
                return;
            }
        } else {
            vlMoveCaretBy(doc, left ? -1 : 1, uint16_t(modifiers | vlSelKeyboard), vlDrawTyping);
        }
    } else if (key == k.up || key == k.down) {
        vlMoveCaretLine(doc, uint16_t(modifiers | vlSelKeyboard | vlSelVertical), key == k.up ? -1 : 1);
    } else if (key == k.containerBreak && vlGetTableCellRange(doc, p, nullptr)) {
        vlMoveToNextTableCell(doc, drawMode == vlDrawNone ? vlDrawNone : vlDrawTyping);
    } else {
        return;
    }
    doc->caretPoint = vlPoint{0, 0};
    vlCaretVerb(doc, 8);
}

void vlInsertTypedRun(vlDoc* doc, uint16_t, const uint8_t* bytes, int32_t first, int32_t count, vlDrawMode drawMode) {
    // vlTypeText passes empty runs freely, as between two keys in a row; they must not count as a
    // change.
    if (count <= 0) return;
    ++doc->changeCount;
    const int32_t bottom = vlLaidOutBottom(doc);
    bool full = false;
    // The deletion is not drawn, and the insertion's change record does not cover it, so the whole
    // text is redrawn.
    if (doc->selectCount > 0) {
        vlDeleteRanges(doc, nullptr, vlDrawNone);
        full = true;
    }
    vlLineChange change{};
    const int32_t at = vlInsertionOffset(doc);
    vlInsertInBlock(doc, bytes + first, count, at, drawMode ? &change : nullptr, vlInsertModeNow);
    clearLineEnd(doc);
    if (doc->insertedCount > 256 && !(doc->docFlags & vlDocNoNormalize) && vlNormalizeAfterEdit(doc)) full = true;
    if (drawMode == vlDrawNone) return;
    if (full)
        vlRedrawChange(doc, 0, -1, vlFullRedrawMode(drawMode));
    else if (drawMode == 1 && vlCanDrawTypedChars(doc, change.flags))
        vlDrawTypedChars(doc, at, count);
    else
        vlRedrawChange(doc, change.begin, change.end, vlFullRedrawMode(drawMode));
    vlRedrawFramesIfMoved(doc, bottom, drawMode);
}

void vlTypeText(vlDoc* doc, const uint8_t* in, int32_t length, uint16_t modifiers, vlDrawMode drawMode) {
    if (doc->selectCount == 0 && (doc->attributes & vlAttrCaretShown) && drawMode != vlDrawNone) vlCaretVerb(doc, 4);
    std::vector<uint8_t> bytes(in, in + length);
    const bool smart = (doc->attributes & vlAttrSmartTyping) != 0;
    // start is the first byte not yet inserted. For two letters, an arrow and a letter, the run 0
    // to 2 goes in before the arrow at 2, start becomes 3 and the last call inserts byte 3.
    int32_t start = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (vlClassifyKey(doc, vlInsertionOffset(doc), &bytes[size_t(i)])) {
            vlInsertTypedRun(doc, doc->insertStyle, bytes.data(), start, i - start, drawMode);
            vlDoEditKey(doc, bytes.data(), i, modifiers, drawMode);
            start = i + 1;
            continue;
        }
        if (!smart) continue;
        uint32_t cls = 0;
        {
            vlStyleInfo style;
            vlGetMemoryRecord(doc->styles, doc->insertStyle == 0xFFFF ? 0 : doc->insertStyle, &style);
            vlWalkScope walk(doc, vlInsertionOffset(doc), false);
            walk.walk.style = &style;
            cls = vlCallHook<vlShCharClass>(&style, doc, &walk.walk, bytes.data(), -1, i, length, i,
                                            kQuoteClasses | vlClsLead);
        }
        if (!(cls & kQuoteClasses)) continue;
        vlInsertTypedRun(doc, doc->insertStyle, bytes.data(), start, i - start, drawMode);
        uint8_t buffer[3] = {bytes[size_t(i)], 0, 0};
        int16_t n = 1;
        if ((cls & vlClsLead) && i + 1 < length) {
            buffer[1] = bytes[size_t(i + 1)];
            n = 2;
        }
        // The input advances by what was read, not by what the hook made of it: a one-byte quote
        // at 5 replaced by three bytes still leaves start at 6.
        int32_t consumed = n;
        if (vlGetHook<vlGhSmartQuotes>(doc))
            vlCallHook<vlGhSmartQuotes>(doc, vlInsertionOffset(doc), cls, buffer, &n);
        vlInsertTypedRun(doc, doc->insertStyle, buffer, 0, std::clamp<int32_t>(n, 0, 3), drawMode);
        i += consumed - 1;
        start = i + 1;
    }
    vlInsertTypedRun(doc, doc->insertStyle, bytes.data(), start, length - start, drawMode);
}

void vlDefaultSmartQuoteProc(vlDoc* doc, int32_t offset, uint32_t charClass, uint8_t* bytes, int16_t* length) {
    if (!(charClass & vlClsQuote)) return;
    const bool single = (charClass & vlClsSingleQuote) != 0;
    // A quote at the start of a block opens; elsewhere it opens after a blank and closes after
    // anything else.
    bool opens = true;
    int32_t at = std::clamp(offset, 0, doc->textSize);
    int32_t blockIndex = vlFindBlockIndex(doc, at);
    vlTextBlock block;
    vlGetMemoryRecord(doc->blocks, blockIndex, &block);
    if (at > block.begin || (at == block.end && at > 0 && at == doc->textSize && at > block.begin)) {
        int32_t p = at - 1;
        while (p > block.begin && (vlCharClassAt(doc, p, 0x3501) & kContinuation)) --p;
        opens = (vlCharClassAt(doc, p, vlClsBlank) & vlClsBlank) != 0;
    }
    const vlSpecialChar& q = doc->globals->specials[opens ? (single ? vlSpLeftSingle : vlSpLeftDouble)
                                                          : (single ? vlSpRightSingle : vlSpRightDouble)];
    int16_t n = 0;
    // Copies at most three bytes, stopping at a zero byte. If the table has no bytes for this
    // quote, bytes and length stay as they were and the quote goes in as typed.
    for (int32_t i = 0; i < q.length && i < 3 && q.bytes[i] != 0; ++i) bytes[n++] = q.bytes[i];
    if (n > 0) *length = n;
}
