// Test to WebCT: the selected questions of the open test written as
// WebCT question files (one line per field, the bodies in HTML) in a folder
// of the chosen place, with every picture beside them as a GIF file that an
// img tag names by its course-relative path.
//
// An export is whole or nothing: its files are written beside their places
// and put there together at the end (print/QWstagedFiles.h), so that one
// that fails leaves the folder as it found it.  It lists the files it wrote
// in the folder (.WCTqwFiles); the next export into that folder replaces
// them and removes those of them it does not write again (question files
// and pictures of chapters no longer in the test), and touches no other
// file there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bank/QWblockFile.h"
#include "export/QWwebCTsettings.h"
#include "print/QWmissingQuestions.h"
#include "print/QWstagedFiles.h"

class QWprintHost;
class QWprogressReport;
class QWqBank;
class QWqElement;
class QWqItem;
class QWquestion;
class QWtest;
struct QWbankHeader;
struct QWselectionRecord;
struct QWtestHeader;

// The exporter writes one question file at a time (the file it is).
class QWwebCTexporter : public QWblockFile {
public:
    // What became of a picture's GIF file.
    enum class ImageOutcome { Written, Kept, NoGif, Failed };

    // Takes the open bank and test.  An export leaves the bank's current
    // chapter as it found it (bank/QWchapterReader.h).
    explicit QWwebCTexporter(QWprintHost& host);
    ~QWwebCTexporter() override;
    QWwebCTexporter(const QWwebCTexporter&) = delete;
    QWwebCTexporter& operator=(const QWwebCTexporter&) = delete;

    // The files into the WebCT folder inside location, with the settings as
    // they stand (what the dialog chose).  False when it was stopped by a
    // failure (told: nothing of it was kept), a picture got no GIF or a
    // selected question or figure could not be read (told).
    bool exportTo(const std::string& location);
    // Whether there is a bank and a test to export.
    bool hasTest() const { return bank_ != nullptr && test_ != nullptr; }
    const QWbankHeader* bankHeader() const { return bankHeader_; }

    QWwebCTsettings settings;

    // Observers for the tools and tests: a question file begun (its name),
    // a question written (its chapter's position, number and type), a
    // record left out (its chapter id and number), a picture's reference
    // (file name, width, height, what became of its GIF).
    std::function<void(const std::string& name)> onFile;
    std::function<void(int chapter, int number, int type)> onQuestion;
    std::function<void(int chapterId, int number)> onSkipped;
    std::function<void(const std::string& name, int32_t width, int32_t height, ImageOutcome outcome)> onImage;

    int questionsWritten() const { return questions_; }
    // The selected questions and figures left out because they could not
    // be read.
    size_t questionsMissing() const { return missing_.size(); }
    // Whether a failure stopped the export (told; nothing of it was kept).
    bool failed() const { return failed_; }
    int filesWritten() const { return files_; }
    int gifsWritten() const { return gifs_; }
    int picturesWithoutGif() const { return withoutGif_; }

    // The line of a question title and of its category (without CR LF).
    std::string titleLine(int number, int keyWord) const;
    std::string categoryLine(int keyWord) const;

private:
    // The folder's own files of an earlier export, from its list.
    std::vector<std::string> earlierFiles();
    // Puts the export's files in place, writes its list and removes the
    // earlier export's files it did not write again.
    bool finish(const std::vector<std::string>& earlier);
    // A file of the folder begun (its stand-in open), under its name.
    bool openQuestionFile(const std::string& name);
    bool closeQuestionFile();
    // Adds the text and CR LF to the question's lines.
    void writeLine(std::string_view text);
    void writeBytes(std::string_view bytes);
    bool flushLines();
    // The first failure: the file (its name in the folder) and the system's
    // error; the export ends, and is told at its end.
    void fail(const std::string& name, uint32_t error);

    // Writes the question (already loaded and laid out) with its figure.
    void writeQuestionBody(const QWquestion& question, int figure);
    void writeElements(const QWquestion& question);
    void writeItemsHtml(const QWqElement& element);
    void writeRichText(const QWqItem& item);
    void writeImage(const QWqItem& item, int index, int lastIndex);
    // A short-answer question's answer lines (QWwebCTformat.h).
    void writeShortAnswer(const QWqElement& answer);
    // The key word's text; empty for none (or one past the bank's list).
    std::string keyWordText(int keyWord) const;
    // The chapter id of names, titles and categories.
    std::string chapterId() const;
    std::string shortTitle() const;
    int chapterNumber() const;
    std::string chapterTitle() const;

    QWprintHost& host_;
    QWqBank* bank_ = nullptr;
    const QWbankHeader* bankHeader_ = nullptr;
    QWtest* test_ = nullptr;
    QWtestHeader* testHeader_ = nullptr;
    int32_t position_ = 0;
    std::string exportPath_;
    std::string folder_;
    std::string buffer_;
    // The lines of the question being written, checked before they go to
    // the file.
    std::string questionLines_;
    // The questions left out (type, number and chapter), for the message.
    std::vector<std::string> leftOut_;
    QWmissingQuestions missing_;
    std::unique_ptr<QWprogressReport> progress_;
    int16_t currentChapter_ = -1;
    int mode_ = 0;  // 0 question, 1 figure
    int16_t number_ = 0;
    uint16_t imageCounter_ = 0;
    bool failed_ = false;
    std::string failedName_;
    uint32_t failedError_ = 0;
    // The file being written (its name in the folder).
    std::string fileName_;
    // The files written beside their places until the export is done.
    QWstagedFiles staged_;
    // GIF files written by this export (a shared figure's are written once).
    std::set<std::string> written_;
    // Every file of the folder this export wrote (its list).
    std::set<std::string> own_;
    int questions_ = 0;
    int files_ = 0;
    int gifs_ = 0;
    int withoutGif_ = 0;
};
