// The application as the tool's windows see it: one bank, an optional open
// test, the page metrics of a 96-dpi screen and the default printer, and no
// frame window.  It stands in for the application object wherever the
// program's windows (the print job, its dialogs, the open test) ask for it.
#pragma once

#include <memory>
#include <string>

#include "bank/QWqBank.h"
#include "dialogs/QWappContext.h"
#include "print/QWprintHost.h"
#include "resources/QWpageMetrics.h"
#include "selection/QWtestHost.h"

class QWtest;

class QWtoolApp : public QWappContext, public QWprintHost, public QWtestHost {
public:
    QWtoolApp();
    ~QWtoolApp() override;

    // For commands that show windows: starts the window system offscreen,
    // points the program at its resource file (beside the tool, or in the
    // build tree's app folder) and takes the default printer's page.
    void startWindows();

    // Opens the bank (a name with or without extension) at its first
    // chapter; false with the reason printed and exitCode set.
    bool openBankFile(const std::string& path, int& exitCode);
    // Opens the test and its bank as the test's open finds it; false with
    // the reason printed and exitCode set.
    bool openTestFile(const std::string& path, int& exitCode);
    // Saves the open test; false when the save failed (the user told).
    bool saveTest();

    // ---- QWappContext ----
    QWqBank* bankStore() override { return &bank_; }
    QWlayoutRecord* layoutRecord() override { return &bank_.header.layout; }
    QWtest* openTest() override { return test_.get(); }
    QWpageMetrics& pageMetrics() override { return metrics_; }
    void layoutChanged() override {}

    // ---- QWprintHost ----
    QWappContext& appContext() override { return *this; }
    void updatePrinterMetrics(GkPrinter* printer) override;
    // (QWtestHost's too.)
    void goToChapter(int position, int refresh) override;
    GkWindow* mainWindow() override { return nullptr; }

    // ---- QWtestHost ----
    QWqBank& bank() override { return bank_; }
    // A refusal is shown as the program shows it.
    bool openBank(const std::string& path) override;
    // A command that only looks opens its test's bank without writing to it.
    void openBanksReadOnly() { bankAccess_ = QWbankOpen::ReadOnly; }
    void updateToolBar() override {}
    std::unique_ptr<GkMenu> loadTestMenu() override;
    void insertTestMenus(GkMenu&) override {}
    void removeTestMenus(GkMenu&) override {}
    bool closeHeaderWindow(HeaderWindow) override { return true; }
    void reloadHeaderWindow(HeaderWindow, int) override {}
    void refreshChapterViews(QWviewChapters, QWviewUpdate) override {}
    void refreshStrips() override {}

private:
    QWqBank bank_{nullptr};
    QWbankOpen bankAccess_ = QWbankOpen::Quiet;
    std::unique_ptr<QWtest> test_;
    QWpageMetrics metrics_;
};
