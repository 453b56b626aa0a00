// Windows metafiles: the standard 16-bit metafile bytes, recorded from
// drawing calls and played back into any context.
//
// A metafile is kept as its standard bytes: the 18-byte header (type,
// header size 9, version, size in words, object count, largest record in
// words, 0) followed by records (size in 16-bit words, function number,
// parameters), the last one the end record (size 3, function 0).  Every
// field is little-endian.  A file may start with the 22-byte placeable
// header (key 0x9AC6CDD7, 0, bounds left/top/right/bottom, units per inch,
// 0, checksum: the XOR of its first ten 16-bit words), whose bounds and
// units are kept beside the bytes.
//
// Bytes from outside are checked before anything is drawn: the bytes kept
// (those up to the size the header gives) must be described by the header,
// else the whole metafile is refused.  Records are checked as they are
// played: a record whose size or counts run past the bytes that remain ends
// the playback there (what was drawn before it stays) and playMetafile
// answers false.  Images of more than kMaxPicturePixels are not drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawTypes.h"

namespace qwdraw {

bool deleteObject(MetafileHandle h);

// A metafile from its bytes (standard, or a placeable file); a null handle
// with a message in *error when they are not a sound metafile.
MetafileHandle createMetafile(std::string_view bytes, std::string* error = nullptr);
MetafileHandle copyMetafile(MetafileHandle h);
// The standard bytes (without a placeable header); empty for a bad handle.
std::string metafileBytes(MetafileHandle h);
// A placeable file of the metafile: its own bounds when it came with them,
// else the window records' bounds at 96 units per inch.
std::string placeableMetafileBytes(MetafileHandle h);

struct MetafileInfo {
    uint32_t bytes = 0;      // standard bytes, header included
    int objects = 0;         // slots of the object table
    uint32_t maxRecord = 0;  // largest record, 16-bit words
    // The picture's frame in its own logical units: the placeable bounds, or
    // else the first window origin and extent records (empty when neither).
    Rect frame;
    int unitsPerInch = 0;    // the placeable header's; 0 without one
    bool placeable = false;
};
[[nodiscard]] bool getMetafileInfo(MetafileHandle h, MetafileInfo* out);

// One record as playing or walking meets it.
struct MetafileRecord {
    uint32_t offset = 0;  // bytes from the start of the standard bytes
    uint32_t size = 0;    // bytes
    uint16_t function = 0;
    std::string_view params;  // the bytes after the function number
};

// Record function numbers.
namespace meta {
constexpr uint16_t kEof = 0x0000;
constexpr uint16_t kSaveDC = 0x001E;
constexpr uint16_t kRealizePalette = 0x0035;
constexpr uint16_t kSetPalEntries = 0x0037;
constexpr uint16_t kCreatePalette = 0x00F7;
constexpr uint16_t kSetBkMode = 0x0102;
constexpr uint16_t kSetMapMode = 0x0103;
constexpr uint16_t kSetROP2 = 0x0104;
constexpr uint16_t kSetRelAbs = 0x0105;
constexpr uint16_t kSetPolyFillMode = 0x0106;
constexpr uint16_t kSetStretchBltMode = 0x0107;
constexpr uint16_t kSetTextCharExtra = 0x0108;
constexpr uint16_t kRestoreDC = 0x0127;
constexpr uint16_t kInvertRegion = 0x012A;
constexpr uint16_t kPaintRegion = 0x012B;
constexpr uint16_t kSelectClipRegion = 0x012C;
constexpr uint16_t kSelectObject = 0x012D;
constexpr uint16_t kSetTextAlign = 0x012E;
constexpr uint16_t kResizePalette = 0x0139;
constexpr uint16_t kDibCreatePatternBrush = 0x0142;
constexpr uint16_t kSetLayout = 0x0149;
constexpr uint16_t kDeleteObject = 0x01F0;
constexpr uint16_t kCreatePatternBrush = 0x01F9;
constexpr uint16_t kSetBkColor = 0x0201;
constexpr uint16_t kSetTextColor = 0x0209;
constexpr uint16_t kSetTextJustification = 0x020A;
constexpr uint16_t kSetWindowOrg = 0x020B;
constexpr uint16_t kSetWindowExt = 0x020C;
constexpr uint16_t kSetViewportOrg = 0x020D;
constexpr uint16_t kSetViewportExt = 0x020E;
constexpr uint16_t kOffsetWindowOrg = 0x020F;
constexpr uint16_t kOffsetViewportOrg = 0x0211;
constexpr uint16_t kLineTo = 0x0213;
constexpr uint16_t kMoveTo = 0x0214;
constexpr uint16_t kOffsetClipRgn = 0x0220;
constexpr uint16_t kFillRegion = 0x0228;
constexpr uint16_t kSetMapperFlags = 0x0231;
constexpr uint16_t kSelectPalette = 0x0234;
constexpr uint16_t kCreatePenIndirect = 0x02FA;
constexpr uint16_t kCreateFontIndirect = 0x02FB;
constexpr uint16_t kCreateBrushIndirect = 0x02FC;
constexpr uint16_t kPolygon = 0x0324;
constexpr uint16_t kPolyline = 0x0325;
constexpr uint16_t kScaleWindowExt = 0x0410;
constexpr uint16_t kScaleViewportExt = 0x0412;
constexpr uint16_t kExcludeClipRect = 0x0415;
constexpr uint16_t kIntersectClipRect = 0x0416;
constexpr uint16_t kEllipse = 0x0418;
constexpr uint16_t kFloodFill = 0x0419;
constexpr uint16_t kRectangle = 0x041B;
constexpr uint16_t kSetPixel = 0x041F;
constexpr uint16_t kFrameRegion = 0x0429;
constexpr uint16_t kAnimatePalette = 0x0436;
constexpr uint16_t kTextOut = 0x0521;
constexpr uint16_t kPolyPolygon = 0x0538;
constexpr uint16_t kExtFloodFill = 0x0548;
constexpr uint16_t kRoundRect = 0x061C;
constexpr uint16_t kPatBlt = 0x061D;
constexpr uint16_t kEscape = 0x0626;
constexpr uint16_t kCreateRegion = 0x06FF;
constexpr uint16_t kArc = 0x0817;
constexpr uint16_t kPie = 0x081A;
constexpr uint16_t kChord = 0x0830;
constexpr uint16_t kBitBlt = 0x0922;
constexpr uint16_t kDibBitBlt = 0x0940;
constexpr uint16_t kExtTextOut = 0x0A32;
constexpr uint16_t kStretchBlt = 0x0B23;
constexpr uint16_t kDibStretchBlt = 0x0B41;
constexpr uint16_t kSetDIBitsToDevice = 0x0D33;
constexpr uint16_t kStretchDIB = 0x0F43;
}  // namespace meta

// The record's name without its prefix ("SETWINDOWORG"), "UNKNOWN" for
// numbers the format does not define.
const char* metafileFunctionName(uint16_t function);

// Calls visit for each record of a metafile's standard bytes up to the end
// record (visit may stop the walk by answering false).  False with a
// message when the header or a record's size does not fit the bytes.
[[nodiscard]] bool walkMetafile(std::string_view bytes, const std::function<bool(const MetafileRecord&)>& visit,
                                std::string* error = nullptr);

// Which records play: true plays the record.  Records of other kinds
// (escapes, comments, palettes, regions the player does not know) are
// skipped whatever the filter says.
using MetafileRecordFilter = std::function<bool(const MetafileRecord&)>;
// The filter of a picture played into a text-mode target: every record but
// those that change the mapping (mode, window and viewport origins and
// extents, their offsets and scales).
bool skipMappingRecords(const MetafileRecord& record);

// Plays the metafile into the context with the context's mapping as it
// stands.  The context's state is saved first and restored after, and the
// objects the metafile made are deleted.  False when the metafile is
// damaged (playback stopped at the damaged record) or the handle is bad.
[[nodiscard]] bool playMetafile(Context& dc, MetafileHandle h, const MetafileRecordFilter& filter = {});

// Whether the metafile plays to its end as playMetafile plays it, no record
// met being damaged; false with a message when not.  Nothing is drawn
// anywhere that shows.
[[nodiscard]] bool metafilePlaysSoundly(MetafileHandle h, std::string* error = nullptr);

// A picture as the clipboard's metafile format holds it: the mapping mode
// to play it in and its extents (in mapping modes with fixed units the size
// in HIMETRIC units, 0.01 mm; in the isotropic and anisotropic modes the
// suggested size, or 0 for none), with its metafile.
struct MetafilePicture {
    int mapMode = kMapAnisotropic;
    int32_t xExt = 0;
    int32_t yExt = 0;
    MetafileHandle metafile;
};
// The clipboard form: mapping mode, x extent, y extent (three 32-bit
// fields), four zero bytes where the handle was, then the standard bytes.
std::string metafilePictureBytes(const MetafilePicture& picture);
// A picture with a new metafile from those bytes; false (and a message)
// when they are not one.
[[nodiscard]] bool metafilePictureFromBytes(std::string_view bytes, MetafilePicture* out, std::string* error = nullptr);
// Plays a picture into target (logical units of the context): in text mode
// the records that change the mapping are skipped and the picture is moved
// to the target's top-left; in any other mode that mode is set and the
// viewport is the target, and every record plays.
[[nodiscard]] bool playMetafilePicture(Context& dc, const MetafilePicture& picture, const Rect& target);

// A context that records what is drawn into it (at 96 dots per inch,
// drawing nothing).  These calls are recorded: object selection, colours,
// modes, text alignment and justification, save and restore, the mapping,
// clip rectangles and offsets, lines, polylines, polygons, poly-polygons,
// rectangles, round rectangles, ellipses, arcs, pies, chords, fillRect,
// frameRect, invertRect, patBlt, setPixel, textOut, extTextOut and blits
// (the source's pixels as a 24-bit or 1-bit image).  Regions, palettes and
// drawText are not.
std::unique_ptr<Context> createMetafileContext();
// Ends the recording: the metafile of what was recorded (a null handle when
// the context is not a recording one).
MetafileHandle closeMetafile(std::unique_ptr<Context> context);

}  // namespace qwdraw
