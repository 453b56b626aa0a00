#include "platform/gui/GkPrinter.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

#include "platform/draw/QWdrawQt.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkQt_p.h"
#include "resources/QWpageMetrics.h"

namespace {

std::string& pdfPath() {
    static std::string path;
    return path;
}

GkPrintDialog::Responder& responder() {
    static GkPrintDialog::Responder r;
    return r;
}

}  // namespace

GkPrinter::GkPrinter(std::string_view documentName) : name_(documentName) {
    connect();
}

GkPrinter::GkPrinter(const GkPrintSettings& settings, std::string_view documentName)
    : name_(documentName), settings_(settings) {
    connect();
}

GkPrinter::GkPrinter(std::unique_ptr<qwdraw::PrinterSurface> surface, const GkPrintSettings& settings,
                     std::string_view documentName)
    : name_(documentName), settings_(settings), surface_(std::move(surface)) {}

GkPrinter::~GkPrinter() {
    if (surface_ && docStarted_) surface_->abortDoc();
}

void GkPrinter::connect() {
    qwgui::ensureApplication();
    qwdraw::PrinterSettings s;
    s.printerName = settings_.printerName;
    s.outputFile = !settings_.pdfFile.empty() ? settings_.pdfFile : pdfPath();
    s.copies = std::max(1, settings_.copies);
    s.landscape = settings_.landscape;
    std::string why;
    surface_ = qwdraw::PrinterSurface::open(s, &why);
}

qwdraw::Context* GkPrinter::context() const {
    return surface_ ? surface_->context() : nullptr;
}

qwdraw::PageMetrics GkPrinter::metrics() const {
    return surface_ ? surface_->metrics() : qwdraw::PageMetrics{};
}

void GkPrinter::getPageRange(int& first, int& last) const {
    first = std::max(1, settings_.firstPage);
    last = std::max(first, settings_.lastPage);
}

bool GkPrinter::beginPage() {
    if (!surface_) return false;
    if (!docStarted_) {
        if (!surface_->startDoc(name_)) return false;
        docStarted_ = true;
    }
    if (!pageOpen_) {
        if (!surface_->startPage()) return false;
        pageOpen_ = true;
    }
    return true;
}

bool GkPrinter::newPage() {
    if (!surface_) return false;
    if (pageOpen_) {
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
    docStarted_ = false;
    const bool docEnded = surface_->endDoc();
    return pageEnded && docEnded;
}

void GkPrinter::abortDocument() {
    if (surface_ && docStarted_) surface_->abortDoc();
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
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(qwgui::toQt(name));
    if (!pdfPath().empty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(pdfPath()));
    }
    QWidget* owner = qwgui::widgetOf(parent);
    bool ok;
    if (kind == GkPrintRequest::kPrint) {
        QPrintDialog dialog(printer.get(), owner);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        ok = dialog.exec() == QDialog::Accepted;
    } else {
        QPageSetupDialog dialog(printer.get(), owner);
        ok = dialog.exec() == QDialog::Accepted;
    }
    if (!ok) return nullptr;
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        settings.firstPage = printer->fromPage();
        settings.lastPage = printer->toPage() > 0 ? printer->toPage() : GkPrintSettings::kAllPages;
    }
    settings.copies = printer->copyCount();
    settings.printerName = printer->printerName().toStdString();
    settings.pdfFile = printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName().toStdString() : "";
    auto surface = qwdraw::qt::printerSurface(std::move(printer));
    if (!surface) return nullptr;
    return std::make_unique<GkPrinter>(std::move(surface), settings, name);
}

}  // namespace

std::unique_ptr<GkPrinter> GkPrintDialog::runPrintDialog(std::string_view documentName, GkWindow* parent) {
    GkPrintRequest request;
    request.kind = GkPrintRequest::kPrint;
    request.documentName = std::string(documentName);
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
        temporary = std::make_unique<GkPrinter>();
        printer = temporary.get();
    }
    const qwdraw::PageMetrics m = printer->connected() ? printer->metrics() : qwdraw::PageMetrics{};
    metrics.setPrinterPage(m.printable.right - m.printable.left, m.printable.bottom - m.printable.top,
                           {m.paper.left, m.paper.top, m.paper.right, m.paper.bottom}, m.dpiX);
}
