// The editor windows as the frame keeps them: opening one per kind,
// forgetting one that closes, the Window and Test menus' commands that open
// them, and what the open test asks of the header editors and the menus.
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

namespace {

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

QWeditView* QWAppView::editorWindow(int kind) const {
    return kind >= 0 && kind < static_cast<int>(editors_.size()) ? editors_[static_cast<size_t>(kind)] : nullptr;
}

QWeditQuestView* QWAppView::questionEditor() const {
    return static_cast<QWeditQuestView*>(editorWindow(QWeditView::kQuestionEditor));
}

QWeditFigureView* QWAppView::figureEditor() const {
    return static_cast<QWeditFigureView*>(editorWindow(QWeditView::kFigureEditor));
}

QWeditView* QWAppView::openEditor(int kind) {
    if (kind < QWeditView::kQuestionEditor || kind > QWeditView::kAnswerSheetHeader || !bank_.isOpen()) return nullptr;
    if (kind >= QWeditView::kPageHeader1 && !test_) return nullptr;
    QWeditView* editor = editorWindow(kind);
    if (editor == nullptr) {
        if (kind == QWeditView::kQuestionEditor)
            editor = mdiClient().open<QWeditQuestView>(*this);
        else if (kind == QWeditView::kFigureEditor)
            editor = mdiClient().open<QWeditFigureView>(*this);
        else
            editor = mdiClient().open<QWeditHeaderView>(*this, kind);
        editors_[static_cast<size_t>(kind)] = editor;
        if (kind <= QWeditView::kFigureEditor)
            editor->loadItem(kind == QWeditView::kQuestionEditor && bank_.header.layout.startAtLastQuestion != 0 ? -1
                                                                                                                  : 0);
    }
    editor->activate();
    if (activeEditor_ != editor) editor->activated();
    return editor;
}

void QWAppView::editorWindowClosed(QWeditView* editor) {
    for (QWeditView*& e : editors_)
        if (e == editor) e = nullptr;
    if (activeEditor_ == editor) activeEditor_ = nullptr;
}

bool QWAppView::mWindEditQs(GkObject*) {
    openEditor(QWeditView::kQuestionEditor);
    return true;
}

bool QWAppView::mWindEditFigures(GkObject*) {
    openEditor(QWeditView::kFigureEditor);
    return true;
}

bool QWAppView::mTestPageHeader1(GkObject*) {
    openEditor(QWeditView::kPageHeader1);
    return true;
}

bool QWAppView::mTestPageHeader2(GkObject*) {
    openEditor(QWeditView::kPageHeader2);
    return true;
}

bool QWAppView::mTestSectionHeader(GkObject*) {
    openEditor(QWeditView::kSectionHeader);
    return true;
}

bool QWAppView::mTestStuAnsSheetHeader(GkObject*) {
    openEditor(QWeditView::kAnswerSheetHeader);
    return true;
}

void QWAppView::chapterChanged() {
    if (QWeditFigureView* f = figureEditor()) f->refreshLinkedQuestions();
}

// ---- what the chapter views ask of the editors ----

namespace {
int editorKindOf(QWitemKind kind) {
    return kind == QWitemKind::Figure ? QWeditView::kFigureEditor : QWeditView::kQuestionEditor;
}
}  // namespace

void QWAppView::showInEditor(QWitemKind kind, int number) {
    QWeditView* e = editorWindow(editorKindOf(kind));
    if (e != nullptr && e->itemNumber() != number) e->loadItem(number);
}

bool QWAppView::commitShownItem(QWitemKind kind, int number) {
    QWeditView* e = editorWindow(editorKindOf(kind));
    if (e == nullptr || e->itemNumber() != number) return true;
    return e->checkSave(QWeditView::kAsk);
}

// ---- what the open test asks ----

void QWAppView::goToChapter(int position, int) {
    if (position >= 0 && position < bank_.chapterCount) bank_.readChapter(position);
    // The editors follow the chapter (the chapter views join them later).
    for (int kind : {QWeditView::kQuestionEditor, QWeditView::kFigureEditor})
        if (QWeditView* e = editorWindow(kind)) {
            if (auto* q = dynamic_cast<QWeditQuestView*>(e)) q->fillFigureCombo();
            e->loadItem(0);
        }
}

void QWAppView::updateToolBar() {
    if (GkToolBar* bar = toolBar()) gk::invalidate(*bar);
}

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
    if (GkMenu* bar = menuBar()) gk::syncMenu(*bar);
}

bool QWAppView::closeHeaderWindow(HeaderWindow window) {
    QWeditView* e = editorWindow(window);
    if (e == nullptr) return true;
    return e->close();
}

void QWAppView::reloadHeaderWindow(HeaderWindow window, int code) {
    if (QWeditView* e = editorWindow(window)) e->loadItem(code);
}

void QWAppView::refreshChapterViews(QWviewChapters, QWviewUpdate) { refreshInTestBox(); }

void QWAppView::refreshStrips() {}

void QWAppView::refreshInTestBox() {
    if (QWeditQuestView* q = questionEditor()) q->updateInTestBox();
}
