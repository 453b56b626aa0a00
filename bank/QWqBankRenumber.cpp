// Renumbering the current chapter's questions, and deleting a whole chapter.
// Both work on the index records alone: a body records its chapter's id,
// never its number.
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "bank/QWbankBlocks.h"
#include "bank/QWqBank.h"

namespace {

bool foundRecord(ixStatus r) {
    return ixFound(r) || r == kIxBadSegments;
}

// The records that belong to one question, the question's own record first.
constexpr int kQuestionKeys[] = {kKeyQuestion, kKeyQuestionExtra, kKeyQuestionExtra2, kKeyItemStats};
// Those a question only carries along.
constexpr int kCarriedKeys[] = {kKeyQuestionExtra, kKeyQuestionExtra2, kKeyItemStats};

// Temporary numbers of a two-phase renumbering lie above every real one.
constexpr int kFirstTemporaryNumber = kMaxQuestionNumber + 1;
constexpr int kLastTemporaryNumber = 0xFFFF;

}  // namespace

bool QWqBank::readRecord(int key, int high, int low, std::vector<uint8_t>& data) {
    data.clear();
    uint8_t probe[1];
    if (!foundRecord(ixFind32(key, QWitemKey(high, low), probe, sizeof probe))) return false;
    int32_t length = index_.totalLength;
    if (length <= 0) return true;
    data.assign(static_cast<size_t>(length), 0);
    if (!foundRecord(keptIndexStatus(ixReadCurrent(&index_, key, data.data(), length)))) return false;
    data.resize(static_cast<size_t>(std::clamp(index_.dataLength, 0, length)));
    return true;
}

// A failed index write may still have changed the index in memory, so the
// outcome of each step is checked by looking.
bool QWqBank::hasRecord(int key, int id, int number) {
    QWstatusWord s = status_;
    bool has = foundRecord(ixFind32(key, QWitemKey(id, number), nullptr, 0));
    setStatus(s);
    return has;
}

bool QWqBank::removeRecord(int key, int id, int number) {
    if (!foundRecord(ixFind32(key, QWitemKey(id, number), nullptr, 0))) return true;
    return ixDelete(key) == kIxOk || !hasRecord(key, id, number);
}

// A key value holds one record at most, so each key moves at most one.
bool QWqBank::moveRecord(int key, int id, int from, int to) {
    std::vector<uint8_t> data;
    if (!readRecord(key, id, from, data)) {
        if (hasRecord(key, id, from)) return false;
        return clearStatus(), true;
    }
    // Added under the new number before it goes from the old one, and never
    // left under both.
    QWstatusWord failure;
    if (addRecord(key, id, to, data.data(), static_cast<int>(data.size())) != kIxOk) {
        failure = status_;
        if (!hasRecord(key, id, to)) return false;
    }
    if (!removeRecord(key, id, from)) {
        failure = status_;
        // Undone when it can be; the record stays under both numbers otherwise.
        const bool undone = removeRecord(key, id, to);
        static_cast<void>(undone);  // the remove's failure is the news
        return setStatus(failure), false;
    }
    return setStatus(failure), !failure.failed();
}

bool QWqBank::moveQuestion(int from, int to) {
    if (from == to) return true;
    const int id = currentChapterId();
    if (id < 0 || from < 1 || to < 1 || from > kLastTemporaryNumber || to > kLastTemporaryNumber)
        return keepIndexStatus(kIxNotFound), false;
    // The question must exist and its new number must be free.
    if (!ixFound(ixFind32(kKeyQuestion, QWitemKey(id, from), nullptr, 0))) return false;
    if (ixFound(ixFind32(kKeyQuestion, QWitemKey(id, to), nullptr, 0))) return keepIndexStatus(kIxNotFound), false;
    // Records at the new number belong to no question: they would be taken
    // for this one's.
    for (int key : kCarriedKeys)
        if (!removeRecord(key, id, to)) return false;
    // The question's own record first: when a later record fails to move,
    // the question has still moved whole or not at all.
    bool ok = true;
    QWstatusWord failure;
    for (int key : kQuestionKeys) {
        if (!moveRecord(key, id, from, to)) {
            if (key == kKeyQuestion) return false;
            ok = false;
            failure = status_;
        }
    }
    return setStatus(failure), ok;
}

int QWqBank::freeTemporaryNumber(int id, int after) {
    for (int n = after + 1; n <= kLastTemporaryNumber; ++n)
        if (!ixFound(ixFind32(kKeyQuestion, QWitemKey(id, n), nullptr, 0))) return n;
    return -1;
}

bool QWqBank::renumberQuestions(int first, int last, const QWrenumberTable& table) {
    const int id = currentChapterId();
    if (id < 0) return keepIndexStatus(kIxNotFound), false;
    bool present[kRenumberEntries] = {};
    for (int n = 1; n <= kMaxQuestionNumber; ++n) present[n] = questionPosition_[n] >= 0;
    QWrenumberPlan plan = QWplanRenumber(first, last, table, present);
    if (!plan.ok()) return setStatus(kBankBadRenumbering), false;

    bool ok = true;
    // One flush for the whole renumbering, however many records move.
    const bool batched = beginBatch();
    if (!plan.twoPhase) {
        for (const QWrenumberMove& m : plan.moves)
            if (!(ok = moveQuestion(m.from, m.to))) break;
    } else {
        // Every question first goes to a number no question holds, then to
        // its target.
        std::vector<int> parked(plan.moves.size(), 0);
        int temporary = kFirstTemporaryNumber - 1;
        for (size_t i = 0; ok && i < plan.moves.size(); ++i) {
            temporary = freeTemporaryNumber(id, temporary);
            if (temporary < 0) {
                ok = false;
                break;
            }
            parked[i] = temporary;
            ok = moveQuestion(plan.moves[i].from, temporary);
        }
        for (size_t i = 0; ok && i < plan.moves.size(); ++i) ok = moveQuestion(parked[i], plan.moves[i].to);
        if (!ok) {
            // Nothing may stay at a temporary number, where no window would
            // show it: back to its old number, else on to its new one.
            QWstatusWord failure = status_;
            for (size_t i = 0; i < plan.moves.size(); ++i) {
                if (parked[i] == 0 || !ixFound(ixFind32(kKeyQuestion, QWitemKey(id, parked[i]), nullptr, 0))) continue;
                if (moveQuestion(parked[i], plan.moves[i].from)) continue;
                // The first failure is the one reported; this is the last way out.
                const bool moved = moveQuestion(parked[i], plan.moves[i].to);
                static_cast<void>(moved);  // the first failure is the news
            }
            setStatus(failure);
        }
    }
    QWstatusWord failure = ok ? kStatusOk : status_;
    // A renumbering that failed half-way is taken back whole.
    if (batched && !ok) abandonBatch();
    else if (batched && !endBatch() && !failure.failed()) failure = status_;
    if (!ok) readChapter(findChapter(id));
    else readChapter(kCurrentChapter);
    setStatus(failure);
    return !failure.failed();
}

bool QWqBank::removeChapterItems(int id) {
    const int64_t blocks = fileBlocks();
    QWstatusWord failure;
    // Every question and figure record of the chapter goes, with its blocks;
    // also those the arrays do not show (numbers above 400), which nothing
    // could reach once the chapter is gone.
    for (int key : {kKeyQuestion, kKeyFigure}) {
        uint8_t buf[QWfigureIndex::kBufferSize];
        for (int guard = 0; guard < 0x10000; ++guard) {
            std::memset(buf, 0, sizeof buf);
            ixStatus r = ixFind32(key, QWitemKey(id, 0), buf, sizeof buf);
            if (ixReadFault(r)) return keepIndexStatus(r), false;
            if (!(r == kIxOk || r == kIxOtherRecord || r == kIxGreaterKey || r == kIxBadSegments) ||
                QWkeyHigh(currentKey32()) != id)
                break;
            const int number = QWkeyLow(currentKey32());
            int64_t first = 0, count = 0;
            if (key == kKeyQuestion) {
                QWquestionIndex q = QWquestionIndex::decode(buf);
                first = q.firstBlock, count = q.blockCount;
            } else {
                QWfigureIndex f = QWfigureIndex::decode(buf, currentDataLength());
                first = f.firstBlock, count = f.blockCount;
            }
            // A delete whose write failed may still have gone through.
            if (ixDelete(key) != kIxOk) {
                failure = status_;
                if (hasRecord(key, id, number)) return setStatus(failure), false;
            }
            if (count > 0 && QWextentInFile(first, count, blocks) &&
                !freeBlocks(static_cast<int32_t>(first), static_cast<int32_t>(count)) && !failure.failed())
                failure = status_;
        }
    }
    setStatus(failure);
    return !failure.failed();
}

bool QWqBank::removeLostItems(const std::set<int>& ids) {
    std::set<int> lost;
    for (int key : {kKeyQuestion, kKeyFigure}) {
        ixStatus r = ixStepTo(key, kIxStepFirst, nullptr, 0);
        for (; r == kIxOk || r == kIxBadSegments; r = ixStepTo(key, kIxStepNext, nullptr, 0))
            if (ids.count(QWkeyHigh(currentKey32())) == 0) lost.insert(QWkeyHigh(currentKey32()));
        if (r != kIxNoMoreRecords) return keepIndexStatus(r), false;
    }
    QWstatusWord failure;
    for (int id : lost)
        if (!removeChapterItems(id) && !failure.failed()) failure = status_;
    setStatus(failure);
    return !failure.failed();
}

bool QWqBank::deleteChapter() {
    // The record, the items and the header go together: a disk that fails
    // on the way takes the whole delete back.
    const int position = currentChapter_;
    const bool deleted = asOneChange([&] { return deleteCurrentChapter(); });
    if (!deleted && currentChapter_ < 0 && position >= 0 && position < chapterCount_) {
        // The chapter taken back is current again; the failure stays the news.
        const QWstatusWord failure = status_;
        readChapter(position);
        setStatus(failure);
    }
    return deleted;
}

bool QWqBank::deleteCurrentChapter() {
    QWchapterEntry* entry = changeableCurrentChapter();
    if (entry == nullptr) return keepIndexStatus(kIxNotFound), false;
    const int id = entry->record.chapterId;
    const std::string key = QWchapterKey(entry->number, entry->suffix);
    const int position = currentChapter_;
    QWstatusWord failure;
    uint8_t data[QWchapterRecord::kSize];
    if (!ixFound(ixFindBytes(kKeyChapter, key.c_str(), data, sizeof data)))
        return setStatus(status_.failed() ? status_ : QWstatusWord::index(kIxNotFound)), false;

    if (chapterCount_ <= 1) {
        // The last chapter stays, emptied: its items go one by one, and its
        // counts, repaired when it is read, follow whatever went.
        if (!removeChapterItems(id)) failure = status_;
        if (!failure.failed() && ixFound(ixFindBytes(kKeyChapter, key.c_str(), data, sizeof data))) {
            QWchapterRecord r = QWchapterRecord::decode(data, currentDataLength());
            r.questionCount = 0;
            for (int16_t& n : r.typeCounts) n = 0;
            r.figureCount = 0;
            r.encode(data);
            if (ixUpdate(kKeyChapter, data, std::min(r.storedLength(), QWchapterRecord::kSize)) != kIxOk)
                failure = status_;
        }
    } else {
        // The chapter's record goes first, in one write: before it the bank
        // holds the chapter whole, after it no chapter shows its items.  The
        // header, written last, still counts the chapter until its items
        // are gone, so that a bank the disk failed halfway through is
        // finished at its next open (matchHeaderToChapters).
        if (ixDelete(kKeyChapter) != kIxOk) {
            failure = status_;
            if (ixFound(ixFindBytes(kKeyChapter, key.c_str(), nullptr, 0))) {
                currentChapter_ = -1;
                readChapter(position);
                return setStatus(failure), false;
            }
        }
        const bool itemsGone = removeChapterItems(id);
        if (!itemsGone && !failure.failed()) failure = status_;
        if (itemsGone) {
            --header_.chapterCount;
            if (!writeHeader()) {
                if (!failure.failed()) failure = status_;
                ++header_.chapterCount;
            }
        }
    }

    // The list follows the index; a list the disk could not give whole is
    // read again at the next command.
    if (!loadChapterList() && !failure.failed()) failure = status_;
    currentChapter_ = -1;
    clearCurrentArrays();
    setStatus(failure);
    return !failure.failed();
}
