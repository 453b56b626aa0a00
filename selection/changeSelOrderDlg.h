// Reorder Questions: the order of the selected questions inside each section
// of two or more.  The dialog works on a copy of the records grouped by
// section; the section chosen in the combo box shows one line a record
// ("chap 3.a question 12"), each line keeping its record's place in the
// copy.  Leaving a section, and OK, put its lines' order into the copy; OK
// stores the whole copy.
#pragma once

#include <string>
#include <vector>

#include "selection/QWmoveDlg.h"
#include "selection/QWtestHeader.h"

class GkComboBox;
class QWtest;

class changeSelOrderDlg : public QWmoveDlg {
public:
    explicit changeSelOrderDlg(QWtest& test);

    bool sectionChosen(long index);
    bool okClicked(GkObject* sender);

    // The line of a record: "chap NAME question N".
    static std::string lineText(const std::string& chapterName, int number);

protected:
    std::vector<QWmoveList::Line> storedLines() const override;

private:
    // Puts the shown section's lines' order into the copy (a held line
    // back first).
    void applyShownSection();

    QWtest* test_ = nullptr;
    GkComboBox* combo_ = nullptr;
    std::vector<QWselectionRecord> copy_;
    // The sections listed in the combo box, and the one shown.
    std::vector<int> listed_;
    int shown_ = -1;
};
