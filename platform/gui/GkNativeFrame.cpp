// The frame window (the main window with its MDI client area, tool bar and
// status bar) and the MDI children inside it.
#include <QCloseEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include <algorithm>

#include "platform/gui/GkNativeParts_p.h"
#include "platform/gui/GkQt_p.h"

namespace qwgui {
namespace {

// Control+Tab belongs to the child window that has the focus (an editor
// moves to its next field with it): the client area does not take it to
// step through its windows.
class MdiArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    bool eventFilter(QObject* object, QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(e);
            if ((key->modifiers() & Qt::ControlModifier) != 0 &&
                (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab))
                return false;
        }
        return QMdiArea::eventFilter(object, e);
    }
};

// Keys a control leaves alone travel up to its top-level window.
// Keys a control leaves alone travel up to its top-level window.
class FrameClient : public QWidget {
public:
    FrameClient(GkNative* p, QWidget* parent) : QWidget(parent), peer(p) {}
    GkNative* peer;
    QMdiArea* area = nullptr;
    void layoutStrips() {
        GkNative::Impl* d = peer->impl();
        int top = 0, bottom = height();
        // Shown or not, the frame lays its strips out as they will stand.
        if (d->toolBar && d->toolBar->isVisibleTo(this)) {
            d->toolBar->setGeometry(0, 0, width(), d->toolBar->height());
            top = d->toolBar->height();
        }
        if (d->statusBar && d->statusBar->isVisibleTo(this)) {
            bottom -= d->statusBar->height();
            d->statusBar->setGeometry(0, bottom, width(), d->statusBar->height());
        }
        if (area) area->setGeometry(0, top, width(), std::max(0, bottom - top));
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        layoutStrips();
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::ChildAdded) layoutStrips();
        return QWidget::event(e);
    }
};

class FrameWindow : public QMainWindow {
public:
    explicit FrameWindow(GkNative* p) : peer(p) {}
    GkNative* peer;

protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        deliver(peer, this, [](GkWindowEvents& s) { return s.closeRequested(); });
    }
    void changeEvent(QEvent* e) override {
        QMainWindow::changeEvent(e);
        if (e->type() == QEvent::ActivationChange) {
            bool active = isActiveWindow();
            deliver(peer, this, [&](GkWindowEvents& s) { return active ? s.activated() : s.deactivated(); });
        }
    }
    void resizeEvent(QResizeEvent* e) override {
        QMainWindow::resizeEvent(e);
        deliver(peer, this, [](GkWindowEvents& s) { return s.resized(); });
    }
};

class MdiSub : public QMdiSubWindow {
public:
    explicit MdiSub(GkNative* p) : peer(p) { setAttribute(Qt::WA_DeleteOnClose, false); }
    GkNative* peer;

    // Asked each time, so a window may compute it from its own state.
    QSize minimumSizeHint() const override {
        int w = 0, h = 0;
        if (nativeOf(this) == peer && peer->sink() && peer->sink()->getMinSize(w, h)) return QSize(w, h);
        return QMdiSubWindow::minimumSizeHint();
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        deliver(peer, this, [](GkWindowEvents& s) { return s.closeRequested(); });
    }
    // A press acts on the title bar button (or border) under it: the window
    // knows what is under the pointer only from its last move, which a
    // window opened in between (the question its close box asked) made it
    // forget; a pointer that has not moved since sends none.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            QMouseEvent arrived(QEvent::MouseMove, e->position(), e->scenePosition(), e->globalPosition(), Qt::NoButton,
                                Qt::NoButton, e->modifiers(), e->pointingDevice());
            QMdiSubWindow::mouseMoveEvent(&arrived);
        }
        QMdiSubWindow::mousePressEvent(e);
    }
};

}  // namespace

void layOutFrameStrips(QWidget* frameClient) {
    if (auto* fc = dynamic_cast<FrameClient*>(frameClient)) fc->layoutStrips();
}

bool layOutFrameStripsLater(QWidget* frameClient) {
    auto* fc = dynamic_cast<FrameClient*>(frameClient);
    if (fc)
        QMetaObject::invokeMethod(
            fc, [fc] { fc->layoutStrips(); }, Qt::QueuedConnection);
    return fc != nullptr;
}

// Before the frame is first shown nothing has been laid out: the frame's
// layout runs now and the area is what its viewport will be (windows placed
// while a bank opens from the command line need it).
QSize mdiClientSize(GkNative::Impl& d) {
    QWidget* outer = d.outer;
    if (outer == nullptr || outer->isVisible()) return d.mdi->viewport()->size();
    if (QLayout* layout = outer->layout()) layout->activate();
    layOutFrameStrips(d.client.data());
    return d.mdi->contentsRect().size();
}

void makeFrameWindow(const NativeMaking& m) {
    GkNative* p = m.peer;
    GkNative::Impl* d = m.d;
    if (m.kind == GkNativeKind::Frame) {
        auto* w = new FrameWindow(p);
        auto* c = new FrameClient(p, w);
        c->area = new MdiArea(c);
        c->area->setBackground(QColor(128, 128, 128));
        QObject::connect(c->area, &QMdiArea::subWindowActivated, c, [c](QMdiSubWindow* active) {
            for (QMdiSubWindow* s : c->area->subWindowList()) {
                GkNative* sp = nativeOf(s);
                if (sp == nullptr) continue;
                bool on = s == active;
                deliver(sp, s, [on](GkWindowEvents& k) { return on ? k.activated() : k.deactivated(); });
            }
        });
        w->setCentralWidget(c);
        w->setWindowTitle(m.title);
        setMainWindow(w);
        d->outer = w;
        d->client = c;
        d->mdi = c->area;
        return;
    }
    auto* sub = new MdiSub(p);
    QWidget* c = newCanvas(p, nullptr, {});
    sub->setWidget(c);
    sub->setWindowTitle(m.title);
    if (m.parent && m.parent->mdi) m.parent->mdi->addSubWindow(sub);
    d->outer = sub;
    d->client = c;
}

}  // namespace qwgui
