/*
 * Cuts a tag line into words and reads them as keywords, numbers or letters. QWtagLine holds a
 * copy of the line and one read position, which nextWord() and takeQuoted() both move on. The
 * words are views into that copy, so they must not be used after the next assign().
 */
#include "content/QWtagLine.h"

#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

constexpr uint8_t kOpeningQuote = 210;
constexpr uint8_t kClosingQuote = 211;

}  // namespace

std::string QWtagUpper(std::string_view word) {
    std::string s(word);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool QWtagIsLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// --- Keywords ----------------------------------------------------------------------

QWtagKeywords::QWtagKeywords() : QWtagKeywords(QWgetString(kStrImportKeywords)) {}

// Entries that do not fit are skipped without notice: "5=ANSWER" gives the code Answer, while the
// empty entry between two blanks has no equals sign and is dropped.
QWtagKeywords::QWtagKeywords(std::string_view table) {
    size_t at = 0;
    while (at < table.size()) {
        size_t end = table.find(' ', at);
        if (end == std::string_view::npos) end = table.size();
        std::string_view entry = table.substr(at, end - at);
        at = end + 1;
        const size_t eq = entry.find('=');
        if (eq == std::string_view::npos || eq + 1 >= entry.size()) continue;
        std::optional<int32_t> code = QWtagNumber(entry.substr(0, eq));
        // The range must be checked before the cast, because the enum has only 8 bits.
        if (!code || *code < 1 || *code > static_cast<int32_t>(QWtagCode::SymbolSize)) continue;
        entries_.push_back({static_cast<QWtagCode>(*code), QWtagUpper(entry.substr(eq + 1))});
    }
}

const QWtagKeyword* QWtagKeywords::select(std::string_view word) const {
    // An empty word would match the first entry as a prefix.
    if (word.empty()) return nullptr;
    const std::string upper = QWtagUpper(word);
    // Table order settles ties: if ANSWER stands before ALL, "a" selects ANSWER.
    for (const QWtagKeyword& k : entries_)
        if (k.text.compare(0, upper.size(), upper) == 0 && upper.size() <= k.text.size()) return &k;
    return nullptr;
}

// --- Numbers and letters -------------------------------------------------------------

std::optional<int32_t> QWtagNumber(std::string_view word) {
    size_t at = 0;
    bool negative = false;
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
        negative = word[0] == '-';
        at = 1;
    }
    if (at >= word.size()) return std::nullopt;
    int32_t value = 0;
    for (; at < word.size(); ++at) {
        const char c = word[at];
        if (c < '0' || c > '9') return std::nullopt;
        // Stops growing once past 32767, so it cannot overflow (327679 at most), while later
        // characters are still checked as digits. "99999" ends as 32768 and "-99999" as -32769.
        if (value <= 32767) value = value * 10 + (c - '0');
    }
    if (value > 32767) value = 32768;
    return negative ? -value - (value == 32768 ? 1 : 0) : value;
}

// Only the first letter counts, so "C" and "Chapter" both give 3; "0" and "-4" give 0.
int32_t QWtagValue(std::string_view word) {
    if (std::optional<int32_t> n = QWtagNumber(word); n && *n > 0) return *n;
    if (!word.empty() && QWtagIsLetter(static_cast<uint8_t>(word[0])))
        return QWtagUpper(word.substr(0, 1))[0] - 'A' + 1;
    return 0;
}

// --- Tag lines ------------------------------------------------------------------------

void QWtagLine::assign(std::string_view text) {
    text_.assign(text.substr(0, kMaxLength));
    at_ = 0;
}

std::string_view QWtagLine::nextWord() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    const size_t begin = at_;
    while (at_ < text_.size() && text_[at_] != ' ') ++at_;
    return std::string_view(text_).substr(begin, at_ - begin);
}

bool QWtagLine::takeQuoted(std::string& out) {
    size_t open = at_;
    while (open < text_.size() && text_[open] != '"' && static_cast<uint8_t>(text_[open]) != kOpeningQuote) ++open;
    // The read position has not moved yet, so the caller can go on with nextWord().
    if (open >= text_.size()) return false;
    size_t close = open + 1;
    while (close < text_.size() && text_[close] != '"' && static_cast<uint8_t>(text_[close]) != kClosingQuote) ++close;
    // Blanks inside the quotes are kept. Without a closing quote the text runs to the line's end
    // and no words remain.
    out.assign(text_, open + 1, close - open - 1);
    at_ = close < text_.size() ? close + 1 : close;
    return true;
}
