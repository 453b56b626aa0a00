/*
 * Reads a stored document stream into a document, record by record, then repairs what was read so
 * that later code can rely on it. vlReadDoc drives the loop: it takes a record header, looks up a
 * handler for the key, loads the record's bytes into one reused memory and calls the handler;
 * vlStandardReadHandler does this for the standard keys. The read functions bound counts and
 * memory but take most offsets and indexes as stored, so these may be wrong until fixUp has run.
 * fixUp works in a fixed order: blocks first, because the text size they give bounds runs, links
 * and selection. The document's version and flags, set by earlier records, decide how later
 * records are unpacked.
 */
#include "richtext/core/vlStoredReader.h"

#include <algorithm>
#include <cstring>

#include "richtext/core/vlBlockEdges.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlLinks.h"
#include "richtext/core/vlServices.h"
#include "richtext/core/vlStoredRecords.h"
#include "richtext/core/vlSubref.h"
#include "richtext/core/vlText.h"

namespace {

// Reads up to count items into the list (replacing what it held) and
// returns how many were read.  Each item starts zeroed; reading stops when
// the values run out or an item consumes none.
template <typename T, typename ReadOne>
int32_t readList(vlUnpackState* u, vlMemRef list, int32_t count, vlReadBudget* budget, ReadOne readOne) {
    vlSetMemoryCount(list, 0);
    int32_t n = 0;
    // The list holds exactly the items read, also when reading raises.
    struct Trim {
        vlMemRef list;
        // A pointer, so the destructor sees the count as it stands when the scope ends, not the
        // zero it had when trim was made.
        int32_t* n;
        ~Trim() { vlSetMemoryCount(list, *n); }
    } trim{list, &n};
    // A count of zero or less reads nothing, which matters to callers that pass a number straight
    // from the stream.
    while (n < count && vlUnpackHasValues(u)) {
        // Charged for each item tried and not for count at the start, so a stored count far above
        // the data present does not use up the budget.
        budget->charge(static_cast<int64_t>(sizeof(T)));
        vlUnpackMark before(u);
        T item{};
        readOne(item, n);
        // An item that consumed nothing would otherwise repeat until count is reached. n has not
        // moved yet, so the empty item is not kept.
        if (!before.passedBy(u)) break;
        if (n == vlGetMemoryCount(list)) {
            // The list grows by doubling, from 8 and never past count. With a count of 100 the
            // room goes 8, 16, 32, 64, 100, and Trim cuts it back to the items read.
            int64_t room = std::min<int64_t>(count, std::max<int64_t>(8, static_cast<int64_t>(n) * 2));
            vlSetMemoryCount(list, static_cast<int32_t>(room));
        }
        *static_cast<T*>(vlUseMemoryRecord(list, n, 1)) = item;
        // Released after each item, because the next round may resize the list; no pointer into it
        // is held across that.
        vlUnuseMemory(list);
        ++n;
    }
    return n;
}

// Skips count items of a layout nothing keeps, with the same bounds.
template <typename SkipOne>
void skipItems(vlUnpackState* u, int32_t count, SkipOne skipOne) {
    // Like readList, this ends at the first item that moves nothing, so a huge count cannot spin
    // once the data stops yielding values.
    for (int32_t i = 0; i < count && vlUnpackHasValues(u); ++i) {
        vlUnpackMark before(u);
        skipOne();
        if (!before.passedBy(u)) break;
    }
}

// --- Names -------------------------------------------------------------------------------

// A 64-byte name buffer.  A document whose names hold 16-bit characters
// stores up to 0x82 bytes (a byte-order mark and 64 characters), which the
// engine's conversion (the default style's hook 16) turns back into bytes.
void readName(vlFieldUnpacker& io, const vlDoc* doc, char* name) {
    if ((doc->docFlags & vlDocWideNames) == 0) {
        io.buffer(name, vlStoredNameBytes);
        return;
    }
    // Room for 65 units of 16 bits, which is 0x82 bytes. n comes back in bytes, hence the n / 2
    // units given to the hook.
    uint16_t wide[0x82 / 2] = {};
    int32_t n = vlUnpackBytes(io.s, wide, static_cast<int32_t>(sizeof wide));
    uint8_t bytes[0x82 / 2] = {};
    auto convert = vlGetHook<vlShFromUnicode>(&doc->globals->defaultStyle);
    // Without a conversion hook the name becomes all zeros, since bytes starts zeroed and is
    // copied either way. The copy takes the first vlStoredNameBytes of the 65 bytes.
    if (convert != nullptr) convert(wide, bytes, nullptr, n / 2);
    std::memcpy(name, bytes, vlStoredNameBytes);
}

// A name read from a stream ends inside its buffer: a zero-terminated name
// gets its last byte cleared, a length-prefixed one a length of at most 63.
void terminateName(char* name, bool zeroTerminated) {
    // The length byte is compared as unsigned, since a plain char may be signed: a stored length
    // of 200 would be negative and slip past the test, but here it is cut to 63.
    if (zeroTerminated)
        name[vlStoredNameBytes - 1] = 0;
    else if (static_cast<uint8_t>(name[0]) > vlStoredNameBytes - 1)
        name[0] = static_cast<char>(vlStoredNameBytes - 1);
}

// --- Nested texts ----------------------------------------------------------------------
//
// A nested text is read into a new nested text of the block's list as soon
// as it is made, so that an error part way leaves nothing unowned.  The
// reader's fix-ups make what was read sound once the records are known.

void readRuns(vlMemRef list, vlFieldUnpacker& io, int32_t count, vlReadBudget* budget);
void vlReadLinks(vlDoc* doc, vlMemRef list, vlLinkProc proc, vlFieldUnpacker& io, int32_t count,
               vlReadBudget* budget);
// Declared ahead because it and readSubrefRecord call each other, once for every level of nesting.
void vlReadSubrefs(vlDoc* doc, vlFieldUnpacker& io, vlMemRef nestedRefs, vlMemRef parent, int depth,
                     vlReadBudget* budget);

// Fills one record of a nested text, which must already exist with its lists. The values follow
// one another in the same stream record: fields, style runs, paragraph runs, selection, source
// links, target links, then the block with its text and deeper nested texts. Each list is preceded
// by its own count, so a value read too many or too few shifts everything after it.
void readSubrefRecord(vlDoc* doc, vlFieldUnpacker& io, vlMemRef subref, int32_t index, int depth,
                      vlReadBudget* budget) {
    vlSubref rec;
    vlGetMemoryRecord(subref, index, &rec);
    // The record's own memory id stays in force until the function returns, which covers long link
    // texts and deeper nested texts made below.
    vlMemoryIdScope scope(doc->globals->mem, rec.memoryId);
    // The fields; the lists and links made for the record stay its own.
    vlSubref fields = rec;
    vlSubrefFields(io, fields);
    fields.blocks = rec.blocks;
    fields.styleRuns = rec.styleRuns;
    fields.parRuns = rec.parRuns;
    fields.sourceLinks = rec.sourceLinks;
    fields.targetLinks = rec.targetLinks;
    fields.selection = rec.selection;
    fields.memoryId = rec.memoryId;
    // self names the memory being filled and enclosing is cleared: both refer to live memory, so
    // nothing stored could be right for them.
    fields.self = subref;
    fields.parent = rec.parent;
    fields.enclosing = nullptr;
    rec = fields;
    {
        // Written back before the lists are read. From here rec serves for its handles, and what
        // the lists receive reaches the record through them.
        auto* at = static_cast<vlSubref*>(vlUseMemoryRecord(subref, index, 1));
        *at = rec;
        vlUnuseMemory(subref);
    }
    readRuns(rec.styleRuns, io, vlUnpackNumber(io.s), budget);
    readRuns(rec.parRuns, io, vlUnpackNumber(io.s), budget);
    int32_t points = vlUnpackNumber(io.s);
    // The limit is two points for each of the 0xFFFF ranges that a 16-bit range count can express.
    int32_t n = readList<vlSelectPoint>(io.s, rec.selection, std::min(points, 2 * 0xFFFF), budget,
                                        [&](vlSelectPoint& p, int32_t) {
                                            io.n32(p.offset);
                                            io.n32(p.caretH);
                                            p.rememberedH = p.caretH;
                                        });
    // Two zeroed points follow those read, so 4 stored points give a list of 6, and a nested text
    // without stored points still has the two that makePointsSound wants.
    vlSetMemoryCount(rec.selection, n + 2);
    {
        vlUsing<vlSelectPoint> list(rec.selection);
        list[n] = list[n + 1] = vlSelectPoint{};
    }
    // The link procedures are chosen by the reader and not by the stream, which is why the two
    // lists go through vlReadLinks with different defaults.
    vlReadLinks(doc, rec.sourceLinks, vlDefaultSourceLinkProc, io, vlUnpackNumber(io.s), budget);
    vlReadLinks(doc, rec.targetLinks, vlDefaultTargetLinkProc, io, vlUnpackNumber(io.s), budget);
    // Its text block, with its text and its own nested texts.
    vlTextBlock block;
    // The block is filled as a copy and stored afterwards, so no pointer into rec.blocks is held
    // while its text is unpacked.
    vlGetMemoryRecord(rec.blocks, 0, &block);
    vlBlockFields(io, block, 0);
    // The length is looked at before the bytes are taken, so a text that is too long raises before
    // it is charged or unpacked.
    int32_t length = vlPeekBlockLength(io.s);
    if (length > vlMaxBlockLength) vlRaiseError(doc->globals->mem, vlErrBadStream, 0);
    if (length > 0) {
        budget->charge(length);
        vlUnpackBytesToMemory(io.s, block.text);
    }
    {
        vlUsing<vlTextBlock> blocks(rec.blocks);
        blocks[0] = block;
    }
    // Streams before vlV20004 hold a single value in this place. It is dropped to keep the values
    // that follow in step.
    if (io.since(vlV20004))
        vlReadSubrefs(doc, io, block.nestedRefs, subref, depth + 1, budget);
    else
        io.drop();
}

// Reads the nested texts of one block: their number, then for each its record count and its
// records. Document blocks pass depth 1 and a null parent; the block of a nested text passes its
// own depth plus one and the nested text as parent.
void vlReadSubrefs(vlDoc* doc, vlFieldUnpacker& io, vlMemRef nestedRefs, vlMemRef parent, int depth,
                     vlReadBudget* budget) {
    int32_t refs = vlUnpackNumber(io.s);
    // Bounds the recursion, here and later in fixUpSubrefs. A block at the deepest level may still
    // state that it has no nested texts.
    if (refs > 0 && depth > vlMaxNestedDepth) vlRaiseError(doc->globals->mem, vlErrBadStream, 0);
    // skipItems is used for its bounds alone; these items are kept.
    skipItems(io.s, refs, [&] {
        int32_t records = vlUnpackNumber(io.s);
        // A nested text has at least one record.
        if (records < 1) vlRaiseError(doc->globals->mem, vlErrBadStream, 0);
        // Charged before the memory is made, so a stream of many tiny nested texts meets the
        // budget before it takes the memory.
        budget->charge(static_cast<int64_t>(sizeof(vlSubref)) + 256);
        vlMemRef subref = vlNewSubref(doc, parent);
        *static_cast<vlMemRef*>(vlAppendMemory(nestedRefs, 1, 0)) = subref;
        vlUnuseMemory(nestedRefs);
        for (int32_t r = 0; r < records && vlUnpackHasValues(io.s); ++r) {
            // vlNewSubref already supplies record 0; later records have to be added before they
            // are filled.
            if (r > 0) {
                budget->charge(static_cast<int64_t>(sizeof(vlSubref)) + 256);
                vlAddSubrefRecord(doc, subref);
            }
            readSubrefRecord(doc, io, subref, r, depth, budget);
        }
    });
}

// --- Records, key by key -----------------------------------------------------------------

void disposeBlockMemory(vlTextBlock& b, vlMemGlobals* mem) {
    // The nested texts go first, while the list that names them still exists.
    vlDisposeOneBlockSubrefs(mem, &b);
    vlForceDisposeMemoryIfAny(b.text);
    vlForceDisposeMemoryIfAny(b.lines);
    vlForceDisposeMemoryIfAny(b.nestedRefs);
    // Cleared so that disposing of the same block again, or a later test for null, finds nothing
    // left.
    b.text = b.lines = b.nestedRefs = nullptr;
}

// Replaces the document's blocks but not their text: that arrives in vlKeyBlockText records,
// matched by the offset where a block begins. Text read before this record is therefore thrown
// away along with the old blocks.
void readBlocks(vlDoc* doc, vlFieldUnpacker& io, int32_t count, vlReadBudget* budget) {
    vlDropTextEdges(doc);
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        // readList merely resets the count, so memory owned by the old blocks has to be released
        // before it runs.
        for (int32_t i = 0; i < blocks.count(); ++i) disposeBlockMemory(blocks[i], doc->globals->mem);
    }
    vlMemGlobals* mem = doc->globals->mem;
    readList<vlTextBlock>(io.s, doc->blocks, count, budget, [&](vlTextBlock& b, int32_t) {
        vlBlockFields(io, b, 0);
        if (io.since(vlV20004)) {
            // Every block gets a list, even if it has no nested texts; vlReadSubrefs appends to it
            // and makeBlocksSound hands it on to the rebuilt block.
            b.nestedRefs = vlNewMemory(mem, sizeof(vlMemRef), 0, 8, 0);
            // The block is not in the list yet: what was read goes when reading fails.
            vlWithErrorFrame(
                mem, [&] { vlReadSubrefs(doc, io, b.nestedRefs, nullptr, 1, budget); },
                [&](uint16_t) { disposeBlockMemory(b, mem); });
        } else {
            io.drop();
        }
        b.charState = 2;
    });
    // Reading replaces the main text, so its block list becomes the current one as well.
    // makeBlocksSound repeats this for streams without a blocks record.
    doc->currentBlocks = doc->blocks;
}

// The block whose text begins at the offset; a new one, in offset order,
// when no block begins there.
int32_t blockForText(vlDoc* doc, int32_t offset, vlReadBudget* budget) {
    vlDropTextEdges(doc);
    int32_t n = vlGetMemoryCount(doc->blocks);
    int32_t at = n;
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        for (int32_t i = 0; i < n; ++i) {
            // Relies on the begins rising. With blocks at 0, 100 and 300, offset 100 gives index
            // 1, while 200 stops at the block at 300 and inserts a new one at index 2. An offset
            // past them all is appended.
            if (blocks[i].begin == offset) return i;
            if (blocks[i].begin > offset) {
                at = i;
                break;
            }
        }
    }
    budget->charge(static_cast<int64_t>(sizeof(vlTextBlock)));
    auto* b = static_cast<vlTextBlock*>(vlInsertMemory(doc->blocks, at, 1));
    *b = vlTextBlock{};
    // The length is not known here; makeBlocksSound later works out begin and end from the text.
    b->begin = b->end = offset;
    b->charState = 2;
    vlUnuseMemory(doc->blocks);
    return at;
}

// The record's aux value is the offset at which the text begins. A second record for the same
// offset replaces the text of the first.
void readBlockText(vlDoc* doc, vlFieldUnpacker& io, int32_t offset, vlReadBudget* budget) {
    int32_t length = vlPeekBlockLength(io.s);
    // A negative length means there is no text to take, so no block is made for it.
    if (length < 0) return;
    int32_t index = blockForText(doc, offset, budget);
    // The text is unpacked into new memory and swapped in afterwards, so when unpacking raises the
    // block still has its former text.
    vlMemRef text = vlNewMemory(doc->globals->mem, 1, 0, 32, 0);
    vlUnpackBytesToMemory(io.s, text);
    vlUsing<vlTextBlock> blocks(doc->blocks);
    vlForceDisposeMemoryIfAny(blocks[index].text);
    blocks[index].text = text;
}

// Serves style runs and paragraph runs alike, of the document and of nested texts, since both are
// lists of vlStyleRun. Offsets and indexes are kept as stored until makeRunsSound orders and
// bounds them.
void readRuns(vlMemRef list, vlFieldUnpacker& io, int32_t count, vlReadBudget* budget) {
    readList<vlStyleRun>(io.s, list, count, budget, [&](vlStyleRun& run, int32_t) {
        io.n32(run.offset);
        io.n16(run.index);
    });
}

// The insertion style precedes the records. It has to be taken first, also because the size test
// below measures what is left for the styles alone.
void readStyles(vlDoc* doc, vlFieldUnpacker& io, int32_t count, vlReadBudget* budget) {
    int16_t insert = 0;
    io.n16(insert);
    // A stored -1 becomes 0xFFFF, the one value that fixUp exempts from its check against the
    // number of styles.
    doc->insertStyle = static_cast<uint16_t>(insert);
    // A 0x1000F stream may hold the 190-byte records of 0x1000E.
    if (doc->version == vlV1000F && count > 0 && vlMeasureRest(io.s) / count == 190) {
        // Both are changed: io.version for the styles of this record, doc->version for later
        // records, whose unpackers start from it.
        doc->version = vlV1000E;
        io.version = vlV1000E;
    }
    const vlStyleInfo& defaults = doc->globals->defaultStyle;
    // Tells fixUp that the styles name their objects by stored position. Set before the list is
    // read, so it also holds when reading raises part way.
    doc->readPositions |= vlReadStylePositions;
    int32_t n = readList<vlStyleInfo>(io.s, doc->styles, count, budget, [&](vlStyleInfo& s, int32_t) {
        vlStyleFields(io, s);
        // Hooks are procedure pointers of the running program, so each style takes the engine's
        // and nothing the stream may hold for them.
        std::memcpy(s.hooks, defaults.hooks, sizeof s.hooks);
    });
    if (n > 0 && !io.since(vlV10011)) {
        vlUsing<vlStyleInfo> styles(doc->styles);
        styles[0].usage += 1;
    }
}

void readPars(vlDoc* doc, vlFieldUnpacker& io, int32_t count, vlReadBudget* budget) {
    const vlParInfo& defaults = doc->globals->defaultPar;
    int32_t gridBorder = static_cast<int32_t>(doc->globals->gridBorder);
    int32_t n = readList<vlParInfo>(io.s, doc->pars, count, budget, [&](vlParInfo& p, int32_t) {
        vlParFieldsBeforeItems(io, p);
        int16_t items = 0;
        io.n16(items);
        // A stored number outside the array is brought into it: negative becomes 0, and anything
        // above vlParItemCount becomes vlParItemCount.
        int32_t kept = std::clamp<int32_t>(items, 0, vlParItemCount);
        int32_t i = 0;
        skipItems(io.s, items, [&] {
            if (i < vlParItemCount) {
                vlParItemFields(io, p.items[i]);
            } else {
                // Items beyond the array are still unpacked, into a throwaway, because the
                // paragraph fields after them can be found no other way.
                vlParItem ignored{};
                vlParItemFields(io, ignored);
            }
            ++i;
        });
        // This follows the stored number and not the items found. Where the data ran short, the
        // remaining items are zeroed, as the record started out that way.
        p.itemCount = static_cast<int16_t>(kept);
        vlParFieldsAfterItems(io, p, gridBorder);
        std::memcpy(p.hooks, defaults.hooks, sizeof p.hooks);
    });
    if (n > 0 && !io.since(vlV10011)) {
        vlUsing<vlParInfo> pars(doc->pars);
        pars[0].usage += 1;
    }
}

// How wide a stored name is depends on doc->docFlags at this moment, so the record that sets the
// flags has to come before the fonts.
void readFonts(vlDoc* doc, vlFieldUnpacker& io, int32_t count, vlReadBudget* budget) {
    readList<vlFontInfo>(io.s, doc->fonts, count, budget, [&](vlFontInfo& f, int32_t) {
        vlFontFields(io, f, [&](char* name) { readName(io, doc, name); });
    });
}

void readShape(vlDoc* doc, vlShape shape, int16_t key, vlFieldUnpacker& io, int32_t count, vlReadBudget* budget) {
    if (shape == nullptr) return;
    int32_t n = readList<vlRect>(io.s, shape, count, budget, [&](vlRect& r, int32_t) { io.rect(r); });
    // A shape always has two rectangles at least: record 0 for the bounds and one part. With one
    // read, record 1 is zeroed and record 0 stays; with none, both are zero.
    if (n < 2) {
        vlSetMemoryCount(shape, 2);
        vlUsing<vlRect> rects(shape);
        for (int32_t i = n; i < 2; ++i) rects[i] = vlRect{};
    }
    // Before vlV1000C the origin of the visible area is taken from the top left corner of its
    // bounds. This follows the padding above, so rects[0] exists even if nothing was read.
    if (key == vlKeyVisibleArea && !io.since(vlV1000C)) {
        vlUsing<vlRect> rects(shape);
        doc->visibleOrigin = vlPoint{rects[0].top, rects[0].left};
    }
}

void readSelection(vlDoc* doc, vlFieldUnpacker& io, int32_t count, vlReadBudget* budget) {
    // Capped at 131070 points, so that half of them, 65535, still fits the 16-bit selectCount set
    // below.
    int32_t n = readList<vlSelectPoint>(io.s, doc->selection, std::min(count, 2 * 0xFFFF), budget,
                                        [&](vlSelectPoint& p, int32_t) { vlSelectPointFields(io, p); });
    // Two zeroed points end the list. They are not part of selectCount: 4 stored points give 6
    // records and a count of 2.
    vlSetMemoryCount(doc->selection, n + 2);
    vlUsing<vlSelectPoint> points(doc->selection);
    points[n] = points[n + 1] = vlSelectPoint{};
    doc->selectCount = static_cast<uint16_t>(n / 2);
}

void readMarkedRanges(vlDoc* doc, vlFieldUnpacker& io, int32_t count, vlReadBudget* budget) {
    // No marked ranges is expressed by a null list, not an empty one, so a zero count frees the
    // list; otherwise it is made on first need.
    if (count == 0) {
        vlForceDisposeMemoryIfAny(doc->markedRanges);
        doc->markedRanges = nullptr;
        return;
    }
    if (doc->markedRanges == nullptr) doc->markedRanges = vlNewMemory(doc->globals->mem, sizeof(vlSelectPair), 0, 4, 0);
    readList<vlSelectPair>(io.s, doc->markedRanges, count, budget, [&](vlSelectPair& p, int32_t) {
        io.n32(p.begin);
        io.n32(p.end);
    });
}

void readDocInfo(vlDoc* doc, vlFieldUnpacker& io, vlReadBudget* budget) {
    vlDocInfo& info = doc->info;
    vlDocInfoFields(io, info);
    if (io.since(vlV10011)) {
        for (int i = 0; i < vlDocInfoStringCount; ++i) {
            vlMemRef* slot = vlDocInfoString(info, i);
            // The old string is released and its slot cleared before the new one is read, so an
            // error here leaves a null slot and not a dangling handle.
            vlForceDisposeMemoryIfAny(*slot);
            *slot = nullptr;
            int32_t length = vlPeekBlockLength(io.s);
            // A negative length means no string was stored; the slot stays null.
            if (length < 0) continue;
            budget->charge(length);
            *slot = vlNewMemory(doc->globals->mem, 1, 0, 0, 0);
            vlUnpackBytesToMemory(io.s, *slot);
        }
    }
    vlDocInfoTail(io, info);
}

void readValues(vlMemRef list, vlFieldUnpacker& io, int32_t count, vlReadBudget* budget) {
    // The document may have no such list. The values are then ignored, and vlReadDoc moves on to
    // the next record by its own reckoning.
    if (list == nullptr) return;
    readList<int32_t>(io.s, list, count, budget, [&](int32_t& v, int32_t) { io.n32(v); });
}

// Floating objects need their own records and procedures, which this
// engine does not keep: the groups are read past and the list left empty.
void skipFloatingObjects(vlDoc* doc, vlFieldUnpacker& io, int32_t count) {
    skipItems(io.s, count, [&] {
        int16_t nameLength = 0;
        io.n16(nameLength);
        // The name's bytes follow if its length is not zero; they are consumed without a buffer to
        // receive them.
        if (nameLength != 0) vlUnpackBytes(io.s, nullptr, 0);
        for (int i = 0; i < 4; ++i) io.drop();  // kind, flags, border word, colour
        vlRect r;
        io.rect(r);
        io.rect(r);
        io.drop();  // the object reference
    });
    if (doc->exclusionValues != nullptr) vlSetMemoryCount(doc->exclusionValues, 0);
}

void readNamedStyles(vlDoc* doc, vlFieldUnpacker& io, int32_t count, vlReadBudget* budget) {
    if (count == 0) return;
    readList<vlNamedStyle>(io.s, doc->namedStyles, count, budget, [&](vlNamedStyle& s, int32_t) {
        readName(io, doc, s.name);
        // The last byte is cleared whatever was stored, so a name that fills the whole buffer
        // still ends inside it.
        s.name[vlStoredNameBytes - 1] = 0;
        io.n16(s.sheetId);
        io.n16(s.parId);
    });
}

void readAnchors(vlDoc* doc, vlFieldUnpacker& io, int32_t count, vlReadBudget* budget) {
    // Streams before vlV10017 leave the anchors untouched, whatever the record holds.
    if (!io.since(vlV10017)) return;
    readList<vlAnchor>(io.s, doc->anchors, count, budget, [&](vlAnchor& a, int32_t) {
        uint16_t index = 0;
        io.n32(a.offset);
        io.n16(index);
        a.rectIndex = index;
    });
}

void vlReadLinks(vlDoc* doc, vlMemRef list, vlLinkProc proc, vlFieldUnpacker& io, int32_t count,
               vlReadBudget* budget) {
    {
        // A link may own memory for a long text. readList knows nothing of it and would lose the
        // handles, so they are released first.
        vlUsing<vlLinkInfo> links(list);
        for (int32_t i = 0; i < links.count(); ++i) vlForceDisposeMemoryIfAny(links[i].longText);
    }
    readList<vlLinkInfo>(io.s, list, count, budget, [&](vlLinkInfo& l, int32_t) {
        vlLinkFields(io, l);
        // Set after the stored fields, so the procedure is the caller's whatever the fields
        // contained.
        vlSetLinkProc(&l, proc);
        int32_t length = vlUnpackNumber(io.s);
        // A zero here means that no text bytes follow, so none may be taken.
        if (length == 0) return;
        int32_t n = vlPeekBlockLength(io.s);
        // A text that fits with its terminator stays inside the record; a longer one gets memory
        // of its own, one byte larger than the text.
        if (n > static_cast<int32_t>(sizeof l.text) - 1) {
            budget->charge(n + 1);
            l.longText = vlNewMemory(doc->globals->mem, 1, n + 1, 0, 1);
            vlUnpackBytes(io.s, vlUseMemory(l.longText), n);
            vlUnuseMemory(l.longText);
        } else {
            // One byte is held back and the record began zeroed, which leaves the short text
            // zero-terminated.
            vlUnpackBytes(io.s, l.text, static_cast<int32_t>(sizeof l.text) - 1);
        }
    });
}

// --- Fix-ups --------------------------------------------------------------------------------

vlMemRef newText(vlDoc* doc) {
    return vlNewMemory(doc->globals->mem, 1, 0, 32, 0);
}

// Each vlNestedMark byte in a block's text stands for one nested text, in the order of nestedRefs.
// This count is what ties the two together. A null text has no marks.
int32_t countMarks(vlMemRef text) {
    if (text == nullptr) return 0;
    vlUsing<uint8_t> bytes(text);
    return static_cast<int32_t>(std::count(bytes.get(), bytes.get() + bytes.count(), vlNestedMark));
}

// A block keeps no more nested texts than it has marks.
void trimNestedRefs(vlMemGlobals* mem, vlTextBlock& b) {
    if (b.nestedRefs == nullptr) return;
    int32_t marks = countMarks(b.text);
    // Works from the end and shortens the list after each disposal. With 3 nested texts and 1
    // mark, entries 2 and 1 go and entry 0 stays. Fewer nested texts than marks are left as they
    // are.
    for (int32_t n = vlGetMemoryCount(b.nestedRefs); n > marks; --n) {
        vlMemRef extra;
        vlGetMemoryRecord(b.nestedRefs, n - 1, &extra);
        vlDisposeSubref(mem, extra);
        vlSetMemoryCount(b.nestedRefs, n - 1);
    }
}

void makeRunsSound(vlMemRef list, int32_t records, int32_t textSize);
void makeLinksSound(vlMemRef list, int32_t textSize);

// The selection points of a text inside it, two at least, the range count
// no larger than they allow.
void makePointsSound(vlMemRef selection, uint16_t* selectCount, int32_t size) {
    if (vlGetMemoryCount(selection) < 2) {
        int32_t n = vlGetMemoryCount(selection);
        vlSetMemoryCount(selection, 2);
        vlUsing<vlSelectPoint> points(selection);
        for (int32_t i = n; i < 2; ++i) points[i] = vlSelectPoint{};
    }
    vlUsing<vlSelectPoint> points(selection);
    int32_t n = points.count();
    // Each range needs two points: a count of 3 with 4 points becomes 2.
    if (*selectCount * 2 > n) *selectCount = static_cast<uint16_t>(n / 2);
    for (int32_t i = 0; i < n; ++i) {
        vlSelectPoint& p = points[i];
        p.offset = std::clamp(p.offset, 0, size);
        p.unitBegin = std::clamp(p.unitBegin, 0, size);
        p.unitEnd = std::clamp(p.unitEnd, 0, size);
        // Every point is flagged, not just those in use, since the blocks of a nested text are
        // always laid out anew after reading.
        p.flags |= vlPointRecompute;
    }
}

// Every nested text read: its one block spans its text and is laid out
// anew, its runs, links and selection lie inside its text and name records
// that exist.
void fixUpSubrefs(vlDoc* doc, vlMemRef blocks, int32_t styles, int32_t pars) {
    // Needs at least one style and one paragraph record to exist, because bad indexes are turned
    // to 0. Goes down through all levels, correcting a nested text before the ones inside it.
    vlMemGlobals* mem = doc->globals->mem;
    for (int32_t i = 0; i < vlGetMemoryCount(blocks); ++i) {
        vlTextBlock b;
        vlGetMemoryRecord(blocks, i, &b);
        // Surplus nested texts are dropped before the loop, so no work goes into one that is about
        // to be disposed of. b is a copy, but its handles are those of the block.
        trimNestedRefs(mem, b);
        int32_t refs = b.nestedRefs != nullptr ? vlGetMemoryCount(b.nestedRefs) : 0;
        for (int32_t k = 0; k < refs; ++k) {
            vlMemRef subref;
            vlGetMemoryRecord(b.nestedRefs, k, &subref);
            for (int32_t r = 0; r < vlGetMemoryCount(subref); ++r) {
                vlSubref rec;
                vlGetMemoryRecord(subref, r, &rec);
                vlMemoryIdScope scope(mem, rec.memoryId);
                {
                    vlUsing<vlTextBlock> own(rec.blocks);
                    vlTextBlock& nb = own[0];
                    if (nb.text == nullptr) nb.text = vlNewMemory(mem, 1, 0, 32, 0);
                    int32_t length = vlGetMemoryCount(nb.text);
                    nb.begin = 0;
                    nb.end = length;
                    nb.flags |= vlBlockStoredRebuild;
                    nb.charState = 2;
                    // The text as read decides the size; the runs, links and selection below are
                    // all measured against it.
                    rec.textSize = length;
                }
                makeRunsSound(rec.styleRuns, styles, rec.textSize);
                makeRunsSound(rec.parRuns, pars, rec.textSize);
                makeLinksSound(rec.sourceLinks, rec.textSize);
                makeLinksSound(rec.targetLinks, rec.textSize);
                makePointsSound(rec.selection, &rec.selectCount, rec.textSize);
                if (rec.insertStyle != 0xFFFF && rec.insertStyle >= styles) rec.insertStyle = 0;
                rec.self = subref;
                // textSize and insertStyle were corrected in the copy alone, so it is stored
                // before going one level deeper.
                auto* at = static_cast<vlSubref*>(vlUseMemoryRecord(subref, r, 1));
                *at = rec;
                vlUnuseMemory(subref);
                fixUpSubrefs(doc, rec.blocks, styles, pars);
            }
        }
    }
}

// Every block gets a text; blocks past the block limit are cut into parts;
// empty blocks go (but one); ranges and the text size follow the text.
void makeBlocksSound(vlDoc* doc) {
    vlDropTextEdges(doc);
    vlGlobals* g = doc->globals;
    // A configured block size counts if it lies between 1 and vlMaxBlockLength; otherwise the
    // maximum is used.
    int32_t limit = g->blockSize > 0 && g->blockSize <= vlMaxBlockLength ? g->blockSize : vlMaxBlockLength;
    for (int32_t i = 0; i < vlGetMemoryCount(doc->blocks); ++i) {
        vlTextBlock* b = static_cast<vlTextBlock*>(vlUseMemoryRecord(doc->blocks, i, 1));
        if (b->text == nullptr) b->text = newText(doc);
        int32_t length = vlGetMemoryCount(b->text);
        vlUnuseMemory(doc->blocks);
        // Cutting starts above the maximum but cuts at limit. If the maximum were 4000 and the
        // limit 1000, 4500 bytes would become 1000 and 3500, and the 3500 would stay whole. A rest
        // that is still too long is cut again, because the loop comes to it next.
        if (length > vlMaxBlockLength) {
            // Move what lies past the limit into a new block after it.
            vlMemRef rest = newText(doc);
            vlSetMemoryCount(rest, length - limit);
            vlTextBlock copy;
            // copy shares the handles of block i, so shortening copy.text and copy.nestedRefs
            // alters the block itself and nothing has to be written back.
            vlGetMemoryRecord(doc->blocks, i, &copy);
            std::memcpy(vlUseMemory(rest), static_cast<char*>(vlUseMemory(copy.text)) + limit,
                        static_cast<size_t>(length - limit));
            vlUnuseMemory(copy.text);
            vlUnuseMemory(rest);
            // Must follow the copying above, which takes its bytes from beyond limit, and must
            // precede countMarks below, which is to see the first part alone.
            vlSetMemoryCount(copy.text, limit);
            // Nested texts whose marks moved go with them.
            vlMemRef movedRefs = nullptr;
            if (copy.nestedRefs != nullptr) {
                // The marks left in the first part tell how many nested texts stay. With 5 nested
                // texts and 3 marks before the cut, the first 3 stay and the last 2 move.
                int32_t keep = std::min(countMarks(copy.text), vlGetMemoryCount(copy.nestedRefs));
                int32_t moved = vlGetMemoryCount(copy.nestedRefs) - keep;
                movedRefs = vlNewMemory(g->mem, sizeof(vlMemRef), moved, 8, 0);
                if (moved > 0) {
                    vlUsing<vlMemRef> from(copy.nestedRefs);
                    vlUsing<vlMemRef> to(movedRefs);
                    std::copy(from.get() + keep, from.get() + keep + moved, to.get());
                }
                vlSetMemoryCount(copy.nestedRefs, keep);
            }
            auto* next = static_cast<vlTextBlock*>(vlInsertMemory(doc->blocks, i + 1, 1));
            *next = vlTextBlock{};
            next->nestedRefs = movedRefs;
            next->text = rest;
            next->charState = 2;
            next->flags = vlBlockNew;
            vlUnuseMemory(doc->blocks);
        }
    }
    // Runs backwards so that a deletion does not shift blocks still to be visited, and stops at
    // one block. If all are empty, block 0 remains.
    for (int32_t i = vlGetMemoryCount(doc->blocks) - 1; i >= 0 && vlGetMemoryCount(doc->blocks) > 1; --i) {
        vlTextBlock b;
        vlGetMemoryRecord(doc->blocks, i, &b);
        if (vlGetMemoryCount(b.text) != 0) continue;
        disposeBlockMemory(b, g->mem);
        vlDeleteMemory(doc->blocks, i, 1);
    }
    if (vlGetMemoryCount(doc->blocks) == 0) {
        vlMemRef text = newText(doc);
        auto* b = static_cast<vlTextBlock*>(vlAppendMemory(doc->blocks, 1, 1));
        b->text = text;
        b->charState = 2;
        b->flags = vlBlockNew;
        vlUnuseMemory(doc->blocks);
    }
    const vlDisplayServices* ds = g->display;
    int32_t offset = 0;
    vlUsing<vlTextBlock> blocks(doc->blocks);
    // Offsets are laid end to end from the real lengths: texts of 10 and 5 bytes span 0 to 10 and
    // 10 to 15, and the text size becomes 15. The stored begins and ends no longer count.
    for (int32_t i = 0; i < blocks.count(); ++i) {
        vlTextBlock& b = blocks[i];
        int32_t length = vlGetMemoryCount(b.text);
        b.begin = offset;
        b.end = offset + length;
        offset = b.end;
        if (b.lines == nullptr && ds != nullptr && ds->initTextBlock != nullptr) {
            // A block read from the stream: give it the line list and the
            // nested-text list of a new block, keeping what was stored.
            vlTextBlock fresh{};
            ds->initTextBlock(doc, b.begin, b.text, &fresh, 1);
            // Set again after the call, so that memory made from here on goes to the document
            // whatever id the service left current.
            g->mem->currentMemoryId = doc->memoryId;
            fresh.flags = b.flags;
            fresh.lineCount = b.lineCount;
            fresh.parCount = b.parCount;
            fresh.firstLine = b.firstLine;
            fresh.firstPar = b.firstPar;
            fresh.lastLine = b.lastLine;
            fresh.lastValue = b.lastValue;
            fresh.bounds = b.bounds;
            fresh.begin = b.begin;
            fresh.end = b.end;
            if (b.nestedRefs != nullptr) {
                // The new block came with a list of its own; it is released so that the list read
                // from the stream can take its place.
                vlDisposeMemory(fresh.nestedRefs);
                fresh.nestedRefs = b.nestedRefs;
            }
            blocks.refresh();
            blocks[i] = fresh;
        }
    }
    doc->textSize = offset;
    doc->currentBlocks = doc->blocks;
}

// Returns the number of records, at least one. The checks that follow depend on it, since they
// replace a bad index with 0 and record 0 must then exist.
template <typename T>
int32_t ensureOneRecord(vlMemRef list, const T& fallback) {
    if (vlGetMemoryCount(list) == 0) {
        *static_cast<T*>(vlAppendMemory(list, 1, 0)) = fallback;
        vlUnuseMemory(list);
    }
    return vlGetMemoryCount(list);
}

// Run 0 at offset 0, offsets rising inside the text, the end run past it,
// every index naming a record.
void makeRunsSound(vlMemRef list, int32_t records, int32_t textSize) {
    int32_t n = vlGetMemoryCount(list);
    if (n < 2) {
        uint16_t index = 0;
        // A single run keeps its index, so the whole text takes the one format that was stored.
        if (n == 1) index = static_cast<const vlStyleRun*>(vlUseMemoryRecord(list, 0, 0))->index;
        vlSetMemoryCount(list, 2);
        vlUsing<vlStyleRun> runs(list);
        runs[0] = vlStyleRun{0, index, 0};
        runs[1] = vlStyleRun{0, index, 0};
        n = 2;
    }
    vlUsing<vlStyleRun> runs(list);
    // The first run starts the text before the others are measured against
    // it: a run left at offset 0 behind it would be empty.
    runs[0].offset = 0;
    int32_t kept = 1;
    for (int32_t i = 1; i < n - 1; ++i) {
        // Traced with a text size of 10 and offsets 3, 0, 4, 4, 12, 20: the first becomes 0, then
        // 0 is dropped as not rising, 4 is kept, the second 4 is dropped and 12 lies outside. The
        // end run moves to 12, leaving 0, 4, 12.
        if (runs[i].offset > runs[kept - 1].offset && runs[i].offset <= textSize) runs[kept++] = runs[i];
    }
    runs[kept++] = runs[n - 1];
    // The end run lies two past the text, beyond textSize itself, where a run may still start for
    // an empty last paragraph.
    runs[kept - 1].offset = textSize + 2;
    for (int32_t i = 0; i < kept; ++i) {
        if (runs[i].index >= records) runs[i].index = 0;
        runs[i].reserved6 = 0;
    }
    vlSetMemoryCount(list, kept);
}

// A paragraph's format starts with the paragraph: a run of one that starts
// inside a paragraph (a damaged file) starts with the next paragraph
// instead, or goes when another run or the end of the text comes first, or
// when it would only go on with the format before it.  The empty paragraph
// after a text's last paragraph end is a paragraph too: a run may start it
// (the ordinary paragraph after a table that ends the text).
void startParRunsAtParagraphs(vlDoc* doc) {
    // Needs sound blocks and runs: makeRunsSound has put run 0 at offset 0 and the inner runs
    // above it, so at - 1 below is never negative.
    const uint8_t parEnd = uint8_t(doc->globals->codes.parEnd);
    auto byteAt = [&](int32_t offset) {
        int32_t i = vlFindBlockIndex(doc, offset);
        // A block that cannot be loaded, like an offset without a byte, answers 0.
        if (!vlLoadBlock(doc, i)) return uint8_t(0);
        vlUsing<vlTextBlock> blocks(doc->blocks);
        const vlTextBlock& b = blocks[i];
        if (b.text == nullptr || offset < b.begin || offset - b.begin >= vlGetMemoryCount(b.text)) return uint8_t(0);
        uint8_t c = 0;
        vlGetMemoryRecord(b.text, offset - b.begin, &c);
        return c;
    };
    vlUsing<vlStyleRun> runs(doc->parRuns);
    const int32_t n = runs.count();
    int32_t kept = 1;
    for (int32_t i = 1; i < n - 1; ++i) {
        // Say the text has 6 bytes with paragraph ends at 2 and 5. A run at 1 moves on to 3. A run
        // at 4 moves to 6, the end of the text, and may stay there because byte 5 ends a
        // paragraph.
        int32_t at = runs[i].offset;
        while (at < doc->textSize && byteAt(at - 1) != parEnd) ++at;
        // This is the next run's offset as stored, before its own move. It is still intact, since
        // kept never passes i and writing happens behind the reading.
        const int32_t next = runs[i + 1].offset;
        const bool paragraphStart = at < doc->textSize || byteAt(at - 1) == parEnd;
        // A run at 1 that moves to 3 while the next already starts at 3 would cover nothing, so it
        // goes. The index is compared with the last run kept, which is the format in force here.
        if (!paragraphStart || at >= next || runs[i].index == runs[kept - 1].index) continue;
        runs[kept] = runs[i];
        runs[kept++].offset = at;
    }
    runs[kept++] = runs[n - 1];
    vlSetMemoryCount(doc->parRuns, kept);
}

void makeLinksSound(vlMemRef list, int32_t textSize) {
    // The last record is the end mark, so an empty list is given one.
    if (vlGetMemoryCount(list) == 0) {
        auto* sentinel = static_cast<vlLinkInfo*>(vlAppendMemory(list, 1, 1));
        (void)sentinel;
        vlUnuseMemory(list);
    }
    vlUsing<vlLinkInfo> links(list);
    int32_t n = links.count();
    for (int32_t i = 0; i < n - 1; ++i) {
        vlLinkInfo& l = links[i];
        // begin is clamped first because it is the lower limit for end; a link stored as 8 to 5
        // becomes the empty 8 to 8.
        l.begin = std::clamp(l.begin, 0, textSize);
        l.end = std::clamp(l.end, l.begin, textSize);
        l.text[sizeof l.text - 1] = 0;
    }
    // Whatever the last record held as its range, it becomes the end mark, at the same distance
    // past the text as the end run of a run list.
    links[n - 1].begin = links[n - 1].end = textSize + 2;
    links[n - 1].text[sizeof links[n - 1].text - 1] = 0;
}

// Runs after the blocks and their text size are settled. Besides the selection it brings marked
// ranges and anchors inside the text, both of which may be null.
void makeSelectionSound(vlDoc* doc, bool markForLayout) {
    if (vlGetMemoryCount(doc->selection) < 2) {
        int32_t n = vlGetMemoryCount(doc->selection);
        vlSetMemoryCount(doc->selection, 2);
        vlUsing<vlSelectPoint> points(doc->selection);
        for (int32_t i = n; i < 2; ++i) points[i] = vlSelectPoint{};
    }
    vlUsing<vlSelectPoint> points(doc->selection);
    int32_t n = points.count();
    if (doc->selectCount * 2 > n) doc->selectCount = static_cast<uint16_t>(n / 2);
    int32_t size = doc->textSize;
    for (int32_t i = 0; i < n; ++i) {
        vlSelectPoint& p = points[i];
        p.offset = std::clamp(p.offset, 0, size);
        p.unitBegin = std::clamp(p.unitBegin, 0, size);
        p.unitEnd = std::clamp(p.unitEnd, 0, size);
    }
    if (markForLayout) {
        // With 3 ranges the first 6 points are marked; with none, the first point still is.
        int32_t marked = doc->selectCount == 0 ? 1 : doc->selectCount * 2;
        for (int32_t i = 0; i < marked && i < n; ++i) points[i].flags |= vlPointRecompute;
    }
    if (doc->markedRanges != nullptr) {
        vlUsing<vlSelectPair> pairs(doc->markedRanges);
        for (int32_t i = 0; i < pairs.count(); ++i) {
            pairs[i].begin = std::clamp(pairs[i].begin, 0, size);
            pairs[i].end = std::clamp(pairs[i].end, pairs[i].begin, size);
        }
    }
    if (doc->anchors != nullptr) {
        vlUsing<vlAnchor> anchors(doc->anchors);
        for (int32_t i = 0; i < anchors.count(); ++i) anchors[i].offset = std::clamp(anchors[i].offset, 0, size);
    }
}

void notifyReadHandler(vlDoc* doc, vlMemRef list) {
    vlFileHandler* h = vlFindFileHandler(list, vlKeyReadNotify, nullptr);
    if (h == nullptr) return;
    // The handler is copied and the list released before any call, so the procedure runs without
    // the list held in use.
    vlFileHandler handler = *h;
    vlUnuseMemory(list);
    if (handler.readProc == nullptr) return;
    auto tell = [&](int32_t verb, int32_t index, void* record, int32_t size) {
        // Fresh copies for every call: a handler that changes aux or length does not affect the
        // next one.
        int32_t aux = verb;
        int32_t length = size;
        handler.readProc(doc, vlKeyReadNotify, record, &aux, index, &length);
    };
    tell(0, 0, nullptr, 0);
    struct Kind {
        vlMemRef list;
        int32_t verb;
    } kinds[] = {{doc->fonts, 2}, {doc->styles, 1}, {doc->pars, 3}};
    // The handler first gets verb 0, then every font, style and paragraph format in this order,
    // each with its own verb, and verb 4 at the end. The records are passed in place, so changes
    // to them stay.
    for (const Kind& k : kinds) {
        int32_t size = vlGetMemoryRecordSize(k.list);
        for (int32_t i = 0; i < vlGetMemoryCount(k.list); ++i) {
            char* record = static_cast<char*>(vlUseMemoryRecord(k.list, i, 1));
            tell(k.verb, i, record, size);
            vlUnuseMemory(k.list);
        }
    }
    tell(4, 0, nullptr, 0);
}


// Keeps the measures a stream gave within what layout can add up: lengths
// within +-vlMaxStoredMeasure, the areas sound, the resolution they belong
// to within what a device has.
constexpr int32_t kMostDotsPerInch = 4800;

// An area's rectangles clamped, none turned inside out, and its bounds
// (record 0) holding every part, as layout takes them to.
void clampStoredShape(vlShape shape) {
    if (shape == nullptr) return;
    vlUsing<vlRect> rects(shape);
    if (rects.count() < 2) return;
    vlRect& bounds = rects[0];
    vlClampStoredRect(&bounds);
    for (int32_t i = 1; i < rects.count(); ++i) {
        vlRect& r = rects[i];
        vlClampStoredRect(&r);
        // A rectangle with its bottom above its top is made empty, not swapped: top 50 and bottom
        // 20 give 50 and 50.
        r.bottom = std::max(r.bottom, r.top);
        r.right = std::max(r.right, r.left);
        // The bounds grow to take in each part but never shrink, so stored bounds larger than the
        // parts are kept.
        bounds.top = std::min(bounds.top, r.top);
        bounds.left = std::min(bounds.left, r.left);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
        bounds.right = std::max(bounds.right, r.right);
    }
}

void clampStoredMeasures(vlDoc* doc) {
    auto clamp = [](int32_t& v) { v = vlClampStoredMeasure(v); };
    for (int32_t* v : {&doc->storedScroll.h, &doc->storedScroll.v, &doc->scroll.h, &doc->scroll.v,
                       &doc->visibleOrigin.h, &doc->visibleOrigin.v})
        clamp(*v);
    // The upper 16 bits hold dots per inch. A value outside 1 to kMostDotsPerInch becomes 0, which
    // makes fixUp take the device's resolution and leave the measures unscaled.
    if ((doc->resolution >> 16) < 1 || (doc->resolution >> 16) > kMostDotsPerInch) doc->resolution = 0;
    for (vlShape shape : {doc->visible, doc->page, doc->exclusion}) clampStoredShape(shape);
    {
        vlUsing<vlStyleInfo> styles(doc->styles);
        for (int32_t i = 0; i < styles.count(); ++i)
            for (int32_t* v : {&styles[i].ascent, &styles[i].descent, &styles[i].leading}) clamp(*v);
    }
    vlUsing<vlParInfo> pars(doc->pars);
    for (int32_t i = 0; i < pars.count(); ++i) vlClampParMeasures(&pars[i]);
}

// Makes a document read from a stream sound and consistent, whatever the
// stream held.  Runs after every read, also after an error.
void fixUp(vlDoc* doc, vlMemRef list) {
    vlGlobals* g = doc->globals;
    const vlDisplayServices* ds = g->display;
    if (ds != nullptr && ds->initDocScaling != nullptr) ds->initDocScaling(doc);
    doc->cachedOffsets[0] = doc->cachedOffsets[1] = -1;

    // Asks whether this read has a handler for the lines key, not whether the stream held lines. A
    // handler that is found leaves the list in use, hence the release.
    vlFileHandler* h3 = vlFindFileHandler(list, vlKeyLines, nullptr);
    bool hasLines = h3 != nullptr;
    if (h3 != nullptr) vlUnuseMemory(list);

    makeBlocksSound(doc);
    if (!hasLines) {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        for (int32_t i = 0; i < blocks.count(); ++i) blocks[i].flags |= vlBlockStoredRebuild;
    }

    // Before anything that checks an index: the counts bound the indexes in runs and styles, and
    // each list must have a record 0 to fall back on.
    int32_t fontCount = ensureOneRecord(doc->fonts, g->defaultFont);
    int32_t styleCount = ensureOneRecord(doc->styles, g->defaultStyle);
    int32_t parCount = ensureOneRecord(doc->pars, g->defaultPar);
    fixUpSubrefs(doc, doc->blocks, styleCount, parCount);
    makeRunsSound(doc->styleRuns, styleCount, doc->textSize);
    makeRunsSound(doc->parRuns, parCount, doc->textSize);
    // Follows makeRunsSound, whose ordered runs and end run it takes for granted.
    startParRunsAtParagraphs(doc);
    makeLinksSound(doc->sourceLinks, doc->textSize);
    makeLinksSound(doc->targetLinks, doc->textSize);
    makeSelectionSound(doc, !hasLines);
    if (doc->insertStyle != 0xFFFF && doc->insertStyle >= styleCount) doc->insertStyle = 0;
    // Styles and floating objects name their objects by stored position
    // until now.
    if (ds != nullptr && ds->relinkObjects != nullptr) {
        ds->relinkObjects(doc);
    } else if (doc->readPositions & vlReadStylePositions) {
        vlUsing<vlStyleInfo> styles(doc->styles);
        // Without a service to relink them, the references still come from the stream and name no
        // live object, so they are cleared.
        for (int32_t i = 0; i < styles.count(); ++i) styles[i].embedRef = nullptr;
    }
    doc->readPositions = 0;

    // The first clamping keeps the scaling below from starting with extreme measures.
    clampStoredMeasures(doc);
    // The resolution the stored measures belong to.
    int32_t current = doc->device.resolution;
    if (doc->resolution == 0) doc->resolution = current;
    const vlDisplayServices* display = doc->globals->display;
    // The upper halves alone are compared: a stream at 72 dots per inch read for a device at 96 is
    // rescaled, while a difference in the lower half is ignored.
    if ((doc->resolution >> 16) != (current >> 16) && display != nullptr && display->changeResolution != nullptr)
        display->changeResolution(doc, current >> 16, doc->resolution >> 16, (doc->saveSkip & vlSkipDocInfo) == 0);
    doc->resolution = current;
    // Scaled to the device the measures may have grown past the limit again;
    // kept within it, a document reads back as it was written.
    clampStoredMeasures(doc);

    // Called before the checks below, so font numbers, companions and names that a handler changes
    // are still checked.
    notifyReadHandler(doc, list);

    {
        vlUsing<vlFontInfo> fonts(doc->fonts);
        for (int32_t i = 0; i < fonts.count(); ++i) {
            vlFontInfo& f = fonts[i];
            // A record read was stored: marked as never stored, it would be
            // left out of the next write while the styles still point at it.
            f.flags &= static_cast<uint16_t>(~(vlFontFound | vlFontUseSecond | vlFontNotStored));
            // The mask ignores the low byte and the top four bits, so 0x100 to 0x1FF pass. Any
            // other encoding, such as 0, takes its langInfo from the locale and is flagged for it.
            if ((f.encoding & 0x0FFFFF00) != 0x100) {
                f.langInfo = f.locale;
                f.flags |= vlFontStoredCopy;
            }
            // The names are bounded before the font hook gets the record.
            terminateName(f.faceName, (f.flags & vlFontNameZ) != 0);
            terminateName(f.secondName, (f.flags & vlFontSecondZ) != 0);
            vlCallHook<vlGhFontInit>(doc, &f);
        }
    }
    {
        // Styles come after the fonts, because the style hook is given a font that its own hook
        // has already prepared.
        vlUsing<vlFontInfo> fonts(doc->fonts);
        vlUsing<vlStyleInfo> styles(doc->styles);
        int32_t n = styles.count();
        for (int32_t i = 0; i < n; ++i) {
            vlStyleInfo& s = styles[i];
            s.classFlags &= ~uint32_t{0x200000 | vlClassNotStored};
            // The font pointer and cache index belong to the running program, so stored values are
            // discarded.
            s.font = nullptr;
            s.fontCacheIndex = 0;
            // With 3 fonts, an index of 7 becomes 2 and -5 becomes 0. An index of -1 is kept, and
            // the hook is then given font 0.
            if (s.fontIndex >= fontCount) s.fontIndex = static_cast<int16_t>(fontCount - 1);
            if (s.fontIndex < -1) s.fontIndex = 0;
            if (s.companion < 0 || s.companion >= n) s.companion = 0;
            vlFontInfo& font = fonts[s.fontIndex < 0 ? 0 : s.fontIndex];
            vlCallHook<vlShInit>(&s, doc, &s, &font);
        }
    }
    {
        vlUsing<vlParInfo> pars(doc->pars);
        for (int32_t i = 0; i < pars.count(); ++i) pars[i].keepOptions &= static_cast<int16_t>(~0x200);
    }
    if (doc->formatWord != vlDocFormatWord && ds != nullptr && ds->invalidateRange != nullptr)
        ds->invalidateRange(doc, 0, doc->textSize);

    // From here the document counts as one of the current version. readName has already turned
    // wide names into bytes, so the flag for them must go too; left set, it would misdescribe the
    // names now held.
    doc->version = vlStoredVersion;
    doc->docFlags &= ~(vlDocWideNames | 0x8000 | vlDocWideText);
    doc->formatWord = vlDocFormatWord;
}

// Keys the standard read procedure has a case for.
bool vlStandardKeyRead(int16_t key) {
    switch (key) {
        case vlKeyStreamHeader:
        case vlKeyDocHeader:
        case vlKeyBlocks:
        case vlKeyBlockText:
        case vlKeyStyleRuns:
        case vlKeyParRuns:
        case vlKeyStyles:
        case vlKeyPars:
        case vlKeyFonts:
        case vlKeyVisibleArea:
        case vlKeyPageArea:
        case vlKeyExclusionArea:
        case vlKeySelection:
        case vlKeyMarkedRanges:
        case vlKeyDocInfo:
        case vlKeyPageValues:
        case vlKeyExclusionValues:
        case vlKeyNamedStyles:
        case vlKeyAnchors:
        case vlKeySourceLinks:
        case vlKeyTargetLinks:
        case vlKeyObjects:
            return true;
        default:
            return false;
    }
}

// --- The loop ----------------------------------------------------------------------------------

struct Target {
    // Outside the code that sets or clears them, both are null or both are set: ref is what
    // vlUnuseDoc needs, doc is the document that vlUseDoc gave for it.
    vlDocRef ref = nullptr;
    vlDoc* doc = nullptr;
};

}  // namespace

// --- Public ------------------------------------------------------------------------------------

int32_t vlReadRecordHeader(vlIoProc io, int32_t* position, vlMemRef file, int16_t* key, uint32_t* length,
                           int32_t* aux) {
    char header[vlRecordHeaderSize];
    // Goes in as the number of bytes wanted and comes back as the number read; a header cut short
    // counts as the end of the data.
    int32_t n = vlRecordHeaderSize;
    int32_t code = vlIoErrorCode(io(header, vlIoBytes, position, &n, file));
    if (code != 0) return static_cast<uint16_t>(code);
    if (n != vlRecordHeaderSize) return vlErrEndOfData;
    if (!vlParseRecordHeader(header, key, length, aux)) return vlErrBadStream;
    return 0;
}

uint16_t vlCallErrorHandler(vlDoc* doc, vlMemRef list, uint16_t code, uint16_t writeFlag, void* data) {
    vlGlobals* g = doc->globals;
    vlMemGlobals* mem = g->mem;
    mem->lastError = code;
    if (list == nullptr) list = g->handlers;
    vlFileHandler* h = vlFindFileHandler(list, vlKeyErrorHandler, nullptr);
    // With no error handler in the list the error is dropped, and the 0 returned lets the reading
    // go on.
    if (h == nullptr) {
        mem->lastError = 0;
        return 0;
    }
    vlFileHandler handler = *h;
    vlUnuseMemory(list);
    vlRecordProc proc = writeFlag != 0 ? handler.writeProc : handler.readProc;
    // The handler gets the code through cell and may change it: 0 means carry on, anything else is
    // the error left to raise. It is called until it returns non-zero. If the handler has no
    // procedure, the code comes back unchanged.
    int32_t cell = code;
    int32_t state = 0;
    if (proc != nullptr)
        while (proc(doc, vlKeyErrorHandler, data, &cell, 0, &state) == 0) {
        }
    uint16_t result = static_cast<uint16_t>(cell);
    mem->lastError = result;
    return result;
}

// Reads one record of a standard key. aux is a count for most keys, but the text offset for
// vlKeyBlockText and the version for vlKeyStreamHeader. A return of 1 ends the record; 0 asks to
// be called again, which for the stream header makes vlReadDoc raise.
int32_t vlStandardReadHandler(vlDoc* doc, int16_t key, void* data, int32_t* aux, int32_t, int32_t* length) {
    if (key == vlKeyErrorHandler) {
        // Unknown keys and differing character settings are forgiven, so the read goes on past
        // them; other codes are left as they are.
        if (*aux == vlErrUnknownKey || *aux == vlErrCharSettings) *aux = 0;
        return 1;
    }
    if (!vlStandardKeyRead(key) || vlStoredKeySkipped(doc, key)) return 1;
    if (key == vlKeyVisibleArea && (doc->docFlags & vlDocKeepVisible) != 0) return 1;
    auto* ref = static_cast<vlMemRef>(data);
    vlUnpackState u;
    vlBeginUnpack(&u, ref, 0);
    struct EndUnpack {
        vlUnpackState* u;
        // The destructor ends the unpacking on each of the many returns below.
        ~EndUnpack() { vlEndUnpack(u); }
    } end{&u};
    // The version is the document's at this moment, so the stream header has to be handled before
    // records whose layout depends on it.
    vlFieldUnpacker io{{}, &u, doc->version};
    int64_t size = ref != nullptr ? vlGetMemoryByteSize(ref) : 0;
    // The allowance grows with the record's size, which ties the memory a record may claim to the
    // bytes really there.
    vlReadBudget budget{vlReadBudgetBase + vlReadBudgetPerByte * size, doc->globals->mem};
    int32_t count = std::max(*aux, 0);
    (void)length;
    switch (key) {
        case vlKeyStreamHeader:
            if (vlUnpackNumber(&u) != vlStreamMagic) return 0;
            if (doc->stateFlags != 0) doc->version = *aux;
            return 1;
        case vlKeyDocHeader:
            vlDocHeaderFields(io, doc);
            return 1;
        case vlKeyBlocks:
            readBlocks(doc, io, count, &budget);
            return 1;
        case vlKeyBlockText:
            // Takes the raw aux and not count, because here it is an offset.
            readBlockText(doc, io, *aux, &budget);
            return 1;
        case vlKeyStyleRuns:
            readRuns(doc->styleRuns, io, count, &budget);
            return 1;
        case vlKeyParRuns:
            readRuns(doc->parRuns, io, count, &budget);
            return 1;
        case vlKeyStyles:
            readStyles(doc, io, count, &budget);
            return 1;
        case vlKeyPars:
            readPars(doc, io, count, &budget);
            return 1;
        case vlKeyFonts:
            readFonts(doc, io, count, &budget);
            return 1;
        case vlKeyVisibleArea:
            readShape(doc, doc->visible, key, io, count, &budget);
            return 1;
        case vlKeyPageArea:
            readShape(doc, doc->page, key, io, count, &budget);
            return 1;
        case vlKeyExclusionArea:
            readShape(doc, doc->exclusion, key, io, count, &budget);
            return 1;
        case vlKeySelection:
            readSelection(doc, io, count, &budget);
            return 1;
        case vlKeyMarkedRanges:
            readMarkedRanges(doc, io, count, &budget);
            return 1;
        case vlKeyDocInfo:
            readDocInfo(doc, io, &budget);
            return 1;
        case vlKeyPageValues:
            readValues(doc->pageValues, io, count, &budget);
            return 1;
        case vlKeyExclusionValues:
            // One key has two layouts and the document flags choose between them, so the flags
            // must be read before this record.
            if ((doc->docFlags & vlDocFloatingObjects) != 0) {
                const vlDisplayServices* ds = doc->globals->display;
                if (ds != nullptr && ds->readFloatingObjects != nullptr) {
                    // It marks the list as holding stored positions.
                    ds->readFloatingObjects(doc, io.s, count, &budget);
                } else {
                    skipFloatingObjects(doc, io, count);
                }
            } else {
                readValues(doc->exclusionValues, io, count, &budget);
            }
            return 1;
        case vlKeyObjects: {
            const vlDisplayServices* ds = doc->globals->display;
            if (ds != nullptr && ds->readObjects != nullptr) ds->readObjects(doc, io.s, count, &budget);
            return 1;
        }
        case vlKeyNamedStyles:
            readNamedStyles(doc, io, count, &budget);
            return 1;
        case vlKeyAnchors:
            readAnchors(doc, io, count, &budget);
            return 1;
        case vlKeySourceLinks:
            vlReadLinks(doc, doc->sourceLinks, vlDefaultSourceLinkProc, io, count, &budget);
            return 1;
        case vlKeyTargetLinks:
            vlReadLinks(doc, doc->targetLinks, vlDefaultTargetLinkProc, io, count, &budget);
            return 1;
        default:
            return 1;
    }
}

namespace {

// The character settings of a stream against the engine's own.
bool sameCharSettings(vlGlobals* g, vlMemRef data) {
    vlUnpackState u;
    vlBeginUnpack(&u, data, 0);
    vlFieldUnpacker io{{}, &u, vlStoredVersion};
    // The locals start as the engine's own values, so whatever the record leaves unset compares
    // equal. The assertions keep the raw copying and comparing within matching sizes.
    uint16_t codes[vlCharSettingCodes];
    static_assert(sizeof codes == sizeof g->codes);
    std::memcpy(codes, &g->codes, sizeof codes);
    vlSpecialChar specials[vlSpecialCount];
    static_assert(sizeof specials == vlCharSettingSpecialBytes);
    std::memcpy(specials, g->specials, sizeof specials);
    vlColor background = g->background;
    vlColor reference = g->referenceWhite;
    for (uint16_t& c : codes) io.n16(c);
    vlUnpackBytes(&u, specials, static_cast<int32_t>(sizeof specials));
    io.color(background);
    io.color(reference);
    vlEndUnpack(&u);
    return std::memcmp(codes, &g->codes, sizeof codes) == 0 &&
           std::memcmp(specials, g->specials, sizeof specials) == 0 &&
           std::memcmp(&background, &g->background, sizeof background) == 0 &&
           std::memcmp(&reference, &g->referenceWhite, sizeof reference) == 0;
}

}  // namespace

// Reads a whole stream from *position on. keys and count choose the records wanted, and a null
// keys passes a count of 0. A given io serves headers and data alike; without one, headers go
// through the display's fileRead and data through each handler's readBytes. Errors are caught,
// everything is made consistent and released, and the code is then returned.
int32_t vlReadDoc(vlDocRef docRef, int32_t* position, const int16_t* keys, uint16_t count, vlIoProc io,
                  vlMemRef file) {
    vlDoc* main = vlUseDoc(docRef);
    // What is read replaces the text: it is read into the main text.
    vlLeaveAllSubrefs(main);
    vlGlobals* g = main->globals;
    vlMemGlobals* mem = g->mem;
    const vlDisplayServices* ds = g->display;
    vlIoProc headerIo = io != nullptr ? io : (ds != nullptr ? ds->fileRead : nullptr);
    int32_t previousId = mem->currentMemoryId;
    vlMemRef list = nullptr;
    vlMemRef data = nullptr;
    Target further;  // a further document of the stream being read into
    bool fixedMain = false;
    int32_t end = 0;
    bool endReached = false;

    auto finishFurther = [&] {
        if (further.doc == nullptr) return;
        vlDoc* doc = further.doc;
        // Cleared before fixUp, so that the cleanup below does not start on the same document
        // again if fixUp raises.
        further.doc = nullptr;
        fixUp(doc, list);
        doc->attributes &= ~vlAttrReading;
        vlUnuseDoc(further.ref);
        further.ref = nullptr;
        mem->currentMemoryId = main->memoryId;
    };

    uint16_t code = vlCatchErrors(mem, [&] {
        if (g->handlers == nullptr) vlBuildStandardHandlers(g);
        list = vlMakeHandlerList(g, keys, keys != nullptr ? count : 0);
        mem->currentMemoryId = main->memoryId;
        if (ds != nullptr && ds->flushCharLocs != nullptr) ds->flushCharLocs(main);
        main->attributes |= vlAttrReading;
        if (headerIo == nullptr) vlRaiseError(mem, vlErrEndOfData, 0);
        auto filter = [&](int32_t error) {
            // Every error that may be forgiven passes through here: the error handler can turn it
            // into 0, and the reading then continues.
            if (error == 0) return;
            uint16_t left = vlCallErrorHandler(main, list, static_cast<uint16_t>(error), 0, data);
            if (left != 0) vlRaiseError(mem, left, 0);
        };
        int32_t zero = 0;
        // Asks for the size of the stream, which arrives in end and bounds everything below.
        filter(vlIoErrorCode(headerIo(&end, vlIoSize, position, &zero, file)));
        if (*position >= end) vlRaiseError(mem, vlErrEndOfData, 0);
        vlCallHook<vlGhTextNotify>(main, 4, 0, end);
        data = vlNewMemory(mem, 1, 0, 0, 0);

        vlDoc* target = main;
        bool skipping = false;
        bool first = true;
        while (*position < end) {
            int32_t start = *position;
            if (end - start < vlRecordHeaderSize) vlRaiseError(mem, vlErrBadStream, 0);
            int16_t key = 0;
            uint32_t storedLength = 0;
            int32_t aux = 0;
            filter(vlReadRecordHeader(headerIo, position, file, &key, &storedLength, &aux));
            int32_t dataStart = start + vlRecordHeaderSize;
            // Compared in 64 bits, as the stored length is unsigned and could turn negative as an
            // int32_t. With data starting at 900 and an end at 1000, a stored length of 500
            // becomes 100.
            int32_t length = static_cast<int32_t>(std::min<int64_t>(storedLength, end - dataStart));
            // Fixed before any handler runs and assigned after it, so the next header is found
            // wherever the reading of the data left the position.
            int32_t next = dataStart + length;
            if (key == vlKeyEnd) {
                *position = next;
                endReached = true;
                break;
            }
            // The first record must have a key of zero or below; a positive one is taken as a sign
            // that this is no stream.
            if (first && key > 0) vlRaiseError(mem, vlErrBadStream, 0);
            first = false;
            if (key == vlKeyDocHeader && aux != 0) {
                // A further document: the key-18 handler may name one.
                finishFurther();
                target = main;
                // Until a handler supplies a document, the records that follow are passed over;
                // they must not land in the main document.
                skipping = true;
                vlFileHandler* h18 = vlFindFileHandler(list, vlKeyTargetDoc, nullptr);
                if (h18 != nullptr) {
                    vlFileHandler handler = *h18;
                    vlUnuseMemory(list);
                    vlDocRef supplied = nullptr;
                    int32_t furtherAux = aux;
                    int32_t furtherLength = length;
                    // The standard handler is left out because it has no case for this key and
                    // could name no document.
                    if (handler.readProc != nullptr && handler.readProc != vlStandardReadHandler)
                        handler.readProc(main, vlKeyTargetDoc, &supplied, &furtherAux, 0, &furtherLength);
                    if (supplied != nullptr) {
                        further.ref = supplied;
                        further.doc = vlUseDoc(supplied);
                        further.doc->attributes |= vlAttrReading;
                        mem->currentMemoryId = further.doc->memoryId;
                        target = further.doc;
                        // The header record in hand is then handled below like any other, now with
                        // the supplied document as target.
                        skipping = false;
                    }
                }
            }
            vlFileHandler handler{};
            bool have = false;
            if (!skipping) {
                if (key == vlKeyStreamHeader) {
                    // The stream header goes to the standard handler whichever keys were asked
                    // for, because the version needed by other records comes from it.
                    vlInitFileHandler(&handler, vlKeyStreamHeader);
                    handler.readProc = vlStandardReadHandler;
                    have = true;
                } else if (vlFileHandler* h = vlFindFileHandler(list, key, nullptr)) {
                    handler = *h;
                    vlUnuseMemory(list);
                    have = true;
                }
            }
            if (have) {
                vlIoProc dataIo = io != nullptr ? io : handler.readBytes;
                int32_t n = length;
                *position = dataStart;
                if (dataIo == nullptr)
                    filter(vlErrEndOfData);
                else
                    filter(vlIoErrorCode(dataIo(data, vlIoMemRef, position, &n, file)));
                // Character settings are compared with the engine's and never taken over; a
                // difference is an error that the handler may forgive.
                if (key == vlKeyCharSettings) {
                    if (!sameCharSettings(g, data)) filter(vlErrCharSettings);
                } else if (handler.readProc != nullptr) {
                    int32_t recordAux = aux;
                    // The bytes really loaded, which may be fewer than the header claims.
                    int32_t recordLength = vlGetMemoryCount(data);
                    while (handler.readProc(target, key, data, &recordAux, 0, &recordLength) == 0) {
                        // A zero from this handler means the magic number did not match, and
                        // calling again would never end.
                        if (key == vlKeyStreamHeader) vlRaiseError(mem, vlErrBadStream, 0);
                    }
                }
            } else {
                // Also reached for every record passed over while skipping, so an error handler
                // that does not clear vlErrUnknownKey ends the read there.
                filter(vlErrUnknownKey);
            }
            *position = next;
            vlCallHook<vlGhTextNotify>(main, 4, *position, end);
        }
        finishFurther();
        // Set before the call, so a fixUp that raises is not run a second time by the cleanup.
        fixedMain = true;
        fixUp(main, list);
    });

    // Clean up, also after an error: what was read is made sound.
    uint16_t cleanup = vlCatchErrors(mem, [&] {
        finishFurther();
        // Without a handler list the read stopped before anything was loaded, and fixUp needs the
        // list.
        if (!fixedMain && list != nullptr) fixUp(main, list);
    });
    // The first error is the one reported; one from the cleanup counts if the reading itself went
    // well.
    if (code == 0) code = cleanup;
    if (list != nullptr) vlForceDisposeMemory(list);
    if (data != nullptr) vlForceDisposeMemory(data);
    // Brings the progress report to its end if the loop stopped short of it, or if an end key left
    // data behind.
    if (!endReached || *position != end) vlCallHook<vlGhTextNotify>(main, 4, end, end);
    main->attributes &= ~vlAttrReading;
    mem->currentMemoryId = previousId;
    vlUnuseDoc(docRef);
    // A quiet stop ends the read early but is reported as success.
    if (code == vlErrQuietStop) return 0;
    // Lack of memory is raised to the caller and not returned. This stands last because the lists,
    // the memory id and the document must be given back first.
    if (code == vlErrNoMemory) vlRaiseError(mem, code, mem->errorValue);
    return code;
}
