#include "bank/QWrenumberTable.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

struct Chapter {
    bool present[kRenumberEntries] = {};
    Chapter(std::initializer_list<int> numbers) {
        for (int n : numbers) present[n] = true;
    }
};

std::vector<std::pair<int, int>> movesOf(const QWrenumberPlan& p) {
    std::vector<std::pair<int, int>> v;
    for (const QWrenumberMove& m : p.moves) v.emplace_back(m.from, m.to);
    return v;
}

TEST(RenumberPlan, ShiftingUpWalksFromTheTop) {
    Chapter c{1, 2, 3};
    QWrenumberTable t;
    t[1] = 5, t[2] = 6, t[3] = 7;
    QWrenumberPlan p = QWplanRenumber(1, 400, t, c.present);
    ASSERT_TRUE(p.ok());
    EXPECT_FALSE(p.twoPhase);
    EXPECT_EQ(movesOf(p), (std::vector<std::pair<int, int>>{{3, 7}, {2, 6}, {1, 5}}));
}

TEST(RenumberPlan, ClosingGapsWalksFromTheBottomAndSkipsUnchanged) {
    Chapter c{1, 3, 7};
    QWrenumberTable t;
    t[1] = 1, t[3] = 2, t[7] = 3;
    QWrenumberPlan p = QWplanRenumber(1, 400, t, c.present);
    ASSERT_TRUE(p.ok());
    EXPECT_FALSE(p.twoPhase);
    EXPECT_EQ(movesOf(p), (std::vector<std::pair<int, int>>{{3, 2}, {7, 3}}));
}

TEST(RenumberPlan, ShiftOntoItselfIsOrderPreserving) {
    // 1-4 to 2-5 overlaps itself but the downward walk frees each target first.
    Chapter c{1, 2, 3, 4};
    QWrenumberTable t;
    for (int n = 1; n <= 4; ++n) t[n] = static_cast<int16_t>(n + 1);
    QWrenumberPlan p = QWplanRenumber(1, 4, t, c.present);
    ASSERT_TRUE(p.ok());
    EXPECT_FALSE(p.twoPhase);
    EXPECT_EQ(p.moves.front().from, 4);
}

TEST(RenumberPlan, SwapsAndRotationsNeedTwoPhases) {
    Chapter c{1, 2, 3};
    QWrenumberTable swap;
    swap[1] = 2, swap[2] = 1;
    QWrenumberPlan p = QWplanRenumber(1, 400, swap, c.present);
    ASSERT_TRUE(p.ok());
    EXPECT_TRUE(p.twoPhase);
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
    t[1] = 7;     // no question 1
    t[2] = -4;    // below 1
    t[3] = 3;     // its own number
    t[5] = 2;     // outside first-last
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
    for (int n = 1; n <= 400; ++n) reverse[n] = static_cast<int16_t>(401 - n);
    QWrenumberPlan p = QWplanRenumber(1, 400, reverse, full.present);
    ASSERT_TRUE(p.ok());
    EXPECT_TRUE(p.twoPhase);
    EXPECT_EQ(p.moves.size(), 400u);
}

}  // namespace
