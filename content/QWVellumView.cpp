/*
 * Edits one rich text item of a question in place, on a text engine document that attachToItem
 * makes over the view's surface and detach lets go. Mouse, key, clipboard, format and table
 * commands become engine calls run through guarded, which skips them without a document and
 * catches engine errors. An undoable edit follows a fixed order: read the height, prepare the undo
 * record, flush waiting typing, change the text, then let afterChange reflow the question or
 * scroll to the caret. One pending undo record, the drag flags and the whole-item selection flag
 * are the state these paths share.
 */
#include "content/QWVellumView.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "content/QWclipboard.h"
#include "content/QWdocView.h"
#include "content/QWqElement.h"
#include "content/QWqItem.h"
#include "content/QWquestion.h"
#include "content/QWtextFormat.h"
#include "content/QWvlInsetBox.h"
#include "dialogs/QWcolorPicker.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "resources/GkMenus.h"
#include "resources/QWprogramResources.h"
#include "resources/QWquestionMenu.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlClipboard.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTable.h"
#include "richtext/display/vlTextEdit.h"
#include "richtext/display/vlUndo.h"

GK_DEFINE_CLASS(QWVellumView, QWitemView)

namespace {

// Caret verbs of vlSetCaret.
constexpr int16_t kCaretHide = 4;
// Line spacing multiples (16.16) of the paragraph dialog's kinds 1 and 2.
constexpr int32_t kSpacingOneAndHalf = 0x18000;
// In 16.16 the value 1.0 is 0x10000, so 0x18000 is 1.5 and 0x20000 is 2.0.
constexpr int32_t kSpacingDouble = 0x20000;
// Kind 3 is no multiple: its value travels in lineValues[1] while lineSpacing is written as 0.
constexpr int kSpacingExact = 3;

// Style attributes and the Style menu positions they check, in order: where
// two share a position the later decides.
constexpr std::pair<int, size_t> kStyleChecks[] = {{0, 1},  {1, 2},   {19, 4}, {11, 5}, {3, 6},   {12, 6}, {4, 7},
                                                   {13, 7}, {17, 9},  {15, 10}, {5, 11}, {16, 11}, {6, 12}};
// The positions here count within the Underline submenu, not the Style menu. No two entries share
// one, so their order does not matter.
constexpr std::pair<int, size_t> kUnderlineChecks[] = {{2, 0}, {18, 1}, {8, 3}, {7, 4}, {9, 5}};

// The engine answers a format query with values and a matching mask. A mask word with all bits
// set, -1, is read as one value holding through the whole selection; anything else counts as
// mixed.
bool uniform(int32_t maskWord) { return maskWord == -1; }

// The three verbs that may share one undo record: typing "abc" and then pressing Backspace can
// stay a single undo step.
bool typingKind(int16_t verb) { return verb == vlUndoTyping || verb == vlUndoBackspace || verb == vlUndoForwardDelete; }

// The engine's point takes the vertical coordinate first, so x 10, y 20 becomes {20, 10}. Passing
// the members in their window order would swap the axes of every click.
vlPoint windowPoint(const GkPoint& p) { return vlPoint{p.y, p.x}; }

// Goes down into submenus, so a caller names only the top menu. An entry is asked for both an item
// and a popup, as either may be absent.
void uncheckAll(GkMenu* menu) {
    if (menu == nullptr) return;
    for (size_t i = 0; i < menu->entryCount(); ++i) {
        if (GkMenuItem* item = menu->item(i); item != nullptr && item->checked()) item->setChecked(false);
        if (GkPopupMenu* sub = menu->popup(i)) uncheckAll(sub);
    }
}

// A null menu or a position without an item is passed over, so callers may hand in a submenu that
// was not found.
void check(GkMenu* menu, size_t position, bool on) {
    GkMenuItem* item = menu != nullptr ? menu->item(position) : nullptr;
    if (item != nullptr && item->checked() != on) item->setChecked(on);
}

// The keys a text item edits with.
enum class EditAction { None, Type, Delete, Backspace, Arrow };

}  // namespace

// No document exists yet after construction: attachToItem makes it, and that can fail.
QWVellumView::QWVellumView(QWqItem& item, QWvlInsetBox* box, QWitemEditor* editor, QWqBank* bank,
                           QWquestion* question)
    : QWitemView(item, box, editor, bank, question) {
    pieceKind_ = kPieceRichText;
}

// Only the undo record is released here, because the document is the item's to dispose of.
QWVellumView::~QWVellumView() { dropUndo(); }

// True only when there is a document and the work ended without an engine error. Results leave the
// work through captured variables, so a caller must either preset them, as hasSelection does with
// lo = hi = 0, or test the return value before reading them, as currentFont does.
template <typename Work>
bool QWVellumView::guarded(Work&& work) const {
    if (document_ == nullptr) return false;
    return vlCatchErrors(vlGetDocGlobals(document_)->mem, std::forward<Work>(work)) == 0;
}

// On a false return document_ is null or as it was, and the view answers events without editing.
// The engine's memory is tested first because making the document and catching its errors both
// depend on it.
bool QWVellumView::attachToItem() {
    if (item_ == nullptr || item_->engine() == nullptr || item_->engine()->mem == nullptr) return false;
    document_ = vlNewDoc(item_->engine(), gk::surface(*this), nullptr, nullptr, nullptr, 0);
    if (document_ == nullptr) return false;
    // State 2 is the one onLostFocus sets, so a new item starts out looking inactive until
    // onGivenFocus switches it to state 1.
    guarded([&] { vlSetHiliteState(document_, 2, 2, false); });
    setVisibleArea();
    // Typing that waits is taken in at once and drawn with what follows.
    QWinstallTypeAhead();
    gk::setTypeAhead(*this, true);
    return true;
}

// The area is handed to the engine only when it differs from the one the document already has, so
// calling this on every placement costs just a comparison.
void QWVellumView::setVisibleArea() {
    if (document_ == nullptr) return;
    vlRect visible{}, now{};
    QWvlInsetBox::visibleArea(visible);
    guarded([&] {
        vlGetAreaBounds(document_, nullptr, &now);
        if (std::memcmp(&now, &visible, sizeof now) != 0) vlSetAreas(document_, nullptr, &visible);
    });
}

void QWVellumView::place() {
    setVisibleArea();
    QWitemView::place();
}

void QWVellumView::detach() {
    // An open drag is closed with a mouse up while the document still exists. Once document_ is
    // null, guarded would skip the call and the engine would never hear the end of the drag.
    if (dragging_) {
        dragging_ = false;
        guarded([&] { vlDragSelect(document_, vlPoint{0, 0}, vlMouseUp, 0, 0, 0); });
    }
    guarded([&] { vlSetHiliteState(document_, 2, 2, false); });
    dropUndo();
    // The item disposes of the document.
    document_ = nullptr;
    QWitemView::detach();
}

// ---- undo ----

void QWVellumView::prepareUndo(int16_t kind, void* extra) {
    // Must run before the text is changed, as every caller does. Afterwards pendingUndo_ is the
    // extended record, a new one, or null when the engine could make none; an older record never
    // stays behind for a change it does not describe.
    if (document_ == nullptr) return;
    // Typing, backspace and forward delete go on in the record they had.
    const bool extending = typingKind(kind) && typingKind(vlGetUndoVerb(pendingUndo_));
    // A record that may be extended has to survive until the engine has seen it; one of another
    // kind is freed first.
    if (!extending) dropUndo();
    vlMemRef made = nullptr;
    // The third argument is the old record when extending, otherwise what the caller supplied,
    // such as the pasted document. An error counts as no record made.
    if (!guarded([&] { made = vlPrepareUndo(document_, kind, extending ? pendingUndo_ : extra); })) made = nullptr;
    // Getting the same pointer back means the old record was extended in place, so disposing of it
    // here would free the one still in use.
    if (made == pendingUndo_) return;
    // A typing record that could not be extended no longer fits the text.
    dropUndo();
    pendingUndo_ = made;
}

// The pointer is cleared along with the record, so a second call, as from detach and later the
// destructor, does not dispose of it twice.
void QWVellumView::dropUndo() {
    vlDisposeUndo(pendingUndo_);
    pendingUndo_ = nullptr;
}

int QWVellumView::undoKind() const { return vlGetUndoVerb(pendingUndo_); }

void QWVellumView::undo() {
    if (document_ == nullptr || pendingUndo_ == nullptr) return;
    // The height has to be read before the text changes, as the reflow below works with the
    // difference.
    const int32_t before = heightBefore();
    vlMemRef redo = nullptr;
    guarded([&] {
        // Typed characters still waiting must be in the text before the record is applied to it.
        vlFlushTyping(document_);
        redo = vlUndo(document_, pendingUndo_, vlUndoWithRedo, vlDrawTyping);
    });
    // A failed undo leaves the text and the record as they were.
    if (redo == nullptr) return;
    // The used record is freed and the redo record takes its place. Calling undo again therefore
    // reverses the undo, and the two states alternate; there is no deeper history.
    dropUndo();
    pendingUndo_ = redo;
    const int32_t after = vlGetDocHeight(document_, 0);
    if (after != before && editor_ != nullptr)
        editor_->reflowCurrent(after - before);
    else if (vlGetTextSize(document_) == 0)
        gk::invalidate(*this);
    markChanged();
}

// ---- after a change ----

int32_t QWVellumView::heightBefore() const { return item_ != nullptr ? item_->height() : 0; }

// The argument must come from heightBefore, called before the edit. If the item grows from 40 to
// 56, the editor is told to reflow by 16; if the height is unchanged, only the caret is brought
// into view.
void QWVellumView::afterChange(int32_t before) {
    if (document_ == nullptr) return;
    const int32_t after = vlGetDocHeight(document_, 0);
    if (editor_ != nullptr) {
        if (after != before)
            editor_->reflowCurrent(after - before);
        else
            keepCaretInView();
    }
    markChanged();
}

void QWVellumView::keepCaretInView() {
    // scrollDelta reports how far the view is off; when both values stay 0 the scroll ranges are
    // left alone.
    if (editor_ == nullptr || box_ == nullptr || document_ == nullptr) return;
    int32_t dx = 0, dy = 0;
    editor_->scrollDelta(document_, dx, dy);
    if (dx != 0 || dy != 0) box_->updateScrollRanges(QWvlInsetBox::ScrollUpdate::AfterEdit);
}

// Shared path of the format setters; the change receives the draw mode to use. With batch set
// there is no undo record, no drawing and no reflow, only the changed mark, so whoever runs the
// batch has to lay out and draw afterwards. Otherwise the change is undoable, drawn and reflowed
// at once.
template <typename Change>
void QWVellumView::formatChange(bool batch, Change&& change) {
    if (document_ == nullptr) return;
    const int32_t before = heightBefore();
    if (!batch) prepareUndo(vlUndoFormat);
    guarded([&] {
        vlFlushTyping(document_);
        change(batch ? vlDrawNone : vlDrawTyping);
    });
    if (batch)
        markChanged();
    else
        afterChange(before);
}

// ---- mouse ----

bool QWVellumView::onMouseDown(const GkPoint& where, int modifiers) {
    if (document_ == nullptr) return true;
    // A click ends the whole-item selection and makes the item's highlight active again before the
    // engine starts its own selection.
    if (wholeSelected_) {
        leaveWholeSelection();
        guarded([&] { vlSetHiliteState(document_, 1, 1, true); });
    }
    // modifiers_ is kept for the whole drag: bit 0 for Shift, bit 1 for word selection, which only
    // a double click sets.
    modifiers_ = (modifiers & kMouseShift) ? 1 : 0;
    const uint16_t engine = modifiers_ ? vlSelExtend : 0;
    // The mouse is captured only if the engine accepted the press, so dragging_ and the capture
    // are switched on together, and endDrag switches both off.
    if (guarded([&] { vlDragSelect(document_, windowPoint(where), vlMouseDown, engine, 0, 1); })) {
        dragging_ = true;
        gk::captureMouse(*this, true);
        gk::trackMouse(*this, true);
    }
    makeCurrent();
    return true;
}

bool QWVellumView::onMouseDblClk(const GkPoint& where, int modifiers) {
    if (document_ == nullptr) return true;
    // Shift with a double click gives 1 | 2 = 3, and the moves that follow then extend the
    // selection by whole words.
    modifiers_ = static_cast<int16_t>(((modifiers & kMouseShift) ? 1 : 0) | 2);
    const uint16_t engine = uint16_t(((modifiers_ & 1) ? vlSelExtend : 0) | vlSelWords);
    if (guarded([&] { vlDragSelect(document_, windowPoint(where), vlMouseDown, engine, 0, 0); })) {
        dragging_ = true;
        gk::captureMouse(*this, true);
        gk::trackMouse(*this, true);
    }
    return true;
}

bool QWVellumView::onMouseMove(const GkPoint& where, int) {
    if (document_ == nullptr || !dragging_) return true;
    // The flags come from the press, not from this event, so letting go of Shift in mid-drag does
    // not change how the selection grows.
    const uint16_t engine = uint16_t(((modifiers_ & 1) ? vlSelExtend : 0) | ((modifiers_ & 2) ? vlSelWords : 0));
    guarded([&] { vlDragSelect(document_, windowPoint(where), vlMouseDrag, engine, 0, 1); });
    return true;
}

bool QWVellumView::onMouseUp(const GkPoint& where, int) {
    if (document_ == nullptr || !dragging_) return true;
    endDrag(where);
    if (editor_ != nullptr) editor_->enableToolButtons(false);
    return true;
}

void QWVellumView::endDrag(const GkPoint& where) {
    // The capture goes first: the program's input is never left held here.
    dragging_ = false;
    gk::captureMouse(*this, false);
    gk::trackMouse(*this, false);
    const uint16_t engine = uint16_t(((modifiers_ & 1) ? vlSelExtend : 0) | ((modifiers_ & 2) ? vlSelWords : 0));
    guarded([&] { vlDragSelect(document_, windowPoint(where), vlMouseUp, engine, 0, 1); });
}

// ---- keys ----

bool QWVellumView::onKey(int code, int character) {
    if (document_ == nullptr || editor_ == nullptr) return true;
    // itemKey sees the key first; what it takes never reaches the text.
    if (itemKey(code, character)) return true;
    const int vk = code & kKeyCodeMask;
    const bool shift = (code & kKeyShift) != 0;
    const bool control = (code & kKeyControl) != 0;
    // Home and Page Up go to the start of the item's text, End and Page Down to its end. They
    // leave before the edit path below, so they make no undo record and do not mark the item
    // changed.
    if (vk == kVkHome || vk == kVkPrior || vk == kVkEnd || vk == kVkNext) {
        placeCaretAt(vk == kVkHome || vk == kVkPrior ? 0 : 1);
        keepCaretInView();
        return true;
    }

    EditAction action = EditAction::None;
    QWeditKey editKey = QWeditKey::Left;
    uint8_t typed = 0;
    if (vk == kVkLeft || vk == kVkRight || vk == kVkUp || vk == kVkDown) {
        action = EditAction::Arrow;
        editKey = vk == kVkLeft    ? QWeditKey::Left
                  : vk == kVkRight ? QWeditKey::Right
                  : vk == kVkUp    ? QWeditKey::Up
                                   : QWeditKey::Down;
    } else if (vk == kVkDelete) {
        action = EditAction::Delete;
    } else if (vk == kVkBack) {
        action = EditAction::Backspace;
    } else if (vk == kVkTab || vk == kVkReturn) {
        action = EditAction::Type;
        // Tab and Return are typed as characters 9 and 13 whatever character came with the key.
        typed = vk == kVkTab ? 9 : 13;
    } else if (character >= 32 && character <= 255 && !control) {
        // The range 32 to 255 fits the single byte the engine is given, so the cast loses nothing.
        // Control combinations fall through and do nothing.
        action = EditAction::Type;
        typed = static_cast<uint8_t>(character);
    }
    // Function keys, Escape and the other control characters do nothing.
    if (action == EditAction::None) return true;

    // The selection and the height are noted before the edit, since both are compared with their
    // values after it.
    const bool hadSelection = hasSelection();
    const int32_t before = heightBefore();
    const uint16_t modifiers = uint16_t((shift ? vlSelExtend : 0) | (control ? vlSelWordSteps : 0));
    switch (action) {
        case EditAction::Type:
            prepareUndo(vlUndoTyping);
            guarded([&] { QWtypeCharacter(document_, typed); });
            break;
        case EditAction::Delete:
            prepareUndo(vlUndoForwardDelete);
            guarded([&] { QWdoEditKey(document_, QWeditKey::Delete, modifiers); });
            break;
        case EditAction::Backspace: {
            // Backspace in an empty item removes it, unless it is its
            // element's only item.
            QWqElement* element = question_ != nullptr ? question_->getElement(elementIndex()) : nullptr;
            if (vlGetTextSize(document_) == 0 && element != nullptr && element->itemCount() >= 2) {
                // Highlight and undo record are put away before the item goes. The return then
                // skips the reflow and redraw below, which are for an item that stays.
                guarded([&] { vlSetHiliteState(document_, 2, 2, true); });
                dropUndo();
                editor_->removeItem(elementIndex(), itemIndex());
                return true;
            }
            prepareUndo(vlUndoBackspace);
            guarded([&] { QWdoEditKey(document_, QWeditKey::Back, modifiers); });
            break;
        }
        case EditAction::Arrow:
            // Moving the caret prepares no undo record, so the pending one stays as it is.
            guarded([&] { QWdoEditKey(document_, editKey, modifiers); });
            break;
        case EditAction::None:
            break;
    }

    if (action == EditAction::Arrow) {
        // The caret moved; nothing changed.
        keepCaretInView();
    } else {
        // Measured before afterChange, so that before and after still tell whether this key
        // changed the height.
        const int32_t after = vlGetDocHeight(document_, 0);
        afterChange(before);
        // The view took its new height: its lines are drawn again.
        if (after != before) gk::invalidate(*this);
        if (action == EditAction::Backspace && vlGetTextSize(document_) == 0)
            guarded([&] { vlInvalidateDocument(document_, {.page = true}); });
    }
    // The buttons are refreshed only when a selection appeared or vanished, for example when a
    // typed character replaced selected text, and not on each key.
    if (hasSelection() != hadSelection) editor_->enableToolButtons(false);
    return true;
}

void QWVellumView::hideCaret() {
    guarded([&] { vlSetCaret(document_, kCaretHide); });
}

// ---- focus ----

bool QWVellumView::onGivenFocus() {
    if (document_ == nullptr) return false;
    // The item becomes the current one before its highlight is activated and the edit commands are
    // bound, Undo among them.
    makeCurrent();
    guarded([&] { vlSetHiliteState(document_, 1, 1, true); });
    if (editor_ != nullptr && editor_->textCursor() != nullptr) gk::setCursor(*this, editor_->textCursor());
    bindEditCommands(EditUndo::Bound);
    return true;
}

bool QWVellumView::onLostFocus() {
    if (document_ == nullptr) return false;
    // The drag is ended first so that the mouse capture does not outlive the focus. Waiting typing
    // is then flushed, and the undo record is dropped, so undo does not reach back past a change
    // of focus.
    if (dragging_) endDrag(GkPoint{0, 0});
    guarded([&] {
        vlFlushTyping(document_);
        vlSetHiliteState(document_, 2, 2, true);
    });
    dropUndo();
    return true;
}

// ---- painting ----

bool QWVellumView::paint(const GkRectangle&) {
    if (document_ == nullptr) return false;
    // The rectangle to repaint is ignored and the engine draws the document with no limiting areas
    // given.
    guarded([&] { vlDisplay(document_, nullptr, nullptr, nullptr, nullptr, vlDrawDirect); });
    return true;
}

// ---- selection and clipboard ----

bool QWVellumView::hasSelection() const {
    if (document_ == nullptr) return wholeSelected_;
    int32_t lo = 0, hi = 0;
    guarded([&] { vlGetSelection(document_, &lo, &hi); });
    // An item selected as a whole counts even when its text is empty and lo equals hi.
    return lo != hi || wholeSelected_;
}

bool QWVellumView::inTable() const {
    bool in = false;
    guarded([&] { in = vlIsTableAt(document_, -1); });
    return in;
}

void QWVellumView::placeCaretAt(int where) {
    guarded([&] {
        // Flushed first because waiting characters would lengthen the text and make the end read
        // below too small.
        vlFlushTyping(document_);
        const int32_t at = where == 0 ? 0 : vlGetTextSize(document_);
        vlSetSelection(document_, at, at, 0, vlDrawTyping);
    });
}

vlDocRef QWVellumView::cutForPicture() {
    // Splits the text at the caret: what follows is cut out and returned, what precedes stays.
    // Null means there is nothing to move. The view keeps no reference to the returned document,
    // so it is the caller's. No undo record is made for the split.
    if (document_ == nullptr || wholeSelected_) return nullptr;
    const int32_t before = heightBefore();
    dropUndo();
    vlDocRef tail = nullptr;
    guarded([&] {
        vlFlushTyping(document_);
        int32_t lo = 0, hi = 0;
        vlGetSelection(document_, &lo, &hi);
        // A selection is removed first, so the split happens at the one insertion point left. That
        // removal stands even if nothing follows and null is returned.
        if (lo != hi) vlDeleteText(document_, nullptr, vlDrawTyping);
        int32_t at = vlGetInsertOffset(document_);
        if (at >= vlGetTextSize(document_)) return;
        const vlKeyCodes& codes = vlGetDocGlobals(document_)->codes;
        auto isBreak = [&](int32_t offset) {
            // The document is opened for this one read only and is not held open across the
            // deletions below.
            vlUsing<vlDoc> doc(document_);
            const int32_t c = vlByteAt(doc.get(), offset);
            return c == codes.parEnd || c == codes.lineBreak;
        };
        // One break next to the caret is swallowed, the one before it by preference, as the split
        // itself separates the parts. With "ab", CR, "cd" and the caret at 3, {2, 3} is deleted
        // and at becomes 2; with the caret at 2 the same range goes. Either way "ab" stays and
        // "cd" is returned.
        vlSelectPair gone{-1, -1};
        if (at > 0 && isBreak(at - 1))
            gone = {at - 1, at};
        else if (isBreak(at))
            gone = {at, at + 1};
        if (gone.begin >= 0) {
            vlDeleteText(document_, &gone, vlDrawTyping);
            at = gone.begin;
        }
        const int32_t size = vlGetTextSize(document_);
        // The size is read again because the break may have been the last character: "ab", CR with
        // the caret at 2 leaves nothing to return.
        if (at >= size) return;
        vlSetSelection(document_, at, size, 0, vlDrawNone);
        tail = vlCut(document_, nullptr, vlDrawTyping);
    });
    afterChange(before);
    return tail;
}

bool QWVellumView::takeText(vlDocRef source) {
    if (document_ == nullptr || source == nullptr) return false;
    const int32_t before = heightBefore();
    // The text goes in at offset 0 and the caret is put before it. The source is not disposed of
    // here, so it stays with the caller.
    if (!guarded([&] {
            vlFlushTyping(document_);
            vlPaste(document_, source, 0, 0, vlDrawTyping);
            vlSetSelection(document_, 0, 0, 0, vlDrawTyping);
        }))
        return false;
    afterChange(before);
    return true;
}

void QWVellumView::selectAll(bool on) {
    if (document_ == nullptr) return;
    guarded([&] {
        vlFlushTyping(document_);
        if (on) {
            vlSetSelection(document_, 0, vlGetTextSize(document_), 0, vlDrawTyping);
            vlSetHiliteState(document_, 1, 1, true);
        } else {
            // Leaving the whole selection collapses it to a caret and returns to the inactive
            // state; onGivenFocus or a click activates the item again.
            placeCaret(document_, 1, vlDrawNone);
            vlSetHiliteState(document_, 2, 2, false);
        }
    });
    // While this is set, paste and cutForPicture refuse and updateMenus leaves the format menus
    // unchecked.
    wholeSelected_ = on;
    gk::invalidate(*this);
}

void QWVellumView::clear() {
    if (document_ == nullptr || editor_ == nullptr) return;
    // In whole-question mode the command is meant for the item, not for its text, and the editor
    // carries it out. No text undo record is made on that path.
    if (editor_->wholeQuestionMode()) {
        editor_->deleteItem();
        return;
    }
    const int32_t before = heightBefore();
    prepareUndo(vlUndoDelete);
    guarded([&] {
        vlFlushTyping(document_);
        vlDeleteText(document_, nullptr, vlDrawTyping);
    });
    afterChange(before);
}

bool QWVellumView::cut() {
    if (document_ == nullptr || editor_ == nullptr) return false;
    if (editor_->wholeQuestionMode()) {
        editor_->cutItem();
        return true;
    }
    const int32_t before = heightBefore();
    prepareUndo(vlUndoDelete);
    vlDocRef taken = nullptr;
    guarded([&] {
        vlFlushTyping(document_);
        taken = vlCut(document_, nullptr, vlDrawTyping);
    });
    // Runs even when nothing was taken, as waiting typing may have been flushed into the text. The
    // clipboard is only touched further down, so an empty cut leaves its content as it was.
    afterChange(before);
    if (taken == nullptr) return false;
    QWclipboard::instance().putText(taken);
    return true;
}

bool QWVellumView::copy() {
    if (document_ == nullptr) return false;
    if (editor_ != nullptr && editor_->wholeQuestionMode()) {
        editor_->copyItem();
        return true;
    }
    // The text does not change, so there is neither an undo record nor a reflow. Typing is flushed
    // so that the copy includes the latest characters.
    vlDocRef copied = nullptr;
    guarded([&] {
        vlFlushTyping(document_);
        copied = vlCopy(document_, nullptr);
    });
    if (copied == nullptr) return false;
    QWclipboard::instance().putText(copied);
    return true;
}

bool QWVellumView::paste() {
    vlDocRef source = QWclipboard::instance().document();
    if (document_ == nullptr || source == nullptr || wholeSelected_) return false;
    const int32_t before = heightBefore();
    // The source is passed along so that the record can be made for what is about to be inserted.
    // It belongs to the clipboard and is not disposed of here.
    prepareUndo(vlUndoPaste, source);
    if (!guarded([&] {
            vlFlushTyping(document_);
            vlPaste(document_, source, -1, 0, vlDrawTyping);
        }))
        return false;
    afterChange(before);
    return true;
}

// ---- formats ----

void QWVellumView::setFont(std::string_view face, bool batch) {
    formatChange(batch, [&](vlDrawMode draw) { setTextFont(document_, face, nullptr, draw); });
}

void QWVellumView::setFontInfo(const GkFont& font, bool batch) {
    formatChange(batch, [&](vlDrawMode draw) {
        // Face, style and size are set as one undoable change, and only the last step draws.
        setTextFont(document_, font.faceName(), nullptr, vlDrawNone);
        // The font's own bold, italic and underline, whatever the text had.
        vlStyleInfo style, mask;
        vlFillStyleInfo(&style, 0);
        vlFillStyleInfo(&mask, 0);
        // The order must match the engine's attributes 0, 1 and 2. A font that is only bold sets
        // attribute 0 to -1 and clears the other two, since all three are in the mask.
        const int bits[] = {GkFont::kBold, GkFont::kItalic, GkFont::kUnderline};
        for (int k = 0; k < 3; ++k) {
            style.attr[k] = (font.style() & bits[k]) ? -1 : 0;
            mask.attr[k] = -1;
        }
        // With a size of 12 this step stays undrawn and the size step draws. With a size of 0 the
        // text keeps its size, so this is the last step and draws.
        vlSetStyleInfo(document_, nullptr, &style, &mask, font.pointSize() > 0 ? vlDrawNone : draw);
        if (font.pointSize() > 0) setTextSize(document_, font.pointSize(), nullptr, draw);
    });
}

void QWVellumView::setSize(int points, bool batch) {
    formatChange(batch, [&](vlDrawMode draw) { setTextSize(document_, points, nullptr, draw); });
}

void QWVellumView::setStyle(uint32_t bits, uint32_t mask, bool batch) {
    formatChange(batch, [&](vlDrawMode draw) { setTextStyle(document_, bits, mask, nullptr, draw); });
}

void QWVellumView::setAlignment(int kind, bool batch) {
    formatChange(batch, [&](vlDrawMode draw) {
        vlParInfo par, same, mask;
        // par is filled with the present format, but the mask holds only the alignment, so a
        // selection with mixed indents keeps them.
        vlGetParInfo(document_, nullptr, 0, &par, &same);
        vlFillParInfo(&mask, 0);
        par.alignment = static_cast<int16_t>(kind);
        mask.alignment = -1;
        vlSetParInfo(document_, nullptr, &par, &mask, draw);
    });
}

int QWVellumView::currentPointSize() const {
    int points = 0;
    bool same = false;
    guarded([&] { same = getTextSize(document_, &points); });
    // 0 stands for mixed sizes as well as for a missing document.
    return same ? points : 0;
}

GkFont QWVellumView::currentFont() const {
    GkFont result;
    if (document_ == nullptr) return result;
    vlFontInfo font, fontSame;
    vlStyleInfo style, same;
    const bool read = guarded([&] {
        vlFlushTyping(document_);
        vlGetFontInfo(document_, nullptr, 0, &font, &fontSame);
        vlGetStyleInfo(document_, nullptr, 0, &style, &same);
    });
    if (!read) return result;
    const vlNameView name = vlFontName(&font, false);
    result.setFaceName(std::string_view(name.text, static_cast<size_t>(name.length)));
    // The size is 16.16: 0xC0000 gives 12. A fraction is dropped, so 10.5 reads as 10.
    result.setPointSize(style.size >> 16);
    // Attributes 0, 1 and 2: bold, italic, underline.
    result.setStyle((style.attr[0] != 0 ? GkFont::kBold : 0) | (style.attr[1] != 0 ? GkFont::kItalic : 0) |
                    (style.attr[2] != 0 ? GkFont::kUnderline : 0));
    return result;
}

uint32_t QWVellumView::textColor() const {
    vlStyleInfo style, same;
    // Zeroed first, so that without a document or after an error the answer is black and not an
    // uninitialised value.
    vlFillStyleInfo(&style, 0);
    guarded([&] { vlGetStyleInfo(document_, nullptr, 0, &style, &same); });
    // The engine's channels are 16 bits; the picker's the high bytes.
    return qwdraw::rgb(style.textColor.red >> 8, style.textColor.green >> 8, style.textColor.blue >> 8);
}

void QWVellumView::setTextColor(uint32_t rgb, bool batch) {
    formatChange(batch, [&](vlDrawMode draw) {
        vlStyleInfo colour, mask;
        vlFillStyleInfo(&colour, 0);
        vlFillStyleInfo(&mask, 0);
        // Red is the low byte of the value, and each byte moves to the high half of a 16-bit
        // channel. 0x0000FF gives red 0xFF00 with green and blue 0, and the shift by 8 in
        // textColor returns 0xFF.
        colour.textColor.red = static_cast<uint16_t>((rgb & 0xFF) << 8);
        colour.textColor.green = static_cast<uint16_t>((rgb >> 8 & 0xFF) << 8);
        colour.textColor.blue = static_cast<uint16_t>((rgb >> 16 & 0xFF) << 8);
        mask.textColor.red = mask.textColor.green = mask.textColor.blue = 0xFFFF;
        vlSetStyleInfo(document_, nullptr, &colour, &mask, draw);
    });
}

void QWVellumView::chooseTextColor() {
    if (document_ == nullptr || editor_ == nullptr) return;
    const uint32_t inUse = textColor();
    uint32_t chosen = inUse;
    // When the picker returns false nothing is applied, so no undo record is made and the item is
    // not marked changed.
    if (pickColor(editor_->dialogParent(), &inUse, &chosen, std::string(QWgetString(kStrSelectTextColorTitle)))) setTextColor(chosen, false);
}

// ---- menus ----

void QWVellumView::updateMenus(GkMenu& menuBar) {
    GkPopupMenu* question = menuBar.popup(kMenuQuestion);
    if (question == nullptr) return;
    GkPopupMenu* fonts = question->popup(kQuestFont);
    GkPopupMenu* sizes = question->popup(kQuestSize);
    GkPopupMenu* styles = question->popup(kQuestStyle);
    GkPopupMenu* aligns = question->popup(kQuestAlignment);
    GkPopupMenu* underlines = styles != nullptr ? styles->popup(kStyleItemUnderlineMenu) : nullptr;
    // All checks are cleared before anything is read, so with no document, a whole selection or a
    // failed read the menus show no format. The Underline submenu is reached through the Style
    // menu.
    for (GkMenu* m : {static_cast<GkMenu*>(fonts), static_cast<GkMenu*>(sizes), static_cast<GkMenu*>(styles),
                      static_cast<GkMenu*>(aligns)})
        uncheckAll(m);
    if (document_ == nullptr || wholeSelected_) return;

    vlFontInfo font, fontSame;
    vlStyleInfo style, same;
    vlParInfo par, parSame;
    bool read = guarded([&] {
        vlFlushTyping(document_);
        vlGetFontInfo(document_, nullptr, 0, &font, &fontSame);
        vlGetStyleInfo(document_, nullptr, 0, &style, &same);
        vlGetParInfo(document_, nullptr, 0, &par, &parSame);
    });
    if (!read) return;

    // The face is checked only if the masks for both the name and the font index show one font
    // through the selection. The search starts at kFontFirstFace, so entries before it are never
    // matched.
    if (fonts != nullptr && static_cast<uint8_t>(fontSame.faceName[0]) == 0xFF && uniform(same.fontIndex)) {
        const vlNameView name = vlFontName(&font, false);
        const std::string face(name.text, static_cast<size_t>(name.length));
        for (size_t i = kFontFirstFace; i < fonts->entryCount(); ++i)
            if (GkMenuItem* item = fonts->item(i); item != nullptr && item->text() == face) check(fonts, i, true);
    }
    if (sizes != nullptr && uniform(same.size)) {
        for (size_t i = 0; i < kSizePointItems && i < sizes->entryCount(); ++i) {
            GkMenuItem* item = sizes->item(i);
            // The item's text supplies the number: "12" reads as 12 and matches a stored size of
            // 0xC0000.
            if (item != nullptr && std::atoi(item->text().c_str()) == (style.size >> 16)) check(sizes, i, true);
        }
    }
    // A mixed alignment, or one outside the menu's range, leaves every item unchecked.
    if (aligns != nullptr && uniform(parSame.alignment) && par.alignment >= 0 &&
        static_cast<size_t>(par.alignment) < kAlignmentItems)
        check(aligns, static_cast<size_t>(par.alignment), true);
    if (styles != nullptr) {
        // Plain needs all 32 attributes off through the entire selection; bold on a single word is
        // enough to clear it.
        bool plain = true;
        for (int k = 0; k < 32; ++k)
            if (!uniform(same.attr[k]) || style.attr[k] != 0) plain = false;
        check(styles, 0, plain);
        // An attribute set on only part of the selection is not checked.
        auto setUniformly = [&](int k) { return uniform(same.attr[k]) && style.attr[k] != 0; };
        for (const auto& [attribute, position] : kStyleChecks) check(styles, position, setUniformly(attribute));
        for (const auto& [attribute, position] : kUnderlineChecks)
            check(underlines, position, setUniformly(attribute));
    }
}

// ---- tables ----

void QWVellumView::insertTable(const vlTableFormat& format, int rows, int32_t leftIndent, int32_t rightIndent) {
    tableChange([&] {
        // The selection's start is read before the insertion, because it is needed afterwards to
        // find where the table landed.
        int32_t start = 0, end = 0;
        vlGetSelection(document_, &start, &end);
        const bool indented = leftIndent != 0 || rightIndent != 0;
        vlInsertTable(document_, -1, &format, rows, indented ? vlDrawNone : vlDrawTyping);
        // Inside a paragraph a CR went in first: the table starts after it.
        int32_t caret = vlIsTableAt(document_, start) ? start : start + 1;
        // With the insertion at 5 inside a paragraph, the CR takes 5 and the table begins at 6; at
        // a paragraph's start the table is at 5 itself. The caret has to be inside the table
        // because the indents below go to the current selection.
        vlSetSelection(document_, caret, caret, 0, indented ? vlDrawNone : vlDrawTyping);
        if (indented) {
            vlIndents indents{leftIndent, rightIndent, 0};
            // An indent of 0 is masked out here and leaves the engine's own value, unlike in
            // setTableIndents, where 0 is written.
            vlIndents mask{leftIndent != 0 ? -1 : 0, rightIndent != 0 ? -1 : 0, 0};
            vlSetIndents(document_, nullptr, &indents, &mask, vlDrawTyping);
        }
    });
}

void QWVellumView::getTableIndents(int32_t& left, int32_t& right) const {
    left = right = 0;
    guarded([&] {
        int32_t start = 0, end = 0;
        vlGetSelection(document_, &start, &end);
        // Only the place where the selection starts is asked, so a selection running past the
        // table does not blur the answer. A value that is not uniform is reported as 0.
        vlSelectPair at{start, start};
        vlIndents indents{}, mask{};
        vlGetIndents(document_, &at, &indents, &mask, nullptr, nullptr);
        left = uniform(mask.left) ? indents.left : 0;
        right = uniform(mask.right) ? indents.right : 0;
    });
}

void QWVellumView::setTableIndents(int32_t left, int32_t right) {
    formatChange(false, [&](vlDrawMode draw) {
        vlIndents indents{left, right, 0};
        vlIndents mask{-1, -1, 0};
        vlSetIndents(document_, nullptr, &indents, &mask, draw);
    });
}

// The counterpart of formatChange for edits to a table's structure: the same flush, change and
// reflow, but these edits cannot be undone.
template <typename Change>
void QWVellumView::tableChange(Change&& change) {
    if (document_ == nullptr) return;
    const int32_t before = heightBefore();
    // No record: what was pending no longer fits the text.
    dropUndo();
    guarded([&] {
        vlFlushTyping(document_);
        change();
    });
    afterChange(before);
}

void QWVellumView::insertTableRow(TablePlace place) {
    tableChange([&] {
        const int32_t row = vlGetTableRowAt(document_, -1, nullptr);
        // A new row takes the index it is given: from row 2, Before inserts at 2 and After at 3. A
        // negative row means the caret is in no table, and nothing is inserted.
        if (row >= 0) vlInsertTableRow(document_, -1, place == TablePlace::Before ? row : row + 1, vlDrawTyping);
    });
}

void QWVellumView::deleteTableRow() {
    tableChange([&] {
        const int32_t row = vlGetTableRowAt(document_, -1, nullptr);
        if (row >= 0) vlDeleteTableRow(document_, -1, row, vlDrawTyping);
    });
}

void QWVellumView::insertTableColumn(TablePlace place) {
    tableChange([&] {
        const int32_t column = vlGetTableColumnAt(document_, -1);
        // The new column starts from an all-zero record and does not copy the format of its
        // neighbour.
        const vlTableColumn record{};
        if (column >= 0)
            vlInsertTableColumn(document_, -1, place == TablePlace::Before ? column : column + 1, &record,
                                vlDrawTyping);
    });
}

void QWVellumView::deleteTableColumn() {
    tableChange([&] {
        const int32_t column = vlGetTableColumnAt(document_, -1);
        if (column >= 0) vlDeleteTableColumn(document_, -1, column, vlDrawTyping);
    });
}

void QWVellumView::setTableColumnAlignment(int kind) {
    formatChange(false, [&](vlDrawMode draw) {
        // This runs through formatChange, so an undo record is prepared, unlike for adding or
        // deleting rows and columns.
        const int32_t column = vlGetTableColumnAt(document_, -1);
        if (column >= 0) vlSetTableColumnAlign(document_, -1, column, static_cast<int16_t>(kind), draw);
    });
}

void QWVellumView::getTableColumnFormat(int32_t& width, int32_t& borders, int32_t& shading) const {
    // These values stand when the caret is in no table or the query fails: no width, no borders,
    // white shading.
    width = borders = 0;
    shading = 0xFFFFFF;
    guarded([&] {
        vlTableColumn column{};
        if (!vlGetTableColumnInfo(document_, -1, vlGetTableColumnAt(document_, -1), &column)) return;
        width = column.width;
        borders = column.borderFlags;
        // A stored shading of 0 is reported as white, 0xFFFFFF, and not as black.
        shading = column.shading == 0 ? 0xFFFFFF : column.shading;
    });
}

void QWVellumView::setTableColumnFormat(int32_t width, int32_t borders, int32_t shading) {
    formatChange(false, [&](vlDrawMode draw) {
        const int32_t column = vlGetTableColumnAt(document_, -1);
        if (column < 0) return;
        // The engine takes 16 bits, and without the clamp a larger width would wrap: 70000 becomes
        // 65535 rather than 4464, and -5 becomes 0. Only the last of the three steps draws.
        vlSetTableColumnWidth(document_, -1, column, static_cast<uint16_t>(std::clamp(width, 0, 0xFFFF)), vlDrawNone);
        vlSetTableColumnBorders(document_, -1, column, static_cast<uint32_t>(borders), vlDrawNone);
        vlSetTableColumnShading(document_, -1, column, shading, draw);
    });
}

// ---- paragraphs ----

QWVellumView::ParagraphFormat QWVellumView::getParagraphFormat() const {
    ParagraphFormat f;
    guarded([&] {
        vlParInfo par, same;
        vlGetParInfo(document_, nullptr, 0, &par, &same);
        // A field that differs within the selection is reported as 0, which a reader cannot tell
        // from a real 0.
        auto value = [](int32_t v, int32_t mask) { return uniform(mask) ? v : 0; };
        f.firstIndent = value(par.firstIndent, same.firstIndent);
        f.leftIndent = value(par.leftIndent, same.leftIndent);
        f.rightIndent = value(par.rightIndent, same.rightIndent);
        f.spaceBefore = value(par.spaceBefore, same.spaceBefore);
        f.spaceAfter = value(par.spaceAfter, same.spaceAfter);
        // An exact spacing takes precedence: the multiples are looked at only when there is none.
        if (uniform(same.lineValues[1]) && par.lineValues[1] != 0) {
            f.spacingKind = kSpacingExact;
            f.exactSpacing = par.lineValues[1];
        } else if (par.lineSpacing == kSpacingOneAndHalf) {
            f.spacingKind = 1;
        } else if (par.lineSpacing == kSpacingDouble) {
            f.spacingKind = 2;
        }
    });
    return f;
}

void QWVellumView::setParagraphFormat(const ParagraphFormat& f, unsigned fields) {
    // Leaves before formatChange, so a call that names no known field makes no undo record and
    // marks nothing changed.
    if ((fields & kParAllFields) == 0) return;
    formatChange(false, [&](vlDrawMode draw) {
        vlParInfo par, mask;
        vlFillParInfo(&par, 0);
        vlFillParInfo(&mask, 0);
        par.firstIndent = f.firstIndent;
        par.leftIndent = f.leftIndent;
        par.rightIndent = f.rightIndent;
        par.spaceBefore = f.spaceBefore;
        par.spaceAfter = f.spaceAfter;
        par.lineSpacing = f.spacingKind == 1 ? kSpacingOneAndHalf : f.spacingKind == 2 ? kSpacingDouble : 0;
        par.lineValues[1] = f.spacingKind == kSpacingExact ? f.exactSpacing : 0;
        // The spacing bit covers two engine fields on purpose. Going from exact to double writes
        // lineSpacing 0x20000 and lineValues[1] 0; if the second were not masked in, the old exact
        // value would remain and win in getParagraphFormat.
        const std::pair<unsigned, int32_t*> masks[] = {
            {kParFirstIndent, &mask.firstIndent}, {kParLeftIndent, &mask.leftIndent},
            {kParRightIndent, &mask.rightIndent}, {kParSpaceBefore, &mask.spaceBefore},
            {kParSpaceAfter, &mask.spaceAfter},   {kParSpacing, &mask.lineSpacing},
            {kParSpacing, &mask.lineValues[1]}};
        for (const auto& [field, m] : masks)
            if ((fields & field) != 0) *m = -1;
        vlSetParInfo(document_, nullptr, &par, &mask, draw);
    });
}
