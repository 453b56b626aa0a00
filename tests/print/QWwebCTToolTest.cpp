// qwtool test webct: the dialog's checks and messages, the lines it prints
// and the files it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include <string>
#include <utility>
#include <vector>

#include "bank/QWqBank.h"
#include "system/QWsysFile.h"
#include "system/QWsysFolder.h"
#include "tests/support/QWsmallDisk.h"
#include "tests/support/QWtestSupport.h"
#include "tests/support/QWbankEdits.h"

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
    // The eight questions: seven written (the short answers, fill in the
    // blanks and identifications as WebCT's short answers), the Matching
    // item, which holds no pairs, left out and named; then the export says
    // it has finished.
    const auto questions = qwtest::linesStarting(r.out, "question ");
    EXPECT_EQ(questions, (std::vector<std::string>{"question 1 1 ES", "question 1 2 SA", "question 1 3 FB",
                                                   "question 1 5 ID", "question 1 6 TF", "question 2 1 ES",
                                                   "question 2 2 SA"}))
        << r.out;
    EXPECT_EQ(qwtest::linesStarting(r.out, "message 1357 "),
              std::vector<std::string>{"message 1357 \"1 questions were left out, because WebCT has no question type "
                                       "that takes them as they stand:\\x0AMatching question 4 of chapter 1\""});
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
    const int32_t madeAt = made.header().created;
    made.close();
    std::string other = dir.file("other.1");
    QWqBank another(nullptr);
    another.setDefaults();
    QWeditHeader(another, [&](QWbankHeader& h) { h.created = madeAt + 1; });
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

    // A question file that cannot take its place: the export fails, says
    // so and exits 1; the folder keeps the earlier export's files.
    const std::string earlier = qwtest::readFile(out + "/course/C001.txt");
    ASSERT_TRUE(qwsys::directoryCreate(out + "/course/WCTqwQs.txt"));
    auto failed = webct({"--folder", "course", "--numbers"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(qwtest::linesStarting(failed.out, "message 1549 \"Test to WebCT could not write the file \\\"" + out +
                                                    "/course/WCTqwQs.txt\\\": ")
                  .size(),
              1u)
        << failed.out;
    EXPECT_TRUE(qwtest::linesStarting(failed.out, "message 1356 ").empty()) << "not finished: " << failed.out;
    EXPECT_EQ(qwtest::readFile(out + "/course/C001.txt"), earlier);

    qwtest::writeFile(dir.file("out/plain"), "a file");
    auto taken = webct({"--folder", "plain", "--numbers"});
    EXPECT_TRUE(qwtest::hasLine(
        taken.out,
        "message 231 \"The name 'plain' belongs to an existing file.\\x0APlease choose another folder name.\""))
        << taken.out;
    EXPECT_EQ(taken.exitCode, 1);

    // A place that does not exist is told as such.
    const std::string gone = dir.file("gone");
    auto missing = qwtest::runQwtool({"test", "webct", test + ".tst", bank, gone, "--folder", "course", "--numbers"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(qwtest::hasLine(missing.out, "message 1550 \"The folder \\\"" + gone +
                                                 "\\\" does not exist.\\x0APlease choose another place for the WebCT "
                                                 "files.\""))
        << missing.out;
}

// The files of a folder and their bytes.
std::map<std::string, std::string> filesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = qwtest::readFile(entry.path().string());
    return files;
}

// An export into the folder of an earlier one replaces that export's files
// and removes those it does not write again; the teacher's own files there
// stay.
TEST_F(WebCTToolTest, AnExportReplacesTheEarlierExportsFilesAndTouchesNoOther) {
    makeBankAndTest("Biology");
    ASSERT_EQ(webct({"--folder", "course", "--numbers", "--per-chapter"}).exitCode, 0);
    const std::string course = out + "/course/";
    for (const char* name : {"C001.txt", "C002.txt", "F001b01.gif"}) ASSERT_TRUE(qwsys::fileExists(course + name)) << name;
    // The teacher's own files, one of them named as an export's would be.
    for (const char* name : {"notes.txt", "C009.txt", "F009a01.gif"}) qwtest::writeFile(course + name, name);
    // Another test of one question of chapter 2, into one file.
    ASSERT_EQ(qwtest::runQwtool({"test", "create", dir.file("quiz"), bank}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"test", "select", dir.file("quiz.tst"), "2", "1"}).exitCode, 0);
    const qwtest::ProcessResult r =
        qwtest::runQwtool({"test", "webct", dir.file("quiz.tst"), bank, out, "--folder", "course", "--numbers"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::map<std::string, std::string> files = filesIn(course);
    EXPECT_EQ(files[".WCTqwFiles"], "Quizwright Test to WebCT: the files it wrote into this folder\r\nWCTqwQs.txt\r\n");
    files.erase(".WCTqwFiles");
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"C009.txt", "F009a01.gif", "WCTqwQs.txt", "notes.txt"}));
    for (const char* name : {"notes.txt", "C009.txt", "F009a01.gif"}) EXPECT_EQ(files[name], name);
    EXPECT_NE(files["WCTqwQs.txt"].find(":TITLE:C 002, Q 001\r\n"), std::string::npos);
}

// An export on a disk that fills up keeps nothing of itself: the folder
// holds the earlier export's files as they were, the teacher is told the
// file and the system's reason, and the tool exits 1.  A real full disk
// where the test may mount one, else the file layer's fault injection.
TEST_F(WebCTToolTest, AFullDiskKeepsTheEarlierExportAndExitsOne) {
    makeBankAndTest("Biology");
    qwtest::SmallDisk small(dir.file("small"), 128);
    auto exportTo = [&](const std::vector<std::string>& options) {
        std::vector<std::string> args = {"test", "webct", test + ".tst", bank, small.folder(), "--folder", "course"};
        args.insert(args.end(), options.begin(), options.end());
        return qwtest::runQwtool(args);
    };
    ASSERT_EQ(exportTo({"--numbers"}).exitCode, 0);
    const std::map<std::string, std::string> before = filesIn(small.file("course"));
    ASSERT_EQ(before.size(), 3u);
    if (small.mounted()) {
        ASSERT_TRUE(small.fill(2048));
    } else {
        qwsys::fileFaults::onlyFile(".part");
        qwsys::fileFaults::failFrom(qwsys::fileFaults::Op::Write, 1, qwsys::kErrDiskFull);
    }
    // Another title: every question file would change.
    const qwtest::ProcessResult r = exportTo({"--numbers", "--feedback", "--per-chapter"});
    qwsys::fileFaults::reset();
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const auto told = qwtest::linesStarting(r.out, "message 1549 \"Test to WebCT could not write the file ");
    ASSERT_EQ(told.size(), 1u) << r.out;
    EXPECT_NE(told[0].find(": There is not enough space on the disk.\\x0ANothing of this export was kept"),
              std::string::npos)
        << told[0];
    EXPECT_TRUE(qwtest::linesStarting(r.out, "message 1356 ").empty()) << r.out;
    EXPECT_EQ(filesIn(small.file("course")), before);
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
