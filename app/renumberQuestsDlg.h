// Renumber Questions: the current chapter's questions from a first number
// to the end of the chapter take consecutive new numbers from a chosen
// start; the open test and the editor follow them.
#pragma once

#include <string>

#include "bank/QWrenumberTable.h"
#include "dialogs/QWDialog.h"

class GkEditBox;
class QWAppView;

class renumberQuestsDlg : public QWDialog {
public:
    // Builds the dialog; run() gives 1 once the questions were renumbered.
    explicit renumberQuestsDlg(QWAppView& app);

    bool renumberClicked(GkObject* sender);

    // The renumbering of the questions from first on to consecutive numbers
    // from begin (exists[n]: question n is in the chapter).
    struct Plan {
        // The first question between begin and first that the new numbers
        // would run over, 0 when none (only when begin is below first).
        int overlap = 0;
        // How many questions from first on there are, and the number the
        // last of them would take; they fit when that is at most 400.
        int count = 0;
        int last = 0;
        QWrenumberTable table;
        bool fits() const { return overlap == 0 && last <= kHighestQuestion; }
    };
    static Plan plan(int first, int begin, const bool (&exists)[kRenumberEntries]);

private:
    // The bank could not renumber: its error is shown and every view shows
    // what the bank holds now; the test keeps its numbers.
    void renumberFailed();

    QWAppView& app_;
    GkEditBox* firstLine_ = nullptr;
    GkEditBox* beginLine_ = nullptr;
};
