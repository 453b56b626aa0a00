/*
 * Reads, compares, changes and searches the style, font and paragraph formats of a document. Runs
 * over the text hold indexes into lists of format records: a getter folds the records of the runs
 * in a range into one record and a mask, and a change merges masked fields into a copy of a run's
 * record and moves the run to the index of the result. Field lists describe the record layouts, so
 * merging and comparing are written once for the different kinds. After the runs are remapped,
 * formats are cleaned up and the range is invalidated, counted and redrawn. A font change travels
 * as a style change of the font index, and a style change also descends into nested texts.
 */
#include "richtext/core/vlFormatAccess.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "richtext/core/vlServices.h"
#include "richtext/core/vlSubref.h"
#include "richtext/core/vlText.h"

namespace {

const vlDisplayServices* displayOf(const vlDoc* doc) { return doc->globals->display; }

bool isTableRow(const vlParInfo* par) { return par->table.columnCount != 0; }

const vlFieldList& fieldsOf(int16_t kind) {
    return kind == vlKindStyle ? vlStyleFields() : kind == vlKindPar ? vlParFields() : vlFontFields();
}

// A record's fields in the order of their offsets, with, for each 8-byte
// chunk of the record, the first field that reaches into it: a masked merge
// looks only at the fields where the mask has a byte set (most masks set one
// or two fields of a hundred), a comparison only where two records differ.
class MaskChunks {
public:
    explicit MaskChunks(const vlFieldList& list) : fields_(list.fields, list.fields + list.count) {
        std::sort(fields_.begin(), fields_.end(),
                  [](const vlFieldDesc& a, const vlFieldDesc& b) { return a.offset < b.offset; });
        for (const vlFieldDesc& f : fields_) end_ = std::max<size_t>(end_, f.offset + f.size);
        firstField_.resize((end_ + kChunk - 1) / kChunk);
        size_t field = 0;
        // Chunk c covers bytes 8c to 8c+7, and fields ending at or before its start are passed
        // over. A field at offset 6 with size 4 ends at 10, so it reaches into chunks 0 and 1 and
        // can be the first field of both. The index only moves forward, which relies on the sort
        // above.
        for (size_t c = 0; c < firstField_.size(); ++c) {
            while (field < fields_.size() && fields_[field].offset + fields_[field].size <= c * kChunk) ++field;
            firstField_[c] = field;
        }
    }
    // Calls visit for every field the mask has a byte set in, each once.
    template <typename Visit>
    void forEachTouched(const void* mask, Visit visit) const {
        const auto* m = static_cast<const unsigned char*>(mask);
        forEachInChunks([&](size_t begin, size_t n) { return differ(m + begin, kZeros, n); }, visit);
    }
    // Calls visit for every field where the records differ in a byte (and
    // perhaps a few more), each once.
    template <typename Visit>
    void forEachDiffering(const void* a, const void* b, Visit visit) const {
        const auto* x = static_cast<const unsigned char*>(a);
        const auto* y = static_cast<const unsigned char*>(b);
        forEachInChunks([&](size_t begin, size_t n) { return differ(x + begin, y + begin, n); }, visit);
    }

private:
    static constexpr size_t kChunk = 8;
    static constexpr unsigned char kZeros[kChunk] = {};
    // Whether n bytes (a chunk or less) differ, a whole chunk read at once.
    static bool differ(const unsigned char* x, const unsigned char* y, size_t n) {
        // The bytes are copied into integers because a record pointer plus an offset need not be
        // aligned for a 64-bit read. The last chunk may be shorter, for instance 4 bytes when the
        // fields end at 20, and is compared by length so that nothing past the last field is read.
        if (n == kChunk) {
            uint64_t u, v;
            std::memcpy(&u, x, kChunk);
            std::memcpy(&v, y, kChunk);
            return u != v;
        }
        return std::memcmp(x, y, n) != 0;
    }
    // Visits the fields that reach into the chunks chosen, in offset order.
    template <typename Choose, typename Visit>
    void forEachInChunks(Choose chosen, Visit visit) const {
        // Holds the index after the last field visited. Without it a field that spans two chosen
        // chunks would be visited twice.
        size_t next = 0;
        for (size_t c = 0; c < firstField_.size(); ++c) {
            const size_t begin = c * kChunk;
            if (!chosen(begin, std::min(kChunk, end_ - begin))) continue;
            for (size_t i = std::max(next, firstField_[c]); i < fields_.size() && fields_[i].offset < begin + kChunk;
                 ++i) {
                visit(fields_[i]);
                next = i + 1;
            }
        }
    }
    std::vector<vlFieldDesc> fields_;
    size_t end_ = 0;  // the end of the last field
    std::vector<size_t> firstField_;
};

// The tables are built on the first call and kept. A list is recognised by the address of its
// field array, so the field list functions must return the same array each time; a list that is
// neither the style nor the paragraph one is taken for the font list.
const MaskChunks& maskChunksOf(const vlFieldList& list) {
    static const MaskChunks style(vlStyleFields()), par(vlParFields()), font(vlFontFields());
    return list.fields == vlStyleFields().fields ? style : list.fields == vlParFields().fields ? par : font;
}

// Merges the masked fields of `given` into `target`; flag words bit by bit.
// Returns whether anything changed.
bool mergeMasked(void* target, const void* given, const void* mask, const vlFieldList& list, bool tableColumns) {
    bool changed = false;
    size_t borders = offsetof(vlParInfo, items) + offsetof(vlTableColumn, borderFlags);
    maskChunksOf(list).forEachTouched(mask, [&](const vlFieldDesc& f) {
        // In a table row the items hold table columns, and a column's 4-byte border flags are
        // merged bit by bit like a flag word. They are recognised by position: a whole number of
        // items beyond the border flags of the first column and still inside the items array.
        bool bits = f.kind == vlFieldBits ||
                    (tableColumns && f.kind == vlFieldItems && f.size == 4 && f.offset >= borders &&
                     (f.offset - borders) % sizeof(vlParItem) == 0 &&
                     f.offset < offsetof(vlParInfo, items) + sizeof(vlParInfo::items));
        // A set mask byte only selects an 8-byte chunk, so a field visited here may be a neighbour
        // whose own mask is clear. This test keeps such a field unchanged.
        if (!vlFieldIsSet(mask, f)) return;
        if (bits) {
            uint32_t t, g, m;
            std::memcpy(&t, static_cast<char*>(target) + f.offset, 4);
            std::memcpy(&g, static_cast<const char*>(given) + f.offset, 4);
            std::memcpy(&m, static_cast<const char*>(mask) + f.offset, 4);
            // Bits under the mask come from the given record, the others stay. With target 0110,
            // given 0001 and mask 0011 the result is 0101.
            uint32_t v = (g & m) | (t & ~m);
            if (v != t) {
                std::memcpy(static_cast<char*>(target) + f.offset, &v, 4);
                changed = true;
            }
        } else if (!vlFieldEqual(target, given, f)) {
            vlFieldCopy(target, given, f);
            changed = true;
        }
    });
    return changed;
}

// Takes the paragraph item fields out of a mask, both those of the item kind and those in the
// index range before the first word field, so that a merge with this mask leaves a table row's
// columns alone.
void clearItemsMask(vlParInfo* mask) {
    const vlFieldList& list = vlParFields();
    for (int i = 0; i < list.count; ++i)
        if (list.fields[i].kind == vlFieldItems || (i >= vlParFirstItemField && i < vlParFirstWordField))
            vlFieldFill(mask, list.fields[i], false);
}

// The pairs vlGetSelectPairs gives; a range of characters' without a list.
std::vector<vlSelectPair> selectPairs(vlDoc* doc, const vlSelectPair* range, int16_t wholePars, int16_t trim) {
    std::vector<vlSelectPair> pairs;
    // When the range yields no pair, the empty result tells the style and font getters to fall
    // back on a single style instead of walking runs.
    if (range && !wholePars) {
        vlSelectPair pair;
        if (vlCharacterRangePair(doc, *range, &pair)) pairs.push_back(pair);
        return pairs;
    }
    if (range) {
        // One range's paragraphs: the one pair, without a list made for it.
        vlSelectPair pair = vlWholeParsPair(doc, *range);
        vlOrderPair(&pair.begin, &pair.end);
        pairs.push_back(pair);
        return pairs;
    }
    vlMemRef ref = vlGetSelectPairs(doc, range, wholePars, trim);
    if (!ref) return pairs;
    // The list made by vlGetSelectPairs belongs to this function. The guard is declared before the
    // accessor below, so on leaving, also by an exception, the accessor lets go of the list first
    // and the list is disposed after that.
    struct Dispose {
        vlMemRef ref;
        ~Dispose() { vlDisposeMemory(ref); }
    } dispose{ref};
    vlUsing<vlSelectPair> p(ref);
    pairs.assign(p.get(), p.get() + p.count());
    return pairs;
}

// Returns a copy, so the caller may go on to add records to the same list without holding a
// pointer into it. An index outside the list reads record 0, which means the list must hold at
// least one record.
template <typename Record>
Record recordAt(vlMemRef list, int32_t index) {
    vlUsing<Record> records(list);
    int32_t n = records.count();
    if (index < 0 || index >= n) index = 0;
    return records[index];
}

vlFontInfo fontOfStyle(vlDoc* doc, const vlStyleInfo& style) {
    int32_t n = vlGetMemoryCount(doc->fonts);
    int32_t f = style.fontIndex;
    if (f < 0 || f >= n) f = 0;
    return recordAt<vlFontInfo>(doc->fonts, f);
}

void fillMask(void* mask, size_t size, bool ones) { std::memset(mask, ones ? 0xFF : 0, size); }

// Style-at-offset rule shared by the getters when nothing is selected.
vlStyleInfo insertionOrRangeStyle(vlDoc* doc, const vlSelectPair* range, int32_t* result) {
    // An empty range asks for the style at its offset, and the offset is handed back as it was
    // given, not as resolved. In the other cases the style for typed text is used, with record 0
    // standing in when none is set.
    if (range && range->begin == range->end) {
        int32_t at = vlResolveOffset(doc, range->begin);
        int32_t index;
        vlGetFormatIndexesAt(doc, at, &index, nullptr, 0);
        *result = range->begin;
        return recordAt<vlStyleInfo>(doc->styles, index);
    }
    *result = vlInsertionOffset(doc);
    int32_t index = doc->insertStyle == 0xFFFF ? 0 : doc->insertStyle;
    return recordAt<vlStyleInfo>(doc->styles, index);
}

// In mode 0 the first record becomes the output and later ones clear the mask where they differ
// from it, so what stays set is common to the runs. In other modes the output is the caller's
// input, and the mask gains the fields that equal it in at least one run. For font indexes 2, 2,
// 3, mode 0 gives 2 with the mask cleared; another mode asked about 3 sets the mask.
template <typename Record>
void takeRecord(int16_t mode, bool first, const Record& record, Record* out, Record* mask, int16_t kind) {
    if (mode == 0) {
        if (first)
            *out = record;
        else
            vlCompareInfoMask(out, &record, mask, kind, 0, 0);
    } else {
        vlCompareInfoMask(&record, out, mask, kind, 1, 0);
    }
}

// Takes the records of every run meeting the pairs (see takeRecord): of each
// pair the run containing its beginning (for an empty pair the one run),
// then every further run starting before its end.  The runs and records are
// read in place (recordOf gives a record of a list in use): nothing here
// resizes a list, and a pass over every run of every item pays no copies.
template <typename Record, typename RecordOf>
void takeRuns(const std::vector<vlSelectPair>& pairs, vlMemRef runsRef, int16_t mode, Record* out, Record* mask,
              int16_t kind, RecordOf recordOf) {
    bool first = true;
    vlUsing<vlStyleRun> runs(runsRef);
    const int32_t n = runs.count();
    for (const vlSelectPair& p : pairs) {
        int32_t i = vlRunIndexAt(runs.get(), n, p.begin);
        // The body runs before the test, so an empty pair still takes the run at its beginning.
        // The last entry of the list only ends the run before it and is not reached by stepping.
        // With runs at 0, 5, 9 and 12 and the pair 3 to 9, the runs at 0 and 5 are taken.
        do {
            takeRecord(mode, first, recordOf(runs[i].index), out, mask, kind);
            first = false;
        } while (++i + 1 < n && runs[i].offset < p.end);
    }
}

// Record index of a list in use, record 0 for an index outside it.
template <typename Record>
const Record& recordIn(const vlUsing<Record>& records, int32_t index) {
    // Gives a reference into the list, valid only while the list stays in use and is not resized.
    return records[index < 0 || index >= records.count() ? 0 : index];
}

// Puts the second name in place of the face name when the font asks for it. The flag describing
// the face name has to follow the second name's flag, or the copied bytes would be read in the
// wrong form.
void useSecondName(vlFontInfo* font) {
    if (!(font->flags & vlFontUseSecond)) return;
    std::memcpy(font->faceName, font->secondName, sizeof font->faceName);
    font->flags = uint16_t((font->flags & ~vlFontNameZ) | ((font->flags & vlFontSecondZ) ? vlFontNameZ : 0));
}

// A change inside a nested text is counted once, with the change around it.
enum class ChangeCount { Count, InNestedText };

// Invalidates, counts the change and redraws after a format change.
void finishChange(vlDoc* doc, const std::vector<vlSelectPair>& pairs, bool changed, vlDrawMode drawMode,
                  ChangeCount count = ChangeCount::Count) {
    // The attribute can still be set from an earlier format change. In that case the range is
    // invalidated and redrawn even though nothing changed now, but the change count stays as it
    // is.
    if (!changed && !(doc->attributes & vlAttrFormatChanged)) return;
    const vlDisplayServices* ds = displayOf(doc);
    if (!pairs.empty() && ds->invalidateRange) {
        // One span covers the pairs: 10 to 20 and 40 to 50 invalidate 10 to 50, including the text
        // between them.
        int32_t begin = pairs[0].begin, end = pairs[0].end;
        for (const vlSelectPair& p : pairs) {
            if (p.begin < begin) begin = p.begin;
            if (p.end > end) end = p.end;
        }
        ds->invalidateRange(doc, begin, end);
    }
    if (changed) {
        doc->attributes |= vlAttrFormatChanged;
        if (count == ChangeCount::Count) ++doc->changeCount;
    }
    if (drawMode != vlDrawNone && ds->redrawText) ds->redrawText(doc, vlFullRedrawMode(drawMode));
}

void caret(vlDoc* doc, int16_t verb) {
    if (!vlGetHook<vlGhCaret>(doc)) return;
    // The hook gets a pointer into the selection list, so the list is kept in use until the hook
    // has returned. With no hook or no selection point nothing is called.
    vlUsing<vlSelectPoint> points(doc->selection);
    if (points.count() > 0) vlCallHook<vlGhCaret>(doc, &points[0], verb);
}

}  // namespace

// --- Masks ---------------------------------------------------------------------------

void vlCompareInfoMask(const void* a, const void* b, void* mask, int16_t kind, uint16_t set, uint16_t table) {
    // A negative kind is a plain record of -kind bytes, compared as 32-bit words without a field
    // list: -16 compares four words. Bytes beyond the last whole word are not looked at.
    if (kind < 0) {
        int n = -kind / 4;
        auto* x = static_cast<const int32_t*>(a);
        auto* y = static_cast<const int32_t*>(b);
        auto* m = static_cast<int32_t*>(mask);
        for (int i = 0; i < n; ++i) {
            if (set && x[i] == y[i]) m[i] = -1;
            if (!set && x[i] != y[i]) m[i] = 0;
        }
        return;
    }
    auto compare = [&](const vlFieldDesc& f) {
        if (f.kind == vlFieldBits) {
            uint32_t x, y, m;
            std::memcpy(&x, static_cast<const char*>(a) + f.offset, 4);
            std::memcpy(&y, static_cast<const char*>(b) + f.offset, 4);
            std::memcpy(&m, static_cast<char*>(mask) + f.offset, 4);
            // Flag words are judged bit by bit. For 1100 and 1010 the agreeing bits are 1001:
            // setting adds these to the mask, clearing keeps no others. Two records can therefore
            // share some flags of a word and differ in the rest.
            m = set ? m | ~(x ^ y) : m & ~(x ^ y);
            std::memcpy(static_cast<char*>(mask) + f.offset, &m, 4);
            return;
        }
        bool equal = vlFieldEqual(a, b, f);
        if (set && equal) vlFieldFill(mask, f, true);
        if (!set && !equal) vlFieldFill(mask, f, false);
    };
    // Clearing a style's mask, the fields whose bytes are equal keep theirs.
    if (kind == vlKindStyle && !set) {
        maskChunksOf(vlStyleFields()).forEachDiffering(a, b, compare);
        return;
    }
    const vlFieldList& list = fieldsOf(kind);
    // Only the first record decides whether this is a table row. When the caller asks for it, the
    // item fields of such a row are left out and their mask keeps what it held before the call.
    bool skipItems = table && kind == vlKindPar && isTableRow(static_cast<const vlParInfo*>(a));
    for (int i = 0; i < list.count; ++i) {
        if (skipItems && i >= vlParFirstItemField && i < vlParFirstWordField) continue;
        compare(list.fields[i]);
    }
}

// --- Getters ------------------------------------------------------------------------------

int32_t vlGetStyleInfo(vlDocRef ref, const vlSelectPair* range, int16_t mode, vlStyleInfo* style, vlStyleInfo* mask) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    if (mode == 0) vlFillStyleInfo(style, 0);
    // The starting mask must suit the direction of the comparison: all ones in mode 0, where
    // differences clear it, and zeros otherwise, where matches set it. In the other modes the
    // style record is input and is therefore not filled above.
    fillMask(mask, sizeof *mask, mode == 0);
    const std::vector<vlSelectPair> pairs = selectPairs(doc, range, 0, 1);
    if (pairs.empty()) {
        int32_t result;
        vlStyleInfo s = insertionOrRangeStyle(doc, range, &result);
        takeRecord(mode, true, s, style, mask, vlKindStyle);
        return result;
    }
    vlUsing<vlStyleInfo> styles(doc->styles);
    takeRuns(pairs, doc->styleRuns, mode, style, mask, vlKindStyle,
             [&](int32_t index) -> const vlStyleInfo& { return recordIn(styles, index); });
    return pairs[0].begin;
}

// Works like vlGetStyleInfo, but follows a run to its style and from there to the font, with
// record 0 replacing an index out of range at either step. With no pairs it takes the font of the
// style for typed text.
int32_t vlGetFontInfo(vlDocRef ref, const vlSelectPair* range, int16_t mode, vlFontInfo* font, vlFontInfo* mask) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    if (mode == 0) vlFillFontInfo(font, 0);
    fillMask(mask, sizeof *mask, mode == 0);
    const std::vector<vlSelectPair> pairs = selectPairs(doc, range, 0, 1);
    int32_t result;
    if (pairs.empty()) {
        int32_t index = doc->insertStyle == 0xFFFF ? 0 : doc->insertStyle;
        vlFontInfo f = fontOfStyle(doc, recordAt<vlStyleInfo>(doc->styles, index));
        takeRecord(mode, true, f, font, mask, vlKindFont);
        result = vlInsertionOffset(doc);
    } else {
        vlUsing<vlStyleInfo> styles(doc->styles);
        vlUsing<vlFontInfo> fonts(doc->fonts);
        takeRuns(pairs, doc->styleRuns, mode, font, mask, vlKindFont, [&](int32_t index) -> const vlFontInfo& {
            return recordIn(fonts, recordIn(styles, index).fontIndex);
        });
        result = pairs[0].begin;
    }
    // The swap comes after the comparison because the records in the list are compared with their
    // names as stored.
    useSecondName(font);
    return result;
}

int32_t vlGetParInfo(vlDocRef ref, const vlSelectPair* range, int16_t mode, vlParInfo* par, vlParInfo* mask) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    if (mode == 0) vlFillParInfo(par, 0);
    fillMask(mask, sizeof *mask, mode == 0);
    // Paragraph formats apply to whole paragraphs, so the range is widened to them before its runs
    // are read. If there are no pairs, no run is read: in mode 0 the record stays as filled and
    // the mask stays fully set.
    const std::vector<vlSelectPair> pairs = selectPairs(doc, range, 1, 0);
    vlUsing<vlParInfo> pars(doc->pars);
    takeRuns(pairs, doc->parRuns, mode, par, mask, vlKindPar,
             [&](int32_t index) -> const vlParInfo& { return recordIn(pars, index); });
    return pairs.empty() ? vlInsertionOffset(doc) : pairs[0].begin;
}

// Hands out the document's own list, not a copy.
vlMemRef vlGetFontList(vlDocRef ref) {
    vlUsing<vlDoc> doc(ref);
    return doc->fonts;
}

// --- Styles --------------------------------------------------------------------------------

namespace {

// The state of one style change, passed through vlRemapRuns as an untyped context to remapStyle.
// The values and the mask are the caller's and must outlive the change.
struct StyleChange {
    vlDoc* doc;
    const vlStyleInfo* values;
    const vlStyleInfo* mask;
    bool changed = false;
    // The records the runs were given, as given and as completed.  Within
    // one change the fonts and the device stay as they are, so the same
    // record given again completes the same way and need not be measured
    // again.
    std::vector<std::pair<vlStyleInfo, vlStyleInfo>> added = {};
};

// Whether two records given to vlAddStyle are the same: every byte but the
// use count, which it does not read.
bool sameGivenStyle(const vlStyleInfo& a, const vlStyleInfo& b) {
    // The comparison stops at the use count, so a member placed after it in the record would go
    // unnoticed here.
    return std::memcmp(&a, &b, offsetof(vlStyleInfo, usage)) == 0;
}

// Adds a style record for the change, or finds the record a run of the
// change was given from the same record.
int32_t addStyle(StyleChange& change, vlStyleInfo* style) {
    for (const auto& [given, completed] : change.added) {
        if (!sameGivenStyle(given, *style)) continue;
        // The completed record is looked up again instead of keeping its index. If it is no longer
        // in the list, the loop ends and the record is added the long way below.
        const int32_t found = vlFindEqualStyle(change.doc, &completed);
        if (found < 0) break;
        const int32_t usage = style->usage;
        *style = completed;
        // The caller's own use count survives the replacement by the completed record.
        style->usage = usage;
        return found;
    }
    // The copy is taken before vlAddStyle, which completes the record in place; afterwards the
    // form as given would be lost as a key for the next run.
    vlStyleInfo given = *style;
    const int32_t index = vlAddStyle(change.doc, nullptr, 9, style);
    // A small-capitals record brings its companion along: such records are
    // always added the long way.
    if (given.attr[vlWordSmallCaps] == 0) change.added.emplace_back(given, *style);
    return index;
}

// Narrows the mask for one style when the document asks for it: object
// styles change only their character attributes, font, ids, colours and
// sizes; styles made from a sheet only the fields that still equal the sheet.
void narrowMask(vlDoc* doc, const vlStyleInfo& old, vlStyleInfo* mask) {
    const vlFieldList& list = vlStyleFields();
    if (old.classFlags & vlClassEmbedded) {
        for (int i = 0; i < list.count; ++i) {
            size_t o = list.fields[i].offset;
            bool allowed = o == offsetof(vlStyleInfo, fontIndex) ||
                           (o >= offsetof(vlStyleInfo, attr) && o < offsetof(vlStyleInfo, attr) + 64) ||
                           o == offsetof(vlStyleInfo, sheetId) || o == offsetof(vlStyleInfo, companion) ||
                           (o >= offsetof(vlStyleInfo, textColor) && o < offsetof(vlStyleInfo, backColor) + 8) ||
                           (o >= offsetof(vlStyleInfo, scaled) && o < offsetof(vlStyleInfo, scaled) + 16);
            if (!allowed) vlFieldFill(mask, list.fields[i], false);
        }
        return;
    }
    // A negative sheet id marks a style made from a sheet: -7 refers to the style with id 7. A
    // field that differs from the sheet was set on the style itself, so its mask is cleared and
    // the change passes it by.
    if (old.sheetId < 0) {
        vlStyleInfo* sheet = vlFindStyleById(doc, -old.sheetId, nullptr);
        if (!sheet) return;
        vlStyleInfo copy = *sheet;
        // vlFindStyleById leaves the style list in use when it finds a record. The record is
        // copied and the list released at once, and a failed search has nothing to release.
        vlUnuseMemory(doc->styles);
        for (int i = 0; i < list.count; ++i) {
            // The id is skipped because the style holds the sheet's id negated: the two always
            // differ, and the mask for the id would be cleared each time.
            if (list.fields[i].offset == offsetof(vlStyleInfo, sheetId)) continue;
            if (!vlFieldEqual(&old, &copy, list.fields[i])) vlFieldFill(mask, list.fields[i], false);
        }
    }
}

// Called by vlRemapRuns for a run and returns the record index the run should have. Returning the
// old index means no change, which is also the answer when the masked values already equal the
// run's own. The old record is held as a copy because adding the new one may move the list.
int32_t remapStyle(void* context, vlStyleRun* run) {
    auto* c = static_cast<StyleChange*>(context);
    vlStyleInfo old = recordAt<vlStyleInfo>(c->doc->styles, run->index);
    vlStyleInfo mask = *c->mask;
    if (c->doc->docFlags & vlDocNarrowMasks) narrowMask(c->doc, old, &mask);
    vlStyleInfo changed = old;
    if (!mergeMasked(&changed, c->values, &mask, vlStyleFields(), false)) return run->index;
    vlCallHook<vlShReplaced>(&old, c->doc, &old, &changed, &mask);
    c->changed = true;
    return addStyle(*c, &changed);
}

}  // namespace

namespace {

// Declared ahead because the two functions call each other: a change descends into the nested
// texts in its range, and from there into texts nested deeper.
bool changeStyleInfo(vlDoc* doc, const vlSelectPair* range, const vlStyleInfo* style, const vlStyleInfo* mask,
                     vlDrawMode drawMode, ChangeCount count);

}  // namespace

bool vlChangeStyleInSubrefs(vlDoc* doc, const std::vector<vlSelectPair>& pairs, const vlStyleInfo* style,
                            const vlStyleInfo* mask) {
    // The marks are gathered before a nested text is entered, since entering makes the document's
    // text size and runs those of the nested text, and the pairs would no longer fit.
    std::vector<vlMemRef> nested;
    for (const vlSelectPair& p : pairs)
        for (const auto& mark : vlSubrefMarksInRange(doc, p.begin, p.end)) nested.push_back(mark.second);
    bool changed = false;
    for (vlMemRef subref : nested) {
        vlEnterSubref(doc, subref);
        // The destructor leaves the nested text also when the change raises an error, as engine
        // errors travel as C++ exceptions. Otherwise the document would stay inside the nested
        // text.
        struct Leave {
            vlDoc* doc;
            ~Leave() { vlLeaveSubref(doc); }
        } leave{doc};
        vlSelectPair whole{0, doc->textSize};
        // The call stands before the || so that it runs even if an earlier nested text has already
        // changed. Nothing is drawn or counted here; the change around it does both.
        changed = changeStyleInfo(doc, &whole, style, mask, vlDrawNone, ChangeCount::InNestedText) || changed;
    }
    return changed;
}

namespace {

bool changeStyleInfo(vlDoc* doc, const vlSelectPair* range, const vlStyleInfo* style, const vlStyleInfo* mask,
                     vlDrawMode drawMode, ChangeCount count) {
    // Read before the runs are remapped, because it decides further down whether the style for
    // typed text changes too.
    int32_t insertion = vlInsertionOffset(doc);
    StyleChange change{doc, style, mask};
    const std::vector<vlSelectPair> pairs = selectPairs(doc, range, 0, 1);
    for (const vlSelectPair& p : pairs) vlRemapRuns(doc, vlStyleRuns, &change, remapStyle, p.begin, p.end);
    // The nested texts whose marks are in the range change as a whole; their
    // marks change size with them.
    if (vlChangeStyleInSubrefs(doc, pairs, style, mask)) change.changed = true;
    vlCleanupFormats(doc, 1, 0);
    finishChange(doc, pairs, change.changed, drawMode, count);
    // Text typed next should take the new format when the change applies to the selection or
    // starts at the insertion offset. With the insertion offset at 12, a range from 12 to 20
    // updates the typing style and one from 5 to 20 does not.
    if (!range || range->begin == insertion) {
        int32_t current = doc->insertStyle == 0xFFFF ? 0 : doc->insertStyle;
        vlStyleInfo copy = recordAt<vlStyleInfo>(doc->styles, current);
        mergeMasked(&copy, style, mask, vlStyleFields(), false);
        vlCallHook<vlShInsertStyle>(&copy, doc, &copy, insertion);
        doc->insertStyle = uint16_t(addStyle(change, &copy));
        if (doc->textSize == 0) {
            // An empty text shows the new format at once.
            int32_t index = doc->insertStyle;
            {
                vlUsing<vlStyleRun> runs(doc->styleRuns);
                int32_t was = runs[0].index;
                // The single run of an empty text is moved to the new record directly, and the use
                // counts of both records have to move with it. The block around this releases the
                // run list before the formats are cleaned up.
                if (was != index) {
                    change.changed = true;
                    runs[0].index = uint16_t(index);
                    vlAddStyleUse(doc, index, 1);
                    vlAddStyleUse(doc, was, -1);
                }
            }
            vlCleanupFormats(doc, 1, 0);
            const vlDisplayServices* ds = displayOf(doc);
            // The caret hook brackets the layout, with 4 before and 3 after, only when drawing is
            // wanted and there is an insertion point instead of selected ranges.
            bool showCaret = drawMode != vlDrawNone && doc->selectCount == 0;
            if (showCaret) caret(doc, 4);
            if (ds->layoutFirstBlock) ds->layoutFirstBlock(doc);
            if (showCaret) caret(doc, 3);
        }
    }
    return change.changed;
}

}  // namespace

void vlChangeStyleInfo(vlDoc* doc, const vlSelectPair* range, const vlStyleInfo* style, const vlStyleInfo* mask,
                       vlDrawMode drawMode) {
    changeStyleInfo(doc, range, style, mask, drawMode, ChangeCount::Count);
}

void vlSetStyleInfo(vlDocRef ref, const vlSelectPair* range, const vlStyleInfo* style, vlStyleInfo* mask,
                    vlDrawMode drawMode) {
    vlUsing<vlDoc> hold(ref);
    // A font index is not accepted here; fonts are changed through vlSetFontInfo. The caller's
    // mask is altered for the duration of the call, so it has to be restored on both the normal
    // and the error path.
    int16_t fontMask = mask->fontIndex;
    mask->fontIndex = 0;
    try {
        vlChangeStyleInfo(hold.get(), range, style, mask, drawMode);
    } catch (...) {
        mask->fontIndex = fontMask;
        throw;
    }
    mask->fontIndex = fontMask;
}

void vlSetFontInfo(vlDocRef ref, const vlSelectPair* range, const vlFontInfo* font, const vlFontInfo* mask,
                   vlDrawMode drawMode) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    // One font is built for the whole range, starting from font record 0. A masked-out size or
    // flag word therefore gets the value of record 0, not that of the run being changed.
    vlFontInfo f = recordAt<vlFontInfo>(doc->fonts, 0);
    // The names come with the flags that say how they are stored.
    if (mask->faceName[0] != 0) {
        std::memcpy(f.faceName, font->faceName, sizeof f.faceName);
        f.flags = uint16_t((f.flags & ~vlFontNameZ) | (font->flags & vlFontNameZ));
    } else {
        std::memset(f.faceName, 0, sizeof f.faceName);
        f.flags &= uint16_t(~vlFontNameZ);
    }
    std::memcpy(f.secondName, font->secondName, sizeof f.secondName);
    f.flags = uint16_t((f.flags & ~vlFontSecondZ) | (font->flags & vlFontSecondZ));
    const vlFieldList& list = vlFontFields();
    for (int i = 0; i < list.count; ++i) {
        const vlFieldDesc& d = list.fields[i];
        // The two-byte fields are copied here, while the names were dealt with above. The two name
        // flags are kept from that step, because taking them from the given flag word could
        // contradict the names already stored.
        if (d.size == 2 && vlFieldIsSet(mask, d)) {
            if (d.offset == offsetof(vlFontInfo, flags)) {
                uint16_t kept = f.flags & (vlFontNameZ | vlFontSecondZ);
                f.flags = uint16_t((font->flags & ~(vlFontNameZ | vlFontSecondZ)) | kept);
            } else {
                vlFieldCopy(&f, font, d);
            }
        }
    }
    int32_t index = vlAddFont(doc, &f);
    if (index < 0) return;
    vlStyleInfo style;
    vlFillStyleInfo(&style, 0);
    style.fontIndex = int16_t(index);
    vlStyleInfo styleMask;
    vlFillStyleInfo(&styleMask, 0);
    // All bits set in a signed field, so the font index is the one style field that is replaced.
    // The call below bypasses vlSetStyleInfo, which would clear this mask again.
    styleMask.fontIndex = -1;
    vlChangeStyleInfo(doc, range, &style, &styleMask, drawMode);
}

// --- Paragraphs ---------------------------------------------------------------------------------

namespace {

struct ParChange {
    vlDoc* doc;
    const vlParInfo* values;
    const vlParInfo* mask;
    int mode;  // 0 every paragraph as given, 1 tables only, 2 all but table columns
    bool changed = false;
};

// The paragraph counterpart of remapStyle. Mode 1 returns ordinary paragraphs untouched, and mode
// 2 changes a table row but takes its columns out of a private copy of the mask, so the next run
// starts again from the full one.
int32_t remapPar(void* context, vlStyleRun* run) {
    auto* c = static_cast<ParChange*>(context);
    vlParInfo old = recordAt<vlParInfo>(c->doc->pars, run->index);
    bool table = isTableRow(&old);
    if (c->mode == 1 && !table) return run->index;
    vlParInfo mask = *c->mask;
    if (c->mode == 2 && table) clearItemsMask(&mask);
    vlParInfo changed = old;
    if (!mergeMasked(&changed, c->values, &mask, vlParFields(), table)) return run->index;
    vlCallHook<vlPhReplaced>(&old, c->doc, &old, &changed);
    c->changed = true;
    return vlAddParInfo(c->doc, nullptr, 9, &changed);
}

bool tableRowAt(vlDoc* doc, int32_t offset, int32_t* tableId) {
    int32_t index;
    vlGetFormatIndexesAt(doc, offset, nullptr, &index, 0);
    vlParInfo par = recordAt<vlParInfo>(doc->pars, index);
    if (tableId) *tableId = par.table.tableId;
    return isTableRow(&par);
}

// Widens a pair that begins or ends inside a table to the table's rows.
void widenToTables(vlDoc* doc, vlSelectPair* p) {
    int32_t id;
    if (p->begin > 0 && tableRowAt(doc, p->begin, &id)) {
        int32_t id2;
        // Goes back one paragraph at a time while the character before the pair belongs to a row
        // with the same table id. If rows of one table cover 10 to 20, 20 to 30 and 30 to 40, the
        // pair 20 to 30 grows to 10 to 40. An adjoining table with another id stops the walk.
        while (p->begin > 0 && tableRowAt(doc, p->begin - 1, &id2) && id2 == id) {
            vlSelectPair b{p->begin - 1, p->begin - 1};
            vlCallHook<vlGhParBounds>(doc, &b);
            p->begin = b.begin;
        }
    }
    // The end is exclusive, so the last character inside the pair is tested. Testing the end
    // itself would ask about the following paragraph.
    int32_t last = p->end > p->begin ? p->end - 1 : p->end;
    if (last < doc->textSize && tableRowAt(doc, last, &id)) {
        int32_t id2;
        while (p->end < doc->textSize && tableRowAt(doc, p->end, &id2) && id2 == id) {
            vlSelectPair e{p->end, p->end};
            vlCallHook<vlGhParBounds>(doc, &e);
            // Guards against an endless loop when the paragraph bounds do not move the end
            // forward.
            if (e.end <= p->end) break;
            p->end = e.end;
        }
    }
}

void changePars(vlDoc* doc, const vlSelectPair* range, const vlParInfo* par, const vlParInfo* mask, int mode,
                vlDrawMode drawMode) {
    if (drawMode != vlDrawNone) caret(doc, 4);
    std::vector<vlSelectPair> pairs = selectPairs(doc, range, 1, 0);
    // When table columns are left alone, the other values go to the table's rows as a unit, so a
    // pair touching one row is widened first. Modes 0 and 1 change just the paragraphs they are
    // given.
    if (mode == 2)
        for (vlSelectPair& p : pairs) widenToTables(doc, &p);
    ParChange change{doc, par, mask, mode};
    for (const vlSelectPair& p : pairs) {
        // An empty paragraph (at the end of the text) is the run at its offset.
        int32_t end = p.end > p.begin ? p.end : p.begin + 1;
        vlRemapRuns(doc, vlParRuns, &change, remapPar, p.begin, end);
    }
    vlCleanupFormats(doc, 0, 1);
    finishChange(doc, pairs, change.changed, drawMode);
}

}  // namespace

void vlSetParInfo(vlDocRef ref, const vlSelectPair* range, const vlParInfo* par, const vlParInfo* mask,
                  vlDrawMode drawMode) {
    vlUsing<vlDoc> hold(ref);
    changePars(hold.get(), range, par, mask, 0, drawMode);
}

void vlSetParInfoEx(vlDocRef ref, const vlSelectPair* range, const vlParInfo* par, const vlParInfo* mask,
                    uint16_t tablesOnly, vlDrawMode drawMode) {
    vlUsing<vlDoc> hold(ref);
    changePars(hold.get(), range, par, mask, tablesOnly ? 1 : 2, drawMode);
}

void vlGetIndents(vlDocRef ref, const vlSelectPair* range, vlIndents* indents, vlIndents* mask, int32_t* leftEdge,
                  int32_t* rightEdge) {
    // Mode 0 gives the indents of the first paragraph, and the mask shows which of them hold
    // throughout the range. The returned offset is used again below to ask for the edges at the
    // first paragraph.
    vlParInfo par, parMask;
    int32_t first = vlGetParInfo(ref, range, 0, &par, &parMask);
    *indents = vlIndents{par.leftIndent, par.rightIndent, par.firstIndent};
    if (mask) *mask = vlIndents{parMask.leftIndent, parMask.rightIndent, parMask.firstIndent};
    if (!leftEdge && !rightEdge) return;
    vlUsing<vlDoc> doc(ref);
    int32_t left = 0, right = 0;
    const vlDisplayServices* ds = displayOf(doc.get());
    // The display layer's answer is preferred. Without it the edges come from the first record of
    // the page shape, and with no page or an empty one both are 0.
    if (ds->paragraphEdges) {
        ds->paragraphEdges(doc.get(), first, &left, &right);
    } else if (doc->page) {
        vlRect bounds{};
        if (vlGetMemoryCount(doc->page) > 0) vlGetMemoryRecord(doc->page, 0, &bounds);
        left = bounds.left;
        right = bounds.right;
    }
    if (leftEdge) *leftEdge = left;
    if (rightEdge) *rightEdge = right;
}

void vlSetIndents(vlDocRef ref, const vlSelectPair* range, const vlIndents* indents, const vlIndents* mask,
                  vlDrawMode drawMode) {
    vlParInfo par, parMask;
    vlFillParInfo(&par, 0);
    vlFillParInfo(&parMask, 0);
    par.leftIndent = indents->left;
    par.rightIndent = indents->right;
    par.firstIndent = indents->first;
    parMask.leftIndent = mask->left;
    parMask.rightIndent = mask->right;
    parMask.firstIndent = mask->first;
    // Passing 0 for tables only selects mode 2: the indents reach ordinary paragraphs and whole
    // tables, but not the table columns.
    vlSetParInfoEx(ref, range, &par, &parMask, 0, drawMode);
}

// --- Searching ----------------------------------------------------------------------------------

bool vlMatchStyle(const vlStyleInfo* style, const vlStyleInfo* values, const vlStyleInfo* mask,
                  const vlStyleInfo* andMask, bool (*skip)(int field)) {
    const vlFieldList& list = vlStyleFields();
    // There are two ways to match. With values, the fields looked at must all equal them, and a
    // style passes if the mask selects no field. Without values, one non-zero byte in a selected
    // field is enough.
    bool any = false;
    for (int i = 0; i < list.count; ++i) {
        if (skip && skip(i)) continue;
        const vlFieldDesc& f = list.fields[i];
        if (mask && !vlFieldIsSet(mask, f)) continue;
        // The buffers limit a style field to 8 bytes; a longer one would overrun them.
        unsigned char v[8] = {}, w[8] = {};
        std::memcpy(v, reinterpret_cast<const char*>(style) + f.offset, f.size);
        // The AND mask is applied to the style but not to the values, so the values must already
        // be reduced by it. A word 0x5 under the mask 0x1 becomes 0x1 and equals the value 0x1,
        // not 0x5.
        if (andMask) {
            const auto* a = reinterpret_cast<const unsigned char*>(andMask) + f.offset;
            for (int k = 0; k < f.size; ++k) v[k] &= a[k];
        }
        if (values) {
            std::memcpy(w, reinterpret_cast<const char*>(values) + f.offset, f.size);
            if (std::memcmp(v, w, f.size) != 0) return false;
        } else {
            for (int k = 0; k < f.size; ++k) any |= v[k] != 0;
        }
    }
    return values ? true : any;
}

int32_t vlFindStyleInfo(vlDocRef ref, int32_t* offset, int32_t* end, const vlStyleInfo* values,
                        const vlStyleInfo* mask, const vlStyleInfo* andMask) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    if (*offset < 0 || *offset >= doc->textSize) return 0;
    std::vector<vlStyleRun> runs;
    {
        vlUsing<vlStyleRun> r(doc->styleRuns);
        runs.assign(r.get(), r.get() + r.count());
    }
    int32_t n = int32_t(runs.size());
    auto matches = [&](int32_t i) {
        vlStyleInfo s = recordAt<vlStyleInfo>(doc->styles, runs[i].index);
        return vlMatchStyle(&s, values, mask, andMask, nullptr);
    };
    // The search begins with the run that contains the offset, so the offset returned can lie
    // before the one passed in: 7 inside a matching run from 5 to 9 gives 5. To find the next
    // match, go on from the returned end. Without a match both outputs keep their values.
    for (int32_t i = vlRunIndexAt(runs.data(), n, *offset); i + 1 < n && runs[i].offset < doc->textSize; ++i) {
        if (!matches(i)) continue;
        // Neighbouring runs that also match are joined into one result, even if their styles
        // differ in fields that were not asked about.
        int32_t j = i + 1;
        while (j + 1 < n && runs[j].offset < doc->textSize && matches(j)) ++j;
        *offset = runs[i].offset;
        if (end) *end = runs[j].offset < doc->textSize ? runs[j].offset : doc->textSize;
        return 1;
    }
    return 0;
}

uint32_t vlGetStyleClassAt(vlDocRef ref, int32_t offset, vlSelectPair* run) {
    vlUsing<vlDoc> hold(ref);
    vlDoc* doc = hold.get();
    int32_t at = vlResolveOffset(doc, offset);
    int32_t i;
    vlStyleRun* r = vlFindStyleRun(doc, at, &i);
    vlStyleRun current = r[0];
    // The following run is read through the pointer into the list, so this must happen before the
    // list is released on the next line. For the last run the end of the text is used.
    int32_t next = i + 1 < vlGetMemoryCount(doc->styleRuns) ? r[1].offset : doc->textSize;
    vlUnuseMemory(doc->styleRuns);
    if (run) *run = vlSelectPair{current.offset, next < doc->textSize ? next : doc->textSize};
    return recordAt<vlStyleInfo>(doc->styles, current.index).classFlags;
}
