// The program's string table.  Every user-visible text is a string resource
// addressed as (group, index); its id is group + index - 128.  Texts are
// Windows-1252 bytes.
#pragma once

#include <string>
#include <string_view>

constexpr int QWstringId(int group, int index) { return group + index - 128; }
// The group whose index is the string id itself.
constexpr int kStringIdGroup = 128;

// The text of a string id; empty when the table has none.
std::string_view QWgetString(int id);
std::string_view QWgetString(int group, int index);
bool QWhasString(int id);

// The generated table: entries sorted by id, each text at its offset in one
// block of all texts (each followed by a zero byte).  Offsets, not pointers,
// so the table is read-only data the loader need not relocate at start.
struct QWstringEntry {
    int id;
    unsigned offset;
    unsigned length;
};
