/*
 * Finds texts by binary search in the id-sorted entry table, with findEntry behind every query,
 * and returns views into the shared text block instead of copies.
 */
#include "resources/QWstringTable.h"

#include <algorithm>

namespace qwstrings {
extern const QWstringEntry kEntries[];
extern const unsigned kEntryCount;
extern const char kTexts[];
}  // namespace qwstrings

namespace {
const QWstringEntry* findEntry(int id) {
    const QWstringEntry* begin = qwstrings::kEntries;
    const QWstringEntry* end = begin + qwstrings::kEntryCount;
    // For an id in a gap this lands on the next higher entry, hence the equality test below.
    auto it = std::lower_bound(begin, end, id, [](const QWstringEntry& e, int v) { return e.id < v; });
    return (it != end && it->id == id) ? it : nullptr;
}
}  // namespace

std::string_view QWgetString(int id) {
    const QWstringEntry* e = findEntry(id);
    return e ? std::string_view(qwstrings::kTexts + e->offset, e->length) : std::string_view();
}

std::string_view QWgetString(int group, int index) { return QWgetString(QWstringId(group, index)); }

bool QWhasString(int id) { return findEntry(id) != nullptr; }
