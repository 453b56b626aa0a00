#include <gtest/gtest.h>

#include <filesystem>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawPrinter.h"
#include "tests/support/QWtestSupport.h"

using namespace qwdraw;

namespace {

std::string pdfText(const std::string& path) {
    auto r = qwtest::runProcess({"/usr/bin/pdftotext", "-layout", path, "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

FontHandle timesPoints(int points, int dpi) {
    LogFont lf;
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
        ASSERT_NE(printer, nullptr) << error;
    }
    qwtest::TempDir dir;
    std::unique_ptr<PrinterSurface> printer;
};

TEST_F(Pdf, MetricsAreThoseOfALetterPageAtPrinterResolution) {
    PageMetrics m = printer->metrics();
    EXPECT_EQ(m.dpiX, 600);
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
    EXPECT_GT(dc.drawText("1. Which planet is known as the red planet? The answer is written on the key, "
                          "not on this sheet.",
                          &box, kDtWordBreak),
              100);
    dc.selectBrush(stockBrush(StockBrush::Null));
    dc.rectangle(500, 500, 4600, 3100);
    dc.moveTo(600, 3200);
    dc.lineTo(4500, 3200);
    EXPECT_TRUE(printer->endPage());
    EXPECT_FALSE(printer->endPage());

    ASSERT_TRUE(printer->startPage());
    dc.textOut(600, 600, "Second page");
    printer->endPage();
    EXPECT_EQ(printer->pagesStarted(), 2);
    ASSERT_TRUE(printer->endDoc());
    dc.selectFont(systemFont());
    deleteObject(f);

    std::string text = pdfText(dir.file("out.pdf"));
    EXPECT_NE(text.find("Quizwright prints this page"), std::string::npos) << text;
    EXPECT_NE(text.find("red planet?"), std::string::npos) << text;
    EXPECT_NE(text.find("Second page"), std::string::npos) << text;
    size_t pageBreak = text.find('\f');
    ASSERT_NE(pageBreak, std::string::npos);
    EXPECT_LT(text.find("red planet?"), pageBreak);
    EXPECT_GT(text.find("Second page"), pageBreak);
}

TEST_F(Pdf, AbortingRemovesTheFile) {
    ASSERT_TRUE(printer->startDoc("x"));
    printer->startPage();
    printer->context()->textOut(100, 100, "gone");
    EXPECT_TRUE(printer->abortDoc());
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.pdf")));
    EXPECT_FALSE(printer->endDoc());
}

TEST(Printer, AMissingPrinterIsReported) {
    PrinterSettings s;
    s.printerName = "No Such Printer Anywhere";
    std::string error;
    EXPECT_EQ(PrinterSurface::open(s, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
