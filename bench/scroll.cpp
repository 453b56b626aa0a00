// Scrolling one line: a window of 624 x 800 showing prose (Times New Roman
// 12 points), scrolled a line down and back up by the engine (vlScrollBy,
// offscreen band mode, as the text views scroll), beside the same two
// steps done the Qt way: QPixmap::scroll of the window's pixmap by a line
// and QTextDocument::drawContents of the uncovered strip.  Each side takes
// two steps untimed first, as the Qt side's pixmap is made and filled
// untimed (the window's surface sets itself up for scrolling on its first
// scroll).  Nine pairs of 100 steps each, in processor time; the counter
// ratio is the median of the engine's time over Qt's, ratio_min and
// ratio_max the spread.
#include <benchmark/benchmark.h>

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include <cstdio>
#include <string>

#include "bench/benchPairs.h"
#include "bench/benchQtMain.h"
#include "bench/benchWindowScene.h"
#include "richtext/display/vlScroll.h"

namespace {

constexpr int kPairs = 9;
constexpr int kSteps = 100;  // down and up, one line each

void BM_ScrollLineVsQt(benchmark::State& state) {
    BenchWindowScene scene(benchProse(64 * 1024, 600));
    constexpr int32_t kColumn = BenchWindowScene::kColumn;
    constexpr int32_t kHeight = BenchWindowScene::kHeight;
    const int line = QFontMetrics(scene.font()).lineSpacing();
    QPixmap pixmap(kColumn, kHeight);
    pixmap.fill(Qt::white);
    int top = 0;  // the document's y at the window's top
    {
        QPainter p(&pixmap);
        scene.qt.drawContents(&p, QRectF(0, 0, kColumn, kHeight));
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
        scene.qt.drawContents(&p, QRectF(strip.translated(0, top)));
    };

    for (int dy : {-int(vlScrollLine), int(vlScrollLine)}) vlScrollBy(scene.ref, vlScrollNone, int16_t(dy), vlDrawOffscreen);
    for (int dy : {line, -line}) qtStep(dy);

    BenchPairs pairs;
    double oursTotal = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            double start = benchCpuNow();
            for (int i = 0; i < kSteps; ++i)
                vlScrollBy(scene.ref, vlScrollNone, int16_t(i % 2 == 0 ? -vlScrollLine : vlScrollLine), vlDrawOffscreen);
            const double ours = benchCpuNow() - start;
            start = benchCpuNow();
            for (int i = 0; i < kSteps; ++i) qtStep(i % 2 == 0 ? line : -line);
            const double theirs = benchCpuNow() - start;
            pairs.add(ours, theirs);
            oursTotal += ours;
            std::fprintf(stderr, "pair %d: engine %.3f ms, Qt %.3f ms a step, ratio %.2f\n", pair + 1,
                         ours * 1000 / kSteps, theirs * 1000 / kSteps, ours / theirs);
        }
    }
    state.SetIterationTime(oursTotal / (kPairs * kSteps));
    pairs.report(state);
}
BENCHMARK(BM_ScrollLineVsQt)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchMainWithQt(argc, argv); }
