// QWtextImporter: File > Import Text.  Reads a plain 8-bit text file in the
// tagged import format and adds a question to the open bank for every tagged
// question in it, creating chapters, key words and difficulty levels as
// they are used.
//
// The format, in short: a carriage return ends a line (line feeds are
// ignored, a byte 0 ends the file); a line that begins with "\" is a tag
// line; everything before the first one is ignored.  Each question is a
// header tag line of keywords and values (its kind, chapter, number, key
// word, difficulty, scramble count, answer, choice prefix and suffix, line
// break mode), its body (stem and, for Multiple Choice and Matching
// Question, choice lines "A. text"), then optionally "\ANSWER" and its text
// and "\EXPLAINATION" and its text.  Keywords may be abbreviated to any
// prefix; the keyword table (string 576) decides which keyword a prefix
// selects.  Test to Disk writes the same format.
//
// The import runs synchronously behind a progress window whose Stop button
// is looked at after each question.  Every problem is a message; what was
// imported before it stays in the bank.  A read of the file that fails is
// offered again; given up, it ends the import before the question it cut
// short, which is not stored.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bank/QWbankHost.h"
#include "content/QWimportBody.h"
#include "content/QWtagLine.h"
#include "content/QWtextImportHost.h"
#include "richtext/core/vlLineEnds.h"
#include "system/QWsysFile.h"

class QWqBank;
class QWquestion;

// How an import ended.
enum class QWimportOutcome {
    Finished,       // the end of the file, or a STOP header
    Ended,          // a message ended it, or the user's Cancel
    Stopped,        // the progress window's Stop button
    FileNotOpened,  // the file could not be opened (message 112)
    Failed,         // the disk failed: the file could not be read (the user
                    // stopped there) or the bank could not store a question
                    // or chapter; what was stored before stays
};

class QWtextImporter {
public:
    static constexpr int kBlockSize = 512;
    static constexpr int32_t kMaxBodyLength = 20000;
    static constexpr int kMaxLineBreaks = 600;
    static constexpr int kHighestQuestion = 400;

    explicit QWtextImporter(QWtextImportHost& host);
    virtual ~QWtextImporter();
    QWtextImporter(const QWtextImporter&) = delete;
    QWtextImporter& operator=(const QWtextImporter&) = delete;

    // The whole import of the file at the path (the program's text).
    [[nodiscard]] QWimportOutcome run(std::string_view path);
    // Questions stored.
    int imported() const { return imported_; }

protected:
    // Reads up to size bytes of the file at the offset; got is what arrived.
    // False when the system reported an error.
    virtual bool readBlock(int64_t offset, uint8_t* buffer, uint32_t size, uint32_t& got);

private:
    // What a step tells the question loop: go on, the import is done (the
    // file's end, a STOP header), or it ends early (a message, a Cancel).
    enum class Step { Go, Finish, End };
    struct EndMessage {
        int id = 0;
        std::array<std::string, 4> params;
    };

    // --- Characters, tag lines and bodies (QWtextImportRead.cpp) ---
    bool nextChar();
    bool atTag() const { return current_ == '\\' && previous_ == '\r'; }
    void loadBlock();
    bool findFirstTag();
    void readTagLine();
    // Reads a body into body_, then the tag line after it (pending).
    [[nodiscard]] Step readBody();
    // Reads and drops a body, then the tag line after it (pending).
    void skipBody();
    bool isAnswerLine(int type);
    bool isExplanationLine();

    // --- Headers and questions (QWtextImporter.cpp) ---
    // Finds the first tag line and makes the body buffer and the progress
    // window; false (the message kept for the end) when the import cannot start.
    bool start();
    QWimportOutcome importAll();
    // The question after a header: imported, or dropped when its number is
    // out of range.
    [[nodiscard]] Step takeQuestion();
    [[nodiscard]] Step parseHeader();
    [[nodiscard]] Step headerWord(std::string_view word, bool& questionSeen);
    [[nodiscard]] Step readChapterName(std::string_view word, bool questionSeen);
    [[nodiscard]] Step readSmallNumber(std::string_view keyword, int highest, int& out);
    [[nodiscard]] Step readNameValue(std::string_view word, int stringId, int& value);
    [[nodiscard]] Step notUnderstood(std::string_view word);
    // Drops a question with its answer and explanation sections.
    void skipQuestion(int type);
    [[nodiscard]] Step importQuestion();
    [[nodiscard]] Step selectChapter();
    [[nodiscard]] Step resolveDuplicate(int& number, bool& replace, int& loadNumber);
    [[nodiscard]] bool loadNew(QWquestion& q, int type, int choices, int number);
    [[nodiscard]] Step addAnswerAndExplanation(QWquestion& q, int type);
    [[nodiscard]] Step store(QWquestion& q, int type, int choices, int number, bool replace, int loadNumber);
    // Ends the import with the message, shown once the import is closed.
    Step endWith(int id, std::array<std::string, 4> params = {});
    Step chapterNotAdded();
    Step notStored(int number);
    void finish();

    QWtextImportHost& host_;
    QWqBank& bank_;

    // The file, read in blocks.
    qwsys::OwnedFile file_;
    std::string path_;
    int64_t fileSize_ = 0;
    int64_t bytesRead_ = 0;
    int64_t blockAt_ = -kBlockSize;
    int blockPos_ = kBlockSize;
    uint8_t block_[kBlockSize] = {};
    uint8_t current_ = '\r';  // the file's start counts as a line start
    uint8_t previous_ = '\r';
    vlLineEndReader lineEnds_;
    bool dataEnded_ = false;
    // The user stopped the import at a read of the file that failed: what
    // was read last is cut short, so nothing more is stored from it.
    bool readStopped_ = false;
    // The import ended on a failure of the disk (Failed).
    bool diskFailed_ = false;

    // Persistent from question to question.
    int kind_ = -1;  // question type of the last kind given, -1 none yet
    bool keepQuestionBreaks_ = true;
    bool keepAnswerBreaks_ = true;
    bool keepExplanationBreaks_ = true;
    bool allScrambled_ = true;
    std::string chapterName_ = "1";
    std::string chapterSuffix_;
    int chapterNumber_ = 1;
    bool chapterLookedUp_ = false;
    int number_ = 0;
    int sizes_[2] = {9, 10};  // SUBSUPERSIZE, SYMBOLSIZE: read and kept only
    QWduplicateOption lastDuplicate_ = QWduplicateOption::None;
    int highestDifficulty_ = 0;
    int highestKeyWord_ = 0;
    int imported_ = 0;
    std::string prefix_;
    std::string suffix_;

    // Reset by every header.
    uint8_t answer_ = '?';  // '?': none
    int scramble_ = 0;
    int keyWord_ = 0;
    int difficulty_ = 0;

    // The body read last, with its line breaks counted.
    std::string body_;
    int32_t capacity_ = 0;
    QWtagLine tagLine_;
    bool tagPending_ = false;
    QWtagKeywords keywords_;

    std::unique_ptr<QWbankProgress> progress_;
    EndMessage endMessage_;
    int lastStored_ = 0;  // the number of the last question stored
    bool finished_ = false;
};
