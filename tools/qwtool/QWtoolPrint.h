// What the tool's printing commands share, for the tests as well: the
// questions of the current chapter drawn one after another through the job,
// the preview's pages written as PNG files, and the printer's dialog
// answered into a PDF file.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkPrinter.h"
#include "tools/qwtool/QWtoolCommand.h"

class GkWindow;
class QWprintJob;
class QWqBank;

// Draws the questions (numbers of the bank's current chapter) as test
// printing draws a version: the first page's number and running headers,
// every question without its answer, numbered from the version's first
// number, the last page's bottom number.  False when a page break, a
// question that cannot be loaded or the abort window stopped the run.
bool QWtoolPrintQuestions(QWprintJob& job, QWqBank& bank, const std::vector<int>& numbers);

// While it lives, every page the preview shows is written as
// DIR/page-K.png and answered Next, the last one Cancel.
class QWtoolPreviewPages {
public:
    explicit QWtoolPreviewPages(std::string dir);
    ~QWtoolPreviewPages();
    QWtoolPreviewPages(const QWtoolPreviewPages&) = delete;
    QWtoolPreviewPages& operator=(const QWtoolPreviewPages&) = delete;
    bool failed() const { return failed_; }

private:
    void shown(GkWindow* window);

    std::string dir_;
    int count_ = 0;
    bool failed_ = false;
    GkNotifier::ModalHook old_;
};

// While it lives, the printer's dialog answers with the range, into the PDF
// file.
class QWtoolPrintDialogAnswer {
public:
    QWtoolPrintDialogAnswer(const std::string& pdf, int first, int last);
    ~QWtoolPrintDialogAnswer();
    QWtoolPrintDialogAnswer(const QWtoolPrintDialogAnswer&) = delete;
    QWtoolPrintDialogAnswer& operator=(const QWtoolPrintDialogAnswer&) = delete;

private:
    GkPrintDialog::Responder old_;
};

// A page range "A-B" (1 <= A <= B <= 9999).
bool QWtoolPageRange(const std::string& text, int& first, int& last);

// qwtool test print: the open test printed as File > Print Test prints it.
int QWtoolTestPrint(const QWtoolArgs& args, const QWtoolCommand& command);
