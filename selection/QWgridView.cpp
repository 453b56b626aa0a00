/*
 * Shows the bank's current chapter as a grid of tiles under a two-line heading. QWgridModel works
 * out columns and rows from the window's size and turns a cell into a tile as row * columns +
 * column; QWgridView owns the model and the table reads from it. Entering a tile shows its item in
 * the editor, leaving it commits that item, and a double click toggles it in the open test. When
 * the column count changes a cell stands for another tile, so the selection is carried over as a
 * tile index.
 */
#include "selection/QWgridView.h"

#include <algorithm>

#include "bank/QWbankHost.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkScreen.h"
#include "resources/GkMenus.h"
#include "resources/QWmessage.h"
#include "resources/QWquestionMenu.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "resources/QWtextFormat.h"
#include "selection/QWchapterStrip.h"
#include "selection/QWtableView.h"
#include "selection/QWtest.h"
#include "selection/QWtestHost.h"

GK_DEFINE_CLASS(QWgridModel, GkTableModel)
GK_DEFINE_CLASS(QWgridView, GkMdiView)

namespace {
// deleteQuestionOrFigure's kinds.
constexpr int kDeleteQuestion = 0;
constexpr int kDeleteFigure = 9;
// The table starts a pixel below the heading's rule.
constexpr int kTableTop = kChapterStripHeight + 1;
constexpr GkColor kBlack = GkRgb(0, 0, 0);
constexpr GkColor kLightGrey = GkRgb(192, 192, 192);

// Rounds up for n >= 0 and d > 0: 10 tiles in 4 columns give 13 / 4 = 3 rows, and no tiles give 0
// rows.
int ceilDiv(int n, int d) { return (n + d - 1) / d; }

}  // namespace

// ---- the model ----

QWgridModel::QWgridModel(QWtestHost& host, int headerHeight) : host_(&host), headerHeight_(headerHeight) {}

int QWgridModel::rowHeight(int) const { return kTileHeight; }
int QWgridModel::columnWidth(int) const { return kTileWidth; }
// Both setters change nothing: the tile size is constant, and layOut divides the window's size by
// it.
bool QWgridModel::setRowHeight(int, int) { return false; }
bool QWgridModel::setColumnWidth(int, int) { return false; }

int QWgridModel::questionCount() const {
    return host_ != nullptr ? static_cast<int>(host_->bank().currentQuestions().size()) : 0;
}

// Questions take the tiles from 0 and figures follow, so with 12 questions tile 12 is the first
// figure.
int QWgridModel::tileCount() const {
    return host_ != nullptr ? questionCount() + static_cast<int>(host_->bank().currentFigures().size()) : 0;
}

void QWgridModel::layOut(int width, int height) {
    const int n = tileCount();
    // The first try leaves room for a vertical scroll bar. One column is the least, even in a very
    // narrow window, because the row count and selectTile divide by it.
    columns_ = std::max(1, (width - GkScreen::scrollBarSize() - 3) / kTileWidth);
    rows_ = ceilDiv(n, columns_);
    // Without a vertical scroll bar there is room for more columns.
    const int wide = (width - 3) / kTileWidth;
    // The wider layout is taken only if the rows already fit the height; more columns never need
    // more rows, so it fits as well. With 40 tiles, 9 columns give 5 rows, and if a tenth column
    // fits without the bar there are 4.
    if ((height - headerHeight_ - 3) / kTileHeight >= rows_ && wide > columns_) {
        columns_ = wide;
        rows_ = ceilDiv(n, columns_);
    }
}

void QWgridModel::layOutColumns(int columns) {
    columns_ = std::max(1, columns);
    rows_ = ceilDiv(tileCount(), columns_);
}

// An index outside the tiles, such as the -1 of currentTile or an empty cell in the last row,
// gives the default Tile, which callers recognise by kNone.
QWgridModel::Tile QWgridModel::tile(int t) const {
    Tile out;
    if (host_ == nullptr || t < 0 || t >= tileCount()) return out;
    const QWqBank& bank = host_->bank();
    const QWtest* test = host_->openTest();
    // Only the low 24 bits are kept as the colour. Without an open test every tile is white, which
    // drawCell takes as no fill.
    out.color = test != nullptr && test->isTestOpen() ? static_cast<uint32_t>(test->tileColor(t)) & 0xFFFFFFu : kWhite;
    const int q = questionCount();
    if (t < q) {
        const QWquestionEntry& entry = bank.currentQuestions()[static_cast<size_t>(t)];
        out.kind = Tile::kQuestion;
        out.number = entry.number;
        out.position = t;
        out.type = entry.type;
        const std::string_view codes = QWgetString(kStrTypeCodes);
        // Each type owns two characters of the string: type 3 reads characters 6 and 7 and needs a
        // length of at least 8. A shorter string leaves the type code empty.
        if (2u * entry.type + 2 <= codes.size()) out.typeCode = std::string(codes.substr(2u * entry.type, 2));
        out.code = "---";
        // 96 is the character before 'a', so 1 becomes 'a' and 2 becomes 'b'. Key word 2,
        // difficulty 3 and no figure read "bc-".
        if (entry.keyWord != 0) out.code[0] = static_cast<char>(96 + entry.keyWord);
        if (entry.difficulty != 0) out.code[1] = static_cast<char>(96 + entry.difficulty);
        // Only the label's low byte fits here; a figure's own tile shows both bytes, the low one
        // first.
        if (entry.figure != 0) out.code[2] = static_cast<char>(QWqBank::figureLabel(entry.figure) & 0xFF);
        return out;
    }
    const QWfigureEntry& figure = bank.currentFigures()[static_cast<size_t>(t - q)];
    out.kind = Tile::kFigure;
    out.number = figure.number;
    out.position = t - q;
    const int label = QWqBank::figureLabel(figure.number);
    out.label = {static_cast<char>(label & 0xFF), static_cast<char>((label >> 8) & 0xFF)};
    return out;
}

void QWgridModel::drawCell(GkPort& port, const GkTableView& view, int row, int column, const GkRectangle& cell) {
    const Tile shown = tile(row * columns_ + column);
    if (shown.kind == Tile::kNone) return;
    GkRectangle box = cell;
    box.inset(1, 1);  // 32 x 22
    if (shown.color != kWhite) {
        // On a one-bit screen every colour but white becomes the same light-grey patch, two pixels
        // inside the box.
        if (GkScreen::bitsPerPixel() == 1) {
            GkRectangle inside = box;
            inside.inset(2, 2);
            port.fill(inside, GkBrush{kLightGrey, false});
        } else {
            port.fill(box, GkBrush{shown.color, false});
        }
    }
    port.setPen(GkPen{kBlack, 1, GkPen::kSolid});
    port.setBrush(GkBrush{0, true});
    port.frame(box);
    port.setTextColor(kBlack);
    constexpr uint32_t kLine = qwdraw::kDtSingleLine | qwdraw::kDtNoPrefix;
    // The first line hangs from the box's top, the second stands on its
    // bottom: each may use the whole inside of the box, so that a font
    // taller than its share (the small font's stand-in on this system) is
    // not cut, while the empty parts of the two lines' cells overlap.
    GkRectangle inside = box;
    inside.inset(1, 1);
    const GkRectangle first = GkRectangle{box.left, inside.top, box.right, inside.bottom};
    const GkRectangle second = GkRectangle{box.left + 2, inside.top, box.right - 2, inside.bottom};
    const GkFont plain = port.font();
    if (shown.kind == Tile::kQuestion) {
        port.textInRect(std::to_string(shown.number), first, qwdraw::kDtCenter | kLine);
        port.setFont(font_);
        port.textInRect(shown.typeCode, second, qwdraw::kDtLeft | qwdraw::kDtBottom | kLine);
        if (shown.code != "---") port.textInRect(shown.code, second, qwdraw::kDtRight | qwdraw::kDtBottom | kLine);
    } else {
        port.textInRect("Fig", first, qwdraw::kDtCenter | kLine);
        port.setFont(font_);
        port.textInRect(shown.label, second, qwdraw::kDtCenter | qwdraw::kDtBottom | kLine);
    }
    // Putting the font back keeps font_ from being used for whatever is drawn next through the
    // same port.
    port.setFont(plain);
    // The second frame marks the current cell, which is why tileEntered and tileLeft both redraw
    // their cell.
    if (row == view.currentRow() && column == view.currentColumn()) {
        GkRectangle current = box;
        current.inset(1, 1);
        port.frame(current);
    }
}

// ---- the window ----

QWgridView::QWgridView() = default;

QWgridView::QWgridView(GkMdiAppView& frame, QWtestHost& host, const GkFrame& place)
    : GkMdiView(frame, place, QWgetString(kStrGridTitle)),
      host_(&host),
      model_(std::make_unique<QWgridModel>(host, kChapterStripHeight)) {
    // The frame that opens the window gives it its icon (string 609).
    table_ = &QWaddChapterTable(*this, *model_, kTableTop);
    // The handlers capture this, so the table must not call them once the view is gone.
    table_->onCellEntered([this](int row, int column) { tileEntered(row, column); });
    table_->onCellLeft([this](int row, int column) { return tileLeft(row, column); });
    table_->onCellDoubleClicked([this](int row, int column) { tileDoubleClicked(row, column); });
    reload(host.bank().currentChapterPosition());
    gk::setFocus(*table_);
}

QWgridView::~QWgridView() = default;

// The last row can have cells without a tile: with 10 tiles in 4 columns, row 2 column 3 gives 11,
// and the result is -1.
int QWgridView::currentTile() const {
    if (table_ == nullptr || table_->currentRow() < 0) return -1;
    const int t = table_->currentRow() * model_->columnCount() + table_->currentColumn();
    return t < model_->tileCount() ? t : -1;
}

// keepTile must be worked out before the model changes, as both callers do by passing
// currentTile(). Tile 10 is row 2, column 2 with 4 columns but row 2, column 0 with 5. If tiles
// have gone, the last one is taken; with none left the index is -1 and selectTile ignores it.
void QWgridView::layOut(int keepTile) {
    model_->layOut(gk::clientWidth(*this), gk::clientHeight(*this));
    table_->relayout();
    if (keepTile >= 0) selectTile(std::min(keepTile, model_->tileCount() - 1));
}

void QWgridView::relayOut() {
    layOut(currentTile());
    refreshHeader(false);
}

void QWgridView::reload(int chapter) {
    QWqBank& bank = host_->bank();
    // A position outside the list leaves the present chapter loaded, and the grid is then rebuilt
    // for that one.
    if (chapter >= 0 && chapter < bank.chapterCount() && chapter != bank.currentChapterPosition()) bank.readChapter(chapter);
    // No tile is kept, because the old index may belong to another chapter.
    layOut(-1);
    const int q = model_->questionCount();
    if (bank.header().layout.startAtLastQuestion != 0 && q > 0) {
        // The last question is chosen, not the last tile, as figures come after it. A chapter with
        // figures but no questions takes the other branch.
        selectTile(q - 1);
        table_->setFirstRow(table_->lastFirstRow());
    } else {
        table_->setFirstRow(0);
        selectTile(0);
    }
    table_->redraw();
    refreshHeader(false);
}

void QWgridView::selectTile(int tile) {
    const int columns = model_->columnCount();
    if (tile < 0 || columns <= 0) return;
    table_->setCurrentCell(tile / columns, tile % columns);
}

void QWgridView::redrawTile(int tile) { table_->redrawTile(tile); }

void QWgridView::refreshHeader(bool now) { QWinvalidateChapterStrip(*this, now); }

// ---- the table's hooks ----

void QWgridView::tileEntered(int row, int column) {
    table_->redrawCell(row, column);
    const QWgridModel::Tile shown = model_->tile(row * model_->columnCount() + column);
    if (shown.kind == QWgridModel::Tile::kQuestion)
        host_->showInEditor(QWitemKind::Question, shown.number);
    else if (shown.kind == QWgridModel::Tile::kFigure)
        host_->showInEditor(QWitemKind::Figure, shown.number);
}

// A failed commit returns false before the redraw, which tells the table that the tile was not
// left.
bool QWgridView::tileLeft(int row, int column) {
    const QWgridModel::Tile shown = model_->tile(row * model_->columnCount() + column);
    if (shown.kind == QWgridModel::Tile::kQuestion && !host_->commitShownItem(QWitemKind::Question, shown.number))
        return false;
    if (shown.kind == QWgridModel::Tile::kFigure && !host_->commitShownItem(QWitemKind::Figure, shown.number))
        return false;
    table_->redrawCell(row, column);
    return true;
}

// The heading is not refreshed here; only the host's in-test box is, and only if there was
// something to toggle.
void QWgridView::tileDoubleClicked(int row, int column) {
    if (QWtoggleTile(*host_, model_->tile(row * model_->columnCount() + column), nullptr)) host_->refreshInTestBox();
}

// True means that the toggle was passed on to the test, not that the selection changed. It is
// false without an open test or for an empty cell.
bool QWtoggleTile(QWtestHost& host, const QWgridModel::Tile& shown, QWtableView* view) {
    QWtest* test = host.openTest();
    if (test == nullptr || !test->isTestOpen()) return false;
    const QWqBank& bank = host.bank();
    if (shown.kind == QWgridModel::Tile::kQuestion) {
        const int figure = bank.currentQuestions()[static_cast<size_t>(shown.position)].figure;
        const int figurePosition = figure > 0 && figure <= kMaxFigureNumber ? bank.figurePosition(figure) : -1;
        // A question tied to a figure of this bank goes through the figure's group, whether or not
        // the link is strong, and its own position goes along. If the figure is missing the
        // question is toggled alone. A click on the figure itself passes -1, as no question was
        // clicked.
        if (figurePosition >= 0)
            test->toggleFigureGroup(figurePosition, shown.position, view);
        else
            test->toggleQuestion(shown.position, QWtest::Refresh::Views, view);
        return true;
    }
    if (shown.kind == QWgridModel::Tile::kFigure) {
        test->toggleFigureGroup(shown.position, -1, view);
        return true;
    }
    return false;
}

// ---- the delete item ----

void QWgridView::setDeleteMenuItem(GkPopupMenu& menu) {
    GkMenuItem* item = menu.item(kQuestDelete);
    const QWgridModel::Tile shown = model_->tile(currentTile());
    // With no tile selected the item keeps the text and state the menu gave it.
    if (item == nullptr || shown.kind == QWgridModel::Tile::kNone) return;
    item->setText(std::string(
        QWgetString(shown.kind == QWgridModel::Tile::kQuestion ? kStrMenuDeleteQuestion : kStrMenuDeleteFigure)));
    item->setDisabled(false);
    item->setClient(this);
    item->callback().set(GkMember(&QWgridView::deleteTile));
}

bool QWgridView::deleteTile(GkObject*) {
    // The tile is copied before the message is shown, so the answer applies to the item that was
    // named in it.
    const QWgridModel::Tile shown = model_->tile(currentTile());
    if (shown.kind == QWgridModel::Tile::kNone) return true;
    const bool question = shown.kind == QWgridModel::Tile::kQuestion;
    if (QWshowMessage(kMsgDeleteItem, {QWgetString(question ? kStrWordQuestion : kStrWordFigure)}, QWbuttons::YesNo,
                      QWicon::Warning) != kAnswerYes)
        return true;
    if (QWbankHost* app = host_->bank().host())
        app->deleteQuestionOrFigure(question ? kDeleteQuestion : kDeleteFigure, shown.number, 1);
    return true;
}

// ---- the heading ----

std::string QWgridView::headingLine1() const {
    const QWqBank& bank = host_->bank();
    if (bank.currentChapterPosition() < 0 || bank.currentChapterPosition() >= static_cast<int>(bank.chapters().size())) return {};
    const QWchapterEntry& chapter = bank.chapters()[static_cast<size_t>(bank.currentChapterPosition())];
    std::string pattern(QWgetString(kStrGridChapterLine));
    // This edit and the next work on the pattern before anything is filled in, so a comma or a
    // final s in a chapter's own name or title is never touched. The first drops the separator of
    // an empty title, the second turns the plural into the singular for one question.
    if (chapter.record.title.empty())
        if (const size_t comma = pattern.find(", "); comma != std::string::npos) pattern.erase(comma, 2);
    const int count = model_->questionCount();
    if (count == 1 && !pattern.empty() && pattern.back() == 's') pattern.pop_back();
    // strnlen stops at the array's size, so a name that fills it without a terminator is still
    // read correctly.
    const std::string name(chapter.displayName, strnlen(chapter.displayName, sizeof chapter.displayName));
    std::string line = QWformatText(pattern, {name, chapter.record.title.view(), std::to_string(count)});
    // chapterCounts is indexed by chapter position, so the selected count is added only below
    // kMaxChapters.
    if (const QWtest* test = host_->openTest(); test != nullptr && test->isTestOpen() && bank.currentChapterPosition() < kMaxChapters)
        line = QWformatText(QWgetString(kStrGridSelectedLine),
                            {line, std::to_string(test->chapterCounts[static_cast<size_t>(bank.currentChapterPosition())])});
    return line + ".";
}

std::string QWgridView::headingLine2() const {
    const QWtest* test = host_->openTest();
    if (test == nullptr || !test->isTestOpen()) return std::string(QWgetString(kStrNoTestOpen));
    const QWtestHeader& header = test->header();
    // The clamp keeps the index inside the header's blocks even if the stored section is out of
    // range.
    const int section = std::clamp<int>(header.currentSection, 0, kMaxSections - 1);
    return QWformatText(QWgetString(kStrGridSectionLine),
                        {test->getCurrentSectionTitle(), std::to_string(header.blocks[section].questionCount),
                         std::to_string(header.numberInUse)});
}

// ---- window events ----

bool QWgridView::givenFocus() {
    if (table_ != nullptr) gk::setFocus(*table_);
    return true;
}

// The painted rectangle is ignored and the whole strip drawn each time; the table below paints
// itself.
bool QWgridView::paint(const GkRectangle&) {
    QWdrawChapterStrip(*this, headingLine1(), headingLine2(), QWstripRule::Below);
    return true;
}

bool QWgridView::resized() {
    // The constructor sets table_ only after the table has been added and laid out, so a resize
    // arriving during that time must find nothing to do.
    if (table_ != nullptr && model_ != nullptr) layOut(currentTile());
    return true;
}

bool QWgridView::closeRequested() {
    restore();
    // The host is told while this view still exists; the deletion follows the return.
    if (host_ != nullptr) host_->gridWindowClosed();
    return false;  // the window closes and is deleted
}

bool QWgridView::activated() {
    if (host_ != nullptr) host_->updateToolBar();
    return true;
}

bool QWgridView::deactivated() { return true; }
