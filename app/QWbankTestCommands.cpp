// The bank and test lifecycle: committing the editors before a command,
// opening a bank or a test, closing them, deleting a question or figure on
// the editors' behalf, and the File menu's test commands.
#include <algorithm>

#include "app/QWAppView.h"
#include "app/QWeditFigureView.h"
#include "app/QWeditQuestView.h"
#include "app/QWeditView.h"
#include "platform/gui/GkFileSelect.h"
#include "resources/GkNamedCallback.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"

namespace {

constexpr int kStrOpenTestTitle = 203;
constexpr int kStrTestFilter = 211;

const GkNamedCallback gOpenTest("QWAppView", "mFileOpenTest", GkMember(&QWAppView::mFileOpenTest));
const GkNamedCallback gCloseTest("QWAppView", "mFileCloseTest", GkMember(&QWAppView::mFileCloseTest));
const GkNamedCallback gSaveTest("QWAppView", "mFileSaveTest", GkMember(&QWAppView::mFileSaveTest));

}  // namespace

bool QWAppView::commitEditors(int flags) {
    if ((flags & kCommitQuestion) != 0) {
        if (QWeditView* e = editorWindow(QWeditView::kQuestionEditor)) {
            if (!e->checkSave(QWeditView::kAskAndReload)) return false;
            if ((flags & kCommitKeepItem) == 0) e->loadItem(-4);
        }
    }
    if ((flags & kCommitFigure) != 0)
        if (QWeditView* e = editorWindow(QWeditView::kFigureEditor); e != nullptr && !e->checkSave(QWeditView::kAsk))
            return false;
    for (int kind = QWeditView::kPageHeader1; kind <= QWeditView::kAnswerSheetHeader; ++kind) {
        const int bit = 0x10 << (kind - QWeditView::kPageHeader1);
        if ((flags & bit) == 0) continue;
        if (QWeditView* e = editorWindow(kind); e != nullptr && !e->checkSave(QWeditView::kAsk)) return false;
    }
    return true;
}

bool QWAppView::openBank(const std::string& path) {
    // The store shows its own refusals (messages 181-184).
    if (!bank_.openAndCheck(path, QWbankOpen::ApplyBarSettings)) return false;
    setDefaultFont(bank_.header.layout);
    updateToolBar();
    // The assistant opens the windows itself.
    if (assistantRunning_) return true;
    openArrangedWindows();
    return true;
}

bool QWAppView::openTest(const std::string& path) {
    auto test = std::make_unique<QWtest>(*this, path, nullptr, QWtest::kOpenLater);
    test_ = std::move(test);
    if (test_->bank() == nullptr || !test_->open()) {
        test_.reset();
        return false;
    }
    updateToolBar();
    refreshInTestBox();
    return true;
}

bool QWAppView::mFileCloseTest(GkObject*) {
    if (!test_) return true;
    if (!test_->close()) return false;
    test_.reset();
    refreshChapterViews(QWviewChapters::kAll, QWviewUpdate::kNow);
    updateToolBar();
    refreshInTestBox();
    return true;
}

bool QWAppView::mFileOpenTest(GkObject*) {
    if (!mFileCloseTest(nullptr)) return false;
    std::string path;
    // Flags 9: open, the file must exist.
    if (!GkFileSelect::choose(GkFileSelect::kOpen | GkFileSelect::kMustExist, QWgetString(kStrOpenTestTitle), path,
                              this, QWgetString(kStrTestFilter)))
        return false;
    return openTest(path);
}

bool QWAppView::mFileSaveTest(GkObject*) {
    if (test_) test_->save();
    return true;
}

bool QWAppView::closeTestAndBank(bool) {
    if (!mFileCloseTest(nullptr)) return false;
    if (mdiClient().vetoesClose()) return false;
    mdiClient().closeAll();
    windows_ = {};
    activeEditor_ = nullptr;
    if (bank_.isOpen()) {
        bank_.close();
        showToolBar(false);
        showStatusBar(false);
    }
    // The start-up chooser that a restart runs comes with the Welcome window.
    return true;
}

void QWAppView::deleteQuestionOrFigure(int kind, int number, int moveFlag) {
    if (kind == 9) {
        const int position = number >= 1 && number <= kMaxFigureNumber ? bank_.figurePosition[number] : -1;
        // A figure that cannot be deleted stays, and so do its links.
        if (!bank_.deleteFigure(number)) return;
        if (test_) test_->unlinkDeletedFigure(number);
        bank_.readChapter(kCurrentChapter);
        if (QWeditView* e = editorWindow(QWeditView::kFigureEditor); e != nullptr && moveFlag != 0) {
            e->dropQuickTimeCount();
            const auto& figures = bank_.figures;
            if (figures.empty())
                e->loadItem(-5);
            else
                e->loadItem(figures[static_cast<size_t>(std::clamp<int>(position, 0, static_cast<int>(figures.size()) - 1))].number);
        }
        if (QWeditQuestView* q = questionEditor()) q->fillFigureCombo();
    } else {
        const int position = number >= 1 && number <= kMaxQuestionNumber ? bank_.questionPosition[number] : -1;
        if (position < 0) return;
        // The test's record goes only once the bank has let the question go.
        const bool deleted = test_ ? test_->deleteQuestionFromBank(position) : bank_.deleteQuestion(number);
        if (!deleted) return;
        bank_.readChapter(kCurrentChapter);
        if (test_) test_->recount(QWviewChapters::kCurrent);
        if (QWeditView* e = editorWindow(QWeditView::kQuestionEditor); e != nullptr && moveFlag != 0) {
            e->dropQuickTimeCount();
            const auto& questions = bank_.questions;
            if (questions.empty())
                e->loadItem(-5);
            else
                e->loadItem(
                    questions[static_cast<size_t>(std::clamp<int>(position, 0, static_cast<int>(questions.size()) - 1))].number);
        }
    }
    chapterChanged();
}
