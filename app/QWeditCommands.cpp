// The editors' menu commands: the Edit and Question menus as they open
// (their items follow the active editor), the Font menu's faces, the Go To
// command and the Table menu's dialogs on the text item that has the caret.
#include "app/QWAppView.h"
#include "app/QWeditView.h"
#include "content/QWVellumView.h"
#include "content/QWtableDialogs.h"
#include "platform/gui/GkLive.h"
#include "resources/GkMenus.h"
#include "resources/GkNamedCallback.h"

namespace {

const GkNamedCallback gEditSelected("QWAppView", "mEditSelected", GkMember(&QWAppView::mEditSelected));
const GkNamedCallback gQuestSelected("QWAppView", "mQuestSelected", GkMember(&QWAppView::mQuestSelected));
const GkNamedCallback gQuestFont("QWAppView", "mQuestFont", GkMember(&QWAppView::mQuestFont));
const GkNamedCallback gInsertTable("QWAppView", "mTableInsertTable", GkMember(&QWAppView::mTableInsertTable));
const GkNamedCallback gIndents("QWAppView", "mTableIndents", GkMember(&QWAppView::mTableIndents));
const GkNamedCallback gColFormat("QWAppView", "mTableColFormat", GkMember(&QWAppView::mTableColFormat));

// The text item of the active editor, null when the caret is elsewhere.
QWVellumView* currentText(const QWAppView& app) {
    QWeditView* e = app.activeEditor();
    return e != nullptr ? dynamic_cast<QWVellumView*>(e->currentItemView()) : nullptr;
}

// Question > Go To... (the navigation dialogs bind it).
constexpr int32_t kGoToCommand = 370;

}  // namespace

bool QWAppView::mEditSelected(GkObject* sender) {
    auto* menu = gkCast<GkPopupMenu>(sender);
    if (menu != nullptr && activeEditor_ != nullptr) activeEditor_->updateEditMenu(*menu);
    return true;
}

bool QWAppView::mQuestSelected(GkObject* sender) {
    auto* menu = gkCast<GkPopupMenu>(sender);
    if (menu == nullptr || activeEditor_ == nullptr) return true;
    activeEditor_->setupItemMenu(*menu);
    activeEditor_->updateQuestionMenu(*menu);
    return true;
}

bool QWAppView::mQuestFont(GkObject* sender) {
    auto* item = gkCast<GkMenuItem>(sender);
    if (item != nullptr && activeEditor_ != nullptr) activeEditor_->applyFont(item->text());
    return true;
}

void QWAppView::goToItemNumber(QWeditView&) {
    GkMenu* bar = menuBar();
    GkMenuItem* item = bar != nullptr ? bar->findItem(kGoToCommand) : nullptr;
    if (item != nullptr && item->callback().member) item->fire();
}
bool QWAppView::mTableInsertTable(GkObject*) {
    if (QWVellumView* v = currentText(*this)) insertTableDlg dialog(*v, this);
    return true;
}

bool QWAppView::mTableIndents(GkObject*) {
    QWVellumView* v = currentText(*this);
    if (v != nullptr && v->inTable()) tableIndentsDlg dialog(*v, this);
    return true;
}

bool QWAppView::mTableColFormat(GkObject*) {
    QWVellumView* v = currentText(*this);
    if (v != nullptr && v->inTable()) tableColFormatDlg dialog(*v, this);
    return true;
}
