// What the user is told and asked when a bank is opened or created.  The
// store never calls these: it returns a status (with QWqBank::openRefusal()
// naming the file) and asks through its host.  The command's edge (the
// application's open and New Bank, the tools, the tests' hosts) shows the
// message here, so that one refusal reads the same wherever it is met.
#pragma once

#include <string>
#include <vector>

#include "bank/QWbankHost.h"
#include "bank/QWqBank.h"

class QWbankConverter;

// The message for the bank's last refused open (open or openAndCheck).
QWbankMessage QWopenFailureMessage(const QWqBank& bank);
// Its text as the user reads it.
std::string QWopenFailureText(const QWqBank& bank);
// Shows what the open has to say first (openNotes: a conversion's
// messages), then the refusal.
void QWreportOpenFailure(const QWqBank& bank);
// After an open that succeeded: shows its notes (a conversion's items
// passed over, message 98 for QuickTime pictures).
void QWreportOpened(const QWqBank& bank);

// The system's text for its error, without the closing full stop (the
// message has its own).
std::string QWsystemReason(uint32_t error);

// Message 186 (the error, the file and the system's reason) for the bank's
// failed create.
QWbankMessage QWcreateFailureMessage(const QWqBank& bank);
// A bank header or name list that could not be written: the user is told,
// with the cause, instead of the change passing as stored.  Shows message
// 455 when status is a failure; true when it was one.
bool QWreportWriteFailure(QWstatusWord status);

// After a move to the chapter at position: when the disk could not give
// it whole (no chapter is current), the user is told which and why.
void QWreportChapterUnreadable(const QWqBank& bank, int position);

// Shows it when the bank's create failed; true when it did.  A create the
// user declined (the existing file kept) is no failure.
bool QWreportCreateFailure(const QWqBank& bank);

// A conversion's messages, in the order they were met: the items (194) and
// chapters (195) passed over, then why it failed (186, 196).
void QWreportConversion(const QWbankConverter& converter);

// One message as the user reads it, and shown (with the icon its number
// takes).
std::string QWbankMessageText(const QWbankMessage& message);
void QWshowBankMessage(const QWbankMessage& message);
void QWshowBankMessages(const std::vector<QWbankMessage>& messages);

// The store's questions as the program asks them (for QWbankHost).
// Message 197: true when the existing file at path may be replaced.
bool QWaskReplaceFile(const std::string& path);
// Message 193: true when a bank of an older version is to be converted.
bool QWaskConvertBank();

// The host of a bank with no window around it (the tools, a test run
// without windows): it asks nothing (so nothing is replaced or converted),
// shows no progress and has no open test to take an item out of; what the
// store has to tell it shows as the program does (QWshowBankMessage).
class QWwindowlessBankHost : public QWbankHost {
public:
    bool quickStartRunning() const override { return false; }
    void applyBarSettings(int) override {}
    void deleteQuestionOrFigure(int, int, int) override {}
    std::string formatThousandths(int32_t value, int digits) override;
    std::unique_ptr<QWbankProgress> openProgress(std::string_view, const char*) override { return nullptr; }
    void tell(const QWbankMessage& message) override { QWshowBankMessage(message); }
};
