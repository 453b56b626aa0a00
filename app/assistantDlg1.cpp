#include "app/QWAppView.h"
#include "app/QWassistant.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "resources/GkBitMap.h"
#include "resources/GkButtons.h"
#include "resources/GkRscArchiver.h"
#include "resources/GkTextControls.h"
#include "resources/QWprogramResources.h"
#include "resources/QWstringTable.h"

GK_DEFINE_CLASS(assistantDlg1, QWDialog)

namespace {

constexpr int kStrLayout = 1152;
constexpr int kStrTitle = 1153;
constexpr int kStrWelcome = 1154;
constexpr int kStrTestButton = 1155, kStrTestText = 1156, kStrTestTextValue = 1157;
constexpr int kStrBankButton = 1158, kStrBankText = 1159, kStrBankTextValue = 1160;
constexpr int kStrManualButton = 1161, kStrManualText = 1162, kStrManualTextValue = 1163;
constexpr int kStrNoWimp = 1164, kStrNoWimpText = 1165, kStrNoWimpTextValue = 1166;
constexpr int kStrLogo = 1167;
constexpr int kLogoLeft = 335, kLogoTop = 8;
// Entries of QWAppView::runAssistant.
constexpr int kEntryNewTest = 2, kEntryNewBank = 3;

std::string str(int id) {
    return std::string(QWgetString(id));
}

}  // namespace

assistantDlg1::assistantDlg1() = default;
assistantDlg1::~assistantDlg1() = default;

assistantDlg1::assistantDlg1(QWAppView& app, int entry) : QWDialog(nullptr), app_(&app) {
    if (!loadLayoutByName(str(kStrLayout), nullptr)) return;
    gk::setText(*this, str(kStrTitle));
    if (auto* welcome = gkCast<GkTextBox>(findChildByName(str(kStrWelcome))))
        gk::setFont(*welcome, GkFont("Times New Roman", 16, GkFont::kBold));
    for (auto [box, text] :
         {std::pair{kStrTestText, kStrTestTextValue}, std::pair{kStrBankText, kStrBankTextValue},
          std::pair{kStrManualText, kStrManualTextValue}, std::pair{kStrNoWimpText, kStrNoWimpTextValue}})
        if (GkWindow* w = findChildByName(str(box))) gk::setText(*w, str(text));
    auto* test = gkCast<GkPushButton>(findChildByName(str(kStrTestButton)));
    auto* bank = gkCast<GkPushButton>(findChildByName(str(kStrBankButton)));
    auto* manual = gkCast<GkPushButton>(findChildByName(str(kStrManualButton)));
    for (GkPushButton* b : {test, bank, manual}) bindClick(b, GkMember(&assistantDlg1::buttonClicked));
    noWimp_ = gkCast<GkCheckBox>(findChildByName(str(kStrNoWimp)));
    if (noWimp_ != nullptr) gk::setChecked(*noWimp_, app.skipQuickStartOffer() ? 1 : 0);
    GkPushButton* preferred = test;
    if (entry == kEntryNewTest && bank != nullptr) {
        gk::enable(*bank, false);
    } else if (entry == kEntryNewBank && test != nullptr) {
        gk::enable(*test, false);
        preferred = bank;
    }
    if (preferred != nullptr) gk::setDefaultButton(*this, preferred);
    GkRscArchiver ar;
    if (openResourceFile(ar, GkArchiver::kRead)) {
        logo_ = gkCast<GkBitMap>(ar.getResource(str(kStrLogo), &GkBitMap::staticClass()));
        ar.close();
    }
    run();
}

bool assistantDlg1::buttonClicked(GkObject* sender) {
    const bool checked = noWimp_ != nullptr && noWimp_->checked();
    if (checked != app_->skipQuickStartOffer()) {
        // A file that cannot be written keeps the old record; the choice
        // still holds for this run.
        static_cast<void>(QWwriteSkipQuickStart(checked));
        app_->setSkipQuickStartOffer(checked);
    }
    const std::string name = sender != nullptr ? static_cast<GkWindow*>(sender)->name() : std::string();
    endModal(name == str(kStrTestButton)   ? kAssistantTest
             : name == str(kStrBankButton) ? kAssistantBank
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
