// Formatting functions over a rich-text document, shared by the item views,
// the font replacement, the test's header texts and the stored pieces of
// questions: font, style bits and size of a range, the size read back, the
// caret placed, and the stored-format keys a document needs.
#pragma once

#include <cstdint>
#include <string_view>

#include "richtext/core/vlDoc.h"
#include "richtext/core/vlTypes.h"

// Style bits: bit k stands for style attribute word k.
enum QWtextStyleBit : uint32_t {
    kTextBold = 1,
    kTextItalic = 2,
    kTextUnderline = 4,
    kTextDoubleUnderline = 128,
    kTextWordUnderline = 256,
    kTextDottedUnderline = 512,
    kTextStrikeOut = 2048,
    kTextSuperscript = 4096,
    kTextSubscript = 8192,
    kTextAllCaps = 0x8000,
    kTextCaseOption = 0x10000,
    kTextSmallCaps = 0x20000,
    kTextOverline = 0x40000,
    kTextWord19 = 0x80000,  // what the Style menu's Hidden sets
};

// The most keys getStoredTextKinds gives.
inline constexpr int kMaxStoredTextKeys = 9;

// range null: the selection.  draw: the engine's draw mode.
void setTextFont(vlDocRef doc, std::string_view face, const vlSelectPair* range, vlDrawMode draw);
// Sets (bits) the attributes that mask selects; a requested attribute that
// is set over the whole range already is turned off instead, super- and
// subscript exclude each other, as do the two case options.
void setTextStyle(vlDocRef doc, uint32_t bits, uint32_t mask, const vlSelectPair* range, vlDrawMode draw);
void setTextSize(vlDocRef doc, int points, const vlSelectPair* range, vlDrawMode draw);
// The point size of the selection; true when it is the same over it.
bool getTextSize(vlDocRef doc, int* points);
// where: 0 or 2 the start of the text, 1 or 3 its end; nothing selected.
void placeCaret(vlDocRef doc, int where, vlDrawMode draw);
// The stored-format keys the document needs (document header, blocks and
// text, then style, paragraph and font keys only where the text departs
// from the defaults); the number of keys, 3 to 9.  Fewer than 4 means the
// characters alone say everything.
int getStoredTextKinds(vlDocRef doc, int16_t keys[kMaxStoredTextKeys]);
