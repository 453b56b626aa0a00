// The events of a window on screen, as virtual calls.  A window class of
// the program that wants its events derives from this besides its window
// class (class PreviewWindow : public GkPopupWindow, public GkWindowEvents);
// the library's own frame and MDI windows already do.  Each call returns
// whether it handled the event; what is not handled gets the library's
// behaviour (a control types the key, a dialog's close box cancels it, an
// MDI child closes unless it vetoes).
//
// Points are client coordinates in pixels; mouse modifiers are the
// GkMouseModifier bits and key codes the GkKeys.h codes.
#pragma once

#include "resources/GkRectangle.h"

// What a control reports besides window events.
enum class GkNotice {
    Clicked,           // a button was pressed (value: its check state after the click)
    SelectionChanged,  // value: the selected entry, -1 none
    DoubleClicked,     // value: the entry
    TextChanged,
    OutOfSpace,  // typing reached the text limit
    Scrolled,    // value: the new position (a scroll bar, or a view's vertical bar)
    HScrolled,   // value: the new position of a view's horizontal bar
};

class GkWindowEvents {
public:
    virtual ~GkWindowEvents() = default;

    virtual bool mouseDblClk(const GkPoint& /*where*/, int /*modifiers*/) { return false; }
    virtual bool mouseDown(const GkPoint& /*where*/, int /*modifiers*/) { return false; }
    virtual bool mouseEnter(const GkPoint& /*where*/) { return false; }
    virtual bool mouseExit() { return false; }
    virtual bool mouseMove(const GkPoint& /*where*/, int /*modifiers*/) { return false; }
    virtual bool mouseUp(const GkPoint& /*where*/, int /*modifiers*/) { return false; }
    virtual bool key(int /*code*/, int /*character*/) { return false; }
    virtual bool givenFocus() { return false; }
    virtual bool lostFocus() { return false; }
    // Paint the area; a port opened on the window now draws clipped to it.
    virtual bool paint(const GkRectangle& /*area*/) { return false; }
    // True when the window cleared the area itself (else the library fills
    // it with the window's background).
    virtual bool erased(const GkRectangle& /*area*/) { return false; }
    virtual bool resized() { return false; }
    // The close box (or Alt+F4, or Escape in a dialog).
    virtual bool closeRequested() { return false; }
    // Asked before the window closes: true keeps it open.
    virtual bool vetoesClose() { return false; }
    // A top-level or MDI child window became active, or stopped being so.
    virtual bool activated() { return false; }
    virtual bool deactivated() { return false; }
    // The smallest outer size the user may give the window; false for none.
    virtual bool getMinSize(int& /*width*/, int& /*height*/) { return false; }
    // A control reports a click, a selection, a change of text ...
    virtual void notice(GkNotice, long /*value*/) {}
};
