// Test to Disk on a 500-question test of every type over 10 chapters, with
// 50 figures holding pictures of which 20 are linked to questions, in the
// four formats: plain text, tab layout, tagged import text and RTF (whose
// pictures and linked figures go into the file).  Each format is written
// whole (progress window included) a few times; reports questions per
// second, the time against the plain text's of this run (goals: tagged
// within 1.2 times, RTF within 4 times) and the process's peak memory
// after each format, with its growth from the first run to the last
// (goal: flat).
//
// The files are made in QW_BENCH_DIR when set, else in the system's
// temporary folder.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "bank/QWqBank.h"
#include "content/QWsampleFill.h"
#include "dialogs/QWappContext.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPrinter.h"
#include "print/QWprintHost.h"
#include "print/QWprintJob.h"
#include "print/QWtestToDisk.h"
#include "resources/GkMenus.h"
#include "resources/QWmessage.h"
#include "resources/QWpageMetrics.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemory.h"
#include "richtext/display/vlDisplayServices.h"
#include "selection/QWtest.h"
#include "selection/QWtestHost.h"
#include "support/QWheadlessApp.h"

namespace {

constexpr int kChapters = 10;
constexpr int kPerChapter = 50;
constexpr int kFiguresPerChapter = 5;
constexpr int kLinkedPerChapter = 2;
constexpr int kRuns = 3;

class Silent : public QWmessagePresenter {
public:
    QWanswer present(const QWmessageRequest&) override {
        ++shown;
        return kAnswerOk;
    }
    int shown = 0;
};

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The bank, the test and the engine, made once for every format.
struct World {
    std::filesystem::path dir;
    QWheadlessApp host;
    Silent silent;
    QWmessagePresenter* previous = nullptr;
    bool ready = false;

    World() {
        const char* base = std::getenv("QW_BENCH_DIR");
        dir = (base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
              ("qwbench-disk-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        gk::start();
        vlInstallDisplayServices();
        vlMemoryStartup(&vlMainMemGlobals, 0);
        vlStartup(&vlMainGlobals, &vlMainMemGlobals);
        previous = QWsetMessagePresenter(&silent);
        host.updatePrinterMetrics(nullptr);
        ready = build();
    }
    ~World() {
        host.test.reset();
        host.bank().close();
        QWsetMessagePresenter(previous);
        vlShutdown(&vlMainGlobals);
        vlMemoryShutdown(&vlMainMemGlobals);
        std::filesystem::remove_all(dir);
    }

    bool build() {
        QWqBank& bank = host.bank();
        std::string path = (dir / "bank.1").string();
        bank.setDefaults();
        if (!bank.create(path) || !bank.openAndCheck(path, QWbankOpen::Quiet)) return false;
        std::mt19937 rng(11);
        for (int c = 1; c <= kChapters; ++c) {
            const int position = bank.addChapter(c, "", "Chapter " + std::to_string(c));
            if (position < 0) return false;
            bank.readChapter(position);
            for (int f = 1; f <= kFiguresPerChapter; ++f)
                if (!QWstoreSampleFigure(bank, f, 12, rng, QWnumberUse::New)) return false;
            // Every type in turn, a quarter linked to the chapter's first two figures.
            for (int n = 1; n <= kPerChapter; ++n)
                if (!QWstoreSampleQuestion(bank, n, (n - 1) % 8, 25, rng, QWnumberUse::New, kLinkedPerChapter))
                    return false;
        }
        host.test = std::make_unique<QWtest>(host, (dir / "exam.tst").string(), nullptr, QWtest::kCreate);
        if (!host.test->isTestOpen()) return false;
        for (int c = 0; c < bank.chapterCount(); ++c) {
            bank.readChapter(c);
            for (int p = 0; p < static_cast<int>(bank.currentQuestions().size()); ++p)
                if (!host.test->addQuestion(p)) return false;
        }
        return host.test->header().numberInUse == kChapters * kPerChapter;
    }
};

World& world() {
    static World w;
    return w;
}

const char* const kNames[] = {"text", "tab", "tagged", "rtf"};
std::map<int, double> gSecondsPerRun;

void BM_TestToDisk(benchmark::State& state) {
    World& w = world();
    if (!w.ready) {
        state.SkipWithError("the bank or test could not be made");
        return;
    }
    const int format = static_cast<int>(state.range(0));
    const std::string out = (w.dir / (std::string("out.") + kNames[format])).string();
    double seconds = 0;
    long firstPeak = 0;
    int runs = 0;
    for (auto _ : state) {
        QWprintJob job(w.host);
        std::unique_ptr<QWdiskFile> file = QWdiskFile::create(out);
        if (file == nullptr) {
            state.SkipWithError("no output file");
            break;
        }
        const QWtestToDiskSettings settings{.answerKey = 1, .orderKind = 1, .format = static_cast<uint8_t>(format)};
        const auto t0 = std::chrono::steady_clock::now();
        // A measurement: the file's size is checked after.
        static_cast<void>(job.writeTestToDisk(settings, std::move(file), out));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (++runs == 1) firstPeak = peakKilobytes();
    }
    if (w.silent.shown != 0) state.SkipWithError("a message was shown");
    const double questions = kChapters * kPerChapter;
    state.counters["questions/s"] = benchmark::Counter(questions * runs / seconds);
    gSecondsPerRun[format] = seconds / runs;
    if (format != kDiskPlainText && gSecondsPerRun.count(kDiskPlainText) != 0)
        state.counters["x plain text"] = gSecondsPerRun[format] / gSecondsPerRun[kDiskPlainText];
    state.counters["peak MB"] = static_cast<double>(peakKilobytes()) / 1024.0;
    state.counters["peak growth kB"] = static_cast<double>(peakKilobytes() - firstPeak);
    state.counters["file kB"] = static_cast<double>(std::filesystem::file_size(out)) / 1024.0;
}
BENCHMARK(BM_TestToDisk)->DenseRange(kDiskPlainText, kDiskRtf)->Iterations(kRuns)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
