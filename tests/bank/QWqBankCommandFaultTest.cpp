// Commands while the disk fails: each read of a command fails in turn, or
// comes back short, and so does each write and each disk flush.  A failed
// read is reported and leaves the bank as it was (or, where the command could
// read again, it does all it was asked); a failed write or flush is always
// reported.  The bank verifies sound every time, holding either what it held
// or what the command makes of it.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bank/QWbankImage.h"
#include "bank/QWblockFile.h"
#include "tests/bank/QWbankFixture.h"
#include "tests/support/QWkeptIndexPool.h"
#include "tests/support/QWwriteFaults.h"

using namespace banktest;
using qwsys::fileFaults::Op;

namespace {

class CommandFaults : public BankTest {
protected:
    // Two chapters of questions and figures, with enough questions that a
    // chapter's records span several index nodes; the index engine's pool
    // kept for the test's life.
    void SetUp() override {
        keptPool = std::make_unique<qwtest::KeptIndexPool>(dir.file("kept.1"));
        auto bank = newBank({{1, ""}, {2, ""}});
        for (int n = 1; n <= 40; ++n) ASSERT_TRUE(storeQuestion(*bank, n, n % 8, text(n)));
        ASSERT_TRUE(storeFigure(*bank, 1, "Fig", "figure"));
        bank->readChapter(1);
        for (int n = 1; n <= 6; ++n) ASSERT_TRUE(storeQuestion(*bank, n, kTypeEssay, text(100 + n)));
        bank->close();
        data = qwtest::readFile(path);
        index = qwtest::readFile(dir.file("bank.i"));
        original = contents();
    }
    void TearDown() override {
        keptPool.reset();
        BankTest::TearDown();
    }
    void restore() {
        qwtest::writeFile(path, data);
        qwtest::writeFile(dir.file("bank.i"), index);
    }
    static std::string text(int n) { return "question " + std::to_string(n) + std::string(size_t(n % 5) * 90, 'x'); }

    // What the bank holds, as a teacher would see it: chapters with their
    // counts, questions with their texts, figures.
    std::string contents() {
        QWqBank bank(&host);
        if (!bank.open(path, QWbankOpen::Quiet) || !bank.loadChapterList()) return "cannot open";
        std::string out;
        for (int c = 0; c < bank.chapterCount(); ++c) {
            bank.readChapter(c);
            const QWchapterEntry& e = bank.chapters()[size_t(c)];
            out += std::string("chapter ") + e.displayName + " " + std::to_string(e.record.questionCount) + "/" +
                   std::to_string(e.record.figureCount) + ":";
            for (const QWquestionEntry& q : bank.currentQuestions())
                out += " " + std::to_string(q.number) + "=" +
                       std::to_string(std::hash<std::string>{}(questionText(bank, q.number)) % 10000);
            for (const QWfigureEntry& f : bank.currentFigures()) out += " figure " + std::to_string(f.number);
            out += "\n";
        }
        bank.close();
        return out;
    }

    // Runs the command on the open bank with every read of it (the open and
    // the close included) failing in turn, or coming back short, and every
    // write, flush and set-end failing in turn, once and from then on; then
    // checks what it left.  A command that splits or joins index nodes
    // writes linked nodes one by one: what a failure between them left half
    // made is taken back at once, or by the next open from the undo log
    // beside the index, which is gone again after it.
    enum class Faults { All, Reads };
    void failEachCall(const char* what, const std::function<bool(QWqBank&)>& command, Faults which = Faults::All) {
        QWstatusWord status;
        const auto run = [&] {
            QWqBank bank(&host);
            host.bank = &bank;
            bool ok = bank.open(path, QWbankOpen::Quiet) && bank.loadChapterList() && command(bank);
            status = ok ? kStatusOk : bank.statusWord();
            bank.close();
            if (!status.failed()) status = bank.statusWord();
            return ok && bank.status() == 0;
        };
        restore();
        qwsys::fileFaults::reset();
        qwsys::fileFaults::countReads();
        ASSERT_TRUE(run()) << what;
        const int reads = qwsys::fileFaults::callCount(Op::Read);
        qwsys::fileFaults::reset();
        const std::string done = contents();
        ASSERT_GT(reads, 5) << what;
        for (bool shortRead : {false, true}) {
            for (int n = 1; n <= reads; ++n) {
                SCOPED_TRACE(std::string(what) + (shortRead ? ", short read " : ", failed read ") +
                             std::to_string(n) + " of " + std::to_string(reads));
                restore();
                qwsys::fileFaults::reset();
                if (shortRead) {
                    // A data file's read that ends early is its end; the index's is a fault.
                    qwsys::fileFaults::onlyFile("bank.i");
                    qwsys::fileFaults::shortenNthRead(n);
                } else {
                    qwsys::fileFaults::failNth(Op::Read, n, qwsys::kErrReadFault);
                }
                const bool ok = run();
                qwsys::fileFaults::reset();
                EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{});
                EXPECT_EQ(contents(), ok ? done : original) << (ok ? "reported done" : "reported failed");
            }
        }
        if (which == Faults::Reads) return;
        restore();
        for (const qwtest::WriteFault& fault : qwtest::everyWriteFault([&] { ASSERT_TRUE(run()) << what; })) {
            SCOPED_TRACE(std::string(what) + ", " + fault.name());
            restore();
            fault.arm();
            const bool ok = run();
            qwsys::fileFaults::reset();
            EXPECT_FALSE(ok) << "a failed write or flush passed as done";
            EXPECT_NE(QWstatusNote(status).find("system error"), std::string::npos) << QWstatusNote(status);
            // Opened again as the program opens it, every chapter read.
            const std::string now = contents();
            EXPECT_TRUE(now == original || now == done) << now;
            EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{});
            EXPECT_FALSE(QWblockFile::exists(dir.file("bank.j"))) << "the undo log outlived the open that took it back";
        }
    }

    std::unique_ptr<qwtest::KeptIndexPool> keptPool;
    std::string data, index, original;
};

}  // namespace

TEST_F(CommandFaults, OpeningAndReadingEveryChapter) {
    failEachCall("reading", [](QWqBank& bank) {
        for (int c = 0; c < bank.chapterCount(); ++c) {
            bank.readChapter(c);
            if (bank.currentChapterPosition() != c) return false;
            for (const QWquestionEntry& q : bank.currentQuestions()) {
                QWelementTable table;
                int32_t offset = 0;
                if (!bank.readQuestionTable(q.number, table, offset) || offset < 0) return false;
                std::string text(static_cast<size_t>(std::llabs(table.entries[0].length)), '\0');
                if (bank.dataFile().read(offset, static_cast<int32_t>(text.size()), text.data()) != kBlockOk)
                    return false;
            }
        }
        return true;
    });
}

TEST_F(CommandFaults, DeletingAQuestion) {
    failEachCall("deleting question 33", [](QWqBank& bank) {
        bank.readChapter(0);
        return bank.currentChapterPosition() == 0 && bank.deleteQuestion(33);
    });
}

TEST_F(CommandFaults, DeletingAChapter) {
    failEachCall("deleting chapter 2", [](QWqBank& bank) {
        bank.readChapter(1);
        return bank.currentChapterPosition() == 1 && bank.deleteChapter();
    });
}

TEST_F(CommandFaults, RenumberingQuestions) {
    failEachCall("renumbering", [](QWqBank& bank) {
        bank.readChapter(0);
        QWrenumberTable table;
        table[3] = 45;
        table[4] = 46;
        return bank.currentChapterPosition() == 0 && bank.renumberQuestions(3, 4, table);
    });
}

TEST_F(CommandFaults, AddingAChapter) {
    failEachCall("adding chapter 3", [](QWqBank& bank) { return bank.addChapter(3, "", "Added") >= 0; });
}
