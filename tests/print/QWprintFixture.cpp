/*
 * Sets up what a printing test needs: a running engine, a bank of worded questions, an optional
 * test on that bank, and a print dialog that answers itself. SetUp starts the engine before any
 * bank is touched; a test then calls makeBank, makeTest if it needs one, and answerPrintDialog
 * before printing. The output is checked by running pdftotext and pdfinfo on the file named by
 * pdf(). TearDown closes test and bank before the engine they use is shut down.
 */
#include "tests/print/QWprintFixture.h"

#include <cstdio>

#include "content/QWbitMap.h"
#include "content/QWclipboard.h"
#include "content/QWqItem.h"
#include "content/QWquestion.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkPrintAbort.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlDisplayServices.h"
#include "richtext/display/vlTextInsert.h"
#include "platform/gui/GkPort.h"
#include "print/QWprintJob.h"
#include "selection/QWtest.h"
#include "tools/qwtool/QWtoolPrint.h"

namespace printtest {

void FakeApp::updatePrinterMetrics(GkPrinter* printer) {
    // SetUp makes one such call itself, so a test should compare against the count at its own
    // start, not against zero.
    ++printerUpdates;
    QWheadlessApp::updatePrinterMetrics(printer);
}

void FakeApp::goToChapter(int position, QWchapterRefresh refresh) {
    chapterChanges.push_back({position, refresh});
    QWheadlessApp::goToChapter(position, refresh);
}

GkPrintAbort* printingWindowOnScreen() {
    return gkCast<GkPrintAbort>(GkNotifier::notifier().modalPopup());
}

std::string questionWords(int n) {
    char marker[16];
    // Two digits are a minimum: 7 gives "word07", 100 gives "word100". The longest int takes 11
    // characters, which with "word" and the terminator just fills the 16 bytes.
    std::snprintf(marker, sizeof marker, "word%02d", n);
    std::string s = marker;
    static const char* const filler[] = {"apple", "brook", "cedar", "delta", "ember", "fjord", "grove", "heron"};
    for (int i = 0; i < 150; ++i) {
        s += ' ';
        // Starting at n shifts the filler per question: question 1 begins "word01 brook cedar",
        // question 8 "word08 apple brook". n must not be negative, or the index would be too.
        s += filler[(n + i) % 8];
    }
    return s + ".";
}

void insertPicture(QWquestion& q, int element, int index, int w, int h, GkColor colour, int alignment) {
    QWbitMap picture(w, h, GkBitDepth::Screen);
    // A failed ASSERT leaves only this function, not the calling test, which carries on without
    // the picture.
    ASSERT_TRUE(picture.hasImage());
    {
        GkPort port;
        ASSERT_TRUE(port.openOn(picture));
        port.fill(GkRectangle{0, 0, w, h}, GkBrush{colour, false});
        port.close();
    }
    QWclipboard clipboard;
    clipboard.putBitmap(picture);
    ASSERT_TRUE(clipboard.fetch(QWclipboard::kPicture, kPieceGraphic));
    ASSERT_NE(q.getElement(element), nullptr);
    QWqItem* item = q.insertNewItem(element, index, kPieceGraphic);
    ASSERT_NE(item, nullptr);
    item->setPicture(nullptr, QWqItem::PictureKind::Picture, clipboard);
    item->setAlignment(alignment, 0);
    clipboard.clear();
    q.setModified(true);
}

void PrintTest::SetUp() {
    vlInstallDisplayServices();
    // The memory globals come first because vlStartup is handed them; TearDown undoes the two in
    // reverse.
    vlMemoryStartup(&vlMainMemGlobals, 0);
    vlStartup(&vlMainGlobals, &vlMainMemGlobals);
    gk::start();
    GkPrinter::setPdfOutput(pdf());
    app.updatePrinterMetrics(nullptr);
    previousResponder = GkPrintDialog::setResponder({});
}

void PrintTest::TearDown() {
    // The responder set by answerPrintDialog captures this fixture, so it has to be replaced
    // before the fixture is destroyed.
    GkPrintDialog::setResponder(std::move(previousResponder));
    GkPrinter::setPdfOutput({});
    // Null after closeAll, which has then already checked the save and close; here the result of
    // close is dropped.
    if (test) {
        static_cast<void>(test->close());
        test.reset();
    }
    app.bank().close();
    vlShutdown(&vlMainGlobals);
    vlMemoryShutdown(&vlMainMemGlobals);
}

void PrintTest::makeBank(int count) {
    QWqBank& bank = app.bank();
    std::string path = dir.file("bank.1");
    bank.setDefaults();
    ASSERT_TRUE(bank.create(path));
    ASSERT_TRUE(bank.openAndCheck(path, QWbankOpen::Quiet));
    const int second = bank.addChapter(2, "", "Tissues");
    ASSERT_GE(second, 0);
    bank.readChapter(second);
    // Has to precede storeWords, which sets no question type itself.
    bank.setDefaultQuestionType(kTypeEssay);
    for (int n = 1; n <= 2; ++n) storeWords(bank, n);
    const int position = bank.addChapter(1, "", "Cells");
    ASSERT_GE(position, 0);
    bank.readChapter(position);
    for (int n = 1; n <= count; ++n) storeWords(bank, n);
    bank.readChapter(position);
}

void PrintTest::closeAll() {
    if (test) {
        EXPECT_TRUE(test->save());
        EXPECT_TRUE(test->close());
        test.reset();
    }
    app.bank().close();
}

void PrintTest::storeWords(QWqBank& bank, int n) {
    {
        QWquestion q(&bank);
        ASSERT_TRUE(q.loadQuestion(n));
        QWqItem* item = q.getElement(0)->getItem(0);
        const std::string words = questionWords(n);
        {
            // The inner scope ends the use of the document before the question is marked,
            // validated and stored.
            vlUsing<vlDoc> doc(item->document());
            vlInsertData(doc.get(), reinterpret_cast<const uint8_t*>(words.data()),
                         static_cast<int32_t>(words.size()), 0);
        }
        // The words went straight into the item's document, past the question, so the question is
        // told of the change explicitly.
        q.markItemChanged(0, 0);
        ASSERT_EQ(q.validate(0), 0);
        ASSERT_TRUE(q.storeQuestion(-1, -1, -1, -1));
    }
}

QWtest& PrintTest::makeTest(int selected) {
    test = std::make_unique<QWtest>(app, dir.file("exam.tst"), nullptr, QWtest::kCreate);
    // ASSERT macros return without a value, so a function returning a reference can only use
    // EXPECT.
    EXPECT_TRUE(test->isTestOpen());
    // Positions count from 0: makeTest(3) adds positions 0, 1 and 2, so makeBank must have stored
    // at least that many.
    for (int p = 0; p < selected; ++p) EXPECT_TRUE(test->addQuestion(p));
    test->markModified();
    return *test;
}

void PrintTest::answerPrintDialog(int first, int last, bool cancel) {
    const std::string file = pdf();
    GkPrintDialog::setResponder([this, first, last, cancel, file](GkPrintRequest& request) {
        // Copied before the answers are filled in, so printRequests shows the settings as the job
        // offered them, for cancelled dialogs too.
        printRequests.push_back(request);
        if (cancel) return false;
        request.settings.pdfFile = file;
        request.settings.firstPage = first;
        request.settings.lastPage = last;
        return true;
    });
}

std::string PrintTest::pdfText(bool layout) const {
    auto r = qwtest::runProcess({"/usr/bin/pdftotext", layout ? "-layout" : "-raw", pdf(), "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

int PrintTest::pdfPages() const {
    auto r = qwtest::runProcess({"/usr/bin/pdfinfo", pdf()});
    const size_t at = r.out.find("Pages:");
    // Skips the six characters of "Pages:"; atoi passes over the padding, so "Pages:   3" gives 3.
    // Without that line the result is -1.
    return at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + 6);
}

std::vector<PdfWord> PrintTest::pdfWords() const {
    auto r = qwtest::runProcess({"/usr/bin/pdftotext", "-bbox", pdf(), "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<PdfWord> words;
    int page = 0;
    size_t at = 0;
    while ((at = r.out.find('<', at)) != std::string::npos) {
        const size_t end = r.out.find('>', at);
        if (end == std::string::npos) break;
        const std::string tag = r.out.substr(at, end - at + 1);
        // rfind with position 0 tests for a prefix. Pages are counted as their tags go by, so each
        // word gets the number of the page tag last seen.
        if (tag.rfind("<page ", 0) == 0) {
            ++page;
        } else if (tag.rfind("<word ", 0) == 0) {
            PdfWord w;
            w.page = page;
            std::sscanf(tag.c_str(), "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &w.left, &w.top,
                        &w.right, &w.bottom);
            const size_t close = r.out.find("</word>", end);
            // The text lies between the tag's '>' and "</word>": with end 70 and close 76, five
            // characters from 71. Entities such as &amp; stay undecoded.
            w.text = r.out.substr(end + 1, close - end - 1);
            words.push_back(w);
        }
        at = end + 1;
    }
    return words;
}

bool PrintTest::printQuestions(QWprintJob& job, int count) {
    std::vector<int> numbers;
    for (int n = 1; n <= count; ++n) numbers.push_back(n);
    return job.printChapterQuestions(numbers);
}

}  // namespace printtest
