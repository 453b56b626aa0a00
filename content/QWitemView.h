// QWitemView: the small child window each item of a question has on an
// editor's page, over the item's place.  A text item is edited in a
// QWVellumView, a picture shown in a QWgraphicView.  The base ties the view
// to its item, declares the operations the editor calls on whatever view is
// current (each with a base answer: nothing selected, nothing to paste, no
// undo), and runs every window event inside the page's handler scope, so
// that a view taken off the page by its own handler lives until the handler
// has returned.  A view without an editor is passive: it shows its item and
// ignores mouse and keys.
#pragma once

#include <cstdint>

#include "content/QWinsetPage.h"
#include "resources/GkViews.h"
#include "resources/GkWindowEvents.h"
#include "richtext/core/vlDoc.h"

class GkMenu;
class QWqBank;
class QWqItem;
class QWquestion;
class QWvlInsetBox;

class QWitemView : public GkView, public GkWindowEvents {
    GK_CLASS(QWitemView)
public:

    QWitemView() = default;
    // The view of the item on the inset box; editor null makes it passive.
    QWitemView(QWqItem& item, QWvlInsetBox* box, QWitemEditor* editor, QWqBank* bank, QWquestion* question);
    ~QWitemView() override;
    QWitemView(const QWitemView&) = delete;
    QWitemView& operator=(const QWitemView&) = delete;

    // ---- what the editor asks of the current item ----
    virtual bool hasSelection() const { return false; }
    // Sets the check marks of the item's formats in the menu bar.
    virtual void updateMenus(GkMenu& /*menuBar*/) {}
    // The kind of the change Undo would take back (negative: redo); 0 none.
    virtual int undoKind() const { return 0; }
    // Pastes what the clipboard manager fetched; true when something went in.
    virtual bool paste() { return false; }
    virtual bool canPaste() const { return false; }
    // Alignment 0 left, 1 centre, 2 right, 3 justified; batch: one of many
    // items changed at once (nothing drawn, no undo).
    virtual void setAlignment(int /*kind*/, bool /*batch*/) {}
    virtual void chooseTextColor() {}
    // On: the item is part of a select-all over the whole page; off: back
    // to a caret.
    virtual void selectAll(bool /*on*/) {}
    virtual bool copy() { return false; }
    virtual bool cut() { return false; }
    virtual bool inTable() const { return false; }
    // Edit > Undo and Edit > Clear, when the view serves them.
    virtual void undo() {}
    virtual void clear() {}

    // The question marks the item changed.
    void markChanged();
    // The item's scales in thousandths; setting them marks it changed and
    // has the editor lay the page out again.
    void getScale(int16_t& x, int16_t& y) const;
    void setScale(int16_t x, int16_t y);

    // ---- for the page and the question ----
    // Once the window is realized: takes what it shows from the item (a
    // text view makes the document); false when it could not.
    virtual bool attachToItem() { return true; }
    // The view takes the keyboard focus.
    void takeFocus();
    // The view becomes the editor's current one.
    void makeCurrent();
    // Puts the window over its item (the item's place less the page's
    // scrolling) and shows it.
    virtual void place();
    // The item is going away: the view lets go of it (and of its document)
    // and shows nothing more.
    virtual void detach();
    // A text view's document; null for other views.
    virtual vlDocRef document() const { return nullptr; }

    QWqItem* item() const { return item_; }
    // The item's place in the question (-1 once detached).
    int elementIndex() const;
    int itemIndex() const;
    bool wholeSelected() const { return wholeSelected_; }
    bool passive() const { return editor_ == nullptr; }
    uint8_t pieceKind() const { return pieceKind_; }
    QWitemEditor* editor() const { return editor_; }
    QWvlInsetBox* box() const { return box_; }
    QWquestion* question() const { return question_; }
    QWqBank* bank() const { return bank_; }

    // Window events.  Mouse and keys of a passive view are taken and
    // ignored; the rest go to the handlers below inside the page's handler
    // scope.
    bool mouseDown(const GkPoint& where, int modifiers) final;
    bool mouseDblClk(const GkPoint& where, int modifiers) final;
    bool mouseMove(const GkPoint& where, int modifiers) final;
    bool mouseUp(const GkPoint& where, int modifiers) final;
    bool key(int code, int character) final;
    bool givenFocus() final;
    bool lostFocus() final;

protected:
    virtual bool onMouseDown(const GkPoint& /*where*/, int /*modifiers*/) { return false; }
    virtual bool onMouseDblClk(const GkPoint& /*where*/, int /*modifiers*/) { return false; }
    virtual bool onMouseMove(const GkPoint& /*where*/, int /*modifiers*/) { return false; }
    virtual bool onMouseUp(const GkPoint& /*where*/, int /*modifiers*/) { return false; }
    virtual bool onKey(int /*code*/, int /*character*/) { return false; }
    virtual bool onGivenFocus() { return false; }
    virtual bool onLostFocus() { return false; }

    // The window's rectangle on the page, unscrolled.
    GkRectangle pageFrame() const;
    // Binds the Edit menu's Cut, Copy and Clear (and Undo, withUndo) to
    // this view's undo, cut, copy and clear.
    enum class EditUndo { Bound, Left };
    void bindEditCommands(EditUndo undoItem);
    // Takes this view's handlers off the Edit menu again.
    void unbindEditCommands();
    // Leaves a whole-item selection (the editor leaves whole-question mode).
    void leaveWholeSelection();
    // The keys every item view takes alike: the numeric pad's Enter (store
    // and step on, back with Shift or Control), every key in whole-question
    // mode (Delete and Backspace delete the whole item, the others beep),
    // and Control+Tab (the next field, back with Shift).  True when the key
    // was one of them.
    bool itemKey(int code, int character);
    // Before the caret leaves for another field.
    virtual void hideCaret() {}

    // The Edit menu's commands a focused view serves.
    bool undoCommand(GkObject*);
    bool cutCommand(GkObject*);
    bool copyCommand(GkObject*);
    bool clearCommand(GkObject*);

    QWqBank* bank_ = nullptr;
    QWitemEditor* editor_ = nullptr;
    QWqItem* item_ = nullptr;
    QWquestion* question_ = nullptr;
    QWvlInsetBox* box_ = nullptr;
    int16_t originX_ = 0;
    int16_t originY_ = 0;
    bool wholeSelected_ = false;
    uint8_t pieceKind_ = 0;

private:
    template <typename Handler>
    bool inScope(bool ifPassive, Handler&& handler);
    bool boundToEditMenu_ = false;
};
