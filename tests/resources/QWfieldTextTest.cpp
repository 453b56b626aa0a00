/*
 * Checks how typed field text becomes numbers and how numbers become field text again. Tables pair
 * each input with the verdict and value expected, and a loop feeds the rows to one parser. Lengths
 * travel as whole thousandths in an int32_t, so 2.5 is 2500 in both directions. The parsers report
 * success by their return value and hand the number back through a reference, which the tests
 * preset to a marker.
 */
#include <gtest/gtest.h>

#include "resources/QWfieldText.h"

namespace {

struct ThousandthsCase {
    const char* text;
    int32_t max;
    // The number of digits allowed after the point, not the scale of the result: with 1, "12.5"
    // still gives 12500 and "12.55" is refused.
    int decimals;
    bool ok;
    int32_t value;
};

const ThousandthsCase kThousandths[] = {
    {"2.5", 10000, 3, true, 2500},
    {"2.5555", 10000, 3, false, 0},
    {" - 1.5", 10000, 3, true, -1500},
    {"1e3", 10000, 3, false, 0},
    {"", 10000, 3, true, 0},
    {"1.25", 10000, 3, true, 1250},
    {"0.125", 10000, 3, true, 125},
    {"+3", 10000, 3, true, 3000},
    {"4", 4000, 3, true, 4000},
    {"4.001", 4000, 3, true, 4001},  // in form; the range check refuses it
    {"5", 4000, 3, false, 0},        // whole part above max / 1000
    {"12.5", 800000, 1, true, 12500},
    {"12.55", 800000, 1, false, 0},
    {"1.2.3", 10000, 3, false, 0},  // a second point is malformed
    {"1..", 10000, 3, false, 0},
    {"3-", 10000, 3, false, 0},
    {"1.-5", 10000, 3, false, 0},
    {"-", 10000, 3, true, 0},
    {".5", 10000, 3, true, 500},
    {"99999999999999999999", 2147483647, 3, false, 0},  // never wraps
    {"2147483.647", 2147483647, 3, true, 2147483647},
    {"2147484", 2147483647, 3, false, 0},
};

TEST(FieldText, ThousandthsTable) {
    for (const auto& c : kThousandths) {
        // No row expects -77, so a parser that returns true without storing a value fails the
        // check below.
        int32_t v = -77;
        EXPECT_EQ(QWparseThousandths(c.text, c.max, c.decimals, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

struct IntegerCase {
    const char* text;
    bool ok;
    int32_t value;
    const char* after;  // the text with its blanks removed
};

const IntegerCase kIntegers[] = {
    {"12 3", true, 123, "123"},
    {"-", true, 0, "-"},
    {"3-", false, 0, "3-"},
    {"", false, 0, ""},
    {"   ", false, 0, ""},
    {" -42", true, -42, "-42"},
    {"2147483647", true, 2147483647, "2147483647"},
    {"-2147483648", true, -2147483647 - 1, "-2147483648"},
    {"2147483648", false, 0, "2147483648"},
    {"99999999999999999999999", false, 0, "99999999999999999999999"},
    {"1a", false, 0, "1a"},
    {"--1", false, 0, "--1"},
};

TEST(FieldText, ParseIntegerTable) {
    for (const auto& c : kIntegers) {
        std::string text = c.text;
        int32_t v = -77;
        EXPECT_EQ(parseInteger(text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        // parseInteger edits the text it is given, and the blanks are gone even after a refusal: "
        // " comes back empty.
        EXPECT_EQ(text, c.after);
    }
}

TEST(FieldText, ParseShortNeverWraps) {
    struct {
        const char* text;
        bool ok;
        int16_t value;
    } cases[] = {
        {"65537", false, 0}, {"32767", true, 32767}, {"32768", false, 0},
        {"-32768", true, -32768}, {"-32769", false, 0}, {"1 2", true, 12},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        int16_t v = -7;
        EXPECT_EQ(parseShort(text, v), c.ok) << c.text;
        // A refused text must leave the output alone: 65537 cut to 16 bits would be 1, but v has
        // to stay -7.
        EXPECT_EQ(v, c.ok ? c.value : -7) << c.text;
    }
}

// Trailing zeros go, but one digit stays after the point, so 1000 reads "1.0". The lowest int32_t
// has no positive counterpart in that type, so its row tests the handling of the sign.
TEST(FieldText, FormatThousandths) {
    struct {
        int32_t value;
        const char* text;
    } cases[] = {
        {1250, "1.25"}, {1000, "1.0"}, {5, "0.005"}, {60, "0.06"}, {-750, "-0.75"},
        {0, "0.0"}, {-5, "-0.005"}, {3500, "3.5"}, {250, "0.25"}, {125, "0.125"},
        {-2147483647 - 1, "-2147483.648"}, {2147483647, "2147483.647"},
    };
    for (const auto& c : cases) EXPECT_EQ(QWformatThousandths(c.value, 3), c.text) << c.value;
    EXPECT_EQ(QWformatThousandths(1500, 1), "1.5");
}

}  // namespace
