// Printing a question bank while the disk fails: each read that opening
// and printing the bank make of its data file, then of its index, fails in
// turn (the index's reads come back short too).  The bank is never changed and verifies
// sound, and a print is either the whole bank or tells the teacher what it
// left out and why: never a printout that quietly lacks questions.  A
// test's outputs name a linked figure the disk failed to give as well.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bank/QWbankImage.h"
#include "bank/QWbankMessages.h"
#include "bank/QWqBank.h"
#include "print/QWprintJob.h"
#include "print/QWtestToDisk.h"
#include "resources/QWstringIds.h"
#include "system/QWsysFile.h"
#include "tests/print/QWtestToDiskFixture.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwsys::fileFaults::Op;

// Whether a message shows "error 0" (a failure without its status).
bool showsErrorZero(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (size_t at = text.find("error 0"); at != std::string::npos; at = text.find("error 0", at + 1))
        if (at + 7 == text.size() || !std::isdigit(static_cast<unsigned char>(text[at + 7]))) return true;
    return false;
}

// Each item's marker word, as pdftotext finds it in the printout.
const char* const kMarkers[] = {"alphaone", "alphatwo", "alphathree", "figurealpha",
                                "betaone",  "betatwo",  "figurebeta"};

class BankPrintReadFaults : public printtest::DiskTest {
protected:
    // Chapter 1: three questions, the second linked to figure 1 (printed
    // beside it); chapter 2: two questions and an unlinked figure (printed
    // at the chapter's end).  Every line the print can add is asked for.
    void SetUp() override {
        DiskTest::SetUp();
        addChapter(1);
        store({.number = 1, .type = kTypeEssay, .stem = "alphaone apple"});
        storeFigure(1, "figurealpha");
        store({.number = 2, .type = kTypeEssay, .stem = "alphatwo brook", .figure = 1});
        store({.number = 3, .type = kTypeEssay, .stem = "alphathree cedar"});
        addChapter(2);
        store({.number = 1, .type = kTypeEssay, .stem = "betaone delta"});
        store({.number = 2, .type = kTypeEssay, .stem = "betatwo ember"});
        storeFigure(1, "figurebeta");
        // A test of chapter 1's questions, for the outputs of a test.
        app.bank().readChapter(0);
        newTest(true);
        for (int n = 1; n <= 3; ++n) select(n);
        answerPrintDialog();
        app.bank().close();
        data = qwtest::readFile(dir.file("bank.1"));
        index = qwtest::readFile(dir.file("bank.i"));
    }
    void TearDown() override {
        qwsys::fileFaults::reset();
        DiskTest::TearDown();
    }

    // The bank as it was made, opened as the tools open it (a refused open
    // told through the bank's messages) and every chapter printed, with
    // the file followed and arm called before the open: the bank's index
    // is read whole by the open and kept, so a print's reads of it are the
    // open's.  Whether the print said it was complete; `reads` holds the
    // reads the open and the print made.
    bool print(const char* file, const std::function<void()>& arm) {
        qwtest::writeFile(dir.file("bank.1"), data);
        qwtest::writeFile(dir.file("bank.i"), index);
        std::remove(pdf().c_str());
        messages.clear();
        qwsys::fileFaults::reset();
        qwsys::fileFaults::onlyFile(file);
        arm();
        QWqBank& bank = app.bank();
        bool complete = false;
        if (!bank.openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet)) {
            QWreportOpenFailure(bank);
        } else {
            QWreportOpened(bank);
            bank.readChapter(0);
            QWprintJob job(app);
            QWbankPrintSettings settings = job.bankPrintSettings();
            settings.printKeyWordInfo = 1;
            settings.printFigureInfo = 1;
            settings.printStatistics = 1;
            job.setBankPrintSettings(settings);
            job.setRunMode(kPrintPrinter);
            EXPECT_TRUE(job.beginBankCommand());
            job.printChapterRange();
            complete = !job.incomplete() && job.outcome() == QWprintOutcome::Finished;
        }
        reads = qwsys::fileFaults::callCount(Op::Read);
        qwsys::fileFaults::reset();
        bank.close();
        return complete;
    }

    std::string data, index;
    int reads = 0;
};

TEST_F(BankPrintReadFaults, EveryReadOfPrintingABankFailsInTurn) {
    std::set<std::string> named;  // what the prints said they left out
    for (const char* file : {"bank.1", "bank.i"}) {
        ASSERT_TRUE(print(file, [] { qwsys::fileFaults::countReads(); })) << file;
        const int count = reads;
        ASSERT_GT(count, 0) << file;
        ASSERT_TRUE(messages.ids().empty());
        const std::string text = pdfText();
        for (const char* marker : kMarkers) ASSERT_NE(text.find(marker), std::string::npos) << marker;
        // What a clean print leaves of the files: each fault must leave the same.
        const std::string printedData = qwtest::readFile(dir.file("bank.1"));
        const std::string printedIndex = qwtest::readFile(dir.file("bank.i"));
        ASSERT_TRUE(printedData == data) << "a clean print wrote the data file";
        // A data file's read that ends early is its end; the index's is a fault.
        for (const bool shortRead : {false, true}) {
            if (shortRead && std::string(file) == "bank.1") continue;
            for (int n = 1; n <= count; ++n) {
                SCOPED_TRACE(std::string(file) + (shortRead ? ": short read " : ": failed read ") +
                             std::to_string(n) + " of " + std::to_string(count));
                const bool complete = print(file, [&] {
                    if (shortRead)
                        qwsys::fileFaults::shortenNthRead(n);
                    else
                        qwsys::fileFaults::failNth(Op::Read, n, qwsys::kErrReadFault);
                });
                EXPECT_EQ(QWverifyBank(dir.file("bank.1")), std::vector<std::string>{});
                // As the bank was, or as a clean open and close leave it.
                EXPECT_TRUE(qwtest::readFile(dir.file("bank.1")) == data) << "the data file was changed";
                const std::string indexNow = qwtest::readFile(dir.file("bank.i"));
                EXPECT_TRUE(indexNow == index || indexNow == printedIndex) << "the index was changed";
                if (complete) {
                    // A read retried, or one the print did not need.
                    EXPECT_TRUE(messages.ids().empty());
                    const std::string printed = pdfText();
                    for (const char* marker : kMarkers)
                        EXPECT_NE(printed.find(marker), std::string::npos) << "complete without " << marker;
                    continue;
                }
                // The teacher is told what is missing, or why the bank did
                // not open.
                ASSERT_FALSE(messages.ids().empty()) << "incomplete without a word";
                for (const QWmessageRequest& m : messages.messages()) {
                    EXPECT_FALSE(showsErrorZero(m.text)) << m.text;
                    if (m.stringId != kMsgQuestionsMissing) continue;
                    std::istringstream lines(m.params[0]);
                    for (std::string line; std::getline(lines, line);) named.insert(line);
                }
            }
        }
    }
    // Each question and figure the disk failed to give was named.
    const std::set<std::string> items = {"Chapter 1, question 1", "Chapter 1, question 2", "Chapter 1, question 3",
                                          "Chapter 1, figure a)",  "Chapter 2, question 1", "Chapter 2, question 2",
                                          "Chapter 2, figure a)"};
    EXPECT_EQ(named, items);
}

// Test printing and Test to Disk (RTF) of the test while each read of the
// data file fails in turn: an output that left something out names it, and
// the figure linked to question 2 is named when the disk did not give it.
TEST_F(BankPrintReadFaults, AFigureOfATestTheDiskFailsToGiveIsNamed) {
    const std::string rtf = dir.file("out.rtf");
    for (const bool toDisk : {false, true}) {
        SCOPED_TRACE(toDisk ? "Test to Disk, RTF" : "test printing");
        std::set<std::string> named;
        // The bank opened on chapter 1 and the output run with arm called
        // once it is open; whether it said it was complete.
        const auto output = [&](const std::function<void()>& arm) {
            app.bank().close();
            qwtest::writeFile(dir.file("bank.1"), data);
            qwtest::writeFile(dir.file("bank.i"), index);
            qwsys::fileFaults::reset();
            qwsys::fileFaults::onlyFile("bank.1");
            EXPECT_TRUE(app.bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
            app.bank().readChapter(0);
            messages.clear();
            arm();
            bool complete = false;
            {
                QWprintJob job(app);
                if (toDisk) {
                    const QWtestToDiskSettings settings{.answerKey = 0, .orderKind = 2, .format = kDiskRtf};
                    EXPECT_TRUE(job.writeTestToDisk(settings, QWdiskFile::create(rtf), rtf));
                } else {
                    job.setRunMode(kPrintPrinter);
                    job.printSelectedVersions();
                }
                complete = !job.incomplete();
            }
            reads = qwsys::fileFaults::callCount(Op::Read);
            qwsys::fileFaults::reset();
            return complete;
        };
        ASSERT_TRUE(output([] { qwsys::fileFaults::countReads(); }));
        const int count = reads;
        ASSERT_GT(count, 0);
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE("failed read " + std::to_string(n) + " of " + std::to_string(count));
            if (output([&] { qwsys::fileFaults::failNth(Op::Read, n, qwsys::kErrReadFault); })) continue;
            ASSERT_FALSE(messages.ids().empty()) << "incomplete without a word";
            for (const QWmessageRequest& m : messages.messages()) {
                if (m.stringId != kMsgQuestionsMissing) continue;
                std::istringstream lines(m.params[0]);
                for (std::string line; std::getline(lines, line);) named.insert(line);
            }
        }
        EXPECT_TRUE(named.count("Chapter 1, figure a)")) << "the figure left out without a word";
    }
    app.bank().close();
    EXPECT_EQ(QWverifyBank(dir.file("bank.1")), std::vector<std::string>{});
    ASSERT_TRUE(app.bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
}

}  // namespace
