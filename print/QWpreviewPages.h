// The preview as a preview run sees it: a page to draw on, shown when it is
// finished, and the teacher's answer.  The application's preview window
// implements it (app/printing/PreviewWindow.h); the print job asks its host
// for one and never makes the window itself.
#pragma once

#include <cstdint>

class GkBitMap;
class GkPort;
struct GkRectangle;

class QWpreviewPages {
public:
    // The answers of the preview's buttons.
    enum Answer : int16_t { kCancel = 0, kNext = 1, kDialog = 2, kPrint = 3 };

    virtual ~QWpreviewPages() = default;

    // What the print job draws on: null port when the page was not made
    // (the run does not start).
    virtual GkPort* pagePort() const = 0;
    virtual GkBitMap* pageBitmap() const = 0;
    // The paper in screen pixels of the preview page.
    virtual const GkRectangle& paperRect() const = 0;
    // Shows the finished page and waits for an answer, then clears the page
    // for the next one.
    virtual void showPage(bool last) = 0;
    virtual int16_t answer() const = 0;
};
