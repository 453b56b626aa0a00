// Texts with "%d" and "%s" places filled in, for texts that come from the
// resource file (a layout's text box holding "Question %d already exists in
// chapter %d."): such a text is never handed to printf, so a stray or
// hostile conversion in the file can do no harm.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Replaces each conversion ("%d", "%3d", "%-9s", "%.30s", "%hd", ...) in
// order by the next value, padded to its width (left-justified with "-")
// and cut to its precision for texts; "%%" is a percent sign.  Conversions
// beyond the values given, and anything that is not a conversion, stay as
// they stand.
std::string QWformatText(std::string_view pattern, std::initializer_list<std::string_view> values);
