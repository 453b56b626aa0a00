// The default tiling, the check of a stored placement, the tool bar's layout
// and its enabling, worked out without windows.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/QWwindowArrangement.h"

namespace {

// Expected values are written as left, top, width, height, which is not the field order of
// QWwindowRecord (top, left, height, width). The defaulted equality lets EXPECT_EQ compare two
// places, and the stream operator below prints them when a case fails.
struct Place {
    int left, top, width, height;
    bool operator==(const Place&) const = default;
};

// Copies by field name, so the differing order of the record's fields does no harm. The record's
// shown flag is dropped here and has to be checked apart.
Place placeOf(const QWwindowRecord& r) { return {r.left, r.top, r.width, r.height}; }

std::ostream& operator<<(std::ostream& os, const Place& p) {
    return os << p.left << "," << p.top << "," << p.width << "," << p.height;
}

TEST(WindowArrangement, DefaultTiles) {
    struct Case {
        int kind, width, height;
        bool toolBar, statusBar;
        Place expected;
    };
    // The tool bar takes 30 pixels and the status bar 26: 600 - 30 - 26 = 544, of which a half is
    // 272 and a quarter 136. With only the status bar, 601 leaves 575, split into 287 above and
    // 288 below. The quarters pass no remainder on: 603 without bars gives 150 each, so the answer
    // sheet header starts at 450 and ends at 600, three pixels short.
    const Case cases[] = {
        // 800 x 600 with both bars: H = 544.
        {kWindowTableOfContents, 800, 600, true, true, {0, 0, 400, 272}},
        {kWindowChapterGrid, 800, 600, true, true, {400, 0, 400, 272}},
        {kWindowQuestionEditor, 800, 600, true, true, {0, 272, 800, 272}},
        {kWindowFigureEditor, 800, 600, true, true, {0, 272, 800, 272}},
        {kWindowPageHeader1, 800, 600, true, true, {0, 0, 800, 136}},
        {kWindowPageHeader2, 800, 600, true, true, {0, 136, 800, 136}},
        {kWindowSectionHeader, 800, 600, true, true, {0, 272, 800, 136}},
        {kWindowAnswerSheetHeader, 800, 600, true, true, {0, 408, 800, 136}},
        // An odd width: the grid takes the odd pixel.
        {kWindowTableOfContents, 801, 600, true, true, {0, 0, 400, 272}},
        {kWindowChapterGrid, 801, 600, true, true, {400, 0, 401, 272}},
        // The options, one at a time; an odd height leaves the editors the odd pixel.
        {kWindowQuestionEditor, 800, 600, false, false, {0, 300, 800, 300}},
        {kWindowQuestionEditor, 800, 600, true, false, {0, 285, 800, 285}},
        {kWindowFigureEditor, 800, 601, false, true, {0, 287, 800, 288}},
        {kWindowAnswerSheetHeader, 800, 603, false, false, {0, 450, 800, 150}},
        // Kinds outside 0-7 have no tile.
        {8, 800, 600, true, true, {0, 0, 0, 0}},
        {-1, 800, 600, true, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const QWwindowRecord r = QWdefaultPlacement(c.kind, c.width, c.height, c.toolBar, c.statusBar);
        EXPECT_EQ(placeOf(r), c.expected) << "kind " << c.kind << " in " << c.width << " x " << c.height;
        // A default placement says only where a window would go; it does not mark the window as
        // shown, whatever its kind.
        EXPECT_EQ(r.shown, 0);
    }
}

// A placement fits when both sides are positive and at least one pixel lies inside the area. The
// edges are exclusive: left 800 is already outside, and left -100 with width 100 ends at 0, so
// nothing shows. In the last case -32768 + 32767 = -1, which also ends before the area.
TEST(WindowArrangement, AStoredPlacementFitsWhenItHasASizeAndShowsInTheClientArea) {
    struct Case {
        QWwindowRecord record;  // top, left, height, width
        bool fits;
    };
    // Takes the values in reading order and leaves their order in the record to QWrecordOf.
    // Brace-initializing a QWwindowRecord with the same numbers would swap left with top and width
    // with height.
    auto record = [](int left, int top, int width, int height) { return QWrecordOf(left, top, width, height); };
    const Case cases[] = {
        {record(0, 272, 800, 272), true},
        {record(-100, -50, 200, 100), true},  // partly above and left of the area
        {record(799, 599, 500, 500), true},   // one pixel inside
        {record(0, 0, 0, 272), false},        // no width
        {record(0, 0, 400, 0), false},        // no height
        {record(0, 0, -5, 100), false},
        {record(800, 0, 100, 100), false},    // right of the area
        {record(0, 600, 100, 100), false},    // below it
        {record(-100, 0, 100, 100), false},   // left of it
        {record(0, -100, 100, 100), false},   // above it
        {record(30000, 30000, 30000, 30000), false},
        {record(-32768, -32768, 32767, 32767), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QWplacementFits(c.record, 800, 600), c.fits) << placeOf(c.record);
}

// The size is cut first, then the position is held between 0 and the area less that size. A window
// at 700 with width 500 moves to 800 - 500 = 300; one 801 wide becomes 800 wide, which leaves 0 as
// its only possible left.
TEST(WindowArrangement, ASideLongerThanTheClientAreaIsCutToItAndTheWindowKeptInside) {
    struct Case {
        QWwindowRecord record;
        Place clamped;
    };
    auto record = [](int left, int top, int width, int height) { return QWrecordOf(left, top, width, height); };
    const Case cases[] = {
        {record(10, 20, 300, 200), {10, 20, 300, 200}},        // fits as it is
        {record(-100, -50, 800, 600), {0, 0, 800, 600}},  // as large as the area
        {record(10, 20, 801, 200), {0, 20, 800, 200}},
        {record(10, 20, 300, 601), {10, 0, 300, 600}},
        {record(0, 0, 32767, 32767), {0, 0, 800, 600}},
        // Saved on a larger screen: moved in from the edges it crosses.
        {record(700, 500, 500, 400), {300, 200, 500, 400}},
        {record(-40, 550, 300, 200), {0, 400, 300, 200}},
    };
    for (const Case& c : cases) EXPECT_EQ(placeOf(QWclampToArea(c.record, 800, 600)), c.clamped) << placeOf(c.record);
}

// Values beyond the 16-bit range stop at its ends instead of wrapping; wrapped, 40000 would turn
// into -25536 and 70000 into 4464.
TEST(WindowArrangement, RecordsKeepTheirValuesTo16Bits) {
    EXPECT_EQ(placeOf(QWrecordOf(40000, -40000, 70000, 5)), (Place{32767, -32768, 32767, 5}));
}

// The slots not given stay zero, and type 0 makes no button, so a short list can be tested without
// filler. The copy has no bound of its own: pairs must not outnumber kToolBarSlots. The lambda
// answers whether a bitmap exists, true for each string not listed as missing.
std::vector<QWtoolButtonPlace> layOut(std::vector<QWtoolBarSlot> pairs, std::set<int> missingBitmaps = {}) {
    QWtoolBarSlot all[kToolBarSlots] = {};
    for (size_t i = 0; i < pairs.size(); ++i) all[i] = pairs[i];
    return QWlayOutToolBar(all, [&](int bitmapString) { return missingBitmaps.count(bitmapString) == 0; });
}

std::vector<std::pair<int, int>> typesAndXs(const std::vector<QWtoolButtonPlace>& placed) {
    std::vector<std::pair<int, int>> out;
    for (const QWtoolButtonPlace& p : placed) out.emplace_back(p.type, p.x);
    return out;
}

TEST(ToolBarLayout, ButtonsStepBy26Or33AfterAGap) {
    using List = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        std::vector<QWtoolBarSlot> pairs;
        std::set<int> missing;
        List expected;
    };
    // A pair is a type and a gap flag. The first button stands at x = 2 and the next follows 26
    // further on, or 33 when the flag of the button before it is set: 2, 28, then 28 + 33 = 61. A
    // type without a button takes no room, and its flag adds no gap, as {0, 1} before type 11
    // shows. Eleven flagged pairs end at 2 + 10 * 33 = 332.
    const Case cases[] = {
        {"a gap and a type without a button", {{1, 0}, {2, 1}, {9, 0}, {3, 0}}, {}, List{{1, 2}, {2, 28}, {3, 61}}},
        {"type 0 and unknown types make none", {{0, 1}, {12, 0}, {255, 1}, {11, 0}}, {}, List{{11, 2}}},
        // A missing bitmap leaves its button out; the next moves left.
        {"a missing bitmap", {{1, 0}, {2, 0}, {3, 0}}, {988}, List{{1, 2}, {3, 28}}},
        {"every type", {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {10, 0}, {11, 0}}, {},
         List{{1, 2}, {2, 28}, {3, 54}, {4, 80}, {5, 106}, {6, 132}, {7, 158}, {8, 184}, {10, 210}, {11, 236}}},
        // Only the first 11 pairs count.
        {"the twelfth pair",
         {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {2, 1}, {3, 0}},
         {},
         List{{1, 2}, {1, 35}, {1, 68}, {1, 101}, {1, 134}, {1, 167}, {1, 200}, {1, 233}, {1, 266}, {1, 299},
              {2, 332}}},
    };
    for (const Case& c : cases) EXPECT_EQ(typesAndXs(layOut(c.pairs, c.missing)), c.expected) << c.name;
}

TEST(ToolBarLayout, EachTypeHasItsBitmapAndTooltip) {
    struct Case {
        int type, bitmap, tooltip;
    };
    const Case cases[] = {{1, 987, 976}, {2, 988, 977}, {3, 990, 980},  {4, 991, 979},  {5, 992, 981},
                          {6, 995, 984}, {7, 993, 982}, {8, 989, 978}, {10, 994, 983}, {11, 986, 985}};
    for (const Case& c : cases) {
        const QWtoolButtonInfo* info = QWtoolButtonFor(c.type);
        ASSERT_NE(info, nullptr) << c.type;
        EXPECT_EQ(info->bitmapString, c.bitmap) << c.type;
        EXPECT_EQ(info->tooltipString, c.tooltip) << c.type;
        // The index counts from string 986, so type 11 has index 0 and type 6 index 9. A single
        // known type with its bitmap present yields one button, which makes [0] valid.
        EXPECT_EQ(layOut({{static_cast<uint8_t>(c.type), 0}})[0].bitmapIndex, c.bitmap - 986) << c.type;
    }
    for (int type : {0, 9, 12, 200}) EXPECT_EQ(QWtoolButtonFor(type), nullptr) << type;
}

TEST(ToolBarLayout, EnablingFollowsWhatIsOpen) {
    QWtoolBarState none;
    QWtoolBarState emptyBank;
    emptyBank.bankOpen = true;
    // Each state copies an earlier one and sets one more flag, so a case shows what that flag
    // alone adds. The selected state copies test and not changed, which keeps button 7 apart from
    // button 5.
    QWtoolBarState bank = emptyBank;
    bank.bankHasQuestions = true;
    QWtoolBarState test = bank;
    test.testOpen = true;
    QWtoolBarState changed = test;
    changed.testChanged = true;
    QWtoolBarState selected = test;
    selected.testHasSelection = true;
    QWtoolBarState help;
    help.hasHelp = true;
    struct Case {
        const char* name;
        QWtoolBarState state;
        std::set<int> enabled;
    };
    const Case cases[] = {
        {"nothing open", none, {1, 2, 8}},
        {"an empty bank", emptyBank, {1, 2, 8, 10}},
        {"a bank with questions", bank, {1, 2, 3, 4, 8, 10}},
        {"a test", test, {1, 2, 3, 4, 6, 8, 10}},
        {"a changed test", changed, {1, 2, 3, 4, 5, 6, 8, 10}},
        {"a test with a selection", selected, {1, 2, 3, 4, 6, 7, 8, 10}},
        {"a help file", help, {1, 2, 8, 11}},
    };
    for (const Case& c : cases)
        for (int type = 0; type < 13; ++type)
            EXPECT_EQ(QWtoolButtonEnabled(type, c.state), c.enabled.count(type) == 1) << c.name << ", type " << type;
}

}  // namespace
