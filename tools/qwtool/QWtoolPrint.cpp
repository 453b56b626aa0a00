/*
 * Answers the preview and the printer's dialog in place of a user by swapping in a hook or
 * responder for an object's lifetime. Each class keeps what it replaced and restores it when
 * destroyed, so overlapping objects of one class must end in reverse order.
 */
#include "tools/qwtool/QWtoolPrint.h"

#include "app/printing/PreviewWindow.h"
#include "platform/draw/QWdrawBitmap.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"

QWtoolPreviewPages::QWtoolPreviewPages(std::string dir)
    : dir_(std::move(dir)), old_(GkNotifier::notifier().setModalHook([this](GkWindow* w) { shown(w); })) {}

QWtoolPreviewPages::~QWtoolPreviewPages() {
    GkNotifier::notifier().setModalHook(std::move(old_));
}

void QWtoolPreviewPages::shown(GkWindow* window) {
    auto* preview = window != nullptr ? gkCast<PreviewWindow>(window) : nullptr;
    if (preview == nullptr) {
        GkNotifier::notifier().endModal(window);
        return;
    }
    GkBitMap& page = *preview->pageBitmap();
    gk::syncImage(page);
    const std::string path = dir_ + "/page-" + std::to_string(++count_) + ".png";
    if (!qwdraw::writeBitmapPng(gk::deviceBitmap(page), path)) {
        // A page that cannot be written cancels the preview, and failed() tells the command
        // afterwards.
        failed_ = true;
        gk::click(*preview->cancelButton());
        return;
    }
    gk::click(preview->onLastPage() ? *preview->cancelButton() : *preview->nextButton());
}

QWtoolPrintDialogAnswer::QWtoolPrintDialogAnswer(const std::string& pdf, int first, int last)
    : old_(GkPrintDialog::setResponder([pdf, first, last](GkPrintRequest& request) {
          request.settings.pdfFile = pdf;
          request.settings.firstPage = first;
          request.settings.lastPage = last;
          return true;
      })) {}

QWtoolPrintDialogAnswer::~QWtoolPrintDialogAnswer() {
    GkPrintDialog::setResponder(std::move(old_));
}

bool QWtoolPageRange(const std::string& text, int& first, int& last, int largest) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    // The first number becomes the lower limit of the second, so "3-7" passes and "7-3" fails;
    // first may already be set when false is returned.
    return QWtoolNumber(text.substr(0, dash), 1, largest, first) &&
           QWtoolNumber(text.substr(dash + 1), first, largest, last);
}
