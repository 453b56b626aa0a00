/*
 * Lets the user pick the chapters Auto Select draws from and hands them back through references to
 * the caller's own variables. The constructor counts the candidates into rows_, fills the list and
 * preselects lines; each later click reads the selection back from the list, which alone holds it,
 * and ends in updateButtons() unless it closes the dialog. One number serves as chapter position,
 * list line and index into rows_, so rows_ must hold one row for each chapter, in position order.
 */
#include "selection/chapsForAutoSelDlg.h"

#include <algorithm>
#include <string>

#include "bank/QWqBank.h"
#include "platform/gui/GkFont.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"

namespace {

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

}  // namespace

chapsForAutoSelDlg::chapsForAutoSelDlg(QWtest& test, std::vector<QWautoRow>& chapterSet, QWtypeTotals& totals,
                                       bool useHardLinked)
    : QWDialog(nullptr), test_(test), chapterSet_(chapterSet), totals_(totals), useHardLinked_(useHardLinked) {
    // Sets total_ along with the rows, so this must run before the test of total_ below. Both
    // early returns come before markLoaded().
    rows_ = QWautoRows(test_, useHardLinked_, total_);
    if (total_ == 0 && chapterSet_.empty()) {
        QWshowMessage(kMsgNoQuestionsAvailable, {}, QWbuttons::Ok, QWicon::Stop);
        return;
    }
    if (!loadLayoutByName("chapsForAutoSelDlog", nullptr)) return;
    markLoaded();
    list_ = gkCast<GkListBox>(findChildByName("listBox"));
    chosenBox_ = gkCast<GkTextBox>(findChildByName("hmChapsSelTextBox"));
    warning_ = gkCast<GkTextBox>(findChildByName("WarnHardLinkedTB"));
    hardLinkedBox_ = gkCast<GkCheckBox>(findChildByName("UseHardLinkedCB"));
    okButton_ = gkCast<GkPushButton>(findChildByName("okButton"));
    clearButton_ = gkCast<GkPushButton>(findChildByName("clearSelectedButton"));
    selectAllButton_ = gkCast<GkPushButton>(findChildByName("selectAllButton"));
    // The lines are columns of characters, the headings over them too: a
    // font of fixed pitch, which the layout's stored fonts do not give.
    const GkFont columns("Courier New", 9);
    if (list_ != nullptr) gk::setFont(*list_, columns);
    if (auto* h = gkCast<GkTextBox>(findChildByName("listBoxHdr1TextBox"))) {
        gk::setText(*h, QWgetString(kStrAutoChaptersHeading));
        gk::setFont(*h, columns);
    }
    if (auto* h = gkCast<GkTextBox>(findChildByName("listBoxHdr2TextBox"))) {
        gk::setText(*h, QWgetString(kStrAutoChaptersColumns));
        gk::setFont(*h, columns);
    }
    if (warning_ != nullptr) {
        gk::setText(*warning_, QWgetString(kStrAutoSelectLinkWarning));
        gk::show(*warning_, useHardLinked_);
    }
    if (hardLinkedBox_ != nullptr) gk::setChecked(*hardLinkedBox_, useHardLinked_ ? 1 : 0);
    bindChoice(list_, GkMember(&chapsForAutoSelDlg::linesChosen));
    bindClick(clearButton_, GkMember(&chapsForAutoSelDlg::clearClicked));
    bindClick(selectAllButton_, GkMember(&chapsForAutoSelDlg::selectAllClicked));
    bindClick(hardLinkedBox_, GkMember(&chapsForAutoSelDlg::hardLinkedClicked));
    bindClick(okButton_, GkMember(&chapsForAutoSelDlg::okClicked));
    if (okButton_ != nullptr) gk::setDefaultButton(*this, okButton_);
    // Comes last because fillList() writes to the list and, through updateButtons(), to the count
    // box and the buttons looked up above.
    fillList(preselection());
}

// Tries three sources in turn. For example, with nothing chosen before, chapter 0 current and
// totals of 0, 5 and 3, the current chapter is passed over and the result is {1}.
std::vector<int> chapsForAutoSelDlg::preselection() const {
    std::vector<int> chosen;
    for (const QWautoRow& r : chapterSet_) chosen.push_back(r.chapter);
    if (!chosen.empty()) return chosen;
    const QWqBank& bank = *test_.bank();
    const int current = bank.currentChapterPosition();
    // The range test comes first, so a current position that is negative or past the last row
    // never indexes rows_.
    if (current >= 0 && current < static_cast<int>(rows_.size()) && rows_[static_cast<size_t>(current)].total() > 0)
        return {current};
    for (const QWautoRow& r : rows_)
        if (r.total() > 0) return {r.chapter};
    return {};
}

// Replaces all entries before selecting, because a selection can only be set on lines that exist.
// Chapters in the argument without a row are ignored.
void chapsForAutoSelDlg::fillList(const std::vector<int>& chapters) {
    if (list_ == nullptr) return;
    std::vector<std::string> lines;
    for (const QWautoRow& r : rows_) lines.push_back(QWautoRowLine(*test_.bank(), r));
    gk::setEntries(*list_, lines);
    for (const QWautoRow& r : rows_)
        if (contains(chapters, r.chapter)) gk::setSelected(*list_, r.chapter, true);
    updateButtons();
}

// Maps the selected line numbers to chapter positions and sorts them ascending, whatever order the
// list reports them in. Without a list the result is empty, which the click handlers rely on when
// they use list_ unchecked inside their loops.
std::vector<int> chapsForAutoSelDlg::chosenChapters() const {
    std::vector<int> out;
    if (list_ == nullptr) return out;
    for (int i : gk::selectedEntries(*list_))
        if (i >= 0 && i < static_cast<int>(rows_.size())) out.push_back(rows_[static_cast<size_t>(i)].chapter);
    std::sort(out.begin(), out.end());
    return out;
}

// Copies the rows as they are counted now, so the result keeps its figures when rows_ is replaced
// later.
std::vector<QWautoRow> chapsForAutoSelDlg::chosenRows() const {
    std::vector<QWautoRow> out;
    for (int c : chosenChapters()) out.push_back(rows_[static_cast<size_t>(c)]);
    return out;
}

// Must follow every change of the selection. With 5 rows, 0 chosen disables OK and Clear, 5 chosen
// disables Select All, and 3 chosen leaves all three enabled.
void chapsForAutoSelDlg::updateButtons() {
    const int chosen = static_cast<int>(chosenChapters().size());
    if (chosenBox_ != nullptr) gk::setText(*chosenBox_, std::to_string(chosen));
    setControlDisabled(okButton_, chosen == 0);
    setControlDisabled(clearButton_, chosen == 0);
    setControlDisabled(selectAllButton_, chosen == static_cast<int>(rows_.size()));
}

bool chapsForAutoSelDlg::linesChosen(long) {
    bool refused = false;
    // The loop runs over a vector made beforehand, so taking a selection away inside it does not
    // disturb the iteration.
    for (int c : chosenChapters()) {
        if (rows_[static_cast<size_t>(c)].total() > 0) continue;
        gk::setSelected(*list_, c, false);
        refused = true;
    }
    // However many lines were refused, one message appears, and refusalShown_ keeps later refusals
    // in this dialog silent; the lines are still deselected.
    if (refused && !refusalShown_) {
        refusalShown_ = true;
        QWshowMessage(kMsgChapterHasNoneAvailable, {}, QWbuttons::Ok, QWicon::Stop);
    }
    updateButtons();
    return true;
}

bool chapsForAutoSelDlg::clearClicked(GkObject*) {
    for (int c : chosenChapters()) gk::setSelected(*list_, c, false);
    updateButtons();
    return true;
}

bool chapsForAutoSelDlg::selectAllClicked(GkObject*) {
    if (list_ == nullptr) return true;
    for (const QWautoRow& r : rows_) gk::setSelected(*list_, r.chapter, true);
    updateButtons();
    return true;
}

bool chapsForAutoSelDlg::hardLinkedClicked(GkObject*) {
    chapterSet_ = chosenRows();
    useHardLinked_ = hardLinkedBox_ != nullptr && hardLinkedBox_->checked();
    if (warning_ != nullptr) gk::show(*warning_, useHardLinked_);
    // Read before rows_ is replaced and the list refilled, since the refill would lose the
    // selection. The same positions stay valid afterwards, as the recount changes what the
    // chapters have available, not their places.
    const std::vector<int> chosen = chosenChapters();
    // Needs useHardLinked_ already updated, as the count depends on it.
    rows_ = QWautoRows(test_, useHardLinked_, total_);
    fillList(chosen);
    return true;
}

bool chapsForAutoSelDlg::okClicked(GkObject*) {
    chapterSet_ = chosenRows();
    // An empty choice leaves the dialog open and totals_ untouched.
    if (chapterSet_.empty()) return true;
    totals_ = QWautoTypeTotals(chapterSet_);
    endModal(1);
    return true;
}
