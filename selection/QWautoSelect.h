// Automatic selection without its windows: what each chapter has available
// by question type, the fixed pseudo-random order the chosen chapters are
// processed in, the check of the number requested, and the two passes over
// the chapters (count the candidates, then draw each chapter's share of the
// request at random into the current section).  The two Auto Select dialogs
// and the developers' tool run the same steps.
//
// A chapter's candidates are its unselected questions of a chosen type, key
// word and difficulty; the questions tied to one strongly linked figure are
// one candidate (drawn once, added whole) but each counts in the count pass.
// Every total is 32-bit: a bank of 250 full chapters holds 100000 questions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bank/QWbankRecords.h"

class QWqBank;
class QWtest;

// One chapter: its list position and what it has available per type.
struct QWautoRow {
    int16_t chapter = 0;
    std::array<int16_t, kQuestionTypes> counts{};
    int32_t total() const;
    bool operator==(const QWautoRow&) const = default;
};

// The choices of the criteria step, kept while the user goes back to the
// chapters and returns.
struct QWautoCriteria {
    static constexpr int kRequestedLimit = 5;  // characters of the number requested
    enum Difficulty : uint8_t { kAny = 0, kAtLeast = 1, kExactly = 2, kAtMost = 3 };

    std::string requested;  // as typed
    bool useHardLinked = true;
    uint8_t difficultyMode = kAny;
    uint8_t difficultyIndex = 0;  // in the bank's list; the level is index + 1
    uint32_t typeMask = 0xFF;
    int16_t keyWordItems = -1;  // items chosen, -1 all
    uint64_t keyWordSet = 0;    // bit k: list item k (0 "no key word", k the bank's key word k)
};

// Per-type totals of a chapter set: entry t + 1 for type t, entry 0 their sum.
using QWtypeTotals = std::array<int32_t, kQuestionTypes + 1>;

// The rows of every chapter of the bank in list order, and the sum of all
// (out).  A record whose chapter is gone or whose type is outside 0-7 is
// passed over; a count never goes below 0.  The bank's current chapter is
// loaded again at the end.
std::vector<QWautoRow> QWautoRows(QWtest& test, bool useHardLinked, int32_t& total);
// A chapter step line: display name, question count, available total, the
// eight available counts and the title, laid out by string 395.
std::string QWautoRowLine(const QWqBank& bank, const QWautoRow& row);
QWtypeTotals QWautoTypeTotals(const std::vector<QWautoRow>& rows);

// The row's key: the sequence seeded from its counts and position, then
// drawn once.
int32_t QWautoRowKey(const QWautoRow& row);
// Descending by key (an exchange over every pair; a key moves with its row).
void QWautoOrderRows(std::vector<QWautoRow>& rows);

// Checks the number as typed: 0 and the number, or the message that refuses
// it (408 not a number or too long, 407 zero, 402 above the room left).
int QWautoCheckRequested(std::string_view text, int inUse, int32_t& requested);

// What the passes report as they go (the developers' tool prints it).
class QWautoObserver {
public:
    virtual ~QWautoObserver() = default;
    virtual void counted(int /*chapter*/, int32_t /*count*/) {}
    // Candidate entries: a question position, or -f for figure f's group.
    virtual void candidates(int /*chapter*/, const std::vector<int16_t>& /*entries*/) {}
    // The chapter's share of the request (before it is cut to the entries).
    virtual void share(int /*chapter*/, int32_t /*share*/, int /*entries*/) {}
    virtual void drawn(int32_t /*draw*/, int /*entry*/) {}
    // A question, or a figure's group with the numbers it added; a refusal
    // names the question number or -figure.
    virtual void picked(int /*number*/) {}
    virtual void groupPicked(int /*figure*/, const std::vector<int>& /*numbers*/) {}
    virtual void refused(int /*numberOrFigure*/) {}
};

class QWautoPicker {
public:
    // rows: the chosen chapters in processing order.
    QWautoPicker(QWtest& test, const QWautoCriteria& criteria, std::vector<QWautoRow> rows);
    void setObserver(QWautoObserver* observer) { observer_ = observer; }

    // The count pass: each chapter's candidates (per chapter position) and
    // their total.  The current chapter is loaded again at the end.
    int32_t countPass(uint32_t ticks);
    int32_t chapterCount(int chapter) const;
    // The pick pass after a count pass: requested questions are drawn into
    // the current section; how many were added.  The chapter that was
    // current is left loaded only through the caller's own move.
    int pickPass(int32_t requested, uint32_t ticks);

    // The loaded chapter's candidate entries (one per strongly linked
    // group), and how many questions they stand for.
    std::vector<int16_t> candidates(int32_t* questions = nullptr) const;

private:
    bool isCandidate(int position) const;
    // The strongly linked figure a question is tied to, 0 none.
    int strongFigure(int position) const;

    QWtest& test_;
    QWqBank& bank_;
    QWautoCriteria criteria_;
    std::vector<QWautoRow> rows_;
    std::array<int32_t, kMaxChapters> counts_{};
    int32_t total_ = 0;
    QWautoObserver* observer_ = nullptr;
};
