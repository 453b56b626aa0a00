/*
 * Draws, redraws, disposes, moves, hit-tests and stores the objects that text flows around. The
 * references sit in doc->exclusionValues, in step with the rectangles of doc->exclusion, so a
 * change to one list has to keep the other paired. Drawing and disposal both run through callEach,
 * which calls an object's own procedure or the default one with a verb. An object's place on the
 * page comes from its exclusion rectangle and the scroll position, worked out anew at each use.
 * Reading leaves a stored position in the object field, and that number must not be used as a
 * reference before it is linked.
 */
#include "richtext/display/vlFloating.h"

#include <algorithm>
#include <cstring>

#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/display/vlBorder.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlEmbed.h"
#include "richtext/display/vlRegion.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextBlock.h"

namespace {

constexpr uint32_t kFrameColor = 0x400000;
constexpr uint32_t kBlack = 0;
// An object this close to the visible area may reach into it.
constexpr int32_t kNearVisible = 8;

// The flag alone is not enough: exclusionValues can also hold records of another size, and those
// must not be read as object references. Callers then see a count of 0.
bool hasFloating(const vlDoc* doc) {
    return (doc->docFlags & vlDocFloatingObjects) != 0 && doc->exclusionValues != nullptr &&
           vlGetMemoryRecordSize(doc->exclusionValues) == sizeof(vlMemRef);
}

// The exclusion rectangle of object index (rectangle index + 1).
bool exclusionRect(vlDoc* doc, int32_t index, vlRect* out) {
    // Rectangle 0 is the shape's bounds, so object 0 needs at least two rectangles: with a count
    // of 1 the test 0 + 1 >= 1 fails the lookup.
    if (!doc->exclusion || index + 1 >= vlGetMemoryCount(doc->exclusion)) return false;
    vlGetMemoryRecord(doc->exclusion, index + 1, out);
    return true;
}

// The list the exclusion values become when they hold objects.
void makeObjectList(vlDoc* doc) {
    if (!doc->exclusionValues) doc->exclusionValues = vlNewMemory(doc->globals->mem, sizeof(vlMemRef), 0, 4, 1);
    // hasFloating accepts the list only when the record size and the flag agree, so a list of
    // another record size is reset before the flag is set.
    if (vlGetMemoryRecordSize(doc->exclusionValues) != sizeof(vlMemRef))
        vlResetMemory(doc->exclusionValues, sizeof(vlMemRef), 4);
    doc->docFlags |= vlDocFloatingObjects;
}

// Without an embedded object, or when the flag asks for it, the document's background is used.
// Otherwise the object's own colour counts, cut to its low 24 bits: 0x12345678 becomes 0x345678.
uint32_t backgroundOf(vlDoc* doc, const vlFloatingObject* f, const vlEmbedRef* o) {
    if ((f->flags & vlFloatDocBackground) || !o) return uint32_t(vlColorRefOf(&doc->background));
    return uint32_t(o->color) & 0xFFFFFF;
}

// Leaves early for other kinds and for objects out of sight, and vlFloatNeedsDrawing then stays
// set, so a later redraw still finds the object pending.
void drawOne(vlDoc* doc, vlFloatingObject* f, const vlRect* exclusion) {
    vlRect inner, outer;
    vlFloatingObjectRects(doc, f, exclusion, &inner, &outer);
    vlRect visible{0, 0, 0, 0};
    vlGetShapeBounds(doc->visible, &visible);
    vlRect near = outer, met;
    // A negative inset grows the rectangle. An outer rectangle ending at 95 reaches to 103, so it
    // still meets a visible area that starts at 100.
    vlInsetRect(&near, -kNearVisible, -kNearVisible);
    if (f->kind != 0 || !vlSectRect(&near, &visible, &met)) return;
    vlDevice* d = doc->globals->currentDevice ? doc->globals->currentDevice : &doc->device;
    if (f->object) {
        vlEmbedRef o;
        vlGetMemoryRecord(f->object, 0, &o);
        uint32_t background = backgroundOf(doc, f, &o);
        // The picture takes its own height and width from the embed record. From the inner
        // rectangle it uses just the top left corner, while the border below follows the whole
        // inner rectangle.
        vlRect target{inner.top, inner.left, inner.top + o.height, inner.left + o.width};
        // The clip has to be in place before the fill, so that background, picture and border are
        // all cut to the outer rectangle and the visible area. The returned value must go back to
        // vlEndRectClip.
        intptr_t clip = vlBeginRectClip(d, &outer, &visible);
        vlFillColorRect(d, &outer, 0, false, background);
        vlDefaultEmbedProc(doc, f->object, int16_t(o.kind & vlEmbedTypeMask), vlEmbedDrawVerb, o.userValue,
                           reinterpret_cast<intptr_t>(&target), 0);
        if (f->borderWord) {
            vlColor base;
            vlColorFromColorRef(qwdraw::ColorRef(background), &base);
            vlDrawBorderRect(doc, uint32_t(f->borderWord), kBlack, &base, &inner, true);
        }
        vlEndRectClip(d, clip);
    } else {
        // An object whose embedded object was dropped keeps its background.
        intptr_t clip = vlBeginRectClip(d, &outer, &visible);
        vlFillColorRect(d, &outer, 0, false, backgroundOf(doc, f, nullptr));
        vlEndRectClip(d, clip);
    }
    // The frame comes after the clip has ended and on top of the contents, so the fill cannot
    // cover it.
    if (f->flags & vlFloatFramed) vlFrameFloatingObject(doc, kFrameColor, exclusion, f);
    f->flags &= ~uint32_t(vlFloatNeedsDrawing);
}

// A floating object counts as a use of the style record that names its
// object (stored counts hold it): adding the object takes that use and
// disposing it gives it back.  A record left without any use no longer
// names the object: it gives back its own use of it and becomes plain.
void takeStyleUse(vlDoc* doc, vlMemRef object) {
    const int32_t index = vlStyleNamingObject(doc, object);
    if (index >= 0) vlAddStyleUse(doc, index, 1);
}

void releaseStyleUse(vlDoc* doc, vlMemRef object) {
    const int32_t index = vlStyleNamingObject(doc, object);
    if (index < 0) return;
    int32_t left;
    {
        // The count is copied out in its own scope, so the styles list is not held in use during
        // the vlAddStyleUse call.
        vlUsing<vlStyleInfo> styles(doc->styles);
        left = styles[index].usage;
    }
    // A damaged count is not taken below nothing.
    if (left > 0) {
        vlAddStyleUse(doc, index, -1);
        left -= 1;
    }
    // A usage of 2 drops to 1 and the record stays as it is. A usage of 1 drops to 0, and then the
    // runs are asked as well, so that a count that is too low cannot strip a style that text still
    // uses.
    if (left > 0 || vlAnyRunsUse(doc, index, true)) return;
    {
        vlUsing<vlStyleInfo> styles(doc->styles);
        vlEmbedPlainInsertStyleProc(doc, &styles[index], 0);
    }
    // This gives back the style record's own use. The floating object's use was given back by the
    // caller before.
    vlReleaseEmbedRef(doc, object);
}

}  // namespace

// The outer corner is moved onto the exclusion corner less the scroll, and the inner rectangle
// gets the same shift, so the two keep their relation. With exclusion left 100, outer left 5 and
// scroll 30, dh is 65 and the outer left edge lands at 70.
void vlFloatingObjectRects(vlDoc* doc, const vlFloatingObject* f, const vlRect* exclusion, vlRect* inner,
                           vlRect* outer) {
    int32_t dh = vlSatSub(vlSatSub(exclusion->left, f->outer.left), doc->scroll.h);
    int32_t dv = vlSatSub(vlSatSub(exclusion->top, f->outer.top), doc->scroll.v);
    if (inner) {
        *inner = f->inner;
        vlOffsetRect(inner, dh, dv);
    }
    if (outer) {
        *outer = f->outer;
        vlOffsetRect(outer, dh, dv);
    }
}

void vlFrameFloatingObject(vlDoc* doc, uint32_t color, const vlRect* exclusion, const vlFloatingObject* f) {
    vlRect outer;
    vlFloatingObjectRects(doc, f, exclusion, nullptr, &outer);
    vlDevice* d = doc->globals->currentDevice ? doc->globals->currentDevice : &doc->device;
    vlFrameColorRect(d, &outer, color, 1);
}

int32_t vlDefaultFloatingObjectProc(vlDoc* doc, vlMemRef ref, const vlRect* exclusion, const vlPoint*, int16_t verb) {
    vlUsing<vlFloatingObject> f(ref);
    switch (verb) {
        case vlFloatDraw:
            drawOne(doc, f.get(), exclusion);
            break;
        case vlFloatRedraw:
            // A framed object just gets its frame again, without its contents. An unframed one is
            // drawn in full, but only while it is marked as needing it.
            if (f->flags & vlFloatFramed)
                vlFrameFloatingObject(doc, kFrameColor, exclusion, f.get());
            else if (f->flags & vlFloatNeedsDrawing)
                drawOne(doc, f.get(), exclusion);
            break;
        case vlFloatDispose:
            if (f->kind == 0 && f->object) {
                vlMemRef object = f->object;
                // The field is cleared before the release, so the record does not go on naming an
                // object it holds no use of. A second dispose then finds null and does nothing.
                f->object = nullptr;
                vlReleaseEmbedRef(doc, object);
                releaseStyleUse(doc, object);
            }
            break;
        default:
            break;
    }
    return 0;
}

int32_t vlCountFloatingObjects(vlDoc* doc) { return hasFloating(doc) ? vlGetMemoryCount(doc->exclusionValues) : 0; }

vlMemRef vlGetFloatingObject(vlDoc* doc, int32_t index, vlRect* exclusion) {
    if (index < 0 || index >= vlCountFloatingObjects(doc)) return nullptr;
    vlMemRef ref = nullptr;
    vlGetMemoryRecord(doc->exclusionValues, index, &ref);
    // A missing rectangle does not hide the object: the caller gets the reference together with an
    // empty rectangle at the origin.
    if (exclusion && !exclusionRect(doc, index, exclusion)) *exclusion = vlRect{0, 0, 0, 0};
    return ref;
}

namespace {

// Calls each object's procedure with the verb; disposing frees the records.
void callEach(vlDoc* doc, int16_t verb) {
    vlPoint offset{vlSatNeg(doc->scroll.v), vlSatNeg(doc->scroll.h)};
    int32_t n = vlCountFloatingObjects(doc);
    for (int32_t i = 0; i < n; ++i) {
        vlRect exclusion;
        vlMemRef ref = vlGetFloatingObject(doc, i, &exclusion);
        if (!ref) continue;
        vlFloatingProc proc;
        {
            // The procedure is copied out in its own scope, so the record is no longer held by
            // this function while the procedure runs, nor when it is freed below.
            vlUsing<vlFloatingObject> f(ref);
            proc = f->proc ? f->proc : vlDefaultFloatingObjectProc;
        }
        proc(doc, ref, &exclusion, &offset, verb);
        // The list slot still holds the freed reference after this, which is why
        // vlDisposeFloatingObjects empties the list straight after the loop.
        if (verb == vlFloatDispose) vlDisposeMemory(ref);
    }
}

}  // namespace

void vlDrawFloatingObjects(vlDoc* doc, int16_t verb) {
    int32_t n = vlCountFloatingObjects(doc);
    if (n == 0) return;
    // The clip is the visible area itself: text drawing leaves the
    // exclusion rectangles out, and those are where the objects go.
    vlRect bounds{0, 0, 0, 0};
    vlGetShapeBounds(doc->visible, &bounds);
    vlShape whole = vlNewShape(doc->globals->mem, &bounds);
    vlDevice* d = vlBeginDrawing(doc, nullptr, whole);
    callEach(doc, verb);
    vlEndDrawing(doc, d);
    vlDisposeShape(whole);
}

void vlDisposeFloatingObjects(vlDoc* doc) {
    callEach(doc, vlFloatDispose);
    if (hasFloating(doc)) vlSetMemoryCount(doc->exclusionValues, 0);
}

vlMemRef vlAddFloatingObject(vlDoc* doc, const vlFloatingObject* object, const vlRect* exclusion) {
    // This has to come first: until the flag and record size are right, vlCountFloatingObjects
    // returns 0 and the pairing below would be computed from a wrong count.
    makeObjectList(doc);
    // The first exclusion rectangle is the shape's bounds: an empty shape
    // gets it before the object's own.
    if (vlGetMemoryCount(doc->exclusion) == 0) {
        vlSetShapeRect(doc->exclusion, exclusion);
    } else {
        // Objects and rectangles stay paired: the new rectangle goes after
        // the last object's.
        int32_t want = vlCountFloatingObjects(doc) + 1;
        while (vlGetMemoryCount(doc->exclusion) > want) vlDeleteMemory(doc->exclusion, vlGetMemoryCount(doc->exclusion) - 1, 1);
        auto* r = static_cast<vlRect*>(vlAppendMemory(doc->exclusion, 1, 0));
        *r = *exclusion;
        vlUnuseMemory(doc->exclusion);
        // The appended rectangle may reach outside the old bounds in rectangle 0, so these are
        // computed again once the list is no longer in use.
        vlRecomputeShapeBounds(doc->exclusion);
    }
    vlMemRef ref = vlNewMemory(doc->globals->mem, sizeof(vlFloatingObject), 1, 0, 1);
    {
        vlUsing<vlFloatingObject> f(ref);
        *f.get() = *object;
        f->name[vlFloatingNameBytes - 1] = 0;
        if (!f->proc) f->proc = vlDefaultFloatingObjectProc;
    }
    auto* slot = static_cast<vlMemRef*>(vlAppendMemory(doc->exclusionValues, 1, 0));
    *slot = ref;
    vlUnuseMemory(doc->exclusionValues);
    // Matches the release in the default procedure's dispose case, which also acts on kind 0
    // alone. The use of the embedded object itself is not taken here: the caller hands it over.
    if (object->kind == 0) takeStyleUse(doc, object->object);
    vlInvalidateText(doc);
    return ref;
}

int32_t vlFloatingObjectAt(vlDoc* doc, vlPoint point) {
    // Later objects are drawn over earlier ones, so the search runs from the end and the first hit
    // is the topmost.
    for (int32_t i = vlCountFloatingObjects(doc) - 1; i >= 0; --i) {
        vlRect exclusion;
        vlMemRef ref = vlGetFloatingObject(doc, i, &exclusion);
        if (!ref) continue;
        vlFloatingObject f;
        vlGetMemoryRecord(ref, 0, &f);
        vlRect outer;
        vlFloatingObjectRects(doc, &f, &exclusion, nullptr, &outer);
        // vlFloatingObjectRects took the scroll off, but the point is in document coordinates, so
        // the scroll is added back.
        vlOffsetRect(&outer, doc->scroll.h, doc->scroll.v);
        if (vlPtInRect(point, &outer)) return i;
    }
    return -1;
}

void vlMoveFloatingObject(vlDoc* doc, int32_t index, int32_t dh, int32_t dv) {
    if (index < 0 || index >= vlCountFloatingObjects(doc) || index + 1 >= vlGetMemoryCount(doc->exclusion)) return;
    {
        vlUsing<vlRect> rects(doc->exclusion);
        // Moving the exclusion rectangle is enough. The inner and outer rectangles of the record
        // stay as they are, because the drawn position is derived from this rectangle's corner.
        vlOffsetRect(&rects[index + 1], dh, dv);
    }
    vlRecomputeShapeBounds(doc->exclusion);
    vlInvalidateText(doc);
}

// --- The stored form ------------------------------------------------------------------------------

vlMemRef vlReadFloatingObject(vlDoc* doc, vlUnpackState* s) {
    vlFloatingObject f{};
    int32_t nameLength = vlUnpackNumber(s);
    // The limit of 31 bytes leaves room for the terminator whatever length was stored; the length
    // itself just tells whether a name follows.
    if (nameLength != 0) vlUnpackBytes(s, f.name, vlFloatingNameBytes - 1);
    f.name[vlFloatingNameBytes - 1] = 0;
    f.kind = vlUnpackNumber(s);
    f.flags = uint32_t(vlUnpackNumber(s)) & ~uint32_t(vlFloatRead);
    f.borderWord = vlUnpackNumber(s);
    f.color = vlUnpackNumber(s);
    vlUnpackRect(s, &f.inner);
    vlUnpackRect(s, &f.outer);
    // The embedded object's position in the stored list, linked after reading.
    int32_t link = vlUnpackNumber(s);
    // This is a small number in a pointer's place. Releasing or following it before it has been
    // linked to a real object would go wrong, hence the care in vlReadFloatingObjects.
    f.object = reinterpret_cast<vlMemRef>(intptr_t(link));
    f.proc = vlDefaultFloatingObjectProc;
    vlMemRef ref = vlNewMemory(doc->globals->mem, sizeof(vlFloatingObject), 1, 0, 1);
    vlUsing<vlFloatingObject> out(ref);
    *out.get() = f;
    return ref;
}

// The order and presence of the values must match vlReadFloatingObject: an empty name writes its
// length 0 and no bytes. The procedure is not stored, and the reader puts in the default one.
void vlWriteFloatingObject(vlDoc* doc, vlPackState* s, vlMemRef ref) {
    vlFloatingObject f;
    vlGetMemoryRecord(ref, 0, &f);
    int32_t length = int32_t(strnlen(f.name, vlFloatingNameBytes - 1));
    vlPackNumber(s, vlSize16, length);
    if (length != 0) vlPackBytes(s, f.name, length);
    vlPackNumber(s, vlSize32, f.kind);
    vlPackNumber(s, vlSize32, int32_t(f.flags));
    vlPackNumber(s, vlSize32, f.borderWord);
    vlPackNumber(s, vlSize32, f.color);
    vlPackRect(s, &f.inner);
    vlPackRect(s, &f.outer);
    vlPackNumber(s, vlSize32, vlStoredObjectPosition(doc, f.object));
}

int32_t vlWriteFloatingObjects(vlDoc* doc, vlPackState* s) {
    int32_t n = vlCountFloatingObjects(doc);
    for (int32_t i = 0; i < n; ++i)
        if (vlMemRef ref = vlGetFloatingObject(doc, i, nullptr)) vlWriteFloatingObject(doc, s, ref);
    return n;
}

namespace {

void forgetStoredLinks(vlDoc* doc) {
    for (int32_t i = 0; i < vlCountFloatingObjects(doc); ++i)
        if (vlMemRef ref = vlGetFloatingObject(doc, i, nullptr)) {
            vlUsing<vlFloatingObject> f(ref);
            // With a null object the dispose case of the default procedure skips both releases, so
            // a stored number is not taken for a reference.
            f->object = nullptr;
        }
}

}  // namespace

void vlReadFloatingObjects(vlDoc* doc, vlUnpackState* s, int32_t count, vlReadBudget* budget) {
    // A second record of the same read finds objects whose links are still
    // stored positions, not objects: they have nothing to give back.
    if (doc->readPositions & vlReadFloatingPositions) forgetStoredLinks(doc);
    vlDisposeFloatingObjects(doc);
    // Set before the first record is read, so that the links are known to be plain positions even
    // when reading stops halfway.
    doc->readPositions |= vlReadFloatingPositions;
    makeObjectList(doc);
    // Reading stops when the record's values run out.
    for (int32_t i = 0; i < count && vlUnpackHasValues(s); ++i) {
        budget->charge(int64_t{sizeof(vlFloatingObject)} + int64_t{sizeof(vlMemRef)} + vlMemRecordOffset);
        vlUnpackMark before(s);
        vlMemRef ref = vlReadFloatingObject(doc, s);
        // A read that did not get past the mark produced no real record. It is freed and the loop
        // ends, since otherwise a large count could go on appending blank objects.
        if (!before.passedBy(s)) {
            vlDisposeMemory(ref);
            break;
        }
        vlReserveMemory(doc->exclusionValues, vlGetMemoryCount(doc->exclusionValues) + 1);
        auto* slot = static_cast<vlMemRef*>(vlAppendMemory(doc->exclusionValues, 1, 0));
        *slot = ref;
        vlUnuseMemory(doc->exclusionValues);
    }
}
