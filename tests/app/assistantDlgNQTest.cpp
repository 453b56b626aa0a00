// The bank window's font step when the font chooser gives no size: the size
// is measured as the screen makes the font, so the size the layout of the
// bank the window made held stays, and a layout that held none gets the
// screen's.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/QWAppView.h"
#include "app/QWassistant.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkFileSelect.h"
#include "platform/gui/GkFont.h"
#include "platform/gui/GkFontSelect.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"
#include "tests/support/QWbankEdits.h"

namespace {

using qwapptest::ModalHook;

class BankWindowFont : public ::testing::Test {
protected:
    void SetUp() override {
        bank_ = dir_.file("b");
        ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank_, "B"}).exitCode, 0);
        app_ = std::make_unique<QWAppView>(nullptr);
        gk::show(*app_);
        GkNotifier::notifier().dispatchPending();
        ASSERT_TRUE(app_->openBank(bank_ + ".1"));
    }

    void TearDown() override {
        GkFontSelect::setResponder(nullptr);
        GkFileSelect::setResponder(nullptr);
        if (app_) app_->closeApp(nullptr);
        GkNotifier::notifier().dispatchPending();
        app_.reset();
    }

    static void click(const char* name) {
        auto* button = gkCast<GkPushButton>(gk::findWindow(name));
        ASSERT_NE(button, nullptr) << name;
        gk::click(*button);
        GkNotifier::notifier().dispatchPending();
    }

    // The bank window makes the bank made and goes to its font step, with
    // the size the layout holds, whose button gets the chooser's answer: the
    // face alone.
    void chooseFaceAlone(const std::string& made, int held, const std::string& face) {
        GkFileSelect::setResponder([made](const GkFileRequest&, std::string& path) {
            path = made + ".1";
            return true;
        });
        GkFontSelect::setResponder([face](GkFont& font, int) {
            font = GkFont(face, 0, font.style());
            return true;
        });
        ModalHook hook([this, held](GkWindow* w) {
            ASSERT_NE(dynamic_cast<assistantDlgNQ*>(w), nullptr);
            GkWindow* title = gk::findWindow("QbankNameEL");
            ASSERT_NE(title, nullptr);
            gk::setText(*title, "Economics");
            click("NextBtn");
            click("GenericPB");
            click("NextBtn");
            ASSERT_EQ(static_cast<assistantDlgNQ*>(w)->currentStep(), 2);
            QWeditLayout(app_->bank(), [&](QWlayoutRecord& l) { l.questionFontSize = static_cast<int16_t>(held); });
            click("GenericPB");
            click("cancelButton");
        });
        EXPECT_TRUE(app_->runAssistant(QWAppView::kAssistantBankWindow));
    }

    qwtest::TempDir dir_;
    std::string bank_;
    qwapptest::ResourceFile file_;
    qwapptest::ManualClock clock_;
    std::unique_ptr<QWAppView> app_;
};

TEST_F(BankWindowFont, AChooserWithoutASizeKeepsTheMeasuredSize) {
    struct Case {
        int held;      // the layout's size before
        int expected;  // after the face alone was chosen
    } cases[] = {{0, 12}, {8, 8}, {10, 10}, {11, 11}, {13, 13}, {36, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        const std::string made = dir_.file("made" + std::to_string(c.held));
        chooseFaceAlone(made, c.held, "Courier");
        ASSERT_EQ(app_->bank().dataPath(), made + ".1");
        EXPECT_EQ(app_->bank().header().layout.questionFont.view(), "Courier");
        EXPECT_EQ(app_->bank().header().layout.questionFontSize, c.expected);
    }
    // Written into the bank as measured.
    ASSERT_TRUE(app_->closeTestAndBank(QWAppView::AfterClose::kNothing));
    const qwtest::ProcessResult r = qwtest::runQwtool({"bank", "header", dir_.file("made36")});
    EXPECT_TRUE(qwtest::hasLine(r.out, "516 questionFontSize 36")) << r.out;
}

}  // namespace
