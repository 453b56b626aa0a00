// The application object: the program's MDI frame.  It owns the open bank
// (embedded), the open test, the menu bar and the editor bitmaps, keeps the
// child windows, and gives the rest of the program its services: page
// metrics and unit conversions, the bank's host, the dialogs' context.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/QWwindowArrangement.h"
#include "bank/QWbankHost.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkAppView.h"
#include "platform/gui/GkTimer.h"
#include "resources/QWpageMetrics.h"
#include "dialogs/QWappContext.h"
#include "selection/QWtestHost.h"

class GkBitMap;
class GkBitMapButton;
class GkBitMapView;
class GkMdiView;
class GkMenu;
class GkPopupMenu;
class GkPrinter;
class QWhelpWindow;
class QWtest;
class QWeditView;
class QWeditQuestView;
class QWeditFigureView;
class QWeditHeaderView;
class QWgridView;
class QWtocView;
class QWcommandFrame;

class QWAppView : public GkStdMdiAppView,
                  public QWappContext,
                  public QWbankHost,
                  public QWpageMetrics,
                  public QWtestHost {
    GK_CLASS(QWAppView)
public:
    static constexpr int kEditorBitmaps = 14;
    static constexpr int kSplashMilliseconds = 5000;
    static constexpr int kChooserMilliseconds = 100;

    // Builds the frame, reads its resources, starts the engine; path is the
    // command-line file (may be null).  Without "MainMenu" the object stays
    // without a menu bar (message 198 shown) and the program ends.
    explicit QWAppView(const char* path);
    // For the class registry: the base, the bank store and the page only.
    QWAppView();
    ~QWAppView() override;

    bool constructed() const { return constructed_; }
    QWqBank& bank() override { return bank_; }
    QWtest* test() const { return test_.get(); }
    // The editors' button faces, read from the resource file the first time
    // one is wanted (null when it has none).
    GkBitMap* editorBitmap(int i) const;
    bool skipQuickStartOffer() const { return skipQuickStartOffer_; }
    void setSkipQuickStartOffer(bool skip) { skipQuickStartOffer_ = skip; }
    bool assistantRunning() const { return assistantRunning_; }
    void setAssistantRunning(bool running) { assistantRunning_ = running; }
    bool splashShowing() const { return splashView_ != nullptr; }
    GkTimer* oneShotTimer() const { return oneShotTimer_.get(); }
    // What the pending one-shot timer will do (None when none is pending).
    enum class OneShot { None, Splash, Chooser, QuestionEditor };
    OneShot oneShotKind() const;

    // ---- start-up ----
    void showSplash();
    // The splash goes; without a bank open the start-up chooser follows
    // 100 ms later.
    void endSplash();
    // Starts the one-shot timer that runs the start-up chooser in 100 ms.
    void startChooserLater();
    void fillFontMenu(GkMenu& bar);
    // The menu that holds the Font submenu (entry 11 of the menu at place 3).
    GkPopupMenu* fontMenu() const;
    static GkPopupMenu* fontMenuOf(const GkMenu* bar);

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
    // ---- the Quick Start assistant (app/QWassistantCommand.cpp) ----
    // Where the assistant is started from: Help, the offers of New Test and
    // New Bank, the Welcome window's two Quick Start buttons.
    static constexpr int kAssistantFromHelp = 1, kAssistantFromNewTest = 2, kAssistantFromNewBank = 3,
                         kAssistantTestWindow = 4, kAssistantBankWindow = 5;
    // The open editors committed first (a refusal ends it, and the command
    // that offered it, as handled); the welcome page unless the entry names
    // a window, then the window chosen.  A cancelled window brings the
    // start-up chooser back 100 ms later.  False when New Test or New Bank
    // offered the page and neither was chosen: they go on.
    bool runAssistant(int entry);
    bool mHelpAssistant(GkObject* sender);
    // File > Print Test, Print Question Bank and Test to Disk
    // (app/QWprintCommands.cpp).
    bool mFilePrintTest(GkObject* sender);
    // How many times Print Test has put pages on a printer (not a preview).
    int testPrintings() const { return testPrintings_; }
    bool mFilePrintQbank(GkObject* sender);
    bool mFileTestToDisk(GkObject* sender);
    bool mFileTestToWebCT(GkObject* sender);
    QWhelpWindow* helpWindow() const { return help_.get(); }

    // ---- QWappContext ----
    QWqBank* bankStore() override { return &bank_; }
    const QWlayoutRecord* layoutRecord() override { return &bank_.header().layout; }
    QWtest* openTest() override { return test_.get(); }
    QWpageMetrics& pageMetrics() override { return *this; }
    void layoutChanged() override;

    // ---- QWbankHost ----
    bool quickStartRunning() const override { return assistantRunning_; }
    void applyBarSettings(int toolBarFirst) override;

    // ---- tool bar (app/QWtoolBar.cpp) ----
    // Builds the buttons from the bank's tool-bar pairs once (the resource
    // file unreadable: none, and the next call tries again).
    void buildToolBar();
    void updateToolBar(bool disableAll);
    // The slots' bitmaps go; the buttons go with the frame.
    void releaseToolBarBitmaps();
    bool toolButtonClicked(GkObject* sender);
    struct ToolButtonState {
        int type;
        int x;
        bool enabled;
    };
    // The built buttons, left to right.
    std::vector<ToolButtonState> toolButtons() const;
    // Clicks the built button of the type as the user would; false when
    // there is none.
    bool clickToolButton(int type);
    // Deletes question (kind other than 9) or figure number of the current
    // chapter; the open test changes only when the bank's delete succeeded.
    // moveFlag: the editor shows the item now at the deleted one's place.
    void deleteQuestionOrFigure(int kind, int number, int moveFlag) override;
    std::string formatThousandths(int32_t value, int digits) override;
    std::unique_ptr<QWbankProgress> openProgress(std::string_view title, const char* buttonText) override;

    // ---- bank and test lifecycle ----
    // Commits the editors the flags name (QWtestHost::CommitFlags); false
    // when the user kept one open.
    bool commitEditors(int flags) override;
    bool openBank(const std::string& path) override;
    bool openTest(const std::string& path);
    // Closes the test, the windows and the bank, then (kOfferStart) shows
    // the startup chooser; false when one stayed or the chooser was left.
    enum class AfterClose { kNothing, kOfferStart };
    bool closeTestAndBank(AfterClose then);
    bool mFileOpenTest(GkObject* sender);
    bool mFileCloseTest(GkObject* sender);
    bool mFileSaveTest(GkObject* sender);
    bool mFileNewQbank(GkObject* sender);
    bool mFileOpenQbank(GkObject* sender);
    bool mFileCloseQbank(GkObject* sender);
    bool mFileNewTest(GkObject* sender);
    bool mFileNewTestClone(GkObject* sender);
    bool mFilePageSetup(GkObject* sender);
    bool mFileImportText(GkObject* sender);
    // The new test's file chooser; true with the path when one was named.
    bool askTestFileName(std::string& path);
    // The start-up chooser (app/QWstartupChooser.cpp): the Welcome window
    // again and again until a bank is open, the user cancels or exits; the
    // last result (QWwelcomeResult).
    int startupChooser();
    // The Question menu's five custom matching layouts, named by their widths.
    void labelCustomMatchingItems();
    // QWbankHost: the old bank's conversion names its new file here.
    bool chooseSaveFile(std::string& path) override;
    void showWaitCursor(bool on) override;
    // QWbankHost: the store's questions, asked with the program's messages.
    bool confirmReplace(const std::string& path) override;
    bool confirmConversion() override;
    // QWbankHost and QWtestHost: what the store or the open test has to
    // tell (an item that cannot be read, a test file refused), shown as it
    // happens.
    void tell(const QWbankMessage& message) override;

    // ---- the Chapter menu (app/QWchapterCommands.cpp) ----
    bool mChapNext(GkObject* sender);
    bool mChapPrev(GkObject* sender);
    bool mChapNew(GkObject* sender);
    bool mChapModify(GkObject* sender);
    bool mChapDelete(GkObject* sender);
    bool mChapImport(GkObject* sender);
    bool mChapRenumberQs(GkObject* sender);

    // ---- child windows (app/QWchildWindows.cpp) ----
    // The open child window of a kind, null when none or the kind is not 0-7.
    GkMdiView* childWindow(int kind) const;
    // Opens the window of a kind where the current arrangement puts it, with
    // the refresh it needs, or brings it to the front when it is open; null
    // when it cannot open here (no bank, or a header editor without a test).
    GkMdiView* openChildWindow(int kind);
    // Where a window of the kind opens: its record in the current
    // arrangement, or its default tile when that record cannot be shown
    // (no size, or outside the client area).
    GkRectangle childWindowPlace(int kind);
    // The MDI client area's size.
    int clientAreaWidth();
    int clientAreaHeight();
    // The default tile into the current arrangement; with kMoveWindow the
    // open window moves there too.
    enum class Placement { kRecordOnly, kMoveWindow };
    void placeWindowDefault(int kind, Placement placement);
    // A new bank's arrangement, also the header's: the table of contents
    // alone, every window at its tile.
    void placeNewBankWindows();
    // The open window's place into the current arrangement, shown unless
    // closing; a closed window's record is only marked not shown.
    enum class WindowState { kOpen, kClosing };
    void recordWindowPlacement(int kind, WindowState state);
    // After the Quick Start assistant: the bars, then the windows the current
    // arrangement shows, the table of contents on top.
    void reopenBankWindows();
    // Opens the question editor from a one-shot timer after ms milliseconds.
    void openQuestionEditorLater(int ms);
    bool mWindTOC(GkObject* sender);
    bool mWindSelectQs(GkObject* sender);
    bool mWindTile(GkObject* sender);
    bool mWindSaveWinArrange(GkObject* sender);

    // ---- editor windows ----
    QWeditView* activeEditor() const { return activeEditor_; }
    void setActiveEditor(QWeditView* editor) { activeEditor_ = editor; }
    // The open editor of a window kind (2-7), null when none.
    QWeditView* editorWindow(int kind) const;
    QWeditQuestView* questionEditor() const;
    QWeditFigureView* figureEditor() const;
    // Opens (or brings to the front) the editor of the kind as its window
    // command does; null when it cannot open here.
    QWeditView* openEditor(int kind);
    // An editor is closing: its place is recorded and it is forgotten.
    void editorWindowClosed(QWeditView* editor);
    QWtocView* tocWindow() const;
    QWgridView* gridWindow() const;
    // The Go To command for the editor's items (Question > Go To...).
    void goToItemNumber(QWeditView& editor);
    // Question > Go To: a figure in the active figure editor, else a
    // question in the question editor.
    bool mQuestGoToQnum(GkObject* sender);
    // Question > Scale Picture, on the active editor's picture item.
    bool mQuestScaleGraphic(GkObject* sender);
    // A question or figure was stored, pasted or deleted: the other windows
    // that show the chapter follow.
    void chapterChanged();
    bool mWindEditQs(GkObject* sender);
    bool mWindEditFigures(GkObject* sender);
    bool mTestPageHeader1(GkObject* sender);
    bool mTestPageHeader2(GkObject* sender);
    bool mTestSectionHeader(GkObject* sender);
    bool mTestStuAnsSheetHeader(GkObject* sender);
    // A font face chosen from the Font menu.
    bool fontItemChosen(GkObject* sender);
    // The Table menu's dialogs.
    bool mTableInsertTable(GkObject* sender);
    bool mTableIndents(GkObject* sender);
    bool mTableColFormat(GkObject* sender);
    // Rows and columns of the table that has the caret (Alt held: before
    // the caret's), its column alignment (the item's tag), and the grid
    // lines of every table shown or not.
    bool mTableInsertRow(GkObject* sender);
    bool mTableDeleteRow(GkObject* sender);
    bool mTableInsertCol(GkObject* sender);
    bool mTableDeleteCol(GkObject* sender);
    bool mTableAlignCol(GkObject* sender);
    bool mTableShowBorders(GkObject* sender);

    // Edit > Question Bank Information and Display Options
    // (app/QWbankInfoCommand.cpp).
    bool mEditEditQbank(GkObject* sender);
    bool mEditDisplayOptions(GkObject* sender);
    // Edit > Key Words and Difficulty Levels (app/QWnameListCommands.cpp).
    bool mEditKeyWord(GkObject* sender);
    bool mEditDifficulty(GkObject* sender);
    // Edit > Question Layout and Question > Customize (app/QWlayoutCommands.cpp).
    bool mEditGeneralLayout(GkObject* sender);
    bool mEditTFLayout(GkObject* sender);
    bool mEditMCLayout(GkObject* sender);
    bool mEditMAIDLayout(GkObject* sender);
    bool mEditMALayout(GkObject* sender);
    bool mQuestMAcustomize(GkObject* sender);

    // ---- the Test and Selection menus (app/QWselectionCommands.cpp) ----
    bool mTestAutoCreateSectionByType(GkObject* sender);
    // A section item of the Test menu: its tag is the section.
    bool sectionItemChosen(GkObject* sender);
    // Tags: 0 odd, 1 even, 2 all questions of the current chapter.
    bool mSelSelectQuests(GkObject* sender);
    bool mSelDisplayedQ(GkObject* sender);
    // Tags: the kinds of QWtest::unselect.
    bool mSelUnselectQuestions(GkObject* sender);
    // The section and question-order dialogs (app/QWsectionCommands.cpp).
    bool mTestCreateSection(GkObject* sender);
    bool mTestModifySection(GkObject* sender);
    bool mTestDeleteSection(GkObject* sender);
    bool mTestMoveSection(GkObject* sender);
    bool mSelReorderQs(GkObject* sender);
    // Auto Select (app/QWautoSelectCommand.cpp).
    bool mSelAutoSelectQs(GkObject* sender);

    // ---- menu enabling (app/QWmenuEnabling.cpp): each menu's items as it opens ----
    bool mFileSelected(GkObject* sender);
    bool mEditSelected(GkObject* sender);
    bool mEditQlayoutSelected(GkObject* sender);
    bool mChapSelected(GkObject* sender);
    bool mQuestSelected(GkObject* sender);
    bool mQuestMCcplSelected(GkObject* sender);
    bool mQuestMAlayoutSelected(GkObject* sender);
    bool mQuestFontSelected(GkObject* sender);
    bool mQuestSizeSelected(GkObject* sender);
    bool mQuestStyleSelected(GkObject* sender);
    bool mQuestUnderlineSelected(GkObject* sender);
    bool mQuestAlignSelected(GkObject* sender);
    bool mTableSelected(GkObject* sender);
    bool mTableColAlignSelected(GkObject* sender);
    bool mTestSelected(GkObject* sender);
    bool mSelSelected(GkObject* sender);
    bool mWindSelected(GkObject* sender);
    bool mHelpSelected(GkObject* sender);

    // ---- QWtestHost ----
    // A position outside the chapter list does nothing (so the next chapter
    // at the last one, the previous at the first).
    void goToChapter(int position, QWchapterRefresh refresh) override;
    // The views of the kind show the bank's current chapter as it is (a
    // view just opened).
    void showCurrentChapter(QWchapterRefresh refresh);
    void updateToolBar() override { updateToolBar(false); }
    // The open test's questions, asked with the program's messages.
    bool confirmReplaceTest(const std::string& path) override;
    bool confirmMacintoshConversion() override;
    bool confirmDropMissingQuestions(const std::string& bankPath) override;
    QWsaveChoice askSaveTestChanges(const std::string& path) override;
    void insertTestMenus(GkMenu& testMenu) override;
    void removeTestMenus(GkMenu& testMenu) override;
    bool closeHeaderWindow(HeaderWindow window) override;
    void reloadHeaderWindow(HeaderWindow window, int code) override;
    void retitleHeaderWindow(HeaderWindow window) override;
    void refreshChapterViews(QWviewChapters chapters, QWviewUpdate update) override;
    void refreshStrips() override;
    void redrawTile(int tile, QWtableView* view) override;
    void refreshGridHeader() override;
    void reloadChapterGrid() override;
    void tocWindowClosed() override;
    void gridWindowClosed() override;
    void refreshInTestBox() override;
    void testMenuChanged(GkMenu& testMenu) override;
    GkPopupMenu* testItemsMenu(GkMenu& testMenu) override;
    void showInEditor(QWitemKind kind, int number) override;
    bool commitShownItem(QWitemKind kind, int number) override;
    void clearActiveEditor() override { activeEditor_ = nullptr; }

private:
    void readResources();
    void readEditorBitmaps() const;
    void bindMenuHandlers(GkMenu& menu);
    void measureScreen();
    void openCommandLineFile(const char* path);
    enum class HelpPage { Contents, Search };
    void showHelp(HelpPage page);

    mutable std::array<std::unique_ptr<GkBitMap>, kEditorBitmaps> editorBitmaps_;
    mutable bool editorBitmapsRead_ = false;
    QWqBank bank_;
    std::unique_ptr<QWtest> test_;
    void childWindowClosed(int kind);
    GkMdiView* makeChildWindow(int kind);
    // The table of contents, then the grid, figure editor and question
    // editor as the current arrangement shows them; the table on top.
    void openArrangedWindows();

    // The built tool bar's buttons, one a slot, each owning its bitmap.
    struct ToolSlot {
        int8_t bitmapIndex = 0;
        int8_t type = 0;
        GkBitMapButton* button = nullptr;
        std::unique_ptr<GkBitMap> bitmap;
    };
    std::array<ToolSlot, kToolBarSlots> toolSlots_;
    GkToolBar* builtToolBar_ = nullptr;
    std::array<GkMdiView*, kWindowKinds> windows_{};
    QWeditView* activeEditor_ = nullptr;
    bool constructed_ = false;
    int testPrintings_ = 0;
    bool assistantRunning_ = false;
    bool skipQuickStartOffer_ = false;
    GkBitMapView* splashView_ = nullptr;
    std::unique_ptr<GkTimer> oneShotTimer_;
    OneShot oneShotKind_ = OneShot::None;
    std::unique_ptr<QWhelpWindow> help_;
    std::string commandLinePath_;
    bool engineStarted_ = false;
    // Around every handler while the engine runs.
    std::unique_ptr<QWcommandFrame> commandFrame_;
};
