// qwtool test webct: the dialog's checks and messages, the lines it prints
// and the files it leaves.
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <utility>
#include <vector>

#include "bank/QWqBank.h"
#include "system/QWsysFile.h"
#include "system/QWsysFolder.h"
#include "tests/support/QWtestSupport.h"

namespace {

class WebCTToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        bank = dir.file("bio");
        test = dir.file("exam");
        out = dir.file("out");
        ASSERT_TRUE(qwsys::directoryCreate(out));
    }
    // A bank of two chapters (six questions and two figures each) and a
    // test of chapter 1 and questions 1-2 of chapter 2.
    void makeBankAndTest(const std::string& title) {
        std::vector<std::string> create = {"bank", "create", bank};
        if (!title.empty()) create.push_back(title);
        ASSERT_EQ(qwtest::runQwtool(create).exitCode, 0);
        ASSERT_EQ(
            qwtest::runQwtool({"bank", "fill", bank + ".1", "--chapters", "2", "--questions", "6", "--figures", "2"})
                .exitCode,
            0);
        ASSERT_EQ(qwtest::runQwtool({"test", "create", test, bank}).exitCode, 0);
        ASSERT_EQ(qwtest::runQwtool({"test", "select", test + ".tst", "1", "--all"}).exitCode, 0);
        ASSERT_EQ(qwtest::runQwtool({"test", "select", test + ".tst", "2", "1", "2"}).exitCode, 0);
    }
    qwtest::ProcessResult webct(std::vector<std::string> options) {
        std::vector<std::string> args = {"test", "webct", test + ".tst", bank, out};
        args.insert(args.end(), options.begin(), options.end());
        return qwtest::runQwtool(args);
    }

    qwtest::TempDir dir;
    std::string bank, test, out;
};

struct RefusalCase {
    const char* name;
    std::vector<std::string> options;
    const char* message;
};

TEST_F(WebCTToolTest, TheDialogRefusesWhatCannotBeExported) {
    makeBankAndTest("");
    const RefusalCase cases[] = {
        {"NoFolder", {"--folder", ""}, "message 1350 \"A directory name for storing WebCT files must be specified.\""},
        {"FolderUp",
         {"--folder", "../x"},
         "message 1355 \"A WebCT folder name cannot contain \\\\ / : * ? \\\" < > | or be . or ..\""},
        {"FolderDot",
         {"--folder", "."},
         "message 1355 \"A WebCT folder name cannot contain \\\\ / : * ? \\\" < > | or be . or ..\""},
        {"NoTitle",
         {"--title", ""},
         "message 1351 \"Question Title can be left empty only if \\\"Add chapter and question numbers\\\" is "
         "checked.\""},
        {"NoBankTitle",
         {"--title-bank"},
         "message 1352 \"This Question Bank has not been given a name, please chose another option.\""},
        {"NoAuthor",
         {"--title-author", "--numbers"},
         "message 1353 \"This Question Bank has not been given an Author name, please chose another option.\""},
        {"NoCategory", {"--numbers", "--category", "5"}, "message 1354 \"The Category text box must be filled in.\""},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = webct(c.options);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_TRUE(qwtest::hasLine(r.out, c.message)) << r.out;
        EXPECT_TRUE(qwtest::linesStarting(r.out, "file ").empty()) << r.out;
    }
    EXPECT_FALSE(qwsys::fileExists(dir.file("x") + "/WCTqwQs.txt")) << "nothing outside the chosen place";
}

TEST_F(WebCTToolTest, ExportsEveryQuestionAndSaysWhatItWrote) {
    makeBankAndTest("Biology");
    auto r = webct({"--folder", "course", "--title-bank", "--numbers", "--feedback"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(qwtest::linesStarting(r.out, "file "), std::vector<std::string>{"file WCTqwQs.txt"});
    // The eight questions: written, or left out as WebCT has no type for
    // them and named in a message; then the export says it has finished.
    const auto questions = qwtest::linesStarting(r.out, "question ");
    int leftOut = 0;
    const auto leftOutLines = qwtest::linesStarting(r.out, "message 1357 ");
    if (!leftOutLines.empty()) {
        ASSERT_EQ(std::sscanf(leftOutLines[0].c_str(), "message 1357 \"%d", &leftOut), 1);
    }
    EXPECT_EQ(static_cast<int>(questions.size()) + leftOut, 8) << r.out;
    ASSERT_FALSE(questions.empty()) << r.out;
    EXPECT_EQ(questions.front(), "question 1 1 ES");
    const auto finished = qwtest::linesStarting(r.out, "message 1356 ");
    ASSERT_EQ(finished.size(), 1u) << r.out;
    EXPECT_NE(finished[0].find(": " + std::to_string(questions.size()) + " questions were written"), std::string::npos)
        << finished[0];
    const auto images = qwtest::linesStarting(r.out, "image ");
    for (const std::string& line : images) {
        char name[64] = {};
        int w = 0, h = 0;
        char outcome[16] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "image %63s %d %d %15s", name, &w, &h, outcome), 4) << line;
        if (std::string(outcome) != "written") continue;
        auto id = qwtest::runProcess({"/usr/bin/identify", "-format", "%w %h", out + "/course/" + name});
        EXPECT_EQ(id.out, std::to_string(w) + " " + std::to_string(h)) << line;
    }
    const std::string last = qwtest::linesStarting(r.out, "exported ").at(0);
    EXPECT_EQ(last.rfind("exported " + std::to_string(questions.size()) + " files 1 gifs ", 0), 0u) << last;
    const std::string text = qwtest::readFile(out + "/course/WCTqwQs.txt");
    EXPECT_NE(text.find(":TITLE:Biology (C 001, Q 001)\r\n"), std::string::npos);

    // Another bank: the test is not opened.  A bank is known by the second
    // it was made in, so the other one is made a second later.
    QWqBank made(nullptr);
    ASSERT_TRUE(made.open(bank + ".1", QWbankOpen::Quiet));
    const int32_t madeAt = made.header.created;
    made.close();
    std::string other = dir.file("other.1");
    QWqBank another(nullptr);
    another.setDefaults();
    another.header.created = madeAt + 1;
    ASSERT_TRUE(another.create(other));
    auto wrong = qwtest::runQwtool({"test", "webct", test + ".tst", other, out});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_FALSE(qwtest::linesStarting(wrong.out, "message 177 ").empty()) << wrong.out;
}

TEST_F(WebCTToolTest, FilesPerChapterAndAQuestionFileTakenByAFolder) {
    makeBankAndTest("Biology");
    auto r = webct({"--folder", "course", "--numbers", "--per-chapter"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(qwtest::linesStarting(r.out, "file "), (std::vector<std::string>{"file C001.txt", "file C002.txt"}));

    ASSERT_TRUE(qwsys::directoryCreate(out + "/course/WCTqwQs.txt"));
    auto failed = webct({"--folder", "course", "--numbers"});
    EXPECT_EQ(failed.exitCode, 0);
    EXPECT_FALSE(qwtest::linesStarting(failed.out, "message 186 ").empty()) << failed.out;
    EXPECT_TRUE(qwtest::hasLine(failed.out, "exported 0 files 0 gifs 0 nogif 0")) << failed.out;

    qwtest::writeFile(dir.file("out/plain"), "a file");
    auto taken = webct({"--folder", "plain", "--numbers"});
    EXPECT_TRUE(qwtest::hasLine(
        taken.out,
        "message 231 \"The name 'plain' belongs to and existing file.\\x0APlease choose another folder name.\""))
        << taken.out;
}

// A selected question whose body cannot be read is left out of every output
// the tools make: each names it, with its chapter, and exits 1.  (A question
// the bank no longer has is met when the test opens: message 176 asks first.)
TEST_F(WebCTToolTest, EveryOutputNamesAQuestionItCouldNotReadAndExitsOne) {
    makeBankAndTest("");
    {
        // Question 1 of chapter 2: its table spoilt on the disk, behind the
        // bank's back (the bank itself is not changed, so the test does not
        // find it modified).
        QWqBank b(nullptr);
        ASSERT_TRUE(b.openAndCheck(bank + ".1", QWbankOpen::ReadOnly));
        b.readChapter(b.findChapterByName("2"));
        QWelementTable table;
        int32_t offset = 0;
        ASSERT_TRUE(b.readQuestionTable(1, table, offset));
        b.close();
        std::string data = qwtest::readFile(bank + ".1");
        const size_t start = static_cast<size_t>(offset - table.byteSize());
        ASSERT_LT(start + 8, data.size());
        data.replace(start, 8, std::string(8, '\xFF'));
        qwtest::writeFile(bank + ".1", data);
    }
    const std::vector<std::vector<std::string>> commands = {
        {"test", "disk", test + ".tst", bank + ".1", dir.file("exam"), "--format", "text"},
        {"test", "webct", test + ".tst", bank, out, "--folder", "course", "--numbers"},
        {"test", "print", test + ".tst", bank, dir.file("exam.pdf")},
    };
    // Each command meets the files as they were left: the one before may have
    // dropped the damaged question from the bank.
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& f : {bank + ".1", bank + ".i", test + ".tst"}) files.emplace_back(f, qwtest::readFile(f));
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[1]);
        for (const auto& [path, bytes] : files) qwtest::writeFile(path, bytes);
        const qwtest::ProcessResult r = qwtest::runQwtool(command);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        // Message 1541, on the output or (test print) the terminal.
        const std::string said = r.out + r.err;
        EXPECT_NE(said.find("are missing from the output:"), std::string::npos) << said;
        EXPECT_NE(said.find("Chapter 2, question 1"), std::string::npos) << said;
    }
}

}  // namespace
