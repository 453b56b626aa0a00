// Line building: the characters of a text block become line segments, one
// line at a time.  A line breaks at the width of the page-area part it falls
// into, flows around exclusion rectangles, moves to the next part or page
// when it does not fit, and takes its indents and height from its paragraph.
//
// The work is shared by replaceable hooks (paragraph hook 0 builds a line,
// general hook 2 judges it, general hook 4 finds a legal break, general hook
// 1 adjusts it) around one build state; the block layout driver
// (vlBlockLayout.h) runs the cycle init - build/judge/retry - advance - end.
#pragma once

#include <cstdint>
#include <vector>

#include "richtext/core/vlDoc.h"

// One record per tab, line break, soft hyphen or exclusion gap of the line
// being built; the list ends with position vlUnlimited.
struct vlTabRecord {
    int32_t position;  // character position within the block (the gap's: where the line resumes)
    int32_t x;         // x before the character, from the line's left
    int32_t width;     // width the character takes on the line (a gap's: its span width)
    int32_t gapLeft;   // a gap's span, absolute
    int32_t gapRight;
    int32_t extra;     // the line's extra width after this record (tabs and gaps widen the line)
    uint16_t index;    // tab index of the tab measure hook
    int16_t type;      // character type; 0 for an exclusion gap
};

struct vlLineBuildState {
    uint16_t lastFlags;      // flags of the line just built
    uint16_t previousFlags;  // and of the one before
    int16_t stacked;         // 16 when the page area's parts continue each other
    int16_t repeating;       // 1 when the page area repeats
    vlRect insets;           // of the current page (top, left, bottom, right)
    int32_t charsLeft;

    vlStyleWalk* walk;
    vlTextBlock* block;
    const uint8_t* text;     // the block's bytes, in use for the build
    int32_t textLength;

    // Line records: the block's list, in use for the build.
    vlLineRecord* records;
    int32_t recordCount;     // records in the list (room)
    int32_t current;         // the record being filled
    int32_t lineFirst;       // first record of the line being built
    int32_t segmentCount;

    const int32_t* positions;  // the block's character positions (length + 1)
    const int16_t* types;      // and types
    int32_t lineStart;         // position of the line's first character
    int32_t lineEnd;           // and past its last, once built
    int32_t taken;             // characters the line just built took
    int32_t linesOnPage;       // lines accepted on the current page before this one

    vlRect nextArea;   // top of the next line, left and right of the column
    vlRect lineRect;
    vlRect mirrorArea;
    std::vector<vlTabRecord> tabs;
    vlMemRef spans;    // vlRect exclusion spans across the line
    int32_t spanCount; // spans active for the line being built

    vlRect* parts;     // page-area parts (records 1..n of the page shape), in use
    int32_t partCount;
    int32_t currentPart, linePart;
    int32_t page, linePage, lastPage, partsPerRepeat, insetsPage;
    int32_t openBottom;  // the last part's real bottom while it is open-ended
    vlPoint repeatOffset;
    int32_t columnLeft, columnRight;
    int32_t retryMode;   // 1 normal, -3 a forced page break is pending
    int32_t retryStart;
    int32_t retries;     // retries of the current line
    bool forcing;        // inside a forced re-layout: page rules stay quiet
    bool continuing;     // the line goes on from the previous block's last line
    bool pageLayout;     // parts came from a page shape (not the unlimited column)
    vlRect ownPart;      // the one part of a page area without parts

    // Tables (filled by the table layout services).
    int16_t inTable;
    int16_t cellAlign;
    int32_t borderAbove, borderBelow;
    int32_t cellInsetLeft, cellInsetRight;
    int32_t cellLeft, cellRight;
    vlRect cellUnion;
    int32_t cellNumber;
    int32_t tableMark;     // the row's table id (-1 for id 0), 0 outside rows
    int32_t tableColumns;  // the row's column count
    vlRect rowRect, cellRect;
    int32_t rowPage, rowLastPage;  // the page the row starts on, the last one it reached
    int32_t tableRight;            // the highest right edge a cell reached
    vlSelectPair tableRange;
    int32_t firstRowEnd, lastRowStart;

    // Line adjustment totals of the current line.
    int32_t lineGrowth;
    int32_t growthBelow;
    int16_t markWidth;
};

// Character types of the measuring hook that line building reads.
enum : uint16_t {
    vlTypeBlank = 0x1,
    vlTypeSoftHyphen = 0x8,
    vlTypeControl = 0x40,
    vlTypeParEnd = 0x100,
    vlTypeLineBreak = 0x200,
    vlTypeTab = 0x400,
    vlTypeContainerBreak = 0x4000,
    vlTypePageBreak = 0x8000,
    vlTypeNestedMark = 0xC0,
    vlTypeEndsLine = 0xC300,
};

// Paragraph hook 0: builds one line.
void vlDefaultLineBreakProc(vlDoc* doc, vlLineBuildState* state);
// General hook 2: non-zero accepts the line, 0 asks for a retry.
int32_t vlDefaultLineFitProc(vlDoc* doc, vlLineBuildState* state);
// General hook 4: moves *breakPos back to a legal break; 1 when the line ends
// at a soft hyphen that is shown (its width in *markWidth).
int32_t vlDefaultBreakFindProc(vlDoc* doc, vlTextBlock* block, vlStyleWalk* walk, const uint8_t* text,
                               int32_t lineStart, int32_t* breakPos, const int32_t* positions, const int16_t* types,
                               int16_t* markWidth, int16_t exclusions);

// The state for a build from the record `startRecord` of the block (0 for a
// full build); block, walk, text, positions and types must be set.
void vlInitLineState(vlDoc* doc, vlLineBuildState* state, int32_t startRecord);
void vlEndLineState(vlDoc* doc, vlLineBuildState* state);
// Back to the start of the current line for a retry.
void vlRestoreLineState(vlLineBuildState* state);
// After an accepted line: the next line's position, part or page.
void vlAdvanceLine(vlDoc* doc, vlLineBuildState* state);
// The deepest a line or table row begins: what follows is piled there, so
// that a line's bottom and the sums made of it stay in range however many
// paragraphs of the largest spacing come before (a real text ends far above).
inline constexpr int32_t vlDeepestLineTop = vlUnlimited / 2;
// The box of a nested text on a segment around the segment's baseline.
struct vlNestedBox {
    int32_t ascent;
    int32_t descent;
    int32_t baselineExtra;  // the nested text's
    int32_t siblingAlign;   // its sibling-alignment bits
};
// Adds a segment's height to the line's running ascent, descent and leading;
// nested, when given, is the box of the nested text of the segment's mark.
void vlAddSegmentHeight(vlDoc* doc, vlLineBuildState* state, int16_t* ascent, int16_t* descent, int16_t* leading,
                        vlLineRecord* record, int32_t earlier, vlRect* lineRect, const vlNestedBox* nested);
void vlApplyIndents(vlDoc* doc, vlLineBuildState* state, vlRect* rect, const vlLineRecord* record);
void vlPlaceLine(vlDoc* doc, vlLineRecord* record, vlLineBuildState* state);
// Moves the exclusion part anchored exactly at the offset so that its top
// lies at top; true when it moved.
bool vlPlaceAnchoredExclusion(vlDoc* doc, int32_t offset, int32_t top);
// Fits a line of the height at top into the stacked page-area parts from the
// line's part: column gets the narrowest left and right of the parts it
// spans (with the repetition offset) and part the last part it reaches.
// False when they cannot hold it at least the minimum line width wide.
bool vlFitLineInParts(vlDoc* doc, vlLineBuildState* state, int32_t top, int32_t height, vlRect* column,
                      int32_t* part);
void vlApplyPageInsets(vlDoc* doc, int32_t page, vlLineBuildState* state, bool newPage);
// The state's page becomes the line's: its part, and the next area's left
// and right from that part (with the page insets).
void vlSetLinePageRect(vlDoc* doc, vlLineBuildState* state);
// Whether the next line (after flags, starting at the block position) must
// begin a new page.
bool vlNeedsPageBreak(vlDoc* doc, vlLineBuildState* state, uint16_t lineFlags, int32_t lineStart);
// Takes page + 1 (or the next repetition's first part after a page break)
// and enters its part.
void vlEnterNextPage(vlDoc* doc, vlLineBuildState* state, bool pageBreak);

// The inset rectangle of the document information (zero unless its page
// flags have 0x40000000).
vlRect vlDocPageInsets(const vlDoc* doc);
// The minimum-line counts of the document information.
int32_t vlMinLinesLeftBehind(const vlDoc* doc);
int32_t vlMinLinesCarriedOver(const vlDoc* doc);

// Opens the record after `index` for the next line, growing the list.
vlLineRecord* vlNextLineRecord(vlLineBuildState* state, int32_t start);
// Line records of the state made sure to reach `count`.
void vlEnsureLineRecords(vlLineBuildState* state, int32_t count);
