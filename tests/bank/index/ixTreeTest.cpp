// The tree: splits of leaves and interior nodes, new roots, the descent's
// shortcut and growth before a split.
#include "bank/index/ixTree.h"
#include "tests/bank/index/ixTestHelpers.h"

#include <algorithm>
#include <random>

using namespace ixtest;

namespace {

class TreeTest : public IndexTest {
protected:
    ixNode nodeOf(const ixImage& image, int32_t n) {
        ixNode node;
        std::string problem;
        EXPECT_TRUE(ixImageNode(image, n, node, &problem)) << problem;
        return node;
    }
    ixImage image() {
        ixImage img;
        std::string problem;
        EXPECT_EQ(ixLoadImage(path, img, &problem), kIxOk) << problem;
        return img;
    }
    // Records of 20 data bytes take 31 bytes each: 32 fill a leaf.
    static constexpr int kEntry = 31;
};

TEST_F(TreeTest, TheFirstSplitMakesNodeOneTheRightLeafAndNodeTwoTheRoot) {
    create();
    int32_t key = 0;
    for (; f.core->header.highWater < 3; ++key) ASSERT_EQ(add(key, dataFor(key, 20)), kIxOk);
    ASSERT_EQ(ixClose(&f), kIxOk);
    ixImage img = image();
    EXPECT_EQ(img.header.levels, 2);
    EXPECT_EQ(img.header.root, 2);
    ixNode root = nodeOf(img, 2), left = nodeOf(img, 0), right = nodeOf(img, 1);
    EXPECT_EQ(root.level, 1);
    EXPECT_EQ(root.leftChild, 0);
    ASSERT_EQ(root.count, 1);
    EXPECT_EQ(ixEntryChild(root.entries, true), 1);
    // The rightmost leaf kept all that fits and passed on only the overflow.
    EXPECT_EQ(left.count, 1006 / kEntry);
    EXPECT_EQ(right.count, 1);
    EXPECT_LT(left.freeBytes, kEntry);
    EXPECT_EQ(left.next, 1);
    EXPECT_EQ(right.prev, 0);
    EXPECT_EQ(right.next, -1);
    // The separator is the left leaf's last entry.
    EXPECT_EQ(ixGet32(ixEntryKey(root.entries), true), 1006 / kEntry - 1);
    closeAndVerify();
}

// A separator outlives the record it was copied from: an add of that key
// under a greater record number belongs right of it, in the next leaf,
// though the add's find of the key stops at the end of the leaf before.
TEST_F(TreeTest, AnAddGoesWhereTheSeparatorsLeadNotWhereItsFindStopped) {
    create();
    const int32_t last = 1006 / kEntry - 1;  // the left leaf's last key, and the separator's
    for (int32_t key = 0; key <= last + 1; ++key) ASSERT_EQ(add(key, dataFor(key, 20)), kIxOk);
    ASSERT_EQ(find(last), kIxOtherRecord);
    ASSERT_EQ(ixDeleteCurrent(&f, 2), kIxOk);
    ASSERT_EQ(find(last), kIxGreaterKey);
    ASSERT_EQ(add(last, dataFor(7, 20)), kIxOk);
    const int32_t record = f.recordNumber;
    std::string data;
    ASSERT_EQ(find(last, &data), kIxOtherRecord);
    EXPECT_EQ(f.recordNumber, record);
    EXPECT_EQ(data, dataFor(7, 20));
    ASSERT_EQ(ixClose(&f), kIxOk);
    ixImage img = image();
    ASSERT_EQ(img.header.levels, 2);
    ixNode right = nodeOf(img, 1);
    ASSERT_EQ(right.count, 2);
    EXPECT_EQ(ixGet32(ixEntryKey(right.entries), true), last) << "the new record leads the right leaf";
    closeAndVerify();
}

TEST_F(TreeTest, AnAddBeforeTheFirstEntryOfALeafDescendsOnce) {
    create();
    // Keys 0, 10, 20 ... over two leaves; the right leaf starts at `first`.
    const int32_t last = 1006 / kEntry - 1;
    for (int32_t i = 0; i <= last + 3; ++i) ASSERT_EQ(add(10 * i, dataFor(i, 20)), kIxOk);
    ASSERT_EQ(ixTreeLevels(f.core->header, 0), 2);
    const int32_t first = 10 * (last + 1);
    // The leaf buffer holds the left leaf, so the add's find walks from the root.
    ASSERT_EQ(find(0), kIxOtherRecord);
    const uint64_t before = f.stats.nodeLookups;
    ASSERT_EQ(add(first - 5, dataFor(99, 20)), kIxOk);
    EXPECT_EQ(f.stats.nodeLookups - before, 2u) << "root and leaf, once: the insertion goes where the find's descent ended";
    std::string data;
    ASSERT_EQ(find(first - 5, &data), kIxOtherRecord);
    EXPECT_EQ(data, dataFor(99, 20));
    ASSERT_EQ(ixPrevious(&f, 2, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), first - 10);
    ASSERT_EQ(ixClose(&f), kIxOk);
    ixImage img = image();
    ixNode right = nodeOf(img, 1);
    EXPECT_EQ(ixGet32(ixEntryKey(right.entries), true), first - 5) << "the new record leads the right leaf";
    closeAndVerify();
}

TEST_F(TreeTest, ALeafWithARightSiblingSplitsNearItsMiddle) {
    create();
    int32_t key = 0;
    for (; f.core->header.highWater < 3; ++key) ASSERT_EQ(add(10 * key, dataFor(key, 20)), kIxOk);
    // Fill leaf 0 from the middle until it splits.
    for (int32_t k = 5; f.core->header.highWater < 4; k += 10) ASSERT_EQ(add(k, dataFor(k, 20)), kIxOk);
    ASSERT_EQ(ixClose(&f), kIxOk);
    ixImage img = image();
    ixNode left = nodeOf(img, 0), moved = nodeOf(img, 3);
    EXPECT_EQ(left.count, 503 / kEntry);
    EXPECT_LE(left.usedBytes(), 503);
    EXPECT_GT(left.usedBytes() + kEntry, 503);
    EXPECT_EQ(left.next, 3);
    EXPECT_EQ(moved.prev, 0);
    EXPECT_EQ(moved.next, 1);
    EXPECT_EQ(nodeOf(img, 1).prev, 3);
    closeAndVerify();
}

TEST_F(TreeTest, SearchesBeyondTheLastKeyAreAnsweredFromTheRightmostLeaf) {
    create();
    for (int32_t key = 0; key < 500; ++key) ASSERT_EQ(add(key, dataFor(key, 20)), kIxOk);
    ASSERT_GE(f.core->header.levels, 2);
    EXPECT_EQ(find(100000), kIxNotFound);
    EXPECT_EQ(f.recordNumber, 0);
    const uint64_t lookups = f.stats.nodeLookups;
    EXPECT_EQ(find(200000), kIxNotFound);
    EXPECT_EQ(f.stats.nodeLookups, lookups) << "no node was read for the second search";
    // Appends take the same way.
    ASSERT_EQ(add(600, "x"), kIxOk);
    EXPECT_EQ(find(600), kIxOtherRecord);
}

// An interior node full to the byte takes a 253-byte separator after its
// first, 251-byte one: half a node kept on the left would leave 1008 bytes
// for the right.
TEST_F(TreeTest, AnInteriorSplitKeepsEnoughOnTheLeftForTheRightToFit) {
    auto key = [](const char* head, int length) {
        std::string s(head);
        s.resize(size_t(length - 1), 'x');
        return FileBuilder::stringKey(s);
    };
    FileBuilder b;
    using V = std::vector<std::vector<uint8_t>>;
    // Leaves 3 to 8, chained.
    b.node(3, 0, V{FileBuilder::leafEntry(1, key("a", 5), 1, 128, "")}, 4, -1);
    b.node(4, 0,
           V{FileBuilder::leafEntry(1, key("ca", 242), 2, 128, ""), FileBuilder::leafEntry(1, key("cb", 242), 3, 128, ""),
             FileBuilder::leafEntry(1, key("cc", 242), 4, 128, ""), FileBuilder::leafEntry(1, key("cd", 242), 5, 128, "")},
           5, 3);
    b.node(5, 0, V{FileBuilder::leafEntry(1, key("e", 5), 6, 128, "")}, 6, 4);
    b.node(6, 0, V{FileBuilder::leafEntry(1, key("g", 5), 7, 128, "")}, 7, 5);
    b.node(7, 0, V{FileBuilder::leafEntry(1, key("i", 5), 8, 128, "")}, 8, 6);
    b.node(8, 0, V{FileBuilder::leafEntry(1, key("k", 5), 9, 128, "")}, -1, 7);
    // Level 1: node 1 full to the byte, node 2 to its right sharing leaf 7.
    ixNode& full = b.node(1, 1,
                          V{FileBuilder::separator(1, key("b", 240), 0, 128, 4),
                            FileBuilder::separator(1, key("d", 242), 0, 128, 5),
                            FileBuilder::separator(1, key("f", 242), 0, 128, 6),
                            FileBuilder::separator(1, key("h", 238), 0, 128, 7)},
                          2, -1, 3);
    ASSERT_EQ(full.freeBytes, 0);
    b.node(2, 1, V{FileBuilder::separator(1, key("j", 10), 0, 128, 8)}, -1, 1, 7);
    b.node(0, 2, V{FileBuilder::separator(1, key("h", 238), 0, 128, 2)}, -1, -1, 1);
    b.header.root = 0;
    b.header.levels = 3;
    b.write(path);
    {
        std::string problem;
        ASSERT_EQ(ixVerifyFile(path, &problem), kIxOk) << problem;
    }
    const ixKeyDesc none[] = {{0, 0, nullptr}};
    ASSERT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, none), kIxOk);
    std::vector<uint8_t> added = key("ce", 242);
    ASSERT_EQ(ixAdd(&f, 1, added.data(), 100, "new", 3), kIxOk);
    ASSERT_EQ(ixClose(&f), kIxOk);
    ixImage img = image();
    EXPECT_EQ(nodeOf(img, 1).count, 2) << "the first two separators stay";
    closeAndVerify();
    ASSERT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, none), kIxOk);
    for (const char* head : {"a", "ca", "cb", "cc", "cd", "e", "g", "i", "k"}) {
        int length = head[1] ? 242 : 5;
        EXPECT_EQ(ixFind(&f, 1, key(head, length).data(), 0, nullptr, 0), kIxOtherRecord) << head;
    }
    char buffer[8];
    ASSERT_EQ(ixFind(&f, 1, added.data(), 100, buffer, 8), kIxOk);
    EXPECT_EQ(std::string(buffer, 3), "new");
}

TEST_F(TreeTest, AGrowthThatFailsBeforeASplitChangesNothing) {
    // Another opening's node waits in the write-behind area, which serves one
    // opening at a time: this file's growth is written at once.
    qwtest::TempDir other;
    ixFile holder;
    ASSERT_EQ(ixCreate(&holder, other.file("holder.i"), 'E', kIxBigEndian, kIntKeys), kIxOk);
    ASSERT_EQ(ixSetWriteMode(&holder, kIxWriteDeferred), kIxOk);
    ASSERT_EQ(ixNewRecordNumber(&holder), kIxOk);
    int32_t held = 1;
    ASSERT_EQ(ixAdd(&holder, 2, &held, holder.recordNumber, "x", 1), kIxOk);
    create();
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);  // only growth writes during an add
    int32_t key = 0;
    int failedKey = -1;
    while (failedKey < 0 && key < 2000) {
        if (f.core->header.nodeCount - f.core->header.highWater < f.core->header.levels + 1)
            qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
        ixStatus st = add(key, dataFor(key, 20));
        if (st != kIxOk) {
            EXPECT_EQ(st, kIxWriteFailed);
            failedKey = key;
        }
        ++key;
    }
    ASSERT_GE(failedKey, 0);
    qwsys::fileFaults::reset();
    EXPECT_EQ(find(failedKey), kIxNotFound);
    for (int32_t k = 0; k < failedKey; ++k) ASSERT_EQ(find(k), kIxOtherRecord) << k;
    ASSERT_EQ(add(failedKey, "again"), kIxOk);
    closeAndVerify();
    ASSERT_EQ(ixClose(&holder), kIxOk);
}

TEST_F(TreeTest, ManyKeysBuildADeeperTreeThatStaysSound) {
    create();
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
    // Long string keys make few entries per node and so many levels.
    for (int i = 0; i < 3000; ++i) {
        std::string s = std::to_string((i * 7919) % 3001);
        s.resize(200, '.');
        ASSERT_EQ(ixAdd(&f, 6, s.c_str(), i, nullptr, 0), kIxOk) << i;
    }
    EXPECT_GE(f.core->header.levels, 4);
    closeAndVerify();
}

// Finds, updates, deletes and adds answered from the last descent's leaf
// give what walks from the root give: the same file, call by call the same
// results.  The second file takes the same calls, each after a find of
// another key number, so that each of its descents walks from the root.
TEST_F(TreeTest, TheLastLeafAnswersAsAWalkFromTheRootWould) {
    struct Side {
        ixFile file;
        std::string path;
        bool fromRoot;
        std::vector<std::string> outcomes;  // of every call, in turn

        // The status, and for finds and adds the record number and data length they set.
        void note(ixStatus st, bool reached = true) {
            outcomes.push_back(std::to_string(ixCode(st)) + (reached ? " " + std::to_string(file.recordNumber) + " " +
                                                                  std::to_string(!ixFailed(st) ? file.dataLength : 0)
                                                            : ""));
        }
        void other() {
            if (!fromRoot) return;
            int32_t key = 7;
            char buffer[8];
            ASSERT_EQ(ixFind(&file, 3, &key, 0, buffer, sizeof buffer), kIxOtherRecord);
        }
        ixStatus find(int32_t key, std::string& data) {
            other();
            char buffer[600];
            const ixStatus st = ixFind(&file, 2, &key, 0, buffer, sizeof buffer);
            data.assign(buffer, size_t(!ixFailed(st) ? file.dataLength : 0));
            note(st);
            return st;
        }
        ixStatus add(int32_t key, const std::string& data) {
            other();
            int32_t record;
            const ixStatus st = ixAddNumbered(&file, 2, &key, data.data(), int32_t(data.size()), &record);
            note(st);
            return st;
        }
        ixStatus update(const std::string& data) {
            other();
            const ixStatus st = ixUpdateCurrent(&file, 2, data.data(), int32_t(data.size()));
            note(st, false);
            return st;
        }
        ixStatus remove() {
            other();
            const ixStatus st = ixDeleteCurrent(&file, 2);
            note(st, false);
            return st;
        }
    };
    // The same calls on each side, every result checked against a model.
    auto run = [&](Side& side) {
        ASSERT_EQ(ixCreate(&side.file, side.path, 'E', kIxBigEndian, kIntKeys), kIxOk);
        ASSERT_EQ(ixSetWriteMode(&side.file, kIxWriteDeferred), kIxOk);
        int32_t key = 7, record;
        ASSERT_EQ(ixAddNumbered(&side.file, 3, &key, "x", 1, &record), kIxOk);
        std::map<int32_t, std::string> model;
        std::mt19937 random(99);
        auto dataOf = [&](int32_t k) { return dataFor(k, random() % 9 == 0 ? 300 + int(random() % 200) : int(random() % 30)); };
        // Keys in order, with gaps to fill later.
        for (key = 0; key < 6000; key += 2) {
            const std::string data = dataOf(key);
            ASSERT_EQ(side.add(key, data), kIxOk);
            model[key] = data;
        }
        // Walks up and down in key order that update and delete some, then
        // calls of every kind near the last one or anywhere.
        for (int step = 0; step < 12000; ++step) {
            if (step < 3000)
                key = step * 2;
            else if (step < 6000)
                key = 12000 - step * 2;
            else
                key = random() % 2 ? std::clamp(key + int32_t(random() % 81) - 40, 0, 6400) : int32_t(random() % 6400);
            std::string found;
            const ixStatus st = side.find(key, found);
            auto it = model.lower_bound(key);
            ASSERT_EQ(st, it == model.end() ? kIxNotFound : it->first == key ? kIxOtherRecord : kIxGreaterKey) << key;
            if (it != model.end()) {
                ASSERT_EQ(found, it->second.substr(0, 600)) << key;
            }
            const int what = int(random() % 4);
            if (it == model.end() || what == 0) {
                if (model.count(key) == 0) {
                    const std::string data = dataOf(key);
                    ASSERT_EQ(side.add(key, data), kIxOk) << key;
                    model[key] = data;
                }
            } else if (what == 1) {
                const std::string data = dataOf(key);
                ASSERT_EQ(side.update(data), kIxOk) << key;
                it->second = data;
            } else if (what == 2) {
                ASSERT_EQ(side.remove(), kIxOk) << key;
                model.erase(it);
            }
        }
        ASSERT_EQ(ixClose(&side.file), kIxOk);
        std::string problem;
        EXPECT_EQ(ixVerifyFile(side.path, &problem), kIxOk) << problem;
    };
    Side last{ixFile{}, dir.file("last.i"), false, {}};
    Side root{ixFile{}, dir.file("root.i"), true, {}};
    ASSERT_NO_FATAL_FAILURE(run(last));
    ASSERT_NO_FATAL_FAILURE(run(root));
    EXPECT_LT(last.file.stats.nodeLookups * 2, root.file.stats.nodeLookups) << "the last leaf answered";
    ASSERT_EQ(last.outcomes.size(), root.outcomes.size());
    for (size_t i = 0; i < last.outcomes.size(); ++i) ASSERT_EQ(last.outcomes[i], root.outcomes[i]) << "call " << i;
    EXPECT_EQ(qwtest::readFile(last.path), qwtest::readFile(root.path));
}

}  // namespace
