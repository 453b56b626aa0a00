// Inside the drawing layer: what a context keeps, and the back ends that put
// its calls, already in device units and clipped, onto a surface: pixels
// (memory bitmaps, windows), a paint device (printers), a log (tests) or
// nothing (the display).
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRegion>
#include <QRgb>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawInternal.h"
#include "platform/draw/QWdrawRealFont.h"

namespace qwdraw::detail {

// A pen in device units.
struct DevicePen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    QRgb color = 0;
    std::optional<QRgb> gap;  // styled pens with an opaque background: the gaps' colour
};

// What fills an area: one colour or a pattern tiled from the device origin
// (pixels with alpha 0 leave the surface alone), combined with the surface
// by a mix mode.
struct DevicePaint {
    QRgb color = 0;
    const QImage* pattern = nullptr;  // Format_ARGB32
    int mix = kR2CopyPen;
};

// Text ready for a surface.
struct TextRun {
    const RealFont* font = nullptr;
    QPoint origin;                   // the reference point (rotation centre)
    double angle = 0;                // degrees counter-clockwise about origin
    std::vector<quint32> glyphs;
    std::vector<QPoint> positions;   // baseline start of each glyph
    std::vector<QRect> bars;         // underline, strike-out, synthetic glyph boxes
    QRgb color = 0;
    bool antialias = true;
    std::string utf8;                // the text, for the log
};

struct BlitOp {
    QRect target;                    // device; width and height may be negative (mirror)
    const QImage* source = nullptr;  // null for operations without a source
    QRect sourceRect;                // may be negative too
    int sourceBits = 24;
    QRgb sourceBk = 0;               // the source context's background colour
    uint32_t rop = rop::kSrcCopy;
    QRgb pattern = 0;
    bool hasPattern = true;
    const QImage* patternImage = nullptr;  // a patterned brush: pixels tiled from the device origin
    QRgb textColor = 0;              // colours a monochrome source takes
    QRgb bkColor = 0;
    int stretchMode = kBlackOnWhite;
    int targetBits = 24;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual QRect bounds() const = 0;  // the drawable area, device units
    virtual int bitsPerPixel() const = 0;
    virtual bool hasPixels() const { return pixels() != nullptr; }
    // False while the surface takes no drawing (a printer between pages).
    virtual bool drawing() const { return true; }

    virtual void fill(const QRegion& area, QRgb color, const QRegion& clip) = 0;
    virtual void invert(const QRegion& area, const QRegion& clip) = 0;
    // A line; the end point of a one-pixel line is not drawn (see
    // QWdrawContext.h for wider pens).
    virtual void line(QPoint a, QPoint b, const DevicePen& pen, const QRegion& clip);
    // rectangle(): the outline band and the inside.
    virtual void rectangle(const QRect& r, const DevicePen* pen, std::optional<QRgb> brush, const QRegion& clip);
    // Ellipses, polygons and wide slanted lines.
    virtual void shape(const QPainterPath& path, const DevicePen* pen, std::optional<QRgb> brush,
                       const QRegion& clip) = 0;
    virtual void text(const TextRun& run, const QRegion& clip) = 0;
    // An area painted with a pattern or a mix mode.  Surfaces that cannot
    // read their pixels draw what the mode gives on white.
    virtual void paint(const QRegion& area, const DevicePaint& paint, const QRegion& clip);
    virtual void blit(const BlitOp& op, const QRegion& clip) = 0;
    virtual bool setPixel(QPoint p, QRgb color, const QRegion& clip);
    virtual bool getPixel(QPoint p, QRgb* color) const;
    // Moves the pixels of area by (dx, dy), writing only inside area.
    virtual bool scroll(const QRect& area, int dx, int dy);
    // Whether ScrollDC works here (surfaces without pixels may still note it),
    // and what it did: the area, the device offset and the uncovered region.
    virtual bool takesScroll() const { return hasPixels(); }
    virtual void scrolled(const QRect& /*area*/, QPoint /*offset*/, const QRegion& /*uncovered*/) {}
    // The back end of a memory context made compatible with this surface.
    virtual std::unique_ptr<Backend> compatibleMemory() const;

    // The pixels, for surfaces that have them (blit sources).
    virtual const QImage* pixels() const { return nullptr; }
    // Where the pixels' first row stands in device units (a window that
    // keeps only the rows it shows).
    virtual int pixelsTop() const { return 0; }
    // Memory contexts: the bitmap now selected.
    virtual void bindBitmap(BitmapObject*) {}
};

// Pixel surfaces share one implementation; a subclass only says where the
// image is and hears what was changed.
class RasterBackend : public Backend {
public:
    QRect bounds() const override;
    bool hasPixels() const override { return true; }
    void fill(const QRegion& area, QRgb color, const QRegion& clip) override;
    void invert(const QRegion& area, const QRegion& clip) override;
    void shape(const QPainterPath& path, const DevicePen* pen, std::optional<QRgb> brush,
               const QRegion& clip) override;
    void text(const TextRun& run, const QRegion& clip) override;
    void paint(const QRegion& area, const DevicePaint& paint, const QRegion& clip) override;
    void blit(const BlitOp& op, const QRegion& clip) override;
    bool setPixel(QPoint p, QRgb color, const QRegion& clip) override;
    bool getPixel(QPoint p, QRgb* color) const override;
    bool scroll(const QRect& area, int dx, int dy) override;
    const QImage* pixels() const override { return const_cast<RasterBackend*>(this)->image(); }

protected:
    virtual QImage* image() = 0;
    virtual void changed(const QRect&) {}
    QRgb surfaceColor(QRgb c) const { return bitsPerPixel() == 1 ? toMono(c) : c; }
};

std::unique_ptr<Backend> makeNullBackend(int width, int height, int bitsPerPixel);
std::unique_ptr<Backend> makeMemoryBackend();

enum class ContextKind { Display, Memory, Window, Printer, Recording, Metafile };

class MetafileWriter;

// The state save() keeps.
struct DcState {
    Ref<FontTag> font;
    Ref<PenTag> pen;
    Ref<BrushTag> brush;
    Ref<BitmapTag> bitmap;
    Ref<PaletteTag> palette;
    ColorRef textColor = kBlack;
    ColorRef bkColor = kWhite;
    int bkMode = kOpaque;
    uint32_t textAlign = 0;
    int breakExtra = 0;
    int breakCount = 0;
    int stretchMode = kBlackOnWhite;
    int polyFillMode = kAlternate;
    int mix = kR2CopyPen;
    int mapMode = kMapText;
    Point windowOrg;
    Point viewportOrg;
    Size windowExt{1, 1};
    Size viewportExt{1, 1};
    bool hasClip = false;
    QRegion clip;  // device units
    Point currentPos;
};

}  // namespace qwdraw::detail

namespace qwdraw {

struct ContextData {
    using ContextKind = detail::ContextKind;
    ContextKind kind = ContextKind::Display;
    int dpiX = 96;
    int dpiY = 96;
    // Printers: the paper and the printable area's offset on it.
    QSize paper;
    QPoint printableOffset;
    std::unique_ptr<detail::Backend> backend;
    detail::DcState state;
    std::vector<detail::DcState> saved;
    bool hasSystemClip = false;
    QRegion systemClip;  // a window being painted: the area to paint
    const void* owner = nullptr;  // the window or printer that made the context
    bool antialias = true;        // text may be drawn with grey edges
    std::shared_ptr<detail::MetafileWriter> recorder;  // a metafile context's records

    // The realised font, kept while font and mapping stay the same.
    mutable std::shared_ptr<const detail::RealFont> realFont;
    mutable LogFont realFontKey;
    mutable unsigned realFontGeneration = ~0u;

    // The metrics of fonts measured lately, by what decides them here: the
    // font object (whose description never changes), the mapping and the
    // font catalogue (the context's resolution and kind stay as made).
    // Styles measured in turn go back and forth between a few fonts.
    struct MeasuredFont {
        bool filled = false;
        uint64_t font = 0;
        Size windowExt, viewportExt;
        unsigned generation = ~0u;
        TextMetrics metrics;
    };
    static constexpr size_t kMeasuredFontsKept = 8;
    mutable std::array<MeasuredFont, kMeasuredFontsKept> measuredFonts;
    mutable size_t nextMeasuredFont = 0;  // the entry the next new font takes
};

}  // namespace qwdraw

namespace qwdraw::detail {

inline bool drawable(const ContextData& d) { return d.backend->drawing(); }

// Mapping between logical and device units (see QWdrawContext.h).
QPoint toDevice(const DcState& s, int x, int y);
Point toLogical(const DcState& s, QPoint p);
// Offsets keep their sign; widths and heights are magnitudes.
QPoint toDeviceOffset(const DcState& s, int dx, int dy);
int toDeviceWidth(const DcState& s, int w);
int toDeviceHeight(const DcState& s, int h);
int toLogicalWidth(const DcState& s, int w);
int toLogicalHeight(const DcState& s, int h);
QRect toDeviceRect(const DcState& s, const Rect& r);
Rect toLogicalRect(const DcState& s, const QRect& r);
// What the context may draw on: the surface, the paint area, the clip.
QRegion effectiveClip(const ContextData& d);
QRgb deviceColor(const ContextData& d, ColorRef c);

// Makes a context of a kind over a back end with the stock objects selected.
std::unique_ptr<Context> makeContext(ContextKind kind, std::unique_ptr<Backend> backend, int dpiX, int dpiY);

// Pixel helpers shared by the back ends and windows.
void rasterScroll(QImage& image, const QRect& area, int dx, int dy);
// A one-pixel line's pixels inside limit: those of the pen's dashes and
// those of the gaps between them.  The cost is that of the part inside.
void lineRegions(QPoint a, QPoint b, PenStyle style, const QRect& limit, QRegion* on, QRegion* off);
// The pixels inside limit a one-pixel or wide line covers (as Backend::line
// draws it); gaps receives the gaps of a styled one-pixel pen.
QRegion lineCoverage(QPoint a, QPoint b, const DevicePen& pen, const QRect& limit, QRegion* gaps = nullptr);
// The pixels a path covers inside limit, filled (with its fill rule) or
// stroked with a pen of that width (0 or 1: one pixel), without antialiasing.
QRegion pathCoverage(const QPainterPath& path, const QRect& limit, int strokeWidth = -1);
// The outline band of a rectangle for a pen of that width.
QRegion frameBand(const QRect& r, int width);
// Whether a ternary raster operation reads its source.
inline bool ropUsesSource(uint32_t rop) {
    uint32_t code = (rop >> 16) & 0xFF;
    return (((code >> 2) ^ code) & 0x33) != 0;
}
// The ternary raster operation on 24-bit colours.
uint32_t rop3(uint32_t rop, uint32_t pattern, uint32_t source, uint32_t dest);
// A rectangle given as origin and signed size: the pixels it covers, and
// whether it runs backwards in x and in y.
QRect coveredRect(const QRect& r, bool* mirrorX, bool* mirrorY);
// A source pixel's colour as the blit takes it: a monochrome source in the
// text and background colours of a colour target, a colour source on a
// monochrome target white where it has the source's background colour.
QRgb blitSourceColor(const BlitOp& op, QRgb source);
// The source of a blit as it lands on the target: an image of the target's
// covered rectangle (placed at *covered) whose pixels are the source colours
// after stretching, mirroring and monochrome mapping, transparent where the
// source has no pixel.  Without a source every pixel is black and opaque.
// Only the part inside limit is sampled (*covered is that part).
QImage sampleBlitSource(const BlitOp& op, QRect* covered, const QRect& limit);

}  // namespace qwdraw::detail
