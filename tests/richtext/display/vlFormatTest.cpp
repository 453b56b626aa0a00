/*
 * Checks how style, font and paragraph formats are stored, shared, applied to ranges and read
 * back. Text is covered by runs, each an offset and an index into a table of records, and equal
 * formats share one record. Setters take values with a mask of the fields to change; with no
 * range, a style goes to the insertion style. Getters in mode 0 return a mask of the fields that
 * are the same throughout the range. A typical test inserts text, sets a format, calls
 * checkInvariants and reads the format back; the final one makes random changes and checks after
 * each.
 */
#include "richtext/core/vlFormatAccess.h"

#include <gtest/gtest.h>

#include <random>

#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlText.h"
#include "vlEngineFixture.h"

namespace {

class FormatTest : public EngineTest {
protected:
    // -1 means on. The other fields are zero, so the record needs a mask that keeps them from
    // being applied.
    vlStyleInfo boldValues() {
        vlStyleInfo s;
        vlFillStyleInfo(&s, 0);
        s.attr[vlWordBold] = -1;
        return s;
    }
    vlStyleInfo maskOf(uint32_t bits) {
        vlStyleInfo m;
        vlFillStyleInfo(&m, 0);
        vlMaskFromBits(bits, &m);
        return m;
    }
    // Sizes are 16.16 points. Only size is set in the mask, so the other formats in the range stay
    // as they are.
    void setSize(vlDocRef doc, int32_t begin, int32_t end, int32_t points) {
        vlStyleInfo s, m;
        vlFillStyleInfo(&s, 0);
        vlFillStyleInfo(&m, 0);
        s.size = points << 16;
        m.size = -1;
        vlSelectPair range{begin, end};
        vlSetStyleInfo(doc, &range, &s, &m, vlDrawNone);
    }
    int32_t styleCount(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        return vlGetMemoryCount(doc->styles);
    }
};

TEST_F(FormatTest, RecordsAreSharedAndCounted) {
    vlDocRef ref = newDoc();
    insert(ref, "abcdef");
    vlUsing<vlDoc> doc(ref);
    vlStyleInfo style;
    vlGetMemoryRecord(doc->styles, 0, &style);
    EXPECT_EQ(vlAddStyle(doc.get(), nullptr, 9, &style), 0) << "equal to record 0";
    EXPECT_EQ(vlGetMemoryCount(doc->styles), 1) << "nothing added";

    style.attr[vlWordItalic] = -1;
    int32_t italic = vlAddStyle(doc.get(), nullptr, 9, &style);
    EXPECT_EQ(italic, 1);
    vlStyleInfo stored;
    vlGetMemoryRecord(doc->styles, italic, &stored);
    // The copy came from record 0, which the text uses, so its usage count came along. A new
    // record must start at 0 instead.
    EXPECT_EQ(stored.usage, 0) << "no run uses it yet";

    vlFontInfo empty;
    vlFillFontInfo(&empty, 0);
    // A font without a name gets no record, and -1 says so; the count stays at the one the
    // document started with.
    EXPECT_EQ(vlAddFont(doc.get(), &empty), -1);
    EXPECT_EQ(vlGetMemoryCount(doc->fonts), 1);
    vlFontInfo font = empty;
    font.flags = vlFontNameZ;
    std::strcpy(font.faceName, "Arial");
    int32_t arial = vlAddFont(doc.get(), &font);
    vlFontInfo again = empty;
    // The other form of a name: a length byte, here 5, then the letters, with vlFontNameZ left
    // clear. Unless both forms compare equal, one face would fill two records.
    again.faceName[0] = 5;
    std::memcpy(again.faceName + 1, "Arial", 5);
    EXPECT_EQ(vlAddFont(doc.get(), &again), arial) << "equal names, whatever form they came in";
    vlFontInfo upper = again;
    std::memcpy(upper.faceName + 1, "ARIAL", 5);
    EXPECT_NE(vlAddFont(doc.get(), &upper), arial) << "letter case matters";
}

TEST_F(FormatTest, SmallCapitalsCompanionIsThreeQuarters) {
    vlDocRef ref = newDoc();
    vlUsing<vlDoc> doc(ref);
    vlStyleInfo style;
    vlGetMemoryRecord(doc->styles, 0, &style);
    style.size = 13 << 16;
    style.attr[vlWordSmallCaps] = -1;
    int32_t index = vlAddStyle(doc.get(), nullptr, 9, &style);
    vlStyleInfo added, companion;
    vlGetMemoryRecord(doc->styles, index, &added);
    // Adding a small capitals style also adds a smaller style, which the first names in companion.
    // 13 x 75 / 100 = 9.75 becomes 9. Both capitals words are off in it, so it needs no companion
    // of its own.
    vlGetMemoryRecord(doc->styles, added.companion, &companion);
    EXPECT_EQ(companion.size, 9 << 16) << "13 x 75 / 100 rounded down to whole points";
    EXPECT_EQ(companion.attr[vlWordSmallCaps], 0);
    EXPECT_EQ(companion.attr[vlWordAllCaps], 0);
    int32_t count = vlGetMemoryCount(doc->styles);
    EXPECT_EQ(vlAddStyle(doc.get(), nullptr, 9, &style), index) << "found again";
    EXPECT_EQ(vlGetMemoryCount(doc->styles), count);
}

TEST_F(FormatTest, FindRunAtZeroTakesTheFirstRun) {
    vlDocRef ref = newDoc();
    vlUsing<vlDoc> doc(ref);
    // Two runs are put in behind the first, so records 0, 1 and 2 all begin at offset 0 and the
    // search rule alone decides between them.
    auto* runs = static_cast<vlStyleRun*>(vlInsertMemory(doc->styleRuns, 1, 2));
    runs[0] = vlStyleRun{0, 0, 0};
    runs[1] = vlStyleRun{0, 0, 0};
    vlUnuseMemory(doc->styleRuns);
    int32_t index = -1;
    // vlFindRun leaves the runs in use, so each call needs its own vlUnuseMemory, as the insert
    // above did.
    vlFindRun(doc->styleRuns, 0, &index);
    vlUnuseMemory(doc->styleRuns);
    EXPECT_EQ(index, 0);
    vlFindRun(doc->styleRuns, 1, &index);
    vlUnuseMemory(doc->styleRuns);
    EXPECT_EQ(index, 2) << "the last run not above the offset";
}

TEST_F(FormatTest, GettingAStyleOverRuns) {
    vlDocRef doc = newDoc();
    insert(doc, "one two three");
    setSize(doc, 4, 7, 14);
    checkInvariants(doc);
    vlStyleInfo style, mask;
    vlSelectPair all{0, 13};
    // In mode 0 the mask keeps the fields in which all runs agree. 12 points against 14 clears
    // size; bold, off in every run, stays.
    EXPECT_EQ(vlGetStyleInfo(doc, &all, 0, &style, &mask), 0);
    EXPECT_EQ(mask.size, 0) << "sizes differ";
    EXPECT_EQ(mask.attr[vlWordBold], -1) << "the same everywhere";
    EXPECT_EQ(mask.fontIndex, -1);
    EXPECT_EQ(style.size, 12 << 16) << "the first run's record";

    vlSelectPair first{0, 3};
    vlGetStyleInfo(doc, &first, 0, &style, &mask);
    EXPECT_EQ(mask.size, -1);

    // Nothing selected, no range: the insertion style with all fields.
    vlGetStyleInfo(doc, nullptr, 0, &style, &mask);
    EXPECT_EQ(mask.size, -1);
    EXPECT_EQ(mask.textColor.red, 0xFFFF);

    // Other modes look for values: each run sets the fields in which it matches.
    vlStyleInfo wanted;
    vlFillStyleInfo(&wanted, 0);
    // The values are now input: what to look for. A field enters the mask as soon as one run in
    // the range has the wanted value, so 14 points is found over all 13 characters but not over
    // the first 3.
    wanted.size = 14 << 16;
    vlGetStyleInfo(doc, &first, 1, &wanted, &mask);
    EXPECT_EQ(mask.size, 0) << "the first word is 12 points";
    vlGetStyleInfo(doc, &all, 1, &wanted, &mask);
    EXPECT_EQ(mask.size, -1) << "the second word matches";
    EXPECT_EQ(wanted.size, 14 << 16) << "the values are left as given";
}

TEST_F(FormatTest, SettingWhatIsAlreadySetChangesNothing) {
    vlDocRef doc = newDoc();
    insert(doc, "bold text");
    vlStyleInfo bold = boldValues(), mask = maskOf(1);
    vlSelectPair range{0, 4};
    vlSetStyleInfo(doc, &range, &bold, &mask, vlDrawNone);
    checkInvariants(doc);
    int32_t changes = vlGetChangeCount(doc);
    int32_t styles = styleCount(doc);
    std::vector<vlStyleRun> before;
    {
        vlUsing<vlDoc> d(doc);
        before = runsOf(d->styleRuns);
        d->attributes &= ~uint32_t(vlAttrFormatChanged);
    }
    vlSetStyleInfo(doc, &range, &bold, &mask, vlDrawNone);
    EXPECT_EQ(vlGetChangeCount(doc), changes);
    EXPECT_EQ(styleCount(doc), styles);
    vlUsing<vlDoc> d(doc);
    std::vector<vlStyleRun> after = runsOf(d->styleRuns);
    ASSERT_EQ(after.size(), before.size());
    // Equal counts alone would miss a run that moved or took another record, so offsets and
    // indexes are compared too.
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].offset, before[i].offset);
        EXPECT_EQ(after[i].index, before[i].index);
    }
    EXPECT_EQ(mask.fontIndex, 0) << "the caller's mask is given back as it was";
}

TEST_F(FormatTest, SettingWithoutRangeChangesTheInsertionStyle) {
    vlDocRef doc = newDoc();
    vlStyleInfo bold = boldValues(), mask = maskOf(1);
    vlSetStyleInfo(doc, nullptr, &bold, &mask, vlDrawNone);
    {
        vlUsing<vlDoc> d(doc);
        vlStyleInfo insertion;
        vlGetMemoryRecord(d->styles, d->insertStyle, &insertion);
        EXPECT_EQ(insertion.attr[vlWordBold], -1);
        std::vector<vlStyleRun> runs = runsOf(d->styleRuns);
        // With no text to format, the first run must point at the same record as insertStyle, or
        // the empty document would keep showing the old format.
        EXPECT_EQ(runs[0].index, d->insertStyle) << "an empty text shows the new format at once";
    }
    checkInvariants(doc);
    insert(doc, "typed", 0);
    EXPECT_EQ(textOf(doc), "typed");
    vlStyleInfo style, got;
    vlSelectPair all{0, 5};
    vlGetStyleInfo(doc, &all, 0, &style, &got);
    EXPECT_EQ(style.attr[vlWordBold], -1) << "the text took the insertion style";
    checkInvariants(doc);

    // In a text, a style set with nothing selected changes no run.
    vlDocRef other = newDoc();
    insert(other, "plain");
    vlSetStyleInfo(other, nullptr, &bold, &mask, vlDrawNone);
    vlSelectPair range{0, 5};
    vlGetStyleInfo(other, &range, 0, &style, &got);
    EXPECT_EQ(style.attr[vlWordBold], 0);
    checkInvariants(other);
}

TEST_F(FormatTest, InsertedTextTakesTheInsertionStyle) {
    vlDocRef doc = newDoc();
    insert(doc, "ab");
    {
        vlUsing<vlDoc> d(doc);
        vlUsing<vlSelectPoint> points(d->selection);
        // Both ends at 2 make an insertion point after the b, where the bold is set and the new
        // text goes in.
        points[0].offset = points[1].offset = 2;
    }
    vlStyleInfo bold = boldValues(), mask = maskOf(1);
    vlSetStyleInfo(doc, nullptr, &bold, &mask, vlDrawNone);
    insert(doc, "CD", 2);
    std::vector<int> map = styleMap(doc);
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(map[0], map[1]);
    EXPECT_NE(map[1], map[2]) << "the new text is bold";
    EXPECT_EQ(map[2], map[3]);
    checkInvariants(doc);
}

TEST_F(FormatTest, SettingAFontByItsSecondName) {
    vlDocRef doc = newDoc();
    insert(doc, "xyz");
    vlFontInfo font = fontNamed("Courier New", true), mask;
    vlFillFontInfo(&mask, 0);
    vlSelectPair all{0, 3};
    // The mask is all zeros, yet the second name takes effect, and the face name then reads back
    // empty.
    vlSetFontInfo(doc, &all, &font, &mask, vlDrawNone);
    vlFontInfo got, gotMask;
    vlGetFontInfo(doc, &all, 0, &got, &gotMask);
    EXPECT_EQ(vlFontName(&got, false).length, 0) << "no face name";
    vlNameView second = vlFontName(&got, true);
    EXPECT_EQ(std::string(second.text, size_t(second.length)), "Courier New");
    // 0xFF in the first byte of a name mask means one name over the whole range, 0 means several.
    // The cast matters where char is signed: the byte then reads as -1, not 255.
    EXPECT_EQ(gotMask.faceName[0], char(0xFF));
    checkInvariants(doc);
}

TEST_F(FormatTest, SettingAFaceName) {
    vlDocRef doc = newDoc();
    insert(doc, "hello world");
    setFace(doc, 6, 11, "Times New Roman");
    vlSelectPair word{6, 11};
    vlFontInfo got, gotMask;
    vlGetFontInfo(doc, &word, 0, &got, &gotMask);
    vlNameView face = vlFontName(&got, false);
    EXPECT_EQ(std::string(face.text, size_t(face.length)), "Times New Roman");
    EXPECT_TRUE(got.flags & vlFontFound);
    vlSelectPair all{0, 11};
    vlGetFontInfo(doc, &all, 0, &got, &gotMask);
    EXPECT_EQ(gotMask.faceName[0], 0) << "two faces over the range";
    checkInvariants(doc);
}

TEST_F(FormatTest, ParagraphFormatsWidenToWholeParagraphs) {
    vlDocRef doc = newDoc();
    insert(doc, "first\rsecond\rthird");
    // The paragraphs are 0 to 6, 6 to 13 and 13 to 18, each counted with its paragraph end. The
    // range is one character inside the second, and the alignment must spread over all of 6 to 13
    // and no further.
    changePar(doc, 8, 9, [](vlParInfo* v, vlParInfo* m) {
        v->alignment = 1;
        m->alignment = -1;
    });
    checkInvariants(doc);
    vlParInfo got, gotMask;
    vlSelectPair first{0, 1}, second{6, 7}, third{15, 16};
    vlGetParInfo(doc, &first, 0, &got, &gotMask);
    EXPECT_EQ(got.alignment, 0);
    vlGetParInfo(doc, &second, 0, &got, &gotMask);
    EXPECT_EQ(got.alignment, 1);
    vlGetParInfo(doc, &third, 0, &got, &gotMask);
    EXPECT_EQ(got.alignment, 0);
    vlSelectPair all{0, 18};
    vlGetParInfo(doc, &all, 0, &got, &gotMask);
    EXPECT_EQ(gotMask.alignment, 0);
    EXPECT_EQ(gotMask.leftIndent, -1);

    vlIndents indents{30, 10, -40}, indentMask{-1, -1, -1};
    vlSetIndents(doc, &first, &indents, &indentMask, vlDrawNone);
    vlIndents gotIndents, gotIndentMask;
    int32_t left = -1, right = -1;
    vlGetIndents(doc, &first, &gotIndents, &gotIndentMask, &left, &right);
    EXPECT_EQ(gotIndents.left, 30);
    EXPECT_EQ(gotIndents.right, 10);
    EXPECT_EQ(gotIndents.first, -30) << "left + first-line is never negative";
    checkInvariants(doc);
}

TEST_F(FormatTest, TableRowsKeepTheirColumns) {
    vlDocRef doc = newDoc();
    insert(doc, "before\rrow one\rrow two\rafter");
    vlParInfo row, rowMask;
    vlFillParInfo(&row, 0);
    vlFillParInfo(&rowMask, 0xFF);
    // Both rows get the same table id and columns, which makes them one table. The range below
    // stops at 22, just before the second row's paragraph end, and is widened to take it in.
    row.table.columnCount = 2;
    row.table.tableId = 7;
    row.itemCount = 2;
    row.items[0].column.width = 100;
    row.items[1].column.width = 150;
    row.defaultTab = 24;
    vlSelectPair rows{7, 22};
    vlSetParInfo(doc, &rows, &row, &rowMask, vlDrawNone);
    checkInvariants(doc);

    vlParInfo indent, indentMask;
    vlFillParInfo(&indent, 0);
    vlFillParInfo(&indentMask, 0);
    indent.leftIndent = 50;
    indentMask.leftIndent = -1;
    indentMask.itemCount = -1;  // would clear the columns of a plain paragraph
    // One character in the first row; the change must reach both rows, offsets 7 to 23, and leave
    // the paragraphs on either side alone.
    vlSelectPair inFirstRow{8, 9};
    vlSetParInfoEx(doc, &inFirstRow, &indent, &indentMask, 0, vlDrawNone);
    checkInvariants(doc);
    vlParInfo got, gotMask;
    vlSelectPair secondRow{15, 16};
    vlGetParInfo(doc, &secondRow, 0, &got, &gotMask);
    EXPECT_EQ(got.leftIndent, 50) << "the whole table changed";
    EXPECT_EQ(got.itemCount, 2) << "columns stay";
    EXPECT_EQ(got.items[1].column.width, 150);
    vlSelectPair before{0, 1}, after{23, 24};
    vlGetParInfo(doc, &before, 0, &got, &gotMask);
    EXPECT_EQ(got.leftIndent, 0);
    vlGetParInfo(doc, &after, 0, &got, &gotMask);
    EXPECT_EQ(got.leftIndent, 0);

    // Tables only: a range without tables changes nothing.
    int32_t changes = vlGetChangeCount(doc);
    vlSetParInfoEx(doc, &before, &indent, &indentMask, 1, vlDrawNone);
    // The count shows that nothing was written at all, not even the same values again.
    EXPECT_EQ(vlGetChangeCount(doc), changes);
    vlGetParInfo(doc, &before, 0, &got, &gotMask);
    EXPECT_EQ(got.leftIndent, 0);
}

TEST_F(FormatTest, SelectPairsAreSortedWithoutOverlap) {
    vlDocRef ref = newDoc();
    insert(ref, "0123456789abcdefghij");
    vlUsing<vlDoc> doc(ref);
    vlSetMemoryCount(doc->selection, 6);
    {
        vlUsing<vlSelectPoint> p(doc->selection);
        // Two points make a selection: 12-8, 2-5 and 4-10. The first runs backwards and is turned
        // to 8-12; sorted by begin they are 2-5, 4-10 and 8-12. Each then loses what the one
        // before covers, which gives 2-5, 5-10 and 10-12.
        const int32_t offsets[6] = {12, 8, 2, 5, 4, 10};
        for (int i = 0; i < 6; ++i) {
            p[i] = vlSelectPoint{};
            p[i].offset = offsets[i];
        }
    }
    doc->selectCount = 3;
    vlMemRef pairs = vlGetSelectPairs(doc.get(), nullptr, 0, 0);
    ASSERT_NE(pairs, nullptr);
    std::vector<vlSelectPair> got;
    {
        vlUsing<vlSelectPair> p(pairs);
        got.assign(p.get(), p.get() + p.count());
    }
    // The pairs belong to the caller, so they are copied out above and then disposed of.
    vlDisposeMemory(pairs);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].begin, 2);
    EXPECT_EQ(got[0].end, 5);
    EXPECT_EQ(got[1].begin, 5) << "starts where the previous ends";
    EXPECT_EQ(got[1].end, 10);
    EXPECT_EQ(got[2].begin, 10);
    EXPECT_EQ(got[2].end, 12);

    doc->selectCount = 0;
    EXPECT_EQ(vlGetSelectPairs(doc.get(), nullptr, 0, 0), nullptr) << "nothing selected";
    // With nothing selected, this option widens the insertion point to its paragraph, here the
    // whole text of 20 characters.
    pairs = vlGetSelectPairs(doc.get(), nullptr, 1, 0);
    ASSERT_NE(pairs, nullptr) << "whole paragraphs: the insertion point's";
    vlSelectPair p;
    vlGetMemoryRecord(pairs, 0, &p);
    EXPECT_EQ(p.begin, 0);
    EXPECT_EQ(p.end, 20);
    vlDisposeMemory(pairs);
}

TEST_F(FormatTest, WordSelectionsLoseTrailingBlanks) {
    vlDocRef ref = newDoc();
    insert(ref, "word   next");
    vlUsing<vlDoc> doc(ref);
    {
        vlUsing<vlSelectPoint> p(doc->selection);
        p[0].offset = 0;
        p[1].offset = 7;
        // The selection is marked as made by units, and its end at 7 takes in the three blanks
        // after the word. With the last argument set to 1 below, the end steps back over them to
        // 4.
        p[0].flags = p[1].flags = vlPointByUnits;
    }
    doc->selectCount = 1;
    vlMemRef pairs = vlGetSelectPairs(doc.get(), nullptr, 0, 1);
    vlSelectPair p;
    vlGetMemoryRecord(pairs, 0, &p);
    vlDisposeMemory(pairs);
    EXPECT_EQ(p.end, 4);
}

TEST_F(FormatTest, FindStyleInfo) {
    vlDocRef doc = newDoc();
    insert(doc, "aaabbbcccddd");
    vlStyleInfo bold = boldValues(), mask = maskOf(1);
    vlSelectPair b{3, 9};
    vlSetStyleInfo(doc, &b, &bold, &mask, vlDrawNone);
    // The new size splits the bold text into runs 3 to 6 and 6 to 9. The search looks only at the
    // fields in the mask, so it joins them and answers 3 to 9.
    setSize(doc, 6, 9, 20);
    int32_t offset = 0, end = 0;
    vlStyleInfo values = boldValues();
    ASSERT_EQ(vlFindStyleInfo(doc, &offset, &end, &values, &mask, nullptr), 1);
    EXPECT_EQ(offset, 3);
    EXPECT_EQ(end, 9) << "both bold runs match";
    offset = 0;
    ASSERT_EQ(vlFindStyleInfo(doc, &offset, &end, nullptr, &mask, nullptr), 1) << "any bold word set";
    EXPECT_EQ(offset, 3);
    // The search goes forward and does not wrap: the bold ends at 9, so from 10 nothing is found.
    offset = 10;
    EXPECT_EQ(vlFindStyleInfo(doc, &offset, &end, &values, &mask, nullptr), 0);
    vlSelectPair run;
    // This asks for the run itself, so the difference in size counts and the answer begins at 6,
    // not 3.
    uint32_t cls = vlGetStyleClassAt(doc, 7, &run);
    EXPECT_EQ(run.begin, 6);
    EXPECT_EQ(run.end, 9);
    (void)cls;
}

TEST_F(FormatTest, CompareInfoMask) {
    vlParInfo a, b, mask;
    vlFillParInfo(&a, 0);
    vlFillParInfo(&b, 0);
    vlFillParInfo(&mask, 0xFF);
    // The two words differ in their low 8 bits (0x0F0F xor 0x0FF0 = 0x00FF), and just those bits
    // leave the mask; a plain number such as leftIndent is kept or cleared as a whole.
    a.table.borderWord = 0x0F0F;
    b.table.borderWord = 0x0FF0;
    a.leftIndent = 5;
    vlCompareInfoMask(&a, &b, &mask, vlKindPar, 0, 0);
    EXPECT_EQ(uint32_t(mask.table.borderWord), 0xFFFFFF00u) << "flag words bit by bit";
    EXPECT_EQ(mask.leftIndent, 0);
    EXPECT_EQ(mask.rightIndent, -1);
    // Mode 1 starts from an empty mask and sets what is equal. For a single pair of records it
    // must arrive at the same mask.
    vlFillParInfo(&mask, 0);
    vlCompareInfoMask(&a, &b, &mask, vlKindPar, 1, 0);
    EXPECT_EQ(uint32_t(mask.table.borderWord), 0xFFFFFF00u);
    EXPECT_EQ(mask.rightIndent, -1);
    EXPECT_EQ(mask.leftIndent, 0);

    int32_t x[3] = {1, 2, 3}, y[3] = {1, 5, 3}, m[3] = {-1, -1, -1};
    // A negative kind is a size in bytes, here 12 for three 32-bit numbers, each compared as a
    // whole.
    vlCompareInfoMask(x, y, m, -12, 0, 0);
    EXPECT_EQ(m[0], -1);
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[2], -1);
}

TEST_F(FormatTest, EffectiveStyleLaysTheSheetOver) {
    vlDocRef ref = newDoc();
    vlUsing<vlDoc> doc(ref);
    vlStyleInfo base;
    vlGetMemoryRecord(doc->styles, 0, &base);
    vlStyleInfo sheet = base;
    sheet.attr[vlWordItalic] = -1;  // toggles
    sheet.attr[vlWordUnderline] = 1;
    sheet.size = 20 << 16;
    sheet.textColor = vlColor{0xE000, 0, 0, 0};
    sheet.sheetId = 1;
    sheet.flags = vlRecordSheetFlag;
    vlAddStyle(doc.get(), nullptr, 8, &sheet);
    vlStyleInfo text = base;
    text.attr[vlWordItalic] = -1;
    text.attr[vlWordSheetId] = 1;
    vlStyleInfo out;
    vlFontInfo font;
    vlGetEffectiveStyle(doc.get(), &text, &out, &font, 0);
    // Italic is on in the text and -1 in the sheet, so the two cancel; underline is 1, which sets
    // it outright. The sheet number is 0 in the result because the sheet is already worked in;
    // applying it twice would toggle italic back.
    EXPECT_EQ(out.attr[vlWordItalic], 0) << "-1 toggles";
    EXPECT_EQ(out.attr[vlWordUnderline], 1);
    EXPECT_EQ(out.size, 20 << 16);
    EXPECT_EQ(out.textColor.red, 0xE000);
    EXPECT_EQ(out.attr[vlWordSheetId], 0);
    EXPECT_TRUE(font.flags & vlFontFound);
}

// Random format changes over random text keep every run invariant.
TEST_F(FormatTest, RandomOperationsKeepTheRunInvariants) {
    // The fixed seed gives the same steps on each run of the test, so a failure can be repeated.
    std::mt19937 rng(12345);
    for (int round = 0; round < 6; ++round) {
        vlDocRef doc = newDoc();
        std::string text;
        // The literal has 13 characters, paragraph end included, so the terminator is never
        // picked.
        for (int i = 0; i < 300; ++i) text += "abc de\rfgh ij"[rng() % 13];
        insert(doc, text);
        for (int step = 0; step < 60; ++step) {
            int32_t size = vlGetTextSize(doc);
            // Offsets run from 0 to the text size inclusive, so empty ranges and ranges up to the
            // very end can come up too.
            int32_t a = int32_t(rng() % uint32_t(size + 1)), b = int32_t(rng() % uint32_t(size + 1));
            if (a > b) std::swap(a, b);
            vlSelectPair range{a, b};
            switch (rng() % 6) {
            case 0: {
                vlStyleInfo s = boldValues(), m = maskOf(1);
                s.attr[vlWordBold] = (rng() % 2) ? -1 : 0;
                vlSetStyleInfo(doc, &range, &s, &m, vlDrawNone);
                break;
            }
            case 1:
                setSize(doc, a, b, 8 + int32_t(rng() % 4) * 2);
                break;
            case 2: {
                vlStyleInfo s = boldValues(), m = maskOf(1u << vlWordSmallCaps);
                // Bold is still -1 in these values, but the mask leaves it out, so it is not
                // applied.
                s.attr[vlWordSmallCaps] = (rng() % 2) ? -1 : 0;
                vlSetStyleInfo(doc, &range, &s, &m, vlDrawNone);
                break;
            }
            case 3: {
                // Static, so that the lambda can read it without a capture.
                static int16_t alignment;
                alignment = int16_t(rng() % 4);
                changePar(doc, a, b, [](vlParInfo* v, vlParInfo* m) {
                    v->alignment = alignment;
                    m->alignment = -1;
                });
                break;
            }
            case 4: {
                std::string more(1 + rng() % 20, 'x');
                // About a third of the insertions end in a new paragraph end, so the paragraph
                // runs are put to the test as well as the style runs.
                if (rng() % 3 == 0) more += '\r';
                insert(doc, more, int32_t(rng() % uint32_t(size + 1)));
                break;
            }
            case 5:
                setFace(doc, a, b, (rng() % 2) ? "Arial" : "Courier New");
                break;
            }
            checkInvariants(doc);
            // Further steps on broken runs would only bury the first failure.
            if (HasFailure()) return;
        }
        textOf(doc);
        dispose(doc);
    }
}

}  // namespace
