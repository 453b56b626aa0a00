// Chapters: the chapter list (key 1 in key order) and the current chapter
// with its question and figure arrays and their position maps.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>

#include "bank/QWbankBlocks.h"
#include "bank/QWoldBankFormat.h"
#include "bank/QWqBank.h"

namespace {

size_t roundUp(int n, int step) { return static_cast<size_t>((std::max(n, 0) + step - 1) / step * step); }

}  // namespace

const QWchapterEntry* QWqBank::currentChapterEntry() const {
    if (currentChapter_ < 0 || currentChapter_ >= static_cast<int>(chapters_.size())) return nullptr;
    return &chapters_[static_cast<size_t>(currentChapter_)];
}

QWchapterEntry* QWqBank::changeableCurrentChapter() {
    return const_cast<QWchapterEntry*>(std::as_const(*this).currentChapterEntry());
}

int QWqBank::currentChapterId() const {
    if (currentChapter_ < 0 || currentChapter_ >= static_cast<int>(chapters_.size())) return -1;
    return chapters_[static_cast<size_t>(currentChapter_)].record.chapterId;
}

bool QWqBank::loadChapterList() {
    chapters_.clear();
    chapterCount_ = 0;
    questionTotal_ = 0;
    figureTotal_ = 0;
    uint8_t buffer[QWchapterRecord::kSize];
    ixStatus r = ixStepTo(kKeyChapter, kIxStepFirst, buffer, sizeof buffer);
    for (; r == kIxOk || r == kIxBadSegments; r = ixStepTo(kKeyChapter, kIxStepNext, buffer, sizeof buffer)) {
        QWchapterEntry e;
        // An old bank's records are shorter: its four type counts take the
        // first four places.
        e.record = oldSource_ ? QWoldChapterRecord::decode(buffer, currentDataLength()).inMemory()
                              : QWchapterRecord::decode(buffer, currentDataLength());
        const char* key = reinterpret_cast<const char*>(currentKeyBytes());
        e.number = static_cast<int16_t>(QWchapterKeyNumber(key));
        e.suffix = QWchapterKeySuffix(key);
        formatChapterName(e.displayName, e.number, e.suffix);
        // A negative stored count counts as none.
        questionTotal_ += std::max<int>(e.record.questionCount, 0);
        figureTotal_ += e.record.figureCount;
        chapters_.push_back(std::move(e));
    }
    chapterCount_ = static_cast<int16_t>(std::min<size_t>(chapters_.size(), INT16_MAX));
    bool ok = r == kIxNoMoreRecords;
    // The walk's failure is what the caller hears of, whatever reading the
    // first chapter says.
    const QWstatusWord walk = ok ? kStatusOk : statusWord();
    // The list was rebuilt: whatever was current must be read again.
    currentChapter_ = -1;
    readChapter(0);
    setStatus(walk);
    return ok;
}

void QWqBank::readChapter(int position) {
    if (position == currentChapter_) return;
    clearCurrentArrays();
    int64_t blocks = fileBlocks();
    int c = position == kCurrentChapter ? currentChapter_ : position;
    if (c < 0 || c >= chapterCount_ || c >= static_cast<int>(chapters_.size())) return;
    QWchapterEntry& chapter = chapters_[static_cast<size_t>(c)];
    const int id = chapter.record.chapterId;
    // An old bank is a conversion's source: what it cannot give is reported
    // and passed over, never deleted.
    auto notConverted = [&](int kind, int n) {
        if (oldSource_) noteNotConverted(kind, n, chapter.displayName);
        return oldSource_;
    };

    // Questions.  Numbers outside 1-400 have no place in the maps: such a
    // record is neither loaded nor deleted.
    std::vector<int> damagedQuestions;
    questions_.reserve(roundUp(chapter.record.questionCount, 50));
    uint8_t qbuf[QWquestionIndex::kSize];
    QWitemWalk questionWalk = forEachItemRecord(kKeyQuestion, id, qbuf, sizeof qbuf, [&](int n, int) {
        if (n < 1 || n > kMaxQuestionNumber) {
            notConverted(12, n);
            return;
        }
        QWquestionIndex rec = QWquestionIndex::decode(qbuf);
        bool unknownType = oldSource_ && QWnewQuestionType(rec.type) < 0;
        if (!QWextentInFile(rec.firstBlock, rec.blockCount, blocks) || unknownType) {
            if (notConverted(12, n)) return;
            damagedQuestions.push_back(n);
            return;
        }
        questionPosition_[n] = static_cast<int16_t>(questions_.size());
        questions_.push_back({static_cast<int16_t>(n), rec.keyWord, rec.difficulty, rec.type, rec.layout, rec.figure,
                             rec.scramble});
    });
    if (!questionWalk.any) resetQuestionIndex(1);

    // Figures.
    std::vector<int> damagedFigures;
    figures_.reserve(roundUp(chapter.record.figureCount, 15));
    uint8_t fbuf[QWfigureIndex::kBufferSize];
    QWitemWalk figureWalk = forEachItemRecord(kKeyFigure, id, fbuf, sizeof fbuf, [&](int n, int length) {
        if (n < 1 || n > kMaxFigureNumber) {
            notConverted(13, n);
            return;
        }
        QWfigureIndex rec = QWfigureIndex::decode(fbuf, length);
        if (!QWextentInFile(rec.firstBlock, rec.blockCount, blocks)) {
            if (notConverted(13, n)) return;
            damagedFigures.push_back(n);
            return;
        }
        QWfigureEntry e;
        e.number = static_cast<uint16_t>(n);
        e.keepQuestionOrder = rec.attributes[0];
        e.strongLink = rec.attributes[1];
        e.notPrintBefore = rec.attributes[2] > 1 ? 0 : rec.attributes[2];
        e.title = rec.title;
        figurePosition_[n] = static_cast<int16_t>(figures_.size());
        figures_.push_back(e);
    });
    if (!figureWalk.any) resetFigureIndex(1);
    // The damaged items are told in one message a kind.
    reportUnreadable(12, damagedQuestions, id);
    reportUnreadable(13, damagedFigures, id);
    // A walk cut short leaves the arrays short: nothing is repaired from them.
    // A chapter the disk could not give whole is not made current at all, so
    // that no change is made from a part of it; a damaged one is shown as
    // far as it reads.
    if (questionWalk.status != kIxOk || figureWalk.status != kIxOk) {
        const ixStatus failure = questionWalk.status != kIxOk ? questionWalk.status : figureWalk.status;
        if (ixReadFault(failure)) {
            clearCurrentArrays();
            currentChapter_ = -1;
        } else {
            currentChapter_ = static_cast<int16_t>(c);
        }
        keepIndexStatus(failure);
        return;
    }

    currentChapter_ = static_cast<int16_t>(c);

    // Counts in the chapter record are repaired from what was loaded.
    int loadedFigures = static_cast<int>(figures_.size());
    const bool figuresDiffer = chapter.record.figureCount != loadedFigures;
    if (figuresDiffer) {
        figureTotal_ += loadedFigures - chapter.record.figureCount;
        chapter.record.figureCount = static_cast<uint8_t>(loadedFigures);
    }
    int loadedQuestions = static_cast<int>(questions_.size());
    int16_t byType[kQuestionTypes] = {};
    for (const QWquestionEntry& q : questions_)
        if (q.type < kQuestionTypes) ++byType[q.type];
    // Per-type counts that disagree with the records are repaired too.
    bool typesDiffer = !std::equal(std::begin(byType), std::end(byType), std::begin(chapter.record.typeCounts));
    const bool questionsDiffer = chapter.record.questionCount != loadedQuestions || typesDiffer;
    if (questionsDiffer) {
        questionTotal_ += loadedQuestions - std::max<int>(chapter.record.questionCount, 0);
        chapter.record.questionCount = static_cast<int16_t>(loadedQuestions);
        std::copy(std::begin(byType), std::end(byType), std::begin(chapter.record.typeCounts));
    }
    // A bank only read (an old bank too) keeps what its records say: it is
    // never written, and its damaged items, reported above, stay.
    if (readOnly_) return;
    if ((questionsDiffer || figuresDiffer) && !adjustChapterCounts(0, 0)) return;  // the status tells

    // Damaged items go; their counts were already left out above, and their
    // blocks are not trusted enough to be freed.
    bool removed = false;
    for (int n : damagedQuestions) removed |= removeItem(QWitemKind::Question, n, Blocks::keep, Counts::keep);
    for (int n : damagedFigures) removed |= removeItem(QWitemKind::Figure, n, Blocks::keep, Counts::keep);
    if (removed) readChapter(kCurrentChapter);
}

bool QWqBank::matchHeaderToChapters() {
    std::set<int> ids;
    int count = 0;
    int32_t nextId = header_.nextChapterId;
    uint8_t buffer[QWchapterRecord::kSize];
    ixStatus r = ixStepTo(kKeyChapter, kIxStepFirst, buffer, sizeof buffer);
    for (; r == kIxOk || r == kIxBadSegments; r = ixStepTo(kKeyChapter, kIxStepNext, buffer, sizeof buffer)) {
        const int id = QWchapterRecord::decode(buffer, currentDataLength()).chapterId;
        ids.insert(id);
        ++count;
        nextId = std::max<int32_t>(nextId, id + 1);
    }
    // A list the disk could not give, or one no bank may hold, is left as it is.
    if (r != kIxNoMoreRecords || count > kMaxChapters) return true;
    if (nextId > INT16_MAX) nextId = header_.nextChapterId;
    if (count == header_.chapterCount && nextId == header_.nextChapterId) return true;
    // A chapter deleted halfway leaves its items behind: they go first, and
    // the header is written only once they have gone.
    if (count < header_.chapterCount && !removeLostItems(ids)) return false;
    header_.chapterCount = static_cast<int16_t>(count);
    header_.nextChapterId = static_cast<int16_t>(nextId);
    // Written as it stands: no chapter is current yet at an open.
    uint8_t raw[kBankHeaderSize];
    QWencodeBankHeader(header_, raw);
    return dataFile_.write(0, kBankHeaderSize, raw) == kBlockOk || (dataStatus(), false);
}

int QWqBank::addChapter(int number, std::string_view suffix, std::string_view title) {
    if (!open_) return keepIndexStatus(kIxNotOpen), -1;
    int position = -1;
    // The record and the header go together, or neither stays.
    const bool added = asOneChange([&] { return (position = addChapterRecord(number, suffix, title)) >= 0; });
    if (!added) return -1;
    // The chapter list was read before the batch's end moved nothing.
    return position;
}

int QWqBank::addChapterRecord(int number, std::string_view suffix, std::string_view title) {
    // A bank of more than 250 chapters could no longer be opened.
    if (chapterCount_ >= kMaxChapters) return setStatus(kBankTooManyChapters), -1;
    QWchapterRecord record;
    record.chapterId = static_cast<uint16_t>(header_.nextChapterId);
    record.title.set(title);
    uint8_t data[QWchapterRecord::kSize];
    record.encode(data);
    std::string key = QWchapterKey(number, suffix);
    if (ixAddNew(kKeyChapter, key.c_str(), data, record.storedLength()) != kIxOk) return -1;
    ++header_.nextChapterId;
    ++header_.chapterCount;
    bool ok = writeHeader();
    if (!ok) {
        // A header that does not count the chapter must not stand beside it:
        // the record goes again, and the header's failure is reported.
        const QWstatusWord failure = status_;
        --header_.chapterCount;
        if (ixFound(ixFindBytes(kKeyChapter, key.c_str(), nullptr, 0)))
            static_cast<void>(ixDelete(kKeyChapter));  // the header's failure is the news
        static_cast<void>(loadChapterList());           // the list follows the index; the failure is the news
        currentChapter_ = -1;
        clearCurrentArrays();
        return setStatus(failure), -1;
    }
    ok = loadChapterList() && ok;
    currentChapter_ = -1;
    clearCurrentArrays();
    // The chapter is in the index; a header left unwritten would hand its id out again.
    return ok ? findChapter(record.chapterId) : -1;
}

int QWqBank::renameChapter(int number, std::string_view suffix, std::string_view title) {
    QWchapterEntry* e = changeableCurrentChapter();
    if (e == nullptr) return keepIndexStatus(kIxNotFound), -1;
    std::string oldKey = QWchapterKey(e->number, e->suffix);
    std::string newKey = QWchapterKey(number, suffix);
    uint8_t data[QWchapterRecord::kSize];
    ixStatus r = ixFindBytes(kKeyChapter, oldKey.c_str(), data, sizeof data);
    if (!ixFound(r)) return -1;
    QWchapterRecord record = QWchapterRecord::decode(data, currentDataLength());
    record.title.set(title);
    record.encode(data);
    int length = std::min(record.storedLength(), QWchapterRecord::kSize);
    if (newKey == oldKey) {
        if (ixUpdate(kKeyChapter, data, length) != kIxOk) return -1;
    } else {
        // The new key must be free, and the chapter is added under it before
        // its old record goes, so that a failure never loses it.
        r = ixFindBytes(kKeyChapter, newKey.c_str(), nullptr, 0);
        if (ixFound(r)) return keepIndexStatus(kIxKeyExists), -1;
        if (ixAddNew(kKeyChapter, newKey.c_str(), data, length) != kIxOk) return -1;
        r = ixFindBytes(kKeyChapter, oldKey.c_str(), nullptr, 0);
        if ((r == kIxOk || r == kIxOtherRecord) && ixDelete(kKeyChapter) != kIxOk) {
            // Both records stand; the list shows them until the next try.
            QWstatusWord failure = status_;
            static_cast<void>(loadChapterList());  // the list follows the index; the delete's failure is the news
            return setStatus(failure), -1;
        }
    }
    QWstatusWord s = status_;
    if (!loadChapterList()) return -1;
    setStatus(s);
    return findChapter(record.chapterId);
}

void QWqBank::formatChapterName(char* out, int number, std::string_view suffix) {
    QWformatChapterName(out, number, suffix);
}

std::string QWqBank::chapterSuffix(int position) const {
    if (position < 0 || position >= static_cast<int>(chapters_.size())) return {};
    const char* name = chapters_[static_cast<size_t>(position)].displayName;
    const char* dot = std::strchr(name, '.');
    return dot != nullptr ? std::string(dot + 1) : std::string();
}

int QWqBank::findChapter(int chapterId) const {
    for (size_t i = 0; i < chapters_.size(); ++i)
        if (chapters_[i].record.chapterId == chapterId) return static_cast<int>(i);
    return -1;
}

int QWqBank::findChapterByName(std::string_view name) const {
    for (size_t i = 0; i < chapters_.size(); ++i)
        if (name == chapters_[i].displayName) return static_cast<int>(i);
    return -1;
}

int QWqBank::nextChapterNumber() const {
    if (chapters_.empty()) return 1;
    for (size_t i = 0; i + 1 < chapters_.size(); ++i)
        if (chapters_[i + 1].number > chapters_[i].number + 1) return chapters_[i].number + 1;
    return chapters_.back().number + 1;
}

bool QWqBank::adjustChapterCounts(int type, int delta) {
    QWchapterEntry* e = changeableCurrentChapter();
    if (e == nullptr) return keepIndexStatus(kIxNotFound), false;
    // The list's record changes only once the index holds the change.
    QWchapterRecord r = e->record;
    if (type == kTypeFigure) {
        r.figureCount = static_cast<uint8_t>(std::clamp(r.figureCount + delta, 0, 255));
    } else {
        r.questionCount = static_cast<int16_t>(std::clamp(r.questionCount + delta, 0, INT16_MAX));
        // A type byte from a damaged record has no count of its own.
        if (type >= 0 && type < kQuestionTypes)
            r.typeCounts[type] = static_cast<int16_t>(std::clamp(r.typeCounts[type] + delta, 0, INT16_MAX));
    }
    uint8_t data[QWchapterRecord::kSize];
    r.encode(data);
    std::string key = QWchapterKey(e->number, e->suffix);
    ixStatus s = ixFindBytes(kKeyChapter, key.c_str(), nullptr, 0);
    if (!ixFound(s)) return false;
    const ixStatus updated = ixUpdate(kKeyChapter, data, std::min(r.storedLength(), QWchapterRecord::kSize));
    // A failed flush leaves the update in the file: the list follows it.
    if (updated == kIxOk || updated == kIxFileCallFailed) e->record = r;
    return updated == kIxOk;
}
