// The start-up chooser: the Welcome window shown again and again until a
// bank is open, or the user cancels or leaves the program.
#include <filesystem>

#include "app/QWAppView.h"
#include "app/QWwelcome.h"
#include "platform/gui/GkFileSelect.h"
#include "resources/QWmessage.h"

namespace {

constexpr int kMsgEmptyBank = 229;
// The Welcome window's caption and its two kinds of file.
constexpr const char* kWelcomeTitle = "Welcome to Quizwright!";
constexpr const char* kWelcomeFilter = "Bank (*.1)|*.1|Test (*.tst)|*.tst";
// Results from here on come from the Quick Start buttons, Cancel or a
// window that could not be shown.
constexpr int kFirstQuickStartResult = 96;

bool isTestFile(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".tst";
}

}  // namespace

int runWelcomeWindow(QWAppView& app, std::string& path) {
    path.clear();
    std::string chosen;
    if (!GkFileSelect::choose(GkFileSelect::kOpen | GkFileSelect::kMustExist, kWelcomeTitle, chosen, &app,
                              kWelcomeFilter))
        return kWelcomeCancelled;
    path = chosen;
    return isTestFile(chosen) ? kWelcomeOpenTest : kWelcomeOpenBank;
}

int QWAppView::startupChooser() {
    oneShotTimer_.reset();
    // A bank is showing: there is nothing to choose.
    if (tocWindow() != nullptr) return kWelcomeCancelled;
    int result = kWelcomeNotShown;
    for (bool done = false; !done;) {
        std::string path;
        result = runWelcomeWindow(*this, path);
        skipQuickStartOffer_ = result < kFirstQuickStartResult;
        switch (result) {
            case kWelcomeNewBank:
                static_cast<void>(mFileNewQbank(nullptr));
                done = bank_.isOpen();
                break;
            case kWelcomeOpenBank:
                static_cast<void>(openBank(path));
                done = bank_.isOpen();
                break;
            case kWelcomeTestFromBank:
                if (!openBank(path)) break;
                if (bank_.questionTotal > 0) {
                    static_cast<void>(mFileNewTest(nullptr));
                    done = true;
                    break;
                }
                QWshowMessage(kMsgEmptyBank, {}, QWbuttons::Ok, QWicon::Stop);
                // The chooser runs once more inside; its cancel ends this one too.
                if (!closeTestAndBank(true)) {
                    result = kWelcomeCancelled;
                    done = true;
                } else {
                    done = bank_.isOpen();
                }
                break;
            case kWelcomeOpenTest:
                static_cast<void>(openTest(path));
                done = bank_.isOpen();
                break;
            case kWelcomeExit:
                closeApp(nullptr);
                done = true;
                break;
            default:
                // Cancel, and the Quick Start buttons while the assistant is not there.
                done = true;
                break;
        }
    }
    return result;
}
