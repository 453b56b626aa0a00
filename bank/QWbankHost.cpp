/*
 * Keeps one process-wide host pointer, which install swaps without deleting either host.
 */
#include "bank/QWbankHost.h"

namespace {
QWbankHost* gHost = nullptr;
}

QWbankHost* QWbankHost::installed() { return gHost; }

QWbankHost* QWbankHost::install(QWbankHost* host) {
    QWbankHost* previous = gHost;
    gHost = host;
    return previous;
}
