#include "system/QWsysFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/QWtestSupport.h"

using namespace qwsys;

namespace {

class SysFileTest : public ::testing::Test {
protected:
    void TearDown() override { fileFaults::reset(); }

    // A file of `size` dots opened twice, the first opening writing through
    // the mapping and the second a plain reader beside it.
    void openMappedWithReader(const std::string& path, size_t size, FileHandle* writer, FileHandle* reader) {
        qwtest::writeFile(path, std::string(size, '.'));
        *writer = fileOpenExisting(path, kAccessReadWrite, kShareReadWrite);
        ASSERT_NE(*writer, nullptr);
        *reader = fileOpenExisting(path, kAccessRead, kShareReadWrite);
        ASSERT_NE(*reader, nullptr);
        ASSERT_TRUE(fileMapWrites(*writer, kMapWrites));
    }

    qwtest::TempDir dir;
};

// Opens the file from a child process; returns the error the child saw.
uint32_t openFromAnotherProcess(const std::string& path, unsigned share) {
    pid_t pid = fork();
    if (pid == 0) {
        FileHandle f = fileOpenExisting(path, kAccessRead, share);
        _exit(f ? 0 : static_cast<int>(lastError() & 0xFF));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? static_cast<uint32_t>(WEXITSTATUS(status)) : 999u;
}

}  // namespace

TEST_F(SysFileTest, ReadingAWholeFile) {
    std::string path = dir.file("whole.bin");
    std::string bytes = "ab";
    bytes += std::string(5000, '\0');
    bytes += "yz";
    qwtest::writeFile(path, bytes);
    qwtest::writeFile(dir.file("empty.bin"), "");

    std::string text = "old";
    EXPECT_EQ(readWholeFile(path, text, 1 << 20), ReadWhole::kOk);
    EXPECT_EQ(text, bytes);
    std::vector<uint8_t> data;
    EXPECT_EQ(readWholeFile(path, data, static_cast<int64_t>(bytes.size())), ReadWhole::kOk);
    EXPECT_EQ(std::string(data.begin(), data.end()), bytes);
    EXPECT_EQ(readWholeFile(dir.file("empty.bin"), text, 10), ReadWhole::kOk);
    EXPECT_TRUE(text.empty());

    text = "old";
    EXPECT_EQ(readWholeFile(path, text, static_cast<int64_t>(bytes.size()) - 1), ReadWhole::kTooLarge);
    EXPECT_TRUE(text.empty()) << "nothing is kept on failure";
    EXPECT_EQ(readWholeFile(dir.file("missing.bin"), data, 10), ReadWhole::kCannotOpen);
    EXPECT_EQ(lastError(), kErrFileNotFound);
    EXPECT_TRUE(data.empty());

    // Shared readers read on; an exclusive open keeps them out.
    FileHandle held = fileOpenExisting(path, kAccessRead, kShareRead);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(readWholeFile(path, text, 1 << 20), ReadWhole::kOk);
    EXPECT_EQ(readWholeFile(path, text, 1 << 20, kShareNone), ReadWhole::kCannotOpen);
    EXPECT_EQ(lastError(), kErrSharingViolation);
    EXPECT_TRUE(fileClose(held));
}

TEST_F(SysFileTest, ExclusiveOpenRefusesEveryOtherOpen) {
    std::string path = dir.file("bank.1");
    qwtest::writeFile(path, "data");
    FileHandle a = fileOpenExisting(path, kAccessReadWrite);
    ASSERT_NE(a, nullptr);

    // In this process, exclusive or shared, reading or not.
    EXPECT_EQ(fileOpenExisting(path, kAccessReadWrite), nullptr);
    EXPECT_EQ(lastError(), kErrSharingViolation);
    EXPECT_EQ(fileOpenExisting(path, kAccessNone, kShareRead), nullptr);
    EXPECT_EQ(lastError(), kErrSharingViolation);
    EXPECT_EQ(fileCreateAlways(path, kAccessWrite), nullptr);
    EXPECT_EQ(qwtest::readFile(path), "data") << "a file in use must not be truncated";

    // From another process.
    EXPECT_EQ(openFromAnotherProcess(path, kShareNone), kErrSharingViolation);
    EXPECT_EQ(openFromAnotherProcess(path, kShareRead), kErrSharingViolation);

    ASSERT_TRUE(fileClose(a));
    FileHandle b = fileOpenExisting(path, kAccessReadWrite);
    EXPECT_NE(b, nullptr) << "closing releases the file";
    fileClose(b);
    EXPECT_EQ(openFromAnotherProcess(path, kShareNone), 0u);
}

TEST_F(SysFileTest, SharedReadersCoexistButExcludeAWriter) {
    std::string path = dir.file("t.tst");
    qwtest::writeFile(path, "x");
    FileHandle a = fileOpenExisting(path, kAccessRead, kShareRead);
    FileHandle b = fileOpenExisting(path, kAccessRead, kShareRead);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(fileOpenExisting(path, kAccessReadWrite), nullptr);
    EXPECT_EQ(lastError(), kErrSharingViolation);
    fileClose(a);
    fileClose(b);
}

TEST_F(SysFileTest, ErrorNumbers) {
    EXPECT_EQ(fileOpenExisting(dir.file("missing.1"), kAccessReadWrite), nullptr);
    EXPECT_EQ(lastError(), kErrFileNotFound);
    EXPECT_FALSE(lastErrorText().empty());
    EXPECT_EQ(fileOpenExisting(dir.file("no/such/folder/x.1"), kAccessReadWrite), nullptr);
    EXPECT_EQ(lastError(), kErrPathNotFound);
    EXPECT_EQ(fileOpenExisting(dir.path(), kAccessReadWrite), nullptr);
    EXPECT_EQ(lastError(), kErrAccessDenied);

    std::string path = dir.file("exists.1");
    qwtest::writeFile(path, "keep");
    EXPECT_EQ(fileCreateNew(path, kAccessReadWrite), nullptr);
    EXPECT_EQ(lastError(), kErrFileExists);
    EXPECT_EQ(qwtest::readFile(path), "keep");

    EXPECT_FALSE(fileDelete(dir.file("missing.1")));
    EXPECT_EQ(lastError(), kErrFileNotFound);
    EXPECT_TRUE(fileDelete(path));
    EXPECT_FALSE(fileExists(path));
}

// A message names the system's reason: every error the file layer reports
// has words of its own, not just its number.
TEST_F(SysFileTest, EveryErrorTheLayerReportsHasItsOwnText) {
    for (uint32_t code : {kErrFileNotFound, kErrPathNotFound, kErrAccessDenied, kErrInvalidHandle,
                          kErrNotEnoughMemory, kErrWriteFault, kErrReadFault, kErrSharingViolation,
                          kErrLockViolation, kErrHandleEof, kErrFileExists, kErrInvalidParameter, kErrDiskFull,
                          kErrNegativeSeek, kErrFilenameTooLong, kErrOther}) {
        const std::string text = errorText(code);
        EXPECT_EQ(text.find("Error "), std::string::npos) << code << ": " << text;
        EXPECT_EQ(text.back(), '.') << code;
    }
}

TEST_F(SysFileTest, RenameTakesThePlaceOfAFileOfThatName) {
    qwtest::writeFile(dir.file("new.part"), "new");
    qwtest::writeFile(dir.file("old"), "old");
    EXPECT_TRUE(fileRename(dir.file("new.part"), dir.file("old")));
    EXPECT_EQ(qwtest::readFile(dir.file("old")), "new");
    EXPECT_FALSE(fileExists(dir.file("new.part")));
    EXPECT_FALSE(fileRename(dir.file("missing"), dir.file("old")));
    EXPECT_EQ(lastError(), kErrFileNotFound);
    EXPECT_EQ(qwtest::readFile(dir.file("old")), "new");
}

TEST_F(SysFileTest, ReadsAndWritesAtOffsetsWithShortReadAtTheEnd) {
    std::string path = dir.file("a.1");
    FileHandle f = fileCreateNew(path, kAccessReadWrite);
    ASSERT_NE(f, nullptr);
    uint32_t n = 0;
    ASSERT_TRUE(fileWrite(f, "0123456789", 10, &n));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(fileSize(f), 10);
    EXPECT_EQ(fileSeek(f, 4, kSeekBegin), 4);
    ASSERT_TRUE(fileWrite(f, "ab", 2, &n));
    EXPECT_EQ(fileTell(f), 6);

    char buf[8] = {'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z'};
    EXPECT_EQ(fileSeek(f, 7, kSeekBegin), 7);
    ASSERT_TRUE(fileRead(f, buf, 8, &n));
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::string(buf, 8), "789zzzzz") << "the unread part stays untouched";
    ASSERT_TRUE(fileRead(f, buf, 8, &n));
    EXPECT_EQ(n, 0u);

    EXPECT_EQ(fileSeek(f, -1, kSeekBegin), -1);
    EXPECT_EQ(lastError(), kErrNegativeSeek);

    EXPECT_EQ(fileSeek(f, 3, kSeekBegin), 3);
    ASSERT_TRUE(fileSetEnd(f));
    EXPECT_EQ(fileSize(f), 3);
    ASSERT_TRUE(fileFlush(f));
    ASSERT_TRUE(fileClose(f));
    EXPECT_EQ(qwtest::readFile(path), "012");
}

TEST_F(SysFileTest, FaultSwitchesFailTheChosenCall) {
    FileHandle f = fileCreateNew(dir.file("f.1"), kAccessReadWrite);
    ASSERT_NE(f, nullptr);
    uint32_t n = 0;
    fileFaults::failNth(fileFaults::Op::Write, 2);
    EXPECT_TRUE(fileWrite(f, "a", 1, &n));
    EXPECT_FALSE(fileWrite(f, "b", 1, &n));
    EXPECT_EQ(lastError(), kErrDiskFull);
    EXPECT_TRUE(fileWrite(f, "c", 1, &n)) << "only the chosen call fails";

    fileFaults::failNth(fileFaults::Op::Flush, 1, kErrWriteFault);
    EXPECT_FALSE(fileFlush(f));
    EXPECT_EQ(lastError(), kErrWriteFault);
    EXPECT_TRUE(fileFlush(f));

    fileFaults::failNth(fileFaults::Op::SetEnd, 1);
    EXPECT_FALSE(fileSetEnd(f));
    EXPECT_EQ(fileSize(f), 2);

    // A failed close still lets the file go: it opens exclusively again.
    fileFaults::failNth(fileFaults::Op::Close, 1, kErrWriteFault);
    EXPECT_FALSE(fileClose(f));
    EXPECT_EQ(lastError(), kErrWriteFault);
    FileHandle again = fileOpenExisting(dir.file("f.1"), kAccessReadWrite);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(fileClose(again)) << "only the chosen call fails";
}

// A flush while other work runs: each reports its own outcome, and the
// flush's failure is what lastError says afterwards whatever the work did.
TEST_F(SysFileTest, AFlushBesideOtherWorkKeepsItsOwnOutcome) {
    FileHandle f = fileCreateNew(dir.file("f.1"), kAccessReadWrite);
    FileHandle other = fileCreateNew(dir.file("f.2"), kAccessReadWrite);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(other, nullptr);
    uint32_t n = 0;
    fileFaults::recordUnflushed(true);
    ASSERT_TRUE(fileWrite(f, "a", 1, &n));
    ASSERT_TRUE(fileWrite(other, "b", 1, &n));
    bool otherFlushed = false;
    EXPECT_TRUE(fileFlushDataWhile(f, [&] { otherFlushed = fileFlushData(other); }));
    EXPECT_TRUE(otherFlushed);
    // Both writes were flushed: a crash keeps them.
    fileFaults::simulateCrash();
    EXPECT_EQ(qwtest::readFile(dir.file("f.1")), "a");
    EXPECT_EQ(qwtest::readFile(dir.file("f.2")), "b");
    fileFaults::reset();
    static_cast<void>(fileClose(f));  // dead after the crash: nothing to report
    static_cast<void>(fileClose(other));

    f = fileOpenExisting(dir.file("f.1"), kAccessReadWrite);
    ASSERT_NE(f, nullptr);
    fileFaults::failNth(fileFaults::Op::Flush, 1, kErrWriteFault);
    bool ran = false;
    EXPECT_FALSE(fileFlushDataWhile(f, [&] {
        ran = true;
        EXPECT_FALSE(fileFlushData(nullptr));
    }));
    EXPECT_TRUE(ran) << "the work runs though the flush failed";
    EXPECT_EQ(lastError(), kErrWriteFault) << "the flush's failure, not the work's";
    EXPECT_TRUE(fileClose(f));
}

TEST_F(SysFileTest, SimulatedCrashLosesOnlyUnflushedWrites) {
    std::string path = dir.file("crash.1");
    qwtest::writeFile(path, "AAAAAAAA");
    fileFaults::recordUnflushed(true);
    FileHandle f = fileOpenExisting(path, kAccessReadWrite);
    ASSERT_NE(f, nullptr);
    uint32_t n = 0;
    fileSeek(f, 2, kSeekBegin);
    fileWrite(f, "BB", 2, &n);
    ASSERT_TRUE(fileFlush(f));
    fileSeek(f, 6, kSeekBegin);
    fileWrite(f, "CCCC", 4, &n);  // overwrites two bytes and grows the file
    fileSeek(f, 0, kSeekBegin);
    fileWrite(f, "D", 1, &n);
    fileFaults::simulateCrash();

    EXPECT_FALSE(fileWrite(f, "E", 1, &n));
    EXPECT_EQ(lastError(), kErrInvalidHandle);
    EXPECT_TRUE(fileClose(f));
    EXPECT_EQ(qwtest::readFile(path), "AABBAAAA");
    FileHandle again = fileOpenExisting(path, kAccessReadWrite);
    EXPECT_NE(again, nullptr) << "a crashed handle holds no lock";
    fileClose(again);
}

TEST_F(SysFileTest, ACrashAtAWriteKeepsOnlyWhatWasFlushedBeforeIt) {
    std::string path = dir.file("dies.1");
    qwtest::writeFile(path, "AAAA");
    FileHandle f = fileOpenExisting(path, kAccessReadWrite);
    ASSERT_NE(f, nullptr);
    uint32_t n = 0;
    fileFaults::crashAtWrite(3);
    ASSERT_TRUE(fileWriteAt(f, 0, "B", 1, &n));
    ASSERT_TRUE(fileFlushData(f));
    ASSERT_TRUE(fileWriteAt(f, 1, "CCCCCC", 6, &n));  // unflushed, and the file grew
    EXPECT_FALSE(fileWriteAt(f, 2, "D", 1, &n)) << "the third write is the crash";
    EXPECT_FALSE(fileWriteAt(f, 3, "E", 1, &n)) << "nothing reaches the file after it";
    EXPECT_EQ(lastError(), kErrInvalidHandle);
    fileFaults::reset();
    EXPECT_TRUE(fileClose(f));
    EXPECT_EQ(qwtest::readFile(path), "BAAA");
}

// Paths are the system's UTF-8 and reach it unchanged (Windows-1252 text
// of a name is path text, turned into UTF-8 before it comes here).
TEST_F(SysFileTest, PathsAreTheSystemsUtf8PassedOnUnchanged) {
    std::string name = dir.file("Caf\xC3\xA9 \xE2\x82\xAC.1");  // "Café €.1"
    FileHandle f = fileCreateNew(name, kAccessReadWrite);
    ASSERT_NE(f, nullptr);
    fileClose(f);
    EXPECT_TRUE(fileExists(name));
    EXPECT_EQ(qwtest::readFile(dir.path() + "/Caf\xC3\xA9 \xE2\x82\xAC.1"), "");
    EXPECT_FALSE(fileExists(dir.file("Caf\xE9 \x80.1"))) << "the Windows-1252 bytes name another file";
}

namespace {

TEST_F(SysFileTest, PositionedReadsAndWritesLeaveThePositionAlone) {
    std::string path = dir.file("at.1");
    qwtest::writeFile(path, "0123456789");
    fileFaults::recordUnflushed(true);
    FileHandle f = fileOpenExisting(path, kAccessReadWrite);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fileSeek(f, 3, kSeekBegin), 3);
    uint32_t n = 0;
    ASSERT_TRUE(fileWriteAt(f, 8, "abcd", 4, &n));  // grows the file
    EXPECT_EQ(n, 4u);
    char buffer[8] = {};
    ASSERT_TRUE(fileReadAt(f, 6, buffer, 8, &n));
    EXPECT_EQ(std::string(buffer, n), "67abcd") << "short at the end, not an error";
    EXPECT_EQ(fileTell(f), 3);
    EXPECT_FALSE(fileReadAt(f, -1, buffer, 1, &n));
    EXPECT_EQ(lastError(), kErrNegativeSeek);
    ASSERT_TRUE(fileFlushData(f));
    ASSERT_TRUE(fileWriteAt(f, 0, "Z", 1, &n));
    fileFaults::failNth(fileFaults::Op::Write, 1);
    EXPECT_FALSE(fileWriteAt(f, 1, "Y", 1, &n));
    fileFaults::simulateCrash();
    fileClose(f);
    EXPECT_EQ(qwtest::readFile(path), "01234567abcd") << "the flushed data stays, the rest is undone";
}

// Writes through the mapping are the file's bytes at once: for another open,
// for reads, past growth of the file and after giving the mapping up.
TEST_F(SysFileTest, MappedWritesAreTheFilesBytesAtOnce) {
    std::string path = dir.file("mapped.i");
    FileHandle f = nullptr, other = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMappedWithReader(path, 4096, &f, &other));
    uint32_t n = 0;
    ASSERT_TRUE(fileWriteAt(f, 100, "mapped", 6, &n));
    EXPECT_EQ(n, 6u);
    char buffer[8] = {};
    ASSERT_TRUE(fileReadAt(other, 100, buffer, 6, &n));
    EXPECT_EQ(std::string(buffer, n), "mapped");
    // Growing by calls, then writing inside the grown part and far beyond the first mapping.
    const std::string block(1024, 'g');
    for (int64_t at = 4096; at < (int64_t(3) << 20); at += 1024)
        ASSERT_TRUE(fileWriteAt(f, at, block.data(), 1024, &n));
    ASSERT_TRUE(fileWriteAt(f, (int64_t(3) << 20) - 3, "end", 3, &n));
    ASSERT_TRUE(fileWriteAt(f, 4096, "grown", 5, &n));
    ASSERT_TRUE(fileFlushData(f));
    EXPECT_EQ(fileSize(other), int64_t(3) << 20);
    ASSERT_TRUE(fileReadAt(other, (int64_t(3) << 20) - 4, buffer, 8, &n));
    EXPECT_EQ(std::string(buffer, n), "gend");
    ASSERT_TRUE(fileMapWrites(f, kCallWrites));
    ASSERT_TRUE(fileWriteAt(f, 4101, "!", 1, &n));
    // A fault switch still fails the chosen write, of either kind.
    ASSERT_TRUE(fileMapWrites(f, kMapWrites));
    fileFaults::failNth(fileFaults::Op::Write, 1);
    EXPECT_FALSE(fileWriteAt(f, 0, "X", 1, &n));
    fileFaults::failNth(fileFaults::Op::Write, 1);
    EXPECT_FALSE(fileWriteFilled(f, 0, 1, [](const void*, char* to) { *to = 'X'; }, nullptr, &n));
    ASSERT_TRUE(fileClose(f));
    fileClose(other);
    const std::string bytes = qwtest::readFile(path);
    ASSERT_EQ(bytes.size(), size_t(3) << 20);
    EXPECT_EQ(bytes.substr(100, 6), "mapped");
    EXPECT_EQ(bytes.substr(4096, 7), "grown!g");
    EXPECT_EQ(bytes[0], '.');
}

// A place written once goes by a call and a place written again, or one
// the file has just grown by, through the mapping; either way, and for writes that straddle the two, the bytes are
// the file's at once, also once a flush has given the mapping up.  Bytes
// made where they go (fileWriteFilled) land as written ones do.
TEST_F(SysFileTest, RewrittenPlacesAreTheFilesBytesAtOnce) {
    std::string path = dir.file("rewritten.i");
    FileHandle f = nullptr, other = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMappedWithReader(path, 8192, &f, &other));
    struct Write {
        int64_t at;
        std::string bytes;
        bool flushFirst;
        bool filled;
    } writes[] = {
        {2000, "first", false, false},    {2000, "again", false, true},     {2002, "XY", false, false},
        {1020, "straddle", false, true},  {1020, "STRADDLE", false, true},  {5000, "flushed", true, true},
        {2000, "later", false, false},    {2000, "LATER", true, false},     {8190, "ok", false, true},
        {3000, "fresh", false, true},     {3000, "FRESH", false, false},    {6000, std::string(5000, 'w'), false, true},
        // Inside what that write grew the file by, and across its old end.
        {10000, "grown", false, true},    {8180, "across", false, false},   {10998, "tail", false, true},
        {10000, "GROWN", true, false},
    };
    std::string expected(8192, '.');
    for (const Write& w : writes) {
        if (w.flushFirst) {
            ASSERT_TRUE(fileFlushData(f));
        }
        uint32_t n = 0;
        const FillBytes copy = [](const void* source, char* to) {
            const auto* bytes = static_cast<const std::string*>(source);
            std::memcpy(to, bytes->data(), bytes->size());
        };
        if (w.filled)
            ASSERT_TRUE(fileWriteFilled(f, w.at, uint32_t(w.bytes.size()), copy, &w.bytes, &n));
        else
            ASSERT_TRUE(fileWriteAt(f, w.at, w.bytes.data(), uint32_t(w.bytes.size()), &n));
        EXPECT_EQ(n, w.bytes.size());
        expected.resize(std::max(expected.size(), size_t(w.at) + w.bytes.size()), '.');
        expected.replace(size_t(w.at), w.bytes.size(), w.bytes);
        std::string seen(expected.size(), '\0');
        ASSERT_TRUE(fileReadAt(other, 0, seen.data(), uint32_t(seen.size()), &n));
        EXPECT_EQ(seen, expected) << "after writing " << w.bytes;
    }
    ASSERT_TRUE(fileClose(f));
    fileClose(other);
    EXPECT_EQ(qwtest::readFile(path), expected);
}

// The mapped bytes of a range are the file's, whichever way they were
// written, and only where writes go through the mapping and the whole range
// is in the file.  A flush gives the mapping up; the next read makes
// another, under a new number.
TEST_F(SysFileTest, MappedBytesAreTheFilesOwn) {
    std::string path = dir.file("read.i");
    FileHandle f = nullptr, other = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMappedWithReader(path, 8192, &f, &other));
    uint64_t first = 0;
    const char* at = fileMappedBytes(f, 100, 6, &first);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(std::string(at, 6), "......");
    uint32_t n = 0;
    ASSERT_TRUE(fileWriteAt(f, 100, "called", 6, &n));  // the first write of a place goes by a call
    ASSERT_TRUE(fileWriteAt(f, 106, "mapped", 6, &n));
    ASSERT_TRUE(fileWriteAt(f, 106, "MAPPED", 6, &n));
    at = fileMappedBytes(f, 100, 12);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(std::string(at, 12), "calledMAPPED");
    EXPECT_NE(fileMappedBytes(f, 8192 - 4, 4), nullptr);
    EXPECT_EQ(fileMappedBytes(f, 8192 - 4, 5), nullptr) << "past the end";
    EXPECT_EQ(fileMappedBytes(f, -1, 4), nullptr);
    // Grown by a call: the new bytes are there at once.
    ASSERT_TRUE(fileWriteAt(f, 8192, "grown", 5, &n));
    at = fileMappedBytes(f, 8190, 7);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(std::string(at, 7), "..grown");
    ASSERT_TRUE(fileFlushData(f));
    uint64_t second = 0;
    at = fileMappedBytes(f, 100, 12, &second);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(std::string(at, 12), "calledMAPPED");
    EXPECT_NE(second, first) << "a new mapping";
    // Cut back: what is no longer in the file is not offered.
    ASSERT_EQ(fileSeek(f, 4096, kSeekBegin), 4096);
    ASSERT_TRUE(fileSetEnd(f));
    EXPECT_EQ(fileMappedBytes(f, 4096, 1), nullptr);
    EXPECT_NE(fileMappedBytes(f, 4095, 1), nullptr);
    // Writes by calls: nothing is mapped.
    ASSERT_TRUE(fileMapWrites(f, kCallWrites));
    EXPECT_EQ(fileMappedBytes(f, 100, 6), nullptr);
    EXPECT_EQ(fileMappedBytes(other, 100, 6), nullptr);
    ASSERT_TRUE(fileClose(f));
    fileClose(other);
}

// A write made straight in the mapping (fileMappedWrite) is offered only
// where a written one would go through the mapping: a place written since
// the map was made, inside the file, with no test switch watching writes.
// It counts as a write and lands as one does; the mapping's number tells
// when its bytes moved.
TEST_F(SysFileTest, WritesMadeInTheMappingLandAsWrittenOnes) {
    std::string path = dir.file("made.i");
    FileHandle f = nullptr, other = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMappedWithReader(path, 8192, &f, &other));
    uint64_t mapping = 0;
    EXPECT_EQ(fileMappedWrite(f, 2048, 1024, &mapping), nullptr) << "not written since the map was made";
    const std::string block(1024, 'b');
    uint32_t n = 0;
    ASSERT_TRUE(fileWriteAt(f, 2048, block.data(), 1024, &n));
    const int calls = fileFaults::callCount(fileFaults::Op::Write);
    char* to = fileMappedWrite(f, 2048, 1024, &mapping);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(fileFaults::callCount(fileFaults::Op::Write), calls + 1);
    EXPECT_NE(mapping, 0u);
    EXPECT_EQ(fileMapping(f), mapping);
    EXPECT_EQ(fileMapping(other), 0u) << "the reader writes by calls";
    std::memcpy(to + 10, "inside", 6);
    char buffer[16] = {};
    ASSERT_TRUE(fileReadAt(other, 2056, buffer, 10, &n));
    EXPECT_EQ(std::string(buffer, n), "bbinsidebb");
    EXPECT_EQ(fileMappedWrite(f, 2048 + 512, 1024, &mapping), nullptr) << "half of it never written";
    ASSERT_TRUE(fileWriteAt(f, 8192 - 1024, block.data(), 1024, &n));
    EXPECT_NE(fileMappedWrite(f, 8192 - 1024, 1024, &mapping), nullptr);
    EXPECT_EQ(fileMappedWrite(f, 8192 - 1023, 1024, &mapping), nullptr) << "past the end";
    // A fault switch or crash recording sees every write by the full path.
    fileFaults::failNth(fileFaults::Op::Write, 1);
    EXPECT_EQ(fileMappedWrite(f, 2048, 1024, &mapping), nullptr);
    EXPECT_FALSE(fileWriteAt(f, 2048, "X", 1, &n));
    fileFaults::recordUnflushed(true);
    EXPECT_EQ(fileMappedWrite(f, 2048, 1024, &mapping), nullptr);
    fileFaults::reset();
    // A flush gives the mapping up; the next is another, written nowhere yet.
    ASSERT_TRUE(fileFlushData(f));
    EXPECT_EQ(fileMapping(f), 0u);
    EXPECT_EQ(fileMappedWrite(f, 2048, 1024, &mapping), nullptr);
    ASSERT_NE(fileMappedBytes(f, 2048, 1024), nullptr);
    EXPECT_NE(fileMapping(f), 0u);
    EXPECT_NE(fileMapping(f), mapping);
    EXPECT_EQ(fileMappedWrite(f, 2048, 1024, &mapping), nullptr);
    ASSERT_TRUE(fileClose(f));
    fileClose(other);
    std::string expected(8192, '.');
    expected.replace(2048, 1024, block);
    expected.replace(2058, 6, "inside");
    expected.replace(8192 - 1024, 1024, block);
    EXPECT_EQ(qwtest::readFile(path), expected);
}

// A handle knows whether anything went to its file since its last flush
// that succeeded, by every way of writing: a call, the mapping, a cut.
TEST_F(SysFileTest, AHandleKnowsWhetherItWroteSinceItsLastFlush) {
    const std::string path = dir.file("written.i");
    FileHandle f = fileCreateNew(path, kAccessReadWrite);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(fileWrittenSinceFlush(f)) << "a new file";
    uint32_t n = 0;
    const std::string block(1024, 'b');
    ASSERT_TRUE(fileWriteAt(f, 0, block.data(), 1024, &n));
    ASSERT_TRUE(fileFlushData(f));
    EXPECT_FALSE(fileWrittenSinceFlush(f));
    const std::function<void()> writes[] = {
        [&] { ASSERT_TRUE(fileWriteAt(f, 10, "x", 1, &n)); },
        [&] { ASSERT_TRUE(fileWrite(f, "y", 1, &n)); },
        [&] {
            ASSERT_EQ(fileSeek(f, 1024, kSeekBegin), 1024);
            ASSERT_TRUE(fileSetEnd(f));
        },
        [&] {
            // The second write of the place goes straight into the mapping.
            ASSERT_TRUE(fileMapWrites(f, kMapWrites));
            ASSERT_TRUE(fileWriteAt(f, 0, block.data(), 1024, &n));
            ASSERT_TRUE(fileWriteAt(f, 0, block.data(), 1024, &n));
            uint64_t mapping = 0;
            ASSERT_NE(fileMappedWrite(f, 0, 1024, &mapping), nullptr);
        },
    };
    for (const auto& write : writes) {
        write();
        EXPECT_TRUE(fileWrittenSinceFlush(f));
        // A flush that fails leaves everything to be pushed again.
        fileFaults::failNth(fileFaults::Op::Flush, 1, kErrWriteFault);
        EXPECT_FALSE(fileFlushData(f));
        EXPECT_TRUE(fileWrittenSinceFlush(f));
        ASSERT_TRUE(fileFlushData(f));
        EXPECT_FALSE(fileWrittenSinceFlush(f));
    }
    ASSERT_TRUE(fileClose(f));
    // A file opened as it is holds nothing this handle wrote; one cut to
    // nothing does.
    f = fileOpenExisting(path, kAccessReadWrite);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(fileWrittenSinceFlush(f));
    ASSERT_TRUE(fileClose(f));
    f = fileCreateAlways(path, kAccessReadWrite);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(fileWrittenSinceFlush(f));
    ASSERT_TRUE(fileClose(f));
}

TEST_F(SysFileTest, MappedWritesNeedReadingAndWriting) {
    std::string path = dir.file("readonly.i");
    qwtest::writeFile(path, std::string(64, '.'));
    FileHandle f = fileOpenExisting(path, kAccessRead);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(fileMapWrites(f, kMapWrites));
    EXPECT_EQ(lastError(), kErrAccessDenied);
    fileClose(f);
}

// Range locks belong to the open: a second open in this process and another
// process both see them.
TEST_F(SysFileTest, RangeLocksExcludeOtherOpensAndProcesses) {
    std::string path = dir.file("locks.i");
    qwtest::writeFile(path, std::string(1024, '\0'));
    FileHandle a = fileOpenExisting(path, kAccessReadWrite, kShareReadWrite);
    FileHandle b = fileOpenExisting(path, kAccessReadWrite, kShareReadWrite);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(fileOpenExisting(path, kAccessRead, kShareNone), nullptr) << "shared opens keep out an exclusive one";
    ASSERT_TRUE(fileLockRange(a, 400, 10, LockKind::Exclusive));
    EXPECT_TRUE(fileLockRange(a, 405, 1, LockKind::Exclusive)) << "an open's own locks never conflict";
    EXPECT_FALSE(fileLockRange(b, 409, 5, LockKind::Shared));
    EXPECT_EQ(lastError(), kErrLockViolation);
    EXPECT_TRUE(fileRangeHeld(b, 400, 1));
    EXPECT_FALSE(fileRangeHeld(a, 400, 1));
    EXPECT_TRUE(fileLockRange(b, 410, 1, LockKind::Exclusive));

    pid_t pid = fork();
    if (pid == 0) {
        FileHandle c = fileOpenExisting(path, kAccessReadWrite, kShareReadWrite);
        bool sees = c != nullptr && fileRangeHeld(c, 402, 1) && !fileLockRange(c, 410, 1, LockKind::Shared) &&
                    fileLockRange(c, 411, 1, LockKind::Exclusive);
        _exit(sees ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ASSERT_TRUE(fileUnlockRange(a, 400, 10));
    EXPECT_TRUE(fileLockRange(b, 400, 10, LockKind::Shared));
    EXPECT_TRUE(fileUnlockRange(b, 0, 1)) << "a range not held";
    fileClose(a);
    fileClose(b);
}

// One file is one file however its paths are written: under a second name,
// through a link or with steps; another file, or none, is not it.
TEST_F(SysFileTest, SameFileIsTheFilesIdentityNotItsPath) {
    const std::string a = dir.file("a.1"), b = dir.file("b.1");
    qwtest::writeFile(a, "bank");
    qwtest::writeFile(b, "bank");
    std::filesystem::create_hard_link(a, dir.file("hard.1"));
    std::filesystem::create_symlink(a, dir.file("soft.1"));
    EXPECT_TRUE(fileSameFile(a, a));
    EXPECT_TRUE(fileSameFile(a, dir.file("hard.1")));
    EXPECT_TRUE(fileSameFile(dir.file("soft.1"), a));
    EXPECT_TRUE(fileSameFile(dir.path() + "/./../" + std::filesystem::path(dir.path()).filename().string() + "/a.1", a));
    EXPECT_FALSE(fileSameFile(a, b));
    EXPECT_FALSE(fileSameFile(a, dir.file("none.1")));
    EXPECT_FALSE(fileSameFile(dir.file("none.1"), dir.file("none.1")));
}

}  // namespace
