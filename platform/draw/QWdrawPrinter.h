// Printers: a surface for a print run, on a PDF file or a system printer.
//
// The context of a printer draws in printer pixels at the printer's
// resolution, with the origin at the printable area's top-left corner; fonts
// are realised at that resolution.  Text goes out as text (a PDF reader can
// select and extract it).  A printer cannot read its page back, so raster
// operations that combine with the page work pixel by pixel like this: where
// the result on a white page would be white and on a black page black, the
// page is left alone; elsewhere the result on a white page is drawn.  So an
// OR-blit leaves the page under black source pixels, an XOR-blit draws white
// source pixels black, and an invert paints black.  A bitmap goes out at its
// own pixel size for the printer to scale into the target rectangle, and a
// run hands the same picture to the printer once (a PDF file stores it once,
// however often it is drawn).
//
// Page control follows the print run: startDoc, then for each page
// startPage ... endPage, then endDoc (or abortDoc).  Drawing outside a page
// is ignored; measuring works at any time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/draw/QWdrawTypes.h"

namespace qwdraw {

class Context;
struct PrinterData;

// Printers run at no more than this: a page's length in printer pixels then
// stays within the program's 16-bit lengths.
constexpr int kMaxPrinterDpi = 1200;

struct PrinterSettings {
    std::string printerName;  // empty: the default printer
    std::string outputFile;   // non-empty: write a PDF file there instead
    int dpi = 600;
    // Thousandths of an inch; 0: a PDF file on the system's paper
    // (QWdrawPaper.h), a printer on its own.
    int paperWidth = 0;
    int paperHeight = 0;
    bool landscape = false;
    int copies = 1;
};

struct PageMetrics {
    int dpiX = 0;
    int dpiY = 0;
    Rect paper;      // printer pixels, relative to the printable area's origin
    Rect printable;  // printer pixels, origin (0, 0)
    std::string paperName;  // "A4", "Letter"; empty when not known
};

class PrinterSurface {
public:
    // Opens the printer (or the PDF file); null with a reason in error when
    // there is no such printer.
    static std::unique_ptr<PrinterSurface> open(const PrinterSettings& settings, std::string* error);
    explicit PrinterSurface(std::unique_ptr<PrinterData> data);
    ~PrinterSurface();  // ends an unfinished document as abortDoc would
    PrinterSurface(const PrinterSurface&) = delete;
    PrinterSurface& operator=(const PrinterSurface&) = delete;

    Context* context();
    PageMetrics metrics() const;

    [[nodiscard]] bool startDoc(const std::string& documentName);
    [[nodiscard]] bool startPage();
    [[nodiscard]] bool endPage();
    [[nodiscard]] bool endDoc();
    bool abortDoc();
    int pagesStarted() const;

    PrinterData& data() { return *d_; }

private:
    std::unique_ptr<PrinterData> d_;
};

// The page a PDF file of these settings is printed on (none is made).
PageMetrics fileMetrics(const PrinterSettings& settings);

// The system's printers; the default one first.  Empty when there are none.
std::vector<std::string> printerNames();

// The system's printers come from the printer support module, loaded the
// first time one is asked for (platform/draw/QWdrawPrintSupport.h); a PDF
// file needs none.  Whether it has been loaded:
bool printerSupportLoaded();
// Loads it from the first of the paths that loads; false with the reason in
// why when none does.
[[nodiscard]] bool loadPrinterSupportFrom(const std::vector<std::string>& paths, std::string* why);

}  // namespace qwdraw
