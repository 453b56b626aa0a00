/*
 * Edits a working copy of the test's printed versions, one version in the controls at a time. The
 * constructor binds the controls, reads the versions into versions_, fills the list and shows the
 * first selected version. Moving to another version first runs saveVersion, which checks the
 * fields and stores them in versions_[current_]; a refusal keeps the old version shown. Order kind
 * and selection are changed in the record at once by their handlers, the rest waits for
 * saveVersion. close() saves the shown version, hands the array and the selected count to the test
 * and only then ends the dialog.
 */
#include "app/printing/printTestDlg.h"

#include <algorithm>
#include <string_view>

#include "dialogs/QWappContext.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkMouseCursor.h"
#include "system/QWsysInfo.h"
#include "print/QWprintJob.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"
#include "system/QWsysText.h"

GK_DEFINE_CLASS(printTestDlg, QWDialog)

namespace {

// The controls' names in the string table.
enum ControlName : int {
    kSelectForPrint = kStrSelectForPrintCkBox,
    kRandomOrder = kStrRandomRadioBtn,
    kChapterOrder = kStrChapQuestRadioBtn,
    kSelectedOrder = kStrSelectedOrderRadioBtn,
    kStartLine = kStrVersionStartQnumEditLine,
    kStartText = kStrStartQnumStatText,
    kSameOrder = kStrUseSameRandomSeqCkBox,
    kFirstQuestion = kStrBeginQnumEditLine,
    kFirstPage = kStrBeginPageNumEditLine,
    kPageNumberCombo = kStrPageNumComboBox,
    kAnswerCombo = kStrAnswerLocComboBox,
    kAnswerKey = kStrPrintAnsKeyCkBox,
    kExplanations = kStrPrintExplCkBox,
    kKeyHeaders = kStrPrintPageSectCkBox,
    kExamNumbers = kStrPrintExNoOnTestCkBox,
    kAnswerSheet = kStrPrintStuAnsSheetCkBox,
    kSheetHeaders = kStrPrintPageSectOnSheetCB,
    kChapterTags = kStrPrintChapQnumCkBox,
    kScramble = kStrPrintMCscrambledCkBox,
    kStatistics = kStrPrintStatsCkBox,
    kAutoSections = kStrPrintAutoSectionsCkBox,
    kSelectedText = kStrHmSelectedTextBox,
    kSelectedOrderText = kStrSelOrderStatText,
    kChapterOrderText = kStrChapQnumStatText,
    kRandomText = kStrRandomStatText,
    kPrintButton = kStrPrintButton,
    kPreviewButton = kStrPreviewButton,
};
// The order kind is also the index into orderButtons_, so bindControls must put the random radio
// at 0.
constexpr int kRandom = 0;
// The title a test gives its first section.
constexpr std::string_view kFirstSectionTitle = "Section 1";

void setCheckBox(GkCheckBox* box, bool on) {
    if (box) gk::setChecked(*box, on ? 1 : 0);
}

// A missing box counts as not checked, so saving stores its option as off.
bool isBoxChecked(const GkCheckBox* box) {
    return box != nullptr && box->checked();
}

void setNumber(GkEditLine* line, int value) {
    if (line) gk::setText(*line, std::to_string(value));
}

void showControl(GkWindow* w, bool shown) {
    if (w) gk::show(*w, shown);
}

}  // namespace

// Ticks of 1000 give 1754941, whose remainder is 9868. Ticks of 4294967294 wrap to a sum of -1565,
// which is kept as the seed. Results lie within -17626..17626, so the cast to 16 bits loses
// nothing.
int16_t QWdrawVersionSeed(uint32_t ticks) {
    // The product and the sum wrap at 32 bits and are read as signed; the
    // remainder keeps the dividend's sign.
    const auto x = static_cast<int32_t>(ticks * 1753u + 1941u);
    const int32_t seed = x % 17627;
    return static_cast<int16_t>(seed == 0 ? 1 : seed);
}

// Half of the values come out negative: 40000 gives -25536. Ticks of 65536 have low bits of 0 and
// give 1.
int16_t QWtickSeed(uint32_t ticks) {
    const auto seed = static_cast<int16_t>(ticks & 0xFFFF);
    return seed == 0 ? int16_t{1} : seed;
}

// Gives null when the layout has no such child; the code using the pointers tests for that.
template <class T>
T* printTestDlg::control(int stringId) {
    GkWindow* w = findChild(stringId);
    return w != nullptr ? gkCast<T>(w) : nullptr;
}

// The order of the calls matters: the controls must be bound before the list is filled, and
// fillVersionList picks current_, which showVersion then reads.
printTestDlg::printTestDlg(QWappContext& app, GkWindow* parent) : QWDialog(&app), test_(app.openTest()) {
    if (test_ == nullptr || !loadLayout(kStrPrintTestDlog, parent)) return;
    markLoaded();
    gk::setText(*this, QWfillPlaceholders(QWgetString(kStrPrintTestTitle), {qwsys::pathToText(QWfileNameOf(test_->path()))}));
    bindControls();
    // From here the edits go to versions_; the test gets them back through setVersions in close().
    test_->getVersions(versions_);
    fillVersionList();
    // Done before showVersion on purpose: if the version shown is in random order, this field gets
    // hidden and showOrderFields passes the focus on to the first question field.
    if (startLine_) gk::setFocus(*startLine_);
    showVersion();
    setCheckBox(statisticsBox_, test_->header().printStatistics != 0);
    // Ticked when the dialog opens, then as the teacher leaves it: showing
    // another version does not tick it again.
    setCheckBox(autoSectionsBox_, true);
}

// Must run before anything that shows or reads a version, since those work through the pointers
// set here.
void printTestDlg::bindControls() {
    list_ = control<GkListBox>(kStrListBox);
    selectBox_ = control<GkCheckBox>(kSelectForPrint);
    // The positions 0, 1 and 2 are the values stored in orderKind; showVersion and orderClicked
    // rely on that.
    orderButtons_[0] = control<GkRadioButton>(kRandomOrder);
    orderButtons_[1] = control<GkRadioButton>(kChapterOrder);
    orderButtons_[2] = control<GkRadioButton>(kSelectedOrder);
    startLine_ = control<GkEditLine>(kStartLine);
    startText_ = control<GkTextBox>(kStartText);
    sameOrderBox_ = control<GkCheckBox>(kSameOrder);
    firstQuestionLine_ = control<GkEditLine>(kFirstQuestion);
    firstPageLine_ = control<GkEditLine>(kFirstPage);
    // For both lists the position of an entry is the value stored in the version, so the order of
    // the strings must not change.
    pageNumberCombo_ = fillComboBox(kStringIdGroup, kPageNumberCombo, kStrPageNumberTop, kStrPageNumberNone);
    answerCombo_ = fillComboBox(kStringIdGroup, kAnswerCombo, kStrAnswerKeyAutomatic, kStrAnswerKeyAfterQuestion);
    keyBox_ = control<GkCheckBox>(kAnswerKey);
    explanationsBox_ = control<GkCheckBox>(kExplanations);
    keyHeadersBox_ = control<GkCheckBox>(kKeyHeaders);
    examNumbersBox_ = control<GkCheckBox>(kExamNumbers);
    sheetBox_ = control<GkCheckBox>(kAnswerSheet);
    sheetHeadersBox_ = control<GkCheckBox>(kSheetHeaders);
    chapterTagsBox_ = control<GkCheckBox>(kChapterTags);
    scrambleBox_ = control<GkCheckBox>(kScramble);
    statisticsBox_ = control<GkCheckBox>(kStatistics);
    autoSectionsBox_ = control<GkCheckBox>(kAutoSections);
    selectedText_ = control<GkTextBox>(kSelectedText);
    // looked up to be created; the dialog works without them
    for (int name : {kSelectedOrderText, kChapterOrderText, kRandomText}) static_cast<void>(control<GkTextBox>(name));
    printButton_ = control<GkPushButton>(kPrintButton);
    previewButton_ = control<GkPushButton>(kPreviewButton);

    bindClick(keyBox_, &printTestDlg::answerKeyClicked);
    bindClick(sheetBox_, &printTestDlg::answerSheetClicked);
    for (GkRadioButton* b : orderButtons_) bindClick(b, &printTestDlg::orderClicked);
    bindClick(selectBox_, &printTestDlg::selectClicked);
    bindClick(printButton_, &printTestDlg::printPressed);
    bindClick(previewButton_, &printTestDlg::previewPressed);
    if (printButton_) gk::setDefaultButton(*this, printButton_);
    bindChoice(list_, &printTestDlg::versionChosen);
    // A double click has its own callback: it toggles the version, while a plain choice only shows
    // it.
    if (list_) list_->doubleClickCallback().set(GkMember(&printTestDlg::versionToggled));
}

// ---- the version list ----

std::string printTestDlg::versionLineText(int v) const {
    // Versions count from 1 on screen and from 0 in the array, so index 0 reads "Version 1".
    std::string line = "Version " + std::to_string(v + 1);
    if (versions_[v].selected) line += " (Selected)";
    return line;
}

// Recounts the selected versions and starts on the first of them, which also serves as the last
// one saved. With versions 2 and 5 selected, the count is 2 and both lastSaved_ and current_
// become 1.
void printTestDlg::fillVersionList() {
    selectedCount_ = 0;
    lastSaved_ = -1;
    if (list_) gk::clearEntries(*list_);
    for (int v = 0; v < kTestVersionCount; ++v) {
        if (list_) gk::addEntry(*list_, versionLineText(v));
        if (!versions_[v].selected) continue;
        ++selectedCount_;
        if (lastSaved_ < 0) lastSaved_ = v;
    }
    // With no version selected the first one is shown.
    current_ = std::max(lastSaved_, 0);
    if (list_) gk::select(*list_, current_);
    updateButtons();
}

void printTestDlg::updateVersionLine(int v) {
    if (!list_) return;
    // The text is changed by taking the entry out and putting a new one back at the same place.
    // That can drop the list's selection, so current_ is selected again.
    gk::removeEntry(*list_, v);
    gk::insertEntry(*list_, v, versionLineText(v));
    gk::select(*list_, current_);
}

// With no version selected there is nothing to print, so both buttons are disabled.
void printTestDlg::updateButtons() {
    if (selectedText_) gk::setText(*selectedText_, std::to_string(selectedCount_));
    setControlDisabled(printButton_, selectedCount_ == 0);
    setControlDisabled(previewButton_, selectedCount_ == 0);
}

// ---- one version ----

void printTestDlg::showVersion() {
    QWversionRecord& v = versions_[current_];
    // A start question of 0 marks a version as never set up, since saved ones start at 1 or later.
    if (v.startQuestion == 0) {
        // Never set up: the options of the last version saved (the first
        // version when none is), not selected, from the first question.
        v = versions_[std::max(lastSaved_, 0)];
        // The copied record may be a selected one; leaving the mark on would select this version
        // without selectedCount_ knowing.
        v.selected = 0;
        v.startQuestion = 1;
        // A scrambled version gets a seed of its own instead of sharing the copied one, while 0
        // stays 0 because it means not scrambled.
        if (v.scrambleSeed != 0) v.scrambleSeed = QWdrawVersionSeed(qwsys::tickCount());
    }
    setCheckBox(selectBox_, v.selected != 0);
    for (int k = 0; k < 3; ++k) setCheckBox(orderButtons_[k], v.orderKind == k);
    setNumber(firstQuestionLine_, v.firstQuestion);
    setNumber(firstPageLine_, v.firstPage);
    // The stored value is brought into 0..2 for display: a stored 7 selects entry 2.
    if (pageNumberCombo_) gk::select(*pageNumberCombo_, std::clamp<int>(v.pageNumberPlace, 0, 2));
    if (answerCombo_) gk::select(*answerCombo_, std::clamp<int>(v.answerLocation, 0, 2));
    setCheckBox(keyBox_, v.printAnswerKey != 0);
    setCheckBox(explanationsBox_, v.printExplanations != 0);
    setCheckBox(keyHeadersBox_, v.keyHeaders != 0);
    setCheckBox(examNumbersBox_, v.printExamNumbers != 0);
    setCheckBox(sheetBox_, v.printAnswerSheet != 0);
    setCheckBox(sheetHeadersBox_, v.sheetHeaders != 0);
    setCheckBox(chapterTagsBox_, v.printChapterNumbers != 0);
    setCheckBox(scrambleBox_, v.scrambleSeed != 0);
    setNumber(startLine_, v.startQuestion);
    showOrderFields(v.orderKind, v.orderSeed);
    // Must come after the boxes are set, as it reads the key and sheet boxes.
    enableDependants();
}

// A random order has no start question, so the start field gives way to the same-order box; the
// other two kinds do the reverse.
void printTestDlg::showOrderFields(int kind, int16_t orderSeed) {
    if (kind != kRandom) {
        showControl(startText_, true);
        showControl(startLine_, true);
        if (startLine_) setNumber(startLine_, versions_[current_].startQuestion);
        showControl(sameOrderBox_, false);
        return;
    }
    // The focus has to leave the start field before it is hidden, or typing would go to a field
    // the user cannot see.
    if (startLine_ && gk::hasFocus(*startLine_) && firstQuestionLine_) gk::setFocus(*firstQuestionLine_);
    showControl(startText_, false);
    showControl(startLine_, false);
    // Offered, and ticked, only when the version holds an order seed to reuse. Leaving it ticked
    // keeps the seed when the version is saved.
    showControl(sameOrderBox_, orderSeed != 0);
    setCheckBox(sameOrderBox_, orderSeed != 0);
}

// Dependent boxes are disabled but keep their ticks, so turning the key or the sheet back on
// brings the earlier choices back.
void printTestDlg::enableDependants() {
    const bool key = isBoxChecked(keyBox_);
    setControlDisabled(explanationsBox_, !key);
    setControlDisabled(keyHeadersBox_, !key);
    setControlDisabled(examNumbersBox_, !key);
    setControlDisabled(sheetHeadersBox_, !isBoxChecked(sheetBox_));
}

// A single section with no block, no elements and the title "Section 1" or none gives false. The
// same section titled "Part A" gives true.
bool printTestDlg::sectionsWouldBeReplaced() const {
    const QWtestHeader& h = test_->header();
    if (h.sectionCount > 1) return true;
    const QWblockEntry& first = h.blocks[0];
    const std::string title = first.title.str();
    return first.hasBlock() || first.elementCount > 0 || (!title.empty() && title != kFirstSectionTitle);
}

bool printTestDlg::saveVersion() {
    // Answering No unticks the box, so later saves do not ask again.
    if (isBoxChecked(autoSectionsBox_) && sectionsWouldBeReplaced()) {
        // Yes regroups when the dialog closes with Print or Preview; Enter
        // keeps the teacher's sections.
        if (QWaskNoByDefault(kMsgReplaceSectionsByType, {}, QWicon::Question) != kAnswerYes)
            setCheckBox(autoSectionsBox_, false);
    }
    QWversionRecord& v = versions_[current_];
    // The numbers are checked in local copies, so a refusal of the third leaves the first two
    // unchanged in the record.
    int16_t firstQuestion = v.firstQuestion, firstPage = v.firstPage, start = v.startQuestion;
    if (!checkShortRange(firstQuestionLine_, firstQuestion, 1, kMaxNumber)) return false;
    if (!checkShortRange(firstPageLine_, firstPage, 1, kMaxNumber)) return false;
    // The start field is hidden for a random order, so it is not checked and the stored start is
    // kept.
    if (v.orderKind != kRandom) {
        // An empty test still starts at its first question.
        const int questions = std::max<int>(1, test_->header().numberInUse);
        // A test of 40 questions accepts 1 to 40; an empty one accepts only 1.
        if (!checkShortRange(startLine_, start, 1, questions)) return false;
    }
    // No check follows, so from here on the record is stored completely.
    v.firstQuestion = firstQuestion;
    v.firstPage = firstPage;
    v.startQuestion = start;
    // Without the tick the old order is given up, and the 0 also hides the same-order box the next
    // time the version is shown.
    if (v.orderKind == kRandom && !isBoxChecked(sameOrderBox_)) v.orderSeed = 0;
    v.printAnswerKey = isBoxChecked(keyBox_);
    // With the key off, its three options keep their stored values instead of being overwritten
    // from disabled boxes.
    if (v.printAnswerKey) {
        v.printExplanations = isBoxChecked(explanationsBox_);
        v.keyHeaders = isBoxChecked(keyHeadersBox_);
        v.printExamNumbers = isBoxChecked(examNumbersBox_);
    }
    v.printAnswerSheet = isBoxChecked(sheetBox_);
    if (v.printAnswerSheet) v.sheetHeaders = isBoxChecked(sheetHeadersBox_);
    v.printChapterNumbers = isBoxChecked(chapterTagsBox_);
    if (pageNumberCombo_) v.pageNumberPlace = static_cast<int16_t>(std::max(0, gk::selection(*pageNumberCombo_)));
    if (answerCombo_) v.answerLocation = static_cast<uint8_t>(std::max(0, gk::selection(*answerCombo_)));
    // This option belongs to the whole test, so it goes straight to the test and not into the
    // version.
    test_->setStatisticsFlag(isBoxChecked(statisticsBox_) ? 1 : 0);
    // A seed already there is kept, so saving again does not scramble the version differently; a
    // new one is drawn only when the box was newly ticked.
    if (!isBoxChecked(scrambleBox_))
        v.scrambleSeed = 0;
    else if (v.scrambleSeed == 0)
        v.scrambleSeed = QWtickSeed(qwsys::tickCount());
    // The next version never set up will copy this one.
    lastSaved_ = current_;
    return true;
}

// ---- handlers ----

bool printTestDlg::answerKeyClicked(GkObject*) {
    enableDependants();
    return true;
}

bool printTestDlg::answerSheetClicked(GkObject*) {
    enableDependants();
    return true;
}

// Stores the kind at once, because saveVersion reads it from the record and not from the radios. A
// sender that is none of the three leaves the kind as it was.
bool printTestDlg::orderClicked(GkObject* sender) {
    QWversionRecord& v = versions_[current_];
    int kind = v.orderKind;
    for (int k = 0; k < 3; ++k)
        if (sender == orderButtons_[k]) kind = k;
    // Going between chapter and selected order leaves the fields alone; calling showOrderFields
    // then would overwrite a start number typed but not yet saved.
    const bool fieldsChange = (kind == kRandom) != (v.orderKind == kRandom);
    v.orderKind = static_cast<uint8_t>(kind);
    for (int k = 0; k < 3; ++k) setCheckBox(orderButtons_[k], k == kind);
    if (fieldsChange) showOrderFields(kind, v.orderSeed);
    return true;
}

// Works on current_ only, so a caller must make the wanted version current first. The count moves
// by one together with the mark, which keeps it equal to the number of selected versions.
void printTestDlg::toggleSelected() {
    QWversionRecord& v = versions_[current_];
    v.selected = v.selected ? 0 : 1;
    selectedCount_ += v.selected ? 1 : -1;
    updateVersionLine(current_);
    setCheckBox(selectBox_, v.selected != 0);
    updateButtons();
}

bool printTestDlg::selectClicked(GkObject*) {
    toggleSelected();
    return true;
}

// Choosing the version already shown does nothing, so reselecting current_ from code cannot cause
// a save.
bool printTestDlg::versionChosen(long index) {
    if (index < 0 || index >= kTestVersionCount || index == current_) return true;
    if (!saveVersion()) {
        // The list has already moved to the new line, so it is set back to match the fields still
        // shown.
        if (list_) gk::select(*list_, current_);
        return true;
    }
    current_ = static_cast<int>(index);
    showVersion();
    return true;
}

// Makes the double-clicked version current, then flips its mark. With version 1 shown, index 2
// saves version 1, shows version 3 and toggles that. If a refused field prevents the save, nothing
// is toggled.
bool printTestDlg::versionToggled(long index) {
    if (index < 0 || index >= kTestVersionCount) return true;
    if (!saveVersion()) {
        if (list_) gk::select(*list_, current_);
        return true;
    }
    if (index != current_) {
        current_ = static_cast<int>(index);
        showVersion();
    }
    toggleSelected();
    return true;
}

// Only Print and Preview come through here. If a field is refused, the test's versions are not
// replaced and the dialog stays open.
bool printTestDlg::close(int outcome) {
    if (!saveVersion()) return true;
    // Must come before endModal, so that the versions are in the test when the caller sees the
    // outcome.
    test_->setVersions(versions_, selectedCount_, isBoxChecked(autoSectionsBox_));
    endModal(outcome);
    return true;
}

bool printTestDlg::previewPressed(GkObject*) {
    return close(4);
}

bool printTestDlg::printPressed(GkObject*) {
    return close(5);
}
