/*
 * Works on the layer below vlInsertText: inserting into a block and moving the offsets kept
 * elsewhere, finding paragraph bounds, choosing the style for typing, putting format runs back,
 * and purging text from memory. Documents are filled with the fixture's insert, changed with
 * changeStyle and changePar, and then checked through the document's own records. Those records
 * are reached with vlUsing or copied out one at a time. The engine's character codes are shared
 * state, so a test that sets one puts it back.
 */
#include "richtext/display/vlTextInsert.h"

#include <gtest/gtest.h>

#include "richtext/core/vlBoundaries.h"
#include "richtext/core/vlText.h"
#include "vlEngineFixture.h"

namespace {

using TextInsertTest = EngineTest;

TEST_F(TextInsertTest, ParagraphBounds) {
    vlDocRef doc = newDoc();
    int32_t begin = -1, end = -1;
    vlFindParBounds(doc, 0, &begin, &end);
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 0) << "an empty document";
    insert(doc, "one\rtwo\rthree");
    // The paragraphs are 0..4, 4..8 and 8..13. A paragraph end belongs to the paragraph it closes,
    // so offset 3 gives 0..4 and offset 4 the next one. Offsets at or beyond the text's end fall
    // in the last paragraph.
    struct Case {
        int32_t offset, begin, end;
    } cases[] = {{0, 0, 4}, {3, 0, 4}, {4, 4, 8}, {9, 8, 13}, {13, 8, 13}, {99, 8, 13}};
    for (const Case& c : cases) {
        vlFindParBounds(doc, c.offset, &begin, &end);
        EXPECT_EQ(begin, c.begin) << c.offset;
        EXPECT_EQ(end, c.end) << c.offset << ": the last paragraph ends at the text end";
    }
    // A paragraph end in hidden text ends nothing.
    changeStyle(doc, 3, 4, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordHidden] = -1;
        m->attr[vlWordHidden] = -1;
    });
    // With the end at 3 hidden, the first two paragraphs count as one, from 0 to the visible end
    // at 7.
    vlFindParBounds(doc, 1, &begin, &end);
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 8);
    vlUsing<vlDoc> d(doc);
    // The procedure looks at the selection and tells whether it stands at a paragraph's start. At
    // 4 the byte before is the hidden end, at 8 it is a visible one, and at 0 there is none
    // before, which counts as a start.
    select(doc, 4, 4);
    EXPECT_EQ(vlDefaultParBoundsProc(d.get(), nullptr), 0) << "the character before is a hidden paragraph end";
    select(doc, 8, 8);
    EXPECT_EQ(vlDefaultParBoundsProc(d.get(), nullptr), 1);
    select(doc, 0, 0);
    EXPECT_EQ(vlDefaultParBoundsProc(d.get(), nullptr), 1);
}

TEST_F(TextInsertTest, EverythingAfterTheOffsetMoves) {
    vlDocRef ref = newDoc();
    insert(ref, "abcdefghij");
    {
        vlUsing<vlDoc> doc(ref);
        // The append leaves the memory in use while the record is written through its pointer; the
        // vlUnuseMemory call below ends that use.
        auto* anchor = static_cast<vlAnchor*>(vlAppendMemory(doc->anchors, 1, 1));
        *anchor = vlAnchor{6, 1};
        vlUnuseMemory(doc->anchors);
        doc->markedRanges = vlNewMemory(&mem, sizeof(vlSelectPair), 1, 0, 0);
        vlUsing<vlSelectPair> marks(doc->markedRanges);
        marks[0] = vlSelectPair{5, 7};
    }
    select(ref, 5, 8);
    // The hook can't capture, so what it records goes into a static vector, which is cleared in
    // case the test runs more than once.
    static std::vector<std::pair<int32_t, int32_t>> shifts;
    shifts.clear();
    {
        vlUsing<vlDoc> doc(ref);
        vlSetHook<vlGhTextShift>(doc.get(), [](vlDoc*, int32_t offset, int32_t delta) {
            shifts.push_back({offset, delta});
        });
    }
    // Three bytes at 5 move the anchor from 6 to 9, the marked range from 5..7 to 5..10 and the
    // selection from 5..8 to 8..11.
    insert(ref, "XYZ", 5);
    EXPECT_EQ(textOf(ref), "abcdeXYZfghij");
    vlUsing<vlDoc> doc(ref);
    vlAnchor anchor;
    vlGetMemoryRecord(doc->anchors, 0, &anchor);
    EXPECT_EQ(anchor.offset, 9);
    vlSelectPair mark;
    vlGetMemoryRecord(doc->markedRanges, 0, &mark);
    EXPECT_EQ(mark.begin, 5) << "only the second offset of a marked range moves on insertion";
    EXPECT_EQ(mark.end, 10);
    vlSelectPoint points[2];
    vlGetMemoryRecord(doc->selection, 0, &points[0]);
    vlGetMemoryRecord(doc->selection, 1, &points[1]);
    EXPECT_EQ(points[0].offset, 8) << "points at the offset move";
    EXPECT_EQ(points[1].offset, 11);
    // The point's offset is right again but its position on the page is not, so it is marked to be
    // worked out anew.
    EXPECT_TRUE(points[0].flags & vlPointRecompute);
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0], std::make_pair(5, 3));
    std::vector<vlStyleRun> runs = runsOf(doc->styleRuns);
    // The closing run lies two past the text size, which is now 10 + 3.
    EXPECT_EQ(runs.back().offset, 13 + 2) << "the end run moves with the text";
    EXPECT_EQ(doc->changeCount, 0) << "the block-level step counts no change";
}

TEST_F(TextInsertTest, TextEndingInAParagraphEnd) {
    vlDocRef doc = newDoc();
    insert(doc, "line");
    EXPECT_FALSE(vlGetDocAttributes(doc) & vlAttrEndsInPar);
    insert(doc, "\r");
    EXPECT_TRUE(vlGetDocAttributes(doc) & vlAttrEndsInPar);
    insert(doc, "x", 0);
    // The insertion at 0 leaves the paragraph end as the last byte, so the attribute must stay;
    // "more" at the end clears it.
    EXPECT_TRUE(vlGetDocAttributes(doc) & vlAttrEndsInPar) << "only an insertion at the end decides";
    insert(doc, "more");
    EXPECT_FALSE(vlGetDocAttributes(doc) & vlAttrEndsInPar);
}

TEST_F(TextInsertTest, NoOpCharacterIsNotStoredWhenTyped) {
    vlDocRef ref = newDoc();
    g.codes.noOpChar = 1;
    {
        vlUsing<vlDoc> doc(ref);
        const uint8_t bytes[] = {1, 'a'};
        // In mode 0 a leading no-op byte turns the whole insertion away, including the 'a' after
        // it. Mode 2 stores both bytes.
        vlInsertInBlock(doc.get(), bytes, 2, 0, nullptr, 0);
        EXPECT_EQ(doc->textSize, 0);
        vlInsertInBlock(doc.get(), bytes, 2, 0, nullptr, 2);
        EXPECT_EQ(doc->textSize, 2) << "data bytes are always stored";
    }
    g.codes.noOpChar = 0;
}

TEST_F(TextInsertTest, InsertionStyleSkipsHiddenText) {
    vlDocRef ref = newDoc();
    insert(ref, "ab");
    changeStyle(ref, 0, 2, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordHidden] = -1;
        m->attr[vlWordHidden] = -1;
    });
    vlUsing<vlDoc> doc(ref);
    select(ref, 2, 2);
    // Computed twice at the same caret: first the hidden style of the text before it is taken
    // over, then the attribute makes the result visible.
    vlUpdateInsertStyle(doc.get());
    vlStyleInfo style;
    vlGetMemoryRecord(doc->styles, doc->insertStyle, &style);
    EXPECT_NE(style.attr[vlWordHidden], 0) << "typing continues the text before";
    doc->attributes |= vlAttrSkipHidden;
    vlUpdateInsertStyle(doc.get());
    vlGetMemoryRecord(doc->styles, doc->insertStyle, &style);
    EXPECT_EQ(style.attr[vlWordHidden], 0) << "unless hidden text is skipped";

    vlStyleInfo given = style;
    given.attr[vlWordItalic] = -1;
    vlFontInfo font = fontNamed("Courier New");
    vlSetInsertStyle(ref, &given, &font);
    vlGetMemoryRecord(doc->styles, doc->insertStyle, &style);
    EXPECT_EQ(style.attr[vlWordItalic], -1);
    // The font is passed on its own, and the stored style refers to it by an index into the
    // document's fonts.
    EXPECT_GT(style.fontIndex, 0);
}

TEST_F(TextInsertTest, FormatsRestoredAfterAnOffset) {
    vlDocRef ref = newDoc();
    insert(ref, "para one\rpara two\r");
    changePar(ref, 9, 10, [](vlParInfo* v, vlParInfo* m) {
        v->alignment = 2;
        m->alignment = -1;
    });
    changeStyle(ref, 0, 4, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordBold] = -1;
        m->attr[vlWordBold] = -1;
    });
    checkInvariants(ref);
    {
        vlUsing<vlDoc> doc(ref);
        int32_t style, par;
        // Offset 10 lies in the second paragraph, whose run starts at 9, so the formats read here
        // are put back where they already apply.
        vlGetFormatIndexesAt(doc.get(), 10, &style, &par, 1);
        // Restored where the second paragraph's run already starts: the
        // uses taken come back through cleanup.
        vlInsertFormatRuns(doc.get(), style, par, 9);
        vlCleanupFormats(doc.get(), 1, 1);
        // Offset 2 is in the bold "para". Put in at 6, its style covers the rest of the text,
        // while the byte at 5 stays plain.
        vlGetFormatIndexesAt(doc.get(), 2, &style, &par, 1);
        vlInsertFormatRuns(doc.get(), style, par, 6);
        vlCleanupFormats(doc.get(), 1, 1);
    }
    checkInvariants(ref);
    std::vector<int> map = styleMap(ref);
    EXPECT_NE(map[5], map[0]);
    EXPECT_EQ(map[6], map[0]) << "the bold record applies from 6 to the next run";
    EXPECT_EQ(map[17], map[0]);
}

TEST_F(TextInsertTest, PurgingKeepsChangedAndVisibleText) {
    vlDocRef ref = newDoc();
    insert(ref, std::string(5000, 'p'));
    vlUsing<vlDoc> doc(ref);
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        for (int32_t i = 0; i < blocks.count(); ++i) {
            // Clearing the flags and moving the bounds far down makes each block a candidate for
            // purging; only the first is then marked as changed.
            blocks[i].textFlags = 0;
            blocks[i].flags = 0;
            blocks[i].bounds = vlRect{10000, 0, 10010, 100};  // far below the visible area
        }
        blocks[0].textFlags = vlTextChanged;
    }
    int64_t freed = vlPurgeDocText(doc.get(), nullptr);
    vlTextBlock first, second;
    vlGetMemoryRecord(doc->blocks, 0, &first);
    vlGetMemoryRecord(doc->blocks, 1, &second);
    EXPECT_NE(first.text, nullptr) << "changed text is never purged";
    EXPECT_EQ(second.text, nullptr);
    // The freed size is the byte count of the second block, the only one whose text was dropped.
    EXPECT_EQ(freed, second.end - second.begin);
    // Reloading has no file here: the block stays without text.
    EXPECT_EQ(vlByteAt(doc.get(), second.begin), -1);
}

}  // namespace
