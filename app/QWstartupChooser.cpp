// The start-up chooser: the Welcome window shown again and again until a
// bank is open, or the user cancels or leaves the program.
#include "app/QWAppView.h"
#include "app/QWwelcome.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"

namespace {

// Results from here on come from the Quick Start buttons, Cancel or a
// window that could not be shown.
constexpr int kFirstQuickStartResult = 96;

}  // namespace

int QWAppView::startupChooser() {
    oneShotTimer_.reset();
    // A bank is showing: there is nothing to choose.
    if (tocWindow() != nullptr) return kWelcomeCancelled;
    // A bank left open without its windows (a Quick Start window cancelled
    // after it opened one) goes first, with its test's and editors'
    // questions: a second bank never opens over it.
    if (bank_.isOpen() && !closeTestAndBank(QWAppView::AfterClose::kNothing)) return kWelcomeCancelled;
    int result = kWelcomeNotShown;
    for (bool done = false; !done;) {
        std::string path;
        result = runWelcomeWindow(*this, path);
        skipQuickStartOffer_ = result < kFirstQuickStartResult;
        switch (result) {
            case kWelcomeNewBank:
                // the command tells its own failures; done is read from the bank
                static_cast<void>(mFileNewQbank(nullptr));
                done = bank_.isOpen();
                break;
            case kWelcomeOpenBank:
                static_cast<void>(openBank(path));  // a refusal was shown by openBank
                done = bank_.isOpen();
                break;
            case kWelcomeTestFromBank:
                if (!openBank(path)) break;
                if (bank_.questionTotal() > 0) {
                    // the command tells its own failures; done is read from the bank
                    static_cast<void>(mFileNewTest(nullptr));
                    done = true;
                    break;
                }
                QWshowMessage(kMsgTestFromEmptyBank, {}, QWbuttons::Ok, QWicon::Stop);
                // The chooser runs once more inside; its cancel ends this one too.
                if (!closeTestAndBank(QWAppView::AfterClose::kOfferStart)) {
                    result = kWelcomeCancelled;
                    done = true;
                } else {
                    done = bank_.isOpen();
                }
                break;
            case kWelcomeOpenTest:
                static_cast<void>(openTest(path));  // a refusal was shown by openTest
                done = bank_.isOpen();
                break;
            case kWelcomeExit:
                closeApp(nullptr);
                done = true;
                break;
            case kWelcomeQuickStartTest:
                done = runAssistant(kAssistantTestWindow);
                break;
            case kWelcomeQuickStartBank:
                done = runAssistant(kAssistantBankWindow);
                break;
            default:
                // Cancel and a window that could not be shown.
                done = true;
                break;
        }
    }
    return result;
}
