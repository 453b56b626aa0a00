// Private to the native windows' own files (GkNative*.cpp): what the widget
// kinds share, and how the peer's creation reaches each kind's file.
#pragma once

#include <QFocusEvent>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gui/GkNative_p.h"

class QScrollBar;

namespace qwgui {

// The peers by the widgets that stand for them, and the widgets whose event
// is being delivered (a peer deleted then has its widget deleted later).
std::unordered_map<const QWidget*, GkNative*>& peers();
std::vector<QWidget*>& busy();

QColor colorOf(unsigned rgb);
GkRectangle rectOf(const QRect& r);
QRect qrect(const GkRectangle& r);
GkPoint pointOf(const QPointF& p);

// Mnemonic marks of Windows texts: "&x" underlines x, "&&" is an ampersand.
QString withoutMnemonics(const QString& s);
// Edit boxes hold LF inside Qt and CR LF for the program.
QString toEditText(std::string_view ansi);
std::string fromEditText(const QString& s);

bool keyToSink(GkNative* peer, QWidget* w, QKeyEvent* e);
// A menu, a tooltip or a drop-down list opened over a window, or the menu
// bar taken by the keyboard, holds the focus only while it is open: the
// window keeps its own (a selection, an undo record) and its Edit commands
// act on it.
bool passingFocus(const QFocusEvent* e);
// A notice of a control's change made by the user (the program's own
// changes are not reported).
void signalNotice(GkNative* peer, QWidget* w, GkNotice n, long v);

// Keyboard focus and keys reach the sink first in every control.
template <class Base>
class Control : public Base {
public:
    template <class... A>
    explicit Control(GkNative* p, A&&... a) : Base(std::forward<A>(a)...), peer(p) {}
    GkNative* peer;

protected:
    void focusInEvent(QFocusEvent* e) override {
        Base::focusInEvent(e);
        if (passingFocus(e)) return;
        deliver(peer, this, [](GkWindowEvents& s) { return s.givenFocus(); });
    }
    void focusOutEvent(QFocusEvent* e) override {
        Base::focusOutEvent(e);
        if (passingFocus(e)) return;
        deliver(peer, this, [](GkWindowEvents& s) { return s.lostFocus(); });
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (keyToSink(peer, this, e)) return;
        Base::keyPressEvent(e);
    }
};

// What GkNative::create hands the file of the kind it makes: the kind's
// widgets go into d->outer (what the parent holds) and d->client (where
// children go and what is painted).
struct NativeMaking {
    GkNativeKind kind;
    GkNative* peer;
    GkNative::Impl* d;
    GkNative::Impl* parent;  // null for a window without a parent
    QWidget* under;          // the widget the new one goes inside, or null
    GkRectangle frame;
    int style;
    std::string_view text;
    QString title;
};

// Each kind's own file (GkNativeFrame, GkNativeCanvas, GkNativeButtons,
// GkNativeStatics, GkNativeLists, GkNativeEdits, GkNativeScrollBar).
void makeFrameWindow(const NativeMaking& m);     // Frame, MdiChild
void makeDrawnWindow(const NativeMaking& m);     // Popup, Dialog, View, ToolBar, StatusBar
void makeButton(const NativeMaking& m);          // PushButton, CheckBox, TriState, RadioButton, BitMapButton
void makeStatic(const NativeMaking& m);          // Group, TextBox, Shade
void makeList(const NativeMaking& m);            // ListBox, MultiListBox, ComboBox
void makeEdit(const NativeMaking& m);            // EditBox, EditLine
void makeScrollBar(const NativeMaking& m);       // ScrollBar

// A program-drawn window's widget (its client), for a frame's MDI child.
QWidget* newCanvas(GkNative* peer, QWidget* parent, Qt::WindowFlags flags);

// A frame's strips (tool bar, status bar) and MDI area laid out again, now
// or once the current event is over; nothing for a widget that is not a
// frame's client area (the later form says whether it was one).
void layOutFrameStrips(QWidget* frameClient);
bool layOutFrameStripsLater(QWidget* frameClient);
// The size of a frame's MDI client area, laid out first if not yet shown.
QSize mdiClientSize(GkNative::Impl& d);

// A view's canvas and scroll bars laid out again (after a bar shows or
// hides); nothing for another widget.
void layOutViewParts(QWidget* outer);

}  // namespace qwgui
