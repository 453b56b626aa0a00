#include "richtext/display/vlTextInsert.h"

#include <cstring>

#include "richtext/core/vlError.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlTextBlock.h"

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
        int64_t moved = int64_t(runs[j].offset) + delta;
        runs[j].offset = moved < 0 ? 0 : int32_t(moved);
    }
}

void vlShiftPositions(vlDoc* doc, int32_t block, int32_t offset, int32_t delta, bool styleRuns, bool parRuns, bool) {
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        int32_t n = blocks.count();
        if (block >= 0 && block < n) blocks[block].end += delta;
        for (int32_t i = block + 1; i < n; ++i) {
            blocks[i].begin += delta;
            blocks[i].end += delta;
        }
    }
    vlShiftRuns(doc->styleRuns, offset, delta, styleRuns);
    vlShiftRuns(doc->parRuns, offset, delta, parRuns);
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
            bool moves = delta > 0 ? points[i].offset >= offset : points[i].offset > offset;
            if (moves) points[i].offset += delta;
        }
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
    doc->caretPoint = vlPoint{0, 0};
    if (vlGetHook<vlGhTextShift>(doc)) vlCallHook<vlGhTextShift>(doc, offset, delta);
}

void vlShiftLineStarts(vlDoc*, vlTextBlock* block, int32_t offset, int32_t delta) {
    if (!(block->flags & vlBlockBuilt) || block->end == block->begin || (block->flags & vlBlockRebuildFully)) return;
    vlUsing<vlLineRecord> lines(block->lines);
    int32_t n = lines.count();
    for (int32_t i = 0; i < n && lines[i].flags != vlLineEndMarker; ++i) {
        vlLineRecord& line = lines[i];
        if (line.start > offset) {
            line.start = uint16_t(line.start + delta);
        } else if (line.start == offset && !(line.flags & vlLineParStart)) {
            line.flags &= uint16_t(~vlLineBuilt);
            if (i > 0) lines[i - 1].flags &= uint16_t(~vlLineBuilt);
        }
        if (delta < 0 && i > 0 && line.start <= lines[i - 1].start && lines[i - 1].flags != vlLineEndMarker) {
            line.start = lines[i - 1].start;
            line.flags &= uint16_t(~vlLineBuilt);
        }
    }
}

int32_t vlInsertInBlock(vlDoc* doc, const uint8_t* bytes, int32_t length, int32_t offset, void*, int16_t insertMode) {
    if (length <= 0) return offset;
    if (offset < 0) offset = 0;
    if (offset > doc->textSize) offset = doc->textSize;
    bool atInsertion = offset == vlInsertionOffset(doc);
    doc->insertedCount += length;
    uint16_t noOp = doc->globals->codes.noOpChar;
    bool store = !(insertMode != 2 && noOp != 0 && bytes[0] == noOp);
    if (store) {
        int32_t done = 0;
        while (done < length) {
            int32_t pos = offset + done;
            int32_t i = vlFindBlockIndex(doc, pos);
            if (!vlLoadBlock(doc, i)) vlRaiseError(doc->globals->mem, vlErrEndOfData, 0);
            vlTextBlock b;
            vlGetMemoryRecord(doc->blocks, i, &b);
            int32_t have = vlGetMemoryCount(b.text);
            int32_t room = vlMaxBlockLength - have;
            int32_t wanted = length - done;
            if (room < wanted && have >= 2 && room < 4096) {
                // Split first, so that the block's 16-bit line positions never wrap.
                vlForceSplitBlock(doc, i);
                continue;
            }
            int32_t chunk = wanted < room ? wanted : room;
            int32_t at = pos - b.begin;
            if (at < 0) at = 0;
            if (at > have) at = have;
            auto* into = static_cast<uint8_t*>(vlInsertMemory(b.text, at, chunk));
            std::memcpy(into, bytes + done, size_t(chunk));
            vlUnuseMemory(b.text);
            bool parAtOffset = pos == doc->textSize && !(doc->attributes & vlAttrEndsInPar);
            {
                vlUsing<vlTextBlock> blocks(doc->blocks);
                blocks[i].flags |= vlBlockRebuild;
            }
            vlShiftPositions(doc, i, pos, chunk, true, parAtOffset, false);
            doc->textSize += chunk;
            {
                vlUsing<vlTextBlock> blocks(doc->blocks);
                vlShiftLineStarts(doc, &blocks[i], at, chunk);
            }
            done += chunk;
        }
        if (atInsertion && doc->insertStyle != 0xFFFF) {
            int32_t current;
            vlGetFormatIndexesAt(doc, offset, &current, nullptr, 0);
            if (current != doc->insertStyle) {
                vlStyleInfo style, mask;
                vlGetMemoryRecord(doc->styles, doc->insertStyle, &style);
                vlFillStyleInfo(&mask, 0xFF);
                vlSelectPair range{offset, offset + length};
                vlChangeStyleInfo(doc, &range, &style, &mask, 0);
            }
            vlUpdateInsertStyle(doc);
        }
    }
    if (store && offset + length == doc->textSize) {
        bool parEnd = vlCharClassAt(doc, doc->textSize - 1, vlClsParEnd) != 0;
        if (parEnd)
            doc->attributes |= vlAttrEndsInPar;
        else
            doc->attributes &= ~uint32_t(vlAttrEndsInPar);
    }
    return offset;
}

void vlInsertData(vlDoc* doc, const uint8_t* bytes, int32_t length, int32_t offset) {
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
