/*
 * Builds short labels as packed characters and computes the discrimination index. The two label
 * functions turn the options, question type and item number into a letter or number, and answer
 * '?' for combinations they do not cover.
 */
#include "bank/QWbankLabels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kLetters = 26;
constexpr int kTrueFalse = 5;
constexpr int kMultipleChoice = 6;
constexpr int kMatchingQuestion = 7;

int32_t unknownLabel() {
    return '?';
}

int32_t letterOrNumber(int n, bool number) {
    // A single letter is already a packed label, its character being the lowest byte. Number 12
    // packs as '1' in the lowest byte and '2' above it.
    if (!number) return 'A' + n - 1;
    char text[8];
    std::snprintf(text, sizeof text, "%d", n);
    return QWpackLabel(text);
}

}  // namespace

int32_t QWpackLabel(const char* text) {
    uint32_t packed = 0;
    // The cast to uint8_t stops characters above 127 from sign-extending over the other bytes.
    for (int i = 0; i < 4 && text[i] != 0; ++i)
        packed |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
    return static_cast<int32_t>(packed);
}

std::string QWlabelText(int32_t label) {
    std::string text;
    uint32_t packed = static_cast<uint32_t>(label);
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>(packed >> (8 * i));
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

int32_t QWanswerLabel(const QWlabelOptions& options, int type, int n) {
    if (n < 1 || n > kLetters) return unknownLabel();
    switch (type) {
        case kTrueFalse:
            if (n == 1) return options.trueLetter;
            if (n == 2) return options.falseLetter;
            return unknownLabel();
        case kMultipleChoice:
            return letterOrNumber(n, options.choiceNumbers);
        case kMatchingQuestion:
            return letterOrNumber(n, options.matchingLabels != 0);
        default:
            return unknownLabel();
    }
}

int32_t QWrightColumnLabel(const QWlabelOptions& options, int type, int n) {
    if (type != kMatchingQuestion || n < 1 || n > kLetters) return unknownLabel();
    // Value 1 letters this column, whereas the left one is lettered for 0.
    return letterOrNumber(n, options.matchingLabels != 1);
}

int32_t QWdiscriminationIndex(int students, int upperCorrect, int lowerCorrect) {
    if (students <= 0) return 0;
    // Keeps one extra digit for rounding: 3 students, 1 against 0, give 16666, then 1667. The
    // 64-bit product cannot overflow.
    int64_t d = (static_cast<int64_t>(upperCorrect) - lowerCorrect) * 50000 / students;
    d = d >= 0 ? (d + 5) / 10 : (d - 5) / 10;
    return static_cast<int32_t>(d);
}

