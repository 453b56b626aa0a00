// Style, paragraph and font records and the runs that apply them.
//
// A document keeps three lists of records (styles, paragraphs, fonts) and two
// lists of runs (vlStyleRun): from a run's offset on, the text uses the run's
// record.  Equal records are kept once; style and paragraph records count
// their holders so that cleanup can delete the ones nobody uses.  The last
// run of each list is an end run lying beyond the text.
//
// Records are compared, masked and merged field group by field group (see
// vlStyleFields and friends below), never as raw bytes: on this 64-bit build
// the hook slots and the few handle fields are pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "richtext/core/vlTypes.h"

struct vlDoc;
struct vlGlobals;

inline constexpr int vlStyleHookCount = 17;
inline constexpr int vlParHookCount = 7;
inline constexpr int vlGeneralHookCount = 34;

// Fields without a known use in the records below are named reservedNNN
// after their byte offset in the record's 32-bit layout (4-byte pointers and
// hook slots), the layout the record comparisons count in.

// Font record.  Names are length-prefixed (first byte = length) unless the
// flag for that name says zero-terminated.
struct vlFontInfo {
    char faceName[64];
    char secondName[64];
    uint16_t flags;          // vlFontFlag
    int16_t pitchFamily;     // pitch and family
    uint16_t scriptFlags;    // low 12 bits the character set the display reports; vlScript bits
    int16_t reserved134;     // third 16-bit field
    int16_t codePage;
    int16_t reserved138;     // fifth 16-bit field
    int32_t encoding;        // 257 by default; bits 8..27 = 0x100 for ordinary fonts
    int32_t locale;
    int32_t outPrecision;
    int32_t clipPrecision;
    int32_t quality;
    int32_t charSet;
    int32_t langInfo;
    int32_t reserved168;
    int32_t reserved172;
    int32_t reserved176;
    int32_t reserved180;
};

enum vlFontFlag : uint16_t {
    vlFontNameZ = 0x1,        // face name is zero-terminated
    vlFontNotFound = 0x2,     // set with 0x8 when neither name exists
    vlFontFound = 0x4,        // the face exists on the system
    vlFontNotFound2 = 0x8,
    vlFontUseSecond = 0x20,   // use the second (alternate) name
    vlFontSecondZ = 0x40,     // second name is zero-terminated
    vlFontNotStored = 0x80,
};

enum vlScriptFlag : uint16_t {
    vlScriptCharSetMask = 0x0FFF,
    vlScriptPairs = 0x2000,       // lead bytes measured as pairs
    vlScriptDoubleByte = 0x4000,
    vlScriptComplex = 0x8000,     // right-to-left character sets 177, 178, 222
};

// Style attribute words, numbered by their bit in attribute bit masks.
enum vlStyleAttr : int {
    vlWordBold = 0,
    vlWordItalic = 1,
    vlWordUnderline = 2,
    vlWordOutline = 3,
    vlWordShadow = 4,
    vlWordDoubleUnderline = 7,
    vlWordWordUnderline = 8,
    vlWordDottedUnderline = 9,
    vlWordHidden = 10,
    vlWordStrikeOut = 11,
    vlWordSuperscript = 12,  // value = raise
    vlWordSubscript = 13,    // value = drop
    vlWordAllCaps = 15,
    vlWordCaseOption = 16,   // cleared together with 15 and 17 (all lower case)
    vlWordSmallCaps = 17,    // percentage of the size for lower case; -1 = 75
    vlWordOverline = 18,     // a further line kind: above the text
    vlWordSheetId = 21,      // not an attribute: the style sheet applied to the text
    vlWordBlink = 24,
};

// Style record.  Compared and masked as 51 16-bit words, then 28 32-bit
// words, then the 17 hook slots; flags and usage count take no part.
struct vlStyleInfo {
    // --- the 51 16-bit words
    int16_t fontIndex;       // -1 is read as 0
    int16_t attr[32];        // vlStyleAttr
    int16_t unitCount;       // bytes per character minus one (multi-byte styles)
    int16_t relativeSize;    // twelfths of the point size, 0 = none
    int16_t nestingSize;     // shrink inside nested texts
    int16_t shiftMode;       // 1: super- and subscript are percent of the line height
    int16_t extraLeading;
    int16_t htmlKind;
    vlColor textColor;
    vlColor backColor;       // white in the default style
    int16_t extraAscent;
    int16_t flags2;          // vlStyleFlag2
    int16_t reserved98;
    int16_t overhang;        // filled by style initialisation
    // --- the 28 32-bit words
    uint32_t classFlags;     // vlStyleClass
    int32_t sheetId;         // positive for a style sheet
    int32_t namedStyle;      // 1-based named style applied, 0 = none
    int32_t companion;       // index of the small-capitals companion record
    void* font;              // created font (platform font handle), working value
    int32_t fontCacheIndex;  // working value
    int32_t charWidth;       // 16.16
    int32_t size;            // points, 16.16 (0xC0000 = 12 points)
    int32_t scaled[4];       // sizes rescaled with the resolution
    int32_t charSpacing;     // 16.16, added after every character
    void* embedRef;          // embedded object of object styles (a vlMemRef)
    int32_t objectUserValue;    // object styles: the user value given at insertion
    int32_t objectAppValue;     // object styles: the object's application value
    int32_t objectUniqueId;     // object styles: the object's unique id
    int32_t reserved172;
    int32_t reserved176;
    int32_t ascent;          // metrics filled by style initialisation
    int32_t descent;
    int32_t leading;
    int32_t objectInsertValue;  // object styles: the value given at insertion
    int32_t reserved196;
    int32_t reserved200;
    int32_t reserved204;
    int32_t reserved208;
    int32_t reserved212;
    // --- hooks, then the words outside the comparison
    vlProc hooks[vlStyleHookCount];
    uint32_t flags;          // vlStyleSheetFlag: a style sheet; only 0xF000 kept in a list
    int32_t usage;
};

enum vlStyleClass : uint32_t {
    vlClassUnitChars = 0x120,    // every character a unit
    vlClassDoubleByte = 0x400,
    vlClassRightToLeft = 0x4000,
    vlClassEmbedded = 0x800,
    vlClassNotStored = 0x80000,
};

enum vlStyleFlag2 : uint16_t { vlStyleWidthTable = 0x4000 };

// Record flag of styles and paragraphs: a style sheet, or a paragraph of a
// named style.  Only the bits of vlRecordKeptFlags stay once in a list.
inline constexpr uint32_t vlRecordSheetFlag = 0x2;
inline constexpr uint32_t vlRecordKeptFlags = 0xF000;

// Tab stop of a plain paragraph.
struct vlTabStop {
    int32_t kind;      // 1 left, 2 centre, 3 right, 4 decimal
    int32_t position;  // from the tab origin
    int32_t leader;    // leader character, 0 = none
    int32_t reserved12;
};

// Column of a table row.
struct vlTableColumn {
    int32_t alignSpan;    // alignment and column span
    int32_t width;
    int32_t borderFlags;  // compared bit by bit
    int32_t shading;
};

// The array of a paragraph holds tab stops or table columns.
union vlParItem {
    vlTabStop tab;
    vlTableColumn column;
};

// A border word: one style byte per side, byte 0 left, 1 right, 2 top, 3
// bottom (0: no line).  In a side byte bits 0-2 are the line width, 0x20 a
// drop shadow and 0x40 a double line.  Stored in the records' int32 fields.
using vlBorderWord = uint32_t;

struct vlTableFormat {
    int32_t columnCount;  // 0 for an ordinary paragraph
    int32_t columnWidth;  // default column width
    int32_t minRowHeight;
    int32_t borderWord;   // bit by bit
    int32_t borderSpacing;
    int32_t shading;
    int32_t cellBorders;  // bit by bit
    int32_t gridBorder;   // bit by bit
    int32_t tableId;
    int32_t cellInset;
    int32_t reserved40[4];
};

inline constexpr int vlParItemCount = 32;

// Paragraph record.  Masked as 7 16-bit words; the record count and 142
// 32-bit words (items and table format); 24 32-bit words; the 7 hook slots.
struct vlParInfo {
    int16_t alignment;       // 0 left, 1 centre, 2 right, 3 full
    int16_t options;         // bit 0 keep with next, bit 2 page break before
    int16_t keepOptions;     // bit 0 keep the lines together; 0x200 not stored
    int16_t bulletKind;      // marker of a list paragraph (options 0x1000)
    int16_t direction;       // text direction word
    int16_t reserved10;
    int16_t reserved12;
    int16_t itemCount;       // tab stops, or columns of a table row
    vlParItem items[vlParItemCount];
    vlTableFormat table;
    int32_t parId;           // positive for a paragraph of a named style
    int32_t namedStyle;      // 1-based, 0 = none
    int32_t defaultTab;      // default tab interval
    int32_t leftIndent;
    int32_t rightIndent;
    int32_t firstIndent;     // relative to the left indent
    int32_t lineSpacing;     // 16.16 multiple of the line height, 0 = single
    int32_t lineValues[3];   // rescaled; the second is the exact line spacing
    int32_t spaceBefore;
    int32_t spaceAfter;
    int32_t distances[2];    // rescaled with the resolution
    int32_t reserved640[10];
    int32_t working[5];      // not part of masks
    vlProc hooks[vlParHookCount];
    uint32_t flags;          // vlRecordSheetFlag: belongs to a named style
    int32_t columnWidth;     // computed by table layout, no part of comparisons
    int32_t usage;
};

// Named style: a style sheet for the characters and a paragraph record.
struct vlNamedStyle {
    char name[64];  // zero-terminated
    int16_t sheetId;
    int16_t parId;
};

// Hyperlink range; each document list ends with a sentinel record.
struct vlLinkInfo {
    int32_t begin;
    int32_t end;
    char text[64];
    vlMemRef longText;  // the name when it has 64 characters or more
    vlProc proc;
    int16_t currentStyle;
    int16_t stateStyle[3];
    int32_t id;
    int32_t valueA;
    int32_t valueB;
    int32_t valueC;
};

// Anchored exclusion rectangle.
struct vlAnchor {
    int32_t offset;
    int32_t rectIndex;
};

// Walk through the text by offset.  While a walk is prepared the style,
// font, style-run and link lists (and, when walking paragraphs, the paragraph
// and paragraph-run lists) stay in use; the pointers below are valid until
// vlPrepareStyleWalk is called again with a null walker.
struct vlStyleWalk {
    vlDoc* doc;
    int32_t offset;
    bool withPars;
    int32_t styleRunIndex;      // current style run
    int32_t parRunIndex;        // current paragraph run
    int32_t styleRunCount;
    int32_t parRunCount;
    vlStyleRun* styleRuns;
    vlStyleRun* parRuns;
    vlStyleInfo* styles;
    vlParInfo* pars;
    vlFontInfo* fonts;
    int32_t styleCount;
    int32_t parCount;
    int32_t fontCount;
    int32_t styleIndex;         // current records
    int32_t parIndex;
    int32_t fontIndex;          // font of the current style (-1 read as 0)
    vlStyleInfo* style;
    vlParInfo* par;
    vlFontInfo* font;
    vlLinkInfo* sourceLinks;    // list starts
    vlLinkInfo* targetLinks;
    int32_t sourceIndex;        // first link whose end lies after the offset
    int32_t targetIndex;
    uint32_t docFlags;
    int32_t textSize;
    int32_t sheetId;            // effective style-sheet id
};

// --- Field groups ---------------------------------------------------------------

// One field of a record as masks see it: a 16-bit or 32-bit word, a pointer-
// sized slot (hook, handle) or a 64-byte name.  Bitwise fields are merged and
// compared bit by bit.
struct vlFieldDesc {
    uint16_t offset;
    uint8_t size;     // 2, 4, 8 (pointer) or 64 (name)
    uint8_t kind;     // vlFieldKind
};

enum vlFieldKind : uint8_t {
    vlFieldPlain = 0,
    vlFieldBits = 1,      // flag word compared and merged bit by bit
    vlFieldName = 2,      // a font name, read by its record's flag
    vlFieldHook = 3,
    vlFieldItems = 4,     // part of the paragraph's record count and items
};

struct vlFieldList {
    const vlFieldDesc* fields;
    int count;
};

// Style: 51 16-bit words, 28 32-bit words, 17 hooks.
const vlFieldList& vlStyleFields();
// Paragraph: 7 16-bit words, the item group (count, 128 item words, the 14
// table words), 24 32-bit words, 7 hooks.
const vlFieldList& vlParFields();
// Font: the two names, 6 16-bit words, 11 32-bit words.
const vlFieldList& vlFontFields();

// The index of the first field of each paragraph group.
enum : int {
    vlParFirstItemField = 7,     // record count
    vlParFirstTableField = 7 + 1 + 128,
    vlParFirstWordField = 7 + 1 + 128 + 14,
    vlParFirstHookField = 7 + 1 + 128 + 14 + 24,
};
enum : int {
    vlStyleFirstWord32 = 51,
    vlStyleFirstHook = 51 + 28,
};

// Field access.  The plain reads are inline: record comparisons and masked
// merges call them for every field of every record they touch.
namespace vlFieldDetail {
// A field's value as a number: its 2 or 4 bytes, else its first 8.
inline uint64_t read(const void* record, const vlFieldDesc& f) {
    const auto* p = static_cast<const unsigned char*>(record) + f.offset;
    if (f.size == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    if (f.size == 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    uint64_t v = 0;
    std::memcpy(&v, p, f.size < 8 ? f.size : 8);
    return v;
}
bool namesEqual(const void* a, const void* b, const vlFieldDesc& f);
}  // namespace vlFieldDetail

// Non-zero (a name: not empty).
inline bool vlFieldIsSet(const void* record, const vlFieldDesc& f) {
    if (f.kind == vlFieldName) return static_cast<const unsigned char*>(record)[f.offset] != 0;
    return vlFieldDetail::read(record, f) != 0;
}
inline bool vlFieldEqual(const void* a, const void* b, const vlFieldDesc& f) {
    if (f.kind == vlFieldName) return vlFieldDetail::namesEqual(a, b, f);
    return vlFieldDetail::read(a, f) == vlFieldDetail::read(b, f);
}
void vlFieldCopy(void* target, const void* source, const vlFieldDesc& f);
void vlFieldFill(void* record, const vlFieldDesc& f, bool ones);

// --- Records and lookup --------------------------------------------------------

void vlFillStyleInfo(vlStyleInfo* style, uint8_t byte);
void vlFillParInfo(vlParInfo* par, uint8_t byte);
void vlFillFontInfo(vlFontInfo* font, uint8_t byte);

// A font name as text: length-prefixed, or zero-terminated when zeroTerminated.
struct vlNameView {
    const char* text;
    int32_t length;
};
vlNameView vlFontName(const vlFontInfo* font, bool second);
bool vlEqualFonts(const vlFontInfo* a, const vlFontInfo* b);
// Equal records as the lists keep them once: styles over their data and hook
// words, paragraphs over everything up to their hooks.
bool vlEqualStyleRecords(const vlStyleInfo* a, const vlStyleInfo* b);
bool vlEqualParRecords(const vlParInfo* a, const vlParInfo* b);

// The record of the run containing the offset; the record list stays in use
// (the caller ends that use).
vlStyleInfo* vlUseStyleAtOffset(vlDoc* doc, int32_t offset);
vlParInfo* vlUseParAtOffset(vlDoc* doc, int32_t offset);
// The run containing the offset; the run list stays in use.
vlStyleRun* vlFindStyleRun(vlDoc* doc, int32_t offset, int32_t* index);
vlStyleRun* vlFindParRun(vlDoc* doc, int32_t offset, int32_t* index);
// The first style record with the style-sheet id, its list in use; null (list
// released) when the id is 0 or none has it.
vlStyleInfo* vlFindStyleById(vlDoc* doc, int32_t id, int32_t* index);
// Record indexes at an offset; with count non-zero each record (and a
// small-capitals companion) takes one more use.
void vlGetFormatIndexesAt(vlDoc* doc, int32_t offset, int32_t* style, int32_t* par, int16_t count);
// Makes the records apply from the offset, consuming one use of each.
void vlInsertFormatRuns(vlDoc* doc, int32_t style, int32_t par, int32_t offset);
// Adds a font (normalised first by general hook 12) or finds an equal one;
// -1 when both names are empty.  The record is normalised in place.
int32_t vlAddFont(vlDoc* doc, vlFontInfo* font);
// Adds a style or finds an equal one; the record is completed in place.
int32_t vlAddStyle(vlDoc* doc, vlDoc* source, int16_t verb, vlStyleInfo* style);
// The first style record equal to a completed one; -1 when none is.
int32_t vlFindEqualStyle(vlDoc* doc, const vlStyleInfo* style);
// Adds a paragraph record (its measures clamped) or finds an equal one.
int32_t vlAddParInfo(vlDoc* doc, vlDoc* source, int16_t verb, vlParInfo* par);
// Keeps a paragraph's lengths (indents, spacing, tab stops, the table's
// measures) within +-vlMaxStoredMeasure (a table's insets not below 0),
// wherever the record comes from, so that layout can add them up; a real
// document's are far inside.  A table column's width is its word's low 16
// bits and needs no clamping.
void vlClampParMeasures(vlParInfo* par);
// The style with its style sheet (the given id, or its word 21) laid over it.
void vlGetEffectiveStyle(vlDoc* doc, const vlStyleInfo* style, vlStyleInfo* out, vlFontInfo* font, int32_t sheetId);
void vlScaleStyleInfo(vlDoc* doc, vlStyleInfo* style, int16_t numerator, int16_t denominator);
// Removes redundant runs and unused records.
void vlCleanupFormats(vlDoc* doc, int16_t styles, int16_t pars);
// The first anchor at or after the offset, with the anchors from it to the
// end; the list stays in use.  Null (nothing in use) when there is none.
vlAnchor* vlFindAnchorAt(vlDoc* doc, int32_t offset, int32_t* remaining);
// Adds delta uses to a style record and its small-capitals companion.
void vlAddStyleUse(vlDoc* doc, int32_t index, int32_t delta);
// Whether a run of any text of the document (nested texts too) applies
// the style (style) or paragraph record.
bool vlAnyRunsUse(vlDoc* doc, int32_t index, bool style);
void vlAddParUse(vlDoc* doc, int32_t index, int32_t delta);

// --- Insertion style ------------------------------------------------------------

void vlUpdateInsertStyle(vlDoc* doc);
void vlAdjustInsertStyle(vlDoc* doc);
void vlSetInsertStyle(vlMemRef docRef, const vlStyleInfo* style, const vlFontInfo* font);

// --- Runs --------------------------------------------------------------------------

// Index of the run containing the offset in a run array.
int32_t vlRunIndexAt(const vlStyleRun* runs, int32_t count, int32_t offset);
// The run containing the offset; the list stays in use.
vlStyleRun* vlFindRun(vlMemRef runs, int32_t offset, int32_t* index);
using vlRunProc = void (*)(void* context, vlStyleRun* run, int32_t index);
// The new record index of a run inside the range.
using vlRemapProc = int32_t (*)(void* context, vlStyleRun* run);
enum vlRunKind : int16_t { vlStyleRuns = 0, vlParRuns = 1 };
// Gives the runs of [begin, end) the indexes proc returns, splitting runs at
// begin and end as needed; usage counts move with the runs.
void vlRemapRuns(vlDoc* doc, vlRunKind kind, void* context, vlRemapProc proc, int32_t begin, int32_t end);

// --- Walker ------------------------------------------------------------------------

void vlPrepareStyleWalk(vlDoc* doc, int32_t offset, vlStyleWalk* walk, bool withPars);
bool vlWalkStyle(vlStyleWalk* walk, int32_t delta);
int32_t vlWalkNextStyle(vlStyleWalk* walk);
int32_t vlSetWalkStyle(vlStyleWalk* walk, int32_t offset);
// The end of the current style run (the next run's start, or the text size).
int32_t vlWalkStyleEnd(const vlStyleWalk* walk);
// Where the walk's hyperlink run ends: the end of the link it is in, or the
// begin of the next one (source links, and target links when the document
// shows them); beyond the text when no link follows.
int32_t vlWalkLinkEnd(const vlStyleWalk* walk);

// A walk prepared for a scope, ended also when an engine error unwinds.
class vlWalkScope {
public:
    vlWalkScope(vlDoc* doc, int32_t offset, bool withPars) : doc_(doc), withPars_(withPars) {
        vlPrepareStyleWalk(doc, offset, &walk, withPars);
    }
    ~vlWalkScope() { vlPrepareStyleWalk(doc_, 0, nullptr, withPars_); }
    vlWalkScope(const vlWalkScope&) = delete;
    vlWalkScope& operator=(const vlWalkScope&) = delete;
    vlStyleWalk walk;

private:
    vlDoc* doc_;
    bool withPars_;
};

// --- Selected ranges -------------------------------------------------------------

// The ranges of range (null: the selection) as a sorted list without
// overlaps, or null when there is nothing to work on.
vlMemRef vlGetSelectPairs(vlDoc* doc, const vlSelectPair* range, int16_t wholePars, int16_t trim);
// The one pair vlGetSelectPairs gives for a range of characters (not whole
// paragraphs), found without a list; false when it gives none.
bool vlCharacterRangePair(vlDoc* doc, const vlSelectPair& range, vlSelectPair* pair);
// The paragraphs a range meets, first to last, as one pair (its ends in the
// order the paragraph bounds give them).
vlSelectPair vlWholeParsPair(vlDoc* doc, vlSelectPair range);
