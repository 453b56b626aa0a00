// How the tool's scripts and outputs write bytes that are not plain text:
// in a quoted text \r, \t, \\, \" and \xHH; in a script's typed text \r,
// \t, \\ and \xHH.
#pragma once

#include <string>
#include <string_view>

// The text in double quotes, escaped.
std::string QWtoolQuoted(std::string_view text);
// A script's typed text with its escapes replaced by their bytes; false
// for a bad escape.
bool QWtoolUnescape(const std::string& in, std::string* out);
