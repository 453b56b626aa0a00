// Page printing: about 100 pages of prose (Times New Roman 12 points in a
// page box of 6.5 x 9 inches: letter paper with one-inch margins) printed
// to a PDF at 600 dots per inch through vlPrintPage, layout included, beside
// the same text printed by Qt's QTextDocument::print to a PDF on the same
// paper in the same run.  Qt's document gets the same page box as its page
// size, no document margin, so that it prints as it is paginated, without
// the margins and page numbers it adds to a document of no page size.
//
// How the two are paired: each side makes its document of the text (ours:
// a new document, the text inserted and given its font and size; Qt's: a
// new QTextDocument given its font, page size and plain text), prints it
// and disposes of it, all of it timed.  Five pairs in processor time, ours
// first in the odd ones and Qt first in the even ones; the ratio is the
// median of our time over Qt's (goal at most 1.0), with its spread and both
// page counts.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSizeF>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/benchPairs.h"
#include "bench/benchQtMain.h"
#include "bench/benchQtText.h"
#include "bench/benchText.h"
#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawPrinter.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlPagePrint.h"

namespace {

constexpr int32_t kColumn = 624;  // 6.5 inches at 96 dots per inch
constexpr int32_t kPageHeight = 864;  // 9 inches
constexpr int kPairs = 5;

const std::string& bookText() {
    static const std::string text = benchProse(400 * 1024, 600);
    return text;
}

std::string pdfPath(const char* who) {
    return "/tmp/qw-bench-print-" + std::to_string(getpid()) + "-" + who + ".pdf";
}

// A new document of the text printed whole; the seconds taken and the
// pages.
double ourPrint(BenchEngine& e, const std::string& text, int* pages) {
    const double start = benchCpuNow();
    vlDocRef ref = e.document(text, kColumn);
    qwdraw::PrinterSettings settings;
    settings.outputFile = pdfPath("ours");
    settings.dpi = 600;
    std::string error;
    auto printer = qwdraw::PrinterSurface::open(settings, &error);
    if (!printer) {
        std::fprintf(stderr, "no printer: %s\n", error.c_str());
        std::exit(1);
    }
    auto require = [](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "the printer failed: %s\n", what);
            std::exit(1);
        }
    };
    require(printer->startDoc("bench"), "startDoc");
    vlDevice device;
    vlOpenDevice(vlGetDocGlobals(ref), nullptr, printer->context(), &device);
    vlRect page{96, 96, 96 + kPageHeight, 96 + kColumn};
    int32_t offset = 0;
    *pages = 0;
    do {
        require(printer->startPage(), "startPage");
        offset = vlPrintPage(ref, &device, offset, &page, vlDrawTyping);
        printer->context()->setMapMode(qwdraw::kMapText);
        require(printer->endPage(), "endPage");
        ++*pages;
    } while (offset != 0);
    vlCloseDevice(vlGetDocGlobals(ref), &device);
    require(printer->endDoc(), "endDoc");
    vlDisposeDoc(ref);
    const double seconds = benchCpuNow() - start;
    std::remove(settings.outputFile.c_str());
    return seconds;
}

// The same text printed by Qt: a new QTextDocument paginated in the same
// page box (6.5 x 9 inches at the 96 dots per inch its layout works in),
// printed whole to a PDF on letter paper with one-inch margins at 600 dots
// per inch; the seconds taken and the pages.
double qtPrint(const QString& text, int* pages) {
    const double start = benchCpuNow();
    std::string path = pdfPath("qt");
    {
        QTextDocument doc;
        QFont font("Times New Roman");
        font.setPointSize(12);
        doc.setDefaultFont(font);
        doc.setDocumentMargin(0);
        doc.setPageSize(QSizeF(kColumn, kPageHeight));
        doc.setPlainText(text);
        QPdfWriter writer(QString::fromStdString(path));
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(72, 72, 72, 72),
                                         QPageLayout::Point));
        doc.print(&writer);
        *pages = doc.pageCount();
    }
    const double seconds = benchCpuNow() - start;
    std::remove(path.c_str());
    return seconds;
}

void BM_PrintPages(benchmark::State& state) {
    BenchEngine e;
    int pages = 0;
    for (auto _ : state) state.SetIterationTime(ourPrint(e, bookText(), &pages));
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PrintPages)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PrintPagesQt(benchmark::State& state) {
    QString text = benchQtText(bookText());
    int pages = 0;
    for (auto _ : state) state.SetIterationTime(qtPrint(text, &pages));
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PrintPagesQt)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both prints in pairs, and their ratio.
void reportRatio() {
    BenchEngine e;
    QString text = benchQtText(bookText());
    BenchPairs pairs;
    int ourPages = 0, qtPages = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
        double ours = 0, theirs = 0;
        if (pair % 2 == 0) {
            ours = ourPrint(e, bookText(), &ourPages);
            theirs = qtPrint(text, &qtPages);
        } else {
            theirs = qtPrint(text, &qtPages);
            ours = ourPrint(e, bookText(), &ourPages);
        }
        pairs.add(ours, theirs);
        std::fprintf(stderr, "pair %d: ours %.0f ms, QTextDocument::print %.0f ms, ratio %.2f\n", pair + 1, ours * 1000,
                     theirs * 1000, ours / theirs);
    }
    std::printf("printing %zu bytes to PDF: ours %.0f ms (%d pages), QTextDocument::print %.0f ms (%d pages), "
                "ratio %.2f (%.2f-%.2f over %d pairs; goal at most 1.00)\n",
                bookText().size(), pairs.ours() * 1000, ourPages, pairs.theirs() * 1000, qtPages, pairs.ratio(),
                pairs.ratioMin(), pairs.ratioMax(), kPairs);
}

}  // namespace

int main(int argc, char** argv) { return benchMainWithQt(argc, argv, reportRatio); }
