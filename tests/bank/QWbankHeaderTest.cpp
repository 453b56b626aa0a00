/*
 * Checks the byte layout of a bank header against an image placed by hand at fixed offsets. The
 * put helpers build that image, encode() turns a QWbankHeader into bytes, and the tests compare
 * the two or send bytes through decode and encode and back. Since the expected image does not come
 * from the encoder, a misplaced field shows as a difference instead of cancelling out in a round
 * trip. Further tests cover text fields, display defaults and tool bar slots.
 */
#include "bank/QWbankHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The vector must already reach past the last byte written: b[at++] neither grows it nor checks
// the index.
void put(Bytes& b, size_t at, std::initializer_list<int> v) {
    for (int x : v) b[at++] = static_cast<uint8_t>(x);
}
// Copies no terminating NUL; the zero-filled buffer of expectedNewHeader supplies it.
void putText(Bytes& b, size_t at, const char* s) { std::memcpy(&b[at], s, std::strlen(s)); }
void put16(Bytes& b, size_t at, int v) { put(b, at, {(v >> 8) & 0xFF, v & 0xFF}); }

// The new bank's header written out by hand from the layout table.
Bytes expectedNewHeader(int32_t created) {
    Bytes b(kBankHeaderSize, 0);
    put16(b, 0, 15);
    put(b, 2, {(created >> 24) & 0xFF, (created >> 16) & 0xFF, (created >> 8) & 0xFF, created & 0xFF});
    // Minus one is stored as the two bytes FF FF.
    put16(b, 6, -1 & 0xFFFF);
    put16(b, 8, 1);
    put16(b, 436, 1000);
    put16(b, 438, 1000);
    put16(b, 440, 1000);
    put16(b, 442, 750);
    put16(b, 444, 125);
    put16(b, 446, 100);
    put16(b, 448, 500);
    b[450] = 6;
    putText(b, 452, "Times New Roman");
    put16(b, 516, 12);
    putText(b, 520, "Times New Roman");
    put16(b, 584, 12);
    b[588] = 5;
    b[589] = 4;
    putText(b, 600, ".  ");
    putText(b, 616, "T  F  ");
    b[626] = 'T';
    b[627] = 'F';
    put16(b, 630, 6);
    put16(b, 632, 125);
    put16(b, 636, 1415);
    put16(b, 638, 1000);
    put16(b, 640, 1);
    putText(b, 662, ".  ");
    b[672] = 1;
    b[673] = 1;
    put16(b, 674, 10);
    put16(b, 676, 125);
    put16(b, 680, 2);
    const int layouts[15] = {1250, 1250, 2000, 1500, 1500, 2000, 1250, 1250, 3000, 1000, 1000, 2000, 1250, 750, 1500};
    // Two bytes an entry: entry 13, the 750, lands at 682 + 26 = 708.
    for (int i = 0; i < 15; ++i) put16(b, 682 + 2 * i, layouts[i]);
    putText(b, 732, ".  ");
    put16(b, 744, 125);
    put(b, 774, {0x00, 0xC0, 0xFF, 0xFF});
    b[778] = 1;
    b[779] = 1;
    put(b, 780, {1, 0, 2, 0, 8, 1, 3, 0, 4, 0, 5, 0, 6, 0, 7, 1, 10, 1, 11, 0});
    b[860] = 1;
    return b;
}

Bytes encode(const QWbankHeader& h) {
    // The filler is not zero, so a byte the encoder leaves out stays 0xEE and cannot pass for a
    // stored zero.
    Bytes b(kBankHeaderSize, 0xEE);
    QWencodeBankHeader(h, b.data());
    return b;
}

}  // namespace

TEST(BankHeader, NewBankHeaderHasTheDocumentedBytes) {
    QWbankHeader h;
    QWsetBankDefaults(h, 0x12345678);
    EXPECT_EQ(encode(h), expectedNewHeader(0x12345678));
}

TEST(BankHeader, EveryByteSurvivesDecodeAndEncode) {
    // A fixed seed gives the same twenty headers on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        Bytes in(kBankHeaderSize);
        for (auto& c : in) c = static_cast<uint8_t>(rng());
        QWbankHeader h = QWdecodeBankHeader(in.data());
        EXPECT_EQ(encode(h), in);
        EXPECT_EQ(QWdecodeBankHeader(encode(h).data()), h);
    }
}

TEST(BankHeader, NumbersAreBigEndianButTheQuickTimeCount) {
    QWbankHeader h;
    h.version = 15;
    h.nextChapterId = 0x0102;
    h.highlightColor = 0x00C0FFFF;
    h.windows[7].width = 0x0A0B;
    h.layout.maChoicesPerColumn = 0xFFFE;
    h.quickTimeCount = 0x01020304;
    Bytes b = encode(h);
    EXPECT_EQ(b[8], 0x01);
    EXPECT_EQ(b[9], 0x02);
    // Windows start at 356 and take 10 bytes each, with the width 6 bytes in, so the high byte for
    // window 7 is at 432.
    EXPECT_EQ(b[356 + 70 + 6], 0x0A);
    EXPECT_EQ(b[674], 0xFF);
    EXPECT_EQ(b[675], 0xFE);
    EXPECT_EQ(b[862], 0x04);  // machine order
    EXPECT_EQ(b[865], 0x01);
    EXPECT_EQ(QWdecodeBankHeader(b.data()).quickTimeCount, 0x01020304);
}

TEST(BankHeader, ByteAfterTheDefaultTypeIsCarried) {
    Bytes b = expectedNewHeader(1);
    b[451] = 1;
    QWbankHeader h = QWdecodeBankHeader(b.data());
    EXPECT_EQ(h.layout.startAtLastQuestion, 1);
    EXPECT_EQ(encode(h)[451], 1);
}

TEST(BankHeader, TextWithoutTerminatorReadsBoundedAndIsStoredUnchanged) {
    Bytes b = expectedNewHeader(1);
    // The title covers bytes 276 to 355 and the author 196 to 275. All 80 characters count as
    // text, yet c_str() must still end after them.
    std::memset(&b[276], 'T', 80);   // title fills its field, no NUL
    std::memset(&b[196], 'A', 80);   // and the author after it too
    QWbankHeader h = QWdecodeBankHeader(b.data());
    EXPECT_EQ(h.bankTitle.length(), 80u);
    EXPECT_EQ(std::strlen(h.bankTitle.c_str()), 80u);
    EXPECT_EQ(encode(h), b);
}

TEST(BankHeader, SettingATextCutsItToItsField) {
    QWbankHeader h;
    // Unlike decoding, set() keeps the last byte for a NUL: 200 characters become 79, and byte 276
    // + 79 = 355 is zero.
    h.bankTitle.set(std::string(200, 'x'));
    EXPECT_EQ(h.bankTitle.length(), 79u);
    Bytes b = encode(h);
    EXPECT_EQ(b[276 + 79], 0);
}

TEST(BankHeader, DisplayDefaultsResetBarsAndSlots) {
    QWbankHeader h;
    QWsetBankDefaults(h, 1);
    h.toolBar[15] = {9, 1};
    h.showStatusBar = 0;
    h.highlightColor = 5;
    QWsetDisplayDefaults(h, QWbars::Hidden);
    EXPECT_EQ(h.highlightColor, 0xC0FFFF);
    EXPECT_EQ(h.showToolBar, 0);
    EXPECT_EQ(h.showStatusBar, 0);
    // Slot 2 holds its default again, while slot 15, filled above, must come back empty.
    EXPECT_EQ(h.toolBar[2], (QWtoolBarSlot{8, 1}));
    EXPECT_EQ(h.toolBar[10], QWtoolBarSlot{});
    EXPECT_EQ(h.toolBar[15], QWtoolBarSlot{});
}

TEST(BankHeader, ToolBarSlotsFillUpToTwenty) {
    QWbankHeader h;
    for (int i = 0; i < kToolBarSlots; ++i) EXPECT_TRUE(QWaddToolBarSlot(h, 1, 0));
    EXPECT_FALSE(QWaddToolBarSlot(h, 2, 0));
}
