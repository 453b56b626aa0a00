// qwtool print: questions through the job, and the print dialogs driven by
// scripts of a user's actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/printing/printTestDlg.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "resources/GkButtons.h"
#include "resources/QWstringIds.h"
#include "selection/QWtest.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/print/QWprintFixture.h"
#include "tests/support/QWtestSupport.h"

namespace {

using printtest::PrintTest;

// The value of `name value` in qwtool test dump's output.
std::string field(const std::string& dump, const std::string& name) {
    std::istringstream in(dump);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(name + " ", 0) == 0) return l.substr(name.size() + 1);
    return "<none>";
}

// The dialogs are mostly run by qwtool in a process of its own, so a test saves and closes its
// files with closeAll, lets the tool work on them, and then reads the result from the tool's
// output and dump.
class PrintToolTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        makeBank(20);
    }
    // Runs `qwtool print dialog` on the test with the script.
    qwtest::ProcessResult testDialog(const std::string& script, uint32_t ticks = 100000) {
        // The test file must have been closed before this, as the tool opens it by name. The tick
        // count is passed in because scramble seeds are derived from it; a fixed one makes them
        // repeatable.
        qwtest::writeFile(dir.file("script"), script);
        return qwtest::runQwtool(
            {"print", "dialog", dir.file("exam.tst"), dir.file("script"), "--ticks", std::to_string(ticks)});
    }
    std::string dump() { return qwtest::runQwtool({"test", "dump", dir.file("exam.tst")}).out; }
};

// --- the test dialog ----------------------------------------------------------------------------

TEST_F(PrintToolTest, AVersionNeverSetUpCopiesTheLastSavedAndDrawsItsSeed) {
    // The tick seed is the low half of T as a signed number: 100000 leaves 34464, stored as
    // -31072. The drawn seed is computed in signed 32 bits, so 2000000 * 1753 + 1941 wraps to
    // -788965355 and its remainder is -16089. The last two cases meet the zeros: 15283 gives a
    // remainder of 0 and 65536 has low bits of 0, and both become 1.
    struct Case {
        uint32_t ticks;
        int16_t tickSeed;   // low 16 bits of T, never 0
        int16_t drawnSeed;  // (T * 1753 + 1941) mod 17627, never 0
    } cases[] = {{100000, -31072, 1426}, {2000000, -31616, -16089}, {15283, 15283, 1}, {65536, 1, 11390}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        // Each round makes the test afresh, since the dialog stores its changes in the file and
        // the next round needs versions that were never set up.
        makeTest(3);
        closeAll();
        // The boxes and the number are set on version 1. Selecting row 1 then saves version 1 and
        // shows version 2, which was never set up and so takes over those values.
        auto r = testDialog(
            "click printMCscrambledCkBox\nclick printStuAnsSheetCkBox\nset beginQnumEditLine 5\n"
            "select listBox 1\nfields\nclick printButton\n",
            c.ticks);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The copied settings do not include being selected for printing; that box stays unticked
        // on a version just shown.
        EXPECT_TRUE(qwtest::hasLine(r.out, "field selectForPrintCkBox check 0 \"Print this version\""));
        EXPECT_TRUE(qwtest::hasLine(r.out, "field beginQnumEditLine edit \"5\" sel 1 1 focus"));
        EXPECT_TRUE(qwtest::hasLine(r.out, "field printStuAnsSheetCkBox check 1 \"Student answer sheet\""));
        EXPECT_TRUE(qwtest::hasLine(r.out, "field printMCscrambledCkBox check 1 \"Scramble choices\""));
        // The outcome tells which button closed the dialog: 5 after Print, 4 after Preview and 0
        // after Escape.
        EXPECT_TRUE(qwtest::hasLine(r.out, "outcome 5"));
        const std::string d = dump();
        EXPECT_EQ(field(d, "versions[1].scrambleSeed"), std::to_string(c.tickSeed));
        EXPECT_EQ(field(d, "versions[2].scrambleSeed"), std::to_string(c.drawnSeed));
        EXPECT_EQ(field(d, "versions[2].selected"), "0");
        // A start question of 1 goes with a version that has been set up; version 3 was never
        // shown and still has 0. The dump numbers versions from 1.
        EXPECT_EQ(field(d, "versions[2].startQuestion"), "1");
        EXPECT_EQ(field(d, "versions[2].firstQuestion"), "5");
        EXPECT_EQ(field(d, "versions[2].printAnswerSheet"), "1");
        EXPECT_EQ(field(d, "versions[3].startQuestion"), "0");
        EXPECT_EQ(field(d, "versionsSelected"), "1");
        // The next round needs a new test file, and closeAll closed the bank in this process, so
        // the bank is opened and its chapter read again.
        std::remove(dir.file("exam.tst").c_str());
        ASSERT_TRUE(app.bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
        app.bank().readChapter(0);
    }
}

TEST_F(PrintToolTest, SeedsOfTheScrambleAndOrderBoxes) {
    QWtest& t = makeTest(3);
    // Order kind 0 with a seed is a random order that can be repeated, which is why the dialog
    // shows the same-order box ticked and hides the start question.
    t.header().versions[0].orderKind = 0;
    t.header().versions[0].orderSeed = 1234;
    t.header().versions[0].scrambleSeed = 77;
    // The second version starts as a copy, so the two differ in their seeds alone: it has an order
    // seed of its own and no scrambling.
    t.header().versions[1] = t.header().versions[0];
    t.header().versions[1].orderSeed = 4321;
    t.header().versions[1].scrambleSeed = 0;
    closeAll();
    // Version 1: the same order unticked, scrambling unticked; version 2:
    // its order kept, scrambling ticked without a seed.
    auto r = testDialog(
        "fields\nclick useSameRandomSeqCkBox\nclick printMCscrambledCkBox\nselect listBox 1\n"
        "click printMCscrambledCkBox\nclick previewButton\n",
        0x30000);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(qwtest::hasLine(r.out, "field useSameRandomSeqCkBox check 1 \"Use the same random order again\""));
    EXPECT_TRUE(qwtest::hasLine(r.out, "field versionStartQnumEditLine edit \"1\" sel 1 1 hidden"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "outcome 4"));
    const std::string d = dump();
    // Unticking a box is stored as a seed of 0, both for the order and for the scrambling. Version
    // 2 keeps 4321 because its order box was not touched.
    EXPECT_EQ(field(d, "versions[1].orderSeed"), "0");
    EXPECT_EQ(field(d, "versions[1].scrambleSeed"), "0");
    EXPECT_EQ(field(d, "versions[2].orderSeed"), "4321");
    EXPECT_EQ(field(d, "versions[2].scrambleSeed"), "1");  // the tick count's low 16 bits were 0
}

TEST_F(PrintToolTest, NumbersOutOfRangeAreRefusedAndNothingIsStored) {
    makeTest(3);
    closeAll();
    // Taken after the file is closed and compared at the end, to show that refused numbers leave
    // every dumped field as it was.
    const std::string before = dump();
    // Each attempt to close is stopped by one wrong field, which is put right before the next is
    // tried. Return acts like the Print button, and 500, the highest value allowed, passes without
    // a message, so the last refusal is about the start question.
    auto r = testDialog(
        "set beginQnumEditLine 0\nclick printButton\nanswer ok\nset beginQnumEditLine 1\n"
        "set beginPageNumEditLine 501\nkey RETURN\nanswer ok\nset beginPageNumEditLine 500\n"
        "set versionStartQnumEditLine 4\nclick printButton\nanswer ok\nfields\nkey ESCAPE\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(qwtest::hasLine(r.out, "message 256 \"\\\"0\\\" is not valid, values allowed are 1 to 500.\""));
    EXPECT_TRUE(qwtest::hasLine(r.out, "message 256 \"\\\"501\\\" is not valid, values allowed are 1 to 500.\""));
    // The start question runs to the number of questions in the test.
    EXPECT_TRUE(qwtest::hasLine(r.out, "message 256 \"\\\"4\\\" is not valid, values allowed are 1 to 3.\""));
    // The refused field gets the focus with its text selected, so that typing replaces the wrong
    // number.
    EXPECT_TRUE(qwtest::hasLine(r.out, "field versionStartQnumEditLine edit \"4\" sel 0 1 focus"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "outcome 0"));
    EXPECT_EQ(dump(), before);
}

// Asked at every save while the box is ticked: Yes keeps it ticked, No
// unticks it, and showing another version does not tick it again.
TEST_F(PrintToolTest, ReplacingSectionsIsAskedAtEverySaveWhileTicked) {
    // The question is asked when regrouping would lose something: more than one section, a title
    // other than "Section 1", or a header block. A single section without any of these is
    // regrouped silently.
    struct Case {
        const char* name;
        int sections;
        const char* title;  // of the first section
        bool headerBlock;   // the first section has a header block of its own
        const char* closingAnswer;
        bool asked;
        const char* sectionsAfter;
        const char* titleAfter;
    } cases[] = {
        {"three sections kept", 3, "Section 1", false, "no", true, "3", "Section 1"},
        {"three sections regrouped", 3, "Section 1", false, "yes", true, "1", "Essay"},
        {"one section of its own kept", 1, "Review", false, "no", true, "1", "Review"},
        {"one section with its header kept", 1, "Section 1", true, "no", true, "1", "Section 1"},
        {"one section with its header regrouped", 1, "Section 1", true, "yes", true, "1", "Essay"},
        // Nothing of its own is lost: regrouped without asking.
        {"one plain section", 1, "Section 1", false, "", false, "1", "Essay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWtest& t = makeTest(3);
        QWtestHeader& h = t.header();
        h.sectionCount = static_cast<int16_t>(c.sections);
        h.blocks[0].title.set(c.title);
        // The three questions are shared out evenly, one to each of three sections or all three to
        // a single one, and the selections below are assigned to match.
        for (int s = 0; s < c.sections; ++s) h.blocks[s].questionCount = static_cast<int16_t>(3 / c.sections);
        for (int i = 0; i < 3; ++i) h.selections[i].section = static_cast<uint8_t>(i % c.sections);
        if (c.headerBlock) t.setDefaultHeaderText(0, kStrStudentNameLine);
        ASSERT_EQ(h.blocks[0].hasBlock(), c.headerBlock);
        // Remembered as text because the dump is text; if the section keeps its header, the offset
        // must come back unchanged.
        const std::string headerOffset = std::to_string(h.blocks[0].offset);
        // The header was edited directly, so the test must be marked before closeAll for the
        // changes to reach the file.
        t.markModified();
        closeAll();
        const bool yes = std::string(c.closingAnswer) == "yes";
        // Selecting version 2 saves version 1 and asks the first time. After Yes the box is still
        // ticked, so selecting version 3 and clicking Print ask again and need two more answers;
        // after No nothing more is asked, and an answer too many would stop the replay.
        std::string script = "select listBox 1\n";
        if (c.asked) script += std::string("answer ") + c.closingAnswer + "\n";
        script += yes ? "select listBox 2\nanswer yes\nclick printButton\nanswer yes\n"
                      : "select listBox 2\nclick printButton\n";
        auto r = testDialog(script);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        size_t asked = 0;
        // Counts the messages by number; the space after 81 keeps longer numbers that begin with
        // 81 out of the count.
        for (size_t at = 0; (at = r.out.find("message 81 ", at)) != std::string::npos; ++at) ++asked;
        // Yes is asked at all three saves, No at the first one alone.
        EXPECT_EQ(asked, !c.asked ? 0u : yes ? 3u : 1u);
        EXPECT_TRUE(qwtest::hasLine(r.out, "outcome 5"));
        const std::string d = dump();
        // Yes regroups by question type: the essays make one section.
        EXPECT_EQ(field(d, "sectionCount"), c.sectionsAfter);
        EXPECT_EQ(field(d, "blocks[0].title"), c.titleAfter);
        // A header kept is the section's own still.
        if (c.headerBlock && std::string(c.closingAnswer) == "no") {
            EXPECT_EQ(field(d, "blocks[0].offset"), headerOffset);
        }
        std::remove(dir.file("exam.tst").c_str());
        ASSERT_TRUE(app.bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
        app.bank().readChapter(0);
    }
}

// The question whether to replace the teacher's sections is answered No by
// Enter; once the teacher has unticked the box (or answered No), showing
// other versions leaves it unticked and asks nothing more.
TEST_F(PrintToolTest, TheSectionsByTypeTickStaysAsTheTeacherLeftIt) {
    // The dialog runs inside this process here, as the test has to look at the box between the
    // steps; the header is therefore read directly and not from a dump.
    QWtest& t = makeTest(3);
    QWtestHeader& h = t.header();
    h.sectionCount = 2;
    h.blocks[0].questionCount = 2;
    h.blocks[1].questionCount = 1;
    h.blocks[1].title.set("Part 2");
    h.selections[2].section = 1;
    // One answer is queued, and exactly one question is expected over all the saves that follow.
    messages.answer(kAnswerNo);
    // Both start as true, so the test also fails if the hook never runs.
    bool tickedAfterNo = true, tickedAfterUnticking = true;
    {
        // Declared before the dialog, so it is destroyed after it and the resources last as long
        // as the dialog does.
        qwapptest::ResourceFile resources;
        printTestDlg dialog(app, nullptr);
        ASSERT_TRUE(dialog.loaded());
        auto* box = gkCast<GkCheckBox>(dialog.findChildByName("printAutoSectionsCkBox"));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->checked()) << "ticked when the dialog opens";
        // The hook stands in for the user while run() is showing the dialog, and its last step has
        // to click Cancel so that run() returns.
        GkNotifier::ModalHook old = GkNotifier::notifier().setModalHook([&](GkWindow*) {
            dialog.versionToggled(1);  // saving version 1 asks: No
            dialog.versionToggled(2);
            tickedAfterNo = box->checked();
            gk::click(*box);  // ticked by the teacher, then unticked again
            gk::click(*box);
            dialog.versionToggled(0);
            dialog.versionToggled(1);
            tickedAfterUnticking = box->checked();
            gk::click(*gkCast<GkPushButton>(dialog.findChildByName("ButtonCancel")));
        });
        static_cast<void>(dialog.run());
        // The hook refers to the dialog and to locals of this test, so it must be replaced before
        // they go out of scope.
        GkNotifier::notifier().setModalHook(std::move(old));
    }
    ASSERT_EQ(messages.ids(), std::vector<int>{kMsgReplaceSectionsByType});
    EXPECT_TRUE(messages.messages()[0].noIsDefault) << "Enter keeps the sections";
    EXPECT_FALSE(tickedAfterNo);
    EXPECT_FALSE(tickedAfterUnticking);
    EXPECT_EQ(h.sectionCount, 2);
    EXPECT_EQ(h.blocks[1].title.str(), "Part 2");
}

// Yes to message 81 regroups only when Print or Preview closes the dialog:
// Cancel afterwards leaves the sections as they were.
TEST_F(PrintToolTest, YesToReplacingSectionsThenCancelKeepsThem) {
    QWtest& t = makeTest(3);
    QWtestHeader& h = t.header();
    h.sectionCount = 3;
    for (int s = 0; s < 3; ++s) {
        h.blocks[s].questionCount = 1;
        h.blocks[s].title.set(("Part " + std::to_string(s + 1)).c_str());
        h.selections[s].section = static_cast<uint8_t>(s);
    }
    // Two answers for two saves: Yes leaves the box ticked, so the second save asks as well.
    messages.answer(kAnswerYes);
    messages.answer(kAnswerYes);
    // Starts at -1, so the 0 checked below must have come from Cancel.
    int outcome = -1;
    {
        qwapptest::ResourceFile resources;
        printTestDlg dialog(app, nullptr);
        ASSERT_TRUE(dialog.loaded());
        GkNotifier::ModalHook old = GkNotifier::notifier().setModalHook([&](GkWindow*) {
            // Choosing versions 2 and 3 saves the one shown before: asked each time.
            dialog.versionToggled(1);
            dialog.versionToggled(2);
            gk::click(*gkCast<GkPushButton>(dialog.findChildByName("ButtonCancel")));
        });
        outcome = dialog.run();
        GkNotifier::notifier().setModalHook(std::move(old));
    }
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(messages.ids(), (std::vector<int>{kMsgReplaceSectionsByType, kMsgReplaceSectionsByType}));
    EXPECT_EQ(h.sectionCount, 3);
    // The title and each question's section are both compared, because regrouping by type would
    // change the two together.
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(h.blocks[s].title.str(), "Part " + std::to_string(s + 1));
        EXPECT_EQ(h.selections[s].section, s);
    }
}

TEST_F(PrintToolTest, WithNoVersionSelectedVersionOneShowsAndPrintIsGrey) {
    QWtest& t = makeTest(3);
    t.header().versions[0].selected = 0;
    // The count goes with the versions' selected flags, so both are cleared together.
    t.header().versionsSelected = 0;
    t.markModified();
    closeAll();
    // Clicking a grey button does not stop the replay; it is reported as "grey printButton". The
    // double click on row 2 selects version 3, since rows count from 0, and Preview then closes
    // the dialog with one version selected.
    auto r = testDialog("click printButton\ndoubleclick listBox 2\nclick previewButton\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(qwtest::hasLine(r.out, "field listBox list 0 15"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "field hmSelectedTextBox text \"0\""));
    EXPECT_TRUE(qwtest::hasLine(r.out, "field printButton button \"&Print\" grey default"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "grey printButton"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "outcome 4"));
    const std::string d = dump();
    EXPECT_EQ(field(d, "versionsSelected"), "1");
    EXPECT_EQ(field(d, "versions[3].selected"), "1");
    // Showing version 3 has also set it up, as its start question is now 1.
    EXPECT_EQ(field(d, "versions[3].startQuestion"), "1");
}

TEST_F(PrintToolTest, OrderAndAnswerBoxesShowTheirDependants) {
    makeTest(3);
    closeAll();
    // The controls are listed twice, once with random order and once with chapter order, so the
    // start field is expected in two forms: hidden in the first listing, visible in the second.
    auto r = testDialog(
        "click randomRadioBtn\nclick printAnsKeyCkBox\nclick printStuAnsSheetCkBox\nfields\n"
        "click chapQuestRadioBtn\nfields\nkey ESCAPE\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Random without a seed: no start field, no same-order box; the focus
    // left the hidden start field.
    EXPECT_TRUE(qwtest::hasLine(r.out, "field versionStartQnumEditLine edit \"1\" sel 1 1 hidden"));
    EXPECT_TRUE(
        qwtest::hasLine(r.out, "field useSameRandomSeqCkBox check 0 \"Use the same random order again\" hidden"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "field beginQnumEditLine edit \"1\" sel 1 1 focus"));
    // After the click on the answer key box its two dependants are grey, whereas the click on the
    // student answer sheet box has made the sheet's own option available.
    EXPECT_TRUE(qwtest::hasLine(r.out, "field printExplCkBox check 0 \"with explanations\" grey"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "field printPageSectCkBox check 0 \"with page and section headers\" grey"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "field printPageSectOnSheetCB check 0 \"with headers and breaks\""));
    EXPECT_TRUE(qwtest::hasLine(r.out, "field versionStartQnumEditLine edit \"1\" sel 1 1"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "outcome 0"));
}

TEST_F(PrintToolTest, ALineTheDialogCannotTakeStopsTheReplay) {
    makeTest(3);
    closeAll();
    // Four ways for a line not to fit: a control that does not exist, an answer with no message
    // open, a click while a message still waits for its answer, and a step after Escape has closed
    // the dialog. The error gives the line's number, counted from 1, and its text.
    struct {
        const char* script;
        const char* named;
    } cases[] = {
        {"click noSuchControl\n", "line 1: \"click noSuchControl\""},
        {"fields\nanswer yes\n", "line 2: \"answer yes\""},
        {"set beginQnumEditLine 0\nclick printButton\nclick printButton\n", "line 3: \"click printButton\""},
        {"key ESCAPE\nfields\n", "line 2: \"fields\""},
    };
    for (auto c : cases) {
        auto r = testDialog(c.script);
        EXPECT_EQ(r.exitCode, 1) << c.script;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
}

// --- the bank dialog ---------------------------------------------------------------------------

class BankDialogTest : public PrintToolTest {
protected:
    // The files are closed in here, so the bank dialog's tests need not do it themselves. The bank
    // is named without its ending, though the file on disk is bank.1.
    qwtest::ProcessResult bankDialog(const std::string& script) {
        closeAll();
        qwtest::writeFile(dir.file("script"), script);
        return qwtest::runQwtool({"print", "bank-dialog", dir.file("bank"), dir.file("script")});
    }
};

TEST_F(BankDialogTest, DefaultsAndEveryField) {
    // The first step lists the controls before anything is changed, so the field lines show the
    // defaults, while the lines after the outcome show the settings as the dialog left them.
    auto r = bankDialog(
        "fields\nclick chapRangeRadioBtn\nselect fromChapComboBox 1\nselect toChapComboBox 1\n"
        "select answerLocComboBox 1\nselect figuresComboBox 1\nclick printDiffKeyWdsCkBox\n"
        "click footerOn1StPgOnlyCkBox\nset startPgNumEditLine 12\nclick printButton\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(qwtest::hasLine(r.out, "dialog printQbankDlog \"Print/Preview for Question Bank 'bank.1'\""));
    // Both texts start with the caret at their end, after 14 and 12 characters; the header line
    // has the focus.
    EXPECT_TRUE(qwtest::hasLine(r.out, "field headerEditLine edit \"Chapter &n, &c\" sel 14 14 focus"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "field footerEditLine edit \"&b   Page &p\" sel 12 12"));
    // The chapter boxes stay hidden until a range is chosen, yet are already set to the first and
    // the last chapter.
    EXPECT_TRUE(qwtest::hasLine(r.out, "field fromChapComboBox combo 0 \"1\" hidden"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "field toChapComboBox combo 1 \"2\" hidden"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "field leftMarginEditLine edit \"\" sel 0 0 hidden"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "field headerFooterOptsComboBox combo 0 \"\""));
    EXPECT_TRUE(qwtest::hasLine(r.out, "field startPgNumEditLine edit \"1\" sel 1 1"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "outcome 5"));
    // Chapters are stored as rows counted from 0, so the second one, shown as "2", comes out as 1.
    for (const char* line :
         {"rangeMode 1", "fromChapter 1", "toChapter 1", "answerMode 1", "startPage 12", "figuresAtEnd 1",
          "headerFirstPageOnly 0", "footerFirstPageOnly 1", "printStatistics 0", "printKeyWordInfo 1",
          "printFigureInfo 0", "headerText Chapter &n, &c", "footerText &b   Page &p"})
        EXPECT_TRUE(qwtest::hasLine(r.out, line)) << line;
}

TEST_F(BankDialogTest, ChecksInOrder) {
    // One text at the limit and one just over it.
    const std::string t79(79, 'x'), t80(80, 'y');
    // Each click on Preview meets one wrong value, which is corrected before the next: first the
    // text's length, then the order of the chapters, then the start page. 9000 is the highest page
    // allowed and ends the dialog.
    auto r = bankDialog("set headerEditLine " + t79 + "\nset footerEditLine " + t80 +
                        "\nclick previewButton\nanswer ok\nfields\nset footerEditLine short\n"
                        "click chapRangeRadioBtn\nselect fromChapComboBox 1\nselect toChapComboBox 0\n"
                        "click previewButton\nanswer ok\nclick allChapsRadioBtn\nset startPgNumEditLine 9001\n"
                        "click previewButton\nanswer ok\nset startPgNumEditLine 9000\nclick previewButton\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // 79 characters are taken; 80 are refused with the characters beyond
    // the 79th selected.
    EXPECT_TRUE(qwtest::hasLine(r.out, "message 259 \"Field contains 80 characters, only 79 are allowed.\""));
    // The selection from 79 to 80 covers just the one character too many, so deleting it makes the
    // text fit.
    EXPECT_TRUE(qwtest::hasLine(r.out, "field footerEditLine edit \"" + t80 + "\" sel 79 80 focus"));
    EXPECT_TRUE(qwtest::hasLine(
        r.out, "message 24 \"\\\"To\\\" chapter must be greater than or equal to \\\"From\\\" chapter.\""));
    EXPECT_TRUE(qwtest::hasLine(r.out, "message 256 \"\\\"9001\\\" is not valid, values allowed are 1 to 9000.\""));
    EXPECT_TRUE(qwtest::hasLine(r.out, "outcome 4"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "headerText " + t79));
    EXPECT_TRUE(qwtest::hasLine(r.out, "footerText short"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "rangeMode 0"));
    // The script had picked row 0 as the end of the range, but with all chapters chosen the
    // range's end comes out as the last chapter, 1.
    EXPECT_TRUE(qwtest::hasLine(r.out, "toChapter 1"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "startPage 9000"));
}

TEST_F(BankDialogTest, MacrosGoInAtTheCaretOfTheLastLine) {
    // The macro box needs to know which line was edited last: after the footer is set the macro
    // goes into the footer, after the header into the header.
    auto r = bankDialog(
        "set footerEditLine Page  of the bank\nselect headerFooterOptsComboBox 4\nfields\n"
        "set headerEditLine Chapter\nselect headerFooterOptsComboBox 6\nselect headerFooterOptsComboBox 1\n"
        "key ESCAPE\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Setting a text leaves the caret at its end, so the macro is appended to the 17 characters
    // and not put into the gap after "Page"; the caret then stands behind it, at 19.
    EXPECT_TRUE(qwtest::hasLine(r.out, "field footerEditLine edit \"Page  of the bank&P\" sel 19 19 focus"));
    // The box returns to its empty first entry after an insertion, ready for another choice.
    EXPECT_TRUE(qwtest::hasLine(r.out, "field headerFooterOptsComboBox combo 0 \"\""));
    EXPECT_TRUE(qwtest::hasLine(r.out, "outcome 0"));
    // Cancel writes nothing back but the defaults it showed.
    EXPECT_TRUE(qwtest::hasLine(r.out, "headerText Chapter &n, &c"));
    EXPECT_TRUE(qwtest::hasLine(r.out, "footerText &b   Page &p"));
}

// --- questions through the job -------------------------------------------------------------------

std::vector<std::string> lines(const std::string& out) {
    // A newline at the end of the output adds no empty entry, so the result can be compared with a
    // plain list of lines.
    std::vector<std::string> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

TEST_F(PrintToolTest, QuestionsOnThePrinterAndInThePreview) {
    closeAll();
    std::vector<std::string> args = {"print", "questions", dir.file("bank"), pdf(), "1"};
    for (int n = 1; n <= 20; ++n) args.push_back(std::to_string(n));
    auto printed = qwtest::runQwtool(args);
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    const int pages = pdfPages();
    // Several pages are needed for the comparison with the preview to say anything about page
    // breaks.
    ASSERT_GE(pages, 5);
    std::vector<std::string> expected;
    // The tool reports the place of a page among those printed and then the number printed on it.
    // Here the two agree; with a page range or another first page they differ.
    for (int k = 1; k <= pages; ++k) expected.push_back("page " + std::to_string(k) + " number " + std::to_string(k));
    expected.push_back("pages " + std::to_string(pages));
    EXPECT_EQ(lines(printed.out), expected);
    const std::string text = pdfText();
    size_t at = 0;
    for (int n = 1; n <= 20; ++n) {
        char marker[16];
        std::snprintf(marker, sizeof marker, "word%02d", n);
        // Each search starts at the previous marker, so questions out of order are not found.
        at = text.find(marker, at);
        ASSERT_NE(at, std::string::npos) << marker;
    }

    // The preview shows as many pages, each a PNG of the Letter page.
    std::remove(pdf().c_str());
    // The same arguments are used again with the preview added, so any difference between the two
    // outputs comes from the preview.
    args.push_back("--preview");
    args.push_back(dir.path());
    auto shown = qwtest::runQwtool(args);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(lines(shown.out), expected);
    // Goes one page too far on purpose: the page after the last must have no image, and its file
    // is expected to read as empty.
    for (int k = 1; k <= pages + 1; ++k) {
        const std::string png = qwtest::readFile(dir.file("page-" + std::to_string(k) + ".png"));
        if (k > pages) {
            EXPECT_TRUE(png.empty());
            continue;
        }
        // In a PNG the width is in bytes 16 to 19 and the height in 20 to 23, highest byte first,
        // so at least 24 bytes must be there before they are read. 816 by 1056 is 8.5 by 11 inches
        // at 96 dpi.
        ASSERT_GT(png.size(), 24u);
        auto be32 = [&](size_t i) {
            return (uint8_t(png[i]) << 24) | (uint8_t(png[i + 1]) << 16) | (uint8_t(png[i + 2]) << 8) |
                   uint8_t(png[i + 3]);
        };
        EXPECT_EQ(be32(16), 816u);
        EXPECT_EQ(be32(20), 1056u);
    }
    EXPECT_EQ(pdfPages(), -1);  // a preview prints nothing
}

TEST_F(PrintToolTest, QuestionsInAPageRange) {
    closeAll();
    std::vector<std::string> args = {"print", "questions", dir.file("bank"), pdf(), "1"};
    for (int n = 1; n <= 20; ++n) args.push_back(std::to_string(n));
    args.push_back("--pages");
    args.push_back("3-4");
    auto r = qwtest::runQwtool(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The first page that comes out is page 3 and keeps this number, as the two pages before it
    // are laid out but not printed.
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"page 1 number 3", "page 2 number 4", "pages 2"}));
    EXPECT_EQ(pdfPages(), 2);
}

// The words pdftotext reads from the PDF, sorted, page numbers left out.
std::vector<std::string> sortedWords(const std::string& text) {
    // Sorting makes the comparison independent of the order in which columns are read, while
    // repeated words stay in the list and so still count. Words made of digits alone are dropped;
    // a question number such as "8." has a point and is kept.
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        if (w != "Page" && w.find_first_not_of("0123456789") != std::string::npos) words.push_back(w);
    std::sort(words.begin(), words.end());
    return words;
}

// Questions of every type, a Matching Question among them, on two-column
// pages: the same words as on full-width pages, each once, on no more pages.
TEST_F(PrintToolTest, TwoColumnPagesHoldEveryTypeOfQuestion) {
    const std::string bank = dir.file("filled");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank, "--chapters", "1", "--questions", "16"}).exitCode, 0);
    const std::string dumped = qwtest::runQwtool({"bank", "dump", bank}).out;
    // Question 8 is printed by itself below, so it has to be of the type this test is about; if
    // the filling of the bank changes, the test stops here.
    ASSERT_NE(dumped.find("question 8: type 7,"), std::string::npos) << dumped;
    ASSERT_NE(dumped.find("question 16: type 7,"), std::string::npos) << dumped;

    struct Run {
        int pages = 0;
        std::vector<std::string> words;
    };
    // Every run writes to the same PDF, so the pages and words are taken before the next one
    // replaces it.
    auto print = [&](std::vector<std::string> numbers, bool twoColumns) {
        std::vector<std::string> args = {"print", "questions", bank, pdf(), "1"};
        args.insert(args.end(), numbers.begin(), numbers.end());
        if (twoColumns) args.push_back("--two-columns");
        auto r = qwtest::runQwtool(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        Run run;
        run.pages = pdfPages();
        std::vector<std::string> expected;
        for (int k = 1; k <= run.pages; ++k)
            expected.push_back("page " + std::to_string(k) + " number " + std::to_string(k));
        expected.push_back("pages " + std::to_string(run.pages));
        EXPECT_EQ(lines(r.out), expected);
        run.words = sortedWords(pdfText());
        return run;
    };
    std::vector<std::string> all;
    for (int n = 1; n <= 16; ++n) all.push_back(std::to_string(n));
    // First question 8 alone, then all 16, so that this type is tried at the start of a page as
    // well as among other questions.
    for (const auto& numbers : {std::vector<std::string>{"8"}, all}) {
        SCOPED_TRACE(numbers.size());
        const Run wide = print(numbers, false);
        const Run columns = print(numbers, true);
        ASSERT_GE(wide.pages, 1);
        EXPECT_GE(columns.pages, 1);
        EXPECT_LE(columns.pages, wide.pages);
        // Equal sorted lists mean that no word was lost at a column break and none was printed
        // twice.
        EXPECT_EQ(columns.words, wide.words);
    }
}

// A test's version: its first number, first page, page number place and
// suffix, and the test's page header on the first page only.
TEST_F(PrintToolTest, QuestionsAsAVersionOfATestPrintsThem) {
    QWtest& t = makeTest(3);
    QWtestHeader& h = t.header();
    h.versions[0].selected = 1;
    // Copied from the first version, so that it differs only in the three fields set below.
    h.versions[1] = h.versions[0];
    h.versions[1].firstQuestion = 5;
    h.versions[1].firstPage = 3;
    h.versions[1].pageNumberPlace = 1;  // bottom
    h.versionsSelected = 2;
    // Marked as modified because the header was edited directly; closeAll then writes it for the
    // tool to read.
    t.markModified();
    closeAll();
    std::vector<std::string> args = {"print", "questions", dir.file("bank"), pdf(), "1"};
    for (int n = 1; n <= 12; ++n) args.push_back(std::to_string(n));
    // The tool counts versions from 1, so 2 means versions[1]. These four arguments come last,
    // which lets the second run below cut them off again.
    args.insert(args.end(), {"--test", dir.file("exam.tst"), "--version", "2"});
    auto r = qwtest::runQwtool(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int pages = pdfPages();
    ASSERT_GE(pages, 2);
    std::vector<std::string> expected;
    for (int k = 1; k <= pages; ++k)
        expected.push_back("page " + std::to_string(k) + " number " + std::to_string(k + 2));
    expected.push_back("pages " + std::to_string(pages));
    EXPECT_EQ(lines(r.out), expected);

    const std::string text = pdfText();
    std::vector<std::string> pageTexts;
    // A form feed ends every page's text, so the number of pieces must equal the number of pages.
    for (size_t start = 0, ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
        pageTexts.push_back(text.substr(start, ff - start));
    ASSERT_EQ(static_cast<int>(pageTexts.size()), pages);
    for (int k = 0; k < pages; ++k) {
        SCOPED_TRACE(k + 1);
        const std::vector<std::string> pageLines = lines(pageTexts[static_cast<size_t>(k)]);
        ASSERT_FALSE(pageLines.empty());
        // The number last, at the bottom, with the version's suffix.
        EXPECT_EQ(pageLines.back(), "Page " + std::to_string(k + 3) + ", v2");
        // The name line belongs to the page header, which is expected on the first page and on no
        // other.
        EXPECT_EQ(pageTexts[static_cast<size_t>(k)].find("Name") != std::string::npos, k == 0);
    }
    // Numbered from the version's first number.
    for (int n = 1; n <= 12; ++n)
        EXPECT_NE(text.find(std::to_string(n + 4) + ". " + printtest::questionWords(n).substr(0, 6)), std::string::npos)
            << n;
    // Question 1 is printed as 5, so its words must not appear after a 1.
    EXPECT_EQ(text.find("1. word01"), std::string::npos);

    // Without a test the version is a new test's first: numbers from 1, no suffix.
    args.resize(args.size() - 4);
    r = qwtest::runQwtool(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string plain = pdfText();
    EXPECT_EQ(lines(r.out).front(), "page 1 number 1");
    // The newline right after the number shows that no version suffix follows it.
    EXPECT_NE(plain.find("Page 1\n"), std::string::npos);
    EXPECT_EQ(plain.find(", v"), std::string::npos);
    EXPECT_NE(plain.find("1. word01"), std::string::npos);
}

}  // namespace
