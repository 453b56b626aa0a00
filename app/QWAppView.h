// The application object: the program's MDI frame.  It owns the open bank
// (embedded), the open test, the menu bar and the editor bitmaps, keeps the
// child windows, and gives the rest of the program its services: page
// metrics and unit conversions, the bank's host, the dialogs' context.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "bank/QWbankHost.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkAppView.h"
#include "platform/gui/GkTimer.h"
#include "resources/QWpageMetrics.h"
#include "dialogs/QWappContext.h"

class GkBitMap;
class GkBitMapView;
class GkMenu;
class GkPopupMenu;
class GkPrinter;
class QWhelpWindow;
class QWtest;
class QWeditView;

class QWAppView : public GkStdMdiAppView, public QWappContext, public QWbankHost, public QWpageMetrics {
    GK_CLASS(QWAppView)
public:
    static constexpr int kEditorBitmaps = 14;
    static constexpr int kSplashMilliseconds = 5000;

    // Builds the frame, reads its resources, starts the engine; path is the
    // command-line file (may be null).  Without "MainMenu" the object stays
    // without a menu bar (message 198 shown) and the program ends.
    explicit QWAppView(const char* path);
    // For the class registry: the base, the bank store and the page only.
    QWAppView();
    ~QWAppView() override;

    bool constructed() const { return constructed_; }
    QWqBank& bank() { return bank_; }
    QWtest* test() const { return test_; }
    GkBitMap* editorBitmap(int i) const;
    bool skipQuickStartOffer() const { return skipQuickStartOffer_; }
    void setSkipQuickStartOffer(bool skip) { skipQuickStartOffer_ = skip; }
    bool assistantRunning() const { return assistantRunning_; }
    void setAssistantRunning(bool running) { assistantRunning_ = running; }
    bool splashShowing() const { return splashView_ != nullptr; }
    GkTimer* oneShotTimer() const { return oneShotTimer_.get(); }
    // The command-line file after shortcut resolution, empty when none.
    const std::string& commandLinePath() const { return commandLinePath_; }

    // ---- start-up ----
    void showSplash();
    void endSplash();
    void fillFontMenu();
    // The menu that holds the Font submenu (entry 11 of the menu at place 3).
    GkPopupMenu* fontMenu() const;

    // ---- page metrics (the conversions come from QWpageMetrics) ----
    void updatePrinterMetrics(GkPrinter* printer);
    static void getWorkArea(int& width, int& height, int* left = nullptr, int* top = nullptr);
    void setDefaultFont(const QWlayoutRecord& layout);

    // ---- close ----
    bool vetoesClose() override;

    // ---- named menu handlers: help, web page and About ----
    bool mHelpContents(GkObject* sender);
    bool mHelpKeywords(GkObject* sender);
    bool mHelpSearch(GkObject* sender);
    bool mHelpWeb(GkObject* sender);
    bool mWindAbout(GkObject* sender);
    // File > Print Test and File > Test to Disk (app/QWprintCommands.cpp).
    bool mFilePrintTest(GkObject* sender);
    bool mFileTestToDisk(GkObject* sender);
    QWhelpWindow* helpWindow() const { return help_.get(); }

    // ---- QWappContext ----
    QWqBank* bankStore() override { return &bank_; }
    QWlayoutRecord* layoutRecord() override { return &bank_.header.layout; }
    QWtest* openTest() override { return test_; }
    QWpageMetrics& pageMetrics() override { return *this; }
    void layoutChanged() override;

    // ---- QWbankHost ----
    bool quickStartRunning() const override { return assistantRunning_; }
    void applyBarSettings(int toolBarFirst) override;
    void deleteQuestionOrFigure(int kind, int number, int moveFlag) override;
    std::string formatThousandths(int32_t value, int digits) override;
    std::unique_ptr<QWbankProgress> openProgress(std::string_view title, const char* buttonText) override;

private:
    void readResources();
    void bindMenuHandlers(GkMenu& menu);
    void measureScreen();
    void openCommandLineFile(const char* path);
    enum class HelpPage { Contents, Search };
    void showHelp(HelpPage page);

    std::array<std::unique_ptr<GkBitMap>, kEditorBitmaps> editorBitmaps_;
    QWqBank bank_;
    QWtest* test_ = nullptr;
    bool constructed_ = false;
    bool assistantRunning_ = false;
    bool skipQuickStartOffer_ = false;
    GkBitMapView* splashView_ = nullptr;
    std::unique_ptr<GkBitMap> splashBitmap_;
    std::unique_ptr<GkTimer> oneShotTimer_;
    std::unique_ptr<QWhelpWindow> help_;
    std::string commandLinePath_;
    bool engineStarted_ = false;
};
