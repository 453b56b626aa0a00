/*
 * Lets the user type a new width and height for the editor's current picture. The editor holds
 * scales in thousandths, while the fields show percent, so values are multiplied by 100 on the way
 * in and divided by 100 on the way out. Nothing reaches the editor until both fields have passed
 * their range check.
 */
#include "app/scaleGraphicDlg.h"

#include <string>

#include "app/QWeditView.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "resources/QWfieldText.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

// A scale in thousandths times 100 is its percent in thousandths: 1000 is
// 100.0 percent.
constexpr int32_t kPercentFactor = 100;

std::string scaleString(int id) { return std::string(QWgetString(id)); }

}  // namespace

scaleGraphicDlg::scaleGraphicDlg(QWeditView& editor) : QWDialog(nullptr), editor_(editor) {
    if (!loadLayoutByName(scaleString(kStrScaleGraphicDlog), nullptr)) return;
    widthLine_ = gkCast<GkEditBox>(findChildByName(scaleString(kStrWeditLine)));
    heightLine_ = gkCast<GkEditBox>(findChildByName(scaleString(kStrHeditLine)));
    // The starting values mean full size, 100.0 percent. A scale of 755 is shown as 755 * 100 =
    // 75500 thousandths, which is 75.5 percent.
    int16_t x = 1000, y = 1000;
    editor_.getGraphicScale(x, y);
    if (widthLine_ != nullptr) gk::setText(*widthLine_, QWformatThousandths(x * kPercentFactor, 3));
    if (heightLine_ != nullptr) gk::setText(*heightLine_, QWformatThousandths(y * kPercentFactor, 3));
    if (auto* ok = gkCast<GkPushButton>(findChildByName(scaleString(kStrOkButton)))) {
        bindClick(ok, GkMember(&scaleGraphicDlg::okClicked));
        gk::setDefaultButton(*this, ok);
    }
    if (widthLine_ != nullptr) gk::setFocus(*widthLine_);
    markLoaded();
}

bool scaleGraphicDlg::okClicked(GkObject*) {
    int32_t width = 0, height = 0;
    // A rejected field returns with the dialog still open. The limits also make the later
    // narrowing fit: 10000 to 800000 divided by 100 gives 100 to 8000, well inside 16 bits.
    if (!checkThousandths(widthLine_, width, kLowest, kHighest, 1)) return true;
    if (!checkThousandths(heightLine_, height, kLowest, kHighest, 1)) return true;
    endModal(1);
    // Set even when unchanged: the item counts as changed.
    editor_.setGraphicScale(static_cast<int16_t>(width / kPercentFactor), static_cast<int16_t>(height / kPercentFactor));
    return true;
}
