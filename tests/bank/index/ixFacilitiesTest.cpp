// Facilities the bank store never turns on: shared opening by several
// openers (processes, or openings in one process) with byte-range locks,
// node merging on delete and a mirror file.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>

#include "bank/index/ixBracket.h"
#include "bank/index/ixShare.h"
#include "tests/bank/index/ixTestHelpers.h"

using namespace ixtest;

namespace {

class SharedTest : public IndexTest {
protected:
    // A file of keys 0, 10, 20 ... closed again.
    void build(int records) {
        create();
        for (int32_t key = 0; key < records * 10; key += 10) ASSERT_EQ(add(key, dataFor(key, 30)), kIxOk);
        ASSERT_EQ(ixClose(&f), kIxOk);
    }
    static ixStatus addTo(ixFile& file, int32_t key) {
        int32_t record;
        std::string data = dataFor(key, 30);
        return ixAddNumbered(&file, 2, &key, data.data(), int32_t(data.size()), &record);
    }
    // Locks the record first, as a shared file asks.
    static ixStatus removeFrom(ixFile& file, int32_t key) {
        ixStatus st = ixFind(&file, 2, &key, 0, nullptr, 0);
        if (st != kIxOk && st != kIxOtherRecord) return st;
        st = ixLockCurrent(&file, 2);
        if (st != kIxLockEntry) return st;
        return ixDeleteCurrent(&file, 2);
    }
    static int32_t keyOf(const ixFile& file) {
        int32_t v;
        std::memcpy(&v, file.key, 4);
        return v;
    }
    // Runs body in a child process; true when it exited with 0.
    template <typename Body>
    static bool inChild(Body body) {
        pid_t pid = fork();
        if (pid == 0) _exit(body() ? 0 : 1);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

TEST_F(SharedTest, TwoOpeningsInOneProcessSeeEachOthersChanges) {
    build(50);
    ixFile a, b;
    ASSERT_EQ(ixOpen(&a, path, 'S', kIxAccessReadWrite, kIntKeys), kIxOk);
    ASSERT_EQ(ixOpen(&b, path, 'S', kIxAccessReadWrite, kIntKeys), kIxOk);
    EXPECT_EQ(a.core->mode, 'S');
    EXPECT_EQ(a.core->userSlot, 0);
    EXPECT_EQ(b.core->userSlot, 1);
    EXPECT_EQ(a.core->writeMode, kIxWriteBatch);
    ASSERT_EQ(ixSetWriteMode(&a, kIxWriteThrough), kIxOk);
    EXPECT_EQ(a.core->writeMode, kIxWriteBatch) << "a shared file writes at the end of each update";
    ixFile exclusive;
    EXPECT_EQ(ixOpen(&exclusive, path, 'E', kIxAccessReadWrite, kIntKeys), kIxCannotOpen);

    // b stands on 200; a adds 205 and removes 210.
    int32_t key = 200;
    ASSERT_EQ(ixFind(&b, 2, &key, 0, nullptr, 0), kIxOtherRecord);
    ASSERT_EQ(addTo(a, 205), kIxOk);
    ASSERT_EQ(removeFrom(a, 210), kIxOk);
    ASSERT_EQ(ixNext(&b, 2, nullptr, 0), kIxOk);
    EXPECT_EQ(keyOf(b), 205);
    ASSERT_EQ(ixNext(&b, 2, nullptr, 0), kIxOk);
    EXPECT_EQ(keyOf(b), 220);
    // a removes the record b stands on: b cannot read it again.
    ASSERT_EQ(removeFrom(a, 220), kIxOk);
    EXPECT_EQ(ixReadCurrent(&b, 2, nullptr, 0), kIxStaleLost);
    // Stepping back from a changed file starts at the saved place.
    key = 100;
    ASSERT_EQ(ixFind(&b, 2, &key, 0, nullptr, 0), kIxOtherRecord);
    ASSERT_EQ(addTo(a, 95), kIxOk);
    ASSERT_EQ(ixPrevious(&b, 2, nullptr, 0), kIxOk);
    EXPECT_EQ(keyOf(b), 95);
    EXPECT_EQ(a.core->header.changeCounter, b.core->header.changeCounter);
    ASSERT_EQ(ixClose(&a), kIxOk);
    ASSERT_EQ(ixClose(&b), kIxOk);
    closeAndVerify();
}

TEST_F(SharedTest, TwoProcessesShareAFile) {
    build(50);
    ixFile mine;
    ASSERT_EQ(ixOpen(&mine, path, 'S', kIxAccessReadWrite, kIntKeys), kIxOk);
    int32_t key = 300;
    ASSERT_EQ(ixFind(&mine, 2, &key, 0, nullptr, 0), kIxOtherRecord);
    const std::string p = path;
    EXPECT_TRUE(inChild([&] {
        ixFile theirs;
        if (ixOpen(&theirs, p, 'S', kIxAccessReadWrite, kIntKeys) != kIxOk || theirs.core->userSlot != 1) return false;
        for (int32_t k = 1001; k < 1200; k += 2)
            if (addTo(theirs, k) != kIxOk) return false;
        if (addTo(theirs, 305) != kIxOk || removeFrom(theirs, 310) != kIxOk) return false;
        return ixClose(&theirs) == kIxOk;
    }));
    ASSERT_EQ(ixNext(&mine, 2, nullptr, 0), kIxOk);
    EXPECT_EQ(keyOf(mine), 305);
    ASSERT_EQ(ixNext(&mine, 2, nullptr, 0), kIxOk);
    EXPECT_EQ(keyOf(mine), 320);
    std::string data;
    key = 1101;
    std::vector<char> buffer(64);
    ASSERT_EQ(ixFind(&mine, 2, &key, 0, buffer.data(), 64), kIxOtherRecord);
    EXPECT_EQ(std::string(buffer.data(), size_t(mine.dataLength)), dataFor(1101, 30));
    // And the other way round: the child sees this process's change.
    ASSERT_EQ(addTo(mine, 7), kIxOk);
    EXPECT_TRUE(inChild([&] {
        ixFile theirs;
        int32_t k = 7;
        bool ok = ixOpen(&theirs, p, 'S', kIxAccessRead, kIntKeys) == kIxOk &&
                  ixFind(&theirs, 2, &k, 0, nullptr, 0) == kIxOtherRecord;
        return ixClose(&theirs) == kIxOk && ok;
    }));
    ASSERT_EQ(ixClose(&mine), kIxOk);
    closeAndVerify();
}

TEST_F(SharedTest, AProcessWaitsForAnotherOnesUpdate) {
    build(10);
    ixFile mine;
    ASSERT_EQ(ixOpen(&mine, path, 'S', kIxAccessReadWrite, kIntKeys), kIxOk);
    int fromChild[2];
    int toChild[2];
    ASSERT_EQ(pipe(fromChild), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const std::string p = path;
    pid_t pid = fork();
    if (pid == 0) {
        ixFile theirs;
        if (ixOpen(&theirs, p, 'S', kIxAccessReadWrite, kIntKeys) != kIxOk) _exit(1);
        // Holds the writer's locks while the parent tries to read.
        if (ixBeginUpdate(&theirs) != kIxOk) _exit(2);
        char c = 'x';
        if (write(fromChild[1], &c, 1) != 1) _exit(3);
        if (read(toChild[0], &c, 1) != 1) _exit(4);
        usleep(100000);
        _exit(ixEndUpdate(&theirs) == kIxOk && ixClose(&theirs) == kIxOk ? 0 : 5);
    }
    char c;
    ASSERT_EQ(read(fromChild[0], &c, 1), 1);
    ASSERT_EQ(write(toChild[1], &c, 1), 1);
    int32_t key = 50;
    EXPECT_EQ(ixFind(&mine, 2, &key, 0, nullptr, 0), kIxOtherRecord) << "read once the writer let go";
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(ixClose(&mine), kIxOk);
}

// The gate queue: a writer that holds the gate while it waits for the
// readers inside to leave keeps readers that come after it at the gate, so
// they read its change and cannot keep it waiting.
TEST_F(SharedTest, ReadersQueueAtTheGateBehindAWaitingWriter) {
    build(10);
    ixFile reader;
    ASSERT_EQ(ixOpen(&reader, path, 'S', kIxAccessRead, kIntKeys), kIxOk);
    ASSERT_EQ(ixBeginRead(&reader), kIxOk);
    int opened[2];
    ASSERT_EQ(pipe(opened), 0);
    const std::string p = path;
    pid_t writer = fork();
    if (writer == 0) {
        ixFile theirs;
        if (ixOpen(&theirs, p, 'S', kIxAccessReadWrite, kIntKeys) != kIxOk) _exit(1);
        char c = 'x';
        if (write(opened[1], &c, 1) != 1) _exit(2);
        // Takes the gate, then waits for the reader above to leave.
        _exit(addTo(theirs, 555) == kIxOk && ixClose(&theirs) == kIxOk ? 0 : 3);
    }
    char c;
    ASSERT_EQ(read(opened[0], &c, 1), 1);
    bool gateTaken = false;
    for (int i = 0; i < 500 && !gateTaken; ++i) {
        gateTaken = qwsys::fileRangeHeld(reader.core->handle, kIxGateByte, 1);
        if (!gateTaken) usleep(10000);
    }
    ASSERT_TRUE(gateTaken);
    pid_t late = fork();
    if (late == 0) {
        // Opening reads too: it waits at the gate until the writer is done.
        ixFile theirs;
        int32_t key = 555;
        bool ok = ixOpen(&theirs, p, 'S', kIxAccessRead, kIntKeys) == kIxOk &&
                  ixFind(&theirs, 2, &key, 0, nullptr, 0) == kIxOtherRecord;
        _exit(ixClose(&theirs) == kIxOk && ok ? 0 : 1);
    }
    usleep(200000);  // time enough for a late reader to slip past a gate that did not hold it
    ASSERT_EQ(ixEndRead(&reader), kIxOk);
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer's add";
    waitpid(late, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the late reader read after the writer";
    int32_t key = 555;
    EXPECT_EQ(ixFind(&reader, 2, &key, 0, nullptr, 0), kIxOtherRecord);
    ASSERT_EQ(ixClose(&reader), kIxOk);
    closeAndVerify();
}

TEST_F(SharedTest, AFailedGateQueueAndAFailedGateHaveTheirOwnStatuses) {
    build(10);
    ixFile a;
    ASSERT_EQ(ixOpen(&a, path, 'S', kIxAccessReadWrite, kIntKeys), kIxOk);
    // Every lock call fails once the handle is gone.
    qwsys::fileFaults::simulateCrash();
    int32_t key = 50;
    EXPECT_EQ(ixFind(&a, 2, &key, 0, nullptr, 0), kIxGateQueueFailed);
    EXPECT_EQ(addTo(a, 5), kIxLockFailed);
    static_cast<void>(ixClose(&a));
}

// Mode 'D': its openers let others only read.  A writer keeps every other
// writer out; a reader keeps every writer out and so reads without locks.
TEST_F(SharedTest, ModeDLetsOthersOnlyRead) {
    build(10);
    struct Opening {
        char mode;
        int access;
    };
    const Opening dWriter{'D', kIxAccessReadWrite}, dReader{'D', kIxAccessRead};
    const Opening sWriter{'S', kIxAccessReadWrite}, sReader{'S', kIxAccessRead};
    struct Case {
        Opening first;
        Opening second;
        bool opens;
    };
    const Case cases[] = {
        {dWriter, dWriter, false}, {dWriter, sWriter, false}, {dWriter, sReader, true},
        {dWriter, dReader, false}, {dReader, dReader, true},  {dReader, sReader, true},
        {dReader, sWriter, false}, {dReader, dWriter, false}, {sWriter, dWriter, false},
        {sWriter, dReader, false}, {sReader, dReader, true},  {sWriter, sWriter, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.first.mode) + std::to_string(c.first.access) + " then " +
                     std::string(1, c.second.mode) + std::to_string(c.second.access));
        ixFile a, b;
        ASSERT_EQ(ixOpen(&a, path, c.first.mode, c.first.access, kIntKeys), kIxOk);
        EXPECT_EQ(ixOpen(&b, path, c.second.mode, c.second.access, kIntKeys), c.opens ? kIxOk : kIxCannotOpen);
        // The same holds for another process.
        const std::string p = path;
        EXPECT_EQ(inChild([&] {
                      ixFile theirs;
                      ixStatus st = ixOpen(&theirs, p, c.second.mode, c.second.access, kIntKeys);
                      return st == kIxOk && ixClose(&theirs) == kIxOk;
                  }),
                  c.opens);
        for (ixFile* file : {&a, &b}) {
            if (file->state != 'O') continue;
            const bool dRead = file == &a ? c.first.mode == 'D' && c.first.access == kIxAccessRead
                                          : c.second.mode == 'D' && c.second.access == kIxAccessRead;
            EXPECT_EQ(file->core->mode, dRead ? 'E' : (file == &a ? c.first.mode : c.second.mode));
            EXPECT_EQ(file->core->userSlot < 0, dRead) << "a mode 'D' reader takes no user slot";
            int32_t key = 50;
            EXPECT_EQ(ixFind(file, 2, &key, 0, nullptr, 0), kIxOtherRecord);
            ASSERT_EQ(ixClose(file), kIxOk);
        }
    }
    closeAndVerify();
}

// ---- Record locks --------------------------------------------------------------

TEST_F(SharedTest, RecordLocksBetweenTwoOpenings) {
    build(30);
    ixFile a, b;
    ASSERT_EQ(ixOpen(&a, path, 'S', kIxAccessReadWrite, kIntKeys), kIxOk);
    ASSERT_EQ(ixOpen(&b, path, 'S', kIxAccessReadWrite, kIntKeys), kIxOk);
    int32_t key = 100;
    ASSERT_EQ(ixFind(&a, 2, &key, 0, nullptr, 0), kIxOtherRecord);
    ASSERT_EQ(ixFind(&b, 2, &key, 0, nullptr, 0), kIxOtherRecord);
    EXPECT_EQ(ixCheckLock(&a, 2), kIxLockTableEmpty);
    EXPECT_EQ(ixLockCurrent(&a, 2), kIxLockEntry);
    EXPECT_EQ(a.core->keyLocks[2], 'L');
    EXPECT_EQ(ixLockCurrent(&a, 2), kIxLockedByMe);
    EXPECT_EQ(ixLockCurrent(&b, 2), kIxLockedByOther);
    EXPECT_EQ(ixCheckLock(&b, 2), kIxLockOthers);
    EXPECT_EQ(ixCheckLock(&a, 2), kIxLockMineOrFree);
    EXPECT_EQ(ixUnlockCurrent(&b, 2), kIxLockedByOther);
    // Changes need the record's own lock.
    EXPECT_EQ(ixUpdateCurrent(&b, 2, "x", 1), kIxNotLocked);
    EXPECT_EQ(ixDeleteCurrent(&b, 2), kIxNotLocked);
    EXPECT_EQ(ixUpdateCurrent(&a, 2, "new", 3), kIxOk);
    key = 110;
    ASSERT_EQ(ixFind(&a, 2, &key, 0, nullptr, 0), kIxOtherRecord);
    EXPECT_EQ(ixDeleteCurrent(&a, 2), kIxKeyLockFailed) << "the lock is on another record";
    // Key numbers 16, 18 and 20, and a user that allows it, change without locks.
    int32_t other = 5;
    ASSERT_EQ(ixAdd(&b, 18, &other, 1, "y", 1), kIxOk);
    ASSERT_EQ(ixFind(&b, 18, &other, 0, nullptr, 0), kIxOtherRecord);
    EXPECT_EQ(ixDeleteCurrent(&b, 18), kIxOk);
    b.allowUnlockedChange = true;
    ASSERT_EQ(ixFind(&b, 2, &key, 0, nullptr, 0), kIxOtherRecord);
    EXPECT_EQ(ixUpdateCurrent(&b, 2, "z", 1), kIxOk);
    b.allowUnlockedChange = false;
    // Released, the lock is free for the other user; a deleted record's lock goes with it.
    key = 100;
    ASSERT_EQ(ixFind(&a, 2, &key, 0, nullptr, 0), kIxOtherRecord);
    EXPECT_EQ(ixUnlockCurrent(&a, 2), kIxOk);
    EXPECT_EQ(a.core->keyLocks[2], 'U');
    EXPECT_EQ(ixUnlockCurrent(&a, 2), kIxLockEntry) << "no lock left";
    ASSERT_EQ(ixFind(&b, 2, &key, 0, nullptr, 0), kIxOtherRecord);
    EXPECT_EQ(ixLockCurrent(&b, 2), kIxLockEntry);
    EXPECT_EQ(ixDeleteCurrent(&b, 2), kIxOk);
    EXPECT_EQ(b.core->keyLocks[2], 'U');
    key = 120;
    ASSERT_EQ(ixFind(&a, 2, &key, 0, nullptr, 0), kIxOtherRecord);
    EXPECT_EQ(ixCheckLock(&a, 2), kIxLockTableEmpty);
    // Closing releases what a user still holds.
    EXPECT_EQ(ixLockCurrent(&a, 2), kIxLockEntry);
    ASSERT_EQ(ixClose(&a), kIxOk);
    ASSERT_EQ(ixFind(&b, 2, &key, 0, nullptr, 0), kIxOtherRecord);
    EXPECT_EQ(ixCheckLock(&b, 2), kIxLockTableEmpty);
    ASSERT_EQ(ixClose(&b), kIxOk);
    closeAndVerify();
}

TEST_F(SharedTest, AnExclusiveOpeningHasNobodyToLockAgainst) {
    build(10);
    const std::string before = bytes();
    ixFile a;
    ASSERT_EQ(ixOpen(&a, path, 'E', kIxAccessReadWrite, kIntKeys), kIxOk);
    int32_t key = 50;
    ASSERT_EQ(ixFind(&a, 2, &key, 0, nullptr, 0), kIxOtherRecord);
    EXPECT_EQ(ixLockCurrent(&a, 2), kIxLockEntry);
    EXPECT_EQ(a.core->keyLocks[2], 'U');
    EXPECT_EQ(ixUnlockCurrent(&a, 2), kIxLockEntry);
    ASSERT_EQ(ixClose(&a), kIxOk);
    // Only closing counts a change.
    EXPECT_EQ(bytes().substr(4), before.substr(4));
}

// An opener that dies holding a lock: its slot is free again, so the lock is
// stale; a writer taking the slot purges it, a reader moves to another slot.
TEST_F(SharedTest, LocksOfAnOpenerThatDiedAreStale) {
    build(30);
    const std::string p = path;
    auto dieHoldingLock = [&](int32_t key, int slot) {
        return inChild([&] {
            ixFile theirs;
            if (ixOpen(&theirs, p, 'S', kIxAccessReadWrite, kIntKeys) != kIxOk || theirs.core->userSlot != slot)
                return false;
            if (ixFind(&theirs, 2, &key, 0, nullptr, 0) != kIxOtherRecord) return false;
            if (ixLockCurrent(&theirs, 2) != kIxLockEntry) return false;
            _exit(0);
        });
    };
    ASSERT_TRUE(dieHoldingLock(100, 0));
    {
        // A reader keeps away from slot 0, which carries the dead lock.
        ixFile reader;
        ASSERT_EQ(ixOpen(&reader, path, 'S', kIxAccessRead, kIntKeys), kIxOk);
        EXPECT_EQ(reader.core->userSlot, 1);
        int32_t key = 100;
        ASSERT_EQ(ixFind(&reader, 2, &key, 0, nullptr, 0), kIxOtherRecord);
        EXPECT_EQ(ixCheckLock(&reader, 2), kIxLockMineOrFree) << "nobody alive holds it";
        // A writer beside it takes the stale lock over.
        ixFile writer;
        ASSERT_EQ(ixOpen(&writer, path, 'S', kIxAccessReadWrite, kIntKeys), kIxOk);
        EXPECT_EQ(writer.core->userSlot, 0);
        ASSERT_EQ(ixFind(&writer, 2, &key, 0, nullptr, 0), kIxOtherRecord);
        EXPECT_EQ(ixCheckLock(&writer, 2), kIxLockTableEmpty) << "its opening purged slot 0's locks";
        ASSERT_EQ(ixClose(&writer), kIxOk);
        ASSERT_EQ(ixClose(&reader), kIxOk);
    }
    // A user beside the dead one finds its lock stale and takes it.
    ixFile a;
    ASSERT_EQ(ixOpen(&a, path, 'S', kIxAccessReadWrite, kIntKeys), kIxOk);
    ASSERT_TRUE(dieHoldingLock(200, 1));
    int32_t key = 200;
    ASSERT_EQ(ixFind(&a, 2, &key, 0, nullptr, 0), kIxOtherRecord);
    EXPECT_EQ(ixCheckLock(&a, 2), kIxLockMineOrFree);
    EXPECT_EQ(ixLockCurrent(&a, 2), kIxLockEntry);
    EXPECT_EQ(ixDeleteCurrent(&a, 2), kIxOk);
    ASSERT_EQ(ixClose(&a), kIxOk);
    closeAndVerify();
}

// ---- Node merging ------------------------------------------------------------

class MergeTest : public IndexTest {
protected:
    void SetUp() override {
        create();
        // Kept nodes reach the file at each close; no flush per change slows the test.
        ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
        for (int32_t key = 0; key < 3000; ++key) ASSERT_EQ(add(key, dataFor(key, 40)), kIxOk);
        ASSERT_GE(f.core->header.levels, 2);
        f.mergeOnDelete = true;
    }
    ixStatus remove(int32_t key) {
        ixStatus st = find(key);
        if (st != kIxOk && st != kIxOtherRecord) return st;
        return ixDeleteCurrent(&f, 2);
    }
    // The file checked as qwtool index verify checks it.
    ixVerifyReport verified() {
        EXPECT_EQ(ixClose(&f), kIxOk);
        std::string problem;
        ixVerifyReport report;
        EXPECT_EQ(ixVerifyFile(path, &problem, &report), kIxOk) << problem;
        auto r = qwtest::runQwtool({"index", "verify", path});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        reopen();
        EXPECT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
        f.mergeOnDelete = true;
        return report;
    }
};

TEST_F(MergeTest, EmptiedLeavesAreFreedAndTheTreeStaysSound) {
    const int64_t leavesBefore = verified().leaves;
    for (int32_t key = 500; key < 1500; ++key) ASSERT_EQ(remove(key), kIxOk) << key;
    ixVerifyReport report = verified();
    EXPECT_GT(report.freeNodes, 10);
    EXPECT_LT(report.leaves, leavesBefore);
    EXPECT_EQ(report.records, 2000);
    // The walk crosses where the leaves were.
    ASSERT_EQ(find(499), kIxOtherRecord);
    ASSERT_EQ(ixNext(&f, 2, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), 1500);
    ASSERT_EQ(ixPrevious(&f, 2, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), 499);
    // Freed nodes are taken again by new splits.
    const int64_t freed = report.freeNodes;
    for (int32_t key = 500; key < 1500; ++key) ASSERT_EQ(add(key, dataFor(key, 40)), kIxOk);
    report = verified();
    EXPECT_LT(report.freeNodes, freed);
    EXPECT_EQ(report.records, 3000);
    std::string data;
    for (int32_t key = 0; key < 3000; key += 7) {
        ASSERT_EQ(find(key, &data), kIxOtherRecord) << key;
        EXPECT_EQ(data, dataFor(key, 40));
    }
}

TEST_F(MergeTest, DeletingEveryRecordInRandomOrderKeepsTheTreeSound) {
    std::vector<int32_t> keys(3000);
    for (int32_t i = 0; i < 3000; ++i) keys[size_t(i)] = i;
    std::mt19937 rng(77);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(remove(keys[i]), kIxOk) << keys[i];
        if (i % 1000 == 999) verified();
    }
    ixVerifyReport report = verified();
    EXPECT_EQ(report.records, 0);
    EXPECT_GT(report.freeNodes, 0);
    EXPECT_EQ(ixFirst(&f, 2, nullptr, 0), kIxNotFound);
    for (int32_t key = 0; key < 3000; key += 3) ASSERT_EQ(add(key, dataFor(key, 40)), kIxOk);
    EXPECT_EQ(verified().records, 1000);
}

TEST_F(MergeTest, TheBankWaysNeverMerge) {
    f.mergeOnDelete = false;
    for (int32_t key = 500; key < 1500; ++key) ASSERT_EQ(remove(key), kIxOk);
    reopen();
    EXPECT_FALSE(f.mergeOnDelete) << "opening turns merging off";
    ixVerifyReport report = verified();
    EXPECT_EQ(report.freeNodes, 0);
}

// Long string keys make few separators fit a node: a tree of five levels
// from a few hundred records, where whole subtrees empty and go.
class DeepMergeTest : public IndexTest {
protected:
    static constexpr int kRecords = 700;
    static inline const ixKeyDesc kStringKeys[] = {{3, kIxKeyString, nullptr}, {0, 0, nullptr}};

    static std::string keyFor(int i) {
        std::string key = "record " + std::to_string(100000 + i);
        key.resize(150, char('a' + i % 26));
        return key;
    }
    void SetUp() override {
        create(kStringKeys);
        ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
        std::vector<int> order(kRecords);
        for (int i = 0; i < kRecords; ++i) order[size_t(i)] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(5));
        for (int i : order) {
            ASSERT_EQ(ixNewRecordNumber(&f), kIxOk);
            ASSERT_EQ(ixAdd(&f, 3, keyFor(i).c_str(), f.recordNumber, &i, sizeof i), kIxOk) << i;
        }
        f.mergeOnDelete = true;
    }
    ixStatus remove(int i) {
        ixStatus st = ixFind(&f, 3, keyFor(i).c_str(), 0, nullptr, 0);
        if (st != kIxOtherRecord) return st == kIxOk ? kIxBadArgument : st;
        return ixDeleteCurrent(&f, 3);
    }
    // The file checked as qwtool index verify checks it, then opened again.
    ixVerifyReport verified() {
        EXPECT_EQ(ixClose(&f), kIxOk);
        std::string problem;
        ixVerifyReport report;
        EXPECT_EQ(ixVerifyFile(path, &problem, &report), kIxOk) << problem;
        reopen(kStringKeys);
        EXPECT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
        f.mergeOnDelete = true;
        return report;
    }
};

TEST_F(DeepMergeTest, DeletesInRandomOrderFreeNodesLevelByLevel) {
    const int levels = f.core->header.levels;
    ASSERT_GE(levels, 5);
    const ixVerifyReport before = verified();
    std::vector<int> order(kRecords);
    for (int i = 0; i < kRecords; ++i) order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    std::set<int> left(order.begin(), order.end());
    int64_t interiorFreed = 0;
    for (size_t n = 0; n < order.size(); ++n) {
        ASSERT_EQ(remove(order[n]), kIxOk) << order[n];
        left.erase(order[n]);
        if (n % 50 != 49) continue;
        const ixVerifyReport report = verified();
        ASSERT_EQ(report.records, int64_t(left.size()));
        interiorFreed = std::max(interiorFreed, before.interiorNodes - report.interiorNodes);
        // What is left is all there, in order, from either end.
        if (left.empty()) break;
        ASSERT_EQ(ixFirst(&f, 3, nullptr, 0), kIxOk);
        for (int i : left) {
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(f.key)), keyFor(i));
            ixStatus st = ixNext(&f, 3, nullptr, 0);
            ASSERT_TRUE(st == kIxOk || (st == kIxNoMoreRecords && i == *left.rbegin())) << ixCode(st);
        }
        int survivor = *std::next(left.begin(), int(left.size() / 2));
        ASSERT_EQ(ixFind(&f, 3, keyFor(survivor).c_str(), 0, nullptr, 0), kIxOtherRecord);
        ASSERT_EQ(ixLast(&f, 3, nullptr, 0), kIxOk);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.key)), keyFor(*left.rbegin()));
    }
    EXPECT_GT(interiorFreed, 0) << "interior nodes above the leaves' parents went too";
    const ixVerifyReport emptied = verified();
    EXPECT_EQ(emptied.records, 0);
    EXPECT_GT(emptied.freeNodes, before.leaves / 2);
    // Nearly every emptied leaf went, and a level with them; the few left
    // wait where a boundary could not move.
    EXPECT_LT(emptied.leaves, before.leaves / 10);
    EXPECT_LT(f.core->header.levels, levels);
    // The tree grows back over the freed nodes and holds every record again.
    std::shuffle(order.begin(), order.end(), std::mt19937(12));
    for (int i : order) {
        ASSERT_EQ(ixNewRecordNumber(&f), kIxOk);
        ASSERT_EQ(ixAdd(&f, 3, keyFor(i).c_str(), f.recordNumber, &i, sizeof i), kIxOk) << i;
    }
    const ixVerifyReport grown = verified();
    EXPECT_EQ(grown.records, kRecords);
    EXPECT_LT(grown.freeNodes, emptied.freeNodes);
    ASSERT_EQ(ixFirst(&f, 3, nullptr, 0), kIxOk);
    for (int i = 0; i < kRecords; ++i) {
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(f.key)), keyFor(i));
        ASSERT_EQ(ixNext(&f, 3, nullptr, 0), i + 1 < kRecords ? kIxOk : kIxNotFound);
    }
    ASSERT_EQ(ixClose(&f), kIxOk);
    const auto r = qwtest::runQwtool({"index", "verify", path});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST_F(DeepMergeTest, FreedNodesServeNewSplitsAndTheTreeGrowsBack) {
    for (int i = 0; i < kRecords; i += 3) ASSERT_EQ(remove(i), kIxOk) << i;
    for (int i = kRecords / 4; i < kRecords * 3 / 4; ++i) {
        if (i % 3 != 0) {
            ASSERT_EQ(remove(i), kIxOk) << i;
        }
    }
    const ixVerifyReport thinned = verified();
    ASSERT_GT(thinned.freeNodes, 20);
    for (int i = 0; i < kRecords; ++i) {
        if (i % 3 != 0 && (i < kRecords / 4 || i >= kRecords * 3 / 4)) continue;
        ASSERT_EQ(ixNewRecordNumber(&f), kIxOk);
        ASSERT_EQ(ixAdd(&f, 3, keyFor(i).c_str(), f.recordNumber, &i, sizeof i), kIxOk) << i;
    }
    const ixVerifyReport grown = verified();
    EXPECT_EQ(grown.records, kRecords);
    EXPECT_LT(grown.freeNodes, thinned.freeNodes);
    for (int i = 0; i < kRecords; i += 37) {
        int value = -1;
        ASSERT_EQ(ixFind(&f, 3, keyFor(i).c_str(), 0, &value, sizeof value), kIxOtherRecord) << i;
        EXPECT_EQ(value, i);
    }
}

// ---- Shortcut path and read-ahead ---------------------------------------------

class FastPathTest : public IndexTest {
protected:
    void SetUp() override {
        create();
        ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
        for (int32_t key = 0; key < 6000; key += 2) ASSERT_EQ(add(key, dataFor(key, 40)), kIxOk);
        ASSERT_EQ(add(7, "other", 3), kIxOk);
        reopen();
    }
    // A find of key number 3 in between: the next search of key number 2
    // cannot start from the leaf of the last descent.
    void findOther() {
        int32_t key = 7;
        char buffer[8];
        ASSERT_EQ(ixFind(&f, 3, &key, 0, buffer, sizeof buffer), kIxOtherRecord);
    }
    uint64_t lookups = 0;  // node lookups of the calls of key number 2
    // What a call answered: status, record reached, its key and data.
    struct Answer {
        ixStatus status;
        int32_t record;
        int32_t key;
        std::string data;
        bool operator==(const Answer&) const = default;
    };
    Answer answer(ixStatus status, const std::vector<char>& buffer) {
        if (ixFailed(status)) return {status, 0, 0, ""};
        return {status, f.recordNumber, currentKey(), std::string(buffer.data(), size_t(f.dataLength))};
    }
    // A fixed run of finds and steps over the file, each after a find of
    // key number 3 when asked.
    std::vector<Answer> run(bool otherFirst = false) {
        std::mt19937 rng(5);
        std::vector<Answer> out;
        std::vector<char> buffer(64);
        int32_t near = 3000;
        for (int i = 0; i < 1500; ++i) {
            int32_t key = rng() % 4 == 0 ? int32_t(rng() % 6100) - 50 : near + int32_t(rng() % 40) - 20;
            ixStatus st;
            if (otherFirst) findOther();
            const uint64_t before = f.stats.nodeLookups;
            switch (rng() % 6) {
                case 0: st = ixNext(&f, 2, buffer.data(), 64); break;
                case 1: st = ixPrevious(&f, 2, buffer.data(), 64); break;
                case 2: st = ixReadCurrent(&f, 2, buffer.data(), 64); break;
                case 3: st = i % 50 == 0 ? ixLast(&f, 2, buffer.data(), 64) : ixFind(&f, 2, &key, 0, buffer.data(), 64); break;
                default: st = ixFind(&f, 2, &key, 0, buffer.data(), 64); break;
            }
            lookups += f.stats.nodeLookups - before;
            out.push_back(answer(st, buffer));

            if (!ixFailed(st)) near = currentKey();
        }
        return out;
    }
};

TEST_F(FastPathTest, FindsAndStepsAnswerAsTheNormalPathDoes) {
    const std::vector<Answer> normal = run();
    uint64_t normalLookups = 0;
    for (bool otherFirst : {false, true}) {
        for (int ahead : {-1, 0, 3}) {
            reopen();
            f.fastPath = ahead >= 0;
            f.readAhead = std::max(ahead, 0);
            lookups = 0;
            const std::vector<Answer> answers = run(otherFirst);
            ASSERT_EQ(answers.size(), normal.size());
            for (size_t i = 0; i < answers.size(); ++i) ASSERT_TRUE(answers[i] == normal[i]) << "call " << i;
            if (ahead < 0) normalLookups = lookups;
            // Between searches of other key numbers the cursor's leaf still answers.
            if (otherFirst && ahead == 0) {
                EXPECT_LT(lookups, normalLookups);
            }
        }
    }
    // Changes take the normal path and keep the tree sound.
    for (int32_t key = 1; key < 3000; key += 4) ASSERT_EQ(add(key, dataFor(key, 40)), kIxOk) << key;
    std::string data;
    ASSERT_EQ(find(2001, &data), kIxOtherRecord);
    EXPECT_EQ(data, dataFor(2001, 40));
    closeAndVerify();
}

TEST_F(FastPathTest, FindsNearTheLastOneStartFromItsLeaf) {
    // Each after a find of key number 3, so that only the cursor's leaf can answer.
    auto lookupsOfFinds = [&] {
        uint64_t count = 0;
        for (int32_t key = 3001; key < 3200; key += 2) {
            findOther();
            const uint64_t before = f.stats.nodeLookups;
            EXPECT_EQ(find(key), kIxGreaterKey) << key;
            EXPECT_EQ(currentKey(), key + 1);
            count += f.stats.nodeLookups - before;
        }
        return count;
    };
    const uint64_t normal = lookupsOfFinds();
    f.fastPath = true;
    const uint64_t fast = lookupsOfFinds();
    EXPECT_GE(normal, 300u) << "three levels or more from the root";
    EXPECT_LT(fast, normal * 2 / 3) << "the leaf and the data, no walk from the root";
}

TEST_F(FastPathTest, AWalkReadsLeavesAhead) {
    // Steps at which the walk had to read from the file.
    auto readingSteps = [&](int ahead) {
        reopen();
        f.fastPath = ahead > 0;
        f.readAhead = ahead;
        int steps = 0, records = 0;
        uint64_t reads = f.stats.nodeReads;
        for (ixStatus st = ixFirst(&f, 2, nullptr, 0); st == kIxOk; st = ixNext(&f, 2, nullptr, 0)) {
            ++records;
            if (f.stats.nodeReads != reads) ++steps;
            reads = f.stats.nodeReads;
        }
        EXPECT_EQ(records, 3000);
        return steps;
    };
    const int plain = readingSteps(0);
    const int ahead = readingSteps(5);
    EXPECT_GT(plain, 20);
    EXPECT_LT(ahead * 4, plain);
}

// ---- Mirror ------------------------------------------------------------------

TEST_F(IndexTest, AMirrorReceivesEveryWriteOfTheFile) {
    create();
    ASSERT_EQ(ixClose(&f), kIxOk);
    const std::string mirrorPath = dir.file("mirror.i");
    qwtest::writeFile(mirrorPath, bytes());
    ixFile mirror;
    ASSERT_EQ(ixOpen(&mirror, mirrorPath, 'E', kIxAccessReadWrite, kIntKeys), kIxOk);
    reopen();
    f.mirror = &mirror;
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
    for (int32_t key = 0; key < 2000; ++key) ASSERT_EQ(add(key * 3, dataFor(key, 50)), kIxOk);
    for (int32_t key = 0; key < 600; key += 2) {
        ASSERT_EQ(find(key * 3), kIxOtherRecord);
        ASSERT_EQ(ixDeleteCurrent(&f, 2), kIxOk);
    }
    ASSERT_EQ(ixClose(&f), kIxOk);
    EXPECT_EQ(qwtest::readFile(mirrorPath), bytes());
    // Closing the mirror counts one more change in its header; it stays whole.
    ASSERT_EQ(ixClose(&mirror), kIxOk);
    reopen();
    EXPECT_EQ(f.mirror, nullptr) << "opening detaches the mirror";
    closeAndVerify();
    std::string problem;
    EXPECT_EQ(ixVerifyFile(mirrorPath, &problem), kIxOk) << problem;
}

}  // namespace
