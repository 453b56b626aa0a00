// Batches of stores: both files reach the disk once per checkpoint, and a
// crash at any write of a batch leaves the bank verifying, as it was at the
// last checkpoint (every item stored before the batch intact).
#include "bank/QWbankBatch.h"

#include <algorithm>
#include <map>

#include "bank/QWbankImage.h"
#include "tests/bank/QWbankFixture.h"

using namespace banktest;
using qwsys::fileFaults::Op;

namespace {

std::string text(char c, int length) { return std::string(static_cast<size_t>(length), c); }

// Question texts of chapter 1 by number; "" for a question it does not have.
using Texts = std::map<int, std::string>;

class BatchTest : public BankTest {
protected:
    // Questions 1-5, question 2 deleted again (free space), a figure.
    void build() {
        auto bank = newBank({{1, ""}});
        for (int n = 1; n <= 5; ++n) ASSERT_TRUE(storeQuestion(*bank, n, kTypeEssay, text(char('a' + n), 150 * n)));
        ASSERT_TRUE(storeFigure(*bank, 1, "Fig", "figure"));
        ASSERT_TRUE(bank->deleteQuestion(2));
        bank->close();
        data = qwtest::readFile(path);
        index = qwtest::readFile(dir.file("bank.i"));
    }
    void restore() {
        qwtest::writeFile(path, data);
        qwtest::writeFile(dir.file("bank.i"), index);
    }
    Texts texts(QWqBank& bank) {
        bank.readChapter(0);
        Texts t;
        for (int n = 1; n <= 12; ++n) t[n] = questionText(bank, n);
        return t;
    }
    std::string data, index;
};

// What a case does to the open bank: each step a batch of stores (or one
// plain save), the steps of one batch split by checkpoints.
struct Case {
    const char* what;
    bool batched;
    bool checkpoint;  // a checkpoint halfway
};

// New questions, rewrites that grow, shrink and keep their size, a
// deletion: the first half before the checkpoint, the rest after it.
bool firstHalf(QWqBank& bank) {
    bool ok = storeQuestion(bank, 6, kTypeEssay, text('x', 300));
    ok = storeQuestion(bank, 3, kTypeEssay, text('y', 900), QWnumberUse::Existing) && ok;
    return bank.deleteQuestion(1) && ok;
}
bool secondHalf(QWqBank& bank) {
    bool ok = storeQuestion(bank, 4, kTypeEssay, text('z', 100), QWnumberUse::Existing);
    ok = storeQuestion(bank, 5, kTypeEssay, text('w', 750), QWnumberUse::Existing) && ok;
    return storeQuestion(bank, 7, kTypeEssay, text('v', 2000)) && ok;
}

bool run(QWqBank& bank, const Case& c) {
    bank.readChapter(0);
    if (!c.batched) return storeQuestion(bank, 3, kTypeEssay, text('y', 900), QWnumberUse::Existing);
    QWbankBatch batch(bank);
    bool ok = firstHalf(bank);
    if (c.checkpoint) ok = batch.checkpoint() && ok;
    ok = secondHalf(bank) && ok;
    return batch.finish() && ok;
}

}  // namespace

TEST_F(BatchTest, ACrashAtAnyWriteLeavesTheBankAsAtItsLastCheckpoint) {
    build();
    const Case cases[] = {
        {"one save outside a batch", false, false},
        {"a batch", true, false},
        {"a batch with a checkpoint", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The states the disk may hold: before, at the checkpoint, after.
        restore();
        Texts before, halfway, after;
        int writes = 0;
        {
            auto bank = openBank(path);
            before = texts(*bank);
            if (c.batched && c.checkpoint) {
                bank->readChapter(0);
                ASSERT_TRUE(firstHalf(*bank));
                halfway = texts(*bank);
            }
        }
        restore();
        {
            auto bank = openBank(path);
            qwsys::fileFaults::reset();
            ASSERT_TRUE(run(*bank, c));
            writes = qwsys::fileFaults::callCount(Op::Write);
            qwsys::fileFaults::reset();
            after = texts(*bank);
        }
        // A save writes its body at once, then the index records.
        ASSERT_GE(writes, 3);
        int sawHalfway = 0;
        // How far the bank got: before, at the checkpoint, after; a crash
        // at a later write never finds it less far.
        int reached = 0;
        for (int n = 1; n <= writes; ++n) {
            SCOPED_TRACE("crash at write " + std::to_string(n));
            restore();
            {
                auto bank = openBank(path);
                qwsys::fileFaults::reset();
                qwsys::fileFaults::crashAtWrite(n);
                static_cast<void>(run(*bank, c));
                qwsys::fileFaults::reset();
            }
            EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{});
            auto bank = openBank(path);
            const Texts found = texts(*bank);
            if (!c.batched) {
                // The save is whole or not there; nothing else changes.
                Texts saved = before;
                saved[3] = after[3];
                EXPECT_TRUE(found == before || found == saved);
                continue;
            }
            // A crash after the log's write that commits a change finds the
            // change whole: the next open writes it into the index again.
            const int now = found == before ? 0 : c.checkpoint && found == halfway ? 1 : found == after ? 2 : -1;
            EXPECT_GE(now, reached) << "question 3: " << found.at(3).substr(0, 8);
            if (n == 1) {
                EXPECT_EQ(now, 0) << "nothing is committed before the first write";
            }
            reached = std::max(reached, now);
            if (now == 1) ++sawHalfway;
        }
        if (c.batched) {
            EXPECT_EQ(reached, 2) << "a crash at the last write finds the batch whole";
        }
        if (c.checkpoint) {
            EXPECT_GT(sawHalfway, 0) << "a crash after the checkpoint keeps its half";
        }
    }
}

TEST_F(BatchTest, ABatchFlushesEachFileOncePerCheckpoint) {
    build();
    restore();
    auto bank = openBank(path);
    bank->readChapter(0);
    qwsys::fileFaults::reset();
    {
        QWbankBatch batch(*bank);
        for (int n = 6; n <= 30; ++n) ASSERT_TRUE(storeQuestion(*bank, n, kTypeEssay, text('q', 40 * n)));
        EXPECT_EQ(qwsys::fileFaults::callCount(Op::Flush), 0) << "nothing is flushed item by item";
        ASSERT_TRUE(batch.checkpoint());
        EXPECT_EQ(qwsys::fileFaults::callCount(Op::Flush), 2)
            << "the data file, then the log (once for all its nodes), which commits: the index waits for a "
               "later checkpoint of the log";
        ASSERT_TRUE(storeQuestion(*bank, 31, kTypeEssay, "last"));
        ASSERT_TRUE(batch.finish());
    }
    EXPECT_LE(qwsys::fileFaults::callCount(Op::Flush), 8);
    bank->close();
    EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{});
}

TEST_F(BatchTest, BlocksFreedInABatchAreHandedOutOnlyAfterItsCheckpoint) {
    build();
    restore();
    auto bank = openBank(path);
    bank->readChapter(0);
    const QWquestionIndex old = questionRecord(*bank, 3);
    QWbankBatch batch(*bank);
    ASSERT_TRUE(storeQuestion(*bank, 3, kTypeEssay, text('y', 100), QWnumberUse::Existing));
    EXPECT_NE(questionRecord(*bank, 3).firstBlock, old.firstBlock) << "a rewrite in a batch moves";
    ASSERT_TRUE(storeQuestion(*bank, 8, kTypeEssay, text('n', 100)));
    EXPECT_NE(questionRecord(*bank, 8).firstBlock, old.firstBlock) << "the old body is not handed out yet";
    ASSERT_TRUE(batch.checkpoint());
    bool listed = false;
    for (const QWfreeExtent& e : freeLists(*bank).byPlace)
        listed = listed || (e.first <= old.firstBlock && old.firstBlock < e.first + e.count);
    EXPECT_TRUE(listed) << "free after the checkpoint";
    ASSERT_TRUE(storeQuestion(*bank, 9, kTypeEssay, text('m', 100)));
    ASSERT_TRUE(batch.finish());
    bank->close();
    EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{});
}

// A store that fails inside nested batches keeps its status through the ends
// of both: the caller reports the failure, never "error 0".
TEST_F(BatchTest, AFailedStoreKeepsItsStatusThroughNestedBatchEnds) {
    auto bank = newBank({{1, ""}});
    QWstatusWord failure;
    {
        QWbankBatch outer(*bank);
        {
            QWbankBatch inner(*bank);
            // The store's own writes: the first that reaches the file fails.
            bool stored = true;
            for (int n = 1; n <= 40 && stored; ++n) {
                qwsys::fileFaults::reset();
                qwsys::fileFaults::failNth(Op::Write, 1);
                stored = storeQuestion(*bank, n, kTypeEssay, text('q', 3000));
            }
            qwsys::fileFaults::reset();
            ASSERT_FALSE(stored);
            failure = bank->statusWord();
            ASSERT_TRUE(failure.failed());
            EXPECT_TRUE(inner.finish());
            EXPECT_EQ(bank->statusWord(), failure) << "the inner end kept it";
        }
        EXPECT_TRUE(outer.finish());
    }
    EXPECT_EQ(bank->statusWord(), failure) << "the outer end kept it";
}
