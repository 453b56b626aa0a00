// The editors' menu commands: the Font menu's faces, Go To, Scale Picture
// and the Table menu's dialogs on the text item that has the caret.
#include "app/QWAppView.h"
#include "app/QWeditFigureView.h"
#include "app/QWeditView.h"
#include "app/goToFigDlg.h"
#include "app/goToQnumDlg.h"
#include "app/scaleGraphicDlg.h"
#include "bank/QWelementTable.h"
#include "content/QWVellumView.h"
#include "content/QWinsetPage.h"
#include "content/QWtableDialogs.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "resources/GkMenus.h"
#include "resources/GkNamedCallback.h"
#include "resources/QWmenuCommands.h"
#include "richtext/core/vlGlobals.h"

namespace {

const GkNamedCallback gFontItemChosen("QWAppView", "fontItemChosen", GkMember(&QWAppView::fontItemChosen));
const GkNamedCallback gInsertTable("QWAppView", "mTableInsertTable", GkMember(&QWAppView::mTableInsertTable));
const GkNamedCallback gIndents("QWAppView", "mTableIndents", GkMember(&QWAppView::mTableIndents));
const GkNamedCallback gColFormat("QWAppView", "mTableColFormat", GkMember(&QWAppView::mTableColFormat));
const GkNamedCallback gGoTo("QWAppView", "mQuestGoToQnum", GkMember(&QWAppView::mQuestGoToQnum));
const GkNamedCallback gScale("QWAppView", "mQuestScaleGraphic", GkMember(&QWAppView::mQuestScaleGraphic));

// The text item of the active editor, null when the caret is elsewhere.
QWVellumView* currentText(const QWAppView& app) {
    QWeditView* e = app.activeEditor();
    return e != nullptr ? dynamic_cast<QWVellumView*>(e->currentItemView()) : nullptr;
}

}  // namespace

// Only a text item (or the whole question) takes a face.
bool QWAppView::fontItemChosen(GkObject* sender) {
    auto* item = gkCast<GkMenuItem>(sender);
    if (item == nullptr || activeEditor_ == nullptr) return true;
    if (!activeEditor_->wholeQuestionMode() && activeEditor_->currentItemKind() != kPieceRichText) return true;
    activeEditor_->applyFont(item->text());
    return true;
}

void QWAppView::goToItemNumber(QWeditView&) {
    GkMenu* bar = menuBar();
    GkMenuItem* item = bar != nullptr ? bar->findItem(kCmdQuestionGoToQuestion) : nullptr;
    if (item != nullptr && item->callback().member) item->fire();
}

bool QWAppView::mQuestGoToQnum(GkObject*) {
    if (!bank_.isOpen()) return true;
    if (activeEditor_ != nullptr && activeEditor_ == figureEditor()) {
        if (commitEditors(kCommitFigure)) goToFigDlg(*this).run();
        return true;
    }
    if (questionEditor() == nullptr || !commitEditors(kCommitQuestion | kCommitKeepItem)) return true;
    goToQnumDlg(*this).run();
    return true;
}

bool QWAppView::mQuestScaleGraphic(GkObject*) {
    if (activeEditor_ == nullptr) return true;
    const int kind = activeEditor_->currentItemKind();
    if (QWpieceIsPicture(kind)) scaleGraphicDlg(*activeEditor_).run();
    return true;
}
bool QWAppView::mTableInsertTable(GkObject*) {
    if (QWVellumView* v = currentText(*this)) insertTableDlg(*v, *this, this).run();
    return true;
}

bool QWAppView::mTableIndents(GkObject*) {
    QWVellumView* v = currentText(*this);
    if (v != nullptr && v->inTable()) tableIndentsDlg(*v, *this, this).run();
    return true;
}

bool QWAppView::mTableColFormat(GkObject*) {
    QWVellumView* v = currentText(*this);
    if (v != nullptr && v->inTable()) tableColFormatDlg(*v, *this, this).run();
    return true;
}

// ---- rows, columns and borders of the table that has the caret ----

namespace {

const GkNamedCallback gInsertRow("QWAppView", "mTableInsertRow", GkMember(&QWAppView::mTableInsertRow));
const GkNamedCallback gDeleteRow("QWAppView", "mTableDeleteRow", GkMember(&QWAppView::mTableDeleteRow));
const GkNamedCallback gInsertCol("QWAppView", "mTableInsertCol", GkMember(&QWAppView::mTableInsertCol));
const GkNamedCallback gDeleteCol("QWAppView", "mTableDeleteCol", GkMember(&QWAppView::mTableDeleteCol));
const GkNamedCallback gAlignCol("QWAppView", "mTableAlignCol", GkMember(&QWAppView::mTableAlignCol));
const GkNamedCallback gShowBorders("QWAppView", "mTableShowBorders", GkMember(&QWAppView::mTableShowBorders));

// The engine's table-border display word: shown grid lines, or none.
constexpr uint32_t kBordersShown = 0x11111111;
constexpr int kColumnAlignments = 4;

QWVellumView* caretTable(const QWAppView& app) {
    QWVellumView* v = currentText(app);
    return v != nullptr && v->inTable() ? v : nullptr;
}

// Alt held: the new row or column goes before the caret's.
QWVellumView::TablePlace placeByAlt() {
    return (gkHeldModifiers() & kKeyAlt) != 0 ? QWVellumView::TablePlace::Before : QWVellumView::TablePlace::After;
}

}  // namespace

bool QWAppView::mTableInsertRow(GkObject*) {
    if (QWVellumView* v = caretTable(*this)) v->insertTableRow(placeByAlt());
    return true;
}

bool QWAppView::mTableDeleteRow(GkObject*) {
    if (QWVellumView* v = caretTable(*this)) v->deleteTableRow();
    return true;
}

bool QWAppView::mTableInsertCol(GkObject*) {
    if (QWVellumView* v = caretTable(*this)) v->insertTableColumn(placeByAlt());
    return true;
}

bool QWAppView::mTableDeleteCol(GkObject*) {
    if (QWVellumView* v = caretTable(*this)) v->deleteTableColumn();
    return true;
}

bool QWAppView::mTableAlignCol(GkObject* sender) {
    auto* item = gkCast<GkMenuItem>(sender);
    QWVellumView* v = caretTable(*this);
    if (item == nullptr || v == nullptr || item->tag() < 0 || item->tag() >= kColumnAlignments) return true;
    v->setTableColumnAlignment(item->tag());
    return true;
}

// The item is stored first, since showing it again reads it from the store;
// when the user keeps it unstored the borders stay as they are.
bool QWAppView::mTableShowBorders(GkObject*) {
    if (activeEditor_ == nullptr || !activeEditor_->checkSave(QWeditView::kAsk)) return true;
    vlMainGlobals.gridBorder = vlMainGlobals.gridBorder != 0 ? 0 : kBordersShown;
    activeEditor_->loadItem(kLoadReload);
    return true;
}
