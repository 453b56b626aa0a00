/*
 * Carries out the gk calls on a window by pairing its record, which holds stored fields, with its
 * native window, which exists once realize has run. The helper nat() finds the native window
 * through the window's peer. Where there is none, calls fall back on the record, do nothing, or
 * return a neutral value such as 0. State kept on both sides is written to both, and in some calls
 * the native side goes first so that the record can take over what it settled on. Input given by
 * program goes to Qt as events, either queued (postKey, postMouse) or delivered at once
 * (pressKey).
 */
#include "platform/gui/GkLive.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPalette>

#include <memory>

#include "platform/gui/GkAlert.h"
#include "platform/gui/GkAppView.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkPrintAbort.h"
#include "platform/gui/GkDib_p.h"
#include "platform/gui/GkFont.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkKeys_p.h"
#include "platform/gui/GkMouseCursor.h"
#include "platform/gui/GkNativeMenu_p.h"
#include "platform/gui/GkNative_p.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkQt_p.h"
#include "platform/gui/GkWindowPeer_p.h"
#include "resources/GkBitMap.h"
#include "resources/GkButtons.h"
#include "resources/GkGroups.h"
#include "resources/GkLibraryClasses.h"
#include "resources/GkListBoxes.h"
#include "resources/GkMiscControls.h"
#include "resources/GkRealizer.h"
#include "resources/GkTextControls.h"
#include "resources/GkViews.h"

namespace {

// Null is the ordinary answer for a window not yet realized, so callers test it before use. The
// pointer leads into the peer, which owns the native window; don't keep it beyond the peer's life.
GkNative* nat(const GkWindow& w) {
    GkWindowPeer* p = GkWindowPeer::of(w);
    return p ? &p->native() : nullptr;
}

// Goes parent first, because a child's native window is made under its parent's. When createWindow
// refuses a window, its whole subtree is skipped, but its siblings still get their turn.
// childrenCreated comes after the recursion, so by then the descendants have been dealt with,
// innermost first. Children are taken in creationOrder(), which need not be the order of
// children().
void realizeTree(GkRealizer& r, GkWindow& w, GkWindow* parent) {
    if (!r.createWindow(w, parent)) return;
    for (GkWindow* c : w.creationOrder()) realizeTree(r, *c, &w);
    r.childrenCreated(w);
}

}  // namespace

namespace gk {

void start() {
    static bool started = false;
    if (started) return;
    // Set before the work below, so a call to start() made from within that work returns at once
    // instead of running it again.
    started = true;
    GkNotifier::notifier();
    GkRegisterLibraryClasses();
    // The calls to staticClass() made while this list is built are the point of the loop; the body
    // only keeps the compiler from reporting an unused variable.
    for (const GkClass* c : {&GkAppView::staticClass(), &GkMdiAppView::staticClass(), &GkStdMdiAppView::staticClass(),
                             &GkToolBar::staticClass(), &GkStatusBar::staticClass(), &GkMdiView::staticClass(),
                             &GkPrintAbort::staticClass()})
        (void)c;
    qwgui::installRealizer();
}

bool realize(GkWindow& window) {
    start();
    GkRealizer* r = GkCurrentRealizer();
    if (!r) return false;
    realizeTree(*r, window, window.parent());
    // The answer depends on this window alone: a child that could not be made does not turn it
    // into false.
    return realized(window);
}

bool realized(const GkWindow& window) {
    return GkWindowPeer::of(window) != nullptr;
}

GkNative* native(const GkWindow& window) {
    return nat(window);
}

qwdraw::WindowSurface* surface(const GkWindow& window) {
    GkNative* n = nat(window);
    return n ? qwgui::surfaceOf(n) : nullptr;
}

// Applies a parent's fields before those of its children, down the whole subtree.
void refresh(GkWindow& window) {
    qwgui::applyFields(window);
    for (auto& c : window.children()) refresh(*c);
}

std::vector<GkWindow*> topLevelWindows() {
    return qwgui::topLevelList();
}

GkWindow* findWindow(std::string_view name) {
    auto& list = qwgui::topLevelList();
    return GkFindWindowByName(list.data(), list.size(), std::string(name));
}

// The hidden flag is stored even without a native window, and visible() answers from it until
// there is one.
void show(GkWindow& window, bool visible) {
    window.setHidden(!visible);
    if (GkNative* n = nat(window)) n->show(visible);
}

void hide(GkWindow& window) {
    show(window, false);
}

bool visible(const GkWindow& window) {
    GkNative* n = nat(window);
    return n ? n->visible() : !window.hidden();
}

void enable(GkWindow& window, bool enabled) {
    window.setEnabled(enabled);
}

// A control or view takes the text through its own setter, and the native window is not addressed
// directly here. A window that is neither has only its native text to change, so before realize
// the call leaves no trace.
void setText(GkWindow& window, std::string_view text) {
    if (auto* c = gkCast<GkControl>(&window))
        c->setText(std::string(text));
    else if (auto* v = gkCast<GkView>(&window))
        v->setTitle(std::string(text));
    else if (GkNative* n = nat(window))
        n->setText(text);
}

// The native text comes first when there is one; the record answers only for an unrealized control
// or view, and other unrealized windows give an empty string.
std::string text(const GkWindow& window) {
    if (GkNative* n = nat(window)) return n->text();
    if (auto* c = gkCast<GkControl>(&window)) return c->text();
    if (auto* v = gkCast<GkView>(&window)) return v->title();
    return {};
}

std::string pathText(const GkWindow& window) {
    if (GkNative* n = nat(window)) return n->pathText();
    return text(window);
}

void setFrame(GkWindow& window, const GkRectangle& r) {
    if (GkNative* n = nat(window))
        n->setFrame(r);
    else
        window.frame().set(r.left, r.top, r.width(), r.height());
}

GkRectangle frame(const GkWindow& window) {
    if (GkNative* n = nat(window)) return n->frame();
    const GkFrame& f = window.frame();
    return GkRectangle::fromSize(f.x(), f.y(), f.width(), f.height());
}

// Goes through frame() and setFrame(), so it works before and after realize. A window at 10, 20 of
// size 100 by 50 moved to 0, 0 gets the rectangle 0, 0, 100, 50.
void move(GkWindow& window, int left, int top) {
    GkRectangle r = frame(window);
    setFrame(window, GkRectangle::fromSize(left, top, r.width(), r.height()));
}

void resize(GkWindow& window, int width, int height) {
    GkRectangle r = frame(window);
    setFrame(window, GkRectangle::fromSize(r.left, r.top, width, height));
}

// Before realize the stored outer width stands in for the client width, with nothing taken off for
// borders; clientHeight does the same.
int clientWidth(const GkWindow& window) {
    GkNative* n = nat(window);
    return n ? n->clientWidth() : window.frame().width();
}

int clientHeight(const GkWindow& window) {
    GkNative* n = nat(window);
    return n ? n->clientHeight() : window.frame().height();
}

GkPoint clientToScreen(const GkWindow& window, GkPoint p) {
    GkNative* n = nat(window);
    return n ? n->clientToScreen(p) : p;
}

void setFocus(GkWindow& window) {
    if (GkNative* n = nat(window)) n->setFocus();
}

bool hasFocus(const GkWindow& window) {
    GkNative* n = nat(window);
    return n && n->hasFocus();
}

GkWindow* focusWindow() {
    start();
    // The focus may sit on an inner widget that belongs to no window of ours, so the search climbs
    // the parents until one maps to a GkWindow.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (GkWindow* g = qwgui::windowOf(w)) return g;
    return nullptr;
}

void bringToTop(GkWindow& window) {
    if (GkNative* n = nat(window)) n->raise();
}

void layoutChildren(GkWindow& window) {
    qwgui::layoutChildren(window);
}

void invalidate(GkWindow& window, const GkRectangle* area) {
    if (GkNative* n = nat(window)) n->invalidate(area);
}

void update(GkWindow& window) {
    if (GkNative* n = nat(window)) n->paintNow();
}

void scrollWindow(GkWindow& window, int dx, int dy) {
    if (GkNative* n = nat(window)) n->scroll(dx, dy);
}

void setTextColor(GkWindow& window, unsigned rgb) {
    if (GkNative* n = nat(window)) n->setTextColor(rgb);
}

void setBackground(GkWindow& window, unsigned rgb) {
    if (GkNative* n = nat(window)) n->setBackground(rgb);
}

unsigned buttonFaceColor() {
    start();
    QColor c = QApplication::palette().color(QPalette::Button);
    // Packs the colour as 0x00BBGGRR, red in the lowest byte: red 1, green 2, blue 3 gives
    // 0x00030201.
    return static_cast<unsigned>(c.red() | c.green() << 8 | c.blue() << 16);
}

// The cursor belongs to the client widget, so a window without one is left alone. After
// unsetCursor Qt shows the cursor of the parent widget.
void setCursor(GkWindow& window, const GkMouseCursor* cursor) {
    GkNative* n = nat(window);
    if (!n || !n->impl()->client) return;
    QWidget* w = n->impl()->client;
    if (!cursor) {
        w->unsetCursor();
        return;
    }
    switch (cursor->kind()) {
        case GkMouseCursor::kArrow:
            w->setCursor(Qt::ArrowCursor);
            break;
        case GkMouseCursor::kCross:
            w->setCursor(Qt::CrossCursor);
            break;
        case GkMouseCursor::kIBeam:
            w->setCursor(Qt::IBeamCursor);
            break;
        case GkMouseCursor::kWait:
            w->setCursor(Qt::WaitCursor);
            break;
        // Qt has no built-in magnifier shape, so both zoom kinds share the cross.
        case GkMouseCursor::kZoomIn:
        case GkMouseCursor::kZoomOut:
            w->setCursor(Qt::CrossCursor);
            break;
        case GkMouseCursor::kHand:
            w->setCursor(Qt::PointingHandCursor);
            break;
    }
}

void captureMouse(GkWindow& window, bool on) {
    if (GkNative* n = nat(window)) n->captureMouse(on);
}

bool hasMouseCapture(const GkWindow& window) {
    GkNative* n = nat(window);
    // Qt has one mouse grabber for the whole application, so the test compares it with this
    // window's client widget. A window without a client never counts as holding the capture.
    return n && n->impl()->client && QWidget::mouseGrabber() == n->impl()->client.data();
}

void setTypeAhead(GkWindow& window, bool on) {
    if (GkNative* n = nat(window)) qwgui::setTypeAhead(n, on);
}

bool characterWaiting(const qwdraw::WindowSurface* window) {
    return window && qwgui::typedCharacterWaiting(window);
}

namespace {
// Input goes to the client widget where there is one, otherwise to the outer widget. The result
// can be null, and postKey and postMouse then drop the input.
QWidget* inputTarget(const GkWindow& window) {
    GkNative* n = nat(window);
    if (!n) return nullptr;
    return n->impl()->client ? n->impl()->client.data() : n->impl()->outer.data();
}
}  // namespace

void postKey(GkWindow& window, int code, std::string_view text) {
    QWidget* target = inputTarget(window);
    if (!target) return;
    int key = qwgui::qtKey(code);
    QString typed = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    Qt::KeyboardModifiers modifiers = qwgui::qtModifiers(code);
    // The text "\x03" only marks which Enter is meant and must not reach the window as typing. It
    // is replaced by a carriage return, and the key code and keypad modifier carry the difference
    // instead.
    if ((code & kKeyCodeMask) == kVkReturn && text == "\x03") {
        // The numeric pad's Enter.
        key = Qt::Key_Enter;
        modifiers |= Qt::KeypadModifier;
        typed = QStringLiteral("\r");
    }
    // When the code has no Qt key, the first typed character supplies it. Qt numbers letter keys
    // by their capitals, so "a" gives 65, the same as Qt::Key_A. With no text either, the key
    // stays 0.
    if (key == 0 && !typed.isEmpty()) key = typed.at(0).toUpper().unicode();
    auto event = std::make_unique<QKeyEvent>(QEvent::KeyPress, key, modifiers, typed);
    QCoreApplication::postEvent(target, event.release());  // the event queue owns it now
}

void postMouse(GkWindow& window, MouseAction action, GkPoint where, int modifiers) {
    QWidget* target = inputTarget(window);
    if (!target) return;
    QEvent::Type type = action == MouseAction::Down          ? QEvent::MouseButtonPress
                        : action == MouseAction::DoubleClick ? QEvent::MouseButtonDblClick
                        : action == MouseAction::Move        ? QEvent::MouseMove
                                                             : QEvent::MouseButtonRelease;
    // Qt wants the button that caused the event and, separately, those down once it has happened.
    // A press has left for both, a release has left as the cause and none held, and a move has no
    // cause but left held, so a posted move is a drag.
    Qt::MouseButton button = action == MouseAction::Move ? Qt::NoButton : Qt::LeftButton;
    Qt::MouseButtons held = action == MouseAction::Up ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton);
    Qt::KeyboardModifiers m;
    if (modifiers & kMouseShift) m |= Qt::ShiftModifier;
    if (modifiers & kMouseControl) m |= Qt::ControlModifier;
    if (modifiers & kMouseAlt) m |= Qt::AltModifier;
    QPointF local(where.x, where.y);
    // The screen position is worked out now, not at delivery; if the window moves in between, the
    // event keeps the old one.
    QPointF global = target->mapToGlobal(local);
    auto event = std::make_unique<QMouseEvent>(type, local, global, button, held, m);
    QCoreApplication::postEvent(target, event.release());  // the event queue owns it now
}

void trackMouse(GkWindow& window, bool on) {
    if (GkNative* n = nat(window)) n->trackMouse(on);
}

void setToolTip(GkWindow& window, std::string_view text) {
    if (GkNative* n = nat(window)) n->setToolTip(text);
}

// Realizes the window if need be, shows it and leaves it shown. A child window is saved just as it
// is grabbed; a top-level one gets a drawn caption and, if it has a menu bar, its menus below.
bool saveScreenshot(GkWindow& window, const std::string& path) {
    start();
    if (!realized(window) && !realize(window)) return false;
    GkNative* n = nat(window);
    QWidget* w = n->impl()->outer;
    bool top = w->isWindow();
    show(window);
    // Showing a window leaves events in the queue; they are handled before the grab so that the
    // picture includes their effect.
    GkNotifier::notifier().dispatchPending();
    QPixmap client = w->grab();
    if (!top) return client.save(QString::fromStdString(path), "PNG");
    // The window system's caption is not part of the window: draw one.
    const int caption = 24;
    // Adds a one-pixel border left, right and below, and the caption's rows above: a 200 by 100
    // client makes a page of 202 by 125. The grey fill is what shows as the border.
    QImage page(client.width() + 2, client.height() + caption + 1, QImage::Format_RGB32);
    page.fill(QColor(96, 96, 96));
    QPainter p(&page);
    QLinearGradient g(0, 0, page.width(), 0);
    g.setColorAt(0, QColor(10, 36, 106));
    g.setColorAt(1, QColor(88, 126, 194));
    p.fillRect(QRect(1, 1, page.width() - 2, caption - 1), g);
    QFont f = QApplication::font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(8, 1, page.width() - 40, caption - 1), Qt::AlignVCenter | Qt::AlignLeft, w->windowTitle());
    p.drawText(QRect(page.width() - 24, 1, 18, caption - 1), Qt::AlignCenter, QString::fromUtf8("\u00d7"));
    p.drawPixmap(1, caption, client);
    // The painter must let go of the page before the page is drawn into another image and replaced
    // below.
    p.end();
    // A frame's menus are drawn open below it, each under its title.
    auto bars = w->findChildren<QMenuBar*>();
    // The search goes through all descendants, but only the first menu bar found is drawn.
    if (!bars.isEmpty()) {
        QMenuBar* bar = bars.front();
        // The menus are measured and grabbed as they stand, so their contents must be in place
        // before the loop.
        qwgui::fillMenus(bar);
        std::vector<std::pair<int, QPixmap>> menus;
        int width = page.width(), height = page.height();
        for (QAction* a : bar->actions()) {
            QMenu* m = a->menu();
            if (!m) continue;
            m->adjustSize();
            QPixmap pm = m->grab();
            // A menu starts under its title, shifted by the one-pixel border, but at least 8
            // pixels right of the menu before it. With a title at 40 and the previous menu at 1
            // and 120 wide, x is max(41, 129) = 129.
            int x = std::max(1 + bar->actionGeometry(a).x(),
                             menus.empty() ? 0 : menus.back().first + menus.back().second.width() + 8);
            // The picture grows only when a menu sticks out: on a page 202 wide, a menu at 129
            // that is 120 wide asks for 250. The heights are compared, not summed, since the menus
            // stand side by side.
            width = std::max(width, x + pm.width() + 1);
            height = std::max(height, page.height() + 6 + pm.height());
            menus.emplace_back(x, pm);
        }
        if (!menus.empty()) {
            QImage all(width, height, QImage::Format_RGB32);
            all.fill(Qt::white);
            QPainter q(&all);
            q.drawImage(0, 0, page);
            for (auto& [x, pm] : menus) {
                q.drawPixmap(x, page.height() + 6, pm);
                q.setPen(QColor(96, 96, 96));
                q.drawRect(x - 1, page.height() + 5, pm.width() + 1, pm.height() + 1);
            }
            q.end();
            page = all;
        }
    }
    return page.save(QString::fromStdString(path), "PNG");
}

void setFont(GkWindow& window, const GkFont& font) {
    if (GkNative* n = nat(window); n && n->impl()->outer) n->impl()->outer->setFont(qwgui::qtFont(font));
}

// Blocks until the modal loop ends. The outcome is read from the window afterwards, so the object
// must outlive the loop; don't delete it from a callback that runs inside.
int runModal(GkWindow& window) {
    start();
    if (!realized(window)) realize(window);
    window.setHidden(false);
    GkNotifier::notifier().runModal(&window);
    auto* d = gkCast<GkDialog>(&window);
    return d ? d->outcome() : 0;
}

void endModal(GkWindow& window) {
    GkNotifier::notifier().endModal(&window);
}

void setChecked(GkCheckBox& box, int state) {
    // The native state first: the record keeps only on or off, not the
    // indeterminate state.
    if (GkNative* n = nat(box)) n->setChecked(state);
    box.setChecked(state != 0);
}

void setDefaultButton(GkDialog& dialog, GkPushButton* button) {
    // Clearing the old button first matters when it is also the new one: it is unmarked and then
    // marked again. The other way round it would end up unmarked. A null button leaves the dialog
    // with none.
    if (GkPushButton* old = dialog.defaultButton()) old->setDefault(false);
    dialog.setDefaultButton(button);
    if (button) button->setDefault(true);
}

namespace {

// Kept here, not as Qt's display name: the X platform appends that, after a
// dash, to every top-level title, where the program's own titles are meant
// to stand alone.
std::string& programNameText() {
    static std::string name;
    return name;
}

}  // namespace

void setProgramName(std::string_view name) {
    start();
    programNameText() = std::string(name);
}

std::string programName() {
    // An empty stored name counts as not set, so setting an empty name brings Qt's application
    // name back.
    if (programNameText().empty()) return qwgui::fromQt(QCoreApplication::applicationName());
    return programNameText();
}

namespace {

// A BMP has no mask: the colour of its corner pixel is the icon's
// background and shows what lies behind, as Windows shows an icon's.
QIcon iconOfBmpFile(std::string_view file) {
    // The length test comes first, so the two signature bytes are read only when they exist. 14 is
    // the size of the BMP file header; the bitmap header that imageFromDib reads follows it.
    if (file.size() < 14 || file[0] != 'B' || file[1] != 'M') return {};
    QImage image = qwgui::imageFromDib(file.substr(14));
    if (image.isNull()) return {};
    // With 32 bits a pixel, each scan line can be walked as an array of QRgb, and there is an
    // alpha channel to clear.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Read once before the loop, because the first pixel the loop clears is this one. The
    // comparison covers the whole picture, so pixels inside the drawing that have exactly this
    // colour turn transparent too.
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] == background) row[x] = qRgba(0, 0, 0, 0);
    }
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace

bool setProgramIcon(std::string_view bmpFile) {
    start();
    const QIcon icon = iconOfBmpFile(bmpFile);
    // Bytes that give no picture leave the present icon in place.
    if (icon.isNull()) return false;
    QApplication::setWindowIcon(icon);
    return true;
}

bool setWindowIcon(GkWindow& window, std::string_view bmpFile) {
    GkNative* n = nat(window);
    if (n == nullptr || n->impl()->outer == nullptr) return false;
    const QIcon icon = iconOfBmpFile(bmpFile);
    if (icon.isNull()) return false;
    n->impl()->outer->setWindowIcon(icon);
    return true;
}

void setDefaultButton(GkPushButton& button, bool on) {
    button.setDefault(on);
}

void pressKey(GkWindow& window, int character) {
    GkNative* n = nat(window);
    if (!n || !n->impl()->outer) return;
    QWidget* target = n->impl()->client ? n->impl()->client.data() : n->impl()->outer.data();
    // Only 27 is sent as Escape; any other character goes out as the Return key, with the
    // character itself as its text.
    const int key = character == 27 ? Qt::Key_Escape : Qt::Key_Return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(character)));
    // Unlike postKey this delivers before returning, ahead of anything queued. sendEvent does not
    // take ownership, which is why the event can live on the stack.
    QApplication::sendEvent(target, &press);
}

void click(GkControl& button) {
    if (GkNative* n = nat(button)) n->click();
}

void setFaces(GkControl& button, const GkBitMap& faces, int faceRows) {
    if (GkNative* n = nat(button)) qwgui::setNativeImage(n, qwgui::imageOfDib(faces.image()), faceRows);
}

namespace {
// Hands the faces already loaded in the records to the native buttons. It descends into each
// child, bitmap button or not, since buttons may lie deeper. A face row count of 0 is passed as 1.
void showFaces(GkWindow& window) {
    for (auto& c : window.children()) {
        auto* b = gkCast<GkBitMapButton>(c.get());
        if (b && b->face() && b->face()->hasImage()) setFaces(*b, *b->face(), std::max<int>(1, b->faceRows()));
        showFaces(*c);
    }
}
}  // namespace

void loadChildResources(GkWindow& window, GkRscArchiver& archive) {
    // The records must load first: showFaces passes on only faces that already have an image.
    window.loadChildResources(archive);
    showFaces(window);
}

void selectInGroup(GkGroup& group, int index) {
    group.setCurrent(index);
    const auto& m = group.members();
    for (size_t i = 0; i < m.size(); ++i) {
        auto* box = gkCast<GkCheckBox>(m[i]);
        if (!box) continue;
        // The index counts all members, including those that are no check boxes and are skipped
        // above.
        bool on = static_cast<int>(i) == index;
        // In an exclusive group the other boxes are unchecked; in any other group they keep their
        // state. With three boxes and index 1, an exclusive group ends as 0, 1, 0. An index of -1
        // unchecks all boxes of an exclusive group and changes none elsewhere.
        if (on || gkCast<GkExclusiveGroup>(&group)) setChecked(*box, on ? 1 : 0);
    }
}

void addEntry(GkListBox& list, std::string_view text) {
    insertEntry(list, entryCount(list), text);
}

void insertEntry(GkListBox& list, int index, std::string_view text) {
    std::vector<std::string> t = list.entryTexts();
    // Out-of-range positions are pulled in: with three entries, 9 becomes 3 (append) and -1
    // becomes 0. The native list gets the same corrected index, which keeps both sides in one
    // order.
    index = std::clamp(index, 0, static_cast<int>(t.size()));
    t.insert(t.begin() + index, std::string(text));
    list.setEntries(t);
    if (GkNative* n = nat(list)) n->insertEntry(index, text);
}

void removeEntry(GkListBox& list, int index) {
    std::vector<std::string> t = list.entryTexts();
    if (index < 0 || index >= static_cast<int>(t.size())) return;
    t.erase(t.begin() + index);
    list.setEntries(t);
    if (GkNative* n = nat(list)) {
        n->removeEntry(index);
        // Taking an entry out can move or end the selection, so the record takes the native list's
        // answer rather than working it out.
        list.setSelected(n->selection());
    }
}

void setEntries(GkListBox& list, const std::vector<std::string>& texts) {
    list.setEntries(texts);
    // The old index would point at an unrelated text in the new list, so the record starts with
    // nothing selected.
    list.setSelected(-1);
    if (GkNative* n = nat(list)) {
        n->clearEntries();
        for (const auto& t : texts) n->addEntry(t);
    }
}

void clearEntries(GkListBox& list) {
    setEntries(list, {});
}

int entryCount(const GkListBox& list) {
    GkNative* n = nat(list);
    return n ? n->entryCount() : static_cast<int>(list.entryTexts().size());
}

std::string entryText(const GkListBox& list, int index) {
    if (GkNative* n = nat(list)) return n->entryText(index);
    std::vector<std::string> t = list.entryTexts();
    return index >= 0 && index < static_cast<int>(t.size()) ? t[static_cast<size_t>(index)] : std::string();
}

void select(GkListBox& list, int index) {
    if (GkNative* n = nat(list)) n->select(index);
    list.setSelected(index);
}

// Works through the native list alone, like toggleEntry and doubleClickEntry: the record is not
// written here, and before realize nothing happens. select() is the call that sets both sides
// directly.
void chooseEntry(GkListBox& list, int index) {
    if (GkNative* n = nat(list)) n->chooseEntry(index);
}

void toggleEntry(GkListBox& list, int index) {
    if (GkNative* n = nat(list)) n->toggleEntry(index);
}

void doubleClickEntry(GkListBox& list, int index) {
    if (GkNative* n = nat(list)) n->doubleClickEntry(index);
}

int selection(const GkListBox& list) {
    GkNative* n = nat(list);
    return n ? n->selection() : list.selected();
}

void setSelected(GkListBox& list, int index, bool on) {
    GkNative* n = nat(list);
    if (n) n->setSelected(index, on);
    if (auto* multi = gkCast<GkMultiListBox>(&list)) {
        std::vector<int32_t> sel = multi->selection();
        // Removing the index first keeps it from being listed twice when it is already selected,
        // and is all that switching off needs. From {1, 4}, switching 3 on gives {1, 3, 4};
        // switching 4 off gives {1}.
        sel.erase(std::remove(sel.begin(), sel.end(), index), sel.end());
        if (on) sel.push_back(index);
        std::sort(sel.begin(), sel.end());
        multi->setSelection(sel);
    }
}

std::vector<int> selectedEntries(const GkListBox& list) {
    if (GkNative* n = nat(list)) return n->selectedEntries();
    if (auto* multi = gkCast<GkMultiListBox>(&list)) return {multi->selection().begin(), multi->selection().end()};
    // A single-selection list answers with one index, or with an empty list when its selection is
    // negative.
    return list.selected() >= 0 ? std::vector<int>{list.selected()} : std::vector<int>{};
}

int entryHeight(const GkListBox& list) {
    GkNative* n = nat(list);
    return n ? n->entryHeight() : 0;
}

void selectText(GkEditBox& edit, int first, int last) {
    if (GkNative* n = nat(edit)) n->setEditSelection(first, last);
}

void textSelection(const GkEditBox& edit, int& first, int& last) {
    first = last = 0;
    if (GkNative* n = nat(edit)) n->editSelection(first, last);
}

void scrollCaretIntoView(GkEditBox& edit) {
    if (GkNative* n = nat(edit)) n->scrollCaretIntoView();
}

void setReadOnly(GkEditBox& edit, bool on) {
    // Changes only the read-only bit; the other style bits stay as they are.
    edit.setStyle(on ? edit.style() | GkWindow::kReadOnly : edit.style() & ~GkWindow::kReadOnly);
    if (GkNative* n = nat(edit)) n->setReadOnly(on);
}

void setTextLimit(GkEditBox& edit, int limit) {
    edit.setTextLimit(limit);
}

// Measuring needs the native window's font, so this and the other text measures return 0 before
// realize; callers that divide by the result must expect that.
int characterWidth(const GkWindow& window) {
    GkNative* n = nat(window);
    return n ? n->characterWidth() : 0;
}

int characterHeight(const GkWindow& window) {
    GkNative* n = nat(window);
    return n ? n->characterHeight() : 0;
}

int textHeight(const GkWindow& window, int width) {
    GkNative* n = nat(window);
    return n ? n->textHeight(width) : 0;
}

bool captionFits(const GkWindow& window) {
    GkNative* n = nat(window);
    // With no native window there is nothing to measure, and the caption counts as fitting.
    return n == nullptr || n->captionFits();
}

int textWidth(const GkWindow& window, std::string_view text) {
    GkNative* n = nat(window);
    return n ? n->textWidth(text) : 0;
}

void setViewBitmap(GkWindow& view, const GkBitMap* bitmap) {
    if (GkWindowPeer* p = GkWindowPeer::of(view)) {
        p->shown = bitmap;
        // A view shows either a bitmap or a file, so setting one clears the other. Both live in
        // the peer, so the call has an effect only after realize.
        p->shownFile = {};
        p->shownFileWhole = false;
        p->native().invalidate();
    }
}

void setViewBmpFile(GkWindow& view, std::string_view file) {
    if (GkWindowPeer* p = GkWindowPeer::of(view)) {
        p->shownFile = file;
        // Worked out once here and kept for later use; for an empty file the test is not run and
        // the flag is false.
        p->shownFileWhole = !file.empty() && gk::bmpFileDrawsWhole(file, p->shownWidth, p->shownHeight);
        p->shown = nullptr;
        // The picture is drawn from the file at each paint: the view needs
        // no pixels of its own.
        if (!file.empty()) qwgui::dropPixels(&p->native());
        p->native().invalidate();
    }
}

void setScrollRange(GkScrollBar& bar, int minimum, int maximum) {
    bar.setRange(minimum, maximum);
    if (GkNative* n = nat(bar)) n->setScrollRange(minimum, maximum);
}

void setScrollSteps(GkScrollBar& bar, int line, int page) {
    bar.setSteps(line, page);
    if (GkNative* n = nat(bar)) n->setScrollSteps(line, page);
}

void setScrollPosition(GkScrollBar& bar, int position) {
    if (GkNative* n = nat(bar)) {
        n->setScrollPosition(position);
        // Reads the position back after setting it, so the record holds what the bar actually took
        // and not merely what was asked for. Without a native bar the value is stored as given.
        bar.setPosition(n->scrollPosition());
    } else {
        bar.setPosition(position);
    }
}

void setViewScroll(GkWindow& view, GkScrollAxis axis, const ScrollState& s) {
    GkNative* n = nat(view);
    if (!n) return;
    // The range goes in before the position, since a bar that limits its position to its range
    // would judge it by the old one: 50 set while 0 to 10 still held would end as 10.
    n->setScrollRange(s.minimum, s.maximum, axis);
    n->setScrollSteps(s.line, s.page, axis);
    n->setScrollPosition(s.position, axis);
    n->showScrollBar(s.shown, axis);
}

ScrollState viewScroll(const GkWindow& view, GkScrollAxis axis) {
    // An unrealized view gives the defaults: line and page 1, the rest 0, and not shown.
    ScrollState s;
    if (GkNative* n = nat(view)) {
        s.minimum = n->scrollMinimum(axis);
        s.maximum = n->scrollMaximum(axis);
        s.page = n->scrollPage(axis);
        s.position = n->scrollPosition(axis);
        s.shown = n->scrollBarShown(axis);
    }
    return s;
}

void setViewScrollPosition(GkWindow& view, GkScrollAxis axis, int position) {
    if (GkNative* n = nat(view)) n->setScrollPosition(position, axis);
}

void showViewScrollBar(GkWindow& view, GkScrollAxis axis, bool shown) {
    if (GkNative* n = nat(view)) n->showScrollBar(shown, axis);
}

void onViewScroll(GkWindow& view, GkScrollAxis axis, std::function<void(int)> handler) {
    // Each axis holds one handler, and a new one replaces it. The handler is kept in the peer, so
    // one given before realize is dropped.
    if (GkWindowPeer* p = GkWindowPeer::of(view))
        (axis == GkScrollAxis::Vertical ? p->onVScroll : p->onHScroll) = std::move(handler);
}

}  // namespace gk
