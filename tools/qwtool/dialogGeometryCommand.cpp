// qwtool dialog-geometry: every dialog layout of a resource file made into
// windows on the display at hand (its fonts decide the sizes), and checked
// as a teacher would see it: every control inside its dialog, no two
// controls over one another unless the stored layout puts them so (a group
// box around its members), every caption whole in its box.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/GkLive.h"
#include "resources/GkRscArchiver.h"
#include "resources/GkWindow.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/QWwindowGeometry.h"

namespace {

int runDialogGeometry(const QWtoolArgs& args);
QWtoolCommand dialogGeometry{
    "dialog-geometry", "dialog-geometry FILE [NAME...]",
    "make every dialog layout of a resource file (or those named) into windows on this display and list the "
    "controls that leave their dialog, overlap or cut their captions",
    runDialogGeometry};

int runDialogGeometry(const QWtoolArgs& args) {
    if (args.empty()) return QWtoolUsage(dialogGeometry);
    const std::string& path = args[0];
    gk::start();
    GkRscArchiver ar;
    if (!ar.open(GkArchiver::kRead, path))
        return QWtoolFail(path + ": cannot open as a resource file (status " + std::to_string(ar.blockFile().status()) +
                          ")");
    std::vector<std::string> names(args.begin() + 1, args.end());
    if (names.empty())
        for (const GkBlockFileDirItem& e : ar.blockFile().directory())
            if (e.className == "GkDialog") names.push_back(e.name);
    int failing = 0;
    for (const std::string& name : names) {
        std::unique_ptr<GkObject> object = ar.getResource(name, nullptr, nullptr, GkRealize::kYes);
        auto* dialog = gkCast<GkWindow>(object.get());
        if (dialog == nullptr) {
            std::printf("%s: cannot be read as a dialog\n", name.c_str());
            ++failing;
            continue;
        }
        const std::vector<std::string> faults = QWgeometryFaults(*dialog, QWgeometryOverlaps::AsStored);
        std::printf("%s: %s\n", name.c_str(), faults.empty() ? "good" : "FAILS");
        for (const std::string& f : faults) std::printf("  %s\n", f.c_str());
        if (!faults.empty()) ++failing;
    }
    ar.close();
    std::printf("%d of %zu dialogs fail\n", failing, names.size());
    return failing == 0 ? 0 : 1;
}

}  // namespace
