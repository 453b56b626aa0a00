// The Edit menu of a question editor on a real X server: the menu's Undo
// and the keyboard's Ctrl+Z act on the item being typed in, whether the
// item got the focus from a click or from the editor opening.
#include <gtest/gtest.h>

#include <memory>

#include "tests/xdisplay/QWxSession.h"

namespace {

using qwtest::XProgramTest;

// Screen positions in the frame (1280x1024 at the top left) of a bank's
// question editor opened by Window > Edit Questions.
constexpr int kToolBarY = 608;
constexpr int kSaveButtonX = 70;
constexpr int kFirstLineX = 60, kFirstLineY = 635;

class EditMenuOnX : public XProgramTest {
protected:
    // One bank made for every test, copied for each.
    static void SetUpTestSuite() {
        made_ = std::make_unique<qwtest::TempDir>();
        qwtest::filledBank(made_->file("bank"), 1, 3, 5);
    }
    static void TearDownTestSuite() { made_.reset(); }

    void SetUp() override {
        XProgramTest::SetUp();
        if (HasFatalFailure()) return;
        bank_ = dir_.file("bank");
        qwtest::copyBank(made_->file("bank"), bank_);
        ASSERT_NO_FATAL_FAILURE(startProgram({bank_ + ".1"}));
        // Window > Edit Questions: question 1, the caret in its first item.
        x_.keys({"alt+w", "q"});
    }

    std::string storedQuestion() {
        x_.click(kSaveButtonX, kToolBarY);
        x_.endProgram();
        return qwtest::runQwtool({"question", "text", bank_, "1", "1"}).out;
    }

    static std::unique_ptr<qwtest::TempDir> made_;
    std::string bank_;
};

std::unique_ptr<qwtest::TempDir> EditMenuOnX::made_;

TEST_F(EditMenuOnX, EditUndoFromTheMenuTakesBackTheTyping) {
    x_.click(kFirstLineX, kFirstLineY);
    x_.type("Zebra");
    // The menu opened by its accelerator, its first item (Undo Typing) chosen.
    x_.keys({"alt+e", "Return"});
    x_.type("Quagga");
    const std::string text = storedQuestion();
    EXPECT_NE(text.find("Quagga"), std::string::npos) << text;
    EXPECT_EQ(text.find("Zebra"), std::string::npos) << text;
}

TEST_F(EditMenuOnX, CtrlZWorksInTheItemTheEditorOpenedOn) {
    // No click: the item has the focus the editor gave it.
    x_.type("Zebra");
    x_.keys({"ctrl+z"});
    x_.type("Quagga");
    const std::string text = storedQuestion();
    EXPECT_NE(text.find("Quagga"), std::string::npos) << text;
    EXPECT_EQ(text.find("Zebra"), std::string::npos) << text;
}

}  // namespace
