// Private to the GUI layer: a pop-up's Qt items are made when it first
// opens; what draws a bar's menus without opening them makes them here.
#pragma once

class QMenuBar;

namespace qwgui {
// Makes the items of every pop-up standing in the bar (not the pop-ups
// below them), without running their opening handlers.
void fillMenus(QMenuBar* bar);
}  // namespace qwgui
