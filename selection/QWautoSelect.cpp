/*
 * Turns a request for a number of questions into random selections in a test, in steps that feed
 * one another. QWautoRows works out what each chapter still offers, and QWautoOrderRows puts rows
 * into a pseudo-random order that is the same for the same rows. QWautoPicker takes such rows:
 * countPass stores the candidates per chapter and their total, and pickPass divides the request by
 * those numbers, so it draws nothing unless countPass ran first. Question positions have a meaning
 * only while their chapter is loaded. The row key and both passes reseed the one shared QWrandom
 * sequence.
 */
#include "selection/QWautoSelect.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "bank/QWqBank.h"
#include "content/QWrandom.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "resources/QWtextFormat.h"
#include "selection/QWtest.h"

namespace {

// The number is checked against the allowed range and the bank's own figures before figureEntry is
// asked, so a question that names a missing figure counts as not strongly linked.
bool strongFigureOf(QWqBank& bank, int figure) {
    if (figure <= 0 || figure > kMaxFigureNumber || bank.figurePosition(figure) < 0) return false;
    return bank.figureEntry(figure).strongLink != 0;
}

// Loads a chapter and hands the current one back when it goes.
class ChapterVisit {
public:
    explicit ChapterVisit(QWqBank& bank) : bank_(bank), saved_(bank.currentChapterPosition()) {}
    // A saved position outside the chapter list, such as -1, is not read back; the bank then stays
    // on the chapter loaded last.
    ~ChapterVisit() {
        if (saved_ >= 0 && saved_ < bank_.chapterCount() && bank_.currentChapterPosition() != saved_) bank_.readChapter(saved_);
    }
    ChapterVisit(const ChapterVisit&) = delete;
    ChapterVisit& operator=(const ChapterVisit&) = delete;
    void load(int position) {
        if (bank_.currentChapterPosition() != position) bank_.readChapter(position);
    }

private:
    QWqBank& bank_;
    int saved_;
};

}  // namespace

int32_t QWautoRow::total() const {
    int32_t sum = 0;
    for (int16_t c : counts) sum += c;
    return sum;
}

std::vector<QWautoRow> QWautoRows(QWtest& test, bool useHardLinked, int32_t& total) {
    total = 0;
    QWqBank& bank = *test.bank();
    // Chapters past kMaxChapters get no row and do not enter the total.
    const int chapters = std::min<int>(static_cast<int>(bank.chapters().size()), kMaxChapters);
    // Each sum starts at 0 and goes negative by what cannot be offered; the chapter's stored type
    // count is added only at the end.
    std::vector<std::array<int32_t, kQuestionTypes>> sums(static_cast<size_t>(chapters));
    const QWtestHeader& h = test.header();
    for (int i = 0; i < h.numberInUse && i < kMaxSelections; ++i) {
        const QWselectionRecord& r = h.selections[i];
        const int c = bank.findChapter(static_cast<uint16_t>(r.chapterId));
        if (c < 0 || c >= chapters || r.type >= kQuestionTypes) continue;
        --sums[static_cast<size_t>(c)][r.type];
    }
    std::vector<QWautoRow> rows(static_cast<size_t>(chapters));
    {
        // The inner block ends the visit, and so reloads the caller's chapter, before the rows are
        // returned.
        ChapterVisit visit(bank);
        for (int c = 0; c < chapters; ++c) {
            auto& sum = sums[static_cast<size_t>(c)];
            if (!useHardLinked) {
                visit.load(c);
                const int id = bank.currentChapterId();
                for (int p = 0; p < static_cast<int>(bank.currentQuestions().size()); ++p) {
                    const QWquestionEntry& q = bank.currentQuestions()[static_cast<size_t>(p)];
                    // The isSelected test keeps a linked question that is already in the test from
                    // being taken off twice, as the loop over the selections has counted it. With
                    // 20 stored, 3 selected and 2 more linked but unselected, the sum is -5 and
                    // the row shows 15.
                    if (q.type >= kQuestionTypes || !strongFigureOf(bank, q.figure) || test.isSelected(p, id)) continue;
                    --sum[q.type];
                }
            }
            const QWchapterRecord& record = bank.chapters()[static_cast<size_t>(c)].record;
            QWautoRow& row = rows[static_cast<size_t>(c)];
            row.chapter = static_cast<int16_t>(c);
            for (int t = 0; t < kQuestionTypes; ++t)
                row.counts[static_cast<size_t>(t)] =
                    static_cast<int16_t>(std::clamp<int32_t>(sum[static_cast<size_t>(t)] + record.typeCounts[t], 0,
                                                             kMaxQuestionNumber));
            total += row.total();
        }
    }
    return rows;
}

std::string QWautoRowLine(const QWqBank& bank, const QWautoRow& row) {
    const QWchapterEntry& e = bank.chapters()[static_cast<size_t>(row.chapter)];
    // The order here is that of the pattern's arguments, and the title lands at index 11 because
    // eight type counts precede it. A change of kQuestionTypes moves it and needs the call below
    // changed too.
    std::vector<std::string> values{e.displayName, std::to_string(e.record.questionCount), std::to_string(row.total())};
    for (int16_t c : row.counts) values.push_back(std::to_string(c));
    values.emplace_back(e.record.title.view());
    const std::string pattern(QWgetString(kStrAutoChaptersRow));
    return QWformatText(pattern, {values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                                  values[7], values[8], values[9], values[10], values[11]});
}

QWtypeTotals QWautoTypeTotals(const std::vector<QWautoRow>& rows) {
    QWtypeTotals totals{};
    for (const QWautoRow& r : rows)
        for (int t = 0; t < kQuestionTypes; ++t) {
            totals[static_cast<size_t>(t) + 1] += r.counts[static_cast<size_t>(t)];
            totals[0] += r.counts[static_cast<size_t>(t)];
        }
    return totals;
}

int32_t QWautoRowKey(const QWautoRow& row) {
    // Type 5 (True or False) enters twice: the key is the stored one only so.
    static constexpr int kOrder[] = {7, 6, 5, 5, 4, 3, 2, 1, 0};
    uint32_t v = 0;
    // Each step doubles what came before, so once the chapter is added type 7 weighs 512, type 6
    // 256, type 5 192 (128 + 64), type 4 32, and so on down to 2 for type 0 and 1 for the chapter.
    // Three questions of type 0 in chapter 4 give the seed 2 * 3 + 4 = 10. Unsigned arithmetic
    // lets a large sum wrap instead of being undefined.
    for (int t : kOrder) v = 2 * v + static_cast<uint32_t>(static_cast<int32_t>(row.counts[static_cast<size_t>(t)]));
    v = 2 * v + static_cast<uint32_t>(static_cast<int32_t>(row.chapter));
    QWrandom::seed(static_cast<int32_t>(v));
    return QWrandom::next();
}

void QWautoOrderRows(std::vector<QWautoRow>& rows) {
    std::vector<int32_t> keys;
    for (const QWautoRow& r : rows) keys.push_back(QWautoRowKey(r));
    // Written as i + 1 < size() because size() - 1 would wrap to a huge value for an empty list.
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size(); ++j)
            if (keys[i] < keys[j]) {
                std::swap(rows[i], rows[j]);
                std::swap(keys[i], keys[j]);
            }
}

int QWautoCheckRequested(std::string_view text, int inUse, int32_t& requested) {
    // Five characters at most keep n at or below 99999, so the sum below cannot overflow. Leading
    // zeros are accepted (00012 is 12); a sign or a space is refused.
    if (text.empty() || text.size() > QWautoCriteria::kRequestedLimit) return kMsgRequestNotNumeric;
    int32_t n = 0;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) return kMsgRequestNotNumeric;
        n = n * 10 + (c - '0');
    }
    if (n == 0) return kMsgNothingRequested;
    if (n > kMaxSelections - inUse) return kMsgTooManyRequested;
    // Written only on success; after a refusal the caller's value is as it was.
    requested = n;
    return 0;
}

// ---- the passes ----

QWautoPicker::QWautoPicker(QWtest& test, const QWautoCriteria& criteria, std::vector<QWautoRow> rows)
    : test_(test), bank_(*test.bank()), criteria_(criteria), rows_(std::move(rows)) {}

// Gives 0 before a count pass, and for a chapter that is not among the rows.
int32_t QWautoPicker::chapterCount(int chapter) const {
    return chapter >= 0 && chapter < kMaxChapters ? counts_[static_cast<size_t>(chapter)] : 0;
}

int QWautoPicker::strongFigure(int position) const {
    const int f = bank_.currentQuestions()[static_cast<size_t>(position)].figure;
    return strongFigureOf(bank_, f) ? f : 0;
}

bool QWautoPicker::isCandidate(int position) const {
    const QWquestionEntry& q = bank_.currentQuestions()[static_cast<size_t>(position)];
    if (q.type >= kQuestionTypes || (criteria_.typeMask & (1u << q.type)) == 0) return false;
    // A key word past the bank's list reads as none.
    const int k = q.keyWord <= bank_.keyWords().size() ? q.keyWord : 0;
    if ((criteria_.keyWordSet & (uint64_t{1} << k)) == 0) return false;
    const int d = static_cast<int8_t>(q.difficulty);
    // The level is one above the list index, so index 2 stands for level 3. A question with
    // difficulty 0 passes kAtMost and fails kAtLeast and kExactly.
    const int level = criteria_.difficultyIndex + 1;
    switch (criteria_.difficultyMode) {
        case QWautoCriteria::kAtLeast:
            if (d < level) return false;
            break;
        case QWautoCriteria::kExactly:
            if (d != level) return false;
            break;
        case QWautoCriteria::kAtMost:
            if (d > level) return false;
            break;
        default: break;
    }
    if (strongFigure(position) != 0 && !criteria_.useHardLinked) return false;
    return !test_.isSelected(position, bank_.currentChapterId());
}

// Strong figure numbers start at 1, so a group's -f cannot be mistaken for position 0, which is a
// plain question. With plain questions at 0 and 1 and questions 2 to 4 tied to strongly linked
// figure 7, the entries are 0, 1 and -7 and the count is 5.
std::vector<int16_t> QWautoPicker::candidates(int32_t* questions) const {
    std::vector<int16_t> entries;
    std::array<bool, kMaxFigureNumber + 1> groupListed{};
    int32_t counted = 0;
    const int n = std::min<int>(static_cast<int>(bank_.currentQuestions().size()), kMaxQuestionNumber);
    for (int p = 0; p < n; ++p) {
        if (!isCandidate(p)) continue;
        ++counted;
        const int f = strongFigure(p);
        if (f == 0) {
            entries.push_back(static_cast<int16_t>(p));
        } else if (!groupListed[static_cast<size_t>(f)]) {
            groupListed[static_cast<size_t>(f)] = true;
            entries.push_back(static_cast<int16_t>(-f));
        }
    }
    if (questions != nullptr) *questions = counted;
    return entries;
}

int32_t QWautoPicker::countPass(uint32_t ticks) {
    QWrandom::seed(static_cast<int32_t>(ticks));
    counts_.fill(0);
    total_ = 0;
    ChapterVisit visit(bank_);
    for (const QWautoRow& row : rows_) {
        if (row.chapter < 0 || row.chapter >= bank_.chapterCount()) continue;
        visit.load(row.chapter);
        int32_t count = 0;
        static_cast<void>(candidates(&count));  // only the count is wanted here
        counts_[static_cast<size_t>(row.chapter)] = count;
        total_ += count;
        if (observer_ != nullptr) observer_->counted(row.chapter, count);
    }
    return total_;
}

// The result is the growth of numberInUse, not the number of draws: a group counts with every
// question it brought, so it can exceed the request.
int QWautoPicker::pickPass(int32_t requested, uint32_t ticks) {
    QWrandom::seed(static_cast<int32_t>(ticks));
    const int before = test_.header().numberInUse;
    int32_t total = total_;
    for (const QWautoRow& row : rows_) {
        if (requested <= 0 || total <= 0) break;
        if (row.chapter < 0 || row.chapter >= bank_.chapterCount()) continue;
        if (bank_.currentChapterPosition() != row.chapter) bank_.readChapter(row.chapter);
        std::vector<int16_t> entries = candidates();
        int n = static_cast<int>(entries.size());
        if (observer_ != nullptr) observer_->candidates(row.chapter, entries);
        if (n == 0) continue;
        const int32_t c = counts_[static_cast<size_t>(row.chapter)];
        // The share is requested * c / total rounded up, and both amounts shrink as chapters pass,
        // so the last counted chapter gets all that is left. For 10 requested from chapters of 30,
        // 20 and 10, the shares are (300 + 59) / 60 = 5, (100 + 29) / 30 = 4 and (10 + 9) / 10 =
        // 1.
        int32_t k = static_cast<int32_t>((int64_t{requested} * c + total - 1) / total);
        if (observer_ != nullptr) observer_->share(row.chapter, k, n);
        total -= c;
        // The uncut share is taken off, so what this chapter cannot supply after the cut below is
        // not passed on to the next one.
        requested -= k;
        k = std::min<int32_t>(k, n);
        for (int32_t draws = 0; draws < k; ++draws) {
            const int32_t r = QWrandom::next();
            --n;
            // n has already been lowered, so n + 1 entries are live and a draw below kRange gives
            // 0 to n. With five live entries, a draw of half kRange gives 2.
            const int j = static_cast<int>(int64_t{r} * (n + 1) / QWrandom::kRange);
            if (observer_ != nullptr) observer_->drawn(r, j);
            const int16_t entry = entries[static_cast<size_t>(j)];
            if (entry >= 0) {
                if (!test_.addQuestion(entry)) {
                    if (observer_ != nullptr) observer_->refused(bank_.currentQuestions()[static_cast<size_t>(entry)].number);
                    // A refused question ends the whole pass, while a refused group only uses up
                    // its own draw. What was added before stays and is counted.
                    return test_.header().numberInUse - before;
                }
                if (observer_ != nullptr) observer_->picked(bank_.currentQuestions()[static_cast<size_t>(entry)].number);
            } else {
                const int inUse = test_.header().numberInUse;
                if (!test_.addFigureQuestions(-entry)) {
                    // The group stays where it is; the draw is spent.
                    if (observer_ != nullptr) observer_->refused(entry);
                    continue;
                }
                if (observer_ != nullptr) {
                    std::vector<int> numbers;
                    for (int i = inUse; i < test_.header().numberInUse; ++i) numbers.push_back(test_.header().selections[i].number);
                    observer_->groupPicked(-entry, numbers);
                }
            }
            // The last live entry fills the gap, so the one just used cannot be drawn again; slot
            // n lies outside the next draw's range.
            entries[static_cast<size_t>(j)] = entries[static_cast<size_t>(n)];
        }
    }
    return test_.header().numberInUse - before;
}
