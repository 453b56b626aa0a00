/*
 * Creates, copies, configures and disposes of documents, each a memory record whose lists are
 * allocated under one memory ID. vlNewDoc fills the record inside an error catcher and hands a
 * partial one to vlDisposeIncompleteDoc on failure; a finished one enters a process-wide list of
 * live documents. Disposal runs the hooks and services that need the lists while these still
 * exist, then frees what is left under the ID in one call. Drawing and layout go through a table
 * of display services, many of whose entries are optional and tested before the call.
 */
#include "richtext/core/vlDoc.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "richtext/core/vlError.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlServices.h"
#include "richtext/core/vlSubref.h"

namespace {

const vlDisplayServices* services(const vlDoc* doc) { return doc->globals ? doc->globals->display : nullptr; }

vlShape newEmptyShape(vlDoc* doc) {
    const vlDisplayServices* ds = services(doc);
    if (!ds || !ds->newShape) vlRaiseError(doc->globals->mem, vlErrNoMemory, 0);
    return ds->newShape(doc->globals->mem, nullptr);
}

vlShape copyShape(vlDoc* doc, vlShape source) {
    return source ? vlDuplicateMemory(source) : newEmptyShape(doc);
}

void shapeBounds(vlShape shape, vlRect* out) {
    *out = vlRect{};
    // Record 0 of a shape is read as its bounding rectangle; a null or empty shape gives an
    // all-zero one.
    if (shape && vlGetMemoryCount(shape) > 0) vlGetMemoryRecord(shape, 0, out);
}

void setPurge(vlMemRef ref, uint16_t level) {
    if (ref) vlSetMemoryPurge(ref, level, 0);
}

// Tells every style run's style that its text goes (verb 11).
void styleTextDisposed(vlDoc* doc) {
    if (!doc->styleRuns || !doc->styles) return;
    vlUsing<vlStyleRun> runs(doc->styleRuns);
    vlUsing<vlStyleInfo> styles(doc->styles);
    int32_t n = runs.count(), count = styles.count();
    // The last run only marks the end, so n runs describe n - 1 ranges. It can lie past the text,
    // as in a new document with runs at 0 and 2 and a text size of 0, hence the test of begin and
    // the cut of end.
    for (int32_t i = 0; i + 1 < n; ++i) {
        int32_t begin = runs[i].offset, end = runs[i + 1].offset;
        if (begin >= doc->textSize) break;
        if (end > doc->textSize) end = doc->textSize;
        int32_t s = runs[i].index < count ? runs[i].index : 0;
        const vlSelectPair range{begin, end};
        if (auto dispose = vlGetHook<vlShTextDispose>(&styles[s])) dispose(doc, &styles[s], &range, nullptr, 0, 0, 0);
    }
}

// Tells every style and paragraph record that it goes.
void recordsDeleted(vlDoc* doc, int16_t verb) {
    {
        vlUsing<vlStyleInfo> styles(doc->styles);
        for (int32_t i = 0; i < styles.count(); ++i)
            if (auto deleted = vlGetHook<vlShDeleted>(&styles[i]))
                deleted(doc, doc->globals, verb, doc->styles, &styles[i]);
    }
    vlUsing<vlParInfo> pars(doc->pars);
    for (int32_t i = 0; i < pars.count(); ++i)
        if (auto deleted = vlGetHook<vlPhDeleted>(&pars[i])) deleted(doc, verb, doc->pars, &pars[i]);
}

void closeDevice(vlDoc* doc) {
    const vlDisplayServices* ds = services(doc);
    // A null state stack is taken to mean that no device was opened, which lets a document whose
    // building stopped early pass through here.
    if (ds && ds->closeDevice && doc->device.stateStack) ds->closeDevice(doc->globals, &doc->device);
}

void disposeAttached(vlDoc* doc) {
    for (vlDocRef& a : doc->attached) {
        vlDisposeIncompleteDoc(a);
        a = nullptr;
    }
}

void removeFromDocumentList(vlDoc* doc) {
    vlMemGlobals* mem = doc->globals->mem;
    if (!mem->documentList) return;
    int32_t n = vlGetMemoryCount(mem->documentList);
    for (int32_t i = 0; i < n; ++i) {
        vlDocRef ref;
        vlGetMemoryRecord(mem->documentList, i, &ref);
        if (ref == doc->self) {
            vlDeleteMemory(mem->documentList, i, 1);
            doc->fileLink = 0;
            return;
        }
    }
}

// The information's byte strings are owned by the document: strings that are
// not already the document's own are copied under its memory ID, and the ones
// they replace are freed.
void ownInfoStrings(vlDoc* doc, vlDocInfo* info, const vlDocInfo* old) {
    vlMemRef* fields[7];
    const vlMemRef* previous[7];
    for (int i = 0; i < 6; ++i) {
        fields[i] = &info->reserved228[i];
        previous[i] = &old->reserved228[i];
    }
    fields[6] = &info->reserved256;
    previous[6] = &old->reserved256;
    // Every copy is made before anything is freed: a copy that fails leaves
    // the old record whole (and frees the copies made so far).
    bool changed[7] = {};
    vlMemRef copies[7] = {};
    try {
        for (int i = 0; i < 7; ++i) {
            // References are compared, not contents: the same reference is kept, a different one
            // is copied, and null in place of an old string only frees the old one. The copies
            // carry the document's ID, so disposal by ID reaches them.
            changed[i] = *fields[i] != *previous[i];
            if (changed[i] && *fields[i]) copies[i] = vlDuplicateMemoryId(*fields[i], doc->memoryId);
        }
    } catch (...) {
        for (vlMemRef c : copies)
            if (c) vlDisposeMemory(c);
        throw;
    }
    for (int i = 0; i < 7; ++i) {
        if (!changed[i]) continue;
        if (*previous[i]) vlDisposeMemory(*previous[i]);
        *fields[i] = copies[i];
    }
}

}  // namespace

// --- Making -------------------------------------------------------------------------

static void buildDoc(vlGlobals* g, vlDocRef ref, vlHandle window, vlShape visible, vlShape page,
                     vlShape exclusion, uint32_t attributes) {
    vlMemGlobals* mem = g->mem;
    const vlDisplayServices* ds = g->display;
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    // The memory ID and globals are set before anything that can fail, because
    // vlDisposeIncompleteDoc reads both to clean up a partial record.
    doc->memoryId = mem->currentMemoryId;
    doc->globals = g;
    doc->version = vlDocVersion;
    doc->formatWord = vlDocFormatWord;
    doc->self = ref;
    doc->deviceSelf = ref;
    // The caller's shared-device bit is ignored and set below only when the shared device is
    // really taken, because disposal leaves a device open when it finds the bit. vlDuplicateDoc,
    // for one, passes on its source's attributes with the bit possibly set.
    doc->attributes = attributes & ~uint32_t(vlAttrSharedDevice);
    if (attributes & vlAttrPageLayout) doc->attributes |= vlAttrPageLayout1 | vlAttrPageLayout2;
    doc->cachedOffsets[0] = doc->cachedOffsets[1] = -1;
    doc->forcedBreak = -1;
    doc->scrollMaskH = doc->scrollMaskV = -1;
    doc->textDirection = ds && ds->systemTextDirection ? ds->systemTextDirection() : 1;
    doc->background = g->background;
    // The document gets a hook table of its own, so later changes to the globals' table do not
    // alter it.
    std::memcpy(doc->hooks, g->hooks, sizeof doc->hooks);
    doc->insertStyle = 0;

    // Device.
    if (!ds || !ds->openDevice) vlRaiseError(mem, vlErrNoMemory, 0);
    if (window == vlFocusWindow) {
        ds->openFocusDevice(g, &doc->device);
    } else if (window == vlSharedDeviceWindow) {
        doc->device = g->sharedDevice;
        doc->attributes |= vlAttrSharedDevice;
    } else {
        ds->openDevice(g, window, nullptr, &doc->device);
    }
    doc->resolution = doc->device.resolution;

    if (ds->initDocScaling) ds->initDocScaling(doc);
    doc->selection = vlNewMemory(mem, sizeof(vlSelectPoint), 2, 4, 1);

    doc->visible = copyShape(doc, visible);
    doc->page = copyShape(doc, page);
    doc->exclusion = copyShape(doc, exclusion);
    vlRect bounds;
    shapeBounds(doc->visible, &bounds);
    doc->visibleOrigin = vlPoint{bounds.top, bounds.left};

    doc->blocks = vlNewMemory(mem, sizeof(vlTextBlock), 1, 1, 1);
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        ds->initTextBlock(doc, 0, nullptr, &blocks[0], 0);
    }
    doc->currentBlocks = doc->blocks;
    doc->scratch[0] = newEmptyShape(doc);
    doc->scratch[1] = newEmptyShape(doc);

    doc->styles = vlNewMemory(mem, sizeof(vlStyleInfo), 1, 1, 1);
    doc->pars = vlNewMemory(mem, sizeof(vlParInfo), 1, 1, 1);
    doc->fonts = vlNewMemory(mem, sizeof(vlFontInfo), 1, 1, 1);
    doc->styleRuns = vlNewMemory(mem, sizeof(vlStyleRun), 2, 4, 1);
    doc->parRuns = vlNewMemory(mem, sizeof(vlStyleRun), 2, 4, 1);
    doc->anchors = vlNewMemory(mem, sizeof(vlAnchor), 0, 2, 1);
    doc->typingBuffer = vlNewMemory(mem, 1, 0, 16, 0);
    doc->pageValues = vlNewMemory(mem, 4, 0, 4, 0);
    doc->exclusionValues = vlNewMemory(mem, 4, 0, 4, 0);
    doc->exportBuffer = vlNewMemory(mem, 1, 0, 24, 0);
    doc->namedStyles = vlNewMemory(mem, sizeof(vlNamedStyle), 0, 2, 1);
    doc->sourceLinks = vlNewMemory(mem, sizeof(vlLinkInfo), 1, 2, 1);
    doc->targetLinks = vlNewMemory(mem, sizeof(vlLinkInfo), 1, 2, 1);
    doc->subrefFrames = vlNewMemory(mem, sizeof(vlSubref), 0, 4, 0);

    // Record 0 of each list from the globals' defaults.
    {
        vlUsing<vlFontInfo> fonts(doc->fonts);
        // The font is prepared first because the style's init hook takes it. Each record is filled
        // from its default before its hooks run, since the style and paragraph hooks are looked up
        // through the record itself.
        fonts[0] = g->defaultFont;
        vlCallHook<vlGhFontInit>(doc, &fonts[0]);
        vlUsing<vlStyleInfo> styles(doc->styles);
        styles[0] = g->defaultStyle;
        vlCallHook<vlShInit>(&styles[0], doc, &styles[0], &fonts[0]);
        vlCallHook<vlShCreated>(&styles[0], nullptr, doc, 14, doc->styles, &styles[0]);
        styles[0].usage = 2;
    }
    {
        vlUsing<vlParInfo> pars(doc->pars);
        pars[0] = g->defaultPar;
        vlCallHook<vlPhCreated>(&pars[0], nullptr, doc, 14, doc->pars, &pars[0]);
        pars[0].usage = 2;
    }
    for (vlMemRef runsRef : {doc->styleRuns, doc->parRuns}) {
        vlUsing<vlStyleRun> runs(runsRef);
        // One run starts at offset 0 and a closing one stands at 2, beyond the empty text, so even
        // offset 0 of an empty document lies inside a run.
        runs[0] = vlStyleRun{0, 0, 0};
        runs[1] = vlStyleRun{2, 0, 0};
    }
    for (vlMemRef linksRef : {doc->sourceLinks, doc->targetLinks}) {
        vlUsing<vlLinkInfo> links(linksRef);
        links[0].begin = links[0].end = 2;
    }

    if (ds->cachePageBounds) ds->cachePageBounds(doc);
    setPurge(doc->visible, 255);
    setPurge(doc->selection, 255);
    setPurge(doc->scratch[0], 255);
    setPurge(doc->blocks, 255);
    setPurge(ref, 255);
    setPurge(doc->styleRuns, 160);
    setPurge(doc->parRuns, 160);

    doc->info.pageFlags = vlPageNoClip;
    doc->info.reserved22 = 1;
}

namespace {

struct LiveDoc {
    vlDocRef ref;
    vlGlobals* globals;
};

// One list serves all globals in the process, so each entry carries its globals and the queries
// filter by them.
std::vector<LiveDoc>& liveDocs() {
    static std::vector<LiveDoc> docs;
    return docs;
}

void forgetLiveDoc(vlDocRef ref) {
    std::vector<LiveDoc>& docs = liveDocs();
    std::erase_if(docs, [&](const LiveDoc& d) { return d.ref == ref; });
}

}  // namespace

int32_t vlLiveDocCount(const vlGlobals* g) {
    return static_cast<int32_t>(std::count_if(liveDocs().begin(), liveDocs().end(),
                                              [&](const LiveDoc& d) { return d.globals == g; }));
}

vlDocRef vlLiveDoc(const vlGlobals* g, int32_t index) {
    // The index counts down only on entries of these globals: with entries of g, h and g, index 1
    // yields the third. An index past the end returns null, and disposing of a document moves the
    // later ones down by one.
    for (const LiveDoc& d : liveDocs())
        if (d.globals == g && index-- == 0) return d.ref;
    return nullptr;
}

void vlForgetLiveDocs(const vlGlobals* g) {
    std::erase_if(liveDocs(), [&](const LiveDoc& d) { return d.globals == g; });
}

void vlRememberLiveDoc(vlGlobals* g, vlDocRef ref) { liveDocs().push_back({ref, g}); }

vlDocRef vlNewDoc(vlGlobals* g, vlHandle window, vlShape visible, vlShape page, vlShape exclusion,
                  uint32_t attributes) {
    vlMemGlobals* mem = g->mem;
    vlDocRef ref = nullptr;
    uint16_t code = vlCatchErrors(mem, [&] {
        // The new ID is current while the record and its lists are allocated, which ties them
        // together for vlDisposeIdMemory.
        mem->currentMemoryId = ++mem->lastMemoryId;
        ref = vlNewMemory(mem, sizeof(vlDoc), 1, 0, 1);
        buildDoc(g, ref, window, visible, page, exclusion, attributes);
    });
    // Later allocations must not carry the document's ID.
    mem->currentMemoryId = ++mem->lastMemoryId;
    if (code != 0) {
        // Cleaning up runs hooks and memory calls that may overwrite the error, so it is saved and
        // put back for the caller, who gets null. If the record itself could not be allocated, ref
        // is still null, which the disposal accepts.
        uint16_t lastError = mem->lastError;
        intptr_t value = mem->errorValue;
        vlDisposeIncompleteDoc(ref);
        mem->lastError = lastError;
        mem->errorValue = value;
        return nullptr;
    }
    liveDocs().push_back({ref, g});
    g->docHook(ref, 1);
    return ref;
}

vlDocRef vlNewDefaultDoc(vlGlobals* g) { return vlNewDoc(g, vlSharedDeviceWindow, nullptr, nullptr, nullptr, 0); }

vlDocRef vlDuplicateDoc(vlDocRef sourceRef) {
    vlUsing<vlDoc> source(sourceRef);
    vlGlobals* g = source->globals;
    // The copy takes over shapes, attributes, information and document flags, but starts with
    // empty text and on the shared device.
    vlDocRef ref = vlNewDoc(g, vlSharedDeviceWindow, source->visible, source->page, source->exclusion,
                            source->attributes);
    if (!ref) vlRaiseError(g->mem, g->mem->lastError ? g->mem->lastError : uint16_t(vlErrNoMemory),
                           g->mem->errorValue);
    vlUsing<vlDoc> doc(ref);
    vlDocInfo info = source->info;
    // Compared with an all-null record, each string that is set counts as changed, so the new
    // document gets its own copy instead of sharing the source's.
    vlDocInfo none{};
    ownInfoStrings(doc.get(), &info, &none);
    doc->info = info;
    doc->docFlags = source->docFlags;
    return ref;
}

// --- Disposing ------------------------------------------------------------------------

void vlDisposeDoc(vlDocRef ref) {
    if (!ref) return;
    forgetLiveDoc(ref);
    vlDoc* doc = static_cast<vlDoc*>(vlUseMemory(ref));
    vlGlobals* g = doc->globals;
    // The hook gets 2 while the record and its lists are still intact; the steps below start
    // taking them apart.
    g->docHook(ref, 2);
    vlLeaveAllSubrefs(doc);
    removeFromDocumentList(doc);
    disposeAttached(doc);
    // Styles hear that their text goes before the records themselves are reported deleted, and
    // both happen while the lists are still allocated.
    styleTextDisposed(doc);
    if (g->display && g->display->disposeFloatingObjects) g->display->disposeFloatingObjects(doc);
    // Mask 1 of stateFlags suppresses the notices to the style and paragraph records; mask 2,
    // tested further down, leaves the device open.
    if (!(doc->stateFlags & 1)) recordsDeleted(doc, 11);
    if (doc->companion) {
        vlDisposeDoc(doc->companion);
        doc->companion = nullptr;
    }
    if (doc->markedRanges) {
        vlForceDisposeMemory(doc->markedRanges);
        doc->markedRanges = nullptr;
    }
    if (doc->spare) {
        vlForceDisposeMemory(doc->spare);
        doc->spare = nullptr;
    }
    if (!(doc->attributes & vlAttrSharedDevice) && !(doc->stateFlags & 2)) closeDevice(doc);
    // Nested texts have memory IDs of their own.
    vlDisposeBlockSubrefs(g->mem, doc->blocks);
    // The ID is copied out because doc must not be read after the release: the last call frees the
    // document record along with its lists.
    int32_t id = doc->memoryId;
    vlMemGlobals* mem = g->mem;
    vlUnuseMemory(ref);
    vlDisposeIdMemory(mem, id);
}

void vlDisposeIncompleteDoc(vlDocRef ref) {
    if (!ref) return;
    forgetLiveDoc(ref);
    vlDoc* doc = static_cast<vlDoc*>(vlUseMemory(ref));
    // Taken from the reference, as doc->globals may still be null. In that case the hooks and
    // notices are skipped and only the memory is freed.
    vlMemGlobals* mem = vlGetMemoryGlobals(ref);
    // A zero memoryId means that buildDoc did not get as far as setting it; the ID the record was
    // allocated under is the same one.
    int32_t id = doc->memoryId ? doc->memoryId : vlGetMemoryId(ref);
    if (doc->globals) {
        // On the failure path of vlNewDoc the hook gets 2 for a document it never got 1 for, so it
        // can't assume the pair.
        doc->globals->docHook(ref, 2);
        // The steps test the lists they need, because building can stop between two allocations.
        // This relies on fields not yet filled being null.
        if (doc->subrefFrames) vlLeaveAllSubrefs(doc);
        disposeAttached(doc);
        if (doc->blocks) styleTextDisposed(doc);
        if (doc->styles && doc->pars && doc->styleRuns && doc->parRuns) recordsDeleted(doc, 11);
        if (doc->companion) {
            vlDisposeIncompleteDoc(doc->companion);
            doc->companion = nullptr;
        }
        if (doc->markedRanges) {
            vlForceDisposeMemory(doc->markedRanges);
            doc->markedRanges = nullptr;
        }
        if (!(doc->attributes & vlAttrSharedDevice)) closeDevice(doc);
        if (doc->blocks) vlDisposeBlockSubrefs(mem, doc->blocks);
    }
    vlUnuseMemory(ref);
    vlDisposeIdMemory(mem, id);
}

// --- Attributes and information ----------------------------------------------------------

int32_t vlGetTextSize(vlDocRef ref) {
    vlUsing<vlDoc> doc(ref);
    return doc->textSize;
}

uint32_t vlGetDocAttributes(vlDocRef ref) {
    vlUsing<vlDoc> doc(ref);
    return doc->attributes;
}

int32_t vlSetDocAttributes(vlDocRef ref, uint32_t flags) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    // Expanded as in buildDoc and before the comparison, so passing the page-layout bit over an
    // already expanded value returns 0. The flags replace the whole word; to change a single bit,
    // start from vlGetDocAttributes.
    if (flags & vlAttrPageLayout) flags |= vlAttrPageLayout1 | vlAttrPageLayout2;
    uint32_t old = doc->attributes;
    if (flags == old) return 0;
    doc->attributes = flags;
    if (flags & vlAttrResetScroll) {
        doc->scroll = vlPoint{0, 0};
        doc->heldScroll = vlPoint{0, 0};
    }
    const vlDisplayServices* ds = services(doc);
    // Only bits that differ lead to a new layout, whereas the selection snap below runs whenever
    // the new flags have vlAttrSkipHidden, even if it was set before.
    uint32_t changed = old ^ flags;
    if (changed & (vlAttrPageLayout1 | vlAttrSkipHidden)) {
        if (ds && ds->invalidateText) ds->invalidateText(doc);
        ++doc->changeCount;
        if ((changed & vlAttrSkipHidden) && ds && ds->flushCharLocs) ds->flushCharLocs(doc);
    }
    if (flags & vlAttrSkipHidden) {
        if (ds && ds->snapHiddenSelection) ds->snapHiddenSelection(doc);
        if (doc->selectCount == 0) vlUpdateInsertStyle(doc);
    }
    return 1;
}

void vlGetDocInfo(vlDocRef ref, vlDocInfo* out) {
    // The strings in the copied record are still the document's own references, and vlSetDocInfo
    // frees them when it replaces them, so they must not be kept beyond that.
    vlUsing<vlDoc> doc(ref);
    *out = doc->info;
}

static bool samePageFields(const vlDocInfo& a, const vlDocInfo& b) {
    return a.pageFlags == b.pageFlags && a.repeatGap.v == b.repeatGap.v && a.repeatGap.h == b.repeatGap.h &&
           a.reserved28 == b.reserved28 && a.reserved30 == b.reserved30;
}

void vlSetDocInfo(vlDocRef ref, const vlDocInfo* info, uint16_t invalidate, vlDrawMode drawMode) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    vlDocInfo record = *info;
    // Applied before the comparison, so that a caller who merely leaves the bit out is not seen as
    // changing the page fields.
    if (!(record.pageFlags & vlPageNoForce40)) record.pageFlags |= vlPageNoClip;
    bool pagesChanged = !samePageFields(record, doc->info);
    const vlDisplayServices* ds = services(doc);
    if (pagesChanged) doc->attributes |= vlAttrMeasurePages;
    if (invalidate && ds && ds->invalidateText) ds->invalidateText(doc);
    // Must come before the assignment: it compares with and frees the old strings still held in
    // doc->info, and leaves in record the references the document owns. If a copy fails, doc->info
    // is untouched.
    ownInfoStrings(doc, &record, &doc->info);
    doc->info = record;
    if (drawMode != vlDrawNone && ds && ds->redrawText) ds->redrawText(doc, vlFullRedrawMode(drawMode));
}

int32_t vlGetChangeCount(vlDocRef ref) {
    vlUsing<vlDoc> doc(ref);
    return doc->changeCount;
}

void vlSetChangeCount(vlDocRef ref, int32_t count) {
    vlUsing<vlDoc> doc(ref);
    doc->changeCount = count;
}

vlGlobals* vlGetDocGlobals(vlDocRef ref) {
    vlUsing<vlDoc> doc(ref);
    return doc->globals;
}

int32_t vlGetDocHeight(vlDocRef ref, uint16_t recompute) {
    vlUsing<vlDoc> doc(ref);
    vlMainTextScope main(doc.get());
    const vlDisplayServices* ds = services(doc.get());
    if (recompute && ds && ds->updateDocBounds) ds->updateDocBounds(doc.get());
    return doc->bounds.bottom - doc->bounds.top;
}

void vlWalkVisiblePages(vlDocRef ref, vlShape shape) {
    vlUsing<vlDoc> doc(ref);
    const vlDisplayServices* ds = services(doc.get());
    if (ds && ds->walkPages) ds->walkPages(doc.get(), shape ? shape : doc->visible, vlDrawPagesOnly);
}

int64_t vlPurgeDocText(vlDoc* doc, vlMemRef keep) {
    vlRect visible;
    shapeBounds(doc->visible, &visible);
    // The block bounds are compared with this rectangle, so it is scaled and then shifted by the
    // scroll and the device origin first.
    vlScaleRect(&doc->device.scale, nullptr, &visible);
    const vlPoint scroll = vlDrawScroll(doc);
    vlOffsetRect(&visible, scroll.h + doc->device.originH, scroll.v + doc->device.originV);
    vlInsetRect(&visible, 32, 32);
    int64_t freed = 0;
    vlUsing<vlTextBlock> blocks(doc->blocks);
    for (int32_t i = 0; i < blocks.count(); ++i) {
        vlTextBlock& b = blocks[i];
        if (!b.text || b.text == keep || vlGetMemoryUseCount(b.text) != 0) continue;
        if (vlGetMemoryPurge(b.text) & vlPurgedFlag) continue;
        // Changed text stays, because loading the block again would not bring the edit back, and
        // text being built is not finished yet.
        if (b.textFlags & (vlTextBuilding | vlTextChanged)) continue;
        // Bounds protect a block only when it awaits neither a rebuild nor a move; otherwise they
        // may be out of date, and the text goes even if they meet the visible area.
        if (!(b.flags & (vlBlockRebuild | vlBlockNeedsMove)) && vlSectRect(&b.bounds, &visible, nullptr)) continue;
        freed += vlGetMemoryByteSize(b.text);
        vlDisposeMemory(b.text);
        // Null marks the text as not loaded, so vlLoadBlock has to run before the bytes are read
        // again. The block's line records stay.
        b.text = nullptr;
    }
    return freed;
}
