/*
 * Edits one section's title and two flags in description_, a working copy the test fills on
 * opening and takes back on OK. The value of which_ decides whether that copy is stored as a new
 * section or over the current one, and whether the section's own title counts as taken. A refused
 * title keeps the dialog open with nothing stored.
 */
#include "selection/createModifySectionDlg.h"

#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"


namespace {


}  // namespace

createModifySectionDlg::createModifySectionDlg(QWtest& test, QWtest::Section which)
    : QWDialog(nullptr), test_(&test), which_(which) {
    if (!loadLayoutByName("createModifySectionDlog", nullptr)) return;
    markLoaded();
    titleLine_ = gkCast<GkEditLine>(findChildByName("sectionTitleEditLine"));
    newPageBox_ = gkCast<GkCheckBox>(findChildByName("sectOnNewPgCkBox"));
    inOrderBox_ = gkCast<GkCheckBox>(findChildByName("printSectInOrderCkBox"));
    if (auto* ok = gkCast<GkPushButton>(findChildByName("okButton"))) {
        bindClick(ok, GkMember(&createModifySectionDlg::okClicked));
        gk::setDefaultButton(*this, ok);
    }
    gk::setText(*this, QWgetString(which_ == QWtest::Section::New ? kStrCreateSectionTitle : kStrModifySectionTitle));
    // Loads the whole entry, not just the three fields shown, so whatever else it carries goes
    // back unchanged through storeSection().
    test_->getSectionInfo(description_, which_);
    if (titleLine_ != nullptr) {
        gk::setText(*titleLine_, description_.title.view());
        // The range of 256 is well beyond kTitleLimit, so the whole title is selected and typing
        // replaces it.
        gk::selectText(*titleLine_, 0, 256);
        gk::setFocus(*titleLine_);
    }
    if (newPageBox_ != nullptr) gk::setChecked(*newPageBox_, description_.newPage != 0 ? 1 : 0);
    if (inOrderBox_ != nullptr) gk::setChecked(*inOrderBox_, description_.printInOrder != 0 ? 1 : 0);
}

bool createModifySectionDlg::titleTaken(const std::string& title) const {
    const QWtestHeader& h = test_->header();
    for (int s = 0; s < h.sectionCount && s < kMaxSections; ++s) {
        // Skips the section being modified, so it may keep its title. With sections A and B and B
        // current, modifying accepts B and refuses A; creating refuses both.
        if (which_ == QWtest::Section::Current && s == h.currentSection) continue;
        if (h.blocks[s].title.view() == title) return true;
    }
    return false;
}

bool createModifySectionDlg::okClicked(GkObject*) {
    std::string title(description_.title.view());
    if (!checkTextLength(titleLine_, kTitleLimit, title)) return true;
    if (titleTaken(title)) {
        QWshowMessage(kMsgSectionNameTaken, {title}, QWbuttons::Ok, QWicon::Stop);
        selectField(titleLine_, 0, 256);
        return true;
    }
    // Copied into a string of its own because set() on the next line overwrites the title that the
    // later comparison needs.
    const std::string before(description_.title.view());
    description_.title.set(title);
    // Reached only after both title checks. A check box missing from the layout stores 0.
    description_.newPage = newPageBox_ != nullptr && newPageBox_->checked() ? 1 : 0;
    description_.printInOrder = inOrderBox_ != nullptr && inOrderBox_->checked() ? 1 : 0;
    test_->storeSection(description_, which_);
    // Only a changed title of the current section alters what the header window shows, so flag
    // changes alone do not retitle it.
    if (which_ == QWtest::Section::Current && title != before)
        test_->host().retitleHeaderWindow(QWtestHost::kSectionHeaderWindow);
    endModal(1);
    return true;
}
