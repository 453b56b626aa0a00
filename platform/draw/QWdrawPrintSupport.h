// The system's printers and the print dialogs (platform code only: it
// speaks Qt).  They need Qt's print support library, whose loading and
// relocation would cost every start of the program though nothing prints
// then; so the code that uses it is a module of its own
// (platform/printsupport), loaded the first time a system printer, the
// printers' names or a print dialog is asked for.  Printing into a PDF file
// needs no module.
#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QPagedPaintDevice;
class QWidget;

namespace qwdraw::printsupport {

// A printer of the system, for a painter to draw on.
class SystemPrinter {
public:
    virtual ~SystemPrinter() = default;
    virtual QPagedPaintDevice* device() = 0;
    virtual int resolution() const = 0;
    virtual QPageLayout pageLayout() const = 0;
    virtual void setDocName(const QString& name) = 0;
    virtual void abort() = 0;
};

struct PrinterRequest {
    QString name;  // empty: the default printer
    int dpi = 600;
    QPageSize size;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int copies = 1;
};

enum class DialogKind { Print, PageSetup };

// What the user confirmed in a dialog.
struct DialogChoice {
    int firstPage = 0;  // 0: no range asked for
    int lastPage = 0;   // 0: open at its end
    int copies = 1;
    QString printerName;
    QString pdfFile;  // empty unless the choice prints into a PDF file
};

// The module's calls.
class Module {
public:
    // The printer of the request (resolution at most maxDpi); null with the
    // reason in error when there is no such printer.
    virtual std::unique_ptr<SystemPrinter> openPrinter(const PrinterRequest& request, int maxDpi,
                                                       std::string* error) = 0;
    // The system's printers, the default one first.
    virtual QStringList printerNames() = 0;
    // Runs the dialog on a printer of its own (printing into pdfPath when
    // that is not empty; a file on filePaper); the printer, its resolution
    // at most maxDpi and the choice when the user confirms, null when
    // cancelled.
    virtual std::unique_ptr<SystemPrinter> runDialog(DialogKind kind, const QString& documentName,
                                                     const QString& pdfPath, const QPageSize& filePaper,
                                                     QWidget* parent, int maxDpi, DialogChoice& choice) = 0;

protected:
    ~Module() = default;
};

// The module's one entry, by this name: its calls when the version matches
// the one it was built with, else null.
constexpr int kModuleVersion = 2;
constexpr const char* kModuleEntry = "qwPrintSupportModule";
using ModuleEntry = Module* (*)(int version);

// The module, loaded on the first call from beside the program or from
// where the build put it; null with the reason in why when it cannot be
// loaded (asked again, the same answer).
Module* module(std::string* why);
// The loading itself, from the first of the paths that loads; null with
// the reason in why when none does.
Module* loadModuleFrom(const std::vector<std::string>& paths, std::string* why);

}  // namespace qwdraw::printsupport
