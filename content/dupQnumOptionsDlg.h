// The duplicate-number dialog of the tagged text import: an imported
// question's number is taken in its chapter; the user moves it to the first
// unused number, replaces the question that has it, or moves it to a number
// typed in.
#pragma once

#include <string>
#include <string_view>

#include "content/QWtextImportHost.h"
#include "dialogs/QWDialog.h"

class GkEditBox;
class GkRadioButton;

class dupQnumOptionsDlg : public QWDialog {
public:
    // Loads the layout (string 639), fills it for the question and selects
    // the option the question asks for.  loaded() is false, after message
    // 198, when the layout cannot be had.
    explicit dupQnumOptionsDlg(const QWduplicateQuestion& question);

    // Runs the dialog: true after OK with the answer filled, false after
    // Cancel (or without a layout).
    bool ask(QWduplicateAnswer& answer);

    // The layout's warning text with its first two "%d" replaced by the
    // numbers; any other "%" stays as it is.
    static std::string fillNumbers(std::string_view text, int first, int second);

    bool moveToUnusedClicked(GkObject* sender);
    bool replaceClicked(GkObject* sender);
    bool moveToNumberClicked(GkObject* sender);
    bool okPressedHere(GkObject* sender);

private:
    void select(QWduplicateOption option);

    GkRadioButton* buttons_[3] = {};
    GkEditBox* numberField_ = nullptr;
    QWduplicateAnswer answer_;
};
