#include "bank/QWbankConverter.h"

#include "bank/QWbankBatch.h"

#include "bank/QWbankBusy.h"
#include "bank/QWbankMessages.h"
#include "bank/QWoldBankFormat.h"
#include "bank/QWpieceCheck.h"
#include "bank/QWqBank.h"
#include "system/QWsysFile.h"
#include "system/QWsysFolder.h"
#include "resources/QWstringIds.h"
#include "richtext/core/vlMemory.h"

namespace {

constexpr int kQuestionKind = 12;
constexpr int kFigureKind = 13;
// Sharing violation: what creating over a file in use gives.
constexpr uint32_t kFileInUse = 32;

// Whether a body read from the old bank is the item its record describes:
// the table fits the body and names the record's entry count, chapter and
// type, and every compressed piece expands.  Old tables carry the old type
// codes (today's are accepted too); a table is judged by the rules of the
// type it converts to, and an old code in it is rewritten as today's, since
// the old codes mean other types now.
bool bodyBelongs(QWlzwCodec& codec, vlMemRef body, int elementCount, int chapterId, int recordType) {
    const int newType = recordType == kTypeFigure ? recordType : QWnewQuestionType(recordType);
    if (newType < 0) return false;
    int32_t size = vlGetMemoryByteSize(body);
    if (size < kElementTableHeaderSize) return false;
    uint8_t* p = static_cast<uint8_t*>(vlUseMemory(body));
    QWelementTable table = QWdecodeElementTableHeader(p);
    bool sound = table.byteSize() <= size;
    if (sound) table = QWdecodeElementTable(p);
    sound = sound && table.byteSize() + table.pieceBytes() <= size;
    const bool oldCode = table.itemType == recordType && recordType != newType;
    if (oldCode) table.itemType = static_cast<uint8_t>(newType);
    const QWelementTable stored = table;  // the check tidies the table it is given
    sound = sound && QWcheckElementTable(table, elementCount, static_cast<int16_t>(chapterId), newType);
    sound = sound && QWbodyPiecesExpand(codec, stored, p, size);
    if (sound && oldCode) QWencodeElementTableHeader(stored, p);
    vlUnuseMemory(body);
    return sound;
}

// Owns a body copied between the banks.
struct BodyBuffer {
    vlMemRef ref = nullptr;
    ~BodyBuffer() {
        if (ref != nullptr) vlDisposeMemory(ref);
    }
};

}  // namespace

QWbankConverter::QWbankConverter(QWqBank& target)
    : target_(&target), source_(std::make_unique<QWqBank>(target.host())), host_(target.host()) {}

QWbankConverter::~QWbankConverter() = default;

bool QWbankConverter::convertBank(QWqBank& target, std::string& path, std::vector<QWbankMessage>& notes) {
    QWbankConverter converter(target);
    const bool converted = converter.convert(path);
    notes = converter.messages();
    return converted;
}

bool QWbankConverter::convert(std::string& path) {
    status_ = kStatusOk;
    writeFailed_ = false;
    std::string chosen = path;
    messages_.clear();
    if (host_ == nullptr || !host_->chooseSaveFile(chosen)) return false;
    if (!source_->openOldBank(path)) return status_ = source_->statusWord(), false;

    // Making the new bank under the old one's name would delete the old one.
    std::string newData = QWbankFilePath(chosen, "1");
    std::string newIndex = QWbankFilePath(chosen, "i");
    if (qwsys::fileSamePath(newData, source_->dataPath()) || qwsys::fileSamePath(newIndex, source_->indexPath()) ||
        qwsys::fileSamePath(newData, source_->indexPath()) || qwsys::fileSamePath(newIndex, source_->dataPath())) {
        messages_.push_back({kMsgFileCreateFailed, {std::to_string(kFileInUse)}});
        return status_ = QWstatusWord::system(kFileInUse), false;
    }
    if (target_->isOpen()) target_->close();
    // The new bank is made under a name of its own and takes the chosen
    // name only whole: a power cut on the way leaves no half-made bank
    // under that name.  A bank in use there is never replaced.
    for (const std::string& file : {newData, newIndex}) {
        if (!QWbankFileInUse(file)) continue;
        messages_.push_back({kMsgFileCreateFailed, {std::to_string(kFileInUse)}});
        return status_ = QWstatusWord::system(kFileInUse), false;
    }
    // Declined by the user: no failure to tell.
    if (QWblockFile::exists(newData) && !host_->confirmReplace(newData)) return false;
    std::string made = buildingName(chosen);
    for (const char* extension : {"1", "i", "j"}) QWblockFile::remove(QWbankFilePath(made, extension));
    if (!target_->create(made)) {
        if (target_->statusWord().failed()) messages_.push_back(QWcreateFailureMessage(*target_));
        return status_ = target_->statusWord(), false;
    }
    if (!target_->open(made, QWbankOpen::ApplyBarSettings)) return status_ = target_->statusWord(), false;

    const int64_t total = static_cast<int64_t>(source_->figureTotal()) + source_->questionTotal();
    bool completed;
    {
        QWbankBusy busy(host_, QWbankBusy::Shows::ProgressWindow, "Quizwright 6.2.x Conversion Progress", "Stop");
        int64_t done = 0;
        completed = true;
        {
            // The copies reach the disk once, at the end, not item by item.
            QWbankBatch batch(*target_);
            for (int p = 0; completed && p < source_->chapterCount(); ++p) completed = copyChapter(p, busy, done, total);
            if (!batch.finish() && completed) completed = (reportWriteFailure(), false);
        }
        if (completed) completed = finish() && takeChosenName(made, newData, newIndex);
        if (!completed) abandon();
    }
    if (completed) path = newData;
    return completed;
}

bool QWbankConverter::copyChapter(int position, QWbankBusy& busy, int64_t& done, int64_t total) {
    QWqBank& source = *source_;
    source.readOldChapter(position);
    noteNotConverted();
    if (source.currentChapterPosition() != position) return true;  // nothing readable there
    const QWchapterEntry& old = source.chapters()[static_cast<size_t>(position)];
    const int items = static_cast<int>(source.currentFigures().size() + source.currentQuestions().size());

    // A chapter number outside 1-999 is a damaged key: the new bank would
    // refuse such a chapter.
    const bool damaged = old.number < 1 || old.number > kMaxChapterNumber;
    int added = damaged ? -1 : target_->addChapter(old.number, source.chapterSuffix(position), old.record.title.view());
    if (added < 0 && !damaged && target_->statusWord() != QWstatusWord::index(kIxKeyExists)) return reportWriteFailure(), false;
    if (added < 0) {
        // The new bank has a chapter of that name already (an old name too
        // long for a display name), or the key is damaged: its items are put
        // into no other chapter.
        int32_t why = damaged ? kBankDamaged : target_->status();
        messages_.push_back({kMsgConvertChapterNotAdded, {old.displayName, std::to_string(static_cast<int16_t>(why))}});
        done += items;
        busy.setProgress(done, total);
        return !busy.stopped();
    }
    target_->readChapter(added);
    if (target_->currentChapterPosition() != added) return reportWriteFailure(), false;

    // The lists are copied: reading bodies does not change them.
    std::vector<QWfigureEntry> figures = source.currentFigures();
    std::vector<QWquestionEntry> questions = source.currentQuestions();
    for (bool& c : figureCopied_) c = false;
    for (const QWfigureEntry& f : figures) {
        if (!copyFigure(f.number, position)) return false;
        busy.setProgress(++done, total);
        if (busy.stopped()) return false;
    }
    for (const QWquestionEntry& q : questions) {
        if (!copyQuestion(q.number, position)) return false;
        busy.setProgress(++done, total);
        if (busy.stopped()) return false;
    }
    if (!target_->adjustChapterCounts(0, 0)) return reportWriteFailure(), false;
    return true;
}

// False only when the new bank could not be written; a damaged body in the
// old one is reported and passed over.
bool QWbankConverter::copyFigure(int number, int chapterPosition) {
    BodyBuffer body;
    QWfigureIndex record;
    const int chapterId = source_->chapters()[static_cast<size_t>(chapterPosition)].record.chapterId;
    if (!source_->readFigureData(number, body.ref, record) ||
        !bodyBelongs(source_->codec(), body.ref, record.elementCount, chapterId, kTypeFigure)) {
        reportSkipped(kFigureKind, number);
        return true;
    }
    if (!target_->addFigureData(number, body.ref, record)) return reportWriteFailure(), false;
    figureCopied_[number] = true;
    return true;
}

bool QWbankConverter::copyQuestion(int number, int chapterPosition) {
    BodyBuffer body;
    QWquestionIndex record;
    const int chapterId = source_->chapters()[static_cast<size_t>(chapterPosition)].record.chapterId;
    if (!source_->readQuestionData(number, body.ref, record)) {
        reportSkipped(kQuestionKind, number);
        return true;
    }
    int type = QWnewQuestionType(record.type);
    if (type < 0 || !bodyBelongs(source_->codec(), body.ref, record.elementCount, chapterId, record.type)) {
        reportSkipped(kQuestionKind, number);
        return true;
    }
    record.type = static_cast<uint8_t>(type);
    // A link to a figure that was passed over would lead nowhere, as after
    // the figure's deletion.
    if (record.figure > kMaxFigureNumber || !figureCopied_[record.figure]) record.figure = 0;
    if (!target_->addQuestionData(number, body.ref, record) || !copyCarriedRecords(number))
        return reportWriteFailure(), false;
    return true;
}

// The records a question carries along (its statistics among them) go with it.
bool QWbankConverter::copyCarriedRecords(int number) {
    const int from = source_->currentChapterId();
    const int to = target_->currentChapterId();
    for (int key : {kKeyQuestionExtra, kKeyQuestionExtra2, kKeyItemStats}) {
        std::vector<uint8_t> data;
        if (source_->readRecord(key, from, number, data) &&
            target_->addRecord(key, to, number, data.data(), static_cast<int>(data.size())) != kIxOk)
            return false;
    }
    return true;
}

bool QWbankConverter::finish() {
    QWqBank& t = *target_;
    const QWbankHeader& s = source_->header();
    if (!t.storeKeyWords(source_->keyWords()).ok()) return reportWriteFailure(), false;
    if (!t.storeDifficulties(source_->difficultyNames()).ok()) return reportWriteFailure(), false;

    t.readChapter(s.currentChapter);
    QWbankHeader h = t.header();
    h.created = s.created;
    // The new bank counts the chapters it holds, which may be fewer than the
    // old header said.
    h.chapterCount = static_cast<int16_t>(t.chapterCount());
    h.bankPublisher = s.bankPublisher;
    h.bankAuthor = s.bankAuthor;
    h.bankTitle = s.bankTitle;
    // A window no screen could hold comes from damage: the new bank opens
    // that window at its default place instead.
    for (int i = 0; i < kWindowRecords; ++i)
        h.windows[i] = QWlargerThanAnyScreen(s.windows[i]) ? QWwindowRecord{} : s.windows[i];
    h.layout = s.layout;
    h.highlightColor = s.highlightColor;
    h.showToolBar = s.showToolBar;
    h.showStatusBar = s.showStatusBar;
    for (int i = 0; i < kToolBarSlots; ++i) h.toolBar[i] = s.toolBar[i];
    h.publisherURL = s.publisherURL;
    h.publisherCode = s.publisherCode;
    h.answerLocation = s.answerLocation;
    h.quickTimeCount = s.quickTimeCount;
    if (!t.changeHeader(h).ok()) return reportWriteFailure(), false;
    t.close();
    if (t.status() != 0) return reportWriteFailure(), false;
    return true;
}

std::string QWbankConverter::buildingName(const std::string& chosen) {
    std::string stem = QWbankFilePath(chosen, "x");
    stem.resize(stem.size() - 2);
    return stem + "~converting";
}

bool QWbankConverter::takeChosenName(const std::string& made, const std::string& data, const std::string& index) {
    // The index first, the data file last: the bank is there when its data
    // file is, and both names reach the disk before the bank is called made.
    QWblockFile::remove(data);
    const bool moved = qwsys::fileRename(QWbankFilePath(made, "i"), index) && qwsys::folderFlush(index) &&
                       qwsys::fileRename(QWbankFilePath(made, "1"), data) && qwsys::folderFlush(data);
    if (!moved) {
        status_ = QWstatusWord::system(qwsys::lastError());
        messages_.push_back({kMsgFileCreateFailed, {std::to_string(qwsys::lastError())}});
        QWblockFile::remove(index);
        QWblockFile::remove(data);
    }
    return moved;
}

void QWbankConverter::abandon() {
    std::string data = target_->dataPath();
    std::string index = target_->indexPath();
    target_->close();  // the files go next, whatever closing says
    QWblockFile::remove(data);
    QWblockFile::remove(index);
}

void QWbankConverter::reportSkipped(int kind, int number) {
    const QWchapterEntry* chapter = source_->currentChapterEntry();
    source_->noteNotConverted(kind, number, chapter != nullptr ? chapter->displayName : "");
    noteNotConverted();
}

void QWbankConverter::noteNotConverted() {
    for (QWbankMessage& m : source_->takeNotConverted()) messages_.push_back(std::move(m));
}

void QWbankConverter::reportWriteFailure() {
    if (writeFailed_) return;
    writeFailed_ = true;
    status_ = target_->statusWord();
    messages_.push_back({kMsgConvertWriteError, {std::to_string(static_cast<int16_t>(target_->status()))}});
}
