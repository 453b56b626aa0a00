// What the open test needs of the application around it, kept to a narrow
// interface so that the test stays below the windows: the application object
// implements it; the tests and the tools bring their own.  The selection and
// section operations that keep the windows' work tables current reach the
// test through it too.
#pragma once

#include <memory>
#include <string>

#include "content/QWchapterHost.h"

class GkMenu;
class GkPopupMenu;
class QWbankHost;
class QWqBank;
struct QWbankMessage;
enum class QWitemKind;
class QWtest;
class QWtableView;

// Which chapters' views follow a change of the selection, and whether they
// redraw at once or with the next paint.
enum class QWviewChapters { kCurrent, kAll };
enum class QWviewUpdate { kLater, kNow };

// The teacher's answer to "save changes to the test?" (message 178).
enum class QWsaveChoice { kSave, kDiscard, kCancel };

class QWtestHost : public QWchapterHost {
public:
    // The child windows that show a test header item.
    enum HeaderWindow { kPageHeader1Window = 4, kPageHeader2Window = 5, kSectionHeaderWindow = 6,
                        kAnswerSheetHeaderWindow = 7 };

    ~QWtestHost() override = default;

    // The open test, null when none.
    virtual QWtest* openTest() { return nullptr; }
    // Opens the bank at the data file's path as the application opens one
    // (its own messages shown); false when it did not open.
    virtual bool openBank(const std::string& path) = 0;
    // The tool bar follows the open test's state (Save Test and so on).
    virtual void updateToolBar() = 0;

    // What the test tells and asks the teacher: the test itself shows no
    // message, the host shows these (selection/QWtestMessages.h).
    // A message as it happens (a file unreadable, records dropped, a write
    // that failed): the string table's message and its parameters.
    virtual void tell(const QWbankMessage& message) = 0;
    // Message 197: whether the existing file at path may be replaced by the
    // new test.
    [[nodiscard]] virtual bool confirmReplaceTest(const std::string& path) = 0;
    // Message 214: whether a test written on a Macintosh is converted.
    [[nodiscard]] virtual bool confirmMacintoshConversion() = 0;
    // Message 176: whether the selection records of questions no longer in
    // the bank at bankPath may be dropped.
    [[nodiscard]] virtual bool confirmDropMissingQuestions(const std::string& bankPath) = 0;
    // Message 178: whether the changed test at path is saved before it closes.
    [[nodiscard]] virtual QWsaveChoice askSaveTestChanges(const std::string& path) = 0;
    // The "TestMenu" menu from the program's resource file; null when it
    // cannot be read.
    virtual std::unique_ptr<GkMenu> loadTestMenu();
    // Puts the test menu's two submenus into the menu bar (places 4 and 5),
    // and takes them out again.
    virtual void insertTestMenus(GkMenu& testMenu) = 0;
    virtual void removeTestMenus(GkMenu& testMenu) = 0;

    // Asks a header editor window to close: true when it is not open or it
    // closed (and is gone), false when it refused.
    virtual bool closeHeaderWindow(HeaderWindow window) = 0;
    // Has an open header editor window load its item again (a loadItem code).
    virtual void reloadHeaderWindow(HeaderWindow window, int code) = 0;
    // An open header editor window shows its title again (its section was
    // renamed).
    virtual void retitleHeaderWindow(HeaderWindow /*window*/) {}
    // The table of contents redraws its In Test column (every chapter, or the
    // current one) and the chapter grid its header strip, at once when asked.
    virtual void refreshChapterViews(QWviewChapters chapters, QWviewUpdate update) = 0;
    // The chapter grid redraws its header strip and the table of contents
    // its status strip (after the test's work tables were cleared).
    virtual void refreshStrips() = 0;

    // Selection and sections: rebuild the test's work tables from its
    // records (all chapters, or the current one), rebuild the Test menu's
    // section items, regroup the sections by question type.  By default the
    // test's own operations; the application adds its windows' part.
    virtual void recount(QWtest& test, QWviewChapters chapters);
    virtual void buildSectionMenu(QWtest& test);
    virtual void makeSectionsByType(QWtest& test);

    // What the selection changes in the windows that show it; a host
    // without those windows has nothing to do.  Tile t of the chapter grid
    // (and cell t of the given table view) shows its colour again.
    virtual void redrawTile(int /*tile*/, QWtableView* /*view*/) {}
    // The question editor's In Test box follows the selection.
    virtual void refreshInTestBox() {}
    // The chapter grid redraws its header strip at once (the current section).
    virtual void refreshGridHeader() {}
    // The chapter grid, when open, loads the current chapter again.
    virtual void reloadChapterGrid() {}
    // The Test menu's items changed (titles, check marks).
    virtual void testMenuChanged(GkMenu& /*testMenu*/) {}
    // The Test submenu (the first of the test's menus) where it stands now:
    // in the test's menu, or in the menu bar while the host shows it there.
    virtual GkPopupMenu* testItemsMenu(GkMenu& testMenu);

    // What the chapter views (table of contents, chapter grid) ask of the
    // editors around them; a host without editors has nothing to commit
    // or show.
    // Commits the editors the flags name (CommitFlags, or-ed); false when
    // the user kept one open.
    enum CommitFlags : int {
        kCommitQuestion = 0x04,
        kCommitFigure = 0x08,
        kCommitPageHeader1 = 0x10,  // then the page header 2, section and
        kCommitPageHeader2 = 0x20,  // answer sheet header editors
        kCommitSectionHeader = 0x40,
        kCommitAnswerSheetHeader = 0x80,
        kCommitKeepItem = 0x100,  // the question editor stays on its item
        kCommitAll = 0x1FC,       // every editor, the question editor staying
        // Before the current chapter changes: the question and figure editors.
        kCommitChapterChange = kCommitQuestion | kCommitFigure | kCommitKeepItem,
    };
    virtual bool commitEditors(int /*flags*/) { return true; }
    // The open editor of the item's kind shows item `number`, unless it
    // already does (none open: nothing).
    virtual void showInEditor(QWitemKind /*kind*/, int /*number*/) {}
    // When the open editor of the kind shows item `number`, it stores it if
    // changed (asking); false when the user kept it open unstored.
    virtual bool commitShownItem(QWitemKind /*kind*/, int /*number*/) { return true; }
    // A chapter view became active or stopped being so: no editor is the
    // active one.
    virtual void clearActiveEditor() {}
    // The table of contents, or the chapter grid, closed (and is gone).
    virtual void tocWindowClosed() {}
    virtual void gridWindowClosed() {}
};

// The host of a test with no windows around it (the developers' tool, the
// tests, the fuzz targets): one bank of its own, an empty Test menu shown
// nowhere, nothing to refresh.  openBank opens and checks the bank quietly.
class QWwindowlessTestHost : public QWtestHost {
public:
    QWwindowlessTestHost();
    ~QWwindowlessTestHost() override;
    QWqBank& bank() override { return *bank_; }
    bool openBank(const std::string& path) override;
    // A run that only looks opens its banks without writing to them.
    void openBanksReadOnly() { readOnly_ = true; }
    // Reads the chapter at the list position (or the current one again);
    // there are no views to refresh.
    void goToChapter(int position, QWchapterRefresh refresh) override;
    void updateToolBar() override {}
    // Told and asked as the program does, through the message boxes'
    // presenter (a terminal in the tools, a script in the tests).
    void tell(const QWbankMessage& message) override;
    bool confirmReplaceTest(const std::string& path) override;
    bool confirmMacintoshConversion() override;
    bool confirmDropMissingQuestions(const std::string& bankPath) override;
    QWsaveChoice askSaveTestChanges(const std::string& path) override;
    std::unique_ptr<GkMenu> loadTestMenu() override;
    void insertTestMenus(GkMenu&) override {}
    void removeTestMenus(GkMenu&) override {}
    bool closeHeaderWindow(HeaderWindow) override { return true; }
    void reloadHeaderWindow(HeaderWindow, int) override {}
    void refreshChapterViews(QWviewChapters, QWviewUpdate) override {}
    void refreshStrips() override {}

private:
    // Tells what the bank has to tell (an item it cannot read) as the
    // program does; made before the bank, which keeps a pointer to it.
    std::unique_ptr<QWbankHost> bankHost_;
    std::unique_ptr<QWqBank> bank_;
    bool readOnly_ = false;
};
