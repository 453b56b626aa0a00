// The drawing hooks of text runs, tabs and marks on a recording surface.
#include "richtext/display/vlTextDraw.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/draw/QWdrawRecording.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlFont.h"
#include "vlEngineFixture.h"

namespace {

class TextDraw : public TestFaceEngineTest {
protected:
    // Undoes make in reverse. The current device is pointed away from the document's own before
    // that one is closed, and the document gets its shared device back before it is released. A
    // test that never called make has a null doc and skips all this.
    void TearDown() override {
        if (doc) {
            g.currentDevice = &g.sharedDevice;
            vlCloseDevice(&g, &doc->device);
            doc->device = shared;
            vlUnuseDoc(ref);
        }
        TestFaceEngineTest::TearDown();
    }
    // A document of the text in the face, drawing on the recording surface.
    void make(const std::string& text) {
        ref = newDoc();
        insert(ref, text);
        setFace(ref, 0, int32_t(text.size()), kTestFace);
        doc = vlUseDoc(ref);
        // Kept before vlOpenDevice overwrites doc->device, so that TearDown can put it back.
        shared = doc->device;
        vlOpenDevice(&g, nullptr, surface.context(), &doc->device);
        g.currentDevice = &doc->device;
        bytes.assign(text.begin(), text.end());
    }
    // The document is released for the style change and taken into use again afterwards, so a
    // pointer into it from before the call must not be kept. The change is a plain function
    // pointer, so the lambdas passed in cannot capture anything.
    void changeAll(void (*change)(vlStyleInfo* values, vlStyleInfo* mask)) {
        vlUnuseDoc(ref);
        changeStyle(ref, 0, int32_t(bytes.size()), change);
        doc = vlUseDoc(ref);
    }
    // Draws the run [start, start + length) at (h, v) with the extra width.
    void draw(int32_t start, int32_t length, int32_t h, int32_t v, int32_t extra = 0) {
        vlWalkScope scope(doc, start, true);
        line.rect = vlRect{v - 12, h, v + 4, h + 300};
        line.flags = vlLineFirst | vlLineLast;
        // The state keeps the address of line, which is why both are members: tests read the
        // results from state after the call.
        state = vlDrawState{v, h, 0, 0, start, 12, &line, length};
        vlDefaultDrawTextProc(doc, &scope.walk, bytes.data(), start, length, &state, extra, vlDrawPlain);
    }
    std::vector<int32_t> measured(int32_t length, int32_t extra, int32_t breaks) {
        vlWalkScope scope(doc, 0, false);
        // One entry more than there are characters: p[i] is where character i starts and p[length]
        // is where the run ends.
        std::vector<int32_t> p(size_t(length) + 1, 0);
        vlMeasureText(doc, vlMeasurePositions, bytes.data(), length, extra, breaks, p.data(), &scope.walk);
        return p;
    }
    // The character positions of the last text call.
    std::vector<int> drawnPositions() {
        // Searches backwards for the latest entry that starts with "text " and reads the numbers
        // after " at " until something else follows. With no text call the result is empty, so
        // callers check the size before they index it.
        for (auto it = surface.log().rbegin(); it != surface.log().rend(); ++it) {
            if (it->rfind("text ", 0) != 0) continue;
            std::vector<int> out;
            size_t at = it->find(" at ");
            std::istringstream in(it->substr(at + 4));
            int x;
            while (in >> x) out.push_back(x);
            return out;
        }
        return {};
    }
    std::vector<std::string> linesOf(const char* prefix) {
        std::vector<std::string> out;
        for (const std::string& l : surface.log())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

    qwdraw::RecordingSurface surface{640, 200};
    vlDocRef ref = nullptr;
    vlDoc* doc = nullptr;
    vlDevice shared{};
    std::vector<uint8_t> bytes;
    vlLineRecord line{};
    vlDrawState state{};
};

TEST_F(TextDraw, TextLandsWhereMeasuringPutsIt) {
    make("ab cd");
    draw(0, 5, 20, 50);
    std::vector<int32_t> p = measured(5, 0, 0);
    std::vector<int> drawn = drawnPositions();
    ASSERT_EQ(drawn.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(drawn[i], 20 + p[i]) << i;
    EXPECT_EQ(state.endH, 20 + p[5]);
    EXPECT_EQ(state.drawnV, 50);
}

TEST_F(TextDraw, JustifiedTextIsDrawnExactlyAsMeasured) {
    make("a b c d");
    // The text has three blanks, and none of these amounts divides evenly by 3: 10 leaves 1 over,
    // and -4 squeezes the line. Drawing and measuring must therefore place the odd units at the
    // same blanks.
    for (int32_t extra : {10, 7, -4, 1}) {
        surface.clear();
        draw(0, 7, 0, 50, extra);
        std::vector<int32_t> p = measured(7, extra, 3);
        std::vector<int> drawn = drawnPositions();
        ASSERT_EQ(drawn.size(), 7u);
        for (size_t i = 0; i < 7; ++i) EXPECT_EQ(drawn[i], p[i]) << "extra " << extra << " at " << i;
        EXPECT_EQ(state.endH, p[7]) << extra;
    }
}

TEST_F(TextDraw, ADoubleUnderlineAtScaleTwoDrawsTwoWideLines) {
    make("abc");
    changeAll([](vlStyleInfo* v, vlStyleInfo* m) { v->attr[vlWordDoubleUnderline] = m->attr[vlWordDoubleUnderline] = -1; });
    doc->drawFactor = (2 << 16) | 1;
    draw(0, 3, 10, 40);
    std::vector<std::string> lines = linesOf("line ");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 27), "line 10,40 40,40 pen solid ");
    EXPECT_EQ(lines[0].substr(27, 1), "2");
    EXPECT_EQ(lines[1].substr(0, 16), "line 10,44 40,44");
}

TEST_F(TextDraw, AWordUnderlineUnderlinesEachWordUnlessTheEngineDrawsOneLine) {
    make("ab cd");
    changeAll([](vlStyleInfo* v, vlStyleInfo* m) { v->attr[vlWordWordUnderline] = m->attr[vlWordWordUnderline] = -1; });
    draw(0, 5, 0, 40);
    EXPECT_EQ(linesOf("line ").size(), 2u) << "one line per word";
    surface.clear();
    // The word underline set before stays on, as this change touches flags2 alone. The flag turns
    // the two lines into one from 0 to 45, which runs under the blank as well.
    changeAll([](vlStyleInfo* v, vlStyleInfo* m) {
        v->flags2 = vlStyleEngineUnderline;
        m->flags2 = -1;
    });
    draw(0, 5, 0, 40);
    std::vector<std::string> lines = linesOf("line ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 15), "line 0,40 45,40");
}

TEST_F(TextDraw, HiddenTextIsStruckThroughInGrey) {
    make("abc");
    changeAll([](vlStyleInfo* v, vlStyleInfo* m) { v->attr[vlWordHidden] = m->attr[vlWordHidden] = -1; });
    draw(0, 3, 0, 40);
    std::vector<std::string> lines = linesOf("line ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("#808080"), std::string::npos);
}

TEST_F(TextDraw, ATabLeaderFillsTheTabEndingAtItsRightEdge) {
    make("x");
    vlWalkScope scope(doc, 0, true);
    vlTabStop tab{1, 100, 'i', 0};
    vlRect area{30, 100, 46, 150};
    vlDefaultTabDrawProc(doc, &scope.walk, &tab, &area);
    std::vector<int> drawn = drawnPositions();
    // Twelve leaders take up 48 of the 50 units, 4 each, and a thirteenth would not fit. The row
    // is set against the right edge, so the 2 spare units stay at the left and the first leader
    // starts at 102.
    ASSERT_EQ(drawn.size(), 12u) << "fourteen reduced to what fits in 50";
    EXPECT_EQ(drawn.front(), 150 - 48);
}

TEST_F(TextDraw, ALeaderWithoutWidthDrawsNothing) {
    qwdraw::SyntheticFace f = testFace();
    // With an advance of 0 there is no number of leaders that fills the tab, so the hook has to
    // leave it blank. The changed face is registered before make builds the document with it.
    f.advances['.'] = 0;
    qwdraw::registerSyntheticFace(kTestFace, f);
    make("x");
    vlWalkScope scope(doc, 0, true);
    vlTabStop tab{1, 100, '.', 0};
    vlRect area{30, 100, 46, 150};
    vlDefaultTabDrawProc(doc, &scope.walk, &tab, &area);
    EXPECT_TRUE(linesOf("text ").empty());
}

TEST_F(TextDraw, MarksShowOnlyWhenAskedAndNeverWhilePrinting) {
    make("ab");
    vlWalkScope scope(doc, 0, true);
    line.flags = vlLineParEnd | vlLineLast;
    state = vlDrawState{40, 0, 20, 40, 0, 12, &line, 20};
    vlDefaultMarksProc(doc, &scope.walk, 0, 0, 2, &state, 0, 0);
    EXPECT_TRUE(linesOf("text ").empty());
    // This bit in the page flags turns the marks on; the same call without it drew nothing.
    doc->info.pageFlags |= 0x80;
    vlDefaultMarksProc(doc, &scope.walk, 0, 0, 2, &state, 0, 0);
    ASSERT_EQ(linesOf("text ").size(), 1u);
    EXPECT_EQ(linesOf("text ")[0].substr(0, 7), "text 20") << "at the segment's end";
    surface.clear();
    // The bit stays set here, so an empty log shows that printing overrides it. The surface was
    // cleared first, or the mark drawn above would still be counted.
    doc->attributes |= vlAttrPrinting;
    vlDefaultMarksProc(doc, &scope.walk, 0, 0, 2, &state, 0, 0);
    doc->attributes &= ~uint32_t(vlAttrPrinting);
    EXPECT_TRUE(linesOf("text ").empty());
}

TEST_F(TextDraw, UnderlineKinds) {
    // The settings add up from step to step, which shows their precedence: the engine flag turns
    // the word underline into a single line, a dotted one then replaces that, and an overline is
    // added beside the underline instead of replacing it.
    vlStyleInfo s{};
    EXPECT_EQ(vlUnderlineKinds(&s), 0);
    s.attr[vlWordWordUnderline] = 1;
    EXPECT_EQ(vlUnderlineKinds(&s), vlLineWords);
    s.flags2 = vlStyleEngineUnderline;
    EXPECT_EQ(vlUnderlineKinds(&s), vlLineSingle);
    s.attr[vlWordDottedUnderline] = 1;
    EXPECT_EQ(vlUnderlineKinds(&s), vlLineDotted);
    s.attr[vlWordOverline] = 1;
    EXPECT_EQ(vlUnderlineKinds(&s), vlLineDotted | vlLineOver);
}

}  // namespace
