// Test to WebCT's dialog: the WebCT folder, how each question is titled and
// categorised, and whether explanations and one file per chapter go with it.
#pragma once

#include <cstdint>

#include "dialogs/QWDialog.h"
#include "export/QWwebCTsettings.h"

class GkCheckBox;
class GkEditLine;
class GkPushButton;
class GkRadioButton;
struct QWbankHeader;

class WebCTDlg : public QWDialog {
    GK_CLASS(WebCTDlg)
public:
    static constexpr int kTitleRadios = 3;
    static constexpr int kCategoryRadios = 6;

    // For the class registry: an empty dialog.
    WebCTDlg() = default;
    // Loads the layout; loaded() is false (outcome 0) when it could not be
    // read (the user was told).  OK writes the settings.  header: the open
    // bank's, whose title and author the title may come from.
    WebCTDlg(GkWindow* parent, QWwebCTsettings* settings, const QWbankHeader* header);


    // A radio of a group checks itself and unchecks the others.
    bool titleRadioClicked(GkObject* sender);
    bool categoryRadioClicked(GkObject* sender);
    // Typing a title or a category chooses it.
    bool titleTextChanged(GkObject* sender);
    bool categoryTextChanged(GkObject* sender);
    bool okPressed(GkObject* sender);

private:
    void checkOnly(GkRadioButton* const* radios, int count, const GkObject* chosen);

    QWwebCTsettings* settings_ = nullptr;
    const QWbankHeader* header_ = nullptr;
    GkEditLine* folderLine_ = nullptr;
    GkEditLine* titleLine_ = nullptr;
    GkEditLine* categoryLine_ = nullptr;
    GkRadioButton* titleRadios_[kTitleRadios] = {};
    GkRadioButton* categoryRadios_[kCategoryRadios] = {};
    GkCheckBox* addNumbersBox_ = nullptr;
    GkCheckBox* keyWordTitleBox_ = nullptr;
    GkCheckBox* keyWordCategoryBox_ = nullptr;
    GkCheckBox* feedbackBox_ = nullptr;
    GkCheckBox* filePerChapterBox_ = nullptr;
    GkPushButton* okButton_ = nullptr;
};
