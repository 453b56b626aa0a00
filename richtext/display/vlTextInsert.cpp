/*
 * Changes a document's bytes one block at a time and brings the positions stored elsewhere into
 * step with them. An edit changes the block's text first, then moves runs, anchors, selection and
 * later blocks through vlShiftPositions, then moves the line starts, and lays lines out only when
 * the caller passes a change record. In the middle of an edit textSize, block ends and run offsets
 * disagree, so the order of the steps matters. Insertion works inside an error frame and is undone
 * piece by piece; deletion reserves room beforehand, saves the formats at its end and puts them
 * back at its start.
 */
#include "richtext/display/vlTextInsert.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "richtext/core/vlBlockEdges.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlLinks.h"
#include "richtext/core/vlSubref.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlBreakRules.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlCharLocs.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/core/vlBoundaries.h"
#include "richtext/display/vlTextBlock.h"

// Run offsets must be ascending, since one scan finds the first run to move and the rest follow
// it. With runs at 0, 5 and 12, offset 5 and delta 3, atOffset gives 0, 8, 15, so new text at 5
// continues the run from 0; without it the result is 0, 5, 15 and the new text belongs to the run
// at 5.
void vlShiftRuns(vlMemRef ref, int32_t offset, int32_t delta, bool atOffset) {
    vlUsing<vlStyleRun> runs(ref);
    int32_t n = runs.count();
    int32_t j = 0;
    while (j < n && (atOffset ? runs[j].offset < offset : runs[j].offset <= offset)) ++j;
    if (j >= n) return;
    // A first run at 0, or an empty run, stays and gives the new text its
    // record.
    if (j + 1 < n && (runs[j].offset == 0 || runs[j + 1].offset == runs[j].offset)) ++j;
    for (; j < n; ++j) {
        // The sum is made in 64 bits so that it cannot overflow, and a deletion never leaves a
        // negative offset.
        int64_t moved = int64_t(runs[j].offset) + delta;
        runs[j].offset = moved < 0 ? 0 : int32_t(moved);
    }
}

// Expects the bytes to be in or out of the block's text already, but the block list still to hold
// the old begins and ends. The edited block only changes its end; the blocks after it move as a
// whole. A block index of -1 moves all blocks.
void vlShiftPositions(vlDoc* doc, int32_t block, int32_t offset, int32_t delta, vlShiftedRuns runs) {
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        int32_t n = blocks.count();
        if (block >= 0 && block < n) blocks[block].end += delta;
        // Cached positions of the blocks that move stay theirs: each kept
        // block is found among the moving blocks by its begin (the blocks
        // follow one another) and its line list.
        const vlTextBlock* const all = blocks.get();
        // This must run before the begins are moved below, because a slot is matched by the old
        // begin of its block. Slots of other documents share the same table and are passed over by
        // docId.
        for (vlCharLocSlot& c : doc->globals->charLocs) {
            if (c.docId != doc->memoryId) continue;
            int32_t from = std::max(block + 1, 0);
            while (from < n) {
                // Begins ascend, so a binary search finds the first candidate; the scan after it
                // tells apart blocks with the same begin, as empty ones have, by their line list.
                const int32_t at = int32_t(
                    std::partition_point(all + from, all + n, [&](const vlTextBlock& b) { return b.begin < c.block; }) -
                    all);
                int32_t k = at;
                while (k < n && all[k].begin == c.block && all[k].lines != c.lines) ++k;
                if (k >= n || all[k].begin != c.block) break;
                c.block += delta;
                c.ownerEnd += delta;
                from = k + 1;
            }
        }
        for (int32_t i = block + 1; i < n; ++i) {
            blocks[i].begin += delta;
            blocks[i].end += delta;
        }
    }
    vlShiftRuns(doc->styleRuns, offset, delta, runs.styleRunsAtOffset);
    vlShiftRuns(doc->parRuns, offset, delta, runs.parRunsAtOffset);
    // An anchor exactly at the offset moves too. For a deletion removeDeletedRuns has already
    // dropped the anchors inside the range, so those left land at its start or later: after
    // deleting [10, 15) an anchor at 15 comes to 10.
    if (doc->anchors) {
        vlUsing<vlAnchor> anchors(doc->anchors);
        for (int32_t i = 0; i < anchors.count(); ++i)
            if (anchors[i].offset >= offset) anchors[i].offset += delta;
    }
    {
        vlUsing<vlSelectPoint> points(doc->selection);
        int32_t n = points.count();
        for (int32_t i = 0; i < n; ++i) {
            points[i].flags |= vlPointRecompute;
            // A point at the offset goes behind inserted text, which carries the caret along while
            // typing, but stays put when text after it is deleted. Inserting 3 bytes at 10 takes a
            // point at 10 to 13; deleting 3 bytes at 10 leaves it at 10.
            bool moves = delta > 0 ? points[i].offset >= offset : points[i].offset > offset;
            if (moves) points[i].offset += delta;
        }
        // Without a selection the first two points are one caret, so the second is copied from the
        // first, after the move, and the anchor offset follows it.
        if (doc->selectCount == 0 && n >= 2) {
            points[1] = points[0];
            doc->anchorOffset = points[0].offset;
        }
    }
    if (doc->markedRanges) {
        vlUsing<vlSelectPair> marks(doc->markedRanges);
        for (int32_t i = 0; i < marks.count(); ++i) {
            if (delta > 0) {
                if (marks[i].end >= offset) marks[i].end += delta;
            } else {
                if (marks[i].begin > offset) marks[i].begin += delta;
                if (marks[i].end > offset) marks[i].end += delta;
            }
        }
    }
    vlShiftLinks(doc, doc->sourceLinks, offset, delta);
    vlShiftLinks(doc, doc->targetLinks, offset, delta);
    doc->caretPoint = vlPoint{0, 0};
    // The hook comes last, when the positions above have moved. It cannot count on textSize being
    // in step: vlInsertInBlock adds to it after this call, while vlDeleteInBlock has subtracted
    // already.
    if (vlGetHook<vlGhTextShift>(doc)) vlCallHook<vlGhTextShift>(doc, offset, delta);
}

// Takes an offset relative to the block, as line starts are. An unbuilt or empty block, or one due
// for a full rebuild, is left alone because its lines will be made afresh. With starts 0, 10, 20,
// inserting 3 bytes at 10 gives 0, 10, 23.
void vlShiftLineStarts(vlDoc*, vlTextBlock* block, int32_t offset, int32_t delta) {
    if (!(block->flags & vlBlockBuilt) || block->end == block->begin || (block->flags & vlBlockRebuildFully)) return;
    vlUsing<vlLineRecord> lines(block->lines);
    int32_t n = lines.count();
    for (int32_t i = 0; i < n && lines[i].flags != vlLineEndMarker; ++i) {
        vlLineRecord& line = lines[i];
        if (line.start > offset) {
            line.start = uint16_t(line.start + delta);
        } else if (line.start == offset && !(line.flags & vlLineParStart)) {
            // The change touches the seam between two lines of one paragraph, and the text there
            // may now fit on the line above, so both are laid out again. A line that starts a
            // paragraph cannot flow upwards and keeps its state.
            line.flags &= uint16_t(~vlLineBuilt);
            if (i > 0) lines[i - 1].flags &= uint16_t(~vlLineBuilt);
        }
        // A deletion can bring a start down to the line above or past it. With starts 0 and 6,
        // deleting 6 bytes at 4 makes the second start 0; such a line takes the start above it and
        // is marked for layout.
        if (delta < 0 && i > 0 && line.start <= lines[i - 1].start && lines[i - 1].flags != vlLineEndMarker) {
            line.start = lines[i - 1].start;
            line.flags &= uint16_t(~vlLineBuilt);
        }
    }
}

namespace {

// Grows the list's room by extra records without changing its count, so
// that the steps after a change of the text cannot run out of memory.
void reserveRecords(vlMemRef ref, int32_t extra) {
    if (!ref) return;
    int32_t n = vlGetMemoryCount(ref);
    vlSetMemoryCount(ref, n + extra);
    vlSetMemoryCount(ref, n);
}

// Room for the runs and records an insertion style or a restored format may
// add.
void reserveFormatRoom(vlDoc* doc) {
    // Both editing functions call this before they touch the text, so running out of memory here
    // leaves the document unchanged.
    reserveRecords(doc->styleRuns, 4);
    reserveRecords(doc->parRuns, 4);
    reserveRecords(doc->styles, 2);
    reserveRecords(doc->pars, 1);
}

// An empty text does not end in a paragraph. The attribute is kept because vlInsertInBlock reads
// it to decide whether a paragraph run at the end of the text moves, so it must be set again
// whenever the last byte changes.
void setEndsInPar(vlDoc* doc) {
    bool parEnd = doc->textSize > 0 && vlCharClassAt(doc, doc->textSize - 1, vlClsParEnd) != 0;
    if (parEnd)
        doc->attributes |= vlAttrEndsInPar;
    else
        doc->attributes &= ~uint32_t(vlAttrEndsInPar);
}

// Takes length bytes at pos back out of block i after an insertion that
// could not be completed.
void undoBlockInsert(vlDoc* doc, int32_t i, int32_t pos, int32_t length) {
    // The copy keeps the block's end from before the shift, so the range invalidated below still
    // covers the bytes taken out.
    vlTextBlock b;
    vlGetMemoryRecord(doc->blocks, i, &b);
    vlDeleteSubrefs(doc->globals->mem, &b, pos - b.begin, length);  // the empty places opened for its marks
    vlDeleteMemory(b.text, pos - b.begin, length);
    // With no flags set only runs after pos move back, which reverses the insertion: a style run
    // at 5 that a 3 byte insertion took to 8 returns to 5.
    vlShiftPositions(doc, i, pos, -length, {});
    doc->textSize -= length;
    vlInvalidateCharLocsInRange(doc, b.begin, b.end);
    vlBlockEdgesChange edges(doc, i);
    vlUsing<vlTextBlock> blocks(doc->blocks);
    blocks[i].flags = uint16_t((blocks[i].flags & ~vlBlockBuilt) | vlBlockRebuild);
}

void mergeChange(vlLineChange* into, const vlLineChange& other) {
    into->begin = std::min(into->begin, other.begin);
    into->end = std::max(into->end, other.end);
    // A negative count marks a record without usable totals, and it wins: merging -1 with 1 gives
    // -1, while 1 and 1 give 2, which vlCheckFastTyping no longer accepts as a single line.
    if (into->lines < 0 || other.lines < 0) {
        into->lines = into->segments = -1;
    } else {
        into->lines = int16_t(into->lines + other.lines);
        into->segments = int16_t(into->segments + other.segments);
    }
}

// Lays out block i again into the change record, and the next block as well
// when the change reaches the end of a block whose last line flows into it.
void relayoutBlock(vlDoc* doc, int32_t i, vlLineChange* change) {
    vlUsing<vlTextBlock> blocks(doc->blocks);
    if (i < 0 || i >= blocks.count()) return;
    *change = vlLineChange{0, blocks[i].begin, doc->textSize, -1, -1};
    // Laying out can change the block list, so its address and count are taken again before the
    // next block is looked at.
    vlRebuildLines(doc, &blocks[i], change, 1);
    blocks.refresh();
    if (i + 1 < blocks.count() && (blocks[i].flags & vlBlockContinues) && change->end >= blocks[i].end &&
        (blocks[i + 1].flags & (vlBlockRebuild | vlBlockNeedsMove))) {
        // The following block gets a record of its own, because the layout would otherwise
        // overwrite the first block's result; the two are then joined.
        vlLineChange next{0, blocks[i + 1].begin, doc->textSize, -1, -1};
        vlRebuildLines(doc, &blocks[i + 1], &next, 1);
        mergeChange(change, next);
    }
}

// Decides whether only the inserted characters need drawing: one line laid
// out again, a plain style and paragraph, and nothing but blanks after the
// inserted text within the changed range.
void vlCheckFastTyping(vlDoc* doc, vlLineChange* change, int32_t offset, int32_t length) {
    // This bit has to be read before the next statement replaces all the flags. A tabbed line
    // keeps at most vlChangeOneLine, as a tab can shift what follows it.
    bool tabbed = (change->flags & 0x80) != 0;
    change->flags = change->lines == 1 ? uint32_t(vlChangeOneLine) : 0u;
    if (tabbed || change->flags == 0) return;
    if (doc->attributes & vlAttrNoFastTyping) return;
    {
        // The record stays in use only until vlUnuseMemory, so the answer is kept in a local and
        // each path releases the list before returning.
        vlStyleInfo* style = vlUseStyleAtOffset(doc, offset);
        bool plain = style->charSpacing == 0 && !(style->classFlags & 0x400);
        for (int k = 0; k < 32 && plain; ++k) plain = style->attr[k] == 0;
        vlUnuseMemory(doc->styles);
        if (!plain) return;
    }
    {
        // The paragraph is taken from the last inserted character, not from the offset after it,
        // which may belong to the next paragraph.
        int32_t at = offset + length > 0 ? offset + length - 1 : 0;
        vlParInfo* par = vlUseParAtOffset(doc, at);
        bool plain = par->alignment == 0 && vlParDirection(doc->globals, par) > 0;
        vlUnuseMemory(doc->pars);
        if (!plain) return;
    }
    // Set first and taken back at the first character that is not blank. One byte typed at 10 with
    // a changed range ending at 14 has 11, 12 and 13 tested; a range ending at 11 has nothing to
    // test.
    change->flags |= vlChangeTypedOnly;
    int32_t end = std::min(change->end, doc->textSize);
    for (int32_t p = offset + length; p < end; ++p)
        if (!(vlCharClassAt(doc, p, vlClsBlank) & vlClsBlank)) {
            change->flags &= ~uint32_t(vlChangeTypedOnly);
            break;
        }
}

// Whether [begin, end) covers whole paragraphs.
bool coversWholeParagraphs(vlDoc* doc, int32_t begin, int32_t end) {
    vlSelectPair at{begin, begin};
    if (!vlCallHook<vlGhParBounds>(doc, &at) || at.begin != begin) return false;
    if (vlIsParagraphEndAt(doc, end)) return true;
    vlSelectPair around{end, end};
    vlCallHook<vlGhParBounds>(doc, &around);
    return around.end == end;
}

// Removes the style runs that begin in [begin, end) (a run at 0 stays) and
// the paragraph runs the deletion takes, each giving back a use of its record.
void removeDeletedRuns(vlDoc* doc, int32_t begin, int32_t end, bool wholePars) {
    // Two runs are the least a list holds, the first and the end run, and then nothing may go. The
    // offsets compared here are still those from before the deletion, so this must precede
    // vlShiftPositions.
    if (vlGetMemoryCount(doc->styleRuns) > 2) {
        for (int32_t i = 0; i < vlGetMemoryCount(doc->styleRuns);) {
            vlStyleRun run;
            vlGetMemoryRecord(doc->styleRuns, i, &run);
            if (run.offset >= end) break;
            if (run.offset >= begin && run.offset > 0) {
                // The index does not advance after a removal, because the next run slides into the
                // same place.
                vlDeleteMemory(doc->styleRuns, i, 1);
                vlAddStyleUse(doc, run.index, -1);
            } else {
                ++i;
            }
        }
    }
    if (vlGetMemoryCount(doc->parRuns) > 2) {
        int32_t first = -1, count = 0;
        {
            vlUsing<vlStyleRun> runs(doc->parRuns);
            int32_t n = runs.count();
            for (int32_t i = 0; i < n; ++i) {
                if (first < 0 && runs[i].offset >= begin) first = i;
                // For whole paragraphs a run counts only if the next one also begins by the end of
                // the range. With runs at 0, 10, 20 and 31, deleting [10, 20) counts the run at 10
                // but not the one at 20, which goes on to describe the text that follows.
                bool counts = wholePars ? runs[i].offset >= begin && runs[i].offset <= end && i + 1 < n &&
                                              runs[i + 1].offset <= end
                                        : runs[i].offset > begin && runs[i].offset <= end;
                if (counts) ++count;
            }
            // The end run past the text always stays.
            if (first >= 0 && first + count > n - 1) count = n - 1 - first;
        }
        // Removal stays at the same index, since each deletion brings the next run there.
        for (int32_t k = 0; first >= 0 && k < count; ++k) {
            vlStyleRun run;
            vlGetMemoryRecord(doc->parRuns, first, &run);
            vlDeleteMemory(doc->parRuns, first, 1);
            vlAddParUse(doc, run.index, -1);
        }
    }
    if (doc->anchors) {
        for (int32_t i = 0; i < vlGetMemoryCount(doc->anchors);) {
            vlAnchor a;
            vlGetMemoryRecord(doc->anchors, i, &a);
            if (a.offset >= begin && a.offset < end)
                vlDeleteMemory(doc->anchors, i, 1);
            else
                ++i;
        }
    }
}

// Paragraph runs that no longer begin a paragraph after a deletion at
// begin are removed.
void retestParagraphRuns(vlDoc* doc, int32_t begin, int32_t end) {
    int32_t stop = std::min(end + 1, doc->textSize);
    for (int32_t i = 1; i + 1 < vlGetMemoryCount(doc->parRuns);) {
        vlStyleRun run, next;
        vlGetMemoryRecord(doc->parRuns, i, &run);
        vlGetMemoryRecord(doc->parRuns, i + 1, &next);
        if (run.offset > stop) break;
        bool before = next.offset >= begin;  // from the run before begin on
        if (before && run.offset < doc->textSize) {
            vlSelectPair par{run.offset, run.offset};
            vlCallHook<vlGhParBounds>(doc, &par);
            if (par.begin != run.offset) {
                vlDeleteMemory(doc->parRuns, i, 1);
                vlAddParUse(doc, run.index, -1);
                continue;
            }
        }
        ++i;
    }
}

}  // namespace

int32_t vlInsertInBlock(vlDoc* doc, const uint8_t* bytes, int32_t length, int32_t offset, vlLineChange* change,
                        int16_t insertMode) {
    if (length <= 0) return offset;
    if (offset < 0) offset = 0;
    if (offset > doc->textSize) offset = doc->textSize;
    // Asked before anything changes, because the insertion moves the selection and the answer
    // would be different afterwards.
    const bool atInsertion = offset == vlInsertionOffset(doc);
    const uint16_t noOp = doc->globals->codes.noOpChar;
    const bool store = !(insertMode != 2 && noOp != 0 && bytes[0] == noOp);
    int32_t redrawFrom = offset;
    int32_t firstBlock = vlFindBlockIndex(doc, offset);
    if (store) {
        reserveFormatRoom(doc);
        // Done pieces, so that a failure part-way takes them back out.
        struct Piece {
            int32_t block, pos, length;
        };
        std::vector<Piece> pieces;
        vlWithErrorFrame(
            doc->globals->mem,
            [&] {
                int32_t done = 0;
                bool first = true;
                // Each round looks its block up again, since a split changes indexes and the next
                // piece may belong to another block.
                while (done < length) {
                    int32_t pos = offset + done;
                    int32_t i = vlFindBlockIndex(doc, pos);
                    if (!vlLoadBlock(doc, i)) vlRaiseError(doc->globals->mem, vlErrEndOfData, 0);
                    vlTextBlock b;
                    vlGetMemoryRecord(doc->blocks, i, &b);
                    int32_t have = vlGetMemoryCount(b.text);
                    int32_t room = vlMaxBlockLength - have;
                    int32_t wanted = length - done;
                    // A block with plenty of room is filled before it is split. With a limit of
                    // 65535, a block of 60000 bytes and 10000 to insert, 5535 go in first; then
                    // the room is 0, the block is split and the other 4465 follow. A block under 2
                    // bytes cannot be split, but has almost all its room free, so a piece is never
                    // empty.
                    if (room < wanted && have >= 2 && room < 4096) {
                        // Split first, so that the block's 16-bit line positions never wrap.
                        vlForceSplitBlock(doc, i);
                        continue;
                    }
                    int32_t chunk = wanted < room ? wanted : room;
                    int32_t at = std::clamp(pos - b.begin, 0, have);
                    // The places for marks are reserved before the bytes go in and opened
                    // afterwards, so that a lack of memory shows up while the text is still
                    // unchanged.
                    vlReserveSubrefPlaces(&b, bytes + done, chunk);
                    auto* into = static_cast<uint8_t*>(vlInsertMemory(b.text, at, chunk));
                    std::memcpy(into, bytes + done, size_t(chunk));
                    vlUnuseMemory(b.text);
                    vlOpenSubrefPlaces(&b, at, chunk);
                    pieces.push_back(Piece{i, pos, chunk});
                    // Taken from the first piece because a split before it may have moved the
                    // offset to another block than the one found at the start.
                    if (first) firstBlock = i;
                    first = false;
                    // A paragraph run at pos normally stays, as it describes the paragraph the
                    // bytes join. At the end of a text whose last paragraph is still open, a run
                    // there starts nothing yet and has to move behind the new bytes.
                    bool parAtOffset = pos == doc->textSize && !(doc->attributes & vlAttrEndsInPar);
                    {
                        vlUsing<vlTextBlock> blocks(doc->blocks);
                        blocks[i].flags |= vlBlockRebuild;
                        blocks[i].textFlags |= vlTextChanged;
                    }
                    vlShiftPositions(doc, i, pos, chunk, {.styleRunsAtOffset = true, .parRunsAtOffset = parAtOffset});
                    doc->textSize += chunk;
                    {
                        vlUsing<vlTextBlock> blocks(doc->blocks);
                        vlInsertCharLocs(doc, &blocks[i], at, chunk);
                        vlShiftLineStarts(doc, &blocks[i], at, chunk);
                        int32_t from = vlMarkChangedLines(doc, &blocks[i], pos, chunk);
                        // Later pieces lie further on, so the first one gives the earliest place
                        // to redraw.
                        if (pieces.size() == 1) redrawFrom = from;
                    }
                    done += chunk;
                }
                // 0xFFFF means no insertion style is set. The new bytes took the style of the
                // character before them when the runs moved, so the change is made only if that
                // differs. It is still inside the error frame, so a failure here takes the bytes
                // out as well.
                if (atInsertion && doc->insertStyle != 0xFFFF) {
                    int32_t before;
                    vlGetFormatIndexesAt(doc, offset > 0 ? offset - 1 : 0, &before, nullptr, 0);
                    if (before != doc->insertStyle) {
                        vlStyleInfo style, mask;
                        vlGetMemoryRecord(doc->styles, doc->insertStyle, &style);
                        vlFillStyleInfo(&mask, 0xFF);
                        vlSelectPair range{offset, offset + length};
                        vlChangeStyleInfo(doc, &range, &style, &mask, vlDrawNone);
                    }
                    vlUpdateInsertStyle(doc);
                }
            },
            [&](uint16_t) {
                // The last piece goes first, so that each position recorded earlier is valid again
                // when its turn comes.
                for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) undoBlockInsert(doc, it->block, it->pos, it->length);
            });
        // Reached only after success; vlInsertData uses this total to decide on a final
        // normalisation.
        doc->insertedCount += length;
    } else {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        blocks[firstBlock].flags |= vlBlockRebuild;
        redrawFrom = vlMarkChangedLines(doc, &blocks[firstBlock], offset, length);
    }
    if (change) {
        relayoutBlock(doc, firstBlock, change);
        // Depends on the line count the layout has just put in the record. When nothing was stored
        // a length of 0 makes the whole rest of the changed range subject to the blank test.
        vlCheckFastTyping(doc, change, offset, store ? length : 0);
        redrawFrom = change->begin;
    }
    if (store && offset + length == doc->textSize) setEndsInPar(doc);
    return redrawFrom;
}

int32_t vlDeleteInBlock(vlDoc* doc, int32_t begin, int32_t* end, vlLineChange* change) {
    begin = std::clamp(begin, 0, doc->textSize);
    int32_t i = vlFindBlockIndex(doc, begin);
    if (!vlLoadBlock(doc, i)) vlRaiseError(doc->globals->mem, vlErrEndOfData, 0);
    vlTextBlock b;
    vlGetMemoryRecord(doc->blocks, i, &b);
    // The range never crosses the block's end, so a caller deleting more has to go on from the end
    // handed back. An empty range returns before anything is changed.
    int32_t stop = std::clamp(*end, begin, b.end);
    *end = stop;
    const int32_t count = stop - begin;
    if (count <= 0) return begin;
    const int32_t blockCount = vlGetMemoryCount(doc->blocks);
    const bool wholeBlock = begin == b.begin && stop == b.end;
    const bool lastBlock = i == blockCount - 1;
    // With blocks [0, 100) and [100, 180), deleting [90, 100) merges because the first block loses
    // its end to a following one, and [100, 180) merges because the block becomes empty. Deleting
    // [150, 180) does not, as the last block has nothing after it. A sole block is never merged,
    // even when emptied.
    const bool merge = blockCount > 1 && (wholeBlock || (stop == b.end && !lastBlock));
    reserveFormatRoom(doc);
    const bool wholePars = coversWholeParagraphs(doc, begin, stop);

    int32_t redrawFrom;
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        blocks[i].flags |= vlBlockRebuild;
        // The lines are marked while the old text and starts are in place, the reverse of the
        // order used for insertion.
        redrawFrom = vlMarkChangedLines(doc, &blocks[i], stop, -count);
    }
    // The style hooks hear of the range while its text and runs still exist.
    vlCallStyleHooksInRange(doc, 0, 13, begin, count, 0, 0, 0, 0);
    vlCallStyleHooksInRange(doc, 0, 13, begin, count, 1, 0, 0, 0);
    // The formats at the end are restored at begin afterwards; typing goes
    // on in the style at begin.
    int32_t endStyle, endPar, beginStyle;
    vlGetFormatIndexesAt(doc, stop, &endStyle, &endPar, 1);
    vlGetFormatIndexesAt(doc, begin, &beginStyle, nullptr, 0);
    doc->insertStyle = uint16_t(beginStyle);
    doc->attributes |= vlAttrBlocksDeleted;

    removeDeletedRuns(doc, begin, stop, wholePars);
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        vlTextBlock& block = blocks[i];
        // Marks that go take their nested texts with them.
        vlDeleteSubrefs(doc->globals->mem, &block, begin - block.begin, count);
        vlDeleteMemory(block.text, begin - block.begin, count);
        block.textFlags |= vlTextChanged;
    }
    doc->textSize -= count;

    // Both branches call this after vlShiftPositions, when begin is the seam where the text from
    // stop now starts. The saved indexes are used before the first cleanup, and the paragraph runs
    // are tested in between, so the last cleanup sees the final set.
    auto restoreFormats = [&] {
        vlInsertFormatRuns(doc, endStyle, endPar, begin);
        vlCleanupFormats(doc, 1, 0);
        retestParagraphRuns(doc, begin, stop);
        if (begin == doc->textSize) setEndsInPar(doc);
        vlCleanupFormats(doc, 0, 1);
    };
    if (merge) {
        vlShiftPositions(doc, i, begin, -count, {.merge = true});
        vlInvalidateCharLocsInRange(doc, b.begin, b.end);
        restoreFormats();
        {
            vlBlockEdgesChange edges(doc, i);
            vlUsing<vlTextBlock> blocks(doc->blocks);
            // The flags only request the merge; vlNormalizeAfterEdit carries it out. A last block
            // has no next one to take in.
            blocks[i].flags = uint16_t((blocks[i].flags | vlBlockNew) & ~vlBlockBuilt);
            if (!lastBlock) blocks[i].flags |= vlBlockMergeNext;
        }
        vlNormalizeAfterEdit(doc);
        if (change) *change = vlLineChange{0, 0, doc->textSize, -1, -1};
        redrawFrom = std::min(b.begin, doc->textSize);
    } else {
        {
            vlUsing<vlTextBlock> blocks(doc->blocks);
            // The end is lowered just for the cached positions, which need the new length, and
            // then put back because vlShiftPositions lowers it itself. A block of 100 bytes losing
            // 10 goes to 90, back to 100 and finally to 90.
            blocks[i].end -= count;
            vlDeleteCharLocs(doc, &blocks[i], begin - b.begin, count);
            blocks[i].end += count;
        }
        vlShiftPositions(doc, i, begin, -count, {});
        restoreFormats();
        {
            vlUsing<vlTextBlock> blocks(doc->blocks);
            // The starts have to fit the shortened text before relayoutBlock reads them.
            vlShiftLineStarts(doc, &blocks[i], begin - b.begin, -count);
        }
        if (change) {
            relayoutBlock(doc, i, change);
            redrawFrom = change->begin;
        }
    }
    vlAdjustInsertStyle(doc);
    return redrawFrom;
}

bool vlNormalizeAfterEdit(vlDoc* doc) {
    bool changed = false;
    uint16_t code = vlCatchErrors(doc->globals->mem, [&] { changed = vlNormalizeBlocks(doc); });
    // Only the two memory errors are swallowed, because an edit that is already complete need not
    // fail for want of tidying; other errors go on to the caller.
    if (code != 0 && code != vlErrNoMemory && code != vlErrPurgeFailed) vlRaiseError(doc->globals->mem, code, 0);
    return changed && code == 0;
}

void vlInsertData(vlDoc* doc, const uint8_t* bytes, int32_t length, int32_t offset) {
    // With a block size of 1000, 2500 bytes go in as 1000, 1000 and 500, with normalising after
    // the first two. Each piece is undone only by its own call, so an error in a later one leaves
    // the earlier pieces in the text.
    int32_t piece = doc->globals->blockSize > 0 ? doc->globals->blockSize : 4096;
    int32_t done = 0;
    while (done < length) {
        int32_t n = length - done < piece ? length - done : piece;
        vlInsertInBlock(doc, bytes + done, n, offset + done, nullptr, 2);
        done += n;
        if (done < length) vlNormalizeBlocks(doc);
    }
    if (doc->insertedCount > 256) vlNormalizeBlocks(doc);
}
