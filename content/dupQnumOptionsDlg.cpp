/*
 * Asks how to settle an imported question whose number is already taken in its chapter. The
 * constructor fills the layout and wires its buttons, and the three radio handlers all go through
 * select, which keeps answer_.option, the checks and the number field in step. OK validates a
 * typed number before it ends the modal run with 1, and ask hands answer_ to the caller on that
 * outcome alone.
 */
#include "content/dupQnumOptionsDlg.h"

#include "bank/QWbankRecords.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "content/QWtagLine.h"

namespace {

constexpr int kLowestNumber = 1;
constexpr int kHighestNumber = kMaxQuestionNumber;

// A button's place here must equal the numeric value of its option, because the constructor and
// select compare or index with the option cast to int. The handlers array in the constructor
// follows the same order.
const char* const kButtonNames[3] = {"moveToUnusedRadioBtn", "replaceDupesRadioBtn", "moveQnumRadioBtn"};

}  // namespace

dupQnumOptionsDlg::dupQnumOptionsDlg(const QWduplicateQuestion& question) : QWDialog(nullptr) {
    // Leaving before markLoaded keeps run at 0, so ask returns false.
    if (!loadLayoutByName(std::string(QWgetString(kStrDupeQnumOptionsDlog)), nullptr)) return;
    if (auto* warning = gkCast<GkTextBox>(findChildByName("warningTextBox")))
        gk::setText(*warning, fillNumbers(gk::text(*warning), question.number, question.chapterNumber));
    const GkMember handlers[3] = {GkMember(&dupQnumOptionsDlg::moveToUnusedClicked),
                                  GkMember(&dupQnumOptionsDlg::replaceClicked),
                                  GkMember(&dupQnumOptionsDlg::moveToNumberClicked)};
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = gkCast<GkRadioButton>(findChildByName(kButtonNames[i]));
        if (buttons_[i] == nullptr) continue;
        buttons_[i]->setClient(this);
        buttons_[i]->clickCallback().set(handlers[i]);
    }
    numberField_ = gkCast<GkEditBox>(findChildByName("moveQnumEditLine"));
    if (numberField_ != nullptr) gk::setText(*numberField_, std::to_string(question.freeNumber));
    // This button is not named "ButtonOK", so bindOkCancel does not find it and its click comes to
    // okPressedHere, which can refuse to close.
    if (auto* ok = gkCast<GkPushButton>(findChildByName("okButton"))) {
        ok->setClient(this);
        ok->clickCallback().set(GkMember(&dupQnumOptionsDlg::okPressedHere));
        gk::setDefaultButton(*this, ok);
    }
    markLoaded();
    const int selected = static_cast<int>(question.selected);
    if (selected >= 0 && selected < 3 && buttons_[selected] != nullptr) gk::click(*buttons_[selected]);
    // Runs even when no button could be clicked, so answer_.option and the field's visibility
    // always start out set.
    select(question.selected);
}

// With 12 and 3, "No. %d in %d" becomes "No. 12 in 3"; a third "%d" would be copied unchanged.
std::string dupQnumOptionsDlg::fillNumbers(std::string_view text, int first, int second) {
    std::string out;
    int filled = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (filled < 2 && text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd') {
            out += std::to_string(filled == 0 ? first : second);
            ++filled;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void dupQnumOptionsDlg::select(QWduplicateOption option) {
    answer_.option = option;
    for (int i = 0; i < 3; ++i)
        if (buttons_[i] != nullptr) gk::setChecked(*buttons_[i], i == static_cast<int>(option) ? 1 : 0);
    if (numberField_ == nullptr) return;
    if (option == QWduplicateOption::MoveToNumber) {
        gk::show(*numberField_);
        gk::invalidate(*numberField_);
        gk::setFocus(*numberField_);
    } else {
        gk::hide(*numberField_);
    }
}

bool dupQnumOptionsDlg::moveToUnusedClicked(GkObject*) {
    select(QWduplicateOption::MoveToUnused);
    return true;
}

bool dupQnumOptionsDlg::replaceClicked(GkObject*) {
    select(QWduplicateOption::Replace);
    return true;
}

bool dupQnumOptionsDlg::moveToNumberClicked(GkObject*) {
    select(QWduplicateOption::MoveToNumber);
    return true;
}

bool dupQnumOptionsDlg::okPressedHere(GkObject*) {
    if (answer_.option == QWduplicateOption::MoveToNumber) {
        const std::string text = numberField_ != nullptr ? gk::text(*numberField_) : std::string();
        // Only spaces are trimmed: " 42 " gives first 1 and last 2, hence "42". An empty or
        // all-space text has no first position and counts as no number.
        const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
        std::optional<int32_t> n =
            first == std::string::npos ? std::nullopt : QWtagNumber(std::string_view(text).substr(first, last + 1 - first));
        // Not a number: the dialog stays open without a word.
        if (!n) return true;
        if (*n < kLowestNumber || *n > kHighestNumber) {
            // The dialog stays open with the entry selected for retyping.
            selectField(numberField_, 0, 99);
            QWshowMessage(kMsgValueOutOfRange, {std::to_string(kLowestNumber), std::to_string(kHighestNumber), text},
                          QWbuttons::Ok, QWicon::Stop);
            return true;
        }
        answer_.number = *n;
    }
    endModal(1);
    return true;
}

bool dupQnumOptionsDlg::ask(QWduplicateAnswer& answer) {
    if (run() != 1) return false;
    answer = answer_;
    return true;
}
