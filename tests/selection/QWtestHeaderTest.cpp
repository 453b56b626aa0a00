// The test file's header record: every field at its offset, both byte
// orders, the defaults of a new test and the first-fit placement of blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "bank/QWbigEndian.h"
#include "selection/QWtestHeader.h"

namespace {

// A header with a distinct value in every field.
QWtestHeader sample() {
    QWtestHeader h;
    h.version = 17;
    h.sectionCount = 3;
    h.currentSection = 2;
    h.numberInUse = 2;
    h.bankIdentity = 0x11223344;
    h.versionsSelected = 4;
    h.printStatistics = 1;
    h.reserved14 = 0x0102;
    h.bankName.set("Biology.1");
    h.bankFolder.set("C:\\Tests\\");
    for (int i = 0; i < kTestVersionCount; ++i) {
        QWversionRecord& v = h.versions[i];
        // Values that grow with the index show a wrong record stride: version 14 must hold seed
        // 1014, and a neighbour's value would not match.
        v.orderSeed = static_cast<int16_t>(1000 + i);
        v.startQuestion = static_cast<int16_t>(i);
        v.selected = 1;
        v.orderKind = static_cast<uint8_t>(i % 3);
        v.firstQuestion = static_cast<int16_t>(300 + i);
        v.firstPage = static_cast<int16_t>(400 + i);
        v.pageNumberPlace = 2;
        // This and the next five fields lie in consecutive bytes and hold 1 to 6, so two swapped
        // fields are noticed by the offset test.
        v.printAnswerKey = 1;
        v.keyHeaders = 2;
        v.printChapterNumbers = 3;
        v.printExamNumbers = 4;
        v.printExplanations = 5;
        v.answerLocation = 6;
        // Negative on purpose, to check that the sign survives; the last record holds -7 - 14 =
        // -21.
        v.scrambleSeed = static_cast<int16_t>(-7 - i);
        v.printAnswerSheet = 8;
        v.sheetHeaders = 9;
        v.reserved22[9] = 0xAA;
    }
    for (int b = 0; b < kTestBlockCount; ++b) {
        QWblockEntry& e = h.blocks[b];
        e.questionCount = static_cast<int16_t>(b);
        e.printInOrder = 1;
        e.newPage = 2;
        e.printPlace = 3;
        e.elementCount = 4;
        // 6590 is the header's size, the first place a block can lie. Entry 18 gets 6590 + 18000 =
        // 24590.
        e.offset = 6590 + 1000 * b;
        // Four different bytes, so any wrong byte order in a 32-bit field changes the value.
        e.size = 0x01020304 + b;
        e.title.set("Section " + std::to_string(b));
    }
    // Only the first and last of the 500 records are filled, which pins both ends of the array;
    // the -2 checks a negative chapter id.
    h.selections[0] = {12, 0x0506, 7, 6, 2, 3, 1};
    h.selections[499] = {400, -2, 249, 7, 15, 52, 1};
    h.reserved6462[127] = 0x55;
    return h;
}

// Reads the encoded bytes at literal offsets instead of decoding them, so an encoder and decoder
// that shared the same wrong layout would still fail here.
TEST(TestHeaderTest, FieldsLieAtTheirOffsetsLittleEndian) {
    QWtestHeader h = sample();
    uint8_t raw[kTestHeaderSize];
    QWencodeTestHeader(h, raw);
    EXPECT_EQ(qwbe::getLE16(raw + 0), 17);
    EXPECT_EQ(qwbe::getLE16(raw + 2), 3);
    EXPECT_EQ(qwbe::getLE16(raw + 4), 2);
    EXPECT_EQ(qwbe::getLE16(raw + 6), 2);
    EXPECT_EQ(qwbe::getLE32(raw + 8), 0x11223344);
    EXPECT_EQ(raw[12], 4);
    EXPECT_EQ(raw[13], 1);
    EXPECT_EQ(qwbe::getLE16(raw + 14), 0x0102);
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 16), "Biology.1");
    // Version 15: the last record.
    const uint8_t* v = raw + 80 + 32 * 14;
    // The record starts at 80 + 32 * 14 = 528 and ends at 560, where the block entries begin.
    EXPECT_EQ(qwbe::getLE16(v + 0), 1014);
    EXPECT_EQ(qwbe::getLE16(v + 2), 14);
    EXPECT_EQ(v[4], 1);
    EXPECT_EQ(v[5], 14 % 3);
    EXPECT_EQ(qwbe::getLE16(v + 6), 314);
    EXPECT_EQ(qwbe::getLE16(v + 8), 414);
    EXPECT_EQ(qwbe::getLE16(v + 10), 2);
    for (int i = 12; i <= 17; ++i) EXPECT_EQ(v[i], i - 11) << i;
    EXPECT_EQ(qwbe::getLE16(v + 18), -21);
    EXPECT_EQ(v[20], 8);
    EXPECT_EQ(v[21], 9);
    EXPECT_EQ(v[31], 0xAA);
    // Block entry 18, the student answer sheet header.
    const uint8_t* b = raw + 560 + 34 * 18;
    // The entry starts at 560 + 34 * 18 = 1172 and ends at 1206, where the bank folder begins.
    EXPECT_EQ(qwbe::getLE16(b + 0), 18);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(b[3], 2);
    EXPECT_EQ(b[4], 3);
    EXPECT_EQ(b[5], 4);
    EXPECT_EQ(qwbe::getLE32(b + 6), 6590 + 18000);
    EXPECT_EQ(qwbe::getLE32(b + 10), 0x01020304 + 18);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 14), "Section 18");
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 1206), "C:\\Tests\\");
    const uint8_t* r = raw + 1462;
    EXPECT_EQ(qwbe::getLE16(r + 0), 12);
    EXPECT_EQ(qwbe::getLE16(r + 2), 0x0506);
    EXPECT_EQ(qwbe::getLE16(r + 4), 7);
    EXPECT_EQ(r[6], 6);
    EXPECT_EQ(r[7], 2);
    EXPECT_EQ(r[8], 3);
    EXPECT_EQ(r[9], 1);
    // 1462 + 4990 = 6452, so this record's ten bytes end at 6462, where the reserved area starts.
    const uint8_t* last = raw + 1462 + 10 * 499;
    EXPECT_EQ(qwbe::getLE16(last + 0), 400);
    EXPECT_EQ(qwbe::getLE16(last + 2), -2);
    EXPECT_EQ(raw[6462 + 127], 0x55);
    EXPECT_EQ(1462 + 10 * 500, 6462);
    EXPECT_EQ(6462 + 128, kTestHeaderSize);
}

// Random bytes reach what sample() leaves at its defaults, such as reserved bytes and text behind
// a terminator; each must survive decoding and encoding. The fixed seed gives the same bytes on
// every run, so a failure can be repeated.
TEST(TestHeaderTest, EveryByteComesBackFromARoundTrip) {
    std::mt19937 random(24);
    for (int round = 0; round < 4; ++round) {
        uint8_t raw[kTestHeaderSize];
        for (uint8_t& byte : raw) byte = static_cast<uint8_t>(random());
        uint8_t again[kTestHeaderSize];
        QWencodeTestHeader(QWdecodeTestHeader(raw), again);
        EXPECT_EQ(std::memcmp(raw, again, sizeof raw), 0);
    }
    // The other direction: starts from field values and compares structures instead of bytes.
    QWtestHeader h = sample();
    uint8_t raw[kTestHeaderSize];
    QWencodeTestHeader(h, raw);
    EXPECT_EQ(QWdecodeTestHeader(raw), h);
}

// A Macintosh header built by hand from the layout, big-endian.
TEST(TestHeaderTest, BigEndianHeaderDecodesToTheSameFields) {
    // Starts from zeros, so only the fields under test have to be written.
    uint8_t raw[kTestHeaderSize] = {};
    auto put16 = [&](size_t at, int16_t v) { qwbe::put16(raw + at, v); };
    auto put32 = [&](size_t at, int32_t v) { qwbe::put32(raw + at, v); };
    put16(0, 17);
    put16(2, 2);
    put16(4, 1);
    put16(6, 1);
    put32(8, 0x0A0B0C0D);
    raw[12] = 1;
    put16(14, 0x0304);
    std::memcpy(raw + 16, "Mac Bank", 8);
    for (int i = 0; i < kTestVersionCount; ++i) {
        size_t at = 80 + 32 * static_cast<size_t>(i);
        put16(at, static_cast<int16_t>(0x1234 + i));
        put16(at + 2, 1);
        // A single byte has no byte order, so it is stored directly and must come out unchanged.
        raw[at + 5] = 2;
        put16(at + 6, 0x0102);
        put16(at + 8, 0x0201);
        put16(at + 10, 1);
        put16(at + 18, -300);
    }
    put16(560 + 34 * 1, 1);
    // Entry 16 starts at 560 + 544 = 1104; its offset lies 6 bytes in and its size 10 bytes in.
    put32(560 + 34 * 16 + 6, 6590);
    put32(560 + 34 * 16 + 10, 0x00010203);
    put16(1462, 3);
    put16(1462 + 2, 0x0101);
    put16(1462 + 4, 0x0100);
    // An unused record is converted as well.
    put16(1462 + 10 * 499 + 4, 0x0203);
    // The version 17 is stored as bytes 0, 17, which read little-endian as 0x1100 = 4352, and that
    // marks the header as big-endian.
    ASSERT_TRUE(QWisBigEndianTestHeader(raw));

    QWtestHeader h = QWdecodeTestHeader(raw, QWbyteOrder::big);
    EXPECT_EQ(h.version, 17);
    EXPECT_EQ(h.sectionCount, 2);
    EXPECT_EQ(h.currentSection, 1);
    EXPECT_EQ(h.numberInUse, 1);
    EXPECT_EQ(h.bankIdentity, 0x0A0B0C0D);
    EXPECT_EQ(h.reserved14, 0x0304);
    EXPECT_EQ(h.bankName.str(), "Mac Bank");
    EXPECT_EQ(h.versions[14].orderSeed, 0x1234 + 14);
    EXPECT_EQ(h.versions[3].firstQuestion, 0x0102);
    EXPECT_EQ(h.versions[3].firstPage, 0x0201);
    EXPECT_EQ(h.versions[3].scrambleSeed, -300);
    EXPECT_EQ(h.versions[3].orderKind, 2);
    EXPECT_EQ(h.blocks[1].questionCount, 1);
    EXPECT_EQ(h.blocks[16].offset, 6590);
    EXPECT_EQ(h.blocks[16].size, 0x00010203);
    EXPECT_EQ(h.selections[0].number, 3);
    EXPECT_EQ(h.selections[0].chapterId, 0x0101);
    EXPECT_EQ(h.selections[0].chapterPosition, 0x0100);
    EXPECT_EQ(h.selections[499].chapterPosition, 0x0203);
}

// The cases draw the line on the first word read as signed little-endian: 255 is still
// little-endian, 256 is big-endian, and a negative word does not count as large.
TEST(TestHeaderTest, ByteOrderIsToldByTheFirstWord) {
    struct Case {
        uint8_t first, second;
        bool big;
    } cases[] = {
        {17, 0, false},    // 17 little-endian
        {0, 17, true},     // 0x1100: 17 written big-endian
        {0xFF, 0, false},  // 255 is still little-endian
        {0, 1, true},      // 256
        {0xFF, 0xFF, false},  // -1: a negative word is not big-endian
    };
    for (const Case& c : cases) {
        // The array holds just the two bytes of the first word, so the check must not read beyond
        // them.
        uint8_t raw[2] = {c.first, c.second};
        EXPECT_EQ(QWisBigEndianTestHeader(raw), c.big) << int(c.first) << "," << int(c.second);
    }
}

TEST(TestHeaderTest, NewTestDefaults) {
    QWtestHeader h;
    // A leftover value, to show that setting the defaults clears the count instead of relying on a
    // fresh header.
    h.numberInUse = 9;
    QWsetTestDefaults(h, 2);
    EXPECT_EQ(h.version, 17);
    EXPECT_EQ(h.versionsSelected, 1);
    EXPECT_EQ(h.numberInUse, 0);
    for (int i = 0; i < kTestVersionCount; ++i) {
        const QWversionRecord& v = h.versions[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(v.orderSeed, 0);
        // Only the first version starts out selected, which has to agree with versionsSelected
        // being 1.
        EXPECT_EQ(v.startQuestion, i == 0 ? 1 : 0);
        EXPECT_EQ(v.selected, i == 0 ? 1 : 0);
        EXPECT_EQ(v.orderKind, 2);
        EXPECT_EQ(v.firstQuestion, 1);
        EXPECT_EQ(v.firstPage, 1);
        EXPECT_EQ(v.pageNumberPlace, 1);
        EXPECT_EQ(v.printAnswerKey, 1);
        EXPECT_EQ(v.keyHeaders + v.printChapterNumbers + v.printExamNumbers + v.printExplanations, 0);
        EXPECT_EQ(v.printAnswerSheet + v.sheetHeaders, 0);
        EXPECT_EQ(v.answerLocation, 2);
        EXPECT_EQ(v.scrambleSeed, 0);
    }
}

// One row of the placement table: blocks fill the header's entries from 0, held lists extents in
// use that the header does not name, and place is the expected file offset.
struct FitCase {
    const char* what;
    std::vector<QWfileExtent> blocks;  // entries 0.. in order; offset 0 = none
    std::vector<QWfileExtent> held;
    int32_t size;
    int32_t place;
};

// Expects the lowest free place from 6590 on that holds the size, or the end of the used space if
// no gap does. For 150 bytes, the gap 6600 to 6700 has only 100, while 6710 to 6900 has 190, so
// the answer is 6710. In the overlapping row the second extent ends at 6610, inside the first, so
// the used space still ends at 7590.
TEST(TestHeaderTest, FirstFitPlacement) {
    const FitCase cases[] = {
        {"no blocks: behind the header", {}, {}, 100, 6590},
        {"behind the last block", {{6590, 200}}, {}, 100, 6790},
        {"a gap before the first block", {{7000, 100}}, {}, 400, 6590},
        {"a gap too small", {{6900, 100}}, {}, 400, 7000},
        {"an exact gap", {{6590, 100}, {0, 0}, {6790, 50}}, {}, 100, 6690},
        {"sorted by offset, not by entry", {{8000, 100}, {6590, 100}}, {}, 500, 6690},
        {"the first gap that fits", {{6590, 10}, {6700, 10}, {6900, 10}}, {}, 150, 6710},
        {"held space counts as used", {{6590, 10}}, {{6600, 500}}, 100, 7100},
        {"overlapping extents of a damaged file", {{6590, 1000}, {6600, 10}}, {}, 100, 7590},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh header for each row, so no extent from the row before takes up space.
        QWtestHeader h;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            h.blocks[i].offset = c.blocks[i].offset;
            h.blocks[i].size = c.blocks[i].size;
        }
        EXPECT_EQ(QWfirstFitBlock(h, c.size, c.held), c.place);
    }
}

}  // namespace
