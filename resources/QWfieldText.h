// Numbers typed into dialog fields, and lengths kept in thousandths of an
// inch written as decimal text.  None of the readers wraps: a number that
// does not fit where it goes is refused, never stored cut short.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Removes every blank from the text itself; what remains must be digits,
// the first of which may be a minus sign (a lone minus sign reads as 0).
// False for an empty text, any other character or a number outside 32 bits.
bool parseInteger(std::string& text, int32_t& value);
// The same for a 16-bit value: false outside -32768..32767.
bool parseShort(std::string& text, int16_t& value);

// A decimal number with at most `decimals` (0-3) digits after one point,
// read into thousandths: "1.5" is 1500, "0.125" is 125.  Blanks are ignored,
// a sign may come before the number, an empty text reads as 0.  The whole
// part may not exceed max / 1000.  False when malformed or too large; the
// caller checks the range.
bool QWparseThousandths(std::string_view text, int32_t max, int decimals, int32_t& value);

// value / 1000 as decimal text: the fraction padded to at least minDigits on
// the left, then without trailing zeros; "0" when it is 0.  1250 gives
// "1.25", 1000 "1.0", 5 "0.005", -750 "-0.75".
std::string QWformatThousandths(int32_t value, int minDigits);
