/*
 * Edits one figure of the current chapter through a strip of title, link and print settings above
 * the item page. loadItem turns a figure number or a load code into a figure, shows its body and
 * fills the strip from the bank's entry. checkSave goes the other way: it hands saveItem a set of
 * steps that read the strip into a new entry, check it and store it with the body. filling_ and
 * titleEdited_ tell the user's typing from text the view set itself. Saving and pasting also
 * refresh the question editor's figure list and the application's chapter views where these are
 * affected.
 */
#include "app/QWeditFigureView.h"

#include <algorithm>

#include "app/QWAppView.h"
#include "app/QWeditQuestView.h"
#include "bank/QWbankRecords.h"
#include "bank/QWqBank.h"
#include "content/QWclipboard.h"
#include "content/QWinsetPage.h"
#include "content/QWitemView.h"
#include "content/QWpastedItem.h"
#include "content/QWquestion.h"
#include "platform/gui/GkFont.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkMenus.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWquestionMenu.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWgridView.h"
#include "selection/QWtest.h"

GK_DEFINE_CLASS(QWeditFigureView, QWeditView)

namespace {

std::string str(int id) { return std::string(QWgetString(id)); }

// The label packs one or two characters into an int, the first in the low byte, and a zero second
// byte means there is just one. So 0x0041 gives "A" and 0x4141 gives "AA".
std::string labelText(int number) {
    const int label = QWqBank::figureLabel(number);
    std::string s(1, static_cast<char>(label & 0xFF));
    if (((label >> 8) & 0xFF) != 0) s += static_cast<char>((label >> 8) & 0xFF);
    return s;
}


}  // namespace

QWeditFigureView::QWeditFigureView() = default;

QWeditFigureView::QWeditFigureView(GkMdiAppView& frame, QWAppView& app, int kind)
    : QWeditView(frame, app, kStripHeight, kind) {
    buildStrip();
    createNavigationButtons(2);
    createEditButtons(kGoTo, this);
    createInsetBox();
    updateTitle();
}

QWeditFigureView::~QWeditFigureView() = default;

void QWeditFigureView::buildStrip() {
    // Leaves 2 units free on each side; a window still too small to hold the box gets one 100
    // wide.
    const int width = std::max(gk::clientWidth(*this) - 4, 100);
    linked_ = addTextBox("linked", "", GkRectangle::fromSize(2, 2, width, 20), GkTextBox::kLeft);
    linked_->setAttachment(GkWindow::kRight, GkAttachment::kParentEdge, -2);
    addTextBox("", "Figure", GkRectangle::fromSize(2, 23, 44, 20), GkTextBox::kLeft);
    label_ = addTextBox("label", "", GkRectangle::fromSize(47, 23, 20, 20), GkTextBox::kLeft);
    title_ = addEditLine("title", GkRectangle::fromSize(68, 23, 160, 20), GkMember(&QWeditFigureView::titleChanged));
    gk::setFont(*title_, GkFont("MS Sans Serif", 8, GkFont::kBold));
    addTextBox("", "Link Relationship", GkRectangle::fromSize(231, 23, 115, 20), GkTextBox::kLeft);
    link_ = addComboBox("link", GkRectangle::fromSize(347, 23, 70, 22), GkMember(&QWeditFigureView::stripCommand));
    // The order matters: loadItem and checkSave both take index 1 as the strong link.
    gk::setEntries(*link_, {"Weak", "Strong"});
    keep_ = addCheckBox("keep", "Keep Question Order When Printing", GkRectangle::fromSize(2, 45, 250, 19),
                        GkMember(&QWeditFigureView::stripCommand));
    printBefore_ = addCheckBox("printbefore", "Print Question x-y Before Figure", GkRectangle::fromSize(2, 67, 250, 19),
                               GkMember(&QWeditFigureView::stripCommand));
}

// Text that loadItem sets while filling_ is true is no edit. checkSave looks at the title only
// when this flag is set.
bool QWeditFigureView::titleChanged(GkObject*) {
    if (!filling_) titleEdited_ = true;
    return true;
}

// A click stores nothing; checkSave reads the state of these controls when the figure is saved.
bool QWeditFigureView::stripCommand(GkObject*) { return true; }

// Joins the numbers of the linked questions into runs, relying on the list being in ascending
// order. Questions 1, 2, 3 and 5 give "1-3,5"; if 2 belongs to another figure, the result is
// "1,3,5".
std::string QWeditFigureView::linkedQuestionsText(const std::vector<QWquestionEntry>& questions, int figure) {
    std::string runs;
    int first = -1, last = -1;
    auto flush = [&] {
        if (first < 0) return;
        if (!runs.empty()) runs += ",";
        runs += std::to_string(first);
        if (last != first) runs += "-" + std::to_string(last);
    };
    for (const QWquestionEntry& q : questions) {
        if (q.figure != figure) continue;
        // Without the test on first, a question numbered 0 would match last + 1 while last is
        // still -1, and its run would never open.
        if (first >= 0 && q.number == last + 1) {
            last = q.number;
            continue;
        }
        flush();
        first = last = q.number;
    }
    // The last run is still open when the loop ends. If no question matched, first is still -1,
    // nothing is written and the "not linked" text is used.
    flush();
    return (runs.empty() ? str(kStrNotLinked) : str(kStrLinkedToQuestions) + runs) + ".";
}

void QWeditFigureView::refreshLinkedQuestions() {
    if (itemNumber() > 0) gk::setText(*linked_, linkedQuestionsText(bank().currentQuestions(), itemNumber()));
}

// ---- enabling ----

void QWeditFigureView::updateNavigation(int n, bool enable) {
    const std::vector<QWfigureEntry>& fs = bank().currentFigures();
    // In an empty chapter the last figure is the new one about to be made, the same number
    // loadItem gives for kLoadLast.
    const int last = fs.empty() ? bank().newFigureEntry().number : fs.back().number;
    auto set = [&](int i, bool on) {
        if (GkBitMapButton* b = button(i)) gk::enable(*b, on);
    };
    // Save is only switched on here. With enable false it stays as it was.
    if (enable) set(kSave, true);
    set(kNext, n < kMaxFigureNumber);
    set(kPrevious, n != 1);
    set(kFirst, n != 1);
    set(kLast, n != last);
    set(kGoTo, true);
}

void QWeditFigureView::disableControls() {
    for (int i = kFirst; i <= kLast; ++i)
        if (GkBitMapButton* b = button(i)) gk::enable(*b, false);
    enableToolButtons(true);
}

// ---- navigation ----

void QWeditFigureView::buttonClicked(int b) {
    // Save on figure 52 asks for figure 52 again, which changes nothing.
    if (b > kLast)
        QWeditView::buttonClicked(b);
    else
        navigate(b, kMaxFigureNumber, false);
}

// Returns false when the wanted figure is already shown and nothing had to be read or laid out
// again, else true. A number out of range falls back to figure 1.
bool QWeditFigureView::loadItem(int n) {
    QWqBank& b = bank();
    const std::vector<QWfigureEntry>& fs = b.currentFigures();
    const int chapter = b.currentChapterId();
    int number = n;
    if (n == kLoadFirst) number = fs.empty() ? 1 : fs.front().number;
    if (n == kLoadLast) number = fs.empty() ? b.newFigureEntry().number : fs.back().number;
    // After a bank-wide change (a new question font) the figure is read
    // again, so that a later save does not write the old one back.
    const bool reload = n == kLoadReload || n == kLoadReloadFromStore || n == kLoadReloadKeepFocus;
    // A relayout needs a loaded item; without one the request becomes a full load.
    const bool relayout = n <= kLoadRelayout && !reload && question() != nullptr;
    if (n <= kLoadRelayout) {
        number = itemNumber();
        // The number was taken just above, so it can be cleared here. As -1 it no longer equals
        // the wanted figure, and the early return below does not stop the reload.
        if (!relayout) setItemNumber(-1);
    }
    if (number < 1 || number > kMaxFigureNumber) number = 1;
    // The chapter is compared too, since figure 3 of one chapter is not figure 3 of another.
    if (!relayout && number == itemNumber() && chapter == loadedChapter()) return false;
    cancelKeyRepeat();
    if (wholeQuestionMode()) setWholeQuestionMode(false);
    setItemNumber(number);
    setLoadedChapter(chapter);
    // A relayout leaves the strip alone, so a title typed but not yet saved survives it.
    if (relayout) {
        page().relayout();
    } else {
        // A failed show resets the index entry before figureEntry is read for the strip.
        if (!page().show(QWeditPage::ItemKind::Figure, number)) b.resetFigureIndex(number);
        updateNavigation(number, false);
        const QWfigureEntry& e = b.figureEntry(number);
        filling_ = true;
        gk::setText(*linked_, linkedQuestionsText(b.currentQuestions(), number));
        gk::select(*link_, e.strongLink != 0 ? 1 : 0);
        gk::setText(*title_, std::string(e.title.view()));
        gk::setChecked(*keep_, e.keepQuestionOrder != 0 ? 1 : 0);
        // The stored flag has the opposite sense of the check box: 0 means ticked. checkSave turns
        // it round again.
        gk::setChecked(*printBefore_, e.notPrintBefore == 0 ? 1 : 0);
        gk::setText(*label_, labelText(number));
        filling_ = false;
        titleEdited_ = false;
    }
    updateTitle();
    // As in the question editor: the grid's current tile follows the figure
    // shown, so that leaving that tile commits it.
    if (n >= kLoadLast || n == kLoadReloadAndSelectTile) {
        // The grid lists the questions first and the figures after them: with 12 questions, the
        // figure at position 2 is tile 14. A figure not yet stored has a negative position and no
        // tile to select.
        const int position = b.figurePosition(number);
        if (QWgridView* grid = app().gridWindow(); grid != nullptr && position >= 0)
            grid->selectTile(grid->model().questionCount() + position);
    }
    if (n != kLoadReloadKeepFocus) startActivationTimer();
    return true;
}

// ---- saving ----

bool QWeditFigureView::checkSave(SaveMode mode) {
    QWqBank& b = bank();
    // A figure stored before it goes needs no title.
    const bool allowEmptyTitle = mode == kStoreSilently;
    // The stored entry, and the entry the strip makes of it.
    QWfigureEntry stored, entry;
    bool isNew = false;
    ItemSave save;
    save.itemWord = kStrWordFigure;
    save.asks = mode == kAsk;
    save.examine = [&] {
        stored = b.figureEntry(itemNumber());
        entry = stored;
        const std::string title = gk::text(*title_);
        // An untouched title skips the length and duplicate checks, so other settings can be saved
        // even if the stored title equals another figure's.
        if (titleEdited_) {
            if (title.size() > kMaxTitle) {
                QWshowMessage(kMsgFieldTooLong, {std::to_string(title.size()), std::to_string(kMaxTitle)});
                gk::setFocus(*title_);
                // Selects just the part past the limit, so one press of Delete makes the title
                // fit.
                gk::selectText(*title_, static_cast<int>(kMaxTitle), static_cast<int>(title.size()));
                return Shown::Refused;
            }
            if (title != stored.title.view()) entry.title.set(title);
            // Titles must differ within the chapter, but empty ones do not clash; whether a title
            // may be empty is left to validate.
            for (const QWfigureEntry& other : b.currentFigures()) {
                if (other.number == itemNumber() || other.title.view() != entry.title.view()) continue;
                if (entry.title.view().empty()) continue;
                QWshowMessage(kMsgDuplicateFigureTitle, {labelText(other.number), std::string(entry.title.view())});
                return Shown::Refused;
            }
        }
        entry.strongLink = static_cast<uint8_t>(gk::selection(*link_) == 1 ? 1 : 0);
        entry.keepQuestionOrder = static_cast<uint8_t>(keep_->checked() ? 1 : 0);
        entry.notPrintBefore = static_cast<uint8_t>(printBefore_->checked() ? 0 : 1);
        // The entry covers the strip and modified() the body; a change in either one calls for a
        // save.
        return entry == stored && !question()->modified() ? Shown::Unchanged : Shown::Changed;
    };
    save.discard = [&] { loadItem(kLoadReloadFromStore); };
    save.validate = [&] {
        if (!entry.title.view().empty() || allowEmptyTitle) return true;
        QWshowMessage(kMsgFigureNameRequired);
        return false;
    };
    save.store = [&] {
        // Must be read before the store, after which the figure has a position and would no longer
        // look new.
        isNew = b.figurePosition(itemNumber()) < 0;
        // The attributes are set ahead of the body, so when the body cannot be stored they have to
        // be put back below.
        b.setFigureAttributes(itemNumber(), entry);
        if (question()->storeFigure()) return true;
        // The entry says what is stored again (a figure whose record went
        // with the failed body is new now: the chapter's views follow).
        if (isNew || b.figurePosition(itemNumber()) >= 0)
            b.setFigureAttributes(itemNumber(), stored);
        else
            app().chapterChanged();
        return false;
    };
    save.stored = [&] {
        titleEdited_ = false;
        // The question editor's list is filled again for a new figure or a changed title or link;
        // the print settings alone do not touch it.
        if (entry.title != stored.title || entry.strongLink != stored.strongLink || isNew)
            if (QWeditQuestView* qe = app().questionEditor()) qe->fillFigureCombo();
        QWtest* t = test();
        if (isNew) {
            app().chapterChanged();
        } else if (t != nullptr) {
            if (entry.keepQuestionOrder != stored.keepQuestionOrder)
                t->setFigureLinkFlag(itemNumber(), entry.keepQuestionOrder);
            // Runs on each save of an existing strongly linked figure, not just when the link has
            // changed.
            if (entry.strongLink != 0) t->selectFigureQuestions(itemNumber());
            app().refreshInTestBox();
        }
    };
    return saveItem(mode, save);
}

// ---- the Question menu ----

void QWeditFigureView::setupItemMenu(GkPopupMenu& menu) {
    greyTypeItems(menu);
    enableTextItems(menu);
    enableItem(menu, kQuestAddChoice, false);
    if (GkMenuItem* item = menu.item(kQuestGoTo)) {
        item->setText(str(kStrMenuGoToFigure));
        item->setDisabled(bank().currentFigures().size() <= 1);
    }
    // A new figure that was never stored has no position, so there is nothing to delete yet.
    bindDeleteItem(menu, kStrMenuDeleteFigure, itemNumber() > 0 && bank().figurePosition(itemNumber()) >= 0);
}

// ---- whole figures ----

void QWeditFigureView::deleteItem() {
    const std::string word = str(kStrWordFigure);
    if (QWshowMessage(kMsgDeleteItem, {word}, QWbuttons::YesNo, QWicon::Warning) != kAnswerYes) return;
    cancelKeyRepeat();
    app().deleteQuestionOrFigure(kTypeFigure, itemNumber(), 1);
}

void QWeditFigureView::cutItem() {
    if (!confirmDelete(kStrWordFigure)) return;
    copyItem();
    cancelKeyRepeat();
    app().deleteQuestionOrFigure(kTypeFigure, itemNumber(), 1);
}

void QWeditFigureView::copyItem() {
    if (!confirmCopy(kStrWordFigure)) return;
    QWqBank& b = bank();
    vlMemRef body = nullptr;
    QWfigureIndex record;
    if (!b.readFigureData(itemNumber(), body, record) || body == nullptr) return;
    const QWfigureEntry& e = b.figureEntry(itemNumber());
    // Words 7 to 9 carry the strip's settings; pasteItem reads them back in the same order.
    QWquestionInfo info = QWnewItemInfo(record.elementCount, kTypeFigure, record.blockCount, b.header().created);
    info[7] = e.keepQuestionOrder;
    info[8] = e.strongLink;
    info[9] = e.notPrintBefore;
    QWclipboard::instance().putQuestion(body, info);
}

void QWeditFigureView::pasteItem() {
    QWqBank& b = bank();
    QWpastedItem item;
    vlMemRef body = QWclipboard::instance().getQuestion(&item.info);
    if (body == nullptr) return;
    // The body is copied into item before its block is disposed, since QWpasteAsFigure works on
    // the copy.
    item.body = QWmemoryBytes(body);
    vlDisposeMemory(body);
    if (!QWpasteAsFigure(item, static_cast<int16_t>(b.currentChapterId()))) return;
    QWfigureIndex record;
    record.elementCount = item.entryCount;
    record.blockCount = item.blockCount;
    // Words 7 to 9 are read as figure settings only if the source was a figure. Other items start
    // with zeros: question order not kept, weak link, x-y printed before the figure.
    const bool fromFigure = item.info[2] == kTypeFigure;
    record.attributes[0] = fromFigure ? item.info[7] : 0;
    record.attributes[1] = fromFigure ? item.info[8] : 0;
    record.attributes[2] = fromFigure ? item.info[9] : 0;
    record.title.set("Untitled");
    vlMemRef data = QWnewMemoryBytes(item.body);
    const bool stored = data != nullptr && b.addFigureData(itemNumber(), data, record);
    // The block is disposed whether or not the add worked, so this has to come before the early
    // return.
    vlDisposeMemoryIfAny(data);
    if (!stored) return;
    // The chapter record takes the count the new item added.
    static_cast<void>(b.adjustChapterCounts(kTypeFigure, 0));
    b.readChapter(kCurrentChapter);
    // The figure number has not changed, so loading by number could return early and leave the old
    // content on the page.
    loadItem(kLoadReloadFromStore);
    if (QWeditQuestView* qe = app().questionEditor()) qe->fillFigureCombo();
    app().chapterChanged();
}
