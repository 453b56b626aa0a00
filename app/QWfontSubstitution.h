// Faces of documents made on other systems mapped to faces of this one: the
// program's font-initialisation hook of the rich-text engine, and the
// engine's default font taken from a bank's layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct vlDoc;
struct vlFontInfo;
struct vlGlobals;

// The map as the string table holds it (strings 560 on, up to an empty one):
// entries of a group character and "<face>" for a face replaced, or "^face>"
// for the group's replacement.
const std::string& QWfontSubstitutionMap();

// Replaces a mapped face name in the record (cleared, zero-terminated name,
// flags 1); true when it did.
bool QWsubstituteFaceName(vlFontInfo* font);

// The hook (general hook 12): substitutes, then lets the engine's default
// font initialisation normalise the record.
void substituteFontName(vlDoc* doc, vlFontInfo* font);

// Installs substituteFontName in the globals.
void QWinstallFontSubstitution(vlGlobals* globals);

// The engine's default font and spacing from a bank's layout: face, point
// size, style bits (1 bold, 2 italic, 4 underline) and the spacing in screen
// pixels.  "Times" becomes "Times New Roman" with "Times" as second choice.
void QWsetEngineDefaultFont(vlGlobals* globals, std::string_view face, int16_t points, uint8_t style,
                            int32_t spacingPixels);
