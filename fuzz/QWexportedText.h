// The text an export carries, read back from its bytes, for comparing the
// plain text, RTF and HTML exports of one document: the printing characters
// in Windows-1252, without blanks (which the formats lay out each its own
// way), without the brackets that stand for an embedded object in the plain
// text, with curly quotes as the straight ones HTML writes and the code
// page's undefined bytes as the one replacement character.  Where the
// reader of the format starts a new line between two characters (a line or
// paragraph end, a table row, a block element in HTML) the text holds one
// '\n': how many empty lines lie between is layout, that there is a break
// is text.
#pragma once

#include <string>
#include <string_view>

namespace qwfuzz {

enum class ExportKind { Text, Rtf, Html };

std::string exportedLetters(std::string_view bytes, ExportKind kind);

}  // namespace qwfuzz
