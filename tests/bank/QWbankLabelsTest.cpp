/*
 * Checks how the bank's labels and small numbers become text, and how a table of name numbers is
 * applied. Label functions return up to four characters packed into an integer, which QWlabelText
 * unpacks, so the tests compare plain strings. The options decide between letters and numbers, and
 * a number out of range gives a question mark. The discrimination tests pin down rounding,
 * division by zero and overflow, and the remap tests show which bytes the table changes.
 */
#include "bank/QWbankLabels.h"

#include <gtest/gtest.h>

#include "bank/QWnameRemap.h"
#include "bank/QWqBank.h"

namespace {

std::string answer(const QWlabelOptions& o, int type, int n) {
    return QWlabelText(QWanswerLabel(o, type, n));
}
std::string right(const QWlabelOptions& o, int type, int n) {
    return QWlabelText(QWrightColumnLabel(o, type, n));
}

TEST(BankLabels, PackedFirstCharacterInTheLowestByte) {
    // 'A' is 0x41 and 'B' is 0x42, so the packed value is 0x4241.
    EXPECT_EQ(QWpackLabel("AB"), 'A' | 'B' << 8);
    EXPECT_EQ(QWpackLabel("12345"), QWpackLabel("1234")) << "four characters at most";
    EXPECT_EQ(QWlabelText(QWpackLabel("xyz")), "xyz");
    EXPECT_EQ(QWlabelText(0), "");
}

TEST(BankLabels, TrueFalseUsesTheBanksLetters) {
    QWlabelOptions o;
    o.trueLetter = 'V';
    o.falseLetter = 'N';
    EXPECT_EQ(answer(o, 5, 1), "V");
    EXPECT_EQ(answer(o, 5, 2), "N");
    EXPECT_EQ(answer(o, 5, 3), "?");
    EXPECT_EQ(answer(o, 5, 0), "?");
}

TEST(BankLabels, ChoicesAreLettersOrNumbers) {
    QWlabelOptions o;
    EXPECT_EQ(answer(o, 6, 1), "A");
    EXPECT_EQ(answer(o, 6, 26), "Z");
    EXPECT_EQ(answer(o, 6, 27), "?");
    EXPECT_EQ(answer(o, 6, 0), "?");
    o.choiceNumbers = true;
    EXPECT_EQ(answer(o, 6, 1), "1");
    // The limit of 26 is not tied to letters: the right column below refuses 27 even when it is
    // numbered.
    EXPECT_EQ(answer(o, 6, 26), "26");
}

TEST(BankLabels, MatchingLeftAndRightColumnsTakeOppositeForms) {
    QWlabelOptions o;  // left items numbered, right lettered
    EXPECT_EQ(answer(o, 7, 3), "3");
    EXPECT_EQ(right(o, 7, 3), "C");
    o.matchingLabels = 0;
    EXPECT_EQ(answer(o, 7, 3), "C");
    EXPECT_EQ(right(o, 7, 3), "3");
    // With 2 both columns are numbered, so the forms are no longer opposite.
    o.matchingLabels = 2;
    EXPECT_EQ(answer(o, 7, 3), "3");
    EXPECT_EQ(right(o, 7, 3), "3");
    EXPECT_EQ(right(o, 7, 27), "?");
    EXPECT_EQ(right(o, 6, 1), "?") << "only matching questions have a right column";
}

TEST(BankLabels, OtherTypesHaveNoAnswerLabel) {
    QWlabelOptions o;
    for (int type : {0, 1, 2, 3, 4, 9}) EXPECT_EQ(answer(o, type, 1), "?") << type;
}

TEST(BankLabels, FigureLabels) {
    const struct {
        int n;
        const char* label;
    } cases[] = {{1, "a)"}, {26, "z)"}, {27, "A)"}, {52, "Z)"}, {0, "?)"}, {53, "?)"}};
    for (const auto& c : cases) EXPECT_EQ(QWlabelText(QWqBank::figureLabel(c.n)), c.label) << c.n;
}

TEST(Discrimination, IndexInThousandths) {
    const struct {
        int students, upper, lower;
        int32_t index;
    } cases[] = {
        {50, 12, 3, 900},  // 9 * 50000 / 50 = 9000, rounded to 900
        {50, 2, 0, 200},  {50, 3, 12, -900},
        {7, 1, 0, 714},                                   // 7142 + 5 -> 714
        {7, 0, 1, -714},  {3, 1, 0, 1667},                // 16666 + 5 -> 1667
        {3, 0, 1, -1667}, {0, 5, 1, 0},                   // no students: no division
        {-4, 5, 1, 0},    {1, 32767, -32768, 327675000},  // no overflow in the product
    };
    // The rounding must mirror for negative values: adding 5 to -7142 and dividing by 10 would
    // give -713, not -714. In the last case 65535 * 50000 is 3276750000, more than 32 bits signed
    // can hold, so the product needs a wider type.
    for (const auto& c : cases)
        EXPECT_EQ(QWdiscriminationIndex(c.students, c.upper, c.lower), c.index)
            << c.students << " " << c.upper << " " << c.lower;
}

TEST(Discrimination, ThousandthsAsText) {
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {{900, "0.9"},      {200, "0.2"},   {0, "0.0"},
                 {1000, "1.0"},     {1250, "1.25"}, {-50, "-0.05"},
                 {-1667, "-1.667"}, {5, "0.005"},   {INT32_MIN, "-2147483.648"}};
    // Trailing zeros go but one decimal stays, as in 1.0. The sign must survive a whole part of
    // zero, as in -0.05, and INT32_MIN has no positive counterpart in 32 bits.
    for (const auto& c : cases) EXPECT_EQ(QWformatThousandths(c.value, 3), c.text) << c.value;
}

TEST(NameRemap, StartsKeepingEveryNumber) {
    QWnameRemap r;
    for (int k = 1; k <= kMaxNames; ++k) EXPECT_EQ(r.apply(static_cast<uint8_t>(k)), k);
}

TEST(NameRemap, RemovingTheSecondOfThree) {
    QWnameRemap r;
    // The index is the old number and the value the new one; 0 means the name is gone.
    r[1] = 1;
    r[2] = 0;
    r[3] = 2;
    EXPECT_EQ(r.apply(1), 1);
    EXPECT_EQ(r.apply(2), 0);
    EXPECT_EQ(r.apply(3), 2);
    EXPECT_EQ(r.apply(0), 0) << "no name stays no name";
}

TEST(NameRemap, BytesBeyondTheTableStayUnchanged) {
    QWnameRemap r;
    for (int k = 1; k <= kMaxNames; ++k) r[k] = 0;
    EXPECT_EQ(r.apply(52), 0);
    EXPECT_EQ(r.apply(53), 53);
    EXPECT_EQ(r.apply(255), 255);
}

}  // namespace
