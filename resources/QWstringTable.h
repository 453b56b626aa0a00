// The program's string table.  Every user-visible text is a string resource
// addressed as (group, index); its id is group + index - 128.  Texts are
// Windows-1252 bytes.
#pragma once

#include <string>
#include <string_view>

constexpr int QWstringId(int group, int index) { return group + index - 128; }

// The text of a string id; empty when the table has none.
std::string_view QWgetString(int id);
std::string_view QWgetString(int group, int index);
bool QWhasString(int id);

struct QWstringEntry {
    int id;
    const char* text;
    unsigned length;
};
