#include "bank/QWelementTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "bank/QWbankRecords.h"

namespace {

std::vector<int> kinds(const QWelementTable& t) {
    std::vector<int> v;
    for (int i = 0; i < t.entryCount(); ++i) v.push_back(t.entries[i].elementKind);
    return v;
}

QWelementEntry entry(int32_t length, uint8_t piece, uint8_t seq, uint8_t kind) {
    QWelementEntry e;
    e.length = length;
    e.pieceKind = piece;
    e.sequence = seq;
    e.elementKind = kind;
    e.scaleX = e.scaleY = 1000;
    return e;
}

}  // namespace

TEST(ElementTable, NewTablesOfEachKind) {
    struct Case {
        int type;
        std::vector<int> kinds;
        int layout;
    } cases[] = {
        {kTypeMultipleChoice, {0, 1, 2, 3, 4, 5, 6, 250, 251}, 1},
        {kTypeMatchingQuestion, {0, 1, 65, 2, 66, 3, 67, 4, 68, 5, 69, 6, 70, 7, 71, 8, 72, 9, 73, 10, 74, 250, 251}, 2},
        {kTypeEssay, {0, 250, 251}, 0},
        {kTypeTrueFalse, {0, 250, 251}, 0},
        {kTypeFigure, {0}, 0},
        {kTypeTestHeader, {0}, 0},
    };
    for (const Case& c : cases) {
        QWelementTable t;
        QWinitElementTable(t, c.type, 42, QWtableDefaults{});
        EXPECT_EQ(kinds(t), c.kinds) << c.type;
        EXPECT_EQ(t.count, c.kinds.size());
        EXPECT_EQ(t.itemType, c.type);
        EXPECT_EQ(t.layout, c.layout);
        EXPECT_EQ(t.chapterId, 42);
        EXPECT_EQ(t.answer, 0);
        for (int i = 0; i < t.count; ++i) {
            EXPECT_EQ(t.entries[i].sequence, i);
            EXPECT_EQ(t.entries[i].pieceKind, kPieceRichText);
            EXPECT_EQ(t.entries[i].scaleX, 1000);
            EXPECT_EQ(t.entries[i].scaleY, 1000);
        }
    }
}

TEST(ElementTable, DamagedDefaultsStillGiveAStorableTable) {
    QWelementTable t;
    QWinitElementTable(t, kTypeMultipleChoice, 1, QWtableDefaults{200, 1, 10, 2});
    EXPECT_EQ(t.count, kMaxElementEntries);
    EXPECT_EQ(t.entries[58].elementKind, kElementExplanation);
    QWinitElementTable(t, kTypeMatchingQuestion, 1, QWtableDefaults{6, 1, -4, 2});
    EXPECT_EQ(t.count, 3);
    QWinitElementTable(t, kTypeMatchingQuestion, 1, QWtableDefaults{6, 1, 1000, 2});
    EXPECT_LE(t.count, kMaxElementEntries);
    EXPECT_EQ(t.entries[t.count - 1].elementKind, kElementExplanation);
}

TEST(ElementTable, CodesHeaderAndEntriesBigEndian) {
    QWelementTable t;
    t.count = 1;
    t.itemType = 6;
    t.layout = 2;
    t.scramble = 3;
    t.answer = 0xFF;
    t.chapterId = 0x0102;
    t.entries[0] = entry(-5, kPiecePlainText, 0, 0);
    t.entries[0].alignment = 3;
    t.entries[0].offsetX = -2;
    std::vector<uint8_t> b(t.byteSize());
    QWencodeElementTable(t, b.data());
    const std::vector<uint8_t> expected = {1,    6,    2, 3, 0xFF, 0, 1, 2,    0xFF, 0xFF, 0xFF,
                                           0xFB, 4,    0, 0, 3,    0xFF, 0xFE, 0x03, 0xE8, 0x03, 0xE8};
    EXPECT_EQ(b, expected);
    QWelementTable back = QWdecodeElementTable(b.data());
    EXPECT_EQ(back.entries[0], t.entries[0]);
    EXPECT_EQ(back.chapterId, 0x0102);
    EXPECT_EQ(back.pieceBytes(), 5);
}

TEST(ElementTable, SixtyEntriesCountAsFiftyNine) {
    QWelementTable t;
    t.count = 60;
    EXPECT_EQ(t.entryCount(), 59);
    EXPECT_EQ(t.byteSize(), 8 + 59 * 14);
    EXPECT_EQ(QWelementTableSize(255), 8 + 59 * 14);
}

TEST(ElementTable, CheckRefusesATableOfAnotherRecord) {
    QWelementTable base;
    QWinitElementTable(base, kTypeEssay, 5, QWtableDefaults{});
    struct Case {
        const char* what;
        void (*spoil)(QWelementTable&);
        int count, chapter, type;
        bool ok;
    } cases[] = {
        {"sound", [](QWelementTable&) {}, 3, 5, kTypeEssay, true},
        {"count differs", [](QWelementTable&) {}, 4, 5, kTypeEssay, false},
        {"chapter differs", [](QWelementTable&) {}, 3, 6, kTypeEssay, false},
        {"type differs", [](QWelementTable&) {}, 3, 5, kTypeShortAnswer, false},
        {"byte 5 set", [](QWelementTable& t) { t.reserved5 = 1; }, 3, 5, kTypeEssay, false},
        {"figure says 8",
         [](QWelementTable& t) {
             t.itemType = 8;
             for (int i = 0; i < 3; ++i) t.entries[i].sequence = t.entries[i].elementKind = 0;
         },
         3, 5, kTypeFigure, true},
        // Elements a figure does not use are left out when it is built.
        {"figure of three elements", [](QWelementTable& t) { t.itemType = 9; }, 3, 5, kTypeFigure, true},
        {"8 is no question type here", [](QWelementTable& t) { t.itemType = 8; }, 3, 5, kTypeMatchingQuestion, false},
    };
    for (const Case& c : cases) {
        QWelementTable t = base;
        c.spoil(t);
        EXPECT_EQ(QWcheckElementTable(t, c.count, static_cast<int16_t>(c.chapter), c.type), c.ok) << c.what;
    }
}

TEST(ElementTable, CheckDropsEmptyPicturesAndTidiesKinds) {
    QWelementTable t;
    t.count = 6;
    t.itemType = kTypeMultipleChoice;
    t.entries[0] = entry(10, kPieceRichText, 0, 0);
    t.entries[1] = entry(0, kPieceGraphic, 1, 1);    // empty picture: dropped
    t.entries[2] = entry(0, kPieceMetafile, 2, 2);   // and the one after it
    t.entries[3] = entry(-3, 9, 3, 17);              // unknown piece kind, kind follows sequence
    t.entries[4] = entry(0, kPieceGraphic, 4, 250);  // the answer stays even when empty
    t.entries[5] = entry(0, kPieceRichText, 5, 251);
    ASSERT_TRUE(QWcheckElementTable(t, 6, 0, kTypeMultipleChoice));
    EXPECT_EQ(t.count, 4);
    EXPECT_EQ(kinds(t), (std::vector<int>{0, 3, 250, 251}));
    EXPECT_EQ(t.entries[1].pieceKind, kPiecePlainText);
    EXPECT_EQ(t.entries[1].length, -3);
}

// The check is the record's: a table of that record whose entries the type
// cannot use all is kept (the item is built without them), and a count of
// 60 is read as 59 entries.
TEST(ElementTable, CheckKeepsATableWhoseElementsTheTypeDoesNotUse) {
    QWelementTable t;
    QWinitElementTable(t, kTypeShortAnswer, 5, QWtableDefaults{});
    t.entries[1].elementKind = 7;
    EXPECT_TRUE(QWcheckElementTable(t, 3, 5, kTypeShortAnswer));
    EXPECT_EQ(kinds(t), (std::vector<int>{0, 7, 251}));
    QWelementTable sixty;
    QWinitElementTable(sixty, kTypeMultipleChoice, 5, QWtableDefaults{56, 1, 10, 2});
    sixty.count = 60;
    EXPECT_TRUE(QWcheckElementTable(sixty, 60, 5, kTypeMultipleChoice));
    EXPECT_EQ(sixty.entryCount(), 59);
}

TEST(ElementTable, TheUsedTableLeavesOutWhatTheTypeDoesNotUseAndCanBeWalked) {
    auto table = [](int type, std::vector<std::pair<int, int>> entries) {
        QWelementTable t;
        t.itemType = static_cast<uint8_t>(type);
        t.count = static_cast<uint8_t>(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            t.entries[i] = entry(static_cast<int32_t>(i), kPieceRichText, static_cast<uint8_t>(entries[i].first),
                                 static_cast<uint8_t>(entries[i].second));
        return t;
    };
    struct Case {
        const char* what;
        QWelementTable t;
        std::vector<std::pair<int, int>> used;  // (sequence, kind)
        std::vector<int> kept;
    } cases[] = {
        {"sound", table(kTypeShortAnswer, {{0, 0}, {1, 250}, {2, 251}}), {{0, 0}, {1, 250}, {2, 251}}, {0, 1, 2}},
        {"an answer of a choice's kind", table(kTypeShortAnswer, {{0, 0}, {1, 7}, {2, 251}}), {{0, 0}, {1, 251}},
         {0, 2}},
        {"a stem in two items, then a right item", table(kTypeEssay, {{0, 0}, {0, 0}, {1, 66}, {2, 250}}),
         {{0, 0}, {0, 0}, {1, 250}}, {0, 1, 3}},
        {"numbers that skip and repeat", table(kTypeMatchingQuestion, {{3, 0}, {3, 1}, {9, 65}, {9, 250}}),
         {{0, 0}, {1, 1}, {2, 65}, {3, 250}}, {0, 1, 2, 3}},
        {"a figure with an answer", table(kTypeFigure, {{0, 0}, {1, 250}}), {{0, 0}}, {0}},
    };
    for (const Case& c : cases) {
        std::vector<int> kept;
        const QWelementTable used = QWusedElementTable(c.t, c.t.itemType, &kept);
        std::vector<std::pair<int, int>> got;
        for (int i = 0; i < used.entryCount(); ++i) got.emplace_back(used.entries[i].sequence, used.entries[i].elementKind);
        EXPECT_EQ(got, c.used) << c.what;
        EXPECT_EQ(kept, c.kept) << c.what;
        for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(used.entries[i].length, kept[i]) << c.what;
        EXPECT_TRUE(QWvalidElementTable(used, c.t.itemType)) << c.what;
    }
}

TEST(ElementTable, RepairAppendsAMissingExplanation) {
    QWelementTable t;
    t.count = 2;
    t.entries[0] = entry(4, kPieceRichText, 0, 0);
    t.entries[1] = entry(0, kPieceRichText, 1, 250);
    EXPECT_TRUE(QWrepairElementTable(t, 7));
    EXPECT_EQ(t.count, 3);
    EXPECT_EQ(t.layout, 7);
    EXPECT_EQ(t.entries[2], entry(0, kPieceRichText, 2, 251));
    EXPECT_FALSE(QWrepairElementTable(t, 7));

    QWelementTable full;
    full.count = 59;
    EXPECT_FALSE(QWrepairElementTable(full, 1));
    EXPECT_EQ(full.count, 59);
}

TEST(ElementTable, LittleEndianTablesCodeFieldByField) {
    QWelementTable t;
    t.count = 1;
    t.itemType = kTypeTestHeader;
    t.chapterId = 0x0102;
    t.entries[0] = entry(-0x01020304, kPiecePlainText, 0, 0);
    t.entries[0].offsetX = 0x0506;
    std::vector<uint8_t> b(static_cast<size_t>(t.byteSize()));
    QWencodeElementTable(t, b.data(), QWtableOrder::kLittleEndian);
    const std::vector<uint8_t> expected = {1,    10,   0,    0,    0,    0,    0x02, 0x01, 0xFC, 0xFC, 0xFD,
                                           0xFE, 4,    0,    0,    0,    0x06, 0x05, 0xE8, 0x03, 0xE8, 0x03};
    EXPECT_EQ(b, expected);
    QWelementTable back = QWdecodeElementTable(b.data(), QWtableOrder::kLittleEndian);
    EXPECT_EQ(back.chapterId, t.chapterId);
    EXPECT_EQ(back.entries[0], t.entries[0]);
    // Read in the other order, the multi-byte fields come out swapped.
    EXPECT_EQ(QWdecodeElementTable(b.data()).chapterId, 0x0201);
}

TEST(ElementTable, OnlyTablesThatCanBeWalkedAreValid) {
    auto table = [](int type, std::vector<std::pair<int, int>> entries) {
        QWelementTable t;
        t.itemType = static_cast<uint8_t>(type);
        t.count = static_cast<uint8_t>(entries.size());
        for (size_t i = 0; i < entries.size() && i < kMaxElementEntries; ++i)
            t.entries[i] = entry(0, kPieceRichText, static_cast<uint8_t>(entries[i].first),
                                 static_cast<uint8_t>(entries[i].second));
        return t;
    };
    struct Case {
        const char* what;
        QWelementTable t;
        bool valid;
    } cases[] = {
        {"essay", table(kTypeEssay, {{0, 0}, {0, 0}, {1, 250}, {2, 251}}), true},
        {"empty", table(kTypeEssay, {}), true},
        {"first element not 0", table(kTypeEssay, {{1, 0}, {2, 250}}), false},
        {"index jumps by two", table(kTypeEssay, {{0, 0}, {2, 250}}), false},
        {"index falls back", table(kTypeEssay, {{0, 0}, {1, 250}, {0, 0}}), false},
        {"one element, two kinds", table(kTypeEssay, {{0, 0}, {1, 250}, {1, 251}}), false},
        {"a choice in an essay", table(kTypeEssay, {{0, 0}, {1, 1}}), false},
        {"choices", table(kTypeMultipleChoice, {{0, 0}, {1, 1}, {2, 63}, {3, 250}}), true},
        {"choice kind 64", table(kTypeMultipleChoice, {{0, 0}, {1, 64}}), false},
        {"right item in multiple choice", table(kTypeMultipleChoice, {{0, 0}, {1, 65}}), false},
        {"pairs", table(kTypeMatchingQuestion, {{0, 0}, {1, 1}, {2, 65}, {3, 127}, {4, 251}}), true},
        {"kind 128", table(kTypeMatchingQuestion, {{0, 0}, {1, 128}}), false},
        {"figure", table(kTypeFigure, {{0, 0}, {0, 0}}), true},
        {"figure with an answer", table(kTypeFigure, {{0, 0}, {1, 250}}), false},
        {"header", table(kTypeTestHeader, {{0, 0}}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(QWvalidElementTable(c.t, c.t.itemType), c.valid) << c.what;
    QWelementTable big = table(kTypeEssay, {});
    big.count = 60;
    EXPECT_FALSE(QWvalidElementTable(big, kTypeEssay));
    // A bank's check keeps them for the record; the table the item is built
    // from can be walked.
    QWelementTable jump = table(kTypeEssay, {{0, 0}, {2, 250}});
    EXPECT_TRUE(QWcheckElementTable(jump, 2, 0, kTypeEssay));
    EXPECT_TRUE(QWvalidElementTable(QWusedElementTable(jump, kTypeEssay, nullptr), kTypeEssay));
}
