// The program's text is single-byte Windows-1252 (and, for documents in those
// scripts, the double-byte code pages 932, 936, 949 and 950).  Everything that
// leaves for the system (GUI strings, terminals) is converted here.  File and
// folder names are the system's UTF-8, never converted on their way to it;
// where one is shown or kept in the program's text it takes the path-text
// form below (docs/file-names.md).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qwsys {

constexpr unsigned kCodePageAnsi = 1252;

// Converts text of a code page to UTF-8.  Every Windows-1252 byte maps to a
// character (the five undefined bytes to the C1 controls of the same value),
// so 1252 text survives the round trip unchanged.  Double-byte text that does
// not convert becomes U+FFFD.
std::string ansiToUtf8(std::string_view text, unsigned codePage = kCodePageAnsi);
// Converts UTF-8 to a code page; characters the code page lacks become the
// fallback byte.  Invalid UTF-8 bytes are taken as Windows-1252.
std::string utf8ToAnsi(std::string_view utf8, unsigned codePage = kCodePageAnsi, char fallback = '?');

// Path text: a file or folder name (UTF-8, or any bytes the system allows)
// in the program's Windows-1252 text, so that messages, windows and the
// fields of stored records hold it and give it back exactly.  A character
// of Windows-1252 is its byte; any other character is the byte 0x81
// followed by the character's UTF-8 bytes; a byte that is not UTF-8 is the
// byte 0x8D followed by it.  Text without 0x81 or 0x8D (every name written
// before) reads as plain Windows-1252.
constexpr char kPathCharMark = '\x81';
constexpr char kPathByteMark = '\x8D';
std::string pathToText(std::string_view path);
// The UTF-8 of path text: the path again for pathToText's output, the
// characters of plain Windows-1252 text; what the GUI and terminals show.
std::string textToUtf8(std::string_view text);
// Whether a path is all Windows-1252 characters (its path text is plain).
bool pathIsPlainText(std::string_view path);

bool isDoubleByteCodePage(unsigned codePage);
// IsDBCSLeadByteEx: true when the byte starts a two-byte character.
bool isLeadByte(unsigned codePage, uint8_t byte);

// The Unicode character of one or two bytes of a code page; U+FFFD when the
// bytes form no character.
char32_t toCodePoint(unsigned codePage, const char* bytes, int count);

// GetStringTypeEx for one character (one or two bytes): the CT_CTYPE1 bits
// (upper 0x1, lower 0x2, digit 0x4, space 0x8, punct 0x10, control 0x20,
// blank 0x40, hex digit 0x80, alpha 0x100) and the CT_CTYPE3 bits (nonspacing
// 0x1, diacritic 0x2, symbol 0x8, katakana 0x10, hiragana 0x20, half width
// 0x40, full width 0x80, ideograph 0x100, alpha 0x8000).
enum : uint16_t {
    kC1Upper = 0x1, kC1Lower = 0x2, kC1Digit = 0x4, kC1Space = 0x8, kC1Punct = 0x10,
    kC1Cntrl = 0x20, kC1Blank = 0x40, kC1Xdigit = 0x80, kC1Alpha = 0x100,
};
enum : uint16_t {
    kC3Nonspacing = 0x1, kC3Diacritic = 0x2, kC3Symbol = 0x8, kC3Katakana = 0x10, kC3Hiragana = 0x20,
    kC3Halfwidth = 0x40, kC3Fullwidth = 0x80, kC3Ideograph = 0x100, kC3Alpha = 0x8000,
};
uint16_t charType1(unsigned codePage, const char* bytes, int count);
uint16_t charType3(unsigned codePage, const char* bytes, int count);
uint16_t charType1(char32_t c);
uint16_t charType3(char32_t c);

// Upper and lower case of one Windows-1252 byte (CharUpper, CharLower).
uint8_t ansiUpper(uint8_t c);
uint8_t ansiLower(uint8_t c);

}  // namespace qwsys
