// Damaged files: nodes and headers that do not hold together are refused
// with -30, walks through looping links end, and nothing is read past a node.
#include <functional>
#include <random>

#include "tests/bank/index/ixTestHelpers.h"

using namespace ixtest;

namespace {

// Tests call build() first, which keeps the sound file's bytes in sound_ and its parsed form in
// image_. The damage helpers change a fresh copy of sound_ and write it to path, so damage never
// adds up from one call to the next. A test then opens the file and checks the statuses; it closes
// an open file before damaging it again.
class DamageTest : public IndexTest {
protected:
    // A sound file of two levels: int32 keys 0, 10, 20 ... under key number 2,
    // and strings under key number 6.
    void build() {
        create();
        ASSERT_EQ(ixSetWriteMode(&f, kIxWriteBatch), kIxOk);
        for (int32_t key = 0; key < 80; ++key) ASSERT_EQ(add(10 * key, dataFor(key, 40)), kIxOk);
        ASSERT_EQ(ixAdd(&f, 6, "name", 500, "DDDD", 4), kIxOk);
        ASSERT_EQ(ixClose(&f), kIxOk);
        // Taken after the close, so that the copy is what a finished session leaves on disk.
        sound_ = bytes();
        ASSERT_EQ(ixLoadImage(path, image_, nullptr), kIxOk);
        // The tests below need a root with leaves under it: some damage a leaf and expect the
        // others to work, some damage the root's links.
        ASSERT_EQ(image_.header.levels, 2);
    }
    // Writes the sound file with bytes of node n changed.
    void damageNode(int32_t n, const std::function<void(uint8_t* block)>& change) {
        std::string file = sound_;
        // The header fills block 0, so node n starts at block n + 1: node 0 begins one block into
        // the file.
        change(reinterpret_cast<uint8_t*>(file.data()) + size_t(n + 1) * kIxBlockSize);
        qwtest::writeFile(path, file);
    }
    void damageHeader(size_t offset, int32_t value) {
        std::string file = sound_;
        ixPut32(reinterpret_cast<uint8_t*>(file.data()) + offset, value, true);
        qwtest::writeFile(path, file);
    }
    ixStatus openFile() { return ixOpen(&f, path, 'E', kIxAccessReadWrite, kIntKeys); }
    // The leaf holding key 0 and the node holding the string record.
    int32_t firstLeaf() const { return 0; }
    int32_t stringLeaf() const {
        for (int32_t n = 0; n < image_.header.highWater; ++n) {
            ixNode node;
            ixImageNode(image_, n, node, nullptr);
            // Key number 6 sorts after 2, so the string record is its leaf's last entry and no
            // other needs checking. The count is tested first because an empty leaf has no entry
            // at count - 1.
            if (node.level == 0 && node.count > 0 && ixEntryKeyNumber(ixEntryAt(node, node.count - 1)) == 6) return n;
        }
        return -1;
    }

    std::string sound_;
    ixImage image_;
};

struct NodeDamage {
    const char* name;
    // Gets the start of the node's block, so offsets in the changes count from there: 12 is the
    // level, 14 the count, 16 the free bytes and 18 the first entry.
    std::function<void(uint8_t*)> change;
};

class NodeDamageTest : public DamageTest, public ::testing::WithParamInterface<NodeDamage> {};

TEST_P(NodeDamageTest, ALeafThatDoesNotHoldTogetherIsRefused) {
    build();
    damageNode(firstLeaf(), GetParam().change);
    // Opening succeeds with node 0 damaged. The refusal has to come from each call that reaches
    // the node.
    ASSERT_EQ(openFile(), kIxOk);
    EXPECT_EQ(find(0), kIxDamaged);
    EXPECT_EQ(ixFirst(&f, 2, nullptr, 0), kIxDamaged);
    // 5 belongs between 0 and 10, so the insert must go into the damaged leaf and has to be
    // refused before anything is written there.
    EXPECT_EQ(add(5, "x"), kIxDamaged);
    // The rest of the file is still readable.
    EXPECT_EQ(find(790), kIxOtherRecord);
    ASSERT_EQ(ixClose(&f), kIxOk);
    std::string problem;
    EXPECT_EQ(ixVerifyFile(path, &problem), kIxDamaged);
    EXPECT_NE(problem.find("node 0"), std::string::npos) << problem;
}

// In the deferred write mode nodes are read through the file's mapping: a
// damaged leaf is refused there too, by every way in, and again once a
// flush has made the mapping anew.
TEST_P(NodeDamageTest, ALeafThatDoesNotHoldTogetherIsRefusedThroughTheMapping) {
    build();
    damageNode(firstLeaf(), GetParam().change);
    ASSERT_EQ(openFile(), kIxOk);
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(find(0), kIxDamaged);
        EXPECT_EQ(ixFirst(&f, 2, nullptr, 0), kIxDamaged);
        EXPECT_EQ(add(5, "x"), kIxDamaged);
        EXPECT_EQ(find(790), kIxOtherRecord);
        // The flush succeeds because the refused insert changed nothing, and the second round
        // reads the same damage through the new mapping.
        ASSERT_EQ(ixFlush(&f), kIxOk);
    }
    ASSERT_EQ(ixClose(&f), kIxOk);
    std::string problem;
    EXPECT_EQ(ixVerifyFile(path, &problem), kIxDamaged);
}

// Entry 0 of a leaf of int32 keys starts at block offset 18.
INSTANTIATE_TEST_SUITE_P(
    Damage, NodeDamageTest,
    ::testing::Values(
        NodeDamage{"CountAbove143", [](uint8_t* b) { ixPut16(b + 14, 144, true); }},
        NodeDamage{"NegativeCount", [](uint8_t* b) { ixPut16(b + 14, -1, true); }},
        NodeDamage{"FreeBytesDisagree", [](uint8_t* b) { ixPut16(b + 16, int16_t(ixGet16(b + 16, true) + 10), true); }},
        NodeDamage{"NegativeFreeBytes", [](uint8_t* b) { ixPut16(b + 16, -5, true); }},
        NodeDamage{"EntryRunsPastTheEntries", [](uint8_t* b) { b[18] = 255; }},
        NodeDamage{"EntryTooShortForItsKey", [](uint8_t* b) { b[18] = 8; }},
        NodeDamage{"KeyNumberZero", [](uint8_t* b) { b[19] = 0; }},
        NodeDamage{"KeyNumberAbove20", [](uint8_t* b) { b[19] = 25; }},
        NodeDamage{"LevelOutOfRange", [](uint8_t* b) { ixPut16(b + 12, 25, true); }},
        NodeDamage{"LevelOfAFreeNode", [](uint8_t* b) { ixPut16(b + 12, -1, true); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DamageTest, AStringKeyWithoutItsNulIsRefused) {
    build();
    const int32_t leaf = stringLeaf();
    ASSERT_GE(leaf, 0);
    damageNode(leaf, [&](uint8_t* b) {
        // The string entry is the leaf's last: 'name' NUL, then 'DDDD'.
        for (int i = kIxBlockSize - 1; i > 18; --i)
            if (b[i] == 'D' && b[i - 4] == 0 && b[i - 5] == 'e') {
                // Going down from the block's end, i stops on the last D, so i - 4 is the NUL
                // after 'name'. With 'x' there the key reads 'namexDDDD' and has no end inside its
                // entry.
                b[i - 4] = 'x';
                break;
            }
    });
    ASSERT_EQ(openFile(), kIxOk);
    EXPECT_EQ(ixFind(&f, 6, "name", 0, nullptr, 0), kIxDamaged);
}

TEST_F(DamageTest, AnInteriorEntryTooShortForItsChildIsRefused) {
    build();
    damageNode(image_.header.root, [](uint8_t* b) { b[18] = 11; });  // int32 key: needs 14
    ASSERT_EQ(openFile(), kIxOk);
    // The search passes through the root, so the short entry is met on the way down, before a leaf
    // is reached.
    EXPECT_EQ(find(400), kIxDamaged);
    EXPECT_EQ(add(5, "x"), kIxDamaged);
}

TEST_F(DamageTest, HeadersThatWouldLeadOutsideTheFileAreRefusedAtOpen) {
    build();
    const struct {
        const char* name;
        size_t offset;
        int32_t value;
    } cases[] = {{"no levels", 28, 0},        {"21 levels", 28, 21},         {"root above the mark", 12, 500},
                 {"negative root", 12, -4},  {"mark above the nodes", 36, 900}, {"no nodes in use", 36, 0},
                 {"free list outside", 60, 700},  {"more nodes than the file holds", 52, 500}};
    // Each pass starts from the sound bytes, so just one header field is wrong at a time.
    for (const auto& c : cases) {
        damageHeader(c.offset, c.value);
        EXPECT_EQ(openFile(), kIxDamaged) << c.name;
        // A refused open leaves f closed, which is why the next pass can open it again without a
        // close.
        EXPECT_EQ(f.state, 'C') << c.name;
    }
}

TEST_F(DamageTest, AChildOnTheWrongLevelOrOutsideTheTreeIsRefused) {
    build();
    const int32_t root = image_.header.root;
    // Offset 0 holds the leftmost child. The root is on level 1 where a leaf is expected, and
    // following it without checking the level would lead back to the root forever.
    damageNode(root, [&](uint8_t* b) { ixPut32(b, root, true); });  // its own leftmost child
    ASSERT_EQ(openFile(), kIxOk);
    EXPECT_EQ(find(0), kIxDamaged);
    ASSERT_EQ(ixClose(&f), kIxOk);
    // Node 400 lies beyond the nodes in use, so its number has to be refused before a block is
    // read for it.
    damageNode(root, [&](uint8_t* b) { ixPut32(b, 400, true); });
    ASSERT_EQ(openFile(), kIxOk);
    EXPECT_EQ(find(0), kIxDamaged);
    ASSERT_EQ(ixClose(&f), kIxOk);
    damageNode(root, [&](uint8_t* b) { ixPut32(b + 4, root, true); });  // its own right sibling
    ASSERT_EQ(openFile(), kIxOk);
    // The highest int32 key in the file is 790. Looking for a key above it brings the root's right
    // link into the search.
    EXPECT_EQ(find(100000), kIxDamaged);
}

// Leaves 1 and 2 are empty and link to each other in a ring.
TEST_F(DamageTest, WalksAlongLoopingLinksEnd) {
    FileBuilder b;
    b.header.keyTypes[2] = kIxKeyLong;
    using V = std::vector<std::vector<uint8_t>>;
    // The last arguments are the right link, the left link and, for the root, the leftmost child.
    // The root leads to leaves 0, 1 and 2, and from leaf 0 the links go right into the ring.
    b.node(0, 0, V{FileBuilder::leafEntry(2, FileBuilder::intKey(5), 1, 128, "five")}, 1, -1);
    b.node(1, 0, V{}, 2, 2);
    b.node(2, 0, V{}, 1, 1);
    b.node(3, 1,
           V{FileBuilder::separator(2, FileBuilder::intKey(10), 0, 128, 1),
             FileBuilder::separator(2, FileBuilder::intKey(20), 0, 128, 2)},
           -1, -1, 0);
    b.header.root = 3;
    b.header.levels = 2;
    b.write(path);
    const ixKeyDesc keys[] = {{2, kIxKeyLong, nullptr}, {0, 0, nullptr}};
    ASSERT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, keys), kIxOk);
    ASSERT_EQ(ixFirst(&f, 2, nullptr, 0), kIxOk);
    // From key 5 the links lead to 1, 2, 1, 2 and so on without ever giving a record. All this
    // happens inside one call, which would not return if the engine didn't notice the ring.
    EXPECT_EQ(ixNext(&f, 2, nullptr, 0), kIxDamaged);
    // 30 and 25 both lie above the separator 20, so the search goes down to leaf 2 and looks for a
    // following record from inside the ring.
    EXPECT_EQ(find(30), kIxDamaged);
    EXPECT_EQ(find(25), kIxDamaged);
    EXPECT_EQ(ixLast(&f, 2, nullptr, 0), kIxDamaged);
    ASSERT_EQ(ixClose(&f), kIxOk);
    std::string problem;
    EXPECT_EQ(ixVerifyFile(path, &problem), kIxDamaged);
}

// Leaves whose links lead back to entries already passed: every call steps,
// so only the order of what it reaches can end the walk.
TEST_F(DamageTest, WalksThatComeBackToEntriesAlreadyPassedEnd) {
    using V = std::vector<std::vector<uint8_t>>;
    auto leaf = [](std::initializer_list<int32_t> keys) {
        V entries;
        for (int32_t k : keys) entries.push_back(FileBuilder::leafEntry(2, FileBuilder::intKey(k), k, 128, "data"));
        return entries;
    };
    const struct {
        const char* name;
        std::function<void(FileBuilder&)> shape;
    } cases[] = {
        {"a root leaf linked to itself both ways",
         [&](FileBuilder& b) { b.node(0, 0, leaf({1, 2, 3}), 0, 0); }},
        {"a root leaf out of order linked to itself",
         [&](FileBuilder& b) { b.node(0, 0, leaf({3, 1}), 0, 0); }},
        {"two leaves in a ring linked both ways", [&](FileBuilder& b) {
             b.node(0, 0, leaf({1, 2}), 1, 1);
             b.node(1, 0, leaf({3, 4}), 0, 0);
             // The separator sends keys from 3 upwards to leaf 1, so the tree itself is in order
             // and just the links between the leaves are wrong.
             b.node(2, 1, V{FileBuilder::separator(2, FileBuilder::intKey(3), 3, 128, 1)}, -1, -1, 0);
             b.header.root = 2;
             b.header.levels = 2;
         }}};
    const ixKeyDesc keys[] = {{2, kIxKeyLong, nullptr}, {0, 0, nullptr}};
    for (const auto& c : cases) {
        FileBuilder b;
        b.header.keyTypes[2] = kIxKeyLong;
        c.shape(b);
        b.write(path);
        ASSERT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, keys), kIxOk) << c.name;
        using Move = ixStatus (*)(ixFile*, int, void*, int32_t);
        // Each shape is walked both ways, as the links loop in both directions and the order check
        // has to work for falling keys as well as rising ones.
        for (auto [start, step] : {std::pair<Move, Move>{ixFirst, ixNext}, std::pair<Move, Move>{ixLast, ixPrevious}}) {
            ixStatus st = start(&f, 2, nullptr, 0);
            int steps = 0;
            // In the ring of two leaves a walk gives 1, 2, 3, 4, and the fourth step would reach 1
            // again, which is lower than 4 and so ends it. No shape has more than four records, so
            // the limit of 20 turns an endless walk into a failed check instead of a hang.
            while (st == kIxOk && steps < 20) {
                st = step(&f, 2, nullptr, 0);
                ++steps;
            }
            EXPECT_EQ(st, kIxDamaged) << c.name << " after " << steps << " steps";
        }
        ASSERT_EQ(ixClose(&f), kIxOk);
        std::string problem;
        EXPECT_EQ(ixVerifyFile(path, &problem), kIxDamaged) << c.name;
    }
}

TEST_F(DamageTest, AFreeListThatNamesALiveNodeIsNotUsed) {
    build();
    // Offset 60 holds the head of the free list. It now names node 0, the live leaf holding key 0.
    damageHeader(60, 0);
    ASSERT_EQ(openFile(), kIxOk);
    ixStatus st = kIxOk;
    // These 40 keys fall between the existing ones and fill the leaves until a split asks for a
    // new node. The loop stops at the first status that isn't kIxOk, which must be the refusal of
    // node 0.
    for (int32_t key = 1; key < 400 && st == kIxOk; key += 10) st = add(key, dataFor(key, 40));
    EXPECT_EQ(st, kIxDamaged);
    // If node 0 had been handed out as a new node, its records would be gone, so all 80 are looked
    // up.
    for (int32_t key = 0; key < 80; ++key) ASSERT_EQ(find(10 * key), kIxOtherRecord) << key;
}

namespace {

// What the engine may answer about a damaged file: a status it defines.
::testing::AssertionResult known(ixStatus st) {
    static const ixStatus kKnown[] = {kIxOk,           kIxOtherRecord, kIxGreaterKey,   kIxNotFound,    kIxBadArgument,
                                 kIxNotOpen,      kIxCloseFailed, kIxNotIndexFile, kIxWriteFailed, kIxShortRead,
                                 kIxBadSegments,  kIxDamaged,     kIxAboveHighWater, kIxOutOfMemory, kIxInProgress,
                                 kIxNegativeNode, kIxBeyondHighWater, kIxKeyTypeMismatch};
    for (ixStatus k : kKnown)
        if (st == k) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "unknown status " << ixCode(st);
}

}  // namespace

// Random damage anywhere in a file: whatever the engine answers, it neither
// crashes nor reads outside its buffers (the sanitizers watch) nor hangs, and
// every answer is one of its statuses.
TEST_F(DamageTest, RandomlyDamagedFilesNeverCrashTheEngine) {
    create();
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteBatch), kIxOk);
    // Every seventh record has 600 bytes, so that damage can also hit records spread over several
    // entries.
    for (int32_t key = 0; key < 120; ++key) ASSERT_EQ(add(key * 3, dataFor(key, key % 7 == 0 ? 600 : 30)), kIxOk);
    for (int i = 0; i < 20; ++i) {
        std::string name = "k" + std::to_string(i * 37);
        ASSERT_EQ(ixAdd(&f, 6, name.c_str(), 1000 + i, "abc", 3), kIxOk);
    }
    ASSERT_EQ(ixClose(&f), kIxOk);
    const std::string sound = bytes();
    // The seed is fixed and the generator's output is defined by the standard, so a failing round
    // comes back the same on each run.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 250; ++round) {
        std::string file = sound;
        const int flips = 1 + int(rng() % 6);
        for (int i = 0; i < flips; ++i) {
            // One round in ten damages the header record, 25 of the 250. The others go for the
            // blocks after the header, as a damaged header often ends the round at open.
            size_t at = round % 10 == 0 ? rng() % kIxHeaderRecord : kIxBlockSize + rng() % (file.size() - kIxBlockSize);
            // A quarter of the bytes written are 0xff, which makes counts and links negative and
            // lengths as large as they can be. The byte may equal the one it replaces, so a round
            // can leave the file sound.
            file[at] = char(rng() % 4 == 0 ? 0xff : rng());
        }
        qwtest::writeFile(path, file);
        std::string problem;
        const ixStatus verified = ixVerifyFile(path, &problem);
        EXPECT_TRUE(known(verified));
        // The verifier must give a reason exactly when it finds fault: a refusal without a text
        // fails, and so does a text on a sound file.
        EXPECT_EQ(verified == kIxOk, problem.empty()) << problem;
        if (ixOpen(&f, path, 'E', kIxAccessReadWrite, kIntKeys) != kIxOk) continue;
        ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
        std::vector<char> buffer(2000);
        int steps = 0;
        // 500 is over four times the 120 records of key number 2, so a sound walk is never cut
        // off, while one that damage keeps going still ends.
        for (ixStatus st = ixFirst(&f, 2, buffer.data(), 2000); !ixFailed(st) && steps < 500; ++steps)
            st = ixNext(&f, 2, buffer.data(), 2000);
        steps = 0;
        for (ixStatus st = ixLast(&f, 2, buffer.data(), 2000); !ixFailed(st) && steps < 500; ++steps)
            st = ixPrevious(&f, 2, buffer.data(), 2000);
        for (int32_t key = 0; key < 360; key += 17) {
            static_cast<void>(find(key));  // any outcome will do; the calls after it are checked
            // The update runs whatever the search found, so it also meets cursors that stand on a
            // damaged or missing record.
            if (key % 2) {
                EXPECT_TRUE(known(ixUpdateCurrent(&f, 2, buffer.data(), 300)));
            }
        }
        if (known(ixFind(&f, 6, "k37", 0, buffer.data(), 2000))) {
            EXPECT_TRUE(known(ixDeleteCurrent(&f, 6)));
        }
        for (int32_t key = 1; key < 40; key += 3) EXPECT_TRUE(known(add(key, dataFor(key, 250))));
        EXPECT_TRUE(known(ixClose(&f)));
        // A failing close can leave the file open. The second call gives it another chance to
        // close, because f is opened again in the next round.
        if (f.state == 'O') {
            EXPECT_TRUE(known(ixClose(&f)));
        }
    }
}

}  // namespace

// A read that fails, or comes back short, partway through a walk ends the
// walk with its own status: never "no more records" with records left.
TEST_F(DamageTest, AFailedReadIsNeverTheEndOfAWalk) {
    build();
    const auto walk = [&](int* seen) {
        *seen = 0;
        // Opening is part of the walk, so its reads are counted too and get their turn to fail.
        ixStatus st = openFile();
        if (st != kIxOk) return kIxNotOpen;  // a refused open is no walk
        for (st = ixFirst(&f, 2, nullptr, 0); st == kIxOk; st = ixNext(&f, 2, nullptr, 0)) ++*seen;
        // Closed after a failed walk as well, because the same f is opened again for the next
        // fault.
        static_cast<void>(ixClose(&f));  // the walk's status is what is checked
        return st;
    };
    int seen = 0;
    qwsys::fileFaults::reset();
    qwsys::fileFaults::countReads();
    ASSERT_EQ(walk(&seen), kIxNoMoreRecords);
    ASSERT_EQ(seen, 80);
    const int reads = qwsys::fileFaults::callCount(qwsys::fileFaults::Op::Read);
    // With no reads counted the loops below would test nothing and still pass.
    ASSERT_GT(reads, 3);
    for (bool shortRead : {false, true}) {
        // The sound run made this many reads, so n puts the fault on each of them in turn, once
        // failing and once coming back short.
        for (int n = 1; n <= reads; ++n) {
            SCOPED_TRACE((shortRead ? "short read " : "failed read ") + std::to_string(n));
            qwtest::writeFile(path, sound_);
            qwsys::fileFaults::reset();
            if (shortRead)
                qwsys::fileFaults::shortenNthRead(n);
            else
                qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Read, n, qwsys::kErrReadFault);
            const ixStatus st = walk(&seen);
            // Removed as soon as the walk is over, so that no fault outlasts the walk it was set
            // for.
            qwsys::fileFaults::reset();
            // A walk may end normally despite the fault, but then it must have seen all 80
            // records. A refused open is passed over, and any other status has to be a read fault.
            if (st == kIxNoMoreRecords) {
                EXPECT_EQ(seen, 80);
            } else if (st != kIxNotOpen) {
                EXPECT_TRUE(ixReadFault(st)) << ixCode(st);
            }
        }
    }
}
