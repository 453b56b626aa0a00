// The stored layouts of the document's records, written once for both
// directions: each layout is a template over a field coder that either packs
// the fields (vlFieldPacker) or unpacks them (vlFieldUnpacker), so that what
// the writer stores and what the reader takes back cannot drift apart.
//
// Version conditions only ever hold back fields on reading: the writer always
// writes the newest layout.
#pragma once

#include <cstdint>
#include <cstring>

#include "richtext/core/vlDoc.h"
#include "richtext/core/vlStoredFormat.h"
#include "richtext/core/vlSubref.h"

// Versions that select older layouts.
enum vlStoredVersionMark : int32_t {
    vlV8 = 8,
    vlV10 = 10,
    vlV100 = 0x100,
    vlV101 = 0x101,
    vlV10000 = 0x10000,
    vlV1000B = 0x1000B,
    vlV1000C = 0x1000C,
    vlV1000E = 0x1000E,
    vlV1000F = 0x1000F,
    vlV10010 = 0x10010,
    vlV10011 = 0x10011,
    vlV10013 = 0x10013,
    vlV10017 = 0x10017,
    vlV20003 = 0x20003,
    vlV20004 = 0x20004,
    vlV2000F = 0x2000F,
    vlV20010 = 0x20010,
    vlV20012 = 0x20012,
    vlV20013 = 0x20013,
};

// Bytes of a name buffer stored as one block.
inline constexpr int32_t vlStoredNameBytes = 64;
// Key 19: the key and character codes with the word after them, and the
// special display characters as one block.
inline constexpr int vlCharSettingCodes = 14;
inline constexpr int32_t vlCharSettingSpecialBytes = 68;

// Bits of the document's save-skip word.
enum vlSaveSkip : uint32_t {
    vlSkipText = 0x1,         // keys 1 and 2
    vlSkipStyles = 0x2,       // keys 4, 6 and 8
    vlSkipPars = 0x4,         // keys 5 and 7
    vlSkipDocInfo = 0x8,      // key 15
    vlSkipPages = 0x10,       // keys 10 and 16
    vlSkipNamedStyles = 0x400,
};

// Font flag: the seventh 32-bit field holds a copy of the second.
inline constexpr uint16_t vlFontStoredCopy = 0x100;
// Document flags the stored format reads.
inline constexpr uint32_t vlDocWideNames = 0x4000;       // names hold 16-bit characters
inline constexpr uint32_t vlDocWideText = 0x800000;      // block text is saved as 16-bit characters
inline constexpr uint32_t vlDocKeepVisible = 0x8000000;  // key 9 is not read
// Attribute flags of reading and writing.
inline constexpr uint32_t vlAttrRelayoutBlocks = 0x8000;  // stored blocks are marked for re-layout
// Block flag: rebuild fully (set on every block of a stream without lines).
inline constexpr uint16_t vlBlockStoredRebuild = 0x80;


// Composite values, the same in both directions.
template <class Coder>
struct vlFieldComposites {
    void point(vlPoint& p) {
        self().n32(p.v);
        self().n32(p.h);
    }
    void rect(vlRect& r) {
        self().n32(r.top);
        self().n32(r.left);
        self().n32(r.bottom);
        self().n32(r.right);
    }
    void color(vlColor& c) {
        self().n16(c.red);
        self().n16(c.green);
        self().n16(c.blue);
        self().n16(c.reserved6);
    }

private:
    Coder& self() { return static_cast<Coder&>(*this); }
};

struct vlFieldPacker : vlFieldComposites<vlFieldPacker> {
    static constexpr bool kReading = false;
    vlPackState* s;
    int32_t version = vlStoredVersion;

    bool since(int32_t) const { return true; }
    bool exactly(int32_t) const { return false; }
    bool bytesLeftAbove(int32_t) const { return true; }
    void n16(int16_t& v) { vlPackNumber(s, vlSize16, v); }
    void n16(uint16_t& v) { vlPackNumber(s, vlSize16, v); }
    // An unsigned 16-bit field that the layout stores signed.
    void n16Signed(uint16_t& v) { vlPackNumber(s, vlSize16, static_cast<int16_t>(v)); }
    void n8(uint8_t& v) { vlPackNumber(s, vlSize16, v); }
    void n32(int32_t& v) { vlPackNumber(s, vlSize32, v); }
    void n32(uint32_t& v) { vlPackNumber(s, vlSize32, static_cast<int32_t>(v)); }
    // A 32-bit field packed with size code 1; the digits keep all its bits.
    void n16Full(int32_t& v) { vlPackNumber(s, vlSize16, v); }
    // A 16-bit field packed with size code 2.
    void n32From16(int16_t& v) { vlPackNumber(s, vlSize32, v); }
    // A 32-bit field that a stream of exactly 0x1000B holds as a byte block.
    void n32OrBlock(int32_t& v) { n32(v); }
    // An extra number only old streams hold.
    void drop() {}
    // A link the writer has turned into a stored position first.
    void objectLink(void* position) { vlPackNumber(s, vlSize32, int32_t(reinterpret_cast<intptr_t>(position))); }
    // A fixed buffer: one block of its full length, zeros included.
    void buffer(void* data, int32_t size) { vlPackBytes(s, data, size); }
};

struct vlFieldUnpacker : vlFieldComposites<vlFieldUnpacker> {
    static constexpr bool kReading = true;
    vlUnpackState* s;
    int32_t version;

    bool since(int32_t v) const { return version >= v; }
    bool exactly(int32_t v) const { return version == v; }
    // Whether more than n bytes of the record's values remain.
    bool bytesLeftAbove(int32_t n) const { return s->left > n; }
    void n16(int16_t& v) { v = static_cast<int16_t>(vlUnpackNumber(s)); }
    void n16(uint16_t& v) { v = static_cast<uint16_t>(vlUnpackNumber(s)); }
    void n16Signed(uint16_t& v) { n16(v); }
    void n8(uint8_t& v) { v = static_cast<uint8_t>(vlUnpackNumber(s)); }
    void n32(int32_t& v) { v = vlUnpackNumber(s); }
    void n32(uint32_t& v) { v = static_cast<uint32_t>(vlUnpackNumber(s)); }
    void n16Full(int32_t& v) { v = vlUnpackNumber(s); }
    void n32From16(int16_t& v) { v = static_cast<int16_t>(vlUnpackNumber(s)); }
    void n32OrBlock(int32_t& v) {
        if (exactly(vlV1000B)) {
            v = 0;
            vlUnpackBytes(s, &v, static_cast<int32_t>(sizeof v));
        } else {
            n32(v);
        }
    }
    void drop() { vlUnpackNumber(s); }
    // The stored position stays in the link until the read's fix-up links it.
    void objectLink(void*& link) { link = reinterpret_cast<void*>(intptr_t(vlUnpackNumber(s))); }
    void buffer(void* data, int32_t size) {
        std::memset(data, 0, static_cast<size_t>(size));
        vlUnpackBytes(s, data, size);
    }
};

// --- Record layouts ------------------------------------------------------------------

// Key 0: the document header.  Reading takes over a few bits of the
// document it reads into and copies the stored scroll position and scale.
template <class Io>
void vlDocHeaderFields(Io& io, vlDoc* doc) {
    int32_t version = vlStoredVersion;
    io.n32(version);
    if constexpr (Io::kReading) {
        doc->version = version;
        io.version = version;
    }
    io.n32(doc->formatWord);
    uint32_t attributes = doc->attributes;
    io.n32(attributes);
    if constexpr (Io::kReading) {
        attributes &= ~uint32_t{vlAttrInactive | 0x40000 | 0x200000 | vlAttrSharedDevice};
        doc->attributes = attributes | (doc->attributes & vlAttrSharedDevice) | vlAttrReading;
    }
    if (io.since(vlV1000B)) {
        uint32_t flags = doc->docFlags;
        io.n32(flags);
        if constexpr (Io::kReading) doc->docFlags = (flags & ~vlDocKeepVisible) | (doc->docFlags & vlDocKeepVisible);
    }
    if (io.since(vlV10010)) {
        io.n32(doc->headerValue5);
        if constexpr (Io::kReading)
            if (doc->headerValue5 == 0) doc->self = doc->deviceSelf;
        io.n32(doc->headerValue6);
        io.n32(doc->headerValue7);
    }
    io.n32(doc->resolution);
    io.n32(doc->headerValue9);
    io.n32(doc->headerValue10);
    io.n32(doc->headerValue11);
    for (int16_t& w : doc->headerWords) io.n16(w);
    io.n32(doc->scrollMaskH);
    io.n32(doc->scrollMaskV);
    io.point(doc->headerPoint18);
    io.point(doc->headerPoint19);
    io.point(doc->storedScroll);
    if constexpr (Io::kReading)
        if ((doc->attributes & vlAttrResetScroll) == 0) doc->scroll = doc->storedScroll;
    io.n32(doc->scaling.originV);
    io.n32(doc->scaling.originH);
    io.n32(doc->scaling.factor);
    if constexpr (Io::kReading) doc->displayFactor = doc->scaling.factor;
    io.rect(doc->bounds);
    // Old streams end before the background.
    if (io.bytesLeftAbove(1)) {
        io.color(doc->background);
        io.point(doc->headerPoint25);
    }
    io.n32(doc->headerValue26);
    io.n32(doc->headerValue27);
    io.n32(doc->headerValue28);
    io.n32(doc->headerValue29);
    io.point(doc->visibleOrigin);
    io.n32(doc->headerValue31);
    if (!io.since(vlV10017)) io.drop();
    io.n16Full(doc->headerValue32);
}

// Key 6: one style record (after the insertion style).
template <class Io>
void vlStyleFields(Io& io, vlStyleInfo& s) {
    io.n16(s.fontIndex);
    io.n16(s.unitCount);
    io.n16(s.relativeSize);
    io.n16(s.nestingSize);
    io.n16(s.shiftMode);
    io.n16(s.extraLeading);
    io.n16(s.htmlKind);
    io.n32(s.classFlags);
    io.n32(s.sheetId);
    io.color(s.textColor);
    io.color(s.backColor);
    if (!io.since(vlV1000B)) io.drop();
    io.n32(s.charWidth);
    io.n32(s.size);
    for (int32_t& v : s.scaled) io.n32(v);
    io.n32(s.charSpacing);
    io.objectLink(s.embedRef);  // the embedded object, by its stored position
    io.n32(s.objectUserValue);
    io.n32(s.objectAppValue);
    io.n32(s.objectUniqueId);
    if (!io.since(vlV1000B)) io.n32(s.classFlags);
    if (io.since(vlV1000F)) io.n32(s.reserved172);
    io.n32OrBlock(s.reserved176);
    io.n32(s.usage);
    io.n32(s.ascent);
    io.n32(s.descent);
    io.n32(s.leading);
    io.n32(s.objectInsertValue);
    io.n32(s.reserved196);
    io.n32(s.reserved200);
    io.n32(s.reserved204);
    io.n32(s.reserved208);
    int words = io.since(vlV101) ? 32 : 16;
    for (int i = 0; i < words; ++i) io.n16(s.attr[i]);
    if (io.since(vlV10000)) io.n32(s.companion);
    if (io.since(vlV10010)) {
        io.n32(s.reserved212);
        io.n16(s.extraAscent);
        io.n16(s.flags2);
        io.n16(s.reserved98);
    }
    if (io.since(vlV10013)) io.n32(s.namedStyle);
}

// The paragraph values that the layout names only by position, in stored
// order.
inline int32_t* vlParStoredValue(vlParInfo& p, int i) {
    if (i < 2) return &p.distances[i];
    if (i < 12) return &p.reserved640[i - 2];
    return &p.working[i - 12];
}

// Key 7: one paragraph record.  The tab-stop or column array is left to
// vlParItems.
template <class Io>
void vlParFieldsBeforeItems(Io& io, vlParInfo& p) {
    io.n16(p.alignment);
    io.n16(p.options);
    io.n16Full(p.parId);
    io.n32(p.leftIndent);
    io.n32(p.rightIndent);
    io.n32(p.firstIndent);
    io.n32(p.lineSpacing);
    io.n32(p.lineValues[0]);
    io.n32(p.lineValues[1]);
    if (io.since(vlV1000B)) io.n32(p.lineValues[2]);
    io.n32(p.spaceBefore);
    io.n32(p.spaceAfter);
    for (int i = 0; i < 6; ++i) io.n32(*vlParStoredValue(p, i));
    if (io.since(vlV10010)) io.n16(p.reserved12);
    io.n32OrBlock(*vlParStoredValue(p, 6));
    io.n32(p.usage);
    for (int i = 7; i < 15; ++i) io.n32(*vlParStoredValue(p, i));
}

// One tab stop or table column: four 32-bit values.
template <class Io>
void vlParItemFields(Io& io, vlParItem& item) {
    io.n32(item.tab.kind);
    io.n32(item.tab.position);
    io.n32(item.tab.leader);
    io.n32OrBlock(item.tab.reserved12);
}

template <class Io>
void vlParFieldsAfterItems(Io& io, vlParInfo& p, int32_t gridBorder) {
    if (io.since(vlV8)) io.n32(p.defaultTab);
    if (io.since(vlV1000C)) io.n16(p.keepOptions);
    if (io.since(vlV10010)) {
        io.n32(*vlParStoredValue(p, 15));
        io.n16(p.bulletKind);
        io.n16(p.direction);
        io.n16(p.reserved10);
    }
    if (io.since(vlV10013)) io.n32(p.namedStyle);
    if (io.since(vlV20003)) {
        vlTableFormat& t = p.table;
        io.n32(t.columnCount);
        io.n32(t.columnWidth);
        io.n32(t.minRowHeight);
        io.n32(t.borderWord);
        io.n32(t.borderSpacing);
        io.n32(t.shading);
        io.n32(t.cellBorders);
        // The grid border travels as 0 and is the engine's default on reading.
        int32_t zero = 0;
        io.n32(zero);
        if constexpr (Io::kReading) t.gridBorder = gridBorder;
        io.n32(t.tableId);
    }
    if (io.since(vlV20012)) io.n32(p.table.cellInset);
    if (io.since(vlV20013))
        for (int32_t& v : p.table.reserved40) io.n32(v);
}

// Key 12: one selection point.
template <class Io>
void vlSelectPointFields(Io& io, vlSelectPoint& p) {
    io.n32(p.offset);
    io.n32(p.unitBegin);
    io.n32(p.unitEnd);
    io.n32(p.pointV);
    io.n32(p.pointH);
    io.n16(p.lineIndex);
    io.n32(p.caretH);
    if (io.since(vlV10))
        io.n32(p.rememberedH);
    else
        p.rememberedH = p.caretH;
    io.n16(p.flags);
}

// Keys 296 and 297: a hyperlink without its text.
template <class Io>
void vlLinkFields(Io& io, vlLinkInfo& l) {
    io.n32(l.begin);
    io.n32(l.end);
    io.n16(l.currentStyle);
    for (int16_t& w : l.stateStyle) io.n16(w);
    if (io.since(vlV2000F)) {
        io.n32(l.id);
        io.n32(l.valueB);
    }
    if (io.since(vlV20010)) io.n32(l.valueA);
    if (io.since(vlStoredVersion)) io.n32(l.valueC);
}

// A nested text's record up to its runs (inside a key-1 block group).
// Reading adds the read-from-storage flag.
template <class Io>
void vlSubrefFields(Io& io, vlSubref& r) {
    io.n32(r.textSize);
    io.n16(r.selectCount);
    io.n16(r.insertStyle);
    io.n32(r.savedAttributes);
    io.rect(r.drawn);
    io.n32(r.naturalWidth);
    io.n32(r.minimumWidth);
    io.n32(r.markOffset);
    io.n32(r.flags);
    if constexpr (Io::kReading) r.flags |= vlSubrefRead;
    io.n16(r.descent);
    io.n16(r.ascent);
    io.n16(r.insetLeft);
    io.n16(r.insetRight);
    io.n16(r.insetTop);
    io.n16(r.insetBottom);
    io.n32(r.siblingAlign);
    io.n32(r.storedValue1);
    io.n32(r.storedValue2);
    io.n16(r.storedWord1);
    io.n32(r.storedValue3);
    io.buffer(r.storedBytes, static_cast<int32_t>(sizeof r.storedBytes));
    io.n16(r.storedWord2);
    io.n16(r.storedWord3);
    io.n32(r.storedValue4);
    io.n32(r.currentRecord);
    if (io.since(0x20000)) {
        io.n16(r.adjustUp);
        io.n16(r.adjustDown);
    }
}

// Key 1: one text block up to its text and nested texts.
template <class Io>
void vlBlockFields(Io& io, vlTextBlock& b, uint16_t extraFlags) {
    io.n32(b.begin);
    io.n32(b.end);
    uint16_t flags = static_cast<uint16_t>(b.flags | extraFlags);
    io.n16(flags);
    if constexpr (Io::kReading) b.flags = flags;
    io.n32(b.firstLine);
    io.n16(b.lineCount);
    io.n32(b.firstPar);
    io.n16(b.parCount);
    io.n32OrBlock(b.lastValue);
    io.rect(b.bounds);
    vlLineRecord& l = b.lastLine;
    io.n16(l.start);
    io.n16Signed(l.justify);
    io.n16(l.baseline);
    io.n16(l.flags);
    io.n16Full(l.page);
    io.rect(l.rect);
}

// Key 15: the document information up to its byte strings; vlDocInfoTail
// follows them.
template <class Io>
void vlDocInfoFields(Io& io, vlDocInfo& d) {
    io.n32(d.pageFlags);
    io.n16(d.reserved16);
    io.n32(d.reserved24);
    io.point(d.repeatGap);
    io.rect(d.pageInsets);
    io.rect(d.reserved56);
    io.n16(d.reserved22);
    io.n32(d.reserved320);
    for (int32_t& v : d.reserved288) io.n32(v);
    io.n32(d.reserved88);
    io.n16(d.reserved28);
    io.n16(d.reserved30);
    if (io.since(vlV10010)) {
        io.n32(d.eraseColor);
        io.n16(d.minLinesLeftBehind);
        io.n16(d.minLinesCarriedOver);
        io.rect(d.reserved72);
        for (int16_t& w : d.reserved100) io.n16(w);
        for (uint8_t& c : d.reserved106) io.n8(c);
        io.point(d.reserved108);
        io.n32(d.reserved116);
        for (int16_t& w : d.reserved120) io.n16(w);
        io.n32(d.surroundColor);
        io.n32(d.pageBorder);
        for (uint8_t& c : d.reserved136) io.n8(c);
        io.n16(d.reserved138);
        for (int32_t& v : d.reserved140) io.n32(v);
        for (auto& pair : d.reserved148) {
            io.n32(pair[0]);
            io.n32(pair[1]);
        }
    }
    if (io.since(vlV10011)) {
        io.n32(d.reserved252);
        for (int32_t& v : d.reserved260) io.n32(v);
    }
}

template <class Io>
void vlDocInfoTail(Io& io, vlDocInfo& d) {
    io.n32(d.reserved92);
    io.n32(d.reserved96);
}

// The seven byte strings of the document information, in stored order.
inline vlMemRef* vlDocInfoString(vlDocInfo& d, int i) {
    return i < 6 ? &d.reserved228[i] : &d.reserved256;
}
inline constexpr int vlDocInfoStringCount = 7;

// Key 8: one font record.  The two names go through `name`, which the
// reader uses to undo 16-bit names.
template <class Io, class Name>
void vlFontFields(Io& io, vlFontInfo& f, Name name) {
    name(f.faceName);
    if (io.since(vlV1000E)) name(f.secondName);
    io.n16(f.flags);
    io.n16(f.pitchFamily);
    io.n16(f.scriptFlags);
    io.n16(f.codePage);
    if (io.since(vlV10010)) io.n32From16(f.reserved138);
    // The second 32-bit field, or the seventh when it stands in for it.
    int32_t second = f.locale;
    if constexpr (!Io::kReading)
        if ((f.flags & vlFontStoredCopy) != 0 && f.langInfo != 0) second = f.langInfo;
    io.n32(second);
    if constexpr (Io::kReading) f.locale = second;
    io.n32OrBlock(f.reserved180);
    io.n32(f.outPrecision);
    io.n32(f.clipPrecision);
    io.n32(f.quality);
    io.n32(f.charSet);
    io.n32(f.langInfo);
    io.n32(f.reserved168);
    io.n32(f.reserved172);
    io.n32(f.reserved176);
    if (io.since(vlV100)) {
        int32_t first = (f.flags & vlFontStoredCopy) != 0 ? f.encoding : 0x101;
        io.n32(first);
        io.n16(f.reserved134);
        if constexpr (Io::kReading) f.encoding = first;
    } else if constexpr (Io::kReading) {
        f.encoding = 0x101;
        f.reserved134 = 0;
        f.flags = static_cast<uint16_t>(f.flags & ~vlFontNotFound);
    }
    if constexpr (Io::kReading)
        if (!io.since(vlV10011 + 1) && (f.encoding & 0x0FFFFF00) == 0) f.locale &= 0xFF;
}

// Whether the document's save-skip and state flags keep the key out of the
// stream (the writer) or keep its records from being taken (the reader).
inline bool vlStoredKeySkipped(const vlDoc* doc, int16_t key) {
    uint32_t skip = doc->saveSkip;
    uint32_t state = doc->stateFlags;
    switch (key) {
        case vlKeyDocHeader:
        case vlKeyCharSettings:
            return state != 0;
        case vlKeyBlocks:
        case vlKeyBlockText:
            return (skip & vlSkipText) != 0;
        case vlKeyStyleRuns:
            return (skip & vlSkipStyles) != 0;
        case vlKeyParRuns:
            return (skip & vlSkipPars) != 0;
        case vlKeyStyles:
        case vlKeyFonts:
            return (skip & vlSkipStyles) != 0 || state != 0;
        case vlKeyPars:
            return (skip & vlSkipPars) != 0 || state != 0;
        case vlKeyVisibleArea:
            return (state & 0x4) != 0;
        case vlKeyPageArea:
            return (skip & vlSkipPages) != 0 || (state & 0x8) != 0;
        case vlKeyExclusionArea:
            return (state & 0x10) != 0;
        case vlKeyDocInfo:
            return (skip & vlSkipDocInfo) != 0 || state != 0;
        case vlKeyPageValues:
            return (skip & vlSkipPages) != 0;
        case vlKeyNamedStyles:
            return (skip & vlSkipNamedStyles) != 0 || state != 0;
        default:
            return false;
    }
}
