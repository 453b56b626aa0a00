/*
 * Joins the dialogs to the engine that does the printing or export. The two print commands hand
 * the job a function that shows the dialog and returns its outcome, together with the job method
 * that does the run. The two export commands go straight through instead: dialog, then file or
 * folder chooser, then writing, and a cancel at either step ends them before anything is written.
 */
#include "app/printing/QWprintDialogCommands.h"

#include <memory>
#include <string>

#include "app/printing/WebCTDlg.h"
#include "app/printing/printQbankDlg.h"
#include "app/printing/printTestDlg.h"
#include "app/printing/testToDiskDlg.h"
#include "export/QWwebCTexporter.h"
#include "platform/gui/GkFileSelect.h"
#include "platform/gui/GkMouseCursor.h"
#include "print/QWprintHost.h"
#include "print/QWprintJob.h"
#include "print/QWtestToDisk.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

void QWprintTestWithDialog(QWprintJob& job) {
    if (!job.beginTestCommand()) return;
    job.runCommand(
        [&job] {
            // The dialog is built inside the function, so each call starts a fresh one. A dialog
            // that did not load counts as cancelled.
            GkMouseCursor::showWait();
            printTestDlg dialog(job.app(), job.host().mainWindow());
            GkMouseCursor::showArrow();
            return dialog.loaded() ? dialog.run() : static_cast<int>(kPrintCancelled);
        },
        &QWprintJob::printSelectedVersions);
}

void QWprintBankWithDialog(QWprintJob& job) {
    if (!job.beginBankCommand()) return;
    job.runCommand(
        [&job] {
            GkMouseCursor::showWait();
            // The dialog works on a copy, which goes back to the job whatever the outcome.
            QWbankPrintSettings settings = job.bankPrintSettings();
            printQbankDlg dialog(job.app(), settings, job.host().mainWindow());
            GkMouseCursor::showArrow();
            const int outcome = dialog.loaded() ? dialog.run() : static_cast<int>(kPrintCancelled);
            job.setBankPrintSettings(settings);
            return outcome;
        },
        &QWprintJob::printChapterRange);
}

void QWtestToDiskWithDialog(QWprintJob& job) {
    if (!job.hasTest()) return;
    QWtestToDiskSettings settings;
    GkWindow* owner = job.host().mainWindow();
    {
        // The inner block destroys the dialog before the file chooser opens; its choices live on
        // in settings.
        testToDiskDlg dialog(owner, &settings.answerKey, &settings.orderKind, &settings.format);
        if (!dialog.loaded() || dialog.run() == 0) return;
    }
    std::string path;
    if (!QWchooseExportPath(path, settings.format == kDiskRtf ? kStrTestToRtfChooserTitle : kStrTestToDiskChooserTitle,
                            owner))
        return;
    // A file not made or not written whole was told by QWdiskFile, and the
    // job is incomplete.
    static_cast<void>(job.writeTestToDisk(settings, QWdiskFile::create(path), path));
}

bool QWexportWebCTWithDialog(QWwebCTexporter& exporter, GkWindow* owner) {
    if (!exporter.hasTest()) return false;
    {
        // The dialog writes straight into the exporter's settings, which is where exportTo finds
        // them.
        WebCTDlg dialog(owner, &exporter.settings, exporter.bankHeader());
        if (!dialog.loaded() || dialog.run() == 0) return false;
    }
    std::string location;
    if (!GkFileSelect::choose(GkFileSelect::kFolder, QWgetString(kStrWebCTChooserTitle), location, owner)) return false;
    return exporter.exportTo(location);
}
