// The seam between the drawing layer and the GUI layer (platform code only:
// it speaks Qt).  A widget shows a window surface by copying windowImage()
// to the screen when its observer hears pixelsChanged, and draws the caret
// (caretState()) over it.
#pragma once

#include <QImage>
#include <QRegion>

#include <memory>
#include <vector>

#include "platform/draw/QWdrawPrintSupport.h"
#include "platform/draw/QWdrawPrinter.h"
#include "platform/draw/QWdrawTypes.h"
#include "platform/draw/QWdrawWindow.h"

namespace qwdraw {

// Rows of pixels a window's client area is a view of, twice its height.
struct WindowRows {
    WindowRows(int w, int h) : width(w), height(2 * h), pixels(new QRgb[size_t(w) * size_t(2 * h)]) {}
    QRgb* row(int y) { return pixels.get() + size_t(y) * size_t(width); }
    const int width, height;
    const std::unique_ptr<QRgb[]> pixels;  // not cleared: only rows of the view are ever read
};

// What a window surface keeps.
struct WindowStore {
    // Format_RGB32: the rows of the client area the surface keeps, from
    // row bandTop on (see WindowSurface::setShownArea), the full width.
    // Null while the rows are blank (see below).
    QImage image;
    // Rows nothing has drawn on since they were made are all one colour:
    // they take no memory (nor the time to fill it) until something draws
    // on or reads them.  A window measured in but never drawn, or resized
    // many times before its first paint, never fills an image.
    bool blank = false;
    QSize blankSize;  // the kept rows' size while blank
    QRgb blankColor = 0;
    int bandTop = 0;
    QRect shown;  // the part of the client area on the screen; null: all of it
    // Once the window has scrolled, image views rows top .. top + height of
    // a taller block of rows, so that a scroll of the whole width moves the
    // view rather than the pixels (see QWdrawWindow.cpp).  Null before.
    std::shared_ptr<WindowRows> rows;
    int top = 0;
    QRgb background = 0xFFFFFFFF;
    WindowObserver* observer = nullptr;
    QRegion update;
    std::vector<std::unique_ptr<Context>> contexts;  // fetched and not yet released
    Context* painting = nullptr;                     // between beginPaint and endPaint
    // A surface that keeps no pixels (WindowSurface::dropPixels): image is
    // null but during a paint onto the screen's image, when it is a view of
    // that image.
    bool pixelless = false;
    bool paintingOnto = false;
    QSize area;  // the client area's size
};

namespace qt {

// What to do when no platform is named (QT_QPA_PLATFORM) and no display is
// there to reach (DISPLAY, WAYLAND_DISPLAY).
enum class NoDisplay {
    Offscreen,  // tools and tests: draw offscreen, as they do with a display
    LeaveToQt,  // the program itself: Qt says it cannot reach a display
};
// Called before a Qt application is made: takes the offscreen platform when
// asked to and no display is there, and keeps Qt's notice about a missing
// runtime folder (XDG_RUNTIME_DIR, for which it takes a default of its own)
// off stderr.  Every other message of Qt's goes where it went.
void prepareApplication(NoDisplay noDisplay);
// True when the environment names a display that can be reached: a Wayland
// one, a remote X one, or a local X one whose socket is there.
bool displayReachable();

// Makes sure a Qt GUI application exists: the GUI layer makes its own
// QApplication before anything is drawn; tools and tests get an offscreen one.
void ensureApplication();
// The GUI layer's maker of its QApplication: whichever layer asks first, a
// program with windows gets the widget application (a plain one made by
// drawing first could never host a window).
void setApplicationMaker(void (*maker)());

// The kept rows of the client area (all of it unless the window shows
// only in part); windowImageTop the client row of its first row.  Blank
// rows get their image here.
const QImage& windowImage(WindowSurface& window);
int windowImageTop(const WindowSurface& window);
// BeginPaint for a surface that keeps no pixels: the context draws onto
// target, a view of the screen's image at the window's place of the
// surface's size (Format_RGB32; handed over, so that it is the only image
// of those pixels and drawing never copies them), clipped to area (device
// units), which leaves the update region.  endPaint ends it and reports
// nothing: the pixels are where they show.  Null when the surface keeps
// pixels or the sizes differ.
Context* beginPaintOnto(WindowSurface& window, QImage target, const QRegion& area, Rect* paintRect);
// A printer surface on a system printer (one a print dialog has set up);
// the surface takes the printer over.  Null for a null printer.
std::unique_ptr<PrinterSurface> printerSurface(std::unique_ptr<printsupport::SystemPrinter> printer);
// The paper a PDF file is printed on when none is asked for: the system's.
QPageSize filePageSize();

}  // namespace qt
}  // namespace qwdraw
