// How a long print or export run reports its progress: the engine and the
// exporters tell a report how far they are and look whether the teacher
// asked them to stop; the application shows it as a window (its progress
// window), the tools and the tests watch it.  The engine never makes a
// window itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class QWprogressReport {
public:
    virtual ~QWprogressReport() = default;

    // The bar at done / total (full when done >= total).
    virtual void setProgress(int32_t done, int32_t total) = 0;
    // The caption, as the run goes on.
    virtual void setTitle(std::string_view text) = 0;
    // Whether Stop was asked for; a run looks each time it reports.
    virtual bool stopped() const = 0;
    // Asks the run to stop, as the Stop button does.
    virtual void requestStop() = 0;
};

// What a report shows: its caption, its Stop button's text (null: the run
// cannot be stopped), where it stands among reports already shown (0 none)
// and a first line of text (null: none).
struct QWprogressStyle {
    std::string_view title;
    const char* stopButton = nullptr;
    int positionCode = 0;
    const char* message = nullptr;
};

// Makes the report a run shows; an empty maker or a null report: the run
// reports to nobody and never stops.
using QWprogressMaker = std::function<std::unique_ptr<QWprogressReport>(const QWprogressStyle&)>;
