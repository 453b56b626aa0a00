/*
 * Keeps style sheets and named styles as records in the document's own lists. Sheets sit in the
 * style list beside ordinary styles and are told apart by a positive sheetId, so counting and
 * searching walk that list and adding a sheet derives its id from the count's highest value. A
 * named style reaches its formats through two ids, sheetId and parId, which vlGetNamedStyle
 * resolves at each request, falling back to defaults when a record is gone.
 */
#include "richtext/core/vlNamedStyles.h"

#include <cstring>

#include "richtext/core/vlFormatAccess.h"

int32_t vlCountStyleSheets(vlDoc* doc, int32_t* highest) {
    vlUsing<vlStyleInfo> styles(doc->styles);
    int32_t count = 0, top = 0;
    for (int32_t i = 0; i < styles.count(); ++i) {
        if (styles[i].sheetId > 0) {
            ++count;
            // The highest id is kept apart from the count because ids may have gaps: sheets 1 and
            // 5 give a count of 2 but a highest of 5.
            if (styles[i].sheetId > top) top = styles[i].sheetId;
        }
    }
    if (highest) *highest = top;
    return count;
}

int32_t vlAddStyleSheet(vlDocRef ref, const vlStyleInfo* style, const vlFontInfo* font) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    vlStyleInfo sheet = *style;
    int32_t highest;
    vlCountStyleSheets(doc, &highest);
    // With no sheet yet, highest is 0 and the first id becomes 1, which meets the positive-id test
    // that marks a sheet.
    sheet.sheetId = highest + 1;
    sheet.flags |= vlRecordSheetFlag;
    if (font) {
        vlFontInfo f = *font;
        int32_t index = vlAddFont(doc, &f);
        // A negative index leaves the fontIndex that came with the caller's style.
        if (index >= 0) sheet.fontIndex = int16_t(index);
    }
    vlAddStyle(doc, nullptr, 8, &sheet);
    ++doc->changeCount;
    return highest + 1;
}

// Fields a sheet search leaves out: the id, the three words after the
// attributes, the font handle and cache index, and the metrics.
static bool skipForSheets(int field) {
    return field == vlStyleFirstWord32 + 1 || (field >= 33 && field <= 35) || field == vlStyleFirstWord32 + 4 ||
           field == vlStyleFirstWord32 + 5 || (field >= vlStyleFirstWord32 + 19 && field <= vlStyleFirstWord32 + 21);
}

int32_t vlFindStyleSheet(vlDocRef ref, const vlStyleInfo* values, const vlStyleInfo* mask) {
    vlUsing<vlDoc> hold(ref);
    vlUsing<vlStyleInfo> styles(hold->styles);
    for (int32_t i = 0; i < styles.count(); ++i) {
        if (styles[i].sheetId <= 0) continue;
        if (vlMatchStyle(&styles[i], values, mask, nullptr, skipForSheets)) return styles[i].sheetId;
    }
    return 0;
}

vlParInfo* vlFindParById(vlDoc* doc, int16_t id) {
    // This return comes before the list is put in use, so there is nothing to release.
    if (id == 0) return nullptr;
    auto* pars = static_cast<vlParInfo*>(vlUseMemory(doc->pars));
    int32_t n = vlGetMemoryCount(doc->pars);
    for (int32_t i = 0; i < n; ++i)
        if (pars[i].parId == id) return pars + i;
    // Only a miss gives the use up here. After a hit the caller must call vlUnuseMemory on
    // doc->pars once it is done with the pointer, as vlGetNamedStyle does.
    vlUnuseMemory(doc->pars);
    return nullptr;
}

int32_t vlFindNamedStyle(vlDocRef ref, const char* name) {
    if (!name) {
        vlStyleInfo style, styleMask;
        vlGetStyleInfo(ref, nullptr, 0, &style, &styleMask);
        // Characters are asked before paragraphs, so a character answer wins. A zero mask rejects
        // the number even when the value itself is set.
        if (style.namedStyle != 0 && styleMask.namedStyle != 0) return style.namedStyle;
        vlParInfo par, parMask;
        vlGetParInfo(ref, nullptr, 0, &par, &parMask);
        if (par.namedStyle != 0 && parMask.namedStyle != 0) return par.namedStyle;
        return 0;
    }
    vlUsing<vlDoc> hold(ref);
    vlUsing<vlNamedStyle> named(hold->namedStyles);
    // strncmp stops at the size of the name field, so a longer name could agree in every byte
    // compared. The strnlen test rejects a name that leaves no room for its terminator.
    for (int32_t i = 0; i < named.count(); ++i)
        if (strncmp(named[i].name, name, sizeof named[i].name) == 0 &&
            (strnlen(name, sizeof named[i].name + 1) < sizeof named[i].name))
            return i + 1;
    return 0;
}

void vlGetNamedStyle(vlDocRef ref, int32_t number, vlStyleInfo* style, vlFontInfo* font, vlParInfo* par) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    vlGlobals* g = doc->globals;
    int32_t count = doc->namedStyles ? vlGetMemoryCount(doc->namedStyles) : 0;
    if (number < 1 || number > count) {
        if (style) *style = g->defaultStyle;
        if (font) vlGetMemoryRecord(doc->fonts, 0, font);
        if (par) *par = g->defaultPar;
        return;
    }
    vlNamedStyle named;
    vlGetMemoryRecord(doc->namedStyles, number - 1, &named);
    if (style || font) {
        if (vlStyleInfo* sheet = vlFindStyleById(doc, named.sheetId, nullptr)) {
            // The record is copied before the list's use is given up, since the pointer must not
            // be read after that.
            vlStyleInfo copy = *sheet;
            vlUnuseMemory(doc->styles);
            if (style) *style = copy;
            if (font) {
                int32_t n = vlGetMemoryCount(doc->fonts);
                // An index outside the font list falls back to font 0: with 3 fonts, 2 is kept
                // while 3 and -1 become 0.
                int32_t f = copy.fontIndex < 0 || copy.fontIndex >= n ? 0 : copy.fontIndex;
                vlGetMemoryRecord(doc->fonts, f, font);
            }
        } else {
            if (style) *style = g->defaultStyle;
            if (font) *font = g->defaultFont;
        }
    }
    if (par) {
        if (vlParInfo* p = vlFindParById(doc, named.parId)) {
            *par = *p;
            vlUnuseMemory(doc->pars);
        } else {
            *par = g->defaultPar;
        }
    }
}
