// Line layout: a cold layout of about 250 KB of prose (Times New Roman 12
// points, a 624-pixel column, paragraphs of about 600 characters) next to the
// same text laid out by Qt's QTextDocument at the same width, and the
// re-layout after typing one character in the middle of a 4 KB paragraph.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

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

double ourColdLayout(BenchEngine& e, vlDocRef ref) {
    vlUsing<vlDoc> doc(ref);
    benchMarkAll(doc.get());
    auto t0 = std::chrono::steady_clock::now();
    vlLayoutAll(doc.get());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    (void)e;
}

// A new QTextDocument of the text at the column's width, laid out whole (its
// layout is lazy: asking for the size finishes it).  The time includes
// Qt's taking in the text, which its layout cannot do without.
double qtColdLayout(const QString& text) {
    auto t0 = std::chrono::steady_clock::now();
    QTextDocument doc;
    QFont font("Times New Roman");
    font.setPixelSize(16);  // 12 points at 96 dots per inch
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setTextWidth(kColumn);
    doc.setPlainText(text);
    QSizeF size = doc.documentLayout()->documentSize();
    benchmark::DoNotOptimize(size);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

const std::string& bigText() {
    static const std::string text = benchProse(250 * 1024, 600);
    return text;
}

void BM_LayoutCold(benchmark::State& state) {
    BenchEngine e;
    vlDocRef doc = e.document(bigText(), kColumn);
    double total = 0;
    for (auto _ : state) {
        double t = ourColdLayout(e, doc);
        state.SetIterationTime(t);
        total += t;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bigText().size()));
    vlDisposeDoc(doc);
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

// Both cold layouts side by side, best of five, and their ratio.
void reportRatio() {
    BenchEngine e;
    vlDocRef doc = e.document(bigText(), kColumn);
    QString text = benchQtText(bigText());
    double ours = 1e9, theirs = 1e9;
    for (int i = 0; i < 5; ++i) {
        ours = std::min(ours, ourColdLayout(e, doc));
        theirs = std::min(theirs, qtColdLayout(text));
    }
    vlDisposeDoc(doc);
    std::printf("cold layout of %zu bytes: ours %.1f ms, QTextDocument %.1f ms, ratio %.2f (goal at most 0.50)\n",
                bigText().size(), ours * 1000, theirs * 1000, ours / theirs);
}

}  // namespace

int main(int argc, char** argv) { return benchMainWithQt(argc, argv, reportRatio); }
