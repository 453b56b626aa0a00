// The Print Question Bank dialog: which chapters print, with or without
// answers, where the figures go, the information lines, and the header and
// footer lines with their macros.  It edits the print job's bank settings
// and ends with outcome 0 (cancelled), 4 (preview) or 5 (print).
#pragma once

#include "dialogs/QWDialog.h"

class GkCheckBox;
class GkComboBox;
class GkEditLine;
class GkPushButton;
class GkRadioButton;
class QWappContext;
class QWqBank;
struct QWbankPrintSettings;

class printQbankDlg : public QWDialog {
    GK_CLASS(printQbankDlg)
public:
    static constexpr int kMaxStartPage = 9000;

    // For the class registry: an empty dialog.
    printQbankDlg() = default;
    // Builds the dialog on the open bank for the settings (kept by the
    // job); loaded() is false (outcome 0) when the layout could not be read.
    printQbankDlg(QWappContext& app, QWbankPrintSettings& settings, GkWindow* parent);


    // Checks the fields in order and stores them; false (that field
    // selected) at the first one refused.
    bool saveSettings();
    bool checkHeaderFooter(GkEditLine* line, char* text);

    // ---- handlers ----
    bool rangeClicked(GkObject* sender);
    bool insertMacro(long index);
    bool previewPressed(GkObject* sender);
    bool printPressed(GkObject* sender);

private:
    void showRange(bool range);

    QWbankPrintSettings* settings_ = nullptr;
    QWqBank* bank_ = nullptr;
    GkCheckBox* statisticsBox_ = nullptr;
    GkCheckBox* keyWordsBox_ = nullptr;
    GkCheckBox* figureLinksBox_ = nullptr;
    GkCheckBox* headerFirstBox_ = nullptr;
    GkCheckBox* footerFirstBox_ = nullptr;
    GkEditLine* startPageLine_ = nullptr;
    GkComboBox* fromCombo_ = nullptr;
    GkComboBox* toCombo_ = nullptr;
    GkEditLine* headerLine_ = nullptr;
    GkEditLine* footerLine_ = nullptr;
    GkRadioButton* allButton_ = nullptr;
    GkRadioButton* rangeButton_ = nullptr;
    GkComboBox* answerCombo_ = nullptr;
    GkComboBox* figuresCombo_ = nullptr;
    GkComboBox* macroCombo_ = nullptr;
    GkPushButton* printButton_ = nullptr;
    GkPushButton* previewButton_ = nullptr;
};
