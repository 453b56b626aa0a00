/*
 * Checks how document text is kept in blocks: finding the block of a position, choosing where to
 * split, splitting, merging, converting the bytes and loading them late. Most tests build a
 * document through the fixture, bring its blocks into a chosen state and then call one engine
 * function directly. insert lets the engine divide the text as it goes, while rawInsert leaves one
 * large block for the split tests to work on. Block records are reached through doc->blocks, which
 * has to be released before a call that may add or remove blocks.
 */
#include "richtext/display/vlTextBlock.h"

#include <gtest/gtest.h>

#include <random>

#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlSubref.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlCharClass.h"
#include "vlEngineFixture.h"

namespace {

class TextBlockTest : public EngineTest {
protected:
    // Puts bytes into the text without normalising, so one block can grow.
    void rawInsert(vlDocRef ref, const std::string& text, int32_t offset) {
        vlUsing<vlDoc> doc(ref);
        vlInsertInBlock(doc.get(), reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), offset,
                        nullptr, 2);
    }
    // Asks the split rule for a position and changes nothing. The result is a text offset, and 0
    // means that the block is not to be split.
    int32_t splitOf(vlDocRef ref, int32_t index = 0) {
        vlUsing<vlDoc> doc(ref);
        vlUsing<vlTextBlock> blocks(doc->blocks);
        return vlDefaultSplitBlockProc(doc.get(), &blocks[index]);
    }
    int32_t blockCount(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        return vlGetMemoryCount(doc->blocks);
    }
    std::vector<int32_t> blockLengths(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        vlUsing<vlTextBlock> blocks(doc->blocks);
        std::vector<int32_t> out;
        for (int32_t i = 0; i < blocks.count(); ++i) out.push_back(blocks[i].end - blocks[i].begin);
        return out;
    }
    // The mask picks the fields to change: it is zero except for the column count, where -1 sets
    // all bits. Paragraphs in the range thus become table rows of one column and keep their other
    // settings. The text must already be there, since the range refers to it.
    void makeTableRows(vlDocRef doc, int32_t begin, int32_t end) {
        vlParInfo row, mask;
        vlFillParInfo(&row, 0);
        vlFillParInfo(&mask, 0);
        row.table.columnCount = 1;
        mask.table.columnCount = -1;
        vlSelectPair range{begin, end};
        vlSetParInfo(doc, &range, &row, &mask, vlDrawNone);
    }
};

TEST_F(TextBlockTest, FindingBlocks) {
    vlDocRef ref = newDoc();
    EXPECT_EQ(blockCount(ref), 1);
    {
        vlUsing<vlDoc> doc(ref);
        vlTextBlock* b = vlFindTextBlock(doc.get(), 0, nullptr, {.load = true});
        EXPECT_EQ(b->begin, 0);
        EXPECT_EQ(b->end, 0);
        EXPECT_EQ(b->flags, vlBlockNew);
        // Even an empty block has two line records, the line itself and a closing record whose
        // flags are 0xFFFF.
        vlLineRecord lines[2];
        vlGetMemoryRecord(b->lines, 0, &lines[0]);
        vlGetMemoryRecord(b->lines, 1, &lines[1]);
        EXPECT_EQ(lines[0].flags, 0x8400) << "the only line of an empty block";
        EXPECT_EQ(lines[1].flags, 0xFFFF);
        // vlFindTextBlock leaves doc->blocks in use, so each call in these tests is paired with
        // one vlUnuseMemory. The pointer b must not be used after it, least of all across
        // vlNormalizeBlocks, which can change the block list.
        vlUnuseMemory(doc->blocks);
        EXPECT_FALSE(vlNormalizeBlocks(doc.get())) << "the only block stays, empty";
    }
    insert(ref, std::string(9000, 'a'));
    int32_t count = blockCount(ref);
    ASSERT_GE(count, 2);
    for (int32_t length : blockLengths(ref)) EXPECT_LE(length, 4096);
    vlUsing<vlDoc> doc(ref);
    // A start value that no block here can have, so the check below fails if the lookup leaves the
    // index unset.
    uint16_t index = 99;
    vlFindTextBlock(doc.get(), 9000, &index, {});
    vlUnuseMemory(doc->blocks);
    EXPECT_EQ(index, count - 1) << "the text length finds the last block";
    // A position far past the end is not an error: it gives the last block, as the text length
    // itself does.
    vlFindTextBlock(doc.get(), 100000, &index, {});
    vlUnuseMemory(doc->blocks);
    EXPECT_EQ(index, count - 1);
    vlTextBlock* b = vlFindTextBlock(doc.get(), 4500, &index, {});
    EXPECT_LE(b->begin, 4500);
    EXPECT_GT(b->end, 4500);
    vlUnuseMemory(doc->blocks);
}

TEST_F(TextBlockTest, SplitRule) {
    struct Case {
        std::string text;
        int32_t expected;
        const char* why;
    };
    // For one block of 10000 characters the limits are 2500 for a paragraph end (a quarter), 3750
    // for a blank (three eighths) and 5000 for the middle. A split falls after the character
    // found, so a \r at 5000 gives 5001. Each case changes one character, so just one rule can
    // decide it.
    std::string plain(10000, 'x');
    std::string parEnd = plain;
    parEnd[5000] = '\r';
    std::string early = plain;
    early[2000] = '\r';  // outside the searched range
    std::string blank = plain;
    blank[6000] = ' ';
    std::string lateBlank = plain;
    lateBlank[3000] = ' ';
    const Case cases[] = {
        {parEnd, 5001, "after the paragraph end"},
        {early, 5000, "no paragraph end from 2500: the middle"},
        {blank, 6001, "after a blank"},
        {lateBlank, 5000, "no blank from 3750: the middle"},
    };
    for (const Case& c : cases) {
        vlDocRef doc = newDoc();
        rawInsert(doc, c.text, 0);
        EXPECT_EQ(splitOf(doc), c.expected) << c.why;
        dispose(doc);
    }
}

TEST_F(TextBlockTest, NoSplitAtABlankInATableRow) {
    vlDocRef doc = newDoc();
    std::string text(10000, 'x');
    text[6000] = ' ';
    rawInsert(doc, text, 0);
    // The same blank at 6000 gives 6001 in ordinary text. Inside a table row neither the blank nor
    // the middle may be used, and with no paragraph end in the text the rule answers 0.
    makeTableRows(doc, 0, 10000);
    EXPECT_EQ(splitOf(doc), 0);
}

TEST_F(TextBlockTest, BlocksNeverOutgrowSixteenBitPositions) {
    vlDocRef doc = newDoc();
    std::string row(1000, 'x');
    rawInsert(doc, row, 0);
    makeTableRows(doc, 0, 1000);
    // A table row that the split rule will never split, grown far past 65535.
    for (int i = 0; i < 80; ++i) {
        // Inserting in the middle keeps the new text inside the row. Starting from 1000
        // characters, 80 rounds of 1000 reach 81000, so at some point a single block would pass
        // the 16-bit limit unless it is divided despite the split rule.
        rawInsert(doc, row, vlGetTextSize(doc) / 2);
        vlUsing<vlDoc> d(doc);
        vlNormalizeBlocks(d.get());
    }
    EXPECT_EQ(vlGetTextSize(doc), 81000);
    for (int32_t length : blockLengths(doc)) EXPECT_LE(length, vlMaxBlockLength);
    EXPECT_EQ(textOf(doc), std::string(81000, 'x'));
    // One insertion larger than a block can hold.
    rawInsert(doc, std::string(70000, 'y'), 10);
    // No vlNormalizeBlocks runs after this insertion, so the limit has to hold as soon as
    // vlInsertInBlock returns.
    for (int32_t length : blockLengths(doc)) EXPECT_LE(length, vlMaxBlockLength);
    std::string expected(81000, 'x');
    expected.insert(10, std::string(70000, 'y'));
    EXPECT_EQ(textOf(doc), expected);
}

TEST_F(TextBlockTest, RandomInsertsKeepTheText) {
    // The fixed seed repeats the same sequence of inserts in each run, so a failure can be
    // reproduced.
    std::mt19937 rng(2024);
    vlDocRef doc = newDoc();
    std::string model;
    for (int step = 0; step < 300; ++step) {
        std::string piece(1 + rng() % 900, 'a' + char(rng() % 26));
        if (rng() % 4 == 0) piece[rng() % piece.size()] = '\r';
        if (rng() % 3 == 0) piece[rng() % piece.size()] = ' ';
        // The + 1 allows an insertion at the very end and keeps the divisor above 0 while the
        // model is still empty.
        int32_t at = int32_t(rng() % (model.size() + 1));
        insert(doc, piece, at);
        model.insert(size_t(at), piece);
        if (step % 25 == 0) {
            vlUsing<vlDoc> d(doc);
            vlNormalizeBlocks(d.get());
        }
    }
    {
        vlUsing<vlDoc> d(doc);
        vlNormalizeBlocks(d.get());
    }
    EXPECT_EQ(textOf(doc), model);
    // Pieces average about 450 characters, so 300 of them make some 135000. With blocks of at most
    // 8192 that takes at least 17, well above the 10 asked for.
    EXPECT_GT(blockCount(doc), 10);
    for (int32_t length : blockLengths(doc)) {
        EXPECT_GT(length, 0);
        EXPECT_LE(length, 2 * 4096);
    }
    checkInvariants(doc);
}

TEST_F(TextBlockTest, MergingKeepsNestedReferencesInOrder) {
    vlDocRef ref = newDoc();
    rawInsert(ref, std::string(3000, 'a'), 0);
    vlUsing<vlDoc> doc(ref);
    vlSplitBlockAt(doc.get(), 0, 1500);
    ASSERT_EQ(vlGetMemoryCount(doc->blocks), 2);
    std::vector<vlMemRef> made;
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        for (int32_t i = 0; i < 2; ++i) {
            vlMemRef one = vlNewSubref(doc.get(), nullptr), two = vlNewSubref(doc.get(), nullptr);
            made.insert(made.end(), {one, two});
            // vlAppendMemory returns the address of the two new entries and leaves the list in
            // use, hence the vlUnuseMemory once both are filled in.
            auto* refs = static_cast<vlMemRef*>(vlAppendMemory(blocks[i].nestedRefs, 2, 0));
            refs[0] = one;
            refs[1] = two;
            vlUnuseMemory(blocks[i].nestedRefs);
            // The flag belongs to the first block, which is to take in the one after it; the
            // second round merely sets the same bit again. Without the flag this test gives
            // normalising no request to merge.
            blocks[0].flags |= vlBlockMergeNext;
        }
    }
    EXPECT_TRUE(vlNormalizeBlocks(doc.get()));
    ASSERT_EQ(vlGetMemoryCount(doc->blocks), 1);
    vlTextBlock merged;
    vlGetMemoryRecord(doc->blocks, 0, &merged);
    EXPECT_EQ(merged.begin, 0);
    EXPECT_EQ(merged.end, 3000);
    EXPECT_TRUE(merged.textFlags & vlTextChanged);
    std::vector<vlMemRef> refs;
    vlUsing<vlMemRef> r(merged.nestedRefs);
    refs.assign(r.get(), r.get() + r.count());
    EXPECT_EQ(refs, made) << "the first block's entries first";
}

TEST_F(TextBlockTest, SplittingMovesTheNestedReferencesOfTheSecondPart) {
    vlDocRef ref = newDoc();
    std::string text(10000, 'a');
    // Each byte 7 is the place of one nested reference, in text order. A split at 5000 leaves the
    // one at 100 in the first block and puts the one at 9000 in the second, so the second entry of
    // the list has to move along with its text.
    text[100] = 7;
    text[9000] = 7;
    rawInsert(ref, text, 0);
    vlUsing<vlDoc> doc(ref);
    vlMemRef one = vlNewSubref(doc.get(), nullptr), two = vlNewSubref(doc.get(), nullptr);
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        auto* refs = static_cast<vlMemRef*>(vlAppendMemory(blocks[0].nestedRefs, 2, 0));
        refs[0] = one;
        refs[1] = two;
        vlUnuseMemory(blocks[0].nestedRefs);
    }
    vlSplitBlockAt(doc.get(), 0, 5000);
    vlTextBlock first, second;
    vlGetMemoryRecord(doc->blocks, 0, &first);
    vlGetMemoryRecord(doc->blocks, 1, &second);
    EXPECT_EQ(first.end, 5000);
    EXPECT_EQ(second.begin, 5000);
    EXPECT_EQ(second.end, 10000);
    EXPECT_EQ(vlGetMemoryCount(first.nestedRefs), 1);
    ASSERT_EQ(vlGetMemoryCount(second.nestedRefs), 1);
    vlMemRef moved;
    vlGetMemoryRecord(second.nestedRefs, 0, &moved);
    EXPECT_EQ(moved, two);
    EXPECT_EQ(second.bounds.top, first.bounds.bottom);
}

TEST_F(TextBlockTest, TranslatingHighCharacters) {
    vlDocRef ref = newDoc();
    insert(ref, "a\x80\x81z");
    vlUsing<vlDoc> doc(ref);
    doc->translate[0] = vlNewMemory(&mem, 1, 128, 0, 1);
    {
        // The table has one entry for each byte from 0x80 to 0xFF, so byte 0x80 reads entry 0 and
        // 0x81 entry 1. Bytes below 0x80, such as the z, are not looked up.
        vlUsing<uint8_t> table(doc->translate[0]);
        table[0] = 'E';  // 0x80 -> 'E'; 0x81 maps to 0
    }
    vlUsing<vlTextBlock> blocks(doc->blocks);
    blocks[0].charState = 0;
    vlTranslateHighChars(doc.get(), &blocks[0]);
    EXPECT_EQ(blocks[0].charState, 2);
    vlUsing<uint8_t> text(blocks[0].text);
    EXPECT_EQ(text[1], 'E');
    EXPECT_EQ(text[2], g.defaultChar) << "an entry of 0 gives the default character";
    // Without this, a raw 0 copied from the table could pass the check above.
    EXPECT_NE(g.defaultChar, 0);
    EXPECT_EQ(text[3], 'z');
}

TEST_F(TextBlockTest, SixteenBitBlocksRoundTrip) {
    vlDocRef ref = newDoc();
    insert(ref, "Hello\r");
    vlUsing<vlDoc> doc(ref);
    vlUsing<vlTextBlock> blocks(doc->blocks);
    vlConvertBlockToUnicode(&blocks[0], doc.get());
    EXPECT_EQ(vlGetMemoryRecordSize(blocks[0].text), 2);
    // The count is in 16-bit units, not bytes: six characters, each a record of size 2.
    EXPECT_EQ(vlGetMemoryCount(blocks[0].text), 6);
    uint16_t h;
    vlGetMemoryRecord(blocks[0].text, 0, &h);
    EXPECT_EQ(h, 'H');
    // The reader's form: a byte-order mark first, as bytes; 0xFFFE marks the
    // engine's own order.
    std::vector<uint16_t> units = {0xFFFE, 'H', 'e', 'l', 'l', 'o', '\r'};
    vlMemRef bytes = vlNewMemory(&mem, 1, int32_t(units.size() * 2), 0, 0);
    std::memcpy(vlUseMemory(bytes), units.data(), units.size() * 2);
    vlUnuseMemory(bytes);
    // The block's old text is disposed of before the field is overwritten, as its reference would
    // be lost otherwise. The block then holds the 14 bytes, and converting them drops the mark and
    // leaves 6 characters.
    vlDisposeMemory(blocks[0].text);
    blocks[0].text = bytes;
    vlConvertBlockFromUnicode(&blocks[0], doc.get());
    ASSERT_EQ(vlGetMemoryCount(blocks[0].text), 6);
    vlUsing<uint8_t> text(blocks[0].text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.get()), 6), "Hello\r");
}

TEST_F(TextBlockTest, TextLoadedOnDemand) {
    vlDocRef ref = newDoc();
    insert(ref, "0123456789");
    vlUsing<vlDoc> doc(ref);
    vlMemRef file = vlNewMemory(&mem, 1, 20, 0, 0);
    std::memcpy(vlUseMemory(file), "..........0123456789", 20);
    vlUnuseMemory(file);
    doc->fileRef = file;
    doc->fileProc = vlMemoryReadProc;
    vlTextBlock* b = vlFindTextBlock(doc.get(), 0, nullptr, {});
    vlDisposeMemory(b->text);
    b->text = nullptr;
    // With the text gone, the block has to be read from byte 10 of the file. Position 3 is then
    // file byte 13, the '3'; reading from the file's start would give a dot.
    b->filePos = 10;
    vlUnuseMemory(doc->blocks);
    EXPECT_EQ(vlByteAt(doc.get(), 3), '3') << "loaded through the document's hook";
    // The document must let go of the file before it is disposed of, or it would keep a dead
    // reference.
    doc->fileRef = nullptr;
    vlDisposeMemory(file);
}

TEST_F(TextBlockTest, BoundsFromLines) {
    vlDocRef ref = newDoc();
    vlUsing<vlDoc> doc(ref);
    vlUsing<vlTextBlock> blocks(doc->blocks);
    vlTextBlock& b = blocks[0];
    vlSetMemoryCount(b.lines, 3);
    {
        vlUsing<vlLineRecord> lines(b.lines);
        lines[0] = vlLineRecord{};
        lines[0].flags = vlLineFirst | vlLineLast;
        lines[0].rect = vlRect{0, 10, 20, 100};
        lines[1] = vlLineRecord{};
        lines[1].flags = vlLineFirst | vlLineLast;
        // A rectangle is top, left, bottom, right. This line has no width, yet its left edge of 0
        // replaces the 10 of the first line. Its bottom of 40 plus the row depth of 5 gives the 45
        // below.
        lines[1].rect = vlRect{20, 0, 40, 0};  // thin, still counted
        lines[1].rowDepth = 5;
        // The marker ends the list and its rectangle is never set here, so it must not enter the
        // bounds.
        lines[2].flags = vlLineEndMarker;
    }
    b.bounds = vlRect{};
    // The flag marks the bounds as out of date; recomputing them clears it again.
    b.flags |= vlBlockBounds;
    vlRecomputeBlockBounds(doc.get(), &b);
    EXPECT_EQ(b.bounds.top, 0);
    EXPECT_EQ(b.bounds.left, 0);
    EXPECT_EQ(b.bounds.bottom, 45) << "extended by the row depth";
    EXPECT_EQ(b.bounds.right, 100);
    EXPECT_FALSE(b.flags & vlBlockBounds);
}

}  // namespace
