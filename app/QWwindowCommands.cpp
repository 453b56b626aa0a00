// The Window and Test menus' commands that open the child windows, and what
// the open test asks of the header editors and the menus.
#include "app/QWAppView.h"
#include "app/QWeditFigureView.h"
#include "app/QWeditHeaderView.h"
#include "app/QWeditQuestView.h"
#include "app/QWeditView.h"
#include "platform/gui/GkLive.h"
#include "resources/GkMenus.h"
#include "resources/GkNamedCallback.h"
#include "resources/QWprogramResources.h"
#include "selection/QWtest.h"
#include "selection/QWtocView.h"

namespace {

const GkNamedCallback gToc("QWAppView", "mWindTOC", GkMember(&QWAppView::mWindTOC));
const GkNamedCallback gSelectQs("QWAppView", "mWindSelectQs", GkMember(&QWAppView::mWindSelectQs));
const GkNamedCallback gTile("QWAppView", "mWindTile", GkMember(&QWAppView::mWindTile));
const GkNamedCallback gSaveArrangement("QWAppView", "mWindSaveWinArrange", GkMember(&QWAppView::mWindSaveWinArrange));
const GkNamedCallback gEditQs("QWAppView", "mWindEditQs", GkMember(&QWAppView::mWindEditQs));
const GkNamedCallback gEditFigures("QWAppView", "mWindEditFigures", GkMember(&QWAppView::mWindEditFigures));
const GkNamedCallback gPageHeader1("QWAppView", "mTestPageHeader1", GkMember(&QWAppView::mTestPageHeader1));
const GkNamedCallback gPageHeader2("QWAppView", "mTestPageHeader2", GkMember(&QWAppView::mTestPageHeader2));
const GkNamedCallback gSectionHeader("QWAppView", "mTestSectionHeader", GkMember(&QWAppView::mTestSectionHeader));
const GkNamedCallback gAnswerSheetHeader("QWAppView", "mTestStuAnsSheetHeader",
                                         GkMember(&QWAppView::mTestStuAnsSheetHeader));

// The test's two menus stand at these places of the menu bar.
constexpr size_t kTestMenuPlace = 4;
// File, Edit, Chapter, Question, Table, Window and Help.
constexpr size_t kMainMenuEntries = 7;

}  // namespace

bool QWAppView::mWindTOC(GkObject*) {
    openChildWindow(kWindowTableOfContents);
    return true;
}

bool QWAppView::mWindSelectQs(GkObject*) {
    openChildWindow(kWindowChapterGrid);
    return true;
}

bool QWAppView::mWindEditQs(GkObject*) {
    openChildWindow(kWindowQuestionEditor);
    return true;
}

bool QWAppView::mWindEditFigures(GkObject*) {
    openChildWindow(kWindowFigureEditor);
    return true;
}

bool QWAppView::mTestPageHeader1(GkObject*) {
    openChildWindow(kWindowPageHeader1);
    return true;
}

bool QWAppView::mTestPageHeader2(GkObject*) {
    openChildWindow(kWindowPageHeader2);
    return true;
}

bool QWAppView::mTestSectionHeader(GkObject*) {
    openChildWindow(kWindowSectionHeader);
    return true;
}

bool QWAppView::mTestStuAnsSheetHeader(GkObject*) {
    openChildWindow(kWindowAnswerSheetHeader);
    return true;
}

void QWAppView::chapterChanged() {
    if (QWeditFigureView* f = figureEditor()) f->refreshLinkedQuestions();
    // The chapter's tiles and counts are drawn again from the bank.
    reloadChapterGrid();
    if (QWtocView* toc = tocWindow()) toc->refreshChapter(-1);
}

// ---- what the chapter views ask of the editors ----

namespace {
int editorKindOf(QWitemKind kind) {
    return kind == QWitemKind::Figure ? QWeditView::kFigureEditor : QWeditView::kQuestionEditor;
}
}  // namespace

void QWAppView::showInEditor(QWitemKind kind, int number) {
    QWeditView* e = editorWindow(editorKindOf(kind));
    if (e == nullptr || e->itemNumber() == number) return;
    // The grid's current tile may be the other editor's item: this editor's
    // changes are asked about before another item replaces them.
    if (!e->checkSave(QWeditView::kAsk)) return;
    e->loadItem(number);
}

bool QWAppView::commitShownItem(QWitemKind kind, int number) {
    QWeditView* e = editorWindow(editorKindOf(kind));
    if (e == nullptr || e->itemNumber() != number) return true;
    return e->checkSave(QWeditView::kAsk);
}

// ---- what the open test asks ----

void QWAppView::insertTestMenus(GkMenu& testMenu) {
    GkMenu* bar = menuBar();
    if (bar == nullptr) return;
    for (size_t i = 0; testMenu.entryCount() > 0; ++i) bar->insertEntry(kTestMenuPlace + i, testMenu.removeEntry(0));
    bindMenuHandlers(*bar);
    gk::syncMenu(*bar);
}

void QWAppView::removeTestMenus(GkMenu& testMenu) {
    GkMenu* bar = menuBar();
    if (bar == nullptr) return;
    // The two pop-ups standing at places 4 and 5 go back to the test.
    if (bar->entryCount() < kMainMenuEntries + 2) return;
    for (int i = 0; i < 2; ++i) testMenu.insertEntry(testMenu.entryCount(), bar->removeEntry(kTestMenuPlace));
    gk::syncMenu(*bar);
}

void QWAppView::testMenuChanged(GkMenu&) {
    GkMenu* bar = menuBar();
    if (bar == nullptr) return;
    // New section items run on this frame too.
    bindMenuHandlers(*bar);
    gk::syncMenu(*bar);
}

GkPopupMenu* QWAppView::testItemsMenu(GkMenu& testMenu) {
    GkMenu* bar = menuBar();
    if (bar != nullptr && testMenu.entryCount() == 0 && bar->entryCount() >= kMainMenuEntries + 2)
        return bar->popup(kTestMenuPlace);
    return testMenu.popup(0);
}

bool QWAppView::closeHeaderWindow(HeaderWindow window) {
    QWeditView* e = editorWindow(window);
    if (e == nullptr) return true;
    return e->close();
}

void QWAppView::reloadHeaderWindow(HeaderWindow window, int code) {
    if (QWeditView* e = editorWindow(window)) e->loadItem(code);
}

void QWAppView::retitleHeaderWindow(HeaderWindow window) {
    if (QWeditView* e = editorWindow(window)) e->updateTitle();
}

void QWAppView::refreshInTestBox() {
    if (QWeditQuestView* q = questionEditor()) q->updateInTestBox();
}
