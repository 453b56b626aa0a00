// Duplicate Chapter: the number and suffix a chapter of another bank takes
// in the open bank, when its own number is taken or the user asked for
// another one.  OK with a number and suffix the plan does not have yet
// hands them to the caller's entry.
#pragma once

#include "content/QWchapterPlan.h"
#include "dialogs/QWDialog.h"

class GkEditBox;
class QWAppView;

class duplicateChapsinImportDlg : public QWDialog {
public:
    // Builds the dialog; run() gives 1 once entry holds the chosen number
    // and suffix.  The number field starts at the plan's proposal.
    duplicateChapsinImportDlg(QWAppView& app, const QWchapterPlan& plan, const QWqBank& source, QWplanEntry& entry);

    bool okClicked(GkObject* sender);

private:
    const QWchapterPlan& plan_;
    QWplanEntry& entry_;
    GkEditBox* numberLine_ = nullptr;
    GkEditBox* suffixLine_ = nullptr;
};
