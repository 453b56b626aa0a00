/*
 * Shows a model's rows and columns as a scrolling grid with a current cell. The view caches the
 * counts and keeps the first row and column in view, while sizes and drawing are asked of the
 * model each time. Keys and clicks go through moveTo, which may be refused, and then scroll the
 * cell into view; the scroll bars feed setFirstRow and setFirstColumn. After a change in the
 * model's counts or sizes forgetLayout must be called, or the cached counts, scroll bars and
 * picture stay as they were.
 */
#include "platform/gui/GkTableView.h"

#include <algorithm>

#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"

GK_DEFINE_CLASS(GkTableModel, GkObject)
GK_DEFINE_CLASS(GkTableView, GkView)

namespace {
constexpr GkColor kWhite = GkRgb(255, 255, 255);

// Rows and columns alike, by their sizes: how many from first fit whole in
// room, and the first from which the ones before end all fit.
template <class Size>
int countFitting(int first, int count, int room, Size size) {
    // Three rows of 20 in a room of 50 give 2. An item larger than the whole room gives 0, which
    // callers needing a page size raise to 1.
    int n = 0, used = 0;
    for (int i = first; i < count; ++i) {
        used += size(i);
        if (used > room) break;
        ++n;
    }
    return n;
}

// Walks back from end while the items fit: with end 5, sizes of 20 and a room of 50 it takes items
// 4 and 3 and returns 3. When not even the last item fits it returns end itself, which is no valid
// index, so the callers cap the result.
template <class Size>
int firstShowingLast(int end, int room, Size size) {
    int used = 0, first = end;
    while (first > 0 && used + size(first - 1) <= room) used += size(--first);
    return first;
}
}  // namespace

GkTableView::GkTableView(GkTableModel* model, const GkRectangle& place, uint16_t style) : model_(model) {
    frame().set(place.left, place.top, place.width(), place.height());
    setStyle(style);
    setArchivable(false);
    if (model_ != nullptr) {
        rows_ = model_->rowCount();
        columns_ = model_->columnCount();
    }
    if (rows_ > 0 && columns_ > 0) currentRow_ = currentColumn_ = 0;
}

GkTableView::~GkTableView() = default;

// ---- layout ----

void GkTableView::setRowHeaderWidth(int width) {
    rowHeaderWidth_ = std::max(0, width);
    forgetLayout();
}

void GkTableView::setColumnHeaderHeight(int height) {
    columnHeaderHeight_ = std::max(0, height);
    forgetLayout();
}

// Reads the counts again and pulls the current cell and scroll position back into range. The
// current cell can change here without cellLeft_ or cellEntered_ being called.
void GkTableView::forgetLayout() {
    rows_ = model_ != nullptr ? std::max(0, model_->rowCount()) : 0;
    columns_ = model_ != nullptr ? std::max(0, model_->columnCount()) : 0;
    if (rows_ == 0 || columns_ == 0) {
        currentRow_ = currentColumn_ = -1;
    } else {
        // A position of -1 becomes 0, so a table that was empty, or whose current cell was
        // cleared, gets a current cell again.
        currentRow_ = std::clamp(currentRow_, 0, rows_ - 1);
        currentColumn_ = std::clamp(currentColumn_, 0, columns_ - 1);
    }
    // The inner max keeps the upper bound from falling to -1 for an empty table, since clamp needs
    // its bounds in order.
    firstRow_ = std::clamp(firstRow_, 0, std::max(0, rows_ - 1));
    firstColumn_ = std::clamp(firstColumn_, 0, std::max(0, columns_ - 1));
    updateScrollBars();
    redraw();
}

// Before the window is realized the frame stands in for the client area. The result is negative
// when the header is wider than the view, and then no column counts as fitting.
int GkTableView::cellAreaWidth() const {
    return gk::realized(*this) ? gk::clientWidth(*this) - rowHeaderWidth_ : frame().width() - rowHeaderWidth_;
}

int GkTableView::cellAreaHeight() const {
    return gk::realized(*this) ? gk::clientHeight(*this) - columnHeaderHeight_
                               : frame().height() - columnHeaderHeight_;
}

// Measured from the first column in view, without the row header. Columns scrolled off to the left
// all give 0, so cellRect rules them out first.
int GkTableView::columnLeft(int column) const {
    int x = 0;
    for (int c = firstColumn_; c < column; ++c) x += model_->columnWidth(c);
    return x;
}

int GkTableView::rowTop(int row) const {
    int y = 0;
    for (int r = firstRow_; r < row; ++r) y += model_->rowHeight(r);
    return y;
}

int GkTableView::visibleRows() const {
    if (model_ == nullptr) return 0;
    return countFitting(firstRow_, rows_, cellAreaHeight(), [this](int r) { return model_->rowHeight(r); });
}

int GkTableView::visibleColumns() const {
    if (model_ == nullptr) return 0;
    return countFitting(firstColumn_, columns_, cellAreaWidth(), [this](int c) { return model_->columnWidth(c); });
}

// The first row at which the end of the table comes into view. If the last row is taller than the
// area, the cap makes that row itself the answer.
int GkTableView::lastFirstRow() const {
    if (model_ == nullptr || rows_ == 0) return 0;
    return std::min(firstShowingLast(rows_, cellAreaHeight(), [this](int r) { return model_->rowHeight(r); }),
                    rows_ - 1);
}

int GkTableView::lastFirstColumn() const {
    if (model_ == nullptr || columns_ == 0) return 0;
    return std::min(firstShowingLast(columns_, cellAreaWidth(), [this](int c) { return model_->columnWidth(c); }),
                    columns_ - 1);
}

// The bars count rows and columns; each is shown only while part of the
// table is out of view.
void GkTableView::updateScrollBars() {
    if (!gk::realized(*this)) return;
    takeScrollBars();
    if ((style() & kVerticalScroll) != 0) {
        gk::ScrollState v;
        // setFirstRow lets the table scroll past the point where its end is in view, and the bar
        // must still reach that position. Ten rows of 20 in a room of 100 need a maximum of 5, but
        // with row 7 first it is 7.
        v.maximum = std::max(lastFirstRow(), firstRow_);
        v.page = std::max(1, visibleRows());
        v.shown = v.maximum > 0;
        v.position = firstRow_;
        gk::setViewScroll(*this, GkScrollAxis::Vertical, v);
    }
    if ((style() & kHorizontalScroll) != 0) {
        gk::ScrollState h;
        h.maximum = std::max(lastFirstColumn(), firstColumn_);
        h.page = std::max(1, visibleColumns());
        h.shown = h.maximum > 0;
        h.position = firstColumn_;
        gk::setViewScroll(*this, GkScrollAxis::Horizontal, h);
    }
}

void GkTableView::takeScrollBars() {
    // updateScrollBars comes here every time, but the handlers, which hold this view's address,
    // are installed once.
    if (scrollBarsTaken_) return;
    scrollBarsTaken_ = true;
    if ((style() & kVerticalScroll) != 0)
        gk::onViewScroll(*this, GkScrollAxis::Vertical, [this](int position) { setFirstRow(position); });
    if ((style() & kHorizontalScroll) != 0)
        gk::onViewScroll(*this, GkScrollAxis::Horizontal, [this](int position) { setFirstColumn(position); });
}

// ---- the current cell ----

void GkTableView::placeCurrentCell(int row, int column) {
    // Changes the current cell without asking cellLeft_, calling cellEntered_ or scrolling; moveTo
    // adds these around it.
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
    const int oldRow = currentRow_, oldColumn = currentColumn_;
    currentRow_ = row;
    currentColumn_ = column;
    // A model may mark the whole current row (its header too).
    if (oldRow >= 0 && (oldRow != row || oldColumn != column)) redrawRow(oldRow);
    redrawRow(row);
}

bool GkTableView::moveTo(int row, int column) {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return false;
    // Staying on the same cell is a success without any callback, which lets doubleClick go on for
    // the cell the first click chose.
    if (row == currentRow_ && column == currentColumn_) return true;
    // Asked while the old cell is still current. Returning false keeps it there, and nothing has
    // been changed or redrawn yet.
    if (currentRow_ >= 0 && cellLeft_ && !cellLeft_(currentRow_, currentColumn_)) return false;
    placeCurrentCell(row, column);
    scrollIntoView(row, column);
    // Called last, so the callback finds the new cell current and scrolled into view.
    if (cellEntered_) cellEntered_(row, column);
    return true;
}

void GkTableView::clearCurrentCell() {
    const int oldRow = currentRow_;
    // cellLeft_ is not asked. Until a cell is current again, key leaves the keys unhandled.
    currentRow_ = currentColumn_ = -1;
    if (oldRow >= 0 && oldRow < rows_) redrawRow(oldRow);
}

void GkTableView::doubleClick(int row, int column) {
    // A refusal by cellLeft_ also drops the double click.
    if (!moveTo(row, column)) return;
    if (cellDoubleClicked_) cellDoubleClicked_(row, column);
}

// ---- scrolling ----

void GkTableView::setFirstRow(int row) {
    row = std::clamp(row, 0, std::max(0, rows_ - 1));
    // Also ends the round trip if a scroll bar reports back the position it was just given.
    if (row == firstRow_) return;
    firstRow_ = row;
    updateScrollBars();
    redraw();
}

void GkTableView::setFirstColumn(int column) {
    column = std::clamp(column, 0, std::max(0, columns_ - 1));
    if (column == firstColumn_) return;
    firstColumn_ = column;
    updateScrollBars();
    redraw();
}

// Scrolls no further than needed. With rows of 20, a room of 100 and row 0 first, asking for row 7
// makes row 3 the first, so that rows 3 to 7 show. A row taller than the area becomes the first
// row itself.
void GkTableView::scrollIntoView(int row, int column) {
    if (row >= 0 && row < rows_) {
        if (row < firstRow_) {
            setFirstRow(row);
        } else if (row >= firstRow_ + visibleRows()) {
            // The row becomes the last one in view.
            setFirstRow(std::min(row, firstShowingLast(row + 1, cellAreaHeight(),
                                                       [this](int r) { return model_->rowHeight(r); })));
        }
    }
    if (column >= 0 && column < columns_) {
        if (column < firstColumn_) {
            setFirstColumn(column);
        } else if (column >= firstColumn_ + visibleColumns()) {
            setFirstColumn(std::min(column, firstShowingLast(column + 1, cellAreaWidth(),
                                                             [this](int c) { return model_->columnWidth(c); })));
        }
    }
}

// ---- geometry ----

GkRectangle GkTableView::cellRect(int row, int column) const {
    // Cells before the first row or column in view have an empty rectangle. Those past the right
    // or bottom edge still get one, lying outside the client area.
    if (model_ == nullptr || row < firstRow_ || row >= rows_ || column < firstColumn_ || column >= columns_)
        return {};
    const int x = rowHeaderWidth_ + columnLeft(column);
    const int y = columnHeaderHeight_ + rowTop(row);
    return GkRectangle::fromSize(x, y, model_->columnWidth(column), model_->rowHeight(row));
}

// On a header the outputs are left untouched; beyond the last row or column the one not found is
// -1. Only a true result makes both usable.
bool GkTableView::cellAt(const GkPoint& p, int& row, int& column) const {
    if (model_ == nullptr || p.x < rowHeaderWidth_ || p.y < columnHeaderHeight_) return false;
    int y = columnHeaderHeight_;
    row = -1;
    for (int r = firstRow_; r < rows_; ++r) {
        const int h = model_->rowHeight(r);
        // The lower edge belongs to the next row: with a header of 20 and rows of 20, y 39 is the
        // first row in view and y 40 the second.
        if (p.y < y + h) {
            row = r;
            break;
        }
        y += h;
    }
    int x = rowHeaderWidth_;
    column = -1;
    for (int c = firstColumn_; c < columns_; ++c) {
        const int w = model_->columnWidth(c);
        if (p.x < x + w) {
            column = c;
            break;
        }
        x += w;
    }
    return row >= 0 && column >= 0;
}

void GkTableView::redrawCell(int row, int column) {
    if (!gk::realized(*this)) return;
    const GkRectangle r = cellRect(row, column);
    // Without a current cell the indices are -1 and the rectangle is empty, so nothing is redrawn.
    if (!r.empty()) gk::invalidate(*this, &r);
}

void GkTableView::redrawRow(int row) {
    if (!gk::realized(*this) || row < firstRow_ || row >= rows_) return;
    const int y = columnHeaderHeight_ + rowTop(row);
    const GkRectangle r = GkRectangle::fromSize(0, y, std::max(1, gk::clientWidth(*this)), model_->rowHeight(row));
    gk::invalidate(*this, &r);
}

void GkTableView::redraw() {
    if (gk::realized(*this)) gk::invalidate(*this);
}

// ---- window events ----

bool GkTableView::paint(const GkRectangle& area) {
    GkPort port;
    if (!port.openOn(*this)) return false;
    const int width = gk::clientWidth(*this), height = gk::clientHeight(*this);
    // The ground is laid first: whatever lies past the last row or column stays white.
    port.fill(area, GkBrush{kWhite, false});
    if (model_ != nullptr) {
        // Column headers, then each visible row with its header.
        int x = rowHeaderWidth_;
        // Headers are drawn whichever part is being repainted; the rows and cells below are
        // skipped when they lie outside the area.
        for (int c = firstColumn_; c < columns_ && x < width && columnHeaderHeight_ > 0; ++c) {
            const int w = model_->columnWidth(c);
            model_->drawColumnHeader(port, *this, c, GkRectangle::fromSize(x, 0, w, columnHeaderHeight_));
            x += w;
        }
        int y = columnHeaderHeight_;
        for (int r = firstRow_; r < rows_ && y < height; ++r) {
            const int h = model_->rowHeight(r);
            // Rows that merely touch the area are left out: a row from 40 to 60 is not drawn for
            // an area starting at 60.
            if (y + h > area.top && y < area.bottom) {
                if (rowHeaderWidth_ > 0)
                    model_->drawRowHeader(port, *this, r, GkRectangle::fromSize(0, y, rowHeaderWidth_, h));
                // The headers and the previous row have moved x on, so each row starts again
                // behind its header.
                x = rowHeaderWidth_;
                for (int c = firstColumn_; c < columns_ && x < width; ++c) {
                    const int w = model_->columnWidth(c);
                    const GkRectangle cell = GkRectangle::fromSize(x, y, w, h);
                    if (x + w > area.left && x < area.right) model_->drawCell(port, *this, r, c, cell);
                    x += w;
                }
            }
            // Skipped rows count too, or the rows after them would be drawn too high.
            y += h;
        }
    }
    port.close();
    return true;
}

bool GkTableView::mouseDown(const GkPoint& where, int) {
    // The focus is taken even when the click hits a header or the empty part, or when the move is
    // then refused.
    gk::setFocus(*this);
    int row = 0, column = 0;
    if (cellAt(where, row, column)) moveTo(row, column);
    return true;
}

bool GkTableView::mouseDblClk(const GkPoint& where, int) {
    int row = 0, column = 0;
    if (cellAt(where, row, column)) doubleClick(row, column);
    return true;
}

bool GkTableView::key(int code, int) {
    // Past this test the table has at least one row and column, which the clamps at the end rely
    // on.
    if (currentRow_ < 0) return false;
    const int page = std::max(1, visibleRows());
    int row = currentRow_, column = currentColumn_;
    // The modifiers are dropped, so Control with Home does the same as Home alone.
    switch (code & ~(kKeyControl | kKeyAlt | kKeyShift)) {
    case kVkUp: --row; break;
    case kVkDown: ++row; break;
    case kVkLeft: --column; break;
    case kVkRight: ++column; break;
    // May go below 0 for now: from row 2 with a page of 5 it gives -3, which the clamp turns into
    // row 0.
    case kVkPrior: row -= page; break;
    case kVkNext: row += page; break;
    case kVkHome: row = 0, column = 0; break;
    case kVkEnd: row = rows_ - 1, column = columns_ - 1; break;
    default: return false;
    }
    // At an edge the target is the current cell and moveTo does nothing. The key counts as handled
    // even then, and also when cellLeft_ refuses.
    moveTo(std::clamp(row, 0, rows_ - 1), std::clamp(column, 0, columns_ - 1));
    return true;
}

bool GkTableView::resized() {
    // A new size changes how many rows and columns fit, and with them the page and maximum of the
    // bars; the first row and column stay.
    updateScrollBars();
    redraw();
    return true;
}

bool GkTableView::givenFocus() {
    // The model is given the view when it draws, so it can show the current cell differently with
    // and without the focus; only that cell is repainted.
    redrawCell(currentRow_, currentColumn_);
    return true;
}

bool GkTableView::lostFocus() {
    redrawCell(currentRow_, currentColumn_);
    return true;
}
