#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "app/QWAppView.h"
#include "app/QWassistant.h"
#include "app/QWquickWindow.h"
#include "app/QWwriteFailure.h"
#include "bank/QWbankMessages.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkFileSelect.h"
#include "platform/gui/GkFont.h"
#include "platform/gui/GkFontSelect.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "resources/GkButtons.h"
#include "resources/GkGroups.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "system/QWsysText.h"

GK_DEFINE_CLASS(assistantDlgNQ, assistantDlgParent)

namespace {

constexpr size_t kTextLimit = 79;
constexpr int kEditorDelay = 100;
constexpr int kMaxPointSize = 1638;

std::string newBankString(int id) {
    return std::string(QWgetString(id));
}

}  // namespace

assistantDlgNQ::assistantDlgNQ() = default;

assistantDlgNQ::assistantDlgNQ(QWAppView& app) : assistantDlgParent(app) {
    if (!load(kStrAssistantDlogNQ, kStrNewBankInstructions)) return;
    title_ = gkCast<GkEditLine>(named(kStrQbankNameEL));
    author_ = gkCast<GkEditLine>(named(kStrAuthorNameEL));
    chapters_ = gkCast<GkListBox>(named(kStrChaptersLB));
    types_ = gkCast<GkExclusiveGroup>(named(kStrQtypeEG));
    for (GkEditLine* line : {title_, author_}) {
        if (line == nullptr) continue;
        line->setClient(this);
        line->changedCallback().set(GkMember(&assistantDlgNQ::titleChanged));
    }
    if (GkWindow* w = named(kStrQbankNoteTB)) gk::setText(*w, newBankString(kStrBankTitleNote));
    if (GkWindow* w = named(kStrAuthorNoteTB)) gk::setText(*w, newBankString(kStrAuthorNote));
    button(kStrAuthorHelpPB, kTagHelpA);
    setStep(0, kStrTitleBankStepTitle, kStrTitleBankStepText, 0, 0, kStrBankTitleHelp,
            {kStrQbankNameTB, kStrQbankNameEL, kStrQbankNoteTB, kStrAuthorNameTB, kStrAuthorNameEL, kStrAuthorNoteTB,
             kStrAuthorHelpPB});
    // The first step has no step button: its help button stands under the
    // instructions, clear of the title and author fields.
    setStepButtonBelow(0, instructions());
    setStep(1, kStrSaveBankStepTitle, kStrSaveBankStepText, kStrSaveBankStepTextEnd, kStrSaveBankStepButton,
            kStrSaveBankStepHelp, {kStrGenericPB});
    setStep(2, kStrSetFontStepTitle, kStrSetFontStepText, kStrSetFontStepTextEnd, kStrSetFontStepButton,
            kStrSetFontStepHelp, {kStrGenericPB});
    setStep(3, kStrCreateChaptersStepTitle, kStrCreateChaptersStepText, kStrCreateChaptersStepTextEnd,
            kStrCreateChaptersStepButton, kStrCreateChaptersStepHelp, {kStrGenericPB, kStrChaptersLB});
    setStep(4, kStrCreateQuestionsStepTitle, kStrCreateQuestionsStepText, kStrCreateQuestionsStepTextEnd, 0,
            kStrCreateQuestionsStepHelp, {kStrGenericChapCB, kStrQtypeEG});
    // The first question type to make: the focus starts on the third button.
    if (types_ != nullptr && types_->members().size() > 2) setStepFocus(4, types_->members()[2]);
    fillChapterCombo();
    markLoaded();
}

QWqBank* assistantDlgNQ::newBank() const {
    QWqBank& bank = app().bank();
    return createdBank_ && bank.isOpen() ? &bank : nullptr;
}

void assistantDlgNQ::storeTitleAndAuthor() {
    // A bank that was open before keeps its own title and author.
    QWqBank* made = newBank();
    if (made == nullptr) return;
    QWqBank& bank = *made;
    std::string title = title_ != nullptr ? gk::text(*title_) : std::string();
    std::string author = author_ != nullptr ? gk::text(*author_) : std::string();
    title.resize(std::min(title.size(), kTextLimit));
    author.resize(std::min(author.size(), kTextLimit));
    if (title == bank.header().bankTitle.view() && author == bank.header().bankAuthor.view()) return;
    QWbankHeader edited = bank.header();
    edited.bankTitle.set(title);
    edited.bankAuthor.set(author);
    const QWbankResult changed = bank.changeHeader(edited);
    if (!changed.ok()) QWreportWriteFailure(changed.status);
}

bool assistantDlgNQ::titleChanged(GkObject*) {
    storeTitleAndAuthor();
    if (currentStep() == 0) {
        updateNextButton();
        updateStatus();
    }
    return true;
}

bool assistantDlgNQ::isStepDone(int k) {
    QWAppView& a = app();
    // Only the bank this window made counts, and only it takes the font,
    // the chapters and the first question type: a bank that was open before
    // stays as it was.
    QWqBank* made = newBank();
    switch (k) {
        case 0:
            return title_ != nullptr && !gk::text(*title_).empty();
        case 1:
            return made != nullptr;
        case 2:
            if (made != nullptr) a.setDefaultFont(made->header().layout);
            return true;
        case 3:
            return made != nullptr && made->chapterCount() > 0;
        case 4:
            return true;
        case kHeading:
            if (step(4).done != 0 && made != nullptr) {
                QWqBank& bank = *made;
                bank.setDefaultQuestionType(types_ != nullptr ? std::max(0, types_->current()) : 0);
                if (!bank.writeHeader()) QWreportWriteFailure(bank.statusWord());
                static_cast<void>(a.mWindSelectQs(nullptr));  // a menu handler's flag, not a status
                a.openQuestionEditorLater(kEditorDelay);
            }
            return false;
        default:
            return false;
    }
}

void assistantDlgNQ::updateStatus() {
    const QWqBank* made = newBank();
    const std::string none = newBankString(kStrNotSpecified);
    std::string title = title_ != nullptr ? gk::text(*title_) : std::string();
    std::string author = author_ != nullptr ? gk::text(*author_) : std::string();
    if (title.empty()) title = none;
    if (author.empty()) author = none;
    std::string file = none, font = newBankString(kStrUnknown);
    if (made != nullptr) {
        file = qwsys::pathToText(std::filesystem::path(made->dataPath()).filename().string());
        font = std::string(made->header().layout.questionFont.view()) + ", " +
               std::to_string(made->header().layout.questionFontSize);
    }
    const std::string text = QWfillPlaceholders(QWgetString(kStrNewBankStatus), {title, author, file, font}) +
                             std::to_string(made != nullptr ? made->chapterCount() : 0);
    if (GkWindow* status = named(kStrLeftStatusTB)) gk::setText(*status, text);
}

void assistantDlgNQ::saveBankStep() {
    QWAppView& a = app();
    // The name first: a chooser cancelled leaves the open bank open.
    std::string path;
    if (!GkFileSelect::choose(GkFileSelect::kSave, QWgetString(kStrNewBankChooserTitle), path, &a,
                              QWgetString(kStrBankFileFilter)))
        return;
    if (!a.closeTestAndBank(QWAppView::AfterClose::kNothing)) return;
    clearBankWasOpen();
    createdBank_ = false;
    QWqBank& bank = a.bank();
    bank.setDefaults();
    a.placeNewBankWindows();
    if (!bank.create(path)) {
        QWreportCreateFailure(bank);  // a declined replace says nothing
        return;
    }
    static_cast<void>(a.openBank(path));  // a refusal was shown by openBank
    // The title and author typed on the first step go into the new bank now,
    // and later changes to them too.
    createdBank_ = bank.isOpen();
    storeTitleAndAuthor();
    gk::bringToTop(*this);
}

int assistantDlgNQ::measuredPointSize(const GkFont& font) {
    GkPort port;
    if (!port.openOn(*this)) return 0;
    port.setFont(font);
    qwdraw::TextMetrics metrics;
    const int dpi = port.resolution();
    const bool measured = port.context() != nullptr && port.context()->getTextMetrics(&metrics) && dpi > 0;
    port.close();
    if (!measured) return 0;
    // The character height (the cell less its internal leading), in points.
    const int64_t pixels = int64_t{metrics.height} - metrics.internalLeading;
    return static_cast<int>((pixels * 72 + dpi / 2) / dpi);
}

void assistantDlgNQ::fontStep() {
    QWqBank* made = newBank();
    if (made == nullptr) return;
    QWqBank& bank = *made;
    QWlayoutRecord layout = bank.header().layout;
    GkFont font(layout.questionFont.view(), layout.questionFontSize, layout.questionFontStyle & 7);
    if (!GkFontSelect::choose(font, GkFontSelect::kScreenFonts, this)) return;
    layout.questionFont.set(font.faceName());
    // A chooser that gave no size leaves the font at the size it started
    // from: measured as the screen makes it (its default when the layout
    // held none), so the bank never keeps a size of 0.
    int points = font.pointSize();
    if (points <= 0) points = measuredPointSize(GkFont(font.faceName(), layout.questionFontSize, font.style()));
    if (points > 0) layout.questionFontSize = static_cast<int16_t>(std::min(points, kMaxPointSize));
    layout.questionFontStyle =
        static_cast<uint8_t>((font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0));
    bank.setLayout(layout);
    if (!bank.writeHeader()) QWreportWriteFailure(bank.statusWord());
}

void assistantDlgNQ::chapterStep() {
    QWAppView& a = app();
    if (newBank() == nullptr) return;
    static_cast<void>(a.mChapNew(nullptr));  // the command tells its own failures
    if (chapters_ != nullptr) {
        gk::clearEntries(*chapters_);
        for (const QWchapterEntry& chapter : a.bank().chapters()) gk::addEntry(*chapters_, QWchapterLine(chapter));
    }
    fillChapterCombo();
}

void assistantDlgNQ::stepClicked(GkObject* sender) {
    const int tag = tagOf(sender);
    if (tag == kTagHelp) return showHelp(step(currentStep()).help);
    if (tag == kTagHelpA) return showHelp(kStrBankTitleHelp);
    if (tag != kTagStep) return;
    switch (currentStep()) {
        case 1:
            saveBankStep();
            break;
        case 2:
            fontStep();
            break;
        case 3:
            chapterStep();
            break;
        default:
            break;
    }
}
