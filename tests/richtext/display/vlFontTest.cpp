/*
 * Checks the widths, ascents, font lookups and start-up defaults that the rich text engine gives
 * to text, largely with a test face whose widths are known exactly. A test builds a document with
 * docWith, may alter part of it with changeStyle, then calls measure, which runs the style's own
 * measuring hook, or styleAt, which gives a copy of the style at an offset. That style holds an
 * index into the font cache of the shared engine state g, which leads on to the description its
 * font was made from.
 */
#include "richtext/display/vlFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawFont.h"
#include "system/QWsysInfo.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlDevice.h"
#include "vlEngineFixture.h"

namespace {

class FontTest : public TestFaceEngineTest {
protected:
    // A document holding the text in the face at 12 points.
    vlDocRef docWith(const std::string& text, const char* face = kTestFace) {
        vlDocRef doc = newDoc();
        insert(doc, text);
        setFace(doc, 0, int32_t(text.size()), face);
        return doc;
    }
    // Positions (or widths) of the text from offset as the style's measuring hook gives them.
    std::vector<int32_t> measure(vlDocRef ref, int32_t offset, int32_t length, int32_t extra = 0, int16_t mode = 0,
                                 std::vector<int16_t>* kinds = nullptr) {
        vlUsing<vlDoc> doc(ref);
        std::vector<uint8_t> text(static_cast<size_t>(length));
        vlCopyTextBytes(doc.get(), offset, length, text.data());
        // One slot more than the characters: positions begin with a 0 before the first character,
        // so n characters give n + 1 numbers.
        std::vector<int32_t> out(size_t(length) + 1, 0);
        if (kinds) kinds->assign(size_t(length), 0);
        // The hook is called once, with the walk standing at offset, so the text measured should
        // lie within one style run.
        vlWalkScope scope(doc.get(), offset, false);
        vlCallHook<vlShMeasure>(scope.walk.style, doc.get(), &scope.walk, text.data(), length, extra, out.data(),
                                kinds ? kinds->data() : nullptr, mode, offset, 0, 1);
        // Widths have no leading 0 and fill one slot per character, so the spare last slot goes.
        if (mode == vlMeasureWidths) out.pop_back();
        return out;
    }
    vlStyleInfo styleAt(vlDocRef ref, int32_t offset) {
        vlUsing<vlDoc> doc(ref);
        vlStyleInfo* s = vlUseStyleAtOffset(doc.get(), offset);
        // The pointer leads into the styles memory, which vlUseStyleAtOffset leaves in use, so the
        // record is copied before the hold is given up.
        vlStyleInfo copy = *s;
        vlUnuseMemory(doc->styles);
        return copy;
    }
    qwdraw::LogFont cachedDescription(int32_t index) {
        vlFontCacheRec rec;
        vlGetMemoryRecord(g.fontCache, index, &rec);
        return rec.description;
    }
};

TEST_F(FontTest, SyntheticWidthsExactly) {
    vlDocRef doc = docWith("Wi x");
    EXPECT_EQ(measure(doc, 0, 4), (std::vector<int32_t>{0, 15, 19, 24, 34}));
    EXPECT_EQ(measure(doc, 0, 4, 0, vlMeasureWidths), (std::vector<int32_t>{15, 4, 5, 10}));
    vlStyleInfo style = styleAt(doc, 0);
    EXPECT_EQ(style.ascent, 12);
    EXPECT_EQ(style.descent, 4);
    EXPECT_EQ(cachedDescription(style.fontCacheIndex).height, -16) << "12 points at 96 dots per inch";
}

TEST_F(FontTest, JustificationCarriesItsFraction) {
    vlDocRef doc = docWith("a b c d");
    // 10 pixels over 3 blanks: 3, 3 and 3; the rest is dropped.
    std::vector<int32_t> p = measure(doc, 0, 7, 10);
    // Unstretched the text is 4 x 10 + 3 x 5 = 55 wide. Each blank grows from 5 to 8, so the line
    // ends at 64, one short of 65.
    EXPECT_EQ(p, (std::vector<int32_t>{0, 10, 18, 28, 36, 46, 54, 64}));
    std::vector<int32_t> w = measure(doc, 0, 7, 10, vlMeasureWidths);
    EXPECT_EQ(w, (std::vector<int32_t>{10, 8, 10, 8, 10, 8, 10}));
}

TEST_F(FontTest, CharacterSpacingAccumulates) {
    vlDocRef doc = docWith("xxxx");
    changeStyle(doc, 0, 4, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->charSpacing = 0x8000;  // half a pixel after every character
        m->charSpacing = -1;
    });
    // Spacing is 16.16 and its fraction is carried along: 10.5, 21, 31.5 and 42 are cut to 10, 21,
    // 31 and 42. Rounding each character alone would end at 40 or 44.
    EXPECT_EQ(measure(doc, 0, 4), (std::vector<int32_t>{0, 10, 21, 31, 42}));
}

TEST_F(FontTest, SoftHyphenTakesTheHyphenWidth) {
    // The literal is split because a hex escape takes every hex digit that follows, and c and d
    // are hex digits.
    vlDocRef doc = docWith("ab\x1f" "cd");
    std::vector<int16_t> kinds;
    std::vector<int32_t> p = measure(doc, 0, 5, 0, 0, &kinds);
    EXPECT_EQ(p, (std::vector<int32_t>{0, 10, 20, 30, 40, 50})) << "the hyphen is 10 wide";
    EXPECT_EQ(kinds[2], vlKindControl | vlKindSoftHyphen);
    EXPECT_EQ(kinds[0], 0);
}

TEST_F(FontTest, KindsOfCharacters) {
    vlDocRef doc = docWith(" \t\r\n\x0c\x0e");
    std::vector<int16_t> kinds;
    measure(doc, 0, 6, 0, 0, &kinds);
    EXPECT_EQ(kinds, (std::vector<int16_t>{vlKindBlank, vlKindControl | vlKindTab, vlKindControl | vlKindParEnd,
                                            vlKindControl | vlKindLineBreak, int16_t(vlKindControl | vlKindPageBreak),
                                            vlKindControl | vlKindContainerBreak}));
}

TEST_F(FontTest, StylesDifferingInColourShareAFont) {
    vlDocRef doc = docWith("red blue");
    changeStyle(doc, 0, 3, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->textColor = vlColor{0xFFFF, 0, 0, 0};
        m->textColor = vlColor{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    });
    vlStyleInfo a = styleAt(doc, 0), b = styleAt(doc, 5);
    EXPECT_NE(a.textColor.red, b.textColor.red);
    // Colour is no part of what a font is made from, so two different style records must end at
    // one cache entry and one handle.
    EXPECT_EQ(a.fontCacheIndex, b.fontCacheIndex);
    EXPECT_EQ(a.font, b.font);
}

TEST_F(FontTest, AStyleFindsItsFontWhicheverCacheEntryItLastTook) {
    vlDocRef ref = docWith("x");
    const vlStyleInfo twelve = styleAt(ref, 0);
    vlUsing<vlDoc> doc(ref);
    vlFontInfo font;
    vlGetMemoryRecord(doc->fonts, std::max<int32_t>(twelve.fontIndex, 0), &font);
    vlStyleInfo large = twelve;
    large.size = 24 << 16;
    vlCreateStyleFont(doc.get(), &large, &font);
    ASSERT_NE(large.fontCacheIndex, twelve.fontCacheIndex);
    // The index a style brings along is only a hint. The three tried here are a valid entry for
    // another font, no entry, and one past the last entry; from each the lookup must come back to
    // the twelve point font.
    for (int32_t last : {large.fontCacheIndex, -1, vlGetMemoryCount(g.fontCache)}) {
        vlStyleInfo s = twelve;
        s.fontCacheIndex = last;
        vlCreateStyleFont(doc.get(), &s, &font);
        EXPECT_EQ(s.fontCacheIndex, twelve.fontCacheIndex) << "last took " << last;
        EXPECT_EQ(s.font, twelve.font) << "last took " << last;
    }
}

TEST_F(FontTest, PointSizes) {
    vlDocRef ref = newDoc();
    vlUsing<vlDoc> doc(ref);
    vlStyleInfo s = g.defaultStyle;
    EXPECT_EQ(vlStylePointSize(doc.get(), &s), 12);
    s.relativeSize = 6;
    EXPECT_EQ(vlStylePointSize(doc.get(), &s), 6) << "six twelfths";
    s.relativeSize = 12;
    s.nestingSize = 1;
    EXPECT_EQ(vlStylePointSize(doc.get(), &s), 12) << "outside nested texts";
    // Each level of nesting takes off one twelfth here: depth 3 leaves 9 twelfths of 12 points,
    // while depth 0 above took off nothing.
    doc->subrefDepth = 3;
    EXPECT_EQ(vlStylePointSize(doc.get(), &s), 9) << "inside three nested texts: nine twelfths";
    doc->subrefDepth = 2;
    // 10/12 cut to 16.16 is 54613; times 12 that is 655356, 4 below 10 points (655360), and
    // dropping the fraction leaves 9.
    EXPECT_EQ(vlStylePointSize(doc.get(), &s), 9) << "ten twelfths in 16.16 fall just short of 10 points";
    doc->subrefDepth = 0;
    s.size = 0;
    s.relativeSize = 0;
    s.nestingSize = 0;
    EXPECT_EQ(vlStylePointSize(doc.get(), &s), 12) << "size 0 is 12 points";
}

TEST_F(FontTest, SuperscriptRaisesTheAscent) {
    vlDocRef doc = docWith("x2");
    changeStyle(doc, 1, 2, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordSuperscript] = 50;
        v->shiftMode = 1;
        m->attr[vlWordSuperscript] = -1;
        m->shiftMode = -1;
    });
    // At 12 points the face has ascent 12 and descent 4, 16 together; half of that, 8, goes on top
    // of the ascent.
    EXPECT_EQ(styleAt(doc, 1).ascent, 20) << "12 + 50% of 16";
    EXPECT_EQ(styleAt(doc, 0).ascent, 12);
}

TEST_F(FontTest, FontNamesAreNormalised) {
    vlDocRef ref = newDoc();
    vlUsing<vlDoc> doc(ref);
    vlFontInfo font;
    vlFillFontInfo(&font, 0);
    font.flags = vlFontNameZ;
    // 63 letters and a terminator take 64 bytes. The normal form spends one byte on the length in
    // front and keeps the zero at the end, so 62 letters fit and the last is dropped.
    std::memset(font.faceName, 'n', 63);
    font.faceName[63] = 0;
    vlDefaultFontInit(doc.get(), &font);
    EXPECT_EQ(uint8_t(font.faceName[0]), 62);
    EXPECT_EQ(font.faceName[63], 0);
    EXPECT_FALSE(font.flags & vlFontNameZ);
    EXPECT_EQ(font.flags & (vlFontNotFound | vlFontNotFound2), vlFontNotFound | vlFontNotFound2) << "no such face";
    EXPECT_EQ(font.encoding, 257);
    EXPECT_EQ(font.quality, 1);

    vlFontInfo alternate;
    vlFillFontInfo(&alternate, 0);
    alternate.flags = vlFontNameZ | vlFontSecondZ;
    std::strcpy(alternate.faceName, "No Such Face");
    // The first name is unknown and the second known, so the lookup must fall through to the
    // second and say so in the flags.
    std::strcpy(alternate.secondName, "Arial");
    vlDefaultFontInit(doc.get(), &alternate);
    EXPECT_EQ(alternate.flags & (vlFontFound | vlFontUseSecond), vlFontFound | vlFontUseSecond);
    EXPECT_EQ(alternate.codePage, 1252);

    vlFontInfo empty;
    vlFillFontInfo(&empty, 0);
    vlFontInfo copy = empty;
    vlDefaultFontInit(doc.get(), &empty);
    EXPECT_EQ(std::memcmp(&empty, &copy, sizeof empty), 0) << "an empty name leaves the record";
}

TEST_F(FontTest, DefaultRecords) {
    EXPECT_EQ(g.defaultFont.flags & 0xC, 0xC);
    EXPECT_EQ(g.defaultFont.encoding, 257);
    vlNameView face = vlFontName(&g.defaultFont, false);
    EXPECT_EQ(std::string(face.text, size_t(face.length)), qwdraw::kDisplayFaceName);
    EXPECT_EQ(g.defaultStyle.size, 0xC0000);
    EXPECT_EQ(g.defaultStyle.backColor.red, 0xFFFF);
    EXPECT_EQ(g.defaultPar.defaultTab, 24);
    EXPECT_EQ(g.blockSize, 4096);
    EXPECT_EQ(g.codes.parEnd, 13);
    EXPECT_EQ(g.specials[vlSpHyphen].bytes[0], 45);
    EXPECT_EQ(g.specials[vlSpParMark].bytes[0], 182);
    // 5 x 96 / 72 = 6.67, rounded to 7.
    EXPECT_EQ(g.bulletSize, 7) << "five points at 96 dots per inch";
    EXPECT_EQ(g.platformKind, 1);
}

TEST_F(FontTest, SmallCapitalsWithExtraButNoBlank) {
    vlDocRef doc = docWith("AbCd");
    changeStyle(doc, 0, 4, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordSmallCaps] = -1;
        m->attr[vlWordSmallCaps] = -1;
    });
    std::vector<int32_t> plain = measure(doc, 0, 4);
    // Upper case at 12 points is 10 wide; lower case is drawn as capitals at
    // 9 points (7.5 wide, rounded to 8 by the face).
    EXPECT_EQ(plain[1], 10);
    EXPECT_LT(plain[2] - plain[1], 10) << "the companion's smaller capitals";
    // With no blank to widen, the 8 extra pixels are spread over the four characters; the total is
    // checked, not which character gets what.
    std::vector<int32_t> spread = measure(doc, 0, 4, 8);
    EXPECT_EQ(spread[4], plain[4] + 8) << "the extra goes over the characters";
}

TEST_F(FontTest, UnitCharactersHaveNoWidth) {
    vlDocRef doc = docWith("[]x");
    changeStyle(doc, 0, 2, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->classFlags = vlClassUnitChars;
        m->classFlags = 0xFFFFFFFF;
    });
    EXPECT_EQ(measure(doc, 0, 2), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(FontTest, WidthTablePlatform) {
    // The platform kind is chosen while the engine starts, so the facts are changed first and the
    // engine is then restarted. They are reset right after, so that later tests do not see the
    // altered ones; g keeps the kind it took. The document is made after the restart, in the new
    // engine state.
    qwsys::SystemFacts facts = qwsys::systemFacts();
    facts.platformId = 0;
    qwsys::setSystemFacts(facts);
    vlShutdown(&g);
    vlStartup(&g, &mem);
    qwsys::resetSystemFacts();
    EXPECT_EQ(g.platformKind, 2);
    vlDocRef doc = docWith("Wi x\r");
    EXPECT_EQ(measure(doc, 0, 4), (std::vector<int32_t>{0, 15, 19, 24, 34}));
    EXPECT_EQ(measure(doc, 0, 5, 0, vlMeasureWidths), (std::vector<int32_t>{15, 4, 5, 10, 0}))
        << "paragraph ends measure nothing";
    EXPECT_EQ(measure(doc, 0, 7 - 2, 10).back(), 34 + 10) << "justification over the one blank";
}

TEST_F(FontTest, LiberationMeasuresAsTheDrawingLayerDraws) {
    const std::string text = "The quick brown fox, Wavy AV.";
    vlDocRef doc = docWith(text, "Times New Roman");
    std::vector<int32_t> p = measure(doc, 0, int32_t(text.size()));
    auto context = qwdraw::createDisplayContext();
    qwdraw::LogFont lf;
    lf.height = -16;
    lf.weight = qwdraw::kWeightNormal;
    lf.charSet = 1;
    qwdraw::setFaceName(lf, "Times New Roman");
    qwdraw::FontHandle font = qwdraw::createFont(lf);
    qwdraw::FontHandle previous = context->selectFont(font);
    std::vector<int> extents(text.size());
    qwdraw::Size size;
    ASSERT_TRUE(context->getTextExtentEx(text, 0x7FFF, nullptr, extents.data(), &size));
    // The extents have no leading 0, so the one after character i stands beside position i + 1.
    for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(p[i + 1], extents[i]) << "after character " << i;
    EXPECT_EQ(p.back(), size.cx);
    // A font must be out of the context before it is deleted, so the earlier one goes back first.
    context->selectFont(previous);
    qwdraw::deleteObject(font);
    EXPECT_GT(p.back(), 100);
}

TEST_F(FontTest, SpaceWidthAndDefaultAscent) {
    vlDocRef ref = docWith("x");
    vlStyleInfo style = styleAt(ref, 0);
    vlUsing<vlDoc> doc(ref);
    EXPECT_EQ(vlMeasureSpaceWidth(&doc->device, &style), 5);
    EXPECT_GT(vlDefaultAscent(doc.get()), 0);
}

}  // namespace

namespace {

// Fonts come and go with documents over a long run: the cache keeps at most
// its limit, giving up the least recently used fonts no document holds.
TEST_F(FontTest, TheFontCacheIsBoundedAndKeepsTheFontsInUse) {
    vlDocRef kept = docWith("kept text");
    const std::vector<int32_t> before = measure(kept, 0, 9);
    const int objectsBefore = qwdraw::liveObjectCount();
    for (int i = 0; i < 3 * vlFontCacheLimit; ++i) {
        vlDocRef doc = docWith("passing");
        vlStyleInfo values, mask;
        vlFillStyleInfo(&values, 0);
        vlFillStyleInfo(&mask, 0);
        // Sizes start at 13, so no passing font is the kept document's 12 point one, and each pass
        // asks for a new size.
        values.size = (13 + i) << 16;
        mask.size = -1;
        vlSelectPair range{0, 7};
        vlSetStyleInfo(doc, &range, &values, &mask, vlDrawNone);
        EXPECT_GT(measure(doc, 0, 7).back(), 0);
        // Once disposed of, the document no longer holds its font, so the cache may give that
        // entry up in a later pass.
        dispose(doc);
        ASSERT_LE(vlGetMemoryCount(g.fontCache), vlFontCacheLimit) << i;
    }
    // A font dropped from the cache but never deleted would push the count of live objects past
    // this bound.
    EXPECT_LE(qwdraw::liveObjectCount(), objectsBefore + vlFontCacheLimit);
    // The kept document's font is still there and still measures the same.
    vlStyleInfo style = styleAt(kept, 0);
    vlFontCacheRec rec;
    // The index must still lie inside the cache after all the removals; equal handles then show
    // that the style and the cache record name one font.
    ASSERT_LT(style.fontCacheIndex, vlGetMemoryCount(g.fontCache));
    vlGetMemoryRecord(g.fontCache, style.fontCacheIndex, &rec);
    EXPECT_EQ(vlObjectHandle(rec.font), style.font);
    EXPECT_EQ(measure(kept, 0, 9), before);
}

}  // namespace
