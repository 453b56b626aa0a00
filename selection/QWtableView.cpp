/*
 * Extends GkTableView with calls that bound the first visible row and address cells as tiles
 * numbered row by row.
 */
#include "selection/QWtableView.h"

#include <algorithm>

QWtableView::QWtableView(GkTableModel* model, const GkRectangle& frame, uint16_t style)
    : GkTableView(model, frame, style) {}

void QWtableView::setHeaderSizes(int rowHeaderWidth, int columnHeaderHeight) {
    if (rowHeaderWidth >= 0) GkTableView::setRowHeaderWidth(rowHeaderWidth);
    if (columnHeaderHeight >= 0) GkTableView::setColumnHeaderHeight(columnHeaderHeight);
    relayout();
}

void QWtableView::setCurrentCell(int row, int column) {
    placeCurrentCell(row, column);
    scrollIntoView(row, column);
}

void QWtableView::scrollRows(int delta) {
    // The inner max keeps the upper bound at 0 for an empty table, since std::clamp needs bounds
    // in order.
    setFirstRow(std::clamp(firstRow() + delta, 0, std::max(0, rowCount() - 1)));
}

void QWtableView::redrawTile(int tile) {
    const int columns = columnCount();
    if (tile < 0 || columns <= 0) return;
    // With 10 columns, tile 23 is row 2, column 3.
    redrawCell(tile / columns, tile % columns);
}

void QWtableView::relayout() {
    forgetLayout();
    if (firstRow() > lastFirstRow()) setFirstRow(lastFirstRow());
}
