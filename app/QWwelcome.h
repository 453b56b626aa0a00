// The start-up chooser's window: what the user picked in it, and the window
// itself, for now the open-file chooser for banks and tests.
#pragma once

#include <string>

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
};

// Shows the window over the frame; the path is emptied first and, unless
// the result is kWelcomeExit or kWelcomeCancelled, receives the file
// chosen.  A test (".tst") gives kWelcomeOpenTest, any other file
// kWelcomeOpenBank.
int runWelcomeWindow(QWAppView& app, std::string& path);
