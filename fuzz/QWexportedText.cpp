/*
 * Reduces an export's bytes to one string, so that the text, RTF and HTML forms of a document can
 * be compared directly. exportedLetters hands RTF and HTML to their own readers and walks plain
 * text itself. Each reader goes once from front to back and appends through add, which folds or
 * drops a character, and addBreak, which merges line breaks. Since add never writes a '\n', the
 * last character of the output alone tells whether a break is already there.
 */
#include "fuzz/QWexportedText.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "system/QWsysText.h"

namespace qwfuzz {

namespace {

// The five bytes Windows-1252 leaves undefined, which HTML writes as the
// replacement character: one of them stands for all.
constexpr uint8_t kUndefined = 0x81;

// A defined byte of this range maps outside it, as 0x80 does to U+20AC, so a code point equal to
// the byte marks an undefined one.
bool undefinedByte(uint8_t c) {
    const char byte = char(c);
    return c >= 0x80 && c <= 0x9F && long(qwsys::toCodePoint(qwsys::kCodePageAnsi, &byte, 1)) == c;
}

// The comparable form of one Windows-1252 character; 0 for none.
char comparable(uint8_t c) {
    // CR, LF and tab fall here too, so a '\n' reaches the output through addBreak alone. So does
    // the 0 of an unknown entity, which then adds nothing.
    if (c <= 0x20 || c == 0x7F || c == 0xA0 || c == '[' || c == ']') return 0;
    if (undefinedByte(c)) return char(kUndefined);
    if (c == 0x91 || c == 0x92) return '\'';
    if (c == 0x93 || c == 0x94) return '"';
    return char(c);
}

void add(std::string& out, uint8_t c) {
    if (char k = comparable(c)) out += k;
}

// A line break between the characters before and the ones to come: one for
// any number, none before the first character.
void addBreak(std::string& out) {
    if (!out.empty() && out.back() != '\n') out += '\n';
}

// None after the last character either.
std::string withoutTrailingBreak(std::string out) {
    // One removal is enough, because addBreak never puts two breaks in a row.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The Windows-1252 byte of a Unicode character (0 for none).
uint8_t windowsByte(long code) {
    if (code == 0xFFFD) return kUndefined;
    if (code > 0 && code < 0x80) return uint8_t(code);
    if (code >= 0xA0 && code <= 0xFF) return uint8_t(code);
    // The codes of these bytes follow no formula, so each byte is tried: U+2019 is found at 0x92,
    // which comparable later folds to a straight quote.
    for (int b = 0x80; b <= 0x9F; ++b) {
        const char byte = char(b);
        if (long(qwsys::toCodePoint(qwsys::kCodePageAnsi, &byte, 1)) == code) return uint8_t(b);
    }
    return 0;
}

// --- RTF ----------------------------------------------------------------------------------

// Destinations whose text is not the document's: tables of the header,
// pictures and objects, index and contents entries.
bool skippedDestination(std::string_view word) {
    for (std::string_view d : {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "objdata", "tc",
                               "tcl", "xe", "fldinst", "header", "footer"})
        if (word == d) return true;
    return false;
}

// Words that start a new line: paragraph and line ends, table rows.
bool rtfBreak(std::string_view word) { return word == "par" || word == "line" || word == "row"; }

// The Windows-1252 byte of a symbol word, 0 for other words.
uint8_t rtfSymbol(std::string_view word) {
    if (word == "bullet") return 0x95;
    if (word == "lquote") return 0x91;
    if (word == "rquote") return 0x92;
    if (word == "ldblquote") return 0x93;
    if (word == "rdblquote") return 0x94;
    if (word == "emdash") return 0x97;
    if (word == "endash") return 0x96;
    return 0;
}

// Keeps one skip flag for each open group, above a bottom one for text outside groups; text is
// added only while the top flag is false.
std::string rtfLetters(std::string_view rtf) {
    std::string out;
    std::vector<bool> skip{false};
    size_t i = 0;
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '{') {
            // A group inherits its parent's flag, so that groups nested in a skipped destination
            // stay skipped.
            skip.push_back(skip.back());
            ++i;
        } else if (c == '}') {
            // The bottom flag stays, so an unmatched '}' cannot leave the stack empty for
            // skip.back().
            if (skip.size() > 1) skip.pop_back();
            ++i;
        } else if (c == '\\' && i + 1 < rtf.size()) {
            const char n = rtf[i + 1];
            if (std::isalpha(uint8_t(n))) {
                size_t end = i + 1;
                while (end < rtf.size() && std::isalpha(uint8_t(rtf[end]))) ++end;
                const std::string_view word = rtf.substr(i + 1, end - i - 1);
                size_t digits = end;
                if (digits < rtf.size() && rtf[digits] == '-') ++digits;
                while (digits < rtf.size() && std::isdigit(uint8_t(rtf[digits]))) ++digits;
                const long parameter = digits > end ? std::strtol(std::string(rtf.substr(end, digits - end)).c_str(), nullptr, 10) : 0;
                i = digits;
                // One blank after a control word ends the word and is not text.
                if (i < rtf.size() && rtf[i] == ' ') ++i;
                // Set before anything is added; it holds until the group's '}' pops it.
                if (skippedDestination(word)) skip.back() = true;
                // The bytes after \bin are raw data that may contain braces or backslashes, so
                // they are jumped over unread. A negative count jumps nothing, and one past the
                // end ends the loop.
                if (word == "bin") i += size_t(std::max(parameter, 0L));
                if (!skip.back()) {
                    if (uint8_t s = rtfSymbol(word)) add(out, s);
                    if (rtfBreak(word)) addBreak(out);
                }
            } else if (n == '\'' && i + 3 < rtf.size()) {
                // Two hex digits give one byte: \'e9 adds 0xE9 and takes four characters.
                const std::string hex(rtf.substr(i + 2, 2));
                if (!skip.back()) add(out, uint8_t(std::strtol(hex.c_str(), nullptr, 16)));
                i += 4;
            } else if (n == '*') {
                // \* marks a destination that a reader may ignore, so the rest of the group is
                // skipped whatever its word is.
                skip.back() = true;
                i += 2;
            } else {
                // \\ \{ \} are the characters; \~ \- \_ are blanks and hyphens.
                if (!skip.back()) {
                    if (n == '\\' || n == '{' || n == '}') add(out, uint8_t(n));
                    else if (n == '-') add(out, 0xAD);
                    else if (n == '_') add(out, '-');
                }
                i += 2;
            }
        } else {
            if (!skip.back() && c != '\r' && c != '\n') add(out, uint8_t(c));
            ++i;
        }
    }
    return withoutTrailingBreak(std::move(out));
}

// --- HTML ---------------------------------------------------------------------------------

constexpr const char* kLatin1Names[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// The Windows-1252 byte of the entity between '&' and ';', 0 when unknown. "#233" and "#xE9" both
// give 0xE9. Names are matched with their case, since "dagger" and "Dagger" differ.
uint8_t entityByte(std::string_view name) {
    if (!name.empty() && name[0] == '#') {
        const std::string digits(name.substr(1));
        const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
        return windowsByte(std::strtol(digits.c_str() + (hex ? 1 : 0), nullptr, hex ? 16 : 10));
    }
    static const struct {
        const char* name;
        uint8_t byte;
    } kOthers[] = {{"quot", '"'},     {"amp", '&'},     {"lt", '<'},      {"gt", '>'},     {"hellip", 0x85},
                   {"dagger", 0x86},  {"Dagger", 0x87}, {"lsquo", 0x91},  {"rsquo", 0x92}, {"ldquo", 0x93},
                   {"rdquo", 0x94},   {"bull", 0x95},   {"mdash", 0x97},  {"ndash", 0x96}};
    for (const auto& e : kOthers)
        if (name == e.name) return e.byte;
    // The names stand in code order from 0xA0, so the index gives the byte: "Agrave" at 32 is
    // 0xC0. Moving an entry would shift the results.
    for (int i = 0; i < 96; ++i)
        if (name == kLatin1Names[i]) return uint8_t(0xA0 + i);
    return 0;
}

// Elements that start (and end) on a line of their own, and br.
bool htmlBreak(std::string tag) {
    // A closing tag breaks the line as its opening one does.
    if (!tag.empty() && tag[0] == '/') tag.erase(0, 1);
    if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') return true;
    for (std::string_view b : {"br", "p", "div", "pre", "blockquote", "address", "center", "li", "dt", "dd", "ul", "ol", "dl", "dir",
                               "menu", "table", "tr", "hr", "body", "html"})
        if (tag == b) return true;
    return false;
}

std::string htmlLetters(std::string_view html) {
    std::string out;
    bool hidden = false;  // inside the head, a script or a style sheet
    bool pre = false;     // inside a pre element, where line ends are breaks
    size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            size_t end = html.find('>', i);
            // An unclosed tag swallows the rest of the input, and i = end + 1 then ends the loop.
            if (end == std::string_view::npos) end = html.size();
            std::string tag;
            // The name ends at the first other character, which cuts off attributes; lower case
            // makes <P> and <p> alike.
            for (size_t k = i + 1; k < end && (std::isalnum(uint8_t(html[k])) || html[k] == '/'); ++k)
                tag += char(std::tolower(uint8_t(html[k])));
            if (tag == "head" || tag == "script" || tag == "style") hidden = true;
            if (tag == "/head" || tag == "/script" || tag == "/style") hidden = false;
            if (tag == "pre" || tag == "/pre") pre = tag == "pre";
            if (!hidden && htmlBreak(tag)) addBreak(out);
            i = end + 1;
        } else if (c == '&') {
            const size_t end = html.find(';', i);
            // A ';' more than ten characters on is taken to belong to later text, and the '&' then
            // stands for itself.
            if (end != std::string_view::npos && end - i <= 10) {
                if (!hidden) add(out, entityByte(html.substr(i + 1, end - i - 1)));
                i = end + 1;
            } else {
                if (!hidden) add(out, '&');
                ++i;
            }
        } else {
            // Outside pre a line end is mere blank space, which add drops.
            if (!hidden && pre && c == '\n') addBreak(out);
            if (!hidden) add(out, uint8_t(c));
            ++i;
        }
    }
    return withoutTrailingBreak(std::move(out));
}

}  // namespace

std::string exportedLetters(std::string_view bytes, ExportKind kind) {
    switch (kind) {
        case ExportKind::Rtf: return rtfLetters(bytes);
        case ExportKind::Html: return htmlLetters(bytes);
        case ExportKind::Text: break;
    }
    // CR (with its LF) ends a paragraph, LF alone a line.
    std::string out;
    for (char c : bytes) {
        // CR LF gives one break, as the LF finds the CR's already there: "a\r\n\r\nb" becomes
        // "a\nb". The add that follows drops both characters.
        if (c == '\r' || c == '\n') addBreak(out);
        add(out, uint8_t(c));
    }
    return withoutTrailingBreak(std::move(out));
}

}  // namespace qwfuzz
