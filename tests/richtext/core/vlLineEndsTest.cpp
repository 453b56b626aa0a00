/*
 * Runs the line end conversion in place over small texts and compares the part that the returned
 * length covers.
 */
#include "richtext/core/vlLineEnds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each line end, alone or mixed, is one paragraph end ('|' here).
TEST(LineEnds, EachLineEndIsOneParagraphEnd) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"one\ntwo\nthree", "one|two|three"},
        {"one\r\ntwo\r\nthree\r\n", "one|two|three|"},
        {"one\rtwo\rthree", "one|two|three"},
        {"mixed\r\n\nends\r\r\n", "mixed||ends||"},
        {"\n\r", "||"},
        {"no line end", "no line end"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // A copy, since the conversion overwrites its input. CR LF shrinks to one byte, so only
        // the returned length counts.
        std::string text = c.text;
        const int32_t length =
            vlLineEndsToParagraphEnds(reinterpret_cast<uint8_t*>(text.data()), int32_t(text.size()), '|');
        EXPECT_EQ(text.substr(0, size_t(length)), c.expected) << c.expected;
    }
}

}  // namespace
