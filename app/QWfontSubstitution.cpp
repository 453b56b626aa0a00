/*
 * Maps font faces of documents from other systems to faces available here, and sets the rich-text
 * engine's default font. The installed hook passes a font record through the substitution before
 * the engine's own initialisation. Names take two forms in the fixed 64-byte field,
 * zero-terminated or with a leading length byte, and the vlFontNameZ flag must agree with the form
 * written.
 */
#include "app/QWfontSubstitution.h"

#include <cstring>

#include "resources/QWstringTable.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/display/vlFont.h"

namespace {

constexpr int kFirstMapString = 560;
constexpr size_t kNameField = 64;

// The name held in the record: zero-terminated within the field, without a
// leading length byte.
std::string nameOf(const vlFontInfo& font) {
    const char* field = font.faceName;
    size_t n = 0;
    while (n < kNameField && field[n] != '\0') ++n;
    std::string name(field, n);
    // A first byte equal to the count of characters after it is taken as a length: byte 5 followed
    // by "Arial" gives six bytes, and the 5 is dropped.
    if (!name.empty() && static_cast<uint8_t>(name[0]) == name.size() - 1) name.erase(0, 1);
    return name;
}

void setLengthPrefixed(char* field, std::string_view name) {
    std::memset(field, 0, kNameField);
    // At most 62 characters fit, since the length byte and a closing zero take the other two.
    size_t n = std::min(name.size(), kNameField - 2);
    field[0] = static_cast<char>(n);
    std::memcpy(field + 1, name.data(), n);
}

}  // namespace

const std::string& QWfontSubstitutionMap() {
    // Joined on the first call and kept, so later lookups don't read the string table again.
    static const std::string map = [] {
        std::string m;
        for (int id = kFirstMapString;; ++id) {
            std::string_view s = QWgetString(id);
            if (s.empty()) break;
            m += s;
        }
        return m;
    }();
    return map;
}

bool QWsubstituteFaceName(vlFontInfo* font) {
    if (!font) return false;
    const std::string& map = QWfontSubstitutionMap();
    std::string name = nameOf(*font);
    if (name.empty()) return false;
    // The brackets make the whole name match, not part of a longer one. With the map
    // "a<Helv>a^Arial>", Helv is found at 1, its group is the "a" before it, and the text from
    // "a^" to the next ">" gives Arial. A match at 0 has no group character and counts as
    // unmapped.
    size_t at = map.find("<" + name + ">");
    if (at == std::string::npos || at == 0) return false;
    char group = map[at - 1];
    size_t rep = map.find(std::string(1, group) + "^");
    if (rep == std::string::npos) return false;
    rep += 2;
    size_t end = map.find('>', rep);
    if (end == std::string::npos) return false;
    std::string replacement = map.substr(rep, end - rep);
    std::memset(font->faceName, 0, kNameField);
    std::memcpy(font->faceName, replacement.data(), std::min(replacement.size(), kNameField - 1));
    font->flags = vlFontNameZ;
    return true;
}

void substituteFontName(vlDoc* doc, vlFontInfo* font) {
    QWsubstituteFaceName(font);
    vlDefaultFontInit(doc, font);
}

void QWinstallFontSubstitution(vlGlobals* globals) {
    vlSetHook<vlGhFontInit>(globals, &substituteFontName);
}

void QWsetEngineDefaultFont(vlGlobals* globals, std::string_view face, int16_t points, uint8_t style,
                            int32_t spacingPixels) {
    globals->defaultTabInterval = spacingPixels;
    globals->defaultPar.defaultTab = spacingPixels;
    // The size is held in 16.16 fixed point: 12 points become 786432.
    globals->defaultStyle.size = static_cast<int32_t>(static_cast<uint32_t>(points) << 16);
    globals->defaultStyle.attr[0] = (style & 1) ? -1 : 0;
    globals->defaultStyle.attr[1] = (style & 2) ? -1 : 0;
    globals->defaultStyle.attr[2] = (style & 4) ? -1 : 0;
    if (face == "Times") {
        setLengthPrefixed(globals->defaultFont.faceName, "Times New Roman");
        setLengthPrefixed(globals->defaultFont.secondName, "Times");
    } else {
        setLengthPrefixed(globals->defaultFont.faceName, face);
        std::memset(globals->defaultFont.secondName, 0, kNameField);
    }
    // Both branches wrote length-prefixed names, so the zero-terminated flag must go.
    globals->defaultFont.flags = static_cast<uint16_t>(globals->defaultFont.flags & ~vlFontNameZ);
}
