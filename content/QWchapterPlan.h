// The plan of a chapter import: which chapters of another bank go into the
// open bank, and under which numbers.  It starts with the open bank's own
// chapters (they hold their numbers) and grows by the planned imports; its
// entries stay sorted by number and then by suffix.  The texts the import
// dialog shows for it, and the checks of a number chosen for a chapter,
// are made here so that every way of planning uses the same rules.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bank/QWbankRecords.h"

class QWqBank;

struct QWplanEntry {
    static constexpr int kOpenBank = -1;
    int source = kOpenBank;  // the source chapter's list position
    int number = 0;
    std::string suffix;      // at most 5 characters
    bool operator==(const QWplanEntry&) const = default;
};

// A number and suffix typed for a chapter, checked: no message when good
// (a clash with a planned chapter is refused silently).
struct QWplanCheck {
    int message = 0;  // 259, 256 or 244
    std::array<std::string, 4> params;
    enum class Field { Number, Suffix } field = Field::Number;
    int selectFirst = 0;  // what the field selects
    int selectLast = 0;
    bool clash = false;
    bool good() const { return message == 0 && !clash; }
};

class QWchapterPlan {
public:
    static constexpr int kMaxEntries = kMaxChapters;
    static constexpr int kNumberLimit = 3;  // characters
    static constexpr int kSuffixLimit = 5;
    static constexpr int kLowestNumber = 1;
    static constexpr int kHighestNumber = kMaxChapterNumber;

    // The open bank's chapters.
    void start(const QWqBank& open);
    const std::vector<QWplanEntry>& entries() const { return entries_; }
    bool full() const { return static_cast<int>(entries_.size()) >= kMaxEntries; }
    bool has(int number, std::string_view suffix) const;
    // Whether a source chapter can go in under its own number and suffix: no
    // planned chapter has them, and they are ones a chapter can hold (a
    // damaged bank's chapter may carry any number).  When not, a number is
    // chosen for it as for a clash.
    bool takesAsItIs(const QWplanEntry& entry) const;
    // Whether a chapter can hold the number and suffix.
    static bool holdable(int number, std::string_view suffix);
    // The number proposed for a chapter that clashes: after the first entry
    // whose successor is more than one higher, that entry's number + 1;
    // otherwise the highest number + 1.
    int proposedNumber() const;
    // Adds in sorted place; the entry's position.
    int add(const QWplanEntry& entry);
    // Removes the entry; false when the plan has none like it.
    bool remove(const QWplanEntry& entry);

    // The texts of the number and suffix fields for a chapter, checked in
    // field order; when good, entry takes them.
    QWplanCheck check(const std::string& numberText, const std::string& suffixText, QWplanEntry& entry) const;

    // A source chapter's line: "->" when planned, else three spaces; its
    // display name; ", " and its title when it has one.
    static std::string sourceLine(const QWqBank& source, int position, bool planned);
    // A planned chapter's line: its source display name right-aligned to
    // three digits; chosen through the duplicate dialog, then " (as
    // chapter ", the name chosen and ")".
    static std::string destinationLine(const QWqBank& source, const QWplanEntry& entry, bool chosen);
    // "C/Q": planned chapters and their questions.
    static std::string totalsText(int chapters, int64_t questions);

private:
    std::vector<QWplanEntry> entries_;
};
