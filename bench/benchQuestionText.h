// Text of the kind questions hold, for the LZW benchmarks: words of a
// biology test in a random order, lines ended by carriage returns.
#pragma once

#include <random>
#include <string>

inline std::string benchQuestionText(std::mt19937& rng, size_t n) {
    static const char* words[] = {"the ",      "cell ",     "membrane ",       "which ",  "of ",    "following ",
                                  "is ",       "correct? ", "energy ",         "a ",      "water ", "\r",
                                  "molecule ", "during ",   "photosynthesis ", "answer ", "(b) ",   "explain "};
    std::string s;
    s.reserve(n + 16);
    while (s.size() < n) s += words[rng() % (sizeof words / sizeof *words)];
    s.resize(n);
    return s;
}
