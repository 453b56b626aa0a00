#include "platform/draw/QWdrawQt.h"

#include <QGuiApplication>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/draw/QWdrawInternal.h"
#include "platform/draw/QWdrawRealFont.h"
#include "system/QWsysInfo.h"
#include "system/QWsysLifetime.h"

// fontconfig, which Qt asks once for font settings, keeps its parsed
// configuration for the life of the process, and so does the message bus
// library that Qt's X platform starts; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

namespace qwdraw {

namespace qt {

namespace {
void (*applicationMaker)() = nullptr;
}  // namespace

void setApplicationMaker(void (*maker)()) { applicationMaker = maker; }

namespace {

QtMessageHandler earlierHandler = nullptr;

bool set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// Qt takes a runtime folder of its own when the session names none; that is
// no fault of the user's, so the notice is not passed on.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (earlierHandler != nullptr)
        earlierHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// A local X display (":N" or "unix:N") is there when its socket is; a
// remote one is taken as there.
bool xDisplayReachable(const char* display) {
    if (display == nullptr || *display == '\0') return false;
    std::string d(display);
    if (d.rfind("unix:", 0) == 0) d.erase(0, 4);
    if (d.empty() || d[0] != ':') return true;
    const size_t dot = d.find('.');
    const std::string number = d.substr(1, dot == std::string::npos ? std::string::npos : dot - 1);
    struct stat info {};
    return stat(("/tmp/.X11-unix/X" + number).c_str(), &info) == 0;
}

}  // namespace

bool displayReachable() { return set("WAYLAND_DISPLAY") || xDisplayReachable(std::getenv("DISPLAY")); }

void prepareApplication(NoDisplay noDisplay) {
    static bool installed = false;
    if (!installed) {
        installed = true;
        earlierHandler = qInstallMessageHandler(quietHandler);
    }
    if (noDisplay == NoDisplay::Offscreen && !set("QT_QPA_PLATFORM") && !displayReachable())
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void ensureApplication() {
    if (QCoreApplication::instance()) return;
    if (applicationMaker != nullptr) {
        applicationMaker();
        return;
    }
    // Without a display of its own the layer draws offscreen.
    static int argc = 1;
    static char name[] = "quizwright";
    static char platformOption[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platformOption, offscreen, nullptr};
    prepareApplication(NoDisplay::Offscreen);
    if (!std::getenv("QT_QPA_PLATFORM")) argc = 3;
    // Never deleted: it must outlive every object that still holds fonts.
    qwsys::makeForProcess<QGuiApplication>(argc, argv);
}

}  // namespace qt

namespace detail {

void ensureApplication() { qt::ensureApplication(); }

}  // namespace detail

}  // namespace qwdraw
