/*
 * Turns typed text into bounded whole numbers or thousandths, and thousandths back into text. The
 * parsers accumulate in 64 bits and narrow only after a range check, and they write the result
 * only on success, so a refused text leaves the caller's value as it was.
 */
#include "resources/QWfieldText.h"

#include <limits>

namespace {

// Reads the digits of text (already without blanks) as a signed number that
// must lie within [lo, hi].
bool readWhole(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
    if (text.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
    }
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Compares with the span because the sign is not applied yet: for 16 bits that is 65535,
        // so 32768 passes here and the next check accepts it only when negative.
        if (v > hi - lo) return false;  // far beyond either limit: stop before it can overflow
    }
    if (negative) v = -v;
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

void removeBlanks(std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    // Drops the space character only; a tab stays and makes the number invalid.
    for (char c : text)
        if (c != ' ') kept.push_back(c);
    text.swap(kept);
}

}  // namespace

bool parseInteger(std::string& text, int32_t& value) {
    // Changes the caller's text even when the parse then fails.
    removeBlanks(text);
    int64_t v = 0;
    if (!readWhole(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v)) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool parseShort(std::string& text, int16_t& value) {
    removeBlanks(text);
    int64_t v = 0;
    if (!readWhole(text, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), v)) return false;
    value = static_cast<int16_t>(v);
    return true;
}

bool QWparseThousandths(std::string_view text, int32_t max, int decimals, int32_t& value) {
    // Longer runs than this are refused before they can wrap.
    constexpr int64_t kRunLimit = 1'000'000'000'000LL;
    // Limits the whole part alone: with max 8500 the limit is 8, so 8.9 still comes back as 8900.
    const int64_t wholeLimit = max / 1000;
    bool negative = false;
    bool started = false;  // a digit or the point was seen: signs are no longer allowed
    bool point = false;
    int64_t run = 0;
    int runDigits = 0;
    int64_t whole = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            started = true;
            run = run * 10 + (c - '0');
            ++runDigits;
            if (run > kRunLimit) return false;
        } else if (c == '.') {
            if (point) return false;  // a second point
            if (run > wholeLimit) return false;
            whole = run;
            run = 0;
            runDigits = 0;
            point = true;
            started = true;
        } else if (c == ' ') {
            continue;
        } else if (c == '-' && !started && runDigits == 0) {
            negative = true;
        } else if (c == '+' && !started && runDigits == 0) {
            continue;
        } else {
            return false;
        }
    }
    int64_t v;
    if (!point) {
        if (run > wholeLimit) return false;
        v = run * 1000;
    } else {
        // Counts digits, zeros included, so 1.500 is refused when decimals is 2.
        if (runDigits > decimals || runDigits > 3) return false;
        int64_t fraction = run;
        // Scales to thousandths: in -1.25 the run 25 becomes 250, giving 1 * 1000 + 250 and then
        // -1250.
        for (int d = runDigits; d < 3; ++d) fraction *= 10;
        v = whole * 1000 + fraction;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(v);
    return true;
}

std::string QWformatThousandths(int32_t value, int minDigits) {
    // Widened first, since the lowest 32-bit value has no positive counterpart in 32 bits.
    int64_t v = value;
    bool negative = v < 0;
    if (negative) v = -v;
    int64_t whole = v / 1000;
    int64_t fraction = v % 1000;
    std::string fractionText;
    if (fraction > 0) {
        fractionText = std::to_string(fraction);
        // Padding must come before the trimming of zeros: with minDigits 3, 1050 has the fraction
        // 50, padded to 050 and trimmed to 05, giving 1.05.
        if (static_cast<int>(fractionText.size()) < minDigits)
            fractionText.insert(0, static_cast<size_t>(minDigits) - fractionText.size(), '0');
        while (!fractionText.empty() && fractionText.back() == '0') fractionText.pop_back();
    } else {
        fractionText = "0";
    }
    std::string out = negative ? "-" : "";
    out += std::to_string(whole);
    out += '.';
    out += fractionText;
    return out;
}
