// The search of a node against a plain bisection over ixCompareEntry, on
// random nodes: dense, sparse and clustered keys, keys shared by several
// records and segments, entries alike, other key numbers on either side,
// short keys, both kinds of entry and both byte orders.
#include "bank/index/ixTree.h"
#include "tests/bank/index/ixTestHelpers.h"

#include <algorithm>
#include <limits>
#include <random>
#include <tuple>

using namespace ixtest;

namespace {

// One entry of a node as the test makes it; a short key has 2 bytes.
struct Item {
    int keyNumber = 2;
    bool shortKey = false;
    int32_t key = 0;
    int32_t record = 0;
    uint8_t segment = 0x80;
    int data = 0;

    // The engine's order: key number, then a short key before any whole
    // one, then key, record number and sequence.
    auto rank() const { return std::make_tuple(keyNumber, !shortKey, shortKey ? 0 : key, record, segment & 0x7f); }
};

// The bisection the node search must agree with, index and comparisons.
struct Answer {
    int index;
    int full;
    int keyOnly;
    bool operator==(const Answer&) const = default;
};
Answer bisection(ixFile* f, const ixNode& node, const ixSearch& s) {
    if (node.count == 0) return {0, 1, 1};
    const ixEntryKind kind = ixEntryKindOfLevel(node.level);
    int lo = 0, hi = node.count - 1, probe = hi, result = node.count;
    int full = -1, keyOnly = -1;
    for (;;) {
        const int r = ixCompareEntry(f, ixEntryAt(node, probe), kind, s);
        if (r < 0) {
            lo = probe + 1;
            if (probe == hi) {
                result = probe + 1;
                break;
            }
        } else {
            full = r;
            keyOnly = f->core->lastKeyOnly;
            if (r == 0 || probe == lo) {
                result = probe;
                break;
            }
            hi = probe - 1;
        }
        probe = (lo + hi) / 2;
    }
    if (result == node.count) full = keyOnly = -1;
    return {result, full, keyOnly};
}

class SearchTest : public IndexTest {
protected:
    // A node of the items, in the engine's order, at the level given.
    ixNode nodeOf(std::vector<Item> items, int level, bool big) {
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.rank() < b.rank(); });
        ixNode node;
        node.level = int16_t(level);
        uint8_t leaf[256], entry[256];
        for (const Item& it : items) {
            uint8_t key[4];
            ixPut32(key, it.key, big);
            const int keyLength = it.shortKey ? 2 : 4;
            const std::vector<uint8_t> data(size_t(it.data), uint8_t(it.record));
            const int size = ixBuildLeafEntry(leaf, it.keyNumber, key, keyLength, it.record, it.segment, data.data(),
                                              it.data, big);
            if (level > 0) ixBuildSeparator(entry, leaf, keyLength, it.record + 1000, big);
            const uint8_t* e = level > 0 ? entry : leaf;
            if (node.usedBytes() + (level > 0 ? keyLength + 11 : size) > kIxEntryArea) break;
            ixInsertEntryAt(node, node.count, e);
        }
        return node;
    }

    // Searches for positions near the node's entries and anywhere else,
    // with the node's entry starts kept both ways: one size (where the
    // entries have it) and a table.
    void searchAround(const ixNode& built, const std::vector<Item>& items, std::mt19937& rng) {
        ixNode table = built, oneSize = built;
        ixNodeOffsets(table);
        const int size = built.count > 0 ? ixEntrySize(built.entries) : 0;
        oneSize.offsetsFor = -1;
        ixNodeTakeOneSize(oneSize, size);
        const bool big = f.core->header.bigEndian;
        for (int t = 0; t < 60; ++t) {
            Item at = items[rng() % items.size()];
            switch (rng() % 6) {
                case 0: at.key = int32_t(uint32_t(at.key) + rng() % 5 - 2); break;  // wraps at the ends
                case 1: at.key = int32_t(rng()); break;
                case 2: at.record += int32_t(rng() % 3) - 1; break;
                case 3: at.segment = uint8_t(rng() % 4); break;
                case 4: at.keyNumber += int(rng() % 3) - 1; break;
                default: break;
            }
            if (at.keyNumber < 2) at.keyNumber = 2;
            if (at.keyNumber > 5) at.keyNumber = 5;
            uint8_t key[4];
            ixPut32(key, at.key, big);
            ixSearch s;
            s.keyNumber = at.keyNumber;
            s.key = key;
            s.keyLength = 4;
            s.record = at.record;
            s.segment = at.segment;
            const Answer want = bisection(&f, built, s);
            for (const ixNode* node : {&table, &oneSize}) {
                const int index = ixSearchNode(&f, *node, s);
                const Answer got{index, f.core->lastFull, f.core->lastKeyOnly};
                ASSERT_EQ(got, want) << "key number " << at.keyNumber << " key " << at.key << " record " << at.record
                                     << " segment " << int(at.segment) << " in a node of " << built.count
                                     << (node == &oneSize ? " of one size" : " with a table") << ", level "
                                     << built.level;
            }
        }
    }

    // Random nodes of each layout, at both levels.
    void searchRandomNodes(std::mt19937& rng) {
        for (int round = 0; round < 400; ++round) {
            const int layout = round % 7;
            const int n = 1 + int(rng() % 140);
            const int data = int(rng() % 3) * 4;
            std::vector<Item> items;
            int32_t next = int32_t(rng() % 2000) - 1000;
            for (int i = 0; i < n; ++i) {
                Item it;
                it.record = int32_t(rng() % 100000);
                it.data = data;
                switch (layout) {
                    case 0: it.key = next++; break;                                        // dense
                    case 1: it.key = int32_t(rng()); break;                                // sparse, the whole range
                    case 2: it.key = int32_t(rng() % 4) * 1000000 + int32_t(rng() % 40);  // clustered
                        break;
                    case 3:  // one key under several records and segments
                        it.key = next + int32_t(rng() % 4);
                        it.record = int32_t(rng() % 6);
                        it.segment = uint8_t(rng() % 3 | (rng() % 2 ? 0x80 : 0));
                        break;
                    case 4:  // other key numbers on either side
                        it.key = next++;
                        it.keyNumber = 2 + int(rng() % 3);
                        break;
                    case 5:  // short keys among whole ones, and sizes that differ
                        it.key = next++;
                        it.shortKey = rng() % 4 == 0;
                        it.data = int(rng() % 3);
                        break;
                    default:  // the ends of the range
                        it.key = rng() % 2 ? std::numeric_limits<int32_t>::min() + int32_t(rng() % 8)
                                           : std::numeric_limits<int32_t>::max() - int32_t(rng() % 8);
                        break;
                }
                items.push_back(it);
            }
            // Entries alike now and then, which the bisection stops on as it may.
            if (round % 5 == 0) items.push_back(items[rng() % items.size()]);
            for (int level : {0, 1}) {
                const ixNode node = nodeOf(items, level, f.core->header.bigEndian);
                searchAround(node, items, rng);
                if (HasFatalFailure()) return;
            }
        }
    }
};

TEST_F(SearchTest, TheNodeSearchAgreesWithABisectionInBigEndianFiles) {
    create(kIntKeys, kIxBigEndian);
    std::mt19937 rng(38);
    searchRandomNodes(rng);
}

TEST_F(SearchTest, TheNodeSearchAgreesWithABisectionInLittleEndianFiles) {
    create(kIntKeys, kIxLittleEndian);
    std::mt19937 rng(83);
    searchRandomNodes(rng);
}

}  // namespace
