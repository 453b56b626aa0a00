// The frame in folders named in any script: a bank opened from the command
// line, a test named, printed to PDF, written to disk and exported to WebCT
// through the menus and choosers, then opened again from elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "system/QWsysText.h"
#include "tests/support/QWtestSupport.h"
#include "tools/qwtool/QWtoolEscapes.h"

namespace {

namespace fs = std::filesystem;

TEST(FolderNamesTranscript, TheMenusAndChoosersWorkInFoldersOfAnyScript) {
    qwtest::TempDir dir;
    fs::create_directory(dir.file("elsewhere"));
    for (const char* name : {"Документы", "考试题库"}) {
        SCOPED_TRACE(name);
        const std::string folder = dir.file(name);
        fs::create_directory(folder);
        const std::string bank = qwtest::filledBank(folder + "/биология", 1, 3, 1);
        const std::string test = folder + "/考试";
        const qwtest::ProcessResult r = qwtest::runAppScript(
            dir.file("script"),
            "menu File/New Test...\nclick ManualPB\nchoose " + test +
                "\nmenu Window/Select Questions\ndoubletile 0\ndoubletile 1\nmenu File/Save Test\n"
                "menu File/Print Test...\nclick printButton\nprint " + test + ".pdf\n"
                "menu File/Test to Disk...\nkey RETURN\nchoose " + test + "\n"
                "menu File/Test to WebCT...\nset folderNameEL web\nset qNameEL Bio\nkey RETURN\nchoose " + folder +
                "\nanswer ok\nmenu File/Exit\nanswer yes\n",
            {bank + ".1"});
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        // The message names the folder as it is (path text, here byte by byte).
        const std::string quoted = QWtoolQuoted(qwsys::pathToText(folder + "/web"));
        EXPECT_TRUE(qwtest::has(r.out, "into the folder \\\"" + quoted.substr(1, quoted.size() - 2) + "\\\"."));
        EXPECT_EQ(qwtest::readFile(test + ".pdf").substr(0, 5), "%PDF-");
        EXPECT_FALSE(qwtest::readFile(test + ".txt").empty());
        EXPECT_FALSE(qwtest::readFile(folder + "/web/WCTqwQs.txt").empty());

        // Opened from another folder, the test finds its bank where it was.
        const std::string moved = dir.file("elsewhere/moved.tst");
        fs::copy_file(fs::u8path(test + ".tst"), fs::u8path(moved), fs::copy_options::overwrite_existing);
        const qwtest::ProcessResult again = qwtest::runAppScript(dir.file("script"), "menu File/Exit\n", {moved});
        ASSERT_EQ(again.exitCode, 0) << again.err << again.out;
        EXPECT_FALSE(qwtest::has(again.out, "message ")) << again.out;
        const qwtest::ProcessResult verified = qwtest::runQwtool({"test", "verify", moved});
        EXPECT_EQ(verified.exitCode, 0) << verified.err;
        EXPECT_TRUE(qwtest::has(verified.out, ": 2 questions in 2 sections, 0 dropped"));
    }
}

}  // namespace
