/*
 * Checks the plan for renumbering a chapter's questions: its moves, their order, whether two
 * phases are needed and why a table is refused. A test marks which numbers are present, fills a
 * table indexed by old number with new ones, and passes both to QWplanRenumber with a first and
 * last number. The returned plan is compared and never carried out, so order and the two-phase
 * flag are what show that no question would be overwritten.
 */
#include "bank/QWrenumberTable.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

struct Chapter {
    bool present[kRenumberEntries] = {};
    // Each number is used directly as an index, so it must lie below kRenumberEntries. An empty
    // list, as in Chapter full{}, leaves all flags false.
    Chapter(std::initializer_list<int> numbers) {
        for (int n : numbers) present[n] = true;
    }
};

std::vector<std::pair<int, int>> movesOf(const QWrenumberPlan& p) {
    std::vector<std::pair<int, int>> v;
    for (const QWrenumberMove& m : p.moves) v.emplace_back(m.from, m.to);
    return v;
}

TEST(RenumberPlan, OrderPreservingTablesWalkOneWay) {
    using Moves = std::vector<std::pair<int, int>>;
    const struct {
        const char* what;
        Chapter chapter;
        std::initializer_list<std::pair<int, int>> entries;
        Moves moves;
    } cases[] = {
        // Shifting up walks from the top, so that 3 is out of the way first.
        {"shift up", {1, 2, 3}, {{1, 5}, {2, 6}, {3, 7}}, {{3, 7}, {2, 6}, {1, 5}}},
        // Closing gaps walks from the bottom and skips what keeps its number.
        {"close gaps", {1, 3, 7}, {{1, 1}, {3, 2}, {7, 3}}, {{3, 2}, {7, 3}}},
        {"onto itself", {1, 2, 3, 4}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}}, {{4, 5}, {3, 4}, {2, 3}, {1, 2}}},
    };
    for (const auto& c : cases) {
        QWrenumberTable t;
        for (auto [from, to] : c.entries) t[from] = static_cast<int16_t>(to);
        QWrenumberPlan p = QWplanRenumber(1, 400, t, c.chapter.present);
        ASSERT_TRUE(p.ok()) << c.what;
        EXPECT_FALSE(p.twoPhase) << c.what;
        // The vectors are compared in order: the right moves in the wrong sequence fail, since
        // moving 1 to 2 before 2 to 3 would land on a question still there.
        EXPECT_EQ(movesOf(p), c.moves) << c.what;
    }
}

TEST(RenumberPlan, SwapsAndRotationsNeedTwoPhases) {
    Chapter c{1, 2, 3};
    QWrenumberTable swap;
    // Each question wants the number the other holds, so neither can move first.
    swap[1] = 2, swap[2] = 1;
    QWrenumberPlan p = QWplanRenumber(1, 400, swap, c.present);
    ASSERT_TRUE(p.ok());
    EXPECT_TRUE(p.twoPhase);
    // One move per question is listed, even though carrying it out takes two phases.
    EXPECT_EQ(p.moves.size(), 2u);

    QWrenumberTable rotate;
    rotate[1] = 3, rotate[2] = 1, rotate[3] = 2;
    p = QWplanRenumber(1, 400, rotate, c.present);
    ASSERT_TRUE(p.ok());
    EXPECT_TRUE(p.twoPhase);
}

TEST(RenumberPlan, RefusedTables) {
    Chapter c{1, 2, 3, 9};
    const struct {
        const char* what;
        std::initializer_list<std::pair<int, int>> entries;
        QWrenumberCheck check;
        // The old number to be reported, not the target: when 1 and 3 both go to 5, the later one,
        // 3, is named.
        int bad;
    } cases[] = {
        {"beyond 400", {{2, 401}}, QWrenumberCheck::TargetOutOfRange, 2},
        {"two to one number", {{1, 5}, {3, 5}}, QWrenumberCheck::TargetTwice, 3},
        {"onto a question that stays", {{2, 9}}, QWrenumberCheck::TargetHeld, 2},
        {"onto one that stays in the range", {{1, 2}}, QWrenumberCheck::TargetHeld, 1},
    };
    for (const auto& k : cases) {
        QWrenumberTable t;
        for (auto [from, to] : k.entries) t[from] = static_cast<int16_t>(to);
        QWrenumberPlan p = QWplanRenumber(1, 400, t, c.present);
        EXPECT_EQ(p.check, k.check) << k.what;
        EXPECT_EQ(p.badNumber, k.bad) << k.what;
        EXPECT_TRUE(p.moves.empty()) << k.what;
    }
}

TEST(RenumberPlan, IgnoresWhatMovesNothing) {
    Chapter c{2, 3};
    QWrenumberTable t;
    t[1] = 7;   // no question 1
    t[2] = -4;  // below 1
    t[3] = 3;   // its own number
    t[5] = 2;   // outside first-last
    QWrenumberPlan p = QWplanRenumber(1, 4, t, c.present);
    EXPECT_TRUE(p.ok());
    EXPECT_TRUE(p.moves.empty());
    p = QWplanRenumber(-20, 9000, QWrenumberTable{}, c.present);
    EXPECT_TRUE(p.ok()) << "bounds are kept within 1-400";
}

TEST(RenumberPlan, AFullChapterInBothDirections) {
    Chapter full{};
    for (int n = 1; n <= 400; ++n) full.present[n] = true;
    QWrenumberTable reverse;
    // 1 pairs with 400 and 200 with 201. As 401 is odd, no number maps to itself, and all 400
    // questions must move.
    for (int n = 1; n <= 400; ++n) reverse[n] = static_cast<int16_t>(401 - n);
    QWrenumberPlan p = QWplanRenumber(1, 400, reverse, full.present);
    ASSERT_TRUE(p.ok());
    EXPECT_TRUE(p.twoPhase);
    EXPECT_EQ(p.moves.size(), 400u);
}

}  // namespace
