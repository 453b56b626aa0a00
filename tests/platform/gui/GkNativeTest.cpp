// Native windows and controls behind the peers: events reach the sink as
// virtual calls, controls report what the user does, texts keep Windows
// conventions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLayout.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkNative.h"
#include "platform/gui/GkNative_p.h"

namespace {

// Event sink that writes each call as one line of text, so that tests can compare both the order
// and the arguments. The results matter as well: they tell the peer whether the window has dealt
// with the event itself.
struct Recorder : GkWindowEvents {
    std::vector<std::string> log;
    // False lets a key go on to the native control, which typing into an edit line depends on;
    // true keeps it for the window.
    bool takeKeys = false;
    bool mouseDown(const GkPoint& p, int m) override {
        log.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(m));
        return true;
    }
    bool key(int code, int ch) override {
        log.push_back("key " + std::to_string(code) + " " + std::to_string(ch));
        return takeKeys;
    }
    bool givenFocus() override {
        log.push_back("focus");
        return false;
    }
    bool paint(const GkRectangle& a) override {
        log.push_back("paint " + std::to_string(a.width()) + "x" + std::to_string(a.height()));
        return true;
    }
    bool closeRequested() override {
        log.push_back("close");
        return true;
    }
    void notice(GkNotice n, long v) override {
        // The tests below meet notice 0 for a click, 3 for a changed text and 4 for an edit line
        // that is out of space.
        log.push_back("notice " + std::to_string(int(n)) + " " + std::to_string(v));
    }
};

QWidget* widget(GkNative* p) {
    return p->impl()->outer;
}

// Sends one key press per character, with the upper-case letter as the key and the character
// itself as the text: "c" goes out as key 67 with text 99. sendEvent delivers at once, so no event
// loop is needed.
void typeInto(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// Keys that produce no character leave the text empty.
void press(QWidget* w, int key, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent e(QEvent::KeyPress, key, m, text);
    QApplication::sendEvent(w, &e);
}

class Peers : public ::testing::Test {
protected:
    void SetUp() override { GkNotifier::notifier(); }
    // Peers hold plain pointers to their sinks. The sinks are members of the fixture, so they
    // outlive the peers, which are locals of the test bodies.
    Recorder dialogSink, editSink, okSink, listSink;
};

}  // namespace

TEST_F(Peers, EditLineTypingIsReportedAndReadBackAsWindows1252) {
    auto dlg = GkNative::create(GkNativeKind::Dialog, nullptr, GkRectangle::fromSize(100, 100, 300, 200), 0, "Test",
                                &dialogSink);
    auto edit =
        GkNative::create(GkNativeKind::EditLine, dlg.get(), GkRectangle::fromSize(10, 10, 120, 22), 1, "", &editSink);
    dlg->show();
    edit->setTextLimit(6);
    // Twelve characters are typed against a limit of 6. "café a" goes in, with the accented letter
    // as the single byte E9, and the remaining "u lait" is six keys that are refused.
    typeInto(widget(edit.get()), QString::fromUtf8("caf\u00e9 au lait"));
    EXPECT_EQ(edit->text(), "caf\xe9 a") << "the limit stops typing";
    int changes = 0, full = 0;
    // rfind with position 0 tests for a prefix, so a line counts whatever value follows the notice
    // number.
    for (auto& l : editSink.log) changes += l.rfind("notice 3", 0) == 0, full += l.rfind("notice 4", 0) == 0;
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(full, 6) << "each key past the limit reports running out of space";
    EXPECT_EQ(editSink.log.front(), "key 67 99") << "keys reach the sink first: C with character c";

    edit->setEditSelection(1, 3);
    int a, b;
    edit->editSelection(a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    // The end is cut back to the text's length of 6 instead of the call being refused.
    edit->setEditSelection(0, 99);
    edit->editSelection(a, b);
    EXPECT_EQ(b, 6) << "a range past the end selects to the end";
}

TEST_F(Peers, EditBoxHandsBackCrLfAndCountsItAsTwoCharacters) {
    auto dlg = GkNative::create(GkNativeKind::Dialog, nullptr, GkRectangle::fromSize(0, 0, 300, 200), 0, "", nullptr);
    auto box =
        GkNative::create(GkNativeKind::EditBox, dlg.get(), GkRectangle::fromSize(10, 10, 200, 80), 1, "", nullptr);
    // A lone CR and a CR LF both count as one line break, and both read back as CR LF.
    box->setText("one\rtwo\r\nthree");
    EXPECT_EQ(box->text(), "one\r\ntwo\r\nthree");
    // Positions count bytes of the CR LF text: "one" takes 0 to 2, the break 3 and 4, "two" 5 to
    // 7, and the end 8 is exclusive.
    box->setEditSelection(5, 8);  // "two" starts after "one" CR LF
    int a, b;
    box->editSelection(a, b);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 8);
    auto* e = widget(box.get());
    // Typing replaces the selection. That only "two" disappears shows that the positions were
    // carried over to the widget's own counting, and not merely stored and handed back.
    typeInto(e, "X");
    EXPECT_EQ(box->text(), "one\r\nX\r\nthree");
}

TEST_F(Peers, ButtonsReportClicksReturnPressesTheDefaultButtonEscapeAsksToClose) {
    auto dlg =
        GkNative::create(GkNativeKind::Dialog, nullptr, GkRectangle::fromSize(0, 0, 300, 200), 0, "", &dialogSink);
    auto edit =
        GkNative::create(GkNativeKind::EditLine, dlg.get(), GkRectangle::fromSize(10, 10, 120, 22), 1, "", nullptr);
    auto ok =
        GkNative::create(GkNativeKind::PushButton, dlg.get(), GkRectangle::fromSize(10, 50, 75, 24), 0, "OK", &okSink);
    dlg->show();
    ok->setDefault(true);
    // Return is pressed in the edit line, not on the button; the dialog passes it to its default
    // button, which reports an ordinary click.
    press(widget(edit.get()), Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(okSink.log, std::vector<std::string>{"notice 0 0"});
    press(widget(edit.get()), Qt::Key_Escape);
    // Escape only asks: the dialog's sink gets the request and the dialog is still there for the
    // steps below.
    EXPECT_EQ(dialogSink.log.back(), "close");
    ok->enable(false);
    ok->click();
    EXPECT_EQ(okSink.log.size(), 1u) << "a disabled button does not click";
}

TEST_F(Peers, RadioButtonsStandTogetherWithoutExcludingEachOther) {
    auto dlg = GkNative::create(GkNativeKind::Dialog, nullptr, GkRectangle::fromSize(0, 0, 300, 200), 0, "", nullptr);
    auto a =
        GkNative::create(GkNativeKind::RadioButton, dlg.get(), GkRectangle::fromSize(10, 10, 100, 20), 0, "A", nullptr);
    auto b =
        GkNative::create(GkNativeKind::RadioButton, dlg.get(), GkRectangle::fromSize(10, 30, 100, 20), 0, "B", nullptr);
    // Both buttons have the dialog as parent, where Qt's own radio buttons exclude each other by
    // default. Here the first must stay checked when the second is clicked.
    a->click();
    b->click();
    EXPECT_EQ(a->checked(), 1);
    EXPECT_EQ(b->checked(), 1) << "exclusion is the group's business";
    b->click();
    EXPECT_EQ(b->checked(), 1) << "clicking a checked radio button keeps it checked";
    auto tri =
        GkNative::create(GkNativeKind::TriState, dlg.get(), GkRectangle::fromSize(10, 50, 100, 20), 0, "T", nullptr);
    // State 2 is the third one, beside 0 and 1, and has to read back as 2 and not as plain
    // checked.
    tri->setChecked(2);
    EXPECT_EQ(tri->checked(), 2);
}

TEST_F(Peers, ListsAndCombosReportSelectionsMadeByTheUserOnly) {
    auto dlg = GkNative::create(GkNativeKind::Dialog, nullptr, GkRectangle::fromSize(0, 0, 300, 200), 0, "", nullptr);
    auto list =
        GkNative::create(GkNativeKind::ListBox, dlg.get(), GkRectangle::fromSize(10, 10, 100, 80), 0, "", &listSink);
    for (const char* s : {"alpha", "beta", "gamma"}) list->addEntry(s);
    // A selection made by the program changes the list without a notice, so a handler that selects
    // an entry itself does not get called again for it.
    list->select(1);
    EXPECT_EQ(list->selection(), 1);
    EXPECT_TRUE(listSink.log.empty());
    EXPECT_EQ(list->entryText(2), "gamma");
    list->removeEntry(0);
    EXPECT_EQ(list->entryCount(), 2);

    Recorder comboSink;
    auto combo =
        GkNative::create(GkNativeKind::ComboBox, dlg.get(), GkRectangle::fromSize(10, 100, 100, 24), 0, "", &comboSink);
    combo->addEntry("On All Pages");
    combo->addEntry("On First Page Only");
    // A plain QComboBox selects its first entry as soon as it gets one; this peer has to stay at
    // no selection, -1, until something is chosen.
    EXPECT_EQ(combo->selection(), -1);
    combo->select(1);
    EXPECT_EQ(combo->text(), "On First Page Only");
    EXPECT_TRUE(comboSink.log.empty());
    // A frame that reaches down over the dropped list (as layouts size a
    // combo box) shows the closed field alone, not a tall box over the
    // controls below it.
    EXPECT_EQ(combo->frame().height(), 24);
    // The height of 120 asked for is cut to that of the closed field, at most 40 here, while the
    // width is kept.
    combo->setFrame(GkRectangle::fromSize(10, 100, 100, 120));
    EXPECT_GT(combo->frame().height(), 0);
    EXPECT_LE(combo->frame().height(), 40);
    EXPECT_EQ(combo->frame().width(), 100);

    auto multi = GkNative::create(GkNativeKind::MultiListBox, dlg.get(), GkRectangle::fromSize(120, 10, 100, 80), 0, "",
                                  nullptr);
    for (const char* s : {"1", "2", "3", "4"}) multi->addEntry(s);
    // Each call changes one entry and leaves the others alone, so 0 and 3 end up selected
    // together, listed in ascending order.
    multi->setSelected(0, true);
    multi->setSelected(3, true);
    EXPECT_EQ(multi->selectedEntries(), (std::vector<int>{0, 3}));
}

// A line wider than its list box scrolls into view whole, wherever it
// stands (Auto Select's chapter lines end in titles of any length): the
// width of the last line is not taken for all.
TEST_F(Peers, AListScrollsAcrossToItsWidestLine) {
    auto dlg = GkNative::create(GkNativeKind::Dialog, nullptr, GkRectangle::fromSize(0, 0, 300, 200), 0, "", nullptr);
    // Both list kinds are checked in the same dialog; each list is destroyed at the end of its
    // turn, before the next one is made.
    for (GkNativeKind kind : {GkNativeKind::ListBox, GkNativeKind::MultiListBox}) {
        auto list = GkNative::create(kind, dlg.get(), GkRectangle::fromSize(10, 10, 100, 80), 0, "", nullptr);
        auto* view = qobject_cast<QListWidget*>(widget(list.get()));
        ASSERT_NE(view, nullptr);
        // Shown empty first, then filled, as a dialog fills its lists.
        dlg->show();
        QApplication::processEvents();
        list->addEntry("1    The water cycle of the planet, its oceans, its rivers and the climate they make");
        // The short line comes last on purpose: if the width were taken from it, the list would
        // have nothing to scroll and the maximum would be 0.
        list->addEntry("2    Light");
        QApplication::processEvents();
        EXPECT_GT(view->horizontalScrollBar()->maximum(), 0) << "the long line cannot be scrolled into view";
        // A scroll range above 0 could still cut off the end of the line, so the row must also be
        // at least as wide as its text.
        EXPECT_GE(view->visualRect(view->model()->index(0, 0)).width(),
                  view->fontMetrics().horizontalAdvance(view->item(0)->text()));
    }
}

TEST_F(Peers, CanvasEventsBecomeVirtualCallsAndPaintOnlyWhatIsInvalid) {
    auto popup =
        GkNative::create(GkNativeKind::Popup, nullptr, GkRectangle::fromSize(0, 0, 200, 100), 0, "P", &dialogSink);
    popup->show();
    // Lets the work that showing the window leaves pending finish first, so that it does not turn
    // up in the log later.
    GkNotifier::notifier().dispatchPending();
    QWidget* w = widget(popup.get());
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(12, 7), w->mapToGlobal(QPointF(12, 7)), Qt::LeftButton,
                     Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(w, &down);
    // The position is the one within the window, not the one on the screen.
    EXPECT_EQ(dialogSink.log.back(), "down 12,7 1");
    dialogSink.takeKeys = true;
    // The press carries no text, yet the sink gets character 9, so the peer derives the tab
    // character from the key. The modifier is combined with the key code in one number.
    press(w, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(dialogSink.log.back(), "key " + std::to_string(kVkTab | kKeyControl) + " 9") << "Tab reaches the window";

    dialogSink.log.clear();
    // Painting happens before repaint() returns, as nothing is dispatched before the check.
    // Without a rectangle it covers the whole client area in a single call.
    popup->repaint();
    ASSERT_EQ(dialogSink.log.size(), 1u);
    EXPECT_EQ(dialogSink.log[0],
              "paint " + std::to_string(popup->clientWidth()) + "x" + std::to_string(popup->clientHeight()));
    dialogSink.log.clear();
    w->repaint();  // an exposure: the kept pixels are shown, nothing is painted again
    EXPECT_TRUE(dialogSink.log.empty());
    GkRectangle part = GkRectangle::fromSize(5, 5, 10, 10);
    // With a rectangle, the sink is asked for that part alone.
    popup->repaint(&part);
    EXPECT_EQ(dialogSink.log, std::vector<std::string>{"paint 10x10"});
}

TEST_F(Peers, MouseCaptureEndsOnEveryPath) {
    auto popup =
        GkNative::create(GkNativeKind::Popup, nullptr, GkRectangle::fromSize(0, 0, 200, 100), 0, "P", &dialogSink);
    popup->show();
    GkNotifier::notifier().dispatchPending();
    QWidget* w = widget(popup.get());
    // The handler of the release forgets to end the capture.
    popup->captureMouse(true);
    EXPECT_EQ(QWidget::mouseGrabber(), w);
    // The event says that no button is held any more, the state in which the capture has to end.
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "the last button up ends it";
    // The capture is taken anew before each path, since the path before it has ended it.
    popup->captureMouse(true);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(w, &out);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "so does losing the focus";
    popup->captureMouse(true);
    popup->show(false);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "and hiding the window";
}

TEST_F(Peers, AHandlerMayDeleteItsOwnWindow) {
    // Sink that destroys the dialog through the test's own pointer while the button is still
    // reporting its click. It is declared before the peers and so outlives them.
    struct Closer : GkWindowEvents {
        std::unique_ptr<GkNative>* self = nullptr;
        void notice(GkNotice, long) override { self->reset(); }
    } closer;
    auto dlg = GkNative::create(GkNativeKind::Dialog, nullptr, GkRectangle::fromSize(0, 0, 300, 200), 0, "", nullptr);
    auto button =
        GkNative::create(GkNativeKind::PushButton, dlg.get(), GkRectangle::fromSize(10, 10, 75, 24), 0, "Go", &closer);
    closer.self = &dlg;
    QPointer<QWidget> b = widget(button.get());
    button->click();  // deletes the dialog (and so the button's native window) from inside the click
    // The pointer is empty as soon as click() returns, but the native widgets may still be waiting
    // for deletion.
    EXPECT_EQ(dlg, nullptr);
    GkNotifier::notifier().dispatchPending();
    // Runs the deferred deletions by hand, as this test has no event loop to do so.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(b.isNull());
    // The button's peer is still there after its native widget has gone with the dialog, and must
    // be able to go without it.
    button.reset();
}

TEST(Layout, FramesResolveProportionallyAndAttachmentsFollowTheParent) {
    // Values from -10000 to -20000 are shares of the parent, from none to all of it: -15000 of 640
    // gives 320, and -12500 of 480 gives 120.
    EXPECT_EQ(GkResolveFrame({2, -10000, -10000, -20000, -20000}, 640, 480), GkRectangle::fromSize(0, 0, 640, 480));
    EXPECT_EQ(GkResolveFrame({2, -15000, 10, 100, -12500}, 640, 480), GkRectangle::fromSize(320, 10, 100, 120));
    // The first number says how to read the other four: 2 takes a corner and a size, 1 two
    // opposite corners (110 - 10 = 100 wide), and 3 a centre and a size (100 - 40 / 2 = 80).
    EXPECT_EQ(GkResolveFrame({1, 10, 20, 110, 70}, 640, 480), GkRectangle::fromSize(10, 20, 100, 50));
    EXPECT_EQ(GkResolveFrame({3, 100, 100, 40, 20}, 640, 480), GkRectangle::fromSize(80, 90, 40, 20));
    // A negative value short of -10000 is no share of the parent, and comes out as 0.
    EXPECT_EQ(GkResolveFrameValue(-2048, 500), 0);

    // The header window: Finished at the bottom right, the page between the
    // "Print:" box and Finished, the inset box 4 pixels inside the page.
    using A = GkLayoutAttachment;
    std::vector<GkLayoutItem> kids(3);
    kids[0].rect = GkRectangle::fromSize(0, 0, 90, 24);  // Finished
    // The third number names a sibling counted from 1, so 2 means kids[1]; attachments to the
    // parent have 0 there. The second is the offset, negative towards the left or top.
    kids[0].sides[kSideBottom] = {A::kParent, -6, 0};
    kids[0].sides[kSideRight] = {A::kParent, -4, 0};
    kids[1].rect = GkRectangle::fromSize(100, 2, 128, 18);  // Print:
    kids[2].rect = GkRectangle::fromSize(0, 0, 10, 10);     // the page
    kids[2].sides[kSideTop] = {A::kNextTo, 5, 2};
    kids[2].sides[kSideLeft] = {A::kParent, 14, 0};
    kids[2].sides[kSideBottom] = {A::kNextTo, -5, 1};
    kids[2].sides[kSideRight] = {A::kParent, -10, 0};
    GkLayoutChildren(kids, 634, 474);
    EXPECT_EQ(kids[0].rect, GkRectangle::fromSize(634 - 4 - 90, 474 - 6 - 24, 90, 24));
    // Top is the lower edge of "Print:", 2 + 18, plus 5 = 25, and bottom is 5 above Finished. With
    // both sides of an axis attached, the page stretches and its 10 x 10 start size is lost,
    // whereas Finished, with one side each, keeps its size and moves.
    EXPECT_EQ(kids[2].rect, (GkRectangle{14, 25, 624, 474 - 6 - 24 - 5}));

    // A forward reference settles in a second pass; a missing sibling is ignored.
    std::vector<GkLayoutItem> two(2);
    two[0].rect = GkRectangle::fromSize(0, 0, 50, 20);
    two[0].sides[kSideLeft] = {A::kNextTo, 2, 2};
    two[1].rect = GkRectangle::fromSize(0, 0, 30, 20);
    two[1].sides[kSideLeft] = {A::kParent, 10, 0};
    // There is no ninth item, so the top stays where the rectangle had it, at 0.
    two[1].sides[kSideTop] = {A::kAligned, 3, 9};
    GkLayoutChildren(two, 200, 100);
    EXPECT_EQ(two[1].rect, GkRectangle::fromSize(10, 0, 30, 20));
    // The right edge of two[1] ends at 10 + 30 = 40, and 2 more give 42. Against its starting
    // place the result would have been 32.
    EXPECT_EQ(two[0].rect, GkRectangle::fromSize(42, 0, 50, 20));
}

TEST_F(Peers, WhileAModalPopupIsSetOnlyItGetsInput) {
    // Two different addresses stand for the owning windows. There are no GkWindow objects behind
    // them, so the modal check may compare these pointers but not follow them.
    static char keys[2];
    auto* frameWindow = reinterpret_cast<GkWindow*>(&keys[0]);
    auto* progressWindow = reinterpret_cast<GkWindow*>(&keys[1]);
    auto frame =
        GkNative::create(GkNativeKind::Popup, nullptr, GkRectangle::fromSize(0, 0, 400, 300), 0, "Frame", nullptr);
    auto busyButton = GkNative::create(GkNativeKind::PushButton, frame.get(), GkRectangle::fromSize(10, 10, 80, 24), 0,
                                       "Delete", &okSink);
    auto progress =
        GkNative::create(GkNativeKind::Popup, nullptr, GkRectangle::fromSize(50, 50, 310, 85), 0, "Progress", nullptr);
    auto stop = GkNative::create(GkNativeKind::PushButton, progress.get(), GkRectangle::fromSize(120, 50, 70, 24), 0,
                                 "Stop", &listSink);
    // Only the two pop-ups get an owner; whether a button is blocked has to follow from the window
    // it stands in.
    frame->setOwner(frameWindow);
    progress->setOwner(progressWindow);
    frame->show();
    progress->show();
    GkNotifier& n = GkNotifier::notifier();
    n.setModalPopup(progressWindow);
    // Sends a press and a release as mouse events instead of calling click(), because input is
    // what the modal pop-up holds back. The point 5,5 lies inside both buttons.
    auto clickAt = [](GkNative* b) {
        QWidget* w = b->impl()->outer;
        QPointF c(5, 5);
        QMouseEvent down(QEvent::MouseButtonPress, c, w->mapToGlobal(c), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, c, w->mapToGlobal(c), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &down);
        QApplication::sendEvent(w, &up);
    };
    n.dispatchPending();
    // Counts click notices only, as the sinks may also log focus or other events.
    auto clicks = [](const Recorder& r) { return std::count(r.log.begin(), r.log.end(), "notice 0 0"); };
    clickAt(busyButton.get());
    clickAt(stop.get());
    n.dispatchPending();
    EXPECT_EQ(clicks(okSink), 0) << "the frame's button is blocked";
    EXPECT_EQ(clicks(listSink), 1);
    // The notifier is shared with the other tests, so the modal pop-up must not stay set. The
    // count of 1 after the next click also shows that the blocked click was dropped, not saved up
    // for later.
    n.setModalPopup(nullptr);
    clickAt(busyButton.get());
    EXPECT_EQ(clicks(okSink), 1);
}
