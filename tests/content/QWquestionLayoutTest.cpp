// Question layout: the geometry of choices, pairs, columns and header
// blocks, and the choices of a printed version scrambled from its seed.
#include <gtest/gtest.h>

#include "bank/QWqBank.h"
#include "content/QWheaderQuestion.h"
#include "content/QWquestion.h"
#include "content/QWbitMap.h"
#include "content/QWrandom.h"
#include "platform/gui/GkPort.h"
#include "resources/QWpageMetrics.h"
#include "resources/QWstringIds.h"
#include "tests/content/QWquestionFixture.h"
#include "tests/support/QWbankEdits.h"

namespace {

class QuestionLayoutTest : public QuestionTest {
protected:
    // Pixels at 96 dpi, as the conversions give them.
    int px(int thousandths) const { return metrics.thousandthsToScreen(thousandths); }
    // A Letter page's width in screen pixels.
    int page() const { return 816; }

    QWpageMetrics metrics;
};

// Serves two suites. For choices, used is the number of columns; for matching questions it is the
// index of a custom layout, so 0 is a valid value there.
struct ColumnCase {
    int columns;  // as stored
    int used;     // as laid out
};

class ChoiceColumns : public QuestionLayoutTest, public ::testing::WithParamInterface<ColumnCase> {};

// Recomputes each choice's place from the layout record and compares it with what layoutQuestion
// gave. Five choices leave the last row partly filled in the cases of 2, 3 and 6 columns.
TEST_P(ChoiceColumns, PlaceChoicesInRowsOfTheirColumns) {
    const ColumnCase c = GetParam();
    newBank();
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.mcChoiceCount = 5; });
    QWquestion q(bank.get());
    newQuestion(q, 1, kTypeMultipleChoice);
    fillChoices(q, {"one", "two", "three", "four", "five"}, "");
    q.setLayoutOption(static_cast<uint8_t>(c.columns));
    q.layoutQuestion(7, 0, nullptr);
    const QWlayoutRecord& l = bank->header().layout;
    const int LM = px(l.leftMargin), RM = px(l.rightMargin), LG = px(l.numberGap);
    const int CL = px(l.mcLeftMargin), CR = px(l.mcRightMargin);
    const int CW = q.choiceLabelWidth();
    ASSERT_GT(CW, 0);
    const int W = page() - LM - RM;
    // The width left after the margins, a label for each column and a gap between columns is
    // shared equally, rounding down. With 3 columns, margins of 96, a gap of 10 and labels of 30,
    // that is (816 - 192 - 110) / 3 = 171.
    const int choiceWidth = (W + LM + RM - CL - CR - ((LG + CW) * (c.used - 1) + CW)) / c.used;
    EXPECT_EQ(q.getElement(0)->label(), "7.  ");
    // The stem's label pushes its text to the right and narrows it by as much, so the right edge
    // stays at LM + W.
    EXPECT_EQ(q.getElement(0)->width(), W - (q.getElement(0)->x() - LM));
    const int32_t stemHeight = q.getElement(0)->height();
    ASSERT_GT(stemHeight, 0);
    int32_t rowTop = stemHeight + q.gapToFirstChoice();
    int32_t rowHeight = 0;
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        const QWqElement* e = q.getElement(k);
        EXPECT_EQ(e->label(), std::string(1, char('A' + k - 1)) + ".  ");
        EXPECT_EQ(e->width(), choiceWidth);
        // The column is (k - 1) % used: with two columns, choice 3 is back in column 0 and choice
        // 4 in column 1.
        EXPECT_EQ(e->x(), CL + CW + ((k - 1) % c.used) * (choiceWidth + LG + CW));
        EXPECT_EQ(e->y(), rowTop);
        rowHeight = std::max(rowHeight, e->height());
        // A full row moves rowTop on by its tallest choice and the gap. With two columns, rows
        // close after choices 2 and 4 and choice 5 leaves one open. With one column choice 5
        // closes the last row, so the answerTop check takes the final gapBetweenChoices off again,
        // as the answer has a gap of its own.
        if (k % c.used == 0) {
            rowTop += rowHeight + q.gapBetweenChoices();
            rowHeight = 0;
        }
    }
    // The answer's gap takes a row still open.
    EXPECT_EQ(q.answerTop(), rowTop + rowHeight + q.gapBeforeAnswer() - (rowHeight == 0 ? q.gapBetweenChoices() : 0));
    // Behind the stem and five choices come the answer at 6 and the explanation at 7.
    EXPECT_EQ(q.getElement(6)->label(), "Ans.  ");
    EXPECT_EQ(q.getElement(7)->label(), "Exp.  ");
    EXPECT_EQ(q.height(), q.explanationTop() + q.explanationHeight());
}

INSTANTIATE_TEST_SUITE_P(Columns, ChoiceColumns,
                         ::testing::Values(ColumnCase{1, 1}, ColumnCase{2, 2}, ColumnCase{3, 3}, ColumnCase{6, 6},
                                           ColumnCase{0, 1}, ColumnCase{9, 6}));

class MatchingLayouts : public QuestionLayoutTest, public ::testing::WithParamInterface<ColumnCase> {};

// Checks that both halves of a pair share a row and that the stored layout number picks the
// margins and the left column's width.
TEST_P(MatchingLayouts, PutLeftAndRightItemsInTheirColumns) {
    const ColumnCase c = GetParam();
    newBank();
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.maChoicesPerColumn = 3; });
    QWquestion q(bank.get());
    newQuestion(q, 1, kTypeMatchingQuestion);
    // Seven elements: the stem and three pairs, set by maChoicesPerColumn above.
    for (int p = 0; p < 7; ++p) setText(q, p, "item " + std::to_string(p));
    q.setLayoutOption(static_cast<uint8_t>(c.columns));
    q.layoutQuestion(2, 0, nullptr);
    const QWlayoutRecord& l = bank->header().layout;
    const int LM = px(l.leftMargin), RM = px(l.rightMargin), LG = px(l.numberGap);
    // The layouts lie in one flat array, three values each: left margin, right margin, left column
    // width. Layout 2 is therefore at 6, 7 and 8.
    const int ML = px(l.customMatchingLayouts[3 * c.used]), MR = px(l.customMatchingLayouts[3 * c.used + 1]);
    const int LC = px(l.customMatchingLayouts[3 * c.used + 2]);
    const int CW = q.choiceLabelWidth();
    const int W = page() - LM - RM;
    // The right column gets what remains of the page after the margins, two labels, the left
    // column and the gap; no width is stored for it.
    const int rightWidth = W + LM + RM - ML - MR - (2 * CW + LC + LG);
    int32_t rowTop = q.getElement(0)->height() + q.gapToFirstPair();
    for (int pair = 1; pair <= 3; ++pair) {
        SCOPED_TRACE(pair);
        // Left and right items alternate after the stem, so pair 2 is at positions 3 and 4.
        const QWqElement* left = q.getElement(2 * pair - 1);
        const QWqElement* right = q.getElement(2 * pair);
        EXPECT_EQ(left->x(), ML + CW);
        EXPECT_EQ(left->width(), LC);
        EXPECT_EQ(right->x(), ML + CW + LC + LG + CW);
        EXPECT_EQ(right->width(), rightWidth);
        EXPECT_EQ(left->y(), rowTop);
        EXPECT_EQ(right->y(), rowTop);
        EXPECT_EQ(left->label(), std::to_string(pair) + ".  ");
        EXPECT_EQ(right->label(), std::string(1, char('A' + pair - 1)) + ".  ");
        // The taller half decides where the next pair starts, which keeps the two columns level.
        rowTop += std::max(left->height(), right->height()) + q.gapBetweenPairs();
    }
}

// A stored 7 is laid out as 4, the highest layout, in the same way as too many choice columns are
// cut to 6.
INSTANTIATE_TEST_SUITE_P(Layouts, MatchingLayouts,
                         ::testing::Values(ColumnCase{0, 0}, ColumnCase{2, 2}, ColumnCase{4, 4}, ColumnCase{7, 4}));

// A custom matching layout is set for the whole paper. Where its right column
// has room (half an inch or more) it is placed as on the paper; where it has
// none, as on a page column of two-column pages, the two columns share their
// room and the right column still ends where the layout ends it.
struct SqueezedLayoutCase {
    bool twoColumns;
    int16_t left, right, leftColumn;  // thousandths
    bool fits;
    bool marginsGiveWay;
};

class SqueezedMatchingLayouts : public QuestionLayoutTest, public ::testing::WithParamInterface<SqueezedLayoutCase> {};

// Each case names the branch it expects through fits and marginsGiveWay; the checks after the
// branches hold for all three.
TEST_P(SqueezedMatchingLayouts, KeepBothColumnsWideEnoughForText) {
    const SqueezedLayoutCase c = GetParam();
    newBank();
    QWlayoutRecord l = bank->header().layout;
    l.twoColumns = c.twoColumns ? 1 : 0;
    l.customMatchingLayouts[0] = c.left;
    l.customMatchingLayouts[1] = c.right;
    l.customMatchingLayouts[2] = c.leftColumn;
    bank->setLayout(l);
    QWquestion q(bank.get());
    newQuestion(q, 1, kTypeMatchingQuestion);
    for (int p = 0; p < 5; ++p) setText(q, p, "River poem and system cell market " + std::to_string(p));
    q.setLayoutOption(0);
    q.layoutQuestion(1, 0, nullptr);
    const int LM = px(l.leftMargin), RM = px(l.rightMargin), LG = px(l.numberGap), G = px(l.columnGap);
    // On two-column pages W is one page column: the text width less the column gap, halved and
    // rounded down.
    const int W = c.twoColumns ? (page() - LM - RM - G) / 2 : page() - LM - RM;
    const int CW = q.choiceLabelWidth();
    // What the two text columns and the layout's own margins have to share, once both labels and
    // the gap between the columns are taken off.
    const int room = W + LM + RM - (2 * CW + LG);
    const int ML = px(c.left), MR = px(c.right), LC = px(c.leftColumn);
    // 500 thousandths of an inch, which is 48 pixels at 96 dpi.
    const int least = px(500);
    for (int pair = 1; pair <= 2; ++pair) {
        SCOPED_TRACE(pair);
        const QWqElement* left = q.getElement(2 * pair - 1);
        const QWqElement* right = q.getElement(2 * pair);
        if (c.fits) {
            EXPECT_EQ(left->x(), ML + CW);
            EXPECT_EQ(left->width(), LC);
            EXPECT_EQ(right->width(), room - ML - MR - LC);
        } else if (!c.marginsGiveWay) {
            EXPECT_EQ(left->x(), ML + CW);
            // The stored left column width is ignored here. An odd pixel goes to the left column:
            // 201 is split into 101 left and 100 right.
            const int shared = room - ML - MR;
            EXPECT_EQ(right->width(), shared / 2);
            EXPECT_EQ(left->width(), shared - shared / 2);
        } else {
            // The margins give up what the two columns lack, half from each.
            const int lack = 2 * least - (room - ML - MR);
            // The left margin gives the odd pixel. If room less both margins is -55, two columns
            // of 48 lack 96 + 55 = 151, so the left margin gives 76 and the right one 75.
            EXPECT_EQ(left->x(), ML - (lack - lack / 2) + CW);
            EXPECT_EQ(left->width(), least);
            EXPECT_EQ(right->width(), least);
            // Even when squeezed, the right column ends exactly at the reduced right margin, so
            // nothing is lost to rounding.
            EXPECT_EQ(right->x() + right->width(), W + LM + RM - (MR - lack / 2));
        }
        EXPECT_GE(left->width(), least);
        EXPECT_GE(right->width(), least);
        EXPECT_EQ(right->x(), left->x() + left->width() + LG + CW);
        EXPECT_EQ(left->y(), right->y());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SqueezedMatchingLayouts,
    ::testing::Values(
        // The new bank's five layouts on a page column: 3 and 4 fit, the others share.
        SqueezedLayoutCase{true, 1250, 1250, 2000, false, false},
        SqueezedLayoutCase{true, 1500, 1500, 2000, false, false},
        SqueezedLayoutCase{true, 1250, 1250, 3000, false, false},
        SqueezedLayoutCase{true, 1000, 1000, 2000, true, false},
        SqueezedLayoutCase{true, 1250, 750, 1500, true, false},
        // The whole paper: a left column that reaches the right margin.
        SqueezedLayoutCase{false, 1000, 1000, 6000, false, false},
        // Margins that leave a page column no room give way.
        SqueezedLayoutCase{true, 3000, 3500, 2000, false, true}));

// Covers questions and header blocks together, because some header blocks stay as wide as the page
// when the questions do not.
TEST_F(QuestionLayoutTest, TwoColumnPagesHalveTheTextWidth) {
    newBank();
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.twoColumns = 1; });
    const QWlayoutRecord& l = bank->header().layout;
    const int LM = px(l.leftMargin), RM = px(l.rightMargin), G = px(l.columnGap);
    const int W = (page() - LM - RM - G) / 2;
    QWquestion q(bank.get());
    newQuestion(q, 1, kTypeEssay);
    setText(q, 0, "Describe the water cycle.");
    q.layoutQuestion(1, 0, nullptr);
    EXPECT_EQ(q.stemWidth(), W);
    // The value leaves out the left margin, so it is a distance from the start of the first column
    // and not a position on the page.
    EXPECT_EQ(q.secondColumnX(), G + W);
    EXPECT_EQ(q.getElement(0)->x() + q.getElement(0)->width(), LM + W);

    FileHeaderBlocks blocks(dir.file("test.tst"));
    // None of these blocks has been recorded, so each loads from the default table that
    // readBlockTable supplies. Blocks 15 and 16 stand on either side of the change in width.
    for (int block : {0, 15, 16, 18}) {
        SCOPED_TRACE(block);
        QWheaderQuestion h(bank.get(), &blocks);
        ASSERT_TRUE(h.loadHeader(block));
        h.layoutFigureOrHeader(nullptr);
        // Blocks from 16 on span both columns, while lower ones keep to a single column of width
        // W.
        const int width = block >= 16 ? page() - LM - RM : W;
        EXPECT_EQ(h.stemWidth(), width);
        EXPECT_EQ(h.getElement(0)->x(), LM);
        EXPECT_EQ(h.getElement(0)->width(), width);
        EXPECT_EQ(h.height(), h.getElement(0)->height() + h.gapBeforeAnswer());
    }
}

// A type's own prefix is put before the general one: "MC " and "Q" with number 4 give "MC Q4.  ".
// An essay has the general prefix alone.
TEST_F(QuestionLayoutTest, LabelsFollowTheTypeAndTheBanksTexts) {
    newBank();
    QWlayoutRecord l = bank->header().layout;
    l.numberPrefix.set("Q");
    l.mcNumberPrefix.set("MC ");
    l.maidNumberPrefix.set("ID ");
    l.tfPrefix.set("T F ");
    struct Case {
        int type;
        int letters;
        const char* label;
    } cases[] = {
        {kTypeEssay, 0, "Q4.  "},         {kTypeMultipleChoice, 0, "MC Q4.  "},
        {kTypeMatching, 0, "ID Q4.  "},   {kTypeIdentification, 0, "ID Q4.  "},
        {kTypeTrueFalse, 0, "T F Q4.  "}, {kTypeTrueFalse, 1, "Q4.  T F "},
    };
    for (const Case& c : cases) {
        // For true/false questions, 0 puts the prefix before the number and 1 puts it behind, as
        // in "Q4.  T F ".
        l.tfPrefixKind = static_cast<uint8_t>(c.letters);
        bank->setLayout(l);
        QWquestion q(bank.get());
        newQuestion(q, 1, c.type);
        q.layoutQuestion(4, 0, nullptr);
        EXPECT_EQ(q.getElement(0)->label(), c.label) << c.type;
        // Number 0 means unnumbered and drops the prefixes too, leaving the label empty.
        q.layoutQuestion(0, 0, nullptr);
        EXPECT_EQ(q.getElement(0)->label(), "") << c.type;
    }
}

// --- Scrambling --------------------------------------------------------------------------

// The order of choices 1..n that scrambling count sc from the seed gives.
std::vector<int> expectedOrder(int32_t seed, int n, int sc) {
    // Slot 0 holds 0 and is never swapped, so positions and choice numbers can both count from 1.
    std::vector<int> order;
    for (int i = 0; i <= n; ++i) order.push_back(i);
    QWrandom::seed(seed);
    // Starting at the smaller of sc and n leaves the choices beyond sc in place. A count of 0 or 1
    // makes no draw at all.
    for (int k = std::min(sc, n); k > 1; --k) {
        // Scales the draw to a position from 1 to k. With k = 3, a draw of 20000 gives 60000 /
        // 32768 = 1, plus 1 is 2, so positions 2 and 3 change places. The draw is used up even
        // when j equals k and nothing moves, which matters for the sequence that follows.
        int j = QWrandom::next() * k / 32768 + 1;
        if (j < k) std::swap(order[static_cast<size_t>(j)], order[static_cast<size_t>(k)]);
    }
    return order;
}

// The same seed must give the same printed version, so the order is compared with an independent
// calculation, and the answer must name the place its choice has moved to.
TEST_F(QuestionLayoutTest, ScramblingMovesOnlyTheLeadingChoicesAndTheAnswerFollows) {
    newBank();
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.mcChoiceCount = 5; });
    // The empty first entry lets a choice number index the texts directly.
    const std::vector<std::string> texts{"", "one", "two", "three", "four", "five"};
    {
        QWquestion q(bank.get());
        newQuestion(q, 1, kTypeMultipleChoice);
        fillChoices(q, {"one", "two", "three", "four", "five"}, "B");
        ASSERT_EQ(q.validate(3), 0);
        // The last argument is the scramble count. It is stored with the question, and each loaded
        // copy below relies on it.
        ASSERT_TRUE(q.storeQuestion(-1, -1, -1, 3));
    }
    for (int32_t seed : {1, 2, 3, 77, -32768, 12345}) {
        SCOPED_TRACE(seed);
        // A copy loaded afresh for each seed starts from the stored order, so one scramble does
        // not build on another.
        QWquestion p(bank.get());
        ASSERT_TRUE(p.loadQuestion(1));
        QWrandom::seed(seed);
        p.layoutQuestion(1, kLayoutScramble, nullptr);
        // Exactly two draws: k = 3 and k = 2.
        const uint32_t after = QWrandom::state();
        // Replays two draws from the same seed and compares states. A different number of draws in
        // the layout would shift the random sequence for whatever is laid out next.
        QWrandom::seed(seed);
        QWrandom::next();
        QWrandom::next();
        EXPECT_EQ(after, QWrandom::state());
        // Must come after the state check, because expectedOrder seeds the generator again.
        std::vector<int> order = expectedOrder(seed, 5, 3);
        for (int pos = 1; pos <= 5; ++pos) {
            // order[pos] is the original number of the choice now at pos. Only the text travels:
            // kind and label still go by position.
            EXPECT_EQ(textAt(p, pos), texts[static_cast<size_t>(order[static_cast<size_t>(pos)])]) << pos;
            EXPECT_EQ(p.getElement(pos)->kind(), pos);
            EXPECT_EQ(p.getElement(pos)->label(), std::string(1, char('A' + pos - 1)) + ".  ");
        }
        EXPECT_EQ(textAt(p, 4), "four");
        EXPECT_EQ(textAt(p, 5), "five");
        // Looks up where the original choice 2, the stored answer B, has landed. For the order 1,
        // 3, 2, 4, 5 that is position 3, so the answer becomes "C".
        const int moved = static_cast<int>(std::find(order.begin(), order.end(), 2) - order.begin());
        EXPECT_EQ(p.answer(), moved);
        EXPECT_EQ(textAt(p, 6), std::string(1, char('A' + moved - 1)));
        EXPECT_EQ(p.answerLabel(), 'A' + moved - 1);
    }
}

// A stored count of 9 for three choices must act as 3 and not reach into the elements behind the
// choices.
TEST_F(QuestionLayoutTest, AScrambleCountAboveTheChoicesIsCut) {
    newBank();
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.mcChoiceCount = 3; });
    QWquestion q(bank.get());
    newQuestion(q, 1, kTypeMultipleChoice);
    fillChoices(q, {"x", "y", "z"}, "A");
    ASSERT_EQ(q.validate(0), 0);
    ASSERT_TRUE(q.storeQuestion(-1, -1, -1, 9));
    QWquestion p(bank.get());
    ASSERT_TRUE(p.loadQuestion(1));
    QWrandom::seed(5);
    p.layoutQuestion(1, kLayoutScramble, nullptr);
    EXPECT_EQ(p.scrambleCount(), 3);
    // Passes the uncut 9 on purpose of the same rule: the helper limits it to 3 as well, so both
    // sides make two draws.
    std::vector<int> order = expectedOrder(5, 3, 9);
    const std::string texts[] = {"", "x", "y", "z"};
    for (int pos = 1; pos <= 3; ++pos) EXPECT_EQ(textAt(p, pos), texts[order[static_cast<size_t>(pos)]]);
    // Without the flag nothing moves and no draw is made.
    QWquestion still(bank.get());
    ASSERT_TRUE(still.loadQuestion(1));
    QWrandom::seed(5);
    // If the layout had drawn a number, the next one after it would be the second of the sequence
    // and differ from first.
    const int32_t first = QWrandom::next();
    QWrandom::seed(5);
    still.layoutQuestion(1, 0, nullptr);
    EXPECT_EQ(QWrandom::next(), first);
    EXPECT_EQ(textAt(still, 1), "x");
}

// Number labels can have one or two digits, so replacing an answer may shorten or lengthen its
// text, and words after the number must survive.
TEST_F(QuestionLayoutTest, ANumberedAnswerIsReplacedWhole) {
    newBank();
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.mcNumberLabels = 1; });
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.mcChoiceCount = 12; });
    std::vector<std::string> choices;
    for (int i = 1; i <= 12; ++i) choices.push_back("choice " + std::to_string(i));
    // Each case holds the stored text, the number it is read as, and the text expected after the
    // change.
    for (const auto& [stored, answer, now] :
         {std::tuple{"12", 12, "3"}, std::tuple{"3", 3, "12"}, std::tuple{"11 because", 11, "7 because"}}) {
        SCOPED_TRACE(stored);
        QWquestion q(bank.get());
        newQuestion(q, 1, kTypeMultipleChoice);
        fillChoices(q, choices, stored);
        // The answer number is checked after validate has gone over the text, and before setAnswer
        // replaces it.
        ASSERT_EQ(q.validate(0), 0);
        ASSERT_EQ(q.answer(), answer);
        // atoi stops at the first character that is not a digit, so "7 because" gives 7.
        const int target = std::atoi(now);
        // The answer as a printed version would have it.
        q.setAnswer(static_cast<uint8_t>(target));
        q.layoutQuestion(1, 0, nullptr);
        ASSERT_EQ(q.getElement(q.elementCount() - 1)->kind(), kElementAnswer);
        // Changing "12" to "3" must leave no digit behind, and "11 because" must keep its words
        // and become "7 because".
        EXPECT_EQ(textAt(q, q.elementCount() - 1), now);
        // Left as stored with flag 2.
        QWquestion kept(bank.get());
        newQuestion(kept, 2, kTypeMultipleChoice);
        fillChoices(kept, choices, stored);
        ASSERT_EQ(kept.validate(0), 0);
        // The answer number is changed here too, so the unchanged text below is due to the flag
        // and not to matching numbers.
        kept.setAnswer(static_cast<uint8_t>(target));
        kept.layoutQuestion(1, kLayoutStoredAnswer, nullptr);
        EXPECT_EQ(textAt(kept, kept.elementCount() - 1), stored);
    }
}

}  // namespace

namespace {

// A new choice goes in front of the answer and explanation and is placed at once, without another
// call of layoutQuestion.
TEST_F(QuestionLayoutTest, AddedChoicesFollowTheLastOne) {
    newBank();
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.mcChoiceCount = 3; });
    QWquestion q(bank.get());
    newQuestion(q, 1, kTypeMultipleChoice);
    fillChoices(q, {"one", "two", "three"}, "");
    q.layoutQuestion(1, 0, nullptr);
    // Still read after addChoice, so elements have to keep their addresses when another one is
    // inserted.
    const QWqElement* third = q.getElement(3);
    q.addChoice();
    EXPECT_EQ(kinds(q), (std::vector<int>{0, 1, 2, 3, 4, kElementAnswer, kElementExplanation}));
    const QWqElement* added = q.getElement(4);
    EXPECT_EQ(added->label(), "D.  ");
    EXPECT_EQ(added->x(), third->x());
    EXPECT_EQ(added->y(), third->y() + third->height() + q.gapBetweenChoices());
    ASSERT_EQ(added->itemCount(), 1);
    EXPECT_EQ(added->getItem(0)->pieceKind(), kPieceRichText);
    EXPECT_TRUE(q.modified());
    // Up to 59 items, then refused with a message.
    while (q.totalItems() < kMaxElementEntries) q.addChoice();
    const int count = q.elementCount();
    // Earlier messages are dropped so that the list holds just the one from the refused addition.
    messages.clear();
    q.addChoice();
    EXPECT_EQ(q.elementCount(), count);
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgQuestionItemsFull});
}

TEST_F(QuestionLayoutTest, AddedPairsKeepTheTabOrder) {
    newBank();
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.maChoicesPerColumn = 2; });
    QWquestion q(bank.get());
    newQuestion(q, 1, kTypeMatchingQuestion);
    q.layoutQuestion(1, 0, nullptr);
    q.addChoice();
    // A right item's kind is its left partner's plus 64: 3 pairs with 67. The new pair goes in
    // behind the second as a unit, at positions 5 and 6, so left and right still alternate.
    EXPECT_EQ(kinds(q), (std::vector<int>{0, 1, 65, 2, 66, 3, 67, kElementAnswer, kElementExplanation}));
    EXPECT_EQ(q.getElement(5)->label(), "3.  ");
    EXPECT_EQ(q.getElement(6)->label(), "C.  ");
    EXPECT_EQ(q.lastLeftPosition(), 5);
    EXPECT_EQ(q.lastRightPosition(), 6);
}

// reflow changes one item's height by a difference; what lies below moves by the change in the
// row's height, which need not be the same amount.
TEST_F(QuestionLayoutTest, AGrowingItemMovesWhatFollowsItsRow) {
    newBank();
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.mcChoiceCount = 4; });
    QWquestion q(bank.get());
    newQuestion(q, 1, kTypeMultipleChoice);
    fillChoices(q, {"a", "b", "c", "d"}, "");
    // Two columns make choices 1 and 2 one row and 3 and 4 the next, so position 3 is the first
    // element below the row that grows.
    q.setLayoutOption(2);
    q.layoutQuestion(1, 0, nullptr);
    auto tops = [&] {
        std::vector<int32_t> t;
        for (int p = 0; p < q.elementCount(); ++p) t.push_back(q.getElement(p)->y());
        return t;
    };
    // Copies of the numbers, since the elements themselves are changed by each reflow.
    const std::vector<int32_t> before = tops();
    const int32_t height = q.height(), answerTop = q.answerTop(), h = q.getElement(1)->height();
    // Choice 1 grows past its partner: the rows below move by the difference.
    q.reflow(1, 0, 7);
    std::vector<int32_t> after = tops();
    EXPECT_EQ(q.getElement(1)->height(), h + 7);
    for (int p = 0; p < q.elementCount(); ++p)
        EXPECT_EQ(after[static_cast<size_t>(p)], before[static_cast<size_t>(p)] + (p >= 3 ? 7 : 0)) << p;
    EXPECT_EQ(q.height(), height + 7);
    EXPECT_EQ(q.answerTop(), answerTop + 7);
    // Shrinking back within its partner's height moves nothing else.
    q.reflow(2, 0, 3);
    // Choice 2 is now 3 above its old height and choice 1 is 7 above. Taking the 7 back leaves
    // choice 2 the taller, so the row ends up 3 higher than at first, not 0.
    q.reflow(1, 0, -7);
    EXPECT_EQ(tops()[3], before[3] + 3);
    // Without a row, everything below moves.
    q.reflow(0, 0, 5);
    EXPECT_EQ(tops()[1], before[1] + 5);
    // The distance between the first two tops less the gap is the stem's original height, to which
    // the 5 is added.
    EXPECT_EQ(q.getElement(0)->height(), before[1] - before[0] - q.gapToFirstChoice() + 5);
}

}  // namespace

namespace {

// Drawing an answer for the key moves the answer item to the given x, away from where the
// question's layout had put it.
TEST_F(QuestionLayoutTest, TheAnswerKeyPlacesTheAnswerWhereItIsAsked) {
    newBank();
    QWquestion q(bank.get());
    newQuestion(q, 1, kTypeEssay);
    setText(q, 0, "Name the parts.");
    setText(q, 1, "Wall, membrane and nucleus of a plant cell in a short sentence.");
    q.layoutQuestion(1, 0, nullptr);
    // The port needs something to draw on; the test looks at positions and never at the pixels.
    // Declared before the port, the bitmap also outlives it.
    QWbitMap scratch(8, 8, GkBitDepth::Screen);
    GkPort port;
    ASSERT_TRUE(port.openOn(scratch));
    const int32_t placed = q.drawAnswer(40, 500, port, 1, 0);
    EXPECT_GT(placed, 0);
    const QWqItem* answer = q.getElement(1)->getItem(0);
    EXPECT_EQ(answer->x(), 40);
    // The expected value uses the same port as the drawing, because the baseline offset is asked
    // for a particular port.
    EXPECT_EQ(placed, 256 + answer->baselineOffset(port));
    // Never moved in mode 2; no explanation text still places its empty item.
    EXPECT_EQ(q.drawAnswer(10, 100, port, 2, 0), 0);
    // Still 40 from the first call, although the second one passed 10.
    EXPECT_EQ(answer->x(), 40);
    port.close();
}

}  // namespace
