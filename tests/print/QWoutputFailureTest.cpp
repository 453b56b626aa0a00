// Outputs that cannot do all they were asked: a printer that refuses a page
// or the end of the document, Cancel in the abort window, and selected
// questions whose chapter or body cannot be read.  Each is told to the
// teacher once, the job says it is incomplete (the tools exit non-zero on
// it), and nothing that looks like a whole printout is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bank/QWbankImage.h"
#include "bank/QWqBank.h"
#include "export/QWwebCTexporter.h"
#include "platform/gui/GkLive.h"
#include "print/QWprintingWindow.h"
#include "platform/gui/GkPrinter.h"
#include "system/QWsysFile.h"
#include "system/QWsysFolder.h"
#include "print/QWprintJob.h"
#include "print/QWtestToDisk.h"
#include "resources/GkButtons.h"
#include "resources/QWstringIds.h"
#include "richtext/core/vlMemory.h"
#include "selection/QWtest.h"
#include "tests/print/QWtestToDiskFixture.h"
#include "tests/support/QWkeptIndexPool.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwsys::fileFaults::Op;

class OutputFailureTest : public printtest::DiskTest {
protected:
    // Chapter 1 of twelve essays long enough that they fill a few pages,
    // all selected; the printer's dialog answers into out.pdf.
    void SetUp() override {
        DiskTest::SetUp();
        addChapter(1);
        for (int n = 1; n <= kQuestions; ++n)
            store({.number = n, .type = kTypeEssay, .stem = printtest::questionWords(n)});
        newTest(true);
        for (int n = 1; n <= kQuestions; ++n) select(n);
        answerPrintDialog();
    }
    void TearDown() override {
        GkPrinter::setFaults({});
        qwsys::fileFaults::reset();
        DiskTest::TearDown();
    }

    enum class Output { TestPrint, BankPrint, DiskText, DiskRtf, WebCT };
    struct Outcome {
        std::vector<QWoutputPage> pages;  // printing only
        bool incomplete = false;
        QWprintOutcome outcome = QWprintOutcome::None;  // printing only
    };
    // Runs the output as its command does after its dialog.
    Outcome run(Output output, const std::function<void(QWprintJob&, const QWoutputPage&)>& onPage = {}) {
        Outcome o;
        if (output == Output::WebCT) {
            EXPECT_TRUE(qwsys::directoryCreate(dir.file("web")));
            QWwebCTexporter exporter(app);
            exporter.settings.folderName = "course";
            o.incomplete = !exporter.exportTo(dir.file("web"));
            return o;
        }
        QWprintJob job(app);
        if (output == Output::DiskText || output == Output::DiskRtf) {
            const uint8_t format = output == Output::DiskRtf ? kDiskRtf : kDiskPlainText;
            const QWtestToDiskSettings settings{.answerKey = 1, .orderKind = 2, .format = format};
            EXPECT_TRUE(job.writeTestToDisk(settings, QWdiskFile::create(outPath(format)), outPath(format)));
            o.incomplete = job.incomplete();
            return o;
        }
        job.setPageObserver([&](const QWoutputPage& p) {
            o.pages.push_back(p);
            if (onPage) onPage(job, p);
        });
        job.setRunMode(kPrintPrinter);
        if (output == Output::BankPrint)
            job.printChapterRange();
        else
            job.printSelectedVersions();
        o.incomplete = job.incomplete();
        o.outcome = job.outcome();
        return o;
    }
    // The texts of message 1541 shown.
    std::vector<std::string> missingNamed() const {
        std::vector<std::string> out;
        for (const QWmessageRequest& m : messages.messages())
            if (m.stringId == kMsgQuestionsMissing) out.push_back(m.params[0]);
        return out;
    }

    static constexpr int kQuestions = 12;
};

// A page the printer does not take, or a document it does not end: one
// message, the job incomplete, and (for a page) the job abandoned so that
// no file that looks whole is left.  Bank printing, test printing and the
// answer key each go through it.
TEST_F(OutputFailureTest, APageOrDocumentThePrinterRefusesIsToldAndAbandoned) {
    struct Case {
        const char* name;
        Output output;
        bool answerKey;
        enum { SecondPage, FirstKeyPage, EndOfDocument } fault;
    } cases[] = {
        {"test, second page", Output::TestPrint, false, Case::SecondPage},
        {"test, end of the document", Output::TestPrint, false, Case::EndOfDocument},
        {"answer key's first page", Output::TestPrint, true, Case::FirstKeyPage},
        {"bank, second page", Output::BankPrint, false, Case::SecondPage},
        {"bank, end of the document", Output::BankPrint, false, Case::EndOfDocument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test->header().versions[0].printAnswerKey = c.answerKey ? 1 : 0;
        GkPrinter::setFaults({});
        std::remove(pdf().c_str());
        messages.clear();
        const Outcome clean = run(c.output);
        ASSERT_FALSE(clean.incomplete);
        EXPECT_EQ(clean.outcome, QWprintOutcome::Finished);
        ASSERT_TRUE(messages.ids().empty());
        ASSERT_GE(clean.pages.size(), 3u);
        ASSERT_EQ(pdfPages(), static_cast<int>(clean.pages.size()));

        GkPrinterFaults faults;
        if (c.fault == Case::EndOfDocument) faults.failEndOfDocument = true;
        if (c.fault == Case::SecondPage) faults.failPage = 2;
        if (c.fault == Case::FirstKeyPage) {
            const auto key = std::find_if(clean.pages.begin(), clean.pages.end(),
                                          [](const QWoutputPage& p) { return p.kind == kPageKey; });
            ASSERT_NE(key, clean.pages.end());
            faults.failPage = static_cast<int>(key - clean.pages.begin()) + 1;
        }
        GkPrinter::setFaults(faults);
        std::remove(pdf().c_str());
        messages.clear();
        const Outcome failed = run(c.output);
        EXPECT_TRUE(failed.incomplete);
        EXPECT_EQ(failed.outcome, QWprintOutcome::Failed);
        EXPECT_EQ(messages.ids(), std::vector<int>{kMsgPrinterFailed});
        if (c.fault != Case::EndOfDocument) {
            EXPECT_EQ(failed.pages.size(), static_cast<size_t>(faults.failPage - 1));
            EXPECT_FALSE(qwsys::fileExists(pdf())) << "a printout cut short looks whole";
        }
    }
}

// Cancel in the abort window abandons the printer's job: nothing is left
// that looks like the whole printout, and no message is needed.
TEST_F(OutputFailureTest, CancelAbandonsTheJob) {
    for (Output output : {Output::TestPrint, Output::BankPrint}) {
        SCOPED_TRACE(output == Output::TestPrint ? "test" : "bank");
        std::remove(pdf().c_str());
        messages.clear();
        const Outcome o = run(output, [](QWprintJob& job, const QWoutputPage&) {
            if (job.printingWindow() != nullptr) job.printingWindow()->cancel();
        });
        EXPECT_GE(o.pages.size(), 1u);
        EXPECT_LT(o.pages.size(), 3u);
        EXPECT_FALSE(o.incomplete);
        EXPECT_EQ(o.outcome, QWprintOutcome::Cancelled);
        EXPECT_TRUE(messages.ids().empty());
        EXPECT_FALSE(qwsys::fileExists(pdf()));
    }
}

// A selected question whose body is damaged, or whose body the disk fails
// to give once, is left out of every output and named at the end; a read
// the disk failed leaves the bank as it was (the question is not dropped).
TEST_F(OutputFailureTest, QuestionsThatCannotBeReadAreNamedAtTheEnd) {
    app.bank().close();
    const std::string data = qwtest::readFile(dir.file("bank.1"));
    const std::string index = qwtest::readFile(dir.file("bank.i"));
    struct Damage {
        const char* name;
        bool diskFails;  // else question 2's body is damaged
        const char* named;
    } damages[] = {
        {"a damaged body", false, "Chapter 1, question 2"},
        {"a body the disk fails to give", true, "Chapter 1, question 1"},
    };
    const std::pair<const char*, Output> outputs[] = {
        {"test printing", Output::TestPrint},
        {"Test to Disk, text", Output::DiskText},
        {"Test to Disk, RTF", Output::DiskRtf},
        {"Test to WebCT", Output::WebCT},
    };
    for (const Damage& d : damages) {
        for (const auto& [outputName, output] : outputs) {
            // RTF reads each question for its fonts first: a read the disk
            // failed once there is read again for the text.
            if (d.diskFails && output == Output::DiskRtf) continue;
            SCOPED_TRACE(std::string(d.name) + ", " + outputName);
            app.bank().close();
            qwtest::writeFile(dir.file("bank.1"), data);
            qwtest::writeFile(dir.file("bank.i"), index);
            qwsys::fileFaults::reset();
            // Only the data file is followed: it is opened after this.
            if (d.diskFails) qwsys::fileFaults::onlyFile("bank.1");
            ASSERT_TRUE(app.bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
            app.bank().readChapter(0);
            if (d.diskFails)
                qwsys::fileFaults::failNth(Op::Read, 1, qwsys::kErrReadFault);
            else
                printtest::damageBody(app.bank(), 2, false);
            messages.clear();
            const Outcome o = run(output);
            qwsys::fileFaults::reset();
            EXPECT_TRUE(o.incomplete);
            EXPECT_EQ(missingNamed(), std::vector<std::string>{d.named});
            if (d.diskFails) {
                // The bank keeps every question.
                EXPECT_EQ(app.bank().chapters()[0].record.questionCount, kQuestions);
                app.bank().close();
                EXPECT_EQ(QWverifyBank(dir.file("bank.1")), std::vector<std::string>{});
            }
        }
    }
    ASSERT_TRUE(app.bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
}

// A header item of the test that cannot be read is left out and named with
// the missing questions at the end.
TEST_F(OutputFailureTest, AHeaderItemThatCannotBeReadIsNamedAtTheEnd) {
    setHeaderText(kPageHeader1Block, "Running words");
    // Its stored table now lies beyond the test file's end.
    test->header().blocks[kPageHeader1Block].offset = 1 << 30;
    const std::pair<const char*, Output> outputs[] = {
        {"test printing", Output::TestPrint},
        {"Test to Disk, text", Output::DiskText},
        {"Test to Disk, RTF", Output::DiskRtf},
    };
    for (const auto& [outputName, output] : outputs) {
        SCOPED_TRACE(outputName);
        messages.clear();
        const Outcome o = run(output);
        EXPECT_TRUE(o.incomplete);
        EXPECT_EQ(missingNamed(), std::vector<std::string>{"Page Header 1"});
    }
}

// Printing a test while the disk fails: each read of the print fails in
// turn, or comes back short.  The bank is never changed, and a print that
// does not hold every question tells the teacher which are missing.
TEST_F(OutputFailureTest, EveryReadOfPrintingATestFailsInTurn) {
    const qwtest::KeptIndexPool keptPool(dir.file("kept.1"));
    app.bank().close();
    const std::string data = qwtest::readFile(dir.file("bank.1"));
    const std::string index = qwtest::readFile(dir.file("bank.i"));
    // What the bank holds: each question and the size of its body.
    auto contents = [&] {
        QWqBank b(nullptr);
        if (!b.open(dir.file("bank.1"), QWbankOpen::Quiet) || !b.loadChapterList()) return std::string("cannot open");
        b.readChapter(0);
        std::string out = std::to_string(b.chapterCount()) + ":";
        for (const QWquestionEntry& q : b.currentQuestions()) {
            vlMemRef body = nullptr;
            QWquestionIndex r;
            out += " " + std::to_string(q.number) + (b.readQuestionData(q.number, body, r) ? "" : "?");
            if (body != nullptr) vlDisposeMemory(body);
        }
        b.close();
        return out;
    };
    const std::string original = contents();
    int reads = 0;  // by the last print
    // The bank opened again (the faults armed once it is open) and the test
    // printed; whether the print reported nothing missing.
    auto print = [&](const std::function<void()>& arm, bool shortRead) {
        app.bank().close();
        qwtest::writeFile(dir.file("bank.1"), data);
        qwtest::writeFile(dir.file("bank.i"), index);
        qwsys::fileFaults::reset();
        // A data file's read that ends early is its end; the index's is a fault.
        if (shortRead) qwsys::fileFaults::onlyFile("bank.i");
        EXPECT_TRUE(app.bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
        app.bank().readChapter(0);
        std::remove(pdf().c_str());
        messages.clear();
        arm();
        const Outcome o = run(Output::TestPrint);
        reads = qwsys::fileFaults::callCount(Op::Read);
        qwsys::fileFaults::reset();
        app.bank().close();
        return !o.incomplete;
    };
    ASSERT_TRUE(print([] { qwsys::fileFaults::countReads(); }, false));
    const int count = reads;
    ASSERT_GT(count, 5);
    for (const bool shortRead : {false, true}) {
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(std::string(shortRead ? "short read " : "failed read ") + std::to_string(n) + " of " +
                         std::to_string(count));
            const bool complete = print(
                [&] {
                    if (shortRead)
                        qwsys::fileFaults::shortenNthRead(n);
                    else
                        qwsys::fileFaults::failNth(Op::Read, n, qwsys::kErrReadFault);
                },
                shortRead);
            EXPECT_EQ(QWverifyBank(dir.file("bank.1")), std::vector<std::string>{});
            EXPECT_EQ(contents(), original);
            if (complete) {
                const std::string text = pdfText();
                for (int q = 1; q <= kQuestions; ++q)
                    EXPECT_NE(text.find(q < 10 ? "word0" + std::to_string(q) : "word" + std::to_string(q)),
                              std::string::npos)
                        << "reported complete without question " << q;
            } else {
                EXPECT_FALSE(messages.ids().empty()) << "incomplete without a word";
            }
        }
    }
    ASSERT_TRUE(app.bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
}

// qwtool's printing commands exit non-zero when the printer fails: here
// the PDF goes to a disk that is full.
TEST_F(OutputFailureTest, ThePrintingCommandsFailOnAFullDisk) {
    closeAll();
    const std::vector<std::vector<std::string>> commands = {
        {"test", "print", dir.file("exam.tst"), dir.file("bank"), "/dev/full"},
        {"bank", "print", dir.file("bank"), "/dev/full"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        const qwtest::ProcessResult r = qwtest::runQwtool(args);
        EXPECT_NE(r.exitCode, 0) << r.out;
        // The bank's command lists its messages with the pages.
        EXPECT_NE((r.out + r.err).find("Printing failed"), std::string::npos) << r.out << r.err;
    }
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

}  // namespace
