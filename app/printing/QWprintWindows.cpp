/*
 * Makes the windows of a run and hands them out only through the engine's own interfaces, so that
 * the engine needs no window types. The progress and abort windows are wrapped in small adapters
 * that own them and forward each call, while the preview implements its interface itself. Whoever
 * holds the returned pointer keeps the window alive.
 */
#include "app/printing/QWprintWindows.h"

#include <string_view>

#include "app/printing/PreviewWindow.h"
#include "dialogs/QWprogressWindow.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPrintAbort.h"
#include "print/QWprintingWindow.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

// The progress window as the engine sees it.
class ProgressWindowReport : public QWprogressReport {
public:
    ProgressWindowReport(GkWindow* parent, const QWprogressStyle& style)
        : window_(std::make_unique<QWprogressWindow>(parent, style.title, style.stopButton, style.positionCode,
                                                     style.message)) {}

    void setProgress(int32_t done, int32_t total) override { window_->setProgress(done, total); }
    void setTitle(std::string_view text) override { gk::setText(*window_, text); }
    bool stopped() const override { return window_->stopped(); }
    // The Stop button's flag, not a status.
    void requestStop() override { static_cast<void>(window_->stopPressed(nullptr)); }

private:
    // Owned here, so the progress window goes when the engine drops its report.
    std::unique_ptr<QWprogressWindow> window_;
};

// The print-abort window as the engine sees it.
class PrintAbortWindow : public QWprintingWindow {
public:
    PrintAbortWindow(GkWindow* parent, GkPrinter& printer)
        : window_(QWgetString(kStrProgramName), QWgetString(kStrPrintingInProgress), &printer, parent) {}

    bool cancelled() override { return window_.isAborted(); }
    // The Cancel button's flag, not a status.
    void cancel() override { static_cast<void>(window_.cancelPressed(nullptr)); }

private:
    // Held by value, so the abort window lasts exactly as long as this adapter.
    GkPrintAbort window_;
};

}  // namespace

std::unique_ptr<QWpreviewPages> QWmakePreviewWindow(const QWpageMetrics& metrics) {
    auto preview = std::make_unique<PreviewWindow>(metrics);
    // The constructor cannot return a failure, so a missing port stands for one. The half-made
    // preview is destroyed on this return, and the caller gets null and no run.
    if (preview->pagePort() == nullptr) return nullptr;
    return preview;
}

std::unique_ptr<QWprogressReport> QWmakeProgressWindow(GkWindow* parent, const QWprogressStyle& style) {
    return std::make_unique<ProgressWindowReport>(parent, style);
}

std::unique_ptr<QWprintingWindow> QWmakePrintingWindow(GkWindow* parent, GkPrinter& printer) {
    return std::make_unique<PrintAbortWindow>(parent, printer);
}
