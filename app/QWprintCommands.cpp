// The File menu's printing commands: each runs one print job, which shows
// its dialog, prints, previews or writes to disk, and puts the bank back on
// its chapter.
#include <memory>

#include "app/QWAppView.h"
#include "print/QWprintHost.h"
#include "print/QWprintJob.h"
#include "print/QWwebCTexporter.h"
#include "resources/GkNamedCallback.h"

namespace {

const GkNamedCallback gPrintTest("QWAppView", "mFilePrintTest", GkMember(&QWAppView::mFilePrintTest));
const GkNamedCallback gPrintQbank("QWAppView", "mFilePrintQbank", GkMember(&QWAppView::mFilePrintQbank));
const GkNamedCallback gTestToDisk("QWAppView", "mFileTestToDisk", GkMember(&QWAppView::mFileTestToDisk));
const GkNamedCallback gTestToWebCT("QWAppView", "mFileTestToWebCT", GkMember(&QWAppView::mFileTestToWebCT));

// The frame as a print job sees it.
class FramePrintHost : public QWprintHost {
public:
    explicit FramePrintHost(QWAppView& frame) : frame_(frame) {}
    QWappContext& appContext() override { return frame_; }
    void updatePrinterMetrics(GkPrinter* printer) override { frame_.updatePrinterMetrics(printer); }
    // The job puts the bank back on its chapter: every view follows.
    void goToChapter(int position, int mode) override { frame_.goToChapter(position, mode); }
    GkWindow* mainWindow() override { return &frame_; }

private:
    QWAppView& frame_;
};

}  // namespace

// Test output reads what the editors hold: a refused commit ends the command.
bool QWAppView::mFilePrintTest(GkObject*) {
    if (openTest() == nullptr || !commitEditors(kCommitAll)) return true;
    FramePrintHost host(*this);
    auto job = std::make_unique<QWprintJob>(host);
    bool printed = false;
    const QWprintJob* watched = job.get();
    job->setPageObserver([&printed, watched](const QWoutputPage&) {
        if (watched->mode == kPrintPrinter) printed = true;
    });
    job->printTest();
    // A printout the printer did not finish (the teacher was told) is no printing.
    if (printed && !job->incomplete()) ++testPrintings_;
    return true;
}

bool QWAppView::mFilePrintQbank(GkObject*) {
    if (!bank().isOpen()) return true;
    // The question and figure editors' changes are printed; a refusal ends it.
    if (!commitEditors(kCommitQuestion | kCommitFigure | kCommitKeepItem)) return true;
    FramePrintHost host(*this);
    auto job = std::make_unique<QWprintJob>(host);
    job->printBank();
    return true;
}

bool QWAppView::mFileTestToDisk(GkObject*) {
    if (openTest() == nullptr || !commitEditors(kCommitAll)) return true;
    FramePrintHost host(*this);
    auto job = std::make_unique<QWprintJob>(host);
    job->testToDisk();
    return true;
}

bool QWAppView::mFileTestToWebCT(GkObject*) {
    if (openTest() == nullptr || !commitEditors(kCommitAll)) return true;
    FramePrintHost host(*this);
    auto exporter = std::make_unique<QWwebCTexporter>(host);
    // What became of it the user has seen.
    static_cast<void>(exporter->exportTest());
    return true;
}
