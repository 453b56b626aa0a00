// Text items edited on an editing page: keys, undo and redo, the clipboard,
// formats and their check marks, tables and paragraphs, whole-question mode,
// and the editor hearing of height changes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bank/QWqBank.h"
#include "content/QWVellumView.h"
#include "content/QWclipboard.h"
#include "content/QWquestion.h"
#include "content/QWvlInsetBox.h"
#include "dialogs/QWcolorPicker.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "resources/GkButtons.h"
#include "resources/GkMenus.h"
#include "resources/QWmenuCommands.h"
#include "resources/QWprogramResources.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTable.h"
#include "richtext/display/vlTextEdit.h"
#include "richtext/display/vlUndo.h"
#include "tests/content/QWeditPageFixture.h"

namespace {

constexpr int kStem = 0;

// A test starts from openWithStem or opens a question itself, acts on the page as a user would,
// and reads the result back through text(), selection() or the view. openWithStem may be called
// again within one test, which is how the case tables start each case afresh.
class VellumViewTest : public EditPageTest {
public:
    // Question 1 (an essay) with its stem holding exactly the text, the
    // caret at its end.
    void openWithStem(const std::string& stemText) {
        // Filled only on the first call in a test; later calls keep the same bank and open
        // question 1 again. What an earlier case left in the stem does not matter, since its whole
        // text is replaced below.
        if (!bank) fillBank(8, 1);
        open(1);
        QWVellumView* stem = textView(kStem);
        // The ASSERT macros need a function returning void, and a failure leaves only this helper,
        // not the test that called it.
        ASSERT_NE(stem, nullptr);
        ASSERT_EQ(page->currentItemView(), stem) << "the first item gets the caret";
        // The text goes in as data: no typing, nothing to undo.
        vlSetSelection(stem->document(), 0, vlGetTextSize(stem->document()), 0, vlDrawTyping);
        // Position -1 stands for the selection made just above, which covers the whole stem, so
        // the insertion replaces the old text instead of adding to it.
        vlInsertText(stem->document(), reinterpret_cast<const uint8_t*>(stemText.data()),
                     static_cast<int32_t>(stemText.size()), -1, vlInsertModeData, 0, vlDrawTyping);
        // The typing cases count on the caret standing behind the last character: "s" typed next
        // turns "one two three" into "one two threes".
        stem->placeCaretAt(1);
        settle();
        ASSERT_EQ(text(kStem), stemText);
    }
    // Looks the view up at each call instead of keeping a pointer, because showing a question can
    // put another view in its place.
    QWVellumView& stem() { return *textView(kStem); }
    // Sets the selection straight in the document, which leaves no undo record: the batched format
    // case selects 0 to 3 first and still expects an undo kind of 0.
    void select(int32_t from, int32_t to) {
        vlSetSelection(stem().document(), from, to, 0, vlDrawTyping);
        settle();
    }
};

// undoKind tells what the next undo() would do. A plain kind takes the change back, its redo form
// (vlUndoTypingRedo, or the negative of a kind) brings it in again, and 0 means there is no
// record. Two undos in a row therefore end where they began.
TEST_F(VellumViewTest, KeysUndoAndRedo) {
    struct Case {
        const char* what;
        std::function<void(VellumViewTest&)> act;
        std::string text;
        int undoKind;
    };
    const Case cases[] = {
        {"typing at the end", [](VellumViewTest& t) { t.type("s"); }, "one two threes", vlUndoTyping},
        {"typing undone", [](VellumViewTest& t) { t.type("xy"), t.stem().undo(); }, "one two three",
         vlUndoTypingRedo},
        {"undo after undo redoes",
         [](VellumViewTest& t) {
             // The first undo takes "xy" away as one step and the second brings it back, so the
             // kind is vlUndoTyping again and not its redo form.
             t.type("xy");
             t.stem().undo();
             t.stem().undo();
         },
         "one two threexy", vlUndoTyping},
        {"two backspaces", [](VellumViewTest& t) { t.press(kVkBack), t.press(kVkBack); }, "one two thr",
         vlUndoBackspace},
        {"backspaces undone together",
         [](VellumViewTest& t) {
             // Both deleted characters come back with one undo, so consecutive backspaces have to
             // share a record; with a record each, the text would read "one two thre".
             t.press(kVkBack);
             t.press(kVkBack);
             t.stem().undo();
         },
         "one two three", -vlUndoBackspace},
        {"forward delete at the start", [](VellumViewTest& t) { t.press(kVkHome), t.press(kVkDelete); },
         "ne two three", vlUndoForwardDelete},
        {"a key that types nothing", [](VellumViewTest& t) { t.press(kVkF1), t.press(kVkEscape, "\x1b"); },
         "one two three", 0},
        {"clear", [](VellumViewTest& t) { t.select(4, 8), t.stem().clear(); }, "one three", vlUndoDelete},
        {"cut", [](VellumViewTest& t) { t.select(0, 4), t.stem().cut(); }, "two three", vlUndoDelete},
        {"cut then paste at the end",
         [](VellumViewTest& t) {
             // Characters 0 to 4 are "one " with its space, so the cut leaves "two three" and the
             // paste at the end gives "two threeone ".
             t.select(0, 4);
             t.stem().cut();
             t.press(kVkEnd);
             t.page->paste();
         },
         "two threeone ", vlUndoPaste},
        {"copy then paste over a word",
         [](VellumViewTest& t) {
             // "one" is copied without its space, then 8 to 13 selects "three"; the paste has to
             // replace that word, not go in beside it.
             t.select(0, 3);
             t.stem().copy();
             t.select(8, 13);
             t.page->paste();
         },
         "one two one", vlUndoPaste},
        {"bold", [](VellumViewTest& t) { t.select(0, 3), t.stem().setStyle(1, 1, false); }, "one two three",
         vlUndoFormat},
        {"a batched format makes no record", [](VellumViewTest& t) { t.select(0, 3), t.stem().setSize(20, true); },
         "one two three", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening again also clears the undo record of the case before. Without that, the cases
        // expecting 0 would see the kind left by their predecessor.
        openWithStem("one two three");
        c.act(*this);
        EXPECT_EQ(text(kStem), c.text);
        EXPECT_EQ(stem().undoKind(), c.undoKind);
        // Checked in one direction only: a changed text must mark the question modified, but an
        // unchanged text may go either way, as bold leaves the words alone and still changes the
        // question.
        EXPECT_TRUE(page->question()->modified() || c.text == "one two three");
    }
}

TEST_F(VellumViewTest, HomeEndAndTheArrowsMoveTheCaretWithoutChangingAnything) {
    openWithStem("one two three");
    // Cleared after the stem was filled, so that the last check sees only what the caret keys do.
    page->question()->setModified(false);
    press(kVkHome);
    EXPECT_EQ(selection(), std::make_pair(0, 0));
    press(kVkRight);
    // Shift keeps the far end of the selection at 1 while the caret goes on to 2.
    press(kVkRight | kKeyShift);
    EXPECT_EQ(selection(), std::make_pair(1, 2));
    // The text has a single line of 13 characters, so a page down or up ends at the end or the
    // start of the text.
    press(kVkNext);
    EXPECT_EQ(selection(), std::make_pair(13, 13));
    press(kVkPrior);
    EXPECT_EQ(selection(), std::make_pair(0, 0));
    EXPECT_FALSE(page->question()->modified()) << "moving the caret changes nothing";
}

TEST_F(VellumViewTest, TheMouseSelectsAndShiftExtends) {
    openWithStem("alpha beta gamma");
    vlRect beta{}, gamma{};
    // The click points come from caret rectangles, so the test does not depend on the width of the
    // font. Position 6 is the start of "beta"; 13 lies inside "gamma", which starts at 11. The 2
    // added to the top puts the point within the line.
    vlGetCaretRect(stem().document(), 6, &beta);
    vlGetCaretRect(stem().document(), 13, &gamma);
    click(stem(), beta.left, beta.top + 2);
    EXPECT_EQ(selection(), std::make_pair(6, 6));
    click(stem(), gamma.left, gamma.top + 2, kMouseShift);
    EXPECT_EQ(selection(), std::make_pair(6, 13));
    doubleClick(stem(), beta.left + 2, beta.top + 2);
    auto [lo, hi] = selection();
    EXPECT_EQ(lo, 6);
    // The word ends at 10, and the selection may also take in the space behind it, which makes 11.
    EXPECT_GE(hi, 10);
    EXPECT_LE(hi, 11);
}

TEST_F(VellumViewTest, BackspaceRemovesAnEmptyItemOnlyBesideAnother) {
    fillBank(8, 1);
    open(1);
    QWquestion& q = *page->question();
    // A second, empty item in the stem becomes current.
    ASSERT_NE(q.insertNewItem(kStem, 1, kPieceRichText), nullptr);
    // The new item went in at index 1, behind the stem's first item, which is the neighbour the
    // caret must fall back to.
    QWVellumView* added = textView(kStem, 1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(page->currentItemView(), added);
    added->takeFocus();
    settle();
    press(kVkBack);
    EXPECT_EQ(q.getElement(kStem)->itemCount(), 1) << "the empty item went, with its view";
    EXPECT_EQ(page->currentItemView(), textView(kStem));
    EXPECT_EQ(selection().first, static_cast<int32_t>(text(kStem).size())) << "the caret at the end before it";

    // The explanation's only item stays, emptied.
    int explanation = q.elementCount() - 1;
    // Emptied through the document, because Backspace in an item that still has text would delete
    // a character and not test the rule for empty items.
    vlDocRef doc = textView(explanation)->document();
    vlSelectPair all{0, vlGetTextSize(doc)};
    vlDeleteText(doc, &all, vlDrawNone);
    ASSERT_EQ(text(explanation), "");
    textView(explanation)->takeFocus();
    settle();
    press(kVkBack);
    EXPECT_EQ(q.getElement(explanation)->itemCount(), 1);
    EXPECT_EQ(page->currentItemView(), textView(explanation));
}

// Counts the height changes the views report.
class CountingPage : public QWeditPage {
public:
    using QWeditPage::QWeditPage;
    // Notes the change and then hands it on, so that the page still reflows as usual and the
    // positions checked afterwards are real.
    void reflowCurrent(int32_t delta) override {
        deltas.push_back(delta);
        QWeditPage::reflowCurrent(delta);
    }
    std::vector<int32_t> deltas;
};

TEST_F(VellumViewTest, AWrappingKeystrokeReportsOneHeightChange) {
    fillBank(8, 1);
    // Built here and not with open(), since page has to hold a CountingPage; the static_cast below
    // relies on it.
    page = std::make_unique<CountingPage>(*window, GkRectangle::fromSize(0, 0, kPageWidth, kPageHeight), *bank,
                                          metrics);
    ASSERT_TRUE(page->show(QWeditPage::ItemKind::Question, 1));
    settle();
    auto& counting = static_cast<CountingPage&>(*page);
    QWVellumView& v = *textView(kStem);
    const QWqItem& item = *v.item();
    // With everything selected, the first "x" replaces the stem and leaves a text of one line to
    // start from.
    vlSetSelection(v.document(), 0, vlGetTextSize(v.document()), 0, vlDrawTyping);
    type("x");
    // Replacing the stem may itself have changed the height, so the count starts only now, and the
    // two baselines below are taken after it.
    counting.deltas.clear();
    const int32_t oneLine = item.height();
    const int32_t answerTop = page->question()->getElement(1)->y();
    int typed = 0;
    // Types until the first report. The limit of 400 ends the loop if no report comes, and the
    // size check after it then fails.
    while (counting.deltas.empty() && typed < 400) {
        type("x");
        ++typed;
    }
    ASSERT_EQ(counting.deltas.size(), 1u) << "after " << typed << " characters";
    EXPECT_GT(counting.deltas[0], 0);
    EXPECT_EQ(item.height(), oneLine + counting.deltas[0]);
    EXPECT_EQ(gk::frame(v).height(), item.height()) << "the view grew with its item";
    EXPECT_EQ(page->question()->getElement(1)->y(), answerTop + counting.deltas[0]) << "what follows moved down";
    type("x");
    EXPECT_EQ(counting.deltas.size(), 1u) << "the next character stays on the new line";
}

TEST_F(VellumViewTest, FormatsSetTheCheckMarks) {
    struct Case {
        const char* what;
        std::function<void(QWVellumView&)> format;
        // Each pair names a submenu and every position in it that must be checked. Submenus a case
        // does not list are not looked at: "bold" says nothing of sizes or alignment.
        std::vector<std::pair<int, std::vector<size_t>>> checked;  // submenu of the Question menu, positions
        std::vector<size_t> underline;                             // positions in the Underline submenu
    };
    const std::vector<size_t> plainOnly = {0};
    // Setting style bit 1 on text that already has it takes it off again, while 0 with all bits in
    // the second argument gives plain text whatever was set before.
    const Case cases[] = {
        {"plain text at 12 points, left", [](QWVellumView&) {}, {{12, {2}}, {13, plainOnly}, {14, {0}}}, {}},
        {"bold", [](QWVellumView& v) { v.setStyle(1, 1, false); }, {{13, {1}}}, {}},
        {"italic", [](QWVellumView& v) { v.setStyle(2, 2, false); }, {{13, {2}}}, {}},
        {"underline", [](QWVellumView& v) { v.setStyle(4, 4, false); }, {{13, {}}}, {0}},
        {"superscript", [](QWVellumView& v) { v.setStyle(4096, 4096, false); }, {{13, {6}}}, {}},
        {"subscript", [](QWVellumView& v) { v.setStyle(8192, 8192, false); }, {{13, {7}}}, {}},
        {"bold then plain", [](QWVellumView& v) { v.setStyle(1, 1, false), v.setStyle(0, 0xFFFFFFFF, false); },
         {{13, plainOnly}}, {}},
        {"bold twice is off again", [](QWVellumView& v) { v.setStyle(1, 1, false), v.setStyle(1, 1, false); },
         {{13, plainOnly}}, {}},
        {"18 points", [](QWVellumView& v) { v.setSize(18, false); }, {{12, {4}}}, {}},
        {"11 points, not on the menu", [](QWVellumView& v) { v.setSize(11, false); }, {{12, {}}}, {}},
        {"centred", [](QWVellumView& v) { v.setAlignment(1, false); }, {{14, {1}}}, {}},
        {"justified", [](QWVellumView& v) { v.setAlignment(3, false); }, {{14, {3}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openWithStem("one two three");
        // The menu bar is made by the first case and reused by the rest, so updateMenus must also
        // clear the marks left by the case before.
        GkMenu& bar = menuBar ? *menuBar : useMenuBar();
        // The marks describe the selection, so the whole text is selected; format and marks then
        // concern the same 13 characters.
        select(0, 13);
        c.format(stem());
        stem().updateMenus(bar);
        GkPopupMenu* question = bar.popup(kMenuQuestion);
        for (const auto& [submenu, positions] : c.checked) {
            GkPopupMenu* menu = question->popup(static_cast<size_t>(submenu));
            // Entries without an item are passed over but still counted, so the expected numbers
            // are positions among all entries of the menu.
            std::vector<size_t> on;
            for (size_t i = 0; i < menu->entryCount(); ++i)
                if (menu->item(i) != nullptr && menu->item(i)->checked()) on.push_back(i);
            EXPECT_EQ(on, positions) << "submenu " << submenu;
        }
        // Underline has a submenu of its own at position 3 of submenu 13. It is checked in every
        // case, so an empty list there means that none of its entries may be marked.
        GkPopupMenu* underline = question->popup(13)->popup(3);
        std::vector<size_t> on;
        for (size_t i = 0; i < underline->entryCount(); ++i)
            if (underline->item(i) != nullptr && underline->item(i)->checked()) on.push_back(i);
        EXPECT_EQ(on, c.underline);
    }
}

TEST_F(VellumViewTest, TheFontMenuChecksTheFaceAndPointSizesAreRead) {
    openWithStem("one two three");
    GkMenu& bar = useMenuBar();
    GkPopupMenu* fonts = bar.popup(kMenuQuestion)->popup(11);
    // Entries 2 and 3 are both used as faces below, so at least four entries are needed.
    ASSERT_GT(fonts->entryCount(), 3u) << "fewer than two TrueType faces installed";
    const std::string face = fonts->item(2)->text();
    select(0, 13);
    // The whole text gets the face of entry 3 first, then its first three characters get that of
    // entry 2 at 14 points. Selecting 0 to 3 thus finds one face, and 0 to 13 finds two.
    stem().setFont(fonts->item(3)->text(), false);
    select(0, 3);
    stem().setFont(face, false);
    stem().setSize(14, false);
    stem().updateMenus(bar);
    EXPECT_TRUE(fonts->item(2)->checked());
    EXPECT_EQ(stem().currentPointSize(), 14);
    select(0, 13);
    stem().updateMenus(bar);
    EXPECT_FALSE(fonts->item(2)->checked()) << "two faces: none checked";
    EXPECT_EQ(stem().currentPointSize(), 0) << "mixed sizes";
}

TEST_F(VellumViewTest, AFocusedViewServesTheEditMenu) {
    openWithStem("one two three");
    GkMenu& bar = useMenuBar();
    // The menu bar came after the focus: the view takes the focus again.
    page->activateCurrentItem();
    // Found by the command it has while there is nothing to undo. The pointer is kept, and the
    // same entry has to work once something has been typed.
    GkMenuItem* undo = bar.findItem(kCmdEditCantUndo);
    GkMenuItem* cut = bar.findItem(kCmdEditCut);
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->client(), &stem());
    type("!");
    EXPECT_TRUE(undo->fire());
    EXPECT_EQ(text(kStem), "one two three");
    select(0, 4);
    EXPECT_TRUE(cut->fire());
    EXPECT_EQ(text(kStem), "two three");
    // Another item takes the Edit menu over.
    textView(1)->takeFocus();
    settle();
    EXPECT_EQ(undo->client(), textView(1));
    // A view that goes leaves the menu unbound.
    page->show(QWeditPage::ItemKind::Question, 2);
    settle();
    EXPECT_NE(undo->client(), nullptr) << "the new question's first item";
    // The menu bar outlives the page, so a view being destroyed must take itself out of the
    // entries; otherwise they would point at a deleted object.
    page.reset();
    EXPECT_EQ(undo->client(), nullptr);
}

TEST_F(VellumViewTest, TheTextColourComesFromThePicker) {
    openWithStem("one two three");
    select(0, 3);
    const uint32_t red = QWcolorTable[20];
    // The picker is modal, so the hook plays the user: it has to be in place before
    // chooseTextColor runs, and picks swatch 20, the same index as the expected colour in
    // QWcolorTable.
    GkNotifier::ModalHook previous = GkNotifier::notifier().setModalHook([&](GkWindow* w) {
        auto* picker = dynamic_cast<QWcolorPicker*>(w);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(gk::text(*picker), "Select Text Color");
        const GkRectangle& s = picker->swatch(20);
        picker->mouseDown(GkPoint{s.left + 2, s.top + 2}, 0);
        gk::click(*picker->okButton());
    });
    page->chooseTextColor();
    // The earlier hook is put back, as the notifier is shared and later dialogs would otherwise
    // end up in this lambda.
    GkNotifier::notifier().setModalHook(std::move(previous));
    EXPECT_EQ(stem().textColor(), red);
    EXPECT_EQ(stem().undoKind(), vlUndoFormat);
    select(4, 7);
    EXPECT_EQ(stem().textColor(), 0u) << "the rest stays black";
}

TEST_F(VellumViewTest, ParagraphFormatsReadBackAsSet) {
    using F = QWVellumView::ParagraphFormat;
    const F cases[] = {
        {10, 20, 30, 4, 6, 0, 0},
        {0, 15, 0, 0, 0, 1, 0},
        {-12, 24, 0, 0, 8, 2, 0},
        {0, 0, 0, 0, 0, 3, 30},
    };
    // The "\r" parts the two paragraphs, so 0 to 7 covers both.
    openWithStem("one\rtwo");
    // All cases run on the same stem, so each format must replace every field of the one before:
    // the 24 of the third case would show in the fourth, which expects 0.
    for (const F& f : cases) {
        SCOPED_TRACE(f.spacingKind);
        select(0, 7);
        stem().setParagraphFormat(f);
        EXPECT_EQ(stem().getParagraphFormat(), f);
        EXPECT_EQ(stem().undoKind(), vlUndoFormat);
    }
    // Paragraphs that differ read as 0.
    select(0, 0);
    // Only the first paragraph, which holds the caret, becomes 5; the second keeps the 0 of the
    // last case, so the selection over both is mixed.
    stem().setParagraphFormat(F{5, 5, 5, 5, 5, 0, 0});
    select(0, 7);
    const F mixed = stem().getParagraphFormat();
    EXPECT_EQ(mixed.leftIndent, 0);
    EXPECT_EQ(mixed.spaceBefore, 0);
}

TEST_F(VellumViewTest, TablesRowsColumnsAndTheirFormats) {
    openWithStem("before");
    QWVellumView& v = stem();
    vlTableFormat format{};
    format.columnCount = 3;
    // Three rows, with a left indent of 20 and a right indent of 10. The -1 passed to the table
    // functions below means the place of the caret.
    v.insertTable(format, 3, 20, 10);
    EXPECT_TRUE(v.inTable());
    EXPECT_EQ(vlGetTableColumnAt(v.document(), -1), 0) << "the caret in the first cell";
    EXPECT_EQ(v.undoKind(), 0) << "a table insertion makes no record";
    int32_t left = -1, right = -1;
    v.getTableIndents(left, right);
    EXPECT_EQ(left, 20);
    EXPECT_EQ(right, 10);
    EXPECT_EQ(vlCountTableRows(v.document(), -1), 3);
    v.insertTableRow(QWVellumView::TablePlace::After);
    EXPECT_EQ(vlCountTableRows(v.document(), -1), 4);
    v.insertTableColumn(QWVellumView::TablePlace::Before);
    // Columns count from 0, so asking for column 3 succeeds only while there are four; the same
    // call fails again after the deletion.
    vlTableColumn column{};
    ASSERT_TRUE(vlGetTableColumnInfo(v.document(), -1, 3, &column)) << "a fourth column";
    v.deleteTableColumn();
    EXPECT_FALSE(vlGetTableColumnInfo(v.document(), -1, 3, &column));
    v.setTableColumnFormat(120, 0x11111111, 0x0000FF);
    int32_t width = 0, borders = 0, shading = 0;
    v.getTableColumnFormat(width, borders, shading);
    EXPECT_EQ(width, 120);
    EXPECT_EQ(borders, 0x11111111);
    EXPECT_EQ(shading, 0x0000FF);
    EXPECT_EQ(v.undoKind(), vlUndoFormat);
    v.setTableColumnFormat(120, 0, 0);
    v.getTableColumnFormat(width, borders, shading);
    EXPECT_EQ(shading, 0xFFFFFF) << "no shading reads as white";
    v.setTableIndents(0, 0);
    v.getTableIndents(left, right);
    EXPECT_EQ(left, 0);
    v.deleteTableRow();
    EXPECT_EQ(vlCountTableRows(v.document(), -1), 3);
    v.setTableColumnAlignment(2);
    EXPECT_EQ(v.undoKind(), vlUndoFormat);
}

TEST_F(VellumViewTest, WholeQuestionModeActsOnEveryTextItem) {
    fillBank(8, 1);
    open(1);
    // Kept to show later that neither the key nor the click changed a word.
    const std::string stemBefore = text(kStem), answerBefore = text(1);
    page->selectAll();
    ASSERT_TRUE(page->wholeQuestionMode());
    EXPECT_TRUE(textView(kStem)->wholeSelected());
    EXPECT_TRUE(textView(1)->hasSelection());
    EXPECT_FALSE(textView(1)->canPaste());
    // Keys other than Delete and Backspace do nothing.
    type("z");
    EXPECT_EQ(text(kStem), stemBefore);
    page->format([](QWitemView& view, bool batch) {
        EXPECT_TRUE(batch);
        // The cast is unchecked and holds only while format hands over text views, as it does for
        // this question.
        static_cast<QWVellumView&>(view).setStyle(1, 1, batch);
    });
    for (int e : {0, 1}) {
        vlStyleInfo style{}, same{};
        vlSelectPair all{0, vlGetTextSize(textView(e)->document())};
        // Read over the whole document, not the selection, to show that the batched format reached
        // the full text. The undo kind stays 0 because batched formats make no record.
        vlGetStyleInfo(textView(e)->document(), &all, 0, &style, &same);
        EXPECT_NE(style.attr[0], 0) << "element " << e << " bold";
        EXPECT_EQ(textView(e)->undoKind(), 0);
    }
    // A click into an item leaves the mode.
    click(*textView(1), 2, 2);
    EXPECT_FALSE(page->wholeQuestionMode());
    EXPECT_FALSE(textView(kStem)->wholeSelected());
    EXPECT_EQ(page->currentItemView(), textView(1));
    EXPECT_EQ(text(1), answerBefore);
}

TEST_F(VellumViewTest, ControlTabAndKeypadEnterMoveOn) {
    fillBank(8, 1);
    open(1);
    // The tab character comes along with the key, as it would from a keyboard, so the search for
    // '\t' below really shows that it was held back.
    press(kVkTab | kKeyControl, "\t");
    EXPECT_EQ(page->currentItemView(), textView(1));
    press(kVkTab | kKeyControl | kKeyShift, "\t");
    EXPECT_EQ(page->currentItemView(), textView(kStem));
    EXPECT_EQ(text(kStem).find('\t'), std::string::npos) << "Control+Tab types nothing";
    // Enter on the numeric pad stores the question and steps to the next.
    type("New ");
    // The character "\x03" is what marks this Return as the one on the numeric pad.
    press(kVkReturn, "\x03");
    EXPECT_EQ(page->number(), 2);
    // Read back from the bank through a separate question object, so the text can be found only if
    // the page really stored it.
    QWquestion stored(bank.get());
    ASSERT_TRUE(stored.loadQuestion(1));
    stored.layoutQuestion(1, kLayoutStoredAnswer, nullptr);
    std::string all;
    stored.writeText(kPartAll, all, 0);
    EXPECT_NE(all.find("New "), std::string::npos);
    press(kVkReturn | kKeyShift, "\x03");
    EXPECT_EQ(page->number(), 1) << "back with Shift";
}

}  // namespace
