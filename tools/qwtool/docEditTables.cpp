// qwtool doc edit: tables.  `table ROWS COLS` inserts a table at the caret;
// `row insert|delete R` and `column insert|delete C`, `column width C N`,
// `column border C WORD` and `column shading C COLOR` change the table the
// caret is in (WORD and COLOR decimal or 0x hexadecimal).
#include <cstdlib>
#include <string>

#include "richtext/core/vlText.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTable.h"
#include "richtext/display/vlTextEdit.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/docEditScript.h"

namespace {

bool parseTable(std::istringstream& words, const std::string&, EditStep* step) {
    return parseNumbers(words, 2, &step->numbers) && step->numbers[0] >= 1 && step->numbers[0] <= 64 &&
           step->numbers[1] >= 1 && step->numbers[1] <= 32;
}

// A 32-bit value, decimal or 0x hexadecimal.
bool parseWord(const std::string& w, int32_t* out) {
    if (w.empty()) return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(w.c_str(), &end, 0);
    if (end == w.c_str() || *end != 0 || w[0] == '-' || v > 0xFFFFFFFFull) return false;
    *out = int32_t(uint32_t(v));
    return true;
}

// `row insert|delete R`, `column insert|delete C`, `column width|border|shading C VALUE`.
bool parseTablePart(std::istringstream& words, const std::string&, EditStep* step) {
    std::string index, value, extra;
    if (!(words >> step->text >> index)) return false;
    int32_t n = 0;
    if (!parseWord(index, &n) || n > 1000) return false;
    step->numbers.push_back(n);
    bool valued = step->text == "width" || step->text == "border" || step->text == "shading";
    if (valued && step->verb == "column") {
        int32_t v = 0;
        if (!(words >> value) || !parseWord(value, &v)) return false;
        if (step->text == "width" && (v < 0 || v > 0xFFFF)) return false;
        step->numbers.push_back(v);
    } else if (step->text != "insert" && step->text != "delete") {
        return false;
    }
    return !(words >> extra);
}

int runTable(EditSession& s, const EditStep& step) {
    vlFlushTyping(s.doc);
    vlTableFormat format{};
    format.columnCount = step.numbers[1];
    int32_t at = vlGetInsertOffset(s.doc);
    vlInsertTable(s.doc, at, &format, step.numbers[0], vlDrawTyping);
    // The caret goes to the first cell (after the CR put in before the
    // table inside a paragraph).
    if (!vlIsTableAt(s.doc, at)) ++at;
    vlSetSelection(s.doc, at, at, 0, vlDrawTyping);
    return 0;
}

int runTablePart(EditSession& s, const EditStep& step) {
    vlFlushTyping(s.doc);
    if (!vlIsTableAt(s.doc, -1)) return QWtoolFail(step.verb + " " + step.text + ": the caret is not in a table");
    const int32_t n = step.numbers[0];
    if (step.verb == "row") {
        if (step.text == "insert")
            vlInsertTableRow(s.doc, -1, n, vlDrawTyping);
        else
            vlDeleteTableRow(s.doc, -1, n, vlDrawTyping);
    } else if (step.text == "insert") {
        vlInsertTableColumn(s.doc, -1, n, nullptr, vlDrawTyping);
    } else if (step.text == "delete") {
        vlDeleteTableColumn(s.doc, -1, n, vlDrawTyping);
    } else if (step.text == "width") {
        vlSetTableColumnWidth(s.doc, -1, n, uint16_t(step.numbers[1]), vlDrawTyping);
    } else if (step.text == "border") {
        vlSetTableColumnBorders(s.doc, -1, n, uint32_t(step.numbers[1]), vlDrawTyping);
    } else {
        vlSetTableColumnShading(s.doc, -1, n, step.numbers[1], vlDrawTyping);
    }
    return 0;
}

EditVerbGroup tableVerbs{
    {"table", parseTable, runTable, true},
    {"row", parseTablePart, runTablePart, true},
    {"column", parseTablePart, runTablePart, true},
};

}  // namespace
