// What the table of contents and the chapter grid share: the two-line strip
// each draws above its table, and the table view below it.
#pragma once

#include <string_view>

class GkWindow;
class GkTableModel;
class QWtableView;

// The strip's height above the table.
inline constexpr int kChapterStripHeight = 30;

// Draws line 1 at (12, 0) and line 2 at (12, 14) of the window, with a rule
// at y = 30 across it when asked.
enum class QWstripRule { None, Below };
void QWdrawChapterStrip(GkWindow& window, std::string_view line1, std::string_view line2, QWstripRule rule);

// Marks the 500 x 30 strip at the window's top to be painted; at once when
// asked.
void QWinvalidateChapterStrip(GkWindow& window, bool now);

// Gives the window (on the button-face background) its table view of the
// model, with both scroll bars, filling the window from top down and
// following its size.
QWtableView& QWaddChapterTable(GkWindow& window, GkTableModel& model, int top);
