// Typing: one typed key (and one backspace) as the text views type them
// (one byte, typing mode, draw mode 1), layout and redraw included, into a
// 624 x 800 window device with the caret shown, at a place the window shows
// (the middle of a paragraph in the middle of the text, scrolled to near
// the window's top), in a document of one page and in one of 1000 pages
// (about 3 KB a page, Times New Roman 12 points).  Five pairs of 200 keys on
// each document, in processor time; the counter ratio is the median of the
// time at 1000 pages over the time at one page (typing stays flat: goal at
// most 1.1), ratio_min and ratio_max the spread, us_1 and us_1000 the
// median microseconds a key.  What a run types is taken out again (or put
// back, after backspaces) untimed.
#include <benchmark/benchmark.h>


#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/benchPairs.h"
#include "bench/benchQtMain.h"
#include "bench/benchWindowScene.h"
#include "richtext/display/vlScroll.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTextEdit.h"

namespace {

constexpr int kPairs = 5;
constexpr int kKeys = 200;
constexpr size_t kPageBytes = 3 * 1024;

// A document of the pages shown in the window, the caret in the middle of
// a paragraph in the middle of the text and near the window's top.
class TypingScene {
public:
    explicit TypingScene(int pages)
        : text_(benchProse(kPageBytes * size_t(pages), 600)), scene_(text_, BenchWindowScene::Caret::shown) {
        offset_ = middleOfAParagraph(int32_t(kPageBytes * size_t(pages) / 2));
        vlSetSelection(scene_.ref, offset_, offset_, 0, vlDrawNone);
        vlRect caret{};
        vlGetCaretRect(scene_.ref, offset_, &caret);
        {
            vlUsing<vlDoc> doc(scene_.ref);
            int32_t h = 0, v = -(caret.top - 100);
            vlScrollByAmount(doc.get(), &h, &v, false, false, true, vlDrawOffscreen);
        }
        vlSetHiliteState(scene_.ref, 1, 1, true);
        vlDisplay(scene_.ref, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
        vlGetCaretRect(scene_.ref, offset_, &caret);
        if (caret.top < 0 || caret.bottom > BenchWindowScene::kHeight) {
            std::fprintf(stderr, "the typing place is not in the window (caret at %d)\n", int(caret.top));
            std::exit(1);
        }
    }

    // Processor seconds of kKeys typed keys, taken out again untimed.
    double type() {
        const double start = benchCpuNow();
        for (int i = 0; i < kKeys; ++i) key('x');
        const double seconds = benchCpuNow() - start;
        const vlSelectPair typed{offset_, offset_ + kKeys};
        vlDeleteText(scene_.ref, &typed, vlDrawTyping);
        vlSetSelection(scene_.ref, offset_, offset_, 0, vlDrawTyping);
        return seconds;
    }
    // Processor seconds of kKeys backspaces, the text put back untimed.
    double backspace() {
        const std::string refill(kKeys, 'y');
        vlInsertText(scene_.ref, reinterpret_cast<const uint8_t*>(refill.data()), kKeys, offset_, vlInsertModeData, 0,
                     vlDrawTyping);
        vlSetSelection(scene_.ref, offset_ + kKeys, offset_ + kKeys, 0, vlDrawTyping);
        const uint8_t code = uint8_t(vlGetDocGlobals(scene_.ref)->codes.backspace);
        const double start = benchCpuNow();
        for (int i = 0; i < kKeys; ++i) key(code);
        return benchCpuNow() - start;
    }

private:
    void key(uint8_t code) { vlInsertText(scene_.ref, &code, 1, -1, vlInsertModeTyping, 0, vlDrawTyping); }
    // The offset halfway between the paragraph ends around near.
    int32_t middleOfAParagraph(int32_t near) const {
        const size_t before = text_.rfind('\r', size_t(near));
        const size_t after = text_.find('\r', size_t(near));
        if (before == std::string::npos || after == std::string::npos) return near;
        return int32_t((before + after) / 2);
    }

    std::string text_;
    BenchWindowScene scene_;
    int32_t offset_ = 0;
};

void pairUp(benchmark::State& state, bool backspace) {
    TypingScene one(1), thousand(1000);
    BenchPairs pairs;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            const double small = backspace ? one.backspace() : one.type();
            const double large = backspace ? thousand.backspace() : thousand.type();
            pairs.add(large, small);
            std::fprintf(stderr, "%s pair %d: %.1f us a key at one page, %.1f us at 1000 pages, ratio %.2f\n",
                         backspace ? "backspace" : "key", pair + 1, small * 1e6 / kKeys, large * 1e6 / kKeys,
                         large / small);
        }
    }
    state.SetIterationTime(pairs.ours() / kKeys);
    pairs.report(state);
    state.counters["us_1"] = pairs.theirs() * 1e6 / kKeys;
    state.counters["us_1000"] = pairs.ours() * 1e6 / kKeys;
}

void BM_TypeKey(benchmark::State& state) { pairUp(state, false); }
BENCHMARK(BM_TypeKey)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Backspace(benchmark::State& state) { pairUp(state, true); }
BENCHMARK(BM_Backspace)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return benchMainWithQt(argc, argv); }
