/*
 * Checks the file layer that reads and writes a bank's bytes at offsets, with an optional buffer
 * over part of the file. An object holds one file at a time, and each operation leaves a status
 * and, for system failures, the system's own code beside it. Faults are injected through
 * qwsys::fileFaults, which also counts calls, so the tests can tell when a flush or write really
 * reaches the system. The cache tests compare what the object reads with what is on disk, to show
 * when buffered bytes are written back.
 */
#include "bank/QWblockFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/QWstatusPrinters.h"
#include "tests/support/QWtestSupport.h"

using qwsys::fileFaults::Op;

namespace {

// Faults are set through free functions and not on a file object, so they would outlast a test
// that did not clear them.
class BlockFileTest : public ::testing::Test {
protected:
    void TearDown() override { qwsys::fileFaults::reset(); }
    // A file with the given bytes, opened.
    void openWith(QWblockFile& f, const std::string& bytes, const std::string& name = "bank.1") {
        qwtest::writeFile(dir.file(name), bytes);
        ASSERT_EQ(f.open(dir.file(name)), kBlockOk);
    }
    qwtest::TempDir dir;
};

TEST_F(BlockFileTest, StartsEmpty) {
    QWblockFile f;
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.status(), kBlockOk);
    // The largest value, so no write passes the known end until one is set.
    EXPECT_EQ(f.knownEnd(), INT32_MAX);
}

TEST_F(BlockFileTest, ExistsAlsoForAFileHeldExclusively) {
    std::string path = dir.file("held.1");
    EXPECT_FALSE(QWblockFile::exists(path));
    qwtest::writeFile(path, "x");
    EXPECT_TRUE(QWblockFile::exists(path));
    QWblockFile holder;
    ASSERT_EQ(holder.open(path), kBlockOk);
    EXPECT_TRUE(QWblockFile::exists(path)) << "in use counts as existing";
    EXPECT_FALSE(QWblockFile::exists(dir.path())) << "a folder is not a file";
    EXPECT_TRUE(QWblockFile::remove(dir.file("missing")) == false);
}

TEST_F(BlockFileTest, OpenAndCreateReportSystemErrors) {
    QWblockFile f;
    EXPECT_EQ(f.open(dir.file("missing.1")), kBlockSystemFailure);
    EXPECT_EQ(f.status(), kBlockSystemFailure);
    EXPECT_EQ(f.lastSystemError(), 2u) << "the system's code is kept beside the status";
    EXPECT_FALSE(f.isOpen());

    std::string path = dir.file("new.1");
    ASSERT_EQ(f.create(path, "ZQDB", "QWRT"), kBlockOk);
    EXPECT_TRUE(f.isOpen());
    QWblockFile second;
    EXPECT_EQ(second.open(path), kBlockSystemFailure);
    EXPECT_EQ(second.lastSystemError(), 32u) << "exclusive: a second open is a sharing violation";
    // Creating does not replace an existing file. It has a status of its own, with the system's
    // code 80 for a file that exists.
    EXPECT_EQ(second.create(path, "ZQDB", "QWRT"), kBlockCreateFailed);
    EXPECT_EQ(second.lastSystemError(), 80u);
    EXPECT_EQ(second.status(), kBlockCreateFailed);
    EXPECT_FALSE(second.isOpen());
    // Refused before anything is touched: the file already held stays open and can still be closed
    // below.
    EXPECT_EQ(f.open(path), kBlockRefused) << "an object holds one file";
    EXPECT_EQ(f.close(), kBlockOk);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.close(), kBlockOk) << "nothing more to close";
    EXPECT_TRUE(QWblockFile::remove(path));
    EXPECT_FALSE(QWblockFile::exists(path));
}

TEST_F(BlockFileTest, TheDestructorReleasesAHeldFile) {
    std::string path = dir.file("bank.1");
    qwtest::writeFile(path, "data");
    {
        // No close here: leaving the block must give up the exclusive hold.
        QWblockFile f;
        ASSERT_EQ(f.open(path), kBlockOk);
    }
    QWblockFile again;
    EXPECT_EQ(again.open(path), kBlockOk) << "the next open of the bank must not fail";
}

TEST_F(BlockFileTest, AttachTakesOnlyOneHandle) {
    qwtest::writeFile(dir.file("a"), "a");
    qwtest::writeFile(dir.file("b"), "b");
    QWblockFile f;
    EXPECT_EQ(f.attach(nullptr), kBlockRefused);
    qwsys::FileHandle a = qwsys::fileOpenExisting(dir.file("a"), qwsys::kAccessReadWrite);
    qwsys::FileHandle b = qwsys::fileOpenExisting(dir.file("b"), qwsys::kAccessReadWrite);
    EXPECT_EQ(f.attach(a), kBlockOk);
    EXPECT_EQ(f.handle(), a);
    EXPECT_EQ(f.attach(b), kBlockRefused);
    EXPECT_EQ(f.status(), kBlockRefused);
    // A refused handle still belongs to the caller, who has to close it.
    qwsys::fileClose(b);
    char c = 0;
    // Reading the first file's byte shows that the refused attach did not swap the handle.
    EXPECT_EQ(f.read(0, 1, &c), kBlockOk);
    EXPECT_EQ(c, 'a');
}

TEST_F(BlockFileTest, ReadsAndWritesAtOffsetsAndTheCurrentPosition) {
    QWblockFile f;
    openWith(f, "0123456789");
    EXPECT_EQ(f.write(4, 2, "ab"), kBlockOk);
    EXPECT_EQ(f.tell(), 6);
    EXPECT_EQ(f.write(-1, 3, "XYZ"), kBlockOk) << "-1 writes where the last write ended";
    // The seek moves back from 9 to 1, so the next write at -1 lands there and leaves the position
    // at 2.
    EXPECT_EQ(f.seek(1), kBlockOk);
    EXPECT_EQ(f.write(-1, 1, "!"), kBlockOk) << "or where the last seek left the position";
    EXPECT_EQ(f.seek(-1), kBlockOk);
    EXPECT_EQ(f.tell(), 2) << "seek -1 leaves the position";
    // The file had 10 bytes, so this leaves a gap at 10 and 11 and makes the size 14. The gap is
    // not compared below.
    EXPECT_EQ(f.write(12, 2, "EF"), kBlockOk);
    EXPECT_EQ(f.size(), 14);

    char buffer[20];
    EXPECT_EQ(f.read(0, 14, buffer), kBlockOk);
    EXPECT_EQ(std::string(buffer, 10), "0!23abXYZ9");
    EXPECT_EQ(std::string(buffer + 12, 2), "EF");
    EXPECT_EQ(f.seek(4), kBlockOk);
    EXPECT_EQ(f.read(-1, 2, buffer), kBlockOk);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    // Goes on at 6, where the read of "ab" ended: plain and direct calls share one position.
    EXPECT_EQ(f.readDirect(-1, 3, buffer), kBlockOk);
    EXPECT_EQ(std::string(buffer, 3), "XYZ");
    EXPECT_EQ(f.writeDirect(0, 1, "#"), kBlockOk);
    EXPECT_EQ(f.flush(), kBlockOk);
    EXPECT_EQ(f.close(), kBlockOk);
    EXPECT_EQ(qwtest::readFile(dir.file("bank.1")).substr(0, 10), "#!23abXYZ9");
}

TEST_F(BlockFileTest, AReadPastTheEndIsShortAndLeavesTheRestAlone) {
    QWblockFile f;
    openWith(f, "abcdef");
    char buffer[10];
    std::memset(buffer, '.', sizeof buffer);
    // Two of the ten bytes exist. The status stays good, so a caller cannot learn from it that the
    // read was short.
    EXPECT_EQ(f.read(4, 10, buffer), kBlockOk);
    EXPECT_EQ(f.status(), kBlockOk);
    EXPECT_EQ(std::string(buffer, 10), "ef........");
    std::memset(buffer, '.', sizeof buffer);
    EXPECT_EQ(f.read(100, 5, buffer), kBlockOk);
    EXPECT_EQ(std::string(buffer, 5), ".....");
}

TEST_F(BlockFileTest, SystemFailuresSetMinus99) {
    QWblockFile f;
    openWith(f, "abcdef");
    // Only -1 has the meaning of staying put; -5 goes to the system, which rejects it with code
    // 131.
    EXPECT_EQ(f.seek(-5), kBlockSystemFailure);
    EXPECT_EQ(f.lastSystemError(), 131u) << "the system error code is kept";
    EXPECT_EQ(f.status(), kBlockSystemFailure);
    EXPECT_EQ(f.seek(2), kBlockOk);
    EXPECT_EQ(f.status(), kBlockOk) << "each operation overwrites the status";
    EXPECT_EQ(f.lastSystemError(), 0u) << "and the system's code with it";

    qwsys::fileFaults::failNth(Op::Write, 1, qwsys::kErrDiskFull);
    EXPECT_EQ(f.write(0, 3, "xyz"), kBlockSystemFailure);
    EXPECT_EQ(f.lastSystemError(), qwsys::kErrDiskFull);
    // The null buffer does no harm because the seek to -7 fails before any byte is transferred.
    EXPECT_EQ(f.read(-7, 1, nullptr), kBlockSystemFailure) << "a failed seek fails the read";

    qwsys::fileFaults::failNth(Op::Flush, 1, qwsys::kErrDiskFull);
    EXPECT_EQ(f.flush(), kBlockSystemFailure) << "a failed flush is reported";
    EXPECT_EQ(f.lastSystemError(), 112u);
    EXPECT_EQ(f.status(), kBlockSystemFailure);
    EXPECT_TRUE(f.isOpen());

    QWblockFile closed;
    char c;
    EXPECT_EQ(closed.read(0, 1, &c), kBlockSystemFailure);
    EXPECT_EQ(closed.write(0, 1, "x"), kBlockSystemFailure);
    // Without a file, tell gives -1 while size gives 0, so a size of 0 does not prove that an
    // empty file is open.
    EXPECT_EQ(closed.tell(), -1);
    EXPECT_EQ(closed.status(), kBlockSystemFailure);
    EXPECT_EQ(closed.size(), 0);
    EXPECT_EQ(f.read(0, -1, &c), kBlockSystemFailure) << "a negative count is refused";
}

TEST_F(BlockFileTest, AWriteBeyondTheKnownEndFlushesAndLearnsTheSize) {
    QWblockFile f;
    openWith(f, "0123456789");
    f.setKnownEnd(12);
    // The counter keeps running, so the test compares with the value from before the writes.
    int flushes = qwsys::fileFaults::callCount(Op::Flush);
    // Ends at 5 + 5 = 10, within the known end of 12, so no flush is due.
    EXPECT_EQ(f.write(5, 5, "abcde"), kBlockOk);
    EXPECT_EQ(qwsys::fileFaults::callCount(Op::Flush), flushes);
    // Ends at 10 + 6 = 16, past 12: one flush follows, and the file's new size becomes the known
    // end.
    EXPECT_EQ(f.write(10, 6, "ABCDEF"), kBlockOk);
    EXPECT_EQ(qwsys::fileFaults::callCount(Op::Flush), flushes + 1);
    EXPECT_EQ(f.knownEnd(), 16);
    f.setKnownEnd(0);
    EXPECT_EQ(f.write(16, 1, "!"), kBlockOk);
    EXPECT_EQ(f.knownEnd(), 0) << "a threshold of 0 is kept";
}

TEST_F(BlockFileTest, TheCacheWindowServesItsRangeAndWritesBack) {
    QWblockFile f;
    openWith(f, "0123456789ABCDEFGHIJ");
    // The last argument is the size of the buffer, 8 bytes; the first read loads 4 to 11.
    ASSERT_EQ(f.setCacheWindow(4, 12, 8), kBlockOk);
    char buffer[16];
    int writes = qwsys::fileFaults::callCount(Op::Write);

    EXPECT_EQ(f.read(4, 3, buffer), kBlockOk);
    EXPECT_EQ(std::string(buffer, 3), "456");
    EXPECT_EQ(f.write(6, 2, "xy"), kBlockOk);
    EXPECT_EQ(f.write(9, 1, "z"), kBlockOk);
    EXPECT_EQ(qwsys::fileFaults::callCount(Op::Write), writes) << "held in the buffer";
    EXPECT_EQ(f.read(4, 8, buffer), kBlockOk);
    EXPECT_EQ(std::string(buffer, 8), "45xy8zAB") << "reads see the buffered writes";
    // The file on disk is still the original, although the object already reads the changed bytes.
    EXPECT_EQ(qwtest::readFile(dir.file("bank.1")), "0123456789ABCDEFGHIJ");

    // Outside the buffer: the buffered bytes are written back first.
    EXPECT_EQ(f.read(12, 4, buffer), kBlockOk);
    EXPECT_EQ(std::string(buffer, 4), "CDEF");
    EXPECT_EQ(qwtest::readFile(dir.file("bank.1")), "012345xy8zABCDEFGHIJ");

    EXPECT_EQ(f.write(13, 2, "mn"), kBlockOk);
    // The range 10 to 17 reaches beyond the buffered bytes on both sides, so the changed 13 and 14
    // have to be merged with bytes from the file.
    EXPECT_EQ(f.readDirect(10, 8, buffer), kBlockOk) << "a direct read over the buffer sees its bytes";
    EXPECT_EQ(std::string(buffer, 8), "ABCmnFGH");
    EXPECT_EQ(f.write(14, 1, "o"), kBlockOk);
    EXPECT_EQ(f.flush(), kBlockOk);
    EXPECT_EQ(qwtest::readFile(dir.file("bank.1")), "012345xy8zABCmoFGHIJ");
    EXPECT_EQ(f.write(4, 1, "w"), kBlockOk);
    EXPECT_EQ(f.close(), kBlockOk) << "closing writes back too";
    EXPECT_EQ(qwtest::readFile(dir.file("bank.1")), "0123w5xy8zABCmoFGHIJ");
}

TEST_F(BlockFileTest, TheCacheWindowAtTheEndOfTheFile) {
    QWblockFile f;
    openWith(f, "0123456789");
    ASSERT_EQ(f.setCacheWindow(0, 100, 16), kBlockOk);
    char buffer[16];
    std::memset(buffer, '.', sizeof buffer);
    EXPECT_EQ(f.read(8, 6, buffer), kBlockOk);
    EXPECT_EQ(std::string(buffer, 6), "89....") << "short at the end, like a direct read";
    EXPECT_EQ(f.write(12, 2, "xy"), kBlockOk);
    EXPECT_EQ(f.read(8, 6, buffer), kBlockOk);
    // The length is given because the text holds zero bytes; without it the string would end after
    // "89".
    EXPECT_EQ(std::string(buffer, 6), std::string("89\0\0xy", 6)) << "the gap reads as zeros";
    EXPECT_EQ(f.write(2, 40, "0123456789012345678901234567890123456789"), kBlockOk) << "too big for the buffer";
    EXPECT_EQ(f.close(), kBlockOk);
    // Bytes 12 and 13 hold digits of the big write and not the earlier "xy": the buffer must not
    // be written back over newer bytes when closing.
    EXPECT_EQ(qwtest::readFile(dir.file("bank.1")), "01" + std::string("0123456789012345678901234567890123456789"));
}

TEST(ByteOrder, SwapsReverseAndTwiceRestore) {
    uint16_t u16 = 0x1234;
    EXPECT_EQ(*swap16(&u16), 0x3412);
    EXPECT_EQ(*swap16(&u16), 0x1234);
    int16_t i16 = -2;  // 0xFFFE
    // The swap works on the bytes and ignores the sign: FF FE becomes FE FF, and swapping again
    // gives -2 back.
    EXPECT_EQ(*swap16(&i16), static_cast<int16_t>(0xFEFF));
    EXPECT_EQ(*swap16(&i16), -2);
    uint32_t u32 = 0x12345678;
    // The value is swapped in place and the same pointer returned, which lets the call stand
    // inside an expression.
    EXPECT_EQ(swap32(&u32), &u32);
    EXPECT_EQ(u32, 0x78563412u);
    swap32(&u32);
    EXPECT_EQ(u32, 0x12345678u);
    int32_t i32 = 870;  // 0x00000366
    EXPECT_EQ(*swap32(&i32), 0x66030000);
    EXPECT_EQ(*swap32(&i32), 870);
}

}  // namespace
