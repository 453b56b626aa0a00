/*
 * Moves the question editor to the chapter's first or last question, or to a typed number. The
 * constructor binds the radio buttons and OK, a radio click shows the number line only for the
 * third choice, and OK checks a typed number against the bank before the editor loads it. A
 * refused number keeps the dialog open.
 */
#include "app/goToQnumDlg.h"

#include <cstdint>
#include <string>

#include "app/QWAppView.h"
#include "app/QWeditQuestView.h"
#include "bank/QWqBank.h"
#include "content/QWinsetPage.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "resources/QWfieldText.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

std::string goToString(int id) { return std::string(QWgetString(id)); }

}  // namespace

goToQnumDlg::goToQnumDlg(QWAppView& app) : QWDialog(&app), app_(app) {
    if (!loadLayoutByName(goToString(kStrGoToQnumDlog), nullptr)) return;
    numberLine_ = gkCast<GkEditBox>(findChildByName(goToString(kStrQNumEditLine)));
    for (int i = kFirst; i <= kNumber; ++i) {
        // The three button names must have consecutive string ids in the order first, last,
        // number, because the index is added to the first id.
        choices_[i] = gkCast<GkRadioButton>(findChildByName(goToString(kStrFirstQradioBtn + i)));
        bindClick(choices_[i], GkMember(&goToQnumDlg::choiceClicked));
    }
    if (auto* ok = gkCast<GkPushButton>(findChildByName(goToString(kStrOkButton)))) {
        bindClick(ok, GkMember(&goToQnumDlg::okClicked));
        gk::setDefaultButton(*this, ok);
    }
    if (numberLine_ != nullptr) gk::setFocus(*numberLine_);
    markLoaded();
}

bool goToQnumDlg::choiceClicked(GkObject* sender) {
    if (numberLine_ == nullptr) return true;
    if (sender != nullptr && sender == choices_[kNumber]) {
        gk::show(*numberLine_);
        gk::invalidate(*numberLine_);
        gk::setFocus(*numberLine_);
    } else {
        gk::hide(*numberLine_);
    }
    return true;
}

bool goToQnumDlg::okClicked(GkObject*) {
    // With no button found checked, the number choice stands and the typed text is still tested.
    int choice = kNumber;
    for (int i = kFirst; i <= kNumber; ++i)
        if (choices_[i] != nullptr && choices_[i]->checked()) {
            choice = i;
            break;
        }
    int n = choice == kFirst ? kLoadFirst : kLoadLast;
    if (choice == kNumber) {
        const std::string typed = controlText(numberLine_);
        // The parser works on this copy, so the message can quote the text just as it was typed.
        std::string digits = typed;
        int16_t number = 0;
        const QWqBank& bank = app_.bank();
        // The order matters: number is used only once parsing succeeded, and the bank is asked
        // only about a number in range.
        if (!parseShort(digits, number) || number < 1 || number > kMaxQuestionNumber ||
            bank.questionPosition(number) < 0) {
            QWshowMessage(kMsgQuestionNotInChapter, {typed}, QWbuttons::Ok, QWicon::Stop);
            selectField(numberLine_, 0, 9);
            return true;
        }
        n = number;
    }
    if (QWeditQuestView* editor = app_.questionEditor()) editor->loadItem(n);
    endModal(1);
    return true;
}
