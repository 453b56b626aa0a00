/*
 * Finds a picture by exact name, scanning the table to its null-named end.
 */
#include "app/QWprogramImages.h"

std::string_view QWprogramImageBytes(std::string_view name) {
    for (const QWprogramImage* i = QWprogramImages; i->name; ++i)
        if (name == i->name) return std::string_view(i->bytes, i->size);
    return {};
}
