// The menus' command numbers generated from the menu sources name the
// entries the program numbers them with.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "resources/GkMenus.h"
#include "resources/GkRscArchiver.h"
#include "resources/QWmenuCommands.h"
#include "resources/QWprogramResources.h"

namespace {

// The resource file is read from the build tree, so it has to be built before this test runs.
const std::string kVrf = std::string(QW_BINARY_DIR) + "/app/QW630.vrf";

TEST(MenuCommands, EachNameFindsItsEntryInTheNumberedBar) {
    GkRscArchiver ar;
    ASSERT_TRUE(ar.open(GkArchiver::kRead, kVrf));
    std::unique_ptr<GkObject> m = ar.getResource("MainMenu");
    std::unique_ptr<GkObject> t = ar.getResource("TestMenu");
    // bar and test point into the objects that m and t own, so those two must outlive the lookups
    // below.
    auto* bar = gkCast<GkMenu>(m.get());
    auto* test = gkCast<GkMenu>(t.get());
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(test, nullptr);
    // Numbering comes before the lookups, which go by the numbers these calls give.
    QWnumberMainMenu(*bar);
    QWnumberTestMenu(*test);
    // The handler of the entry, or its text where it has none.
    auto entry = [&](int32_t command) -> std::string {
        // The main bar is tried before the Test menu, and items before popups in each, so the
        // first match decides. kCmdFileExit gives closeApp, its handler's name, while
        // kCmdEditPaste has no named handler and gives its text, ampersand and tab included.
        for (GkMenu* menu : {bar, test}) {
            if (GkMenuItem* item = menu->findItem(command))
                return item->callback().named() ? item->callback().methodName : item->text();
            if (GkPopupMenu* popup = menu->findPopup(command)) return popup->title();
        }
        return "(none)";
    };
    const std::pair<QWmenuCommand, const char*> cases[] = {
        {kCmdFileNewQuestionBank, "mFileNewQbank"},
        {kCmdFileExit, "closeApp"},
        {kCmdEditCantUndo, "Can't Undo\tCtrl+Z"},
        {kCmdEditPaste, "&Paste\tCtrl+V"},
        {kCmdEditQuestionLayout, "Question &Layout"},
        {kCmdEditQuestionLayoutGeneralLayout, "mEditGeneralLayout"},
        {kCmdChapterDeleteChapter, "mChapDelete"},
        {kCmdQuestionGoToQuestion, "mQuestGoToQnum"},
        {kCmdTestSectionHeader, "mTestSectionHeader"},
        {kCmdSelectionReorderQuestions, "mSelReorderQs"},
        {kCmdWindowEditQuestions, "mWindEditQs"},
    };
    for (const auto& [command, expected] : cases) EXPECT_EQ(entry(command), expected) << command;
}

}  // namespace
