/*
 * Exercises movable memory blocks, code page conversion and character typing, and system facts,
 * clocks and process exit. A memory block is reached through a handle: memLock yields the address,
 * memUnlock gives it up, and an address is good only until the block is resized or freed. Fault
 * settings, system facts and the tick source outlive a single call, so the tests that change them
 * put them back before they end. The code page tests run from a table, with one test for each row.
 */
#include <gtest/gtest.h>

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "system/QWsysInfo.h"
#include "system/QWsysMemory.h"
#include "system/QWsysText.h"

using namespace qwsys;

TEST(SysMemory, LocksNestAndOnlyUnlockedBlocksMove) {
    // Compared again at the end, so the test holds whatever blocks are already live and fails if
    // this one is leaked.
    size_t before = memBlocksLive();
    MemHandle h = memAlloc(16, kMemZero);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<char*>(memLock(h));
    EXPECT_EQ(p[15], 0);
    EXPECT_EQ(memLock(h), p);
    EXPECT_EQ(memLockCount(h), 2);
    // Eight bytes are the seven letters and the closing zero, which EXPECT_STREQ relies on after
    // the move.
    std::memcpy(p, "movable", 8);
    EXPECT_FALSE(memResize(h, 4096)) << "a locked block cannot grow away";
    EXPECT_TRUE(memUnlock(h));
    EXPECT_TRUE(memUnlock(h));
    // Two locks allow two unlocks; the third finds no lock left and returns false.
    EXPECT_FALSE(memUnlock(h));

    // Without this a resize from 16 to 32 bytes might stay in place, and the address comparison
    // below would prove nothing. From here p is stale and is only compared, not read.
    memFaults::forceMoveOnResize(true);
    ASSERT_TRUE(memResize(h, 32, kMemZero));
    auto* q = static_cast<char*>(memLock(h));
    EXPECT_NE(q, p) << "forced move gives a new address";
    EXPECT_STREQ(q, "movable");
    EXPECT_EQ(q[31], 0);
    memUnlock(h);
    EXPECT_EQ(memSize(h), 32u);
    memFree(h);
    memFaults::reset();
    EXPECT_EQ(memBlocksLive(), before);
}

TEST(SysMemory, FailNthAllocation) {
    memFaults::failNthAlloc(2);
    MemHandle a = memAlloc(8);
    MemHandle b = memAlloc(8);
    MemHandle c = memAlloc(8);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(c, nullptr);
    // Arming again starts a new count, so the very next request fails, here the growth of a from 8
    // to 100 bytes. The failed resize leaves the block at its old size.
    memFaults::failNthAlloc(1);
    EXPECT_FALSE(memResize(a, 100)) << "growth counts as an allocation";
    EXPECT_EQ(memSize(a), 8u);
    memFree(a);
    memFree(c);
    memFaults::reset();
}

// Small blocks reuse the bytes of freed ones: a zeroed block is zeroed
// whatever its bytes held before, and growth within the kept room zeroes
// the new bytes and keeps the old.
TEST(SysMemory, ReusedBytesAreZeroedWhenAskedAndKeptOnGrowth) {
    for (size_t size : {size_t{0}, size_t{5}, size_t{16}, size_t{100}, size_t{4096}}) {
        // Size 0 borrows one byte here so that there is something to dirty. The later zeroed block
        // really is 0 bytes long and then grows to 3.
        MemHandle dirty = memAlloc(size == 0 ? 1 : size);
        ASSERT_NE(dirty, nullptr);
        std::memset(memLock(dirty), 0x5A, size == 0 ? 1 : size);
        memUnlock(dirty);
        memFree(dirty);
        MemHandle h = memAlloc(size, kMemZero);
        ASSERT_NE(h, nullptr);
        auto* p = static_cast<unsigned char*>(memLock(h));
        for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << size << " at " << i;
        std::memset(p, 7, size);
        memUnlock(h);
        // The old bytes hold 7 and the three new ones must be 0, so a resize that clears too much
        // or too little shows up at the exact index.
        ASSERT_TRUE(memResize(h, size + 3, kMemZero));
        p = static_cast<unsigned char*>(memLock(h));
        for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 7) << size << " at " << i;
        for (size_t i = size; i < size + 3; ++i) ASSERT_EQ(p[i], 0) << size << " at " << i;
        memUnlock(h);
        EXPECT_EQ(memSize(h), size + 3);
        memFree(h);
    }
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer still sees a kept block's bytes, and those past a
// block's size, as out of bounds.
TEST(SysMemory, KeptAndSpareBytesStayOutOfReach) {
    MemHandle h = memAlloc(5);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<char*>(memLock(h));
    EXPECT_FALSE(__asan_address_is_poisoned(p + 4));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 5));
    memUnlock(h);
    ASSERT_TRUE(memResize(h, 9));
    p = static_cast<char*>(memLock(h));
    EXPECT_FALSE(__asan_address_is_poisoned(p + 8));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 9));
    memUnlock(h);
    memFree(h);
    // The handle is gone, but asking about the old address is fine because p itself is not
    // dereferenced.
    EXPECT_TRUE(__asan_address_is_poisoned(p));
}
#endif

struct CodePageCase {
    unsigned codePage;
    const char* bytes;
    const char* utf8;
};

class CodePageTest : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageTest, ConvertsBothWays) {
    const CodePageCase& c = GetParam();
    EXPECT_EQ(ansiToUtf8(c.bytes, c.codePage), c.utf8);
    EXPECT_EQ(utf8ToAnsi(c.utf8, c.codePage), c.bytes);
}

// Literals such as "\x82\xA0" "A" are split because a hex escape takes every hex digit that
// follows, and the A would join it. The row index goes into the test name because 1252 appears in
// several rows and names must be unique, as in cp1252_0 and cp1252_1.
INSTANTIATE_TEST_SUITE_P(
    Table, CodePageTest,
    ::testing::Values(CodePageCase{1252, "plain", "plain"},
                      CodePageCase{1252, "\x80\x85\x93q\x94\x96", "\xE2\x82\xAC\xE2\x80\xA6\xE2\x80\x9Cq\xE2\x80\x9D\xE2\x80\x93"},
                      CodePageCase{1252, "\xE9\xFF\xA0", "\xC3\xA9\xC3\xBF\xC2\xA0"},
                      CodePageCase{1252, "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
                      CodePageCase{932, "\x82\xA0" "A", "\xE3\x81\x82" "A"},        // hiragana a
                      CodePageCase{936, "\xC4\xE3", "\xE4\xBD\xA0"},                // ni
                      CodePageCase{949, "\xB0\xA1", "\xEA\xB0\x80"},                // ga
                      CodePageCase{950, "\xA4\x40", "\xE4\xB8\x80"}),               // yi
    [](const ::testing::TestParamInfo<CodePageCase>& info) {
        return "cp" + std::to_string(info.param.codePage) + "_" + std::to_string(info.index);
    });

TEST(SysText, EveryWindows1252ByteRoundTrips) {
    std::string all;
    // Starts at 1, so the zero byte is not covered.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(utf8ToAnsi(ansiToUtf8(all)), all);
    EXPECT_EQ(utf8ToAnsi("\xE4\xBD\xA0"), "?") << "characters 1252 lacks become the fallback";
    // In UTF-8 the byte E9 opens a three-byte sequence, but z cannot continue one, so the text is
    // not valid UTF-8.
    EXPECT_EQ(utf8ToAnsi("a\xE9z"), "a\xE9z") << "bytes that are not UTF-8 are taken as 1252";
}

TEST(SysText, LeadBytesAndCharacterTypes) {
    EXPECT_TRUE(isLeadByte(932, 0x82));
    EXPECT_FALSE(isLeadByte(932, 0xA0));
    EXPECT_TRUE(isLeadByte(936, 0xFE));
    EXPECT_FALSE(isLeadByte(1252, 0x82));
    EXPECT_TRUE(isDoubleByteCodePage(950));
    EXPECT_FALSE(isDoubleByteCodePage(1252));

    EXPECT_EQ(charType1(1252, "A", 1) & (kC1Upper | kC1Alpha | kC1Xdigit), kC1Upper | kC1Alpha | kC1Xdigit);
    EXPECT_TRUE(charType1(1252, " ", 1) & kC1Blank);
    EXPECT_TRUE(charType1(1252, "\t", 1) & kC1Blank);
    EXPECT_TRUE(charType1(1252, ",", 1) & kC1Punct);
    EXPECT_TRUE(charType1(1252, "7", 1) & kC1Digit);
    EXPECT_TRUE(charType1(1252, "\xE9", 1) & kC1Lower);
    EXPECT_TRUE(charType3(932, "\x82\xA0", 2) & kC3Hiragana);
    EXPECT_TRUE(charType3(932, "\x83\x41", 2) & kC3Katakana);
    EXPECT_TRUE(charType3(936, "\xC4\xE3", 2) & kC3Ideograph);
    EXPECT_TRUE(charType1(932, "\x81\x40", 2) & kC1Blank) << "ideographic space";
    EXPECT_TRUE(charType1(932, "\x81\x42", 2) & kC1Punct) << "ideographic full stop";
    EXPECT_EQ(ansiUpper('a'), 'A');
    EXPECT_EQ(ansiUpper(0xE9), 0xC9);
    EXPECT_EQ(ansiLower(0x8A), 0x9A);
    // F7 is the division sign, not a letter, so it must stay as it is although other characters
    // change case by a step of 0x20, as E9 to C9 does.
    EXPECT_EQ(ansiUpper(0xF7), 0xF7);
}

TEST(SysInfo, MulDivRoundsHalfAwayFromZero) {
    struct {
        int32_t a, b, c, want;
    } cases[] = {{5, 96, 72, 7}, {10, 96, 72, 13}, {3, 1, 2, 2}, {-3, 1, 2, -2}, {3, -1, 2, -2},
                 {1, 1, 3, 0},   {0x40000000, 4, 2, -1}, {1, 1, 0, -1}, {-12, 96, 72, -16}};
    // 5*96/72 is 6.67 and gives 7, while 3*1/2 is 1.5 and gives 2, or -2 when one factor is
    // negative. 0x40000000*4/2 is 2^31, one past the int32_t maximum, and gives -1, as does a zero
    // divisor.
    for (auto& c : cases) EXPECT_EQ(mulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(SysInfo, FactsAndClocksCanBePinned) {
    EXPECT_EQ(systemFacts().dpiX, 96);
    EXPECT_EQ(systemFacts().ansiCodePage, 1252u);
    SystemFacts f = systemFacts();
    f.ansiCodePage = 932;
    setSystemFacts(f);
    EXPECT_EQ(systemFacts().ansiCodePage, 932u);
    resetSystemFacts();
    EXPECT_EQ(systemFacts().ansiCodePage, 1252u);

    // The value lies 16 below the 32-bit wrap, so it also shows that large tick counts come
    // through unsigned.
    setTickSource([]() -> uint32_t { return 0xFFFFFFF0u; });
    EXPECT_EQ(tickCount(), 0xFFFFFFF0u);
    setTickSource(nullptr);
    LocalTime t = localTime();
    EXPECT_GE(t.year, 2020);
}

TEST(SysInfoDeathTest, QuitEndsTheProcessWithItsCode) {
    // The statement runs in a child process, so ending it leaves the test program running.
    EXPECT_EXIT(quitProcess(1), ::testing::ExitedWithCode(1), "");
}
