// A stored document read and then used as the program's text editors use
// one: laid out in a column, drawn, then ranges of it (the whole, its start,
// a stretch from the middle) each copied to the clipboard (written in its
// clipboard form as Edit > Copy writes it), pasted back from there into the
// document, the paste undone and redone, laid out and drawn; a stretch cut
// and the cut undone; and the document written again.  What the reader let
// through must be safe to use.
#include <algorithm>
#include <memory>
#include <string>

#include "content/QWtextClipboard.h"
#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "platform/draw/QWdrawBitmap.h"
#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawObjects.h"
#include "platform/gui/GkClipboard.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlError.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlClipboard.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlUndo.h"

namespace qwfuzz {

namespace {

constexpr int32_t kColumn = 400;
constexpr int32_t kRows = 300;

void layOut(vlDocRef ref) {
    vlUsing<vlDoc> doc(ref);
    vlRect column{0, 0, vlUnlimited, kColumn};
    vlSetShapeRect(doc->page, &column);
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        for (int32_t i = 0; i < blocks.count(); ++i) blocks[i].flags |= vlBlockRebuild | vlBlockRebuildFully;
    }
    vlLayoutAll(doc.get());
}

// Draws the first rows of the text into a picture of its own.
void draw(vlDocRef ref) {
    auto display = qwdraw::createDisplayContext();
    auto context = qwdraw::createMemoryContext(display.get());
    qwdraw::BitmapHandle bitmap = qwdraw::createCompatibleBitmap(*display, kColumn, kRows);
    if (!bitmap) return;
    qwdraw::BitmapHandle first = context->selectBitmap(bitmap);
    vlGlobals* g = vlGetDocGlobals(ref);
    vlDevice device;
    vlOpenDevice(g, nullptr, context.get(), &device);
    vlRect area{0, 0, kRows, kColumn};
    vlShape visible = vlNewShape(g->mem, &area);
    vlPoint offset{0, 0};
    vlDisplay(ref, &device, visible, nullptr, &offset, vlDrawPlain);
    vlDisposeShape(visible);
    vlCloseDevice(g, &device);
    context->selectBitmap(first);
    qwdraw::deleteObject(bitmap);
}

int32_t textSizeOf(vlDocRef ref) {
    vlUsing<vlDoc> doc(ref);
    return doc->textSize;
}

// The range copied into a new document (null when it holds nothing).
vlDocRef copyRange(vlDocRef ref, vlSelectPair range) {
    vlMemGlobals* mem = vlGetDocGlobals(ref)->mem;
    vlMemRef ranges = vlNewMemory(mem, sizeof(vlSelectPair), 1, 0, 0);
    *static_cast<vlSelectPair*>(vlUseMemory(ranges)) = range;
    vlUnuseMemory(ranges);
    vlDocRef copy = nullptr;
    vlWithErrorFrame(mem, [&] { copy = vlCopy(ref, ranges); }, [&](uint16_t) { vlDisposeMemory(ranges); });
    vlDisposeMemory(ranges);
    return copy;
}

// Copies the range to the clipboard as Edit > Copy does, pastes what the
// clipboard gives back at the offset as Edit > Paste does (an undo record
// made first), undoes the paste and redoes it; everything made on the way
// is disposed of even when an error leaves the frame.
void copyPasteUndo(vlDocRef ref, vlSelectPair range, int32_t offset) {
    vlGlobals* g = vlGetDocGlobals(ref);
    vlDocRef copy = copyRange(ref, range);
    if (copy == nullptr) return;
    const bool put = QWputTextOnClipboard(copy);
    vlDisposeDoc(copy);
    if (!put) return;
    vlDocRef pasted = QWtextFromClipboard(g);
    GkClipboard::clear();
    if (pasted == nullptr) return;
    vlUndoRef undo = nullptr, redo = nullptr, again = nullptr;
    auto dispose = [&] {
        vlDisposeUndo(again);
        vlDisposeUndo(redo);
        vlDisposeUndo(undo);
        vlDisposeDoc(pasted);
    };
    vlWithErrorFrame(
        g->mem,
        [&] {
            undo = vlPrepareUndo(ref, vlUndoPaste, pasted);
            vlPaste(ref, pasted, offset, 0, vlDrawNone);
            if (undo != nullptr) redo = vlUndo(ref, undo, vlUndoWithRedo, vlDrawNone);
            if (redo != nullptr) again = vlUndo(ref, redo, vlUndoWithRedo, vlDrawNone);
        },
        [&](uint16_t) { dispose(); });
    dispose();
}

// Cuts the range as Edit > Cut does (an undo record made first) and undoes
// the cut.
void cutAndUndo(vlDocRef ref, vlSelectPair range) {
    vlGlobals* g = vlGetDocGlobals(ref);
    vlDocRef taken = nullptr;
    vlUndoRef undo = nullptr, redo = nullptr;
    auto dispose = [&] {
        vlDisposeUndo(redo);
        vlDisposeUndo(undo);
        vlDisposeDoc(taken);
    };
    vlWithErrorFrame(
        g->mem,
        [&] {
            vlSetSelection(ref, range.begin, range.end, 0, vlDrawNone);
            undo = vlPrepareUndo(ref, vlUndoDelete, nullptr);
            taken = vlCut(ref, nullptr, vlDrawNone);
            if (undo != nullptr) redo = vlUndo(ref, undo, vlUndoWithRedo, vlDrawNone);
        },
        [&](uint16_t) { dispose(); });
    dispose();
}

}  // namespace

int documentUse(const uint8_t* data, size_t size) {
    startEngine();
    vlMemGlobals* g = &vlMainMemGlobals;
    vlDocRef doc = nullptr;
    uint16_t raised = vlCatchErrors(g, [&] {
        int32_t code = readStoredDocument(doc, data, size);
        if (code != 0) return;
        layOut(doc);
        draw(doc);
        const int32_t size = textSizeOf(doc);
        const vlSelectPair ranges[] = {{0, size}, {0, std::min(size, 12)}, {size / 3, size / 3 + (size + 1) / 2}};
        for (const vlSelectPair& range : ranges) {
            copyPasteUndo(doc, range, textSizeOf(doc) / 2);
            layOut(doc);
            draw(doc);
        }
        const int32_t now = textSizeOf(doc);
        cutAndUndo(doc, vlSelectPair{now / 4, now / 4 + (now + 1) / 2});
        layOut(doc);
        draw(doc);
        (void)clipboardForm(doc);
    });
    // Memory running out is an answer, not a fault.
    require(raised == 0 || raised == 256, "using a document raised an error past its frame");
    if (doc) vlDisposeDoc(doc);
    return 0;
}

}  // namespace qwfuzz
