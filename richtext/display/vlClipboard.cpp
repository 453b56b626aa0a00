#include "richtext/display/vlClipboard.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "richtext/core/vlError.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlLinks.h"
#include "richtext/core/vlNamedStyles.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlSubref.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlCharLocs.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTable.h"
#include "richtext/display/vlTextEdit.h"
#include "richtext/display/vlTextInsert.h"

namespace {

// Texts this long or longer report their progress.
constexpr int64_t kProgressBytes = 24001;
// Progress verbs of the text-notify hook.
constexpr int32_t kCopyProgress = 1;
constexpr int32_t kPasteProgress = 2;
// Verbs passed to the records' hooks.
constexpr int16_t kCopyVerb = 5;
constexpr int16_t kPasteVerb = 6;
// Bytes moved at a time.
constexpr int32_t kPieceBytes = 0x8000;

// The ranges to work on: the list given, ordered, clipped to the text and
// without overlaps, or the selection's; empty ranges left out.
std::vector<vlSelectPair> rangesToCopy(vlDoc* doc, vlMemRef ranges) {
    std::vector<vlSelectPair> out;
    if (ranges != nullptr) {
        vlUsing<vlSelectPair> list(ranges);
        for (int32_t i = 0; i < list.count(); ++i) {
            vlSelectPair p = list[i];
            if (p.begin > p.end) std::swap(p.begin, p.end);
            p.begin = std::clamp(p.begin, 0, doc->textSize);
            p.end = std::clamp(p.end, 0, doc->textSize);
            out.push_back(p);
        }
        std::stable_sort(out.begin(), out.end(), [](const vlSelectPair& a, const vlSelectPair& b) {
            return a.begin < b.begin;
        });
        for (size_t i = 1; i < out.size(); ++i) {
            out[i].begin = std::max(out[i].begin, out[i - 1].end);
            out[i].end = std::max(out[i].end, out[i].begin);
        }
    } else if (vlMemRef pairs = vlGetSelectPairs(doc, nullptr, 0, 0)) {
        {
            vlUsing<vlSelectPair> list(pairs);
            out.assign(list.get(), list.get() + list.count());
        }
        vlDisposeMemory(pairs);
    }
    std::erase_if(out, [](const vlSelectPair& p) { return p.begin >= p.end; });
    return out;
}

int64_t totalLength(const std::vector<vlSelectPair>& ranges) {
    int64_t sum = 0;
    for (const vlSelectPair& p : ranges) sum += p.end - p.begin;
    return sum;
}

void reportProgress(vlDoc* doc, bool report, int32_t verb, int64_t done, int64_t total) {
    if (report) vlCallHook<vlGhTextNotify>(doc, verb, int32_t(done), int32_t(total));
}

// Moves the source's bytes [begin, end) into the target at the offset, a
// piece at a time.
void moveText(vlDoc* source, int32_t begin, int32_t end, vlDoc* target, int32_t at) {
    std::vector<uint8_t> buffer;
    while (begin < end) {
        int32_t n = std::min(end - begin, kPieceBytes);
        buffer.resize(size_t(n));
        n = vlCopyTextBytes(source, begin, n, buffer.data());
        if (n <= 0) return;
        vlInsertData(target, buffer.data(), n, at);
        begin += n;
        at += n;
    }
}

// Maps the source's records to equal records of the target, each source
// record once per range.
class RecordMap {
public:
    RecordMap(vlDoc* source, vlDoc* target, int16_t verb) : source_(source), target_(target), verb_(verb) {}

    int32_t style(int32_t index) {
        auto found = styles_.find(index);
        if (found != styles_.end()) return found->second;
        vlStyleInfo style;
        {
            vlUsing<vlStyleInfo> list(source_->styles);
            style = list[std::clamp(index, 0, list.count() - 1)];
        }
        style.fontIndex = int16_t(font(style.fontIndex));
        if (int32_t id = style.attr[vlWordSheetId]; id != 0) style.attr[vlWordSheetId] = int16_t(sheet(id));
        style.usage = 0;
        int32_t mapped = vlAddStyle(target_, source_, verb_, &style);
        styles_[index] = mapped;
        return mapped;
    }

    int32_t par(int32_t index) {
        auto found = pars_.find(index);
        if (found != pars_.end()) return found->second;
        vlParInfo par;
        {
            vlUsing<vlParInfo> list(source_->pars);
            par = list[std::clamp(index, 0, list.count() - 1)];
        }
        par.usage = 0;
        int32_t mapped = vlAddParInfo(target_, source_, verb_, &par);
        pars_[index] = mapped;
        return mapped;
    }

    // The target's id of the source's style sheet (0 stays 0).
    int32_t sheetId(int32_t id) { return id == 0 ? 0 : sheet(id); }

private:
    vlFontInfo sourceFont(int32_t index) {
        vlUsing<vlFontInfo> fonts(source_->fonts);
        vlFontInfo f;
        vlFillFontInfo(&f, 0);
        if (fonts.count() > 0) f = fonts[std::clamp(index, 0, fonts.count() - 1)];
        return f;
    }
    int32_t font(int32_t index) {
        vlFontInfo f = sourceFont(index);
        int32_t mapped = vlAddFont(target_, &f);
        return mapped < 0 ? 0 : mapped;
    }
    // The target's id of an equal style sheet, added when it has none.
    int32_t sheet(int32_t id) {
        vlStyleInfo sheet;
        {
            vlStyleInfo* found = vlFindStyleById(source_, id, nullptr);
            if (found == nullptr) return 0;
            sheet = *found;
            vlUnuseMemory(source_->styles);
        }
        vlFontInfo f = sourceFont(sheet.fontIndex);
        sheet.fontIndex = int16_t(font(sheet.fontIndex));
        int32_t mapped = vlFindStyleSheet(target_->self, &sheet, nullptr);
        if (mapped == 0) mapped = vlAddStyleSheet(target_->self, &sheet, &f);
        return mapped;
    }

    vlDoc* source_;
    vlDoc* target_;
    int16_t verb_;
    std::map<int32_t, int32_t> styles_;
    std::map<int32_t, int32_t> pars_;
};

// The style runs of the source's [begin, end) as (offset from begin, index).
std::vector<vlStyleRun> runsIn(vlMemRef runs, int32_t begin, int32_t end) {
    std::vector<vlStyleRun> out;
    vlUsing<vlStyleRun> list(runs);
    int32_t n = list.count();
    for (int32_t i = vlRunIndexAt(list.get(), n, begin); i < n && list[i].offset < end; ++i)
        out.push_back(vlStyleRun{std::max(list[i].offset, begin) - begin, list[i].index, 0});
    return out;
}

// Gives the target's [at, at + length) the style runs (offsets relative to
// at), and the text after it the style `after`.  Each run holds one use.
void placeStyleRuns(vlDoc* target, int32_t at, int32_t length, const std::vector<vlStyleRun>& runs, int32_t after) {
    int32_t end = at + length;
    std::vector<vlStyleRun> added;
    for (const vlStyleRun& r : runs) added.push_back(vlStyleRun{at + r.offset, r.index, 0});
    if (end < target->textSize) added.push_back(vlStyleRun{end, uint16_t(after), 0});
    std::vector<int32_t> dropped;
    int32_t first = 0, count = 0;
    {
        vlUsing<vlStyleRun> list(target->styleRuns);
        int32_t n = list.count();
        while (first + 1 < n && list[first].offset < at) ++first;
        // The end run stays.
        while (first + count + 1 < n && list[first + count].offset <= end) {
            dropped.push_back(list[first + count].index);
            ++count;
        }
    }
    if (count > 0) vlDeleteMemory(target->styleRuns, first, count);
    if (!added.empty()) {
        auto* place = static_cast<vlStyleRun*>(vlInsertMemory(target->styleRuns, first, int32_t(added.size())));
        std::copy(added.begin(), added.end(), place);
        vlUnuseMemory(target->styleRuns);
    }
    for (const vlStyleRun& r : added) vlAddStyleUse(target, r.index, 1);
    for (int32_t index : dropped) vlAddStyleUse(target, index, -1);
    // The end run carries the record of the last run.
    vlUsing<vlStyleRun> list(target->styleRuns);
    int32_t n = list.count();
    if (n >= 2 && list[n - 1].index != list[n - 2].index) {
        int32_t old = list[n - 1].index;
        list[n - 1].index = list[n - 2].index;
        vlAddStyleUse(target, list[n - 2].index, 1);
        vlAddStyleUse(target, old, -1);
    }
}

vlSelectPair paragraphAt(vlDoc* doc, int32_t offset) {
    vlSelectPair pair{offset, offset};
    vlCallHook<vlGhParBounds>(doc, &pair);
    return pair;
}

// Applies the source's paragraph formats of [begin, end) to the target's
// paragraphs from at on.  A target paragraph starting before a piece keeps
// its own format (but for the first piece of a paste for undo, or a copy of
// whole paragraphs); one is changed only when it ends within the range.
void copyParFormats(vlDoc* source, int32_t begin, int32_t end, vlDoc* target, int32_t at, RecordMap& map,
                    bool undo) {
    bool whole = (source->docFlags & vlDocWholeParagraphs) != 0;
    std::vector<vlStyleRun> pieces = runsIn(source->parRuns, begin, end);
    int32_t targetEnd = at + (end - begin);
    vlParInfo mask;
    vlFillParInfo(&mask, 0xFF);
    for (size_t k = 0; k < pieces.size(); ++k) {
        int32_t pieceBegin = at + pieces[k].offset;
        int32_t pieceEnd = k + 1 < pieces.size() ? at + pieces[k + 1].offset : targetEnd;
        vlParInfo par;
        {
            int32_t index = map.par(pieces[k].index);
            vlUsing<vlParInfo> list(target->pars);
            par = list[index];
        }
        int32_t o = pieceBegin;
        while (o < pieceEnd && o < target->textSize) {
            vlSelectPair p = paragraphAt(target, o);
            if (p.end <= o) break;
            bool startsBefore = p.begin < pieceBegin;
            bool allowed = !startsBefore || whole || (undo && k == 0);
            bool ends = p.end <= targetEnd || (whole && end == source->textSize);
            if (allowed && ends) {
                vlSelectPair range{p.begin, std::max(p.begin + 1, p.end - 1)};
                vlSetParInfoEx(target->self, &range, &par, &mask, 0, vlDrawNone);
            }
            o = p.end;
        }
    }
}

// --- Nested texts -----------------------------------------------------------------------------

vlMemRef duplicateSubref(vlDoc* target, vlMemRef subref, vlMemRef parent, RecordMap& map, int depth);

// A copy of a list under the memory ID; null stays null.
vlMemRef duplicateList(vlMemRef list, int32_t id) { return list != nullptr ? vlDuplicateMemoryId(list, id) : nullptr; }

vlMemRef duplicateLinks(vlMemRef links, int32_t id) {
    vlMemRef copy = duplicateList(links, id);
    if (copy == nullptr) return nullptr;
    vlUsing<vlLinkInfo> list(copy);
    for (int32_t i = 0; i < list.count(); ++i)
        if (list[i].longText != nullptr) list[i].longText = vlDuplicateMemoryId(list[i].longText, id);
    return copy;
}

// The text blocks of a nested text with their text, lines and nested texts.
vlMemRef vlDuplicateBlockSubrefs(vlDoc* target, vlMemRef blocks, int32_t id, vlMemRef owner, RecordMap& map, int depth) {
    vlMemRef copy = duplicateList(blocks, id);
    int32_t n = vlGetMemoryCount(copy);
    for (int32_t i = 0; i < n; ++i) {
        vlTextBlock b;
        vlGetMemoryRecord(copy, i, &b);
        b.text = duplicateList(b.text, id);
        b.lines = duplicateList(b.lines, id);
        vlMemRef inner = b.nestedRefs;
        b.nestedRefs = vlNewMemoryWithId(target->globals->mem, sizeof(vlMemRef), 0, 8, id);
        b.flags |= vlBlockRebuildFully;
        int32_t refs = inner != nullptr ? vlGetMemoryCount(inner) : 0;
        for (int32_t k = 0; k < refs; ++k) {
            vlMemRef nested;
            vlGetMemoryRecord(inner, k, &nested);
            // An empty place (a mark without a nested text) stays empty.
            vlMemRef dup = nested != nullptr ? duplicateSubref(target, nested, owner, map, depth + 1) : nullptr;
            *static_cast<vlMemRef*>(vlAppendMemory(b.nestedRefs, 1, 0)) = dup;
            vlUnuseMemory(b.nestedRefs);
        }
        vlUsing<vlTextBlock> list(copy);
        list[i] = b;
    }
    return copy;
}

// The record's style and paragraph runs (and its insertion style) point at
// the target's records; each style run holds one use of its style.
void vlMapSubrefStyles(vlDoc* target, vlSubref& rec, RecordMap& map) {
    {
        vlUsing<vlStyleRun> runs(rec.styleRuns);
        for (int32_t i = 0; i < runs.count(); ++i) {
            runs[i].index = uint16_t(map.style(runs[i].index));
            vlAddStyleUse(target, runs[i].index, 1);
        }
    }
    {
        vlUsing<vlStyleRun> runs(rec.parRuns);
        for (int32_t i = 0; i < runs.count(); ++i) runs[i].index = uint16_t(map.par(runs[i].index));
    }
    if (rec.insertStyle != 0xFFFF) rec.insertStyle = uint16_t(map.style(rec.insertStyle));
}

// A copy of the nested text for the target document: every record's lists
// under a new memory ID, its style and paragraph runs mapped to the
// target's records (each style run holding one use), its nested texts
// copied too.
vlMemRef duplicateSubref(vlDoc* target, vlMemRef subref, vlMemRef parent, RecordMap& map, int depth) {
    vlMemGlobals* mem = target->globals->mem;
    if (depth > vlMaxNestedDepth) vlRaiseError(mem, vlErrBadStream, 0);
    int32_t id = ++mem->lastMemoryId;
    int32_t records = vlGetMemoryCount(subref);
    vlMemRef copy = vlNewMemoryWithId(mem, sizeof(vlSubref), records, 1, id);
    vlWithErrorFrame(
        mem,
        [&] {
            for (int32_t r = 0; r < records; ++r) {
                vlSubref rec;
                vlGetMemoryRecord(subref, r, &rec);
                rec.memoryId = id;
                rec.self = copy;
                rec.parent = parent;
                rec.enclosing = nullptr;
                rec.flags &= ~uint32_t(vlSubrefDrawn);
                rec.blocks = rec.styleRuns = rec.parRuns = rec.sourceLinks = rec.targetLinks = rec.selection = nullptr;
                {
                    auto* at = static_cast<vlSubref*>(vlUseMemoryRecord(copy, r, 1));
                    *at = rec;
                    vlUnuseMemory(copy);
                }
                vlSubref source;
                vlGetMemoryRecord(subref, r, &source);
                rec.styleRuns = duplicateList(source.styleRuns, id);
                rec.parRuns = duplicateList(source.parRuns, id);
                rec.sourceLinks = duplicateLinks(source.sourceLinks, id);
                rec.targetLinks = duplicateLinks(source.targetLinks, id);
                rec.selection = duplicateList(source.selection, id);
                vlMapSubrefStyles(target, rec, map);
                {
                    auto* at = static_cast<vlSubref*>(vlUseMemoryRecord(copy, r, 1));
                    *at = rec;
                    vlUnuseMemory(copy);
                }
                rec.blocks = vlDuplicateBlockSubrefs(target, source.blocks, id, copy, map, depth);
                auto* at = static_cast<vlSubref*>(vlUseMemoryRecord(copy, r, 1));
                *at = rec;
                vlUnuseMemory(copy);
            }
        },
        [&](uint16_t) { vlDisposeSubref(mem, copy); });
    return copy;
}

// Gives the marks copied into the target at `at` copies of the nested texts
// of the source's marks in [begin, end), in mark order.
void vlCopySubrefsInRange(vlDoc* source, int32_t begin, int32_t end, vlDoc* target, int32_t at, RecordMap& map) {
    std::vector<std::pair<int32_t, vlMemRef>> found = vlSubrefMarksInRange(source, begin, end);
    for (auto [offset, subref] : found) {
        vlMemRef dup = duplicateSubref(target, subref, target->currentSubref, map, 1);
        int32_t to = at + offset - begin;
        int32_t index = vlFindBlockIndex(target, to);
        vlUsing<vlTextBlock> blocks(target->blocks);
        if (index < 0 || index >= blocks.count()) {
            vlDisposeSubref(target->globals->mem, dup);
            continue;
        }
        vlInsertSubrefEntries(&blocks[index], to - blocks[index].begin, {dup});
    }
    if (!found.empty()) vlInvalidateCharLocsInRange(target, at, at + (end - begin));
}

// Copies the links of both lists from the first ending after begin up to
// the last ending within the range into the target at `at`, each with a new
// id, its state styles mapped to the target's sheets and its own name.  A
// link reaching back before begin starts at begin; one that would overlap a
// link of the target (a paste inside a link) is left out.
void copyLinks(vlDoc* source, int32_t begin, int32_t end, vlDoc* target, int32_t at, RecordMap& map) {
    for (vlLinkKind kind : {vlSourceLinks, vlTargetLinks}) {
        vlMemRef from = vlLinkList(source, kind), to = vlLinkList(target, kind);
        if (from == nullptr || to == nullptr) continue;
        std::vector<vlLinkInfo> links;
        {
            int32_t i = 0;
            vlFindLinkAt(from, begin, &i);
            vlUnuseMemory(from);
            vlUsing<vlLinkInfo> list(from);
            for (; i < list.count() - 1 && list[i].end <= end; ++i) links.push_back(list[i]);
        }
        for (vlLinkInfo link : links) {
            link.begin = std::max(link.begin, begin) - begin + at;
            link.end = link.end - begin + at;
            link.id = vlNewLinkId(to);
            link.currentStyle = int16_t(map.sheetId(link.currentStyle));
            for (int16_t& state : link.stateStyle) state = int16_t(map.sheetId(state));
            vlMemRef name = link.longText;
            link.longText = nullptr;
            if (name != nullptr) {
                const char* bytes = static_cast<const char*>(vlUseMemory(name));
                int32_t length = int32_t(strnlen(bytes, size_t(vlGetMemoryByteSize(name))));
                vlSetLinkName(target, &link, bytes, length);
                vlUnuseMemory(name);
            }
            if (!vlInsertLink(target, to, &link)) vlDisposeMemoryIfAny(link.longText);
        }
    }
}

// Copies the formats of the source's [begin, end) to the target's text at
// `at`, which already holds the bytes; `after` is the style the text after
// the range keeps.
void copyFormats(vlDoc* source, int32_t begin, int32_t end, vlDoc* target, int32_t at, int32_t after, int16_t verb,
                 bool undo) {
    RecordMap map(source, target, verb);
    std::vector<vlStyleRun> runs = runsIn(source->styleRuns, begin, end);
    for (vlStyleRun& r : runs) r.index = uint16_t(map.style(r.index));
    placeStyleRuns(target, at, end - begin, runs, after);
    // Styles that keep data with their text (flag 0x200) learn of the copy.
    vlCallStyleHooksInRange(target, 0, verb, at, end - begin, 0, 0, 0, 0);
    copyParFormats(source, begin, end, target, at, map, undo);
    copyLinks(source, begin, end, target, at, map);
    vlCopySubrefsInRange(source, begin, end, target, at, map);
    vlCleanupFormats(target, 1, 1);
}

int32_t styleIndexAt(vlDoc* doc, int32_t offset) {
    int32_t index = 0;
    vlGetFormatIndexesAt(doc, std::min(offset, std::max(doc->textSize - 1, 0)), &index, nullptr, 0);
    return index;
}

// Text pasted into table cells takes its styles and links piece by piece,
// to wherever each piece went; the cells keep their paragraph formats,
// which hold the table's rows.
void copyCellFormats(vlDoc* source, int32_t from, vlDoc* target, const std::vector<vlCellPiece>& pieces, int16_t verb) {
    RecordMap map(source, target, verb);
    for (const vlCellPiece& p : pieces) {
        const int32_t begin = from + p.source, end = begin + p.length;
        std::vector<vlStyleRun> runs = runsIn(source->styleRuns, begin, end);
        for (vlStyleRun& r : runs) r.index = uint16_t(map.style(r.index));
        placeStyleRuns(target, p.target, p.length, runs, styleIndexAt(target, p.target + p.length));
        vlCallStyleHooksInRange(target, 0, verb, p.target, p.length, 0, 0, 0, 0);
        copyLinks(source, begin, end, target, p.target, map);
    }
    vlCleanupFormats(target, 1, 1);
}

bool keeps(vlDoc* doc, const vlStyleWalk& walk, int32_t begin, int32_t end, int16_t mode) {
    bool hiddenOut = mode >= vlCopyVisible;
    int16_t filter = mode >= vlCopyVisible ? int16_t(mode - 2) : mode;
    if (hiddenOut && (doc->attributes & vlAttrSkipHidden) && walk.style->attr[vlWordHidden] != 0) return false;
    if (filter == vlCopySingleByte) return walk.style->unitCount == 0;
    if (filter == vlCopyPlainClass) {
        for (int32_t o = begin; o < end; ++o)
            if (vlCharClassAt(doc, o, 0x3000000) != 0) return false;
    }
    return true;
}

}  // namespace

vlMemRef vlDuplicateSubref(vlDoc* source, vlDoc* target, vlMemRef subref, vlMemRef parent) {
    RecordMap map(source, target, kPasteVerb);
    return duplicateSubref(target, subref, parent, map, 1);
}

bool vlUsableMarkedRanges(vlDoc* source, std::vector<vlSelectPair>* out) {
    if (source->markedRanges == nullptr) return false;
    std::vector<vlSelectPair> list;
    {
        vlUsing<vlSelectPair> ranges(source->markedRanges);
        list.assign(ranges.get(), ranges.get() + ranges.count());
    }
    if (list.empty()) return false;
    int64_t sum = 0, previousEnd = 0;
    for (const vlSelectPair& p : list) {
        if (p.begin < previousEnd || p.end < p.begin) return false;
        sum += int64_t(p.end) - p.begin;
        previousEnd = p.end;
    }
    if (sum > source->textSize) return false;
    *out = std::move(list);
    return true;
}

vlDocRef vlCopy(vlDocRef ref, vlMemRef ranges) {
    vlUsing<vlDoc> doc(ref);
    vlMemGlobals* mem = doc->globals->mem;
    vlDocRef copy = nullptr;
    uint16_t failed = vlCatchErrors(mem, [&] {
        vlFlushTypingIn(doc.get());
        std::vector<vlSelectPair> list = rangesToCopy(doc.get(), ranges);
        if (list.empty()) return;
        int64_t total = totalLength(list), done = 0;
        bool report = total >= kProgressBytes;
        copy = vlNewDefaultDoc(doc->globals);
        if (copy == nullptr) return;
        vlUsing<vlDoc> target(copy);
        target->docFlags |= (doc->docFlags & vlDocWholeParagraphs) | vlDocKeepRecords;
        target->insertStyle = 0xFFFF;
        for (const vlSelectPair& p : list) {
            int32_t at = target->textSize;
            int32_t after = styleIndexAt(target.get(), at);
            moveText(doc.get(), p.begin, p.end, target.get(), at);
            copyFormats(doc.get(), p.begin, p.end, target.get(), at, after, kCopyVerb, false);
            done += p.end - p.begin;
            reportProgress(doc.get(), report, kCopyProgress, done, total);
        }
        target->docFlags &= ~uint32_t(vlDocKeepRecords);
        vlCleanupFormats(target.get(), 1, 1);
        target->insertStyle = 0xFFFF;
        if (target->markedRanges == nullptr)
            target->markedRanges = vlNewMemory(mem, sizeof(vlSelectPair), 0, 4, 0);
        vlSetMemoryCount(target->markedRanges, 0);
        for (const vlSelectPair& p : list) {
            auto* added = static_cast<vlSelectPair*>(vlAppendMemory(target->markedRanges, 1, 0));
            *added = vlSelectPair{p.begin - list[0].begin, p.end - list[0].begin};
            vlUnuseMemory(target->markedRanges);
        }
        reportProgress(doc.get(), report, kCopyProgress, total, total);
    });
    if (failed != 0) {
        if (copy != nullptr) vlDisposeIncompleteDoc(copy);
        return nullptr;
    }
    return copy;
}

vlDocRef vlCut(vlDocRef ref, vlMemRef ranges, vlDrawMode drawMode) {
    vlUsing<vlDoc> doc(ref);
    vlMemGlobals* mem = doc->globals->mem;
    vlDocRef copy = nullptr;
    uint16_t failed = vlCatchErrors(mem, [&] {
        vlFlushTypingIn(doc.get());
        std::vector<vlSelectPair> list = rangesToCopy(doc.get(), ranges);
        copy = list.empty() ? nullptr : vlCopy(ref, ranges);
        if (copy == nullptr) vlRaiseError(mem, vlErrNoMemory, 0);
        int32_t before = doc->changeCount;
        drawMode = vlFullRedrawMode(drawMode);
        // From the last range back, so that the earlier offsets stay put.
        for (auto p = list.rbegin(); p != list.rend(); ++p) vlDeleteText(ref, &*p, vlDrawNone);
        vlSetInsertOffset(doc.get(), list[0].begin);
        doc->changeCount = before + 1;
        vlRedrawChange(doc.get(), 0, -1, drawMode);
    });
    if (failed != 0) {
        if (copy != nullptr) vlDisposeDoc(copy);
        return nullptr;
    }
    return copy;
}

vlMemRef vlCopyText(vlDocRef ref, vlMemRef ranges, int16_t mode) {
    vlUsing<vlDoc> doc(ref);
    vlMemGlobals* mem = doc->globals->mem;
    vlMemRef bytes = nullptr;
    uint16_t failed = vlCatchErrors(mem, [&] {
        vlFlushTypingIn(doc.get());
        std::vector<vlSelectPair> list = rangesToCopy(doc.get(), ranges);
        if (list.empty()) return;
        bytes = vlNewMemory(mem, 1, 0, 512, 0);
        std::vector<uint8_t> piece;
        vlWalkScope scope(doc.get(), list[0].begin, false);
        for (const vlSelectPair& p : list) {
            int32_t o = p.begin;
            while (o < p.end) {
                vlSetWalkStyle(&scope.walk, o);
                int32_t end = std::min(p.end, vlWalkStyleEnd(&scope.walk));
                if (end <= o) end = p.end;
                if (keeps(doc.get(), scope.walk, o, end, mode)) {
                    piece.resize(size_t(end - o));
                    int32_t n = vlCopyTextBytes(doc.get(), o, end - o, piece.data());
                    if (n > 0) {
                        auto* out = static_cast<uint8_t*>(vlAppendMemory(bytes, n, 0));
                        std::copy(piece.begin(), piece.begin() + n, out);
                        vlUnuseMemory(bytes);
                    }
                }
                o = end;
            }
        }
    });
    if (failed != 0) {
        vlDisposeMemoryIfAny(bytes);
        return nullptr;
    }
    return bytes;
}

void vlPaste(vlDocRef doc, vlDocRef source, int32_t offset, int16_t textOnly, vlDrawMode drawMode) {
    vlPasteDoc(doc, source, offset, textOnly, drawMode, 0);
}

void vlPasteDoc(vlDocRef ref, vlDocRef sourceRef, int32_t offset, int16_t textOnly, vlDrawMode drawMode, int16_t undo) {
    vlUsing<vlDoc> doc(ref);
    vlUsing<vlDoc> source(sourceRef);
    vlMemGlobals* mem = doc->globals->mem;
    int32_t remembered = doc->changeCount;
    drawMode = vlFullRedrawMode(drawMode);
    int32_t heldStyle = -1;
    vlWithErrorFrame(
        mem,
        [&] {
            vlFlushTypingIn(doc.get());
            if (drawMode != vlDrawNone && !(doc->attributes & (vlAttrInactive | vlAttrHidden)))
                vlHideSelection(doc.get(), true);
            // an error unwinds through vlCatchErrors
            if (doc->selectCount > 0) (void)vlDeleteRanges(doc.get(), nullptr, vlDrawNone);
            int32_t base = vlResolveOffset(doc.get(), offset);
            vlUpdateInsertStyle(doc.get());
            int32_t total = source->textSize;
            bool report = total >= kProgressBytes;
            // Each piece: where it goes relative to the base, and its bytes in
            // the source.
            std::vector<vlSelectPair> places;
            if (!vlUsableMarkedRanges(source.get(), &places)) places = {vlSelectPair{0, total}};
            doc->docFlags |= vlDocKeepRecords;
            int32_t from = 0, last = base;
            for (const vlSelectPair& place : places) {
                int32_t length = place.end - place.begin;
                int32_t at = int32_t(std::min<int64_t>(int64_t(base) + place.begin, doc->textSize));
                int32_t saved = styleIndexAt(doc.get(), at);
                if (!textOnly) {
                    vlAddStyleUse(doc.get(), saved, 1);
                    heldStyle = saved;
                }
                uint16_t insertStyle = doc->insertStyle;
                doc->insertStyle = 0xFFFF;
                // Text pasted into a table fills its cells; the cells keep
                // their formats (the source's paragraphs would undo the rows).
                int32_t intoCells = 0;
                bool cells = false;
                std::vector<vlCellPiece> cellPieces;
                if (length > 0 && vlGetTableCellRange(doc.get(), at, nullptr)) {
                    std::vector<uint8_t> bytes(static_cast<size_t>(length));
                    int32_t n = vlCopyTextBytes(source.get(), from, length, bytes.data());
                    cells = vlInsertIntoTableCells(doc.get(), at, bytes.data(), std::max(n, 0), &intoCells, &cellPieces);
                }
                if (!cells) moveText(source.get(), from, from + length, doc.get(), at);
                doc->insertStyle = insertStyle;
                if (cells) {
                    vlAddStyleUse(doc.get(), saved, textOnly ? 0 : -1);
                    heldStyle = -1;
                    if (!textOnly) copyCellFormats(source.get(), from, doc.get(), cellPieces, kPasteVerb);
                    vlInvalidateRange(doc.get(), at, doc->textSize);
                    from += length;
                    last = intoCells;
                    reportProgress(doc.get(), report, kPasteProgress, from, total);
                    continue;
                }
                if (!textOnly) {
                    vlAddStyleUse(doc.get(), saved, -1);
                    heldStyle = -1;
                    copyFormats(source.get(), from, from + length, doc.get(), at, saved, kPasteVerb, undo != 0);
                } else if (insertStyle != 0xFFFF && length > 0) {
                    int32_t after = styleIndexAt(doc.get(), at + length);
                    placeStyleRuns(doc.get(), at, length, {vlStyleRun{0, insertStyle, 0}}, after);
                }
                vlInvalidateRange(doc.get(), at, at + length);
                from += length;
                last = at + length;
                reportProgress(doc.get(), report, kPasteProgress, from, total);
            }
            doc->docFlags &= ~uint32_t(vlDocKeepRecords);
            vlCleanupFormats(doc.get(), 1, 1);
            vlSetInsertOffset(doc.get(), last);
            vlUpdateInsertStyle(doc.get());
            doc->changeCount = remembered + 1;
            reportProgress(doc.get(), report, kPasteProgress, total, total);
            vlRedrawChange(doc.get(), 0, -1, drawMode);
        },
        [&](uint16_t) {
            // The use taken on the style at the insertion point goes again.
            if (heldStyle >= 0) vlAddStyleUse(doc.get(), heldStyle, -1);
            doc->docFlags &= ~uint32_t(vlDocKeepRecords);
        });
}
