// The File menu's printing commands: each runs one print job or export
// with its dialog (app/printing), which prints, previews or writes to disk.
#include <memory>

#include "app/QWAppView.h"
#include "app/printing/QWprintDialogCommands.h"
#include "app/printing/QWprintWindows.h"
#include "export/QWwebCTexporter.h"
#include "platform/gui/GkPrinter.h"
#include "print/QWpreviewPages.h"
#include "print/QWprintHost.h"
#include "print/QWprintJob.h"
#include "print/QWprintingWindow.h"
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
    GkWindow* mainWindow() override { return &frame_; }
    std::unique_ptr<GkPrinter> choosePrinter(std::string_view documentName) override {
        return GkPrintDialog::runPrintDialog(documentName, &frame_);
    }
    std::unique_ptr<QWprintingWindow> makePrintingWindow(GkPrinter& printer) override {
        return QWmakePrintingWindow(&frame_, printer);
    }
    std::unique_ptr<QWpreviewPages> makePreview(const QWpageMetrics& metrics) override {
        return QWmakePreviewWindow(metrics);
    }
    std::unique_ptr<QWprogressReport> makeProgress(const QWprogressStyle& style) override {
        return QWmakeProgressWindow(&frame_, style);
    }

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
        if (watched->runMode() == kPrintPrinter) printed = true;
    });
    QWprintTestWithDialog(*job);
    // Only a printout the printer finished counts: one the teacher
    // cancelled, or that the printer did not take whole or that left
    // questions out (the teacher was told), is no printing.
    if (printed && job->outcome() == QWprintOutcome::Finished && !job->incomplete()) ++testPrintings_;
    return true;
}

bool QWAppView::mFilePrintQbank(GkObject*) {
    if (!bank().isOpen()) return true;
    // The question and figure editors' changes are printed; a refusal ends it.
    if (!commitEditors(kCommitQuestion | kCommitFigure | kCommitKeepItem)) return true;
    FramePrintHost host(*this);
    auto job = std::make_unique<QWprintJob>(host);
    QWprintBankWithDialog(*job);
    return true;
}

bool QWAppView::mFileTestToDisk(GkObject*) {
    if (openTest() == nullptr || !commitEditors(kCommitAll)) return true;
    FramePrintHost host(*this);
    auto job = std::make_unique<QWprintJob>(host);
    QWtestToDiskWithDialog(*job);
    return true;
}

bool QWAppView::mFileTestToWebCT(GkObject*) {
    if (openTest() == nullptr || !commitEditors(kCommitAll)) return true;
    FramePrintHost host(*this);
    auto exporter = std::make_unique<QWwebCTexporter>(host);
    // What became of it the user has seen.
    static_cast<void>(QWexportWebCTWithDialog(*exporter, this));
    return true;
}
