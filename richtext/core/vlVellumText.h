// "Vellum text": rich text as it travels on the clipboard, a document in the
// stored format with every standard key, ended by the end record.  The
// program's clipboard and the text editors' own copy and paste both use
// these two functions, so the format is made in one place.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

inline constexpr char vlVellumTextFormat[] = "Vellum text";

// Writes the document into the byte reference (1-byte records), replacing
// what it held; 0 or the code that stopped writing.  Out of memory (256) is
// raised to the caller's error frame.
[[nodiscard]] int32_t vlWriteVellumText(vlDocRef doc, vlMemRef out);
// Reads the bytes of the reference into the document; 0, 776 for a damaged
// stream, -1 when there was nothing to read.  Out of memory (256) is raised
// to the caller's error frame.
[[nodiscard]] int32_t vlReadVellumText(vlDocRef doc, vlMemRef bytes);
