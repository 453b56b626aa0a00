// A full redraw of a 624 x 800 window of prose (Times New Roman 12 points,
// laid out already: a paint after the window was covered), in the engine's
// offscreen band mode (draw mode 5, which typing redraws, deletions and
// scrolling use) and straight (mode 2), beside Qt's
// QTextDocument::drawContents of the same text at the same width into an
// image of the window's size, laid out already too.  Five pairs of twenty
// redraws each, in processor time; the counter ratio is the median of the
// engine's time over Qt's, ratio_min and ratio_max the spread.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <string>

#include "bench/benchPairs.h"
#include "bench/benchQtMain.h"
#include "bench/benchWindowScene.h"

namespace {

constexpr int kPairs = 5;
constexpr int kRedraws = 20;

void BM_RedrawVsQt(benchmark::State& state) {
    const auto mode = vlDrawMode(state.range(0));
    BenchWindowScene scene(benchProse(64 * 1024, 600));
    vlDisplay(scene.ref, nullptr, nullptr, nullptr, nullptr, mode);
    QImage image(BenchWindowScene::kColumn, BenchWindowScene::kHeight, QImage::Format_RGB32);
    const QRectF clip(0, 0, BenchWindowScene::kColumn, BenchWindowScene::kHeight);

    BenchPairs pairs;
    double oursTotal = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            double start = benchCpuNow();
            for (int i = 0; i < kRedraws; ++i) vlDisplay(scene.ref, nullptr, nullptr, nullptr, nullptr, mode);
            const double ours = benchCpuNow() - start;
            start = benchCpuNow();
            for (int i = 0; i < kRedraws; ++i) {
                image.fill(Qt::white);
                QPainter p(&image);
                scene.qt.drawContents(&p, clip);
            }
            const double theirs = benchCpuNow() - start;
            pairs.add(ours, theirs);
            oursTotal += ours;
            std::fprintf(stderr, "mode %d pair %d: engine %.2f ms, Qt %.2f ms a redraw, ratio %.2f\n", mode, pair + 1,
                         ours * 1000 / kRedraws, theirs * 1000 / kRedraws, ours / theirs);
        }
    }
    state.SetIterationTime(oursTotal / (kPairs * kRedraws));
    pairs.report(state);
}
BENCHMARK(BM_RedrawVsQt)->Arg(vlDrawOffscreen)->Arg(vlDrawDirect)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchMainWithQt(argc, argv); }
