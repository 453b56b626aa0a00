// A document on a real window: keys, mouse, focus and paint events reach
// the engine through the GUI layer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/QWdocView.h"
#include "platform/draw/QWdrawWindow.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkTimer.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlDisplayServices.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTextInsert.h"

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 120;

// What the engine's type-ahead question answered while typing.
std::vector<bool> gAnswers;

// Stands in for the engine's default procedure without changing its answer: it passes the call on,
// notes whether the result was nonzero and returns the result itself.
int32_t recordingTypeAhead(vlDoc* doc, const uint8_t* bytes, int32_t length) {
    int32_t waiting = vlDefaultTypeAheadProc(doc, bytes, length);
    gAnswers.push_back(waiting != 0);
    return waiting;
}

class DocView : public ::testing::Test {
protected:
    void SetUp() override {
        gk::start();
        vlInstallDisplayServices();
        vlMemoryStartup(&mem, 0);
        vlStartup(&g, &mem);
        frame.frame().set(0, 0, kWidth + 40, kHeight + 40);
        ASSERT_TRUE(gk::realize(frame));
        auto v = std::make_unique<QWdocView>();
        v->frame().set(0, 0, kWidth, kHeight);
        // The frame takes ownership of the view; the fixture keeps a plain pointer, which is valid
        // while the frame lives.
        view = static_cast<QWdocView*>(frame.addChild(std::move(v)));
        ASSERT_TRUE(gk::realize(*view));
        gk::show(frame);
        gk::setFocus(*view);
        settle();
    }
    // GoogleTest runs this even when an ASSERT in SetUp failed, so view and doc may still be null.
    // The frame and its view are members and outlive this function, so the view must let go of the
    // document before the document and the engine under it are gone.
    void TearDown() override {
        if (view) view->setDocument(nullptr);
        if (doc) vlDisposeDoc(doc);
        qwdraw::destroyCaret();
        vlShutdown(&g);
        vlMemoryShutdown(&mem);
    }
    // Call it once in a test, after SetUp has realized the view whose surface the document is made
    // on. TearDown disposes of only the one document that doc names.
    void open(const std::string& text) {
        doc = vlNewDoc(&g, view->surface(), nullptr, nullptr, nullptr, 0);
        ASSERT_NE(doc, nullptr);
        {
            vlUsing<vlDoc> d(doc);
            vlInsertData(d.get(), reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), 0);
        }
        view->setDocument(doc);
        gk::setFocus(*view);
        settle();
    }
    static void settle() {
        // More than one round, so that events posted by the handlers of one round can be delivered
        // in the next; the fixed count keeps the loop finite.
        for (int i = 0; i < 4; ++i) GkNotifier::notifier().dispatchPending();
    }
    std::string text() {
        vlUsing<vlDoc> d(doc);
        std::string s(size_t(d->textSize), '\0');
        vlCopyTextBytes(d.get(), 0, d->textSize, reinterpret_cast<uint8_t*>(s.data()));
        return s;
    }
    std::pair<int32_t, int32_t> selection() {
        int32_t lo = 0, hi = 0;
        vlGetSelection(doc, &lo, &hi);
        return {lo, hi};
    }
    // Posts one key per UTF-8 character, taking the length from the lead byte: 0xC3 starts two
    // bytes, 0xE6 three, and anything below 0xC0 counts as one. The queue is drained only after
    // the last character, so a whole string arrives like fast typing.
    void type(const std::string& utf8) {
        for (size_t i = 0; i < utf8.size();) {
            size_t n = 1;
            unsigned char c = static_cast<unsigned char>(utf8[i]);
            if (c >= 0xF0) n = 4;
            else if (c >= 0xE0) n = 3;
            else if (c >= 0xC0) n = 2;
            gk::postKey(*view, 0, utf8.substr(i, n));
            i += n;
        }
        settle();
    }
    // Modifiers travel in the code itself, as in kVkLeft | kKeyShift, and the key carries no text.
    void press(int code) {
        gk::postKey(*view, code, "");
        settle();
    }
    void mouse(gk::MouseAction action, int x, int y, int modifiers = 0) {
        gk::postMouse(*view, action, GkPoint{x, y}, modifiers);
        settle();
    }
    int32_t scrollV() {
        vlUsing<vlDoc> d(doc);
        return d->scroll.v;
    }

    vlMemGlobals mem{};
    vlGlobals g{};
    GkPopupWindow frame;
    QWdocView* view = nullptr;
    vlDocRef doc = nullptr;
};

std::string longText() {
    std::string s;
    for (int i = 0; i < 60; ++i) s += "Line " + std::to_string(i) + " of the text.\r";
    return s;
}

}  // namespace

TEST_F(DocView, TypedCharactersAndEditingKeysReachTheDocument) {
    open("");
    type("Hello");
    press(kVkReturn);
    type("W\xC3\xA9");  // é is in the single-byte character set
    // The two UTF-8 bytes of é became one byte in the document, so a single Backspace removes the
    // whole character. What stays is five letters, the \r, W and x: eight characters, with the
    // caret after them at 8.
    press(kVkBack);
    type("x");
    EXPECT_EQ(text(), "Hello\rWx");
    EXPECT_EQ(selection(), std::make_pair(int32_t(8), int32_t(8)));
}

TEST_F(DocView, ACharacterOutsideTheCharacterSetIsDroppedNotTypedAsAQuestionMark) {
    open("");
    // The literal is split before b because a hex escape takes every hex digit that follows, and
    // \xA5b would be read as one number. The euro sign has a place in the character set, at 0x80,
    // so it stays while the CJK character goes.
    type("a\xE6\x97\xA5" "b\xE2\x82\xAC");  // a, a CJK character, b, the euro sign
    EXPECT_EQ(text(), "ab\x80");
}

TEST_F(DocView, EditingKeysMoveAndSelectAsTheProgramsViewsDo) {
    struct Case {
        const char* name;
        int code;
        std::pair<int32_t, int32_t> selection;
    };
    // Every case starts with the caret at 5, between "alpha" and the space. Ctrl+right therefore
    // lands at 10, after "beta" and before the period, and End at 11. Selections are given low end
    // first, so shift+left from 5 reads {4, 5}.
    const Case cases[] = {
        {"left", kVkLeft, {4, 4}},
        {"right", kVkRight, {6, 6}},
        {"shift+left", kVkLeft | kKeyShift, {4, 5}},
        {"shift+right", kVkRight | kKeyShift, {5, 6}},
        {"ctrl+right", kVkRight | kKeyControl, {10, 10}},
        {"ctrl+left", kVkLeft | kKeyControl, {0, 0}},
        {"home", kVkHome, {0, 0}},
        {"page up", kVkPrior, {0, 0}},
        {"end", kVkEnd, {11, 11}},
        {"page down", kVkNext, {11, 11}},
        {"shift+end", kVkEnd | kKeyShift, {5, 11}},
        {"shift+home", kVkHome | kKeyShift, {0, 5}},
    };
    open("alpha beta.");
    for (const Case& c : cases) {
        // Puts the caret back so that no case depends on where the one before it ended.
        vlSetSelection(doc, 5, 5, 0, vlDrawTyping);
        press(c.code);
        EXPECT_EQ(selection(), c.selection) << c.name;
        EXPECT_EQ(text(), "alpha beta.") << c.name;
    }
    vlSetSelection(doc, 5, 5, 0, vlDrawTyping);
    // Delete takes the character after the caret, here the space at offset 5.
    press(kVkDelete);
    EXPECT_EQ(text(), "alphabeta.");
}

TEST_F(DocView, TypedCharactersWaitWhileMoreTypingFollows) {
    open("");
    {
        vlUsing<vlDoc> d(doc);
        vlSetHook<vlGhTypeAhead>(d.get(), recordingTypeAhead);
    }
    // The list is global and outlives a test, so it is emptied before anything is counted.
    gAnswers.clear();
    // Posted together, as fast typing arrives: all but the last wait.
    for (const char* c : {"a", "b", "c", "d"}) gk::postKey(*view, 0, c);
    settle();
    EXPECT_EQ(text(), "abcd");
    ASSERT_EQ(gAnswers.size(), 4u);
    // One answer for each character: a, b and c each still had a key queued behind them, and d had
    // none.
    EXPECT_EQ(gAnswers, (std::vector<bool>{true, true, true, false}));
    EXPECT_FALSE(gk::characterWaiting(view->surface()));
    // A key of another kind delivers what waits before itself.
    gAnswers.clear();
    gk::postKey(*view, 0, "e");
    gk::postKey(*view, 0, "f");
    gk::postKey(*view, kVkLeft, "");
    gk::postKey(*view, 0, "g");
    settle();
    // The left arrow first delivers the waiting "ef", then moves the caret between e and f, so g
    // goes in before the f. Were the arrow handled ahead of the waiting text, the order would
    // differ.
    EXPECT_EQ(text(), "abcdegf");
}

TEST_F(DocView, MouseClicksAndDragsSelect) {
    open("alpha beta gamma");
    mouse(gk::MouseAction::Down, 1, 5);
    mouse(gk::MouseAction::Up, 1, 5);
    EXPECT_EQ(selection(), std::make_pair(int32_t(0), int32_t(0)));
    mouse(gk::MouseAction::Down, 1, 5);
    // This point lies to the right of the short text, so the drag reaches its end, offset 16.
    mouse(gk::MouseAction::Move, kWidth - 2, 5);
    mouse(gk::MouseAction::Up, kWidth - 2, 5);
    EXPECT_EQ(selection(), std::make_pair(int32_t(0), int32_t(16)));
    // Shift-click extends from the anchor.
    mouse(gk::MouseAction::Down, 1, 5);
    mouse(gk::MouseAction::Up, 1, 5);
    mouse(gk::MouseAction::Down, kWidth - 2, 5, kMouseShift);
    mouse(gk::MouseAction::Up, kWidth - 2, 5, kMouseShift);
    EXPECT_EQ(selection(), std::make_pair(int32_t(0), int32_t(16)));
    // A double click selects the word under it.
    vlRect r{};
    // Offset 8 is inside "beta", which covers 6 to 10. Asking the engine for the position keeps
    // the test free of font widths.
    vlGetCaretRect(doc, 8, &r);
    mouse(gk::MouseAction::Down, r.left, r.top + 2);
    mouse(gk::MouseAction::Up, r.left, r.top + 2);
    // The double-click event takes the place of the second button-down, so the sequence is down,
    // up, double click, up.
    mouse(gk::MouseAction::DoubleClick, r.left, r.top + 2);
    mouse(gk::MouseAction::Up, r.left, r.top + 2);
    auto [lo, hi] = selection();
    EXPECT_EQ(lo, 6);
    // Either end is accepted: 10 is the end of the word, 11 takes in the space after it.
    EXPECT_GE(hi, 10);
    EXPECT_LE(hi, 11);
}

TEST_F(DocView, ADoubleClickThenADragSelectsWholeWords) {
    open("alpha beta gamma delta");
    vlRect beta{}, gamma{};
    vlGetCaretRect(doc, 8, &beta);
    // Offset 13 is inside "gamma", which covers 11 to 16, so a selection by whole words must run
    // on to 16, or to 17 with the space after it.
    vlGetCaretRect(doc, 13, &gamma);
    mouse(gk::MouseAction::Down, beta.left, beta.top + 2);
    mouse(gk::MouseAction::Up, beta.left, beta.top + 2);
    mouse(gk::MouseAction::DoubleClick, beta.left, beta.top + 2);
    mouse(gk::MouseAction::Move, gamma.left, gamma.top + 2);
    mouse(gk::MouseAction::Up, gamma.left, gamma.top + 2);
    auto [lo, hi] = selection();
    EXPECT_EQ(lo, 6) << "from the start of the word double-clicked";
    EXPECT_GE(hi, 16) << "to the end of the word reached";
    EXPECT_LE(hi, 17);
}

TEST_F(DocView, TheMouseCaptureIsReleasedOnEveryPath) {
    open("alpha beta gamma");
    // Button up.
    mouse(gk::MouseAction::Down, 5, 5);
    EXPECT_TRUE(gk::hasMouseCapture(*view));
    EXPECT_TRUE(view->dragging());
    mouse(gk::MouseAction::Up, 5, 5);
    EXPECT_FALSE(gk::hasMouseCapture(*view));
    EXPECT_FALSE(view->dragging());
    // The focus goes elsewhere before the button comes up.
    mouse(gk::MouseAction::Down, 5, 5);
    EXPECT_TRUE(gk::hasMouseCapture(*view));
    // Called directly, with the button still down, so the release has to come from the view's own
    // handling and not from a button-up.
    view->lostFocus();
    EXPECT_FALSE(gk::hasMouseCapture(*view));
    EXPECT_FALSE(view->dragging());
    // The view is hidden meanwhile.
    gk::setFocus(*view);
    mouse(gk::MouseAction::Down, 5, 5);
    EXPECT_TRUE(gk::hasMouseCapture(*view));
    gk::hide(*view);
    settle();
    EXPECT_FALSE(gk::hasMouseCapture(*view));
    gk::show(*view);
    // The document is taken away mid-drag.
    gk::setFocus(*view);
    mouse(gk::MouseAction::Down, 5, 5);
    EXPECT_TRUE(gk::hasMouseCapture(*view));
    view->setDocument(nullptr);
    EXPECT_FALSE(gk::hasMouseCapture(*view));
    // Taking the document from the view did not dispose of it, so the same one can be set again
    // for the last case.
    view->setDocument(doc);
    // A button-up that never arrives: the next press starts afresh.
    mouse(gk::MouseAction::Down, 5, 5);
    // A second press with no button-up between; the one release that follows must be enough to
    // free the capture.
    mouse(gk::MouseAction::Down, 20, 5);
    mouse(gk::MouseAction::Up, 20, 5);
    EXPECT_FALSE(gk::hasMouseCapture(*view));
    EXPECT_EQ(text(), "alpha beta gamma");
}

TEST_F(DocView, DraggingPastTheBottomEdgeScrolls) {
    open(longText());
    EXPECT_EQ(scrollV(), 0);
    EXPECT_GT(gk::viewScroll(*view, GkScrollAxis::Vertical).maximum, 0) << "the scroll bar covers the text";
    mouse(gk::MouseAction::Down, 1, 5);
    // Each move lies 10 pixels below the view, where no text is visible, so the selection can only
    // go on growing if the view scrolls.
    for (int i = 0; i < 5; ++i) mouse(gk::MouseAction::Move, 5, kHeight + 10);
    int32_t scrolled = scrollV();
    EXPECT_GT(scrolled, 0);
    mouse(gk::MouseAction::Up, 5, kHeight + 10);
    auto [lo, hi] = selection();
    EXPECT_EQ(lo, 0);
    EXPECT_GT(hi, 100) << "the selection follows the pointer below the old bottom";
    EXPECT_EQ(gk::viewScroll(*view, GkScrollAxis::Vertical).position, scrolled);
    // Held still past the edge, it keeps scrolling.
    GkTimer::setManualClock(true);
    mouse(gk::MouseAction::Down, 1, 5);
    mouse(gk::MouseAction::Move, 5, kHeight + 10);
    int32_t before = scrollV();
    // With the manual clock, time passes only here, so the pointer stays still and any further
    // scrolling comes from a timer, not from a mouse move.
    GkTimer::advanceClock(500);
    settle();
    EXPECT_GT(scrollV(), before) << "a held drag scrolls on";
    mouse(gk::MouseAction::Up, 5, kHeight + 10);
    // Read again after the release, so that only scrolling with the button up would make the next
    // check fail.
    before = scrollV();
    GkTimer::advanceClock(500);
    EXPECT_EQ(scrollV(), before) << "and stops with the button";
    // The clock setting is static and would carry over into later tests. The checks above are
    // EXPECTs, which let the test go on after a failure and still reach this line.
    GkTimer::setManualClock(false);
    scrolled = scrollV();
    // And back past the top edge.
    mouse(gk::MouseAction::Down, 5, 5);
    for (int i = 0; i < 3; ++i) mouse(gk::MouseAction::Move, 5, -10);
    mouse(gk::MouseAction::Up, 5, -10);
    EXPECT_LT(scrollV(), scrolled);
}

TEST_F(DocView, TypingAtTheBottomScrollsTheCaretIntoView) {
    open(longText());
    press(kVkEnd);
    EXPECT_GT(scrollV(), 0);
    // End put the caret after the last \r, so z becomes the very last character of the text.
    type("z");
    EXPECT_EQ(text().back(), 'z');
    press(kVkHome);
    EXPECT_EQ(scrollV(), 0);
}

TEST_F(DocView, PaintingDrawsTheText) {
    open("MMMM MMMM");
    gk::invalidate(*view);
    gk::update(*view);
    qwdraw::WindowSurface* s = view->surface();
    bool inked = false;
    // One pixel that is not white in the top left corner is enough, and the search stops there;
    // the exact glyph shapes are not compared.
    for (int y = 0; y < 20 && !inked; ++y)
        for (int x = 0; x < 60 && !inked; ++x) inked = s->pixel(x, y) != 0xFFFFFFu;
    EXPECT_TRUE(inked);
}
