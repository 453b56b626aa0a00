/*
 * Makes, stores, measures and draws objects that sit in the text. An object is a vlEmbedRef record
 * named by a style, and it occupies a pair of characters carrying that style. Insertion gives the
 * style a set of object hooks, through which layout, painting, mouse handling and record copying
 * then reach the object. Those hooks pass verbs to the object's own procedure, with
 * vlDefaultEmbedProc as the fallback. Style records count their uses of the object, and the
 * release that brings the count to zero disposes it; its data may be owned, shared through a
 * second count or left to the caller, depending on the type.
 */
#include "richtext/display/vlEmbed.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/draw/QWdrawBytes.h"
#include "platform/draw/QWdrawMetafile.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBorder.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlCharLocs.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlFont.h"
#include "richtext/display/vlRegion.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTextBlock.h"
#include "richtext/display/vlTextDraw.h"
#include "richtext/display/vlTextEdit.h"

// Types by what they keep:
//   0, 1, 2, 14  a vlRect (data: const vlRect*) in the inline area
//   5            a copy of a bitmap record (data: a byte-list vlMemRef)
//   6            a recorded line drawing (vlMemRef, taken over)
//   8, 20        picture data with its frame at byte 4 (vlMemRef, taken over)
//   9            a metafile (data: const vlMetafileDesc*, handle taken over)
//   11, 13, 28, 29  a text (data: const char*), inline or a reference of its own
//   12           a copy of extra bytes (data: const uint8_t*)
//   23-26, 1024  the data as given (taken over); 10, 21-22, 33 the caller's
//   36           a vlMemRef (taken over); its size becomes the extra value
//   others       nothing

namespace {

constexpr uint32_t kBlack = 0x000000;
// The inner fill of a type-33 object that holds data.
constexpr uint32_t kFilledRecordColor = 10518656;
// Side of the square given to a metafile that comes without data or with an empty frame, so that
// it still takes up room in the line.
constexpr int32_t kEmptyFrameSide = 32;
constexpr int32_t kDefaultCorner = 16;
// Counts the terminator: a text of up to 42 characters stays in the record, a longer one gets its
// own reference. Readers tell the two apart by whether data is null.
constexpr int32_t kInlineTextBytes = 43;

// The type shares the kind word with the flags, so it has to be masked out before it is compared.
int16_t embedTypeOf(const vlEmbedRef* o) { return int16_t(o->kind & vlEmbedTypeMask); }

bool isTextType(int16_t t) { return t == 11 || t == 13 || t == 28 || t == 29; }
// Data the caller keeps: never freed by the object.
bool callerKeepsData(int16_t t) { return vlEmbedCallerKeepsData(t); }
// Types whose duplicates share the data rather than copy it.
bool sharesData(int16_t t) { return t == 4 || t == 8 || t == 10 || (t >= 21 && t <= 26) || t == 28 || t == 29; }
// A type 9 object keeps a metafile handle in data. Treating it as a memory reference, to use, copy
// or dispose it, would be wrong.
bool dataIsRef(int16_t t) { return t != 9; }

// Fields of the little-endian records objects keep (bitmaps, picture data).
std::string_view view(const uint8_t* p, size_t n) { return std::string_view(reinterpret_cast<const char*>(p), n); }
// Both readers keep the sign: the bytes FF FF read as -1, which lets the header check refuse such
// a size with a plain comparison to 0.
int32_t le16(const uint8_t* p) { return int16_t(qwdraw::bytes::le16(view(p, 2), 0)); }
int32_t le32(const uint8_t* p) { return int32_t(qwdraw::bytes::le32(view(p, 4), 0)); }
// Writes the low byte first and drops everything above 16 bits.
void put16(uint8_t* p, int32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Copied out because the inline area is plain bytes shared by several layouts. The result has
// meaning for types 8, 9 and 20, for which vlInitEmbedRef stores this record.
vlEmbedPicture pictureOf(const vlEmbedRef* o) {
    vlEmbedPicture p;
    std::memcpy(&p, o->inlineArea, sizeof p);
    return p;
}

qwdraw::MetafileHandle metafileOf(const vlEmbedRef* o) { return vlPlatformObject<qwdraw::MetafileHandle>(o->data); }

// A current device in the globals takes precedence, so objects go to the same place as other
// drawing that is directed there.
vlDevice* drawingDevice(vlDoc* doc) { return doc->globals->currentDevice ? doc->globals->currentDevice : &doc->device; }

// A factor of 0 means that no scaling is in force, and the value is returned as it came.
int32_t scaled(const vlDoc* doc, int32_t v) {
    if (doc->device.scale.factor != 0) vlScaleValue(doc->device.scale.factor, 0, &v);
    return v;
}

// The text of a text object and its length (type 13 asks its procedure).
std::string textOf(vlDoc* doc, vlMemRef ref, const vlEmbedRef* o) {
    std::string text;
    if (o->data) {
        vlUsing<char> t(static_cast<vlMemRef>(o->data));
        // The length is bounded by the size of the reference, so data without a terminator is not
        // read past its end.
        text.assign(t.get(), strnlen(t.get(), size_t(t.count())));
    } else {
        const char* t = reinterpret_cast<const char*>(o->inlineArea);
        text.assign(t, strnlen(t, vlEmbedInlineBytes));
    }
    if (embedTypeOf(o) == 13 && o->proc) {
        // The procedure may shorten the text but not lengthen it: for 10 characters, an answer of
        // 25 gives 10 and an answer of -1 gives none.
        int32_t n = o->proc(doc, ref, 13, vlEmbedTextLength, o->userValue, reinterpret_cast<intptr_t>(text.c_str()),
                            o->extra);
        text.resize(size_t(std::clamp<int32_t>(n, 0, int32_t(text.size()))));
    }
    return text;
}

// Metafiles are deleted through the drawing system and references through the memory manager,
// while data the caller keeps is left alone. The pointer is cleared in each case, so a second call
// does nothing.
void freeData(vlEmbedRef* o, int16_t type) {
    if (!o->data) return;
    if (type == 9) {
        qwdraw::deleteObject(metafileOf(o));
    } else if (type == 5) {
        // The bitmap keeps no reference of its own besides its bytes here.
        vlDisposeMemory(static_cast<vlMemRef>(o->data));
    } else if (!callerKeepsData(type)) {
        vlDisposeMemory(static_cast<vlMemRef>(o->data));
    }
    o->data = nullptr;
}

// Ends the record's hold on its data: the last holder frees it.
void releaseData(vlEmbedRef* o) {
    int16_t type = embedTypeOf(o);
    // With two records sharing data the count goes from 2 to 1, and this record just forgets its
    // pointer. The next release brings it to 0 and frees both the counter and the data. The
    // counter is out of use before it is disposed.
    if (o->dataUses) {
        int32_t left;
        {
            vlUsing<int32_t> uses(o->dataUses);
            left = --uses[0];
        }
        if (left > 0) {
            o->data = nullptr;
        } else {
            vlDisposeMemory(o->dataUses);
            freeData(o, type);
        }
        o->dataUses = nullptr;
    } else {
        freeData(o, type);
    }
    // The second data is not counted: duplication gives each record its own copy, so it is freed
    // here whatever the count above said.
    if (o->secondData) {
        vlDisposeMemory(o->secondData);
        o->secondData = nullptr;
    }
}

// Copies data and its terminator into a reference of its own.
vlMemRef copyBytes(vlMemGlobals* mem, const void* bytes, int32_t n, int32_t terminator) {
    // The terminator bytes are not written here, so a text relies on new memory reading as zero.
    // The terminator may be many bytes: a type 13 text of 5 characters with room for 100 is asked
    // for with 5 and 96.
    vlMemRef r = vlNewMemory(mem, 1, n + terminator, 0, 1);
    // With nothing to copy, the reference is still put in use, to balance the release that
    // follows.
    if (n > 0) std::memcpy(vlUseMemory(r), bytes, size_t(n));
    else vlUseMemory(r);
    vlUnuseMemory(r);
    return r;
}

}  // namespace

// For these types freeData drops the pointer and frees nothing. Types 23 to 26 belong here as
// well. Type 33 is counted in its own record, which vlDisposeEmbedData looks after.
bool vlEmbedCallerKeepsData(int16_t type) { return type == 10 || (type >= 21 && type <= 26) || type == 33; }

// --- Bitmap records ---------------------------------------------------------------------------

bool vlReadBitmapHeader(const uint8_t* r, int32_t size, vlBitmapHeader* out) {
    // Accepts a record only if the pixels it describes lie inside its size, which is what allows
    // callers to copy rows without further checks. The output is written on success alone.
    if (!r || size < vlBitmapHeaderBytes) return false;
    vlBitmapHeader h{le16(r + 28), le16(r + 30), le16(r + 34), le16(r + 36)};
    if (h.width <= 0 || h.height <= 0 || h.rowBytes <= 0) return false;
    if (h.bitsPerPixel != 1 && h.bitsPerPixel != 4 && h.bitsPerPixel != 8 && h.bitsPerPixel != 24 &&
        h.bitsPerPixel != 32)
        return false;
    // A row must be long enough for its pixels: 10 pixels of 24 bits are 240 bits and need at
    // least 30 bytes. The products are formed in 64 bits so that large fields cannot wrap around.
    if (int64_t(h.width) * h.bitsPerPixel > int64_t(h.rowBytes) * 8) return false;
    if (int64_t(h.height) * h.rowBytes + vlBitmapHeaderBytes > size) return false;
    *out = h;
    return true;
}

// Makes a record with its header filled in and the pixels left for the caller. Width, height and
// row length go into 16-bit fields, so a value above 32767 reads back as negative and
// vlReadBitmapHeader refuses the record.
vlMemRef vlNewBitmapRecord(vlMemGlobals* mem, int32_t width, int32_t height, int32_t bitsPerPixel) {
    // Rounds a row up to whole 16-bit units: one pixel of 1 bit takes 2 bytes, 10 pixels of 24
    // bits take 30.
    int32_t rowBytes = ((width * bitsPerPixel + 15) / 16) * 2;
    vlMemRef r = vlNewMemory(mem, 1, vlBitmapHeaderBytes + rowBytes * height, 0, 1);
    auto* p = static_cast<uint8_t*>(vlUseMemory(r));
    put16(p + 28, width);
    put16(p + 30, height);
    put16(p + 32, 1);
    put16(p + 34, rowBytes);
    put16(p + 36, bitsPerPixel);
    vlUnuseMemory(r);
    return r;
}

void vlDrawBitmapBits(vlDevice* device, const uint8_t* bitmap, int32_t size, const vlRect* source,
                      const vlRect* target, int16_t mode) {
    // While a polygon is being recorded on the device, bitmaps are left out.
    if (device->polygonRecorder) return;
    vlBitmapHeader h;
    if (!vlReadBitmapHeader(bitmap, size, &h)) return;
    // The platform takes rows padded to 16 bits.
    int32_t padded = ((h.width * h.bitsPerPixel + 15) / 16) * 2;
    // The record's rows may be longer or shorter than the padded ones. A single 8-bit pixel in a
    // 1-byte row is padded to 2, and the added byte keeps the zero it has from here.
    std::vector<uint8_t> bits(size_t(padded) * size_t(h.height), 0);
    for (int32_t y = 0; y < h.height; ++y)
        std::memcpy(bits.data() + size_t(y) * size_t(padded), bitmap + vlBitmapHeaderBytes + size_t(y) * size_t(h.rowBytes),
                    size_t(std::min(padded, h.rowBytes)));
    qwdraw::BitmapHandle bm = qwdraw::createBitmap(h.width, h.height, 1, h.bitsPerPixel, bits.data(), bits.size());
    if (!bm.id) return;
    uint32_t rop = mode == 6 ? 0xEE0086u : mode == 7 ? 0x660046u : 0xCC0020u;
    if (qwdraw::Context* c = vlUseDeviceDC(device)) {
        std::unique_ptr<qwdraw::Context> memory = qwdraw::createMemoryContext(c);
        if (memory) {
            // The bitmap selected before is kept and put back after the copy, so that bm is no
            // longer held by the memory context when it is deleted.
            qwdraw::BitmapHandle old = memory->selectBitmap(bm);
            vlRect src = source ? *source : vlRect{0, 0, h.height, h.width};
            int32_t sw = src.right - src.left, sh = src.bottom - src.top;
            int32_t tw = target->right - target->left, th = target->bottom - target->top;
            // Equal sizes are copied pixel for pixel; stretching is left for targets that differ
            // from the source.
            if (sw == tw && sh == th)
                c->bitBlt(target->left, target->top, tw, th, memory.get(), src.left, src.top, rop);
            else
                c->stretchBlt(target->left, target->top, tw, th, memory.get(), src.left, src.top, sw, sh, rop);
            memory->selectBitmap(old);
        }
    }
    // Stands outside the test on purpose of pairing: it runs whether or not a context was
    // obtained.
    vlUnuseDeviceDC(device);
    qwdraw::deleteObject(bm);
}

// --- Making and disposing -----------------------------------------------------------------------

vlMemRef vlNewEmbedRef(vlMemGlobals* mem, int16_t type, const void* data, int32_t extra, uint32_t flags,
                       int32_t descent, int32_t appValue, vlEmbedHold held) {
    // Under a memory ID of its own: the document current now does not free
    // the object with itself.
    int32_t id = ++mem->lastMemoryId;
    // Declared outside the error frame so that the handler can dispose a half-made object, for
    // instance when vlInitEmbedRef raises an error for a damaged bitmap.
    vlMemRef ref = nullptr;
    vlMemoryIdScope scope(mem, id);
    return vlWithErrorFrame(
        mem,
        [&] {
            ref = vlNewMemory(mem, sizeof(vlEmbedRef), 1, 0, 1);
            {
                vlUsing<vlEmbedRef> o(ref);
                o->marker = vlEmbedMarker;
                // The type bits are masked out of the flags, so a caller's flags cannot change the
                // type.
                o->kind = uint32_t(uint16_t(type)) | (flags & ~uint32_t(vlEmbedTypeMask));
                o->color = 0xFFFFFF;
                int32_t one = 1;
                // vlDrawEmbedPlaceholder reads this first word: while it is not 0, the background
                // is the document's and not the object's colour. Types that keep something in the
                // inline area overwrite it.
                std::memcpy(o->inlineArea, &one, sizeof one);
                o->extra = extra;
                o->appValue = appValue;
                o->proc = vlDefaultEmbedProc;
                if (held == vlEmbedHold::held) {
                    // The maker's hold counts as one use. The object then outlives the last style
                    // that names it, until the maker calls vlReleaseEmbedRef.
                    o->useCount = 1;
                    o->kind |= vlEmbedHeld;
                }
            }
            // Comes last because it reads the type and the extra value stored above.
            vlInitEmbedRef(ref, data, descent);
            return ref;
        },
        [&](uint16_t) {
            if (ref) vlDisposeEmbedRef(nullptr, ref);
        });
}

// Takes in the data and derives the size, descent and insets from it. Bitmaps, texts and extra
// bytes are copied, while most other data is kept by pointer. New memory is made under the
// object's own memory ID, so that it lives as long as the object.
void vlInitEmbedRef(vlMemRef ref, const void* data, int32_t descent) {
    vlUsing<vlEmbedRef> o(ref);
    vlMemGlobals* mem = vlGetMemoryGlobals(ref);
    vlMemoryIdScope scope(mem, vlGetMemoryId(ref));
    int16_t type = embedTypeOf(o.get());
    // Types 28 and 29 hold text but are not marked, so they keep a measured size of their own in
    // place of the line's height, and vlEqualEmbedData compares their sizes.
    if (type == 11 || type == 13 || (type >= 23 && type <= 26)) o->kind |= vlEmbedTextLike;
    vlRect size{0, 0, 0, 0};
    switch (type) {
        case 0:
        case 1:
        case 2:
        case 14:
            if (data) {
                size = *static_cast<const vlRect*>(data);
                std::memcpy(o->inlineArea, &size, sizeof size);
                // A rounded rectangle without a corner size gets 16.
                if (type == 2 && (o->extra >> 16) == 0) o->extra |= kDefaultCorner << 16;
            }
            break;
        case 5:
            if (data) {
                auto src = static_cast<vlMemRef>(const_cast<void*>(data));
                vlUsing<uint8_t> bytes(src);
                vlBitmapHeader h;
                // Raising the error leaves this function at once; vlNewEmbedRef catches it and
                // disposes the record.
                if (!vlReadBitmapHeader(bytes.get(), bytes.count(), &h)) vlRaiseError(mem, vlErrBadStream, 0);
                // Copies the header and the rows alone, so bytes trailing after the pixels in the
                // source are not kept.
                o->data = copyBytes(mem, bytes.get(), h.height * h.rowBytes + vlBitmapHeaderBytes, 0);
                size = vlRect{0, 0, h.height, h.width};
            }
            break;
        case 6:
            o->data = const_cast<void*>(data);
            if (data) {
                vlUsing<int16_t> d(static_cast<vlMemRef>(const_cast<void*>(data)));
                // The drawing starts with its width and height as 16-bit values, in that order.
                if (vlGetMemoryByteSize(d.ref()) >= 4) size = vlRect{0, 0, d[1], d[0]};
            }
            break;
        case 8:
        case 20:
            o->data = const_cast<void*>(data);
            if (data) {
                vlUsing<uint8_t> d(static_cast<vlMemRef>(const_cast<void*>(data)));
                if (d.count() >= 20) {
                    vlEmbedPicture p{};
                    // The data holds left, top, right and bottom from byte 4 on, whereas vlRect
                    // takes top, left, bottom and right, hence the crossed offsets.
                    p.frame = vlRect{le32(d.get() + 8), le32(d.get() + 4), le32(d.get() + 16), le32(d.get() + 12)};
                    std::memcpy(o->inlineArea, &p, sizeof p);
                    size = p.frame;
                }
            }
            break;
        case 9:
            if (data) {
                const auto* m = static_cast<const vlMetafileDesc*>(data);
                o->data = m->metafile;
                vlEmbedPicture p{};
                p.frame = m->frame;
                // Scales come in tenths and are kept as 16.16 values.
                p.hScale = int32_t((int64_t(m->hScale) << 16) / 10);
                // The shift is made in 64 bits because 32768 tenths would already overflow 32. A
                // scale of 1000 tenths becomes 6553600, which is 100.0.
                p.vScale = int32_t((int64_t(m->vScale) << 16) / 10);
                p.mapMode = m->mapMode;
                p.xExt = m->xExt;
                p.yExt = m->yExt;
                std::memcpy(o->inlineArea, &p, sizeof p);
                size = m->frame;
                if (vlIsEmptyRect(&size)) size = vlRect{0, 0, kEmptyFrameSide, kEmptyFrameSide};
            } else {
                size = vlRect{0, 0, kEmptyFrameSide, kEmptyFrameSide};
            }
            break;
        case 11:
        case 13:
        case 28:
        case 29: {
            const char* text = data ? static_cast<const char*>(data) : "";
            int32_t n = int32_t(std::strlen(text));
            // For type 13 the extra value is the largest number of characters, and a longer text
            // is cut to it.
            if (type == 13) n = std::min(n, std::max(o->extra, 0));
            // Type 13 reserves its full capacity at once: an extra value of 100 needs 101 bytes
            // and goes to a reference even for a short text, while 20 needs 21 and stays inline.
            // vlSetEmbedText has to apply the same rule.
            int32_t room = type == 13 ? std::max(o->extra, 0) + 1 : n + 1;
            // Clears the starting 1 in the first word and provides the terminator for an inline
            // text.
            std::memset(o->inlineArea, 0, sizeof o->inlineArea);
            if (room <= kInlineTextBytes)
                std::memcpy(o->inlineArea, text, size_t(n));
            else
                o->data = copyBytes(mem, text, n, room - n);
            break;
        }
        case 12:
            if (data && o->extra > 0) o->data = copyBytes(mem, data, o->extra, 0);
            break;
        case 33:
            o->data = const_cast<void*>(data);
            if (data) {
                vlUsing<uint8_t> d(static_cast<vlMemRef>(const_cast<void*>(data)));
                // The record has to reach past byte 201 before its height at 200 and width at 198
                // are read; a shorter one leaves the size unset.
                if (d.count() >= 202) size = vlRect{0, 0, le16(d.get() + 200), le16(d.get() + 198)};
            }
            break;
        case 36:
            o->data = const_cast<void*>(data);
            if (data) o->extra = vlGetMemoryByteSize(static_cast<vlMemRef>(const_cast<void*>(data)));
            break;
        case 10:
        case 21:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
        case 1024:
            o->data = const_cast<void*>(data);
            break;
        default:
            break;
    }
    // Types without a frame leave size empty, and the width and height then stay as they were.
    if (!vlIsEmptyRect(&size)) {
        o->width = size.right;
        o->height = size.bottom;
    }
    // A negative descent is an absolute 16.16 length, any other a 16.16 percentage of the height.
    // With a height of 40 and 25 percent, 40 * 1638400 / 100 is 655360, which rounds to 10.
    if (descent < 0)
        o->descent = vlFixRound(-descent);
    else
        o->descent = int32_t((int64_t(o->height) * descent / 100 + 0x8000) >> 16);
    // objectTotal adds the side insets to the width, so an object 40 wide takes 42 in its line.
    o->insetTop = o->insetBottom = o->insetLeft = o->insetRight = 1;
}

// The fields are copied out first so that the record is not in use while its procedure runs or
// when it is disposed. The document may be null, as it is after a failed creation.
void vlDisposeEmbedRef(vlDoc* doc, vlMemRef ref) {
    if (!ref) return;
    vlEmbedProc proc;
    int16_t type;
    int32_t userValue;
    {
        vlUsing<vlEmbedRef> o(ref);
        proc = o->proc ? o->proc : vlDefaultEmbedProc;
        type = embedTypeOf(o.get());
        userValue = o->userValue;
    }
    // The procedure frees the data and this function just the record. A custom procedure therefore
    // has to pass this verb on to vlDefaultEmbedProc or free the data itself.
    proc(doc, ref, type, vlEmbedDispose, userValue, 0, 0);
    vlDisposeMemory(ref);
}

void vlReleaseEmbedRef(vlDoc* doc, vlMemRef ref) {
    if (!ref) return;
    int32_t left;
    {
        vlUsing<vlEmbedRef> o(ref);
        // Held at 0, so releasing an object that has no counted use disposes it too.
        o->useCount = std::max(o->useCount - 1, 0);
        left = o->useCount;
    }
    if (left == 0) vlDisposeEmbedRef(doc, ref);
}

// --- Data ---------------------------------------------------------------------------------

bool vlEmbedTextIsEmpty(const vlEmbedRef* o) {
    int16_t t = embedTypeOf(o);
    // Type 12 is judged by its byte count, not its bytes. Types that hold neither text nor a type
    // 36 reference are reported as not empty.
    if (t == 12) return o->extra == 0;
    if (!(isTextType(t) || t == 36)) return false;
    if (o->data) {
        vlUsing<char> text(static_cast<vlMemRef>(o->data));
        return text.count() == 0 || text[0] == 0;
    }
    return o->inlineArea[0] == 0;
}

// Replaces the text of a text object and ignores other types. A negative length counts as 0.
void vlSetEmbedText(vlMemRef ref, const char* text, int32_t length) {
    vlUsing<vlEmbedRef> o(ref);
    if (!isTextType(embedTypeOf(o.get()))) return;
    vlMemGlobals* mem = vlGetMemoryGlobals(ref);
    vlMemoryIdScope scope(mem, vlGetMemoryId(ref));
    // The old data goes before the new text is copied, so the text passed in must not point into
    // this object's own reference.
    releaseData(o.get());
    std::string t(text, size_t(std::max(length, 0)));
    // Cuts at the first zero byte: five bytes with a zero in third place leave two characters.
    t.resize(strnlen(t.c_str(), t.size()));
    if (embedTypeOf(o.get()) == 13) t.resize(std::min(t.size(), size_t(std::max(o->extra, 0))));
    int32_t room = embedTypeOf(o.get()) == 13 ? std::max(o->extra, 0) + 1 : int32_t(t.size()) + 1;
    std::memset(o->inlineArea, 0, sizeof o->inlineArea);
    if (room <= kInlineTextBytes)
        std::memcpy(o->inlineArea, t.data(), t.size());
    else
        o->data = copyBytes(mem, t.data(), int32_t(t.size()), room - int32_t(t.size()));
}

void vlDisposeEmbedData(vlEmbedRef* o) {
    if (embedTypeOf(o) == 33 && o->data) {
        // The described object's record counts its holders at byte 216.
        auto rec = static_cast<vlMemRef>(o->data);
        bool last = false;
        {
            vlUsing<uint8_t> r(rec);
            // A record too short to hold the counter is not disposed here. Otherwise the count is
            // lowered and written back low byte first, and the holder that brings it to 0 disposes
            // the record.
            if (r.count() >= 220) {
                int32_t n = le32(r.get() + 216) - 1;
                r[216] = uint8_t(n);
                r[217] = uint8_t(n >> 8);
                r[218] = uint8_t(n >> 16);
                r[219] = uint8_t(n >> 24);
                last = n <= 0;
            }
        }
        if (last) vlDisposeMemory(rec);
        // Cleared before releaseData runs, so the general path finds nothing left to handle.
        o->data = nullptr;
    }
    releaseData(o);
}

// Expects a record that was copied byte by byte, so its pointers are still the original's. It
// gives the copy a right of its own to the data, by sharing, counting or copying.
void vlDuplicateEmbedData(vlEmbedRef* o) {
    int16_t type = embedTypeOf(o);
    if (o->data) {
        if (sharesData(type) && callerKeepsData(type)) {
            // The caller's data: shared as it is.
        } else if (sharesData(type) && o->dataUses) {
            // Owned data is shared only through the count its original made,
            // so that the last holder alone frees it.
            vlUsing<int32_t> uses(o->dataUses);
            uses[0] += 1;
        } else if (type == 9) {
            o->data = vlObjectHandle(qwdraw::copyMetafile(metafileOf(o)));
            // The copy now owns its data alone. Keeping the original's counter would make a
            // release of this record lower a count it is not part of.
            o->dataUses = nullptr;
        } else if (dataIsRef(type)) {
            o->data = vlDuplicateMemory(static_cast<vlMemRef>(o->data));
            o->dataUses = nullptr;
        }
    }
    if (o->secondData) o->secondData = vlDuplicateMemory(o->secondData);
}

// Copies the record under a memory ID of its own and then lets the object's procedure sort out the
// data.
vlMemRef vlDuplicateEmbedRef(vlMemRef ref) {
    vlMemGlobals* mem = vlGetMemoryGlobals(ref);
    int32_t id = ++mem->lastMemoryId;
    vlMemoryIdScope scope(mem, id);
    vlEmbedRef copy;
    {
        vlUsing<vlEmbedRef> o(ref);
        // A shared datum gets its use count in the original first, so that
        // both records hold the same one.
        if (o->data && sharesData(embedTypeOf(o.get())) && !callerKeepsData(embedTypeOf(o.get())) && !o->dataUses) {
            o->dataUses = vlNewMemory(mem, sizeof(int32_t), 1, 0, 1);
            vlUsing<int32_t> uses(o->dataUses);
            // Starts at 1 for the original; the duplicate verb below raises it to 2 for the copy.
            uses[0] = 1;
        }
        // Taken after the counter exists, so that both records point to the same one.
        copy = *o.get();
    }
    // The copy begins without uses or holder. The style record that comes to name it adds the
    // first use.
    copy.useCount = 0;
    copy.kind &= ~uint32_t(vlEmbedHeld);
    copy.style = nullptr;
    vlMemRef out = vlNewMemory(mem, sizeof(vlEmbedRef), 1, 0, 1);
    vlUsing<vlEmbedRef> o(out);
    *o.get() = copy;
    vlEmbedProc proc = o->proc ? o->proc : vlDefaultEmbedProc;
    // Up to this call the copy still points to the original's data. A custom procedure has to pass
    // the verb on to vlDefaultEmbedProc or separate the data itself, or both records would free
    // the same memory.
    proc(nullptr, out, embedTypeOf(o.get()), vlEmbedDuplicate, o->userValue, 0, 0);
    return out;
}

bool vlEqualEmbedData(const vlEmbedRef* a, const vlEmbedRef* b, int32_t valueA, int32_t valueB) {
    if (embedTypeOf(a) != embedTypeOf(b) || a->appValue != b->appValue || a->extra != b->extra || valueA != valueB)
        return false;
    // The size of text-like objects is left out of the comparison because measuring writes the
    // current width into the record.
    bool textLike = (a->kind & vlEmbedTextLike) != 0;
    if (!textLike && (a->width != b->width || a->height != b->height)) return false;
    return std::memcmp(a->inlineArea, b->inlineArea, vlEmbedInlineBytes) == 0;
}

// --- The default procedure --------------------------------------------------------------------

int32_t vlDefaultEmbedProc(vlDoc* doc, vlMemRef ref, int16_t type, int16_t verb, int32_t, intptr_t arg,
                           intptr_t arg2) {
    vlMemRef linked = nullptr;
    {
        // The link is read and the record released before the call below, which works on the
        // linked record with that object's own type and user value.
        vlUsing<vlEmbedRef> o(ref);
        linked = o->linked;
    }
    // A linked object answers every verb but dispose.
    if (linked && verb != vlEmbedDispose) {
        vlUsing<vlEmbedRef> l(linked);
        return vlDefaultEmbedProc(doc, linked, embedTypeOf(l.get()), verb, l->userValue, arg, arg2);
    }
    switch (verb) {
        case vlEmbedDrawVerb: {
            vlUsing<vlEmbedRef> o(ref);
            if (doc && arg) vlDrawEmbedPlaceholder(doc, o.get(), reinterpret_cast<const vlRect*>(arg));
            return 0;
        }
        // The limit arrives as the second argument. textOf passes the extra value, so a type 13
        // text shows at most that many characters.
        case vlEmbedTextLength:
            return arg ? int32_t(std::min<size_t>(std::strlen(reinterpret_cast<const char*>(arg)), size_t(std::max<intptr_t>(arg2, 0))))
                       : 0;
        case vlEmbedMouseDown:
            // These types report a click by their style's id and leave the selection alone; the
            // others select their pair through vlEmbedClick. The id is available because callProc
            // sets the style for the length of the call.
            if (type == 4 || type == 28 || type == 29) {
                vlUsing<vlEmbedRef> o(ref);
                return o->style ? vlEmbedUniqueId(o->style) : 0;
            }
            return doc ? vlEmbedClick(doc, ref, int32_t(arg2)) : 0;
        case vlEmbedMouseMoved:
        case vlEmbedMouseUp:
        case vlEmbedDoubleClick: {
            vlUsing<vlEmbedRef> o(ref);
            return o->style ? vlEmbedUniqueId(o->style) : 0;
        }
        case vlEmbedDispose: {
            {
                vlUsing<vlEmbedRef> o(ref);
                vlDisposeEmbedData(o.get());
                o->linked = nullptr;
            }
            // The linked record is freed directly, without a call to its own procedure. This is
            // why dispose is kept out of the forwarding above: this record's data and the linked
            // one's both have to go.
            if (linked) {
                {
                    vlUsing<vlEmbedRef> l(linked);
                    vlDisposeEmbedData(l.get());
                }
                vlDisposeMemory(linked);
            }
            return 0;
        }
        case vlEmbedDuplicate: {
            vlUsing<vlEmbedRef> o(ref);
            vlDuplicateEmbedData(o.get());
            return 0;
        }
        default:
            return 0;
    }
}

// --- Styles -----------------------------------------------------------------------------------

vlMemRef vlEmbedOfStyle(const vlStyleInfo* style) { return static_cast<vlMemRef>(style->embedRef); }

// Gives the first style that names the object, or -1. The null test matters because plain text
// styles have a null object and would match.
int32_t vlStyleNamingObject(vlDoc* doc, vlMemRef object) {
    if (!object || !doc->styles) return -1;
    vlUsing<vlStyleInfo> styles(doc->styles);
    for (int32_t i = 0; i < styles.count(); ++i)
        if (styles[i].embedRef == object) return i;
    return -1;
}

// Turns a text style into an object's style. It starts from the default hooks, so hooks that the
// surrounding text carried do not survive on the object.
void vlInstallEmbedHooks(vlGlobals* g, vlStyleInfo* s, const vlEmbedRef* o, int32_t value) {
    std::memcpy(s->hooks, g->defaultStyle.hooks, sizeof s->hooks);
    bool textLike = (o->kind & vlEmbedTextLike) != 0;
    s->unitCount = 1;
    // Dropping the initialised bit makes vlEmbedStyleInitProc work out the ascent and descent for
    // this object; with the bit set it would return early and keep the text's.
    s->classFlags &= ~uint32_t(vlClassObject | vlClassTextObject | vlClassEmbedded | vlClassInitialised);
    s->classFlags |= (textLike && (o->kind & vlEmbedTextClass)) ? vlClassTextObject : vlClassObject;
    if (o->kind & vlEmbedDisposeNotify) s->classFlags |= vlClassEmbedded;
    vlSetHook<vlShInit>(s, vlEmbedStyleInitProc);
    vlSetHook<vlShMeasure>(s, vlEmbedMeasureProc);
    // The pair gets character classes of its own only for a non-text object inserted with a
    // nonzero value; others keep the default class hook.
    if (!textLike && value != 0) vlSetHook<vlShCharClass>(s, vlEmbedCharClassProc);
    vlSetHook<vlShDraw>(s, vlEmbedDrawProc);
    vlSetHook<vlShCreated>(s, vlEmbedStyleNewProc);
    vlSetHook<vlShDeleted>(s, vlEmbedStyleDeleteProc);
    // With a nonzero value the hook first replaces itself, then turns the style back to plain
    // text; with zero the plain procedure is installed from the start.
    vlSetHook<vlShInsertStyle>(s, value != 0 ? vlEmbedInsertStyleProc : vlEmbedPlainInsertStyleProc);
    vlSetHook<vlShSelectNotify>(s, vlEmbedSelectProc);
    if (o->kind & vlEmbedDisposeNotify) vlSetHook<vlShTextDispose>(s, vlEmbedTextDisposeProc);
}

// Builds the style that will carry the object and tells the procedure about it. Font and both
// masks may be null. Returns the object's type. The style is the caller's and is not yet in the
// document's list.
int16_t vlSetupEmbedStyle(vlDoc* doc, int32_t offset, vlMemRef ref, int32_t value, vlEmbedProc proc,
                          int32_t userValue, vlStyleInfo* style, vlStyleInfo* styleMask, vlFontInfo* font,
                          vlFontInfo* fontMask, bool insertion) {
    // The insertion style, or the style of the text before the offset.
    {
        vlUsing<vlStyleInfo> styles(doc->styles);
        // 0xFFFF means that no insertion style is set; the style of the text before the offset
        // then serves.
        int32_t index = doc->insertStyle != 0xFFFF ? doc->insertStyle : 0;
        if (!insertion || doc->insertStyle == 0xFFFF) {
            // At the start of the text there is no character before, so the first character's
            // style is taken.
            int32_t at = std::max(offset - 1, 0);
            vlStyleInfo* s = vlUseStyleAtOffset(doc, at);
            // The index is the distance between two pointers into the same array, which holds
            // because styles keeps the list in use here.
            index = int32_t(s - styles.get());
            vlUnuseMemory(doc->styles);
        }
        *style = styles[std::clamp(index, 0, styles.count() - 1)];
        if (font) {
            vlUsing<vlFontInfo> fonts(doc->fonts);
            int32_t f = style->fontIndex;
            if (fonts.count() > 0) *font = fonts[std::clamp<int32_t>(f, 0, fonts.count() - 1)];
        }
    }
    if (fontMask) vlFillFontInfo(fontMask, 0xFF);
    vlSetInsertOffset(doc, offset);
    int16_t type;
    {
        vlUsing<vlEmbedRef> o(ref);
        if (proc) o->proc = proc;
        type = embedTypeOf(o.get());
        vlInstallEmbedHooks(doc->globals, style, o.get(), value);
        style->embedRef = ref;
        vlEmbedUserValue(style) = userValue;
        vlEmbedAppValue(style) = o->appValue;
        vlEmbedInsertValue(style) = value;
        // A new id for each insertion lets a click tell two objects apart even if their data is
        // equal.
        vlEmbedUniqueId(style) = vlNewUniqueId(doc->self);
        o->style = style;
        o->userValue = userValue;
    }
    {
        vlEmbedProc p = proc ? proc : vlDefaultEmbedProc;
        p(doc, ref, type, vlEmbedInitialise, userValue, reinterpret_cast<intptr_t>(style), 0);
        vlUsing<vlEmbedRef> o(ref);
        // The pointer named the caller's own style record and was meant for the call above. Left
        // in place, it would dangle once that record is gone.
        o->style = nullptr;
    }
    if (styleMask) {
        // Starts from zeros and sets all bits in the object's fields, the class flags and the
        // hooks, which separates what the object brings from what the text's style had.
        vlFillStyleInfo(styleMask, 0);
        styleMask->unitCount = -1;
        styleMask->classFlags = 0xFFFFFFFF;
        std::memset(&styleMask->embedRef, 0xFF, sizeof styleMask->embedRef);
        styleMask->objectUserValue = styleMask->objectAppValue = styleMask->objectUniqueId = styleMask->objectInsertValue = -1;
        std::memset(styleMask->hooks, 0xFF, sizeof styleMask->hooks);
    }
    return type;
}

// Looks for an object in the document that can stand in for this one. On a match the caller's
// style is replaced whole by the document's, object included; otherwise it is left untouched and
// null is returned.
vlMemRef vlFindSharedEmbedStyle(vlDoc* doc, vlMemRef ref, vlStyleInfo* style) {
    vlUsing<vlEmbedRef> o(ref);
    vlUsing<vlStyleInfo> styles(doc->styles);
    for (int32_t i = 0; i < styles.count(); ++i) {
        vlMemRef other = vlEmbedOfStyle(&styles[i]);
        if (!other || other == ref) continue;
        vlUsing<vlEmbedRef> x(other);
        if (vlEqualEmbedData(x.get(), o.get(), vlEmbedInsertValue(&styles[i]), vlEmbedInsertValue(style))) {
            *style = styles[i];
            // The count belongs to the record in the list; this copy is not used by any text yet.
            style->usage = 0;
            return other;
        }
    }
    return nullptr;
}

// Replaces the selection with the object, at the offset given or at the insertion point. The
// object passed in may be disposed in favour of an equal one already in the document, so the
// caller should not rely on ref afterwards unless it holds a further use.
int32_t vlInsertEmbedRef(vlDocRef docRef, vlMemRef ref, int32_t offset, int32_t value, vlEmbedProc proc,
                         int32_t userValue, vlDrawMode drawMode) {
    vlUsing<vlDoc> hold(docRef);
    vlDoc* doc = hold.get();
    // Pending typed text and the selection are dealt with first, because both change the text's
    // length and the offsets worked out below.
    vlFlushTypingIn(doc);
    if (doc->selectCount != 0) vlDeleteRanges(doc, nullptr, vlDrawNone);
    // A negative offset asks for the insertion point, and a larger one is held to the text: 500 in
    // a text of 100 becomes 100.
    int32_t at = offset < 0 ? vlInsertionOffset(doc) : std::clamp(offset, 0, doc->textSize);
    vlStyleInfo style;
    vlFontInfo font;
    vlSetupEmbedStyle(doc, at, ref, value, proc, userValue, &style, nullptr, &font, nullptr, true);
    bool shared = false;
    uint32_t kind;
    {
        vlUsing<vlEmbedRef> o(ref);
        kind = o->kind;
    }
    if (kind & vlEmbedShared) {
        if (vlMemRef found = vlFindSharedEmbedStyle(doc, ref, &style)) {
            // The document's equal object and its style serve; this object
            // is not needed.
            vlSetHook<vlShInsertStyle>(&style, vlEmbedInsertStyleProc);
            // The object is disposed when nobody but its maker holds it. With a count of 2 or more
            // it stays for the other holders.
            int32_t held = 0;
            {
                vlUsing<vlEmbedRef> o(ref);
                held = (o->kind & vlEmbedHeld) ? o->useCount : 0;
            }
            if (held <= 1) vlDisposeEmbedRef(doc, ref);
            ref = found;
            shared = true;
        }
    }
    int32_t fontIndex = vlAddFont(doc, &font);
    // If no font index was obtained, the style keeps the one it was built with.
    if (fontIndex >= 0) style.fontIndex = int16_t(fontIndex);
    doc->insertStyle = uint16_t(vlAddStyle(doc, nullptr, 9, &style));
    // Cached character positions around the insertion point go, two characters to either side.
    vlInvalidateCharLocsInRange(doc, std::max(at - 2, 0), std::min(at + 2, doc->textSize));
    // The two characters that stand for the object. Measuring, drawing and hit testing all work
    // out which half they are at from an even or odd distance to the start of the run, so the pair
    // must stay together.
    static const uint8_t kPair[2] = {'[', ']'};
    int32_t result = vlInsertText(docRef, kPair, 2, -1, vlInsertModeData, 0, drawMode);
    if (shared) vlAdjustInsertStyle(doc);
    return result;
}

void vlEmbedStyleInitProc(vlDoc* doc, vlStyleInfo* style, vlFontInfo* font) {
    vlMemRef ref = vlEmbedOfStyle(style);
    if (!ref) {
        vlDefaultStyleInitProc(doc, style, font);
        return;
    }
    vlUsing<vlEmbedRef> o(ref);
    bool textLike = (o->kind & vlEmbedTextLike) != 0;
    // A text-like object takes its height from the font, so it is worked out again each time;
    // another object's height is fixed and done once.
    if ((style->classFlags & vlClassInitialised) && !textLike) return;
    vlDefaultStyleInitProc(doc, style, font);
    if (!textLike) {
        // With a height of 40, a descent of 10 and insets of 1, the ascent becomes 31. The descent
        // side is 11, from which the leading is taken off, so that descent and leading together
        // still make 11.
        style->ascent = o->height - o->descent + o->insetTop;
        style->descent = o->insetBottom + o->descent - style->leading;
        if (o->kind & vlEmbedAscentCovers)
            style->ascent = std::max(style->ascent, o->height);
        else if (o->kind & vlEmbedOnDescent)
            style->descent = std::max(style->descent, o->height - o->descent);
    }
    style->classFlags |= vlClassInitialised;
}

// Measures the whole text once and returns the distance from the last non-blank to the end; for
// two letters and two blanks that is p[4] - p[2]. Text without trailing blanks returns 0 before
// any measuring.
int32_t vlTrailingBlankWidth(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t length) {
    int32_t n = length;
    while (n > 0 && text[n - 1] == ' ') --n;
    if (n == length) return 0;
    std::vector<int32_t> p(size_t(length) + 1, 0);
    vlDefaultMeasureProc(doc, walk, text, length, 0, p.data(), nullptr, vlMeasurePositions, -1, 0, 0);
    return p[size_t(length)] - p[size_t(n)];
}

namespace {

// An object is taken at most this wide, high or deep (the drawing system's
// 16-bit coordinates): a damaged stored record's width of a billion would
// otherwise carry the positions of its line past the range of int.
constexpr int32_t kObjectExtentLimit = 32767;

// The limit holds in both directions, so a damaged negative value is bounded as well.
int32_t boundedExtent(int64_t v) { return int32_t(std::clamp<int64_t>(v, -kObjectExtentLimit, kObjectExtentLimit)); }

// The width an object takes in its line (insets included), its text
// measured for text objects.
int32_t objectTotal(vlDoc* doc, vlStyleWalk* walk, vlMemRef ref, int16_t mode) {
    int32_t width;
    vlEmbedRef copy;
    {
        // Works on a copy, so the record is not held in use while the text is measured and the
        // procedure is called.
        vlUsing<vlEmbedRef> o(ref);
        copy = *o.get();
    }
    width = copy.width;
    if (isTextType(embedTypeOf(&copy))) {
        std::string text = textOf(doc, ref, &copy);
        std::vector<int32_t> p(text.size() + 1, 0);
        vlDefaultMeasureProc(doc, walk, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), 0,
                             p.data(), nullptr, vlMeasurePositions, -1, 0, 0);
        width = p[text.size()] - p[0];
        if (copy.kind & vlEmbedTrailingBlanks)
            width += vlTrailingBlankWidth(doc, walk, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
        {
            vlUsing<vlEmbedRef> o(ref);
            // Stored so that objectRectAt and the next reader of the record find the width that
            // was measured with the current font.
            o->width = width;
        }
        // The procedure learns the width during layout, not again at each paint.
        if (mode != vlMeasureDraw) {
            vlEmbedProc proc = copy.proc ? copy.proc : vlDefaultEmbedProc;
            proc(doc, ref, embedTypeOf(&copy), vlEmbedMeasured, copy.userValue, width, 0);
        }
        if (text.empty()) width = std::max(width, copy.emptyMinWidth);
    }
    if (copy.minWidth > 0) width = std::max(width, copy.minWidth);
    // The width is bounded first and then the sum with the insets, formed in 64 bits, so a stored
    // width of a billion ends up as 32767.
    return boundedExtent(int64_t{copy.insetLeft} + boundedExtent(width) + copy.insetRight);
}

// Where the run of the walk's style starts.
int32_t runStart(const vlStyleWalk* walk) { return walk->styleRuns[walk->styleRunIndex].offset; }

}  // namespace

// Spreads the object's width over its two characters. A style without an object falls back to
// plain text measuring. The text bytes play no part for an object.
int32_t vlEmbedMeasureProc(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t length, int32_t extra,
                           int32_t* positions, int16_t* kinds, int16_t mode, int32_t docOffset, int16_t scaleMode,
                           int16_t direction) {
    vlMemRef ref = vlEmbedOfStyle(walk->style);
    if (!ref)
        return vlDefaultMeasureProc(doc, walk, text, length, extra, positions, kinds, mode, docOffset, scaleMode,
                                    direction);
    if (kinds && length > 0) std::memset(kinds, 0, size_t(length) * sizeof *kinds);
    int32_t total = objectTotal(doc, walk, ref, mode);
    // An odd width leaves the extra unit to the second character: 41 is split into 20 and 21.
    int32_t half = total / 2;
    // Each pair of characters shares the object's width; the second ends it.
    int32_t parity = docOffset >= 0 ? (docOffset - runStart(walk)) & 1 : 0;
    if (mode == vlMeasureWidths) {
        for (int32_t i = 0; i < length; ++i) positions[i] = ((i + parity) & 1) ? total - half : half;
        return total * ((length + 1) / 2);
    }
    int32_t start = positions[0];
    // Measuring may begin on the second character of a pair. With a width of 42 and a start of
    // 100, an odd parity puts the pair's start at 79, so the first position comes out at 121, just
    // the remaining half further on. With an even one, positions run 121, 142, 163, 184.
    int32_t pairStart = start - (parity ? half : 0);
    for (int32_t i = 1; i <= length; ++i) {
        int32_t k = i + parity;
        positions[i] = pairStart + (k / 2) * total + ((k & 1) ? half : 0);
    }
    return positions[length];
}

// The two halves of a pair get different class bits, limited to those asked for. Without a
// document offset or a walk, the half is judged by the distance from start.
uint32_t vlEmbedCharClassProc(vlDoc*, vlStyleWalk* walk, const uint8_t*, int32_t offset, int32_t start, int32_t,
                              int32_t position, uint32_t mask) {
    // The last unit closes the pair.
    bool last = (offset >= 0 && walk) ? ((offset + position - runStart(walk)) & 1) != 0 : ((position - start) & 1) != 0;
    return (last ? 0x1036u : 0x806u) & mask;
}

namespace {

// The units are those of whoever fills it: the drawing hook passes scaled values, so objectRectAt
// scales the object's sizes to match.
struct LineGeometry {
    int32_t baseline;  // v
    int32_t ascent;    // of the line above the baseline
    int32_t descent;   // of the line below it
};

// Places the object's rectangle, without its insets, in the line at h. The flags are tested in
// order, so text-like wins over centred.
vlRect objectRectAt(vlDoc* doc, const vlEmbedRef* o, int32_t h, const LineGeometry& line) {
    const int32_t width = scaled(doc, boundedExtent(o->width)), height = scaled(doc, boundedExtent(o->height)),
                  descent = scaled(doc, boundedExtent(o->descent));
    vlRect r;
    r.left = h + scaled(doc, o->insetLeft);
    r.right = r.left + width;
    if (o->kind & vlEmbedTextLike) {
        // A text-like object covers the line's full height, whatever height its record holds.
        r.top = line.baseline - line.ascent;
        r.bottom = line.baseline + line.descent;
    } else if (o->kind & vlEmbedCentred) {
        // With the baseline at 100, an ascent of 30, a descent of 10 and a height of 20, the top
        // is 70 + (40 - 20) / 2, which is 80.
        r.top = line.baseline - line.ascent + (line.ascent + line.descent - height) / 2;
        r.bottom = r.top + height;
    } else if (o->kind & vlEmbedOnDescent) {
        r.top = line.baseline - line.ascent + line.descent - height;
        r.bottom = r.top + height;
    } else {
        // The usual case: the object hangs below the baseline by its descent. With the baseline at
        // 100, a height of 40 and a descent of 10, it spans 70 to 110.
        r.bottom = line.baseline + descent;
        r.top = r.bottom - height;
    }
    return r;
}

// Lends the style to the object for one call, so that the procedure can read its id, and takes it
// back afterwards. The record is not in use during the call but is needed after it, so the
// procedure must not dispose the object. A null style passes a user value of 0.
int32_t callProc(vlDoc* doc, vlMemRef ref, vlStyleInfo* style, int16_t verb, intptr_t arg, intptr_t arg2) {
    vlEmbedProc proc;
    int16_t type;
    {
        vlUsing<vlEmbedRef> o(ref);
        proc = o->proc ? o->proc : vlDefaultEmbedProc;
        type = embedTypeOf(o.get());
        o->style = style;
        if (style) o->userValue = vlEmbedUserValue(style);
    }
    int32_t result = proc(doc, ref, type, verb, style ? vlEmbedUserValue(style) : 0, arg, arg2);
    vlUsing<vlEmbedRef> o(ref);
    o->style = nullptr;
    return result;
}

}  // namespace

// Draws the object of each pair in the segment, or passes plain text on when the style names none.
// The state's endH tells the caller where the next segment starts.
void vlEmbedDrawProc(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t start, int32_t length,
                     vlDrawState* state, int32_t extra, vlDrawMode mode) {
    vlMemRef ref = vlEmbedOfStyle(walk->style);
    if (!ref) {
        vlDefaultDrawTextProc(doc, walk, text, start, length, state, extra, mode);
        return;
    }
    int32_t total = scaled(doc, objectTotal(doc, walk, ref, vlMeasureDraw));
    int32_t half = total / 2;
    // Odd when the segment begins with the second character of a pair.
    int32_t parity = (state->offset - runStart(walk)) & 1;
    int32_t lineDescent = state->line ? scaled(doc, state->line->baseline) : 0;
    LineGeometry line{state->v, state->lineAscent, lineDescent};
    vlEmbedRef copy;
    {
        vlUsing<vlEmbedRef> o(ref);
        copy = *o.get();
    }
    // Steps back to where the pair began, so the object is placed as a whole: with a width of 42
    // and the pen at 200, it starts at 179.
    int32_t h = state->h - (parity ? half : 0);
    for (int32_t i = parity ? 1 : 0; i < length + parity; i += 2, h += total) {
        vlRect r = objectRectAt(doc, &copy, h, line);
        if (isTextType(embedTypeOf(&copy))) {
            std::string t = textOf(doc, ref, &copy);
            // The text is drawn through a copy of the state, so what the default drawing changes
            // in it does not disturb the end position set below.
            vlDrawState s = *state;
            s.h = r.left;
            vlDefaultDrawTextProc(doc, walk, reinterpret_cast<const uint8_t*>(t.data()), 0, int32_t(t.size()), &s, 0,
                                  mode);
            continue;
        }
        vlDevice* d = drawingDevice(doc);
        intptr_t clip = 0;
        if (copy.kind & vlEmbedClipped) clip = vlBeginRectClip(d, &r, nullptr);
        callProc(doc, ref, walk->style, vlEmbedDrawVerb, reinterpret_cast<intptr_t>(&r), 0);
        if (copy.kind & vlEmbedClipped) vlEndRectClip(d, clip);
    }
    // Counts whole pairs, including one that was entered halfway. For a width of 42 from 200, two
    // characters end at 242; a lone second half starts at 179 and ends at 221.
    state->endH = state->h - (parity ? half : 0) + total * ((length + parity + 1) / 2);
    state->drawnV = state->v;
}

void vlEmbedStyleNewProc(vlDoc* source, vlDoc* doc, int16_t verb, vlMemRef, vlStyleInfo* style) {
    vlMemRef ref = vlEmbedOfStyle(style);
    if (!ref) return;
    // Every record that names the object holds one use of it, as its
    // deletion gives one back: a style sheet made from an object's style
    // (a damaged document's) too, though it gets no id and no copy.
    if (verb == 8) {
        vlUsing<vlEmbedRef> o(ref);
        o->useCount += 1;
        return;
    }
    // Records made from one another inside a document keep the id their
    // insertion gave, so that they still compare equal; a copy from another
    // document gets one of this document.
    if (vlEmbedUniqueId(style) == 0 || source != nullptr) vlEmbedUniqueId(style) = vlNewUniqueId(doc->self);
    uint32_t kind;
    {
        vlUsing<vlEmbedRef> o(ref);
        kind = o->kind;
    }
    // A copy going to another document gets an object of its own if the object asks for it. The
    // use is then counted on the duplicate, and the original's count stays as it was.
    if ((kind & vlEmbedDuplicateOnCopy) && (verb == 5 || verb == 6) && source != doc) {
        ref = vlDuplicateEmbedRef(ref);
        style->embedRef = ref;
    }
    vlUsing<vlEmbedRef> o(ref);
    o->useCount += 1;
}

void vlEmbedStyleDeleteProc(vlDoc* doc, vlGlobals*, int16_t, vlMemRef, vlStyleInfo* style) {
    vlMemRef ref = vlEmbedOfStyle(style);
    if (!ref) return;
    // Cleared before the release, which may dispose the object, so the record does not go on
    // naming freed memory.
    style->embedRef = nullptr;
    vlReleaseEmbedRef(doc, ref);
}

int32_t vlEmbedInsertStyleProc(vlDoc* doc, vlStyleInfo* style, int32_t offset) {
    // Replaces itself with the plain procedure and applies it at once: an
    // insertion style is adjusted once per operation, and the text typed
    // next must not take the object.
    vlSetHook<vlShInsertStyle>(style, vlEmbedPlainInsertStyleProc);
    return vlEmbedPlainInsertStyleProc(doc, style, offset);
}

// Undoes what vlInstallEmbedHooks did, so that text typed next is plain. No use of the object is
// given back here; that is the part of the style record's delete hook.
int32_t vlEmbedPlainInsertStyleProc(vlDoc* doc, vlStyleInfo* style, int32_t) {
    style->embedRef = nullptr;
    style->objectUserValue = style->objectAppValue = style->objectUniqueId = style->objectInsertValue = 0;
    style->unitCount = 0;
    style->classFlags &= ~uint32_t(vlClassObject | vlClassTextObject | vlClassEmbedded | vlClassInitialised);
    std::memcpy(style->hooks, doc->globals->defaultStyle.hooks, sizeof style->hooks);
    return 1;
}

// Finds the rectangle of the object at a text offset for hit testing, scaled for the device. False
// means that the offset is outside the text or its line could not be found; the output is then not
// written.
bool vlEmbedObjectRect(vlDoc* doc, int32_t offset, const vlEmbedRef* o, vlRect* out) {
    if (offset < 0 || offset >= doc->textSize) return false;
    vlSelectPoint p{};
    p.offset = p.unitBegin = p.unitEnd = offset;
    // Asks for the line and caret position to be worked out now, as this point holds nothing but
    // the offset.
    p.flags = vlPointRecompute;
    vlLocatePoint(doc, &p);
    uint16_t index = 0;
    vlTextBlock* block = vlFindTextBlock(doc, offset, &index, {.rebuild = true, .load = true});
    vlMemRef lines = block->lines;
    vlUnuseMemory(doc->blocks);
    if (!lines || p.lineIndex >= vlGetMemoryCount(lines)) return false;
    vlLineRecord seg;
    vlGetMemoryRecord(lines, p.lineIndex, &seg);
    // The segment's baseline is a distance up from its bottom. For a segment from 100 to 140 with
    // 10, the baseline lies at 130, with 30 above it and 10 below.
    LineGeometry line{seg.rect.bottom - seg.baseline, seg.rect.bottom - seg.baseline - seg.rect.top, seg.baseline};
    vlRect r;
    int32_t h = seg.rect.left + p.caretH;
    r.left = h + o->insetLeft;
    r.right = r.left + boundedExtent(o->width);
    r.bottom = line.baseline + boundedExtent(o->descent);
    r.top = (o->kind & vlEmbedTextLike) ? seg.rect.top : r.bottom - boundedExtent(o->height);
    if (o->kind & vlEmbedTextLike) r.bottom = seg.rect.bottom;
    // The positions above are in document units throughout, so they are scaled once, together, at
    // the end.
    if (doc->device.scale.factor != 0) vlScaleRect(&doc->device.scale, nullptr, &r);
    *out = r;
    return true;
}

int32_t vlEmbedClick(vlDoc* doc, vlMemRef ref, int32_t offset) {
    vlSetSelection(doc->self, offset, offset + 2, 0, vlDrawDirect);
    vlUsing<vlEmbedRef> o(ref);
    // Answers 1 when no style is lent, so that the click still counts as handled; 0 would tell
    // vlEmbedSelectProc that it was not.
    return o->style ? vlEmbedUniqueId(o->style) : 1;
}

// Turns mouse events on the pair into verbs for the object's procedure. Returning 0 means that the
// object did not take the event.
int32_t vlEmbedSelectProc(vlDoc* doc, intptr_t verb, intptr_t current, intptr_t point, intptr_t walkArg, intptr_t,
                          intptr_t modifiers, intptr_t, intptr_t) {
    auto* walk = reinterpret_cast<vlStyleWalk*>(walkArg);
    auto* hit = reinterpret_cast<vlSelectPoint*>(point);
    auto* at = reinterpret_cast<vlSelectPoint*>(current);
    if (!walk || !hit) return 0;
    vlMemRef ref = vlEmbedOfStyle(walk->style);
    if (!ref) return 0;
    // The pair the clicked character belongs to.
    int32_t offset = at ? at->offset : hit->offset;
    // Rounds down to the first character of the pair: in a run that starts at 10, offset 13 gives
    // 12.
    int32_t pair = offset - ((offset - runStart(walk)) & 1);
    // A copy, because the procedure may change the selection or the document while it still needs
    // the style.
    vlStyleInfo style = *walk->style;
    int16_t objectVerb;
    switch (verb) {
        case vlMouseDown: objectVerb = vlEmbedMouseDown; break;
        case vlMouseDrag: objectVerb = vlEmbedMouseMoved; break;
        default: objectVerb = vlEmbedMouseUp; break;
    }
    if (verb == vlMouseDown) {
        // Only a press is filtered, by its modifiers and by whether it falls inside the object's
        // own rectangle. Moves and releases go to the procedure without a position test.
        if (modifiers != 0 && modifiers != 2) return 0;
        vlEmbedRef copy;
        {
            vlUsing<vlEmbedRef> o(ref);
            copy = *o.get();
        }
        vlRect r;
        if (!vlEmbedObjectRect(doc, pair, &copy, &r)) return 0;
        vlPoint p{hit->pointV, hit->pointH};
        if (!vlPtInRect(p, &r)) return 0;
    }
    vlPoint p{hit->pointV, hit->pointH};
    int32_t result = callProc(doc, ref, &style, objectVerb, reinterpret_cast<intptr_t>(&p), pair);
    // Records the answer in the first two selection points: set when the object took the event,
    // cleared when it did not.
    uint16_t flag = 0x20;
    if (doc->selection) {
        vlUsing<vlSelectPoint> points(doc->selection);
        for (int32_t i = 0; i < std::min(points.count(), 2); ++i)
            points[i].flags = result ? uint16_t(points[i].flags | flag) : uint16_t(points[i].flags & ~flag);
    }
    return result;
}

void vlEmbedTextDisposeProc(vlDoc* doc, vlStyleInfo* style, const vlSelectPair*, const uint8_t*, intptr_t, intptr_t,
                            intptr_t) {
    if (!style) return;
    vlMemRef ref = vlEmbedOfStyle(style);
    if (!ref) return;
    // The procedure is lent a copy, so changes it makes to the style do not reach the caller's
    // record.
    vlStyleInfo copy = *style;
    callProc(doc, ref, &copy, (doc->stateFlags & 1) ? vlEmbedTextDisposedAll : vlEmbedTextDisposed, 0, 0);
}

// --- Drawing -----------------------------------------------------------------------------------

bool vlPlayEmbedMetafile(vlDoc* doc, const vlEmbedRef* o, const vlRect* target) {
    vlEmbedPicture pic = pictureOf(o);
    qwdraw::MetafilePicture p;
    // A stored mapping mode of 0 is played as text mapping.
    p.mapMode = pic.mapMode == 0 ? int(qwdraw::kMapText) : int(pic.mapMode);
    p.xExt = pic.xExt;
    p.yExt = pic.yExt;
    p.metafile = metafileOf(o);
    vlDevice* d = drawingDevice(doc);
    bool ok = false;
    if (qwdraw::Context* c = vlUseDeviceDC(d)) {
        // The two rectangle types order their sides differently, so the fields are passed by name.
        vlRect t = *target;
        ok = qwdraw::playMetafilePicture(*c, p, qwdraw::Rect{t.left, t.top, t.right, t.bottom});
    }
    vlUnuseDeviceDC(d);
    return ok;
}

void vlDrawEmbedBorder(vlDoc* doc, const vlEmbedRef* o, const vlRect* target) {
    // A border word of 0 means no border. Otherwise the object's own colour is the base that the
    // border drawing starts from.
    if (!o->borderWord) return;
    vlColor base;
    vlColorFromColorRef(qwdraw::ColorRef(o->color & 0xFFFFFF), &base);
    vlDrawBorderRect(doc, uint32_t(o->borderWord), uint32_t(o->borderColor), &base, target, true);
}

// The default look of an object: background first, then what its type can show, and the border
// last so that it lies over the content. Without a drawable content, types get a frame, nothing or
// a black fill.
void vlDrawEmbedPlaceholder(vlDoc* doc, const vlEmbedRef* o, const vlRect* target) {
    vlDevice* d = drawingDevice(doc);
    int32_t firstWord;
    std::memcpy(&firstWord, o->inlineArea, sizeof firstWord);
    // The object's colour is used if it is not 0 and the first inline word is 0, as for a
    // rectangle whose top is 0. In the other cases the document's background shows.
    uint32_t background = (o->color == 0 || firstWord != 0) ? uint32_t(vlColorRefOf(&doc->background))
                                                           : uint32_t(o->color) & 0xFFFFFF;
    vlFillColorRect(d, target, 0, false, background);
    int16_t type = embedTypeOf(o);
    switch (type) {
        case 1:
        case 2:
        case 12:
        case 16:
        case 17:
        case 32:
        case 35:
            break;
        case 0:
        case 7:
        case 8:
        case 14:
        case 15:
        case 20:
        case 36:
            vlFrameColorRect(d, target, kBlack, 1);
            break;
        case 33: {
            vlFrameColorRect(d, target, kBlack, 1);
            bool holdsData = false;
            if (o->data) {
                vlUsing<uint8_t> r(static_cast<vlMemRef>(o->data));
                // The word at byte 192 decides whether the inner fill is drawn; a record shorter
                // than 196 bytes counts as holding nothing.
                holdsData = r.count() >= 196 && le32(r.get() + 192) != 0;
            }
            if (holdsData) {
                vlRect inner = *target;
                vlInsetRect(&inner, 1, 1);
                vlFillColorRect(d, &inner, 0, false, kFilledRecordColor);
                vlFrameColorRect(d, &inner, kBlack, 1);
            }
            break;
        }
        case 5:
            if (o->data) {
                vlUsing<uint8_t> bits(static_cast<vlMemRef>(o->data));
                vlDrawBitmapBits(d, bits.get(), bits.count(), nullptr, target, 0);
            }
            break;
        case 6:
            // The lower half of the extra value is the line width, with 1 as the least.
            if (o->data) vlDrawLockedPolygon(d, static_cast<vlMemRef>(o->data), target, std::max(o->extra & 0xFFFF, 1));
            break;
        case 9:
            // A damaged metafile is framed, as an object without a picture is.
            if (o->data && !vlPlayEmbedMetafile(doc, o, target)) vlFrameColorRect(d, target, kBlack, 1);
            break;
        case 11:
        case 13:
            break;
        default:
            // Types not named above, such as 10 and 21 to 26, come out black unless a procedure of
            // their own draws them.
            vlFillColorRect(d, target, 0, false, kBlack);
            break;
    }
    vlDrawEmbedBorder(doc, o, target);
}
