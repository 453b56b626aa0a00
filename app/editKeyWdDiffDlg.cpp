/*
 * Edits a list of names in place and works out what happens to the numbers that refer to them. The
 * list box is the working copy, position_ is the entry being edited, and in add mode a placeholder
 * stands at that position. A command normally runs commitEntry(), then moves position_, then calls
 * refresh(), which sets up the controls again; deleting skips the commit. OK compares the box with
 * oldNames_ and fills names_ and the remap only if the user does not back out. The names vector is
 * held by reference and must outlive the dialog.
 */
#include "app/editKeyWdDiffDlg.h"

#include <algorithm>

#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

// Far enough past any name to select the rest of the line.
constexpr int kLineEnd = 256;

// Gives the first match or -1. With duplicate names the later ones could not be found, which is
// why computeChanges() refuses duplicates before it compares.
int indexOf(const std::vector<std::string>& list, const std::string& text) {
    auto it = std::find(list.begin(), list.end(), text);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace

editKeyWdDiffDlg::editKeyWdDiffDlg(int kind, std::vector<std::string>& names) : QWDialog(nullptr), names_(names) {
    if (!loadLayoutByName(std::string(QWgetString(kStrDiffLevelAndKeyWordDlog)), nullptr)) return;
    kindName_ = std::string(QWgetString(kStrKeyWordsListName + (kind == kDifficulties ? 1 : 0)));
    gk::setText(*this, QWfillPlaceholders(QWgetString(kStrEditListTitle), {kindName_, "", "", ""}));

    listBox_ = gkCast<GkListBox>(findChildByName("listBox"));
    usedBox_ = gkCast<GkTextBox>(findChildByName("hmUsedTextBox"));
    remainingBox_ = gkCast<GkTextBox>(findChildByName("hmRemainingTextBox"));
    nameLine_ = gkCast<GkEditBox>(findChildByName("keyWdDiffEditLine"));
    existingRadio_ = gkCast<GkRadioButton>(findChildByName("existingRadioBtn"));
    newRadio_ = gkCast<GkRadioButton>(findChildByName("newRadioBtn"));
    enterButton_ = gkCast<GkPushButton>(findChildByName("enterButton"));
    deleteButton_ = gkCast<GkPushButton>(findChildByName("deleteButton"));
    // A layout without its list or line cannot be used: not run, outcome 0.
    if (listBox_ == nullptr || nameLine_ == nullptr) return;
    bindChoice(listBox_, GkMember(&editKeyWdDiffDlg::entrySelected));
    nameLine_->setClient(this);
    nameLine_->changedCallback().set(GkMember(&editKeyWdDiffDlg::textChanged));
    bindClick(existingRadio_, GkMember(&editKeyWdDiffDlg::modeClicked));
    bindClick(newRadio_, GkMember(&editKeyWdDiffDlg::modeClicked));
    if (auto* ok = gkCast<GkPushButton>(findChildByName("okButton"))) {
        bindClick(ok, GkMember(&editKeyWdDiffDlg::okClicked));
        // Return enters a name; OK is clicked.
        gk::setDefaultButton(*ok, false);
    }
    bindClick(enterButton_, GkMember(&editKeyWdDiffDlg::enterClicked));
    bindClick(deleteButton_, GkMember(&editKeyWdDiffDlg::deleteClicked));
    if (enterButton_ != nullptr) gk::setDefaultButton(*this, enterButton_);

    // A list longer than the dialog holds (a damaged or foreign bank): the
    // names past the last one shown go back unchanged after the edited ones.
    const size_t shown = std::min<size_t>(names_.size(), kMaxNames);
    oldNames_.assign(names_.begin(), names_.begin() + static_cast<std::ptrdiff_t>(shown));
    beyond_.assign(names_.begin() + static_cast<std::ptrdiff_t>(shown), names_.end());
    gk::setEntries(*listBox_, oldNames_);
    position_ = 0;
    gk::select(*listBox_, 0);

    pending_ = remapped_ = namesChanged_ = false;
    mode_ = kNoMode;
    // An empty list has nothing to edit, so the dialog starts by adding at position 0.
    setMode(oldNames_.empty() ? kAdd : kExisting);
    refresh();
    markLoaded();
}

int editKeyWdDiffDlg::entryCount() const {
    return gk::entryCount(*listBox_);
}

// An unchanged mode returns at once and leaves the radio buttons alone. A caller that needs them
// set again first puts mode_ to kNoMode, as modeClicked() does.
void editKeyWdDiffDlg::setMode(int mode) {
    if (mode == mode_) return;
    mode_ = mode;
    if (existingRadio_ != nullptr) gk::setChecked(*existingRadio_, mode == kExisting ? 1 : 0);
    if (newRadio_ != nullptr) gk::setChecked(*newRadio_, mode == kAdd ? 1 : 0);
}

void editKeyWdDiffDlg::refresh() {
    // The line's own changes below are not typing.
    pending_ = true;
    // Taken before the placeholder goes in, so the used and remaining figures count real names.
    // This relies on commitEntry() or deleteClicked() having removed or replaced an earlier
    // placeholder; calling refresh() with one still in the list would add a second.
    const int count = entryCount();
    setControlDisabled(existingRadio_, count == 0);
    setControlDisabled(newRadio_, count >= kMaxNames);
    setControlDisabled(deleteButton_, count == 0);
    setControlDisabled(enterButton_, true);
    if (usedBox_ != nullptr) gk::setText(*usedBox_, std::to_string(count));
    if (remainingBox_ != nullptr) gk::setText(*remainingBox_, std::to_string(kMaxNames - count));

    if (mode_ == kExisting) {
        gk::select(*listBox_, position_);
        gk::setText(*nameLine_, position_ >= 0 && position_ < count ? gk::entryText(*listBox_, position_) : "");
    } else {
        gk::insertEntry(*listBox_, position_, kPlaceholder);
        gk::setText(*nameLine_, "");
    }
    gk::select(*listBox_, position_);
    const int end = static_cast<int>(controlText(nameLine_).size());
    gk::setFocus(*nameLine_);
    // An empty selection at the end of the text puts the caret behind the name.
    gk::selectText(*nameLine_, end, end);
    pending_ = false;
}

// pending_ means that the line holds typing not yet committed. The first change enables Enter;
// later ones find the flag set and do nothing.
bool editKeyWdDiffDlg::textChanged(GkObject*) {
    if (!pending_) {
        setControlDisabled(enterButton_, false);
        pending_ = true;
    }
    return true;
}

// Brings the list box in line with the entry line before position_ or the mode changes. It returns
// false, with the field selected, when the name is empty or too long, and the caller must then
// stay where it is. Without typing it succeeds, and in add mode it also takes the placeholder out.
bool editKeyWdDiffDlg::commitEntry() {
    if (pending_) {
        pending_ = false;
        setControlDisabled(enterButton_, true);
        const std::string text = controlText(nameLine_);
        if (text.empty()) {
            QWshowMessage(kMsgListNameEmpty, {}, QWbuttons::Ok, QWicon::Stop);
            selectField(nameLine_, 0, 0);
            return false;
        }
        const int length = static_cast<int>(text.size());
        if (length > kMaxNameLength) {
            QWshowMessage(kMsgListTextTooLong,
                          {std::to_string(kMaxNameLength), std::to_string(length - kMaxNameLength)}, QWbuttons::Ok,
                          QWicon::Stop);
            selectField(nameLine_, kMaxNameLength, kLineEnd);
            return false;
        }
        // Compared with the entry being edited: a click on another entry has
        // already moved the list's selection there.
        const std::string current =
            position_ >= 0 && position_ < entryCount() ? gk::entryText(*listBox_, position_) : std::string(kPlaceholder);
        if (text != current) {
            namesChanged_ = true;
            // Removing and inserting at the same position replaces the text without shifting the
            // other entries, whose positions become their numbers.
            gk::removeEntry(*listBox_, position_);
            gk::insertEntry(*listBox_, position_, text);
            gk::select(*listBox_, position_);
        }
        return true;
    }
    // Left in the list, the placeholder would be read by okClicked() as a name.
    if (mode_ == kAdd) gk::removeEntry(*listBox_, position_);
    return true;
}

// Picks the position for the next edit; refresh() must follow to show it. Adding goes on behind
// the name just entered, editing goes to the next name and from the last back to the first. A full
// list switches to editing and leaves position_ alone, and an empty one switches to adding at 0.
void editKeyWdDiffDlg::advance() {
    const int count = entryCount();
    if (count >= kMaxNames) {
        setMode(kExisting);
    } else if (count == 0) {
        setMode(kAdd);
        position_ = 0;
    } else if (mode_ == kAdd) {
        ++position_;
    } else {
        ++position_;
        if (position_ >= count) position_ = 0;
    }
}

bool editKeyWdDiffDlg::enterClicked(GkObject*) {
    // Return does nothing until something was typed.
    if (enterButton_ != nullptr && !enterButton_->enabled()) return true;
    if (commitEntry()) {
        advance();
        refresh();
    }
    return true;
}

bool editKeyWdDiffDlg::deleteClicked(GkObject*) {
    gk::removeEntry(*listBox_, position_);
    namesChanged_ = true;
    // Stepping back cancels the step in advance(), so the name that followed the deleted one
    // becomes current. With five names, deleting position 2 goes to 1 and back to 2; deleting
    // position 4 reaches 4 with four names left and wraps to 0. In add mode the placeholder is
    // what was removed, and refresh() puts it back.
    --position_;
    advance();
    refresh();
    return true;
}

bool editKeyWdDiffDlg::entrySelected(long index) {
    // Whatever was typed is dropped, as the placeholder was, before the
    // commit could see it.
    const bool placeholderGoes = mode_ == kAdd && !pending_;
    if (!commitEntry() || entryCount() == 0) return true;
    int i = static_cast<int>(index);
    // The placeholder above the clicked entry is gone: it moved up by one.
    if (placeholderGoes && i >= position_) --i;
    setMode(kExisting);
    // With the placeholder at 2, a click on entry 4 arrives here as 3, where that name now stands.
    // A click on a placeholder at 0 gives -1, which the clamp brings back to 0.
    position_ = std::clamp(i, 0, entryCount() - 1);
    refresh();
    return true;
}

bool editKeyWdDiffDlg::modeClicked(GkObject* sender) {
    const int value = sender == newRadio_ ? kAdd : kExisting;
    if (value == mode_) return true;
    if (!commitEntry()) {
        // The buttons show the mode that still holds.
        const int kept = mode_;
        mode_ = kNoMode;
        setMode(kept);
        return true;
    }
    mode_ = kNoMode;
    setMode(value);
    // Leaving add mode stays at the same position: the name just committed, or the one that moved
    // up into the placeholder's place. Going to add mode skips this, so advance() puts the
    // placeholder behind the current name.
    if (value == kExisting) --position_;
    advance();
    refresh();
    return true;
}

bool editKeyWdDiffDlg::okClicked(GkObject*) {
    if (!commitEntry()) return true;
    setMode(kExisting);
    editedNames_.clear();
    const int count = entryCount();
    for (int i = 0; i < count; ++i) editedNames_.push_back(gk::entryText(*listBox_, i));
    if (!computeChanges()) return true;
    // A pure reordering sets remapped_ but not namesChanged_, and the list must be written then
    // too.
    if (remapped_ || namesChanged_) {
        names_ = editedNames_;
        names_.insert(names_.end(), beyond_.begin(), beyond_.end());
        endModal(1);
        return true;
    }
    endModal(0);
    return true;
}

// Matches names by text and numbers them from 1. From A, B, C to A, C: B is deleted, so remap[2]
// is kNone, and C moves, so remap[3] is 2. From A, B to A, X: X is new and stands in B's place, so
// it counts as a rename and number 2 needs no remap.
editKeyWdDiffDlg::Changes editKeyWdDiffDlg::compare(const std::vector<std::string>& oldNames,
                                                    const std::vector<std::string>& newNames) {
    Changes c;
    const int o = static_cast<int>(std::min<size_t>(oldNames.size(), kMaxNames));
    const int m = static_cast<int>(newNames.size());
    for (int i = 0; i < o; ++i) {
        const int j = indexOf(newNames, oldNames[static_cast<size_t>(i)]);
        if (j >= 0 && j != i) {
            c.remap[i + 1] = static_cast<int16_t>(j + 1);
            c.remapped = true;
        } else if (j < 0) {
            if (i < m && indexOf(oldNames, newNames[static_cast<size_t>(i)]) < 0) {
                // Questions keep number i+1, which now carries the new name.
                ++c.renamed;
                c.namesChanged = true;
            } else {
                ++c.deleted;
                c.remap[i + 1] = QWnameRemap::kNone;
                c.remapped = true;
            }
        }
    }
    // Renames keep the length, so the new length is the old one less the deleted plus the added.
    // Three names becoming four with none deleted gives 4 - 3 + 0 = 1 added.
    c.added = m - o + c.deleted;
    if (m != o) c.namesChanged = true;
    return c;
}

bool editKeyWdDiffDlg::computeChanges() {
    const int m = static_cast<int>(editedNames_.size());
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            if (j != i && editedNames_[static_cast<size_t>(i)] == editedNames_[static_cast<size_t>(j)]) {
                QWshowMessage(kMsgListDuplicate, {editedNames_[static_cast<size_t>(i)]}, QWbuttons::Ok, QWicon::Stop);
                refresh();
                return false;
            }
    const Changes c = compare(oldNames_, editedNames_);
    remap_ = c.remap;
    remapped_ = c.remapped;
    // Replaces the flag set while editing: a name changed and then changed back counts as no
    // change, and OK ends with 0.
    namesChanged_ = c.namesChanged;
    // Names that merely changed places leave these three counts at 0 and are renumbered without a
    // question.
    if (c.renamed != 0 || c.added != 0 || c.deleted != 0) {
        const QWanswer a =
            QWshowMessage(kMsgListConfirmChanges,
                          {std::to_string(c.renamed), std::to_string(c.added), std::to_string(c.deleted), kindName_},
                          QWbuttons::OkCancel, QWicon::Question);
        if (a != kAnswerOk) return false;
    }
    return true;
}
