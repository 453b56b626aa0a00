// qwtool app's lines for printing: the print and Print Setup dialogs answer
// from the script into a PDF file, and the preview's pages wait for the
// script's button.
//
//   print OUT.pdf [A-B] | print cancel   the print or Print Setup dialog in
//                                        front (all pages without a range)
// and while the preview shows a page:
//   next | cancel | dialog | print       its buttons
//
// Output: `chooser print` or `chooser print setup` as a dialog opens, and
// `preview page K` for each page the preview shows (K counts from 1 in each
// run of the preview).
#pragma once

#include <functional>
#include <string>

#include "platform/gui/GkPrinter.h"
#include "tools/qwtool/QWdialogDriver.h"

class GkWindow;

class QWappPrintScript {
public:
    using Output = std::function<void(const std::string& line)>;
    // Answers the dialogs and drives the previews until destroyed.
    QWappPrintScript(QWscript& script, QWdialogDriver& driver, Output output);
    ~QWappPrintScript();
    QWappPrintScript(const QWappPrintScript&) = delete;
    QWappPrintScript& operator=(const QWappPrintScript&) = delete;

private:
    bool answerDialog(GkPrintRequest& request);
    void windowInFront(GkWindow* window);
    [[noreturn]] void refuse(const std::string& line, const std::string& why) const;

    QWscript& script_;
    QWdialogDriver& driver_;
    Output output_;
    GkPrintDialog::Responder old_;
    int page_ = 0;
    // The preview's last answer went on to its next page.
    bool nextPage_ = false;
};
