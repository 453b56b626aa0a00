// Typing: the cost of one typed key (and of one backspace) as the text
// views type them (one byte, typing mode, draw mode 1), layout and redraw
// included, at the end of a 4 KB paragraph and in the middle of a document
// of about 100 pages.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "richtext/core/vlDoc.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlServices.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlDisplayServices.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextEdit.h"

namespace {

constexpr int32_t kColumn = 624;

// Paragraphs of words, each about `paragraph` bytes.
std::string prose(size_t bytes, size_t paragraph) {
    static const char* const words[] = {"the", "teacher", "writes", "a", "question", "about", "rivers", "and",
                                        "their", "mouths", "which", "students", "answer", "in", "short", "essays"};
    std::string text;
    uint32_t x = 1;
    size_t inPar = 0;
    while (text.size() < bytes) {
        x = x * 1103515245u + 12345u;
        const char* w = words[(x >> 16) % (sizeof words / sizeof *words)];
        text += w;
        inPar += std::strlen(w) + 1;
        text += inPar >= paragraph ? '\r' : ' ';
        if (inPar >= paragraph) inPar = 0;
    }
    return text;
}

struct Engine {
    vlMemGlobals mem{};
    vlGlobals g{};
    Engine() {
        vlInstallDisplayServices();
        vlMemoryStartup(&mem, 0);
        vlStartup(&g, &mem);
    }
    ~Engine() {
        vlShutdown(&g);
        vlMemoryShutdown(&mem);
    }
    // The text in Times New Roman 12 points in one column, laid out.
    vlDocRef document(const std::string& text) {
        vlDocRef ref = vlNewDefaultDoc(&g);
        vlInsertText(ref, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), 0, vlInsertModeData, 0,
                     0);
        vlFontInfo font, fontMask;
        vlFillFontInfo(&font, 0);
        vlFillFontInfo(&fontMask, 0);
        font.flags = vlFontNameZ;
        std::strcpy(font.faceName, "Times New Roman");
        fontMask.faceName[0] = char(0xFF);
        vlSelectPair all{0, int32_t(text.size())};
        vlSetFontInfo(ref, &all, &font, &fontMask, 0);
        vlUsing<vlDoc> doc(ref);
        vlRect column{0, 0, vlUnlimited, kColumn};
        vlSetShapeRect(doc->page, &column);
        vlRect visible{0, 0, 800, kColumn};
        vlSetShapeRect(doc->visible, &visible);
        vlLayoutAll(doc.get());
        return ref;
    }
};

void typeKey(vlDocRef doc, uint8_t key) { vlInsertText(doc, &key, 1, -1, vlInsertModeTyping, 0, 1); }

// Types at the offset, taking the typed text out again now and then (not
// timed) so that the paragraph keeps its size.
void typeAt(benchmark::State& state, const std::string& text, int32_t offset) {
    Engine e;
    vlDocRef doc = e.document(text);
    vlSetSelection(doc, offset, offset, 0, 0);
    int typed = 0;
    for (auto _ : state) {
        typeKey(doc, 'x');
        if (++typed == 200) {
            state.PauseTiming();
            vlSelectPair back{offset, offset + typed};
            vlDeleteText(doc, &back, 0);
            vlSetSelection(doc, offset, offset, 0, 0);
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
                         vlInsertModeData, 0, 0);
            vlSetSelection(doc, offset + int32_t(refill.size()), offset + int32_t(refill.size()), 0, 0);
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
    static const std::string text = prose(4096, 1 << 20) + "\r";
    return text;
}
// About 100 pages of 3 KB.
const std::string& hundredPages() {
    static const std::string text = prose(300 * 1024, 600);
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
