#include "platform/gui/GkNotifier.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>

#include <algorithm>
#include <vector>

#include "platform/draw/QWdrawQt.h"
#include "platform/gui/GkAlert.h"
#include "platform/gui/GkAppView.h"
#include "platform/gui/GkQt_p.h"
#include "platform/gui/GkWindowPeer_p.h"
#include "system/QWsysLifetime.h"

struct GkNotifierAccess {
    // One running loop: the main loop (window null) or a modal one.
    struct Loop {
        GkWindow* window = nullptr;
        QEventLoop* loop = nullptr;
        bool done = false;
    };
    static std::vector<Loop*>& loops() {
        static std::vector<Loop*> list;
        return list;
    }
    static void endAll() {
        for (Loop* l : loops()) {
            l->done = true;
            if (l->loop) l->loop->quit();
        }
    }
};

using Loop = GkNotifierAccess::Loop;

GkNotifier& GkNotifier::notifier() {
    static GkNotifier& one = qwsys::makeForProcess<GkNotifier>();
    qwgui::ensureApplication();
    return one;
}

void GkNotifier::startup(int argc, char** argv) {
    static std::vector<std::string> kept;
    static std::vector<char*> args;
    static int count = 0;
    if (QApplication::instance() == nullptr) {
        kept.assign(argv, argv + argc);
        args.clear();
        for (auto& s : kept) args.push_back(s.data());
        args.push_back(nullptr);
        count = argc;
        // The program's windows are for a screen: without one, Qt says so.
        qwdraw::qt::prepareApplication(qwdraw::qt::NoDisplay::LeaveToQt);
        qwsys::makeForProcess<QApplication>(count, args.data());  // reachable through qApp
    }
    notifier();
    // The program's messages become real boxes.
    GkAlert::install();
}

int GkNotifier::run() {
    if (!quitPosted_) {
        Loop entry;
        QEventLoop loop;
        entry.loop = &loop;
        GkNotifierAccess::loops().push_back(&entry);
        loop.exec();
        auto& v = GkNotifierAccess::loops();
        v.erase(std::remove(v.begin(), v.end(), &entry), v.end());
    }
    quitPosted_ = false;
    rethrowPending();
    return quitCode_;
}

void GkNotifier::quit(int code) {
    quitPosted_ = true;
    quitCode_ = code;
    GkNotifierAccess::endAll();
}

void GkNotifier::runModal(GkWindow* window) {
    Loop entry;
    entry.window = window;
    GkNotifierAccess::loops().push_back(&entry);
    QWidget* w = qwgui::widgetOf(window);
    // The window the modal one came over takes the input back afterwards, as
    // the system gives it back when a dialog closes (the offscreen platform
    // leaves no window active, and a window that is not active takes no
    // keyboard focus).
    QPointer<QWidget> before = QApplication::activeWindow();
    // None, or one just closed, is active while that window hands the input
    // back: the modal window still running, else the frame, is the one this
    // came over.
    if (before && !before->isVisible()) before = nullptr;
    if (!before) {
        for (auto it = GkNotifierAccess::loops().rbegin(); !before && it != GkNotifierAccess::loops().rend(); ++it)
            if (*it != &entry && !(*it)->done) before = qwgui::widgetOf((*it)->window);
        if (!before && application_ != nullptr) before = qwgui::widgetOf(application_);
    }
    if (w) {
        w->show();
        w->raise();
        w->activateWindow();
        qwgui::pushInputOwner(w);
    }
    if (hook_) {
        ModalHook hook = hook_;  // the hook may replace itself
        guard([&] { hook(window); });
    }
    if (!entry.done && !quitPosted_ && !pending_) {
        QEventLoop loop;
        entry.loop = &loop;
        loop.exec();
    }
    auto& v = GkNotifierAccess::loops();
    v.erase(std::remove(v.begin(), v.end(), &entry), v.end());
    if (w) qwgui::popInputOwner(w);
    if (before && before != w && before->isVisible()) before->activateWindow();
    rethrowPending();
}

void GkNotifier::endModal(GkWindow* window) {
    auto& v = GkNotifierAccess::loops();
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
        Loop* l = *it;
        if (l->window == window && window != nullptr && !l->done) {
            l->done = true;
            if (l->loop) l->loop->quit();
            return;
        }
    }
}

bool GkNotifier::inModal(const GkWindow* window) const {
    for (Loop* l : GkNotifierAccess::loops())
        if (l->window == window && window != nullptr && !l->done) return true;
    return false;
}

int GkNotifier::modalDepth() const {
    int n = 0;
    for (Loop* l : GkNotifierAccess::loops())
        if (l->window != nullptr) ++n;
    return n;
}

void GkNotifier::dispatchPending() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    rethrowPending();
}

void GkNotifier::setModalPopup(GkWindow* window) {
    if (modalPopup_ == window) return;
    if (QWidget* old = qwgui::widgetOf(modalPopup_)) qwgui::popInputOwner(old);
    modalPopup_ = window;
    if (QWidget* w = qwgui::widgetOf(window)) qwgui::pushInputOwner(w);
    if (window != nullptr && popupHook_) {
        PopupHook hook = popupHook_;  // the hook may replace itself
        guard([&] { hook(window); });
    }
}

std::vector<GkWindow*> GkNotifier::topLevelWindows() const {
    return qwgui::topLevelList();
}

GkNotifier::ModalHook GkNotifier::setModalHook(ModalHook hook) {
    ModalHook old = std::move(hook_);
    hook_ = std::move(hook);
    return old;
}

GkNotifier::PopupHook GkNotifier::setPopupHook(PopupHook hook) {
    PopupHook old = std::move(popupHook_);
    popupHook_ = std::move(hook);
    return old;
}

GkNotifier::HandlerFrame GkNotifier::setHandlerFrame(HandlerFrame frame) {
    HandlerFrame old = std::move(frame_);
    frame_ = std::move(frame);
    return old;
}

bool GkNotifier::guard(const std::function<void()>& handler, const GkHandlerCall& call) {
    try {
        // A copy: the handler may replace the frame while it runs.
        if (HandlerFrame frame = frame_)
            frame(handler, call);
        else
            handler();
        return true;
    } catch (...) {
        if (!pending_) pending_ = std::current_exception();
        GkNotifierAccess::endAll();
        return false;
    }
}

void GkNotifier::post(std::function<void()> handler) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handler = std::move(handler)] { GkNotifier::notifier().guard(handler); },
        Qt::QueuedConnection);
}

void GkNotifier::rethrowPending() {
    if (!pending_) return;
    std::exception_ptr e = pending_;
    pending_ = nullptr;
    std::rethrow_exception(e);
}
