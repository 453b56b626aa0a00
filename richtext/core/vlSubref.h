// Nested texts: a complete small text (its own text blocks, style and
// paragraph runs, hyperlink lists and selection) standing in another text at
// the place of one mark character (the globals' nested-text mark, 7).
//
// A text block's nested-reference list holds one reference per mark, in text
// order: the n-th mark of the block belongs to the n-th entry; marks past the
// last entry, and marks whose entry is null, are ordinary characters.  A nested text is a memory reference of
// vlSubref records (the first record's currentRecord names the live one)
// with a memory ID of its own, so that disposing it frees everything made for
// it.
//
// Entering a nested text swaps the fields of the document that describe its
// text with the nested text's live record, so that every ordinary operation
// (insert, delete, format, selection, layout) runs unchanged on it; leaving
// swaps them back.  The document's frame list remembers each enclosing level.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "richtext/core/vlDoc.h"

enum vlSubrefFlag : uint32_t {
    vlSubrefDrawn = 0x20000000,        // the drawn bounds are valid
    vlSubrefGrid = 0x10000000,         // siblings of a row share column widths
    vlSubrefTransparent = 0x400000,    // not counted in the depth; left again after a click
    vlSubrefCellInset = 0x100000,      // inset by its first paragraph's cell inset
    vlSubrefCentreLines = 0x1000000,
    vlSubrefRightLines = 0x2000000,
    vlSubrefCentreBox = 0x810000,      // centred vertically on the line
    vlSubrefBaselineExtra = 0x30000,   // with centring: the low 12 bits lower the box
    vlSubrefBaselineLine = 0xC0000,    // baseline of line number (low 12 bits)
    vlSubrefFromLineTop = 0x8D0000,    // placed from the line's top
    vlSubrefRead = 0x40000000,         // read from storage
};

// Sibling-alignment bits.
enum : int32_t {
    vlSubrefAlignHeights = 0x7,
    vlSubrefAlignPrevious = 0x1,
    vlSubrefAlignNext = 0x2,
    vlSubrefAlignCentre = 0x4,
    vlSubrefWidenToMinimum = 0x18,
    vlSubrefLowerByDescent = 0x20,  // the mark's line lowers the text holding it by the descent
};

// Levels of nested texts the engine follows (the stored format's limit).
inline constexpr int vlMaxSubrefDepth = 32;

// The character that marks a nested text.
inline constexpr uint8_t vlNestedMark = 7;

// The document attribute bits that belong to the current text.
inline constexpr uint32_t vlSubrefAttrBits = 0x4000B;

struct vlSubref {
    int32_t textSize;
    vlMemRef blocks;        // vlTextBlock, at least one
    vlMemRef styleRuns;     // vlStyleRun
    vlMemRef parRuns;
    vlMemRef sourceLinks;   // vlLinkInfo
    vlMemRef targetLinks;
    int32_t memoryId;
    uint16_t selectCount;
    uint16_t insertStyle;
    vlMemRef selection;     // vlSelectPoint
    uint32_t savedAttributes;
    vlMemRef enclosing;     // in a frame: the text current before (null = the main text)
    vlMemRef self;
    vlRect drawn;           // where it was last drawn (valid with vlSubrefDrawn)
    int32_t naturalWidth;   // width of an empty text
    int32_t minimumWidth;
    int32_t gridSlack;      // smallest free width in a grid row; added to the left when drawn
    int32_t markOffset;     // of its mark in the enclosing text, refreshed when drawn
    uint32_t flags;         // vlSubrefFlag
    int16_t descent;
    int16_t ascent;
    int16_t insetLeft;
    int16_t insetRight;
    int16_t insetTop;
    int16_t insetBottom;
    int16_t adjustUp;
    int16_t adjustDown;
    int32_t laidOutWidth;
    int32_t siblingAlign;
    int32_t storedValue1;   // kept and stored, not interpreted
    int32_t furtherWord;
    int32_t storedValue2;
    vlMemRef parent;        // the nested text whose text holds the mark (null: the main text)
    int16_t baselineExtra;
    int16_t storedWord1;
    int32_t storedValue3;
    uint8_t storedBytes[8];
    int16_t storedWord2;
    int16_t storedWord3;
    int32_t storedValue4;
    int32_t currentRecord;  // first record: index of the live record
};

// --- Making and disposing -------------------------------------------------------------

// A new nested text of one record with an empty text block, under a new
// memory ID; parent is the nested text holding its mark (null: the main
// text).
vlMemRef vlNewSubref(vlDoc* doc, vlMemRef parent);
// Appends a record: a copy of the first with fresh empty lists and text.
// Returns its index.
int32_t vlAddSubrefRecord(vlDoc* doc, vlMemRef subref);
// The live record's index.
int32_t vlLiveSubrefRecord(vlMemRef subref);
// Copies the live record out / back.
vlSubref vlGetSubref(vlMemRef subref);
void vlSetSubref(vlMemRef subref, const vlSubref& record);
// Frees the nested text, its nested texts first.
void vlDisposeSubref(vlMemGlobals* mem, vlMemRef subref);
// Frees the nested texts of every block of the list and empties their lists.
void vlDisposeBlockSubrefs(vlMemGlobals* mem, vlMemRef blocks);
// Frees the nested texts of one block and empties its list.
void vlDisposeOneBlockSubrefs(vlMemGlobals* mem, vlTextBlock* block);

// --- Entering and leaving ---------------------------------------------------------------

// Makes the nested text current.
void vlEnterSubref(vlDoc* doc, vlMemRef subref);
// Back to the enclosing text; the nested text left, null at the main text.
vlMemRef vlLeaveSubref(vlDoc* doc);
// Leaves every level; the entered nested texts, outermost first (empty when
// the main text was current).
std::vector<vlMemRef> vlLeaveAllSubrefs(vlDoc* doc);
// Leaves what is entered now and enters the list's nested texts in order.
void vlRestoreSubrefs(vlDoc* doc, const std::vector<vlMemRef>& entered);
// Leaves every level for a scope and enters them again at its end.
class vlMainTextScope {
public:
    explicit vlMainTextScope(vlDoc* doc) : doc_(doc), entered_(vlLeaveAllSubrefs(doc)) {}
    ~vlMainTextScope() { vlRestoreSubrefs(doc_, entered_); }
    vlMainTextScope(const vlMainTextScope&) = delete;
    vlMainTextScope& operator=(const vlMainTextScope&) = delete;
    const std::vector<vlMemRef>& entered() const { return entered_; }

private:
    vlDoc* doc_;
    std::vector<vlMemRef> entered_;
};
// Leaves every level, then enters the nested text (null: stays at the main
// text) through the chain of its parents, outermost first.  Returns the
// nested texts that were entered before.
std::vector<vlMemRef> vlEnterSubrefPath(vlDoc* doc, vlMemRef subref);
// The nested depth: entered levels without vlSubrefTransparent.
int32_t vlSubrefDepth(const vlDoc* doc);
// Whether the current nested text is a grid.
bool vlSubrefIsGrid(vlDoc* doc);

// --- Marks --------------------------------------------------------------------------------

// Marks before the offset (in the block) that have an entry.
int32_t vlCountSubrefsBefore(const vlTextBlock* block, int32_t offset);
// The block's nested text number index, or null.
vlMemRef vlBlockSubref(const vlTextBlock* block, int32_t index);
// Whether a mark with an entry lies at or after the offset.
bool vlHasSubrefFrom(const vlTextBlock* block, int32_t offset);
// The nested text whose mark is at the document offset of the current text.
vlMemRef vlGetSubrefAt(vlDoc* doc, int32_t offset);
// The nested texts of the current text whose marks lie in [begin, end),
// with their marks' offsets, in text order.
std::vector<std::pair<int32_t, vlMemRef>> vlSubrefMarksInRange(vlDoc* doc, int32_t begin, int32_t end);
// The marks in [offset, offset + length) of the block lose their nested
// texts, which are freed.
void vlDeleteSubrefs(vlMemGlobals* mem, vlTextBlock* block, int32_t offset, int32_t length);
// Gives the marks just inserted at the offset (in the block) the nested
// texts, in order: a mark's empty place in the list takes its nested text;
// marks before it without a place get empty ones.
void vlInsertSubrefEntries(vlTextBlock* block, int32_t offset, const std::vector<vlMemRef>& subrefs);
// Room in the list for the empty places of the marks among the bytes (so
// that opening them after the bytes went in cannot fail).
void vlReserveSubrefPlaces(const vlTextBlock* block, const uint8_t* bytes, int32_t length);
// After length bytes went in at the offset (in the block): the marks among
// them get empty places when nested texts of later marks follow, so that
// every mark keeps its own nested text.  An empty place is a mark without
// a nested text: an ordinary character.
void vlOpenSubrefPlaces(vlTextBlock* block, int32_t offset, int32_t length);
// The block's entries paired with its marks: the list with empty places for
// the marks past its end (the entries of marks that have none).
std::vector<vlMemRef> vlSubrefPlaces(const vlTextBlock* block);

// --- Walking every text -------------------------------------------------------------------

// Every run list (style runs with style set, else paragraph runs) of the
// document's texts, the current one and those of every nested text, each
// list once.
std::vector<vlMemRef> vlAllRunLists(vlDoc* doc, bool style);
// Lowers by one every run index above `removed` in one nested text's run list.
void vlRemoveStyleIndexInBlocks(vlMemRef runList, int32_t removed);
// After the style (or paragraph) record `removed` went: lowers the run
// indexes above it in every nested text, and for a style the saved
// insertion styles of every nested-text record and frame.
void vlRemoveStyleIndexInSubrefs(vlDoc* doc, int32_t removed, bool style);
// Calls f(record) for every record of every nested text reached from the
// block list, depth first; f may change the record.
template <typename F>
void vlForEachSubrefRecord(vlMemRef blocks, F f, int depth = 0);

// --- Implementation of the template -------------------------------------------------------

template <typename F>
void vlForEachSubrefRecord(vlMemRef blocks, F f, int depth) {
    if (blocks == nullptr || depth > 64) return;
    int32_t n = vlGetMemoryCount(blocks);
    for (int32_t i = 0; i < n; ++i) {
        vlTextBlock block;
        vlGetMemoryRecord(blocks, i, &block);
        if (block.nestedRefs == nullptr) continue;
        int32_t refs = vlGetMemoryCount(block.nestedRefs);
        for (int32_t k = 0; k < refs; ++k) {
            vlMemRef subref;
            vlGetMemoryRecord(block.nestedRefs, k, &subref);
            if (subref == nullptr) continue;
            int32_t records = vlGetMemoryCount(subref);
            for (int32_t r = 0; r < records; ++r) {
                vlMemRef inner;
                {
                    vlSubref* rec = static_cast<vlSubref*>(vlUseMemoryRecord(subref, r, 1));
                    f(*rec);
                    inner = rec->blocks;
                    vlUnuseMemory(subref);
                }
                vlForEachSubrefRecord(inner, f, depth + 1);
            }
        }
    }
}
