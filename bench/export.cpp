// Export filters: about 400 KB of prose (Times New Roman 12 points) with a
// style change every 7 words, a 20-row table and 10 links, exported to RTF
// and to HTML into memory, next to the stored-format writer writing the same
// document in the same run.  Goals: each export within 3 times the writer's
// time; each filter hands its output over in 4096-byte pieces (calls of the
// output procedure = bytes / 4096, rounded up).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/benchText.h"
#include "richtext/core/vlLinks.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/display/vlExportFilter.h"
#include "richtext/display/vlHtmlExport.h"
#include "richtext/display/vlRtfExport.h"
#include "richtext/display/vlTable.h"
#include "richtext/display/vlTextEdit.h"

namespace {

constexpr int32_t kColumn = 624;  // 6.5 inches at 96 dots per inch
constexpr int kWordsPerStyle = 7;
constexpr int kTableRows = 20;
constexpr int kLinks = 10;

const std::string& bookText() {
    static const std::string text = benchProse(400 * 1024, 600);
    return text;
}

// The prose with every seventh run of seven words bold, italic or underlined
// in turn, ten links and a table of 20 rows of 3 columns at its end.
vlDocRef exportDocument(BenchEngine& e) {
    const std::string& text = bookText();
    vlDocRef doc = e.document(text, kColumn);
    int words = 0, style = 0;
    int32_t runStart = 0;
    for (int32_t i = 0; i < int32_t(text.size()); ++i) {
        if (text[size_t(i)] != ' ' && text[size_t(i)] != '\r') continue;
        if (++words % kWordsPerStyle != 0) continue;
        vlStyleInfo values, mask;
        vlFillStyleInfo(&values, 0);
        vlFillStyleInfo(&mask, 0);
        int word = style++ % 4;  // bold, italic, underline, plain
        if (word < 3) {
            values.attr[word] = -1;
            mask.attr[word] = -1;
            vlSelectPair range{runStart, i};
            vlSetStyleInfo(doc, &range, &values, &mask, vlDrawNone);
        }
        runStart = i + 1;
    }
    {
        vlUsing<vlDoc> d(doc);
        for (int k = 0; k < kLinks; ++k) {
            vlLinkInfo link;
            vlInitSourceLink(doc, &link);
            link.begin = int32_t(text.size()) / (kLinks + 1) * (k + 1);
            link.end = link.begin + 20;
            link.id = vlNewLinkId(d->sourceLinks);
            std::string name = "page" + std::to_string(k) + "#place";
            vlSetLinkName(d.get(), &link, name.data(), int32_t(name.size()));
            vlInsertLink(d.get(), d->sourceLinks, &link);
        }
    }
    vlTableFormat table{};
    table.columnCount = 3;
    int32_t end = vlGetTextSize(doc);
    vlInsertTable(doc, end, &table, kTableRows, vlDrawNone);
    std::string cells;
    for (int r = 0; r < kTableRows; ++r) cells += "cell\tcell\tcell\r";
    int32_t at = end;
    for (char c : cells) {
        if (c != '\t' && c != '\r') {
            vlInsertText(doc, reinterpret_cast<const uint8_t*>(&c), 1, at, vlInsertModeData, 0, vlDrawNone);
        }
        ++at;
    }
    return doc;
}

struct Written {
    double seconds = 0;
    int32_t bytes = 0;
    int32_t writes = 0;
};

Written exportOnce(vlGlobals* g, vlExportFilter&& filter, vlDocRef doc) {
    vlMemRef out = vlNewMemory(g->mem, 1, 0, 512, 0);
    auto t0 = std::chrono::steady_clock::now();
    int32_t code = filter.prepare(g, nullptr, out, nullptr, 0);
    if (code == 0) code = filter.exportDocument(doc, nullptr, vlExportProgramFlags, false);
    Written w;
    w.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (code != 0) {
        std::fprintf(stderr, "the export failed: %d\n", code);
        std::exit(1);
    }
    w.bytes = vlGetMemoryCount(out);
    w.writes = filter.outputCalls();
    vlDisposeMemory(out);
    return w;
}

Written writeStored(vlDocRef doc) {
    vlMemRef out = vlNewMemory(vlGetDocGlobals(doc)->mem, 1, 0, 512, 0);
    auto t0 = std::chrono::steady_clock::now();
    int32_t position = 0;
    int32_t code = vlWriteDoc(doc, &position, nullptr, 0, vlMemoryWriteProc, out, 0);
    Written w;
    w.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (code != 0) std::exit(1);
    w.bytes = vlGetMemoryCount(out);
    vlDisposeMemory(out);
    return w;
}

// Exports through a new filter of the class each time.
template <typename Filter>
void BM_Export(benchmark::State& state) {
    BenchEngine e;
    vlDocRef doc = exportDocument(e);
    Written w;
    for (auto _ : state) state.SetIterationTime((w = exportOnce(&e.g, Filter(), doc)).seconds);
    state.counters["bytes"] = w.bytes;
    state.counters["writes"] = w.writes;
    vlDisposeDoc(doc);
}
BENCHMARK(BM_Export<vlRtfExportFilter>)->Name("BM_ExportRtf")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<vlHtmlExportFilter>)->Name("BM_ExportHtml")->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StoredWriter(benchmark::State& state) {
    BenchEngine e;
    vlDocRef doc = exportDocument(e);
    Written w;
    for (auto _ : state) state.SetIterationTime((w = writeStored(doc)).seconds);
    state.counters["bytes"] = w.bytes;
    vlDisposeDoc(doc);
}
BENCHMARK(BM_StoredWriter)->UseManualTime()->Unit(benchmark::kMillisecond);

// The exports beside the writer, best of five, and their ratios.
void reportRatios() {
    BenchEngine e;
    vlDocRef doc = exportDocument(e);
    Written rtf, html, stored;
    rtf.seconds = html.seconds = stored.seconds = 1e9;
    for (int i = 0; i < 5; ++i) {
        Written r = exportOnce(&e.g, vlRtfExportFilter(), doc), h = exportOnce(&e.g, vlHtmlExportFilter(), doc);
        Written s = writeStored(doc);
        if (r.seconds < rtf.seconds) rtf = r;
        if (h.seconds < html.seconds) html = h;
        if (s.seconds < stored.seconds) stored = s;
    }
    vlDisposeDoc(doc);
    for (auto [name, w] : {std::pair{"RTF", rtf}, {"HTML", html}}) {
        std::printf("%s export of %zu bytes of text: %.1f ms, stored-format writer %.1f ms, ratio %.2f (goal at most "
                    "3.00); %d bytes in %d writes (goal %d)\n",
                    name, bookText().size(), w.seconds * 1000, stored.seconds * 1000, w.seconds / stored.seconds,
                    w.bytes, w.writes, (w.bytes + vlExportBufferSize - 1) / vlExportBufferSize);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    reportRatios();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
