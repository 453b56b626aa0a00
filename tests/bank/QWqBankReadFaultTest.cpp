// Commands while the disk fails to read: each read of a command fails in
// turn, or comes back short.  The command either reports the failure and
// leaves the bank as it was, or, where it could read again, does all it was
// asked; the bank verifies sound either way.
#include <functional>

#include "bank/QWbankImage.h"
#include "tests/bank/QWbankFixture.h"

using namespace banktest;
using qwsys::fileFaults::Op;

namespace {

class ReadFaults : public BankTest {
protected:
    // Two chapters of questions and figures, with enough questions that a
    // chapter's records span several index nodes.
    void SetUp() override {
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
        for (int c = 0; c < bank.chapterCount; ++c) {
            bank.readChapter(c);
            const QWchapterEntry& e = bank.chapters[size_t(c)];
            out += std::string("chapter ") + e.displayName + " " + std::to_string(e.record.questionCount) + "/" +
                   std::to_string(e.record.figureCount) + ":";
            for (const QWquestionEntry& q : bank.questions)
                out += " " + std::to_string(q.number) + "=" + questionText(bank, q.number);
            for (const QWfigureEntry& f : bank.figures) out += " figure " + std::to_string(f.number);
            out += "\n";
        }
        bank.close();
        return out;
    }

    // Runs the command on the open bank with every read of it (the open and
    // the close included) failing in turn, then checks what it left.
    void failEachRead(const char* what, const std::function<bool(QWqBank&)>& command) {
        const auto run = [&] {
            QWqBank bank(&host);
            host.bank = &bank;
            bool ok = bank.open(path, QWbankOpen::Quiet) && bank.loadChapterList() && command(bank);
            bank.close();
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
    }

    std::string data, index, original;
};

}  // namespace

TEST_F(ReadFaults, OpeningAndReadingEveryChapter) {
    failEachRead("reading", [](QWqBank& bank) {
        for (int c = 0; c < bank.chapterCount; ++c) {
            bank.readChapter(c);
            if (bank.currentChapter != c) return false;
            for (const QWquestionEntry& q : bank.questions)
                if (questionText(bank, q.number).empty()) return false;
        }
        return true;
    });
}

TEST_F(ReadFaults, DeletingAQuestion) {
    failEachRead("deleting question 33", [](QWqBank& bank) {
        bank.readChapter(0);
        return bank.currentChapter == 0 && bank.deleteQuestion(33);
    });
}

TEST_F(ReadFaults, DeletingAChapter) {
    failEachRead("deleting chapter 2", [](QWqBank& bank) {
        bank.readChapter(1);
        return bank.currentChapter == 1 && bank.deleteChapter();
    });
}

TEST_F(ReadFaults, RenumberingQuestions) {
    failEachRead("renumbering", [](QWqBank& bank) {
        bank.readChapter(0);
        QWrenumberTable table;
        table[3] = 45;
        table[4] = 46;
        return bank.currentChapter == 0 && bank.renumberQuestions(3, 4, table);
    });
}
