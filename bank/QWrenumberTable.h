// The renumbering of a chapter's questions: for each question number 1-400
// the number it is to carry, 0 when it keeps its own.  Built by the renumber
// dialog, applied by the bank store and the open test.
//
// A table is checked and planned before anything moves, so that a
// renumbering either happens whole or not at all: every target lies in
// 1-400, no two questions go to one number, and no question goes to a number
// that a question staying where it is holds.  A table that is not
// order-preserving (a swap, a rotation) cannot be walked in one direction
// without landing on a number still in use; it is moved in two phases through
// temporary numbers above 400.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kRenumberEntries = 401;
constexpr int kHighestQuestion = 400;

struct QWrenumberTable {
    // Entry n for question n; entry 0 is never read.
    int16_t newNumber[kRenumberEntries] = {};

    int16_t& operator[](int n) { return newNumber[n]; }
    int16_t operator[](int n) const { return newNumber[n]; }
};

enum class QWrenumberCheck {
    Ok,
    TargetOutOfRange,  // a target above 400
    TargetTwice,       // two questions go to one number
    TargetHeld,        // a target is held by a question that does not move
};

struct QWrenumberMove {
    int from = 0;
    int to = 0;
};

struct QWrenumberPlan {
    QWrenumberCheck check = QWrenumberCheck::Ok;
    int badNumber = 0;  // the question whose entry failed the check
    // The moves in walk order: from last down to first when the first
    // question's new number is greater than its own, else upwards.  Entries
    // below 1, equal to their own number or of absent questions move nothing.
    std::vector<QWrenumberMove> moves;
    // The walk would land on a number still in use: every question goes to a
    // temporary number first, then to its target.
    bool twoPhase = false;

    bool ok() const { return check == QWrenumberCheck::Ok; }
};

// Plans the renumbering of questions first-last (kept within 1-400).
// present[n] tells whether question n exists.
QWrenumberPlan QWplanRenumber(int first, int last, const QWrenumberTable& table,
                              const bool (&present)[kRenumberEntries]);
