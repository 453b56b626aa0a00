// qwtool: the developers' inspection tool (not installed for users).
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "tools/qwtool/QWtoolCommand.h"

namespace {

// A local X display (":N" or "unix:N") is reachable when its socket is
// there; a remote one is taken as reachable.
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

// The tool's windows are never shown to a person: without a display it
// draws offscreen instead of stopping the window system from starting.
void chooseWindowPlatform() {
    if (std::getenv("QT_QPA_PLATFORM") != nullptr) return;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((wayland != nullptr && *wayland != '\0') || xDisplayReachable(std::getenv("DISPLAY"))) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

}  // namespace

int main(int argc, char** argv) {
    chooseWindowPlatform();
    return QWtoolRun(QWtoolArgs(argv + 1, argv + argc));
}
