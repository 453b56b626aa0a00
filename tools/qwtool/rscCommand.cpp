// qwtool rsc: the directory and the resources of a resource file.
#include <cstdio>
#include <memory>
#include <string>

#include "resources/GkRscArchiver.h"
#include "resources/QWrscText.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

int runRsc(const QWtoolArgs& args);
QWtoolCommand rsc{"rsc", "rsc list FILE | rsc dump FILE NAME [CLASS]",
                  "list a resource file's directory or print one resource as text", runRsc};

// Prints the failure itself, with the block file's status, so callers only need to return 1.
bool openFile(GkRscArchiver& ar, const std::string& path) {
    if (ar.open(GkArchiver::kRead, path)) return true;
    QWtoolFail(path + ": cannot open as a resource file (status " + std::to_string(ar.blockFile().status()) + ")");
    return false;
}

// Damaged entries do not stop the listing: every entry is printed, and the exit code is 1 if at
// least one length could not be found.
int list(const std::string& path) {
    GkRscArchiver ar;
    if (!openFile(ar, path)) return 1;
    GkBlockFile& f = ar.blockFile();
    std::printf("%6s %10s %8s  %-20s %s\n", "block", "time", "bytes", "class", "name");
    int bad = 0;
    for (const GkBlockFileDirItem& e : f.directory()) {
        uint64_t length = 0;
        // A length is all digits, so it can never be mistaken for the word tested below.
        std::string bytes = f.resourceLength(e, &length) ? std::to_string(length) : "damaged";
        if (bytes == "damaged") ++bad;
        std::printf("%6d %10u %8s  %-20s %s\n", e.firstBlock, e.timeStamp, bytes.c_str(), e.className.c_str(),
                    e.name.c_str());
    }
    std::printf("%zu resources, %d blocks, free chain at %d\n", f.directory().size(), f.blockCount(), f.freeHead());
    return bad ? 1 : 0;
}

int dump(const std::string& path, const std::string& name, const std::string& className) {
    GkRscArchiver ar;
    ar.setKeepStoredForm(true);
    if (!openFile(ar, path)) return 1;
    const GkClass* cls = nullptr;
    // The lookup runs only when a class was named; otherwise cls stays null and the resource is
    // sought by name alone.
    if (!className.empty() && !(cls = GkClass::find(className.c_str())))
        return QWtoolFail("unknown class " + className);
    std::string stored;
    // Takes the class of the first matching entry before reading, so that a class this tool does
    // not know gets its own message instead of a general read error.
    for (const GkBlockFileDirItem& e : ar.blockFile().directory())
        if (e.name == name && (className.empty() || e.className == className)) {
            stored = e.className;
            break;
        }
    if (!cls && !stored.empty() && !GkClass::find(stored.c_str()))
        return QWtoolFail("\"" + name + "\" is of class " + stored + ", which this tool does not know");
    std::unique_ptr<GkObject> o = ar.getResource(name, cls);
    if (!o) {
        // `stored` is empty when the name exists only under a class other than the one asked for.
        // The second pass compares names alone, so that case is reported as "cannot be read" and
        // not as "no resource".
        bool listed = !stored.empty();
        for (const GkBlockFileDirItem& e : ar.blockFile().directory()) listed = listed || e.name == name;
        return QWtoolFail(listed
                              ? "\"" + name + "\" cannot be read (archive error " + std::to_string(ar.errorCode()) + ")"
                              : "no resource \"" + name + "\" in " + path);
    }
    std::fputs(QWrscToText(name, *o).c_str(), stdout);
    return 0;
}

int runRsc(const QWtoolArgs& args) {
    if (args.size() == 2 && args[0] == "list") return list(args[1]);
    // A missing CLASS becomes an empty string, which dump takes as any class.
    if ((args.size() == 3 || args.size() == 4) && args[0] == "dump")
        return dump(args[1], args[2], args.size() == 4 ? args[3] : "");
    return QWtoolUsage(rsc);
}

}  // namespace
