// The windows a print or export run shows, made for the engine's host: the
// printing window, the preview and the progress window behind a progress
// report.
#pragma once

#include <memory>

#include "print/QWprogressReport.h"

class GkPrinter;
class GkWindow;
class QWpageMetrics;
class QWpreviewPages;
class QWprintingWindow;

// The preview window for the printer's page of the metrics; null (after
// the message) when its page could not be made.
std::unique_ptr<QWpreviewPages> QWmakePreviewWindow(const QWpageMetrics& metrics);
// A progress window of the style, belonging to parent (may be null).
std::unique_ptr<QWprogressReport> QWmakeProgressWindow(GkWindow* parent, const QWprogressStyle& style);
// The window shown while the printer prints, with its Cancel button,
// belonging to parent (may be null).
std::unique_ptr<QWprintingWindow> QWmakePrintingWindow(GkWindow* parent, GkPrinter& printer);
