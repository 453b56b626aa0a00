/*
 * Edits laid-out documents through vlInsertText, vlDeleteText and vlPaste, then compares text,
 * caret, change count, styles and line positions with what is expected. A document is filled,
 * given the test face and one column, and laid out before the first edit, so that what is marked
 * for layout afterwards comes from the edit. The insert mode picks the path: data is stored as it
 * stands, while typed bytes can wait in the typing buffer, act as keys or be refused. Three tests
 * make allocations fail one by one and require an edit to happen whole or to leave nothing behind.
 * The last test replays random edits against a plain string and a fresh layout.
 */
#include "richtext/display/vlTextEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/QWsysMemory.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlParLayout.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextInsert.h"
#include "vlEngineFixture.h"

namespace {

// Helpers that look inside the document open it with vlUsing for their own scope only, so a test
// can go on editing through the reference between two calls.
class TextEditTest : public TestFaceEngineTest {
protected:
    // A document of the text in the test face, one column of the width.
    vlDocRef docWith(const std::string& text, int32_t width = 100) {
        vlDocRef doc = newDoc();
        // An empty document skips the face, because there is no byte to set it on.
        if (!text.empty()) {
            insert(doc, text);
            setFace(doc, 0, int32_t(text.size()), kTestFace);
        }
        vlUsing<vlDoc> d(doc);
        // The order is top, left, bottom, right: the column has no lower limit, and the width is
        // its right edge.
        vlRect column{0, 0, vlUnlimited, width};
        vlSetShapeRect(d->page, &column);
        // Laying out here clears the marks left by filling the document, so a rebuild flag seen
        // later belongs to the edit under test.
        vlLayoutAll(d.get());
        return doc;
    }
    // An offset of -1 stands for the caret or the selected range; other values are byte offsets
    // that the engine clips to the text. The defaults store data and draw nothing, so a test names
    // a mode only where typing matters.
    void insertText(vlDocRef doc, const std::string& bytes, int32_t offset, int16_t mode = vlInsertModeData,
                    vlDrawMode drawMode = vlDrawNone) {
        vlInsertText(doc, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), offset, mode, 0,
                     drawMode);
    }
    int32_t changes(vlDocRef doc) { return vlGetChangeCount(doc); }
    int32_t blockCount(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        return vlGetMemoryCount(doc->blocks);
    }
    int32_t insertion(vlDocRef ref) { return vlGetInsertOffset(ref); }
    // Lines of every block as (begin, top) pairs, laid out first.
    std::vector<std::pair<int32_t, int32_t>> lineStarts(vlDocRef ref) {
        // Line starts are kept relative to their block, so a line starting at 40 in a block that
        // begins at 4000 is reported as 4040. Because the layout is brought up to date first, two
        // documents can be compared whatever edits led to them.
        vlUsing<vlDoc> doc(ref);
        vlLayoutAll(doc.get());
        std::vector<std::pair<int32_t, int32_t>> out;
        vlUsing<vlTextBlock> blocks(doc->blocks);
        for (int32_t i = 0; i < blocks.count(); ++i) {
            // A flag that survives the layout would mean stale positions. Some tests call this
            // method for that check alone and ignore the result.
            EXPECT_FALSE(blocks[i].flags & (vlBlockRebuild | vlBlockNeedsMove));
            vlUsing<vlLineRecord> lines(blocks[i].lines);
            // The list ends at a marker record, which is not a line and must not be reported; the
            // count bounds the walk as well.
            for (int32_t k = 0; k < lines.count() && lines[k].flags != vlLineEndMarker; ++k)
                out.push_back({blocks[i].begin + lines[k].start, lines[k].rect.top});
        }
        return out;
    }
};

TEST_F(TextEditTest, EmptyInsertionChangesNothing) {
    vlDocRef doc = docWith("abc");
    int32_t before = changes(doc);
    // The pointer is good but the count is 0, so the call returns 0 and counts no change, even in
    // a drawing mode meant for typing.
    EXPECT_EQ(vlInsertText(doc, reinterpret_cast<const uint8_t*>("x"), 0, 1, vlInsertModeData, 0, vlDrawTyping), 0);
    EXPECT_EQ(changes(doc), before);
    EXPECT_EQ(textOf(doc), "abc");
}

TEST_F(TextEditTest, DataInsertionsCountChangesAndMoveTheCaret) {
    vlDocRef doc = docWith("");
    // The four insertions go to 0, to the caret at 5, to 99 cut back to the end at 11, and to -5
    // raised to 0. Only -1 means the caret; other negative offsets mean the start. Each call adds
    // one to the change count, which ends at 4.
    insertText(doc, "hello", 0);
    EXPECT_EQ(changes(doc), 1);
    EXPECT_EQ(insertion(doc), 5) << "the caret at the offset moves with the text";
    insertText(doc, " world", -1);
    EXPECT_EQ(textOf(doc), "hello world");
    insertText(doc, "X", 99);
    EXPECT_EQ(textOf(doc), "hello worldX") << "beyond the text: at its end";
    insertText(doc, "Y", -5);
    EXPECT_EQ(textOf(doc), "Yhello worldX") << "negative: at 0";
    EXPECT_EQ(changes(doc), 4);
    checkInvariants(doc);
}

TEST_F(TextEditTest, LargeInsertionIsSplitIntoBlocks) {
    vlDocRef doc = docWith("ab");
    std::string big;
    // A blank after every 49 letters gives the layout places to break lines.
    for (int i = 0; i < 10000; ++i) big += char(i % 50 == 49 ? ' ' : 'a' + i % 26);
    insertText(doc, big, 1, vlInsertModeData, vlDrawTyping);
    std::string expect = "a" + big + "b";
    EXPECT_EQ(textOf(doc), expect);
    vlUsing<vlDoc> d(doc);
    vlUsing<vlTextBlock> blocks(d->blocks);
    // The text is now 10002 bytes long. At 4096 bytes a block, two blocks hold only 8192, so at
    // least three are needed.
    EXPECT_GE(blocks.count(), 3);
    for (int32_t i = 0; i < blocks.count(); ++i) EXPECT_LE(blocks[i].end - blocks[i].begin, 4096) << "block " << i;
}

TEST_F(TextEditTest, InsertingOverASelectedRangeReplacesIt) {
    vlDocRef doc = docWith("one two three");
    // Only "two" becomes bold, so the style found at 4 after the edit shows where the new text
    // took its style from. The first record holds the values, the second marks the fields that
    // change.
    changeStyle(doc, 4, 7, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordBold] = -1;
        m->attr[vlWordBold] = -1;
    });
    vlSetSelection(doc, 4, 7, 0, vlDrawNone);
    insertText(doc, "2", -1);
    EXPECT_EQ(textOf(doc), "one 2 three");
    // The range 4..7 goes and one byte comes in at 4, which puts the caret at 5. The blank now at
    // 5 was outside the range and keeps the plain style.
    EXPECT_EQ(insertion(doc), 5);
    checkInvariants(doc);
    std::vector<int> map = styleMap(doc);
    EXPECT_NE(map[4], map[0]) << "the new text takes the insertion style (the deleted range's)";
    EXPECT_EQ(map[5], map[0]);
}

// Ends outside the text are cut to it, and a range given backwards is put in order: 5..1 deletes
// bytes 1 to 4 and leaves "af", 4..99 deletes 4 and 5, and -5..2 deletes 0 and 1.
TEST_F(TextEditTest, DeletionTableOfCases) {
    struct Case {
        const char* text;
        int32_t begin, end;
        const char* expect;
    } cases[] = {
        {"abcdef", 1, 3, "adef"},      {"abcdef", 0, 6, ""},           {"abcdef", 3, 3, "abcdef"},
        {"abcdef", 4, 99, "abcd"},     {"abcdef", -5, 2, "cdef"},      {"ab\rcd\ref", 2, 3, "abcd\ref"},
        {"ab\rcd\ref", 0, 3, "cd\ref"}, {"ab\rcd\ref", 3, 9, "ab\r"},  {"abcdef", 5, 1, "af"},
    };
    for (const Case& c : cases) {
        vlDocRef doc = docWith(c.text);
        int32_t before = changes(doc);
        vlSelectPair range{c.begin, c.end};
        vlDeleteText(doc, &range, vlDrawNone);
        EXPECT_EQ(textOf(doc), c.expect) << c.text << " " << c.begin << ".." << c.end;
        // The empty range 3..3 counts as a change too, although the text stays the same. An empty
        // insertion, by contrast, counts none.
        EXPECT_EQ(changes(doc), before + 1);
        checkInvariants(doc);
        dispose(doc);
    }
}

TEST_F(TextEditTest, DeletingAParagraphEndJoinsTheParagraphs) {
    vlDocRef doc = docWith("left\rright");
    // The second paragraph gets its own alignment, so the two paragraphs start with different
    // formats and the join has to drop one of the runs.
    changePar(doc, 5, 10, [](vlParInfo* v, vlParInfo* m) {
        v->alignment = 2;
        m->alignment = -1;
    });
    vlSelectPair range{4, 5};
    vlDeleteText(doc, &range, vlDrawNone);
    EXPECT_EQ(textOf(doc), "leftright");
    checkInvariants(doc);
    vlUsing<vlDoc> d(doc);
    // The two records are the run of the joined paragraph and the run that closes the list at the
    // end of the text.
    EXPECT_EQ(vlGetMemoryCount(d->parRuns), 2) << "one paragraph is left";
}

TEST_F(TextEditTest, DeletingTheSelectionLeavesAnInsertionPoint) {
    vlDocRef doc = docWith("abcdefgh");
    vlSetSelection(doc, 2, 5, 0, vlDrawNone);
    // A null range means the selection, here 2..5. Afterwards the selection must be an insertion
    // point at 2: no selected ranges, with the anchor moved there as well. A second call then
    // finds nothing to delete.
    vlDeleteText(doc, nullptr, vlDrawTyping);
    EXPECT_EQ(textOf(doc), "abfgh");
    int32_t lo = -1, hi = -1;
    vlGetSelection(doc, &lo, &hi);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 2);
    vlUsing<vlDoc> d(doc);
    EXPECT_EQ(d->selectCount, 0);
    EXPECT_EQ(d->anchorOffset, 2);
    vlDeleteText(doc, nullptr, vlDrawNone);
    EXPECT_EQ(textOf(doc), "abfgh") << "nothing selected, nothing deleted";
}

TEST_F(TextEditTest, TwoRangesInOneCallAcrossABlockBoundary) {
    std::string text(6000, 'x');
    // A blank at every seventh byte lets lines break, so that the text is not one endless word.
    for (size_t i = 0; i < text.size(); i += 7) text[i] = ' ';
    vlDocRef doc = docWith(text);
    ASSERT_GE(blockCount(doc), 2);
    int32_t boundary;
    {
        vlUsing<vlDoc> d(doc);
        vlTextBlock b;
        vlGetMemoryRecord(d->blocks, 0, &b);
        boundary = b.end;
    }
    vlSelectPoint p{};
    {
        vlUsing<vlDoc> d(doc);
        // Each range takes two points, so two ranges need four records. The memory is enlarged
        // before vlUsing opens it, and the points are then written straight into the document.
        vlSetMemoryCount(d->selection, 4);
        vlUsing<vlSelectPoint> points(d->selection);
        // The second range takes five bytes from each side of the block boundary, so one deletion
        // has to edit two blocks.
        int32_t offsets[4] = {10, 20, boundary - 5, boundary + 5};
        for (int i = 0; i < 4; ++i) {
            points[i] = p;
            points[i].offset = offsets[i];
        }
        // This counts ranges, not points: 2 for the four points above.
        d->selectCount = 2;
    }
    vlDeleteText(doc, nullptr, vlDrawNone);
    std::string expect = text;
    // The later range is erased first, because erasing 10..20 would move the boundary offsets down
    // by 10. The caret ends at 10, the start of the first range.
    expect.erase(size_t(boundary - 5), 10);
    expect.erase(10, 10);
    EXPECT_EQ(textOf(doc), expect);
    EXPECT_EQ(insertion(doc), 10);
    checkInvariants(doc);
}

TEST_F(TextEditTest, EmptiedBlocksMerge) {
    std::string text;
    for (int i = 0; i < 1200; ++i) text += "word ";  // 6000 bytes: two or more blocks
    vlDocRef doc = docWith(text);
    int32_t before = blockCount(doc);
    ASSERT_GE(before, 2);
    vlTextBlock first;
    {
        vlUsing<vlDoc> d(doc);
        vlGetMemoryRecord(d->blocks, 0, &first);
    }
    // The whole first block goes.
    vlSelectPair range{first.begin, first.end};
    // The range is exactly the first block, so no byte of it remains and its record has to go,
    // which leaves one block fewer. The blocks after it move down by the bytes deleted.
    vlDeleteText(doc, &range, vlDrawNone);
    EXPECT_EQ(textOf(doc), text.substr(size_t(first.end)));
    EXPECT_EQ(blockCount(doc), before - 1);
    checkInvariants(doc);
    // Called for its checks only: after the layout no block may still ask for a rebuild or a move.
    lineStarts(doc);
}

// Three ways to empty the last block must lead to the same state: one block fewer, the block
// before it ending at the text size, and typing at the end still working.
TEST_F(TextEditTest, AnEmptiedLastBlockGoesAndThePreviousOneEndsTheText) {
    std::string text;
    for (int i = 0; i < 1800; ++i) text += "word ";  // 9000 bytes: several blocks
    struct Case {
        const char* name;
        int kind;  // 0 the whole block in one deletion; 1 backspace of its last byte; 2 forward delete of it
    };
    const Case cases[] = {{"deleting the block's range", 0}, {"backspace at the text's end", 1},
                          {"forward delete of its one byte", 2}};
    for (const Case& c : cases) {
        vlDocRef doc = docWith(text);
        const int32_t before = blockCount(doc);
        ASSERT_GE(before, 2) << c.name;
        vlTextBlock last;
        {
            vlUsing<vlDoc> d(doc);
            vlGetMemoryRecord(d->blocks, before - 1, &last);
        }
        if (c.kind == 0) {
            vlSelectPair range{last.begin, last.end};
            vlDeleteText(doc, &range, vlDrawNone);
        } else {
            // One byte is left in the last block; a key takes it.
            vlSelectPair range{last.begin, last.end - 1};
            vlDeleteText(doc, &range, vlDrawNone);
            // One byte keeps the block alive. Without this check the key below could be acting on
            // a block that had already gone.
            ASSERT_EQ(blockCount(doc), before) << c.name;
            // Backspace takes the byte before the caret, so the caret goes after the last byte;
            // forward delete takes the byte behind the caret, so it goes in front of it.
            vlSetSelection(doc, c.kind == 1 ? last.begin + 1 : last.begin, c.kind == 1 ? last.begin + 1 : last.begin, 0,
                           vlDrawNone);
            insertText(doc, c.kind == 1 ? "\b" : "\x7f", -1, vlInsertModeNow, vlDrawNone);
        }
        EXPECT_EQ(textOf(doc), text.substr(0, size_t(last.begin))) << c.name;
        EXPECT_EQ(blockCount(doc), before - 1) << c.name;
        {
            vlUsing<vlDoc> d(doc);
            vlTextBlock now;
            vlGetMemoryRecord(d->blocks, vlGetMemoryCount(d->blocks) - 1, &now);
            // If no block ended at the text size, an insertion at the end would find no block to
            // go into.
            EXPECT_EQ(now.end, d->textSize) << c.name << ": the previous block is the last";
        }
        checkInvariants(doc);
        lineStarts(doc);
        // Typing goes on at the end of the text.
        vlSetSelection(doc, last.begin, last.begin, 0, vlDrawNone);
        // last.begin equals the text size by now, so the byte has to join the block that became
        // the last.
        insertText(doc, "z", -1, vlInsertModeNow, vlDrawNone);
        EXPECT_EQ(textOf(doc), text.substr(0, size_t(last.begin)) + "z") << c.name;
        checkInvariants(doc);
        dispose(doc);
    }
}

TEST_F(TextEditTest, Code31TypedIsTheDownArrowAndStoredIsASoftHyphen) {
    // Two lines of the column: "ab" and "cd".
    const std::string text = "ab\rcd";
    const uint8_t code = 31;
    {
        vlDocRef doc = docWith(text);
        vlSetSelection(doc, 1, 1, 0, vlDrawNone);
        vlInsertText(doc, &code, 1, -1, vlInsertModeNow, 0, vlDrawNone);
        EXPECT_EQ(textOf(doc), text) << "typed, the code stores nothing";
        // From offset 1 in "ab" the caret goes to the same place in "cd", which begins at 3: 3 + 1
        // = 4.
        EXPECT_EQ(insertion(doc), 4) << "the caret went down a line";
        dispose(doc);
    }
    // Mode 7 has to store the byte just as the data mode does.
    for (int16_t mode : {int16_t(vlInsertModeData), int16_t(7)}) {
        vlDocRef doc = docWith(text);
        vlInsertText(doc, &code, 1, 1, mode, 0, vlDrawNone);
        // The literal is split because a hexadecimal escape takes in all hex digits that follow,
        // and the b would become part of it.
        EXPECT_EQ(textOf(doc), "a\x1f" "b\rcd") << "stored as data";
        vlUsing<vlDoc> d(doc);
        EXPECT_TRUE(vlCharClassAt(d.get(), 1, vlClsSoftHyphen) & vlClsSoftHyphen);
    }
    // Pasted text keeps it too.
    vlDocRef copied = copyOf(docWith("x\x1fy"), vlSelectPair{0, 3});
    // The copy is checked before it is used: a null reference would make the paste below
    // meaningless.
    ASSERT_NE(copied, nullptr);
    vlDocRef doc = docWith(text);
    vlPaste(doc, copied, 2, 0, vlDrawNone);
    EXPECT_EQ(textOf(doc), "abx\x1fy\rcd");
}

// While the hook reports more input, typed bytes wait in a buffer with the place they belong to.
// An insertion, a deletion or a click must first put them there, before it does its own work.
TEST_F(TextEditTest, TypedCharactersWaitWhileMoreTypingIsQueued) {
    vlDocRef doc = docWith("ab");
    // The hook is a plain function pointer, so its lambda can't capture; a static variable lets
    // the test change the answer while it runs.
    static int32_t waiting = 1;
    {
        vlUsing<vlDoc> d(doc);
        vlSetHook<vlGhTypeAhead>(d.get(), +[](vlDoc*, const uint8_t*, int32_t) { return waiting; });
    }
    vlSetSelection(doc, 1, 1, 0, vlDrawNone);
    int32_t before = changes(doc);
    insertText(doc, "x", -1, vlInsertModeTyping, vlDrawTyping);
    insertText(doc, "y", -1, vlInsertModeTyping, vlDrawTyping);
    EXPECT_EQ(textOf(doc), "ab") << "held in the typing buffer";
    EXPECT_EQ(changes(doc), before);
    // A data insertion elsewhere flushes the buffer first, at its old place.
    insertText(doc, "Z", 0);
    // The waiting "xy" goes in at 1 first and gives "axyb"; then Z goes in at 0. In the other
    // order "xy" would land one byte too early.
    EXPECT_EQ(textOf(doc), "Zaxyb");
    insertText(doc, "q", -1, vlInsertModeTyping, vlDrawTyping);
    vlSelectPair range{0, 1};
    vlDeleteText(doc, &range, vlDrawNone);
    EXPECT_EQ(textOf(doc), "axyqb") << "a deletion inserts what waits first";
    vlSetSelection(doc, 4, 4, 0, vlDrawNone);
    insertText(doc, "r", -1, vlInsertModeTyping, vlDrawTyping);
    // The click goes to the start of the line. The waiting "r" must go in at 4 before the caret
    // moves; the "s" typed later then lands at 0.
    vlDragSelect(doc, vlPoint{5, 0}, vlMouseDown, 0, 0, 0);
    vlDragSelect(doc, vlPoint{5, 0}, vlMouseUp, 0, 0, 0);
    EXPECT_EQ(textOf(doc), "axyqrb") << "so does a click";
    waiting = 0;
    insertText(doc, "s", -1, vlInsertModeTyping, vlDrawTyping);
    EXPECT_EQ(textOf(doc), "saxyqrb") << "nothing more waiting: typed at once";
    // With nothing waiting, a flush reports 0.
    EXPECT_EQ(vlFlushTyping(doc), 0);
    waiting = 1;
}

TEST_F(TextEditTest, AFailedFlushKeepsWhatWasTyped) {
    vlDocRef doc = docWith("ab");
    static int32_t waiting = 1;
    {
        vlUsing<vlDoc> d(doc);
        vlSetHook<vlGhTypeAhead>(d.get(), +[](vlDoc*, const uint8_t*, int32_t) { return waiting; });
    }
    vlSetSelection(doc, 1, 1, 0, vlDrawNone);
    insertText(doc, "x", -1, vlInsertModeTyping, vlDrawTyping);
    insertText(doc, "y", -1, vlInsertModeTyping, vlDrawTyping);
    ASSERT_EQ(textOf(doc), "ab") << "held in the typing buffer";
    int refused = 0;
    // The hook claims to free only 10 bytes, which turns a refused allocation into an error
    // instead of a successful second try.
    mem.purgeHook = [](vlMemGlobals*, vlMemRef, int64_t) -> int64_t { return 10; };
    // Each round refuses a later allocation, until a flush gets through without an error. The same
    // two bytes are tried again in each round.
    for (int n = 1; n < 60; ++n) {
        qwsys::memFaults::failNthAlloc(n);
        uint16_t code = vlCatchErrors(&mem, [&] { vlFlushTyping(doc); });
        qwsys::memFaults::reset();
        vlDisposeMemory(vlNewMemory(&mem, 1, 1, 0, 0));  // makes the reserve again
        if (code == 0) break;
        ++refused;
        // Either the bytes went in (what failed came after) or they wait
        // again: never lost, never twice.
        vlUsing<vlDoc> d(doc);
        const int32_t waitingBytes = vlGetMemoryCount(d->typingBuffer);
        // Two bytes in the buffer mean that the text must be untouched; otherwise both must be in
        // the text. Any mixture would lose a byte or insert it twice.
        EXPECT_EQ(textOf(doc), waitingBytes == 2 ? "ab" : "axyb") << n;
        // The flush reported an error after the bytes had gone in. Another round would have
        // nothing left to insert, so the loop ends.
        if (waitingBytes == 0) break;
    }
    mem.purgeHook = vlDefaultPurgeProc;
    EXPECT_GT(refused, 0);
    EXPECT_EQ(textOf(doc), "axyb");
    waiting = 0;
}

TEST_F(TextEditTest, TypingIsRefusedWhileAMouseSelectionRuns) {
    vlDocRef doc = docWith("ab");
    vlDragSelect(doc, vlPoint{5, 0}, vlMouseDown, 0, 0, 0);
    // Between mouse down and mouse up typed text is dropped, not kept for later: this "x" never
    // appears, and the one in the text comes from the data insertion below.
    insertText(doc, "x", -1, vlInsertModeNow, vlDrawNone);
    EXPECT_EQ(textOf(doc), "ab");
    insertText(doc, "x", -1, vlInsertModeData, vlDrawNone);
    EXPECT_EQ(textOf(doc), "xab") << "data is not refused";
    vlDragSelect(doc, vlPoint{5, 0}, vlMouseUp, 0, 0, 0);
    // The data moved the caret from 0 to 1. The "y" lands there, so the mouse release must not
    // have put the caret back.
    insertText(doc, "y", -1, vlInsertModeNow, vlDrawNone);
    EXPECT_EQ(textOf(doc), "xyab") << "typed at the caret, which moved with the data";
}

TEST_F(TextEditTest, NoOpBytesAreNotStoredButTheirLineIsLaidOutAgain) {
    vlDocRef doc = docWith("abc");
    // The code is shared engine state, so it is set back to 0 at the end of the test.
    g.codes.noOpChar = 1;
    const uint8_t bytes[] = {1, 1};
    for (int16_t mode : {vlInsertModeTyping, vlInsertModeHeld, vlInsertModeNow}) {
        vlInsertText(doc, bytes, 2, 1, mode, 0, vlDrawNone);
        EXPECT_EQ(textOf(doc), "abc") << mode;
    }
    {
        vlUsing<vlDoc> d(doc);
        vlTextBlock b;
        vlGetMemoryRecord(d->blocks, 0, &b);
        // Read without a layout in between, since a layout would clear the flag. It shows that the
        // ignored bytes still marked their block.
        EXPECT_TRUE(b.flags & vlBlockRebuild);
    }
    g.codes.noOpChar = 0;
}

TEST_F(TextEditTest, RefreshingANestedMarkLaysOutItsLineOnly) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "abcd ";
    vlDocRef doc = docWith(text, 200);
    vlUsing<vlDoc> d(doc);
    // Only the marker's line is laid out, and at once, so the block must not be left waiting for a
    // rebuild.
    vlRefreshNestedMarker(d.get(), 300, false);
    vlTextBlock b;
    vlGetMemoryRecord(d->blocks, 0, &b);
    EXPECT_FALSE(b.flags & vlBlockRebuild) << "laid out at once";
    EXPECT_EQ(d->textSize, int32_t(text.size())) << "nothing stored";
    // The use held by d is ended by hand here, before the text is read through the reference.
    d.release();
    vlUnuseDoc(doc);
    EXPECT_EQ(textOf(doc), text);
}

TEST_F(TextEditTest, ChangeRecordOfTypingInALongParagraph) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "abcd ";
    vlDocRef doc = docWith(text, 200);
    vlUsing<vlDoc> d(doc);
    vlLineChange change{};
    const uint8_t x = 'x';
    // Calls the step below vlInsertText directly, because that is where the change record can be
    // passed in. The byte goes in front of the word at 1000, since each word and its blank take
    // five bytes.
    vlInsertInBlock(d.get(), &x, 1, 1000, &change, vlInsertModeNow);
    EXPECT_GT(change.begin, 0) << "only the lines around the change are laid out again";
    EXPECT_LT(change.end, d->textSize);
    EXPECT_GE(change.lines, 1);
    // The longer word can push text onto the next line, so up to three lines are allowed; the
    // paragraph's other lines must be kept.
    EXPECT_LE(change.lines, 3);
}

// An insertion and a deletion are tried with each allocation refused in turn. After an error the
// text and the styles must be as before, so the next round starts from the same document.
TEST_F(TextEditTest, FailedEditsLeaveTheDocumentAsItWas) {
    vlDocRef doc = docWith("abcdef");
    changeStyle(doc, 0, 3, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordItalic] = -1;
        m->attr[vlWordItalic] = -1;
    });
    vlSetSelection(doc, 3, 3, 0, vlDrawNone);
    {
        vlUsing<vlDoc> d(doc);
        // The text before 3 is italic. Giving the insertion another style forces the edit to
        // change the style runs too, which adds steps that can fail.
        d->insertStyle = 0;  // typing at 3 gives the inserted text a style of its own
    }
    const std::string before = textOf(doc);
    const std::vector<int> map = styleMap(doc);
    int refused = 0;
    // Purging that frees too little makes a refused allocation an error.
    mem.purgeHook = [](vlMemGlobals*, vlMemRef, int64_t) -> int64_t { return 10; };
    for (int n = 1; n < 60; ++n) {
        qwsys::memFaults::failNthAlloc(n);
        uint16_t code =
            vlCatchErrors(&mem, [&] { insertText(doc, std::string(300, 'z'), 3, vlInsertModeNow, vlDrawNone); });
        // Allocations work again before the checks, as the checks may need memory themselves.
        qwsys::memFaults::reset();
        vlDisposeMemory(vlNewMemory(&mem, 1, 1, 0, 0));  // makes the reserve again
        if (code == 0) break;
        ++refused;
        EXPECT_EQ(textOf(doc), before) << n;
        EXPECT_EQ(styleMap(doc), map) << n;
        checkInvariants(doc);
    }
    EXPECT_EQ(textOf(doc), "abc" + std::string(300, 'z') + "def");
    const std::vector<int> grown = styleMap(doc);
    // The same search starts again from 1 for the deletion, now compared with the text and styles
    // that the successful insertion left.
    for (int n = 1; n < 60; ++n) {
        qwsys::memFaults::failNthAlloc(n);
        vlSelectPair range{2, 200};
        uint16_t code = vlCatchErrors(&mem, [&] { vlDeleteText(doc, &range, vlDrawNone); });
        qwsys::memFaults::reset();
        vlDisposeMemory(vlNewMemory(&mem, 1, 1, 0, 0));
        if (code == 0) break;
        ++refused;
        EXPECT_EQ(textOf(doc), "abc" + std::string(300, 'z') + "def") << n;
        EXPECT_EQ(styleMap(doc), grown) << n;
        checkInvariants(doc);
    }
    mem.purgeHook = vlDefaultPurgeProc;
    EXPECT_GT(refused, 2) << "allocations were refused on the way";
    // The range 2..200 takes the "c" and 197 of the 300 z's, so 103 remain.
    EXPECT_EQ(textOf(doc), "ab" + std::string(103, 'z') + "def");
    checkInvariants(doc);
}

// The insertion is larger than one block, so it goes in as several pieces. When a later piece
// fails, the earlier ones must be taken out again. Each round starts with a new document, because
// a success does not end the loop.
TEST_F(TextEditTest, FailedLargeInsertionsTakeTheirPiecesOutAgain) {
    std::string big;
    for (int i = 0; i < 10000; ++i) big += char(i % 40 == 39 ? '\r' : 'a' + i % 26);
    int refused = 0, done = 0;
    mem.purgeHook = [](vlMemGlobals*, vlMemRef, int64_t) -> int64_t { return 10; };
    for (int n = 1; n < 40; ++n) {
        vlDocRef doc = docWith("abc");
        qwsys::memFaults::failNthAlloc(n);
        uint16_t code = vlCatchErrors(&mem, [&] { insertText(doc, big, 1); });
        qwsys::memFaults::reset();
        vlDisposeMemory(vlNewMemory(&mem, 1, 1, 0, 0));  // makes the reserve again
        if (code != 0) {
            ++refused;
            EXPECT_EQ(textOf(doc), "abc") << n;
        } else {
            ++done;
            EXPECT_EQ(textOf(doc), "a" + big + "bc") << n;
        }
        checkInvariants(doc);
        lineStarts(doc);
        dispose(doc);
    }
    mem.purgeHook = vlDefaultPurgeProc;
    EXPECT_GT(refused, 0);
    // Both outcomes must occur: the range of n has to reach past the last allocation of the
    // insertion, or the successful path would go unchecked.
    EXPECT_GT(done, 0);
}

// The fixed seed makes each run the same. Every call of next moves the sequence on, so adding or
// removing one changes all later rounds.
TEST_F(TextEditTest, RandomEditsMatchAModelAndAFullLayout) {
    uint32_t seed = 7;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after a short
        // period.
        return (seed >> 16) % n;
    };
    std::string model;
    for (int w = 0; w < 400; ++w) {
        int n = 1 + int(next(8));
        for (int k = 0; k < n; ++k) model += char('a' + next(20));
        model += next(10) == 0 ? "\r" : " ";
    }
    vlDocRef doc = docWith(model, 160);
    for (int round = 0; round < 120; ++round) {
        uint32_t what = next(4);
        // The size itself is a possible result, so edits at the very end of the text are covered.
        int32_t at = int32_t(next(uint32_t(model.size() + 1)));
        if (what == 0) {
            static const char* pieces[] = {"x", " ", "ab cd", "\r", "wwwwwwwwwwwwwwwwwwwwwwwwwww"};
            // About one insertion in 30 is 4500 bytes long, more than the 4096 a block may hold,
            // so blocks are split during the run.
            std::string piece = next(30) == 0 ? std::string(4500, 'm') : std::string(pieces[next(5)]);
            insertText(doc, piece, at, vlInsertModeData, vlDrawNone);
            model.insert(size_t(at), piece);
        } else if (what == 1) {
            vlSetSelection(doc, at, at, 0, vlDrawNone);
            std::string piece = next(2) ? "t" : " ";
            insertText(doc, piece, -1, vlInsertModeNow, vlDrawTyping);
            model.insert(size_t(at), piece);
        } else {
            // Kind 3 deletes up to 2999 bytes and can cross or empty blocks; kind 2 deletes up to
            // 11. The end is cut to the text, and an empty range is possible.
            int32_t end = std::min<int32_t>(int32_t(model.size()), at + int32_t(next(what == 3 ? 3000 : 12)));
            vlSelectPair range{at, end};
            vlDeleteText(doc, &range, vlDrawNone);
            model.erase(size_t(at), size_t(end - at));
        }
        ASSERT_EQ(textOf(doc), model) << "round " << round;
        std::vector<std::pair<int32_t, int32_t>> partial = lineStarts(doc);
        vlDocRef fresh = docWith(model, 160);
        // The edited document has had only its marked parts laid out again, the new one the whole
        // text. A difference means that an edit marked too little.
        ASSERT_EQ(partial, lineStarts(fresh)) << "round " << round;
        dispose(fresh);
    }
    checkInvariants(doc);
}

}  // namespace
