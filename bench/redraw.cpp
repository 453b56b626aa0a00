// A full redraw of a 624 x 800 window of prose (Times New Roman 12 points,
// laid out already: a paint after the window was covered), in the engine's
// offscreen band mode (draw mode 5, which typing redraws, deletions and
// scrolling use) and straight (mode 2), beside Qt's
// QTextDocument::drawContents of the same text at the same width into an
// image of the window's size, laid out already too.  Five pairs of twenty
// redraws each, in processor time; the counter ratio is the median of the
// engine's time over Qt's, ratio_min and ratio_max the spread.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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

namespace {

constexpr int32_t kColumn = 624;
constexpr int32_t kHeight = 800;
constexpr int kPairs = 5;
constexpr int kRedraws = 20;

const std::string& bookText() {
    static const std::string text = benchProse(64 * 1024, 600);
    return text;
}

double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_RedrawVsQt(benchmark::State& state) {
    const auto mode = static_cast<vlDrawMode>(state.range(0));
    BenchEngine e;
    vlDocRef ref = e.document(bookText(), kColumn);
    qwdraw::WindowSurface window(kColumn, kHeight);
    vlDoc* doc = vlUseDoc(ref);
    vlDevice own = doc->device;
    vlOpenDevice(&e.g, &window, nullptr, &doc->device);
    vlRect visible{0, 0, kHeight, kColumn};
    vlSetShapeRect(doc->visible, &visible);
    doc->attributes |= vlAttrHidden;  // no caret
    vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, mode);

    QTextDocument qt;
    QFont font("Times New Roman");
    font.setPointSize(12);
    qt.setDefaultFont(font);
    qt.setDocumentMargin(0);
    qt.setPlainText(benchQtText(bookText()));
    qt.setTextWidth(kColumn);
    benchmark::DoNotOptimize(qt.size());  // laid out before the timing
    QImage image(kColumn, kHeight, QImage::Format_RGB32);
    const QRectF clip(0, 0, kColumn, kHeight);

    std::vector<double> ratios;
    double oursTotal = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            double start = cpuNow();
            for (int i = 0; i < kRedraws; ++i) vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, mode);
            const double ours = cpuNow() - start;
            start = cpuNow();
            for (int i = 0; i < kRedraws; ++i) {
                image.fill(Qt::white);
                QPainter p(&image);
                qt.drawContents(&p, clip);
            }
            const double theirs = cpuNow() - start;
            ratios.push_back(ours / theirs);
            oursTotal += ours;
            std::fprintf(stderr, "mode %d pair %d: engine %.2f ms, Qt %.2f ms a redraw, ratio %.2f\n", mode, pair + 1,
                         ours * 1000 / kRedraws, theirs * 1000 / kRedraws, ratios.back());
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.SetIterationTime(oursTotal / (kPairs * kRedraws));
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_max"] = ratios.back();
    e.g.currentDevice = &e.g.sharedDevice;
    vlCloseDevice(&e.g, &doc->device);
    doc->device = own;
    vlUnuseDoc(ref);
    vlDisposeDoc(ref);
}
BENCHMARK(BM_RedrawVsQt)->Arg(vlDrawOffscreen)->Arg(vlDrawDirect)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
