// The shared pool of node buffers: recycling, write-back, two files at once,
// growth of the file and the pool's own lifetime.
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <vector>

#include "bank/index/ixBracket.h"
#include "bank/index/ixCache.h"
#include "bank/index/ixPool.h"
#include "bank/index/ixUndoLog.h"
#include "system/QWsysRecorder.h"
#include "tests/bank/index/ixTestHelpers.h"

using namespace ixtest;

namespace {

class PoolTest : public IndexTest {
protected:
    // A file of at least `nodes` nodes in use.
    void fill(int nodes, int32_t base = 0) {
        create();
        ASSERT_EQ(ixSetWriteMode(&f, kIxWriteBatch), kIxOk);
        for (int32_t key = base; f.core->header.highWater < nodes; ++key) ASSERT_EQ(add(key, dataFor(key, 60)), kIxOk);
        ASSERT_EQ(ixFlush(&f), kIxOk);
        reopen();
    }
    std::string nodeBytes(int32_t n) const { return qwtest::readFile(path).substr(size_t(n + 1) * kIxBlockSize, 1024); }
    // The image seen of node n against the file's bytes (`file`, read
    // whole): header fields and entry bytes, zeros past the entries included.
    void expectAsTheFileHolds(const ixNode& seen, int32_t n, const std::string& file) const {
        ixNode expected;
        ixDecodeNode(reinterpret_cast<const uint8_t*>(file.data()) + size_t(n + 1) * kIxBlockSize, expected,
                     f.core->header.bigEndian);
        EXPECT_EQ(seen.leftChild, expected.leftChild) << n;
        EXPECT_EQ(seen.next, expected.next) << n;
        EXPECT_EQ(seen.prev, expected.prev) << n;
        EXPECT_EQ(seen.level, expected.level) << n;
        EXPECT_EQ(seen.count, expected.count) << n;
        EXPECT_EQ(seen.freeBytes, expected.freeBytes) << n;
        EXPECT_EQ(std::memcmp(seen.entries, expected.entries, sizeof expected.entries), 0) << n;
        // What the image knows of where its entries start (its table, or
        // one size for all) holds for the file's entries.
        int walked[kIxMaxOffsets];
        const int count = ixEntryOffsets(expected, walked);
        const int size = ixNodeKnownSize(seen);
        for (int i = 0; i <= count && seen.count == count; ++i) {
            if (size != 0) {
                EXPECT_EQ(walked[i], i * size) << n << " entry " << i;
            }
            if (seen.offsetsFor == seen.count) {
                EXPECT_EQ(seen.offsets[i], walked[i]) << n << " entry " << i;
            }
        }
    }
    // Every node read twice over, so that the pool gives each up and the
    // second reading comes from the pool or the cache alone, as the file
    // holds it.
    void expectEveryNodeBackFromMemoryAsTheFileHoldsIt() {
        ixNode* node;
        const int32_t nodes = f.core->header.highWater;
        for (int32_t n = 0; n < nodes; ++n) ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
        const uint64_t reads = f.stats.nodeReads;
        const std::string file = bytes();
        for (int32_t n = 0; n < nodes; ++n) {
            ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
            expectAsTheFileHolds(*node, n, file);
        }
        EXPECT_EQ(f.stats.nodeReads, reads) << "every node came from the pool or the cache";
    }
};

// In write mode 1 a kept node reaches the file when its buffer is taken.
TEST_F(PoolTest, AKeptNodeIsWrittenWhenItsBufferIsTakenForTheEleventhNode) {
    fill(12);
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteBatch), kIxOk);
    ixNode* node;
    ASSERT_EQ(ixReadNode(&f, nullptr, 0, &node), kIxOk);
    const ixNode original = *node;
    ixNode changed = original;
    changed.next = 12345;  // a visible change
    ASSERT_EQ(ixWriteNode(&f, changed, 0), kIxOk);
    const std::string before = nodeBytes(0);
    for (int32_t n = 1; n <= 9; ++n) ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
    EXPECT_EQ(nodeBytes(0), before) << "ten buffers still hold node 0";
    ASSERT_EQ(ixReadNode(&f, nullptr, 10, &node), kIxOk);
    EXPECT_EQ(be32(nodeBytes(0), 4), 12345);
    ASSERT_EQ(ixWriteNode(&f, original, 0), kIxOk);
    closeAndVerify();
}

// In the deferred mode a file that fits the cache keeps the nodes the pool
// gives up in the write-behind area, not in the file's mapping: each comes
// back from there, as the pool wrote it, while the file (and so the undo
// log's view of it) keeps its old bytes; the flush writes each run of them
// with one call.
TEST_F(PoolTest, InTheDeferredModeATakenNodeWaitsBehindUntilTheFlush) {
    fill(30);
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
    ixNode* node;
    std::vector<ixNode> originals;
    for (int32_t n = 0; n < 3; ++n) {
        ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
        originals.push_back(*node);
        ixNode changed = *node;
        changed.next = 12345 + n;
        ASSERT_EQ(ixWriteNode(&f, changed, n), kIxOk);
    }
    const std::string before = bytes();
    const int writes = qwsys::fileFaults::callCount(qwsys::fileFaults::Op::Write);
    for (int32_t n = 10; n < 20; ++n) ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
    EXPECT_EQ(bytes(), before) << "the nodes given up wait behind";
    EXPECT_EQ(qwsys::fileFaults::callCount(qwsys::fileFaults::Op::Write), writes);
    EXPECT_TRUE(ixHoldsDirtyNodes(&f));
    for (int32_t n = 0; n < 3; ++n) {
        EXPECT_FALSE(ixPoolHolds(&f, n));
        ixNode peeked, onFile;
        ASSERT_EQ(ixPeekNode(&f, n, peeked), kIxOk);
        EXPECT_EQ(peeked.next, 12345 + n);
        ASSERT_EQ(ixPeekFileNode(&f, n, onFile), kIxOk);
        EXPECT_EQ(onFile.next, originals[size_t(n)].next) << "the file's bytes, for the undo log";
        ASSERT_EQ(ixReadNode(&f, &ixLeafBuffer(), n, &node), kIxOk);
        EXPECT_EQ(node->next, 12345 + n);
    }
    // Nodes 0-2 came back into the pool; pushed out again, they flush as one run.
    for (int32_t n = 10; n < 20; ++n) ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
    ASSERT_EQ(ixFlush(&f), kIxOk);
    EXPECT_FALSE(ixHoldsDirtyNodes(&f));
    EXPECT_EQ(qwsys::fileFaults::callCount(qwsys::fileFaults::Op::Write), writes + 2) << "the run and the header";
    for (int32_t n = 0; n < 3; ++n) EXPECT_EQ(be32(nodeBytes(n), 4), 12345 + n);
    for (int32_t n = 0; n < 3; ++n) ASSERT_EQ(ixWriteNode(&f, originals[size_t(n)], n), kIxOk);
    closeAndVerify();
}

// In the deferred mode the zero nodes a growth adds wait in the write-behind
// area with the nodes written over them: nothing reaches the file before
// the flush, which writes each block once, and the file it leaves is byte
// for byte the one a growth written at once (the area serving another
// opening) leaves.
TEST_F(PoolTest, InTheDeferredModeAGrowthWaitsBehindUntilTheFlush) {
    qwtest::TempDir other;
    const std::string twinPath = other.file("twin.i"), holderPath = other.file("holder.i");
    // Records added until the file has grown to `nodes` nodes, the keys
    // going on from *key.
    const auto addUntil = [](ixFile* file, int32_t nodes, int32_t* key) {
        for (; file->core->header.nodeCount < nodes; ++*key) {
            const int32_t k = *key * 7919 % 100003;
            const std::string data = dataFor(k, 60);
            ASSERT_EQ(ixNewRecordNumber(file), kIxOk);
            ASSERT_EQ(ixAdd(file, 2, &k, file->recordNumber, data.data(), int32_t(data.size())), kIxOk) << k;
        }
    };
    create();
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
    const int32_t grownOnce = f.core->header.nodeCount + f.core->growStep, grown = grownOnce + 2 * f.core->growStep;
    int32_t key = 0;
    qwsys::fileRecorder::start(dir.path());
    ASSERT_NO_FATAL_FAILURE(addUntil(&f, grown, &key));
    ASSERT_EQ(ixFlush(&f), kIxOk);
    const std::vector<qwsys::fileRecorder::Call> calls = qwsys::fileRecorder::stop();
    const std::string mine = bytes();
    EXPECT_EQ(int64_t(mine.size()), (int64_t(f.core->header.nodeCount) + 1) * kIxBlockSize);
    std::map<int64_t, int> writesOf;  // by block
    bool flushed = false;
    for (const qwsys::fileRecorder::Call& c : calls) {
        if (c.kind == qwsys::fileRecorder::Call::Kind::Flush) flushed = true;
        if (c.kind != qwsys::fileRecorder::Call::Kind::Write) continue;
        EXPECT_FALSE(flushed) << "written after the flush";
        for (int64_t b = c.offset / kIxBlockSize; b <= (c.offset + int64_t(c.bytes.size()) - 1) / kIxBlockSize; ++b)
            ++writesOf[b];
    }
    EXPECT_TRUE(flushed);
    for (const auto& [block, writes] : writesOf) EXPECT_EQ(writes, 1) << "block " << block;
    closeAndVerify();
    // The twin's growth is written at once: another opening's node waits
    // in the area, which serves one opening at a time.
    ixFile holder, twin;
    ASSERT_EQ(ixCreate(&holder, holderPath, 'E', kIxBigEndian, kIntKeys), kIxOk);
    ASSERT_EQ(ixSetWriteMode(&holder, kIxWriteDeferred), kIxOk);
    int32_t holderKey = 0;
    ASSERT_EQ(ixNewRecordNumber(&holder), kIxOk);
    ASSERT_EQ(ixAdd(&holder, 2, &holderKey, holder.recordNumber, "x", 1), kIxOk);
    ASSERT_TRUE(ixHoldsDirtyNodes(&holder));
    ASSERT_EQ(ixCreate(&twin, twinPath, 'E', kIxBigEndian, kIntKeys), kIxOk);
    ASSERT_EQ(ixSetWriteMode(&twin, kIxWriteDeferred), kIxOk);
    const int64_t twinSize = qwsys::fileSize(twin.core->handle);
    key = 0;
    ASSERT_NO_FATAL_FAILURE(addUntil(&twin, grownOnce, &key));
    EXPECT_GT(qwsys::fileSize(twin.core->handle), twinSize) << "the zero nodes went to the file at once";
    ASSERT_NO_FATAL_FAILURE(addUntil(&twin, grown, &key));
    ASSERT_EQ(ixClose(&twin), kIxOk);
    ASSERT_EQ(ixClose(&holder), kIxOk);
    EXPECT_EQ(qwtest::readFile(twinPath), mine);
}

// A flush of a file unchanged since its last one (finds only, or a flush
// just made) writes nothing and does not ask the disk; the update it counts
// reaches the file with the next header written.
TEST_F(PoolTest, AFlushOfAnUnchangedFileWritesNothing) {
    using qwsys::fileFaults::Op;
    fill(12);
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
    const std::string before = bytes();
    const int flushes = qwsys::fileFaults::callCount(Op::Flush), writes = qwsys::fileFaults::callCount(Op::Write);
    for (int32_t key = 0; key < 50; ++key) ASSERT_EQ(find(key), kIxOtherRecord) << key;
    ASSERT_EQ(ixFlush(&f), kIxOk);
    EXPECT_EQ(qwsys::fileFaults::callCount(Op::Flush), flushes) << "an opening that only found";
    EXPECT_EQ(qwsys::fileFaults::callCount(Op::Write), writes);
    EXPECT_EQ(bytes(), before);
    ASSERT_EQ(add(100000, "new"), kIxOk);
    ASSERT_EQ(ixFlush(&f), kIxOk);
    EXPECT_EQ(qwsys::fileFaults::callCount(Op::Flush), flushes + 1);
    ASSERT_EQ(ixFlush(&f), kIxOk);
    EXPECT_EQ(qwsys::fileFaults::callCount(Op::Flush), flushes + 1) << "a flush just made";
    const int32_t updates = f.core->header.changeCounter;
    ASSERT_EQ(ixClose(&f), kIxOk);
    EXPECT_EQ(qwsys::fileFaults::callCount(Op::Flush), flushes + 2) << "the close's header";
    reopen();
    EXPECT_EQ(f.core->header.changeCounter, updates + 1) << "every update counted";
    EXPECT_EQ(find(100000), kIxOtherRecord);
    closeAndVerify();
}

// A write-back that fails keeps the node (in its pool buffer in write mode 1,
// in the write-behind area in the deferred mode) until a later write gets it
// to the file.
TEST_F(PoolTest, AFailedWriteBackLosesNothing) {
    for (const int mode : {kIxWriteBatch, kIxWriteDeferred}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove(path);
        fill(12);
        ASSERT_EQ(ixSetWriteMode(&f, mode), kIxOk);
        std::string data;
        ASSERT_EQ(ixFirst(&f, 2, nullptr, 0), kIxOk);
        ASSERT_EQ(ixUpdateCurrent(&f, 2, "changed", 7), kIxOk);
        const int32_t first = currentKey();
        // The deferred mode's first write is the flush's header, then the run.
        qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, mode == kIxWriteDeferred ? 2 : 1);
        ixNode* node;
        for (int32_t n = 1; n < f.core->header.highWater; ++n) ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk) << n;
        if (mode == kIxWriteDeferred) {
            EXPECT_EQ(ixFlush(&f), kIxWriteFailed) << "the write behind failed";
            ASSERT_EQ(find(first, &data), kIxOtherRecord);
            EXPECT_EQ(data, "changed");
        }
        ASSERT_EQ(ixClose(&f), kIxOk);
        reopen();
        ASSERT_EQ(find(first, &data), kIxOtherRecord);
        EXPECT_EQ(data, "changed");
        closeAndVerify();
    }
}

// With an undo log, a batch whose flush fails at any of its writes (the
// log's, the header's, a run of the write-behind area's) is taken back
// whole: every record holds the data it held before the batch.
TEST_F(PoolTest, AFlushOfNodesWaitingBehindThatFailsIsTakenBack) {
    fill(20);
    const int32_t keys = f.core->header.serial - 1;  // the file holds keys 0 to keys - 1
    ASSERT_EQ(ixClose(&f), kIxOk);
    const std::string before = bytes();
    const std::string log = path + ".j";
    int flushWrites = 0;
    for (int failing = 0; failing == 0 || failing <= flushWrites; ++failing) {
        SCOPED_TRACE(failing);
        qwtest::writeFile(path, before);
        std::filesystem::remove(log);
        reopen();
        ixKeepUndoLog(&f, log);
        ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
        // Every record's data changed, at its length: every node is written
        // and none is added.
        for (int32_t key = 0; key < keys; ++key) {
            const std::string data = dataFor(key + 1, 60);
            ASSERT_EQ(find(key), kIxOtherRecord) << key;
            ASSERT_EQ(ixUpdateCurrent(&f, 2, data.data(), int32_t(data.size())), kIxOk) << key;
        }
        const int start = qwsys::fileFaults::callCount(qwsys::fileFaults::Op::Write);
        if (failing == 0) {
            EXPECT_TRUE(ixHoldsDirtyNodes(&f));
            ASSERT_EQ(ixFlush(&f), kIxOk);
            flushWrites = qwsys::fileFaults::callCount(qwsys::fileFaults::Op::Write) - start;
            // The log's blocks, the header, the runs of leaves (the upper
            // nodes stay as they were), the log's end.
            EXPECT_GE(flushWrites, 4);
            EXPECT_LT(flushWrites, 10) << "a run of nodes a call";
            closeAndVerify();
            continue;
        }
        qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, failing);
        const ixStatus flushed = ixFlush(&f);
        qwsys::fileFaults::reset();
        if (flushed == kIxOk) {
            // Only the log's note that the change ended failed: the next open undoes it.
            ASSERT_EQ(ixClose(&f), kIxCloseFailed);
            int restored = 0;
            ASSERT_EQ(ixRollBackUndoLog(path, log, &restored), kIxOk);
        } else {
            ASSERT_EQ(ixUndoChange(&f), kIxOk);
        }
        closeAndVerify();
        reopen();
        std::string data;
        for (int32_t key = 0; key < keys; ++key) {
            ASSERT_EQ(find(key, &data), kIxOtherRecord) << key;
            EXPECT_EQ(data, dataFor(key, 60)) << key;
        }
        closeAndVerify();
        if (HasFailure()) break;
    }
}

// A change that adds nodes (the file grows) and is taken back leaves the
// file exactly as the change found it, its length included: at once
// (ixUndoChange), and at the next open after its flush failed at the log's
// write; after a failure of a later write (the file's growth, the
// header's, a run of nodes) the next open finds the change committed and
// leaves the file exactly as the change made it.
TEST_F(PoolTest, AChangeThatGrewTheFileIsTakenBackToItsFormerLength) {
    fill(20);
    const int32_t keys = f.core->header.serial - 1;  // the file holds keys 0 to keys - 1
    ASSERT_EQ(ixClose(&f), kIxOk);
    const std::string before = bytes();
    const std::string log = path + ".j";
    // The file as it stood, with an undo log, and records added in the
    // deferred mode until it grows.
    const auto grow = [&] {
        qwtest::writeFile(path, before);
        std::filesystem::remove(log);
        reopen();
        ixKeepUndoLog(&f, log);
        ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
        const int32_t nodesBefore = f.core->header.nodeCount;
        for (int32_t key = keys; f.core->header.nodeCount == nodesBefore; ++key)
            ASSERT_EQ(add(key, dataFor(key, 60)), kIxOk) << key;
    };
    // The writes of a flush that succeeds, to fail each in turn.
    grow();
    const int start = qwsys::fileFaults::callCount(qwsys::fileFaults::Op::Write);
    ASSERT_EQ(ixFlush(&f), kIxOk);
    const int flushWrites = qwsys::fileFaults::callCount(qwsys::fileFaults::Op::Write) - start;
    ASSERT_GT(flushWrites, 0);
    const std::string grown = bytes();
    ASSERT_GT(grown.size(), before.size()) << "the file grew";
    closeAndVerify();
    enum class TakeBack { Now, AtTheNextOpen };
    // Write 0: taken back before any flush.
    for (int failing = 0; failing <= flushWrites; ++failing) {
        for (const TakeBack when : {TakeBack::Now, TakeBack::AtTheNextOpen}) {
            if (failing == 0 && when == TakeBack::AtTheNextOpen) continue;
            SCOPED_TRACE(testing::Message() << "write " << failing << (when == TakeBack::Now ? ", now" : ", at open"));
            grow();
            if (failing > 0) {
                qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, failing);
                EXPECT_NE(ixFlush(&f), kIxOk);
                qwsys::fileFaults::reset();
            }
            if (when == TakeBack::Now) {
                ASSERT_EQ(ixUndoChange(&f), kIxOk);
            } else {
                // The program stops with the change under way.
                static_cast<void>(ixClose(&f));
                int restored = 0;
                ASSERT_EQ(ixRollBackUndoLog(path, log, &restored), kIxOk);
                // The open for writing that follows cuts off zeros the
                // growth left where no log reached the disk to say so.
                reopen();
            }
            // The first write is the log's segment that commits the change,
            // flushed before the index is written: a program that stops
            // after it leaves a change the next open writes whole again.
            // Taken back at once, the commit is cancelled first.  (A close
            // counts a change of its own.)
            const std::string& expected = failing > 1 && when == TakeBack::AtTheNextOpen ? grown : before;
            EXPECT_EQ(bytes().size(), expected.size());
            EXPECT_TRUE(bytes() == expected) << "the file as the change found it, or left it whole";
            closeAndVerify();
            if (HasFailure()) return;
        }
    }
}

TEST_F(PoolTest, TwoFilesShareThePoolWithoutConfusingTheirNodes) {
    fill(8, 0);
    ixFile g;
    const std::string other = dir.file("other.i");
    ASSERT_EQ(ixCreate(&g, other, 'E', kIxLittleEndian, kIntKeys), kIxOk);
    ASSERT_EQ(ixSetWriteMode(&g, kIxWriteBatch), kIxOk);
    for (int32_t key = 100000; g.core->header.highWater < 8; ++key) {
        ASSERT_EQ(ixAdd(&g, 2, &key, key, dataFor(key, 60).data(), 60), kIxOk);
    }
    // Node 5 of each file, read in turn, keeps its own contents.
    ixNode* a;
    ixNode* b;
    ASSERT_EQ(ixReadNode(&f, nullptr, 5, &a), kIxOk);
    ixNode copyA = *a;
    ASSERT_EQ(ixReadNode(&g, nullptr, 5, &b), kIxOk);
    ixNode copyB = *b;
    const uint64_t reads = f.stats.nodeReads + g.stats.nodeReads;
    ASSERT_EQ(ixReadNode(&f, nullptr, 5, &a), kIxOk);
    EXPECT_EQ(std::memcmp(a->entries, copyA.entries, kIxEntryArea), 0);
    ASSERT_EQ(ixReadNode(&g, nullptr, 5, &b), kIxOk);
    EXPECT_EQ(std::memcmp(b->entries, copyB.entries, kIxEntryArea), 0);
    EXPECT_EQ(f.stats.nodeReads + g.stats.nodeReads, reads) << "both stayed in the pool";

    // Interleaved changes and lookups in both.
    for (int32_t i = 0; i < 300; ++i) {
        int32_t ka = 50000 + i, kb = 200000 + i;
        ASSERT_EQ(add(ka, dataFor(ka, 25)), kIxOk);
        ASSERT_EQ(ixAdd(&g, 2, &kb, kb, dataFor(kb, 25).data(), 25), kIxOk);
        std::string data;
        ASSERT_EQ(find(ka, &data), kIxOtherRecord);
        ASSERT_EQ(data, dataFor(ka, 25));
        char buffer[64];
        ASSERT_EQ(ixFind(&g, 2, &kb, 0, buffer, 64), kIxOtherRecord);
        ASSERT_EQ(std::string(buffer, 25), dataFor(kb, 25));
    }
    ASSERT_EQ(ixClose(&g), kIxOk);
    std::string problem;
    EXPECT_EQ(ixVerifyFile(other, &problem), kIxOk) << problem;
    closeAndVerify();
}

TEST_F(PoolTest, FreeingThePoolWaitsUntilNoFileIsOpen) {
    create();
    EXPECT_EQ(ixFreeBuffers(&f), kIxNotFound);
    ASSERT_EQ(add(1, "one"), kIxOk) << "the pool is still usable";
    ASSERT_EQ(ixClose(&f), kIxOk);
    EXPECT_EQ(ixFreeBuffers(&f), kIxOk);
    EXPECT_FALSE(ixPoolCreated());
    reopen();
    EXPECT_TRUE(ixPoolCreated());
    EXPECT_EQ(find(1), kIxOtherRecord);
}

TEST_F(PoolTest, APoolThatCannotBeHadFailsTheOpenAndIsTriedAgainLater) {
    create();
    ASSERT_EQ(ixClose(&f), kIxOk);
    ASSERT_EQ(ixFreeBuffers(&f), kIxOk);
    const size_t blocks = qwsys::memBlocksLive();
    qwsys::memFaults::failNthAlloc(4);
    EXPECT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, kIntKeys), kIxOutOfMemory);
    EXPECT_EQ(f.state, 'C');
    EXPECT_FALSE(ixPoolCreated());
    EXPECT_EQ(qwsys::memBlocksLive(), blocks) << "the buffers had so far are given back";
    qwsys::memFaults::reset();
    reopen();
}

TEST_F(PoolTest, TheFileGrowsByTheShortfallOrTenNodes) {
    create();
    // A tree of two levels whose spare nodes ran down to one.
    f.core->header.levels = 2;
    f.core->header.highWater = 9;
    ASSERT_EQ(f.core->header.nodeCount, 10);
    ASSERT_EQ(ixGrowFile(&f), kIxOk);
    EXPECT_EQ(f.core->header.nodeCount, 20);
    EXPECT_EQ(qwtest::readFile(path).size(), 21u * kIxBlockSize);
    EXPECT_EQ(ixGrowFile(&f), kIxOk);
    EXPECT_EQ(f.core->header.nodeCount, 20) << "enough spare nodes now";
    f.core->header.levels = 1;
    f.core->header.highWater = 1;
}

TEST_F(PoolTest, NodesThatDoNotFitOrLieOutsideTheFileAreNotWritten) {
    create();
    ixNode overfull;
    overfull.freeBytes = -3;
    overfull.count = 40;
    EXPECT_EQ(ixWriteNode(&f, overfull, 1), kIxDamaged);
    ixNode fine;
    EXPECT_EQ(ixWriteNode(&f, fine, f.core->header.nodeCount), kIxDamaged) << "the node count itself is outside";
    EXPECT_EQ(ixWriteNode(&f, fine, -1), kIxNegativeNode);
    ixNode* node;
    EXPECT_EQ(ixReadNode(&f, nullptr, f.core->header.highWater, &node), kIxBeyondHighWater);
    EXPECT_EQ(ixReadNode(&f, nullptr, -2, &node), kIxNegativeNode);
}

}  // namespace

namespace {

// The cache of clean images under the pool: nodes the pool gave up come
// back without a read of the file, but never as an image the file does not
// hold.
TEST_F(PoolTest, NodesThePoolGaveUpComeBackFromTheCacheWithoutARead) {
    fill(30);
    ixNode* node;
    for (int32_t n = 0; n < 25; ++n) ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
    const uint64_t reads = f.stats.nodeReads;
    for (int32_t n = 0; n < 25; ++n) ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
    EXPECT_EQ(f.stats.nodeReads, reads);
    closeAndVerify();
}

// Images of every fill, from an empty free node to a full leaf, come back
// from the cache as the file holds them, header fields and entry bytes,
// zeros past the entries included.
TEST_F(PoolTest, ImagesOfEverySizeComeBackFromTheCacheAsTheFileHoldsThem) {
    fill(30);
    expectEveryNodeBackFromMemoryAsTheFileHoldsIt();
    closeAndVerify();
}

// A node read into a working buffer is the pool's too: asked of the pool
// afterwards it is the file's image, also when the cache has let that go
// in between (then it is read again).
TEST_F(PoolTest, ANodeReadIntoAWorkingBufferIsHeldByThePoolAsTheFileHoldsIt) {
    fill(30);
    ixNode* node;
    const int32_t nodes = f.core->header.highWater;
    for (int32_t n = 0; n < nodes; ++n) ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
    const std::string file = bytes();
    constexpr int32_t kRead = kIxPoolSize - 2;
    const uint64_t reads = f.stats.nodeReads;
    for (int32_t n = 0; n < kRead; ++n) {
        ASSERT_EQ(ixReadNode(&f, &ixLeafBuffer(), n, &node), kIxOk);
        expectAsTheFileHolds(*node, n, file);
    }
    for (int32_t n = 0; n < kRead; n += 2) ixCacheDrop(&f, n);
    for (int32_t n = kRead - 1; n >= 0; --n) {
        ASSERT_TRUE(ixPoolHolds(&f, n)) << n;
        ixNode peeked;
        ASSERT_EQ(ixPeekNode(&f, n, peeked), kIxOk);
        expectAsTheFileHolds(peeked, n, file);
        ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
        expectAsTheFileHolds(*node, n, file);
    }
    EXPECT_EQ(f.stats.nodeReads - reads, uint64_t(kRead / 2)) << "the images the cache let go";
    closeAndVerify();
}

// A node written again and again, a little longer each time, comes back
// from the cache as the file holds it after each write, whether its new
// image took the older one's place or a new one.
TEST_F(PoolTest, ANodeWrittenAgainAndAgainComesBackFromTheCacheAsWritten) {
    fill(30);
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
    int32_t key = 1000000;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(add(key, dataFor(key, 5 + round)), kIxOk);
        ++key;
        ASSERT_EQ(ixFlush(&f), kIxOk);
        ASSERT_NO_FATAL_FAILURE(expectEveryNodeBackFromMemoryAsTheFileHoldsIt());
        if (HasFailure()) break;
    }
    closeAndVerify();
}

// More images than the cache has room for, by their number (nodes of one
// entry) and by their bytes (full nodes): it gives older images up for new
// ones and serves each node as the file holds it, the bytes after its
// entries included, whether it keeps the entries as they are or in their
// short form.
TEST_F(PoolTest, ACacheOutgrownByTheFileServesOnlyTheFilesImages) {
    struct Fill {
        const char* what;
        int32_t nodes;
        int entries;
    };
    for (const Fill& fill : {Fill{"more nodes than the cache has places", kIxCacheMostImages + 2000, 1},
                             Fill{"more bytes than the cache has room", 8000, 32}}) {
        SCOPED_TRACE(fill.what);
        FileBuilder b;
        b.header.keyTypes[2] = kIxKeyLong;
        for (int32_t n = 0; n < fill.nodes; ++n) {
            std::vector<std::vector<uint8_t>> entries;
            for (int i = 0; i < fill.entries; ++i)
                entries.push_back(FileBuilder::leafEntry(2, FileBuilder::intKey(n * 100 + i), n + 1, 128,
                                                         dataFor(n * 100 + i, 20)));
            b.node(n, 0, entries);
        }
        // Some nodes hold bytes after their entries in the file.
        std::string file = b.bytes();
        for (int32_t n = 0; n < fill.nodes; n += 7) file[size_t(n + 2) * kIxBlockSize - 1 - size_t(n % 5)] = char(n | 1);
        qwtest::writeFile(path, file);
        const ixKeyDesc keys[] = {{2, kIxKeyLong, nullptr}, {0, 0, nullptr}};
        ASSERT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, keys), kIxOk);
        ixNode* node;
        for (int32_t n = 0; n < fill.nodes; ++n) ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
        const uint64_t reads = f.stats.nodeReads;
        // Last read first: the newest images are the ones still kept.
        for (int32_t n = fill.nodes - 1; n >= 0; --n) {
            ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
            ixNode expected;
            ixDecodeNode(reinterpret_cast<const uint8_t*>(file.data()) + size_t(n + 1) * kIxBlockSize, expected, true);
            ASSERT_EQ(node->leftChild, expected.leftChild) << n;
            ASSERT_EQ(node->next, expected.next) << n;
            ASSERT_EQ(node->prev, expected.prev) << n;
            ASSERT_EQ(node->count, expected.count) << n;
            ASSERT_EQ(node->freeBytes, expected.freeBytes) << n;
            ASSERT_EQ(node->level, expected.level) << n;
            ASSERT_EQ(std::memcmp(node->entries, expected.entries, kIxEntryArea), 0) << n;
        }
        EXPECT_GT(f.stats.nodeReads, reads) << "the cache gave images up";
        EXPECT_LT(f.stats.nodeReads - reads, uint64_t(fill.nodes)) << "and kept others";
        ASSERT_EQ(ixClose(&f), kIxOk);
    }
}

// A node looked up again and again stays in the cache while more nodes than
// it holds pass through; one looked up once goes.
TEST_F(PoolTest, ANodeInUseOutlastsNodesReadOnce) {
    constexpr int32_t kNodes = 10000;  // of about 1 KB each: more than the cache holds
    std::mt19937 random(7);
    FileBuilder b;
    b.header.keyTypes[2] = kIxKeyLong;
    for (int32_t n = 0; n < kNodes; ++n) {
        std::vector<std::vector<uint8_t>> entries;
        for (int i = 0; i < 32; ++i) {
            std::string data(20, '\0');
            for (char& c : data) c = char(random());
            entries.push_back(FileBuilder::leafEntry(2, FileBuilder::intKey(n * 100 + i), n + 1, 128, data));
        }
        b.node(n, 0, entries);
    }
    b.write(path);
    const ixKeyDesc keys[] = {{2, kIxKeyLong, nullptr}, {0, 0, nullptr}};
    ASSERT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, keys), kIxOk);
    ixNode* node;
    for (int32_t n = 0; n < kNodes; ++n) {
        ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
        if (n % 50 == 0) {
            ASSERT_EQ(ixReadNode(&f, nullptr, 0, &node), kIxOk);
        }
    }
    EXPECT_EQ(f.stats.nodeReads, uint64_t(kNodes)) << "node 0 was read from the file once";
    ASSERT_EQ(ixReadNode(&f, nullptr, 0, &node), kIxOk);
    EXPECT_EQ(f.stats.nodeReads, uint64_t(kNodes));
    ASSERT_EQ(ixReadNode(&f, nullptr, 1, &node), kIxOk);
    EXPECT_EQ(f.stats.nodeReads, uint64_t(kNodes) + 1) << "node 1 was given up";
    EXPECT_EQ(std::memcmp(node->entries, b.nodes[1].entries, kIxEntryArea), 0);
    ASSERT_EQ(ixClose(&f), kIxOk);
}

// The cache tells openings apart: a file opened after another was closed
// (or beside it) gets its own images, whatever node numbers the two share.
TEST_F(PoolTest, AnOpeningNeverGetsTheImagesOfAnother) {
    fill(20, 0);
    ixNode* node;
    for (int32_t n = 0; n < 20; ++n) ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
    ASSERT_EQ(ixClose(&f), kIxOk);
    const std::string first = path;
    for (const char* name : {"second.i", "third.i"}) {
        SCOPED_TRACE(name);
        path = dir.file(name);
        fill(20, 500000);
        for (int32_t n = 0; n < 20; ++n) ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
        const std::string file = bytes();
        ixFile other;
        ASSERT_EQ(ixOpen(&other, first, 'E', kIxAccessReadWrite, kIntKeys), kIxOk);
        for (int32_t n = 0; n < 20; ++n) ASSERT_EQ(ixReadNode(&other, nullptr, n, &node), kIxOk);
        for (int32_t n = 0; n < 20; ++n) {
            ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
            ixNode expected;
            ixDecodeNode(reinterpret_cast<const uint8_t*>(file.data()) + size_t(n + 1) * kIxBlockSize, expected,
                         f.core->header.bigEndian);
            EXPECT_EQ(node->count, expected.count) << n;
            EXPECT_EQ(std::memcmp(node->entries, expected.entries, kIxEntryArea), 0) << n;
        }
        ASSERT_EQ(ixClose(&other), kIxOk);
        closeAndVerify();
    }
}

TEST_F(PoolTest, TheCacheNeverServesAnImageTheFileDoesNotHold) {
    fill(30);
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
    ixNode* node;
    ASSERT_EQ(ixReadNode(&f, nullptr, 3, &node), kIxOk);  // node 3 cached clean
    const ixNode original = *node;
    ixNode changed = original;
    changed.next = 4321;
    ASSERT_EQ(ixWriteNode(&f, changed, 3), kIxOk);  // dirty in the pool only
    // Pushing node 3 out of the pool puts it in the write-behind area; its
    // write at the flush fails, so the file still holds the old image and
    // the area keeps the new one.
    for (int32_t n = 10; n < 20; ++n) ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 2);  // the header goes first
    EXPECT_EQ(ixFlush(&f), kIxWriteFailed);
    EXPECT_EQ(be32(nodeBytes(3), 4), original.next);
    ASSERT_EQ(ixReadNode(&f, nullptr, 3, &node), kIxOk);
    EXPECT_EQ(node->next, 4321) << "the kept change, not the cached image";
    // Once written, the new image is what comes back after the pool let it go.
    ASSERT_EQ(ixFlush(&f), kIxOk);
    EXPECT_EQ(be32(nodeBytes(3), 4), 4321);
    for (int32_t n = 10; n < 21; ++n) ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
    const uint64_t reads = f.stats.nodeReads;
    ASSERT_EQ(ixReadNode(&f, nullptr, 3, &node), kIxOk);
    EXPECT_EQ(node->next, 4321);
    // The flush gave the mapping up: the node's run comes into the cache by
    // one call (the file fits the cache).
    EXPECT_LE(f.stats.nodeReads - reads, 1u);
    ASSERT_EQ(ixWriteNode(&f, original, 3), kIxOk);
    closeAndVerify();
}

}  // namespace

namespace {

// In the deferred write mode an exclusive file's nodes come back from its
// mapping, or, while the file fits the cache, from the cache, which a read
// call fills a run of nodes at a time: as the file holds them, whether they
// were read into a pool buffer, a working buffer or peeked at, and after
// flushes that give the mapping up.  Whatever image the cache keeps
// meanwhile is as the file holds it.
class MappedNodesTest : public PoolTest {};

TEST_F(MappedNodesTest, NodesComeBackFromTheMappingAsTheFileHoldsThem) {
    fill(30);
    ixNode* node;
    for (int32_t n = 0; n < 20; ++n) ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);  // images in the cache
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
    const int32_t keys = f.core->header.serial - 1;  // the file holds keys 0 to keys - 1
    int oneSized = 0;  // nodes back with the one size of their entries, and no table
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // Records changed all over the file, so that nodes are pushed out of
        // the pool through the mapping; every other round a flush.
        for (int32_t i = 0; i < 40; ++i) {
            const int32_t key = (i * 7919 + round * 31) % keys;
            const std::string data = dataFor(key, 5 + round * 20);
            ASSERT_EQ(find(key), kIxOtherRecord) << key;  // found, under a record number not asked for
            ASSERT_EQ(ixUpdateCurrent(&f, 2, data.data(), int32_t(data.size())), kIxOk) << key;
        }
        if (round % 2 == 0) {
            ASSERT_EQ(ixFlush(&f), kIxOk);
        }
        ASSERT_EQ(ixWriteDirtyNodes(&f), kIxOk);
        const std::string file = bytes();
        const int32_t nodes = f.core->header.highWater;
        const uint64_t reads = f.stats.nodeReads;
        for (int32_t n = 0; n < nodes; ++n) {
            ixNode cached;
            if (ixCacheLoad(&f, n, cached, 0) >= 0) expectAsTheFileHolds(cached, n, file);
            ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
            oneSized += ixNodeOneSized(*node) ? 1 : 0;
            expectAsTheFileHolds(*node, n, file);
        }
        for (int32_t n = nodes - 1; n >= 0; --n) {
            ASSERT_EQ(ixReadNode(&f, &ixLeafBuffer(), n, &node), kIxOk);
            expectAsTheFileHolds(*node, n, file);
            ixNode peeked;
            ASSERT_EQ(ixPeekNode(&f, n, peeked), kIxOk);
            expectAsTheFileHolds(peeked, n, file);
        }
        EXPECT_LE(f.stats.nodeReads - reads, uint64_t(nodes + 31) / 32) << "at most one call a run of 32 nodes";
        if (HasFailure()) break;
    }
    EXPECT_GT(oneSized, 0);
    // Back to writes by calls: the nodes come from the file and the cache
    // again, as the file holds them.
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteThrough), kIxOk);
    const std::string file = bytes();
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t n = 0; n < f.core->header.highWater; ++n) {
            ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
            expectAsTheFileHolds(*node, n, file);
        }
    }
    closeAndVerify();
}

// A mapped file that fits the cache is read by one call for each run of
// 32 nodes, not through the mapping (whose first touch of each page costs a
// fault), after an opening and after each flush that gave the mapping up.
TEST_F(MappedNodesTest, AFileThatFitsTheCacheIsReadARunOfNodesAtATime) {
    fill(100);
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
    const int32_t keys = f.core->header.serial - 1;
    ixNode* node;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const int32_t nodes = f.core->header.highWater;
        const uint64_t reads = f.stats.nodeReads;
        for (int32_t n = nodes - 1; n >= 0; --n) ASSERT_EQ(ixReadNode(&f, nullptr, n, &node), kIxOk);
        // The images the cache kept through the flush come back without a call.
        if (round == 0) {
            EXPECT_EQ(f.stats.nodeReads - reads, uint64_t(nodes + 31) / 32);
        } else {
            EXPECT_LE(f.stats.nodeReads - reads, uint64_t(nodes + 31) / 32);
        }
        const std::string file = bytes();
        for (int32_t n = 0; n < nodes; ++n) {
            ASSERT_EQ(ixReadNode(&f, &ixLeafBuffer(), n, &node), kIxOk);
            expectAsTheFileHolds(*node, n, file);
        }
        for (int32_t i = 0; i < 50; ++i) {
            const int32_t key = (i * 7919 + round) % keys;
            const std::string data = dataFor(key, 30 + round);
            ASSERT_EQ(find(key), kIxOtherRecord) << key;
            ASSERT_EQ(ixUpdateCurrent(&f, 2, data.data(), int32_t(data.size())), kIxOk) << key;
        }
        ASSERT_EQ(ixFlush(&f), kIxOk);
    }
    closeAndVerify();
}

// A numbered add is the two updates of a new record number and an add, with
// one disk flush for both: the same bytes and change counter as the calls
// one after the other.
TEST_F(PoolTest, ANumberedAddWritesWhatTheTwoCallsWriteWithOneFlush) {
    qwtest::TempDir other;
    const std::string twinPath = other.file("twin.i");
    ixFile twin;
    create();
    ASSERT_EQ(ixCreate(&twin, twinPath, 'E', kIxBigEndian, kIntKeys), kIxOk);
    for (int32_t key = 0; key < 300; ++key) {
        const std::string data = dataFor(key, 20 + key % 50);
        const uint64_t flushes = f.stats.flushes;
        int32_t record = -1;
        ASSERT_EQ(ixAddNumbered(&f, 2, &key, data.data(), int32_t(data.size()), &record), kIxOk);
        EXPECT_EQ(record, key + 1);
        EXPECT_EQ(f.recordNumber, key + 1);
        EXPECT_LE(f.stats.flushes - flushes, 2u) << "one flush, and one more after a growth";
        ASSERT_EQ(ixNewRecordNumber(&twin), kIxOk);
        ASSERT_EQ(ixAdd(&twin, 2, &key, twin.recordNumber, data.data(), int32_t(data.size())), kIxOk);
    }
    EXPECT_EQ(f.core->header.changeCounter, twin.core->header.changeCounter);
    // A key that exists: the number is drawn, the add refused, one flush all the same.
    int32_t key = 7, record = -1;
    const uint64_t flushes = f.stats.flushes;
    EXPECT_EQ(ixAddNumbered(&f, 2, &key, "x", 1, &record), kIxNotFound);
    EXPECT_EQ(record, 301);
    EXPECT_EQ(f.stats.flushes - flushes, 1u);
    ASSERT_EQ(ixNewRecordNumber(&twin), kIxOk);
    EXPECT_EQ(ixAdd(&twin, 2, &key, twin.recordNumber, "x", 1), kIxNotFound);
    ASSERT_EQ(ixClose(&twin), kIxOk);
    ASSERT_EQ(ixClose(&f), kIxOk);
    EXPECT_EQ(bytes(), qwtest::readFile(twinPath));
    closeAndVerify();
}

}  // namespace

namespace {

// With one flush for both updates of a numbered add, a crash may keep the
// added record and lose the header's step of the serial counter, so that the
// number is handed out again.  Records are told apart by key number, key
// value and record number, and a key value is added only once, so the two
// records of one number both stay whole.
TEST_F(PoolTest, ANumberHandedOutAgainAfterACrashLosesNoRecord) {
    create();
    for (int32_t key = 0; key < 20; ++key) ASSERT_EQ(add(key * 10, dataFor(key, 30)), kIxOk);
    const std::string before = bytes();
    int32_t first = 500, record = -1;
    ASSERT_EQ(ixAddNumbered(&f, 2, &first, "first", 5, &record), kIxOk);
    // The leaf reached the disk, the header with the counter's step did not.
    std::string crashed = bytes();
    ASSERT_EQ(crashed.size(), before.size());
    crashed.replace(0, kIxHeaderRecord, before, 0, kIxHeaderRecord);
    ASSERT_EQ(ixClose(&f), kIxOk);
    qwtest::writeFile(path, crashed);

    reopen();
    int32_t second = 505, again = -1;
    ASSERT_EQ(ixAddNumbered(&f, 2, &second, "second", 6, &again), kIxOk);
    EXPECT_EQ(again, record) << "the number is handed out again";
    std::string data;
    for (auto [key, text] : {std::pair{first, "first"}, std::pair{second, "second"}}) {
        ASSERT_EQ(ixFind(&f, 2, &key, record, nullptr, 0), kIxOk) << key;
        ASSERT_EQ(find(key, &data), kIxOtherRecord);
        EXPECT_EQ(data, text);
    }
    // Removing one leaves the other.
    ASSERT_EQ(ixFind(&f, 2, &second, record, nullptr, 0), kIxOk);
    ASSERT_EQ(ixDeleteCurrent(&f, 2), kIxOk);
    ASSERT_EQ(find(first, &data), kIxOtherRecord);
    EXPECT_EQ(data, "first");
    EXPECT_EQ(ixAddNumbered(&f, 2, &first, "dup", 3, &again), kIxNotFound) << "a key value is added once";
    closeAndVerify();
}

}  // namespace
