// A stored document read and then used as the program uses one: laid out in
// a column, drawn, copied whole and pasted into itself, laid out and written
// again.  What the reader let through must be safe to use.
#include <memory>
#include <string>

#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "platform/draw/QWdrawBitmap.h"
#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawObjects.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlError.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlClipboard.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlShape.h"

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

// The whole text copied into a new document (null when there is none).
vlDocRef copyAll(vlDocRef ref) {
    vlMemGlobals* mem = vlGetDocGlobals(ref)->mem;
    int32_t size = 0;
    {
        vlUsing<vlDoc> doc(ref);
        size = doc->textSize;
    }
    vlMemRef ranges = vlNewMemory(mem, sizeof(vlSelectPair), 1, 0, 0);
    *static_cast<vlSelectPair*>(vlUseMemory(ranges)) = vlSelectPair{0, size};
    vlUnuseMemory(ranges);
    vlDocRef copy = nullptr;
    vlWithErrorFrame(mem, [&] { copy = vlCopy(ref, ranges); }, [&](uint16_t) { vlDisposeMemory(ranges); });
    vlDisposeMemory(ranges);
    return copy;
}

}  // namespace

int documentUse(const uint8_t* data, size_t size) {
    startEngine();
    vlMemGlobals* g = &vlMainMemGlobals;
    vlDocRef doc = nullptr, copy = nullptr;
    uint16_t raised = vlCatchErrors(g, [&] {
        int32_t code = readStoredDocument(doc, data, size);
        if (code != 0) return;
        layOut(doc);
        draw(doc);
        copy = copyAll(doc);
        if (copy != nullptr) {
            int32_t middle = 0;
            {
                vlUsing<vlDoc> d(doc);
                middle = d->textSize / 2;
            }
            vlPaste(doc, copy, middle, 0, vlDrawNone);
            layOut(doc);
            draw(doc);
        }
        (void)clipboardForm(doc);
    });
    // Memory running out is an answer, not a fault.
    require(raised == 0 || raised == 256, "using a document raised an error past its frame");
    for (vlDocRef d : {copy, doc})
        if (d) vlDisposeDoc(d);
    return 0;
}

}  // namespace qwfuzz
