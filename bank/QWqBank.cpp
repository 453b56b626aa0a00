// The bank store's lifecycle: construction, defaults, create, open, close and
// the header writes.
#include "bank/QWqBank.h"

#include <ctime>
#include <string>

#include "bank/QWbankBlocks.h"
#include "bank/QWbankConverter.h"
#include "bank/QWbankMessages.h"
#include "bank/QWlzwCodec.h"
#include "bank/index/ixFormat.h"
#include "bank/index/ixUndoLog.h"
#include "system/QWsysFile.h"
#include "system/QWsysFolder.h"
#include "resources/QWstringIds.h"

QWqBank::ConvertProc QWqBank::convertProc = QWbankConverter::convertBank;

namespace {

int32_t now() { return static_cast<int32_t>(std::time(nullptr)); }

}  // namespace

QWqBank::QWqBank(QWbankHost* host) : host_(host) {
    setDefaults();
    resetQuestionIndex(1);
    resetFigureIndex(1);
    clearCurrentArrays();
}

QWlzwCodec& QWqBank::codec() {
    static QWlzwCodec shared;
    return shared;
}

QWqBank::~QWqBank() {
    if (open_) close();
    // Other banks may still hold buffers of the shared pool; it goes with the last.
    static_cast<void>(ixFreeBuffers(&index_));
}

void QWqBank::setDefaults() {
    open_ = false;
    chapterCount_ = 0;
    currentChapter_ = -1;
    questionTotal_ = 0;
    figureTotal_ = 0;
    QWsetBankDefaults(header_, now());
}

void QWqBank::setDisplayDefaults(QWbars bars) { QWsetDisplayDefaults(header_, bars); }

vlMemGlobals* QWqBank::getMemoryGlobals() const { return &vlMainMemGlobals; }

bool QWbankFileInUse(const std::string& path) {
    if (qwsys::fileKind(path) != qwsys::FileKind::Regular) return false;
    // Every open of a bank's file holds the system's lock on it: a shared
    // one for reading, the whole file for writing.
    qwsys::OwnedFile probe(qwsys::fileOpenExisting(path, qwsys::kAccessRead, qwsys::kShareNone));
    return probe == nullptr && qwsys::lastError() == qwsys::kErrSharingViolation;
}

bool QWbankChangePending(std::string_view dataPath) { return ixUndoLogPending(QWbankFilePath(dataPath, "j")); }

bool QWqBank::create(std::string& path) {
    if (open_) close();
    std::string data = QWbankFilePath(path, "1");
    std::string index = QWbankFilePath(path, "i");
    dataPath_ = data;
    indexPath_ = index;
    // A bank another program (or this one) has open is never replaced:
    // its opener would go on writing to files no longer there.
    for (const std::string& file : {data, index})
        if (QWbankFileInUse(file)) return setStatus(QWstatusWord::system(qwsys::kErrSharingViolation)), false;
    if (QWblockFile::exists(data)) {
        // The user keeps the file: nothing failed.
        if (host_ == nullptr || !host_->confirmReplace(data)) return clearStatus(), false;
        QWblockFile::remove(data);
    }

    bool dataMade = false;
    bool indexMade = false;
    auto fail = [&](QWstatusWord s) {
        setStatus(s);
        // Leave nothing half made behind: close both and delete what this call
        // created.  Whatever closing says, the files are removed next.
        if (dataFile_.isOpen()) static_cast<void>(dataFile_.close());  // s is the news
        if (ixIsOpen(&index_)) static_cast<void>(ixClose(&index_));     // s is the news
        if (dataMade) QWblockFile::remove(data);
        if (indexMade) QWblockFile::remove(index);
        open_ = false;
        return false;
    };

    const QWblockStatus created = dataFile_.create(data, "ZQDB", "QWRT");
    if (created != kBlockOk) return fail(dataOpenFailure(created));
    dataMade = true;
    if (QWblockFile::exists(index)) QWblockFile::remove(index);
    // A log left by an earlier bank of that name would undo nothing of this one.
    if (QWblockFile::exists(QWbankFilePath(path, "j"))) QWblockFile::remove(QWbankFilePath(path, "j"));
    const ixStatus made = ixCreate(&index_, index, 'E', kIxBigEndian, buildKeyDescriptor());
    if (made != kIxOk) return fail(indexStatusWord(made));
    indexMade = true;
    if (!writeHeader()) return fail(status_);
    if (dataFile_.seek(kBankHeaderSize) != kBlockOk) return fail(dataStatus());
    if (!padDataFile()) return fail(status_);
    if (dataFile_.flush() != kBlockOk) return fail(dataStatus());
    open_ = true;
    close();
    if (status_.failed()) return fail(status_);
    // The new files' names reach the disk with their bytes.
    if (!qwsys::folderFlush(data)) return fail(QWstatusWord::system(qwsys::lastError()));
    path = data;
    return true;
}

bool QWqBank::failOpen(QWstatusWord s) {
    if (dataFile_.isOpen()) static_cast<void>(dataFile_.close());  // s is what the caller hears of
    setStatus(s);
    return false;
}

void QWqBank::keepIndexOpenFailure(ixStatus s) {
    // A file only readable, or locked, is said as the system says it; a
    // missing index stays "cannot be opened".
    const uint32_t e = index_.systemError;
    if (s == kIxCannotOpen && (e == qwsys::kErrAccessDenied || e == qwsys::kErrSharingViolation))
        setStatus(QWstatusWord::system(index_.systemError));
    else
        keepIndexStatus(s);
}

bool QWqBank::open(std::string_view path, QWbankOpen how) {
    if (open_) close();
    dataPath_ = std::string(path);
    refusal_ = QWopenRefusal{dataPath_, {}, 0, 0};
    openNotes_.clear();
    indexPath_ = QWbankFilePath(path, "i");
    const bool readOnly = how == QWbankOpen::ReadOnly;
    const QWblockStatus opened =
        dataFile_.open(dataPath_, readOnly ? QWblockFile::Access::ReadShared : QWblockFile::Access::ReadWrite);
    if (opened != kBlockOk) {
        setStatus(dataOpenFailure(opened));
        finishOpen(how);
        return false;
    }

    // Every whole-record read is checked against the file's size first.
    uint8_t versionBytes[2];
    if (dataFile_.size() < 2) return failOpen(QWstatusWord::bank(kBankNotABank));
    if (dataFile_.read(0, 2, versionBytes) != kBlockOk) return failOpen(dataStatus());
    int16_t version = static_cast<int16_t>(versionBytes[0] << 8 | versionBytes[1]);
    if (!QWisBankVersion(version)) return failOpen(QWstatusWord::bank(kBankNotABank));
    if (version != kBankVersion) {
        failOpen(QWstatusWord::bank(version));
        if (version >= 12 && version <= 14 && !readOnly) {
            if (host_ != nullptr && host_->confirmConversion() && convertProc != nullptr) {
                // The conversion works through this store: the refusal of the
                // old bank is kept for the message.
                const QWopenRefusal asked = refusal_;
                std::string converted(path);
                std::vector<QWbankMessage> notes;
                const bool made = convertProc(*this, converted, notes);
                const bool opened = made && open(converted, how);
                openNotes_.insert(openNotes_.begin(), notes.begin(), notes.end());
                if (made) return opened;
                refusal_ = asked;
            }
            setStatus(QWstatusWord::bank(version));
        }
        return false;
    }
    uint8_t raw[kBankHeaderSize];
    if (dataFile_.size() < kBankHeaderSize) return failOpen(QWstatusWord::bank(kBankDamaged));
    if (dataFile_.read(0, kBankHeaderSize, raw) != kBlockOk) return failOpen(dataStatus());
    header_ = QWdecodeBankHeader(raw);
    for (int i = 0; i < kWindowRecords; ++i) windows_[i] = header_.windows[i];
    if (header_.chapterCount > kMaxChapters) return failOpen(QWstatusWord::bank(kBankTooManyChapters));

    // Display options: with the tool bar shown, the bars and the slots return
    // to their defaults at each open; the header is not written for it.
    if (header_.highlightColor == 0 || header_.showToolBar != 0) {
        int32_t kept = header_.showToolBar != 0 ? header_.highlightColor : 0;
        setDisplayDefaults(QWbars::Shown);
        if (kept != 0) header_.highlightColor = kept;
    }

    // The changes the index's log holds are written into the index, and a
    // change a failed write or flush left half made taken back, before
    // anything reads the index.  A reader writes nothing: it reads the
    // index as the log would leave it.
    if (!readOnly && !undoIndexChange()) return failOpen(status_);
    index_.readThroughLog = readOnly ? QWbankFilePath(dataPath_, "j") : std::string();
    if (!openIndex(readOnly ? kIxAccessRead : kIxAccessReadWrite)) {
        // Damage, a file the system refused and an index the disk could not
        // read are said as they are.
        const bool unread = status_.layer == QWstatusLayer::Index && ixReadFault(ixStatus{status_.code});
        const bool said =
            unread || status_ == QWstatusWord::bank(kBankDamaged) || status_.layer == QWstatusLayer::System;
        // An index that is not there: the system's reason goes with the refusal.
        refusal_ = QWopenRefusal{indexPath_, {}, 0, said ? 0 : status_.systemError};
        failOpen(said ? status_ : QWstatusWord::bank(kBankIndexNotOpened));
        finishOpen(how);
        return false;
    }
    clearLists();
    // A name list the disk could not give whole is refused as an index the
    // disk could not read: a shorter list would be written back as the list.
    if (!readNameList(kKeyKeyWord, keyWords_) || !readNameList(kKeyDifficulty, difficultyNames_)) {
        const QWstatusWord unread = status_;
        static_cast<void>(ixClose(&index_));  // the failed read is the news
        clearLists();
        refusal_ = QWopenRefusal{indexPath_, {}, 0, 0};
        failOpen(unread);
        finishOpen(how);
        return false;
    }
    open_ = true;
    readOnly_ = readOnly;
    // Records that could not be dropped now are dropped at a later open;
    // allocation passes over unsound ones meanwhile.  A bank only read is
    // left as it is.
    if (!readOnly_) {
        const bool checked = checkFreeLists();
        static_cast<void>(checked);  // best effort: what stays is dropped at a later open
        // The header is written after the index: a command whose header
        // never reached the disk left it behind the chapters.
        const bool matched = matchHeaderToChapters();
        static_cast<void>(matched);  // best effort: a header left behind is matched again at the next open
    }
    clearStatus();
    finishOpen(how);
    return open_;
}

bool QWqBank::openAndCheck(std::string_view path, QWbankOpen how) {
    if (!open(path, how)) return false;
    if (!loadChapterList()) {
        // The chapter list lives in the index; closing must not take the
        // reason away.
        const QWstatusWord failure = status_;
        close();
        refusal_.file = indexPath_;
        return setStatus(failure), false;
    }
    for (const QWchapterEntry& c : chapters_) {
        QWbankStatus over = kBankTooManyQuestions;
        int count = c.record.questionCount;
        if (count <= kMaxQuestionNumber) over = kBankTooManyFigures, count = c.record.figureCount;
        if (over == kBankTooManyFigures && count <= kMaxFigureNumber) continue;
        refusal_.chapterName = c.displayName;
        refusal_.count = count;
        close();
        return setStatus(over), false;
    }
    return true;
}

bool QWqBank::undoIndexChange() {
    int restored = 0;
    uint32_t systemError = 0;
    const ixStatus undone = ixRollBackUndoLog(indexPath_, QWbankFilePath(dataPath_, "j"), &restored, &systemError);
    if (undone == kIxOk) return true;
    index_.systemError = systemError;
    return keepIndexStatus(undone), false;
}

bool QWqBank::openIndex(int access) {
    // The file's key types and tree map are checked here, key by key, on a
    // reading open: a retyped key that holds records, or a key sent to a
    // tree that does not exist, makes the bank damaged, and nothing is
    // written to a file that is refused.
    static const ixKeyDesc kNone[] = {{0, 0, nullptr}};
    // A reader that stays a reader shares the file with other readers and
    // keeps writers out ('D'); one that goes on to write opens it alone.
    ixStatus r = ixOpen(&index_, indexPath_, access == kIxAccessRead ? 'D' : 'E', kIxAccessRead, kNone);
    if (r != kIxOk) return keepIndexOpenFailure(r), false;
    bool undefined = false;
    int32_t refusal = 0;
    ixStatus unread = kIxOk;  // a read of the walks that failed
    for (int key = kKeyChapter; key <= kKeyItemStats && refusal == 0; ++key) {
        const int tree = ixFileHeader(&index_).treeMap[key - 1];
        if (tree != 0) {
            const int levels = tree <= 20 ? ixTreeLevels(ixFileHeader(&index_), tree) : 0;
            const int32_t root = tree <= 20 ? ixTreeRoot(ixFileHeader(&index_), tree) : -1;
            if (levels < 1 || levels > kIxMaxLevels || root < 0 || root >= ixFileHeader(&index_).highWater) {
                refusal = kBankDamaged;
                break;
            }
        }
        if (keyMatches(key)) continue;
        // Records under another type, or nodes that do not read as that
        // type: damaged either way.
        const ixStatus first = ixStep(&index_, key, kIxStepFirst);
        if (ixReadFault(first)) unread = first;
        if (first != kIxNotFound) refusal = kBankDamaged;
        undefined = true;
    }
    // Every key must lead to a sound walk: a damaged tree refuses the bank
    // before any chapter could be read as empty and rewritten.
    for (int key = kKeyChapter; key <= kKeyItemStats && refusal == 0; ++key) {
        if (!keyMatches(key)) continue;
        const int64_t limit = int64_t(ixFileHeader(&index_).nodeCount + 1) * 143;
        int64_t steps = 0;
        ixStatus s = ixStep(&index_, key, kIxStepFirst);
        while ((s == kIxOk || s == kIxBadSegments) && ++steps <= limit) s = ixStep(&index_, key, kIxStepNext);
        if (ixReadFault(s)) unread = s;
        if (s != kIxNotFound && s != kIxOk && s != kIxBadSegments) refusal = kBankDamaged;
    }
    if (refusal != 0) {
        // Nothing was written on the reading open; the refusal is what counts,
        // and a file that could not be read is not called damaged.
        QWstatusWord failure = unread != kIxOk ? indexStatusWord(unread) : QWstatusWord::bank(refusal);
        static_cast<void>(ixClose(&index_));  // a reading close writes nothing: the refusal is the news
        return setStatus(failure), false;
    }
    if (access == kIxAccessRead) return clearStatus(), true;
    static_cast<void>(ixClose(&index_));  // closed to reopen for writing; the reopen's status is the news
    r = ixOpen(&index_, indexPath_, 'E', access, kNone);
    if (r == kIxOk) ixKeepUndoLog(&index_, QWbankFilePath(dataPath_, "j"));
    if (r == kIxOk && undefined) {
        // An empty key number of another type takes the bank's.
        ixKeyDesc keys[12];
        int n = 0;
        keys[n++] = {kKeyChapter, kIxKeyString, nullptr};
        for (const ixKeyDesc* d = buildKeyDescriptor(); d->keyNumber != 0; ++d) keys[n++] = *d;
        keys[n] = {0, 0, nullptr};
        r = ixDefineKeys(&index_, keys);
        if (r != kIxOk) static_cast<void>(ixClose(&index_));  // the define's failure is the news
    }
    if (r != kIxOk) return keepIndexOpenFailure(r), false;
    return keepIndexStatus(r), true;
}

void QWqBank::finishOpen(QWbankOpen how) {
    if (open_ && how == QWbankOpen::ApplyBarSettings && host_ != nullptr && !host_->quickStartRunning() &&
        (header_.showToolBar != 0 || header_.showStatusBar != 0))
        host_->applyBarSettings(1);
    // Only a bank that did open says what it cannot show.
    if (open_ && header_.quickTimeCount != 0)
        openNotes_.push_back({kMsgQuickTimeNotSupported, {std::to_string(header_.quickTimeCount)}});
}

bool QWqBank::readNameList(int key, std::vector<std::string>& names) {
    names.clear();
    char buffer[47];
    ixStatus r = ixStepTo(key, kIxStepFirst, buffer, sizeof buffer);
    for (; r == kIxOk || r == kIxBadSegments; r = ixStepTo(key, kIxStepNext, buffer, sizeof buffer)) {
        int n = currentDataLength();
        names.emplace_back(buffer, static_cast<size_t>(n < 0 ? 0 : n > 47 ? 47 : n));
    }
    // A key this index does not define holds no list.
    if (r == kIxNoMoreRecords || r == kIxNotFound) return clearStatus(), true;
    names.clear();
    return false;
}

void QWqBank::clearLists() {
    chapters_.clear();
    chapters_.reserve(25);
    keyWords_.clear();
    difficultyNames_.clear();
    clearCurrentArrays();
}

void QWqBank::clearCurrentArrays() {
    questions_.clear();
    figures_.clear();
    for (int16_t& p : questionPosition_) p = -1;
    for (int16_t& p : figurePosition_) p = -1;
}

void QWqBank::close() {
    QWstatusWord s;
    // A batch still running ends here, its blocks freed and both files flushed.
    if (batchDepth_ > 0) {
        batchDepth_ = 1;
        if (!endBatch()) s = status_;
    }
    // The system's error goes with the status, for the message to name the cause.
    if (dataFile_.isOpen() && dataFile_.close() != kBlockOk && !s.failed())
        s = QWstatusWord::block(dataFile_.status(), dataFile_.lastSystemError());
    if (ixIsOpen(&index_)) {
        ixStatus r = ixClose(&index_);
        if (r != kIxOk && !s.failed()) s = indexStatusWord(r);
    }
    setStatus(s);
    clearLists();
    chapterCount_ = 0;
    currentChapter_ = -1;
    open_ = false;
    oldSource_ = false;
    readOnly_ = false;
    unreadable_.clear();
}

bool QWqBank::writeHeader() {
    header_.currentChapter = currentChapter_;
    // In a batch the header waits for the index it counts (endBatch).
    if (batchDepth_ > 0) return headerOwed_ = true, clearStatus(), true;
    return writeHeaderNow();
}

QWbankResult QWqBank::changeHeader(const QWbankHeader& edited) {
    header_ = edited;
    if (!open_) return {kStatusOk};
    return {writeHeader() ? kStatusOk : status_};
}

void QWqBank::setHeader(const QWbankHeader& edited) {
    header_ = edited;
}

void QWqBank::setLayout(const QWlayoutRecord& layout) {
    header_.layout = layout;
}

void QWqBank::placeWindow(int kind, const QWwindowRecord& record) {
    windows_[kind] = record;
}

void QWqBank::keepWindowArrangement() {
    for (int i = 0; i < kWindowRecords; ++i) header_.windows[i] = windows_[i];
}

bool QWqBank::writeHeaderNow() {
    uint8_t raw[kBankHeaderSize];
    QWencodeBankHeader(header_, raw);
    // On the disk before the caller hears it was written.
    if (dataFile_.write(0, kBankHeaderSize, raw) != kBlockOk) return dataStatus(), false;
    return flushDataFile();
}

bool QWqBank::addQuickTimeCount(int n) {
    if (n == 0) return true;
    int64_t count = static_cast<int64_t>(header_.quickTimeCount) + n;
    header_.quickTimeCount = static_cast<int32_t>(count < 0 ? 0 : count > INT32_MAX ? INT32_MAX : count);
    return writeHeader();
}

bool QWqBank::padDataFile() {
    int32_t at = dataFile_.tell();
    if (at < 0) return dataStatus(), false;
    int32_t pad = (kBlockSize - at % kBlockSize) % kBlockSize;
    if (pad == 0) return clearStatus(), true;
    static const uint8_t kZeros[kBlockSize] = {};
    return dataFile_.write(-1, pad, kZeros) == kBlockOk ? (clearStatus(), true) : (dataStatus(), false);
}
