// The application as the print job and the open test see it in the
// benchmarks: one bank, an optional test, the page metrics, no windows.
#pragma once

#include <memory>
#include <string>

#include "bank/QWqBank.h"
#include "dialogs/QWappContext.h"
#include "platform/gui/GkPrinter.h"
#include "print/QWprintHost.h"
#include "resources/GkMenus.h"
#include "resources/QWpageMetrics.h"
#include "selection/QWtest.h"
#include "selection/QWtestHost.h"

// Answers three host interfaces from one set of members, so code that comes in through any of them
// works on the same bank, test and metrics. Window, menu and refresh calls do nothing or return a
// neutral value, and the bank calls go straight to the store.
class BenchApp : public QWappContext, public QWprintHost, public QWtestHost {
public:
    QWqBank* bankStore() override { return &store; }
    QWlayoutRecord* layoutRecord() override { return &store.header.layout; }
    QWtest* openTest() override { return test.get(); }
    QWpageMetrics& pageMetrics() override { return metrics; }
    void layoutChanged() override {}
    QWappContext& appContext() override { return *this; }
    void updatePrinterMetrics(GkPrinter* printer) override { GkReadPrinterMetrics(metrics, printer); }
    // Positions outside 0 to chapterCount - 1 are ignored: with 25 chapters, 24 is read and 25
    // leaves the store as it was.
    void goToChapter(int position, int) override {
        if (position >= 0 && position < store.chapterCount) store.readChapter(position);
    }
    GkWindow* mainWindow() override { return nullptr; }
    QWqBank& bank() override { return store; }
    bool openBank(const std::string& path) override { return store.openAndCheck(path, QWbankOpen::Quiet); }
    void updateToolBar() override {}
    std::unique_ptr<GkMenu> loadTestMenu() override { return std::make_unique<GkMenu>(); }
    void insertTestMenus(GkMenu&) override {}
    void removeTestMenus(GkMenu&) override {}
    bool closeHeaderWindow(HeaderWindow) override { return true; }
    void reloadHeaderWindow(HeaderWindow, int) override {}
    void refreshChapterViews(QWviewChapters, QWviewUpdate) override {}
    void refreshStrips() override {}

    // Declared before the test, so it is destroyed after it.
    QWqBank store{nullptr};
    // Owned here; while it is empty, openTest() returns null.
    std::unique_ptr<QWtest> test;
    QWpageMetrics metrics;
};
