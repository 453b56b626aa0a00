/*
 * Gives windows, printers and bitmaps one set of drawing calls over a qwdraw context. Each openOn
 * closes the port first, obtains a context for its target, saves the context's state and makes
 * text backgrounds transparent. A non-null context_ marks the port as open; while it is null,
 * drawing calls do nothing and measurements return 0. The port owns the font, pen and brush
 * handles it creates, and close restores the saved state before deleting them, then gives the
 * context back in the way target_ calls for.
 */
#include "platform/gui/GkPort.h"

#include <algorithm>

#include "platform/draw/QWdrawWindow.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNative_p.h"
#include "platform/gui/GkPrinter.h"
#include "system/QWsysInfo.h"
#include "resources/GkBitMap.h"

namespace {
qwdraw::Rect rect(const GkRectangle& r) {
    return {r.left, r.top, r.right, r.bottom};
}
}  // namespace

GkPort::GkPort() = default;

// Closing here matters for more than memory: it releases a window's context and updates a bitmap's
// image.
GkPort::~GkPort() {
    close();
}

bool GkPort::openOn(GkWindow& window) {
    close();
    GkNative* n = gk::native(window);
    if (!n) return false;
    // A paint call in progress takes precedence. Its context is only borrowed, so owner_ stays
    // null and close does no more than restore its state.
    if (qwdraw::Context* painting = qwgui::paintContext(n)) {
        context_ = painting;
        target_ = Target::WindowPaint;
    } else if (qwdraw::WindowSurface* s = qwgui::surfaceOf(n)) {
        // This context is taken from the surface and must go back to it, so close needs the
        // surface in owner_.
        context_ = s->getContext();
        target_ = Target::Window;
        owner_ = s;
    } else {
        return false;
    }
    // The saved level lets release undo whatever was selected or set while the port was open,
    // including changes made through context().
    saved_ = context_->save();
    context_->setBkMode(qwdraw::kTransparent);
    return true;
}

// No owner is recorded: close restores the context's state but does not end the page, which stays
// with the printer.
bool GkPort::openOn(GkPrinter& printer) {
    close();
    if (!printer.beginPage()) return false;
    context_ = printer.context();
    if (!context_) return false;
    target_ = Target::Printer;
    saved_ = context_->save();
    context_->setBkMode(qwdraw::kTransparent);
    return true;
}

bool GkPort::openOn(GkBitMap& bitmap) {
    close();
    qwdraw::BitmapHandle h = gk::deviceBitmap(bitmap);
    if (!h) return false;
    memory_ = qwdraw::createMemoryContext(nullptr);
    // The bitmap selected before is kept, because close must select it again to free the caller's
    // bitmap from the memory context.
    oldBitmap_ = memory_->selectBitmap(h);
    if (!oldBitmap_) {  // the bitmap is selected elsewhere
        memory_.reset();
        return false;
    }
    context_ = memory_.get();
    target_ = Target::Bitmap;
    // close writes to the bitmap through this pointer, so the bitmap must outlive the open port.
    owner_ = &bitmap;
    saved_ = context_->save();
    context_->setBkMode(qwdraw::kTransparent);
    return true;
}

void GkPort::release() {
    // Restoring comes first: it puts the earlier font, pen and brush back, so the port's own are
    // no longer selected when they are deleted.
    if (context_ && saved_ > 0) context_->restore(saved_);
    saved_ = 0;
    if (fontHandle_) qwdraw::deleteObject(fontHandle_);
    if (penHandle_) qwdraw::deleteObject(penHandle_);
    if (brushHandle_) qwdraw::deleteObject(brushHandle_);
    // Emptied handles keep a later release from deleting the same objects twice.
    fontHandle_ = {};
    penHandle_ = {};
    brushHandle_ = {};
}

// Does nothing on a closed port, so openOn and the destructor can call it unconditionally.
void GkPort::close() {
    if (!context_) return;
    release();
    switch (target_) {
        case Target::Window:
            static_cast<qwdraw::WindowSurface*>(owner_)->releaseContext(context_);
            break;
        case Target::Bitmap:
            // The order counts: the bitmap leaves the memory context, the context is destroyed,
            // and only then is the image updated from the drawn pixels.
            memory_->selectBitmap(oldBitmap_);
            memory_.reset();
            gk::syncImage(*static_cast<GkBitMap*>(owner_));
            break;
        default:
            break;
    }
    context_ = nullptr;
    target_ = Target::None;
    owner_ = nullptr;
}

int GkPort::resolution() const {
    return context_ ? context_->deviceCaps(qwdraw::Cap::LogPixelsY) : 0;
}

// The font is remembered even while the port is closed, but openOn does not select it, so a caller
// sets the font after opening.
void GkPort::setFont(const GkFont& font) {
    font_ = font;
    if (!context_) return;
    qwdraw::LogFont lf;
    int dpi = resolution();
    // Converts points to pixels: 9 points at 96 dpi give 9 * 96 / 72 = 12, passed as -12. As in
    // the Windows LOGFONT, a negative height means the character height without internal leading,
    // and 0 asks for the default.
    lf.height = font.pointSize() > 0 ? -qwsys::mulDiv(font.pointSize(), dpi, 72) : 0;
    lf.weight = font.bold() ? qwdraw::kWeightBold : qwdraw::kWeightNormal;
    lf.italic = font.italic();
    lf.underline = font.underline();
    lf.strikeOut = font.strikeOut();
    lf.charSet = qwdraw::kAnsiCharset;
    qwdraw::setFaceName(lf, font.faceName());
    qwdraw::FontHandle h = qwdraw::createFont(lf);
    if (!h) return;
    // The new font is selected before the old one is deleted, so a selected handle is never
    // destroyed. setPen and setBrush keep the same order.
    context_->selectFont(h);
    if (fontHandle_) qwdraw::deleteObject(fontHandle_);
    fontHandle_ = h;
}

// The cast needs the numbers of GkPen::Style to agree with qwdraw::PenStyle. Dashed and dotted
// pens keep their style at any width.
void GkPort::setPen(const GkPen& pen) {
    if (!context_) return;
    // The port's frames and rectangles keep a wide outline inside their bounds.
    auto style = static_cast<qwdraw::PenStyle>(pen.style);
    if (style == qwdraw::PenStyle::Solid && pen.width > 1) style = qwdraw::PenStyle::InsideFrame;
    qwdraw::PenHandle h = qwdraw::createPen(style, pen.width, pen.color);
    if (!h) return;
    context_->selectPen(h);
    if (penHandle_) qwdraw::deleteObject(penHandle_);
    penHandle_ = h;
}

void GkPort::setBrush(const GkBrush& brush) {
    if (!context_) return;
    qwdraw::BrushHandle h =
        brush.hollow ? qwdraw::stockBrush(qwdraw::StockBrush::Null) : qwdraw::createSolidBrush(brush.color);
    if (!h) return;
    context_->selectBrush(h);
    if (brushHandle_) qwdraw::deleteObject(brushHandle_);
    // The stock brush is not the port's to delete, so a hollow brush leaves an empty handle here.
    brushHandle_ = brush.hollow ? qwdraw::BrushHandle{} : h;
}

void GkPort::setTextColor(GkColor color) {
    if (context_) context_->setTextColor(color);
}

void GkPort::setTextBackground(GkColor color, TextBackground mode) {
    if (!context_) return;
    // The colour is set in transparent mode too, so it is in place if the mode later turns opaque.
    context_->setBkColor(color);
    context_->setBkMode(mode == TextBackground::Opaque ? qwdraw::kOpaque : qwdraw::kTransparent);
}

int GkPort::getTextExtent(std::string_view text, int* height) const {
    qwdraw::Size s;
    // A failed measurement is reset to zero, so width and height are defined in every case.
    if (!context_ || !context_->getTextExtent(text, &s)) s = {};
    if (height) *height = s.cy;
    return s.cx;
}

int GkPort::fontHeight() const {
    qwdraw::TextMetrics tm;
    return context_ && context_->getTextMetrics(&tm) ? tm.height : 0;
}

int GkPort::fontAscent() const {
    qwdraw::TextMetrics tm;
    return context_ && context_->getTextMetrics(&tm) ? tm.ascent : 0;
}

void GkPort::moveTo(int x, int y) {
    if (context_) context_->moveTo(x, y);
}

void GkPort::lineTo(int x, int y) {
    if (context_) context_->lineTo(x, y);
}

void GkPort::line(int x1, int y1, int x2, int y2) {
    moveTo(x1, y1);
    lineTo(x2, y2);
}

void GkPort::frame(const GkRectangle& r) {
    if (!context_) return;
    // With the null brush selected, rectangle draws only the outline; the caller's brush is put
    // back afterwards.
    qwdraw::BrushHandle old = context_->selectBrush(qwdraw::stockBrush(qwdraw::StockBrush::Null));
    context_->rectangle(r.left, r.top, r.right, r.bottom);
    context_->selectBrush(old);
}

void GkPort::fill(const GkRectangle& r) {
    if (context_) context_->fillRect(rect(r), context_->currentBrush());
}

// Uses a temporary brush, so the one chosen with setBrush stays selected.
void GkPort::fill(const GkRectangle& r, const GkBrush& brush) {
    if (!context_ || brush.hollow) return;
    qwdraw::BrushHandle b = qwdraw::createSolidBrush(brush.color);
    context_->fillRect(rect(r), b);
    qwdraw::deleteObject(b);
}

void GkPort::rectangle(const GkRectangle& r) {
    if (context_) context_->rectangle(r.left, r.top, r.right, r.bottom);
}

void GkPort::invert(const GkRectangle& r) {
    if (context_) context_->invertRect(rect(r));
}

void GkPort::clear() {
    if (!context_) return;
    // The size comes from the device and starts at the origin, whatever area is being painted. The
    // stock white brush leaves the port's own brush alone.
    int w = context_->deviceCaps(qwdraw::Cap::HorzRes), h = context_->deviceCaps(qwdraw::Cap::VertRes);
    context_->fillRect(qwdraw::Rect{0, 0, w, h}, qwdraw::stockBrush(qwdraw::StockBrush::White));
}

void GkPort::text(int x, int y, std::string_view text) {
    if (!context_) return;
    // A caller may have changed the alignment through context(), so it is forced to top-left for
    // this call and then put back.
    uint32_t old = context_->setTextAlign(qwdraw::kTaLeft | qwdraw::kTaTop);
    context_->textOut(x, y, text);
    context_->setTextAlign(old);
}

int GkPort::textInRect(std::string_view text, const GkRectangle& r, uint32_t format) {
    if (!context_) return 0;
    // drawText gets a copy, so any change it makes to the box does not reach the caller's
    // rectangle.
    qwdraw::Rect box = rect(r);
    return context_->drawText(text, &box, format);
}

void GkPort::stretchBitmap(const GkBitMap& bitmap, const GkRectangle& dest, const GkRectangle* source,
                           bool averaged) {
    if (!context_) return;
    qwdraw::BitmapHandle h = gk::deviceBitmap(bitmap);
    qwdraw::BitmapInfo info;
    // The bitmap's own size is needed when source is null, which means the whole bitmap.
    if (!h || !qwdraw::getBitmapInfo(h, &info)) return;
    gk::stretchDevice(*context_, h, dest, source ? *source : GkRectangle::fromSize(0, 0, info.width, info.height),
                      averaged);
}

bool GkPort::drawBmpFile(std::string_view file, int x, int y) {
    return context_ && gk::drawBmpFile(*context_, file, x, y);
}

bool GkPort::playMetafile(const qwdraw::MetafilePicture& picture, const GkRectangle& r) {
    if (!context_) return false;
    return qwdraw::playMetafilePicture(*context_, picture, rect(r));
}

void GkPort::drawPlaceholder(const GkRectangle& r) {
    if (!context_) return;
    frame(r);
    // right and bottom lie just outside the box, hence the - 1: for (0, 0, 10, 10) the diagonals
    // run from (0, 0) to (9, 9) and from (0, 9) to (9, 0), in the current pen.
    line(r.left, r.top, r.right - 1, r.bottom - 1);
    line(r.left, r.bottom - 1, r.right - 1, r.top);
}
