/*
 * Tests the read and write procedures that treat a memory block as a stream, and their
 * counterparts on platform files. A verb tells each stream procedure what its first argument
 * points to, while position and length are passed by address and come back updated. The tests
 * compare contents, position, length and result after each call, and check that no use of a block
 * is left behind.
 */
#include "richtext/core/vlMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "system/QWsysMemory.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlMemory.h"
#include "tests/support/QWtestSupport.h"

namespace {

class MemoryStreamTest : public ::testing::Test {
protected:
    void SetUp() override { vlMemoryStartup(&g, 0); }
    // Injected faults are global, so they are cleared here even when a test ends early.
    void TearDown() override {
        vlMemoryShutdown(&g);
        qwsys::memFaults::reset();
    }
    // Exactly as many bytes as the text: a read or write past them would be
    // caught by the address sanitizer.
    vlMemRef stream(const std::string& text) {
        vlMemRef ref = vlNewMemory(&g, 1, static_cast<int32_t>(text.size()), 0, 0);
        if (!text.empty()) std::memcpy(vlUseMemory(ref), text.data(), text.size());
        vlUnuseMemory(ref);
        return ref;
    }
    // Takes the length from the record count, so zero bytes inside the text are kept.
    std::string textOf(vlMemRef ref) {
        std::string s(static_cast<const char*>(vlUseMemory(ref)), static_cast<size_t>(vlGetMemoryCount(ref)));
        vlUnuseMemory(ref);
        return s;
    }
    // The caller's position is advanced through the reference; the updated length is dropped.
    int32_t write(vlMemRef ref, int32_t& position, const std::string& bytes, uint16_t verb = vlIoBytes) {
        int32_t length = static_cast<int32_t>(bytes.size());
        return vlMemoryWriteProc(const_cast<char*>(bytes.data()), verb, &position, &length, ref);
    }
    vlMemGlobals g{};
};

TEST_F(MemoryStreamTest, WritesOverwriteInsideAppendAtTheEndAndTruncate) {
    // Every growth moves the block, so a stale pointer in the write procedure would show up.
    qwsys::memFaults::forceMoveOnResize(true);
    vlMemRef ref = stream("");
    struct Step {
        int32_t position;
        const char* bytes;
        const char* after;
        int32_t positionAfter;
    } steps[] = {
        {0, "hello", "hello", 5},         {5, " world", "hello world", 11}, {1, "EL", "hELlo world", 3},
        {9, "LDS!", "hELlo worLDS!", 13}, {20, "?", "hELlo worLDS!?", 21},  // beyond the end: appended at the end
        {0, "", "hELlo worLDS!?", 0},
    };
    // A write from 9 into 11 bytes replaces two and appends two, giving 13. From 20 the byte lands
    // at 13, yet the position still becomes 20 + 1.
    for (const Step& s : steps) {
        int32_t position = s.position;
        EXPECT_EQ(write(ref, position, s.bytes), 0);
        EXPECT_EQ(textOf(ref), s.after) << s.bytes;
        EXPECT_EQ(position, s.positionAfter) << s.bytes;
    }
    // Setting the end cuts the stream at the position, here to 5 bytes. The position verb leaves
    // the contents alone.
    int32_t position = 5, length = 0;
    EXPECT_EQ(vlMemoryWriteProc(nullptr, vlIoSetEnd, &position, &length, ref), 0);
    EXPECT_EQ(textOf(ref), "hELlo");
    EXPECT_EQ(vlMemoryWriteProc(nullptr, vlIoPosition, &position, &length, ref), 0);
    EXPECT_EQ(textOf(ref), "hELlo");

    vlMemRef from = stream("XYZ");
    // The position applies to the target only: XY is taken from the start of the source and lands
    // at offsets 1 and 2.
    position = 1;
    length = 2;
    EXPECT_EQ(vlMemoryWriteProc(from, vlIoMemRef, &position, &length, ref), 0);
    EXPECT_EQ(textOf(ref), "hXYlo");
    position = 0;
    length = 50;
    EXPECT_EQ(vlMemoryWriteProc(from, vlIoMemRef, &position, &length, ref), 0);
    EXPECT_EQ(length, 3) << "no more than the named reference holds";
    EXPECT_EQ(textOf(ref), "XYZlo");
    EXPECT_EQ(vlGetMemoryUseCount(from), 0);
    EXPECT_EQ(vlGetMemoryUseCount(ref), 0);
}

// An export writes its output a few bytes at a time: the room grows
// geometrically, so that each byte is copied a bounded number of times
// however long the output (growing by the block's step alone, 64K bytes
// would take 128 growths, each copying everything before).
TEST_F(MemoryStreamTest, ARunOfSmallWritesGrowsTheRoomGeometrically) {
    vlMemRef ref = vlNewMemory(&g, 1, 0, 512, 0);
    // Reads the header through the platform lock instead of vlUseMemory, so the use count stays 0.
    auto room = [&] {
        auto* h = static_cast<vlMemHeader*>(qwsys::memLock(*ref));
        int32_t allocated = h->allocated;
        qwsys::memUnlock(*ref);
        return allocated;
    };
    int32_t position = 0, growths = 0, last = room();
    for (int i = 0; i < 65536; ++i) {
        ASSERT_EQ(write(ref, position, "x"), 0);
        if (room() != last) ++growths;
        last = room();
    }
    EXPECT_EQ(vlGetMemoryCount(ref), 65536);
    // Doubling from 512 to 65536 takes 7 steps, so 12 leaves some slack and still rules out growth
    // by a fixed step.
    EXPECT_LE(growths, 12);
    vlDisposeMemory(ref);
}

TEST_F(MemoryStreamTest, ReadsCopyAtMostWhatTheStreamHolds) {
    vlMemRef ref = stream("0123456789");
    char buffer[16];
    struct Case {
        int32_t position, length;
        int32_t result;
        const char* got;
        int32_t positionAfter;
    } cases[] = {
        {0, 4, 0, "0123", 4}, {6, 4, 0, "6789", 10}, {8, 5, -1, "89", 10}, {10, 1, -1, "", 10},
        {25, 3, -1, "", 25},  {-3, 2, -1, "", -3},   {2, 0, 0, "", 2},
    };
    // A short read still delivers what there is: 5 bytes asked at 8 give 2, with length set to 2
    // and result -1. Outside the stream nothing is read and the position stays.
    for (const Case& c : cases) {
        std::memset(buffer, '.', sizeof buffer);
        int32_t position = c.position, length = c.length;
        EXPECT_EQ(vlMemoryReadProc(buffer, vlIoBytes, &position, &length, ref), c.result) << c.position;
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), c.got) << c.position;
        EXPECT_EQ(buffer[length], '.') << "nothing beyond what was read";
        EXPECT_EQ(position, c.positionAfter);
    }

    vlMemRef into = stream("old");
    // The receiving block takes the size of what was read: 3 bytes here, then 5 in the next call,
    // which makes it grow.
    int32_t position = 7, length = 9;
    EXPECT_EQ(vlMemoryReadProc(into, vlIoMemRef, &position, &length, ref), -1);
    EXPECT_EQ(textOf(into), "789");
    position = 0;
    length = 5;
    EXPECT_EQ(vlMemoryReadProc(into, vlIoMemRef, &position, &length, ref), 0);
    EXPECT_EQ(textOf(into), "01234");

    // For these verbs the first argument is the address of a variable that receives the answer,
    // first the stream's size and then its own reference.
    int32_t size = 0;
    EXPECT_EQ(vlMemoryReadProc(&size, vlIoSize, &position, &length, ref), 0);
    EXPECT_EQ(size, 10);
    vlMemRef target = nullptr;
    EXPECT_EQ(vlMemoryReadProc(&target, vlIoTarget, &position, &length, ref), 0);
    EXPECT_EQ(target, ref);
    EXPECT_EQ(vlGetMemoryUseCount(ref), 0);
}

TEST_F(MemoryStreamTest, FileProceduresWorkOnPlatformHandles) {
    qwtest::TempDir dir;
    std::string path = dir.file("stream.bin");
    qwsys::FileHandle f = qwsys::fileCreateNew(path, qwsys::kAccessReadWrite);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(vlWriteFile(f, 6, "abcdef"), 0);
    EXPECT_EQ(vlWriteFile(f, 0, ""), 0);
    EXPECT_EQ(vlSetFileEnd(f, 4), 0);
    EXPECT_EQ(qwsys::fileSize(f), 4);
    // With the file cut to 4 bytes, reading from 1 leaves 3 to fetch. Unlike the memory stream, a
    // short file read counts as success.
    ASSERT_EQ(qwsys::fileSeek(f, 1, qwsys::kSeekBegin), 1);
    char buffer[8] = {};
    EXPECT_EQ(vlReadFile(f, 8, buffer), 0) << "some bytes arrived";
    EXPECT_STREQ(buffer, "bcd");
    EXPECT_EQ(vlReadFile(f, 8, buffer), -1) << "none arrived";
    EXPECT_EQ(vlSetFileEnd(f, -5), -1);
    // Makes the next write fail, to show that the platform's failure reaches the caller as -1.
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
    EXPECT_EQ(vlWriteFile(f, 3, "xyz"), -1);
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::SetEnd, 1);
    EXPECT_EQ(vlSetFileEnd(f, 2), -1) << "a failed cut is reported";
    qwsys::fileFaults::reset();
    qwsys::fileClose(f);
}

}  // namespace
