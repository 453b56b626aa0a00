/*
 * Holds QWrandom to fixed draws, so that orders made from a stored seed come out the same again.
 * The generator keeps one state behind static calls, so a test seeds it before it draws or reads
 * that state. The table checks raw draws, and shuffled turns such draws into an order for the last
 * test to compare.
 */
#include "content/QWrandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct DrawCase {
    int32_t seed;
    std::vector<int32_t> draws;
};

class RandomDraws : public ::testing::TestWithParam<DrawCase> {};

TEST_P(RandomDraws, FollowTheSequence) {
    const DrawCase& c = GetParam();
    QWrandom::seed(c.seed);
    for (size_t i = 0; i < c.draws.size(); ++i) EXPECT_EQ(QWrandom::next(), c.draws[i]) << "draw " << i;
}

// Worked out from x = x * 1103515245 + 12345 (mod 2^32), draw = (x >> 16) & 0x7FFF.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomDraws,
                         ::testing::Values(DrawCase{1, {16838, 5758, 10113, 17515}},
                                           DrawCase{0, {0, 21468, 9988, 22117}},
                                           DrawCase{-32768, {22729, 1703, 18601, 5852}},
                                           DrawCase{12345, {21468, 9988, 22117, 3498}}));

// 0x8000 as a signed 16-bit value is -32768 and widens to 0xFFFF8000; widened without its sign it
// would be 0x00008000 and start another sequence.
TEST(Random, StoredSeedsWidenWithTheirSign) {
    QWrandom::seedStored(static_cast<int16_t>(0x8000));
    EXPECT_EQ(QWrandom::state(), 0xFFFF8000u);
    QWrandom::seedStored(0x7FFF);
    EXPECT_EQ(QWrandom::state(), 0x7FFFu);
}

TEST(Random, ReseedingRepeatsTheSequence) {
    QWrandom::seed(777);
    std::vector<int32_t> first;
    for (int i = 0; i < 20; ++i) first.push_back(QWrandom::next());
    QWrandom::seed(777);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(QWrandom::next(), first[static_cast<size_t>(i)]);
}

// The version order shuffle draws from k = n-1 down to 1, j = r * (k+1) / 32768.
std::vector<int> shuffled(int16_t storedSeed, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(i);
    QWrandom::seedStored(storedSeed);
    for (int k = n - 1; k >= 1; --k) {
        // With seed 1 and n = 3, 16838 * 3 / 32768 gives j = 1, making 0 2 1; then 5758 * 2 /
        // 32768 gives 0, making 2 0 1.
        int j = QWrandom::next() * (k + 1) / QWrandom::kRange;
        if (j < k) std::swap(out[static_cast<size_t>(j)], out[static_cast<size_t>(k)]);
    }
    return out;
}

TEST(Random, ReplaysTheStoredVersionOrders) {
    EXPECT_EQ(shuffled(1, 3), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(shuffled(1, 5), (std::vector<int>{4, 1, 3, 0, 2}));
    EXPECT_EQ(shuffled(static_cast<int16_t>(0x8000), 4), (std::vector<int>{3, 1, 0, 2}));
}

}  // namespace
