// Rich text on the system clipboard: "Vellum text" (the stored format with
// every key and the end record) beside the standard plain text.  The
// program's clipboard manager and the text editors' copy and paste both go
// through these two functions.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "richtext/core/vlDoc.h"

struct vlGlobals;

// The clipboard formats of the document: "Vellum text" (left out when it
// cannot be written) and plain text; empty when memory ran out.
std::vector<std::pair<unsigned, std::string>> QWtextClipboardFormats(vlDocRef doc);
// Puts the document on the clipboard; false when nothing could be put.
bool QWputTextOnClipboard(vlDocRef doc);
// A new document of the engine with the clipboard's rich text, or, when
// there is none or it is damaged, its plain text; null when there is
// neither.
vlDocRef QWtextFromClipboard(vlGlobals* engine);
