// QWqBank: the open question bank.  A bank is two files of one name: the
// data file (".1": the header and the bodies of questions and figures in
// 128-byte blocks) and the index file (".i": chapter, question, figure,
// name, free-space and statistics records).  The store keeps the header, the
// chapter list and the current chapter's question and figure arrays in
// memory; every other window reaches the bank through it.
//
// Every operation leaves its result in the bank's status word (a system
// error, an index status, a block-file status or one of the bank codes
// below, with the layer it comes from), which a caller reads after a failed
// call.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bank/QWbankHeader.h"
#include "bank/QWbankHost.h"
#include "bank/QWbankLabels.h"
#include "bank/QWbankRecords.h"
#include "bank/QWblockFile.h"
#include "bank/QWbodyPieces.h"
#include "bank/QWelementTable.h"
#include "bank/QWlzwCodec.h"
#include "bank/QWnameRemap.h"
#include "bank/QWrenumberTable.h"
#include "bank/QWstatusWord.h"
#include "bank/index/ixFile.h"
#include "richtext/core/vlMemory.h"

// Bank status codes besides the system's and the engines'.
enum QWbankStatus : int32_t {
    kBankTooManyChapters = 1999,  // the header counts more than 250 chapters
    kBankDamaged = 1998,          // a record or the header is cut short or lies outside the file
    kBankTooLarge = 1997,         // a body of more than 16384 blocks
    kBankBadRenumbering = 1996,   // a renumber table that would put two questions on one number
    kBankNotABank = 1995,         // the data file does not begin as a bank of any version does
    kBankTooManyQuestions = 1994, // a chapter counts more questions than the program can process
    kBankTooManyFigures = 1993,   // a chapter counts more figures than the program can process
    kBankIndexNotOpened = -43,    // the index file could not be opened
};

// What opening a bank does besides opening it: the application's open
// applies the bank's tool and status bar settings; every other opener
// leaves the windows alone.
enum class QWbankOpen {
    Quiet,
    ApplyBarSettings,
    // Quiet, and both files are only read, shared with other readers (a
    // bank on read-only files opens): nothing is written to either file
    // (anything that would write fails), an item that cannot be read is
    // reported and kept, never deleted, and a bank of an older version is
    // refused without the offer to convert it.
    ReadOnly,
};

// A data file's first word, read as a version, that no bank has: the file
// is no bank at all (an empty file, a picture, random bytes).  A word of
// 1-255 other than the current version is a bank of another version, and
// its status is that version.
constexpr bool QWisBankVersion(int version) { return version >= 1 && version <= 255; }

// What a refused open leaves for the message that tells the user: the
// file at fault and, for a chapter over the limits, its name and count.
struct QWopenRefusal {
    std::string file;         // the data file or its index
    std::string chapterName;  // the chapter's display name
    int count = 0;            // its questions or figures
    uint32_t systemError = 0; // why the system could not open it, when the status does not say
};

// A message the store leaves for the user instead of showing it: its number
// in the string table and what fills its placeholders.  The command's edge
// shows it (bank/QWbankMessages.h).
struct QWbankMessage {
    int id = 0;
    std::array<std::string, 4> params;
    bool operator==(const QWbankMessage&) const = default;
};

// What a named change of the bank did: its status word (kStatusOk when it
// did all it was asked).  The command's edge shows a failure or passes it on.
struct [[nodiscard]] QWbankResult {
    QWstatusWord status;
    bool ok() const { return !status.failed(); }
};

// Which of a chapter's two kinds of item a call is about.
enum class QWitemKind { Question, Figure };
// Whether a write gives a new item its number (which must be free) or
// replaces the item that has it.
enum class QWnumberUse { Existing, New };

// A piece of a body as the writer hands it over: its stored bytes and
// whether they are LZW output (positive stored length) or raw (negative).
struct QWstoredPiece {
    std::string bytes;
    bool compressed = false;
};

// Whether another open of the bank's file (in this program or another)
// holds it now.
bool QWbankFileInUse(const std::string& path);
// Whether the bank at the data path holds a change a crash or power cut
// left half made, which the next open for writing takes back.
bool QWbankChangePending(std::string_view dataPath);

class QWqBank {
public:
    // Takes the application from the installed host (none: the bank deletes
    // unreadable items itself, shows no bars and keeps what it has to tell
    // in untold()).
    explicit QWqBank(QWbankHost* host = QWbankHost::installed());
    ~QWqBank();
    QWqBank(const QWqBank&) = delete;
    QWqBank& operator=(const QWqBank&) = delete;

    // --- Lifecycle ------------------------------------------------------------
    // Closed state, and the header of a new bank (created now).
    void setDefaults();
    void setDisplayDefaults(QWbars bars);
    // Makes a new bank from the header in memory.  The path's extension is
    // replaced by "1" and "i"; on success the path names the data file and
    // the bank is closed again.  A bank in use (QWbankFileInUse) is never
    // replaced: false with the system's sharing violation (32).  Makes
    // nothing when the user, asked through
    // the host, keeps an existing file: false then with no failure in the
    // status.  A failure is the caller's to report (QWreportCreateFailure).
    [[nodiscard]] bool create(std::string& path);
    // Opens an existing bank by its data file's path.  On false the status
    // tells why (1999: more than 250 chapters; kBankNotABank; a version
    // number: a bank of another version) and openRefusal() which file.  A
    // bank of an older version is converted when the host says so.
    [[nodiscard]] bool open(std::string_view path, QWbankOpen how);
    // The application's open: open, read the chapter list, and refuse
    // (closing again) a chapter of more than 400 questions or 52 figures.
    // Nothing is shown: the caller reports a refusal (QWreportOpenFailure).
    [[nodiscard]] bool openAndCheck(std::string_view path, QWbankOpen how);
    const QWopenRefusal& openRefusal() const { return refusal_; }
    // What the last open has to tell the user besides a refusal: a
    // conversion's items and chapters passed over and its failure, and
    // message 98 for the QuickTime pictures of a bank that opened.  The
    // caller shows them (QWreportOpened, QWreportOpenFailure).
    const std::vector<QWbankMessage>& openNotes() const { return openNotes_; }
    void close();
    bool isOpen() const { return open_; }
    // Opened to be read only (QWbankOpen::ReadOnly, or an old bank).
    bool readOnly() const { return readOnly_; }
    // The status word's number, and the word with its layer (for messages:
    // QWstatusNote).
    int32_t status() const { return status_.code; }
    QWstatusWord statusWord() const { return status_; }
    // The last operation failed because the disk did not give what it holds
    // (a failed or short read): what it read is not damaged, only unread.
    bool readFailed() const;
    // Stores the current chapter's position and writes the header.
    [[nodiscard]] bool writeHeader();
    [[nodiscard]] bool flushDataFile();
    // A pass that stores many items runs as a batch (QWbankBatch.h): the
    // index keeps its changes and the data file goes unflushed until a
    // checkpoint, which flushes the data file, then the index's log with
    // the change's new index blocks (which commits it; the index itself
    // reaches the disk when the log grows long, and at the close), then the
    // header, so the disk holds either the bank as it was at the last
    // checkpoint or as it is at this one, also after a power cut.  A data file that cannot be
    // flushed takes the change back.  A body stored in a batch goes to new
    // blocks, and blocks freed in it (an item's old body among them) are
    // handed out again only after its next checkpoint: until then the
    // index on the disk may still point at them.  Batches nest; only the
    // outermost one flushes at its end.  A single save is a batch of its own.
    enum class Batch { Items, OneSave };
    [[nodiscard]] bool beginBatch(Batch kind = Batch::Items);
    [[nodiscard]] bool checkpointBatch();
    [[nodiscard]] bool endBatch();
    // Ends the batch taking back what it changed in the index since it began
    // or since its last checkpoint (a command that failed half-way): always
    // false, the status kept.
    bool abandonBatch();
    // Runs a command of several index updates as one batch, taken back as a
    // whole when the command fails.
    [[nodiscard]] bool asOneChange(const std::function<bool()>& command);
    bool inBatch() const { return batchDepth_ > 0; }
    // The index's log length past which a change's flush writes the log's
    // changes into the index on the disk and begins the log again (a
    // checkpoint; also made at the close), for this opening: 0 the
    // default, 1 a checkpoint at every change.
    void setIndexLogCheckpoint(int64_t bytes);
    // Adds n (may be negative) to the header's QuickTime count and writes it;
    // false (the status says why) when the header could not be written: the
    // caller reports it (QWreportWriteFailure).
    [[nodiscard]] bool addQuickTimeCount(int n);
    vlMemGlobals* getMemoryGlobals() const;
    const std::string& dataPath() const { return dataPath_; }
    const std::string& indexPath() const { return indexPath_; }
    QWblockFile& dataFile() { return dataFile_; }
    ixFile& indexFile() { return index_; }
    // One codec for the program's run, shared by every bank and test file:
    // it keeps no state between streams, and its tables (120 KB) are made
    // once, when a piece is first packed or unpacked, not for every bank.
    static QWlzwCodec& codec();

    // Converts a bank of an older version (12-14) at the path into a new
    // one, leaving the new data file's path in `path` and what the user is to
    // be told in `notes`: the converter's; null declines the offer.
    using ConvertProc = bool (*)(QWqBank& target, std::string& path, std::vector<QWbankMessage>& notes);
    static ConvertProc convertProc;

    // --- Index records ----------------------------------------------------------
    // ixFind on key (high * 65536 + low), record number 0.  The status
    // (kIxOk or kIxOtherRecord found; kIxBadSegments for a record whose
    // segments are out of order) is also the bank's; length receives the
    // stored data length.
    [[nodiscard]] ixStatus findRecord(int key, int high, int low, void* buffer, int size, int* length = nullptr);
    // Adds a record under a new record number.
    [[nodiscard]] ixStatus addRecord(int key, int high, int low, const void* data, int length);
    // The bank's key numbers and types, ended by key number 0 (key 1 keeps
    // the engine's string type).
    static const ixKeyDesc* buildKeyDescriptor();
    // The whole data of the record under the key, whatever its length.
    [[nodiscard]] bool readRecord(int key, int high, int low, std::vector<uint8_t>& data);

    // --- Chapters ---------------------------------------------------------------
    [[nodiscard]] bool loadChapterList();
    // Makes the chapter at the list position current (kCurrentChapter reads
    // the current one again).
    void readChapter(int position);
    // The new chapter's list position, -1 on failure.
    [[nodiscard]] int addChapter(int number, std::string_view suffix, std::string_view title);
    // Re-keys the current chapter; its new list position, -1 on failure.
    [[nodiscard]] int renameChapter(int number, std::string_view suffix, std::string_view title);
    static void formatChapterName(char* out /* 10 */, int number, std::string_view suffix);
    std::string chapterSuffix(int position) const;
    int findChapter(int chapterId) const;
    int findChapterByName(std::string_view name) const;
    int nextChapterNumber() const;
    // Adds delta to the current chapter's figure count (type 9) or question
    // counts and rewrites its record.
    [[nodiscard]] bool adjustChapterCounts(int type, int delta);
    const QWchapterEntry* currentChapterEntry() const;
    int currentChapterId() const;

    // --- Items of the current chapter -------------------------------------------
    // The current attributes of question or figure n: its array entry, else
    // the entry kept for a new item.
    const QWquestionEntry& questionEntry(int number) const;
    const QWfigureEntry& figureEntry(int number) const;
    // Changes them; they reach the disk when the item is stored.
    void setQuestionAttributes(int number, const QWquestionEntry& entry);
    void setFigureAttributes(int number, const QWfigureEntry& entry);
    // A stored question of types 0-4 changes its type in place (the type
    // menu of the editor); its next store writes it.
    void setQuestionType(int number, uint8_t type);
    void resetQuestionIndex(int number);
    void resetFigureIndex(int number);

    // --- Bodies -------------------------------------------------------------------
    void initElementTable(int itemType, QWelementTable& table) const;
    // Reads question n's table; offset in: non-zero asks for repair (a
    // missing explanation entry is appended); out: the first piece's byte
    // offset, -1 for a new or dropped question, whose table is built empty.
    [[nodiscard]] bool readQuestionTable(int number, QWelementTable& table, int32_t& offset);
    [[nodiscard]] bool readFigureTable(int number, QWelementTable& table, int32_t& offset);
    // Question or figure n's whole body: its table (read as above, repaired
    // when asked) and its pieces, expanded.  A new or dropped item gets a new
    // item's table and empty pieces.  False when the disk failed a read
    // (readFailed(): the item is kept as it is), or when a stored body's
    // pieces do not expand: the caller then drops the item as unreadable
    // (dropUnreadable), as it does a body whose pieces do not load.
    [[nodiscard]] bool readQuestionBody(int number, QWstoredBody& body, bool repairTable);
    [[nodiscard]] bool readFigureBody(int number, QWstoredBody& body);
    // The pieces of a body whose table was read (piecesAt -1: a new item's).
    [[nodiscard]] bool readBodyPieces(int32_t piecesAt, QWstoredBody& body);
    // Byte offset of question n's body, 0 when it has none (or a damaged one).
    int32_t questionOffset(int number);
    [[nodiscard]] bool writeElementTable(const QWelementTable& table, int32_t offset);
    [[nodiscard]] bool writeElementTableHeader(const QWelementTable& table, int32_t offset);
    [[nodiscard]] bool padDataFile();
    // Writes question n's index record: a new extent when offset or size is
    // given, size -1 or both 0 keep the stored one.
    [[nodiscard]] bool writeQuestionIndex(int32_t offset, int32_t size, int elementCount, int number, QWnumberUse use);
    [[nodiscard]] bool writeFigureIndex(int32_t offset, int32_t size, int elementCount, int number, QWnumberUse use);
    // What a bank without a host had to tell (message 190), for its caller
    // to show (QWshowBankMessages); takeUntold hands it over.
    const std::vector<QWbankMessage>& untold() const { return untold_; }
    std::vector<QWbankMessage> takeUntold() { return std::exchange(untold_, {}); }
    // Question or figure n cannot be read: message 190, and it leaves the
    // chapter (and the open test) without its blocks being freed, as they
    // may belong to another item.  A bank only read lists it and keeps it.
    void dropUnreadable(QWitemKind kind, int number);
    // Two characters packed in an int, the first in the low byte: "a)"-"z)",
    // "A)"-"Z)".
    static int figureLabel(int number);

    // Whole bodies, for copying between banks.  data may be null on entry (a
    // new reference is made from the bank's memory globals).
    [[nodiscard]] bool readQuestionData(int number, vlMemRef& data, QWquestionIndex& record);
    [[nodiscard]] bool addQuestionData(int number, vlMemRef data, QWquestionIndex& record);
    [[nodiscard]] bool readFigureData(int number, vlMemRef& data, QWfigureIndex& record);
    [[nodiscard]] bool addFigureData(int number, vlMemRef data, QWfigureIndex& record);

    // Stores a whole body the way the question code does: allocates, writes
    // the table (its lengths taken from the pieces), the pieces, the padding
    // and the table again, then the index record.  Figure bodies take their
    // title from the figure's current attributes.  False when anything
    // failed; the item then keeps no record that could point at freed blocks.
    [[nodiscard]] bool storeBody(QWitemKind kind, int number, QWelementTable& table,
                                 const std::vector<QWstoredPiece>& pieces, QWnumberUse use);
    // After a failed body write at an offset from allocateBlocks: frees the
    // new blocks and, for an existing item (whose old blocks were freed or
    // written over), removes its index record, so that no blocks ever have
    // two owners.  The status stays that of the failure.
    void discardFailedBody(QWitemKind kind, int number, int32_t offset, int32_t size, QWnumberUse use);

    // Deletes question or figure n of the current chapter and frees its
    // blocks; false when it has no record.
    [[nodiscard]] bool deleteQuestion(int number);
    [[nodiscard]] bool deleteFigure(int number);

    // --- Renumbering and deleting ---------------------------------------------------
    // Moves question `from` of the current chapter to number `to` with every
    // record it owns.  False, with the question where it was, when it has no
    // record or `to` is taken; true at once when the two are equal.
    [[nodiscard]] bool moveQuestion(int from, int to);
    // Gives questions first-last the numbers the table holds (0 keeps one).
    // A table that would put two questions on one number is refused whole
    // (status kBankBadRenumbering); the chapter is read again.
    [[nodiscard]] bool renumberQuestions(int first, int last, const QWrenumberTable& table);
    // Deletes the current chapter with its questions and figures (the last
    // chapter is emptied instead); no chapter is current afterwards.
    [[nodiscard]] bool deleteChapter();

    // --- Key words, difficulty names, defaults, labels, statistics -----------------
    // The defaults of new questions, in the header (written with it).
    void setDefaultQuestionType(int type);
    void setDefaultChoiceColumns(int n);
    void setDefaultMatchingLayout(int n);
    // Labels packed as figureLabel's: an answer or left item, a right item.
    int answerLabel(int type, int n) const;
    int rightColumnLabel(int type, int n) const;
    // Question n's statistics: false with a zero record (date kNoDate) when
    // there are none.
    [[nodiscard]] bool readItemStats(int chapterId, int number, QWitemStats& record);
    [[nodiscard]] bool writeItemStats(int chapterId, int number, const QWitemStats& record);
    // Deletes the record and zeroes the caller's copy; false when there was none.
    [[nodiscard]] bool deleteItemStats(int chapterId, int number, QWitemStats& record);
    // Thousandths, rounded; 0 without students.
    static int32_t discriminationIndex(const QWitemStats& record);
    // "none" without statistics, "???" without students, else the index.
    std::string formatDiscrimination(int chapterId, int number);

    // --- Banks of the previous generation, as a conversion's source ---------------
    // Opens an old bank (versions 12-14) for reading only: its header in
    // today's layout, its chapter list (the four old per-type counts in the
    // first four places), its name lists.  Nothing is ever written to it.
    [[nodiscard]] bool openOldBank(std::string_view path);
    // readChapter for an old bank: a damaged item (a body outside the file, a
    // type above 3, a number the arrays have no place for) is reported and
    // passed over, and counts are repaired in memory only.
    void readOldChapter(int position);
    // Keeps message 194 for question (kind 12) or figure (13) n of the
    // chapter, passed over; takeNotConverted hands the kept ones on, in the
    // order they were met.
    void noteNotConverted(int kind, int number, const char* chapterName);
    std::vector<QWbankMessage> takeNotConverted() { return std::exchange(notConverted_, {}); }
    // A message about question (kind 12) or figure (13) n: ^0 "Question" or
    // "Figure", ^1 its number or label, ^2 the chapter's name.
    static QWbankMessage itemMessage(int messageId, int kind, int number, const char* chapterName);
    QWbankHost* host() const { return host_; }

    // --- Free space -----------------------------------------------------------------
    // Where a body of size bytes goes (figure or question n, 0 for a new
    // one); the data file is positioned there.  -1 when refused or failed.
    // lostFreeSpace (may be null) gets the failure of recording free space
    // on the way (kStatusOk none): the blocks are then lost to the bank, the
    // allocation itself is sound.
    [[nodiscard]] int32_t allocateBlocks(QWitemKind kind, int number, int32_t size,
                                         QWstatusWord* lostFreeSpace = nullptr);
    // False when the extent could not be recorded as free (it is then lost
    // to the bank, never handed out twice).
    [[nodiscard]] bool freeBlocks(int32_t first, int32_t count);
    // Drops damaged and unpaired free-space records; false when one could not be.
    [[nodiscard]] bool checkFreeLists();
    // Makes the header's chapter count and next chapter id agree with the
    // chapters the index holds, as a command the disk failed halfway may
    // leave them; false with the status when the header cannot be written.
    [[nodiscard]] bool matchHeaderToChapters();
    int64_t fileBlocks();

    // --- State, as the windows read it -------------------------------------------
    // Read only: what changes it is a named change, which keeps the files
    // and the arrays in step.
    const QWbankHeader& header() const { return header_; }
    // The window's place and whether it is shown, as taken at open and moved
    // since; the header keeps the arrangement it was written with.
    const QWwindowRecord& windowRecord(int kind) const { return windows_[kind]; }
    const std::vector<QWchapterEntry>& chapters() const { return chapters_; }
    int chapterCount() const { return chapterCount_; }
    int currentChapterPosition() const { return currentChapter_; }  // list position, -1 none
    int32_t questionTotal() const { return questionTotal_; }  // in the whole bank
    int32_t figureTotal() const { return figureTotal_; }
    // The current chapter's items, in number order.
    const std::vector<QWquestionEntry>& currentQuestions() const { return questions_; }
    const std::vector<QWfigureEntry>& currentFigures() const { return figures_; }
    // Question or figure n's position in those, -1 when the chapter has none.
    int questionPosition(int number) const {
        return number >= 0 && number <= kMaxQuestionNumber ? questionPosition_[number] : -1;
    }
    int figurePosition(int number) const {
        return number >= 0 && number <= kMaxFigureNumber ? figurePosition_[number] : -1;
    }
    // The attributes a new question or figure starts with.
    const QWquestionEntry& newQuestionEntry() const { return newQuestion_; }
    const QWfigureEntry& newFigureEntry() const { return newFigure_; }
    const std::vector<std::string>& keyWords() const { return keyWords_; }
    const std::vector<std::string>& difficultyNames() const { return difficultyNames_; }

    // --- Named changes of that state ---------------------------------------------
    // The header as edited (bank information, layout, display options):
    // kept, and written when the bank is open.
    QWbankResult changeHeader(const QWbankHeader& edited);
    // Kept only: a new bank's header, which create() writes.
    void setHeader(const QWbankHeader& edited);
    // The layout as edited, kept for the header write that follows it
    // (writeHeader, the frame's layoutChanged).
    void setLayout(const QWlayoutRecord& layout);
    // A window moved, shown or hidden: kept for the next header write, which
    // takes the arrangement with it when asked (keepWindowArrangement).
    void placeWindow(int kind, const QWwindowRecord& record);
    // The header takes the windows' arrangement (written with it).
    void keepWindowArrangement();
    // The key-word (difficulty) list as edited: kept and written.  With a
    // remap, every question of the bank takes its new number and the
    // current chapter is read again.
    QWbankResult storeKeyWords(std::vector<std::string> names, const QWnameRemap* remap = nullptr);
    QWbankResult storeDifficulties(std::vector<std::string> names, const QWnameRemap* remap = nullptr);

    // What a bank opened with QWbankOpen::ReadOnly found it could not read,
    // each once, since it opened.
    struct UnreadableItem {
        int kind;  // 12 question, 13 figure
        int chapterId;
        int number;
        bool operator==(const UnreadableItem&) const = default;
    };
    const std::vector<UnreadableItem>& unreadableItems() const { return unreadable_; }

private:
    // The state the windows read (header() and its neighbours).  A chapter
    // read keeps and puts back the current chapter's part (QWchapterReader).
    friend class QWchapterReader;
    QWbankHeader header_;
    QWwindowRecord windows_[kWindowRecords];  // arrangement taken at open
    std::vector<QWchapterEntry> chapters_;
    int16_t chapterCount_ = 0;
    int16_t currentChapter_ = -1;
    int32_t questionTotal_ = 0;
    int32_t figureTotal_ = 0;
    std::vector<QWquestionEntry> questions_;
    std::vector<QWfigureEntry> figures_;
    int16_t questionPosition_[kMaxQuestionNumber + 1];  // number to array position, -1 absent
    int16_t figurePosition_[kMaxFigureNumber + 1];
    QWquestionEntry newQuestion_;
    QWfigureEntry newFigure_;
    std::vector<std::string> keyWords_;
    std::vector<std::string> difficultyNames_;
    // The entries the named changes and the bank's own steps change.
    QWchapterEntry* changeableCurrentChapter();
    QWquestionEntry& changeableQuestionEntry(int number);
    QWfigureEntry& changeableFigureEntry(int number);

    // Message 190 for question (kind 12) or figure (13) n, told through the
    // host (QWbankHost::tell) as the item is found unreadable; a bank
    // without a host keeps it in untold().  A bank opened with
    // QWbankOpen::ReadOnly keeps the item, so it lists it in
    // unreadableItems() instead of saying it will be deleted.
    // (The chapter is the current one unless its id is given.)
    void reportUnreadable(int kind, int number, int chapterId = -1);
    // The same for the items of one kind a chapter's read found damaged, in
    // one message naming them all.
    void reportUnreadable(int kind, const std::vector<int>& numbers, int chapterId);
    // Hands what the store has to tell to the host, or keeps it untold.
    void tell(QWbankMessage message);
    void clearLists();
    void clearCurrentArrays();
    bool failOpen(QWstatusWord status);  // always false
    void finishOpen(QWbankOpen how);
    // Read access opens the index shared with other readers.
    [[nodiscard]] bool openIndex(int access = kIxAccessReadWrite);
    // Takes back the change of the index that the undo log left running
    // (bank/index/ixUndoLog.h); false with the status when it cannot.
    [[nodiscard]] bool undoIndexChange();
    // Reads the key-word or difficulty list; false (the status says why)
    // when the walk ended on a failure, never taken for the list's end.
    [[nodiscard]] bool readNameList(int key, std::vector<std::string>& names);
    QWstatusWord setStatus(QWstatusWord s) { return status_ = s; }
    QWstatusWord setStatus(QWbankStatus s) { return status_ = QWstatusWord::bank(s); }
    void clearStatus() { status_ = kStatusOk; }
    // An index status becomes the bank's.
    // An index status as the bank's: a failed call of the system keeps the
    // system's error with it.
    QWstatusWord indexStatusWord(ixStatus s) const {
        const bool systemCall = ixReadFault(s) || s == kIxWriteFailed || s == kIxFileCallFailed || s == kIxCannotOpen ||
                                s == kIxCloseFailed;
        return QWstatusWord::index(s, systemCall ? index_.systemError : 0);
    }
    void keepIndexStatus(ixStatus s) { status_ = indexStatusWord(s); }
    // A failed open of the index becomes the bank's status.
    void keepIndexOpenFailure(ixStatus s);
    ixStatus keptIndexStatus(ixStatus s) {
        keepIndexStatus(s);
        return s;
    }
    [[nodiscard]] bool flushData();
    // The record itself; a failure of the chapter counts' update after it
    // goes to countsFailure (left kStatusOk when none).
    [[nodiscard]] bool writeQuestionRecord(int32_t offset, int32_t size, int elementCount, int number, QWnumberUse use,
                                           QWstatusWord& countsFailure);
    [[nodiscard]] bool writeFigureRecord(int32_t offset, int32_t size, int elementCount, int number, QWnumberUse use,
                                         QWstatusWord& countsFailure);
    // The data file's status becomes the bank's.
    QWstatusWord dataStatus() {
        return status_ = QWstatusWord::block(dataFile_.status(), dataFile_.lastSystemError());
    }
    // What a failed open or create of the data file reports: the system's
    // error code it met, or the block file's refusal.
    QWstatusWord dataOpenFailure(QWblockStatus s) const {
        return s == kBlockRefused ? QWstatusWord::block(s) : QWstatusWord::system(dataFile_.lastSystemError());
    }
    // The status of a failed step, or the index's write failure when the
    // step left none.
    QWstatusWord failureOrWriteFailed() const {
        return status_.failed() ? status_ : QWstatusWord::index(kIxWriteFailed);
    }
    QWtableDefaults tableDefaults() const;
    // Whether reading a question's table appends a missing explanation entry.
    enum class TableRepair { no, yes };
    [[nodiscard]] bool readTable(QWitemKind kind, int number, QWelementTable& table, int32_t& offset,
                                 TableRepair repair);
    [[nodiscard]] bool readWholeBody(int64_t first, int64_t count, vlMemRef& data);
    [[nodiscard]] bool addBody(QWitemKind kind, int number, vlMemRef data, int32_t& first, int16_t blocks,
                               uint8_t type);
    // What removing an item does besides deleting its record.
    enum class Blocks { keep, free };   // its extent
    enum class Counts { keep, adjust }; // the totals and the chapter's counts
    // Deletes question or figure n's record (a figure's links first); false
    // when it has none or anything failed.
    [[nodiscard]] bool removeItem(QWitemKind kind, int number, Blocks blocks, Counts counts);
    [[nodiscard]] bool unlinkFigure(int chapterId, int number);
    // Frees blocks after a failure, keeping the failure's status.
    void freeBlocksAfterFailure(int32_t first, int32_t count);
    [[nodiscard]] bool dropStaleQuestionRecords(int number);
    [[nodiscard]] bool newExtent(int32_t offset, int32_t size, int32_t& first, int16_t& count);
    // Walks the records of key 2 or 4 of a chapter in number order; take
    // gets each number and stored length with the data in the buffer.
    struct QWitemWalk {
        bool any;        // the chapter has records of the key
        ixStatus status;  // kIxOk, or the failure that ended the walk early
    };
    [[nodiscard]] QWitemWalk forEachItemRecord(int key, int chapterId, uint8_t* buffer, int size,
                           const std::function<void(int number, int length)>& take);
    [[nodiscard]] bool findFreeTwin(const QWfreeExtent& e);
    [[nodiscard]] bool deleteFreeExtent(const QWfreeExtent& e);
    // Rewrite the stored list from keyWords_ (difficultyNames_).
    void writeKeyWords(const QWnameRemap* remap = nullptr);
    void writeDifficulties(const QWnameRemap* remap = nullptr);
    void rewriteNameList(int key, const std::vector<std::string>& names, const QWnameRemap* remap);
    // Renames the key word (listKey kKeyKeyWord) or difficulty of every question.
    void remapQuestions(int listKey, const QWnameRemap& remap);
    QWlabelOptions labelOptions() const;
    [[nodiscard]] bool moveRecord(int key, int id, int from, int to);
    [[nodiscard]] bool hasRecord(int key, int id, int number);
    // Removes every question and figure record of the chapter id with its
    // blocks; a failed delete that went through counts as done.
    [[nodiscard]] bool removeChapterItems(int id);
    // Removes the items of chapter ids not in the set (a chapter whose
    // deletion the disk failed halfway through).
    [[nodiscard]] bool removeLostItems(const std::set<int>& ids);
    [[nodiscard]] bool removeRecord(int key, int id, int number);
    int freeTemporaryNumber(int id, int after);

    // The key type the bank gives a key number (-1: none of its keys).
    static int bankKeyType(int key);
    // Whether the open file types the key number as the bank does.
    bool keyMatches(int key) const;
    // A key of another type is never searched (the engine would read the
    // caller's value at the file's length): an open bank has it only when
    // it holds no records, as one opened for reading may.
    bool keyUsable(int key) const { return !ixIsOpen(&index_) || keyMatches(key); }

    // The index calls, each keeping its status as the bank's.
    [[nodiscard]] ixStatus ixFind32(int key, int32_t value, void* buffer, int size);
    [[nodiscard]] ixStatus ixFindBytes(int key, const void* value, void* buffer, int size);
    [[nodiscard]] ixStatus ixStepTo(int key, int direction, void* buffer, int size);
    [[nodiscard]] ixStatus ixDelete(int key);
    [[nodiscard]] ixStatus ixUpdate(int key, const void* data, int length);
    [[nodiscard]] ixStatus ixAddNew(int key, const void* value, const void* data, int length);
    int32_t currentKey32() const;
    const uint8_t* currentKeyBytes() const;
    int currentDataLength() const;

    QWblockFile dataFile_;
    bool open_ = false;
    QWstatusWord status_;
    std::string indexPath_;
    std::string dataPath_;
    ixFile index_;
    // Why the last open was refused, beside the status.
    QWopenRefusal refusal_;
    QWbankHost* host_;
    bool oldSource_ = false;  // opened with openOldBank: read only
    bool readOnly_ = false;   // nothing is written: see QWbankOpen::ReadOnly
    std::vector<UnreadableItem> unreadable_;
    std::vector<QWbankMessage> openNotes_;
    std::vector<QWbankMessage> notConverted_;
    std::vector<QWbankMessage> untold_;
    // The batch: its depth, the index's mode around it and the extents freed
    // since its checkpoint.
    int batchDepth_ = 0;
    bool batchAbandoned_ = false;  // the outermost end takes the batch back
    bool headerFailed_ = false;    // the header failed after the index committed the batch's change
    bool headerOwed_ = false;      // a header written in the batch, written after its index
    // The header as it stands, now; and the one a batch owes, then the data flushed.
    [[nodiscard]] bool writeHeaderNow();
    [[nodiscard]] bool writeOwedHeader();
    int addChapterRecord(int number, std::string_view suffix, std::string_view title);
    bool deleteCurrentChapter();
    void takeBackBatch();
    std::unique_ptr<ixWriteBatch> batchIndex_;
    std::vector<QWfreeExtent> heldFrees_;
    // The bytes of the body being stored, kept between stores.
    std::vector<uint8_t> bodyScratch_;
    // Blocks freed now, whatever the batch.
    [[nodiscard]] bool releaseBlocks(int32_t first, int32_t count);
    // Writes a body (table and pieces, padded to whole blocks) at offset.
    [[nodiscard]] bool writeBody(const QWelementTable& table, const std::vector<QWstoredPiece>& pieces,
                                 int32_t offset);
    // The held extents go to the free lists; the first failure, else kStatusOk.
    QWstatusWord releaseHeldFrees();
    // The index's write mode for one operation of many updates, or nothing
    // inside a batch, whose checkpoints flush the index.
    std::optional<ixWriteBatch> operationBatch();
    static ixStatus finishOperation(std::optional<ixWriteBatch>& batch) { return batch ? batch->finish() : kIxOk; }
};
