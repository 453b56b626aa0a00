// Lengths in thousandths of an inch, screen pixels and printer pixels, and
// the current printer's page.  The application object carries these (it
// derives from this class); editors, dialogs and printing convert through it.
//
// Every conversion takes a 16-bit signed value (an argument is cut to its
// low 16 bits and sign-extended, as stored lengths are) and computes in 32
// bits, dividing toward zero.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct QWpageRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const QWpageRect&) const = default;
};

class QWpageMetrics {
public:
    // A resolution of 0 or less is never divided by: such a device counts as
    // the screen's fallback resolution.
    static constexpr int32_t kFallbackResolution = 96;

    int32_t screenResolution() const { return screenResolution_; }
    int32_t conversionResolution() const { return conversionResolution_; }
    int32_t printerResolution() const {
        readPendingPrinter();
        return printerResolution_;
    }
    // Measured at start-up; also resets the conversion resolution.
    void setScreenResolution(int32_t dpi);
    // A print run converts at 96 dots per inch and restores the screen's after.
    void setConversionResolution(int32_t dpi);
    void restoreConversionResolution() { conversionResolution_ = screenResolution_; }

    int32_t screenToPrinter(int32_t value) const;
    int32_t printerToScreen(int32_t value) const;
    int32_t screenToThousandths(int32_t value) const;
    // Rounds half away from zero: at 96 dpi 1000 gives 96, 5 gives 0, 6 gives 1.
    int32_t thousandthsToScreen(int32_t value) const;
    QWpageRect printerToScreenRect(const QWpageRect& r) const;
    static std::string formatThousandths(int32_t value, int minDigits = 3);

    // The printer's page in printer pixels, paper at (0, 0) and the printable
    // area relative to it.
    const QWpageRect& printablePage() const {
        readPendingPrinter();
        return printablePage_;
    }
    const QWpageRect& paperPage() const {
        readPendingPrinter();
        return paperPage_;
    }
    // The paper's name ("A4", "Letter"), empty when the printer gave none.
    const std::string& paperName() const {
        readPendingPrinter();
        return paperName_;
    }
    // Takes what a printer reported: its printable size from its origin, the
    // paper rectangle relative to that origin, its horizontal resolution and
    // the paper's name.  Resolution 0 (no page known): the screen's
    // resolution and an 8.5 x 11 inch page without margins.
    void setPrinterPage(int32_t printableWidth, int32_t printableHeight, const QWpageRect& paper, int32_t resolution,
                        std::string_view paperName = {});
    // The printer is asked for its page (reader calls setPrinterPage) when
    // the page or the printer's resolution is first needed, not before:
    // asking loads the printing support, a large share of a start.  A page
    // set in the meantime wins and the reader is dropped.
    void readPrinterWhenNeeded(std::function<void(QWpageMetrics&)> reader);

private:
    void readPendingPrinter() const;
    mutable std::function<void(QWpageMetrics&)> pendingPrinter_;
    int32_t screenResolution_ = kFallbackResolution;
    int32_t conversionResolution_ = kFallbackResolution;
    int32_t printerResolution_ = kFallbackResolution;
    QWpageRect printablePage_;
    QWpageRect paperPage_;
    std::string paperName_;
};
