/*
 * Ties a child window on the editor's page to one question item and passes its events and Edit
 * commands on to virtual handlers. Mouse, key and focus events go through inScope, which answers
 * for a passive view itself and otherwise runs the handler inside the box's scope. While bound,
 * the Edit menu items point at the view, so both detach and the destructor unbind them. After
 * detach the item and question pointers are null, and the methods here that use them do nothing or
 * return a neutral value.
 */
#include "content/QWitemView.h"

#include <utility>

#include "content/QWinsetPage.h"
#include "content/QWqItem.h"
#include "content/QWquestion.h"
#include "content/QWvlInsetBox.h"
#include "platform/gui/GkAlert.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "resources/GkMenus.h"
#include "resources/QWmenuCommands.h"

GK_DEFINE_CLASS(QWitemView, GkView)

QWitemView::QWitemView(QWqItem& item, QWvlInsetBox* box, QWitemEditor* editor, QWqBank* bank, QWquestion* question)
    : bank_(bank), editor_(editor), item_(&item), question_(question), box_(box), pieceKind_(item.pieceKind()) {
    if (question != nullptr) {
        originX_ = question->originX();
        originY_ = question->originY();
    }
    // The frame stays empty until place() gives it the item's rectangle.
    frame().set(0, 0, 0, 0);
    setArchivable(false);
}

// Unbinding reaches the menu bar through the editor, so a view that is still bound must be
// destroyed before its editor.
QWitemView::~QWitemView() {
    unbindEditCommands();
    if (gk::realized(*this) && gk::hasMouseCapture(*this)) gk::captureMouse(*this, false);
}

int QWitemView::elementIndex() const { return item_ != nullptr ? item_->elementIndex() : -1; }

int QWitemView::itemIndex() const { return item_ != nullptr ? item_->indexInElement() : -1; }

void QWitemView::markChanged() {
    if (question_ != nullptr && item_ != nullptr) question_->markItemChanged(elementIndex(), itemIndex());
}

// A detached view answers 1000, which is full size.
void QWitemView::getScale(int16_t& x, int16_t& y) const {
    x = item_ != nullptr ? item_->scaleX() : 1000;
    y = item_ != nullptr ? item_->scaleY() : 1000;
}

void QWitemView::setScale(int16_t x, int16_t y) {
    if (item_ == nullptr) return;
    item_->setScales(x, y);
    markChanged();
    // Comes last, so that the item already holds the new scales when the editor lays the page out.
    if (editor_ != nullptr) editor_->loadItem(kLoadRelayout);
}

void QWitemView::takeFocus() {
    if (gk::realized(*this)) gk::setFocus(*this);
}

void QWitemView::makeCurrent() {
    if (editor_ != nullptr) editor_->setCurrentItemView(this);
}

GkRectangle QWitemView::pageFrame() const {
    if (item_ == nullptr) return {};
    // A picture's view spans its element, so that clicks beside the picture
    // reach it; text fills its element anyway.
    const int32_t width = pieceKind_ == kPieceRichText ? item_->width() : item_->elementWidth();
    return GkRectangle::fromSize(item_->x(), item_->y(), width, item_->height());
}

// An item at y 300 on a page scrolled down by 120 gets its window at y 180. Before the window is
// realized nothing happens, so an earlier call has to be repeated.
void QWitemView::place() {
    if (item_ == nullptr || !gk::realized(*this)) return;
    GkRectangle r = pageFrame();
    if (box_ != nullptr) r.offset(-box_->scrollX(), -box_->scrollY());
    frame().set(r.left, r.top, r.width(), r.height());
    gk::setFrame(*this, r);
    gk::show(*this);
}

// editor_ and box_ are kept, so the view does not turn passive: events can still reach its
// handlers, which must allow for a null item.
void QWitemView::detach() {
    if (gk::realized(*this)) {
        if (gk::hasMouseCapture(*this)) gk::captureMouse(*this, false);
        gk::hide(*this);
    }
    unbindEditCommands();
    item_ = nullptr;
    question_ = nullptr;
}

// ---- window events ----

template <typename Handler>
bool QWitemView::inScope(bool ifPassive, Handler&& handler) {
    // The focus events pass false, so a passive view reports them as not handled, unlike mouse and
    // keys.
    if (passive()) return ifPassive;
    // The scope may end this view's life (its handler took its item off the
    // page): nothing of the view is touched after it.
    QWvlInsetBox::HandlerScope scope(box_);
    // The result is worked out before the scope's destructor runs, so returning it needs nothing
    // from the view.
    return handler();
}

bool QWitemView::mouseDown(const GkPoint& where, int modifiers) {
    return inScope(true, [&] { return onMouseDown(where, modifiers); });
}

bool QWitemView::mouseDblClk(const GkPoint& where, int modifiers) {
    return inScope(true, [&] { return onMouseDblClk(where, modifiers); });
}

bool QWitemView::mouseMove(const GkPoint& where, int modifiers) {
    return inScope(true, [&] { return onMouseMove(where, modifiers); });
}

bool QWitemView::mouseUp(const GkPoint& where, int modifiers) {
    return inScope(true, [&] { return onMouseUp(where, modifiers); });
}

bool QWitemView::key(int code, int character) {
    return inScope(true, [&] { return onKey(code, character); });
}

bool QWitemView::givenFocus() {
    return inScope(false, [&] { return onGivenFocus(); });
}

bool QWitemView::lostFocus() {
    return inScope(false, [&] { return onLostFocus(); });
}

// ---- the Edit menu ----

void QWitemView::bindEditCommands(EditUndo undoItem) {
    GkMenu* bar = editor_ != nullptr ? editor_->menuBar() : nullptr;
    if (bar == nullptr) return;
    using Handler = bool (QWitemView::*)(GkObject*);
    const std::pair<int32_t, Handler> bindings[] = {{kCmdEditCantUndo, &QWitemView::undoCommand},
                                                    {kCmdEditCut, &QWitemView::cutCommand},
                                                    {kCmdEditCopy, &QWitemView::copyCommand},
                                                    {kCmdEditClear, &QWitemView::clearCommand}};
    for (const auto& [command, handler] : bindings) {
        // With Left, the Undo item keeps the client and callback it had.
        if (command == kCmdEditCantUndo && undoItem == EditUndo::Left) continue;
        GkMenuItem* item = bar->findItem(command);
        if (item == nullptr) continue;
        // Replaces the client of a view bound earlier; when that view unbinds, it finds another
        // client and leaves the item alone.
        item->setClient(this);
        item->callback().set(GkMember(handler));
    }
    boundToEditMenu_ = true;
}

void QWitemView::unbindEditCommands() {
    if (!boundToEditMenu_) return;
    // Once this is cleared, a second call, such as the destructor's after detach, returns without
    // reaching for the editor.
    boundToEditMenu_ = false;
    GkMenu* bar = editor_ != nullptr ? editor_->menuBar() : nullptr;
    if (bar == nullptr) return;
    // Only the items still bound here: another view may have taken them.
    for (int32_t command : {kCmdEditCantUndo, kCmdEditCut, kCmdEditCopy, kCmdEditClear}) {
        GkMenuItem* item = bar->findItem(command);
        if (item == nullptr || item->client() != this) continue;
        item->setClient(nullptr);
        item->callback().clear();
    }
}

// wholeSelected_ is read but not reset here.
void QWitemView::leaveWholeSelection() {
    if (wholeSelected_ && editor_ != nullptr) editor_->setWholeQuestionMode(false);
}

// The order of the tests matters: keypad Enter comes first and so still stores in whole-question
// mode, while Control+Tab comes after that mode's test and only beeps there.
bool QWitemView::itemKey(int code, int character) {
    if (editor_ == nullptr) return false;
    const int vk = code & kKeyCodeMask;
    const bool shift = (code & kKeyShift) != 0;
    const bool control = (code & kKeyControl) != 0;
    // Character 3 tells keypad Enter from the main Return key, which goes on to the tests below.
    if (vk == kVkReturn && character == 3) {
        editor_->saveAndStep(shift || control);
        return true;
    }
    if (editor_->wholeQuestionMode()) {
        if (vk == kVkDelete || vk == kVkBack)
            editor_->deleteItem();
        else
            GkMessageBeep();
        // Reported as taken even after a beep, so that the caller does not apply the key to a
        // single item.
        return true;
    }
    if (vk == kVkTab && control) {
        // The caret is hidden while this view is still the current one, since nextField makes
        // another item current.
        hideCaret();
        editor_->nextField(shift);
        if (box_ != nullptr) box_->updateScrollRanges(QWvlInsetBox::ScrollUpdate::AfterEdit);
        return true;
    }
    return false;
}

bool QWitemView::undoCommand(GkObject*) {
    undo();
    return true;
}

// Returns true whether or not cut() removed anything, so the command counts as handled either way.
bool QWitemView::cutCommand(GkObject*) {
    cut();
    return true;
}

bool QWitemView::copyCommand(GkObject*) {
    copy();
    return true;
}

bool QWitemView::clearCommand(GkObject*) {
    clear();
    return true;
}
