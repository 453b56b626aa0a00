// Typing: the cost of one typed key (and of one backspace) as the text
// views type them (one byte, typing mode, draw mode 1), layout and redraw
// included, at the end of a 4 KB paragraph and in the middle of a document
// of about 100 pages.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/benchText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTextEdit.h"

namespace {

constexpr int32_t kColumn = 624;

// The benchmarks' prose in Times New Roman 12 points in one column, shown
// in a window-sized visible area and laid out.
struct Engine : BenchEngine {
    vlDocRef document(const std::string& text) {
        vlDocRef ref = BenchEngine::document(text, kColumn);
        vlUsing<vlDoc> doc(ref);
        vlRect visible{0, 0, 800, kColumn};
        vlSetShapeRect(doc->visible, &visible);
        vlLayoutAll(doc.get());
        return ref;
    }
};

void typeKey(vlDocRef doc, uint8_t key) { vlInsertText(doc, &key, 1, -1, vlInsertModeTyping, 0, vlDrawTyping); }

// Types at the offset, taking the typed text out again now and then (not
// timed) so that the paragraph keeps its size.
void typeAt(benchmark::State& state, const std::string& text, int32_t offset) {
    Engine e;
    vlDocRef doc = e.document(text);
    vlSetSelection(doc, offset, offset, 0, vlDrawNone);
    int typed = 0;
    for (auto _ : state) {
        typeKey(doc, 'x');
        if (++typed == 200) {
            state.PauseTiming();
            vlSelectPair back{offset, offset + typed};
            vlDeleteText(doc, &back, vlDrawNone);
            vlSetSelection(doc, offset, offset, 0, vlDrawNone);
            typed = 0;
            state.ResumeTiming();
        }
    }
    vlDisposeDoc(doc);
}

// Backspaces before the offset, typing the text back now and then (not
// timed).
void backspaceAt(benchmark::State& state, const std::string& text, int32_t offset) {
    Engine e;
    vlDocRef doc = e.document(text);
    const uint8_t backspace = uint8_t(e.g.codes.backspace);
    const std::string refill(200, 'y');
    int left = 0;
    for (auto _ : state) {
        if (left == 0) {
            state.PauseTiming();
            vlInsertText(doc, reinterpret_cast<const uint8_t*>(refill.data()), int32_t(refill.size()), offset,
                         vlInsertModeData, 0, vlDrawNone);
            vlSetSelection(doc, offset + int32_t(refill.size()), offset + int32_t(refill.size()), 0, vlDrawNone);
            {
                vlUsing<vlDoc> d(doc);
                vlLayoutAll(d.get());
            }
            left = int(refill.size());
            state.ResumeTiming();
        }
        typeKey(doc, backspace);
        --left;
    }
    vlDisposeDoc(doc);
}

const std::string& paragraph4k() {
    static const std::string text = benchProse(4096, 1 << 20) + "\r";
    return text;
}
// About 100 pages of 3 KB.
const std::string& hundredPages() {
    static const std::string text = benchProse(300 * 1024, 600);
    return text;
}

void BM_TypeAtParagraphEnd(benchmark::State& state) {
    typeAt(state, paragraph4k(), int32_t(paragraph4k().size()) - 1);
}
BENCHMARK(BM_TypeAtParagraphEnd)->Unit(benchmark::kMicrosecond);

void BM_TypeInMiddleOf100Pages(benchmark::State& state) {
    typeAt(state, hundredPages(), int32_t(hundredPages().size() / 2));
}
BENCHMARK(BM_TypeInMiddleOf100Pages)->Unit(benchmark::kMicrosecond);

void BM_BackspaceAtParagraphEnd(benchmark::State& state) {
    backspaceAt(state, paragraph4k(), int32_t(paragraph4k().size()) - 1);
}
BENCHMARK(BM_BackspaceAtParagraphEnd)->Unit(benchmark::kMicrosecond);

void BM_BackspaceInMiddleOf100Pages(benchmark::State& state) {
    backspaceAt(state, hundredPages(), int32_t(hundredPages().size() / 2));
}
BENCHMARK(BM_BackspaceInMiddleOf100Pages)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
