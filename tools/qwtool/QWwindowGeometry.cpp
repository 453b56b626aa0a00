/*
 * Compares the live frames of a window's shown controls with the window's client area and with one
 * another, and collects one text line per fault. The walk gathers the controls of one level first,
 * then checks bounds and captions, then pairs. Group boxes are entered recursively with a longer
 * name prefix and the same fault vector, so their members' faults come before the overlaps of the
 * level above.
 */
#include "tools/qwtool/QWwindowGeometry.h"

#include "platform/gui/GkLayout.h"
#include "platform/gui/GkLive.h"
#include "resources/GkGroups.h"
#include "resources/GkWindow.h"

namespace {

// Strict comparisons let neighbours share an edge: one ending at 50 and one starting at 50 do not
// overlap.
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

// The faults of the controls inside one window (a dialog, a view or a group
// box holding controls of its own), added to faults.
void addFaults(GkWindow& parent, const std::string& where, QWgeometryOverlaps overlaps,
               std::vector<std::string>& faults) {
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
        // Counted before the skip below, so an unnamed control keeps its number when an earlier
        // sibling is hidden.
        const int i = index++;
        // A hidden group box drops out here together with its members.
        if (c.hidden() || !gk::realized(c)) continue;
        const GkFrame& f = c.frame();
        const GkStoredFrame stored{f.kind(), f.x(), f.y(), f.width(), f.height()};
        controls.push_back({&c, where + describe(c, i), GkResolveFrame(stored, width, height), gk::frame(c)});
    }
    for (const Placed& p : controls) {
        const GkRectangle& r = p.shown;
        // Touching the border is allowed: in a width of 200, a right edge of 200 passes and 201 is
        // a fault.
        if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height)
            faults.push_back(p.name + " at " + rectText(r) + " leaves its window (" + std::to_string(width) + "x" +
                             std::to_string(height) + ")");
        if (!gk::captionFits(*p.window)) faults.push_back(p.name + " cuts its caption \"" + gk::text(*p.window) + "\"");
        // A group box holds controls of its own; a view's children are its own business.
        if (gkCast<GkGroup>(p.window) != nullptr) addFaults(*p.window, p.name + " / ", overlaps, faults);
    }
    // Starting b after a takes each pair once and never pairs a control with itself.
    for (size_t a = 0; a < controls.size(); ++a)
        for (size_t b = a + 1; b < controls.size(); ++b) {
            if (!overlap(controls[a].shown, controls[b].shown)) continue;
            // Only an overlap present in both frames is excused; one that arises in the shown
            // frames alone is still reported.
            if (overlaps == QWgeometryOverlaps::AsStored && overlap(controls[a].stored, controls[b].stored)) continue;
            faults.push_back(controls[a].name + " at " + rectText(controls[a].shown) + " overlaps " +
                             controls[b].name + " at " + rectText(controls[b].shown));
        }
}

}  // namespace

std::vector<std::string> QWgeometryFaults(GkWindow& window, QWgeometryOverlaps overlaps) {
    std::vector<std::string> faults;
    addFaults(window, "", overlaps, faults);
    return faults;
}

std::vector<std::string> QWgeometryLines(GkWindow& window) {
    // None is the strict mode, so even overlaps in the stored layout are listed.
    const std::vector<std::string> faults = QWgeometryFaults(window, QWgeometryOverlaps::None);
    if (faults.empty()) return {"geometry good"};
    std::vector<std::string> lines{"geometry " + std::to_string(faults.size()) + " faults"};
    for (const std::string& f : faults) lines.push_back("  " + f);
    return lines;
}
