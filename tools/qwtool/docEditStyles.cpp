// qwtool doc edit: character formats of the selection.  `style
// bold|italic|underline|plain`, `font NAME` (the rest of the line) and
// `size PT` (1 to 1638 points).
#include <cstring>
#include <string>

#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/display/vlTextEdit.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/docEditScript.h"

namespace {

bool parseStyle(std::istringstream& words, const std::string& line, EditStep* step) {
    if (!parseOneWord(words, line, step)) return false;
    return step->text == "bold" || step->text == "italic" || step->text == "underline" || step->text == "plain";
}

// The font name: the rest of the line after `font `.
bool parseFont(std::istringstream&, const std::string& line, EditStep* step) {
    // The verb is the line's first word, so the first "font" found is the verb itself, even after
    // leading blanks. What follows its one blank is kept as it stands, so `font Times New Roman`
    // gives "Times New Roman".
    size_t at = line.find("font");
    if (line.compare(at, 5, "font ") != 0) return false;
    step->text = line.substr(at + 5);
    return !step->text.empty() && step->text.size() < 64;
}

bool parseSize(std::istringstream& words, const std::string&, EditStep* step) {
    return parseNumbers(words, 1, &step->numbers) && step->numbers[0] >= 1 && step->numbers[0] <= 1638;
}

int runStyle(EditSession& s, const EditStep& step) {
    // Typing still waiting is put into the text first, so the format change works on the document
    // as the earlier steps left it.
    vlFlushTyping(s.doc);
    vlStyleInfo values, mask;
    vlFillStyleInfo(&values, 0);
    vlFillStyleInfo(&mask, 0);
    if (step.text == "plain") {
        // Every character attribute off (the style sheet word is no attribute).
        for (int w = 0; w < vlWordSheetId; ++w) mask.attr[w] = -1;
    } else {
        int w = step.text == "bold" ? vlWordBold : step.text == "italic" ? vlWordItalic : vlWordUnderline;
        // The mask picks the attributes to change and values holds their new state: `bold` leaves
        // italic and underline alone, while `plain` keeps values at 0 under a set mask.
        values.attr[w] = -1;
        mask.attr[w] = -1;
    }
    vlSetStyleInfo(s.doc, nullptr, &values, &mask, vlDrawTyping);
    return 0;
}

int runFont(EditSession& s, const EditStep& step) {
    vlFlushTyping(s.doc);
    vlFontInfo font, mask;
    vlFillFontInfo(&font, 0);
    vlFillFontInfo(&mask, 0);
    font.flags = vlFontNameZ;
    std::strncpy(font.faceName, step.text.c_str(), sizeof font.faceName - 1);
    mask.faceName[0] = char(0xFF);
    vlSetFontInfo(s.doc, nullptr, &font, &mask, vlDrawTyping);
    return 0;
}

int runSize(EditSession& s, const EditStep& step) {
    vlFlushTyping(s.doc);
    vlStyleInfo values, mask;
    vlFillStyleInfo(&values, 0);
    vlFillStyleInfo(&mask, 0);
    // Points sit above 16 fraction bits: 12 becomes 786432, and parseSize's largest, 1638, becomes
    // 107347968, which still fits int32_t.
    values.size = step.numbers[0] << 16;
    mask.size = -1;
    vlSetStyleInfo(s.doc, nullptr, &values, &mask, vlDrawTyping);
    return 0;
}

// The undo watcher has no case for these verbs, so each one drops the kept undo record before it
// runs; an `undo` straight after finds none and changes nothing.
EditVerbGroup styleVerbs{
    {"style", parseStyle, runStyle, true},
    {"font", parseFont, runFont, true},
    {"size", parseSize, runSize, true},
};

}  // namespace
