// The bank and test lifecycle: committing the editors before a command,
// opening a bank or a test, closing them, deleting a question or figure on
// the editors' behalf, and the File menu's bank and test commands.
#include <algorithm>
#include <memory>

#include "app/QWAppView.h"
#include "app/QWeditFigureView.h"
#include "app/QWeditQuestView.h"
#include "app/QWeditView.h"
#include "app/QWframeImportHost.h"
#include "app/QWwelcome.h"
#include "app/createModifyQuestBankDlg.h"
#include "bank/QWbankMessages.h"
#include "content/QWinsetPage.h"
#include "content/QWtextImporter.h"
#include "platform/gui/GkFileSelect.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkMouseCursor.h"
#include "platform/gui/GkPrinter.h"
#include "resources/GkMenus.h"
#include "resources/GkNamedCallback.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"
#include "selection/QWtestMessages.h"
#include "selection/QWtocView.h"

namespace {

// The Question menu's matching-layout submenu, and its custom layouts' items.
constexpr size_t kQuestionMenuPlace = 3;
constexpr size_t kMatchingLayoutEntry = 9;
constexpr int kCustomMatchingLayouts = 5;

const GkNamedCallback gNewQbank("QWAppView", "mFileNewQbank", GkMember(&QWAppView::mFileNewQbank));
const GkNamedCallback gOpenQbank("QWAppView", "mFileOpenQbank", GkMember(&QWAppView::mFileOpenQbank));
const GkNamedCallback gCloseQbank("QWAppView", "mFileCloseQbank", GkMember(&QWAppView::mFileCloseQbank));
const GkNamedCallback gImportText("QWAppView", "mFileImportText", GkMember(&QWAppView::mFileImportText));
const GkNamedCallback gNewTest("QWAppView", "mFileNewTest", GkMember(&QWAppView::mFileNewTest));
const GkNamedCallback gNewTestClone("QWAppView", "mFileNewTestClone", GkMember(&QWAppView::mFileNewTestClone));
const GkNamedCallback gOpenTest("QWAppView", "mFileOpenTest", GkMember(&QWAppView::mFileOpenTest));
const GkNamedCallback gCloseTest("QWAppView", "mFileCloseTest", GkMember(&QWAppView::mFileCloseTest));
const GkNamedCallback gSaveTest("QWAppView", "mFileSaveTest", GkMember(&QWAppView::mFileSaveTest));
const GkNamedCallback gPageSetup("QWAppView", "mFilePageSetup", GkMember(&QWAppView::mFilePageSetup));

// A custom layout's width as its menu item shows it: the text, then blanks
// that line the columns up for texts of up to five characters.
std::string paddedWidth(const std::string& text) {
    const int pad = 8 + 2 * std::max(0, 5 - static_cast<int>(text.size()));
    return text + std::string(static_cast<size_t>(pad), ' ');
}

}  // namespace

bool QWAppView::commitEditors(int flags) {
    if ((flags & kCommitQuestion) != 0) {
        if (QWeditView* e = editorWindow(QWeditView::kQuestionEditor)) {
            if (!e->checkSave(QWeditView::kAskAndReload)) return false;
            if ((flags & kCommitKeepItem) == 0) e->loadItem(kLoadReloadKeepFocus);
        }
    }
    if ((flags & kCommitFigure) != 0)
        if (QWeditView* e = editorWindow(QWeditView::kFigureEditor); e != nullptr && !e->checkSave(QWeditView::kAsk))
            return false;
    for (int kind = QWeditView::kPageHeader1; kind <= QWeditView::kAnswerSheetHeader; ++kind) {
        const int bit = kCommitPageHeader1 << (kind - QWeditView::kPageHeader1);
        if ((flags & bit) == 0) continue;
        if (QWeditView* e = editorWindow(kind); e != nullptr && !e->checkSave(QWeditView::kAsk)) return false;
    }
    return true;
}

bool QWAppView::openBank(const std::string& path) {
    if (!bank_.openAndCheck(path, QWbankOpen::ApplyBarSettings)) {
        QWreportOpenFailure(bank_);
        return false;
    }
    QWreportOpened(bank_);
    GkFileSelect::workedOn(path);
    setDefaultFont(bank_.header().layout);
    labelCustomMatchingItems();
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
    GkFileSelect::workedOn(path);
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
    if (!GkFileSelect::choose(GkFileSelect::kOpen | GkFileSelect::kMustExist, QWgetString(kStrOpenTestChooserTitle),
                              path, this, QWgetString(kStrTestFileFilter)))
        return false;
    return openTest(path);
}

bool QWAppView::mFileSaveTest(GkObject*) {
    if (test_) test_->save();
    return true;
}

bool QWAppView::closeTestAndBank(AfterClose then) {
    if (!mFileCloseTest(nullptr)) return false;
    if (mdiClient().vetoesClose()) return false;
    mdiClient().closeAll();
    windows_ = {};
    activeEditor_ = nullptr;
    if (bank_.isOpen()) {
        bank_.close();
        // A close that could not write back or let go of the files is told;
        // the bank is closed all the same.
        QWreportWriteFailure(bank_.statusWord());
        showToolBar(false);
        showStatusBar(false);
    }
    if (then == AfterClose::kNothing) return true;
    const int result = startupChooser();
    if (result == kWelcomeCancelled || result == kWelcomeExit) return false;
    gk::setFocus(*this);
    return true;
}

void QWAppView::labelCustomMatchingItems() {
    GkMenu* bar = menuBar();
    GkPopupMenu* question = bar != nullptr ? bar->popup(kQuestionMenuPlace) : nullptr;
    GkPopupMenu* layouts = question != nullptr ? question->popup(kMatchingLayoutEntry) : nullptr;
    if (layouts == nullptr) return;
    const int16_t* widths = bank_.header().layout.customMatchingLayouts;
    for (int i = 1; i <= kCustomMatchingLayouts; ++i) {
        GkMenuItem* item = layouts->item(static_cast<size_t>(i));
        if (item == nullptr) continue;
        // Left margin, first column width, right margin, as the heading names them.
        const int16_t* w = widths + 3 * (i - 1);
        item->setText(paddedWidth(formatThousandths(w[0], 3)) + paddedWidth(formatThousandths(w[2], 3)) +
                      formatThousandths(w[1], 3));
    }
    gk::syncMenu(*bar);
}

bool QWAppView::chooseSaveFile(std::string& path) {
    return GkFileSelect::choose(GkFileSelect::kSave, "", path, this, "All files (*.*)|*.*");
}

bool QWAppView::confirmReplace(const std::string& path) { return QWaskReplaceFile(path); }

bool QWAppView::confirmConversion() { return QWaskConvertBank(); }

void QWAppView::tell(const QWbankMessage& message) { QWshowBankMessage(message); }

bool QWAppView::confirmReplaceTest(const std::string& path) { return QWaskReplaceFile(path); }

bool QWAppView::confirmMacintoshConversion() { return QWaskConvertMacintoshTest(); }

bool QWAppView::confirmDropMissingQuestions(const std::string& bankPath) { return QWaskDropMissingQuestions(bankPath); }

QWsaveChoice QWAppView::askSaveTestChanges(const std::string& path) { return QWaskSaveTestChanges(path); }

void QWAppView::showWaitCursor(bool on) {
    if (on)
        GkMouseCursor::showWait();
    else
        GkMouseCursor::showArrow();
}

// ---- File menu: banks ----

// The open bank and test stay open until the teacher has named the new
// bank: its information and its file come first, and Cancel on either (or
// on the test's own question whether to save it) leaves everything open.
bool QWAppView::mFileNewQbank(GkObject*) {
    // The Quick Start assistant is offered first (never inside itself); it
    // closes the open bank itself once the new one is named.
    if (!skipQuickStartOffer_ && !assistantRunning_ && runAssistant(kAssistantFromNewBank)) return true;
    // The new bank's header, filled while the open bank stays as it is.
    QWqBank draft(nullptr);
    draft.setDefaults();
    // A bank that cannot be created has been reported (the file and the
    // system's reason); the dialog comes back with what was typed in it.
    for (;;) {
        {
            createModifyQuestBankDlg dialog(draft, QWcreateOrModify::kCreate);
            if (dialog.run() != 1) return false;
        }
        std::string path;
        if (!GkFileSelect::choose(GkFileSelect::kSave, QWgetString(kStrNewBankChooserTitle), path, this,
                                  QWgetString(kStrBankFileFilter)))
            return false;
        if (!closeTestAndBank(QWAppView::AfterClose::kNothing)) return false;
        bank_.setDefaults();
        bank_.setHeader(draft.header());
        placeNewBankWindows();
        if (bank_.create(path)) return openBank(path);
        QWreportCreateFailure(bank_);  // a declined replace says nothing
    }
}

// Another bank is opened through the start-up chooser, never a chooser of
// these commands' own.
bool QWAppView::mFileOpenQbank(GkObject*) {
    // A refusal or a failure to save was shown while closing.
    static_cast<void>(closeTestAndBank(AfterClose::kOfferStart));
    return true;
}

bool QWAppView::mFileCloseQbank(GkObject*) {
    // A refusal or a failure to save was shown while closing.
    static_cast<void>(closeTestAndBank(AfterClose::kOfferStart));
    return true;
}

bool QWAppView::mFileImportText(GkObject*) {
    if (!bank_.isOpen() || !commitEditors(kCommitAll)) return true;
    std::string path;
    if (!GkFileSelect::choose(GkFileSelect::kOpen | GkFileSelect::kMustExist, QWgetString(kStrImportTextChooserTitle),
                              path, this, QWgetString(kStrTextFileFilter)))
        return false;
    QWframeImportHost host(*this);
    auto importer = std::make_unique<QWtextImporter>(host);
    // Every way the import ends has been shown to the user.
    static_cast<void>(importer->run(path));
    return true;
}

bool QWAppView::mFilePageSetup(GkObject*) {
    std::unique_ptr<GkPrinter> printer = GkPrintDialog::runSetupDialog(this);
    if (!printer) return false;
    updatePrinterMetrics(printer.get());
    return true;
}

// ---- File menu: tests ----

bool QWAppView::askTestFileName(std::string& path) {
    path.clear();
    return GkFileSelect::choose(GkFileSelect::kSave, QWgetString(kStrNewTestChooserTitle), path, this,
                                QWgetString(kStrTestFileFilter));
}

bool QWAppView::mFileNewTest(GkObject*) {
    if (!bank_.isOpen()) return true;
    // The old test is saved or kept before the new one is named.
    if (!mFileCloseTest(nullptr)) return false;
    if (!skipQuickStartOffer_ && !assistantRunning_ && runAssistant(kAssistantFromNewTest)) return true;
    // A bank the test file cannot name is told of before the test is named.
    if (!QWtest::bankCanHaveTest(bank_.dataPath(), *this)) return true;
    std::string path;
    if (askTestFileName(path)) {
        test_ = std::make_unique<QWtest>(*this, path, nullptr, QWtest::kCreate);
        if (!test_->isOpen()) test_.reset();
    }
    // The contents and the grid show the new test's counts at once.
    refreshChapterViews(QWviewChapters::kAll, QWviewUpdate::kNow);
    updateToolBar();
    return true;
}

bool QWAppView::mFileNewTestClone(GkObject*) {
    if (!bank_.isOpen()) return true;
    if (!mFileCloseTest(nullptr)) return false;
    if (!QWtest::bankCanHaveTest(bank_.dataPath(), *this)) return true;
    std::string templatePath;
    if (!GkFileSelect::choose(GkFileSelect::kOpen | GkFileSelect::kMustExist, QWgetString(kStrTemplateChooserTitle),
                              templatePath, this, QWgetString(kStrTestFileFilter)))
        return false;
    std::string path;
    if (askTestFileName(path)) {
        test_ = std::make_unique<QWtest>(*this, path, templatePath.c_str(), QWtest::kCreate);
        if (!test_->isOpen()) test_.reset();
    }
    // The views, the tool bar and the In Test box follow the test now open, as after New Test.
    refreshChapterViews(QWviewChapters::kAll, QWviewUpdate::kNow);
    updateToolBar();
    return true;
}

void QWAppView::deleteQuestionOrFigure(int kind, int number, int moveFlag) {
    if (kind == 9) {
        const int position = number >= 1 && number <= kMaxFigureNumber ? bank_.figurePosition(number) : -1;
        // A figure that cannot be deleted stays, and so do its links.
        if (!bank_.deleteFigure(number)) return;
        if (test_) test_->unlinkDeletedFigure(number);
        bank_.readChapter(kCurrentChapter);
        if (QWeditView* e = editorWindow(QWeditView::kFigureEditor); e != nullptr && moveFlag != 0) {
            e->dropQuickTimeCount();
            const auto& figures = bank_.currentFigures();
            if (figures.empty())
                e->loadItem(kLoadReloadFromStore);
            else
                e->loadItem(figures[static_cast<size_t>(std::clamp<int>(position, 0, static_cast<int>(figures.size()) - 1))].number);
        }
        if (QWeditQuestView* q = questionEditor()) q->fillFigureCombo();
    } else {
        const int position = number >= 1 && number <= kMaxQuestionNumber ? bank_.questionPosition(number) : -1;
        if (position < 0) return;
        // The test's record goes only once the bank has let the question go.
        const bool deleted = test_ ? test_->deleteQuestionFromBank(position) : bank_.deleteQuestion(number);
        if (!deleted) return;
        bank_.readChapter(kCurrentChapter);
        if (test_) test_->recount(QWviewChapters::kCurrent);
        if (QWeditView* e = editorWindow(QWeditView::kQuestionEditor); e != nullptr && moveFlag != 0) {
            e->dropQuickTimeCount();
            const auto& questions = bank_.currentQuestions();
            if (questions.empty())
                e->loadItem(kLoadReloadFromStore);
            else
                e->loadItem(
                    questions[static_cast<size_t>(std::clamp<int>(position, 0, static_cast<int>(questions.size()) - 1))].number);
        }
    }
    chapterChanged();
}
