// Test to Disk: the command, its dialog, the output file and its choice.
#include "print/QWtestToDisk.h"

#include <algorithm>
#include <cctype>

#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "dialogs/QWprogressWindow.h"
#include "platform/gui/GkFileSelect.h"
#include "platform/system/QWsysFile.h"
#include "print/QWprintHost.h"
#include "print/QWprintJob.h"
#include "resources/GkButtons.h"
#include "resources/GkGroups.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"

GK_DEFINE_CLASS(testToDiskDlg, QWDialog)

namespace {

constexpr const char* kProgressTitle = "Test To Disk Progress";
constexpr const char* kStopButton = "Stop";
// Bytes gathered before they go to the file.
constexpr size_t kWriteBlock = 64 * 1024;

}  // namespace

// ---- the dialog ----

testToDiskDlg::testToDiskDlg(GkWindow* parent, uint8_t* answerKey, uint8_t* orderKind, uint8_t* format)
    : QWDialog(nullptr), answerKey_(answerKey), orderKind_(orderKind), format_(format) {
    if (!loadLayout(128, kStrTestToDiskDlog, parent)) return;
    loaded_ = true;
    auto group = [this](const char* name) {
        GkWindow* w = findChildByName(name);
        return w != nullptr ? gkCast<GkExclusiveGroup>(w) : nullptr;
    };
    orderGroup_ = group("writeSeqRadioBtnGrp");
    formatGroup_ = group("formatRadioBtnGrp");
    keyGroup_ = group("ansKeyRadioBtnGrp");
    GkWindow* save = findChildByName("saveButton");
    saveButton_ = save != nullptr ? gkCast<GkPushButton>(save) : nullptr;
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

bool testToDiskDlg::formatClicked(long index) {
    const bool tagged = index == kDiskTagged;
    setGroupDisabled(orderGroup_, tagged);
    setGroupDisabled(keyGroup_, tagged);
    return true;
}

bool testToDiskDlg::savePressed(GkObject*) {
    if (answerKey_ != nullptr) *answerKey_ = keyGroup_ == nullptr || keyGroup_->current() == 0 ? 1 : 0;
    if (format_ != nullptr && formatGroup_ != nullptr) *format_ = static_cast<uint8_t>(formatGroup_->current());
    if (orderKind_ != nullptr && orderGroup_ != nullptr) *orderKind_ = static_cast<uint8_t>(orderGroup_->current());
    endModal(1);
    return true;
}

// ---- the output file ----

std::unique_ptr<QWdiskFile> QWdiskFile::create(const std::string& path) {
    qwsys::FileHandle f = qwsys::fileCreateAlways(path, qwsys::kAccessWrite);
    if (f == nullptr) {
        QWshowMessage(kMsgFileCreateFailed, {std::to_string(qwsys::lastError())}, QWbuttons::Ok, QWicon::Stop);
        return nullptr;
    }
    return std::unique_ptr<QWdiskFile>(new QWdiskFile(f));
}

QWdiskFile::~QWdiskFile() {
    // a file not closed by close(): that call reports
    if (handle_ != nullptr) static_cast<void>(qwsys::fileClose(static_cast<qwsys::FileHandle>(handle_)));
}

void QWdiskFile::fail(uint32_t error) {
    if (failed_) return;
    failed_ = true;
    buffer_.clear();
    QWshowMessage(kMsgFileCreateFailed, {std::to_string(error)}, QWbuttons::Ok, QWicon::Stop);
}

void QWdiskFile::write(std::string_view bytes) {
    if (failed_) return;
    buffer_ += bytes;
    size_ += static_cast<int64_t>(bytes.size());
    if (buffer_.size() >= kWriteBlock) flush();
}

void QWdiskFile::flush() {
    if (failed_ || buffer_.empty() || handle_ == nullptr) return;
    uint32_t written = 0;
    const auto count = static_cast<uint32_t>(buffer_.size());
    if (!qwsys::fileWrite(static_cast<qwsys::FileHandle>(handle_), buffer_.data(), count, &written) ||
        written != count) {
        const uint32_t error = qwsys::lastError();
        fail(error != 0 ? error : qwsys::kErrDiskFull);
        return;
    }
    buffer_.clear();
}

bool QWdiskFile::close() {
    flush();
    if (handle_ != nullptr) {
        const bool closed = qwsys::fileClose(static_cast<qwsys::FileHandle>(handle_));
        handle_ = nullptr;
        if (!closed) fail(qwsys::lastError());
    }
    return !failed_;
}

std::string QWwithExtension(const std::string& path, std::string_view extension) {
    const size_t slash = path.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    const bool hasDot = dot != std::string::npos && dot >= nameStart;
    if (hasDot) {
        const std::string_view current = std::string_view(path).substr(dot + 1);
        const bool same = current.size() == extension.size() &&
                          std::equal(current.begin(), current.end(), extension.begin(), [](char a, char b) {
                              return std::tolower(static_cast<unsigned char>(a)) ==
                                     std::tolower(static_cast<unsigned char>(b));
                          });
        if (same) return path;
        return path.substr(0, dot + 1) + std::string(extension);
    }
    return path + "." + std::string(extension);
}

bool QWchooseExportFile(std::unique_ptr<QWdiskFile>& file, std::string& path, int titleString, GkWindow* parent) {
    const bool rtf = titleString == kStrTestToRtfChooserTitle;
    const std::string title(QWgetString(rtf ? kStrTestToRtfChooserTitle : kStrTestToDiskChooserTitle));
    const std::string filter(QWgetString(rtf ? kStrRtfFileFilter : kStrTextFileFilter));
    if (!GkFileSelect::choose(GkFileSelect::kSave, title, path, parent, filter)) return false;
    path = QWwithExtension(path, rtf ? "rtf" : "txt");
    if (qwsys::fileExists(path)) {
        if (QWshowMessage(kMsgReplaceFile, {path}, QWbuttons::OkCancel, QWicon::Stop) != kAnswerOk) return false;
        // A file that cannot be deleted is replaced by the create below,
        // which tells when that fails too.
        static_cast<void>(qwsys::fileDelete(path));
    }
    file = QWdiskFile::create(path);
    return file != nullptr;
}

// ---- the command ----

void QWprintJob::testToDisk() {
    if (test == nullptr || bank == nullptr) return;
    uint8_t answerKey = 1, orderKind = 0;
    {
        testToDiskDlg dialog(host_.mainWindow(), &answerKey, &orderKind, &format);
        if (!dialog.loaded() || dialog.run() == 0) return;
    }
    outputPath.clear();
    if (!QWchooseExportFile(output, outputPath,
                            format == kDiskRtf ? kStrTestToRtfChooserTitle : kStrTestToDiskChooserTitle,
                            host_.mainWindow()))
        return;
    writeChosenVersion(answerKey, orderKind);
    static_cast<void>(output->close());  // a failure was shown by QWdiskFile::fail
    output.reset();
}

void QWprintJob::writeChosenVersion(uint8_t answerKey, uint8_t orderKind) {
    versionIndex = -1;
    for (int v = 0; v < kTestVersionCount && versionIndex < 0; ++v)
        if (testHeader->versions[v].selected != 0) versionIndex = static_cast<int16_t>(v);
    // Without a selected version the file stays empty.
    if (versionIndex < 0) return;
    version = testHeader->versions[versionIndex];
    if (format == kDiskTagged) {
        // Tagged text reads back in bank order, every number label empty.
        lastChapter = lastQuestion = -1;
        nextNumber = 0;
        version.printAnswerKey = 1;
        version.orderKind = 1;
    } else {
        nextNumber = version.firstQuestion;
        version.printAnswerKey = answerKey;
        version.orderKind = orderKind;
    }
    progress = std::make_unique<QWprogressWindow>(host_.mainWindow(), kProgressTitle, kStopButton);
    diskStopped = false;
    missing_.clear();
    if (format == kDiskRtf)
        writeRtfTest();
    else
        writeTextTest();
    progress.reset();
    reportMissingQuestions();
}

bool QWprintJob::stepDiskProgress(int done, int total) {
    if (progress == nullptr) return true;
    if (progress->stopped()) {
        diskStopped = true;
        return false;
    }
    progress->setProgress(done, total);
    if (onProgressStep) onProgressStep(*progress);
    return true;
}

void QWprintJob::writeOut(std::string_view bytes) {
    if (output != nullptr) output->write(bytes);
}

void QWprintJob::writeLineEnd() {
    writeOut("\r\n");
}

void QWprintJob::addDiskRecord(int selection, const QWquestion& question, const QWquestionEntry& entry) {
    if (printedCount >= kMaxPrinted) return;
    QWprintedRecord& r = printedList[static_cast<size_t>(printedCount++)];
    r = QWprintedRecord{};
    r.selection = static_cast<int16_t>(selection);
    r.keyWord = entry.keyWord;
    r.difficulty = entry.difficulty;
    r.figure = entry.figure;
    if (question.answerPresent()) {
        // A written answer: its choice position, 64 when it names none.
        r.answer[1] = static_cast<uint8_t>(question.answer() != 0 ? question.answer() : kNoAnswerPosition);
    } else {
        const int32_t label = question.answerLabel();
        for (int b = 0; b < 4; ++b) r.answer[b] = static_cast<uint8_t>(label >> (8 * b));
    }
}
