/*
 * Finds the resource file beside the running program, or at an override path, and opens archivers
 * on it. It also reads and writes the Quick Start record there and numbers the menus by their
 * places in the full bar.
 */
#include "resources/QWprogramResources.h"

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "resources/GkMenus.h"
#include "resources/GkRscArchiver.h"
#include "resources/GkValues.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

std::string gOverride;

}  // namespace

std::string QWprogramDirectory() {
    std::error_code ec;
    // The link names the running program's own file; when it cannot be read, the current directory
    // stands in.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return self.parent_path().string();
}

std::string QWresourceFilePath() {
    if (!gOverride.empty()) return gOverride;
    std::string dir = QWprogramDirectory();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir + "QW630.vrf";
}

void QWsetResourceFilePath(const std::string& path) {
    gOverride = path;
}

bool openResourceFile(GkRscArchiver& archiver, int mode) {
    if (mode == 0) mode = GkArchiver::kRead;
    return archiver.open(mode, QWresourceFilePath());
}

bool QWreadSkipQuickStart(GkRscArchiver& archiver) {
    auto s = gkCast<GkString>(
        archiver.getResource(std::string(QWgetString(kStrQWassistantVRFinfo)), &GkString::staticClass()));
    // The test for five characters comes first, so a short record is never indexed past its end.
    return s && s->text().size() >= 5 && s->text()[4] == 1;
}

bool QWwriteSkipQuickStart(bool skip) {
    GkRscArchiver ar;
    if (!openResourceFile(ar, GkArchiver::kReadWrite)) return false;
    std::string record = "ZQDB";
    record.push_back(skip ? 1 : 2);
    GkString s(record);
    bool ok = ar.putResource(std::string(QWgetString(kStrQWassistantVRFinfo)), &s);
    // close() stands first so that it runs even when putResource failed.
    return ar.close() && ok;
}

void QWnumberMainMenu(GkMenu& bar) {
    // Test and Selection are skipped, not closed up: Table keeps place 6 and numbers from 601.
    bar.numberByPlace({kMenuFile, kMenuEdit, kMenuChapter, kMenuQuestion, kMenuTable, kMenuWindow, kMenuHelp});
}

void QWnumberTestMenu(GkMenu& testMenu) {
    testMenu.numberByPlace({kMenuTest, kMenuSelection});
}
