// Windows on screen.  The window classes (GkWindow, GkDialog, GkPushButton,
// ...) hold their state as data; once a window is realized it has a native
// window, and the calls below change both the window object and what is on
// screen.  What the user does flows back into the objects at once (the text
// typed into an edit field, a check box's state, a list's selection, a
// scroll position), and the stored callbacks run on their clients.
//
// Reading a layout with realize set (GkRscArchiver::getResource with a
// parent or null and realize true) realizes it through the layer's
// realizer, which start() installs; windows built in code are realized with
// gk::realize once they stand in their parent.
//
// Texts are Windows-1252; an edit box hands back CR LF line ends.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/GkScrollAxis.h"
#include "resources/GkRectangle.h"

class GkWindow;
class GkDialog;
class GkControl;
class GkCheckBox;
class GkPushButton;
class GkListBox;
class GkEditBox;
class GkScrollBar;
class GkGroup;
class GkBitMap;
class GkMenu;
class GkMenuItem;
class GkPopupMenu;
class GkNative;
namespace qwdraw {
class WindowSurface;
}
class GkRscArchiver;
class GkMouseCursor;
class GkFont;

namespace gk {

// Starts the window system and installs the realizer (once; every call
// below starts it too).
void start();

// Builds the native windows of a window and its children under the
// parent's (the window must already stand in the parent's children, or have
// no parent for a top-level window).  False when it could not be made.
bool realize(GkWindow& window);
bool realized(const GkWindow& window);
// The native window, null before realize.
GkNative* native(const GkWindow& window);
// The drawing layer's surface of a window the program draws (a view, a
// pop-up, a dialog, a document window): the rich-text engine's window.
// Null for controls and before realize.
qwdraw::WindowSurface* surface(const GkWindow& window);
// Applies every stored field to the native window again (after changing a
// realized window's fields directly).
void refresh(GkWindow& window);

// Top-level windows on screen (the frame, dialogs, pop-ups), oldest first.
std::vector<GkWindow*> topLevelWindows();
// The realized window of that name: top-level windows first by name, then
// their children depth first.
GkWindow* findWindow(std::string_view name);

// ---- every window ----
void show(GkWindow& window, bool visible = true);
void hide(GkWindow& window);
bool visible(const GkWindow& window);
void enable(GkWindow& window, bool enabled = true);
// A control's text, a view's or dialog's title.
void setText(GkWindow& window, std::string_view text);
std::string text(const GkWindow& window);
// An edit field holding a file or folder name: its text as path text
// (qwsys::pathToText), whatever script was typed.
std::string pathText(const GkWindow& window);
// Position and size (outer, in the parent's client coordinates; screen
// coordinates for a top-level window).
void setFrame(GkWindow& window, const GkRectangle& frame);
GkRectangle frame(const GkWindow& window);
void move(GkWindow& window, int left, int top);
void resize(GkWindow& window, int width, int height);
int clientWidth(const GkWindow& window);
int clientHeight(const GkWindow& window);
GkPoint clientToScreen(const GkWindow& window, GkPoint p);
void setFocus(GkWindow& window);
bool hasFocus(const GkWindow& window);
// The window that has the keyboard focus, null when none of the program's.
GkWindow* focusWindow();
void bringToTop(GkWindow& window);
// Applies the children's attachments and lays them out.
void layoutChildren(GkWindow& window);
// Marks an area (the whole client area when null) to be painted; update
// paints what is marked now.
void invalidate(GkWindow& window, const GkRectangle* area = nullptr);
void update(GkWindow& window);
// Moves the client area's pixels and children (ScrollWindow).
void scrollWindow(GkWindow& window, int dx, int dy);
void setBackground(GkWindow& window, unsigned rgb);  // 0x00BBGGRR
// The text colour of a control (0x00BBGGRR).
void setTextColor(GkWindow& window, unsigned rgb);
// The system's button-face colour (dialog backgrounds).
unsigned buttonFaceColor();
void setCursor(GkWindow& window, const GkMouseCursor* cursor);  // null: the arrow
void captureMouse(GkWindow& window, bool on);
// True while the window holds the mouse capture.
bool hasMouseCapture(const GkWindow& window);
void trackMouse(GkWindow& window, bool on);  // move reports without a button held
void setToolTip(GkWindow& window, std::string_view text);
// The font a window (a control's text) shows in.
void setFont(GkWindow& window, const GkFont& font);

// Draws the window (shown, its children laid out) into a PNG file as a
// person would see it, with a caption bar for a top-level window.
[[nodiscard]] bool saveScreenshot(GkWindow& window, const std::string& path);

// ---- typing ----
// With type-ahead on, a program-drawn window's plain typed characters (no
// Ctrl or Alt) reach its key call one by one once the input already waiting
// has arrived; meanwhile characterWaiting tells the program more typing
// follows.  Any other input to the window delivers them first.
void setTypeAhead(GkWindow& window, bool on);
// True while typed characters wait for the window of that surface.
bool characterWaiting(const qwdraw::WindowSurface* window);

// ---- input as the user gives it (tests and scripted replays) ----
// Queued behind the input already waiting, and delivered by the message
// loop (or dispatchPending) as the window system's own.  A key is its
// GkKeys.h code with modifier bits and the text it types (UTF-8, empty for
// none; Return with the text "\x03" is the numeric pad's Enter); a mouse
// button is the left one.
void postKey(GkWindow& window, int code, std::string_view text);
enum class MouseAction { Down, DoubleClick, Move, Up };
void postMouse(GkWindow& window, MouseAction action, GkPoint where, int modifiers = 0);

// ---- modal loops ----
// Shows the window and runs a modal loop until endModal (a dialog's
// GkDialog::endModal, or gk::endModal for other windows).  Returns a
// dialog's outcome (0 for other windows).
int runModal(GkWindow& window);
void endModal(GkWindow& window);

// ---- buttons ----
void setChecked(GkCheckBox& box, int state);  // 0, 1, 2 (indeterminate)
void setDefaultButton(GkDialog& dialog, GkPushButton* button);
// The program's name: the title of a message box given none (by default
// the name of the program file).  Window titles are shown as they are set.
void setProgramName(std::string_view name);
std::string programName();
// The program's icon, a BMP file's picture: the window system shows it for
// every window that has no icon of its own and in its list of programs.
// False when the bytes are no BMP file.
[[nodiscard]] bool setProgramIcon(std::string_view bmpFile);
// The icon a top-level window or an MDI child shows in its caption, a BMP
// file's picture.  False when the bytes are no BMP file or the window is
// not realized.
[[nodiscard]] bool setWindowIcon(GkWindow& window, std::string_view bmpFile);
// The button Return presses in a window that is no dialog (on or off).
void setDefaultButton(GkPushButton& button, bool on);
// Return (13) or Escape (27) pressed in a window as the user presses it: the
// window takes it first, then the windows around it.
void pressKey(GkWindow& window, int character);
// Presses a button as the user would (its callbacks run; nothing when it
// is disabled).
void click(GkControl& button);
void setFaces(GkControl& bitmapButton, const GkBitMap& faces, int faceRows);
// Lets every child of a realized window load what it keeps in the resource
// file by name (bitmap buttons their faces) and shows it.
void loadChildResources(GkWindow& window, GkRscArchiver& archive);
// A group's current button: checks it (unchecking the others of an
// exclusive group).
void selectInGroup(GkGroup& group, int index);

// ---- lists and combo boxes ----
void addEntry(GkListBox& list, std::string_view text);
void insertEntry(GkListBox& list, int index, std::string_view text);
void removeEntry(GkListBox& list, int index);
void setEntries(GkListBox& list, const std::vector<std::string>& texts);
void clearEntries(GkListBox& list);
int entryCount(const GkListBox& list);
std::string entryText(const GkListBox& list, int index);
void select(GkListBox& list, int index);  // -1 none
// Chooses an entry as the user would: the list's selection callback runs
// when the choice changed (nothing for a disabled list).
void chooseEntry(GkListBox& list, int index);
// Double-clicks an entry as the user would: it is chosen first, then the
// double-click callback runs.
void doubleClickEntry(GkListBox& list, int index);
// Clicks an entry of a multiple-selection list as the user would: it is
// chosen, or let go when it was chosen, and the selection callback runs
// (other lists: chooseEntry).
void toggleEntry(GkListBox& list, int index);
int selection(const GkListBox& list);
void setSelected(GkListBox& multiList, int index, bool on);
std::vector<int> selectedEntries(const GkListBox& list);
int entryHeight(const GkListBox& list);

// ---- edit fields ----
// Selects characters first to last (last beyond the end: to the end).
void selectText(GkEditBox& edit, int first, int last);
void textSelection(const GkEditBox& edit, int& first, int& last);
void scrollCaretIntoView(GkEditBox& edit);
void setReadOnly(GkEditBox& edit, bool on);
void setTextLimit(GkEditBox& edit, int limit);
// Average character width and line height of a window's font.
int characterWidth(const GkWindow& window);
int characterHeight(const GkWindow& window);
// The width of a text in a window's font (as a button or text box shows it).
int textWidth(const GkWindow& window, std::string_view text);
// The height a text box needs to show all of its text at that width
// (wrapped as it wraps it); other windows: their font's line height.
int textHeight(const GkWindow& window, int width);
// Whether a static text, check box or radio button shows its whole caption
// in its box at its font; other windows: true.
bool captionFits(const GkWindow& window);

// ---- bitmap views ----
// The bitmap a view shows (drawn under its paint call, at its scroll
// position); null shows none.  The view does not own it: take it away
// before deleting the bitmap.
void setViewBitmap(GkWindow& view, const GkBitMap* bitmap);
// A BMP file image a view shows the same way, in place of any bitmap, drawn
// from the bytes at each paint (no bitmap of it is kept); empty shows none.
// The bytes must stay until they are taken away.
void setViewBmpFile(GkWindow& view, std::string_view file);

// ---- scroll bars ----
// A stand-alone scroll bar.
void setScrollRange(GkScrollBar& bar, int minimum, int maximum);
void setScrollSteps(GkScrollBar& bar, int line, int page);
void setScrollPosition(GkScrollBar& bar, int position);
// A view's own scroll bars (the view's style asked for them).
struct ScrollState {
    int minimum = 0, maximum = 0, line = 1, page = 1, position = 0;
    bool shown = false;
};
void setViewScroll(GkWindow& view, GkScrollAxis axis, const ScrollState& state);
ScrollState viewScroll(const GkWindow& view, GkScrollAxis axis);
void setViewScrollPosition(GkWindow& view, GkScrollAxis axis, int position);
void showViewScrollBar(GkWindow& view, GkScrollAxis axis, bool shown);
// Called with the new position when the user moves the bar.
void onViewScroll(GkWindow& view, GkScrollAxis axis, std::function<void(int)> handler);

// ---- menus ----
// A menu bar made from a menu (its pop-ups and items) for a frame; after
// changing the menu's entries or their texts, states or accelerators, sync
// shows the change.  The frame's pop-ups run their open callbacks before
// they open, which may change their items' states directly.
void syncMenu(GkMenu& menu);
// Opens a pop-up as a click on its title would (runs its open callback).
void openMenu(GkPopupMenu& popup);
// Chooses an item as the user would (nothing when it is disabled).
void chooseItem(GkMenuItem& item);
// Presses an accelerator in the frame that shows the menu bar; true when
// some item has it.
bool pressAccelerator(GkMenu& menuBar, int accelerator);
// An item's state, on the menu bar too.
void setItemEnabled(GkMenuItem& item, bool enabled);
void setItemChecked(GkMenuItem& item, bool checked);

}  // namespace gk
