/*
 * Supplies the host and context services that tests, printing and dialogs ask for, without a main
 * window. The bank and the optional test are the shared state: opening a test goes through this
 * object as its host, and saving or closing acts on that same test. Runs that show windows call
 * startWindows() first.
 */
#include "support/QWheadlessApp.h"

#include <cstdlib>

#include "app/printing/QWprintWindows.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPrinter.h"
#include "system/QWsysFile.h"
#include "print/QWpreviewPages.h"
#include "print/QWprintingWindow.h"
#include "resources/QWprogramResources.h"
#include "selection/QWtest.h"

QWheadlessApp::QWheadlessApp() {
    metrics.setScreenResolution(96);
}

QWheadlessApp::~QWheadlessApp() {
    // As a member, the test would otherwise be destroyed only after this body, when the bank is
    // already closed.
    test.reset();
    bank().close();
}

void QWheadlessApp::startWindows() {
    // Must precede gk::start(), since the platform is chosen at startup. The final 0 keeps a value
    // already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gk::start();
    // The build tree's file is used only when the configured one is missing; if neither exists the
    // path stays as it was.
    if (!qwsys::fileExists(QWresourceFilePath())) {
        const std::string built = QWprogramDirectory() + "/../app/QW630.vrf";
        if (qwsys::fileExists(built)) QWsetResourceFilePath(built);
    }
    updatePrinterMetrics(nullptr);
}

bool QWheadlessApp::openBankAtFirstChapter(const std::string& path) {
    if (!openBank(path)) return false;
    // A bank without chapters still counts as opened; there is just no chapter to read.
    if (bank().chapterCount() > 0) bank().readChapter(0);
    return true;
}

bool QWheadlessApp::openTestAndBank(const std::string& path) {
    // The new test is built before the assignment destroys any earlier one. Opening is put off so
    // that a missing bank is noticed before open() is tried.
    test = std::make_unique<QWtest>(*this, path, nullptr, QWtest::kOpenLater);
    if (test->bank() == nullptr || !test->open()) {
        test.reset();
        return false;
    }
    return true;
}

bool QWheadlessApp::saveTest() {
    return test != nullptr && test->save();
}

const QWlayoutRecord* QWheadlessApp::layoutRecord() {
    return &bank().header().layout;
}

void QWheadlessApp::updatePrinterMetrics(GkPrinter* printer) {
    GkReadPrinterMetrics(metrics, printer);
}

std::unique_ptr<GkPrinter> QWheadlessApp::choosePrinter(std::string_view documentName) {
    return GkPrintDialog::runPrintDialog(documentName, nullptr);
}

std::unique_ptr<QWprintingWindow> QWheadlessApp::makePrintingWindow(GkPrinter& printer) {
    return QWmakePrintingWindow(nullptr, printer);
}

std::unique_ptr<QWpreviewPages> QWheadlessApp::makePreview(const QWpageMetrics& pageMetrics) {
    return QWmakePreviewWindow(pageMetrics);
}

std::unique_ptr<QWprogressReport> QWheadlessApp::makeProgress(const QWprogressStyle& style) {
    return QWmakeProgressWindow(nullptr, style);
}
