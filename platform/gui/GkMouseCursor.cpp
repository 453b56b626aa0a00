/*
 * Puts up one application-wide override cursor for waiting and takes it down again, with a flag
 * that keeps repeated calls from stacking further cursors.
 */
#include "platform/gui/GkMouseCursor.h"

#include <QApplication>
#include <QCursor>

#include "platform/gui/GkQt_p.h"

namespace {
bool gWait = false;
}

void GkMouseCursor::showWait() {
    qwgui::ensureApplication();
    if (gWait) return;
    gWait = true;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void GkMouseCursor::showArrow() {
    if (!gWait) return;
    gWait = false;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

bool GkMouseCursor::waitShown() {
    return gWait;
}
