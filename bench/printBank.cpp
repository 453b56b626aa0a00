// Bank printing: a bank of 250 chapters of 400 questions (as qwtool bank
// fill makes them, with linked figures) printed whole to a PDF at 600 dots
// per inch through the print job, with answers, both information lines,
// macro header and footer and the statistics page.  Beside it, in the same
// run, a baseline draws the same questions back to back on the same kind of
// printer without the job (no figures, lines, headers or page rules).
// Goals: at least 0.7 of the baseline's questions per second; the memory in
// use after chapter 250 within 10% of that after chapter 25; the last 25
// chapters at least 0.8 of the first 25's rate.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bank/QWqBank.h"
#include "content/QWpageState.h"
#include "content/QWquestion.h"
#include "content/QWsampleFill.h"
#include "platform/gui/GkFont.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkPrinter.h"
#include "print/QWprintHost.h"
#include "print/QWprintJob.h"
#include "resources/QWmessage.h"
#include "resources/QWpageMetrics.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemory.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplayServices.h"
#include "support/QWheadlessApp.h"
#include "tests/support/QWbankEdits.h"

namespace {

// Fills one sample bank in a temporary folder, then times two ways of printing it to PDF. Both
// runs share the application object that app() builds on first use, and each returns its own
// clock, page and question counts in a RunResult. The job's run also takes checkpoints of time and
// memory through the job's observers. main installs the message presenter and starts the engine
// before app() is first called; report() then runs both and prints the ratios, and the registered
// benchmarks repeat the runs under the benchmark library.
constexpr int kChapters = 250;
constexpr int kQuestionsPerChapter = 400;
constexpr int kFiguresPerChapter = 12;

// A message that offers only Ok gets Ok and anything else gets No, so no run waits for a user.
class Silent : public QWmessagePresenter {
public:
    QWanswer present(const QWmessageRequest& r) override { return r.buttons == QWbuttons::Ok ? kAnswerOk : kAnswerNo; }
};

// Ends the process with status 1, so code after a failed check is never reached and no partial run
// is reported.
void fail(const std::string& what) {
    std::fprintf(stderr, "printBank: %s\n", what.c_str());
    std::exit(1);
}

// The static's initializer runs once, so each later call returns the same path. mkdtemp replaces
// the six X characters in place, which is why the pattern is a writable string.
std::string folder() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qwprintbank-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) fail("no temporary folder");
        return pattern;
    }();
    return dir;
}

std::string pdfPath() {
    return folder() + "/out.pdf";
}

// The memory globals come up first because vlStartup takes them; the destructor goes in reverse
// order.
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

// Builds the application and fills its bank on the first call; later calls return the same object.
// Both runs call it before they start their clocks, so the filling is not in either time.
QWheadlessApp& app() {
    static std::unique_ptr<QWheadlessApp> a;
    if (!a) {
        a = std::make_unique<QWheadlessApp>();
        a->updatePrinterMetrics(nullptr);
        std::string path = folder() + "/bank.1";
        QWqBank& bank = a->bank();
        bank.setDefaults();
        if (!bank.create(path) || !bank.openAndCheck(path, QWbankOpen::Quiet)) fail("no bank");
        QWeditHeader(bank, [&](QWbankHeader& h) { h.bankTitle.set("Benchmark Bank"); });
        if (!bank.writeHeader()) fail("header not written");
        QWfillOptions options;
        options.chapters = kChapters;
        options.questions = kQuestionsPerChapter;
        options.figures = kFiguresPerChapter;
        std::string problem;
        if (!QWfillBank(bank, options, &problem)) fail("not filled: " + problem);
        bank.readChapter(0);
    }
    return *a;
}

// Answers the print dialog in the user's place: it names the PDF file and returns true.
void answerPrinterDialog() {
    // the previous responder is not wanted back
    static_cast<void>(GkPrintDialog::setResponder([](GkPrintRequest& request) {
        request.settings.pdfFile = pdfPath();
        return true;
    }));
}

// Counts malloc's blocks in use at this moment, so unlike the peak it falls again when memory is
// freed.
size_t heapInUse() {
    return mallinfo2().uordblks;
}

// Linux gives ru_maxrss in KiB, so 204800 becomes 200 MiB. It is the high-water mark of the whole
// process: the job's figures in report() include what the baseline reached before it.
double peakMiB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Seconds count from the start of the run, heap is in bytes and peak in MiB.
struct Checkpoint {
    double seconds = 0;
    size_t heap = 0;
    double peak = 0;
};

// The baseline leaves the checkpoints at zero; printBank alone sets them.
struct RunResult {
    double seconds = 0;
    int pages = 0;
    int questions = 0;
    // After chapters 0 (the start), 25, 125, 225 and 250.
    Checkpoint after[5];
};
// Shares its index with RunResult::after, and report() relies on the positions: 0 to 1 spans the
// first 25 chapters, 3 to 4 the last 25.
constexpr int kCheckpoints[5] = {0, 25, 125, 225, 250};

// The whole bank through File > Print Question Bank's run.
RunResult printBank() {
    QWheadlessApp& a = app();
    GkPrinter::setPdfOutput(pdfPath());
    answerPrinterDialog();
    RunResult r;
    const auto t0 = std::chrono::steady_clock::now();
    // Chapters not in kCheckpoints are ignored: 125 fills after[2], 126 fills nothing.
    auto mark = [&](int chapter) {
        for (int k = 0; k < 5; ++k)
            if (kCheckpoints[k] == chapter)
                r.after[k] = {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), heapInUse(),
                              peakMiB()};
    };
    {
        QWprintJob job(a);
        QWbankPrintSettings s = job.bankPrintSettings();
        s.printKeyWordInfo = 1;
        s.printFigureInfo = 1;
        s.printStatistics = 1;
        std::strcpy(s.headerText, "Chapter &n, &c");
        std::strcpy(s.footerText, "&b   Page &p, &d");
        job.setBankPrintSettings(s);
        // No chapter has position -1, so the first header of chapter 0 counts as a change and sets
        // the starting checkpoint. Work the job does before that header is therefore outside the
        // first 25 chapters' time.
        int chapterShown = -1;
        job.setBankLineObserver([&](QWprintJob::BankLine kind, std::string_view) {
            if (kind == QWprintJob::BankLine::Question) ++r.questions;
            // A chapter's first header: the chapters before it are done.
            if (kind == QWprintJob::BankLine::Header && a.bank().currentChapterPosition() != chapterShown) {
                chapterShown = a.bank().currentChapterPosition();
                mark(chapterShown);
            }
        });
        job.setPageObserver([&](const QWoutputPage& p) {
            ++r.pages;
            // Positions run from 0 to 249, so no header ever marks 250; the statistics page closes
            // the last chapter instead.
            if (p.kind == kPageStatistics) mark(kChapters);
        });
        job.setRunMode(kPrintPrinter);
        job.printChapterRange();
        if (job.incomplete()) fail("the print job did not print the whole bank");
    }
    // Read after the block, so the job's destruction is timed, but before the PDF is deleted.
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::remove(pdfPath().c_str());
    return r;
}

// The baseline's page: questions one below the other, a new sheet when one
// does not fit.
class PlainPage : public QWpageState {
public:
    PlainPage(GkPrinter& printer, int32_t top, int32_t bottom) : printer_(printer), top_(top), bottom_(bottom), y_(top) {}
    int32_t currentY() const override { return y_; }
    void advance(int32_t dy) override { y_ += dy; }
    int32_t pageBottom() const override { return bottom_; }
    bool secondColumn() const override { return false; }
    // A sheet the printer did not start is no measurement of a whole print.
    QWbreakResult newPage(int32_t, int32_t) override {
        if (!printer_.newPage()) fail("the baseline's printer did not start a new page");
        // Drawing goes on at the top of the new sheet.
        y_ = top_;
        ++pages;
        return kBreakDrawn;
    }
    // Starts at 1 because printBaseline opens the first sheet with beginPage, not through newPage.
    int pages = 1;

private:
    GkPrinter& printer_;
    int32_t top_, bottom_, y_;
};

RunResult printBaseline() {
    QWheadlessApp& a = app();
    QWqBank& bank = a.bank();
    GkPrinter::setPdfOutput(pdfPath());
    RunResult r;
    const auto t0 = std::chrono::steady_clock::now();
    {
        GkPrinter printer("baseline");
        a.updatePrinterMetrics(&printer);
        // The metrics belong to the shared application, so this setting is restored at the end of
        // the block, before another run uses them.
        a.metrics.setConversionResolution(96);
        if (!printer.beginPage()) fail("the printer did not start");
        GkPort port;
        if (!port.openOn(printer)) fail("no port on the printer");
        const QWlayoutRecord& l = bank.header().layout;
        // Keeps the low three bits of the style: 13 becomes 5.
        port.setFont(GkFont(l.numberFont.view(), l.numberFontSize, l.numberFontStyle & 7));
        const QWpageRect& paper = a.metrics.paperPage();
        const GkRectangle area = QWpageTextArea(a.metrics, {paper.left, paper.top, paper.right, paper.bottom},
                                                l.leftMargin, l.topMargin, l.rightMargin, l.bottomMargin, true);
        vlDevice device{};
        vlOpenDevice(&vlMainGlobals, nullptr, port.context(), &device);
        PlainPage page(printer, area.top, area.bottom);
        const QWdrawTarget target(printer, a.metrics);
        for (int c = 0; c < kChapters; ++c) {
            // currentQuestions lists the chapter read last, so the reading comes first.
            bank.readChapter(c);
            const std::vector<QWquestionEntry> entries = bank.currentQuestions();
            for (const QWquestionEntry& e : entries) {
                QWquestion q(&bank, target);
                if (!q.loadQuestion(e.number)) fail("a question was not loaded");
                q.layoutQuestion(e.number, 0, &port);
                if (q.drawElements(kPartAll, port, &device, page, 0, 0) < 0) fail("a question was not drawn");
                ++r.questions;
            }
        }
        // The device was opened on the port's context, so it closes before the port, and the port
        // before the document ends.
        vlCloseDevice(&vlMainGlobals, &device);
        port.close();
        // A document the printer did not end is no measurement of a whole print.
        if (!printer.endDocument()) fail("the baseline's document did not end");
        r.pages = page.pages;
        a.metrics.restoreConversionResolution();
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::remove(pdfPath().c_str());
    return r;
}

// One run (the job's or the baseline's) as a benchmark.
void BM_PrintBank(benchmark::State& state, RunResult (*run)()) {
    RunResult r;
    for (auto _ : state) {
        r = run();
        // The run's own clock is reported, which leaves out filling the bank and deleting the PDF.
        state.SetIterationTime(r.seconds);
    }
    state.counters["pages"] = r.pages;
    state.counters["questions_per_s"] = r.questions / r.seconds;
}
BENCHMARK_CAPTURE(BM_PrintBank, job, &printBank)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PrintBank, baseline, &printBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void report() {
    const RunResult base = printBaseline();
    const RunResult job = printBank();
    std::printf("baseline: %d questions on %d pages in %.1f s, %.0f questions per second\n", base.questions, base.pages,
                base.seconds, base.questions / base.seconds);
    std::printf("bank printing: %d questions on %d pages in %.1f s, %.0f questions and %.1f pages per second\n",
                job.questions, job.pages, job.seconds, job.questions / job.seconds, job.pages / job.seconds);
    std::printf("questions per second / baseline: ratio %.2f (goal at least 0.70)\n",
                (job.questions / job.seconds) / (base.questions / base.seconds));
    // Checkpoint 0 is only the starting point for the subtraction below, so it is not printed.
    for (int k = 1; k < 5; ++k)
        std::printf("after chapter %d: %.1f s, memory in use %.1f MiB, peak %.1f MiB\n", kCheckpoints[k],
                    job.after[k].seconds, job.after[k].heap / 1048576.0, job.after[k].peak);
    std::printf("memory in use after chapter 250 / after chapter 25: ratio %.3f (goal at most 1.10)\n",
                static_cast<double>(job.after[4].heap) / static_cast<double>(job.after[1].heap));
    // Both spans cover 25 chapters, so the ratio of rates is the inverse ratio of times: 10 s for
    // the first and 12.5 s for the last give 0.80.
    const double first = job.after[1].seconds - job.after[0].seconds;
    const double last = job.after[4].seconds - job.after[3].seconds;
    std::printf("rate of the last 25 chapters / the first 25: ratio %.2f (goal at least 0.80)\n", first / last);
}

}  // namespace

int main(int argc, char** argv) {
    // Set before the GUI starts, and only when the caller has not chosen a platform.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Silent silent;
    QWsetMessagePresenter(&silent);
    Engine engine;
    gk::start();
    benchmark::Initialize(&argc, argv);
    report();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The application is a static that outlives main's locals, so its bank is closed by hand
    // before the folder holding it is removed.
    app().bank().close();
    std::filesystem::remove_all(folder());
    // silent is a local of main, so its pointer is withdrawn before it goes out of scope.
    QWsetMessagePresenter(nullptr);
    return 0;
}
