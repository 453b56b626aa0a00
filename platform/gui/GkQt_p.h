// Private to the GUI layer: the Qt side shared by its sources.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

class GkFont;
class GkWindow;

namespace qwgui {

// Starts the window system when it is not running yet.
void ensureApplication();

// The window system's font for a font of the program: the face the drawing
// layer draws it with, sized for 96 dots per inch.
QFont qtFont(const GkFont& font);

// The program's text is Windows-1252 (file names in it as path text, shown
// as the system names them); Qt's is Unicode.
QString toQt(std::string_view ansi);
std::string fromQt(const QString& text);
// File and folder paths are the system's UTF-8 on both sides.
QString pathToQt(std::string_view path);
std::string pathFromQt(const QString& path);

// Which native widget stands for a window, and back.
void bindWidget(const GkWindow* window, QWidget* widget);
void unbindWidget(const GkWindow* window);
QWidget* widgetOf(const GkWindow* window);
GkWindow* windowOf(const QWidget* widget);

// The program's frame: a dialog, box or chooser opened without a parent
// belongs to it (to the innermost modal window while one runs), so that the
// window manager keeps it above that window and brings it back with it.
void setMainWindow(QWidget* frame);
QWidget* mainWindow();
// The window a box or chooser opened without a parent stands over: the
// innermost modal window of the program, else the frame.
QWidget* boxOwner();
// The window a box or chooser opened over the given window stands over: that
// window, unless a modal window of the program's stands over it; then the
// modal one, so that the keyboard goes back to it when the box closes.
QWidget* boxOwnerOver(QWidget* asked);

// Input goes only to the innermost owner (a modal window or the modal
// pop-up) and what it opens; null lets it go everywhere.
void pushInputOwner(QWidget* owner);
void popInputOwner(QWidget* owner);
// Whether input may reach the widget now.
bool inputAllowed(QWidget* widget);

}  // namespace qwgui
