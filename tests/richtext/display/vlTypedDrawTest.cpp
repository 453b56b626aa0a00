// Typing on a document in a window: the fast path draws only the characters
// typed, the page frames follow the number of pages and the bottom of the
// text, and a key typed in a long paragraph re-lays out only the lines it
// changed.
#include "richtext/display/vlTypedDraw.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/draw/QWdrawWindow.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlSubref.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlBorder.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextDraw.h"
#include "richtext/display/vlTextEdit.h"
#include "vlEngineFixture.h"

namespace {

// The runs the style drawing hook was given: (offset, length).
std::vector<std::pair<int32_t, int32_t>> gDrawn;
// The hooks are plain functions and can't reach the fixture, so they count in globals, which SetUp
// clears before each test.
int32_t gLinesCut = 0;
int32_t gPageFrames = 0;
int32_t gErased = 0;

// Records the piece and then draws it in the default way, so a test can check both the calls and
// the pixels. The offset comes from the drawing state, not from start.
void recordingDraw(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t start, int32_t length,
                   vlDrawState* state, int32_t extra, vlDrawMode mode) {
    (void)start;
    gDrawn.push_back({state->offset, length});
    vlDefaultDrawTextProc(doc, walk, text, start, length, state, extra, mode);
}

// Counts calls and draws nothing, for tests that only ask whether page frames were due.
void countingDecor(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, int32_t) { ++gPageFrames; }

// The engine calls this hook while it cuts text into lines, so the count tells how much was laid
// out again. The default procedure still decides where a line ends.
int32_t countingSegmentLimit(vlDoc* doc, vlLineBuildState* state, const uint8_t* text, vlLineRecord* record,
                             int32_t start, int32_t count) {
    ++gLinesCut;
    return vlDefaultSegmentLimitProc(doc, state, text, record, start, count);
}

// The documents here draw on a real window surface, so a test can look at pixels as well as at
// what the hooks recorded.
class TypedDrawTest : public TestFaceEngineTest {
protected:
    void SetUp() override {
        TestFaceEngineTest::SetUp();
        gDrawn.clear();
        gLinesCut = 0;
        gPageFrames = 0;
        gErased = 0;
    }
    // A document of the text in the test face on the window, one column of
    // the width.
    vlDocRef windowDoc(const std::string& text, int32_t width = 200) {
        vlDocRef ref = vlNewDoc(&g, &window, nullptr, nullptr, nullptr, 0);
        docs.push_back(ref);
        if (!text.empty()) {
            insert(ref, text);
            setFace(ref, 0, int32_t(text.size()), kTestFace);
        }
        vlUsing<vlDoc> doc(ref);
        vlRect column{0, 0, vlUnlimited, width};
        vlSetShapeRect(doc->page, &column);
        // The visible area is 300 high and 400 wide, the size of the window surface, whose own
        // arguments are given width first.
        vlRect visible{0, 0, 300, 400};
        vlSetShapeRect(doc->visible, &visible);
        vlRect none{0, 0, 0, 0};
        vlSetShapeRect(doc->exclusion, &none);
        // The text went in before the shapes were set, so its lines have to be cut again for the
        // new column.
        vlInvalidateRange(doc.get(), 0, doc->textSize);
        vlLayoutAll(doc.get());
        return ref;
    }
    // Pages of the height repeating downward 10 apart, decorated by the
    // hook; laid out again.
    static void repeatPages(vlDoc* d, int32_t height, vlPageDecorProc decor) {
        // The page keeps the 200 pixel width of the column; only its height varies. With a gap of
        // 10, pages of 40 begin 50 pixels apart.
        vlRect page{0, 0, height, 200};
        vlSetShapeRect(d->page, &page);
        d->info.pageFlags = vlPageRepeatDown | vlPageNoForce40;
        d->info.repeatGap = vlPoint{10, 0};
        vlSetHook<vlGhPageBackground>(d, decor);
        vlInvalidateRange(d, 0, d->textSize);
        vlLayoutAll(d);
    }
    void recordDrawing(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        vlUsing<vlStyleInfo> styles(doc->styles);
        // The hook sits on each style record, so this is called once the text and its styles are
        // in place.
        for (int32_t i = 0; i < styles.count(); ++i) vlSetHook<vlShDraw>(&styles[i], recordingDraw);
    }
    // Sends each byte in a call of its own at the caret, as keys arrive. Control bytes therefore
    // act as keys: "\b" deletes backward and "\x7f" forward.
    void type(vlDocRef ref, const std::string& bytes) {
        for (char c : bytes) {
            uint8_t b = uint8_t(c);
            vlInsertText(ref, &b, 1, -1, vlInsertModeTyping, 0, vlDrawTyping);
        }
    }
    qwdraw::WindowSurface window{400, 300};
};

TEST_F(TypedDrawTest, TypingAtALinesEndDrawsOnlyTheNewCharacters) {
    vlDocRef doc = windowDoc("one\rabc");
    vlSetSelection(doc, 7, 7, 0, vlDrawNone);
    recordDrawing(doc);
    type(doc, "d");
    EXPECT_EQ(textOf(doc), "one\rabcd");
    // The caret stands at 7, after four bytes for "one" and its paragraph end and three for "abc".
    // One piece of one byte at 7 means that "abc" was not drawn again.
    EXPECT_EQ(gDrawn, (std::vector<std::pair<int32_t, int32_t>>{{7, 1}}));
    // The character is on the window where the text puts it.
    bool inked = false;
    // The second line covers rows 16 to 31, and the "d" lies in columns 30 to 39, after "abc". Any
    // pixel that is not white proves that it was drawn.
    for (int y = 16; y < 32 && !inked; ++y)
        for (int x = 30; x < 40 && !inked; ++x) inked = window.pixel(x, y) != qwdraw::rgb(255, 255, 255);
    EXPECT_TRUE(inked);
}

TEST_F(TypedDrawTest, WhatElseMovesOnTheLineIsRedrawnWithIt) {
    struct Case {
        const char* name;
        uint32_t attributes;
        int32_t at;
    };
    // The first case moves the letters after the caret. The second types at the line's end, where
    // one character would do, but the attribute turns the fast path off.
    const Case cases[] = {
        {"inside a word", 0, 1},
        {"fast typing off", vlAttrNoFastTyping, 3},
    };
    for (const Case& c : cases) {
        gDrawn.clear();
        vlDocRef doc = windowDoc("abc");
        {
            vlUsing<vlDoc> d(doc);
            d->attributes |= c.attributes;
        }
        vlSetSelection(doc, c.at, c.at, 0, vlDrawNone);
        recordDrawing(doc);
        type(doc, "x");
        ASSERT_FALSE(gDrawn.empty()) << c.name;
        // The line is four bytes long after the key in both cases, so a first piece of (0, 4) is
        // the whole line.
        EXPECT_EQ(gDrawn[0], std::make_pair(int32_t(0), int32_t(4))) << c.name << ": the whole line";
    }
}

TEST_F(TypedDrawTest, ACharacterTypedBeforeBlanksIsDrawnAlone) {
    vlDocRef doc = windowDoc("ab   \rnext");
    vlSetSelection(doc, 2, 2, 0, vlDrawNone);
    recordDrawing(doc);
    type(doc, "Z");
    EXPECT_EQ(textOf(doc), "abZ   \rnext");
    // The blanks after the caret move but show no ink, so the piece (2, 1) is enough, although the
    // caret is not at the line's end.
    EXPECT_EQ(gDrawn, (std::vector<std::pair<int32_t, int32_t>>{{2, 1}}));
}

TEST_F(TypedDrawTest, PageFramesFollowTheNumberOfPages) {
    vlDocRef doc = windowDoc("one");
    {
        vlUsing<vlDoc> d(doc);
        vlSetHook<vlGhErase>(d.get(), +[](vlDoc*, int32_t, const vlRect*, const vlScaleRecord*, const vlPoint*,
                                          int16_t, intptr_t) { ++gErased; });
        repeatPages(d.get(), 40, countingDecor);
        // Nothing has been displayed yet, so the number of drawn pages is set by hand. Typing
        // compares the new page count with this value.
        d->pagesDrawn = int16_t(vlCountPages(d.get()));
    }
    auto pages = [&] {
        vlUsing<vlDoc> d(doc);
        return std::make_pair(vlCountPages(d.get()), int32_t(d->pagesDrawn));
    };
    ASSERT_EQ(pages().first, 1);
    vlSetSelection(doc, 3, 3, 0, vlDrawNone);
    type(doc, "x");
    EXPECT_EQ(gPageFrames, 0) << "the same number of pages: no frames drawn";
    // Lines of 16 pixels: the fourth line starts a second page.
    type(doc, "\r\r\r");
    // Three paragraph ends make four lines, 64 pixels in all, which is more than one page of 40
    // can hold.
    EXPECT_EQ(pages(), std::make_pair(int32_t(2), int32_t(2)));
    EXPECT_GT(gPageFrames, 0) << "a new page gets its frame";
    gErased = 0;
    const uint8_t back = 8;
    // The three backspaces take out the three paragraph ends, and the text is back on one page.
    for (int i = 0; i < 3; ++i) vlInsertText(doc, &back, 1, -1, vlInsertModeTyping, 0, vlDrawTyping);
    EXPECT_EQ(pages(), std::make_pair(int32_t(1), int32_t(1)));
    EXPECT_GT(gErased, 0) << "the dropped page is erased";
}

// Frames every page part it is given in black, where the page lies in the
// window.
void framingDecor(vlDoc* doc, intptr_t parts, intptr_t count, intptr_t, intptr_t at, intptr_t, intptr_t, int32_t) {
    ++gPageFrames;
    // The hook's arguments are untyped: parts points to an array of count rectangles, and at
    // points to the offset that places them in the window.
    const auto* rects = reinterpret_cast<const vlRect*>(parts);
    const auto* offset = reinterpret_cast<const vlPoint*>(at);
    for (intptr_t i = 0; i < count; ++i) {
        // A copy is moved, so the caller's rectangle stays where it was.
        vlRect r = rects[i];
        vlOffsetRect(&r, offset->h, offset->v);
        vlFrameColorRect(&doc->device, &r, 0, 1);
    }
}

TEST_F(TypedDrawTest, PageFramesAreRedrawnWhenTheBottomOfTheTextMoves) {
    // Pages of 100 pixels, six lines of 16: every case stays on one page.
    struct Case {
        const char* name;
        int32_t selBegin, selEnd;
        const char* keys;
        const char* expect;
        bool moves;
    };
    const std::string start = "one\rabcd efgh ijkl mnop";
    // The start text has 23 bytes on two lines. The first four cases keep two lines; the others
    // add a third or join the two. Only a changed number of lines moves the bottom, and only then
    // is the frame drawn again.
    const Case cases[] = {
        {"a character at the end of a line", 23, 23, "x", "one\rabcd efgh ijkl mnopx", false},
        {"a character inside a line", 5, 5, "x", "one\raxbcd efgh ijkl mnop", false},
        {"backspace inside a line", 6, 6, "\b", "one\racd efgh ijkl mnop", false},
        {"forward delete inside a line", 6, 6, "\x7f", "one\rabd efgh ijkl mnop", false},
        {"a paragraph end at the text's end", 23, 23, "\r", "one\rabcd efgh ijkl mnop\r", true},
        {"a word wrapped onto a new line", 23, 23, "qrst", "one\rabcd efgh ijkl mnopqrst", true},
        {"backspace joining the last two lines", 4, 4, "\b", "oneabcd efgh ijkl mnop", true},
        {"forward delete joining them", 3, 3, "\x7f", "oneabcd efgh ijkl mnop", true},
        {"typing over a range across the lines", 2, 5, "x", "onxbcd efgh ijkl mnop", true},
        {"backspace over a range across the lines", 2, 5, "\b", "onbcd efgh ijkl mnop", true},
    };
    for (const Case& c : cases) {
        vlDocRef doc = windowDoc(start);
        {
            vlUsing<vlDoc> d(doc);
            repeatPages(d.get(), 100, framingDecor);
        }
        // A full display comes first, so the frame is on the window and pagesDrawn is set. Its own
        // frame calls are dropped by the reset before typing.
        vlDisplay(doc, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
        vlSetSelection(doc, c.selBegin, c.selEnd, 0, vlDrawNone);
        int32_t bottom;
        {
            vlUsing<vlDoc> d(doc);
            ASSERT_EQ(d->pagesDrawn, 1) << c.name;
            // Taken before the keys, so the check below shows that the bottom moved exactly in the
            // cases that claim it. Without it, a wrong table entry could go unnoticed.
            bottom = d->bounds.bottom;
        }
        gPageFrames = 0;
        type(doc, c.keys);
        ASSERT_EQ(textOf(doc), c.expect) << c.name;
        vlUsing<vlDoc> d(doc);
        EXPECT_EQ(d->bounds.bottom != bottom, c.moves) << c.name;
        EXPECT_EQ(vlCountPages(d.get()), 1) << c.name;
        if (c.moves)
            EXPECT_GT(gPageFrames, 0) << c.name << ": the frames are drawn again";
        else
            EXPECT_EQ(gPageFrames, 0) << c.name << ": the frames are left alone";
    }
}

TEST_F(TypedDrawTest, TheFrameOfAnAreaThatEndsWithTheTextFollowsItsBottom) {
    vlDocRef doc = windowDoc("one\rtwo");
    {
        vlUsing<vlDoc> d(doc);
        // Without repeating pages the frame's lower edge depends on the last line, so each new or
        // removed line has to move it.
        d->info.pageFlags = 0;  // the area ends where the text ends
        vlSetHook<vlGhPageBackground>(d.get(), framingDecor);
    }
    vlDisplay(doc, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
    const qwdraw::ColorRef black = qwdraw::rgb(0, 0, 0);
    // Two lines of 16 pixels in a column of 200.
    ASSERT_EQ(window.pixel(100, 31), black) << "the frame's bottom under the text";
    ASSERT_NE(window.pixel(100, 47), black);
    vlSetSelection(doc, 7, 7, 0, vlDrawNone);
    type(doc, "\r");
    // Three lines of 16 end at row 47, two at row 31.
    EXPECT_EQ(window.pixel(100, 47), black) << "the frame's bottom moved down with the new line";
    // Column 199 is the right edge of the 200 pixel column, and row 40 lies inside the new third
    // line.
    EXPECT_EQ(window.pixel(199, 40), black) << "its side reaches down to it";
    type(doc, "\b");
    EXPECT_EQ(window.pixel(100, 31), black) << "and back up after a backspace";
    gPageFrames = 0;
    type(doc, "x");
    EXPECT_EQ(gPageFrames, 0) << "a character that moves no bottom draws no frame";
}

TEST_F(TypedDrawTest, TypingInANestedTextChecksThePagesOfTheMainText) {
    // Four lines of 16 on pages of 40: two pages; the nested text is one
    // line on the first.
    vlDocRef doc = windowDoc("a\rb\rc\rd");
    vlMemRef sub = addNestedText(doc, 0, "in");
    {
        vlUsing<vlDoc> d(doc);
        repeatPages(d.get(), 40, countingDecor);
    }
    vlDisplay(doc, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
    int32_t bottom;
    {
        vlUsing<vlDoc> d(doc);
        ASSERT_EQ(d->pagesDrawn, 2);
        // Read while the main text is current, to be compared after typing in the nested one.
        bottom = d->bounds.bottom;
        // From here on the selection and the text size are those of the nested text, so the caret
        // at 2 is the end of "in".
        vlEnterSubref(d.get(), sub);
    }
    vlSetSelection(doc, 2, 2, 0, vlDrawNone);
    gPageFrames = 0;
    type(doc, "x");
    vlUsing<vlDoc> d(doc);
    EXPECT_EQ(d->currentSubref, sub) << "still inside the nested text";
    // The size is that of the nested text, "in" and the new "x". The page count and the bottom
    // must still come from the main text; counting pages from the nested line would give one
    // instead of two.
    EXPECT_EQ(d->textSize, 3);
    EXPECT_EQ(d->pagesDrawn, 2) << "the main text still needs two pages";
    EXPECT_EQ(d->bounds.bottom, bottom) << "the main text's bottom, not the nested text's";
    EXPECT_EQ(gPageFrames, 0) << "no page frame drawn again";
}

TEST_F(TypedDrawTest, AKeyTypedInALongParagraphReLaysOutOnlyTheLinesItChanged) {
    std::string text;
    for (int w = 0; w < 1000; ++w) text += "word ";  // 5000 bytes, about 125 lines of 200 pixels
    text += "\r";
    vlDocRef doc = windowDoc(text);
    {
        vlUsing<vlDoc> d(doc);
        vlSetHook<vlGhSegmentLimit>(d.get(), countingSegmentLimit);
    }
    struct Case {
        const char* name;
        int32_t at;
    };
    // The cases run from the end to the start, so a byte typed in one does not move the offset of
    // the next. Offset 2502 lies inside a word, two bytes after its start at 2500.
    const Case cases[] = {{"at the end", int32_t(text.size()) - 1}, {"in the middle", 2502}, {"at the start", 0}};
    for (const Case& c : cases) {
        {
            // Laid out as a window shows it.
            vlUsing<vlDoc> d(doc);
            // The whole document is laid out before each key, so the count covers only the lines
            // that the key itself changed.
            vlLayoutAll(d.get());
        }
        vlSetSelection(doc, c.at, c.at, 0, vlDrawNone);
        gLinesCut = 0;
        type(doc, "x");
        EXPECT_GT(gLinesCut, 0) << c.name;
        // The limit is far below the number of lines in the paragraph, so a layout that ran on to
        // its end would exceed it.
        EXPECT_LE(gLinesCut, 6) << c.name << ": lines re-laid out";
    }
    gLinesCut = 0;
    {
        vlUsing<vlDoc> d(doc);
        vlInvalidateRange(d.get(), 0, d->textSize);
        vlLayoutAll(d.get());
    }
    // This shows that the counter does see a full layout, and so that the small counts above mean
    // something.
    EXPECT_GT(gLinesCut, 100) << "a whole layout, for comparison";
}

}  // namespace
