#include "content/QWchapterImporter.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "bank/QWbankBatch.h"
#include "bank/QWbankBusy.h"
#include "bank/QWbankMessages.h"
#include "bank/QWbankRecords.h"
#include "bank/QWpieceCheck.h"
#include "resources/QWstringTable.h"
#include "system/QWsysFile.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "richtext/core/vlMemory.h"

namespace {


// Owns a body copied between the banks.
struct BodyBuffer {
    vlMemRef ref = nullptr;
    ~BodyBuffer() { vlDisposeMemoryIfAny(ref); }
};

}  // namespace

std::unique_ptr<QWqBank> QWchapterImporter::openSource(const QWqBank& open, const std::string& path) {
    // Either file named otherwise (another name, a link) is still the open bank's.
    const std::string data = QWbankFilePath(path, "1");
    const std::string index = QWbankFilePath(path, "i");
    if (open.isOpen() && (qwsys::fileSameFile(data, open.dataPath()) || qwsys::fileSameFile(index, open.indexPath()))) {
        QWshowMessage(kMsgImportFromOpenBank, {}, QWbuttons::Ok, QWicon::Stop);
        return nullptr;
    }
    // No application behind it: an item it cannot read is never deleted
    // through the application, which acts on the open bank.
    // Refused as the program's own open refuses it: what the file is, named.
    auto source = std::make_unique<QWqBank>(nullptr);
    // A change a crash left in its log is settled first, as its own open
    // would; where it cannot be, the reading open below reads the bank as
    // the log leaves it.
    if (QWbankChangePending(data) && source->open(data, QWbankOpen::Quiet)) source->close();
    if (!source->openAndCheck(data, QWbankOpen::ReadOnly)) {
        QWreportOpenFailure(*source);
        return nullptr;
    }
    // What the program's open tells of a bank that opened (message 98).
    QWreportOpened(*source);
    return source;
}

QWchapterImporter::QWchapterImporter(QWchapterImportHost& host, QWqBank& source)
    : host_(host), bank_(host.bank()), source_(source) {}

void QWchapterImporter::fail(QWstatusWord status, bool read) {
    if (failed_) return;
    failed_ = true;
    failure_ = status;
    // An index read the disk failed is one whichever bank it was in.
    readFault_ = read || (status.layer == QWstatusLayer::Index && QWstatusIsReadFault(status));
}

void QWchapterImporter::tellFailure(bool copying) {
    if (!failed_ || !failure_.failed()) return;
    const int message = takenBack_    ? kMsgImportTakenBack
                        : readFault_  ? kMsgImportReadFailed
                        : copying     ? kMsgImportWriteStopped
                                      : kMsgImportWriteFailed;
    QWshowMessage(message, {QWstatusCause(failure_)}, QWbuttons::Ok, QWicon::Stop);
}

void QWchapterImporter::mergeList(bool keyWords, bool merge, std::array<uint8_t, 256>& map,
                                  std::vector<std::string>& into) {
    map.fill(0);
    const std::vector<std::string>& from = keyWords ? source_.keyWords() : source_.difficultyNames();
    // A question names at most the 52nd; names past it map to none.
    const int count = std::min<int>(static_cast<int>(from.size()), kMaxNames);
    for (int i = 1; merge && i <= count; ++i) {
        const std::string& name = from[static_cast<size_t>(i - 1)];
        auto same = std::find(into.begin(), into.end(), name);
        if (same != into.end()) {
            map[static_cast<size_t>(i)] = static_cast<uint8_t>(same - into.begin() + 1);
        } else if (into.size() < kMaxNames) {
            into.push_back(name);
            map[static_cast<size_t>(i)] = static_cast<uint8_t>(into.size());
        }
    }
    const int shown = std::min<int>(static_cast<int>(from.size()), 255);
    for (int i = 1; i <= shown; ++i) host_.nameMapped(keyWords, i, map[static_cast<size_t>(i)]);
}

bool QWchapterImporter::mergeNames(bool merge) {
    failed_ = false;
    std::vector<std::string> keyWordList = bank_.keyWords();
    std::vector<std::string> difficultyList = bank_.difficultyNames();
    mergeList(true, merge, keyWordMap_, keyWordList);
    mergeList(false, merge, difficultyMap_, difficultyList);
    if (!merge) return true;
    // Written as they are: no question of the open bank changes its numbers.
    const bool keyWords = !source_.keyWords().empty();
    const bool difficulties = !source_.difficultyNames().empty();
    if (keyWords) {
        const QWbankResult stored = bank_.storeKeyWords(std::move(keyWordList));
        if (!stored.ok()) return fail(stored.status), tellFailure(false), false;
    }
    if (difficulties) {
        const QWbankResult stored = bank_.storeDifficulties(std::move(difficultyList));
        if (!stored.ok()) return fail(stored.status), tellFailure(false), false;
    }
    if (keyWords || difficulties) host_.nameListsGrew(keyWords, difficulties);
    return true;
}

bool QWchapterImporter::step() {
    ++done_;
    int16_t barDone = 0, barTotal = 0;
    QWbankBusy::scale(done_, total_, barDone, barTotal);
    if (progress_) progress_->setProgress(barDone, barTotal);
    return !(progress_ && progress_->stopped());
}

QWchapterImporter::Outcome QWchapterImporter::run(const QWchapterPlan& plan) {
    stopped_ = failed_ = readFault_ = takenBack_ = chapterOpen_ = false;
    failure_ = QWstatusWord();
    chapters_ = questions_ = figures_ = 0;
    done_ = total_ = 0;
    for (const QWplanEntry& e : plan.entries()) {
        if (e.source < 0 || e.source >= source_.chapterCount()) continue;
        const QWchapterRecord& r = source_.chapters()[static_cast<size_t>(e.source)].record;
        total_ += std::max<int>(r.questionCount, 0) + r.figureCount;
    }
    progress_ = host_.openProgress(QWgetString(kStrImportProgressTitle), "Stop");
    {
        // The items reach the disk together, at the end.
        QWbankBatch batch(bank_);
        for (const QWplanEntry& e : plan.entries()) {
            if (e.source < 0 || e.source >= source_.chapterCount()) continue;
            if (!importChapter(e) || stopped_) break;
        }
        // However it ended, the chapter being filled counts what it holds;
        // after a failure (a read or a write the disk refused) it is taken
        // out again, so that nothing is left of it half copied.  Where the
        // disk refuses even that, the whole import is taken back.  Then the
        // index and the data file are written.
        if (chapterOpen_ && !failed_ && !bank_.adjustChapterCounts(0, 0)) fail(bank_.statusWord());
        if (chapterOpen_ && failed_ && !bank_.deleteChapter()) {
            bank_.abandonBatch();  // always false: the import's failure is the news
            takenBack_ = true;
        }
        const bool tookOut = chapterOpen_ && failed_;
        chapterOpen_ = false;
        if (!batch.finish()) {
            fail(bank_.statusWord());
            takenBack_ = true;
        }
        if (tookOut || takenBack_) host_.chapterAdded();
    }
    progress_.reset();
    tellFailure(true);
    host_.importEnded();
    return failed_ ? Outcome::Failed : stopped_ ? Outcome::Stopped : Outcome::Finished;
}

bool QWchapterImporter::importChapter(const QWplanEntry& entry) {
    source_.readChapter(entry.source);
    const QWchapterEntry& from = source_.chapters()[static_cast<size_t>(entry.source)];
    const std::string sourceName = from.displayName;
    if (source_.currentChapterPosition() != entry.source) {
        // A chapter the disk did not give stops the import; a damaged one
        // is passed over.
        if (source_.readFailed()) return fail(source_.statusWord(), true), false;
        // Nothing of it can be read: its share of the bar passes.
        done_ += std::max<int>(from.record.questionCount, 0) + from.record.figureCount - 1;
        return step() || (stopped_ = true, true);
    }
    const int sourceId = from.record.chapterId;
    // Copies: the lists belong to the source's current chapter.
    std::vector<int> figures, questions;
    for (const QWfigureEntry& f : source_.currentFigures()) figures.push_back(f.number);
    for (const QWquestionEntry& q : source_.currentQuestions()) questions.push_back(q.number);

    // A plan made elsewhere may still carry a damaged bank's number: the
    // open bank never takes it.
    if (!QWchapterPlan::holdable(entry.number, entry.suffix)) {
        failed_ = true;
        QWshowMessage(kMsgBankOtherVersion, {""}, QWbuttons::Ok, QWicon::Stop);
        return false;
    }
    const int position = bank_.addChapter(entry.number, entry.suffix, from.record.title.view());
    if (position < 0) return fail(bank_.statusWord()), false;
    host_.chapterAdded();
    host_.goToChapter(position, QWchapterRefresh::kAllViews);
    if (bank_.currentChapterPosition() != position) bank_.readChapter(position);
    if (bank_.currentChapterPosition() != position) return fail(bank_.statusWord()), false;
    chapterOpen_ = true;
    const int32_t figuresBefore = figures_, questionsBefore = questions_;

    std::fill(std::begin(figureCopied_), std::end(figureCopied_), false);
    for (int n : figures) {
        if (!copyFigure(n, sourceId, sourceName)) return false;
        if (!step()) {
            stopped_ = true;
            break;
        }
    }
    if (!bank_.adjustChapterCounts(0, 0)) return fail(bank_.statusWord()), false;
    host_.figuresChanged();
    for (size_t i = 0; !stopped_ && i < questions.size(); ++i) {
        if (!copyQuestion(questions[i], sourceId, sourceName)) return false;
        if (!step()) stopped_ = true;
    }
    if (!bank_.adjustChapterCounts(0, 0)) return fail(bank_.statusWord()), false;
    chapterOpen_ = false;
    ++chapters_;
    host_.chapterImported(bank_.chapters()[static_cast<size_t>(position)].displayName, figures_ - figuresBefore,
                          questions_ - questionsBefore);
    return true;
}

bool QWchapterImporter::copyFigure(int number, int sourceId, const std::string& sourceName) {
    BodyBuffer body;
    QWfigureIndex record;
    const bool read = source_.readFigureData(number, body.ref, record);
    if (!read && source_.readFailed()) return fail(source_.statusWord(), true), false;
    if (!read || !QWbodyIsSound(source_.codec(), body.ref, record.elementCount, sourceId, kTypeFigure)) {
        host_.itemSkipped(sourceName, QWitemKind::Figure, number);
        return true;
    }
    if (!bank_.addFigureData(number, body.ref, record)) return fail(bank_.statusWord()), false;
    figureCopied_[number] = true;
    ++figures_;
    return true;
}

bool QWchapterImporter::copyQuestion(int number, int sourceId, const std::string& sourceName) {
    BodyBuffer body;
    QWquestionIndex record;
    const bool read = source_.readQuestionData(number, body.ref, record);
    if (!read && source_.readFailed()) return fail(source_.statusWord(), true), false;
    if (!read || record.type >= kQuestionTypes ||
        !QWbodyIsSound(source_.codec(), body.ref, record.elementCount, sourceId, record.type)) {
        host_.itemSkipped(sourceName, QWitemKind::Question, number);
        return true;
    }
    record.keyWord = keyWordMap_[record.keyWord];
    record.difficulty = difficultyMap_[record.difficulty];
    // A link to a figure that was passed over would lead nowhere.
    if (record.figure != 0 && (record.figure > kMaxFigureNumber || !figureCopied_[record.figure])) record.figure = 0;
    if (!bank_.addQuestionData(number, body.ref, record)) return fail(bank_.statusWord()), false;
    ++questions_;
    if (!copyCarriedRecords(sourceId, bank_.currentChapterId(), number)) return fail(bank_.statusWord()), false;
    return true;
}

bool QWchapterImporter::copyCarriedRecords(int from, int to, int number) {
    for (int key : {kKeyQuestionExtra, kKeyQuestionExtra2, kKeyItemStats}) {
        std::vector<uint8_t> data;
        if (!source_.readRecord(key, from, number, data)) {
            // A record the disk did not give stops the import (told here).
            if (source_.readFailed()) return fail(source_.statusWord(), true), false;
            continue;
        }
        // Statistics whose pieces are out of order are not statistics.
        if (key == kKeyItemStats && source_.statusWord() == QWstatusWord::index(kIxBadSegments)) continue;
        if (bank_.addRecord(key, to, number, data.data(), static_cast<int>(data.size())) != kIxOk) return false;
    }
    return true;
}
