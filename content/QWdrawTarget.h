// What questions are laid out and drawn for: an editor window, a bitmap
// (pictures for the web export), a printer (printing and its preview), or
// nothing in particular (measured as on the screen).
//
// Horizontal positions and widths are screen pixels for every target;
// vertical positions and heights are the target's pixels (printer pixels for
// a printer).  Text laid out for a bitmap is measured at 96 pixels per inch.
#pragma once

#include <cstdint>

#include "resources/GkRectangle.h"
#include "resources/QWpageMetrics.h"

class GkBitMap;
class GkPrinter;
class GkWindow;

class QWdrawTarget {
public:
    enum Kind : uint8_t { kNone = 0, kWindow = 1, kBitmap = 2, kPrinter = 3 };

    // No target: screen pixels, the fallback resolution.
    QWdrawTarget() = default;
    // No device, laid out in screen pixels with the application's
    // conversions and printer page (a writer of text files).
    explicit QWdrawTarget(const QWpageMetrics& metrics) : metrics_(&metrics) {}
    // metrics: the application's conversions (they must outlive the target).
    QWdrawTarget(GkWindow& window, const QWpageMetrics& metrics)
        : kind_(kWindow), window_(&window), metrics_(&metrics) {}
    QWdrawTarget(GkBitMap& bitmap, const QWpageMetrics& metrics)
        : kind_(kBitmap), bitmap_(&bitmap), metrics_(&metrics) {}
    QWdrawTarget(GkPrinter& printer, const QWpageMetrics& metrics)
        : kind_(kPrinter), printer_(&printer), metrics_(&metrics) {}

    Kind kind() const { return kind_; }
    bool hasMetrics() const { return metrics_ != nullptr; }
    bool isWindow() const { return kind_ == kWindow; }
    bool isBitmap() const { return kind_ == kBitmap; }
    bool isPrinter() const { return kind_ == kPrinter; }
    GkWindow* window() const { return window_; }
    GkBitMap* bitmap() const { return bitmap_; }
    GkPrinter* printer() const { return printer_; }
    const QWpageMetrics& metrics() const { return metrics_ != nullptr ? *metrics_ : fallback(); }

    // Screen pixels to the target's vertical pixels (printer pixels for a
    // printer, unchanged otherwise).
    int32_t toTarget(int32_t screen) const { return isPrinter() ? metrics().screenToPrinter(screen) : screen; }
    int32_t toScreen(int32_t target) const { return isPrinter() ? metrics().printerToScreen(target) : target; }
    // A rectangle of the target's pixels in the units its laid-out text is
    // measured in: screen pixels for a printer, 96 per inch for a bitmap,
    // unchanged otherwise.  Every edge is converted alike.
    GkRectangle toDocument(const GkRectangle& target) const {
        auto convert = [&](int32_t v) {
            if (isPrinter()) return metrics().printerToScreen(v);
            const int32_t dpi = metrics().screenResolution();
            if (isBitmap() && dpi > 0) return static_cast<int32_t>(int64_t{v} * kTextResolution / dpi);
            return v;
        };
        return {convert(target.left), convert(target.top), convert(target.right), convert(target.bottom)};
    }
    // What text laid out for a bitmap is measured at, pixels per inch.
    static constexpr int32_t kTextResolution = 96;
    // The printable area's left edge on the paper, printer pixels (0 unless
    // a printer).
    int32_t printableLeft() const { return isPrinter() ? metrics().printablePage().left : 0; }

private:
    static const QWpageMetrics& fallback() {
        static const QWpageMetrics metrics;
        return metrics;
    }

    Kind kind_ = kNone;
    GkWindow* window_ = nullptr;
    GkBitMap* bitmap_ = nullptr;
    GkPrinter* printer_ = nullptr;
    const QWpageMetrics* metrics_ = nullptr;
};
