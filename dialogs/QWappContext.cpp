/*
 * Finds the running application through the notifier, null if no QWappContext.
 */
#include "dialogs/QWappContext.h"

#include "platform/gui/GkAppView.h"
#include "platform/gui/GkNotifier.h"

QWappContext* QWappContext::current() {
    return dynamic_cast<QWappContext*>(GkNotifier::notifier().application());
}
