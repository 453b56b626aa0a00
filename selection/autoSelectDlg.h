// Auto Select's second step: how many questions, of which types, key words
// and difficulty.  Calculate counts the candidates; Select draws them into
// the current section; Chapters goes back to the first step with every
// choice kept in the criteria.
#pragma once

#include <array>
#include <vector>

#include "dialogs/QWDialog.h"
#include "selection/QWautoSelect.h"

class GkCheckBox;
class GkComboBox;
class GkEditLine;
class GkGroup;
class GkPushButton;
class GkRadioButton;
class GkTextBox;
class QWtest;

class autoSelectDlg : public QWDialog {
public:
    // chapterSet: the chapters chosen in the first step; totals: their
    // per-type totals; criteria: the choices kept between the steps.
    autoSelectDlg(QWtest& test, const std::vector<QWautoRow>& chapterSet, const QWtypeTotals& totals,
                  QWautoCriteria& criteria);

    // Whether the dialog ended by going back to the chapters.
    bool wentBack() const { return back_; }

    bool keyWordsChosen(long index);
    bool clearAllClicked(GkObject* sender);
    bool difficultyClicked(GkObject* sender);
    bool selChapsClicked(GkObject* sender);
    bool calculateClicked(GkObject* sender);
    bool okClicked(GkObject* sender);
    bool cancelClicked(GkObject* sender);

private:
    void setUpKeyWords();
    void setUpDifficulty();
    void setUpTypes();
    void showKeyWordCount();
    // The criteria as the controls stand (the number as typed).
    QWautoCriteria criteriaFromControls() const;
    // Checks the number and takes the criteria; false after the message.
    bool checkCriteria(int32_t& requested, QWautoCriteria& criteria);
    void restoreChapter();

    QWtest& test_;
    QWautoCriteria& criteria_;
    QWtypeTotals totals_;
    std::vector<QWautoRow> rows_;
    int previousChapter_ = -1;
    bool back_ = false;
    bool keyWordsListed_ = false;
    GkEditLine* requestedLine_ = nullptr;
    std::array<GkCheckBox*, kQuestionTypes> typeBoxes_{};
    GkListBox* keyWords_ = nullptr;
    GkTextBox* keyWordCount_ = nullptr;
    GkPushButton* clearAllButton_ = nullptr;
    GkGroup* difficultyGroup_ = nullptr;
    std::array<GkRadioButton*, 4> difficultyButtons_{};
    GkComboBox* difficultyCombo_ = nullptr;
};
