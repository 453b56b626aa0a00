// What Move Section and Reorder Questions share: a list whose lines are
// moved one at a time.  Double-clicking a line picks it up (it leaves the
// list and shows in the held-line box); Move puts it before or after the
// chosen line, as does double-clicking a line while one is held; Put Back
// returns it to where it was; Revert starts again from what is stored.
#pragma once

#include <vector>

#include "dialogs/QWDialog.h"
#include "selection/QWmoveList.h"

class GkGroup;
class GkListBox;
class GkPushButton;
class GkTextBox;

class QWmoveDlg : public QWDialog {
public:
    const QWmoveList& model() const { return model_; }

    bool lineDoubleClicked(long index);
    bool moveClicked(GkObject* sender);
    bool restoreClicked(GkObject* sender);
    bool revertClicked(GkObject* sender);

protected:
    QWmoveDlg() : QWDialog(nullptr) {}
    // Finds and binds the shared controls of the loaded layout.
    void bindMoveControls(const char* heldBoxName);
    // The lines as stored, which the list starts from and Revert returns to.
    virtual std::vector<QWmoveList::Line> storedLines() const = 0;
    // Starts the list again from storedLines(): nothing held or changed.
    void refill();
    // Shows the model's lines with line `chosen` chosen, the held line and
    // the buttons that go with it.
    void showModel(int chosen);

    QWmoveList model_;
    GkListBox* list_ = nullptr;

private:
    GkGroup* placeGroup_ = nullptr;
    GkTextBox* heldBox_ = nullptr;
    GkPushButton* moveButton_ = nullptr;
    GkPushButton* restoreButton_ = nullptr;
};
