/*
 * Keeps one shared pointer to the display table, null until set; the table is not copied, so it
 * must outlive its use.
 */
#include "richtext/core/vlServices.h"

namespace {
const vlDisplayServices* gServices = nullptr;
}

void vlSetDisplayServices(const vlDisplayServices* services) { gServices = services; }
const vlDisplayServices* vlGetDisplayServices() { return gServices; }
