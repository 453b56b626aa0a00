// What the printing tests share: the engine, a bank whose questions carry
// words of their own, an application that records what the print job asks
// of it, a test on the bank, and the printer's dialog answered into a PDF
// file.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bank/QWqBank.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkPrinter.h"
#include "selection/QWtest.h"
#include "support/QWheadlessApp.h"
#include "tests/support/QWtestSupport.h"

class GkPrintAbort;
class QWprintJob;
class QWquestion;

namespace printtest {

// A word pdftotext found and where (points from the page's top left).
struct PdfWord {
    int page = 0;  // from 1
    double left = 0, top = 0, right = 0, bottom = 0;
    std::string text;
};

// The application as the print job and the test see it, recording the
// chapter moves and printer metric updates it was asked for.
class FakeApp : public QWheadlessApp {
public:
    void updatePrinterMetrics(GkPrinter* printer) override;
    void goToChapter(int position, QWchapterRefresh refresh) override;

    std::vector<std::pair<int, QWchapterRefresh>> chapterChanges;
    int printerUpdates = 0;
};

// The printing window of the printer run under way (the pop-up it shows),
// null when none is on screen.
GkPrintAbort* printingWindowOnScreen();

// The words of question n's stem: a marker word of its own ("wordNN") and
// enough words that a few questions fill a page.
std::string questionWords(int n);

// Puts a picture of w x h pixels in one colour into the question's element
// at item position `index` through the clipboard, as pasting does;
// alignment 0 left, 1 centred, 2 right.
void insertPicture(QWquestion& q, int element, int index, int w, int h, GkColor colour, int alignment = 0);

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A bank at dir/bank.1 with chapter 1 holding essay questions 1..count
    // (stems of questionWords) and chapter 2 holding two; chapter 1 current.
    void makeBank(int count);
    // Stores essay question n with the stem questionWords(n) in the
    // current chapter.
    void storeWords(QWqBank& bank, int n);
    // Saves and closes the test and closes the bank (for qwtool to open).
    void closeAll();
    // A new test on the bank with questions 1..selected of chapter 1; open.
    QWtest& makeTest(int selected);
    // The printer's dialog answers with this range into out.pdf (cancels
    // when cancel is set).
    void answerPrintDialog(int first = 1, int last = 9999, bool cancel = false);
    // Text of the PDF written (pdftotext, page breaks as form feeds).
    std::string pdfText(bool layout = false) const;
    int pdfPages() const;
    std::vector<PdfWord> pdfWords() const;
    // Prints questions 1..count of the current chapter one after another
    // as test printing does (the first page's number and headers first, the
    // bottom number last); false when a break stopped the run.
    bool printQuestions(QWprintJob& job, int count);
    std::string pdf() const { return dir.file("out.pdf"); }

    qwtest::TempDir dir;
    qwtest::MessageRecorder messages;
    FakeApp app;
    // The open test: the application's own.
    std::unique_ptr<QWtest>& test = app.test;
    GkPrintDialog::Responder previousResponder;
    std::vector<GkPrintRequest> printRequests;
};

}  // namespace printtest
