/*
 * Builds a scroller with an inset box inside the parent window and takes one question through
 * loading, layout, editing, validation and storing. show() and showHeader() drop the old question,
 * hand the new one to the box, load it and pass its ownership to showLoaded(), which lays it out
 * and activates the first item. The item views then call back through the editor overrides, which
 * share current_, the view that commands act on, and wholeQuestion_, which widens formatting to
 * the text items of the whole page. question_ is null while nothing is loaded, and the code that
 * needs it checks for that first.
 */
#include "content/QWeditPage.h"

#include <algorithm>

#include "bank/QWqBank.h"
#include "content/QWVellumView.h"
#include "content/QWclipboard.h"
#include "content/QWgraphicView.h"
#include "content/QWheaderQuestion.h"
#include "content/QWinsetPage.h"
#include "content/QWquestion.h"
#include "content/QWvalidationMessage.h"
#include "content/QWvlInsetBox.h"
#include "dialogs/QWcolorPicker.h"
#include "platform/gui/GkLive.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTextEdit.h"

QWeditPage::QWeditPage(GkWindow& parent, const GkRectangle& frame, QWqBank& bank, const QWpageMetrics& metrics,
                       std::unique_ptr<QWvlScroller> scroller)
    : parent_(parent), bank_(bank), metrics_(metrics) {
    // A scroller passed in gets the page's frame and editor here; one made below gets both through
    // its constructor.
    if (scroller) {
        scroller->frame().set(frame.left, frame.top, frame.width(), frame.height());
        scroller->setEditor(this);
    } else {
        scroller = std::make_unique<QWvlScroller>(frame, this);
    }
    // Ownership moves to the parent window, so scroller_ and box_ are plain pointers that hold
    // until the destructor takes the scroller out of the parent.
    scroller_ = static_cast<QWvlScroller*>(parent.addChild(std::move(scroller)));
    gk::realize(*scroller_);
    box_ = static_cast<QWvlInsetBox*>(
        scroller_->addChild(std::make_unique<QWvlInsetBox>(scroller_, this, &bank, &metrics)));
    gk::realize(*box_);
    gk::setFrame(*box_, scroller_->boxFrame());
    box_->takeScrollBars();
}

QWeditPage::~QWeditPage() {
    // The question goes before the scroller, because dropQuestion() still calls the box, which is
    // a child of that scroller.
    dropQuestion();
    parent_.removeChild(scroller_);
}

void QWeditPage::dropQuestion() {
    current_ = nullptr;
    wholeQuestion_ = false;
    // The box was given a plain pointer to the question, so it lets go of it before reset()
    // destroys the question.
    box_->clearQuestion();
    question_.reset();
}

bool QWeditPage::show(ItemKind kind, int number) {
    // A header can be shown by number alone once showHeader() has recorded its blocks. blocks_
    // stays set when other kinds are shown, so the blocks must outlive the page's use of them.
    if (kind == ItemKind::Header) return blocks_ != nullptr && showHeader(*blocks_, number);
    dropQuestion();
    kind_ = kind;
    number_ = number;
    auto q = std::make_unique<QWquestion>(&bank_, QWdrawTarget(*box_, metrics_), &parent_, 0, 0);
    box_->setQuestion(q.get());
    // Until loading succeeds the local q owns the question and question_ stays null. On failure,
    // failLoad() detaches the box before q is destroyed on return. kind_ and number_ are already
    // set by then, so a later reload tries the same item again.
    const bool loaded = kind == ItemKind::Question ? q->loadQuestion(number) : q->loadFigure(number);
    if (!loaded) return failLoad();
    showLoaded(std::move(q));
    return true;
}

bool QWeditPage::showHeader(QWheaderBlocks& blocks, int block) {
    dropQuestion();
    kind_ = ItemKind::Header;
    number_ = block;
    blocks_ = &blocks;
    auto q = std::make_unique<QWheaderQuestion>(&bank_, &blocks, QWdrawTarget(*box_, metrics_), &parent_, 0, 0);
    box_->setQuestion(q.get());
    if (!q->loadHeader(block)) return failLoad();
    showLoaded(std::move(q));
    return true;
}

bool QWeditPage::failLoad() {
    box_->clearQuestion();
    box_->scrollToX(0);
    box_->scrollToY(0);
    box_->updateScrollRanges(QWvlInsetBox::ScrollUpdate::ToOrigin);
    gk::invalidate(*box_);
    return false;
}

void QWeditPage::showLoaded(std::unique_ptr<QWquestion> question) {
    // question_ must be set before relayout(), which returns at once without one. The scroll
    // ranges are then updated a second time, with ToOrigin, since relayout() updates them as after
    // an edit.
    question_ = std::move(question);
    relayout();
    box_->updateScrollRanges(QWvlInsetBox::ScrollUpdate::ToOrigin);
    QWqElement* first = question_->elementCount() > 0 ? question_->getElement(0) : nullptr;
    QWqItem* item = first != nullptr ? first->getItem(0) : nullptr;
    if (item != nullptr) activate(item->view(), Caret::AtStart);
}

void QWeditPage::relayout() {
    if (!question_) return;
    if (kind_ == ItemKind::Question)
        question_->layoutQuestion(number_, kLayoutStoredAnswer, nullptr);
    else
        question_->layoutFigureOrHeader(nullptr);
    box_->updateScrollRanges(QWvlInsetBox::ScrollUpdate::AfterEdit);
    gk::invalidate(*box_);
}

void QWeditPage::activate(QWitemView* view, Caret caret) {
    if (view == nullptr) return;
    if (auto* text = dynamic_cast<QWVellumView*>(view)) {
        text->placeCaretAt(caret == Caret::AtEnd ? 1 : 0);
    } else if (auto* picture = dynamic_cast<QWgraphicView*>(view)) {
        picture->setCaretZone(caret == Caret::AtStart   ? QWgraphicView::kBefore
                              : caret == Caret::AtEnd   ? QWgraphicView::kAfter
                                                        : QWgraphicView::kSelected);
    }
    // current_ is set before the focus changes, so code run by that change that asks for
    // currentItemView() already gets this view.
    current_ = view;
    if (gk::hasFocus(*view))
        view->givenFocus();
    else
        view->takeFocus();
}

// ---- editor state ----

void QWeditPage::setCurrentItemView(QWitemView* view) {
    // Null is ignored, so the last current view stays the target of commands. It is cleared only
    // when that view goes or the question is dropped.
    if (view != nullptr) current_ = view;
}

void QWeditPage::itemViewGone(QWitemView* view) {
    if (current_ == view) current_ = nullptr;
}

void QWeditPage::setWholeQuestionMode(bool on) {
    if (on == wholeQuestion_) return;
    wholeQuestion_ = on;
    box_->selectAllItems(on);
    enableToolButtons(false);
}

// ---- the page ----

void QWeditPage::reflowCurrent(int32_t delta) {
    // With no current view or a zero delta no item moves, and just the scroll ranges are brought
    // up to date.
    if (question_ && current_ != nullptr && delta != 0) {
        question_->reflow(current_->elementIndex(), current_->itemIndex(), delta);
        // The labels stand in the box beside their items' first lines: a
        // first line that grew or shrank moves its label, which is drawn
        // afresh, not over where it stood.
        gk::invalidate(*box_);
    }
    box_->updateScrollRanges(QWvlInsetBox::ScrollUpdate::AfterEdit);
}

void QWeditPage::scrollDelta(vlDocRef doc, int32_t& dx, int32_t& dy) {
    dx = dy = 0;
    QWitemView* view = current_ != nullptr && current_->document() == doc ? current_ : nullptr;
    // The current view wins when it shows the document; otherwise the first view of the box that
    // shows it is taken.
    for (QWitemView* v : box_->itemViews())
        if (view == nullptr && v->document() == doc) view = v;
    if (view == nullptr || view->item() == nullptr || doc == nullptr) return;
    vlRect caret{};
    vlGetCaretRect(doc, -1, &caret);
    // The caret on the box: the item's place on the page less the scrolling.
    const int32_t left = view->item()->x() - box_->scrollX(), top = view->item()->y() - box_->scrollY();
    // The caret's near edge counts when it lies before the box's left or top, else its far edge.
    // With an item at x 20, scrollX 50 and caret.left 10, x is 10 - 30 = -20, so dx is -20. With
    // caret.bottom at 420 on a box 400 high, dy is 20. A caret inside the box gives 0.
    const int32_t x = caret.left + left < 0 ? caret.left + left : caret.right + left;
    const int32_t y = caret.top + top < 0 ? caret.top + top : caret.bottom + top;
    const GkRectangle bounds = box_->getBounds();
    dx = x > bounds.width() ? x - bounds.width() : (x < 0 ? x : 0);
    dy = y > bounds.height() ? y - bounds.height() : (y < 0 ? y : 0);
}

void QWeditPage::nextField(bool backwards) {
    if (!question_ || question_->elementCount() == 0) return;
    // With no current view the step starts from element 0.
    const int from = current_ != nullptr ? current_->elementIndex() : 0;
    const int to =
        question_->nextField(from, backwards ? QWquestion::FieldStep::Backward : QWquestion::FieldStep::Forward);
    QWqElement* element = question_->getElement(to);
    QWqItem* item = element != nullptr ? element->getItem(0) : nullptr;
    if (item != nullptr) activate(item->view(), Caret::AtStart);
}

void QWeditPage::removeItem(int e, int i) {
    QWqElement* element = question_ ? question_->getElement(e) : nullptr;
    QWqItem* item = element != nullptr ? element->getItem(i) : nullptr;
    if (item == nullptr) return;
    // The page closes up over the item, then it goes (with its view, once
    // the view's handler has returned).
    question_->reflow(e, i, -item->height());
    question_->removeItem(e, i);
    question_->setModified(true);
    QWqItem* next = nullptr;
    // Looks backwards for the nearest earlier item that has a view. Removing item 2 of three
    // leaves two, so the search starts at min(2, 2) - 1 = 1. Removing item 0 starts at -1, the
    // loop does not run, and the item now first is taken instead.
    for (int k = std::min(i, element->itemCount()) - 1; k >= 0 && next == nullptr; --k)
        if (element->getItem(k)->view() != nullptr) next = element->getItem(k);
    if (next == nullptr && element->itemCount() > 0) next = element->getItem(0);
    // An element left without items gets an empty text item, so there is still something to put
    // the caret in.
    if (next == nullptr) next = question_->insertNewItem(e, 0, kPieceRichText);
    if (next == nullptr) return;
    next->layout(next->x(), next->y(), next->elementWidth());
    if (next->view() != nullptr) {
        gk::invalidate(*next->view());
        activate(next->view(), Caret::AtEnd);
    }
    box_->updateScrollRanges(QWvlInsetBox::ScrollUpdate::AfterEdit);
}

void QWeditPage::pageFocusChanged(bool given) {
    if (given && current_ != nullptr) current_->takeFocus();
}

void QWeditPage::activateCurrentItem() {
    if (current_ == nullptr) return;
    if (gk::hasFocus(*current_))
        current_->givenFocus();
    else
        current_->takeFocus();
}

// ---- the window around the page ----

void QWeditPage::saveAndStep(bool previous) {
    const int16_t result = store();
    // Only positive results are validation results with a message to show. Any nonzero result, -1
    // included, keeps the page on the present item.
    if (result > 0) QWshowValidationMessage(*question_, result);
    if (result != 0) return;
    const int last = kind_ == ItemKind::Question ? kMaxQuestionNumber : kMaxFigureNumber;
    // The number is held within 1 and last, so stepping back from 1 shows item 1 again.
    show(kind_, std::clamp(number_ + (previous ? -1 : 1), 1, last));
}

bool QWeditPage::handleKey(int, int) { return false; }

void QWeditPage::enableToolButtons(bool) {}

bool QWeditPage::loadItem(int n) {
    if (n == kLoadRelayout) {
        relayout();
        return true;
    }
    if (n > 0) return show(kind_, n);
    // The order of the tests matters: the relayout code is taken out above, positive values are
    // item numbers, and what is left after this line asks for the first or last item.
    if (n <= kLoadReload) return show(kind_, number_);
    // The first or last item of the chapter.
    const int last = kind_ == ItemKind::Question ? kMaxQuestionNumber : kMaxFigureNumber;
    for (int k = 1; k <= last; ++k) {
        // Counts up for the first item and down for the last: with last at 10, k = 1 tries 10 and
        // k = 10 tries 1. A negative position means the bank has no such item, and the search goes
        // on.
        const int candidate = n == kLoadFirst ? k : last + 1 - k;
        const int position =
            kind_ == ItemKind::Question ? bank_.questionPosition(candidate) : bank_.figurePosition(candidate);
        if (position >= 0) return show(kind_, candidate);
    }
    return false;
}

// ---- editing commands ----

bool QWeditPage::paste() {
    if (current_ == nullptr || !current_->canPaste()) return false;
    QWclipboard& clipboard = QWclipboard::instance();
    const bool text = current_->pieceKind() == kPieceRichText;
    const int preferred = bank_.header().layout.storeAsDIB != 0 ? kPieceGraphic : kPieceMetafile;
    if (!clipboard.fetch(text ? QWclipboard::kText : QWclipboard::kPicture, preferred)) return false;
    // current_ may change while the view pastes, so the view is remembered and takes the focus
    // back only if it is still the current one.
    QWitemView* view = current_;
    const bool pasted = view->paste();
    if (current_ == view) view->takeFocus();
    return pasted;
}

void QWeditPage::format(const std::function<void(QWitemView& view, bool batch)>& change) {
    if (!wholeQuestion_) {
        if (current_ != nullptr) change(*current_, false);
        return;
    }
    // In batch mode the page is laid out once, after the loop, and not for every view changed.
    for (QWitemView* view : box_->itemViews())
        if (view->pieceKind() == kPieceRichText && view->item() != nullptr) change(*view, true);
    loadItem(kLoadRelayout);
}

void QWeditPage::chooseTextColor() {
    if (!wholeQuestion_) {
        if (current_ != nullptr) current_->chooseTextColor();
        return;
    }
    auto* text = dynamic_cast<QWVellumView*>(current_);
    // The picker starts from the current item's colour, or from 0 when that item is not text.
    // Cancelling returns before any view is changed.
    const uint32_t inUse = text != nullptr ? text->textColor() : 0;
    uint32_t chosen = inUse;
    if (!pickColor(&parent_, &inUse, &chosen, std::string(QWgetString(kStrSelectTextColorTitle)))) return;
    format([&](QWitemView& view, bool batch) {
        if (auto* v = dynamic_cast<QWVellumView*>(&view)) v->setTextColor(chosen, batch);
    });
}

int16_t QWeditPage::store() {
    if (!question_) return -1;
    if (kind_ == ItemKind::Header) {
        // The cast holds because kind_ becomes Header only in showHeader(), which makes a
        // QWheaderQuestion.
        if (!static_cast<QWheaderQuestion&>(*question_).storeHeader()) return -1;
    } else if (kind_ == ItemKind::Figure) {
        if (!question_->storeFigure()) return -1;
    } else {
        // Validation comes before storing, and any nonzero result returns with nothing stored and
        // the page not laid out again.
        const int16_t result = question_->validate(static_cast<int8_t>(question_->scrambleCount()));
        if (result != 0) return result;
        if (!question_->storeQuestion(-1, -1, -1, -1)) return -1;
    }
    // Validation may have taken empty choices away.
    relayout();
    // If the current view went along with a removed choice, itemViewGone() has cleared current_,
    // and the first item gets the caret instead.
    if (current_ == nullptr) {
        QWqElement* first = question_->elementCount() > 0 ? question_->getElement(0) : nullptr;
        if (first != nullptr && first->getItem(0) != nullptr) activate(first->getItem(0)->view(), Caret::AtStart);
    }
    return 0;
}
