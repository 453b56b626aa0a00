// The drawing port on windows, bitmaps and printers; bitmaps as DIBs; the
// print dialogs and the print-abort window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QKeyEvent>

#include <string>
#include <vector>

#include "platform/draw/QWdrawWindow.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNative.h"
#include "platform/gui/GkNative_p.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkPrintAbort.h"
#include "platform/gui/GkPrinter.h"
#include "resources/GkWindowEvents.h"
#include "resources/GkBitMap.h"
#include "resources/GkRscArchiver.h"
#include "resources/QWrscText.h"
#include "resources/GkButtons.h"
#include "resources/GkViews.h"
#include "tests/support/QWtestSupport.h"

namespace {

// Runs gk::start before each test, so windows, ports and printers can be made straight away in the
// test bodies.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override { gk::start(); }
};

// A window that paints a red square and writes a word.
class Painted : public GkPopupWindow, public GkWindowEvents {
public:
    int paints = 0;
    GkRectangle last;
    // Draws the same shapes whatever the area asked for, and records the call. It relies on the
    // port to keep drawing inside the invalid part, which the partial repaint in the first test
    // checks. The port is local, so it ends before the call returns.
    bool paint(const GkRectangle& area) override {
        ++paints;
        last = area;
        GkPort port;
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a function returning bool.
        EXPECT_TRUE(port.openOn(*this));
        port.fill(GkRectangle::fromSize(10, 10, 20, 20), GkBrush{GkRgb(255, 0, 0)});
        port.setPen(GkPen{GkRgb(0, 0, 255), 2});
        port.frame(GkRectangle::fromSize(40, 10, 20, 20));
        return true;
    }
};

// Reads the pixel from the window's own surface, not from the screen, in the client coordinates
// the ports draw in.
uint32_t pixel(GkWindow& w, int x, int y) {
    return qwgui::surfaceOf(gk::native(w))->pixel(x, y);
}

}  // namespace

TEST_F(Drawing, PaintCallsDrawThroughThePortIntoTheWindow) {
    Painted w;
    w.frame().set(0, 0, 120, 80);
    ASSERT_TRUE(gk::realize(w));
    gk::show(w);
    gk::update(w);
    EXPECT_EQ(w.paints, 1);
    EXPECT_EQ(pixel(w, 15, 15), GkRgb(255, 0, 0));
    EXPECT_EQ(pixel(w, 9, 15), 0xFFFFFFu) << "the rest is the window's background";
    // The frame covers 40..59 across and 10..29 down. A pen of width 2 drawn inside it colours
    // columns and rows 40, 41 and 10, 11, so (42, 12) is the first point within that keeps the
    // background.
    EXPECT_EQ(pixel(w, 40, 10), GkRgb(0, 0, 255)) << "a 2-pixel frame inside the rectangle";
    EXPECT_EQ(pixel(w, 41, 11), GkRgb(0, 0, 255));
    EXPECT_EQ(pixel(w, 42, 12), 0xFFFFFFu);

    // The engine draws through the window's surface at any time.
    qwdraw::WindowSurface* surface = gk::surface(w);
    ASSERT_EQ(surface, qwgui::surfaceOf(gk::native(w)));
    qwdraw::Context* dc = surface->getContext();
    dc->setPixel(100, 70, GkRgb(1, 2, 3));
    surface->releaseContext(dc);
    EXPECT_EQ(pixel(w, 100, 70), GkRgb(1, 2, 3));
    // Still one: drawing through a fetched context must not trigger a paint call.
    EXPECT_EQ(w.paints, 1);

    // Drawing outside a paint call shows at once and asks for no paint.
    {
        // The block ends the port before the pixels are read and before the next paint opens a
        // port on the same window.
        GkPort port;
        ASSERT_TRUE(port.openOn(w));
        port.invert(GkRectangle::fromSize(10, 10, 5, 5));
    }
    // Inverting turns each channel c into 255 - c, so the red (255, 0, 0) reads as (0, 255, 255).
    EXPECT_EQ(pixel(w, 11, 11), GkRgb(0, 255, 255));
    // Covers pixels 0..11, while the inverted square covers 10..14. Repainting therefore restores
    // red at 11 and must leave 13 inverted, although paint fills the whole red square again.
    GkRectangle part = GkRectangle::fromSize(0, 0, 12, 12);
    gk::invalidate(w, &part);
    gk::update(w);
    EXPECT_EQ(w.paints, 2);
    EXPECT_EQ(w.last, part);
    EXPECT_EQ(pixel(w, 11, 11), GkRgb(255, 0, 0)) << "the invalid part was painted again";
    EXPECT_EQ(pixel(w, 13, 13), GkRgb(0, 255, 255)) << "the rest kept its pixels";
}

TEST_F(Drawing, TextIsMeasuredInTheFontAndDrawnWhereMeasured) {
    GkBitMap page;
    ASSERT_TRUE(gk::createBitmap(page, 200, 40, GkBitDepth::Screen));
    GkPort port;
    ASSERT_TRUE(port.openOn(page));
    EXPECT_EQ(port.resolution(), 96);
    port.setFont(GkFont("Arial", 12, GkFont::kBold));
    int h = 0;
    // The width is the return value and the height comes back through the pointer; both are
    // compared with the ink found below.
    int w = port.getTextExtent("Quizwright", &h);
    EXPECT_GT(w, 50);
    EXPECT_EQ(h, port.fontHeight());
    port.setTextColor(0);
    port.text(0, 0, "Quizwright");
    port.close();
    // The ink spans the measured width (a bold glyph may lean a pixel past
    // its advance) and stays within the line's height.
    std::vector<uint32_t> row(200);
    // Starting values outside the bitmap: if no ink is found, left stays 200 and right stays -1,
    // and the checks on them fail instead of passing on an empty page.
    int left = 200, right = -1, bottom = -1;
    for (int y = 0; y < 40; ++y) {
        ASSERT_TRUE(gk::getPixelRow(page, 0, y, 200, row.data()));
        for (int x = 0; x < 200; ++x) {
            // Everything that is not pure white counts as ink, so the pale edge pixels of smoothed
            // glyphs widen the measured span too.
            if (row[static_cast<size_t>(x)] == 0xFFFFFFu) continue;
            left = std::min(left, x), right = std::max(right, x), bottom = std::max(bottom, y);
        }
    }
    EXPECT_LE(left, 2);
    EXPECT_GE(right, w - 4);
    EXPECT_LE(right, w + 1);
    EXPECT_LT(bottom, h);
}

TEST_F(Drawing, BitmapsGoInAndOutAsDibsAndStretch) {
    // A 2 x 2 image of 24 bits: rows bottom-up, padded to 4 bytes.
    std::string dib;
    // Appends a value low byte first, the byte order of DIB headers, whatever the order of the
    // host.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) dib += static_cast<char>(v >> (8 * i));
    };
    // Header size 40, width 2, height 2, then one plane and 24 bits as two 16-bit values, no
    // compression, and 16 bytes of pixels (two rows of 8). The explicit length keeps the zero
    // bytes, at which a plain literal would end.
    put32(40), put32(2), put32(2), dib += std::string("\x01\x00\x18\x00", 4), put32(0), put32(16);
    put32(0), put32(0), put32(0), put32(0);
    // Pixels are stored blue, green, red, so 00 00 ff is red. Two pixels take 6 bytes and two
    // zeros pad the row to 8.
    dib += std::string(
        "\x00\x00\xff"
        "\x00\xff\x00"
        "\x00\x00",
        8);  // bottom row: red, green
    dib += std::string(
        "\xff\x00\x00"
        "\xff\xff\xff"
        "\x00\x00",
        8);  // top row: blue, white
    GkBitMap b;
    ASSERT_TRUE(gk::dibToBitmap(b, dib));
    EXPECT_EQ(b.width(), 2);
    uint32_t top[2], bottom[2];
    ASSERT_TRUE(gk::getPixelRow(b, 0, 0, 2, top));
    ASSERT_TRUE(gk::getPixelRow(b, 0, 1, 2, bottom));
    EXPECT_EQ(top[0], GkRgb(0, 0, 255));
    EXPECT_EQ(top[1], 0xFFFFFFu);
    EXPECT_EQ(bottom[0], GkRgb(255, 0, 0));
    EXPECT_EQ(bottom[1], GkRgb(0, 255, 0));
    EXPECT_FALSE(gk::getPixelRow(b, 1, 0, 2, top)) << "a run leaving the bitmap";
    // The round trip must be byte for byte, so the padding and the header fields written above
    // count as well.
    EXPECT_EQ(gk::getDib(b), dib);
    EXPECT_EQ(gk::dibColorCount(dib), 0);
    // Cuts the data inside the 40-byte header, which must be refused.
    EXPECT_FALSE(gk::dibToBitmap(b, dib.substr(0, 30)));

    GkBitMap big;
    ASSERT_TRUE(gk::createBitmap(big, 8, 8, GkBitDepth::Screen));
    GkBitMap src;
    ASSERT_TRUE(gk::dibToBitmap(src, dib));
    // From 2 x 2 to 8 x 8 each source pixel covers a 4 x 4 block. Row 7 lies in the lower blocks,
    // so it starts with the bottom row's red and ends with its green.
    ASSERT_TRUE(GkBitBltr::stretchCopy(src, big));
    uint32_t row[8];
    ASSERT_TRUE(gk::getPixelRow(big, 0, 7, 8, row));
    EXPECT_EQ(row[0], GkRgb(255, 0, 0));
    EXPECT_EQ(row[7], GkRgb(0, 255, 0));
    std::string out = gk::getDib(big);
    // A row of 8 pixels takes 24 bytes, already a multiple of 4, so no padding enters the sum: 40
    // + 192 = 232.
    EXPECT_EQ(out.size(), 40u + 8 * 8 * 3) << "the image follows the pixels";
    EXPECT_EQ(big.image().width(), 8);

    GkBitMap mono;
    ASSERT_TRUE(gk::createBitmap(mono, 9, 2, GkBitDepth::Monochrome));
    std::string m = gk::getDib(mono);
    // Byte 14 of the header is the low byte of the bits per pixel, after the size, width, height
    // and plane count (4 + 4 + 4 + 2).
    EXPECT_EQ(static_cast<uint8_t>(m[14]), 1);
    EXPECT_EQ(gk::dibColorCount(m), 2);
}

// The image parts are read back from the device side only when asked for:
// they still show every port's drawing, and keep it when the device side goes.
TEST_F(Drawing, ABitmapsImageShowsWhatPortsDrewAndKeepsItWithoutItsDeviceSide) {
    GkBitMap page;
    ASSERT_TRUE(gk::createBitmap(page, 4, 2, GkBitDepth::Screen));
    EXPECT_EQ(page.width(), 4);
    EXPECT_EQ(page.height(), 2);
    // A copy of the bits, not a reference, so that later drawing cannot change what the results
    // are compared with.
    const std::string white = page.image().bits;
    ASSERT_FALSE(white.empty());
    GkPort port;
    ASSERT_TRUE(port.openOn(page));
    port.invert(GkRectangle::fromSize(0, 0, 4, 2));
    port.close();
    const std::string inverted = page.image().bits;
    EXPECT_EQ(inverted.size(), white.size());
    EXPECT_NE(inverted, white) << "the image shows the port's drawing";
    // The image was read just above, so this second drawing checks that a read does not leave the
    // image stuck at its old state. Inverting twice gives back the first bits.
    ASSERT_TRUE(port.openOn(page));
    port.invert(GkRectangle::fromSize(0, 0, 4, 2));
    port.close();
    // Nothing has read the image since the second inversion, so the drawing has to be saved at
    // this moment or it is lost with the device side.
    page.setPeer(nullptr);
    EXPECT_EQ(page.image().bits, white) << "the drawing stays when the device side goes";
    EXPECT_EQ(gk::getDib(page), page.image().header + page.image().colours + white);
}

TEST_F(Drawing, APagePrintedThroughThePrinterSeamIsAPdfWhoseTextReadsBack) {
    qwtest::TempDir dir;
    // Set before the printer is made. The setting is static and outlives the printer, which is why
    // it is cleared afterwards.
    GkPrinter::setPdfOutput(dir.file("page.pdf"));
    {
        GkPrinter printer("Sample Test");
        ASSERT_TRUE(printer.connected());
        EXPECT_GE(printer.resolution(), 72);
        GkPort port;
        ASSERT_TRUE(port.openOn(printer));
        port.setFont(GkFont("Times New Roman", 12));
        // The resolution is in dots per inch, so using it for both coordinates places the text one
        // inch from the left and the top.
        port.text(printer.resolution(), printer.resolution(), "Question 1. Name the capital of France.");
        // The port stays open across the page change, and its next text goes to the new page.
        ASSERT_TRUE(printer.newPage());
        port.text(printer.resolution(), printer.resolution(), "Answer Key");
        // The port lets go of the printer before the document is ended.
        port.close();
        EXPECT_TRUE(printer.endDocument());
        // One call of newPage gives two pages, because the first page is started without it.
        EXPECT_EQ(printer.pagesStarted(), 2);
    }
    GkPrinter::setPdfOutput("");
    // The dash makes pdftotext write to standard output, where the text can be searched.
    auto text = qwtest::runProcess({"/usr/bin/pdftotext", dir.file("page.pdf"), "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("Question 1. Name the capital of France."), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Answer Key"), std::string::npos);
    EXPECT_NE(text.out.find('\f'), std::string::npos) << "two pages";
}

TEST_F(Drawing, ThePrintDialogsAnswerFromTheResponder) {
    qwtest::TempDir dir;
    std::vector<GkPrintRequest> asked;
    // Stands in for the user: false cancels a dialog, true accepts it with the settings written
    // into the request. The request is copied into the list before it is edited, so the list shows
    // what was asked and not the answer.
    auto old = GkPrintDialog::setResponder([&](GkPrintRequest& r) {
        asked.push_back(r);
        if (r.kind == GkPrintRequest::kSetup) return false;
        r.settings.pdfFile = dir.file("job.pdf");
        r.settings.firstPage = 2;
        r.settings.lastPage = 3;
        return true;
    });
    // The responder refuses setup requests, and a cancelled dialog gives no printer.
    EXPECT_EQ(GkPrintDialog::runSetupDialog(nullptr), nullptr);
    std::unique_ptr<GkPrinter> printer = GkPrintDialog::runPrintDialog("Test", nullptr);
    ASSERT_NE(printer, nullptr);
    int first, last;
    printer->getPageRange(first, last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(printer->documentName(), "Test");
    EXPECT_TRUE(printer->connected());
    printer.reset();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].documentName, "Test");
    // The lambda refers to locals of this test, so it must not stay installed after they are gone.
    GkPrintDialog::setResponder(old);
}

TEST_F(Drawing, ThePrintAbortWindowTakesInputAndCancelOrEscapeAbort) {
    qwtest::TempDir dir;
    GkPrinter::setPdfOutput(dir.file("abort.pdf"));
    GkPrinter printer("Doc");
    GkPrinter::setPdfOutput("");
    GkPrintAbort abort("Quizwright", "Printing in progress. Click 'Cancel' or press 'Esc' to stop printing.", &printer,
                       nullptr);
    // Constructing the window is enough to show it and make it the modal popup; no separate call
    // is needed.
    EXPECT_TRUE(gk::visible(abort));
    EXPECT_EQ(GkNotifier::notifier().modalPopup(), &abort);
    EXPECT_FALSE(abort.isAborted());
    gk::click(*abort.cancelButton());
    EXPECT_TRUE(abort.isAborted());

    // A fresh window, since the first is already aborted and could not show that Escape works.
    GkPrintAbort again("Quizwright", "Printing", &printer, nullptr);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the client widget and handled before the call returns, so the result does
    // not depend on which window has the focus.
    QApplication::sendEvent(gk::native(again)->impl()->client, &esc);
    EXPECT_TRUE(again.isAborted());
}

TEST_F(Drawing, ABitmapViewShowsItsBitmapAtItsScrollPosition) {
    GkBitMap picture;
    ASSERT_TRUE(gk::createBitmap(picture, 300, 300, GkBitDepth::Screen));
    {
        GkPort port;
        ASSERT_TRUE(port.openOn(picture));
        port.fill(GkRectangle::fromSize(100, 100, 50, 50), GkBrush{GkRgb(0, 128, 0)});
    }
    GkPopupWindow frame;
    frame.frame().set(0, 0, 200, 200);
    ASSERT_TRUE(gk::realize(frame));
    auto v = std::make_unique<GkBitMapView>();
    v->frame().set(0, 0, 120, 120);
    v->setStyle(GkWindow::kHorizontalScroll | GkWindow::kVerticalScroll);
    GkWindow* view = frame.addChild(std::move(v));
    ASSERT_TRUE(gk::realize(*view));
    gk::show(frame);
    gk::setViewBitmap(*view, &picture);
    // The fifth value is the scroll position: 90 down here and 80 across below. The two differ so
    // that swapped axes would show.
    gk::setViewScroll(*view, GkScrollAxis::Vertical, {0, 200, 10, 50, 90, true});
    gk::setViewScroll(*view, GkScrollAxis::Horizontal, {0, 200, 10, 50, 80, true});
    gk::update(*view);
    // 100 - 80 = 20 across and 100 - 90 = 10 down is the square's top left corner; (19, 10) is
    // just left of it and stays white.
    EXPECT_EQ(pixel(*view, 20, 10), GkRgb(0, 128, 0)) << "bitmap point (100, 100) less the scroll position";
    EXPECT_EQ(pixel(*view, 19, 10), 0xFFFFFFu);
    gk::setViewBitmap(*view, nullptr);
}

TEST_F(Drawing, AViewShowingABmpFileDrawsWhatItsBitmapWouldDraw) {
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // Builds a BMP file in memory. A negative height means rows stored top-down, a non-zero
    // compression needs the rows passed in, and without rows a pattern is made up.
    auto bmp = [&](int width, int height, int bits, const std::string& table, uint32_t compression = 0,
                   std::string rows = {}) {
        // Rows are padded to 4 bytes: 57 pixels of 24 bits are 1368 bits or 171 bytes, and (1368 +
        // 31) / 32 * 4 gives 172.
        const uint32_t stride = (uint32_t(width) * uint32_t(bits) + 31) / 32 * 4;
        const uint32_t rowCount = uint32_t(height < 0 ? -height : height);
        // The pattern varies along a row and from row to row, so a shifted, swapped or mirrored
        // row shows up in the comparison.
        if (rows.empty())
            for (uint32_t i = 0; i < stride * rowCount; ++i) rows += char(i * 37 + i / stride * 5 + 11);
        // The pixels follow the 14-byte file header, the 40-byte info header and the colour table.
        const uint32_t offBits = 14 + 40 + uint32_t(table.size());
        std::string f = "BM" + le32(offBits + uint32_t(rows.size())) + le32(0) + le32(offBits);
        f += le32(40) + le32(uint32_t(width)) + le32(uint32_t(height)) + le16(1) + le16(uint16_t(bits));
        // The size of the pixel data may be 0 for plain rows, but compressed rows need their real
        // length here.
        f += le32(compression) + le32(compression ? uint32_t(rows.size()) : 0) + le32(3780) + le32(3780);
        f += le32(uint32_t(table.size() / 4)) + le32(0);
        return f + table + rows;
    };
    std::string table, blackWhite = std::string{0, 0, 0, 0} + std::string{'\xff', '\xff', '\xff', 0};
    for (int i = 0; i < 256; ++i) table += std::string{char(i), char(255 - i), char(i * 7), '\0'};
    std::string rle;  // 8-bit run-length rows: a run and literal pixels each, then the end code
    // Each row is a run of 20 equal pixels, then 0, 5 and five literal pixels with a zero to keep
    // the byte count even, and 0, 0 to end the row. That makes 20 + 5 = 25, the width given for
    // this file.
    for (int y = 0; y < 21; ++y) rle += std::string{char(20), char(y * 9), 0, 5, char(y), char(y + 40), 7, 8, 9, 0} +
                                        std::string{0, 0};
    rle += std::string{0, 1};
    // Heights that leave a short last band, bottom-up and top-down rows;
    // pictures that cover the view at its scroll position (its erase is left
    // out) and pictures that do not.
    const std::vector<std::string> files = {
        bmp(57, 45, 24, ""),           bmp(33, -38, 24, ""), bmp(41, 50, 8, table), bmp(70, 19, 1, blackWhite),
        bmp(25, 21, 8, table, 1, rle), bmp(9, 3, 32, ""),    bmp(60, -30, 24, ""),  bmp(64, 40, 8, table)};
    for (size_t k = 0; k < files.size(); ++k) {
        const std::string& file = files[k];
        int w = 0, h = 0;
        // The size read from the file is positive even for top-down rows, whereas the bitmap's
        // height may be negative, hence the sign change in the comparison below.
        ASSERT_TRUE(gk::bmpFileSize(file, w, h)) << k;
        GkDib dib;
        ASSERT_TRUE(GkDib::fromBmpFile(file, dib)) << k;
        GkBitMap bitmap;
        bitmap.setImage(std::move(dib));
        EXPECT_EQ(w, bitmap.width());
        EXPECT_EQ(h, bitmap.height() < 0 ? -bitmap.height() : bitmap.height());
        GkPopupWindow frame;
        frame.frame().set(0, 0, 300, 200);
        ASSERT_TRUE(gk::realize(frame));
        // The first view shows the decoded bitmap and serves as the reference; the second draws
        // from the file. Both have the same size, style and scroll position, so their pixels must
        // agree.
        GkWindow* views[2];
        for (int i = 0; i < 2; ++i) {
            auto v = std::make_unique<GkBitMapView>();
            v->frame().set(i * 100, 0, 60, 40);
            v->setStyle(GkWindow::kHorizontalScroll | GkWindow::kVerticalScroll);
            views[i] = frame.addChild(std::move(v));
            ASSERT_TRUE(gk::realize(*views[i]));
        }
        gk::show(frame);
        gk::setViewBitmap(*views[0], &bitmap);
        gk::setViewBmpFile(*views[1], file);
        for (GkWindow* view : views) {
            // At position 3 the picture of 9 x 3 is scrolled out altogether, so that file checks a
            // view with nothing but background.
            gk::setViewScroll(*view, GkScrollAxis::Vertical, {0, 100, 1, 10, 3, true});
            gk::setViewScroll(*view, GkScrollAxis::Horizontal, {0, 100, 1, 10, 2, true});
        }
        // The view of the file keeps no pixels: Qt's paint draws it straight
        // onto the window's image, as the other view's pixels are copied there.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        // Checked before the grab below, which makes the view keep pixels.
        EXPECT_FALSE(qwgui::keepsPixels(gk::native(*views[1]))) << k;
        {
            QWidget* top = gk::native(frame)->impl()->outer;
            QWidget* shown[2] = {gk::native(*views[0])->impl()->client, gk::native(*views[1])->impl()->client};
            ASSERT_EQ(shown[0]->size(), shown[1]->size());
            // The device type is checked first because the cast to QImage below is valid only for
            // an image.
            ASSERT_TRUE(top->backingStore() && top->backingStore()->paintDevice()->devType() == QInternal::Image);
            const QImage screen = *static_cast<QImage*>(top->backingStore()->paintDevice());
            // The views sit at different places in the window, so each point is looked up from its
            // own view's origin.
            const QPoint at[2] = {shown[0]->mapTo(top, QPoint()), shown[1]->mapTo(top, QPoint())};
            for (int y = 0; y < shown[0]->height(); ++y)
                for (int x = 0; x < shown[0]->width(); ++x)
                    ASSERT_EQ(screen.pixel(at[1] + QPoint(x, y)), screen.pixel(at[0] + QPoint(x, y)))
                        << "file " << k << " on the screen at " << x << ", " << y;
            // Rendered elsewhere, the view paints its pixels of its own.
            const QImage grabbed = shown[1]->grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(qwgui::keepsPixels(gk::native(*views[1]))) << k;
            for (int y = 0; y < shown[0]->height(); ++y)
                for (int x = 0; x < shown[0]->width(); ++x)
                    ASSERT_EQ(grabbed.pixel(x, y), screen.pixel(at[0] + QPoint(x, y)))
                        << "file " << k << " grabbed at " << x << ", " << y;
        }
        for (GkWindow* view : views) gk::update(*view);
        const qwdraw::Size size = qwgui::surfaceOf(gk::native(*views[0]))->size();
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x)
                ASSERT_EQ(pixel(*views[1], x, y), pixel(*views[0], x, y)) << "file " << k << " at " << x << ", " << y;
        // Both views are detached from their pictures while the bitmap and the windows still
        // exist.
        gk::setViewBitmap(*views[0], nullptr);
        gk::setViewBmpFile(*views[1], {});
    }
    int w = 0, h = 0;
    // 60 bytes hold both headers (54) but only the start of the pixels, so a complete header alone
    // is not enough for a size.
    EXPECT_FALSE(gk::bmpFileSize(files[0].substr(0, 60), w, h));
}

TEST_F(Drawing, QwtoolShowLayoutDrawsALayoutAsAPicture) {
    qwtest::TempDir dir;
    std::string vrf = dir.file("t.vrf");
    {
        std::vector<QWrscResource> list;
        std::string error;
        ASSERT_TRUE(QWrscParse(R"(
resource "smallDlog" GkDialog {
    name = "smallDlog"
    frame = { x = 0 y = 0 width = 240 height = 120 }
    title = "Small"
    children = [
        GkTextBox { frame = { x = 10 y = 10 width = 200 height = 20 } text = "Hello" }
        GkPushButton { name = "ButtonOK" frame = { x = 80 y = 70 width = 80 height = 26 } text = "OK" }
    ]
}
resource "Greeting" "hello"
)",
                               list, &error))
            << error;
        GkRscArchiver ar;
        ASSERT_TRUE(ar.open(0, vrf));
        for (auto& r : list) ASSERT_TRUE(ar.putResource(r.name, r.object.get()));
        // Closed before the tool runs, as the tool opens the file from a process of its own.
        ar.close();
    }
    std::string png = dir.file("small.png");
    auto r = qwtest::runQwtool({"show-layout", vrf, "smallDlog", png});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string bytes = qwtest::readFile(png);
    // The width and height are read at offsets 16 and 20, after the 8-byte signature and the
    // length and type of the first chunk, so 24 bytes must be there.
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // PNG stores numbers high byte first. The cast to an unsigned byte keeps values from 0x80 up
    // from spreading their sign into the result.
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
        return v;
    };
    EXPECT_GE(be32(16), 240u) << "the dialog and its frame";
    EXPECT_GE(be32(20), 120u) << "with a caption bar above it";
    EXPECT_EQ(qwtest::runQwtool({"show-layout", vrf, "noSuchDlog", png}).exitCode, 1);
    // Greeting exists but is a string and not a layout, so it fails with the same exit code as a
    // missing name.
    EXPECT_EQ(qwtest::runQwtool({"show-layout", vrf, "Greeting", png}).exitCode, 1);
}
