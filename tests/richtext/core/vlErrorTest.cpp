/*
 * Checks how errors travel through the chain of frames kept in vlMemGlobals. A raised code runs
 * the cleanup of each frame from the innermost outwards and ends as the return value of
 * vlCatchErrors; with no frame left, the program exits. The fixture starts the memory globals for
 * the tests that need them and checks afterwards that the chain is empty. The death tests build
 * their own globals, and two plain tests cover the hex parser and the I/O error code.
 */
#include "richtext/core/vlError.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class ErrorFrameTest : public ::testing::Test {
protected:
    void SetUp() override { vlMemoryStartup(&g, 0); }
    void TearDown() override {
        // Checked before the shutdown, while the globals still describe the state the test left.
        // The reset after it keeps an injected allocation failure from reaching the next test.
        EXPECT_EQ(g.errorFrames, nullptr) << "every frame is off the chain again";
        vlMemoryShutdown(&g);
        qwsys::memFaults::reset();
    }
    vlMemGlobals g{};
};

TEST_F(ErrorFrameTest, NestedOperationsCleanUpInnermostFirst) {
    std::vector<std::string> cleanups;
    // Declared outside both frames, because the outer cleanup has to dispose of what the body made
    // before it failed.
    vlMemRef made = nullptr;
    uint16_t code = vlCatchErrors(&g, [&] {
        vlWithErrorFrame(
            &g,
            [&] {
                made = vlNewMemory(&g, 1, 10, 0, 0);
                vlUseMemory(made);
                // The inner cleanup does not end the error. After it has run, the same code 776
                // goes on to the outer frame, so the line after this call is skipped.
                vlWithErrorFrame(
                    &g, [&] { vlRaiseError(&g, vlErrBadStream, 42); },
                    [&](uint16_t c) { cleanups.push_back("inner " + std::to_string(c)); });
                cleanups.push_back("not reached");
            },
            [&](uint16_t c) {
                cleanups.push_back("outer " + std::to_string(c));
                // The block is still marked in use here, since the error came before any release,
                // hence the forcing call. The reference itself can still be read afterwards and
                // holds null.
                vlForceDisposeMemory(made);
            });
    });
    EXPECT_EQ(code, vlErrBadStream);
    EXPECT_EQ(cleanups, (std::vector<std::string>{"inner 776", "outer 776"}));
    EXPECT_EQ(g.lastError, vlErrBadStream);
    EXPECT_EQ(g.errorValue, 42) << "the first value reaches the outer caller";
    EXPECT_EQ(*made, nullptr);
}

TEST_F(ErrorFrameTest, PushAndPopBracketTheChain) {
    // The frames are ordinary local variables linked through next, newest first, so they must be
    // popped before they go out of scope.
    vlErrorFrame outer, inner;
    g.lastError = 99;
    vlPushErrorFrame(&g, &outer);
    EXPECT_EQ(g.lastError, 0) << "a push clears the last error";
    vlPushErrorFrame(&g, &inner);
    EXPECT_EQ(g.errorFrames, &inner);
    EXPECT_EQ(inner.next, &outer);
    vlPopErrorFrame(&g);
    EXPECT_EQ(g.errorFrames, &outer);
    vlPopErrorFrame(&g);
    EXPECT_EQ(g.errorFrames, nullptr);

    // When nothing fails, the value of the body is passed through as the result.
    int result = vlWithErrorFrame(
        &g, [] { return 5; }, [](uint16_t) {});
    EXPECT_EQ(result, 5);
    EXPECT_EQ(vlCatchErrors(&g, [] {}), 0);
}

TEST_F(ErrorFrameTest, RaiseUnlessIgnoresZeroAndTheIgnoredCode) {
    struct Case {
        // With 1023 ignored, code 1023 raises nothing while 776 gets through. Code 0 means no
        // error, whichever code is ignored.
        uint16_t ignored, code, raised;
    } cases[] = {{0, 0, 0}, {1023, 0, 0}, {1023, 1023, 0}, {1023, 776, 776}, {0, 256, 256}};
    for (const Case& c : cases)
        EXPECT_EQ(vlCatchErrors(&g, [&] { vlRaiseErrorUnless(&g, c.ignored, c.code); }), c.raised)
            << c.ignored << " " << c.code;
}

TEST_F(ErrorFrameTest, OtherExceptionsLeaveTheChainSound) {
    // Only the library's own errors become a return code. Any other exception passes through, but
    // its frame must still come off the chain.
    EXPECT_THROW((void)vlCatchErrors(&g, [] { throw std::runtime_error("not ours"); }), std::runtime_error);
    EXPECT_EQ(g.errorFrames, nullptr);
}

TEST_F(ErrorFrameTest, StartupRaisesToTheCallersFrameWhenThePageCannotBeHad) {
    // Separate globals are needed, as the fixture has already started g. The frame is on the chain
    // before startup runs, so startup must not clear it.
    vlMemGlobals fresh{};
    size_t blocks = qwsys::memBlocksLive();
    qwsys::memFaults::failNthAlloc(1);
    uint16_t code = vlCatchErrors(&fresh, [&] { vlMemoryStartup(&fresh, 0); });
    EXPECT_EQ(code, vlErrNoMemory);
    EXPECT_EQ(fresh.errorFrames, nullptr);
    EXPECT_EQ(qwsys::memBlocksLive(), blocks) << "the reserve made on the way is freed";
}

// No frame: the failure procedure (or no-frame handler) runs and the program
// ends with exit code 1.
void reportingFailure(uint16_t code, intptr_t) {
    // Written to stderr because that is the stream EXPECT_EXIT matches its pattern against.
    std::fprintf(stderr, "failure %u\n", code);
}
void reportingHandler(vlMemGlobals*) {
    std::fprintf(stderr, "no-frame handler\n");
}

TEST(ErrorFrameDeathTest, AnErrorWithNoFrameEndsTheProgram) {
    // EXPECT_EXIT runs the block in a child process, so the exit does not stop the test run, and
    // each block sets up its own globals.
    EXPECT_EXIT(
        {
            vlMemGlobals g{};
            vlMemoryStartup(&g, 0);
            vlRaiseError(&g, vlErrNoMemory, 0);
        },
        ::testing::ExitedWithCode(1), "");
    // Popping an empty chain is an error in itself, reported to the failure procedure as 522.
    EXPECT_EXIT(
        {
            vlMemGlobals g{};
            vlMemoryStartup(&g, 0);
            g.failureProc = reportingFailure;
            vlPopErrorFrame(&g);
        },
        ::testing::ExitedWithCode(1), "failure 522");
    // With both hooks set, the line of the no-frame handler must appear.
    EXPECT_EXIT(
        {
            vlMemGlobals g{};
            vlMemoryStartup(&g, 0);
            g.failureProc = reportingFailure;
            g.noFrameHandler = reportingHandler;
            vlRaiseError(&g, vlErrBadStream, 0);
        },
        ::testing::ExitedWithCode(1), "no-frame handler");
    // Nothing is raised directly here: the oversized request fails by itself and takes the same
    // way out.
    EXPECT_EXIT(
        {
            vlMemGlobals g{};
            vlMemoryStartup(&g, 0);
            vlNewMemory(&g, 65535, INT32_MAX, 0, 0);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(ParseHex, ReadsSignAndUpperCaseDigits) {
    struct Case {
        const char* text;
        // used counts the characters consumed, sign included. Lower-case letters end the number,
        // so "0A9z" uses 3 and "ab" uses none; eight F digits fill all 32 bits and read as -1.
        int32_t value, used;
    } cases[] = {
        {"-1F,", -31, 3}, {",12", 0, 0},     {"", 0, 0},  {"7FFFFFFF", 0x7FFFFFFF, 8},
        {"ab", 0, 0},     {"0A9z", 0xA9, 3}, {"-", 0, 1}, {"FFFFFFFF", -1, 8},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, which proves that the parser stores 0 even when it
        // reads no digits.
        int32_t value = 12345;
        EXPECT_EQ(vlParseHex(c.text, &value), c.used) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(vlParseHex(c.text, nullptr), c.used);
    }
}

TEST(IoErrorCode, KeepsResultsWithNonZeroLowBits) {
    EXPECT_EQ(vlIoErrorCode(0), 0);
    EXPECT_EQ(vlIoErrorCode(-1), -1);
    EXPECT_EQ(vlIoErrorCode(0xFFFF), 0xFFFF);
    // The low 16 bits are all zero, so the result counts as no error. Where any of them is set,
    // the value comes back whole, as -1 does.
    EXPECT_EQ(vlIoErrorCode(0x10000), 0);
    EXPECT_EQ(vlIoErrorCode(776), 776);
}

}  // namespace
