// What the test-file tests share: the engine, a bank with chapters and
// questions, an application that records what the test asks of it, and
// readers of the stored bytes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bank/QWqBank.h"
#include "system/QWsysFile.h"
#include "resources/GkMenus.h"
#include "selection/QWtest.h"
#include "selection/QWtestHost.h"
#include "tests/support/QWtestSupport.h"

namespace testfile {

// The application as the test sees it.
class FakeHost : public QWtestHost {
public:
    QWqBank& bank() override { return store; }
    bool openBank(const std::string& path) override;
    void goToChapter(int position, QWchapterRefresh refresh) override;
    void updateToolBar() override { ++toolBarUpdates; }
    // Told and asked as the program does (the recorder sees each message).
    void tell(const QWbankMessage& message) override;
    bool confirmReplaceTest(const std::string& path) override;
    bool confirmMacintoshConversion() override;
    bool confirmDropMissingQuestions(const std::string& bankPath) override;
    QWsaveChoice askSaveTestChanges(const std::string& path) override;
    std::unique_ptr<GkMenu> loadTestMenu() override;
    void insertTestMenus(GkMenu&) override { ++menusInserted; }
    void removeTestMenus(GkMenu&) override { ++menusRemoved; }
    bool closeHeaderWindow(HeaderWindow window) override;
    void reloadHeaderWindow(HeaderWindow window, int code) override { reloads.push_back({window, code}); }
    void refreshChapterViews(QWviewChapters chapters, QWviewUpdate update) override {
        viewRefreshes.push_back({chapters == QWviewChapters::kAll, update == QWviewUpdate::kNow});
    }
    void refreshStrips() override { ++stripRefreshes; }
    void recount(QWtest& test, QWviewChapters chapters) override;
    void buildSectionMenu(QWtest& test) override;
    void makeSectionsByType(QWtest& test) override;
    void redrawTile(int tile, QWtableView*) override { redrawnTiles.push_back(tile); }
    void refreshInTestBox() override { ++inTestBoxRefreshes; }
    void refreshGridHeader() override { ++gridHeaderRefreshes; }
    void reloadChapterGrid() override { ++gridReloads; }
    void testMenuChanged(GkMenu&) override { ++menuChanges; }
    QWtest* openTest() override { return test; }
    bool commitEditors(int flags) override {
        commits.push_back(flags);
        return !refuseCommit;
    }
    void showInEditor(QWitemKind kind, int number) override {
        editorLog.push_back(std::string(kind == QWitemKind::Figure ? "show figure " : "show question ") +
                            std::to_string(number));
    }
    bool commitShownItem(QWitemKind kind, int number) override {
        editorLog.push_back(std::string(kind == QWitemKind::Figure ? "commit figure " : "commit question ") +
                            std::to_string(number));
        return !refuseCommit;
    }
    void clearActiveEditor() override { ++activeEditorClears; }
    void tocWindowClosed() override { ++tocClosings; }
    void gridWindowClosed() override { ++gridClosings; }

    QWqBank store{nullptr};
    bool menuFromResourceFile = false;  // else an empty menu
    bool refuseBank = false;
    int refusingWindow = -1;
    std::vector<std::string> openedBanks;
    std::vector<std::pair<int, QWchapterRefresh>> chapterChanges;
    std::vector<int> closeRequests;
    std::vector<std::pair<int, int>> reloads;
    std::vector<std::pair<bool, bool>> viewRefreshes;
    std::vector<QWviewChapters> recounts;
    int toolBarUpdates = 0;
    int menusInserted = 0;
    int menusRemoved = 0;
    int stripRefreshes = 0;
    int sectionMenus = 0;
    int byType = 0;
    // Whether the selection calls run the test's own operations (else they
    // are only counted).
    bool live = false;
    std::vector<int> redrawnTiles;
    int inTestBoxRefreshes = 0;
    int gridHeaderRefreshes = 0;
    int gridReloads = 0;
    int menuChanges = 0;
    // The chapter views' part: the test they show (none by default), the
    // editors' commits and loads, a refusal to commit.
    QWtest* test = nullptr;
    bool refuseCommit = false;
    std::vector<int> commits;
    std::vector<std::string> editorLog;
    int activeEditorClears = 0;
    int tocClosings = 0;
    int gridClosings = 0;
};

class TestFileTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new bank at dir/bank.1 with chapters 1 and 2 (questions 1-3 of type
    // Essay, True or False, Multiple Choice in chapter 1; question 1 Essay
    // in chapter 2, linked to figure 1, which keeps its questions' order);
    // left open in the host.
    void makeBank(const std::string& name = "bank.1");
    // A new test made on the open bank; the object, open.
    std::unique_ptr<QWtest> newTest(const std::string& name = "exam.tst", const char* templatePath = nullptr);
    // Opens a test file with the host's bank as it is.
    std::unique_ptr<QWtest> openTest(const std::string& path, bool* opened);

    qwtest::TempDir dir;
    qwtest::MessageRecorder messages;
    FakeHost host;
    std::string bankPath;
    int chapter1Id = 0;
    int chapter2Id = 0;
};

// Little-endian fields of stored bytes.
int16_t le16(const std::string& bytes, size_t at);
int32_t le32(const std::string& bytes, size_t at);
void putLe16(std::string& bytes, size_t at, int16_t value);
void putLe32(std::string& bytes, size_t at, int32_t value);

// A selection record added to a header.
QWselectionRecord record(int number, int chapterId, int type, int section = 0);

// Stores a question with a plain-text stem in the bank's current chapter.
bool storeQuestion(QWqBank& bank, int number, int type, int figure = 0);
// The same with the question's key word and difficulty bytes.
bool storeQuestion(QWqBank& bank, int number, int type, int figure, uint8_t keyWord, uint8_t difficulty);
// Stores a figure in the bank's current chapter.
bool storeFigure(QWqBank& bank, int number, bool keepOrder = false, bool strongLink = false);

}  // namespace testfile
