/*
 * Runs the dialog that filters questions and draws them into the current section. The constructor
 * fills the controls from the criteria shared with the chapter step, limited by what the chosen
 * chapters and the bank offer. Calculate and OK read the controls into a local criteria object
 * through checkCriteria and give it to a QWautoPicker; going back to the chapters is what writes
 * the choices into the shared criteria. The key-word list, its count and the Clear All button are
 * kept in step by showKeyWordCount. OK and Cancel both return to the chapter that was current at
 * the start.
 */
#include "selection/autoSelectDlg.h"

#include <string>

#include "bank/QWqBank.h"
#include "platform/gui/GkLive.h"
#include "system/QWsysInfo.h"
#include "resources/GkButtons.h"
#include "resources/GkGroups.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "resources/QWtextFormat.h"
#include "selection/QWtest.h"

namespace {

const char* const kNoKeyWordItem = "Questions Without Key Words";
// The position in this table is the type's bit in typeMask, and its total sits one place later in
// totals_. The code plus "CkBox" names the check box, as in "esCkBox".
const char* const kTypeCodes[kQuestionTypes] = {"es", "sa", "fb", "ma", "id", "tf", "mc", "mq"};
const char* const kTypeTotalBoxes[kQuestionTypes] = {"hmESTextBox", "hmSATextBox", "hmFBTextBox", "hmMATextBox",
                                                     "hmIDTextBox", "hmTFTextBox", "hmMCTextBox", "hmMQTextBox"};
// The position of a button is the difficulty mode it stands for, 0 meaning any difficulty.
const char* const kDifficultyButtons[4] = {"anyDiffRadioBtn", "atLeastRadioBtn", "exactlyRadioBtn", "atMostRadioBtn"};
// Key-word list items: item 0 and the bank's 52 key words.
constexpr int kKeyWordItems = 53;

}  // namespace

autoSelectDlg::autoSelectDlg(QWtest& test, const std::vector<QWautoRow>& chapterSet, const QWtypeTotals& totals,
                             QWautoCriteria& criteria)
    : QWDialog(nullptr), test_(test), criteria_(criteria), totals_(totals), rows_(chapterSet) {
    // Taken before any picker runs, so that OK and Cancel can bring this chapter back.
    previousChapter_ = test_.bank()->currentChapterPosition();
    // Orders the dialog's own copy of the rows; the caller's chapter set keeps its order.
    QWautoOrderRows(rows_);
    if (!loadLayoutByName("autoSelectDlog", nullptr)) return;
    markLoaded();

    std::string title(QWgetString(kStrAutoSelectTitle));
    const std::string section = test_.getCurrentSectionTitle();
    // The section title goes in front of the last character of the title text, so that character
    // stays at the end. An empty text needs the separate case because size() - 1 would wrap
    // around.
    title.insert(title.empty() ? 0 : title.size() - 1, section);
    gk::setText(*this, title);
    const QWtestHeader& h = test_.header();
    if (auto* status = gkCast<GkTextBox>(findChildByName("selectStatusTextBox")))
        gk::setText(*status, QWformatText(QWgetString(kStrAutoSelectStatus),
                                          {std::to_string(h.blocks[h.currentSection].questionCount),
                                           std::to_string(h.numberInUse)}));
    requestedLine_ = gkCast<GkEditLine>(findChildByName("hmQuestsEditLine"));
    if (requestedLine_ != nullptr) {
        gk::setText(*requestedLine_, criteria_.requested.empty() ? std::string("0") : criteria_.requested);
        // The number is selected and focused so that typing replaces it at once.
        gk::selectText(*requestedLine_, 0, 256);
        gk::setFocus(*requestedLine_);
    }
    setUpTypes();
    setUpKeyWords();
    setUpDifficulty();
    bindClick(gkCast<GkPushButton>(findChildByName("selChapsButton")), GkMember(&autoSelectDlg::selChapsClicked));
    bindClick(gkCast<GkPushButton>(findChildByName("calculateButton")), GkMember(&autoSelectDlg::calculateClicked));
    bindClick(gkCast<GkPushButton>(findChildByName("cancelButton")), GkMember(&autoSelectDlg::cancelClicked));
    if (auto* ok = gkCast<GkPushButton>(findChildByName("okButton"))) {
        bindClick(ok, GkMember(&autoSelectDlg::okClicked));
        gk::setDefaultButton(*this, ok);
    }
}

// Shows what the chosen chapters hold of each type. A type with none gets a grey, unchecked box
// even if its bit is set in the criteria; the bit itself is left alone here.
void autoSelectDlg::setUpTypes() {
    for (int t = 0; t < kQuestionTypes; ++t) {
        const int32_t available = totals_[static_cast<size_t>(t) + 1];
        if (auto* box = gkCast<GkTextBox>(findChildByName(kTypeTotalBoxes[t]))) gk::setText(*box, std::to_string(available));
        GkCheckBox* check = gkCast<GkCheckBox>(findChildByName(std::string(kTypeCodes[t]) + "CkBox"));
        typeBoxes_[static_cast<size_t>(t)] = check;
        if (check == nullptr) continue;
        setControlDisabled(check, available <= 0);
        gk::setChecked(*check, available > 0 && (criteria_.typeMask & (1u << t)) != 0 ? 1 : 0);
    }
    // Entry 0 of the totals is the count over any type, which is why the types start at entry 1.
    if (auto* box = gkCast<GkTextBox>(findChildByName("hmAnyTypeTextBox"))) gk::setText(*box, std::to_string(totals_[0]));
}

void autoSelectDlg::setUpKeyWords() {
    keyWords_ = gkCast<GkListBox>(findChildByName("listBox"));
    keyWordCount_ = gkCast<GkTextBox>(findChildByName("hmKeyWdsSelTextBox"));
    clearAllButton_ = gkCast<GkPushButton>(findChildByName("clearAllButton"));
    bindClick(clearAllButton_, GkMember(&autoSelectDlg::clearAllClicked));
    const std::vector<std::string>& words = test_.bank()->keyWords();
    // The other key-word methods test this flag before they use the list, so it must be false when
    // either the words or the list box are absent.
    keyWordsListed_ = !words.empty() && keyWords_ != nullptr;
    if (!keyWordsListed_) {
        setControlDisabled(clearAllButton_, true);
        showKeyWordCount();
        return;
    }
    std::vector<std::string> items{kNoKeyWordItem};
    // Item 0 is taken by the entry for questions without key words, so word k becomes item k + 1.
    // The limit admits 52 words, which keeps every item number within the 64 bits of keyWordSet.
    for (size_t k = 0; k < words.size() && k + 1 < kKeyWordItems; ++k) items.push_back(words[k]);
    gk::setEntries(*keyWords_, items);
    // A negative item count selects everything, a positive one follows the set, and zero selects
    // nothing until showKeyWordCount steps in. A set of 5, binary 101, selects items 0 and 2.
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (criteria_.keyWordItems < 0 || (criteria_.keyWordItems > 0 && (criteria_.keyWordSet >> i & 1) != 0))
            gk::setSelected(*keyWords_, i, true);
    if (clearAllButton_ != nullptr) gk::setText(*clearAllButton_, QWgetString(kStrClearAll));
    bindChoice(keyWords_, GkMember(&autoSelectDlg::keyWordsChosen));
    showKeyWordCount();
}

// Keeps at least one item selected and brings the count and the button text in line with the list.
// A partial selection leaves the button text as it was.
void autoSelectDlg::showKeyWordCount() {
    if (!keyWordsListed_) {
        if (keyWordCount_ != nullptr) gk::setText(*keyWordCount_, "0");
        return;
    }
    std::vector<int> chosen = gk::selectedEntries(*keyWords_);
    if (chosen.empty()) {
        gk::setSelected(*keyWords_, 0, true);
        // The local list is updated along with the control, so the count shown is 1 and not 0.
        chosen = {0};
        if (clearAllButton_ != nullptr) gk::setText(*clearAllButton_, QWgetString(kStrSelectAll));
    } else if (static_cast<int>(chosen.size()) == gk::entryCount(*keyWords_)) {
        if (clearAllButton_ != nullptr) gk::setText(*clearAllButton_, QWgetString(kStrClearAll));
    }
    if (keyWordCount_ != nullptr) gk::setText(*keyWordCount_, std::to_string(chosen.size()));
}

void autoSelectDlg::setUpDifficulty() {
    difficultyGroup_ = gkCast<GkGroup>(findChildByName("diffLevelRadioBtnGrp"));
    difficultyCombo_ = gkCast<GkComboBox>(findChildByName("diffLevelComboBox"));
    const std::vector<std::string>& names = test_.bank()->difficultyNames();
    // A stored mode beyond kAtMost falls back to 0, and a bank without difficulty names allows no
    // mode but any.
    uint8_t mode = criteria_.difficultyMode <= QWautoCriteria::kAtMost ? criteria_.difficultyMode : 0;
    if (names.empty()) mode = QWautoCriteria::kAny;
    for (int m = 0; m < 4; ++m) {
        difficultyButtons_[static_cast<size_t>(m)] = gkCast<GkRadioButton>(findChildByName(kDifficultyButtons[m]));
        bindClick(difficultyButtons_[static_cast<size_t>(m)], GkMember(&autoSelectDlg::difficultyClicked));
        // Item 0 stays enabled, so there is always a mode to choose when the bank names no
        // difficulties.
        if (m > 0) setGroupItemDisabled(difficultyGroup_, names.empty(), m);
    }
    if (difficultyGroup_ != nullptr) gk::selectInGroup(*difficultyGroup_, mode);
    if (difficultyCombo_ == nullptr) return;
    gk::setEntries(*difficultyCombo_, names);
    // The stored index may come from a longer list, so it is held to the last name: index 6 with 4
    // names selects 3. An empty list is skipped because its last index would be -1.
    if (!names.empty())
        gk::select(*difficultyCombo_, std::min<int>(criteria_.difficultyIndex, static_cast<int>(names.size()) - 1));
    gk::show(*difficultyCombo_, mode != QWautoCriteria::kAny);
}

bool autoSelectDlg::difficultyClicked(GkObject*) {
    const int mode = difficultyGroup_ != nullptr ? difficultyGroup_->current() : 0;
    if (difficultyCombo_ != nullptr) gk::show(*difficultyCombo_, mode != QWautoCriteria::kAny);
    return true;
}

bool autoSelectDlg::keyWordsChosen(long) {
    showKeyWordCount();
    return true;
}

// Switches between selecting everything and clearing, with the button's own text as the record of
// which comes next.
bool autoSelectDlg::clearAllClicked(GkObject*) {
    if (!keyWordsListed_ || clearAllButton_ == nullptr) return true;
    const bool clearing = gk::text(*clearAllButton_) == QWgetString(kStrClearAll);
    const int n = gk::entryCount(*keyWords_);
    // If nothing is selected, clearing would have no effect, so the click selects everything
    // instead.
    if (clearing && !gk::selectedEntries(*keyWords_).empty()) {
        for (int i = 0; i < n; ++i) gk::setSelected(*keyWords_, i, false);
    } else {
        for (int i = 0; i < n; ++i) gk::setSelected(*keyWords_, i, true);
    }
    gk::setText(*clearAllButton_, QWgetString(clearing ? kStrSelectAll : kStrClearAll));
    // This has to follow the new text: after a clear it selects item 0 again, and after selecting
    // everything it sets the text to Clear All, whatever was written above.
    showKeyWordCount();
    return true;
}

// Starts from the shared criteria so that anything the controls can't supply keeps its earlier
// value. It changes neither the controls nor the shared criteria.
QWautoCriteria autoSelectDlg::criteriaFromControls() const {
    QWautoCriteria c = criteria_;
    if (requestedLine_ != nullptr) c.requested = controlText(requestedLine_);
    c.difficultyMode = static_cast<uint8_t>(difficultyGroup_ != nullptr ? difficultyGroup_->current() : 0);
    const int index = difficultyCombo_ != nullptr ? gk::selection(*difficultyCombo_) : -1;
    // A missing combo box or one with no selection gives -1, which is stored as 0 since the field
    // is unsigned.
    c.difficultyIndex = static_cast<uint8_t>(index > 0 ? index : 0);
    // A type whose box is grey (none available here) keeps its choice for
    // the next visit.
    for (int t = 0; t < kQuestionTypes; ++t) {
        const GkCheckBox* box = typeBoxes_[static_cast<size_t>(t)];
        if (box == nullptr || !box->enabled()) continue;
        if (box->checked())
            c.typeMask |= 1u << t;
        else
            c.typeMask &= ~(1u << t);
    }
    if (keyWordsListed_) {
        const std::vector<int> chosen = gk::selectedEntries(*keyWords_);
        c.keyWordItems = static_cast<int16_t>(chosen.size());
        c.keyWordSet = 0;
        // The bound keeps the shift valid, as shifting a 64-bit value by 64 or more is undefined.
        for (int i : chosen)
            if (i >= 0 && i < 64) c.keyWordSet |= uint64_t{1} << i;
    } else {
        // Without a list the criteria stand as if item 0 alone were selected: one item, with bit 0
        // set.
        c.keyWordItems = 1;
        c.keyWordSet = 1;
    }
    return c;
}

bool autoSelectDlg::checkCriteria(int32_t& requested, QWautoCriteria& criteria) {
    criteria = criteriaFromControls();
    const int inUse = test_.header().numberInUse;
    const int refusal = QWautoCheckRequested(criteria.requested, inUse, requested);
    if (refusal == 0) {
        // Only the types whose boxes are checked here are looked for.
        for (int t = 0; t < kQuestionTypes; ++t) {
            const GkCheckBox* box = typeBoxes_[static_cast<size_t>(t)];
            // This strips bits that criteriaFromControls kept for grey boxes, in the caller's copy
            // only. With es checked and tf grey but remembered, a mask of 0x21 becomes 0x01 for
            // the search and stays 0x21 in the shared criteria.
            if (box == nullptr || !box->enabled() || !box->checked()) criteria.typeMask &= ~(1u << t);
        }
        return true;
    }
    // This refusal has its own branch because its text needs three values: the number typed, the
    // questions in use and the room left.
    if (refusal == kMsgTooManyRequested)
        QWshowMessage(refusal, {criteria.requested, std::to_string(inUse), std::to_string(kMaxSelections - inUse)},
                      QWbuttons::Ok, QWicon::Stop);
    else
        QWshowMessage(refusal, {}, QWbuttons::Ok, QWicon::Stop);
    selectField(requestedLine_, 0, 256);
    return false;
}

// Counts with a picker that is dropped afterwards, so nothing is drawn into the test. Returning
// true after a refused number leaves the dialog open for a correction.
bool autoSelectDlg::calculateClicked(GkObject*) {
    int32_t requested = 0;
    QWautoCriteria criteria;
    if (!checkCriteria(requested, criteria)) return true;
    QWautoPicker picker(test_, criteria, rows_);
    const int32_t total = picker.countPass(qwsys::tickCount());
    QWshowMessage(kMsgQuestionsRequestedAvailable, {std::to_string(requested), std::to_string(total)}, QWbuttons::Ok,
                  QWicon::Information);
    return true;
}

bool autoSelectDlg::okClicked(GkObject*) {
    int32_t requested = 0;
    QWautoCriteria criteria;
    if (!checkCriteria(requested, criteria)) return true;
    QWautoPicker picker(test_, criteria, rows_);
    // Counted again here because the controls may have changed since Calculate was last clicked,
    // or it may not have been clicked at all.
    const int32_t total = picker.countPass(qwsys::tickCount());
    if (total == 0) {
        QWshowMessage(kMsgNoCandidatesFound, {}, QWbuttons::Ok, QWicon::Stop);
        return true;
    }
    if (total < requested) {
        if (QWshowMessage(kMsgFewerFound, {std::to_string(requested), std::to_string(total)}, QWbuttons::YesNo,
                          QWicon::Question) != kAnswerYes)
            return true;
        // From here the request can't exceed what was counted: asking for 20 with 12 found draws
        // 12 after a Yes.
        requested = total;
    }
    // The test is marked modified only when the pass reports at least one question drawn.
    if (picker.pickPass(requested, qwsys::tickCount()) > 0) test_.markModified();
    // The chapter is brought back before the views are refreshed, so they redraw with the user's
    // chapter current.
    test_.host().goToChapter(previousChapter_, QWchapterRefresh::kAllViews);
    test_.refreshViews(QWviewChapters::kAll, QWviewUpdate::kNow);
    endModal(1);
    return true;
}

bool autoSelectDlg::selChapsClicked(GkObject*) {
    const QWautoCriteria c = criteriaFromControls();
    // The typed text is cut to the limit of the criteria field before it is kept.
    criteria_.requested = c.requested.substr(0, QWautoCriteria::kRequestedLimit);
    criteria_.difficultyMode = c.difficultyMode;
    criteria_.difficultyIndex = c.difficultyIndex;
    criteria_.typeMask = c.typeMask;
    criteria_.keyWordItems = c.keyWordItems;
    if (c.keyWordItems > 0) criteria_.keyWordSet = c.keyWordSet;
    // Set before the dialog ends, so the caller can tell going back from a cancel through
    // wentBack().
    back_ = true;
    endModal(0);
    return true;
}

bool autoSelectDlg::cancelClicked(GkObject*) {
    restoreChapter();
    endModal(1);
    return true;
}

// Reads the chapter again only if another one is current now. The range check also covers a
// remembered position of -1, which names no chapter.
void autoSelectDlg::restoreChapter() {
    QWqBank& bank = *test_.bank();
    if (previousChapter_ >= 0 && previousChapter_ < bank.chapterCount() && bank.currentChapterPosition() != previousChapter_)
        bank.readChapter(previousChapter_);
}
