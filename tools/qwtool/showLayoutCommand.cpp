// qwtool show-layout: a dialog layout (or a menu) of a resource file, made
// into windows as the program makes them and saved as a picture, so a
// person can look at it without running the program.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gui/GkAppView.h"
#include "platform/gui/GkLive.h"
#include "resources/GkMenus.h"
#include "resources/GkRscArchiver.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

int runShowLayout(const QWtoolArgs& args);
QWtoolCommand showLayout{"show-layout", "show-layout FILE NAME OUT.png",
                         "draw a dialog layout or menu bar of a resource file as a PNG picture", runShowLayout};

int runShowLayout(const QWtoolArgs& args) {
    if (args.size() != 3) return QWtoolUsage(showLayout);
    const std::string& path = args[0];
    const std::string& name = args[1];
    const std::string& out = args[2];
    // Nothing appears on screen: the windows are drawn off screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gk::start();
    GkRscArchiver ar;
    if (!ar.open(GkArchiver::kRead, path))
        return QWtoolFail(path + ": cannot open as a resource file (status " + std::to_string(ar.blockFile().status()) +
                          ")");
    bool listed = false;
    for (const GkBlockFileDirItem& e : ar.blockFile().directory()) listed = listed || e.name == name;
    if (!listed) return QWtoolFail("no resource \"" + name + "\" in " + path);
    std::unique_ptr<GkObject> object = ar.getResource(name, nullptr, nullptr, GkRealize::kYes);
    ar.close();
    if (!object) return QWtoolFail("\"" + name + "\" cannot be read");
    bool saved = false;
    if (auto* window = gkCast<GkWindow>(object.get())) {
        saved = gk::saveScreenshot(*window, out);
    } else if (gkCast<GkMenu>(object.get())) {
        // A menu shows as the menu bar of an empty frame.
        GkStdMdiAppView frame(GkFrame(0, 0, 640, 120), 0, 0, 0);
        gk::setText(frame, name);
        frame.setMenuBar(std::unique_ptr<GkMenu>(static_cast<GkMenu*>(object.release())));
        saved = gk::saveScreenshot(frame, out);
    } else {
        return QWtoolFail("\"" + name + "\" is a " + object->className() + ", not a window or a menu");
    }
    if (!saved) return QWtoolFail("cannot write " + out);
    return 0;
}

}  // namespace
