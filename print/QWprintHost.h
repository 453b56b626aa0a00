// What a print job needs of the application besides the dialogs' context:
// the printer's page metrics taken again for a run, and the windows a run
// shows (the system's print dialog, the printing window, the preview and
// the progress reports), which the engine never makes itself.  The
// application object implements it; the tools and the tests bring their own.
#pragma once

#include <memory>
#include <string_view>

#include "print/QWprogressReport.h"

class GkPrinter;
class GkWindow;
class QWappContext;
class QWpageMetrics;
class QWpreviewPages;
class QWprintingWindow;

class QWprintHost {
public:
    virtual ~QWprintHost() = default;

    // The open bank and test, the layout and the page metrics.
    virtual QWappContext& appContext() = 0;
    // Fills the page metrics from the printer (the default one when null).
    virtual void updatePrinterMetrics(GkPrinter* printer) = 0;
    // The window the job's dialogs and windows belong to; null when none.
    virtual GkWindow* mainWindow() = 0;
    // The system's print dialog for the document: a printer connected to
    // the teacher's choice, null when it was cancelled.
    virtual std::unique_ptr<GkPrinter> choosePrinter(std::string_view documentName) = 0;
    // The window shown while a document goes to the printer, whose Cancel
    // stops the run; null: the run cannot be cancelled.
    virtual std::unique_ptr<QWprintingWindow> makePrintingWindow(GkPrinter& printer) = 0;
    // The preview of a preview run, for the printer's page of the metrics;
    // null when it could not be made (the teacher was told).
    virtual std::unique_ptr<QWpreviewPages> makePreview(const QWpageMetrics& metrics) = 0;
    // The progress report of a long run (Test to Disk, an export).
    virtual std::unique_ptr<QWprogressReport> makeProgress(const QWprogressStyle& style) = 0;
    // The same as a maker, for the writers handed one (the GIF writer).
    QWprogressMaker progressMaker() {
        return [this](const QWprogressStyle& style) { return makeProgress(style); };
    }
};
