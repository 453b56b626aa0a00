/*
 * Converts lengths between screen pixels, printer pixels and thousandths of an inch, and keeps the
 * printer's page. Conversions use the conversion resolution, which follows the screen's until it
 * is set apart. The printer's values may come late: the first getter that needs them runs the
 * stored reader, which fills them through setPrinterPage.
 */
#include "resources/QWpageMetrics.h"

#include "resources/QWfieldText.h"

namespace {

// An argument beyond 16 bits wraps: 40000 becomes -25536.
int32_t low16(int32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF));
}

int32_t usable(int32_t dpi) {
    return dpi > 0 ? dpi : QWpageMetrics::kFallbackResolution;
}

}  // namespace

void QWpageMetrics::setScreenResolution(int32_t dpi) {
    screenResolution_ = usable(dpi);
    conversionResolution_ = screenResolution_;
}

void QWpageMetrics::setConversionResolution(int32_t dpi) {
    conversionResolution_ = usable(dpi);
}

// The cut to 16 bits keeps the product within 32 bits for resolutions up to 65535.
int32_t QWpageMetrics::screenToPrinter(int32_t value) const {
    return low16(value) * printerResolution() / conversionResolution_;
}

int32_t QWpageMetrics::printerToScreen(int32_t value) const {
    return low16(value) * conversionResolution_ / printerResolution();
}

int32_t QWpageMetrics::screenToThousandths(int32_t value) const {
    return low16(value) * 1000 / conversionResolution_;
}

int32_t QWpageMetrics::thousandthsToScreen(int32_t value) const {
    int32_t v = low16(value);
    int32_t r = conversionResolution_;
    // Whole inches are converted exactly and only the rest is rounded. At 96 dpi 1500 gives 96 +
    // (500 * 96 + 500) / 1000 = 96 + 48 = 144.
    int32_t q = v / 1000;
    int32_t m = v - 1000 * q;
    int32_t s = v >= 0 ? 500 : -500;
    return q * r + (m * r + s) / 1000;
}

QWpageRect QWpageMetrics::printerToScreenRect(const QWpageRect& r) const {
    return {printerToScreen(r.left), printerToScreen(r.top), printerToScreen(r.right), printerToScreen(r.bottom)};
}

std::string QWpageMetrics::formatThousandths(int32_t value, int minDigits) {
    return QWformatThousandths(value, minDigits);
}

void QWpageMetrics::readPrinterWhenNeeded(std::function<void(QWpageMetrics&)> reader) {
    pendingPrinter_ = std::move(reader);
}

void QWpageMetrics::readPendingPrinter() const {
    if (!pendingPrinter_) return;
    // The reader is moved out and the member cleared before the call, because setPrinterPage
    // clears the member too and would destroy the function while it runs, and a getter used by the
    // reader would start it again.
    std::function<void(QWpageMetrics&)> reader = std::move(pendingPrinter_);
    pendingPrinter_ = nullptr;
    // Only metrics that are not const themselves are ever given a reader.
    auto& self = const_cast<QWpageMetrics&>(*this);
    // Read as it would have been at the start: at the screen's resolution,
    // even when the first need comes during a print run's conversion.
    const int32_t conversion = conversionResolution_;
    self.conversionResolution_ = screenResolution_;
    reader(self);
    self.conversionResolution_ = conversion;
}

void QWpageMetrics::setPrinterPage(int32_t printableWidth, int32_t printableHeight, const QWpageRect& paper,
                                   int32_t resolution, std::string_view paperName) {
    pendingPrinter_ = nullptr;
    if (resolution <= 0) {
        printerResolution_ = conversionResolution_;
        // 8.5 by 11 inches: at 96 dpi 816 by 1056 pixels.
        paperPage_ = {0, 0, printerResolution_ * 17 / 2, printerResolution_ * 11};
        printablePage_ = paperPage_;
        paperName_ = "Letter";
    } else {
        printerResolution_ = resolution;
        printablePage_ = {0, 0, printableWidth, printableHeight};
        paperPage_ = paper;
        paperName_ = paperName;
    }
    // The paper starts at (0, 0); the printable area is relative to its corner.
    int32_t dx = paperPage_.left, dy = paperPage_.top;
    // A paper corner at (-50, -40) moves to (0, 0), and the printable area then starts at (50,
    // 40).
    paperPage_ = {paperPage_.left - dx, paperPage_.top - dy, paperPage_.right - dx, paperPage_.bottom - dy};
    printablePage_ = {printablePage_.left - dx, printablePage_.top - dy, printablePage_.right - dx,
                      printablePage_.bottom - dy};
}
