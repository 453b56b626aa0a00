// The application without a frame window: one bank, an optional open test
// (owned here), the page metrics of a 96-dpi screen and the default printer.
// It stands in for the application object wherever the print job, the
// exporters, the dialogs or the open test ask for one, in the developers'
// tool, the tests and the benchmarks.
#pragma once

#include <memory>
#include <string>

#include "dialogs/QWappContext.h"
#include "print/QWprintHost.h"
#include "resources/QWpageMetrics.h"
#include "selection/QWtestHost.h"

class QWtest;

class QWheadlessApp : public QWappContext, public QWprintHost, public QWwindowlessTestHost {
public:
    QWheadlessApp();
    // Closes the test without saving it, then the bank.  A failed close
    // cannot be told from here: a command that changed or wrote anything
    // closes the bank itself first (the tools: QWtoolApp::close).
    ~QWheadlessApp() override;

    // For a run that shows windows: starts the window system offscreen,
    // points the program at its resource file (beside the program, or in the
    // build tree's app folder) and takes the default printer's page.
    void startWindows();

    // Opens the bank (its data file's path) at its first chapter; false when
    // it did not open.
    bool openBankAtFirstChapter(const std::string& path);
    // Opens the test and its bank as the test's open finds it; false (and no
    // test) when either did not open.
    bool openTestAndBank(const std::string& path);
    // Saves the open test; false when there is none or the save failed.
    bool saveTest();

    // ---- QWappContext ----
    QWqBank* bankStore() override { return &bank(); }
    const QWlayoutRecord* layoutRecord() override;
    QWtest* openTest() override { return test.get(); }
    QWpageMetrics& pageMetrics() override { return metrics; }
    void layoutChanged() override {}

    // ---- QWprintHost ----
    QWappContext& appContext() override { return *this; }
    void updatePrinterMetrics(GkPrinter* printer) override;
    GkWindow* mainWindow() override { return nullptr; }
    std::unique_ptr<GkPrinter> choosePrinter(std::string_view documentName) override;
    std::unique_ptr<QWprintingWindow> makePrintingWindow(GkPrinter& printer) override;
    std::unique_ptr<QWpreviewPages> makePreview(const QWpageMetrics& pageMetrics) override;
    std::unique_ptr<QWprogressReport> makeProgress(const QWprogressStyle& style) override;

    // The open test, null when none.
    std::unique_ptr<QWtest> test;
    QWpageMetrics metrics;
};
