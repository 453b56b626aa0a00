/*
 * Checks how an offset in a document is turned into the bounds of the word, paragraph or
 * tab-separated range around it, and how offsets inside multi-byte characters are moved to a
 * character's edge. The tests insert a short text, give parts of it a hidden attribute or a unit
 * count through style changes, and compare the offsets returned. Offsets count bytes from 0 and a
 * range's end is exclusive. The unit count of a style says how many bytes follow the first one in
 * a character, and several tests depend on that.
 */
#include "richtext/core/vlBoundaries.h"

#include <gtest/gtest.h>

#include "richtext/core/vlText.h"
#include "vlEngineFixture.h"

namespace {

class BoundariesTest : public EngineTest {
protected:
    vlSelectPair word(vlDocRef doc, int32_t offset, bool preferLeft, bool withBlanks) {
        // -1 is no valid result, so a bound that the call leaves unset makes the test fail.
        vlSelectPair r{-1, -1};
        vlFindWordBounds(doc, offset, &r.begin, &r.end, preferLeft, withBlanks);
        return r;
    }
    void hide(vlDocRef doc, int32_t begin, int32_t end) {
        changeStyle(doc, begin, end, [](vlStyleInfo* v, vlStyleInfo* m) {
            // The first structure carries the value and the second the mask that says which fields
            // to change.
            v->attr[vlWordHidden] = -1;
            m->attr[vlWordHidden] = -1;
        });
    }
    void setUnits(vlDocRef doc, int32_t begin, int32_t end, int16_t units) {
        // A static can be used in the lambda without a capture, and a lambda that captures nothing
        // converts to a plain function pointer. It is shared by all calls, so it is set anew
        // before each change.
        static int16_t value;
        value = units;
        changeStyle(doc, begin, end, [](vlStyleInfo* v, vlStyleInfo* m) {
            v->unitCount = value;
            m->unitCount = -1;
        });
    }
};

// An offset lies between two characters, so it can touch a word on either side. In abc def, offset
// 3 ends abc and offset 4 starts def, and each goes to the word it touches. The left preference
// shows between two blanks: offset 4 in the text with a double blank gives 3 to 4 with it and 4 to
// 5 without it. With trailing blanks asked for, the end moves past all the blanks after the word,
// but not past a tab.
TEST_F(BoundariesTest, WordBounds) {
    struct Case {
        const char* text;
        int32_t offset;
        bool preferLeft, withBlanks;
        int32_t begin, end;
        const char* why;
    } cases[] = {
        {"abc def", 5, false, false, 4, 7, "the word around offset 5"},
        {"abc def", 1, false, true, 0, 4, "with its trailing blank"},
        {"abc def", 3, false, false, 0, 3, "an offset at a word's end belongs to it"},
        {"abc def", 4, false, false, 4, 7, "an offset at a word's start belongs to it"},
        {"abc def", 7, false, false, 4, 7, "the text end"},
        {"abc def", -5, false, false, 0, 3, "a negative offset is 0"},
        {"abc  def", 4, true, false, 3, 4, "between two blanks, preferring the left: the blank before"},
        {"abc  def", 4, false, false, 4, 5, "without the preference: the blank after"},
        {"abc   def", 3, false, true, 0, 6, "all trailing blanks"},
        {"ab\tcd", 0, false, true, 0, 2, "a tab is no trailing blank"},
        {"don't stop", 1, false, false, 0, 5, "an apostrophe inside a word"},
        {"well-known", 2, false, false, 0, 4, "the hyphen delimits words (no break class asked)"},
        {"well-known", 6, false, false, 5, 10, "the part after the hyphen"},
        {"pi 3.14", 5, false, false, 5, 7, "the decimal point delimits words"},
        {"a:b", 0, false, false, 0, 1, "58..64 delimit"},
        {"one\rtwo", 3, false, false, 0, 3, "a paragraph end delimits"},
        {"one\rtwo", 4, true, false, 4, 7, "the word after it"},
    };
    for (const Case& c : cases) {
        vlDocRef doc = newDoc();
        insert(doc, c.text);
        vlSelectPair r = word(doc, c.offset, c.preferLeft, c.withBlanks);
        EXPECT_EQ(r.begin, c.begin) << c.why;
        EXPECT_EQ(r.end, c.end) << c.why;
        dispose(doc);
    }
}

TEST_F(BoundariesTest, EmptyDocumentGivesEmptyRanges) {
    vlDocRef doc = newDoc();
    int32_t b = -1, e = -1;
    vlFindWordBounds(doc, 0, &b, &e, true, true);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(e, 0);
    // Offset 3 lies beyond the empty text and must still give 0 to 0.
    vlFindControlBounds(doc, 3, &b, &e, false);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(e, 0);
}

TEST_F(BoundariesTest, InsertionOffsetStandsForMinusOne) {
    vlDocRef doc = newDoc();
    insert(doc, "abc def");
    select(doc, 5, 5);
    // -1 is replaced by the insertion point, here 5. Other negative offsets are not: WordBounds
    // shows -5 taken as 0.
    vlSelectPair r = word(doc, -1, false, false);
    EXPECT_EQ(r.begin, 4);
    EXPECT_EQ(r.end, 7);
}

// The hidden paragraph end is at offset 2. While hidden text counts, it still splits ab from cd;
// with hidden text skipped, the word runs across it from 0 to 5. Paragraph bounds ignore it either
// way and cover all 8 characters.
TEST_F(BoundariesTest, HiddenParagraphEnds) {
    struct Case {
        bool skipHidden;
        int32_t offset, begin, end;
        const char* why;
    } cases[] = {
        {false, 0, 0, 2, "a hidden CR still delimits while hidden text counts"},
        {true, 0, 0, 5, "with hidden text skipped the CR has no class: one word"},
        {true, 4, 0, 5, "from the far side too"},
    };
    for (const Case& c : cases) {
        vlDocRef ref = newDoc();
        insert(ref, "ab\rcd ef");
        hide(ref, 2, 3);
        {
            vlUsing<vlDoc> doc(ref);
            if (c.skipHidden) doc->attributes |= vlAttrSkipHidden;
        }
        vlSelectPair r = word(ref, c.offset, false, false);
        EXPECT_EQ(r.begin, c.begin) << c.why;
        EXPECT_EQ(r.end, c.end) << c.why;
        int32_t pb = -1, pe = -1;
        vlFindParBounds(ref, c.offset, &pb, &pe);
        EXPECT_EQ(pb, 0) << "a hidden CR ends no paragraph";
        EXPECT_EQ(pe, 8);
        dispose(ref);
    }
}

// The tabs are at 2 and 5, so the ranges are 0 to 3, 3 to 6 and 6 to 8. An offset on the border
// belongs to the range that starts there: 3 gives 3 to 6.
TEST_F(BoundariesTest, ControlBounds) {
    vlDocRef doc = newDoc();
    insert(doc, "ab\tcd\tef");
    struct Case {
        int32_t offset, begin, end;
        const char* why;
    } cases[] = {
        {0, 0, 3, "the tab that ends the range belongs to it"},
        {4, 3, 6, "between two tabs"},
        {3, 3, 6, "just after a tab"},
        {7, 6, 8, "the last range runs to the text end"},
        {8, 6, 8, "the text end"},
    };
    for (const Case& c : cases) {
        int32_t b = -1, e = -1;
        vlFindControlBounds(doc, c.offset, &b, &e, false);
        EXPECT_EQ(b, c.begin) << c.why;
        EXPECT_EQ(e, c.end) << c.why;
    }
}

TEST_F(BoundariesTest, MultiByteStyleWordIsOneCharacter) {
    vlDocRef doc = newDoc();
    insert(doc, "ab[]{}cd");
    // A unit count of 1 makes two bytes one character, so the brackets at 2 to 4 and the braces at
    // 4 to 6 are each one character and one word. Offset 3 lies inside the first and must widen to
    // all of it.
    setUnits(doc, 2, 6, 1);
    struct Case {
        int32_t offset, begin, end;
    } cases[] = {{2, 2, 4}, {3, 2, 4}, {4, 4, 6}, {5, 4, 6}};
    for (const Case& c : cases) {
        vlSelectPair r = word(doc, c.offset, false, false);
        EXPECT_EQ(r.begin, c.begin) << c.offset;
        EXPECT_EQ(r.end, c.end) << c.offset;
    }
    vlSelectPair r = word(doc, 1, false, false);
    EXPECT_EQ(r.begin, 0);
    EXPECT_EQ(r.end, 2) << "the word before stops at the multi-byte run";
    r = word(doc, 6, false, false);
    EXPECT_EQ(r.begin, 6);
    EXPECT_EQ(r.end, 8);
}

// In a plain style a unit count above vlMaxPlainUnitCount, or below 0, is read as 0. Without that,
// a count of 40 would make the ten bytes of this text part of a single character.
TEST_F(BoundariesTest, OversizedUnitCountOfAPlainStyleIsZero) {
    vlDocRef ref = newDoc();
    insert(ref, "abcdef ghi");
    setUnits(ref, 0, 10, 40);
    vlSelectPair r = word(ref, 2, false, false);
    EXPECT_EQ(r.begin, 0);
    EXPECT_EQ(r.end, 6) << "read as one byte per character";
    vlUsing<vlDoc> doc(ref);
    EXPECT_EQ(vlCharClassAt(doc.get(), 1, 0x3000), 0u) << "no position is a continuation unit";
    vlStyleInfo style;
    vlFillStyleInfo(&style, 0);
    style.unitCount = 40;
    EXPECT_EQ(vlStyleUnitCount(&style), 0);
    style.classFlags = vlClassEmbedded;
    EXPECT_EQ(vlStyleUnitCount(&style), 40) << "an object style keeps its count";
    style.classFlags = 0;
    // The limit itself is still a valid count; only values above it drop to 0.
    style.unitCount = vlMaxPlainUnitCount;
    EXPECT_EQ(vlStyleUnitCount(&style), vlMaxPlainUnitCount);
    style.unitCount = -3;
    EXPECT_EQ(vlStyleUnitCount(&style), 0);
}

// A unit count of 2 makes the bytes 1 to 3 one character. Offsets 2 and 3 lie inside it and move
// on to 4, or back to 1 with vlSkipBackward, while offsets already at a character's edge stay. The
// search back does not pass the range start: from 3 with a range starting at 2 it stops at 2,
// although the character begins at 1.
TEST_F(BoundariesTest, SkipToCharStart) {
    vlDocRef ref = newDoc();
    insert(ref, "a[]]b");
    setUnits(ref, 1, 4, 2);
    vlUsing<vlDoc> doc(ref);
    vlTextBlock block;
    vlGetMemoryRecord(doc->blocks, 0, &block);
    vlUsing<uint8_t> text(block.text);
    // Declared after the document and the text, so it is destroyed before either is given back.
    vlWalkScope scope(doc.get(), 0, false);
    struct Case {
        int32_t offset;
        uint32_t flags;
        int32_t rangeStart, expected;
    } cases[] = {
        {0, 0, 0, 0}, {1, 0, 0, 1}, {2, 0, 0, 4}, {3, 0, 0, 4}, {4, 0, 0, 4}, {5, 0, 0, 5},
        {3, vlSkipBackward, 0, 1}, {2, vlSkipBackward, 0, 1}, {3, vlSkipBackward, 2, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlSkipToCharStart(doc.get(), &scope.walk, text.get(), 0, c.rangeStart, text.count(), c.offset,
                                    c.flags),
                  c.expected)
            << c.offset << " flags " << c.flags;
}

}  // namespace
