/*
 * Keeps a document's style, paragraph and font records and the runs that apply them to its text.
 * Runs name records by index, and records carry a usage count, so a change to a run moves the
 * count too. Adding a record first looks for an equal one through the field tables built at the
 * top. Cleanup drops redundant runs before unused records, then lowers each stored index above a
 * deleted one. The walk reads runs, records and links together and holds their lists in use from
 * vlPrepareStyleWalk until the same call with a null walk.
 */
#include "richtext/core/vlFormatRecords.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "richtext/core/vlText.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlServices.h"
#include "richtext/core/vlSubref.h"

// --- Field tables ---------------------------------------------------------------

namespace {

// Pointer fields such as the hooks are described with this size, so the tables fit the pointer
// width of the build.
constexpr uint8_t kPtr = sizeof(void*);

// Collects field descriptions in the order they are added. That order matters: styleSpans joins a
// field only to the one listed just before it, so the fields are best added in memory order.
template <typename Record>
struct FieldBuilder {
    std::vector<vlFieldDesc> fields;
    void add(size_t offset, uint8_t size, uint8_t kind = vlFieldPlain) {
        fields.push_back({uint16_t(offset), size, kind});
    }
    // A colour goes in as four separate 16-bit fields, so that a mask can select or clear one
    // component without the others.
    void addColor(size_t offset) {
        for (int i = 0; i < 4; ++i) add(offset + 2 * i, 2);
    }
};

#define OFF(R, f) offsetof(R, f)

// The usage count and the flags word are left out on purpose of comparing: two styles that differ
// just there count as equal and share one record. The companion index is listed, which is why
// vlAddStyle must fill it in before it searches. A field added to vlStyleInfo needs an entry here,
// or equality and masks pass over it.
std::vector<vlFieldDesc> buildStyleFields() {
    FieldBuilder<vlStyleInfo> b;
    using R = vlStyleInfo;
    b.add(OFF(R, fontIndex), 2);
    for (int i = 0; i < 32; ++i) b.add(OFF(R, attr) + 2 * i, 2);
    b.add(OFF(R, unitCount), 2);
    b.add(OFF(R, relativeSize), 2);
    b.add(OFF(R, nestingSize), 2);
    b.add(OFF(R, shiftMode), 2);
    b.add(OFF(R, extraLeading), 2);
    b.add(OFF(R, htmlKind), 2);
    b.addColor(OFF(R, textColor));
    b.addColor(OFF(R, backColor));
    b.add(OFF(R, extraAscent), 2);
    b.add(OFF(R, flags2), 2);
    b.add(OFF(R, reserved98), 2);
    b.add(OFF(R, overhang), 2);
    b.add(OFF(R, classFlags), 4);
    b.add(OFF(R, sheetId), 4);
    b.add(OFF(R, namedStyle), 4);
    b.add(OFF(R, companion), 4);
    b.add(OFF(R, font), kPtr);
    b.add(OFF(R, fontCacheIndex), 4);
    b.add(OFF(R, charWidth), 4);
    b.add(OFF(R, size), 4);
    for (int i = 0; i < 4; ++i) b.add(OFF(R, scaled) + 4 * i, 4);
    b.add(OFF(R, charSpacing), 4);
    b.add(OFF(R, embedRef), kPtr);
    b.add(OFF(R, objectUserValue), 4);
    b.add(OFF(R, objectAppValue), 4);
    b.add(OFF(R, objectUniqueId), 4);
    b.add(OFF(R, reserved172), 4);
    b.add(OFF(R, reserved176), 4);
    b.add(OFF(R, ascent), 4);
    b.add(OFF(R, descent), 4);
    b.add(OFF(R, leading), 4);
    b.add(OFF(R, objectInsertValue), 4);
    b.add(OFF(R, reserved196), 4);
    b.add(OFF(R, reserved200), 4);
    b.add(OFF(R, reserved204), 4);
    b.add(OFF(R, reserved208), 4);
    b.add(OFF(R, reserved212), 4);
    for (int i = 0; i < vlStyleHookCount; ++i) b.add(OFF(R, hooks) + kPtr * i, kPtr, vlFieldHook);
    return b.fields;
}

// As with styles, usage and flags are not listed and do not keep two paragraphs apart. The working
// words are not listed either, but vlEqualParRecords compares them by itself, so they count for
// equality and stay out of the masks.
std::vector<vlFieldDesc> buildParFields() {
    FieldBuilder<vlParInfo> b;
    using R = vlParInfo;
    b.add(OFF(R, alignment), 2);
    b.add(OFF(R, options), 2);
    b.add(OFF(R, keepOptions), 2);
    b.add(OFF(R, bulletKind), 2);
    b.add(OFF(R, direction), 2);
    b.add(OFF(R, reserved10), 2);
    b.add(OFF(R, reserved12), 2);
    b.add(OFF(R, itemCount), 2, vlFieldItems);
    // The items go in as plain 32-bit words, four for each of the vlParItemCount items, under the
    // same kind as itemCount. The whole array is entered, whatever itemCount holds, so words
    // beyond the items in use take part as well.
    for (int i = 0; i < vlParItemCount * 4; ++i) b.add(OFF(R, items) + 4 * i, 4, vlFieldItems);
    size_t t = OFF(R, table);
    for (int i = 0; i < 14; ++i) {
        size_t o = t + 4 * i;
        // Three of the fourteen table words pack several border settings into one word, so they
        // are marked for bitwise masks. The other eleven get the kind of the items.
        bool bits = o == t + OFF(vlTableFormat, borderWord) || o == t + OFF(vlTableFormat, cellBorders) ||
                    o == t + OFF(vlTableFormat, gridBorder);
        b.add(o, 4, bits ? vlFieldBits : vlFieldItems);
    }
    b.add(OFF(R, parId), 4);
    b.add(OFF(R, namedStyle), 4);
    b.add(OFF(R, defaultTab), 4);
    b.add(OFF(R, leftIndent), 4);
    b.add(OFF(R, rightIndent), 4);
    b.add(OFF(R, firstIndent), 4);
    b.add(OFF(R, lineSpacing), 4);
    for (int i = 0; i < 3; ++i) b.add(OFF(R, lineValues) + 4 * i, 4);
    b.add(OFF(R, spaceBefore), 4);
    b.add(OFF(R, spaceAfter), 4);
    for (int i = 0; i < 2; ++i) b.add(OFF(R, distances) + 4 * i, 4);
    for (int i = 0; i < 10; ++i) b.add(OFF(R, reserved640) + 4 * i, 4);
    for (int i = 0; i < vlParHookCount; ++i) b.add(OFF(R, hooks) + kPtr * i, kPtr, vlFieldHook);
    return b.fields;
}

std::vector<vlFieldDesc> buildFontFields() {
    FieldBuilder<vlFontInfo> b;
    using R = vlFontInfo;
    b.add(OFF(R, faceName), 64, vlFieldName);
    b.add(OFF(R, secondName), 64, vlFieldName);
    b.add(OFF(R, flags), 2);
    b.add(OFF(R, pitchFamily), 2);
    b.add(OFF(R, scriptFlags), 2);
    b.add(OFF(R, reserved134), 2);
    b.add(OFF(R, codePage), 2);
    b.add(OFF(R, reserved138), 2);
    // Covers each 32-bit word from encoding up to and including reserved180, so this stretch of
    // the record must hold nothing but 4-byte fields.
    for (size_t o = OFF(R, encoding); o <= OFF(R, reserved180); o += 4) b.add(o, 4);
    return b.fields;
}

#undef OFF

bool isSecondName(const vlFieldDesc& f) { return f.offset == offsetof(vlFontInfo, secondName); }

}  // namespace

const vlFieldList& vlStyleFields() {
    // Built at the first call and kept for the life of the program. The list holds a bare pointer
    // into the vector, so the vector has to be static as well and must not change after this.
    static const std::vector<vlFieldDesc> v = buildStyleFields();
    static const vlFieldList list{v.data(), int(v.size())};
    return list;
}

const vlFieldList& vlParFields() {
    static const std::vector<vlFieldDesc> v = buildParFields();
    static const vlFieldList list{v.data(), int(v.size())};
    return list;
}

const vlFieldList& vlFontFields() {
    static const std::vector<vlFieldDesc> v = buildFontFields();
    static const vlFieldList list{v.data(), int(v.size())};
    return list;
}

// Names compare by their text and not by their 64 bytes: a length-prefixed name equals a
// zero-terminated one with the same letters, and leftover bytes behind the end of a name do not
// matter. Two empty names are equal.
bool vlFieldDetail::namesEqual(const void* a, const void* b, const vlFieldDesc& f) {
    vlNameView x = vlFontName(static_cast<const vlFontInfo*>(a), isSecondName(f));
    vlNameView y = vlFontName(static_cast<const vlFontInfo*>(b), isSecondName(f));
    return x.length == y.length && std::memcmp(x.text, y.text, size_t(x.length)) == 0;
}

void vlFieldCopy(void* target, const void* source, const vlFieldDesc& f) {
    std::memcpy(static_cast<unsigned char*>(target) + f.offset, static_cast<const unsigned char*>(source) + f.offset,
                f.size);
}

// Gives a mask field one of its two valid forms, all ones or all zeros.
void vlFieldFill(void* record, const vlFieldDesc& f, bool ones) {
    std::memset(static_cast<unsigned char*>(record) + f.offset, ones ? 0xFF : 0, f.size);
}

// --- Records ----------------------------------------------------------------------

void vlFillStyleInfo(vlStyleInfo* style, uint8_t byte) { std::memset(static_cast<void*>(style), byte, sizeof *style); }
// The byte goes over the whole record, including fields outside the tables such as usage and
// flags. Zero gives an empty record or mask, 0xFF a mask with each field selected.
void vlFillParInfo(vlParInfo* par, uint8_t byte) { std::memset(static_cast<void*>(par), byte, sizeof *par); }
void vlFillFontInfo(vlFontInfo* font, uint8_t byte) { std::memset(static_cast<void*>(font), byte, sizeof *font); }

// A name is stored in one of two forms, told by a flag of its own: zero-terminated, or with its
// length in the first byte. Both are bounded by the 64-byte buffer: a missing terminator ends the
// name at 64, and a length byte of 200 is read as 63. The view points into the record, so it is
// good just as long as the record stays in place.
vlNameView vlFontName(const vlFontInfo* font, bool second) {
    const char* buf = second ? font->secondName : font->faceName;
    bool zero = second ? (font->flags & vlFontSecondZ) != 0 : (font->flags & vlFontNameZ) != 0;
    if (zero) return {buf, int32_t(strnlen(buf, 64))};
    int32_t n = uint8_t(buf[0]);
    return {buf + 1, n > 63 ? 63 : n};
}

static bool sameName(const vlFontInfo* a, const vlFontInfo* b, bool second) {
    vlNameView x = vlFontName(a, second), y = vlFontName(b, second);
    return x.length == y.length && std::memcmp(x.text, y.text, size_t(x.length)) == 0;
}

// Only the two names decide. Fonts that differ in code page, encoding or flags alone are the same
// font here, so vlAddFont answers with the one stored first.
bool vlEqualFonts(const vlFontInfo* a, const vlFontInfo* b) { return sameName(a, b, false) && sameName(a, b, true); }

// Equality over a field list (plus, for paragraphs, the working words).
static bool equalFields(const void* a, const void* b, const vlFieldList& list) {
    for (int i = 0; i < list.count; ++i)
        if (!vlFieldEqual(a, b, list.fields[i])) return false;
    return true;
}

// A style record's fields as byte spans: neighbouring fields of 8 bytes or
// less compare as their bytes do, so each span is one memcmp (a style
// record has no name fields).
namespace {
struct ByteSpan {
    uint16_t offset;
    uint16_t size;
};
std::vector<ByteSpan> styleSpans() {
    std::vector<ByteSpan> spans;
    const vlFieldList& list = vlStyleFields();
    for (int i = 0; i < list.count; ++i) {
        const vlFieldDesc& f = list.fields[i];
        const uint16_t size = f.size < 8 ? f.size : 8;
        // A field joins the span before it when it starts exactly where that span ends. The 32
        // attr words of two bytes each thus fall into one compare of at least 64 bytes. A gap
        // starts a new span, which keeps padding and unlisted fields out of the compare.
        if (!spans.empty() && spans.back().offset + spans.back().size == f.offset && f.size <= 8)
            spans.back().size = uint16_t(spans.back().size + size);
        else
            spans.push_back({f.offset, size});
    }
    return spans;
}
}  // namespace

bool vlEqualStyleRecords(const vlStyleInfo* a, const vlStyleInfo* b) {
    static const std::vector<ByteSpan> spans = styleSpans();
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (const ByteSpan& s : spans)
        if (std::memcmp(x + s.offset, y + s.offset, s.size) != 0) return false;
    return true;
}

bool vlEqualParRecords(const vlParInfo* a, const vlParInfo* b) {
    return equalFields(a, b, vlParFields()) && std::memcmp(a->working, b->working, sizeof a->working) == 0;
}

// Index 9 in a list of 4 gives 3, and a negative index gives 0. An empty list would give -1, so
// callers need at least one record; cleanup keeps to this by leaving the last record alone.
static int32_t clampIndex(int32_t index, int32_t count) {
    if (index < 0) index = 0;
    if (index >= count) index = count - 1;
    return index;
}

// A small-capitals style keeps its companion in use, so both counts move together. The companion
// index means something just when the small-capitals word is set, and a record that names itself
// is not counted twice. Indexes out of range are ignored.
void vlAddStyleUse(vlDoc* doc, int32_t index, int32_t delta) {
    vlUsing<vlStyleInfo> styles(doc->styles);
    int32_t n = styles.count();
    if (index < 0 || index >= n) return;
    styles[index].usage += delta;
    if (styles[index].attr[vlWordSmallCaps] != 0) {
        int32_t c = styles[index].companion;
        if (c >= 0 && c < n && c != index) styles[c].usage += delta;
    }
}

void vlAddParUse(vlDoc* doc, int32_t index, int32_t delta) {
    vlUsing<vlParInfo> pars(doc->pars);
    if (index >= 0 && index < pars.count()) pars[index].usage += delta;
}

static void addUse(vlDoc* doc, vlRunKind kind, int32_t index, int32_t delta) {
    if (kind == vlStyleRuns)
        vlAddStyleUse(doc, index, delta);
    else
        vlAddParUse(doc, index, delta);
}

// --- Runs -------------------------------------------------------------------------

// Index of the run containing offset: run 0 for offset 0, else the last run
// whose offset is not above it, found in steps of 32 runs and then one by one.
int32_t vlRunIndexAt(const vlStyleRun* r, int32_t n, int32_t offset) {
    int32_t i = 0;
    // With runs at 0, 5 and 9, offset 8 gives run 1 and offset 9 gives run 2. Where several runs
    // share an offset other than 0, the last of them wins. The steps of 32 stop strictly below the
    // offset, and the single steps then take runs that start exactly on it.
    if (offset != 0) {
        while (i + 32 < n && r[i + 32].offset < offset) i += 32;
        while (i + 1 < n && r[i + 1].offset <= offset) ++i;
    }
    return i;
}

// The run list is still in use on return, since the result points into it. The caller ends that
// with vlUnuseMemory on the same list when done with the pointer.
vlStyleRun* vlFindRun(vlMemRef runs, int32_t offset, int32_t* index) {
    auto* r = static_cast<vlStyleRun*>(vlUseMemory(runs));
    int32_t i = vlRunIndexAt(r, vlGetMemoryCount(runs), offset);
    if (index) *index = i;
    return r + i;
}

// Splits the run that contains offset so that a run starts there.
static void splitRunAt(vlDoc* doc, vlRunKind kind, int32_t offset) {
    vlMemRef ref = kind == vlStyleRuns ? doc->styleRuns : doc->parRuns;
    int32_t i;
    vlStyleRun* run = vlFindRun(ref, offset, &i);
    int32_t n = vlGetMemoryCount(ref);
    // With runs at 0 and 10, offset 4 splits the first run, while offset 10 needs nothing because
    // a run starts there. The last run is not split, as it has no run after it to bound it.
    bool split = run->offset < offset && i + 1 < n && run[1].offset > offset;
    // Taken before the insertion, which shifts the runs, so that nothing has to be read through
    // the old pointer afterwards.
    uint16_t index = run->index;
    if (split) {
        auto* added = static_cast<vlStyleRun*>(vlInsertMemory(ref, i + 1, 1));
        *added = vlStyleRun{offset, index, 0};
    }
    vlUnuseMemory(ref);
    // Both halves now name the record, so it has one more use.
    if (split) addUse(doc, kind, index, 1);
}

// Passes each run of begin to end to proc, which answers with the index the run should have.
// Splitting at both ends first keeps the change inside the range: a run over 0 to 20 remapped from
// 5 to 12 becomes runs at 0, 5 and 12, and proc sees the one at 5. Neighbours that end up with the
// same record are left for cleanupRuns to join.
void vlRemapRuns(vlDoc* doc, vlRunKind kind, void* context, vlRemapProc proc, int32_t begin, int32_t end) {
    vlMemRef ref = kind == vlStyleRuns ? doc->styleRuns : doc->parRuns;
    // An empty text has no range to split, so its first run takes the change whatever begin and
    // end say. This is how an empty text gets a new format.
    if (doc->textSize == 0) {
        vlUsing<vlStyleRun> runs(ref);
        int32_t old = runs[0].index;
        int32_t changed = proc(context, &runs[0]);
        if (changed != old) {
            runs[0].index = uint16_t(changed);
            addUse(doc, kind, changed, 1);
            addUse(doc, kind, old, -1);
        }
        return;
    }
    if (begin >= end) return;
    splitRunAt(doc, kind, begin);
    if (end <= doc->textSize) splitRunAt(doc, kind, end);
    vlUsing<vlStyleRun> runs(ref);
    // The count is read once and the list stays in use during the loop. So proc may add records,
    // but it must not add or remove runs. The end run is left out by the loop's bound.
    int32_t n = runs.count();
    for (int32_t i = 0; i + 1 < n; ++i) {
        if (runs[i].offset < begin) continue;
        if (runs[i].offset >= end) break;
        int32_t old = runs[i].index;
        int32_t changed = proc(context, &runs[i]);
        if (changed != old) {
            runs[i].index = uint16_t(changed);
            addUse(doc, kind, changed, 1);
            addUse(doc, kind, old, -1);
        }
    }
}

// --- Lookup -----------------------------------------------------------------------

vlStyleRun* vlFindStyleRun(vlDoc* doc, int32_t offset, int32_t* index) { return vlFindRun(doc->styleRuns, offset, index); }
vlStyleRun* vlFindParRun(vlDoc* doc, int32_t offset, int32_t* index) { return vlFindRun(doc->parRuns, offset, index); }

// Returns a pointer into the style list and leaves that list in use for the caller to release; the
// run list is already released. A run naming a missing record is read as naming the last one.
vlStyleInfo* vlUseStyleAtOffset(vlDoc* doc, int32_t offset) {
    int32_t index = vlFindStyleRun(doc, offset, nullptr)->index;
    vlUnuseMemory(doc->styleRuns);
    auto* styles = static_cast<vlStyleInfo*>(vlUseMemory(doc->styles));
    return styles + clampIndex(index, vlGetMemoryCount(doc->styles));
}

vlParInfo* vlUseParAtOffset(vlDoc* doc, int32_t offset) {
    int32_t index = vlFindParRun(doc, offset, nullptr)->index;
    vlUnuseMemory(doc->parRuns);
    auto* pars = static_cast<vlParInfo*>(vlUseMemory(doc->pars));
    return pars + clampIndex(index, vlGetMemoryCount(doc->pars));
}

// When a style is found, its list stays in use and the caller must release it. When null comes
// back, the list is not held, so releasing it then would be one time too many.
vlStyleInfo* vlFindStyleById(vlDoc* doc, int32_t id, int32_t* index) {
    if (id == 0) return nullptr;
    auto* styles = static_cast<vlStyleInfo*>(vlUseMemory(doc->styles));
    int32_t n = vlGetMemoryCount(doc->styles);
    for (int32_t i = 0; i < n; ++i) {
        // vlAddStyle stores a record without vlRecordSheetFlag under the negated id, so looking
        // for 12 passes over a plain style that carries -12.
        if (styles[i].sheetId == id) {
            if (index) *index = i;
            return styles + i;
        }
    }
    vlUnuseMemory(doc->styles);
    return nullptr;
}

void vlGetFormatIndexesAt(vlDoc* doc, int32_t offset, int32_t* style, int32_t* par, int16_t count) {
    int32_t s = vlFindStyleRun(doc, offset, nullptr)->index;
    vlUnuseMemory(doc->styleRuns);
    int32_t p = vlFindParRun(doc, offset, nullptr)->index;
    vlUnuseMemory(doc->parRuns);
    if (style) *style = s;
    if (par) *par = p;
    // With count set, the indexes come back with a use already added, the way vlInsertFormatRuns
    // expects them. The paragraph use is added just when the caller asked for the paragraph index,
    // as otherwise nobody could give it back.
    if (count) {
        vlAddStyleUse(doc, s, 1);
        if (par) vlAddParUse(doc, p, 1);
    }
}

// The caller hands over one counted use of style and one of par. Each use either passes to a run
// written here or is given back, so the caller must not drop them itself.
void vlInsertFormatRuns(vlDoc* doc, int32_t style, int32_t par, int32_t offset) {
    // Style runs.
    if (offset >= doc->textSize) {
        vlAddStyleUse(doc, style, -1);
    } else {
        int32_t i;
        vlStyleRun* run = vlFindStyleRun(doc, offset, &i);
        // A run that starts at the offset is renamed, and the use of its old record is dropped.
        // Otherwise a new run goes in behind the one that contains the offset. Either way the
        // style holds from the offset up to the next run.
        if (run->offset == offset) {
            int32_t old = run->index;
            run->index = uint16_t(style);
            vlUnuseMemory(doc->styleRuns);
            vlAddStyleUse(doc, old, -1);
        } else {
            auto* added = static_cast<vlStyleRun*>(vlInsertMemory(doc->styleRuns, i + 1, 1));
            *added = vlStyleRun{offset, uint16_t(style), 0};
            vlUnuseMemory(doc->styleRuns);
        }
    }
    // Paragraph runs.
    vlSelectPair bounds{offset, offset};
    vlCallHook<vlGhParBounds>(doc, &bounds);
    int32_t at = 0, before = 0, n;
    bool startsAtEnd;
    {
        vlUsing<vlStyleRun> runs(doc->parRuns);
        n = runs.count();
        while (at < n && runs[at].offset < bounds.end) ++at;
        startsAtEnd = at < n && runs[at].offset == bounds.end;
        while (before < n && runs[before].offset < offset) ++before;
    }
    // Say the paragraph spans 10 to 20. With no run at 20, a run for par is put at 20, whatever
    // the offset. With a run at 20 and offset 10, the new run goes to 10. With a run at 20 and
    // offset 14, in the middle of the paragraph, no run is added and the use is given back.
    if (!startsAtEnd || offset == bounds.begin) {
        int32_t index = startsAtEnd ? before : at;
        int32_t runOffset = startsAtEnd ? offset : bounds.end;
        auto* added = static_cast<vlStyleRun*>(vlInsertMemory(doc->parRuns, index, 1));
        *added = vlStyleRun{runOffset, uint16_t(par), 0};
        vlUnuseMemory(doc->parRuns);
    } else {
        vlAddParUse(doc, par, -1);
    }
}

// --- Adding records ---------------------------------------------------------------

int32_t vlAddFont(vlDoc* doc, vlFontInfo* font) {
    vlCallHook<vlGhFontInit>(doc, font);
    if (vlFontName(font, false).length == 0 && vlFontName(font, true).length == 0) return -1;
    {
        vlUsing<vlFontInfo> fonts(doc->fonts);
        int32_t n = fonts.count();
        for (int32_t i = 0; i < n; ++i)
            if (vlEqualFonts(&fonts[i], font)) return i;
    }
    int32_t index = vlGetMemoryCount(doc->fonts);
    auto* added = static_cast<vlFontInfo*>(vlAppendMemory(doc->fonts, 1, 0));
    *added = *font;
    vlUnuseMemory(doc->fonts);
    return index;
}

// The font record a style names (-1 and out-of-range indexes read as font 0).
static vlFontInfo styleFont(vlDoc* doc, const vlStyleInfo* style) {
    vlUsing<vlFontInfo> fonts(doc->fonts);
    vlFontInfo font{};
    int32_t n = fonts.count();
    if (n > 0) {
        int32_t i = style->fontIndex;
        if (i < 0 || i >= n) i = 0;
        font = fonts[i];
    }
    return font;
}

static void initStyle(vlDoc* doc, vlStyleInfo* style) {
    vlFontInfo font = styleFont(doc, style);
    vlCallHook<vlShInit>(style, doc, style, &font);
}

int32_t vlFindEqualStyle(vlDoc* doc, const vlStyleInfo* style) {
    vlUsing<vlStyleInfo> styles(doc->styles);
    int32_t n = styles.count();
    for (int32_t i = 0; i < n; ++i)
        if (vlEqualStyleRecords(&styles[i], style)) return i;
    return -1;
}

// Appends a record and returns its index.
template <typename Record>
static int32_t appendRecord(vlMemRef list, const Record& record) {
    int32_t index = vlGetMemoryCount(list);
    auto* added = static_cast<Record*>(vlAppendMemory(list, 1, 0));
    *added = record;
    vlUnuseMemory(list);
    return index;
}

static bool unusedStyle(vlDoc* doc, const vlStyleInfo* styles, int32_t n, int32_t index);

// When the document keeps unused style records for reuse, the first of them
// takes the record; -1 when none is free.  The record it held comes back in
// *released, to be told that it goes (as a deleted one is) once the new
// record has taken what it holds: both may hold one embedded object.  The
// record's small-capitals companion, just added, is not free.
static int32_t reuseUnusedStyle(vlDoc* doc, const vlStyleInfo& record, vlStyleInfo* released) {
    if (!(doc->docFlags & vlDocReuseRecords) || (doc->docFlags & vlDocKeepRecords)) return -1;
    vlUsing<vlStyleInfo> styles(doc->styles);
    int32_t n = styles.count();
    for (int32_t i = 0; i < n; ++i) {
        if (!unusedStyle(doc, styles.get(), n, i) || (record.attr[vlWordSmallCaps] != 0 && record.companion == i))
            continue;
        *released = styles[i];
        styles[i] = record;
        return i;
    }
    return -1;
}

// Returns the index of an equal style, or stores the record and returns the new index. The
// caller's record is changed on the way: hooks, sign of the sheet id and companion may be filled
// in. A plain new record starts with no use, so whoever puts the index in a run must count it, or
// cleanup may delete the record.
int32_t vlAddStyle(vlDoc* doc, vlDoc* source, int16_t verb, vlStyleInfo* style) {
    if (!style->hooks[0]) std::memcpy(style->hooks, doc->globals->defaultStyle.hooks, sizeof style->hooks);
    // Only a record flagged as a sheet style may hold a positive id. Any other has it negated, 12
    // to -12, so that vlFindStyleById does not take it for the sheet style.
    if (!(style->flags & vlRecordSheetFlag) && style->sheetId > 0) style->sheetId = -style->sheetId;
    bool sheet = style->sheetId > 0;
    // Must come before the companion is copied and before the search, because the hook is handed
    // the record itself and both steps need its final values.
    initStyle(doc, style);
    // The small-capitals companion first, so that the record compared below
    // already names it and equal styles are never stored twice.
    if (style->attr[vlWordSmallCaps] != 0) {
        vlStyleInfo companion = *style;
        int32_t percent = style->attr[vlWordSmallCaps] == -1 ? 75 : style->attr[vlWordSmallCaps];
        companion.attr[vlWordAllCaps] = 0;
        companion.attr[vlWordCaseOption] = 0;
        companion.attr[vlWordSmallCaps] = 0;
        int64_t size = style->size != 0 ? style->size : 0xC0000;
        // A word of -1 stands for 75 percent, and a size of 0 counts as 0xC0000. That gives
        // 0x90000. A size of 0xA0000 gives 0x78000, which drops to 0x70000 as the low 16 bits are
        // cleared. The product is worked out in 64 bits because it can exceed 32.
        companion.size = int32_t((size * percent / 100) & ~int64_t(0xFFFF));
        // The companion is stored as a plain record without an id. Its small-capitals word was
        // cleared above, which ends the recursion after one level.
        companion.flags = 0;
        companion.sheetId = 0;
        companion.companion = 0;
        style->companion = vlAddStyle(doc, source, verb, &companion);
    }
    int32_t found = vlFindEqualStyle(doc, style);
    if (found >= 0) return found;
    vlStyleInfo record = *style;
    record.usage = 0;
    record.flags &= vlRecordKeptFlags;
    vlStyleInfo released{};
    int32_t index = reuseUnusedStyle(doc, record, &released);
    const bool reused = index >= 0;
    if (!reused) index = appendRecord(doc->styles, record);
    {
        vlUsing<vlStyleInfo> styles(doc->styles);
        vlCallHook<vlShCreated>(&styles[index], source, doc, verb, doc->styles, &styles[index]);
        if (reused) vlCallHook<vlShDeleted>(&released, doc, doc->globals, 10, doc->styles, &released);
        if (sheet) {
            // No run needs to name a sheet style, so it holds one use of its own that keeps
            // cleanup from deleting it. Its companion gets the same.
            styles[index].usage = 1;
            if (style->attr[vlWordSmallCaps] != 0) {
                int32_t c = styles[index].companion;
                if (c >= 0 && c < styles.count()) styles[c].usage += 1;
            }
        }
    }
    return index;
}

void vlClampParMeasures(vlParInfo* par) {
    for (int32_t* v : {&par->leftIndent, &par->rightIndent, &par->firstIndent, &par->lineValues[0],
                       &par->lineValues[1], &par->lineValues[2], &par->spaceBefore, &par->spaceAfter,
                       &par->distances[0], &par->distances[1], &par->defaultTab, &par->table.columnWidth,
                       &par->table.minRowHeight})
        *v = vlClampStoredMeasure(*v);
    // Room inside a cell and beside its borders: never negative.
    for (int32_t* v : {&par->table.borderSpacing, &par->table.cellInset})
        *v = std::clamp(*v, 0, vlMaxStoredMeasure);
    // With a column count the items are not tab stops, so their words are left alone. itemCount
    // may be out of range and is limited to the size of the array before it is used as a loop
    // bound.
    if (par->table.columnCount == 0)
        for (int32_t k = 0; k < std::clamp<int32_t>(par->itemCount, 0, vlParItemCount); ++k)
            par->items[k].tab.position = vlClampStoredMeasure(par->items[k].tab.position);
}

// Works as vlAddStyle does, down to the changes in the caller's record, but a new paragraph record
// is appended even when the document reuses unused records.
int32_t vlAddParInfo(vlDoc* doc, vlDoc* source, int16_t verb, vlParInfo* par) {
    if (!par->hooks[0]) std::memcpy(par->hooks, doc->globals->defaultPar.hooks, sizeof par->hooks);
    bool named = (par->flags & vlRecordSheetFlag) != 0;
    if (!named && par->parId > 0) par->parId = -par->parId;
    // Measures and indents are made sound before the search, so that equal
    // paragraphs are kept once.
    vlClampParMeasures(par);
    if (par->leftIndent < 0) par->leftIndent = 0;
    if (par->rightIndent < 0) par->rightIndent = 0;
    // A hanging first line may reach back to 0 and no further: left 100 with first -150 becomes
    // first -100. The left indent has to be raised to 0 before this test. The sum is taken in 64
    // bits so that it cannot overflow.
    if (int64_t(par->leftIndent) + par->firstIndent < 0) par->firstIndent = -par->leftIndent;
    {
        vlUsing<vlParInfo> pars(doc->pars);
        int32_t n = pars.count();
        for (int32_t i = 0; i < n; ++i)
            if (vlEqualParRecords(&pars[i], par)) return i;
    }
    vlParInfo record = *par;
    record.usage = 0;
    record.flags &= vlRecordKeptFlags;
    int32_t index = appendRecord(doc->pars, record);
    vlUsing<vlParInfo> pars(doc->pars);
    vlCallHook<vlPhCreated>(&pars[index], source, doc, verb, doc->pars, &pars[index]);
    // A named paragraph record has a use of its own, so cleanup keeps it even when no paragraph
    // applies it.
    if (named) pars[index].usage = 1;
    return index;
}

// Lays a sheet style over the style and writes the outcome to out, without storing a record. A
// nonzero sheetId takes the place of the id in the style. Fields that are 0 in the sheet leave the
// style's value as it is. The style is copied first, so out may be the same record.
void vlGetEffectiveStyle(vlDoc* doc, const vlStyleInfo* style, vlStyleInfo* out, vlFontInfo* font, int32_t sheetId) {
    vlStyleInfo copy = *style;
    int32_t id = sheetId != 0 ? sheetId : style->attr[vlWordSheetId];
    if (vlStyleInfo* sheet = vlFindStyleById(doc, id, nullptr)) {
        if (sheet->fontIndex != 0) copy.fontIndex = sheet->fontIndex;
        for (int i = 0; i < 32; ++i) {
            if (i == vlWordSheetId || sheet->attr[i] == 0) continue;
            // In a sheet, -1 switches the word over: a style that has it set loses it, and one
            // without it gets -1. Any other nonzero value replaces the style's.
            if (sheet->attr[i] == -1)
                copy.attr[i] = copy.attr[i] ? 0 : -1;
            else
                copy.attr[i] = sheet->attr[i];
        }
        if (sheet->size != 0) copy.size = sheet->size;
        if (sheet->charWidth != 0) copy.charWidth = sheet->charWidth;
        for (int i = 0; i < 4; ++i)
            if (sheet->scaled[i] != 0) copy.scaled[i] = sheet->scaled[i];
        // A sheet colour whose three components are 0 counts as not given, so a sheet cannot turn
        // coloured text black this way.
        auto anyColor = [](const vlColor& c) { return c.red || c.green || c.blue; };
        if (anyColor(sheet->textColor)) copy.textColor = sheet->textColor;
        if (anyColor(sheet->backColor)) copy.backColor = sheet->backColor;
        vlUnuseMemory(doc->styles);
    }
    // Without the sheet id, merging the result again does not apply the sheet a second time, which
    // would switch the -1 words back. The companion belonged to the style before the merge and no
    // longer fits.
    copy.attr[vlWordSheetId] = 0;
    copy.companion = 0;
    // The font is looked up after the merge because the sheet may have changed fontIndex.
    vlFontInfo f = styleFont(doc, &copy);
    vlCallHook<vlShInit>(&copy, doc, &copy, &f);
    *out = copy;
    if (font) *font = f;
}

void vlScaleStyleInfo(vlDoc* doc, vlStyleInfo* style, int16_t numerator, int16_t denominator) {
    // Numerator in the high half, denominator in the low: 3 over 2 is 0x00030002. Going through
    // uint16_t keeps the sign bits of a negative denominator out of the upper half. A denominator
    // of 0 leaves the style as it was.
    int32_t factor = int32_t((uint32_t(uint16_t(numerator)) << 16) | uint16_t(denominator));
    if (denominator == 0) return;
    for (int32_t& v : style->scaled) vlScaleValue(factor, 0, &v);
    const vlDisplayServices* ds = vlGetDisplayServices();
    if (style->embedRef != nullptr && ds != nullptr && ds->scaleObject != nullptr)
        ds->scaleObject(doc, style, numerator, denominator);
}

// --- Cleanup ----------------------------------------------------------------------

static void removeRun(vlDoc* doc, vlRunKind kind, vlMemRef ref, int32_t i) {
    int32_t index;
    {
        vlUsing<vlStyleRun> runs(ref);
        // The index has to be read before the run is deleted, since the use is dropped afterwards.
        index = runs[i].index;
    }
    vlDeleteMemory(ref, i, 1);
    addUse(doc, kind, index, -1);
}

static void cleanupRuns(vlDoc* doc, vlRunKind kind) {
    vlMemRef ref = kind == vlStyleRuns ? doc->styleRuns : doc->parRuns;
    int32_t size = doc->textSize;
    // Redundant runs: empty runs, runs repeating the record before them,
    // runs beyond the text (the end run excepted), every run of an empty
    // text but the first and the end run.
    for (int32_t i = 0; i + 1 < vlGetMemoryCount(ref);) {
        bool remove;
        {
            vlUsing<vlStyleRun> r(ref);
            // Of runs at 0, 5, 5 and 9, the first one at 5 covers no text and goes, while the
            // second takes effect. The loop stops before the end run, so run i + 1 exists. After a
            // removal i stays put, because the next run has moved into its place. The 64-bit sum
            // keeps size + 2 from overflowing.
            remove = (size == 0 && i > 0) || r[i].offset == r[i + 1].offset ||
                     (i > 0 && r[i].index == r[i - 1].index) || (i > 0 && int64_t(r[i].offset) >= int64_t(size) + 2);
        }
        if (remove)
            removeRun(doc, kind, ref, i);
        else
            ++i;
    }
    // Runs left at the end of the text.
    for (;;) {
        int32_t n = vlGetMemoryCount(ref);
        // The first run and the end run stay, even in an empty text.
        if (n <= 2) break;
        int32_t last;
        {
            vlUsing<vlStyleRun> r(ref);
            last = r[n - 2].offset;
        }
        // Style runs that start at or behind the end of the text go one after another. For
        // paragraphs at most one goes, the run that starts exactly at the end, and it stays when
        // vlAttrEndsInPar is set.
        bool remove = kind == vlStyleRuns ? last >= size
                                          : (!(doc->attributes & vlAttrEndsInPar) && last == size);
        if (!remove) break;
        removeRun(doc, kind, ref, n - 2);
        if (kind == vlParRuns) break;
    }
    vlUsing<vlStyleRun> r(ref);
    int32_t n = r.count();
    // The end run takes the record of the last real run, so that it does not keep an otherwise
    // unused style alive.
    if (kind == vlStyleRuns && n >= 2 && r[n - 1].index != r[n - 2].index) {
        int32_t old = r[n - 1].index;
        r[n - 1].index = r[n - 2].index;
        addUse(doc, kind, r[n - 1].index, 1);
        addUse(doc, kind, old, -1);
    }
    // The lookup answers with run 0 for any offset below the second run, so the first run has to
    // start with the text whatever was removed.
    if (n > 0) r[0].offset = 0;
}

static void lowerRunIndexes(vlMemRef ref, int32_t removed) {
    vlUsing<vlStyleRun> r(ref);
    int32_t n = r.count();
    // With record 4 removed, index 5 becomes 4 and index 3 stays. No run can hold 4 itself, as a
    // record some run names is not deleted.
    for (int32_t i = 0; i < n; ++i)
        if (r[i].index > removed) --r[i].index;
}

// Whether a run applies the record.  Usage counts may come from a stored
// document, so a record is never deleted while a run still names it.
static bool runsUse(vlMemRef ref, int32_t index) {
    vlUsing<vlStyleRun> r(ref);
    for (int32_t i = 0; i < r.count(); ++i)
        if (r[i].index == index) return true;
    return false;
}

// The same over every text of the document, its nested texts included.
bool vlAnyRunsUse(vlDoc* doc, int32_t index, bool style) {
    for (vlMemRef list : vlAllRunLists(doc, style))
        if (runsUse(list, index)) return true;
    return false;
}

// A companion index in a style whose small-capitals word is 0 has no meaning and does not count.
static bool isCompanion(const vlStyleInfo* styles, int32_t n, int32_t index) {
    for (int32_t i = 0; i < n; ++i)
        if (i != index && styles[i].attr[vlWordSmallCaps] != 0 && styles[i].companion == index) return true;
    return false;
}

// A style record nothing applies: its count says so, no run names it, it
// is not the insertion style nor another's companion, and it is not the
// only one.
static bool unusedStyle(vlDoc* doc, const vlStyleInfo* styles, int32_t n, int32_t index) {
    // The insertion style must be tested by itself, because it is held in the document without a
    // counted use. The cheap tests stand first, since vlAnyRunsUse goes through the runs of every
    // text.
    return n > 1 && styles[index].usage == 0 && index != doc->insertStyle && !vlAnyRunsUse(doc, index, true) &&
           !isCompanion(styles, n, index);
}

// Deletes at most one style and tells whether it did, so the caller repeats it. Each deletion
// renumbers the rest, and losing a small-capitals style can free its companion for the next round.
// The hook is called while the record is still in the list.
static bool deleteUnusedStyle(vlDoc* doc) {
    int32_t victim = -1;
    {
        vlUsing<vlStyleInfo> styles(doc->styles);
        int32_t n = styles.count();
        for (int32_t i = 0; i < n; ++i) {
            if (unusedStyle(doc, styles.get(), n, i)) {
                victim = i;
                vlCallHook<vlShDeleted>(&styles[i], doc, doc->globals, 10, doc->styles, &styles[i]);
                break;
            }
        }
    }
    if (victim < 0) return false;
    vlDeleteMemory(doc->styles, victim, 1);
    // From here on, each place that stores a style index follows the deletion: the runs, the
    // nested texts, the companions and the insertion style. With record 2 gone, companion 5
    // becomes 4. A new place that stores such an index must be added here too.
    lowerRunIndexes(doc->styleRuns, victim);
    vlRemoveStyleIndexInSubrefs(doc, victim, true);
    {
        vlUsing<vlStyleInfo> styles(doc->styles);
        int32_t n = styles.count();
        for (int32_t i = 0; i < n; ++i)
            if (styles[i].attr[vlWordSmallCaps] != 0 && styles[i].companion > victim) --styles[i].companion;
    }
    // 0xFFFF means there is no insertion style and must not be lowered.
    if (doc->insertStyle != 0xFFFF && doc->insertStyle > victim) --doc->insertStyle;
    return true;
}

// The paragraph form of deleteUnusedStyle. Only runs hold paragraph indexes here, so there are no
// companions and no insertion record to renumber. The last record stays.
static bool deleteUnusedPar(vlDoc* doc) {
    int32_t victim = -1;
    {
        vlUsing<vlParInfo> pars(doc->pars);
        int32_t n = pars.count();
        for (int32_t i = 0; i < n && n > 1; ++i) {
            if (pars[i].usage == 0 && !vlAnyRunsUse(doc, i, false)) {
                victim = i;
                vlCallHook<vlPhDeleted>(&pars[i], doc, 10, doc->pars, &pars[i]);
                break;
            }
        }
    }
    if (victim < 0) return false;
    vlDeleteMemory(doc->pars, victim, 1);
    lowerRunIndexes(doc->parRuns, victim);
    vlRemoveStyleIndexInSubrefs(doc, victim, false);
    return true;
}

void vlCleanupFormats(vlDoc* doc, int16_t styles, int16_t pars) {
    // With either flag set the records stay in their lists and only the runs are tidied. Runs go
    // first in any case, because removing them drops the uses that would keep a record.
    bool deleteRecords = !(doc->docFlags & (vlDocReuseRecords | vlDocKeepRecords));
    if (styles) {
        cleanupRuns(doc, vlStyleRuns);
        if (deleteRecords)
            while (deleteUnusedStyle(doc)) {
            }
        vlCompactMemory(doc->styles);
    }
    if (pars) {
        cleanupRuns(doc, vlParRuns);
        if (deleteRecords)
            while (deleteUnusedPar(doc)) {
            }
        vlCompactMemory(doc->pars);
    }
}

// Finds the first anchor at or behind the offset, so callers wanting an exact hit must compare its
// offset. The anchors have to be in ascending order. remaining counts the found one too: the
// fourth of five gives 2. The list stays in use when an anchor is returned, and not when null is.
vlAnchor* vlFindAnchorAt(vlDoc* doc, int32_t offset, int32_t* remaining) {
    if (remaining) *remaining = 0;
    if (!doc->anchors) return nullptr;
    int32_t n = vlGetMemoryCount(doc->anchors);
    if (n == 0) return nullptr;
    auto* a = static_cast<vlAnchor*>(vlUseMemory(doc->anchors));
    for (int32_t i = 0; i < n; ++i) {
        if (a[i].offset >= offset) {
            if (remaining) *remaining = n - i;
            return a + i;
        }
    }
    vlUnuseMemory(doc->anchors);
    return nullptr;
}

// --- Insertion style ----------------------------------------------------------------

void vlUpdateInsertStyle(vlDoc* doc) {
    if (doc->selectCount != 0) return;
    int32_t offset = vlInsertionOffset(doc);
    int32_t at = offset;
    // Unless the hook answers nonzero, the style comes from the character before the insertion
    // offset, so new text continues the style it follows: offset 7 reads the style at 6. At offset
    // 0 there is nothing before, and the style there is used.
    if (offset > 0 && !vlCallHook<vlGhParBounds>(doc, nullptr)) at = offset - 1;
    int32_t index;
    // No use is counted for the insertion style; unusedStyle protects it by comparing the index.
    vlGetFormatIndexesAt(doc, at, &index, nullptr, 0);
    doc->insertStyle = uint16_t(index);
    vlAdjustInsertStyle(doc);
}

void vlAdjustInsertStyle(vlDoc* doc) {
    if (doc->insertStyle == 0xFFFF) return;
    vlStyleInfo copy;
    {
        vlUsing<vlStyleInfo> styles(doc->styles);
        copy = styles[clampIndex(doc->insertStyle, styles.count())];
    }
    // The hook works on a copy, so the stored record that runs may share stays as it is. A nonzero
    // answer has the changed copy initialised and added as a style of its own.
    if (vlCallHook<vlShInsertStyle>(&copy, doc, &copy, vlInsertionOffset(doc)) != 0) {
        initStyle(doc, &copy);
        doc->insertStyle = uint16_t(vlAddStyle(doc, nullptr, 7, &copy));
    }
}

// Without a style the current insertion style is the starting point, or record 0 when there is
// none. A font given as well replaces the font of that style, unless it has no name and vlAddFont
// refuses it. The outcome is stored as a record, with no use counted.
void vlSetInsertStyle(vlMemRef docRef, const vlStyleInfo* style, const vlFontInfo* font) {
    vlUsing<vlDoc> hold(docRef);
    vlDoc* doc = hold.get();
    vlStyleInfo copy;
    if (style) {
        copy = *style;
    } else {
        vlUsing<vlStyleInfo> styles(doc->styles);
        copy = styles[clampIndex(doc->insertStyle == 0xFFFF ? 0 : doc->insertStyle, styles.count())];
    }
    if (font) {
        vlFontInfo f = *font;
        int32_t index = vlAddFont(doc, &f);
        if (index >= 0) copy.fontIndex = int16_t(index);
    }
    doc->insertStyle = uint16_t(vlAddStyle(doc, nullptr, 7, &copy));
}

// --- Walker -----------------------------------------------------------------------

static void walkRecompute(vlStyleWalk* w) {
    // Brings the record pointers in line with the run indexes. Indexes out of range are clamped,
    // and a bad font index falls back to font 0, so the walk still points at records when a run or
    // style names a missing one.
    w->styleIndex = clampIndex(w->styleRuns[w->styleRunIndex].index, w->styleCount);
    w->style = w->styles + w->styleIndex;
    int32_t f = w->style->fontIndex;
    w->fontIndex = (f < 0 || f >= w->fontCount) ? 0 : f;
    w->font = w->fonts + w->fontIndex;
    if (w->withPars) {
        w->parIndex = clampIndex(w->parRuns[w->parRunIndex].index, w->parCount);
        w->par = w->pars + w->parIndex;
    }
    // The sheet id starts as the style's own. A target link around the offset replaces it if
    // vlDocLinkTargets is set, and a source link replaces either. A link whose currentStyle is 0
    // changes nothing.
    int32_t sheet = w->style->attr[vlWordSheetId];
    auto contains = [&](const vlLinkInfo* links, int32_t i) {
        return links && links[i].begin <= w->offset && w->offset < links[i].end;
    };
    if ((w->docFlags & vlDocLinkTargets) && contains(w->targetLinks, w->targetIndex) &&
        w->targetLinks[w->targetIndex].currentStyle != 0)
        sheet = w->targetLinks[w->targetIndex].currentStyle;
    if (contains(w->sourceLinks, w->sourceIndex) && w->sourceLinks[w->sourceIndex].currentStyle != 0)
        sheet = w->sourceLinks[w->sourceIndex].currentStyle;
    w->sheetId = sheet;
}

// Bit 0: the walk's offset is inside its source link, bit 1: inside its
// target link.
static uint32_t insideLinks(const vlStyleWalk* w) {
    auto inside = [&](const vlLinkInfo* links, int32_t i) {
        return links && links[i].begin <= w->offset && w->offset < links[i].end;
    };
    return (inside(w->sourceLinks, w->sourceIndex) ? 1u : 0u) | (inside(w->targetLinks, w->targetIndex) ? 2u : 0u);
}

// First link whose end lies after the offset (the sentinel at the latest).
static int32_t linkIndexAt(vlMemRef list, const vlLinkInfo* links, int32_t offset) {
    if (!links) return 0;
    int32_t n = vlGetMemoryCount(list);
    int32_t i = 0;
    while (i + 1 < n && links[i].end <= offset) ++i;
    return i;
}

// With a null walk the call ends a walk and releases the lists. It must get the same withPars as
// the call that began it, or the paragraph lists are released wrongly. The walk holds bare
// pointers and counts, so records, runs and links must not be added or removed until it has ended.
void vlPrepareStyleWalk(vlDoc* doc, int32_t offset, vlStyleWalk* walk, bool withPars) {
    if (!walk) {
        vlUnuseMemory(doc->styles);
        vlUnuseMemory(doc->fonts);
        vlUnuseMemory(doc->styleRuns);
        if (doc->sourceLinks) vlUnuseMemory(doc->sourceLinks);
        if (doc->targetLinks) vlUnuseMemory(doc->targetLinks);
        if (withPars) {
            vlUnuseMemory(doc->pars);
            vlUnuseMemory(doc->parRuns);
        }
        return;
    }
    *walk = vlStyleWalk{};
    walk->doc = doc;
    walk->withPars = withPars;
    walk->docFlags = doc->docFlags;
    walk->textSize = doc->textSize;
    walk->offset = offset < 0 ? 0 : offset;
    walk->styles = static_cast<vlStyleInfo*>(vlUseMemory(doc->styles));
    walk->styleCount = vlGetMemoryCount(doc->styles);
    walk->fonts = static_cast<vlFontInfo*>(vlUseMemory(doc->fonts));
    walk->fontCount = vlGetMemoryCount(doc->fonts);
    walk->styleRuns = static_cast<vlStyleRun*>(vlUseMemory(doc->styleRuns));
    walk->styleRunCount = vlGetMemoryCount(doc->styleRuns);
    walk->sourceLinks = doc->sourceLinks ? static_cast<vlLinkInfo*>(vlUseMemory(doc->sourceLinks)) : nullptr;
    walk->targetLinks = doc->targetLinks ? static_cast<vlLinkInfo*>(vlUseMemory(doc->targetLinks)) : nullptr;
    if (withPars) {
        walk->pars = static_cast<vlParInfo*>(vlUseMemory(doc->pars));
        walk->parCount = vlGetMemoryCount(doc->pars);
        walk->parRuns = static_cast<vlStyleRun*>(vlUseMemory(doc->parRuns));
        walk->parRunCount = vlGetMemoryCount(doc->parRuns);
        walk->parRunIndex = vlRunIndexAt(walk->parRuns, walk->parRunCount, walk->offset);
    }
    walk->styleRunIndex = vlRunIndexAt(walk->styleRuns, walk->styleRunCount, walk->offset);
    walk->sourceIndex = linkIndexAt(doc->sourceLinks, walk->sourceLinks, walk->offset);
    walk->targetIndex = linkIndexAt(doc->targetLinks, walk->targetLinks, walk->offset);
    walkRecompute(walk);
}

// Starts from the current run and goes either way, so a short step costs little even in a long run
// list.
static bool moveRun(const vlStyleRun* runs, int32_t n, int32_t* index, int32_t offset) {
    int32_t i = *index;
    while (i + 1 < n && runs[i + 1].offset <= offset) ++i;
    while (i > 0 && runs[i].offset > offset) --i;
    bool changed = i != *index;
    *index = i;
    return changed;
}

// Moves by delta, which may be negative, and returns true when the run or link state has changed.
// Only then are style, font, paragraph and sheet id worked out again. The sum is made in 64 bits
// and held between 0 and INT32_MAX.
bool vlWalkStyle(vlStyleWalk* w, int32_t delta) {
    // Moving into or out of a link's text may keep the index of the link.
    uint32_t wasIn = insideLinks(w);
    int64_t offset = int64_t(w->offset) + delta;
    w->offset = offset < 0 ? 0 : int32_t(offset > INT32_MAX ? INT32_MAX : offset);
    bool changed = moveRun(w->styleRuns, w->styleRunCount, &w->styleRunIndex, w->offset);
    if (w->withPars) changed |= moveRun(w->parRuns, w->parRunCount, &w->parRunIndex, w->offset);
    int32_t s = linkIndexAt(w->doc->sourceLinks, w->sourceLinks, w->offset);
    int32_t t = linkIndexAt(w->doc->targetLinks, w->targetLinks, w->offset);
    changed |= s != w->sourceIndex || t != w->targetIndex;
    w->sourceIndex = s;
    w->targetIndex = t;
    // For a link from 10 to 20, a move from 5 to 12 keeps the link index but enters the link, and
    // this comparison is what notices it.
    changed |= insideLinks(w) != wasIn;
    if (changed) walkRecompute(w);
    return changed;
}

// Goes to the start of the next style run, from anywhere in the present one. Returns 0 and stays
// where it is when no further run starts inside the text. It does not stop at links or paragraph
// runs on the way.
int32_t vlWalkNextStyle(vlStyleWalk* w) {
    int32_t next = w->styleRunIndex + 1;
    if (next >= w->styleRunCount || w->styleRuns[next].offset >= w->textSize) return 0;
    vlWalkStyle(w, w->styleRuns[next].offset - w->offset);
    return 1;
}

// The result tells whether the format changed, not whether the walk moved: a step inside one run
// gives 0.
int32_t vlSetWalkStyle(vlStyleWalk* w, int32_t offset) {
    if (offset == w->offset) return 0;
    return vlWalkStyle(w, offset - w->offset) ? 1 : 0;
}

// Gives the next offset at which a link begins or ends. For a link from 10 to 20, offset 5 gives
// 10 and offset 12 gives 20. With neither ahead the result is vlUnlimited, so callers can take the
// minimum with other limits.
int32_t vlWalkLinkEnd(const vlStyleWalk* w) {
    auto runEnd = [&](const vlLinkInfo* links, int32_t i) {
        if (!links) return vlUnlimited;
        const vlLinkInfo& l = links[i];
        if (l.begin <= w->offset && w->offset < l.end) return l.end;
        return l.begin > w->offset ? l.begin : vlUnlimited;
    };
    int32_t end = runEnd(w->sourceLinks, w->sourceIndex);
    if (w->docFlags & vlDocLinkTargets) end = std::min(end, runEnd(w->targetLinks, w->targetIndex));
    return end;
}

int32_t vlWalkStyleEnd(const vlStyleWalk* w) {
    int32_t next = w->styleRunIndex + 1;
    if (next >= w->styleRunCount) return w->textSize;
    int32_t end = w->styleRuns[next].offset;
    // The end run may lie beyond the text, so the result is held to the text size.
    return end > w->textSize ? w->textSize : end;
}

// --- Selected ranges ---------------------------------------------------------------

static void parBounds(vlDoc* doc, int32_t offset, int32_t* begin, int32_t* end) {
    vlSelectPair pair{offset, offset};
    vlCallHook<vlGhParBounds>(doc, &pair);
    if (begin) *begin = pair.begin;
    if (end) *end = pair.end;
}

bool vlCharacterRangePair(vlDoc* doc, const vlSelectPair& range, vlSelectPair* pair) {
    // An empty range is refused only while nothing is selected; with a selection it comes back as
    // an empty pair. A range given backwards, 9 to 4, comes out as 4 to 9.
    if (doc->selectCount == 0 && range.begin == range.end) return false;
    *pair = range;
    vlOrderPair(&pair->begin, &pair->end);
    return true;
}

vlSelectPair vlWholeParsPair(vlDoc* doc, vlSelectPair range) {
    vlOrderPair(&range.begin, &range.end);
    int32_t b, e;
    parBounds(doc, range.begin, &b, nullptr);
    // The last paragraph is the one holding the last character, not the end offset. With
    // paragraphs 0 to 10 and 10 to 20, the range 3 to 10 gives 0 to 10, and 3 to 11 gives 0 to 20.
    // An empty range at 10 gives 10 to 20.
    parBounds(doc, range.end > range.begin ? range.end - 1 : range.end, nullptr, &e);
    return vlSelectPair{b, e};
}

// Returns a new list of pairs, sorted and without overlap, which the caller has to dispose of. The
// pairs come from the range if there is one, else from the selection. With wholePars they are
// widened to paragraphs, and the insertion offset stands in when nothing is selected; without it
// the result is then null.
vlMemRef vlGetSelectPairs(vlDoc* doc, const vlSelectPair* range, int16_t wholePars, int16_t trim) {
    vlSelectPair characters{};
    if (range && !wholePars && !vlCharacterRangePair(doc, *range, &characters)) return nullptr;
    if (doc->selectCount == 0 && !wholePars && !range) return nullptr;
    vlMemRef pairs = vlNewMemory(doc->globals->mem, sizeof(vlSelectPair), 0, 4, 0);
    auto append = [&](int32_t begin, int32_t end) {
        auto* p = static_cast<vlSelectPair*>(vlAppendMemory(pairs, 1, 0));
        *p = vlSelectPair{begin, end};
        vlUnuseMemory(pairs);
    };
    if (range && !wholePars) {
        append(characters.begin, characters.end);
        return pairs;
    }
    int32_t insertion = vlInsertionOffset(doc);
    if (range) {
        append(range->begin, range->end);
    } else if (doc->selectCount > 0) {
        std::vector<vlSelectPoint> points;
        {
            vlUsing<vlSelectPoint> p(doc->selection);
            points.assign(p.get(), p.get() + p.count());
        }
        // The first point's flag speaks for the whole selection. Without a display service for
        // rectangles, the points are read as ordinary ranges.
        bool rectangular = !points.empty() && (points[0].flags & vlPointRectangular);
        const vlDisplayServices* ds = doc->globals->display;
        if (rectangular && ds && ds->rectangleSelectionPairs) {
            ds->rectangleSelectionPairs(doc, pairs);
        } else {
            // Two points make a range, so a leftover odd point is dropped, and selectCount limits
            // the number further.
            int32_t ranges = int32_t(points.size()) / 2;
            if (ranges > doc->selectCount) ranges = doc->selectCount;
            for (int32_t k = 0; k < ranges; ++k) {
                int32_t b = points[2 * k].offset, e = points[2 * k + 1].offset;
                vlOrderPair(&b, &e);
                // For a range selected by units, characters at its end with bit 0 in their class
                // are cut off when trim is set. The range can shrink to nothing, but its begin
                // stays.
                bool words = ((points[2 * k].flags | points[2 * k + 1].flags) & vlPointByUnits) != 0;
                if (trim && words && !(doc->attributes & vlAttrQuestionText))
                    while (e > b && (vlCharClassAt(doc, e - 1, 1) & 1)) --e;
                append(b, e);
            }
        }
    } else {
        append(insertion, insertion);
    }
    int32_t n = vlGetMemoryCount(pairs);
    if (wholePars) {
        if (n == 0) {
            append(insertion, insertion);
            n = 1;
        }
        for (int32_t i = 0; i < n; ++i) {
            vlSelectPair p;
            // Each pair is widened as a copy, and the list is held just to write it back, so it is
            // not in use while the paragraph hook runs.
            vlGetMemoryRecord(pairs, i, &p);
            const vlSelectPair whole = vlWholeParsPair(doc, p);
            vlUsing<vlSelectPair> list(pairs);
            list[i] = whole;
        }
    } else if (n == 0) {
        vlDisposeMemory(pairs);
        return nullptr;
    }
    vlUsing<vlSelectPair> list(pairs);
    for (int32_t i = 0; i < n; ++i) vlOrderPair(&list[i].begin, &list[i].end);
    std::stable_sort(list.get(), list.get() + n,
                     [](const vlSelectPair& a, const vlSelectPair& b) { return a.begin < b.begin; });
    // Pairs 0 to 10 and 5 to 15 become 0 to 10 and 10 to 15, so no text is handled twice. A pair
    // lying inside the one before it, such as 2 to 6, becomes the empty pair 10 to 10. It stays in
    // the list, so callers must cope with empty pairs.
    for (int32_t i = 1; i < n; ++i) {
        if (list[i].begin < list[i - 1].end) list[i].begin = list[i - 1].end;
        if (list[i].end < list[i].begin) list[i].end = list[i].begin;
    }
    return pairs;
}
