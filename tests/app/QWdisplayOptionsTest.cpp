// Display Options inside the program: the swatch beside the colour button,
// and the bank's header written once after a change and not at all
// without one.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/QWAppView.h"
#include "app/editDisplayOptionsDlg.h"
#include "bank/QWqBank.h"
#include "dialogs/QWcolorPicker.h"
#include "platform/gui/GkLive.h"
#include "system/QWsysFile.h"
#include "resources/GkButtons.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwsys::fileFaults::Op;

// Drives the Display Options dialog of a live app view and counts the file writes made meanwhile.
// Each test opens the view on a freshly filled bank and passes writesOf a callback that presses
// the dialog's buttons. When the callback presses the colour button, the picker opens as a second
// modal window and comes back through the same hook, which answers it before the callback goes on.
// The tests then compare the returned write count, the bank's header and the visible bars with
// what was pressed.
class DisplayOptions : public ::testing::Test {
protected:
    void SetUp() override {
        bank_ = dir_.file("display");
        ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank_, "Display"}).exitCode, 0);
        ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank_, "--chapters", "1", "--questions", "2"}).exitCode, 0);
    }

    // Runs the dialog; act drives it, pick answers the colour picker with
    // that colour (0x00BBGGRR).  The writes made while it ran.
    int writesOf(QWAppView& app, uint32_t pick, const std::function<void(editDisplayOptionsDlg&)>& act) {
        // The hook can run nested: first for the options dialog, then for the picker opened from
        // inside act. The picker is therefore tested for first, and any other window must be the
        // options dialog.
        qwapptest::ModalHook hook([&](GkWindow* w) {
            if (auto* picker = dynamic_cast<QWcolorPicker*>(w)) {
                // A colour that is not in the table clicks no swatch, so OK then confirms whatever
                // the picker already had selected.
                for (int k = 0; k < 24; ++k)
                    if (QWcolorTable[static_cast<size_t>(k)] == pick) {
                        const GkRectangle& r = picker->swatch(k);
                        picker->mouseDown(GkPoint{static_cast<int16_t>(r.left + 2), static_cast<int16_t>(r.top + 2)}, 0);
                    }
                gk::click(*picker->okButton());
                return;
            }
            auto* d = dynamic_cast<editDisplayOptionsDlg*>(w);
            ASSERT_NE(d, nullptr);
            act(*d);
            // A callback that presses neither OK nor Cancel, as in the swatch test, leaves the
            // dialog modal; ending it here lets mEditDisplayOptions return.
            if (GkNotifier::notifier().inModal(d)) d->endModal(0);
        });
        // Reset right before the command, so writes from creating the view or from an earlier run
        // are not counted.
        qwsys::fileFaults::reset();
        app.mEditDisplayOptions(nullptr);
        return qwsys::fileFaults::callCount(Op::Write);
    }

    // The name must belong to a child that casts to GkButton, check boxes included, because the
    // result is dereferenced at once.
    static void click(GkDialog& d, const char* name) { gk::click(*gkCast<GkButton>(d.findChildByName(name))); }

    qwtest::TempDir dir_;
    qwapptest::ResourceFile file_;
    qwtest::MessageRecorder messages_;
    qwapptest::ManualClock clock_;
    std::string bank_;
};

TEST_F(DisplayOptions, TheSwatchStandsRightOfTheColourButton) {
    QWAppView app((bank_ + ".1").c_str());
    ASSERT_TRUE(app.constructed());
    gk::show(app);
    GkRectangle button, swatch;
    writesOf(app, 0, [&](editDisplayOptionsDlg& d) {
        button = gk::frame(*d.findChildByName("chapHiliteButton"));
        swatch = d.swatch();
    });
    EXPECT_EQ(swatch.left, button.right + 2);
    EXPECT_EQ(swatch.top, button.top);
    // Integer division: a button 75 wide would call for a swatch 37 wide.
    EXPECT_EQ(swatch.width(), button.width() / 2);
    EXPECT_EQ(swatch.height(), button.height());
}

TEST_F(DisplayOptions, OneHeaderWriteAfterAChangeNoneWithout) {
    QWAppView app((bank_ + ".1").c_str());
    ASSERT_TRUE(app.constructed());
    gk::show(app);
    qwsys::fileFaults::reset();
    ASSERT_TRUE(app.bank().writeHeader());
    // One header may take several write calls, so the cost is measured here and later compared
    // with, instead of assuming 1.
    const int oneHeader = qwsys::fileFaults::callCount(Op::Write);
    ASSERT_GT(oneHeader, 0);
    const uint32_t highlight = static_cast<uint32_t>(app.bank().header().highlightColor);

    // The colour already set, OK: nothing to write.
    EXPECT_EQ(writesOf(app, highlight, [](editDisplayOptionsDlg& d) {
                  click(d, "chapHiliteButton");
                  click(d, "okButton");
              }),
              0);
    // Changes, then Cancel: nothing written, nothing kept.
    EXPECT_EQ(writesOf(app, 0xC0C0C0, [](editDisplayOptionsDlg& d) {
                  click(d, "chapHiliteButton");
                  click(d, "showToolBarCkBox");
                  click(d, "cancelButton");
              }),
              0);
    EXPECT_EQ(static_cast<uint32_t>(app.bank().header().highlightColor), highlight);
    EXPECT_EQ(app.bank().header().showToolBar, 1);
    // Colour and both bars at once: one header write.
    uint32_t chosen = 0;
    EXPECT_EQ(writesOf(app, 0xC0C0C0, [&](editDisplayOptionsDlg& d) {
                  click(d, "chapHiliteButton");
                  // Read inside the callback, while the dialog is still open and before OK is
                  // pressed.
                  chosen = d.color();
                  click(d, "showToolBarCkBox");
                  click(d, "showStatusBarCkBox");
                  click(d, "okButton");
              }),
              oneHeader);
    EXPECT_EQ(chosen, 0xC0C0C0u);
    EXPECT_EQ(app.bank().header().highlightColor, 0xC0C0C0);
    EXPECT_EQ(app.bank().header().showToolBar, 0);
    EXPECT_EQ(app.bank().header().showStatusBar, 0);
    EXPECT_FALSE(gk::visible(*app.toolBar()));
    EXPECT_FALSE(gk::visible(*app.statusBar()));
}

}  // namespace
