#include "export/QWwebCTexporter.h"

#include <algorithm>
#include <cstdio>

#include "bank/QWbankMessages.h"
#include "bank/QWchapterReader.h"
#include "bank/QWqBank.h"
#include "content/QWqElement.h"
#include "content/QWqItem.h"
#include "content/QWquestion.h"
#include "dialogs/QWappContext.h"
#include "export/QWgifWriter.h"
#include "export/QWwebCTformat.h"
#include "platform/gui/GkLive.h"
#include "system/QWsysFile.h"
#include "system/QWsysFolder.h"
#include "system/QWsysText.h"
#include "print/QWprintHost.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlMemory.h"
#include "richtext/display/vlHtmlExport.h"
#include "selection/QWtest.h"

namespace {

constexpr int kCategoryText = 5;
// Lines gathered before they go to the file.
constexpr size_t kWriteBlock = 64 * 1024;

bool hasPoint(std::string_view s) {
    return s.find('.') != std::string_view::npos;
}

// A short title as a file name: what a folder name may not hold becomes "_".
std::string fileNameOf(std::string_view title) {
    std::string out;
    for (char c : title) out += QWwebCTfolderNameUsable(std::string_view(&c, 1)) || c == '.' ? c : '_';
    return out;
}

std::string printed(const char* pattern, auto... values) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, values...);
    return n < 0 ? std::string() : std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

// The folder's name in an address: as it is when it is Windows-1252 text, as
// the page is; else its UTF-8 bytes outside ASCII written %XX, as addresses
// carry any script.
std::string urlOf(std::string_view folderName) {
    const std::string utf8 = qwsys::textToUtf8(folderName);
    if (qwsys::pathIsPlainText(utf8)) return std::string(folderName);
    std::string out;
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        out += b < 0x80 ? std::string(1, c) : printed("%%%02X", static_cast<unsigned>(b));
    }
    return out;
}

std::string bytesOf(vlMemRef memory) {
    vlUsing<char> bytes(memory);
    return std::string(bytes.get(), static_cast<size_t>(bytes.count()));
}

// The first line of the list of an export's own files.
constexpr std::string_view kListSignature = "Quizwright Test to WebCT: the files it wrote into this folder";
// The longest list read back.
constexpr int64_t kLongestList = 1 << 20;

// A name the list may hold: a file of the folder itself, not of another.
bool plainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
}

}  // namespace

QWwebCTexporter::QWwebCTexporter(QWprintHost& host) : host_(host) {
    QWappContext& app = host.appContext();
    bank_ = app.bankStore();
    test_ = app.openTest();
    if (bank_ != nullptr) bankHeader_ = &bank_->header();
    if (test_ != nullptr) testHeader_ = &test_->header();
}

QWwebCTexporter::~QWwebCTexporter() {
    if (isOpen()) static_cast<void>(close());  // a file not closed by closeQuestionFile(): that call reports
    progress_.reset();
}

bool QWwebCTexporter::exportTo(const std::string& location) {
    if (bank_ == nullptr || test_ == nullptr || !QWwebCTfolderNameUsable(settings.folderName)) return false;
    // The chapters are read for the export; the bank's own comes back as it was.
    const QWchapterReader reader(bank_);
    failed_ = false;
    failedName_.clear();
    failedError_ = 0;
    questions_ = files_ = gifs_ = withoutGif_ = 0;
    written_.clear();
    own_.clear();
    leftOut_.clear();
    missing_.clear();
    const std::string message(QWgetString(kStrWebCTConverting));
    progress_ = host_.makeProgress({.title = {}, .message = message.c_str()});

    exportPath_ = location;
    folder_ = location;
    if (!folder_.empty() && folder_.back() != '/' && folder_.back() != '\\') folder_ += '/';
    folder_ += qwsys::textToUtf8(settings.folderName);
    if (!qwsys::directoryCreate(folder_)) {
        const uint32_t error = qwsys::lastError();
        progress_.reset();
        if (error == qwsys::kErrPathNotFound)
            QWshowMessage(kMsgWebCTNoLocation, {qwsys::pathToText(location)}, QWbuttons::Ok, QWicon::Stop);
        else if (error == qwsys::kErrFileExists)
            QWshowMessage(kMsgFolderNameIsAFile, {settings.folderName}, QWbuttons::Ok, QWicon::Stop);
        else
            QWshowMessage(kMsgWebCTFolderNotMade, {qwsys::pathToText(folder_), QWsystemReason(error)}, QWbuttons::Ok, QWicon::Stop);
        failed_ = true;
        return false;
    }
    const std::vector<std::string> earlier = earlierFiles();
    // A file not begun ends the loop below; its failure is told at the end.
    if (!settings.filePerChapter) static_cast<void>(openQuestionFile(std::string(QWgetString(kStrWebCTQuestionFile))));
    if (settings.titleSource == 1) settings.titleText = bankHeader_->bankTitle.str();
    if (settings.titleSource == 2) settings.titleText = bankHeader_->bankAuthor.str();

    // The records' chapter positions follow the bank's list before sorting.
    test_->followChapterList();
    std::vector<int16_t> order;
    int chapters = 0;
    test_->sortedSelection(order, chapters);
    const int n = static_cast<int>(order.size());
    currentChapter_ = -1;
    const std::string saving(QWgetString(kStrWebCTSavingQuestion));
    for (int k = 0; k < n && !failed_; ++k) {
        const QWselectionRecord S = testHeader_->selections[order[static_cast<size_t>(k)]];
        const int chapter = bank_->findChapter(S.chapterId);
        if (chapter >= 0 && chapter != currentChapter_) {
            bank_->readChapter(chapter);
            currentChapter_ = static_cast<int16_t>(chapter);
            if (settings.filePerChapter) {
                if (!closeQuestionFile()) break;
                const std::string title = shortTitle();
                const std::string name =
                    hasPoint(title) ? fileNameOf(title) + ".txt" : printed("C%03d.txt", chapterNumber());
                if (!openQuestionFile(name)) break;
            }
        } else if (chapter >= 0 && bank_->currentChapterPosition() != chapter) {
            // A chapter the disk failed to give is asked for again.
            bank_->readChapter(chapter);
        }
        if (progress_ != nullptr) {
            progress_->setTitle(saving + std::to_string(k + 1));
            progress_->setProgress(k, n);
        }
        const bool present = chapter >= 0 && bank_->currentChapterPosition() == chapter && S.number >= 1 &&
                             S.number <= kMaxQuestionNumber && bank_->questionPosition(S.number) >= 0;
        QWquestion question(bank_, QWdrawTarget(host_.appContext().pageMetrics()));
        // A question that cannot be read is told of and dropped by the bank
        // (which may hand out an empty new one in its place).
        if (!present || !question.loadQuestion(S.number) || bank_->questionPosition(S.number) < 0) {
            missing_.add(S.chapterId, S.number);
            if (onSkipped) onSkipped(S.chapterId, S.number);
            continue;
        }
        question.layoutQuestion(1, 0, nullptr);
        const QWquestionEntry entry = bank_->questionEntry(S.number);
        const int type = question.type();
        const std::string name = std::string(QWgetString(kStrFirstTypeName + type)) + " question " +
                                 std::to_string(S.number) + " of chapter " + shortTitle();
        // A type WebCT has no type for is left out, and told.
        const std::string webctType = QWwebCTtypeOf(type);
        if (webctType.empty()) {
            leftOut_.push_back(name);
            continue;
        }
        questionLines_.clear();
        writeLine(":TYPE:" + webctType);
        writeLine(titleLine(S.number, entry.keyWord));
        mode_ = 0;
        number_ = S.number;
        writeQuestionBody(question, entry.figure);
        writeLine(categoryLine(entry.keyWord));
        if (failed_) break;
        // Only what WebCT reads goes into the file.
        if (!QWwebCTformatProblems(questionLines_).empty()) {
            leftOut_.push_back(name);
            continue;
        }
        writeBytes(questionLines_);
        if (failed_) break;
        ++questions_;
        if (onQuestion) onQuestion(chapter, S.number, type);
    }
    static_cast<void>(closeQuestionFile());  // a failure is latched in failed_ and reported at the end
    if (!failed_) static_cast<void>(finish(earlier));  // a failure is latched in failed_ and told below
    progress_.reset();
    if (failed_) {
        // Nothing of it is kept: the folder holds what it held before.
        staged_.abandon();
        QWshowMessage(kMsgWebCTNotWritten, {qwsys::pathToText(folder_) + "/" + failedName_, QWsystemReason(failedError_)},
                      QWbuttons::Ok, QWicon::Stop);
        return false;
    }
    if (!leftOut_.empty()) {
        std::string names;
        for (const std::string& n : leftOut_) names += (names.empty() ? "" : "\n") + n;
        QWshowMessage(kMsgWebCTLeftOut, {std::to_string(leftOut_.size()), names}, QWbuttons::Ok, QWicon::Warning);
    }
    missing_.report(*bank_);
    QWshowMessage(kMsgWebCTFinished, {std::to_string(questions_), qwsys::pathToText(folder_)}, QWbuttons::Ok,
                  QWicon::Information);
    return withoutGif_ == 0 && missing_.empty();
}

// ---- the question files ----

std::vector<std::string> QWwebCTexporter::earlierFiles() {
    std::string bytes;
    const std::string list = folder_ + "/" + std::string(QWgetString(kStrWebCTFileList));
    // No list (or one that is not the export's): nothing is the export's.
    if (!qwsys::fileExists(list) || qwsys::readWholeFile(list, bytes, kLongestList) != qwsys::ReadWhole::kOk) return {};
    std::vector<std::string> names;
    size_t at = 0;
    bool first = true;
    while (at < bytes.size()) {
        size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(at, end - at);
        at = end + 2;
        if (first && line != kListSignature) return {};
        if (!first && plainFileName(line) && line != QWgetString(kStrWebCTFileList)) names.push_back(line);
        first = false;
    }
    return names;
}

bool QWwebCTexporter::finish(const std::vector<std::string>& earlier) {
    // The list goes into place last, with the files it names.
    std::string list = std::string(kListSignature) + "\r\n";
    for (const std::string& name : own_) list += name + "\r\n";
    if (!openQuestionFile(std::string(QWgetString(kStrWebCTFileList)))) return false;
    --files_;  // the list is no question file
    buffer_ = list;
    if (!closeQuestionFile()) return false;
    if (!staged_.putInPlace())
        return fail(qwsys::pathToText(QWfileNameOf(staged_.failedPlace())), staged_.failedError()), false;
    // The earlier export's files this one did not write again.
    for (const std::string& name : earlier) {
        const std::string path = folder_ + "/" + qwsys::ansiToUtf8(name);
        // best effort: a file the system keeps is only one stale file more
        if (own_.count(name) == 0 && qwsys::fileExists(path)) static_cast<void>(qwsys::fileDelete(path));
    }
    return true;
}

bool QWwebCTexporter::openQuestionFile(const std::string& name) {
    fileName_ = name;
    // The name is the program's text (a chapter's title): the system's is UTF-8.
    const std::string standIn = staged_.stage(folder_ + "/" + qwsys::ansiToUtf8(name));
    if (standIn.empty()) return fail(name, qwsys::lastError()), false;
    if (open(standIn) != kBlockOk) return fail(name, lastSystemError()), false;
    position_ = 0;
    ++files_;
    own_.insert(name);
    if (onFile && name != QWgetString(kStrWebCTFileList)) onFile(name);
    return true;
}

bool QWwebCTexporter::closeQuestionFile() {
    if (!isOpen()) return !failed_;
    static_cast<void>(flushLines());  // a failure is latched in failed_
    if (close() != kBlockOk) fail(fileName_, lastSystemError());
    return !failed_;
}

void QWwebCTexporter::writeLine(std::string_view text) {
    questionLines_ += text;
    questionLines_ += "\r\n";
}

void QWwebCTexporter::writeBytes(std::string_view bytes) {
    if (failed_ || !isOpen()) return;
    buffer_ += bytes;
    if (buffer_.size() >= kWriteBlock) static_cast<void>(flushLines());  // a failure is latched in failed_
}

bool QWwebCTexporter::flushLines() {
    if (failed_ || buffer_.empty()) return !failed_;
    if (write(position_, static_cast<int32_t>(buffer_.size()), buffer_.data()) != kBlockOk) {
        fail(fileName_, lastSystemError());
        return false;
    }
    position_ += static_cast<int32_t>(buffer_.size());
    buffer_.clear();
    return true;
}

void QWwebCTexporter::fail(const std::string& name, uint32_t error) {
    if (failed_) return;
    failed_ = true;
    failedName_ = name;
    // A step that failed without an error of its own takes the disk's.
    failedError_ = error != 0 ? error : qwsys::kErrWriteFault;
    buffer_.clear();
}

// ---- titles and categories ----

std::string QWwebCTexporter::shortTitle() const {
    const QWchapterEntry* c =
        bank_->currentChapterPosition() >= 0 && bank_->currentChapterPosition() < static_cast<int>(bank_->chapters().size())
            ? &bank_->chapters()[static_cast<size_t>(bank_->currentChapterPosition())]
            : nullptr;
    return c != nullptr ? std::string(c->displayName) : std::string();
}

int QWwebCTexporter::chapterNumber() const {
    const int c = bank_->currentChapterPosition();
    return c >= 0 && c < static_cast<int>(bank_->chapters().size()) ? bank_->chapters()[static_cast<size_t>(c)].number : 0;
}

std::string QWwebCTexporter::chapterTitle() const {
    const int c = bank_->currentChapterPosition();
    return c >= 0 && c < static_cast<int>(bank_->chapters().size())
               ? bank_->chapters()[static_cast<size_t>(c)].record.title.str()
               : std::string();
}

std::string QWwebCTexporter::chapterId() const {
    const std::string title = shortTitle();
    return hasPoint(title) ? title : std::to_string(chapterNumber());
}

std::string QWwebCTexporter::keyWordText(int keyWord) const {
    if (keyWord <= 0 || keyWord > static_cast<int>(bank_->keyWords().size())) return {};
    return bank_->keyWords()[static_cast<size_t>(keyWord - 1)];
}

std::string QWwebCTexporter::titleLine(int number, int keyWord) const {
    const std::string word = keyWordText(keyWord);
    if (settings.keyWordAsTitle && !word.empty()) return ":TITLE:" + word;
    const std::string& text = settings.titleText;
    if (settings.addNumbers) {
        const std::string title = shortTitle();
        if (hasPoint(title)) {
            if (text.empty()) return printed(":TITLE:C %s, Q %03d", title.c_str(), number);
            return printed(":TITLE:%s (C %s, Q %03d)", text.c_str(), title.c_str(), number);
        }
        if (text.empty()) return printed(":TITLE:C %03d, Q %03d", chapterNumber(), number);
        return printed(":TITLE:%s (C %03d, Q %03d)", text.c_str(), chapterNumber(), number);
    }
    return ":TITLE:" + text;
}

std::string QWwebCTexporter::categoryLine(int keyWord) const {
    const std::string word = keyWordText(keyWord);
    if (settings.keyWordAsCategory && !word.empty()) return ":CAT:" + word;
    const std::string id = chapterId(), title = chapterTitle();
    const std::string author = bankHeader_->bankAuthor.str();
    switch (settings.categorySource) {
        case 1:
            return ":CAT:" + author + " " + id;
        case 2:
            return ":CAT:" + (title.empty() ? std::string() : title + "/") + id;
        case 3:
            return ":CAT:" + (title.empty() ? id : title);
        case 4:
            return ":CAT:" + bankHeader_->bankTitle.str() + " (" + author + ") - Ch " + id;
        case kCategoryText:
            return ":CAT:" + settings.categoryText;
        default:
            return ":CAT:" + id;
    }
}

// ---- bodies ----

void QWwebCTexporter::writeQuestionBody(const QWquestion& question, int figure) {
    const int number = number_;
    writeLine(question.type() == kTypeEssay ? ":QUESTION:H:60:6" : ":QUESTION:H");
    imageCounter_ = 0;
    if (figure > 0 && figure <= kMaxFigureNumber) {
        mode_ = 1;
        number_ = static_cast<int16_t>(figure);
        QWquestion f(bank_, QWdrawTarget(host_.appContext().pageMetrics()));
        if (bank_->figurePosition(figure) >= 0 && f.loadFigure(figure) && bank_->figurePosition(figure) >= 0) {
            f.layoutFigureOrHeader(nullptr);
            if (const QWqElement* e = f.getElement(0)) writeItemsHtml(*e);
            writeLine("<HR>");
            imageCounter_ = 0;
        } else {
            // The question goes without it; the figure is named at the end.
            missing_.addFigure(bank_->currentChapterId(), figure);
        }
    }
    mode_ = 0;
    number_ = static_cast<int16_t>(number);
    writeElements(question);
}

void QWwebCTexporter::writeElements(const QWquestion& question) {
    const int type = question.type();
    bool trueFalseWritten = false;
    for (int p = 0; !failed_; ++p) {
        const QWqElement* e = question.getElement(p);
        if (e == nullptr) break;
        const int kind = e->kind();
        if (kind == kElementExplanation) {
            if (!settings.feedback) continue;
            writeLine(":FEEDBACK:H");
        } else if (kind != 0 && type == kTypeTrueFalse) {
            // Both answers, whatever elements the question holds.
            if (!trueFalseWritten) {
                writeLine(std::string(":ANSWER1:") + (question.answer() == 1 ? "100" : "0") + ":H");
                writeLine("True");
                writeLine(std::string(":ANSWER2:") + (question.answer() == 2 ? "100" : "0") + ":H");
                writeLine("False");
                trueFalseWritten = true;
            }
            continue;
        } else if (kind == kElementAnswer) {
            // A short answer is graded by its text; an essay's is shown.
            if (QWwebCTtypeOf(type) == QWwebCTtypeOf(kTypeShortAnswer)) writeShortAnswer(*e);
            if (type != kTypeEssay) continue;
            writeLine(":ANSWER:H");
        } else if (QWisChoiceKind(kind) && type == kTypeMultipleChoice) {
            writeLine(":ANSWER" + std::to_string(p) + ":" + (kind == question.answer() ? "100" : "0") + ":H");
        } else if (kind != 0) {
            // Only the types above are written (QWwebCTtypeOf).
            continue;
        }
        writeItemsHtml(*e);
        if (kind == 0 && type == kTypeMultipleChoice)
            writeLine(question.layoutOption() > 1 ? ":LAYOUT:horizontal" : ":LAYOUT:vertical");
    }
}

void QWwebCTexporter::writeShortAnswer(const QWqElement& answer) {
    for (const std::string& line : QWwebCTshortAnswerLines(answer.text())) writeLine(line);
}

void QWwebCTexporter::writeItemsHtml(const QWqElement& element) {
    const int last = element.itemCount() - 1;
    for (int i = 0; i <= last && !failed_; ++i) {
        const QWqItem* item = element.getItem(i);
        if (item == nullptr) continue;
        switch (item->pieceKind()) {
            case kPieceRichText:
                writeRichText(*item);
                break;
            case kPiecePict:
            case kPieceGraphic:
            case kPieceMetafile:
                writeImage(*item, i, last);
                break;
            default:
                break;
        }
    }
}

void QWwebCTexporter::writeRichText(const QWqItem& item) {
    std::string bytes;
    if (vlDocRef doc = item.document()) {
        vlMemRef output = vlNewMemory(&vlMainMemGlobals, 1, 0, 512, 0);
        if (output != nullptr) {
            const uint16_t error = vlCatchErrors(&vlMainMemGlobals, [&] {
                vlHtmlExportFilter filter;
                if (filter.prepare(vlGetDocGlobals(doc), nullptr, output, nullptr, 0) == 0)
                    // the engine's error comes back from vlCatchErrors below
                    static_cast<void>(filter.exportDocument(doc, nullptr, vlExportProgramFlags, false));
            });
            if (error == 0) bytes = bytesOf(output);
            vlDisposeMemory(output);
        }
    }
    questionLines_ += bytes;
    if (bytes.empty() || (bytes.back() != '\r' && bytes.back() != '\n')) questionLines_ += "\r\n";
}

void QWwebCTexporter::writeImage(const QWqItem& item, int index, int lastIndex) {
    ++imageCounter_;
    const int chapter = currentChapter_ + 1;
    std::string name;
    if (mode_ == 1) {
        const int label = QWqBank::figureLabel(number_);
        name = printed("F%03d%c%02d.gif", chapter, static_cast<char>(label & 0xFF), static_cast<int>(imageCounter_));
    } else {
        name = printed("%03d%03d%02d.gif", chapter, static_cast<int>(number_), static_cast<int>(imageCounter_));
    }
    int32_t width = 0, height = 0;
    item.getDisplaySize(&width, &height);
    std::string line = index != 0 ? "<br>" : "";
    line +=
        printed("<img src=\"/_COURSEID_/%s/%s\" width=\"%ld\" height=\"%ld\" border=0>",
                urlOf(settings.folderName).c_str(), name.c_str(), static_cast<long>(width), static_cast<long>(height));
    if (index != lastIndex) line += "<br>";
    writeLine(line);
    if (failed_) return;

    ImageOutcome outcome = ImageOutcome::Written;
    if (item.pieceKind() == kPiecePict) {
        ++withoutGif_;
        outcome = ImageOutcome::NoGif;
    } else if (written_.count(name) != 0) {
        // A figure shared by several questions is written once.
        outcome = ImageOutcome::Kept;
    } else {
        // Written anew: a file of this name from an earlier export may hold
        // another picture by now.  It takes that file's place with the rest
        // of the export.
        const std::string standIn = staged_.stage(folder_ + "/" + name);
        if (standIn.empty()) {
            outcome = ImageOutcome::Failed;
            fail(name, qwsys::lastError());
        } else {
            const QWgifWriter gif(standIn, item, host_.progressMaker());
            if (gif.result() == QWgifWriter::kWritten) {
                written_.insert(name);
                own_.insert(name);
                ++gifs_;
            } else if (gif.result() == QWgifWriter::kNoPicture) {
                staged_.unstage(standIn);
                ++withoutGif_;
                outcome = ImageOutcome::NoGif;
            } else {
                outcome = ImageOutcome::Failed;
                fail(name, gif.result() == QWgifWriter::kNoMemory ? qwsys::kErrNotEnoughMemory : gif.systemError());
            }
        }
    }
    if (onImage) onImage(name, width, height, outcome);
}
