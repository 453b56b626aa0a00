// Saving a question while the disk fails: each write of a save fails in
// turn; the save reports it, and the reopened bank is sound with every
// other question as it was.
#include "bank/QWbankImage.h"
#include "tests/bank/QWbankFixture.h"
#include "tests/support/QWbankEdits.h"

using namespace banktest;
using qwsys::fileFaults::Op;

namespace {

class BankFaults : public BankTest {
protected:
    // A bank with five questions, a figure and some free space.
    void build() {
        auto bank = newBank({{1, ""}, {2, ""}});
        for (int n = 1; n <= 5; ++n) ASSERT_TRUE(storeQuestion(*bank, n, n % 8, text(n, 200 * n)));
        ASSERT_TRUE(storeFigure(*bank, 1, "Fig", "figure"));
        ASSERT_TRUE(bank->deleteQuestion(2));
        bank->readChapter(1);
        ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "other chapter"));
        bank->close();
        data = qwtest::readFile(path);
        index = qwtest::readFile(dir.file("bank.i"));
    }
    void restore() {
        qwtest::writeFile(path, data);
        qwtest::writeFile(dir.file("bank.i"), index);
    }
    static std::string text(int n, int length) { return std::string(static_cast<size_t>(length), char('a' + n)); }

    std::string data, index;
};

struct Save {
    const char* what;
    int number;
    int length;
    QWnumberUse use;
};

}  // namespace

TEST_F(BankFaults, EveryFailedWriteOfASaveIsReportedAndLosesNothingElse) {
    build();
    const Save saves[] = {
        {"a new question", 6, 300, QWnumberUse::New},
        {"a question that grows", 3, 2000, QWnumberUse::Existing},
        {"a question that shrinks", 4, 100, QWnumberUse::Existing},
        {"a question of the same size", 5, 1000, QWnumberUse::Existing},
        {"a new question into free space", 2, 200, QWnumberUse::New},
    };
    for (const Save& s : saves) {
        // Count the writes of the save when nothing fails.
        restore();
        int writes = 0;
        {
            auto bank = openBank(path);
            qwsys::fileFaults::reset();
            ASSERT_TRUE(storeQuestion(*bank, s.number, kTypeEssay, text(9, s.length), s.use)) << s.what;
            writes = qwsys::fileFaults::callCount(Op::Write);
            qwsys::fileFaults::reset();
        }
        // The body goes in one write, then the index records.
        ASSERT_GE(writes, 3) << s.what;
        for (int n = 1; n <= writes; ++n) {
            SCOPED_TRACE(std::string(s.what) + ", write " + std::to_string(n));
            restore();
            {
                auto bank = openBank(path);
                qwsys::fileFaults::reset();
                qwsys::fileFaults::failNth(Op::Write, n);
                EXPECT_FALSE(storeQuestion(*bank, s.number, kTypeEssay, text(9, s.length), s.use));
                qwsys::fileFaults::reset();
            }
            // Reopen as the program does, then check both files.
            {
                auto bank = openBank(path);
                for (int c = 0; c < bank->chapterCount(); ++c) bank->readChapter(c);
                bank->readChapter(0);
                for (int q = 1; q <= 5; ++q) {
                    if (q == 2 || q == s.number) continue;
                    EXPECT_EQ(questionText(*bank, q), text(q, 200 * q)) << "question " << q;
                }
                std::string saved = questionText(*bank, s.number);
                // The saved question is either gone, the old one or the new one, never a mix.
                EXPECT_TRUE(saved.empty() || saved == text(9, s.length) || saved == text(s.number, 200 * s.number));
                bank->readChapter(1);
                EXPECT_EQ(questionText(*bank, 1), "other chapter");
            }
            EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{});
        }
    }
}

// Deleting a figure that questions link to, while the disk fails: each write
// of the deletion fails in turn.  The deletion reports it, and no question is
// ever left linked to a figure that is gone.
TEST_F(BankFaults, EveryFailedWriteOfAFigureDeletionIsReportedAndLeavesNoDanglingLink) {
    {
        auto bank = newBank({{1, ""}});
        ASSERT_TRUE(storeFigure(*bank, 1, "Kept", "kept figure"));
        ASSERT_TRUE(storeFigure(*bank, 2, "Gone", "deleted figure"));
        for (int n = 1; n <= 5; ++n) {
            bank->resetQuestionIndex(n);
            QWeditQuestionEntry(*bank, n, [&](QWquestionEntry& e) { e.figure = static_cast<uint8_t>(n % 2 == 1 ? 2 : 1); });
            ASSERT_TRUE(storeQuestion(*bank, n, kTypeEssay, text(n, 150)));
        }
        ASSERT_EQ(bank->currentFigures().size(), 2u);
        bank->close();
        data = qwtest::readFile(path);
        index = qwtest::readFile(dir.file("bank.i"));
    }
    int writes = 0;
    {
        auto bank = openBank(path);
        bank->readChapter(0);
        qwsys::fileFaults::reset();
        ASSERT_TRUE(bank->deleteFigure(2));
        writes = qwsys::fileFaults::callCount(Op::Write);
        qwsys::fileFaults::reset();
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(questionRecord(*bank, n).figure, n % 2 == 1 ? 0 : 1) << "question " << n;
    }
    // The log's segment that commits the deletion, then the index's writes.
    ASSERT_GE(writes, 3);
    for (int n = 1; n <= writes; ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        restore();
        {
            auto bank = openBank(path);
            bank->readChapter(0);
            qwsys::fileFaults::reset();
            qwsys::fileFaults::failNth(Op::Write, n);
            EXPECT_FALSE(bank->deleteFigure(2));
            qwsys::fileFaults::reset();
        }
        {
            auto bank = openBank(path);
            bank->readChapter(0);
            const bool figureKept = bank->figurePosition(2) >= 0;
            for (int q = 1; q <= 5; ++q) {
                EXPECT_EQ(questionText(*bank, q), text(q, 150)) << "question " << q;
                const int link = questionRecord(*bank, q).figure;
                if (q % 2 == 0) {
                    EXPECT_EQ(link, 1) << "question " << q << " keeps its link";
                }
                if (!figureKept) {
                    EXPECT_NE(link, 2) << "question " << q << " links to a deleted figure";
                }
            }
            EXPECT_GE(bank->figurePosition(1), 0) << "the other figure stays";
        }
        EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{});
    }
}
