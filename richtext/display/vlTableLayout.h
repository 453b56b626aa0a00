// Table layout and borders.  Line building lays table rows out cell by cell:
// before each cell vlStepTableLayout gives the cell its rectangle, alignment
// and text insets, and after each line of a cell vlAddTableBorderSpace marks
// it and makes room for the cell's borders and the minimum row height.  The
// borders and shading a line draws (of a bordered paragraph or a table cell)
// come from vlGetLineBorders.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

struct vlLineBuildState;

// Marks of a cell's first line record in its table word (the low byte is the
// 1-based column).
enum vlTableWordFlag : uint16_t {
    vlCellStarts = 0x8000,
    vlCellEnds = 0x4000,
    vlCellInFirstRow = 0x2000,
    vlCellInLastRow = 0x1000,
    vlCellFirstInRow = 0x800,
    vlCellEndsRow = 0x400,
};

// Document attribute: the grid of tables is hidden.
inline constexpr uint32_t vlAttrHideGrid = 0x200000;

// Row stepping: 0 starts a row, -1 ends it, anything else goes to the next
// cell (or line of a cell).
void vlStepTableLayout(vlDoc* doc, int16_t step, vlLineBuildState* state);
void vlAddTableBorderSpace(vlDoc* doc, vlLineBuildState* state);

// Columns the row shows (spanning cells take the place of several).
int32_t vlCountVisibleColumns(const vlParInfo* par);
// The column's own width, else the width the row layout computed.
int32_t vlGetColumnWidth(const vlParInfo* par, int32_t column);
// Room the cell's border takes on each side: top, left, bottom, right.
void vlGetCellBorderWidths(const vlParInfo* par, int32_t column, int32_t widths[4]);
// The column's left and right on the page the position lies on; the result
// is the width available to the table.
int32_t vlGetTableColumnBounds(vlDoc* doc, const vlParInfo* par, int32_t column, int32_t pagePosition, vlRect* rect);
// The horizontal shift of a centred or right-aligned table.
int32_t vlGetTableAlignOffset(const vlParInfo* par, int32_t width);

// The border and shading a line draws: 1 when it has any.  sides gets the
// style bytes top, left, bottom, right; the extras the border spacing above
// and below.  Every output may be null.
int32_t vlGetLineBorders(vlDoc* doc, int32_t blockBegin, const vlLineRecord* line, vlRect* border, int32_t sides[4],
                         vlColor* shading, int32_t* borderWord, int32_t* topExtra, int32_t* bottomExtra);
// Adds a plain paragraph's border spacing and border widths to its indents.
void vlBorderSpace(const vlParInfo* par, int32_t* left, int32_t* right);

// Geometry over laid-out lines.  The 1-based column under a window point
// (0 outside tables), with the cell's text range, the column's rectangle
// over the whole table and the hit point (each may be null).
int32_t vlGetTableCellAtPoint(vlDoc* doc, const vlPoint* point, vlSelectPair* cell, vlRect* column,
                              vlSelectPoint* hit);
// Hit testing in a table row: of the block's line records (count in use),
// the cell line under the document point, given the line the vertical
// position alone chose (returned as it is outside table rows).
int32_t vlTableCellLineAt(vlDoc* doc, int32_t blockBegin, const vlLineRecord* lines, int32_t count, int32_t chosen,
                          vlPoint point);
// The rectangle of the laid-out paragraph at the offset.
void vlGetParagraphRect(vlDoc* doc, int32_t offset, vlRect* rect);
// The union of the line rectangles from first to the paragraph's last line;
// the number of records joined.
int32_t vlUnionLineRects(const vlLineRecord* first, vlRect* rect);
