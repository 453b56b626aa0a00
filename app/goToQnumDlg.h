// Go To Question: the question editor shows the chapter's first or last
// question, or the one whose number is typed.
#pragma once

#include "dialogs/QWDialog.h"

class GkEditBox;
class GkRadioButton;
class QWAppView;

class goToQnumDlg : public QWDialog {
public:
    static constexpr int kFirst = 0;
    static constexpr int kLast = 1;
    static constexpr int kNumber = 2;

    // Builds the dialog; run() gives 1 once the editor moved.
    explicit goToQnumDlg(QWAppView& app);

    // A radio button: the number line shows only for a typed number.
    bool choiceClicked(GkObject* sender);
    bool okClicked(GkObject* sender);

private:
    QWAppView& app_;
    GkEditBox* numberLine_ = nullptr;
    // The buttons in the order first, last, number: their values.
    GkRadioButton* choices_[3] = {};
};
