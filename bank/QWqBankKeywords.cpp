// Key words and difficulty names (the two bank-wide name lists), the defaults
// for new questions, labels, and the item statistics.
#include <algorithm>
#include <cstring>
#include <utility>

#include "bank/QWbankBusy.h"
#include "bank/QWbankLabels.h"
#include "bank/QWqBank.h"

namespace {

// Banks this large show a progress window while every question is rewritten.
constexpr int kProgressWindowQuestions = 200;

// Records shorter than a question's index record or longer than this were
// not written by the program: left alone.
constexpr int kLongestQuestionRecord = 64;

}  // namespace

// The list in memory is replaced before anything is written, and it stays replaced when the write
// fails; the returned status tells the caller. storeDifficulties works the same way.
QWbankResult QWqBank::storeKeyWords(std::vector<std::string> names, const QWnameRemap* remap) {
    keyWords_ = std::move(names);
    writeKeyWords(remap);
    return {status_};
}

QWbankResult QWqBank::storeDifficulties(std::vector<std::string> names, const QWnameRemap* remap) {
    difficultyNames_ = std::move(names);
    writeDifficulties(remap);
    return {status_};
}

void QWqBank::writeKeyWords(const QWnameRemap* remap) {
    rewriteNameList(kKeyKeyWord, keyWords_, remap);
}

void QWqBank::writeDifficulties(const QWnameRemap* remap) {
    rewriteNameList(kKeyDifficulty, difficultyNames_, remap);
}

// Works in two passes: the first walks the stored records, updating those already under the right
// key and deleting the others, and the second adds each position not marked as kept.
void QWqBank::rewriteNameList(int key, const std::vector<std::string>& names, const QWnameRemap* remap) {
    if (!open_) return void(keepIndexStatus(kIxNotOpen));
    // Keys are 16-bit and signed, so names past position 32767 are not stored.
    const int count = static_cast<int>(std::min<size_t>(names.size(), INT16_MAX));
    // Positions count from 1, as the keys do. The view points into names and is cut to
    // kMaxNameLength bytes without copying.
    auto nameBytes = [&](int position) {
        const std::string& s = names[static_cast<size_t>(position - 1)];
        return std::string_view(s).substr(0, kMaxNameLength);
    };

    // A record keeps its place only when its key is its position in the
    // list: the list is read back in key order, so any other key would give
    // the names other numbers at the next open.  Everything else goes and is
    // added again under the right key.
    std::vector<bool> kept(static_cast<size_t>(count) + 1, false);
    // Held apart from status_, which every later index call overwrites. A later failure replaces
    // an earlier one here.
    QWstatusWord failure;
    int position = 0;
    ixStatus r = ixStepTo(key, kIxStepFirst, nullptr, 0);
    for (; r == kIxOk || r == kIxBadSegments; r = ixStepTo(key, kIxStepNext, nullptr, 0)) {
        // Counts records met, not records kept, so everything after a gap moves. With four names
        // and stored keys 1, 3 and 4, record 1 is updated, 3 is met at position 2 and 4 at
        // position 3, so both are deleted, and 2, 3 and 4 are added below.
        ++position;
        int16_t stored = 0;
        std::memcpy(&stored, currentKeyBytes(), sizeof stored);
        if (position <= count && stored == position && !kept[static_cast<size_t>(position)]) {
            std::string_view name = nameBytes(position);
            // A failed update leaves the position unmarked, so the second pass tries to add it.
            if (ixUpdate(key, name.data(), static_cast<int>(name.size())) == kIxOk)
                kept[static_cast<size_t>(position)] = true;
            else
                failure = status_;
        } else if (ixDelete(key) != kIxOk) {
            failure = status_;
        }
    }
    if (r != kIxNotFound) failure = status_;
    for (int p = 1; p <= count; ++p) {
        if (kept[static_cast<size_t>(p)]) continue;
        int16_t k = static_cast<int16_t>(p);
        std::string_view name = nameBytes(p);
        if (ixAddNew(key, &k, name.data(), static_cast<int>(name.size())) != kIxOk) failure = status_;
    }
    setStatus(failure);

    // remapQuestions sets a status of its own, so a failure from the list is put back over it
    // afterwards.
    if (remap != nullptr) {
        remapQuestions(key, *remap);
        if (failure.failed()) setStatus(failure);
    }
}

// Walks every question record and passes one byte of it through the remap: the key word when
// listKey is kKeyKeyWord, the difficulty for any other key.
void QWqBank::remapQuestions(int listKey, const QWnameRemap& remap) {
    const int32_t total = questionTotal_;
    QWbankBusy busy(
        host_, total >= kProgressWindowQuestions ? QWbankBusy::Shows::ProgressWindow : QWbankBusy::Shows::WaitCursor,
        "Updating Question Bank", nullptr);
    QWstatusWord failure;
    int32_t done = 0;
    // Opened before the first update and handed to finishOperation after the last, so the updates
    // of the whole walk lie between the two.
    std::optional<ixWriteBatch> batch = operationBatch();
    uint8_t buf[kLongestQuestionRecord];
    std::memset(buf, 0, sizeof buf);
    ixStatus r = ixStepTo(kKeyQuestion, kIxStepFirst, buf, sizeof buf);
    for (; r == kIxOk || r == kIxBadSegments; r = ixStepTo(kKeyQuestion, kIxStepNext, buf, sizeof buf)) {
        const int length = index_.totalLength;
        // The lower bound ensures there is a full index record to decode. The upper one is the
        // size of buf: a longer record would be only partly in it, yet the update passes length
        // bytes from it.
        if (length >= QWquestionIndex::kSize && length <= kLongestQuestionRecord) {
            QWquestionIndex q = QWquestionIndex::decode(buf);
            // A reference into q, so assigning to it changes the record that encode then writes
            // back into buf.
            uint8_t& name = listKey == kKeyKeyWord ? q.keyWord : q.difficulty;
            uint8_t now = remap.apply(name);
            // Records whose number stays the same are not written. For the others the whole stored
            // length goes back, so bytes that encode does not touch stay as they were read.
            if (now != name) {
                name = now;
                q.encode(buf);
                if (ixUpdate(kKeyQuestion, buf, length) != kIxOk) failure = status_;
            }
        }
        std::memset(buf, 0, sizeof buf);
        busy.setProgress(++done, total);
    }
    if (r != kIxNotFound) failure = status_;
    ixStatus f = finishOperation(batch);
    // A failure to finish is reported only when no earlier one is waiting.
    if (f != kIxOk && !failure.failed()) failure = indexStatusWord(f);
    // The chapter is read again because its records may have changed in the index. The status is
    // set after that, so the read cannot replace the outcome.
    readChapter(kCurrentChapter);
    setStatus(failure);
}

// Changes only the header in memory; nothing is written here. The two setters below do the same.
void QWqBank::setDefaultQuestionType(int type) {
    header_.layout.defaultQuestionType = static_cast<uint8_t>(type);
}

void QWqBank::setDefaultChoiceColumns(int n) {
    header_.layout.mcChoiceColumns = static_cast<int16_t>(n);
}

void QWqBank::setDefaultMatchingLayout(int n) {
    header_.layout.defaultMatchingLayout = static_cast<int16_t>(n);
}

// Any nonzero mcNumberLabels counts as true, while maNumberLabels is passed on as its number.
QWlabelOptions QWqBank::labelOptions() const {
    QWlabelOptions o;
    o.trueLetter = header_.layout.trueLetter;
    o.falseLetter = header_.layout.falseLetter;
    o.choiceNumbers = header_.layout.mcNumberLabels != 0;
    o.matchingLabels = header_.layout.maNumberLabels;
    return o;
}

int QWqBank::answerLabel(int type, int n) const {
    return QWanswerLabel(labelOptions(), type, n);
}

int QWqBank::rightColumnLabel(int type, int n) const {
    return QWrightColumnLabel(labelOptions(), type, n);
}

// When the bank is closed or the record is not found, the caller gets a default record with
// lastUsed set to kNoDate, never a partly read one.
bool QWqBank::readItemStats(int chapterId, int number, QWitemStats& record) {
    uint8_t buf[QWitemStats::kSize] = {};
    if (open_ && ixFound(findRecord(kKeyItemStats, chapterId, number, buf, sizeof buf))) {
        record = QWitemStats::decode(buf);
        return true;
    }
    record = QWitemStats{};
    record.lastUsed = QWitemStats::kNoDate;
    return false;
}

bool QWqBank::writeItemStats(int chapterId, int number, const QWitemStats& record) {
    if (!open_) return keepIndexStatus(kIxNotOpen), false;
    uint8_t buf[QWitemStats::kSize];
    record.encode(buf);
    // One change of the index, whatever nodes it splits: one write of the undo log.
    return asOneChange([&] {
        // The search also makes the record current, which is what ixUpdate then changes. It needs
        // no buffer, as the old contents are replaced whole.
        if (ixFound(findRecord(kKeyItemStats, chapterId, number, nullptr, 0)))
            return ixUpdate(kKeyItemStats, buf, sizeof buf) == kIxOk;
        return addRecord(kKeyItemStats, chapterId, number, buf, sizeof buf) == kIxOk;
    });
}

// The caller's record is reset first, so it is blank whatever the outcome. False also covers an
// item that had no statistics.
bool QWqBank::deleteItemStats(int chapterId, int number, QWitemStats& record) {
    record = QWitemStats{};
    record.lastUsed = QWitemStats::kNoDate;
    if (!open_) return keepIndexStatus(kIxNotOpen), false;
    if (!ixFound(findRecord(kKeyItemStats, chapterId, number, nullptr, 0))) return false;
    return asOneChange([&] { return ixDelete(kKeyItemStats) == kIxOk; });
}

int32_t QWqBank::discriminationIndex(const QWitemStats& record) {
    return QWdiscriminationIndex(record.students, record.upperCorrect, record.lowerCorrect);
}

std::string QWqBank::formatDiscrimination(int chapterId, int number) {
    QWitemStats s;
    if (!readItemStats(chapterId, number, s) || s.present == 0) return "none";
    if (s.students <= 0) return "???";
    int32_t index = discriminationIndex(s);
    return host_ != nullptr ? host_->formatThousandths(index, 3) : QWformatThousandths(index, 3);
}
