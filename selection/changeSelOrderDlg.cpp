/*
 * Lets the user reorder questions within a section of the open test. The constructor copies the
 * records grouped by section and lists the sections worth reordering. The shown section's records
 * become lines in model_, whose keys are indexes into the copy; applyShownSection carries a
 * changed line order back into it. That must happen before another section is shown or the dialog
 * closes, and the test itself gets the records on OK.
 */
#include "selection/changeSelOrderDlg.h"

#include <algorithm>
#include <cstdio>

#include "bank/QWqBank.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "selection/QWtest.h"

changeSelOrderDlg::changeSelOrderDlg(QWtest& test) : test_(&test) {
    if (!loadLayoutByName("changeSelOrderDlog", nullptr)) return;
    markLoaded();
    bindMoveControls("questToMoveTextBox");
    combo_ = gkCast<GkComboBox>(findChildByName("sectionComboBox"));
    bindChoice(combo_, GkMember(&changeSelOrderDlg::sectionChosen));
    if (auto* ok = gkCast<GkPushButton>(findChildByName("okButton"))) {
        bindClick(ok, GkMember(&changeSelOrderDlg::okClicked));
        gk::setDefaultButton(*this, ok);
    }

    const QWtestHeader& h = test_->header();
    copy_ = test_->listBySection();
    int chosen = 0;
    char text[128];
    for (int s = 0; s < h.sectionCount && s < kMaxSections; ++s) {
        // A section with fewer than two questions has no order to change.
        if (h.blocks[s].questionCount < 2) continue;
        // This is a place in listed_, not a section number. With counts 5, 1 and 3 and section 2
        // current, listed_ is {0, 2} and the choice is 1. If the current section isn't listed, the
        // first listed one is shown.
        if (s == h.currentSection) chosen = static_cast<int>(listed_.size());
        listed_.push_back(s);
        std::snprintf(text, sizeof text, "%s (has %d quests)", test_->getSectionTitle(s).c_str(),
                      h.blocks[s].questionCount);
        if (combo_ != nullptr) gk::addEntry(*combo_, text);
    }
    std::snprintf(text, sizeof text,
                  "Test contains %d Questions, Sections containing 2 or more Questions: %d, Total Sections: %d",
                  h.numberInUse, static_cast<int>(listed_.size()), h.sectionCount);
    if (auto* box = gkCast<GkTextBox>(findChildByName("questsInTestTextBox"))) gk::setText(*box, text);
    if (listed_.empty()) return;
    shown_ = listed_[static_cast<size_t>(chosen)];
    if (combo_ != nullptr) gk::select(*combo_, chosen);
    refill();
}

std::string changeSelOrderDlg::lineText(const std::string& chapterName, int number) {
    return "chap " + chapterName + " question " + std::to_string(number);
}

std::vector<QWmoveList::Line> changeSelOrderDlg::storedLines() const {
    std::vector<QWmoveList::Line> lines;
    if (shown_ < 0) return lines;
    QWqBank* bank = test_->bank();
    for (size_t i = 0; i < copy_.size(); ++i) {
        const QWselectionRecord& r = copy_[i];
        if (r.section != shown_) continue;
        // The record holds a chapter id, so its position is looked up for the name; an id the bank
        // doesn't have shows as "?".
        const int position = bank != nullptr ? bank->findChapter(static_cast<uint16_t>(r.chapterId)) : -1;
        const std::string name = position >= 0 ? std::string(bank->chapters()[static_cast<size_t>(position)].displayName)
                                               : std::string("?");
        lines.push_back({lineText(name, r.number), static_cast<int>(i)});
    }
    return lines;
}

void changeSelOrderDlg::applyShownSection() {
    model_.restoreHeld();
    if (!model_.changed() || shown_ < 0) return;
    // The section's records stand together in the copy, in the places its
    // lines were made from; they take those places in the lines' order.
    const std::vector<int> keys = model_.keys();
    // Sorting the keys gives the places the section occupies. Keys 5, 3, 4 give places 3, 4, 5, so
    // the record from 5 goes to 3, the one from 3 to 4 and the one from 4 to 5.
    std::vector<int> places = keys;
    std::sort(places.begin(), places.end());
    // The records are gathered first because writing straight into the copy would overwrite some
    // that are still to be moved.
    std::vector<QWselectionRecord> moved;
    for (int k : keys) moved.push_back(copy_[static_cast<size_t>(k)]);
    for (size_t i = 0; i < places.size(); ++i) copy_[static_cast<size_t>(places[i])] = moved[i];
    // The old keys name places from before the move, so the lines are rebuilt with keys that match
    // the new copy.
    model_.reset(storedLines());
}

bool changeSelOrderDlg::sectionChosen(long index) {
    if (index < 0 || index >= static_cast<long>(listed_.size())) return true;
    const int section = listed_[static_cast<size_t>(index)];
    if (section == shown_) return true;
    // Must run while shown_ still names the old section, since storedLines selects records by it.
    applyShownSection();
    shown_ = section;
    refill();
    return true;
}

bool changeSelOrderDlg::okClicked(GkObject*) {
    applyShownSection();
    // The dialog's result is 1 if the test accepts the reordered records and 0 if it doesn't.
    endModal(test_->setSelectionRecords(copy_) ? 1 : 0);
    return true;
}
