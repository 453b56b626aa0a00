// Statuses of the rich-text engine, the drawing layer and the GUI layer
// cannot be dropped: each case other than 0 ignores one and must not compile
// (warnings are errors).
#include "platform/draw/QWdrawMetafile.h"
#include "platform/gui/GkPrinter.h"
#include "richtext/core/vlStoredReader.h"

void check(vlDocRef doc, vlMemRef file, qwdraw::Context& dc, qwdraw::MetafileHandle h, GkPrinter& printer) {
    int32_t position = 0;
#if QW_CHECK_CASE == 0
    int32_t code = vlReadDoc(doc, &position, nullptr, 0, nullptr, file);
    bool played = qwdraw::playMetafile(dc, h);
    bool printed = printer.endDocument();
    (void)code, (void)played, (void)printed;
#elif QW_CHECK_CASE == 1
    vlReadDoc(doc, &position, nullptr, 0, nullptr, file);
#elif QW_CHECK_CASE == 2
    qwdraw::playMetafile(dc, h);
#elif QW_CHECK_CASE == 3
    printer.endDocument();
#endif
    (void)doc, (void)file, (void)dc, (void)h, (void)printer, (void)position;
}
