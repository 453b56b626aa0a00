/*
 * Shows one question or figure of a sample bank on an editing page in a real window, posts keys
 * and mouse actions to it, and reads back the text and selection that result. The base fixture
 * supplies the engine and the bank. A test calls fillBank and then open before it uses the
 * lookups, which go through the page. The input helpers drain the event queue before they return,
 * so a result can be checked straight after them.
 */
#include "tests/content/QWeditPageFixture.h"

#include "bank/QWqBank.h"
#include "content/QWVellumView.h"
#include "content/QWclipboard.h"
#include "content/QWfontMenu.h"
#include "content/QWgraphicView.h"
#include "content/QWquestion.h"
#include "content/QWsampleFill.h"
#include "platform/draw/QWdrawWindow.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "system/QWsysText.h"
#include "resources/GkMenus.h"
#include "resources/GkRscArchiver.h"
#include "resources/QWprogramResources.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTextEdit.h"

void EditPageTest::SetUp() {
    ContentTest::SetUp();
    gk::start();
    // Fixed metrics, so that the layout of the page does not follow the machine the test runs on.
    metrics.setScreenResolution(96);
    metrics.setPrinterPage(0, 0, {}, 0);
    window = std::make_unique<GkPopupWindow>();
    window->frame().set(0, 0, kPageWidth, kPageHeight);
    ASSERT_TRUE(gk::realize(*window));
    gk::show(*window);
}

void EditPageTest::TearDown() {
    // The page was built on the window, the bank and perhaps the menu bar, so it goes before all
    // three; the bank goes last, in the base TearDown.
    page.reset();
    window.reset();
    menuBar.reset();
    qwdraw::destroyCaret();
    // What the clipboard manager holds was made by the engine that stops now.
    QWclipboard::instance().clear();
    ContentTest::TearDown();
}

void EditPageTest::fillBank(int questions, int figures) {
    bank = std::make_unique<QWqBank>(nullptr);
    path = dir.file("bank.1");
    QWfillOptions options;
    options.chapters = 1;
    options.questions = questions;
    options.figures = figures;
    std::string problem;
    ASSERT_TRUE(QWcreateSampleBank(*bank, path, options, &problem)) << problem;
    // The sample bank has one chapter, so position 0 is the one the questions and figures are in.
    bank->readChapter(0);
}

void EditPageTest::open(int number, QWeditPage::ItemKind kind) {
    // The old page is destroyed before the new one is built; a plain assignment would build the
    // new one first and have both in the window for a moment.
    page.reset();
    page = std::make_unique<QWeditPage>(*window, GkRectangle::fromSize(0, 0, kPageWidth, kPageHeight), *bank, metrics);
    if (menuBar) page->setMenuBar(menuBar.get());
    ASSERT_TRUE(page->show(kind, number));
    settle();
}

GkMenu& EditPageTest::useMenuBar() {
    GkRscArchiver ar;
    EXPECT_TRUE(ar.open(GkArchiver::kRead, std::string(QW_BINARY_DIR) + "/app/QW630.vrf"));
    menuBar = gkCast<GkMenu>(ar.getResource("MainMenu", &GkMenu::staticClass()));
    ar.close();
    EXPECT_NE(menuBar, nullptr);
    QWnumberMainMenu(*menuBar);
    QWfillFontMenu(*menuBar->popup(kMenuQuestion)->popup(11), window.get());
    // The menu bar can be made before or after the page: a page already open is bound here, a
    // later one in open.
    if (page) page->setMenuBar(menuBar.get());
    return *menuBar;
}

// Gives null for an element or item that does not exist, and the casts in textView and pictureView
// pass that null on.
QWitemView* EditPageTest::view(int element, int item) const {
    QWqElement* e = page->question()->getElement(element);
    QWqItem* it = e != nullptr ? e->getItem(item) : nullptr;
    return it != nullptr ? it->view() : nullptr;
}

QWVellumView* EditPageTest::textView(int element, int item) const {
    return dynamic_cast<QWVellumView*>(view(element, item));
}

QWgraphicView* EditPageTest::pictureView(int element, int item) const {
    return dynamic_cast<QWgraphicView*>(view(element, item));
}

std::string EditPageTest::text(int element, int item) const {
    QWVellumView* v = textView(element, item);
    if (v == nullptr) return "<no text>";
    // Typed characters may still be waiting in the type-ahead, so they are put into the document
    // before it is read.
    vlFlushTyping(v->document());
    return textOf(v->document());
}

std::pair<int32_t, int32_t> EditPageTest::selection() const {
    auto* v = dynamic_cast<QWVellumView*>(page->currentItemView());
    // -1, -1 is what a caller gets when the current item is not text; it cannot be taken for a
    // caret at 0.
    int32_t lo = -1, hi = -1;
    if (v != nullptr) {
        vlFlushTyping(v->document());
        vlGetSelection(v->document(), &lo, &hi);
    }
    return {lo, hi};
}

void EditPageTest::settle() {
    for (int i = 0; i < 4; ++i) GkNotifier::notifier().dispatchPending();
}

// Each byte is one character of the single-byte set and is turned into UTF-8 for the key event.
// Return and Tab need their key codes as well as their text. The keys are posted together and the
// queue is drained once at the end.
void EditPageTest::type(const std::string& bytes) {
    for (char c : bytes) {
        GkWindow* target = gk::focusWindow();
        ASSERT_NE(target, nullptr) << "nothing has the focus";
        if (c == '\r')
            gk::postKey(*target, kVkReturn, "\r");
        else if (c == '\t')
            gk::postKey(*target, kVkTab, "\t");
        else
            gk::postKey(*target, 0, qwsys::ansiToUtf8(std::string(1, c)));
    }
    settle();
}

void EditPageTest::press(int code, const std::string& typed) {
    GkWindow* target = gk::focusWindow();
    ASSERT_NE(target, nullptr) << "nothing has the focus";
    gk::postKey(*target, code, typed);
    settle();
}

void EditPageTest::click(GkWindow& w, int x, int y, int modifiers) {
    gk::postMouse(w, gk::MouseAction::Down, GkPoint{x, y}, modifiers);
    gk::postMouse(w, gk::MouseAction::Up, GkPoint{x, y}, modifiers);
    settle();
}

void EditPageTest::doubleClick(GkWindow& w, int x, int y) {
    gk::postMouse(w, gk::MouseAction::Down, GkPoint{x, y});
    gk::postMouse(w, gk::MouseAction::Up, GkPoint{x, y});
    // The second press arrives as a double click, not as another button-down, and still has its
    // own release.
    gk::postMouse(w, gk::MouseAction::DoubleClick, GkPoint{x, y});
    gk::postMouse(w, gk::MouseAction::Up, GkPoint{x, y});
    settle();
}
