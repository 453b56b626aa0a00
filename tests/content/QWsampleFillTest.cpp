// Sample banks: made through the question object, they hold every type,
// pictures in figures, questions linked to figures, and read back sound.
#include "content/QWsampleFill.h"

#include <gtest/gtest.h>

#include <set>

#include "bank/QWbankImage.h"
#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "tests/content/QWquestionFixture.h"

namespace {

TEST_F(QuestionTest, SampleBanksHoldEveryKindOfContent) {
    newBank();
    QWfillOptions options;
    options.chapters = 2;
    options.questions = 40;
    options.figures = 3;
    options.seed = 7;
    std::string problem;
    ASSERT_TRUE(QWfillBank(*bank, options, &problem)) << problem;
    // The second chapter is the one examined, which shows that the filling went past the first.
    const int chapter = bank->findChapterByName("2");
    ASSERT_GE(chapter, 0);
    bank->readChapter(chapter);
    std::set<int> types;
    int linked = 0, scrambled = 0;
    for (int n = 1; n <= 40; ++n) {
        SCOPED_TRACE(n);
        QWquestion q(bank.get());
        ASSERT_TRUE(q.loadQuestion(n));
        ASSERT_FALSE(q.isNew());
        types.insert(q.type());
        EXPECT_EQ(q.validate(static_cast<int8_t>(q.scrambleCount())), 0);
        if (q.type() == kTypeMultipleChoice) {
            EXPECT_GE(q.countChoices(), 2);
            EXPECT_GE(q.answer(), 1);
        }
        if (q.type() == kTypeMatchingQuestion) {
            EXPECT_GE(q.countChoices(), 2);
        }
        // A figure of 0 means the question is linked to none, so the comparison adds 1 or 0. Not
        // every question need be linked: the total only has to end above 0.
        linked += bank->questionEntry(n).figure != 0;
        scrambled += bank->questionEntry(n).scramble > 1;
    }
    EXPECT_EQ(types.size(), 8u);
    EXPECT_GT(linked, 0);
    EXPECT_GT(scrambled, 0);
    // Each figure holds one element of two items, and the second, index 1, is the picture.
    for (int f = 1; f <= 3; ++f) {
        QWquestion fig(bank.get());
        ASSERT_TRUE(fig.loadFigure(f));
        ASSERT_EQ(fig.elementCount(), 1);
        ASSERT_EQ(fig.getElement(0)->itemCount(), 2);
        EXPECT_EQ(fig.getElement(0)->getItem(1)->pieceKind(), kPieceGraphic);
        EXPECT_FALSE(bank->figureEntry(f).title.view().empty());
    }
    // The check reads the bank by its path, so the open bank is closed first.
    bank->close();
    EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{});
}

TEST(QuestionTool, WritesAQuestionAsText) {
    qwtest::TempDir dir;
    const std::string bank = dir.file("tool.1");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank}).exitCode, 0);
    ASSERT_EQ(
        qwtest::runQwtool({"bank", "fill", bank, "--chapters", "1", "--questions", "8", "--figures", "1"}).exitCode, 0);
    // Question 7 must be one with choices, since its text is searched for an A line and an answer
    // line. rfind with position 0 can match at the start alone, so the text has to begin with the
    // number.
    auto mc = qwtest::runQwtool({"question", "text", bank, "1", "7"});
    ASSERT_EQ(mc.exitCode, 0) << mc.err;
    EXPECT_EQ(mc.out.rfind("7.  \t", 0), 0u) << mc.out;
    EXPECT_NE(mc.out.find("\r\nA.  \t"), std::string::npos);
    EXPECT_NE(mc.out.find("\r\nAns.  \t"), std::string::npos);
    auto figure = qwtest::runQwtool({"question", "text", bank, "1", "1", "--figure"});
    ASSERT_EQ(figure.exitCode, 0) << figure.err;
    EXPECT_NE(figure.out.find("< pict >\r\n"), std::string::npos);
    // Eight questions and one chapter were made, so question 9 and chapter 7 are not there and
    // give exit code 1. Number 401 gives 2 instead; the duplicate-number dialog refuses that
    // number as well.
    EXPECT_EQ(qwtest::runQwtool({"question", "text", bank, "1", "9"}).exitCode, 1);
    EXPECT_EQ(qwtest::runQwtool({"question", "text", bank, "7", "1"}).exitCode, 1);
    EXPECT_EQ(qwtest::runQwtool({"question", "text", bank, "1", "401"}).exitCode, 2);
}

}  // namespace
