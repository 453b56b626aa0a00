// What the user is told and asked when a bank is opened or created.  The
// store never calls these: it returns a status (with QWqBank::openRefusal()
// naming the file) and asks through its host.  The command's edge (the
// application's open and New Bank, the tools, the tests' hosts) shows the
// message here, so that one refusal reads the same wherever it is met.
#pragma once

#include <array>
#include <string>

class QWqBank;

struct QWbankMessage {
    int id = 0;
    std::array<std::string, 4> params;
};

// The message for the bank's last refused open (open or openAndCheck).
QWbankMessage QWopenFailureMessage(const QWqBank& bank);
// Its text as the user reads it.
std::string QWopenFailureText(const QWqBank& bank);
// Shows it.
void QWreportOpenFailure(const QWqBank& bank);

// Shows kMsgFileCreateFailed (the error, the file and the system's reason) when the
// bank's create failed; true when it did.  A create the user declined (the
// existing file kept) is no failure.
bool QWreportCreateFailure(const QWqBank& bank);

// The store's questions as the program asks them (for QWbankHost).
// Message 197: true when the existing file at path may be replaced.
bool QWaskReplaceFile(const std::string& path);
// Message 193: true when a bank of an older version is to be converted.
bool QWaskConvertBank();
