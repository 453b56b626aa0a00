// QWeditView: the common base of the three editor windows (questions,
// figures, test headers).  A document window of the frame that shows one
// item on an editing page below a strip of controls, with the tool buttons,
// the Edit and Format menu bindings, whole-question mode, pasting beside
// pictures and typing next to them, and the questions the editors ask
// before an item's changes are lost.  The editors add their strip, their
// navigation and the storing, copying and deleting of whole items through
// the virtual operations.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "content/QWeditPage.h"
#include "platform/gui/GkAppView.h"
#include "platform/gui/GkMouseCursor.h"
#include "platform/gui/GkTimer.h"

class GkBitMapButton;
class GkCheckBox;
class GkComboBox;
class GkEditLine;
class GkTextBox;
class GkMember;
class GkPopupMenu;
class QWAppView;
class QWqBank;
class QWquestion;
class QWtest;

class QWeditView : public GkMdiView {
    GK_CLASS(QWeditView)
public:
    // The tool buttons, by index.
    enum Button { kFirst, kPrevious, kSave, kNext, kLast, kGoTo, kCut, kCopy, kPaste, kBold, kItalic, kUnderline,
                  kSuperscript, kSubscript, kButtonCount };
    // The window kinds of the editors.
    enum Kind { kQuestionEditor = 2, kFigureEditor = 3, kPageHeader1 = 4, kPageHeader2 = 5, kSectionHeader = 6,
                kAnswerSheetHeader = 7 };
    // checkSave's modes: store without asking (an item about to go, which
    // a figure may leave untitled), store, ask first, ask first and read
    // the item again on No.
    enum SaveMode : int { kStoreSilently = -1, kStore = 0, kAsk = 1, kAskAndReload = 2 };
    static constexpr uint32_t kActivationDelay = 250;
    static constexpr int kMinSize = 150;

    QWeditView();  // for the class registry
    QWeditView(GkMdiAppView& frame, QWAppView& app, int stripHeight, int kind);
    // An editor without a window of its own: its page stands at the frame in
    // host (a modal window of the program's), which also takes the buttons
    // made with it as parent.  scroller: one that frames the page as host
    // wants (null: the editors' own).
    QWeditView(QWAppView& app, GkWindow& host, const GkRectangle& pageFrame, int kind,
               std::unique_ptr<QWvlScroller> scroller = nullptr);
    ~QWeditView() override;

    // ---- what the editors give themselves ----
    virtual void disableControls();
    virtual void enableToolButtons(bool disableAll);
    virtual void updateNavigation(int /*number*/, bool /*enable*/) {}
    // Stores the shown item when it changed; false when it must stay shown.
    virtual bool checkSave(SaveMode /*mode*/) { return false; }
    // n > 0 the item's number, else a QWloadItem code.
    virtual bool loadItem(int /*n*/) { return false; }
    // The Question menu's items for this editor.
    virtual void setupItemMenu(GkPopupMenu& /*menu*/) {}
    virtual void cutItem() {}
    virtual void copyItem() {}
    virtual void pasteItem() {}
    virtual void deleteItem() {}
    virtual void buttonClicked(int button);

    // ---- for the application and the item views ----
    int kind() const { return kind_; }
    int itemNumber() const { return itemNumber_; }
    int loadedChapter() const { return loadedChapter_; }
    QWeditPage& page() const;
    QWquestion* question() const;
    QWitemView* currentItemView() const;
    void setCurrentItemView(QWitemView* view);
    bool wholeQuestionMode() const;
    void setWholeQuestionMode(bool on);
    bool hasSelection() const;
    bool isInTable() const;
    int currentItemKind() const;
    int questionType() const;
    void getGraphicScale(int16_t& x, int16_t& y) const;
    void setGraphicScale(int16_t x, int16_t y);
    void nextField(bool backwards);
    void saveAndStep(bool previous);
    // Message 144 for the item word (146-148): 1 Yes, 2 No, 0 Cancel.
    int askSave(int itemWord);
    void dropQuickTimeCount();
    GkBitMapButton* button(int i) const { return buttons_[static_cast<size_t>(i)]; }
    QWAppView& app() const { return *app_; }
    QWqBank& bank() const;
    QWtest* test() const;

    void updateTitle();
    void refreshStrip();
    void updateEditMenu(GkPopupMenu& editMenu);
    void updateQuestionMenu(GkPopupMenu& questionMenu);
    // Edit > Paste and the Paste button: into the current item.
    bool pasteIntoItem();
    // Format commands on the current item (every text item in whole-question
    // mode).
    void applyFont(const std::string& face);
    bool chooseFont();
    void applySize(int position, const std::string& caption);
    void applyStyle(int position);
    void applyAlignment(int position);
    void chooseTextColor();
    // Binds the Edit and Format items of the menu bar to this window.
    void bindMenus();
    // The items bound to this window are bound to none (it is going).
    void releaseMenus();
    // Moves the page to the frame in its window and fits its inset box.
    void placePage(const GkRectangle& frame);
    // Starts the one-shot activation timer (once) when this is the active
    // editor.
    void startActivationTimer();
    bool activationPending() const { return activationTimer_ != nullptr; }
    // A whole-item delete or cut (message 157) and copy (158): false when
    // the user declined or the store failed.
    bool confirmDelete(int itemWord);
    bool confirmCopy(int itemWord);

    // ---- window events ----
    bool getMinSize(int& width, int& height) override;
    bool givenFocus() override;
    bool lostFocus() override;
    bool resized() override;
    bool closeRequested() override;
    bool vetoesClose() override;
    bool activated() override;
    bool deactivated() override;

protected:
    class Page;
    void createNavigationButtons(int gap);
    void createEditButtons(int afterButton, GkWindow* parent);
    void createInsetBox();
    // The page fills the window below the strip.
    void fitPage();
    GkBitMapButton* makeButton(int index, int tooltip, GkWindow* parent = nullptr);
    // Strip controls (named for the tools' scripts; an empty name for a
    // label).
    GkTextBox* addTextBox(std::string_view name, std::string_view text, const GkRectangle& frame, int32_t alignment);
    GkComboBox* addComboBox(std::string_view name, const GkRectangle& frame, GkMember onSelect);
    GkCheckBox* addCheckBox(std::string_view name, std::string_view caption, const GkRectangle& frame,
                            GkMember onClick);
    GkEditLine* addEditLine(std::string_view name, const GkRectangle& frame, GkMember onChange);
    // The save sequence of the bank's items (questions, figures), each step
    // the kind's own.  examine compares the shown item with its stored
    // entry (Refused: it told the teacher what is wrong); when it changed
    // and asks is set, message 144 asks first, and No has discard put the
    // stored item back; validate may refuse (having told why); store
    // writes it, putting back what it changed in the chapter's lists when
    // it fails; stored follows a store.
    enum class Shown { Unchanged, Changed, Refused };
    struct ItemSave {
        int itemWord = 0;  // for message 144
        bool asks = false;
        std::function<Shown()> examine;
        std::function<void()> discard;
        std::function<bool()> validate;
        std::function<bool()> store;
        std::function<void()> stored;
    };
    // checkSave's work for a bank item: false when the item must stay
    // shown.  A store the bank refused is told with its cause (message 455)
    // and the edits stay shown, so that Save or Next stores them once the
    // disk has room.
    bool saveItem(SaveMode mode, const ItemSave& save);
    // Edits shown for a chapter that is no longer the bank's current one are
    // stored in their own chapter: the bank reads it for the store and goes
    // back. False when that chapter cannot be read (the edits stay shown).
    bool checkSaveInLoadedChapter(SaveMode mode);
    // Remembers the shown item (after a load).
    void setItemNumber(int n) { itemNumber_ = n; }
    void setLoadedChapter(int c) { loadedChapter_ = c; }
    // The key-repeat timer goes (its editor loads, deletes or closes).
    void cancelKeyRepeat();
    // Tells whether a change of stored item makes the editor start over.
    int stripHeight() const { return stripHeight_; }
    // The navigation buttons 0-4 over numbers 1..last, after the save that
    // each asks for; Save on the last number reloads it (reloadLast) or
    // asks for it again.
    void navigate(int button, int last, bool reloadLast);
    // The Question menu's items every editor sets alike: the type items
    // (grey unless the question editor takes them), the text and paragraph
    // commands by the current item, and the Delete item with its caption.
    void greyTypeItems(GkPopupMenu& menu);
    void enableTextItems(GkPopupMenu& menu);
    void bindDeleteItem(GkPopupMenu& menu, int caption, bool enabled);
    static void enableItem(GkPopupMenu& menu, size_t position, bool enabled);

private:
    friend class Page;
    void activationFired();
    // The navigation and tool buttons as the shown item allows.
    void enableControls();
    void keyRepeatFired();
    bool typeBesidePicture(int code, int character);
    void removedItem();
    bool buttonCommand(GkObject* sender);
    bool deleteCommand(GkObject* sender);
    bool pasteCommand(GkObject* sender);
    bool selectAllCommand(GkObject* sender);
    bool fontDialogCommand(GkObject* sender);
    bool sizeCommand(GkObject* sender);
    bool styleCommand(GkObject* sender);
    bool alignCommand(GkObject* sender);
    bool colorCommand(GkObject* sender);
    bool paragraphCommand(GkObject* sender);
    // A new item of the piece kind at (element, index), laid out after the
    // item before it and the page reflowed; null when the question is full.
    QWitemView* insertNewItem(int element, int index, int pieceKind);
    // A picture on the clipboard pasted at the current item's caret.
    bool pastePicture(QWitemView* current);

    QWAppView* app_ = nullptr;
    std::unique_ptr<GkTimer> activationTimer_;
    std::unique_ptr<Page> page_;
    int itemNumber_ = -1;
    int loadedChapter_ = -1;
    std::unique_ptr<GkTimer> keyRepeatTimer_;
    int pendingKey_ = 0;
    int pendingCharacter_ = 0;
    QWitemView* pendingView_ = nullptr;
    std::array<GkBitMapButton*, kButtonCount> buttons_{};
    int stripHeight_ = 0;
    int kind_ = 0;
    bool closed_ = false;
};
