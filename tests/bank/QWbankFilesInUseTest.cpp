// The files a bank and its commands open: a bank another opener holds is
// never replaced, a link or a pipe where a bank's file or an import's
// source should be is refused at once (never written through, never waited
// on), and a reader never reads a change a crash left half made: it reads
// the bank as the next open for writing leaves it, and writes nothing.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "bank/QWbankImage.h"
#include "tests/bank/QWbankFixture.h"

using namespace banktest;
using qwsys::fileFaults::Op;

namespace {

class FilesInUse : public BankTest {
protected:
    void SetUp() override {
        bank = dir.file("bank");
        ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Files"}).exitCode, 0);
        ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank, "--chapters", "1", "--questions", "5", "--seed", "4"}).exitCode,
                  0);
        path = bank + ".1";
    }
    // The questions of the first chapter as a reader finds them; the
    // index and its log as they were.
    size_t readerQuestions() {
        const std::string index = qwtest::readFile(bank + ".i"), log = qwtest::readFile(bank + ".j");
        QWqBank reader(&host);
        EXPECT_TRUE(reader.open(path, QWbankOpen::ReadOnly));
        if (!reader.isOpen() || !reader.loadChapterList()) return 0;
        reader.readChapter(0);
        const size_t questions = reader.currentQuestions().size();
        reader.close();
        EXPECT_TRUE(qwtest::readFile(bank + ".i") == index) << "a reader writes nothing";
        EXPECT_TRUE(qwtest::readFile(bank + ".j") == log);
        return questions;
    }
    std::string bank;
};

TEST_F(FilesInUse, ABankOpenElsewhereIsNeverReplacedByANewOne) {
    for (const QWbankOpen how : {QWbankOpen::Quiet, QWbankOpen::ReadOnly}) {
        auto open = openBank(path, how);
        ASSERT_TRUE(open->isOpen());
        const std::string data = qwtest::readFile(path), index = qwtest::readFile(bank + ".i");
        QWqBank other(&host);
        other.setDefaults();
        std::string name = bank;
        messages.clear();
        EXPECT_FALSE(other.create(name));
        EXPECT_EQ(other.statusWord(), QWstatusWord::system(qwsys::kErrSharingViolation));
        EXPECT_TRUE(messages.ids().empty()) << "not even asked whether to replace it";
        EXPECT_EQ(qwtest::readFile(path), data);
        EXPECT_EQ(qwtest::readFile(bank + ".i"), index);
        EXPECT_TRUE(open->loadChapterList());
    }
}

TEST_F(FilesInUse, ALinkNamedAsTheUndoLogIsNeverWrittenThrough) {
    const std::string outside = dir.file("elsewhere/target");
    std::filesystem::create_symlink(outside, bank + ".j");
    auto open = openBank(path);
    ASSERT_TRUE(open->isOpen());
    open->readChapter(0);
    EXPECT_TRUE(open->deleteQuestion(2));
    open->close();
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::is_symlink(bank + ".j"));
    EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{});
}

TEST_F(FilesInUse, APipeIsRefusedAtOnceWhereAFileShouldBe) {
    // A pipe as a bank's data file, as its undo log, and as a file to import.
    const std::string pipe = dir.file("pipe.1");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    QWqBank reader(&host);
    EXPECT_FALSE(reader.open(pipe, QWbankOpen::ReadOnly));
    EXPECT_EQ(reader.statusWord(), QWstatusWord::system(qwsys::kErrNotAFile));
    EXPECT_NE(qwtest::runQwtool({"bank", "import", bank, pipe}).exitCode, 0);

    ASSERT_EQ(::mkfifo((bank + ".j").c_str(), 0600), 0);
    QWqBank writer(&host);
    EXPECT_FALSE(writer.open(path, QWbankOpen::Quiet));
    EXPECT_EQ(writer.statusWord().systemError, qwsys::kErrNotAFile);
}

TEST_F(FilesInUse, AChangeACrashLeftHalfMadeIsTakenBackBeforeAnImportReadsIt) {
    {
        // The log's flush that would commit the change fails, and so does
        // every later one: the change, taken back in the log but not on
        // the disk, stays in the log for the next open.
        auto open = openBank(path);
        open->readChapter(0);
        qwsys::fileFaults::onlyFile("bank.j");
        qwsys::fileFaults::failFrom(Op::Flush, 1);
        EXPECT_FALSE(open->deleteQuestion(3));
        open->close();
        qwsys::fileFaults::reset();
    }
    ASSERT_TRUE(QWbankChangePending(path));
    // A reader reads the bank without the change half made, and leaves it.
    EXPECT_EQ(readerQuestions(), 5u) << "question 3 was never deleted";
    // Chapter > Import takes the change back first, and copies the bank as it was.
    const std::string target = dir.file("target");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", target, "Target"}).exitCode, 0);
    const qwtest::ProcessResult run = qwtest::runQwtool({"bank", "import-chapters", target, bank, "1=7"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(QWbankChangePending(path));
    auto imported = openBank(target + ".1");
    ASSERT_TRUE(imported->loadChapterList());
    ASSERT_EQ(imported->chapterCount(), 1) << "chapter 7 alone";
    imported->readChapter(0);
    EXPECT_EQ(imported->currentQuestions().size(), 5u) << "question 3 was never deleted";
}

TEST_F(FilesInUse, AReaderSeesAChangeCommittedInTheLogThatTheIndexLacks) {
    const std::string index = bank + ".i", log = bank + ".j";
    const std::string before = qwtest::readFile(index);
    std::string committed;
    {
        auto open = openBank(path);
        open->readChapter(0);
        ASSERT_TRUE(open->deleteQuestion(3));
        // The change is committed in the log; the index is not flushed.
        committed = qwtest::readFile(log);
        open->close();
    }
    // A power cut kept the log's flush and none of the index's writes.
    qwtest::writeFile(index, before);
    qwtest::writeFile(log, committed);
    ASSERT_TRUE(QWbankChangePending(path));
    EXPECT_EQ(readerQuestions(), 4u) << "question 3 was deleted";
    auto open = openBank(path);
    open->readChapter(0);
    EXPECT_EQ(open->currentQuestions().size(), 4u);
}

}  // namespace
