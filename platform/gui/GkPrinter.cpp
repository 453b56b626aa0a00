/*
 * Runs a print job on a surface and makes printers from the answers of the print dialogs. A
 * printer opens its surface when constructed or is handed one; beginPage then starts document and
 * page as needed, newPage moves on, and endDocument or abortDocument finishes. Two flags,
 * docStarted_ and pageOpen_, say what is still to be ended. The PDF path, the faults, the last
 * file chosen and the responder are shared by the whole process.
 */
#include "platform/gui/GkPrinter.h"

#include <algorithm>
#include <cmath>

#include "platform/draw/QWdrawPrintSupport.h"
#include "platform/draw/QWdrawQt.h"
#include "platform/gui/GkAlert.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkQt_p.h"
#include "resources/QWpageMetrics.h"

namespace {

// A local static is built on the first call, so the path can be used whatever the order in which
// the sources' globals are initialised.
std::string& pdfPath() {
    static std::string path;
    return path;
}

GkPrinterFaults& faultsForNewPrinters() {
    static GkPrinterFaults faults;
    return faults;
}

// The file the teacher last printed to, offered again by the dialog.
std::string& lastPdfChoice() {
    static std::string path;
    return path;
}

GkPrintDialog::Responder& responder() {
    static GkPrintDialog::Responder r;
    return r;
}

// Says once that the printer support could not be loaded: every later
// printer stays unconnected, as on a machine without printers.
void reportNoPrintSupport(const std::string& why) {
    static bool said = false;
    if (said) return;
    said = true;
    GkAlert::showMessage("Printing is not available: " + why + ".");
}

}  // namespace

GkPrinter::GkPrinter(std::string_view documentName) : name_(documentName), faults_(faultsForNewPrinters()) {
    connect();
}

GkPrinter::GkPrinter(const GkPrintSettings& settings, std::string_view documentName)
    : name_(documentName), settings_(settings), faults_(faultsForNewPrinters()) {
    connect();
}

// Takes ownership of a surface already open, so connect is not called; the settings are only kept
// for reading back here.
GkPrinter::GkPrinter(std::unique_ptr<qwdraw::PrinterSurface> surface, const GkPrintSettings& settings,
                     std::string_view documentName)
    : name_(documentName), settings_(settings), surface_(std::move(surface)), faults_(faultsForNewPrinters()) {}

GkPrinter::~GkPrinter() {
    // After endDocument the flag is down, so a finished document is not abandoned.
    if (surface_ && docStarted_) surface_->abortDoc();
}

void GkPrinter::connect() {
    qwgui::ensureApplication();
    qwdraw::PrinterSettings s;
    s.printerName = settings_.printerName;
    // A file named in the settings goes before the process-wide PDF path.
    s.outputFile = !settings_.pdfFile.empty() ? settings_.pdfFile : pdfPath();
    s.copies = std::max(1, settings_.copies);
    s.landscape = settings_.landscape;
    s.paperWidth = settings_.paperWidth;
    s.paperHeight = settings_.paperHeight;
    std::string why;
    surface_ = qwdraw::PrinterSurface::open(s, &why);
    // The user is told only when the support module itself is missing. Any other failure to open
    // leaves the printer quietly unconnected, which callers see through connected().
    if (!surface_ && !qwdraw::printsupport::module(nullptr)) reportNoPrintSupport(why);
}

qwdraw::Context* GkPrinter::context() const {
    return surface_ ? surface_->context() : nullptr;
}

qwdraw::PageMetrics GkPrinter::metrics() const {
    return surface_ ? surface_->metrics() : qwdraw::PageMetrics{};
}

void GkPrinter::getPageRange(int& first, int& last) const {
    // Puts a muddled range in order: 0 to 4 becomes 1 to 4, and 5 to 3 becomes 5 to 5.
    first = std::max(1, settings_.firstPage);
    last = std::max(first, settings_.lastPage);
}

// Can be called again while a page is open: it then changes nothing and returns true.
bool GkPrinter::beginPage() {
    if (!surface_) return false;
    if (!docStarted_) {
        if (!surface_->startDoc(name_)) return false;
        // Raised before the page is tried: if the page fails, the document still counts as started
        // and abortDocument or the destructor abandons it.
        docStarted_ = true;
    }
    if (!pageOpen_) {
        // The count still excludes the page about to start, so failPage 3 refuses the page once
        // two have started.
        if (faults_.failPage == surface_->pagesStarted() + 1) return false;
        if (!surface_->startPage()) return false;
        pageOpen_ = true;
    }
    return true;
}

bool GkPrinter::newPage() {
    if (!surface_) return false;
    if (pageOpen_) {
        // Lowered before the page is ended, so that after a failure endDocument does not end the
        // same page a second time.
        pageOpen_ = false;
        if (!surface_->endPage()) return false;
    }
    return beginPage();
}

bool GkPrinter::endDocument() {
    if (!surface_ || !docStarted_) return false;
    // The document is ended even when its last page failed; either failure
    // is the document's.
    const bool pageEnded = !pageOpen_ || surface_->endPage();
    pageOpen_ = false;
    // Both flags go down whatever the outcome, so a document that failed to end is not also
    // aborted by the destructor.
    docStarted_ = false;
    const bool docEnded = surface_->endDoc();
    // The fault asked for by a test only changes the result; the surface has already been told to
    // end the document.
    return pageEnded && docEnded && !faults_.failEndOfDocument;
}

void GkPrinter::abortDocument() {
    if (surface_ && docStarted_) surface_->abortDoc();
    // With the flags down a later beginPage starts a new document on the same surface.
    docStarted_ = pageOpen_ = false;
}

int GkPrinter::pagesStarted() const {
    return surface_ ? surface_->pagesStarted() : 0;
}

void GkPrinter::setPdfOutput(std::string path) {
    pdfPath() = std::move(path);
}

const std::string& GkPrinter::pdfOutput() {
    return pdfPath();
}

void GkPrinter::setFaults(GkPrinterFaults faults) {
    faultsForNewPrinters() = faults;
}

// Hands back the previous responder so that the caller can put it back afterwards.
GkPrintDialog::Responder GkPrintDialog::setResponder(Responder r) {
    Responder old = std::move(responder());
    responder() = std::move(r);
    return old;
}

namespace {

// Runs the window system's dialog on a printer of its own; the surface
// takes the printer over when the user confirms.
std::unique_ptr<GkPrinter> runQtDialog(GkPrintRequest::Kind kind, std::string_view name, GkWindow* parent,
                                       GkPrintSettings& settings) {
    qwgui::ensureApplication();
    std::string why;
    qwdraw::printsupport::Module* support = qwdraw::printsupport::module(&why);
    // The caller gets null here just as when the user cancels; the message is what tells the two
    // apart.
    if (support == nullptr) {
        reportNoPrintSupport(why);
        return nullptr;
    }
    qwdraw::printsupport::DialogChoice choice;
    auto printer = support->runDialog(
        kind == GkPrintRequest::kPrint ? qwdraw::printsupport::DialogKind::Print
                                       : qwdraw::printsupport::DialogKind::PageSetup,
        qwgui::toQt(name), QString::fromStdString(!pdfPath().empty() ? pdfPath() : lastPdfChoice()),
        qwdraw::qt::filePageSize(), parent != nullptr ? qwgui::widgetOf(parent) : qwgui::boxOwner(),
        qwdraw::kMaxPrinterDpi, choice);
    if (!printer) return nullptr;
    // Without a first page in the choice the settings keep the range they came with. A choice of 3
    // with no last page becomes 3 to kAllPages.
    if (choice.firstPage > 0) {
        settings.firstPage = choice.firstPage;
        settings.lastPage = choice.lastPage > 0 ? choice.lastPage : GkPrintSettings::kAllPages;
    }
    settings.copies = choice.copies;
    settings.printerName = choice.printerName.toStdString();
    settings.pdfFile = choice.pdfFile.toStdString();
    // The next print to a file offers the file named this time.
    if (!settings.pdfFile.empty()) {
        lastPdfChoice() = settings.pdfFile;
        // The file is written as every PDF file of the program is, on the
        // paper chosen: through a file of its own, so that a full disk
        // fails the page (the dialog's printer would leave a file cut
        // short and say nothing).
        const QPageLayout layout = printer->pageLayout();
        const QSizeF paper = layout.pageSize().size(QPageSize::Inch);
        // Inches become thousandths, rounded: 8.5 inches is stored as 8500.
        settings.paperWidth = static_cast<int>(std::lround(paper.width() * 1000));
        settings.paperHeight = static_cast<int>(std::lround(paper.height() * 1000));
        settings.landscape = layout.orientation() == QPageLayout::Landscape;
        // This printer opens its own surface through connect from the file and paper just stored;
        // the dialog's printer is destroyed on return.
        return std::make_unique<GkPrinter>(settings, name);
    }
    // The dialog's printer moves into the surface and must not be used below this line.
    auto surface = qwdraw::qt::printerSurface(std::move(printer));
    if (!surface) return nullptr;
    return std::make_unique<GkPrinter>(std::move(surface), settings, name);
}

}  // namespace

std::unique_ptr<GkPrinter> GkPrintDialog::runPrintDialog(std::string_view documentName, GkWindow* parent) {
    GkPrintRequest request;
    request.kind = GkPrintRequest::kPrint;
    request.documentName = std::string(documentName);
    // A responder replaces the dialog altogether: false means cancelled, true means that the
    // settings it left in the request are used. That printer goes through connect, so the PDF path
    // of setPdfOutput still applies when the settings name no file.
    if (responder()) {
        if (!responder()(request)) return nullptr;
        return std::make_unique<GkPrinter>(request.settings, documentName);
    }
    return runQtDialog(GkPrintRequest::kPrint, documentName, parent, request.settings);
}

std::unique_ptr<GkPrinter> GkPrintDialog::runSetupDialog(GkWindow* parent) {
    GkPrintRequest request;
    request.kind = GkPrintRequest::kSetup;
    if (responder()) {
        if (!responder()(request)) return nullptr;
        return std::make_unique<GkPrinter>(request.settings, std::string_view{});
    }
    return runQtDialog(GkPrintRequest::kSetup, {}, parent, request.settings);
}

void GkReadPrinterMetrics(QWpageMetrics& metrics, GkPrinter* printer) {
    std::unique_ptr<GkPrinter> temporary;
    if (printer == nullptr) {
        // Kept in temporary until the function returns, since printer points at it from here on.
        temporary = std::make_unique<GkPrinter>();
        printer = temporary.get();
    }
    // Without a printer of the system the print dialog prints into a file:
    // the page is that file's.
    const qwdraw::PageMetrics m = printer->connected() ? printer->metrics() : qwdraw::fileMetrics({});
    metrics.setPrinterPage(m.printable.right - m.printable.left, m.printable.bottom - m.printable.top,
                           {m.paper.left, m.paper.top, m.paper.right, m.paper.bottom}, m.dpiX, m.paperName);
}
