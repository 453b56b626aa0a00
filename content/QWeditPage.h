// QWeditPage: one question or figure laid out for editing on a page (the
// scroller and the inset box) inside a window, with the editor's side of its
// item views: the current view, whole-question mode, reflowing and
// scrolling the page after a change, moving between fields, taking an item
// off the page, pasting into the current item, formatting the current item
// (or, in whole-question mode, every text item) and storing the item.
//
// The editor windows show their item on such a page and add what a window
// around it does (saving, stepping, the whole item's cut, copy and delete,
// the tool buttons); the page alone answers those as an editor without them
// does: nothing happens.  The tools and tests edit through it as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "content/QWinsetPage.h"
#include "content/QWvlInsetBox.h"
#include "platform/gui/GkMouseCursor.h"
#include "resources/GkRectangle.h"

class GkMenu;
class GkWindow;
class QWheaderBlocks;
class QWitemView;
class QWpageMetrics;
class QWqBank;
class QWquestion;

class QWeditPage : public QWitemEditor {
public:
    enum class ItemKind { Question, Figure, Header };

    // The page fills frame in parent (which must be realized).  metrics:
    // the printer's page and the screen's resolution.  scroller: one of a
    // window that frames its page otherwise (null: the editors' own).
    QWeditPage(GkWindow& parent, const GkRectangle& frame, QWqBank& bank, const QWpageMetrics& metrics,
               std::unique_ptr<QWvlScroller> scroller = nullptr);
    ~QWeditPage() override;
    QWeditPage(const QWeditPage&) = delete;
    QWeditPage& operator=(const QWeditPage&) = delete;

    // Shows question (figure) number of the bank's current chapter, a new
    // one of the bank's default type when there is none; its first item gets
    // the caret.  False when it cannot be read (the bank reported it); the
    // page is then empty.
    bool show(ItemKind kind, int number);
    // Shows header block b of the blocks (a test's), an empty header when
    // the block does not exist yet.
    bool showHeader(QWheaderBlocks& blocks, int block);
    QWquestion* question() const { return question_.get(); }
    ItemKind kind() const { return kind_; }
    int number() const { return number_; }
    QWvlInsetBox& box() const { return *box_; }
    QWvlScroller& scroller() const { return *scroller_; }
    QWqBank& bank() const { return bank_; }
    // The menu bar the views bind their Edit commands to and set their
    // check marks in; null for none.
    void setMenuBar(GkMenu* bar) { menuBar_ = bar; }

    // Lays the shown item out again (after formats changed many items).
    void relayout();
    // Edit > Select All: whole-question mode.
    void selectAll() { setWholeQuestionMode(true); }
    // Edit > Paste into the current item: text into a text item, a picture
    // over a picture; true when something went in.  An editor window pastes
    // beside pictures and whole items too.
    virtual bool paste();
    // A format command: the current item, or in whole-question mode every
    // text item at once (batch), after which the page is laid out again.
    void format(const std::function<void(QWitemView& view, bool batch)>& change);
    // Format > Text Color: the colour picker, with the current item's
    // colour; the chosen colour as format() applies formats.
    void chooseTextColor();
    // Validates and stores the shown item: 0 when stored, -1 when the bank
    // could not store it, else the validation result (QWquestion::validate).
    int16_t store();

    // ---- what the item views ask of the editor ----
    QWitemView* currentItemView() const override { return current_; }
    void setCurrentItemView(QWitemView* view) override;
    void itemViewGone(QWitemView* view) override;
    bool wholeQuestionMode() const override { return wholeQuestion_; }
    void setWholeQuestionMode(bool on) override;
    void reflowCurrent(int32_t delta) override;
    void scrollDelta(vlDocRef doc, int32_t& dx, int32_t& dy) override;
    void nextField(bool backwards) override;
    void removeItem(int element, int item) override;
    void pageFocusChanged(bool given) override;
    void activateCurrentItem() override;
    void saveAndStep(bool previous) override;
    bool handleKey(int code, int character) override;
    void enableToolButtons(bool disableAll) override;
    bool loadItem(int n) override;
    void cutItem() override {}
    void copyItem() override {}
    void deleteItem() override {}
    GkMenu* menuBar() const override { return menuBar_; }
    const GkMouseCursor* textCursor() const override { return &textCursor_; }
    GkWindow* dialogParent() const override { return &parent_; }

protected:
    // The question goes (its items take their views with them).
    void dropQuestion();
    // Gives the view the caret and the focus: a text item at its start or
    // end, a picture with its caret before or after it, or selected.
    enum class Caret { AtStart, AtEnd, Selected };
    void activate(QWitemView* view, Caret caret);

private:
    // Lays the loaded question out and gives its first item the caret.
    void showLoaded(std::unique_ptr<QWquestion> question);
    // A question that could not be read leaves the page empty; false.
    bool failLoad();

    GkWindow& parent_;
    QWqBank& bank_;
    const QWpageMetrics& metrics_;
    QWvlScroller* scroller_ = nullptr;
    QWvlInsetBox* box_ = nullptr;
    std::unique_ptr<QWquestion> question_;
    ItemKind kind_ = ItemKind::Question;
    int number_ = 0;
    QWheaderBlocks* blocks_ = nullptr;
    QWitemView* current_ = nullptr;
    bool wholeQuestion_ = false;
    GkMenu* menuBar_ = nullptr;
    GkMouseCursor textCursor_{GkMouseCursor::kIBeam};
};
