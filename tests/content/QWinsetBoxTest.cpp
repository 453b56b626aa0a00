// The editing page's inset box: scroll ranges after edits and resizes,
// clicks beside the items, the labels and margin guides it draws, and a
// page without an editor.
#include <gtest/gtest.h>

#include <memory>

#include "bank/QWqBank.h"
#include "content/QWVellumView.h"
#include "content/QWquestion.h"
#include "content/QWvlInsetBox.h"
#include "platform/draw/QWdrawWindow.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTextEdit.h"
#include "tests/content/QWeditPageFixture.h"
#include "tests/support/QWbankEdits.h"

namespace {

class InsetBoxTest : public EditPageTest {
public:
    // The printer's page: printable width and the paper's, at 96 dots per
    // inch (printer pixels are screen pixels).
    void usePage(int32_t printableWidth, int32_t paperWidth) {
        const int32_t margin = (paperWidth - printableWidth) / 2;
        metrics.setPrinterPage(printableWidth, 1000, QWpageRect{-margin, 0, paperWidth - margin, 1000}, 96);
    }
    gk::ScrollState bar(GkScrollAxis axis) const { return gk::viewScroll(page->scroller(), axis); }
    // The current text item's caret on the box.
    vlRect caretOnBox() const {
        auto* v = dynamic_cast<QWVellumView*>(page->currentItemView());
        vlRect r{};
        vlFlushTyping(v->document());
        vlGetCaretRect(v->document(), -1, &r);
        const GkRectangle f = gk::frame(*v);
        return vlRect{r.top + f.top, r.left + f.left, r.bottom + f.top, r.right + f.left};
    }
    // Whether the box shows anything but white in the area.
    bool inkIn(const GkRectangle& area) const {
        qwdraw::WindowSurface* s = gk::surface(page->box());
        for (int y = std::max(0, area.top); y < area.bottom; ++y)
            for (int x = std::max(0, area.left); x < area.right; ++x)
                if (s->pixel(x, y) != 0xFFFFFF && s->pixel(x, y) != qwdraw::kInvalidColor) return true;
        return false;
    }
};

TEST_F(InsetBoxTest, TheHorizontalBarShowsOnlyForAPageWiderThanTheBox) {
    struct Case {
        const char* what;
        int32_t printable, paper;
        bool guides;
        bool bar;
    };
    const Case cases[] = {
        {"a narrow page", 400, 600, false, false},
        {"a page as wide as the box", kPageWidth, kPageWidth + 100, false, false},
        {"a wide page", 1200, 1400, false, true},
        {"a narrow printable area on wide paper, guides shown", 400, 1400, true, true},
    };
    fillBank(2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        usePage(c.printable, c.paper);
        QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.showLeftMargin = c.guides ? 1 : 0; });
        open(1);
        EXPECT_EQ(bar(GkScrollAxis::Horizontal).shown, c.bar);
        EXPECT_EQ(page->box().pageWidth(), c.guides ? c.paper : c.printable);
        if (c.bar) {
            EXPECT_EQ(bar(GkScrollAxis::Horizontal).maximum, page->box().pageWidth() - gk::clientWidth(page->box()));
        }
    }
}

TEST_F(InsetBoxTest, TypingPastTheRightEdgeLeavesTheCaretThirtyPixelsInside) {
    fillBank(2, 0);
    usePage(1600, 1800);
    open(1);
    auto* stem = dynamic_cast<QWVellumView*>(page->currentItemView());
    ASSERT_NE(stem, nullptr);
    vlSetSelection(stem->document(), 0, vlGetTextSize(stem->document()), 0, vlDrawTyping);
    const int width = gk::clientWidth(page->box());
    int typed = 0;
    while (page->box().scrollX() == 0 && typed < 300) {
        type("w");
        ++typed;
    }
    ASSERT_GT(page->box().scrollX(), 0) << "the caret never passed the edge";
    EXPECT_EQ(caretOnBox().right, width - 30);
    type("www");
    EXPECT_EQ(caretOnBox().right, width - 30) << "and again on the next keys";
    // Home brings the page back to its left edge.
    press(kVkHome);
    EXPECT_EQ(page->box().scrollX(), 0);
    EXPECT_GE(caretOnBox().left, 0);
}

TEST_F(InsetBoxTest, TheVerticalBarFollowsTheQuestionsHeightAndTheCaret) {
    fillBank(2, 0);
    open(1);
    ASSERT_FALSE(bar(GkScrollAxis::Vertical).shown);
    const int height = gk::clientHeight(page->box());
    press(kVkEnd);
    int lines = 0;
    while (!bar(GkScrollAxis::Vertical).shown && lines < 100) {
        type("\r");
        ++lines;
    }
    ASSERT_TRUE(bar(GkScrollAxis::Vertical).shown);
    EXPECT_EQ(bar(GkScrollAxis::Vertical).maximum, page->question()->height() - height);
    type("\r\r\r\r\r\r");
    EXPECT_GT(page->box().scrollY(), 0);
    const vlRect caret = caretOnBox();
    EXPECT_GE(caret.top, 0);
    EXPECT_LE(caret.bottom, height) << "the caret stays in view";
    // Back to the origin: the bar goes when the question fits again.
    page->box().updateScrollRanges(QWvlInsetBox::ScrollUpdate::ToOrigin);
    EXPECT_EQ(page->box().scrollY(), 0);
    for (int k = 0; k < lines + 6; ++k) press(kVkBack);
    EXPECT_FALSE(bar(GkScrollAxis::Vertical).shown);
}

// A resize keeps the item being typed in current with its selection and its
// focus, and sets the bars for the new size: a bar for a page wider than the
// box, none (and the page back at its left edge) once it fits again.
TEST_F(InsetBoxTest, AResizeSetsTheBarsAndKeepsTheItemBeingTyped) {
    fillBank(2, 0);
    usePage(560, 600);
    open(1);
    auto* stem = dynamic_cast<QWVellumView*>(page->currentItemView());
    ASSERT_NE(stem, nullptr);
    vlSetSelection(stem->document(), 2, 5, 0, vlDrawTyping);
    ASSERT_FALSE(bar(GkScrollAxis::Horizontal).shown);

    gk::resize(page->scroller(), 400, kPageHeight);
    settle();
    const int narrow = gk::clientWidth(page->box());
    ASSERT_LT(narrow, 560);
    EXPECT_TRUE(bar(GkScrollAxis::Horizontal).shown);
    EXPECT_EQ(bar(GkScrollAxis::Horizontal).maximum, 560 - narrow);
    EXPECT_EQ(page->currentItemView(), stem);
    EXPECT_TRUE(gk::hasFocus(*stem));
    EXPECT_EQ(selection(), (std::pair<int32_t, int32_t>{2, 5}));

    page->box().scrollToX(100);
    ASSERT_EQ(page->box().scrollX(), 100);
    gk::resize(page->scroller(), kPageWidth, kPageHeight);
    settle();
    EXPECT_FALSE(bar(GkScrollAxis::Horizontal).shown);
    EXPECT_EQ(page->box().scrollX(), 0);
    EXPECT_EQ(page->currentItemView(), stem);
    EXPECT_TRUE(gk::hasFocus(*stem));
    EXPECT_EQ(selection(), (std::pair<int32_t, int32_t>{2, 5}));
}

// scrollYTo takes the bottom of the part to show: the box scrolls to that
// less a page, and not at all while no bar is shown.
TEST_F(InsetBoxTest, ScrollYToShowsThePositionAtTheBottom) {
    fillBank(2, 0);
    open(1);
    const int height = gk::clientHeight(page->box());
    page->box().scrollYTo(height + 40);
    EXPECT_EQ(page->box().scrollY(), 0) << "no bar, no scrolling";
    press(kVkEnd);
    for (int k = 0; k < 100 && !bar(GkScrollAxis::Vertical).shown; ++k) type("\r");
    for (int k = 0; k < 10; ++k) type("\r");
    ASSERT_TRUE(bar(GkScrollAxis::Vertical).shown);
    ASSERT_GT(bar(GkScrollAxis::Vertical).maximum, 40);
    page->box().updateScrollRanges(QWvlInsetBox::ScrollUpdate::ToOrigin);
    ASSERT_EQ(page->box().scrollY(), 0);
    page->box().scrollYTo(height + 40);
    EXPECT_EQ(page->box().scrollY(), 40);
    EXPECT_EQ(bar(GkScrollAxis::Vertical).position, 40);
}

TEST_F(InsetBoxTest, AClickOnALaterColumnsLabelAreaLandsInItsLeftNeighbour) {
    fillBank(8, 0);
    open(7);  // the sample's multiple-choice question
    QWquestion& q = *page->question();
    ASSERT_EQ(q.type(), kTypeMultipleChoice);
    q.setLayoutOption(3);
    page->relayout();
    settle();
    const QWqElement* c1 = q.getElement(1);
    const QWqElement* c2 = q.getElement(2);
    ASSERT_EQ(c1->y(), c2->y()) << "two choices side by side";
    struct Case {
        const char* what;
        int x;
        int element;
    };
    const Case cases[] = {
        {"the second column's label area", c2->x() - 2, 1},
        {"the first column's label", c1->x() - 2, 1},
        {"the stem's label", q.getElement(0)->x() - 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int y = c.element == 0 ? q.getElement(0)->y() + 3 : c1->y() + 3;
        click(page->box(), c.x - page->box().scrollX(), y - page->box().scrollY());
        ASSERT_NE(page->currentItemView(), nullptr);
        EXPECT_EQ(page->currentItemView()->elementIndex(), c.element);
    }
}

TEST_F(InsetBoxTest, LabelsFollowTheirElementsWhenThePageReflows) {
    fillBank(8, 0);
    open(7);
    QWquestion& q = *page->question();
    const QWqElement* choice = q.getElement(1);
    const int32_t top = choice->y(), x = choice->x();
    ASSERT_TRUE(inkIn(GkRectangle{0, top, x, top + 12})) << "the first choice's label";
    // Two more lines in the stem move every choice down.
    press(kVkEnd);
    type("\r\r");
    settle();
    const int32_t moved = choice->y() - top;
    ASSERT_GT(moved, 12);
    EXPECT_TRUE(inkIn(GkRectangle{0, top + moved, x, top + moved + 12})) << "drawn at its new place";
    EXPECT_FALSE(inkIn(GkRectangle{0, top, x, top + 12})) << "and gone from the old one";
}

// With the left margin hidden, a label wider than the number's room (the
// true-or-false prompt in front of the number) still starts on the page,
// and the margin is hidden as far as the labels allow.
TEST_F(InsetBoxTest, AHiddenMarginNeverHidesALabel) {
    fillBank(8, 0);
    struct Case {
        int question;
        uint8_t promptAfter;
    };
    const Case cases[] = {{1, 0}, {6, 0}, {6, 1}, {7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question * 10 + c.promptAfter);
        QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.tfPrefixKind = c.promptAfter; });
        open(c.question);
        QWquestion& q = *page->question();
        if (c.question == 6) {
            ASSERT_EQ(q.type(), kTypeTrueFalse);
        }
        GkPort port;
        ASSERT_TRUE(port.openOn(page->box()));
        const QWlayoutRecord& l = bank->header().layout;
        port.setFont(GkFont(l.numberFont.view(), l.numberFontSize, l.numberFontStyle & 7));
        auto labelStart = [&](const QWqElement& e) { return e.x() - port.getTextExtent(e.label()); };
        int32_t leftmost = kPageWidth;
        for (int e = 0; e < q.elementCount(); ++e) {
            const QWqElement& element = *q.getElement(e);
            if (element.label().empty()) continue;
            EXPECT_GE(labelStart(element), 0) << element.label();
            leftmost = std::min(leftmost, labelStart(element));
        }
        // The stem label's first letter is drawn.
        const QWqElement& stem = *q.getElement(0);
        const int32_t start = labelStart(stem);
        port.close();
        EXPECT_TRUE(inkIn(GkRectangle{start, stem.y(), start + 6, stem.y() + 14})) << stem.label();
        // The widest label reaches the page's edge, or the whole margin is
        // hidden (the text's right edge moves in by what is hidden).
        const QWpageRect& paper = metrics.paperPage();
        const int32_t textWidth = metrics.printerToScreen(paper.right - paper.left) -
                                  metrics.thousandthsToScreen(l.leftMargin) - metrics.thousandthsToScreen(l.rightMargin);
        EXPECT_TRUE(leftmost == 0 || stem.x() + stem.width() == textWidth) << leftmost;
    }
}

// A bordered table with text, stored and shown again: the row lines stay
// whole where the cells hold text (the text's background keeps to its line).
TEST_F(InsetBoxTest, TableRowLinesStayWholeUnderTextAfterTheQuestionIsShownAgain) {
    fillBank(2, 0);
    open(1);
    press(kVkEnd);
    type("\r");
    vlTableFormat format{};
    format.columnCount = 2;
    format.borderWord = 0x01010101;  // every side, one pixel
    format.gridBorder = static_cast<int32_t>(vlMainGlobals.gridBorder);
    textView(0)->insertTable(format, 3, 0, 0);
    type("one\ttwo\tthree");
    settle();
    ASSERT_EQ(page->store(), 0);
    open(1);
    settle();

    QWVellumView& v = *textView(0);
    const std::string stem = text(0);
    // The second row's first cell: the row line right above its text.
    const size_t at = stem.find("three");
    ASSERT_NE(at, std::string::npos);
    vlRect line{};
    vlGetCaretRect(v.document(), static_cast<int32_t>(at), &line);
    qwdraw::WindowSurface* s = gk::surface(v);
    const int y = line.top - 1;
    int dark = 0;
    for (int x = line.left; x < line.left + 20; ++x) dark += (s->pixel(x, y) & 0xFF) < 0x80 ? 1 : 0;
    EXPECT_EQ(dark, 20) << "the row line at y " << y;
}

TEST_F(InsetBoxTest, MarginGuidesStandAtThePrintableEdges) {
    fillBank(2, 0);
    usePage(500, 600);
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.showLeftMargin = 1; });
    open(1);
    settle();
    const int bottom = gk::clientHeight(page->box());
    const QWpageRect& printable = metrics.printablePage();
    // The guides run the full height at the printable edges (the first
    // item's label stands in front of the text).
    const int left = metrics.printerToScreen(printable.left);
    EXPECT_TRUE(inkIn(GkRectangle{left, bottom - 3, left + 1, bottom}));
    EXPECT_FALSE(inkIn(GkRectangle{left + 2, bottom - 3, left + 3, bottom}));
}

TEST_F(InsetBoxTest, APageWithoutAnEditorShowsItsItemsAndTakesNoInput) {
    fillBank(2, 0);
    auto* scroller = static_cast<QWvlScroller*>(
        window->addChild(std::make_unique<QWvlScroller>(GkRectangle::fromSize(0, 0, 400, 300), nullptr)));
    ASSERT_TRUE(gk::realize(*scroller));
    auto* box = static_cast<QWvlInsetBox*>(
        scroller->addChild(std::make_unique<QWvlInsetBox>(scroller, nullptr, bank.get(), &metrics)));
    ASSERT_TRUE(gk::realize(*box));
    box->takeScrollBars();
    {
        QWquestion q(bank.get(), QWdrawTarget(*box, metrics), window.get());
        box->setQuestion(&q);
        ASSERT_TRUE(q.loadQuestion(1));
        q.layoutQuestion(1, kLayoutStoredAnswer, nullptr);
        box->updateScrollRanges(QWvlInsetBox::ScrollUpdate::ToOrigin);
        settle();
        auto* stem = dynamic_cast<QWVellumView*>(q.getElement(0)->getItem(0)->view());
        ASSERT_NE(stem, nullptr);
        EXPECT_TRUE(stem->passive());
        EXPECT_TRUE(gk::visible(*stem));
        const std::string before = textOf(stem->document());
        click(*stem, 5, 5);
        gk::setFocus(*stem);
        settle();
        type("abc");
        EXPECT_EQ(textOf(stem->document()), before);
        EXPECT_FALSE(q.modified());
        box->clearQuestion();
    }
    EXPECT_TRUE(box->itemViews().empty()) << "the items took their views with them";
    window->removeChild(scroller);
}

}  // namespace
