/*
 * Drives a printer surface that writes a PDF, then judges the result from the finished file:
 * pdftotext reads the words back and pdftoppm turns the page into pixels. A document goes through
 * startDoc, startPage, drawing, endPage and endDoc in that order, and the file is read back after
 * endDoc has succeeded. The fixture opens a fresh 600 dpi surface for each of its tests, while the
 * pixel test opens its own at 72 dpi. The last tests cover finding system printers through a
 * separately loaded module and the messages given when that fails. Both tools are run from
 * /usr/bin, so they must be installed there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawPrinter.h"
#include "tests/support/QWtestSupport.h"

using namespace qwdraw;

namespace {

std::string pdfText(const std::string& path) {
    // The final "-" sends the text to standard output. The check is an EXPECT because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    auto r = qwtest::runProcess({"/usr/bin/pdftotext", "-layout", path, "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

FontHandle timesPoints(int points, int dpi) {
    LogFont lf;
    // Adding 36, half of 72, rounds to the nearest pixel before the division truncates. 12 points
    // at 600 dpi gives -7236 / 72 = -100, and at 96 dpi -1188 / 72 = -16. The negative sign asks
    // for an em height rather than a line height.
    lf.height = -(points * dpi + 36) / 72;
    setFaceName(lf, "Times New Roman");
    return createFont(lf);
}

class Pdf : public ::testing::Test {
protected:
    void SetUp() override {
        PrinterSettings s;
        s.outputFile = dir.file("out.pdf");
        s.dpi = 600;
        std::string error;
        printer = PrinterSurface::open(s, &error);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use printer
        // without checking it for null.
        ASSERT_NE(printer, nullptr) << error;
    }
    // Declared before printer, so it is destroyed after it and the directory outlives the surface
    // writing into it.
    qwtest::TempDir dir;
    std::unique_ptr<PrinterSurface> printer;
};

TEST_F(Pdf, MetricsAreThoseOfALetterPageAtPrinterResolution) {
    PageMetrics m = printer->metrics();
    EXPECT_EQ(m.dpiX, 600);
    // Letter paper is 8.5 by 11 inches: 8.5 * 600 = 5100 and 11 * 600 = 6600. The printable area
    // equals the paper, so there is no unprintable margin.
    EXPECT_EQ(m.printable, (Rect{0, 0, 5100, 6600}));
    EXPECT_EQ(m.paper, (Rect{0, 0, 5100, 6600}));
    Context& dc = *printer->context();
    EXPECT_TRUE(dc.isPrinter());
    EXPECT_EQ(dc.deviceCaps(Cap::LogPixelsX), 600);
    EXPECT_EQ(dc.deviceCaps(Cap::HorzRes), 5100);
    EXPECT_EQ(dc.deviceCaps(Cap::PhysicalHeight), 6600);
    EXPECT_EQ(dc.deviceCaps(Cap::Technology), kTechRasterPrinter);

    // Fonts are realised at printer resolution: 12 points is 100 pixels per em.
    FontHandle f = timesPoints(12, 600);
    dc.selectFont(f);
    TextMetrics tm;
    dc.getTextMetrics(&tm);
    EXPECT_GE(tm.height, 100);
    EXPECT_LE(tm.height, 120);
    Size printed;
    dc.getTextExtent("Measured at printer resolution", &printed);
    // The system font is selected first so that f is no longer in use when it is deleted.
    dc.selectFont(systemFont());
    deleteObject(f);

    auto display = createDisplayContext();
    FontHandle screen = timesPoints(12, 96);
    display->selectFont(screen);
    Size shown;
    display->getTextExtent("Measured at printer resolution", &shown);
    display->selectFont(systemFont());
    deleteObject(screen);
    // The same text, each advance rounded at its own resolution.
    EXPECT_NEAR(printed.cx, shown.cx * 600 / 96, shown.cx * 600 / 96 / 20);
}

TEST_F(Pdf, PagesOfTextPrintAndReadBack) {
    Context& dc = *printer->context();
    EXPECT_FALSE(printer->startPage());  // no document yet
    ASSERT_TRUE(printer->startDoc("Quizwright Print File"));
    EXPECT_FALSE(dc.textOut(600, 600, "lost"));  // between pages nothing is drawn

    ASSERT_TRUE(printer->startPage());
    FontHandle f = timesPoints(12, 600);
    dc.selectFont(f);
    dc.setBkMode(kTransparent);
    EXPECT_TRUE(dc.textOut(600, 600, "Quizwright prints this page"));
    // A page of text laid out in a rectangle at printer resolution.
    Rect box{600, 900, 4500, 3000};
    // The box is 3900 units wide, 6.5 inches at 600 dpi, and the sentence is meant to wrap inside
    // it.
    EXPECT_GT(dc.drawText("1. Which planet is known as the red planet? The answer is written on the key, "
                          "not on this sheet.",
                          &box, kDtWordBreak),
              100);
    // The rectangle is drawn after the text and encloses it, so the null brush leaves an outline
    // and does not paint over the words.
    dc.selectBrush(stockBrush(StockBrush::Null));
    dc.rectangle(500, 500, 4600, 3100);
    dc.moveTo(600, 3200);
    dc.lineTo(4500, 3200);
    EXPECT_TRUE(printer->endPage());
    // The page is already closed, so a second endPage must fail.
    EXPECT_FALSE(printer->endPage());

    ASSERT_TRUE(printer->startPage());
    dc.textOut(600, 600, "Second page");
    EXPECT_TRUE(printer->endPage());
    // The startPage refused before startDoc must not be counted.
    EXPECT_EQ(printer->pagesStarted(), 2);
    ASSERT_TRUE(printer->endDoc());
    dc.selectFont(systemFont());
    deleteObject(f);

    std::string text = pdfText(dir.file("out.pdf"));
    EXPECT_NE(text.find("Quizwright prints this page"), std::string::npos) << text;
    // A short phrase is searched for because word wrapping can split the full sentence across
    // lines.
    EXPECT_NE(text.find("red planet?"), std::string::npos) << text;
    EXPECT_NE(text.find("Second page"), std::string::npos) << text;
    // pdftotext ends each page with a form feed, so the first one marks the end of page one and
    // the two phrases must fall on either side of it.
    size_t pageBreak = text.find('\f');
    ASSERT_NE(pageBreak, std::string::npos);
    EXPECT_LT(text.find("red planet?"), pageBreak);
    EXPECT_GT(text.find("Second page"), pageBreak);
}

TEST_F(Pdf, AbortingRemovesTheFile) {
    ASSERT_TRUE(printer->startDoc("x"));
    ASSERT_TRUE(printer->startPage());
    printer->context()->textOut(100, 100, "gone");
    EXPECT_TRUE(printer->abortDoc());
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.pdf")));
    // Aborting closes the document, so there is nothing left for endDoc to finish.
    EXPECT_FALSE(printer->endDoc());
}

// The page rendered back to pixels (72 dots per inch, so one PDF point is one pixel).
struct Rendered {
    int width = 0, height = 0;
    std::string pixels;
    ColorRef at(int x, int y) const {
        // Rows are packed with three bytes per pixel and no padding. With a width of 612, pixel
        // (5, 25) starts at (25 * 612 + 5) * 3 = 45915. The caller must keep x and y inside the
        // image.
        size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return rgb(static_cast<uint8_t>(pixels[i]), static_cast<uint8_t>(pixels[i + 1]),
                   static_cast<uint8_t>(pixels[i + 2]));
    }
};

Rendered render(const std::string& pdf, const std::string& prefix) {
    Rendered r;
    // With -singlefile, pdftoppm writes one page and adds no page number, so the output name is
    // exactly the prefix plus ".ppm".
    auto p = qwtest::runProcess({"/usr/bin/pdftoppm", "-r", "72", "-singlefile", pdf, prefix});
    EXPECT_EQ(p.exitCode, 0) << p.err;
    std::istringstream in(qwtest::readFile(prefix + ".ppm"));
    std::string magic;
    int max = 0;
    in >> magic >> r.width >> r.height >> max;
    // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace in
    // general could swallow pixel bytes that happen to look like it.
    in.get();
    r.pixels.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

TEST(Printer, RasterOperationsTakeThePageAsWhiteBeneath) {
    qwtest::TempDir dir;
    PrinterSettings s;
    s.outputFile = dir.file("ops.pdf");
    // At 72 dpi one device unit becomes one rendered pixel, so the drawing coordinates below are
    // also the sampling coordinates.
    s.dpi = 72;
    auto printer = PrinterSurface::open(s, nullptr);
    ASSERT_NE(printer, nullptr);
    Context& dc = *printer->context();
    ASSERT_TRUE(printer->startDoc("ops"));
    ASSERT_TRUE(printer->startPage());
    BrushHandle red = createSolidBrush(rgb(255, 0, 0));
    dc.fillRect(Rect{0, 0, 40, 10}, red);
    deleteObject(red);

    // A colour source: its left half black, its right half white.
    auto memory = createMemoryContext(&dc);
    auto display = createDisplayContext();
    BitmapHandle bm = createCompatibleBitmap(*display, 40, 10);
    memory->selectBitmap(bm);
    memory->fillRect(Rect{0, 0, 20, 10}, stockBrush(StockBrush::Black));
    memory->fillRect(Rect{20, 0, 40, 10}, stockBrush(StockBrush::White));
    dc.bitBlt(0, 0, 40, 10, memory.get(), 0, 0, rop::kSrcPaint);   // OR: black leaves the page alone
    dc.bitBlt(0, 20, 40, 10, memory.get(), 0, 0, rop::kSrcInvert); // XOR: white paints black
    dc.bitBlt(0, 40, 40, 10, memory.get(), 0, 0, rop::kSrcCopy);
    dc.invertRect(Rect{50, 0, 60, 10});
    // The memory context goes first because bm is still selected into it.
    memory.reset();
    deleteObject(bm);
    EXPECT_TRUE(printer->endPage());
    ASSERT_TRUE(printer->endDoc());

    Rendered page = render(dir.file("ops.pdf"), dir.file("ops"));
    // Letter width at 72 dpi is 8.5 * 72 = 612. Stopping here on a failed render keeps at() from
    // indexing an empty string.
    ASSERT_GE(page.width, 612);
    EXPECT_EQ(page.at(5, 5), rgb(255, 0, 0));
    // White ORed over the red fill gives white, while at (5, 5) black ORed over it leaves red.
    EXPECT_EQ(page.at(30, 5), kWhite);
    EXPECT_EQ(page.at(5, 25), kWhite);
    EXPECT_EQ(page.at(30, 25), kBlack);
    EXPECT_EQ(page.at(5, 45), kBlack);
    EXPECT_EQ(page.at(30, 45), kWhite);
    // Nothing was drawn here before invertRect, so black shows that the bare page counts as white.
    EXPECT_EQ(page.at(55, 5), kBlack);
}

TEST(Printer, AMissingPrinterIsReported) {
    PrinterSettings s;
    s.printerName = "No Such Printer Anywhere";
    std::string error;
    EXPECT_EQ(PrinterSurface::open(s, &error), nullptr);
    EXPECT_EQ(error, "no such printer");
}

std::string mappedFiles() {
    // On Linux this lists the files mapped into the process, including its shared libraries.
    std::ifstream in("/proc/self/maps");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The system's printers come from the printer support module, which brings
// Qt's print support library in with it; a PDF file needs neither.
TEST(Printer, TheSystemsPrintersComeFromTheModuleLoadedWhenFirstAsked) {
    // Must come before the maps are read, since asking for the names is what loads the module.
    const std::vector<std::string> names = printerNames();
    EXPECT_TRUE(printerSupportLoaded());
    const std::string maps = mappedFiles();
    EXPECT_NE(maps.find("libqw_print_support.so"), std::string::npos);
    EXPECT_NE(maps.find("libQt6PrintSupport"), std::string::npos);
    // Where the build put it.
    std::string why;
    EXPECT_TRUE(loadPrinterSupportFrom({QW_BINARY_DIR "/platform/printsupport/libqw_print_support.so"}, &why)) << why;
    // The default printer first, each once.
    std::vector<std::string> sorted = names;
    // adjacent_find sees only neighbouring duplicates, hence the sort, done on a copy. An empty
    // list passes as well.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// A module that is not there, or a library that is not the module, is
// refused with its reason.
TEST(Printer, AModuleThatCannotBeLoadedIsReportedWithItsReason) {
    std::string why;
    EXPECT_FALSE(loadPrinterSupportFrom({}, &why));
    EXPECT_EQ(why, "the printer support module (libqw_print_support.so) could not be loaded: it is not beside "
                   "the program");
    qwtest::TempDir dir;
    const std::string notALibrary = dir.file("libqw_print_support.so");
    qwtest::writeFile(notALibrary, "not a library");
    // Both candidates fail, and the message is expected to carry the path of the last one.
    EXPECT_FALSE(loadPrinterSupportFrom({dir.file("missing.so"), notALibrary}, &why));
    EXPECT_NE(why.find("could not be loaded: " + notALibrary), std::string::npos) << why;
    const std::string otherLibrary = "/lib/x86_64-linux-gnu/libz.so.1";
    // This one is a genuine shared library, so it tests the refusal of a wrong module rather than
    // of an unreadable file. The check is skipped where the path does not exist.
    if (std::filesystem::exists(otherLibrary)) {
        EXPECT_FALSE(loadPrinterSupportFrom({otherLibrary}, &why));
        EXPECT_NE(why.find(otherLibrary + " is not a printer support module of this version"), std::string::npos)
            << why;
    }
}

}  // namespace
