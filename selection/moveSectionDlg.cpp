/*
 * Shows the sections as movable lines and, on OK, turns the lines' final order into a new section
 * order for the test. Each line's key is the section's index on opening, and the test is not
 * changed until OK.
 */
#include "selection/moveSectionDlg.h"

#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "selection/QWtest.h"

moveSectionDlg::moveSectionDlg(QWtest& test) : test_(&test) {
    if (!loadLayoutByName("moveSectionDlog", nullptr)) return;
    markLoaded();
    bindMoveControls("sectionToMoveTextBox");
    if (auto* ok = gkCast<GkPushButton>(findChildByName("okButton"))) {
        bindClick(ok, GkMember(&moveSectionDlg::okClicked));
        gk::setDefaultButton(*this, ok);
    }
    // Called here rather than in the base constructor, where a virtual call would not yet reach
    // this class's storedLines().
    refill();
}

std::vector<QWmoveList::Line> moveSectionDlg::storedLines() const {
    std::vector<QWmoveList::Line> lines;
    const QWtestHeader& h = test_->header();
    for (int s = 0; s < h.sectionCount && s < kMaxSections; ++s) lines.push_back({test_->getSectionTitle(s), s});
    return lines;
}

bool moveSectionDlg::okClicked(GkObject*) {
    // A line still held goes back first: no section is left out.
    model_.restoreHeld();
    if (model_.changed()) {
        // Position i holds the former index of the section now at i. If C of A, B, C moves to the
        // front, the keys are 2, 0, 1 and the entries C, A, B.
        const std::vector<int> old = model_.keys();
        const QWtestHeader& h = test_->header();
        std::vector<QWblockEntry> entries;
        // Copies the blocks, so reordering the header cannot disturb the entries being passed.
        for (int s : old) entries.push_back(h.blocks[s]);
        if (!test_->reorderSections(entries, old)) {
            endModal(0);
            return true;
        }
    }
    endModal(1);
    return true;
}
