#include <algorithm>
#include <random>

#include "tests/bank/index/ixTestHelpers.h"

namespace {

// A leaf entry of key number 2 with an empty key and `data` data bytes,
// its bytes telling it apart.
std::vector<uint8_t> leafEntry(int id, int data) {
    std::vector<uint8_t> e(size_t(7 + data));
    e[0] = uint8_t(e.size() - 1);
    e[1] = 2;
    e[2] = 0x80;
    for (size_t i = 3; i < e.size(); ++i) e[i] = uint8_t(id * 31 + int(i));
    return e;
}

// The node's entries as the model says, and its table of entry starts
// against a walk from the first entry.
void expectNode(const ixNode& node, const std::vector<std::vector<uint8_t>>& model, bool tableKept) {
    ASSERT_EQ(node.count, int(model.size()));
    if (tableKept) {
        EXPECT_EQ(node.offsetsFor, node.count) << "the table follows the change";
    }
    int walked[kIxMaxOffsets];
    ixEntryOffsets(node, walked);
    const int16_t* table = ixNodeOffsets(node);
    int at = 0;
    for (size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(table[i], walked[i]) << "entry " << i;
        ASSERT_EQ(table[i], at) << "entry " << i;
        EXPECT_EQ(std::vector<uint8_t>(node.entries + at, node.entries + at + model[i].size()), model[i]);
        at += int(model[i].size());
    }
    EXPECT_EQ(table[model.size()], at);
    EXPECT_EQ(node.usedBytes(), at);
    for (int i = at; i < kIxEntryArea + kIxOverflowRoom; ++i) ASSERT_EQ(node.entries[i], 0) << "byte " << i;
}

// Puts entry e in at index (by offset on even steps, by index on odd ones)
// or takes the entry at index out, in the node and in its model alike.
void changeAt(ixNode& node, std::vector<std::vector<uint8_t>>& model, int step, int index,
              const std::vector<uint8_t>* e) {
    if (e != nullptr) {
        if (step % 2 == 0)
            ixInsertEntry(node, ixEntryOffset(node, index), e->data());
        else
            ixInsertEntryAt(node, index, e->data());
        model.insert(model.begin() + index, *e);
    } else {
        ixRemoveEntry(node, ixEntryOffset(node, index));
        model.erase(model.begin() + index);
    }
}

}  // namespace

// Insertions and removals anywhere in a node keep its table of entry starts
// current, up to the most entries a node may hold.
TEST(EntryTable, FollowsInsertionsAndRemovalsAnywhere) {
    std::mt19937 random(4711);
    ixNode node;
    std::vector<std::vector<uint8_t>> model;
    ixNodeOffsets(node);
    size_t most = 0;
    for (int step = 0; step < 600; ++step) {
        const bool insert = model.empty() || (model.size() < size_t(kIxMaxEntries) && random() % 3 != 0);
        const int index = int(random() % (model.size() + (insert ? 1 : 0)));
        // Small entries, so that the node reaches its most entries.
        const std::vector<uint8_t> e = insert ? leafEntry(step, int(random() % 2)) : std::vector<uint8_t>{};
        changeAt(node, model, step, index, insert ? &e : nullptr);
        ASSERT_NO_FATAL_FAILURE(expectNode(node, model, true)) << "step " << step;
        most = std::max(most, model.size());
    }
    EXPECT_EQ(most, size_t(kIxMaxEntries));
}

// A node whose table is not current gets a whole one when next asked, and
// changes made while it is not current leave it so.
TEST(EntryTable, AStaleTableIsWorkedOutAgain) {
    ixNode node;
    std::vector<std::vector<uint8_t>> model;
    for (int i = 0; i < 5; ++i) {
        model.push_back(leafEntry(i, i * 3));
        ixInsertEntry(node, node.usedBytes(), model.back().data());
    }
    node.offsetsFor = -1;
    const std::vector<uint8_t> e = leafEntry(9, 10);
    ixInsertEntry(node, 0, e.data());
    model.insert(model.begin(), e);
    EXPECT_EQ(node.offsetsFor, -1);
    ASSERT_NO_FATAL_FAILURE(expectNode(node, model, false));
    EXPECT_EQ(node.offsetsFor, node.count);
    ixRemoveEntry(node, ixEntryOffset(node, 3));
    model.erase(model.begin() + 3);
    ASSERT_NO_FATAL_FAILURE(expectNode(node, model, true));
    // An insertion by index works the table out first and keeps it.
    node.offsetsFor = -1;
    const std::vector<uint8_t> last = leafEntry(12, 4);
    ixInsertEntryAt(node, node.count, last.data());
    model.push_back(last);
    ASSERT_NO_FATAL_FAILURE(expectNode(node, model, true));
}

// A table worked out anew is the walk's, whether the entries are all of one
// size or one of them is not (first, inside, last), and whether a data byte
// where an entry of the common size would start happens to hold that size.
TEST(EntryTable, ATableWorkedOutAnewIsTheWalks) {
    struct Layout {
        const char* what;
        std::vector<int> data;  // data bytes of each entry
    } layouts[] = {
        {"one entry", {4}},
        {"all of one size", std::vector<int>(40, 14)},
        {"the most entries", std::vector<int>(size_t(kIxMaxEntries), 0)},
        {"the first longer", {15, 14, 14, 14, 14}},
        {"one inside shorter", {14, 14, 14, 13, 14, 14}},
        {"the last longer", {14, 14, 14, 14, 20}},
        {"two sizes alternating", {14, 7, 14, 7, 14, 7}},
    };
    for (const Layout& layout : layouts) {
        ixNode node;
        std::vector<std::vector<uint8_t>> model;
        for (size_t i = 0; i < layout.data.size(); ++i) {
            std::vector<uint8_t> e = leafEntry(int(i), layout.data[i]);
            // Every data byte holds the common entry's length byte.
            for (size_t b = 7; b < e.size(); ++b) e[b] = uint8_t(7 + 14 - 1);
            model.push_back(e);
            ixInsertEntry(node, node.usedBytes(), e.data());
        }
        node.offsetsFor = -1;
        ASSERT_NO_FATAL_FAILURE(expectNode(node, model, false)) << layout.what;
        EXPECT_EQ(node.offsetsFor, node.count) << layout.what;
    }
}

namespace {

// A node of `count` entries of one size, known without a table.
ixNode oneSizedNode(int count, int data, std::vector<std::vector<uint8_t>>& model) {
    ixNode node;
    for (int i = 0; i < count; ++i) {
        model.push_back(leafEntry(i, data));
        ixInsertEntry(node, node.usedBytes(), model.back().data());
    }
    node.offsetsFor = -1;
    ixNodeTakeOneSize(node, 7 + data);
    return node;
}

}  // namespace

// A node whose entries are known to be of one size finds them without a
// table, and stays so through insertions and removals of that size at
// either end and in the middle: each time its starts are those a table made
// anew gives.
TEST(EntryTable, OneSizeIsKeptThroughChangesOfThatSize) {
    std::vector<std::vector<uint8_t>> model;
    ixNode node = oneSizedNode(20, 14, model);
    ASSERT_TRUE(ixNodeOneSized(node));
    std::mt19937 random(99);
    for (int step = 0; step < 200; ++step) {
        const bool insert = model.size() < 30 && (model.size() < 2 || random() % 2 == 0);
        // The first entry, the last and one inside in turn.
        const int place = step % 3;
        const int end = int(model.size()) - (insert ? 0 : 1);
        const int index = place == 0 ? 0 : place == 1 ? end : int(random() % (model.size() - 1)) + 1;
        const std::vector<uint8_t> e = leafEntry(100 + step, 14);
        changeAt(node, model, step, index, insert ? &e : nullptr);
        ASSERT_TRUE(ixNodeOneSized(node)) << "step " << step;
        EXPECT_EQ(ixNodeKnownSize(node), 21);
        for (int i = 0; i <= node.count; ++i) ASSERT_EQ(ixEntryOffset(node, i), i * 21) << "step " << step;
        // A copy asked for its table gets the walk's, and keeps the size.
        const ixNode tabled = node;
        ASSERT_NO_FATAL_FAILURE(expectNode(tabled, model, false)) << "step " << step;
        EXPECT_EQ(tabled.offsetsFor, tabled.count);
        EXPECT_EQ(ixNodeKnownSize(tabled), 21);
    }
}

// An entry of another size put into a node known to be of one size makes
// its table, at either end and in the middle, and the node is no longer
// taken to be of one size; a table kept through changes says so too.
TEST(EntryTable, AnotherSizeEndsTheOneSize) {
    for (int index : {0, 5, 10}) {
        std::vector<std::vector<uint8_t>> model;
        ixNode node = oneSizedNode(10, 14, model);
        const std::vector<uint8_t> e = leafEntry(50, 9);
        if (index == 5)
            ixInsertEntryAt(node, index, e.data());
        else
            ixInsertEntry(node, ixEntryOffset(node, index), e.data());
        model.insert(model.begin() + index, e);
        EXPECT_FALSE(ixNodeOneSized(node)) << index;
        EXPECT_EQ(ixNodeKnownSize(node), 0) << index;
        ASSERT_NO_FATAL_FAILURE(expectNode(node, model, true)) << index;
        // Taking the other entry out again leaves an unknown size, never a wrong one.
        ixRemoveEntry(node, ixEntryOffset(node, index));
        model.erase(model.begin() + index);
        EXPECT_EQ(ixNodeKnownSize(node), 0) << index;
        ASSERT_NO_FATAL_FAILURE(expectNode(node, model, true)) << index;
    }
    // A table made anew or kept through insertions tells the one size.
    std::vector<std::vector<uint8_t>> model;
    ixNode node;
    ixNodeOffsets(node);
    for (int i = 0; i < 6; ++i) {
        model.push_back(leafEntry(i, 3));
        ixInsertEntryAt(node, i / 2, model.back().data());
        EXPECT_EQ(ixNodeKnownSize(node), 10) << i;
    }
    node.offsetsFor = -1;
    ixNodeOffsets(node);
    EXPECT_EQ(ixNodeKnownSize(node), 10);
}

// A size is taken only where the entry count, the used bytes and the first
// entry agree with it, and only in place of a table that is not current.
TEST(EntryTable, ASizeThatDoesNotFitIsNotTaken) {
    std::vector<std::vector<uint8_t>> model;
    ixNode node = oneSizedNode(8, 14, model);
    node.offsetsFor = -1;
    for (int size : {0, 20, 22, 42}) {
        ixNodeTakeOneSize(node, size);
        EXPECT_FALSE(ixNodeOneSized(node)) << size;
        EXPECT_EQ(ixNodeKnownSize(node), 0) << size;
    }
    ixNodeOffsets(node);
    ixNodeTakeOneSize(node, 21);
    EXPECT_EQ(node.offsetsFor, node.count) << "a current table stays";
}

// The check of a node read from a file tells the size of its entries, or
// that they differ, with the table it makes.
TEST(EntryTable, TheCheckTellsTheOneSize) {
    uint8_t types[22] = {};
    types[2] = kIxKeyLong;
    std::vector<std::vector<uint8_t>> model;
    ixNode node = oneSizedNode(8, 14, model);
    node.offsetsFor = -1;
    ASSERT_TRUE(ixCheckNode(node, types, nullptr));
    EXPECT_EQ(node.offsetsFor, node.count);
    EXPECT_EQ(ixNodeKnownSize(node), 21);
    for (int index : {0, 4, 8}) {
        ixNode mixed = node;
        const std::vector<uint8_t> e = leafEntry(9, 9);
        ixInsertEntryAt(mixed, index, e.data());
        mixed.offsetsFor = -1;
        ASSERT_TRUE(ixCheckNode(mixed, types, nullptr)) << index;
        EXPECT_EQ(mixed.offsetsFor, mixed.count) << index;
        EXPECT_EQ(ixNodeKnownSize(mixed), 0) << index;
    }
}
