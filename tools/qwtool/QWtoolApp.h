// The headless application as qwtool's commands use it: a bank or a test
// opened from the names given on the command line, a failure printed.
#pragma once

#include <string>

#include "support/QWheadlessApp.h"

class QWtoolApp : public QWheadlessApp {
public:
    // Opens the bank (a name with or without extension) at its first
    // chapter; false with the reason printed and exitCode set.
    bool openBankFile(const std::string& path, int& exitCode);
    // Opens the test and its bank as the test's open finds it; false with
    // the reason printed and exitCode set.
    bool openTestFile(const std::string& path, int& exitCode);
    // Closes the test (unsaved) and the bank at the end of a command:
    // exitCode, or 1 when the bank's close failed (printed with its cause).
    int close(int exitCode);
};
