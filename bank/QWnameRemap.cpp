/*
 * Maps stored name bytes through a table that starts out changing nothing.
 */
#include "bank/QWnameRemap.h"

QWnameRemap::QWnameRemap() {
    for (int16_t& e : entries) e = kKeep;
}

uint8_t QWnameRemap::apply(uint8_t stored) const {
    if (stored == 0 || stored >= kNameRemapEntries) return stored;
    int16_t to = entries[stored];
    // Any negative entry acts as kKeep.
    if (to < 0) return stored;
    return static_cast<uint8_t>(to);
}
