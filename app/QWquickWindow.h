// What the Quick Start's two windows built in code (the selection window
// and the header window) share: their frame, the Finished button in the
// corner, their place on the screen, and the line a chapter shows as.
#pragma once

#include <string>
#include <string_view>

#include "resources/GkNamedCallback.h"

class GkPushButton;
class GkView;
class GkWindow;
struct QWchapterEntry;

// 640 x 480 less 6.
constexpr int kQuickWindowWidth = 634, kQuickWindowHeight = 474;

// Titles, sizes and realizes the window (its style set before), on the
// button-face colour.
void QWbuildQuickWindow(GkView& window, std::string_view title);
// The "Finished" button (named "finished"), 90 x 24, 4 pixels from the
// right edge and 6 from the bottom; its click calls clicked on the window.
GkPushButton& QWaddFinishedButton(GkWindow& window, const GkMember& clicked);
// Centred across the screen's work area, a quarter of the free height down
// (outer size).
void QWplaceOnWorkArea(GkWindow& window);
// A chapter's line: its display name, two spaces, its title.
std::string QWchapterLine(const QWchapterEntry& chapter);
