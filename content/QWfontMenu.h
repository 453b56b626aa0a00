// The Font menu's faces: the installed TrueType faces (at most 25), in byte
// order, after the menu's own entries.  The program makes them at start-up;
// the editing tools make the same menu.
#pragma once

class GkPopupMenu;
class GkWindow;

// Appends the faces to the menu; client: the window the items run on.
void QWfillFontMenu(GkPopupMenu& menu, GkWindow* client);
