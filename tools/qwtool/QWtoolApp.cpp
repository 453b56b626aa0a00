#include "tools/qwtool/QWtoolApp.h"

#include <cstdlib>

#include "bank/QWbankMessages.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPrinter.h"
#include "platform/system/QWsysFile.h"
#include "resources/GkMenus.h"
#include "resources/QWprogramResources.h"
#include "selection/QWtest.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolCommand.h"

QWtoolApp::QWtoolApp() {
    metrics_.setScreenResolution(96);
}

void QWtoolApp::startWindows() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gk::start();
    const std::string beside = QWprogramDirectory();
    if (!qwsys::fileExists(QWresourceFilePath())) {
        const std::string built = beside + "/../app/QW630.vrf";
        if (qwsys::fileExists(built)) QWsetResourceFilePath(built);
    }
    updatePrinterMetrics(nullptr);
}

QWtoolApp::~QWtoolApp() {
    test_.reset();
    bank_.close();
}

bool QWtoolApp::openBankFile(const std::string& path, int& exitCode) {
    if (!bank_.openAndCheck(QWtoolBankPath(path), QWbankOpen::Quiet)) {
        exitCode = QWtoolFail("cannot open the bank " + path + ": " + QWtoolOpenFailure(bank_));
        return false;
    }
    if (bank_.chapterCount > 0) bank_.readChapter(0);
    return true;
}

bool QWtoolApp::openBank(const std::string& path) {
    if (bank_.openAndCheck(path, bankAccess_)) return true;
    QWreportOpenFailure(bank_);
    return false;
}

bool QWtoolApp::openTestFile(const std::string& path, int& exitCode) {
    test_ = std::make_unique<QWtest>(*this, QWtoolToProgram(path), nullptr, QWtest::kOpenLater);
    if (test_->bank() == nullptr || !test_->open()) {
        test_.reset();
        exitCode = QWtoolFail("cannot open the test " + path);
        return false;
    }
    return true;
}

bool QWtoolApp::saveTest() {
    return test_ != nullptr && test_->save();
}

void QWtoolApp::updatePrinterMetrics(GkPrinter* printer) {
    GkReadPrinterMetrics(metrics_, printer);
}

void QWtoolApp::goToChapter(int position, int) {
    if (position >= 0 && position < bank_.chapterCount) bank_.readChapter(position);
}

std::unique_ptr<GkMenu> QWtoolApp::loadTestMenu() {
    return std::make_unique<GkMenu>();
}
