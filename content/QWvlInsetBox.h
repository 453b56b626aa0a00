// The scrolling page of the editors: QWvlScroller is the framed area below
// an editor's control strip, with the scroll bars; QWvlInsetBox fills it,
// owns the scroll position, hosts the item views of the shown question as
// child windows, draws the element labels (and the printable edges as
// margin guides) between them and passes clicks beside the items to the
// question.
//
// Scrolling moves the box's pixels and its child windows together
// (ScrollWindow), so an item view stands at its item's page position less
// the scroll offsets.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "content/QWinsetPage.h"
#include "platform/gui/GkScrollAxis.h"
#include "resources/GkViews.h"
#include "resources/GkWindowEvents.h"

class QWpageMetrics;
class QWqBank;
class QWquestion;
struct vlRect;

class QWvlScroller : public GkView, public GkWindowEvents {
    GK_CLASS(QWvlScroller)
public:
    QWvlScroller() = default;
    // Placed at the frame in its parent; the editor hears of its focus.
    QWvlScroller(const GkRectangle& frame, QWitemEditor* editor);

    QWitemEditor* editor() const { return editor_; }
    void setEditor(QWitemEditor* editor) { editor_ = editor; }
    // Where the inset box stands in the client area: here all of what the
    // scroll bars leave.
    virtual GkRectangle boxFrame() const;

    bool givenFocus() override;
    bool lostFocus() override;
    bool paint(const GkRectangle& area) override;
    bool resized() override;

private:
    QWitemEditor* editor_ = nullptr;
};

class QWvlInsetBox : public GkView, public GkWindowEvents, public QWinsetPage {
    GK_CLASS(QWvlInsetBox)
public:
    // How updateScrollRanges is called.
    enum class ScrollUpdate { AfterEdit = 0, ToOrigin = 1, AfterResize = 2 };

    QWvlInsetBox() = default;
    // Fills the scroller; editor null for a passive page.  metrics: the
    // printer's page, for the width of the page and the margin guides.
    QWvlInsetBox(QWvlScroller* scroller, QWitemEditor* editor, QWqBank* bank, const QWpageMetrics* metrics);
    ~QWvlInsetBox() override;
    QWvlInsetBox(const QWvlInsetBox&) = delete;
    QWvlInsetBox& operator=(const QWvlInsetBox&) = delete;

    // Once both windows are realized: takes the scroller's scroll bars.
    void takeScrollBars();
    // The question the page shows (null: none).  Set before the question
    // loads, so that its items find their page; it then knows the box as its
    // inset page.
    void setQuestion(QWquestion* question);
    // Forgets the question, which is about to be destroyed: its items take
    // their views off the page as they go.
    void clearQuestion() { question_ = nullptr; }
    QWquestion* question() const { return question_; }
    QWitemEditor* editor() const { return editor_; }
    QWqBank* bank() const { return bank_; }
    QWvlScroller* scroller() const { return scroller_; }

    // ---- scrolling ----
    int32_t scrollX() const override { return scrollX_; }
    int32_t scrollY() const override { return scrollY_; }
    // The window's contents move by (old - new) and the bar follows.
    void scrollToX(int32_t position) { scrollTo(GkScrollAxis::Horizontal, position); }
    void scrollToY(int32_t position) { scrollTo(GkScrollAxis::Vertical, position); }
    // With the vertical bar shown: scrollToY(position - the bar's page).
    void scrollYTo(int32_t position);
    void updateScrollRanges(ScrollUpdate mode);
    // The width of the page in screen pixels: to the paper's right edge
    // when the margin guides show, else the printable width.
    int32_t pageWidth() const;

    // Every item view of the page in (on) or out of a select-all.
    void selectAllItems(bool on);
    // The area every item document treats as visible.
    static void visibleArea(vlRect& area);
    // (0, 0, width, height) of the box.
    GkRectangle getBounds() const;
    // The item views on the page, in child order.
    std::vector<QWitemView*> itemViews() const;

    // ---- the page of the question's items ----
    void invalidate(const GkRectangle& area) override;
    QWitemView* makeItemView(QWqItem& item) override;
    void disposeItemView(QWitemView* view) override;

    // Item views' event handlers run inside one of these; a view disposed
    // meanwhile is destroyed when the outermost ends.
    class HandlerScope {
    public:
        explicit HandlerScope(QWvlInsetBox* box);
        ~HandlerScope();
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

    private:
        QWvlInsetBox* box_;
    };

    bool mouseDown(const GkPoint& where, int modifiers) override;
    bool givenFocus() override;
    bool lostFocus() override;
    bool paint(const GkRectangle& area) override;
    bool resized() override;

private:
    void scrollTo(GkScrollAxis axis, int32_t position);
    void detachQuestion();
    int32_t toScreenX(int32_t printerX) const;

    int32_t scrollY_ = 0;
    int32_t scrollX_ = 0;
    QWvlScroller* scroller_ = nullptr;
    QWitemEditor* editor_ = nullptr;
    QWqBank* bank_ = nullptr;
    QWquestion* question_ = nullptr;
    const QWpageMetrics* metrics_ = nullptr;
    int handlerDepth_ = 0;
    std::vector<std::unique_ptr<GkWindow>> retired_;
};
