// Layouts read from a resource file with realize become windows on screen
// that a test drives by name; frames, document windows and menus.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gui/GkAlert.h"
#include "platform/gui/GkAppView.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNative.h"
#include "platform/gui/GkNative_p.h"
#include "platform/gui/GkNativeMenu.h"
#include "platform/gui/GkNotifier.h"
#include "resources/GkButtons.h"
#include "resources/GkGroups.h"
#include "resources/GkListBoxes.h"
#include "resources/GkMiscControls.h"
#include "resources/GkMenus.h"
#include "resources/GkNamedCallback.h"
#include "resources/GkRscArchiver.h"
#include "resources/GkTextControls.h"
#include "resources/QWrscText.h"
#include "resources/QWstringIds.h"
#include "tests/support/QWtestSupport.h"

namespace {

// Compiles resources from their text form into a resource file.
std::string compile(const qwtest::TempDir& dir, const std::string& text) {
    // The parsed resources stay owned by this list until the archiver has written them. Failures
    // are reported with EXPECT because gtest's ASSERT macros return void and cannot stand in a
    // function that returns a string, so the path comes back even after a failure and the caller's
    // own load then reports it.
    std::vector<QWrscResource> list;
    std::string error;
    EXPECT_TRUE(QWrscParse(text, list, &error)) << error;
    std::string path = dir.file("test.vrf");
    GkRscArchiver ar;
    EXPECT_TRUE(ar.open(0, path));
    for (auto& r : list) EXPECT_TRUE(ar.putResource(r.name, r.object.get()));
    // Closed before the path is handed out, since the callers open the same file again with an
    // archiver of their own.
    ar.close();
    return path;
}

// Indexes here count in two ways. defaultButton counts the children from one, so 6 is ButtonOK,
// the sixth child. members, current and selected count from zero: current = 1 in leftGroup is
// bRadioBtn, and selected = 1 in the combo box is "Short Answer". Adding a child before ButtonOK
// therefore means changing defaultButton. The push buttons name the dialog as their client, so
// that name and the dialog's own change together.
const char* kLayout = R"(
resource "sampleDlog" GkDialog {
    name = "sampleDlog"
    frame = { x = 40 y = 30 width = 320 height = 230 }
    title = "Sample"
    defaultButton = 6
    focus = 1
    children = [
        GkEditLine { name = "nameEditLine" frame = { x = 10 y = 10 width = 150 height = 22 } style = 0x0001 textLimit = 20 }
        GkCheckBox { name = "printCkBox" frame = { x = 10 y = 40 width = 150 height = 20 } text = "Print" checked = 1 }
        GkExclusiveGroup {
            name = "leftGroup"
            frame = { x = 10 y = 66 width = 140 height = 70 }
            text = "Left"
            members = [ 0 1 ]
            current = 1
            children = [
                GkRadioButton { name = "aRadioBtn" frame = { x = 8 y = 18 width = 110 height = 20 } text = "A" }
                GkRadioButton { name = "bRadioBtn" frame = { x = 8 y = 42 width = 110 height = 20 } text = "B" }
            ]
        }
        GkExclusiveGroup {
            name = "rightGroup"
            frame = { x = 160 y = 66 width = 140 height = 70 }
            text = "Right"
            members = [ 0 1 ]
            current = 0
            children = [
                GkRadioButton { name = "cRadioBtn" frame = { x = 8 y = 18 width = 110 height = 20 } text = "C" }
                GkRadioButton { name = "dRadioBtn" frame = { x = 8 y = 42 width = 110 height = 20 } text = "D" }
            ]
        }
        GkComboBox { name = "kindComboBox" frame = { x = 170 y = 10 width = 130 height = 24 } entries = GkOrdCollect { count = 2 array = { items = [ "Essay" "Short Answer" ] } } selected = 1 }
        GkPushButton { name = "ButtonOK" frame = { x = 120 y = 190 width = 80 height = 26 } text = "OK" client = "sampleDlog" click = "GkDialog" "okPressed" }
        GkPushButton { name = "ButtonCancel" frame = { x = 220 y = 190 width = 80 height = 26 } text = "Cancel" client = "sampleDlog" click = "GkDialog" "cancelPressed" }
        GkTextBox { name = "noteTextBox" frame = { x = 10 y = 150 width = 290 height = 20 } text = "A &note" alignment = 1 }
    ]
}
)";

// The resource is read into this object in place instead of into a new one, so a test can hold it
// on its stack and compare its address with what findWindow and the modal hook report. The class
// has no GK_CLASS of its own and goes by GkDialog's class when it is read.
class SampleDialog : public GkDialog, public GkWindowEvents {
public:
    // Gives false when the file does not open or the resource is not read. With kYes the windows
    // are made during the read, so after a true result the children can be clicked and typed into
    // at once.
    bool load(const std::string& path) {
        GkRscArchiver ar;
        if (!ar.open(2, path)) return false;
        bool got = ar.readResource("sampleDlog", *this, &GkDialog::staticClass(), nullptr, GkRealize::kYes);
        ar.close();
        return got;
    }
    int focusCount = 0;
    int changes = 0;
    // Has the signature a client callback needs. No layout names it; a test connects it by hand
    // through changedCallback().
    bool nameChanged(GkObject*) {
        ++changes;
        return true;
    }
    bool givenFocus() override {
        ++focusCount;
        return false;
    }
};

// Looks a child up by the name the layout gives it and casts it to the class expected. The search
// reaches into groups: aRadioBtn is a child of leftGroup and is still found from the dialog. The
// names are plain strings, so renaming a child in a layout means changing its uses here too.
template <class T>
T* child(GkWindow& w, const char* name) {
    return gkCast<T>(w.findChildByName(name));
}

// Sends the key presses straight to the native widget, so they arrive synchronously and the widget
// needs no focus. The key code is the upper-case character, which matches Qt's key codes for Latin
// letters: 'a' gives 0x41, Qt::Key_A. The text argument carries the character as typed, with its
// case.
void typeIntoWindow(GkWindow& w, const QString& text) {
    QWidget* widget = gk::native(w)->impl()->outer;
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

class Realize : public ::testing::Test {
protected:
    void SetUp() override { gk::start(); }
    // The hooks capture a test's local variables by reference. Clearing the hook here, which also
    // happens when an ASSERT ends the test early, keeps a later modal window from calling into
    // variables that are gone.
    void TearDown() override { GkNotifier::notifier().setModalHook(nullptr); }
    qwtest::TempDir dir;
};

}  // namespace

TEST_F(Realize, ALayoutFromTheResourceFileIsDrivenByNameAndOkEndsItWithOutcomeOne) {
    std::string path = compile(dir, kLayout);
    SampleDialog dlg;
    ASSERT_TRUE(dlg.load(path));
    ASSERT_TRUE(gk::realized(dlg));
    EXPECT_EQ(gk::text(dlg), "Sample");
    // A window can also be reached by its resource name alone, without a pointer to it.
    EXPECT_EQ(gk::findWindow("sampleDlog"), &dlg);

    auto* edit = child<GkEditLine>(dlg, "nameEditLine");
    auto* ok = child<GkPushButton>(dlg, "ButtonOK");
    auto* combo = child<GkComboBox>(dlg, "kindComboBox");
    ASSERT_TRUE(edit && ok && combo);
    EXPECT_TRUE(gk::native(*ok)->isDefault());
    EXPECT_EQ(gk::selection(*combo), 1);
    EXPECT_EQ(gk::entryText(*combo, 0), "Essay");
    EXPECT_EQ(gk::text(*child<GkTextBox>(dlg, "noteTextBox")), "A note") << "mnemonic marks are not shown";

    bool hooked = false;
    // Must be set before runModal, which does not return until something ends the dialog. The hook
    // plays the user: it runs while the dialog is up, types, and presses OK.
    GkNotifier::notifier().setModalHook([&](GkWindow* w) {
        hooked = true;
        EXPECT_EQ(w, &dlg);
        EXPECT_TRUE(gk::visible(dlg));
        typeIntoWindow(*edit, QString::fromUtf8("Chapitre d\u00e9j\u00e0"));
        gk::click(*ok);
    });
    EXPECT_EQ(gk::runModal(dlg), 1);
    EXPECT_TRUE(hooked);
    // The typed characters U+00E9 and U+00E0 are held by the object as the single bytes E9 and E0,
    // not as UTF-8 pairs. The first hex escape ends before 'j' because that is not a hex digit.
    EXPECT_EQ(edit->text(), "Chapitre d\xe9j\xe0") << "typing reaches the edit line's object";
    EXPECT_EQ(gk::text(*edit), edit->text());
}

// One dialog object is run three times, so ending a modal run, even by closing the native window,
// must leave the dialog realized and able to run again.
TEST_F(Realize, CancelAndTheCloseBoxEndWithOutcomeZero) {
    std::string path = compile(dir, kLayout);
    SampleDialog dlg;
    ASSERT_TRUE(dlg.load(path));
    GkNotifier::notifier().setModalHook([&](GkWindow*) { gk::click(*child<GkPushButton>(dlg, "ButtonCancel")); });
    EXPECT_EQ(gk::runModal(dlg), 0);
    GkNotifier::notifier().setModalHook([&](GkWindow*) { gk::native(dlg)->impl()->outer->close(); });
    EXPECT_EQ(gk::runModal(dlg), 0);
    // The key goes to the edit line, not to a button, so the dialog has to pass Return on to its
    // default button, ButtonOK, for the outcome to be 1.
    GkNotifier::notifier().setModalHook([&](GkWindow*) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(gk::native(*child<GkEditLine>(dlg, "nameEditLine"))->impl()->outer, &enter);
    });
    EXPECT_EQ(gk::runModal(dlg), 1) << "Return presses the default button";
}

// Both groups list their members as 0 and 1, counted within the group. A click must clear the
// other button of the same group and leave the equal indexes of the neighbouring group alone.
TEST_F(Realize, TwoExclusiveGroupsStandSideBySide) {
    std::string path = compile(dir, kLayout);
    SampleDialog dlg;
    ASSERT_TRUE(dlg.load(path));
    auto* left = child<GkExclusiveGroup>(dlg, "leftGroup");
    auto* a = child<GkRadioButton>(dlg, "aRadioBtn");
    auto* b = child<GkRadioButton>(dlg, "bRadioBtn");
    auto* c = child<GkRadioButton>(dlg, "cRadioBtn");
    auto* d = child<GkRadioButton>(dlg, "dRadioBtn");
    // Checks the record and the native button together: the stored current = 1 has to reach both.
    EXPECT_TRUE(b->checked() && gk::native(*b)->checked()) << "the stored current button";
    EXPECT_TRUE(c->checked());
    EXPECT_FALSE(a->checked());
    gk::click(*a);
    EXPECT_TRUE(a->checked());
    EXPECT_FALSE(b->checked());
    EXPECT_EQ(gk::native(*b)->checked(), 0);
    // The group's own index follows the click, from the stored 1 to 0.
    EXPECT_EQ(left->current(), 0);
    EXPECT_TRUE(c->checked()) << "the other group is not touched";
    gk::click(*d);
    EXPECT_TRUE(a->checked());
    EXPECT_FALSE(c->checked());
    // Members sit 2 pixels higher and 2 narrower than stored.
    EXPECT_EQ(gk::frame(*a), GkRectangle::fromSize(8, 16, 108, 20));
}

TEST_F(Realize, CheckBoxesAndListsKeepTheirObjectsCurrent) {
    std::string path = compile(dir, kLayout);
    SampleDialog dlg;
    ASSERT_TRUE(dlg.load(path));
    auto* box = child<GkCheckBox>(dlg, "printCkBox");
    EXPECT_TRUE(box->checked());
    gk::click(*box);
    EXPECT_FALSE(box->checked());
    auto* combo = child<GkComboBox>(dlg, "kindComboBox");
    // Entries added through the window have to appear in the record as well: the layout stores
    // two, so the new one is the third, at index 2.
    gk::addEntry(*combo, "Matching");
    EXPECT_EQ(combo->entryTexts().size(), 3u);
    gk::select(*combo, 2);
    EXPECT_EQ(gk::text(*combo), "Matching");
    EXPECT_EQ(combo->selected(), 2);
    auto* edit = child<GkEditLine>(dlg, "nameEditLine");
    gk::setText(*edit, "12345");
    // The end of the range lies past the text and is brought back to its length: 1 to 99 in
    // "12345" selects 1 to 5.
    gk::selectText(*edit, 1, 99);
    int first, last;
    gk::textSelection(*edit, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 5);
    gk::enable(*edit, false);
    EXPECT_FALSE(gk::native(*edit)->enabled());
}

// The opposite direction to the tests above: the program changes the record and the native window
// has to follow.
TEST_F(Realize, TheRecordsSettersShowOnTheRealizedWindows) {
    std::string path = compile(dir, kLayout);
    SampleDialog dlg;
    ASSERT_TRUE(dlg.load(path));
    auto* edit = child<GkEditLine>(dlg, "nameEditLine");
    auto* box = child<GkCheckBox>(dlg, "printCkBox");
    auto* combo = child<GkComboBox>(dlg, "kindComboBox");
    auto* ok = child<GkPushButton>(dlg, "ButtonOK");
    auto* cancel = child<GkPushButton>(dlg, "ButtonCancel");
    auto* note = child<GkTextBox>(dlg, "noteTextBox");
    ASSERT_TRUE(edit && box && combo && ok && cancel && note);

    int& changes = dlg.changes;
    // The client and the callback are connected before the first setText, otherwise that change
    // would not be counted.
    edit->setClient(&dlg);
    edit->changedCallback().member = GkMember(&SampleDialog::nameChanged);
    edit->setText("Chapter 2");
    EXPECT_EQ(gk::native(*edit)->text(), "Chapter 2");
    EXPECT_EQ(changes, 1) << "the edit line reports the program's change once";
    edit->setText("Chapter 2");
    EXPECT_EQ(changes, 1) << "the same text is not sent again";
    note->setText("Another");
    EXPECT_EQ(gk::native(*note)->text(), "Another");
    dlg.setTitle("Renamed");
    EXPECT_EQ(gk::text(dlg), "Renamed");

    // The layout stores the box checked, so clearing it first makes both calls a real change.
    box->setChecked(false);
    EXPECT_EQ(gk::native(*box)->checked(), 0);
    box->setChecked(true);
    EXPECT_EQ(gk::native(*box)->checked(), 1);
    ok->setEnabled(false);
    EXPECT_FALSE(gk::native(*ok)->enabled());
    ok->setEnabled(true);
    EXPECT_TRUE(gk::native(*ok)->enabled());
    // ButtonOK was the default from the layout; the setter moves a live window's default as well.
    cancel->setDefault(true);
    EXPECT_TRUE(gk::native(*cancel)->isDefault());
    combo->setSelected(0);
    EXPECT_EQ(gk::native(*combo)->selection(), 0);
    // Replaces the 20 stored in the layout. The field is emptied so that the limit alone decides
    // what stays: of the seven keys typed the first four are kept.
    edit->setTextLimit(4);
    edit->setText("");
    typeIntoWindow(*edit, "abcdefg");
    EXPECT_EQ(edit->text(), "abcd") << "the new limit holds for typing";

    // What the user does still flows into the records.
    gk::click(*box);
    // The last setChecked left the box on, so one click turns it off.
    EXPECT_FALSE(box->checked());
    EXPECT_EQ(gk::native(*box)->checked(), 0);
}

namespace {

// A frame whose menu handlers are found by name, as the program's are.
class TestFrame : public GkStdMdiAppView {
    GK_CLASS(TestFrame)
public:
    // The 30 and 26 are the heights of the tool bar and the status bar, as a later test checks.
    // The name must be the one kMenu gives as client, because the menu finds its target by that
    // string.
    TestFrame() : GkStdMdiAppView(GkFrame(0, 0, 640, 480), 30, 26, 6) { setName("TestFrame"); }
    std::vector<std::string> log;
    bool saveEnabled = false;
    // The File menu's open callback. It runs before the items are shown and also before an
    // accelerator is carried out, so the state of Save, item 1, is worked out afresh from
    // saveEnabled at that moment.
    bool fileSelected(GkObject*) {
        log.push_back("enable");
        if (auto* file = gkCast<GkPopupMenu>(menuBar()->entry(0))) file->item(1)->setDisabled(!saveEnabled);
        return true;
    }
    bool fileOpen(GkObject*) {
        log.push_back("open");
        return true;
    }
    bool fileSave(GkObject*) {
        log.push_back("save");
        return true;
    }
};
GK_DEFINE_CLASS(TestFrame, GkStdMdiAppView)
const GkNamedCallback gSel("TestFrame", "fileSelected", GkMember(&TestFrame::fileSelected));
// The two strings must match the pair in kMenu's callback fields. The compiler cannot check this,
// so renaming a handler means changing it here and in the menu text.
const GkNamedCallback gOpen("TestFrame", "fileOpen", GkMember(&TestFrame::fileOpen));
const GkNamedCallback gSave("TestFrame", "fileSave", GkMember(&TestFrame::fileSave));

// The text after the tab also gives the accelerator: "Ctrl+O" becomes 0x2000 + 'O', that is
// 0x204F. The third item has neither client nor callback and serves for the cut at '|' and for the
// item setters.
const char* kMenu = R"(
resource "MainMenu" GkMenu {
    entries = [
        GkPopupMenu {
            title = "&File"
            client = "TestFrame"
            openCallback = "TestFrame" "fileSelected"
            entries = [
                GkMenuItem { text = "&Open...\tCtrl+O" client = "TestFrame" callback = "TestFrame" "fileOpen" }
                GkMenuItem { text = "&Save\tCtrl+S" client = "TestFrame" callback = "TestFrame" "fileSave" }
                GkMenuItem { text = "Export|Mac only" }
            ]
        }
    ]
}
)";

// A document window that records when it is asked to close and when it is destroyed, and whose
// answer is fixed at construction. It keeps a reference to the log, so a test declares the log
// before the frame: locals are destroyed in reverse order, and windows that go with the frame can
// still write to it.
class Doc : public GkMdiView {
public:
    Doc(GkMdiAppView& f, const char* title, bool refuse, std::vector<std::string>& log)
        : GkMdiView(f, GkFrame(0, 0, 200, 150), title), refuse_(refuse), log_(log) {}
    // The title belongs to the base class, which is still whole while this destructor's body runs.
    ~Doc() override { log_.push_back("deleted " + title()); }
    // True means the window refuses to close.
    bool vetoesClose() override {
        log_.push_back("asked " + title());
        return refuse_;
    }
    bool getMinSize(int& w, int& h) override {
        w = 150;
        h = 150;
        return true;
    }

private:
    bool refuse_;
    std::vector<std::string>& log_;
};

}  // namespace

TEST_F(Realize, AMenuFromResourcesShowsItsItemsAndAcceleratorsAndADisabledOneDoesNothing) {
    TestFrame::staticClass();  // registered before the menu names it
    std::string path = compile(dir, kMenu);
    TestFrame frame;
    GkRscArchiver ar;
    ASSERT_TRUE(ar.open(2, path));
    std::unique_ptr<GkObject> menu = ar.getResource("MainMenu", nullptr, &frame, GkRealize::kYes);
    ar.close();
    ASSERT_TRUE(gkCast<GkMenu>(menu.get()));
    // Ownership passes from the general object pointer to a menu pointer and on to the frame. The
    // static_cast relies on the gkCast check just above.
    frame.setMenuBar(std::unique_ptr<GkMenu>(static_cast<GkMenu*>(menu.release())));
    GkPopupMenu* file = frame.menuBar()->popup(0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->item(0)->accelerator(), 0x2000 + 'O');
    EXPECT_EQ(file->item(2)->text(), "Export") << "text after '|' is cut";

    GkNative* fn = gk::native(frame);
    auto* main = fn->impl()->outer.data();
    ASSERT_NE(main, nullptr);
    auto bars = main->findChildren<QMenuBar*>();
    ASSERT_EQ(bars.size(), 1);
    ASSERT_EQ(bars[0]->actions().size(), 1);
    QMenu* fileMenu = bars[0]->actions()[0]->menu();
    ASSERT_NE(fileMenu, nullptr);

    // The accelerator counts as taken although Save does not run: the open callback goes first,
    // finds saveEnabled false and disables the item, so "enable" is logged and "save" is not.
    EXPECT_TRUE(gk::pressAccelerator(*frame.menuBar(), 0x2000 + 'S'));
    EXPECT_EQ(frame.log, std::vector<std::string>{"enable"}) << "Save is disabled by the open callback";
    // The menu shows its items, as they stand, once it opens.
    fileMenu->popup(QPoint(0, 0));
    // Opening the menu is enough to run the open callback a second time; nothing is chosen from
    // it.
    fileMenu->hide();
    EXPECT_EQ(frame.log, (std::vector<std::string>{"enable", "enable"}));
    ASSERT_EQ(fileMenu->actions().size(), 3);
    EXPECT_EQ(fileMenu->actions()[0]->text(), "&Open...\tCtrl+O");
    EXPECT_FALSE(fileMenu->actions()[1]->isEnabled());
    frame.saveEnabled = true;
    gk::show(frame);
    // The text is the control character that goes with Ctrl+S: 'S' is 0x53, and its low five bits
    // are 0x13. Save now runs because the open callback, called first again, enables it.
    QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, "\x13");
    QApplication::sendEvent(main, &ctrlS);
    EXPECT_EQ(frame.log, (std::vector<std::string>{"enable", "enable", "enable", "save"}));
    gk::chooseItem(*file->item(0));
    EXPECT_EQ(frame.log.back(), "open");

    // The items' own setters show on the menu bar.
    file->item(2)->setDisabled(true);
    EXPECT_FALSE(fileMenu->actions()[2]->isEnabled());
    file->item(2)->setChecked(true);
    EXPECT_TRUE(fileMenu->actions()[2]->isChecked());
    file->item(2)->setText("Export...");
    EXPECT_EQ(fileMenu->actions()[2]->text(), "Export...");
    file->item(2)->setDisabled(false);
    EXPECT_TRUE(fileMenu->actions()[2]->isEnabled());
}

// Dialogs one after the other, the first gone before the second shows and
// nothing dispatched between them (a command that opens the next as the
// first closes), over a frame that had not become active yet (the offscreen
// platform activates nothing by itself): the frame has the input after the
// last.
TEST_F(Realize, TheFrameTakesTheInputBackAfterDialogsBackToBack) {
    TestFrame frame;
    GkNotifier& n = GkNotifier::notifier();
    // The notifier is shared by all the tests, so the application and the hook replaced here are
    // kept and put back at the end.
    GkAppView* application = n.application();
    n.setApplication(&frame);
    gk::show(frame);
    // Each dialog becomes active, as a user's would, before it ends.
    GkNotifier::ModalHook old = n.setModalHook([&n](GkWindow* w) {
        // Lets the dialog's activation be delivered before it ends. Without it the dialog would go
        // without having been active, which is not the case under test.
        n.dispatchPending();
        static_cast<GkDialog*>(w)->endModal(0);
    });
    auto dialog = [] {
        auto d = std::make_unique<GkDialog>();
        d->frame().set(0, 0, 120, 80);
        EXPECT_TRUE(gk::realize(*d));
        return d;
    };
    std::unique_ptr<GkDialog> first = dialog();
    gk::runModal(*first);
    // The first dialog is destroyed before the second is made, and no events are dispatched in
    // between. That gap is what the test is about, so a dispatchPending() here would defeat it.
    first.reset();
    std::unique_ptr<GkDialog> second = dialog();
    gk::runModal(*second);
    second.reset();
    n.dispatchPending();
    EXPECT_EQ(QApplication::activeWindow(), gk::native(frame)->impl()->outer.data());
    n.setModalHook(std::move(old));
    n.setApplication(application);
}

// Cascade leaves every window large enough to work in: as large as the area
// allows with the title bars of those under it showing, each further in than
// the one under it, and all inside the area.
TEST_F(Realize, CascadeKeepsEachWindowLargeAndInsideTheArea) {
    std::vector<std::string> log;
    TestFrame frame;
    gk::show(frame);
    for (const char* title : {"One", "Two", "Three"}) frame.mdiClient().open<Doc>(title, false, log);
    QMdiArea* area = gk::native(frame)->impl()->mdi;
    const QRect inside = area->viewport()->rect();
    frame.cascade(nullptr);
    // Starts outside the area so that a first window at 0, 0 still counts as further in.
    QPoint previous(-1, -1);
    // Qt gives the stacking order from the bottom window to the top one, the order in which the
    // cascade steps inward.
    for (QMdiSubWindow* s : area->subWindowList(QMdiArea::StackingOrder)) {
        SCOPED_TRACE(s->windowTitle().toStdString());
        EXPECT_GE(s->width(), inside.width() / 2);
        EXPECT_GE(s->height(), inside.height() / 2);
        EXPECT_TRUE(inside.contains(s->geometry())) << s->geometry().x() << "," << s->geometry().y();
        EXPECT_GT(s->x(), previous.x());
        EXPECT_GT(s->y(), previous.y());
        previous = s->pos();
    }
    // Closes the windows while the log they write to is still there.
    frame.mdiClient().closeAll();
}

TEST_F(Realize, AnMdiFrameOpensTwoChildrenAndClosesTheOneThatDoesNotRefuse) {
    std::vector<std::string> log;
    TestFrame frame;
    gk::show(frame);
    Doc* keep = frame.mdiClient().open<Doc>("Keep", true, log);
    Doc* go = frame.mdiClient().open<Doc>("Go", false, log);
    EXPECT_EQ(frame.mdiClient().children().size(), 2u);
    EXPECT_EQ(gk::native(frame)->impl()->mdi->subWindowList().size(), 2);
    EXPECT_EQ(gk::native(*go)->impl()->outer->minimumSizeHint(), QSize(150, 150));

    gk::native(*go)->impl()->outer->close();  // the close box
    // The window is asked first and destroyed within the close itself, with no events dispatched
    // in between, so go must not be used from here on.
    EXPECT_EQ(log, (std::vector<std::string>{"asked Go", "deleted Go"}));
    EXPECT_EQ(frame.mdiClient().children(), std::vector<GkMdiView*>{keep});
    gk::native(*keep)->impl()->outer->close();
    EXPECT_EQ(frame.mdiClient().children().size(), 1u) << "a window that refuses stays";
    EXPECT_TRUE(frame.vetoesClose());

    log.clear();
    frame.closeApp(nullptr);
    EXPECT_FALSE(GkNotifier::notifier().quitting()) << "the frame stays while a child refuses";
    frame.mdiClient().closeAll();
    // Since the log was cleared Keep has been asked once and then deleted, although it still
    // refuses: closeAll() does not heed a refusal, while closeApp() does.
    EXPECT_EQ(log, (std::vector<std::string>{"asked Keep", "deleted Keep"}));
    frame.closeApp(nullptr);
    EXPECT_TRUE(GkNotifier::notifier().quitting());
    // With quitting already set, run() returns instead of waiting for events.
    EXPECT_EQ(GkNotifier::notifier().run(), 0);
}

TEST_F(Realize, TheToolBarAndStatusBarTakeTheirHeightsAndButtonsAttachToThem) {
    TestFrame frame;
    gk::show(frame);
    GkToolBar* tb = frame.toolBar();
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(gk::frame(*tb).height(), 30);
    EXPECT_EQ(gk::frame(*frame.statusBar()).height(), 26);
    auto button = std::make_unique<GkBitMapButton>();
    button->frame().set(0, 0, 24, 24);
    // The attachments override the position in the frame but not the size: the button set at 0, 0
    // moves to 28, 2 and stays 24 by 24. They take effect when layoutChildren runs.
    button->setAttachment(GkWindow::kLeft, GkAttachment::kParentEdge, 28);
    button->setAttachment(GkWindow::kTop, GkAttachment::kParentEdge, 2);
    // The tool bar takes ownership, and the pointer returned is used from here on because button
    // is empty after the move.
    GkWindow* b = tb->addChild(std::move(button));
    ASSERT_TRUE(gk::realize(*b));
    gk::layoutChildren(*tb);
    EXPECT_EQ(gk::frame(*b), GkRectangle::fromSize(28, 2, 24, 24));
    frame.showToolBar(false);
    EXPECT_FALSE(gk::visible(*tb));
}

// Document windows may be placed before the frame first shows (a file opened
// from the command line): the client area is already the one it shows.
TEST_F(Realize, TheMdiClientAreaHasItsSizeBeforeTheFrameShows) {
    for (bool bars : {false, true}) {
        TestFrame frame;
        frame.showToolBar(bars);
        frame.showStatusBar(bars);
        // Measured before show() and compared after the pending events are dispatched, so a layout
        // that settles late would show as a difference.
        const int hiddenWidth = gk::clientWidth(frame), hiddenHeight = gk::clientHeight(frame);
        gk::show(frame);
        GkNotifier::notifier().dispatchPending();
        EXPECT_EQ(hiddenWidth, gk::clientWidth(frame)) << bars;
        EXPECT_EQ(hiddenHeight, gk::clientHeight(frame)) << bars;
        EXPECT_GT(gk::clientWidth(frame), 600) << bars;
        // The frame is 480 high. With both bars 480 - 30 - 26 leaves 424 and without them the full
        // 480; the limits of 380 and 430 leave room for the menu bar and borders.
        EXPECT_GT(gk::clientHeight(frame), bars ? 380 : 430) << bars;
    }
}

TEST_F(Realize, DocumentWindowsActivateAndDeactivate) {
    struct Tracked : GkMdiView {
        Tracked(GkMdiAppView& f, const char* t, std::vector<std::string>& log)
            : GkMdiView(f, GkFrame(0, 0, 200, 150), t), log_(log) {}
        bool activated() override {
            log_.push_back("on " + title());
            return true;
        }
        bool deactivated() override {
            log_.push_back("off " + title());
            return true;
        }
        std::vector<std::string>& log_;
    };
    std::vector<std::string> log;
    TestFrame frame;
    gk::show(frame);
    EXPECT_EQ(GkNotifier::notifier().application() != nullptr, true);
    auto* a = frame.mdiClient().open<Tracked>("A", log);
    auto* b = frame.mdiClient().open<Tracked>("B", log);
    // Opening the windows has already logged activations. Clearing them leaves what a->activate()
    // causes.
    log.clear();
    a->activate();
    EXPECT_TRUE(a->isActive());
    EXPECT_FALSE(b->isActive());
    // Both entries must be there, but their order is left open.
    EXPECT_NE(std::find(log.begin(), log.end(), "on A"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "off B"), log.end());
    EXPECT_EQ(frame.mdiClient().activeChild(), a);
}

TEST_F(Realize, BitmapButtonsTakeTheirFacesFromTheResourceFile) {
    std::string path = compile(dir, R"(
resource "toolDlog" GkDialog {
    name = "toolDlog"
    frame = { x = 0 y = 0 width = 200 height = 100 }
    children = [
        GkBitMapButton { name = "saveBtn" frame = { x = 10 y = 10 width = 24 height = 24 } faceRows = 3 faces = 3 faceName = "SaveFaces" }
        GkScrollBar { name = "zoomBar" frame = { x = 10 y = 60 width = 150 height = 16 } maximum = 100 lineStep = 1 pageStep = 10 position = 40 }
    ]
}
)");
    {
        // Three faces of 24 x 24 stacked: red, green, grey.
        GkBitMap faces;
        // 72 is three faces of 24 rows one above the other, matching faceRows = 3 in the layout.
        ASSERT_TRUE(gk::createBitmap(faces, 24, 72, GkBitDepth::Screen));
        GkPort port;
        ASSERT_TRUE(port.openOn(faces));
        port.fill(GkRectangle::fromSize(0, 0, 24, 24), GkBrush{GkRgb(255, 0, 0)});
        port.fill(GkRectangle::fromSize(0, 24, 24, 24), GkBrush{GkRgb(0, 255, 0)});
        port.fill(GkRectangle::fromSize(0, 48, 24, 24), GkBrush{GkRgb(128, 128, 128)});
        // Drawing is finished and the port let go before the bitmap is written to the file.
        port.close();
        GkRscArchiver ar;
        // Opened to add to the file: toolDlog, written by compile(), has to remain, since it is
        // read back below.
        ASSERT_TRUE(ar.open(6, path));
        ASSERT_TRUE(ar.putResource("SaveFaces", &faces));
        ar.close();
    }
    GkRscArchiver ar;
    ASSERT_TRUE(ar.open(2, path));
    // o owns the dialog for the rest of the test; dlg is a plain pointer into it.
    std::unique_ptr<GkObject> o = ar.getResource("toolDlog", nullptr, nullptr, GkRealize::kYes);
    auto* dlg = gkCast<GkDialog>(o.get());
    ASSERT_NE(dlg, nullptr);
    // The layout holds just the name "SaveFaces". The picture is fetched here, so the archiver
    // must still be open.
    gk::loadChildResources(*dlg, ar);
    ar.close();
    auto* button = child<GkBitMapButton>(*dlg, "saveBtn");
    ASSERT_TRUE(button->face());
    gk::show(*dlg);
    QImage up = gk::native(*button)->impl()->outer->grab().toImage();
    // The pixel at 12, 12 is the middle of the 24 by 24 button, away from its edges, and the mask
    // drops the alpha byte. Red shows that the first face is drawn.
    EXPECT_EQ(up.pixel(12, 12) & 0xffffff, 0xff0000u) << "the first face, up";
    gk::enable(*button, false);
    QImage off = gk::native(*button)->impl()->outer->grab().toImage();
    EXPECT_EQ(off.pixel(12, 12) & 0xffffff, 0x808080u) << "the third face, disabled";

    auto* bar = child<GkScrollBar>(*dlg, "zoomBar");
    EXPECT_EQ(gk::native(*bar)->scrollPosition(), 40);
    auto* qbar = qobject_cast<QAbstractSlider*>(gk::native(*bar)->impl()->outer.data());
    ASSERT_NE(qbar, nullptr);
    // One page step of 10 from the stored 40 gives 50. The step is made on the Qt slider and read
    // from the record, so it shows that the user's scrolling reaches the object.
    qbar->triggerAction(QAbstractSlider::SliderPageStepAdd);  // as the user pages
    EXPECT_EQ(bar->position(), 50);
}

TEST_F(Realize, AMessageBoxAnsweredByTheResponderReturnsTheScriptedResult) {
    qwtest::MessageRecorder recorder;
    // Answers are given out in the order they are queued: No for the first message, Cancel for the
    // second.
    recorder.answer(kAnswerNo);
    recorder.answer(kAnswerCancel);
    EXPECT_EQ(QWshowMessage(kMsgSaveItem, {" changes to", "Question"}, QWbuttons::YesNoCancel, QWicon::Warning),
              kAnswerNo);
    // A message with its text given directly goes through the same recorder as one named by a
    // string id.
    EXPECT_EQ(GkAlert::showMessage("GkWindow::getFrom():  Unable to retrieve child.", "ERROR!", QWbuttons::OkCancel),
              kAnswerCancel);
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_EQ(recorder.messages()[0].stringId, kMsgSaveItem);
    EXPECT_EQ(recorder.messages()[0].params[1], "Question");
    EXPECT_EQ(recorder.messages()[0].buttons, QWbuttons::YesNoCancel);
    EXPECT_EQ(recorder.messages()[1].caption, "ERROR!");
}
