// The statistics page that closes a printed test or bank: the printed
// questions counted by key word, difficulty level and question type, three
// columns centred on the page in a font of at most 9 points.
#include <algorithm>

#include "bank/QWqBank.h"
#include "platform/gui/GkPort.h"
#include "print/QWprintJob.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "resources/QWtextFormat.h"
#include "selection/QWtest.h"
#include "system/QWsysText.h"

namespace {

constexpr int kStatisticsPoints = 9;
constexpr uint32_t kStatisticsLine = qwdraw::kDtSingleLine | qwdraw::kDtNoPrefix;

// The values serve as indexes into columns and as offsets from kStrKeyWordHeading, so the three
// heading strings must keep consecutive ids in this order.
enum StatisticsColumn : int { kKeyWordColumn = 0, kDifficultyColumn = 1, kTypeColumn = 2 };

}  // namespace

// Called before a run that prints statistics. printSection counts the first printed version only,
// so further versions do not multiply the figures.
void QWprintJob::resetStatistics() {
    keyWordCounts.fill(0);
    difficultyCounts.fill(0);
    typeCounts.fill(0);
    statisticsTotal = 0;
}

// Slot 0 of the key word and difficulty counts stands for none; slot n belongs to the list's nth
// name.
void QWprintJob::countQuestion(int number) {
    const QWquestionEntry& e = bank->questionEntry(number);
    // A number no list names counts as none.
    ++keyWordCounts[e.keyWord < kCounterSlots ? e.keyWord : 0];
    ++difficultyCounts[e.difficulty < kCounterSlots ? e.difficulty : 0];
    // A type beyond the slots is left out of this column but still counted in the total, so the
    // column can add up to less.
    if (e.type < kTypeSlots) ++typeCounts[e.type];
    ++statisticsTotal;
}

int QWprintJob::statisticsRows(int column) const {
    if (column == kTypeColumn) return kTypeSlots;
    const std::vector<std::string>& names = column == kKeyWordColumn ? bank->keyWords() : bank->difficultyNames();
    // One row for none, then one per name, never more than there are counters: five names give six
    // rows, if the counters reach that far.
    return std::min<int>(static_cast<int>(names.size()), kCounterSlots - 1) + 1;
}

// row must be below statisticsRows(column). Type names come from consecutive string ids starting
// at kStrFirstTypeName.
std::string QWprintJob::statisticsName(int column, int row) const {
    if (column == kTypeColumn) return std::string(QWgetString(kStrFirstTypeName + row));
    if (row == 0) return std::string(QWgetString(kStrStatisticsNone));
    const std::vector<std::string>& names = column == kKeyWordColumn ? bank->keyWords() : bank->difficultyNames();
    return names[static_cast<size_t>(row - 1)];
}

// Measures in the port's current font, so the small font must be set before the columns are laid
// out.
int QWprintJob::statisticsColumnWidth(int column) const {
    int widest = textWidth(QWgetString(kStrKeyWordHeading + column));
    for (int r = 0; r < statisticsRows(column); ++r) widest = std::max(widest, textWidth(statisticsName(column, r)));
    return widest;
}

// Places the column from x rightwards. With x 100, a widest name of 80, a gap of 10 and a total
// heading of 30, names run from 100 to 190 and counts from 190 to 220.
void QWprintJob::setStatisticsColumn(int column, int titleString, int x) {
    Column& c = columns[static_cast<size_t>(column)];
    c = Column{};
    c.titleString = titleString;
    c.nameLeft = static_cast<int16_t>(x);
    c.nameRight = static_cast<int16_t>(x + statisticsColumnWidth(column) + columnGap);
    c.nameAlignment = qwdraw::kDtLeft;
    c.valueLeft = c.nameRight;
    c.valueRight = static_cast<int16_t>(c.valueLeft + textWidth(QWgetString(kStrStatisticsTotal)));
    c.valueAlignment = qwdraw::kDtRight;
}

void QWprintJob::drawStatisticsRow(int column, int row, int count, const GkRectangle& line) {
    // Before the range nothing is drawn; the caller moves area.top down all the same, which keeps
    // the page breaks where they would be.
    if (page < firstPage) return;
    const Column& c = columns[static_cast<size_t>(column)];
    port_->textInRect(statisticsName(column, row), {c.nameLeft, line.top, c.nameRight, line.bottom},
                      kStatisticsLine | c.nameAlignment);
    port_->textInRect(std::to_string(count), {c.valueLeft, line.top, c.valueRight, line.bottom},
                      kStatisticsLine | c.valueAlignment);
}

void QWprintJob::drawStatisticsHeadings() {
    const int lineHeight = port_->fontHeight();
    if (page >= firstPage) {
        for (const Column& c : columns) {
            port_->textInRect(QWgetString(c.titleString), {c.nameLeft, area.top, c.nameRight, area.top + lineHeight},
                              kStatisticsLine | c.nameAlignment);
            port_->textInRect(QWgetString(kStrStatisticsTotal),
                              {c.valueLeft, area.top, c.valueRight, area.top + lineHeight},
                              kStatisticsLine | c.valueAlignment);
        }
    }
    area.top += lineHeight;
    // area.top is already below the headings, and each column gets its own rule at that height,
    // from its names to the end of its counts.
    for (const Column& c : columns) drawDoubleRule(c.nameLeft, c.valueRight);
    area.top += rowGap;
}

// A kind other than 0 reports on the bank instead of the test. Gives 1 when the whole table was
// laid out and 0 when a page break stopped it.
int QWprintJob::printStatistics(int kind) {
    // Set before the break, which labels the new page with this kind.
    pageKind = kPageStatistics;
    // The page follows the run's last page: the printed range takes it or
    // leaves it out as it does any other page.
    if (pageBreakPlain() == kBreakStop) return 0;
    GkFont small = font;
    // Must follow the break, which sets the job's own font on the port. A 12 point font becomes 9
    // here, while an 8 point one stays 8.
    small.setPointSize(std::min(font.pointSize(), kStatisticsPoints));
    port_->setFont(small);
    const int lineHeight = port_->fontHeight();

    int x = area.left;
    for (int c = 0; c < 3; ++c) {
        setStatisticsColumn(c, kStrKeyWordHeading + c, x);
        x = columns[static_cast<size_t>(c)].valueRight + columnGap;
    }
    // Centred: moved by half of what is left where a fourth column would start.
    const int shift = (area.right + columnGap - x) / 2;
    for (Column& c : columns) {
        c.nameLeft = static_cast<int16_t>(c.nameLeft + shift);
        c.nameRight = static_cast<int16_t>(c.nameRight + shift);
        c.valueLeft = static_cast<int16_t>(c.valueLeft + shift);
        c.valueRight = static_cast<int16_t>(c.valueRight + shift);
    }

    const bool ofBank = kind != 0;
    // The page's text is Windows-1252: a character of the name it lacks prints as "?".
    const std::string name = qwsys::utf8ToAnsi(ofBank ? QWfileNameOf(bank->dataPath()) : QWfileNameOf(test->path()));
    const std::string title = QWformatText(
        QWgetString(kStrStatisticsTitle),
        {QWgetString(ofBank ? kStrStatisticsOfBank : kStrStatisticsOfTest), name, std::to_string(statisticsTotal)});
    const uint32_t centred = kStatisticsLine | qwdraw::kDtCenter;
    if (page >= firstPage) port_->textInRect(title, {area.left, area.top, area.right, area.top + lineHeight}, centred);
    // One and a half lines, rounded down: a line height of 15 moves 22.
    area.top += 3 * lineHeight / 2;
    if (ofBank) {
        // Without a range the bank's chapters are all named, from position 0 to the last. Equal
        // ends give a single title.
        const int from = bankSettings.rangeMode != 0 ? bankSettings.fromChapter : 0;
        const int to = bankSettings.rangeMode != 0 ? bankSettings.toChapter : bank->chapterCount() - 1;
        std::string range = std::string(QWgetString(kStrChapterPrefix)) + chapterTitle(from);
        if (to > from) range += std::string(QWgetString(kStrThrough)) + chapterTitle(to);
        if (page >= firstPage)
            port_->textInRect(range, {area.left, area.top, area.right, area.top + lineHeight}, centred);
        area.top += 3 * lineHeight / 2;
    }
    drawStatisticsHeadings();

    // The longest column sets the number of rows; shorter ones leave their cells blank further
    // down.
    const int rows = std::max({statisticsRows(0), statisticsRows(1), statisticsRows(2)});
    for (int r = 0; r < rows; ++r) {
        // A table taller than the page goes on under its headings.
        if (area.height() < lineHeight) {
            if (pageBreakPlain() == kBreakStop) {
                port_->setFont(font);
                return 0;
            }
            // The break has put the normal font back, and the headings and rows must go on in the
            // font the columns were measured with.
            port_->setFont(small);
            drawStatisticsHeadings();
        }
        const GkRectangle line{area.left, area.top, area.right, area.top + lineHeight};
        if (r < statisticsRows(kKeyWordColumn))
            drawStatisticsRow(kKeyWordColumn, r, keyWordCounts[static_cast<size_t>(r)], line);
        if (r < statisticsRows(kDifficultyColumn))
            drawStatisticsRow(kDifficultyColumn, r, difficultyCounts[static_cast<size_t>(r)], line);
        if (r < kTypeSlots) drawStatisticsRow(kTypeColumn, r, typeCounts[static_cast<size_t>(r)], line);
        area.top += lineHeight;
    }
    // Whatever is drawn next on this port expects the job's normal font.
    port_->setFont(font);
    return 1;
}
