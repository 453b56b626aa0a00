// The stored form of embedded objects and the links styles and floating
// objects keep to them.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/draw/QWdrawMetafile.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlEmbed.h"
#include "richtext/display/vlFloating.h"

namespace {

int16_t typeOf(const vlEmbedRef& o) { return int16_t(o.kind & vlEmbedTypeMask); }
bool storeLeavesDataToCaller(int16_t t) { return vlEmbedCallerKeepsData(t); }

// The document's objects in stored order.
std::vector<vlMemRef> storedList(vlDoc* doc) {
    std::vector<vlMemRef> out;
    auto add = [&](vlMemRef ref) {
        if (ref && std::find(out.begin(), out.end(), ref) == out.end()) out.push_back(ref);
    };
    {
        vlUsing<vlStyleInfo> styles(doc->styles);
        for (int32_t i = 0; i < styles.count(); ++i)
            if (!(styles[i].classFlags & vlClassNotStored)) add(vlEmbedOfStyle(&styles[i]));
    }
    for (int32_t i = 0; i < vlCountFloatingObjects(doc); ++i) {
        vlMemRef f = vlGetFloatingObject(doc, i, nullptr);
        if (!f) continue;
        vlFloatingObject rec;
        vlGetMemoryRecord(f, 0, &rec);
        add(rec.object);
    }
    return out;
}

// The object a stored position names, or null.
vlMemRef named(vlDoc* doc, intptr_t position) {
    if (!doc->storedObjects || position <= 0 || position > vlGetMemoryCount(doc->storedObjects)) return nullptr;
    vlMemRef ref = nullptr;
    vlGetMemoryRecord(doc->storedObjects, int32_t(position - 1), &ref);
    return ref;
}

// The bytes in memory of the object's own (freed with it).
vlMemRef ownedCopy(vlMemGlobals* mem, vlMemRef object, const std::string& bytes) {
    vlMemRef data;
    {
        vlMemoryIdScope scope(mem, vlGetMemoryId(object));
        data = vlNewMemory(mem, 1, int32_t(bytes.size()), 0, 1);
    }
    std::memcpy(vlUseMemory(data), bytes.data(), bytes.size());
    vlUnuseMemory(data);
    return data;
}

void take(vlMemRef ref) {
    vlUsing<vlEmbedRef> o(ref);
    o->useCount += 1;
}

}  // namespace

int32_t vlStoredObjectPosition(vlDoc* doc, vlMemRef object) {
    if (!object) return 0;
    std::vector<vlMemRef> list = storedList(doc);
    auto at = std::find(list.begin(), list.end(), object);
    return at == list.end() ? 0 : int32_t(at - list.begin()) + 1;
}

int32_t vlWriteEmbedObjects(vlDoc* doc, vlPackState* s) {
    std::vector<vlMemRef> list = storedList(doc);
    for (vlMemRef ref : list) {
        vlEmbedRef o;
        vlGetMemoryRecord(ref, 0, &o);
        int16_t type = typeOf(o);
        for (int32_t v : {int32_t(o.kind & ~uint32_t(vlEmbedHeld)), o.width, o.minWidth, o.height, o.descent, o.reserved24,
                          o.extra, o.emptyMinWidth, o.reserved36})
            vlPackNumber(s, vlSize32, v);
        for (int16_t v : {o.insetTop, o.insetBottom, o.insetLeft, o.insetRight}) vlPackNumber(s, vlSize16, v);
        vlPackBytes(s, o.inlineArea, vlEmbedInlineBytes);
        for (int32_t v : {o.borderWord, o.borderColor, o.color, o.appValue}) vlPackNumber(s, vlSize32, v);
        // The data, when the object owns it: a metafile as its standard bytes,
        // or as it was read when it could not be made one.
        std::string bytes;
        if (o.data && type == 9) {
            bytes = qwdraw::metafileBytes(vlPlatformObject<qwdraw::MetafileHandle>(o.data));
        } else if (o.secondData && type == 9) {
            bytes.assign(static_cast<const char*>(vlUseMemory(o.secondData)), size_t(vlGetMemoryByteSize(o.secondData)));
            vlUnuseMemory(o.secondData);
        } else if (o.data && !storeLeavesDataToCaller(type)) {
            auto data = static_cast<vlMemRef>(o.data);
            bytes.assign(static_cast<const char*>(vlUseMemory(data)), size_t(vlGetMemoryByteSize(data)));
            vlUnuseMemory(data);
        }
        vlPackNumber(s, vlSize32, int32_t(bytes.size()));
        if (!bytes.empty()) vlPackBytes(s, bytes.data(), int32_t(bytes.size()));
    }
    return int32_t(list.size());
}

void vlReadEmbedObjects(vlDoc* doc, vlUnpackState* s, int32_t count, vlReadBudget* budget) {
    vlMemGlobals* mem = doc->globals->mem;
    if (!doc->storedObjects) doc->storedObjects = vlNewMemory(mem, sizeof(vlMemRef), 0, 4, 1);
    // Reading stops when the record's values run out: a count says nothing
    // of how many objects the record holds.
    for (int32_t i = 0; i < count && vlUnpackHasValues(s); ++i) {
        vlUnpackMark before(s);
        uint32_t kind = uint32_t(vlUnpackNumber(s));
        if (!before.passedBy(s)) break;
        budget->charge(int64_t{sizeof(vlEmbedRef)} + int64_t{sizeof(vlMemRef)} + vlMemRecordOffset);
        int16_t type = int16_t(kind & vlEmbedTypeMask);
        // Made empty, then filled field by field: nothing is taken from the
        // data but what is checked here.
        vlMemRef ref = vlNewEmbedRef(mem, type, nullptr, 0, kind & ~uint32_t(vlEmbedHeld | vlEmbedTypeMask), 0, 0,
                                     vlEmbedHold::none);
        const int32_t n = vlGetMemoryCount(doc->storedObjects);
        vlReserveMemory(doc->storedObjects, n + 1);
        auto* slot = static_cast<vlMemRef*>(vlAppendMemory(doc->storedObjects, 1, 0));
        *slot = ref;
        vlUnuseMemory(doc->storedObjects);
        vlUsing<vlEmbedRef> o(ref);
        o->width = vlUnpackNumber(s);
        o->minWidth = vlUnpackNumber(s);
        o->height = vlUnpackNumber(s);
        o->descent = vlUnpackNumber(s);
        o->reserved24 = vlUnpackNumber(s);
        o->extra = vlUnpackNumber(s);
        o->emptyMinWidth = vlUnpackNumber(s);
        o->reserved36 = vlUnpackNumber(s);
        o->insetTop = int16_t(vlUnpackNumber(s));
        o->insetBottom = int16_t(vlUnpackNumber(s));
        o->insetLeft = int16_t(vlUnpackNumber(s));
        o->insetRight = int16_t(vlUnpackNumber(s));
        std::memset(o->inlineArea, 0, sizeof o->inlineArea);
        vlUnpackBytes(s, o->inlineArea, vlEmbedInlineBytes);
        o->borderWord = vlUnpackNumber(s);
        o->borderColor = vlUnpackNumber(s);
        o->color = vlUnpackNumber(s);
        o->appValue = vlUnpackNumber(s);
        int32_t length = vlUnpackNumber(s);
        if (length <= 0) continue;
        int32_t stored = vlPeekBlockLength(s);
        if (stored < 0) continue;
        budget->charge(stored);
        std::string bytes(size_t(stored), '\0');
        vlUnpackBytes(s, bytes.data(), stored);
        if (type == 9) {
            // A damaged metafile is refused: the object keeps its frame only
            // on screen, and the bytes as they were read, so that writing the
            // document again gives them back.
            qwdraw::MetafileHandle h = qwdraw::createMetafile(bytes);
            if (h.id)
                o->data = vlObjectHandle(h);
            else
                o->secondData = ownedCopy(mem, ref, bytes);
            continue;
        }
        if (storeLeavesDataToCaller(type)) continue;
        if (type == 5) {
            vlBitmapHeader header;
            if (!vlReadBitmapHeader(reinterpret_cast<const uint8_t*>(bytes.data()), stored, &header)) continue;
        }
        if (type == 11 || type == 13 || type == 28 || type == 29) bytes.push_back('\0');
        o->data = ownedCopy(mem, ref, bytes);
    }
}

void vlRelinkStoredObjects(vlDoc* doc) {
    // Lists the read left alone keep their live links; in those it read,
    // every link is a stored position, whatever its value.
    if (doc->readPositions & vlReadStylePositions) {
        vlUsing<vlStyleInfo> styles(doc->styles);
        for (int32_t i = 0; i < styles.count(); ++i) {
            vlStyleInfo& s = styles[i];
            intptr_t position = reinterpret_cast<intptr_t>(s.embedRef);
            s.embedRef = nullptr;
            vlMemRef ref = named(doc, position);
            if (!ref) continue;
            vlEmbedRef o;
            vlGetMemoryRecord(ref, 0, &o);
            vlInstallEmbedHooks(doc->globals, &s, &o, vlEmbedInsertValue(&s));
            // Text typed after a read object is plain.
            vlSetHook<vlShInsertStyle>(&s, vlEmbedPlainInsertStyleProc);
            s.embedRef = ref;
            take(ref);
        }
    }
    for (int32_t i = 0; (doc->readPositions & vlReadFloatingPositions) && i < vlCountFloatingObjects(doc); ++i) {
        vlMemRef f = vlGetFloatingObject(doc, i, nullptr);
        if (!f) continue;
        vlUsing<vlFloatingObject> rec(f);
        intptr_t position = reinterpret_cast<intptr_t>(rec->object);
        // Only an embedded object (kind 0) keeps one: its disposal gives
        // the use back, which no other kind's does.
        rec->object = rec->kind == 0 ? named(doc, position) : nullptr;
        if (rec->object) take(rec->object);
    }
    if (!doc->storedObjects) return;
    std::vector<vlMemRef> read;
    {
        vlUsing<vlMemRef> list(doc->storedObjects);
        read.assign(list.get(), list.get() + list.count());
    }
    vlDisposeMemory(doc->storedObjects);
    doc->storedObjects = nullptr;
    for (vlMemRef ref : read) {
        int32_t uses;
        {
            vlUsing<vlEmbedRef> o(ref);
            uses = o->useCount;
        }
        if (uses == 0) vlDisposeEmbedRef(doc, ref);
    }
}

void vlScaleEmbedOfStyle(vlDoc* doc, vlStyleInfo* style, int16_t numerator, int16_t denominator) {
    vlMemRef ref = vlEmbedOfStyle(style);
    if (!ref || denominator == 0) return;
    if (doc && doc->styles) {
        // Scaled with the first style that names it.
        vlUsing<vlStyleInfo> styles(doc->styles);
        for (int32_t i = 0; i < styles.count() && &styles[i] != style; ++i)
            if (styles[i].embedRef == ref) return;
    }
    int32_t factor = int32_t((uint32_t(uint16_t(numerator)) << 16) | uint16_t(denominator));
    vlUsing<vlEmbedRef> o(ref);
    for (int32_t* v : {&o->width, &o->minWidth, &o->height, &o->descent, &o->emptyMinWidth}) vlScaleValue(factor, 0, v);
    int16_t type = int16_t(o->kind & vlEmbedTypeMask);
    if (type == 0 || type == 1 || type == 2 || type == 14) {
        vlRect r;
        std::memcpy(&r, o->inlineArea, sizeof r);
        for (int32_t* v : {&r.top, &r.left, &r.bottom, &r.right}) vlScaleValue(factor, 0, v);
        std::memcpy(o->inlineArea, &r, sizeof r);
    }
}
