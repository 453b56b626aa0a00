// qwtool bank import (File > Import Text) while the disk fails: each read of
// the bank's data file, of its index (the open's key-word list among them)
// and of the import file fails in turn, or comes back short.  The bank verifies sound every time and holds what
// it held plus exactly the questions the tool lists as imported (no half
// question, no count apart from what is held); an import that did not
// read or store the whole file exits non-zero and says why, never
// "error 0".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bank/QWqBank.h"
#include "system/QWsysFile.h"
#include "tests/support/QWtestSupport.h"
#include "tests/tools/QWtoolInProcess.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

using qwsys::fileFaults::Op;
using qwtooltest::Outcome;
using qwtooltest::run;

// The questions of the import file, one header and body each: into the
// bank's chapter 1 (a number in use there moved on), a new chapter 3 that
// spans the file's second block, and a choice question with its answer.
const std::vector<std::string> kQuestions = {
    "\\ES C 1 Q 3 K 2\r\nThe first essay, under a number in use\r\n",
    "\\SA C 1 Q 40 D 3\r\nA short answer\r\n",
    "\\ES C 3\r\n" + std::string(700, 'x') + "\r\n",
    "\\MC C 3\r\nWhich one?\r\nA. one\r\nB. two\r\n\\ANSWER\r\nB\r\n",
    "\\TF C 1\r\nTrue or false?\r\n",
};

std::string importFile(size_t questions) {
    std::string text = "Questions for the bank\r\n";
    for (size_t i = 0; i < questions; ++i) text += kQuestions[i];
    return questions < kQuestions.size() ? text + "\\STOP\r\n" : text;
}

// The number the tool printed after "imported ", or 0 when it printed none.
size_t importedCount(const std::string& out) {
    const size_t at = out.find("imported ");
    return at == std::string::npos ? 0 : std::stoul(out.substr(at + 9));
}

// The bank the sweeps import into: two chapters with a figure, and key
// words of the teacher's own, which the import's letters for the key words
// it uses must not take the place of.
void makeBank(const std::string& bank) {
    ASSERT_EQ(run({"bank", "create", bank}).exitCode, 0);
    ASSERT_EQ(run({"bank", "fill", bank, "--chapters", "2", "--questions", "60", "--figures", "1"}).exitCode, 0);
    QWqBank b(nullptr);
    ASSERT_TRUE(b.open(bank, QWbankOpen::Quiet));
    EXPECT_TRUE(b.storeKeyWords({"Algebra", "Geometry"}).ok());
    ASSERT_EQ(b.status(), 0);
    b.close();
}

// The bank's key words and difficulty levels, one list after the other.
std::vector<std::string> nameLists(const std::string& bank) {
    QWqBank b(nullptr);
    if (!b.open(bank, QWbankOpen::Quiet)) return {"(not opened)"};
    std::vector<std::string> out = b.keyWords();
    out.emplace_back("|");
    out.insert(out.end(), b.difficultyNames().begin(), b.difficultyNames().end());
    b.close();
    return out;
}

}  // namespace

// The bank, its index, the import file, and the bank's bytes as made.
class QwtoolImportReadFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(makeBank(bank));
        data = qwtest::readFile(bank);
        keys = qwtest::readFile(index);
    }
    // The bank as made; an undo log a fault left is taken back.
    void restore() {
        qwtest::writeFile(bank, data);
        qwtest::writeFile(index, keys);
        static_cast<void>(qwsys::fileDelete(dir.file("b.j")));
    }
    qwtest::TempDir dir;
    const std::string bank = dir.file("b.1"), index = dir.file("b.i"), file = dir.file("q.txt");
    std::string data, keys;
};

TEST_F(QwtoolImportReadFaults, EveryReadOfATextImportFailsInTurn) {
    // The bank's contents; the chapter the last command opened is left out.
    const auto dump = [&] {
        std::string out = run({"bank", "dump", bank}).out;
        const size_t at = out.find(", current chapter ");
        if (at != std::string::npos) out.erase(at, out.find('\n', at) - at);
        return out;
    };
    const QWtoolArgs import = {"bank", "import", bank, file, "--duplicates", "move"};
    // The bank after importing the first n questions of the file, cleanly.
    std::vector<std::string> after;
    for (size_t n = 0; n <= kQuestions.size(); ++n) {
        restore();
        qwtest::writeFile(file, importFile(n));
        const Outcome o = run(import);
        ASSERT_EQ(o.exitCode, 0) << o.out << o.err;
        ASSERT_EQ(importedCount(o.out), n) << o.out;
        after.push_back(dump());
    }
    ASSERT_NE(after.front(), after.back());
    for (const char* followed : {"b.1", "b.i", "q.txt"}) {
        restore();
        qwsys::fileFaults::reset();
        qwsys::fileFaults::onlyFile(followed);
        qwsys::fileFaults::countReads();
        const Outcome clean = run(import);
        const int reads = qwsys::fileFaults::callCount(Op::Read);
        qwsys::fileFaults::reset();
        ASSERT_EQ(clean.exitCode, 0) << clean.err;
        ASSERT_GT(reads, 0) << followed;
        // A data file's read that ends early is its end; the index's and
        // the import file's are faults.
        for (const bool shortRead : {false, true}) {
            if (shortRead && std::string(followed) == "b.1") continue;
            // The import file's read error is answered OK (read again) and
            // Cancel (the import stops).
            for (const bool cancel : {false, true}) {
                if (cancel && std::string(followed) != "q.txt") continue;
                for (int n = 1; n <= reads; ++n) {
                    SCOPED_TRACE(std::string(followed) + (shortRead ? ": short read " : ": failed read ") +
                                 std::to_string(n) + " of " + std::to_string(reads) + (cancel ? ", cancelled" : ""));
                    restore();
                    qwsys::fileFaults::onlyFile(followed);
                    if (shortRead)
                        qwsys::fileFaults::shortenNthRead(n);
                    else
                        qwsys::fileFaults::failNth(Op::Read, n, qwsys::kErrReadFault);
                    QWtoolArgs words = import;
                    if (cancel) words.insert(words.end(), {"--cancel", "114"});
                    const Outcome o = run(words);
                    qwsys::fileFaults::reset();
                    const Outcome verified = run({"bank", "verify", bank});
                    EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
                    const size_t imported = importedCount(o.out);
                    ASSERT_LE(imported, kQuestions.size()) << o.out;
                    EXPECT_EQ(dump(), after[imported]) << o.out << o.err;
                    const std::string said = o.out + o.err;
                    EXPECT_EQ(said.find("error 0"), std::string::npos) << said;
                    // The import file's failed read is named with the system's error.
                    if (std::string(followed) == "q.txt" && !shortRead &&
                        o.out.find("message 114") != std::string::npos) {
                        EXPECT_NE(o.out.find("Disk read error 30 (The system cannot read"), std::string::npos) << o.out;
                    }
                    if (o.exitCode == 0) {
                        EXPECT_EQ(imported, kQuestions.size()) << "a part of the file passed as the whole: " << said;
                    } else {
                        EXPECT_FALSE(o.err.empty()) << "failed without a word: " << o.out;
                    }
                }
            }
        }
    }
}

// The difficulty levels the imported questions use (D 3) are named at the
// import's end; the disk refusing any write of the import, that last one
// included, is told and the tool exits 1, and the bank verifies sound.
TEST_F(QwtoolImportReadFaults, EveryWriteOfATextImportFailsInTurn) {
    qwtest::writeFile(file, importFile(kQuestions.size()));
    const QWtoolArgs import = {"bank", "import", bank, file, "--duplicates", "move"};
    restore();
    ASSERT_EQ(run(import).exitCode, 0);
    const std::vector<std::string> names = nameLists(bank);
    ASSERT_EQ(names, (std::vector<std::string>{"Algebra", "Geometry", "|", "a", "b", "c"}));
    for (const char* followed : {"b.1", "b.i"}) {
        restore();
        qwsys::fileFaults::reset();
        qwsys::fileFaults::onlyFile(followed);
        ASSERT_EQ(run(import).exitCode, 0);
        const int writes = qwsys::fileFaults::callCount(Op::Write);
        qwsys::fileFaults::reset();
        ASSERT_GT(writes, 0) << followed;
        for (int n = 1; n <= writes; ++n) {
            SCOPED_TRACE(std::string(followed) + ": write " + std::to_string(n) + " of " + std::to_string(writes));
            restore();
            qwsys::fileFaults::onlyFile(followed);
            qwsys::fileFaults::failNth(Op::Write, n, qwsys::kErrDiskFull);
            const Outcome o = run(import);
            qwsys::fileFaults::reset();
            const Outcome verified = run({"bank", "verify", bank});
            EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
            const std::string said = o.out + o.err;
            EXPECT_EQ(said.find("error 0"), std::string::npos) << said;
            if (o.exitCode == 0)
                EXPECT_EQ(nameLists(bank), names) << "a refused write passed as stored: " << said;
            else
                EXPECT_FALSE(o.err.empty()) << "failed without a word: " << o.out;
        }
    }
}
