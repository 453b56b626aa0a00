// The frame's child windows: one a kind, each opened where the current
// arrangement puts it (its default tile when its record cannot be shown),
// its place remembered as it closes, tiled, saved into the bank's header,
// and the chapter they show changed and refreshed in one place.
#include "app/QWAppView.h"
#include "app/QWeditFigureView.h"
#include "app/QWeditHeaderView.h"
#include "app/QWeditQuestView.h"
#include "app/QWeditView.h"
#include "app/QWprogramImages.h"
#include "app/QWwriteFailure.h"
#include "bank/QWbankMessages.h"
#include "content/QWinsetPage.h"
#include "platform/gui/GkLive.h"
#include "resources/GkMenus.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWgridView.h"
#include "selection/QWtableView.h"
#include "selection/QWtest.h"
#include "selection/QWtocView.h"

// Keeps at most one child window of each kind, in the windows_ slot for that kind, where null
// means not open. openChildWindow fills a slot and childWindowClosed empties it. Places travel
// through the bank's window records, which are read when a window opens, updated from its frame
// when it closes, and written to disk by the save command. A chapter change goes through
// goToChapter, which reads the chapter and recounts the test before showCurrentChapter fills the
// views that are open.
GkMdiView* QWAppView::childWindow(int kind) const {
    return kind >= 0 && kind < kWindowKinds ? windows_[static_cast<size_t>(kind)] : nullptr;
}

QWeditView* QWAppView::editorWindow(int kind) const {
    // Lower kinds give null before the cast, so a contents or grid window is never treated as an
    // editor.
    return kind >= kWindowQuestionEditor ? static_cast<QWeditView*>(childWindow(kind)) : nullptr;
}

QWeditQuestView* QWAppView::questionEditor() const {
    return static_cast<QWeditQuestView*>(editorWindow(kWindowQuestionEditor));
}

QWeditFigureView* QWAppView::figureEditor() const {
    return static_cast<QWeditFigureView*>(editorWindow(kWindowFigureEditor));
}

int QWAppView::clientAreaWidth() { return gk::clientWidth(*this); }

int QWAppView::clientAreaHeight() { return gk::clientHeight(*this); }

// ---- placement ----

GkRectangle QWAppView::childWindowPlace(int kind) {
    // Both branches write the record back: a place that does not fit becomes the default tile, and
    // one that fits is clamped to the client area. That is why the record is fetched again below.
    if (!QWplacementFits(bank_.windowRecord(kind), clientAreaWidth(), clientAreaHeight()))
        placeWindowDefault(kind, QWAppView::Placement::kRecordOnly);
    else
        bank_.placeWindow(kind, QWclampToArea(bank_.windowRecord(kind), clientAreaWidth(), clientAreaHeight()));
    const QWwindowRecord& r = bank_.windowRecord(kind);
    return GkRectangle::fromSize(r.left, r.top, r.width, r.height);
}

void QWAppView::placeWindowDefault(int kind, Placement placement) {
    if (kind < 0 || kind >= kWindowKinds) return;
    // Starts from the stored record so that only the four place fields change and the shown flag
    // survives.
    QWwindowRecord r = bank_.windowRecord(kind);
    const QWwindowRecord tile = QWdefaultPlacement(kind, clientAreaWidth(), clientAreaHeight(),
                                                   bank_.header().showToolBar != 0, bank_.header().showStatusBar != 0);
    r.top = tile.top;
    r.left = tile.left;
    r.height = tile.height;
    r.width = tile.width;
    bank_.placeWindow(kind, r);
    GkMdiView* view = childWindow(kind);
    // A closed window has its record reset too, so it takes the default place the next time it
    // opens.
    if (placement == Placement::kRecordOnly || view == nullptr) return;
    // Restored before the frame is read, so that the size compared below is that of the normal
    // window and not of the maximized or minimized one.
    if (view->isMaximized() || view->isMinimized()) view->restore();
    const GkRectangle before = gk::frame(*view);
    gk::setFrame(*view, GkRectangle::fromSize(r.left, r.top, r.width, r.height));
    gk::invalidate(*view);
    // The grid lays its tiles out again for a new size.
    if (kind == kWindowChapterGrid && (before.width() != r.width || before.height() != r.height))
        gridWindow()->relayOut();
}

void QWAppView::placeNewBankWindows() {
    for (int kind = 0; kind < kWindowKinds; ++kind) {
        placeWindowDefault(kind, QWAppView::Placement::kRecordOnly);
        // Fetched after placeWindowDefault has rewritten it; a copy taken earlier would put the
        // old place back. Only the contents window is marked as shown in a new bank.
        QWwindowRecord r = bank_.windowRecord(kind);
        r.shown = kind == kWindowTableOfContents ? 1 : 0;
        bank_.placeWindow(kind, r);
    }
    bank_.keepWindowArrangement();
}

void QWAppView::recordWindowPlacement(int kind, WindowState state) {
    if (kind < 0 || kind >= kWindowKinds) return;
    QWwindowRecord r = bank_.windowRecord(kind);
    GkMdiView* view = childWindow(kind);
    // Without a window there is no frame to read, so the last known place is kept and only the
    // shown flag is cleared.
    if (view == nullptr) {
        r.shown = 0;
        return bank_.placeWindow(kind, r);
    }
    const GkRectangle place = gk::frame(*view);
    const QWwindowRecord fitted = QWrecordOf(place.left, place.top, place.width(), place.height());
    r.top = fitted.top;
    r.left = fitted.left;
    r.height = fitted.height;
    r.width = fitted.width;
    // A closing window is still in its slot at this point, so the caller has to say that it no
    // longer counts as shown.
    r.shown = state == WindowState::kClosing ? 0 : 1;
    bank_.placeWindow(kind, r);
}

// ---- opening and closing ----

GkMdiView* QWAppView::makeChildWindow(int kind) {
    switch (kind) {
        case kWindowQuestionEditor:
            return mdiClient().open<QWeditQuestView>(*this);
        case kWindowFigureEditor:
            return mdiClient().open<QWeditFigureView>(*this);
        case kWindowPageHeader1:
        case kWindowPageHeader2:
        case kWindowSectionHeader:
        case kWindowAnswerSheetHeader:
            return mdiClient().open<QWeditHeaderView>(*this, kind);
        case kWindowTableOfContents:
        case kWindowChapterGrid: {
            // These two take their frame at construction, so the place must be settled first; the
            // lookup may also correct the bank's record.
            const GkRectangle place = childWindowPlace(kind);
            const GkFrame frame(place.left, place.top, place.width(), place.height());
            QWtestHost& host = *this;
            if (kind == kWindowTableOfContents) return mdiClient().open<QWtocView>(host, frame);
            return mdiClient().open<QWgridView>(host, frame);
        }
        default:
            return nullptr;
    }
}

QWtocView* QWAppView::tocWindow() const { return static_cast<QWtocView*>(childWindow(kWindowTableOfContents)); }

QWgridView* QWAppView::gridWindow() const { return static_cast<QWgridView*>(childWindow(kWindowChapterGrid)); }

GkMdiView* QWAppView::openChildWindow(int kind) {
    if (kind < 0 || kind >= kWindowKinds || !bank_.isOpen()) return nullptr;
    // Kinds from the first page header up edit parts of a test, so they open only while there is
    // one.
    if (kind >= kWindowPageHeader1 && !test_) return nullptr;
    // The editor is opening now, so a one-shot timer still waiting is dropped rather than left to
    // fire afterwards.
    if (kind == kWindowQuestionEditor && oneShotTimer_ && oneShotTimer_->pending()) oneShotTimer_.reset();
    // An open window is brought forward without reloading its content. activated() is called
    // directly only if activate() has not already made this editor the active one.
    if (GkMdiView* open = childWindow(kind)) {
        open->activate();
        if (QWeditView* e = editorWindow(kind); e != nullptr && activeEditor_ != e) e->activated();
        return open;
    }
    GkMdiView* view = makeChildWindow(kind);
    if (view == nullptr) return nullptr;
    // Built into the program, as the frame's icon is (see the constructor).
    static_cast<void>(gk::setWindowIcon(*view, QWprogramImageBytes(QWgetString(kStrQWdocIcon))));
    // The slot must be filled before showCurrentChapter runs, because that finds its views through
    // the slots and would skip this one.
    windows_[static_cast<size_t>(kind)] = view;
    switch (kind) {
        case kWindowQuestionEditor:
            showCurrentChapter(QWchapterRefresh::kQuestionEditor);
            break;
        case kWindowFigureEditor:
            showCurrentChapter(QWchapterRefresh::kFigureEditor);
            break;
        case kWindowChapterGrid:
            showCurrentChapter(QWchapterRefresh::kGrid);
            break;
        default:
            break;
    }
    if (QWeditView* e = editorWindow(kind)) {
        // Among the editors this limits the strip refresh to the question and figure editors; the
        // header editors have higher kinds.
        if (kind <= kWindowFigureEditor) e->refreshStrip();
        if (activeEditor_ != e) e->activated();
    }
    return view;
}

QWeditView* QWAppView::openEditor(int kind) {
    if (kind < kWindowQuestionEditor) return nullptr;
    return static_cast<QWeditView*>(openChildWindow(kind));
}

namespace {
// Menu items a closing window bound to itself run on nothing once it is gone.
void forgetClient(GkMenu& menu, const GkWindow* window) {
    // Recurses into submenus, so items below the menu bar's first level are found as well.
    for (size_t i = 0; i < menu.entryCount(); ++i) {
        if (GkMenuItem* item = menu.item(i); item != nullptr && item->client() == window)
            item->setClient(nullptr);
        else if (GkPopupMenu* popup = menu.popup(i))
            forgetClient(*popup, window);
    }
}
}  // namespace

void QWAppView::childWindowClosed(int kind) {
    // The order matters: recording and forgetting both need the window still in its slot. Were the
    // slot emptied first, the window's final place would not be recorded.
    recordWindowPlacement(kind, QWAppView::WindowState::kClosing);
    if (GkMenu* bar = menuBar(); bar != nullptr && windows_[static_cast<size_t>(kind)] != nullptr)
        forgetClient(*bar, windows_[static_cast<size_t>(kind)]);
    windows_[static_cast<size_t>(kind)] = nullptr;
}

void QWAppView::tocWindowClosed() { childWindowClosed(kWindowTableOfContents); }

void QWAppView::gridWindowClosed() { childWindowClosed(kWindowChapterGrid); }

void QWAppView::editorWindowClosed(QWeditView* editor) {
    // The kind is found by comparing pointers, so an editor that is in no slot changes no record.
    for (int kind = kWindowQuestionEditor; kind < kWindowKinds; ++kind)
        if (windows_[static_cast<size_t>(kind)] == editor) childWindowClosed(kind);
    // Cleared so that no later comparison or call uses an editor that has closed.
    if (activeEditor_ == editor) activeEditor_ = nullptr;
}

void QWAppView::reopenBankWindows() {
    if (bank_.header().showToolBar != 0 || bank_.header().showStatusBar != 0) applyBarSettings(1);
    openArrangedWindows();
}

void QWAppView::openArrangedWindows() {
    GkMdiView* toc = openChildWindow(kWindowTableOfContents);
    // The contents window above opens whatever its record says; these three open only if their
    // records mark them as shown. Header editors are not reopened here.
    for (int kind : {kWindowChapterGrid, kWindowFigureEditor, kWindowQuestionEditor})
        if (bank_.windowRecord(kind).shown != 0) openChildWindow(kind);
    // Activated last so that it ends up in front of the windows opened after it. The slot is
    // compared again in case the window went away meanwhile.
    if (toc != nullptr && childWindow(kWindowTableOfContents) == toc) toc->activate();
}

void QWAppView::openQuestionEditorLater(int ms) {
    // A negative delay counts as 0. Assigning the new timer replaces any earlier one, so at most
    // one is waiting.
    oneShotTimer_ = std::make_unique<GkTimer>(static_cast<uint32_t>(ms < 0 ? 0 : ms), [this] {
        // The timer goes first; the command would otherwise find it pending.
        QWAppView* app = this;
        // reset() destroys the timer that holds this callback, so the next call goes through the
        // local pointer and not through the captured one.
        app->oneShotTimer_.reset();
        app->mWindEditQs(nullptr);
    });
    oneShotKind_ = OneShot::QuestionEditor;
}

// ---- arrangement commands ----

bool QWAppView::mWindTile(GkObject*) {
    if (!bank_.isOpen()) return true;
    for (int kind = 0; kind < kWindowKinds; ++kind) placeWindowDefault(kind, QWAppView::Placement::kMoveWindow);
    return true;
}

bool QWAppView::mWindSaveWinArrange(GkObject*) {
    if (!bank_.isOpen()) return true;
    // Kinds without a window are recorded too, as not shown, so the saved arrangement also says
    // which windows stay closed.
    for (int kind = 0; kind < kWindowKinds; ++kind) recordWindowPlacement(kind, QWAppView::WindowState::kOpen);
    bank_.keepWindowArrangement();
    if (!bank_.writeHeader()) QWreportWriteFailure(bank_.statusWord());
    return true;
}

// ---- the current chapter ----

void QWAppView::goToChapter(int position, QWchapterRefresh refresh) {
    if (!bank_.isOpen()) return;
    // kCurrentChapter skips the range test and means reading the current chapter again; other
    // positions must lie between 0 and the chapter count less one.
    if (position != kCurrentChapter && (position < 0 || position >= bank_.chapterCount())) return;
    // Taken before the read so that the contents window can tell below whether the bank's totals
    // changed with it.
    const int32_t questions = bank_.questionTotal(), figures = bank_.figureTotal();
    bank_.readChapter(position);
    // A chapter the disk could not give whole is not made current: the
    // views show none, and the teacher is told.
    if (position != kCurrentChapter) QWreportChapterUnreadable(bank_, position);
    // Recounted before the views are refreshed, so that they show the counts of the chapter just
    // read.
    if (test_) recount(*test_, QWviewChapters::kAll);
    if (refresh == QWchapterRefresh::kGridOnly) {
        reloadChapterGrid();
        return;
    }
    if (QWtocView* toc = tocWindow()) {
        // Changed totals can affect more than one row, so the title width is worked out again and
        // -1 refreshes all chapters.
        if (questions != bank_.questionTotal() || figures != bank_.figureTotal()) {
            toc->recomputeTitleWidth();
            toc->refreshChapter(-1);
        }
        // Asks the bank instead of using the argument, which may be kCurrentChapter or a chapter
        // that could not be read.
        toc->showChapter(bank_.currentChapterPosition());
    }
    showCurrentChapter(refresh);
}

void QWAppView::showCurrentChapter(QWchapterRefresh refresh) {
    if (!bank_.isOpen()) return;
    const bool all = refresh == QWchapterRefresh::kAllViews;
    // Each view is refreshed when all are asked for or when it is the one named, as
    // openChildWindow does for a window just made. Views that are not open are skipped.
    if (QWeditQuestView* q = questionEditor(); q != nullptr && (all || refresh == QWchapterRefresh::kQuestionEditor)) {
        q->fillFigureCombo();
        // The bank's layout setting decides whether the chapter opens at its last question or its
        // first; the figure editor below starts at the last figure regardless.
        q->loadItem(bank_.header().layout.startAtLastQuestion != 0 ? kLoadLast : kLoadFirst);
        q->updateTitle();
    }
    if (QWeditFigureView* f = figureEditor(); f != nullptr && (all || refresh == QWchapterRefresh::kFigureEditor)) {
        f->loadItem(kLoadLast);
        f->updateTitle();
    }
    if (QWgridView* grid = gridWindow(); grid != nullptr && (all || refresh == QWchapterRefresh::kGrid)) {
        grid->reload(bank_.currentChapterPosition());
        grid->refreshHeader(true);
    }
}

// ---- what the selection asks of the chapter views ----

void QWAppView::refreshChapterViews(QWviewChapters chapters, QWviewUpdate update) {
    if (QWtocView* toc = tocWindow()) {
        toc->refreshChapter(chapters == QWviewChapters::kAll ? -1 : bank_.currentChapterPosition());
        // Without kNow the contents window is not forced to repaint at once.
        if (update == QWviewUpdate::kNow) gk::update(*toc);
    }
    if (QWgridView* grid = gridWindow()) grid->refreshHeader(update == QWviewUpdate::kNow);
    refreshInTestBox();
}

void QWAppView::refreshStrips() {
    if (QWgridView* grid = gridWindow()) grid->refreshHeader(true);
    if (QWtocView* toc = tocWindow()) toc->refreshStatus(true);
}

void QWAppView::redrawTile(int tile, QWtableView* view) {
    if (QWgridView* grid = gridWindow()) grid->redrawTile(tile);
    // view is a further table showing the same tile, and null when there is none.
    if (view != nullptr) view->redrawTile(tile);
}

void QWAppView::refreshGridHeader() {
    if (QWgridView* grid = gridWindow()) grid->refreshHeader(true);
}

void QWAppView::reloadChapterGrid() {
    if (QWgridView* grid = gridWindow()) grid->relayOut();
}
