// qwtool doc edit: `undo`, with the last undo record kept as the program's
// editors keep it.  Every change prepares its record first (typing,
// backspace and forward delete extend one record while the caret stays at
// its end); `undo` performs the kept record and keeps the redo record it
// gives back, so that a second `undo` redoes.
#include <any>

#include "content/QWtextClipboard.h"
#include "richtext/display/vlUndo.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/docEditScript.h"

namespace {

const char* const kUndoState = "undo";

vlUndoRef& kept(EditSession& s) {
    std::any& slot = s.state[kUndoState];
    if (!slot.has_value()) slot = vlUndoRef(nullptr);
    return *std::any_cast<vlUndoRef>(&slot);
}

// Holds the record a prepare gave back: a typing record comes back as the
// one given (or null when preparing failed, which leaves no usable record),
// any other is the new last record unless the change needs none.
void keepPrepared(vlUndoRef& held, vlUndoRef made, bool typing) {
    if (made == held) return;
    if (made == nullptr && !typing) return;
    vlDisposeUndo(held);
    held = made;
}

void prepareTyping(EditSession& s, int16_t verb, size_t bytes) {
    vlUndoRef& held = kept(s);
    keepPrepared(held, vlPrepareUndo(s.doc, verb, held), true);
    if (held == nullptr || bytes < 2) return;
    // A step types its bytes one after the other, one key each: the
    // record's end follows all of them.
    vlUsing<vlUndoRec> rec(held);
    if (rec->performVerb == vlUndoTyping) rec->end += int32_t(bytes - 1);
}

void beforeStep(EditSession& s, const EditVerb& verb, const EditStep& step) {
    const std::string name = verb.name;
    vlUndoRef& held = kept(s);
    if (name == "undo") return;
    if (name == "type") {
        if (!step.text.empty()) prepareTyping(s, vlUndoTyping, step.text.size());
    } else if (name == "key") {
        if (step.text == "BACK") prepareTyping(s, vlUndoBackspace, 1);
        if (step.text == "DELETE") prepareTyping(s, vlUndoForwardDelete, 1);
        // Caret movements change no text; the next change sees the move.
    } else if (name == "cut") {
        keepPrepared(held, vlPrepareUndo(s.doc, vlUndoDelete, nullptr), false);
    } else if (name == "paste") {
        vlDocRef pasted = QWtextFromClipboard(vlGetDocGlobals(s.doc));
        if (pasted == nullptr) return;
        keepPrepared(held, vlPrepareUndo(s.doc, vlUndoPaste, pasted), false);
        vlDisposeDoc(pasted);
    } else {
        // A change this script cannot record: the kept record no longer
        // fits the text.
        vlDisposeUndo(held);
        held = nullptr;
    }
}

void finish(EditSession& s) {
    vlDisposeUndo(kept(s));
    kept(s) = nullptr;
}

int runUndo(EditSession& s, const EditStep&) {
    vlUndoRef& held = kept(s);
    if (held == nullptr) return 0;
    vlUndoRef redo = vlUndo(s.doc, held, vlUndoWithRedo, vlDrawTyping);
    if (redo == nullptr) return QWtoolFail("undo: the change could not be undone");
    vlDisposeUndo(held);
    held = redo;
    return 0;
}

EditVerbGroup undoVerbs{
    {"undo", parseNoArguments, runUndo, true},
};

EditWatcherRegistration undoWatcher{EditWatcher{beforeStep, finish}};

}  // namespace
