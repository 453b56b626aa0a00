// The text an export carries, read back from its bytes, for comparing the
// plain text, RTF and HTML exports of one document: the printing characters
// in Windows-1252, without blanks and line breaks (which the formats lay out
// each its own way), without the brackets that stand for an embedded object
// in the plain text, and with curly quotes as the straight ones HTML writes.
#pragma once

#include <string>
#include <string_view>

namespace qwfuzz {

enum class ExportKind { Text, Rtf, Html };

std::string exportedLetters(std::string_view bytes, ExportKind kind);

}  // namespace qwfuzz
