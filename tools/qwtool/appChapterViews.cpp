/*
 * Answers script lines about the table of contents and the chapter grid by finding the open view
 * among the frame's MDI children. A verb is first claimed or passed back as NotMine, then its view
 * is looked up, then its number is read against the view's current model. Listing verbs print from
 * the model, while the others act on the view's table as a user would. A refusal is only reported
 * through the result and why; the caller decides what to do with it.
 */
#include "tools/qwtool/appChapterViews.h"

#include <algorithm>
#include <cstdio>

#include "app/QWAppView.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkNotifier.h"
#include "selection/QWgridView.h"
#include "selection/QWtableView.h"
#include "selection/QWtocView.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/QWtoolEscapes.h"

namespace {

// Flushing per line keeps what was printed so far even if a later step ends the process abruptly.
void printLine(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

template <class View>
View* findView(QWAppView& app) {
    // The first child of the wanted type wins; the pointer stays owned by the frame's side.
    for (GkMdiView* child : app.mdiClient().children())
        if (auto* view = dynamic_cast<View*>(child)) return view;
    return nullptr;
}

// An empty cell counts 0.
std::string count(const std::string& cell) { return cell.empty() ? "0" : cell; }

// 0x00BBGGRR as RRGGBB.
std::string colourText(uint32_t color) {
    char text[8];
    // The low byte is red, so it goes first: 0x00FF8000 gives 0080FF. Six digits and the
    // terminator fit the 8 bytes.
    std::snprintf(text, sizeof text, "%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return text;
}

void printToc(QWtocView& toc) {
    printLine("status " + QWtoolQuoted(toc.statusLine1()) + " " + QWtoolQuoted(toc.statusLine2()));
    const QWtocModel& model = toc.model();
    for (int r = 0; r < model.rowCount(); ++r) {
        std::string line = "row " + model.rowName(r) + " quests " + count(model.cellText(r, QWtocModel::kQuests)) +
                           " intest " + count(model.cellText(r, QWtocModel::kInTest)) + " figs " +
                           count(model.cellText(r, QWtocModel::kFigs)) + " types";
        // The type counts run up to but not including kColumns; the title is fetched separately by
        // its own column.
        for (int c = QWtocModel::kFirstType; c < QWtocModel::kColumns; ++c) line += " " + count(model.cellText(r, c));
        line += " title " + QWtoolQuoted(model.cellText(r, QWtocModel::kTitle));
        if (r == toc.table().currentRow()) line += " current";
        printLine(line);
    }
}

void printGrid(QWgridView& grid) {
    printLine("heading " + QWtoolQuoted(grid.headingLine1()) + " " + QWtoolQuoted(grid.headingLine2()));
    const QWgridModel& model = grid.model();
    printLine("grid " + std::to_string(model.columnCount()) + " " + std::to_string(model.rowCount()));
    const int current = grid.currentTile();
    for (int t = 0; t < model.tileCount(); ++t) printLine(QWtileLine(model, t, t == current));
}

bool readNumber(std::istringstream& words, int last, int& n) {
    std::string w;
    // Both ends are inclusive. An empty model makes last -1, a range that holds no number.
    return (words >> w) && QWtoolNumber(w, 0, last, n);
}

}  // namespace

std::string QWtileLine(const QWgridModel& model, int t, bool current) {
    const QWgridModel::Tile tile = model.tile(t);
    std::string line = "tile " + std::to_string(t);
    if (tile.kind == QWgridModel::Tile::kQuestion)
        line += " question " + std::to_string(tile.number) + " " + tile.typeCode + " " + tile.code;
    else
        line += " figure " + tile.label;
    line += " " + colourText(tile.color);
    if (current) line += " current";
    return line;
}

QWviewLine QWchapterViewLine(QWAppView& app, const std::string& verb, std::istringstream& words, std::string& why) {
    if (verb == "row") {
        // "row before|after|delete" is the editing page's table verb.
        const std::streampos at = words.tellg();
        std::string w;
        // Digits only, so "row 3" is claimed here while "row before" and "row -1" are not.
        const bool numbered = (words >> w) && !w.empty() && w.find_first_not_of("0123456789") == std::string::npos;
        // The state is cleared before seeking, because seekg does nothing on a stream whose read
        // has failed.
        words.clear();
        words.seekg(at);
        if (!numbered) return QWviewLine::NotMine;
    }
    const bool tocLine = verb == "toc" || verb == "row";
    const bool gridLine = verb == "grid" || verb == "tile" || verb == "doubletile";
    // Foreign verbs leave before any view is looked up, so they get NotMine even when neither view
    // is open.
    if (!tocLine && !gridLine) return QWviewLine::NotMine;
    if (tocLine) {
        QWtocView* toc = findView<QWtocView>(app);
        if (toc == nullptr) {
            why = "the table of contents is not open";
            return QWviewLine::Refused;
        }
        if (verb == "toc") {
            printToc(*toc);
            return QWviewLine::Done;
        }
        int row = 0;
        if (!readNumber(words, toc->model().rowCount() - 1, row)) {
            why = "no such row";
            return QWviewLine::Refused;
        }
        // The selected column is kept when the row changes; a negative current column becomes 0.
        toc->table().moveTo(row, std::max(0, toc->table().currentColumn()));
        return QWviewLine::Done;
    }
    QWgridView* grid = findView<QWgridView>(app);
    if (grid == nullptr) {
        why = "the chapter grid is not open";
        return QWviewLine::Refused;
    }
    if (verb == "grid") {
        printGrid(*grid);
        return QWviewLine::Done;
    }
    int tile = 0;
    const int columns = grid->model().columnCount();
    // The check on columns protects the division and remainder below from a zero divisor.
    if (!readNumber(words, grid->model().tileCount() - 1, tile) || columns <= 0) {
        why = "no such tile";
        return QWviewLine::Refused;
    }
    // Tiles are numbered row by row: with 3 columns, tile 7 is row 2, column 1, both counted from
    // 0.
    if (verb == "tile")
        grid->table().moveTo(tile / columns, tile % columns);
    else
        grid->table().doubleClick(tile / columns, tile % columns);
    return QWviewLine::Done;
}
