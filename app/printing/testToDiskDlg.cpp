// Test to Disk's dialog and the choice of the file it writes.
#include "app/printing/testToDiskDlg.h"

#include "platform/gui/GkFileSelect.h"
#include "system/QWsysFile.h"
#include "resources/GkButtons.h"
#include "resources/GkGroups.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "system/QWsysText.h"

GK_DEFINE_CLASS(testToDiskDlg, QWDialog)

// ---- the dialog ----

testToDiskDlg::testToDiskDlg(GkWindow* parent, uint8_t* answerKey, uint8_t* orderKind, uint8_t* format)
    : QWDialog(nullptr), answerKey_(answerKey), orderKind_(orderKind), format_(format) {
    // When the layout can't be read, nothing below runs: the three bytes stay untouched and the
    // group and button pointers stay null, a case the handlers check for before using them.
    if (!loadLayout(kStrTestToDiskDlog, parent)) return;
    markLoaded();
    auto group = [this](const char* name) {
        GkWindow* w = findChildByName(name);
        return w != nullptr ? gkCast<GkExclusiveGroup>(w) : nullptr;
    };
    orderGroup_ = group("writeSeqRadioBtnGrp");
    formatGroup_ = group("formatRadioBtnGrp");
    keyGroup_ = group("ansKeyRadioBtnGrp");
    GkWindow* save = findChildByName("saveButton");
    saveButton_ = save != nullptr ? gkCast<GkPushButton>(save) : nullptr;
    // Only the format group gets a callback, because its choice changes what the other two groups
    // offer. Those two are simply read when Save is pressed.
    if (formatGroup_ != nullptr) {
        formatGroup_->setClient(this);
        formatGroup_->groupCallback().set(GkMember(&testToDiskDlg::formatClicked));
    }
    bindClick(saveButton_, GkMember(&testToDiskDlg::savePressed));
    if (saveButton_ != nullptr) saveButton_->setDefault(true);
}

void testToDiskDlg::setGroupDisabled(GkExclusiveGroup* group, bool disabled) {
    if (group == nullptr) return;
    for (int i = 0; i < static_cast<int>(group->members().size()); ++i) setGroupItemDisabled(group, disabled, i);
}

// Index is compared with kDiskTagged and the result goes to both groups, so choosing another
// format after tagged text enables them again.
bool testToDiskDlg::formatClicked(long index) {
    const bool tagged = index == kDiskTagged;
    setGroupDisabled(orderGroup_, tagged);
    setGroupDisabled(keyGroup_, tagged);
    return true;
}

bool testToDiskDlg::savePressed(GkObject*) {
    // A missing key group counts as wanting the key, the same as its first button: current() 0
    // gives 1, current() 1 gives 0.
    if (answerKey_ != nullptr) *answerKey_ = keyGroup_ == nullptr || keyGroup_->current() == 0 ? 1 : 0;
    // Without its group or its pointer a choice is skipped, so the caller's byte keeps the value
    // it came with. Greyed groups are read like the others.
    if (format_ != nullptr && formatGroup_ != nullptr) *format_ = static_cast<uint8_t>(formatGroup_->current());
    if (orderKind_ != nullptr && orderGroup_ != nullptr) *orderKind_ = static_cast<uint8_t>(orderGroup_->current());
    endModal(1);
    return true;
}

// ---- the output file ----

bool QWchooseExportPath(std::string& path, int titleString, GkWindow* parent) {
    // Any title other than the RTF one selects the text title, filter and extension.
    const bool rtf = titleString == kStrTestToRtfChooserTitle;
    const std::string title(QWgetString(rtf ? kStrTestToRtfChooserTitle : kStrTestToDiskChooserTitle));
    const std::string filter(QWgetString(rtf ? kStrRtfFileFilter : kStrTextFileFilter));
    if (!GkFileSelect::choose(GkFileSelect::kSave, title, path, parent, filter)) return false;
    // The extension is settled before the existence check, so the question about replacing
    // concerns the very name that will be written. The caller's path already holds that name even
    // if the user then declines.
    path = QWwithExtension(path, rtf ? "rtf" : "txt");
    // The file stays until the new one, written whole, takes its place.
    return !qwsys::fileExists(path) ||
           QWshowMessage(kMsgReplaceFile, {qwsys::pathToText(path)}, QWbuttons::OkCancel, QWicon::Stop) == kAnswerOk;
}

// On false the caller's file pointer is untouched if the user cancelled, but null if the creation
// failed.
bool QWchooseExportFile(std::unique_ptr<QWdiskFile>& file, std::string& path, int titleString, GkWindow* parent) {
    if (!QWchooseExportPath(path, titleString, parent)) return false;
    file = QWdiskFile::create(path);
    return file != nullptr;
}
