// Delete Section: one section, chosen from the test's sections (the current
// one first), is deleted with its questions' selection.
#pragma once

#include "dialogs/QWDialog.h"

class GkComboBox;
class QWtest;

class deleteSectionDlg : public QWDialog {
public:
    explicit deleteSectionDlg(QWtest& test);

    bool loaded() const { return loaded_; }
    bool okClicked(GkObject* sender);

private:
    QWtest* test_ = nullptr;
    bool loaded_ = false;
    GkComboBox* combo_ = nullptr;
};
