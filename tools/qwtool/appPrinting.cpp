/*
 * Answers print dialogs and drives the print preview from the lines of a script, so printing runs
 * without a user. The constructor hooks into two places: the print dialog's responder, which turns
 * one `print` line into print settings, and the driver's handler for other windows, which clicks
 * the preview's buttons. Both read from the same script, so lines are consumed in the order in
 * which the windows open. A line that does not fit the window in front throws an error naming the
 * line; a script that runs out cancels.
 */
#include "tools/qwtool/appPrinting.h"

#include <sstream>

#include "app/printing/PreviewWindow.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "resources/GkButtons.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolPrint.h"

QWappPrintScript::QWappPrintScript(QWscript& script, QWdialogDriver& driver, Output output)
    : script_(script), driver_(driver), output_(std::move(output)) {
    // setResponder hands back the responder it replaces; old_ keeps it for the destructor.
    old_ = GkPrintDialog::setResponder([this](GkPrintRequest& request) { return answerDialog(request); });
    driver_.setOtherWindow([this](GkWindow* window) { windowInFront(window); });
}

QWappPrintScript::~QWappPrintScript() {
    // Both hooks capture `this`, so they must be gone before the object is.
    driver_.setOtherWindow({});
    GkPrintDialog::setResponder(std::move(old_));
}

void QWappPrintScript::refuse(const std::string& line, const std::string& why) const {
    throw QWscriptError("line " + std::to_string(script_.lineNumber()) + ": \"" + line + "\": " + why);
}

bool QWappPrintScript::answerDialog(GkPrintRequest& request) {
    output_(request.kind == GkPrintRequest::kSetup ? "chooser print setup" : "chooser print");
    std::string line;
    // The script ended: the dialog is cancelled.
    if (!script_.next(line)) return false;
    std::istringstream words(line);
    std::string verb, path, range, extra;
    words >> verb >> path >> range >> extra;
    if (verb != "print") refuse(line, "a print dialog is in front");
    if (path.empty()) refuse(line, "a PDF file or cancel is missing");
    if (path == "cancel" && range.empty()) return false;
    int first = 1, last = GkPrintSettings::kAllPages;
    if (!extra.empty() || (!range.empty() && !QWtoolPageRange(range, first, last)))
        refuse(line, "a page range is A-B");
    // The settings are filled only once the whole line has been accepted; without a range they
    // keep page 1 to kAllPages.
    request.settings.pdfFile = path;
    request.settings.firstPage = first;
    request.settings.lastPage = last;
    return true;
}

void QWappPrintScript::windowInFront(GkWindow* window) {
    auto* preview = window != nullptr ? gkCast<PreviewWindow>(window) : nullptr;
    if (preview == nullptr) {
        GkNotifier::notifier().endModal(window);
        return;
    }
    // The count goes on only when the last button was `next`: pages 1, 2, 3 in one run, and 1
    // again after `cancel`, `dialog` or `print`.
    page_ = nextPage_ ? page_ + 1 : 1;
    nextPage_ = false;
    output_("preview page " + std::to_string(page_));
    std::string line;
    while (GkNotifier::notifier().inModal(preview)) {
        // The script ended: the preview is cancelled.
        if (!script_.next(line)) {
            gk::click(*preview->cancelButton());
            return;
        }
        std::istringstream words(line);
        std::string verb, extra;
        words >> verb >> extra;
        GkPushButton* button = verb == "next"     ? preview->nextButton()
                               : verb == "cancel" ? preview->cancelButton()
                               : verb == "dialog" ? preview->dialogButton()
                               : verb == "print"  ? preview->printButton()
                                                  : nullptr;
        if (button == nullptr || !extra.empty()) refuse(line, "the preview is in front");
        if (!button->enabled() || button->hidden()) {
            output_("grey " + verb);
            continue;
        }
        // Set before the click, so the flag already holds if the click itself brings the next page
        // in front.
        nextPage_ = verb == "next";
        gk::click(*button);
    }
}
