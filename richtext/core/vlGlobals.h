// The engine globals, start-up and shut-down, the default hook table and the
// stored-format handler lists.
//
// Hooks are procedure slots: the globals hold the default general hooks, and
// the default style and paragraph records hold the default style and
// paragraph hooks.  Every new document, style record and paragraph record
// copies them, and the engine always calls the copy it holds, so a change to
// the globals' table affects only what is made afterwards.  A slot holds a
// vlProc; call it through the signature of its slot (vlCallHook).
#pragma once

#include <cstdint>

#include "richtext/core/vlDisplayRecords.h"
#include "richtext/core/vlFormatRecords.h"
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

// Signatures of the slots the engine calls so far.  The document record comes
// first unless said otherwise.
using vlLineStateProc = void (*)(vlDoc*, vlLineBuildState*, int16_t verb);
using vlSegmentLimitProc = int32_t (*)(vlDoc*, vlLineBuildState*, const uint8_t* text, vlLineRecord* record,
                                       int32_t start, int32_t count);
using vlLoadBlockProc = void (*)(vlDoc*, vlTextBlock*);
using vlSplitBlockProc = int32_t (*)(vlDoc*, vlTextBlock*);
using vlCaretProc = void (*)(vlDoc*, vlSelectPoint* point, int16_t verb);
// Hit testing: the selection point at a document point.
using vlPointToOffsetProc = void (*)(vlDoc*, const vlPoint* point, int16_t flags, vlSelectPoint* out);
using vlFontInitProc = void (*)(vlDoc*, vlFontInfo*);
using vlScrollNotifyProc = void (*)(vlDoc*, int32_t h, int32_t v, int16_t drawMode);
using vlOffscreenProc = void (*)(vlDoc*, vlDevice* offscreen, int32_t verb, const vlRect* area,
                                 const vlPoint* offset, intptr_t value);
using vlTextNotifyProc = void (*)(vlDoc*, int32_t verb, int32_t a, int32_t b);
using vlUndoNotifyProc = void (*)(vlDoc*, intptr_t verb, intptr_t a, intptr_t b);
using vlParBoundsProc = int32_t (*)(vlDoc*, vlSelectPair* pair);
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
using vlStyleCreatedProc = void (*)(vlDoc* source, vlDoc* doc, int16_t verb, vlMemRef list, vlStyleInfo*);
using vlStyleDeletedProc = void (*)(vlDoc*, vlGlobals*, int16_t verb, vlMemRef list, vlStyleInfo*);
using vlStyleReplacedProc = void (*)(vlDoc*, vlStyleInfo* old, vlStyleInfo* changed, vlStyleInfo* mask);
using vlStyleSaveProc = void (*)(vlDoc*, vlStyleInfo* copy);
// Text of a style copied (10), deleted (11) or disposed (14): (document,
// verb, begin offset, end offset, style record, bytes or 0, count or 0 ...).
using vlStyleTextProc = void (*)(vlDoc*, intptr_t verb, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                 intptr_t);
using vlStyleTextDeleteProc = void (*)(vlDoc*, intptr_t verb, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
using vlInsertStyleProc = int32_t (*)(vlDoc*, vlStyleInfo*, int32_t offset);
using vlSelectNotifyProc = int32_t (*)(vlDoc*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                       intptr_t, intptr_t);
using vlToUnicodeProc = int32_t (*)(const uint8_t* source, uint16_t* target, const vlFontInfo*, int32_t count);
using vlFromUnicodeProc = int32_t (*)(const uint16_t* source, uint8_t* target, const vlFontInfo*, int32_t count);

using vlParCreatedProc = void (*)(vlDoc* source, vlDoc* doc, int16_t verb, vlMemRef list, vlParInfo*);
using vlParDeletedProc = void (*)(vlDoc*, int16_t verb, vlMemRef list, vlParInfo*);
using vlParReplacedProc = void (*)(vlDoc*, vlParInfo* old, vlParInfo* changed);

// The globals' document notification: (globals, 0) once the default hooks are
// installed, (document reference, 1) when a document is made, (document
// reference, 2) when it is about to be disposed.
using vlDocHookProc = void (*)(void* globalsOrDoc, uint16_t verb);

template <typename Proc>
inline Proc vlHookAs(vlProc p) {
    return reinterpret_cast<Proc>(p);
}
template <typename Proc>
inline vlProc vlToHook(Proc p) {
    return reinterpret_cast<vlProc>(p);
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
struct vlCharLocCache {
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
    int32_t offscreenState;
    int32_t platformKind;        // 1 measures extents, 2 width tables
    uint32_t systemVersion;
    vlHandle displayContext;
    int32_t bulletSize;          // five points in display pixels
    vlMemRef fontCache;          // vlFontCacheRec records
    vlMemRef scratchWidths;      // int32 records
    vlHandle defaultAscentFont;
    uint8_t defaultChar;         // stands in where a translation table maps to 0
    uint32_t gridBorder;         // default grid-border word of new tables; 0 at start-up
    vlCharLocCache charLocs[3];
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
int64_t vlEnginePurgeHook(vlMemGlobals* mem, vlMemRef keep, int64_t bytesNeeded);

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
void vlDefaultScrollNotifyProc(vlDoc*, int32_t h, int32_t v, int16_t drawMode);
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
