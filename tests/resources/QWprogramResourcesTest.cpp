/*
 * Holds the built resource file to what the program expects of it. Two tests run qwtool's
 * check-layouts command against a list of required resources and controls, first the real list and
 * then one with mistakes in it. The other two open the file with GkRscArchiver, cast the stored
 * menus to GkMenu and check them by place and, once QWnumberMainMenu and QWnumberTestMenu have
 * run, by command number. Inserting or removing a menu entry can shift both, so such an edit shows
 * up here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "resources/GkMenus.h"
#include "resources/GkRscArchiver.h"
#include "resources/QWprogramResources.h"
#include "tests/support/QWtestSupport.h"

namespace {

const std::string kVrf = std::string(QW_BINARY_DIR) + "/app/QW630.vrf";
const std::string kList = std::string(QW_SOURCE_DIR) + "/resources/layouts/requiredControls.list";

TEST(ProgramResources, EveryLayoutHoldsTheControlsItsDialogLooksUp) {
    auto r = qwtest::runQwtool({"check-layouts", kVrf, kList});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ProgramResources, TheCheckNamesWhatIsMissing) {
    qwtest::TempDir dir;
    // The first and third lines are met and the other four are not. The third asks for a
    // GkEditLine where the layout has a QWEditLine, which passes, while the fourth asks for a
    // GkCheckBox under the same name and fails.
    qwtest::writeFile(dir.file("list"),
                      "resource MainMenu GkMenu\n"
                      "resource NoSuchPicture GkBitMap\n"
                      "control goToQnumDlog qNumEditLine GkEditLine\n"
                      "control goToQnumDlog qNumEditLine GkCheckBox\n"
                      "control goToQnumDlog missingButton GkPushButton\n"
                      "control noSuchDlog okButton GkPushButton\n");
    auto r = qwtest::runQwtool({"check-layouts", kVrf, dir.file("list")});
    EXPECT_EQ(r.exitCode, 1);
    // One run must report the four failures together, so the check may not stop at the first.
    EXPECT_NE(r.err.find("NoSuchPicture"), std::string::npos);
    EXPECT_NE(r.err.find("is a QWEditLine, not a GkCheckBox"), std::string::npos);
    EXPECT_NE(r.err.find("missingButton"), std::string::npos);
    EXPECT_NE(r.err.find("noSuchDlog"), std::string::npos);
    EXPECT_EQ(r.err.find(":3:"), std::string::npos);
}

// The places that the program's menu code relies on.
TEST(ProgramResources, MenuBarPlaces) {
    GkRscArchiver ar;
    ASSERT_TRUE(ar.open(GkArchiver::kRead, kVrf));
    // bar and the popups taken from it are plain pointers into this object, so o must stay alive
    // for the whole test.
    std::unique_ptr<GkObject> o = ar.getResource("MainMenu");
    auto* bar = gkCast<GkMenu>(o.get());
    ASSERT_NE(bar, nullptr);
    const char* titles[] = {"&File", "&Edit", "&Chapter", "&Question", "T&able", "&Window", "&Help"};
    ASSERT_EQ(bar->entryCount(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(bar->popup(i)->title(), titles[i]);

    // Places count from 0 and commands from 1, so place 19 here is command 20 in the test below,
    // and place 13 is command 14.
    GkPopupMenu* file = bar->popup(0);
    ASSERT_EQ(file->entryCount(), 20u);
    EXPECT_EQ(file->item(0)->accelerator(), GkMenuItem::kCtrl + 'N');
    EXPECT_EQ(file->item(1)->accelerator(), GkMenuItem::kCtrl + 'O');
    EXPECT_EQ(file->item(19)->callback().methodName, "closeApp");
    EXPECT_EQ(file->item(13)->callback().methodName, "mFilePrintTest");

    GkPopupMenu* edit = bar->popup(1);
    EXPECT_EQ(edit->item(4)->accelerator(), GkMenuItem::kCtrl + 'V');  // Paste, command 105
    EXPECT_EQ(edit->item(6)->accelerator(), GkMenuItem::kCtrl + 'A');  // Select All, 107

    GkPopupMenu* question = bar->popup(3);
    ASSERT_EQ(question->entryCount(), 24u);
    EXPECT_NE(question->popup(7), nullptr);   // choice columns
    EXPECT_NE(question->popup(9), nullptr);   // matching layouts
    EXPECT_EQ(question->popup(9)->entryCount(), 8u);
    EXPECT_NE(question->popup(11), nullptr);  // font
    EXPECT_EQ(question->popup(11)->entryCount(), 2u);
    EXPECT_EQ(question->popup(12)->entryCount(), 9u);  // sizes, larger, smaller
    GkPopupMenu* style = question->popup(13);
    ASSERT_NE(style, nullptr);
    ASSERT_EQ(style->entryCount(), 12u);
    // The tag of a style entry is its place. Where item() is null the entry is a submenu and the
    // tag comes from popup(). Place 8 is read but not compared.
    for (size_t i = 0; i < 12; ++i) {
        int32_t tag = style->item(i) ? style->item(i)->tag() : style->popup(i)->tag();
        if (i != 8) {
            EXPECT_EQ(tag, static_cast<int32_t>(i));
        }
    }
    EXPECT_EQ(style->popup(3)->entryCount(), 6u);
    EXPECT_NE(question->popup(14), nullptr);  // alignment
    EXPECT_EQ(question->item(22)->accelerator(), GkMenuItem::kCtrl + 'G');
    EXPECT_EQ(question->item(23)->accelerator(), GkMenuItem::kCtrl + 'D');

    GkPopupMenu* help = bar->popup(6);
    EXPECT_EQ(help->item(0)->accelerator(), 112);  // F1
    EXPECT_EQ(help->item(3)->callback().methodName, "mHelpAssistant");
    ASSERT_NE(help->popup(5), nullptr);
    // Commands 807 and 809 both call mHelpWeb, so the method name alone does not tell these
    // entries apart; their tags do.
    for (int t = 0; t < 3; ++t) EXPECT_EQ(help->popup(5)->item(static_cast<size_t>(t))->tag(), t);

    std::unique_ptr<GkObject> t = ar.getResource("TestMenu");
    auto* test = gkCast<GkMenu>(t.get());
    ASSERT_NE(test, nullptr);
    ASSERT_EQ(test->entryCount(), 2u);
    EXPECT_EQ(test->popup(0)->entryCount(), 11u);
    EXPECT_EQ(test->popup(1)->entryCount(), 8u);
    EXPECT_NE(test->popup(1)->popup(7), nullptr);
}

// Every command the program addresses by number, in the menus as the
// program numbers them: the handler (or, without one, the caption) of each
// numbered entry.
TEST(ProgramResources, CommandNumbersByPlaceInTheFullBar) {
    GkRscArchiver ar;
    ASSERT_TRUE(ar.open(GkArchiver::kRead, kVrf));
    std::unique_ptr<GkObject> m = ar.getResource("MainMenu");
    std::unique_ptr<GkObject> t = ar.getResource("TestMenu");
    auto* bar = gkCast<GkMenu>(m.get());
    auto* test = gkCast<GkMenu>(t.get());
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(test, nullptr);
    // The lookups by number below need these calls first. The bar's fifth menu, Table, starts at
    // 601, because the 400s and 500s belong to the two popups of TestMenu.
    QWnumberMainMenu(*bar);
    QWnumberTestMenu(*test);
    // Tries the full bar before the test menu and, in each, items before submenus. An item gives
    // its method name, or its caption when it has none, as 101 does; a submenu gives the method of
    // its open callback.
    auto named = [&](int32_t command) -> std::string {
        for (GkMenu* menu : {bar, test}) {
            if (GkMenuItem* item = menu->findItem(command))
                return item->callback().named() ? item->callback().methodName : item->text();
            if (GkPopupMenu* popup = menu->findPopup(command)) return popup->openCallback().methodName;
        }
        return "(none)";
    };
    // Submenu entries use up numbers before the next place in the outer menu. In the Question menu
    // place 9 is 316, its eight entries take 317 to 324, place 10 is 325 and place 11, the font
    // submenu, is 326. Style, place 13, is 339; its 12 entries and the 6 nested ones run to 357,
    // so alignment at place 14 is 358. Adding an entry to a submenu therefore moves the later
    // numbers in that menu.
    const std::pair<int32_t, const char*> commands[] = {
        {1, "mFileNewQbank"}, {2, "mFileOpenQbank"}, {3, "mFileCloseQbank"}, {5, "mFileImportText"},
        {7, "mFileNewTest"}, {8, "mFileNewTestClone"}, {9, "mFileOpenTest"}, {10, "mFileCloseTest"},
        {11, "mFileSaveTest"}, {13, "mFilePageSetup"}, {14, "mFilePrintTest"}, {15, "mFileTestToDisk"},
        {16, "mFileTestToWebCT"}, {18, "mFilePrintQbank"}, {20, "closeApp"},
        {101, "Can't Undo\tCtrl+Z"}, {103, "Cu&t\tCtrl+X"}, {104, "&Copy\tCtrl+C"}, {105, "&Paste\tCtrl+V"},
        {106, "Cle&ar"}, {107, "Select &All\tCtrl+A"}, {109, "mEditQlayoutSelected"}, {110, "mEditGeneralLayout"},
        {111, "mEditTFLayout"}, {112, "mEditMCLayout"}, {113, "mEditMAIDLayout"}, {114, "mEditMALayout"},
        {116, "mEditKeyWord"}, {117, "mEditDifficulty"}, {118, "mEditEditQbank"}, {119, "mEditDisplayOptions"},
        {201, "mChapNext"}, {202, "mChapPrev"}, {204, "mChapNew"}, {205, "mChapModify"}, {206, "mChapImport"},
        {208, "mChapDelete"}, {210, "mChapRenumberQs"},
        {308, "mQuestMCcplSelected"}, {316, "mQuestMAlayoutSelected"}, {324, "mQuestMAcustomize"},
        {326, "mQuestFontSelected"}, {329, "mQuestSizeSelected"}, {339, "mQuestStyleSelected"},
        {358, "mQuestAlignSelected"}, {367, "mQuestScaleGraphic"}, {370, "mQuestGoToQnum"},
        {401, "mTestCreateSection"}, {402, "mTestAutoCreateSectionByType"}, {403, "mTestModifySection"},
        {404, "mTestDeleteSection"}, {405, "mTestMoveSection"}, {407, "mTestPageHeader1"},
        {408, "mTestPageHeader2"}, {409, "mTestSectionHeader"}, {410, "mTestStuAnsSheetHeader"},
        {501, "mSelSelectQuests"}, {503, "mSelSelectQuests"}, {504, "mSelDisplayedQ"}, {505, "mSelAutoSelectQs"},
        {507, "mSelReorderQs"}, {509, "mSelUnselectQuestions"}, {512, "mSelUnselectQuestions"},
        {601, "mTableInsertTable"}, {603, "mTableIndents"}, {605, "mTableInsertRow"}, {606, "mTableDeleteRow"},
        {608, "mTableInsertCol"}, {609, "mTableDeleteCol"}, {611, "mTableColAlignSelected"},
        {612, "mTableAlignCol"}, {615, "mTableAlignCol"}, {616, "mTableColFormat"}, {617, "mTableShowBorders"},
        {701, "mWindEditQs"}, {702, "mWindEditFigures"}, {703, "mWindSelectQs"}, {704, "mWindTOC"},
        {706, "mWindTile"}, {707, "mWindSaveWinArrange"}, {709, "cascade"}, {710, "tile"}, {711, "arrange"},
        {801, "mHelpContents"}, {802, "mHelpKeywords"}, {803, "mHelpSearch"}, {804, "mHelpAssistant"},
        {807, "mHelpWeb"}, {809, "mHelpWeb"}, {811, "mWindAbout"},
    };
    for (const auto& [command, name] : commands) EXPECT_EQ(named(command), name) << "command " << command;
    // Each menu ends where its numbers end.
    EXPECT_EQ(named(21), "(none)");
    // 119, 210 and 711 are the last commands listed for their menus, so these numbers are each one
    // past the end.
    EXPECT_EQ(named(120), "(none)");
    EXPECT_EQ(named(211), "(none)");
    EXPECT_EQ(named(712), "(none)");
}

}  // namespace
