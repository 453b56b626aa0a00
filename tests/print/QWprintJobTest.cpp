/*
 * Runs print jobs on a 600-dpi PDF printer and checks both the job's own state and the words read
 * back from the PDF. The fixture makes a bank of 20 questions and answers the print dialog
 * beforehand. A probe on the job then sets the version, page or area the run works from and reads
 * what became of them. The PDF is read once the run has ended, by endOutput or by the job's
 * destruction at the end of its scope. One test computes text areas from margins and needs no job.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gui/GkDateTime.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkPrintAbort.h"
#include "print/QWprintingWindow.h"
#include "system/QWsysFile.h"
#include "platform/gui/GkPrinter.h"
#include "system/QWsysInfo.h"
#include "print/QWprintJob.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "resources/QWstringIds.h"
#include "selection/QWtest.h"
#include "tests/print/QWprintFixture.h"
#include "tests/print/QWprintJobProbe.h"
#include "tests/support/QWbankEdits.h"

namespace {

using printtest::PdfWord;
using printtest::PrintTest;

// Printer pixels of the tests' 600-dpi PDF printer in points.
double points(int pixels) {
    // 600 pixels are an inch of 72 points, so 300 pixels give 36.0; 72.0 makes the arithmetic
    // floating, so 10 pixels give 1.2 and not 1.
    return pixels * 72.0 / 600.0;
}

// The words of each line that begins with "Page" on the page, joined.
std::vector<std::pair<std::string, std::vector<PdfWord>>> numberLines(const std::vector<PdfWord>& words, int page) {
    std::vector<std::pair<std::string, std::vector<PdfWord>>> lines;
    for (size_t i = 0; i < words.size(); ++i) {
        // A word equal to "Page" starts a line wherever it stands, so the callers' counts hold
        // only while no question text contains that word.
        if (words[i].page != page || words[i].text != "Page") continue;
        std::vector<PdfWord> line{words[i]};
        std::string text = "Page";
        // Words are taken while they are on the same page with tops less than a point apart, and
        // the first other word ends the line. This relies on the words of a line following each
        // other in the list.
        for (size_t j = i + 1; j < words.size() && words[j].page == page &&
                               std::fabs(words[j].top - words[i].top) < 1.0;
             ++j) {
            // The words are kept beside the joined text because the alignment checks need the
            // edges of the first and the last one.
            line.push_back(words[j]);
            text += " " + words[j].text;
        }
        lines.push_back({text, line});
    }
    return lines;
}

class PrintJobTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        makeBank(20);
        // Answered before any run begins, since beginOutput asks the dialog; the tests of a page
        // range and of a cancelled dialog call this again with their own answer.
        answerPrintDialog();
    }

    // A printer run begun (the dialog answered).
    std::unique_ptr<QWprintJob> printerRun() {
        auto job = std::make_unique<QWprintJob>(app);
        job->setRunMode(kPrintPrinter);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning the job cannot do.
        EXPECT_TRUE(job->beginOutput());
        return job;
    }
};

// The suffix is expected when several versions are selected or when the version is not the first:
// one selected version with index 2 still prints "Page 1, v3", while index 0 alone prints "Page
// 1". The index counts from 0, the suffix from 1.
struct NumberCase {
    int place;
    int versionsSelected;
    int versionIndex;
    int firstPage;
    const char* text;  // null: none printed
};

TEST_F(PrintJobTest, PageNumbersAtTheirPlaceWithTheVersionSuffix) {
    QWtest& t = makeTest(3);
    const NumberCase cases[] = {
        {kNumberTop, 1, 0, 1, "Page 1"},       {kNumberBottom, 1, 0, 1, "Page 1"},
        {kNumberNone, 1, 0, 1, nullptr},       {kNumberTop, 3, 1, 1, "Page 1, v2"},
        {kNumberBottom, 3, 2, 4, "Page 4, v3"}, {kNumberBottom, 1, 2, 1, "Page 1, v3"},
        {kNumberTop, 1, 0, 12, "Page 12"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "none");
        t.header().versionsSelected = static_cast<uint8_t>(c.versionsSelected);
        // Filled inside the job's scope and compared after it, when the job and its port are gone.
        GkRectangle pageRect, afterTop, afterBreak;
        int fontHeight = 0;
        {
            auto job = printerRun();
            QWprintJobProbe probe(*job);
            probe.version.pageNumberPlace = static_cast<int16_t>(c.place);
            probe.versionIndex = static_cast<int16_t>(c.versionIndex);
            probe.page = static_cast<int16_t>(c.firstPage);
            pageRect = probe.pageRect;
            fontHeight = job->port()->fontHeight();
            // The first page's bottom line is reserved as test printing does.
            if (c.place == kNumberBottom) probe.area.bottom -= fontHeight;
            // Called for every place, not just the top one: with the number at the bottom or
            // nowhere, this call must leave the area's top where it was, as the check on afterTop
            // shows.
            probe.drawPageNumber(kNumberTop);
            afterTop = probe.area;
            // Ending the page is what prints a bottom number, and it must do so before the count
            // goes up: a page begun as 4 reads "Page 4, v3" although the page is 5 afterwards.
            ASSERT_EQ(probe.newPage(), kBreakDrawn);
            afterBreak = probe.area;
            EXPECT_EQ(probe.page, c.firstPage + 1);
            job->endOutput();
        }
        // The top number's line is taken from the area; the bottom one's
        // line is reserved on every new page.
        EXPECT_EQ(afterTop.top, pageRect.top + (c.place == kNumberTop ? fontHeight : 0));
        EXPECT_EQ(afterBreak.bottom, pageRect.bottom - (c.place == kNumberBottom ? fontHeight : 0));
        const auto lines = numberLines(pdfWords(), 1);
        if (c.text == nullptr) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].first, c.text);
        const std::vector<PdfWord>& w = lines[0].second;
        if (c.place == kNumberTop) {
            // Right-aligned on the first line of the text area.
            EXPECT_NEAR(w.back().right, points(pageRect.right), 1.5);
            // The slack of one point is about 8 printer pixels.
            EXPECT_GE(w.front().top, points(pageRect.top) - 1);
            EXPECT_LT(w.front().bottom, points(pageRect.top + fontHeight) + 1);
        } else {
            // Centred in the line below the area.
            EXPECT_NEAR((w.front().left + w.back().right) / 2, points(pageRect.left + pageRect.right) / 2, 1.5);
            EXPECT_GE(w.front().top, points(pageRect.bottom - fontHeight) - 1);
            EXPECT_LT(w.front().bottom, points(pageRect.bottom) + 1);
        }
    }
}

TEST_F(PrintJobTest, PagesAreNumberedFromTheVersionsFirstPage) {
    {
        auto job = printerRun();
        QWprintJobProbe probe(*job);
        probe.version.pageNumberPlace = kNumberBottom;
        // With 7 as the first page's number, page p of the PDF carries 6 + p, so the first reads
        // "Page 7" and the third "Page 9".
        probe.version.firstPage = 7;
        probe.version.firstQuestion = 1;
        EXPECT_TRUE(printQuestions(*job, 20));
        job->endOutput();
    }
    const int pages = pdfPages();
    // Three pages give at least a first, a middle and a last one; the last is ended by endOutput
    // and not by a page break, and must have its number too.
    ASSERT_GE(pages, 3);
    const auto words = pdfWords();
    for (int p = 1; p <= pages; ++p) {
        const auto lines = numberLines(words, p);
        ASSERT_EQ(lines.size(), 1u) << "page " << p;
        EXPECT_EQ(lines[0].first, "Page " + std::to_string(6 + p));
    }
}

TEST_F(PrintJobTest, EveryQuestionsWordsOnceAndInOrder) {
    {
        auto job = printerRun();
        QWprintJobProbe probe(*job);
        probe.version.pageNumberPlace = kNumberNone;
        probe.version.firstPage = 1;
        probe.version.firstQuestion = 1;
        // There is no endOutput here: destroying the job at the closing brace ends the run, and
        // the text is read after that.
        EXPECT_TRUE(printQuestions(*job, 20));
    }
    const std::string text = pdfText();
    size_t at = 0;
    for (int n = 1; n <= 20; ++n) {
        // Six characters take in the two-digit number, as in "word01", so the marker of question 1
        // cannot match inside that of question 10.
        const std::string marker = printtest::questionWords(n).substr(0, 6);
        // Searching on from the previous question's marker is what proves the order; a question
        // printed too early would not be found.
        const size_t found = text.find(marker, at);
        ASSERT_NE(found, std::string::npos) << marker;
        EXPECT_EQ(text.find(marker, found + 1), std::string::npos) << marker << " twice";
        at = found;
    }
}

TEST_F(PrintJobTest, ARangeLaysOutTheEarlierPagesWithoutPrintingThem) {
    auto run = [&](int first, int last, bool& finished, int& lastPage) {
        answerPrintDialog(first, last);
        auto job = printerRun();
        QWprintJobProbe probe(*job);
        probe.version.pageNumberPlace = kNumberTop;
        probe.version.firstPage = 1;
        probe.version.firstQuestion = 1;
        finished = printQuestions(*job, 20);
        // Read before endOutput, while the job still stands on the page where the run finished or
        // stopped.
        lastPage = job->pageNumber();
        job->endOutput();
        return pdfText();
    };
    bool finished = false;
    int lastPage = 0;
    const std::string whole = run(1, 9999, finished, lastPage);
    ASSERT_TRUE(finished);
    // Five pages or more are needed, or the range 3 to 4 used below could reach the end of the
    // questions and the run would finish instead of being stopped.
    ASSERT_GE(lastPage, 5);
    std::vector<std::string> pages;
    // Each page's text ends with a form feed, so every one found closes a page and nothing is left
    // over after the last.
    for (size_t start = 0, ff; (ff = whole.find('\f', start)) != std::string::npos; start = ff + 1)
        pages.push_back(whole.substr(start, ff - start));

    const std::string range = run(3, 4, finished, lastPage);
    EXPECT_FALSE(finished);  // the break after page 4 stopped the run
    EXPECT_EQ(lastPage, 4);
    EXPECT_EQ(pdfPages(), 2);
    // Entries 2 and 3 are pages 3 and 4. Their text includes the page number, so equality shows
    // that the skipped pages were laid out in full: the breaks fall at the same questions and the
    // numbers are unchanged.
    EXPECT_EQ(range, pages[2] + "\f" + pages[3] + "\f");
}

TEST_F(PrintJobTest, TwoColumnsBreakIntoTheSecondColumnBelowTheHeaders) {
    QWtest& t = makeTest(2);
    t.setDefaultHeaderText(kPageHeader1Block, kStrStudentNameLine);
    // The bank's layout is switched before the job is made, so the job starts out with two
    // columns.
    QWeditLayout(app.bank(), [&](QWlayoutRecord& l) { l.twoColumns = 1; });
    {
        auto job = printerRun();
        QWprintJobProbe probe(*job);
        probe.version.pageNumberPlace = kNumberTop;
        // The steps that open a first page are done by hand here: the number goes first and takes
        // its line from the area, then the headers go below it, which puts headerBottom lower than
        // one line of text.
        probe.page = 1;
        probe.onFirstPage = true;
        probe.drawPageNumber(kNumberTop);
        probe.drawRunningHeaders();
        const int headerBottom = probe.headerBottom;
        EXPECT_GT(headerBottom, probe.pageRect.top + job->port()->fontHeight());
        probe.area.top = probe.area.bottom - 10;  // the first column is full

        EXPECT_EQ(probe.newPage(), kBreakDrawn);
        EXPECT_TRUE(probe.inSecondColumn);
        EXPECT_EQ(probe.page, 1);
        // The second column starts below the headers and not at the top of the page, because the
        // headers belong to the page as a whole; the page number has not moved on either.
        EXPECT_EQ(probe.area.top, headerBottom);
        EXPECT_EQ(probe.area.bottom, probe.pageRect.bottom);

        EXPECT_EQ(probe.newPage(), kBreakDrawn);
        EXPECT_FALSE(probe.inSecondColumn);
        EXPECT_EQ(probe.page, 2);
        EXPECT_EQ(probe.area.top, headerBottom);
        // A plain break always begins a new page.
        EXPECT_EQ(probe.pageBreak(), kBreakDrawn);
        EXPECT_TRUE(probe.inSecondColumn);
        EXPECT_EQ(probe.pageBreakPlain(), kBreakDrawn);
        EXPECT_FALSE(probe.inSecondColumn);
        EXPECT_EQ(probe.page, 3);
        // The plain break must reach a new page without changing the bank's own two-column
        // setting.
        EXPECT_EQ(app.bank().header().layout.twoColumns, 1);
        job->endOutput();
    }
    // The header and the number once on each page, not again in the column.
    const auto words = pdfWords();
    for (int p = 1; p <= 2; ++p) {
        // Matched as a prefix, so the word counts even when punctuation or a rule is joined to it.
        int names = 0;
        for (const PdfWord& w : words)
            if (w.page == p && w.text.rfind("Name", 0) == 0) ++names;
        EXPECT_EQ(names, 1) << "page " << p;
        EXPECT_EQ(numberLines(words, p).size(), 1u) << "page " << p;
    }
}

// The offsets are the unprintable strip at the left and top in printer pixels; the expected
// rectangle is measured from the printable area's corner, so they are taken off all four edges.
struct MarginCase {
    bool printer;
    int dpi;
    int offsetLeft, offsetTop;
    int16_t left, top, right, bottom;  // thousandths
    GkRectangle expected;
};

TEST(PageTextArea, MarginsAtTheScreenAndAtThePrinter) {
    // Margins are rounded to the nearest pixel. At 96 dpi 5 thousandths are 0.48 pixel and become
    // 0, while 6 are 0.576 and become 1; a right margin of -6 moves the edge outwards, from 816 to
    // 817.
    const MarginCase cases[] = {
        // 96 dpi: 1000 thousandths is 96 pixels.
        {false, 96, 0, 0, 1000, 750, 1250, 500, {96, 72, 816 - 120, 1056 - 48}},
        {false, 96, 0, 0, 5, 6, -6, 0, {0, 1, 817, 1056}},
        // 600 dpi: 600 printer pixels less the printable area's offset.
        {true, 600, 50, 40, 1000, 750, 1250, 500, {600 - 50, 450 - 40, 5100 - 750 - 50, 6600 - 300 - 40}},
        {true, 300, 0, 0, 1000, 1000, 1000, 1000, {300, 300, 2550 - 300, 3300 - 300}},
        {true, 1200, 100, 0, 1000, 0, 0, 0, {1200 - 100, 0, 10200 - 100, 13200}},
    };
    for (const MarginCase& c : cases) {
        QWpageMetrics m;
        m.setScreenResolution(96);
        // Letter paper, 8.5 by 11 inches. Multiplying by 17 before halving keeps the half inch in
        // whole numbers: 300 dpi gives 2550 by 3300.
        const int w = c.dpi * 17 / 2, h = c.dpi * 11;
        if (c.printer) {
            // The printable area is the paper less the offset on both sides, and the paper's
            // rectangle is given from the printable corner. With offsets 50 and 40 at 600 dpi that
            // is 5000 by 6520, and paper from (-50, -40) to (5050, 6560).
            m.setPrinterPage(w - 2 * c.offsetLeft, h - 2 * c.offsetTop,
                             {-c.offsetLeft, -c.offsetTop, w - c.offsetLeft, h - c.offsetTop}, c.dpi);
            m.setConversionResolution(96);
        }
        const GkRectangle paper{0, 0, c.printer ? w : 816, c.printer ? h : 1056};
        EXPECT_EQ(QWpageTextArea(m, paper, c.left, c.top, c.right, c.bottom, c.printer), c.expected)
            << c.dpi << " dpi, left " << c.left;
    }
}

TEST_F(PrintJobTest, APrinterRunConvertsAt96AndRestoresTheScreensResolution) {
    // A screen that is not at 96 dpi tells the run's conversion resolution from the screen's, and
    // shows at the end that the screen's has come back.
    app.metrics.setScreenResolution(120);
    {
        auto job = printerRun();
        QWprintJobProbe probe(*job);
        EXPECT_EQ(app.metrics.conversionResolution(), 96);
        EXPECT_EQ(app.metrics.printerResolution(), 600);
        EXPECT_EQ(app.printerUpdates, 2);  // at start-up and for the run
        EXPECT_EQ(probe.pageRect.left, 600);
        EXPECT_EQ(probe.pageRect.top, 600);
        EXPECT_EQ(probe.pageRect.right, 5100 - 600);
        EXPECT_EQ(probe.pageRect.bottom, 6600 - 450);
        // A 96-dpi pixel is 6.25 printer pixels, so 5 make 31.25, cut to 31; converted at the
        // screen's 120 dpi they would make 25.
        EXPECT_EQ(probe.columnGap, 31);  // 5 screen pixels
        EXPECT_EQ(probe.ruleGap, 12);
        EXPECT_EQ(probe.rowGap, 25);
        EXPECT_EQ(probe.lineGap, 12);
        EXPECT_EQ(probe.minSpace, 5 * job->port()->fontHeight());
        EXPECT_EQ(probe.area, probe.pageRect);
        EXPECT_TRUE(job->deviceOpen());
        EXPECT_EQ(job->measuringReference(), nullptr);
        // The abort window stands in for the progress window.
        ASSERT_NE(job->printingWindow(), nullptr);
        GkPrintAbort* window = printtest::printingWindowOnScreen();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(gk::text(*window), "Quizwright");
        bool messageShown = false;
        for (const auto& child : window->children())
            if (auto* box = gkCast<GkTextBox>(child.get()))
                messageShown |= box->text() == "Printing in progress. Click 'Cancel' or press 'Esc' to stop printing.";
        EXPECT_TRUE(messageShown);
        EXPECT_FALSE(job->printingWindow()->cancelled());
        // The click merely sets the flag; nothing is being printed here that could ask for it.
        gk::click(*window->cancelButton());
        EXPECT_TRUE(job->printingWindow()->cancelled());
        job->endOutput();
        EXPECT_FALSE(job->deviceOpen());
        EXPECT_EQ(job->printingWindow(), nullptr);
        job->endOutput();  // safe twice
    }
    EXPECT_EQ(app.metrics.conversionResolution(), 120);
    ASSERT_EQ(printRequests.size(), 1u);
    EXPECT_EQ(printRequests[0].documentName, "Quizwright Print File");
}

// The abort window is asked after each question: Cancel stops the run there
// and abandons the printer's job.
TEST_F(PrintJobTest, CancelInTheAbortWindowStopsTheRunAfterAQuestion) {
    {
        auto job = printerRun();
        QWprintJobProbe probe(*job);
        probe.version.pageNumberPlace = kNumberNone;
        probe.version.firstPage = 1;
        probe.version.firstQuestion = 1;
        ASSERT_NE(job->printingWindow(), nullptr);
        job->printingWindow()->cancel();
        // Cancel came before the first question, yet that question is still laid out, because the
        // window is asked after it. Hence the next number is 2 and one question stands on the
        // page.
        EXPECT_FALSE(printQuestions(*job, 3));
        EXPECT_EQ(probe.runResult, kRunStop);
        EXPECT_EQ(probe.nextNumber, 2);
        EXPECT_EQ(probe.questionsOnPage, 1);
        job->endOutput();
        // A cancelled run is told apart from an incomplete one: the outcome says Cancelled, and no
        // message is shown.
        EXPECT_FALSE(job->incomplete());
        EXPECT_EQ(job->outcome(), QWprintOutcome::Cancelled);
    }
    EXPECT_FALSE(qwsys::fileExists(pdf()));
    EXPECT_TRUE(messages.ids().empty());
}

TEST_F(PrintJobTest, APrinterThatCannotBeOpenedIsReportedAndChangesNothing) {
    app.metrics.setScreenResolution(120);
    // Takes away the PDF output, so that the run has to open the printer named in the dialog's
    // answer.
    GkPrinter::setPdfOutput({});
    GkPrintDialog::setResponder([](GkPrintRequest& r) {
        r.settings.printerName = "no printer of this name";
        return true;
    });
    {
        QWprintJob job(app);
        job.setRunMode(kPrintPrinter);
        EXPECT_FALSE(job.beginOutput());
        EXPECT_EQ(messages.ids(), std::vector<int>{kMsgPrinterNotOpened});
        EXPECT_EQ(messages.messages()[0].icon, QWicon::Information);
        EXPECT_EQ(job.runState(), kRunStop);
        EXPECT_EQ(app.metrics.conversionResolution(), 120);
        // Ending a run that never began must do no harm, and the resolution is checked once more
        // after it.
        job.endOutput();
    }
    EXPECT_EQ(app.metrics.conversionResolution(), 120);
    EXPECT_EQ(pdfPages(), -1);
}

TEST_F(PrintJobTest, CancellingThePrintDialogEndsTheRun) {
    answerPrintDialog(1, 9999, true);
    QWprintJob job(app);
    job.setRunMode(kPrintPrinter);
    // Preset to a different value, so that the kRunStop checked below must have been set by
    // beginOutput.
    QWprintJobProbe(job).runResult = kRunDialog;
    EXPECT_FALSE(job.beginOutput());
    EXPECT_EQ(job.runState(), kRunStop);
    EXPECT_TRUE(messages.ids().empty());
    EXPECT_EQ(job.printer(), nullptr);
}

TEST_F(PrintJobTest, TheJobLeavesTheBanksChapterAlone) {
    const int chapter = app.bank().currentChapterPosition();
    {
        QWprintJob job(app);
        QWprintJobProbe probe(job);
        EXPECT_EQ(probe.bank, &app.bank());
        EXPECT_EQ(probe.test, nullptr);
        EXPECT_EQ(job.bankPrintSettings().startPage, 1);
        job.setRunMode(kPrintPrinter);
        ASSERT_TRUE(job.beginOutput());
        // Ended by the destructor.
    }
    EXPECT_TRUE(app.chapterChanges.empty()) << "no window is asked to follow";
    EXPECT_EQ(app.bank().currentChapterPosition(), chapter);
    // A run that is begun and ended without any question still leaves a PDF of one page.
    EXPECT_EQ(pdfPages(), 1);
}

TEST_F(PrintJobTest, DateAndTimeTexts) {
    // The clock is fixed, so the texts can be compared literally. The date follows the locale,
    // while the time keeps twelve hours with AM or PM: 15:05 becomes 03:05 PM, and 0:30 becomes
    // 12:30 AM even under de_DE.
    qwsys::setLocalTimeSource([] { return qwsys::LocalTime{2024, 4, 7, 15, 5, 9, 0}; });
    GkDateTime::setLocaleName("en_US");
    QWprintJob job(app);
    QWprintJobProbe probe(job);
    probe.formatDateTime();
    EXPECT_EQ(probe.dateText, "4/7/2024");
    EXPECT_EQ(probe.timeText, "03:05 PM");
    EXPECT_EQ(probe.dateTimeText, ", 4/7/2024, 03:05 PM");
    qwsys::setLocalTimeSource([] { return qwsys::LocalTime{1999, 12, 31, 0, 30, 0, 5}; });
    GkDateTime::setLocaleName("de_DE");
    probe.formatDateTime();
    EXPECT_EQ(probe.dateText, "31.12.1999");
    EXPECT_EQ(probe.timeText, "12:30 AM");
    // The locale and the time source are shared by the whole process, so both are put back for the
    // tests that follow.
    GkDateTime::setLocaleName({});
    qwsys::setLocalTimeSource(nullptr);
}

TEST_F(PrintJobTest, ThePrintedListIsClearedWhole) {
    QWprintJob job(app);
    QWprintJobProbe probe(job);
    probe.printedCount = 3;
    // Entry 499 lies far beyond the count of 3, so a reset that cleared just the counted entries
    // would fail here.
    probe.printedList[499].answer[1] = 64;
    probe.printedList[0].selection = 7;
    probe.resetPrintedList();
    EXPECT_EQ(probe.printedCount, 0);
    EXPECT_EQ(probe.printedList[499].answer[1], 0);
    EXPECT_EQ(probe.printedList[0].selection, 0);
    static_assert(sizeof(QWprintedRecord) == 16);
}

}  // namespace
