// Paragraph tables: a table is a run of consecutive paragraphs, one per row,
// whose paragraph records carry a table format with a non-zero column count
// and one table id.  Cells are separated by tabs and a row ends with its
// paragraph end, so a row of n cells holds n - 1 tabs and one CR.  The column
// records (alignment, width, border word, shading) sit in every row's
// paragraph record; an operation on a column writes all rows at once.
//
// Offsets accept -1 for the insertion point; a draw mode of 0 draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "richtext/core/vlDoc.h"

// Creating and querying.  The column count is limited to 1..32 and the row
// count to at least 1; a CR goes in first unless the offset starts a
// paragraph.  The paragraph after the table keeps the format the offset had.
void vlInsertTable(vlDocRef doc, int32_t offset, const vlTableFormat* format, int32_t rows, vlDrawMode drawMode);
bool vlIsTableAt(vlDocRef doc, int32_t offset);
// The whole table (0..0 outside a table).
void vlGetTableRange(vlDocRef doc, int32_t offset, vlSelectPair* range);
// 0-based column of the offset, -1 outside a table.
int32_t vlGetTableColumnAt(vlDocRef doc, int32_t offset);
// 0-based row of the offset, -1 outside a table; row (may be null) gets the
// row's start and the offset after its CR.
int32_t vlGetTableRowAt(vlDocRef doc, int32_t offset, vlSelectPair* row);
int32_t vlCountTableRows(vlDocRef doc, int32_t offset);
// The column's record with its defaults filled in; false outside a table or
// for a column the row does not have.
bool vlGetTableColumnInfo(vlDocRef doc, int32_t offset, int32_t column, vlTableColumn* out);

// Column attributes of every row (a column the row does not have changes
// nothing).  Alignment 0 left, 1 centre, 2 right (others: unset).
void vlSetTableColumnAlign(vlDocRef doc, int32_t offset, int32_t column, int16_t alignment, vlDrawMode drawMode);
void vlSetTableColumnWidth(vlDocRef doc, int32_t offset, int32_t column, uint16_t width, vlDrawMode drawMode);
void vlSetTableColumnBorders(vlDocRef doc, int32_t offset, int32_t column, vlBorderWord border, vlDrawMode drawMode);
void vlSetTableColumnShading(vlDocRef doc, int32_t offset, int32_t column, int32_t color, vlDrawMode drawMode);

// Columns and rows.  A column goes in before column (column = the count
// appends one); nothing happens at 32 columns, nor when the last column or
// row would go.  A row goes in before row (at or past the count: after the
// last row).
void vlInsertTableColumn(vlDocRef doc, int32_t offset, int32_t column, const vlTableColumn* record,
                         vlDrawMode drawMode);
void vlDeleteTableColumn(vlDocRef doc, int32_t offset, int32_t column, vlDrawMode drawMode);
void vlInsertTableRow(vlDocRef doc, int32_t offset, int32_t row, vlDrawMode drawMode);
void vlDeleteTableRow(vlDocRef doc, int32_t offset, int32_t row, vlDrawMode drawMode);

// Editing inside tables, on the document record.
// The cell holding the offset (between the separators around it, within its
// text block); true when the offset is in a table row.
bool vlGetTableCellRange(vlDoc* doc, int32_t offset, vlSelectPair* cell);
// The Tab key in a table: the caret goes to the next cell's start (the next
// row's start after a row's last cell).
void vlMoveToNextTableCell(vlDoc* doc, vlDrawMode drawMode);
// A range that starts in a cell ends at that cell's end at the latest; one
// that runs from outside up to a table's start leaves the CR before it.
void vlClampToTableCell(vlDoc* doc, int32_t begin, int32_t* end);
// What deleting the range (null: the selection) removes: the parts of the
// cells it covers, never the tabs and CRs between cells, nor the CR before a
// table; a sorted list of vlSelectPair, or null when there is nothing.
vlMemRef vlGetTableDeleteRanges(vlDoc* doc, const vlSelectPair* range);
// Pastes text into the cells from the offset on: tabs move to the next
// cell, CRs to the next row; what is left when the table ends is dropped.
// False (nothing done) when the offset is not in a table; end gets the
// offset after the last byte that went in.
// Where each piece went (when pieces is given): its offset in bytes, its
// offset in the document and its length, in order.
struct vlCellPiece {
    int32_t source = 0;
    int32_t target = 0;
    int32_t length = 0;
};
bool vlInsertIntoTableCells(vlDoc* doc, int32_t offset, const uint8_t* bytes, int32_t length, int32_t* end,
                            std::vector<vlCellPiece>* pieces = nullptr);

// For the layout: the table range on the document record, and the end of
// its first row and the start of its last row (each found within its block).
vlSelectPair vlTableRangeOf(vlDoc* doc, int32_t offset);
void vlFindRowBoundsInBlock(vlDoc* doc, const vlSelectPair& table, int32_t* firstRowEnd, int32_t* lastRowStart);
// The paragraph's range around the offset (its start and the offset after
// its CR), within the offset's block.
vlSelectPair vlParagraphRangeAt(vlDoc* doc, int32_t offset);
