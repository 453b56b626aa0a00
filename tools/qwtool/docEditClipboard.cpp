// qwtool doc edit: cut, copy and paste through the system clipboard in the
// "Vellum text" form, as the program's editors do.
#include "content/QWtextClipboard.h"
#include "richtext/display/vlClipboard.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/docEditScript.h"

namespace {

int runCutOrCopy(EditSession& s, const EditStep& step) {
    vlDocRef copy = step.verb == "cut" ? vlCut(s.doc, nullptr, vlDrawTyping) : vlCopy(s.doc, nullptr);
    if (copy == nullptr) return 0;
    bool put = QWputTextOnClipboard(copy);
    vlDisposeDoc(copy);
    if (!put) return QWtoolFail(step.verb + ": the clipboard could not be written");
    return 0;
}

int runPaste(EditSession& s, const EditStep&) {
    vlDocRef pasted = QWtextFromClipboard(vlGetDocGlobals(s.doc));
    if (pasted != nullptr) {
        vlPaste(s.doc, pasted, -1, 0, vlDrawTyping);
        vlDisposeDoc(pasted);
    }
    return 0;
}

EditVerbGroup clipboardVerbs{
    {"cut", parseNoArguments, runCutOrCopy, true},
    {"copy", parseNoArguments, runCutOrCopy, false},
    {"paste", parseNoArguments, runPaste, true},
};

}  // namespace
