// Help > Quick Start and the assistant's other ways in (New Test, New Bank,
// the Welcome window's Quick Start buttons): the welcome page, then the
// window that creates a test or a bank step by step.
#include "app/QWAppView.h"
#include "app/QWassistant.h"
#include "resources/GkNamedCallback.h"

namespace {

const GkNamedCallback gAssistant("QWAppView", "mHelpAssistant", GkMember(&QWAppView::mHelpAssistant));

}  // namespace

bool QWAppView::mHelpAssistant(GkObject*) {
    // the assistant tells the user itself; the handler's flag only
    static_cast<void>(runAssistant(kAssistantFromHelp));
    return true;
}

bool QWAppView::runAssistant(int entry) {
    // A refused commit ends the command that asked too: nothing more runs.
    if (!commitEditors(kCommitChapterChange)) return true;
    assistantRunning_ = true;
    int choice = entry == kAssistantTestWindow   ? kAssistantTest
                 : entry == kAssistantBankWindow ? kAssistantBank
                                                 : kAssistantNeither;
    if (entry != kAssistantTestWindow && entry != kAssistantBankWindow) {
        choice = assistantDlg1(*this, entry).run();
    }
    bool restart = false;
    if (choice == kAssistantTest) {
        restart = assistantDlgNT(*this).runWindow() == 0;
    } else if (choice == kAssistantBank) {
        restart = assistantDlgNQ(*this).runWindow() == 0;
    }
    assistantRunning_ = false;
    if (restart && oneShotKind() == OneShot::None) startChooserLater();
    // Neither chosen on the page New Test or New Bank offered: they go on.
    return !(choice == kAssistantNeither && (entry == kAssistantFromNewTest || entry == kAssistantFromNewBank));
}
