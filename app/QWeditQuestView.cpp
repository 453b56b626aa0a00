/*
 * Edits one question of the current chapter together with the index values in the strip: key word,
 * difficulty, figure and scramble. loadItem fills page and strip from the bank; checkSave compares
 * both with the stored entry and gives saveItem the steps to examine, discard, validate and store.
 * For figure and scramble a combo index is not the stored value, so each must pass through its
 * pair of conversion methods. loadedType_ keeps the stored type, because the type menu changes the
 * index entry before the question is saved. Changes to the chapter's list of questions are passed
 * on with chapterChanged.
 */
#include "app/QWeditQuestView.h"

#include <algorithm>
#include <cstdio>

#include "app/QWAppView.h"
#include "bank/QWbankRecords.h"
#include "bank/QWqBank.h"
#include "content/QWclipboard.h"
#include "content/QWinsetPage.h"
#include "content/QWitemView.h"
#include "content/QWpastedItem.h"
#include "content/QWquestion.h"
#include "content/QWvalidationMessage.h"
#include "platform/gui/GkFont.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkMenus.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWprogramResources.h"
#include "resources/QWquestionMenu.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "richtext/core/vlGlobals.h"
#include "selection/QWgridView.h"
#include "selection/QWtest.h"

GK_DEFINE_CLASS(QWeditQuestView, QWeditView)

namespace {

// Add Choice is greyed once a question's element count reaches the limit for its type.
constexpr int kMaxChoiceElements = 18;
constexpr int kMaxMatchingElements = 55;
// The matching question's left items are its elements 1-26.
constexpr int kMaxLeftItems = 26;

std::string questString(int id) { return std::string(QWgetString(id)); }


// The question type of a type item of the Question menu.
int typeAt(size_t place) { return place == kQuestMatchingQuestion ? kTypeMatchingQuestion : static_cast<int>(place); }

// "a" to "z", then "A" on.
char listLetter(size_t i) { return i < 26 ? static_cast<char>('a' + i) : static_cast<char>('A' + (i - 26)); }

// The entry a combo shows for a stored value: one it has no entry for (a
// name list shorter than the bank's values) shows as the first, and only a
// choice of another entry changes the value.
int shownEntry(GkComboBox& combo, int value) { return value >= 0 && value < gk::entryCount(combo) ? value : 0; }

// The blank first entry makes the combo index equal the stored value: 0 shows blank, 1 shows the
// first name as "a) ...", and the 27th name gets the letter "A".
std::vector<std::string> namedEntries(const std::vector<std::string>& names) {
    std::vector<std::string> entries{" "};
    for (size_t i = 0; i < names.size(); ++i) entries.push_back(std::string(1, listLetter(i)) + ") " + names[i]);
    return entries;
}

}  // namespace

QWeditQuestView::QWeditQuestView() = default;

// The strip is built first because the later steps use its controls: the type name is moved next
// to the edit buttons once these exist, and the combos are filled and selected. No question is
// loaded here.
QWeditQuestView::QWeditQuestView(GkMdiAppView& frame, QWAppView& app, int kind)
    : QWeditView(frame, app, kStripHeight, kind) {
    buildStrip();
    createNavigationButtons(6);
    createEditButtons(kGoTo, this);
    if (GkBitMapButton* last = button(kSubscript)) {
        const GkRectangle f = gk::frame(*last);
        gk::move(*typeName_, f.right + 30, f.top + 5);
    }
    createInsetBox();
    fillKeyWordCombo();
    fillDifficultyCombo();
    fillFigureCombo();
    fillScrambleCombo();
    gk::select(*keyWord_, 0);
    gk::select(*difficulty_, 0);
    updateTitle();
    updateInTestBox();
}

QWeditQuestView::~QWeditQuestView() = default;

// x runs along row 1, with each control starting 2 pixels after the one before: labels at 2, 164
// and 326, combos at 64, 226 and 373. The In Test box takes its left edge from the Figure label,
// so it moves along with that label.
void QWeditQuestView::buildStrip() {
    // Row 1: the three labelled combos; row 2: Scramble and In Test.
    int x = 2;
    addTextBox("", "Key Word:", GkRectangle::fromSize(x, 5, 60, 18), GkTextBox::kRight);
    x += 62;
    keyWord_ = addComboBox("keyword", GkRectangle::fromSize(x, 2, 98, 22), GkMember(&QWeditQuestView::stripCommand));
    x += 100;
    addTextBox("", "Difficulty:", GkRectangle::fromSize(x, 5, 60, 18), GkTextBox::kRight);
    x += 62;
    difficulty_ =
        addComboBox("difficulty", GkRectangle::fromSize(x, 2, 98, 22), GkMember(&QWeditQuestView::stripCommand));
    x += 100;
    GkTextBox* figureLabel = addTextBox("", "Figure:", GkRectangle::fromSize(x, 5, 45, 18), GkTextBox::kRight);
    x += 47;
    figure_ = addComboBox("figure", GkRectangle::fromSize(x, 2, 108, 22), GkMember(&QWeditQuestView::stripCommand));
    scrambleLabel_ = addTextBox("", "Scramble:", GkRectangle::fromSize(3, 25, 69, 20), GkTextBox::kRight);
    scramble_ = addComboBox("scramble", GkRectangle::fromSize(75, 21, 96, 22), GkMember(&QWeditQuestView::stripCommand));
    const GkRectangle figureFrame = gk::frame(*figureLabel);
    inTest_ = addCheckBox("intest", "In Test", GkRectangle::fromSize(figureFrame.left, figureFrame.bottom + 5, 250, 19),
                          GkMember(&QWeditQuestView::inTestCommand));
    // The place given here is provisional; the constructor moves the text once the edit buttons
    // have their frames.
    typeName_ = addTextBox("", "", GkRectangle::fromSize(0, 0, 100, 20), GkTextBox::kLeft);
    gk::setFont(*typeName_, GkFont("MS Sans Serif", 9));
}

// ---- the combos ----

void QWeditQuestView::fillKeyWordCombo() {
    // With a question shown, its stored key word decides the selection after the refill. Otherwise
    // the old index is kept, and no selection (a negative index) becomes the blank entry.
    const int keep = gk::selection(*keyWord_);
    gk::setEntries(*keyWord_, namedEntries(bank().keyWords()));
    const int shown = itemNumber() > 0 ? bank().questionEntry(itemNumber()).keyWord : std::max(keep, 0);
    gk::select(*keyWord_, shownEntry(*keyWord_, shown));
}

void QWeditQuestView::fillDifficultyCombo() {
    const int keep = gk::selection(*difficulty_);
    gk::setEntries(*difficulty_, namedEntries(bank().difficultyNames()));
    const int shown = itemNumber() > 0 ? bank().questionEntry(itemNumber()).difficulty : std::max(keep, 0);
    gk::select(*difficulty_, shownEntry(*difficulty_, shown));
}

void QWeditQuestView::fillFigureCombo() {
    // The chosen figure stays chosen wherever the list puts it now (none
    // when it is gone).
    const int keep = figureNumberAt(gk::selection(*figure_));
    // The combo entries and figureNumbers_ are built side by side, so that index i in the combo
    // means figure figureNumbers_[i]. With figures 3 and 7 the list is 0, 3, 7, and index 2 means
    // figure 7. The chosen number had to be looked up before this point, while the old list still
    // matched the combo.
    std::vector<std::string> entries{" "};
    figureNumbers_.assign(1, 0);
    for (const QWfigureEntry& f : bank().currentFigures()) {
        figureNumbers_.push_back(f.number);
        // Only the low byte of the label is used as the letter. A strongly linked figure is marked
        // by a square bracket, as in "a] Map" against "a) Map".
        const int label = QWqBank::figureLabel(f.number);
        std::string entry(1, static_cast<char>(label & 0xFF));
        entry += f.strongLink != 0 ? "]" : ")";
        entry += " ";
        entry += std::string(f.title.view());
        entries.push_back(entry);
    }
    gk::setEntries(*figure_, entries);
    gk::select(*figure_, figureIndexOf(keep));
}

void QWeditQuestView::fillScrambleCombo() {
    // The list has 15 entries whatever the label style, so the old index still means the same
    // count after a refill.
    const int keep = gk::selection(*scramble_);
    std::vector<std::string> entries{"no Choices"};
    const bool numbers = bank().header().layout.mcNumberLabels != 0;
    // The entry for count n stands at index n - 1: 4 gives "A thru D", or "1 thru 4", at index 3.
    // scrambleIndexOf and scrambleCountAt rely on this order.
    for (int last = 2; last <= 15; ++last) {
        if (numbers)
            entries.push_back("1 thru " + std::to_string(last));
        else
            entries.push_back(std::string("A thru ") + static_cast<char>('A' + last - 1));
    }
    gk::setEntries(*scramble_, entries);
    gk::select(*scramble_, std::max(keep, 0));
}

// A number outside 1 to kMaxFigureNumber gives -1 without asking the bank; inTestClicked takes a
// negative position as no figure.
int QWeditQuestView::figurePosition(int figureNumber) const {
    if (figureNumber < 1 || figureNumber > kMaxFigureNumber) return -1;
    return bank().figurePosition(figureNumber);
}

// A figure missing from the list gives 0, the blank entry, just as no figure does. Comparisons
// with the stored entry therefore use indexes, so that a link to a missing figure does not look
// like an edit.
int QWeditQuestView::figureIndexOf(int figureNumber) const {
    if (figureNumber < 1) return 0;
    const auto at = std::find(figureNumbers_.begin(), figureNumbers_.end(), figureNumber);
    return at != figureNumbers_.end() ? static_cast<int>(at - figureNumbers_.begin()) : 0;
}

// The reverse of figureIndexOf. The blank entry, no selection and an index past the list all give
// 0, no figure.
int QWeditQuestView::figureNumberAt(int index) const {
    if (index <= 0 || index >= static_cast<int>(figureNumbers_.size())) return 0;
    return figureNumbers_[static_cast<size_t>(index)];
}

// Count 2 is index 1 and count 15 is index 14; 0 and 1 both fall on "no Choices".
int QWeditQuestView::scrambleIndexOf(int count) { return count >= 2 ? count - 1 : 0; }

// Index 1 gives 2, index 0 gives 0. A stored count of 1 thus comes back as 0, which is why
// comparisons send the stored count through both methods first.
int QWeditQuestView::scrambleCountAt(int index) { return index >= 1 ? index + 1 : 0; }

// Compares each combo with what it would show for the stored entry, not with the raw value, so a
// value the combo cannot show is not taken for a change by the user.
bool QWeditQuestView::stripMatchesEntry() const {
    const QWquestionEntry& e = bank().questionEntry(itemNumber());
    return gk::selection(*keyWord_) == shownEntry(*keyWord_, e.keyWord) &&
           gk::selection(*difficulty_) == shownEntry(*difficulty_, e.difficulty) &&
           gk::selection(*figure_) == figureIndexOf(e.figure) &&
           scrambleCountAt(gk::selection(*scramble_)) == scrambleCountAt(scrambleIndexOf(e.scramble));
}

// A question not yet stored has no position and shows unticked, but the box stays enabled while a
// test is there: checkSave reads a tick made then as the wish to have the new question in the
// test.
void QWeditQuestView::updateInTestBox() {
    QWtest* t = test();
    gk::enable(*inTest_, t != nullptr);
    const int position = itemNumber() > 0 ? bank().questionPosition(itemNumber()) : -1;
    const bool selected = t != nullptr && position >= 0 && t->isSelected(position, bank().currentChapterId());
    gk::setChecked(*inTest_, selected ? 1 : 0);
}

// ---- enabling ----

void QWeditQuestView::updateNavigation(int n, bool enable) {
    const std::vector<QWquestionEntry>& qs = bank().currentQuestions();
    // In an empty chapter the number a new question would get serves as both first and last.
    const int first = qs.empty() ? bank().newQuestionEntry().number : qs.front().number;
    const int last = qs.empty() ? bank().newQuestionEntry().number : qs.back().number;
    auto set = [&](int i, bool on) {
        if (GkBitMapButton* b = button(i)) gk::enable(*b, on);
    };
    // Save and the three combos are only ever switched on here, and only when asked; loadItem
    // passes false and leaves them as they are. Next is not stopped at the chapter's last question
    // but at kMaxQuestionNumber, while First and Last are greyed at their own targets.
    if (enable) set(kSave, true);
    set(kNext, n < kMaxQuestionNumber);
    set(kPrevious, n != 1);
    set(kFirst, n != first);
    set(kLast, n != last);
    set(kGoTo, true);
    if (enable) {
        gk::enable(*keyWord_);
        gk::enable(*difficulty_);
        gk::enable(*figure_);
    }
}

void QWeditQuestView::disableControls() {
    // The loop needs the button ids from kFirst to kGoTo to be consecutive. Scramble and In Test
    // are left as they are.
    for (int i = kFirst; i <= kGoTo; ++i)
        if (GkBitMapButton* b = button(i)) gk::enable(*b, false);
    gk::enable(*keyWord_, false);
    gk::enable(*difficulty_, false);
    gk::enable(*figure_, false);
    enableToolButtons(true);
}

// ---- navigation ----

void QWeditQuestView::buttonClicked(int b) {
    // Ids up to kLast are the navigation buttons; this order of the ids decides which clicks go to
    // navigate.
    if (b > kLast)
        QWeditView::buttonClicked(b);
    else
        navigate(b, kMaxQuestionNumber, true);
}

// Takes a question number or a kLoad code. Codes up to kLoadRelayout mean the question already
// shown. Returns false only when that question of that chapter is shown already and no reload was
// asked for.
bool QWeditQuestView::loadItem(int n) {
    QWqBank& b = bank();
    const std::vector<QWquestionEntry>& qs = b.currentQuestions();
    const int chapter = b.currentChapterId();
    int number = n;
    if (n == kLoadFirst) number = qs.empty() ? b.newQuestionEntry().number : qs.front().number;
    if (n == kLoadLast) number = qs.empty() ? b.newQuestionEntry().number : qs.back().number;
    const bool relayout = n == kLoadRelayout && question() != nullptr;
    // For a reload the item number is cleared, or the check below would find the same question
    // shown and return without reading it. A relayout skips that check and keeps the number.
    if (n <= kLoadRelayout) {
        number = itemNumber();
        if (!relayout) setItemNumber(-1);
    }
    // This also catches a reload with nothing shown, where the number is still negative: question
    // 1 is loaded.
    if (number < 1 || number > kMaxQuestionNumber) number = 1;
    // The chapter counts as well as the number, since question 5 of another chapter is a different
    // question.
    if (!relayout && number == itemNumber() && chapter == loadedChapter()) return false;
    cancelKeyRepeat();
    if (wholeQuestionMode()) setWholeQuestionMode(false);
    setItemNumber(number);
    setLoadedChapter(chapter);
    // A relayout only arranges the page again. The strip is not filled from the entry, so choices
    // not yet saved stay in the combos, and loadedType_ keeps its value.
    if (relayout) {
        page().relayout();
    } else {
        // A question that cannot be read was reported; a new one shows.
        if (!page().show(QWeditPage::ItemKind::Question, number)) b.resetQuestionIndex(number);
        updateNavigation(number, false);
        updateInTestBox();
        const QWquestionEntry& e = b.questionEntry(number);
        // The type of the question on the page comes first; the index entry's type is used only
        // when the page has no question.
        loadedType_ = question() != nullptr ? question()->type() : e.type;
        gk::select(*keyWord_, shownEntry(*keyWord_, e.keyWord));
        gk::select(*difficulty_, shownEntry(*difficulty_, e.difficulty));
        gk::select(*figure_, figureIndexOf(e.figure));
        // Scramble is shown for multiple choice only, but its selection is set for every type,
        // because checkSave compares it even while it is hidden.
        const bool choices = loadedType_ == kTypeMultipleChoice;
        gk::show(*scramble_, choices);
        gk::show(*scrambleLabel_, choices);
        gk::select(*scramble_, scrambleIndexOf(e.scramble));
        // The type names are consecutive strings counted from kStrFirstTypeName; a type above 7
        // uses the name of type 7.
        gk::setText(*typeName_, questString(kStrFirstTypeName + std::min<int>(loadedType_, 7)));
    }
    updateTitle();
    // The grid's current tile follows the editor, so that leaving that tile
    // commits the question shown here.
    if (n >= kLoadLast || n == kLoadReloadAndSelectTile) {
        // A number without a stored question has no position and so no tile to select.
        const int position = b.questionPosition(number);
        if (QWgridView* grid = app().gridWindow(); grid != nullptr && position >= 0) grid->selectTile(position);
    }
    if (n != kLoadReloadKeepFocus) startActivationTimer();
    return true;
}

// ---- saving ----

bool QWeditQuestView::checkSave(SaveMode mode) {
    // The steps below share these locals by reference and run inside saveItem, before this method
    // returns. examine has to run before store and stored, since it fills in the values they use.
    QWqBank& b = bank();
    // What examining the shown question found: the stored entry, and each
    // strip value that differs from it (-1 for one that does not).
    QWquestionEntry entry;
    int keyWord = -1, difficulty = -1, figure = -1, scramble = -1;
    bool figureChanged = false;
    int oldFigureQuestions = 0;
    bool isNew = false;
    ItemSave save;
    save.itemWord = kStrWordQuestion;
    save.asks = mode == kAsk || mode == kAskAndReload;
    save.examine = [&] {
        const QWquestion& q = *question();
        // A copy from before the store: a failed store puts it back, and a successful one still
        // needs its old figure number.
        entry = b.questionEntry(itemNumber());
        bool changed = q.modified() || q.layoutChanged();
        keyWord = gk::selection(*keyWord_);
        difficulty = gk::selection(*difficulty_);
        figure = figureNumberAt(gk::selection(*figure_));
        scramble = scrambleCountAt(gk::selection(*scramble_));
        // What the strip shows for the stored values is no change, even
        // where it cannot show them.
        if (keyWord != shownEntry(*keyWord_, entry.keyWord)) changed = true; else keyWord = -1;
        if (difficulty != shownEntry(*difficulty_, entry.difficulty)) changed = true; else difficulty = -1;
        // Compared by index: if the stored figure 9 is no longer in the list, the blank entry is
        // index 0 on both sides and the link is left alone.
        figureChanged = gk::selection(*figure_) != figureIndexOf(entry.figure);
        if (figureChanged) {
            changed = true;
            // Counted now, because after the store this question no longer belongs to the old
            // figure.
            if (test() != nullptr && entry.figure > 0)
                oldFigureQuestions = test()->countFigureQuestionsInSection(entry.figure, nullptr);
        } else {
            figure = -1;
        }
        if (scramble != scrambleCountAt(scrambleIndexOf(entry.scramble))) changed = true; else scramble = -1;
        return changed ? Shown::Changed : Shown::Unchanged;
    };
    // The type is put back before the reload, so that the question is read with the index entry it
    // was stored with.
    save.discard = [&] {
        discardTypeChange();
        loadItem(mode == kAsk ? kLoadReloadFromStore : kLoadReloadKeepFocus);
    };
    save.validate = [&] {
        QWquestion& q = *question();
        // Takes the count straight from the combo, not from scramble, which is -1 when the user
        // has not changed it.
        const int16_t result = q.validate(static_cast<int8_t>(scrambleCountAt(gk::selection(*scramble_))));
        if (result == 0) return true;
        QWshowValidationMessage(q, result);
        return false;
    };
    save.store = [&] {
        // Must be asked before the store, which gives a new question its position.
        isNew = b.questionPosition(itemNumber()) < 0;
        if (question()->storeQuestion(static_cast<int8_t>(keyWord), static_cast<int8_t>(difficulty),
                                      static_cast<int8_t>(figure), static_cast<int8_t>(scramble)))
            return true;
        // The entry took the strip's values for the store: it says what is
        // stored again, so that the next save stores them.  A question
        // whose record went with the failed body is new now: the chapter's
        // views follow.
        if (isNew || b.questionPosition(itemNumber()) >= 0)
            b.setQuestionAttributes(itemNumber(), entry);
        else
            app().chapterChanged();
        return false;
    };
    save.stored = [&] {
        QWquestion& q = *question();
        // Looked up again after the store, as a new question had no position before.
        const int position = b.questionPosition(itemNumber());
        if (!isNew && q.type() != loadedType_) {
            // Storing the body moved the chapter's count from the old type to
            // the new one: the index record was replaced.
            loadedType_ = q.type();
            app().chapterChanged();
        }
        QWtest* t = test();
        if (t != nullptr && (isNew || figureChanged)) {
            // Describes the stored question to the test, with its figure before and after, for a
            // new question or a changed figure link. A changed text alone does not concern the
            // test.
            QWtest::StoredQuestion stored;
            stored.position = position;
            stored.isNew = isNew;
            stored.oldFigure = entry.figure;
            // Read from the combo, because figure is -1 for a question whose figure was not
            // changed.
            stored.newFigure = figureNumberAt(gk::selection(*figure_));
            stored.oldFigureQuestions = oldFigureQuestions;
            stored.wanted = inTest_->checked();
            t->followStoredQuestion(stored);
        }
        if (isNew) app().chapterChanged();
        if (figureChanged && t != nullptr && position >= 0) t->updateFigureAfterEdit(position);
        // The question's tile shows its key word, difficulty and figure.
        if (!isNew && (keyWord >= 0 || difficulty >= 0 || figureChanged)) app().reloadChapterGrid();
        // Last, so that the box shows what the test holds after following the question.
        updateInTestBox();
    };
    return saveItem(mode, save);
}

// Changes the test only for a stored question with no edits in the strip or the text. In other
// cases the click does no more than change the tick, which checkSave reads when it reports the
// stored question to the test.
void QWeditQuestView::inTestClicked() {
    QWtest* t = test();
    QWquestion* q = question();
    const int position = itemNumber() > 0 ? bank().questionPosition(itemNumber()) : -1;
    if (t != nullptr && q != nullptr && position >= 0 && stripMatchesEntry() && !q->modified()) {
        // A question whose figure is still in the chapter is toggled through its figure group; one
        // without a figure, or with a link to a missing one, is toggled alone.
        const int f = bank().questionEntry(itemNumber()).figure;
        if (f > 0 && figurePosition(f) >= 0)
            t->toggleFigureGroup(figurePosition(f), position, nullptr);
        else
            t->toggleQuestion(position, QWtest::Refresh::Views, nullptr);
        // Sets the box from the test, so it shows the result of the toggle and not just the click.
        updateInTestBox();
    }
}

// Stores nothing: a changed combo is found later, when checkSave compares the strip with the
// entry.
bool QWeditQuestView::stripCommand(GkObject*) {
    enableToolButtons(false);
    return true;
}

bool QWeditQuestView::inTestCommand(GkObject*) {
    inTestClicked();
    return true;
}

// ---- the Question menu ----

void QWeditQuestView::changeType(int type) {
    QWqBank& b = bank();
    QWquestion* q = question();
    // Set before anything else, so that the default already holds the new type when the load at
    // the end runs.
    b.setDefaultQuestionType(type);
    const int shown = q != nullptr ? q->type() : -1;
    const bool stored = itemNumber() > 0 && b.questionPosition(itemNumber()) >= 0;
    // A stored question is changed in place and keeps its text. The entry takes the new type at
    // once, and the question is marked modified so that checkSave stores it. loadedType_ is left
    // alone on purpose: discardTypeChange restores from it, and a later store sees by it that the
    // type has changed.
    if (q != nullptr && shown <= kTypeIdentification && shown != type && stored) {
        b.setQuestionType(itemNumber(), static_cast<uint8_t>(type));
        q->setType(static_cast<uint8_t>(type));
        q->setModified(true);
        gk::setText(*typeName_, questString(kStrFirstTypeName + type));
        return;
    }
    loadItem(kLoadReloadFromStore);
}

void QWeditQuestView::discardTypeChange() {
    // A question not yet stored has no index entry to put back.
    QWqBank& b = bank();
    // The type menu writes the entry at once; loadedType_ is the type stored.
    if (itemNumber() > 0 && b.questionPosition(itemNumber()) >= 0)
        b.setQuestionType(itemNumber(), static_cast<uint8_t>(loadedType_));
}

// position counts from 1, so the first menu entry stores option 1. The choice also becomes the
// bank's default. A relayout is enough and, unlike a reload, keeps unsaved edits.
void QWeditQuestView::setChoiceColumns(int position) {
    QWquestion* q = question();
    if (q == nullptr) return;
    q->setLayoutOption(static_cast<uint8_t>(position));
    bank().setDefaultChoiceColumns(position);
    loadItem(kLoadRelayout);
}

// position is the entry's place in the menu, where the layouts start at 1, while the stored option
// starts at 0: entry 1 stores 0 and entry 5 stores 4.
void QWeditQuestView::setMatchingLayout(int position) {
    QWquestion* q = question();
    if (q == nullptr) return;
    q->setLayoutOption(static_cast<uint8_t>(position - 1));
    bank().setDefaultMatchingLayout(position - 1);
    loadItem(kLoadRelayout);
}

void QWeditQuestView::addChoice() {
    QWquestion* q = question();
    if (q == nullptr) return;
    // A matching question's left column holds at most 26 items.
    if (q->type() == kTypeMatchingQuestion && q->lastLeftPosition() >= kMaxLeftItems) return;
    q->addChoice();
    // Relayout, not reload: reading the stored question again would lose the choice just added.
    loadItem(kLoadRelayout);
}

void QWeditQuestView::setupItemMenu(GkPopupMenu& menu) {
    QWquestion* q = question();
    const int shown = q != nullptr ? q->type() : -1;
    // A new question without edits has nothing to lose, so it may take any of the listed types.
    const bool fresh = q != nullptr && q->isNew() && !q->modified();
    // Skips a menu position that has no item, and leaves the item's callback alone when no member
    // is given.
    auto set = [&](size_t position, bool enabled, GkMember member = GkMember()) {
        if (GkMenuItem* item = menu.item(position)) {
            item->setDisabled(!enabled);
            if (member) {
                item->setClient(this);
                item->callback().set(member);
            }
        }
    };
    // Types below kTypeTrueFalse can be exchanged with one another up to kTypeIdentification; a
    // question of any other type keeps it unless it is fresh. The check mark follows the type on
    // the page, not the bank's default.
    for (size_t p : kQuestTypeItems) {
        const int type = typeAt(p);
        set(p, (type <= kTypeIdentification && shown < kTypeTrueFalse) || fresh, GkMember(&QWeditQuestView::typeCommand));
        if (GkMenuItem* item = menu.item(p)) item->setChecked(type == shown);
    }
    if (GkPopupMenu* columns = menu.popup(kQuestChoiceColumns)) {
        for (size_t i = 0; i < columns->entryCount(); ++i)
            if (GkMenuItem* item = columns->item(i)) {
                item->setClient(this);
                item->callback().set(GkMember(&QWeditQuestView::columnsCommand));
                item->setDisabled(shown != kTypeMultipleChoice);
            }
    }
    if (GkPopupMenu* layouts = menu.popup(kQuestMatchingLayout)) {
        // Starts at 1 because entry 0 is not a layout choice, which matches the subtraction in
        // setMatchingLayout.
        for (size_t i = 1; i <= 5 && i < layouts->entryCount(); ++i)
            if (GkMenuItem* item = layouts->item(i)) {
                item->setClient(this);
                item->callback().set(GkMember(&QWeditQuestView::layoutCommand));
                item->setDisabled(shown != kTypeMatchingQuestion);
            }
    }
    enableTextItems(menu);
    set(kQuestAlignment, true);
    // Without a question shown is -1, so neither type test below can succeed and q is not read
    // through a null pointer.
    const int elements = q != nullptr ? q->elementCount() : 0;
    set(kQuestAddChoice,
        (shown == kTypeMultipleChoice && elements < kMaxChoiceElements) ||
            (shown == kTypeMatchingQuestion && elements < kMaxMatchingElements && q->lastLeftPosition() < kMaxLeftItems),
        GkMember(&QWeditQuestView::addChoiceCommand));
    // With fewer than two questions in the chapter there is nowhere else to go.
    if (GkMenuItem* item = menu.item(kQuestGoTo)) {
        item->setText(questString(kStrMenuGoToQuestion));
        item->setDisabled(bank().currentQuestions().size() <= 1);
    }
    // Delete needs a stored question; a new one has no record to remove.
    bindDeleteItem(menu, kStrMenuDeleteQuestion, itemNumber() > 0 && bank().questionPosition(itemNumber()) >= 0);
}

// The callback brings only the clicked item, so its place in the Question menu is searched for and
// turned into a type. Without a menu bar or that menu nothing happens.
bool QWeditQuestView::typeCommand(GkObject* sender) {
    GkMenu* bar = app().menuBar();
    GkPopupMenu* menu = bar != nullptr ? bar->popup(kMenuQuestion) : nullptr;
    for (size_t p = 0; menu != nullptr && p < menu->entryCount(); ++p)
        if (menu->entry(p) == sender) changeType(typeAt(p));
    return true;
}

bool QWeditQuestView::columnsCommand(GkObject* sender) {
    GkMenu* bar = app().menuBar();
    GkPopupMenu* menu = bar != nullptr ? bar->popup(kMenuQuestion) : nullptr;
    GkPopupMenu* columns = menu != nullptr ? menu->popup(kQuestChoiceColumns) : nullptr;
    // Adds 1 because setChoiceColumns counts from 1: the entry at place 0 means option 1.
    for (size_t p = 0; columns != nullptr && p < columns->entryCount(); ++p)
        if (columns->entry(p) == sender) setChoiceColumns(static_cast<int>(p) + 1);
    return true;
}

bool QWeditQuestView::layoutCommand(GkObject* sender) {
    GkMenu* bar = app().menuBar();
    GkPopupMenu* menu = bar != nullptr ? bar->popup(kMenuQuestion) : nullptr;
    GkPopupMenu* layouts = menu != nullptr ? menu->popup(kQuestMatchingLayout) : nullptr;
    for (size_t p = 0; layouts != nullptr && p < layouts->entryCount(); ++p)
        if (layouts->entry(p) == sender) setMatchingLayout(static_cast<int>(p));
    return true;
}

bool QWeditQuestView::addChoiceCommand(GkObject*) {
    addChoice();
    return true;
}

// ---- whole questions ----

void QWeditQuestView::deleteItem() {
    const std::string word = questString(kStrWordQuestion);
    if (QWshowMessage(kMsgDeleteItem, {word}, QWbuttons::YesNo, QWicon::Warning) != kAnswerYes) return;
    cancelKeyRepeat();
    app().deleteQuestionOrFigure(0, itemNumber(), 1);
}

void QWeditQuestView::cutItem() {
    if (!confirmDelete(kStrWordQuestion)) return;
    // Copied before the delete, because copyItem reads the stored record that is about to go.
    copyItem();
    cancelKeyRepeat();
    app().deleteQuestionOrFigure(0, itemNumber(), 1);
}

void QWeditQuestView::copyItem() {
    if (!confirmCopy(kStrWordQuestion)) return;
    QWqBank& b = bank();
    vlMemRef body = nullptr;
    QWquestionIndex record;
    // What is copied is the stored question and not the page; with nothing stored under this
    // number the method ends here without touching the clipboard.
    if (!b.readQuestionData(itemNumber(), body, record) || body == nullptr) return;
    QWquestionInfo info = QWnewItemInfo(record.elementCount, record.type, record.blockCount, b.header().created);
    // Slots 3 to 6 carry key word, difficulty, layout and scramble. The figure link is not put
    // into the slots, and pasteItem sets it to none.
    info[3] = record.keyWord;
    info[4] = record.difficulty;
    info[5] = record.layout;
    info[6] = record.scramble;
    QWclipboard::instance().putQuestion(body, info);
}

void QWeditQuestView::pasteItem() {
    QWqBank& b = bank();
    QWpastedItem item;
    vlMemRef body = QWclipboard::instance().getQuestion(&item.info);
    if (body == nullptr) return;
    // The body is copied out and the clipboard's block disposed here, so the returns below have
    // nothing to release.
    item.body = QWmemoryBytes(body);
    vlDisposeMemory(body);
    int message = 0;
    // Read before the paste replaces the question on the page; both the conversion and the message
    // at the end need the type shown until now.
    const int shownType = questionType();
    if (!QWpasteAsQuestion(item, shownType, static_cast<int16_t>(b.currentChapterId()), b, &message)) return;
    QWquestionIndex record;
    record.elementCount = item.entryCount;
    record.keyWord = item.keyWord;
    record.difficulty = item.difficulty;
    record.type = item.type;
    record.layout = item.layout;
    record.figure = 0;
    record.scramble = item.scramble;
    record.blockCount = item.blockCount;
    vlMemRef data = QWnewMemoryBytes(item.body);
    // The new record is stored under the number shown. The data block is disposed on success and
    // on failure alike, and a failed store leaves the page as it was.
    const bool stored = data != nullptr && b.addQuestionData(itemNumber(), data, record);
    vlDisposeMemoryIfAny(data);
    if (!stored) return;
    // The chapter record takes the count the new item added.
    static_cast<void>(b.adjustChapterCounts(record.type, 0));
    // The chapter is read again before its views are told, so that they find the new question in
    // the list. Only then does the editor load it and select its tile.
    b.readChapter(kCurrentChapter);
    app().chapterChanged();
    loadItem(kLoadReloadAndSelectTile);
    // Shown last, with the pasted question already on the page; it names the type that was pasted
    // and the type shown before.
    if (message != 0)
        QWshowMessage(message, {QWgetString(kStrFirstTypeName + item.type), QWgetString(kStrFirstTypeName + shownType)},
                      QWbuttons::Ok, QWicon::Information);
}
