/*
 * Keeps what a change is about to destroy and later puts it back. vlPrepareUndo, called before the
 * change, builds a record holding copied text, deleted characters with their formats, or a
 * snapshot of format lists, areas or document information; typing records grow in place while the
 * keys continue one another. vlUndo first builds the opposite record from the present state, takes
 * a backup where text or formats will change, and then performs the record by its verb. Helpers
 * raise errors, which the two entry points catch. A record owns its contents, and vlDisposeUndo
 * frees them with it.
 */
#include "richtext/display/vlUndo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "richtext/core/vlError.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlSubref.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlClipboard.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTable.h"
#include "richtext/display/vlTextEdit.h"
#include "richtext/display/vlTextInsert.h"
#include "richtext/display/vlTyping.h"

namespace {

using Pairs = std::vector<vlSelectPair>;

// The hooks for nested texts, shared by all documents. The pointer is kept as given, so the table
// must outlive its use here; while it is null, marks are recorded and put back as plain bytes.
const vlUndoNestedTexts* nestedTexts = nullptr;

// Verbs passed to the records' hooks.
constexpr int16_t kSavedRecordVerb = 2;   // a style or paragraph kept by a record
constexpr int16_t kReinsertVerb = 3;      // re-inserted characters
constexpr int16_t kListsSwappedVerb = 4;  // format lists swapped by undo
constexpr int16_t kRecordGoesVerb = 12;   // the record is disposed
// The byte that stands in the text for a nested text. When such a byte is recorded, its nested
// text is detached from the document and kept by the record.
constexpr uint8_t kNestedTextMark = 7;

// --- Range lists ---------------------------------------------------------------------

int32_t countOf(vlMemRef list) { return list ? vlGetMemoryCount(list) : 0; }

// Returns a copy, so the list is no longer in use when the caller changes the document or disposes
// the list. A null list reads as no ranges.
Pairs readPairs(vlMemRef list) {
    if (list == nullptr) return {};
    vlUsing<vlSelectPair> p(list);
    return Pairs(p.get(), p.get() + p.count());
}

// The caller owns the new list. An empty set still gives a list, with count 0, and if room for the
// pairs cannot be had the list is disposed first.
vlMemRef newPairList(vlMemGlobals* mem, const Pairs& pairs) {
    vlMemRef list = vlNewMemory(mem, sizeof(vlSelectPair), 0, 4, 0);
    if (pairs.empty()) return list;
    vlWithErrorFrame(
        mem,
        [&] {
            auto* to = static_cast<vlSelectPair*>(vlAppendMemory(list, int32_t(pairs.size()), 0));
            std::copy(pairs.begin(), pairs.end(), to);
            vlUnuseMemory(list);
        },
        [&](uint16_t) { vlDisposeMemory(list); });
    return list;
}

// Ordered, clipped to the text, without overlaps or empty pairs.
Pairs normalised(vlDoc* doc, Pairs pairs) {
    // Reversed ends are swapped before clipping. In a text of 8 bytes the pairs 9-5, 0-3 and 3-6
    // become 5-8, 0-3 and 3-6, and after sorting they join into 0-8.
    for (vlSelectPair& p : pairs) {
        if (p.begin > p.end) std::swap(p.begin, p.end);
        p.begin = std::clamp(p.begin, 0, doc->textSize);
        p.end = std::clamp(p.end, 0, doc->textSize);
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const vlSelectPair& a, const vlSelectPair& b) { return a.begin < b.begin; });
    Pairs out;
    for (const vlSelectPair& p : pairs) {
        if (p.begin >= p.end) continue;
        // Because the pairs are sorted by begin, comparing with the last one kept is enough. Pairs
        // that merely touch are joined too.
        if (!out.empty() && p.begin <= out.back().end) {
            out.back().end = std::max(out.back().end, p.end);
        } else {
            out.push_back(p);
        }
    }
    return out;
}

Pairs selectionPairs(vlDoc* doc) {
    if (doc->selectCount == 0) return {};
    vlMemRef list = vlGetSelectPairs(doc, nullptr, 0, 0);
    Pairs out = readPairs(list);
    vlDisposeMemoryIfAny(list);
    return normalised(doc, out);
}

int32_t undoTextLength(vlDocRef text) {
    if (text == nullptr) return 0;
    vlUsing<vlDoc> d(text);
    return d->textSize;
}

// Where a paste of the text at the offset puts its pieces, in a text of
// `size` bytes before the paste (a piece beyond the text goes to its end, as
// the paste puts it).
Pairs vlShiftRanges(vlDocRef text, int32_t at, int32_t size) {
    int32_t length = undoTextLength(text);
    if (length <= 0) return {};
    Pairs places;
    {
        vlUsing<vlDoc> d(text);
        if (!vlUsableMarkedRanges(d.get(), &places)) places = {vlSelectPair{0, length}};
    }
    // Follows the text's size as the pieces go in, since a piece cannot start beyond what is
    // there. With at = 10, size 12 and pieces 0-3 and 8-10, the first lands at 10-13 and the text
    // grows to 15; the second would start at 18 but lands at 15-17. The sum is taken in 64 bits so
    // that it cannot overflow.
    int64_t grown = size;
    for (vlSelectPair& p : places) {
        int32_t n = p.end - p.begin;
        p.begin = int32_t(std::min<int64_t>(int64_t(at) + p.begin, grown));
        p.end = p.begin + n;
        grown += n;
    }
    std::erase_if(places, [](const vlSelectPair& p) { return p.begin >= p.end; });
    return places;
}

// The text's size once the ranges are deleted.
int32_t sizeWithout(vlDoc* doc, const Pairs& ranges) {
    // Normalising first counts overlapping bytes once: 20 bytes without 2-5 and 4-8 leave 14.
    int32_t size = doc->textSize;
    for (const vlSelectPair& p : normalised(doc, ranges)) size -= p.end - p.begin;
    return size;
}

// A copy of the ranges, or null for none; a failed copy raises.
vlDocRef copyRanges(vlDoc* doc, const Pairs& pairs) {
    Pairs list = normalised(doc, pairs);
    if (list.empty()) return nullptr;
    vlMemGlobals* mem = doc->globals->mem;
    vlMemRef ranges = newPairList(mem, list);
    vlDocRef copy = vlCopy(doc->self, ranges);
    vlDisposeMemory(ranges);
    // vlCopy reports failure with null, while null from this function means that there was nothing
    // to copy; raising keeps the two apart.
    if (copy == nullptr) vlRaiseError(mem, mem->lastError ? mem->lastError : uint16_t(vlErrNoMemory), 0);
    return copy;
}

// Selects the pairs (an insertion point at `fallback` when there are none).
void selectPairs(vlDoc* doc, const Pairs& pairs, int32_t fallback) {
    Pairs list = normalised(doc, pairs);
    if (list.empty()) {
        vlSetSelection(doc->self, fallback, fallback, 0, vlDrawNone);
        return;
    }
    vlSetSelection(doc->self, list[0].begin, list[0].end, 0, vlDrawNone);
    for (size_t i = 1; i < list.size(); ++i)
        vlSetSelection(doc->self, list[i].begin, list[i].end, vlSelAddRange, vlDrawNone);
}

// Grows the target's room to the source's count without changing it, so that
// a later copy needs no memory.
void reserveLike(vlMemRef target, vlMemRef source) {
    if (target == nullptr || source == nullptr) return;
    int32_t have = vlGetMemoryCount(target), need = vlGetMemoryCount(source);
    // The count is raised and lowered again, which leaves the room behind: with 3 records and 8
    // needed it goes to 8 and back to 3. If memory runs out, it does so here, before any contents
    // have changed.
    if (need <= have) return;
    vlSetMemoryCount(target, need);
    vlSetMemoryCount(target, have);
}

// --- Records ---------------------------------------------------------------------------

vlUndoRec readRecord(vlUndoRef ref) {
    // The result is a plain copy whose references are still those of the stored record. Freeing
    // contents through it frees the record's own, so that may happen once.
    vlUndoRec r;
    vlGetMemoryRecord(ref, 0, &r);
    return r;
}

// Overwrites the stored record without freeing what it held; a caller that replaces contents must
// free the old ones itself.
void writeRecord(vlUndoRef ref, const vlUndoRec& r) {
    vlUsing<vlUndoRec> rec(ref);
    rec[0] = r;
}

void disposeInfoCopy(vlMemRef info) {
    if (info == nullptr) return;
    {
        vlUsing<vlDocInfo> i(info);
        // The strings go before the block, which holds the only references to them.
        for (vlMemRef& s : i->reserved228) vlDisposeMemoryIfAny(s);
        vlDisposeMemoryIfAny(i->reserved256);
    }
    vlDisposeMemory(info);
}

// Gives the deleted bytes, style by style, to their styles' hooks and tells
// the saved records that they go.
void tellRecordsTheyGo(const vlUndoRec& r) {
    if (r.deleted == nullptr || r.savedStyles == nullptr) return;
    {
        std::vector<vlDeletedChar> chars;
        {
            vlUsing<vlDeletedChar> d(r.deleted);
            chars.assign(d.get(), d.get() + d.count());
        }
        vlUsing<vlStyleInfo> styles(r.savedStyles);
        size_t k = 0;
        // Each pass takes the longest stretch of one style, so characters with styles 0, 0, 1 give
        // two hook calls, with 2 bytes and with 1.
        while (k < chars.size()) {
            size_t n = 1;
            while (k + n < chars.size() && chars[k + n].style == chars[k].style) ++n;
            std::vector<uint8_t> bytes;
            for (size_t i = k; i < k + n; ++i) bytes.push_back(chars[i].byte);
            // An index beyond the saved styles falls back to the last one; with no styles the
            // index is -1 and the hook is left out.
            int32_t index = std::min<int32_t>(chars[k].style, styles.count() - 1);
            if (index >= 0) {
                vlStyleInfo* style = &styles[index];
                // The deleted characters' hook, as for any deletion: the record's
                // bytes go with it.
                if (vlGetHook<vlShTextDelete>(style))
                    vlCallHook<vlShTextDelete>(style, nullptr, kRecordGoesVerb, reinterpret_cast<intptr_t>(style), 0,
                                               0, reinterpret_cast<intptr_t>(bytes.data()), intptr_t(n));
            }
            k += n;
        }
    }
    vlCallFormatRecordProcs(nullptr, r.globals, kRecordGoesVerb, r.savedStyles, r.savedPars);
}

// Frees everything the record holds (not the record's own block).
void freeContents(const vlUndoRec& r) {
    // Missing contents are passed over, so this also serves for a record whose building failed
    // half way. The references in r are stale afterwards.
    if (r.savedText) vlDisposeDoc(r.savedText);
    vlDisposeMemoryIfAny(r.ranges);
    vlDisposeMemoryIfAny(r.savedArea);
    vlDisposeMemoryIfAny(r.savedValues);
    disposeInfoCopy(r.savedInfo);
    if (r.detached) {
        {
            vlUsing<vlMemRef> d(r.detached);
            for (int32_t i = 0; i < d.count(); ++i)
                if (d[i] && nestedTexts && nestedTexts->dispose) nestedTexts->dispose(r.globals, d[i]);
        }
        vlDisposeMemory(r.detached);
    }
    if (r.nestedRuns) {
        {
            vlUsing<vlMemRef> copies(r.nestedRuns);
            for (int32_t i = 0; i < copies.count(); ++i) vlDisposeMemoryIfAny(copies[i]);
        }
        vlDisposeMemory(r.nestedRuns);
    }
    // Comes before the three lists are disposed, because the hooks still read the deleted bytes
    // and the saved formats.
    tellRecordsTheyGo(r);
    vlDisposeMemoryIfAny(r.deleted);
    vlDisposeMemoryIfAny(r.savedStyles);
    vlDisposeMemoryIfAny(r.savedPars);
}

// A new, zero-filled record block.
vlUndoRef newRecordBlock(vlMemGlobals* mem) { return vlNewMemory(mem, sizeof(vlUndoRec), 1, 0, 1); }

// --- Snapshots of formats and areas -----------------------------------------------------

enum class Snapshot { None, Formats, Page, Visible, Exclusion, Info };

Snapshot snapshotOf(int16_t verb) {
    // A redo verb is the negative of its undo verb and needs the same kind of snapshot, so the
    // sign is dropped.
    switch (std::abs(verb)) {
    case vlUndoFormat: return Snapshot::Formats;
    case vlUndoPageArea: return Snapshot::Page;
    case vlUndoVisibleArea: return Snapshot::Visible;
    case vlUndoExclusionArea: return Snapshot::Exclusion;
    case vlUndoDocInfo: return Snapshot::Info;
    default: return Snapshot::None;
    }
}

vlMemRef duplicateIfAny(vlMemRef ref) { return ref ? vlDuplicateMemory(ref) : nullptr; }

// The run lists of every text but the current one (style runs, then
// paragraph runs): the style and paragraph lists are the whole document's,
// so the texts around and inside the current one are restored with them.
std::vector<vlMemRef> otherRunLists(vlDoc* doc) {
    // Saving and restoring match these lists by index, so the order, style lists before paragraph
    // lists, has to be the same in both.
    std::vector<vlMemRef> lists;
    for (bool style : {true, false})
        for (vlMemRef list : vlAllRunLists(doc, style))
            if (list != doc->styleRuns && list != doc->parRuns) lists.push_back(list);
    return lists;
}

void saveNestedRuns(vlDoc* doc, vlUndoRec* r) {
    std::vector<vlMemRef> lists = otherRunLists(doc);
    if (lists.empty()) return;
    // The list is zero-filled and belongs to the record before the first copy is made. If a later
    // copy fails, freeContents disposes those already stored and passes over the empty places.
    r->nestedRuns = vlNewMemory(doc->globals->mem, sizeof(vlMemRef), int32_t(lists.size()), 0, 1);
    for (size_t i = 0; i < lists.size(); ++i) {
        vlMemRef copy = vlDuplicateMemory(lists[i]);
        vlUsing<vlMemRef> copies(r->nestedRuns);
        copies[int32_t(i)] = copy;
    }
}

// The other texts' lists paired with their saved copies, room made for the
// copies; empty when they are no longer the texts the record was made with
// (other lists, or a list ending at another offset).
std::vector<std::pair<vlMemRef, vlMemRef>> nestedRunsToRestore(vlDoc* doc, const vlUndoRec& r) {
    if (r.nestedRuns == nullptr) return {};
    std::vector<vlMemRef> lists = otherRunLists(doc);
    std::vector<vlMemRef> saved;
    {
        vlUsing<vlMemRef> copies(r.nestedRuns);
        saved.assign(copies.get(), copies.get() + copies.count());
    }
    if (saved.size() != lists.size()) return {};
    // The offset of a list's last run, or -1 for a list without runs. One differing end gives up
    // all nested lists, since runs laid over a text of another length would not fit it.
    auto endOf = [](vlMemRef list) {
        vlUsing<vlStyleRun> runs(list);
        return runs.count() > 0 ? runs[runs.count() - 1].offset : -1;
    };
    std::vector<std::pair<vlMemRef, vlMemRef>> pairs;
    for (size_t i = 0; i < lists.size(); ++i) {
        if (saved[i] == nullptr || endOf(saved[i]) != endOf(lists[i])) return {};
        pairs.emplace_back(lists[i], saved[i]);
    }
    // Room is made for all lists only after every pair has matched, and before restoreFormats
    // copies the first of them.
    for (auto [list, copy] : pairs) reserveLike(list, copy);
    return pairs;
}

void restoreNestedRuns(vlDoc* doc, const std::vector<std::pair<vlMemRef, vlMemRef>>& pairs) {
    if (pairs.empty()) return;
    for (auto [list, copy] : pairs) vlCopyMemory(copy, list);
    // The nested texts are laid out again with their restored formats.
    vlForEachSubrefRecord(doc->blocks, [](vlSubref& rec) {
        vlUsing<vlTextBlock> blocks(rec.blocks);
        for (int32_t i = 0; i < blocks.count(); ++i) blocks[i].flags |= vlBlockRebuildFully;
    });
}

void saveFormats(vlDoc* doc, vlUndoRec* r) {
    vlDocRef saved = vlNewDefaultDoc(doc->globals);
    if (saved == nullptr) vlRaiseError(doc->globals->mem, vlErrNoMemory, 0);
    // The holder belongs to the record before anything is copied into it, so a failed copy is
    // freed with the record.
    r->savedText = saved;
    vlUsing<vlDoc> s(saved);
    // The copied records are the document's: disposing the copy tells them
    // nothing.
    s->stateFlags |= 1;
    vlCopyMemory(doc->styleRuns, s->styleRuns);
    vlCopyMemory(doc->parRuns, s->parRuns);
    vlCopyMemory(doc->styles, s->styles);
    vlCopyMemory(doc->pars, s->pars);
    vlCopyMemory(doc->fonts, s->fonts);
    // restoreFormats compares this with the text's size and does nothing if they differ, as run
    // offsets hold only for the text they were taken from.
    r->textSize = doc->textSize;
    saveNestedRuns(doc, r);
}

void saveInfo(vlDoc* doc, vlUndoRec* r) {
    r->savedInfo = vlNewMemory(doc->globals->mem, sizeof(vlDocInfo), 1, 0, 1);
    vlDocInfo info = doc->info;
    // The document's own string references are cleared from the copy before it is stored. Should a
    // duplicate below fail, the record frees the duplicates made so far and not the document's
    // strings.
    for (vlMemRef& s : info.reserved228) s = nullptr;
    info.reserved256 = nullptr;
    {
        vlUsing<vlDocInfo> to(r->savedInfo);
        to[0] = info;
    }
    for (int i = 0; i < 6; ++i) {
        if (!doc->info.reserved228[i]) continue;
        vlMemRef copy = vlDuplicateMemory(doc->info.reserved228[i]);
        vlUsing<vlDocInfo> to(r->savedInfo);
        to->reserved228[i] = copy;
    }
    if (doc->info.reserved256) {
        vlMemRef copy = vlDuplicateMemory(doc->info.reserved256);
        vlUsing<vlDocInfo> to(r->savedInfo);
        to->reserved256 = copy;
    }
}

void takeSnapshot(vlDoc* doc, Snapshot kind, vlUndoRec* r) {
    switch (kind) {
    case Snapshot::None: break;
    case Snapshot::Formats: saveFormats(doc, r); break;
    case Snapshot::Page:
        r->savedArea = duplicateIfAny(doc->page);
        r->savedValues = duplicateIfAny(doc->pageValues);
        break;
    case Snapshot::Visible: r->savedArea = duplicateIfAny(doc->visible); break;
    case Snapshot::Exclusion:
        r->savedArea = duplicateIfAny(doc->exclusion);
        r->savedValues = duplicateIfAny(doc->exclusionValues);
        break;
    case Snapshot::Info:
        saveInfo(doc, r);
        // restoreInfo puts the page area back along with the information, so both are taken
        // together.
        r->savedArea = duplicateIfAny(doc->page);
        r->savedValues = duplicateIfAny(doc->pageValues);
        break;
    }
}

// --- Building records -------------------------------------------------------------------

// What a record of the plain kinds holds.
struct Build {
    // vlGetUndoVerb reports this verb, while vlUndo acts on perform. They differ where one kind of
    // change is undone by the means of another: a column break is performed as an insertion, the
    // redo of a backspace as a paste.
    int16_t shown = 0;
    int16_t perform = 0;
    Pairs capture;                // the text to copy as the saved text
    vlDocRef likeDoc = nullptr;   // without a capture: an empty document made like this one
    Pairs ranges;
    int32_t begin = 0;
    int32_t end = 0;
    Snapshot snapshot = Snapshot::None;
    // The selection to bring back after the undo; -1 means that none was noted, and the one left
    // by performing stays.
    vlSelectPair select{-1, -1};
};

vlUndoRef build(vlDoc* doc, const Build& b) {
    vlMemGlobals* mem = doc->globals->mem;
    vlUndoRec r{};
    r.globals = doc->globals;
    r.shownVerb = b.shown;
    r.performVerb = b.perform;
    r.begin = b.begin;
    r.end = b.end;
    r.firstSelected = r.lastSelected = b.begin;
    r.selectBegin = b.select.begin;
    r.selectEnd = b.select.end;
    vlUndoRef ref = newRecordBlock(mem);
    // The contents gather in the local r, and the block is written only when they are complete. On
    // an error the handler frees whatever r has by then, and the block too.
    vlWithErrorFrame(
        mem,
        [&] {
            r.savedText = copyRanges(doc, b.capture);
            if (r.savedText == nullptr && b.likeDoc != nullptr) r.savedText = vlDuplicateDoc(b.likeDoc);
            if (!b.ranges.empty()) r.ranges = newPairList(mem, b.ranges);
            takeSnapshot(doc, b.snapshot, &r);
        },
        [&](uint16_t) {
            freeContents(r);
            vlDisposeMemory(ref);
        });
    writeRecord(ref, r);
    return ref;
}

// What deleting the range (null: the selection) removes: inside tables the
// separators between cells stay.
Pairs deletedBy(vlDoc* doc, const vlSelectPair* range) {
    vlMemRef list = vlGetTableDeleteRanges(doc, range);
    Pairs out = readPairs(list);
    vlDisposeMemoryIfAny(list);
    return normalised(doc, out);
}

// The offset a change at the selection starts from.
int32_t insertionPoint(vlDoc* doc, const Pairs& selection) {
    return selection.empty() ? vlInsertionOffset(doc) : selection[0].begin;
}

// The selection as one range (an insertion point: begin = end), or -1 for
// several ranges.
vlSelectPair noteSelection(vlDoc* doc) {
    Pairs selection = selectionPairs(doc);
    if (selection.size() > 1) return vlSelectPair{-1, -1};
    if (selection.empty()) return vlSelectPair{vlInsertionOffset(doc), vlInsertionOffset(doc)};
    return selection[0];
}

// --- Typing records -------------------------------------------------------------------------

// The index of a record equal to `record` in the list, appended when there
// is none.
template <typename Record>
int32_t indexInList(vlMemRef list, const Record& record, bool (*equal)(const Record*, const Record*)) {
    {
        // Equal records are stored once, so a long deletion in one style needs a single saved
        // style that its characters refer to by index.
        vlUsing<Record> records(list);
        for (int32_t i = 0; i < records.count(); ++i)
            if (equal(&records[i], &record)) return i;
    }
    int32_t index = vlGetMemoryCount(list);
    *static_cast<Record*>(vlAppendMemory(list, 1, 0)) = record;
    vlUnuseMemory(list);
    return index;
}

// Appends the characters [from, to) as the key deletes them to the record's
// lists: backward from `to` for backspace, forward from `from` otherwise.
// Either all go in or none (the lists keep their counts).
void recordCharacters(vlDoc* doc, vlUndoRec* r, bool backward, int32_t from, int32_t to) {
    vlMemGlobals* mem = doc->globals->mem;
    // A record made over a selection has no lists yet.
    if (r->deleted == nullptr) r->deleted = vlNewMemory(mem, sizeof(vlDeletedChar), 0, 16, 0);
    if (r->savedStyles == nullptr) r->savedStyles = vlNewMemory(mem, sizeof(vlStyleInfo), 0, 2, 0);
    if (r->savedPars == nullptr) r->savedPars = vlNewMemory(mem, sizeof(vlParInfo), 0, 1, 0);
    // The counts before this call: the error handler cuts the lists back to them, and after
    // success they tell where the new entries begin.
    const int32_t chars0 = vlGetMemoryCount(r->deleted), styles0 = vlGetMemoryCount(r->savedStyles),
                  pars0 = vlGetMemoryCount(r->savedPars);
    std::vector<int32_t> marks;
    vlWithErrorFrame(
        mem,
        [&] {
            for (int32_t k = 0; k < to - from; ++k) {
                // For offsets 5 to 8 backspace records 7, 6, 5 and forward delete 5, 6, 7, the
                // order in which single key presses would remove them. reinsertCharacters relies
                // on this and turns a backspace list round.
                int32_t at = backward ? to - 1 - k : from + k;
                vlStyleInfo style = *vlUseStyleAtOffset(doc, at);
                vlUnuseMemory(doc->styles);
                vlParInfo par = *vlUseParAtOffset(doc, at);
                vlUnuseMemory(doc->pars);
                int32_t styleIndex = indexInList(r->savedStyles, style, vlEqualStyleRecords);
                int32_t parIndex = indexInList(r->savedPars, par, vlEqualParRecords);
                vlDeletedChar c{};
                c.byte = uint8_t(vlByteAt(doc, at));
                c.style = uint16_t(styleIndex);
                c.par = uint16_t(parIndex);
                if (c.byte == kNestedTextMark && nestedTexts && nestedTexts->detach) marks.push_back(at);
                *static_cast<vlDeletedChar*>(vlAppendMemory(r->deleted, 1, 0)) = c;
                vlUnuseMemory(r->deleted);
            }
            // Makes room for the nested texts while an error can still be rolled back. Once they
            // begin to leave the document, the list grows into this room and needs no new memory.
            if (!marks.empty()) {
                if (r->detached == nullptr) r->detached = vlNewMemory(mem, sizeof(vlMemRef), 0, 2, 0);
                int32_t have = countOf(r->detached);
                vlSetMemoryCount(r->detached, have + int32_t(marks.size()));
                vlSetMemoryCount(r->detached, have);
            }
        },
        [&](uint16_t) {
            vlSetMemoryCount(r->deleted, chars0);
            vlSetMemoryCount(r->savedStyles, styles0);
            vlSetMemoryCount(r->savedPars, pars0);
        });
    // Committed: the new records learn that the record keeps them, and the
    // nested texts of deleted marks move into the record.
    {
        // Begins at the first style added by this call, since the earlier ones have already had
        // their hook.
        vlUsing<vlStyleInfo> list(r->savedStyles);
        for (int32_t i = styles0; i < list.count(); ++i)
            vlCallHook<vlShCreated>(&list[i], doc, doc, kSavedRecordVerb, r->savedStyles, &list[i]);
    }
    {
        vlUsing<vlParInfo> list(r->savedPars);
        for (int32_t i = pars0; i < list.count(); ++i)
            vlCallHook<vlPhCreated>(&list[i], doc, doc, kSavedRecordVerb, r->savedPars, &list[i]);
    }
    if (!marks.empty()) {
        int32_t first = countOf(r->detached);
        vlSetMemoryCount(r->detached, first + int32_t(marks.size()));
        vlUsing<vlMemRef> d(r->detached);
        vlUsing<vlDeletedChar> chars(r->deleted);
        int32_t k = chars0;
        for (size_t i = 0; i < marks.size(); ++i) {
            // The stored index is one higher than the place in the list, so that 0 can mean no
            // nested text. With 2 texts already kept, the next goes to place 2 and its character
            // gets 3; reinsertCharacters takes the 1 off again. The search starts at the
            // characters added by this call, in the order of the marks.
            d[first + int32_t(i)] = nestedTexts->detach(doc, marks[i]);
            while (k < chars.count() && chars[k].byte != kNestedTextMark) ++k;
            if (k < chars.count()) chars[k++].detachedIndex = uint16_t(first + int32_t(i) + 1);
        }
    }
}

vlUndoRef prepareTyping(vlDoc* doc, int16_t verb, vlUndoRef given) {
    vlMemGlobals* mem = doc->globals->mem;
    // A key flushes what waits in the typing buffer before it acts.
    if (verb != vlUndoTyping) vlFlushTypingIn(doc);
    const Pairs selection = selectionPairs(doc);
    const bool selected = !selection.empty();
    const Pairs removed = selected ? deletedBy(doc, nullptr) : Pairs{};
    const int32_t p = insertionPoint(doc, removed.empty() ? selection : removed);
    // Typed characters still waiting in the buffer are not in the text yet, so they are added to
    // the position: an insertion point at 10 with 3 bytes waiting puts the next character at 13.
    const int32_t q = p + (!selected && verb == vlUndoTyping ? vlGetMemoryCount(doc->typingBuffer) : 0);
    const bool backward = verb == vlUndoBackspace;
    int32_t from = q, to = q;
    if (!selected && verb != vlUndoTyping) {
        // Exactly what the key will delete; nothing to record when it
        // deletes nothing.
        if (!vlKeyDeletionRange(doc, backward ? vlKeyBackspace : vlKeyForwardDelete, &from, &to) || from >= to)
            return given;
    }
    if (given != nullptr && !selected) {
        vlUndoRec old = readRecord(given);
        // A record goes on growing while the verb is the same and the change starts where the last
        // one ended. Typing at 10 makes the record 10 to 11; the next character, with one byte
        // waiting, has q = 11 and moves the end to 12. A backspace over one byte at 10 leaves the
        // end at 9, where the next backspace starts.
        if (old.performVerb == verb && old.end == q) {
            if (verb == vlUndoTyping) {
                ++old.end;
            } else {
                recordCharacters(doc, &old, backward, from, to);
                if (backward) {
                    old.end -= to - from;
                    old.begin = std::min(old.begin, old.end);
                    old.lastSelected = std::min(old.lastSelected, old.end);
                }
            }
            writeRecord(given, old);
            return given;
        }
    }
    vlUndoRec r{};
    r.globals = doc->globals;
    r.shownVerb = r.performVerb = verb;
    const vlSelectPair before = noteSelection(doc);
    r.selectBegin = before.begin;
    r.selectEnd = before.end;
    // A given record keeps its block, so the caller's reference stays good; a new block is needed
    // only when none was given.
    vlUndoRef fresh = given == nullptr ? newRecordBlock(mem) : nullptr;
    vlWithErrorFrame(
        mem,
        [&] {
            if (selected) {
                r.ranges = newPairList(mem, removed);
                r.savedText = copyRanges(doc, removed);
                r.firstSelected = r.lastSelected = p;
                if (verb != vlUndoTyping) {
                    // Either deleting key removes the same text from a selection, so both are
                    // performed as a backspace. The record starts without single characters, and a
                    // following backspace at this offset adds its own to it.
                    r.performVerb = vlUndoBackspace;
                    r.begin = r.end = q;
                    return;
                }
            }
            if (verb == vlUndoTyping) {
                r.begin = p;
                // The record is made before the character goes in, so the end already counts the
                // one about to be typed.
                r.end = q + 1;
                return;
            }
            r.begin = r.end = q;
            r.firstSelected = r.lastSelected = q;
            recordCharacters(doc, &r, backward, from, to);
            if (backward) r.end -= to - from;
            r.begin = std::min(r.begin, r.end);
        },
        [&](uint16_t) {
            freeContents(r);
            vlDisposeMemoryIfAny(fresh);
        });
    if (fresh != nullptr) {
        writeRecord(fresh, r);
        return fresh;
    }
    // The given record is rebuilt for the new change: its old contents go.
    freeContents(readRecord(given));
    // The old contents are given up only after the new ones are complete; an error before this
    // point leaves the given record as it was.
    writeRecord(given, r);
    return given;
}

// The redo record of a typing record.
Build typingRedo(vlDoc* doc, const vlUndoRec& r) {
    Build b;
    if (r.performVerb == vlUndoBackspace || r.performVerb == vlUndoForwardDelete) {
        // Once the backspace is undone, its characters and the replaced text stand in the document
        // again, so redoing means replacing them. With begin 10, 3 characters and 5 bytes of saved
        // text the range is 10 to 18.
        b.perform = vlUndoPaste;
        if (r.firstSelected < r.lastSelected) b.capture = {vlSelectPair{r.firstSelected, r.lastSelected}};
        b.begin = r.begin;
        b.end = r.begin + countOf(r.deleted) + undoTextLength(r.savedText);
        if (b.end > b.begin) b.ranges = {vlSelectPair{b.begin, b.end}};
    } else {
        // The typed text is copied now, while it is still in the document, and the ranges tell
        // where the replaced text will lie after the undo, which is what the redo has to remove.
        b.perform = -vlUndoPaste;
        b.begin = b.end = r.begin;
        b.capture = normalised(doc, {vlSelectPair{r.begin, r.end}});
        if (b.capture.empty()) b.likeDoc = r.savedText;
        b.ranges = vlShiftRanges(r.savedText, r.begin, sizeWithout(doc, b.capture));
    }
    b.shown = int16_t(-r.performVerb);
    return b;
}

// Pastes, insertions, breaks and their redos: their undo replaces ranges
// with the saved text.
bool replacesRanges(int16_t verb) {
    switch (std::abs(verb)) {
    case vlUndoPaste:
    case vlUndoInsert:
    case vlUndoContainerBreak: return true;
    default: return false;
    }
}

// The ranges an undo of the record replaces, and where its text goes.
Pairs replacedRanges(const vlUndoRec& r) {
    Pairs list = readPairs(r.ranges);
    // A record without a range list is described by its begin and end; if these are equal, nothing
    // is replaced.
    if (list.empty() && r.begin < r.end) list = {vlSelectPair{r.begin, r.end}};
    return list;
}

int32_t replaceAt(const vlUndoRec& r, const Pairs& ranges) { return ranges.empty() ? r.begin : ranges[0].begin; }

// The record a redo of r needs, captured before r is performed.
Build redoOf(vlDoc* doc, const vlUndoRec& r) {
    Build b;
    // Negating turns an undo verb into its redo and a redo verb back into the undo, so records can
    // be exchanged any number of times.
    b.perform = int16_t(-r.performVerb);
    b.shown = int16_t(-r.shownVerb);
    b.begin = r.begin;
    b.end = r.end;
    if (replacesRanges(r.performVerb)) {
        // The text that performing r will remove is captured, and the ranges are those its saved
        // text will fill. If 4 bytes were pasted at 10 over 3 selected ones and the text now has
        // 21, the capture is 10 to 14, 17 bytes remain, and the new range is 10 to 13.
        Pairs ranges = replacedRanges(r);
        b.capture = ranges;
        b.begin = replaceAt(r, ranges);
        b.ranges = vlShiftRanges(r.savedText, b.begin, sizeWithout(doc, ranges));
        b.end = b.begin + (b.perform > 0 ? undoTextLength(r.savedText) : 0);
        return b;
    }
    switch (r.performVerb) {
    case vlUndoTyping:
    case vlUndoBackspace:
    case vlUndoForwardDelete: return typingRedo(doc, r);
    case vlUndoDelete: {
        Pairs ranges = readPairs(r.ranges);
        b.begin = b.end = replaceAt(r, ranges);
        // Undoing a deletion removes nothing first, so the places are worked out for the text at
        // its present size.
        b.ranges = vlShiftRanges(r.savedText, b.begin, doc->textSize);
        break;
    }
    case -vlUndoDelete: {
        Pairs ranges = normalised(doc, readPairs(r.ranges));
        b.capture = b.ranges = ranges;
        b.begin = replaceAt(r, ranges);
        b.end = ranges.empty() ? b.begin : ranges.back().end;
        break;
    }
    default:
        // Saves the present state of the same kind, so that undo and redo simply exchange the two
        // states.
        b.snapshot = snapshotOf(r.performVerb);
        b.ranges = readPairs(r.ranges);
        break;
    }
    return b;
}

// The record of a change at the document's present state.
vlUndoRef prepareIn(vlDoc* doc, int16_t verb, void* extra) {
    switch (verb) {
    case vlUndoTyping:
    case vlUndoBackspace:
    case vlUndoForwardDelete: return prepareTyping(doc, verb, static_cast<vlUndoRef>(extra));
    case vlUndoTypingRedo: {
        if (extra == nullptr) return nullptr;
        // Here extra is the typing record itself. The redo has to be captured before that record
        // is performed, while the typed text is still there.
        Build b = typingRedo(doc, readRecord(static_cast<vlUndoRef>(extra)));
        b.select = noteSelection(doc);
        return build(doc, b);
    }
    default: break;
    }
    if (verb == 0 || verb > vlUndoPageBreak || verb < -vlUndoPageBreak || verb == -vlUndoColumnBreak) return nullptr;
    // Waiting characters go into the text first, so that the offsets, copies and snapshots below
    // include them.
    vlFlushTypingIn(doc);
    const Pairs selection = selectionPairs(doc);
    const Pairs removed = selection.empty() ? Pairs{} : deletedBy(doc, nullptr);
    const int32_t at = insertionPoint(doc, removed.empty() ? selection : removed);
    Build b;
    b.shown = b.perform = verb;
    b.ranges = selection;
    b.begin = b.end = at;
    b.select = noteSelection(doc);
    switch (verb) {
    case vlUndoDelete: {
        Pairs list = removed;
        // With extra the ranges come from its list instead of the selection. Each passes through
        // the table rule by itself, as a deletion of that range would.
        if (extra) {
            list.clear();
            for (const vlSelectPair& p : normalised(doc, readPairs(static_cast<vlMemRef>(extra)))) {
                Pairs part = deletedBy(doc, &p);
                list.insert(list.end(), part.begin(), part.end());
            }
            list = normalised(doc, list);
        }
        if (list.empty()) return nullptr;
        b.capture = b.ranges = list;
        b.begin = list[0].begin;
        b.end = list.back().end;
        break;
    }
    case vlUndoPaste: {
        auto source = static_cast<vlDocRef>(extra);
        b.capture = removed;
        b.end = at + undoTextLength(source);
        // The paste replaces the selection, so its pieces are placed in the text as it will be
        // without the removed ranges.
        b.ranges = vlShiftRanges(source, at, sizeWithout(doc, removed));
        break;
    }
    case -vlUndoPaste:
        b.capture = removed;
        if (extra) b.ranges = vlShiftRanges(static_cast<vlDocRef>(extra), at, sizeWithout(doc, removed));
        break;
    case -vlUndoInsert:
    case -vlUndoContainerBreak: b.capture = removed; break;
    case vlUndoInsert: {
        // extra points to the length about to be inserted; null or a negative length counts as 0.
        int32_t length = extra ? std::max(0, *static_cast<const int32_t*>(extra)) : 0;
        b.capture = removed;
        b.end = at + length;
        b.ranges = {vlSelectPair{b.begin, b.end}};
        break;
    }
    case vlUndoContainerBreak: {
        int32_t offset = extra ? vlResolveOffset(doc, *static_cast<const int32_t*>(extra)) : at;
        b.capture = removed;
        b.begin = offset;
        b.end = offset + 2;
        b.ranges = {vlSelectPair{b.begin, b.end}};
        break;
    }
    case vlUndoColumnBreak: {
        const int32_t* values = static_cast<const int32_t*>(extra);
        // Recorded as an insertion under its own shown verb. extra points to two values, the
        // offset and the length; without them the range is empty at the insertion point.
        b.perform = vlUndoInsert;
        b.begin = values ? vlResolveOffset(doc, values[0]) : at;
        b.end = b.begin + (values ? std::max(0, values[1]) : 0);
        b.ranges = {vlSelectPair{b.begin, b.end}};
        break;
    }
    case vlUndoFormat:
    case -vlUndoFormat:
        if (!selection.empty()) {
            // Begin and end span all selected ranges, because restoreFormats invalidates the text
            // from one to the other.
            b.begin = selection.front().begin;
            b.end = selection.back().end;
        }
        b.snapshot = Snapshot::Formats;
        break;
    default: b.snapshot = snapshotOf(verb); break;
    }
    return build(doc, b);
}

// --- Performing -----------------------------------------------------------------------------

// After an undo what it put back is selected; after a redo the caret
// stands where the change left it.
enum class After { SelectText, CaretAfter };

// Deletes the ranges, pastes the text at the offset and selects the given
// ranges, or what was pasted (or puts the caret after it).
void replaceText(vlDoc* doc, const Pairs& ranges, int32_t at, vlDocRef text, const Pairs* selectAfter,
                 After after = After::SelectText) {
    Pairs list = normalised(doc, ranges);
    // Goes from the last range to the first, so the offsets of those still to be deleted stay
    // right: deleting 2-5 first would move 9-12 down to 6-9.
    for (auto it = list.rbegin(); it != list.rend(); ++it) vlDeleteRanges(doc, &*it, vlDrawNone);
    at = std::clamp(at, 0, doc->textSize);
    vlSetInsertOffset(doc, at);
    // Has to come before the paste, as vlShiftRanges expects the text's size without the pasted
    // pieces.
    Pairs placed = selectAfter ? *selectAfter : vlShiftRanges(text, at, doc->textSize);
    if (undoTextLength(text) > 0) vlPasteDoc(doc->self, text, at, 0, vlDrawNone, 1);
    if (after == After::CaretAfter) {
        int32_t caret = placed.empty() ? at : placed.back().end;
        vlSetSelection(doc->self, caret, caret, 0, vlDrawNone);
        return;
    }
    selectPairs(doc, placed, at);
}

// Puts back the characters of a backspace or forward-delete record.
void reinsertCharacters(vlDoc* doc, const vlUndoRec& r) {
    // This range is removed before the recorded characters go back in, and r.begin is clamped to
    // the text that remains.
    if (r.firstSelected < r.lastSelected) {
        vlSelectPair range{r.firstSelected, r.lastSelected};
        vlDeleteRanges(doc, &range, vlDrawNone);
    }
    const int32_t begin = std::clamp(r.begin, 0, doc->textSize);
    int32_t at = begin;
    std::vector<vlDeletedChar> chars;
    if (r.deleted) {
        vlUsing<vlDeletedChar> d(r.deleted);
        chars.assign(d.get(), d.get() + d.count());
    }
    // Backspace recorded its characters from last to first; turned round, they can go in from left
    // to right.
    if (r.performVerb == vlUndoBackspace) std::reverse(chars.begin(), chars.end());
    const Pairs none;
    size_t k = 0;
    while (k < chars.size()) {
        vlStyleInfo style;
        vlParInfo par;
        vlGetMemoryRecord(r.savedStyles, std::min<int32_t>(chars[k].style, countOf(r.savedStyles) - 1), &style);
        vlGetMemoryRecord(r.savedPars, std::min<int32_t>(chars[k].par, countOf(r.savedPars) - 1), &par);
        // Characters go in by whole units: unitCount is the number of bytes beyond the first, so 0
        // gives one byte and 1 gives two. The last unit is cut to the bytes that are left, and a
        // negative count is read as 0.
        size_t n = std::min<size_t>(size_t(std::max<int16_t>(style.unitCount, 0)) + 1, chars.size() - k);
        std::vector<uint8_t> bytes;
        std::vector<std::pair<int32_t, vlMemRef>> attached;  // marks and their nested texts
        for (size_t i = k; i < k + n; ++i) {
            if (chars[i].byte == kNestedTextMark && chars[i].detachedIndex != 0 && nestedTexts && nestedTexts->attach) {
                vlMemRef subref = nullptr;
                vlGetMemoryRecord(r.detached, chars[i].detachedIndex - 1, &subref);
                if (subref) attached.emplace_back(at + int32_t(bytes.size()), subref);
            }
            bytes.push_back(chars[i].byte);
        }
        // The document's font list may not be as long as it was when the style was saved, so the
        // index is held within it.
        style.fontIndex = int16_t(std::clamp<int32_t>(style.fontIndex, 0, std::max(vlGetMemoryCount(doc->fonts) - 1, 0)));
        style.usage = 0;
        int32_t index = vlAddStyle(doc, nullptr, kReinsertVerb, &style);
        vlSetInsertOffset(doc, at);
        doc->insertStyle = uint16_t(index);
        vlInsertData(doc, bytes.data(), int32_t(bytes.size()), at);
        // The marks must be in the text before their nested texts can be attached to them.
        for (auto [mark, subref] : attached) nestedTexts->attach(doc, mark, subref);
        bool samePar;
        {
            vlParInfo* here = vlUseParAtOffset(doc, at);
            samePar = vlEqualParRecords(here, &par);
            vlUnuseMemory(doc->pars);
        }
        // Paragraph formats are set only where the text's own differ from the saved ones; the
        // filled mask selects all fields.
        if (!samePar) {
            vlParInfo mask;
            vlFillParInfo(&mask, 0xFF);
            par.usage = 0;
            vlSelectPair range{at, at + int32_t(n)};
            vlSetParInfoEx(doc->self, &range, &par, &mask, 0, vlDrawNone);
        }
        at += int32_t(n);
        k += n;
    }
    vlCleanupFormats(doc, 1, 1);
    if (at > begin) vlCallStyleHooksInRange(doc, 0, kReinsertVerb, begin, at - begin, 0, 0, 0, 0);
    // Text that was selected when the record began follows the single characters and ends up
    // selected; without it only the caret is placed.
    if (undoTextLength(r.savedText) > 0) {
        replaceText(doc, none, at, r.savedText, nullptr);
    } else {
        // The caret returns to where the key was pressed, which is after the characters for
        // backspace and before them for forward delete.
        int32_t caret = r.performVerb == vlUndoBackspace ? at : begin;
        vlSetSelection(doc->self, caret, caret, 0, vlDrawNone);
    }
    vlUpdateInsertStyle(doc);
}

void restoreFormats(vlDoc* doc, const vlUndoRec& r) {
    // The runs hold offsets into the text, so they are not laid over a text of another size.
    if (r.savedText == nullptr || r.textSize != doc->textSize) return;
    vlUsing<vlDoc> saved(r.savedText);
    // Fonts are copied only when the document has fewer than the snapshot. A list at least as long
    // is kept, so fonts added since then remain.
    const bool fonts = vlGetMemoryCount(doc->fonts) < vlGetMemoryCount(saved->fonts);
    // Room first, so that the copies below cannot fail half way.
    reserveLike(doc->styleRuns, saved->styleRuns);
    reserveLike(doc->parRuns, saved->parRuns);
    reserveLike(doc->styles, saved->styles);
    reserveLike(doc->pars, saved->pars);
    if (fonts) reserveLike(doc->fonts, saved->fonts);
    const std::vector<std::pair<vlMemRef, vlMemRef>> nested = nestedRunsToRestore(doc, r);
    // The format records' hooks are called on both sides of the exchange, here with the lists that
    // go and below with the restored ones.
    vlCallFormatRecordProcs(doc, doc->globals, kListsSwappedVerb, doc->styles, doc->pars);
    vlCopyMemory(saved->styleRuns, doc->styleRuns);
    vlCopyMemory(saved->parRuns, doc->parRuns);
    vlCopyMemory(saved->styles, doc->styles);
    vlCopyMemory(saved->pars, doc->pars);
    if (fonts) vlCopyMemory(saved->fonts, doc->fonts);
    restoreNestedRuns(doc, nested);
    vlCallFormatRecordProcs(doc, doc->globals, kListsSwappedVerb, doc->styles, doc->pars);
    // The restored style list can be shorter, and an insertion style beyond its end must not be
    // used as an index.
    if (doc->insertStyle != 0xFFFF && doc->insertStyle >= vlGetMemoryCount(doc->styles)) doc->insertStyle = 0xFFFF;
    // One byte more than the range, so that a record made at a mere insertion point still covers
    // something: 7 to 7 becomes 7 to 8.
    vlInvalidateRange(doc, std::clamp(r.begin, 0, doc->textSize), std::clamp(r.end + 1, 0, doc->textSize));
    vlUpdateInsertStyle(doc);
}

// Copies the saved area (and values) over the document's; room is made for
// both before either changes.
void restoreArea(vlDoc* doc, vlMemRef area, vlMemRef values, vlShape target, vlMemRef targetValues) {
    if (area && target) reserveLike(target, area);
    if (values && targetValues) reserveLike(targetValues, values);
    if (area && target) vlCopyMemory(area, target);
    if (values && targetValues) vlCopyMemory(values, targetValues);
    (void)doc;
}

void restoreInfo(vlDoc* doc, const vlUndoRec& r) {
    vlMemGlobals* mem = doc->globals->mem;
    vlDocInfo info;
    vlGetMemoryRecord(r.savedInfo, 0, &info);
    // The strings' copies for the document first; nothing changes before all
    // are made.
    vlDocInfo fresh = info;
    for (vlMemRef& s : fresh.reserved228) s = nullptr;
    fresh.reserved256 = nullptr;
    vlWithErrorFrame(
        mem,
        [&] {
            // The document gets duplicates because the record keeps its own strings and frees them
            // when it is disposed.
            for (int i = 0; i < 6; ++i)
                if (info.reserved228[i]) fresh.reserved228[i] = vlDuplicateMemoryId(info.reserved228[i], doc->memoryId);
            if (info.reserved256) fresh.reserved256 = vlDuplicateMemoryId(info.reserved256, doc->memoryId);
            if (r.savedArea && doc->page) reserveLike(doc->page, r.savedArea);
            if (r.savedValues && doc->pageValues) reserveLike(doc->pageValues, r.savedValues);
        },
        [&](uint16_t) {
            for (vlMemRef s : fresh.reserved228) vlDisposeMemoryIfAny(s);
            vlDisposeMemoryIfAny(fresh.reserved256);
        });
    // Stores the information as vlSetDocInfo does, the strings being the
    // document's own already.
    vlDocInfo old = doc->info;
    doc->info = fresh;
    vlDocInfo same = fresh;
    vlSetDocInfo(doc->self, &same, 1, vlDrawNone);
    // The former strings are disposed last, after the document has its new ones and vlSetDocInfo
    // has returned.
    for (vlMemRef s : old.reserved228) vlDisposeMemoryIfAny(s);
    vlDisposeMemoryIfAny(old.reserved256);
    if (old.pageFlags != doc->info.pageFlags || old.repeatGap.v != doc->info.repeatGap.v ||
        old.repeatGap.h != doc->info.repeatGap.h || old.reserved28 != doc->info.reserved28 || old.reserved30 != doc->info.reserved30)
        doc->attributes |= vlAttrMeasurePages;
    restoreArea(doc, r.savedArea, r.savedValues, doc->page, doc->pageValues);
}

void perform(vlDoc* doc, const vlUndoRec& r) {
    if (replacesRanges(r.performVerb)) {
        Pairs ranges = replacedRanges(r);
        replaceText(doc, ranges, replaceAt(r, ranges), r.savedText, nullptr,
                    r.performVerb < 0 ? After::CaretAfter : After::SelectText);
        return;
    }
    switch (r.performVerb) {
    case vlUndoTyping:
        // Takes out the typed range and puts back the text that the typing had replaced, if there
        // was some.
        replaceText(doc, normalised(doc, {vlSelectPair{r.begin, r.end}}), r.begin, r.savedText, nullptr);
        break;
    case vlUndoBackspace:
    case vlUndoForwardDelete: reinsertCharacters(doc, r); break;
    case vlUndoDelete: {
        Pairs ranges = readPairs(r.ranges);
        // Nothing is deleted here. The record's ranges are the offsets from before the deletion,
        // which are right again once the text is back, so they are what gets selected.
        replaceText(doc, {}, replaceAt(r, ranges), r.savedText, ranges.empty() ? nullptr : &ranges);
        break;
    }
    case -vlUndoDelete: {
        Pairs ranges = readPairs(r.ranges);
        // There is no text to paste, so the call ends after the deletion with the caret at the
        // first range.
        replaceText(doc, ranges, replaceAt(r, ranges), nullptr, nullptr);
        break;
    }
    case vlUndoFormat:
    case -vlUndoFormat: restoreFormats(doc, r); break;
    case vlUndoPageArea:
    case -vlUndoPageArea:
    case vlUndoExclusionArea:
    case -vlUndoExclusionArea: {
        bool page = std::abs(r.performVerb) == vlUndoPageArea;
        restoreArea(doc, r.savedArea, r.savedValues, page ? doc->page : doc->exclusion,
                    page ? doc->pageValues : doc->exclusionValues);
        // The bounds are worked out again from the restored page shape, before the text is marked
        // for new layout.
        if (page) vlCachePageBounds(doc);
        vlInvalidateRange(doc, 0, doc->textSize);
        break;
    }
    case vlUndoVisibleArea:
    case -vlUndoVisibleArea: restoreArea(doc, r.savedArea, nullptr, doc->visible, nullptr); break;
    case vlUndoDocInfo:
    case -vlUndoDocInfo:
        if (r.savedInfo) restoreInfo(doc, r);
        vlCachePageBounds(doc);
        vlInvalidateRange(doc, 0, doc->textSize);
        break;
    default: break;  // page breaks, and the typing verbs' redo ends
    }
}

// Whether performing the verb changes text or formats (which a failure must
// then put back).
bool changesText(int16_t verb) {
    switch (std::abs(verb)) {
    case vlUndoTyping:
    case vlUndoDelete:
    case vlUndoPaste:
    case vlUndoFormat:
    case vlUndoInsert:
    case vlUndoContainerBreak: return true;
    case vlUndoBackspace:
    // Negative forms of these two verbs have no case in perform and change nothing; the redo of
    // such a key is performed as a paste.
    case vlUndoForwardDelete: return verb > 0;
    default: return false;
    }
}

// The whole text with its formats and the selection, to put back when
// performing fails half way.
struct Backup {
    vlDocRef copy = nullptr;
    Pairs selection;
    int32_t insertion = 0;
};

Backup takeBackup(vlDoc* doc) {
    Backup b;
    b.selection = selectionPairs(doc);
    b.insertion = vlInsertionOffset(doc);
    // An empty text gives a null copy, and restoreBackup then just leaves the text empty.
    b.copy = copyRanges(doc, {vlSelectPair{0, doc->textSize}});
    return b;
}

void restoreBackup(vlDoc* doc, const Backup& b) {
    if (doc->textSize > 0) {
        vlSelectPair all{0, doc->textSize};
        vlDeleteRanges(doc, &all, vlDrawNone);
    }
    // The text is empty at this point, so 0 is the one valid offset for the copy.
    vlSetInsertOffset(doc, 0);
    if (b.copy) vlPasteDoc(doc->self, b.copy, 0, 0, vlDrawNone, 1);
    selectPairs(doc, b.selection, b.insertion);
}

}  // namespace

void vlSetUndoNestedTexts(const vlUndoNestedTexts* procs) { nestedTexts = procs; }

vlUndoRef vlPrepareUndo(vlDocRef ref, int16_t verb, void* extra) {
    vlUsing<vlDoc> doc(ref);
    vlMemGlobals* mem = doc->globals->mem;
    // The flag's former state is kept so that it can be put back on both ways out: inside the
    // block before the hook runs, and once more after it in case an error skipped that.
    const uint32_t whole = doc->docFlags & vlDocWholeParagraphs;
    const bool typing = verb == vlUndoTyping || verb == vlUndoBackspace || verb == vlUndoForwardDelete;
    vlUndoRef given = typing ? static_cast<vlUndoRef>(extra) : nullptr;
    vlUndoRef made = nullptr;
    uint16_t code = vlCatchErrors(mem, [&] {
        // Copies made for undo are of whole paragraphs.
        doc->docFlags |= vlDocWholeParagraphs;
        made = prepareIn(doc.get(), verb, extra);
        doc->docFlags = (doc->docFlags & ~vlDocWholeParagraphs) | whole;
        if (made != nullptr) {
            vlCallHook<vlGhUndoNotify>(doc.get(), reinterpret_cast<intptr_t>(made), reinterpret_cast<intptr_t>(extra),
                                       0);
            vlUsing<vlUndoRec> rec(made);
            rec->nestedContext = doc->currentSubref;
        }
    });
    doc->docFlags = (doc->docFlags & ~vlDocWholeParagraphs) | whole;
    if (code != 0) {
        // A given record belongs to the caller and is left alone; only a block made by this call
        // is disposed.
        if (made != nullptr && made != given) vlDisposeUndo(made);
        return nullptr;
    }
    return made;
}

vlUndoRef vlUndo(vlDocRef ref, vlUndoRef record, vlUndoRedo redo, vlDrawMode drawMode) {
    if (record == nullptr) return nullptr;
    vlUsing<vlDoc> doc(ref);
    vlMemGlobals* mem = doc->globals->mem;
    const vlUndoRec r = readRecord(record);
    // The record's offsets count within the text that was current when it was made, so that text
    // is entered before they are used.
    if (r.nestedContext != doc->currentSubref && nestedTexts && nestedTexts->enter)
        nestedTexts->enter(doc.get(), r.nestedContext);
    drawMode = vlFullRedrawMode(drawMode);
    const int32_t remembered = doc->changeCount;
    const uint32_t whole = doc->docFlags & vlDocWholeParagraphs;
    vlUndoRef made = nullptr;
    Backup backup;
    // Tells a failure while preparing, when the text has not been altered by perform, from one
    // while performing, after which the backup has to go back in.
    bool performing = false;
    uint16_t code = vlCatchErrors(mem, [&] {
        vlFlushTypingIn(doc.get());
        // The redo record and the backup are made before anything changes.
        doc->docFlags |= vlDocWholeParagraphs;
        if (redo == vlUndoWithRedo) {
            // Undoing the undo gives back the state before it, selection too.
            Build b = redoOf(doc.get(), r);
            b.select = noteSelection(doc.get());
            made = build(doc.get(), b);
            vlCallHook<vlGhUndoNotify>(doc.get(), reinterpret_cast<intptr_t>(made), reinterpret_cast<intptr_t>(record),
                                       0);
        }
        if (changesText(r.performVerb)) backup = takeBackup(doc.get());
        doc->docFlags = (doc->docFlags & ~vlDocWholeParagraphs) | whole;
        if (drawMode != vlDrawNone && !(doc->attributes & (vlAttrInactive | vlAttrHidden)))
            vlHideSelection(doc.get(), true);
        performing = true;
        perform(doc.get(), r);
        // The selection noted before the change takes the place of the one that perform left. It
        // is clamped to the restored text; a begin of -1, noted for several ranges, leaves the
        // selection alone.
        if (r.selectBegin >= 0 && changesText(r.performVerb)) {
            int32_t b = std::clamp(r.selectBegin, 0, doc->textSize), e = std::clamp(r.selectEnd, 0, doc->textSize);
            vlSetSelection(ref, b, e, 0, vlDrawNone);
        }
        vlCallHook<vlGhUndoNotify>(doc.get(), reinterpret_cast<intptr_t>(record), 0, 1);
    });
    doc->docFlags = (doc->docFlags & ~vlDocWholeParagraphs) | whole;
    if (code != 0) {
        if (performing && changesText(r.performVerb))
            // best effort: the first error is the one returned
            (void)vlCatchErrors(mem, [&] { restoreBackup(doc.get(), backup); });
        if (backup.copy) vlDisposeDoc(backup.copy);
        // The caller gets null on failure, so the redo record made above would have no owner; the
        // record passed in stays with the caller.
        vlDisposeUndo(made);
        doc->changeCount = remembered;
        vlRedrawChange(doc.get(), 0, -1, drawMode);
        return nullptr;
    }
    if (backup.copy) vlDisposeDoc(backup.copy);
    vlRedrawChange(doc.get(), 0, -1, drawMode);
    // Edits made while performing may have moved the counter, so it is set from the remembered
    // value: from 5, a record with a positive verb gives 4, and one with a negative verb then
    // gives 5 again.
    doc->changeCount = remembered + (r.performVerb >= 0 ? -1 : 1);
    return made;
}

int16_t vlGetUndoVerb(vlUndoRef record) {
    if (record == nullptr) return 0;
    // Negative for a redo record, while 0 stands for no record.
    return readRecord(record).shownVerb;
}

void vlDisposeUndo(vlUndoRef record) {
    if (record == nullptr) return;
    freeContents(readRecord(record));
    vlDisposeMemory(record);
}
