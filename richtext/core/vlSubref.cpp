/*
 * Makes a nested text the document's current text by exchanging field values, and keeps the
 * entries of each block in step with its mark characters. Entering pushes the enclosing text's
 * state onto doc->subrefFrames; leaving writes the document's fields back into the live record and
 * pops the frame, so the two pair up like a stack. While a text is entered, the document's fields
 * hold its state and the text fields of its record are out of date. Marks find their entries by
 * counting alone, so a change to the bytes needs the matching change to nestedRefs. The walkers at
 * the end therefore look in the document, the frames and the records.
 */
#include "richtext/core/vlSubref.h"

#include <algorithm>
#include <set>

#include "richtext/core/vlError.h"
#include "richtext/core/vlServices.h"

namespace {

// Fresh lists of an empty text under the record's memory ID.
void makeLists(vlDoc* doc, vlSubref& rec) {
    vlMemGlobals* mem = doc->globals->mem;
    // The caller sets rec.memoryId first. Lists made in this scope carry that ID, so vlNewSubref
    // can free a half-built set with one vlDisposeIdMemory.
    vlMemoryIdScope scope(mem, rec.memoryId);
    rec.textSize = 0;
    rec.selectCount = 0;
    rec.blocks = vlNewMemory(mem, sizeof(vlTextBlock), 1, 1, 1);
    const vlDisplayServices* ds = doc->globals->display;
    if (ds != nullptr && ds->initTextBlock != nullptr) {
        // The block's lists belong to the nested text, not to the document.
        int32_t docId = doc->memoryId;
        doc->memoryId = rec.memoryId;
        // The callback fills a local block, which is copied into the list afterwards, so the list
        // is not held in use while the callback runs.
        vlTextBlock block{};
        ds->initTextBlock(doc, 0, nullptr, &block, 0);
        doc->memoryId = docId;
        vlUsing<vlTextBlock> blocks(rec.blocks);
        blocks[0] = block;
    } else {
        vlUsing<vlTextBlock> blocks(rec.blocks);
        blocks[0].text = vlNewMemory(mem, 1, 0, 32, 0);
        blocks[0].nestedRefs = vlNewMemory(mem, sizeof(vlMemRef), 0, 8, 0);
    }
    rec.styleRuns = vlNewMemory(mem, sizeof(vlStyleRun), 2, 4, 1);
    rec.parRuns = vlNewMemory(mem, sizeof(vlStyleRun), 2, 4, 1);
    for (vlMemRef runsRef : {rec.styleRuns, rec.parRuns}) {
        vlUsing<vlStyleRun> runs(runsRef);
        // The closing run stands at offset 2 although textSize is 0: the run lists end two past
        // the text. The single link entry below closes its list the same way, covering no
        // character.
        runs[1].offset = 2;
    }
    rec.sourceLinks = vlNewMemory(mem, sizeof(vlLinkInfo), 1, 2, 1);
    rec.targetLinks = vlNewMemory(mem, sizeof(vlLinkInfo), 1, 2, 1);
    for (vlMemRef linksRef : {rec.sourceLinks, rec.targetLinks}) {
        vlUsing<vlLinkInfo> links(linksRef);
        links[0].begin = links[0].end = 2;
    }
    rec.selection = vlNewMemory(mem, sizeof(vlSelectPoint), 2, 4, 1);
}

// Recursive by way of vlDisposeBlockSubrefs and vlDisposeSubref. Nested texts go first because
// they are found through the nestedRefs lists that the loop then frees.
void disposeBlocks(vlMemGlobals* mem, vlMemRef blocks) {
    if (blocks == nullptr) return;
    vlDisposeBlockSubrefs(mem, blocks);
    {
        vlUsing<vlTextBlock> list(blocks);
        for (int32_t i = 0; i < list.count(); ++i) {
            vlForceDisposeMemoryIfAny(list[i].text);
            vlForceDisposeMemoryIfAny(list[i].lines);
            vlForceDisposeMemoryIfAny(list[i].nestedRefs);
        }
    }
    vlForceDisposeMemory(blocks);
}

// The inner scope ends the use of the list before the list itself is freed; the long texts must go
// first, as only the entries refer to them.
void disposeLinks(vlMemRef links) {
    if (links == nullptr) return;
    {
        vlUsing<vlLinkInfo> list(links);
        for (int32_t i = 0; i < list.count(); ++i) vlForceDisposeMemoryIfAny(list[i].longText);
    }
    vlForceDisposeMemory(links);
}

// The text state of the document into the record, and back.
void saveDocState(const vlDoc* doc, vlSubref& rec) {
    rec.textSize = doc->textSize;
    rec.blocks = doc->blocks;
    rec.styleRuns = doc->styleRuns;
    rec.parRuns = doc->parRuns;
    rec.sourceLinks = doc->sourceLinks;
    rec.targetLinks = doc->targetLinks;
    rec.memoryId = doc->memoryId;
    rec.selectCount = doc->selectCount;
    rec.insertStyle = doc->insertStyle;
    rec.selection = doc->selection;
    // Only the bits of vlSubrefAttrBits travel with a text. With attributes 0x1F, 0x0B is saved;
    // loading a record whose saved bits are 0 then leaves 0x14, the bits that stay with the
    // document.
    rec.savedAttributes = doc->attributes & vlSubrefAttrBits;
}

void loadDocState(vlDoc* doc, const vlSubref& rec) {
    doc->textSize = rec.textSize;
    // currentBlocks is not saved by saveDocState, so after each switch it starts again at the
    // whole block list.
    doc->blocks = doc->currentBlocks = rec.blocks;
    doc->styleRuns = rec.styleRuns;
    doc->parRuns = rec.parRuns;
    doc->sourceLinks = rec.sourceLinks;
    doc->targetLinks = rec.targetLinks;
    doc->memoryId = rec.memoryId;
    doc->selectCount = rec.selectCount;
    doc->insertStyle = rec.insertStyle;
    doc->selection = rec.selection;
    doc->attributes = (doc->attributes & ~vlSubrefAttrBits) | (rec.savedAttributes & vlSubrefAttrBits);
    // Working values of the text that was current.
    doc->cachedOffsets[0] = doc->cachedOffsets[1] = -1;
    doc->caretPoint = vlPoint{0, 0};
}

// Swaps texts: the document's current text state goes into `saved` and the
// state of `incoming` becomes the document's.
void vlSwapSubrefState(vlDoc* doc, vlSubref& saved, const vlSubref& incoming) {
    // Saving must come first, since loading overwrites the same fields. Only the text state of
    // `saved` changes; its flags, parent and layout values stay, which vlLeaveSubref relies on
    // when it writes the record back.
    saveDocState(doc, saved);
    loadDocState(doc, incoming);
}

// Counts marks in [from, to) of the block, clamped to the text, so a range reaching outside it is
// harmless. A null text counts 0.
int32_t countNestedMarks(const vlTextBlock* block, int32_t from, int32_t to) {
    if (block->text == nullptr) return 0;
    vlUsing<uint8_t> text(block->text);
    to = std::min(to, text.count());
    int32_t n = 0;
    for (int32_t k = std::max(from, 0); k < to; ++k) n += text[k] == vlNestedMark;
    return n;
}

}  // namespace

// --- Making and disposing -------------------------------------------------------------

vlMemRef vlNewSubref(vlDoc* doc, vlMemRef parent) {
    vlMemGlobals* mem = doc->globals->mem;
    int32_t id = ++mem->lastMemoryId;
    vlMemRef subref;
    {
        vlMemoryIdScope scope(mem, id);
        subref = vlNewMemory(mem, sizeof(vlSubref), 1, 1, 1);
    }
    vlSubref rec{};
    rec.memoryId = id;
    rec.self = subref;
    rec.parent = parent;
    // If making the lists fails, disposing of the whole ID frees the lists made so far and the
    // record memory too, which was allocated under the same ID.
    vlWithErrorFrame(
        mem, [&] { makeLists(doc, rec); }, [&](uint16_t) { vlDisposeIdMemory(mem, id); });
    // With one record the live index comes out as 0 whatever currentRecord holds, so this works
    // before the record has been written.
    vlSetSubref(subref, rec);
    return subref;
}

int32_t vlAddSubrefRecord(vlDoc* doc, vlMemRef subref) {
    vlSubref rec;
    vlGetMemoryRecord(subref, 0, &rec);
    // Only the first record's currentRecord is ever consulted. The new record is not live until
    // that one names it, and it shares the first record's memory ID.
    rec.currentRecord = 0;
    // The lists are made before the record is appended, so a failure here leaves the record count
    // unchanged.
    makeLists(doc, rec);
    auto* added = static_cast<vlSubref*>(vlAppendMemory(subref, 1, 0));
    *added = rec;
    vlUnuseMemory(subref);
    return vlGetMemoryCount(subref) - 1;
}

int32_t vlLiveSubrefRecord(vlMemRef subref) {
    vlSubref first;
    vlGetMemoryRecord(subref, 0, &first);
    int32_t n = vlGetMemoryCount(subref);
    // An index out of range falls back to the first record: with 3 records, a currentRecord of 3
    // gives 0.
    return first.currentRecord >= 0 && first.currentRecord < n ? first.currentRecord : 0;
}

vlSubref vlGetSubref(vlMemRef subref) {
    vlSubref rec;
    vlGetMemoryRecord(subref, vlLiveSubrefRecord(subref), &rec);
    return rec;
}

void vlSetSubref(vlMemRef subref, const vlSubref& record) {
    // The live index is worked out before the write. When it is 0, the currentRecord in the new
    // value decides which record is live from then on.
    int32_t live = vlLiveSubrefRecord(subref);
    auto* rec = static_cast<vlSubref*>(vlUseMemoryRecord(subref, live, 1));
    *rec = record;
    vlUnuseMemory(subref);
}

// The text must not be entered, or the document's fields and frames would go on referring to freed
// lists. Null is accepted, so empty places in a list need no test by the caller.
void vlDisposeSubref(vlMemGlobals* mem, vlMemRef subref) {
    if (subref == nullptr) return;
    std::set<int32_t> ids;
    int32_t n = vlGetMemoryCount(subref);
    for (int32_t r = 0; r < n; ++r) {
        vlSubref rec;
        vlGetMemoryRecord(subref, r, &rec);
        // Records added by vlAddSubrefRecord share an ID; the set disposes of it once. The IDs are
        // gathered now because the records are gone by the time they are used.
        if (rec.memoryId != 0) ids.insert(rec.memoryId);
        disposeBlocks(mem, rec.blocks);
        vlForceDisposeMemoryIfAny(rec.styleRuns);
        vlForceDisposeMemoryIfAny(rec.parRuns);
        disposeLinks(rec.sourceLinks);
        disposeLinks(rec.targetLinks);
        vlForceDisposeMemoryIfAny(rec.selection);
    }
    vlForceDisposeMemory(subref);
    // What was made for it while it was current.
    for (int32_t id : ids) vlDisposeIdMemory(mem, id);
}

void vlDisposeOneBlockSubrefs(vlMemGlobals* mem, vlTextBlock* block) {
    if (block->nestedRefs == nullptr) return;
    int32_t n = vlGetMemoryCount(block->nestedRefs);
    for (int32_t k = 0; k < n; ++k) {
        vlMemRef subref;
        vlGetMemoryRecord(block->nestedRefs, k, &subref);
        vlDisposeSubref(mem, subref);
    }
    // Emptying the list drops the references just freed; the list itself stays for further use,
    // and disposeBlocks frees it separately.
    vlSetMemoryCount(block->nestedRefs, 0);
}

void vlDisposeBlockSubrefs(vlMemGlobals* mem, vlMemRef blocks) {
    if (blocks == nullptr) return;
    int32_t n = vlGetMemoryCount(blocks);
    for (int32_t i = 0; i < n; ++i) {
        // Working on a copy is enough: nestedRefs is a reference, so emptying it through the copy
        // empties the block's own list.
        vlTextBlock block;
        vlGetMemoryRecord(blocks, i, &block);
        vlDisposeOneBlockSubrefs(mem, &block);
    }
}

// --- Entering and leaving ---------------------------------------------------------------

void vlEnterSubref(vlDoc* doc, vlMemRef subref) {
    // The frame's place is made under the enclosing text's memory ID.
    {
        vlDocMemoryScope scope(doc);
        // The place is appended before any document field changes, so a failure to grow the list
        // leaves the current text as it was.
        vlAppendMemory(doc->subrefFrames, 1, 1);
        vlUnuseMemory(doc->subrefFrames);
    }
    vlSubref frame{};
    vlSubref live = vlGetSubref(subref);
    vlSwapSubrefState(doc, frame, live);
    // Has to be read before currentSubref is replaced below; it is null when the main text was
    // current.
    frame.enclosing = doc->currentSubref;
    {
        vlUsing<vlSubref> frames(doc->subrefFrames);
        frames[frames.count() - 1] = frame;
    }
    doc->currentSubref = subref;
    // vlLeaveSubref makes the same test on the record's flags, so the flag should not change while
    // the text is entered, or the depth no longer balances.
    if (!(live.flags & vlSubrefTransparent)) ++doc->subrefDepth;
}

vlMemRef vlLeaveSubref(vlDoc* doc) {
    int32_t frames = doc->subrefFrames ? vlGetMemoryCount(doc->subrefFrames) : 0;
    if (frames == 0 || doc->currentSubref == nullptr) return nullptr;
    vlMemRef left = doc->currentSubref;
    // Read afresh because flags and layout values may have been set in the record since entering.
    // The swap then replaces only its text state with the document's.
    vlSubref live = vlGetSubref(left);
    if (!(live.flags & vlSubrefTransparent) && doc->subrefDepth > 0) --doc->subrefDepth;
    vlSubref frame;
    vlGetMemoryRecord(doc->subrefFrames, frames - 1, &frame);
    // The roles are reversed from entering: the document's state goes into the record and the
    // frame's becomes current. With B entered inside A, B's record is updated, the last frame
    // restores A, and frame.enclosing names A.
    vlSwapSubrefState(doc, live, frame);
    vlSetSubref(left, live);
    doc->currentSubref = frame.enclosing;
    vlSetMemoryCount(doc->subrefFrames, frames - 1);
    return left;
}

std::vector<vlMemRef> vlLeaveAllSubrefs(vlDoc* doc) {
    std::vector<vlMemRef> entered;
    while (doc->currentSubref != nullptr) {
        vlMemRef left = vlLeaveSubref(doc);
        // Without this the loop would not end if currentSubref were set while the frame list is
        // empty.
        if (left == nullptr) break;
        // Levels are left innermost first, so inserting at the front yields outermost first, the
        // order vlRestoreSubrefs needs to enter them again.
        entered.insert(entered.begin(), left);
    }
    return entered;
}

void vlRestoreSubrefs(vlDoc* doc, const std::vector<vlMemRef>& entered) {
    vlLeaveAllSubrefs(doc);
    for (vlMemRef subref : entered) vlEnterSubref(doc, subref);
}

std::vector<vlMemRef> vlEnterSubrefPath(vlDoc* doc, vlMemRef subref) {
    std::vector<vlMemRef> left = vlLeaveAllSubrefs(doc);
    std::vector<vlMemRef> chain;
    // Walks from the text up through its parents, building the chain outermost first. The bound of
    // 64 ends the walk even if the parents form a circle.
    for (vlMemRef at = subref; at != nullptr && chain.size() < 64; at = vlGetSubref(at).parent)
        chain.insert(chain.begin(), at);
    for (vlMemRef level : chain) vlEnterSubref(doc, level);
    doc->lastSubref = doc->currentSubref;
    return left;
}

int32_t vlSubrefDepth(const vlDoc* doc) { return doc->subrefDepth; }

bool vlSubrefIsGrid(vlDoc* doc) {
    // Flags are not part of the swapped state, so the record is up to date even while its text is
    // entered.
    return doc->currentSubref != nullptr && (vlGetSubref(doc->currentSubref).flags & vlSubrefGrid) != 0;
}

// --- Marks --------------------------------------------------------------------------------

int32_t vlCountSubrefsBefore(const vlTextBlock* block, int32_t offset) {
    if (block->nestedRefs == nullptr) return 0;
    // Limited to the number of entries: with 3 marks before the offset and 2 entries the result is
    // 2, an index for which vlBlockSubref returns null.
    return std::min(countNestedMarks(block, 0, offset), vlGetMemoryCount(block->nestedRefs));
}

vlMemRef vlBlockSubref(const vlTextBlock* block, int32_t index) {
    if (block->nestedRefs == nullptr || index < 0 || index >= vlGetMemoryCount(block->nestedRefs)) return nullptr;
    vlMemRef subref;
    vlGetMemoryRecord(block->nestedRefs, index, &subref);
    return subref;
}

bool vlHasSubrefFrom(const vlTextBlock* block, int32_t offset) {
    if (block->nestedRefs == nullptr || block->text == nullptr) return false;
    int32_t entries = vlGetMemoryCount(block->nestedRefs);
    // Entries from `before` on belong to marks at or after the offset. With 1 mark before, 3 after
    // and 2 entries, only entry 1 is looked at.
    int32_t before = countNestedMarks(block, 0, offset);
    int32_t after = countNestedMarks(block, offset, vlGetMemoryCount(block->text));
    for (int32_t k = before; k < std::min(entries, before + after); ++k)
        if (vlBlockSubref(block, k) != nullptr) return true;
    return false;
}

vlMemRef vlGetSubrefAt(vlDoc* doc, int32_t offset) {
    if (offset < 0 || offset >= doc->textSize) return nullptr;
    vlUsing<vlTextBlock> blocks(doc->blocks);
    for (int32_t i = 0; i < blocks.count(); ++i) {
        const vlTextBlock& b = blocks[i];
        if (offset < b.begin || offset >= b.end) continue;
        if (b.text == nullptr || b.nestedRefs == nullptr) return nullptr;
        int32_t at = offset - b.begin;
        {
            vlUsing<uint8_t> text(b.text);
            if (at >= text.count() || text[at] != vlNestedMark) return nullptr;
        }
        // The number of marks before this one is its entry's index: two earlier marks in the block
        // mean entry 2.
        return vlBlockSubref(&b, vlCountSubrefsBefore(&b, at));
    }
    return nullptr;
}

std::vector<std::pair<int32_t, vlMemRef>> vlSubrefMarksInRange(vlDoc* doc, int32_t begin, int32_t end) {
    std::vector<std::pair<int32_t, vlMemRef>> found;
    if (doc->blocks == nullptr || begin >= end) return found;
    vlUsing<vlTextBlock> blocks(doc->blocks);
    for (int32_t i = 0; i < blocks.count(); ++i) {
        const vlTextBlock& b = blocks[i];
        if (b.end <= begin || b.begin >= end || b.text == nullptr || b.nestedRefs == nullptr) continue;
        int32_t entries = vlGetMemoryCount(b.nestedRefs);
        vlUsing<uint8_t> text(b.text);
        int32_t to = std::min(text.count(), end - b.begin);
        // Scanning starts at the block's first byte, not at `begin`, because earlier marks decide
        // the entry index. In a block beginning at 10 with marks at 1 and 6, the range [14, 20)
        // skips entry 0 at 11 and reports entry 1 at 16.
        for (int32_t k = 0, mark = 0; k < to && mark < entries; ++k) {
            if (text[k] != vlNestedMark) continue;
            vlMemRef subref = vlBlockSubref(&b, mark++);
            if (subref != nullptr && b.begin + k >= begin) found.emplace_back(b.begin + k, subref);
        }
    }
    return found;
}

// Call it while the bytes are still in the block, as the entries are found by counting marks
// there. With marks at 2, 5 and 9, two entries, offset 4 and length 6, `before` is 1 and `inside`
// is cut from 2 to 1.
void vlDeleteSubrefs(vlMemGlobals* mem, vlTextBlock* block, int32_t offset, int32_t length) {
    if (block->nestedRefs == nullptr || length <= 0) return;
    int32_t entries = vlGetMemoryCount(block->nestedRefs);
    int32_t before = std::min(countNestedMarks(block, 0, offset), entries);
    int32_t inside = std::min(countNestedMarks(block, offset, offset + length), entries - before);
    if (inside <= 0) return;
    for (int32_t k = before; k < before + inside; ++k) {
        vlMemRef subref;
        vlGetMemoryRecord(block->nestedRefs, k, &subref);
        vlDisposeSubref(mem, subref);
    }
    vlDeleteMemory(block->nestedRefs, before, inside);
}

void vlInsertSubrefEntries(vlTextBlock* block, int32_t offset, const std::vector<vlMemRef>& subrefs) {
    if (block->nestedRefs == nullptr || subrefs.empty()) return;
    // The bytes must already be in the block. Marks before the offset give the index of the first
    // new entry.
    int32_t at = countNestedMarks(block, 0, offset);
    int32_t have = vlGetMemoryCount(block->nestedRefs);
    if (have < at) {
        // Marks before it that have no place get empty ones.
        auto* places = static_cast<vlMemRef*>(vlAppendMemory(block->nestedRefs, at - have, 0));
        std::fill(places, places + (at - have), nullptr);
        vlUnuseMemory(block->nestedRefs);
    }
    for (size_t i = 0; i < subrefs.size(); ++i) {
        int32_t index = at + int32_t(i);
        auto* place = index < vlGetMemoryCount(block->nestedRefs)
                          ? static_cast<vlMemRef*>(vlUseMemoryRecord(block->nestedRefs, index, 1))
                          : nullptr;
        // An empty place, as opened by vlOpenSubrefPlaces, is filled; an occupied one belongs to a
        // later mark and is pushed back. At index 1, X turns both [A, null, B] and [A, B] into [A,
        // X, B].
        if (place != nullptr && *place == nullptr) {
            *place = subrefs[i];
        } else {
            if (place != nullptr) vlUnuseMemory(block->nestedRefs);
            // A mark without a place of its own.
            place = static_cast<vlMemRef*>(vlInsertMemory(block->nestedRefs, index, 1));
            *place = subrefs[i];
        }
        vlUnuseMemory(block->nestedRefs);
    }
}

void vlReserveSubrefPlaces(const vlTextBlock* block, const uint8_t* bytes, int32_t length) {
    if (block->nestedRefs == nullptr) return;
    // Counted in the caller's bytes, since they are not in the block's text yet.
    int32_t marks = int32_t(std::count(bytes, bytes + std::max(length, 0), vlNestedMark));
    if (marks == 0) return;
    int32_t have = vlGetMemoryCount(block->nestedRefs);
    vlSetMemoryCount(block->nestedRefs, have + marks);
    vlSetMemoryCount(block->nestedRefs, have);
}

void vlOpenSubrefPlaces(vlTextBlock* block, int32_t offset, int32_t length) {
    if (block->nestedRefs == nullptr || length <= 0) return;
    int32_t before = countNestedMarks(block, 0, offset);
    if (vlGetMemoryCount(block->nestedRefs) <= before) return;  // no nested text follows
    int32_t marks = countNestedMarks(block, offset, offset + length);
    if (marks == 0) return;
    // With entries [A, B] and one mark inserted between theirs, `before` and `marks` are both 1
    // and the list becomes [A, null, B]. Without the empty place the new mark would take B.
    auto* places = static_cast<vlMemRef*>(vlInsertMemory(block->nestedRefs, before, marks));
    std::fill(places, places + marks, nullptr);
    vlUnuseMemory(block->nestedRefs);
}

std::vector<vlMemRef> vlSubrefPlaces(const vlTextBlock* block) {
    std::vector<vlMemRef> places;
    if (block->nestedRefs != nullptr) {
        vlUsing<vlMemRef> refs(block->nestedRefs);
        places.assign(refs.get(), refs.get() + refs.count());
    }
    int32_t marks = countNestedMarks(block, 0, block->text != nullptr ? vlGetMemoryCount(block->text) : 0);
    // Only ever lengthened: entries beyond the last mark stay in the result, so it may be longer
    // than the number of marks.
    if (int32_t(places.size()) < marks) places.resize(size_t(marks), nullptr);
    return places;
}

// --- Walking every text -------------------------------------------------------------------

namespace {

// The block list of the main text, and the saved states of every level.
vlMemRef mainBlocks(vlDoc* doc) {
    // The first frame was pushed on leaving the main text for a nested one, so it holds the main
    // text's state; without frames the document itself does.
    int32_t frames = doc->subrefFrames ? vlGetMemoryCount(doc->subrefFrames) : 0;
    if (frames == 0) return doc->blocks;
    vlSubref first;
    vlGetMemoryRecord(doc->subrefFrames, 0, &first);
    return first.blocks;
}

template <typename F>
void forEachFrame(vlDoc* doc, F f) {
    if (doc->subrefFrames == nullptr) return;
    // f gets the frames in place and may change them, but the list is in use meanwhile, so f must
    // not enter or leave a text.
    vlUsing<vlSubref> frames(doc->subrefFrames);
    for (int32_t i = 0; i < frames.count(); ++i) f(frames[i]);
}

}  // namespace

std::vector<vlMemRef> vlAllRunLists(vlDoc* doc, bool style) {
    std::vector<vlMemRef> lists;
    auto add = [&](vlMemRef list) {
        // An entered text's list appears in its record and also in the document or a frame. Listed
        // twice it would be lowered twice: with 3 removed, index 5 would become 4 and then 3.
        if (list != nullptr && std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
    };
    add(style ? doc->styleRuns : doc->parRuns);
    forEachFrame(doc, [&](const vlSubref& f) { add(style ? f.styleRuns : f.parRuns); });
    vlForEachSubrefRecord(mainBlocks(doc), [&](vlSubref& r) { add(style ? r.styleRuns : r.parRuns); });
    return lists;
}

void vlRemoveStyleIndexInBlocks(vlMemRef runList, int32_t removed) {
    vlUsing<vlStyleRun> runs(runList);
    for (int32_t i = 0; i < runs.count(); ++i)
        if (runs[i].index > removed) --runs[i].index;
}

void vlRemoveStyleIndexInSubrefs(vlDoc* doc, int32_t removed, bool style) {
    for (vlMemRef list : vlAllRunLists(doc, style)) {
        if (list == (style ? doc->styleRuns : doc->parRuns)) continue;  // the caller's own
        vlRemoveStyleIndexInBlocks(list, removed);
    }
    // Paragraph records have no insertion value to correct.
    if (!style) return;
    auto lower = [&](uint16_t& insert) {
        if (insert != 0xFFFF && insert > removed) --insert;
    };
    // insertStyle is a plain value, so a frame and a record of the same text hold separate copies,
    // and each is lowered once.
    forEachFrame(doc, [&](vlSubref& f) { lower(f.insertStyle); });
    vlForEachSubrefRecord(mainBlocks(doc), [&](vlSubref& r) {
        // The current text's record is lowered through the document's own field.
        if (r.selection != doc->selection) lower(r.insertStyle);
    });
}
