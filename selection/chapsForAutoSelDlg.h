// Auto Select's first step: the chapters to select from.  One line a chapter
// shows what it has available by question type; a chapter with nothing
// available cannot be chosen (message 401, once).  Whether the questions
// tied to a strongly linked figure count as candidates is chosen here, and
// the lines are counted again when it changes.
#pragma once

#include <vector>

#include "dialogs/QWDialog.h"
#include "selection/QWautoSelect.h"

class GkCheckBox;
class GkPushButton;
class GkTextBox;
class QWtest;

class chapsForAutoSelDlg : public QWDialog {
public:
    // chapterSet: the chapters chosen before (empty the first time); OK
    // replaces it with the chosen chapters and sets the per-type totals.
    // loaded() is false when the layout could not be read, or when no
    // chapter has anything available (message 400) and none was chosen.
    chapsForAutoSelDlg(QWtest& test, std::vector<QWautoRow>& chapterSet, QWtypeTotals& totals, bool useHardLinked);

    bool useHardLinked() const { return useHardLinked_; }
    const std::vector<QWautoRow>& rows() const { return rows_; }
    // The chapter positions of the chosen lines, in list order.
    std::vector<int> chosenChapters() const;

    bool linesChosen(long index);
    bool clearClicked(GkObject* sender);
    bool selectAllClicked(GkObject* sender);
    bool hardLinkedClicked(GkObject* sender);
    bool okClicked(GkObject* sender);

private:
    // The lines again, with these chapters chosen.
    void fillList(const std::vector<int>& chapters);
    // What the first opening chooses: the chapters chosen before, else the
    // current chapter when it has something available, else the first
    // that has.
    std::vector<int> preselection() const;
    void updateButtons();
    std::vector<QWautoRow> chosenRows() const;

    QWtest& test_;
    std::vector<QWautoRow>& chapterSet_;
    QWtypeTotals& totals_;
    bool useHardLinked_;
    bool refusalShown_ = false;
    std::vector<QWautoRow> rows_;
    int32_t total_ = 0;
    GkListBox* list_ = nullptr;
    GkTextBox* chosenBox_ = nullptr;
    GkTextBox* warning_ = nullptr;
    GkCheckBox* hardLinkedBox_ = nullptr;
    GkPushButton* okButton_ = nullptr;
    GkPushButton* clearButton_ = nullptr;
    GkPushButton* selectAllButton_ = nullptr;
};
