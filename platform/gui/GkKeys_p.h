// Private: Qt keys to the key codes of GkKeys.h.
#pragma once

#include <QKeyEvent>
#include <QMouseEvent>

namespace qwgui {

// The virtual-key number of a Qt key (0 when it has none).
int virtualKey(int qtKey, bool keypad);
// Virtual key with modifier bits, and the character typed (0 for none).
int keyCode(const QKeyEvent& e);
int keyChar(const QKeyEvent& e);
// The Qt key and modifiers of a virtual-key code with modifier bits.
int qtKey(int keyCode);
Qt::KeyboardModifiers qtModifiers(int keyCode);
int mouseModifiers(Qt::KeyboardModifiers m);

}  // namespace qwgui
