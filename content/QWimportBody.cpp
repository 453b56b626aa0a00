/*
 * Splits the text of an imported question into a stem and its choices, and separately turns line
 * breaks into running text. QWfindChoices cuts the body into lines, has QWchoiceLabel test each
 * examined line, and builds regions as offsets into the body, copying no text. QWjoinLineBreaks
 * changes its string in place, so regions found in a string may no longer fit it once its breaks
 * are joined.
 */
#include "content/QWimportBody.h"

#include <algorithm>

#include "content/QWtagLine.h"

int QWchoiceLabel(std::string_view line, const QWchoiceRules& rules, size_t& textStart) {
    size_t at = 0;
    if (!rules.prefix.empty()) {
        if (line.substr(0, rules.prefix.size()) != rules.prefix) return 0;
        at = rules.prefix.size();
    } else {
        while (at < line.size() && line[at] == ' ') ++at;
    }
    if (at >= line.size()) return 0;
    int label = 0;
    const auto c = static_cast<uint8_t>(line[at]);
    if (QWtagIsLetter(c)) {
        label = QWtagUpper(line.substr(at, 1))[0] - 'A' + 1;
        ++at;
    } else if (c >= '1' && c <= '9') {
        label = c - '0';
        ++at;
        // At most two digits are read: with no suffix set, "12." gives 12, while "123." leaves the
        // 3 over and fails the test for a closing mark.
        if (at < line.size() && line[at] >= '0' && line[at] <= '9') label = label * 10 + (line[at++] - '0');
    } else {
        return 0;
    }
    if (label > rules.highestLabel) return 0;
    if (!rules.suffix.empty()) {
        if (line.substr(at, rules.suffix.size()) != rules.suffix) return 0;
        at += rules.suffix.size();
    } else {
        if (at >= line.size() || (line[at] != '.' && line[at] != ')' && line[at] != ':')) return 0;
        ++at;
    }
    // A blank must follow the label, so "A.M." is no choice line. textStart is written only on
    // success.
    if (at >= line.size() || line[at] != ' ') return 0;
    while (at < line.size() && line[at] == ' ') ++at;
    textStart = at;
    return label;
}

std::vector<QWimportRegion> QWfindChoices(std::string_view body, const QWchoiceRules& rules) {
    const auto size = static_cast<int32_t>(body.size());
    std::vector<QWimportRegion> regions{{0, size}};
    // Where each line starts and ends (its carriage return or the body's end).
    std::vector<int32_t> starts{0}, ends;
    for (int32_t i = 0; i < size; ++i)
        if (body[static_cast<size_t>(i)] == '\r') {
            ends.push_back(i);
            starts.push_back(i + 1);
        }
    ends.push_back(size);
    const int lines = static_cast<int>(starts.size());
    const int firstExamined = std::max(1, lines - kChoiceLinesExamined);
    std::vector<int> labels(static_cast<size_t>(lines), 0);
    std::vector<int32_t> textAt(static_cast<size_t>(lines), 0);
    for (int k = firstExamined; k < lines; ++k) {
        size_t text = 0;
        const auto line = body.substr(static_cast<size_t>(starts[k]), static_cast<size_t>(ends[k] - starts[k]));
        labels[k] = QWchoiceLabel(line, rules, text);
        textAt[k] = starts[k] + static_cast<int32_t>(text);
    }
    int first = -1;
    // Searching upward finds the last line labelled 1, so an earlier numbered list stays in the
    // stem.
    for (int k = lines - 1; k >= firstExamined && first < 0; --k)
        if (labels[k] == 1) first = k;
    if (first < 0) return regions;
    // In a pair the line found is the right item, so the left item directly above it becomes the
    // start.
    if (rules.pairs && first - 1 >= firstExamined && labels[first - 1] == 1) --first;

    // Each choice runs to the break before the next choice line it owns.
    for (int k = first; k < lines; ++k) {
        const bool startsChoice = labels[k] != 0 && static_cast<int>(regions.size()) - 1 < rules.maxChoices;
        if (startsChoice)
            regions.push_back({textAt[k], ends[k] - textAt[k]});
        else
            regions.back().length = ends[k] - regions.back().start;
    }
    // The stem ends before its carriage return; first is at least 1, so the length cannot be
    // negative. "Stem\rA. x\rB. y" gives {0, 4}, {8, 1} and {13, 1}.
    regions[0].length = starts[first] - 1;
    return regions;
}

void QWjoinLineBreaks(std::string& text) {
    // Working backwards keeps the offsets still to be visited valid while the text shrinks.
    for (size_t end = text.size(); end > 0;) {
        const size_t brk = text.rfind('\r', end - 1);
        if (brk == std::string::npos) break;
        end = brk;
        const bool breakBefore = brk == 0 || text[brk - 1] == '\r';
        const bool breakOrBlankAfter = brk + 1 >= text.size() || text[brk + 1] == '\r' || text[brk + 1] == ' ';
        if (breakBefore || breakOrBlankAfter) continue;
        size_t blanks = brk;
        while (blanks > 0 && text[blanks - 1] == ' ') --blanks;
        // "co-\roperate" becomes "cooperate"; "one  \rtwo" becomes "one two".
        if (blanks > 0 && text[blanks - 1] == '-') {
            text.erase(blanks - 1, brk + 1 - (blanks - 1));
            end = blanks - 1;
        } else {
            text.replace(blanks, brk + 1 - blanks, 1, ' ');
            end = blanks;
        }
    }
}
