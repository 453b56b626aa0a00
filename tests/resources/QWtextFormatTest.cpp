#include <gtest/gtest.h>

#include "resources/QWtextFormat.h"

namespace {

TEST(TextFormat, FillsPlacesWithoutPrintf) {
    EXPECT_EQ(QWformatText("Question %d already exists in chapter %d.", {"7", "3"}),
              "Question 7 already exists in chapter 3.");
    EXPECT_EQ(QWformatText("%-9s|%3d|%.3s|%hd|100%%", {"12.a", "5", "abcdef", "-2"}), "12.a     |  5|abc|-2|100%");
    // Conversions beyond the values, and unknown ones, stay as they are.
    EXPECT_EQ(QWformatText("%s %s %n %p", {"one"}), "one %s %n %p");
    EXPECT_EQ(QWformatText("ends with %", {"x"}), "ends with %");
    EXPECT_EQ(QWformatText("%99999999999s", {"x"}).size(), 1000u);
}

}  // namespace
