// Chapter > Import Chapters while the disk fails: each read of the import
// (of either bank) fails in turn, or comes back short.  The import either
// does all it was asked or tells the teacher; the bank verifies sound every
// time and holds what it held or what the import makes of it, and the
// other bank is never changed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bank/QWbankImage.h"
#include "bank/QWqBank.h"
#include "content/QWchapterImporter.h"
#include "content/QWsampleFill.h"
#include "system/QWsysFile.h"
#include "richtext/core/vlMemory.h"
#include "tests/content/QWcontentFixture.h"
#include "tests/content/QWquietImportHost.h"
#include "tests/support/QWwriteFaults.h"

namespace {

using qwsys::fileFaults::Op;

using ImportHost = contenttest::QuietImportHost;

class ImportReadFaults : public ContentTest {
protected:
    // The other bank: two chapters of a few questions and a figure; the
    // bank: one chapter of its own.
    void SetUp() override {
        ContentTest::SetUp();
        fill(sourcePath(), 2);
        fill(targetPath(), 1);
        for (const std::string& p : files()) saved.push_back(qwtest::readFile(p));
    }
    std::string sourcePath() const { return dir.file("other.1"); }
    std::string targetPath() const { return dir.file("own.1"); }
    std::vector<std::string> files() const {
        return {sourcePath(), dir.file("other.i"), targetPath(), dir.file("own.i")};
    }
    void fill(const std::string& p, int chapters) {
        QWqBank b(nullptr);
        QWfillOptions o;
        o.chapters = chapters;
        o.questions = 6;
        o.figures = 1;
        std::string problem;
        ASSERT_TRUE(QWcreateSampleBank(b, p, o, &problem)) << problem;
        b.close();
    }
    void restore() {
        const std::vector<std::string> paths = files();
        for (size_t i = 0; i < paths.size(); ++i) qwtest::writeFile(paths[i], saved[i]);
    }

    // Chapter 2 of the other bank imported as chapter 12 into the open
    // bank, the faults armed once it is open (or, for the copy alone, just
    // before the chapter is copied and off after it); true when all of it
    // was copied and nothing was told.
    enum class Armed { FromTheOpen, ForTheCopy };
    bool importChapter(const std::function<void()>& arm, Armed armed = Armed::FromTheOpen) {
        QWqBank own(nullptr);
        if (!own.open(targetPath(), QWbankOpen::Quiet) || !own.loadChapterList()) return false;
        own.readChapter(0);
        if (armed == Armed::FromTheOpen) arm();
        bool done = false;
        if (std::unique_ptr<QWqBank> other = QWchapterImporter::openSource(own, sourcePath())) {
            QWchapterPlan plan;
            plan.start(own);
            plan.add({1, 12, ""});
            ImportHost host(own);
            QWchapterImporter importer(host, *other);
            done = importer.mergeNames(true);
            if (armed == Armed::ForTheCopy) arm();
            done = done && importer.run(plan) == QWchapterImporter::Outcome::Finished && host.skipped == 0;
            if (armed == Armed::ForTheCopy) qwsys::fileFaults::reset();
            other->close();
        }
        own.close();
        return done && own.status() == 0;
    }

    // What the bank holds: chapters with their counts, questions and
    // figures with their bodies.
    std::string contents() {
        QWqBank b(nullptr);
        if (!b.open(targetPath(), QWbankOpen::Quiet) || !b.loadChapterList()) return "cannot open";
        std::string out;
        for (int c = 0; c < b.chapterCount(); ++c) {
            b.readChapter(c);
            const QWchapterEntry& e = b.chapters()[size_t(c)];
            out += std::string("chapter ") + e.displayName + " " + std::to_string(e.record.questionCount) + "/" +
                   std::to_string(e.record.figureCount) + ":";
            for (const QWquestionEntry& q : b.currentQuestions()) {
                vlMemRef data = nullptr;
                QWquestionIndex r;
                out += " " + std::to_string(q.number);
                if (!b.readQuestionData(q.number, data, r)) out += "?";
                if (data != nullptr) {
                    out += "=" + std::to_string(vlGetMemoryByteSize(data));
                    vlDisposeMemory(data);
                }
            }
            for (const QWfigureEntry& f : b.currentFigures()) out += " figure " + std::to_string(f.number);
            out += "\n";
        }
        b.close();
        return out;
    }

    // After an import under a fault: the bank sound and the other bank
    // unchanged; the bank as after the clean import when it said it was
    // done, else told and as before it.
    void checkOutcome(bool ok, const std::string& original, const std::string& done) {
        EXPECT_EQ(QWverifyBank(targetPath()), std::vector<std::string>{});
        EXPECT_EQ(qwtest::readFile(sourcePath()), saved[0]) << "the other bank was changed";
        const std::string now = contents();
        if (ok) {
            EXPECT_EQ(now, done) << "reported done";
        } else {
            EXPECT_FALSE(messages.ids().empty()) << "failed without a word";
            EXPECT_EQ(now, original) << "reported failed";
        }
    }

    std::vector<std::string> saved;
};

TEST_F(ImportReadFaults, EveryReadOfTheImportFailsInTurn) {
    const std::string original = contents();
    qwsys::fileFaults::reset();
    ASSERT_TRUE(importChapter([] { qwsys::fileFaults::countReads(); }));
    const int reads = qwsys::fileFaults::callCount(Op::Read);
    qwsys::fileFaults::reset();
    const std::string done = contents();
    ASSERT_NE(done, original);
    ASSERT_GT(reads, 5);
    for (const bool shortRead : {false, true}) {
        for (int n = 1; n <= reads; ++n) {
            SCOPED_TRACE(std::string(shortRead ? "short read " : "failed read ") + std::to_string(n) + " of " +
                         std::to_string(reads));
            restore();
            qwsys::fileFaults::reset();
            messages.clear();
            // A data file's read that ends early is its end; an index's is
            // a fault.  Only the other bank's files are opened after this.
            if (shortRead) qwsys::fileFaults::onlyFile("other.i");
            const bool ok = importChapter([&] {
                if (shortRead)
                    qwsys::fileFaults::shortenNthRead(n);
                else
                    qwsys::fileFaults::failNth(Op::Read, n, qwsys::kErrReadFault);
            });
            qwsys::fileFaults::reset();
            checkOutcome(ok, original, done);
        }
    }
}

// Chapter > Import while the disk fails to store: each write, set-end and
// flush of copying the chapter (the batch's last flushes with them) fails
// in turn, once and from then on.
// An import the disk cut short takes the chapter it was copying out again
// (or, where the disk refuses even that, is taken back whole): the bank
// never keeps a chapter half copied.
using ImportWriteFaults = ImportReadFaults;

TEST_F(ImportWriteFaults, EveryWriteOfCopyingTheChapterFailsInTurn) {
    const std::string original = contents();
    std::vector<qwtest::WriteFault> faults = qwtest::everyWriteFault(
        [&] { ASSERT_TRUE(importChapter([] { qwsys::fileFaults::reset(); }, Armed::ForTheCopy)); });
    const std::string done = contents();
    ASSERT_NE(done, original);
    ASSERT_GT(faults.size(), 4u);
    for (const qwtest::WriteFault& f : faults) {
        SCOPED_TRACE(f.name());
        restore();
        messages.clear();
        checkOutcome(importChapter([&] { f.arm(); }, Armed::ForTheCopy), original, done);
    }
}

}  // namespace
