/*
 * Checks how style sheets get their ids, how sheets are found again by value, and how a named
 * style is resolved to a style, a font and a paragraph record. New sheets and search values start
 * from a copy of the document's first style record, so that record must stay plain while sheets
 * are added. Named styles are written straight into the document's table, and their position
 * there, counted from 1, is the number the lookups return.
 */
#include "richtext/core/vlNamedStyles.h"

#include <gtest/gtest.h>

#include "richtext/core/vlGeometry.h"
#include "vlEngineFixture.h"

namespace {

class NamedStyleTest : public EngineTest {
protected:
    vlStyleInfo plainStyle(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        vlStyleInfo s;
        vlGetMemoryRecord(doc->styles, 0, &s);
        s.usage = 0;
        return s;
    }
    // Neither id is checked, so a test can add a name whose sheet and paragraph do not exist. The
    // append leaves the table in use, hence the matching vlUnuseMemory.
    void addNamed(vlDocRef ref, const char* name, int16_t sheet, int16_t par) {
        vlUsing<vlDoc> doc(ref);
        auto* n = static_cast<vlNamedStyle*>(vlAppendMemory(doc->namedStyles, 1, 1));
        std::strncpy(n->name, name, sizeof n->name - 1);
        n->sheetId = sheet;
        n->parId = par;
        vlUnuseMemory(doc->namedStyles);
    }
};

TEST_F(NamedStyleTest, SheetIdsGrowFromTheHighest) {
    vlDocRef doc = newDoc();
    vlStyleInfo s = plainStyle(doc);
    s.attr[vlWordBold] = -1;
    EXPECT_EQ(vlAddStyleSheet(doc, &s, nullptr), 1);
    s.attr[vlWordItalic] = -1;
    EXPECT_EQ(vlAddStyleSheet(doc, &s, nullptr), 2);
    {
        // Make the second sheet id 3.
        vlUsing<vlDoc> d(doc);
        vlUsing<vlStyleInfo> styles(d->styles);
        for (int32_t i = 0; i < styles.count(); ++i)
            if (styles[i].sheetId == 2) styles[i].sheetId = 3;
    }
    s.attr[vlWordUnderline] = -1;
    // An id taken from the number of sheets would be 3 again and clash; one above the highest
    // avoids that.
    EXPECT_EQ(vlAddStyleSheet(doc, &s, nullptr), 4) << "after sheets 1 and 3 the next is 4";
    int32_t highest = 0;
    {
        vlUsing<vlDoc> d(doc);
        EXPECT_EQ(vlCountStyleSheets(d.get(), &highest), 3);
    }
    EXPECT_EQ(highest, 4);
    checkInvariants(doc);
    // The three added sheets count as changes, the direct renumbering does not.
    EXPECT_EQ(vlGetChangeCount(doc), 3);

    vlStyleInfo values = plainStyle(doc), mask;
    values.attr[vlWordBold] = -1;
    vlFillStyleInfo(&mask, 0);
    // Only masked attributes are compared: bold alone finds sheet 1, all three attributes find
    // sheet 4, and italic with underline but without bold finds nothing, reported as 0.
    vlMaskFromBits(0x7, &mask);
    EXPECT_EQ(vlFindStyleSheet(doc, &values, &mask), 1);
    values.attr[vlWordItalic] = -1;
    values.attr[vlWordUnderline] = -1;
    EXPECT_EQ(vlFindStyleSheet(doc, &values, &mask), 4);
    values.attr[vlWordBold] = 0;
    EXPECT_EQ(vlFindStyleSheet(doc, &values, &mask), 0);
}

TEST_F(NamedStyleTest, SheetsWithFontsAndUnmaskedSearch) {
    vlDocRef doc = newDoc();
    vlStyleInfo s = plainStyle(doc);
    vlFontInfo font;
    vlFillFontInfo(&font, 0);
    font.flags = vlFontNameZ;
    std::strcpy(font.faceName, "Courier New");
    int32_t id = vlAddStyleSheet(doc, &s, &font);
    vlStyleInfo values = plainStyle(doc);
    {
        vlUsing<vlDoc> d(doc);
        vlStyleInfo* sheet = vlFindStyleById(d.get(), id, nullptr);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->fontIndex, 1) << "the font was added first";
        // Copied before vlUnuseMemory gives back the use that vlFindStyleById left on the styles.
        values = *sheet;
        vlUnuseMemory(d->styles);
    }
    values.sheetId = 0;  // ids are not compared
    values.ascent = 999;  // nor metrics
    EXPECT_EQ(vlFindStyleSheet(doc, &values, nullptr), id);
}

TEST_F(NamedStyleTest, NamedStylesByNameAndNumber) {
    vlDocRef doc = newDoc();
    vlStyleInfo s = plainStyle(doc);
    s.attr[vlWordItalic] = -1;
    int32_t sheet = vlAddStyleSheet(doc, &s, nullptr);
    vlParInfo par;
    {
        vlUsing<vlDoc> d(doc);
        vlGetMemoryRecord(d->pars, 0, &par);
        par.parId = 5;
        par.flags = vlRecordSheetFlag;
        par.alignment = 2;
        vlAddParInfo(d.get(), nullptr, 8, &par);
    }
    addNamed(doc, "HTML Code", int16_t(sheet), 5);
    // Sheet 77 and paragraph 99 do not exist, so number 2 is found by name but resolves to default
    // values.
    addNamed(doc, "Missing", 77, 99);
    checkInvariants(doc);
    EXPECT_EQ(vlFindNamedStyle(doc, "HTML Code"), 1);
    EXPECT_EQ(vlFindNamedStyle(doc, "html code"), 0) << "letter case matters";
    EXPECT_EQ(vlFindNamedStyle(doc, "Missing"), 2);
    EXPECT_EQ(vlFindNamedStyle(doc, "HTML"), 0);

    vlStyleInfo style;
    vlFontInfo font;
    vlParInfo gotPar;
    vlGetNamedStyle(doc, 1, &style, &font, &gotPar);
    EXPECT_EQ(style.attr[vlWordItalic], -1);
    EXPECT_EQ(gotPar.alignment, 2);
    vlGetNamedStyle(doc, 0, &style, &font, &gotPar);
    EXPECT_EQ(style.attr[vlWordItalic], 0) << "number 0 gives the defaults";
    EXPECT_EQ(gotPar.parId, g.defaultPar.parId);
    EXPECT_EQ(style.size, g.defaultStyle.size);

    vlStyleInfo untouched;
    // The filler makes a record that was left unwritten fail the size check.
    vlFillStyleInfo(&untouched, 0x5A);
    vlFontInfo missingFont;
    vlGetNamedStyle(doc, 2, nullptr, &missingFont, nullptr);
    EXPECT_EQ(std::memcmp(&missingFont, &g.defaultFont, sizeof missingFont), 0) << "no sheet: the default font";
    vlGetNamedStyle(doc, 2, &untouched, nullptr, nullptr);
    EXPECT_EQ(untouched.size, g.defaultStyle.size);

    {
        vlUsing<vlDoc> d(doc);
        vlParInfo* found = vlFindParById(d.get(), 5);
        ASSERT_NE(found, nullptr);
        // A successful search leaves the paragraphs in use and a failed one does not, so one
        // release brings the count back to 0.
        vlUnuseMemory(d->pars);
        EXPECT_EQ(vlFindParById(d.get(), 0), nullptr);
        EXPECT_EQ(vlGetMemoryUseCount(d->pars), 0);
    }

    // The named style applied over the selection.
    insert(doc, "abc");
    vlStyleInfo applied = plainStyle(doc), mask;
    applied.namedStyle = 1;
    vlFillStyleInfo(&mask, 0);
    // With the other mask fields zero, only the named style number is applied to the three
    // characters.
    mask.namedStyle = -1;
    vlSelectPair all{0, 3};
    vlSetStyleInfo(doc, &all, &applied, &mask, vlDrawNone);
    select(doc, 0, 3);
    EXPECT_EQ(vlFindNamedStyle(doc, nullptr), 1);
    select(doc, 0, 0);
    checkInvariants(doc);
}

}  // namespace
