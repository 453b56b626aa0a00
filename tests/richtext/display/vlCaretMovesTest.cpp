/*
 * Checks how a caret or selection moves over text whose lines are already laid out. A helper
 * replaces the line list of a one-block document with given segments, so each expected offset and
 * x can be worked out by hand from the test face. On top of that the tests locate points, run the
 * movement verbs, ask for character rectangles and map points back to offsets. The last tests turn
 * to upkeep: which lines an edit marks for a new layout, what an invalidation resets, and what a
 * failed measurement leaves in the shared table of character positions.
 */
#include "richtext/display/vlCaretMoves.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/draw/QWdrawFont.h"
#include "richtext/core/vlBoundaries.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlCharLocs.h"
#include "vlEngineFixture.h"

namespace {

// A line segment without its vertical place, which the fixture derives from the line flags.
struct Seg {
    uint16_t start;
    int32_t left, right;
    uint16_t flags;
};

class CaretTest : public TestFaceEngineTest {
protected:
    // A document of one block in the test face with hand-built lines, 20
    // units high each, marked laid out.
    vlDocRef docWithLines(const std::string& text, const std::vector<Seg>& segs) {
        vlDocRef ref = newDoc();
        insert(ref, text);
        setFace(ref, 0, int32_t(text.size()), kTestFace);
        vlUsing<vlDoc> doc(ref);
        vlUsing<vlTextBlock> blocks(doc->blocks);
        // The segment starts are used as offsets from the beginning of the text, which holds only
        // while everything fits in the first block.
        EXPECT_EQ(blocks.count(), 1);
        // One record more than there are segments, for the end marker written below.
        vlSetMemoryCount(blocks[0].lines, int32_t(segs.size()) + 1);
        vlUsing<vlLineRecord> lines(blocks[0].lines);
        int32_t top = 0;
        for (size_t i = 0; i < segs.size(); ++i) {
            vlLineRecord& r = lines[int32_t(i)];
            r = vlLineRecord{};
            // A new line begins only at a segment flagged as first, so segments of one line share
            // their top. The first segment stays at 0, and three single-segment lines get the tops
            // 0, 20 and 40.
            if ((segs[i].flags & vlLineFirst) && i > 0) top += 20;
            r.start = segs[i].start;
            r.flags = uint16_t(segs[i].flags | vlLineBuilt);
            r.baseline = 4;
            r.rect = vlRect{top, segs[i].left, top + 20, segs[i].right};
        }
        lines[int32_t(segs.size())].flags = vlLineEndMarker;
        // An assignment and not an or, so that flags left by the insertion and the face change are
        // gone.
        blocks[0].flags = vlBlockBuilt;
        return ref;
    }
    // The selection as (first offset, second offset, range count).
    std::vector<int32_t> selection(vlDocRef ref) {
        // A caret shows as two equal offsets with a count of 0, a range as two different ones with
        // a count of 1.
        vlUsing<vlDoc> doc(ref);
        vlUsing<vlSelectPoint> points(doc->selection);
        return {points[0].offset, points[1].offset, doc->selectCount};
    }
    // The index counts selection points, not ranges: 0 is the first end of the first range.
    uint16_t flagsOf(vlDocRef ref, int32_t point = 0) {
        vlUsing<vlDoc> doc(ref);
        vlUsing<vlSelectPoint> points(doc->selection);
        return points[point].flags;
    }
};

constexpr uint16_t kFirst = vlLineFirst, kLast = vlLineLast, kParEnd = vlLineParEnd;

// "abcd " wraps; "efgh\r" ends a paragraph; "xy" is the last line.
const char* const kText = "abcd efgh\rxy";
// The lines start at offsets 0, 5 and 10 and the text ends at 12. Letters are 10 wide and the
// blank is 5, so the first line is 45 wide; the paragraph end adds nothing to the 40 of the
// second.
const std::vector<Seg> kLines = {
    {0, 0, 45, kFirst | kLast}, {5, 0, 40, kFirst | kLast | kParEnd}, {10, 0, 20, kFirst | kLast}};

TEST_F(CaretTest, LocatePoint) {
    vlDocRef ref = docWithLines(kText, kLines);
    vlUsing<vlDoc> doc(ref);
    struct Case {
        int32_t offset;
        uint16_t flags;
        uint16_t line;
        int32_t caretH;
        uint16_t outFlags;
        const char* why;
    } cases[] = {
        {2, vlPointRecompute, 0, 20, 0, "inside the first line"},
        {5, 0, 1, 0, 0, "a wrapped line's end is the next line's start"},
        {5, vlPointLineEnd, 0, 45, vlPointLineEnd, "unless the point sits at the end of the line"},
        {9, 0, 1, 40, 0, "before the paragraph end"},
        {12, 0, 2, 20, 0, "the text end"},
    };
    for (const Case& c : cases) {
        vlSelectPoint p{};
        p.offset = c.offset;
        p.flags = c.flags;
        vlLocatePoint(doc.get(), &p);
        EXPECT_EQ(p.lineIndex, c.line) << c.why;
        EXPECT_EQ(p.caretH, c.caretH) << c.why;
        EXPECT_EQ(p.rememberedH, c.caretH) << c.why;
        EXPECT_EQ(p.flags, c.outFlags) << c.why;
    }
}

TEST_F(CaretTest, Verbs) {
    struct Case {
        int32_t from;
        uint16_t verb;
        std::vector<int32_t> selection;
        const char* why;
    } cases[] = {
        {7, vlCaretTextStart, {0, 0, 0}, "text start"},
        {3, vlCaretTextEnd, {12, 12, 0}, "text end"},
        {3, vlCaretTextEnd | vlCaretExtend, {3, 12, 1}, "extended to the text end"},
        {7, vlCaretTextStart | vlCaretExtend, {0, 7, 1}, "extended to the text start"},
        {7, vlCaretLineStart, {5, 5, 0}, "line start"},
        {1, vlCaretLineEnd, {5, 5, 0}, "the end of a wrapped line"},
        {6, vlCaretLineEnd, {9, 9, 0}, "stops before the paragraph end"},
        {11, vlCaretLineEnd, {12, 12, 0}, "the last line ends at the text end"},
        {0, vlCaretNextWord, {5, 5, 0}, "next word"},
        {5, vlCaretNextWord, {9, 9, 0}, "the last word of a paragraph: its end"},
        {9, vlCaretNextWord, {10, 10, 0}, "past a paragraph end"},
        {10, vlCaretNextWord, {12, 12, 0}, "the text's last word: the text end"},
        {12, vlCaretNextWord, {12, 12, 0}, "stays at the text end"},
        {7, vlCaretPreviousWord, {5, 5, 0}, "previous word"},
        {5, vlCaretPreviousWord, {0, 0, 0}, "the word before the blank"},
        {10, vlCaretPreviousWord, {5, 5, 0}, "across a paragraph end to the word before it"},
        {9, vlCaretPreviousWord, {5, 5, 0}, "from before a paragraph end"},
        {0, vlCaretPreviousWord, {0, 0, 0}, "stays at the text start"},
        {2, vlCaretNextWord | vlCaretExtend, {2, 5, 1}, "extended by a word"},
    };
    for (const Case& c : cases) {
        // Each case gets its own document, because a verb changes the selection the next case
        // would start from.
        vlDocRef ref = docWithLines(kText, kLines);
        select(ref, c.from, c.from);
        {
            vlUsing<vlDoc> doc(ref);
            // Extending keeps the anchor and moves the other end. The offsets come back in
            // ascending order, so going from 7 to the text start gives 0, 7 although the moving
            // end is the first one.
            doc->anchorOffset = c.from;
        }
        vlMoveCaretVerb(ref, c.verb, false);
        EXPECT_EQ(selection(ref), c.selection) << c.why;
        dispose(ref);
    }
}

TEST_F(CaretTest, LineEndKeepsTheCaretOnTheWrappedLine) {
    vlDocRef ref = docWithLines(kText, kLines);
    select(ref, 1, 1);
    vlMoveCaretVerb(ref, vlCaretLineEnd, false);
    // The offset alone would place the caret at the start of the second line, so the flag has to
    // survive the move.
    EXPECT_TRUE(flagsOf(ref) & vlPointLineEnd);
    vlUsing<vlDoc> doc(ref);
    vlUsing<vlSelectPoint> points(doc->selection);
    EXPECT_EQ(points[0].lineIndex, 0) << "on the first line, not the start of the next";
    EXPECT_EQ(points[0].caretH, 45);
}

TEST_F(CaretTest, RepeatedExtendedLineStartWalksUp) {
    vlDocRef ref = docWithLines(kText, kLines);
    select(ref, 11, 11);
    {
        vlUsing<vlDoc> doc(ref);
        // The anchor stays at 11 for the whole test; each verb below continues from the end that
        // the verb before it moved.
        doc->anchorOffset = 11;
    }
    vlMoveCaretVerb(ref, vlCaretLineStart | vlCaretExtend, false);
    EXPECT_EQ(selection(ref), (std::vector<int32_t>{10, 11, 1}));
    // The moving end already stands at its line's start, so the same verb goes on to the start of
    // the line above, from 10 to 5 and then to 0.
    vlMoveCaretVerb(ref, vlCaretLineStart | vlCaretExtend, false);
    EXPECT_EQ(selection(ref), (std::vector<int32_t>{5, 11, 1})) << "a line further up";
    vlMoveCaretVerb(ref, vlCaretLineStart | vlCaretExtend, false);
    EXPECT_EQ(selection(ref), (std::vector<int32_t>{0, 11, 1}));
    // The moving end is at 0, on the wrapped line that ends at 5. The result is 5 to 11, and the
    // anchor's line plays no part.
    vlMoveCaretVerb(ref, vlCaretLineEnd | vlCaretExtend, false);
    EXPECT_EQ(selection(ref), (std::vector<int32_t>{5, 11, 1})) << "the moving end goes to its line's end";
}

TEST_F(CaretTest, CharacterRectangle) {
    vlDocRef ref = docWithLines(kText, kLines);
    vlRect r{};
    // Offset 6 is the second letter of the second line, hence x 10 to 20 and top 20. The return
    // value 4 is the baseline that the fixture gave the line.
    EXPECT_EQ(vlGetCharRect(ref, 6, {}, &r), 4);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.bottom, 40);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 20) << "the character's width";
    vlGetCharRect(ref, 12, {}, &r);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.right, 20) << "zero wide at the text end";
    {
        vlUsing<vlDoc> doc(ref);
        // The vertical part comes first: 20 - 5 gives the top 15, and 10 - 3 gives the left edge
        // 7.
        doc->scroll = vlPoint{5, 3};
    }
    vlGetCharRect(ref, 6, {.scroll = true}, &r);
    EXPECT_EQ(r.top, 15);
    EXPECT_EQ(r.left, 7) << "moved by minus the scroll position";
    {
        vlUsing<vlDoc> doc(ref);
        doc->scroll = vlPoint{0, 0};
        // The last field packs 2 in its high half and 1 in its low half, and each edge comes out
        // doubled: 20 to 40 down becomes 40 to 80.
        doc->device.scale = vlScaleRecord{0, 0, (2 << 16) | 1};
    }
    vlGetCharRect(ref, 6, {.scale = true}, &r);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.bottom, 80);
    EXPECT_EQ(r.left, 20) << "scaled by the device's scale record";
    EXPECT_EQ(r.right, 40);
}

// The hook is a plain function with no place for test data, so the point it receives is passed out
// through this global.
vlPoint gSeen;
void recordingPointToOffset(vlDoc*, const vlPoint* p, int16_t, vlSelectPoint* out) {
    gSeen = *p;
    // A fixed answer that differs from the insertion offset 7, so that a result of 3 can only come
    // from the hook.
    out->offset = 3;
}

TEST_F(CaretTest, PointToOffsetGoesThroughTheHook) {
    vlDocRef ref = docWithLines(kText, kLines);
    select(ref, 7, 7);
    {
        vlUsing<vlDoc> doc(ref);
        vlSetHook<vlGhPointToOffset>(doc.get(), nullptr);
    }
    EXPECT_EQ(vlPointToOffset(ref, vlPoint{10, 10}, nullptr), 7) << "no hook: the insertion offset";
    {
        vlUsing<vlDoc> doc(ref);
        vlSetHook<vlGhPointToOffset>(doc.get(), recordingPointToOffset);
        doc->scroll = vlPoint{100, 7};
    }
    vlPoint extra{1, 2};
    EXPECT_EQ(vlPointToOffset(ref, vlPoint{10, 20}, &extra), 3);
    // The hook gets one point in document coordinates: 10 + 1 + 100 down and 20 + 2 + 7 across.
    EXPECT_EQ(gSeen.v, 111) << "point, offset point and scroll position";
    EXPECT_EQ(gSeen.h, 29);
}

TEST_F(CaretTest, SelectionList) {
    vlDocRef ref = docWithLines(kText, kLines);
    vlMemRef pairs = vlNewMemory(&mem, sizeof(vlSelectPair), 2, 2, 0);
    {
        vlUsing<vlSelectPair> p(pairs);
        p[0] = vlSelectPair{0, 2};
        p[1] = vlSelectPair{4, 99};
    }
    // The base 1 is added to each offset, so the pairs become 1, 3 and 5, 100. The last lies past
    // the text and is brought back to its end, 12.
    vlSetSelectionList(ref, pairs, 1);
    // The caller still owns the list after the call and frees it.
    vlDisposeMemory(pairs);
    vlSetSelectionList(ref, nullptr, 0);  // nothing without a list
    vlUsing<vlDoc> doc(ref);
    // The call with a null list came after the real one, so the count of 2 also shows that it left
    // the selection alone.
    EXPECT_EQ(doc->selectCount, 2);
    vlUsing<vlSelectPoint> points(doc->selection);
    ASSERT_EQ(points.count(), 6);
    std::vector<int32_t> offsets;
    for (int32_t i = 0; i < 4; ++i) offsets.push_back(points[i].offset);
    EXPECT_EQ(offsets, (std::vector<int32_t>{1, 3, 5, 12})) << "moved by the base, resolved into the text";
    EXPECT_TRUE(points[0].flags & vlPointRecompute);
}

TEST_F(CaretTest, InvalidateDocument) {
    vlDocRef ref = newDoc();
    // Long enough for a second block, whose record is read below.
    insert(ref, std::string(9000, 'a'));
    vlUsing<vlDoc> doc(ref);
    {
        vlTextBlock b;
        vlGetMemoryRecord(doc->blocks, 1, &b);
        // Measuring the block fills a slot in the shared table, which gives the invalidation
        // something to drop. The slot keeps its contents after this object is gone.
        vlCharLocs locs(doc.get(), &b);
        vlUsing<vlTextBlock> blocks(doc->blocks);
        // The blocks are marked as laid out first, so that the flags checked at the end must come
        // from the invalidation.
        for (int32_t i = 0; i < blocks.count(); ++i) blocks[i].flags = vlBlockBuilt;
    }
    int32_t changes = doc->changeCount;
    vlInvalidateDocument(ref, {});
    EXPECT_EQ(doc->changeCount, changes) << "neither flag: nothing";
    vlInvalidateDocument(ref, {.text = true});
    EXPECT_EQ(doc->changeCount, changes + 1);
    EXPECT_TRUE(doc->attributes & vlAttrMeasurePages);
    vlUsing<vlTextBlock> blocks(doc->blocks);
    // Comparing with the full constant demands each of its bits, where a plain truth test would
    // accept just one.
    for (int32_t i = 0; i < blocks.count(); ++i) EXPECT_EQ(blocks[i].flags & vlBlockNew, vlBlockNew) << i;
    // A block number of -1 marks an empty slot. Slots of other documents may stay filled; those of
    // this one may not.
    for (const vlCharLocSlot& c : g.charLocs) EXPECT_NE(c.docId == doc->memoryId && c.block != -1, true);
}

}  // namespace

namespace {

TEST_F(CaretTest, MarkChangedLines) {
    struct Case {
        int32_t offset, length;
        int32_t result;
        std::vector<bool> built;
        bool blockBuilt;
        const char* why;
    } cases[] = {
        {6, 1, 5, {true, false, true}, true, "typing inside a line marks that line"},
        {5, 1, 5, {true, false, true}, true, "at a line's start: that line"},
        {10, -1, 5, {true, false, false}, true, "deleting a paragraph end at a boundary: the rest of the block"},
        {7, -1, 5, {true, false, true}, true, "a deletion inside a line"},
        {2, 5, 0, {false, false, true}, true, "a change across lines marks them all"},
        {0, 12, 0, {false, false, false}, false, "from the first line to the block's end: rebuilt fully"},
    };
    for (const Case& c : cases) {
        vlDocRef ref = docWithLines(kText, kLines);
        {
            vlUsing<vlDoc> doc(ref);
            vlUsing<vlTextBlock> blocks(doc->blocks);
            EXPECT_EQ(vlMarkChangedLines(doc.get(), &blocks[0], c.offset, c.length), c.result) << c.why;
            std::vector<bool> built;
            {
                vlUsing<vlLineRecord> lines(blocks[0].lines);
                for (int32_t i = 0; i < 3; ++i) built.push_back((lines[i].flags & vlLineBuilt) != 0);
            }
            EXPECT_EQ(built, c.built) << c.why;
            EXPECT_EQ((blocks[0].flags & vlBlockBuilt) != 0, c.blockBuilt) << c.why;
            // The new flag is set in every case, and the built flag stays beside it unless the
            // whole block was marked.
            EXPECT_EQ(blocks[0].flags & vlBlockNew, vlBlockNew) << c.why;
        }
        dispose(ref);
    }
    vlDocRef ref = docWithLines(kText, kLines);
    vlUsing<vlDoc> doc(ref);
    vlUsing<vlTextBlock> blocks(doc->blocks);
    // With no valid lines to search, the offset 6 makes no difference and the block's begin is
    // returned.
    blocks[0].flags = vlBlockNew;
    EXPECT_EQ(vlMarkChangedLines(doc.get(), &blocks[0], 6, 1), 0) << "a block not laid out: from its begin";
}

TEST_F(CaretTest, LineMaxDescent) {
    vlDocRef ref = docWithLines("ab cd", {{0, 0, 20, kFirst}, {2, 20, 50, kLast}});
    changeStyle(ref, 3, 5, [](vlStyleInfo* v, vlStyleInfo* m) {
        // The size is held with 16 fraction bits, so this is 24. The second record selects the
        // fields to change.
        v->size = 24 << 16;
        m->size = -1;
    });
    vlUsing<vlDoc> doc(ref);
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        vlUsing<vlLineRecord> lines(blocks[0].lines);
        // Moves the second segment's start from 2 to 3, where the larger style begins.
        lines[1].start = 3;
    }
    vlTextBlock b;
    vlGetMemoryRecord(doc->blocks, 0, &b);
    EXPECT_EQ(vlLineMaxDescent(doc.get(), &b, 1), 8) << "the larger style's descent";
    EXPECT_EQ(vlLineMaxDescent(doc.get(), &b, 0), 8) << "from any segment of the line";
}

TEST_F(CaretTest, FailedMeasurementLeavesNoSlotTaken) {
    vlDocRef ref = newDoc();
    insert(ref, std::string(300, 'a'));
    setFace(ref, 0, 300, kTestFace);
    vlUsing<vlDoc> doc(ref);
    vlTextBlock b;
    vlGetMemoryRecord(doc->blocks, 0, &b);
    bool failedOnce = false;
    // Purging that frees too little makes a refused allocation an error.
    mem.purgeHook = [](vlMemGlobals*, vlMemRef, int64_t) -> int64_t { return 10; };
    // Fails the first allocation, then the second and so on, until a measurement gets through
    // without an error. That way each allocation on the path is the failing one once.
    for (int n = 1; n < 40; ++n) {
        qwsys::memFaults::failNthAlloc(n);
        uint16_t code = vlCatchErrors(&mem, [&] { vlCharLocs locs(doc.get(), &b); });
        // Reset before anything else allocates, so that the fault hits only the measurement.
        qwsys::memFaults::reset();
        vlDisposeMemory(vlNewMemory(&mem, 1, 1, 0, 0));  // makes the reserve again
        // A use count left above 0 would keep the slot taken after the error, although no object
        // is left to release it.
        for (const vlCharLocSlot& c : g.charLocs) EXPECT_EQ(c.useCount, 0) << "allocation " << n;
        if (code == 0) break;
        failedOnce = true;
        for (const vlCharLocSlot& c : g.charLocs) EXPECT_EQ(c.block, -1) << "no half-measured slot";
    }
    mem.purgeHook = vlDefaultPurgeProc;
    // Without this check the test would also pass if no allocation had ever been refused.
    EXPECT_TRUE(failedOnce);
    vlCharLocs locs(doc.get(), &b);
    // After the failures a normal measurement still works: four letters of 10 units end at 40.
    EXPECT_EQ(locs.positions()[4], 40);
}

}  // namespace
