/*
 * Offers the test's sections in a combo box and deletes the chosen one on OK. The dialog's result
 * is 1 only when the test reports the deletion done.
 */
#include "selection/deleteSectionDlg.h"

#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "selection/QWtest.h"


deleteSectionDlg::deleteSectionDlg(QWtest& test) : QWDialog(nullptr), test_(&test) {
    if (!loadLayoutByName("deleteSectionDlog", nullptr)) return;
    markLoaded();
    combo_ = gkCast<GkComboBox>(findChildByName("comboBox"));
    if (auto* ok = gkCast<GkPushButton>(findChildByName("okButton"))) {
        bindClick(ok, GkMember(&deleteSectionDlg::okClicked));
        gk::setDefaultButton(*this, ok);
    }
    if (combo_ == nullptr) return;
    const QWtestHeader& h = test_->header();
    // Entries go in by section index without gaps, so the combo box's selection can be passed to
    // deleteSection() as it stands.
    for (int s = 0; s < h.sectionCount && s < kMaxSections; ++s) gk::addEntry(*combo_, test_->getSectionTitle(s));
    gk::select(*combo_, h.currentSection);
}

bool deleteSectionDlg::okClicked(GkObject*) {
    // Without a combo box this is -1, and deleteSection() is then not called.
    const int chosen = combo_ != nullptr ? gk::selection(*combo_) : -1;
    // The only section cannot go: the dialog then ends as cancelled.
    endModal(chosen >= 0 && test_->deleteSection(chosen) ? 1 : 0);
    return true;
}
