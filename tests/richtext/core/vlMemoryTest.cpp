/*
 * Tests the memory manager whose blocks are reached through master slots: a reference is the
 * address of a slot, and the slot holds the platform handle. Because of that, a block may move
 * while no one uses it, and code has to take a use, work with the pointer and give the use back.
 * The tests follow blocks through creation, growth, purging and disposal, and compare the byte
 * accounting and use counts along the way. Platform faults are injected to reach the failure
 * paths, and the fixture checks that shut-down leaves no platform block behind.
 */
#include "richtext/core/vlMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "richtext/core/vlError.h"

namespace {

// Gives each test fresh globals without a byte limit. Tests may leave blocks undisposed, since
// shut-down frees them and TearDown verifies it.
class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Counted before start-up, which itself allocates the first master page and the reserve.
        blocksBefore = qwsys::memBlocksLive();
        vlMemoryStartup(&g, 0);
    }
    void TearDown() override {
        vlMemoryShutdown(&g);
        qwsys::memFaults::reset();
        // Has to follow the shut-down, or the manager's own blocks would be counted too.
        EXPECT_EQ(qwsys::memBlocksLive(), blocksBefore) << "every block is freed at shut-down";
    }
    // Room of a block in records, from its platform size.
    int64_t roomOf(vlMemRef ref) {
        // Takes the header off the platform size and divides by the record size: 60 bytes behind
        // the header at 12 a record are room for 5.
        return (static_cast<int64_t>(qwsys::memSize(*ref)) - static_cast<int64_t>(vlMemRecordOffset)) /
               vlGetMemoryRecordSize(ref);
    }
    // The spare room defaults to none, so the first growth of such a block has to resize it.
    vlMemRef bytesRef(const std::string& text, int16_t extend = 0) {
        vlMemRef ref = vlNewMemory(&g, 1, static_cast<int32_t>(text.size()), extend, 0);
        std::memcpy(vlUseMemory(ref), text.data(), text.size());
        vlUnuseMemory(ref);
        return ref;
    }
    std::string textOf(vlMemRef ref) {
        std::string s(static_cast<const char*>(vlUseMemory(ref)), static_cast<size_t>(vlGetMemoryByteSize(ref)));
        vlUnuseMemory(ref);
        return s;
    }

    vlMemGlobals g{};
    size_t blocksBefore = 0;
};

TEST_F(MemoryTest, StartupSetsUpTheGlobals) {
    EXPECT_EQ(g.tag, 0x7777);
    EXPECT_EQ(g.formatWord, 143);
    EXPECT_EQ(g.lastMemoryId, 1);
    EXPECT_EQ(g.currentMemoryId, 1);
    EXPECT_EQ(g.purgeSlack, 0x10000);
    EXPECT_EQ(g.byteLimit, 0x7FFFFFFF) << "limit 0 means none";
    // One master page and the reserve are the baseline that later byte sums start from.
    EXPECT_EQ(g.bytesInUse, static_cast<int64_t>(vlMasterPageBytes + vlReserveBytes));
    EXPECT_NE(g.reserve, nullptr);
    EXPECT_EQ(g.failureProc, &vlDefaultFailureProc);
    EXPECT_EQ(g.errorFrames, nullptr);

    vlMemGlobals limited{};
    vlMemoryStartup(&limited, 5000);
    EXPECT_EQ(limited.byteLimit, 5000);
    vlMemoryShutdown(&limited);
}

TEST_F(MemoryTest, NewBlocksCarryTheirHeader) {
    // An unusual ID shows that the header takes it from the globals.
    g.currentMemoryId = 7;
    vlMemRef ref = vlNewMemory(&g, 12, 5, 3, 1);
    EXPECT_EQ(vlGetMemoryCount(ref), 5);
    EXPECT_EQ(vlGetMemoryRecordSize(ref), 12);
    EXPECT_EQ(vlGetMemoryByteSize(ref), 60);
    EXPECT_EQ(roomOf(ref), 8) << "count + extend";
    EXPECT_EQ(vlGetMemoryUseCount(ref), 0);
    EXPECT_EQ(vlGetMemoryPurge(ref), 128);
    EXPECT_EQ(vlGetMemoryId(ref), 7);
    EXPECT_EQ(vlGetMemoryGlobals(ref), &g);
    const auto* bytes = static_cast<const uint8_t*>(vlUseMemory(ref));
    // 8 records of 12 bytes are 96, so the three spare records behind the count are cleared as
    // well.
    for (int i = 0; i < 96; ++i) ASSERT_EQ(bytes[i], 0) << "zero flag clears every record";
    vlUnuseMemory(ref);

    // This reference is not kept; its 4 bytes and header are the last term of the sum below.
    EXPECT_EQ(vlGetMemoryId(vlNewMemoryWithId(&g, 1, 4, 0, 42)), 42);
    vlMemRef zeroed = vlNewZeroMemoryWithId(&g, 4, 3, 0, 43);
    EXPECT_EQ(vlGetMemoryId(zeroed), 43);
    EXPECT_EQ(static_cast<int32_t*>(vlUseMemoryRecord(zeroed, 2, 1))[0], 0);
    vlUnuseMemory(zeroed);
    // The accounting uses real platform sizes, headers and spare room included, not just the
    // records in use.
    EXPECT_EQ(g.bytesInUse, static_cast<int64_t>(vlMasterPageBytes + vlReserveBytes) +
                                static_cast<int64_t>(qwsys::memSize(*ref) + qwsys::memSize(*zeroed)) +
                                static_cast<int64_t>(vlMemRecordOffset + 4));
}

TEST_F(MemoryTest, UsesNestAndEachIsOneLock) {
    vlMemRef ref = bytesRef("abc");
    char* a = static_cast<char*>(vlUseMemory(ref));
    char* b = static_cast<char*>(vlUseMemory(ref));
    // A block in use stays put, so a nested use gets the same address.
    EXPECT_EQ(a, b);
    EXPECT_EQ(vlGetMemoryUseCount(ref), 2);
    EXPECT_EQ(qwsys::memLockCount(*ref), 2);
    vlUnuseMemory(ref);
    EXPECT_EQ(vlGetMemoryUseCount(ref), 1);
    EXPECT_EQ(qwsys::memLockCount(*ref), 1);
    vlReleaseMemory(ref);
    EXPECT_EQ(vlGetMemoryUseCount(ref), 0);
    EXPECT_EQ(qwsys::memLockCount(*ref), 0);
    vlUnuseMemory(ref);
    EXPECT_EQ(vlGetMemoryUseCount(ref), 0) << "an unuse too many changes nothing";
    // The last argument asks for a use to be taken; passing 0 relies on the use already held.
    EXPECT_EQ(static_cast<char*>(vlUseMemoryRecord(ref, 2, 1))[0], 'c');
    EXPECT_EQ(vlGetMemoryUseCount(ref), 1);
    EXPECT_EQ(static_cast<char*>(vlUseMemoryRecord(ref, 1, 0))[0], 'b');
    EXPECT_EQ(vlGetMemoryUseCount(ref), 1) << "without the use flag no use is taken";
    char out = 0;
    vlGetMemoryRecord(ref, 0, &out);
    EXPECT_EQ(out, 'a');
    // Gives back the use taken above and frees the block. The slot itself stays readable, which is
    // why it can be checked afterwards.
    vlUnuseAndDisposeMemory(ref);
    EXPECT_EQ(*ref, nullptr) << "disposal clears the master slot";
}

// With every resize moving its block, a pointer kept past its use would be
// caught by the address sanitizer.
TEST_F(MemoryTest, BlocksMoveOnlyBetweenUses) {
    qwsys::memFaults::forceMoveOnResize(true);
    vlMemRef ref = vlNewMemory(&g, 4, 0, 0, 0);
    std::vector<void*> addresses;
    for (int32_t i = 0; i < 200; ++i) {
        // The append returns the address of the new record and leaves the block in use, so each
        // round has to give that use back before the next growth.
        auto* slot = static_cast<int32_t*>(vlAppendMemory(ref, 1, 0));
        *slot = i * 3;
        addresses.push_back(slot);
        vlUnuseMemory(ref);
        ASSERT_EQ(vlGetMemoryUseCount(ref), 0);
    }
    EXPECT_NE(addresses.front(), addresses.back()) << "the block moved while out of use";
    // This use is held on purpose and becomes the first of the two that block the growth below.
    const auto* values = static_cast<const int32_t*>(vlUseMemory(ref));
    for (int32_t i = 0; i < 200; ++i) ASSERT_EQ(values[i], i * 3);

    // In use twice, the block may not move; growing it fails and keeps it.
    vlUseMemory(ref);
    int32_t count = vlGetMemoryCount(ref);
    // Both locks pin the block, so the resize is refused and the error is raised after the reserve
    // has been given up as well.
    uint16_t code = vlCatchErrors(&g, [&] { vlSetMemoryCount(ref, count + 1000); });
    EXPECT_EQ(code, vlErrNoMemory);
    EXPECT_EQ(g.errorValue, reinterpret_cast<intptr_t>(ref)) << "a failed growth names the reference";
    EXPECT_EQ(vlGetMemoryCount(ref), count);
    EXPECT_EQ(values[199], 597) << "the pointer of the held use is still good";
    vlReleaseMemory(ref);
    EXPECT_EQ(g.reserve, nullptr) << "given up on the way";
    vlNewMemory(&g, 1, 1, 0, 0);
    EXPECT_NE(g.reserve, nullptr) << "the reserve is made again after the next allocation";
}

// With one use held, an insertion can still grow and move the block. Older pointers are then
// stale, and only the returned one may be used.
TEST_F(MemoryTest, InsertionsEndWithOneUseMoreOnlyWhenNotInUse) {
    qwsys::memFaults::forceMoveOnResize(true);
    struct Case {
        int usesBefore;
        int usesAfter;
    } cases[] = {{0, 1}, {1, 1}};
    for (const Case& c : cases) {
        vlMemRef ref = bytesRef("0123456789");
        for (int i = 0; i < c.usesBefore; ++i) vlUseMemory(ref);
        char* p = static_cast<char*>(vlInsertMemory(ref, 3, 100));
        std::memset(p, 'x', 100);
        EXPECT_EQ(vlGetMemoryUseCount(ref), c.usesAfter);
        // The last argument asks for cleared records. The block is already in use here, so the
        // count stays at 1.
        p = static_cast<char*>(vlAppendMemory(ref, 2, 1));
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ(vlGetMemoryUseCount(ref), c.usesAfter) << "an append to a block in use keeps its uses";
        vlReleaseMemory(ref);
        EXPECT_EQ(textOf(ref), "012" + std::string(100, 'x') + "3456789" + std::string(2, '\0'));
        vlDisposeMemory(ref);
    }
}

TEST_F(MemoryTest, InsertAtTheEndAppendsAndDeletingNothingChangesNothing) {
    vlMemRef ref = bytesRef("abc");
    // Offset 3 equals the count, which makes the insertion an append.
    char* p = static_cast<char*>(vlInsertMemory(ref, 3, 2));
    p[0] = 'd';
    p[1] = 'e';
    vlUnuseMemory(ref);
    EXPECT_EQ(textOf(ref), "abcde");
    vlDeleteMemory(ref, 1, 0);
    EXPECT_EQ(textOf(ref), "abcde");
    vlDeleteMemory(ref, 1, 2);
    EXPECT_EQ(textOf(ref), "ade");
    // Only one byte lies behind offset 2, so the 50 asked for are cut to 1.
    vlDeleteMemory(ref, 2, 50);
    EXPECT_EQ(textOf(ref), "ad") << "a delete past the end stops at the end";
}

TEST_F(MemoryTest, ShrinkingTheCountKeepsTheRecordsInTheBlock) {
    vlMemRef ref = bytesRef("abcdef");
    int64_t room = roomOf(ref);
    // Lowering the count neither clears nor frees anything, so raising it again brings back the
    // old bytes c to f.
    vlSetMemoryCount(ref, 2);
    EXPECT_EQ(textOf(ref), "ab");
    EXPECT_EQ(roomOf(ref), room) << "the block keeps its size";
    vlSetMemoryCount(ref, 6);
    EXPECT_EQ(textOf(ref), "abcdef");
}

TEST_F(MemoryTest, GrowthReallocatesForCountPlusExtend) {
    vlMemRef ref = vlNewMemory(&g, 2, 1, 16, 0);
    // One record plus 16 spare. The count can reach 17 without a resize.
    EXPECT_EQ(roomOf(ref), 17);
    vlSetMemoryCount(ref, 17);
    EXPECT_EQ(roomOf(ref), 17) << "still fits";
    int64_t before = g.bytesInUse;
    vlSetMemoryCount(ref, 18);
    // 18 records plus 16 spare again, which is 17 more than before, at 2 bytes each.
    EXPECT_EQ(roomOf(ref), 34);
    EXPECT_EQ(g.bytesInUse - before, 17 * 2);
}

TEST_F(MemoryTest, ReservingAtLeastDoublesTheRoomAndKeepsTheCount) {
    vlMemRef ref = vlNewMemory(&g, 8, 3, 4, 0);
    EXPECT_EQ(roomOf(ref), 7);
    vlReserveMemory(ref, 7);
    EXPECT_EQ(roomOf(ref), 7) << "room enough: nothing moves";
    vlReserveMemory(ref, 8);
    // Twice the old room of 7 is more than the 8 asked for, and the spare 4 come on top. Asking
    // for 100 exceeds twice 18, so the request itself is used.
    EXPECT_EQ(roomOf(ref), 14 + 4);
    EXPECT_EQ(vlGetMemoryCount(ref), 3);
    vlReserveMemory(ref, 100);
    EXPECT_EQ(roomOf(ref), 100 + 4) << "more than twice: what was asked";
    // Appending one at a time grows the block a handful of times only.
    vlMemRef list = vlNewMemory(&g, 8, 0, 4, 0);
    int grown = 0;
    for (int32_t i = 0; i < 100000; ++i) {
        int64_t room = roomOf(list);
        vlReserveMemory(list, i + 1);
        grown += roomOf(list) != room;
        vlSetMemoryCount(list, i + 1);
    }
    // Each growth takes the room from r to 2r + 4: 4, 12, 28 and so on. That passes 100000 after
    // 14 growths.
    EXPECT_LE(grown, 20);
}

TEST_F(MemoryTest, CompactGivesBackTheSpareRoom) {
    vlMemRef ref = vlNewMemory(&g, 8, 10, 100, 0);
    int64_t before = g.bytesInUse;
    EXPECT_EQ(vlCompactMemory(ref), ref);
    EXPECT_EQ(roomOf(ref), 10);
    // The 100 spare records of 8 bytes go back to the platform and leave the accounting too.
    EXPECT_EQ(before - g.bytesInUse, 800);
    vlCompactMemory(ref);
    EXPECT_EQ(roomOf(ref), 10);
}

TEST_F(MemoryTest, ResetEmptiesAndChangesTheRecordSize) {
    vlMemRef ref = bytesRef(std::string(300, 'a'));
    vlResetMemory(ref, 4, 10);
    EXPECT_EQ(vlGetMemoryCount(ref), 0);
    EXPECT_EQ(vlGetMemoryRecordSize(ref), 4);
    EXPECT_EQ(roomOf(ref), 10);
    // The 300 old bytes are gone: the block shrinks to ten records of 4 bytes behind the header.
    EXPECT_EQ(qwsys::memSize(*ref), vlMemRecordOffset + 40);

    // A refused resize raises nothing: it sets the last error and keeps all.
    vlUseMemory(ref);
    // Cleared first, so the code found afterwards can only come from the reset. The use taken
    // above is what makes the resize fail.
    g.lastError = 0;
    vlResetMemory(ref, 4, 1000);
    EXPECT_EQ(g.lastError, vlErrNoMemory);
    EXPECT_EQ(roomOf(ref), 10);
    vlUnuseMemory(ref);
}

TEST_F(MemoryTest, DuplicatesAndCopies) {
    g.currentMemoryId = 5;
    // The ID 9 differs from the current ID 5, so the checks can tell which one a copy received.
    vlMemRef source = vlNewMemoryWithId(&g, 2, 3, 4, 9);
    std::memcpy(vlUseMemory(source), "aabbcc", 6);
    vlUnuseMemory(source);

    vlMemRef copy = vlDuplicateMemory(source);
    EXPECT_EQ(textOf(copy), "aabbcc");
    EXPECT_EQ(vlGetMemoryRecordSize(copy), 2);
    // The spare room is copied too: 3 records plus 4.
    EXPECT_EQ(roomOf(copy), 7);
    EXPECT_EQ(vlGetMemoryId(copy), 5) << "the current memory ID";
    EXPECT_EQ(vlGetMemoryId(vlDuplicateMemoryId(source, 0)), 9) << "0: the source's ID";
    EXPECT_EQ(vlGetMemoryId(vlDuplicateMemoryId(source, 11)), 11);

    vlMemRef target = bytesRef("xyz");
    // The target gives up its own layout: three records of 1 byte become three of 2.
    vlCopyMemory(source, target);
    EXPECT_EQ(vlGetMemoryRecordSize(target), 2);
    EXPECT_EQ(vlGetMemoryCount(target), 3);
    EXPECT_EQ(textOf(target), "aabbcc");
}

TEST_F(MemoryTest, MasterPagesFillAndFreedSlotsAreFoundAgain) {
    std::vector<vlMemRef> refs;
    // Empty blocks are enough here, since each still takes a slot.
    for (int i = 0; i < vlMasterPageSlots; ++i) refs.push_back(vlNewMemory(&g, 1, 0, 0, 0));
    EXPECT_EQ(g.nextFreeSlot, -1) << "the first page is full";
    int64_t before = g.bytesInUse;
    vlMemRef first = refs.front();
    refs.push_back(vlNewMemory(&g, 1, 0, 0, 0));
    EXPECT_EQ(g.bytesInUse - before, static_cast<int64_t>(vlMasterPageBytes + vlMemRecordOffset))
        << "the 256th block opens a new master page";
    EXPECT_TRUE(refs.back() < first || refs.back() >= first + vlMasterPageSlots + 1);

    vlMemRef freed = refs[10];
    vlDisposeMemory(freed);
    // Starts at 1 because the second page already holds the block that opened it. The loop fills
    // the remaining slots of that page.
    for (int i = 1; i < vlMasterPageSlots; ++i) {
        vlMemRef r = vlNewMemory(&g, 1, 0, 0, 0);
        ASSERT_NE(r, freed) << "the current page is used first";
    }
    EXPECT_EQ(vlNewMemory(&g, 1, 0, 0, 0), freed) << "then the free slot of the earlier page";
    before = g.bytesInUse;
    // Now both pages are full, so the next block needs a third.
    vlNewMemory(&g, 1, 0, 0, 0);
    EXPECT_EQ(g.bytesInUse - before, static_cast<int64_t>(vlMasterPageBytes + vlMemRecordOffset));
}

TEST_F(MemoryTest, BlocksGoByMemoryId) {
    g.currentMemoryId = 3;
    vlMemRef a = vlNewMemory(&g, 1, 4, 0, 0);
    vlMemRef b = vlNewMemory(&g, 1, 4, 0, 0);
    g.currentMemoryId = 4;
    vlMemRef c = vlNewMemory(&g, 1, 4, 0, 0);
    vlUseMemory(a);
    vlUseMemory(a);
    vlUseMemory(c);

    // Takes one use off each block of ID 3 that has any: a goes from 2 to 1, and c keeps its use
    // because its ID is 4.
    vlUnuseMemoryById(&g, 3, 0);
    EXPECT_EQ(vlGetMemoryUseCount(a), 1);
    EXPECT_EQ(vlGetMemoryUseCount(c), 1);
    vlUseMemory(a);
    // Unlike the call above, this drops every use at once.
    vlReleaseMemoryById(&g, 3);
    EXPECT_EQ(vlGetMemoryUseCount(a), 0);

    // A use held on b does not keep it from being disposed with its ID.
    vlUseMemory(b);
    vlDisposeIdMemory(&g, 3);
    EXPECT_EQ(*a, nullptr);
    EXPECT_EQ(*b, nullptr);
    EXPECT_NE(*c, nullptr);
    vlDisposeMemoryById(&g, 0, 1);
    EXPECT_EQ(*c, nullptr) << "ID 0 disposes every block";
    // Back to the baseline: the blocks are gone, but the master page is kept.
    EXPECT_EQ(g.bytesInUse, static_cast<int64_t>(vlMasterPageBytes + vlReserveBytes));
}

TEST_F(MemoryTest, DisposingByIdFindsEveryBlockOfTheIdOnEveryPageAndNoOther) {
    // Blocks of three IDs over three master pages, made every way a block
    // gets its ID; a slot freed by one ID and taken by another counts for
    // the new one only.
    std::vector<vlMemRef> byId[3];
    for (int i = 0; i < 3 * vlMasterPageSlots; ++i) {
        // The ID repeats every 3 blocks and the way of making it every 4, so over 12 blocks each
        // ID meets each way. The first duplicate comes at 3, when its list already has an entry to
        // copy.
        const int id = 5 + i % 3;
        g.currentMemoryId = id;
        vlMemRef ref = i % 4 == 0   ? vlNewMemory(&g, 1, 2, 0, 0)
                       : i % 4 == 1 ? vlNewMemoryWithId(&g, 1, 2, 0, id)
                       : i % 4 == 2 ? vlNewZeroMemoryWithId(&g, 1, 2, 0, id)
                                    : vlDuplicateMemory(byId[i % 3].back());
        byId[i % 3].push_back(ref);
    }
    EXPECT_EQ(g.nextFreeSlot, -1) << "three full pages";
    vlMemRef freed = byId[2].front();
    vlDisposeMemory(freed);
    byId[2].erase(byId[2].begin());
    // Copies a block of ID 5 under ID 6 into the slot that ID 7 has just left.
    byId[1].push_back(vlDuplicateMemoryId(byId[0].front(), 6));
    EXPECT_EQ(byId[1].back(), freed) << "the freed slot is taken again";
    // Passing 0 keeps the source's ID, here 6. All three pages are full again, so this copy has to
    // go to a further one.
    byId[1].push_back(vlDuplicateMemoryId(byId[1].front(), 0));

    // ID 7 goes first: if the reused slot still counted for it, the block now owned by ID 6 would
    // vanish and the check below would fail.
    vlDisposeIdMemory(&g, 7);
    for (vlMemRef ref : byId[2]) EXPECT_EQ(*ref, nullptr);
    for (int k : {0, 1})
        for (vlMemRef ref : byId[k]) EXPECT_NE(*ref, nullptr);
    vlDisposeIdMemory(&g, 6);
    for (vlMemRef ref : byId[1]) EXPECT_EQ(*ref, nullptr);
    for (vlMemRef ref : byId[0]) ASSERT_NE(*ref, nullptr);
    vlDisposeMemoryById(&g, 5, 1);
    for (vlMemRef ref : byId[0]) EXPECT_EQ(*ref, nullptr);
}

TEST_F(MemoryTest, ImpossibleSizesRaise256InsteadOfWrapping) {
    vlMemRef ref = vlNewMemory(&g, 2, 0, 0, 0);
    // Each size would wrap in 32-bit arithmetic or is negative. INT32_MAX plus 100, for example,
    // would come out negative and look like a small request.
    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"count x record size beyond any block", [&] { vlNewMemory(&g, 65535, INT32_MAX, 0, 0); }},
        {"count + extend beyond 32 bits", [&] { vlNewMemory(&g, 1, INT32_MAX, 100, 0); }},
        {"negative count", [&] { vlNewMemory(&g, 1, -1, 0, 0); }},
        {"growth beyond any block", [&] { vlSetMemoryCount(ref, INT32_MAX); }},
        {"append beyond 32 bits", [&] { vlSetMemoryCount(ref, 10), vlAppendMemory(ref, INT32_MAX, 0); }},
    };
    int64_t before = g.bytesInUse;
    for (const Case& c : cases) {
        EXPECT_EQ(vlCatchErrors(&g, c.call), vlErrNoMemory) << c.what;
        // The frame that caught the error must be off the list again, or the next error would go
        // to a call that has ended.
        EXPECT_EQ(g.errorFrames, nullptr);
    }
    // The slack is for the append case, which first sets a valid count of 10 and so grows the
    // block by 20 bytes.
    EXPECT_LE(g.bytesInUse, before + 64) << "nothing was allocated for them";
    EXPECT_EQ(vlGetMemoryUseCount(ref), 0);
}

int64_t hookCalls = 0;
int64_t hookNeeded = 0;
// Notes what was asked and reports nothing freed. The allocation is then simply tried again
// instead of raising an error.
int64_t countingHook(vlMemGlobals*, vlMemRef, int64_t needed) {
    ++hookCalls;
    hookNeeded = needed;
    return 0;
}

TEST_F(MemoryTest, AFailedAllocationGivesUpTheReserveAndAsksThePurgeHook) {
    hookCalls = 0;
    g.purgeHook = countingHook;
    qwsys::memFaults::failNthAlloc(1);
    vlMemRef ref = vlNewMemory(&g, 1, 1000, 0, 0);
    EXPECT_NE(ref, nullptr);
    EXPECT_EQ(hookCalls, 1);
    // The request is the whole block with its header plus the purge slack of 0x10000, so that more
    // than the bare minimum is freed.
    EXPECT_EQ(hookNeeded, static_cast<int64_t>(vlMemRecordOffset + 1000 + 0x10000));
    EXPECT_NE(g.reserve, nullptr) << "made again after the retry succeeded";
    // The reserve appears once in the sum, so giving it up and making it again were both booked.
    EXPECT_EQ(g.bytesInUse, static_cast<int64_t>(vlMasterPageBytes + vlReserveBytes + vlMemRecordOffset + 1000));
}

TEST_F(MemoryTest, PassingTheByteLimitAsksForPurging) {
    vlMemGlobals small{};
    // Leaves 500 bytes beyond the baseline: the first block with its 100 bytes fits, the second
    // with 400 passes the limit through the headers.
    vlMemoryStartup(&small, static_cast<int32_t>(vlMasterPageBytes + vlReserveBytes + 500));
    hookCalls = 0;
    small.purgeHook = countingHook;
    vlNewMemory(&small, 1, 100, 0, 0);
    EXPECT_EQ(hookCalls, 0);
    vlNewMemory(&small, 1, 400, 0, 0);
    EXPECT_EQ(hookCalls, 1);
    // The amount is the excess after the new block is booked, plus the slack. The limit only
    // triggers purging, and the allocation itself still goes through.
    EXPECT_EQ(hookNeeded, small.bytesInUse - small.byteLimit + 0x10000);
    vlMemoryShutdown(&small);
}

// A block purge procedure that keeps purged records aside.
std::map<vlMemRef, std::vector<char>> purgedData;
// Records every call in order, so the tests can check which block was purged and when.
std::vector<std::pair<vlMemRef, uint16_t>> purgeCalls;
// The verb selects between putting the records aside, bringing them back and dropping the saved
// copy. The procedure has to set or clear the purged flag and adjust bytesInUse itself.
uint16_t keepAsidePurge(vlMemRef ref, vlMemGlobals* globals, uint16_t verb) {
    purgeCalls.emplace_back(ref, verb);
    auto* h = static_cast<vlMemHeader*>(qwsys::memLock(*ref));
    qwsys::memUnlock(*ref);
    // Uses the room, not the count, so spare records come back as well. The header stays in memory
    // during a purge, so the same size is found at reload.
    size_t bytes = static_cast<size_t>(h->allocated) * h->recordSize;
    if (verb == vlPurgeBlock) {
        purgedData[ref].assign(reinterpret_cast<char*>(h) + vlMemRecordOffset,
                               reinterpret_cast<char*>(h) + vlMemRecordOffset + bytes);
        h->purgeWord |= vlPurgedFlag;
        // Cuts the block down to its header. The slot stays valid, so references to a purged block
        // still work.
        qwsys::memResize(*ref, vlMemRecordOffset);
        globals->bytesInUse -= static_cast<int64_t>(bytes);
    } else if (verb == vlReloadBlock) {
        // A refused resize leaves the flag and the saved copy as they were and reports the
        // failure.
        if (!qwsys::memResize(*ref, vlMemRecordOffset + bytes)) return vlErrNoMemory;
        // The resize may have moved the block, so the header address is fetched again.
        h = static_cast<vlMemHeader*>(qwsys::memLock(*ref));
        std::memcpy(reinterpret_cast<char*>(h) + vlMemRecordOffset, purgedData[ref].data(), bytes);
        h->purgeWord &= static_cast<uint16_t>(~vlPurgedFlag);
        qwsys::memUnlock(*ref);
        globals->bytesInUse += static_cast<int64_t>(bytes);
        purgedData.erase(ref);
    } else {
        purgedData.erase(ref);
    }
    return 0;
}

TEST_F(MemoryTest, PurgingGoesByLevelAndRestoresOnUse) {
    purgeCalls.clear();
    vlMemGlobals small{};
    vlMemoryStartup(&small, static_cast<int32_t>(vlMasterPageBytes + vlReserveBytes + 4500));
    small.blockPurgeProc = keepAsidePurge;
    // Without slack only the excess is asked for, so one block is enough and the order of purging
    // can be seen.
    small.purgeSlack = 0;

    vlMemRef lines = vlNewMemory(&small, 1, 1000, 0, 0);
    vlSetMemoryPurge(lines, 64, 0);
    std::memset(vlUseMemory(lines), 'L', 1000);
    vlUnuseMemory(lines);
    vlMemRef text = vlNewMemory(&small, 1, 1000, 0, 0);
    // The last argument adds the caller flag to the level, and the flag has to survive the purge
    // and the reload below.
    vlSetMemoryPurge(text, 32, 1);
    EXPECT_EQ(vlGetMemoryPurge(text), 32 | vlPurgeCallerFlag);
    std::memset(vlUseMemory(text), 'T', 1000);
    vlUnuseMemory(text);
    vlMemRef pinned = vlNewMemory(&small, 1, 1000, 0, 0);
    vlSetMemoryPurge(pinned, 255, 0);
    // Level 0 is the lowest of all, so only the use held below keeps this block from going first.
    vlMemRef busy = vlNewMemory(&small, 1, 1000, 0, 0);
    vlSetMemoryPurge(busy, 0, 0);
    vlUseMemory(busy);

    // 560 bytes over the limit: the lowest level that is not in use goes first.
    vlNewMemory(&small, 1, 500, 0, 0);
    // busy at 0 is skipped because of its use, so text at 32 goes before lines at 64. Its 1000
    // bytes are enough.
    ASSERT_EQ(purgeCalls.size(), 1u);
    EXPECT_EQ(purgeCalls[0], std::make_pair(text, uint16_t{vlPurgeBlock}));
    EXPECT_NE(vlGetMemoryPurge(text) & vlPurgedFlag, 0);
    EXPECT_EQ(vlGetMemoryPurge(lines) & vlPurgedFlag, 0);

    // Using a purged block reloads it first, so the caller sees the records as they were.
    const char* restored = static_cast<const char*>(vlUseMemory(text));
    // At least two, because bringing the records back may pass the limit again and purge another
    // block.
    ASSERT_GE(purgeCalls.size(), 2u);
    EXPECT_EQ(purgeCalls[1], std::make_pair(text, uint16_t{vlReloadBlock}));
    EXPECT_EQ(std::string(restored, 1000), std::string(1000, 'T'));
    EXPECT_EQ(vlGetMemoryPurge(text), 32 | vlPurgeCallerFlag) << "restored, nesting count back to 0";
    vlUnuseMemory(text);

    // A purged block told of its disposal.
    vlNewMemory(&small, 1, 500, 0, 0);
    // Takes whichever block was purged last, since the test depends only on its being purged.
    vlMemRef victim = purgeCalls.back().first;
    ASSERT_EQ(purgeCalls.back().second, vlPurgeBlock);
    // The records exist only in the saved copy now, so disposal has to tell the procedure to drop
    // it.
    vlDisposeMemory(victim);
    EXPECT_EQ(purgeCalls.back(), std::make_pair(victim, uint16_t{vlForgetPurged}));
    for (const auto& call : purgeCalls) {
        EXPECT_NE(call.first, pinned) << "level 255 is never purged";
        EXPECT_NE(call.first, busy) << "a block in use is never purged";
    }
    vlReleaseMemory(busy);
    vlMemoryShutdown(&small);
    // The map outlives the test, so leftover copies are removed by hand.
    purgedData.clear();
}

// Reports some bytes freed, but far fewer than the request with its slack.
int64_t partialHook(vlMemGlobals*, vlMemRef, int64_t) {
    return 10;
}

TEST_F(MemoryTest, PurgingThatFreesTooLittleRaises257) {
    g.purgeHook = partialHook;
    // The first allocation has to fail, or the hook would not be asked. A partial result raises
    // 257, whereas the counting hook's 0 lets the retry go ahead.
    qwsys::memFaults::failNthAlloc(1);
    EXPECT_EQ(vlCatchErrors(&g, [&] { vlNewMemory(&g, 1, 10, 0, 0); }), vlErrPurgeFailed);
    EXPECT_EQ(g.lastError, vlErrPurgeFailed);
}

TEST(BlockMove, CopiesForwardAndBackwardOverOverlaps) {
    char text[] = "abcdefghij";
    // The areas overlap with the target higher up. Copying upwards byte by byte would reread bytes
    // already overwritten and give abababahij.
    vlBlockMove(text, text + 2, 5);
    EXPECT_STREQ(text, "ababcdehij");
    char back[] = "abcdefghij";
    // Negative: the end addresses of the two areas.
    vlBlockMove(back + 6, back + 10, -6);
    EXPECT_STREQ(back, "abcdabcdef");
    char same[] = "xyz";
    vlBlockMove("q", same, 0);
    EXPECT_STREQ(same, "xyz");
}

}  // namespace
