// Line layout: a cold layout of about 250 KB of prose (Times New Roman 12
// points, a 624-pixel column, paragraphs of about 600 characters) next to the
// same text laid out by Qt's QTextDocument at the same width, and the
// re-layout after typing one character in the middle of a 4 KB paragraph.
//
// How the cold layouts are paired: each side makes its document of the text
// (ours: a new document, the text inserted and given its font and size;
// Qt's: a new QTextDocument given its font, width and plain text) and lays
// it out whole, all of it timed, the document's disposal not.  After one
// untimed run of each side (the fonts' first loading), seven pairs
// in processor time, ours first in the odd ones and Qt first in the even
// ones; the ratio is the median of our time over Qt's, with its spread
// (goal at most 0.5).
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextDocument>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/benchPairs.h"
#include "bench/benchQtMain.h"
#include "bench/benchQtText.h"
#include "bench/benchText.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCharLocs.h"
#include "richtext/display/vlTextBlock.h"
#include "richtext/display/vlTextInsert.h"

namespace {

constexpr int32_t kColumn = 624;
constexpr int kPairs = 7;

// A new document of the text at the column's width, laid out whole: the
// processor seconds of both.
double ourColdLayout(BenchEngine& e, const std::string& text) {
    const double start = benchCpuNow();
    vlDocRef ref = e.document(text, kColumn);
    {
        vlUsing<vlDoc> doc(ref);
        vlLayoutAll(doc.get());
    }
    const double seconds = benchCpuNow() - start;
    vlDisposeDoc(ref);
    return seconds;
}

// A new QTextDocument of the text at the column's width, laid out whole (its
// layout is lazy: asking for the size finishes it): the processor seconds
// of both.
double qtColdLayout(const QString& text) {
    const double start = benchCpuNow();
    auto doc = std::make_unique<QTextDocument>();
    QFont font("Times New Roman");
    font.setPixelSize(16);  // 12 points at 96 dots per inch
    doc->setDefaultFont(font);
    doc->setDocumentMargin(0);
    doc->setTextWidth(kColumn);
    doc->setPlainText(text);
    QSizeF size = doc->documentLayout()->documentSize();
    benchmark::DoNotOptimize(size);
    return benchCpuNow() - start;
}

const std::string& bigText() {
    static const std::string text = benchProse(250 * 1024, 600);
    return text;
}

void BM_LayoutCold(benchmark::State& state) {
    BenchEngine e;
    for (auto _ : state) state.SetIterationTime(ourColdLayout(e, bigText()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bigText().size()));
}
BENCHMARK(BM_LayoutCold)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LayoutColdQt(benchmark::State& state) {
    QString text = benchQtText(bigText());
    for (auto _ : state) state.SetIterationTime(qtColdLayout(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bigText().size()));
}
BENCHMARK(BM_LayoutColdQt)->UseManualTime()->Unit(benchmark::kMillisecond);

// Types (or deletes again) one character at the offset as editing does: the
// text, the cached positions and the marks of the changed lines.
void edit(vlDoc* doc, int32_t at, bool insert) {
    static const uint8_t x = 'x';
    if (insert) {
        vlInsertInBlock(doc, &x, 1, at, nullptr, 2);
    } else {
        int32_t end = at + 1;
        vlDeleteInBlock(doc, at, &end, nullptr);
    }
}

// Typing one character in the middle of a 4 KB paragraph: the lines of the
// change are marked and only they are built again.
void BM_RelayoutAfterInsert(benchmark::State& state) {
    BenchEngine e;
    std::string text = benchProse(4000, 4096);
    text += '\r';
    vlDocRef ref = e.document(text, kColumn);
    vlUsing<vlDoc> doc(ref);
    vlLayoutAll(doc.get());
    int32_t middle = int32_t(text.size() / 2);
    for (auto _ : state) {
        edit(doc.get(), middle, true);
        vlLayoutAll(doc.get());
        state.PauseTiming();
        edit(doc.get(), middle, false);
        vlLayoutAll(doc.get());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RelayoutAfterInsert)->Unit(benchmark::kMicrosecond);

// Both cold layouts in interleaved pairs, and their ratio.
void reportRatio() {
    BenchEngine e;
    QString text = benchQtText(bigText());
    ourColdLayout(e, bigText());
    qtColdLayout(text);
    BenchPairs pairs;
    for (int pair = 0; pair < kPairs; ++pair) {
        double ours = 0, theirs = 0;
        if (pair % 2 == 0) {
            ours = ourColdLayout(e, bigText());
            theirs = qtColdLayout(text);
        } else {
            theirs = qtColdLayout(text);
            ours = ourColdLayout(e, bigText());
        }
        pairs.add(ours, theirs);
        std::fprintf(stderr, "pair %d: ours %.1f ms, QTextDocument %.1f ms, ratio %.2f\n", pair + 1, ours * 1000,
                     theirs * 1000, ours / theirs);
    }
    std::printf("cold layout of %zu bytes, document made and laid out: ours %.1f ms, QTextDocument %.1f ms, "
                "ratio %.2f (%.2f-%.2f over %d pairs; goal at most 0.50)\n",
                bigText().size(), pairs.ours() * 1000, pairs.theirs() * 1000, pairs.ratio(), pairs.ratioMin(),
                pairs.ratioMax(), kPairs);
}

}  // namespace

int main(int argc, char** argv) { return benchMainWithQt(argc, argv, reportRatio); }
