// A large plain text pasted and loaded: 1 MB and 10 MB of lines of about
// 60 characters (a paragraph end each), next to Qt's QTextDocument doing the
// same.
//
// Paste, ours: as the program takes plain text from the clipboard (a
// document made of its bytes) and pastes it into an empty text shown in a
// 624 x 800 window; the text's view then grows to the text's height inside
// the page, which shows its first 800 rows, and is painted.  Qt's: the text
// made a plain-text fragment and inserted at a cursor of an empty document
// 624 wide, laid out whole and its first 800 rows painted into an image.
// Load, ours: a new document of the stored bytes (a plain-text piece), its
// view as tall as the text and painted as above; Qt's: setPlainText, laid
// out whole and painted likewise.  Each side in its default font at 12
// points; a line fits the column on both sides, so both lay out one line a
// paragraph.
//
// Paired like for like: each pair times ours then Qt's on the same text, in
// processor time; five pairs at 1 MB, three at 10 MB.  The counter ratio is
// the median of ours over Qt's (goal: at most 1), ratio_min and ratio_max
// the spread, ms_ours and ms_qt the median milliseconds.  Memory: each side
// does the work once in a process of its own (this program run again), and
// mb_ours and mb_qt are its peak resident memory above that of a process
// that does nothing but start, in MB (the text as bytes, which both hold,
// included); mb_text the text's size.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/benchPairs.h"
#include "bench/benchQtMain.h"
#include "bench/benchQtText.h"
#include "bench/benchText.h"
#include "platform/draw/QWdrawWindow.h"
#include "richtext/display/vlClipboard.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"

namespace {

constexpr int32_t kColumn = 624;
constexpr int32_t kHeight = 800;

const std::string& textOf(int megabytes) {
    static std::string texts[11];
    std::string& t = texts[megabytes];
    if (t.empty()) t = benchProse(size_t(megabytes) << 20, 60);
    return t;
}

// An empty text in a window of the page's width, as a text view starts.
class OurView {
public:
    OurView() : window_(kColumn, kHeight) {
        ref_ = vlNewDefaultDoc(&engine_.g);
        vlDoc* doc = vlUseDoc(ref_);
        own_ = doc->device;
        vlOpenDevice(&engine_.g, &window_, nullptr, &doc->device);
        vlRect area{0, 0, vlUnlimited, kColumn};
        vlSetShapeRect(doc->page, &area);
        vlRect visible{0, 0, kHeight, kColumn};
        vlSetShapeRect(doc->visible, &visible);
        doc->attributes |= vlAttrHidden;
        vlUnuseDoc(ref_);
    }
    ~OurView() {
        vlDoc* doc = vlUseDoc(ref_);
        engine_.g.currentDevice = &engine_.g.sharedDevice;
        vlCloseDevice(&engine_.g, &doc->device);
        doc->device = own_;
        vlUnuseDoc(ref_);
        vlDisposeDoc(ref_);
    }
    OurView(const OurView&) = delete;
    OurView& operator=(const OurView&) = delete;

    // The clipboard's text made a document and pasted.
    void paste(const std::string& text) {
        vlDocRef source = vlNewDefaultDoc(&engine_.g);
        {
            vlUsing<vlDoc> doc(source);
            vlInsertData(doc.get(), reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), 0);
        }
        vlPaste(ref_, source, -1, 0, vlDrawTyping);
        vlDisposeDoc(source);
        show();
    }
    // The stored bytes loaded into the empty text.
    void load(const std::string& text) {
        {
            vlUsing<vlDoc> doc(ref_);
            vlInsertData(doc.get(), reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), 0);
        }
        show();
    }

private:
    // The view grows to the text's height; the page shows its first rows.
    void show() {
        const int32_t height = vlGetDocHeight(ref_, 1);
        const qwdraw::Rect shown{0, 0, kColumn, kHeight};
        window_.setShownArea(&shown);
        window_.resize(kColumn, std::max(kHeight, height));
        vlDisplay(ref_, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
        window_.validateRect(nullptr);
    }

    BenchEngine engine_;
    qwdraw::WindowSurface window_;
    vlDevice own_{};
    vlDocRef ref_ = nullptr;
};

// Qt's document of the same width, laid out whole and its first rows
// painted.
void qtShow(QTextDocument& doc) {
    QSizeF size = doc.documentLayout()->documentSize();
    benchmark::DoNotOptimize(size);
    QImage image(kColumn, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc.drawContents(&painter, QRectF(0, 0, kColumn, kHeight));
}

void qtSetUp(QTextDocument& doc) {
    QFont font = doc.defaultFont();
    font.setPointSize(12);
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setTextWidth(kColumn);
}

void qtPaste(const QString& text) {
    QTextDocument doc;
    qtSetUp(doc);
    QTextCursor cursor(&doc);
    cursor.insertFragment(QTextDocumentFragment::fromPlainText(text));
    qtShow(doc);
}

void qtLoad(const QString& text) {
    QTextDocument doc;
    qtSetUp(doc);
    doc.setPlainText(text);
    qtShow(doc);
}

// One side's work once (in a process of its own for its memory).
void runOnce(bool ours, bool paste, int megabytes) {
    const std::string& text = textOf(megabytes);
    if (ours) {
        OurView view;
        paste ? view.paste(text) : view.load(text);
    } else {
        const QString qt = benchQtText(text);
        paste ? qtPaste(qt) : qtLoad(qt);
    }
}

// The process's peak resident memory in kB (VmHWM: of this program's own
// memory since it started, which the rusage of a spawned child is not).
long peakKilobytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
    std::fclose(status);
    return kb;
}

// Peak resident memory in MB of this program run again with the arguments.
double peakMegabytes(const std::string& args) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = 0;
    const std::string command = "'" + std::string(self) + "' --once " + args + " 2>/dev/null";
    std::FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) return -1;
    long kb = -1;
    if (std::fscanf(child, "%ld", &kb) != 1) kb = -1;
    if (pclose(child) != 0) return -1;
    return double(kb) / 1024.0;
}

void pairUp(benchmark::State& state, bool paste) {
    const int megabytes = int(state.range(0));
    const int pairsWanted = megabytes >= 10 ? 3 : 5;
    const std::string& text = textOf(megabytes);
    const QString qt = benchQtText(text);
    BenchPairs pairs;
    for (auto _ : state) {
        for (int pair = 0; pair < pairsWanted; ++pair) {
            double start = benchCpuNow();
            {
                OurView view;
                paste ? view.paste(text) : view.load(text);
            }
            const double ours = benchCpuNow() - start;
            start = benchCpuNow();
            paste ? qtPaste(qt) : qtLoad(qt);
            const double theirs = benchCpuNow() - start;
            pairs.add(ours, theirs);
            std::fprintf(stderr, "%s %d MB pair %d: ours %.0f ms, Qt %.0f ms, ratio %.2f\n", paste ? "paste" : "load",
                         megabytes, pair + 1, ours * 1e3, theirs * 1e3, ours / theirs);
        }
    }
    state.SetIterationTime(pairs.ours());
    pairs.report(state);
    state.counters["ms_ours"] = pairs.ours() * 1e3;
    state.counters["ms_qt"] = pairs.theirs() * 1e3;
    const std::string work = std::string(paste ? " paste " : " load ") + std::to_string(megabytes);
    const double base = peakMegabytes("none");
    state.counters["mb_ours"] = peakMegabytes("ours" + work) - base;
    state.counters["mb_qt"] = peakMegabytes("qt" + work) - base;
    state.counters["mb_text"] = double(text.size()) / (1 << 20);
}

void BM_Paste(benchmark::State& state) { pairUp(state, true); }
BENCHMARK(BM_Paste)->Arg(1)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) { pairUp(state, false); }
BENCHMARK(BM_Load)->Arg(1)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // --once none | --once ours|qt paste|load MB: one side's work, for its memory.
    if (argc >= 3 && std::strcmp(argv[1], "--once") == 0) {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QGuiApplication app(argc, argv);
        if (std::strcmp(argv[2], "none") != 0 && argc >= 5) {
            const int megabytes = std::atoi(argv[4]);
            if (megabytes < 1 || megabytes > 10) return 2;
            runOnce(std::strcmp(argv[2], "ours") == 0, std::strcmp(argv[3], "paste") == 0, megabytes);
        }
        std::printf("%ld\n", peakKilobytes());
        return 0;
    }
    return benchMainWithQt(argc, argv);
}
