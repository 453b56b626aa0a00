// Character classes and the default text procedures: the class of the
// character at a position (style hook 4), double-byte positions and types,
// case conversion, word runs, 16-bit text with byte-order marks (style hooks
// 15 and 16) and the stored format's file procedures.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// Class bits; a caller passes a mask and receives class AND mask.
enum vlCharClass : uint32_t {
    vlClsBlank = 0x1,
    vlClsBreak = 0x2,
    vlClsDelimiter = 0x4,
    vlClsSoftHyphen = 0x8,
    vlClsPrinting = 0x10,
    vlClsWord = 0x20,
    vlClsControl = 0x40,
    vlClsOtherControl = 0x80,
    vlClsParEnd = 0x100,
    vlClsLineBreak = 0x200,
    vlClsTab = 0x400,
    vlClsLead = 0x800,
    vlClsTrail = 0x1000,
    vlClsMiddle = 0x2000,
    vlClsContainerBreak = 0x4000,
    vlClsPageBreak = 0x8000,
    vlClsNoLineEnd = 0x10000,
    vlClsNoLineStart = 0x20000,
    vlClsDigit = 0x40000,
    vlClsDecimalPoint = 0x80000,
    vlClsUpper = 0x100000,
    vlClsOther = 0x200000,
    vlClsDoubleByteKind = 0x400000,
    vlClsDoubleByteFont = 0x1000000,
    vlClsMultiByteStyle = 0x2000000,
    vlClsQuote = 0x4000000,
    vlClsSingleQuote = 0x8000000,
    vlClsOpeningQuote = 0x10000000,
    vlClsClosingQuote = 0x20000000,
    vlClsPunctuation = 0x40000000,
};

// Style hook 4: the class of text[position] (text spans start..end and its
// first byte lies at document offset `offset`, -1 when unknown).  The walk
// stands at the character.
uint32_t vlDefaultCharClassProc(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t offset, int32_t start,
                                int32_t end, int32_t position, uint32_t mask);
// 0x800 or 0x1000 for a double-byte unit plus its system-type classes; the
// character's type (general hook 30) through type; code gets the 16-bit code.
uint32_t vlDoubleByteClass(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t start, int32_t end,
                           int32_t position, uint32_t mask, uint16_t* type, uint16_t* code, bool noScan);
// 0x800 for a lead byte, 0x1000 for a trail byte, else 0.
uint32_t vlDoubleBytePosition(unsigned codePage, const uint8_t* text, int32_t start, int32_t position, bool noScan);
// Whether the next style run starts at offset + 1 in a font of another code
// page, character set or locale.
bool vlScriptChangesAfter(const vlStyleWalk* walk, int32_t offset);
// General hook 30.
uint16_t vlDefaultCharTypeProc(vlDoc* doc, const uint8_t* chars, int32_t count, int32_t unused, const vlFontInfo* font);
// General hook 31: true while typed characters wait for the document's window.
int32_t vlDefaultTypeAheadProc(vlDoc* doc, const uint8_t* bytes, int32_t length);
// The GUI layer tells the engine whether a character (and no key-down) waits
// in a window's queue.
void vlSetTypeAheadQuery(bool (*query)(vlHandle window));

// Case.
int32_t vlCaseRunLength(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t unused, int32_t count,
                        uint32_t* firstClass);
// The document's case buffer holding the converted text, or null when the
// style converts nothing.
vlMemRef vlCaseConvertText(vlDoc* doc, const vlStyleInfo* style, const uint8_t* text, int32_t length);
void vlConvertCase(const uint8_t* source, int32_t length, uint8_t* target, bool upper);
// The next run of word characters from start; returns the position after it.
int32_t vlNextWordRun(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t offset, int32_t start, int32_t end,
                      int32_t* wordStart, int32_t* wordEnd, uint32_t* lastClass);

// 16-bit text.
int32_t vlBytesToUnicode(const uint8_t* source, uint16_t* target, const vlFontInfo* font, int32_t count);
int32_t vlUnicodeToBytes(const uint16_t* source, uint8_t* target, const vlFontInfo* font, int32_t count);
int32_t vlFixUnicodeByteOrder(uint16_t* text, int32_t count, bool swap);

int32_t vlCopySpecialChar(const uint8_t* source, uint8_t* target, int32_t length);
// The code of a special display character (two bytes read high first).
uint16_t vlSpecialCode(const vlSpecialChar& special);
int32_t vlCountCharInBlock(const vlTextBlock* block, uint8_t byte);

// Stored-format byte procedures on a file: the file reference's record 0 is
// the platform file handle.  0, or 0xFFFF when a seek or transfer failed.
int32_t vlFileReadProc(void* data, uint16_t verb, int32_t* position, int32_t* length, vlMemRef file);
int32_t vlFileWriteProc(void* data, uint16_t verb, int32_t* position, int32_t* length, vlMemRef file);
