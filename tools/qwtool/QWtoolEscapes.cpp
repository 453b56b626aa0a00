/*
 * Turns bytes into printable ASCII for output and typed escapes back into bytes for scripts, one
 * character at a time.
 */
#include "tools/qwtool/QWtoolEscapes.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

std::string QWtoolQuoted(std::string_view text) {
    std::string out = "\"";
    // Taken as unsigned so that bytes from 128 up count as above 126 and give two hex digits: 0xE9
    // becomes \xE9.
    for (unsigned char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\' || c == '"') {
            out += '\\';
            out += char(c);
        } else if (c < 32 || c > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

bool QWtoolUnescape(const std::string& in, std::string* out) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            *out += in[i];
            continue;
        }
        // A backslash at the very end has nothing to escape.
        if (i + 1 >= in.size()) return false;
        char c = in[++i];
        if (c == 'r') {
            *out += '\r';
        } else if (c == 't') {
            *out += '\t';
        } else if (c == '\\') {
            *out += '\\';
        } else if (c == 'x' && i + 2 < in.size() && std::isxdigit(uint8_t(in[i + 1])) &&
                   std::isxdigit(uint8_t(in[i + 2]))) {
            *out += char(std::stoi(in.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            // This also refuses \", which QWtoolQuoted writes, so quoted output is not always
            // valid input here.
            return false;
        }
    }
    return true;
}
