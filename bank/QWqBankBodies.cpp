// Question and figure bodies of the current chapter: element tables, index
// records, whole bodies copied between banks, and deletion.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bank/QWbankBatch.h"
#include "bank/QWbankBlocks.h"
#include "bank/QWqBank.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "richtext/core/vlError.h"

namespace {

// A figure record whose segments the index reports as bad still counts as present, so its number
// is not taken for a free one and the record can still be found for an update or a removal.
bool foundFigure(ixStatus r) { return ixFound(r) || r == kIxBadSegments; }

// Bytes below this belong to the header. The writers of tables and bodies and newExtent refuse an
// offset under it, so a wrong offset such as 0 ends as an error and not as an overwritten header.
constexpr int32_t kFirstBodyByte = kFirstBodyBlock * kBlockSize;

}  // namespace

// The choices in the bank's header that a fresh element table starts from; a change of the
// header's layout therefore shows in tables made afterwards, not in stored ones.
QWtableDefaults QWqBank::tableDefaults() const {
    return {header_.layout.mcChoiceCount, header_.layout.mcChoiceColumns, header_.layout.maChoicesPerColumn,
            header_.layout.defaultMatchingLayout};
}

// With no current chapter the id is negative; it is raised to 0 here so that an empty table can
// still be built.
void QWqBank::initElementTable(int itemType, QWelementTable& table) const {
    QWinitElementTable(table, itemType, static_cast<int16_t>(std::max(currentChapterId(), 0)), tableDefaults());
}

// Prepares newQuestion_, the entry questionEntry gives for a number the chapter does not hold. The
// layout byte depends on the type: multiple choice takes the header's choice columns, matching its
// default matching layout, and other types keep 0.
void QWqBank::resetQuestionIndex(int number) {
    uint8_t type = header_.layout.defaultQuestionType;
    uint8_t layout = 0;
    if (type == kTypeMultipleChoice) layout = static_cast<uint8_t>(header_.layout.mcChoiceColumns);
    if (type == kTypeMatchingQuestion) layout = static_cast<uint8_t>(header_.layout.defaultMatchingLayout);
    newQuestion_ = QWquestionEntry{static_cast<int16_t>(number), 0, 0, type, layout, 0, 0};
}

// The entry is emptied first, so the title and flags of the figure prepared before it cannot pass
// to this one.
void QWqBank::resetFigureIndex(int number) {
    newFigure_ = QWfigureEntry{};
    newFigure_.number = static_cast<uint16_t>(number);
}

// questionPosition_ maps a number to its place in questions_, with a negative value for a number
// not in use. The range is tested before the array is read. What is not found gets the shared
// newQuestion_, whatever the number, so attributes can be set before the question is stored;
// writeQuestionRecord then picks them up through this same lookup.
const QWquestionEntry& QWqBank::questionEntry(int number) const {
    if (number >= 1 && number <= kMaxQuestionNumber && questionPosition_[number] >= 0)
        return questions_[static_cast<size_t>(questionPosition_[number])];
    return newQuestion_;
}

// Same lookup as for questions: an unused or out-of-range number gives newFigure_, from which
// writeFigureRecord takes the attributes of a figure stored for the first time.
const QWfigureEntry& QWqBank::figureEntry(int number) const {
    if (number >= 1 && number <= kMaxFigureNumber && figurePosition_[number] >= 0)
        return figures_[static_cast<size_t>(figurePosition_[number])];
    return newFigure_;
}

// Shares the const lookup and lifts the const again, which is allowed because the entries are
// members of a bank that is not const here. The reference points into questions_ or at
// newQuestion_, so do not keep it across a reread of the chapter.
QWquestionEntry& QWqBank::changeableQuestionEntry(int number) {
    return const_cast<QWquestionEntry&>(std::as_const(*this).questionEntry(number));
}

QWfigureEntry& QWqBank::changeableFigureEntry(int number) {
    return const_cast<QWfigureEntry&>(std::as_const(*this).figureEntry(number));
}

// Replaces the whole entry in memory, its number included. Nothing goes to the index until
// writeQuestionRecord next copies the attributes into the record.
void QWqBank::setQuestionAttributes(int number, const QWquestionEntry& entry) {
    changeableQuestionEntry(number) = entry;
}

void QWqBank::setFigureAttributes(int number, const QWfigureEntry& entry) {
    changeableFigureEntry(number) = entry;
}

// Changes the type in memory only. The chapter's counts per type follow when the record is
// written, because writeQuestionRecord compares the new type with the stored one.
void QWqBank::setQuestionType(int number, uint8_t type) {
    changeableQuestionEntry(number).type = type;
}

// Packs two characters into one int, the letter in the low byte and ')' in the byte above. Numbers
// 1 to 26 give a to z, 27 to 52 give A to Z, others '?'. For 28 the letter is 'B' (0x42), and with
// ')' (0x29) the result is 0x2942.
int QWqBank::figureLabel(int number) {
    int c = '?';
    if (number >= 1 && number <= 26) c = 'a' + number - 1;
    if (number >= 27 && number <= 52) c = 'A' + number - 27;
    return c | ')' << 8;
}

// Kind 13 means a figure; other values are worded as a question. The parameters are the wording,
// the label and the chapter name, in that order, and reportUnreadable relies on the label being
// the second. A null chapter name becomes an empty text.
QWbankMessage QWqBank::itemMessage(int messageId, int kind, int number, const char* chapterName) {
    std::string what(QWgetString(kind == 13 ? kStrUnreadableFigure : kStrUnreadableQuestion));
    std::string which = kind == 13 ? QWlabelText(figureLabel(number)) : std::to_string(number);
    return {messageId, {what, which, chapterName != nullptr ? chapterName : ""}};
}

void QWqBank::reportUnreadable(int kind, int number, int chapterId) { reportUnreadable(kind, std::vector<int>{number}, chapterId); }

// With a bank that is only read, and not as an old source, the items are collected in unreadable_
// and no message is sent. Otherwise one message goes out through tell. The test for an empty list
// comes first because front() is used below.
void QWqBank::reportUnreadable(int kind, const std::vector<int>& numbers, int chapterId) {
    if (numbers.empty()) return;
    // An old bank's items are reported as the conversion reports them.
    if (readOnly_ && !oldSource_) {
        // A damaged item may be met on several reads, so it is added only if the same kind,
        // chapter and number are not listed yet. A negative chapterId stands for the current
        // chapter.
        for (int number : numbers) {
            const UnreadableItem item{kind, chapterId >= 0 ? chapterId : currentChapterId(), number};
            if (std::find(unreadable_.begin(), unreadable_.end(), item) == unreadable_.end())
                unreadable_.push_back(item);
        }
        return;
    }
    // One message names them all: "Question 3, 5, 9 can't be read ...".
    QWbankMessage message = itemMessage(190, kind, numbers.front(), nullptr);
    // A message is built for each further number just to take its label, so that figures turn into
    // letters in the same way as the first one.
    for (size_t i = 1; i < numbers.size(); ++i)
        message.params[1] += ", " + itemMessage(190, kind, numbers[i], nullptr).params[1];
    tell(std::move(message));
}

void QWqBank::tell(QWbankMessage message) {
    // The store shows nothing itself: the host does, or the caller later.
    if (host_ != nullptr)
        host_->tell(message);
    else
        untold_.push_back(std::move(message));
}

// Order matters: the item is reported first, so the report goes out even when the record cannot be
// removed or the bank is only read. Then the record goes, the host is told, and the chapter is
// reread.
void QWqBank::dropUnreadable(QWitemKind kind, int number) {
    const bool figure = kind == QWitemKind::Figure;
    reportUnreadable(figure ? 13 : 12, number);
    // A bank only read keeps it: nothing is written to it.
    if (readOnly_) return;
    // The blocks of a damaged item are not freed: they may belong to another.
    // A record that cannot be removed stays, and is reported again.
    const bool removed = removeItem(kind, number, Blocks::keep, Counts::adjust);
    static_cast<void>(removed);  // the unreadable item was reported above; a record left is reported again
    if (host_ != nullptr) host_->deleteQuestionOrFigure(figure ? static_cast<int>(kTypeFigure) : 12, number, 0);
    // The lists in memory still hold the dropped item; rereading brings them back in line with the
    // index.
    readChapter(kCurrentChapter);
}

// Finds the item's record, then reads and checks its table. On success offset is the byte where
// the pieces start, or -1 when nothing usable is stored, and then the table is a fresh default
// one. False means that the index or the data file could not be read. A missing or damaged item
// still returns true, the damaged one after dropUnreadable.
bool QWqBank::readTable(QWitemKind kind, int number, QWelementTable& table, int32_t& offset, TableRepair repair) {
    const bool figure = kind == QWitemKind::Figure;
    offset = -1;
    const int id = currentChapterId();
    int itemType = kTypeFigure;
    bool have = false;
    int64_t first = 0, count = 0;
    int elementCount = 0;
    uint8_t layout = 0;
    int quickTime = 0;
    // A number out of range is not looked up; it falls through to the fresh table, just as an
    // unused one does.
    if (id >= 0 && number >= 1 && number <= (figure ? kMaxFigureNumber : kMaxQuestionNumber)) {
        // Zeroed because the decoding below runs before have is consulted: when no record is found
        // the decoder still gets defined bytes, and have keeps their values from being used.
        uint8_t buf[QWfigureIndex::kBufferSize] = {};
        // An item the disk could not give is neither new nor damaged.
        if (figure) {
            const ixStatus found = ixFind32(kKeyFigure, QWitemKey(id, number), buf, sizeof buf);
            if (ixReadFault(found)) return keepIndexStatus(found), false;
            have = foundFigure(found);
            QWfigureIndex r = QWfigureIndex::decode(buf, currentDataLength());
            first = r.firstBlock, count = r.blockCount, elementCount = r.elementCount;
        } else {
            const ixStatus found = ixFind32(kKeyQuestion, QWitemKey(id, number), buf, QWquestionIndex::kSize);
            if (ixReadFault(found)) return keepIndexStatus(found), false;
            have = ixFound(found);
            QWquestionIndex r = QWquestionIndex::decode(buf);
            first = r.firstBlock, count = r.blockCount, elementCount = r.elementCount, layout = r.layout;
            itemType = r.type;
        }
    }
    // The extent is tested before its place is worked out, so a damaged block number never becomes
    // a read position.
    if (have && QWextentInFile(first, count, fileBlocks())) {
        const int64_t at = first * kBlockSize;
        // The size comes from the element count in the index record, not from the table itself,
        // which has not been read yet. QWcheckElementTable later gets the same count to compare
        // with the table.
        const int tableBytes = QWelementTableSize(static_cast<uint8_t>(elementCount));
        // The whole table must be in the file and in the extent.
        uint8_t raw[kElementTableHeaderSize + kElementEntrySize * kMaxElementEntries] = {};
        const bool inFile = tableBytes <= count * kBlockSize && at + tableBytes <= dataFile_.size();
        if (inFile && dataFile_.read(static_cast<int32_t>(at), tableBytes, raw) != kBlockOk)
            return dataStatus(), false;
        // When the table does not lie wholly in the file, offset stays -1: the item is dropped as
        // unreadable, but the QuickTime count is left alone because no piece was seen.
        if (inFile) {
            table = QWdecodeElementTable(raw);
            // Counted before the table is judged, since a table that fails the checks below still
            // has to say how many QuickTime pieces leave the bank's count.
            for (int i = 0; i < table.entryCount(); ++i)
                if (table.entries[i].pieceKind == kPieceQuickTime) ++quickTime;
            // Table and pieces together must fit the blocks the index gives the item. A sound
            // table sets offset to the byte just after itself; -2 marks one that was read and
            // failed, as opposed to -1 for one never read.
            bool fits = table.byteSize() + table.pieceBytes() <= count * kBlockSize;
            bool sound = fits && QWcheckElementTable(table, elementCount, static_cast<int16_t>(id), itemType);
            offset = sound ? static_cast<int32_t>(at + table.byteSize()) : -2;
        }
    }
    // A record exists but gave no usable table: its extent lies outside the file, the table runs
    // past the end, or a check failed. All three are treated as damage.
    if (have && offset < 0) {
        bool badTable = offset == -2;
        dropUnreadable(kind, number);
        // A bank only read keeps its header as it is.
        if (badTable && !readOnly_) {
            const bool counted = addQuickTimeCount(-quickTime);
            static_cast<void>(counted);  // the item was reported above (190); a count left high shows nothing
        }
    } else if (have && repair == TableRepair::yes && !figure) {
        // The repair needs the layout from the index record, so it is done here, where the record
        // has just been decoded, and for questions only.
        QWrepairElementTable(table, layout);
    }
    // New and damaged items end alike: a table built from the header's defaults and a prepared
    // entry for the number. The inner -2 is turned into -1, so callers see a single negative
    // value.
    if (offset < 0) {
        initElementTable(figure ? static_cast<int>(kTypeFigure) : header_.layout.defaultQuestionType, table);
        if (figure)
            resetFigureIndex(number);
        else
            resetQuestionIndex(number);
        offset = -1;
    }
    return true;
}

// offset carries a request in and a result out: anything but 0 asks for the table to be repaired,
// and the value is then overwritten with the place of the pieces. Set it before each call.
bool QWqBank::readQuestionTable(int number, QWelementTable& table, int32_t& offset) {
    return readTable(QWitemKind::Question, number, table, offset, offset != 0 ? TableRepair::yes : TableRepair::no);
}

bool QWqBank::readFigureTable(int number, QWelementTable& table, int32_t& offset) {
    return readTable(QWitemKind::Figure, number, table, offset, TableRepair::no);
}

// The status is cleared first, so that a later readFailed speaks of this read and not of an
// earlier one. body.stored is false when the table is only a default one, for a new number or for
// a damaged item just dropped.
bool QWqBank::readQuestionBody(int number, QWstoredBody& body, bool repairTable) {
    clearStatus();
    int32_t offset = repairTable ? 1 : 0;
    if (!readQuestionTable(number, body.table, offset)) return false;
    body.stored = offset >= 0;
    return readBodyPieces(offset, body);
}

// As for questions, but without a repair; the 0 given as offset is only a starting value here.
bool QWqBank::readFigureBody(int number, QWstoredBody& body) {
    clearStatus();
    int32_t offset = 0;
    if (!readFigureTable(number, body.table, offset)) return false;
    body.stored = offset >= 0;
    return readBodyPieces(offset, body);
}

// piecesAt is the offset readTable returned: the byte after the table, or -1 when nothing is
// stored.
bool QWqBank::readBodyPieces(int32_t piecesAt, QWstoredBody& body) {
    if (QWreadBodyPieces(dataFile_, codec(), piecesAt, body)) return true;
    // The pieces stop at the read that failed: the disk's failure is the
    // bank's, and the body is not called damaged for it.
    if (dataFile_.status() != kBlockOk) dataStatus();
    return false;
}

// Tells a disk that could not be read from an item that is damaged or absent. It looks at status_
// alone, so ask before another bank call changes it.
bool QWqBank::readFailed() const {
    return QWstatusIsReadFault(status_);
}

// Returns 0 for no chapter, no record or an extent outside the file. That value is free to mean
// "none" because the start of the file belongs to the header and no body lies there.
int32_t QWqBank::questionOffset(int number) {
    int id = currentChapterId();
    if (id < 0) return 0;
    uint8_t buf[QWquestionIndex::kSize] = {};
    if (!ixFound(ixFind32(kKeyQuestion, QWitemKey(id, number), buf, sizeof buf))) return 0;
    QWquestionIndex r = QWquestionIndex::decode(buf);
    if (!QWextentInFile(r.firstBlock, r.blockCount, fileBlocks())) return 0;
    return r.firstBlock * kBlockSize;
}

// Writes the table alone, over the one in place, and does not flush. The pieces begin right after
// the table, so one with more entries than the stored table would run into the first piece; use
// storeBody when the number of entries changes.
bool QWqBank::writeElementTable(const QWelementTable& table, int32_t offset) {
    // A table never goes into the header's blocks.
    if (offset < kFirstBodyByte) return setStatus(kBankDamaged), false;
    uint8_t raw[kElementTableHeaderSize + kElementEntrySize * kMaxElementEntries];
    QWencodeElementTable(table, raw);
    return dataFile_.write(offset, table.byteSize(), raw) == kBlockOk ? (clearStatus(), true) : (dataStatus(), false);
}

// Writes only the fixed part of the table, leaving the entries and pieces on the disk as they are.
bool QWqBank::writeElementTableHeader(const QWelementTable& table, int32_t offset) {
    if (offset < kFirstBodyByte) return setStatus(kBankDamaged), false;
    uint8_t raw[kElementTableHeaderSize];
    QWencodeElementTableHeader(table, raw);
    return dataFile_.write(offset, kElementTableHeaderSize, raw) == kBlockOk ? (clearStatus(), true) : (dataStatus(), false);
}

// Turns a byte position and size into the block numbers a record holds. A part of a block counts
// as a whole one: a body one byte longer than two blocks gets count 3. The limit is tested before
// the cast to 16 bits, and on a refusal first and count stay unset.
bool QWqBank::newExtent(int32_t offset, int32_t size, int32_t& first, int16_t& count) {
    // Only what allocateBlocks can hand out: after the header, at most 16384 blocks.
    if (offset < kFirstBodyByte || size <= 0 || QWblocksFor(size) > kMaxBodyBlocks)
        return setStatus(kBankTooLarge), false;
    // Expects offset to lie on a block boundary, as a remainder would be lost in this division.
    first = offset / kBlockSize;
    count = static_cast<int16_t>(QWblocksFor(size));
    return true;
}

bool QWqBank::dropStaleQuestionRecords(int number) {
    // Records a deleted question of the same number left behind.
    int id = currentChapterId();
    // ixDelete is given only the key kind and removes the record just found, so no other index
    // call may come between the two. The find passes no buffer because only the position matters.
    // The first delete that fails ends the loop and leaves the remaining kinds as they are.
    for (int key : {kKeyQuestionExtra, kKeyQuestionExtra2, kKeyItemStats}) {
        ixStatus r = ixFind32(key, QWitemKey(id, number), nullptr, 0);
        if ((r == kIxOk || r == kIxOtherRecord || r == kIxBadSegments) && ixDelete(key) != kIxOk) return false;
    }
    return true;
}

// With an offset or size the record gets a new extent; with both 0 only its attributes are
// rewritten and elementCount is ignored. False means the record was not written. Trouble with the
// counts or old leftovers goes to countsFailure, because by then the record is in place and its
// body must not be thrown away.
bool QWqBank::writeQuestionRecord(int32_t offset, int32_t size, int elementCount, int number, QWnumberUse use,
                                  QWstatusWord& countsFailure) {
    const bool isNew = use == QWnumberUse::New;
    // Takes the failure at once, before a later call replaces the status, and keeps only the
    // first.
    auto counted = [&](bool ok) {
        if (!ok && !countsFailure.failed()) countsFailure = failureOrWriteFailed();
    };
    const int id = currentChapterId();
    if (id < 0 || number < 1 || number > kMaxQuestionNumber) return keepIndexStatus(kIxNotFound), false;
    const int32_t key = QWitemKey(id, number);
    QWquestionIndex rec;
    uint8_t buf[QWquestionIndex::kSize] = {};
    bool located = false;
    uint8_t oldType = 0;
    if (offset != 0 || size > 0) {
        if (!newExtent(offset, size, rec.firstBlock, rec.blockCount)) return false;
        rec.elementCount = static_cast<uint8_t>(elementCount);
    } else {
        // The stored extent stays; the record is found again by its key.
        if (!ixFound(ixFind32(kKeyQuestion, key, buf, sizeof buf))) return false;
        rec = QWquestionIndex::decode(buf);
        oldType = rec.type;
        // The index already stands on the record, so the second find below can be skipped.
        located = true;
    }
    // For a number the chapter does not hold yet this is newQuestion_, so the caller's choices
    // must have been set there first.
    const QWquestionEntry& a = questionEntry(number);
    rec.keyWord = a.keyWord;
    rec.difficulty = a.difficulty;
    rec.type = a.type;
    rec.layout = a.layout;
    rec.figure = a.figure;
    rec.scramble = a.scramble;
    rec.reserved7 = 0;
    rec.encode(buf);

    ixStatus result;
    if (isNew) {
        // Leftovers, totals and counts are touched only once the add has succeeded; a refused add,
        // such as for a number in use, changes none of them. The chapter is reread last so the
        // lists take in the new question.
        result = ixAddNew(kKeyQuestion, &key, buf, QWquestionIndex::kSize);
        if (result == kIxOk) {
            counted(dropStaleQuestionRecords(number));
            ++questionTotal_;
            counted(adjustChapterCounts(rec.type, 1));
            readChapter(kCurrentChapter);
        }
    } else {
        // The update replaces the record last found, so it has to be located first. The old bytes
        // go into a buffer of their own, as buf already holds the new record, and they give the
        // type it was counted under.
        if (!located) {
            uint8_t old[QWquestionIndex::kSize] = {};
            if (!ixFound(ixFind32(kKeyQuestion, key, old, sizeof old))) return false;
            oldType = QWquestionIndex::decode(old).type;
        }
        result = ixUpdate(kKeyQuestion, buf, QWquestionIndex::kSize);
        if (result == kIxOk && oldType != rec.type) {
            // Keep the per-type counts true when a question changes type.
            counted(adjustChapterCounts(oldType, -1));
            // One down and one up: a question going from type 1 to type 3 lowers the count of type
            // 1, raises that of type 3 and leaves the number of questions as it was.
            counted(adjustChapterCounts(rec.type, 1));
        }
    }
    if (result != kIxOk) return keepIndexStatus(result), false;
    // The clear wipes a status left by the counts, which is why their failure travels in
    // countsFailure and the callers set it again.
    return clearStatus(), true;
}

// Works like writeQuestionRecord, with two differences: the stored length varies from record to
// record, and an update never touches the counts, since a figure has no type to change.
bool QWqBank::writeFigureRecord(int32_t offset, int32_t size, int elementCount, int number, QWnumberUse use,
                                QWstatusWord& countsFailure) {
    const bool isNew = use == QWnumberUse::New;
    auto counted = [&](bool ok) {
        if (!ok && !countsFailure.failed()) countsFailure = failureOrWriteFailed();
    };
    const int id = currentChapterId();
    if (id < 0 || number < 1 || number > kMaxFigureNumber) return keepIndexStatus(kIxNotFound), false;
    const int32_t key = QWitemKey(id, number);
    QWfigureIndex rec;
    uint8_t buf[QWfigureIndex::kBufferSize] = {};
    // Looked up in all cases, although the result is needed only when the extent stays; the decode
    // then starts from the stored record, so its extent and element count are kept.
    bool existing = foundFigure(ixFind32(kKeyFigure, key, buf, sizeof buf));
    if (offset != 0 || size > 0) {
        if (!newExtent(offset, size, rec.firstBlock, rec.blockCount)) return false;
        rec.elementCount = static_cast<uint8_t>(elementCount);
    } else {
        if (!existing) return keepIndexStatus(kIxNotFound), false;
        rec = QWfigureIndex::decode(buf, currentDataLength());
    }
    const QWfigureEntry& a = figureEntry(number);
    rec.attributes[0] = a.keepQuestionOrder;
    rec.attributes[1] = a.strongLink;
    rec.attributes[2] = a.notPrintBefore;
    rec.title = a.title;
    rec.encode(buf);
    // The length passed on never exceeds buf, whatever length the record works out for itself.
    const int length = std::min(rec.storedLength(), QWfigureIndex::kBufferSize);

    ixStatus result;
    if (isNew) {
        result = ixAddNew(kKeyFigure, &key, buf, length);
        if (result == kIxOk) {
            ++figureTotal_;
            counted(adjustChapterCounts(kTypeFigure, 1));
            readChapter(kCurrentChapter);
        }
    } else {
        // Receives the old record only so that the find, which puts the index on the record to
        // update, does not overwrite the new bytes in buf.
        uint8_t old[QWfigureIndex::kBufferSize];
        if (!foundFigure(ixFind32(kKeyFigure, key, old, sizeof old))) return keepIndexStatus(kIxNotFound), false;
        result = ixUpdate(kKeyFigure, buf, length);
    }
    if (result != kIxOk) return keepIndexStatus(result), false;
    return clearStatus(), true;
}

// Inside a batch this reports success without anything having reached the disk; a failure then
// shows at the checkpoint or at the end of the batch.
bool QWqBank::flushData() {
    // In a batch the data file is flushed at its checkpoints.
    if (batchDepth_ > 0) return clearStatus(), true;
    return flushDataFile();
}

// Flushes whatever the batch depth. Checkpoints need this one, because they run while the depth is
// above 0, where flushData does nothing.
bool QWqBank::flushDataFile() {
    return dataFile_.flush() == kBlockOk ? (clearStatus(), true) : (dataStatus(), false);
}

// The body reaches the disk before the record that points at it.
bool QWqBank::writeQuestionIndex(int32_t offset, int32_t size, int elementCount, int number, QWnumberUse use) {
    // False can also mean that the record was written and only the counts failed, so a caller must
    // not conclude from it that the item is not stored.
    QWstatusWord countsFailure;
    if (!flushData() || !writeQuestionRecord(offset, size, elementCount, number, use, countsFailure)) return false;
    return !countsFailure.failed() || (setStatus(countsFailure), false);
}

// Same order as for questions: data flushed, then the record, then the counts' failure brought
// back as the status.
bool QWqBank::writeFigureIndex(int32_t offset, int32_t size, int elementCount, int number, QWnumberUse use) {
    QWstatusWord countsFailure;
    if (!flushData() || !writeFigureRecord(offset, size, elementCount, number, use, countsFailure)) return false;
    return !countsFailure.failed() || (setStatus(countsFailure), false);
}

// Reads an extent as raw bytes. A null data gets new memory, an existing one is resized and
// reused. A memory error is caught and becomes the bank's status. The table inside is not checked.
bool QWqBank::readWholeBody(int64_t first, int64_t count, vlMemRef& data) {
    const int32_t bytes = static_cast<int32_t>(count * kBlockSize);
    uint16_t err = vlCatchErrors(getMemoryGlobals(), [&] {
        if (data == nullptr)
            data = vlNewMemory(getMemoryGlobals(), 1, bytes, 512, 0);
        else
            vlSetMemoryCount(data, bytes);
    });
    if (err != 0) return setStatus(QWstatusWord::memory(err)), false;
    // The file may end inside the extent. If it ends halfway through the second of two blocks, one
    // and a half blocks are read and the rest stays zero from the memset; if it ends before the
    // extent, nothing is read at all.
    int64_t inFile = std::clamp<int64_t>(dataFile_.size() - first * kBlockSize, 0, bytes);
    uint8_t* p = static_cast<uint8_t*>(vlUseMemory(data));
    std::memset(p, 0, static_cast<size_t>(bytes));
    const QWblockStatus r =
        inFile > 0 ? dataFile_.read(static_cast<int32_t>(first * kBlockSize), static_cast<int32_t>(inFile), p) : kBlockOk;
    // Released before the result is looked at, so the failing path does not leave the memory in
    // use.
    vlUnuseMemory(data);
    if (r != kBlockOk) return dataStatus(), false;
    return clearStatus(), true;
}

// Gives the record and the whole body together, the pair addQuestionData takes. On a false return
// record may already be filled in, so use neither part.
bool QWqBank::readQuestionData(int number, vlMemRef& data, QWquestionIndex& record) {
    int id = currentChapterId();
    if (id < 0) return keepIndexStatus(kIxNotFound), false;
    uint8_t buf[QWquestionIndex::kSize] = {};
    if (!ixFound(ixFind32(kKeyQuestion, QWitemKey(id, number), buf, sizeof buf))) return false;
    record = QWquestionIndex::decode(buf);
    if (!QWextentInFile(record.firstBlock, record.blockCount, fileBlocks())) return setStatus(kBankDamaged), false;
    return readWholeBody(record.firstBlock, record.blockCount, data);
}

// The figure's counterpart, which also accepts a record with bad segments. The extent check still
// guards the read that follows.
bool QWqBank::readFigureData(int number, vlMemRef& data, QWfigureIndex& record) {
    int id = currentChapterId();
    if (id < 0) return keepIndexStatus(kIxNotFound), false;
    uint8_t buf[QWfigureIndex::kBufferSize] = {};
    if (!foundFigure(ixFind32(kKeyFigure, QWitemKey(id, number), buf, sizeof buf))) return false;
    record = QWfigureIndex::decode(buf, currentDataLength());
    if (!QWextentInFile(record.firstBlock, record.blockCount, fileBlocks())) return setStatus(kBankDamaged), false;
    return readWholeBody(record.firstBlock, record.blockCount, data);
}

// Puts a copied body into newly allocated blocks and returns the first of them. No index record is
// written: until the caller adds one, nothing points at the blocks, and the caller has to free
// them if that fails. first is set only on success.
bool QWqBank::addBody(QWitemKind kind, int number, vlMemRef data, int32_t& first, int16_t blocks, uint8_t type) {
    const bool figure = kind == QWitemKind::Figure;
    const int id = currentChapterId();
    if (id < 0 || number < 1 || number > (figure ? kMaxFigureNumber : kMaxQuestionNumber))
        return keepIndexStatus(kIxNotFound), false;
    if (blocks < 1 || blocks > kMaxBodyBlocks) return setStatus(kBankTooLarge), false;
    const int32_t extent = blocks * kBlockSize;
    // Number 0 says that there is no stored item whose blocks this body replaces, as in storeBody
    // for a new item.
    int32_t offset = allocateBlocks(kind, 0, extent);
    if (offset < 0) return false;
    int32_t size = data != nullptr ? vlGetMemoryByteSize(data) : 0;
    // Data longer than the extent is cut at its end; shorter data is filled up with zeros below.
    // Null data leaves the extent all zeros.
    int32_t copied = std::min(size, extent);
    uint8_t* p = data != nullptr ? static_cast<uint8_t*>(vlUseMemory(data)) : nullptr;
    // The table comes with the chapter id of its source, and readTable checks tables against the
    // current chapter and type, so both are set anew. The id goes high byte first: 300 is stored
    // as 1 and 44. This changes the caller's memory too. A copy shorter than a table header is
    // left alone.
    if (copied >= kElementTableHeaderSize) {
        p[1] = type;
        p[6] = static_cast<uint8_t>(static_cast<uint16_t>(id) >> 8);
        p[7] = static_cast<uint8_t>(id);
    }
    bool ok = copied <= 0 || dataFile_.write(offset, copied, p) == kBlockOk;
    if (p != nullptr) vlUnuseMemory(data);
    // The whole extent is written, so the file always covers it.
    static const uint8_t kZeros[kBlockSize] = {};
    // The first step only goes to the next block boundary, the later ones write whole blocks. With
    // one and a quarter blocks copied into an extent of three, it writes three quarters of a block
    // and then one block.
    for (int32_t at = copied; ok && at < extent;) {
        int32_t n = std::min<int32_t>(kBlockSize - at % kBlockSize, extent - at);
        ok = dataFile_.write(offset + at, n, kZeros) == kBlockOk;
        at += n;
    }
    if (!ok) {
        // Comes before the blocks are freed: freeBlocksAfterFailure restores the status it finds,
        // so the write's failure must already be there.
        dataStatus();
        freeBlocksAfterFailure(offset / kBlockSize, blocks);
        return false;
    }
    first = offset / kBlockSize;
    return true;
}

// Body first, then the record that points at it. The caller's record supplies type and block count
// and gets its firstBlock changed to the place in this bank.
bool QWqBank::addQuestionData(int number, vlMemRef data, QWquestionIndex& record) {
    int32_t first = 0;
    if (!addBody(QWitemKind::Question, number, data, first, record.blockCount, record.type)) return false;
    record.firstBlock = first;
    uint8_t buf[QWquestionIndex::kSize];
    record.encode(buf);
    // Without a record nothing would ever lead to the new blocks again, so they are given back;
    // the status stays that of the failed add.
    if (addRecord(kKeyQuestion, currentChapterId(), number, buf, sizeof buf) != kIxOk) {
        freeBlocksAfterFailure(first, record.blockCount);
        return false;
    }
    ++questionTotal_;
    // The counts go up in the chapter's record in memory only; unlike writeQuestionRecord, this
    // method does not call adjustChapterCounts.
    QWchapterRecord& c = changeableCurrentChapter()->record;
    ++c.questionCount;
    // A type outside the table of counts adds to the number of questions alone, as indexing with
    // it would write past the table.
    if (record.type < kQuestionTypes) ++c.typeCounts[record.type];
    return true;
}

// As for questions, but the type is fixed and the record's length varies, so its encoded length is
// passed along.
bool QWqBank::addFigureData(int number, vlMemRef data, QWfigureIndex& record) {
    int32_t first = 0;
    if (!addBody(QWitemKind::Figure, number, data, first, record.blockCount, kTypeFigure)) return false;
    record.firstBlock = first;
    uint8_t buf[QWfigureIndex::kBufferSize];
    record.encode(buf);
    int length = std::min(record.storedLength(), QWfigureIndex::kBufferSize);
    if (addRecord(kKeyFigure, currentChapterId(), number, buf, length) != kIxOk) {
        freeBlocksAfterFailure(first, record.blockCount);
        return false;
    }
    ++figureTotal_;
    QWchapterRecord& c = changeableCurrentChapter()->record;
    // The count is one byte and stops at 255, where one more would turn it to 0; figureTotal_ goes
    // on counting.
    if (c.figureCount < 255) ++c.figureCount;
    return true;
}

// Stores a new item or replaces one, in a single change: sizes checked, blocks allocated, body
// written, then the record that points at it. The caller's table is altered on the way, with piece
// lengths and chapter id filled in. There must be exactly one piece per table entry, in the same
// order.
bool QWqBank::storeBody(QWitemKind kind, int number, QWelementTable& table, const std::vector<QWstoredPiece>& pieces,
                        QWnumberUse use) {
    const bool figure = kind == QWitemKind::Figure;
    const bool isNew = use == QWnumberUse::New;
    const int id = currentChapterId();
    if (id < 0) return keepIndexStatus(kIxNotFound), false;
    if (static_cast<int>(pieces.size()) != table.entryCount()) return keepIndexStatus(kIxBadArgument), false;
    int64_t size = table.byteSize();
    for (size_t i = 0; i < pieces.size(); ++i) {
        int64_t n = static_cast<int64_t>(pieces[i].bytes.size());
        if (n > INT32_MAX) return setStatus(kBankTooLarge), false;
        // The sign tells how a piece is stored: 500 compressed bytes give 500, 500 plain bytes
        // give -500. The size grows by 500 either way and is summed in 64 bits, so large pieces
        // cannot overflow it before the limit is tested.
        table.entries[i].length = static_cast<int32_t>(pieces[i].compressed ? n : -n);
        size += n;
    }
    // Refused before anything is allocated or written.
    if (QWblocksFor(size) > kMaxBodyBlocks) return setStatus(kBankTooLarge), false;
    table.chapterId = static_cast<int16_t>(id);
    const int32_t bytes = static_cast<int32_t>(size);
    // The save's index changes reach the disk in one flush, after the body.
    QWbankBatch save(*this, Batch::OneSave);
    // Failing to record old blocks as free does not stop the save, so it is kept apart from the
    // failures that do and reported at the end.
    QWstatusWord lostFreeSpace;
    int32_t offset = allocateBlocks(kind, isNew ? 0 : number, bytes, &lostFreeSpace);
    if (offset < 0) return false;
    bool ok = writeBody(table, pieces, offset);
    QWstatusWord countsFailure;
    // The record is written only if the body was, so a failed write never leaves a new record
    // pointing at it.
    ok = ok && (figure ? writeFigureRecord(offset, bytes, table.count, number, use, countsFailure)
                       : writeQuestionRecord(offset, bytes, table.count, number, use, countsFailure));
    if (!ok) {
        discardFailedBody(kind, number, offset, bytes, use);
        return false;
    }
    // Body and record are in place; a failure on the way (a flush, free
    // space that could not be recorded) is still reported.
    if (!save.finish()) return false;
    // From here on false no longer means that the item is missing: body and record are stored, and
    // the status names what went wrong beside them. Lost free space is reported ahead of the
    // counts.
    if (lostFreeSpace.failed()) return setStatus(lostFreeSpace), false;
    if (countsFailure.failed()) return setStatus(countsFailure), false;
    return true;
}

// The pieces follow the table without gaps in the order of its entries, so the lengths in the
// table must already match them.
bool QWqBank::writeBody(const QWelementTable& table, const std::vector<QWstoredPiece>& pieces, int32_t offset) {
    // A table never goes into the header's blocks.
    if (offset < kFirstBodyByte) return setStatus(kBankDamaged), false;
    // Table, pieces and the zeros to the end of the last block go to the
    // file in one write, from a buffer kept for the next body.
    std::vector<uint8_t>& body = bodyScratch_;
    // Sized to the table first because the encoder writes straight into the buffer; the pieces are
    // then appended behind it.
    body.resize(static_cast<size_t>(table.byteSize()));
    QWencodeElementTable(table, body.data());
    for (const QWstoredPiece& piece : pieces) body.insert(body.end(), piece.bytes.begin(), piece.bytes.end());
    body.resize(static_cast<size_t>(QWblocksFor(static_cast<int64_t>(body.size()))) * kBlockSize, 0);
    if (dataFile_.write(offset, static_cast<int32_t>(body.size()), body.data()) != kBlockOk)
        return dataStatus(), false;
    return clearStatus(), true;
}

// Called when the body or its record could not be written. A new item has no record to take away;
// a replaced one loses its record too. The status is saved at the start and put back at the end,
// since the clean-up changes it.
void QWqBank::discardFailedBody(QWitemKind kind, int number, int32_t offset, int32_t size, QWnumberUse use) {
    const bool isNew = use == QWnumberUse::New;
    QWstatusWord failure = status_;
    // The new blocks hold nothing usable, and the item's old blocks were
    // freed or written over: neither may stay with the item's record.
    freeBlocksAfterFailure(offset / kBlockSize, static_cast<int32_t>(QWblocksFor(size)));
    // The blocks are kept out of this removal because the lines above have already dealt with
    // them; freeing the record's extent could give back blocks twice.
    if (!isNew && removeItem(kind, number, Blocks::keep, Counts::adjust)) readChapter(kCurrentChapter);
    setStatus(failure);
}

// For blocks that no record will point at. The caller's failure must be in status_ before the
// call, as that is what is left there afterwards.
void QWqBank::freeBlocksAfterFailure(int32_t first, int32_t count) {
    const QWstatusWord failure = status_;
    // Blocks that cannot be recorded as free are lost to the bank, never
    // handed out twice; the failure reported stays the first one.
    const bool recorded = freeBlocks(first, count);
    static_cast<void>(recorded);  // lost to the bank, never handed out twice; the first failure is the news
    setStatus(failure);
}

// Works in a fixed order: links to a figure, counts, record, and blocks last, so that blocks are
// not free for reuse while a record still points at them. False does not always mean that the item
// is still there: a failed flush or a failed freeing is reported after the record has gone. The
// chapter is not reread here; dropUnreadable and discardFailedBody do that themselves.
bool QWqBank::removeItem(QWitemKind kind, int number, Blocks blocks, Counts counts) {
    const bool figure = kind == QWitemKind::Figure;
    const int id = currentChapterId();
    if (id < 0) return keepIndexStatus(kIxNotFound), false;
    uint8_t buf[QWfigureIndex::kBufferSize] = {};
    int64_t first = 0, count = 0;
    uint8_t type = 0;
    if (figure) {
        if (!foundFigure(ixFind32(kKeyFigure, QWitemKey(id, number), buf, sizeof buf))) return false;
        QWfigureIndex r = QWfigureIndex::decode(buf, currentDataLength());
        first = r.firstBlock, count = r.blockCount;
    } else {
        if (!ixFound(ixFind32(kKeyQuestion, QWitemKey(id, number), buf, QWquestionIndex::kSize))) return false;
        QWquestionIndex r = QWquestionIndex::decode(buf);
        first = r.firstBlock, count = r.blockCount, type = r.type;
    }
    // Questions linked to a figure lose the link before the figure goes: a
    // failure on the way leaves the figure in place, never a link to nothing
    // (which a later figure of the number would take over).
    if (figure && !questions_.empty() && !unlinkFigure(id, number)) return false;
    // The chapter's counts go down first and come back when the record
    // cannot go: a failure on the way never leaves counts that disagree with
    // the records.
    const int countedType = figure ? static_cast<int>(kTypeFigure) : type;
    QWstatusWord failure;
    if (counts == Counts::adjust) {
        // The counts before the change are noted so that a failed adjustment can be told apart:
        // values that moved mean the change took hold and only its flush failed, equal values mean
        // nothing happened and the removal stops.
        const QWchapterEntry* chapter = currentChapterEntry();
        const int16_t questionsBefore = chapter != nullptr ? chapter->record.questionCount : 0;
        const uint8_t figuresBefore = chapter != nullptr ? chapter->record.figureCount : 0;
        if (!adjustChapterCounts(countedType, -1)) {
            // Counts whose flush failed are in the file: the item must go
            // with them, and the failure is still reported.
            const bool landed = chapter != nullptr && (chapter->record.questionCount != questionsBefore ||
                                                       chapter->record.figureCount != figuresBefore);
            if (!landed) return false;
            failure = failureOrWriteFailed();
        }
    }
    // Looked up again because unlinking and counting may have moved the index to other records,
    // and the delete acts on the one last found.
    const ixStatus found = ixFind32(figure ? kKeyFigure : kKeyQuestion, QWitemKey(id, number), nullptr, 0);
    if ((!ixFound(found) && found != kIxBadSegments) || ixDelete(figure ? kKeyFigure : kKeyQuestion) != kIxOk) {
        if (!failure.failed()) failure = failureOrWriteFailed();
        // A delete whose flush failed went through: its counts stay down.
        const ixStatus left = ixFind32(figure ? kKeyFigure : kKeyQuestion, QWitemKey(id, number), nullptr, 0);
        const bool stays = ixFound(left) || left == kIxBadSegments;
        // After a failed delete the index is asked whether the record survived. If it did, the
        // count taken off above is put back; if it did not, the counts stay and the bank's total
        // goes down as after a normal delete.
        if (counts == Counts::adjust && stays)
            static_cast<void>(adjustChapterCounts(countedType, 1));  // the delete's failure is the news
        if (counts == Counts::adjust && !stays) --(figure ? figureTotal_ : questionTotal_);
        return setStatus(failure), false;
    }
    if (counts == Counts::adjust) --(figure ? figureTotal_ : questionTotal_);
    // Keeps the first failure, so trouble in freeing the blocks does not hide an earlier one from
    // the counts.
    auto note = [&](bool ok) {
        if (!ok && !failure.failed()) failure = failureOrWriteFailed();
    };
    // Only an extent that lies soundly inside the file goes back to the free lists.
    if (blocks == Blocks::free && count > 0 && QWextentInFile(first, count, fileBlocks()))
        note(freeBlocks(static_cast<int32_t>(first), static_cast<int32_t>(count)));
    // Also clears what the lookups left in the status when nothing failed.
    setStatus(failure);
    return !failure.failed();
}

// Sets the figure link to 0 in the chapter's question records that name this figure. Only the
// index is changed; the entries in questions_ keep the old link until the chapter is reread.
bool QWqBank::unlinkFigure(int chapterId, int number) {
    // Empty inside a bank batch, where the outer batch decides when the index is flushed.
    std::optional<ixWriteBatch> batch = operationBatch();
    QWstatusWord failure;
    uint8_t q[QWquestionIndex::kSize];
    QWitemWalk walk = forEachItemRecord(kKeyQuestion, chapterId, q, sizeof q, [&](int, int) {
        QWquestionIndex r = QWquestionIndex::decode(q);
        // After a failure the walk still runs on, but the remaining records are left as they are.
        if (r.figure != number || failure.failed()) return;
        r.figure = 0;
        // q is both the buffer the walk fills and the one written back, so the other fields go
        // back with the values just read.
        r.encode(q);
        if (ixUpdate(kKeyQuestion, q, QWquestionIndex::kSize) != kIxOk) failure = status_;
    });
    // The first cause wins: a failed update, then a broken walk, then the flush. finishOperation
    // runs in any case, so a batch opened here is closed after a failure too.
    if (!failure.failed()) failure = indexStatusWord(walk.status);
    const ixStatus flushed = finishOperation(batch);
    if (!failure.failed()) failure = indexStatusWord(flushed);
    setStatus(failure);
    return !failure.failed();
}

// Counts, record and freed blocks form one change: if the disk fails on the way, asOneChange takes
// the whole deletion back. A question that is not there gives false.
bool QWqBank::deleteQuestion(int number) {
    return asOneChange([&] { return removeItem(QWitemKind::Question, number, Blocks::free, Counts::adjust); });
}

// The links cleared in the chapter's questions belong to the same change, so after a disk failure
// they are taken back together with the figure's removal.
bool QWqBank::deleteFigure(int number) {
    return asOneChange([&] { return removeItem(QWitemKind::Figure, number, Blocks::free, Counts::adjust); });
}
