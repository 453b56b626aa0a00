// Typing: one typed key (and one backspace) as the text views type them
// (one byte, typing mode, draw mode 1), layout and redraw included, into a
// 624 x 800 window device with the caret shown, in a document of one page
// and in one of 1000 pages (Times New Roman 12 points).  A page is about
// 3 KB of prose ending with a paragraph end; the long document is that page
// 1000 times over, so both lay out the same lines.
//
// Paired like for like: both sides type at the same place of a page (the
// middle of its first paragraph, page 500 in the long document), shown near
// the window's top, and both windows show the same text below that place.
// The one page is shorter than the window and is shown unscrolled; the long
// document is scrolled so that the rest of the typing page ends at the
// window's bottom.  A key that makes its paragraph a line longer therefore
// draws the same lines again below it on both sides (the program prints the
// height of text each window shows below the typing place).
//
// Nine pairs of 200 keys on each document, in processor time; the counter
// ratio is the median of the time at 1000 pages over the time at one page
// (typing stays flat: goal at most 1.1), ratio_min and ratio_max the
// spread, us_1 and us_1000 the median microseconds a key.  What a run types
// is taken out again (or put back, after backspaces) untimed.
#include <benchmark/benchmark.h>


#include <algorithm>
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

constexpr int kPairs = 9;
constexpr int kKeys = 200;
constexpr size_t kPageBytes = 3 * 1024;

// One page of prose that ends with a paragraph end.
std::string onePage() {
    std::string page = benchProse(kPageBytes, 600);
    page.back() = '\r';
    return page;
}

// A document of the page repeated, the caret in the middle of the first
// paragraph of the middle page, placed in the window so that the window
// shows the rest of that page below the caret and no more (or the window
// is full).
class TypingScene {
public:
    explicit TypingScene(int pages) : scene_(repeated(pages), BenchWindowScene::Caret::shown) {
        const std::string page = onePage();
        const int32_t pageStart = int32_t(page.size()) * (pages / 2);
        offset_ = pageStart + int32_t(page.find('\r') / 2);
        vlSetSelection(scene_.ref, offset_, offset_, 0, vlDrawNone);
        vlRect caret{}, pageEnd{};
        vlGetCaretRect(scene_.ref, offset_, &caret);
        vlGetCaretRect(scene_.ref, pageStart + int32_t(page.size()) - 1, &pageEnd);
        // The caret's place in the one page's window, shown unscrolled; in
        // the long document as much lower as the one page falls short of
        // the window's height, so that its window too ends with the page.
        vlRect pageTop{};
        vlGetCaretRect(scene_.ref, pageStart, &pageTop);
        const int32_t caretInPage = caret.top - pageTop.top;
        const int32_t pageHeight = pageEnd.bottom - pageTop.top;
        const int32_t place =
            pages == 1 ? caretInPage : caretInPage + std::max(0, BenchWindowScene::kHeight - pageHeight);
        {
            vlUsing<vlDoc> doc(scene_.ref);
            int32_t h = 0, v = -(caret.top - place);
            vlScrollByAmount(doc.get(), &h, &v, false, false, true, vlDrawOffscreen);
        }
        vlSetHiliteState(scene_.ref, 1, 1, true);
        vlDisplay(scene_.ref, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
        vlGetCaretRect(scene_.ref, offset_, &caret);
        vlGetCaretRect(scene_.ref, pageStart + int32_t(page.size()) - 1, &pageEnd);
        if (caret.top != place || caret.bottom > BenchWindowScene::kHeight) {
            std::fprintf(stderr, "the typing place is not where it belongs (caret at %d, not %d)\n", int(caret.top),
                         int(place));
            std::exit(1);
        }
        const int32_t below = std::min(pageEnd.bottom, BenchWindowScene::kHeight) - caret.bottom;
        std::fprintf(stderr, "%d page(s): the caret at %d in the window, %d pixels of text shown below it\n", pages,
                     int(caret.top), int(below));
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
    static std::string repeated(int pages) {
        const std::string page = onePage();
        std::string text;
        text.reserve(page.size() * size_t(pages));
        for (int i = 0; i < pages; ++i) text += page;
        return text;
    }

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
