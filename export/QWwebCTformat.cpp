#include "export/QWwebCTformat.h"

#include <algorithm>
#include <array>

#include "bank/QWbankRecords.h"

namespace {

// The types the export writes (multiple choice, matching, paragraph).
constexpr std::array<std::string_view, 3> kKnownTypes = {"MC:1:0:C", "M:1:0:C", "P"};

bool startsWith(std::string_view line, std::string_view start) {
    return line.substr(0, start.size()) == start;
}

}  // namespace

std::string QWwebCTtypeOf(int questionType) {
    switch (questionType) {
        case kTypeMultipleChoice:
        case kTypeTrueFalse:
            return std::string(kKnownTypes[0]);
        case kTypeMatching:
            return std::string(kKnownTypes[1]);
        case kTypeEssay:
            return std::string(kKnownTypes[2]);
        default:
            return {};
    }
}

std::vector<std::string> QWwebCTformatProblems(std::string_view text) {
    std::vector<std::string> problems;
    // Lines, each of which must end in CR LF.
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string_view::npos) {
            problems.push_back("The last line does not end with CR LF.");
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
            continue;
        }
        const std::string_view type = lines[i].substr(6);
        if (std::find(kKnownTypes.begin(), kKnownTypes.end(), type) == kKnownTypes.end())
            problems.push_back(where + "WebCT has no question type \"" + std::string(type) + "\".");
        size_t end = i + 1;
        while (end < lines.size() && !startsWith(lines[end], ":TYPE:")) ++end;
        // type, title, question, ..., category
        if (end - i < 4 || !startsWith(lines[i + 1], ":TITLE:") || !startsWith(lines[i + 2], ":QUESTION:H")) {
            problems.push_back(where + "its :TITLE: and :QUESTION:H lines do not follow its type.");
        } else if (!startsWith(lines[end - 1], ":CAT:")) {
            problems.push_back(where + "it does not close with a :CAT: line.");
        }
        i = end;
    }
    return problems;
}
