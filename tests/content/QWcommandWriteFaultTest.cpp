// Filling a bank and importing chapters while the disk fails: each write,
// flush and set-end of the command fails in turn.
// The command says it failed and why (a system error, never "error 0"), and
// the bank, opened again as the program opens it, verifies sound with every
// chapter it held before as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bank/QWbankImage.h"
#include "bank/QWbankMessages.h"
#include "bank/QWblockFile.h"
#include "bank/QWqBank.h"
#include "content/QWchapterImporter.h"
#include "content/QWchapterPlan.h"
#include "content/QWqElement.h"
#include "content/QWquestion.h"
#include "content/QWsampleFill.h"
#include "resources/QWstringIds.h"
#include "tests/content/QWcontentFixture.h"
#include "tests/content/QWquietImportHost.h"
#include "tests/support/QWkeptIndexPool.h"
#include "tests/support/QWstatusPrinters.h"
#include "tests/support/QWwriteFaults.h"

namespace {

using WriteImportHost = contenttest::QuietImportHost;

class CommandWriteFaults : public ContentTest {
protected:
    // Two chapters of questions and figures; the index engine's pool kept
    // for the test's life.
    void SetUp() override {
        ContentTest::SetUp();
        keptPool = std::make_unique<qwtest::KeptIndexPool>(dir.file("kept.1"));
        target = dir.file("target.1");
        {
            QWqBank b(nullptr);
            QWfillOptions o;
            o.chapters = 2;
            o.questions = 12;
            o.figures = 2;
            std::string problem;
            ASSERT_TRUE(QWcreateSampleBank(b, target, o, &problem)) << problem;
            b.close();
        }
        data = qwtest::readFile(target);
        index = qwtest::readFile(dir.file("target.i"));
        before = chapters();
        ASSERT_EQ(before.size(), 2u);
    }
    void TearDown() override {
        keptPool.reset();
        ContentTest::TearDown();
    }
    void restore() {
        qwtest::writeFile(target, data);
        qwtest::writeFile(dir.file("target.i"), index);
    }

    // Each chapter as a line: its name, counts and every item's body.
    std::vector<std::string> chapters() {
        QWqBank b(nullptr);
        std::vector<std::string> lines;
        if (!b.open(target, QWbankOpen::Quiet) || !b.loadChapterList()) return {"cannot open"};
        for (int c = 0; c < b.chapterCount(); ++c) {
            b.readChapter(c);
            const QWchapterEntry& e = b.chapters()[size_t(c)];
            std::string line = std::string(e.displayName) + " " + std::to_string(e.record.questionCount) + "/" +
                               std::to_string(e.record.figureCount) + ":";
            auto body = [&](vlMemRef ref) {
                std::string bytes;
                if (ref == nullptr) return std::string("none");
                bytes.assign(static_cast<const char*>(vlUseMemory(ref)), size_t(vlGetMemoryByteSize(ref)));
                vlUnuseMemory(ref);
                vlDisposeMemory(ref);
                return std::to_string(std::hash<std::string>{}(bytes) % 100000);
            };
            for (const QWfigureEntry& f : b.currentFigures()) {
                vlMemRef ref = nullptr;
                QWfigureIndex r;
                line += " f" + std::to_string(f.number) + "=" + (b.readFigureData(f.number, ref, r) ? body(ref) : "x");
            }
            for (const QWquestionEntry& q : b.currentQuestions()) {
                vlMemRef ref = nullptr;
                QWquestionIndex r;
                line += " q" + std::to_string(q.number) + "=" + (b.readQuestionData(q.number, ref, r) ? body(ref) : "x");
            }
            lines.push_back(line);
        }
        b.close();
        return lines;
    }

    // Runs the command (which returns false, with the cause in *cause, when
    // it failed) under every write fault.
    void failEachWrite(const std::function<bool(QWqBank&, std::string*)>& command) {
        const auto run = [&](std::string* cause) {
            QWqBank b(nullptr);
            if (!b.open(target, QWbankOpen::Quiet) || !b.loadChapterList()) {
                *cause = QWstatusNote(b.statusWord());
                return false;
            }
            bool ok = command(b, cause);
            b.close();
            if (ok && b.status() != 0) *cause = QWstatusNote(b.statusWord());
            return ok && b.status() == 0;
        };
        restore();
        std::string cause;
        // Failures that pass and failures that last: the batch's flush
        // writes linked index nodes one by one, and a disk that fails between
        // them is taken back (at once, or from the undo log at the next open).
        const std::vector<qwtest::WriteFault> faults =
            qwtest::everyWriteFault([&] { ASSERT_TRUE(run(&cause)) << cause; }, qwtest::Lasting::Tried);
        ASSERT_GT(faults.size(), 10u);
        for (const qwtest::WriteFault& fault : faults) {
            SCOPED_TRACE(fault.name());
            restore();
            messages.clear();
            cause.clear();
            fault.arm();
            const bool ok = run(&cause);
            qwsys::fileFaults::reset();
            EXPECT_FALSE(ok) << "a failed write or flush passed as done";
            EXPECT_NE(cause.find("system error"), std::string::npos) << cause;
            const std::vector<std::string> now = chapters();
            EXPECT_GE(now.size(), before.size());
            for (size_t c = 0; c < std::min(now.size(), before.size()); ++c) EXPECT_EQ(now[c], before[c]) << "chapter " << c + 1;
            const std::vector<std::string> problems = QWverifyBank(target);
            EXPECT_TRUE(problems.empty()) << problems.front();
            EXPECT_FALSE(QWblockFile::exists(dir.file("target.j"))) << "the undo log outlived the open that took it back";
        }
    }

    std::unique_ptr<qwtest::KeptIndexPool> keptPool;
    std::string target, data, index;
    std::vector<std::string> before;
};

TEST_F(CommandWriteFaults, FillingABank) {
    failEachWrite([](QWqBank& b, std::string* cause) {
        QWfillOptions o;
        o.chapters = 1;
        o.questions = 4;
        o.figures = 1;
        o.seed = 7;
        return QWfillBank(b, o, cause);
    });
}

// A fill long enough that the index file grows: what a failure takes back
// leaves the index at the length the fill found.
TEST_F(CommandWriteFaults, FillingABankUntilItsIndexGrows) {
    const auto fill = [](QWqBank& b, std::string* cause) {
        QWfillOptions o;
        o.chapters = 1;
        o.questions = 120;
        o.seed = 7;
        return QWfillBank(b, o, cause);
    };
    {
        QWqBank b(nullptr);
        std::string cause;
        ASSERT_TRUE(b.open(target, QWbankOpen::Quiet) && b.loadChapterList());
        ASSERT_TRUE(fill(b, &cause)) << cause;
        b.close();
        ASSERT_GT(qwtest::readFile(dir.file("target.i")).size(), index.size()) << "the fill grew the index";
    }
    failEachWrite(fill);
}

TEST_F(CommandWriteFaults, ImportingAChapter) {
    const std::string source = dir.file("source.1");
    {
        QWqBank b(nullptr);
        QWfillOptions o;
        o.questions = 5;
        o.figures = 1;
        o.seed = 3;
        std::string problem;
        ASSERT_TRUE(QWcreateSampleBank(b, source, o, &problem)) << problem;
        b.close();
    }
    failEachWrite([&](QWqBank& b, std::string* cause) {
        std::unique_ptr<QWqBank> other = QWchapterImporter::openSource(b, source);
        if (other == nullptr) return *cause = "the source does not open", false;
        QWchapterPlan plan;
        plan.start(b);
        plan.add({0, 7, ""});
        WriteImportHost host(b);
        QWchapterImporter importer(host, *other);
        const bool ok = importer.mergeNames(true) && importer.run(plan) == QWchapterImporter::Outcome::Finished;
        other->close();
        if (!ok) *cause = messages.messages().empty() ? "no message" : messages.messages().back().text;
        return ok;
    });
}

// Storing a question whose QuickTime pieces changed writes the count in the
// bank's header: a header write that fails is told (message 455), never
// passed over as stored.
TEST_F(CommandWriteFaults, AQuickTimeCountTheHeaderDidNotTakeIsTold) {
    constexpr int kNumber = 13;
    {
        // Question 13 of chapter 1, an essay whose second piece is a
        // QuickTime movie the header counts.
        QWqBank b(nullptr);
        ASSERT_TRUE(b.open(target, QWbankOpen::Quiet) && b.loadChapterList());
        b.readChapter(0);
        std::mt19937 rng(7);
        ASSERT_TRUE(QWstoreSampleQuestion(b, kNumber, kTypeEssay, 5, rng, QWnumberUse::New, 0));
        QWelementTable table;
        int32_t offset = 0;
        ASSERT_TRUE(b.readQuestionTable(kNumber, table, offset));
        ASSERT_GE(table.entryCount(), 2);
        table.entries[1].pieceKind = kPieceQuickTime;
        table.entries[1].length = 0;
        ASSERT_TRUE(b.writeElementTable(table, b.questionOffset(kNumber)));
        ASSERT_TRUE(b.addQuickTimeCount(1));
        b.close();
        data = qwtest::readFile(target);
        index = qwtest::readFile(dir.file("target.i"));
    }
    // The movie taken out and the question stored; whether it says stored.
    const auto store = [&] {
        QWqBank b(nullptr);
        if (!b.open(target, QWbankOpen::Quiet) || !b.loadChapterList()) return false;
        b.readChapter(0);
        QWquestion q(&b);
        if (!q.loadQuestion(kNumber)) return false;
        for (int e = 0; e < q.elementCount(); ++e)
            for (int i = q.getElement(e)->itemCount() - 1; i >= 0; --i)
                if (q.getElement(e)->getItem(i)->pieceKind() == kPieceQuickTime) q.getElement(e)->removeItem(i);
        q.setModified(true);
        const QWquestionEntry& entry = b.questionEntry(kNumber);
        const bool stored = q.storeQuestion(static_cast<int8_t>(entry.keyWord), static_cast<int8_t>(entry.difficulty),
                                            -1, -1);
        b.close();
        return stored;
    };
    const auto countOnDisk = [&] {
        QWqBank b(nullptr);
        EXPECT_TRUE(b.open(target, QWbankOpen::Quiet));
        return b.header().quickTimeCount;
    };
    restore();
    const std::vector<qwtest::WriteFault> faults =
        qwtest::everyWriteFault([&] { ASSERT_TRUE(store()); }, qwtest::Lasting::Skipped);
    ASSERT_EQ(countOnDisk(), 0);
    ASSERT_FALSE(faults.empty());
    for (const qwtest::WriteFault& fault : faults) {
        SCOPED_TRACE(fault.name());
        restore();
        messages.clear();
        fault.arm();
        const bool stored = store();
        qwsys::fileFaults::reset();
        const std::vector<int> ids = messages.ids();
        const bool told = std::find(ids.begin(), ids.end(), kMsgBankWriteFailed) != ids.end();
        if (stored && !told) {
            EXPECT_EQ(countOnDisk(), 0) << "a count the header did not take passed as stored";
        }
    }
}

}  // namespace
