/*
 * Tests that the text edges a document keeps for its blocks stay equal to those found by scanning
 * every block. Prose in many small blocks is laid out in a narrow column and then edited by
 * typing, deleting, undoing and inserting pictures and tables. After each step a checker compares
 * the kept edges and the document's bounds with a new scan. The steps share one document and run
 * in order, so each works on the text the one before has left. A second test looks at the kept
 * record itself after plain typing.
 */
#include "richtext/core/vlBlockEdges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlEmbed.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTable.h"
#include "richtext/display/vlTextEdit.h"
#include "richtext/display/vlUndo.h"
#include "vlEngineFixture.h"

namespace {

constexpr int32_t kColumn = 300;

class BlockEdgesTest : public TestFaceEngineTest {
protected:
    void SetUp() override {
        TestFaceEngineTest::SetUp();
        g.blockSize = 96;  // many blocks, split and merged by the edits
    }
    void TearDown() override {
        // The test owns these records, so they are disposed before the base class takes the engine
        // down.
        for (vlUndoRef r : undos) vlDisposeUndo(r);
        TestFaceEngineTest::TearDown();
    }
    vlDocRef prose(int paragraphs) {
        std::string text;
        for (int p = 0; p < paragraphs; ++p) {
            // Paragraphs have 12 to 16 words, so their lines break differently. The first has 68
            // characters and a paragraph end, and each five in a row make 405.
            for (int w = 0; w < 12 + p % 5; ++w) text += (w % 3 ? "word " : "longer ");
            text += "\r";
        }
        vlDocRef doc = newDoc();
        insert(doc, text);
        setFace(doc, 0, int32_t(text.size()), kTestFace);
        vlUsing<vlDoc> d(doc);
        vlRect column{0, 0, vlUnlimited, kColumn};
        vlSetShapeRect(d->page, &column);
        // Laid out before it is returned, so that the first edit meets blocks that already have
        // their bounds.
        vlLayoutAll(d.get());
        return doc;
    }
    // Makes one call per character, as keys do. The offset -1 stands for the insertion point,
    // which is set once and moves on with each character, so the keys land in order.
    void type(vlDocRef doc, int32_t at, const std::string& keys) {
        vlSetSelection(doc, at, at, 0, vlDrawNone);
        for (char c : keys) {
            const auto byte = uint8_t(c);
            vlInsertText(doc, &byte, 1, -1, vlInsertModeTyping, 0, vlDrawNone);
        }
    }
    // A backspace is inserted like a typed character, with the code taken from the document's
    // globals. Each removes the character before the insertion point, so 25 of them from offset
    // 240 take out 215 to 239.
    void backspaces(vlDocRef doc, int32_t at, int count) {
        vlSetSelection(doc, at, at, 0, vlDrawNone);
        const uint8_t code = uint8_t(vlGetDocGlobals(doc)->codes.backspace);
        for (int i = 0; i < count; ++i) vlInsertText(doc, &code, 1, -1, vlInsertModeTyping, 0, vlDrawNone);
    }
    // Unlike typing, this hands over the whole text in one call at an explicit offset, so 120
    // characters reach a block of size 96 at once.
    void paste(vlDocRef doc, int32_t at, const std::string& text) {
        vlInsertText(doc, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), at, vlInsertModeData, 0,
                     vlDrawNone);
    }
    static int32_t blockStart(vlDocRef ref, int32_t index) {
        vlUsing<vlDoc> doc(ref);
        vlTextBlock b;
        // The index is held to the last block, so a caller still gets a valid offset when edits
        // have left fewer blocks. The list must not be empty.
        vlGetMemoryRecord(doc->blocks, std::min(index, vlGetMemoryCount(doc->blocks) - 1), &b);
        return b.begin;
    }
    // Deletes the range as a cut does, keeping the record for undo and redo.
    void cut(vlDocRef doc, int32_t begin, int32_t end) {
        vlSetSelection(doc, begin, end, 0, vlDrawNone);
        // The undo record has to be made before the deletion, while the range is still in the
        // text.
        undos.push_back(vlPrepareUndo(doc, vlUndoDelete, nullptr));
        vlDeleteText(doc, nullptr, vlDrawNone);
    }
    // Undoes the last record kept, keeping its redo record in its place.
    void undoLast(vlDocRef doc) {
        ASSERT_FALSE(undos.empty());
        // The result is the record that reverses this undo, so a second call does the deletion
        // again. The used record is disposed once its successor exists and gives up its slot, so
        // TearDown disposes each record just once.
        vlUndoRef redo = vlUndo(doc, undos.back(), vlUndoWithRedo, vlDrawNone);
        ASSERT_NE(redo, nullptr);
        vlDisposeUndo(undos.back());
        undos.back() = redo;
    }
    vlMemRef wideFrame(int32_t width) {
        vlRect r{0, 0, 20, width};
        return vlNewEmbedRef(&mem, 0, &r, 0, 0, 0, 0, vlEmbedHold::none);
    }
    // Lays the text out and compares the kept edges and the document's
    // bounds with those taken from every block.
    void expectEdgesOfEveryBlock(vlDocRef ref, const std::string& step) {
        vlUsing<vlDoc> doc(ref);
        // The edges must agree with the blocks straight after an edit too, not only once the
        // layout has run.
        EXPECT_TRUE(vlTextEdgesInStep(doc.get())) << step << ": before the layout";
        vlLayoutAll(doc.get());
        EXPECT_TRUE(vlTextEdgesInStep(doc.get())) << step;
        for (bool deepest : {false, true}) {
            const vlTextEdges kept = vlTextEdgesOf(doc.get(), deepest);
            const vlTextEdges scanned = vlScanTextEdges(doc.get(), deepest);
            EXPECT_EQ(kept.any, scanned.any) << step;
            EXPECT_EQ(kept.left, scanned.left) << step;
            EXPECT_EQ(kept.right, scanned.right) << step;
            EXPECT_EQ(kept.last, scanned.last) << step;
            EXPECT_EQ(kept.deepest, scanned.deepest) << step;
        }
        vlUpdateDocBounds(doc.get(), false);
        const vlTextEdges scanned = vlScanTextEdges(doc.get(), false);
        // Even a document whose text is all deleted must give an edge here. The test stops
        // otherwise, because scanned.last is the index of the block read below.
        ASSERT_TRUE(scanned.any) << step;
        EXPECT_EQ(doc->bounds.left, scanned.left) << step;
        EXPECT_EQ(doc->bounds.right, scanned.right) << step;
        vlTextBlock last;
        vlGetMemoryRecord(doc->blocks, scanned.last, &last);
        EXPECT_EQ(doc->bounds.bottom, last.bounds.bottom) << step;
    }
    std::vector<vlUndoRef> undos;
};

TEST_F(BlockEdgesTest, KeptEdgesEqualThoseOfEveryBlockAfterEachEdit) {
    vlDocRef doc = prose(12);
    const int32_t middle = 200;
    struct Step {
        const char* what;
        std::function<void()> edit;
    };
    // The offsets are fixed numbers into text that earlier steps have changed, so adding, removing
    // or moving a step shifts what the later ones hit.
    const std::vector<Step> steps = {
        {"a key typed", [&] { type(doc, middle, "x"); }},
        {"a word typed, lines broken again", [&] { type(doc, middle, "Wide Words Wrapping "); }},
        {"a block split by typing past its size", [&] { type(doc, middle, std::string(150, 'k')); }},
        {"backspaces", [&] { backspaces(doc, middle + 40, 25); }},
        {"a paragraph split", [&] { type(doc, middle + 3, "\r"); }},
        {"a long text pasted at a block's start", [&] { paste(doc, blockStart(doc, 3), std::string(120, 'p')); }},
        {"paragraphs merged", [&] { backspaces(doc, middle + 4, 1); }},
        {"blocks merged by a deletion", [&] { cut(doc, 50, 400); }},
        {"the deletion undone", [&] { undoLast(doc); }},
        {"and redone", [&] { undoLast(doc); }},
        {"a paragraph set right", [&] {
             changePar(doc, 0, 30, [](vlParInfo* v, vlParInfo* m) {
                 // The second structure is a mask: -1 there marks the alignment as a field to be
                 // set.
                 v->alignment = 2;
                 m->alignment = -1;
             });
         }},
        {"a picture wider than the column", [&] {
             vlSetSelection(doc, 120, 120, 0, vlDrawNone);
             // The frame is 450 wide in a column of 300, so this one line can push the right edge
             // out, and the deletion that follows has to let it come back.
             vlInsertEmbedRef(doc, wideFrame(kColumn + 150), -1, 0, nullptr, 0, vlDrawNone);
         }},
        {"the picture deleted again", [&] { cut(doc, 120, 122); }},
        {"a table of wide columns", [&] {
             // Three columns of 300 make a table three times as wide as the text column.
             vlTableFormat f{};
             f.columnCount = 3;
             f.columnWidth = kColumn;
             vlInsertTable(doc, 0, &f, 2, vlDrawNone);
         }},
        {"typing in a table cell", [&] { type(doc, 0, "cell text"); }},
        {"the column narrowed", [&] {
             vlRect column{0, 0, vlUnlimited, kColumn - 100};
             vlSetAreas(doc, &column, nullptr);
         }},
        {"everything deleted", [&] {
             // The temporary vlUsing ends with this statement, so its hold on the document is gone
             // before the deletion starts.
             vlSelectPair all{0, vlUsing<vlDoc>(doc)->textSize};
             vlDeleteText(doc, &all, vlDrawNone);
         }},
    };
    expectEdgesOfEveryBlock(doc, "laid out");
    for (const Step& step : steps) {
        step.edit();
        expectEdgesOfEveryBlock(doc, step.what);
    }
}

TEST_F(BlockEdgesTest, TypingKeepsTheEdgesWithoutTakingThemAgain) {
    // 30 paragraphs make 2430 characters, about 25 blocks of 96, which is enough for the count of
    // more than 20 asked for below.
    vlDocRef doc = prose(30);
    expectEdgesOfEveryBlock(doc, "laid out");
    type(doc, 300, "abc");
    backspaces(doc, 303, 2);
    // The kept fields are read directly from here on, without vlTextEdgesOf or a scan, so the
    // checks see what the keys and the layout left behind.
    vlUsing<vlDoc> d(doc);
    vlLayoutAll(d.get());
    ASSERT_GT(vlGetMemoryCount(d->blocks), 20);
    // Still kept for this block list: the keys were followed block by block.
    EXPECT_EQ(d->keptEdges.list, d->blocks);
    EXPECT_EQ(d->keptEdges.blocks, vlGetMemoryCount(d->blocks));
    EXPECT_EQ(d->keptEdges.open, 0);
}

}  // namespace
