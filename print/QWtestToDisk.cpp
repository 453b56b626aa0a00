// Test to Disk: the output file and the run that writes the chosen version.
#include "print/QWtestToDisk.h"

#include <algorithm>
#include <cctype>

#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "print/QWprintHost.h"
#include "print/QWprintJob.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"

namespace {

constexpr const char* kProgressTitle = "Test To Disk Progress";
constexpr const char* kStopButton = "Stop";

}  // namespace

// The dot counts only when it stands in the file name itself. With "rtf", "a.b/test" has its last
// dot before nameStart and becomes "a.b/test.rtf", "test.doc" becomes "test.rtf", and "test.RTF"
// comes back unchanged.
std::string QWwithExtension(const std::string& path, std::string_view extension) {
    const size_t slash = path.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    const bool hasDot = dot != std::string::npos && dot >= nameStart;
    if (hasDot) {
        const std::string_view current = std::string_view(path).substr(dot + 1);
        const bool same = current.size() == extension.size() &&
                          std::equal(current.begin(), current.end(), extension.begin(), [](char a, char b) {
                              // tolower needs a value in the unsigned char range; a byte above 127
                              // could be negative as a plain char, so both sides are cast first.
                              return std::tolower(static_cast<unsigned char>(a)) ==
                                     std::tolower(static_cast<unsigned char>(b));
                          });
        if (same) return path;
        return path.substr(0, dot + 1) + std::string(extension);
    }
    return path + "." + std::string(extension);
}

// ---- the command ----

bool QWprintJob::writeTestToDisk(const QWtestToDiskSettings& settings, std::unique_ptr<QWdiskFile> file,
                                 const std::string& path) {
    if (test == nullptr || bank == nullptr) return false;
    // A file that could not be made was told where it failed.
    if (file == nullptr) return incomplete_ = true, false;
    format = settings.format;
    output = std::move(file);
    outputPath = path;
    writeChosenVersion(settings.answerKey, settings.orderKind);
    // A file not written whole is not left behind (told by QWdiskFile).
    const bool written = output->close();
    // From here on writeOut drops its bytes, since it writes only while output is set.
    output.reset();
    if (!written) incomplete_ = true;
    return written;
}

void QWprintJob::writeChosenVersion(uint8_t answerKey, uint8_t orderKind) {
    versionIndex = -1;
    for (int v = 0; v < kTestVersionCount && versionIndex < 0; ++v)
        if (testHeader->versions[v].selected != 0) versionIndex = static_cast<int16_t>(v);
    // Without a selected version the file stays empty.
    if (versionIndex < 0) return;
    // This is a copy: the key and order set below hold for this run and leave the version in the
    // test header as it was.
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
    // The writers make other chapters current while they load questions, so this is paired with
    // giveBackBankChapter at the end of the run.
    keepBankChapter();
    progress = host_.makeProgress({.title = kProgressTitle, .stopButton = kStopButton});
    diskStopped = false;
    missing_.clear();
    if (format == kDiskRtf)
        writeRtfTest();
    else
        writeTextTest();
    progress.reset();
    reportMissingQuestions();
    giveBackBankChapter();
}

// Stop is looked at before the bar moves, and diskStopped keeps the answer for the code further
// up. Without a progress window the work simply goes on.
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

// A full list drops the record silently, so a question past kMaxPrinted gets no row in the key.
// The record is cleared first because answer[0] tells the two forms apart: zero there with
// answer[1] set means a written answer, which the RTF key loads again from the bank.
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
        // Low byte first: a label of 0x4241 gives 0x41, 0x42, 0, 0, which the RTF key reads as
        // "AB", ending at the first zero.
        for (int b = 0; b < 4; ++b) r.answer[b] = static_cast<uint8_t>(label >> (8 * b));
    }
}
