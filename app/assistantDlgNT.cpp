/*
 * Guides the user through five steps to a printed test: open a bank, name a test, select
 * questions, make the header, print. The constructor loads the layout, gives the extra buttons
 * their tags and describes the steps to the base class, which runs them. Clicks come back through
 * stepClicked, where the tag picks the action or, for the step button, the current step does.
 * Afterwards the base class asks isStepDone again, so a step reports nothing itself. test_ copies
 * the application's test pointer and must be renewed when a step closes or creates a test.
 */
#include <filesystem>
#include <memory>

#include "app/QWAppView.h"
#include "app/QWassistant.h"
#include "app/headerDlog.h"
#include "app/selectQdlog.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkFileSelect.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"
#include "system/QWsysText.h"

GK_DEFINE_CLASS(assistantDlgNT, assistantDlgParent)

namespace {

// The list buttons' tags: odd, even, all, clear, manual.
constexpr int kTagOdd = 0, kTagEven = 1, kTagAll = 2, kTagClear = 3, kTagManual = 4;
// Unselect the current chapter's questions in every section.
constexpr int kUnselectChapter = 1;

std::string newTestString(int id) {
    return std::string(QWgetString(id));
}
// Keeps only the last part of a path: banks/bio.qb shows as bio.qb.
std::string fileName(const std::string& path) {
    return qwsys::pathToText(std::filesystem::path(path).filename().string());
}

}  // namespace

assistantDlgNT::assistantDlgNT() = default;

assistantDlgNT::assistantDlgNT(QWAppView& app) : assistantDlgParent(app), test_(app.test()) {
    // This has to come first, because the calls below look up controls in the loaded layout. If it
    // fails, markLoaded is never reached.
    if (!load(kStrAssistantDlogNT, kStrNewTestInstructions)) return;
    for (auto [box, text] : {std::pair{kStrSQ3aTB, kStrOddEvenAllText}, std::pair{kStrSQ3bTB, kStrAutoSelectText},
                             std::pair{kStrSQ3cTB, kStrManualSelectText}})
        if (GkWindow* w = named(box)) gk::setText(*w, newTestString(text));
    for (auto [name, tag] :
         {std::pair{kStrSQ3OddPB, kTagOdd}, std::pair{kStrSQ3EvenPB, kTagEven}, std::pair{kStrSQ3AllPB, kTagAll},
          std::pair{kStrSQ3ClearPB, kTagClear}, std::pair{kStrSQ3ManualPB, kTagManual},
          std::pair{kStrSQ3aHelpPB, kTagHelpA}, std::pair{kStrSQ3cHelpPB, kTagHelpC}})
        button(name, tag);
    setStep(0, kStrSelectBankStepTitle, kStrSelectBankStepText, kStrSelectBankStepTextEnd, kStrSelectBankStepButton,
            kStrSelectBankStepHelp, {});
    setStep(1, kStrNameTestStepTitle, kStrNameTestStepText, kStrNameTestStepTextEnd, kStrNameTestStepButton,
            kStrNameTestStepHelp, {});
    // The 0 means no second text: goToStep appends that part only when its id is not zero. The
    // listed controls show during this step alone.
    setStep(
        2, kStrSelectQuestionsStepTitle, kStrSelectQuestionsStepText, 0, kStrSelectQuestionsStepButton,
        kStrAutoSelectHelp,
        {kStrSQ3aTB, kStrSQ3bTB, kStrSQ3cTB, kStrSQ3aSC, kStrSQ3bSC, kStrSQ3cSC, kStrSQ3dSC, kStrGenericChapCB,
         kStrSQ3OddPB, kStrSQ3EvenPB, kStrSQ3AllPB, kStrSQ3ClearPB, kStrSQ3ManualPB, kStrSQ3aHelpPB, kStrSQ3cHelpPB});
    // Auto Select stands under its own explanation, between the other two ways.
    setStepButtonBelow(2, named(kStrSQ3bTB));
    setStep(3, kStrCreateHeaderStepTitle, kStrCreateHeaderStepText, kStrCreateHeaderStepTextEnd,
            kStrCreateHeaderStepButton, kStrCreateHeaderStepHelp, {});
    setStep(4, kStrPrintTestStepTitle, kStrPrintTestStepText, kStrPrintTestStepTextEnd, kStrPrintTestStepButton,
            kStrPrintTestStepHelp, {});
    fillChapterCombo();
    // A bank and a test may be open already, so these steps can start out done. Step 3 rests on
    // the same question count as step 2 and would be ticked unvisited, so it waits until the user
    // reaches it.
    for (int k = 0; k <= 2; ++k) markStep(k);
    markLoaded();
}

// The answer decides both the check mark and whether Next is enabled. Steps 2 and 3 share a
// condition: a test with 0 questions holds the user at step 2, while a single question is enough
// to pass both.
bool assistantDlgNT::isStepDone(int k) {
    const QWqBank& bank = app().bank();
    switch (k) {
        case 0:
            return bank.isOpen() && bank.questionTotal() > 0;
        case 1:
            return test_ != nullptr;
        case 2:
        case 3:
            return test_ != nullptr && test_->header().numberInUse > 0;
        case 4:
            return printed_;
        default:
            return false;
    }
}

void assistantDlgNT::updateStatus() {
    const QWqBank& bank = app().bank();
    const std::string none = newTestString(kStrNoChapter);
    const std::string text = QWfillPlaceholders(QWgetString(kStrNewTestStatus),
                                                {test_ != nullptr ? std::to_string(test_->header().numberInUse) : "0",
                                                 test_ != nullptr ? fileName(test_->path()) : none,
                                                 bank.isOpen() ? fileName(bank.dataPath()) : none, std::string()});
    if (GkWindow* status = named(kStrLeftStatusTB)) gk::setText(*status, text);
}

void assistantDlgNT::openBankStep() {
    QWAppView& a = app();
    // If the close is refused, test_, the chapter list and the marks all stay as they were.
    if (!a.closeTestAndBank(QWAppView::AfterClose::kNothing)) return;
    // The old test went with its bank, whatever the chooser gives now.
    test_ = nullptr;
    std::string path;
    if (GkFileSelect::choose(GkFileSelect::kOpen | GkFileSelect::kMustExist, QWgetString(kStrOpenBankChooserTitle),
                             path, &a, QWgetString(kStrBankFileFilter))) {
        clearBankWasOpen();
        static_cast<void>(a.openBank(path));  // a refusal was shown by openBank
        gk::bringToTop(*this);
        const QWqBank& bank = a.bank();
        if (bank.isOpen() && bank.questionTotal() <= 0)
            QWshowMessage(kMsgQuickStartEmptyBank, {fileName(bank.dataPath())}, QWbuttons::Ok, QWicon::Information);
    }
    fillChapterCombo();
    // Step 1 lost its test above, so its mark must be worked out again here; after the click the
    // base class looks only at the current step, which is 0.
    markStep(1);
}

void assistantDlgNT::stepClicked(GkObject* sender) {
    const int tag = tagOf(sender);
    QWAppView& a = app();
    QWtest* t = a.test();
    switch (tag) {
        case kTagOdd:
        case kTagEven:
        case kTagAll:
            if (t != nullptr && !a.bank().currentQuestions().empty()) {
                // The tag itself is the argument, so renumbering the odd, even and all tags would
                // change what gets selected.
                t->selectChapterQuestions(tag);
                a.refreshInTestBox();
            }
            return;
        case kTagClear: {
            // The position is checked against both ends before it indexes chapterCounts; a chapter
            // with no selected questions is left alone.
            const int chapter = a.bank().currentChapterPosition();
            if (t != nullptr && chapter >= 0 && chapter < kMaxChapters &&
                t->chapterCounts[static_cast<size_t>(chapter)] > 0)
                t->unselect(kUnselectChapter, QWtest::Refresh::Views);
            return;
        }
        case kTagManual:
            if (a.bank().isOpen()) selectQdlog(a).run();
            // Brings the list back in line with the bank's current chapter, whatever was done in
            // the dialog.
            if (chapterCombo() != nullptr) gk::select(*chapterCombo(), a.bank().currentChapterPosition());
            return;
        case kTagHelp:
            showHelp(step(currentStep()).help);
            return;
        case kTagHelpA:
            showHelp(kStrOddEvenAllHelp);
            return;
        case kTagHelpC:
            showHelp(kStrManualSelectHelp);
            return;
        case kTagStep:
            break;
        default:
            return;
    }
    // Only the step button's tag gets this far; the other tags have returned above.
    switch (currentStep()) {
        case 0:
            openBankStep();
            break;
        case 1:
            // the command tells its own failures; test_ says what came of it
            static_cast<void>(a.mFileNewTest(nullptr));
            test_ = a.test();
            break;
        case 2:
            static_cast<void>(a.mSelAutoSelectQs(nullptr));  // the command tells its own failures
            break;
        case 3: {
            std::make_unique<headerDlog>(a)->run();
            break;
        }
        case 4: {
            const int before = a.testPrintings();
            static_cast<void>(a.mFilePrintTest(nullptr));  // the print command tells its own failures
            // A print counts only if the counter rose: 3 before and 4 after sets printed_, 3 and 3
            // does not. Once set it stays, so a later abandoned print does not undo the step.
            printed_ = printed_ || a.testPrintings() > before;
            break;
        }
        default:
            break;
    }
}
