// What the tool's printing commands share, for the tests as well: the
// preview's pages written as PNG files, and the printer's dialog answered
// into a PDF file.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkPrinter.h"
#include "tools/qwtool/QWtoolCommand.h"

class GkWindow;

// While it lives, every page the preview shows is written as
// DIR/page-K.png and answered Next, the last one Cancel.
class QWtoolPreviewPages {
public:
    explicit QWtoolPreviewPages(std::string dir);
    ~QWtoolPreviewPages();
    QWtoolPreviewPages(const QWtoolPreviewPages&) = delete;
    QWtoolPreviewPages& operator=(const QWtoolPreviewPages&) = delete;
    bool failed() const { return failed_; }
    // Writes and answers the preview in front (ends any other window's loop).
    void shown(GkWindow* window);

private:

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

// A page range "A-B" (1 <= A <= B <= largest).
bool QWtoolPageRange(const std::string& text, int& first, int& last, int largest = 9999);

// qwtool test print: the open test printed as File > Print Test prints it.
int QWtoolTestPrint(const QWtoolArgs& args, const QWtoolCommand& command);
// qwtool bank print: the bank printed as File > Print Question Bank prints
// it; -1 for arguments it does not take.
int QWtoolBankPrint(const QWtoolArgs& args);
