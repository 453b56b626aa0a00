// Embedded objects: shapes, bitmaps, recorded line drawings, pictures,
// metafiles, short text boxes and caller data placed in a document's text.
//
// An object takes two characters, "[" then "]", inserted as data.  Both
// carry a style record of their own (class 0x2004 or 0x200a with 0x800, one
// unit of two bytes) whose style hooks consult the object's record to
// measure, draw, select, copy and discard it.  A procedure attached to the
// object (vlDefaultEmbedProc unless the caller gives one) answers the
// engine's requests by verb.
//
// Ownership.  The record lives in a memory reference under a memory ID of
// its own, so that it outlives the document it was made in while another
// document's style still uses it; its use count is the number of style
// records (and holders) using it, and whoever ends the last use disposes it.
// Data that duplicates share (pictures, fills, texts of types 28 and 29) is
// owned by a use count of its own, so that it is freed once, by the last
// record that holds it.  Data of types 10, 21-26 and 33 stays the caller's.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"
#include "richtext/core/vlStoredFormat.h"

struct vlDrawState;

enum vlEmbedFlag : uint32_t {
    vlEmbedTypeMask = 0xFFFF,
    vlEmbedTextLike = 0x10000,         // placed over the full height of its line
    vlEmbedTrailingBlanks = 0x20000,   // a measured text gets its trailing blanks' width
    vlEmbedHeld = 0x40000,             // the creator holds a use
    vlEmbedDuplicateOnCopy = 0x80000,  // copying the style into another document duplicates it
    vlEmbedPairClass = 0x100000,       // a text-like object still classed as a pair
    vlEmbedAscentCovers = 0x400000,    // the style's ascent is at least the height
    vlEmbedCentred = 0x800000,
    vlEmbedDisposeNotify = 0x2000000,  // text-dispose notifications go to the procedure
    vlEmbedTextClass = 0x4000000,      // a text-like object gets class 0x200a
    vlEmbedShared = 0x10000000,        // an equal object of the document is reused
    vlEmbedOnDescent = 0x20000000,     // aligned to the line's descent
    vlEmbedClipped = 0x40000000,       // drawing clipped to the object's rectangle
};

// Verbs of an object procedure.
enum vlEmbedVerb : int16_t {
    vlEmbedDrawVerb = 1,        // argument: the target rectangle
    vlEmbedMeasured = 2,        // argument: the measured width
    vlEmbedInitialise = 3,      // argument: the style
    vlEmbedTextLength = 4,      // argument: the text; argument 2: its capacity
    vlEmbedTextDisposed = 6,
    vlEmbedTextDisposedAll = 7,  // the document is being disposed or cleared
    vlEmbedMouseDown = 8,       // argument: the document point, argument 2: the pair's offset
    vlEmbedMouseMoved = 9,
    vlEmbedMouseUp = 10,
    vlEmbedDoubleClick = 11,
    vlEmbedDispose = 12,
    vlEmbedDuplicate = 13,      // argument 2: the copy kind
    vlEmbedComplete = 19,
    vlEmbedExportReference = 33,  // argument: the vlEmbedImageRef to complete
};

// What an export writes as an image for an object: for a type-33 object
// its record's texts (the source at byte 0, 128 bytes, and the alternative
// text at 128, 64 bytes, each zero-terminated) and size; for others the
// object's size.  The object's procedure may complete it (verb 33).
struct vlEmbedImageRef {
    char source[128];
    char alt[64];
    int32_t width;
    int32_t height;
    int16_t type;
};

// (document, object, type, verb, user value, argument, argument 2).
using vlEmbedProc = int32_t (*)(vlDoc*, vlMemRef object, int16_t type, int16_t verb, int32_t userValue, intptr_t arg,
                                intptr_t arg2);

inline constexpr int vlEmbedInlineBytes = 44;
inline constexpr int16_t vlEmbedMarker = 5;

// The object record.
struct vlEmbedRef {
    int16_t marker;            // 5
    uint32_t kind;             // type in the low 16 bits, vlEmbedFlag above
    int32_t width;
    int32_t minWidth;
    int32_t height;
    int32_t descent;           // below the baseline
    int32_t reserved24;
    int32_t extra;             // per type: pen width and corner, data length, capacity ...
    int32_t emptyMinWidth;     // of an empty text object
    int32_t reserved36;
    int16_t insetTop;
    int16_t insetBottom;
    int16_t insetLeft;
    int16_t insetRight;
    void* data;                // a memory reference, or a metafile's handle
    vlMemRef linked;           // the default procedure works on it when set
    vlMemRef secondData;       // duplicated and disposed with the object; a metafile object
                               // keeps there the stored bytes no metafile could be made of
    uint8_t inlineArea[vlEmbedInlineBytes];
    int32_t borderWord;
    int32_t borderColor;
    int32_t color;             // Windows colour; the background and the border's shade base
    vlStyleInfo* style;        // set only while a hook calls the procedure
    int32_t appValue;
    int32_t reserved124;
    int32_t userValue;         // the style's, while a hook calls the procedure
    int32_t reserved132;
    int32_t useCount;
    // Kept with the object rather than the style: a procedure does not fit
    // the style's 32-bit words.
    vlEmbedProc proc;
    // Uses of data shared between duplicates (one int32 record), or null
    // when the record holds its data alone.
    vlMemRef dataUses;
};

// What a picture keeps in the inline area: the frame; a metafile adds its
// scales (16.16), mapping mode and extents.
struct vlEmbedPicture {
    vlRect frame;
    int32_t hScale;
    int32_t vScale;
    int16_t mapMode;
    int16_t xExt;
    int16_t yExt;
};
static_assert(sizeof(vlEmbedPicture) <= vlEmbedInlineBytes);

// The data of a metafile object (type 9) at creation.  The scales are in
// tenths (10 = 100 %).
struct vlMetafileDesc {
    vlHandle metafile;  // a qwdraw::MetafileHandle id
    int16_t mapMode;    // 0 = text mode
    int16_t xExt;
    int16_t yExt;
    int16_t hScale;
    int16_t vScale;
    vlRect frame;
};

// The bitmap record of type 5: a 46-byte header, then the rows.  Header
// fields (16-bit, little-endian): width at 28, height at 30, planes at 32,
// row bytes at 34, bits per pixel at 36.
inline constexpr int32_t vlBitmapHeaderBytes = 46;
struct vlBitmapHeader {
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    int32_t bitsPerPixel;
};
// The header's fields; false when the record is too short for its rows.
[[nodiscard]] bool vlReadBitmapHeader(const uint8_t* record, int32_t size, vlBitmapHeader* out);
// A record of the size and depth with zero rows (row bytes padded to 16 bits).
vlMemRef vlNewBitmapRecord(vlMemGlobals* mem, int32_t width, int32_t height, int32_t bitsPerPixel);

// Whether the record is held by its creator.
enum class vlEmbedHold : int16_t { none = 0, held = 1 };

// --- Making, inserting, disposing -----------------------------------------------------------

// A new object (see the type table in vlEmbed.cpp for what data each type
// takes).  Raises the engine's error to the caller's frame.
vlMemRef vlNewEmbedRef(vlMemGlobals* mem, int16_t type, const void* data, int32_t extra, uint32_t flags,
                       int32_t descent, int32_t appValue, vlEmbedHold held);
// Takes the data by type and sets the size and descent.
void vlInitEmbedRef(vlMemRef object, const void* data, int32_t descent);
// Inserts the object at the selection (a range is deleted first); the
// object's use passes to its style.  Returns vlInsertText's result.
int32_t vlInsertEmbedRef(vlDocRef doc, vlMemRef object, int32_t offset, int32_t value, vlEmbedProc proc,
                         int32_t userValue, vlDrawMode drawMode);
// The dispose verb, then the record is freed.
void vlDisposeEmbedRef(vlDoc* doc, vlMemRef object);
// Ends one use of the object; the last disposes it.
void vlReleaseEmbedRef(vlDoc* doc, vlMemRef object);
int32_t vlDefaultEmbedProc(vlDoc* doc, vlMemRef object, int16_t type, int16_t verb, int32_t userValue, intptr_t arg,
                           intptr_t arg2);
// Builds the style record of an object from the insertion style; returns
// the object's type.
int16_t vlSetupEmbedStyle(vlDoc* doc, int32_t offset, vlMemRef object, int32_t value, vlEmbedProc proc,
                          int32_t userValue, vlStyleInfo* style, vlStyleInfo* styleMask, vlFontInfo* font,
                          vlFontInfo* fontMask, bool insertion);
// The object of a style of the document whose object equals the new one
// (style, the new object's style, becomes a copy of that style), or null.
vlMemRef vlFindSharedEmbedStyle(vlDoc* doc, vlMemRef object, vlStyleInfo* style);
// Installs the object's style hooks and fields in a style record.
void vlInstallEmbedHooks(vlGlobals* g, vlStyleInfo* style, const vlEmbedRef* object, int32_t value);
// The object of the style record, or null for an ordinary style.
vlMemRef vlEmbedOfStyle(const vlStyleInfo* style);
// The index of the document's first style record that names the object, or -1.
int32_t vlStyleNamingObject(vlDoc* doc, vlMemRef object);

// --- Data ------------------------------------------------------------------------------------

bool vlEmbedTextIsEmpty(const vlEmbedRef* object);
// Types whose data stays the caller's (10, 21-26, 33): never freed, copied
// or stored by the object.
bool vlEmbedCallerKeepsData(int16_t type);
// Gives a text object (types 11, 13, 28, 29) its text.
void vlSetEmbedText(vlMemRef object, const char* text, int32_t length);
void vlDisposeEmbedData(vlEmbedRef* object);
void vlDuplicateEmbedData(vlEmbedRef* object);
bool vlEqualEmbedData(const vlEmbedRef* a, const vlEmbedRef* b, int32_t valueA, int32_t valueB);
// A copy of the record with its data duplicated (use count 0).
vlMemRef vlDuplicateEmbedRef(vlMemRef object);

// --- Drawing and hit testing ---------------------------------------------------------------

// The object's rectangle at the text offset of its first character, in
// document coordinates; false when the offset has no laid-out line.
bool vlEmbedObjectRect(vlDoc* doc, int32_t offset, const vlEmbedRef* object, vlRect* out);
int32_t vlEmbedClick(vlDoc* doc, vlMemRef object, int32_t offset);
// The type's drawing of the object into the rectangle, after its
// background; the border last.
void vlDrawEmbedPlaceholder(vlDoc* doc, const vlEmbedRef* object, const vlRect* target);
void vlDrawEmbedBorder(vlDoc* doc, const vlEmbedRef* object, const vlRect* target);
// Plays a metafile object into the target; false when the metafile is damaged.
[[nodiscard]] bool vlPlayEmbedMetafile(vlDoc* doc, const vlEmbedRef* object, const vlRect* target);
// The blits of a bitmap record (vlDrawBitmapBits).
void vlDrawBitmapBits(vlDevice* device, const uint8_t* bitmap, int32_t size, const vlRect* source,
                      const vlRect* target, int16_t mode);
int32_t vlTrailingBlankWidth(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t length);

// --- Style hooks --------------------------------------------------------------------------

void vlEmbedStyleInitProc(vlDoc* doc, vlStyleInfo* style, vlFontInfo* font);
int32_t vlEmbedMeasureProc(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t length, int32_t extra,
                           int32_t* positions, int16_t* kinds, int16_t mode, int32_t docOffset, int16_t scaleMode,
                           int16_t direction);
uint32_t vlEmbedCharClassProc(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t offset, int32_t start,
                              int32_t end, int32_t position, uint32_t mask);
void vlEmbedDrawProc(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t start, int32_t length,
                     vlDrawState* state, int32_t extra, vlDrawMode mode);
void vlEmbedStyleNewProc(vlDoc* source, vlDoc* doc, int16_t verb, vlMemRef list, vlStyleInfo* style);
void vlEmbedStyleDeleteProc(vlDoc* doc, vlGlobals* g, int16_t verb, vlMemRef list, vlStyleInfo* style);
int32_t vlEmbedInsertStyleProc(vlDoc* doc, vlStyleInfo* style, int32_t offset);
int32_t vlEmbedPlainInsertStyleProc(vlDoc* doc, vlStyleInfo* style, int32_t offset);
int32_t vlEmbedSelectProc(vlDoc* doc, intptr_t verb, intptr_t current, intptr_t point, intptr_t walk, intptr_t,
                          intptr_t modifiers, intptr_t reference, intptr_t);
void vlEmbedTextDisposeProc(vlDoc* doc, vlStyleInfo* style, const vlSelectPair* range, const uint8_t* text, intptr_t,
                            intptr_t, intptr_t);

// The style word that holds what: the user value, the application value,
// the unique id and the value given at insertion.
inline int32_t& vlEmbedUserValue(vlStyleInfo* s) { return s->objectUserValue; }
inline int32_t& vlEmbedAppValue(vlStyleInfo* s) { return s->objectAppValue; }
inline int32_t& vlEmbedUniqueId(vlStyleInfo* s) { return s->objectUniqueId; }
inline int32_t& vlEmbedInsertValue(vlStyleInfo* s) { return s->objectInsertValue; }

// Style classes of object styles.
inline constexpr uint32_t vlClassObject = 0x2004;
inline constexpr uint32_t vlClassTextObject = 0x200A;
inline constexpr uint32_t vlClassInitialised = 0x100000;

// --- The stored form ----------------------------------------------------------------------------
//
// A document's embedded objects are stored once each, in the order their
// styles first name them and then their floating objects do, under the key
// vlKeyObjects; styles and floating objects name them by position in that
// list (from 1; 0 for none).

// The object's position in the document's stored list; 0 when it has none.
int32_t vlStoredObjectPosition(vlDoc* doc, vlMemRef object);
// Packs the list; returns how many objects it holds.
int32_t vlWriteEmbedObjects(vlDoc* doc, vlPackState* state);
// Reads count objects into the document's list of read objects.
void vlReadEmbedObjects(vlDoc* doc, vlUnpackState* state, int32_t count, vlReadBudget* budget);
// After reading: gives styles and floating objects the objects their stored
// positions name (a position naming none is dropped), and disposes objects
// that nothing took.
void vlRelinkStoredObjects(vlDoc* doc);
// Rescales the object of the style (once per document, however many of its
// styles share it).
void vlScaleEmbedOfStyle(vlDoc* doc, vlStyleInfo* style, int16_t numerator, int16_t denominator);
