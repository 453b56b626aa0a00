#include "selection/QWversionOrder.h"

#include <gtest/gtest.h>

#include <vector>

#include "content/QWrandom.h"

namespace {

// A record of chapter position `chapter`, number `number`, linked figure.
QWselectionRecord rec(int chapter, int number, int figure = 0, bool keep = false, int section = 0) {
    QWselectionRecord r;
    r.number = static_cast<int16_t>(number);
    r.chapterId = static_cast<int16_t>(100 + chapter);
    r.chapterPosition = static_cast<int16_t>(chapter);
    r.section = static_cast<uint8_t>(section);
    r.figure = static_cast<uint8_t>(figure);
    r.keepOrder = keep ? 1 : 0;
    return r;
}

// The printed order of all records (one section), from a stored seed for
// kind 0.
std::vector<int> order(const std::vector<QWselectionRecord>& records, int kind, int start, int16_t seed = 1) {
    int16_t out[kMaxSelections];
    int n = QWcollectSection(records.data(), static_cast<int>(records.size()), 0, kMaxSelections, out);
    QWrandom::seedStored(seed);
    QWorderCollected(records.data(), out, n, kind, start);
    return std::vector<int>(out, out + n);
}

std::vector<QWselectionRecord> plain(int n) {
    std::vector<QWselectionRecord> r;
    for (int i = 0; i < n; ++i) r.push_back(rec(0, i + 1));
    return r;
}

struct OrderCase {
    const char* name;
    std::vector<QWselectionRecord> records;
    int kind;
    int start;
    int16_t seed;
    std::vector<int> expected;
};

class VersionOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VersionOrder, PrintsInTheStoredOrder) {
    const OrderCase& c = GetParam();
    EXPECT_EQ(order(c.records, c.kind, c.start, c.seed), c.expected);
    // The same stored seed gives the same order every time.
    EXPECT_EQ(order(c.records, c.kind, c.start, c.seed), c.expected);
}

const int16_t kSeed8000 = static_cast<int16_t>(0x8000);

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionOrder,
    ::testing::Values(
        // Random from the stored seed.
        OrderCase{"seed1_three", plain(3), kOrderRandom, 1, 1, {2, 0, 1}},
        OrderCase{"seed1_five", plain(5), kOrderRandom, 1, 1, {4, 1, 3, 0, 2}},
        OrderCase{"seed8000_four", plain(4), kOrderRandom, 1, kSeed8000, {3, 1, 0, 2}},
        OrderCase{"random_one", plain(1), kOrderRandom, 1, 1, {0}},
        OrderCase{"random_none", plain(0), kOrderRandom, 1, 1, {}},
        // Random, then rotated: seed 1 with five gives 4 1 3 0 2.
        OrderCase{"random_start3", plain(5), kOrderRandom, 3, 1, {3, 0, 2, 4, 1}},
        // By chapter position, then number (signed), whatever the record order.
        OrderCase{"by_chapter",
                  {rec(2, 1), rec(0, 7), rec(1, 3), rec(0, 2), rec(1, -5)},
                  kOrderByChapter, 1, 0, {3, 1, 4, 2, 0}},
        // As selected, and the rotations.
        OrderCase{"as_selected", plain(5), kOrderAsSelected, 1, 0, {0, 1, 2, 3, 4}},
        OrderCase{"other_kind_as_selected", plain(3), 7, 1, 0, {0, 1, 2}},
        OrderCase{"start2", plain(5), kOrderAsSelected, 2, 0, {1, 2, 3, 4, 0}},
        OrderCase{"start_n_puts_last_first", plain(5), kOrderAsSelected, 5, 0, {4, 0, 1, 2, 3}},
        OrderCase{"start7_of5_wraps_to3", plain(5), kOrderAsSelected, 7, 0, {2, 3, 4, 0, 1}},
        OrderCase{"start10_of5_no_rotation", plain(5), kOrderAsSelected, 10, 0, {0, 1, 2, 3, 4}},
        OrderCase{"start0_no_rotation", plain(3), kOrderAsSelected, 0, 0, {0, 1, 2}},
        OrderCase{"start4_of1", plain(1), kOrderAsSelected, 4, 0, {0}},
        // Link groups gather behind their first member, in their order.
        OrderCase{"group_gathered",
                  {rec(0, 1, 1), rec(0, 2), rec(0, 5, 1), rec(0, 3, 2), rec(0, 4, 1), rec(0, 6, 2)},
                  kOrderAsSelected, 1, 0, {0, 2, 4, 1, 3, 5}},
        // One figure number in two chapters is two groups.
        OrderCase{"groups_by_chapter",
                  {rec(0, 1, 1), rec(1, 1, 1), rec(0, 2), rec(0, 3, 1), rec(1, 2, 1)},
                  kOrderAsSelected, 1, 0, {0, 3, 1, 4, 2}},
        // A figure that keeps question order sorts its group by number.
        OrderCase{"group_keeps_order",
                  {rec(0, 9, 1, true), rec(0, 2), rec(0, 4, 1, true), rec(0, 6, 1, true)},
                  kOrderAsSelected, 1, 0, {2, 3, 0, 1}},
        // Without the flag the group keeps the order it had.
        OrderCase{"group_unsorted",
                  {rec(0, 9, 1), rec(0, 2), rec(0, 4, 1), rec(0, 6, 1)},
                  kOrderAsSelected, 1, 0, {0, 2, 3, 1}},
        // The first record's flag decides.
        OrderCase{"group_first_flag_decides",
                  {rec(0, 9, 1, false), rec(0, 4, 1, true)},
                  kOrderAsSelected, 1, 0, {0, 1}},
        // Rotation comes before the groups: start 3 begins at the second
        // member of figure 1's group, which gathers the first and is sorted.
        OrderCase{"rotate_then_group",
                  {rec(0, 1, 1, true), rec(0, 2), rec(0, 3, 1, true), rec(0, 4)},
                  kOrderAsSelected, 3, 0, {0, 2, 3, 1}},
        // Random with a group that keeps order: seed 1 on five gives
        // 4 1 3 0 2; the group {1, 3} (numbers 2, 4) prints at 1's place, sorted.
        OrderCase{"random_group_sorted",
                  {rec(0, 1), rec(0, 4, 3, true), rec(0, 3), rec(0, 2, 3, true), rec(0, 5)},
                  kOrderRandom, 1, 1, {4, 3, 1, 0, 2}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST(VersionOrder, KindOneDoesNotSortAGroupAgain) {
    // Numbers 5 (figure 1), 1, 3 (figure 1), 2; figure 1 keeps question order.
    std::vector<QWselectionRecord> r = {rec(0, 5, 1, true), rec(0, 1), rec(0, 3, 1, true), rec(0, 2)};
    EXPECT_EQ(order(r, kOrderByChapter, 1), (std::vector<int>{1, 3, 2, 0}));
    // Rotated to begin at number 5, the group keeps 5 before 3.
    EXPECT_EQ(order(r, kOrderByChapter, 4), (std::vector<int>{0, 2, 1, 3}));
    // As selected, the same group is sorted: 3 before 5.
    EXPECT_EQ(order(r, kOrderAsSelected, 4), (std::vector<int>{3, 2, 0, 1}));
}

TEST(VersionOrder, CollectsTheSectionUpToItsCount) {
    std::vector<QWselectionRecord> r = {rec(0, 1, 0, false, 1), rec(0, 2, 0, false, 0), rec(0, 3, 0, false, 1),
                                        rec(0, 4, 0, false, 1), rec(0, 5, 0, false, 1)};
    int16_t out[kMaxSelections];
    ASSERT_EQ(QWcollectSection(r.data(), 5, 1, 3, out), 3);
    EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(QWcollectSection(r.data(), 5, 0, kMaxSelections, out), 1);
    EXPECT_EQ(QWcollectSection(r.data(), 5, 2, kMaxSelections, out), 0);
}

TEST(VersionOrder, NothingIsDrawnForOneOrNoQuestion) {
    for (int n : {0, 1}) {
        QWrandom::seed(1);
        int16_t out[kMaxSelections] = {0};
        QWshuffleOrder(out, n);
        EXPECT_EQ(QWrandom::next(), 16838) << n;
    }
}

TEST(ScrambleSeeds, EachSectionSeedsTheNextFromTheSequence) {
    QWscrambleSeeds seeds(1);
    ASSERT_TRUE(seeds.scrambles());
    seeds.beginSection();
    EXPECT_EQ(QWrandom::state(), 1u);
    // The first section draws once for its choices; the next seed is the
    // second draw of seed 1 (5758) made odd.
    QWrandom::next();
    seeds.endSection();
    EXPECT_EQ(seeds.seed(), 5759);
    seeds.beginSection();
    EXPECT_EQ(QWrandom::state(), 5759u);
    // A section that draws nothing: the first draw of 5759, made odd.
    QWrandom::seed(5759);
    int32_t expected = QWrandom::next() | 1;
    seeds.beginSection();
    seeds.endSection();
    EXPECT_EQ(seeds.seed(), expected);
}

TEST(ScrambleSeeds, ASeedOfZeroDrawsNothing) {
    QWrandom::seed(42);
    QWscrambleSeeds seeds(0);
    EXPECT_FALSE(seeds.scrambles());
    seeds.beginSection();
    seeds.endSection();
    EXPECT_EQ(seeds.seed(), 0);
    EXPECT_EQ(QWrandom::state(), 42u);
}

TEST(ScrambleSeeds, AStoredNegativeSeedIsWidened) {
    QWscrambleSeeds seeds(static_cast<int16_t>(0x8000));
    seeds.beginSection();
    EXPECT_EQ(QWrandom::state(), 0xFFFF8000u);
    seeds.endSection();
    EXPECT_EQ(seeds.seed(), 22729 | 1);
}

}  // namespace
