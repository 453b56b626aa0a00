// The calls of the printer support module: Qt's printers and print dialogs.
#include <QAbstractPrintDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

#include "platform/draw/QWdrawPrintSupport.h"

namespace {

using namespace qwdraw::printsupport;

// Adapts a QPrinter to SystemPrinter by forwarding each call. It owns the printer, so the pointer
// from device() is valid only while this object lives.
class Printer : public SystemPrinter {
public:
    explicit Printer(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}
    QPagedPaintDevice* device() override { return printer_.get(); }
    int resolution() const override { return printer_->resolution(); }
    QPageLayout pageLayout() const override { return printer_->pageLayout(); }
    void setDocName(const QString& name) override { printer_->setDocName(name); }
    void abort() override { printer_->abort(); }

private:
    std::unique_ptr<QPrinter> printer_;
};

// Drawing starts at the printable area's corner, at no more than maxDpi.
std::unique_ptr<SystemPrinter> prepared(std::unique_ptr<QPrinter> printer, int maxDpi) {
    printer->setFullPage(false);
    // The limit matters most for runDialog, whose high-resolution printer has not been capped
    // before: with maxDpi 600, a printer at 1200 goes down to 600 and one at 300 stays as it is.
    if (printer->resolution() > maxDpi) printer->setResolution(maxDpi);
    return std::make_unique<Printer>(std::move(printer));
}

class Calls final : public Module {
public:
    std::unique_ptr<SystemPrinter> openPrinter(const PrinterRequest& request, int maxDpi,
                                               std::string* error) override {
        // An empty name asks for the default printer. Either lookup gives a null info when it
        // finds nothing, so one test covers both failures and the name picks the message.
        QPrinterInfo info =
            request.name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(request.name);
        if (info.isNull()) {
            if (error) *error = request.name.isEmpty() ? "no printer is installed" : "no such printer";
            return nullptr;
        }
        auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        printer->setResolution(std::min(request.dpi, maxDpi));
        // A printer keeps its own paper unless one is asked for.
        if (request.size.isValid()) printer->setPageSize(request.size);
        printer->setPageOrientation(request.orientation);
        // A request for zero or fewer copies prints one.
        printer->setCopyCount(std::max(1, request.copies));
        return prepared(std::move(printer), maxDpi);
    }

    QStringList printerNames() override {
        QStringList out;
        // The default printer goes first and is skipped in the loop, so it is listed once; with no
        // default, the list keeps Qt's order.
        const QString def = QPrinterInfo::defaultPrinterName();
        if (!def.isEmpty()) out.append(def);
        for (const QString& n : QPrinterInfo::availablePrinterNames())
            if (n != def) out.append(n);
        return out;
    }

    // The dialog edits the printer object in place, so the user's choices are read back from it
    // afterwards. On cancel the result is null and choice is left untouched.
    std::unique_ptr<SystemPrinter> runDialog(DialogKind kind, const QString& documentName, const QString& pdfPath,
                                             const QPageSize& filePaper, QWidget* parent, int maxDpi,
                                             DialogChoice& choice) override {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(documentName);
        if (!pdfPath.isEmpty()) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdfPath);
        }
        // A file is offered on the paper the preview showed (a printer's
        // own paper is its default).
        if (printer->outputFormat() == QPrinter::PdfFormat && filePaper.isValid()) printer->setPageSize(filePaper);
        bool ok;
        if (kind == DialogKind::Print) {
            QPrintDialog dialog(printer.get(), parent);
            dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
            ok = dialog.exec() == QDialog::Accepted;
        } else {
            QPageSetupDialog dialog(printer.get(), parent);
            ok = dialog.exec() == QDialog::Accepted;
        }
        if (!ok) return nullptr;
        // Page numbers count from 1, so a first page of 0 means no range was set and choice keeps
        // the pages it came with. A range of 3 to 5 stores 3 and 5.
        if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
            choice.firstPage = printer->fromPage();
            choice.lastPage = std::max(0, printer->toPage());
        }
        choice.copies = printer->copyCount();
        choice.printerName = printer->printerName();
        // Taken from the printer, not from pdfPath, because the dialog may have changed the
        // output.
        choice.pdfFile = printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : QString();
        // This must come last: the move leaves printer empty, and choice is filled from it above.
        return prepared(std::move(printer), maxDpi);
    }
};

}  // namespace

// The module is one static object that callers must not delete; a different version number gets
// null.
extern "C" Module* qwPrintSupportModule(int version) {
    static Calls calls;
    return version == kModuleVersion ? &calls : nullptr;
}
// Stops the build if the entry function's signature drifts from the ModuleEntry pointer type.
static_assert(std::is_same_v<decltype(&qwPrintSupportModule), ModuleEntry>);
