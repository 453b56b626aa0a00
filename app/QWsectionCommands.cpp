// The Test menu's section dialogs and the Selection menu's Reorder
// Questions.  Each runs only where its menu item would be enabled (an open
// test, and for Create fewer than 16 sections, for Delete and Move more
// than one, for Reorder a section of two or more questions).
#include "app/QWAppView.h"
#include "resources/GkNamedCallback.h"
#include "selection/QWtest.h"
#include "selection/changeSelOrderDlg.h"
#include "selection/createModifySectionDlg.h"
#include "selection/deleteSectionDlg.h"
#include "selection/moveSectionDlg.h"

namespace {

const GkNamedCallback gCreate("QWAppView", "mTestCreateSection", GkMember(&QWAppView::mTestCreateSection));
const GkNamedCallback gModify("QWAppView", "mTestModifySection", GkMember(&QWAppView::mTestModifySection));
const GkNamedCallback gDelete("QWAppView", "mTestDeleteSection", GkMember(&QWAppView::mTestDeleteSection));
const GkNamedCallback gMove("QWAppView", "mTestMoveSection", GkMember(&QWAppView::mTestMoveSection));
const GkNamedCallback gReorder("QWAppView", "mSelReorderQs", GkMember(&QWAppView::mSelReorderQs));

bool someSectionHasTwo(const QWtest& t) {
    for (int s = 0; s < t.header().sectionCount && s < kMaxSections; ++s)
        if (t.header().blocks[s].questionCount > 1) return true;
    return false;
}

}  // namespace

bool QWAppView::mTestCreateSection(GkObject*) {
    QWtest* t = test();
    if (t == nullptr || !bank_.isOpen() || t->header().sectionCount >= kMaxSections) return true;
    if (!commitEditors(kCommitSectionHeader)) return true;
    createModifySectionDlg dialog(*t, QWtest::Section::New);
    if (dialog.loaded()) dialog.run();
    return true;
}

bool QWAppView::mTestModifySection(GkObject*) {
    QWtest* t = test();
    if (t == nullptr || !bank_.isOpen()) return true;
    if (!commitEditors(kCommitSectionHeader)) return true;
    createModifySectionDlg dialog(*t, QWtest::Section::Current);
    if (dialog.loaded()) dialog.run();
    return true;
}

bool QWAppView::mTestDeleteSection(GkObject*) {
    QWtest* t = test();
    if (t == nullptr || !bank_.isOpen() || t->header().sectionCount <= 1) return true;
    if (!commitEditors(kCommitSectionHeader)) return true;
    deleteSectionDlg dialog(*t);
    if (dialog.loaded() && dialog.run() == 1) reloadChapterGrid();
    return true;
}

bool QWAppView::mTestMoveSection(GkObject*) {
    QWtest* t = test();
    if (t == nullptr || !bank_.isOpen() || t->header().sectionCount <= 1) return true;
    if (!commitEditors(kCommitSectionHeader)) return true;
    moveSectionDlg dialog(*t);
    // The current section kept its section but perhaps not its index: the
    // section header editor follows it.
    if (dialog.loaded() && dialog.run() == 1) reloadHeaderWindow(kSectionHeaderWindow, t->header().currentSection);
    return true;
}

bool QWAppView::mSelReorderQs(GkObject*) {
    QWtest* t = test();
    if (t == nullptr || !bank_.isOpen() || !someSectionHasTwo(*t)) return true;
    changeSelOrderDlg dialog(*t);
    if (dialog.loaded()) dialog.run();
    return true;
}
