// Test to WebCT's dialog: the WebCT folder, how each question is titled and
// categorised, and whether explanations and one file per chapter go with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dialogs/QWDialog.h"

class GkCheckBox;
class GkEditLine;
class GkPushButton;
class GkRadioButton;
struct QWbankHeader;

// What the dialog chooses for the WebCT export.
struct QWwebCTsettings {
    uint8_t titleSource = 0;     // 0 the typed title, 1 the bank's title, 2 the bank's author
    uint8_t categorySource = 0;  // 0-5, as the category radios stand
    bool addNumbers = false;     // chapter and question numbers in the title
    bool keyWordAsTitle = false;
    bool keyWordAsCategory = false;
    bool feedback = false;  // explanations as feedback
    bool filePerChapter = false;
    std::string folderName;
    std::string titleText;
    std::string categoryText;
};

// Whether a folder name is one plain path component: not empty of meaning
// ("." or ".."), without \ / : * ? " < > | or control characters.
bool QWwebCTfolderNameUsable(std::string_view name);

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

    bool loaded() const { return loaded_; }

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
    bool loaded_ = false;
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
