// The native side of a window: one peer per window or control on screen.
// A peer is made for a window object, placed in its parent's client area and
// owned by that object (deleting the peer removes the native window).  The
// peer reports what happens to it through the object's event sink, as
// virtual calls that return whether they handled the event; what is not
// handled gets the window system's own behaviour.
//
// Coordinates are pixels, relative to the parent's client area; a top-level
// window's frame is its outer rectangle on the screen.  Texts are
// Windows-1252.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/GkScrollAxis.h"
#include "resources/GkRectangle.h"
#include "resources/GkWindowEvents.h"

class GkWindow;

enum class GkNativeKind {
    Frame,      // the application's MDI frame: menu bar, tool bar, MDI client, status bar
    MdiChild,   // a document window inside the frame
    Popup,      // a top-level window with a caption
    Dialog,     // a top-level dialog window
    View,       // a child window the program draws (scroll bars by style)
    ToolBar,    // the frame's tool bar strip (child of a frame; its height is the frame's)
    StatusBar,  // the frame's status bar (child of a frame)
    PushButton,
    CheckBox,
    RadioButton,
    TriState,
    BitMapButton,
    Group,
    ListBox,
    ComboBox,
    MultiListBox,
    TextBox,
    EditBox,    // several lines
    EditLine,   // one line
    ScrollBar,  // a stand-alone scroll bar (vertical unless wider than high)
    Shade,      // a shaded line or frame
};

// Window style bits.
enum : int {
    kStyleBorder = 0x0001,
    kStyleHScroll = 0x0002,
    kStyleVScroll = 0x0004,
    kStyleRight = 0x0008,
    kStyleCentre = 0x0010,
    kStyleHidden = 0x0800,
    kStyleReadOnly = 0x4000,
    kStyleShadow = 0x8000,
};



class GkNative {
public:
    // A new native window of the kind under the parent's peer (null: a
    // top-level window); hidden until shown.
    static std::unique_ptr<GkNative> create(GkNativeKind kind, GkNative* parent, const GkRectangle& frame, int style,
                                            std::string_view text, GkWindowEvents* sink);

    // Only create() can name the key, so only it can construct a peer.
    class Key {
        friend class GkNative;
        Key() = default;
    };
    GkNative(Key, GkNativeKind kind, GkWindowEvents* sink);
    virtual ~GkNative();

    GkNativeKind kind() const { return kind_; }
    GkWindowEvents* sink() const { return sink_; }
    void setSink(GkWindowEvents* sink) { sink_ = sink; }
    // The window object the peer stands for (for choosers, boxes and loops).
    void setOwner(const GkWindow* window);

    // Text: a caption, a control's text, an edit field's contents (CR LF
    // line ends in an edit box).
    void setText(std::string_view text);
    std::string text() const;
    // An edit field's contents as path text: a file or folder name typed in
    // any script comes back whole (text() makes what Windows-1252 lacks "?").
    std::string pathText() const;

    void setFrame(const GkRectangle& frame);
    GkRectangle frame() const;
    // Size of the client area (inside borders, caption and scroll bars).
    int clientWidth() const;
    int clientHeight() const;
    GkPoint clientToScreen(const GkPoint& p) const;

    void show(bool visible = true);
    bool visible() const;
    void enable(bool enabled = true);
    bool enabled() const;
    void setFocus();
    bool hasFocus() const;
    void raise();
    void setMinimumSize(int width, int height);

    // Painting: marks an area (the whole client area when null) for a paint
    // call; repaint paints it at once.
    void invalidate(const GkRectangle* area = nullptr);
    void repaint(const GkRectangle* area = nullptr);
    // Paints what is marked now (UpdateWindow).
    void paintNow();
    // Moves the client area's pixels and children by (dx, dy) and marks
    // what was uncovered.
    void scroll(int dx, int dy);
    void setBackground(unsigned rgb);  // 0x00BBGGRR
    // A control's text colour (0x00BBGGRR); nothing for a program-drawn window.
    void setTextColor(unsigned rgb);
    void captureMouse(bool on);
    void trackMouse(bool on);  // move reports without a button held

    // Buttons: check state (0, 1, 2 indeterminate), default button.
    void setChecked(int state);
    int checked() const;
    void setDefault(bool on);
    bool isDefault() const;
    // Clicks the button as the user would (for keys and tests).
    void click();

    // Lists and combo boxes.
    void addEntry(std::string_view text);
    void insertEntry(int index, std::string_view text);
    void removeEntry(int index);
    void clearEntries();
    int entryCount() const;
    std::string entryText(int index) const;
    void select(int index);  // -1 none
    // As the user chooses an entry (the selection notice follows when it
    // changed) and double-clicks one (chosen first).
    void chooseEntry(int index);
    void doubleClickEntry(int index);
    // A multiple-selection list's entry chosen or let go as a click does.
    void toggleEntry(int index);
    int selection() const;
    void setSelected(int index, bool on);  // multi-selection lists
    bool isSelected(int index) const;
    std::vector<int> selectedEntries() const;
    // Height of one entry in pixels.
    int entryHeight() const;

    // Edit fields.
    void setEditSelection(int first, int last);  // character positions; last beyond the end: to the end
    void editSelection(int& first, int& last) const;
    void setReadOnly(bool on);
    void setTextLimit(int limit);  // 0: none
    void setTabWidth(int characters);
    void scrollCaretIntoView();

    // Scroll bars: of a stand-alone scroll bar (either axis), or the one of
    // a view on the axis.
    void setScrollRange(int minimum, int maximum, GkScrollAxis axis = GkScrollAxis::Vertical);
    void setScrollSteps(int line, int page, GkScrollAxis axis = GkScrollAxis::Vertical);
    void setScrollPosition(int position, GkScrollAxis axis = GkScrollAxis::Vertical);
    int scrollPosition(GkScrollAxis axis = GkScrollAxis::Vertical) const;
    int scrollMinimum(GkScrollAxis axis = GkScrollAxis::Vertical) const;
    int scrollMaximum(GkScrollAxis axis = GkScrollAxis::Vertical) const;
    int scrollPage(GkScrollAxis axis = GkScrollAxis::Vertical) const;
    void showScrollBar(bool visible, GkScrollAxis axis = GkScrollAxis::Vertical);
    bool scrollBarShown(GkScrollAxis axis = GkScrollAxis::Vertical) const;

    // Text boxes: 0 centred, 1 left, 2 right.
    void setAlignment(int alignment);

    void setToolTip(std::string_view text);

    // A character's average width and the height of a line in the window's
    // font, in pixels.
    int characterWidth() const;
    int characterHeight() const;
    // The width of a text in the window's font.
    int textWidth(std::string_view text) const;
    // The height its text needs at that width (a text box wraps it).
    int textHeight(int width) const;
    // Whether a static text, check box or radio button shows its whole
    // caption in its box at its font; other windows: true.
    bool captionFits() const;

    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    GkNativeKind kind_;
    GkWindowEvents* sink_;
    std::unique_ptr<Impl> impl_;
};
