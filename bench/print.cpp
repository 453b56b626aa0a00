// Page printing: about 100 pages of prose (Times New Roman 12 points on
// letter paper with one-inch margins) printed to a PDF at 600 dots per inch
// through vlPrintPage, layout included, next to the same text printed by
// Qt's QTextDocument::print to a PDF in the same run; and a full redraw of a
// 624 x 800 window of text.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/benchQtText.h"
#include "bench/benchText.h"
#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawPrinter.h"
#include "platform/draw/QWdrawWindow.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlPagePrint.h"

namespace {

constexpr int32_t kColumn = 624;  // 6.5 inches at 96 dots per inch
constexpr int32_t kPageHeight = 864;  // 9 inches

const std::string& bookText() {
    static const std::string text = benchProse(400 * 1024, 600);
    return text;
}

std::string pdfPath(const char* who) {
    return "/tmp/qw-bench-print-" + std::to_string(getpid()) + "-" + who + ".pdf";
}

// Prints the whole document, laid out anew; the seconds taken and the pages.
double ourPrint(vlDocRef ref, int* pages) {
    {
        vlUsing<vlDoc> doc(ref);
        benchMarkAll(doc.get());
    }
    auto t0 = std::chrono::steady_clock::now();
    qwdraw::PrinterSettings settings;
    settings.outputFile = pdfPath("ours");
    settings.dpi = 600;
    std::string error;
    auto printer = qwdraw::PrinterSurface::open(settings, &error);
    if (!printer) {
        std::fprintf(stderr, "no printer: %s\n", error.c_str());
        std::exit(1);
    }
    if (!printer->startDoc("bench")) {
        std::fprintf(stderr, "the printer did not start the document\n");
        std::exit(1);
    }
    vlDevice device;
    vlOpenDevice(vlGetDocGlobals(ref), nullptr, printer->context(), &device);
    vlRect page{96, 96, 96 + kPageHeight, 96 + kColumn};
    int32_t offset = 0;
    *pages = 0;
    do {
        if (!printer->startPage()) {
            std::fprintf(stderr, "the printer did not start a page\n");
            std::exit(1);
        }
        offset = vlPrintPage(ref, &device, offset, &page, vlDrawTyping);
        printer->context()->setMapMode(qwdraw::kMapText);
        if (!printer->endPage()) {
            std::fprintf(stderr, "the printer did not end a page\n");
            std::exit(1);
        }
        ++*pages;
    } while (offset != 0);
    vlCloseDevice(vlGetDocGlobals(ref), &device);
    if (!printer->endDoc()) {
        std::fprintf(stderr, "the printer did not end the document\n");
        std::exit(1);
    }
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::remove(settings.outputFile.c_str());
    return t;
}

// The same text printed by Qt: a new QTextDocument, printed whole to a PDF
// on letter paper with one-inch margins at 600 dots per inch.
double qtPrint(const QString& text) {
    auto t0 = std::chrono::steady_clock::now();
    std::string path = pdfPath("qt");
    {
        QTextDocument doc;
        QFont font("Times New Roman");
        font.setPointSize(12);
        doc.setDefaultFont(font);
        doc.setPlainText(text);
        QPdfWriter writer(QString::fromStdString(path));
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(72, 72, 72, 72),
                                         QPageLayout::Point));
        doc.print(&writer);
    }
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::remove(path.c_str());
    return t;
}

void BM_PrintPages(benchmark::State& state) {
    BenchEngine e;
    vlDocRef doc = e.document(bookText(), kColumn);
    int pages = 0;
    for (auto _ : state) state.SetIterationTime(ourPrint(doc, &pages));
    state.counters["pages"] = pages;
    vlDisposeDoc(doc);
}
BENCHMARK(BM_PrintPages)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PrintPagesQt(benchmark::State& state) {
    QString text = benchQtText(bookText());
    for (auto _ : state) state.SetIterationTime(qtPrint(text));
}
BENCHMARK(BM_PrintPagesQt)->UseManualTime()->Unit(benchmark::kMillisecond);

// A full redraw of a 624 x 800 window showing the top of the text, laid out
// already (a paint after the window was covered), offscreen and straight.
void BM_RedrawWindow(benchmark::State& state) {
    BenchEngine e;
    vlDocRef ref = e.document(bookText(), kColumn);
    qwdraw::WindowSurface window(kColumn, 800);
    vlDoc* doc = vlUseDoc(ref);
    vlDevice own = doc->device;
    vlOpenDevice(&e.g, &window, nullptr, &doc->device);
    vlRect visible{0, 0, 800, kColumn};
    vlSetShapeRect(doc->visible, &visible);
    doc->attributes |= vlAttrHidden;  // no caret
    auto mode = static_cast<vlDrawMode>(state.range(0));
    vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, mode);
    for (auto _ : state) vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, mode);
    e.g.currentDevice = &e.g.sharedDevice;
    vlCloseDevice(&e.g, &doc->device);
    doc->device = own;
    vlUnuseDoc(ref);
    vlDisposeDoc(ref);
}
BENCHMARK(BM_RedrawWindow)->Arg(vlDrawOffscreen)->Arg(vlDrawDirect)->Unit(benchmark::kMillisecond);

// Both prints side by side, best of three, and their ratio.
void reportRatio() {
    BenchEngine e;
    vlDocRef doc = e.document(bookText(), kColumn);
    QString text = benchQtText(bookText());
    double ours = 1e9, theirs = 1e9;
    int pages = 0;
    for (int i = 0; i < 3; ++i) {
        ours = std::min(ours, ourPrint(doc, &pages));
        theirs = std::min(theirs, qtPrint(text));
    }
    vlDisposeDoc(doc);
    std::printf("printing %zu bytes (%d pages) to PDF: ours %.0f ms, QTextDocument::print %.0f ms, ratio %.2f "
                "(goal at most 1.00)\n",
                bookText().size(), pages, ours * 1000, theirs * 1000, ours / theirs);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    reportRatio();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
