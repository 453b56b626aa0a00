// What the table of contents and the chapter grid share: the two-line strip
// each draws above its table, and the file names it shows.
#pragma once

#include <string>
#include <string_view>

class GkWindow;

// The strip's height above the table.
inline constexpr int kChapterStripHeight = 30;

// The name part of a path (after the last separator).
std::string QWfileNameOf(std::string_view path);

// Draws line 1 at (12, 0) and line 2 at (12, 14) of the window, with a rule
// at y = 30 across it when asked.
enum class QWstripRule { None, Below };
void QWdrawChapterStrip(GkWindow& window, std::string_view line1, std::string_view line2, QWstripRule rule);

// Marks the 500 x 30 strip at the window's top to be painted; at once when
// asked.
void QWinvalidateChapterStrip(GkWindow& window, bool now);
