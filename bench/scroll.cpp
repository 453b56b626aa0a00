// Scrolling one line: a window of 624 x 800 showing prose (Times New Roman
// 12 points), scrolled a line down and back up by the engine (vlScrollBy,
// offscreen band mode, as the text views scroll), beside the same two
// steps done the Qt way: QPixmap::scroll of the window's pixmap by a line
// and QTextDocument::drawContents of the uncovered strip.  Five pairs of
// 100 steps each, in processor time; the counter ratio is the median of the
// engine's time over Qt's, ratio_min and ratio_max the spread.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <time.h>

#include "bench/benchQtText.h"
#include "bench/benchText.h"
#include "platform/draw/QWdrawWindow.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlScroll.h"

namespace {

constexpr int32_t kColumn = 624;
constexpr int32_t kHeight = 800;
constexpr int kPairs = 5;
constexpr int kSteps = 100;  // down and up, one line each

double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_ScrollLineVsQt(benchmark::State& state) {
    const std::string text = benchProse(64 * 1024, 600);
    BenchEngine e;
    vlDocRef ref = e.document(text, kColumn);
    qwdraw::WindowSurface window(kColumn, kHeight);
    vlDoc* doc = vlUseDoc(ref);
    vlDevice own = doc->device;
    vlOpenDevice(&e.g, &window, nullptr, &doc->device);
    vlRect visible{0, 0, kHeight, kColumn};
    vlSetShapeRect(doc->visible, &visible);
    doc->attributes |= vlAttrHidden;  // no caret
    vlUnuseDoc(ref);
    vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);

    QTextDocument qt;
    QFont font("Times New Roman");
    font.setPointSize(12);
    qt.setDefaultFont(font);
    qt.setDocumentMargin(0);
    qt.setPlainText(benchQtText(text));
    qt.setTextWidth(kColumn);
    const int line = QFontMetrics(font).lineSpacing();
    QPixmap pixmap(kColumn, kHeight);
    pixmap.fill(Qt::white);
    int top = 0;  // the document's y at the window's top
    {
        QPainter p(&pixmap);
        qt.drawContents(&p, QRectF(0, 0, kColumn, kHeight));
    }
    // One step the Qt way: the pixels move, the strip they uncover is drawn.
    auto qtStep = [&](int dy) {
        QRegion exposed;
        pixmap.scroll(0, -dy, pixmap.rect(), &exposed);
        top += dy;
        QPainter p(&pixmap);
        const QRect strip = exposed.boundingRect();
        p.fillRect(strip, Qt::white);
        p.setClipRect(strip);
        p.translate(0, -top);
        qt.drawContents(&p, QRectF(strip.translated(0, top)));
    };

    std::vector<double> ratios;
    double oursTotal = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            double start = cpuNow();
            for (int i = 0; i < kSteps; ++i)
                vlScrollBy(ref, vlScrollNone, int16_t(i % 2 == 0 ? -vlScrollLine : vlScrollLine), vlDrawOffscreen);
            const double ours = cpuNow() - start;
            start = cpuNow();
            for (int i = 0; i < kSteps; ++i) qtStep(i % 2 == 0 ? line : -line);
            const double theirs = cpuNow() - start;
            ratios.push_back(ours / theirs);
            oursTotal += ours;
            std::fprintf(stderr, "pair %d: engine %.3f ms, Qt %.3f ms a step, ratio %.2f\n", pair + 1,
                         ours * 1000 / kSteps, theirs * 1000 / kSteps, ratios.back());
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.SetIterationTime(oursTotal / (kPairs * kSteps));
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_max"] = ratios.back();
    doc = vlUseDoc(ref);
    e.g.currentDevice = &e.g.sharedDevice;
    vlCloseDevice(&e.g, &doc->device);
    doc->device = own;
    vlUnuseDoc(ref);
    vlDisposeDoc(ref);
}
BENCHMARK(BM_ScrollLineVsQt)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
