/*
 * Checks the packed number and byte-block format byte by byte, in both directions. A test packs
 * through the fixture's helper or spells the bytes out by hand, then reads them through an unpack
 * state, which is ended before its reference is disposed. In the bytes, 1 or 2 opens a 16 or 32
 * bit number in hexadecimal, 0 opens a byte block, 0x80 or 0xC0 added to the size marks a single
 * repeat or a counted run, and 3 ends the record. Other tests cover record headers, damaged input,
 * measuring and a failed allocation.
 */
#include "richtext/core/vlStoredFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "richtext/core/vlError.h"
#include "tests/richtext/core/vlStoredStreams.h"

namespace {

using namespace vlStoredTest;

class StoredFormatTest : public ::testing::Test {
protected:
    void SetUp() override { vlMemoryStartup(&g, 0); }
    // An error frame still linked here would mean that a test left an error scope open. The fault
    // settings are reset last because they live outside g and would otherwise carry over into the
    // next test.
    void TearDown() override {
        EXPECT_EQ(g.errorFrames, nullptr);
        vlMemoryShutdown(&g);
        qwsys::memFaults::reset();
    }
    vlMemRef data(const Bytes& bytes) { return memoryOf(&g, bytes); }
    // Packs with the given steps and returns the closed record.
    template <typename F>
    Bytes pack(F steps) {
        // Records of one byte, so the reference's count is the packed length in bytes.
        vlMemRef out = vlNewMemory(&g, 1, 0, 0, 0);
        vlPackState s;
        vlBeginPack(&s, out);
        steps(&s);
        vlEndPack(&s);
        // The pack holds the reference in use while it is open, and ending it must give that use
        // back.
        EXPECT_EQ(vlGetMemoryUseCount(out), 0);
        Bytes result = bytesOf(out);
        vlDisposeMemory(out);
        return result;
    }
    vlMemGlobals g{};
};

// The sign comes from the 32 bit value passed, not from the size: 0xFFFF given as a 16 bit number
// packs as FFFF, while -1 packs as a minus sign and 1. INT32_MIN has the magnitude 80000000, which
// no positive int32_t can hold, yet it must survive the round trip.
TEST_F(StoredFormatTest, NumbersPackAsSignAndHexDigits) {
    struct Case {
        int16_t size;
        int32_t value;
        Bytes packed;
    } cases[] = {
        {vlSize16, 0, b({1, '0', 3})},
        {vlSize32, 0, b({2, '0', 3})},
        {vlSize16, -1, b({1, '-', '1', 3})},
        {vlSize16, 0xFFFF, b({1, 'F', 'F', 'F', 'F', 3})},
        {vlSize32, 0x30002, b({2, '3', '0', '0', '0', '2', 3})},
        {vlSize32, INT32_MIN, b({2, '-', '8', '0', '0', '0', '0', '0', '0', '0', 3})},
        {vlSize32, INT32_MAX, b({2, '7', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 3})},
        {vlSize16, 0x77AA, b({1, '7', '7', 'A', 'A', 3})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pack([&](vlPackState* s) { vlPackNumber(s, c.size, c.value); }), c.packed) << c.value;
        vlMemRef ref = data(c.packed);
        vlUnpackState u;
        vlBeginUnpack(&u, ref, 0);
        int32_t v = vlUnpackNumber(&u);
        EXPECT_EQ(v, c.value);
        // The value alone does not show the width: 0 can stand under code 1 or 2, and lastSize
        // must tell which one was read.
        EXPECT_EQ(u.lastSize, c.size);
        // Reading at the end byte gives 0, so the value alone cannot tell a caller a packed 0 from
        // the end.
        EXPECT_EQ(vlUnpackNumber(&u), 0) << "past the values";
        vlEndUnpack(&u);
        EXPECT_EQ(vlGetMemoryUseCount(ref), 0);
        vlDisposeMemory(ref);
    }
}

TEST_F(StoredFormatTest, SixteenBitArraysAreSignExtendedAndUnsignedWordsZeroExtended) {
    // -2 and 0xFFFE are the same 16 bits. The signed array must write them as a minus sign and 2,
    // the unsigned one as four digits without a sign.
    int16_t words[] = {-2, 7};
    uint16_t unsignedWords[] = {0xFFFE};
    EXPECT_EQ(pack([&](vlPackState* s) {
                  vlPackNumbers(s, words, 2, vlSize16);
                  vlPackUnsigned16(s, unsignedWords, 1);
              }),
              b({1, '-', '2', 1, '7', 1, 'F', 'F', 'F', 'E', 3}));
    // Equal array elements are compressed like single numbers: 16 is written once as hexadecimal
    // 10, then as the repeat byte 0x82.
    int32_t longs[] = {16, 16};
    EXPECT_EQ(pack([&](vlPackState* s) { vlPackNumbers(s, longs, 2, vlSize32); }), b({2, '1', '0', 0x82, 3}));
}

// A single repeat costs one byte and a counted run two, so a run saves space from three repeats
// on: four equal numbers become the number, 0xC2 and 3. Only the value has to match the previous
// number, since a repeat carries its own size: a 16 bit 5 after a 32 bit 5 is 0x81. A run,
// however, gathers repeats of one size only.
TEST_F(StoredFormatTest, RepeatsAreCompressedFromThreeOn) {
    struct Case {
        const char* name;
        std::vector<std::pair<int16_t, int32_t>> numbers;
        Bytes packed;
    } cases[] = {
        {"four equal", {{2, 5}, {2, 5}, {2, 5}, {2, 5}}, b({2, '5', 0xC2, 3, 3})},
        {"two repeats stay single", {{2, 5}, {2, 5}, {2, 5}}, b({2, '5', 0x82, 0x82, 3})},
        {"other size repeats with its own code", {{2, 5}, {1, 5}, {1, 5}}, b({2, '5', 0x81, 0x81, 3})},
        {"sizes break the run", {{2, 5}, {2, 5}, {1, 5}, {2, 5}, {2, 5}}, b({2, '5', 0x82, 0x81, 0x82, 0x82, 3})},
        {"first number in full even when 0", {{1, 0}, {1, 0}}, b({1, '0', 0x81, 3})},
    };
    for (const Case& c : cases) {
        Bytes packed = pack([&](vlPackState* s) {
            for (auto [size, value] : c.numbers) vlPackNumber(s, size, value);
        });
        EXPECT_EQ(packed, c.packed) << c.name;
        vlMemRef ref = data(packed);
        vlUnpackState u;
        vlBeginUnpack(&u, ref, 0);
        for (auto [size, value] : c.numbers) EXPECT_EQ(vlUnpackNumber(&u), value) << c.name;
        EXPECT_EQ(vlUnpackNumber(&u), 0) << c.name;
        vlEndUnpack(&u);
        vlDisposeMemory(ref);
    }
}

TEST_F(StoredFormatTest, LongRunsSplitAt127) {
    Bytes packed = pack([&](vlPackState* s) {
        for (int i = 0; i < 129; ++i) vlPackNumber(s, vlSize32, 9);
    });
    // 128 repeat bytes after the first number: one run of 127 and a single.
    EXPECT_EQ(packed, b({2, '9', 0xC2, 127, 0x82, 3}));
    vlMemRef ref = data(packed);
    vlUnpackState u;
    vlBeginUnpack(&u, ref, 0);
    // One element more than was packed, so the bulk read runs into the end byte and must give 0
    // from there on.
    std::vector<int32_t> got(130);
    vlUnpackNumbers(&u, got.data(), 130, vlSize32);
    for (int i = 0; i < 129; ++i) ASSERT_EQ(got[i], 9) << i;
    EXPECT_EQ(got[129], 0);
    vlEndUnpack(&u);
    vlDisposeMemory(ref);
}

// Runs are compressed as the record is packed: a run past 127 starts one
// that compresses in turn, an empty block leaves a run going, and a block
// or another number ends it.
TEST_F(StoredFormatTest, RunsCompressAsTheyArePacked) {
    auto repeats = [](vlPackState* s, int n, int16_t size, int32_t value) {
        for (int i = 0; i < n; ++i) vlPackNumber(s, size, value);
    };
    // 131 numbers leave 130 repeats: a full run of 127, then 3 more, just enough for a second run.
    EXPECT_EQ(pack([&](vlPackState* s) { repeats(s, 131, vlSize32, 9); }), b({2, '9', 0xC2, 127, 0xC2, 3, 3}));
    // The empty block writes nothing, so the two numbers after it join the two repeats before it
    // in a run of 4.
    EXPECT_EQ(pack([&](vlPackState* s) {
                  repeats(s, 3, vlSize16, 7);
                  vlPackBytes(s, "none", 0);
                  repeats(s, 2, vlSize16, 7);
              }),
              b({1, '7', 0xC1, 4, 3}));
    const Bytes x = b({'x'});
    // The block cuts the run of sevens: the two repeats before it stay single, while the three
    // after it still refer to the 7 before the block and become 0xC1 3. The 8 is a new number, and
    // its two repeats stay single.
    EXPECT_EQ(pack([&](vlPackState* s) {
                  repeats(s, 3, vlSize16, 7);
                  vlPackBytes(s, x.data(), 1);
                  repeats(s, 3, vlSize16, 7);
                  vlPackNumber(s, vlSize16, 8);
                  repeats(s, 2, vlSize16, 8);
              }),
              b({1, '7', 0x81, 0x81, 0, '1', ','}) + x + b({0xC1, 3, 1, '8', 0x81, 0x81, 3}));
    // 400 numbers leave 399 repeats, that is three runs of 127 (381) and one of 18.
    Bytes longRun = pack([&](vlPackState* s) { repeats(s, 400, vlSize32, -1); });
    EXPECT_EQ(longRun, b({2, '-', '1', 0xC2, 127, 0xC2, 127, 0xC2, 127, 0xC2, 18, 3}));
}

TEST_F(StoredFormatTest, ByteBlocksAreCopiedUntouchedAndKeepThePreviousNumber) {
    // These bytes look like three repeats, an end byte and the start of a block. They must come
    // through unchanged, so compression may not scan finished bytes for equal codes, and a reader
    // must go by the block's length.
    const Bytes raw = b({0x81, 0x81, 0x81, 0x03, 0x00, 'x'});
    Bytes packed = pack([&](vlPackState* s) {
        vlPackNumber(s, vlSize32, 4);
        vlPackBytes(s, raw.data(), static_cast<int32_t>(raw.size()));
        vlPackBytes(s, "ignored", 0);
        vlPackNumber(s, vlSize32, 4);
        vlPackNumber(s, vlSize32, 4);
        vlPackNumber(s, vlSize32, 4);
    });
    EXPECT_EQ(packed, b({2, '4', 0, '6', ','}) + raw + b({0xC2, 3, 3}));

    vlMemRef ref = data(packed);
    vlUnpackState u;
    vlBeginUnpack(&u, ref, 0);
    EXPECT_EQ(vlUnpackNumber(&u), 4);
    EXPECT_EQ(vlUnpackNumber(&u), 0) << "a block stands here: nothing consumed";
    char buffer[16] = {};
    EXPECT_EQ(vlUnpackBytes(&u, buffer, sizeof buffer), 6);
    EXPECT_EQ(Bytes(buffer, 6), raw);
    // The number before the block was reset by the failed number read above,
    // as the reader of the format does; a fresh read gives the repeat of it.
    vlEndUnpack(&u);

    // This time the block is taken in its turn, so the 4 before it is still the previous number
    // and the run of 3 yields it three times.
    vlBeginUnpack(&u, ref, 0);
    EXPECT_EQ(vlUnpackNumber(&u), 4);
    EXPECT_EQ(vlUnpackBytes(&u, buffer, sizeof buffer), 6);
    EXPECT_EQ(vlUnpackNumber(&u), 4);
    EXPECT_EQ(vlUnpackNumber(&u), 4);
    EXPECT_EQ(vlUnpackNumber(&u), 4);
    EXPECT_EQ(vlUnpackBytes(&u, buffer, sizeof buffer), 0) << "no block at the end";
    vlEndUnpack(&u);
    vlDisposeMemory(ref);
}

TEST_F(StoredFormatTest, AStreamHeaderRecordIsTwentySixBytes) {
    // The header holds 4 digits of key, 8 of length and 8 of aux: FFFF, 00000006, 00030002. With
    // the 6 data bytes that makes 26.
    Bytes data = pack([&](vlPackState* s) { vlPackNumber(s, vlSize16, vlStreamMagic); });
    char header[vlRecordHeaderSize];
    vlFormatRecordHeader(header, vlKeyStreamHeader, static_cast<uint32_t>(data.size()), vlStoredVersion);
    Bytes record = Bytes(header, sizeof header) + data;
    EXPECT_EQ(record, "FFFF0000000600030002" + b({1, '7', '7', 'A', 'A', 3}));
    EXPECT_EQ(static_cast<int32_t>(record.size()), vlMarkerRecordSize);
    vlFormatRecordHeader(header, vlKeyEnd, 6, vlStoredVersion);
    EXPECT_EQ(Bytes(header, sizeof header), "FFFE0000000600030002");
    // Short values are padded with zeros, 0x1A2B to 00001A2B, which keeps each field at its fixed
    // place.
    vlFormatRecordHeader(header, vlKeySourceLinks, 0x1A2B, 3);
    EXPECT_EQ(Bytes(header, sizeof header), "012800001A2B00000003");
}

// Key and aux are read as signed and the length as unsigned, so FFFF gives -1 and FFFFFFF0 gives
// -16, while FFFFFFFF stays 4294967295. The refused texts hold near misses: G follows F and the
// colon follows 9 in ASCII, and strtol would accept a field that starts with a blank or a minus
// sign.
TEST_F(StoredFormatTest, HeadersParseOnlyHexadecimalDigits) {
    struct Case {
        const char* text;
        bool ok;
        int16_t key;
        uint32_t length;
        int32_t aux;
    } cases[] = {
        {"FFFF0000000600030002", true, -1, 6, 0x30002},
        {"0017FFFFFFFFFFFFFFF0", true, 23, 0xFFFFFFFF, -16},
        {"01290000001a0000000b", true, 0x129, 0x1A, 11},
        {"00G00000000600030002", false, 0, 0, 0},
        {"0000 000000600030002", false, 0, 0, 0},
        {"00000000000600030:02", false, 0, 0, 0},
        {"0000-000000600030002", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int16_t key = 0;
        uint32_t length = 0;
        int32_t aux = 0;
        EXPECT_EQ(vlParseRecordHeader(c.text, &key, &length, &aux), c.ok) << c.text;
        // After a refusal the outputs are not looked at, so this test does not settle what they
        // hold.
        if (!c.ok) continue;
        EXPECT_EQ(key, c.key) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
        EXPECT_EQ(aux, c.aux) << c.text;
    }
    // Each output may be null, for a caller that only asks whether the header is well formed.
    EXPECT_TRUE(vlParseRecordHeader("00000000000600030002", nullptr, nullptr, nullptr));
}

TEST_F(StoredFormatTest, RecordsGrowWhilePacking) {
    // When a resize moves the data, a packer that kept an address from before it would write to
    // the old place.
    qwsys::memFaults::forceMoveOnResize(true);
    std::string big(1000, 'q');
    Bytes packed = pack([&](vlPackState* s) {
        // The values all differ, so none shrinks to a repeat and the record really has to grow.
        for (int i = 0; i < 200; ++i) vlPackNumber(s, vlSize32, i * 0x10001);
        vlPackBytes(s, big.data(), static_cast<int32_t>(big.size()));
        vlPackNumber(s, vlSize16, -5);
    });
    vlMemRef ref = data(packed);
    vlUnpackState u;
    vlBeginUnpack(&u, ref, 0);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(vlUnpackNumber(&u), i * 0x10001);
    vlMemRef text = vlNewMemory(&g, 1, 0, 0, 0);
    EXPECT_EQ(vlUnpackBytesToMemory(&u, text), 1000);
    EXPECT_EQ(bytesOf(text), big);
    EXPECT_EQ(vlUnpackNumber(&u), -5);
    vlEndUnpack(&u);
    vlDisposeMemory(text);
    vlDisposeMemory(ref);
}

// With nothing packed even the end byte is left out, so the length is 0 and not 1.
TEST_F(StoredFormatTest, NothingPackedLeavesAnEmptyRecord) {
    EXPECT_EQ(pack([](vlPackState*) {}), "");
    EXPECT_EQ(pack([](vlPackState* s) { vlPackBytes(s, "x", 0); }), "");
}

TEST_F(StoredFormatTest, BlocksIntoFixedFieldsCopyAtMostTheFieldAndSkipTheRest) {
    Bytes packed = b({0, '8', ','}) + "ABCDEFGH" + b({1, '4', 0, '2', ','}) + "xy" + b({3});
    vlMemRef ref = data(packed);
    vlUnpackState u;
    vlBeginUnpack(&u, ref, 0);
    char field[4] = {};
    // The result counts the bytes copied, not the block's length. E to H must still be passed
    // over, or the next read would start inside the block.
    EXPECT_EQ(vlUnpackBytes(&u, field, sizeof field), 4);
    EXPECT_EQ(Bytes(field, 4), "ABCD");
    EXPECT_EQ(vlUnpackNumber(&u), 4) << "the rest of the block was skipped";
    // With records of 4 bytes a block of 2 bytes takes one whole record, while the result still
    // says 2.
    vlMemRef words = vlNewMemory(&g, 4, 0, 0, 0);
    EXPECT_EQ(vlUnpackBytesToMemory(&u, words), 2);
    EXPECT_EQ(vlGetMemoryCount(words), 1) << "rounded up to whole records";
    vlEndUnpack(&u);
    vlDisposeMemory(words);
    vlDisposeMemory(ref);
}

// Each reference holds exactly the bytes listed, and reading must end within them. Ten F digits
// overflow 32 bits and give -1. A run whose count is missing or 0 still yields one more 7, and a
// repeat with no number before it yields 0. A block claiming 0xFFFF bytes gives the 3 that are
// there; a negative length, or one without its comma, gives none.
TEST_F(StoredFormatTest, DamagedValuesNeverReadPastTheRecord) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<int32_t> numbers;  // then a block into 8 bytes
        int32_t blockBytes;
    } cases[] = {
        {"digits to the very end", b({2, 'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F'}), {-1, 0}, 0},
        {"lone minus", b({1, '-'}), {0, 0}, 0},
        {"block longer than the record", b({0, 'F', 'F', 'F', 'F', ','}) + "abc", {0}, 3},
        {"block length without comma", b({0, '1', '2'}), {0}, 0},
        {"negative block length", b({0, '-', '5', ','}) + "abc", {0}, 0},
        {"run count missing", b({2, '7', 0xC2}), {7, 7, 0}, 0},
        {"run count zero", b({2, '7', 0xC2, 0}), {7, 7, 0}, 0},
        {"repeat first", b({0x82, 0x82}), {0, 0, 0}, 0},
        {"empty", b({}), {0}, 0},
    };
    for (const Case& c : cases) {
        vlMemRef ref = data(c.bytes);
        vlUnpackState u;
        vlBeginUnpack(&u, ref, 0);
        for (int32_t expected : c.numbers) EXPECT_EQ(vlUnpackNumber(&u), expected) << c.name;
        char field[8];
        EXPECT_EQ(vlUnpackBytes(&u, field, sizeof field), c.blockBytes) << c.name;
        EXPECT_GE(u.left, 0) << c.name;
        vlEndUnpack(&u);
        // The reads above have used up bytes, so measuring starts again from the beginning.
        vlBeginUnpack(&u, ref, 0);
        EXPECT_GE(vlMeasureRest(&u), 0) << c.name;
        vlEndUnpack(&u);
        vlDisposeMemory(ref);
    }
}

// The size is that of the unpacked fields: 2 or 4 bytes for a number and its own length for a
// block. In the runs case the first number counts 4, 0xC2 10 counts 10 times 4 and 0xC1 3 counts 3
// times 2, 50 in all. What follows the end byte or an unknown code is not counted.
TEST_F(StoredFormatTest, MeasuringCountsFieldSizesUpToTheEnd) {
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t size;
    } cases[] = {
        {"numbers", b({1, '1', 2, '2', 0x81, 0x82, 3, 1, '5'}), 2 + 4 + 2 + 4},
        {"runs", b({2, '1', 0xC2, 10, 0xC1, 3, 3}), 4 + 40 + 6},
        {"blocks", b({1, '1', 0, '3', ','}) + "abc" + b({3}), 2 + 3},
        {"no end byte", b({2, '1', 2, '2'}), 8},
        {"bad code", b({2, '1', 0x07, 2, '2', 3}), 4},
    };
    for (const Case& c : cases) {
        vlMemRef ref = data(c.bytes);
        vlUnpackState u;
        vlBeginUnpack(&u, ref, 0);
        EXPECT_EQ(vlMeasureRest(&u), c.size) << c.name;
        EXPECT_EQ(u.left, static_cast<int32_t>(c.bytes.size())) << "measuring consumes nothing: " << c.name;
        vlEndUnpack(&u);
        vlDisposeMemory(ref);
    }
    // A bad code byte becomes the end, so unpacking stops there too.
    vlMemRef ref = data(b({2, '1', 0x07, 2, '2', 3}));
    vlUnpackState u;
    vlBeginUnpack(&u, ref, 0);
    vlMeasureRest(&u);
    EXPECT_EQ(vlUnpackNumber(&u), 1);
    EXPECT_EQ(vlUnpackNumber(&u), 0);
    EXPECT_EQ(vlUnpackNumber(&u), 0);
    vlEndUnpack(&u);
    vlDisposeMemory(ref);
    // A pending repeat counts with the previous size.
    ref = data(b({1, '1', 0xC1, 4, 3}));
    vlBeginUnpack(&u, ref, 0);
    EXPECT_EQ(vlUnpackNumber(&u), 1);
    // This takes one of the run's 4 repeats, which leaves 3 of 2 bytes each to measure.
    EXPECT_EQ(vlUnpackNumber(&u), 1);
    EXPECT_EQ(vlMeasureRest(&u), 3 * 2);
    vlEndUnpack(&u);
    vlDisposeMemory(ref);
}

TEST_F(StoredFormatTest, UnpackingStartsAtTheOffset) {
    vlMemRef ref = data(b({2, '1', 2, '2', 3}));
    vlUnpackState u;
    // The skipped bytes count as read: of 5 bytes, bytesRead starts at 2 and left at 3, and the
    // two bytes of the next number bring bytesRead to 4.
    vlBeginUnpack(&u, ref, 2);
    EXPECT_EQ(u.bytesRead, 2);
    EXPECT_EQ(u.left, 3);
    EXPECT_EQ(vlUnpackNumber(&u), 2);
    EXPECT_EQ(u.bytesRead, 4);
    vlEndUnpack(&u);
    // An offset past the end leaves nothing to read, and so does a null reference below; both read
    // as 0.
    vlBeginUnpack(&u, ref, 99);
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(vlUnpackNumber(&u), 0);
    vlEndUnpack(&u);
    vlBeginUnpack(&u, nullptr, 0);
    EXPECT_EQ(vlUnpackNumber(&u), 0);
    vlEndUnpack(&u);
    vlDisposeMemory(ref);
}

TEST_F(StoredFormatTest, PackingRaisesOutOfMemoryWhenTheRecordCannotGrow) {
    vlMemRef out = vlNewMemory(&g, 1, 0, 0, 0);
    // Declared outside the guarded code because the error leaves that code before the pack is
    // ended, and vlAbandonPack needs the state afterwards to give back the use of the reference.
    vlPackState s;
    uint16_t code = vlCatchErrors(&g, [&] {
        vlBeginPack(&s, out);
        // Without the reserve a refused growth cannot be retried.
        g.bytesInUse -= static_cast<int64_t>(vlReserveBytes);
        qwsys::memFree(g.reserve);
        g.reserve = nullptr;
        // Set only after vlBeginPack, so that the failure meets the growth needed by the number.
        qwsys::memFaults::failNthAlloc(1);
        vlPackNumber(&s, vlSize32, 1);
    });
    EXPECT_EQ(code, vlErrNoMemory);
    vlAbandonPack(&s);
    EXPECT_EQ(vlGetMemoryUseCount(out), 0);
    vlDisposeMemory(out);
}

}  // namespace
