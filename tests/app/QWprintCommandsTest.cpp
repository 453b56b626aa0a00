// The File menu's printing commands run on the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/QWAppView.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkPrintAbort.h"
#include "platform/gui/GkPrinter.h"
#include "system/QWsysFile.h"
#include "resources/GkButtons.h"
#include "resources/GkMenus.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwapptest::ModalHook;
using qwapptest::ResourceFile;

// The three items are found by position in the first menu, then checked for the handler they name
// and for the frame as their client, before each is chosen with no test open. The handler must
// then return without putting up a modal window or a message.
TEST(PrintCommands, TestOutputCommandsRunOnTheFrameAndWantAnOpenTest) {
    ResourceFile file;
    qwtest::MessageRecorder messages;
    qwapptest::ManualClock clock;
    auto app = std::make_unique<QWAppView>(nullptr);
    ASSERT_TRUE(app->constructed());
    struct Entry {
        // Counted from 0 within the popup, so an item added or removed above these three shifts
        // the numbers here.
        size_t index;
        const char* handler;
    } entries[] = {{13, "mFilePrintTest"}, {14, "mFileTestToDisk"}, {15, "mFileTestToWebCT"}};
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.handler);
        GkMenuItem* item = app->menuBar()->popup(0)->item(e.index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->callback().methodName, e.handler);
        EXPECT_EQ(item->client(), app.get());
        // Without a test nothing is shown.
        int shown = 0;
        // Counts a modal window that should not appear and closes it at once, so that a wrong one
        // fails the count below rather than leaving the choice waiting for an answer.
        ModalHook hook([&](GkWindow* w) {
            ++shown;
            GkNotifier::notifier().endModal(w);
        });
        gk::chooseItem(*item);
        EXPECT_EQ(shown, 0);
        EXPECT_TRUE(messages.ids().empty());
    }
}

// File > Print Question Bank shows the bank's print dialog on the open bank.
TEST(PrintCommands, PrintQuestionBankShowsItsDialog) {
    qwtest::TempDir dir;
    const std::string bank = dir.file("bio");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Biology"}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank, "--chapters", "2", "--questions", "2"}).exitCode, 0);
    // The fields step lists the dialog while it is still up; Escape then leaves it with outcome 0,
    // so nothing goes to a printer.
    qwtest::writeFile(dir.file("script"), "menu File/Print Question Bank...\nfields\nkey ESCAPE\n");
    auto r = qwtest::runQwtool({"app", bank + ".1", dir.file("script")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("dialog printQbankDlog"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("field footerEditLine edit \"&b   Page &p\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("outcome 0"), std::string::npos) << r.out;
}

// The print dialog's Preview and Print buttons wear their pictures: the
// faces are loaded after the dialog's windows are made, and must reach them.
TEST(PrintCommands, ThePrintDialogsBitmapButtonsShowTheirFaces) {
    qwtest::TempDir dir;
    const std::string bank = qwtest::filledBank(dir.file("bio"), 1, 2, 1);
    const std::string shot = dir.file("dialog.png");
    // The picture has to be taken before Escape, while the dialog is on the screen.
    qwtest::writeFile(dir.file("script"), "menu File/Print Question Bank...\npng " + shot + "\nkey ESCAPE\n");
    auto r = qwtest::runQwtool({"app", bank + ".1", dir.file("script")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The two buttons' faces as the layout places them in the dialog's
    // picture (its title bar included): a bare button is light grey all
    // over, a face has dark outlines.
    for (const char* button : {"40x40+353+406", "40x40+401+406"}) {
        // Cuts one 40 by 40 square out of the picture, turns it grey and prints its darkest value
        // on a scale from 0 (black) to 1 (white). The offsets are pixels from the picture's top
        // left corner, so a change to the dialog's layout or title bar moves the buttons out from
        // under them.
        auto m = qwtest::runProcess({"/usr/bin/convert", shot, "-crop", button, "+repage", "-colorspace", "Gray",
                                     "-format", "%[fx:minima]", "info:"});
        ASSERT_EQ(m.exitCode, 0) << m.err;
        EXPECT_LT(std::stod(m.out), 0.3) << button;
    }
}

// File > Test to WebCT: the dialog's checks, then the folder chooser and the
// files; the grid stays on its chapter.
TEST(PrintCommands, TestToWebCTExportsFromTheDialog) {
    qwtest::TempDir dir;
    const std::string bank = dir.file("bio"), test = dir.file("exam"), out = dir.file("out");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Biology"}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank + ".1", "--chapters", "2", "--questions", "3"}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank}).exitCode, 0);
    // Takes all three questions of chapter 2 and none of chapter 1, which is why the exported
    // title below reads C 002.
    ASSERT_EQ(qwtest::runQwtool({"test", "select", test + ".tst", "2", "--all"}).exitCode, 0);
    ASSERT_EQ(qwtest::runProcess({"/bin/mkdir", out}).exitCode, 0);
    // One dialog takes three tries. The folder ../up is refused with 1355. With the folder course,
    // the click clears addChapQuestCB while the title is empty, which is refused with 1351. The
    // second click checks the box again, a category is typed, and Return goes on to the folder
    // chooser. A refusal leaves the dialog up, so each later step builds on the fields as they
    // stand.
    qwtest::writeFile(dir.file("script"),
                      "menu File/Test to WebCT...\nfields\nset folderNameEL ../up\nkey RETURN\nanswer ok\n"
                      "set folderNameEL course\nclick addChapQuestCB\nkey RETURN\nanswer ok\n"
                      "click addChapQuestCB\nset categoryEL Week 1\nfields\nkey RETURN\nchoose " +
                          out + "\n");
    auto r = qwtest::runQwtool({"app", test + ".tst", dir.file("script")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("dialog WebCTDlog"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("field folderNameEL edit \"quizwright\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("field useQWkeywordQCB check 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("message 1355 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("message 1351 \"Question Title can be left empty only if \\\"Add chapter and question "
                         "numbers\\\" is checked.\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("field categoryRB radio 1"), std::string::npos) << "typing a category chooses it\n" << r.out;
    EXPECT_NE(r.out.find("chooser \"Choose Location For WebCT Files\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("outcome 1"), std::string::npos) << r.out;
    // The dialog's folder name is made inside the chosen place: out plus course.
    const std::string text = qwtest::readFile(out + "/course/WCTqwQs.txt");
    EXPECT_NE(text.find(":TITLE:C 002, Q 001\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(":CAT:Week 1\r\n"), std::string::npos) << text;
    EXPECT_EQ(qwtest::runProcess({"/bin/ls", out}).out, "course\n") << "nothing outside the chosen place";
}

// File > Print Test counts a printing only when the printer took the whole
// printout: a document it did not end is told, and not counted; one the
// teacher cancelled in the printing window is abandoned, and not counted.
TEST(PrintCommands, APrintThePrinterDidNotFinishIsNoPrinting) {
    qwtest::TempDir dir;
    const std::string bank = dir.file("bio"), test = dir.file("exam");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Biology"}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank + ".1", "--chapters", "1", "--questions", "3"}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"test", "select", test + ".tst", "1", "--all"}).exitCode, 0);
    ResourceFile file;
    qwtest::MessageRecorder messages;
    qwapptest::ManualClock clock;
    auto app = std::make_unique<QWAppView>(nullptr);
    ASSERT_TRUE(app->constructed());
    ASSERT_TRUE(app->openTest(test + ".tst"));
    const std::string pdf = dir.file("out.pdf");
    // Stands in for the printer chooser: it accepts and sends the printout to the PDF file. It
    // refers to this test's own pdf string, so the previous responder must be back before the test
    // ends.
    GkPrintDialog::Responder previous = GkPrintDialog::setResponder([&](GkPrintRequest& request) {
        request.settings.pdfFile = pdf;
        return true;
    });
    // Presses Print in the test's print dialog. If the dialog is still up after that, it is ended
    // here, as mFilePrintTest would otherwise not come back.
    ModalHook hook([&](GkWindow* w) {
        auto* d = gkCast<GkDialog>(w);
        // A failed assertion here leaves only the hook, not the test.
        ASSERT_NE(d, nullptr);
        gk::click(*gkCast<GkPushButton>(d->findChildByName("printButton")));
        if (GkNotifier::notifier().inModal(d)) d->endModal(0);
    });
    struct Case {
        const char* name;
        bool endFails;
        bool cancel;
    } cases[] = {{"the document does not end", true, false}, {"cancelled", false, true}, {"printed", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool endFails = c.endFails;
        // Set anew for each case, so the failing end of the first does not carry over into the
        // other two.
        GkPrinter::setFaults({0, endFails});
        // Cancel is pressed as soon as the printing window is up.
        GkNotifier::PopupHook previousPopup = GkNotifier::notifier().setPopupHook([&c](GkWindow* w) {
            // The cast gives null for a popup of another type, which is let pass.
            auto* printing = gkCast<GkPrintAbort>(w);
            if (printing != nullptr && c.cancel) gk::click(*printing->cancelButton());
        });
        // A file left by an earlier case would make the cancelled one look as if it had printed.
        std::remove(pdf.c_str());
        messages.clear();
        // The same frame and test serve all the cases, so the count is compared with its value
        // just before: plus 0, plus 0, then plus 1.
        const int before = app->testPrintings();
        app->mFilePrintTest(nullptr);
        // The hook refers to this round's case, so it is taken out before the next round puts in
        // its own.
        GkNotifier::notifier().setPopupHook(std::move(previousPopup));
        EXPECT_EQ(app->testPrintings(), before + (endFails || c.cancel ? 0 : 1));
        const std::vector<int> ids = messages.ids();
        // Cancelling is the teacher's own choice and brings no 1540; only the document that did
        // not end does.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 1540), endFails ? 1 : 0) << "the failure told once";
        if (c.cancel) {
            EXPECT_FALSE(qwsys::fileExists(pdf)) << "a cancelled printout is abandoned";
        }
    }
    // Faults and responder are set on the classes, not on this frame, and would reach later tests.
    GkPrinter::setFaults({});
    GkPrintDialog::setResponder(previous);
    // Declared before the hook, the frame would otherwise outlive it; it goes now, while the hook
    // is still in place.
    app.reset();
}

}  // namespace
