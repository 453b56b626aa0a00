// The one seam between the archived GUI data and the GUI layer.  Reading a
// layout or menu with realize set hands each object, fully read, to the
// installed realizer, which builds the native window or menu (keeping it as
// the object's peer).  With no realizer installed, reading builds the
// objects only.
#pragma once

#include <string>

class GkWindow;
class GkMenu;
class GkMenuItem;

class GkRealizer {
public:
    virtual ~GkRealizer() = default;

    // Builds the native window of a window whose record has been read, under
    // the parent's native window (top level when the parent is null).  The
    // window's own per-class state is applied here: its text, list entries,
    // checked state, default flag, alignment, limits, ranges, selection,
    // style bits, enabled and hidden.  Children follow in creation order,
    // each after its parent.  False when the window could not be made.
    virtual bool createWindow(GkWindow& window, GkWindow* parent) = 0;
    // After a window's children are created: gives the focus child the focus,
    // makes the dialog's default button the default, takes a group's member
    // buttons, applies the attachments and lays the children out.
    virtual void childrenCreated(GkWindow& window) = 0;
    // Builds the native menu of a menu read with realize (entries in order;
    // items already carry their command numbers).
    virtual bool createMenu(GkMenu& menu, GkWindow* parent) = 0;
    // The application's window of that name, to which stored callbacks are
    // bound (top-level windows first by name, then their children); null
    // when there is none.
    virtual GkWindow* findClient(const std::string& name) = 0;
    // A menu item's text, enabled or checked state changed: a menu on
    // screen that shows it follows.
    virtual void menuItemChanged(const GkMenuItem& /*item*/) {}
};

// Installs the realizer (null: none); returns the one it replaced.
GkRealizer* GkSetRealizer(GkRealizer* realizer);
GkRealizer* GkCurrentRealizer();

// The search findClient usually makes, over a list of top-level windows.
GkWindow* GkFindWindowByName(GkWindow* const* topLevel, size_t count, const std::string& name);
