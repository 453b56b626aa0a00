// System facts, arithmetic and time the way the program's Windows code saw
// them, in one place so tests can pin them.
#pragma once

#include <cstdint>

namespace qwsys {

struct SystemFacts {
    unsigned ansiCodePage = 1252;  // GetACP
    uint16_t languageId = 0x0409;  // GetSystemDefaultLangID: English (United States)
    int dpiX = 96;                 // display resolution, fixed whatever the screen says
    int dpiY = 96;
    int bitsPerPixel = 24;
    unsigned platformId = 2;  // GetVersionEx: 2 = the NT family
    unsigned majorVersion = 5;
    unsigned minorVersion = 1;
    unsigned buildNumber = 2600;
    uint32_t windowColor = 0xFFFFFF;  // GetSysColor(COLOR_WINDOW), 0x00BBGGRR
    unsigned caretBlinkTime = 530;    // GetCaretBlinkTime, milliseconds
};

// The facts in force; tests may change them and put them back.
const SystemFacts& systemFacts();
void setSystemFacts(const SystemFacts& facts);
void resetSystemFacts();

// MulDiv: a * b / c with a 64-bit product, rounded half away from zero;
// -1 when c is 0 or the result does not fit in 32 bits.
int32_t mulDiv(int32_t a, int32_t b, int32_t c);

// Milliseconds since an arbitrary start, wrapping like GetTickCount.  Tests
// may put in a clock of their own (null restores the real one).
uint32_t tickCount();
void setTickSource(uint32_t (*source)());

struct LocalTime {
    int year, month, day;  // month 1-12
    int hour, minute, second;
    int dayOfWeek;  // 0 = Sunday
};
LocalTime localTime();
void setLocalTimeSource(LocalTime (*source)());

// The engine's last resort (PostQuitMessage with an exit code): by default
// ends the process at once with that code and no message.  The GUI layer or a
// test may take the request over instead.
[[noreturn]] void quitProcess(int exitCode);
void setQuitHandler(void (*handler)(int exitCode));

}  // namespace qwsys
