// The go-to and renumbering dialogs inside the program: the figure letters,
// the renumbering planned before anything moves, and a renumbering the bank
// fails, which leaves the open test as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/QWAppView.h"
#include "app/goToFigDlg.h"
#include "app/renumberQuestsDlg.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkLive.h"
#include "system/QWsysFile.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "resources/QWstringIds.h"
#include "selection/QWtest.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

// Checks the arithmetic of the two dialogs by itself first, then runs the dialogs in a live
// program. A modal hook plays the user: it fills the fields, presses the button and ends the
// dialog if need be, and the test judges the messages and the state once the call that opened the
// dialog returns. The fixture gives each test its own copy of a bank with questions 1, 3, 5, 6 and
// 9, and a test file that selects question 9.
TEST(GoToFigure, LettersAreFigureNumbers) {
    struct Case {
        char letter;
        int number;
    } cases[] = {{'a', 1}, {'c', 3}, {'z', 26}, {'A', 27}, {'C', 29}, {'Z', 52}, {'[', 53}, {'_', 57}, {'`', 58}};
    // The signs after 'Z' carry on its count: '_' lies 30 codes after 'A', so 27 + 30 = 57. They
    // get numbers above 52, which no letter has.
    for (const Case& c : cases) EXPECT_EQ(goToFigDlg::figureNumberOf(c.letter), c.number) << c.letter;
}

// Questions 1, 3, 5, 6, 9 renumbered from a first question with a start.
TEST(RenumberPlan, ConsecutiveNumbersFromTheStart) {
    bool exists[kRenumberEntries] = {};
    for (int n : {1, 3, 5, 6, 9}) exists[n] = true;
    struct Case {
        int first, begin;
        // overlap is the first question left in place that the new numbers would hit, or 0:
        // questions 5, 6 and 9 from 2 take 2, 3, 4 and meet 3. From 4 they take 4, 5, 6, where 5
        // and 6 are themselves renumbered, so nothing is hit.
        int overlap, count;
        // Numbers past the highest question get no entry: from 398 the five would end at 402, so 6
        // and 9 are missing here though count stays 5.
        std::vector<std::pair<int, int>> moves;  // the table's non-zero entries
    } cases[] = {
        {5, 2, 3, 3, {{5, 2}, {6, 3}, {9, 4}}},
        {5, 4, 0, 3, {{5, 4}, {6, 5}, {9, 6}}},
        {5, 5, 0, 3, {{5, 5}, {6, 6}, {9, 7}}},
        {3, 10, 0, 4, {{3, 10}, {5, 11}, {6, 12}, {9, 13}}},
        {1, 398, 0, 5, {{1, 398}, {3, 399}, {5, 400}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " from " + std::to_string(c.begin));
        const renumberQuestsDlg::Plan p = renumberQuestsDlg::plan(c.first, c.begin, exists);
        EXPECT_EQ(p.overlap, c.overlap);
        EXPECT_EQ(p.count, c.count);
        std::vector<std::pair<int, int>> moves;
        for (int n = 1; n <= kHighestQuestion; ++n)
            if (p.table[n] != 0) moves.emplace_back(n, p.table[n]);
        EXPECT_EQ(moves, c.moves);
        EXPECT_EQ(p.last, c.begin + c.count - 1);
        EXPECT_EQ(p.fits(), c.overlap == 0 && p.last <= kHighestQuestion);
    }
}

class NavigationDialog : public ::testing::Test {
protected:
    void SetUp() override {
        bank_ = dir_.file("quiz");
        // An ASSERT in a lambda leaves only the lambda, so SetUp has to look at HasFailure itself
        // before it copies the bank.
        auto ok = [](const std::vector<std::string>& args) {
            const qwtest::ProcessResult r = qwtest::runQwtool(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
        };
        const qwtest::Folder made = qwtest::sharedFixture("quiz", [&](const qwtest::Folder& folder) {
            const std::string bank = folder.file("quiz");
            ok({"bank", "create", bank, "Quiz"});
            ok({"bank", "fill", bank, "--chapters", "1", "--questions", "9", "--figures", "2", "--seed", "3"});
            for (int n : {2, 4, 7, 8}) ok({"bank", "delete", bank, "1", "question", std::to_string(n)});
        });
        ASSERT_FALSE(HasFailure());
        qwtest::copyBank(made.file("quiz"), bank_);
        ok({"test", "create", bank_, bank_ + ".1"});
        ok({"test", "select", bank_ + ".tst", "1", "9"});
    }

    static GkEditBox* line(GkDialog& d, const char* name) { return gkCast<GkEditBox>(d.findChildByName(name)); }
    static void click(GkDialog& d, const char* name) { gk::click(*gkCast<GkButton>(d.findChildByName(name))); }

    qwtest::TempDir dir_;
    qwapptest::ResourceFile file_;
    qwtest::MessageRecorder messages_;
    qwapptest::ManualClock clock_;
    std::string bank_;
};

// The letter line takes one character; a longer text, were it there, is no
// letter (256 with 'a' and 'Z').
TEST_F(NavigationDialog, TheLetterLineTakesOneCharacter) {
    QWAppView app((bank_ + ".1").c_str());
    ASSERT_TRUE(app.constructed());
    gk::show(app);
    std::string typed;
    bool open = false;
    qwapptest::ModalHook hook([&](GkWindow* w) {
        auto* d = gkCast<GkDialog>(w);
        ASSERT_NE(d, nullptr);
        GkEditBox* letter = line(*d, "figLetterEditLine");
        ASSERT_NE(letter, nullptr);
        gk::setText(*letter, "ab");
        typed = gk::text(*letter);
        // The limit is raised so that OK meets a text the line would otherwise have cut to "a".
        gk::setTextLimit(*letter, 2);
        gk::setText(*letter, "ab");
        click(*d, "okButton");
        open = GkNotifier::notifier().inModal(d);
        // A refused OK leaves the dialog open; it is ended here so that run can return.
        d->endModal(0);
    });
    goToFigDlg(app).run();
    EXPECT_EQ(typed, "a");
    EXPECT_TRUE(open);
    ASSERT_EQ(messages_.ids(), std::vector<int>{kMsgValueOutOfRange});
    const auto& params = messages_.messages()[0].params;
    EXPECT_EQ(params[0], "'a'");
    EXPECT_EQ(params[1], "'Z'");
    EXPECT_EQ(params[2], "ab");
}

// The bank fails the renumbering: its error is shown, the test keeps its
// record of question 9 and is not changed, and the chapter shows what the
// bank holds.
TEST_F(NavigationDialog, ARenumberingTheBankFailsLeavesTheTestAlone) {
    const std::string testFile = bank_ + ".tst";
    const std::string before = qwtest::readFile(testFile);
    std::vector<int> shown;
    {
        // The block destroys the program before its files are read back below.
        QWAppView app(testFile.c_str());
        ASSERT_TRUE(app.constructed());
        ASSERT_NE(app.test(), nullptr);
        gk::show(app);
        qwapptest::ModalHook hook([&](GkWindow* w) {
            auto* d = gkCast<GkDialog>(w);
            ASSERT_NE(d, nullptr);
            gk::setText(*line(*d, "firstQnumEditLine"), "5");
            gk::setText(*line(*d, "beginningQnumEditLine"), "4");
            // Set only now, with the fields filled: 5 from 4 has no overlap, so the plan passes
            // and the write that fails belongs to the renumbering itself.
            qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
            click(*d, "renumberButton");
            qwsys::fileFaults::reset();
            if (GkNotifier::notifier().inModal(d)) d->endModal(0);
        });
        app.mChapRenumberQs(nullptr);
        ASSERT_EQ(messages_.ids(), std::vector<int>{kMsgRenumberFailed});
        EXPECT_NE(messages_.messages()[0].params[0], "0");
        // A renumbering that went through would have made this 6.
        EXPECT_EQ(app.test()->header().selections[0].number, 9);
        EXPECT_FALSE(app.test()->modified());
        for (const QWquestionEntry& e : app.bank().currentQuestions()) shown.push_back(e.number);
    }
    EXPECT_EQ(qwtest::readFile(testFile), before);
    std::vector<int> stored;
    const std::string dump = qwtest::runQwtool({"bank", "dump", bank_}).out;
    // The prefix with its blanks is 11 characters long, so the number starts there.
    for (const std::string& l : qwtest::linesStarting(dump, "  question ")) stored.push_back(std::stoi(l.substr(11)));
    EXPECT_EQ(shown, stored);
}

}  // namespace
