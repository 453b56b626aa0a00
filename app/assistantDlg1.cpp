/*
 * Runs the quick-start dialog, which offers a quick test, a quick bank or neither and reports the
 * choice through the value it ends with. The constructor fills the layout from string resources,
 * picks the default button by the entry it was given and loads the logo that paint draws later.
 * The three buttons share one handler, which stores the check box's choice before it closes the
 * dialog.
 */
#include "app/QWAppView.h"
#include "app/QWassistant.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "resources/GkBitMap.h"
#include "resources/GkButtons.h"
#include "resources/GkRscArchiver.h"
#include "resources/GkTextControls.h"
#include "resources/QWprogramResources.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

GK_DEFINE_CLASS(assistantDlg1, QWDialog)

namespace {

constexpr int kLogoLeft = 335, kLogoTop = 8;
// Entries of QWAppView::runAssistant.
constexpr int kEntryNewTest = 2, kEntryNewBank = 3;

std::string str(int id) {
    return std::string(QWgetString(id));
}

}  // namespace

assistantDlg1::assistantDlg1() = default;
assistantDlg1::~assistantDlg1() = default;

assistantDlg1::assistantDlg1(QWAppView& app, int entry) : QWDialog(&app), app_(&app) {
    // A failed load leaves before markLoaded, with the control pointers and the logo not yet
    // looked up.
    if (!loadLayoutByName(str(kStrAssistantDlog1), nullptr)) return;
    gk::setText(*this, str(kStrQuickStartTitle));
    if (auto* welcome = gkCast<GkTextBox>(findChildByName(str(kStrWelcomeToQW))))
        gk::setFont(*welcome, GkFont("Times New Roman", 16, GkFont::kBold));
    for (auto [box, text] :
         {std::pair{kStrQuickTestTB, kStrQuickTestText}, std::pair{kStrQuickBankTB, kStrQuickBankText},
          std::pair{kStrManualTB, kStrManualText}, std::pair{kStrNoWimpTB, kStrNoWimpText}})
        if (GkWindow* w = findChildByName(str(box))) gk::setText(*w, str(text));
    auto* test = gkCast<GkPushButton>(findChildByName(str(kStrQuickTestPB)));
    auto* bank = gkCast<GkPushButton>(findChildByName(str(kStrQuickBankPB)));
    auto* manual = gkCast<GkPushButton>(findChildByName(str(kStrManualPB)));
    for (GkPushButton* b : {test, bank, manual}) bindClick(b, GkMember(&assistantDlg1::buttonClicked));
    noWimp_ = gkCast<GkCheckBox>(findChildByName(str(kStrNoWimpCB)));
    if (noWimp_ != nullptr) gk::setChecked(*noWimp_, app.skipQuickStartOffer() ? 1 : 0);
    // The test button is the default unless the entry turns it off: entry 3 disables it and
    // prefers the bank button, while entry 2 only disables the bank button.
    GkPushButton* preferred = test;
    if (entry == kEntryNewTest && bank != nullptr) {
        gk::enable(*bank, false);
    } else if (entry == kEntryNewBank && test != nullptr) {
        gk::enable(*test, false);
        preferred = bank;
    }
    if (preferred != nullptr) gk::setDefaultButton(*this, preferred);
    GkRscArchiver ar;
    // The dialog works without its logo: if the file does not open, logo_ stays empty and paint
    // draws nothing.
    if (openResourceFile(ar, GkArchiver::kRead)) {
        logo_ = gkCast<GkBitMap>(ar.getResource(str(kStrQWlogoBM), &GkBitMap::staticClass()));
        ar.close();
    }
    markLoaded();
}

bool assistantDlg1::buttonClicked(GkObject* sender) {
    const bool checked = noWimp_ != nullptr && noWimp_->checked();
    // Compared with the app's present value, so that an unchanged box causes no write.
    if (checked != app_->skipQuickStartOffer()) {
        // A file that cannot be written keeps the old record; the choice
        // still holds for this run.
        static_cast<void>(QWwriteSkipQuickStart(checked));
        app_->setSkipQuickStartOffer(checked);
    }
    // The button is told by its control name, and the manual button or a null sender ends as
    // kAssistantNeither. The cast relies on this handler being bound to windows only.
    const std::string name = sender != nullptr ? static_cast<GkWindow*>(sender)->name() : std::string();
    endModal(name == str(kStrQuickTestPB)   ? kAssistantTest
             : name == str(kStrQuickBankPB) ? kAssistantBank
                                           : kAssistantNeither);
    return true;
}

bool assistantDlg1::paint(const GkRectangle&) {
    if (!logo_ || !logo_->hasImage()) return false;
    GkPort port;
    if (!port.openOn(*this)) return false;
    port.stretchBitmap(*logo_, GkRectangle::fromSize(kLogoLeft, kLogoTop, logo_->width(), logo_->height()));
    port.close();
    return true;
}
