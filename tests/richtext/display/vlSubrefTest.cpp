// Nested texts: their marks, entering and leaving, layout, grids, drawing,
// clicks, deleting, copying, and their stored form.
#include "richtext/core/vlSubref.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/draw/QWdrawRecording.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredRecords.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCharLocs.h"
#include "richtext/display/vlClipboard.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlPagePrint.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlSubrefLayout.h"
#include "richtext/display/vlTextBlock.h"
#include "richtext/display/vlTextEdit.h"
#include "richtext/display/vlUndo.h"
#include "tests/richtext/core/vlStoredStreams.h"
#include "vlEngineFixture.h"

namespace {

using namespace vlStoredTest;

// Shared fixture that builds documents holding nested texts and reads them back as plain strings.
// The builders work on whatever text is current, so a test enters a nested text first when it
// wants the next append to land one level deeper. Entering changes the document itself and
// outlasts the vlUsing scope it was done in, so each enter needs its own leave.
class Subrefs : public TestFaceEngineTest {
protected:
    // Appends a mark with a nested text holding the text to the current text
    // of the document; returns the nested text.
    vlMemRef appendNested(vlDocRef ref, const std::string& text, uint32_t flags = 0) {
        // The steps follow a fixed order: the mark goes in first, the nested text is created with
        // the current one as its parent and filled while entered, and its record is edited only
        // after leaving. The entry that ties the mark to the nested text comes last. Until then
        // the mark is a bare control character.
        vlUsing<vlDoc> d(ref);
        // The size before the insertion is the offset of the new mark, because the mark is
        // appended at the end. It is needed again below to find the block that holds it.
        int32_t at = d->textSize;
        const uint8_t mark = vlNestedMark;
        vlInsertData(d.get(), &mark, 1, at);
        vlMemRef sub = vlNewSubref(d.get(), d->currentSubref);
        vlEnterSubref(d.get(), sub);
        if (!text.empty()) {
            vlInsertData(d.get(), reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), 0);
            setFace(ref, 0, int32_t(text.size()), kTestFace);
        }
        vlLeaveSubref(d.get());
        // The record is read, changed and stored as a whole, so the fields that filling the text
        // has set are carried along unchanged.
        vlSubref rec = vlGetSubref(sub);
        rec.flags |= flags;
        // These values are picked to be recognized later. An empty nested text is expected to be 6
        // wide, the two insets add 4 to each box width, and the two stored values must survive
        // writing and reading.
        rec.naturalWidth = 6;
        rec.insetLeft = rec.insetRight = 2;
        rec.storedValue1 = 0x1234;
        rec.storedBytes[3] = 0x81;
        vlSetSubref(sub, rec);
        int32_t index = vlFindBlockIndex(d.get(), at);
        vlUsing<vlTextBlock> blocks(d->blocks);
        // The entry's place is given relative to its block, so the block's begin is subtracted
        // from the offset in the text. In a block that begins at 100, a mark at 104 is registered
        // at 4.
        vlInsertSubrefEntries(&blocks[index], at - blocks[index].begin, {sub});
        return sub;
    }
    // The face is set explicitly over the new range only, so text measured by two tests has the
    // same widths whatever was appended before it.
    void appendText(vlDocRef ref, const std::string& text) {
        vlUsing<vlDoc> d(ref);
        int32_t at = d->textSize;
        vlInsertData(d.get(), reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), at);
        setFace(ref, at, at + int32_t(text.size()), kTestFace);
    }
    // A column of the width, shown in an area of the size.
    void setColumn(vlDocRef ref, int32_t width = 400, int32_t height = 300) {
        vlUsing<vlDoc> d(ref);
        // Rectangles are given as top, left, bottom, right, so the column is unlimited in height
        // and the width limits its lines.
        vlRect column{0, 0, vlUnlimited, width};
        vlSetShapeRect(d->page, &column);
        vlRect visible{0, 0, height, width};
        vlSetShapeRect(d->visible, &visible);
        d->info.pageFlags = vlPageNoClip;
        d->attributes &= ~uint32_t(vlAttrPageLayout1 | vlAttrPageLayout2 | vlAttrPageLayout);
        vlCachePageBounds(d.get());
        // Runs last, after the column and the flags have changed, so that lines built for the
        // former column are not kept.
        vlInvalidateText(d.get());
    }

    // "Top [x [inner] y] end [grid]": two levels and a grid of two columns
    // and two rows.
    struct Sample {
        // Offsets in the main text that the tests rely on: "Top " takes 0 to 3, the outer mark is
        // 4, " end " takes 5 to 9 and the grid's mark is 10, which gives a size of 11. In the
        // outer text the inner mark is 2 and the size is 5.
        vlDocRef doc;
        vlMemRef outer, inner, grid;
        // Cells in reading order: 0 and 1 form the first row, 2 and 3 the second, so 0 and 2 share
        // a column, as do 1 and 3.
        std::vector<vlMemRef> cells;
    };
    Sample sample() {
        Sample s{};
        s.doc = newDoc();
        setColumn(s.doc);
        appendText(s.doc, "Top ");
        s.outer = appendNested(s.doc, "x ");
        {
            vlUsing<vlDoc> d(s.doc);
            // From here the appends go into the outer text, until it is left again below. The
            // inner nested text therefore becomes its child and not a sibling.
            vlEnterSubref(d.get(), s.outer);
        }
        s.inner = appendNested(s.doc, "inner");
        appendText(s.doc, " y");
        {
            vlUsing<vlDoc> d(s.doc);
            vlLeaveSubref(d.get());
        }
        appendText(s.doc, " end ");
        // The grid starts with no text of its own. Its cells are nested texts appended while it is
        // entered, and the carriage return between them separates the rows.
        s.grid = appendNested(s.doc, "", vlSubrefGrid);
        {
            vlUsing<vlDoc> d(s.doc);
            vlEnterSubref(d.get(), s.grid);
        }
        s.cells.push_back(appendNested(s.doc, "a"));
        s.cells.push_back(appendNested(s.doc, "widecell"));
        appendText(s.doc, "\r");
        s.cells.push_back(appendNested(s.doc, "bb"));
        s.cells.push_back(appendNested(s.doc, "c"));
        {
            vlUsing<vlDoc> d(s.doc);
            vlLeaveSubref(d.get());
        }
        return s;
    }

    // Each character of the current text as B (bold) or '.', each nested
    // text's in brackets.
    std::string boldTree(vlDoc* d) {
        // Recurses through the levels by entering each mark's nested text and leaving it again, so
        // the document ends at the level it started on. The mark's own style is not shown, as the
        // brackets take its place.
        std::string out;
        // The marks are collected for this level before any of them is entered, and the loop
        // consumes them in step with the offsets. A mark character without a nested text is not in
        // the list and is shown by its style like other characters.
        std::vector<std::pair<int32_t, vlMemRef>> marks = vlSubrefMarksInRange(d, 0, d->textSize);
        for (int32_t k = 0, next = 0; k < d->textSize; ++k) {
            if (next < int32_t(marks.size()) && marks[size_t(next)].first == k) {
                vlEnterSubref(d, marks[size_t(next++)].second);
                out += "[" + boldTree(d) + "]";
                vlLeaveSubref(d);
                continue;
            }
            vlStyleInfo style, mask;
            vlSelectPair one{k, k + 1};
            vlGetStyleInfo(d->self, &one, 0, &style, &mask);
            out += style.attr[vlWordBold] != 0 ? 'B' : '.';
        }
        return out;
    }
    std::string boldTree(vlDocRef ref) {
        vlUsing<vlDoc> d(ref);
        return boldTree(d.get());
    }
    // Every text's style runs as (offset, style) pairs, and the style count.
    std::pair<std::vector<std::vector<std::pair<int32_t, int32_t>>>, int32_t> allRuns(vlDocRef ref) {
        vlUsing<vlDoc> d(ref);
        // The runs are copied out into plain vectors, so a snapshot taken before a change can be
        // compared after an undo. The style count is part of it, which also catches a style left
        // behind in the list.
        std::vector<std::vector<std::pair<int32_t, int32_t>>> out;
        for (vlMemRef list : vlAllRunLists(d.get(), true)) {
            vlUsing<vlStyleRun> runs(list);
            out.emplace_back();
            for (int32_t i = 0; i < runs.count(); ++i) out.back().emplace_back(runs[i].offset, runs[i].index);
        }
        return {out, vlGetMemoryCount(d->styles)};
    }
    void setBold(vlDocRef ref, int32_t begin, int32_t end, int16_t value = -1) {
        // Both records start from zero and only the bold word is set in the mask, so the change
        // leaves the other attributes of the range as they are. The range counts in the current
        // text, which may be a nested one.
        vlStyleInfo values, mask;
        vlFillStyleInfo(&values, 0);
        vlFillStyleInfo(&mask, 0);
        values.attr[vlWordBold] = value;
        mask.attr[vlWordBold] = -1;
        vlSelectPair range{begin, end};
        vlSetStyleInfo(ref, &range, &values, &mask, vlDrawNone);
    }

    // The text of the current text with each nested text's text in brackets.
    std::string tree(vlDoc* d) {
        std::string out;
        // The handle stays on this level's blocks during the recursion, although entering a nested
        // text makes d->blocks refer to another list.
        vlUsing<vlTextBlock> blocks(d->blocks);
        for (int32_t i = 0; i < blocks.count(); ++i) {
            vlUsing<uint8_t> text(blocks[i].text);
            int32_t mark = 0;
            for (int32_t k = 0; k < text.count(); ++k) {
                // Marks are counted per block from zero, and a bare mark uses up a number as well.
                // If it did not, the nested texts after a bare mark would be looked up one place
                // too early. A bare mark has no nested text and is put out as the character
                // itself.
                vlMemRef sub = text[k] == vlNestedMark ? vlBlockSubref(&blocks[i], mark++) : nullptr;
                if (sub == nullptr) {
                    out += char(text[k]);
                    continue;
                }
                vlEnterSubref(d, sub);
                out += "[" + tree(d) + "]";
                vlLeaveSubref(d);
            }
        }
        return out;
    }
    std::string tree(vlDocRef ref) {
        vlUsing<vlDoc> d(ref);
        return tree(d.get());
    }

    Bytes write(vlDocRef doc) {
        // The stream goes into a memory block that is copied into bytes and disposed here, so the
        // caller owns nothing but the returned string.
        vlMemRef out = vlNewMemory(&mem, 1, 0, 256, 0);
        int32_t position = 0;
        EXPECT_EQ(vlWriteDoc(doc, &position, nullptr, 0, vlMemoryWriteProc, out, 0), 0);
        Bytes bytes = bytesOf(out);
        vlDisposeMemory(out);
        return bytes;
    }
    vlDocRef read(const Bytes& stream, int32_t* code = nullptr) {
        // The document is returned whatever the result was, since the tests on damaged streams
        // inspect what a failed read leaves behind. A caller that passes no code does not check
        // for failure.
        vlDocRef doc = newDoc();
        vlMemRef source = memoryOf(&mem, stream);
        int32_t at = 0;
        int32_t result = vlReadDoc(doc, &at, nullptr, 0, vlMemoryReadProc, source);
        vlDisposeMemory(source);
        if (code) *code = result;
        return doc;
    }
    // The block's character widths, measured.
    std::vector<int32_t> widths(vlDoc* d, int32_t block = 0) {
        vlTextBlock b;
        vlGetMemoryRecord(d->blocks, block, &b);
        vlCharLocs locs(d, &b);
        std::vector<int32_t> out;
        // There is one more position than there are characters, so each width is the difference of
        // two neighbours: positions 0, 7, 12 give widths 7 and 5.
        for (int32_t k = 0; k < locs.length(); ++k) out.push_back(locs.positions()[k + 1] - locs.positions()[k]);
        return out;
    }
    int32_t widthOfText(const std::string& text) {
        // Measures in a document of its own with the same face and default column, which gives the
        // tests an expected width that does not depend on nested texts.
        vlDocRef d = newDoc();
        setColumn(d);
        appendText(d, text);
        vlUsing<vlDoc> doc(d);
        std::vector<int32_t> w = widths(doc.get());
        int32_t sum = 0;
        for (int32_t x : w) sum += x;
        return sum;
    }
};

// --- Entering and leaving -------------------------------------------------------------------------

TEST_F(Subrefs, LeavingTheMainTextChangesNothing) {
    vlDocRef ref = newDoc();
    appendText(ref, "plain");
    vlUsing<vlDoc> d(ref);
    // Leaving with nothing entered reports null and must not touch the text, so callers may leave
    // without asking for the depth first.
    EXPECT_EQ(vlLeaveSubref(d.get()), nullptr);
    EXPECT_TRUE(vlLeaveAllSubrefs(d.get()).empty());
    EXPECT_EQ(d->textSize, 5);
}

TEST_F(Subrefs, EnteringTwoLevelsAndLeavingThemRestoresTheMainText) {
    Sample s = sample();
    vlSetSelection(s.doc, 1, 3, 0, vlDrawNone);
    vlUsing<vlDoc> d(s.doc);
    int32_t size = d->textSize;
    // The block list's handle is compared after leaving, which shows that the very same list comes
    // back and not a copy with equal text.
    vlMemRef blocks = d->blocks;
    vlEnterSubref(d.get(), s.outer);
    EXPECT_EQ(d->currentSubref, s.outer);
    EXPECT_EQ(d->textSize, 5) << "x, the mark, blank, y";
    vlEnterSubref(d.get(), s.inner);
    EXPECT_EQ(d->textSize, 5);
    EXPECT_EQ(vlSubrefDepth(d.get()), 2);
    std::vector<vlMemRef> entered = vlLeaveAllSubrefs(d.get());
    // The list runs from the outermost to the innermost, which is the order in which
    // vlRestoreSubrefs has to enter them again.
    EXPECT_EQ(entered, (std::vector<vlMemRef>{s.outer, s.inner}));
    EXPECT_EQ(d->textSize, size);
    EXPECT_EQ(d->blocks, blocks);
    EXPECT_EQ(d->selectCount, 1);
    // Restoring goes back to the inner text in one call, yet the levels are still left one at a
    // time, the inner one first.
    vlRestoreSubrefs(d.get(), entered);
    EXPECT_EQ(d->currentSubref, s.inner);
    EXPECT_EQ(vlLeaveSubref(d.get()), s.inner);
    EXPECT_EQ(vlLeaveSubref(d.get()), s.outer);
    EXPECT_EQ(d->currentSubref, nullptr);
    EXPECT_EQ(d->textSize, size);
    EXPECT_EQ(vlSubrefDepth(d.get()), 0);
}

TEST_F(Subrefs, MarksFindTheirNestedTexts) {
    Sample s = sample();
    EXPECT_EQ(tree(s.doc), "Top [x [inner] y] end [[a][widecell]\r[bb][c]]");
    vlUsing<vlDoc> d(s.doc);
    EXPECT_EQ(vlGetSubrefAt(d.get(), 4), s.outer);
    EXPECT_EQ(vlGetSubrefAt(d.get(), 3), nullptr);
    EXPECT_EQ(vlGetSubrefAt(d.get(), 10), s.grid);
    vlTextBlock b;
    vlGetMemoryRecord(d->blocks, 0, &b);
    // The count covers offsets below the one given, so the outer mark at 4 counts before 5 while
    // the grid's mark at 10 does not. Searching from 5 finds that mark, and searching from 11, the
    // end of the text, finds none.
    EXPECT_EQ(vlCountSubrefsBefore(&b, 5), 1);
    EXPECT_TRUE(vlHasSubrefFrom(&b, 5));
    EXPECT_FALSE(vlHasSubrefFrom(&b, 11));
}

// --- Layout and drawing -------------------------------------------------------------------------

TEST_F(Subrefs, AMarkIsAsWideAsItsNestedTextsBox) {
    Sample s = sample();
    vlUsing<vlDoc> d(s.doc);
    // Mark widths come from the nested texts' layout, so everything is laid out before widths are
    // measured.
    vlLayoutAll(d.get());
    std::vector<int32_t> w = widths(d.get());
    vlSubref outer = vlGetSubref(s.outer), inner = vlGetSubref(s.inner);
    EXPECT_EQ(w[4], vlSubrefBoxWidth(outer));
    EXPECT_EQ(inner.laidOutWidth, widthOfText("inner"));
    EXPECT_EQ(vlSubrefBoxWidth(inner), inner.laidOutWidth + 4) << "the insets";
    // The outer text is "x ", the inner mark and " y". Without the mark this leaves "x  y" with
    // two blanks, and the mark adds the inner box with its insets.
    EXPECT_EQ(outer.laidOutWidth, widthOfText("x  y") + vlSubrefBoxWidth(inner));
    EXPECT_GT(outer.ascent, 0);
    EXPECT_GE(outer.descent, 0);
    // The inner box (its line's leading included) stands on a line of the outer text.
    EXPECT_GE(outer.ascent, inner.ascent);
    EXPECT_GE(outer.descent, inner.descent);
}

TEST_F(Subrefs, AnEmptyNestedTextHasItsNaturalWidth) {
    vlDocRef ref = newDoc();
    setColumn(ref);
    appendText(ref, "a");
    vlMemRef empty = appendNested(ref, "");
    appendText(ref, "b");
    vlUsing<vlDoc> d(ref);
    vlLayoutAll(d.get());
    // The natural width of 6 stands in for the missing text, and the insets of 2 on each side make
    // the mark 10 wide. The stored width below is without the insets.
    EXPECT_EQ(widths(d.get())[1], 6 + 4);
    EXPECT_EQ(vlGetSubref(empty).laidOutWidth, 6);
}

TEST_F(Subrefs, GridColumnsTakeTheirWidestCell) {
    Sample s = sample();
    vlUsing<vlDoc> d(s.doc);
    vlLayoutAll(d.get());
    std::vector<vlSubref> cells;
    for (vlMemRef c : s.cells) cells.push_back(vlGetSubref(c));
    EXPECT_EQ(vlSubrefBoxWidth(cells[0]), vlSubrefBoxWidth(cells[2])) << "a and bb share a column";
    EXPECT_EQ(vlSubrefBoxWidth(cells[1]), vlSubrefBoxWidth(cells[3])) << "widecell and c share one";
    // The widest text sets the column, here "bb" over "a", and the insets of 2 and 2 come on top.
    EXPECT_EQ(vlSubrefBoxWidth(cells[0]), widthOfText("bb") + 4);
    EXPECT_EQ(vlSubrefBoxWidth(cells[3]), widthOfText("widecell") + 4);
    // The smallest room a first-column cell's text leaves in its box: bb's insets.
    EXPECT_EQ(vlGetSubref(s.grid).gridSlack, 4);
    // The grid's lines were built with the aligned widths.
    vlEnterSubref(d.get(), s.grid);
    std::vector<int32_t> w = widths(d.get());
    vlLeaveSubref(d.get());
    // The grid's own text is the marks a and widecell at 0 and 1, the return at 2, and bb and c at
    // 3 and 4. Equal columns therefore show as equal widths at 0 and 3 and at 1 and 4.
    EXPECT_EQ(w[0], w[3]);
    EXPECT_EQ(w[1], w[4]);
}

TEST_F(Subrefs, AGridRowWithAMissingCellCountsItAsZeroWide) {
    vlDocRef ref = newDoc();
    setColumn(ref);
    vlMemRef grid = appendNested(ref, "", vlSubrefGrid);
    {
        vlUsing<vlDoc> d(ref);
        vlEnterSubref(d.get(), grid);
    }
    // Elements of a braced list are evaluated from left to right, so the two cells are appended in
    // the order written.
    std::vector<vlMemRef> cells{appendNested(ref, "wide one"), appendNested(ref, "b")};
    appendText(ref, "\r");
    cells.push_back(appendNested(ref, "c"));
    // Only the character is appended and no entry is registered for it, so the second row has a
    // mark in its second column but no nested text to measure.
    appendText(ref, std::string(1, char(vlNestedMark)));  // a cell without a nested text
    vlUsing<vlDoc> d(ref);
    vlLeaveSubref(d.get());
    vlLayoutAll(d.get());
    EXPECT_EQ(vlSubrefBoxWidth(vlGetSubref(cells[2])), widthOfText("wide one") + 4);
    // The second column has just one cell with a text, so that cell keeps its own width. The
    // missing one must not widen it or shift another column's width into it.
    EXPECT_EQ(vlSubrefBoxWidth(vlGetSubref(cells[1])), widthOfText("b") + 4);
}

// The first line of a nested text placed in fixed bounds, for sibling
// alignment, widening and cell insets.
class PlacedSubrefs : public Subrefs {
protected:
    void SetUp() override {
        // The base fixture has to be set up first, since creating a document relies on it. The two
        // nested texts are neighbours in the main text, so each is the other's sibling, and they
        // differ in height by exactly one line.
        Subrefs::SetUp();
        ref = newDoc();
        setColumn(ref);
        appendText(ref, "a");
        tall = appendNested(ref, "x\ry");  // two lines
        shorter = appendNested(ref, "z");
        vlUsing<vlDoc> d(ref);
        vlEnterSubref(d.get(), shorter);
        vlParInfo par, mask;
        vlFillParInfo(&par, 0);
        vlFillParInfo(&mask, 0);
        // An inset of 7 is unlike the other distances in the cases, so a shift caused by it can be
        // told apart. It is given to the paragraphs of the shorter text only, which is why the
        // cell inset cases use that one.
        par.table.cellInset = 7;
        mask.table.cellInset = -1;
        vlSelectPair all{0, d->textSize};
        vlSetParInfo(d->self, &all, &par, &mask, vlDrawNone);
        vlLeaveSubref(d.get());
        // Placing moves lines that exist already, so the texts must be laid out before the first
        // call of place.
        vlLayoutAll(d.get());
    }
    // Where the nested text's first line lands with the fields given.
    vlPoint place(vlMemRef sub, int32_t align, uint32_t flags, int32_t minimumExtra) {
        // The fields under test are overwritten on every call, so a case does not build on the one
        // before it. The other flag bits of the record are kept.
        vlUsing<vlDoc> d(ref);
        vlSubref rec = vlGetSubref(sub);
        rec.siblingAlign = align;
        rec.flags = (rec.flags & ~uint32_t(vlSubrefCellInset)) | flags;
        // The minimum is relative to the measured width, so a positive extra leaves room to widen
        // and a negative one means the text is wide enough already.
        rec.minimumWidth = rec.laidOutWidth + minimumExtra;
        vlSetSubref(sub, rec);
        // The bounds are the same on each call, so differences between two results come from the
        // fields alone.
        vlPlaceSubref(d.get(), sub, vlRect{100, 50, 140, 200}, 5);
        return firstLine(sub);
    }
    vlPoint firstLine(vlMemRef sub) {
        vlSubref rec = vlGetSubref(sub);
        vlTextBlock b;
        vlGetMemoryRecord(rec.blocks, 0, &b);
        vlLineRecord line;
        vlGetMemoryRecord(b.lines, 0, &line);
        // A point is given as vertical, then horizontal, hence top before left. The test reads the
        // members v and h from it.
        return vlPoint{line.rect.top, line.rect.left};
    }
    // One line's height is also the difference between the two siblings, as the tall text has two
    // such lines and the shorter one has one.
    int32_t lineHeight() {
        vlSubref rec = vlGetSubref(shorter);
        vlTextBlock b;
        vlGetMemoryRecord(rec.blocks, 0, &b);
        vlLineRecord line;
        vlGetMemoryRecord(b.lines, 0, &line);
        return line.rect.bottom - line.rect.top;
    }
    vlDocRef ref = nullptr;
    vlMemRef tall = nullptr, shorter = nullptr;
};

TEST_F(PlacedSubrefs, SiblingAlignmentWideningAndCellInsetMoveTheBox) {
    // The vertical moves in the table are stated in lines. Aligning the one-line text with its
    // two-line neighbour moves it by the difference, 2 - 1 = 1 line, and centring moves it by half
    // of that.
    const int32_t line = lineHeight();
    ASSERT_GT(line, 0);
    struct Case {
        const char* what;
        bool onShorter;
        int32_t align;
        uint32_t flags;
        int32_t minimumExtra;
        // Expected moves against the plain placement, horizontal first. Cell inset and widening
        // add up: an inset of 7 and 4 of extra width give 11.
        int32_t dh, dv;
    } cases[] = {
        {"nothing", true, 0, 0, 0, 0, 0},
        {"a minimum width alone", true, 0, 0, 10, 0, 0},
        {"widen (bit 3)", true, 0x8, 0, 10, 10, 0},
        {"widen (bit 4)", true, 0x10, 0, 10, 10, 0},
        {"widen, already wide enough", true, 0x18, 0, -3, 0, 0},
        {"cell inset", true, 0, vlSubrefCellInset, 0, 7, 0},
        {"cell inset and widening", true, 0x8, vlSubrefCellInset, 4, 11, 0},
        {"the previous sibling's height", true, 0x1, 0, 0, 0, -line},
        {"centred on the previous sibling", true, 0x4, 0, 0, 0, -line / 2},
        {"centred, bits 0 and 2", true, 0x5, 0, 0, 0, -line / 2},
        {"the next sibling's height", false, 0x2, 0, 0, 0, line},
        {"no next sibling", true, 0x2, 0, 0, 0, 0},
        {"no previous sibling", false, 0x1, 0, 0, 0, 0},
        {"lowering alone does not move it", true, 0x20, 0, 0, 0, 0},
    };
    // Both texts are placed once with neutral fields. The cases are compared with these positions,
    // so the test does not depend on the absolute coordinates.
    vlPoint home[2] = {place(tall, 0, 0, 0), place(shorter, 0, 0, 0)};
    for (const Case& c : cases) {
        vlMemRef sub = c.onShorter ? shorter : tall;
        vlPoint at = place(sub, c.align, c.flags, c.minimumExtra);
        vlPoint was = home[c.onShorter ? 1 : 0];
        EXPECT_EQ(at.h - was.h, c.dh) << c.what;
        EXPECT_EQ(at.v - was.v, c.dv) << c.what;
    }
}

// Lowering an inner mark is passed to the text that holds it as baselineExtra. The amount is the
// mark's subscript plus the inner descent, so a subscript of 3 with a descent of 4 would give 7.
// Without the alignment bit it stays 0 even with a subscript.
TEST_F(Subrefs, LoweringByTheDescentLowersTheTextHoldingTheMark) {
    vlDocRef ref = newDoc();
    setColumn(ref);
    appendText(ref, "a");
    vlMemRef outer = appendNested(ref, "x ");
    {
        vlUsing<vlDoc> d(ref);
        vlEnterSubref(d.get(), outer);
    }
    vlMemRef inner = appendNested(ref, "in");
    vlUsing<vlDoc> d(ref);
    vlLeaveSubref(d.get());
    vlLayoutAll(d.get());
    const vlSubref plain = vlGetSubref(outer);
    // The cases expect an exact amount, so the outer text must start without any extra.
    ASSERT_EQ(plain.baselineExtra, 0);
    struct Case {
        const char* what;
        int32_t align;
        int16_t subscript;  // of the inner mark, in pixels
    } cases[] = {{"lowered", 0x20, 0}, {"lowered with a subscript", 0x20, 3}, {"not lowered", 0, 3}};
    for (const Case& c : cases) {
        vlSubref rec = vlGetSubref(inner);
        rec.siblingAlign = c.align;
        rec.baselineExtra = 0;
        vlSetSubref(inner, rec);
        // The subscript belongs to the inner mark, which is a character of the outer text. The
        // outer text has to be entered for the range 2 to 3 to mean that mark.
        vlEnterSubref(d.get(), outer);
        {
            vlStyleInfo values, mask;
            vlFillStyleInfo(&values, 0);
            vlFillStyleInfo(&mask, 0);
            values.attr[vlWordSubscript] = c.subscript;
            mask.attr[vlWordSubscript] = -1;
            vlSelectPair mark{2, 3};
            vlSetStyleInfo(d->self, &mark, &values, &mask, vlDrawNone);
            vlInvalidateText(d.get());
        }
        vlLeaveSubref(d.get());
        vlSubref o = vlGetSubref(outer);
        // The extra is cleared before each layout, so a value left by the previous case cannot
        // pass for a new result. The last case depends on this, as it expects 0 after two lowered
        // ones.
        o.baselineExtra = 0;
        vlSetSubref(outer, o);
        vlInvalidateText(d.get());
        // The outer text is laid out first to work out its extra, then the whole document so that
        // the main text takes up the changed box.
        vlLayoutSubref(d.get(), outer);
        vlLayoutAll(d.get());
        const vlSubref in = vlGetSubref(inner), out = vlGetSubref(outer);
        // The expected amount uses the inner descent after the new layout, not the one from before
        // the loop.
        int32_t lowering = c.align ? c.subscript + in.descent : 0;
        EXPECT_EQ(out.baselineExtra, lowering) << c.what;
        // The extra lowers the box: its descent grows by it.
        vlTextBlock b;
        vlGetMemoryRecord(out.blocks, 0, &b);
        vlLineRecord mark;  // the last segment
        vlGetMemoryRecord(b.lines, 1, &mark);
        EXPECT_EQ(out.descent, mark.baseline + out.insetBottom + lowering) << c.what;
        EXPECT_EQ(out.ascent + out.descent, b.bounds.bottom - b.bounds.top + out.insetTop + out.insetBottom + lowering)
            << c.what;
        // The mark's line is deep enough for the lowered box.
        EXPECT_GE(mark.baseline + c.subscript, lowering) << c.what;
    }
}

// Replaces a document's device with one that draws to a recording surface, so tests can read what
// was drawn from its log. The original device is kept in shared and has to be put back before the
// base fixture is torn down.
class RecordedSubrefs : public Subrefs {
protected:
    void TearDown() override {
        if (opened) {
            vlUsing<vlDoc> d(ref);
            // The engine's current device is pointed at the shared one before the recording device
            // is closed, so it does not go on referring to a closed device.
            g.currentDevice = &g.sharedDevice;
            vlCloseDevice(&g, &d->device);
            d->device = shared;
        }
        Subrefs::TearDown();
    }
    void openOn(vlDocRef doc) {
        ref = doc;
        vlUsing<vlDoc> d(ref);
        // The record is saved by value, because vlOpenDevice writes the new device over the same
        // field. A second call without restoring in between would lose the original.
        shared = d->device;
        vlOpenDevice(&g, nullptr, surface.context(), &d->device);
        opened = true;
    }
    // The positions of the text runs drawn with the text.
    std::vector<std::pair<int, int>> drawnAt(const std::string& text) {
        std::vector<std::pair<int, int>> out;
        for (const std::string& l : surface.log()) {
            // The log line must begin with "text ", which leaves out text drawn offscreen. The
            // quotes are part of the search, so "a" matches only a run that is exactly a and not
            // widecell.
            if (l.rfind("text ", 0) != 0 || l.find("\"" + text + "\"") == std::string::npos) continue;
            int x = 0, y = 0;
            if (std::sscanf(l.c_str(), "text %d,%d", &x, &y) == 2) out.emplace_back(x, y);
        }
        return out;
    }
    // The document's device draws to this surface's context, so the surface must outlive it.
    // TearDown closes the device while the member still exists.
    qwdraw::RecordingSurface surface{640, 480};
    vlDocRef ref = nullptr;
    // Holds the document's own device while the recording one is in its place. It is meaningful
    // only while opened is true.
    vlDevice shared{};
    bool opened = false;
};

TEST_F(RecordedSubrefs, NestedTextsAreDrawnInsideTheirMarksBoxes) {
    Sample s = sample();
    openOn(s.doc);
    vlDisplay(s.doc, nullptr, nullptr, nullptr, nullptr, vlDrawPlain);
    for (const char* text : {"inner", "widecell", "bb", "a", "c"}) EXPECT_EQ(drawnAt(text).size(), 1u) << text;
    vlSubref outer = vlGetSubref(s.outer), inner = vlGetSubref(s.inner);
    ASSERT_TRUE(outer.flags & vlSubrefDrawn);
    ASSERT_TRUE(inner.flags & vlSubrefDrawn);
    auto [x, y] = drawnAt("inner")[0];
    EXPECT_GE(x, inner.drawn.left);
    EXPECT_LT(x, inner.drawn.right);
    EXPECT_GE(inner.drawn.left, outer.drawn.left);
    EXPECT_LE(inner.drawn.right, outer.drawn.right);
    // Drawing also notes the mark's offset in the text around it, which is 4 for the outer mark
    // after "Top ".
    EXPECT_EQ(outer.markOffset, 4);
    // The baselines of the text around the marks and inside them agree.
    ASSERT_EQ(drawnAt("Top ").size(), 1u);
    EXPECT_EQ(drawnAt("Top ")[0].second, y);
    // The grid's second row lies below its first.
    EXPECT_GT(drawnAt("bb")[0].second, drawnAt("a")[0].second);
    EXPECT_EQ(drawnAt("bb")[0].first, drawnAt("a")[0].first);
    EXPECT_EQ(drawnAt("c")[0].first, drawnAt("widecell")[0].first);
}

TEST_F(RecordedSubrefs, AStoredDocumentWithNestedTextsIsReadDrawnAndWrittenBack) {
    Sample s = sample();
    // The range covers just the outer mark, so in the expected result both levels behind it are
    // bold while the main text and the grid stay plain.
    setBold(s.doc, 4, 5);  // the outer nested text's text is bold
    vlDocRef back = read(write(s.doc));
    openOn(back);
    vlDisplay(back, nullptr, nullptr, nullptr, nullptr, vlDrawPlain);
    for (const char* text : {"Top ", "inner", "widecell", "bb", "a", "c"}) EXPECT_EQ(drawnAt(text).size(), 1u) << text;
    EXPECT_EQ(drawnAt("Top ")[0].second, drawnAt("inner")[0].second) << "on one baseline";
    EXPECT_GT(drawnAt("bb")[0].second, drawnAt("a")[0].second) << "the grid's second row";
    {
        vlUsing<vlDoc> d(back);
        vlMemRef outer = vlGetSubrefAt(d.get(), 4), grid = vlGetSubrefAt(d.get(), 10);
        ASSERT_NE(outer, nullptr);
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(vlGetSubref(outer).flags & vlSubrefDrawn);
        EXPECT_TRUE(vlGetSubref(grid).flags & vlSubrefGrid);
    }
    // Written back after drawing, everything is kept.
    vlDocRef again = read(write(back));
    EXPECT_EQ(tree(again), "Top [x [inner] y] end [[a][widecell]\r[bb][c]]");
    EXPECT_EQ(boldTree(again), "....[BB[BBBBB]BB].....[[.][........].[..][.]]");
}

TEST_F(RecordedSubrefs, AClickEntersTheNestedTextUnderItAndAnotherLeavesIt) {
    Sample s = sample();
    openOn(s.doc);
    vlDisplay(s.doc, nullptr, nullptr, nullptr, nullptr, vlDrawPlain);
    vlSubref inner = vlGetSubref(s.inner);
    // Three units from the left edge is just past the left inset of 2, so the point falls on the
    // text itself. Vertically it is the middle of the drawn box.
    vlPoint inside{(inner.drawn.top + inner.drawn.bottom) / 2, inner.drawn.left + 3};
    vlDragSelect(s.doc, inside, vlMouseDown, 0, 0, 0);
    vlDragSelect(s.doc, inside, vlMouseUp, 0, 0, 0);
    {
        vlUsing<vlDoc> d(s.doc);
        EXPECT_EQ(d->currentSubref, s.inner);
        EXPECT_EQ(d->lastSubref, s.inner);
        EXPECT_EQ(vlSubrefDepth(d.get()), 2);
        EXPECT_EQ(d->textSize, 5) << "the selection works inside it";
    }
    // The point 2, 2 lies in the first character of the main text, outside every nested box. One
    // click leaves both levels at once and puts the insertion point at 0.
    vlDragSelect(s.doc, vlPoint{2, 2}, vlMouseDown, 0, 0, 0);
    vlDragSelect(s.doc, vlPoint{2, 2}, vlMouseUp, 0, 0, 0);
    vlUsing<vlDoc> d(s.doc);
    EXPECT_EQ(d->currentSubref, nullptr);
    EXPECT_EQ(vlInsertionOffset(d.get()), 0);
}

// Entering a nested text by a click, and leaving it by another, redraws the
// line that holds its mark; a document that draws its nested texts' clicks
// itself is left alone.
TEST_F(RecordedSubrefs, AClickIntoOrOutOfANestedTextRedrawsItsLine) {
    for (bool ownClicks : {false, true}) {
        SCOPED_TRACE(ownClicks ? "the document's own" : "redrawn here");
        Sample s = sample();
        if (ownClicks) {
            vlUsing<vlDoc> d(s.doc);
            // The flag has to be set before the first click. With it, the same two clicks must
            // draw nothing at all, which the checks below express through ownClicks.
            d->info.pageFlags |= vlPageSubrefClicks;
        }
        openOn(s.doc);
        vlDisplay(s.doc, nullptr, nullptr, nullptr, nullptr, vlDrawPlain);
        vlSubref inner = vlGetSubref(s.inner);
        const vlPoint inside{(inner.drawn.top + inner.drawn.bottom) / 2, inner.drawn.left + 3};
        for (vlPoint at : {inside, vlPoint{2, 2}}) {
            // The log is emptied before each click, so the full drawing from vlDisplay or the
            // previous click is not counted.
            surface.clear();
            vlDragSelect(s.doc, at, vlMouseDown, 0, 0, 0);
            vlDragSelect(s.doc, at, vlMouseUp, 0, 0, 0);
            // Through an offscreen band, then copied to the window.
            int redrawn = 0, copied = 0;
            for (const std::string& l : surface.log()) {
                // "Top " stands on the same line as the mark, so seeing it drawn again shows that
                // the whole line was redrawn and not just the nested box.
                redrawn += l.rfind("offscreen text ", 0) == 0 && l.find("\"Top \"") != std::string::npos;
                copied += l.rfind("blit ", 0) == 0;
            }
            EXPECT_EQ(redrawn > 0, !ownClicks);
            EXPECT_EQ(copied > 0, !ownClicks);
        }
        {
            vlUsing<vlDoc> d(ref);
            g.currentDevice = &g.sharedDevice;
            // The device is closed in each round, because the next one opens the same member again
            // for a new document and overwrites ref and shared.
            vlCloseDevice(&g, &d->device);
            d->device = shared;
        }
        // Tells TearDown that the device is already closed and restored, so it is not closed a
        // second time.
        opened = false;
    }
}

TEST_F(RecordedSubrefs, APaintWhileANestedTextIsEnteredDrawsTheWholeText) {
    Sample s = sample();
    openOn(s.doc);
    {
        vlUsing<vlDoc> d(s.doc);
        // The document stays in the outer text when the paint begins. Painting must start from the
        // main text nevertheless, or "Top " would be missing from the log.
        vlEnterSubref(d.get(), s.outer);
    }
    vlDisplay(s.doc, nullptr, nullptr, nullptr, nullptr, vlDrawPlain);
    EXPECT_EQ(drawnAt("Top ").size(), 1u);
    EXPECT_EQ(drawnAt("inner").size(), 1u);
    vlUsing<vlDoc> d(s.doc);
    EXPECT_EQ(d->currentSubref, s.outer) << "entered again after the paint";
}

TEST_F(RecordedSubrefs, PrintingWhileANestedTextIsEnteredPrintsTheWholeDocument) {
    Sample s = sample();
    {
        vlUsing<vlDoc> d(s.doc);
        vlEnterSubref(d.get(), s.outer);
        vlEnterSubref(d.get(), s.inner);
        // An insertion point inside the inner text is set up so that the test can tell whether the
        // selection is restored along with the level.
        vlSetInsertOffset(d.get(), 2);
    }
    // The page goes to a surface and device separate from the document's own, so the log holds
    // only what printing has drawn.
    qwdraw::RecordingSurface printer(640, 480);
    vlDevice device;
    vlOpenDevice(&g, nullptr, printer.context(), &device);
    vlRect page{0, 0, 400, 400};
    EXPECT_EQ(vlPrintPage(s.doc, &device, 0, &page, vlDrawPlain), 0) << "one page";
    vlCloseDevice(&g, &device);
    std::string drawn;
    // The runs are joined with their quotes, so a search for a quoted text matches a whole run and
    // not a part of one.
    for (const std::string& l : printer.log())
        if (l.rfind("text ", 0) == 0) drawn += l.substr(l.find('"'));
    for (const char* text : {"\"Top \"", "\"inner\"", "\" end \"", "\"widecell\""})
        EXPECT_NE(drawn.find(text), std::string::npos) << text << " in " << drawn;
    vlUsing<vlDoc> d(s.doc);
    EXPECT_EQ(d->currentSubref, s.inner) << "entered again after the page";
    EXPECT_EQ(vlInsertionOffset(d.get()), 2);
    EXPECT_EQ(d->textSize, 5);
}

TEST_F(RecordedSubrefs, TypingInsideANestedTextWidensItsMarks) {
    Sample s = sample();
    openOn(s.doc);
    vlDisplay(s.doc, nullptr, nullptr, nullptr, nullptr, vlDrawPlain);
    int32_t before;
    {
        vlUsing<vlDoc> d(s.doc);
        // Measured in the main text before entering, as widths works on the block list of
        // whichever text is current. Index 4 is the outer mark.
        before = widths(d.get())[4];
        vlEnterSubref(d.get(), s.outer);
        vlEnterSubref(d.get(), s.inner);
    }
    const std::string more = "more";
    // The four bytes go in at offset 5, the end of "inner", while two levels are entered. The new
    // width has to pass from the inner text through the outer box to the mark in the main text.
    vlInsertText(s.doc, reinterpret_cast<const uint8_t*>(more.data()), 4, 5, vlInsertModeData, 0, vlDrawPlain);
    int redrawn = 0;
    // The pattern checks only the end of the run, so it accepts both a redrawn "innermore" and
    // "more" drawn alone. Nothing drawn earlier contains it, so the log need not be cleared.
    for (const std::string& l : surface.log()) redrawn += l.rfind("text ", 0) == 0 && l.find("more\"") != std::string::npos;
    EXPECT_EQ(redrawn, 1) << "the new text is drawn";
    vlUsing<vlDoc> d(s.doc);
    EXPECT_EQ(d->currentSubref, s.inner);
    vlLeaveAllSubrefs(d.get());
    vlLayoutAll(d.get());
    // The outer mark grows by exactly what the inner text has gained, since the rest of the outer
    // text and the insets are unchanged.
    EXPECT_EQ(widths(d.get())[4], before + vlGetSubref(s.inner).laidOutWidth - widthOfText("inner"));
    EXPECT_GT(vlGetSubref(s.inner).laidOutWidth, widthOfText("inner"));
    EXPECT_EQ(tree(d.get()), "Top [x [innermore] y] end [[a][widecell]\r[bb][c]]");
}

// --- Editing and copying ---------------------------------------------------------------------------

TEST_F(Subrefs, DeletingARangeDisposesExactlyItsNestedTexts) {
    vlDocRef ref = newDoc();
    appendText(ref, "0");
    appendNested(ref, "one");
    appendText(ref, "1");
    appendNested(ref, "two");
    appendText(ref, "2");
    appendNested(ref, "three");
    appendText(ref, "3");
    appendNested(ref, "four");
    int64_t before = mem.bytesInUse;
    // The text is 0, one, 1, two, 2, three, 3, four at offsets 0 to 7. The range 2 to 6 takes out
    // 1, two, 2 and three, so the nested texts before and after it must stay with their marks.
    vlSelectPair range{2, 6};
    vlDeleteText(ref, &range, vlDrawNone);
    EXPECT_EQ(tree(ref), "0[one]3[four]");
    EXPECT_LT(mem.bytesInUse, before);
}

TEST_F(Subrefs, ABackspacedMarkComesBackWithItsNestedTextOnUndo) {
    vlDocRef ref = newDoc();
    appendText(ref, "a");
    appendNested(ref, "one");
    appendNested(ref, "two");
    appendText(ref, "b");
    // The two marks stand at 1 and 2 with nothing between them. With the insertion point at 2 the
    // backspace takes the first, and the second must not slip into its place.
    vlSetSelection(ref, 2, 2, 0, vlDrawNone);
    // The undo record is prepared before the key is handled, while the mark and its nested text
    // still exist to be kept.
    vlUndoRef rec = vlPrepareUndo(ref, vlUndoBackspace, nullptr);
    ASSERT_NE(rec, nullptr);
    const uint8_t backspace = 8;
    vlInsertText(ref, &backspace, 1, -1, vlInsertModeTyping, 0, vlDrawNone);
    EXPECT_EQ(tree(ref), "a[two]b") << "the other mark keeps its nested text";
    // Undoing hands back a new record that reverses it. Each record is disposed here by the
    // caller, including the last one, which is not applied any more.
    vlUndoRef redo = vlUndo(ref, rec, vlUndoWithRedo, vlDrawNone);
    vlDisposeUndo(rec);
    EXPECT_EQ(tree(ref), "a[one][two]b");
    ASSERT_NE(redo, nullptr);
    vlUndoRef again = vlUndo(ref, redo, vlUndoWithRedo, vlDrawNone);
    vlDisposeUndo(redo);
    vlDisposeUndo(again);
    EXPECT_EQ(tree(ref), "a[two]b");
}

TEST_F(Subrefs, AMarkWithoutAnEntryIsAnOrdinaryCharacter) {
    vlDocRef ref = newDoc();
    setColumn(ref);
    appendNested(ref, "one");
    appendNested(ref, "two");
    // The character is the same as a real mark, but no entry is added for it. The third mark
    // therefore has to be found without a nested text while the first two keep theirs.
    appendText(ref, std::string(1, char(vlNestedMark)) + "x");
    vlUsing<vlDoc> d(ref);
    vlLayoutAll(d.get());
    EXPECT_EQ(vlGetSubrefAt(d.get(), 2), nullptr);
    std::vector<int32_t> w = widths(d.get());
    EXPECT_EQ(w[0], widthOfText("one") + 4);
    // The bare mark appears as the character itself. The hex escape ends before the x, as x is not
    // a hex digit.
    EXPECT_EQ(tree(d.get()), "[one][two]\x07x");
}

TEST_F(Subrefs, ABareMarkPutBeforeNestedTextsLeavesThemWithTheirMarks) {
    const std::string bare(1, char(vlNestedMark));
    // The document has a, one, b, two, c and a bare mark at offsets 0 to 5. It is built afresh for
    // every case, so the insertions do not add up.
    auto makeDoc = [&] {
        vlDocRef ref = newDoc();
        setColumn(ref);
        appendText(ref, "a");
        appendNested(ref, "one");
        appendText(ref, "b");
        appendNested(ref, "two");
        appendText(ref, "c" + bare);
        return ref;
    };
    const std::string plain = "a[one]b[two]c" + bare;
    // A bare mark typed, inserted or pasted anywhere: each nested text stays
    // with its mark and the new mark is an ordinary character.
    for (int32_t at = 0; at <= 5; ++at) {
        vlDocRef ref = makeDoc();
        ASSERT_EQ(tree(ref), plain);
        vlInsertText(ref, reinterpret_cast<const uint8_t*>(bare.data()), 1, at, vlInsertModeData, 0, vlDrawNone);
        std::string want = plain;
        // Translates the offset in the text into one in the printed form, where each nested text
        // takes five characters. Offset 2 lies behind "a[one]", which is index 6, and offset 4
        // behind "a[one]b[two]", which is index 12.
        want.insert(size_t(at == 0 ? 0 : at == 1 ? 1 : at == 2 ? 6 : at == 3 ? 7 : at == 4 ? 12 : 13), bare);
        EXPECT_EQ(tree(ref), want) << "inserted at " << at;
        // Widths are compared between marks below, so all seven characters get the same face
        // first.
        setFace(ref, 0, 7, kTestFace);  // every mark in one face
        {
            vlUsing<vlDoc> d(ref);
            vlLayoutAll(d.get());
            EXPECT_EQ(vlGetSubrefAt(d.get(), at), nullptr) << at;
            std::vector<int32_t> w = widths(d.get());
            // After the insertion the original bare mark is the last of seven characters, at index
            // 6, and serves as the measure for an ordinary one.
            EXPECT_EQ(w[size_t(at)], w[6]) << "as wide as the bare mark at the end: " << at;
            vlTextBlock b;
            vlGetMemoryRecord(d->blocks, 0, &b);
            vlCharLocs locs(d.get(), &b);
            // vlTypeNestedMark consists of more than one bit, so the masked value is compared with
            // the whole mask. Having just one of the bits is allowed for a bare mark.
            EXPECT_NE(locs.types()[at] & vlTypeNestedMark, vlTypeNestedMark) << "an ordinary character: " << at;
        }
        // The stored form keeps every nested text with its mark; it pairs
        // marks and nested texts by their order, so a bare mark before a
        // nested text comes back as an empty one.
        std::string stored = want;
        // Up to offset 3 the new mark stands before at least one nested text, and find returns it
        // because it comes before the one at the end. From offset 4 on no nested text follows, so
        // the text is expected back unchanged.
        if (at <= 3) stored.replace(stored.find(bare), 1, "[]");
        EXPECT_EQ(tree(read(write(ref))), stored) << at;
    }
    // Pasted from another document, with text around it.
    vlDocRef source = newDoc();
    appendText(source, "x" + bare + "y");
    vlDocRef ref = makeDoc();
    vlSetSelection(ref, 1, 1, 0, vlDrawNone);
    vlPaste(ref, source, 1, 0, vlDrawNone);
    EXPECT_EQ(tree(ref), "ax" + bare + "y[one]b[two]c" + bare);
    // Copied and pasted back with the nested texts around it.
    vlDocRef copy = copyOf(ref, vlSelectPair{0, 8});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(tree(copy), "ax" + bare + "y[one]b[two]c");
    vlSetSelection(ref, 0, 0, 0, vlDrawNone);
    vlPaste(ref, copy, 0, 0, vlDrawNone);
    EXPECT_EQ(tree(ref), "ax" + bare + "y[one]b[two]cax" + bare + "y[one]b[two]c" + bare);
    // Deleting the bare mark gives the others back their places.
    vlSelectPair mark{2, 3};
    vlDeleteText(ref, &mark, vlDrawNone);
    EXPECT_EQ(tree(ref), "axy[one]b[two]cax" + bare + "y[one]b[two]c" + bare);
}

TEST_F(Subrefs, BlocksSplitAndMergedKeepMarksWithTheirNestedTexts) {
    const std::string bare(1, char(vlNestedMark));
    vlDocRef ref = newDoc();
    setColumn(ref);
    appendNested(ref, "one");
    appendText(ref, bare + "x");  // a bare mark after the last nested text
    // Expects a single block and leaves two. The count is checked inside the helper, so a split
    // that did nothing cannot make the text comparison pass by itself.
    auto split = [&](int32_t at) {
        vlUsing<vlDoc> d(ref);
        vlSplitBlockAt(d.get(), 0, at);
        EXPECT_EQ(vlGetMemoryCount(d->blocks), 2);
    };
    auto merge = [&] {
        vlUsing<vlDoc> d(ref);
        {
            vlUsing<vlTextBlock> blocks(d->blocks);
            // The flag asks for the first block to be joined with the next. The handle on the list
            // is given up before normalizing, since that shortens the list.
            blocks[0].flags |= vlBlockMergeNext;
        }
        vlNormalizeBlocks(d.get());
        EXPECT_EQ(vlGetMemoryCount(d->blocks), 1);
    };
    split(1);  // between the nested text's mark and the bare mark
    EXPECT_EQ(tree(ref), "[one]" + bare + "x");
    merge();
    EXPECT_EQ(tree(ref), "[one]" + bare + "x");
    split(2);  // the bare mark ends the first block
    // The nested text is appended to the second block, while the first ends in a bare mark. On
    // merging, its entry must keep a gap for that bare mark, or "two" would attach to it.
    appendNested(ref, "two");
    EXPECT_EQ(tree(ref), "[one]" + bare + "x[two]");
    merge();
    EXPECT_EQ(tree(ref), "[one]" + bare + "x[two]");
    std::string stored = tree(read(write(ref)));
    // Only the start and the end are compared. How the bare mark between the two nested texts
    // comes back is left open here.
    EXPECT_EQ(stored.substr(0, 5), "[one]");
    EXPECT_EQ(stored.substr(stored.size() - 6), "x[two]");
}

TEST_F(Subrefs, CopyAndPasteCarryTheNestedTexts) {
    Sample s = sample();
    // The range starts inside "Top " and runs to the end of the text at 11, so it takes along both
    // levels of the outer text and the whole grid.
    vlDocRef copy = copyOf(s.doc, vlSelectPair{2, 11});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(tree(copy), "p [x [inner] y] end [[a][widecell]\r[bb][c]]");
    vlDocRef target = newDoc();
    appendText(target, "<>");
    vlPaste(target, copy, 1, 0, vlDrawNone);
    EXPECT_EQ(tree(target), "<p [x [inner] y] end [[a][widecell]\r[bb][c]]>");
    // The copies are the target's own: the source can go.
    dispose(s.doc);
    dispose(copy);
    EXPECT_EQ(tree(target), "<p [x [inner] y] end [[a][widecell]\r[bb][c]]>");
    // Writing after the source and the copy are gone goes through every nested text again, which
    // would fail if the target still shared data with either of them.
    Bytes stream = write(target);
    EXPECT_EQ(tree(read(stream)), "<p [x [inner] y] end [[a][widecell]\r[bb][c]]>");
}

// --- Style changes -------------------------------------------------------------------------------

using StyledSubrefs = Subrefs;

TEST_F(StyledSubrefs, AStyleChangeReachesTheNestedTextsWhoseMarksAreInItsRange) {
    Sample s = sample();
    const std::string plain = "....[..[.....]..].....[[.][........].[..][.]]";
    ASSERT_EQ(boldTree(s.doc), plain);
    auto before = allRuns(s.doc);
    // The count is taken before the change, because a change spread over three texts must still be
    // counted as one.
    int32_t changes = vlGetChangeCount(s.doc);
    // Selection, undo record and change all cover 2 to 6: two characters of "Top ", the outer mark
    // at 4 and the blank at 5. The undo record has to be prepared before the change to hold the
    // old runs.
    vlSetSelection(s.doc, 2, 6, 0, vlDrawNone);
    vlUndoRef undo = vlPrepareUndo(s.doc, vlUndoFormat, nullptr);
    ASSERT_NE(undo, nullptr);
    setBold(s.doc, 2, 6);
    // Both levels inside the range change as a whole; the grid after it does not.
    const std::string bold = "..BB[BB[BBBBB]BB]B....[[.][........].[..][.]]";
    EXPECT_EQ(boldTree(s.doc), bold);
    EXPECT_EQ(vlGetChangeCount(s.doc), changes + 1) << "one change";
    {
        // The marks are measured again: the nested texts lay out with their new style.
        vlUsing<vlDoc> d(s.doc);
        vlLayoutAll(d.get());
        EXPECT_EQ(widths(d.get())[4], vlSubrefBoxWidth(vlGetSubref(s.outer)));
    }
    // The stored form keeps it.
    vlDocRef back = read(write(s.doc));
    EXPECT_EQ(boldTree(back), bold);
    EXPECT_EQ(tree(back), tree(s.doc));
    // Undo puts every level back, redo changes them again.
    vlUndoRef redo = vlUndo(s.doc, undo, vlUndoWithRedo, vlDrawNone);
    vlDisposeUndo(undo);
    EXPECT_EQ(boldTree(s.doc), plain);
    EXPECT_EQ(allRuns(s.doc), before) << "every text's runs and the style list as they were";
    ASSERT_NE(redo, nullptr);
    vlUndoRef again = vlUndo(s.doc, redo, vlUndoWithRedo, vlDrawNone);
    vlDisposeUndo(redo);
    vlDisposeUndo(again);
    EXPECT_EQ(boldTree(s.doc), bold);
    vlUsing<vlDoc> d(s.doc);
    vlLayoutAll(d.get());
    EXPECT_EQ(widths(d.get())[4], vlSubrefBoxWidth(vlGetSubref(s.outer)));
}

TEST_F(StyledSubrefs, AChangeInsideANestedTextReachesTheLevelsBelowItOnly) {
    Sample s = sample();
    {
        vlUsing<vlDoc> d(s.doc);
        vlEnterSubref(d.get(), s.outer);
    }
    // The range counts in the outer text, whose x at 0 and last two characters at 3 and 4 lie
    // outside it. The inner text is bold as a whole because its mark at 2 lies inside.
    setBold(s.doc, 1, 3);  // the blank and the inner mark
    vlUsing<vlDoc> d(s.doc);
    EXPECT_EQ(boldTree(d.get()), ".B[BBBBB]..");
    // Back in the main text, the second print shows that neither the text above nor the grid
    // beside the outer one was changed.
    vlLeaveAllSubrefs(d.get());
    EXPECT_EQ(boldTree(d.get()), "....[.B[BBBBB]..].....[[.][........].[..][.]]");
}

TEST_F(StyledSubrefs, AnEmptyNestedTextTakesTheStyle) {
    vlDocRef ref = newDoc();
    setColumn(ref);
    appendText(ref, "a");
    vlMemRef empty = appendNested(ref, "");
    setBold(ref, 0, 2);
    vlUsing<vlDoc> d(ref);
    vlEnterSubref(d.get(), empty);
    vlStyleInfo style, mask;
    // No range is passed, so the insertion style is asked for. An empty text has no characters
    // whose style could be read.
    vlGetStyleInfo(d->self, nullptr, 0, &style, &mask);
    EXPECT_NE(style.attr[vlWordBold], 0) << "its insertion style";
    {
        vlUsing<vlStyleRun> runs(d->styleRuns);
        EXPECT_EQ(runs[0].index, d->insertStyle) << "and its one run";
    }
    vlLeaveSubref(d.get());
}

// --- The stored form -----------------------------------------------------------------------------

TEST_F(Subrefs, TheStoredFormKeepsEveryNestedText) {
    Sample s = sample();
    {
        vlUsing<vlDoc> d(s.doc);
        vlLayoutAll(d.get());
    }
    Bytes first = write(s.doc);
    // Starts at a value other than 0, so success has to come from the reader.
    int32_t code = -1;
    vlDocRef back = read(first, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(tree(back), tree(s.doc));
    {
        vlUsing<vlDoc> d(back);
        vlMemRef outer = vlGetSubrefAt(d.get(), 4);
        ASSERT_NE(outer, nullptr);
        // The record read back has the same flags plus the one that marks it as read. The other
        // values are the ones appendNested has set for this purpose.
        vlSubref was = vlGetSubref(s.outer), now = vlGetSubref(outer);
        EXPECT_EQ(now.flags, was.flags | vlSubrefRead);
        EXPECT_EQ(now.naturalWidth, 6);
        EXPECT_EQ(now.insetLeft, 2);
        EXPECT_EQ(now.storedValue1, 0x1234);
        EXPECT_EQ(now.storedBytes[3], 0x81);
        // A nested text in the main text has no parent, while the inner one must refer to the
        // newly read outer record, not to the one in the source document.
        EXPECT_EQ(now.parent, nullptr);
        EXPECT_EQ(now.textSize, 5);
        vlEnterSubref(d.get(), outer);
        vlMemRef inner = vlGetSubrefAt(d.get(), 2);
        vlLeaveSubref(d.get());
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(vlGetSubref(inner).parent, outer);
    }
    // Read, laid out, written and read again: the same bytes each time.
    {
        vlUsing<vlDoc> d(back);
        vlLayoutAll(d.get());
    }
    // The comparison is between this stream and the one written after another read, each following
    // a layout. The first stream is not compared, since it comes from a document that was built
    // and not read.
    Bytes second = write(back);
    vlDocRef again = read(second);
    {
        vlUsing<vlDoc> d(again);
        vlLayoutAll(d.get());
    }
    EXPECT_EQ(write(again), second);
    EXPECT_EQ(tree(again), "Top [x [inner] y] end [[a][widecell]\r[bb][c]]");
}

TEST_F(Subrefs, WritingFromInsideANestedTextWritesTheWholeDocument) {
    Sample s = sample();
    // The reference is written at the main level. Writing from two levels down must give the same
    // bytes and then return to the inner text.
    Bytes whole = write(s.doc);
    {
        vlUsing<vlDoc> d(s.doc);
        vlEnterSubref(d.get(), s.outer);
        vlEnterSubref(d.get(), s.inner);
    }
    EXPECT_EQ(write(s.doc), whole);
    vlUsing<vlDoc> d(s.doc);
    EXPECT_EQ(d->currentSubref, s.inner) << "entered again after writing";
}

TEST_F(Subrefs, DisposingADocumentFreesItsNestedTexts) {
    Bytes stream = write(sample().doc);
    auto cycle = [&] {
        vlDocRef doc = read(stream);
        {
            vlUsing<vlDoc> d(doc);
            vlLayoutAll(d.get());
        }
        dispose(doc);
    };
    // The first round may allocate things that stay for good, so memory is measured only after it.
    // Two more rounds must then end at the same figure, which a leak in either would raise.
    cycle();
    int64_t after = mem.bytesInUse;
    cycle();
    cycle();
    EXPECT_EQ(mem.bytesInUse, after);
}

// --- Damaged nested texts ------------------------------------------------------------------------

class DamagedSubrefs : public Subrefs {
protected:
    // Every reader result is sound: the nested texts' runs, links and
    // selection lie inside their texts and name records that exist.
    void checkSound(vlDocRef ref, const std::string& what) {
        vlUsing<vlDoc> d(ref);
        // The counts are limits for the run checks below. A run refers to a style or paragraph
        // record by index, so an index equal to the count is already out of range.
        int32_t styles = vlGetMemoryCount(d->styles), pars = vlGetMemoryCount(d->pars);
        vlForEachSubrefRecord(d->blocks, [&](vlSubref& r) {
            int32_t size = 0;
            {
                vlUsing<vlTextBlock> blocks(r.blocks);
                // ASSERT returns from the lambda only, so after a failure the rest of this record
                // is skipped and the walk goes on with the next one.
                ASSERT_GE(blocks.count(), 1) << what;
                for (int32_t i = 0; i < blocks.count(); ++i) {
                    ASSERT_NE(blocks[i].text, nullptr) << what;
                    ASSERT_NE(blocks[i].lines, nullptr) << what;
                    size += vlGetMemoryCount(blocks[i].text);
                    if (blocks[i].nestedRefs != nullptr) {
                        vlUsing<uint8_t> text(blocks[i].text);
                        int32_t marks = int32_t(std::count(text.get(), text.get() + text.count(), vlNestedMark));
                        // There may be fewer entries than marks, because bare marks are allowed,
                        // but an entry without a mark must not occur.
                        EXPECT_LE(vlGetMemoryCount(blocks[i].nestedRefs), marks) << what;
                    }
                }
            }
            EXPECT_EQ(r.textSize, size) << what;
            // Both run lists are checked by the same rules, each against the list it points into.
            // Style runs name entries in styles, paragraph runs entries in pars.
            for (auto [list, records] : {std::pair{r.styleRuns, styles}, std::pair{r.parRuns, pars}}) {
                vlUsing<vlStyleRun> runs(list);
                ASSERT_GE(runs.count(), 2) << what;
                EXPECT_EQ(runs[0].offset, 0) << what;
                // The last run closes the list and lies two past the end of the text. For "hi"
                // with a size of 2 it is at 4, and even an empty text has one run at 0 and the
                // closing one at 2.
                EXPECT_EQ(runs[runs.count() - 1].offset, size + 2) << what;
                for (int32_t i = 0; i < runs.count(); ++i) EXPECT_LT(int32_t(runs[i].index), records) << what;
            }
            vlUsing<vlSelectPoint> points(r.selection);
            ASSERT_GE(points.count(), 2) << what;
            for (int32_t i = 0; i < points.count(); ++i) EXPECT_LE(points[i].offset, size) << what;
        });
    }
    void readSound(const Bytes& stream, const std::string& what) {
        // The start value is none of the accepted codes, so a reader that reports nothing fails
        // the check.
        int32_t code = -5;
        vlDocRef doc = read(stream, &code);
        EXPECT_TRUE(code == 0 || code == vlErrBadStream || code == vlErrEndOfData) << what << ": " << code;
        checkSound(doc, what);
        {
            // What was read lays out and draws.
            vlUsing<vlDoc> d(doc);
            vlLayoutAll(d.get());
        }
        // The result is not used. The walk enters and leaves every nested text, which exercises
        // the links after the layout.
        tree(doc);
        dispose(doc);
    }
};

TEST_F(DamagedSubrefs, EveryTruncationAndRandomDamageReadsSoundly) {
    Bytes stream = write(sample().doc);
    // Starts with an empty stream and cuts at every eleventh byte, so the cuts fall at varying
    // places inside records without trying every length.
    for (size_t n = 0; n < stream.size(); n += 11) readSound(stream.substr(0, n), "cut at " + std::to_string(n));
    // The seed is fixed, so a failing round can be repeated by its number.
    std::mt19937 random(77);
    for (int round = 0; round < 60; ++round) {
        Bytes damaged = stream;
        // Rounds change one to four bytes, and a position may be hit twice.
        for (int k = 0; k < 1 + round % 4; ++k) {
            size_t at = random() % damaged.size();
            // About a quarter of the changes put in a digit, a letter from A to F, a minus or a
            // comma. Such bytes can still be read as part of a number, which leads to wrong counts
            // and offsets and not just to early syntax errors. The others can be any byte.
            damaged[at] = static_cast<char>(random() % 4 == 0 ? "0123456789ABCDEF-,"[random() % 18] : random());
        }
        readSound(damaged, "round " + std::to_string(round));
    }
}

TEST_F(DamagedSubrefs, WhatMakesANestedTextStreamBad) {
    // Numbers are stored as a byte 2 followed by their decimal text.
    auto n32 = [](int32_t v) { return b({2}) + (v == 0 ? "0" : std::to_string(v)); };
    Bytes group;
    for (int i = 0; i < 8 + 4 + 9; ++i) group += n32(0);  // fields, bounds and last line
    Bytes fields;
    for (int i = 0; i < 23; ++i) fields += n32(0);
    // The one part of the fields that is raw bytes and not a number, with 23 numbers before it and
    // 11 after it.
    fields += block("12345678");
    for (int i = 0; i < 6 + 5; ++i) fields += n32(0);
    struct Case {
        const char* what;
        Bytes nested;
        int32_t code;
    } cases[] = {
        {"one record", n32(1) + n32(1) + fields + group + block("hi") + n32(0), 0},
        {"no record", n32(1) + n32(0), vlErrBadStream},
        {"a text past the block limit", n32(1) + n32(1) + fields + group + block(Bytes(70000, 'x')) + n32(0),
         vlErrBadStream},
    };
    for (const Case& c : cases) {
        // The first record carries the nested text and the second the main text, whose first
        // character is the mark. Reading has to join the two across records for the tree to show
        // "[hi]abc".
        Bytes stream = kStreamHeader + record(1, group + c.nested + b({3}), 1) +
                       record(2, block(Bytes(1, char(vlNestedMark)) + "abc") + b({3}), 0);
        int32_t code = -5;
        vlDocRef doc = read(stream, &code);
        EXPECT_EQ(code, c.code) << c.what;
        // Runs for the rejected streams too, since a failed read must still leave a document whose
        // nested texts can be walked.
        checkSound(doc, c.what);
        if (c.code == 0) {
            EXPECT_EQ(tree(doc), "[hi]abc") << c.what;
        }
    }
}

}  // namespace

// Only a type carrying both mark bits is a mark with a nested text: a plain
// control character (0x40) or another control (0x80) is not.
TEST(SubrefChars, TheFirstTypeWithBothMarkBitsIsFound) {
    struct Case {
        std::vector<int16_t> types;
        // The index of the first match, or the number of types when there is none, as for the
        // three types that give 3 and the empty list that gives 0. Other bits do not matter: 0x4C0
        // contains 0x40 and 0x80 and matches, while 0x400 has neither.
        int32_t expected;
    } cases[] = {
        {{}, 0},
        {{0, 1, 0x40}, 3},
        {{0x40, 0x80, 0xC0, 0xC0}, 2},
        {{0xC1, 0}, 0},
        {{0x400, 0x4C0}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlFindSubrefChar(c.types.data(), int32_t(c.types.size())), c.expected)
            << ::testing::PrintToString(c.types);
}
