// Placing child windows: stored frames resolved against the parent's client
// size, and the attachments that tie a child's sides to its parent's or its
// siblings' edges.
#pragma once

#include <array>
#include <vector>

#include "resources/GkRectangle.h"

// A stored frame (kind, x, y, width, height).  Kind 2 gives position and
// size; kind 1 gives the corners (x, y the top left, width and height the
// right and bottom edges); kind 3 the centre (x, y) and the size.  Values
// of -10000 to -20000 are proportional to the parent's client extent in
// that direction (-10000 none of it, -20000 all of it); -2048 leaves the
// value to be placed later (0 here).
struct GkStoredFrame {
    int kind = 2;
    int x = 0, y = 0, width = 0, height = 0;
};
GkRectangle GkResolveFrame(const GkStoredFrame& frame, int parentWidth, int parentHeight);
int GkResolveFrameValue(int value, int extent);

enum GkSide { kSideTop = 0, kSideBottom = 1, kSideLeft = 2, kSideRight = 3 };

// One side's attachment; the new edge is the reference plus the offset.
struct GkLayoutAttachment {
    enum Kind { kNone = 0, kParent = 1, kNextTo = 2, kAligned = 3, kCurrent = 4 };
    int kind = kNone;
    int offset = 0;
    int sibling = 0;  // 1-based index among the parent's children, 0 none
    bool operator==(const GkLayoutAttachment&) const = default;
};

struct GkLayoutItem {
    GkRectangle rect;                           // in the parent's client coordinates
    std::array<GkLayoutAttachment, 4> sides{};  // top, bottom, left, right
    bool follows = true;                        // laid out with its parent
};

// Lays the children out in their parent's client area: a side attached to
// the parent takes the parent's edge (kParent: top and left 0, bottom the
// height, right the width), kNextTo the sibling's facing edge (top to its
// bottom, left to its right, bottom to its top, right to its left), kAligned
// the sibling's same edge, kCurrent the side's own position; each plus the
// offset.  A side left free keeps the size from the side that moved.
// Attachments to a missing sibling or to the child itself count as none.
void GkLayoutChildren(std::vector<GkLayoutItem>& children, int parentWidth, int parentHeight);
