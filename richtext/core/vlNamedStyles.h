// Style sheets and named styles.
//
// A style sheet is a style record with a positive style-sheet id; text refers
// to it through attribute word 21 of its own style.  A named style pairs a
// sheet (characters) with a paragraph record (paragraphs); named styles are
// numbered from 1 in list order.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// Adds a copy of the style as a new sheet (with the font, when given) and
// returns its id: one above the highest id in the document.
int32_t vlAddStyleSheet(vlDocRef doc, const vlStyleInfo* style, const vlFontInfo* font);
// Id of the first sheet matching the values under the mask (all fields when
// null), 0 when none.  Ids, working values and metrics are not compared.
int32_t vlFindStyleSheet(vlDocRef doc, const vlStyleInfo* values, const vlStyleInfo* mask);
// The paragraph record with the id, its list in use; null (list released)
// when the id is 0 or none has it.
vlParInfo* vlFindParById(vlDoc* doc, int16_t id);
// With a name: the 1-based number of the named style of exactly that name, 0
// when none.  Without: the named style applied over the whole selection.
int32_t vlFindNamedStyle(vlDocRef doc, const char* name);
// The formats of a named style; the defaults for a number out of range.  Only
// the outputs given are written.
void vlGetNamedStyle(vlDocRef doc, int32_t number, vlStyleInfo* style, vlFontInfo* font, vlParInfo* par);
// Number of style sheets; the highest id (0 when none) through highest.
int32_t vlCountStyleSheets(vlDoc* doc, int32_t* highest);
