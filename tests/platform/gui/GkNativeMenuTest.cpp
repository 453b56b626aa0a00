// Menus: items with accelerators, check marks and enabling; the opening
// handler runs before a pop-up shows and before an accelerator fires.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <string>
#include <vector>

#include "platform/gui/GkKeys.h"
#include "platform/gui/GkNativeMenu.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkNative.h"
#include "platform/gui/GkNative_p.h"

namespace {

class Menus : public ::testing::Test {
protected:
    void SetUp() override {
        GkNotifier::notifier();
        bar = GkNativeMenu::createBar();
        file = GkNativeMenu::createPopup("&File");
        file->insertItem(0, "&Open...\tCtrl+O", kAccelControl | 'O', [this] { log.push_back("open"); });
        file->insertItem(1, "&Save\tCtrl+S", kAccelControl | 'S', [this] { log.push_back("save"); });
        file->insertItem(2, "", 0, nullptr);
        file->insertItem(3, "E&xit", 0, [this] { log.push_back("exit"); });
        file->setOpenHandler([this] {
            log.push_back("enable");
            file->setItemEnabled(1, saveEnabled);
        });
        bar->insertPopup(0, file.get());
    }
    std::unique_ptr<GkNativeMenu> bar, file;
    std::vector<std::string> log;
    bool saveEnabled = false;
};

}  // namespace

TEST_F(Menus, AcceleratorRunsTheEnablingHandlerFirstAndFiresOnlyAnEnabledItem) {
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
    QKeyEvent e(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier, "\x0f");
    QApplication::sendEvent(child->impl()->client, &e);
    EXPECT_EQ(log, (std::vector<std::string>{"enable", "open"}));
    bar->attachTo(nullptr);
    EXPECT_EQ(main->menuWidget(), nullptr);
    QApplication::sendEvent(child->impl()->client, &e);
    EXPECT_EQ(log.size(), 2u) << "a bar taken away answers no keys";
    child.reset();
    frame.reset();
}

TEST_F(Menus, ChecksEnablingRemovalAndChoosing) {
    file->setItemChecked(3, true);
    EXPECT_TRUE(file->itemChecked(3));
    file->choose(3);
    EXPECT_TRUE(file->itemChecked(3)) << "choosing leaves the check mark to the program";
    EXPECT_EQ(log, std::vector<std::string>{"exit"});
    file->setItemEnabled(0, false);
    file->choose(0);
    EXPECT_EQ(log.size(), 1u);
    file->open();
    EXPECT_EQ(log.back(), "enable");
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
    std::string latin1 = "Caf\xE9 \xA0\xBF\xFF";
    std::string others = "\x80 \x96 \x93quoted\x94 \x81";
    std::string all;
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
    ASSERT_EQ(menu->actions().size(), 7);
    EXPECT_EQ(menu->actions().at(4)->text(), QString::fromUtf8("Caf\u00E9 \u00A0\u00BF\u00FF"));
    EXPECT_EQ(menu->actions().at(5)->text(), QString::fromUtf8("\u20AC \u2013 \u201Cquoted\u201D \u0081"));
    bar->attachTo(nullptr);
    frame.reset();
}
