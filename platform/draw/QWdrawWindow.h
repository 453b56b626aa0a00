// Windows' drawing surfaces, the caret and the focus window.
//
// A window surface is a backing image of the window's client area that the
// program draws into at any time through a fetched context (the engine
// draws while the user types, not only when asked to paint).  A window
// that shows only in part keeps the image of the rows around what shows
// (setShownArea).  Releasing the
// context reports the pixels it changed to the surface's observer, which
// shows them (the GUI layer's widget copies the image to the screen).  The
// surface also keeps the window's update region, the area that needs
// painting.
//
// The caret is one per program, owned by one window, and never drawn into
// the backing image: the observer draws it over the image.
#pragma once

#include <memory>

#include "platform/draw/QWdrawTypes.h"

namespace qwdraw {

class Context;
struct WindowStore;

class WindowObserver {
public:
    virtual ~WindowObserver() = default;
    // Pixels of the backing image changed (device units).
    virtual void pixelsChanged(const Rect& area) = 0;
    // The update region became non-empty: the window wants painting.
    virtual void updateRequested() {}
    // The caret of this window was created, moved, shown, hidden or destroyed.
    virtual void caretChanged() {}
};

class WindowSurface {
public:
    // A client area of that size in the system window colour (its image is
    // made when something first draws on or reads it).
    WindowSurface(int width, int height);
    ~WindowSurface();
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;

    Size size() const;
    // Keeps the pixels that still fit, fills the new area with the
    // background colour and adds it to the update region.
    void resize(int width, int height);
    // The part of the client area that shows on the screen (null: all of
    // it).  A window partly outside its parent keeps the pixels of the rows
    // it shows and of as many rows again above and below only, so that its
    // memory stays in proportion to the screen, not to the window: the rows
    // it keeps anew join the update region, and drawing on the others is
    // lost, as on the screen (they are painted once they show).
    void setShownArea(const Rect* shown);
    void setBackground(ColorRef color);
    ColorRef background() const;
    void setObserver(WindowObserver* observer);

    // A window drawn only in its paint calls need not keep pixels: its
    // paints go straight onto the screen's image (qt::beginPaintOnto), and
    // the memory of a surface the window never reads is not spent.  The
    // whole client area joins the update region; false (nothing changes)
    // while a context is fetched.
    bool dropPixels();
    bool keepsPixels() const;
    // Pixels again, in the background colour, the whole client area in the
    // update region.  Anything that reads or draws on the surface outside a
    // paint onto the screen calls it first; until then reads see the
    // background.
    void keepPixels();

    // A context on the whole client area (GetDC).  The surface owns it until
    // releaseContext; contexts still fetched when the surface is destroyed
    // end with it.
    Context* getContext();
    // Reports the changed pixels and ends the context (ReleaseDC); false for
    // a context not fetched from this surface.
    bool releaseContext(Context* context);
    // A context clipped to the update region, whose box goes into paintRect
    // (BeginPaint); the update region is emptied.  The context ends with
    // endPaint.
    Context* beginPaint(Rect* paintRect);
    bool endPaint(Context* context);
    // The context of the paint in progress (between beginPaint and endPaint),
    // or null: drawing done on the window during its paint goes through it,
    // clipped to the area being painted.
    Context* paintContext() const;

    // The update region (device units).  A null rectangle means the whole
    // client area.
    void invalidateRect(const Rect* r);
    void validateRect(const Rect* r);
    // The box of the update region; false when it is empty.
    bool getUpdateRect(Rect* box) const;
    // Copies the update region into h; returns its kind.
    int getUpdateRegion(RegionHandle h) const;

    // ScrollWindowEx: moves the pixels of scroll (null: the client area)
    // inside clip (null: scroll) by dx, dy; the part of the update region in
    // that area moves with them.  The uncovered area goes into update and its
    // box into updateRect when given, and with invalidate into the update
    // region.  Returns the kind of the uncovered area.
    int scrollWindow(int dx, int dy, const Rect* scroll, const Rect* clip, RegionHandle update, Rect* updateRect,
                     bool invalidate);

    // The pixel at (x, y) of the backing image; kInvalidColor outside.
    ColorRef pixel(int x, int y) const;
    [[nodiscard]] bool writePng(const char* path) const;

    WindowStore& store() { return *store_; }
    const WindowStore& store() const { return *store_; }

private:
    std::shared_ptr<WindowStore> store_;
};

// The caret.  A new caret is hidden; showCaret and hideCaret count (a caret
// hidden twice needs two shows).  Positions are client coordinates.
struct CaretState {
    const WindowSurface* owner = nullptr;  // null: no caret
    Point position;
    Size size;
    int hideCount = 0;
    bool visible() const { return owner != nullptr && hideCount == 0; }
};
// The caret's rectangle in client coordinates (empty when there is none).
Rect caretRect(const CaretState& state);
// Creates the caret for the window, destroying any caret that exists.
// A width or height of 0 takes one pixel (width) or the default of 16.
bool createCaret(WindowSurface* window, int width, int height);
bool destroyCaret();
bool setCaretPos(int x, int y);
// Null stands for the caret's owner; another window than the owner fails.
bool showCaret(WindowSurface* window);
bool hideCaret(WindowSurface* window);
CaretState caretState();

// The window with the keyboard focus (set by the GUI layer), or null.
WindowSurface* focusWindow();
void setFocusWindow(WindowSurface* window);

}  // namespace qwdraw
