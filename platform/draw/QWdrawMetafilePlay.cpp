// Playing metafile records into a drawing context.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/draw/QWdrawBackend.h"
#include "platform/draw/QWdrawBytes.h"
#include "platform/draw/QWdrawInternal.h"
#include "platform/draw/QWdrawMetafile.h"

namespace qwdraw {

using namespace detail;

namespace {

// With this usage value the image's colour table holds 16-bit indices into a palette. With any
// other value parseDib reads the table as colours.
constexpr uint16_t kDibPalColors = 1;
// Either flag means that an extended text record carries four more words, the rectangle, between
// its options and its string. Missing them would shift the string and everything after it by 8
// bytes.
constexpr uint32_t kEtoOptionsWithRect = kEtoOpaque | kEtoClipped;

// Brush styles of the format.
constexpr uint16_t kBsNull = 1;
constexpr uint16_t kBsHatched = 2;
constexpr uint16_t kBsPattern = 3;

// A device-independent image inside a record.
struct Dib {
    BitmapInfoHeader header;
    std::vector<RgbQuad> colors;
    std::string_view bits;
};

// The image's header, colour table (palette indices resolved through the
// palette) and bits; nothing when the bytes do not hold one.
std::optional<Dib> parseDib(std::string_view s, uint16_t colorUsage, PaletteHandle palette) {
    bytes::Reader rd(s);
    Dib d;
    uint32_t headerSize = rd.u32();
    BitmapInfoHeader& h = d.header;
    // The 12-byte header has unsigned 16-bit sizes and no compression or colour count fields, so
    // those keep the defaults of BitmapInfoHeader. Its colour table entries are three bytes and
    // not four, as the loop below allows for.
    if (headerSize == 12) {
        h.width = rd.u16();
        h.height = rd.u16();
        h.planes = rd.u16();
        h.bitCount = rd.u16();
    } else if (headerSize >= 40 && headerSize <= 1024) {
        h.width = static_cast<int32_t>(rd.u32());
        h.height = static_cast<int32_t>(rd.u32());
        h.planes = rd.u16();
        h.bitCount = rd.u16();
        h.compression = rd.u32();
        h.sizeImage = rd.u32();
        h.xPelsPerMeter = static_cast<int32_t>(rd.u32());
        h.yPelsPerMeter = static_cast<int32_t>(rd.u32());
        h.clrUsed = rd.u32();
        h.clrImportant = rd.u32();
        // The first 40 bytes are read field by field; a longer header is skipped to its stated end
        // so that the reader stands at the colour table. A 108-byte header, for example, skips 68
        // bytes here.
        rd.take(headerSize - 40);
    } else {
        return std::nullopt;
    }
    // A negative height marks a top-down image and is kept as it is. INT32_MIN is refused because
    // its negation does not fit 32 bits.
    if (!rd.ok() || h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return std::nullopt;
    // Widened to 64 bits before multiplying: 65536 by 65536 would wrap to 0 in 32 bits and pass
    // the limit below.
    int64_t pixels = int64_t{h.width} * std::abs(int64_t{h.height});
    if (pixels > kMaxPicturePixels) return std::nullopt;
    // An image of 8 bits or fewer may not claim more colours than its pixels can index: at 4 bits,
    // 16 are accepted and 17 refuse the image.
    if (h.bitCount <= 8 && h.clrUsed > (1u << h.bitCount)) return std::nullopt;
    int n = dibColorCount(h);
    std::vector<ColorRef> entries = colorUsage == kDibPalColors ? paletteEntries(palette) : std::vector<ColorRef>();
    for (int i = 0; i < n; ++i) {
        RgbQuad q;
        // Bit-field images store their masks here as 4-byte values, so they are read as quads even
        // when the usage says palette indices.
        if (h.compression == kBiBitfields || colorUsage != kDibPalColors) {
            q.blue = rd.u8();
            q.green = rd.u8();
            q.red = rd.u8();
            q.reserved = headerSize == 12 ? 0 : rd.u8();
        } else {
            uint16_t index = rd.u16();
            // An index past the end of the palette gives black instead of refusing the image.
            ColorRef c = index < entries.size() ? entries[index] : 0;
            q = RgbQuad{static_cast<uint8_t>(blueOf(c)), static_cast<uint8_t>(greenOf(c)),
                        static_cast<uint8_t>(redOf(c)), 0};
        }
        d.colors.push_back(q);
    }
    if (!rd.ok()) return std::nullopt;
    d.bits = rd.rest();
    return d;
}

// A device-dependent image (the older blit records): type, width, height,
// bytes per row, planes and bits per pixel, then the rows top-down.
BitmapHandle bitmap16(std::string_view s) {
    bytes::Reader rd(s);
    // The type word is skipped; nothing below depends on it.
    rd.u16();
    int w = rd.i16(), h = rd.i16(), rowBytes = rd.i16();
    int planes = rd.u8(), bits = rd.u8();
    if (!rd.ok() || w <= 0 || h <= 0 || rowBytes <= 0 || int64_t{w} * h > kMaxPicturePixels) return {};
    // The layer's rows are padded to 16 bits; take rows of the stored width.
    size_t layerRow = ((static_cast<size_t>(w) * bits + 15) / 16) * 2;
    // A stored row shorter than the layer's row would make each copy below run into the next row.
    if (static_cast<size_t>(rowBytes) < layerRow) return {};
    std::string_view data = rd.rest();
    std::string rows;
    // Only rows wholly present are copied, so the result may hold fewer than h rows. With rowBytes
    // 4, layerRow 2, h 3 and 10 bytes of data, rows 0 and 1 are taken (8 bytes fit), row 2 would
    // need 12, and 4 bytes are passed on.
    for (int y = 0; y < h && (static_cast<size_t>(y) + 1) * rowBytes <= data.size(); ++y)
        rows.append(data.substr(static_cast<size_t>(y) * rowBytes, layerRow));
    return createBitmap(w, h, planes, bits, rows.data(), rows.size());
}

// Runs single records against one context and keeps what must last between them: the object table
// that records address by index, and the count of saves the metafile has made. It owns the objects
// it creates and deletes them in its destructor, so the context must have let go of them by then;
// playMetafile restores the context first for that reason.
class Player {
public:
    // The base level is what the caller's own save returned. Levels in the metafile count from
    // there, and the player never restores to the base itself.
    Player(Context& dc, int objects, int baseLevel) : dc_(dc), base_(baseLevel), slots_(objects) {}
    ~Player() {
        for (Slot& s : slots_) release(s);
        for (Slot& s : deferred_) release(s);
    }

    // False when the record is damaged.
    bool play(const MetafileRecord& r);

private:
    // Kind tells which handle type the bare id belongs to. None is a free slot; Other is a taken
    // slot with nothing usable in it, which select ignores and remove simply frees.
    enum class Kind { None, Pen, Brush, Font, Region, Other };
    struct Slot {
        Kind kind = Kind::None;
        uint64_t id = 0;
    };

    void release(Slot& s) {
        switch (s.kind) {
            case Kind::Pen: deleteObject(PenHandle{s.id}); break;
            case Kind::Brush: deleteObject(BrushHandle{s.id}); break;
            case Kind::Font: deleteObject(FontHandle{s.id}); break;
            case Kind::Region: deleteObject(RegionHandle{s.id}); break;
            default: break;
        }
        s = Slot{};
    }

    // Every object record takes the lowest free slot, even one the player
    // cannot make (so later indices stay right).
    void add(Kind kind, uint64_t id) {
        // Slots freed by remove are reused before higher ones: with 0 and 2 taken in a table of
        // four, the next object goes to 1 and not to 3. Later records rely on exactly this
        // numbering.
        for (Slot& s : slots_)
            if (s.kind == Kind::None) {
                // A zero id means that creation failed. The slot is still taken, as Other, so the
                // objects after it keep their indices.
                s = Slot{id ? kind : Kind::Other, id};
                return;
            }
        // No free slot: the object is dropped.
        Slot lost{kind, id};
        release(lost);
    }

    bool select(uint16_t index) {
        // An index outside the table is ignored and not counted as damage, so playback goes on
        // with the object selected before.
        if (index >= slots_.size()) return true;
        // The slot's kind, not the record's function number, decides what is selected; select
        // object and select clip region records both come here.
        const Slot& s = slots_[index];
        switch (s.kind) {
            case Kind::Pen: dc_.selectPen(PenHandle{s.id}); break;
            case Kind::Brush: dc_.selectBrush(BrushHandle{s.id}); break;
            case Kind::Font: dc_.selectFont(FontHandle{s.id}); break;
            case Kind::Region: dc_.selectClipRegion(RegionHandle{s.id}); break;
            default: break;
        }
        return true;
    }

    // A selected object cannot go yet: it goes when playback ends.
    void remove(uint16_t index) {
        if (index >= slots_.size()) return;
        Slot& s = slots_[index];
        bool gone = true;
        switch (s.kind) {
            case Kind::Pen: gone = deleteObject(PenHandle{s.id}); break;
            case Kind::Brush: gone = deleteObject(BrushHandle{s.id}); break;
            case Kind::Font: gone = deleteObject(FontHandle{s.id}); break;
            case Kind::Region: gone = deleteObject(RegionHandle{s.id}); break;
            default: break;
        }
        // The object is kept for the destructor, but its slot is freed at once, so the next create
        // record may take the same index while the old object is still selected.
        if (!gone) deferred_.push_back(s);
        s = Slot{};
    }

    bool restore(int level) {
        // Negative levels are relative to the current one. Going back further than the metafile's
        // own saves is ignored; otherwise it would undo the save playMetafile made and the
        // caller's state with it. At depth 3, level -2 leaves depth 1.
        if (level < 0) {
            if (-level > depth_) return true;
            if (dc_.restore(level)) depth_ += level;
        } else if (level > 0 && level <= depth_) {
            if (dc_.restore(base_ + level)) depth_ = level - 1;
        }
        return true;
    }

    bool blitDib(std::string_view dibBytes, uint16_t usage, uint32_t rop, int xDst, int yDst, int wDst, int hDst,
                 int xSrc, int ySrc, int wSrc, int hSrc, bool fromBottom);
    bool blitBitmap(BitmapHandle bm, uint32_t rop, int xDst, int yDst, int wDst, int hDst, int xSrc, int ySrc,
                    int wSrc, int hSrc);
    bool addFont(std::string_view params);
    bool text(int x, int y, uint32_t options, const Rect* rect, std::string_view s, const std::vector<int>* dx);

    Context& dc_;
    int base_;
    // Saves made by the metafile and not yet restored. It must change only when the context's save
    // or restore succeeds, or later levels would be checked against the wrong count.
    int depth_ = 0;
    std::vector<Slot> slots_;
    std::vector<Slot> deferred_;
};

// Takes over bm and deletes it after drawing, so callers must not use the handle again. The answer
// is true in every case: a picture that does not show is not a damaged record.
bool Player::blitBitmap(BitmapHandle bm, uint32_t rop, int xDst, int yDst, int wDst, int hDst, int xSrc, int ySrc,
                        int wSrc, int hSrc) {
    if (!bm) return true;  // an image the layer cannot make is left out
    auto mem = createMemoryContext(&dc_);
    BitmapHandle old = mem->selectBitmap(bm);
    dc_.stretchBlt(xDst, yDst, wDst, hDst, mem.get(), xSrc, ySrc, wSrc, hSrc, rop);
    // The old bitmap goes back in before the delete, since a bitmap still selected into a context
    // cannot be deleted.
    mem->selectBitmap(old);
    mem.reset();
    deleteObject(bm);
    return true;
}

bool Player::blitDib(std::string_view dibBytes, uint16_t usage, uint32_t rop, int xDst, int yDst, int wDst, int hDst,
                     int xSrc, int ySrc, int wSrc, int hSrc, bool fromBottom) {
    auto dib = parseDib(dibBytes, usage, dc_.currentPalette());
    if (!dib) return true;
    BitmapHandle bm = createDIBitmap(dib->header, dib->colors.empty() ? nullptr : dib->colors.data(),
                                     dib->bits.data(), dib->bits.size());
    // Source rows of a bottom-up image may be counted from its bottom.
    if (fromBottom && dib->header.height > 0) ySrc = dib->header.height - (ySrc + hSrc);
    return blitBitmap(bm, rop, xDst, yDst, wDst, hDst, xSrc, ySrc, wSrc, hSrc);
}

bool Player::addFont(std::string_view params) {
    bytes::Reader rd(params);
    LogFont lf;
    lf.height = rd.i16();
    lf.width = rd.i16();
    lf.escapement = rd.i16();
    lf.orientation = rd.i16();
    lf.weight = rd.i16();
    lf.italic = rd.u8();
    lf.underline = rd.u8();
    lf.strikeOut = rd.u8();
    lf.charSet = rd.u8();
    lf.outPrecision = rd.u8();
    lf.clipPrecision = rd.u8();
    lf.quality = rd.u8();
    lf.pitchAndFamily = rd.u8();
    // The five words and eight bytes above, 18 bytes in all, are required. The face name after
    // them may be short or absent.
    if (!rd.ok()) return false;
    // The face name runs to its terminator or the record's end, 32 bytes at most.
    std::string_view face = rd.rest().substr(0, 32);
    // Without a terminator find answers npos, and the minimum then keeps the whole piece.
    face = face.substr(0, std::min(face.find('\0'), face.size()));
    setFaceName(lf, face);
    add(Kind::Font, createFont(lf).id);
    return true;
}

bool Player::text(int x, int y, uint32_t options, const Rect* rect, std::string_view s, const std::vector<int>* dx) {
    // The advances are used only when there is one for each byte of the string, because the
    // context is given a bare pointer with no count of its own.
    dc_.extTextOut(x, y, options, rect, s, dx && dx->size() == s.size() ? dx->data() : nullptr);
    return true;
}

// Each case reads its fields, checks the reader, and only then touches the context, so a record
// cut short draws nothing. Parameters mostly stand in the reverse order of the call they describe.
// They are read in separate declarators because those run left to right, while the order of reads
// written as call arguments would be unspecified.
bool Player::play(const MetafileRecord& r) {
    bytes::Reader rd(r.params);
    auto done = [&] { return rd.ok(); };
    switch (r.function) {
        case meta::kSaveDC:
            // A failed save is not counted, so a later relative restore cannot reach past the
            // saves that exist.
            if (dc_.save() != 0) ++depth_;
            return true;
        case meta::kRestoreDC: {
            int level = rd.i16();
            return done() && restore(level);
        }
        case meta::kSetBkMode: {
            int v = rd.u16();
            if (!done()) return false;
            dc_.setBkMode(v);
            return true;
        }
        case meta::kSetMapMode: {
            int v = rd.u16();
            if (!done()) return false;
            dc_.setMapMode(v);
            return true;
        }
        case meta::kSetROP2: {
            int v = rd.u16();
            if (!done()) return false;
            dc_.setROP2(v);
            return true;
        }
        case meta::kSetPolyFillMode: {
            int v = rd.u16();
            if (!done()) return false;
            dc_.setPolyFillMode(v);
            return true;
        }
        case meta::kSetStretchBltMode: {
            int v = rd.u16();
            if (!done()) return false;
            dc_.setStretchBltMode(v);
            return true;
        }
        case meta::kSetTextAlign: {
            uint32_t v = rd.u16();
            if (!done()) return false;
            dc_.setTextAlign(v);
            return true;
        }
        case meta::kSetBkColor:
        case meta::kSetTextColor: {
            ColorRef c = rd.u32();
            if (!done()) return false;
            if (r.function == meta::kSetBkColor)
                dc_.setBkColor(c);
            else
                dc_.setTextColor(c);
            return true;
        }
        case meta::kSetTextJustification: {
            // The record holds the break count first and the extra space second; the call takes
            // them the other way round.
            int count = rd.i16(), extra = rd.i16();
            if (!done()) return false;
            dc_.setTextJustification(extra, count);
            return true;
        }
        case meta::kSetWindowOrg:
        case meta::kSetWindowExt:
        case meta::kSetViewportOrg:
        case meta::kSetViewportExt:
        case meta::kOffsetWindowOrg:
        case meta::kOffsetViewportOrg:
        case meta::kLineTo:
        case meta::kMoveTo:
        case meta::kOffsetClipRgn: {
            int y = rd.i16(), x = rd.i16();
            if (!done()) return false;
            switch (r.function) {
                case meta::kSetWindowOrg: dc_.setWindowOrg(x, y); break;
                case meta::kSetWindowExt: dc_.setWindowExt(x, y); break;
                case meta::kSetViewportOrg: dc_.setViewportOrg(x, y); break;
                case meta::kSetViewportExt: dc_.setViewportExt(x, y); break;
                case meta::kOffsetWindowOrg: dc_.offsetWindowOrg(x, y); break;
                case meta::kOffsetViewportOrg: dc_.offsetViewportOrg(x, y); break;
                case meta::kLineTo: dc_.lineTo(x, y); break;
                case meta::kMoveTo: dc_.moveTo(x, y); break;
                default: dc_.offsetClipRegion(x, y); break;
            }
            return true;
        }
        case meta::kScaleWindowExt:
        case meta::kScaleViewportExt: {
            // Each denominator comes before its numerator, and the y pair before the x pair.
            // Swapping a pair would shrink where the picture should grow.
            int yDen = rd.i16(), yNum = rd.i16(), xDen = rd.i16(), xNum = rd.i16();
            if (!done()) return false;
            if (r.function == meta::kScaleWindowExt)
                dc_.scaleWindowExt(xNum, xDen, yNum, yDen);
            else
                dc_.scaleViewportExt(xNum, xDen, yNum, yDen);
            return true;
        }
        case meta::kRectangle:
        case meta::kEllipse:
        case meta::kIntersectClipRect:
        case meta::kExcludeClipRect: {
            // Stored bottom, right, top, left.
            int b = rd.i16(), rt = rd.i16(), t = rd.i16(), l = rd.i16();
            if (!done()) return false;
            switch (r.function) {
                case meta::kRectangle: dc_.rectangle(l, t, rt, b); break;
                case meta::kEllipse: dc_.ellipse(l, t, rt, b); break;
                case meta::kIntersectClipRect: dc_.intersectClipRect(Rect{l, t, rt, b}); break;
                default: dc_.excludeClipRect(Rect{l, t, rt, b}); break;
            }
            return true;
        }
        case meta::kRoundRect: {
            int h = rd.i16(), w = rd.i16(), b = rd.i16(), rt = rd.i16(), t = rd.i16(), l = rd.i16();
            if (!done()) return false;
            dc_.roundRect(l, t, rt, b, w, h);
            return true;
        }
        case meta::kArc:
        case meta::kPie:
        case meta::kChord: {
            // The end point comes before the start point, and both before the box. Exchanging the
            // two points would draw the other part of the ellipse.
            int ye = rd.i16(), xe = rd.i16(), ys = rd.i16(), xs = rd.i16();
            int b = rd.i16(), rt = rd.i16(), t = rd.i16(), l = rd.i16();
            if (!done()) return false;
            if (r.function == meta::kArc)
                dc_.arc(l, t, rt, b, xs, ys, xe, ye);
            else if (r.function == meta::kPie)
                dc_.pie(l, t, rt, b, xs, ys, xe, ye);
            else
                dc_.chord(l, t, rt, b, xs, ys, xe, ye);
            return true;
        }
        case meta::kPolygon:
        case meta::kPolyline: {
            int n = rd.i16();
            // The count is held against the bytes present, 4 for each point, before the vector is
            // made, so a false count cannot cause a large allocation. Three points need 12 bytes.
            if (!done() || n < 0 || static_cast<size_t>(n) * 4 > rd.remaining()) return false;
            std::vector<Point> pts(n);
            for (Point& p : pts) {
                p.x = rd.i16();
                p.y = rd.i16();
            }
            if (r.function == meta::kPolygon)
                dc_.polygon(pts.data(), n);
            else
                dc_.polyline(pts.data(), n);
            return true;
        }
        case meta::kPolyPolygon: {
            int polys = rd.u16();
            // The counts stand together ahead of all the points, so their own space, 2 bytes each,
            // is checked before they are read.
            if (!done() || static_cast<size_t>(polys) * 2 > rd.remaining()) return false;
            std::vector<int> counts(polys);
            size_t total = 0;
            for (int& c : counts) {
                c = rd.u16();
                total += static_cast<size_t>(c);
            }
            // All polygons share one run of points: counts of 3 and 4 need 7 points, so 28 bytes
            // must remain after the counts.
            if (total * 4 > rd.remaining()) return false;
            std::vector<Point> pts(total);
            for (Point& p : pts) {
                p.x = rd.i16();
                p.y = rd.i16();
            }
            if (polys > 0) dc_.polyPolygon(pts.data(), counts.data(), polys);
            return true;
        }
        case meta::kSetPixel: {
            ColorRef c = rd.u32();
            int y = rd.i16(), x = rd.i16();
            if (!done()) return false;
            dc_.setPixel(x, y, c);
            return true;
        }
        case meta::kPatBlt: {
            uint32_t rop = rd.u32();
            int h = rd.i16(), w = rd.i16(), y = rd.i16(), x = rd.i16();
            if (!done()) return false;
            dc_.patBlt(x, y, w, h, rop);
            return true;
        }
        case meta::kSelectObject:
        case meta::kSelectClipRegion:
        case meta::kDeleteObject: {
            uint16_t index = rd.u16();
            if (!done()) return false;
            if (r.function == meta::kDeleteObject)
                remove(index);
            else
                select(index);
            return true;
        }
        case meta::kCreatePenIndirect: {
            int style = rd.u16(), width = rd.i16();
            // The pen width is stored as a point; only its x is used, and the y is read to reach
            // the colour.
            rd.i16();
            ColorRef c = rd.u32();
            if (!done()) return false;
            // Only the low four bits name the line style. Any flags above them are dropped, and a
            // number beyond the last known style falls back to style 0.
            style &= 0xF;
            if (style > static_cast<int>(PenStyle::InsideFrame)) style = 0;
            add(Kind::Pen, createPen(static_cast<PenStyle>(style), width, c).id);
            return true;
        }
        case meta::kCreateBrushIndirect: {
            uint16_t style = rd.u16();
            ColorRef c = rd.u32();
            uint16_t hatch = rd.u16();
            if (!done()) return false;
            if (style == kBsNull) {
                // The stock hollow brush: deleting it later changes nothing.
                add(Kind::Brush, stockBrush(StockBrush::Null).id);
                return true;
            }
            // Only the hatched style tries a hatch brush. If that fails, and for the remaining
            // styles, a solid brush of the same colour stands in.
            BrushHandle b = style == kBsHatched ? createHatchBrush(hatch, c) : BrushHandle{};
            if (!b) b = createSolidBrush(c);
            add(Kind::Brush, b.id);
            return true;
        }
        case meta::kDibCreatePatternBrush: {
            uint16_t style = rd.u16(), usage = rd.u16();
            if (!done()) return false;
            BrushHandle b;
            // The pattern style is followed by a device-dependent bitmap, other styles by a
            // device-independent image. If neither gives a brush, b stays null and add still takes
            // a slot for it.
            if (style == kBsPattern) {
                BitmapHandle bm = bitmap16(rd.rest());
                if (bm) b = createPatternBrush(bm);
                deleteObject(bm);
            } else if (auto dib = parseDib(rd.rest(), usage, dc_.currentPalette())) {
                b = createDIBPatternBrush(dib->header, dib->colors.empty() ? nullptr : dib->colors.data(),
                                          dib->bits.data(), dib->bits.size());
            }
            add(Kind::Brush, b.id);
            return true;
        }
        case meta::kCreateFontIndirect: return addFont(r.params);
        // These objects are not made, but each takes its slot as Other, so selecting one changes
        // nothing and deleting one frees the index.
        case meta::kCreatePalette:
        case meta::kCreatePatternBrush:
        case meta::kCreateRegion: add(Kind::Other, 0); return true;
        case meta::kTextOut: {
            int n = rd.i16();
            if (!done() || n < 0) return false;
            std::string_view s = rd.take(static_cast<size_t>(n));
            // The string is padded to a whole word: 5 characters take 6 bytes, and the position
            // follows the pad byte.
            rd.take(static_cast<size_t>(n & 1));
            int y = rd.i16(), x = rd.i16();
            if (!done()) return false;
            dc_.textOut(x, y, s);
            return true;
        }
        case meta::kExtTextOut: {
            int y = rd.i16(), x = rd.i16(), n = rd.i16();
            uint32_t options = rd.u16();
            if (!done() || n < 0) return false;
            Rect box;
            bool hasRect = (options & kEtoOptionsWithRect) != 0;
            if (hasRect) {
                // Unlike the box of the shape records, this rectangle is stored left, top, right,
                // bottom.
                box.left = rd.i16();
                box.top = rd.i16();
                box.right = rd.i16();
                box.bottom = rd.i16();
            }
            std::string_view s = rd.take(static_cast<size_t>(n));
            if (!done()) return false;
            // Advances follow the padded string when the record holds them.
            std::vector<int> dx;
            // A second reader is used so that a missing pad byte or missing advances do not mark
            // the record as damaged; the string is then drawn with its normal spacing.
            bytes::Reader rest(rd.rest());
            if (n & 1) rest.take(1);
            // Advances are taken all or none: a 5-character string needs 10 bytes after its pad
            // byte, and with fewer dx stays empty.
            if (rest.remaining() >= static_cast<size_t>(n) * 2)
                for (int i = 0; i < n; ++i) dx.push_back(rest.i16());
            return text(x, y, options, hasRect ? &box : nullptr, s, dx.empty() ? nullptr : &dx);
        }
        case meta::kStretchDIB: {
            uint32_t rop = rd.u32();
            uint16_t usage = rd.u16();
            int hSrc = rd.i16(), wSrc = rd.i16(), ySrc = rd.i16(), xSrc = rd.i16();
            int hDst = rd.i16(), wDst = rd.i16(), yDst = rd.i16(), xDst = rd.i16();
            if (!done()) return false;
            // The source position is counted from the image's bottom in this record and in the
            // next one, hence the final true; the blit records further down pass false.
            return blitDib(rd.rest(), usage, rop, xDst, yDst, wDst, hDst, xSrc, ySrc, wSrc, hSrc, true);
        }
        case meta::kSetDIBitsToDevice: {
            uint16_t usage = rd.u16();
            rd.u16();  // scan count and start: the whole image is given
            rd.u16();
            int ySrc = rd.i16(), xSrc = rd.i16(), h = rd.i16(), w = rd.i16(), yDst = rd.i16(), xDst = rd.i16();
            if (!done()) return false;
            // The same width and height serve as source and target, so the image is not scaled.
            return blitDib(rd.rest(), usage, rop::kSrcCopy, xDst, yDst, w, h, xSrc, ySrc, w, h, true);
        }
        case meta::kDibBitBlt:
        case meta::kBitBlt:
        case meta::kDibStretchBlt:
        case meta::kStretchBlt: {
            bool stretch = r.function == meta::kDibStretchBlt || r.function == meta::kStretchBlt;
            // Without an image the record has one more word and the source is the target itself.
            bool noImage = r.size / 2 == static_cast<uint32_t>(r.function >> 8) + 3;
            uint32_t rop = rd.u32();
            if (noImage) rd.u16();
            int hSrc = 0, wSrc = 0;
            if (stretch) {
                hSrc = rd.i16();
                wSrc = rd.i16();
            }
            int ySrc = rd.i16(), xSrc = rd.i16(), h = rd.i16(), w = rd.i16(), yDst = rd.i16(), xDst = rd.i16();
            if (!done()) return false;
            // The plain blits store one size for both sides, so the source takes the target's.
            if (!stretch) {
                hSrc = h;
                wSrc = w;
            }
            if (noImage) {
                // With no image only operations that ignore the source can be carried out, as a
                // pattern fill. One that needs a source draws nothing, and the record still counts
                // as sound.
                if (!ropUsesSource(rop)) dc_.patBlt(xDst, yDst, w, h, rop);
                return true;
            }
            if (r.function == meta::kDibBitBlt || r.function == meta::kDibStretchBlt)
                return blitDib(rd.rest(), 0, rop, xDst, yDst, w, h, xSrc, ySrc, wSrc, hSrc, false);
            return blitBitmap(bitmap16(rd.rest()), rop, xDst, yDst, w, h, xSrc, ySrc, wSrc, hSrc);
        }
        default:
            // Escapes, comments, palettes, regions and flood fills are skipped.
            return true;
    }
}

}  // namespace

// Works in a fixed order: save, play each record through a Player, restore, and then let the
// Player delete its objects as the block ends.
bool playMetafile(Context& dc, MetafileHandle h, const MetafileRecordFilter& filter) {
    const MetafileObject* m = lookup(h);
    if (!m) return false;
    // A copy: playing must not depend on the handle living on.
    std::string b = m->bytes;
    int base = dc.save();
    // Level 0 means that the save failed. Nothing is played then, as the context's state could not
    // be put back.
    if (base == 0) return false;
    bool sound = true;
    {
        // The word at byte 10 of the header is the object count and sets the size of the slot
        // table.
        Player player(dc, bytes::le16(b, 10), base);
        bool walked = walkMetafile(b, [&](const MetafileRecord& r) {
            if (r.function == meta::kEof) return true;
            // An empty filter plays everything. A filter that holds back a create record also
            // keeps it from taking a slot, which shifts the indices of later objects; one that
            // holds back a save must hold back its restore as well.
            if (filter && !filter(r)) return true;
            if (!player.play(r)) {
                // Damage found inside a record is noted here because walkMetafile itself answers
                // only for the header and the record sizes. The result needs both.
                sound = false;
                return false;
            }
            return true;
        });
        sound = sound && walked;
        // Restoring to the base also drops saves the metafile left open and deselects its objects.
        // It must come before the closing brace, where the Player's destructor deletes them.
        dc.restore(base);
    }
    return sound;
}

bool metafilePlaysSoundly(MetafileHandle h, std::string* error) {
    // Checked first so that a bad handle gets its own message; playMetafile answers false for both
    // cases.
    if (!lookup(h)) {
        if (error) *error = "no metafile";
        return false;
    }
    // Played onto the display context, where drawing changes nothing: every
    // record is checked as drawing checks it.
    auto context = createDisplayContext();
    // Images that cannot be read and objects that cannot be made do not count as damage during
    // playing, so a metafile may pass this check and still show less than it describes.
    bool sound = playMetafile(*context, h);
    if (!sound && error) *error = "the metafile has a damaged record";
    return sound;
}

}  // namespace qwdraw
