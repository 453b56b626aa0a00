/*
 * Turns stored frames into rectangles and moves child rectangles to follow their parent's size and
 * each other. Stored values may be plain units or fractions of the parent, which
 * GkResolveFrameValue settles. For children, each side's attachment is resolved to an edge, place
 * combines the four edges into a rectangle, and GkLayoutChildren repeats this over the list until
 * nothing moves, since a child may depend on a later one.
 */
#include "platform/gui/GkLayout.h"

using std::size_t;

#include <cstddef>
#include <cstdint>

int GkResolveFrameValue(int value, int extent) {
    if (value == -2048) return 0;
    // From -10000 downwards a value is a share of the extent in ten-thousandths: -15000 of 640 is
    // 640 * 5000 / 10000 = 320, and -20000 is the full extent. The 64-bit arithmetic keeps the
    // negation and the product from overflowing.
    if (value <= -10000)
        return static_cast<int>(static_cast<int64_t>(extent) * (-static_cast<int64_t>(value) - 10000) / 10000);
    return value;
}

GkRectangle GkResolveFrame(const GkStoredFrame& f, int pw, int ph) {
    int x = GkResolveFrameValue(f.x, pw), y = GkResolveFrameValue(f.y, ph);
    int w = GkResolveFrameValue(f.width, pw), h = GkResolveFrameValue(f.height, ph);
    switch (f.kind) {
        case 1:
            // Here the stored width and height are the right and bottom edges, not sizes.
            return {x, y, w, h};
        case 3:
            // x and y are the centre. Adding the full w to the halved start keeps odd sizes whole:
            // x 100 and w 5 give 98 to 103.
            return {x - w / 2, y - h / 2, x - w / 2 + w, y - h / 2 + h};
        default:
            return GkRectangle::fromSize(x, y, w, h);
    }
}

namespace {

// The edge a side attaches to, or false when it is free.
bool reference(const GkLayoutAttachment& a, GkSide side, const GkRectangle& own, const std::vector<GkLayoutItem>& all,
               size_t self, int pw, int ph, int& edge) {
    const GkRectangle* sib = nullptr;
    if (a.kind == GkLayoutAttachment::kNextTo || a.kind == GkLayoutAttachment::kAligned) {
        // Siblings are numbered from 1. A number out of range, or the child's own, leaves the side
        // free.
        if (a.sibling < 1 || static_cast<size_t>(a.sibling) > all.size() || static_cast<size_t>(a.sibling - 1) == self)
            return false;
        sib = &all[static_cast<size_t>(a.sibling - 1)].rect;
    }
    switch (a.kind) {
        case GkLayoutAttachment::kParent:
            edge = side == kSideTop || side == kSideLeft ? 0 : side == kSideBottom ? ph : pw;
            break;
        case GkLayoutAttachment::kNextTo:
            edge = side == kSideTop      ? sib->bottom
                   : side == kSideBottom ? sib->top
                   : side == kSideLeft   ? sib->right
                                         : sib->left;
            break;
        case GkLayoutAttachment::kAligned:
            edge = side == kSideTop      ? sib->top
                   : side == kSideBottom ? sib->bottom
                   : side == kSideLeft   ? sib->left
                                         : sib->right;
            break;
        case GkLayoutAttachment::kCurrent:
            edge = side == kSideTop      ? own.top
                   : side == kSideBottom ? own.bottom
                   : side == kSideLeft   ? own.left
                                         : own.right;
            break;
        default:
            return false;
    }
    // Offsets count rightwards and downwards on every side, so a right side tied to the parent
    // needs -10 to end 10 inside it.
    edge += a.offset;
    return true;
}

GkRectangle place(const GkLayoutItem& item, const std::vector<GkLayoutItem>& all, size_t self, int pw, int ph) {
    GkRectangle r = item.rect;
    int w = r.width(), h = r.height();
    int top = 0, bottom = 0, left = 0, right = 0;
    bool t = reference(item.sides[kSideTop], kSideTop, r, all, self, pw, ph, top);
    bool b = reference(item.sides[kSideBottom], kSideBottom, r, all, self, pw, ph, bottom);
    bool l = reference(item.sides[kSideLeft], kSideLeft, r, all, self, pw, ph, left);
    bool rt = reference(item.sides[kSideRight], kSideRight, r, all, self, pw, ph, right);
    // Two attached sides stretch the child, one moves it at its old size, and none leaves this
    // axis alone.
    if (t && b)
        r.top = top, r.bottom = bottom;
    else if (t)
        r.top = top, r.bottom = top + h;
    else if (b)
        r.bottom = bottom, r.top = bottom - h;
    if (l && rt)
        r.left = left, r.right = right;
    else if (l)
        r.left = left, r.right = left + w;
    else if (rt)
        r.right = right, r.left = right - w;
    return r;
}

bool attached(const GkLayoutItem& item) {
    for (const GkLayoutAttachment& a : item.sides)
        if (a.kind != GkLayoutAttachment::kNone) return true;
    return false;
}

}  // namespace

void GkLayoutChildren(std::vector<GkLayoutItem>& children, int pw, int ph) {
    // A side placed from its own current position moves once only.
    std::vector<GkLayoutItem> start = children;
    // Siblings already moved in this pass are seen at their new places, but a chain running
    // against the list order settles one child per pass. Three children, each next to the
    // following one, need three passes and a fourth to see no change. The limit also ends
    // attachments that form a circle.
    for (size_t pass = 0; pass <= children.size(); ++pass) {
        bool changed = false;
        for (size_t i = 0; i < children.size(); ++i) {
            if (!children[i].follows || !attached(children[i])) continue;
            GkLayoutItem from = children[i];
            // Own edges and size come from the start, siblings from the current list. Without this
            // a kCurrent side at 20 with offset 5 would go to 25, then 30, and on with each pass.
            from.rect = start[i].rect;
            GkRectangle r = place(from, children, i, pw, ph);
            if (!(r == children[i].rect)) children[i].rect = r, changed = true;
        }
        if (!changed) break;
    }
}
