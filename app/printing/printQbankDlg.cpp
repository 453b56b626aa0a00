/*
 * Runs the dialog that edits one bank print settings record. The constructor finds the controls by
 * name, copies the settings into them and binds the handlers; a control missing from the layout
 * leaves a null pointer that the code tests before use. Choosing a macro rewrites the header or
 * footer line on screen only. Print and Preview both go through saveSettings, which reads the
 * controls back into the settings and, on success, ends the dialog with 5 or 4. A refused field
 * keeps the dialog open.
 */
#include "app/printing/printQbankDlg.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "bank/QWqBank.h"
#include "dialogs/QWappContext.h"
#include "platform/gui/GkLive.h"
#include "print/QWbankPrintSettings.h"
#include "print/QWprintJob.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "system/QWsysText.h"

GK_DEFINE_CLASS(printQbankDlg, QWDialog)

namespace {

// The buffers hold kTextSize characters including the terminating zero, so one place is kept back
// for it.
constexpr int kMaxSettingText = QWbankPrintSettings::kTextSize - 1;

// The macro entries after the empty first one, and what each inserts.
constexpr const char* kMacros[][2] = {
    {"Chapter Number &N", "&N"}, {"Chapter Title &C", "&C"}, {"Question Bank Title &B", "&B"},
    {"Page Number &P", "&P"},    {"Date &D", "&D"},          {"Ampersand &&", "&&"},
};

// Gives null when the layout has no child of that name, so a dialog with a missing control still
// opens.
template <class T>
T* named(const QWDialog& d, const char* name) {
    GkWindow* w = d.findChildByName(name);
    return w != nullptr ? gkCast<T>(w) : nullptr;
}

void setBox(GkCheckBox* box, uint8_t on) {
    if (box) gk::setChecked(*box, on ? 1 : 0);
}

// A missing box reads as 0, so saving then stores the option as off.
uint8_t boxValue(const GkCheckBox* box) {
    return box != nullptr && box->checked() ? 1 : 0;
}

// The order of the entries matters: the position in the list is the number stored in the settings,
// so new entries belong at the end.
void fill(GkComboBox* combo, std::initializer_list<std::string> entries) {
    if (!combo) return;
    for (const std::string& e : entries) gk::addEntry(*combo, e);
}

// A header or footer text, or the default when it is empty.
void showText(GkEditLine* line, char* text, int defaultString) {
    // The default is written into the settings buffer itself, not just shown, so it stays there
    // even if the dialog is cancelled.
    if (text[0] == '\0') {
        const std::string_view d = QWgetString(defaultString);
        // A longer default is cut to fit. The zero is added by hand because memcpy of a
        // string_view's characters brings none along.
        const size_t n = std::min<size_t>(d.size(), kMaxSettingText);
        std::memcpy(text, d.data(), n);
        text[n] = '\0';
    }
    if (line) gk::setText(*line, text);
}

}  // namespace

// Keeps a pointer to the settings, so they must outlive the dialog. With no open bank or no layout
// it returns before markLoaded, and the fields for the controls stay null.
printQbankDlg::printQbankDlg(QWappContext& app, QWbankPrintSettings& settings, GkWindow* parent)
    : QWDialog(&app), settings_(&settings), bank_(app.bankStore()) {
    if (bank_ == nullptr || !loadLayoutByName(std::string(QWgetString(kStrPrintQbankDlog)), parent)) return;
    markLoaded();
    gk::setText(*this, QWfillPlaceholders(QWgetString(kStrPrintBankTitle), {qwsys::pathToText(QWfileNameOf(bank_->dataPath()))}));

    static_cast<void>(findTextBox("headerFooterNotes"));  // looked up to be created; the dialog works without it
    printButton_ = named<GkPushButton>(*this, "printButton");
    previewButton_ = named<GkPushButton>(*this, "previewButton");
    statisticsBox_ = named<GkCheckBox>(*this, "printStatsCkBox");
    keyWordsBox_ = named<GkCheckBox>(*this, "printDiffKeyWdsCkBox");
    figureLinksBox_ = named<GkCheckBox>(*this, "printFigLinkInfoCkBox");
    headerFirstBox_ = named<GkCheckBox>(*this, "headerOn1StPgOnlyCkBox");
    footerFirstBox_ = named<GkCheckBox>(*this, "footerOn1StPgOnlyCkBox");
    startPageLine_ = named<GkEditLine>(*this, "startPgNumEditLine");
    fromCombo_ = named<GkComboBox>(*this, "fromChapComboBox");
    toCombo_ = named<GkComboBox>(*this, "toChapComboBox");
    headerLine_ = named<GkEditLine>(*this, "headerEditLine");
    footerLine_ = named<GkEditLine>(*this, "footerEditLine");
    allButton_ = named<GkRadioButton>(*this, "allChapsRadioBtn");
    rangeButton_ = named<GkRadioButton>(*this, "chapRangeRadioBtn");
    answerCombo_ = named<GkComboBox>(*this, "answerLocComboBox");
    figuresCombo_ = named<GkComboBox>(*this, "figuresComboBox");
    macroCombo_ = named<GkComboBox>(*this, "headerFooterOptsComboBox");

    bindClick(printButton_, &printQbankDlg::printPressed);
    bindClick(previewButton_, &printQbankDlg::previewPressed);
    // Both radios share one handler, which tells them apart by the sender.
    bindClick(allButton_, &printQbankDlg::rangeClicked);
    bindClick(rangeButton_, &printQbankDlg::rangeClicked);
    if (printButton_) gk::setDefaultButton(*this, printButton_);
    bindChoice(macroCombo_, &printQbankDlg::insertMacro);

    QWbankPrintSettings& s = *settings_;
    setBox(statisticsBox_, s.printStatistics);
    setBox(keyWordsBox_, s.printKeyWordInfo);
    setBox(figureLinksBox_, s.printFigureInfo);
    setBox(headerFirstBox_, s.headerFirstPageOnly);
    setBox(footerFirstBox_, s.footerFirstPageOnly);
    if (startPageLine_) gk::setText(*startPageLine_, std::to_string(s.startPage));
    const int chapters = bank_->chapterCount();
    for (GkComboBox* combo : {fromCombo_, toCombo_}) {
        if (!combo) continue;
        // Bounded by the count and by the size of the list, so a count larger than the list cannot
        // index past its end.
        for (int c = 0; c < chapters && c < static_cast<int>(bank_->chapters().size()); ++c)
            gk::addEntry(*combo, bank_->chapters()[static_cast<size_t>(c)].displayName);
        fitListHeight(combo);
    }
    // Only mode 1 is a range; any other value shows the whole bank.
    const bool range = s.rangeMode == 1;
    if (fromCombo_) gk::select(*fromCombo_, range ? s.fromChapter : 0);
    // Chapters are numbered from 0 here. For a whole bank of 12 chapters the lists are preset to 0
    // and 11, so switching to a range starts from the full span.
    if (toCombo_) gk::select(*toCombo_, range ? s.toChapter : chapters - 1);
    showText(headerLine_, s.headerText, kStrBankDefaultHeader);
    showText(footerLine_, s.footerText, kStrBankDefaultFooter);
    if (allButton_) gk::setChecked(*allButton_, range ? 0 : 1);
    if (rangeButton_) gk::setChecked(*rangeButton_, range ? 1 : 0);
    showRange(range);

    fill(answerCombo_, {"Answers after Questions", "No Answers"});
    fill(figuresCombo_, {"Figures With Questions", "Figures at End of Each Chapter"});
    // The list has two entries, so a stored mode of 2 or more shows entry 1, and saving then
    // stores 1.
    if (answerCombo_) gk::select(*answerCombo_, std::min<int>(s.answerMode, 1));
    if (figuresCombo_) gk::select(*figuresCombo_, std::min<int>(s.figuresAtEnd, 1));
    if (GkWindow* margin = findChildByName("leftMarginEditLine")) gk::hide(*margin);
    if (macroCombo_) {
        // The empty entry is what the list rests on between choices. It also shifts the macros by
        // one: entry 1 is kMacros[0].
        gk::addEntry(*macroCombo_, "");
        for (const auto& m : kMacros) gk::addEntry(*macroCombo_, m[0]);
        gk::select(*macroCombo_, 0);
    }
    if (headerLine_) gk::setFocus(*headerLine_);
}

void printQbankDlg::showRange(bool range) {
    if (fromCombo_) gk::show(*fromCombo_, range);
    if (toCombo_) gk::show(*toCombo_, range);
}

// Only changes what is visible. The range itself is read from the radios and lists when the
// settings are saved.
bool printQbankDlg::rangeClicked(GkObject* sender) {
    showRange(sender == rangeButton_);
    return true;
}

// Replaces the selected text of the header or footer line with the macro, or inserts it at the
// caret when nothing is selected. With "Page " and the caret at 5, entry 4 takes "&P" from
// kMacros[3], giving "Page &P" with the caret at 7.
bool printQbankDlg::insertMacro(long index) {
    GkEditLine* line = nullptr;
    QWEditLine* last = currentEditField();
    // Any other field, such as the start page, must not receive a macro, so line stays null for
    // it.
    if (last != nullptr && (last == headerLine_ || last == footerLine_)) line = last;
    const int macros = static_cast<int>(std::size(kMacros));
    // Entry 0 is the empty one. Returning here also means that setting the list back to 0 below
    // could not insert anything, should it call this handler.
    if (line == nullptr || index < 1 || index > macros) return true;
    std::string text = gk::text(*line);
    int first = 0, end = 0;
    gk::textSelection(*line, first, end);
    // The start is limited to the text first and the end to start..size after it, so the length
    // passed to replace is never negative and the position never lies beyond the text.
    first = std::clamp(first, 0, static_cast<int>(text.size()));
    end = std::clamp(end, first, static_cast<int>(text.size()));
    const std::string macro = kMacros[index - 1][1];
    // The result may grow past the limit here; checkHeaderFooter refuses it when the settings are
    // saved.
    text.replace(static_cast<size_t>(first), static_cast<size_t>(end - first), macro);
    gk::setText(*line, text);
    const int caret = first + static_cast<int>(macro.size());
    gk::selectText(*line, caret, caret);
    if (macroCombo_) gk::select(*macroCombo_, 0);
    gk::setFocus(*line);
    return true;
}

bool printQbankDlg::checkHeaderFooter(GkEditLine* line, char* text) {
    // Too long: message 259 and the characters beyond the 79th selected.
    return line == nullptr ||
           checkTextLength(line, kMaxSettingText, std::span<char>(text, QWbankPrintSettings::kTextSize));
}

// Stores field by field as the checks pass, so a refusal further down leaves the earlier fields
// already stored. Callers must not end the dialog on false.
bool printQbankDlg::saveSettings() {
    QWbankPrintSettings& s = *settings_;
    if (!checkHeaderFooter(headerLine_, s.headerText)) return false;
    if (!checkHeaderFooter(footerLine_, s.footerText)) return false;
    if (rangeButton_ && rangeButton_->checked()) {
        // A list with no selection gives a negative index, which counts as the first chapter.
        const int from = fromCombo_ ? std::max(0, gk::selection(*fromCombo_)) : 0;
        const int to = toCombo_ ? std::max(0, gk::selection(*toCombo_)) : 0;
        // Equal ends are fine and print one chapter; from 5 to 2 is refused, with the focus put on
        // the end chapter.
        if (to < from) {
            QWshowMessage(kMsgChapterRangeReversed, {}, QWbuttons::Ok, QWicon::Stop);
            if (toCombo_) gk::setFocus(*toCombo_);
            return false;
        }
        s.rangeMode = 1;
        s.fromChapter = static_cast<int16_t>(from);
        s.toChapter = static_cast<int16_t>(to);
    } else {
        s.rangeMode = 0;
        s.fromChapter = 0;
        // The lower limit of 0 keeps a bank without chapters from storing -1.
        s.toChapter = static_cast<int16_t>(std::max(0, bank_->chapterCount() - 1));
    }
    if (!checkShortRange(startPageLine_, s.startPage, 1, kMaxStartPage)) return false;
    // Unlike the check boxes, a missing list leaves its stored setting as it was.
    if (answerCombo_) s.answerMode = static_cast<uint8_t>(std::max(0, gk::selection(*answerCombo_)));
    if (figuresCombo_) s.figuresAtEnd = static_cast<uint8_t>(std::max(0, gk::selection(*figuresCombo_)));
    s.headerFirstPageOnly = boxValue(headerFirstBox_);
    s.footerFirstPageOnly = boxValue(footerFirstBox_);
    s.printStatistics = boxValue(statisticsBox_);
    s.printKeyWordInfo = boxValue(keyWordsBox_);
    s.printFigureInfo = boxValue(figureLinksBox_);
    return true;
}

// Returns true even when a field was refused; the dialog simply stays open for the correction.
bool printQbankDlg::previewPressed(GkObject*) {
    if (saveSettings()) endModal(4);
    return true;
}

bool printQbankDlg::printPressed(GkObject*) {
    if (saveSettings()) endModal(5);
    return true;
}
