/*
 * Copies a pattern in one left-to-right pass, putting the next ready-made text in place of each
 * known conversion; the letter and the h or l never reformat a value.
 */
#include "resources/QWtextFormat.h"

#include <algorithm>
#include <cctype>
#include <vector>

std::string QWformatText(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::vector<std::string_view> v(values);
    size_t next = 0;
    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        if (pattern[i] != '%') {
            out.push_back(pattern[i++]);
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        // %[-][width][.precision][h|l]conversion
        size_t j = i + 1;
        bool left = false;
        // Of these flags only '-' has an effect; the others are stepped over, so "%05d" with "42"
        // gives three spaces and 42.
        while (j < pattern.size() && (pattern[j] == '-' || pattern[j] == '+' || pattern[j] == ' ' || pattern[j] == '0')) {
            left = left || pattern[j] == '-';
            ++j;
        }
        // npos marks a precision not given; "%.s" sets it to 0 and empties the text.
        size_t width = 0, precision = std::string::npos;
        // Widths and precisions are held to 1000 characters.
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])))
            width = std::min<size_t>(width * 10 + static_cast<size_t>(pattern[j++] - '0'), 1000);
        if (j < pattern.size() && pattern[j] == '.') {
            precision = 0;
            ++j;
            while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])))
                precision = std::min<size_t>(precision * 10 + static_cast<size_t>(pattern[j++] - '0'), 1000);
        }
        while (j < pattern.size() && (pattern[j] == 'h' || pattern[j] == 'l')) ++j;
        char conv = j < pattern.size() ? pattern[j] : '\0';
        bool known = conv == 'd' || conv == 'i' || conv == 'u' || conv == 's' || conv == 'c' || conv == 'x';
        // Nothing is taken from the values here, so in "50% off %d" the "% o" is copied as it
        // stands and %d still gets the first value.
        if (!known || next >= v.size()) {
            out.append(pattern.substr(i, j < pattern.size() ? j - i + 1 : j - i));
            i = j + 1;
            continue;
        }
        std::string value(v[next++]);
        // Cutting comes before padding: "%5.2s" with "abc" becomes "ab", then three spaces and
        // "ab".
        if (conv == 's' && precision != std::string::npos && value.size() > precision) value.resize(precision);
        if (value.size() < width) {
            std::string pad(width - value.size(), ' ');
            value = left ? value + pad : pad + value;
        }
        out += value;
        i = j + 1;
    }
    return out;
}
