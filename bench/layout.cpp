// Line layout: a cold layout of about 250 KB of prose (Times New Roman 12
// points, a 624-pixel column, paragraphs of about 600 characters) next to the
// same text laid out by Qt's QTextDocument at the same width, and the
// re-layout after typing one character in the middle of a 4 KB paragraph.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QGuiApplication>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "richtext/core/vlDoc.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlServices.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCharLocs.h"
#include "richtext/display/vlDisplayServices.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextBlock.h"
#include "richtext/display/vlTextInsert.h"

namespace {

constexpr int32_t kColumn = 624;

// Paragraphs of words of 2 to 9 letters, about 600 characters each.
std::string prose(size_t bytes, size_t paragraph) {
    static const char* const words[] = {"the",   "teacher", "writes", "a",      "question", "about",   "rivers",
                                        "and",   "their",   "mouths", "which",  "students", "answer",  "in",
                                        "short", "essays",  "while",  "others", "choose",   "between", "four"};
    std::string text;
    uint32_t x = 1;
    size_t inPar = 0;
    while (text.size() < bytes) {
        x = x * 1103515245u + 12345u;
        const char* w = words[(x >> 16) % (sizeof words / sizeof *words)];
        text += w;
        inPar += std::strlen(w) + 1;
        if (inPar >= paragraph) {
            text += '\r';
            inPar = 0;
        } else {
            text += ' ';
        }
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
    // A document of the text in Times New Roman 12 points in one column.
    vlDocRef document(const std::string& text) {
        vlDocRef ref = vlNewDefaultDoc(&g);
        {
            vlUsing<vlDoc> doc(ref);
            const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
            int32_t done = 0, length = int32_t(text.size());
            while (done < length) {
                int32_t n = std::min<int32_t>(length - done, doc->globals->blockSize);
                vlInsertInBlock(doc.get(), bytes + done, n, done, nullptr, 2);
                done += n;
                vlNormalizeBlocks(doc.get());
            }
            vlRect column{0, 0, vlUnlimited, kColumn};
            vlSetShapeRect(doc->page, &column);
        }
        vlFontInfo font, fontMask;
        vlFillFontInfo(&font, 0);
        vlFillFontInfo(&fontMask, 0);
        font.flags = vlFontNameZ;
        std::strcpy(font.faceName, "Times New Roman");
        fontMask.faceName[0] = char(0xFF);
        vlSelectPair all{0, int32_t(text.size())};
        vlSetFontInfo(ref, &all, &font, &fontMask, 0);
        vlStyleInfo style, styleMask;
        vlFillStyleInfo(&style, 0);
        vlFillStyleInfo(&styleMask, 0);
        style.size = 12 << 16;
        styleMask.size = -1;
        vlSetStyleInfo(ref, &all, &style, &styleMask, 0);
        return ref;
    }
};

void markAll(vlDoc* doc) {
    vlUsing<vlTextBlock> blocks(doc->blocks);
    for (int32_t i = 0; i < blocks.count(); ++i) {
        blocks[i].flags |= vlBlockRebuild;
        blocks[i].flags &= uint16_t(~vlBlockBuilt);
    }
}

double ourColdLayout(Engine& e, vlDocRef ref) {
    vlUsing<vlDoc> doc(ref);
    markAll(doc.get());
    auto t0 = std::chrono::steady_clock::now();
    vlLayoutAll(doc.get());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    (void)e;
}

QString qtText(const std::string& text) {
    std::string copy = text;
    for (char& c : copy)
        if (c == '\r') c = '\n';
    return QString::fromLatin1(copy.data(), qsizetype(copy.size()));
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
    static const std::string text = prose(250 * 1024, 600);
    return text;
}

void BM_LayoutCold(benchmark::State& state) {
    Engine e;
    vlDocRef doc = e.document(bigText());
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
    QString text = qtText(bigText());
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
    Engine e;
    std::string text = prose(4000, 4096);
    text += '\r';
    vlDocRef ref = e.document(text);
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
    Engine e;
    vlDocRef doc = e.document(bigText());
    QString text = qtText(bigText());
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

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    reportRatio();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
