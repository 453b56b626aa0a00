// The drawing context: the state of drawing on one surface and every
// drawing and measuring call.
//
// Units.  Callers give logical units; the context maps them to device units
// (pixels of the surface) with its mapping mode:
//   device x = viewport origin x + (x - window origin x) * viewport extent x / window extent x
// and likewise for y, the product taken in 64 bits and rounded to nearest,
// halves away from zero (MulDiv's rule); device to logical is the inverse
// with the same rounding.  Sizes (pen widths, font heights, text extents)
// convert by the extents alone.  Rectangles keep exclusive right and bottom
// edges through the mapping (a flipped axis is put back in order).
//
// Coverage, as the program's drawing code expects it:
//   fillRect covers exactly its rectangle; frameRect draws a band one
//   logical unit wide (at least a pixel) inside it; invertRect inverts every
//   bit of the colour of each pixel in it (twice restores the pixels).
//   A one-pixel line covers the pixels from its start up to, not including,
//   its end point.  A wider pen draws a horizontal or vertical line as a band
//   of its width over the same pixels, the band starting (width - 1) / 2
//   above or left of the line; lines at other angles are stroked with round
//   ends.  Figures (rectangle, roundRect, ellipse, chord, pie) draw their
//   outline centred on the figure's edge as lines are: a one-pixel outline
//   covers the first and the last column and row of the bounds, a wider pen
//   reaches (width - 1) / 2 pixels beyond them on the left and top and
//   width / 2 on the right and bottom; an inside-frame pen keeps its whole
//   band inside the bounds.  The brush fills the inside; with the null pen it
//   covers one pixel less to the right and at the bottom.  Arcs are the
//   outline alone; polygons are their edges drawn as lines.
//
// Mix modes (setROP2) apply to pens and to the brush inside figures and
// polygons; fills of rectangles and regions, blits and text ignore them.
// Hatched and pattern brushes tile from the device origin wherever a brush
// paints.
//
// Text is bytes in the selected font's code page (see QWdrawFont.h).  Each
// character's advance is a whole number of device pixels; text is drawn at
// exactly the positions the measuring calls add up, so what is measured is
// what is drawn.  On a context whose mapping scales, extents are the device
// positions converted to logical units one by one (not sums of converted
// widths).
//
// Justification (setTextJustification(extra, breaks)) spreads extra logical
// units, converted to device pixels, over the next call's break characters
// (spaces): each gets extra / breaks, and the first (extra % breaks) one
// pixel more (less, for a negative extra).  It applies to textOut, to
// extTextOut without widths and to the extent calls, not to character widths.
//
// The clip: every context has the surface's bounds (and, for a window being
// painted, the area to paint); a selected clip region (device units) narrows
// that further.  save() and restore() keep and bring back the whole state:
// selected objects, colours, modes, mapping, clip and current position.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/draw/QWdrawBitmap.h"
#include "platform/draw/QWdrawFont.h"
#include "platform/draw/QWdrawObjects.h"
#include "platform/draw/QWdrawRegion.h"
#include "platform/draw/QWdrawTypes.h"

namespace qwdraw {

struct ContextData;

enum class Cap {
    HorzRes,          // drawable width in pixels
    VertRes,          // drawable height in pixels
    LogPixelsX,       // dots per inch
    LogPixelsY,
    BitsPixel,
    Planes,
    NumColors,        // -1 for more than 256
    PhysicalWidth,    // printers: the paper in pixels; else as HorzRes
    PhysicalHeight,
    PhysicalOffsetX,  // printers: the printable area's offset on the paper
    PhysicalOffsetY,
    HorzSize,         // millimetres
    VertSize,
    Technology,       // kTechRasterDisplay or kTechRasterPrinter
};
constexpr int kTechRasterDisplay = 1;
constexpr int kTechRasterPrinter = 2;

enum MapMode : int {
    kMapText = 1,         // one logical unit is one pixel, y down
    kMapLoMetric = 2,     // 0.1 mm, y up
    kMapHiMetric = 3,     // 0.01 mm, y up
    kMapLoEnglish = 4,    // 0.01 inch, y up
    kMapHiEnglish = 5,    // 0.001 inch, y up
    kMapTwips = 6,        // 1/1440 inch, y up
    kMapIsotropic = 7,    // extents chosen by the caller, equal scales
    kMapAnisotropic = 8,  // extents chosen by the caller
};

enum BkMode : int { kTransparent = 1, kOpaque = 2 };

// Text alignment: one horizontal and one vertical choice, plus update of
// the current position.
enum : uint32_t {
    kTaLeft = 0,
    kTaUpdateCp = 1,
    kTaRight = 2,
    kTaCenter = 6,
    kTaTop = 0,
    kTaBottom = 8,
    kTaBaseline = 24,
};

// extTextOut options.
enum : uint32_t { kEtoOpaque = 2, kEtoClipped = 4 };

// Stretch modes: how rows and columns that a shrinking stretch drops are
// merged: AND (keeps black on white), OR (keeps white on black), dropped,
// or averaged.
enum StretchMode : int { kBlackOnWhite = 1, kWhiteOnBlack = 2, kColorOnColor = 3, kHalftone = 4 };

enum PolyFillMode : int { kAlternate = 1, kWinding = 2 };

// drawText formats.
enum : uint32_t {
    kDtTop = 0,
    kDtLeft = 0,
    kDtCenter = 0x1,
    kDtRight = 0x2,
    kDtVCenter = 0x4,  // single line only
    kDtBottom = 0x8,   // single line only
    kDtWordBreak = 0x10,
    kDtSingleLine = 0x20,
    kDtExpandTabs = 0x40,  // tab stops every eight average character widths
    kDtNoClip = 0x100,
    kDtCalcRect = 0x400,  // measure only: the rectangle's right and bottom are set
    kDtNoPrefix = 0x800,  // without it "&x" underlines x and "&&" is "&"
};

class Context {
public:
    explicit Context(std::unique_ptr<ContextData> data);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Device.
    int deviceCaps(Cap cap) const;
    bool isPrinter() const;

    // Selected objects; each select returns the object it replaced (a null
    // handle when the new one is refused).
    FontHandle selectFont(FontHandle h);
    PenHandle selectPen(PenHandle h);
    BrushHandle selectBrush(BrushHandle h);
    // Memory contexts only; a bitmap can be selected into one context at a time.
    BitmapHandle selectBitmap(BitmapHandle h);
    PaletteHandle selectPalette(PaletteHandle h, bool forceBackground);
    int realizePalette();  // true colour: nothing to map, 0
    FontHandle currentFont() const;
    PenHandle currentPen() const;
    BrushHandle currentBrush() const;
    PaletteHandle currentPalette() const;

    // Attributes; each set returns the previous value.
    ColorRef setTextColor(ColorRef c);
    ColorRef textColor() const;
    ColorRef setBkColor(ColorRef c);
    ColorRef bkColor() const;
    int setBkMode(int mode);  // 0 (and no change) for anything but kTransparent or kOpaque
    int bkMode() const;
    uint32_t setTextAlign(uint32_t align);
    uint32_t textAlign() const;
    bool setTextJustification(int extra, int breakCount);
    int setStretchBltMode(int mode);
    int setPolyFillMode(int mode);
    int polyFillMode() const;
    int setROP2(int mode);  // 0 (and no change) for anything outside 1-16
    int rop2() const;
    // Text antialiasing: off makes every glyph pixel the text colour or
    // untouched, as bitmaps that must keep few colours need.  Not part of
    // the saved state.
    void setAntialiasing(bool on);
    bool antialiasing() const;

    // State.
    int save();  // the new level (1 for the first save), 0 on failure
    // A positive level goes back to that save; a negative one counts back
    // from the newest (-1 the last save).  False when there is no such save.
    bool restore(int level);

    // Mapping.
    int setMapMode(int mode);  // the previous mode; 0 for an unknown mode
    int mapMode() const;
    bool setWindowExt(int cx, int cy, Size* old = nullptr);  // isotropic and anisotropic modes only
    bool setViewportExt(int cx, int cy, Size* old = nullptr);
    bool setWindowOrg(int x, int y, Point* old = nullptr);
    bool setViewportOrg(int x, int y, Point* old = nullptr);
    bool offsetWindowOrg(int dx, int dy, Point* old = nullptr);
    bool offsetViewportOrg(int dx, int dy, Point* old = nullptr);
    bool scaleWindowExt(int xNum, int xDenom, int yNum, int yDenom, Size* old = nullptr);
    bool scaleViewportExt(int xNum, int xDenom, int yNum, int yDenom, Size* old = nullptr);
    Size windowExt() const;
    Size viewportExt() const;
    Point windowOrg() const;
    Point viewportOrg() const;
    bool lpToDp(Point* points, int count) const;
    bool dpToLp(Point* points, int count) const;

    // Clipping (regions in device units, rectangles in logical units).
    int selectClipRegion(RegionHandle h);  // a null handle removes the clip
    int extSelectClipRegion(RegionHandle h, CombineMode mode);
    int intersectClipRect(const Rect& r);
    int excludeClipRect(const Rect& r);
    int offsetClipRegion(int dx, int dy);  // logical units
    // The box of what can be drawn on, logical units; returns the kind.
    int getClipBox(Rect* box) const;
    // Copies the selected clip region into h: 1 when there is one, 0 when
    // there is none, -1 on error.
    int getClipRegion(RegionHandle h) const;
    bool ptVisible(int x, int y) const;
    bool rectVisible(const Rect& r) const;

    // Lines and shapes with the selected pen and brush.
    bool moveTo(int x, int y, Point* old = nullptr);
    bool lineTo(int x, int y);
    Point currentPosition() const;
    bool polyline(const Point* points, int count);
    bool polygon(const Point* points, int count);
    // counts[i] points for each of polyCount polygons, filled together with
    // the fill mode (so the overlap of two polygons is a hole in alternate mode).
    bool polyPolygon(const Point* points, const int* counts, int polyCount);
    bool rectangle(int left, int top, int right, int bottom);
    // Corners rounded by an ellipse of cornerWidth x cornerHeight.
    bool roundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    bool ellipse(int left, int top, int right, int bottom);
    // Part of the ellipse in the bounds, counter-clockwise from where the
    // line from its centre to the start point crosses it to where the line to
    // the end point does (the whole ellipse when the two lines coincide).
    // arc draws the curve, pie adds the two radii, chord the straight line
    // between the ends; pie and chord are filled.
    bool arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
    bool pie(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
    bool chord(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
    bool fillRect(const Rect& r, BrushHandle brush);
    bool frameRect(const Rect& r, BrushHandle brush);
    bool invertRect(const Rect& r);
    bool fillRegion(RegionHandle region, BrushHandle brush);  // region in logical units
    bool patBlt(int x, int y, int width, int height, uint32_t rop);
    // setPixel answers the colour the pixel got (black or white on a one-bit
    // surface), getPixel the pixel's colour; both kInvalidColor outside the clip.
    ColorRef setPixel(int x, int y, ColorRef color);
    ColorRef getPixel(int x, int y) const;

    // Blits from another context (the same one allowed).  A monochrome
    // source puts its black pixels in this context's text colour and its
    // white ones in its background colour; a colour source going to a
    // monochrome destination gives white where it has the source context's
    // background colour and black elsewhere.  The pattern is the selected
    // brush's colour.  Negative sizes mirror.
    bool bitBlt(int x, int y, int width, int height, const Context* src, int srcX, int srcY, uint32_t rop);
    bool stretchBlt(int x, int y, int width, int height, const Context* src, int srcX, int srcY, int srcWidth,
                    int srcHeight, uint32_t rop);
    // Moves the pixels of scroll (null: the whole surface) that lie inside
    // clip (null: scroll) by dx, dy logical units.  The area that nothing
    // moved onto (device units) goes into update and its box (logical) into
    // updateRect, when given; those pixels are left as they were.  Surfaces
    // without pixels answer false.
    bool scrollDC(int dx, int dy, const Rect* scroll, const Rect* clip, RegionHandle update, Rect* updateRect);

    // Text.
    bool textOut(int x, int y, std::string_view text);
    // dx, when given, holds one logical advance per byte (a double-byte
    // character advances by the sum of its two).  rect (with kEtoOpaque,
    // kEtoClipped) is logical.
    bool extTextOut(int x, int y, uint32_t options, const Rect* rect, std::string_view text, const int* dx);
    // Width (justification applied) and the font's height.
    bool getTextExtent(std::string_view text, Size* size) const;
    // As getTextExtent; extents (one per byte, when given) receives the
    // extent after each byte (a lead byte adds nothing, its trail byte the
    // whole character); fit (when given) receives how many bytes fit in
    // maxExtent (whole characters only).
    bool getTextExtentEx(std::string_view text, int maxExtent, int* fit, int* extents, Size* size) const;
    // Advance widths of the byte values first..last (at most 255), logical,
    // without justification.
    bool getCharWidths(unsigned first, unsigned last, int* widths) const;
    bool getTextMetrics(TextMetrics* tm) const;
    // The selected font's face and character set, as getTextMetrics would
    // give them; answered from the font's description, without realising it.
    std::string textFace() const;
    uint8_t textCharset() const;
    // Language flags of the font: always 0 (no kerning, reordering or
    // diacritic handling is done).
    uint32_t fontLanguageInfo() const;
    // Formatted text in a rectangle (logical units); returns the height of
    // the text, 0 on failure.
    int drawText(std::string_view text, Rect* rect, uint32_t format);

    ContextData& data() { return *d_; }
    const ContextData& data() const { return *d_; }

private:
    std::unique_ptr<ContextData> d_;
};

// The display: measuring only (96 dots per inch, 24 bits per pixel, the
// display size); drawing on it succeeds and changes nothing.
std::unique_ptr<Context> createDisplayContext();
// The display size reported by the display's and windows' device caps; the
// GUI layer sets it from the screen (default 1024 x 768).
void setDisplaySize(int width, int height);
Size displaySize();

// A memory context with the resolution of the reference context (the display
// when null) and a 1 x 1 monochrome bitmap selected until another is.
std::unique_ptr<Context> createMemoryContext(const Context* reference);

}  // namespace qwdraw
