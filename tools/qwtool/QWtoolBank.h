// What the commands that read banks share: text between the terminal's
// UTF-8 and the program's Windows-1252, the engine for one command, a bank
// opened at a chapter.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bank/QWbankHost.h"
#include "bank/QWqBank.h"
#include "resources/QWmessage.h"

std::string QWtoolToProgram(const std::string& s);
std::string QWtoolToTerminal(std::string_view s);

// The memory manager the bank's pieces are made in, for one command.
struct QWtoolMemory {
    QWtoolMemory();
    ~QWtoolMemory();
};

// The rich-text engine on that memory manager, for one command.
struct QWtoolEngine {
    QWtoolEngine();
    ~QWtoolEngine();
    bool started = false;
};

// A progress window as a percentage on standard error, never stopped.
class QWtoolProgress : public QWbankProgress {
public:
    explicit QWtoolProgress(std::string_view title);
    ~QWtoolProgress() override;
    void setProgress(int16_t done, int16_t total) override;
    bool stopped() const override { return false; }

private:
    std::string title_;
    int shown_ = -1;
};

// A progress window that shows nothing and reports Stop once its bar was
// set `stopAfter` times (never when 0); the bar is set after each item.
class QWtoolStoppingProgress : public QWbankProgress {
public:
    explicit QWtoolStoppingProgress(int stopAfter) : stopAfter_(stopAfter) {}
    void setProgress(int16_t, int16_t) override { ++steps_; }
    bool stopped() const override { return stopAfter_ > 0 && steps_ >= stopAfter_; }

private:
    int stopAfter_;
    int steps_ = 0;
};

// Prints every message as `message ID "TEXT"` (on standard output unless
// told otherwise) and answers it OK, for its lifetime.
class QWtoolMessagePrinter : public QWmessagePresenter {
public:
    explicit QWtoolMessagePrinter(std::FILE* to = stdout);
    ~QWtoolMessagePrinter() override;
    QWanswer present(const QWmessageRequest& request) override;

private:
    std::FILE* to_;
    QWmessagePresenter* previous_;
};

// After an open that succeeded: what it has to tell (message 98 for
// QuickTime pictures), printed on standard error by QWreportOpened.
void QWtoolReportOpened(const QWqBank& bank);

// The host every bank of a command takes (QWwindowlessBankHost): what the
// store has to tell as it happens (message 190) is shown as the program
// shows it, on standard error unless a message printer is installed.
QWbankHost* QWtoolBankHost();

// The data file's path of a bank named with or without an extension.
std::string QWtoolBankPath(const std::string& arg);

// Closes the bank after a command that changed or wrote anything: a close
// that fails (what was held not written back, a file not let go) is a
// failure of the command, printed with its cause.  exitCode, or 1 then.
int QWtoolCloseBank(QWqBank& bank, int exitCode);
// The same, the failure given back ("cannot close PATH (cause)") instead
// of printed; empty when the close succeeded.
std::string QWtoolCloseFailure(QWqBank& bank);
// qwtool bank header PATH: the exit code.
int QWtoolBankHeader(const std::string& arg);
// qwtool bank import BANK FILE [--cancel ID]... [--duplicates move|replace|N]:
// the exit code, or -1 for wrong use.
int QWtoolBankImport(const std::vector<std::string>& args);

// qwtool bank replace-font BANK FACE SIZE NEWFACE NEWSIZE [--stop-after N]:
// the exit code, or -1 for wrong use.
int QWtoolBankReplaceFont(const std::vector<std::string>& args);
// qwtool bank import-chapters BANK OTHER CH[=NEW]... [--no-names]
// [--stop-after N]: the exit code, or -1 for wrong use.
int QWtoolBankImportChapters(const std::vector<std::string>& args);
// The engine's default font from the bank's question font, as the program
// sets it when the bank opens.
void QWtoolUseBankFont(const QWqBank& bank);

// The message of the bank's refused open, on one line, as the program
// would show it.
std::string QWtoolOpenFailure(const QWqBank& bank);

// Opens the bank named on the command line and reads its chapter list;
// what the open has to tell (message 98 for QuickTime pictures) is shown as
// the program shows it.  False with exitCode set (the cause printed) when
// it cannot.
bool QWtoolOpenBank(QWqBank& bank, const std::string& path, int& exitCode, QWbankOpen how = QWbankOpen::Quiet);

// Opens the bank and makes the chapter with that display name current;
// false with exitCode set (the message printed) when it cannot.  Commands
// that only look open it with QWbankOpen::ReadOnly.
bool QWtoolOpenChapter(QWqBank& bank, const std::string& path, const std::string& chapter, int& exitCode,
                       QWbankOpen how = QWbankOpen::Quiet);
