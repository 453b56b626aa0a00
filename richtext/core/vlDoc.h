// The document: the engine's unit of rich text.
//
// Callers hold a document by its reference (vlDocRef, the memory reference of
// one vlDoc record).  Public operations take the reference and use the record
// for their duration; engine-internal routines take the record itself.
//
// A document owns a memory ID: everything allocated while it is built, and
// what the engine later allocates for it under that ID, is freed with it.
#pragma once

#include <cstdint>

#include "richtext/core/vlGlobals.h"

using vlDocRef = vlMemRef;

// Document information: page flags and the values of the stored document
// information, in record order (the number in brackets is the value's place
// in the stored record).  Values without a known use are named reservedNNN
// after their byte offset in the record's 32-bit layout (4-byte references).
struct vlDocInfo {
    uint32_t pageFlags;      // vlPageFlag (1)
    int32_t eraseColor;      // (13) Windows colour of scrolled-in strips, 0 = the system window colour
    int32_t reserved8[2];    // not stored
    int16_t reserved16;      // (2)
    int16_t minLinesLeftBehind;   // (14) lines of a paragraph that stay at the bottom of a page
    int16_t minLinesCarriedOver;  // (15) lines that go on to the next page
    int16_t reserved22;      // (7) 1 in a new document
    int32_t reserved24;      // (3)
    int16_t reserved28;      // (11) page field
    int16_t reserved30;      // (12) page field
    vlPoint repeatGap;       // (4) page field: gaps between repetitions of the page area (v, h)
    vlRect pageInsets;       // (5) with vlPageInsets: top, left, bottom and right page insets
    vlRect reserved56;       // (6)
    vlRect reserved72;       // (16)
    int32_t reserved88;      // (10)
    int32_t reserved92;      // (51)
    int32_t reserved96;      // (52)
    int16_t reserved100[3];  // (17-19)
    uint8_t reserved106[2];  // (20-21)
    vlPoint reserved108;     // (22)
    int32_t reserved116;     // (23)
    int16_t reserved120[4];  // (24-27)
    int32_t surroundColor;   // (28) Windows colour around the page areas, 0 = none
    int32_t pageBorder;      // (29) border word drawn around each page area, 0 = none
    uint8_t reserved136[2];  // (30-31)
    int16_t reserved138;     // (32)
    int32_t reserved140[2];  // (33-34)
    int32_t reserved148[10][2];  // (35)
    vlMemRef reserved228[6]; // (44-49) byte strings, null when absent
    int32_t reserved252;     // (36)
    vlMemRef reserved256;    // (50) byte string, null when absent
    int32_t reserved260[7];  // (37-43)
    int32_t reserved288[8];  // (9)
    int32_t reserved320;     // (8)
};

enum vlPageFlag : uint32_t {
    vlPageRepeatDown = 0x1,
    vlPageRepeatAcross = 0x2,
    vlPageNoForce40 = 0x4,       // when clear, 0x40 is forced on
    vlPageFitLines = 0x10,
    vlPageScrollExtent = 0x20,
    vlPageNoClip = 0x40,
    vlPageHighlight = 0x80,
    vlPageCaretScroll = 0x400,
    vlPageSubrefClicks = 0x8000000,
    vlPageDeviceErase = 0x10000000,
    vlPageNeverClip = 0x20000000,
    vlPageInsets = 0x40000000,
    vlPageNoStripErase = 0x80000000,
};

enum vlDocAttr : uint32_t {
    vlAttrPageLayout1 = 0x1,
    vlAttrPageLayout2 = 0x2,
    vlAttrNoTyping = 0x8,
    vlAttrResetScroll = 0x10,
    vlAttrCountLines = 0x20,
    vlAttrSkipHidden = 0x40,
    vlAttrNoFastTyping = 0x80,
    vlAttrFormatChanged = 0x400,
    vlAttrSmartTyping = 0x800,
    vlAttrQuestionText = 0x1000,
    vlAttrInactive = 0x10000,
    vlAttrHidden = 0x20000,
    vlAttrCaretShown = 0x40000,      // the insertion point's caret is shown
    vlAttrScaledClip = 0x80000,      // shown scaled: clip to the scaled visible area
    vlAttrOffscreen = 0x100000,      // an offscreen paint runs; erase through the offscreen bitmap
    vlAttrPrinting = 0x200000,
    vlAttrSharedDevice = 0x800000,
    vlAttrEndsInPar = 0x1000000,
    vlAttrMeasurePages = 0x2000000,
    vlAttrCaretCreated = 0x8000000,  // the system caret exists for the document
    vlAttrReading = 0x20000000,      // set while a stored document is read into it
    vlAttrPageLayout = 0x40000000,
    vlAttrBlocksDeleted = 0x80000000,
    vlAttrRecreateCaret = 0x80000000,  // the caret must be made anew before it shows
};

// Areas that changed, kept apart from the attributes (whose 0x1 and 0x2 say
// how lines break).
enum vlAreaChange : uint32_t {
    vlPageAreaChanged = 0x1,
    vlVisibleAreaChanged = 0x2,
};

enum vlDocFlag : uint32_t {
    vlDocReuseRecords = 0x20000000,  // with 0x1000 clear: records of usage 0 are kept and reused
    vlDocKeepRecords = 0x1000,
    vlDocNarrowMasks = 0x100,
    vlDocLinkTargets = 0x1000000,
    vlDocCaretSuppressed = 0x2000000,
    vlDocFloatingObjects = 0x10000000,
    vlDocNoNormalize = 0x1000,       // no block normalisation after an insertion
    vlDocMouseSelecting = 0x40000,   // a mouse selection is in progress: typing is refused
    vlDocNoAutoScrollH = 0x80000,
    vlDocNoAutoScrollV = 0x100000,
};

// Lists a stored-document read took from the stream: their links to
// embedded objects are stored positions until the read links them.  Lists
// it left alone keep their live links.
enum vlReadPositions : uint32_t {
    vlReadStylePositions = 0x1,
    vlReadFloatingPositions = 0x2,
};

// Window argument of vlNewDoc.
inline const vlHandle vlFocusWindow = nullptr;
inline const vlHandle vlSharedDeviceWindow = reinterpret_cast<vlHandle>(intptr_t(-1));

// The edges of a document's laid-out text kept as its blocks change
// (richtext/core/vlBlockEdges.h).
struct vlKeptEdges {
    vlMemRef list;        // the block list they are of; another list: not known
    int32_t open;         // blocks taken out for a change and not yet back
    const void* changes;  // the innermost of those changes
    int32_t blocks;       // blocks counted
    int32_t built;        // of them built
    int32_t left, right;  // leftmost left and rightmost right of the built blocks
    int32_t bottom;       // lowest bottom of all blocks
    int32_t leftCount, rightCount, bottomCount;  // blocks at each; 0: taken again when asked for
};

struct vlDoc {
    vlGlobals* globals;
    int32_t version;         // 0x30002
    int32_t formatWord;      // 0x101
    uint32_t attributes;     // vlDocAttr
    uint32_t docFlags;       // vlDocFlag
    uint32_t stateFlags;     // bit 0: no delete hooks at disposal; bit 1: device not closed
    uint32_t saveSkip;
    vlDocRef self;
    int32_t textSize;
    vlPoint scroll;
    vlRect bounds;           // of the laid-out text
    vlColor background;
    int32_t resolution;      // vertical dpi << 16 | horizontal dpi
    uint16_t selectCount;    // selected ranges; 0 = an insertion point
    uint16_t insertStyle;    // style typed text receives; 0xFFFF = none
    int32_t scrollMaskH;
    int32_t scrollMaskV;
    vlDevice device;
    vlDocRef deviceSelf;
    vlMemRef selection;      // vlSelectPoint
    vlShape visible;
    vlShape exclusion;
    vlShape page;
    vlShape scratch[2];
    vlPoint visibleOrigin;
    vlMemRef blocks;         // vlTextBlock
    vlMemRef currentBlocks;  // the document's own, or those of the entered nested text
    vlMemRef styles;         // vlStyleInfo
    vlMemRef pars;           // vlParInfo
    vlMemRef fonts;          // vlFontInfo
    vlMemRef sourceLinks;    // vlLinkInfo
    vlMemRef targetLinks;
    vlMemRef styleRuns;      // vlStyleRun
    vlMemRef parRuns;
    vlMemRef namedStyles;    // vlNamedStyle
    vlMemRef anchors;        // vlAnchor
    vlProc hooks[vlGeneralHookCount];
    vlDocRef companion;      // disposed with the document
    int32_t changeCount;
    uint32_t areaChanges;    // vlAreaChange: which areas vlSetAreas changed
    int32_t memoryId;
    vlMemRef typingBuffer;   // bytes, extend 16
    vlMemRef markedRanges;   // vlSelectPair
    vlMemRef exclusionValues;
    vlDocInfo info;
    vlMemRef pageValues;
    int32_t textDirection;
    vlDocRef attached[8];
    vlMemRef spare;
    vlMemRef exportBuffer;   // bytes, extend 24
    vlMemRef subrefFrames;
    int32_t fileLink;
    int32_t writeTarget;

    // Values of the stored document header kept as they are.
    int32_t headerValue5;
    int32_t headerValue6;
    int32_t headerValue7;
    int32_t headerValue9;
    int32_t headerValue10;
    int32_t headerValue11;
    int16_t headerWords[4];
    vlPoint headerPoint18;
    vlPoint headerPoint19;
    vlPoint storedScroll;
    vlScaleRecord scaling;   // display scaling origin and factor
    int32_t displayFactor;
    int32_t drawFactor;      // the document's own drawing scale, 0 = none
    vlPoint headerPoint25;
    int32_t headerValue26;
    int32_t headerValue27;
    int32_t headerValue28;
    int32_t headerValue29;
    int32_t headerValue31;
    int32_t headerValue32;

    // Working state.
    int32_t cachedOffsets[2];
    int32_t anchorOffset;    // fixed end of a shift-extended selection
    vlPoint caretPoint;      // cached caret point, reset by every change
    vlDrawMode typingDrawMode;
    int32_t insertedCount;   // bytes inserted since the last normalisation
    vlMemRef translate[2];   // 128-byte tables for characters 128-255, or null
    vlMemRef fileRef;        // file the text is loaded from on demand, or null
    vlIoProc fileProc;
    vlMemRef caseBuffer;     // case-converted text for measuring
    int32_t tabOrigin;
    int32_t forcedBreak;
    int32_t pageRulesForcing;  // non-zero while page rules force a re-layout
    int32_t overflow;
    vlMemRef currentSubref;  // entered nested text, null for the main text
    int32_t subrefDepth;     // entered levels that are not transparent
    vlMemRef lastSubref;     // the nested text entered last (redrawn after clicks)
    vlRect pageBounds;       // top, left and right of the page area's bounds (bottom unused)
    int32_t deepestBottom;   // the lowest block bottom of the laid-out text
    vlKeptEdges keptEdges;
    vlMemRef storedObjects;  // embedded objects read, until the read links them
    uint32_t readPositions;  // vlReadPositions: lists the read in progress took from the stream
    int32_t uniqueIds;       // the last id vlNewUniqueId gave
    // Where the last paint had the text begin and end (page part, v), so the
    // next erases what the text no longer covers; the pages it drew.
    int32_t paintedStart[2];
    int32_t paintedEnd[2];
    int16_t pagesDrawn;

    // Used by the program's export and editors.
    vlMemRef titleText;      // made when first needed
    int32_t exportState;
    int32_t defaultNamedStyle;
    vlPoint pageAreaOffset;

    // Editing state.
    vlSelectPair anchorUnit;     // the unit around the anchor of a unit-extended drag
    vlSelectPair lastUnit;       // the unit the drag reached last
    vlDrawMode autoScrollDrawMode;  // passed to the auto-scroll hook
    vlPoint previousScroll;      // the scroll position before the current scroll
    vlPoint heldScroll;          // the drawing scroll offset while attribute 0x10 holds it
    vlPoint caretPlace;          // the caret's place in the visible area, kept across a scroll
    int16_t lineStepH;           // scroll line steps; 0 = computed
    int16_t lineStepV;
    int16_t extraRoomH;          // added to the scroll limits
    int16_t extraRoomV;
    int16_t scrollInset;         // the visible rectangle shrinks by it before a device scroll
};

// The scroll offset every drawing operation subtracts from the device
// origin (and hit testing adds back): the scroll position, or, while
// attribute 0x10 is set (the host moves the view itself), the offset held
// since the attribute was set.
inline vlPoint vlDrawScroll(const vlDoc* doc) {
    return (doc->attributes & vlAttrResetScroll) ? doc->heldScroll : doc->scroll;
}

inline constexpr int32_t vlDocVersion = 0x30002;
inline constexpr int32_t vlDocFormatWord = 0x101;

// --- Making and disposing --------------------------------------------------------

// A new document on a window (vlFocusWindow for the focus window,
// vlSharedDeviceWindow for the globals' shared device); the shapes may be
// null.  Null when making it failed.
vlDocRef vlNewDoc(vlGlobals* globals, vlHandle window, vlShape visible, vlShape page, vlShape exclusion,
                  uint32_t attributes);
vlDocRef vlNewDefaultDoc(vlGlobals* globals);
void vlDisposeDoc(vlDocRef doc);
void vlDisposeIncompleteDoc(vlDocRef doc);
// A new document on the shared device with copies of the source's areas,
// attributes, document information and flags, but no text.  Raises the error
// of making it.
vlDocRef vlDuplicateDoc(vlDocRef source);
// The documents of the globals made and not yet disposed, in the order they
// were made (the display layer asks which fonts they still use).  The
// engine's start-up and shut-down forget them all.
int32_t vlLiveDocCount(const vlGlobals* globals);
vlDocRef vlLiveDoc(const vlGlobals* globals, int32_t index);
void vlForgetLiveDocs(const vlGlobals* globals);
// Lists a document of the globals again: one set aside while another run of
// the engine used the same globals (and forgot it) is put back.
void vlRememberLiveDoc(vlGlobals* globals, vlDocRef doc);

// --- Attributes and information ---------------------------------------------------

int32_t vlGetTextSize(vlDocRef doc);
uint32_t vlGetDocAttributes(vlDocRef doc);
int32_t vlSetDocAttributes(vlDocRef doc, uint32_t flags);
void vlGetDocInfo(vlDocRef doc, vlDocInfo* out);
void vlSetDocInfo(vlDocRef doc, const vlDocInfo* info, uint16_t invalidate, vlDrawMode drawMode);
int32_t vlGetChangeCount(vlDocRef doc);
void vlSetChangeCount(vlDocRef doc, int32_t count);
vlGlobals* vlGetDocGlobals(vlDocRef doc);
int32_t vlGetDocHeight(vlDocRef doc, uint16_t recompute);
void vlWalkVisiblePages(vlDocRef doc, vlShape shape);
int64_t vlPurgeDocText(vlDoc* doc, vlMemRef keep);

// Uses the record of a reference; pair every use with vlUnuseDoc.
inline vlDoc* vlUseDoc(vlDocRef doc) { return static_cast<vlDoc*>(vlUseMemory(doc)); }
inline void vlUnuseDoc(vlDocRef doc) { vlUnuseMemory(doc); }

// Calls a general hook of the document; the document is its first argument.
template <vlGeneralHook Slot, typename... Args>
inline auto vlCallHook(vlDoc* doc, Args&&... args) {
    return vlGetHook<Slot>(doc)(doc, std::forward<Args>(args)...);
}

// Makes a memory ID current for a scope.
class vlMemoryIdScope {
public:
    vlMemoryIdScope(vlMemGlobals* mem, int32_t id) : mem_(mem), saved_(mem->currentMemoryId) {
        mem->currentMemoryId = id;
    }
    ~vlMemoryIdScope() { mem_->currentMemoryId = saved_; }
    vlMemoryIdScope(const vlMemoryIdScope&) = delete;
    vlMemoryIdScope& operator=(const vlMemoryIdScope&) = delete;

private:
    vlMemGlobals* mem_;
    int32_t saved_;
};

// Makes the document's memory ID current for a scope, so that what is
// allocated belongs to the document and goes with it.
class vlDocMemoryScope {
public:
    explicit vlDocMemoryScope(const vlDoc* doc) : mem_(doc->globals->mem), saved_(mem_->currentMemoryId) {
        mem_->currentMemoryId = doc->memoryId;
    }
    ~vlDocMemoryScope() { mem_->currentMemoryId = saved_; }
    vlDocMemoryScope(const vlDocMemoryScope&) = delete;
    vlDocMemoryScope& operator=(const vlDocMemoryScope&) = delete;

private:
    vlMemGlobals* mem_;
    int32_t saved_;
};
