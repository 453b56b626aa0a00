// Records of the layout and display layer that documents and the engine
// globals hold: the drawing device, text blocks with their line records, and
// selection points.  Their operations live in richtext/display.
#pragma once

#include <cstdint>

#include "richtext/core/vlTypes.h"

// One line segment of a text block; the list ends with flags 0xFFFF.
struct vlLineRecord {
    uint16_t start;        // first character within the block
    uint16_t justify;      // tab index, nested-text mark 0x2000, or justification extra
    int16_t baseline;      // from the segment's bottom up to its baseline
    uint16_t flags;        // vlLineFlag
    int16_t rowDepth;      // extra depth to the bottom of its table row
    uint16_t tableWord;    // low byte: 1-based table cell column
    int32_t page;          // page-area index the line lies on
    vlRect rect;
};

enum vlLineFlag : uint16_t {
    vlLineContinues = 0x0001,
    vlLineHidden = 0x0002,
    vlLinePageBreak = 0x0004,
    vlLineContainerBreak = 0x0008,
    vlLineInnerBreak = 0x0010,
    vlLineClass20 = 0x0020,
    vlLineInnerBlanks = 0x0040,
    vlLineTab = 0x0080,
    vlLineSoftHyphen = 0x0100,
    vlLineParStart = 0x0200,
    vlLineFirst = 0x0400,
    vlLineBuilt = 0x0800,
    vlLineRightToLeft = 0x1000,
    vlLineBreakEnd = 0x2000,
    vlLineParEnd = 0x4000,
    vlLineLast = 0x8000,
    vlLineEndMarker = 0xFFFF,
};

// A piece of the document's text with its own bytes and line records.
struct vlTextBlock {
    int32_t begin;          // text offset of the first character
    int32_t end;            // offset past the last; the next block's begin
    vlRect bounds;          // union of its line segments
    vlMemRef text;          // 1-byte records; null while not loaded
    vlMemRef lines;         // vlLineRecord list
    uint16_t flags;         // vlBlockFlag
    uint16_t lineCount;
    uint16_t parCount;
    uint16_t textFlags;     // vlBlockTextFlag
    int32_t filePos;        // where the text lies in the document's file
    int32_t charState;      // 2 once characters 128-255 are translated
    int32_t firstLine;      // lines in all blocks before it
    int32_t firstPar;
    vlLineRecord lastLine;  // copy of the last segment after each build
    vlMemRef nestedRefs;    // one 4-byte entry per nested-text mark
    int32_t lastValue;      // kept and stored, not interpreted
};

enum vlBlockFlag : uint16_t {
    vlBlockRebuild = 0x0001,
    vlBlockNeedsMove = 0x0002,
    vlBlockBuilt = 0x0004,
    vlBlockMergeNext = 0x0010,
    vlBlockAllHidden = 0x0020,
    vlBlockRebuildFully = 0x0080,
    vlBlockPastPages = 0x0100,
    vlBlockContinues = 0x0400,
    vlBlockBounds = 0x0800,
    vlBlockTableRows = 0x1000,
    vlBlockExclusions = 0x2000,
    vlBlockEstimate = 0x4000,
    vlBlockNew = 0x4001,
};

enum vlBlockTextFlag : uint16_t {
    vlTextChanged = 0x1,
    vlTextExtraByte = 0x4,
    vlTextBuilding = 0x8,
};

// The largest block length a block's uint16 line positions can hold.
inline constexpr int32_t vlMaxBlockLength = 65535;

// A point of the selection: two per selected range, or the insertion point
// (with a copy) when nothing is selected.
struct vlSelectPoint {
    int32_t offset;
    int32_t unitBegin;
    int32_t unitEnd;
    int32_t pointV;
    int32_t pointH;
    uint16_t lineIndex;
    uint16_t flags;      // 1 recompute, 2 end of line, 4 rectangular, 0x10 extended by units, 0x40 in a table cell
    int32_t lineBegin;
    int32_t caretH;
    int32_t rememberedH;
};

enum vlSelectFlag : uint16_t {
    vlPointRecompute = 0x1,
    vlPointLineEnd = 0x2,
    vlPointRectangular = 0x4,
    vlPointByUnits = 0x10,
    vlPointInCell = 0x40,
};

// A record of the device state stack.
struct vlDeviceState {
    int32_t savedId;         // SaveDC id, 0 = none
    struct vlDevice* previousDevice;
    vlWinRect clipBox;
};

// Drawing device: a window (its context fetched on demand, released when the
// last user is done) or a context the caller owns.
struct vlDevice {
    vlHandle window;
    vlHandle palette;
    vlColor background;
    int32_t originV;
    int32_t originH;
    vlHandle scratchRegion;
    vlHandle clipRegion;
    int32_t savedOriginV;
    int32_t savedOriginH;
    int32_t savedScrollV;
    int32_t savedScrollH;
    vlRect savedVisible;
    vlRect savedPage;
    int32_t savedFactor;
    uint32_t dirty;          // forces the next clip build; -1 at open
    uint32_t colorFlag;      // 0x2000000 while a palette is selected
    vlHandle previousFont;
    vlHandle previousPalette;
    vlHandle previousBitmap;
    vlHandle context;        // the current context
    vlHandle defaultContext; // the engine's display context
    vlHandle savedContext;   // while a measuring context stands in
    int32_t caretHeight;
    vlMemRef stateStack;     // vlDeviceState records
    vlMemRef polygonRecorder;
    int32_t resolution;      // vertical dpi << 16 | horizontal dpi
    vlHandle measuringContext;
    vlScaleRecord scale;
    int32_t useCount;
};
