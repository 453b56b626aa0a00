// Banks and tests in folders named in any script, through qwtool as a teacher
// goes: make a bank, fill it, make a test, print it to PDF, write it to disk,
// export it to WebCT, then open everything again from elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/QWtestSupport.h"

namespace {

namespace fs = std::filesystem;

// Drives qwtool in a temporary directory whose folder, bank and test names are Cyrillic or
// Chinese, and checks both the text it prints and the files it leaves. A first loop makes the
// bank, the test and the exports for each table row. A second loop, run once all of them exist,
// copies each test file into another folder and checks that the copy still names and reaches its
// bank. Commands go through run(), which checks the exit code, so a step without a check of its
// own still counts.
struct Script {
    const char* folder;
    const char* bank;
    const char* test;
    const char* webct;
};

const Script kScripts[] = {
    {"Документы", "биология", "экзамен", "тест"},
    {"考试题库", "生物学", "考试", "网络"},
};

// A nonzero exit is reported with the tool's error text but does not stop the test, so later steps
// still run. The arguments need at least two entries, because the failure message reads the first
// two.
std::string run(const std::vector<std::string>& args) {
    const qwtest::ProcessResult r = qwtest::runQwtool(args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << " " << args[1] << ": " << r.err;
    return r.out;
}

TEST(FolderNamesTool, BankTestPrintDiskAndWebCTInFoldersOfAnyScript) {
    qwtest::TempDir dir;
    for (const Script& s : kScripts) {
        SCOPED_TRACE(s.folder);
        const std::string folder = dir.file(s.folder);
        fs::create_directory(folder);
        const std::string bank = folder + "/" + s.bank;
        const std::string test = folder + "/" + s.test;
        // The bank is created from a path without an extension and comes out as ".1". Later bank
        // commands are given that file, while the test commands take the bare path.
        EXPECT_EQ(run({"bank", "create", bank, "Bio"}), "created " + bank + ".1\n");
        run({"bank", "fill", bank + ".1", "--chapters", "2", "--questions", "6", "--figures", "2"});
        EXPECT_EQ(run({"test", "create", test, bank}), test + ".tst\n");
        run({"test", "select", test + ".tst", "1", "--all"});
        run({"test", "print", test + ".tst", bank, test + ".pdf"});
        run({"test", "disk", test + ".tst", bank, test, "--format", "rtf"});
        const std::string webct =
            run({"test", "webct", test + ".tst", bank, folder, "--folder", s.webct, "--title", "Bio"});
        EXPECT_NE(webct.find("file "), std::string::npos) << webct;

        EXPECT_TRUE(fs::is_regular_file(fs::u8path(bank + ".1")));
        EXPECT_TRUE(fs::is_regular_file(fs::u8path(bank + ".i")));
        EXPECT_EQ(qwtest::readFile(test + ".pdf").substr(0, 5), "%PDF-");
        EXPECT_EQ(qwtest::readFile(test + ".rtf").substr(0, 5), "{\\rtf");
        const fs::path exported = fs::u8path(folder + "/" + s.webct);
        ASSERT_TRUE(fs::is_directory(exported));
        EXPECT_FALSE(fs::is_empty(exported));
    }
    // Reopened from another folder, each test finds its bank where it was.
    fs::create_directory(dir.file("elsewhere"));
    for (const Script& s : kScripts) {
        SCOPED_TRACE(s.folder);
        const std::string folder = dir.file(s.folder);
        const std::string moved = dir.file(std::string("elsewhere/") + s.test + ".tst");
        fs::copy_file(fs::u8path(folder + "/" + s.test + ".tst"), fs::u8path(moved));
        const std::string dump = run({"test", "dump", moved});
        EXPECT_NE(dump.find(folder + "/"), std::string::npos) << dump;
        EXPECT_NE(dump.find(std::string(s.bank) + ".1"), std::string::npos) << dump;
        const std::string verified = run({"test", "verify", moved});
        EXPECT_NE(verified.find(": 6 questions in 1 sections, 0 dropped"), std::string::npos) << verified;
        run({"bank", "verify", folder + "/" + s.bank + ".1"});
    }
}

}  // namespace
