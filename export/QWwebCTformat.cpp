/*
 * Turns the bank's question types into WebCT's, builds a short answer's lines and checks a
 * question's finished text. The exporter asks for the type first and leaves the question out when
 * it comes back empty. It then gathers the question's lines and writes them to the file only if
 * the check returns no problems. The mapping and the check share the type strings below, so a new
 * type must also go into kKnownTypes or its questions are left out.
 */
#include "export/QWwebCTformat.h"

#include <algorithm>
#include <array>

#include "bank/QWbankRecords.h"

namespace {

// The types the export writes (multiple choice, paragraph, short answer).
constexpr std::string_view kMultipleChoice = "MC:1:0:C";
constexpr std::string_view kParagraph = "P";
constexpr std::string_view kShortAnswer = "S";
constexpr std::array<std::string_view, 3> kKnownTypes = {kMultipleChoice, kParagraph, kShortAnswer};

// The answer box's width in characters, at least WebCT's usual 20.
constexpr size_t kAnswerBoxWidth = 20;
constexpr size_t kWidestAnswerBox = 255;

bool startsWith(std::string_view line, std::string_view start) {
    return line.substr(0, start.size()) == start;
}

}  // namespace

// True/false goes out as multiple choice, with the exporter writing True and False as its two
// answers. The exporter also compares results of this function to decide which questions get
// short-answer lines.
std::string QWwebCTtypeOf(int questionType) {
    switch (questionType) {
        case kTypeMultipleChoice:
        case kTypeTrueFalse:
            return std::string(kMultipleChoice);
        case kTypeEssay:
            return std::string(kParagraph);
        case kTypeShortAnswer:
        case kTypeFillInBlank:
        case kTypeIdentification:
            return std::string(kShortAnswer);
        default:
            return {};
    }
}

std::vector<std::string> QWwebCTshortAnswerLines(std::string_view answerText) {
    // Line ends and tabs become single spaces; the ends are trimmed.
    std::string text;
    for (char c : answerText) {
        const bool space = c == ' ' || c == '\r' || c == '\n' || c == '\t';
        if (space) {
            // Leading blanks add nothing and a run adds one space, so " a \r\n b" becomes "a b"
            // and at most one space is left to trim at the end.
            if (!text.empty() && text.back() != ' ') text += ' ';
            continue;
        }
        // A colon would end the field: WebCT reads "\:" as one.
        if (c == ':') text += '\\';
        text += c;
    }
    if (!text.empty() && text.back() == ' ') text.pop_back();
    // Without lines the question has no :ANSWER1:, so the format check reports it and the exporter
    // leaves it out.
    if (text.empty()) return {};
    // Counted in bytes, added backslashes included: 5 gives 20, 30 stays 30, 300 gives 255.
    const size_t width = std::clamp(text.size(), kAnswerBoxWidth, kWidestAnswerBox);
    // Answer, score, answer box, box width, 0: the whole answer must match.
    return {":ANSWERS:1", ":CASE:0", ":ANSWER1:" + text + ":100:0:" + std::to_string(width) + ":0"};
}

std::vector<std::string> QWwebCTformatProblems(std::string_view text) {
    std::vector<std::string> problems;
    // Lines, each of which must end in CR LF.
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string_view::npos) {
            problems.push_back("The last line does not end with CR LF.");
            // The unfinished line is kept so that the question's structure is still checked.
            lines.push_back(text.substr(at));
            break;
        }
        const std::string_view line = text.substr(at, end - at);
        if (line.find_first_of("\r\n") != std::string_view::npos)
            problems.push_back("Line " + std::to_string(lines.size() + 1) + " holds a lone CR or LF.");
        lines.push_back(line);
        at = end + 2;
    }
    if (lines.empty()) return problems;

    int question = 0;
    for (size_t i = 0; i < lines.size();) {
        ++question;
        const std::string where = "Question " + std::to_string(question) + ": ";
        if (!startsWith(lines[i], ":TYPE:")) {
            problems.push_back(where + "it does not open with a :TYPE: line.");
            while (i < lines.size() && !startsWith(lines[i], ":TYPE:")) ++i;
            // The whole run up to the next :TYPE: line counts as one question and gives one
            // problem.
            continue;
        }
        const std::string_view type = lines[i].substr(6);
        if (std::find(kKnownTypes.begin(), kKnownTypes.end(), type) == kKnownTypes.end())
            problems.push_back(where + "WebCT has no question type \"" + std::string(type) + "\".");
        // One past the question's last line. A body line that starts with :TYPE: also ends the
        // question here.
        size_t end = i + 1;
        while (end < lines.size() && !startsWith(lines[end], ":TYPE:")) ++end;
        // type, title, question, ..., category
        if (end - i < 4 || !startsWith(lines[i + 1], ":TITLE:") || !startsWith(lines[i + 2], ":QUESTION:H")) {
            problems.push_back(where + "its :TITLE: and :QUESTION:H lines do not follow its type.");
        } else if (!startsWith(lines[end - 1], ":CAT:")) {
            problems.push_back(where + "it does not close with a :CAT: line.");
        }
        // A short answer is graded by its first answer, which has text.
        if (type == kShortAnswer &&
            std::none_of(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.begin() + static_cast<std::ptrdiff_t>(end),
                         [](std::string_view l) { return startsWith(l, ":ANSWER1:") && l.size() > 9 && l[9] != ':'; }))
            problems.push_back(where + "its short answer has no :ANSWER1: line to grade by.");
        // At least i + 1, so the loop moves on even after a problem.
        i = end;
    }
    return problems;
}
