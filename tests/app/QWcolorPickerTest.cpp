/*
 * Drives the modal colour picker with simulated clicks and checks both its answer and the colour
 * it hands back. The hook set up in pick must exist before pickColor runs, as it does the clicking
 * and presses the closing button. The starting 7 in result shows whether anything was written.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "dialogs/QWcolorPicker.h"
#include "tests/app/QWappTestSupport.h"

namespace {

// Runs the picker with clicks at the points, then OK or Cancel.
bool pick(uint32_t inUse, uint32_t& result, std::vector<GkPoint> clicks, bool ok,
          const std::function<void(QWcolorPicker&)>& check = {}) {
    qwapptest::ModalHook hook([&](GkWindow* w) {
        auto* p = dynamic_cast<QWcolorPicker*>(w);
        ASSERT_NE(p, nullptr);
        for (GkPoint pt : clicks) p->mouseDown(pt, 0);
        if (check) check(*p);
        gk::click(ok ? *p->okButton() : *p->cancelButton());
    });
    return pickColor(nullptr, &inUse, &result, "Select Color");
}

// Swatches are 40 wide, 46 apart, six to a row, the first at 6: k = 20 is column 2, row 3, so
// (118, 164).
GkPoint centre(int k) {
    return {(k % 6) * 46 + 26, (k / 6) * 46 + 26};
}

TEST(ColorPicker, TableAndSwatches) {
    EXPECT_EQ(QWcolorTable[0], 0xFFFFFFu);
    EXPECT_EQ(QWcolorTable[20], 0x0000FFu);   // red
    EXPECT_EQ(QWcolorTable[14], 0xFF0000u);   // blue
    EXPECT_EQ(QWcolorTable[22], 0x648080u);   // 128, 128, 100
    QWcolorPicker p(nullptr, 0, "Select Color");
    EXPECT_EQ(p.swatch(23), GkRectangle::fromSize(236, 144, 40, 40));
}

TEST(ColorPicker, ChoosingAnotherColour) {
    uint32_t result = 7;
    EXPECT_TRUE(pick(0xFFFFFF, result, {centre(20)}, true));
    EXPECT_EQ(result, 0x0000FFu);
}

TEST(ColorPicker, SameColourOrCancelLeavesTheResult) {
    uint32_t result = 7;
    // Swatch 20 is already the colour in use, so even OK returns false.
    EXPECT_FALSE(pick(0x0000FF, result, {centre(20)}, true));
    EXPECT_EQ(result, 7u);
    EXPECT_FALSE(pick(0xFFFFFF, result, {centre(3)}, false));
    EXPECT_EQ(result, 7u);
}

TEST(ColorPicker, GapsAndUnknownColours) {
    uint32_t result = 7;
    // x = 48 lies between swatches ending at 46 and starting at 52.
    EXPECT_FALSE(pick(0x123456, result, {{48, 20}, {20, 48}, {300, 300}}, true, [](QWcolorPicker& p) {
        EXPECT_EQ(p.current(), 0x123456u);  // not one of the 24: nothing marked
    }));
    EXPECT_EQ(result, 7u);
}

}  // namespace
