// The print-abort window: shown while a document goes to the printer, with
// a message and a Cancel button.  While it is up, input reaches only it; the
// printing code asks isAborted after each piece of work, which lets waiting
// messages run first so a click on Cancel (or Escape) is noticed.
#pragma once

#include <string_view>

#include "resources/GkWindowEvents.h"
#include "resources/GkViews.h"

class GkPrinter;
class GkPushButton;

class GkPrintAbort : public GkPopupWindow, public GkWindowEvents {
    GK_CLASS(GkPrintAbort)
public:
    GkPrintAbort() = default;  // for the class registry: nothing on screen
    GkPrintAbort(std::string_view title, std::string_view message, GkPrinter* printer, GkWindow* parent);
    ~GkPrintAbort() override;

    bool isAborted();
    GkPrinter* printer() const { return printer_; }
    GkPushButton* cancelButton() const { return cancel_; }

    bool cancelPressed(GkObject* sender);
    bool key(int code, int character) override;
    bool closeRequested() override;

private:
    GkPrinter* printer_ = nullptr;
    GkPushButton* cancel_ = nullptr;
    bool aborted_ = false;
};
