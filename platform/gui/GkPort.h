// The drawing port: drawing and measuring on a window, a printer or a
// bitmap through the drawing layer's context, in the device's pixels (the
// mapping stays as the caller sets it on context()).  A port opened on a
// window during its paint call draws clipped to the area being painted;
// at other times it draws at once (the pixels show when the port closes).
// A port on a bitmap draws into its pixels and updates the bitmap's image
// when it closes.  The rich-text engine draws through context() on the same
// canvas.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawMetafile.h"
#include "platform/gui/GkFont.h"
#include "resources/GkRectangle.h"

class GkWindow;
class GkBitMap;
class GkPrinter;

// 0x00BBGGRR.
using GkColor = uint32_t;
constexpr GkColor GkRgb(int r, int g, int b) {
    return qwdraw::rgb(r, g, b);
}

struct GkPen {
    enum Style { kSolid = 0, kDash = 1, kDot = 2, kNull = 5 };
    GkColor color = 0;
    int width = 1;
    Style style = kSolid;
};

struct GkBrush {
    GkColor color = 0xFFFFFF;
    bool hollow = false;  // paints nothing
};

class GkPort {
public:
    GkPort();
    ~GkPort();
    GkPort(const GkPort&) = delete;
    GkPort& operator=(const GkPort&) = delete;

    [[nodiscard]] bool openOn(GkWindow& window);
    // The printer's page (its document and first page start when needed).
    [[nodiscard]] bool openOn(GkPrinter& printer);
    [[nodiscard]] bool openOn(GkBitMap& bitmap);
    void close();
    bool isOpen() const { return context_ != nullptr; }
    // The device context, for the rich-text engine and for calls the port
    // does not wrap; null when closed.
    qwdraw::Context* context() const { return context_; }
    // Dots per inch of the device.
    int resolution() const;

    void setFont(const GkFont& font);
    const GkFont& font() const { return font_; }
    void setPen(const GkPen& pen);
    void setBrush(const GkBrush& brush);
    void setTextColor(GkColor color);
    // Text drawn on the background colour (opaque) or over what is there.
    enum class TextBackground { Transparent, Opaque };
    void setTextBackground(GkColor color, TextBackground mode);

    // Width and height of the text in the current font.
    int getTextExtent(std::string_view text, int* height = nullptr) const;
    int fontHeight() const;  // the font's line height
    int fontAscent() const;

    void moveTo(int x, int y);
    void lineTo(int x, int y);
    void line(int x1, int y1, int x2, int y2);
    // The outline of the rectangle in the current pen, inside its bounds.
    void frame(const GkRectangle& r);
    // The rectangle filled (with the current brush when none is given).
    void fill(const GkRectangle& r);
    void fill(const GkRectangle& r, const GkBrush& brush);
    // Outline in the pen, inside filled with the brush.
    void rectangle(const GkRectangle& r);
    void invert(const GkRectangle& r);
    // The whole surface white (a fresh page).
    void clear();
    // Text with its top-left corner at (x, y).
    void text(int x, int y, std::string_view text);
    // Text laid out in the rectangle with the drawing layer's drawText
    // formats (qwdraw::kDtCenter, kDtWordBreak, ...); returns its height.
    int textInRect(std::string_view text, const GkRectangle& r, uint32_t format);
    // The bitmap (or part of it) stretched into the rectangle; averaged as
    // gk::stretchDevice does it (a page shrunk to fit a window).
    void stretchBitmap(const GkBitMap& bitmap, const GkRectangle& dest, const GkRectangle* source = nullptr,
                       bool averaged = false);
    // A BMP file image's picture at its own size with its top-left at
    // (x, y), as stretchBitmap draws the bitmap made of it; false when the
    // bytes are not a BMP image.
    [[nodiscard]] bool drawBmpFile(std::string_view file, int x, int y);
    // A metafile picture played into the rectangle: in text mode moved to
    // its top-left with the metafile's own mapping records skipped, in any
    // other mode with the rectangle as the viewport.  False when the
    // metafile is damaged (what came before the damage is drawn).
    [[nodiscard]] bool playMetafile(const qwdraw::MetafilePicture& picture, const GkRectangle& r);
    // A picture that cannot be shown: a framed box with its diagonals.
    void drawPlaceholder(const GkRectangle& r);

private:
    void release();
    qwdraw::Context* context_ = nullptr;
    // What closing has to give back.
    enum class Target { None, WindowPaint, Window, Printer, Bitmap } target_ = Target::None;
    void* owner_ = nullptr;
    std::unique_ptr<qwdraw::Context> memory_;
    qwdraw::BitmapHandle oldBitmap_;
    GkFont font_;
    qwdraw::FontHandle fontHandle_, oldFont_;
    qwdraw::PenHandle penHandle_, oldPen_;
    qwdraw::BrushHandle brushHandle_, oldBrush_;
    int saved_ = 0;
};
