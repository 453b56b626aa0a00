/*
 * Converts text between UTF-8, Windows-1252 and four double-byte code pages, and classifies
 * characters. Windows-1252 is handled by a table and arithmetic here, the double-byte pages by
 * iconv, one character at a time. Paths become Windows-1252 text in which a mark byte precedes
 * what that page cannot carry; pathToText puts the marks in and textToUtf8 takes them out, so the
 * two must change together. The classifiers work on code points, and their code page forms decode
 * the bytes first.
 */
#include "system/QWsysText.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qwsys {

namespace {

// Windows-1252 bytes 0x80-0x9F; the undefined ones keep their C1 value.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Outside 0x80-0x9F a byte equals its code point, so only that range needs the table.
char32_t from1252(uint8_t b) { return (b >= 0x80 && b < 0xA0) ? kHigh1252[b - 0x80] : b; }

int to1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    // Code points 0x80-0x9F are searched for as well: 0x81 is in the table as itself, while 0x80
    // is not, since that byte means the euro sign, and gives -1.
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] == c) return 0x80 + i;
    return -1;
}

// The first byte carries the length and the top bits, later bytes six bits each: U+20AC goes out
// as E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 character at s[i]; -1 when the bytes are not UTF-8.
long decodeUtf8(std::string_view s, size_t& i) {
    auto b = static_cast<uint8_t>(s[i]);
    // The leading one bits give the length. A continuation byte (10xxxxxx) in first place gives 0
    // and is refused.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return -1;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        auto t = static_cast<uint8_t>(s[i + k]);
        if ((t & 0xC0) != 0x80) return -1;
        c = (c << 6) | (t & 0x3F);
    }
    // i moves only on success; after a failure it still points at the bad byte, and the caller
    // decides how to go on.
    i += len;
    return static_cast<long>(c);
}

const char* iconvName(unsigned codePage) {
    switch (codePage) {
        case 932: return "CP932";
        case 936: return "CP936";
        case 949: return "CP949";
        case 950: return "CP950";
        default: return nullptr;
    }
}

// One character through iconv; -1 when it does not convert.
long iconvChar(const char* from, const char* to, const char* in, size_t inLen, char* out, size_t outCap,
               size_t* outLen) {
    // A descriptor opened for one character carries no shift state over from the one before.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
    char* ip = const_cast<char*>(in);
    char* op = out;
    size_t il = inLen, ol = outCap;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // Input left unread is a failure too, so the caller gets the whole character or nothing, and
    // outLen is set only on success.
    if (r == static_cast<size_t>(-1) || il != 0) return -1;
    *outLen = outCap - ol;
    return 0;
}

// The byte of a path's character in plain path text, -1 when the character
// takes the mark (outside Windows-1252, or one of the two marks' own).
int plainPathByte(char32_t c) {
    const int b = to1252(c);
    // The casts bring the marks into the range 0-255 that b uses, as plain char may be signed.
    return b == static_cast<uint8_t>(kPathCharMark) || b == static_cast<uint8_t>(kPathByteMark) ? -1 : b;
}

}  // namespace

std::string pathToText(std::string_view path) {
    std::string out;
    out.reserve(path.size() + path.size() / 2);
    for (size_t i = 0; i < path.size();) {
        const size_t start = i;
        const long c = decodeUtf8(path, i);
        if (c < 0) {
            // Only one byte is given up here; decoding starts afresh at the next, which may begin
            // a good character.
            out += kPathByteMark;
            out += path[start];
            i = start + 1;
            continue;
        }
        const int b = plainPathByte(static_cast<char32_t>(c));
        if (b >= 0) {
            out += static_cast<char>(b);
        } else {
            out += kPathCharMark;
            // The character keeps its own UTF-8 bytes behind the mark: U+0416 becomes the mark, D0
            // and 96.
            out.append(path.substr(start, i - start));
        }
    }
    return out;
}

std::string textToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        // A mark that is the last byte has nothing to introduce and is converted below like an
        // ordinary character.
        if (ch == kPathByteMark && i + 1 < text.size()) {
            out += text[++i];
            continue;
        }
        if (ch == kPathCharMark && i + 1 < text.size()) {
            // A copy of the index, so that i stays on the mark when no character follows and the
            // mark itself is converted as text.
            size_t next = i + 1;
            // Only a character of two bytes or more follows the mark.
            if (static_cast<uint8_t>(text[next]) >= 0xC0 && decodeUtf8(text, next) >= 0) {
                out.append(text.substr(i + 1, next - i - 1));
                // One short of the next character, because the loop's ++i adds the last step.
                i = next - 1;
                continue;
            }
        }
        appendUtf8(out, from1252(static_cast<uint8_t>(ch)));
    }
    return out;
}

// Stops at the first character that pathToText would mark; an empty path counts as plain.
bool pathIsPlainText(std::string_view path) {
    for (size_t i = 0; i < path.size();) {
        const long c = decodeUtf8(path, i);
        if (c < 0 || plainPathByte(static_cast<char32_t>(c)) < 0) return false;
    }
    return true;
}

bool isDoubleByteCodePage(unsigned codePage) { return iconvName(codePage) != nullptr; }

bool isLeadByte(unsigned codePage, uint8_t b) {
    switch (codePage) {
        // The gap between the two ranges holds the single-byte half-width katakana, 0xA1-0xDF,
        // which must not swallow the byte after them.
        case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case 936:
        case 949:
        case 950: return b >= 0x81 && b <= 0xFE;
        default: return false;
    }
}

char32_t toCodePoint(unsigned codePage, const char* bytes, int count) {
    // Failure gives U+FFFD, the replacement character, rather than an error value, so callers can
    // append or classify the result at once.
    if (count <= 0) return 0xFFFD;
    if (!isDoubleByteCodePage(codePage)) return count == 1 ? from1252(static_cast<uint8_t>(bytes[0])) : 0xFFFD;
    char out[8];
    size_t outLen = 0;
    // Naming the byte order keeps iconv from writing a byte order mark first; four bytes then mean
    // exactly one code point.
    if (iconvChar(iconvName(codePage), "UTF-32LE", bytes, static_cast<size_t>(count), out, sizeof out, &outLen) < 0 ||
        outLen != 4)
        return 0xFFFD;
    // Putting the bytes together by shifts works whatever the host's byte order. The top byte is
    // widened to unsigned so that its shift cannot run into an int's sign bit.
    return static_cast<char32_t>(static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8 |
                                 static_cast<uint8_t>(out[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(out[3])) << 24);
}

std::string ansiToUtf8(std::string_view text, unsigned codePage) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    if (!isDoubleByteCodePage(codePage)) {
        for (char ch : text) appendUtf8(out, from1252(static_cast<uint8_t>(ch)));
        return out;
    }
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<uint8_t>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // A lead byte that ends the text goes in alone, does not convert and comes out as U+FFFD.
        int n = (isLeadByte(codePage, b) && i + 1 < text.size()) ? 2 : 1;
        appendUtf8(out, toCodePoint(codePage, text.data() + i, n));
        // Trail bytes can lie below 0x80, so the pair is stepped over whole; otherwise the second
        // byte would be read as ASCII.
        i += n;
    }
    return out;
}

std::string utf8ToAnsi(std::string_view utf8, unsigned codePage, char fallback) {
    std::string out;
    out.reserve(utf8.size());
    bool dbcs = isDoubleByteCodePage(codePage);
    for (size_t i = 0; i < utf8.size();) {
        size_t start = i;
        long c = decodeUtf8(utf8, i);
        if (c < 0) {
            // Not UTF-8: the byte is taken as Windows-1252 text already.
            out += utf8[start];
            i = start + 1;
            continue;
        }
        if (!dbcs) {
            int b = to1252(static_cast<char32_t>(c));
            // One fallback byte stands for the whole character, however many UTF-8 bytes it took.
            out += b < 0 ? fallback : static_cast<char>(b);
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        char buf[8];
        size_t len = 0;
        // iconv gets the character's original bytes, from start up to i, not the decoded c.
        if (iconvChar("UTF-8", iconvName(codePage), utf8.data() + start, i - start, buf, sizeof buf, &len) < 0)
            out += fallback;
        else
            out.append(buf, len);
    }
    return out;
}

// The bits add up: 'A' gets Xdigit, Upper and Alpha, and a tab gets Cntrl, Blank and Space.
uint16_t charType1(char32_t c) {
    uint16_t t = 0;
    auto in = [c](char32_t a, char32_t b) { return c >= a && c <= b; };
    if (c < 0x20 || in(0x7F, 0x9F)) t |= kC1Cntrl;
    if (c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000) t |= kC1Blank;
    if (in(9, 13) || c == ' ' || c == 0xA0 || c == 0x3000) t |= kC1Space;
    if (in('0', '9') || in(0xFF10, 0xFF19)) t |= kC1Digit;
    if (in('0', '9') || in('a', 'f') || in('A', 'F')) t |= kC1Xdigit;
    bool upper = in('A', 'Z') || in(0xC0, 0xDE) || in(0xFF21, 0xFF3A) || c == 0x160 || c == 0x152 || c == 0x17D ||
                 c == 0x178;
    bool lower = in('a', 'z') || in(0xDF, 0xFF) || in(0xFF41, 0xFF5A) || c == 0x161 || c == 0x153 || c == 0x17E ||
                 c == 0x192;
    // The multiplication and division signs sit inside the letter ranges above, and must be taken
    // out before alpha is worked out from upper and lower.
    if (c == 0xD7) upper = false;
    if (c == 0xF7) lower = false;
    if (upper) t |= kC1Upper;
    if (lower) t |= kC1Lower;
    bool alpha = upper || lower || c == 0xAA || c == 0xBA || in(0x3040, 0x30FF) || in(0x3400, 0x9FFF) ||
                 in(0xAC00, 0xD7A3) || in(0xFF66, 0xFF9F) || in(0xF900, 0xFAFF);
    if (alpha) t |= kC1Alpha;
    bool punct = in(0x21, 0x2F) || in(0x3A, 0x40) || in(0x5B, 0x60) || in(0x7B, 0x7E) || in(0xA1, 0xBF) || c == 0xD7 ||
                 c == 0xF7 || in(0x2010, 0x206F) || in(0x20A0, 0x20CF) || in(0x2100, 0x214F) || c == 0x2C6 ||
                 c == 0x2DC || in(0x3001, 0x303F) || in(0xFF01, 0xFF0F) || in(0xFF1A, 0xFF20) ||
                 in(0xFF3B, 0xFF40) || in(0xFF5B, 0xFF65) || in(0x30FB, 0x30FC);
    // The ordinal signs 0xAA and 0xBA fall within 0xA1-0xBF but count as letters. U+30FB and
    // U+30FC keep both Alpha and Punct.
    if (punct && !(c == 0xAA || c == 0xBA)) t |= kC1Punct;
    return t;
}

uint16_t charType3(char32_t c) {
    uint16_t t = 0;
    auto in = [c](char32_t a, char32_t b) { return c >= a && c <= b; };
    if (in(0x300, 0x36F) || in(0x3099, 0x309A)) t |= kC3Nonspacing | kC3Diacritic;
    if (c == 0x5E || c == 0x60 || c == 0xA8 || c == 0xAF || c == 0xB4 || c == 0xB8 || c == 0x2C6 || c == 0x2DC)
        t |= kC3Diacritic;
    if (in(0x30A0, 0x30FF) || in(0xFF66, 0xFF9F)) t |= kC3Katakana;
    if (in(0x3040, 0x309F)) t |= kC3Hiragana;
    if (in(0x3400, 0x4DBF) || in(0x4E00, 0x9FFF) || in(0xF900, 0xFAFF) || c == 0x3005 || c == 0x3006 || c == 0x3007)
        t |= kC3Ideograph;
    // The half-width forms near the top of the range are picked out first; after that, whatever
    // lies below U+3000 is half width.
    if (in(0xFF61, 0xFFDC) || in(0xFFE8, 0xFFEE)) t |= kC3Halfwidth;
    if (in(0xFF01, 0xFF60) || in(0xFFE0, 0xFFE6) || c == 0x3000 || in(0x3001, 0x30FF) || in(0x3400, 0x9FFF) ||
        in(0xAC00, 0xD7A3))
        t |= kC3Fullwidth;
    else if (c < 0x3000)
        t |= kC3Halfwidth;
    // Alpha comes from charType1, so a change to its letter ranges changes this result as well.
    uint16_t t1 = charType1(c);
    if (t1 & kC1Alpha) t |= kC3Alpha;
    bool symbol = c == '$' || c == '%' || c == '&' || c == '*' || c == '+' || c == '#' || c == '<' || c == '=' ||
                  c == '>' || c == '@' || c == '^' || c == '|' || c == '~' || in(0xA2, 0xA9) || c == 0xAC ||
                  c == 0xAE || c == 0xB0 || c == 0xB1 || c == 0xD7 || c == 0xF7 || in(0x20A0, 0x20CF) ||
                  in(0x2100, 0x214F);
    // Symbol does not exclude punctuation: '$' has kC1Punct in charType1 and kC3Symbol here.
    if (symbol) t |= kC3Symbol;
    return t;
}

// Bytes that do not decode are classified as U+FFFD, which gets no bits, here and in charType3
// below.
uint16_t charType1(unsigned codePage, const char* bytes, int count) {
    return charType1(toCodePoint(codePage, bytes, count));
}

uint16_t charType3(unsigned codePage, const char* bytes, int count) {
    return charType3(toCodePoint(codePage, bytes, count));
}

uint8_t ansiUpper(uint8_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // 0xF7 is the division sign, not a letter. 0xDF lies below the range and stays as it is,
    // having no capital in this code page.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 16;  // š œ ž
    // Handled apart because subtracting 32 would give 0xDF, a different letter.
    if (c == 0xFF) return 0x9F;                              // ÿ -> Ÿ
    return c;
}

uint8_t ansiLower(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // The mirror of ansiUpper's range: 0xD7 is the multiplication sign, and 0xDF is already a
    // small letter.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 16;
    if (c == 0x9F) return 0xFF;
    return c;
}

}  // namespace qwsys
