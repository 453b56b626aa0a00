// Key codes as windows receive them: Windows virtual-key numbers, with the
// modifier bits below or-ed in, plus the character typed (a Windows-1252
// byte, 0 for none).  The Enter key of the numeric pad types character 3,
// the main Return key character 13.
#pragma once

inline constexpr int kVkBack = 8;
inline constexpr int kVkTab = 9;
inline constexpr int kVkReturn = 13;
inline constexpr int kVkShift = 16;
inline constexpr int kVkControl = 17;
inline constexpr int kVkMenu = 18;
inline constexpr int kVkPause = 19;
inline constexpr int kVkCapital = 20;
inline constexpr int kVkEscape = 27;
inline constexpr int kVkSpace = 32;
inline constexpr int kVkPrior = 33;
inline constexpr int kVkNext = 34;
inline constexpr int kVkEnd = 35;
inline constexpr int kVkHome = 36;
inline constexpr int kVkLeft = 37;
inline constexpr int kVkUp = 38;
inline constexpr int kVkRight = 39;
inline constexpr int kVkDown = 40;
inline constexpr int kVkInsert = 45;
inline constexpr int kVkDelete = 46;
inline constexpr int kVk0 = 48;
inline constexpr int kVkA = 65;
inline constexpr int kVkNumpad0 = 96;
inline constexpr int kVkMultiply = 106;
inline constexpr int kVkAdd = 107;
inline constexpr int kVkSubtract = 109;
inline constexpr int kVkDecimal = 110;
inline constexpr int kVkDivide = 111;
inline constexpr int kVkF1 = 112;
inline constexpr int kVkF24 = 135;
inline constexpr int kVkNumLock = 144;
inline constexpr int kVkScroll = 145;
inline constexpr int kVkOemSemicolon = 186;
inline constexpr int kVkOemPlus = 187;
inline constexpr int kVkOemComma = 188;
inline constexpr int kVkOemMinus = 189;
inline constexpr int kVkOemPeriod = 190;
inline constexpr int kVkOemSlash = 191;
inline constexpr int kVkOemTilde = 192;
inline constexpr int kVkOemOpenBracket = 219;
inline constexpr int kVkOemBackslash = 220;
inline constexpr int kVkOemCloseBracket = 221;
inline constexpr int kVkOemQuote = 222;

// Modifier bits in a key code.
inline constexpr int kKeyControl = 0x1000;
inline constexpr int kKeyAlt = 0x2000;
inline constexpr int kKeyShift = 0x4000;
inline constexpr int kKeyCodeMask = 0x0fff;

// Modifier bits of mouse events.
inline constexpr int kMouseShift = 1;
inline constexpr int kMouseControl = 2;
inline constexpr int kMouseAlt = 4;

// The modifier keys held now (kKeyControl, kKeyAlt, kKeyShift): a menu
// command that acts otherwise while one is held reads them as it runs.
int gkHeldModifiers();
// Scripts and tests hold modifiers this way (0 lets go); they count as
// held together with the keyboard's.
void gkHoldModifiers(int bits);
