/*
 * Plans a renumbering without touching any record. It gathers the moves the table asks for,
 * refuses targets that are out of range, used twice or held by a question that stays, and then
 * orders the rest. A trial run of that order decides whether the moves can be made directly or
 * need temporary numbers.
 */
#include "bank/QWrenumberTable.h"

#include <algorithm>

QWrenumberPlan QWplanRenumber(int first, int last, const QWrenumberTable& table,
                              const bool (&present)[kRenumberEntries]) {
    QWrenumberPlan plan;
    first = std::max(first, 1);
    last = std::min(last, kHighestQuestion);
    if (first > last) return plan;

    bool movesAway[kRenumberEntries] = {};
    int takenBy[kRenumberEntries] = {};
    std::vector<QWrenumberMove> upward;
    for (int n = first; n <= last; ++n) {
        int to = table[n];
        if (to < 1 || to == n || !present[n]) continue;
        if (to > kHighestQuestion) {
            plan.check = QWrenumberCheck::TargetOutOfRange;
            plan.badNumber = n;
            return plan;
        }
        if (takenBy[to] != 0) {
            plan.check = QWrenumberCheck::TargetTwice;
            plan.badNumber = n;
            return plan;
        }
        takenBy[to] = n;
        movesAway[n] = true;
        upward.push_back({n, to});
    }
    // Needs the finished movesAway: with 1 to 2 and 2 to 3, question 2 holds a target but leaves
    // it.
    for (const QWrenumberMove& m : upward) {
        if (present[m.to] && !movesAway[m.to]) {
            plan.check = QWrenumberCheck::TargetHeld;
            plan.badNumber = m.from;
            return plan;
        }
    }

    plan.moves = std::move(upward);
    // For 1 to 2 and 2 to 3, the reversed order moves 2 first, which frees its number for 1.
    if (table[first] > first) std::reverse(plan.moves.begin(), plan.moves.end());

    // A swap of 1 and 2 finds its first target occupied in either order, so it sets twoPhase.
    bool occupied[kRenumberEntries];
    std::copy(std::begin(present), std::end(present), occupied);
    for (const QWrenumberMove& m : plan.moves) {
        if (occupied[m.to]) {
            plan.twoPhase = true;
            break;
        }
        occupied[m.from] = false;
        occupied[m.to] = true;
    }
    return plan;
}
