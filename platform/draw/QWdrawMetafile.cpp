// Metafile handles, their bytes and headers, walking records, the
// clipboard's picture form and playing a picture into a rectangle.
#include "platform/draw/QWdrawMetafile.h"

#include <algorithm>
#include <iterator>

#include "platform/draw/QWdrawBytes.h"
#include "platform/draw/QWdrawInternal.h"

namespace qwdraw {

using namespace detail;
using bytes::le16;
using bytes::le32;

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
// Key 4, a zero word 2, four bounds 8, units 2, a zero field 4 and checksum 2 make 22 bytes, as
// placeableMetafileBytes writes them.
constexpr size_t kPlaceableSize = 22;
// The 9 words that headerOk insists on.
constexpr size_t kHeaderSize = 18;
// Larger metafiles are refused (the format counts its size in 32 bits of
// words, but nothing the program meets comes near this).
constexpr size_t kMaxBytes = size_t{1} << 28;

struct NamedFunction {
    uint16_t function;
    const char* name;
};
const NamedFunction kNames[] = {
    {meta::kEof, "EOF"},
    {meta::kSaveDC, "SAVEDC"},
    {meta::kRealizePalette, "REALIZEPALETTE"},
    {meta::kSetPalEntries, "SETPALENTRIES"},
    {meta::kCreatePalette, "CREATEPALETTE"},
    {meta::kSetBkMode, "SETBKMODE"},
    {meta::kSetMapMode, "SETMAPMODE"},
    {meta::kSetROP2, "SETROP2"},
    {meta::kSetRelAbs, "SETRELABS"},
    {meta::kSetPolyFillMode, "SETPOLYFILLMODE"},
    {meta::kSetStretchBltMode, "SETSTRETCHBLTMODE"},
    {meta::kSetTextCharExtra, "SETTEXTCHAREXTRA"},
    {meta::kRestoreDC, "RESTOREDC"},
    {meta::kInvertRegion, "INVERTREGION"},
    {meta::kPaintRegion, "PAINTREGION"},
    {meta::kSelectClipRegion, "SELECTCLIPREGION"},
    {meta::kSelectObject, "SELECTOBJECT"},
    {meta::kSetTextAlign, "SETTEXTALIGN"},
    {meta::kResizePalette, "RESIZEPALETTE"},
    {meta::kDibCreatePatternBrush, "DIBCREATEPATTERNBRUSH"},
    {meta::kSetLayout, "SETLAYOUT"},
    {meta::kDeleteObject, "DELETEOBJECT"},
    {meta::kCreatePatternBrush, "CREATEPATTERNBRUSH"},
    {meta::kSetBkColor, "SETBKCOLOR"},
    {meta::kSetTextColor, "SETTEXTCOLOR"},
    {meta::kSetTextJustification, "SETTEXTJUSTIFICATION"},
    {meta::kSetWindowOrg, "SETWINDOWORG"},
    {meta::kSetWindowExt, "SETWINDOWEXT"},
    {meta::kSetViewportOrg, "SETVIEWPORTORG"},
    {meta::kSetViewportExt, "SETVIEWPORTEXT"},
    {meta::kOffsetWindowOrg, "OFFSETWINDOWORG"},
    {meta::kOffsetViewportOrg, "OFFSETVIEWPORTORG"},
    {meta::kLineTo, "LINETO"},
    {meta::kMoveTo, "MOVETO"},
    {meta::kOffsetClipRgn, "OFFSETCLIPRGN"},
    {meta::kFillRegion, "FILLREGION"},
    {meta::kSetMapperFlags, "SETMAPPERFLAGS"},
    {meta::kSelectPalette, "SELECTPALETTE"},
    {meta::kCreatePenIndirect, "CREATEPENINDIRECT"},
    {meta::kCreateFontIndirect, "CREATEFONTINDIRECT"},
    {meta::kCreateBrushIndirect, "CREATEBRUSHINDIRECT"},
    {meta::kPolygon, "POLYGON"},
    {meta::kPolyline, "POLYLINE"},
    {meta::kScaleWindowExt, "SCALEWINDOWEXT"},
    {meta::kScaleViewportExt, "SCALEVIEWPORTEXT"},
    {meta::kExcludeClipRect, "EXCLUDECLIPRECT"},
    {meta::kIntersectClipRect, "INTERSECTCLIPRECT"},
    {meta::kEllipse, "ELLIPSE"},
    {meta::kFloodFill, "FLOODFILL"},
    {meta::kRectangle, "RECTANGLE"},
    {meta::kSetPixel, "SETPIXEL"},
    {meta::kFrameRegion, "FRAMEREGION"},
    {meta::kAnimatePalette, "ANIMATEPALETTE"},
    {meta::kTextOut, "TEXTOUT"},
    {meta::kPolyPolygon, "POLYPOLYGON"},
    {meta::kExtFloodFill, "EXTFLOODFILL"},
    {meta::kRoundRect, "ROUNDRECT"},
    {meta::kPatBlt, "PATBLT"},
    {meta::kEscape, "ESCAPE"},
    {meta::kCreateRegion, "CREATEREGION"},
    {meta::kArc, "ARC"},
    {meta::kPie, "PIE"},
    {meta::kChord, "CHORD"},
    {meta::kBitBlt, "BITBLT"},
    {meta::kDibBitBlt, "DIBBITBLT"},
    {meta::kExtTextOut, "EXTTEXTOUT"},
    {meta::kStretchBlt, "STRETCHBLT"},
    {meta::kDibStretchBlt, "DIBSTRETCHBLT"},
    {meta::kSetDIBitsToDevice, "SETDIBTODEV"},
    {meta::kStretchDIB, "STRETCHDIB"},
};

// Returns nothing, so callers write "return fail(...), value" and the comma operator yields their
// own failure value. A null error drops the message.
void fail(std::string* error, const std::string& message) {
    if (error) *error = message;
}

// Checks the standard header against the bytes it came with.
bool headerOk(std::string_view b, std::string* error) {
    // Must come first: the reads below reach up to byte 16 without checks of their own.
    if (b.size() < kHeaderSize) return fail(error, "shorter than a metafile header"), false;
    uint16_t type = le16(b, 0), headerWords = le16(b, 2), version = le16(b, 4);
    uint32_t maxRecord = le32(b, 12);
    if (type != 1 && type != 2) return fail(error, "not a metafile (type " + std::to_string(type) + ")"), false;
    if (headerWords != 9) return fail(error, "metafile header size is not 9 words"), false;
    if (version != 0x0100 && version != 0x0300) return fail(error, "unknown metafile version"), false;
    // Record sizes count 16-bit words. Widening before doubling matters: 0x80000000 words would
    // wrap to 0 in 32 bits and pass. A 100-byte file may claim at most 50 words.
    if (uint64_t{maxRecord} * 2 > b.size())
        return fail(error, "metafile header asks for records larger than the file"), false;
    return true;
}

// XOR of the ten words before the checksum field, so b needs at least 20 bytes. The reader passes
// a full header, the writer just the 20 bytes built so far.
uint16_t placeableChecksum(std::string_view b) {
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= le16(b, i);
    return sum;
}

// The first window origin and extent records.
Rect windowFrame(std::string_view b) {
    bool haveOrg = false, haveExt = false;
    Point org;
    Size ext;
    const bool walked = walkMetafile(b, [&](const MetafileRecord& r) {
        if (r.params.size() >= 4 && (r.function == meta::kSetWindowOrg || r.function == meta::kSetWindowExt)) {
            // These records store y before x, as signed words: parameters 200, 300 mean x = 300, y
            // = 200.
            int y = static_cast<int16_t>(le16(r.params, 0)), x = static_cast<int16_t>(le16(r.params, 2));
            if (r.function == meta::kSetWindowOrg && !haveOrg) {
                org = {x, y};
                haveOrg = true;
            } else if (r.function == meta::kSetWindowExt && !haveExt) {
                ext = {x, y};
                haveExt = true;
            }
        }
        // Stops the walk once both are known, so damage in later records does not spoil the frame.
        return !(haveOrg && haveExt);
    });
    // An extent is required, but a missing origin just leaves org at its default. Origin (10, 20)
    // with extent (300, 200) gives the rectangle 10, 20, 310, 220.
    if (!walked || !haveExt) return Rect{};
    return Rect{org.x, org.y, org.x + ext.cx, org.y + ext.cy};
}

}  // namespace

bool deleteObject(MetafileHandle h) { return table<MetafileTag>().remove(h); }

// Accepts bytes with or without the placeable header and stores them without it. Only headers are
// checked here; a broken record chain shows up when walkMetafile runs. On failure the handle is
// empty and nothing enters the table.
MetafileHandle createMetafile(std::string_view b, std::string* error) {
    MetafileObject m;
    if (b.size() >= 4 && le32(b, 0) == kPlaceableKey) {
        if (b.size() < kPlaceableSize) return fail(error, "placeable header cut short"), MetafileHandle{};
        if (placeableChecksum(b) != le16(b, 20)) return fail(error, "placeable header checksum is wrong"), MetafileHandle{};
        m.placeable = true;
        // Bounds are signed, so the casts keep negative coordinates; the units word is read
        // unsigned.
        m.bounds = Rect{static_cast<int16_t>(le16(b, 6)), static_cast<int16_t>(le16(b, 8)),
                        static_cast<int16_t>(le16(b, 10)), static_cast<int16_t>(le16(b, 12))};
        m.unitsPerInch = le16(b, 14);
        // From here on offsets count from the standard header.
        b.remove_prefix(kPlaceableSize);
    }
    if (b.size() > kMaxBytes) return fail(error, "metafile too large"), MetafileHandle{};
    // Bytes past what the header's size says belong to no record.  What is
    // kept is what is checked: the bytes written out later must pass again.
    if (b.size() >= kHeaderSize) {
        uint64_t declared = uint64_t{le32(b, 6)} * 2;
        // With 50 words declared and 104 bytes given, the last 4 are dropped. A declared size
        // below the header or beyond the data is ignored and all bytes stay. Cutting before
        // headerOk makes its record limit apply to the kept bytes.
        if (declared >= kHeaderSize && declared < b.size()) b = b.substr(0, declared);
    }
    if (!headerOk(b, error)) return {};
    m.bytes.assign(b);
    return table<MetafileTag>().add(std::move(m));
}

// The copy owns its own bytes, so deleting either handle leaves the other usable.
MetafileHandle copyMetafile(MetafileHandle h) {
    const MetafileObject* m = lookup(h);
    if (!m) return {};
    return table<MetafileTag>().add(*m);
}

std::string metafileBytes(MetafileHandle h) {
    const MetafileObject* m = lookup(h);
    return m ? m->bytes : std::string();
}

bool getMetafileInfo(MetafileHandle h, MetafileInfo* out) {
    const MetafileObject* m = lookup(h);
    if (!m) return false;
    // A null out only tests the handle. The fixed offsets below rely on the stored bytes having
    // passed headerOk.
    if (out) {
        out->bytes = static_cast<uint32_t>(m->bytes.size());
        out->objects = le16(m->bytes, 10);
        out->maxRecord = le32(m->bytes, 12);
        out->placeable = m->placeable;
        out->unitsPerInch = m->placeable ? m->unitsPerInch : 0;
        // Without a placeable header this walks the records for the window origin and extent, so
        // the call is not constant time.
        out->frame = m->placeable ? m->bounds : windowFrame(m->bytes);
    }
    return true;
}

std::string placeableMetafileBytes(MetafileHandle h) {
    const MetafileObject* m = lookup(h);
    if (!m) return {};
    Rect frame = m->placeable ? m->bounds : windowFrame(m->bytes);
    // 96 stands in when the picture carries no positive units of its own.
    int units = m->placeable && m->unitsPerInch > 0 ? m->unitsPerInch : 96;
    std::string out;
    bytes::put32(out, kPlaceableKey);
    bytes::put16(out, 0);
    // The header has 16 bits per edge, while windowFrame may add up to more: origin 30000 plus
    // extent 10000 is 40000, written as 32767.
    for (int v : {frame.left, frame.top, frame.right, frame.bottom})
        bytes::put16(out, static_cast<uint16_t>(std::clamp(v, -32768, 32767)));
    bytes::put16(out, static_cast<uint16_t>(units));
    bytes::put32(out, 0);
    // Has to come after the other fields, when out holds exactly the 20 bytes summed;
    // createMetafile checks the same sum on reading.
    bytes::put16(out, placeableChecksum(out));
    return out + m->bytes;
}

const char* metafileFunctionName(uint16_t function) {
    for (const NamedFunction& n : kNames)
        if (n.function == function) return n.name;
    return "UNKNOWN";
}

// False means a malformed header or record chain. A visitor that stops early still gives true, and
// the end record is itself passed to the visitor.
bool walkMetafile(std::string_view b, const std::function<bool(const MetafileRecord&)>& visit, std::string* error) {
    if (!headerOk(b, error)) return false;
    size_t at = kHeaderSize;
    while (true) {
        // The subtraction cannot wrap: at starts at 18 in a buffer of at least 18 bytes and then
        // grows only by sizes checked against the remainder. Running out of bytes without an end
        // record fails here.
        if (b.size() - at < 6) return fail(error, "record at " + std::to_string(at) + " cut short (no end record)"), false;
        uint64_t size = uint64_t{le32(b, at)} * 2;
        uint16_t function = le16(b, at + 4);
        // The minimum of 6 bytes covers the size and function fields and keeps the loop moving; a
        // size of 0 would otherwise repeat the same record forever.
        if (size < 6 || size > b.size() - at)
            return fail(error, "record at " + std::to_string(at) + " (" + metafileFunctionName(function) +
                                   ") has a size that does not fit the file"),
                   false;
        MetafileRecord r;
        r.offset = static_cast<uint32_t>(at);
        r.size = static_cast<uint32_t>(size);
        r.function = function;
        // A view into b, valid only while the caller's bytes are. A record of 5 words is 10 bytes,
        // leaving 4 of parameters.
        r.params = b.substr(at + 6, size - 6);
        if (!visit(r) || function == meta::kEof) return true;
        at += size;
    }
}

// False for records that alter the mapping. The text-mode branch of playMetafilePicture hands this
// to playMetafile, where such records would undo the origin shift it has just made.
bool skipMappingRecords(const MetafileRecord& r) {
    switch (r.function) {
        case meta::kSetMapMode:
        case meta::kSetWindowOrg:
        case meta::kSetWindowExt:
        case meta::kSetViewportOrg:
        case meta::kSetViewportExt:
        case meta::kOffsetWindowOrg:
        case meta::kOffsetViewportOrg:
        case meta::kScaleWindowExt:
        case meta::kScaleViewportExt: return false;
        default: return true;
    }
}

// Sixteen bytes come before the metafile: mode, two extents and a zero that
// metafilePictureFromBytes does not read. Negative extents survive the unsigned casts because the
// reader converts them back to signed. An unknown handle gives an empty string.
std::string metafilePictureBytes(const MetafilePicture& p) {
    const MetafileObject* m = lookup(p.metafile);
    if (!m) return {};
    std::string out;
    bytes::put32(out, static_cast<uint32_t>(p.mapMode));
    bytes::put32(out, static_cast<uint32_t>(p.xExt));
    bytes::put32(out, static_cast<uint32_t>(p.yExt));
    bytes::put32(out, 0);
    return out + m->bytes;
}

bool metafilePictureFromBytes(std::string_view b, MetafilePicture* out, std::string* error) {
    if (b.size() < 16) return fail(error, "metafile picture cut short"), false;
    int mode = static_cast<int32_t>(le32(b, 0));
    // Zero is refused here, although playMetafilePicture treats it like text mode.
    if (mode < kMapText || mode > kMapAnisotropic) return fail(error, "metafile picture has no mapping mode"), false;
    MetafileHandle h = createMetafile(b.substr(16), error);
    if (!h) return false;
    // out changes only on success and then holds a new handle that the caller has to delete. With
    // a null out the bytes are still checked in full by createMetafile, and the temporary object
    // is removed again.
    if (out) {
        out->mapMode = mode;
        out->xExt = static_cast<int32_t>(le32(b, 4));
        out->yExt = static_cast<int32_t>(le32(b, 8));
        out->metafile = h;
    } else {
        deleteObject(h);
    }
    return true;
}

bool playMetafilePicture(Context& dc, const MetafilePicture& p, const Rect& target) {
    // Tested before save, so an unknown handle leaves the context untouched.
    if (!lookup(p.metafile)) return false;
    if (dc.save() == 0) return false;
    bool ok;
    if (p.mapMode == kMapText || p.mapMode == 0) {
        // Moving the window origin by minus the corner puts the picture's (0, 0) on it: with left
        // = 50 an origin of 0 becomes -50, and x = 0 lands at 0 - (-50) = 50.
        dc.offsetWindowOrg(-target.left, -target.top);
        ok = playMetafile(dc, p.metafile, skipMappingRecords);
    } else {
        // The target in device units becomes the viewport.
        Point corners[2] = {{target.left, target.top}, {target.right, target.bottom}};
        // Must run before the mode and viewport change, since target is given in the mapping still
        // in force.
        dc.lpToDp(corners, 2);
        dc.setMapMode(p.mapMode);
        dc.setViewportOrg(corners[0].x, corners[0].y);
        // Device corners (100, 50) and (400, 250) give an extent of 300 by 200. No filter is
        // passed to playMetafile here, so the picture's own window records can set the scale.
        dc.setViewportExt(corners[1].x - corners[0].x, corners[1].y - corners[0].y);
        ok = playMetafile(dc, p.metafile);
    }
    // Reached whether or not playing succeeded, so the caller gets back the mapping saved above.
    dc.restore(-1);
    return ok;
}

}  // namespace qwdraw
