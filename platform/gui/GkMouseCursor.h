// Mouse cursors: a window shows its own cursor over it; the wait cursor
// (hour-glass) covers every window while a command works and the arrow
// comes back when it ends.
#pragma once

class GkMouseCursor {
public:
    enum Kind { kArrow = 1, kCross = 2, kIBeam = 3, kWait = 4, kZoomIn = 5, kZoomOut = 6, kHand = 7 };
    explicit GkMouseCursor(Kind kind = kArrow) : kind_(kind) {}
    Kind kind() const { return kind_; }

    // The wait cursor over everything, and back to each window's own.
    static void showWait();
    static void showArrow();
    static bool waitShown();

private:
    Kind kind_;
};
