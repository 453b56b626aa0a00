// Delete Section: one section, chosen from the test's sections (the current
// one first), is deleted with its questions' selection.
#pragma once

#include "dialogs/QWDialog.h"

class GkComboBox;
class QWtest;

class deleteSectionDlg : public QWDialog {
public:
    explicit deleteSectionDlg(QWtest& test);

    bool okClicked(GkObject* sender);

private:
    QWtest* test_ = nullptr;
    GkComboBox* combo_ = nullptr;
};
