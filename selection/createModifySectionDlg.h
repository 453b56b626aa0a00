// Create Section and Modify Section: a section's title and its new-page and
// print-in-order flags.  A title another section has is refused (message
// 480); a new section becomes the current one.
#pragma once

#include <string>

#include "dialogs/QWDialog.h"
#include "selection/QWtest.h"

class GkCheckBox;
class GkEditLine;

class createModifySectionDlg : public QWDialog {
public:
    static constexpr int kTitleLimit = 19;

    // Builds the dialog for a new section or the current one; loaded() is
    // false when the layout could not be read.
    createModifySectionDlg(QWtest& test, QWtest::Section which);

    bool okClicked(GkObject* sender);

private:
    // Whether a section other than the one being edited has this title.
    bool titleTaken(const std::string& title) const;

    QWtest* test_ = nullptr;
    QWtest::Section which_ = QWtest::Section::Current;
    QWblockEntry description_;
    GkEditLine* titleLine_ = nullptr;
    GkCheckBox* newPageBox_ = nullptr;
    GkCheckBox* inOrderBox_ = nullptr;
};
