// run.sh over a copy of the tree whose build and packages are stood in for:
// it asks dpkg once, configures only a tree never configured, leaves the
// rest to the build's own check, and starts the program in the caller's
// folder with the caller's arguments.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/QWtestSupport.h"

namespace {

namespace fs = std::filesystem;

void writeScript(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    qwtest::writeFile(path, text);
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        v.push_back(text.substr(at, end - at));
    return v;
}

}  // namespace

TEST(RunScript, StartsABuiltTreeWithoutConfiguringOrAskingForEachPackage) {
    struct Case {
        const char* what;
        bool configured;
        std::vector<std::string> cmakeCalls;  // the first words of each call
    };
    const std::vector<Case> cases = {
        {"a tree built before", true, {"cmake --build"}},
        {"a tree never configured", false, {"cmake -S", "cmake --build"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qwtest::TempDir tree, caller;
        const std::string log = tree.file("calls.log");
        writeScript(tree.file("run.sh"), qwtest::readFile(std::string(QW_SOURCE_DIR) + "/run.sh"));
        writeScript(tree.file("scripts/install-deps.sh"),
                    qwtest::readFile(std::string(QW_SOURCE_DIR) + "/scripts/install-deps.sh"));
        // Stand-ins: every package is installed; nothing may be installed.
        writeScript(tree.file("shim/dpkg-query"),
                    "#!/bin/sh\necho dpkg-query >> " + log +
                        "\nfor a in \"$@\"; do case \"$a\" in -*) ;; *) printf '%s\\tinstall ok installed\\n' "
                        "\"$a\";; esac; done\n");
        for (const char* refused : {"apt-get", "sudo"})
            writeScript(tree.file(std::string("shim/") + refused), "#!/bin/sh\necho " + std::string(refused) +
                                                                        " >> " + log + "\nexit 1\n");
        writeScript(tree.file("shim/cmake"), "#!/bin/sh\necho \"cmake $1\" >> " + log + "\n");
        writeScript(tree.file("build/app/quizwright"), "#!/bin/sh\necho \"program $PWD $*\" >> " + log + "\n");
        if (c.configured) qwtest::writeFile(tree.file("build/build.ninja"), "");

        qwtest::ProcessResult r = qwtest::runProcess(
            {"/bin/sh", "-c",
             "cd '" + caller.path() + "' && PATH='" + tree.file("shim") + "':\"$PATH\" '" + tree.file("run.sh") +
                 "' bank.1"});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        std::vector<std::string> want{"dpkg-query"};
        want.insert(want.end(), c.cmakeCalls.begin(), c.cmakeCalls.end());
        want.push_back("program " + caller.path() + " bank.1");
        EXPECT_EQ(lines(qwtest::readFile(log)), want);
    }
}
