/*
 * Runs the program's frame windows and the document windows inside them. A frame gets its native
 * window from the current realizer, and an MDI frame's client owns the document views in a list of
 * its own. The Qt area and sub-windows are looked up afresh through the native peers on each use,
 * so calls made without a native window do nothing or answer null or false. A document closes in
 * two steps: vetoesClose() may refuse, then the client takes the view off its list and deletes it.
 */
#include "platform/gui/GkAppView.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>

#include "platform/gui/GkLive.h"
#include "platform/gui/GkMenuBar_p.h"
#include "platform/gui/GkNative_p.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkWindowPeer_p.h"
#include "resources/GkMenus.h"
#include "resources/GkNamedCallback.h"
#include "resources/GkRealizer.h"

GK_DEFINE_CLASS(GkAppView, GkView)
GK_DEFINE_CLASS(GkMdiAppView, GkAppView)
GK_DEFINE_CLASS(GkStdMdiAppView, GkMdiAppView)
GK_DEFINE_CLASS(GkToolBar, GkView)
GK_DEFINE_CLASS(GkStatusBar, GkView)
GK_DEFINE_CLASS(GkMdiView, GkView)

namespace {
// Built during static initialization, these tie a class name and a method name to a member
// function. The four methods share one signature, ignore their argument and return true.
const GkNamedCallback gCloseApp("GkAppView", "closeApp", GkMember(&GkAppView::closeApp));
const GkNamedCallback gCascade("GkMdiAppView", "cascade", GkMember(&GkMdiAppView::cascade));
const GkNamedCallback gTile("GkMdiAppView", "tile", GkMember(&GkMdiAppView::tile));
const GkNamedCallback gArrange("GkMdiAppView", "arrange", GkMember(&GkMdiAppView::arrange));
}  // namespace

// ---- GkAppView ----

GkAppView::GkAppView() = default;

// The menu bar is dropped while menuBar_ still exists, since members are destroyed only after this
// body. The notifier is cleared only if this frame is the registered one, so the end of a second
// frame leaves the first in place.
GkAppView::~GkAppView() {
    qwgui::dropMenuBar(this);
    GkNotifier& n = GkNotifier::notifier();
    if (n.application() == this) n.setApplication(nullptr);
}

// The first frame created becomes the notifier's application; later ones do not replace it.
// Without a realizer the frame is registered but gets no window.
void GkAppView::createFrame() {
    gk::start();
    GkNotifier& n = GkNotifier::notifier();
    if (!n.application()) n.setApplication(this);
    if (GkRealizer* r = GkCurrentRealizer()) {
        r->createWindow(*this, nullptr);
        r->childrenCreated(*this);
    }
}

void GkAppView::setMenuBar(std::unique_ptr<GkMenu> menu) {
    // The old bar goes before the assignment below frees the menu it was shown from. A null menu
    // just removes the bar.
    qwgui::dropMenuBar(this);
    menuBar_ = std::move(menu);
    if (menuBar_) qwgui::showMenuBar(this, *menuBar_);
}

// Returns true even when the close was vetoed, so the result does not tell whether the program is
// ending.
bool GkAppView::closeApp(GkObject*) {
    if (GkWindowPeer* p = GkWindowPeer::of(*this))
        p->closeRequested();
    else if (!vetoesClose())
        GkNotifier::notifier().quit(0);
    return true;
}

bool GkAppView::closeRequested() {
    return false;
}

// ---- GkMdiClient ----

namespace {
QMdiArea* areaOf(GkMdiAppView& frame) {
    GkNative* n = gk::native(frame);
    return n ? n->impl()->mdi.data() : nullptr;
}
QMdiSubWindow* subOf(const GkMdiView& view) {
    GkNative* n = gk::native(view);
    return n ? qobject_cast<QMdiSubWindow*>(n->impl()->outer.data()) : nullptr;
}
}  // namespace

GkMdiClient::~GkMdiClient() {
    closeAll();
}

std::vector<GkMdiView*> GkMdiClient::children() const {
    std::vector<GkMdiView*> list;
    for (auto& v : children_) list.push_back(v.get());
    return list;
}

GkMdiView* GkMdiClient::activeChild() const {
    QMdiArea* a = areaOf(frame_);
    QMdiSubWindow* s = a ? a->activeSubWindow() : nullptr;
    // A view without a sub-window gives null from subOf, so s is tested first; otherwise such a
    // view would match when no window is active.
    for (auto& v : children_)
        if (s && subOf(*v) == s) return v.get();
    return nullptr;
}

bool GkMdiClient::vetoesClose() {
    // A window asked may close others: ask only those still here.
    for (GkMdiView* v : children()) {
        std::vector<GkMdiView*> now = children();
        if (std::find(now.begin(), now.end(), v) != now.end() && v->vetoesClose()) return true;
    }
    return false;
}

// Asks no view for its consent. The list is read anew on each turn, so views that go away or are
// added meanwhile are handled too.
void GkMdiClient::closeAll() {
    while (!children_.empty()) destroy(children_.back().get());
}

// Deletes the view, so the caller's pointer is dead after true; false means the view is not in
// this client's list and nothing was done.
bool GkMdiClient::destroy(GkMdiView* view) {
    auto it = std::find_if(children_.begin(), children_.end(), [view](auto& v) { return v.get() == view; });
    if (it == children_.end()) return false;
    // Out of the list before it goes: its last events may ask for the list.
    std::unique_ptr<GkMdiView> gone = std::move(*it);
    children_.erase(it);
    gone.reset();
    return true;
}

void GkMdiClient::cascade() {
    QMdiArea* a = areaOf(frame_);
    if (a == nullptr) return;
    // The area's own cascade sizes each window by its size hint, which a
    // document window does not give (it would shrink to its title bar):
    // each window is as large as the area allows with the title bars of
    // those under it showing above and left of it, and half the area at
    // least.  The topmost window goes last, furthest in.
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* s : a->subWindowList(QMdiArea::StackingOrder))
        if (!s->isHidden() && !s->isMinimized()) windows.push_back(s);
    if (windows.empty()) return;
    const QRect area = a->viewport()->rect();
    const int step = std::max(1, a->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front()));
    const int last = static_cast<int>(windows.size()) - 1;
    // For example, 4 windows with step 30 in a 1000 x 700 area: last * step is 90, so each is 910
    // x 610. With 30 windows the half-size limit takes over: 500 x 350.
    const QSize size(std::max(area.width() / 2, area.width() - last * step),
                     std::max(area.height() / 2, area.height() - last * step));
    // The 1 added keeps the modulus below from being 0 when a window fills the area, and lets the
    // last position touch the edge. In the 4-window example both are 91, giving offsets 0, 30, 60
    // and 90; with more windows the offsets wrap round, each axis on its own.
    const int roomX = area.width() - size.width() + 1, roomY = area.height() - size.height() + 1;
    for (int i = 0; i <= last; ++i) {
        QMdiSubWindow* s = windows[static_cast<size_t>(i)];
        if (s->isMaximized()) s->showNormal();
        s->setGeometry(QRect(QPoint(i * step % roomX, i * step % roomY), size));
    }
}

void GkMdiClient::tile() {
    if (QMdiArea* a = areaOf(frame_)) a->tileSubWindows();
}

void GkMdiClient::arrangeIcons() {
    // Minimized document windows line up along the client's bottom by themselves.
    if (QMdiArea* a = areaOf(frame_)) a->update();
}

// ---- GkMdiAppView ----

GkMdiAppView::GkMdiAppView() : client_(*this) {}

GkMdiAppView::~GkMdiAppView() {
    // The views hold a pointer to this frame, so they go while it is still whole; client_'s own
    // destructor then finds an empty list.
    client_.closeAll();
}

bool GkMdiAppView::cascade(GkObject*) {
    client_.cascade();
    return true;
}

bool GkMdiAppView::tile(GkObject*) {
    client_.tile();
    return true;
}

bool GkMdiAppView::arrange(GkObject*) {
    client_.arrangeIcons();
    return true;
}

bool GkMdiAppView::vetoesClose() {
    return client_.vetoesClose();
}

// ---- GkStdMdiAppView ----

GkStdMdiAppView::GkStdMdiAppView() = default;

// Place and style are set before createFrame() makes the window from them. The bars are added
// after the frame has reported its children created, so each is realized by itself. addChild takes
// ownership; toolBar_ and statusBar_ only point at the bars.
GkStdMdiAppView::GkStdMdiAppView(const GkFrame& place, int toolBarHeight, int statusBarHeight, uint16_t style) {
    frame() = place;
    setStyle(style);
    createFrame();
    auto tb = std::make_unique<GkToolBar>();
    tb->frame().set(0, 0, 0, toolBarHeight);
    toolBar_ = static_cast<GkToolBar*>(addChild(std::move(tb)));
    gk::realize(*toolBar_);
    auto sb = std::make_unique<GkStatusBar>();
    sb->frame().set(0, 0, 0, statusBarHeight);
    statusBar_ = static_cast<GkStatusBar*>(addChild(std::move(sb)));
    gk::realize(*statusBar_);
}

void GkStdMdiAppView::showToolBar(bool shown) {
    if (toolBar_) gk::show(*toolBar_, shown);
}

void GkStdMdiAppView::showStatusBar(bool shown) {
    if (statusBar_) gk::show(*statusBar_, shown);
}

// ---- GkMdiView ----

GkMdiView::GkMdiView() = default;

GkMdiView::GkMdiView(GkMdiAppView& frameWindow, const GkFrame& place, std::string_view title, uint16_t style)
    : frame_(&frameWindow) {
    frame() = place;
    setTitle(std::string(title));
    setStyle(style);
    gk::start();
    // While this constructor runs, overrides in a derived class are not yet in force, so virtual
    // calls made by the realizer reach GkMdiView's own versions at most.
    if (GkRealizer* r = GkCurrentRealizer()) {
        r->createWindow(*this, frame_);
        r->childrenCreated(*this);
    }
    if (GkNative* n = gk::native(*this)) {
        n->show(true);
        n->raise();
    }
}

GkMdiView::~GkMdiView() = default;

bool GkMdiView::close() {
    if (closing_) return true;
    if (vetoesClose()) return false;
    // Set before the destruction starts, so that a close() arriving during it returns at once
    // instead of asking and destroying again.
    closing_ = true;
    // On true this object has been deleted: no member may be touched after it, here or in the
    // caller. A view not in the client's list survives and only loses its peer.
    if (frame_ && frame_->mdiClient().destroy(this)) return true;
    setPeer(nullptr);
    return true;
}

void GkMdiView::activate() {
    if (GkNative* n = gk::native(*this)) n->raise();
}

bool GkMdiView::isActive() const {
    return frame_ && frame_->mdiClient().activeChild() == this;
}

bool GkMdiView::isMaximized() const {
    QMdiSubWindow* s = subOf(*this);
    return s && s->isMaximized();
}

bool GkMdiView::isMinimized() const {
    QMdiSubWindow* s = subOf(*this);
    return s && s->isMinimized();
}

void GkMdiView::restore() {
    if (QMdiSubWindow* s = subOf(*this)) s->showNormal();
}

bool GkMdiView::closeRequested() {
    return false;
}
