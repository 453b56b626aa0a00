/*
 * Checks the calls that style text in a rich-text document: which keys are stored for it, and how
 * style, font, size and caret calls change it. The tests make a document with docWith, alter
 * ranges given as offset pairs whose end is not included, read the result back and dispose of the
 * document by hand. Plain text has the keys 0, 1 and 2, and more appear once its styling differs
 * from the document's own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "content/QWtextFormat.h"
#include "richtext/core/vlDisplayRecords.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlGlobals.h"
#include "tests/content/QWcontentFixture.h"

namespace {

class TextFunctionsTest : public ContentTest {
protected:
    // getStoredTextKinds writes into the caller's array and returns how many keys it wrote, so the
    // array has room for kMaxStoredTextKeys and just the first n are copied.
    std::vector<int16_t> keysOf(vlDocRef d) {
        int16_t keys[kMaxStoredTextKeys];
        int n = getStoredTextKinds(d, keys);
        return std::vector<int16_t>(keys, keys + n);
    }
    vlStyleInfo styleAt(vlDocRef d, int32_t begin, int32_t end) {
        vlStyleInfo s, m;
        vlSelectPair r{begin, end};
        vlGetStyleInfo(d, &r, 0, &s, &m);
        return s;
    }
};

using Keys = std::vector<int16_t>;

TEST_F(TextFunctionsTest, StoredKeysFollowWhatTheTextNeeds) {
    vlDocRef d = docWith("Plain words here.");
    EXPECT_EQ(keysOf(d), (Keys{0, 1, 2})) << "default font, size and colour: plain text";
    vlSelectPair word{6, 11};
    setTextStyle(d, kTextBold, kTextBold, &word, vlDrawNone);
    EXPECT_EQ(keysOf(d), (Keys{0, 1, 2, 4, 6}));
    vlDisposeDoc(d);

    d = docWith("One paragraph.");
    vlParInfo par, mask;
    vlFillParInfo(&par, 0);
    vlFillParInfo(&mask, 0);
    par.alignment = 1;
    // The mask picks what to change: all bits set for alignment and zero elsewhere, so the other
    // paragraph values stay as they were.
    mask.alignment = -1;
    vlSelectPair all{0, 14};
    vlSetParInfo(d, &all, &par, &mask, vlDrawNone);
    EXPECT_EQ(keysOf(d), (Keys{0, 1, 2, 5, 7, 25})) << "centred: paragraph keys only";
    vlDisposeDoc(d);

    d = docWith("Another face.");
    setTextFont(d, "Courier New", &all, vlDrawNone);
    EXPECT_EQ(keysOf(d), (Keys{0, 1, 2, 4, 6, 8}));
    vlDisposeDoc(d);

    d = docWith("Bigger.");
    vlSelectPair some{0, 3};
    setTextSize(d, 18, &some, vlDrawNone);
    EXPECT_EQ(keysOf(d), (Keys{0, 1, 2, 4, 6}));
    vlDisposeDoc(d);

    d = docWith("");
    EXPECT_EQ(keysOf(d), (Keys{0, 1, 2})) << "an empty text is plain";
    vlDisposeDoc(d);
}

// A paragraph value the whole text shares, other than the document's own,
// is stored with the text; the document's own values are not.
TEST_F(TextFunctionsTest, SharedIndentsAndSpacingAreStored) {
    struct Case {
        const char* what;
        int32_t vlParInfo::*field;
        int32_t value;
    } cases[] = {
        {"left indent", &vlParInfo::leftIndent, 48},       {"right indent", &vlParInfo::rightIndent, 24},
        {"first-line indent", &vlParInfo::firstIndent, 12}, {"space before", &vlParInfo::spaceBefore, 6},
        {"space after", &vlParInfo::spaceAfter, 6},         {"line spacing", &vlParInfo::lineSpacing, 0x20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vlDocRef d = docWith("First paragraph.\rSecond one.");
        vlParInfo par, mask;
        vlFillParInfo(&par, 0);
        vlFillParInfo(&mask, 0);
        par.*c.field = c.value;
        mask.*c.field = -1;
        vlSelectPair all{0, vlGetTextSize(d)};
        vlSetParInfo(d, &all, &par, &mask, vlDrawNone);
        EXPECT_EQ(keysOf(d), (Keys{0, 1, 2, 5, 7, 25}));
        // The default goes back in through the same mask, and the keys 5, 7 and 25 must disappear:
        // what counts is a difference from the document's value, not that a value was once set.
        par.*c.field = vlGetDocGlobals(d)->defaultPar.*c.field;
        vlSetParInfo(d, &all, &par, &mask, vlDrawNone);
        EXPECT_EQ(keysOf(d), (Keys{0, 1, 2})) << "back to the document's own value";
        vlDisposeDoc(d);
    }
}

TEST_F(TextFunctionsTest, FontNamesAreCutTo63Characters) {
    auto faceAfter = [&](const std::string& name) {
        vlDocRef d = docWith("Face");
        vlSelectPair all{0, 4};
        setTextFont(d, name, &all, vlDrawNone);
        vlFontInfo font, mask;
        vlGetFontInfo(d, &all, 0, &font, &mask);
        vlDisposeDoc(d);
        // The whole fixed array is returned, bytes after the name included, so two results are
        // equal only if the arrays match byte for byte. That is why the test looks for a run of F
        // in it and does not compare it with the name.
        return std::string(font.faceName, sizeof font.faceName);
    };
    std::string cut = faceAfter(std::string(63, 'F'));
    EXPECT_NE(cut.find("FFFFFFFFFF"), std::string::npos);
    EXPECT_EQ(faceAfter(std::string(70, 'F')), cut);
    EXPECT_NE(faceAfter(std::string(62, 'F')), faceAfter("Arial"));
}

// Offsets 1 to 2 are the digit of H2O and 4 to 7 the word after it. Setting a style the range
// already has takes it off, so the order of the calls matters: a step starts from what the one
// before it left.
TEST_F(TextFunctionsTest, StyleBitsToggleAndExcludeEachOther) {
    vlDocRef d = docWith("H2O and x2");
    vlSelectPair two{1, 2};
    setTextStyle(d, kTextSubscript, kTextSubscript, &two, vlDrawNone);
    EXPECT_NE(styleAt(d, 1, 2).attr[13], 0);
    setTextStyle(d, kTextSuperscript, kTextSuperscript, &two, vlDrawNone);
    EXPECT_EQ(styleAt(d, 1, 2).attr[13], 0) << "subscript removed first";
    EXPECT_EQ(styleAt(d, 1, 2).attr[12], 3);
    setTextStyle(d, kTextSuperscript, kTextSuperscript, &two, vlDrawNone);
    EXPECT_EQ(styleAt(d, 1, 2).attr[12], 0) << "set again: removed";

    vlSelectPair word{4, 7};
    setTextStyle(d, kTextBold, kTextBold, &word, vlDrawNone);
    EXPECT_NE(styleAt(d, 4, 7).attr[0], 0);
    setTextStyle(d, kTextBold, kTextBold, &word, vlDrawNone);
    EXPECT_EQ(styleAt(d, 4, 7).attr[0], 0) << "bold over the whole range toggles off";

    setTextStyle(d, kTextUnderline, kTextUnderline, &word, vlDrawNone);
    setTextStyle(d, kTextOverline, kTextOverline, &word, vlDrawNone);
    EXPECT_EQ(styleAt(d, 4, 7).attr[2], 0) << "overline clears underline";
    EXPECT_NE(styleAt(d, 4, 7).attr[18], 0);

    setTextStyle(d, kTextAllCaps, kTextAllCaps, &word, vlDrawNone);
    setTextStyle(d, kTextCaseOption, kTextCaseOption, &word, vlDrawNone);
    EXPECT_EQ(styleAt(d, 4, 7).attr[15], 0) << "the case options exclude each other";
    EXPECT_NE(styleAt(d, 4, 7).attr[16], 0);
    vlDisposeDoc(d);
}

TEST_F(TextFunctionsTest, SizesAndTheCaret) {
    vlDocRef d = docWith("Sized text");
    placeCaret(d, 0, vlDrawNone);
    vlSelectPair all{0, 10};
    setTextSize(d, 14, &all, vlDrawNone);
    int points = 0;
    {
        // The selection is written by hand: the caret call left the first point at 0, the second
        // goes to 10, and a count of 1 makes the pair a selection. The inner block ends the
        // vlUsing objects before getTextSize works on the document.
        vlUsing<vlDoc> doc(d);
        vlUsing<vlSelectPoint> p(doc->selection);
        p[1].offset = 10;
        doc->selectCount = 1;
    }
    EXPECT_TRUE(getTextSize(d, &points));
    EXPECT_EQ(points, 14);
    vlSelectPair part{0, 5};
    setTextSize(d, 20, &part, vlDrawNone);
    EXPECT_FALSE(getTextSize(d, &points)) << "two sizes over the selection";

    // Coming from the selection 0 to 10, argument 3 must leave both points at 10 with nothing
    // selected; argument 2 then brings the caret back to 0.
    placeCaret(d, 3, vlDrawNone);
    {
        vlUsing<vlDoc> doc(d);
        vlUsing<vlSelectPoint> p(doc->selection);
        EXPECT_EQ(p[0].offset, 10);
        EXPECT_EQ(p[1].offset, 10);
        EXPECT_EQ(doc->selectCount, 0);
    }
    placeCaret(d, 2, vlDrawNone);
    {
        vlUsing<vlDoc> doc(d);
        vlUsing<vlSelectPoint> p(doc->selection);
        EXPECT_EQ(p[0].offset, 0);
    }
    vlDisposeDoc(d);
}

}  // namespace
