// The dialog layouts, menus and pictures the build compiles are written by
// the scripts in resources/layouts/: written again, every file is the one
// checked in, byte for byte, so the two never drift apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/QWtestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Script {
    const char* path;               // from the source folder
    std::vector<const char*> outs;  // the folders it writes, in its argument order
    size_t atLeast;                 // files it writes
};

std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) names.insert(e.path().filename().string());
    return names;
}

}  // namespace

TEST(LayoutSources, TheScriptsWriteExactlyTheFilesCheckedIn) {
    const std::string source = QW_SOURCE_DIR;
    const std::vector<Script> scripts = {
        {"resources/layouts/design/makeLayouts.py", {"resources/layouts"}, 30},
        {"resources/layouts/design/makeMenus.py", {"resources/layouts"}, 2},
        {"resources/layouts/art/drawBitmaps.py", {"resources/layouts", "app/art"}, 20},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.path);
        std::vector<qwtest::TempDir> temps(s.outs.size());
        std::vector<std::string> argv{"/usr/bin/env", "python3", "-B", source + "/" + s.path};
        for (const qwtest::TempDir& t : temps) argv.push_back(t.path());
        qwtest::ProcessResult r = qwtest::runProcess(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        size_t written = 0;
        for (size_t i = 0; i < temps.size(); ++i) {
            for (const std::string& name : filesIn(temps[i].path())) {
                ++written;
                const std::string kept = source + "/" + s.outs[i] + "/" + name;
                ASSERT_TRUE(fs::exists(kept)) << kept << " is written by the script but not checked in";
                EXPECT_TRUE(qwtest::readFile(temps[i].file(name)) == qwtest::readFile(kept))
                    << kept << " differs from what " << s.path << " writes";
            }
        }
        EXPECT_GE(written, s.atLeast);
    }
}
