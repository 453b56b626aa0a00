// Rectangles in pixels (points are the archive's GkPoint).  A rectangle's right and bottom edges lie
// just outside it, as on Windows.
#pragma once

#include "resources/GkValues.h"  // GkPoint

struct GkRectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static GkRectangle fromSize(int left, int top, int width, int height) {
        return {left, top, left + width, top + height};
    }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(const GkPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void offset(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
    void inset(int dx, int dy) { left += dx, right -= dx, top += dy, bottom -= dy; }
    bool operator==(const GkRectangle&) const = default;
};
