/*
 * Edits the bank's general layout record: margins, gaps, fonts, number prefix and suffix, and
 * several switches. The constructor copies the record into copy_ and shows it; the font buttons
 * and OK change that copy. Once the fields pass their checks, OK ends the dialog, carries a new
 * question font into the stored questions, stores the record if its encoded form differs, and
 * reloads open editors after a font replacement. The application is held by reference and must
 * outlive the dialog.
 */
#include "app/generalLayoutDlg.h"

#include <array>
#include <memory>
#include <string_view>

#include "app/QWAppView.h"
#include "app/QWeditView.h"
#include "app/QWlayoutFields.h"
#include "bank/QWqBank.h"
#include "content/QWfontReplacer.h"
#include "content/QWinsetPage.h"
#include "platform/gui/GkFontSelect.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

// These are string ids, which QWfindNamedControl() takes to find a control of the layout.
constexpr int kLeftMargin = kStrLeftMarginEditLine;
constexpr int kRightMargin = kStrRightMarginEditLine;
constexpr int kTopMargin = kStrTopMarginEditLine;
constexpr int kBottomMargin = kStrBottomMarginEditLine;
constexpr int kTwoColumns = kStrTwoColCkBox, kColumnGap = kStrColGapEditLine;
constexpr int kQuestionFontButton = kStrQuestFontSizeBtn;
constexpr int kQuestionFontSize = kStrQuestFontSizeTextBox;
constexpr int kQuestionFontName = kStrQuestFontNameTextBox;
constexpr int kFontScopeCombo = kStrChangeNewAllFontsComboBox;
constexpr int kNumberFontName = kStrPrefixFontNameTextBox;
constexpr int kNumberFontSize = kStrPrefixFontSizeTextBox;
constexpr int kNumberFontButton = kStrPrefixFontSizeBtn;
constexpr int kPrefix = kStrPrefixEditLine, kSuffix = kStrSuffixEditLine;
constexpr int kAnswerRequired = kStrAnsRequiredCkBox;
constexpr int kStoreDIB = kStrStoreDIBCkBox;
constexpr int kShowInvisibles = kStrShowInvisiblesCkBox;
constexpr int kStartCombo = kStrGoToQComboBox;
constexpr int kDefaultTab = kStrDefaultTabEditLine;
constexpr int kQuestionGap = kStrQuestGapEditLine;
constexpr int kShowLeftMargin = kStrShowLeftMarginCkBox;

// Limits in thousandths of an inch: 250 to 3500 stands for margins of 0.25 to 3.5 inches.
constexpr int kMarginMin = 250, kMarginMax = 3500;
constexpr int kColumnGapMax = 1000;
constexpr int kQuestionGapMax = 4000;
constexpr int kTabMax = 2000;

// The order matters: the constructor and okClicked() both take index 1 as starting at the last
// question.
const char* const kStartEntries[] = {"1st Question", "Last Question"};

// Keeps bold, italic and underline and drops other bits of the stored style. chooseFont() applies
// the same mask on the way back.
GkFont fontOf(const QWfixedText<64>& face, int16_t size, uint8_t style) {
    return GkFont(face.view(), size, style & (GkFont::kBold | GkFont::kItalic | GkFont::kUnderline));
}

void setCheck(GkWindow* w, bool on) {
    if (auto* box = gkCast<GkCheckBox>(w)) gk::setChecked(*box, on ? 1 : 0);
}

// A control that is missing or is no check box reads as 0, so OK stores that switch as off.
uint8_t checkOf(GkWindow* w) {
    auto* box = gkCast<GkCheckBox>(w);
    return box != nullptr && box->checked() ? 1 : 0;
}

// Encodes the header with the given layout put in its place. Two results built from the same
// header can differ only through their layouts, and just in what the encoding stores, which lets
// okClicked() compare two records without going field by field.
std::array<uint8_t, kBankHeaderSize> bytesWith(const QWbankHeader& header, const QWlayoutRecord& layout) {
    QWbankHeader h = header;
    h.layout = layout;
    std::array<uint8_t, kBankHeaderSize> bytes{};
    QWencodeBankHeader(h, bytes.data());
    return bytes;
}

// The replacement's view of the application.
class ReplaceHost : public QWfontReplaceHost {
public:
    // Forwards to the application through a reference, so it must not outlive it. okClicked()
    // keeps one on the stack while the replacer runs.
    explicit ReplaceHost(QWAppView& app) : app_(app) {}
    QWqBank& bank() override { return app_.bank(); }
    void goToChapter(int position, QWchapterRefresh refresh) override { app_.goToChapter(position, refresh); }
    std::unique_ptr<QWbankProgress> openProgress(std::string_view title, const char* buttonText) override {
        return app_.openProgress(title, buttonText);
    }

private:
    QWAppView& app_;
};

}  // namespace

generalLayoutDlg::generalLayoutDlg(QWAppView& app) : QWDialog(&app), app_(app) {
    // Edits gather in this copy, and the bank's record is not touched before setLayout() in
    // okClicked(). Leaving the dialog without OK therefore drops them, chosen fonts included.
    copy_ = app_.bank().header().layout;
    if (!loadLayoutByName(std::string(QWgetString(kStrGeneralLayoutDlog)), nullptr)) return;
    questionFont_ = fontOf(copy_.questionFont, copy_.questionFontSize, copy_.questionFontStyle);
    numberFont_ = fontOf(copy_.numberFont, copy_.numberFontSize, copy_.numberFontStyle);

    QWshowInches(QWfindNamedControl(*this, kLeftMargin), copy_.leftMargin);
    QWshowInches(QWfindNamedControl(*this, kRightMargin), copy_.rightMargin);
    QWshowInches(QWfindNamedControl(*this, kTopMargin), copy_.topMargin);
    QWshowInches(QWfindNamedControl(*this, kBottomMargin), copy_.bottomMargin);
    setCheck(QWfindNamedControl(*this, kTwoColumns), copy_.twoColumns != 0);
    QWshowInches(QWfindNamedControl(*this, kColumnGap), copy_.columnGap);
    bindClick(gkCast<GkPushButton>(QWfindNamedControl(*this, kQuestionFontButton)),
              GkMember(&generalLayoutDlg::questionFontClicked));
    if (auto* scope = gkCast<GkComboBox>(QWfindNamedControl(*this, kFontScopeCombo))) {
        // The scope box is set to its first entry and hidden; okClicked() does not read it and
        // decides about the stored questions from the face and size alone.
        gk::select(*scope, 0);
        gk::hide(*scope);
    }
    bindClick(gkCast<GkPushButton>(QWfindNamedControl(*this, kNumberFontButton)),
              GkMember(&generalLayoutDlg::numberFontClicked));
    if (GkWindow* w = QWfindNamedControl(*this, kPrefix)) gk::setText(*w, copy_.numberPrefix.view());
    if (GkWindow* w = QWfindNamedControl(*this, kSuffix)) gk::setText(*w, copy_.numberSuffix.view());
    setCheck(QWfindNamedControl(*this, kAnswerRequired), copy_.answerRequired != 0);
    setCheck(QWfindNamedControl(*this, kShowLeftMargin), copy_.showLeftMargin != 0);
    setCheck(QWfindNamedControl(*this, kStoreDIB), copy_.storeAsDIB != 0);
    if (GkWindow* w = QWfindNamedControl(*this, kShowInvisibles)) gk::hide(*w);
    if (auto* start = gkCast<GkComboBox>(QWfindNamedControl(*this, kStartCombo))) {
        gk::setEntries(*start, {kStartEntries[0], kStartEntries[1]});
        fitListHeight(start);
        gk::select(*start, copy_.startAtLastQuestion != 0 ? 1 : 0);
    }
    QWshowInches(QWfindNamedControl(*this, kDefaultTab), copy_.defaultTab);
    QWshowInches(QWfindNamedControl(*this, kQuestionGap), copy_.questionGap);

    if (auto* ok = gkCast<GkPushButton>(findChildByName("okButton"))) {
        bindClick(ok, GkMember(&generalLayoutDlg::okClicked));
        gk::setDefaultButton(*this, ok);
    }
    showFont(kQuestionFont);
    showFont(kNumberFont);
    markLoaded();
}

// Shows face and size only. A change of style alone alters the font and the record but neither of
// these two boxes.
void generalLayoutDlg::showFont(int which) {
    const GkFont& font = which == kQuestionFont ? questionFont_ : numberFont_;
    GkWindow* name = QWfindNamedControl(*this, which == kQuestionFont ? kQuestionFontName : kNumberFontName);
    GkWindow* size = QWfindNamedControl(*this, which == kQuestionFont ? kQuestionFontSize : kNumberFontSize);
    // The name in the dialog's own font: a box of one line cannot hold a
    // face of any size.
    if (name != nullptr) gk::setText(*name, font.faceName());
    if (size != nullptr) gk::setText(*size, std::to_string(font.pointSize()));
}

bool generalLayoutDlg::chooseFont(int which) {
    GkFont& font = which == kQuestionFont ? questionFont_ : numberFont_;
    // The font goes in as the current choice and comes back as the new one. On false the function
    // returns before copy_ or the boxes are touched.
    if (!GkFontSelect::choose(font, GkFontSelect::kScreenFonts, this)) return false;
    showFont(which);
    QWfixedText<64>& face = which == kQuestionFont ? copy_.questionFont : copy_.numberFont;
    int16_t& size = which == kQuestionFont ? copy_.questionFontSize : copy_.numberFontSize;
    uint8_t& style = which == kQuestionFont ? copy_.questionFontStyle : copy_.numberFontStyle;
    // Choosing the same face again leaves the stored name untouched.
    if (font.faceName() != face.view()) face.set(font.faceName());
    size = static_cast<int16_t>(font.pointSize());
    style = static_cast<uint8_t>(font.style() & (GkFont::kBold | GkFont::kItalic | GkFont::kUnderline));
    return true;
}

bool generalLayoutDlg::questionFontClicked(GkObject*) {
    chooseFont(kQuestionFont);
    return true;
}

bool generalLayoutDlg::numberFontClicked(GkObject*) {
    chooseFont(kNumberFont);
    return true;
}

bool generalLayoutDlg::okClicked(GkObject*) {
    // The first refused field ends the chain and the dialog stays open. Values accepted before it
    // may already be in copy_, which does no harm because the bank has not been given it, and the
    // next OK reads the fields again.
    if (!checkThousandthsShort(QWfindNamedControl(*this, kLeftMargin), copy_.leftMargin, kMarginMin, kMarginMax) ||
        !checkThousandthsShort(QWfindNamedControl(*this, kRightMargin), copy_.rightMargin, kMarginMin, kMarginMax) ||
        !checkThousandthsShort(QWfindNamedControl(*this, kTopMargin), copy_.topMargin, kMarginMin, kMarginMax) ||
        !checkThousandthsShort(QWfindNamedControl(*this, kBottomMargin), copy_.bottomMargin, kMarginMin,
                               kMarginMax) ||
        !checkThousandthsShort(QWfindNamedControl(*this, kColumnGap), copy_.columnGap, 0, kColumnGapMax) ||
        !checkThousandthsShort(QWfindNamedControl(*this, kQuestionGap), copy_.questionGap, 0, kQuestionGapMax) ||
        !checkThousandthsShort(QWfindNamedControl(*this, kDefaultTab), copy_.defaultTab, 0, kTabMax))
        return true;
    copy_.twoColumns = checkOf(QWfindNamedControl(*this, kTwoColumns));
    copy_.answerRequired = checkOf(QWfindNamedControl(*this, kAnswerRequired));
    copy_.showLeftMargin = checkOf(QWfindNamedControl(*this, kShowLeftMargin));
    copy_.storeAsDIB = checkOf(QWfindNamedControl(*this, kStoreDIB));
    // The box for this switch is hidden, so the record gets a fixed 0 whatever it held before.
    copy_.showInvisibles = 0;
    // Without the combo box the value copied from the bank stays, unlike the check boxes above,
    // which then read as 0.
    if (auto* start = gkCast<GkComboBox>(QWfindNamedControl(*this, kStartCombo)))
        copy_.startAtLastQuestion = gk::selection(*start) == 1 ? 1 : 0;
    // These can still refuse, so they must come before endModal(): a return here leaves the dialog
    // open.
    if (!QWreadLayoutText(*this, QWfindNamedControl(*this, kPrefix), copy_.numberPrefix) ||
        !QWreadLayoutText(*this, QWfindNamedControl(*this, kSuffix), copy_.numberSuffix))
        return true;
    // The work below still runs in this call after the dialog has been told to end. The outcome is
    // 0 although OK was accepted, so it cannot tell a caller that the layout changed.
    endModal(0);

    QWqBank& bank = app_.bank();
    const QWlayoutRecord& stored = bank.header().layout;
    // Only a new face or size is carried into the stored questions; a style
    // alone is the record's.
    const bool replace = copy_.questionFont.view() != stored.questionFont.view() ||
                         copy_.questionFontSize != stored.questionFontSize;
    // Going from 12 to 14 points runs the replacer; turning on bold alone, or choosing another
    // number font, does not. The old face and size come from the record still in the bank, so this
    // step precedes setLayout().
    if (replace) {
        ReplaceHost host(app_);
        QWfontReplacer replacer(host, QWquestionFont{stored.questionFont.str(), stored.questionFontSize},
                                QWquestionFont{copy_.questionFont.str(), copy_.questionFontSize});
        const QWfontReplacer::Outcome done = replacer.run();
        static_cast<void>(done);  // a failure was shown; what was stored stays
    }
    // An OK that changed nothing produces equal bytes, and neither the store nor layoutChanged()
    // is called.
    if (bytesWith(bank.header(), copy_) != bytesWith(bank.header(), stored)) {
        bank.setLayout(copy_);
        layoutChanged();
    }
    // The open editors (stored before the dialog opened) show their items
    // as the store now holds them, read under the new layout, so that a
    // later save does not bring the old font back.
    if (replace)
        for (int kind : {QWeditView::kQuestionEditor, QWeditView::kFigureEditor})
            if (QWeditView* editor = app_.editorWindow(kind)) editor->loadItem(kLoadReloadKeepFocus);
    return true;
}
