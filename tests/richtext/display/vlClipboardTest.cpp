/*
 * Checks copying, cutting and pasting between documents. vlCopy and vlCut return a new document
 * that holds the chosen ranges joined together, with its markedRanges telling how far apart they
 * were in the source. vlPaste reads those ranges to put the pieces back at the same distances, and
 * falls back to inserting the whole text in one piece when they do not hold together. vlCopyText
 * returns plain bytes instead. Tests compare text, a map of bold characters and the change count,
 * and some write markedRanges themselves to feed vlPaste unsound values.
 */
#include "richtext/display/vlClipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/core/vlText.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTextEdit.h"
#include "vlEngineFixture.h"

namespace {

class ClipboardTest : public EngineTest {
protected:
    vlDocRef docWith(const std::string& text) {
        vlDocRef doc = newDoc();
        // An empty string leaves the new document as it was created.
        if (!text.empty()) insert(doc, text);
        return doc;
    }
    // The mask picks the attributes to change, and the values give their new setting. Being
    // static, the function can be handed to changeStyle by name.
    static void bold(vlStyleInfo* values, vlStyleInfo* mask) {
        values->attr[vlWordBold] = 1;
        mask->attr[vlWordBold] = -1;
    }
    static void hidden(vlStyleInfo* values, vlStyleInfo* mask) {
        values->attr[vlWordHidden] = 1;
        mask->attr[vlWordHidden] = -1;
    }
    // Builds a range list in engine memory. The caller disposes of it, or passes it on to a
    // document as setMarked does.
    vlMemRef pairList(const std::vector<vlSelectPair>& pairs) {
        vlMemRef list = vlNewMemory(&mem, sizeof(vlSelectPair), 0, 4, 0);
        for (const vlSelectPair& p : pairs) {
            auto* added = static_cast<vlSelectPair*>(vlAppendMemory(list, 1, 0));
            *added = p;
            // The append returns a pointer into the list and leaves the list in use. That use is
            // ended before the next append, which has to be able to resize it.
            vlUnuseMemory(list);
        }
        return list;
    }
    std::vector<vlSelectPair> markedOf(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        // A document without marked ranges has a null reference here, reported as an empty vector.
        if (!doc->markedRanges) return {};
        vlUsing<vlSelectPair> list(doc->markedRanges);
        return std::vector<vlSelectPair>(list.get(), list.get() + list.count());
    }
    void setMarked(vlDocRef ref, const std::vector<vlSelectPair>& pairs) {
        vlUsing<vlDoc> doc(ref);
        // The old list is disposed of before its reference is overwritten. An empty vector is
        // stored as null, not as a list of no records.
        vlDisposeMemoryIfAny(doc->markedRanges);
        doc->markedRanges = pairs.empty() ? nullptr : pairList(pairs);
    }
    std::string bytesOf(vlMemRef ref) {
        // A null result gets a text of its own, so it cannot pass for an empty copy.
        if (!ref) return "<null>";
        vlUsing<char> b(ref);
        std::string s(b.get(), size_t(b.count()));
        return s;
    }
    int32_t styleCount(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        return vlGetMemoryCount(doc->styles);
    }
};

TEST_F(ClipboardTest, NothingSelectedCopiesNothing) {
    vlDocRef doc = docWith("hello");
    // A null list stands for the document's selection, which is empty here.
    EXPECT_EQ(vlCopy(doc, nullptr), nullptr);
    EXPECT_EQ(vlCopyText(doc, nullptr, vlCopyAll), nullptr);
    int32_t before = vlGetChangeCount(doc);
    EXPECT_EQ(vlCut(doc, nullptr, vlDrawNone), nullptr);
    EXPECT_EQ(textOf(doc), "hello");
    // A cut that finds nothing to delete does not count as a change.
    EXPECT_EQ(vlGetChangeCount(doc), before);
}

TEST_F(ClipboardTest, CopyOfTheSelectionKeepsItsStyles) {
    vlDocRef doc = docWith("plain BOLD plain");
    changeStyle(doc, 6, 10, bold);
    select(doc, 4, 12);
    vlDocRef copy = vlCopy(doc, nullptr);
    ASSERT_NE(copy, nullptr);
    docs.push_back(copy);
    EXPECT_EQ(textOf(copy), "n BOLD p");
    // Bold covers 6 to 10 in the source. The copy starts at 4, so it appears at 2 to 6.
    EXPECT_EQ(boldMap(copy), "..BBBB..");
    ASSERT_EQ(markedOf(copy).size(), 1u);
    EXPECT_EQ(markedOf(copy)[0].begin, 0);
    EXPECT_EQ(markedOf(copy)[0].end, 8);
    checkInvariants(copy);
    EXPECT_EQ(textOf(doc), "plain BOLD plain") << "the source is untouched";
}

TEST_F(ClipboardTest, TwoRangesPasteAtTheirDistanceWithTheirStyles) {
    vlDocRef doc = docWith("aaBBccDDee");
    changeStyle(doc, 2, 4, bold);
    changeStyle(doc, 6, 8, bold);
    // The ranges are given out of order on purpose. The copy has them ascending, "aB" before "DD".
    vlMemRef list = pairList({{6, 8}, {1, 3}});
    vlDocRef copy = vlCopy(doc, list);
    vlDisposeMemory(list);
    ASSERT_NE(copy, nullptr);
    docs.push_back(copy);
    EXPECT_EQ(textOf(copy), "aBDD");
    EXPECT_EQ(boldMap(copy), ".BBB");
    // Marked ranges are counted from the start of the first one, at 1 in the source: {1, 3}
    // becomes {0, 2} and {6, 8} becomes {5, 7}. They keep the gap, while the copied text itself is
    // only four characters long.
    std::vector<vlSelectPair> marked = markedOf(copy);
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[0].begin, 0);
    EXPECT_EQ(marked[0].end, 2);
    EXPECT_EQ(marked[1].begin, 5);
    EXPECT_EQ(marked[1].end, 7);

    vlDocRef target = docWith("0123456789");
    vlPaste(target, copy, 1, 0, vlDrawNone);
    // "aB" at 1, "DD" at 1 + 5 in the text that already holds "aB".
    EXPECT_EQ(textOf(target), "0aB123DD456789");
    EXPECT_EQ(boldMap(target), "..B...BB......");
    checkInvariants(target);
}

TEST_F(ClipboardTest, PasteAtTheSelectionReplacesItAndCountsOneChange) {
    vlDocRef doc = docWith("say HI");
    changeStyle(doc, 4, 6, bold);
    select(doc, 4, 6);
    vlDocRef copy = vlCopy(doc, nullptr);
    ASSERT_NE(copy, nullptr);
    docs.push_back(copy);
    vlDocRef target = docWith("one two three");
    select(target, 4, 7);
    int32_t stylesBefore = styleCount(target);
    int32_t before = vlGetChangeCount(target);
    // An offset of -1 pastes at the selection. Deleting "two" and inserting "HI" must count as one
    // change, and the caret ends at 4 + 2 = 6.
    vlPaste(target, copy, -1, 0, vlDrawTyping);
    EXPECT_EQ(textOf(target), "one HI three");
    EXPECT_EQ(boldMap(target), "....BB......");
    EXPECT_EQ(vlGetChangeCount(target), before + 1);
    EXPECT_EQ(vlGetInsertOffset(target), 6) << "the caret follows the pasted text";
    checkInvariants(target);
    // Pasting again adds no record: the runs use the one there.
    int32_t stylesAfterFirst = styleCount(target);
    EXPECT_GE(stylesAfterFirst, stylesBefore);
    vlPaste(target, copy, 0, 0, vlDrawNone);
    EXPECT_EQ(textOf(target), "HIone HI three");
    // An unchanged count shows that the style records from the first paste are shared, so repeated
    // pasting does not grow the table.
    EXPECT_EQ(styleCount(target), stylesAfterFirst);
    checkInvariants(target);
}

TEST_F(ClipboardTest, TextOnlyPasteTakesTheInsertionStyle) {
    vlDocRef doc = docWith("xyBOLD");
    changeStyle(doc, 2, 6, bold);
    select(doc, 2, 6);
    vlDocRef copy = vlCopy(doc, nullptr);
    ASSERT_NE(copy, nullptr);
    docs.push_back(copy);
    vlDocRef target = docWith("ab");
    // The 1 after the offset asks for text only, so the copy's bold is dropped and the target's
    // own style is used.
    vlPaste(target, copy, 1, 1, vlDrawNone);
    EXPECT_EQ(textOf(target), "aBOLDb");
    EXPECT_EQ(boldMap(target), "......");
    checkInvariants(target);
}

// Marked ranges from elsewhere are used only when they are sound; otherwise
// the whole text goes to the insertion point.
TEST_F(ClipboardTest, UnsoundMarkedRangesPasteTheWholeText) {
    struct Case {
        const char* name;
        std::vector<vlSelectPair> marked;
        const char* expected;
    };
    // The paste goes to offset 2 of "0123". For the gap case, "AB" gives "01AB23", then "CDEF"
    // goes in at 2 + 3 = 5, giving "01AB2CDEF3". The overlapping ranges add up to the six
    // characters of the text, so their lengths alone would not rule them out. Ranges that are
    // sound but lie past the end of the target are still pasted separately, the second one at the
    // end.
    const Case cases[] = {
        {"none", {}, "01ABCDEF23"},
        {"sound, one", {{0, 6}}, "01ABCDEF23"},
        {"sound, gap", {{0, 2}, {3, 7}}, "01AB2CDEF3"},
        {"negative begin", {{-5, 2}, {3, 7}}, "01ABCDEF23"},
        {"descending", {{3, 5}, {0, 2}}, "01ABCDEF23"},
        {"overlapping", {{0, 4}, {2, 4}}, "01ABCDEF23"},
        {"end before begin", {{0, 2}, {5, 3}}, "01ABCDEF23"},
        {"longer than the text", {{0, 4}, {5, 9}}, "01ABCDEF23"},
        {"huge", {{0, 2}, {0x7FFFFFF0, 0x7FFFFFFF}}, "01ABCDEF23"},
        {"beyond the target", {{0, 2}, {100, 104}}, "01AB23CDEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlDocRef source = docWith("ABCDEF");
        setMarked(source, c.marked);
        vlDocRef target = docWith("0123");
        vlPaste(target, source, 2, 0, vlDrawNone);
        EXPECT_EQ(textOf(target), c.expected);
        checkInvariants(target);
        // Both documents are disposed of in each round, so the cases share nothing.
        dispose(target);
        dispose(source);
    }
}

TEST_F(ClipboardTest, UsableMarkedRangesRule) {
    vlDocRef source = docWith("ABCD");
    std::vector<vlSelectPair> out;
    setMarked(source, {{0, 1}, {1, 4}});
    {
        vlUsing<vlDoc> d(source);
        // Ranges that touch are accepted, and their lengths 1 + 3 match the four characters of the
        // text.
        EXPECT_TRUE(vlUsableMarkedRanges(d.get(), &out));
    }
    EXPECT_EQ(out.size(), 2u);
    setMarked(source, {{0, 1}, {1, 5}});
    vlUsing<vlDoc> d(source);
    // Here the lengths come to 1 + 4 = 5, more than the text holds.
    EXPECT_FALSE(vlUsableMarkedRanges(d.get(), &out));
}

TEST_F(ClipboardTest, CutDeletesTheRangesAsOneChange) {
    vlDocRef doc = docWith("keep CUT keep TOO end");
    changeStyle(doc, 5, 8, bold);
    int32_t before = vlGetChangeCount(doc);
    // Both ranges are offsets in the uncut text. Removing the first four characters moves the
    // second range from 14 to 10, and the cut has to allow for that.
    vlMemRef list = pairList({{5, 9}, {14, 18}});
    vlDocRef copy = vlCut(doc, list, vlDrawNone);
    vlDisposeMemory(list);
    ASSERT_NE(copy, nullptr);
    docs.push_back(copy);
    EXPECT_EQ(textOf(copy), "CUT TOO ");
    // The bold range ends before the blank that follows "CUT", so that blank is copied plain.
    EXPECT_EQ(boldMap(copy), "BBB.....");
    EXPECT_EQ(textOf(doc), "keep keep end");
    EXPECT_EQ(vlGetChangeCount(doc), before + 1);
    checkInvariants(doc);
}

TEST_F(ClipboardTest, PlainTextModes) {
    vlDocRef doc = docWith("seen hid seen");
    changeStyle(doc, 5, 9, hidden);
    vlMemRef list = pairList({{0, 13}});
    struct Case {
        int16_t mode;
        bool skipHidden;
        const char* expected;
    };
    // Hidden text is left out when two things agree: the mode is one of the visible ones and the
    // document has the skip attribute. The third case shows that the mode alone is not enough, and
    // the first two that the attribute alone is not.
    const Case cases[] = {
        {vlCopyAll, true, "seen hid seen"},
        {vlCopySingleByte, true, "seen hid seen"},
        {vlCopyVisible, false, "seen hid seen"},
        {vlCopyVisible, true, "seen seen"},
        {vlCopyVisibleSingleByte, true, "seen seen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        {
            vlUsing<vlDoc> d(doc);
            // The attribute is set or cleared in each round because the same document serves all
            // the cases.
            if (c.skipHidden)
                d->attributes |= vlAttrSkipHidden;
            else
                d->attributes &= ~uint32_t(vlAttrSkipHidden);
        }
        vlMemRef bytes = vlCopyText(doc, list, c.mode);
        EXPECT_EQ(bytesOf(bytes), c.expected);
        vlDisposeMemoryIfAny(bytes);
    }
    vlDisposeMemory(list);
}

TEST_F(ClipboardTest, LongCopiesReportProgress) {
    // Static, so that the hook can reach it without a capture. It outlives the test, hence the
    // clear before use.
    static std::vector<int32_t> verbs;
    verbs.clear();
    vlDocRef doc = docWith(std::string(30000, 'x'));
    {
        vlUsing<vlDoc> d(doc);
        vlSetHook<vlGhTextNotify>(d.get(), [](vlDoc*, int32_t verb, int32_t, int32_t) { verbs.push_back(verb); });
    }
    select(doc, 0, 30000);
    vlDocRef copy = vlCopy(doc, nullptr);
    ASSERT_NE(copy, nullptr);
    docs.push_back(copy);
    EXPECT_EQ(vlGetTextSize(copy), 30000);
    ASSERT_FALSE(verbs.empty());
    EXPECT_EQ(verbs.front(), 1);
    verbs.clear();
    vlPaste(doc, copy, 0, 0, vlDrawNone);
    ASSERT_FALSE(verbs.empty());
    EXPECT_EQ(verbs.back(), 2);
    // Adding the copy without removing the selected text would give 60000.
    EXPECT_EQ(vlGetTextSize(doc), 30000) << "the selection was replaced";
}

}  // namespace
