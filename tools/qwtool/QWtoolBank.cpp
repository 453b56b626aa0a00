/*
 * Sets up what a bank command runs on, and opens, reads and closes the bank, turning a failed step
 * into one printed line and an exit code. The memory manager and the engine both work on
 * vlMainMemGlobals, so a QWtoolMemory has to be built before a QWtoolEngine and outlive it. A
 * command goes through QWtoolOpenBank, or through QWtoolOpenChapter on top of it, and ends with
 * QWtoolCloseBank.
 */
#include "tools/qwtool/QWtoolBank.h"

#include <cstdio>

#include "app/QWfontSubstitution.h"
#include "bank/QWbankMessages.h"
#include "bank/QWqBank.h"
#include "bank/QWstatusWord.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "system/QWsysText.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemory.h"
#include "richtext/display/vlDisplayServices.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/QWtoolEscapes.h"

std::string QWtoolToProgram(const std::string& s) {
    return qwsys::utf8ToAnsi(s);
}

std::string QWtoolToTerminal(std::string_view s) {
    return qwsys::textToUtf8(s);
}

QWtoolMemory::QWtoolMemory() {
    vlMemoryStartup(&vlMainMemGlobals, 0);
}

QWtoolMemory::~QWtoolMemory() {
    vlMemoryShutdown(&vlMainMemGlobals);
}

QWtoolEngine::QWtoolEngine() {
    vlInstallDisplayServices();
    // An error during startup gives a nonzero result and leaves started false, so the destructor
    // shuts down only an engine that came up.
    started = vlCatchErrors(&vlMainMemGlobals, [] { vlStartup(&vlMainGlobals, &vlMainMemGlobals); }) == 0;
}

QWtoolEngine::~QWtoolEngine() {
    if (started) vlShutdown(&vlMainGlobals);
}

QWtoolProgress::QWtoolProgress(std::string_view title) : title_(QWtoolToTerminal(title)) {}

QWtoolProgress::~QWtoolProgress() {
    if (shown_ >= 0) std::fprintf(stderr, "\n");
}

void QWtoolProgress::setProgress(int16_t done, int16_t total) {
    // A total of zero or less counts as finished, which also keeps the division from meeting a
    // zero; 1 of 3 gives 33.
    const int percent = total <= 0 || done >= total ? 100 : done * 100 / total;
    if (percent == shown_) return;
    shown_ = percent;
    std::fprintf(stderr, "\r%s: %3d%%", title_.c_str(), percent);
}

// Each printer keeps the presenter it replaced and puts it back when destroyed, so nested printers
// must go in the reverse order of their creation.
QWtoolMessagePrinter::QWtoolMessagePrinter(std::FILE* to) : to_(to), previous_(QWsetMessagePresenter(this)) {}

QWtoolMessagePrinter::~QWtoolMessagePrinter() { QWsetMessagePresenter(previous_); }

QWanswer QWtoolMessagePrinter::present(const QWmessageRequest& r) {
    std::fprintf(to_, "message %d %s\n", r.stringId, QWtoolQuoted(r.text).c_str());
    std::fflush(to_);
    return kAnswerOk;
}

void QWtoolReportOpened(const QWqBank& bank) {
    // Whatever shows messages now (a box once the windows started): the
    // notes go to the terminal.
    QWtoolMessagePrinter toTerminal(stderr);
    QWreportOpened(bank);
}

void QWtoolUseBankFont(const QWqBank& bank) {
    // The tab is scaled on its way to the engine: a defaultTab of 500 arrives as 48 (500 * 96 /
    // 1000).
    const QWlayoutRecord& l = bank.header().layout;
    QWsetEngineDefaultFont(&vlMainGlobals, l.questionFont.view(), l.questionFontSize, l.questionFontStyle,
                           static_cast<int32_t>(l.defaultTab * 96 / 1000));
}

QWbankHost* QWtoolBankHost() {
    static QWwindowlessBankHost host;
    return &host;
}

std::string QWtoolBankPath(const std::string& arg) {
    return QWbankFilePath(arg, "1");
}

std::string QWtoolOpenFailure(const QWqBank& bank) {
    std::string text = QWtoolToTerminal(QWopenFailureText(bank));
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

bool QWtoolOpenBank(QWqBank& bank, const std::string& path, int& exitCode, QWbankOpen how) {
    if (!bank.open(QWtoolBankPath(path), how)) {
        exitCode = QWtoolFail("cannot open " + path + ": " + QWtoolOpenFailure(bank) + " " +
                              QWstatusNote(bank.statusWord()));
        return false;
    }
    QWtoolReportOpened(bank);
    // When the chapter list cannot be read, the bank is not closed here; that stays with the
    // caller.
    if (!bank.loadChapterList()) {
        exitCode =
            QWtoolFail("cannot read the chapters of " + path + " " + QWstatusNote(bank.statusWord()));
        return false;
    }
    return true;
}

bool QWtoolOpenChapter(QWqBank& bank, const std::string& path, const std::string& chapter, int& exitCode,
                       QWbankOpen how) {
    if (!QWtoolOpenBank(bank, path, exitCode, how)) return false;
    int position = bank.findChapterByName(QWtoolToProgram(chapter));
    if (position < 0) {
        exitCode = QWtoolFail("no chapter " + chapter + " in " + path);
        return false;
    }
    bank.readChapter(position);
    // The read is judged by whether the current position became the wanted one, as no result is
    // taken from readChapter.
    if (bank.currentChapterPosition() != position) {
        exitCode = QWtoolFail("cannot read chapter " + chapter + " of " + path + " " + QWstatusNote(bank.statusWord()));
        return false;
    }
    return true;
}

std::string QWtoolCloseFailure(QWqBank& bank) {
    if (!bank.isOpen()) return {};
    bank.close();
    if (!bank.statusWord().failed()) return {};
    return "cannot close " + QWtoolToTerminal(bank.dataPath()) + " " + QWstatusNote(bank.statusWord());
}

// A failed close turns whatever exitCode was given into 1, even a 2; a bank that is not open
// leaves it as it was.
int QWtoolCloseBank(QWqBank& bank, int exitCode) {
    const std::string failure = QWtoolCloseFailure(bank);
    return failure.empty() ? exitCode : QWtoolFail(failure);
}
