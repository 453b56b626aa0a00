// The Welcome window of the start-up chooser: an open-file window extended
// by the program's own controls, in which the user picks a file and one of
// Create a Test, Open Existing Test and Open Existing Question Bank, or
// presses New Bank, Exit Program or a Quick Start button.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/gui/GkOpenFileWindow.h"

class GkBitMap;
class QWAppView;

// What the Welcome window ended with.
enum QWwelcomeResult : int {
    kWelcomeNewBank = 1,
    kWelcomeOpenBank = 2,
    kWelcomeTestFromBank = 7,
    kWelcomeOpenTest = 9,
    kWelcomeExit = 20,
    kWelcomeQuickStartTest = 97,
    kWelcomeQuickStartBank = 98,
    kWelcomeCancelled = 99,
    kWelcomeNotShown = 100,
    kWelcomeShowing = 101,
    kWelcomeFailed = 102,
};

// The window's controls by id.
enum QWwelcomeControl : int {
    kWelcomeOk = 1,
    kWelcomeCancel = 2,
    kWelcomeExitButton = 1039,
    kWelcomeNewBankButton = 1040,
    kWelcomeCreateTestChoice = 1041,
    kWelcomeOpenTestChoice = 1042,
    kWelcomeOpenBankChoice = 1043,
    kWelcomeChoiceLabel = 1044,
    kWelcomeQuickStartTestButton = 1046,
    kWelcomeQuickStartBankButton = 1047,
    kWelcomeLogo = 1048,
};

// What the window keeps for the whole run of the program: the choice
// shown, the file type (0 banks, 1 tests), the result OK gives and the
// result byte.
struct QWwelcomeState {
    int choice = kWelcomeOpenBankChoice;
    int filter = 0;
    int okCode = kWelcomeOpenBank;
    int result = kWelcomeNotShown;
};
const QWwelcomeState& QWwelcomeStateNow();
// Back to the state a run of the program starts with (for a tool that runs
// the program again in the same process).
void QWforgetWelcomeState();

class QWwelcomeDialog {
public:
    QWwelcomeDialog();
    ~QWwelcomeDialog();
    QWwelcomeDialog(const QWwelcomeDialog&) = delete;
    QWwelcomeDialog& operator=(const QWwelcomeDialog&) = delete;

    // Runs the window; the result byte (QWwelcomeResult).  A window that
    // cannot be made shows a message and gives kWelcomeFailed.
    int show();
    // The file chosen, empty unless OK accepted one.
    const std::string& fileName() const { return fileName_; }

    // The window's events: true when handled here.
    bool hookProc(GkOpenFileWindow& window, GkOpenFileWindow::Event event, int id);
    // Checks the choice and sets the OK button, the label, the OK code and
    // the file type to go with it.
    void selectChoice(GkOpenFileWindow& window, int choice);

private:
    std::string fileName_;
    std::array<std::unique_ptr<GkBitMap>, 3> pictures_;
};

// Shows the Welcome window over the frame; the path is emptied first and,
// unless the result is kWelcomeExit or kWelcomeCancelled, receives the file
// chosen (empty when none was).
int runWelcomeWindow(QWAppView& app, std::string& path);
