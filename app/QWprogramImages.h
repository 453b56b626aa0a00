// Pictures kept in the program file itself rather than in the resource
// file: the splash (bitmap 657), the two icons and the Welcome window's
// three pictures ("1048" to "1050").
#pragma once

#include <cstddef>
#include <string_view>

struct QWprogramImage {
    const char* name;
    const char* bytes;  // a Windows BMP file
    size_t size;
};

// Ends with an entry whose name is null.
extern const QWprogramImage QWprogramImages[];

// The BMP bytes of the picture of that name ("splash" is bitmap 657), empty
// when the program has none.
std::string_view QWprogramImageBytes(std::string_view name);
