/*
 * Keeps one bank item in an editable page, with tool buttons above it, and joins the page to the
 * shared menu bar, the clipboard and storage. Page sends what concerns the whole item back to the
 * editor, while tool buttons and menu commands end in format calls on the page or in calls on the
 * current item view. The item is left through checkSave, whose common steps stand in saveItem, and
 * a false result means stay where you are. Activation makes the editor the active one, binds the
 * menus to it and starts a timer that gives the caret to an item; deactivation undoes this. Two
 * timers call back into the page, so they are stopped before it goes.
 */
#include "app/QWeditView.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/QWAppView.h"
#include "app/QWwriteFailure.h"
#include "app/parFormatDlg.h"
#include "bank/QWqBank.h"
#include "content/QWVellumView.h"
#include "content/QWclipboard.h"
#include "content/QWgraphicView.h"
#include "content/QWinsetPage.h"
#include "content/QWqElement.h"
#include "content/QWqItem.h"
#include "content/QWquestion.h"
#include "content/QWtextFormat.h"
#include "content/QWvlInsetBox.h"
#include "platform/gui/GkFont.h"
#include "platform/gui/GkFontSelect.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "resources/GkMenus.h"
#include "resources/QWmenuCommands.h"
#include "resources/QWmessage.h"
#include "resources/QWprogramResources.h"
#include "resources/QWquestionMenu.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "richtext/core/vlDoc.h"
#include "selection/QWtest.h"

GK_DEFINE_CLASS(QWeditView, GkMdiView)

namespace {

constexpr uint16_t kMdiStyle = 152;
constexpr int kButtonGap = 2;

// Style menu position to the style bits it sets.
uint32_t styleBits(int position) {
    switch (position) {
        case kStyleItemBold: return kTextBold;
        case kStyleItemItalic: return kTextItalic;
        case kStyleItemHidden: return kTextWord19;
        case kStyleItemStrikeout: return kTextStrikeOut;
        case kStyleItemSuperscript: return kTextSuperscript;
        case kStyleItemSubscript: return kTextSubscript;
        case kStyleItemSmallCaps: return kTextSmallCaps;
        case kStyleItemAllCaps: return kTextAllCaps;
        case kStyleItemOutline: return kTextCaseOption;
        case kStyleItemUnderline: return kTextUnderline;
        case kStyleItemUnderlineSpaces: return kTextOverline;
        case kStyleItemUnderlineWords: return kTextWordUnderline;
        case kStyleItemUnderlineDouble: return kTextDoubleUnderline;
        case kStyleItemUnderlineDotted: return kTextDottedUnderline;
        // Plain has no case of its own and gives 0 as well, so applyStyle has to tell it apart
        // from a position without a style.
        default: return 0;
    }
}

std::string viewString(int id) { return std::string(QWgetString(id)); }

}  // namespace

// The editing page as the window's item views reach it: what a window
// around the page does (stepping, keys beside pictures, the tool buttons,
// loading, the whole item) goes to the editor.
class QWeditView::Page : public QWeditPage {
public:
    // The base gets its bank and application through the editor, so app_ must be set before a Page
    // is made; both editor constructors do that in their initializer lists.
    Page(QWeditView& editor, GkWindow& parent, const GkRectangle& frame,
         std::unique_ptr<QWvlScroller> scroller = nullptr)
        : QWeditPage(parent, frame, editor.bank(), editor.app(), std::move(scroller)), editor_(editor) {}

    void saveAndStep(bool previous) override { editor_.saveAndStep(previous); }
    // True means the key has been used up beside a picture; false leaves it to the page's normal
    // handling.
    bool handleKey(int code, int character) override { return editor_.typeBesidePicture(code, character); }
    void enableToolButtons(bool disableAll) override { editor_.enableToolButtons(disableAll); }
    bool loadItem(int n) override { return editor_.loadItem(n); }
    void cutItem() override { editor_.cutItem(); }
    void copyItem() override { editor_.copyItem(); }
    void deleteItem() override { editor_.deleteItem(); }
    bool paste() override { return editor_.pasteIntoItem(); }
    // The waiting key holds a bare pointer to a view that may belong to the item being removed, so
    // it is cancelled first. removedItem comes last and starts the timer that finds a new place
    // for the caret.
    void removeItem(int element, int item) override {
        editor_.cancelKeyRepeat();
        QWeditPage::removeItem(element, item);
        editor_.removedItem();
    }
    // The style buttons depend on this mode, so they are set again after the page has switched.
    void setWholeQuestionMode(bool on) override {
        QWeditPage::setWholeQuestionMode(on);
        editor_.enableToolButtons(false);
    }
    // What the editors' loading uses of the page.
    void giveCaret(QWitemView* view, bool atEnd) { activate(view, atEnd ? Caret::AtEnd : Caret::AtStart); }
    void empty() { dropQuestion(); }
    // Calls the base version by name: the overridden paste() leads to pasteIntoItem, which ends
    // here, and would go round without end.
    bool basePaste() { return QWeditPage::paste(); }

private:
    QWeditView& editor_;
};

QWeditView::QWeditView() = default;

QWeditView::QWeditView(GkMdiAppView& frame, QWAppView& app, int stripHeight, int kind)
    : GkMdiView(frame, GkFrame(0, 0, 560, 420), "", kMdiStyle), app_(&app), stripHeight_(stripHeight), kind_(kind) {
    // The frame gives the window its icon (kStrQWdocIcon); the title follows the item.
    gk::setFrame(*this, app.childWindowPlace(kind));
    gk::setBackground(*this, gk::buttonFaceColor());
    // The page starts below the strip and keeps at least one pixel each way. With a strip of 88
    // and a client height of 50, the bottom edge is 89, not 50.
    const GkRectangle pageFrame{0, stripHeight, std::max(gk::clientWidth(*this), 1),
                                std::max(gk::clientHeight(*this), stripHeight + 1)};
    page_ = std::make_unique<Page>(*this, *this, pageFrame);
    page_->setMenuBar(nullptr);
    // The page follows the window's size below the strip.
    GkWindow& scroller = page_->scroller();
    scroller.setAttachment(GkWindow::kTop, GkAttachment::kParentEdge, stripHeight);
    scroller.setAttachment(GkWindow::kLeft, GkAttachment::kParentEdge, 0);
    scroller.setAttachment(GkWindow::kRight, GkAttachment::kParentEdge, 0);
    scroller.setAttachment(GkWindow::kBottom, GkAttachment::kParentEdge, 0);
}

// Puts the page into a window that belongs to someone else: the MDI base is default-constructed,
// there is no strip, and the caller may supply the scroller.
QWeditView::QWeditView(QWAppView& app, GkWindow& host, const GkRectangle& pageFrame, int kind,
                       std::unique_ptr<QWvlScroller> scroller)
    : app_(&app), kind_(kind) {
    page_ = std::make_unique<Page>(*this, host, pageFrame, std::move(scroller));
    page_->setMenuBar(nullptr);
}

// The timers go before the page because their callbacks use it. The page is released while the
// editor is still whole, since Page holds a reference to it; reset() clears page_ before deleting,
// so question() and currentItemView() answer null meanwhile.
QWeditView::~QWeditView() {
    closed_ = true;
    cancelKeyRepeat();
    activationTimer_.reset();
    if (app_ != nullptr && app_->activeEditor() == this) app_->setActiveEditor(nullptr);
    page_.reset();
}

// ---- building ----

GkBitMapButton* QWeditView::makeButton(int index, int tooltip, GkWindow* parent) {
    auto b = std::make_unique<GkBitMapButton>();
    b->setFaces(3, 3);
    b->setClient(this);
    b->clickCallback().set(GkMember(&QWeditView::buttonCommand));
    auto* button = static_cast<GkBitMapButton*>((parent != nullptr ? *parent : *this).addChild(std::move(b)));
    gk::realize(*button);
    const GkBitMap* face = app_->editorBitmap(index);
    // Size used when there is no picture for this button.
    int w = 24, h = 22;
    if (face != nullptr && face->hasImage()) {
        gk::setFaces(*button, *face, 3);
        w = face->width();
        // The picture holds three faces one above the other, so the button is a third as high: a
        // picture of 66 rows gives a button of 22.
        h = face->height() / 3;
    }
    gk::resize(*button, w, h);
    if (tooltip > 0) gk::setToolTip(*button, QWgetString(tooltip));
    buttons_[static_cast<size_t>(index)] = button;
    return button;
}

// Like the other add functions below, returns a bare pointer to a control that its parent owns;
// callers must not delete it.
GkTextBox* QWeditView::addTextBox(std::string_view name, std::string_view text, const GkRectangle& frame,
                                  int32_t alignment) {
    auto t = std::make_unique<GkTextBox>();
    if (!name.empty()) t->setName(std::string(name));
    t->setText(std::string(text));
    t->setAlignment(alignment);
    auto* box = static_cast<GkTextBox*>(addChild(std::move(t)));
    gk::realize(*box);
    gk::setFrame(*box, frame);
    return box;
}

// The callback is a member called on this editor, so onSelect has to name a method that takes the
// sending control.
GkComboBox* QWeditView::addComboBox(std::string_view name, const GkRectangle& frame, GkMember onSelect) {
    auto c = std::make_unique<GkComboBox>();
    c->setName(std::string(name));
    c->setClient(this);
    c->selectCallback().set(onSelect);
    auto* combo = static_cast<GkComboBox*>(addChild(std::move(c)));
    gk::realize(*combo);
    gk::setFrame(*combo, frame);
    return combo;
}

GkCheckBox* QWeditView::addCheckBox(std::string_view name, std::string_view caption, const GkRectangle& frame,
                                    GkMember onClick) {
    auto c = std::make_unique<GkCheckBox>();
    c->setName(std::string(name));
    c->setText(std::string(caption));
    c->setClient(this);
    c->clickCallback().set(onClick);
    auto* box = static_cast<GkCheckBox*>(addChild(std::move(c)));
    gk::realize(*box);
    gk::setFrame(*box, frame);
    return box;
}

GkEditLine* QWeditView::addEditLine(std::string_view name, const GkRectangle& frame, GkMember onChange) {
    auto e = std::make_unique<GkEditLine>();
    e->setName(std::string(name));
    e->setText("");
    e->setClient(this);
    // Bound after the text is set, so filling in the empty text cannot call it. An empty member
    // leaves the line without a change callback.
    if (onChange) e->changedCallback().set(onChange);
    auto* line = static_cast<GkEditLine*>(addChild(std::move(e)));
    gk::realize(*line);
    gk::setFrame(*line, frame);
    return line;
}

// Lays the buttons out from the left with their lower edges gap pixels above the strip's bottom.
// With a strip of 88, a gap of 4 and a height of 22, the top is 62. The tool tip ids must follow
// the order of the button numbers.
void QWeditView::createNavigationButtons(int gap) {
    const int tipBase = kind_ == kFigureEditor ? 1094 : 1088;
    int left = 2;
    for (int i = kFirst; i <= kGoTo; ++i) {
        GkBitMapButton* b = makeButton(i, tipBase + i);
        const GkRectangle f = gk::frame(*b);
        gk::move(*b, left, stripHeight_ - gap - f.height());
        left += f.width() + kButtonGap;
    }
}

void QWeditView::createEditButtons(int afterButton, GkWindow* parent) {
    int left = 2, bottom = -1;
    // 0x8000 means there is no button to follow: the row then starts at 2, 2 in the parent.
    // Otherwise it begins 5 pixels right of the given button, and a button that was not made
    // counts as none.
    if (afterButton != 0x8000 && buttons_[static_cast<size_t>(afterButton)] != nullptr) {
        const GkRectangle f = gk::frame(*buttons_[static_cast<size_t>(afterButton)]);
        left = f.right + 5;
        bottom = f.bottom;
    }
    for (int i = kCut; i <= kSubscript; ++i) {
        GkBitMapButton* b = makeButton(i, 1100 + (i - kCut), parent);
        const GkRectangle f = gk::frame(*b);
        // Buttons that follow another are aligned by their lower edges, so faces of different
        // heights still stand on one line.
        gk::move(*b, left, bottom < 0 ? 2 : bottom - f.height());
        left += f.width() + kButtonGap;
    }
}

// The page exists since construction; only its place and scroll ranges are brought up to date
// here.
void QWeditView::createInsetBox() { fitPage(); }

// The order matters: boxFrame() is asked for after the scroller has its new frame, and the scroll
// ranges are worked out once the box has its own.
void QWeditView::placePage(const GkRectangle& frame) {
    GkWindow& scroller = page_->scroller();
    gk::setFrame(scroller, frame);
    gk::setFrame(page_->box(), page_->scroller().boxFrame());
    page_->box().updateScrollRanges(QWvlInsetBox::ScrollUpdate::AfterResize);
}

// Same as placePage, except that the scroller's frame comes from its attachments, which
// layoutChildren applies first.
void QWeditView::fitPage() {
    gk::layoutChildren(*this);
    gk::setFrame(page_->box(), page_->scroller().boxFrame());
    page_->box().updateScrollRanges(QWvlInsetBox::ScrollUpdate::AfterResize);
}

// ---- the parts ----

QWeditPage& QWeditView::page() const { return *page_; }
QWqBank& QWeditView::bank() const { return app_->bank(); }
QWtest* QWeditView::test() const { return app_->test(); }
QWquestion* QWeditView::question() const { return page_ ? page_->question() : nullptr; }
QWitemView* QWeditView::currentItemView() const { return page_ ? page_->currentItemView() : nullptr; }
void QWeditView::setCurrentItemView(QWitemView* view) { page_->setCurrentItemView(view); }
bool QWeditView::wholeQuestionMode() const { return page_ && page_->wholeQuestionMode(); }
void QWeditView::setWholeQuestionMode(bool on) { page_->setWholeQuestionMode(on); }

bool QWeditView::hasSelection() const {
    QWitemView* v = currentItemView();
    return v != nullptr && v->hasSelection();
}

bool QWeditView::isInTable() const {
    QWitemView* v = currentItemView();
    return v != nullptr && v->inTable();
}

int QWeditView::currentItemKind() const {
    QWitemView* v = currentItemView();
    // 0 stands for no current item.
    return v != nullptr ? v->pieceKind() : 0;
}

int QWeditView::questionType() const {
    QWquestion* q = question();
    // -1 stands for no question, so the result must not be used as an index unchecked.
    return q != nullptr ? q->type() : -1;
}

void QWeditView::getGraphicScale(int16_t& x, int16_t& y) const {
    // Both values stay 1000 when no item is current.
    x = y = 1000;
    if (QWitemView* v = currentItemView()) v->getScale(x, y);
}

void QWeditView::setGraphicScale(int16_t x, int16_t y) {
    if (QWitemView* v = currentItemView()) v->setScale(x, y);
}

void QWeditView::nextField(bool backwards) { page_->nextField(backwards); }

// A refused or failed save cancels the step. The step itself is left to the editor's own
// buttonClicked, because the version here does nothing for Previous and Next beyond giving the
// item the focus.
void QWeditView::saveAndStep(bool previous) {
    if (!checkSave(kStore)) return;
    buttonClicked(previous ? kPrevious : kNext);
}

void QWeditView::dropQuickTimeCount() {
    // Takes the shown question's share off the bank's count. The cast stands before the minus so
    // that an unsigned count of 2 gives -2 and does not wrap round. A failed write is reported
    // here, as the caller gets no result.
    if (QWquestion* q = question(); q != nullptr && q->quickTimeCount() > 0)
        if (!bank().addQuickTimeCount(-static_cast<int>(q->quickTimeCount()))) QWreportWriteFailure(bank().statusWord());
}


// Save stores without asking, the other buttons ask first, and a false answer leaves the item
// shown. Numbers are held between 1 and last: from 1, Previous loads 1 again; with last at 400,
// Next from 400 loads 400.
void QWeditView::navigate(int button, int last, bool reloadLast) {
    if (!checkSave(button == kSave ? kStore : kAsk)) return;
    const int n = itemNumber();
    switch (button) {
        case kFirst: loadItem(kLoadFirst); break;
        case kPrevious: loadItem(std::max(n - 1, 1)); break;
        // Save moves on to the following item. On the last one it loads the same number again, or
        // asks for kLoadReload if the caller wants that.
        case kSave: loadItem(n >= last && reloadLast ? kLoadReload : std::min(n + 1, last)); break;
        case kNext: loadItem(std::min(n + 1, last)); break;
        case kLast: loadItem(kLoadLast); break;
        default: break;
    }
}

// ---- the Question menu ----

void QWeditView::enableItem(GkPopupMenu& menu, size_t position, bool enabled) {
    // A position without a command item is passed over, so callers need not test for it.
    if (GkMenuItem* item = menu.item(position)) item->setDisabled(!enabled);
}

void QWeditView::greyTypeItems(GkPopupMenu& menu) {
    for (size_t p : kQuestTypeItems) {
        enableItem(menu, p, false);
        // The check mark goes too, or a greyed type would still look like the current one.
        if (GkMenuItem* item = menu.item(p)) item->setChecked(false);
    }
}

// Font, size, style and colour are open in whole question mode whatever the current item is,
// because those commands go through the page's format; otherwise the current item must be rich
// text. Paragraph needs rich text outside a table in either mode.
void QWeditView::enableTextItems(GkPopupMenu& menu) {
    QWitemView* v = currentItemView();
    const bool text = v != nullptr && v->pieceKind() == kPieceRichText;
    const bool table = v != nullptr && v->inTable();
    for (size_t p : {kQuestFont, kQuestSize, kQuestStyle, kQuestTextColor})
        enableItem(menu, p, wholeQuestionMode() || text);
    enableItem(menu, kQuestParagraph, !table && text);
    enableItem(menu, kQuestScalePicture, !table && v != nullptr && v->canPaste());
    enableItem(menu, kQuestAddChoiceSeparator, !table);
}

// The menu is shared between editors, so the caption and the receiver are set again for this one.
// caption is a string id, not the text.
void QWeditView::bindDeleteItem(GkPopupMenu& menu, int caption, bool enabled) {
    GkMenuItem* item = menu.item(kQuestDelete);
    if (item == nullptr) return;
    item->setText(viewString(caption));
    item->setDisabled(!enabled);
    item->setClient(this);
    item->callback().set(GkMember(&QWeditView::deleteCommand));
}

bool QWeditView::deleteCommand(GkObject*) {
    // deleteItem is the editor's own, so one menu callback serves the different kinds of item.
    deleteItem();
    return true;
}

// ---- enabling ----

void QWeditView::disableControls() { enableToolButtons(true); }

// Sets the buttons from the current item: Cut and Copy need a selection, Paste an item that takes
// it and a clipboard with content, the styles rich text or whole question mode. Without a current
// item all of them are greyed, even in whole question mode.
void QWeditView::enableToolButtons(bool disableAll) {
    QWitemView* v = currentItemView();
    const bool none = disableAll || v == nullptr;
    auto set = [&](int i, bool on) {
        // Editors need not make all the buttons, so an empty slot is skipped.
        if (GkBitMapButton* b = buttons_[static_cast<size_t>(i)]) gk::enable(*b, on);
    };
    // The test of none comes first because v may be null here.
    const bool selection = !none && v->hasSelection();
    set(kCut, selection);
    set(kCopy, selection);
    set(kPaste, !none && v->canPaste() && !QWclipboard::instance().isEmpty());
    const bool styles = !none && (wholeQuestionMode() || v->pieceKind() == kPieceRichText);
    for (int i = kBold; i <= kSubscript; ++i) set(i, styles);
}

void QWeditView::updateTitle() {
    char buffer[512];
    std::string title;
    const QWchapterEntry* chapter = bank().currentChapterEntry();
    const char* name = chapter != nullptr ? chapter->displayName : "";
    const std::string chapterTitle = chapter != nullptr ? std::string(chapter->record.title.view()) : std::string();
    switch (kind_) {
        case kQuestionEditor:
        case kFigureEditor:
            // The title string must take exactly two strings, the chapter's display name and its
            // title. Longer results are cut at 511 characters.
            std::snprintf(
                buffer, sizeof buffer,
                viewString(kind_ == kQuestionEditor ? kStrQuestionEditorTitle : kStrFigureEditorTitle).c_str(), name,
                chapterTitle.c_str());
            title = buffer;
            break;
        case kPageHeader1:
        case kPageHeader2:
            // This string takes one whole number, 1 or 2, for the header.
            std::snprintf(buffer, sizeof buffer, viewString(kStrPageHeaderTitle).c_str(),
                          kind_ == kPageHeader1 ? 1 : 2);
            title = buffer;
            break;
        case kSectionHeader:
            // Without an open test the section title is left empty.
            std::snprintf(buffer, sizeof buffer, viewString(kStrSectionHeaderTitle).c_str(),
                          test() != nullptr ? test()->getCurrentSectionTitle().c_str() : "");
            title = buffer;
            break;
        default:
            title = viewString(kStrAnswerSheetHeaderTitle);
            break;
    }
    gk::setText(*this, title);
}

void QWeditView::refreshStrip() {
    // Only the strip is redrawn, and of that the left 500 pixels; a control placed further right
    // would not be covered.
    const GkRectangle strip{0, 0, 500, stripHeight_};
    gk::invalidate(*this, &strip);
}

void QWeditView::updateEditMenu(GkPopupMenu& menu) {
    QWitemView* v = currentItemView();
    // Positive is something to undo, negative something to redo, 0 neither.
    const int k = v != nullptr ? v->undoKind() : 0;
    if (GkMenuItem* undo = menu.findItem(kCmdEditCantUndo)) {
        // The captions are found by counting on from a base id, so their ids must stay in
        // sequence. Kind 2 gives kStrCantUndo + 2, kind -1 gives kStrRedoTyping and kind -2 the
        // one after it.
        const int id = k > 0 ? kStrCantUndo + k : k < 0 ? kStrRedoTyping - 1 - k : kStrCantUndo;
        std::string caption = viewString(id);
        undo->setText(caption);
        undo->setDisabled(k == 0);
    }
    const bool selection = v != nullptr && v->hasSelection();
    if (GkMenuItem* i = menu.findItem(kCmdEditCut)) i->setDisabled(!selection);
    if (GkMenuItem* i = menu.findItem(kCmdEditCopy)) i->setDisabled(!selection);
    if (GkMenuItem* i = menu.findItem(kCmdEditPaste))
        i->setDisabled(!(v != nullptr && v->canPaste() && !QWclipboard::instance().isEmpty()));
    // Unlike Cut and Copy, Clear stays greyed in whole question mode.
    if (GkMenuItem* i = menu.findItem(kCmdEditClear)) i->setDisabled(!(selection && !wholeQuestionMode()));
    if (GkMenuItem* i = menu.findItem(kCmdEditSelectAll)) i->setDisabled(wholeQuestionMode());
}

void QWeditView::updateQuestionMenu(GkPopupMenu& menu) {
    QWquestion* q = question();
    const QWbankHeader& h = bank().header();
    if (GkPopupMenu* columns = menu.popup(kQuestChoiceColumns)) {
        // Columns count from 1 and menu positions from 0, so 2 columns check position 1. A
        // question of another type shows the bank's default. An option of 0 becomes -1 and checks
        // nothing.
        const int checked = (q != nullptr && q->type() == kTypeMultipleChoice ? q->layoutOption()
                                                                               : h.layout.mcChoiceColumns) - 1;
        for (size_t i = 0; i < columns->entryCount() && i < 6; ++i)
            if (GkMenuItem* item = columns->item(i)) item->setChecked(static_cast<int>(i) == checked);
    }
    if (GkPopupMenu* layouts = menu.popup(kQuestMatchingLayout)) {
        // The layouts begin at position 1, so option 0 checks position 1 and option 4 position 5.
        // Position 0 is never touched.
        const int checked = (q != nullptr && q->type() == kTypeMatchingQuestion ? q->layoutOption()
                                                                                 : h.layout.defaultMatchingLayout) + 1;
        for (size_t i = 1; i < layouts->entryCount() && i <= 5; ++i)
            if (GkMenuItem* item = layouts->item(i)) item->setChecked(static_cast<int>(i) == checked);
    }
    if (QWitemView* v = currentItemView(); v != nullptr && app_->menuBar() != nullptr) v->updateMenus(*app_->menuBar());
}

// ---- saving ----

bool QWeditView::saveItem(SaveMode mode, const ItemSave& save) {
    QWquestion* q = question();
    if (q == nullptr || itemNumber() < 1) return true;
    // The entry belongs to the chapter it was loaded from. If another has become current, storing
    // now would go to the wrong chapter, so the save is run over there.
    if (bank().currentChapterId() != loadedChapter()) return checkSaveInLoadedChapter(mode);
    const Shown shown = save.examine();
    // Only a changed item goes on; an unchanged one may be left, and any other result holds the
    // caller back.
    if (shown != Shown::Changed) return shown == Shown::Unchanged;
    if (save.asks) {
        const int answer = askSave(save.itemWord);
        if (answer == 0) return false;
        if (answer == 2) {
            save.discard();
            return true;
        }
    }
    if (!save.validate()) return false;
    if (!save.store()) {
        // Storage tells nobody: the teacher learns it here, and the item
        // stays shown with its edits.
        QWreportWriteFailure(q->storeFailure());
        return false;
    }
    // Runs only after a successful write, so what it updates never speaks of an item that was not
    // stored.
    save.stored();
    return true;
}

// Makes the item's own chapter current for the time of the save and then returns to the one
// before. checkSave comes back into saveItem, where the two chapter ids now agree, so the detour
// is taken once.
bool QWeditView::checkSaveInLoadedChapter(SaveMode mode) {
    QWqBank& b = bank();
    const int own = b.findChapter(loadedChapter());
    // A chapter that is gone took its items with it: nothing is left to store.
    if (own < 0) return true;
    const int current = b.currentChapterPosition();
    b.readChapter(own);
    bool stored = false;
    // If the chapter could not be read, the ids still differ and checkSave would lead straight
    // back here. The result then stays false and the item stays shown.
    if (b.currentChapterId() == loadedChapter()) stored = checkSave(mode);
    if (current >= 0 && current < b.chapterCount()) b.readChapter(current);
    // Lists that followed the visited chapter follow the current one again.
    app_->chapterChanged();
    return stored;
}

// ---- the questions asked ----

int QWeditView::askSave(int itemWord) {
    QWquestion* q = question();
    const bool stored = q != nullptr && !q->isNew();
    // For an item never stored this part of the message stays empty, as there are no changes to an
    // earlier state to speak of.
    const std::string changes = stored ? viewString(kStrChangesTo) : std::string();
    const std::string word = viewString(itemWord);
    const QWanswer a = QWshowMessage(kMsgSaveItem, {changes, word}, QWbuttons::YesNoCancel, QWicon::Warning);
    return a == kAnswerYes ? 1 : a == kAnswerNo ? 2 : 0;
}

bool QWeditView::confirmDelete(int itemWord) {
    const std::string word = viewString(itemWord);
    if (QWshowMessage(kMsgDeleteItem, {word}, QWbuttons::YesNo, QWicon::Warning) != kAnswerYes) return false;
    QWquestion* q = question();
    // An item with unsaved edits is stored before it is deleted, without a further question; if
    // that fails, the deletion is off.
    if (q != nullptr && q->modified()) return checkSave(kStoreSilently);
    return true;
}

// An unmodified item may be copied at once. With edits, OK saves first and the copy goes ahead
// only if the save succeeds; Cancel drops the copy.
bool QWeditView::confirmCopy(int itemWord) {
    QWquestion* q = question();
    if (q == nullptr || !q->modified()) return true;
    const bool stored = !q->isNew();
    const std::string changes = stored ? viewString(kStrChangesTo) : std::string();
    const std::string word = viewString(itemWord);
    if (QWshowMessage(kMsgSaveBeforeCopy, {changes, word}, QWbuttons::OkCancel, QWicon::Warning) != kAnswerOk)
        return false;
    return checkSave(kStore);
}

// ---- buttons ----

bool QWeditView::buttonCommand(GkObject* sender) {
    // One callback serves all the buttons, so the sender is looked up by its address and its index
    // is the button number.
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i] != nullptr && buttons_[i] == sender) {
            buttonClicked(static_cast<int>(i));
            break;
        }
    return true;
}

void QWeditView::buttonClicked(int button) {
    QWitemView* v = currentItemView();
    // The item gets the focus back before the command acts on it.
    if (v != nullptr) v->takeFocus();
    // Go To stands before the test for a current item because it works without one.
    if (button == kGoTo) {
        app_->goToItemNumber(*this);
        return;
    }
    if (v == nullptr) return;
    switch (button) {
        case kCut: v->cut(); break;
        case kCopy: v->copy(); break;
        case kPaste: pasteIntoItem(); break;
        case kBold: applyStyle(kStyleItemBold); return;
        case kItalic: applyStyle(kStyleItemItalic); return;
        case kUnderline: applyStyle(kStyleItemUnderline); return;
        case kSuperscript: applyStyle(kStyleItemSuperscript); return;
        case kSubscript: applyStyle(kStyleItemSubscript); return;
        default: return;
    }
    // Reached after Cut, Copy and Paste only: they may change the selection or the clipboard, on
    // which the buttons depend.
    enableToolButtons(false);
}

// ---- activation ----

void QWeditView::startActivationTimer() {
    // One timer at a time, and only for the active editor, so activated() must call
    // setActiveEditor before it comes here.
    if (activationTimer_ || app_ == nullptr || app_->activeEditor() != this) return;
    activationTimer_ = std::make_unique<GkTimer>(kActivationDelay, this, &QWeditView::activationFired);
}

void QWeditView::activationFired() {
    // The timer goes first: what follows may start it again.
    std::unique_ptr<GkTimer> done = std::move(activationTimer_);
    QWquestion* q = question();
    // An item that is already current keeps its caret; otherwise the first item of the first
    // element gets it. This comes before enableControls, whose buttons depend on the current item.
    if (q != nullptr && currentItemView() == nullptr && q->elementCount() > 0) {
        QWqElement* first = q->getElement(0);
        if (QWqItem* item = first != nullptr ? first->getItem(0) : nullptr)
            page_->giveCaret(item->view(), false);
    }
    enableControls();
    // The item may have taken the focus before the menus were bound to
    // this editor: its focus handling binds the Edit menu now.
    page_->activateCurrentItem();
}

void QWeditView::enableControls() {
    updateNavigation(itemNumber_, true);
    enableToolButtons(false);
}

// The removed item may have been the current one; when the timer fires, activationFired gives the
// caret to another if none is current.
void QWeditView::removedItem() { startActivationTimer(); }

bool QWeditView::getMinSize(int& width, int& height) {
    width = kMinSize;
    height = kMinSize + stripHeight_;
    return true;
}

bool QWeditView::givenFocus() {
    if (QWitemView* v = currentItemView()) v->takeFocus();
    return true;
}

bool QWeditView::lostFocus() { return true; }

bool QWeditView::resized() {
    // The constructor sets the window's frame before it makes the page, so at that point there is
    // nothing to fit.
    if (!page_) return false;
    fitPage();
    startActivationTimer();
    return true;
}

bool QWeditView::closeRequested() {
    // True tells the caller that the close has been dealt with, and the window stays open.
    if (vetoesClose()) return true;
    return GkMdiView::closeRequested();
}

// True keeps the window open because the item could not be left. Once it has agreed, closed_ makes
// later calls agree without asking again and keeps activated() from taking the window back.
bool QWeditView::vetoesClose() {
    if (closed_) return false;
    if (!checkSave(kAsk)) return true;
    closed_ = true;
    cancelKeyRepeat();
    activationTimer_.reset();
    if (app_ != nullptr) app_->editorWindowClosed(this);
    return false;
}

bool QWeditView::deactivated() {
    // What an editor does once it has been activated is for the active
    // editor only: run later, it would take the focus back from the window
    // the teacher went on to (and that one would take it again).
    activationTimer_.reset();
    // The mode is switched off while the editor still has its menus and buttons, because the
    // switch sets the buttons; disableControls greys them afterwards.
    if (page_ && wholeQuestionMode()) setWholeQuestionMode(false);
    // Another editor may already have made itself the active one, and that must not be undone.
    if (app_ != nullptr && app_->activeEditor() == this) app_->setActiveEditor(nullptr);
    if (page_) page_->setMenuBar(nullptr);
    disableControls();
    return true;
}

bool QWeditView::activated() {
    if (app_ == nullptr || closed_) return false;
    app_->setActiveEditor(this);
    bindMenus();
    // A click on a button of the tool bar activates the window before the
    // button gets the press: the buttons greyed while the window was not in
    // use take it now, not once the activation timer has fired.
    if (itemNumber_ >= 0) enableControls();
    startActivationTimer();
    return true;
}

// ---- menus ----

void QWeditView::bindMenus() {
    GkMenu* bar = app_->menuBar();
    page_->setMenuBar(bar);
    if (bar == nullptr) return;
    auto bind = [this](GkMenuItem* item, GkMember member) {
        if (item == nullptr) return;
        item->setClient(this);
        item->callback().set(member);
    };
    bind(bar->findItem(kCmdEditPaste), GkMember(&QWeditView::pasteCommand));
    bind(bar->findItem(kCmdEditSelectAll), GkMember(&QWeditView::selectAllCommand));
    GkPopupMenu* question = bar->popup(kMenuQuestion);
    if (question == nullptr) return;
    if (GkPopupMenu* fonts = question->popup(kQuestFont)) bind(fonts->item(0), GkMember(&QWeditView::fontDialogCommand));
    if (GkPopupMenu* sizes = question->popup(kQuestSize)) {
        for (size_t i = 0; i < kSizePointItems; ++i) bind(sizes->item(i), GkMember(&QWeditView::sizeCommand));
        for (size_t i : {kSizeLarger, kSizeSmaller}) {
            GkMenuItem* item = sizes->item(i);
            bind(item, GkMember(&QWeditView::sizeCommand));
            // Larger and Smaller carry their position as a tag, by which applySize knows them. A
            // point size item must not carry either value, since it is recognised by its caption.
            if (item != nullptr) item->setTag(static_cast<int32_t>(i));
        }
    }
    if (GkPopupMenu* styles = question->popup(kQuestStyle)) {
        for (size_t i = 0; i < kStyleItemCount; ++i)
            if (i != kStyleItemUnderlineMenu) bind(styles->item(i), GkMember(&QWeditView::styleCommand));
        if (GkPopupMenu* underline = styles->popup(kStyleItemUnderlineMenu))
            for (size_t i = 0; i < kStyleUnderlineItemCount; ++i)
                bind(underline->item(i), GkMember(&QWeditView::styleCommand));
    }
    if (GkPopupMenu* aligns = question->popup(kQuestAlignment))
        for (size_t i = 0; i < kAlignmentItems; ++i) bind(aligns->item(i), GkMember(&QWeditView::alignCommand));
    bind(question->item(kQuestTextColor), GkMember(&QWeditView::colorCommand));
    bind(question->item(kQuestParagraph), GkMember(&QWeditView::paragraphCommand));
}

void QWeditView::releaseMenus() {
    if (page_) page_->setMenuBar(nullptr);
    GkMenu* bar = app_ != nullptr ? app_->menuBar() : nullptr;
    if (bar == nullptr) return;
    // Goes down through the submenus and lets go only of items that still point to this editor;
    // those another editor has bound since are left alone. A std::function is used because the
    // lambda has to call itself.
    std::function<void(GkMenu&)> release = [&](GkMenu& menu) {
        for (size_t i = 0; i < menu.entryCount(); ++i) {
            if (GkMenuItem* item = menu.item(i); item != nullptr && item->client() == this) item->setClient(nullptr);
            if (GkPopupMenu* popup = menu.popup(i)) release(*popup);
        }
    };
    release(*bar);
}

bool QWeditView::pasteCommand(GkObject*) {
    pasteIntoItem();
    return true;
}

bool QWeditView::selectAllCommand(GkObject*) {
    setWholeQuestionMode(true);
    return true;
}

bool QWeditView::fontDialogCommand(GkObject*) {
    chooseFont();
    return true;
}

bool QWeditView::sizeCommand(GkObject* sender) {
    auto* item = gkCast<GkMenuItem>(sender);
    if (item == nullptr) return true;
    const int tag = item->tag();
    applySize(tag, item->text());
    return true;
}

bool QWeditView::styleCommand(GkObject* sender) {
    auto* item = gkCast<GkMenuItem>(sender);
    if (item == nullptr) return true;
    // An item of the Underline submenu stands at kStyleItemUnderline + its
    // position.
    GkMenu* bar = app_->menuBar();
    GkPopupMenu* question = bar != nullptr ? bar->popup(kMenuQuestion) : nullptr;
    GkPopupMenu* styles = question != nullptr ? question->popup(kQuestStyle) : nullptr;
    GkPopupMenu* underline = styles != nullptr ? styles->popup(kStyleItemUnderlineMenu) : nullptr;
    int position = -1;
    // The main Style menu is searched first, and the submenu only if the item was not there. The
    // second item of the submenu gives kStyleItemUnderline + 1, so the style constants must stand
    // in the submenu's order.
    for (size_t i = 0; styles != nullptr && i < styles->entryCount(); ++i)
        if (styles->entry(i) == item) position = static_cast<int>(i);
    for (size_t i = 0; position < 0 && underline != nullptr && i < underline->entryCount(); ++i)
        if (underline->entry(i) == item) position = kStyleItemUnderline + static_cast<int>(i);
    if (position >= 0) applyStyle(position);
    return true;
}

bool QWeditView::alignCommand(GkObject* sender) {
    auto* item = gkCast<GkMenuItem>(sender);
    // The item's tag is passed on, not its place in the menu, and bindMenus does not set it.
    if (item != nullptr) applyAlignment(item->tag());
    return true;
}

bool QWeditView::colorCommand(GkObject*) {
    chooseTextColor();
    return true;
}

// Only a rich-text item has paragraphs to format.
bool QWeditView::paragraphCommand(GkObject*) {
    auto* text = dynamic_cast<QWVellumView*>(currentItemView());
    if (text != nullptr && text->pieceKind() == kPieceRichText) parFormatDlg(*app_, *text).run();
    return true;
}

// ---- format commands ----

void QWeditView::applyFont(const std::string& face) {
    // The page hands over the views to change; one that is not a text view is passed over. batch
    // goes on to the view unchanged.
    page_->format([&](QWitemView& view, bool batch) {
        if (auto* text = dynamic_cast<QWVellumView*>(&view)) text->setFont(face, batch);
    });
}

bool QWeditView::chooseFont() {
    auto* text = dynamic_cast<QWVellumView*>(currentItemView());
    GkFont font = text != nullptr ? text->currentFont() : GkFont();
    // Without a text item, or with no font name from it, the dialog starts from the bank's
    // question font. The mask keeps the three lowest style bits: 13 becomes 5.
    if (font.faceName().empty()) {
        const QWbankHeader& h = bank().header();
        font = GkFont(h.layout.questionFont.view(), h.layout.questionFontSize, h.layout.questionFontStyle & 7);
    }
    // Cancel leaves the text as it was.
    if (!GkFontSelect::choose(font, GkFontSelect::kScreenFonts, app_)) return false;
    page_->format([&](QWitemView& view, bool batch) {
        if (auto* t = dynamic_cast<QWVellumView*>(&view)) t->setFontInfo(font, batch);
    });
    return true;
}

void QWeditView::applySize(int position, const std::string& caption) {
    // Larger and Smaller work from the current item's own size and change that item only; a plain
    // point size goes through the page's format.
    if (position == kSizeLarger || position == kSizeSmaller) {
        auto* text = dynamic_cast<QWVellumView*>(currentItemView());
        if (text == nullptr) return;
        const std::string_view list = QWgetString(kStrFontSizeList);
        const int current = text->currentPointSize();
        int chosen = 0;
        if (position == kSizeLarger) {
            // Each character of the string is a point size, read as unsigned so that sizes above
            // 127 do not turn negative. The list must rise: the first size above the current one
            // is the next larger. From 12 in a list of 10, 12, 14 that is 14.
            for (unsigned char c : list)
                if (c > current) {
                    chosen = c;
                    break;
                }
        } else if (current > 0) {
            // Runs to the end and keeps the last size below the current one, 10 in the same
            // example. At either end of the list chosen stays 0 and nothing changes.
            for (unsigned char c : list)
                if (c < current) chosen = c;
        }
        if (chosen > 0) text->setSize(chosen, false);
        return;
    }
    // The size is read from the menu caption, which must begin with the number; text without one
    // gives 0 and is ignored.
    const int points = std::atoi(caption.c_str());
    if (points <= 0) return;
    page_->format([&](QWitemView& view, bool batch) {
        if (auto* text = dynamic_cast<QWVellumView*>(&view)) text->setSize(points, batch);
    });
}

void QWeditView::applyStyle(int position) {
    const uint32_t bits = styleBits(position);
    // The mask tells which bits the command may change. Plain covers all of them with bits of 0
    // and so clears each style; the others touch only their own.
    const uint32_t mask = position == kStyleItemPlain ? 0xFFFFFFFFu : bits;
    if (position != kStyleItemPlain && bits == 0) return;
    page_->format([&](QWitemView& view, bool batch) {
        if (auto* text = dynamic_cast<QWVellumView*>(&view)) text->setStyle(bits, mask, batch);
    });
}

void QWeditView::applyAlignment(int position) {
    // Goes to whatever view the page hands over, not only to text.
    page_->format([&](QWitemView& view, bool batch) { view.setAlignment(position, batch); });
}

void QWeditView::chooseTextColor() { page_->chooseTextColor(); }

// ---- pasting and typing beside pictures ----

QWitemView* QWeditView::insertNewItem(int element, int index, int pieceKind) {
    QWquestion* q = question();
    if (q == nullptr) return nullptr;
    QWqItem* item = q->insertNewItem(element, index, pieceKind);
    if (item == nullptr) return nullptr;
    q->setModified(true);
    if (QWqItem* before = index > 0 ? q->getElement(element)->getItem(index - 1) : nullptr)
        item->layout(before->x(), before->y() + before->height(), before->elementWidth());
    q->reflow(element, index, item->height());
    page_->reflowCurrent(0);
    return item->view();
}

// Tries the clipboard as a whole item, then text, then a picture, and last leaves it to the page.
// The order counts when the clipboard offers several forms. Both fetch and content() must confirm
// a form before it is used.
bool QWeditView::pasteIntoItem() {
    QWclipboard& clipboard = QWclipboard::instance();
    QWquestion* q = question();
    if (q == nullptr) return false;
    const int preferred = bank().header().layout.storeAsDIB != 0 ? kPieceGraphic : kPiecePict;
    // A whole item first.
    if (clipboard.fetch(QWclipboard::kItem, preferred) && clipboard.content() == QWclipboard::kItem) {
        // A whole item may only go into a new question that has not been touched, so that it
        // cannot replace existing work.
        if (!q->isNew() || q->modified()) {
            QWshowMessage(kMsgWholeItemPaste);
            return false;
        }
        pasteItem();
        startActivationTimer();
        return true;
    }
    QWitemView* v = currentItemView();
    if (v == nullptr) return false;
    auto* picture = dynamic_cast<QWgraphicView*>(v);
    if (clipboard.fetch(QWclipboard::kText, preferred) && clipboard.content() == QWclipboard::kText) {
        if (picture != nullptr) {
            // The position is noted now because a selected picture is removed further down, after
            // which its view must not be asked.
            const int e = v->elementIndex(), i = v->itemIndex();
            const int zone = picture->zone();
            QWqElement* element = q->getElement(e);
            QWitemView* target = nullptr;
            if (zone == QWgraphicView::kBefore || zone == QWgraphicView::kSelected) {
                QWqItem* prior = i > 0 ? element->getItem(i - 1) : nullptr;
                if (zone == QWgraphicView::kSelected) {
                    // A picture alone in its element leaves an empty text
                    // item in its place: that one takes the paste.
                    const bool alone = element->itemCount() == 1;
                    // The base version is called by name, so the editor's own steps, cancelling
                    // the waiting key and starting the activation timer, are left out in the
                    // middle of a paste.
                    page_->QWeditPage::removeItem(e, i);
                    prior = alone ? element->getItem(0) : i > 0 ? element->getItem(i - 1) : nullptr;
                }
                // Text that stands before the picture takes the paste at its end; only without
                // such text is a new item made.
                if (prior != nullptr && prior->pieceKind() == kPieceRichText) {
                    target = prior->view();
                    page_->giveCaret(target, true);
                } else {
                    // After a removal the index may not pass the end. With three items and the
                    // last one replaced, i is 2 and two items remain, so the new one goes in at 2.
                    target = insertNewItem(e, zone == QWgraphicView::kSelected ? std::min(i, element->itemCount()) : i,
                                           kPieceRichText);
                    page_->giveCaret(target, false);
                }
            } else if (zone == QWgraphicView::kAfter) {
                QWqItem* next = element->getItem(i + 1);
                if (next != nullptr && next->pieceKind() == kPieceRichText) {
                    target = next->view();
                    page_->giveCaret(target, false);
                } else {
                    target = insertNewItem(e, i + 1, kPieceRichText);
                    page_->giveCaret(target, false);
                }
            }
            // Also reached when the picture's zone is none of the three handled above.
            if (target == nullptr) return false;
            v = target;
        }
        const bool pasted = v->paste();
        v->takeFocus();
        enableToolButtons(false);
        return pasted;
    }
    if (clipboard.fetch(QWclipboard::kPicture, preferred) && clipboard.content() == QWclipboard::kPicture)
        return pastePicture(v);
    return page_->basePaste();
}

bool QWeditView::pastePicture(QWitemView* v) {
    QWquestion* q = question();
    if (q == nullptr || !v->canPaste()) return false;
    const int e = v->elementIndex(), i = v->itemIndex();
    // By default the picture goes right after the current item.
    int at = i + 1;
    if (auto* picture = dynamic_cast<QWgraphicView*>(v)) {
        // A selected picture is replaced; beside one a new one goes before
        // or after it.
        if (picture->zone() == QWgraphicView::kSelected) {
            const bool pasted = v->paste();
            v->takeFocus();
            enableToolButtons(false);
            return pasted;
        }
        // Inserting at the picture's own index pushes it back by one, so the new picture ends up
        // in front.
        if (picture->zone() == QWgraphicView::kBefore) at = i;
        if (!q->roomForItems(1)) return false;
    } else if (auto* text = dynamic_cast<QWVellumView*>(v)) {
        // Room for the picture and the text after the caret, checked before
        // the text is cut.
        if (!q->roomForItems(2)) return false;
        // The text behind the caret is moved to a new item, and there is nothing to move if the
        // result is null. With the caret in item 2, the rest becomes item 3; the picture then goes
        // in at 3 and pushes the rest to 4.
        if (vlDocRef tail = text->cutForPicture()) {
            auto* rest = dynamic_cast<QWVellumView*>(insertNewItem(e, i + 1, kPieceRichText));
            const bool kept = rest != nullptr && rest->takeText(tail);
            // The cut text belongs to this method and is released whether or not the new item took
            // it.
            vlDisposeDoc(tail);
            if (!kept) return false;
        }
    } else {
        return false;
    }
    QWitemView* target = insertNewItem(e, at, QWclipboard::instance().pictureKind());
    if (target == nullptr) return false;
    page_->giveCaret(target, true);
    const bool pasted = target->paste();
    target->takeFocus();
    enableToolButtons(false);
    return pasted;
}

// True means the key is used up. False goes back for other items, for a selected picture, and
// while an earlier key still waits for its new text item.
bool QWeditView::typeBesidePicture(int code, int character) {
    auto* picture = dynamic_cast<QWgraphicView*>(currentItemView());
    QWquestion* q = question();
    if (picture == nullptr || q == nullptr || keyRepeatTimer_) return false;
    const int zone = picture->zone();
    if (zone != QWgraphicView::kBefore && zone != QWgraphicView::kAfter) return false;
    const int e = picture->elementIndex(), i = picture->itemIndex();
    QWqElement* element = q->getElement(e);
    // Picture at index 2: typing before it looks at item 1, typing after it at item 3. Before the
    // first item the index is -1, which is not looked up.
    const int neighbour = zone == QWgraphicView::kBefore ? i - 1 : i + 1;
    QWqItem* next = neighbour >= 0 ? element->getItem(neighbour) : nullptr;
    const bool isReturn = (code & kKeyCodeMask) == kVkReturn;
    if (next != nullptr && next->pieceKind() == kPieceRichText && next->view() != nullptr) {
        QWitemView* view = next->view();
        // The caret goes to the side that touches the picture: the end of the text before it, or
        // the start of the text after it.
        page_->giveCaret(view, zone == QWgraphicView::kBefore);
        // Return only moves the caret into the text; it adds no line.
        if (!isReturn) view->key(code, character);
        return true;
    }
    // A new text item on that side takes the key once it is on the page.
    QWitemView* view = insertNewItem(e, zone == QWgraphicView::kBefore ? i : i + 1, kPieceRichText);
    // The key counts as used although no text item could be made.
    if (view == nullptr) return true;
    // A bare pointer that the editor does not own: cancelKeyRepeat has to run before the view goes
    // away.
    pendingView_ = view;
    pendingKey_ = code;
    pendingCharacter_ = character;
    keyRepeatTimer_ = std::make_unique<GkTimer>(kActivationDelay, this, &QWeditView::keyRepeatFired);
    return true;
}

void QWeditView::keyRepeatFired() {
    // Taken out of the member first, because typeBesidePicture turns keys away while the timer is
    // set. The local copy keeps the timer alive until this callback ends.
    std::unique_ptr<GkTimer> done = std::move(keyRepeatTimer_);
    QWitemView* view = pendingView_;
    pendingView_ = nullptr;
    if (view == nullptr) return;
    const bool isReturn = (pendingKey_ & kKeyCodeMask) == kVkReturn;
    page_->giveCaret(view, false);
    if (!isReturn) view->key(pendingKey_, pendingCharacter_);
    view->takeFocus();
}

// Drops the waiting key along with the timer. Calling it with nothing waiting does no harm.
void QWeditView::cancelKeyRepeat() {
    keyRepeatTimer_.reset();
    pendingView_ = nullptr;
}
