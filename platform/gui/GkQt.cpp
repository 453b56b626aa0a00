#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QStyleFactory>

#include <algorithm>

#include <unordered_map>
#include <vector>

#include "platform/gui/GkQt_p.h"
#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawFont.h"
#include "platform/draw/QWdrawQt.h"
#include "platform/gui/GkFont.h"
#include "system/QWsysInfo.h"
#include "system/QWsysText.h"
#include "system/QWsysLifetime.h"

namespace qwgui {
namespace {

std::unordered_map<const GkWindow*, QPointer<QWidget>>& widgets() {
    static std::unordered_map<const GkWindow*, QPointer<QWidget>> map;
    return map;
}

std::unordered_map<const QWidget*, GkWindow*>& windows() {
    static std::unordered_map<const QWidget*, GkWindow*> map;
    return map;
}

std::vector<QPointer<QWidget>>& owners() {
    static std::vector<QPointer<QWidget>> list;
    return list;
}

bool isInput(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

// True when the widget lies inside the owner's window or in a window opened
// from it (a combo box's list, a menu, a box the owner shows).
bool reaches(QWidget* w, QWidget* owner) {
    QWidget* ownerWindow = owner->window();
    for (QWidget* win = w->window(); win; win = win->parentWidget() ? win->parentWidget()->window() : nullptr)
        if (win == ownerWindow) return true;
    return false;
}

// The window that takes the input now, or null when all windows do.
QWidget* inputOwnerWindow() {
    auto& list = owners();
    while (!list.empty() && list.back().isNull()) list.pop_back();
    return list.empty() ? nullptr : list.back()->window();
}

class InputGate : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* target, QEvent* event) override {
        if (!target->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(target);
        // A window beneath a modal one that the window manager activated (a
        // click on it) hands the activation back to the modal window at
        // once, as the system does: the keys go on reaching it.
        if (event->type() == QEvent::WindowActivate && w->isWindow() && !inputAllowed(w)) {
            if (QPointer<QWidget> owner = inputOwnerWindow())
                QMetaObject::invokeMethod(
                    owner,
                    [owner] {
                        if (!owner || !owner->isVisible() || owner->isActiveWindow()) return;
                        owner->raise();
                        owner->activateWindow();
                    },
                    Qt::QueuedConnection);
            return false;
        }
        if (!isInput(event->type())) return false;
        if (inputAllowed(w)) return false;
        if (event->type() == QEvent::Close) event->ignore();
        return true;
    }
};

}  // namespace

// Registered before main: drawing that comes first makes this application too.
[[maybe_unused]] const bool makerRegistered = [] {
    qwdraw::qt::setApplicationMaker(&ensureApplication);
    return true;
}();

void ensureApplication() {
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "quizwright";
        static char* argv[] = {name, nullptr};
        // Tools and tests have no windows to show: without a display they draw offscreen.
        qwdraw::qt::prepareApplication(qwdraw::qt::NoDisplay::Offscreen);
        qwsys::makeForProcess<QApplication>(argc, argv);  // reachable through qApp
    }
    static bool configured = false;
    if (configured) return;
    configured = true;
    auto* app = qobject_cast<QApplication*>(QApplication::instance());
    if (app == nullptr) return;
    // The program decides when it ends; closing its last window does not.
    app->setQuitOnLastWindowClosed(false);
    if (QStyle* style = QStyleFactory::create("Fusion")) app->setStyle(style);
    app->installEventFilter(new InputGate(app));
    // Windows' dialog font, at 96 dots per inch like every layout.
    app->setFont(qtFont(GkFont("MS Sans Serif", 8)));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        qwdraw::setDisplaySize(screen->geometry().width(), screen->geometry().height());
}

QFont qtFont(const GkFont& font) {
    qwdraw::LogFont lf;
    qwdraw::setFaceName(lf, font.faceName());
    lf.weight = font.bold() ? qwdraw::kWeightBold : qwdraw::kWeightNormal;
    // The face the drawing layer draws with, so windows and ports agree.
    QFont q(toQt(qwdraw::resolvedFaceName(lf)));
    q.setPixelSize(std::max(1, qwsys::mulDiv(font.pointSize() > 0 ? font.pointSize() : 8, 96, 72)));
    q.setBold(font.bold());
    q.setItalic(font.italic());
    q.setUnderline(font.underline());
    q.setStrikeOut(font.strikeOut());
    return q;
}

QString toQt(std::string_view ansi) {
    // Windows-1252 is Latin-1 but for the bytes 0x80-0x9F: text without
    // them (nearly all) goes over directly.
    const bool latin1 = std::none_of(ansi.begin(), ansi.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x80 && b < 0xA0;
    });
    if (latin1) return QString::fromLatin1(ansi.data(), static_cast<qsizetype>(ansi.size()));
    // A file name in the text (path text) shows as the system names it.
    return QString::fromStdString(qwsys::textToUtf8(ansi));
}

std::string fromQt(const QString& text) {
    return qwsys::utf8ToAnsi(text.toStdString());
}

QString pathToQt(std::string_view path) {
    return QString::fromStdString(std::string(path));
}

std::string pathFromQt(const QString& path) {
    return path.toStdString();
}

void bindWidget(const GkWindow* window, QWidget* widget) {
    if (window == nullptr) return;
    unbindWidget(window);
    widgets()[window] = widget;
    if (widget) windows()[widget] = const_cast<GkWindow*>(window);
}

void unbindWidget(const GkWindow* window) {
    auto it = widgets().find(window);
    if (it == widgets().end()) return;
    for (auto w = windows().begin(); w != windows().end();) w = w->second == window ? windows().erase(w) : std::next(w);
    widgets().erase(it);
}

QWidget* widgetOf(const GkWindow* window) {
    if (window == nullptr) return nullptr;
    auto it = widgets().find(window);
    return it == widgets().end() ? nullptr : it->second.data();
}

GkWindow* windowOf(const QWidget* widget) {
    auto it = windows().find(widget);
    return it == windows().end() ? nullptr : it->second;
}

namespace {
QPointer<QWidget>& mainWindowHolder() {
    static QPointer<QWidget> frame;
    return frame;
}
}  // namespace

void setMainWindow(QWidget* frame) { mainWindowHolder() = frame; }

QWidget* mainWindow() { return mainWindowHolder().data(); }

QWidget* boxOwner() {
    auto& list = owners();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (!it->isNull() && (*it)->window()->isVisible()) return (*it)->window();
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return mainWindow();
}

QWidget* boxOwnerOver(QWidget* asked) {
    if (asked == nullptr || !inputAllowed(asked)) return boxOwner();
    return asked;
}

bool inputAllowed(QWidget* w) {
    auto& list = owners();
    while (!list.empty() && list.back().isNull()) list.pop_back();
    if (list.empty()) return true;
    QWidget* owner = list.back();
    if (reaches(w, owner)) return true;
    // Boxes and choosers of the window system run modal loops of their own.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && reaches(w, modal)) return true;
    if (QWidget* popup = QApplication::activePopupWidget(); popup && reaches(w, popup)) return true;
    return false;
}

void pushInputOwner(QWidget* owner) {
    if (owner) owners().push_back(owner);
}

void popInputOwner(QWidget* owner) {
    auto& list = owners();
    for (auto it = list.end(); it != list.begin();) {
        --it;
        if (it->data() == owner) {
            list.erase(it);
            return;
        }
    }
}

}  // namespace qwgui

#if defined(__SANITIZE_ADDRESS__)
// The font configuration library keeps a block for the life of the process,
// which the leak checker would report at every exit of a program with windows;
// so does the message bus library the X platform starts.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif
