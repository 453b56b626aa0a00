// Private to the GUI layer: the native menu bar a frame shows for its menu.
#pragma once

class GkAppView;
class GkMenu;

namespace qwgui {
// Builds the native bar of the menu (its pop-ups and items) and shows it in
// the frame, replacing what the frame showed.
void showMenuBar(GkAppView* frame, GkMenu& menu);
// Takes the frame's native bar away.
void dropMenuBar(GkAppView* frame);
}  // namespace qwgui
