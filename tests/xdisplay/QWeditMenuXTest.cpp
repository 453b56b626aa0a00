// The Edit menu of a question editor on a real X server: the menu's Undo,
// Cut, Copy and Paste and the keyboard's Ctrl+Z act on the item being typed
// in, whether the item got the focus from a click or from the editor
// opening, and whether the menu is worked with the keys or the mouse.
#include <gtest/gtest.h>

#include <memory>

#include "tests/xdisplay/QWxSession.h"

namespace {

using qwtest::XProgramTest;

// Screen positions in the frame (1280x1024 at the top left) of a bank's
// question editor opened by Window > Edit Questions.
constexpr int kToolBarTop = 608;
constexpr int kSaveButtonLeft = 70;
constexpr int kFirstLineX = 60, kFirstLineY = 635;
// The frame's Edit menu: its title, and its Copy and Paste items once open.
constexpr int kEditMenuX = 52, kMenuBarY = 28;
constexpr int kEditItemX = 84, kCopyItemY = 90, kPasteItemY = 110;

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
        x_.click(kSaveButtonLeft, kToolBarTop);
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

// Cut by the menu's keys, Paste and Copy by the mouse, Paste by the keys:
// each acts on the selection in the item being typed in.
TEST_F(EditMenuOnX, CutCopyAndPasteFromTheMenuActOnTheItemsSelection) {
    auto chooseWithTheMouse = [&](int itemY) {
        x_.click(kEditMenuX, kMenuBarY);
        x_.click(kEditItemX, itemY);
    };
    x_.click(kFirstLineX, kFirstLineY);
    x_.keys({"End"});
    x_.type(" Zebra Quagga");
    x_.repeatKey("shift+Left", 6);
    x_.keys({"alt+e", "t"});  // Cut: "Quagga" goes to the clipboard
    x_.type("X");
    chooseWithTheMouse(kPasteItemY);
    x_.repeatKey("shift+Left", 6);
    chooseWithTheMouse(kCopyItemY);
    x_.keys({"Right", "alt+e", "p"});
    const std::string text = storedQuestion();
    EXPECT_NE(text.find("Zebra XQuaggaQuagga"), std::string::npos) << text;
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
