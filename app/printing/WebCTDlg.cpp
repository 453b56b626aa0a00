/*
 * Collects the settings for a WebCT export and lets OK through only when they can be used. The
 * constructor loads the layout, finds the controls by their string-table names and binds their
 * callbacks. Radio buttons are kept exclusive in code, and typing in a text field picks the radio
 * it belongs to. OK checks the fields in order, storing values as it goes; a failed check leaves
 * the dialog open, so the settings count only after the dialog has ended with 1.
 */
#include "app/printing/WebCTDlg.h"

#include <iterator>

#include "bank/QWbankHeader.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"

GK_DEFINE_CLASS(WebCTDlg, QWDialog)

namespace {

// The controls' names in the string table.
enum Control : int {
    kFolderLine = kStrFolderNameEL,
    kTitleRadio = kStrQNameRB,
    kTitleLine = kStrQNameEL,
    kBankTitleRadio = kStrQbNameRB,
    kAuthorRadio = kStrAuthorNameRB,
    kAddNumbersBox = kStrAddChapQuestCB,
    kKeyWordTitleBox = kStrUseQWkeywordQCB,
    kCategoryLine = kStrCategoryEL,
    kKeyWordCategoryBox = kStrUseQWkeywordCB,
    kFeedbackBox = kStrUseQWexplanationCB,
    kFilePerChapterBox = kStrUseFilePerChapCB,
};
// The category choices in their order.
constexpr int kCategoryRadioNames[] = {kStrChapNumRB,
                                       kStrAuthorPlusChapNumRB,
                                       kStrChapTitlePlusChapNumRB,
                                       kStrChapTitleOrChapNumRB,
                                       kStrBookNameAuthorCNumRB,
                                       kStrCategoryRB};
constexpr int kMaxText = 49;
constexpr size_t kMaxCaption = 32;

bool isChecked(const GkCheckBox* box) {
    return box != nullptr && box->checked();
}

}  // namespace

WebCTDlg::WebCTDlg(GkWindow* parent, QWwebCTsettings* settings, const QWbankHeader* header)
    : QWDialog(nullptr), settings_(settings), header_(header) {
    // On failure the dialog stays unmarked, and callers must test loaded() before run().
    if (!loadLayout(kStrWebCTDlog, parent)) return;
    markLoaded();
    // A control that is missing or of another type leaves its pointer null, which is why later
    // code tests the pointers before use.
    auto control = [this]<class T>(int nameId, T*& out) {
        GkWindow* w = findChild(nameId);
        out = w != nullptr ? gkCast<T>(w) : nullptr;
    };
    control(kFolderLine, folderLine_);
    control(kTitleLine, titleLine_);
    control(kCategoryLine, categoryLine_);
    control(kTitleRadio, titleRadios_[0]);
    control(kBankTitleRadio, titleRadios_[1]);
    control(kAuthorRadio, titleRadios_[2]);
    static_assert(std::size(kCategoryRadioNames) == kCategoryRadios);
    // The index in this array is the value stored in categorySource, so the order of the names
    // must not change on its own. The assertion above keeps the two lengths equal.
    for (int i = 0; i < kCategoryRadios; ++i) control(kCategoryRadioNames[i], categoryRadios_[i]);
    control(kAddNumbersBox, addNumbersBox_);
    control(kKeyWordTitleBox, keyWordTitleBox_);
    control(kKeyWordCategoryBox, keyWordCategoryBox_);
    control(kFeedbackBox, feedbackBox_);
    control(kFilePerChapterBox, filePerChapterBox_);
    GkWindow* ok = findChild(kStrOkButton);
    okButton_ = ok != nullptr ? gkCast<GkPushButton>(ok) : nullptr;

    for (GkRadioButton* r : titleRadios_) bindClick(r, GkMember(&WebCTDlg::titleRadioClicked));
    for (GkRadioButton* r : categoryRadios_) bindClick(r, GkMember(&WebCTDlg::categoryRadioClicked));
    if (titleLine_ != nullptr) {
        titleLine_->setClient(this);
        titleLine_->changedCallback().set(GkMember(&WebCTDlg::titleTextChanged));
    }
    if (categoryLine_ != nullptr) {
        categoryLine_->setClient(this);
        categoryLine_->changedCallback().set(GkMember(&WebCTDlg::categoryTextChanged));
    }
    bindClick(okButton_, GkMember(&WebCTDlg::okPressed));
    if (okButton_ != nullptr) gk::setDefaultButton(*this, okButton_);
    // The key words are chosen anew each time.
    if (keyWordTitleBox_ != nullptr) gk::setChecked(*keyWordTitleBox_, 0);
    if (keyWordCategoryBox_ != nullptr) gk::setChecked(*keyWordCategoryBox_, 0);
}

// Checks the chosen button and clears the others, comparing by address. If chosen is null or not
// in the array, each button present is cleared.
void WebCTDlg::checkOnly(GkRadioButton* const* radios, int count, const GkObject* chosen) {
    for (int i = 0; i < count; ++i)
        if (radios[i] != nullptr) gk::setChecked(*radios[i], radios[i] == chosen ? 1 : 0);
}

bool WebCTDlg::titleRadioClicked(GkObject* sender) {
    checkOnly(titleRadios_, kTitleRadios, sender);
    return true;
}

bool WebCTDlg::categoryRadioClicked(GkObject* sender) {
    checkOnly(categoryRadios_, kCategoryRadios, sender);
    return true;
}

// The first title radio stands for the typed title, so editing the text selects it.
bool WebCTDlg::titleTextChanged(GkObject*) {
    checkOnly(titleRadios_, kTitleRadios, titleRadios_[0]);
    return true;
}

bool WebCTDlg::categoryTextChanged(GkObject*) {
    // The last category radio is the one for typed text; okPressed relies on the same position.
    checkOnly(categoryRadios_, kCategoryRadios, categoryRadios_[kCategoryRadios - 1]);
    return true;
}

// Returning true without endModal keeps the dialog open, and each refused check ends that way.
// Without settings there is nowhere to store the choices, so OK does nothing.
bool WebCTDlg::okPressed(GkObject*) {
    if (settings_ == nullptr) return true;
    QWwebCTsettings& s = *settings_;
    // 1. The folder: one plain path component.
    if (!checkTextLength(folderLine_, kMaxText, s.folderName)) return true;
    // A folder named in any script: its name as path text, not made "?".
    if (folderLine_ != nullptr) s.folderName = gk::pathText(*folderLine_);
    if (s.folderName.empty()) {
        QWshowMessage(kMsgWebCTNoFolder, {}, QWbuttons::Ok, QWicon::Stop);
        // The range of 256 is longer than the 49 characters allowed, so the whole text is selected
        // for retyping.
        selectField(folderLine_, 0, 256);
        return true;
    }
    if (!QWwebCTfolderNameUsable(s.folderName)) {
        QWshowMessage(kMsgWebCTBadFolder, {}, QWbuttons::Ok, QWicon::Stop);
        selectField(folderLine_, 0, 256);
        return true;
    }
    // 2.
    s.addNumbers = isChecked(addNumbersBox_);
    // The two boxes are read before the title because the check for an empty title depends on
    // addNumbers.
    s.keyWordAsTitle = isChecked(keyWordTitleBox_);
    // 3. The title.
    if (isChecked(titleRadios_[0])) {
        s.titleSource = 0;
        if (!checkTextLength(titleLine_, kMaxText, s.titleText)) return true;
        // An empty title is accepted when numbers are added, since they still give the questions a
        // name. Otherwise the message quotes the caption of that box.
        if (s.titleText.empty() && !s.addNumbers) {
            std::string caption = controlText(addNumbersBox_);
            // Limits what goes into the message: a caption 40 bytes long is cut to its first 32.
            if (caption.size() > kMaxCaption) caption.resize(kMaxCaption);
            QWshowMessage(kMsgWebCTNoTitle, {caption}, QWbuttons::Ok, QWicon::Stop);
            selectField(titleLine_, 0, 256);
            return true;
        }
    } else if (isChecked(titleRadios_[1])) {
        s.titleSource = 1;
        // This title comes from the bank's header, so a missing header is refused just like an
        // empty title.
        if (header_ == nullptr || header_->bankTitle.view().empty()) {
            QWshowMessage(kMsgWebCTNoBankTitle, {}, QWbuttons::Ok, QWicon::Stop);
            return true;
        }
    } else if (isChecked(titleRadios_[2])) {
        s.titleSource = 2;
        if (header_ == nullptr || header_->bankAuthor.view().empty()) {
            QWshowMessage(kMsgWebCTNoAuthor, {}, QWbuttons::Ok, QWicon::Stop);
            return true;
        }
    }
    // 4.
    s.keyWordAsCategory = isChecked(keyWordCategoryBox_);
    // 5. The category.
    for (int i = 0; i < kCategoryRadios; ++i) {
        // The first checked radio wins. If none is checked, categorySource keeps the value it came
        // with, and the test below goes by that.
        if (!isChecked(categoryRadios_[i])) continue;
        s.categorySource = static_cast<uint8_t>(i);
        break;
    }
    if (s.categorySource == kCategoryRadios - 1) {
        // Only the typed category needs its text, so the field is neither checked nor stored for
        // the other choices.
        if (!checkTextLength(categoryLine_, kMaxText, s.categoryText)) return true;
        if (s.categoryText.empty()) {
            QWshowMessage(kMsgWebCTNoCategory, {}, QWbuttons::Ok, QWicon::Stop);
            selectField(categoryLine_, 0, 256);
            return true;
        }
    }
    // 6.
    s.feedback = isChecked(feedbackBox_);
    s.filePerChapter = isChecked(filePerChapterBox_);
    // Reached only when no check has refused. The 1 is what run() gives the caller, which takes 0
    // as cancelled.
    endModal(1);
    return true;
}
