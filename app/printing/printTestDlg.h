// The Print Test dialog: the open test's 15 printed versions (which print,
// their order, numbering, page numbers, answers, key and answer sheet) and
// the test-wide print options.  It ends with outcome 0 (cancelled), 4
// (preview) or 5 (print); the print job takes the outcome as its mode.
// Print and Preview store the versions into the test first.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/QWDialog.h"
#include "selection/QWtestHeader.h"

class GkCheckBox;
class GkComboBox;
class GkEditLine;
class GkListBox;
class GkPushButton;
class GkRadioButton;
class GkTextBox;
class QWappContext;
class QWtest;

// The scramble seed of a version set up from another, drawn from the tick
// count T: (T * 1753 + 1941) mod 17627 in 32-bit arithmetic (the remainder
// with the sign of the dividend); never 0, which means "not scrambled".
int16_t QWdrawVersionSeed(uint32_t ticks);
// A new scramble seed taken from the tick count: its low 16 bits, never 0.
int16_t QWtickSeed(uint32_t ticks);

class printTestDlg : public QWDialog {
    GK_CLASS(printTestDlg)
public:
    static constexpr int kMaxNumber = 500;  // first question and first page numbers

    // For the class registry: an empty dialog.
    printTestDlg() = default;
    // Builds the dialog on the open test; loaded() is false (outcome 0)
    // when the layout could not be read or no test is open.
    printTestDlg(QWappContext& app, GkWindow* parent);

    const QWversionRecord& version(int i) const { return versions_[i]; }
    int current() const { return current_; }
    int lastSaved() const { return lastSaved_; }
    int selectedCount() const { return selectedCount_; }

    // Puts version current into the controls (a version never set up is
    // set up from the last one saved first).
    void showVersion();
    // Checks the fields and stores them into version current; false (the
    // field selected, nothing stored) when one is refused.
    bool saveVersion();
    void fillVersionList();
    void updateVersionLine(int v);
    std::string versionLineText(int v) const;
    void updateButtons();

    // ---- handlers ----
    bool answerKeyClicked(GkObject* sender);
    bool answerSheetClicked(GkObject* sender);
    bool orderClicked(GkObject* sender);
    bool selectClicked(GkObject* sender);
    bool versionChosen(long index);
    bool versionToggled(long index);
    bool previewPressed(GkObject* sender);
    bool printPressed(GkObject* sender);

private:
    template <class T>
    T* control(int stringId);
    void bindControls();
    // Shows or hides the start field and the same-order box for the kind.
    void showOrderFields(int kind, int16_t orderSeed);
    void enableDependants();
    void toggleSelected();
    // Whether regrouping the sections by type would replace any: several
    // sections, or one with a header item or a title of its own.
    bool sectionsWouldBeReplaced() const;
    bool close(int outcome);

    QWtest* test_ = nullptr;
    QWversionRecord versions_[kTestVersionCount];
    int current_ = 0;
    int lastSaved_ = -1;
    int selectedCount_ = 0;

    GkListBox* list_ = nullptr;
    GkCheckBox* selectBox_ = nullptr;
    GkRadioButton* orderButtons_[3] = {};
    GkEditLine* startLine_ = nullptr;
    GkTextBox* startText_ = nullptr;
    GkCheckBox* sameOrderBox_ = nullptr;
    GkEditLine* firstQuestionLine_ = nullptr;
    GkEditLine* firstPageLine_ = nullptr;
    GkComboBox* pageNumberCombo_ = nullptr;
    GkComboBox* answerCombo_ = nullptr;
    GkCheckBox* keyBox_ = nullptr;
    GkCheckBox* explanationsBox_ = nullptr;
    GkCheckBox* keyHeadersBox_ = nullptr;
    GkCheckBox* examNumbersBox_ = nullptr;
    GkCheckBox* sheetBox_ = nullptr;
    GkCheckBox* sheetHeadersBox_ = nullptr;
    GkCheckBox* chapterTagsBox_ = nullptr;
    GkCheckBox* scrambleBox_ = nullptr;
    GkCheckBox* statisticsBox_ = nullptr;
    GkCheckBox* autoSectionsBox_ = nullptr;
    GkTextBox* selectedText_ = nullptr;
    GkPushButton* printButton_ = nullptr;
    GkPushButton* previewButton_ = nullptr;
};
