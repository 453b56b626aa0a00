/*
 * Works on one vector of entries kept sorted by number and suffix, an order that proposedNumber
 * relies on to find gaps. The typed texts for a chapter go through check, which fills the entry
 * only on success and does not insert it; add then inserts without testing for duplicates or
 * kMaxEntries, so callers ask has, takesAsItIs or full beforehand. The line and totals functions
 * only build text and leave the plan unchanged.
 */
#include "content/QWchapterPlan.h"

#include <algorithm>
#include <cstdio>

#include "bank/QWqBank.h"
#include "resources/QWfieldText.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

// The source is left out, so an open-bank chapter and an import with the same name rank as equal.
// An empty suffix sorts first: 7, 7A, 8.
bool before(const QWplanEntry& a, const QWplanEntry& b) {
    return a.number != b.number ? a.number < b.number : a.suffix < b.suffix;
}

}  // namespace

void QWchapterPlan::start(const QWqBank& open) {
    entries_.clear();
    for (int p = 0; p < static_cast<int>(open.chapters().size()); ++p)
        add({QWplanEntry::kOpenBank, open.chapters()[static_cast<size_t>(p)].number, open.chapterSuffix(p)});
}

bool QWchapterPlan::has(int number, std::string_view suffix) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const QWplanEntry& e) { return e.number == number && e.suffix == suffix; });
}

bool QWchapterPlan::holdable(int number, std::string_view suffix) {
    return number >= kLowestNumber && number <= kHighestNumber && static_cast<int>(suffix.size()) <= kSuffixLimit &&
           suffix.find(' ') == std::string_view::npos;
}

bool QWchapterPlan::takesAsItIs(const QWplanEntry& entry) const {
    return holdable(entry.number, entry.suffix) && !has(entry.number, entry.suffix);
}

int QWchapterPlan::proposedNumber() const {
    if (entries_.empty()) return kLowestNumber;
    // Looks between neighbours only: 1, 2, 2A, 5 gives 3, while 4, 5 gives 6 because the space
    // below the first entry is not considered. The result is not capped at kHighestNumber; check
    // applies that bound.
    for (size_t i = 0; i + 1 < entries_.size(); ++i)
        if (entries_[i + 1].number > entries_[i].number + 1) return entries_[i].number + 1;
    return entries_.back().number + 1;
}

int QWchapterPlan::add(const QWplanEntry& entry) {
    auto at = std::upper_bound(entries_.begin(), entries_.end(), entry, before);
    return static_cast<int>(entries_.insert(at, entry) - entries_.begin());
}

bool QWchapterPlan::remove(const QWplanEntry& entry) {
    // Equality includes the source, so an import is not confused with an open-bank entry of the
    // same number and suffix.
    auto at = std::find(entries_.begin(), entries_.end(), entry);
    if (at == entries_.end()) return false;
    entries_.erase(at);
    return true;
}

QWplanCheck QWchapterPlan::check(const std::string& numberText, const std::string& suffixText,
                                 QWplanEntry& entry) const {
    QWplanCheck c;
    // The selection starts at the limit, so for "1234" with a limit of 3 it begins at the surplus
    // "4".
    auto tooLong = [&](const std::string& text, int limit, QWplanCheck::Field field) {
        c.message = kMsgFieldTooLong;
        c.params = {std::to_string(text.size()), std::to_string(limit), "", ""};
        c.field = field;
        c.selectFirst = limit;
        c.selectLast = 256;
        return c;
    };
    if (static_cast<int>(numberText.size()) > kNumberLimit)
        return tooLong(numberText, kNumberLimit, QWplanCheck::Field::Number);
    std::string digits = numberText;
    int16_t number = 0;
    if (!parseShort(digits, number) || number < kLowestNumber || number > kHighestNumber) {
        c.message = kMsgValueOutOfRange;
        c.params = {std::to_string(kLowestNumber), std::to_string(kHighestNumber), numberText, ""};
        c.selectLast = 99;
        return c;
    }
    if (static_cast<int>(suffixText.size()) > kSuffixLimit)
        return tooLong(suffixText, kSuffixLimit, QWplanCheck::Field::Suffix);
    if (suffixText.find(' ') != std::string::npos) {
        c.message = kMsgSpaceInSuffix;
        c.field = QWplanCheck::Field::Suffix;
        c.selectLast = 256;
        return c;
    }
    // A clash leaves message at 0, so callers must test good() or clash, not message alone. The
    // entry stays unchanged here.
    if (has(number, suffixText)) {
        c.clash = true;
        return c;
    }
    entry.number = number;
    entry.suffix = suffixText;
    return c;
}

std::string QWchapterPlan::sourceLine(const QWqBank& source, int position, bool planned) {
    const QWchapterEntry& c = source.chapters()[static_cast<size_t>(position)];
    std::string line = planned ? "->" : "   ";
    line += c.displayName;
    const std::string_view title = c.record.title.view();
    if (!title.empty()) line += ", " + std::string(title);
    return line;
}

std::string QWchapterPlan::destinationLine(const QWqBank& source, const QWplanEntry& entry, bool chosen) {
    // Needs an entry that came from the source bank: kOpenBank is -1 and is no valid index. The
    // padding goes by the source's number, two spaces for 7, one for 42, none for 100.
    const QWchapterEntry& c = source.chapters()[static_cast<size_t>(entry.source)];
    std::string line = c.number < 10 ? "  " : c.number < 100 ? " " : "";
    line += c.displayName;
    if (chosen) {
        char name[10] = {};
        QWqBank::formatChapterName(name, entry.number, entry.suffix);
        line += std::string(QWgetString(kStrAsChapter)) + name + ")";
    }
    return line;
}

std::string QWchapterPlan::totalsText(int chapters, int64_t questions) {
    return std::to_string(chapters) + "/" + std::to_string(questions);
}
