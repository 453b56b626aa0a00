// qwtool doc edit: paragraph formats of the selection's paragraphs.
// `align left|center|right|full` and `indent N` (the left indent, 0 to 2000
// pixels).
#include <string>

#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/display/vlTextEdit.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/docEditScript.h"

namespace {

// A name's position is the alignment value runAlign stores, so the order matters: full is 3.
constexpr const char* kAlignments[] = {"left", "center", "right", "full"};

// Accepting only listed names is what lets runAlign search the table without a bound.
bool parseAlign(std::istringstream& words, const std::string& line, EditStep* step) {
    if (!parseOneWord(words, line, step)) return false;
    for (const char* a : kAlignments)
        if (step->text == a) return true;
    return false;
}

bool parseIndent(std::istringstream& words, const std::string&, EditStep* step) {
    return parseNumbers(words, 1, &step->numbers) && step->numbers[0] >= 0 && step->numbers[0] <= 2000;
}

// Sets the fields change() fills in the values and the mask.
template <typename Change>
void setParagraphs(EditSession& s, Change change) {
    // Pending typed characters must be in the document before its paragraphs are formatted.
    vlFlushTyping(s.doc);
    vlParInfo values, mask;
    // Both records start at zero, and a field takes effect only where change() also sets its mask,
    // so the other paragraph settings stay as they are.
    vlFillParInfo(&values, 0);
    vlFillParInfo(&mask, 0);
    change(values, mask);
    vlSetParInfo(s.doc, nullptr, &values, &mask, vlDrawTyping);
}

int runAlign(EditSession& s, const EditStep& step) {
    int16_t alignment = 0;
    while (step.text != kAlignments[alignment]) ++alignment;
    setParagraphs(s, [&](vlParInfo& values, vlParInfo& mask) {
        values.alignment = alignment;
        // -1 sets every bit of the mask field, selecting the whole value.
        mask.alignment = -1;
    });
    return 0;
}

int runIndent(EditSession& s, const EditStep& step) {
    setParagraphs(s, [&](vlParInfo& values, vlParInfo& mask) {
        values.leftIndent = step.numbers[0];
        mask.leftIndent = -1;
    });
    return 0;
}

EditVerbGroup paragraphVerbs{
    {"align", parseAlign, runAlign, true},
    {"indent", parseIndent, runIndent, true},
};

}  // namespace
