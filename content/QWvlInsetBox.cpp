/*
 * Shows one question in a box that fills a scroller, and keeps the scroll bars, the item views and
 * the editor in step with it. The scroller owns the bars; the box keeps the offsets, moves its
 * content and recomputes the bar ranges after edits and resizes. Item views are children of the
 * box, made for text and picture items and linked to the question's items until they are detached.
 * A view disposed of while a handler of the box runs is kept until the outermost handler ends.
 * takeScrollBars does nothing before the scroller is realized, so it has to be called after that.
 */
#include "content/QWvlInsetBox.h"

#include <algorithm>
#include <utility>

#include "bank/QWqBank.h"
#include "content/QWVellumView.h"
#include "content/QWgraphicView.h"
#include "content/QWquestion.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "resources/QWpageMetrics.h"
#include "richtext/core/vlTypes.h"

GK_DEFINE_CLASS(QWvlScroller, GkView)
GK_DEFINE_CLASS(QWvlInsetBox, GkView)

namespace {

// Scroll bar steps of a line.
constexpr int kLineStep = 20;
// A caret past the right edge ends this far inside it.
constexpr int32_t kCaretInset = 30;
// Every item document counts this much around its view as visible.
constexpr int32_t kVisibleReach = 3200;
// Questions (not figures or header items) have labels.
constexpr int kFirstNonQuestionType = 8;

}  // namespace

// ---- QWvlScroller ----

QWvlScroller::QWvlScroller(const GkRectangle& area, QWitemEditor* editor) : editor_(editor) {
    frame().set(area.left, area.top, area.width(), area.height());
    setStyle(kHorizontalScroll | kVerticalScroll);
    setArchivable(false);
}

bool QWvlScroller::givenFocus() {
    if (editor_ != nullptr) editor_->pageFocusChanged(true);
    return true;
}

bool QWvlScroller::lostFocus() {
    if (editor_ != nullptr) editor_->pageFocusChanged(false);
    return true;
}

bool QWvlScroller::paint(const GkRectangle&) {
    GkPort port;
    if (!port.openOn(*this)) return false;
    port.line(0, 0, gk::clientWidth(*this) - 1, 0);
    port.close();
    return true;
}

GkRectangle QWvlScroller::boxFrame() const {
    return GkRectangle::fromSize(0, 0, gk::clientWidth(*this), gk::clientHeight(*this));
}

// Boxes not yet realized are passed over; the others are stretched to the scroller's whole client
// area.
bool QWvlScroller::resized() {
    for (const auto& child : children())
        if (auto* box = dynamic_cast<QWvlInsetBox*>(child.get()); box != nullptr && gk::realized(*box))
            gk::setFrame(*box, boxFrame());
    return true;
}

// ---- QWvlInsetBox ----

QWvlInsetBox::QWvlInsetBox(QWvlScroller* scroller, QWitemEditor* editor, QWqBank* bank, const QWpageMetrics* metrics)
    : scroller_(scroller), editor_(editor), bank_(bank), metrics_(metrics) {
    if (scroller != nullptr) frame().set(0, 0, scroller->frame().width(), scroller->frame().height());
    setArchivable(false);
}

// The question is released first, because its items still point to this box and its views.
QWvlInsetBox::~QWvlInsetBox() {
    detachQuestion();
    retired_.clear();
}

// The handlers hold a bare pointer to this box, so they may run only while it lives. Both bars
// start hidden, and updateScrollRanges shows them once the content is larger than the box.
void QWvlInsetBox::takeScrollBars() {
    if (scroller_ == nullptr || !gk::realized(*scroller_)) return;
    gk::onViewScroll(*scroller_, GkScrollAxis::Vertical, [this](int position) { scrollToY(position); });
    gk::onViewScroll(*scroller_, GkScrollAxis::Horizontal, [this](int position) { scrollToX(position); });
    gk::showViewScrollBar(*scroller_, GkScrollAxis::Vertical, false);
    gk::showViewScrollBar(*scroller_, GkScrollAxis::Horizontal, false);
}

// Only links the question to the box: the views come from makeItemView and the bar ranges from
// updateScrollRanges.
void QWvlInsetBox::setQuestion(QWquestion* question) {
    if (question == question_) return;
    detachQuestion();
    question_ = question;
    if (question_ != nullptr) question_->setInsetPage(this);
}

void QWvlInsetBox::detachQuestion() {
    if (question_ == nullptr) return;
    // The items keep their documents; their views go with the box.
    for (int e = 0; e < question_->elementCount(); ++e) {
        QWqElement* element = question_->getElement(e);
        for (int i = 0; element != nullptr && i < element->itemCount(); ++i) {
            QWqItem* item = element->getItem(i);
            // The view is detached while the item still knows it; after that the item's pointers
            // are cleared so that none outlives the box.
            if (item->view() != nullptr) item->view()->detach();
            item->setView(nullptr);
            item->setPage(nullptr);
        }
    }
    // The question may already belong to another box, whose link must stay.
    if (question_->insetPage() == this) question_->setInsetPage(nullptr);
    question_ = nullptr;
}

// ---- scrolling ----

void QWvlInsetBox::scrollTo(GkScrollAxis axis, int32_t position) {
    const bool across = axis == GkScrollAxis::Horizontal;
    int32_t& offset = across ? scrollX_ : scrollY_;
    // Only the lower end is limited here; callers that compute a position keep it within the bar's
    // maximum.
    position = std::max(0, position);
    if (position == offset) return;
    // The content moves against the scroll: going from 40 to 100 shifts the window by 40 - 100 =
    // -60. The old offset is needed for this, so it is replaced only afterwards.
    if (gk::realized(*this)) gk::scrollWindow(*this, across ? offset - position : 0, across ? 0 : offset - position);
    offset = position;
    // The offset is already stored, so a call back from the bar with the same position returns at
    // once.
    if (scroller_ != nullptr && gk::realized(*scroller_)) gk::setViewScrollPosition(*scroller_, axis, position);
}

// The position is that of the bottom edge of the view: with a page of 300, a position of 500
// scrolls to 200. Nothing happens while the bar is hidden.
void QWvlInsetBox::scrollYTo(int32_t position) {
    if (scroller_ == nullptr || !gk::realized(*scroller_)) return;
    gk::ScrollState bar = gk::viewScroll(*scroller_, GkScrollAxis::Vertical);
    if (bar.shown) scrollToY(position - bar.page);
}

int32_t QWvlInsetBox::toScreenX(int32_t printerX) const {
    return metrics_ != nullptr ? metrics_->printerToScreen(printerX) : printerX;
}

// With the margin guides on, the width reaches to the printable page's right edge as measured on
// the paper, so that both guides can be scrolled to; otherwise it is the printable width alone.
// Without metrics it is 0, which keeps the horizontal bar hidden.
int32_t QWvlInsetBox::pageWidth() const {
    if (metrics_ == nullptr) return 0;
    const bool guides = bank_ != nullptr && bank_->header().layout.showLeftMargin != 0;
    if (guides) return toScreenX(metrics_->paperPage().right);
    const QWpageRect& printable = metrics_->printablePage();
    return toScreenX(printable.right - printable.left);
}

void QWvlInsetBox::updateScrollRanges(ScrollUpdate mode) {
    if (scroller_ == nullptr || !gk::realized(*this) || !gk::realized(*scroller_)) return;
    const int32_t w = gk::clientWidth(*this), h = gk::clientHeight(*this);
    int32_t dx = 0, dy = 0;
    // Only an edit follows the caret. The distances stay 0 in the other modes, and also when the
    // current item is not text.
    if (mode == ScrollUpdate::AfterEdit && editor_ != nullptr) {
        QWitemView* current = editor_->currentItemView();
        if (current != nullptr && current->pieceKind() == kPieceRichText && current->document() != nullptr)
            editor_->scrollDelta(current->document(), dx, dy);
    }

    const int32_t height = question_ != nullptr ? question_->height() : 0;
    // Content that fits entirely must not stay scrolled, since its bar is about to be hidden and
    // the user could not bring the top back.
    if (scrollY_ > 0 && (mode == ScrollUpdate::ToOrigin || h >= height)) scrollToY(0);
    gk::ScrollState v = gk::viewScroll(*scroller_, GkScrollAxis::Vertical);
    if (h < height) {
        const bool wasShown = v.shown;
        v.minimum = 0;
        // The maximum is the last offset that still fills the box: a height of 1000 in a box of
        // 300 gives 700.
        v.maximum = height - h;
        v.line = kLineStep;
        v.page = std::max(1, h);
        v.position = std::min(scrollY_, v.maximum);
        v.shown = true;
        gk::setViewScroll(*scroller_, GkScrollAxis::Vertical, v);
        // scrollYTo takes a bottom edge, so h is added here and taken off there. With h 300,
        // offset 100 and dy 50 the target is 450, which scrolls to 150; the clamp keeps the result
        // between 0 and the maximum. A bar that has only just appeared does not follow the caret.
        if (wasShown && mode == ScrollUpdate::AfterEdit && dy != 0)
            scrollYTo(std::clamp(scrollY_ + h + dy, h, v.maximum + h));
    } else {
        v.position = 0;
        v.shown = false;
        gk::setViewScroll(*scroller_, GkScrollAxis::Vertical, v);
    }

    const int32_t width = pageWidth();
    if (scrollX_ > 0 && (mode == ScrollUpdate::ToOrigin || w >= width)) scrollToX(0);
    gk::ScrollState hb = gk::viewScroll(*scroller_, GkScrollAxis::Horizontal);
    if (w >= width) {
        hb.position = 0;
        hb.shown = false;
        gk::setViewScroll(*scroller_, GkScrollAxis::Horizontal, hb);
    } else {
        const bool wasShown = hb.shown;
        hb.minimum = 0;
        hb.maximum = width - w;
        hb.line = kLineStep;
        hb.page = std::max(1, w);
        hb.position = std::min(scrollX_, hb.maximum);
        hb.shown = true;
        gk::setViewScroll(*scroller_, GkScrollAxis::Horizontal, hb);
        // A caret off to the left returns the view to the left edge. To the right some room is
        // added: from offset 0, a dx of 12 scrolls to 42, or to the maximum if that is less.
        if (wasShown && mode == ScrollUpdate::AfterEdit && dx != 0)
            scrollToX(dx < 0 ? 0 : std::min(scrollX_ + dx + kCaretInset, hb.maximum));
    }
}

// ---- the item views ----

void QWvlInsetBox::selectAllItems(bool on) {
    for (QWitemView* view : itemViews()) view->selectAll(on);
}

// The area is fixed and does not depend on the box's size or scroll offsets.
void QWvlInsetBox::visibleArea(vlRect& area) { area = vlRect{-kVisibleReach, -kVisibleReach, kVisibleReach, kVisibleReach}; }

GkRectangle QWvlInsetBox::getBounds() const {
    if (!gk::realized(*this)) return GkRectangle::fromSize(0, 0, frame().width(), frame().height());
    return GkRectangle::fromSize(0, 0, gk::clientWidth(*this), gk::clientHeight(*this));
}

// The pointers are borrowed from the children and hold only until a view is removed. Children of
// other kinds are skipped.
std::vector<QWitemView*> QWvlInsetBox::itemViews() const {
    std::vector<QWitemView*> views;
    for (const auto& child : children())
        if (auto* view = dynamic_cast<QWitemView*>(child.get())) views.push_back(view);
    return views;
}

void QWvlInsetBox::invalidate(const GkRectangle& area) {
    if (gk::realized(*this)) gk::invalidate(*this, &area);
}

// Returns null for a piece that is neither text nor picture, and when the view cannot be realized
// or attached. The box owns the view; the caller gets a borrowed pointer.
QWitemView* QWvlInsetBox::makeItemView(QWqItem& item) {
    std::unique_ptr<QWitemView> made;
    if (QWpieceIsText(item.pieceKind()))
        made = std::make_unique<QWVellumView>(item, this, editor_, bank_, question_);
    else if (QWpieceIsPicture(item.pieceKind()))
        made = std::make_unique<QWgraphicView>(item, this, editor_, bank_, question_);
    else
        return nullptr;
    auto* view = static_cast<QWitemView*>(addChild(std::move(made)));
    // The view needs a realized parent and must itself be realized before it attaches to its item.
    // On failure it is detached and taken out again, and dropping the pointer that removeChild
    // returns destroys it.
    if (gk::realized(*this) && gk::realize(*view) && view->attachToItem()) return view;
    view->detach();
    removeChild(view);
    return nullptr;
}

void QWvlInsetBox::disposeItemView(QWitemView* view) {
    if (view == nullptr) return;
    // The editor hears of it first, while the view is still whole and attached, so that it can let
    // go of its pointer.
    if (editor_ != nullptr) editor_->itemViewGone(view);
    view->detach();
    std::unique_ptr<GkWindow> owned = removeChild(view);
    // Destroyed here, or once the handler that is running has returned.
    if (handlerDepth_ > 0) retired_.push_back(std::move(owned));
}

// Scopes may nest, so the box counts them; a null box is allowed and makes the scope do nothing.
QWvlInsetBox::HandlerScope::HandlerScope(QWvlInsetBox* box) : box_(box) {
    if (box_ != nullptr) ++box_->handlerDepth_;
}

QWvlInsetBox::HandlerScope::~HandlerScope() {
    if (box_ == nullptr || --box_->handlerDepth_ > 0) return;
    // The list is moved out before the views are destroyed, so the box's own list is already empty
    // if a destructor reaches back to the box.
    std::vector<std::unique_ptr<GkWindow>> retired = std::move(box_->retired_);
    retired.clear();
}

// ---- events ----

bool QWvlInsetBox::mouseDown(const GkPoint& where, int modifiers) {
    // A click can lead to a view being disposed of while it is still handling the event; the scope
    // delays its destruction until the hit test has returned.
    HandlerScope scope(this);
    if (question_ != nullptr) question_->hitTest(where.x, where.y, modifiers);
    return true;
}

bool QWvlInsetBox::givenFocus() {
    if (editor_ != nullptr) editor_->pageFocusChanged(true);
    return true;
}

bool QWvlInsetBox::lostFocus() {
    if (editor_ != nullptr) editor_->pageFocusChanged(false);
    return true;
}

bool QWvlInsetBox::paint(const GkRectangle&) {
    GkPort port;
    if (!port.openOn(*this)) return false;
    if (question_ != nullptr && question_->type() < kFirstNonQuestionType && bank_ != nullptr) {
        const QWlayoutRecord& l = bank_->header().layout;
        // Only the three lowest style bits are passed on to the font.
        port.setFont(GkFont(l.numberFont.view(), l.numberFontSize, l.numberFontStyle & 7));
        // Labels stand at their page positions.
        port.context()->setWindowOrg(scrollX_, scrollY_);
        question_->drawLabels(port);
        // The guides below subtract the scroll offset themselves, so the origin must be back at 0
        // or they would be shifted twice.
        port.context()->setWindowOrg(0, 0);
    }
    if (bank_ != nullptr && bank_->header().layout.showLeftMargin != 0 && metrics_ != nullptr) {
        const QWpageRect& printable = metrics_->printablePage();
        const int height = gk::clientHeight(*this);
        for (int32_t edge : {printable.left, printable.right}) {
            // A guide at screen position 96 is drawn at 66 when the box is scrolled by 30. It
            // spans the full client height, so the vertical offset plays no part.
            const int x = toScreenX(edge) - scrollX_;
            port.line(x, 0, x, height);
        }
    }
    port.close();
    return true;
}

bool QWvlInsetBox::resized() {
    if (editor_ != nullptr) {
        QWitemView* current = editor_->currentItemView();
        // The text item that has the focus shows its caret and selection
        // afresh at the new width.  One without it stays so: a window
        // resized while another is active (Window > Tile) leaves the focus,
        // and so the active window, where they are.
        if (current != nullptr && current->pieceKind() == kPieceRichText && gk::hasFocus(*current)) {
            // Losing and regaining the focus makes the item set up its caret and selection again.
            current->lostFocus();
            editor_->activateCurrentItem();
        }
    }
    // This mode recomputes the ranges without following the caret, but returns to the origin on an
    // axis where everything now fits.
    updateScrollRanges(ScrollUpdate::AfterResize);
    return true;
}
