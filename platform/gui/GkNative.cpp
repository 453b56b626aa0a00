// The peers of native windows: what every kind shares (the peer table,
// event delivery, creation, frame, text, visibility, focus, metrics).  Each
// kind's widgets and calls are in a file of its own: GkNativeFrame,
// GkNativeCanvas, GkNativeButtons, GkNativeStatics, GkNativeLists,
// GkNativeEdits and GkNativeScrollBar.
#include "platform/gui/GkNative.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>

#include <algorithm>

#include "platform/gui/GkKeys_p.h"
#include "platform/gui/GkNativeParts_p.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkQt_p.h"
#include "system/QWsysText.h"

namespace qwgui {

// Owns nothing. A window whose client is a separate widget has two entries, outer and client, both
// leading to one peer; create() enters them and the destructor takes them out. Lookups use the
// address alone and do not touch the widget.
std::unordered_map<const QWidget*, GkNative*>& peers() {
    static std::unordered_map<const QWidget*, GkNative*> map;
    return map;
}

// Widgets whose events are being delivered, in nesting order; one widget may stand here several
// times. The destructor reads it to choose between deleting at once and deleting later.
std::vector<QWidget*>& busy() {
    static std::vector<QWidget*> list;
    return list;
}

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor colorOf(unsigned rgb) {
    return QColor(rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff);
}

GkRectangle rectOf(const QRect& r) {
    return GkRectangle::fromSize(r.x(), r.y(), r.width(), r.height());
}
QRect qrect(const GkRectangle& r) {
    return QRect(r.left, r.top, r.width(), r.height());
}
GkPoint pointOf(const QPointF& p) {
    return {static_cast<int>(p.x()), static_cast<int>(p.y())};
}

// Drops the marker and keeps the character after it, so "&File" gives "File" and "A && B" gives "A
// & B". An ampersand at the very end has nothing to mark and stays.
QString withoutMnemonics(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return out;
}

QString toEditText(std::string_view ansi) {
    QString s = toQt(ansi);
    // Pairs go first; were lone carriage returns replaced before them, each CR LF would turn into
    // two line ends.
    s.replace("\r\n", "\n");
    s.replace('\r', '\n');
    return s;
}
std::string fromEditText(const QString& s) {
    QString t = s;
    t.replace('\n', "\r\n");
    return fromQt(t);
}

bool keyToSink(GkNative* peer, QWidget* w, QKeyEvent* e) {
    int code = keyCode(*e), ch = keyChar(*e);
    return deliver(peer, w, [&](GkWindowEvents& s) { return s.key(code, ch); });
}

bool passingFocus(const QFocusEvent* e) {
    return e->reason() == Qt::PopupFocusReason || e->reason() == Qt::MenuBarFocusReason;
}


void signalNotice(GkNative* peer, QWidget* w, GkNotice n, long v) {
    // The table is asked before the peer is touched, because the peer may be gone while its widget
    // still sends signals. The programmatic flag silences the signals that setText() sets off
    // itself.
    if (nativeOf(w) != peer || peer->impl()->programmatic) return;
    deliver(peer, w, [&](GkWindowEvents& s) {
        s.notice(n, v);
        return true;
    });
}

GkNative* nativeOf(const QWidget* widget) {
    auto it = peers().find(widget);
    return it == peers().end() ? nullptr : it->second;
}

bool deliver(GkNative* peer, QWidget* from, const std::function<bool(GkWindowEvents&)>& call,
             GkHandlerCall::Kind kind) {
    // A native window that outlives its peer for a moment (while its own
    // event ends) reports nothing more.
    if (peer == nullptr || nativeOf(from) != peer || peer->sink() == nullptr) return false;
    busy().push_back(from);
    bool handled = false;
    // Read before the call, which may delete the peer; afterwards just the busy list and the local
    // result are used, and from is compared by address.
    GkWindowEvents* sink = peer->sink();
    const void* window = kind == GkHandlerCall::Kind::Event ? nullptr : sink;
    GkNotifier::notifier().guard([&] { handled = call(*sink); }, {kind, window});
    auto& b = busy();
    b.erase(std::find(b.begin(), b.end(), from));
    return handled;
}

}  // namespace qwgui

using namespace qwgui;

GkNative::GkNative(Key, GkNativeKind kind, GkWindowEvents* sink) : kind_(kind), sink_(sink), impl_(std::make_unique<Impl>()) {
    impl_->peer = this;
}

// Has the helper for the kind make the widgets, then registers them, places them and sets their
// visibility. The helper must leave d->outer set, since it is used without a test. A null parent,
// or one without a client, gives no widget to stand under. The caller owns the returned peer.
std::unique_ptr<GkNative> GkNative::create(GkNativeKind kind, GkNative* parent, const GkRectangle& frame, int style,
                                           std::string_view text, GkWindowEvents* sink) {
    ensureApplication();
    auto peer = std::make_unique<GkNative>(Key{}, kind, sink);
    GkNative* p = peer.get();
    Impl* d = p->impl_.get();
    Impl* pd = parent ? parent->impl_.get() : nullptr;
    QWidget* under = pd ? pd->client.data() : nullptr;
    // A frame's own children other than its strips float over its MDI client.
    if (parent && parent->kind() == GkNativeKind::Frame) under = pd->client;

    const NativeMaking making{kind, p, d, pd, under, frame, style, text, toQt(text)};
    switch (kind) {
        case GkNativeKind::Frame:
        case GkNativeKind::MdiChild:
            makeFrameWindow(making);
            break;
        case GkNativeKind::Popup:
        case GkNativeKind::Dialog:
        case GkNativeKind::View:
        case GkNativeKind::ToolBar:
        case GkNativeKind::StatusBar:
            makeDrawnWindow(making);
            break;
        case GkNativeKind::PushButton:
        case GkNativeKind::CheckBox:
        case GkNativeKind::TriState:
        case GkNativeKind::RadioButton:
        case GkNativeKind::BitMapButton:
            makeButton(making);
            break;
        case GkNativeKind::Group:
        case GkNativeKind::TextBox:
        case GkNativeKind::Shade:
            makeStatic(making);
            break;
        case GkNativeKind::ListBox:
        case GkNativeKind::MultiListBox:
        case GkNativeKind::ComboBox:
            makeList(making);
            break;
        case GkNativeKind::EditBox:
        case GkNativeKind::EditLine:
            makeEdit(making);
            break;
        case GkNativeKind::ScrollBar:
            makeScrollBar(making);
            break;
    }

    QWidget* outer = d->outer;
    peers()[outer] = p;
    if (d->client && d->client != d->outer) peers()[d->client] = p;
    // The peer deletes its widget itself; Qt doing so on close would take the window away while
    // the peer still stands for it.
    if (outer->parentWidget() == nullptr || outer->isWindow()) outer->setAttribute(Qt::WA_DeleteOnClose, false);
    p->setFrame(frame);
    if (kind == GkNativeKind::ToolBar || kind == GkNativeKind::StatusBar) {
        layOutFrameStrips(under);
    }
    // Top-level windows wait to be shown; children follow their parent.
    if (outer->isWindow() || kind == GkNativeKind::MdiChild || (style & kStyleHidden))
        outer->hide();
    else
        outer->show();
    return peer;
}

GkNative::~GkNative() {
    Impl* d = impl_.get();
    QWidget* outer = d->outer;
    if (outer) {
        // Out of the table first: deliver() then refuses whatever hiding and deleting the widget
        // sets off.
        peers().erase(outer);
        if (d->client) peers().erase(d->client);
        // Children made for other peers stay registered until those go.
        outer->hide();
        // A button's handler may destroy the dialog the button is in. The button is then in the
        // busy list and the dialog is its ancestor, so deletion waits for the event loop instead
        // of pulling the widgets from under the running event.
        bool inUse = false;
        for (QWidget* b : busy())
            if (b == outer || outer->isAncestorOf(b)) inUse = true;
        if (layOutFrameStripsLater(outer->parentWidget()) && d->toolBar == outer) d->toolBar = nullptr;
        if (inUse)
            outer->deleteLater();
        else
            delete outer;
    }
    if (d->owner) unbindWidget(d->owner);
}

// Releases the earlier window before binding the next; null leaves the peer unbound.
void GkNative::setOwner(const GkWindow* window) {
    if (impl_->owner) unbindWidget(impl_->owner);
    impl_->owner = window;
    if (window) bindWidget(window, impl_->outer);
}

// Picks the setter by widget type, top-level windows first, so their text becomes the caption.
// Labels and group boxes lose their mnemonic marks here, so text() returns "Name" for "&Name",
// while a button keeps them. With the flag up, signalNotice() drops what the setters cause; an
// edit field then sends a single TextChanged by hand, even when the text stayed the same.
void GkNative::setText(std::string_view text) {
    QWidget* w = impl_->outer;
    if (!w) return;
    impl_->programmatic = true;
    QString t = toQt(text);
    if (w->isWindow())
        w->setWindowTitle(t);
    else if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
        sub->setWindowTitle(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(withoutMnemonics(t));
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        e->setPlainText(toEditText(text));
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(withoutMnemonics(t));
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable()) c->setEditText(t);
    } else
        w->setWindowTitle(t);
    impl_->programmatic = false;
    // Edits report the change the program made, as on Windows.
    if (kind_ == GkNativeKind::EditLine || kind_ == GkNativeKind::EditBox)
        signalNotice(this, w, GkNotice::TextChanged, 0);
}

std::string GkNative::text() const {
    QWidget* w = impl_->outer;
    if (!w) return {};
    if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w)) return fromQt(w->windowTitle());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return fromQt(b->text());
    if (auto* l = qobject_cast<QLabel*>(w)) return fromQt(l->text());
    if (auto* e = qobject_cast<QLineEdit*>(w)) return fromQt(e->text());
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return fromEditText(e->toPlainText());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return fromQt(g->title());
    if (auto* c = qobject_cast<QComboBox*>(w)) return fromQt(c->currentText());
    return fromQt(w->windowTitle());
}

// Takes the line's characters as UTF-8 and skips the Windows-1252 conversion in text(); other
// widgets fall back to it.
std::string GkNative::pathText() const {
    if (auto* e = qobject_cast<QLineEdit*>(impl_->outer)) return qwsys::pathToText(e->text().toStdString());
    return text();
}

void GkNative::setFrame(const GkRectangle& r) {
    QWidget* w = impl_->outer;
    if (!w) return;
    int width = std::max(0, r.width()), height = std::max(0, r.height());
    if (w->isWindow()) {
        QRect inner = w->geometry(), outer = w->frameGeometry();
        // Frame margins count once the window is visible; before that they are taken as 0 and the
        // whole size goes to the client. With margins of 8 and 31, a visible 400 by 300 frame gets
        // a client of 392 by 269, and no size falls below 1 by 1.
        int mw = w->isVisible() ? outer.width() - inner.width() : 0;
        int mh = w->isVisible() ? outer.height() - inner.height() : 0;
        const QSize client(std::max(1, width - mw), std::max(1, height - mh));
        // A dialog keeps the size the program gives it, as dialogs always
        // have: the window manager offers no resizing and draws no resize
        // handle under it.
        if (kind_ == GkNativeKind::Dialog)
            w->setFixedSize(client);
        else
            w->resize(client);
        w->move(r.left, r.top);
    } else if (kind_ == GkNativeKind::ToolBar || kind_ == GkNativeKind::StatusBar) {
        w->setFixedHeight(std::max(1, height));
        layOutFrameStrips(w->parentWidget());
    } else if (kind_ == GkNativeKind::ComboBox) {
        // A combo box's frame with room for a row of its list below the
        // field reaches down over the dropped list: closed, the box shows
        // its field alone, and the list drops over the window when opened.
        const int field = w->sizeHint().height(), row = w->fontMetrics().height();
        // With a field of 24 and a row of 16, a height of 120 reaches 40 and is cut to 24, while
        // 30 stays 30.
        w->setGeometry(r.left, r.top, width, height >= field + row ? field : height);
    } else {
        w->setGeometry(r.left, r.top, width, height);
    }
}

// Reports what the widget has, which can differ from what setFrame() was given: a combo box set
// 120 high may return its field's 24.
GkRectangle GkNative::frame() const {
    QWidget* w = impl_->outer;
    if (!w) return {};
    return rectOf(w->isWindow() ? w->frameGeometry() : w->geometry());
}

int GkNative::clientWidth() const {
    QWidget* c = impl_->client;
    if (impl_->mdi) return mdiClientSize(*impl_).width();
    return c ? c->width() : 0;
}

int GkNative::clientHeight() const {
    QWidget* c = impl_->client;
    if (impl_->mdi) return mdiClientSize(*impl_).height();
    return c ? c->height() : 0;
}

GkPoint GkNative::clientToScreen(const GkPoint& p) const {
    QWidget* c = impl_->client;
    if (!c) return p;
    QPoint g = c->mapToGlobal(QPoint(p.x, p.y));
    return {g.x(), g.y()};
}

void GkNative::show(bool on) {
    QWidget* w = impl_->outer;
    if (!w) return;
    w->setVisible(on);
    if (on && w->isWindow()) {
        w->raise();
        w->activateWindow();
    }
    if (kind_ == GkNativeKind::ToolBar || kind_ == GkNativeKind::StatusBar)
        layOutFrameStrips(w->parentWidget());
}

// isHidden() reads the widget's own setting, so a shown child of a window not yet on screen counts
// as visible.
bool GkNative::visible() const {
    return impl_->outer && !impl_->outer->isHidden();
}

void GkNative::enable(bool on) {
    if (impl_->outer) impl_->outer->setEnabled(on);
}

// Also false while a parent is disabled, since Qt passes that state down.
bool GkNative::enabled() const {
    return impl_->outer && impl_->outer->isEnabled();
}

namespace {

// Whether the widget lies in the active document window of its frame, or in
// none.
bool inActiveDocumentWindow(const QWidget* w) {
    // Starts at the parent and stops at the first document window or at the top-level window. A
    // document window without an area counts as active.
    for (const QWidget* p = w->parentWidget(); p != nullptr && !p->isWindow(); p = p->parentWidget())
        if (auto* sub = qobject_cast<const QMdiSubWindow*>(p))
            return sub->mdiArea() == nullptr || sub->mdiArea()->activeSubWindow() == sub;
    return true;
}

}  // namespace

// An MDI frame takes no focus itself. A document window is made active before its client gets the
// focus; a control gets it directly when its document window is the active one or it lies in none.
void GkNative::setFocus() {
    QWidget* c = impl_->client;
    if (!c) return;
    if (impl_->mdi) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(impl_->outer.data())) {
        if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
    } else if (!inActiveDocumentWindow(c)) {
        // A control of a document window other than the one in use takes
        // no focus: Qt would activate its window and bring it in front of
        // the teacher's.  Its window gives the focus out when activated.
        return;
    }
    c->setFocus(Qt::OtherFocusReason);
}

bool GkNative::hasFocus() const {
    return impl_->client && impl_->client->hasFocus();
}

void GkNative::raise() {
    QWidget* w = impl_->outer;
    if (!w) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
        if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
    }
    w->raise();
    if (w->isWindow()) w->activateWindow();
}

void GkNative::setMinimumSize(int width, int height) {
    if (impl_->outer) impl_->outer->setMinimumSize(std::max(0, width), std::max(0, height));
}

// Releases just its own grab, so switching capture off here leaves another widget's capture alone.
void GkNative::captureMouse(bool on) {
    QWidget* c = impl_->client;
    if (!c) return;
    if (on)
        c->grabMouse();
    else if (QWidget::mouseGrabber() == c)
        c->releaseMouse();
}

void GkNative::trackMouse(bool on) {
    if (impl_->client) impl_->client->setMouseTracking(on);
}

void GkNative::setToolTip(std::string_view text) {
    if (impl_->outer) impl_->outer->setToolTip(toQt(text));
}

int GkNative::characterWidth() const {
    QWidget* w = impl_->client ? impl_->client.data() : impl_->outer.data();
    return w ? w->fontMetrics().averageCharWidth() : 0;
}

int GkNative::characterHeight() const {
    QWidget* w = impl_->client ? impl_->client.data() : impl_->outer.data();
    return w ? w->fontMetrics().height() : 0;
}

// heightForWidth() is negative for a label whose height does not depend on its width; the size
// hint serves then. Other widgets count as one line.
int GkNative::textHeight(int width) const {
    if (auto* l = qobject_cast<QLabel*>(impl_->outer.data())) {
        int h = l->heightForWidth(width);
        return h >= 0 ? h : l->sizeHint().height();
    }
    return characterHeight();
}

bool GkNative::captionFits() const {
    QWidget* w = impl_->outer;
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty()) return true;
        // Wrapped at its width, every line within its height; a word too
        // long for a line sticks out of its side.
        const int inner = l->contentsRect().width();
        // Wrapping at spaces cannot shorten a word, so with 60 pixels inside, a word 72 wide fails
        // here even when the height would do.
        for (const QString& word : l->text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            if (l->fontMetrics().horizontalAdvance(word) > inner) return false;
        const int h = l->heightForWidth(l->width());
        return (h >= 0 ? h : l->sizeHint().height()) <= l->height();
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        const auto* b = static_cast<QAbstractButton*>(w);
        if (b->text().isEmpty()) return true;
        // The size hint's width includes the box or dot beside the caption; the height is checked
        // against the font alone.
        return b->sizeHint().width() <= b->width() && b->fontMetrics().height() <= b->height();
    }
    return true;
}

// Measured as one line and without mnemonic marks, so "&OK" is as wide as "OK".
int GkNative::textWidth(std::string_view text) const {
    QWidget* w = impl_->client ? impl_->client.data() : impl_->outer.data();
    return w ? w->fontMetrics().horizontalAdvance(withoutMnemonics(toQt(text))) : 0;
}
