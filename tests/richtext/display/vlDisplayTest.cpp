// The paint loop, the redraw services and page printing.
#include "richtext/display/vlDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/draw/QWdrawRecording.h"
#include "platform/draw/QWdrawWindow.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCaret.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlPagePrint.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextEdit.h"
#include "vlEngineFixture.h"

namespace {

// Splits at blank, CR, tab and LF. An empty word is not pushed, so runs of separators leave no
// trace: "a  b\r" gives {"a", "b"}. Tests compare word lists made this way, so it does not matter
// where the layout broke a line or a page.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\r' || c == '\t' || c == '\n') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no separator after it, so it is pushed here.
    if (!word.empty()) words.push_back(word);
    return words;
}

// The quoted text of every "text" line of a log, in order, one string.
std::string drawnText(const std::vector<std::string>& log) {
    std::string out;
    for (const std::string& l : log) {
        // rfind with position 0 tests for a prefix. Lines that begin "offscreen text " fail it, so
        // text drawn into a band is not collected.
        if (l.rfind("text ", 0) != 0) continue;
        // The closing quote is found together with the " font " that follows it, so a quote inside
        // the drawn text does not end the string early.
        size_t open = l.find('"'), close = l.find("\" font ");
        if (open == std::string::npos || close == std::string::npos) continue;
        // With the opening quote at 10 and the closing one at 13, this takes 13 - 10 - 1 = 2
        // characters from position 11.
        out += l.substr(open + 1, close - open - 1);
        // One blank follows each text call. Expected strings therefore end in a blank, and words
        // of neighbouring calls stay apart.
        out += ' ';
    }
    return out;
}

// Counts the lines that begin with the prefix. "text " does not count "offscreen text " lines, and
// the tests use that to tell direct drawing from drawing in bands.
int countPrefix(const std::vector<std::string>& log, const std::string& prefix) {
    int n = 0;
    for (const std::string& l : log) n += l.rfind(prefix, 0) == 0;
    return n;
}

// Prose of n paragraphs of words word0 word1 ... (every word distinct).
std::string prose(int paragraphs, int wordsEach) {
    std::string text;
    // The counter runs on across paragraphs: prose(2, 3) gives "w0 w1 w2\rw3 w4 w5". A lost,
    // repeated or swapped word therefore shows up in a comparison.
    int w = 0;
    for (int p = 0; p < paragraphs; ++p) {
        for (int i = 0; i < wordsEach; ++i) {
            if (i) text += ' ';
            text += "w" + std::to_string(w++);
        }
        // No paragraph end follows the last paragraph, so the text does not finish with an empty
        // line.
        if (p + 1 < paragraphs) text += '\r';
    }
    return text;
}

// Fixture holding one document in use at a time. The order is make, openOn, draw, closeDevice. The
// document's own device is kept in shared while another stands in its place. A test that calls
// make again must first close the device, unuse the document, set doc to null and dispose of the
// reference.
class Display : public TestFaceEngineTest {
protected:
    void TearDown() override {
        if (doc) {
            // The current device is pointed back at the shared one before the document's device is
            // closed, so it does not go on pointing at a closed device.
            g.currentDevice = &g.sharedDevice;
            if (opened) vlCloseDevice(&g, &doc->device);
            // The document gets back the device it was made with before its use ends and the base
            // class tears down.
            doc->device = shared;
            vlUnuseDoc(ref);
        }
        TestFaceEngineTest::TearDown();
    }
    // A document of the text in the test face laid out in one column of the
    // width, shown in a visible area of the size.
    void make(const std::string& text, int32_t width = 300, int32_t height = 200, const char* face = nullptr) {
        ref = newDoc();
        insert(ref, text);
        // Empty text has no range to set a face on, so the call is left out.
        if (!text.empty()) setFace(ref, 0, int32_t(text.size()), face ? face : kTestFace);
        doc = vlUseDoc(ref);
        shared = doc->device;
        // A vlRect lists top, left, bottom, right, while a qwdraw::Rect lists left, top, right,
        // bottom. This column is width units wide and has no practical end downwards.
        vlRect column{0, 0, vlUnlimited, width};
        vlSetShapeRect(doc->page, &column);
        vlRect visible{0, 0, height, width};
        vlSetShapeRect(doc->visible, &visible);
        doc->info.pageFlags = vlPageNoClip;
        // The page layout attributes are cleared so that the text runs down the single column
        // instead of being divided into pages.
        doc->attributes &= ~uint32_t(vlAttrPageLayout1 | vlAttrPageLayout2 | vlAttrPageLayout);
        // The page and visible shapes were changed directly, so the bounds kept from them are
        // taken again, and then the layout is marked stale. A later draw or vlLayoutAll works from
        // the new width.
        vlCachePageBounds(doc);
        vlInvalidateText(doc);
    }
    void openOn(qwdraw::WindowSurface* window) {
        // An earlier device is closed first, because doc->device is about to be overwritten and
        // would otherwise never be closed.
        closeDevice();
        vlOpenDevice(&g, window, nullptr, &doc->device);
        opened = true;
    }
    void openOn(qwdraw::Context* context) {
        closeDevice();
        vlOpenDevice(&g, nullptr, context, &doc->device);
        opened = true;
    }
    void closeDevice() {
        // Does nothing when no device is open, so openOn and the tests may call it at any time
        // while a document is made.
        if (!opened) return;
        g.currentDevice = &g.sharedDevice;
        vlCloseDevice(&g, &doc->device);
        doc->device = shared;
        opened = false;
    }
    // Every line segment of the laid-out text.
    std::vector<vlLineRecord> segments() {
        // Everything is laid out first, since blocks below the visible area may still wait for
        // layout. The records are copied out, so the result stays valid after the blocks and lines
        // are released.
        vlLayoutAll(doc);
        std::vector<vlLineRecord> out;
        vlUsing<vlTextBlock> blocks(doc->blocks);
        for (int32_t i = 0; i < blocks.count(); ++i) {
            vlUsing<vlLineRecord> lines(blocks[i].lines);
            // A block's line list ends at the marker record, which is not a line itself. The count
            // bounds the walk as well.
            for (int32_t k = 0; k < lines.count() && lines[k].flags != vlLineEndMarker; ++k) out.push_back(lines[k]);
        }
        return out;
    }
    static std::vector<qwdraw::ColorRef> pixels(const qwdraw::WindowSurface& w) {
        std::vector<qwdraw::ColorRef> out;
        qwdraw::Size s = w.size();
        // Row by row from the top. Windows of different sizes give vectors of different lengths,
        // which compare unequal.
        for (int y = 0; y < s.cy; ++y)
            for (int x = 0; x < s.cx; ++x) out.push_back(w.pixel(x, y));
        return out;
    }

    // True when the window shows what a fresh window of its size shows once
    // the document is drawn on it (the device is closed after).
    bool drawnAsAfresh(const qwdraw::WindowSurface& window) {
        // The shown pixels are read before the device changes. The document is then drawn in full
        // on a blank window of the same size, so anything a partial redraw left behind makes the
        // two differ. No device is open on return, so a test must call openOn before it draws
        // again.
        const std::vector<qwdraw::ColorRef> shown = pixels(window);
        closeDevice();
        const qwdraw::Size size = window.size();
        qwdraw::WindowSurface fresh(size.cx, size.cy);
        openOn(&fresh);
        vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawDirect);
        const bool same = shown == pixels(fresh);
        closeDevice();
        return same;
    }

    vlDocRef ref = nullptr;
    vlDoc* doc = nullptr;
    vlDevice shared{};
    bool opened = false;
};

// --- Drawing on a window ----------------------------------------------------------------------

TEST_F(Display, DrawModesGiveTheSameImage) {
    // The text covers a tab, a paragraph that wraps and a short last line, so that each drawing
    // mode meets all three.
    make("A first line of text\twith a tab\rand a second paragraph that is long enough to wrap onto more lines\r"
         "last",
         300, 200);
    // The first record carries values and the second marks the fields to take from it. Only the
    // word underline of characters 2 to 7 changes.
    changeStyle(ref, 2, 7, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordUnderline] = 1;
        m->attr[vlWordUnderline] = -1;
    });
    struct Case {
        vlDrawMode mode;
        // Offscreen drawing is tried with 48000, with 700 and with 1. A small budget may change
        // how the work is divided but not the image.
        int32_t budget;
    } cases[] = {{vlDrawDirect, 48000},       {vlDrawPlain, 48000},       {vlDrawOffscreen, 48000},
                 {vlDrawOffscreen, 700},      {vlDrawOffscreenPlain, 1},  {vlDrawBracketed, 48000},
                 {vlDrawTyping, 48000},       {vlDrawPlainHook, 48000}};
    std::vector<qwdraw::ColorRef> first;
    for (const Case& c : cases) {
        qwdraw::WindowSurface window(300, 200);
        openOn(&window);
        g.offscreenBudget = c.budget;
        vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, c.mode);
        std::vector<qwdraw::ColorRef> image = pixels(window);
        closeDevice();
        // The first case, vlDrawDirect, supplies the reference image that the others must match
        // pixel for pixel.
        if (first.empty()) {
            first = image;
            int ink = 0;
            // The mask drops the top byte of the colour, so only red, green and blue count.
            // Requiring more than 100 inked pixels keeps a row of equally blank windows from
            // passing.
            for (qwdraw::ColorRef p : image) ink += (p & 0xFFFFFF) != 0xFFFFFF;
            EXPECT_GT(ink, 100) << "the text was drawn";
        } else {
            EXPECT_TRUE(image == first) << "mode " << c.mode << " budget " << c.budget;
        }
    }
}

TEST_F(Display, AnEditRedrawsWhatChangedAsAFullRedrawWould) {
    // Inserting and deleting redraw only the changed lines: the window must
    // end as a full redraw of the edited text draws it.
    make(prose(3, 14), 300, 240);
    // The edits add up: each one works on the text the one before it left, but on a new window.
    struct Edit {
        const char* name;
        int32_t offset;  // insert here, or delete [offset, offset + count)
        // Null means a deletion.
        const char* bytes;
        // Zero in a deletion means that the first paragraph end of the current text is looked up
        // and deleted.
        int32_t count;
    } edits[] = {{"a word in the middle of a line", 20, "xyz ", 0},
                 {"a long insertion that wraps", 5, "many new words that push the rest of the paragraph down ", 0},
                 {"a paragraph end", 40, "\r", 0},
                 {"a deletion across lines", 10, nullptr, 60},
                 {"a deletion of a paragraph end", 0, nullptr, 0}};
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        qwdraw::WindowSurface window(300, 240);
        openOn(&window);
        // The text before the edit is drawn first, so the window holds an old image that the edit
        // has to bring up to date.
        vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawDirect);
        if (e.bytes) {
            ASSERT_GE(vlInsertText(ref, reinterpret_cast<const uint8_t*>(e.bytes), int32_t(std::strlen(e.bytes)),
                                   e.offset, vlInsertModeData, 0, vlDrawOffscreen),
                      0);
        } else {
            int32_t begin = e.offset, end = e.offset + e.count;
            if (e.count == 0) {
                std::string text = textOf(ref);
                // The place is looked up because the earlier edits moved it. The first paragraph
                // end starts at 45, goes to 49 and 105 with the two insertions, a new one is put
                // in at 40, and the deletion of 10 to 70 removes that one and brings the other
                // from 106 to 46. If none were found, the cast would give -1 and the assertion
                // below would stop the test.
                begin = int32_t(text.find('\r'));
                ASSERT_GE(begin, 0);
                end = begin + 1;
            }
            vlSelectPair range{begin, end};
            vlDeleteText(ref, &range, vlDrawOffscreen);
        }
        EXPECT_TRUE(drawnAsAfresh(window));
    }
}

TEST_F(Display, ARangeRestyledAndPaintedAgainLeavesNoHighlightBehind) {
    // A range chosen and shown, restyled on the window (underlined, its size
    // changed), the window painted again on its background (as the editor's
    // view is once it takes the line's new height), then an insertion point
    // set elsewhere: the window ends as a fresh drawing of the same text.
    // The paint takes the highlight away and gives it back around the
    // lines, so the lines must cover all of their rows.
    struct Change {
        const char* name;
        bool underline;
        int32_t size;  // points; 0 leaves the size
    } changes[] = {{"underlined", true, 0}, {"set larger", false, 24}, {"underlined and set larger", true, 24},
                   {"set smaller", false, 8}};
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        make("Answer text on its line\rthe next paragraph", 300, 120, "Times New Roman");
        qwdraw::WindowSurface window(300, 120);
        openOn(&window);
        vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawDirect);
        // Kept to prove that the highlight changes pixels at all. Without that, a clean final
        // image would say nothing about the highlight.
        const std::vector<qwdraw::ColorRef> plain = pixels(window);
        // Offsets 0 to 11 cover "Answer text".
        vlSetSelection(ref, 0, 11, 0, vlDrawDirect);
        ASSERT_FALSE(plain == pixels(window)) << "the range shows";
        // As the editor's buttons do: the selection's style, drawn at once.
        auto restyle = [&](auto change) {
            vlStyleInfo values, mask;
            // Both records start from zero, so only the fields that change sets are marked in the
            // mask and applied.
            vlFillStyleInfo(&values, 0);
            vlFillStyleInfo(&mask, 0);
            change(&values, &mask);
            // A null range stands for the current selection.
            vlSetStyleInfo(ref, nullptr, &values, &mask, vlDrawTyping);
        };
        if (c.underline)
            restyle([](vlStyleInfo* v, vlStyleInfo* m) { v->attr[vlWordUnderline] = m->attr[vlWordUnderline] = -1; });
        if (c.size)
            restyle([&](vlStyleInfo* v, vlStyleInfo* m) {
                // Sizes are points in 16.16 fixed point: 24 becomes 24 * 65536 = 1572864.
                v->size = c.size * 65536;
                m->size = -1;
            });
        // The window shown again as a paint does, on its background.
        {
            qwdraw::Context* cx = window.getContext();
            qwdraw::BrushHandle white = qwdraw::createSolidBrush(qwdraw::rgb(255, 255, 255));
            // The white fill wipes text and highlight from the window while the document still has
            // its selection. The next draw must therefore put both back.
            cx->fillRect(qwdraw::Rect{0, 0, 300, 120}, white);
            window.releaseContext(cx);
            qwdraw::deleteObject(white);
            vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawDirect);
        }
        // Offset 30 lies in the second paragraph, which starts at 24, so the insertion point is
        // away from the restyled line.
        vlSetSelection(ref, 30, 30, 0, vlDrawDirect);
        EXPECT_TRUE(drawnAsAfresh(window));
        // The next round makes a new document. doc is set to null so that TearDown does not end
        // the same use twice.
        vlUnuseDoc(ref);
        doc = nullptr;
        dispose(ref);
    }
}

TEST_F(Display, InkStaysInsideTheLineRectangles) {
    for (const char* face : {kTestFace, "Times New Roman"}) {
        SCOPED_TRACE(face);
        // Letters such as Q and j, and the bar, may reach beyond their advance width or far down,
        // which puts the edges of the line rectangles to the test.
        make("Quizwright prints tests: gaps, jumps and quirky glyphs (Qj|y) on every line.\r"
             "A second paragraph goes on and on, wrapping at the column's width.",
             240, 200, face);
        qwdraw::WindowSurface window(240, 200);
        openOn(&window);
        vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
        std::vector<vlLineRecord> segs = segments();
        int ink = 0, outside = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 240; ++x) {
                if ((window.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
                ++ink;
                bool in = false;
                for (const vlLineRecord& s : segs) {
                    vlRect r = s.rect;
                    // Rows must match exactly, while columns may overhang by one pixel on the left
                    // and two on the right. A segment from 0 to 50 in rows 16 to 32 accepts x from
                    // -1 to 51 and y from 16 to 31. The max treats a right edge left of the left
                    // edge as zero width.
                    if (y >= r.top && y < r.bottom && x >= r.left - 1 && x < std::max(r.right, r.left) + 2) in = true;
                }
                outside += !in;
            }
        EXPECT_GT(ink, 200);
        EXPECT_EQ(outside, 0);
        // The window is local to the loop, so its device is closed before the window goes away.
        closeDevice();
        vlUnuseDoc(ref);
        doc = nullptr;
        dispose(ref);
    }
}

TEST_F(Display, APaintHandlerDrawsOnceClippedToTheUpdateRegion) {
    make("Some text that fills a few lines of the window, wrapping as it goes along.", 200, 100);
    qwdraw::WindowSurface window(200, 100);
    qwdraw::BrushHandle red = qwdraw::createSolidBrush(qwdraw::rgb(255, 0, 0));
    qwdraw::Context* c = window.getContext();
    // A red ground shows which pixels the drawing touched, since erasing paints white.
    c->fillRect(qwdraw::Rect{0, 0, 200, 100}, red);
    window.releaseContext(c);
    qwdraw::deleteObject(red);
    openOn(&window);
    // The whole window is validated first, so the update region is exactly the top 20 rows
    // invalidated next.
    window.validateRect(nullptr);
    qwdraw::Rect part{0, 0, 200, 20};
    window.invalidateRect(&part);
    qwdraw::Rect area;
    qwdraw::Context* paint = window.beginPaint(&area);
    // Drawing goes through the device opened on the window, not through the context beginPaint
    // returned, and must still keep to the update region.
    vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawTyping);
    window.endPaint(paint);
    qwdraw::Rect pending;
    EXPECT_FALSE(window.getUpdateRect(&pending)) << "drawing during the paint asks for no paint";
    EXPECT_EQ(window.pixel(100, 60) & 0xFFFFFF, qwdraw::rgb(255, 0, 0)) << "outside the update region";
    // The pixel is in the last column, so the ground beside the text must be painted too, not just
    // the letters.
    EXPECT_NE(window.pixel(199, 5) & 0xFFFFFF, qwdraw::rgb(255, 0, 0)) << "inside it, painted";
}

TEST_F(Display, AnEmptyDocumentErasesItsVisibleAreaAndShowsTheCaretAtTheTop) {
    make("", 200, 100);
    qwdraw::WindowSurface window(200, 100);
    qwdraw::Context* c = window.getContext();
    qwdraw::BrushHandle red = qwdraw::createSolidBrush(qwdraw::rgb(255, 0, 0));
    // Starting from red proves that an empty document still erases: (150, 80) is far below the one
    // empty line.
    c->fillRect(qwdraw::Rect{0, 0, 200, 100}, red);
    window.releaseContext(c);
    qwdraw::deleteObject(red);
    openOn(&window);
    vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
    EXPECT_EQ(window.pixel(150, 80) & 0xFFFFFF, 0xFFFFFFu);
    qwdraw::CaretState caret = qwdraw::caretState();
    EXPECT_EQ(caret.owner, &window);
    EXPECT_TRUE(caret.visible());
    EXPECT_LE(caret.position.y, 1);
    vlSelectPoint point;
    vlGetMemoryRecord(doc->selection, 0, &point);
    // Hiding gives the caret up altogether, so afterwards no window owns one.
    vlDefaultCaretProc(doc, &point, vlCaretHide);
    EXPECT_EQ(qwdraw::caretState().owner, nullptr);
}

// --- What the loop draws and erases (recorded) --------------------------------------------------

class RecordedDisplay : public Display {
protected:
    void makeRecorded(const std::string& text, int32_t width = 300, int32_t height = 200) {
        make(text, width, height);
        // Nothing is drawn here, so a test's log begins with its own first drawing call.
        openOn(surface.context());
    }
    const std::vector<std::string>& log() const { return surface.log(); }
    // A member rather than a local, because TearDown closes the device opened on this surface's
    // context. The log grows until clear() is called.
    qwdraw::RecordingSurface surface{640, 480};
};

TEST_F(RecordedDisplay, ALineEndingInBlanksIsDrawnWithoutThem) {
    makeRecorded("ab   \rcd");
    vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawPlain);
    // The blanks here are those drawnText adds after each call. The three typed after "ab" would
    // show as "ab    cd ".
    EXPECT_EQ(drawnText(log()), "ab cd ");
}

TEST_F(RecordedDisplay, ModeThreeErasesNothingAndModeTwoErasesBesideTheText) {
    makeRecorded("one\rtwo\rthree");
    vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawPlain);
    EXPECT_EQ(countPrefix(log(), "fill "), 0);
    EXPECT_EQ(countPrefix(log(), "text "), 3);
    // The log is emptied between modes so that each count covers one drawing only.
    surface.clear();
    vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawDirect);
    EXPECT_GT(countPrefix(log(), "fill "), 0);
    surface.clear();
    vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
    EXPECT_EQ(countPrefix(log(), "text "), 0) << "drawn into the bands";
    EXPECT_EQ(countPrefix(log(), "offscreen text "), 3);
    // Text goes into an offscreen band first and reaches the surface by a blit, so three lines
    // need at least three blits.
    EXPECT_GE(countPrefix(log(), "blit "), 3);
}

TEST_F(RecordedDisplay, WhatTheTextNoLongerCoversIsErased) {
    makeRecorded("one\rtwo");
    vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawPlain);
    // After a paint this holds the bottom of what was drawn: two lines of 16 give 32.
    int32_t end = doc->paintedEnd[1];
    EXPECT_EQ(end, 32) << "two lines of 16";
    // As if the last paint had drawn more lines.
    doc->paintedEnd[1] = 80;
    surface.clear();
    vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawDirect);
    // The strip between the new end 32 and the remembered end 80 is erased over the full width of
    // 300, in one fill. Afterwards the remembered end is 32 again.
    EXPECT_EQ(countPrefix(log(), "fill 0,32,300,80 #FFFFFF"), 1) << ::testing::PrintToString(log());
    EXPECT_EQ(doc->paintedEnd[1], 32);
}

TEST_F(RecordedDisplay, APaintUpToAnEndOffsetStopsAfterItsBlockAndLaysOutNoFurther) {
    std::string text = prose(60, 40);  // several blocks
    makeRecorded(text, 300, 100);
    int32_t blocks = vlGetMemoryCount(doc->blocks);
    // With few blocks the last one might be laid out anyway, and the check on its flag would mean
    // nothing.
    ASSERT_GT(blocks, 3);
    vlSelectPair range{0, 10};
    vlDisplayRange(ref, &range, nullptr, nullptr, nullptr, nullptr, vlDrawPlain);
    vlTextBlock last;
    vlGetMemoryRecord(doc->blocks, blocks - 1, &last);
    // The flag stays set until a block is laid out, so finding it on the last block shows that the
    // paint stopped earlier.
    EXPECT_TRUE(last.flags & vlBlockRebuild) << "blocks below are not laid out for drawing";
    EXPECT_EQ(drawnText(log()).substr(0, 3), "w0 ");
    // The visible height of 100 holds six whole lines of 16 and part of a seventh.
    EXPECT_LE(countPrefix(log(), "text "), 7) << "only what the visible area shows";
}

TEST_F(RecordedDisplay, JustifiedTextIsDrawnWhereTheCaretGoes) {
    makeRecorded("Justified text spreads its blanks over the whole width of the column line by line\rend", 250);
    // The range only has to touch the first paragraph. Alignment 3 is the justified one.
    changePar(ref, 0, 5, [](vlParInfo* v, vlParInfo* m) {
        v->alignment = 3;
        m->alignment = -1;
    });
    vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawPlain);
    // The first text call is the first (justified) line.
    std::string line;
    for (const std::string& l : log())
        if (l.rfind("text ", 0) == 0) {
            line = l;
            break;
        }
    ASSERT_FALSE(line.empty());
    // After " at " the log lists the x position of each character drawn. The + 4 skips those four
    // characters, and reading stops at the first thing that is not a number.
    std::istringstream in(line.substr(line.find(" at ") + 4));
    std::vector<int> drawn;
    int x;
    while (in >> x) drawn.push_back(x);
    ASSERT_GT(drawn.size(), 10u);
    std::vector<vlLineRecord> segs = segments();
    ASSERT_GT(segs.size(), 1u);
    // The column is 250 wide. A right edge past 240 shows that the blanks really were spread, so
    // the comparison below is made on justified text.
    EXPECT_GT(segs[0].rect.right, 240) << "the first line reaches the right edge";
    for (size_t i = 0; i < drawn.size(); ++i) {
        vlRect r;
        // The line starts the document, so the index within the text call is also the text offset.
        // The paint loop and the caret code must agree on each position.
        vlGetCharRect(ref, int32_t(i), {}, &r);
        EXPECT_EQ(drawn[i], r.left) << "character " << i;
    }
}

TEST_F(RecordedDisplay, SettingDocumentInformationWithADrawModeRedraws) {
    makeRecorded("hello");
    vlDocInfo info;
    vlGetDocInfo(ref, &info);
    // The information goes back as it was read. With vlDrawNone it is stored silently, and the
    // same call with a drawing mode redraws.
    vlSetDocInfo(ref, &info, 1, vlDrawNone);
    EXPECT_TRUE(log().empty());
    vlSetDocInfo(ref, &info, 1, vlDrawPlain);
    EXPECT_EQ(drawnText(log()), "hello ");
}

TEST_F(RecordedDisplay, TheRedrawHookRedrawsTheStylesThatAskForIt) {
    makeRecorded("plain");
    vlDefaultRedrawStylesProc(doc, 1);
    EXPECT_TRUE(log().empty()) << "no style asks";
    {
        vlUsing<vlStyleInfo> styles(doc->styles);
        // The hook looks for this flag on a style. The braces end the use of the style table
        // before the hook is called.
        for (int32_t i = 0; i < styles.count(); ++i) styles[i].classFlags |= vlClassEmbedded;
    }
    doc->attributes |= vlAttrHidden;
    vlDefaultRedrawStylesProc(doc, 1);
    EXPECT_TRUE(log().empty()) << "not while hidden";
    doc->attributes &= ~uint32_t(vlAttrHidden);
    vlDefaultRedrawStylesProc(doc, 1);
    // One line comes out, drawn through an offscreen band.
    EXPECT_EQ(countPrefix(log(), "offscreen text "), 1);
}

TEST_F(RecordedDisplay, WalkingVisiblePagesErasesEachPage) {
    makeRecorded("text");
    // With no callback given, the walk erases the pages and draws no text.
    vlWalkVisiblePages(ref, nullptr);
    EXPECT_GT(countPrefix(log(), "fill "), 0);
    EXPECT_EQ(countPrefix(log(), "text "), 0);
}

// --- Lines across text blocks -------------------------------------------------------------------

TEST_F(Display, ALineGoingOnInTheNextBlockKeepsItsBlanksAndWholeWords) {
    // "aaa bbb" (65 units) fits the column of 75, "aaa bbb ccc" does not.
    struct Case {
        int32_t split;
        // In the test face a letter here is 10 wide and a blank 5. "aaa " is 35, which is where
        // bbb starts in the first case, and the single "c" of the last case puts "cc" at 10.
        std::vector<int32_t> lefts;  // of the segments with text, in order
        std::vector<int32_t> tops;
    } cases[] = {
        {4, {0, 35, 0}, {0, 0, 16}},  // "aaa " | "bbb ccc": bbb goes on after the blank
        {8, {0, 0}, {0, 16}},         // "aaa bbb " | "ccc": ccc moves to the next line whole
        {9, {0, 0, 10}, {0, 16, 16}},  // "aaa bbb c" | "cc": the word stays together on the next line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.split);
        make("aaa bbb ccc", 75);
        // The block boundary is put exactly at the split offset, and the layout is marked stale so
        // that the lines are built again across it.
        vlSplitBlockAt(doc, 0, c.split);
        vlInvalidateText(doc);
        std::vector<int32_t> lefts, tops;
        int32_t covered = 0;
        for (const vlLineRecord& r : segments()) {
            // Segments without width hold no visible text and are not part of the expected lists.
            if (r.rect.right <= r.rect.left) continue;
            lefts.push_back(r.rect.left);
            tops.push_back(r.rect.top);
            covered += r.rect.right - r.rect.left;
        }
        EXPECT_EQ(lefts, c.lefts);
        EXPECT_EQ(tops, c.tops);
        vlUnuseDoc(ref);
        doc = nullptr;
        dispose(ref);
    }
}

// --- Hooks, services and hidden text -------------------------------------------------------------

TEST_F(Display, EveryHookAndServiceOfTheDisplayIsSet) {
    // These slots are called through pointers, so each must hold a default once the engine is set
    // up.
    for (int slot : {vlGhHighlight, vlGhCaret, vlGhRedrawVerb, vlGhSpecialMarks, vlGhPageBackground, vlGhErase})
        EXPECT_NE(g.hooks[slot], nullptr) << "general hook " << slot;
    EXPECT_NE(g.defaultStyle.hooks[vlShDraw], nullptr);
    EXPECT_NE(g.defaultPar.hooks[vlPhBorders], nullptr);
    EXPECT_NE(g.defaultPar.hooks[vlPhTabFill], nullptr);
    const vlDisplayServices* ds = g.display;
    ASSERT_NE(ds, nullptr);
    EXPECT_NE(ds->cachePageBounds, nullptr);
    EXPECT_NE(ds->invalidateText, nullptr);
    EXPECT_NE(ds->redrawText, nullptr);
    EXPECT_NE(ds->snapHiddenSelection, nullptr);
    EXPECT_NE(ds->updateDocBounds, nullptr);
    EXPECT_NE(ds->walkPages, nullptr);
    EXPECT_NE(ds->changeResolution, nullptr);
}

TEST_F(Display, SkippingHiddenTextMovesTheSelectionOutOfIt) {
    make("abcHIDDENdef");
    // Offsets 3 to 9 are hidden, so 9 is the first place after the hidden text.
    changeStyle(ref, 3, 9, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordHidden] = 1;
        m->attr[vlWordHidden] = -1;
    });
    struct Case {
        int32_t begin, end;
        int32_t wantBegin, wantEnd;
        // 1 for a range, 0 for an insertion point.
        uint16_t wantCount;
    } cases[] = {
        {5, 5, 9, 9, 0},    // a caret inside hidden text moves past it
        {1, 2, 1, 2, 1},    // a range in plain text stays
        {4, 7, 9, 9, 0},    // a range inside hidden text goes
        {1, 5, 1, 9, 1},    // an end inside moves forward
        {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The attribute is cleared first because setting unchanged attributes does nothing. The
        // selection is made while it is off, and turning it on is what moves the ends. For 1 to 5,
        // the end 5 lies in hidden text and goes to 9, while 1 stays.
        uint32_t attributes = vlGetDocAttributes(ref) & ~uint32_t(vlAttrSkipHidden);
        vlSetDocAttributes(ref, attributes);
        select(ref, c.begin, c.end);
        vlSetDocAttributes(ref, attributes | vlAttrSkipHidden);
        vlSelectPoint p[2];
        vlGetMemoryRecord(doc->selection, 0, &p[0]);
        vlGetMemoryRecord(doc->selection, 1, &p[1]);
        EXPECT_EQ(p[0].offset, c.wantBegin) << c.begin << "-" << c.end;
        EXPECT_EQ(p[1].offset, c.wantEnd) << c.begin << "-" << c.end;
        EXPECT_EQ(doc->selectCount, c.wantCount) << c.begin << "-" << c.end;
    }
}

// --- Page printing ----------------------------------------------------------------------------

class Printing : public Display {
protected:
    // Prints the whole text page by page onto a 600-dpi recording surface;
    // the text of each page.
    std::vector<std::string> printAll(const vlRect& page, int limit = 200) {
        // 5100 by 6600 dots at 600 dpi is a sheet of 8.5 by 11 inches.
        qwdraw::RecordingSurface printer(5100, 6600, 600, 600);
        vlDevice device;
        vlOpenDevice(&g, nullptr, printer.context(), &device);
        std::vector<std::string> pages;
        int32_t offset = 0;
        do {
            printer.clear();
            // The return value is the text offset where the next page starts, or 0 when the text
            // is done, so it feeds straight into the next call.
            int32_t next = vlPrintPage(ref, &device, offset, &page, vlDrawTyping);
            printer.context()->setMapMode(qwdraw::kMapText);
            pages.push_back(drawnText(printer.log()));
            for (const std::string& l : printer.log()) {
                if (l.rfind("text ", 0) != 0) continue;
                if (l.find(" clip ") != std::string::npos) continue;  // a line taller than the page
                int x = 0, y = 0;
                std::sscanf(l.c_str(), "text %d,%d", &x, &y);
                // The baseline lies inside the page rectangle (600 / 96 device pixels a unit).
                EXPECT_GE(y, page.top * 600 / 96) << l;
                EXPECT_LE(y, page.bottom * 600 / 96) << l;
            }
            EXPECT_TRUE(next == 0 || next > offset) << "every page moves on";
            // The limit ends the loop even if the offsets never came back to 0.
            offset = next;
        } while (offset != 0 && int(pages.size()) < limit);
        vlCloseDevice(&g, &device);
        return pages;
    }
    static std::string joined(const std::vector<std::string>& pages) {
        std::string all;
        // Each page's text ends in a blank, so the last word of one page does not run into the
        // first of the next.
        for (const std::string& p : pages) all += p;
        return all;
    }
};

TEST_F(Printing, EveryWordOnceInOrderWhateverTheBlocks) {
    struct Case {
        const char* name;
        std::string text;
        int32_t pageHeight;
        // The least number of pages, so that a case really crosses page ends. Twelve lines of 16
        // on pages of 64 fill three pages of four lines.
        size_t minPages;
    } cases[] = {
        {"short paragraphs over several blocks", prose(80, 30), 400, 3},
        {"one block overflowing its page", prose(1, 300), 100, 3},
        {"a single paragraph of ten pages", prose(1, 2600), 400, 10},
        {"pages that end exactly at a line", prose(12, 1), 64, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.text, 500);
        // The page is 500 wide, like the column, and is set off from the origin so that a
        // forgotten offset would show.
        vlRect page{50, 60, 50 + c.pageHeight, 560};
        std::vector<std::string> pages = printAll(page);
        EXPECT_GE(pages.size(), c.minPages);
        // Comparing whole word lists catches a word that is lost, printed twice at a page end or
        // out of order.
        EXPECT_EQ(wordsOf(joined(pages)), wordsOf(c.text));
        for (const std::string& p : pages) EXPECT_FALSE(p.empty()) << "no empty page";
        vlUnuseDoc(ref);
        doc = nullptr;
        dispose(ref);
    }
}

TEST_F(Printing, ALineTallerThanThePageIsDrawnClippedAndTheLoopEnds) {
    make("big words\rsmall\rBIG again", 500);
    changeStyle(ref, 0, 9, [](vlStyleInfo* v, vlStyleInfo* m) {
        // 72 points is 96 units at 96 dpi, so the first line cannot fit on a page of 40.
        v->size = 72 << 16;
        m->size = -1;
    });
    vlRect page{0, 0, 40, 500};
    std::vector<std::string> pages = printAll(page);
    EXPECT_EQ(wordsOf(joined(pages)), wordsOf("big words small BIG again"));
    // Far below the limit of printAll, so the loop ended because the text was done.
    EXPECT_LT(pages.size(), 10u);
}

TEST_F(Printing, AnEmptyLastLineNeverStartsAPage) {
    make("one\rtwo\r", 500);
    // The empty line after the last paragraph end would begin at 32, the very bottom of the page.
    // It must not bring a second page.
    vlRect page{0, 0, 32, 500};  // exactly two lines of 16
    std::vector<std::string> pages = printAll(page);
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_EQ(wordsOf(joined(pages)), wordsOf("one two"));
}

TEST_F(Printing, DrawModeZeroFindsThePageEndsWithoutDrawing) {
    make(prose(12, 60), 500);
    qwdraw::RecordingSurface printer(5100, 6600, 600, 600);
    vlDevice device;
    vlOpenDevice(&g, nullptr, printer.context(), &device);
    const vlRect page{50, 60, 250, 560};
    // The page ends a measuring pass finds are those a drawing pass finds.
    auto ends = [&](vlDrawMode mode) {
        std::vector<int32_t> out;
        int32_t offset = 0;
        do {
            printer.clear();
            offset = vlPrintPage(ref, &device, offset, &page, mode);
            if (mode == vlDrawNone) {
                EXPECT_EQ(drawnText(printer.log()), "");
            }
            out.push_back(offset);
        } while (offset != 0 && out.size() < 100);
        return out;
    };
    const std::vector<int32_t> measured = ends(vlDrawNone);
    EXPECT_GE(measured.size(), 3u);
    EXPECT_EQ(measured, ends(vlDrawTyping));
    vlCloseDevice(&g, &device);
}

TEST_F(Printing, ATextThatFitsIsDoneAtTheFirstCall) {
    make("a few words", 500);
    qwdraw::RecordingSurface printer(5100, 6600, 600, 600);
    vlDevice device;
    vlOpenDevice(&g, nullptr, printer.context(), &device);
    vlRect page{0, 0, 600, 500};
    EXPECT_EQ(vlPrintPage(ref, &device, 0, &page, vlDrawTyping), 0);
    EXPECT_EQ(drawnText(printer.log()), "a few words ");
    // 11 is the length of the text, so the call starts at its end.
    EXPECT_EQ(vlPrintPage(ref, &device, 11, &page, vlDrawTyping), 0) << "nothing left";
    vlCloseDevice(&g, &device);
}

TEST_F(Printing, APageStartsAtTheBottomOfTheLineBefore) {
    make("one\rtwo\rthree", 500);
    // The tops are read from the line records, so the layout must be complete first.
    vlLayoutAll(doc);
    EXPECT_EQ(vlPageTextTop(doc, 0), 0);
    // Offset 4 starts the second line, whose top is the bottom of the first, 16.
    EXPECT_EQ(vlPageTextTop(doc, 4), 16);
    EXPECT_EQ(vlPageTextTop(doc, 8), 32);
}

}  // namespace
