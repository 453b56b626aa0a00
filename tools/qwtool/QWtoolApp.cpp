#include "tools/qwtool/QWtoolApp.h"

#include "bank/QWbankMessages.h"
#include "bank/QWqBank.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolCommand.h"

bool QWtoolApp::openBankFile(const std::string& path, int& exitCode) {
    // Opened without the program's message: the command prints the cause.
    if (!bank().openAndCheck(QWtoolBankPath(path), QWbankOpen::Quiet)) {
        exitCode = QWtoolFail("cannot open the bank " + path + ": " + QWtoolOpenFailure(bank()));
        return false;
    }
    // What the frame's open tells the teacher (QuickTime pictures not shown).
    QWreportOpened(bank());
    if (bank().chapterCount() > 0) bank().readChapter(0);
    return true;
}

int QWtoolApp::close(int exitCode) {
    test.reset();
    return QWtoolCloseBank(bank(), exitCode);
}

bool QWtoolApp::openTestFile(const std::string& path, int& exitCode) {
    if (openTestAndBank(path)) return true;
    exitCode = QWtoolFail("cannot open the test " + path);
    return false;
}
