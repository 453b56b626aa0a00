// The engine globals, start-up and shut-down, the default hook table and the
// stored-format handler lists.
//
// Hooks are procedure slots: the globals hold the default general hooks, and
// the default style and paragraph records hold the default style and
// paragraph hooks.  Every new document, style record and paragraph record
// copies them, and the engine always calls the copy it holds, so a change to
// the globals' table affects only what is made afterwards.  Slots are typed:
// set, read and call them through vlSetHook, vlGetHook and vlCallHook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "richtext/core/vlDisplayRecords.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlDrawMode.h"
#include "richtext/core/vlMemoryStream.h"

struct vlDoc;
struct vlDisplayServices;
struct vlLineBuildState;

// --- Hook slots --------------------------------------------------------------

enum vlGeneralHook : int {
    vlGhLineState = 0,       // line layout notification
    vlGhLineAdjust = 1,
    vlGhLinePlace = 2,
    vlGhSegmentLimit = 3,
    vlGhRunMeasure = 4,
    vlGhSelectArea = 5,
    vlGhHighlight = 6,
    vlGhLoadBlock = 7,
    vlGhSplitBlock = 8,
    vlGhCaret = 9,
    vlGhRedrawVerb = 10,
    vlGhPointToOffset = 11,
    vlGhFontInit = 12,
    vlGhSpecialMarks = 13,
    vlGhAutoScroll = 14,
    vlGhScrollNotify = 15,
    vlGhScrollNotify2 = 16,
    vlGhPageBackground = 17,
    vlGhOffscreen = 18,
    vlGhTextNotify = 19,
    vlGhUndoNotify = 20,
    vlGhParBounds = 21,
    vlGhErase = 22,
    vlGhSmartQuotes = 23,
    vlGhPageBreak = 24,
    vlGhTextShift = 25,
    vlGhMouseNotify = 26,
    vlGhDeviceState = 27,
    vlGhPageInset = 28,
    vlGhBreakRules = 29,
    vlGhCharType = 30,
    vlGhTypeAhead = 31,
    vlGhSubrefDrawn = 32,
    vlGhOffscreenNotify = 33,
};

enum vlStyleHook : int {
    vlShInit = 0,
    vlShSelect = 1,
    vlShMeasure = 2,
    vlShSpare3 = 3,
    vlShCharClass = 4,
    vlShDraw = 5,
    vlShCreated = 6,
    vlShDeleted = 7,
    vlShReplaced = 8,
    vlShSave = 9,
    vlShTextCopy = 10,
    vlShTextDelete = 11,
    vlShInsertStyle = 12,
    vlShSelectNotify = 13,
    vlShTextDispose = 14,
    vlShToUnicode = 15,
    vlShFromUnicode = 16,
};

enum vlParHook : int {
    vlPhLineBuild = 0,
    vlPhBorders = 1,
    vlPhTabMeasure = 2,
    vlPhTabFill = 3,
    vlPhCreated = 4,
    vlPhDeleted = 5,
    vlPhReplaced = 6,
};

// What later drawing and layout code hands to its hooks.
struct vlDrawState;   // the paint loop's state of one run
struct vlLineChange;  // the lines a relayout changed

// Signatures of the slots.  The document record comes first unless said
// otherwise; arguments the engine passes but no default reads are intptr_t.
using vlLineStateProc = void (*)(vlDoc*, vlLineBuildState*, int16_t verb);
// Adjusts the segments of one built line; returns the segment count.
using vlLineAdjustProc = int32_t (*)(vlDoc*, vlLineBuildState*, vlLineRecord* first, int32_t count, vlRect* lineBox,
                                     const vlParInfo*);
// Accepts a built line (non-zero) or asks for a retry (0).
using vlLineFitProc = int32_t (*)(vlDoc*, vlLineBuildState*);
using vlSegmentLimitProc = int32_t (*)(vlDoc*, vlLineBuildState*, const uint8_t* text, vlLineRecord* record,
                                       int32_t start, int32_t count);
// Moves the break position back to a legal break; 1 when the line ends at a
// shown soft hyphen.
using vlBreakFindProc = int32_t (*)(vlDoc*, vlTextBlock*, vlStyleWalk*, const uint8_t* text, int32_t lineStart,
                                    int32_t* breakPosition, const int32_t* positions, const int16_t* kinds,
                                    int16_t* markWidth, int16_t exclusions);
using vlSelectionAreaProc = void (*)(vlDoc*, vlSelectPoint* points, int32_t rangeCount, vlShape area);
using vlHighlightProc = void (*)(vlDoc*, vlShape highlight);
using vlLoadBlockProc = void (*)(vlDoc*, vlTextBlock*);
using vlSplitBlockProc = int32_t (*)(vlDoc*, vlTextBlock*);
using vlCaretProc = void (*)(vlDoc*, vlSelectPoint* point, int16_t verb);
using vlRedrawVerbProc = void (*)(vlDoc*, int16_t verb);
// Hit testing: the selection point at a document point.  Bit 0 of flags: by
// character boxes; bit 1: no snapping.
using vlPointToOffsetProc = void (*)(vlDoc*, const vlPoint* point, int16_t flags, vlSelectPoint* out);
using vlFontInitProc = void (*)(vlDoc*, vlFontInfo*);
using vlMarksProc = void (*)(vlDoc*, vlStyleWalk*, int32_t blockOffset, int32_t start, int32_t length, vlDrawState*,
                             int32_t location, intptr_t);
using vlAutoScrollProc = void (*)(vlDoc*, int16_t horizontal, int16_t vertical, vlPoint* point, vlDrawMode drawMode);
using vlScrollNotifyProc = void (*)(vlDoc*, int32_t h, int32_t v, vlDrawMode drawMode);
// Told around the redraw of what a scroll uncovered: verb 0 before, 1 after.
using vlScrollRedrawProc = void (*)(vlDoc*, int32_t h, int32_t v, int16_t verb);
using vlPageDecorProc = void (*)(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, int32_t verb);
using vlOffscreenProc = void (*)(vlDoc*, vlDevice* offscreen, int32_t verb, const vlRect* area,
                                 const vlPoint* offset, intptr_t value);
using vlTextNotifyProc = void (*)(vlDoc*, int32_t verb, int32_t a, int32_t b);
using vlUndoNotifyProc = void (*)(vlDoc*, intptr_t verb, intptr_t a, intptr_t b);
using vlParBoundsProc = int32_t (*)(vlDoc*, vlSelectPair* pair);
// Called per page area: (document, page number, page rectangle, scale, offset,
// verb, state); verb 0 before a page is drawn on, 1 after, 2 erase the
// rectangle, 3 the page is entered.
using vlPageAreaProc = void (*)(vlDoc*, int32_t page, const vlRect* area, const vlScaleRecord* scale,
                                const vlPoint* offset, int16_t verb, intptr_t state);
// May replace a typed straight quote: in/out bytes (up to 3) and length.
using vlSmartQuoteProc = void (*)(vlDoc*, int32_t offset, uint32_t charClass, uint8_t* bytes, int16_t* length);
using vlPageBreakProc = void (*)(vlDoc*, vlTextBlock*, vlLineChange* change, int32_t firstChanged, int32_t lastChanged,
                                 int16_t buildMode);
using vlTextShiftProc = void (*)(vlDoc*, int32_t offset, int32_t delta);
using vlMouseNotifyProc = void (*)(vlDoc*, int16_t verb, uint16_t modifiers, int32_t result,
                                   const vlSelectPoint* first, const vlSelectPoint* second);
using vlDeviceStateProc = void (*)(vlDoc*, int16_t verb, vlDevice* device, const vlColor* color);
using vlPageInsetProc = void (*)(vlDoc*, int32_t page, vlRect* insets);
// The character's class bits with the line-break rules of its script added.
using vlBreakRulesProc = uint32_t (*)(vlDoc*, const uint8_t* ch, int32_t bytesPerChar, const vlStyleInfo*,
                                      const vlFontInfo*, uint32_t cls);
using vlCharTypeProc = uint16_t (*)(vlDoc*, const uint8_t* chars, int32_t count, int32_t unused, const vlFontInfo*);
using vlTypeAheadProc = int32_t (*)(vlDoc*, const uint8_t* bytes, int32_t length);
using vlSubrefDrawnProc = void (*)(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t);
using vlOffscreenNotifyProc = void (*)(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);

using vlStyleInitProc = void (*)(vlDoc*, vlStyleInfo*, vlFontInfo*);
using vlStyleSelectProc = void (*)(vlDoc*, vlStyleInfo*, vlFontInfo*, vlStyleInfo* out, int32_t sheetId,
                                   int16_t alsoOffscreen);
// Positions (length + 1 entries) and kinds (one per character, may be null)
// of a run of text; returns the total or the last position.
using vlMeasureProc = int32_t (*)(vlDoc*, vlStyleWalk*, const uint8_t* text, int32_t length, int32_t extra,
                                  int32_t* positions, int16_t* kinds, int16_t mode, int32_t docOffset,
                                  int16_t scaleMode, int16_t direction);
using vlStyleSpareProc = int32_t (*)(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
// Class bits of the character at position (within start..end of text, whose
// first byte lies at document offset `offset`, -1 = unknown), AND mask.
using vlCharClassProc = uint32_t (*)(vlDoc*, vlStyleWalk*, const uint8_t* text, int32_t offset, int32_t start,
                                     int32_t end, int32_t position, uint32_t mask);
using vlDrawTextProc = void (*)(vlDoc*, vlStyleWalk*, const uint8_t* text, int32_t start, int32_t length, vlDrawState*,
                                int32_t extra, vlDrawMode mode);
using vlStyleCreatedProc = void (*)(vlDoc* source, vlDoc* doc, int16_t verb, vlMemRef list, vlStyleInfo*);
using vlStyleDeletedProc = void (*)(vlDoc*, vlGlobals*, int16_t verb, vlMemRef list, vlStyleInfo*);
using vlStyleReplacedProc = void (*)(vlDoc*, vlStyleInfo* old, vlStyleInfo* changed, vlStyleInfo* mask);
using vlStyleSaveProc = void (*)(vlDoc*, vlStyleInfo* copy);
// Text of a style copied (10) or deleted (11): (document, verb, style
// record, run start, range start, bytes or 0, count ...).
using vlStyleTextProc = void (*)(vlDoc*, intptr_t verb, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                 intptr_t);
using vlStyleTextDeleteProc = void (*)(vlDoc*, intptr_t verb, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
// Text of a style disposed (14): the style, the range of its text, the bytes
// (or null) and three values of the caller.  Its own type, so that no caller
// can hand it the arguments of another text hook.
using vlStyleTextDisposeProc = void (*)(vlDoc*, vlStyleInfo* style, const vlSelectPair* range, const uint8_t* text,
                                        intptr_t, intptr_t, intptr_t);
using vlInsertStyleProc = int32_t (*)(vlDoc*, vlStyleInfo*, int32_t offset);
using vlSelectNotifyProc = int32_t (*)(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                       intptr_t, intptr_t);
using vlToUnicodeProc = int32_t (*)(const uint8_t* source, uint16_t* target, const vlFontInfo*, int32_t count);
using vlFromUnicodeProc = int32_t (*)(const uint16_t* source, uint8_t* target, const vlFontInfo*, int32_t count);

using vlLineBuildProc = void (*)(vlDoc*, vlLineBuildState*);
using vlParBorderProc = void (*)(vlDoc*, vlStyleWalk*, intptr_t, intptr_t, vlLineRecord* line, vlParInfo*, intptr_t,
                                 intptr_t, intptr_t, int32_t offset, intptr_t, int16_t verb);
// Where the text after a tab starts; tabIndex gets the stop used.
using vlTabMeasureProc = int32_t (*)(vlDoc*, vlStyleWalk*, int32_t pen, int32_t tabOffset, int32_t linePosition,
                                     int32_t rightLimit, const uint8_t* text, int32_t count, const int32_t* positions,
                                     uint16_t* tabIndex);
using vlTabFillProc = void (*)(vlDoc*, vlStyleWalk*, const vlTabStop* tab, const vlRect* area);
using vlParCreatedProc = void (*)(vlDoc* source, vlDoc* doc, int16_t verb, vlMemRef list, vlParInfo*);
using vlParDeletedProc = void (*)(vlDoc*, int16_t verb, vlMemRef list, vlParInfo*);
using vlParReplacedProc = void (*)(vlDoc*, vlParInfo* old, vlParInfo* changed);

// The globals' document notification: (globals, 0) once the default hooks are
// installed, (document reference, 1) when a document is made, (document
// reference, 2) when it is about to be disposed.
using vlDocHookProc = void (*)(void* globalsOrDoc, uint16_t verb);

// --- Typed slot access -----------------------------------------------------------
//
// vlHookSlot<slot>::Proc is the signature of a slot.  Hooks are stored
// untyped (records are copied whole), so these are the only places that
// convert: a procedure of the wrong signature does not compile.
//
//   vlSetHook<vlGhFontInit>(globals, proc);       // globals or document
//   vlSetHook<vlShInit>(style, proc);             // style or paragraph record
//   vlGetHook<slot>(holder)                       // typed, null when empty
//   vlCallHook<vlGhParBounds>(doc, &pair);        // general: doc passed first
//   vlCallHook<vlShInit>(style, doc, style, font) // record: every argument

template <auto Slot>
struct vlHookSlot;

#define VL_HOOK_SLOT(slot, proc) \
    template <>                  \
    struct vlHookSlot<slot> {    \
        using Proc = proc;       \
    }

VL_HOOK_SLOT(vlGhLineState, vlLineStateProc);
VL_HOOK_SLOT(vlGhLineAdjust, vlLineAdjustProc);
VL_HOOK_SLOT(vlGhLinePlace, vlLineFitProc);
VL_HOOK_SLOT(vlGhSegmentLimit, vlSegmentLimitProc);
VL_HOOK_SLOT(vlGhRunMeasure, vlBreakFindProc);
VL_HOOK_SLOT(vlGhSelectArea, vlSelectionAreaProc);
VL_HOOK_SLOT(vlGhHighlight, vlHighlightProc);
VL_HOOK_SLOT(vlGhLoadBlock, vlLoadBlockProc);
VL_HOOK_SLOT(vlGhSplitBlock, vlSplitBlockProc);
VL_HOOK_SLOT(vlGhCaret, vlCaretProc);
VL_HOOK_SLOT(vlGhRedrawVerb, vlRedrawVerbProc);
VL_HOOK_SLOT(vlGhPointToOffset, vlPointToOffsetProc);
VL_HOOK_SLOT(vlGhFontInit, vlFontInitProc);
VL_HOOK_SLOT(vlGhSpecialMarks, vlMarksProc);
VL_HOOK_SLOT(vlGhAutoScroll, vlAutoScrollProc);
VL_HOOK_SLOT(vlGhScrollNotify, vlScrollNotifyProc);
VL_HOOK_SLOT(vlGhScrollNotify2, vlScrollRedrawProc);
VL_HOOK_SLOT(vlGhPageBackground, vlPageDecorProc);
VL_HOOK_SLOT(vlGhOffscreen, vlOffscreenProc);
VL_HOOK_SLOT(vlGhTextNotify, vlTextNotifyProc);
VL_HOOK_SLOT(vlGhUndoNotify, vlUndoNotifyProc);
VL_HOOK_SLOT(vlGhParBounds, vlParBoundsProc);
VL_HOOK_SLOT(vlGhErase, vlPageAreaProc);
VL_HOOK_SLOT(vlGhSmartQuotes, vlSmartQuoteProc);
VL_HOOK_SLOT(vlGhPageBreak, vlPageBreakProc);
VL_HOOK_SLOT(vlGhTextShift, vlTextShiftProc);
VL_HOOK_SLOT(vlGhMouseNotify, vlMouseNotifyProc);
VL_HOOK_SLOT(vlGhDeviceState, vlDeviceStateProc);
VL_HOOK_SLOT(vlGhPageInset, vlPageInsetProc);
VL_HOOK_SLOT(vlGhBreakRules, vlBreakRulesProc);
VL_HOOK_SLOT(vlGhCharType, vlCharTypeProc);
VL_HOOK_SLOT(vlGhTypeAhead, vlTypeAheadProc);
VL_HOOK_SLOT(vlGhSubrefDrawn, vlSubrefDrawnProc);
VL_HOOK_SLOT(vlGhOffscreenNotify, vlOffscreenNotifyProc);

VL_HOOK_SLOT(vlShInit, vlStyleInitProc);
VL_HOOK_SLOT(vlShSelect, vlStyleSelectProc);
VL_HOOK_SLOT(vlShMeasure, vlMeasureProc);
VL_HOOK_SLOT(vlShSpare3, vlStyleSpareProc);
VL_HOOK_SLOT(vlShCharClass, vlCharClassProc);
VL_HOOK_SLOT(vlShDraw, vlDrawTextProc);
VL_HOOK_SLOT(vlShCreated, vlStyleCreatedProc);
VL_HOOK_SLOT(vlShDeleted, vlStyleDeletedProc);
VL_HOOK_SLOT(vlShReplaced, vlStyleReplacedProc);
VL_HOOK_SLOT(vlShSave, vlStyleSaveProc);
VL_HOOK_SLOT(vlShTextCopy, vlStyleTextProc);
VL_HOOK_SLOT(vlShTextDelete, vlStyleTextDeleteProc);
VL_HOOK_SLOT(vlShInsertStyle, vlInsertStyleProc);
VL_HOOK_SLOT(vlShSelectNotify, vlSelectNotifyProc);
VL_HOOK_SLOT(vlShTextDispose, vlStyleTextDisposeProc);
VL_HOOK_SLOT(vlShToUnicode, vlToUnicodeProc);
VL_HOOK_SLOT(vlShFromUnicode, vlFromUnicodeProc);

VL_HOOK_SLOT(vlPhLineBuild, vlLineBuildProc);
VL_HOOK_SLOT(vlPhBorders, vlParBorderProc);
VL_HOOK_SLOT(vlPhTabMeasure, vlTabMeasureProc);
VL_HOOK_SLOT(vlPhTabFill, vlTabFillProc);
VL_HOOK_SLOT(vlPhCreated, vlParCreatedProc);
VL_HOOK_SLOT(vlPhDeleted, vlParDeletedProc);
VL_HOOK_SLOT(vlPhReplaced, vlParReplacedProc);

#undef VL_HOOK_SLOT

template <auto Slot>
using vlHookProc = typename vlHookSlot<Slot>::Proc;

// How many slots a table of the slot kind has.
template <typename SlotKind>
inline constexpr int vlHookTableSize = 0;
template <>
inline constexpr int vlHookTableSize<vlGeneralHook> = vlGeneralHookCount;
template <>
inline constexpr int vlHookTableSize<vlStyleHook> = vlStyleHookCount;
template <>
inline constexpr int vlHookTableSize<vlParHook> = vlParHookCount;

namespace vlHookDetail {
template <typename SlotKind, int... I>
constexpr bool allTyped(std::integer_sequence<int, I...>) {
    return (requires { typename vlHookSlot<static_cast<SlotKind>(I)>::Proc; } && ...);
}
}  // namespace vlHookDetail
static_assert(vlHookDetail::allTyped<vlGeneralHook>(std::make_integer_sequence<int, vlGeneralHookCount>{}));
static_assert(vlHookDetail::allTyped<vlStyleHook>(std::make_integer_sequence<int, vlStyleHookCount>{}));
static_assert(vlHookDetail::allTyped<vlParHook>(std::make_integer_sequence<int, vlParHookCount>{}));

// A holder of slot kinds: the globals and documents hold general hooks,
// style records style hooks, paragraph records paragraph hooks.
template <typename Holder, auto Slot>
concept vlHolds = std::extent_v<decltype(std::remove_cv_t<Holder>::hooks)>
== static_cast<std::size_t>(vlHookTableSize<decltype(Slot)>);

template <auto Slot, typename Holder>
requires vlHolds<Holder, Slot>
inline void vlSetHook(Holder* holder, vlHookProc<Slot> proc) {
    holder->hooks[Slot] = reinterpret_cast<vlProc>(proc);
}

template <auto Slot, typename Holder>
requires vlHolds<Holder, Slot>
inline vlHookProc<Slot> vlGetHook(const Holder* holder) {
    return reinterpret_cast<vlHookProc<Slot>>(holder->hooks[Slot]);
}

// Calls a style or paragraph hook of the record with every argument.
template <auto Slot, typename Holder, typename... Args>
requires(!std::is_same_v<decltype(Slot), vlGeneralHook> &&
         vlHolds<Holder, Slot>) inline auto vlCallHook(const Holder* holder, Args&&... args) {
    return vlGetHook<Slot>(holder)(std::forward<Args>(args)...);
}

// --- Stored-format handlers ------------------------------------------------------

using vlRecordProc = int32_t (*)(vlDoc*, int16_t key, void* data, int32_t* inOut, int32_t unused, int32_t* state);

struct vlFileHandler {
    int16_t key;
    uint16_t kind;          // bit 0: records of the key may be written
    vlRecordProc readProc;
    vlRecordProc writeProc;
    vlIoProc readBytes;
    vlIoProc writeBytes;
};

// --- The globals -------------------------------------------------------------------

// A short display string: a length byte and up to three bytes.
struct vlSpecialChar {
    uint8_t length;
    uint8_t bytes[3];
};

enum vlSpecialSlot : int {
    vlSpHyphen = 0,
    vlSpDecimalPoint,
    vlSpParMark,
    vlSpLineBreakMark,
    vlSpTabMark,
    vlSpEndMark,
    vlSpMark7,
    vlSpContainerMark,
    vlSpSpaceMark,
    vlSpStraightSingle,
    vlSpStraightDouble,
    vlSpLeftSingle,
    vlSpRightSingle,
    vlSpLeftDouble,
    vlSpRightDouble,
    vlSpMark15,
    vlSpMark16,
    vlSpecialCount
};

// The key and character codes, in stored order.
struct vlKeyCodes {
    uint16_t parEnd;          // 13
    uint16_t lineBreak;       // 10
    uint16_t tab;             // 9
    uint16_t softHyphen;      // 31
    uint16_t backspace;       // 8
    uint16_t pageBreak;       // 12
    uint16_t containerBreak;  // 14
    uint16_t left;            // 28
    uint16_t right;           // 29
    uint16_t up;              // 30
    uint16_t down;            // 31
    uint16_t forwardDelete;   // 127
    uint16_t escape;          // 27
    uint16_t noOpChar;        // bytes starting with it are not stored when typed; 0 = none
};

// One character-location cache slot (filled by the character-location
// code): the positions and types of one block, known by the document's
// memory ID, the block's begin, end and line list.
struct vlCharLocSlot {
    vlMemRef positions;  // int32 entries, extend 16
    vlMemRef kinds;      // int16 entries
    int32_t block;       // begin of the block measured; -1 = empty
    int32_t docId;
    int32_t ownerEnd;    // the block's end, kept in step by edits
    int32_t useCount;    // outstanding uses; a slot in use is never taken
    vlMemRef lines;      // the block's line list
};

struct vlGlobals {
    vlMemGlobals* mem;
    // limits
    int32_t offscreenBudget;     // 48000 bytes of one offscreen bitmap
    int32_t blockSize;           // 4096: largest block normalisation leaves unsplit
    int32_t minLineWidth;        // 16
    int32_t defaultTabInterval;  // 24, copied into the default paragraph
    vlKeyCodes codes;
    vlSpecialChar specials[vlSpecialCount];
    vlFontInfo defaultFont;
    vlStyleInfo defaultStyle;    // its hooks are the default style hooks
    vlParInfo defaultPar;        // its hooks are the default paragraph hooks
    vlColor background;          // white
    vlColor referenceWhite;      // what vlIsDefaultColor compares with
    vlSpecialChar bullet;
    vlProc hooks[vlGeneralHookCount];
    vlMemRef handlers;           // standard stored-format handlers, key-sorted
    // platform part (filled by the display layer's start-up)
    vlShape scratchShape;
    vlDevice* currentDevice;     // the device the drawing hooks draw on
    vlDevice sharedDevice;       // offscreen device, shared by default documents
    int32_t offscreenState;      // 1 while offscreen drawing runs
    int32_t offscreenDepth;      // nesting of offscreen begin and end
    vlRect offscreenRect;        // the band being drawn
    vlRect offscreenFull;        // the whole rectangle asked for
    bool offscreenOutside;       // the bands lie outside the visible bounds: drawn for the hooks, never shown
    vlHandle offscreenBitmap;
    vlHandle offscreenContext;   // the memory context of the band
    vlDoc* offscreenDoc;         // the document the band is copied to
    vlHandle offscreenSavedContext;  // the offscreen device's own context, given back at the end
    int32_t offscreenSavedUses;
    int32_t platformKind;        // 1 measures extents, 2 width tables
    uint32_t systemVersion;
    vlHandle displayContext;
    int32_t bulletSize;          // five points in display pixels
    vlMemRef fontCache;          // vlFontCacheRec records
    vlMemRef scratchWidths;      // int32 records
    vlHandle defaultAscentFont;
    uint8_t defaultChar;         // stands in where a translation table maps to 0
    uint32_t gridBorder;         // default grid-border word of new tables; 0 at start-up
    vlCharLocSlot charLocs[3];
    vlDocHookProc docHook;
    vlMemRef platformList;
    const vlDisplayServices* display;
};

// The program's one engine globals.
extern vlGlobals vlMainGlobals;

// --- Start-up and shut-down ----------------------------------------------------------

// Clears the globals, installs the default hooks and the engine's purge hook,
// runs the display layer's start-up and makes the character-location caches.
// Raises the start-up's error to the caller's frame.  Once, after
// vlMemoryStartup.
void vlStartup(vlGlobals* globals, vlMemGlobals* mem);
// Runs the display layer's shut-down.  Documents are not disposed here.
void vlShutdown(vlGlobals* globals);
void vlInstallDefaultHooks(vlGlobals* globals);

// The engine's purge hook: frees off-screen text of documents whose text can
// be reloaded from their file.
int64_t vlDefaultPurgeProc(vlMemGlobals* mem, vlMemRef keep, int64_t bytesNeeded);

// --- Handler lists ---------------------------------------------------------------------

void vlBuildStandardHandlers(vlGlobals* globals);
void vlInitFileHandler(vlFileHandler* handler, int16_t key);
// The handler of key in a key-sorted list, left in use (the caller ends that
// use), or null with the list released.  position (may be null) gets the key's
// position or where it would be inserted.
vlFileHandler* vlFindFileHandler(vlMemRef list, int16_t key, uint16_t* position);
// A copy of the standard list, or of the standard handlers of the given keys
// in their order (keys without one are left out).
vlMemRef vlMakeHandlerList(vlGlobals* globals, const int16_t* keys, uint16_t count);

// --- Do-nothing defaults --------------------------------------------------------------

void vlDefaultLineStateProc(vlDoc*, vlLineBuildState*, int16_t verb);
int32_t vlDefaultSegmentLimitProc(vlDoc*, vlLineBuildState*, const uint8_t* text, vlLineRecord* record,
                                  int32_t start, int32_t count);
void vlDefaultScrollNotifyProc(vlDoc*, int32_t h, int32_t v, vlDrawMode drawMode);
void vlDefaultScrollRedrawProc(vlDoc*, int32_t h, int32_t v, int16_t verb);
void vlDefaultOffscreenProc(vlDoc*, vlDevice* offscreen, int32_t verb, const vlRect* area, const vlPoint* offset,
                            intptr_t value);
void vlDefaultTextNotifyProc(vlDoc*, int32_t verb, int32_t a, int32_t b);
void vlDefaultUndoNotifyProc(vlDoc*, intptr_t verb, intptr_t a, intptr_t b);
void vlDefaultTextShiftProc(vlDoc*, int32_t offset, int32_t delta);
void vlDefaultMouseNotifyProc(vlDoc*, int16_t verb, uint16_t modifiers, int32_t result, const vlSelectPoint* first,
                              const vlSelectPoint* second);
void vlDefaultPageInsetProc(vlDoc*, int32_t page, vlRect* insets);
void vlDefaultOffscreenNotifyProc(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
int32_t vlDefaultStyleSpare3Proc(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
void vlDefaultStyleCreatedProc(vlDoc* source, vlDoc* doc, int16_t verb, vlMemRef list, vlStyleInfo*);
void vlDefaultStyleDeletedProc(vlDoc*, vlGlobals*, int16_t verb, vlMemRef list, vlStyleInfo*);
void vlDefaultStyleSaveProc(vlDoc*, vlStyleInfo* copy);
int32_t vlDefaultSelectNotifyProc(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                  intptr_t);
void vlDefaultDocNotifyProc(void* globalsOrDoc, uint16_t verb);
