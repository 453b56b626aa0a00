// The Select Questions window: the bank's current chapter as a grid of
// small tiles, one per question followed by one per figure, each coloured
// by its selection in the open test.  A click shows the item in the open
// editor, a double-click selects or unselects it, and the Question menu's
// delete item deletes it.  The tile model also serves the Quick Start
// selection window (without the heading).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/GkAppView.h"
#include "platform/gui/GkFont.h"
#include "platform/gui/GkTableView.h"

class GkPopupMenu;
class QWtestHost;
class QWtableView;

class QWgridModel : public GkTableModel {
    GK_CLASS(QWgridModel)
public:
    static constexpr int kTileWidth = 34, kTileHeight = 24;
    static constexpr uint32_t kWhite = 0xFFFFFF;

    QWgridModel() = default;  // for the class registry
    // headerHeight: the space above the grid in its window.
    QWgridModel(QWtestHost& host, int headerHeight);

    int rowHeight(int row) const override;
    int columnWidth(int column) const override;
    bool setRowHeight(int row, int height) override;
    bool setColumnWidth(int column, int width) override;
    int rowCount() const override { return rows_; }
    int columnCount() const override { return columns_; }
    void drawCell(GkPort& port, const GkTableView& view, int row, int column, const GkRectangle& cell) override;

    // Lays the current chapter's tiles out for a window of that client
    // size: as many columns as fit beside a vertical scroll bar, or without
    // one when every row then fits.
    void layOut(int width, int height);
    // The current chapter's tiles in that many columns, as many rows as
    // they need (the Quick Start selection window's fixed grid).
    void layOutColumns(int columns);
    int headerHeight() const { return headerHeight_; }
    const GkFont& font() const { return font_; }

    // Tiles 0..q-1 the chapter's questions in list order, then its figures.
    int questionCount() const;
    int tileCount() const;
    struct Tile {
        enum Kind { kNone, kQuestion, kFigure } kind = kNone;
        int number = 0;        // the question's or figure's number
        int position = 0;      // in the chapter's question or figure list
        int type = 0;          // a question's type
        std::string typeCode;  // a question's two letters
        std::string code;      // key word, difficulty, figure: "---" for none
        std::string label;     // a figure's label, "a)"
        uint32_t color = kWhite;
    };
    Tile tile(int t) const;

private:
    QWtestHost* host_ = nullptr;
    int headerHeight_ = 0;
    int rows_ = 0, columns_ = 1;
    GkFont font_{"Small Fonts", 6};
};

// A double-click on a tile: the question (with its figure's group when it
// has one) or the figure's group goes into or out of the open test; view
// is the table that shows the tile besides the chapter grid (may be null).
// False when nothing changed hands (no test open, no tile there).
bool QWtoggleTile(QWtestHost& host, const QWgridModel::Tile& tile, QWtableView* view);

class QWgridView : public GkMdiView {
    GK_CLASS(QWgridView)
public:
    QWgridView();  // for the class registry
    // A document window of the frame, titled "Select Questions", at the
    // place (the application places it again from the bank's window
    // record); it shows the bank's current chapter.
    QWgridView(GkMdiAppView& frame, QWtestHost& host, const GkFrame& place = GkFrame(400, 0, 400, 272));
    ~QWgridView() override;
    QWgridView(const QWgridView&) = delete;
    QWgridView& operator=(const QWgridView&) = delete;

    QWgridModel& model() { return *model_; }
    QWtableView& table() { return *table_; }

    // Shows the chapter at that list position from its first tile (or its
    // last question, as the bank's option asks).
    void reload(int chapter);
    // Lays the shown chapter out again, staying at the same tile.
    void relayOut();
    void selectTile(int tile);
    void redrawTile(int tile);
    void refreshHeader(bool now);
    // The Question menu opens over this window: its delete item deletes the
    // current tile's question or figure.
    void setDeleteMenuItem(GkPopupMenu& menu);
    bool deleteTile(GkObject* sender);
    // The current tile, -1 when the chapter has none.
    int currentTile() const;
    // The heading's two lines.
    std::string headingLine1() const;
    std::string headingLine2() const;

    bool givenFocus() override;
    bool paint(const GkRectangle& area) override;
    bool resized() override;
    bool closeRequested() override;
    bool activated() override;
    bool deactivated() override;

private:
    // Lays the tiles out for the window's size, keeping the current tile.
    void layOut(int keepTile);
    void tileEntered(int row, int column);
    bool tileLeft(int row, int column);
    void tileDoubleClicked(int row, int column);

    QWtestHost* host_ = nullptr;
    std::unique_ptr<QWgridModel> model_;
    QWtableView* table_ = nullptr;
};
