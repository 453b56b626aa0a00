/*
 * Shows the bank's chapters as a table with one row each, next to a strip with status lines for
 * the bank and the open test. The model keeps the row count and the sizes; cell texts are read
 * from the host's bank and test whenever a cell is drawn. Moving to another row goes through the
 * host, which commits the editors when a cell is left and changes the chapter when the new one is
 * entered. After the chapter list changes, recomputeTitleWidth has to run, since it rereads the
 * row count before it fits the columns.
 */
#include "selection/QWtocView.h"

#include <algorithm>

#include "bank/QWqBank.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "system/QWsysFile.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "resources/QWtextFormat.h"
#include "selection/QWchapterStrip.h"
#include "selection/QWtableView.h"
#include "selection/QWtest.h"
#include "selection/QWtestHost.h"
#include "system/QWsysText.h"

GK_DEFINE_CLASS(QWtocModel, GkTableModel)
GK_DEFINE_CLASS(QWtocView, GkMdiView)

namespace {
// The narrowest row header to start from; longer chapter names widen it in recomputeTitleWidth.
constexpr int kMinRowHeader = 26;
constexpr int kTextInset = 3;
constexpr GkColor kLineColor = GkRgb(192, 192, 192);

// The order has to match the column constants. From kFirstType on it also has to match typeCounts,
// which cellText indexes by column - kFirstType.
const std::array<std::string_view, QWtocModel::kColumns> kTitles = {
    "Quests", "In Test", "Chapter Title", "Figs", "ES", "SA", "FB", "MA", "ID", "TF", "MC", "MQ"};

// The text is inset at both sides, which the title column's width allows for. The no-prefix flag
// keeps an ampersand in a chapter title from being taken as a shortcut mark.
void drawCellText(GkPort& port, std::string_view text, const GkRectangle& cell, bool left) {
    GkRectangle r = cell;
    r.inset(kTextInset, 0);
    port.setTextColor(GkRgb(0, 0, 0));
    port.textInRect(text, r,
                    (left ? qwdraw::kDtLeft : qwdraw::kDtCenter) | qwdraw::kDtSingleLine | qwdraw::kDtVCenter |
                        qwdraw::kDtNoPrefix);
}

// The cell's right and bottom edges.
void drawCellLines(GkPort& port, const GkRectangle& cell) {
    port.setPen(GkPen{kLineColor, 1, GkPen::kSolid});
    port.line(cell.right - 1, cell.top, cell.right - 1, cell.bottom);
    port.line(cell.left, cell.bottom - 1, cell.right, cell.bottom - 1);
}

}  // namespace

// ---- the model ----

QWtocModel::QWtocModel(QWtestHost& host) : host_(&host) { readRowCount(); }

int QWtocModel::rowHeight(int) const { return rowHeight_; }

// A negative stored width stands for the default, as does a column out of range.
int QWtocModel::columnWidth(int column) const {
    if (column < 0 || column >= kColumns || widths_[static_cast<size_t>(column)] < 0) return defaultWidth_;
    return widths_[static_cast<size_t>(column)];
}

// Rows share one height, which setDefaultSizes sets, so a request to change a single row is
// refused.
bool QWtocModel::setRowHeight(int, int) { return false; }

bool QWtocModel::setColumnWidth(int column, int width) {
    if (column < 0 || column >= kColumns) return false;
    widths_[static_cast<size_t>(column)] = width;
    return true;
}

void QWtocModel::setDefaultSizes(int columnWidth, int rowHeight) {
    defaultWidth_ = columnWidth;
    rowHeight_ = rowHeight;
}

// The count is held to the length of the chapter list, because the rows are used as indexes into
// it.
void QWtocModel::readRowCount() {
    if (host_ == nullptr) return;
    const QWqBank& bank = host_->bank();
    rows_ = std::clamp<int>(bank.chapterCount(), 0, static_cast<int>(bank.chapters().size()));
}

std::string_view QWtocModel::columnTitle(int column) {
    return column >= 0 && column < kColumns ? kTitles[static_cast<size_t>(column)] : std::string_view();
}

std::string QWtocModel::rowName(int row) const {
    if (host_ == nullptr || row < 0 || row >= rows_) return {};
    const QWchapterEntry& entry = host_->bank().chapters()[static_cast<size_t>(row)];
    // The name sits in a fixed array, and the bounded length keeps the read inside it even if no
    // terminator is found.
    return std::string(entry.displayName, strnlen(entry.displayName, sizeof entry.displayName));
}

std::string QWtocModel::cellText(int row, int column) const {
    if (host_ == nullptr || row < 0 || row >= rows_) return {};
    const QWchapterRecord& chapter = host_->bank().chapters()[static_cast<size_t>(row)].record;
    int count = 0;
    switch (column) {
    case kQuests: count = chapter.questionCount; break;
    // The row is also the chapter's position in the bank, which is how chapterCounts is indexed.
    // With no open test the count stays 0.
    case kInTest:
        if (const QWtest* test = host_->openTest(); test != nullptr && test->isTestOpen() && row < kMaxChapters)
            count = test->chapterCounts[static_cast<size_t>(row)];
        break;
    case kTitle: return chapter.title.str();
    case kFigs: count = chapter.figureCount; break;
    default:
        if (column >= kFirstType && column < kColumns) count = chapter.typeCounts[column - kFirstType];
        break;
    }
    // A count of zero leaves the cell blank.
    return count == 0 ? std::string() : std::to_string(count);
}

// Colours the row that has the table's current cell and leaves other rows alone. The mask keeps
// the lower 24 bits of the stored colour.
void QWtocModel::fillCurrentRow(GkPort& port, const GkTableView& view, int row, const GkRectangle& cell) const {
    if (row != view.currentRow() || host_ == nullptr) return;
    GkRectangle inside = cell;
    inside.inset(1, 1);
    port.fill(inside, GkBrush{static_cast<GkColor>(host_->bank().header().highlightColor) & 0xFFFFFFu, false});
}

// The fill has to come first, or it would cover the text.
void QWtocModel::drawCell(GkPort& port, const GkTableView& view, int row, int column, const GkRectangle& cell) {
    fillCurrentRow(port, view, row, cell);
    drawCellText(port, cellText(row, column), cell, column == kTitle);
    drawCellLines(port, cell);
}

void QWtocModel::drawRowHeader(GkPort& port, const GkTableView& view, int row, const GkRectangle& cell) {
    fillCurrentRow(port, view, row, cell);
    drawCellText(port, rowName(row), cell, false);
    drawCellLines(port, cell);
}

void QWtocModel::drawColumnHeader(GkPort& port, const GkTableView&, int column, const GkRectangle& cell) {
    drawCellText(port, columnTitle(column), cell, column == kTitle);
    drawCellLines(port, cell);
}

// ---- the window ----

QWtocView::QWtocView() = default;

QWtocView::QWtocView(GkMdiAppView& frame, QWtestHost& host, const GkFrame& place)
    : GkMdiView(frame, place, QWgetString(kStrContentsTitle)),
      host_(&host),
      model_(std::make_unique<QWtocModel>(host)) {
    // The frame that opens the window gives it its icon (string 609).
    const int w = std::max(1, gk::characterWidth(*this));
    // The table has to exist before lineHeight is called, because that function measures in the
    // table's font and falls back to the window's character height without it.
    table_ = &QWaddChapterTable(*this, *model_, kChapterStripHeight);
    // The rows are as tall as the font the cells are drawn in, which is not
    // the window's own: a g, q or y keeps its descender.
    const int h = std::max(1, lineHeight());
    model_->setDefaultSizes(8 * w, h + 2);
    table_->setHeaderSizes(w * 5, h + 3);
    table_->onCellLeft([this](int, int) { return host_->commitEditors(QWtestHost::kCommitChapterChange); });
    // Moving along the columns of the current chapter's row ends at the first test, so the chapter
    // is not opened again. For another row the table is redrawn to move the highlight before the
    // host changes the chapter.
    table_->onCellEntered([this](int row, int) {
        if (row == host_->bank().currentChapterPosition()) return;
        table_->redraw();
        host_->goToChapter(row, QWchapterRefresh::kAllViews);
    });
    recomputeTitleWidth();
    table_->setCurrentCell(host_->bank().currentChapterPosition(), 0);
    gk::setFocus(*table_);
}

QWtocView::~QWtocView() = default;

// Measures in the table's font, in which the cells are drawn; 0 means that no port could be
// opened.
int QWtocView::textWidth(std::string_view text) const {
    GkPort port;
    if (table_ == nullptr || !port.openOn(*table_)) return 0;
    return port.getTextExtent(text);
}

int QWtocView::lineHeight() const {
    GkPort port;
    if (table_ == nullptr || !port.openOn(*table_)) return gk::characterHeight(*this);
    return port.fontHeight();
}

void QWtocView::recomputeTitleWidth() {
    model_->readRowCount();
    const QWqBank& bank = host_->bank();
    int names = kMinRowHeader;
    int titles = textWidth(QWtocModel::columnTitle(QWtocModel::kTitle));
    if (bank.isOpen()) {
        for (int row = 0; row < model_->rowCount(); ++row) {
            names = std::max(names, textWidth(model_->rowName(row)));
            titles = std::max(titles, textWidth(bank.chapters()[static_cast<size_t>(row)].record.title.view()));
        }
    }
    model_->setColumnWidth(QWtocModel::kQuests, QWtocModel::kCountWidth);
    model_->setColumnWidth(QWtocModel::kInTest, QWtocModel::kCountWidth);
    // The extra 6 is the text inset of 3 at each side: a title 100 wide gets a column of 106 and
    // is not cut off.
    model_->setColumnWidth(QWtocModel::kTitle, titles + 6);
    model_->setColumnWidth(QWtocModel::kFigs, QWtocModel::kFigsWidth);
    for (int c = QWtocModel::kFirstType; c < QWtocModel::kColumns; ++c)
        model_->setColumnWidth(c, QWtocModel::kTypeWidth);
    table_->setHeaderSizes(names + 6, -1);
}

// A negative number asks for the whole table. Otherwise just the chapter's In Test cell is
// redrawn, and the strip follows because it shows the test's total.
void QWtocView::refreshChapter(int c) {
    if (c < 0)
        table_->redraw();
    else
        table_->redrawCell(c, QWtocModel::kInTest);
    refreshStatus(false);
}

void QWtocView::showChapter(int c) {
    // The current column is kept, and a negative one is raised to the first column.
    table_->setCurrentCell(c, std::max(0, table_->currentColumn()));
    table_->redraw();
}

void QWtocView::redrawRow(int c) { table_->redrawRow(c); }

void QWtocView::refreshStatus(bool now) { QWinvalidateChapterStrip(*this, now); }

std::string QWtocView::statusLine1() const {
    const QWqBank& bank = host_->bank();
    return bankStatusLine(bank.dataPath(), bank.chapterCount(), bank.questionTotal());
}

// The totals go in whole: a bank of 250 chapters of 400 questions holds
// more than a 16-bit count.
std::string QWtocView::bankStatusLine(const std::string& dataPath, int64_t chapters, int64_t questions) {
    return QWformatText(QWgetString(kStrBankStatusLine), {qwsys::pathToText(QWfileNameOf(dataPath)),
                                                          std::to_string(chapters), std::to_string(questions)});
}

// A test object that exists but is not open gives the same text as no test at all.
std::string QWtocView::statusLine2() const {
    const QWtest* test = host_->openTest();
    if (test == nullptr || !test->isTestOpen()) return std::string(QWgetString(kStrNoTestOpen));
    return QWformatText(QWgetString(kStrTestStatusLine),
                        {qwsys::pathToText(QWfileNameOf(test->path())), std::to_string(test->header().numberInUse)});
}

// Passes the focus on to the table, so that the keyboard works on the chapter rows.
bool QWtocView::givenFocus() {
    if (table_ != nullptr) gk::setFocus(*table_);
    return true;
}

bool QWtocView::paint(const GkRectangle&) {
    QWdrawChapterStrip(*this, statusLine1(), statusLine2(), QWstripRule::None);
    return true;
}

bool QWtocView::closeRequested() {
    restore();
    if (host_ != nullptr) host_->tocWindowClosed();
    return false;  // the window closes and is deleted
}

bool QWtocView::activated() {
    if (host_ == nullptr) return false;
    host_->clearActiveEditor();
    host_->updateToolBar();
    return true;
}

bool QWtocView::deactivated() {
    if (host_ != nullptr) host_->clearActiveEditor();
    return true;
}
