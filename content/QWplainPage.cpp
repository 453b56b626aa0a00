/*
 * Starts each new page back at the top of the text area; drawing stops without a printer or page.
 */
#include "content/QWplainPage.h"

#include "platform/gui/GkPrinter.h"

QWplainPage::QWplainPage(int32_t top, int32_t bottom, GkPrinter* printer)
    : top_(top), bottom_(bottom), y_(top), printer_(printer) {}

QWbreakResult QWplainPage::newPage(int32_t, int32_t) {
    if (printer_ == nullptr || !printer_->newPage()) return kBreakStop;
    ++pages_;
    y_ = top_;
    return kBreakBeforeRange;
}
