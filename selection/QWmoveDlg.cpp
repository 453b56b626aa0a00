/*
 * Turns the user's clicks into calls on the QWmoveList model and redraws the controls from it
 * after each change that succeeds, so the order lives in the model and not in the list box. A
 * derived dialog has to call bindMoveControls before refill, because showModel skips a list or
 * held-line box that is still null.
 */
#include "selection/QWmoveDlg.h"

#include <algorithm>
#include <string>

#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkGroups.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"

void QWmoveDlg::bindMoveControls(const char* heldBoxName) {
    list_ = gkCast<GkListBox>(findChildByName("listBox"));
    placeGroup_ = gkCast<GkGroup>(findChildByName("beforeAfterRadioBtnGrp"));
    heldBox_ = gkCast<GkTextBox>(findChildByName(heldBoxName));
    moveButton_ = gkCast<GkPushButton>(findChildByName("moveButton"));
    restoreButton_ = gkCast<GkPushButton>(findChildByName("restoreToListButton"));
    if (list_ != nullptr) {
        list_->setClient(this);
        list_->setPassesList(false);
        list_->doubleClickCallback().set(GkMember(&QWmoveDlg::lineDoubleClicked));
    }
    bindClick(moveButton_, GkMember(&QWmoveDlg::moveClicked));
    bindClick(restoreButton_, GkMember(&QWmoveDlg::restoreClicked));
    bindClick(gkCast<GkPushButton>(findChildByName("revertButton")), GkMember(&QWmoveDlg::revertClicked));
}

void QWmoveDlg::refill() {
    model_.reset(storedLines());
    showModel(-1);
}

// A chosen of -1, or one past the last line, selects nothing here.
void QWmoveDlg::showModel(int chosen) {
    if (list_ != nullptr) {
        std::vector<std::string> texts;
        for (const QWmoveList::Line& l : model_.lines()) texts.push_back(l.text);
        gk::setEntries(*list_, texts);
        if (chosen >= 0 && chosen < static_cast<int>(texts.size())) gk::select(*list_, chosen);
    }
    if (heldBox_ != nullptr) gk::setText(*heldBox_, model_.holding() ? model_.held().text : std::string());
    setControlDisabled(moveButton_, !model_.holding());
    setControlDisabled(restoreButton_, !model_.holding());
}

// While a line is held, index goes unused: moveClicked reads the chosen line from the list box
// itself.
bool QWmoveDlg::lineDoubleClicked(long index) {
    if (model_.holding()) return moveClicked(nullptr);
    if (model_.pickUp(static_cast<int>(index))) showModel(0);
    return true;
}

bool QWmoveDlg::moveClicked(GkObject*) {
    const int chosen = list_ != nullptr ? gk::selection(*list_) : -1;
    const bool after = placeGroup_ != nullptr && placeGroup_->current() == 1;
    const int size = static_cast<int>(model_.lines().size());
    // Must stay in step with QWmoveList::moveHeld, so that the moved line ends up chosen. With 4
    // lines left, chosen 2 and after give 3; no choice gives 4, the new last line.
    const int at = chosen < 0 ? size : std::min(chosen + (after ? 1 : 0), size);
    if (model_.moveHeld(chosen, after)) showModel(at);
    return true;
}

bool QWmoveDlg::restoreClicked(GkObject*) {
    // The selection is read before showModel refills the box.
    if (model_.restoreHeld()) showModel(list_ != nullptr ? gk::selection(*list_) : -1);
    return true;
}

bool QWmoveDlg::revertClicked(GkObject*) {
    refill();
    return true;
}
