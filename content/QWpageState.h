// The page that question drawing advances: where the next thing goes, where
// the page ends, whether the second page column is in use, and the new page.
// The print job implements it; QWplainPage is the plain one of the tests and
// the tools.
//
// Vertical values are pixels of the device drawn on.
#pragma once

#include <cstdint>

// What a new page leads to: drawing stops, goes on as it was (the print
// job's page before the printed range stays undrawn), or goes on drawn from
// the new page on.
enum QWbreakResult : int { kBreakStop = 0, kBreakBeforeRange = 1, kBreakDrawn = 2 };

class QWpageState {
public:
    virtual ~QWpageState() = default;

    virtual int32_t currentY() const = 0;
    virtual void advance(int32_t dy) = 0;
    virtual int32_t pageBottom() const = 0;
    // Element x positions move right by the question's second-column offset.
    virtual bool secondColumn() const = 0;
    // Starts the next page (or column), the current y at its top.  a and b
    // are what the caller passed to the drawing.
    virtual QWbreakResult newPage(int32_t a, int32_t b) = 0;
    // The question's first line goes at y, on the page it starts on after
    // any page turn it needed: what stands beside it is drawn now.
    virtual void questionStartsAt(int32_t /*y*/) {}
};
