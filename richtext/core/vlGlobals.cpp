/*
 * Brings the engine globals to a working state and looks after the tables hanging from them: hook
 * slots, character-location caches and the key-sorted list of stored-format handlers. vlStartup
 * drives it in a fixed order: clear, set the few fields that hook installation reads, install
 * hooks, start the display layer, make the caches, then build the handler list. Readers and
 * writers of stored text get their handlers from that list by search or as a copy made with
 * vlMakeHandlerList. Under memory pressure the purge hook set at start-up walks the document list
 * and gives text back. Pointers into memory blocks are held between a use and its matching
 * vlUnuseMemory.
 */
#include "richtext/core/vlGlobals.h"

#include <cstring>

#include "richtext/core/vlBoundaries.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlParRules.h"
#include "richtext/core/vlServices.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredWriter.h"

vlGlobals vlMainGlobals;

namespace {

// Keys of the standard handler list, ascending.
constexpr int16_t kStandardKeys[] = {0,  1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12,  13,
                                     14, 15, 16, 17, 18, 19, 21, 22, 23, 25, 26, 296, 297};

}  // namespace

// --- Do-nothing defaults ---------------------------------------------------------

void vlDefaultLineStateProc(vlDoc*, vlLineBuildState*, int16_t) {}
int32_t vlDefaultSegmentLimitProc(vlDoc*, vlLineBuildState*, const uint8_t*, vlLineRecord*, int32_t, int32_t count) {
    // Handing the count back unchanged puts no limit on the segment.
    return count;
}
void vlDefaultScrollNotifyProc(vlDoc*, int32_t, int32_t, vlDrawMode) {}
void vlDefaultScrollRedrawProc(vlDoc*, int32_t, int32_t, int16_t) {}
void vlDefaultOffscreenProc(vlDoc*, vlDevice*, int32_t, const vlRect*, const vlPoint*, intptr_t) {}
void vlDefaultTextNotifyProc(vlDoc*, int32_t, int32_t, int32_t) {}
void vlDefaultUndoNotifyProc(vlDoc*, intptr_t, intptr_t, intptr_t) {}
void vlDefaultTextShiftProc(vlDoc*, int32_t, int32_t) {}
void vlDefaultMouseNotifyProc(vlDoc*, int16_t, uint16_t, int32_t, const vlSelectPoint*, const vlSelectPoint*) {}
void vlDefaultPageInsetProc(vlDoc*, int32_t, vlRect*) {}
void vlDefaultOffscreenNotifyProc(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {}
int32_t vlDefaultStyleSpare3Proc(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }
void vlDefaultStyleCreatedProc(vlDoc*, vlDoc*, int16_t, vlMemRef, vlStyleInfo*) {}
void vlDefaultStyleDeletedProc(vlDoc*, vlGlobals*, int16_t, vlMemRef, vlStyleInfo*) {}
void vlDefaultStyleSaveProc(vlDoc*, vlStyleInfo*) {}
int32_t vlDefaultSelectNotifyProc(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                  intptr_t) {
    return 0;
}
void vlDefaultDocNotifyProc(void*, uint16_t) {}

// --- Hooks ---------------------------------------------------------------------------

void vlInstallDefaultHooks(vlGlobals* g) {
    // Slots not set in this function stay null from vlStartup's clearing unless the display layer
    // fills them. A record's hook is called through vlCallHook without a null test.
    vlSetHook<vlGhLineState>(g, vlDefaultLineStateProc);
    vlSetHook<vlGhSegmentLimit>(g, vlDefaultSegmentLimitProc);
    vlSetHook<vlGhScrollNotify>(g, vlDefaultScrollNotifyProc);
    vlSetHook<vlGhScrollNotify2>(g, vlDefaultScrollRedrawProc);
    vlSetHook<vlGhOffscreen>(g, vlDefaultOffscreenProc);
    vlSetHook<vlGhTextNotify>(g, vlDefaultTextNotifyProc);
    vlSetHook<vlGhUndoNotify>(g, vlDefaultUndoNotifyProc);
    vlSetHook<vlGhParBounds>(g, vlDefaultParBoundsProc);
    vlSetHook<vlGhTextShift>(g, vlDefaultTextShiftProc);
    vlSetHook<vlGhMouseNotify>(g, vlDefaultMouseNotifyProc);
    vlSetHook<vlGhPageInset>(g, vlDefaultPageInsetProc);
    vlSetHook<vlGhOffscreenNotify>(g, vlDefaultOffscreenNotifyProc);

    vlSetHook<vlShSpare3>(&g->defaultStyle, vlDefaultStyleSpare3Proc);
    vlSetHook<vlShCreated>(&g->defaultStyle, vlDefaultStyleCreatedProc);
    vlSetHook<vlShDeleted>(&g->defaultStyle, vlDefaultStyleDeletedProc);
    vlSetHook<vlShReplaced>(&g->defaultStyle, vlDefaultStyleSpareProc);
    vlSetHook<vlShSave>(&g->defaultStyle, vlDefaultStyleSaveProc);
    vlSetHook<vlShTextCopy>(&g->defaultStyle, vlDefaultStyleTextCopyProc);
    vlSetHook<vlShTextDelete>(&g->defaultStyle, vlDefaultStyleTextDeleteProc);
    vlSetHook<vlShInsertStyle>(&g->defaultStyle, vlDefaultInsertStyleProc);
    vlSetHook<vlShSelectNotify>(&g->defaultStyle, vlDefaultSelectNotifyProc);
    vlSetHook<vlShTextDispose>(&g->defaultStyle, vlDefaultStyleTextDisposeProc);

    vlSetHook<vlPhCreated>(&g->defaultPar, vlDefaultParCreateProc);
    vlSetHook<vlPhDeleted>(&g->defaultPar, vlDefaultParDisposeProc);
    vlSetHook<vlPhReplaced>(&g->defaultPar, vlDefaultParSpareProc);

    // Measuring, drawing, devices and character classes come from the
    // display layer.
    if (g->display && g->display->installHooks) g->display->installHooks(g);
    // Called last, so a notification procedure sees the display layer's hooks already in place.
    // There is no null test, so docHook must be set before this function runs.
    g->docHook(g, 0);
}

// --- Start-up and shut-down ----------------------------------------------------------

int64_t vlDefaultPurgeProc(vlMemGlobals* mem, vlMemRef keep, int64_t bytesNeeded) {
    if (!mem->documentList) return 0;
    int64_t freed = 0;
    int32_t n = vlGetMemoryCount(mem->documentList);
    // Stops once enough is freed, but a document's whole yield counts, so the total can exceed the
    // request: with 1000 bytes needed and documents yielding 600 and 700, the result is 1300. If
    // the list runs out first, the result is less than asked.
    for (int32_t i = 0; i < n && freed < bytesNeeded; ++i) {
        vlDocRef ref;
        vlGetMemoryRecord(mem->documentList, i, &ref);
        // This test spares only the document record itself, so keep is also handed on to
        // vlPurgeDocText.
        if (!ref || ref == keep) continue;
        vlUsing<vlDoc> doc(ref);
        // Both a file reference and a non-zero link are required, because purged text has to be
        // read back from the file.
        if (doc->fileRef && doc->fileLink != 0) freed += vlPurgeDocText(doc.get(), keep);
    }
    return freed;
}

void vlStartup(vlGlobals* g, vlMemGlobals* mem) {
    // Must come before the clearing, which wipes whatever the globals still held.
    vlForgetLiveDocs(g);
    std::memset(static_cast<void*>(g), 0, sizeof *g);
    g->mem = mem;
    // This and the display pointer are needed by vlInstallDefaultHooks, and the clearing has just
    // zeroed both.
    g->docHook = vlDefaultDocNotifyProc;
    g->display = vlGetDisplayServices();
    vlInstallDefaultHooks(g);
    mem->purgeHook = vlDefaultPurgeProc;
    if (g->display && g->display->startup) g->display->startup(g);
    vlWithErrorFrame(
        mem,
        [&] {
            for (vlCharLocSlot& cache : g->charLocs) {
                // The record sizes, 4 and 2 bytes, match the int32 positions and int16 kinds of
                // the slot; both lists start with no records.
                cache.positions = vlNewMemory(mem, 4, 0, 16, 0);
                vlSetMemoryPurge(cache.positions, 224, 0);
                cache.kinds = vlNewMemory(mem, 2, 0, 16, 0);
                vlSetMemoryPurge(cache.kinds, 224, 0);
                // Zero is a valid block begin, so a slot left as cleared would look like a
                // measured first block; -1 marks it empty.
                cache.block = -1;
                cache.ownerEnd = 0;
                cache.useCount = 0;
                cache.lines = nullptr;
            }
        },
        [](uint16_t) {});
    vlBuildStandardHandlers(g);
}

void vlShutdown(vlGlobals* g) {
    vlForgetLiveDocs(g);
    if (g->display && g->display->shutdown) g->display->shutdown(g);
}

// --- Handler lists ----------------------------------------------------------------------

void vlInitFileHandler(vlFileHandler* handler, int16_t key) {
    const vlDisplayServices* ds = vlGetDisplayServices();
    *handler = vlFileHandler{};
    handler->key = key;
    // Bit 0 is set in 3, so records of the key may be written.
    handler->kind = 3;
    // The standard record procedures of the stored-format reader and writer.
    handler->readProc = vlStandardReadHandler;
    handler->writeProc = vlStandardWriteHandler;
    // Without display services the byte procedures are null, while the record procedures above are
    // still set.
    handler->readBytes = ds ? ds->fileRead : nullptr;
    handler->writeBytes = ds ? ds->fileWrite : nullptr;
}

void vlBuildStandardHandlers(vlGlobals* g) {
    // A rebuild empties the existing list rather than replacing it, so references to it remain
    // good.
    if (!g->handlers)
        g->handlers = vlNewMemory(g->mem, sizeof(vlFileHandler), 0, 23, 0);
    else
        vlSetMemoryCount(g->handlers, 0);
    // Records are appended without sorting, so kStandardKeys must stay ascending for
    // vlFindFileHandler to work.
    for (int16_t key : kStandardKeys) {
        auto* h = static_cast<vlFileHandler*>(vlAppendMemory(g->handlers, 1, 0));
        vlInitFileHandler(h, key);
        // Ends the use that the append began; h must not be touched after this.
        vlUnuseMemory(g->handlers);
    }
}

vlFileHandler* vlFindFileHandler(vlMemRef list, int16_t key, uint16_t* position) {
    // A negative key leaves position unwritten, so a caller that needs it must set it beforehand.
    if (key < 0) return nullptr;
    if (!list || vlGetMemoryCount(list) == 0) {
        if (position) *position = 0;
        return nullptr;
    }
    auto* h = static_cast<vlFileHandler*>(vlUseMemory(list));
    int32_t n = vlGetMemoryCount(list);
    int32_t i = 0;
    while (i < n && h[i].key < key) ++i;
    // The scan stops at the first key not below the one sought. In the standard list key 20 stops
    // at index 19, which holds 21: position becomes 19 and the result is null. Inserting there
    // keeps the order.
    if (position) *position = uint16_t(i);
    // The use stays open here because the returned pointer points into the list.
    if (i < n && h[i].key == key) return h + i;
    vlUnuseMemory(list);
    return nullptr;
}

vlMemRef vlMakeHandlerList(vlGlobals* g, const int16_t* keys, uint16_t count) {
    // Null keys means the whole standard list; count is then ignored.
    if (!keys) return vlDuplicateMemory(g->handlers);
    vlMemRef list = vlNewMemory(g->mem, sizeof(vlFileHandler), 0, 4, 0);
    // The new list follows the order of keys, repeats included: keys 4, 3, 5 give records 4 and 5,
    // as 3 has no handler. Pass ascending keys if the list will be searched with
    // vlFindFileHandler, which stops at the first larger key.
    for (uint16_t i = 0; i < count; ++i) {
        vlFileHandler* h = vlFindFileHandler(g->handlers, keys[i], nullptr);
        // Nothing to release here: a failed search has already ended its own use.
        if (!h) continue;
        // Copying the record lets the use of the standard list end before the append, so no
        // pointer into it is held while the new list grows.
        vlFileHandler copy = *h;
        vlUnuseMemory(g->handlers);
        auto* added = static_cast<vlFileHandler*>(vlAppendMemory(list, 1, 0));
        *added = copy;
        vlUnuseMemory(list);
    }
    return list;
}
