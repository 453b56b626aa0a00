// The change journal and the before-image file: what the journal records,
// and an update cut off between its writes and its end undone again.
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include "bank/index/ixBracket.h"
#include "bank/index/ixJournal.h"
#include "tests/bank/index/ixTestHelpers.h"

using namespace ixtest;

namespace {

// These tests drive the change journal through an open index file and check its items, their
// numbering and the nodes they occupy. JournalTest supplies the reading and deleting helpers, and
// BeforeImageTest adds a second index file that receives the old node contents. There a child
// process leaves an update unfinished, and the parent restores the file and compares it with a
// snapshot. The trimming tests drop old items and check that numbering goes on across trims and
// reopens. Journal mode, write mode and the before-image file are set again after an open where a
// test needs them.
class JournalTest : public IndexTest {
protected:
    // The journal is read through f, which must be open. A failed read is reported with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    std::vector<ixJournalItem> journal() {
        std::vector<ixJournalItem> items;
        EXPECT_EQ(ixReadJournal(&f, &items), kIxOk);
        return items;
    }
    static std::vector<int> types(const std::vector<ixJournalItem>& items) {
        std::vector<int> out;
        for (const ixJournalItem& item : items) out.push_back(item.type);
        return out;
    }
    // The find makes the entry current, which is what ixDeleteCurrent then removes. kIxOtherRecord
    // also counts as a hit: the key exists, but under another record number than the one asked
    // for.
    ixStatus remove(int32_t key) {
        ixStatus st = find(key);
        if (st != kIxOk && st != kIxOtherRecord) return st;
        return ixDeleteCurrent(&f, 2);
    }
};

TEST_F(JournalTest, ItemsOfEachMode) {
    using V = std::vector<int>;
    // The mode is a pair of bits: 1 records the entries inserted and removed, 2 records the begin,
    // node writes and end of each update, and 3 records both.
    struct Case {
        int mode;
        V add;     // items of one ixAdd in write mode 3 (the first starts the journal)
        V remove;  // of one ixDeleteCurrent
    };
    const Case cases[] = {
        {1, V{kIxItemInserted}, V{kIxItemRemoved}},
        {2, V{kIxItemBegun, kIxItemNodeWritten, kIxItemEnded}, V{kIxItemBegun, kIxItemNodeWritten, kIxItemEnded}},
        {3, V{kIxItemBegun, kIxItemInserted, kIxItemNodeWritten, kIxItemEnded},
         V{kIxItemBegun, kIxItemRemoved, kIxItemNodeWritten, kIxItemEnded}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        if (f.state == 'O') {
            ASSERT_EQ(ixClose(&f), kIxOk);
        }
        // Each mode needs a new file, because the sequence check below expects numbering from 0.
        qwsys::fileDelete(path);
        create();
        f.journalMode = c.mode;
        // The mode number doubles as the key, so the removal below finds the same record.
        ASSERT_EQ(ixAdd(&f, 2, &c.mode, 7, "data", 4), kIxOk);
        std::vector<ixJournalItem> items = journal();
        EXPECT_EQ(types(items), c.add);
        const size_t added = items.size();
        ASSERT_EQ(remove(c.mode), kIxOk);
        items = journal();
        const V all = types(items);
        // The journal still holds the items of the add, so only the tail behind them belongs to
        // the removal.
        EXPECT_EQ(V(all.begin() + long(added), all.end()), c.remove);
        // Sequence numbers run on without a gap across both updates, unlike the per-update count
        // checked below.
        for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].sequence, int32_t(i));
        if (c.mode & 1) {
            // The entry items carry the leaf entry: key 2, record 7, key value, data.
            const ixJournalItem& inserted = items[c.mode == 1 ? 0 : 1];
            // The body is the whole leaf entry: 4 data bytes, 4 key bytes, and 7 for the length,
            // key number, segment byte and record number. That puts the key number at offset 1 and
            // the record number at 3.
            ASSERT_EQ(inserted.body.size(), 4u + 4u + 7u);
            EXPECT_EQ(inserted.body[1], 2);
            EXPECT_EQ(be32(std::string(inserted.body.begin(), inserted.body.end()), 3), 7);
        }
        if (c.mode & 2) {
            // Begin and end of one update carry its change counter; counts start again.
            EXPECT_EQ(items.front().changeCounter, items[added - 1].changeCounter);
            // The added index is the first item of the second update, so the count is back at 0
            // there while the change counter has moved up by one.
            EXPECT_EQ(items.front().count, 0);
            EXPECT_EQ(items[added].count, 0);
            EXPECT_EQ(items[added].changeCounter, items.front().changeCounter + 1);
        }
        closeAndVerify();
    }
}

TEST_F(JournalTest, GrowsOverManyNodesLeavesTheLockTableOutAndStaysSound) {
    create();
    f.journalMode = 3;
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
    for (int32_t key = 0; key < 150; ++key) ASSERT_EQ(add(key, dataFor(key, 30)), kIxOk);
    uint8_t lockKey[] = {3, 2, 0, 1};
    // Key 20 holds the lock table. Its entry is stored like others but must not show up as an
    // inserted item, so the count below stays at 150.
    ASSERT_EQ(ixAdd(&f, 20, lockKey, 5, "\0\1", 2), kIxOk);
    std::vector<ixJournalItem> items = journal();
    int inserted = 0;
    for (const ixJournalItem& item : items)
        if (item.type == kIxItemInserted) {
            ++inserted;
            EXPECT_NE(item.body[1], 20);
        }
    EXPECT_EQ(inserted, 150);
    // Reopened, the journal goes on where it ended.
    reopen();
    f.journalMode = 3;
    ASSERT_EQ(add(1000, "x"), kIxOk);
    std::vector<ixJournalItem> more = journal();
    ASSERT_GT(more.size(), items.size());
    // The next number has to come from the file, as the reopened handle has written no items of
    // its own yet.
    EXPECT_EQ(more[items.size()].sequence, items.back().sequence + 1);
    ASSERT_EQ(ixClose(&f), kIxOk);
    std::string problem;
    ixVerifyReport report;
    ASSERT_EQ(ixVerifyFile(path, &problem, &report), kIxOk) << problem;
    EXPECT_GT(report.journalNodes, 3);
    // 150 keys, the lock-table entry and key 1000.
    EXPECT_EQ(report.records, 152);
}

// ---- Before-images -------------------------------------------------------------

class BeforeImageTest : public JournalTest, public ::testing::WithParamInterface<int> {
protected:
    // Setup stores 100 records under the multiples of 3 below 300, with journalling not yet on.
    // Key 1 stays free for the child's complete update. The file for the images is an index file
    // too, made in the same byte order.
    void SetUp() override {
        create(kIntKeys, GetParam());
        ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
        for (int32_t key = 0; key < 300; key += 3) ASSERT_EQ(add(key, dataFor(key, 60)), kIxOk);
        ASSERT_EQ(ixClose(&f), kIxOk);
        ixFile images;
        ASSERT_EQ(ixCreate(&images, imagesPath, 'E', GetParam(), kIntKeys), kIxOk);
        ASSERT_EQ(ixClose(&images), kIxOk);
    }
    // Opens the file with the journal and the before-images on.
    bool openJournalled(ixFile& file, ixFile& images) {
        // The image file is opened first and only pointed to by the main file, so the caller must
        // keep it alive and open until the main file is closed.
        if (ixOpen(&images, imagesPath, 'E', kIxAccessReadWrite, kIntKeys) != kIxOk) return false;
        if (ixOpen(&file, path, 'E', kIxAccessReadWrite, kIntKeys) != kIxOk) return false;
        file.beforeImages = &images;
        file.journalMode = 2;
        return true;
    }
    // In a child process: a whole update and a flush, a copy of the file as
    // it then stands, then an update cut off after its writes (splits, a new leaf
    // chain, new nodes) before its end.
    bool crashMidUpdate() {
        // The result is true only if the child got through every step. Its exit codes 1 to 5 tell
        // which step failed, since a test assertion in the child would not reach the parent's
        // results.
        const std::string p = path, snapshot = snapshotPath;
        pid_t pid = fork();
        if (pid == 0) {
            ixFile file, images;
            if (!openJournalled(file, images)) _exit(1);
            int32_t key = 1;
            // Without the flush, parts of the finished update could still be in memory and missing
            // from the snapshot.
            if (ixAdd(&file, 2, &key, 1, "whole", 5) != kIxOk || ixFlush(&file) != kIxOk) _exit(2);
            qwtest::writeFile(snapshot, qwtest::readFile(p));
            // The explicit begin puts all the adds and the delete below into one update, which is
            // never ended.
            if (ixBeginUpdate(&file) != kIxOk) _exit(3);
            for (key = 1000; key < 1400; ++key) {
                std::string data = dataFor(key, 60);
                if (ixAdd(&file, 2, &key, key, data.data(), int32_t(data.size())) != kIxOk) _exit(4);
            }
            key = 30;
            // Key 30 comes from the setup. Deleting it inside the lost update lets the test check
            // that removed data returns, not just that added data disappears.
            if (ixFind(&file, 2, &key, 0, nullptr, 0) != kIxOtherRecord || ixDeleteCurrent(&file, 2) != kIxOk)
                _exit(5);
            // _exit runs no destructors or exit handlers, so nothing gets a chance to close the
            // file or finish the update.
            _exit(0);  // dies inside the update
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // WEXITSTATUS means something only after a normal exit, so WIFEXITED is tested first and a
        // child killed by a signal counts as a failure.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Both paths are built from the base fixture's directory, which is constructed before these
    // members.
    std::string imagesPath = dir.file("images.i");
    std::string snapshotPath = dir.file("snapshot.i");
};

TEST_P(BeforeImageTest, AnUpdateCutOffBeforeItsEndIsUndone) {
    ASSERT_TRUE(crashMidUpdate());
    ASSERT_NE(bytes(), qwtest::readFile(snapshotPath)) << "the cut-off update wrote nodes";
    int restored = 0;
    ASSERT_EQ(ixRestoreBeforeImages(path, imagesPath, &restored), kIxOk);
    EXPECT_GT(restored, 3);
    // The restored file must equal the snapshot byte for byte, its header and journal included.
    EXPECT_EQ(bytes(), qwtest::readFile(snapshotPath));
    std::string problem;
    ixVerifyReport report;
    ASSERT_EQ(ixVerifyFile(path, &problem, &report), kIxOk) << problem;
    // The 100 records of the setup plus key 1 from the update that had ended.
    EXPECT_EQ(report.records, 101);
    EXPECT_EQ(report.journalNodes, 1);
    // Nothing is left to undo; the file works on.
    ASSERT_EQ(ixRestoreBeforeImages(path, imagesPath, &restored), kIxOk);
    EXPECT_EQ(restored, 0);
    reopen();
    std::string data;
    ASSERT_EQ(find(30, &data), kIxOtherRecord);
    EXPECT_EQ(data, dataFor(30, 60));
    EXPECT_EQ(find(1000), kIxNotFound);
    ASSERT_EQ(add(1000, "again"), kIxOk);
    closeAndVerify();
}

TEST_P(BeforeImageTest, AnUpdateThatEndedStays) {
    ixFile images;
    ASSERT_TRUE(openJournalled(f, images));
    // Each add here is a complete update of its own, so images are written but none may be applied
    // later.
    for (int32_t key = 1000; key < 1020; ++key) ASSERT_EQ(add(key, dataFor(key, 60)), kIxOk);
    EXPECT_GT(f.core->journal.imagesTotal, 0);
    // The main file is closed before the image file because it still refers to it.
    ASSERT_EQ(ixClose(&f), kIxOk);
    ASSERT_EQ(ixClose(&images), kIxOk);
    const std::string written = bytes();
    // Starting at -1 shows that the call itself sets the count to 0.
    int restored = -1;
    ASSERT_EQ(ixRestoreBeforeImages(path, imagesPath, &restored), kIxOk);
    EXPECT_EQ(restored, 0);
    EXPECT_EQ(bytes(), written);
}

TEST_P(BeforeImageTest, TheHookMayRefuseImages) {
    ixFile images;
    ASSERT_TRUE(openJournalled(f, images));
    // A static can be used in the lambda without a capture. It outlives the test, so it is reset
    // for each byte order.
    static int asked;
    asked = 0;
    f.beforeImageHook = [](ixFile*, const uint8_t*) {
        ++asked;
        // A nonzero result refuses the image: the hook is asked, yet the total below stays at 0,
        // while the add itself succeeds.
        return 1;
    };
    ASSERT_EQ(add(1000, "x"), kIxOk);
    EXPECT_GT(asked, 0);
    EXPECT_EQ(f.core->journal.imagesTotal, 0);
    ASSERT_EQ(ixClose(&f), kIxOk);
    EXPECT_EQ(f.beforeImageHook, nullptr) << "closing detaches the hook";
    EXPECT_EQ(f.beforeImages, nullptr);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, BeforeImageTest, ::testing::Values(kIxBigEndian, kIxLittleEndian));

}  // namespace

namespace {

TEST_F(JournalTest, TrimmingDropsOldItemsAndFreesTheirNodes) {
    create();
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
    f.journalMode = 3;
    for (int32_t key = 0; key < 300; ++key) ASSERT_EQ(add(key, dataFor(key, 30)), kIxOk) << key;
    std::vector<ixJournalItem> items = journal();
    // Each add in mode 3 makes at least four items (begin, insert, node write, end), so 300 adds
    // give at least 1200.
    ASSERT_GT(items.size(), 1000u);
    const int32_t firstNode = f.core->header.journalNode;
    std::string problem;
    // The report is an out parameter because ASSERT needs a function returning void. A failure in
    // here leaves only the lambda. The modes are set again since the file was closed in between.
    auto verified = [&](ixVerifyReport& report) {
        ASSERT_EQ(ixClose(&f), kIxOk);
        ASSERT_EQ(ixVerifyFile(path, &problem, &report), kIxOk) << problem;
        reopen();
        ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
        f.journalMode = 3;
    };
    ixVerifyReport before;
    verified(before);
    ASSERT_GT(before.journalNodes, 5);

    // Keep the items from the middle on.
    const int32_t keepFrom = items[items.size() / 2].sequence;
    int dropped = 0;
    ASSERT_EQ(ixTrimJournal(&f, keepFrom, &dropped), kIxOk);
    // Items 0 to keepFrom - 1 go, so the number dropped equals keepFrom itself.
    EXPECT_EQ(dropped, keepFrom) << "sequence numbers start at 0";
    std::vector<ixJournalItem> after = journal();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().sequence, keepFrom);
    // The header must now point to a later node, since the one that held the oldest items is no
    // longer part of the journal.
    EXPECT_NE(f.core->header.journalNode, firstNode);
    // The trim's own update follows the items kept, numbered on.
    for (size_t i = 1; i < after.size(); ++i) ASSERT_EQ(after[i].sequence, after[i - 1].sequence + 1);
    // Trimming is journalled as an update itself, so the last item is its end and not that of the
    // last add.
    EXPECT_EQ(after.back().type, kIxItemEnded);
    ixVerifyReport trimmed;
    verified(trimmed);
    EXPECT_LT(trimmed.journalNodes, before.journalNodes);
    // The nodes given up have to appear on the free list, or the verifier would see a shorter
    // journal with the space lost.
    EXPECT_GT(trimmed.freeNodes, 0);

    // Freed journal nodes serve the tree and the journal again.
    for (int32_t key = 300; key < 400; ++key) ASSERT_EQ(add(key, dataFor(key, 30)), kIxOk) << key;
    items = journal();
    // Reused nodes must not disturb the order in which items are read.
    for (size_t i = 1; i < items.size(); ++i) ASSERT_EQ(items[i].sequence, items[i - 1].sequence + 1);
    // Trimming everything keeps only the newest item: the begin of the
    // trim's own update, which its node writes and its end follow.
    ASSERT_EQ(ixTrimJournal(&f, INT32_MAX, &dropped), kIxOk);
    items = journal();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items.front().type, kIxItemBegun);
    EXPECT_EQ(items.back().type, kIxItemEnded);
    // The bounds leave out the first and last items, which are the begin and end checked above.
    for (size_t i = 1; i + 1 < items.size(); ++i) EXPECT_EQ(items[i].type, kIxItemNodeWritten);
    const int32_t kept = items.front().sequence;
    closeAndVerify();
    reopen();
    f.journalMode = 3;
    ASSERT_EQ(add(1000, "x"), kIxOk);
    items = journal();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items.front().sequence, kept);
    // Numbering continues from the surviving item instead of starting again at 0, even though
    // nearly everything before it was dropped and the file was reopened.
    for (size_t i = 1; i < items.size(); ++i) ASSERT_EQ(items[i].sequence, kept + int32_t(i));
    // A step of 41 samples ten keys, 0 to 369, from both rounds of adds to show that trimming left
    // the tree's records alone.
    for (int32_t key = 0; key < 400; key += 41) EXPECT_EQ(find(key), kIxOtherRecord) << key;
    closeAndVerify();
}

TEST_F(JournalTest, TrimmingWithoutAJournalOrOnAReaderChangesNothing) {
    create();
    ASSERT_EQ(add(1, "a"), kIxOk);
    int dropped = -1;
    EXPECT_EQ(ixTrimJournal(&f, 100, &dropped), kIxOk);
    EXPECT_EQ(dropped, 0);
    // No journal mode was set, so the add started no journal, and -1 in the header means there is
    // none.
    EXPECT_EQ(f.core->header.journalNode, -1);
    ASSERT_EQ(ixClose(&f), kIxOk);
    ASSERT_EQ(ixOpen(&f, path, 'E', kIxAccessRead, kIntKeys), kIxOk);
    // A reader is refused even though there is nothing to trim, so the access check does not
    // depend on a journal being present.
    EXPECT_EQ(ixTrimJournal(&f, 100, &dropped), kIxReadOnly);
    ASSERT_EQ(ixClose(&f), kIxOk);
    ixFile closed;
    EXPECT_EQ(ixTrimJournal(&closed, 0, &dropped), kIxNotOpen);
}

}  // namespace
