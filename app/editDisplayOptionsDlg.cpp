/*
 * Edits the highlight colour and the two bar settings kept in the bank's header. The constructor
 * reads them into the controls and color_, the colour button changes color_ alone, and OK compares
 * the result with the header as it stands then. What differs is written in one header change,
 * after which the views that depend on it are refreshed. Cancel ends with 0 and touches neither
 * bank nor views.
 */
#include "app/editDisplayOptionsDlg.h"

#include <string>

#include "app/QWAppView.h"
#include "app/QWwriteFailure.h"
#include "bank/QWqBank.h"
#include "dialogs/QWcolorPicker.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "resources/GkButtons.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"
#include "selection/QWtocView.h"

namespace {


std::string nameOf(int id) { return std::string(QWgetString(id)); }

}  // namespace

editDisplayOptionsDlg::editDisplayOptionsDlg(QWAppView& app) : QWDialog(&app), app_(app) {
    if (!loadLayoutByName(nameOf(kStrEditDisplayOptionsDlog), nullptr)) return;
    const QWbankHeader& h = app_.bank().header();
    toolBarBox_ = gkCast<GkCheckBox>(findChildByName(nameOf(kStrShowToolBarCkBox)));
    statusBarBox_ = gkCast<GkCheckBox>(findChildByName(nameOf(kStrShowStatusBarCkBox)));
    if (toolBarBox_ != nullptr) {
        gk::setChecked(*toolBarBox_, h.showToolBar != 0 ? 1 : 0);
        bindClick(toolBarBox_, GkMember(&editDisplayOptionsDlg::toolBarClicked));
    }
    if (statusBarBox_ != nullptr) gk::setChecked(*statusBarBox_, h.showStatusBar != 0 ? 1 : 0);
    color_ = static_cast<uint32_t>(h.highlightColor);
    if (auto* button = gkCast<GkPushButton>(findChildByName(nameOf(kStrChapHiliteButton)))) {
        bindClick(button, GkMember(&editDisplayOptionsDlg::colorClicked));
        const GkRectangle r = gk::frame(*button);
        // The swatch has no control of its own: it is a rectangle just right of the button, half
        // as wide and equally high. A button at left 10 and 80 wide puts it at 92, 40 wide.
        swatch_ = GkRectangle::fromSize(r.left + r.width() + 2, r.top, r.width() / 2, r.height());
    }
    bindClick(gkCast<GkPushButton>(findChildByName(nameOf(kStrCancelButton))),
              GkMember(&editDisplayOptionsDlg::cancelClicked));
    if (auto* ok = gkCast<GkPushButton>(findChildByName(nameOf(kStrOkButton)))) {
        bindClick(ok, GkMember(&editDisplayOptionsDlg::okClicked));
        gk::setDefaultButton(*this, ok);
    }
    markLoaded();
}

bool editDisplayOptionsDlg::paint(const GkRectangle&) {
    GkPort port;
    if (!port.openOn(*this)) return false;
    port.setBrush(GkBrush{color_});
    port.rectangle(swatch_);
    port.close();
    return true;
}

bool editDisplayOptionsDlg::colorClicked(GkObject*) {
    // color_ moves only when the picker returns true, so a dismissed picker keeps the earlier
    // choice.
    uint32_t chosen = color_;
    if (pickColor(this, &color_, &chosen, std::string(QWgetString(kStrSelectColorTitle)))) {
        color_ = chosen;
        // paint() draws the swatch on the dialog itself, so the dialog has to be invalidated for
        // the new colour to appear.
        gk::invalidate(*this);
    }
    return true;
}

bool editDisplayOptionsDlg::toolBarClicked(GkObject*) { return true; }

bool editDisplayOptionsDlg::cancelClicked(GkObject*) {
    endModal(0);
    return true;
}

bool editDisplayOptionsDlg::okClicked(GkObject*) {
    QWqBank& bank = app_.bank();
    // The edits go into a copy of the whole header, so its other fields are passed back to
    // changeHeader() as they were.
    QWbankHeader h = bank.header();
    const bool colorChanged = color_ != static_cast<uint32_t>(h.highlightColor);
    const uint8_t toolBar = toolBarBox_ != nullptr && toolBarBox_->checked() ? 1 : 0;
    const uint8_t statusBar = statusBarBox_ != nullptr && statusBarBox_->checked() ? 1 : 0;
    // Both sides are reduced to true or false first: a stored 5 and a ticked box count as equal
    // and cause no write.
    const bool barsChanged = (toolBar != 0) != (h.showToolBar != 0) || (statusBar != 0) != (h.showStatusBar != 0);
    if (colorChanged) h.highlightColor = static_cast<int32_t>(color_);
    if (barsChanged) {
        h.showToolBar = toolBar;
        h.showStatusBar = statusBar;
    }
    // The settings hold for this session even when the bank cannot keep them.
    if (colorChanged || barsChanged) {
        const QWbankResult changed = bank.changeHeader(h);
        if (!changed.ok()) QWreportWriteFailure(changed.status);
    }
    if (colorChanged) {
        // The contents window and the test may be absent; the colour then needs no refresh there.
        if (QWtocView* toc = app_.tocWindow()) gk::invalidate(*toc);
        if (QWtest* test = app_.test()) {
            test->setOtherSectionColor();
            app_.reloadChapterGrid();
        }
    }
    if (barsChanged) app_.applyBarSettings(0);
    endModal(1);
    return true;
}
