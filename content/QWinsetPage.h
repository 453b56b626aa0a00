// What a question shown in an editor needs of the page it sits on (the
// editor's inset box, which hosts the item views as child windows and scrolls
// them) and of each item's view.  The editors implement both; a question that
// is printed, drawn into a picture or written out has neither.
#pragma once

#include <cstdint>

#include "resources/GkRectangle.h"

// The view an editor shows one item in.
class QWitemView {
public:
    virtual ~QWitemView() = default;
    // The view becomes the one that takes the keys.
    virtual void takeFocus() = 0;
    // A click at (x, y), relative to the item's top left.
    virtual void mouseDown(int32_t x, int32_t y) = 0;
};

// The editor's inset box.
class QWinsetPage {
public:
    virtual ~QWinsetPage() = default;
    virtual int32_t scrollX() const = 0;
    virtual int32_t scrollY() const = 0;
    // Marks an area of the box (its own coordinates, already scrolled) for
    // painting again.
    virtual void invalidate(const GkRectangle& area) = 0;
};
