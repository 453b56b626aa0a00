/*
 * Starts the application view against good and bad resource files and checks what a user would
 * meet: menus, splash, help, web pages, the default font and the clipboard. Some tests build the
 * view themselves, the others get it already running from a fixture. Messages are recorded instead
 * of answered by hand, and a dialog is handled by a hook that must be set before the menu item is
 * chosen. Splash time passes by advancing a manual clock. The engine's globals and the clipboard
 * belong to the whole process, so the tests read them directly once the view has set them up.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/QWAppView.h"
#include "app/QWfontSubstitution.h"
#include "app/QWhelpWindow.h"
#include "app/QWprogramImages.h"
#include "bank/QWqBank.h"
#include "content/QWclipboard.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkClipboard.h"
#include "platform/gui/GkLive.h"
#include "resources/GkBitMap.h"
#include "resources/GkClass.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "resources/GkMenus.h"
#include "resources/GkViews.h"
#include "resources/QWEditLine.h"
#include "dialogs/QWaboutBox.h"
#include "resources/QWstringIds.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/display/vlTextInsert.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"
#include "tests/support/QWbankEdits.h"

namespace {

using qwapptest::ModalHook;
using qwapptest::ResourceFile;

// The temporary directory is new, so the path names a file that does not exist. The view can still
// be asked about itself after the failed start, and the failure is reported once, not again by a
// later step.
TEST(AppView, MissingResourceFileShows198AndDoesNotStart) {
    qwtest::TempDir dir;
    ResourceFile file(dir.file("QW630.vrf"));
    qwtest::MessageRecorder messages;
    QWAppView app(nullptr);
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgResourceFileMissing});
    EXPECT_EQ(app.menuBar(), nullptr);
    EXPECT_FALSE(app.constructed());
}

// Here the file exists and can be read, but its content yields no menu. The start must fail on the
// content just as it does on a missing file.
TEST(AppView, FileWithoutTheMenuIsRefusedTheSameWay) {
    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("QW630.vrf"), "Resource GkBlockFile\nthis is not one");
    ResourceFile file(dir.file("QW630.vrf"));
    qwtest::MessageRecorder messages;
    QWAppView app(nullptr);
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgResourceFileMissing});
    EXPECT_FALSE(app.constructed());
}

// Members are built in the order they stand, so the resource path, the recorder and the manual
// clock are in place when the view's constructor runs. They are destroyed in reverse, which ends
// the view while the clock is still manual. Moving app_ up would start it without them.
class StartedApp : public ::testing::Test {
protected:
    ResourceFile file_;
    qwtest::MessageRecorder messages_;
    qwapptest::ManualClock clock_;
    std::unique_ptr<QWAppView> app_ = std::make_unique<QWAppView>(nullptr);
};

TEST_F(StartedApp, StartsWithItsMenusBitmapsAndEngine) {
    ASSERT_TRUE(app_->constructed());
    EXPECT_TRUE(messages_.ids().empty());
    GkMenu* bar = app_->menuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->entryCount(), 7u);
    EXPECT_EQ(gk::text(*app_), "Quizwright");
    for (int i = 0; i < QWAppView::kEditorBitmaps; ++i) {
        ASSERT_NE(app_->editorBitmap(i), nullptr) << i;
        EXPECT_EQ(app_->editorBitmap(i)->width(), 24);
    }
    // The Font submenu: the font dialog, a separator, then the faces sorted.
    GkPopupMenu* fonts = app_->fontMenu();
    ASSERT_NE(fonts, nullptr);
    ASSERT_GE(fonts->entryCount(), 2u);
    // At most 25 faces may follow the two fixed entries.
    EXPECT_LE(fonts->entryCount(), 2u + 25u);
    // The faces begin at index 2, so the first pair compared is 2 and 3; with fewer than two faces
    // the loop does not run.
    for (size_t i = 3; i < fonts->entryCount(); ++i) EXPECT_LE(fonts->item(i - 1)->text(), fonts->item(i)->text());
    EXPECT_EQ(vlGetHook<vlGhFontInit>(&vlMainGlobals), &substituteFontName);
    EXPECT_GT(vlMainGlobals.offscreenBudget, 48000) << "offscreen bands as large as the screen";
    EXPECT_GT(app_->screenResolution(), 0);
    EXPECT_GT(app_->printerResolution(), 0);
    EXPECT_EQ(app_->paperPage().left, 0);
    EXPECT_FALSE(app_->skipQuickStartOffer());
}

TEST_F(StartedApp, AcceleratorsOfTheMenuBar) {
    GkMenu* bar = app_->menuBar();
    ASSERT_NE(bar, nullptr);
    GkPopupMenu* file = bar->popup(0);
    // The code is 0x2000 for Control plus the letter: 'N' is 0x4E, which gives 0x204E.
    EXPECT_EQ(file->item(0)->accelerator(), 0x2000 + 'N');
    EXPECT_EQ(file->item(1)->accelerator(), 0x2000 + 'O');
    EXPECT_EQ(file->item(13)->accelerator(), 0x2000 + 'P');
    EXPECT_EQ(bar->popup(6)->item(0)->accelerator(), 112);
    // The Help items run on this frame.
    EXPECT_EQ(bar->popup(6)->item(0)->client(), app_.get());
    // Control+N reaches New Question Bank, whose dialog opens.
    std::string shown;
    // The handler ends the dialog with 0 as soon as it opens; otherwise the key press below would
    // stay in the modal loop with nobody to answer.
    ModalHook hook([&](GkWindow* w) {
        shown = w->name();
        if (auto* d = gkCast<GkDialog>(w)) d->endModal(0);
    });
    EXPECT_TRUE(gk::pressAccelerator(*bar, 0x2000 + 'N'));
    EXPECT_EQ(shown, "createModifyTestBankDlog");
}

// An opened bank names the five custom matching layouts by their widths:
// left margin, first column, right margin, lined up for up to five
// characters each.
TEST_F(StartedApp, AnOpenedBankLabelsTheCustomMatchingLayouts) {
    qwtest::TempDir dir;
    std::string path = dir.file("layouts");
    {
        // The bank that writes the file lives in its own block, so it is gone before the view
        // opens the same path.
        QWqBank b(nullptr);
        b.setDefaults();
        // In thousandths: 1.5, 2.25 and 12.125. The stored order is not the shown one: the second
        // number appears last in the label and the third in the middle.
        const int16_t widths[3] = {1500, 2250, 12125};
        QWeditLayout(b, [&](QWlayoutRecord& l) { std::copy(widths, widths + 3, l.customMatchingLayouts); });
        ASSERT_TRUE(b.create(path));
    }
    gk::show(*app_);
    ASSERT_TRUE(app_->openBank(path));
    GkPopupMenu* layouts = app_->menuBar()->popup(3)->popup(9);
    // 1.5 has three characters, two short of five, and is followed by twelve blanks; 12.125 has
    // six, more than five, and is followed by eight.
    ASSERT_NE(layouts, nullptr);
    // Left margin, first column, right margin: the heading names them in that order.
    EXPECT_EQ(layouts->item(1)->text(), "1.5" + std::string(12, ' ') + "12.125" + std::string(8, ' ') + "2.25");
    // rfind with position 0 tests the start of the text alone, so a result of 0 would mean the
    // item begins with "Layout ".
    for (size_t i = 2; i <= 5; ++i) EXPECT_NE(layouts->item(i)->text().rfind("Layout ", 0), 0u) << i;
    EXPECT_EQ(layouts->item(0)->text(), "Left        First column        Right");
}

TEST_F(StartedApp, SplashShowsFiveSecondsThenGoes) {
    app_->showSplash();
    EXPECT_TRUE(app_->splashShowing());
    ASSERT_NE(app_->oneShotTimer(), nullptr);
    // 4999 + 1 makes 5000 milliseconds: the splash must still stand one millisecond before the
    // limit and be gone on it.
    GkTimer::advanceClock(4999);
    EXPECT_TRUE(app_->splashShowing());
    GkTimer::advanceClock(1);
    EXPECT_FALSE(app_->splashShowing());
    // No bank is open: the start-up chooser follows.
    EXPECT_EQ(app_->oneShotKind(), QWAppView::OneShot::Chooser);
}

// The splash shows its whole picture, its right edge too.
TEST_F(StartedApp, TheSplashIsAsWideAndTallAsItsPicture) {
    // The expected size is read from the picture's own bytes, so another picture needs no new
    // numbers here. It is compared with the client area, which leaves any border out.
    int width = 0, height = 0;
    ASSERT_TRUE(gk::bmpFileSize(QWprogramImageBytes("splash"), width, height));
    app_->showSplash();
    ASSERT_TRUE(app_->splashShowing());
    const GkBitMapView* splash = nullptr;
    for (const auto& child : app_->children())
        if (auto* view = gkCast<GkBitMapView>(child.get())) splash = view;
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(gk::clientWidth(*splash), width);
    EXPECT_EQ(gk::clientHeight(*splash), height);
}

// The splash leaves a timer pending, so the count of 0 at the end shows that destroying the view
// cancelled it.
TEST_F(StartedApp, ExitClosesTheBankAndEndsTheLoop) {
    app_->showSplash();
    EXPECT_FALSE(app_->vetoesClose());
    EXPECT_FALSE(app_->bank().isOpen());
    app_.reset();  // the destructor stops the engine and the pending timer
    EXPECT_EQ(GkTimer::pendingCount(), 0u);
}

TEST_F(StartedApp, AboutBox) {
    std::string text;
    // The handler runs inside chooseItem, and a failed ASSERT in it leaves the handler but not the
    // test. The text is kept outside, so the last check also fails if the dialog never opened and
    // the string stayed empty.
    ModalHook hook([&](GkWindow* w) {
        auto* box = dynamic_cast<QWaboutBox*>(w);
        ASSERT_NE(box, nullptr);
        text = gk::text(*box->textBox());
        EXPECT_EQ(gk::text(*box), "About Quizwright");
        // Every line shows: the text box is as tall as its wrapped text.
        GkRectangle f = gk::frame(*box->textBox());
        // The needed height is measured at the box's present width, because the wrapping decides
        // the number of lines. The check after it keeps a tall box from running under the OK
        // button.
        EXPECT_GE(f.height(), gk::textHeight(*box->textBox(), f.width()));
        EXPECT_LE(f.bottom, gk::frame(*box->okButton()).top);
        gk::click(*box->okButton());
    });
    GkMenuItem* about = app_->menuBar()->popup(6)->item(7);
    ASSERT_NE(about, nullptr);
    gk::chooseItem(*about);
    EXPECT_NE(text.find("Quizwright"), std::string::npos);
}

TEST_F(StartedApp, HelpWindowListsAndFindsTopics) {
    GkMenuItem* contents = app_->menuBar()->popup(6)->item(0);
    gk::chooseItem(*contents);
    EXPECT_EQ(app_->helpWindow(), nullptr);  // no help file beside the tests
    // Help is asked for again, now by its accelerator and with a file set: the first try without a
    // file must not block a later one.
    app_->setHelpFile(std::string(QW_SOURCE_DIR) + "/app/help/quizwright.hlp");
    EXPECT_TRUE(gk::pressAccelerator(*app_->menuBar(), 112));
    QWhelpWindow* help = app_->helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(gk::visible(*help));
    EXPECT_GE(help->topics().size(), 10u);
    // listed() holds indexes into topics(), not the topics themselves; before a search it covers
    // the whole list.
    EXPECT_EQ(help->listed().size(), help->topics().size());
    EXPECT_EQ(gk::text(*help->textBox()).rfind("Getting started", 0), 0u);
    help->search("WebCT gif");
    ASSERT_EQ(help->listed().size(), 1u);
    EXPECT_EQ(help->topics()[static_cast<size_t>(help->listed()[0])].title, "Test to Disk and WebCT");
}

TEST_F(StartedApp, ReturnInTheHelpSearchFindsAndReopeningForgetsTheWords) {
    app_->setHelpFile(std::string(QW_SOURCE_DIR) + "/app/help/quizwright.hlp");
    gk::chooseItem(*app_->menuBar()->popup(6)->item(0));
    QWhelpWindow* help = app_->helpWindow();
    ASSERT_NE(help, nullptr);
    // The search goes through the line and its Return key (13) here, where the test above calls
    // search() directly.
    gk::setText(*help->searchLine(), "WebCT gif");
    gk::pressKey(*help->searchLine(), 13);
    ASSERT_EQ(help->listed().size(), 1u);
    EXPECT_EQ(help->topics()[static_cast<size_t>(help->listed()[0])].title, "Test to Disk and WebCT");
    // Closed and opened again: the whole list, and no word it does not answer.
    gk::hide(*help);
    // The pointer from the first opening is used again below, so hiding the window must not
    // destroy it.
    gk::chooseItem(*app_->menuBar()->popup(6)->item(0));
    EXPECT_EQ(help->listed().size(), help->topics().size());
    EXPECT_EQ(gk::text(*help->searchLine()), "");
}

TEST_F(StartedApp, TheMainWindowCarriesTheProgramsName) {
    EXPECT_EQ(gk::text(*app_), "Quizwright");
    EXPECT_EQ(gk::programName(), "Quizwright");
}

TEST_F(StartedApp, WebPagesAskFirstThenOpen) {
    qwtest::TempDir dir;
    std::string opener = dir.file("xdg-open");
    // A script of the same name takes the place of xdg-open and writes its first argument to a
    // file. printf adds no line end, so the address can be compared exactly.
    qwtest::writeFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + dir.file("opened") + "'\n");
    // Without the execute bit the script could not be started through PATH.
    chmod(opener.c_str(), 0755);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The temporary directory goes in front, so this script is found before an installed xdg-open.
    setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);
    GkPopupMenu* web = app_->menuBar()->popup(6)->popup(5);
    ASSERT_NE(web, nullptr);
    // The reply is set before the item is chosen, because the question comes up inside chooseItem.
    // After Cancel the script must not have run, so its output file reads as an empty string.
    messages_.answer(kAnswerCancel);
    gk::chooseItem(*web->item(1));
    EXPECT_EQ(messages_.ids(), std::vector<int>{kMsgInternetConnectionNeeded});
    EXPECT_EQ(messages_.messages()[0].icon, QWicon::Question) << "a question, not an error";
    EXPECT_EQ(qwtest::readFile(dir.file("opened")), "");
    messages_.answer(kAnswerOk);
    gk::chooseItem(*web->item(1));
    // The opener runs apart from the program, which does not wait for it.
    EXPECT_EQ(qwtest::readFileOnceWritten(dir.file("opened")), "https://quizwright.example.org/support/");
    // The environment belongs to the whole process, so later tests need the old PATH back.
    setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(StartedApp, DefaultFontFromTheBankLayout) {
    QWlayoutRecord layout;
    layout.questionFont.set("Times");
    layout.questionFontSize = 12;
    layout.questionFontStyle = 2;
    layout.defaultTab = 500;
    // The tab is worked out from thousandths at this resolution: 500 * 96 / 1000 = 48. Set after
    // setDefaultFont, it would come too late for that result.
    app_->setScreenResolution(96);
    app_->setDefaultFont(layout);
    // The characters of the name start at index 1 of faceName.
    EXPECT_EQ(std::string(vlMainGlobals.defaultFont.faceName + 1), "Times New Roman");
    EXPECT_EQ(vlMainGlobals.defaultTabInterval, 48);
    // Style 2 sets attr[1] to -1, as style 1 does with attr[0] in the next test.
    EXPECT_EQ(vlMainGlobals.defaultStyle.attr[1], -1);
}

// The constructor opens the bank here, with no call to openBank or setDefaultFont, so the layout
// must reach the engine's globals as part of the start.
TEST(AppView, ABankOnTheCommandLineBringsItsDefaultFont) {
    qwtest::TempDir dir;
    ResourceFile file;
    qwtest::MessageRecorder messages;
    qwapptest::ManualClock clock;
    std::string path = dir.file("fonts.1");
    {
        QWqBank bank(nullptr);
        bank.setDefaults();
        QWeditLayout(bank, [&](QWlayoutRecord& l) { l.questionFontSize = 14; });
        QWeditLayout(bank, [&](QWlayoutRecord& l) { l.questionFontStyle = 1; });
        QWeditLayout(bank, [&](QWlayoutRecord& l) { l.defaultTab = 1000; });
        ASSERT_TRUE(bank.create(path));
    }
    QWAppView app(path.c_str());
    ASSERT_TRUE(app.constructed());
    // No resolution is set in this test, so the expected tab comes from the view's own conversion
    // and not from a fixed number.
    EXPECT_EQ(vlMainGlobals.defaultTabInterval, app.thousandthsToScreen(1000));
    EXPECT_EQ(vlMainGlobals.defaultStyle.attr[0], -1) << "bold";
    // The size is held with 16 fraction bits: 14 << 16 is 917504.
    EXPECT_EQ(vlMainGlobals.defaultStyle.size, 14 << 16);
}

// The clipboard manager's formats are there from the start; what it holds
// comes from the engine's memory and is let go before the engine stops.
TEST_F(StartedApp, ClipboardFormatsAtStartAndNothingHeldAfterTheEnd) {
    // The reference is still used after the view is gone, so the clipboard object must outlive it.
    QWclipboard& clipboard = QWclipboard::instance();
    EXPECT_NE(clipboard.questionFormat(), 0u);
    // Registering the name again must give the number already handed out, not a new one.
    EXPECT_EQ(GkClipboard::registerFormat(QWclipboard::kQuestionFormat), clipboard.questionFormat());
    EXPECT_NE(GkClass::find("QWqItem"), nullptr);
    vlDocRef doc = vlNewDefaultDoc(&vlMainGlobals);
    {
        // The document is in use within this block only and is let go before the clipboard gets
        // it. The count 4 covers the letters and leaves out the ending null.
        vlUsing<vlDoc> d(doc);
        vlInsertData(d.get(), reinterpret_cast<const uint8_t*>("held"), 4, 0);
    }
    clipboard.putText(doc);
    EXPECT_EQ(clipboard.content(), QWclipboard::kText);
    app_.reset();
    EXPECT_EQ(clipboard.content(), QWclipboard::kNothing);
    EXPECT_EQ(clipboard.document(), nullptr);
}

}  // namespace
