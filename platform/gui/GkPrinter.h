// Printers and the print dialogs.
//
// A printer is connected when it is made: to the default printer, to the
// one the print dialog chose, or to a PDF file.  With no printer installed
// it stays unconnected (no context, resolution 0), as the program expects of
// a machine without printers.  Its document starts with the first page a
// port opens on it; newPage ends a page and starts the next.
//
// Test seams: setPdfOutput makes every printer made afterwards write a PDF
// file there (the default printer of the tests), setFaults makes their pages
// or documents fail as a printer gone away fails them, and a responder
// answers the print and print-setup dialogs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/draw/QWdrawPrinter.h"

class GkWindow;
class QWpageMetrics;

// Failures a printer made under GkPrinter::setFaults shows.
struct GkPrinterFaults {
    int failPage = 0;            // this page (from 1) does not start; 0: none
    bool failEndOfDocument = false;  // the document does not end
};

struct GkPrintSettings {
    std::string printerName;  // empty: the default printer
    std::string pdfFile;      // non-empty: print into this PDF file
    // "All pages" has no last page: the range is open at its end.
    static constexpr int kAllPages = 0x7FFFFFFF;
    int firstPage = 1;        // the range the user asked for
    int lastPage = kAllPages;
    int copies = 1;
    bool landscape = false;
    // Thousandths of an inch; 0: a file on the system's paper, a printer
    // on its own.
    int paperWidth = 0;
    int paperHeight = 0;
};

class GkPrinter {
public:
    // The default printer (or the tests' PDF file).
    explicit GkPrinter(std::string_view documentName = {});
    GkPrinter(const GkPrintSettings& settings, std::string_view documentName);
    ~GkPrinter();  // an unfinished document is abandoned
    GkPrinter(const GkPrinter&) = delete;
    GkPrinter& operator=(const GkPrinter&) = delete;

    bool connected() const { return surface_ != nullptr; }
    // The device context (the program's reference handle), null when not
    // connected.
    qwdraw::Context* context() const;
    // Printer pixels: the printable area from its origin and the paper
    // around it; resolution 0 when not connected.
    qwdraw::PageMetrics metrics() const;
    int resolution() const { return metrics().dpiX; }
    const std::string& documentName() const { return name_; }
    // The pages the user asked for (1 to kAllPages for all).
    void getPageRange(int& first, int& last) const;
    const GkPrintSettings& settings() const { return settings_; }

    // Starts the document and its first page when they have not started.
    [[nodiscard]] bool beginPage();
    // Ends the page and starts the next.
    [[nodiscard]] bool newPage();
    // Ends the last page and the document (the output is complete).
    [[nodiscard]] bool endDocument();
    // Abandons the document.
    void abortDocument();
    int pagesStarted() const;

    // Test seam: every printer made from now writes a PDF file at path
    // (empty: real printers again).
    static void setPdfOutput(std::string path);
    static const std::string& pdfOutput();
    // Test seam: every printer made from now fails as faults says (none by
    // default).
    static void setFaults(GkPrinterFaults faults);

    // A printer on a surface the print dialog set up.
    GkPrinter(std::unique_ptr<qwdraw::PrinterSurface> surface, const GkPrintSettings& settings,
              std::string_view documentName);

private:
    void connect();
    std::string name_;
    GkPrintSettings settings_;
    std::unique_ptr<qwdraw::PrinterSurface> surface_;
    bool docStarted_ = false;
    bool pageOpen_ = false;
    GkPrinterFaults faults_;
};

struct GkPrintRequest {
    enum Kind { kPrint, kSetup } kind = kPrint;
    std::string documentName;
    GkPrintSettings settings;  // offered; the answer goes here
};

class GkPrintDialog {
public:
    // The print dialog: a new printer for the choice, null when cancelled.
    static std::unique_ptr<GkPrinter> runPrintDialog(std::string_view documentName, GkWindow* parent);
    // The print setup dialog (printer, paper): the same.
    static std::unique_ptr<GkPrinter> runSetupDialog(GkWindow* parent);

    using Responder = std::function<bool(GkPrintRequest& request)>;
    static Responder setResponder(Responder responder);
};

// Puts the printer's page into the metrics: its printable size, paper and
// resolution (the default printer's when null; none installed gives the
// metrics' page without a printer).
void GkReadPrinterMetrics(QWpageMetrics& metrics, GkPrinter* printer);
