// The body of a question in tagged import text: its division into stem and
// choices by choice lines, and the joining of its line breaks.  A body is
// the text as read, carriage returns ending its lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct QWimportRegion {
    int32_t start = 0;
    int32_t length = 0;
};

// How choice lines are written, and how many choices a question takes.
struct QWchoiceRules {
    std::string prefix;      // empty: leading blanks are skipped instead
    std::string suffix;      // empty: ".", ")" or ":" instead
    int highestLabel = 15;   // 15 (A-O) for Multiple Choice, 26 for Matching Question
    int maxChoices = 15;     // 15, or 52 (26 pairs)
    bool pairs = false;      // Matching Question: left and right item by turns, A A B B ...
};

// Lines examined for choices, from the last one up.
constexpr int kChoiceLinesExamined = 54;

// The label (1 to highestLabel) of a choice line and where its text begins
// (after the blanks that follow the label); 0 when it is no choice line.
int QWchoiceLabel(std::string_view line, const QWchoiceRules& rules, size_t& textStart);

// Region 0 is the stem, regions 1 to n the choices in order.  Without a
// choice line labelled 1 among the lines examined the result is the whole
// body alone.  The first line of a body is never a choice line; a line that
// is no choice line, or a choice line beyond the maximum, continues the
// choice above it.
std::vector<QWimportRegion> QWfindChoices(std::string_view body, const QWchoiceRules& rules);

// The REMOVELINEBREAKS rule, from the last line break to the first: a break
// stays when the character before it is a break, or the one after it a break
// or a blank (a blank or indented line begins a paragraph); otherwise the
// blanks before it and the break become one blank, and after a hyphen the
// hyphen, the blanks and the break go, so that the parts of a word join.
void QWjoinLineBreaks(std::string& text);
