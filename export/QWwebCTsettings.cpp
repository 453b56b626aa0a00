/*
 * Refuses a folder name at its first character that cannot stand in a Windows path component.
 */
#include "export/QWwebCTsettings.h"

bool QWwebCTfolderNameUsable(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        // Unsigned, so that a byte from 0x80 up is not negative and taken for a control character.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
        switch (c) {
            case '\\':
            case '/':
            case ':':
            case '*':
            case '?':
            case '"':
            case '<':
            case '>':
            case '|':
                return false;
            default:
                break;
        }
    }
    return true;
}
