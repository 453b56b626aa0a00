/*
 * Checks the state that vlStartup leaves behind and the handler list functions that work on it.
 * Each test gets a memory manager of its own with the engine started on top of it, so a test may
 * dispose or rebuild lists without touching its neighbours. Most checks read the standard handler
 * list, which the search and the list builder both work from.
 */
#include "richtext/core/vlGlobals.h"

#include <gtest/gtest.h>

#include <vector>

#include "richtext/core/vlBoundaries.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlParRules.h"
#include "richtext/core/vlServices.h"

namespace {

// The engine started without its display layer: the hook table, the handler
// lists and the caches stand on their own.
class GlobalsTest : public ::testing::Test {
protected:
    // The display services are set outside both globals, so the old value is kept and put back.
    // Memory starts first because vlStartup is handed it.
    void SetUp() override {
        saved = vlGetDisplayServices();
        vlSetDisplayServices(nullptr);
        vlMemoryStartup(&mem, 0);
        vlStartup(&g, &mem);
    }
    // The reverse of the start order: the engine goes while the memory its blocks came from still
    // exists.
    void TearDown() override {
        vlShutdown(&g);
        vlMemoryShutdown(&mem);
        vlSetDisplayServices(saved);
    }
    // Copies each record out, so no use of the list is left behind to disturb the use counts
    // checked later.
    std::vector<int16_t> keysOf(vlMemRef list) {
        std::vector<int16_t> keys;
        for (int32_t i = 0; i < vlGetMemoryCount(list); ++i) {
            vlFileHandler h;
            vlGetMemoryRecord(list, i, &h);
            keys.push_back(h.key);
        }
        return keys;
    }

    vlMemGlobals mem{};
    vlGlobals g;
    const vlDisplayServices* saved = nullptr;
};

TEST_F(GlobalsTest, StartupInstallsHooksPurgeHookAndCaches) {
    EXPECT_EQ(g.mem, &mem);
    EXPECT_EQ(mem.purgeHook, &vlDefaultPurgeProc);
    EXPECT_EQ(g.docHook, &vlDefaultDocNotifyProc);
    EXPECT_EQ(vlGetHook<vlGhParBounds>(&g), &vlDefaultParBoundsProc);
    EXPECT_EQ(vlGetHook<vlGhSegmentLimit>(&g), &vlDefaultSegmentLimitProc);
    EXPECT_EQ(vlGetHook<vlShInsertStyle>(&g.defaultStyle), &vlDefaultInsertStyleProc);
    EXPECT_EQ(vlGetHook<vlPhCreated>(&g.defaultPar), &vlDefaultParCreateProc);
    EXPECT_EQ(g.gridBorder, 0u);
    for (const vlCharLocSlot& c : g.charLocs) {
        ASSERT_NE(c.positions, nullptr);
        ASSERT_NE(c.kinds, nullptr);
        EXPECT_EQ(vlGetMemoryRecordSize(c.positions), 4);
        EXPECT_EQ(vlGetMemoryRecordSize(c.kinds), 2);
        // The word can carry flags above the low byte, so only the level is compared.
        EXPECT_EQ(vlGetMemoryPurge(c.positions) & 0xFF, 224);
        EXPECT_EQ(c.block, -1);
    }
    auto limit = vlGetHook<vlGhSegmentLimit>(&g);
    EXPECT_EQ(limit(nullptr, nullptr, nullptr, nullptr, 3, 42), 42) << "returns its last argument";
}

TEST_F(GlobalsTest, StandardHandlerList) {
    std::vector<int16_t> expected = {0,  1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12,  13,
                                     14, 15, 16, 17, 18, 19, 21, 22, 23, 25, 26, 296, 297};
    // The keys rise but have gaps at 3, 20 and 24, which the search test relies on.
    EXPECT_EQ(keysOf(g.handlers), expected);
    vlFileHandler h;
    // Index 5 holds key 6, because key 3 is missing.
    vlGetMemoryRecord(g.handlers, 5, &h);
    EXPECT_EQ(h.kind, 3);

    vlBuildStandardHandlers(&g);
    EXPECT_EQ(vlGetMemoryCount(g.handlers), 26) << "built twice still holds 26";
}

TEST_F(GlobalsTest, FindFileHandler) {
    uint16_t position = 999;
    EXPECT_EQ(vlFindFileHandler(g.handlers, 3, &position), nullptr);
    EXPECT_EQ(position, 3) << "where key 3 would go: the position of key 4";
    EXPECT_EQ(vlGetMemoryUseCount(g.handlers), 0) << "released when not found";

    vlFileHandler* found = vlFindFileHandler(g.handlers, 296, &position);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->key, 296);
    EXPECT_EQ(position, 24);
    EXPECT_EQ(vlGetMemoryUseCount(g.handlers), 1) << "left in use for the caller";
    vlUnuseMemory(g.handlers);

    // The odd starting value shows whether the call wrote anything; a null list, unlike a negative
    // key, does write 0.
    position = 77;
    EXPECT_EQ(vlFindFileHandler(g.handlers, -1, &position), nullptr);
    EXPECT_EQ(position, 77) << "a negative key writes no position";
    EXPECT_EQ(vlFindFileHandler(nullptr, 4, &position), nullptr);
    EXPECT_EQ(position, 0);
}

TEST_F(GlobalsTest, MakeHandlerList) {
    // Key 99 has no standard handler and is dropped, so four keys give three records.
    const int16_t keys[] = {0, 1, 2, 99};
    vlMemRef list = vlMakeHandlerList(&g, keys, 4);
    EXPECT_EQ(keysOf(list), (std::vector<int16_t>{0, 1, 2}));
    vlDisposeMemory(list);

    const int16_t unsorted[] = {23, 5};
    list = vlMakeHandlerList(&g, unsorted, 2);
    EXPECT_EQ(keysOf(list), (std::vector<int16_t>{23, 5})) << "the given order is kept";
    // 23 is already not below 5, so the search ends at position 0 without reaching the match
    // behind it.
    EXPECT_EQ(vlFindFileHandler(list, 5, nullptr), nullptr) << "a search stops at the first key not below";
    vlDisposeMemory(list);

    // Without keys the whole standard list is copied.
    list = vlMakeHandlerList(&g, nullptr, 0);
    EXPECT_EQ(vlGetMemoryCount(list), 26);
    vlDisposeMemory(list);
}

TEST_F(GlobalsTest, PurgeHookFindsNothingWithoutDocuments) {
    EXPECT_EQ(vlDefaultPurgeProc(&mem, nullptr, 1000), 0);
}

}  // namespace
