// Edits left in the editors while the bank moved on to another chapter belong
// to the chapter they were made in.
#include <gtest/gtest.h>

#include <string>

#include "app/QWAppView.h"
#include "app/QWeditView.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkLive.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

// Checks that edits pending in the question and figure editors are stored in chapter 1 although
// the bank has since made chapter 2 current. The test dumps the bank, changes one control in each
// editor, switches the chapter directly on the bank and then commits both editors. A second dump,
// taken once the view is gone, must show the edits under chapter 1 and chapter 2 unchanged. The
// helper here finds an editor's child control by name and gives null when there is none, which the
// tests' casts and assertions then catch.
GkWindow* control(QWeditView& editor, const std::string& name) {
    for (const auto& child : editor.children())
        if (child->hasName() && child->name() == name) return child.get();
    return nullptr;
}

TEST(EditorChapter, EditsShownForAnotherChapterAreStoredInTheirOwn) {
    qwtest::TempDir dir;
    qwapptest::ResourceFile file;
    qwtest::MessageRecorder messages;
    qwapptest::ManualClock clock;
    const std::string bank = dir.file("two");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Two"}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank, "--chapters", "2", "--questions", "3", "--figures", "1",
                                 "--seed", "5"})
                  .exitCode,
              0);
    const std::string before = qwtest::runQwtool({"bank", "dump", bank}).out;
    // Everything from chapter 2's heading to the end of the dump, kept for the exact comparison at
    // the end.
    const std::string secondChapter = before.substr(before.find("chapter 2 (id"));
    {
        QWAppView app((bank + ".1").c_str());
        ASSERT_TRUE(app.constructed());
        // Positions count from 0 while the dump numbers chapters from 1: position 0 is chapter 1,
        // and readChapter(1) below loads chapter 2.
        ASSERT_EQ(app.bank().currentChapterPosition(), 0);
        gk::show(app);
        // Question 1 is linked to figure a), and the figure gets a new title
        // (each in its editor while that one is active).
        QWeditView* questions = app.openEditor(QWeditView::kQuestionEditor);
        ASSERT_NE(questions, nullptr);
        ASSERT_EQ(questions->itemNumber(), 1);
        auto* figure = gkCast<GkComboBox>(control(*questions, "figure"));
        ASSERT_NE(figure, nullptr);
        gk::chooseEntry(*figure, 1);
        ASSERT_EQ(gk::selection(*figure), 1);
        QWeditView* figures = app.openEditor(QWeditView::kFigureEditor);
        ASSERT_NE(figures, nullptr);
        ASSERT_EQ(figures->itemNumber(), 1);
        auto* title = gkCast<GkEditBox>(control(*figures, "title"));
        ASSERT_NE(title, nullptr);
        gk::setText(*title, "Moved on.");
        // Something made the second chapter current without asking them.
        app.bank().readChapter(1);
        // Two answers are queued before the commit, one for each edited editor.
        messages.answer(kAnswerYes);
        messages.answer(kAnswerYes);
        EXPECT_TRUE(app.commitEditors(QWAppView::kCommitAll));
        EXPECT_EQ(app.bank().currentChapterPosition(), 1) << "the bank stays where it was taken";
    }
    const std::string after = qwtest::runQwtool({"bank", "dump", bank}).out;
    EXPECT_TRUE(after.find("figure 1 a): 2 elements") != std::string::npos) << after;
    EXPECT_NE(after.find("\"Moved on.\""), std::string::npos) << after;
    // The dump lists chapters in order, so a title found before chapter 2's heading was stored in
    // chapter 1.
    EXPECT_LT(after.find("\"Moved on.\""), after.find("chapter 2 (id")) << after;
    // The first match is chapter 1's question 1; cutting at the newline keeps a later question's
    // figure link from satisfying the check.
    const std::string firstQuestion = after.substr(after.find("  question 1:"));
    EXPECT_TRUE(firstQuestion.substr(0, firstQuestion.find('\n')).ends_with("figure 1, scramble 0")) << after;
    EXPECT_EQ(after.substr(after.find("chapter 2 (id")), secondChapter) << "the other chapter is untouched";
    EXPECT_EQ(qwtest::runQwtool({"bank", "verify", bank}).exitCode, 0);
}

}  // namespace
