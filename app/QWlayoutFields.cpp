/*
 * Finds controls by their string-table names and moves lengths and short texts between controls
 * and record.
 */
#include "app/QWlayoutFields.h"

#include "platform/gui/GkLive.h"
#include "resources/QWfieldText.h"
#include "resources/QWstringTable.h"

GkWindow* QWfindNamedControl(QWDialog& dialog, int id) {
    return dialog.findChildByName(std::string(QWgetString(id)));
}

void QWshowInches(GkWindow* control, int32_t thousandths) {
    if (control != nullptr) gk::setText(*control, QWformatThousandths(thousandths, 3));
}

bool QWreadLayoutText(QWDialog& dialog, GkWindow* control, QWfixedText<10>& field) {
    // Starts from the stored text; a failed length check returns before the field is touched.
    std::string text = field.str();
    if (!dialog.checkTextLength(control, kLayoutTextLimit, text)) return false;
    if (text != field.view()) field.set(text);
    return true;
}
