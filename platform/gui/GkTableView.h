// Tables drawn by the program: a model says how many rows and columns there
// are, how large they are and draws each cell and header; the view lays
// them out below a column header and beside a row header, keeps a current
// cell and a first visible row and column, scrolls by whole rows and
// columns, and tells its owner of moves and double-clicks.
//
// The view caches the layout it read from the model (the counts and the
// column widths); after the model changed, forgetLayout reads it again.
#pragma once

#include <functional>

#include "resources/GkClass.h"
#include "resources/GkObject.h"
#include "resources/GkRectangle.h"
#include "resources/GkViews.h"
#include "resources/GkWindowEvents.h"

class GkPort;
class GkTableView;

class GkTableModel : public GkObject {
    GK_CLASS(GkTableModel)
public:
    ~GkTableModel() override = default;

    virtual int rowHeight(int /*row*/) const { return 16; }
    virtual int columnWidth(int /*column*/) const { return 64; }
    // False when the model keeps its sizes.
    virtual bool setRowHeight(int /*row*/, int /*height*/) { return false; }
    virtual bool setColumnWidth(int /*column*/, int /*width*/) { return false; }
    virtual int rowCount() const { return 0; }
    virtual int columnCount() const { return 0; }
    // The port is clipped to the view's area being painted; cell is the
    // cell's rectangle in the view's client coordinates.
    virtual void drawCell(GkPort& /*port*/, const GkTableView& /*view*/, int /*row*/, int /*column*/,
                          const GkRectangle& /*cell*/) {}
    virtual void drawRowHeader(GkPort& /*port*/, const GkTableView& /*view*/, int /*row*/,
                               const GkRectangle& /*cell*/) {}
    virtual void drawColumnHeader(GkPort& /*port*/, const GkTableView& /*view*/, int /*column*/,
                                  const GkRectangle& /*cell*/) {}
};

class GkTableView : public GkView, public GkWindowEvents {
    GK_CLASS(GkTableView)
public:
    GkTableView() = default;  // for the class registry
    // At the frame in its parent, showing the model (not owned), with the
    // style bits (GkWindow::kHorizontalScroll, kVerticalScroll).
    GkTableView(GkTableModel* model, const GkRectangle& frame, uint16_t style);
    ~GkTableView() override;

    GkTableModel* model() const { return model_; }

    // ---- what the owner hears (each hook is called only when set) ----
    // Slot 1: a cell became current.
    using CellEntered = std::function<void(int row, int column)>;
    // Slot 3: the current cell was double-clicked.
    using CellDoubleClicked = std::function<void(int row, int column)>;
    // Slot 5: the current cell is being left for another; false keeps it
    // current (the move does not happen).
    using CellLeft = std::function<bool(int row, int column)>;
    void onCellEntered(CellEntered hook) { cellEntered_ = std::move(hook); }
    void onCellDoubleClicked(CellDoubleClicked hook) { cellDoubleClicked_ = std::move(hook); }
    void onCellLeft(CellLeft hook) { cellLeft_ = std::move(hook); }

    // ---- layout ----
    int rowHeaderWidth() const { return rowHeaderWidth_; }
    int columnHeaderHeight() const { return columnHeaderHeight_; }
    void setRowHeaderWidth(int width);
    void setColumnHeaderHeight(int height);
    // Reads the counts and sizes from the model again, keeps the first row
    // and column and the current cell inside the table, updates the scroll
    // bars and redraws.
    void forgetLayout();
    int rowCount() const { return rows_; }
    int columnCount() const { return columns_; }

    // ---- the current cell (-1, -1 in a table without cells) ----
    int currentRow() const { return currentRow_; }
    int currentColumn() const { return currentColumn_; }
    // Moves the current cell as the user does: slot 5 for the cell left (a
    // refusal keeps it), then slot 1.  False when the move was refused or
    // the cell is outside the table.
    bool moveTo(int row, int column);
    // Double-clicks the cell as the user does: it becomes current first.
    void doubleClick(int row, int column);
    // No cell is current (no hook is called): the next move to any cell,
    // the one that was current too, enters it.
    void clearCurrentCell();

    // ---- scrolling ----
    int firstRow() const { return firstRow_; }
    int firstColumn() const { return firstColumn_; }
    // Clamped to the rows (columns) the table has; the bar follows.
    void setFirstRow(int row);
    void setFirstColumn(int column);
    // How many rows (columns) fit whole in the cell area from the first one.
    int visibleRows() const;
    int visibleColumns() const;
    // The first row that shows the last row at the bottom of the view.
    int lastFirstRow() const;
    int lastFirstColumn() const;
    // Scrolls so that the cell is in view.
    void scrollIntoView(int row, int column);

    // ---- geometry (client coordinates) ----
    // The cell's rectangle; empty when it is not in view.
    GkRectangle cellRect(int row, int column) const;
    // The cell at the point; false when the point is on no cell.
    bool cellAt(const GkPoint& p, int& row, int& column) const;
    // Redraws one cell (in the next paint; update() paints it now).
    void redrawCell(int row, int column);
    void redrawRow(int row);
    void redraw();

    // ---- window events ----
    bool paint(const GkRectangle& area) override;
    bool mouseDown(const GkPoint& where, int modifiers) override;
    bool mouseDblClk(const GkPoint& where, int modifiers) override;
    bool key(int code, int character) override;
    bool resized() override;
    bool givenFocus() override;
    bool lostFocus() override;

protected:
    // Sets the current cell with no hook called (the cells redraw).
    void placeCurrentCell(int row, int column);

private:
    void updateScrollBars();
    void takeScrollBars();
    int cellAreaWidth() const;
    int cellAreaHeight() const;
    int columnLeft(int column) const;  // relative to the cell area, from the first column
    int rowTop(int row) const;

    GkTableModel* model_ = nullptr;
    int rows_ = 0, columns_ = 0;
    int rowHeaderWidth_ = 0, columnHeaderHeight_ = 0;
    int currentRow_ = -1, currentColumn_ = -1;
    int firstRow_ = 0, firstColumn_ = 0;
    bool scrollBarsTaken_ = false;
    CellEntered cellEntered_;
    CellDoubleClicked cellDoubleClicked_;
    CellLeft cellLeft_;
};
