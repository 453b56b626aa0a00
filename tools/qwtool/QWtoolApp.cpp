#include "tools/qwtool/QWtoolApp.h"

#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolCommand.h"

bool QWtoolApp::openBankFile(const std::string& path, int& exitCode) {
    if (openBankAtFirstChapter(QWtoolBankPath(path))) return true;
    exitCode = QWtoolFail("cannot open the bank " + path);
    return false;
}

bool QWtoolApp::openTestFile(const std::string& path, int& exitCode) {
    if (openTestAndBank(QWtoolToProgram(path))) return true;
    exitCode = QWtoolFail("cannot open the test " + path);
    return false;
}
