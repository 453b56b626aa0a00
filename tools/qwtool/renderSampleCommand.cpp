// qwtool render-sample OUT.png: draws faces, sizes, styles, lines and fills
// through the drawing layer into a bitmap, so a person can look at it.
#include <string>

#include "platform/draw/QWdrawContext.h"
#include "system/QWsysText.h"
#include "tools/qwtool/QWtoolCommand.h"

using namespace qwdraw;

namespace {

// Also the reference for right-aligned text, which ends 20 pixels short of this edge, at 1000.
constexpr int kWidth = 1020;
// Has to hold whatever the running y in drawSample reaches. The three faces take 157 pixels each,
// moving y from 50 to 521; the last frame ends at 778 plus the height of one 12-point line, so
// lines up to 42 pixels high fit. Adding a face or a size means raising this.
constexpr int kHeight = 820;

// The caller owns the returned font and must delete it, or pass it to textAt, which does so.
FontHandle makeFont(const char* face, int points, int weight, bool italic, bool underline = false,
                    bool strikeOut = false, int escapement = 0) {
    LogFont lf;
    // Converts points to pixels at 96 dpi, rounded to nearest by the added 36: 10 points give 996
    // / 72 = 13 and 8 points give 804 / 72 = 11. The negative sign follows the Windows LOGFONT
    // convention, asking for character height instead of cell height.
    lf.height = -(points * 96 + 36) / 72;
    lf.weight = weight;
    lf.italic = italic;
    lf.underline = underline;
    lf.strikeOut = strikeOut;
    // In tenths of a degree: the 300 passed further down turns the text by 30 degrees.
    lf.escapement = escapement;
    setFaceName(lf, face);
    return createFont(lf);
}

// Draws text (UTF-8 here, Windows-1252 for the layer) with a font; returns
// the width drawn.
int textAt(Context& dc, int x, int y, FontHandle font, const std::string& utf8) {
    // Takes over the font and deletes it before returning, so callers pass a freshly made one and
    // must not use it again.
    FontHandle old = dc.selectFont(font);
    // The layer takes one byte per character; "é", two bytes in UTF-8, becomes one.
    std::string bytes = qwsys::utf8ToAnsi(utf8);
    dc.textOut(x, y, bytes);
    Size size;
    dc.getTextExtent(bytes, &size);
    // The old font goes back only after measuring, which needs the new one selected, and before
    // the delete, so that no selected font is deleted.
    dc.selectFont(old);
    deleteObject(font);
    return size.cx;
}

void drawSample(Context& dc) {
    // Stock brushes are shared and are not deleted, unlike those from createSolidBrush.
    BrushHandle white = stockBrush(StockBrush::White);
    dc.fillRect(Rect{0, 0, kWidth, kHeight}, white);
    dc.setBkMode(kTransparent);
    dc.setTextAlign(kTaLeft | kTaTop);

    textAt(dc, 20, 12, makeFont("Arial", 18, kWeightBold, false), "Quizwright drawing layer sample");
    int y = 50;
    const char* faces[] = {"Times New Roman", "Arial", "Courier New"};
    for (const char* face : faces) {
        textAt(dc, 20, y, makeFont("Arial", 9, kWeightBold, false), face);
        y += 16;
        for (int points : {8, 10, 12, 14, 18}) {
            int w = textAt(dc, 20, y, makeFont(face, points, kWeightNormal, false),
                         std::to_string(points) + " pt: The quick brown fox jumps over the lazy dog — “0123456789” é ü ß");
            (void)w;
            // Steps by the font's pixel height, truncated, plus a gap of 6: 10 points move y by 13
            // + 6 = 19, 18 points by 24 + 6 = 30.
            y += points * 96 / 72 + 6;
        }
        int x = 20;
        // Each sample starts where the previous one ended, using the width textAt returns plus a
        // gap.
        x += textAt(dc, x, y, makeFont(face, 12, kWeightNormal, false), "Regular ") + 8;
        x += textAt(dc, x, y, makeFont(face, 12, kWeightBold, false), "Bold ") + 8;
        x += textAt(dc, x, y, makeFont(face, 12, kWeightNormal, true), "Italic ") + 8;
        x += textAt(dc, x, y, makeFont(face, 12, kWeightBold, true), "Bold italic ") + 8;
        x += textAt(dc, x, y, makeFont(face, 12, kWeightNormal, false, true), "Underlined") + 16;
        textAt(dc, x, y, makeFont(face, 12, kWeightNormal, false, false, true), "Struck out");
        y += 30;
    }

    // Justified text in a measured box, and coloured, opaque and aligned text.
    FontHandle body = makeFont("Times New Roman", 12, kWeightNormal, false);
    // The previous font is not kept; systemFont() is selected instead before this one is deleted.
    dc.selectFont(body);
    std::string line = "Justified: each space takes an equal share of the extra width.";
    Size natural;
    dc.getTextExtent(line, &natural);
    int boxWidth = 520;
    int breaks = 0;
    for (char c : line) breaks += c == ' ';
    // The line is measured unjustified first, and the difference to the box is shared among its 10
    // spaces: a natural width of 420 would leave 100 pixels, 10 for each space.
    dc.setTextJustification(boxWidth - natural.cx, breaks);
    dc.textOut(20, y, line);
    // Without this reset, the text drawn later would be stretched too.
    dc.setTextJustification(0, 0);
    BrushHandle grey = createSolidBrush(rgb(160, 160, 160));
    // The frame lies one pixel outside the text box. The grey brush is used again for the last
    // frame, so it is deleted only at the end.
    dc.frameRect(Rect{19, y - 1, 20 + boxWidth + 1, y + natural.cy + 1}, grey);
    y += natural.cy + 10;
    dc.setTextColor(rgb(0, 0, 180));
    // The background colour shows only in opaque mode; the mode, text colour and alignment are all
    // put back below for the later samples.
    dc.setBkMode(kOpaque);
    dc.setBkColor(rgb(255, 240, 160));
    dc.textOut(20, y, "Blue text on an opaque yellow background");
    dc.setBkMode(kTransparent);
    dc.setTextColor(rgb(160, 0, 0));
    dc.setTextAlign(kTaRight | kTaTop);
    dc.textOut(kWidth - 20, y, "Right-aligned dark red text");
    dc.setTextAlign(kTaLeft | kTaTop);
    dc.setTextColor(kBlack);
    dc.selectFont(systemFont());
    deleteObject(body);
    y += 34;

    // Lines: solid, dotted, dashed, wide.
    struct {
        PenStyle style;
        int width;
        ColorRef color;
    } pens[] = {{PenStyle::Solid, 1, kBlack},
                {PenStyle::Dot, 1, kBlack},
                {PenStyle::Dash, 1, rgb(0, 100, 0)},
                {PenStyle::Solid, 3, rgb(0, 0, 200)}};
    for (auto& p : pens) {
        PenHandle pen = createPen(p.style, p.width, p.color);
        PenHandle old = dc.selectPen(pen);
        dc.moveTo(20, y);
        dc.lineTo(420, y);
        dc.moveTo(440, y - 6);
        dc.lineTo(560, y + 6);
        // The old pen is selected again first, so the pen being deleted is no longer in use.
        dc.selectPen(old);
        deleteObject(pen);
        y += 14;
    }
    y += 6;

    // Fills, frames, shapes and an inversion.
    ColorRef colors[] = {rgb(220, 40, 40), rgb(40, 160, 40), rgb(40, 40, 220), rgb(240, 200, 0), rgb(0, 0, 0)};
    for (int i = 0; i < 5; ++i) {
        BrushHandle b = createSolidBrush(colors[i]);
        // Squares 50 wide at a step of 60: for i = 2 it spans 140 to 190. The last ends at 310,
        // clear of the frame at 330.
        dc.fillRect(Rect{20 + i * 60, y, 70 + i * 60, y + 50}, b);
        deleteObject(b);
    }
    BrushHandle black = stockBrush(StockBrush::Black);
    dc.frameRect(Rect{330, y, 400, y + 50}, black);
    BrushHandle teal = createSolidBrush(rgb(0, 150, 150));
    PenHandle pen2 = createPen(PenStyle::Solid, 2, kBlack);
    BrushHandle oldBrush = dc.selectBrush(teal);
    PenHandle oldPen = dc.selectPen(pen2);
    dc.rectangle(420, y, 490, y + 50);
    dc.ellipse(510, y, 600, y + 50);
    Point tri[] = {{620, y + 50}, {660, y}, {700, y + 50}};
    dc.polygon(tri, 3);
    dc.selectBrush(oldBrush);
    dc.selectPen(oldPen);
    deleteObject(teal);
    deleteObject(pen2);
    FontHandle inv = makeFont("Arial", 14, kWeightBold, false);
    dc.selectFont(inv);
    dc.textOut(720, y + 14, "Inverted");
    // Must follow the text: inverting black letters on white gives white letters on black.
    dc.invertRect(Rect{715, y + 5, 860, y + 45});
    dc.selectFont(systemFont());
    deleteObject(inv);
    y += 70;

    // Starts 60 pixels lower because the turned text climbs from its starting point.
    textAt(dc, 60, y + 60, makeFont("Arial", 12, kWeightNormal, false, false, false, 300), "Turned 30 degrees");
    FontHandle small = makeFont("Courier New", 10, kWeightNormal, false);
    dc.selectFont(small);
    Rect box{300, y, 860, y + 80};
    dc.frameRect(Rect{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1}, grey);
    // The ampersand is not printed; it underlines the letter after it, here the p of "prefix".
    dc.drawText("drawText with word breaks: a paragraph laid out in a rectangle, broken between words, "
                "centred line by line, with &prefix marks underlined.",
                &box, kDtWordBreak | kDtCenter);
    dc.selectFont(systemFont());
    deleteObject(small);
    deleteObject(grey);
}

int runRenderSample(const QWtoolArgs& args);
QWtoolCommand renderSample{"render-sample", "render-sample OUT.png",
                           "draw a sample of fonts, styles, lines and fills into a PNG", runRenderSample};

int runRenderSample(const QWtoolArgs& args) {
    if (args.size() != 1) return QWtoolUsage(renderSample);
    auto display = createDisplayContext();
    auto dc = createMemoryContext(display.get());
    BitmapHandle bitmap = createCompatibleBitmap(*display, kWidth, kHeight);
    BitmapHandle old = dc->selectBitmap(bitmap);
    drawSample(*dc);
    // The bitmap is taken out of the context before it is written and deleted. It is deleted
    // before the result is checked, so a failed write frees it as well.
    dc->selectBitmap(old);
    bool ok = writeBitmapPng(bitmap, args[0]);
    deleteObject(bitmap);
    if (!ok) return QWtoolFail("cannot write " + args[0]);
    return 0;
}

}  // namespace
