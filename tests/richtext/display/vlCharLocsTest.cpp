/*
 * Checks how the character positions and kinds of a text block are measured, cached and kept in
 * step with edits. Text is set in a face of known widths, so the expected arrays can be added up
 * by hand. A vlCharLocs object measures a block or takes a cached result from a slot in
 * g.charLocs, and gives it back when it goes out of scope. The tests read the slots' use counts
 * and block numbers directly to see whether a result was reused, updated or dropped. Others cover
 * reading a character at an offset and positions along a laid-out line.
 */
#include "richtext/display/vlCharLocs.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/draw/QWdrawFont.h"
#include "system/QWsysMemory.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlFont.h"
#include "vlEngineFixture.h"

namespace {

// The sums in the tests also rely on 'W' being 15 wide and 'i' 4 wide in the test face.
class CharLocsTest : public TestFaceEngineTest {
protected:
    // A document holding the text in the test face (letters 10 wide, blanks 5).
    vlDocRef docWith(const std::string& text) {
        vlDocRef doc = newDoc();
        insert(doc, text);
        setFace(doc, 0, int32_t(text.size()), kTestFace);
        return doc;
    }
    // Returns a copy of the block's record, so its begin and end go stale once the text is edited.
    // Fetch it again after an edit.
    vlTextBlock block(vlDocRef ref, int32_t index = 0) {
        vlUsing<vlDoc> doc(ref);
        vlTextBlock b;
        vlGetMemoryRecord(doc->blocks, index, &b);
        return b;
    }
    std::vector<int32_t> positionsOf(vlDocRef ref, int32_t index = 0) {
        vlUsing<vlDoc> doc(ref);
        vlTextBlock b = block(ref, index);
        vlCharLocs locs(doc.get(), &b);
        // Copied out because locs gives its arrays back on return. There is one position more than
        // length(), the last being the right edge of the text.
        return std::vector<int32_t>(locs.positions(), locs.positions() + locs.length() + 1);
    }
    // Positions measured afresh, with the cache emptied first.
    std::vector<int32_t> freshPositions(vlDocRef ref) {
        {
            vlUsing<vlDoc> doc(ref);
            vlFlushCharLocCache(doc.get());
        }
        return positionsOf(ref);
    }
    // Each holder of a slot's arrays counts once. At 0 the slot can be taken for another block.
    int32_t usesOf(int32_t slot) { return g.charLocs[slot].useCount; }
};

TEST_F(CharLocsTest, PositionsAndTypes) {
    vlDocRef ref = docWith("ab c\td\r");
    vlUsing<vlDoc> doc(ref);
    vlTextBlock b = block(ref);
    vlCharLocs locs(doc.get(), &b);
    ASSERT_EQ(locs.length(), 7);
    std::vector<int32_t> p(locs.positions(), locs.positions() + 8);
    // The widths add up as a 10, b 10, blank 5, c 10, tab 0, d 10 and paragraph end 0. Seven bytes
    // give eight positions.
    EXPECT_EQ(p, (std::vector<int32_t>{0, 10, 20, 25, 35, 35, 45, 45}));
    std::vector<int16_t> t(locs.types(), locs.types() + 7);
    // Kinds are flag bits, one entry per byte. Letters have none, while the tab and the paragraph
    // end each carry the control bit as well as their own.
    std::vector<int16_t> expected = {0, 0, vlKindBlank, 0, int16_t(vlKindControl | vlKindTab), 0,
                                     int16_t(vlKindControl | vlKindParEnd)};
    EXPECT_EQ(t, expected);
    EXPECT_FALSE(locs.temporary());
}

TEST_F(CharLocsTest, SecondMeasurementComesFromTheCache) {
    vlDocRef ref = docWith("abc");
    vlUsing<vlDoc> doc(ref);
    vlTextBlock b = block(ref);
    vlMemRef types1 = nullptr, types2 = nullptr;
    vlMemRef first = vlGetCharLocations(doc.get(), &b, &types1);
    int32_t slot = -1;
    // The slot is found by the reference it holds, so the test does not depend on which of the
    // three was chosen.
    for (int32_t i = 0; i < 3; ++i)
        if (g.charLocs[i].positions == first) slot = i;
    ASSERT_GE(slot, 0);
    EXPECT_EQ(usesOf(slot), 1);
    vlMemRef second = vlGetCharLocations(doc.get(), &b, &types2);
    EXPECT_EQ(second, first) << "the cached positions";
    EXPECT_EQ(types2, types1);
    EXPECT_EQ(usesOf(slot), 2);
    // Each call to vlGetCharLocations takes one use and needs its own release, even though both
    // calls returned the same references.
    vlReleaseCharLocs(doc.get(), first, types1);
    vlReleaseCharLocs(doc.get(), second, types2);
    EXPECT_EQ(usesOf(slot), 0) << "reusable again";
    EXPECT_EQ(g.charLocs[slot].block, 0) << "and still holding the block";
}

TEST_F(CharLocsTest, EverySlotInUseMeasuresIntoArraysOfItsOwn) {
    vlDocRef ref = docWith(std::string(16000, 'a'));
    vlUsing<vlDoc> doc(ref);
    // Four blocks are needed, one more than the cache has slots.
    ASSERT_GE(vlGetMemoryCount(doc->blocks), 4);
    vlTextBlock b0 = block(ref, 0), b1 = block(ref, 1), b2 = block(ref, 2), b3 = block(ref, 3);
    {
        vlCharLocs l0(doc.get(), &b0), l1(doc.get(), &b1), l2(doc.get(), &b2);
        EXPECT_FALSE(l2.temporary());
        // Records which block each slot holds, to show that the fourth measurement leaves them
        // alone.
        int32_t before[3] = {g.charLocs[0].block, g.charLocs[1].block, g.charLocs[2].block};
        {
            vlCharLocs l3(doc.get(), &b3);
            EXPECT_TRUE(l3.temporary());
            ASSERT_EQ(l3.length(), b3.end - b3.begin);
            EXPECT_EQ(l3.positions()[l3.length()], 10 * l3.length());
            for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(g.charLocs[i].block, before[i]) << "no slot in use is taken";
        }
        EXPECT_EQ(l0.positions()[10], 100) << "the held positions are untouched";
        EXPECT_EQ(l1.positions()[10], 100);
    }
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(usesOf(i), 0);
    // The four objects above are gone, so the block that had to be measured into temporary arrays
    // now gets a slot.
    vlCharLocs again(doc.get(), &b3);
    EXPECT_FALSE(again.temporary()) << "a free slot is taken once there is one";
}

TEST_F(CharLocsTest, LongBlocksAreMeasuredInChunks) {
    vlDocRef ref = docWith(std::string(4000, 'W'));
    {
        vlUsing<vlDoc> doc(ref);
        vlWalkScope scope(doc.get(), 0, false);
        // Integer division gives 2166 letters of 15 to a chunk (32490 wide), so the 4000 letters
        // do not fit in one.
        EXPECT_EQ(vlMeasureChunkLimit(doc.get(), &scope.walk), 32500 / 15);
    }
    std::vector<int32_t> p = positionsOf(ref);
    ASSERT_EQ(p.size(), 4001u);
    // The samples fall on both sides of the chunk boundary at 2166: 2000 gives 30000 and 2250
    // gives 33750. A chunk that restarted from 0 would show up in the later ones.
    for (int32_t i = 0; i <= 4000; i += 250) EXPECT_EQ(p[size_t(i)], 15 * i) << i;
    EXPECT_EQ(p[4000], 60000) << "chunks continue where the last one stopped";
}

TEST_F(CharLocsTest, ACharacterWiderThanAChunkIsMeasuredOneAtATime) {
    vlDocRef ref = docWith("WWW");
    vlStyleInfo style, mask;
    vlFillStyleInfo(&style, 0);
    vlFillStyleInfo(&mask, 0);
    // Letters 15 wide with as much spacing as a style can add.
    style.charSpacing = 0x7FFF << 16;
    // All bits set in the mask make the whole spacing field apply. The other mask fields stay at
    // their fill value of 0.
    mask.charSpacing = -1;
    vlSelectPair all{0, 3};
    vlSetStyleInfo(ref, &all, &style, &mask, vlDrawNone);
    {
        vlUsing<vlDoc> doc(ref);
        vlWalkScope scope(doc.get(), 0, false);
        // One letter is 15 + 32767 = 32782 wide, more than the 32500 of a chunk, so plain division
        // would give 0. The limit has to stay at 1 for measuring to advance.
        ASSERT_EQ(vlMeasureChunkLimit(doc.get(), &scope.walk), 1);
    }
    std::vector<int32_t> p = positionsOf(ref);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[1], 15 + 0x7FFF);
    EXPECT_EQ(p[3], 3 * p[1]);
}

TEST_F(CharLocsTest, HiddenTextHasNoWidthWhenSkipped) {
    vlDocRef ref = docWith("abcd");
    changeStyle(ref, 1, 3, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordHidden] = -1;
        m->attr[vlWordHidden] = -1;
    });
    EXPECT_EQ(positionsOf(ref), (std::vector<int32_t>{0, 10, 20, 30, 40})) << "hidden text counts";
    {
        vlUsing<vlDoc> doc(ref);
        doc->attributes |= vlAttrSkipHidden;
    }
    // The first measurement counted the hidden letters, and the attribute was then set directly on
    // the document, so the cache is emptied before measuring again. Letters 1 and 2 now add
    // nothing, and the last one runs from 10 to 20.
    EXPECT_EQ(freshPositions(ref), (std::vector<int32_t>{0, 10, 10, 10, 20}));
}

TEST_F(CharLocsTest, EditsUpdateCachedPositions) {
    qwsys::memFaults::forceMoveOnResize(true);  // a pointer kept over a resize is caught
    vlDocRef ref = docWith("abcdef");
    // The result is dropped. The call is there to fill the slot that the insertion must update.
    positionsOf(ref);
    {
        vlUsing<vlDoc> doc(ref);
        // The insertion keeps the cached positions in step itself.
        vlInsertInBlock(doc.get(), reinterpret_cast<const uint8_t*>(" i"), 2, 3, nullptr, 2);
        EXPECT_EQ(g.charLocs[0].ownerEnd, 8);
    }
    std::vector<int32_t> updated = positionsOf(ref);
    // The blank runs from 30 to 35 and the 'i' from 35 to 39. The letter that began at 30 now
    // begins at 39, a shift of 5 + 4 = 9.
    EXPECT_EQ(updated, (std::vector<int32_t>{0, 10, 20, 30, 35, 39, 49, 59, 69}))
        << "every later position moves by the width typed";
    // Positions adjusted in place must equal those of a full measurement.
    EXPECT_EQ(updated, freshPositions(ref));
    positionsOf(ref);
    {
        // Delete " i" again, as deletion does at the block level.
        vlUsing<vlDoc> doc(ref);
        vlUsing<vlTextBlock> blocks(doc->blocks);
        vlDeleteMemory(blocks[0].text, 3, 2);
        blocks[0].end -= 2;
        doc->textSize -= 2;
        // By now the text, the block's end and the document's size already reflect the deletion.
        // The call passes the offset and count of the bytes removed, so the cached positions can
        // close the gap of 9.
        vlDeleteCharLocs(doc.get(), &blocks[0], 3, 2);
    }
    EXPECT_EQ(positionsOf(ref), (std::vector<int32_t>{0, 10, 20, 30, 40, 50, 60}));
}

TEST_F(CharLocsTest, EditsOfBlocksInUseOrSplitCharactersEmptyTheSlot) {
    vlDocRef ref = docWith("abcdef");
    vlUsing<vlDoc> doc(ref);
    {
        vlTextBlock b = block(ref);
        // Holding the object across the insertion keeps the slot's use count at 1, which is what
        // stops the slot from being updated in place.
        vlCharLocs held(doc.get(), &b);
        vlInsertInBlock(doc.get(), reinterpret_cast<const uint8_t*>("x"), 1, 0, nullptr, 2);
        EXPECT_EQ(g.charLocs[0].block, -1) << "emptied, not rewritten under its holder";
        EXPECT_EQ(g.charLocs[0].useCount, 1);
        EXPECT_EQ(held.positions()[6], 60) << "the holder keeps what it measured";
    }
    EXPECT_EQ(g.charLocs[0].useCount, 0);
    // Two-byte units: an insertion between a character's bytes.
    changeStyle(ref, 1, 5, [](vlStyleInfo* v, vlStyleInfo* m) {
        // The text is now "xabcdef", and the style covers offsets 1 to 5, making two characters of
        // two bytes each: 1 with 2, and 3 with 4.
        v->unitCount = 1;
        m->unitCount = -1;
    });
    // The earlier insertion made the block longer, so its record is read again.
    vlTextBlock b = block(ref);
    { vlCharLocs once(doc.get(), &b); }
    int32_t slot = -1;
    // Matched by block and document, since the new measurement need not land in slot 0.
    for (int32_t i = 0; i < 3; ++i)
        if (g.charLocs[i].block == 0 && g.charLocs[i].docId == doc->memoryId) slot = i;
    ASSERT_GE(slot, 0);
    // Offset 2 lies between the two bytes of the character that starts at 1.
    vlInsertInBlock(doc.get(), reinterpret_cast<const uint8_t*>("y"), 1, 2, nullptr, 2);
    EXPECT_EQ(g.charLocs[slot].block, -1) << "an insertion inside a two-byte character empties the slot";
}

TEST_F(CharLocsTest, FlushAndRangeInvalidation) {
    vlDocRef ref = docWith(std::string(5000, 'a'));
    vlUsing<vlDoc> doc(ref);
    vlTextBlock b0 = block(ref, 0), b1 = block(ref, 1);
    { vlCharLocs a(doc.get(), &b0), c(doc.get(), &b1); }
    // The range covers one character, five into the second block, so the first block's slot must
    // survive.
    vlInvalidateCharLocsInRange(doc.get(), b1.begin + 5, b1.begin + 6);
    int32_t held = 0;
    for (const vlCharLocSlot& c : g.charLocs) held += c.block != -1;
    EXPECT_EQ(held, 1) << "only the block meeting the range is dropped";
    vlFlushCharLocCache(doc.get());
    for (const vlCharLocSlot& c : g.charLocs) EXPECT_EQ(c.block, -1);
}

TEST_F(CharLocsTest, WordAtOffset) {
    vlDocRef ref = newDoc();
    // The literal is split because "\xA0b" would be read as one longer hex escape.
    insert(ref, "a\x82\xA0" "b");
    {
        vlUsing<vlDoc> doc(ref);
        vlUsing<vlFontInfo> fonts(doc->fonts);
        for (int32_t i = 0; i < fonts.count(); ++i) {
            // In code page 932 the byte 0x82 leads a two-byte character. Each font in the table is
            // changed, so it does not matter which one the text uses.
            fonts[i].codePage = 932;
            fonts[i].scriptFlags |= vlScriptDoubleByte;
        }
    }
    uint8_t buffer[8] = {};
    struct Case {
        int32_t offset, capacity, count;
        uint8_t first;
        const char* why;
    } cases[] = {
        {0, 8, 1, 'a', "a single byte"},
        {1, 8, 2, 0x82, "the lead byte: both bytes"},
        {2, 8, 2, 0x82, "the trail byte: both bytes, from the lead"},
        {2, 1, 1, 0x82, "never past the buffer's capacity"},
        {3, 8, 1, 'b', "the last character"},
        {4, 8, 0, 0, "the text end"},
        {99, 8, 0, 0, "beyond it"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that bytes left from the one before cannot satisfy the checks
        // below.
        std::fill(std::begin(buffer), std::end(buffer), uint8_t(0));
        EXPECT_EQ(vlGetWordAt(ref, c.offset, buffer, c.capacity), c.count) << c.why;
        EXPECT_EQ(buffer[0], c.first) << c.why;
        if (c.count == 2) {
            EXPECT_EQ(buffer[1], 0xA0) << c.why;
        }
        if (c.capacity < 8) {
            EXPECT_EQ(buffer[c.capacity], 0) << "nothing written past it";
        }
    }
    // With no buffer the full size of the character comes back, unlike the case above where a
    // capacity of 1 cuts the count to 1.
    EXPECT_EQ(vlGetWordAt(ref, 2, nullptr, 0), 2) << "counted without a buffer";
}

TEST_F(CharLocsTest, SegmentPositionsLeaveTrailingBlanksOutWhereAligned) {
    vlDocRef ref = docWith("ab  cd");
    changePar(ref, 0, 6, [](vlParInfo* v, vlParInfo* m) {
        v->alignment = 2;
        m->alignment = -1;
    });
    vlUsing<vlDoc> doc(ref);
    vlUsing<vlTextBlock> blocks(doc->blocks);
    // The lines are built by hand: "ab  " from offset 0, "cd" from offset 4, and a third record as
    // the end marker.
    vlSetMemoryCount(blocks[0].lines, 3);
    {
        vlUsing<vlLineRecord> lines(blocks[0].lines);
        lines[0] = vlLineRecord{};
        lines[0].flags = vlLineFirst | vlLineLast | vlLineBuilt;
        lines[1] = vlLineRecord{};
        lines[1].start = 4;
        lines[1].flags = vlLineFirst | vlLineLast | vlLineBuilt;
        lines[2].flags = vlLineEndMarker;
    }
    vlMemRef p = vlGetSegmentCharPositions(doc.get(), &blocks[0], 0, 4, 0);
    {
        vlUsing<int32_t> pos(p);
        // The two blanks at the end of the line get no width, so the position stays at 20 after
        // the 'b'.
        EXPECT_EQ(std::vector<int32_t>(pos.get(), pos.get() + pos.count()), (std::vector<int32_t>{0, 10, 20, 20, 20}));
    }
    // The caller owns the returned array and disposes of it once the vlUsing on it has ended.
    vlDisposeMemory(p);
    p = vlGetSegmentCharPositions(doc.get(), &blocks[0], 1, 2, 0);
    {
        vlUsing<int32_t> pos(p);
        // Positions count from the start of the line, so the second line begins at 0 again.
        EXPECT_EQ(std::vector<int32_t>(pos.get(), pos.get() + pos.count()), (std::vector<int32_t>{0, 10, 20}));
    }
    vlDisposeMemory(p);
}

}  // namespace

namespace {

TEST_F(CharLocsTest, OversizedUnitCountMeasuresOneByteCharacters) {
    vlDocRef ref = docWith("a b");
    changeStyle(ref, 0, 3, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->unitCount = 200;
        m->unitCount = -1;
    });
    vlUsing<vlDoc> doc(ref);
    vlTextBlock b = block(ref);
    vlCharLocs locs(doc.get(), &b);
    // A unit count of 200 still gives one position step per byte: 10 for the letter, 5 for the
    // blank, 10 for the letter.
    EXPECT_EQ(std::vector<int32_t>(locs.positions(), locs.positions() + 4), (std::vector<int32_t>{0, 10, 15, 25}));
    EXPECT_EQ(locs.types()[1], vlKindBlank) << "kinds as for one byte per character";
}

}  // namespace
