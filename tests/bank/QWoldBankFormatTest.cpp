#include "bank/QWoldBankFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Header = std::vector<uint8_t>;

void put16(Header& h, int at, int v) {
    h[at] = static_cast<uint8_t>(v >> 8);
    h[at + 1] = static_cast<uint8_t>(v);
}
int get16(const Header& h, int at) {
    return static_cast<int16_t>(h[at] << 8 | h[at + 1]);
}
void putText(Header& h, int at, const char* s) {
    std::memcpy(h.data() + at, s, std::strlen(s));
}
std::string textAt(const Header& h, int at) {
    return std::string(reinterpret_cast<const char*>(h.data() + at));
}

// A window record: top, left, height, width (big-endian), shown byte.
void putWindow(Header& h, int at, int tag) {
    for (int f = 0; f < 4; ++f) put16(h, at + 2 * f, tag * 10 + f);
    h[at + 8] = static_cast<uint8_t>(tag);
}
int windowTag(const Header& h, int at) {
    return get16(h, at) / 10;
}

// The bytes common to every old version: counters and texts.
Header commonOld(int version) {
    Header h(870, 0);
    put16(h, 0, version);
    put16(h, 2, 0x1234), put16(h, 4, 0x5678);  // creation time
    put16(h, 8, 7);                            // next chapter id
    put16(h, 10, 3);                           // chapters
    putText(h, 12, "Publisher");
    putText(h, 196, "Author");
    putText(h, 276, "Title");
    return h;
}

void expectCommon(const Header& h) {
    EXPECT_EQ(get16(h, 0), 15);
    EXPECT_EQ(get16(h, 2), 0x1234);
    EXPECT_EQ(get16(h, 8), 7);
    EXPECT_EQ(get16(h, 10), 3);
    EXPECT_EQ(textAt(h, 12), "Publisher");
    EXPECT_EQ(textAt(h, 196), "Author");
    EXPECT_EQ(textAt(h, 276), "Title");
    for (int i = 861; i < 870; ++i) EXPECT_EQ(h[i], 0) << "byte " << i;
}

// Version 13: seven window records at 356, the layout from 426 (every field
// ten bytes before its place today), bars at 770, slots at 772, the web texts
// at 812 and 836, byte 852.
TEST(OldHeader, Version13MovesEveryRange) {
    Header h = commonOld(13);
    for (int i = 0; i < 7; ++i) putWindow(h, 356 + 10 * i, i + 1);
    put16(h, 426, 1100);                           // left margin, 436 today
    putText(h, 442, "Arial");                      // text font, 452 today
    h[616] = 'V';                                  // true letter, 626 today
    h[663] = 0;                                    // matching labels, 673 today
    put16(h, 734, 250);                            // column gap, 744 today
    put16(h, 764, 0x00C0), put16(h, 766, 0xFFFF);  // highlight colour, 774 today
    h[770] = 1, h[771] = 0;                        // bars
    h[772] = 3, h[773] = 1, h[810] = 11;           // tool-bar slots
    putText(h, 812, "www.example");
    putText(h, 836, "code");
    h[852] = 2;
    h[860] = 0xEE;  // not part of the old layout

    Header n = h;
    ASSERT_TRUE(QWupgradeOldHeader(n.data()));
    expectCommon(n);
    // Window records 0-2 in place, 3 from the old seventh, 4-6 from the old
    // fourth to sixth, 7 a second copy of the old sixth.
    const int tags[8] = {1, 2, 3, 7, 4, 5, 6, 6};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(windowTag(n, 356 + 10 * i), tags[i]) << "window " << i;
    EXPECT_EQ(n[356 + 10 * 3 + 8], 7) << "the shown byte travels with its record";
    EXPECT_EQ(get16(n, 436), 1100);
    EXPECT_EQ(textAt(n, 452), "Arial");
    EXPECT_EQ(n[626], 'V');
    EXPECT_EQ(get16(n, 744), 250) << "only version 12 gets the default gap";
    EXPECT_EQ(get16(n, 774), 0x00C0);
    EXPECT_EQ(get16(n, 776), -1);
    EXPECT_EQ(n[778], 1);
    EXPECT_EQ(n[779], 0);
    EXPECT_EQ(n[780], 3);
    EXPECT_EQ(n[781], 1);
    EXPECT_EQ(n[818], 11);
    EXPECT_EQ(textAt(n, 820), "www.example");
    EXPECT_EQ(textAt(n, 844), "code");
    EXPECT_EQ(n[860], 2);
}

// Version 12: the layout fields right after the texts (80 bytes before their
// place today), the seven window records at 662, nothing after 731.
TEST(OldHeader, Version12IsFirstBroughtToVersion13) {
    Header h = commonOld(12);
    put16(h, 356, 1100);       // left margin
    putText(h, 372, "Arial");  // text font
    h[546] = 'V';              // true letter
    put16(h, 560, 4);          // choice columns, 640 today
    for (int i = 0; i < 7; ++i) putWindow(h, 662 + 10 * i, i + 1);

    Header n = h;
    ASSERT_TRUE(QWupgradeOldHeader(n.data()));
    expectCommon(n);
    const int tags[8] = {1, 2, 3, 7, 4, 5, 6, 6};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(windowTag(n, 356 + 10 * i), tags[i]) << "window " << i;
    EXPECT_EQ(get16(n, 436), 1100);
    EXPECT_EQ(textAt(n, 452), "Arial");
    EXPECT_EQ(n[626], 'V');
    EXPECT_EQ(get16(n, 640), 4);
    EXPECT_EQ(get16(n, 744), 125) << "version 12 had no column gap";
    for (int i = 746; i < 778; ++i) EXPECT_EQ(n[i], 0) << "byte " << i << " is beyond the version-12 layout";
    for (int i = 778; i < 870; ++i) EXPECT_EQ(n[i], 0) << "byte " << i;
}

TEST(OldHeader, Version14KeepsItsLayout) {
    Header h = commonOld(14);
    for (int i = 0; i < 8; ++i) putWindow(h, 356 + 10 * i, i + 1);
    put16(h, 436, 1100);
    put16(h, 744, 333);
    h[778] = 1;
    putText(h, 820, "url");
    h[862] = 5;  // the QuickTime count, machine order
    Header n = h;
    ASSERT_TRUE(QWupgradeOldHeader(n.data()));
    EXPECT_EQ(get16(n, 0), 15);
    n[0] = h[0], n[1] = h[1];
    EXPECT_EQ(n, h) << "only the version changes";
}

TEST(OldHeader, OtherVersionsAreLeftAlone) {
    for (int v : {0, 11, 15, 16, -1}) {
        Header h = commonOld(v);
        Header n = h;
        EXPECT_FALSE(QWupgradeOldHeader(n.data())) << v;
        EXPECT_EQ(n, h) << v;
    }
}

TEST(OldHeader, QuestionTypes) {
    EXPECT_EQ(QWnewQuestionType(0), 0);
    EXPECT_EQ(QWnewQuestionType(1), 5);
    EXPECT_EQ(QWnewQuestionType(2), 6);
    EXPECT_EQ(QWnewQuestionType(3), 7);
    for (int t : {4, 7, 9, 10, 255, -1}) EXPECT_EQ(QWnewQuestionType(t), -1) << t;
}

}  // namespace
