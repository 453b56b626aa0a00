// Creating, opening, declaring keys, flushing and closing; write modes and
// the in-progress marker.
#include <sys/stat.h>

#include <functional>

#include "tests/bank/index/ixTestHelpers.h"

using namespace ixtest;

namespace {

using LifecycleTest = IndexTest;

// State 'C' marks a block that isn't open. A refused create must leave it so, and must not touch
// the bytes already at the path.
TEST_F(LifecycleTest, CreateRefusesAnExistingFileAndLeavesItAlone) {
    qwtest::writeFile(path, "not an index");
    EXPECT_EQ(ixCreate(&f, path, 'E', kIxBigEndian, kIntKeys), kIxFileExists);
    EXPECT_EQ(bytes(), "not an index");
    EXPECT_EQ(f.state, 'C');
}

TEST_F(LifecycleTest, CreateRefusesBadDescriptorsAndLeavesNoFile) {
    // One bad entry refuses the whole list, even after a valid one.
    const ixKeyDesc tooHigh[] = {{2, kIxKeyLong, nullptr}, {16, kIxKeyLong, nullptr}, {0, 0, nullptr}};
    EXPECT_EQ(ixCreate(&f, path, 'E', kIxBigEndian, tooHigh), kIxBadKeyNumber);
    EXPECT_FALSE(qwsys::fileExists(path));
    const ixKeyDesc badType[] = {{2, 21, nullptr}, {0, 0, nullptr}};
    EXPECT_EQ(ixCreate(&f, path, 'E', kIxBigEndian, badType), kIxKeyTypeMismatch);
    EXPECT_FALSE(qwsys::fileExists(path));
    EXPECT_EQ(ixCreate(&f, path, 'E', 4, kIntKeys), kIxBadByteOrder);
    EXPECT_FALSE(qwsys::fileExists(path));
    EXPECT_EQ(f.state, 'C');
}

TEST_F(LifecycleTest, OpenChecksTheDeclaredKeyTypes) {
    // Only key number 2 is declared, so key number 3 keeps type 0 in the header. That is what the
    // next open trips over.
    const ixKeyDesc stringKey3[] = {{2, kIxKeyLong, nullptr}, {0, 0, nullptr}};
    create(stringKey3);
    ASSERT_EQ(ixClose(&f), kIxOk);
    const ixKeyDesc long3[] = {{2, kIxKeyLong, nullptr}, {3, kIxKeyLong, nullptr}, {0, 0, nullptr}};
    EXPECT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, long3), kIxKeyTypeMismatch);
    EXPECT_EQ(f.state, 'C');
    // The failed open left the block closed, so the add is refused before its key matters.
    EXPECT_EQ(ixAdd(&f, 2, "abcd", 1, nullptr, 0), kIxNotOpen);
    // What the bank store does: open with no keys declared, then define them.
    const ixKeyDesc none[] = {{0, 0, nullptr}};
    ASSERT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, none), kIxOk);
    // Writes the type of key number 3 into the file, so the same open that failed above succeeds
    // afterwards.
    ASSERT_EQ(ixDefineKeys(&f, long3), kIxOk);
    ASSERT_EQ(ixClose(&f), kIxOk);
    ASSERT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, long3), kIxOk);
    EXPECT_EQ(f.core->header.keyTypes[3], kIxKeyLong);
}

// Existing entries were ordered under the old type, so a key number that has records can't take
// another. The refusal must leave the type in the header as it was.
TEST_F(LifecycleTest, DefineKeysRefusesToRetypeAKeyNumberWithRecords) {
    create(kIntKeys);
    ASSERT_EQ(ixAdd(&f, 6, "text", 1, "d", 1), kIxOk);  // key number 6: type 0
    const ixKeyDesc retype[] = {{6, kIxKeyLong, nullptr}, {0, 0, nullptr}};
    EXPECT_EQ(ixDefineKeys(&f, retype), kIxKeyInUse);
    EXPECT_EQ(f.core->header.keyTypes[6], 0);
    EXPECT_EQ(ixDefineKeys(&f, nullptr), kIxKeyTypeMismatch);
    const ixKeyDesc high[] = {{17, kIxKeyLong, nullptr}, {0, 0, nullptr}};
    EXPECT_EQ(ixDefineKeys(&f, high), kIxBadKeyNumber);
    // The list ends at its first element, and a compound key needs at least one.
    static const ixKeyElement empty[] = {{}};
    const ixKeyDesc badList[] = {{7, kIxKeyCompound, empty}, {0, 0, nullptr}};
    EXPECT_EQ(ixDefineKeys(&f, badList), kIxBadElements);
}

// A null descriptor and an empty list differ: null demands that the file's keys have no types,
// while an empty list checks nothing.
TEST_F(LifecycleTest, OpenWithoutDescriptorWantsUntypedKeys) {
    create(kIntKeys);
    ASSERT_EQ(ixClose(&f), kIxOk);
    EXPECT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, nullptr), kIxKeyTypeMismatch);
    const ixKeyDesc none[] = {{0, 0, nullptr}};
    EXPECT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, none), kIxOk);
}

// The three failures come at successive stages: no file, a file too short for its header, and a
// header that can be read but isn't an index's. Only the first takes its reason from the system,
// in systemError.
TEST_F(LifecycleTest, OpenReportsMissingAndBrokenFiles) {
    EXPECT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, kIntKeys), kIxCannotOpen);
    EXPECT_EQ(f.systemError, qwsys::kErrFileNotFound);
    qwtest::writeFile(path, std::string(100, 'x'));
    EXPECT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, kIntKeys), kIxShortRead);
    qwtest::writeFile(path, std::string(2000, 'x'));
    EXPECT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, kIntKeys), kIxNotIndexFile);
    EXPECT_EQ(f.state, 'C');
}

// The sharing violation comes from the system while the first block still holds the file open.
TEST_F(LifecycleTest, AFileIsOpenedByOneControlBlockAtATime) {
    create();
    ixFile other;
    EXPECT_EQ(ixOpen(&other, path, 'E', kIxAccessReadWrite, kIntKeys), kIxCannotOpen);
    EXPECT_EQ(other.systemError, qwsys::kErrSharingViolation);
}

TEST_F(LifecycleTest, EveryOperationOnABlockNeverOpenedIsRefused) {
    // Never passed to ixCreate or ixOpen, so each call has to check the state before it uses
    // anything an open would set up.
    ixFile never;
    char buffer[8];
    const std::vector<std::function<ixStatus()>> calls = {
        [&] { return ixClose(&never); },
        [&] { return ixFlush(&never); },
        [&] { return ixSetWriteMode(&never, 1); },
        [&] { return ixDefineKeys(&never, kIntKeys); },
        [&] { return ixAdd(&never, 2, "abcd", 1, nullptr, 0); },
        [&] { return ixFind(&never, 2, "abcd", 0, buffer, 8); },
        [&] { return ixNext(&never, 2, buffer, 8); },
        [&] { return ixPrevious(&never, 2, buffer, 8); },
        [&] { return ixFirst(&never, 2, buffer, 8); },
        [&] { return ixLast(&never, 2, buffer, 8); },
        [&] { return ixReadCurrent(&never, 2, buffer, 8); },
        [&] { return ixDeleteCurrent(&never, 2); },
        [&] { return ixUpdateCurrent(&never, 2, "x", 1); },
        [&] { return ixNewRecordNumber(&never); },
        [&] { return ixStep(&never, 2, kIxStepNext); },
    };
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), kIxNotOpen) << "call " << i;
    // A closed block is refused the same way.
    create();
    ASSERT_EQ(ixClose(&f), kIxOk);
    EXPECT_EQ(ixFind(&f, 2, "abcd", 0, buffer, 8), kIxNotOpen);
    // A second close is an error, not a silent success.
    EXPECT_EQ(ixClose(&f), kIxNotOpen);
}

// Runs of one letter serve as marks that can be searched for in the raw file, which shows whether
// a record has left memory.
TEST_F(LifecycleTest, WriteModeDecidesWhenRecordsReachTheDisk) {
    create();
    const std::string data(40, 'Q');
    // Mode 3: written and flushed before ixAdd returns.
    ASSERT_EQ(add(1, data), kIxOk);
    EXPECT_NE(bytes().find(data), std::string::npos);
    // Mode 1: kept until ixFlush.
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteBatch), kIxOk);
    const std::string batch(40, 'R');
    ASSERT_EQ(add(2, batch), kIxOk);
    EXPECT_EQ(bytes().find(batch), std::string::npos);
    ASSERT_EQ(ixFlush(&f), kIxOk);
    EXPECT_NE(bytes().find(batch), std::string::npos);
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteThrough), kIxOk);
    // An unknown mode is refused and the old one kept.
    EXPECT_EQ(ixSetWriteMode(&f, 5), kIxNotFound);
    EXPECT_EQ(f.core->writeMode, kIxWriteThrough);
    closeAndVerify();
}

TEST_F(LifecycleTest, WriteModeTwoWritesLeavesAtOnceAndKeepsInteriorNodes) {
    create();
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteLeaves), kIxOk);
    // Adds until three nodes are in use, which is the moment the first leaf splits: node 0 keeps a
    // part, node 1 takes the rest and node 2 becomes the root.
    for (int32_t key = 0; f.core->header.highWater < 3; ++key) ASSERT_EQ(add(key, dataFor(key, 20)), kIxOk);
    // The first split made leaf 1 and root 2: the leaf is on disk, the root not yet.
    const std::string before = bytes();
    // Node n lies in block n + 1, behind the header block. The upper half of the word at offset 12
    // is the level, 0 for a leaf.
    EXPECT_EQ(be32(before, 2 * kIxBlockSize + 12) >> 16, 0) << "leaf 1 written";
    // An unwritten block would also show level 0, so the lower half must be nonzero to prove that
    // the leaf is there.
    EXPECT_NE(be32(before, 2 * kIxBlockSize + 12) & 0xffff, 0);
    EXPECT_EQ(before.substr(3 * kIxBlockSize, kIxBlockSize), std::string(kIxBlockSize, '\0')) << "root 2 kept";
    ASSERT_EQ(ixFlush(&f), kIxOk);
    EXPECT_EQ(be32(bytes(), 3 * kIxBlockSize + 12) >> 16, 1) << "root 2 written by the flush";
    closeAndVerify();
}

// The file is opened through a fresh block, so nothing the first one holds in memory can help.
// What is found must have reached the disk during the adds.
TEST_F(LifecycleTest, WriteThroughSurvivesACrash) {
    create();
    qwsys::fileFaults::recordUnflushed(true);
    for (int32_t key = 0; key < 100; ++key) ASSERT_EQ(add(key, dataFor(key, 30)), kIxOk);
    qwsys::fileFaults::simulateCrash();
    qwsys::fileFaults::reset();
    ixFile after;
    ASSERT_EQ(ixOpen(&after, path, 'E', kIxAccessReadWrite, kIntKeys), kIxOk);
    for (int32_t key = 0; key < 100; ++key) {
        char buffer[64];
        // Record number 0 was not the one stored, so a key that is present answers kIxOtherRecord
        // and still delivers its data.
        ASSERT_EQ(ixFind(&after, 2, &key, 0, buffer, 64), kIxOtherRecord) << key;
        EXPECT_EQ(std::string(buffer, size_t(after.dataLength)), dataFor(key, 30));
    }
    ASSERT_EQ(ixClose(&after), kIxOk);
    std::string problem;
    EXPECT_EQ(ixVerifyFile(path, &problem), kIxOk) << problem;
    EXPECT_NE(ixClose(&f), kIxOk) << "its handle died with the crash";
}

// The counter is the first word of the file. It stands at 2 after the create and 3 after the
// close; the add brings two more and the last close one, which makes 6.
TEST_F(LifecycleTest, TheChangeCounterCountsOutermostUpdates) {
    create();
    EXPECT_EQ(be32(bytes(), 0), 2);
    ASSERT_EQ(ixClose(&f), kIxOk);
    EXPECT_EQ(be32(bytes(), 0), 3);
    reopen();
    ASSERT_EQ(add(1, "x"), kIxOk);  // two updates: the serial number and the record
    ASSERT_EQ(ixClose(&f), kIxOk);
    EXPECT_EQ(be32(bytes(), 0), 6);
}

TEST_F(LifecycleTest, AFileLeftWithTheMarkerIsRefused) {
    create();
    ASSERT_EQ(ixClose(&f), kIxOk);
    std::string file = bytes();
    // The marker is stored high byte first: 13245 is 0x33bd, so the bytes are 0x33 and 0xbd. The
    // later test of the marked mode looks for the same two.
    file[1010] = char(13245 >> 8);
    file[1011] = char(13245 & 0xff);
    qwtest::writeFile(path, file);
    EXPECT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, kIntKeys), kIxInProgress);
    EXPECT_EQ(f.state, 'C');
}

// The marker goes up before the other writes of an update and comes down after them. A program
// that stops in between leaves it set, and the next open refuses the file.
TEST_F(LifecycleTest, MarkedModeRaisesTheMarkerOnlyWhileAnUpdateIsWritten) {
    create();
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteMarked), kIxOk);
    for (int32_t key = 0; key < 50; ++key) ASSERT_EQ(add(key, dataFor(key, 40)), kIxOk);
    EXPECT_EQ(bytes().substr(1010, 2), std::string("\0\0", 2));
    EXPECT_NE(bytes().find(dataFor(49, 40)), std::string::npos) << "everything is written when an update ends";

    // A write failing at the end of an update leaves the marker up ...
    ASSERT_EQ(ixNewRecordNumber(&f), kIxOk);
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 2);  // the header, after the marker
    int32_t key = 100;
    EXPECT_EQ(ixAdd(&f, 2, &key, f.recordNumber, "late", 4), kIxWriteFailed);
    EXPECT_EQ(bytes().substr(1010, 2), std::string("\x33\xbd", 2));
    // ... until an update ends well: nothing was lost.
    ASSERT_EQ(ixClose(&f), kIxOk);
    EXPECT_EQ(bytes().substr(1010, 2), std::string("\0\0", 2));
    reopen();
    EXPECT_EQ(find(100), kIxOtherRecord);
    closeAndVerify();
}

// In batch mode records may still be only in memory when the close begins, so giving up the block
// on a failed write would lose them. The close reports kIxCloseFailed, keeps the cause in
// stopStatus and leaves the state at 'O'.
TEST_F(LifecycleTest, AFailedCloseKeepsTheFileOpenForAnotherTry) {
    create();
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteBatch), kIxOk);
    for (int32_t key = 0; key < 200; ++key) ASSERT_EQ(add(key, dataFor(key, 20)), kIxOk);
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
    EXPECT_EQ(ixClose(&f), kIxCloseFailed);
    EXPECT_EQ(f.stopStatus, kIxWriteFailed);
    EXPECT_EQ(f.state, 'O');
    ASSERT_EQ(ixClose(&f), kIxOk);
    reopen();
    for (int32_t key = 0; key < 200; ++key) ASSERT_EQ(find(key), kIxOtherRecord) << key;
    closeAndVerify();
}

TEST_F(LifecycleTest, ReadOnlyFilesRefuseChanges) {
    create();
    ASSERT_EQ(add(5, "five"), kIxOk);
    ASSERT_EQ(ixClose(&f), kIxOk);
    ASSERT_EQ(ixOpen(&f, path, 'E', kIxAccessRead, kIntKeys), kIxOk);
    const std::string before = bytes();
    EXPECT_EQ(find(5), kIxOtherRecord);
    // Makes a record current, so that the update and delete below are refused for the access mode
    // and not for want of a record.
    ASSERT_EQ(ixFirst(&f, 2, nullptr, 0), kIxOk);
    EXPECT_EQ(add(6, "six"), kIxReadOnly);
    EXPECT_EQ(ixAdd(&f, 2, "abcd", 1, nullptr, 0), kIxReadOnly);
    EXPECT_EQ(ixUpdateCurrent(&f, 2, "x", 1), kIxReadOnly);
    EXPECT_EQ(ixDeleteCurrent(&f, 2), kIxReadOnly);
    EXPECT_EQ(ixFlush(&f), kIxReadOnly);
    ASSERT_EQ(ixClose(&f), kIxOk);
    // Even the close leaves the file alone, though closing a writable file steps the change
    // counter.
    EXPECT_EQ(bytes(), before);
}

TEST_F(LifecycleTest, TheWholePathIsKept) {
    // A directory name of 120 characters makes the path long enough to show up any short fixed
    // buffer that would cut it.
    std::string deep = dir.path() + "/" + std::string(120, 'd');
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    path = deep + "/bank.i";
    create();
    EXPECT_EQ(f.core->path, path);
    ASSERT_EQ(add(1, "one"), kIxOk);
    reopen();
    EXPECT_EQ(find(1), kIxOtherRecord);
}

TEST_F(LifecycleTest, DestroyingAnOpenBlockWritesItBack) {
    {
        ixFile scoped;
        ASSERT_EQ(ixCreate(&scoped, path, 'E', kIxBigEndian, kIntKeys), kIxOk);
        // In this mode the record can wait in memory, so finding it later depends on the
        // destructor at the end of the scope.
        ASSERT_EQ(ixSetWriteMode(&scoped, kIxWriteDeferred), kIxOk);
        int32_t key = 9;
        ASSERT_EQ(ixAdd(&scoped, 2, &key, 1, "nine", 4), kIxOk);
    }
    // Works only once the scoped block has let the file go, since a file can't be opened by two
    // blocks at once.
    reopen();
    std::string data;
    EXPECT_EQ(find(9, &data), kIxOtherRecord);
    EXPECT_EQ(data, "nine");
}

}  // namespace
