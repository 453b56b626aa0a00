// Timers, loops, the exception edge, the clipboard, keys, choosers and boxes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gui/GkAlert.h"
#include "platform/gui/GkClipboard.h"
#include "platform/gui/GkFileSelect.h"
#include "platform/gui/GkFontSelect.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkKeys_p.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkMouseCursor.h"
#include "platform/gui/GkNative.h"
#include "platform/gui/GkNative_p.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkQt_p.h"
#include "platform/gui/GkScreen.h"
#include "platform/gui/GkTimer.h"
#include "platform/gui/GkWindowPeer_p.h"
#include "platform/gui/GkDib_p.h"
#include "resources/GkViews.h"
#include "resources/QWstringIds.h"

namespace {

// A window pointer used only as a key of the modal loops.
GkWindow* fakeWindow(int n) {
    // Static storage gives each n from 0 to 7 its own lasting address, so the same n makes an
    // equal key on every call. No GkWindow lives there, so the pointer must not be dereferenced.
    static char keys[8];
    return reinterpret_cast<GkWindow*>(&keys[n]);
}

// The manual clock is a setting of the whole program, not of one timer. TearDown turns it off so
// that later tests, whose loops are ended by timers, run on real time.
class ManualClock : public ::testing::Test {
protected:
    void SetUp() override {
        GkNotifier::notifier();
        GkTimer::setManualClock(true);
    }
    void TearDown() override { GkTimer::setManualClock(false); }
};

}  // namespace

// Covers the order of firing, a one-shot that destroys itself, a repeating timer, and the count of
// timers left. The repeating one is due at 120, 240 and 360, so it ticks twice before 299.
TEST_F(ManualClock, TimersFireInDueOrderAndMayDeleteThemselves) {
    std::vector<std::string> fired;
    auto late = std::make_unique<GkTimer>(300, [&] { fired.push_back("late"); });
    std::unique_ptr<GkTimer> self;
    self = std::make_unique<GkTimer>(100, [&] {
        fired.push_back("self");
        // This destroys the timer and the callback that is still running, so the timer code must
        // not touch either once the callback returns.
        self.reset();  // as the program's callbacks do first thing
    });
    GkTimer repeat(
        120, [&] { fired.push_back("tick"); }, GkTimer::Fires::Repeatedly);
    GkTimer::advanceClock(99);
    EXPECT_TRUE(fired.empty());
    GkTimer::advanceClock(200);  // now 299
    EXPECT_EQ(fired, (std::vector<std::string>{"self", "tick", "tick"}));
    EXPECT_EQ(self, nullptr);
    // A timer due exactly at the new time fires: the clock reaches 300 here, and late was set for
    // 300.
    GkTimer::advanceClock(1);
    EXPECT_EQ(fired.back(), "late");
    // A one-shot that has fired is no longer pending, though its object still exists.
    EXPECT_FALSE(late->pending());
    late.reset();
    repeat.stop();
    // The count covers all timers, so one left running by an earlier test would show up here too.
    EXPECT_EQ(GkTimer::pendingCount(), 0u);
}

// The clock goes to 150 in one step, but first fires as of 100, so the timer it starts is due at
// 200. It stays silent at 150 and fires after the further 50. Counted from 150, it would be due at
// 250 and the last check would fail.
TEST_F(ManualClock, TimerStartedInsideACallbackWaitsForItsOwnInterval) {
    int second = 0;
    std::unique_ptr<GkTimer> next;
    GkTimer first(100, [&] { next = std::make_unique<GkTimer>(100, [&] { ++second; }); });
    GkTimer::advanceClock(150);
    EXPECT_EQ(second, 0);
    GkTimer::advanceClock(50);
    EXPECT_EQ(second, 1);
}

// The value given to quit comes back as the result of run. Without the timer nothing here would
// end the loop.
TEST(RealClock, OneShotTimerEndsTheMainLoop) {
    GkNotifier& n = GkNotifier::notifier();
    GkTimer t(10, [&] { n.quit(7); });
    EXPECT_EQ(n.run(), 7);
}

// The hook is called from inside runModal, when the window is already entered as modal and the
// depth is 1. Ending the loop there lets runModal return at once, with no timer or event to wake
// it.
TEST(Loops, ModalHookEndsTheLoopBeforeItWaits) {
    GkNotifier& n = GkNotifier::notifier();
    std::vector<GkWindow*> seen;
    auto old = n.setModalHook([&](GkWindow* w) {
        seen.push_back(w);
        EXPECT_TRUE(n.inModal(w));
        EXPECT_EQ(n.modalDepth(), 1);
        n.endModal(w);
    });
    n.runModal(fakeWindow(1));
    // The hook belongs to the shared notifier and captures this test's locals by reference, so the
    // old one must be back before they go out of scope.
    n.setModalHook(old);
    EXPECT_EQ(seen, std::vector<GkWindow*>{fakeWindow(1)});
    EXPECT_FALSE(n.inModal(fakeWindow(1)));
    EXPECT_EQ(n.modalDepth(), 0);
}

// The loop for window 2 runs outerStart's callback, which runs the loop for window 3 inside
// itself. The inner timer ends 3, the callback goes on and ends 2, and then the outer runModal
// returns. That gives the order 3, 2.
TEST(Loops, NestedModalLoopsEndInnermostFirst) {
    GkNotifier& n = GkNotifier::notifier();
    GkTimer::setManualClock(false);
    std::vector<int> order;
    GkTimer outerStart(1, [&] {
        // This timer is a local of the callback. It lives long enough because runModal does not
        // return until the timer has fired.
        GkTimer inner(1, [&] { n.endModal(fakeWindow(3)); });
        n.runModal(fakeWindow(3));
        order.push_back(3);
        n.endModal(fakeWindow(2));
    });
    n.runModal(fakeWindow(2));
    order.push_back(2);
    EXPECT_EQ(order, (std::vector<int>{3, 2}));
}

// The throw passes through two levels: out of the modal loop into the callback of t, then out of
// that callback and the main loop to the caller of run. The depth must be back at 0, or later
// modal tests would count from a wrong start.
TEST(Loops, ExceptionInAHandlerEndsTheLoopsAndComesOutOfRun) {
    GkNotifier& n = GkNotifier::notifier();
    bool innerEnded = false;
    GkTimer t(1, [&] {
        GkTimer boom(1, [] { throw std::runtime_error("engine error"); });
        n.runModal(fakeWindow(4));  // the throw ends this loop and comes out here
        innerEnded = true;
    });
    EXPECT_THROW(n.run(), std::runtime_error);
    EXPECT_FALSE(innerEnded) << "the exception left the handler that ran the modal loop";
    EXPECT_EQ(n.modalDepth(), 0);
}

TEST(Loops, DispatchPendingRunsWaitingWork) {
    GkNotifier& n = GkNotifier::notifier();
    int ran = 0;
    // A zero timer fires when events are next processed, so ran stays 0 until dispatchPending.
    QTimer::singleShot(0, [&] { ++ran; });
    n.dispatchPending();
    EXPECT_EQ(ran, 1);
}

TEST(Clipboard, NamedFormatsTextAndPicturesSideBySide) {
    GkNotifier::notifier();
    unsigned q = GkClipboard::registerFormat("Quizwright question");
    unsigned info = GkClipboard::registerFormat("Quizwright question Information");
    EXPECT_GE(q, 0xC000u);
    EXPECT_NE(q, info);
    // Registering a name again gives the number it already has, so separate parts of a program can
    // agree on a format by name alone.
    EXPECT_EQ(GkClipboard::registerFormat("Quizwright question"), q);
    EXPECT_EQ(GkClipboard::formatName(info), "Quizwright question Information");

    // The length is given because the data holds a zero byte. Built as a plain C string, it would
    // end after the first byte.
    std::string body("\x01\x00\x02\xff", 4);
    // The text has a lone CR, a CR LF pair, a byte above 0x7F and a closing zero byte. Reading it
    // back through GkClipboard must keep all of these, while Qt's view of it has LF line ends, a
    // Unicode letter and no zero byte.
    GkClipboard::put({{q, body}, {GkClipboard::kText, std::string("caf\xe9\rline\r\n", 11) + '\0'}});
    EXPECT_TRUE(GkClipboard::isAvailable(q));
    EXPECT_FALSE(GkClipboard::isAvailable(info));
    EXPECT_EQ(GkClipboard::get(q), body);
    EXPECT_EQ(GkClipboard::get(GkClipboard::kText), std::string("caf\xe9\rline\r\n", 11) + '\0');
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("caf\u00e9\nline\n"));

    // Text from another program: LF line ends come back as CR LF, with a 0 byte.
    QApplication::clipboard()->setText("a\nb");
    // Setting text through Qt replaces the whole clipboard, so the private format put there before
    // is gone as well.
    EXPECT_FALSE(GkClipboard::isAvailable(q));
    EXPECT_EQ(GkClipboard::get(GkClipboard::kText), std::string("a\r\nb") + '\0');
    EXPECT_FALSE(GkClipboard::isAvailable(GkClipboard::kDib));

    // A picture from another program is a DIB and a bitmap.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    // One odd pixel in a corner shows up a picture that comes back mirrored or upside down. With
    // its rows swapped, the red would be at (2, 1).
    image.setPixel(2, 0, qRgb(255, 0, 0));
    QApplication::clipboard()->setImage(image);
    ASSERT_TRUE(GkClipboard::isAvailable(GkClipboard::kDib));
    EXPECT_TRUE(GkClipboard::isAvailable(GkClipboard::kBitmap));
    auto dib = GkClipboard::get(GkClipboard::kDib);
    ASSERT_TRUE(dib);
    QImage back = qwgui::imageFromDib(*dib);
    ASSERT_EQ(back.size(), image.size());
    EXPECT_EQ(back.pixel(2, 0) & 0xffffff, qRgb(255, 0, 0) & 0xffffff);
    EXPECT_EQ(back.pixel(0, 1) & 0xffffff, qRgb(10, 20, 30) & 0xffffff);

    GkClipboard::clear();
    EXPECT_FALSE(GkClipboard::isAvailable(GkClipboard::kText));
}

// Writes a one-bit picture and reads it back, then reads a hand-built DIB with the older header,
// then gives the reader input too short to hold a picture, which must yield a null image.
TEST(Dib, PackedDibsOfEachDepthReadBack) {
    QImage mono(9, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(1);
    mono.setPixel(8, 2, 0);
    std::string d1 = qwgui::dibFromImage(mono);
    // The header takes 40 bytes and the two colours 4 each. Nine one-bit pixels need 2 bytes,
    // padded to 4, for each of three rows: 40 + 8 + 12 = 60.
    ASSERT_EQ(d1.size(), 40u + 8 + 4 * 3) << "rows padded to 32 bits";
    // Bytes 14 and 15 of the header hold the bits per pixel, low byte first.
    EXPECT_EQ(static_cast<uint8_t>(d1[14]), 1);
    QImage m = qwgui::imageFromDib(d1);
    EXPECT_EQ(m.pixel(8, 2) & 0xffffff, 0u);
    EXPECT_EQ(m.pixel(0, 0) & 0xffffff, 0xffffffu);

    // An OS/2 core header with two 3-byte colours.
    std::string core("\x0c\0\0\0\x02\0\x01\0\x01\0\x01\0", 12);
    core += std::string("\0\0\0\xff\xff\xff", 6);
    // The highest bit is the leftmost pixel, so 0x40 starts with 0 and then 1. The three zero
    // bytes pad the row to 32 bits.
    core += std::string("\x40\0\0\0", 4);  // one row: pixel 0 black, pixel 1 white
    QImage c = qwgui::imageFromDib(core);
    ASSERT_FALSE(c.isNull());
    EXPECT_EQ(c.pixel(0, 0) & 0xffffff, 0u);
    EXPECT_EQ(c.pixel(1, 0) & 0xffffff, 0xffffffu);

    // The size field announces a 40-byte header, but the data ends after 4 bytes.
    EXPECT_TRUE(qwgui::imageFromDib(std::string("\x28\0\0\0", 4)).isNull());
    EXPECT_TRUE(qwgui::imageFromDib("").isNull());
}

TEST(Keys, QtKeysBecomeWindowsKeyCodes) {
    GkNotifier::notifier();  // key events need the application's keyboard
    // code is the key with the modifier bits added, and ch is the character as a Windows-1252
    // byte. The two are separate: an arrow has a code but no character, the euro sign has 0x80 but
    // no code here, and a Cyrillic or Chinese letter outside that code page gives 0 for both.
    struct Case {
        int qt;
        Qt::KeyboardModifiers mods;
        QString text;
        int code, ch;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", kVkA, 'a'},
        {Qt::Key_A, Qt::ShiftModifier, "A", kVkA | kKeyShift, 'A'},
        {Qt::Key_Tab, Qt::ControlModifier, "", kVkTab | kKeyControl, 9},
        {Qt::Key_Return, Qt::NoModifier, "\r", kVkReturn, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", kVkReturn, 3},
        {Qt::Key_Delete, Qt::NoModifier, "", kVkDelete, 0},
        {Qt::Key_Left, Qt::NoModifier, "", kVkLeft, 0},
        {Qt::Key_F5, Qt::NoModifier, "", kVkF1 + 4, 0},
        {Qt::Key_5, Qt::KeypadModifier, "5", kVkNumpad0 + 5, '5'},
        {Qt::Key_Exclam, Qt::ShiftModifier, "!", (kVk0 + 1) | kKeyShift, '!'},
        {Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\u00e9"), 0, 0xe9},
        {Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\u20ac"), 0, 0x80},
        {Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\u0416"), 0, 0},
        {Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\u4e2d"), 0, 0},
        {Qt::Key_Question, Qt::ShiftModifier, "?", kVkOemSlash | kKeyShift, '?'},
    };
    for (const Case& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.qt, c.mods, c.text);
        EXPECT_EQ(qwgui::keyCode(e), c.code) << c.qt;
        EXPECT_EQ(qwgui::keyChar(e), c.ch) << c.qt;
    }
    // The way back from code to Qt key must ignore the modifier bits. A is 0, so 14 letters on is
    // O.
    EXPECT_EQ(qwgui::qtKey((kVkA + 14) | kKeyControl), Qt::Key_O);
    EXPECT_EQ(qwgui::qtModifiers(kVkA | kKeyControl | kKeyShift), Qt::ControlModifier | Qt::ShiftModifier);
}

TEST(Choosers, RespondersAnswerForTheFileAndFontChoosers) {
    std::vector<GkFileRequest> asked;
    // The responder answers in place of the dialog: true with a path means a file was chosen, and
    // false means cancel. It stores the request before it writes path, so asked[0] still shows the
    // starting path.
    auto old = GkFileSelect::setResponder([&](const GkFileRequest& r, std::string& path) {
        asked.push_back(r);
        if (r.flags & GkFileSelect::kSave) return false;
        path = "/tmp/bank.1";
        return true;
    });
    std::string path = "start";
    EXPECT_TRUE(GkFileSelect::choose(9, "Open", path, nullptr, "Quizwright Files (*.1)|*.1"));
    EXPECT_EQ(path, "/tmp/bank.1");
    std::string keep = "kept";
    EXPECT_FALSE(GkFileSelect::choose(2, "Save", keep, nullptr));
    EXPECT_EQ(keep, "kept") << "cancel leaves the path alone";
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].path, "start");
    EXPECT_EQ(asked[0].filter, "Quizwright Files (*.1)|*.1");
    // With the responder left in place, the chooser tests below would get its answer and no dialog
    // would open.
    GkFileSelect::setResponder(old);

    auto oldFont = GkFontSelect::setResponder([](GkFont& f, int flags) {
        EXPECT_EQ(flags, GkFontSelect::kScreenFonts);
        f = GkFont("Arial", 14, GkFont::kBold | GkFont::kItalic);
        return true;
    });
    GkFont font("Times New Roman", 12);
    EXPECT_TRUE(GkFontSelect::choose(font, GkFontSelect::kScreenFonts, nullptr));
    // The 3 is kBold and kItalic together.
    EXPECT_EQ(font, GkFont("Arial", 14, 3));
    GkFontSelect::setResponder(oldFont);
}

// A chooser asked for over a window that one of the program's modal windows
// stands over opens over the modal window, so that closing it gives the
// keyboard back to the modal window and not to the one beneath.
TEST(Choosers, AChooserOverAWindowBeneathAModalOneStandsOverTheModalOne) {
    gk::start();
    GkPopupWindow frame, modal;
    frame.frame().set(0, 0, 300, 200);
    modal.frame().set(40, 40, 200, 120);
    ASSERT_TRUE(gk::realize(frame));
    ASSERT_TRUE(gk::realize(modal));
    gk::show(frame);
    gk::show(modal);
    QWidget* modalWindow = qwgui::widgetOf(&modal)->window();
    // Marks the modal window as the one that owns input. The choosers below are expected over it
    // even when asked for over frame, until the matching pop.
    qwgui::pushInputOwner(modalWindow);
    QWidget* over = nullptr;
    // Must be called before choose, which does not return while its dialog is up. The zero timer
    // then fires in the dialog's own loop, notes the window the dialog stands over and rejects it,
    // so choose returns false.
    auto closeTheChooser = [&] {
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            over = chooser->parentWidget() ? chooser->parentWidget()->window() : nullptr;
            chooser->reject();
        });
    };
    std::string path = "exam1";
    closeTheChooser();
    EXPECT_FALSE(GkFileSelect::choose(GkFileSelect::kSave, "Name the New Test", path, &frame, "Tests (*.tst)|*.tst"));
    EXPECT_EQ(over, modalWindow);
    GkFont font("Arial", 12);
    // Cleared before each round, so a window noted in the round before cannot satisfy the next
    // check.
    over = nullptr;
    closeTheChooser();
    EXPECT_FALSE(GkFontSelect::choose(font, GkFontSelect::kScreenFonts, &frame));
    EXPECT_EQ(over, modalWindow);
    // Asked over the modal window itself, or with no modal window up, the
    // chooser stands over the window asked for.
    over = nullptr;
    closeTheChooser();
    EXPECT_FALSE(GkFileSelect::choose(GkFileSelect::kSave, "Save", path, &modal, "Tests (*.tst)|*.tst"));
    EXPECT_EQ(over, modalWindow);
    qwgui::popInputOwner(modalWindow);
    gk::hide(modal);
    over = nullptr;
    closeTheChooser();
    EXPECT_FALSE(GkFileSelect::choose(GkFileSelect::kSave, "Save", path, &frame, "Tests (*.tst)|*.tst"));
    EXPECT_EQ(over, qwgui::widgetOf(&frame)->window());
}

// A dialog made while one of the program's modal windows runs belongs to
// it, whether made without a parent or over the frame beneath: the window
// manager keeps it above the modal window, as it keeps boxes.
TEST(Choosers, ADialogOpenedFromAModalWindowBelongsToIt) {
    gk::start();
    GkPopupWindow frame, modal;
    frame.frame().set(0, 0, 300, 200);
    modal.frame().set(40, 40, 200, 120);
    ASSERT_TRUE(gk::realize(frame));
    ASSERT_TRUE(gk::realize(modal));
    gk::show(frame);
    gk::show(modal);
    QWidget* frameWindow = qwgui::widgetOf(&frame)->window();
    QWidget* modalWindow = qwgui::widgetOf(&modal)->window();
    // The main window is a setting of the whole program. The old value is kept here and put back
    // at the end, since frame does not outlive this test.
    const QWidget* before = qwgui::mainWindow();
    qwgui::setMainWindow(frameWindow);
    qwgui::pushInputOwner(modalWindow);
    // Both ways of asking must end at the same parent: no parent at all, and the frame beneath the
    // modal window.
    for (GkNative* parent : {static_cast<GkNative*>(nullptr), &GkWindowPeer::of(frame)->native()}) {
        auto nested = GkNative::create(GkNativeKind::Dialog, parent, GkRectangle::fromSize(60, 60, 100, 80), 0,
                                       "Duplicate Chapter", nullptr);
        ASSERT_NE(nested, nullptr);
        EXPECT_EQ(nested->impl()->outer->parentWidget(), modalWindow) << (parent ? "over the frame" : "no parent");
    }
    qwgui::popInputOwner(modalWindow);
    auto alone =
        GkNative::create(GkNativeKind::Dialog, nullptr, GkRectangle::fromSize(60, 60, 100, 80), 0, "About", nullptr);
    EXPECT_EQ(alone->impl()->outer->parentWidget(), frameWindow) << "with no modal window up: the frame";
    // Destroyed while frameWindow, its parent widget, still exists.
    alone.reset();
    qwgui::setMainWindow(const_cast<QWidget*>(before));
    gk::hide(modal);
}

// A box given no caption is titled with the program's name.
TEST(Boxes, TheBoxPresenterShowsTheTextWithAnEmptyCaptionAndReturnsTheAnswer) {
    GkNotifier::notifier();
    // install hands back the presenter it replaces, and the test puts that one back at the end.
    QWmessagePresenter* old = GkAlert::install();
    struct Case {
        QWbuttons buttons;
        QMessageBox::StandardButton press;
        QWanswer answer;
    } cases[] = {
        {QWbuttons::Ok, QMessageBox::Ok, kAnswerOk},
        {QWbuttons::YesNo, QMessageBox::No, kAnswerNo},
        {QWbuttons::YesNoCancel, QMessageBox::Cancel, kAnswerCancel},
        {QWbuttons::OkCancel, QMessageBox::Ok, kAnswerOk},
    };
    for (const Case& c : cases) {
        QString title = "unset", text;
        int buttonCount = 0;
        // QWshowMessage waits for an answer, so the timer is set first and fires while the box is
        // up. Title, text and button count are copied before the click, because the click closes
        // the box.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            buttonCount = static_cast<int>(box->buttons().size());
            box->button(c.press)->click();
        });
        EXPECT_EQ(QWshowMessage(kMsgResourceFileMissing, {}, c.buttons), c.answer);
        EXPECT_EQ(title.toStdString(), gk::programName());
        EXPECT_FALSE(title.isEmpty());
        EXPECT_EQ(text, "Please locate file 'QW630.vrf' and place\nit in the Quizwright folder.");
        // One button for Ok, three for YesNoCancel, and two for YesNo and OkCancel.
        EXPECT_EQ(buttonCount, c.buttons == QWbuttons::Ok ? 1 : c.buttons == QWbuttons::YesNoCancel ? 3 : 2);
    }
    QWsetMessagePresenter(old);
}

// A question that would undo the teacher's work on Yes has No as its
// default button (Enter answers No).
TEST(Boxes, AQuestionAskedNoByDefaultHasNoAsItsDefaultButton) {
    GkNotifier::notifier();
    QWmessagePresenter* old = GkAlert::install();
    for (const bool noByDefault : {false, true}) {
        // Starts as NoButton, which matches neither expected default, so a box without a default
        // button fails the check.
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            defaultButton = box->standardButton(box->defaultButton());
            // Yes is clicked in both rounds, so the answer is Yes whatever the default is. Only
            // the default button may differ between the two calls.
            box->button(QMessageBox::Yes)->click();
        });
        const QWanswer answer = noByDefault ? QWaskNoByDefault(kMsgResourceFileMissing, {}, QWicon::Question)
                                            : QWshowMessage(kMsgResourceFileMissing, {}, QWbuttons::YesNo);
        EXPECT_EQ(answer, kAnswerYes);
        EXPECT_EQ(defaultButton, noByDefault ? QMessageBox::No : QMessageBox::Yes);
    }
    QWsetMessagePresenter(old);
}

// Qt keeps override cursors on a stack, and each one set needs its own restore. Here two calls of
// showWait are undone by a single showArrow, and no override cursor may be left.
TEST(Cursor, WaitCursorComesAndGoesWithoutCounting) {
    GkNotifier::notifier();
    GkMouseCursor::showWait();
    GkMouseCursor::showWait();
    EXPECT_TRUE(GkMouseCursor::waitShown());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    GkMouseCursor::showArrow();
    EXPECT_FALSE(GkMouseCursor::waitShown());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Asks the system first and checks only that the sizes are positive, as they differ between
// machines. With pinned facts the exact work area can be checked.
TEST(Screen, FactsComeFromTheSystemUnlessPinned) {
    GkScreenFacts f = GkScreen::facts();
    EXPECT_GT(f.width, 0);
    EXPECT_GT(f.scrollBarSize, 0);
    GkScreen::pin({1024, 768, 0, 0, 1024, 740, 17});
    // Starting at -1 makes the check of l mean something: the expected 0 has to be written by
    // workArea.
    int w, h, l = -1, t = -1;
    GkScreen::workArea(w, h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 740);
    GkScreen::workArea(w, h, &l, &t);
    EXPECT_EQ(l, 0);
    // Pinned facts are shared by the whole program and would otherwise stay in force for tests
    // that run later.
    GkScreen::unpin();
}
