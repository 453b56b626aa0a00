/*
 * Writes a document to a byte stream as a series of records, each a small header followed by
 * packed data. vlWriteDoc builds a handler list from the requested keys and lets each entry's
 * write procedure fill one shared memory block, which vlWriteRecord then sends to the output.
 * vlStandardWriteHandler is the built-in procedure: it opens a packer and packKey picks the code
 * for the key, whose result becomes the auxiliary value in the header, often an item count. Nested
 * texts are packed recursively inside the block record. vlWriteDocEnd writes the closing record in
 * a separate call, at the position the caller passes on.
 */
#include "richtext/core/vlStoredWriter.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlServices.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredRecords.h"
#include "richtext/core/vlSubref.h"

namespace {

// The handler list of the document being written: vlWriteRecord asks it
// whether a key may be written.
vlMemRef gWritingList = nullptr;

// Installs a handler list for one scope and puts the previous one back on exit, so a document
// written while another is being written leaves the outer list in force afterwards.
class CurrentList {
public:
    explicit CurrentList(vlMemRef list) : previous_(gWritingList) { gWritingList = list; }
    ~CurrentList() { gWritingList = previous_; }
    CurrentList(const CurrentList&) = delete;
    CurrentList& operator=(const CurrentList&) = delete;

private:
    vlMemRef previous_;
};

// A record being packed; its use of the output ends also when packing raises.
class Packing {
public:
    explicit Packing(vlMemRef out) { vlBeginPack(&state, out); }
    ~Packing() {
        if (!ended_) vlAbandonPack(&state);
    }
    Packing(const Packing&) = delete;
    Packing& operator=(const Packing&) = delete;
    // The flag is set before vlEndPack runs, so if that call raises, the destructor does not
    // abandon the same state as well.
    int32_t end() {
        ended_ = true;
        return vlEndPack(&state);
    }
    // The vlFieldPacker keeps a pointer to this state, so the Packing object must outlive it.
    vlPackState state;

private:
    bool ended_ = false;
};

// A null list counts as 0 bytes, so callers can add up sizes without checking first.
int32_t byteSize(vlMemRef ref) {
    return ref != nullptr ? vlGetMemoryByteSize(ref) : 0;
}

// Declared early because nested texts recurse: a record writes the nested texts of its own blocks,
// which are again made of such records.
int32_t vlWriteLinks(vlMemRef list, vlFieldPacker& io);
void vlWriteSubrefs(vlDoc* doc, vlFieldPacker& io, const std::vector<vlMemRef>& subrefs);

// The nested texts of the blocks, one per mark up to the last that has one
// (null for a mark without).
std::vector<vlMemRef> nestedTextsOf(vlMemRef blocks, int32_t first, int32_t last) {
    // With places null, A, null the result is null, A: the leading gap is kept because it fixes
    // the position of A, while the trailing one carries nothing.
    std::vector<vlMemRef> out;
    {
        vlUsing<vlTextBlock> list(blocks);
        for (int32_t i = first; i <= last && i < list.count(); ++i) {
            std::vector<vlMemRef> places = vlSubrefPlaces(&list[i]);
            out.insert(out.end(), places.begin(), places.end());
        }
    }
    while (!out.empty() && out.back() == nullptr) out.pop_back();
    return out;
}

// One record of a nested text: its fields, runs, selection, links and its
// text as one block group (all its blocks' text and nested texts).
void writeSubrefRecord(vlDoc* doc, vlFieldPacker& io, vlSubref& rec) {
    vlSubrefFields(io, rec);
    // There is no record header inside a nested text to carry counts, so each list is preceded by
    // its own. A null list is stored as count 0.
    for (vlMemRef runs : {rec.styleRuns, rec.parRuns}) {
        vlPackNumber(io.s, vlSize32, runs != nullptr ? vlGetMemoryCount(runs) : 0);
        vlPackRuns(io.s, runs, nullptr);
    }
    {
        vlUsing<vlSelectPoint> points(rec.selection);
        // A selectCount of 0 still means one point, otherwise each selection has two. With
        // selectCount 3 and a list of 4 points, min(6, 4) stores 4, so the loop stays inside the
        // list.
        int32_t n = std::min<int32_t>(rec.selectCount == 0 ? 1 : rec.selectCount * 2, points.count());
        vlPackNumber(io.s, vlSize32, n);
        for (int32_t i = 0; i < n; ++i) {
            io.n32(points[i].offset);
            io.n32(points[i].caretH);
        }
    }
    // The count must come before the links, and vlWriteLinks returns it only after packing them,
    // so it is taken from the list here.
    vlPackNumber(io.s, vlSize32, rec.sourceLinks != nullptr ? vlGetMemoryCount(rec.sourceLinks) : 0);
    vlWriteLinks(rec.sourceLinks, io);
    vlPackNumber(io.s, vlSize32, rec.targetLinks != nullptr ? vlGetMemoryCount(rec.targetLinks) : 0);
    vlWriteLinks(rec.targetLinks, io);
    int32_t blockCount = vlGetMemoryCount(rec.blocks);
    // The first block serves as the template for the group, so the nested text needs at least one
    // block. Its range is widened to the whole text, and the rebuild flag goes with it because the
    // original division into blocks is not stored.
    vlTextBlock group;
    vlGetMemoryRecord(rec.blocks, 0, &group);
    group.begin = 0;
    group.end = rec.textSize;
    vlBlockFields(io, group, vlBlockStoredRebuild);
    // Block texts are joined in list order, and blocks without text add nothing. No length is
    // packed before the bytes; the group above carries rec.textSize as its end.
    std::vector<uint8_t> text;
    {
        vlUsing<vlTextBlock> blocks(rec.blocks);
        for (int32_t i = 0; i < blocks.count(); ++i) {
            if (blocks[i].text == nullptr) continue;
            vlUsing<uint8_t> bytes(blocks[i].text);
            text.insert(text.end(), bytes.get(), bytes.get() + bytes.count());
        }
    }
    vlPackBytes(io.s, text.data(), static_cast<int32_t>(text.size()));
    // The nested texts of all blocks follow as one flat sequence, in the same block order as the
    // joined text. This call is where the recursion goes one level deeper.
    vlWriteSubrefs(doc, io, nestedTextsOf(rec.blocks, 0, blockCount - 1));
}

void writeOneNestedText(vlDoc* doc, vlFieldPacker& io, vlMemRef subref) {
    int32_t records = vlGetMemoryCount(subref);
    vlPackNumber(io.s, vlSize32, records);
    for (int32_t r = 0; r < records; ++r) {
        vlSubref rec;
        vlGetMemoryRecord(subref, r, &rec);
        writeSubrefRecord(doc, io, rec);
    }
}

void vlWriteSubrefs(vlDoc* doc, vlFieldPacker& io, const std::vector<vlMemRef>& subrefs) {
    // The count includes null entries, since each of them is written below as an empty nested
    // text.
    vlPackNumber(io.s, vlSize32, static_cast<int32_t>(subrefs.size()));
    for (vlMemRef subref : subrefs) {
        if (subref != nullptr) {
            writeOneNestedText(doc, io, subref);
            continue;
        }
        // A mark without a nested text before marks with one: the stored
        // form pairs marks and nested texts by their order, so it keeps the
        // place with an empty nested text.
        vlMemRef empty = vlNewSubref(doc, nullptr);
        // The temporary nested text belongs to this function. The error branch disposes of it when
        // packing raises, and the line after the frame does so on normal return.
        vlWithErrorFrame(
            doc->globals->mem, [&] { writeOneNestedText(doc, io, empty); },
            [&](uint16_t) { vlDisposeSubref(doc->globals->mem, empty); });
        vlDisposeSubref(doc->globals->mem, empty);
    }
}

// Each block's fields are followed directly by the nested texts of that block alone, so the two
// stay paired. The returned block count goes into the record header.
int32_t writeBlocks(vlDoc* doc, vlFieldPacker& io) {
    // vlWriteDoc sets this attribute for the duration of a write that has no line records; each
    // block is then stored with the rebuild flag.
    uint16_t extra = (doc->attributes & vlAttrRelayoutBlocks) != 0 ? vlBlockStoredRebuild : 0;
    int32_t n = vlGetMemoryCount(doc->blocks);
    for (int32_t i = 0; i < n; ++i) {
        vlTextBlock block;
        vlGetMemoryRecord(doc->blocks, i, &block);
        vlBlockFields(io, block, extra);
        vlWriteSubrefs(doc, io, nestedTextsOf(doc->blocks, i, i));
    }
    return n;
}

// Finds the block by its start offset, which vlWriteDoc passes in as the auxiliary value. If no
// block starts there, or its text is null or empty, nothing is packed.
void writeBlockText(vlDoc* doc, vlFieldPacker& io, int32_t begin) {
    vlUsing<vlTextBlock> blocks(doc->blocks);
    for (int32_t i = 0; i < blocks.count(); ++i) {
        if (blocks[i].begin != begin) continue;
        vlMemRef text = blocks[i].text;
        if (text == nullptr || vlGetMemoryCount(text) == 0) return;
        vlPackBytes(io.s, vlUseMemory(text), vlGetMemoryByteSize(text));
        vlUnuseMemory(text);
        return;
    }
}

// Puts the insertion style ahead of the table. The result counts stored styles, not table entries:
// with 5 entries of which 2 are flagged as not stored, it is 3.
int32_t writeStyles(vlDoc* doc, vlFieldPacker& io) {
    vlPackNumber(io.s, vlSize16, doc->insertStyle);
    int32_t stored = 0;
    vlUsing<vlStyleInfo> styles(doc->styles);
    for (int32_t i = 0; i < styles.count(); ++i) {
        if ((styles[i].classFlags & vlClassNotStored) != 0) continue;
        // The save hook and the replacement of embedRef work on a copy, so the live style keeps
        // its object reference.
        vlStyleInfo copy = styles[i];
        vlCallHook<vlShSave>(&copy, doc, &copy);
        // The object is stored by its position in the stored list of objects.
        const vlDisplayServices* ds = doc->globals->display;
        // Position 0 is stored when the style has no object or the display services cannot give a
        // position.
        int32_t position = 0;
        if (copy.embedRef != nullptr && ds != nullptr && ds->objectPosition != nullptr)
            position = ds->objectPosition(doc, static_cast<vlMemRef>(copy.embedRef));
        copy.embedRef = reinterpret_cast<void*>(intptr_t(position));
        vlStyleFields(io, copy);
        ++stored;
    }
    return stored;
}

// Packs the paragraph formats whose keepOptions lack bit 0x200 and returns how many were packed,
// so the header count matches the data even when entries are skipped.
int32_t writePars(vlDoc* doc, vlFieldPacker& io) {
    int32_t stored = 0;
    int32_t gridBorder = 0;
    vlUsing<vlParInfo> pars(doc->pars);
    for (int32_t i = 0; i < pars.count(); ++i) {
        vlParInfo& p = pars[i];
        if ((p.keepOptions & 0x200) != 0) continue;
        vlParFieldsBeforeItems(io, p);
        // The clamped count is both stored and used for the loop, so they agree and items is not
        // read past its end. An itemCount of -1 stores 0 and no items.
        int16_t items = static_cast<int16_t>(std::clamp<int32_t>(p.itemCount, 0, vlParItemCount));
        io.n16(items);
        for (int32_t k = 0; k < items; ++k) vlParItemFields(io, p.items[k]);
        vlParFieldsAfterItems(io, p, gridBorder);
        ++stored;
    }
    return stored;
}

int32_t writeFonts(vlDoc* doc, vlFieldPacker& io) {
    int32_t stored = 0;
    vlUsing<vlFontInfo> fonts(doc->fonts);
    for (int32_t i = 0; i < fonts.count(); ++i) {
        vlFontInfo& f = fonts[i];
        if ((f.flags & vlFontNotStored) != 0) continue;
        // The callback stores the name as a fixed field of vlStoredNameBytes, whatever the length
        // of the name in it.
        vlFontFields(io, f, [&](char* name) { io.buffer(name, vlStoredNameBytes); });
        ++stored;
    }
    return stored;
}

// Uses the same rule as nested texts: one point for a selectCount of 0, otherwise two per
// selection, limited to the points present. Here the count is returned for the header instead of
// being packed.
int32_t writeSelection(vlDoc* doc, vlFieldPacker& io) {
    vlUsing<vlSelectPoint> points(doc->selection);
    int32_t n = std::min<int32_t>(doc->selectCount == 0 ? 1 : doc->selectCount * 2, points.count());
    for (int32_t i = 0; i < n; ++i) vlSelectPointFields(io, points[i]);
    return n;
}

// Runs writeOne on each item in list order and returns the item count for the header. A null list
// gives 0. The callback receives the list's own item, not a copy, so a change made there would
// alter the document.
template <typename T, typename WriteOne>
int32_t writeList(vlMemRef list, WriteOne writeOne) {
    if (list == nullptr) return 0;
    vlUsing<T> items(list);
    for (int32_t i = 0; i < items.count(); ++i) writeOne(items[i]);
    return items.count();
}

// Packs the fixed fields, then the strings in index order, then the tail. Null or empty strings
// are skipped, and no length is packed next to a string here.
void writeDocInfo(vlDoc* doc, vlFieldPacker& io) {
    vlDocInfo& info = doc->info;
    vlDocInfoFields(io, info);
    for (int i = 0; i < vlDocInfoStringCount; ++i) {
        vlMemRef text = *vlDocInfoString(info, i);
        if (text == nullptr || vlGetMemoryByteSize(text) == 0) continue;
        vlPackBytes(io.s, vlUseMemory(text), vlGetMemoryByteSize(text));
        vlUnuseMemory(text);
    }
    vlDocInfoTail(io, info);
}

void writeCharSettings(vlGlobals* g, vlFieldPacker& io) {
    // The codes are copied into an array so they can be packed one by one. The assertions stop the
    // build if either structure changes size, which would otherwise shift the stored layout.
    uint16_t codes[vlCharSettingCodes];
    static_assert(sizeof codes == sizeof g->codes);
    std::memcpy(codes, &g->codes, sizeof codes);
    for (uint16_t& c : codes) io.n16(c);
    static_assert(sizeof g->specials == vlCharSettingSpecialBytes);
    io.buffer(g->specials, vlCharSettingSpecialBytes);
    vlColor background = g->background;
    vlColor reference = g->referenceWhite;
    io.color(background);
    io.color(reference);
}

// The long text takes precedence over the inline one. The length runs to the first zero byte, or
// covers the whole storage if there is none: 10 bytes with a zero at index 4 give 4.
int32_t linkTextLength(const vlLinkInfo& l) {
    if (l.longText != nullptr) {
        int32_t n = vlGetMemoryByteSize(l.longText);
        const void* bytes = vlUseMemory(l.longText);
        const void* zero = std::memchr(bytes, 0, static_cast<size_t>(n));
        vlUnuseMemory(l.longText);
        return zero != nullptr ? static_cast<int32_t>(static_cast<const char*>(zero) - static_cast<const char*>(bytes))
                               : n;
    }
    return static_cast<int32_t>(strnlen(l.text, sizeof l.text));
}

// The length is packed even when it is 0, so a link without text still has a complete entry. The
// bytes follow without their terminating zero.
int32_t vlWriteLinks(vlMemRef list, vlFieldPacker& io) {
    return writeList<vlLinkInfo>(list, [&](vlLinkInfo& l) {
        vlLinkFields(io, l);
        int32_t length = linkTextLength(l);
        io.n32(length);
        if (length == 0) return;
        if (l.longText != nullptr) {
            vlPackBytes(io.s, vlUseMemory(l.longText), length);
            vlUnuseMemory(l.longText);
        } else {
            vlPackBytes(io.s, l.text, length);
        }
    });
}

// Packs the key's record; returns the auxiliary value of its header.
int32_t packKey(vlDoc* doc, int16_t key, vlFieldPacker& io, int32_t aux, int32_t* size) {
    // On entry aux holds what the caller passed, such as a block's start offset, and keys with
    // nothing better to report return it unchanged. The amounts added to size are in-memory sizes
    // that feed the progress display, not the packed length.
    switch (key) {
        case vlKeyStreamHeader:
        case vlKeyEnd:
            // The opening and closing records have the same content: the magic number as data and
            // the format version as auxiliary value.
            vlPackNumber(io.s, vlSize16, vlStreamMagic);
            return vlStoredVersion;
        case vlKeyDocHeader:
            vlDocHeaderFields(io, doc);
            *size += static_cast<int32_t>(sizeof(vlDoc));
            return aux;
        case vlKeyBlocks:
            *size += byteSize(doc->blocks);
            return writeBlocks(doc, io);
        case vlKeyBlockText:
            writeBlockText(doc, io, aux);
            return aux;
        case vlKeyStyleRuns:
            return vlPackRuns(io.s, doc->styleRuns, size);
        case vlKeyParRuns:
            return vlPackRuns(io.s, doc->parRuns, size);
        case vlKeyStyles:
            *size += byteSize(doc->styles);
            return writeStyles(doc, io);
        case vlKeyPars:
            *size += byteSize(doc->pars);
            return writePars(doc, io);
        case vlKeyFonts:
            *size += byteSize(doc->fonts);
            return writeFonts(doc, io);
        case vlKeyVisibleArea:
            *size += byteSize(doc->visible);
            return vlPackShape(io.s, doc->visible);
        case vlKeyPageArea:
            *size += byteSize(doc->page);
            return vlPackShape(io.s, doc->page);
        case vlKeyExclusionArea:
            *size += byteSize(doc->exclusion);
            return vlPackShape(io.s, doc->exclusion);
        case vlKeySelection:
            *size += byteSize(doc->selection);
            return writeSelection(doc, io);
        case vlKeyMarkedRanges:
            *size += byteSize(doc->markedRanges);
            return writeList<vlSelectPair>(doc->markedRanges, [&](vlSelectPair& p) {
                io.n32(p.begin);
                io.n32(p.end);
            });
        case vlKeyDocInfo:
            writeDocInfo(doc, io);
            *size += static_cast<int32_t>(sizeof(vlDocInfo));
            return 0;
        case vlKeyPageValues:
            *size += byteSize(doc->pageValues);
            return writeList<int32_t>(doc->pageValues, [&](int32_t& v) { io.n32(v); });
        case vlKeyExclusionValues:
            // With floating objects the display services write this record in place of the plain
            // value list, and their result becomes the auxiliary value. Without that service
            // nothing is packed and the value is 0.
            if ((doc->docFlags & vlDocFloatingObjects) != 0) {
                const vlDisplayServices* ds = doc->globals->display;
                return ds != nullptr && ds->writeFloatingObjects != nullptr ? ds->writeFloatingObjects(doc, io.s) : 0;
            }
            *size += byteSize(doc->exclusionValues);
            return writeList<int32_t>(doc->exclusionValues, [&](int32_t& v) { io.n32(v); });
        case vlKeyCharSettings:
            writeCharSettings(doc->globals, io);
            return 0;
        case vlKeyObjects: {
            const vlDisplayServices* ds = doc->globals->display;
            return ds != nullptr && ds->writeObjects != nullptr ? ds->writeObjects(doc, io.s) : 0;
        }
        case vlKeyNamedStyles:
            *size += byteSize(doc->namedStyles);
            return writeList<vlNamedStyle>(doc->namedStyles, [&](vlNamedStyle& s) {
                io.buffer(s.name, vlStoredNameBytes);
                io.n16(s.sheetId);
                io.n16(s.parId);
            });
        case vlKeyAnchors:
            *size += byteSize(doc->anchors);
            return writeList<vlAnchor>(doc->anchors, [&](vlAnchor& a) {
                io.n32(a.offset);
                vlPackNumber(io.s, vlSize16, static_cast<uint16_t>(a.rectIndex));
            });
        case vlKeySourceLinks:
            *size += byteSize(doc->sourceLinks);
            return vlWriteLinks(doc->sourceLinks, io);
        case vlKeyTargetLinks:
            *size += byteSize(doc->targetLinks);
            return vlWriteLinks(doc->targetLinks, io);
        // Keys without a case pack nothing, so vlWriteDoc gets an empty result and writes no
        // record for them.
        default:
            return aux;
    }
}

// The work a key stands for, for progress.
int64_t estimate(vlDoc* doc, int16_t key) {
    // These figures should follow the sizes packKey adds. Keys not listed here count as 0 even
    // where packKey reports a size, and the cap in vlWriteDoc keeps such extra work from passing
    // the total.
    switch (key) {
        case vlKeyDocHeader:
            return sizeof(vlDoc);
        case vlKeyBlocks:
            return byteSize(doc->blocks);
        case vlKeyBlockText:
            return doc->textSize;
        case vlKeyStyleRuns:
            return byteSize(doc->styleRuns);
        case vlKeyParRuns:
            return byteSize(doc->parRuns);
        case vlKeyStyles:
            return byteSize(doc->styles);
        case vlKeyPars:
            return byteSize(doc->pars);
        case vlKeyFonts:
            return byteSize(doc->fonts);
        case vlKeyVisibleArea:
            return byteSize(doc->visible);
        case vlKeyPageArea:
            return byteSize(doc->page);
        case vlKeyExclusionArea:
            return byteSize(doc->exclusion);
        case vlKeySelection:
            // Two points per selection give twice the single figure, so 3 selections count as 216.
            return doc->selectCount == 0 ? 36 : 72 * doc->selectCount;
        case vlKeyAttachedDoc:
            return static_cast<int64_t>(sizeof doc->attached);
        case vlKeyMarkedRanges:
            return byteSize(doc->markedRanges);
        case vlKeyDocInfo:
            return sizeof(vlDocInfo);
        case vlKeyPageValues:
            return byteSize(doc->pageValues);
        case vlKeyExclusionValues:
            return byteSize(doc->exclusionValues);
        default:
            return 0;
    }
}

}  // namespace

// --- Composite values ------------------------------------------------------------------------

void vlPackRect(vlPackState* s, const vlRect* r) {
    // The stored order is top, left, bottom, right. vlUnpackRect reads in this order, so both must
    // change together.
    vlPackNumber(s, vlSize32, r->top);
    vlPackNumber(s, vlSize32, r->left);
    vlPackNumber(s, vlSize32, r->bottom);
    vlPackNumber(s, vlSize32, r->right);
}

int32_t vlPackShape(vlPackState* s, vlShape shape) {
    if (shape == nullptr) return 0;
    vlUsing<vlRect> rects(shape);
    for (int32_t i = 0; i < rects.count(); ++i) vlPackRect(s, &rects[i]);
    return rects.count();
}

// Stores each run as a 32-bit offset and a 16-bit index and returns the run count. memorySize may
// be null, as it is for nested texts, which do not report progress separately.
int32_t vlPackRuns(vlPackState* s, vlMemRef list, int32_t* memorySize) {
    if (list == nullptr) return 0;
    if (memorySize != nullptr) *memorySize += vlGetMemoryByteSize(list);
    vlUsing<vlStyleRun> runs(list);
    for (int32_t i = 0; i < runs.count(); ++i) {
        vlPackNumber(s, vlSize32, runs[i].offset);
        vlPackNumber(s, vlSize16, runs[i].index);
    }
    return runs.count();
}

void vlUnpackRect(vlUnpackState* s, vlRect* r) {
    r->top = vlUnpackNumber(s);
    r->left = vlUnpackNumber(s);
    r->bottom = vlUnpackNumber(s);
    r->right = vlUnpackNumber(s);
}

// --- Records -----------------------------------------------------------------------------------

int32_t vlStandardWriteHandler(vlDoc* doc, int16_t key, void* data, int32_t* aux, int32_t, int32_t* size) {
    // In this call the handler is asked about an error held in aux, not for data. It clears
    // vlErrNotWritable, so that code does not stop the write, and leaves other errors standing.
    if (key == vlKeyErrorHandler) {
        if (*aux == vlErrNotWritable) *aux = 0;
        return 1;
    }
    auto* out = static_cast<vlMemRef>(data);
    // An emptied output tells vlWriteDoc to write no record, and the result 1 keeps it from asking
    // again.
    if (vlStoredKeySkipped(doc, key)) {
        vlSetMemoryCount(out, 0);
        return 1;
    }
    int32_t ignored = 0;
    // Callers that show no progress, such as vlWriteDocEnd, may pass null.
    if (size == nullptr) size = &ignored;
    Packing packing(out);
    vlFieldPacker io{{}, &packing.state};
    *aux = packKey(doc, key, io, *aux, size);
    packing.end();
    return 1;
}

int32_t vlWriteRecord(vlDoc* doc, int16_t key, const void* data, int32_t length, int32_t aux, vlIoProc headerIo,
                      vlIoProc dataIo, int32_t* position, vlMemRef file) {
    const vlDisplayServices* ds = doc->globals->display;
    vlIoProc fallback = ds != nullptr ? ds->fileWrite : nullptr;
    // Either procedure may be null and is then replaced by the display services' file writer. If
    // one is still missing, the function returns before anything is written.
    if (headerIo == nullptr) headerIo = fallback;
    if (dataIo == nullptr) dataIo = fallback;
    if (headerIo == nullptr || dataIo == nullptr) return vlErrEndOfData;
    char header[vlRecordHeaderSize];
    vlFormatRecordHeader(header, key, static_cast<uint32_t>(length), aux);
    // The header's place is remembered because its length field may have to be written a second
    // time.
    int32_t start = *position;
    int32_t n = vlRecordHeaderSize;
    int32_t code = vlIoErrorCode(headerIo(header, vlIoBytes, position, &n, file));
    // A length of 0 writes the header alone.
    if (code == 0 && length != 0) {
        int32_t dataStart = *position;
        n = length;
        code = vlIoErrorCode(dataIo(const_cast<void*>(data), vlIoBytes, position, &n, file));
        // If 100 bytes are handed over and the position moves by 60, the header is rewritten with
        // 60. It goes through the separate variable at, so position stays behind the data, ready
        // for the next record.
        int32_t produced = *position - dataStart;
        if (code == 0 && produced != length) {
            // The sink changed the data: the header says what it wrote.
            int32_t at = start;
            n = vlRecordHeaderSize;
            vlFormatRecordHeader(header, key, static_cast<uint32_t>(produced), aux);
            code = vlIoErrorCode(headerIo(header, vlIoBytes, &at, &n, file));
        }
    }
    // The list is set while vlWriteDoc runs; otherwise this check is skipped. An earlier I/O error
    // takes precedence over it.
    if (code == 0 && gWritingList != nullptr) {
        vlFileHandler* h = vlFindFileHandler(gWritingList, key, nullptr);
        if (h != nullptr) {
            // The handler found lies inside the list, so its kind is read before the list's use
            // ends. Bit 0 marks a key that may be written.
            bool writable = (h->kind & 1) != 0;
            vlUnuseMemory(gWritingList);
            if (!writable) code = vlErrNotWritable;
        }
    }
    return code;
}

int32_t vlWriteDocEnd(vlDocRef docRef, int32_t* position, vlIoProc io, vlMemRef file) {
    vlUsing<vlDoc> doc(docRef);
    vlMemGlobals* mem = doc->globals->mem;
    vlMemRef data = nullptr;
    int32_t code = 0;
    // Errors are caught here so that the memory below is released on both paths. A raised error
    // takes precedence over the code of the write.
    uint16_t raised = vlCatchErrors(mem, [&] {
        data = vlNewMemory(mem, 1, 0, 0, 0);
        int32_t aux = 0;
        vlStandardWriteHandler(doc.get(), vlKeyEnd, data, &aux, 0, nullptr);
        code = vlWriteRecord(doc.get(), vlKeyEnd, vlUseMemory(data), vlGetMemoryCount(data), aux, io, io, position,
                             file);
        vlUnuseMemory(data);
        // The error handler may clear the code, so what remains after this call is the result.
        if (code != 0) code = vlCallErrorHandler(doc.get(), nullptr, static_cast<uint16_t>(code), 1, data);
    });
    if (data != nullptr) vlForceDisposeMemory(data);
    return raised != 0 ? raised : code;
}

int32_t vlWriteDoc(vlDocRef docRef, int32_t* position, const int16_t* keys, uint16_t count, vlIoProc io, vlMemRef file,
                   int32_t docNumber) {
    vlDoc* doc = vlUseDoc(docRef);
    // The main text is written, with its nested texts.
    std::vector<vlMemRef> entered = vlLeaveAllSubrefs(doc);
    vlGlobals* g = doc->globals;
    vlMemGlobals* mem = g->mem;
    const vlDisplayServices* ds = g->display;
    // The document's own memory id is in force during the write, and the caller's is put back at
    // the end.
    int32_t previousId = mem->currentMemoryId;
    doc->version = vlStoredVersion;
    vlMemRef list = nullptr;
    vlMemRef data = nullptr;
    int64_t total = 0;
    int64_t done = 0;
    auto progress = [&](int64_t at) {
        vlCallHook<vlGhTextNotify>(doc, 3, static_cast<int32_t>(at), static_cast<int32_t>(total));
    };

    // Whatever may raise while records are produced runs inside this frame, so the cleanup after
    // it is reached on success and failure alike.
    uint16_t code = vlCatchErrors(mem, [&] {
        if (g->handlers == nullptr) vlBuildStandardHandlers(g);
        mem->currentMemoryId = doc->memoryId;
        // A null key array is passed on with count 0, whatever count says.
        list = vlMakeHandlerList(g, keys, keys != nullptr ? count : 0);
        CurrentList current(list);
        int32_t entries = vlGetMemoryCount(list);
        bool hasLines = false;
        {
            vlUsing<vlFileHandler> handlers(list);
            for (int32_t i = 0; i < entries; ++i) {
                hasLines = hasLines || handlers[i].key == vlKeyLines;
                total += estimate(doc, handlers[i].key);
            }
        }
        // This must happen before any record is produced, because writeBlocks reads the attribute
        // when it packs the blocks.
        if (!hasLines) doc->attributes |= vlAttrRelayoutBlocks;
        total += 1;  // the position stays below the total until the end
        progress(0);
        data = vlNewMemory(mem, 1, 0, 0, 0);

        // Gives the error handler the chance to clear an error. What is left is raised, which
        // leaves the whole write through the surrounding frame.
        auto filter = [&](int32_t error) {
            if (error == 0) return;
            uint16_t left = vlCallErrorHandler(doc, list, static_cast<uint16_t>(error), 1, data);
            if (left != 0) vlRaiseError(mem, left, 0);
        };
        // Calls the write procedure until it returns a value other than 0, so one entry can
        // produce several records. Each round starts with emptied data and the original auxiliary
        // value.
        auto run = [&](const vlFileHandler& entry, int32_t aux, int32_t extra) {
            if (entry.writeProc == nullptr) return;
            int32_t result = 0;
            do {
                vlSetMemoryCount(data, 0);
                int32_t recordAux = aux;
                int32_t size = 0;
                result = entry.writeProc(doc, entry.key, data, &recordAux, extra, &size);
                int32_t length = vlGetMemoryCount(data);
                if (length > 0) {
                    // A procedure given by the caller takes both header and data. Otherwise the
                    // header goes to the file writer and the data to the entry's own procedure,
                    // which may transform it.
                    vlIoProc headerIo = io != nullptr ? io : (ds != nullptr ? ds->fileWrite : nullptr);
                    vlIoProc dataIo = io != nullptr ? io : entry.writeBytes;
                    int32_t written = vlWriteRecord(doc, entry.key, vlUseMemory(data), length, recordAux, headerIo,
                                                    dataIo, position, file);
                    // The use ends before filter runs, since filter hands the same memory to the
                    // error handler and may raise.
                    vlUnuseMemory(data);
                    filter(written);
                }
                // With a total of 101 and 90 done, a record of size 50 gives 100, not 140, so
                // completion is not shown early.
                done = std::min(done + size, total - 1);
                progress(done);
            } while (result == 0);
        };

        // The stream header is not taken from the key list. It gets an entry of its own and is run
        // first, so it precedes the other records.
        vlFileHandler header;
        vlInitFileHandler(&header, vlKeyStreamHeader);
        header.writeProc = vlStandardWriteHandler;
        run(header, 0, 0);
        for (int32_t i = 0; i < entries; ++i) {
            vlFileHandler entry;
            vlGetMemoryRecord(list, i, &entry);
            // These keys get one call per block, with the block's start offset as auxiliary value;
            // writeBlockText uses it to find the block again.
            if (entry.key == vlKeyBlockText || entry.key == vlKeyLines) {
                for (int32_t b = 0; b < vlGetMemoryCount(doc->blocks); ++b) {
                    vlTextBlock block;
                    vlGetMemoryRecord(doc->blocks, b, &block);
                    run(entry, block.begin, 0);
                }
            } else if (entry.key == vlKeyAttachedDoc) {
                // The slot is encoded in the auxiliary value: slot 0 becomes -16 and slot 3
                // becomes -13. Empty slots produce no record.
                for (int32_t a = 0; a < static_cast<int32_t>(std::size(doc->attached)); ++a)
                    if (doc->attached[a] != nullptr) run(entry, -16 + a, 0);
            } else {
                // The document header carries the caller's document number, which packKey returns
                // unchanged; other keys start from 0.
                run(entry, entry.key == vlKeyDocHeader ? docNumber : 0, 0);
            }
        }
    });

    // Either pointer may still be null if an error was raised before it was allocated.
    if (list != nullptr) vlForceDisposeMemory(list);
    if (data != nullptr) vlForceDisposeMemory(data);
    // The attribute belongs to this write alone, so it is cleared after a failure too.
    doc->attributes &= ~vlAttrRelayoutBlocks;
    mem->currentMemoryId = previousId;
    // Completion is reported after a failure as well, so a progress display started by progress(0)
    // gets its final call.
    progress(total);
    // The nested texts left at the start are entered again while the document is still in use, so
    // this has to come before vlUnuseDoc.
    vlRestoreSubrefs(doc, entered);
    vlUnuseDoc(docRef);
    return code;
}
