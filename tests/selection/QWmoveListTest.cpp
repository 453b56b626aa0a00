// The move dialogs' editing model: picking a line up, putting it before or
// after the chosen line or back where it was, and the keys that say what
// each line stands for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selection/QWmoveList.h"

namespace {

QWmoveList three() {
    QWmoveList m;
    m.reset({{"a", 0}, {"b", 1}, {"c", 2}});
    return m;
}

std::string texts(const QWmoveList& m) {
    std::string s;
    for (const QWmoveList::Line& l : m.lines()) s += l.text;
    return s;
}

TEST(QWmoveList, MovesPutTheHeldLineBeforeOrAfterTheChosenOne) {
    struct Case {
        int pick, chosen;
        bool after;
        const char* lines;
        std::vector<int> keys;
    } cases[] = {
        {2, 0, true, "acb", {0, 2, 1}},   // the third after the first
        {2, 0, false, "cab", {2, 0, 1}},  // before it
        {0, 1, true, "bca", {1, 2, 0}},   // after the last line left
        {0, -1, false, "bca", {1, 2, 0}}, // nothing chosen: at the end
        {1, 7, false, "acb", {0, 2, 1}},  // past the end: at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        QWmoveList m = three();
        ASSERT_TRUE(m.pickUp(c.pick));
        EXPECT_TRUE(m.holding());
        EXPECT_EQ(m.lines().size(), 2u);
        EXPECT_FALSE(m.changed());
        ASSERT_TRUE(m.moveHeld(c.chosen, c.after));
        EXPECT_FALSE(m.holding());
        EXPECT_TRUE(m.changed());
        EXPECT_EQ(texts(m), c.lines);
        EXPECT_EQ(m.keys(), c.keys);
    }
}

TEST(QWmoveList, PutBackReturnsTheLineAndLeavesChangedAsItWas) {
    QWmoveList m = three();
    ASSERT_TRUE(m.pickUp(1));
    EXPECT_FALSE(m.pickUp(0));  // one line at a time
    EXPECT_EQ(m.held(), (QWmoveList::Line{"b", 1}));
    ASSERT_TRUE(m.restoreHeld());
    EXPECT_EQ(texts(m), "abc");
    EXPECT_FALSE(m.changed());

    // After a move, a line picked up and put back returns to its place.
    ASSERT_TRUE(m.pickUp(2));
    ASSERT_TRUE(m.restoreHeld());
    ASSERT_TRUE(m.pickUp(0));
    ASSERT_TRUE(m.moveHeld(1, true));
    ASSERT_TRUE(m.pickUp(2));
    ASSERT_TRUE(m.restoreHeld());
    EXPECT_EQ(texts(m), "bca");
    EXPECT_TRUE(m.changed());
    EXPECT_FALSE(m.restoreHeld());
    EXPECT_FALSE(m.moveHeld(0, false));
    EXPECT_FALSE(m.pickUp(3));
}

TEST(QWmoveList, TwoLinesOfOneTextKeepTheirOwnKeys) {
    QWmoveList m;
    m.reset({{"same", 0}, {"same", 1}, {"other", 2}});
    ASSERT_TRUE(m.pickUp(1));
    ASSERT_TRUE(m.moveHeld(1, true));
    EXPECT_EQ(m.keys(), (std::vector<int>{0, 2, 1}));
    m.reset({{"x", 5}});
    EXPECT_FALSE(m.changed());
    EXPECT_EQ(m.keys(), std::vector<int>{5});
}

}  // namespace
