/*
 * Builds and runs a modal window in which the user browses chapters and picks questions for the
 * open test. Choosing a chapter makes it current in the application, lays out its tiles and enters
 * the first one; entering a tile loads its question or figure into the preview page, and a
 * double-click toggles it in the test. The grid model, the preview page and the status line all
 * follow the bank's current chapter, so the chapter is switched before they are refreshed. The
 * window owns the previewed question while the page merely points at it, so the page must let go
 * before the question is freed.
 */
#include "app/selectQdlog.h"

#include <algorithm>

#include "app/QWAppView.h"
#include "app/QWquickWindow.h"
#include "bank/QWqBank.h"
#include "content/QWdrawTarget.h"
#include "content/QWqElement.h"
#include "content/QWqItem.h"
#include "content/QWitemView.h"
#include "content/QWquestion.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkScreen.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWgridView.h"
#include "selection/QWtableView.h"
#include "selection/QWtest.h"

GK_DEFINE_CLASS(selectQdlog, GkPopupWindow)

namespace {

// In both patterns ^0 is the chapter's question count, ^1 how many of them are selected and ^2 the
// total in the test. This one is used when a chapter is shown, the next after a tile was toggled.
const char* const kStatusPattern = "has ^0 questions, ^1 selected. Total in test: ^2.";
const char* const kToggledPattern = "has ^0 questions, ^1 selected. Total question in test: ^2.";
constexpr uint16_t kComboStyle = 64;
constexpr int kComboMaxWidth = 250;
constexpr int kStatusHeight = 18;
constexpr GkColor kShadow = GkRgb(128, 128, 128);

}  // namespace

// ---- the preview ----

bool QWselectScroller::paint(const GkRectangle&) {
    GkPort port;
    if (!port.openOn(*this)) return false;
    port.setPen(GkPen{});
    port.setBrush(GkBrush{0, true});
    port.frame(GkRectangle::fromSize(0, 0, gk::clientWidth(*this), gk::clientHeight(*this)));
    port.close();
    return true;
}

// Reports the click as handled without passing it to the base class, which keeps the preview
// read-only.
bool QWselectInsetBox::mouseDown(const GkPoint&, int) {
    return true;
}

// The focus goes to the view of the first item shown.
namespace {
// Gives null when the page shows no item, and the two focus handlers then do nothing.
QWitemView* firstView(QWvlInsetBox& box) {
    const std::vector<QWitemView*> views = box.itemViews();
    return views.empty() ? nullptr : views.front();
}
}  // namespace

bool QWselectInsetBox::givenFocus() {
    if (QWitemView* view = firstView(*this)) view->givenFocus();
    return true;
}

bool QWselectInsetBox::lostFocus() {
    if (QWitemView* view = firstView(*this)) view->lostFocus();
    return true;
}

// ---- the window ----

selectQdlog::selectQdlog() = default;

selectQdlog::selectQdlog(QWAppView& app) : app_(&app) { build(); }

void selectQdlog::run() { gk::runModal(*this); }

selectQdlog::~selectQdlog() {
    // A tick still due would reach a window that is gone.
    focusTimer_.reset();
    // Done here rather than left to member destruction, because the child windows still exist at
    // this point and the page can drop its pointer before the question is freed.
    dropShown();
}

// Creates the controls from the top down, taking positions from those already placed. The first
// chapter is shown last, once the grid, status line and preview it updates exist.
void selectQdlog::build() {
    QWqBank& bank = app_->bank();
    QWbuildQuickWindow(*this, QWgetString(kStrSelectWindowTitle));
    const int width = gk::clientWidth(*this);

    // Four rows of tiles and the frame's pixels.
    gridHeight_ = (kHeight / (4 * QWgridModel::kTileHeight)) * QWgridModel::kTileHeight + 4;
    model_ = std::make_unique<QWgridModel>(*app_, 0);
    auto table = std::make_unique<QWtableView>(
        model_.get(), GkRectangle::fromSize(kGridLeft, kGridTop, gridWidth_, gridHeight_), GkWindow::kVerticalScroll);
    table_ = static_cast<QWtableView*>(addChild(std::move(table)));
    gk::realize(*table_);
    // Connected before the first showChapter, so that entering the first tile already fills the
    // preview.
    table_->onCellEntered([this](int row, int column) { cellEntered(row, column); });
    table_->onCellLeft([this](int row, int column) { return cellLeft(row, column); });
    table_->onCellDoubleClicked([this](int row, int column) { cellDoubleClicked(row, column); });

    finished_ = &QWaddFinishedButton(*this, GkMember(&selectQdlog::finishedClicked));
    const GkRectangle finishedFrame = gk::frame(*finished_);
    gk::setDefaultButton(*finished_, true);

    auto combo = std::make_unique<GkComboBox>();
    combo->setName("chapter");
    combo->setStyle(kComboStyle);
    combo->setClient(this);
    combo->selectCallback().set(GkMember(&selectQdlog::chapterChosen));
    chapterCombo_ = static_cast<GkComboBox*>(addChild(std::move(combo)));
    gk::realize(*chapterCombo_);
    // The longest chapter line sets the width, plus 25 pixels and capped: a text of 180 gives 205,
    // one of 240 would give 265 and is cut to 250.
    int widest = 0;
    for (const QWchapterEntry& chapter : bank.chapters()) {
        const std::string line = QWchapterLine(chapter);
        gk::addEntry(*chapterCombo_, line);
        widest = std::max(widest, gk::textWidth(*chapterCombo_, line));
    }
    const int comboWidth = std::min(widest + 25, kComboMaxWidth);
    // One line more than there are chapters, held between 4 and 12: 2 chapters give 4 lines, 6
    // give 7 and 20 give 12.
    const int lines = std::clamp(static_cast<int>(bank.chapters().size()) + 1, 4, 12);
    gk::setFrame(*chapterCombo_,
                 GkRectangle::fromSize(kGridLeft, 5, comboWidth, lines * (gk::characterHeight(*chapterCombo_) + 3)));
    gk::select(*chapterCombo_, bank.currentChapterPosition());

    auto status = std::make_unique<GkTextBox>();
    status->setName("status");
    status->setText("");
    statusBox_ = static_cast<GkTextBox*>(addChild(std::move(status)));
    gk::realize(*statusBox_);
    // The rest of the row: the counts are a long line in bold.
    const int statusLeft = kGridLeft + comboWidth + 2;
    // A wide chapter chooser leaves less room for the status line; the lower bound of 1 keeps its
    // width positive.
    gk::setFrame(*statusBox_, GkRectangle::fromSize(statusLeft, 12, std::max(1, width - 5 - statusLeft), kStatusHeight));
    gk::setFont(*statusBox_, boldFont_);

    const int previewTop = kGridTop + gridHeight_ + 10;
    // These are edges, not a size: the preview takes what is left between the grid and the
    // Finished button, whose frame was read above for this.
    const GkRectangle preview{kGridLeft, previewTop, width - 10, finishedFrame.top - 5};
    scroller_ = static_cast<QWselectScroller*>(addChild(std::make_unique<QWselectScroller>(preview)));
    gk::realize(*scroller_);
    insetBox_ =
        static_cast<QWselectInsetBox*>(scroller_->addChild(std::make_unique<QWselectInsetBox>(scroller_, &bank, app_)));
    gk::realize(*insetBox_);
    // The page starts out filling the scroller's client area, in the scroller's own coordinates.
    gk::setFrame(*insetBox_, GkRectangle::fromSize(0, 0, gk::clientWidth(*scroller_), gk::clientHeight(*scroller_)));
    insetBox_->takeScrollBars();

    showChapter(bank.currentChapterPosition());

    QWplaceOnWorkArea(*this);
    focusTimer_ = std::make_unique<GkTimer>(kFocusDelay, this, &selectQdlog::focusTimerFired);
}

void selectQdlog::focusTimerFired() {
    // Moving the timer into a local makes this a single shot: it lives until the handler returns
    // and is then destroyed, while focusTimer_ is already empty when the focus changes.
    std::unique_ptr<GkTimer> done = std::move(focusTimer_);
    if (table_ != nullptr) gk::setFocus(*table_);
}

int selectQdlog::currentTile() const {
    if (table_ == nullptr || table_->currentRow() < 0) return -1;
    // Tiles are numbered row by row: row 2, column 3 of 17 columns is 2 * 17 + 3 = 37. The last
    // row may be partly filled, so a cell past the last tile gives -1.
    const int t = table_->currentRow() * model_->columnCount() + table_->currentColumn();
    return t < model_->tileCount() ? t : -1;
}

void selectQdlog::setStatus(const char* pattern) {
    const QWqBank& bank = app_->bank();
    const QWtest* test = app_->test();
    const bool open = test != nullptr && test->isTestOpen();
    const int chapter = bank.currentChapterPosition();
    // The selected count is 0 without an open test, and the range check guards the array when the
    // bank's chapter position lies outside it.
    const int selected =
        open && chapter >= 0 && chapter < kMaxChapters ? test->chapterCounts[static_cast<size_t>(chapter)] : 0;
    status_ = QWfillPlaceholders(pattern, {std::to_string(model_->questionCount()), std::to_string(selected),
                                           std::to_string(open ? test->header().numberInUse : 0), std::string()});
    if (statusBox_ != nullptr) gk::setText(*statusBox_, status_);
}

// Also called from build, with the bank's current position, so the opening chapter takes the same
// path as one chosen later.
void selectQdlog::showChapter(int chapter) {
    // The preview belongs to the chapter that goes.
    dropShown();
    app_->goToChapter(chapter, QWchapterRefresh::kAllViews);
    // Must follow goToChapter, since the columns are laid out for the chapter now current.
    model_->layOutColumns(kColumns);
    int width = kColumns * QWgridModel::kTileWidth + 4;
    // When the rows are taller than the grid, the width of a scroll bar is added so that it
    // doesn't cover the last column.
    if (model_->rowCount() * QWgridModel::kTileHeight + 4 > gridHeight_) width += GkScreen::scrollBarSize();
    if (width != gridWidth_) {
        // The old area includes the outline one pixel outside the grid and the shadow beyond it,
        // which paint would otherwise leave behind after the grid changes width.
        const GkRectangle old = GkRectangle::fromSize(kGridLeft - 1, kGridTop - 1, gridWidth_ + 3, gridHeight_ + 3);
        gk::invalidate(*this, &old);
        gridWidth_ = width;
        gk::setFrame(*table_, GkRectangle::fromSize(kGridLeft, kGridTop, gridWidth_, gridHeight_));
        gk::invalidate(*this);
    }
    table_->forgetLayout();
    table_->setFirstRow(0);
    // The first tile is entered afresh: the preview shows it.
    table_->clearCurrentCell();
    // If the first tile can't be entered, cellEntered is not there to repaint the page, so the
    // preview emptied above is invalidated here.
    if (!table_->moveTo(0, 0)) gk::invalidate(*insetBox_);
    setStatus(kStatusPattern);
}

void selectQdlog::dropShown() {
    // The page is cleared first because it points at the question that the next line frees.
    if (insetBox_ != nullptr) insetBox_->clearQuestion();
    shown_.reset();
}

// ---- handlers ----

bool selectQdlog::finishedClicked(GkObject*) {
    gk::endModal(*this);
    return true;
}

bool selectQdlog::closeRequested() {
    gk::endModal(*this);
    return true;
}

bool selectQdlog::chapterChosen(GkObject*) {
    const int chosen = gk::selection(*chapterCombo_);
    // A negative selection means no chapter is chosen, and the window keeps the one it shows.
    if (chosen >= 0) showChapter(chosen);
    return true;
}

// Replaces the preview with the tile at this cell. A cell without a tile leaves the page empty,
// but still goes through the scrolling and repainting at the end.
void selectQdlog::cellEntered(int row, int column) {
    dropShown();
    table_->redrawCell(row, column);
    const QWgridModel::Tile tile = model_->tile(row * model_->columnCount() + column);
    if (tile.kind != QWgridModel::Tile::kNone) {
        QWqBank& bank = app_->bank();
        shown_ = std::make_unique<QWquestion>(&bank, QWdrawTarget(*insetBox_, *app_), this, 0, 0);
        // The page gets the question before it is loaded, so a failed load has to go through
        // dropShown to detach it again.
        insetBox_->setQuestion(shown_.get());
        const bool question = tile.kind == QWgridModel::Tile::kQuestion;
        const bool loaded = question ? shown_->loadQuestion(tile.number) : shown_->loadFigure(tile.number);
        if (!loaded) {
            // The bank reported what it could not read; the preview stays empty.
            dropShown();
        } else if (question) {
            shown_->layoutQuestion(tile.number, kLayoutStoredAnswer, nullptr);
        } else {
            shown_->layoutFigureOrHeader(nullptr);
        }
    }
    // The new item starts at its top left corner. The ranges are updated after the layout above,
    // because they depend on the size of what is now on the page.
    insetBox_->scrollToX(0);
    insetBox_->scrollToY(0);
    insetBox_->updateScrollRanges(QWvlInsetBox::ScrollUpdate::ToOrigin);
    gk::invalidate(*insetBox_);
}

bool selectQdlog::cellLeft(int row, int column) {
    table_->redrawCell(row, column);
    return true;
}

void selectQdlog::cellDoubleClicked(int row, int column) {
    // A refused toggle ends here, leaving the status line and the in-test box as they were.
    if (!QWtoggleTile(*app_, model_->tile(row * model_->columnCount() + column), table_)) return;
    table_->redrawCell(row, column);
    setStatus(kToggledPattern);
    app_->refreshInTestBox();
}

// ---- window events ----

bool selectQdlog::paint(const GkRectangle&) {
    GkPort port;
    if (!port.openOn(*this)) return false;
    port.setBrush(GkBrush{0, true});
    port.setPen(GkPen{});
    // The outline lies one pixel outside the grid and the grey shadow just beyond it. With a width
    // of 200 the outline covers x 13 to 214 and the shadow runs at 14 + 200 + 1 = 215.
    port.frame(GkRectangle::fromSize(kGridLeft - 1, kGridTop - 1, gridWidth_ + 2, gridHeight_ + 2));
    port.setPen(GkPen{kShadow, 1, GkPen::kSolid});
    const int bottom = gridHeight_ + kGridTop + 1, right = gridWidth_ + kGridLeft + 1;
    port.line(kGridLeft + 2, bottom, right, bottom);
    port.line(right, bottom, right, kGridTop + 2);
    // The preview outlines itself in its own paint, so only its shadow is drawn here, along the
    // right and bottom edges of its frame.
    if (scroller_ != nullptr) {
        const GkRectangle r = gk::frame(*scroller_);
        port.line(r.left + 2, r.bottom, r.right, r.bottom);
        port.line(r.right, r.bottom, r.right, r.top + 2);
    }
    port.close();
    return true;
}

// Focus given to the window is passed on to the grid, where the tiles are chosen.
bool selectQdlog::givenFocus() {
    if (table_ != nullptr) gk::setFocus(*table_);
    return true;
}
