// Reading and changing the font, style and paragraph formats of a range of
// text (null range: the selection), with field masks.
//
// A mask has the layout of the record it masks; each field of it is all ones
// (selected, or the same over the range) or all zeros.
#pragma once

#include <cstdint>
#include <vector>

#include "richtext/core/vlDoc.h"

enum vlInfoKind : int16_t { vlKindStyle = 0, vlKindPar = 1, vlKindFont = 2 };

// Updates mask from records a and b: with set 0 every field whose values
// differ is cleared, with set 1 every field whose values are equal is set (flag
// words bit by bit).  A negative kind -n masks n/4 plain 32-bit words.  With
// table (paragraphs only) the items and table words are left out when a is a
// table row.
void vlCompareInfoMask(const void* a, const void* b, void* mask, int16_t kind, uint16_t set, uint16_t table);

// Getters: mode 0 reads the format (the first run's record, with a mask of
// the fields that are the same over the range); another mode takes the record
// as values to look for and sets the mask fields every run matches.  They
// return the first offset of the range (or the insertion offset).
int32_t vlGetFontInfo(vlDocRef doc, const vlSelectPair* range, int16_t mode, vlFontInfo* font, vlFontInfo* mask);
int32_t vlGetStyleInfo(vlDocRef doc, const vlSelectPair* range, int16_t mode, vlStyleInfo* style, vlStyleInfo* mask);
int32_t vlGetParInfo(vlDocRef doc, const vlSelectPair* range, int16_t mode, vlParInfo* par, vlParInfo* mask);
vlMemRef vlGetFontList(vlDocRef doc);

// Setters change only the masked fields.  Draw mode 0 does not redraw; 1
// stands for 5.
void vlSetFontInfo(vlDocRef doc, const vlSelectPair* range, const vlFontInfo* font, const vlFontInfo* mask,
                   vlDrawMode drawMode);
void vlSetStyleInfo(vlDocRef doc, const vlSelectPair* range, const vlStyleInfo* style, vlStyleInfo* mask,
                    vlDrawMode drawMode);
void vlChangeStyleInfo(vlDoc* doc, const vlSelectPair* range, const vlStyleInfo* style, const vlStyleInfo* mask,
                       vlDrawMode drawMode);
// The same change over the whole text of every nested text whose mark lies
// in one of the pairs (and so on inside them); true when a run changed.
bool vlChangeStyleInSubrefs(vlDoc* doc, const std::vector<vlSelectPair>& pairs, const vlStyleInfo* style,
                            const vlStyleInfo* mask);
void vlSetParInfo(vlDocRef doc, const vlSelectPair* range, const vlParInfo* par, const vlParInfo* mask,
                  vlDrawMode drawMode);
// With tablesOnly only the table rows of the range change, columns included;
// without it every paragraph changes but table columns stay, and a range
// touching a table first widens to the whole table.
void vlSetParInfoEx(vlDocRef doc, const vlSelectPair* range, const vlParInfo* par, const vlParInfo* mask,
                    uint16_t tablesOnly, vlDrawMode drawMode);

// Indents: left, right, first line.
struct vlIndents {
    int32_t left;
    int32_t right;
    int32_t first;
};
void vlGetIndents(vlDocRef doc, const vlSelectPair* range, vlIndents* indents, vlIndents* mask, int32_t* leftEdge,
                  int32_t* rightEdge);
void vlSetIndents(vlDocRef doc, const vlSelectPair* range, const vlIndents* indents, const vlIndents* mask,
                  vlDrawMode drawMode);

// Searches from *offset for the first style run whose style matches; the run's
// start goes to *offset and the end of the matching runs to *end.
int32_t vlFindStyleInfo(vlDocRef doc, int32_t* offset, int32_t* end, const vlStyleInfo* values,
                        const vlStyleInfo* mask, const vlStyleInfo* andMask);
// Word-by-word match of the style against values under a mask: with values
// every masked word must equal, without values any masked word must be set.
bool vlMatchStyle(const vlStyleInfo* style, const vlStyleInfo* values, const vlStyleInfo* mask,
                  const vlStyleInfo* andMask, bool (*skip)(int field));
// The class flags of the style at the offset (-1: the insertion offset) and
// the range of its style run.
uint32_t vlGetStyleClassAt(vlDocRef doc, int32_t offset, vlSelectPair* run);
