// Test printing: a 500-question test printed in 15 versions, each with its
// answer key and answer sheet and the run closed by the statistics page, to
// a PDF at 600 dots per inch through the print job.  The same 500 generated
// questions (all eight types, choices scrambled) are stored two ways: in the
// fewest chapters that hold them (two of 250, a chapter holding at most 400)
// printed chapter by chapter, and spread over 50 chapters of 10 printed in
// random order, so that nearly every question reads another chapter.  The
// goal: the spread case within 1.5 times the compact case's time, and the
// memory in use flat from version to version.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bank/QWqBank.h"
#include "bank/index/ixFile.h"
#include "content/QWsampleFill.h"
#include "dialogs/QWappContext.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPrinter.h"
#include "print/QWprintHost.h"
#include "print/QWprintJob.h"
#include "resources/GkMenus.h"
#include "resources/QWmessage.h"
#include "resources/QWpageMetrics.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemory.h"
#include "richtext/display/vlDisplayServices.h"
#include "selection/QWtest.h"
#include "selection/QWtestHost.h"
#include "selection/QWversionOrder.h"
#include "support/QWheadlessApp.h"

namespace {

constexpr int kQuestions = 500;
constexpr int kVersions = 15;

// Messages go nowhere: a benchmark has no one to answer them.
class Silent : public QWmessagePresenter {
public:
    QWanswer present(const QWmessageRequest& r) override { return r.buttons == QWbuttons::Ok ? kAnswerOk : kAnswerNo; }
};

void fail(const std::string& what) {
    std::fprintf(stderr, "printTest: %s\n", what.c_str());
    std::exit(1);
}

std::string folder() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qwprinttest-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) fail("no temporary folder");
        return pattern;
    }();
    return dir;
}

struct Layout {
    const char* name;
    int chapters;
    int orderKind;
};
const Layout kCompact{"compact", 2, kOrderByChapter};
const Layout kSpread{"spread", 50, kOrderRandom};

// The bank and a test of all its questions, 15 versions with key and sheet.
void makeTest(QWheadlessApp& app, const Layout& layout) {
    std::string bankPath = folder() + "/" + layout.name + ".1";
    QWqBank& bank = app.bank();
    bank.setDefaults();
    if (!bank.create(bankPath) || !bank.openAndCheck(bankPath, QWbankOpen::Quiet)) fail("no bank");
    if (ixSetWriteMode(&bank.indexFile(), kIxWriteDeferred) != kIxOk) fail("no batch mode");
    const int perChapter = kQuestions / layout.chapters;
    for (int c = 0; c < layout.chapters; ++c) {
        const int position = bank.addChapter(c + 1, "", "Chapter");
        if (position < 0) fail("no chapter");
        bank.readChapter(position);
        for (int n = 1; n <= perChapter; ++n) {
            // Question i is the same in both layouts.
            const int i = c * perChapter + n - 1;
            std::mt19937 rng(static_cast<uint32_t>(i + 1));
            if (!QWstoreSampleQuestion(bank, n, i % 8, 10 + i % 30, rng, QWnumberUse::New)) fail("no question");
        }
    }
    if (ixFlush(&bank.indexFile()) != kIxOk) fail("index not flushed");
    (void)ixSetWriteMode(&bank.indexFile(), kIxWriteThrough);  // a measurement: the mode only speeds the fill

    app.test = std::make_unique<QWtest>(app, folder() + "/" + layout.name + ".tst", nullptr, QWtest::kCreate);
    QWtest& test = *app.test;
    for (int c = 0; c < layout.chapters; ++c) {
        bank.readChapter(c);
        for (int p = 0; p < perChapter; ++p)
            if (!test.addQuestion(p)) fail("question not selected");
    }
    QWtestHeader& h = test.header();
    for (int v = 0; v < kVersions; ++v) {
        QWversionRecord& r = h.versions[v];
        r = h.versions[0];
        r.selected = 1;
        r.orderKind = static_cast<uint8_t>(layout.orderKind);
        r.orderSeed = static_cast<int16_t>(101 + v);
        r.startQuestion = static_cast<int16_t>(1 + v);
        r.scrambleSeed = static_cast<int16_t>(7 + 2 * v);
        r.printAnswerKey = 1;
        r.printAnswerSheet = 1;
    }
    h.versionsSelected = kVersions;
    h.printStatistics = 1;
}

struct RunResult {
    double seconds = 0;
    int pages = 0;
    std::vector<size_t> heapAtVersion;  // bytes in use when each version's first page is done
};

RunResult printRun(QWheadlessApp& app) {
    const std::string pdf = folder() + "/out.pdf";
    GkPrinter::setPdfOutput(pdf);
    // the previous responder is not wanted back
    static_cast<void>(GkPrintDialog::setResponder([pdf](GkPrintRequest& request) {
        request.settings.pdfFile = pdf;
        return true;
    }));
    RunResult r;
    int lastVersion = 0;
    const auto t0 = std::chrono::steady_clock::now();
    {
        QWprintJob job(app);
        job.setPageObserver([&](const QWoutputPage& p) {
            ++r.pages;
            if (p.version != lastVersion && p.version > 0) {
                lastVersion = p.version;
                r.heapAtVersion.push_back(mallinfo2().uordblks);
            }
        });
        job.setRunMode(kPrintPrinter);
        job.printSelectedVersions();
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::remove(pdf.c_str());
    return r;
}

struct Engine {
    Engine() {
        vlInstallDisplayServices();
        vlMemoryStartup(&vlMainMemGlobals, 0);
        vlStartup(&vlMainGlobals, &vlMainMemGlobals);
    }
    ~Engine() {
        vlShutdown(&vlMainGlobals);
        vlMemoryShutdown(&vlMainMemGlobals);
    }
};

// One layout's bank and test, made once for the process.
QWheadlessApp& appFor(const Layout& layout) {
    static std::unique_ptr<QWheadlessApp> apps[2];
    std::unique_ptr<QWheadlessApp>& app = apps[&layout == &kCompact ? 0 : 1];
    if (!app) {
        app = std::make_unique<QWheadlessApp>();
        app->updatePrinterMetrics(nullptr);
        makeTest(*app, layout);
    }
    return *app;
}

void BM_PrintTest(benchmark::State& state, const Layout* layout) {
    QWheadlessApp& app = appFor(*layout);
    RunResult r;
    for (auto _ : state) {
        r = printRun(app);
        state.SetIterationTime(r.seconds);
    }
    state.counters["pages"] = r.pages;
    state.counters["pages_per_s"] = r.pages / r.seconds;
}
BENCHMARK_CAPTURE(BM_PrintTest, compact, &kCompact)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_PrintTest, spread, &kSpread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Both layouts side by side, best of two; the memory in use from version to
// version and the peak.
void report() {
    RunResult best[2];
    for (int i = 0; i < 2; ++i) {
        for (const Layout* layout : {&kCompact, &kSpread}) {
            RunResult r = printRun(appFor(*layout));
            RunResult& b = best[layout == &kCompact ? 0 : 1];
            if (b.seconds == 0 || r.seconds < b.seconds) b = r;
        }
    }
    for (int i = 0; i < 2; ++i) {
        const RunResult& r = best[i];
        std::printf("%s: %d pages in %.0f ms, %.0f pages per second\n",
                    i == 0 ? "one chapter at a time" : "50 chapters", r.pages, r.seconds * 1000, r.pages / r.seconds);
    }
    std::printf("spread over 50 chapters / compact: ratio %.2f (goal at most 1.50)\n",
                best[1].seconds / best[0].seconds);
    for (int i = 0; i < 2; ++i) {
        const auto& heap = best[i].heapAtVersion;
        if (heap.size() < 3) continue;
        // From the second version on: the first one's start is before
        // anything was laid out.
        const auto [low, high] = std::minmax_element(heap.begin() + 1, heap.end());
        std::printf("%s: memory in use at the start of versions 2-%zu: %.1f to %.1f KiB (goal: flat, no growth)\n",
                    i == 0 ? "compact" : "spread", heap.size(), *low / 1024.0, *high / 1024.0);
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory of the process: %.1f MiB\n", usage.ru_maxrss / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Silent silent;
    QWsetMessagePresenter(&silent);
    Engine engine;
    gk::start();
    benchmark::Initialize(&argc, argv);
    report();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (QWheadlessApp* app : {&appFor(kCompact), &appFor(kSpread)}) {
        if (app->test) static_cast<void>(app->test->close());  // a measurement's tidy-up
        app->test.reset();
        app->bank().close();
    }
    std::filesystem::remove_all(folder());
    QWsetMessagePresenter(nullptr);
    return 0;
}
