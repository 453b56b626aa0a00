/*
 * Moves the figure editor to the chapter's first or last figure, or to one picked by letter. The
 * constructor finds the controls by name and binds the clicks, a radio click shows or hides the
 * letter line, and OK turns the checked button into a load code or a checked figure number. A
 * refused letter leaves the dialog open with the text selected for retyping.
 */
#include "app/goToFigDlg.h"

#include <string>

#include "app/QWAppView.h"
#include "app/QWeditFigureView.h"
#include "bank/QWqBank.h"
#include "content/QWinsetPage.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

const char* const kChoiceNames[] = {"firstFigRadioBtn", "lastFigRadioBtn", "figRadioBtn"};

}  // namespace

goToFigDlg::goToFigDlg(QWAppView& app) : QWDialog(&app), app_(app) {
    if (!loadLayoutByName(std::string(QWgetString(kStrGoToFigDlog)), nullptr)) return;
    letterLine_ = gkCast<GkEditBox>(findChildByName("figLetterEditLine"));
    for (int i = kFirst; i <= kLetter; ++i) {
        choices_[i] = gkCast<GkRadioButton>(findChildByName(kChoiceNames[i]));
        bindClick(choices_[i], GkMember(&goToFigDlg::choiceClicked));
    }
    if (auto* ok = gkCast<GkPushButton>(findChildByName(std::string(QWgetString(kStrOkButton))))) {
        bindClick(ok, GkMember(&goToFigDlg::okClicked));
        gk::setDefaultButton(*this, ok);
    }
    if (letterLine_ != nullptr) gk::setFocus(*letterLine_);
    markLoaded();
}

int goToFigDlg::figureNumberOf(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
    return letter - 'A' + 27;
}

bool goToFigDlg::choiceClicked(GkObject* sender) {
    if (letterLine_ == nullptr) return true;
    if (sender != nullptr && sender == choices_[kLetter]) {
        gk::show(*letterLine_);
        gk::invalidate(*letterLine_);
        gk::setFocus(*letterLine_);
    } else {
        gk::hide(*letterLine_);
    }
    return true;
}

bool goToFigDlg::okClicked(GkObject*) {
    // The letter choice stands when no button is found checked, so the typed text is still tested
    // in that case.
    int choice = kLetter;
    for (int i = kFirst; i <= kLetter; ++i)
        if (choices_[i] != nullptr && choices_[i]->checked()) {
            choice = i;
            break;
        }
    int n = choice == kFirst ? kLoadFirst : kLoadLast;
    if (choice == kLetter) {
        const std::string text = controlText(letterLine_);
        // An empty line fails on its size before text[0] is read. The signs between 'Z' and 'a'
        // pass here: '[' gives 91 - 65 + 27 = 53, which is left to the number test below.
        if (text.size() != 1 || text[0] < 'A' || text[0] > 'z') {
            QWshowMessage(kMsgValueOutOfRange, {"'a'", "'Z'", text}, QWbuttons::Ok, QWicon::Stop);
            selectField(letterLine_, 0, 9);
            return true;
        }
        n = figureNumberOf(text[0]);
        // The range is tested before the bank is asked; a negative position means that the figure
        // is not there.
        if (n < 1 || n > kMaxFigureNumber || app_.bank().figurePosition(n) < 0) {
            QWshowMessage(kMsgFigureNotInChapter, {text}, QWbuttons::Ok, QWicon::Stop);
            selectField(letterLine_, 0, 9);
            return true;
        }
    }
    if (QWeditFigureView* editor = app_.figureEditor()) editor->loadItem(n);
    endModal(1);
    return true;
}
