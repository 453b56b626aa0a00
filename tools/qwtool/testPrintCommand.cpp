// qwtool test print: a test printed as File > Print Test prints it when its
// dialog closes with Print (or through the preview), with the list of the
// pages put out.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "system/QWsysFile.h"
#include "print/QWprintJob.h"
#include "selection/QWtest.h"
#include "tools/qwtool/QWtoolApp.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolPrint.h"

namespace {

struct PrintRequest {
    std::string test, bank, out, previewDir;
    std::vector<int> versions;  // 1-based; empty: the stored selection
    int first = 1, last = 9999;
};

bool parsePrint(const QWtoolArgs& args, PrintRequest& r) {
    if (args.size() < 4) return false;
    r.test = args[1];
    r.bank = args[2];
    r.out = args[3];
    for (size_t i = 4; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size()) return false;
        const std::string& value = args[++i];
        if (a == "--version") {
            int v = 0;
            if (!QWtoolNumber(value, 1, kTestVersionCount, v)) return false;
            r.versions.push_back(v);
        } else if (a == "--pages") {
            if (!QWtoolPageRange(value, r.first, r.last)) return false;
        } else if (a == "--preview") {
            r.previewDir = value;
        } else {
            return false;
        }
    }
    return true;
}

const char* kindName(QWpageKind kind) {
    switch (kind) {
        case kPageQuestions:
            return "questions";
        case kPageKey:
            return "key";
        case kPageSheet:
            return "sheet";
        case kPageStatistics:
            return "statistics";
        case kPageChapter:
            return "chapter";
    }
    return "?";
}

}  // namespace

int QWtoolTestPrint(const QWtoolArgs& args, const QWtoolCommand& command) {
    PrintRequest r;
    if (!parsePrint(args, r)) return QWtoolUsage(command);
    const bool preview = !r.previewDir.empty();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine did not start");
    GkPrinter::setPdfOutput(r.out);
    QWtoolApp app;
    app.startWindows();
    int exitCode = 0;
    // The test opens on this bank: one of another identity is refused.
    if (!app.openBankFile(r.bank, exitCode)) return exitCode;
    if (!app.openTestFile(r.test, exitCode)) return exitCode;
    QWtest& test = *app.openTest();
    QWtestHeader& h = test.header();

    // The versions asked for print in place of the stored selection, which
    // the test keeps.
    const QWtestHeader stored = h;
    if (!r.versions.empty()) {
        for (QWversionRecord& v : h.versions) v.selected = 0;
        for (int v : r.versions) h.versions[v - 1].selected = 1;
        int count = 0;
        for (const QWversionRecord& v : h.versions) count += v.selected != 0 ? 1 : 0;
        h.versionsSelected = static_cast<uint8_t>(count);
    }

    std::vector<QWoutputPage> pages;
    bool previewFailed = false, incomplete = false;
    {
        QWtoolPrintDialogAnswer answer(r.out, r.first, r.last);
        std::unique_ptr<QWtoolPreviewPages> shown;
        if (preview) shown = std::make_unique<QWtoolPreviewPages>(r.previewDir);
        QWprintJob job(app);
        job.setPageObserver([&pages](const QWoutputPage& page) { pages.push_back(page); });
        job.setRunMode(preview ? kPrintPreview : kPrintPrinter);
        job.printSelectedVersions();
        previewFailed = shown && shown->failed();
        incomplete = job.incomplete();
    }
    if (previewFailed) return QWtoolFail("cannot write the pages into " + r.previewDir);
    if (!preview && !incomplete && !qwsys::fileExists(r.out)) return QWtoolFail("nothing was printed into " + r.out);

    int k = 0;
    for (const QWoutputPage& p : pages) {
        const std::string version = p.version > 0 ? std::to_string(p.version) : "-";
        std::printf("page %d version %s %s %d\n", ++k, version.c_str(), kindName(p.kind), p.number);
    }
    // The paper the pages were laid out on: the printer's, or in the
    // preview the one a print would use.
    const std::string& paper = app.pageMetrics().paperName();
    std::printf("pages %d paper %s\n", k, paper.empty() ? "?" : paper.c_str());

    // Orders drawn for this print are kept, so the next print repeats them.
    bool drawn = false;
    for (int v = 0; v < kTestVersionCount; ++v) {
        if (stored.versions[v].orderSeed == 0 && h.versions[v].orderSeed != 0) {
            std::printf("seed %d %d\n", v + 1, h.versions[v].orderSeed);
            drawn = true;
        }
    }
    for (int v = 0; v < kTestVersionCount; ++v) h.versions[v].selected = stored.versions[v].selected;
    h.versionsSelected = stored.versionsSelected;
    if (drawn && !app.saveTest()) return QWtoolFail("the test was not saved");
    // The teacher was told what the output lacks.
    return app.close(incomplete ? 1 : 0);
}
