// The plain page state of the tests and the tools: one column of text
// between a top and a bottom on each page, new pages started on a printer
// (or, without one, drawing stopped at the end of the first page).
#pragma once

#include <cstdint>

#include "content/QWpageState.h"

class GkPrinter;

class QWplainPage : public QWpageState {
public:
    // top, bottom: the text area of every page in device pixels.
    QWplainPage(int32_t top, int32_t bottom, GkPrinter* printer = nullptr);

    int32_t currentY() const override { return y_; }
    void advance(int32_t dy) override { y_ += dy; }
    int32_t pageBottom() const override { return bottom_; }
    bool secondColumn() const override { return false; }
    QWbreakResult newPage(int32_t a, int32_t b) override;

    int pages() const { return pages_; }

private:
    int32_t top_, bottom_, y_;
    GkPrinter* printer_;
    int pages_ = 1;
};
