// Private to the GUI layer: the Qt widgets behind the peers.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QWidget>

#include <functional>

#include "platform/gui/GkNative.h"
#include "platform/gui/GkNotifier.h"

class QMdiArea;
namespace qwdraw {
class WindowSurface;
class Context;
}  // namespace qwdraw

struct GkNative::Impl {
    GkNative* peer = nullptr;
    QPointer<QWidget> outer;               // the native window as its parent sees it
    QPointer<QWidget> client;              // where children go and what is painted
    QPointer<QScrollBar> vbar, hbar;       // a view's own scroll bars
    QPointer<QMdiArea> mdi;                // a frame's MDI client
    QPointer<QWidget> toolBar, statusBar;  // a frame's strips, once made
    bool programmatic = false;             // a change made by the program, not the user
    int textLimit = 0;
    bool isDefault = false;
    const GkWindow* owner = nullptr;
};

namespace qwgui {

// The peer a widget stands for, or null.
GkNative* nativeOf(const QWidget* widget);

// Calls the peer's sink at the edge of the window system (see GkNotifier);
// false when there is no sink or it did not handle the event.  While it runs
// the widget counts as busy, so a handler that deletes its own window has
// the native window removed once the event is over.
// kind: the call is the window's erase or paint (GkHandlerCall).
bool deliver(GkNative* peer, QWidget* from, const std::function<bool(GkWindowEvents&)>& call,
             GkHandlerCall::Kind kind = GkHandlerCall::Kind::Event);

// The drawing layer's surface of a program-drawn window (its client area),
// and the context of the paint call in progress (null outside one).
qwdraw::WindowSurface* surfaceOf(GkNative* peer);
qwdraw::Context* paintContext(GkNative* peer);
// A program-drawn window drawn only in its paint calls keeps no pixels of
// its own (its paints go straight to the screen) until something asks for
// its surface (surfaceOf gives it pixels, painted).
void dropPixels(GkNative* peer);
// False while a program-drawn window keeps no pixels of its own.
bool keepsPixels(GkNative* peer);
// Type-ahead of a program-drawn window (see gk::setTypeAhead), and whether
// typed characters wait for the window of that surface.
void setTypeAhead(GkNative* peer, bool on);
bool typedCharacterWaiting(const qwdraw::WindowSurface* window);
// True while the window's caret blinks and is in its showing half.
bool caretBlinkOn(GkNative* peer);
// The faces of a bitmap button (stacked in rows: up, down, disabled).
void setNativeImage(GkNative* peer, const QImage& image, int faceRows = 1);

}  // namespace qwgui
