// QWchapterImporter: Chapter > Import.  Copies whole chapters of another
// bank into the open bank as a plan says: each chapter's figures, then its
// questions with their stored bodies, their carried records and their
// statistics, under the numbers they had; key words and difficulty names
// are merged by name or dropped.  The other bank is only ever read: it has
// no application behind it, nothing is written to it, and an item it cannot
// give (a damaged body) is passed over, with links to a figure passed over
// cleared.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bank/QWnameRemap.h"
#include "bank/QWqBank.h"
#include "content/QWchapterPlan.h"
#include "content/QWtextImportHost.h"

// What the chapter import tells the application besides what the text
// import does.
class QWchapterImportHost : public QWtextImportHost {
public:
    // The current chapter's figures changed: the question editor refills
    // its Figure combo.
    virtual void figuresChanged() {}
    // Source name `from` (1-based) of the key words (else the difficulty
    // names) maps to `to` in the open bank (0: none).
    virtual void nameMapped(bool keyWord, int from, int to) {
        (void)keyWord;
        (void)from;
        (void)to;
    }
    // A chapter was imported, under its new display name.
    virtual void chapterImported(const std::string& name, int figures, int questions) {
        (void)name;
        (void)figures;
        (void)questions;
    }
    // An item of the source chapter (its display name) could not be read.
    virtual void itemSkipped(const std::string& sourceChapter, QWitemKind kind, int number) {
        (void)sourceChapter;
        (void)kind;
        (void)number;
    }
};

class QWchapterImporter {
public:
    enum class Outcome { Finished, Stopped, Failed };

    // The other bank at the path, opened to be read, its chapter list
    // loaded, after showing what its open has to tell (message 98); null
    // after telling the user when it is the open bank (message
    // 368) or is refused as an open refuses it (QWreportOpenFailure: no
    // bank, damaged, another version, too large, the system's reason).
    static std::unique_ptr<QWqBank> openSource(const QWqBank& open, const std::string& path);

    QWchapterImporter(QWchapterImportHost& host, QWqBank& source);
    QWchapterImporter(const QWchapterImporter&) = delete;
    QWchapterImporter& operator=(const QWchapterImporter&) = delete;

    // The key words and then the difficulty names: with merge, each source
    // name maps to the open bank's equal name or to a new one appended to a
    // list below 52 names, and the grown lists are written; without, every
    // name maps to none.  False when a list could not be written (message 370).
    bool mergeNames(bool merge);
    // Copies the planned chapters.  A chapter that cannot be added or a
    // failed read or write ends it, the chapter it was copying taken out
    // again (or, where the disk refuses that too, the whole import taken
    // back), with message 1544, 1552 or 1553; Stop keeps what was copied.
    Outcome run(const QWchapterPlan& plan);

    int chaptersImported() const { return chapters_; }
    int32_t questionsImported() const { return questions_; }
    int32_t figuresImported() const { return figures_; }

private:
    // Copies one chapter; false when the import ends.
    bool importChapter(const QWplanEntry& entry);
    // False when the import ends; an item that cannot be read is passed over.
    bool copyFigure(int number, int sourceId, const std::string& sourceName);
    bool copyQuestion(int number, int sourceId, const std::string& sourceName);
    bool copyCarriedRecords(int from, int to, int number);
    // Advances the bar; false when Stop was pressed.
    bool step();
    // The first failure (read: a read the disk failed); the import ends.
    void fail(QWstatusWord status, bool read = false);
    // Its message: a failed read (1544), a failed write while copying
    // (1552: the chapter taken out again) or of the name lists (370), or
    // the whole import taken back (1553).
    void tellFailure(bool copying);
    // Adds the source's names missing from into (the open bank's list) and
    // maps the source's numbers to into's.
    void mergeList(bool keyWords, bool merge, std::array<uint8_t, 256>& map, std::vector<std::string>& into);

    QWchapterImportHost& host_;
    QWqBank& bank_;
    QWqBank& source_;
    std::unique_ptr<QWbankProgress> progress_;
    std::array<uint8_t, 256> keyWordMap_{};
    std::array<uint8_t, 256> difficultyMap_{};
    bool figureCopied_[kMaxFigureNumber + 1] = {};
    bool chapterOpen_ = false;  // a chapter is being filled
    bool stopped_ = false;
    bool failed_ = false;
    // The failure was a read the disk failed.
    bool readFault_ = false;
    // The disk refused even taking the chapter out: the whole import was
    // taken back.
    bool takenBack_ = false;
    QWstatusWord failure_;
    int64_t done_ = 0;
    int64_t total_ = 0;
    int chapters_ = 0;
    int32_t questions_ = 0;
    int32_t figures_ = 0;
};
