// The table view of the chapter views (the table of contents, the chapter
// grid, the Quick Start selection): the kit's table view with the header
// sizes set together, the current cell placed without the owner hearing of
// it, row scrolling, tile redraws and a first row kept in range.
#pragma once

#include "platform/gui/GkTableView.h"

class QWtableView : public GkTableView {
public:
    QWtableView(GkTableModel* model, const GkRectangle& frame, uint16_t style);

    // Each size applied only when not negative; then the view lays itself
    // out again and redraws.
    void setHeaderSizes(int rowHeaderWidth, int columnHeaderHeight);
    // Makes the cell current (in view) with no hook called.
    void setCurrentCell(int row, int column);
    // Moves the first visible row by delta, within the table.
    void scrollRows(int delta);
    // Redraws tile i of a table read row by row.
    void redrawTile(int tile);
    // Reads the model's layout again; a first row that now lies beyond what
    // the last row needs scrolls back.
    void relayout();
};
