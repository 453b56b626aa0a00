/*
 * A field that starts bordered and, on focus, informs only the nearest ancestor that is a
 * QWeditFieldOwner.
 */
#include "resources/QWEditLine.h"

GK_DEFINE_CLASS(QWEditLine, GkEditLine)

QWEditLine::QWEditLine() {
    setStyle(kBorder);
}

bool QWEditLine::noteFocus() {
    for (GkWindow* w = parent(); w; w = w->parent()) {
        if (auto* owner = dynamic_cast<QWeditFieldOwner*>(w)) {
            owner->editFieldFocused(this);
            break;
        }
    }
    return false;
}
