/*
 * Runs the resource compiler qw_rcomp and the rsc commands of qwtool as separate processes and
 * judges them by exit code, output and files written. The resource file made by the build serves
 * as the reference: compiling the sources again, or dumping it and compiling the dump, must give
 * the same bytes. What a test writes goes into a TempDir, and the built file is only read.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/resources/RscTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

const std::string kCompiler = std::string(QW_BINARY_DIR) + "/tools/qw_rcomp";
const std::string kBuilt = std::string(QW_BINARY_DIR) + "/app/QW630.vrf";
const std::string kSources = std::string(QW_SOURCE_DIR) + "/resources/layouts/resources.list";

// kCompiler becomes argv[0], so callers pass only the command and its arguments.
qwtest::ProcessResult rcomp(const std::vector<std::string>& args) {
    std::vector<std::string> argv{kCompiler};
    argv.insert(argv.end(), args.begin(), args.end());
    return qwtest::runProcess(argv);
}

}  // namespace

TEST(ResourceCompiler, BuildOutputIsReproducible) {
    qwtest::TempDir dir;
    auto r = rcomp({"compile", dir.file("again.vrf"), kSources});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string built = qwtest::readFile(kBuilt);
    // Two empty strings would compare equal, so the reference must be shown to have content first.
    ASSERT_FALSE(built.empty()) << "the build compiles " << kBuilt;
    EXPECT_EQ(qwtest::readFile(dir.file("again.vrf")), built);
}

TEST(ResourceCompiler, DumpRecompilesToIdenticalBytes) {
    qwtest::TempDir dir;
    // The dump also writes src/resources.list, which the compile below takes as its list of
    // sources.
    auto d = rcomp({"dump", kBuilt, dir.file("src")});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("src/SaveBitmap.bmp")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("src/MainMenu.rsc")));
    auto c = rcomp({"compile", dir.file("again.vrf"), dir.file("src/resources.list")});
    ASSERT_EQ(c.exitCode, 0) << c.err;
    EXPECT_EQ(qwtest::readFile(dir.file("again.vrf")), qwtest::readFile(kBuilt));
}

TEST(ResourceCompiler, BadSourcesStopWithTheLine) {
    qwtest::TempDir dir;
    // A list may hold # comments and blank lines, and bad.rsc is found beside the list by its bare
    // name.
    qwtest::writeFile(dir.file("list"), "# one source\n\nbad.rsc\n");
    qwtest::writeFile(dir.file("bad.rsc"), "resource \"x\" GkDialog {\n  nmae = \"y\"\n}\n");
    auto r = rcomp({"compile", dir.file("out.vrf"), dir.file("list")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("bad.rsc: line 2: unknown field nmae in GkDialog"), std::string::npos) << r.err;
    // A failed compile must leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.vrf")));

    qwtest::writeFile(dir.file("list"), "twice.rsc\n");
    // The two share name and class; their different texts do not make them distinct.
    qwtest::writeFile(dir.file("twice.rsc"), "resource \"x\" \"a\"\nresource \"x\" \"b\"\n");
    r = rcomp({"compile", dir.file("out.vrf"), dir.file("list")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("given twice"), std::string::npos);

    qwtest::writeFile(dir.file("list"), "broken.bmp\n");
    qwtest::writeFile(dir.file("broken.bmp"), "BMnot really");
    r = rcomp({"compile", dir.file("out.vrf"), dir.file("list")});
    EXPECT_EQ(r.exitCode, 1);

    // A command line without its arguments exits with 2, while a complete one that cannot be
    // carried out exits with 1.
    EXPECT_EQ(rcomp({"compile"}).exitCode, 2);
    EXPECT_EQ(rcomp({"dump", dir.file("missing.vrf"), dir.file("x")}).exitCode, 1);
}

TEST(QwtoolRsc, ListAndDump) {
    auto l = qwtest::runQwtool({"rsc", "list", kBuilt});
    ASSERT_EQ(l.exitCode, 0) << l.err;
    // The spaces count: the name starts after 21 characters, 6 + 15 for GkMenu and 8 + 13 for
    // GkString.
    EXPECT_NE(l.out.find("GkMenu               MainMenu"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("GkString             QWassistantVRFinfo"), std::string::npos);

    auto d = qwtest::runQwtool({"rsc", "dump", kBuilt, "QWassistantVRFinfo"});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    // The last byte is shown as the four characters \x02, not as a raw control byte.
    EXPECT_EQ(d.out, "resource \"QWassistantVRFinfo\" \"ZQDB\\x02\"\n");

    auto m = qwtest::runQwtool({"rsc", "dump", kBuilt, "MainMenu", "GkMenu"});
    ASSERT_EQ(m.exitCode, 0) << m.err;
    EXPECT_NE(m.out.find("text = \"&Open Question Bank...\\tCtrl+O\""), std::string::npos)
        << "the stored form is shown";

    EXPECT_EQ(qwtest::runQwtool({"rsc", "dump", kBuilt, "NoSuch"}).exitCode, 1);
    // An unknown class fails even though a resource of that name exists.
    EXPECT_EQ(qwtest::runQwtool({"rsc", "dump", kBuilt, "MainMenu", "NoClass"}).exitCode, 1);
}

TEST(QwtoolRsc, DamagedFilesFail) {
    qwtest::TempDir dir;
    std::string bytes = qwtest::readFile(kBuilt);
    // Cut to its first 300 bytes, the file has to be refused with status 10 and exit code 1, not
    // accepted for the part that is left.
    qwtest::writeFile(dir.file("cut.vrf"), bytes.substr(0, 300));
    auto l = qwtest::runQwtool({"rsc", "list", dir.file("cut.vrf")});
    EXPECT_EQ(l.exitCode, 1);
    EXPECT_NE(l.err.find("status 10"), std::string::npos) << l.err;

    // A resource whose record is cut short reads as missing.
    rsctest::writeRaw(dir.file("short.vrf"), "r", "GkDialog", "AcGkDialog\no703488\n");
    auto d = qwtest::runQwtool({"rsc", "dump", dir.file("short.vrf"), "r"});
    EXPECT_EQ(d.exitCode, 1);
    EXPECT_NE(d.err.find("cannot be read (archive error 2)"), std::string::npos) << d.err;
}
