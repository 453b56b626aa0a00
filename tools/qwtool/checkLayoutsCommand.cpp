// qwtool check-layouts: a resource file against the list of what the
// program looks up in it (named resources with their classes, and the
// controls each dialog layout must hold by name and class).
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "resources/GkButtons.h"
#include "resources/GkRscArchiver.h"
#include "resources/GkViews.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

// Checks a resource file against a list with one entry to a line. A resource entry is looked up by
// name and class; a control entry goes through a cache of dialog layouts and is then searched for
// by name inside its dialog. After the list, the layouts that were read are walked for the bitmaps
// their buttons name. Each problem is printed to standard error and counted, and the command
// succeeds only when the count is 0.
int runCheckLayouts(const QWtoolArgs& args);
QWtoolCommand checkLayouts{"check-layouts", "check-layouts FILE.vrf LIST",
                           "check that a resource file holds every resource and control the program looks up",
                           runCheckLayouts};

// Walks the whole tree of child windows, since a button may sit inside another control. Buttons
// with no face name are passed over, and a face used by two buttons is listed twice.
void collectFaces(const GkWindow& w, std::vector<std::string>& faces) {
    for (const auto& c : w.children()) {
        if (auto* b = gkCast<GkBitMapButton>(c.get()); b && !b->faceName().empty()) faces.push_back(b->faceName());
        collectFaces(*c, faces);
    }
}

int runCheckLayouts(const QWtoolArgs& args) {
    if (args.size() != 2) return QWtoolUsage(checkLayouts);
    std::ifstream in(args[1]);
    if (!in) return QWtoolFail(args[1] + ": cannot read");
    GkRscArchiver ar;
    if (!ar.open(GkArchiver::kRead, args[0])) return QWtoolFail(args[0] + ": cannot open as a resource file");

    std::map<std::string, std::unique_ptr<GkDialog>> layouts;
    auto layout = [&](const std::string& name) -> GkDialog* {
        auto it = layouts.find(name);
        if (it != layouts.end()) return it->second.get();
        auto d = std::make_unique<GkDialog>();
        // A failed read is kept as a null entry, so later lines that name the same layout get the
        // same answer without reading the file again.
        if (!ar.readResource(name, *d, &GkDialog::staticClass())) d.reset();
        return (layouts[name] = std::move(d)).get();
    };

    int problems = 0, checked = 0;
    auto problem = [&](int line, const std::string& what) {
        std::fprintf(stderr, "%s:%d: %s\n", args[1].c_str(), line, what.c_str());
        ++problems;
    };
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        // Everything from a # on is dropped. Lines left with no words are skipped and not counted
        // as checks.
        std::istringstream words(text.substr(0, text.find('#')));
        std::string kind, a, b, c;
        if (!(words >> kind)) continue;
        ++checked;
        // The words are read as part of the test, so a resource line with its class missing falls
        // through to the message that the line cannot be read.
        if (kind == "resource" && (words >> a >> b)) {
            const GkClass* cls = GkClass::find(b.c_str());
            if (!cls) {
                problem(lineNo, "unknown class " + b);
                continue;
            }
            std::unique_ptr<GkObject> o = ar.getResource(a, cls);
            if (!o) problem(lineNo, "no resource \"" + a + "\" of class " + b);
        } else if (kind == "control" && (words >> a >> b >> c)) {
            const GkClass* cls = GkClass::find(c.c_str());
            GkDialog* d = layout(a);
            // The layout is tested before the class, so a line with both wrong reports one
            // problem.
            if (!d) {
                problem(lineNo, "no dialog layout \"" + a + "\"");
            } else if (!cls) {
                problem(lineNo, "unknown class " + c);
            } else {
                GkWindow* w = d->findChildByName(b);
                if (!w) problem(lineNo, "layout \"" + a + "\" has no control \"" + b + "\"");
                else if (!w->isa(*cls))
                    problem(lineNo, "control \"" + b + "\" of \"" + a + "\" is a " + w->className() + ", not a " + c);
            }
        } else {
            problem(lineNo, "cannot read this line");
        }
    }
    // The faces that bitmap buttons load by name.
    for (const auto& [name, d] : layouts) {
        // A layout that could not be read was already reported for the line that asked for it.
        if (!d) continue;
        std::vector<std::string> faces;
        collectFaces(*d, faces);
        for (const std::string& f : faces) {
            std::unique_ptr<GkObject> o = ar.getResource(f, &GkBitMap::staticClass());
            if (!o) {
                std::fprintf(stderr, "layout \"%s\": no face bitmap \"%s\"\n", name.c_str(), f.c_str());
                ++problems;
            }
        }
    }
    if (problems) return QWtoolFail(std::to_string(problems) + " of " + std::to_string(checked) + " checks failed");
    std::printf("%d resources and controls present\n", checked);
    return 0;
}

}  // namespace
