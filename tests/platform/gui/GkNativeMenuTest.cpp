// Menus: items with accelerators, check marks and enabling; the opening
// handler runs before a pop-up shows and before an accelerator fires.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <string>
#include <vector>

#include "platform/gui/GkKeys.h"
#include "platform/gui/GkNativeMenu.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkNative.h"
#include "platform/gui/GkNative_p.h"

namespace {

// Menu bar with one File pop-up, whose commands and opening handler write their names to a shared
// log. The order of the log's entries therefore shows which handler ran before which command.
class Menus : public ::testing::Test {
protected:
    void SetUp() override {
        GkNotifier::notifier();
        bar = GkNativeMenu::createBar();
        file = GkNativeMenu::createPopup("&File");
        file->insertItem(0, "&Open...\tCtrl+O", kAccelControl | 'O', [this] { log.push_back("open"); });
        file->insertItem(1, "&Save\tCtrl+S", kAccelControl | 'S', [this] { log.push_back("save"); });
        // An item with an empty text becomes a separator; it still takes up an index, so Exit
        // stands at 3.
        file->insertItem(2, "", 0, nullptr);
        file->insertItem(3, "E&xit", 0, [this] { log.push_back("exit"); });
        file->setOpenHandler([this] {
            log.push_back("enable");
            // Each run of the handler sets Save from the flag again, so a test that wants Save
            // enabled has to change saveEnabled: a state set on the item alone lasts until the
            // next run.
            file->setItemEnabled(1, saveEnabled);
        });
        // The bar gets a plain pointer; the fixture goes on owning the pop-up.
        bar->insertPopup(0, file.get());
    }
    // Members are destroyed in reverse order, so file goes before bar and takes itself out of it,
    // the order that the removal test checks with file.reset().
    std::unique_ptr<GkNativeMenu> bar, file;
    std::vector<std::string> log;
    bool saveEnabled = false;
};

}  // namespace

TEST_F(Menus, AcceleratorRunsTheEnablingHandlerFirstAndFiresOnlyAnEnabledItem) {
    // The key counts as answered although nothing fires: true means that an entry has this
    // accelerator, not that its command ran.
    EXPECT_TRUE(bar->pressAccelerator(kAccelControl | 'S'));
    EXPECT_EQ(log, std::vector<std::string>{"enable"}) << "Save was disabled by the handler";
    saveEnabled = true;
    EXPECT_TRUE(bar->pressAccelerator(kAccelControl | 'S'));
    EXPECT_EQ(log, (std::vector<std::string>{"enable", "enable", "save"}));
    EXPECT_FALSE(bar->pressAccelerator(kAccelControl | 'Q'));
    EXPECT_EQ(file->itemText(0), "&Open...\tCtrl+O");
    EXPECT_EQ(file->itemAccelerator(0), kAccelControl | 'O');
}

TEST_F(Menus, KeysPressedInTheFrameReachTheAccelerators) {
    auto frame =
        GkNative::create(GkNativeKind::Frame, nullptr, GkRectangle::fromSize(0, 0, 640, 480), 0, "Quizwright", nullptr);
    auto child =
        GkNative::create(GkNativeKind::MdiChild, frame.get(), GkRectangle::fromSize(0, 0, 300, 200), 0, "Doc", nullptr);
    bar->attachTo(frame.get());
    frame->show();
    child->show();
    auto* main = qobject_cast<QMainWindow*>(frame->impl()->outer.data());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->menuBar()->actions().size(), 1);
    EXPECT_EQ(main->menuBar()->actions()[0]->text(), "&File");
    // Ctrl+O carries the control character 0x0F as its text, O being the 15th letter.
    QKeyEvent e(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier, "\x0f");
    // The key goes to the client area of the MDI child, not to the frame, so it has to find its
    // way up to the bar of the frame around it.
    QApplication::sendEvent(child->impl()->client, &e);
    EXPECT_EQ(log, (std::vector<std::string>{"enable", "open"}));
    bar->attachTo(nullptr);
    // Asked through menuWidget() because QMainWindow::menuBar() makes an empty bar when there is
    // none, which would hide that the bar was taken away.
    EXPECT_EQ(main->menuWidget(), nullptr);
    QApplication::sendEvent(child->impl()->client, &e);
    EXPECT_EQ(log.size(), 2u) << "a bar taken away answers no keys";
    // The child goes before the frame that it was created in.
    child.reset();
    frame.reset();
}

TEST_F(Menus, ChecksEnablingRemovalAndChoosing) {
    file->setItemChecked(3, true);
    EXPECT_TRUE(file->itemChecked(3));
    file->choose(3);
    EXPECT_TRUE(file->itemChecked(3)) << "choosing leaves the check mark to the program";
    // Choosing runs the command without the opening handler, so the log has no "enable" in front
    // of "exit".
    EXPECT_EQ(log, std::vector<std::string>{"exit"});
    file->setItemEnabled(0, false);
    file->choose(0);
    EXPECT_EQ(log.size(), 1u);
    // Opening runs the handler even without a bar on a frame; choose() and open() are the two
    // halves that an accelerator joins.
    file->open();
    EXPECT_EQ(log.back(), "enable");
    // Taking out the separator moves Exit from index 3 to 2. Indexes are positions, not lasting
    // names of items.
    file->remove(2);
    EXPECT_EQ(file->count(), 3);
    EXPECT_EQ(file->itemText(2), "E&xit");
    EXPECT_EQ(bar->popupAt(0), file.get());
    file.reset();  // a pop-up that goes leaves its bar
    EXPECT_EQ(bar->count(), 0);
}

// Item texts are Windows-1252: Latin-1 text and text with the bytes
// 0x80-0x9F (the euro sign, dashes, curly quotes) show as their characters
// and read back byte for byte.
TEST_F(Menus, ItemTextsKeepEveryWindows1252Byte) {
    // These bytes have the same values in Latin-1, Windows-1252 and Unicode, so they alone would
    // not reveal a wrong code page; the next text does that.
    std::string latin1 = "Caf\xE9 \xA0\xBF\xFF";
    // Windows-1252 assigns no character to 0x81. It has to survive as well, and shows as U+0081.
    std::string others = "\x80 \x96 \x93quoted\x94 \x81";
    std::string all;
    // The range takes in the tab and the ampersand, which mean something in item texts, and they
    // too must come back unchanged.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    file->insertItem(4, latin1, 0, nullptr);
    file->insertItem(5, others, 0, nullptr);
    file->insertItem(6, all, 0, nullptr);
    EXPECT_EQ(file->itemText(4), latin1);
    EXPECT_EQ(file->itemText(5), others);
    EXPECT_EQ(file->itemText(6), all);
    auto frame =
        GkNative::create(GkNativeKind::Frame, nullptr, GkRectangle::fromSize(0, 0, 640, 480), 0, "Quizwright", nullptr);
    bar->attachTo(frame.get());
    auto* main = qobject_cast<QMainWindow*>(frame->impl()->outer.data());
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->menuBar()->actions().size(), 1);
    QMenu* menu = main->menuBar()->actions()[0]->menu();
    ASSERT_NE(menu, nullptr);
    // The pop-up is shown briefly because its Qt actions are made on opening; without this the
    // list checked below would be empty.
    menu->popup(QPoint(0, 0));
    menu->hide();
    // Four items from SetUp and the three added here.
    ASSERT_EQ(menu->actions().size(), 7);
    EXPECT_EQ(menu->actions().at(4)->text(), QString::fromUtf8("Caf\u00E9 \u00A0\u00BF\u00FF"));
    EXPECT_EQ(menu->actions().at(5)->text(), QString::fromUtf8("\u20AC \u2013 \u201Cquoted\u201D \u0081"));
    bar->attachTo(nullptr);
    frame.reset();
}

// A pop-up's items are made when it first opens, each as the program last
// set it; until then accelerators, choosing and the states work on its
// entries, a sub-menu's too.
TEST_F(Menus, AMenuMakesItsItemsWhenFirstOpenedAndAnswersBefore) {
    // The sub-menu is local to the test, so it is destroyed before the fixture's File menu that
    // refers to it.
    auto recent = GkNativeMenu::createPopup("&Recent");
    recent->insertItem(0, "&One\tCtrl+1", kAccelControl | '1', [this] { log.push_back("one"); });
    recent->insertItem(1, "&Two", 0, [this] { log.push_back("two"); });
    recent->setOpenHandler([this] { log.push_back("recent"); });
    // The sub-menu takes an entry in File like an item, with its title as the text, and can be
    // disabled there as a whole.
    file->insertPopup(4, recent.get());
    file->setItemText(0, "&Open a file...\tCtrl+O");
    file->setItemChecked(3, true);
    file->setItemEnabled(4, false);
    recent->setItemEnabled(1, false);
    auto frame =
        GkNative::create(GkNativeKind::Frame, nullptr, GkRectangle::fromSize(0, 0, 640, 480), 0, "Quizwright", nullptr);
    bar->attachTo(frame.get());
    frame->show();
    auto* main = qobject_cast<QMainWindow*>(frame->impl()->outer.data());
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->menuBar()->actions().size(), 1);
    EXPECT_EQ(main->menuBar()->actions()[0]->text(), "&File");
    QMenu* menu = main->menuBar()->actions()[0]->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().isEmpty()) << "nothing is made before the menu opens";

    EXPECT_EQ(file->itemText(0), "&Open a file...\tCtrl+O");
    EXPECT_EQ(file->itemText(4), "&Recent");
    EXPECT_FALSE(file->itemEnabled(4));
    // The accelerator sits one level down, so the handlers run from the outside in: first File's,
    // then Recent's. Only then does the disabled entry 4 stop the command, and the key still
    // counts as answered.
    EXPECT_TRUE(bar->pressAccelerator(kAccelControl | '1'));
    EXPECT_EQ(log, (std::vector<std::string>{"enable", "recent"})) << "the sub-menu's entry is disabled";
    file->setItemEnabled(4, true);
    EXPECT_TRUE(bar->pressAccelerator(kAccelControl | '1'));
    EXPECT_EQ(log, (std::vector<std::string>{"enable", "recent", "enable", "recent", "one"}));
    log.clear();
    file->choose(3);
    // Item 1 of Recent was disabled above and the handler of Recent does not enable it again, so
    // only "exit" is logged.
    recent->choose(1);
    EXPECT_EQ(log, std::vector<std::string>{"exit"}) << "a disabled item is not chosen";
    EXPECT_TRUE(file->itemChecked(3));

    log.clear();
    // Showing the Qt menu is what runs the handler and makes the actions: four items and the
    // sub-menu, 5 in all. The handler of Recent has not run yet.
    menu->popup(QPoint(0, 0));
    EXPECT_EQ(log, std::vector<std::string>{"enable"});
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_EQ(menu->actions()[0]->text(), "&Open a file...\tCtrl+O");
    EXPECT_FALSE(menu->actions()[1]->isEnabled()) << "the handler disabled Save";
    EXPECT_TRUE(menu->actions()[2]->isSeparator());
    EXPECT_TRUE(menu->actions()[3]->isChecked());
    QMenu* sub = menu->actions()[4]->menu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->title(), "&Recent");
    EXPECT_TRUE(menu->actions()[4]->isEnabled());
    EXPECT_TRUE(sub->actions().isEmpty()) << "a sub-menu waits for its own opening";
    sub->popup(QPoint(0, 0));
    EXPECT_EQ(log.back(), "recent");
    ASSERT_EQ(sub->actions().size(), 2);
    EXPECT_EQ(sub->actions()[0]->text(), "&One\tCtrl+1");
    EXPECT_FALSE(sub->actions()[1]->isEnabled());
    sub->hide();
    menu->hide();

    // Once made, the items follow the program's changes and fire as before.
    file->setItemChecked(3, false);
    EXPECT_FALSE(menu->actions()[3]->isChecked());
    file->setItemText(3, "&Quit");
    EXPECT_EQ(menu->actions()[3]->text(), "&Quit");
    // Inserting at 1 pushes Save and what follows it down by one in the Qt menu as well.
    // Triggering the new action directly shows that it is tied to its command.
    file->insertItem(1, "&New", 0, [this] { log.push_back("new"); });
    ASSERT_EQ(menu->actions().size(), 6);
    EXPECT_EQ(menu->actions()[1]->text(), "&New");
    menu->actions()[1]->trigger();
    EXPECT_EQ(log.back(), "new");
    file->choose(0);
    EXPECT_EQ(log.back(), "open");
    bar->attachTo(nullptr);
    frame.reset();
}

// A command that rebuilds the menus it was chosen from (a new section in
// the Test menu) frees neither the menu, its bar nor its own item while
// Qt's menu code, which goes on using them after the command returns, is
// below it: they go once the event loop is back, and where no loop runs,
// as soon as the command has returned.
TEST_F(Menus, AMenuRebuiltByItsOwnCommandStaysUntilTheCommandHasReturned) {
    auto frame =
        GkNative::create(GkNativeKind::Frame, nullptr, GkRectangle::fromSize(0, 0, 640, 480), 0, "Quizwright", nullptr);
    bar->attachTo(frame.get());
    frame->show();
    auto* main = qobject_cast<QMainWindow*>(frame->impl()->outer.data());
    ASSERT_NE(main, nullptr);
    // A QPointer turns null when its object is destroyed, which is how this test sees the moment
    // at which the menu, the bar and the actions go.
    QPointer<QMenuBar> shownBar = main->menuBar();
    QPointer<QMenu> menu = shownBar->actions()[0]->menu();
    ASSERT_FALSE(menu.isNull());
    // The menu has to open once, or there would be no Save and Rebuild actions to watch and
    // trigger.
    menu->popup(QPoint(0, 0));
    menu->hide();
    QPointer<QAction> save = menu->actions()[1];
    bool keptDuringTheCommand = false;
    file->setItemEnabled(1, true);
    saveEnabled = true;
    // The command destroys the pop-up that holds it and then goes on using its captures, so the
    // function being run must outlive the menu too, not just the Qt objects.
    file->insertItem(4, "&Rebuild", 0, [&] {
        file->remove(1);
        file.reset();
        bar.reset();
        keptDuringTheCommand = !menu.isNull() && !shownBar.isNull() && !save.isNull();
    });
    QPointer<QAction> rebuild = menu->actions()[4];
    bool keptAfterTheCommand = false;
    QEventLoop loop;
    // The timer makes the trigger happen inside a running loop. The second check stands right
    // after trigger() returns, still within the timer's callback, where the loop has not yet had a
    // chance to delete anything.
    QTimer::singleShot(0, &loop, [&] {
        rebuild->trigger();
        keptAfterTheCommand = !menu.isNull() && !shownBar.isNull() && !rebuild.isNull();
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(keptDuringTheCommand);
    EXPECT_TRUE(keptAfterTheCommand) << "Qt's menu code below the command still uses them";
    // The loop may end before it has delivered the pending deletions, so they are sent here by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull() && shownBar.isNull() && save.isNull()) << "they go once the loop is back";

    // No loop: they go when the command has returned.
    bar = GkNativeMenu::createBar();
    file = GkNativeMenu::createPopup("&File");
    bar->insertPopup(0, file.get());
    bar->attachTo(frame.get());
    shownBar = main->menuBar();
    menu = shownBar->actions()[0]->menu();
    file->insertItem(0, "&Rebuild", 0, [&] {
        file.reset();
        bar.reset();
        keptDuringTheCommand = !menu.isNull() && !shownBar.isNull();
    });
    // The flag is still true from the first half and would hide a failure here.
    keptDuringTheCommand = false;
    // Called with no event loop running and on a menu that was never opened. The command resets
    // file while choose() is still at work on that same object.
    bar->popupAt(0)->choose(0);
    EXPECT_TRUE(keptDuringTheCommand);
    // Checked without sending any posted events: with no loop to wait for, the objects have to be
    // gone by the time choose() returns.
    EXPECT_TRUE(menu.isNull() && shownBar.isNull());
    frame.reset();
}
