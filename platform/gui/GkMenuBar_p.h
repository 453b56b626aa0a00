// Private to the GUI layer: the native menu bar a frame shows for its menu.
#pragma once

class GkAppView;
class GkMenu;
class GkMenuItem;

namespace qwgui {
// Builds the native bar of the menu (its pop-ups and items) and shows it in
// the frame, replacing what the frame showed.
void showMenuBar(GkAppView* frame, GkMenu& menu);
// Takes the frame's native bar away.
void dropMenuBar(GkAppView* frame);
// Shows an item's text, enabled and checked state in the bar that holds it.
void showItemState(const GkMenuItem& item);
}  // namespace qwgui
