// Printing a test with figures, against LibreOffice: a 200-question test of
// every type over 4 chapters, whose figures hold pictures and a quarter of
// whose questions are linked to them, printed in 15 versions with answer
// keys to a PDF at 600 dots per inch through the print job; and the same 15
// versions written by Test to Disk as RTF files and turned into PDF files by
// one run of LibreOffice (`soffice --headless --convert-to pdf`), its
// start-up included.  The two are timed in turn, in pairs, wall time on
// both sides (the peer's processor time beside it); the ratio is ours over
// LibreOffice's, with the PDF sizes.  Goals: at most half LibreOffice's
// time, at most twice its PDF size.  Then version 1 alone: its pages and
// time (goal: 32 pages in under a second).
//
// The files are made in QW_BENCH_DIR when set, else in the system's
// temporary folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bank/QWqBank.h"
#include "bench/benchPairs.h"
#include "bench/benchPeerProcess.h"
#include "content/QWsampleFill.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPrinter.h"
#include "print/QWprintJob.h"
#include "print/QWtestToDisk.h"
#include "resources/QWmessage.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemory.h"
#include "richtext/display/vlDisplayServices.h"
#include "selection/QWtest.h"
#include "selection/QWversionOrder.h"
#include "support/QWheadlessApp.h"

namespace {

namespace fs = std::filesystem;

constexpr int kChapters = 4;
constexpr int kPerChapter = 50;
constexpr int kFiguresPerChapter = 6;
constexpr int kVersions = 15;
constexpr int kPairs = 5;

// Messages go nowhere: a benchmark has no one to answer them.
class Silent : public QWmessagePresenter {
public:
    QWanswer present(const QWmessageRequest& r) override {
        ++shown;
        return r.buttons == QWbuttons::Ok ? kAnswerOk : kAnswerNo;
    }
    int shown = 0;
};

void fail(const std::string& what) {
    std::fprintf(stderr, "printFigures: %s\n", what.c_str());
    std::exit(1);
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

int64_t bytesOf(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? -1 : static_cast<int64_t>(size);
}

struct World {
    fs::path dir;
    QWheadlessApp app;
    Silent silent;
    QWmessagePresenter* previous = nullptr;

    World() {
        const char* base = std::getenv("QW_BENCH_DIR");
        dir = (base ? fs::path(base) : fs::temp_directory_path()) / ("qwbench-figures-" + std::to_string(getpid()));
        fs::create_directories(dir / "lo");
        gk::start();
        vlInstallDisplayServices();
        vlMemoryStartup(&vlMainMemGlobals, 0);
        vlStartup(&vlMainGlobals, &vlMainMemGlobals);
        previous = QWsetMessagePresenter(&silent);
        app.updatePrinterMetrics(nullptr);
        build();
    }
    ~World() {
        if (app.test) static_cast<void>(app.test->close());  // a measurement's tidy-up
        app.test.reset();
        app.bank().close();
        QWsetMessagePresenter(previous);
        vlShutdown(&vlMainGlobals);
        vlMemoryShutdown(&vlMainMemGlobals);
        fs::remove_all(dir);
    }

    void build() {
        QWfillOptions options;
        options.chapters = kChapters;
        options.questions = kPerChapter;
        options.figures = kFiguresPerChapter;
        options.seed = 75;
        std::string problem;
        if (!QWcreateSampleBank(app.bank(), (dir / "bank").string(), options, &problem)) fail(problem);
        app.test = std::make_unique<QWtest>(app, (dir / "exam.tst").string(), nullptr, QWtest::kCreate);
        if (!app.test->isTestOpen()) fail("no test");
        QWqBank& bank = app.bank();
        for (int c = 0; c < bank.chapterCount(); ++c) {
            bank.readChapter(c);
            for (int p = 0; p < static_cast<int>(bank.currentQuestions().size()); ++p)
                if (!app.test->addQuestion(p)) fail("question not selected");
        }
        QWtestHeader& h = app.test->header();
        for (int v = 0; v < kVersions; ++v) {
            QWversionRecord& r = h.versions[v];
            r = h.versions[0];
            r.orderKind = kOrderRandom;
            r.orderSeed = static_cast<int16_t>(31 + v);
            r.scrambleSeed = static_cast<int16_t>(5 + 2 * v);
            r.printAnswerKey = 1;
            r.printAnswerSheet = 0;
        }
        h.printStatistics = 0;
        selectVersions(kVersions);
    }

    // Versions 1..count selected, the others not.
    void selectVersions(int count) {
        QWtestHeader& h = app.test->header();
        for (int v = 0; v < kTestVersionCount; ++v) h.versions[v].selected = v < count ? 1 : 0;
        h.versionsSelected = static_cast<uint8_t>(count);
    }

    struct Printed {
        double seconds = 0;
        int pages = 0;
        int64_t bytes = 0;
    };
    Printed print(int versions) {
        selectVersions(versions);
        const std::string pdf = (dir / "ours.pdf").string();
        GkPrinter::setPdfOutput(pdf);
        // the previous responder is not wanted back
        static_cast<void>(GkPrintDialog::setResponder([pdf](GkPrintRequest& request) {
            request.settings.pdfFile = pdf;
            return true;
        }));
        Printed r;
        const double t0 = now();
        {
            QWprintJob job(app);
            job.setPageObserver([&r](const QWoutputPage&) { ++r.pages; });
            job.setRunMode(kPrintPrinter);
            job.printSelectedVersions();
        }
        r.seconds = now() - t0;
        r.bytes = bytesOf(pdf);
        fs::remove(pdf);
        return r;
    }

    // Each version's Test to Disk RTF file with its answer key.
    std::vector<std::string> writeRtf() {
        std::vector<std::string> files;
        const QWtestHeader& h = app.test->header();
        for (int v = 0; v < kVersions; ++v) {
            QWtestHeader& edit = app.test->header();
            for (int k = 0; k < kTestVersionCount; ++k) edit.versions[k].selected = k == v ? 1 : 0;
            edit.versionsSelected = 1;
            char name[16];
            std::snprintf(name, sizeof name, "v%02d.rtf", v + 1);
            files.push_back((dir / name).string());
            QWprintJob job(app);
            std::unique_ptr<QWdiskFile> file = QWdiskFile::create(files.back());
            if (file == nullptr) fail("no RTF file");
            const QWtestToDiskSettings settings{.answerKey = 1, .orderKind = h.versions[v].orderKind, .format = kDiskRtf};
            if (!job.writeTestToDisk(settings, std::move(file), files.back())) fail("RTF file not written");
        }
        selectVersions(kVersions);
        return files;
    }

    struct Converted {
        double seconds = 0, processorSeconds = 0;
        int64_t bytes = 0;
    };
    // LibreOffice turns every RTF file into a PDF file in one run.
    Converted convert(const std::vector<std::string>& rtf) {
        std::vector<std::string> args{"soffice", "-env:UserInstallation=file://" + (dir / "profile").string(),
                                      "--headless", "--convert-to", "pdf", "--outdir", (dir / "lo").string()};
        args.insert(args.end(), rtf.begin(), rtf.end());
        Converted r;
        const double t0 = now();
        r.processorSeconds = benchpeer::run(args);
        r.seconds = now() - t0;
        if (r.processorSeconds < 0) fail("soffice did not convert the RTF files");
        for (const auto& entry : fs::directory_iterator(dir / "lo")) {
            r.bytes += bytesOf(entry.path());
            fs::remove(entry.path());
        }
        return r;
    }
};

void report() {
    World w;
    const std::vector<std::string> rtf = w.writeRtf();
    // LibreOffice's first run makes its profile: not counted.
    static_cast<void>(w.convert(rtf));
    BenchPairs pairs;
    World::Printed ours;
    World::Converted theirs;
    for (int i = 0; i < kPairs; ++i) {
        ours = w.print(kVersions);
        theirs = w.convert(rtf);
        pairs.add(ours.seconds, theirs.seconds);
        std::printf("pair %d: print %.2f s (%d pages, %.1f MB), LibreOffice %.2f s (processor %.2f s, %.1f MB)\n", i + 1,
                    ours.seconds, ours.pages, ours.bytes / 1e6, theirs.seconds, theirs.processorSeconds,
                    theirs.bytes / 1e6);
        std::fflush(stdout);
    }
    std::printf("15 versions of %d questions with figures and keys: print %.2f s, LibreOffice from RTF %.2f s\n",
                kChapters * kPerChapter, pairs.ours(), pairs.theirs());
    std::printf("time ratio ours / LibreOffice: %.2f (%.2f-%.2f) (goal at most 0.50)\n", pairs.ratio(),
                pairs.ratioMin(), pairs.ratioMax());
    std::printf("PDF size ours / LibreOffice: %.1f MB / %.1f MB = %.2f (goal at most 2.00)\n", ours.bytes / 1e6,
                theirs.bytes / 1e6, static_cast<double>(ours.bytes) / static_cast<double>(theirs.bytes));
    World::Printed one{1e9, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const World::Printed r = w.print(1);
        if (r.seconds < one.seconds) one = r;
    }
    std::printf("one version: %d pages in %.3f s, best of 3 (goal: 32 pages in under 1 s)\n", one.pages, one.seconds);
    if (w.silent.shown != 0) std::printf("warning: %d messages were shown\n", w.silent.shown);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    report();
    benchmark::Shutdown();
    return 0;
}
