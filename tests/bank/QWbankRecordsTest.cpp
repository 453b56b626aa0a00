/*
 * Checks the stored forms of the bank's index keys and records, byte by byte and back again. Keys
 * are built so that comparing their bytes gives the wanted order, which is why numbers go high
 * byte first and chapter keys avoid zero bytes. Records with a title have a variable length, so
 * decode takes the length along with the bytes and must cope with titles lacking a NUL and with
 * records cut short.
 */
#include "bank/QWbankRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
}  // namespace

TEST(ChapterKey, CodesNumberAndSuffixAsTheIndexOrdersThem) {
    // The number is split into groups of seven bits: the high group is added to 0x40, the low one
    // is doubled plus 1. For 999 that is 7 and 103, giving 0x47 and 2 * 103 + 1 = 0xCF.
    EXPECT_EQ(bytesOf(QWchapterKey(1, "a")), (std::vector<uint8_t>{0x40, 0x03, 'a'}));
    EXPECT_EQ(bytesOf(QWchapterKey(999, "")), (std::vector<uint8_t>{0x47, 0xCF}));
    std::string k = QWchapterKey(12, "bc");
    EXPECT_EQ(QWchapterKeyNumber(k.c_str()), 12);
    EXPECT_EQ(QWchapterKeySuffix(k.c_str()), "bc");
    // Byte order of the keys is number order, a chapter without suffix first.
    std::vector<std::string> keys = {QWchapterKey(1, ""), QWchapterKey(1, "a"), QWchapterKey(1, "b"),
                                     QWchapterKey(2, ""), QWchapterKey(127, ""), QWchapterKey(128, ""),
                                     QWchapterKey(999, "")};
    // The step from 127 to 128 crosses the bytes: 0x40 0xFF comes before 0x41 0x01. strcmp
    // compares bytes as unsigned, so 0xFF ranks high.
    for (size_t i = 1; i < keys.size(); ++i) EXPECT_LT(std::strcmp(keys[i - 1].c_str(), keys[i].c_str()), 0) << i;
    for (int n = 1; n <= 999; ++n) {
        std::string key = QWchapterKey(n, "");
        // A zero byte would end the key early for strcmp and for the functions that take a C
        // string.
        ASSERT_NE(key[0], 0);
        ASSERT_NE(key[1], 0);
        ASSERT_EQ(QWchapterKeyNumber(key.c_str()), n);
    }
}

TEST(ChapterKey, ShortKeysReadAsNoChapter) {
    EXPECT_EQ(QWchapterKeyNumber(""), 0);
    EXPECT_EQ(QWchapterKeySuffix("\x40"), "");
}

TEST(ChapterName, FormatsNumberAndSuffixWithinTenBytes) {
    char name[10];
    QWformatChapterName(name, 12, "b");
    EXPECT_STREQ(name, "12.b");
    QWformatChapterName(name, 12, "");
    EXPECT_STREQ(name, "12");
    // Five digits, the point, three letters of the suffix and the NUL fill the ten bytes exactly.
    QWformatChapterName(name, 32767, "abcdefgh");
    EXPECT_STREQ(name, "32767.abc");
}

TEST(ItemKey, PacksChapterIdAndNumber) {
    // 3 * 65536 + 12 = 196620.
    EXPECT_EQ(QWitemKey(3, 12), 196620);
    EXPECT_EQ(QWkeyHigh(196620), 3);
    EXPECT_EQ(QWkeyLow(196620), 12);
    // 40000 does not fit a signed 16-bit number, so the high half must be read back unsigned.
    EXPECT_EQ(QWkeyHigh(QWitemKey(40000, 400)), 40000);
}

TEST(ChapterRecord, CodesFieldsAndEndsWithTheTitle) {
    QWchapterRecord r;
    r.chapterId = 0x0102;
    r.questionCount = 300;
    r.typeCounts[7] = -2;
    r.figureCount = 52;
    r.title.set("Cells");
    uint8_t b[QWchapterRecord::kSize];
    r.encode(b);
    // The title starts at byte 22, so five letters and a NUL end the record at 28.
    EXPECT_EQ(r.storedLength(), 28);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 2);
    EXPECT_EQ(b[2], 0x01);
    EXPECT_EQ(b[3], 0x2C);
    // The type counts start at byte 4 with two bytes each, which puts entry 7 at 18; -2 is stored
    // as FF FE.
    EXPECT_EQ(b[18], 0xFF);
    EXPECT_EQ(b[19], 0xFE);
    EXPECT_EQ(b[20], 52);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 22)), "Cells");
    QWchapterRecord back = QWchapterRecord::decode(b, r.storedLength());
    EXPECT_EQ(back.chapterId, 0x0102);
    EXPECT_EQ(back.typeCounts[7], -2);
    EXPECT_EQ(back.title.str(), "Cells");
}

TEST(ChapterRecord, UnterminatedOrShortRecordsReadSafely) {
    uint8_t b[QWchapterRecord::kSize];
    std::memset(b, 'x', sizeof b);
    QWchapterRecord r = QWchapterRecord::decode(b, 200);
    EXPECT_EQ(r.title.length(), 80u);
    EXPECT_EQ(std::strlen(r.title.c_str()), 80u);
    QWchapterRecord s = QWchapterRecord::decode(b, 3);
    // With three bytes only the high byte of the count is there, 'x' or 0x78, and the low byte
    // reads as zero.
    EXPECT_EQ(s.questionCount, 0x7800);
    EXPECT_EQ(s.figureCount, 0);
    EXPECT_TRUE(s.title.empty());
}

TEST(QuestionIndex, FourteenBigEndianBytes) {
    QWquestionIndex q{9, 1, 2, 6, 1, 3, 4, 0, 0x01020304, 0x0506};
    uint8_t b[14];
    q.encode(b);
    const uint8_t expected[14] = {9, 1, 2, 6, 1, 3, 4, 0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(0, std::memcmp(b, expected, 14));
    QWquestionIndex back = QWquestionIndex::decode(b);
    EXPECT_EQ(back.firstBlock, 0x01020304);
    EXPECT_EQ(back.blockCount, 0x0506);
    EXPECT_EQ(back.scramble, 4);
}

TEST(FigureIndex, TitleOfTwentyThreeMakesThirtyFourBytes) {
    QWfigureIndex f;
    f.elementCount = 1;
    f.attributes[2] = 1;
    f.firstBlock = 7;
    f.blockCount = 2;
    f.title.set(std::string(23, 'F'));
    // Ten bytes before the title, 23 letters and the NUL make 34.
    EXPECT_EQ(f.storedLength(), 34);
    uint8_t b[QWfigureIndex::kBufferSize];
    f.encode(b);
    EXPECT_EQ(b[3], 1);
    EXPECT_EQ(b[7], 7);
    EXPECT_EQ(b[9], 2);
    EXPECT_EQ(b[33], 0);
    QWfigureIndex back = QWfigureIndex::decode(b, 34);
    EXPECT_EQ(back.title.str(), std::string(23, 'F'));
    // A longer stored title, cut by the 34-byte buffer, still reads terminated.
    std::memset(b + 10, 'G', 24);
    // The G's cover bytes 10 to 33, the NUL included, so the end must come from the length: 34 -
    // 10 = 24.
    EXPECT_EQ(QWfigureIndex::decode(b, 34).title.length(), 24u);
}

TEST(ItemStats, SixteenBytesWithAnUnswappedTail) {
    QWitemStats s;
    s.students = 50;
    s.upperCorrect = 12;
    s.lowerCorrect = 3;
    s.present = 1;
    s.lastUsed = QWitemStats::kNoDate;
    s.tail[0] = 0xAB;
    uint8_t b[16];
    s.encode(b);
    // The numbers and the date are stored high byte first, while the four tail bytes from offset
    // 12 are copied in the order they stand.
    const uint8_t expected[16] = {0, 50, 0, 12, 0, 3, 1, 0, 0x83, 0xF0, 0xB9, 0x00, 0xAB, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(b, expected, 16));
    EXPECT_EQ(QWitemStats::decode(b), s);
}

TEST(FreeExtentKey, CountThenFirstBlockBigEndian) {
    uint8_t b[6];
    // With the count in front, byte order sorts extents by size first and by position among equal
    // sizes.
    QWencodeFreeBySizeKey({0x01020304, 0x0506}, b);
    const uint8_t expected[6] = {5, 6, 1, 2, 3, 4};
    EXPECT_EQ(0, std::memcmp(b, expected, 6));
    EXPECT_EQ(QWdecodeFreeBySizeKey(b), (QWfreeExtent{0x01020304, 0x0506}));
}
