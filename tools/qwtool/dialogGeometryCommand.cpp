// qwtool dialog-geometry: every dialog layout of a resource file made into
// windows on the display at hand (its fonts decide the sizes), and checked
// as a teacher would see it: every control inside its dialog, no two
// controls over one another unless the stored layout puts them so (a group
// box around its members), every caption whole in its box.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/GkLayout.h"
#include "platform/gui/GkLive.h"
#include "resources/GkRscArchiver.h"
#include "resources/GkWindow.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

int runDialogGeometry(const QWtoolArgs& args);
QWtoolCommand dialogGeometry{
    "dialog-geometry", "dialog-geometry FILE [NAME...]",
    "make every dialog layout of a resource file (or those named) into windows on this display and list the "
    "controls that leave their dialog, overlap or cut their captions",
    runDialogGeometry};

bool overlap(const GkRectangle& a, const GkRectangle& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string describe(const GkWindow& w, int index) {
    return w.hasName() ? "\"" + w.name() + "\"" : "control " + std::to_string(index + 1);
}

std::string rectText(const GkRectangle& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The faults of the controls inside one realised window (a dialog or a
// group box holding controls of its own), one line each, added to faults.
void addFaults(GkWindow& parent, const std::string& where, std::vector<std::string>& faults) {
    const int width = gk::clientWidth(parent), height = gk::clientHeight(parent);
    struct Placed {
        GkWindow* window;
        std::string name;
        GkRectangle stored, shown;
    };
    std::vector<Placed> controls;
    int index = 0;
    for (const auto& child : parent.children()) {
        GkWindow& c = *child;
        const int i = index++;
        if (c.hidden() || !gk::realized(c)) continue;
        const GkFrame& f = c.frame();
        const GkStoredFrame stored{f.kind(), f.x(), f.y(), f.width(), f.height()};
        controls.push_back({&c, where + describe(c, i), GkResolveFrame(stored, width, height), gk::frame(c)});
    }
    for (const Placed& p : controls) {
        const GkRectangle& r = p.shown;
        if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height)
            faults.push_back(p.name + " at " + rectText(r) + " leaves its window (" + std::to_string(width) + "x" +
                             std::to_string(height) + ")");
        if (!gk::captionFits(*p.window)) faults.push_back(p.name + " cuts its caption \"" + gk::text(*p.window) + "\"");
        if (!p.window->children().empty()) addFaults(*p.window, p.name + " / ", faults);
    }
    for (size_t a = 0; a < controls.size(); ++a)
        for (size_t b = a + 1; b < controls.size(); ++b)
            if (overlap(controls[a].shown, controls[b].shown) && !overlap(controls[a].stored, controls[b].stored))
                faults.push_back(controls[a].name + " at " + rectText(controls[a].shown) + " overlaps " +
                                 controls[b].name + " at " + rectText(controls[b].shown));
}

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
        std::vector<std::string> faults;
        addFaults(*dialog, "", faults);
        std::printf("%s: %s\n", name.c_str(), faults.empty() ? "good" : "FAILS");
        for (const std::string& f : faults) std::printf("  %s\n", f.c_str());
        if (!faults.empty()) ++failing;
    }
    ar.close();
    std::printf("%d of %zu dialogs fail\n", failing, names.size());
    return failing == 0 ? 0 : 1;
}

}  // namespace
