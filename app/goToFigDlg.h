// Go To Figure: the figure editor shows the chapter's first or last figure,
// or the one whose letter is typed (a-z for 1-26, A-Z for 27-52).
#pragma once

#include <string>

#include "dialogs/QWDialog.h"

class GkEditBox;
class GkRadioButton;
class QWAppView;

class goToFigDlg : public QWDialog {
public:
    static constexpr int kFirst = 0;
    static constexpr int kLast = 1;
    static constexpr int kLetter = 2;

    // Builds the dialog; run() gives 1 once the editor moved.
    explicit goToFigDlg(QWAppView& app);

    bool choiceClicked(GkObject* sender);
    bool okClicked(GkObject* sender);

    // The figure number a letter stands for: 'a'..'z' give 1-26, any other
    // character c gives c - 'A' + 27 (so 'A'..'Z' give 27-52 and the signs
    // between 'Z' and 'a' numbers above 52).
    static int figureNumberOf(char letter);

private:
    QWAppView& app_;
    GkEditBox* letterLine_ = nullptr;
    GkRadioButton* choices_[3] = {};
};
