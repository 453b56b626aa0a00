/*
 * Checks the conversions between thousandths of an inch, screen pixels and printer dots, and the
 * paper and printable rectangles. Results depend on state set beforehand: the screen resolution, a
 * temporary conversion resolution that overrides it, and a printer page that is either set
 * directly or fetched through a reader on first need.
 */
#include <gtest/gtest.h>

#include "resources/QWpageMetrics.h"

namespace {

TEST(PageMetrics, ThousandthsToScreenRoundsHalfAwayFromZero) {
    QWpageMetrics m;
    m.setScreenResolution(96);
    struct {
        int32_t in, out;
    } cases[] = {{1000, 96}, {500, 48}, {5, 0}, {6, 1}, {-6, -1}, {-5, 0}, {70000, 429}, {0, 0}, {-1000, -96}};
    // At 96, 5 gives 0.48 and becomes 0, while 6 gives 0.576 and becomes 1. 70000 gives what its
    // low 16 bits give: 70000 - 65536 = 4464, and 4464 * 96 / 1000 = 428.5, so 429.
    for (auto c : cases) EXPECT_EQ(m.thousandthsToScreen(c.in), c.out) << c.in;
}

TEST(PageMetrics, ScreenAndPrinter) {
    QWpageMetrics m;
    m.setScreenResolution(96);
    EXPECT_EQ(m.screenToThousandths(96), 1000);
    // This direction cuts toward zero instead of rounding: 95 * 1000 / 96 = 989.58 gives 989, and
    // -95 gives -989.
    EXPECT_EQ(m.screenToThousandths(95), 989);
    EXPECT_EQ(m.screenToThousandths(-95), -989);
    m.setPrinterPage(4800, 6300, {-150, -150, 4950, 6450}, 600);
    EXPECT_EQ(m.printerResolution(), 600);
    EXPECT_EQ(m.screenToPrinter(96), 600);
    EXPECT_EQ(m.printerToScreen(600), 96);
    EXPECT_EQ(m.printerToScreen(599), 95);
    // The paper rectangle is shifted so that its corner is 0, 0; the printable area then starts at
    // 150, 150 and ends at 150 + 4800, 150 + 6300.
    EXPECT_EQ(m.paperPage(), (QWpageRect{0, 0, 5100, 6600}));
    EXPECT_EQ(m.printablePage(), (QWpageRect{150, 150, 4950, 6450}));
    EXPECT_EQ(m.printerToScreenRect(m.paperPage()), (QWpageRect{0, 0, 816, 1056}));
}

TEST(PageMetrics, NoPrinterGivesLetterPaperAtScreenResolution) {
    QWpageMetrics m;
    m.setScreenResolution(120);
    m.setPrinterPage(0, 0, {}, 0);
    EXPECT_EQ(m.printerResolution(), 120);
    // 8.5 by 11 inches at 120: 8.5 * 120 = 1020 and 11 * 120 = 1320.
    EXPECT_EQ(m.paperPage(), (QWpageRect{0, 0, 1020, 1320}));
    EXPECT_EQ(m.printablePage(), m.paperPage());
}

TEST(PageMetrics, PrintRunConvertsAt96) {
    QWpageMetrics m;
    m.setScreenResolution(144);
    m.setConversionResolution(96);
    EXPECT_EQ(m.thousandthsToScreen(1000), 96);
    m.restoreConversionResolution();
    EXPECT_EQ(m.thousandthsToScreen(1000), 144);
    m.setScreenResolution(0);  // never divides by zero
    EXPECT_EQ(m.screenResolution(), 96);
}

TEST(PageMetrics, FormatThousandths) {
    EXPECT_EQ(QWpageMetrics::formatThousandths(1250), "1.25");
    EXPECT_EQ(QWpageMetrics::formatThousandths(0), "0.0");
}

// The printer is asked once, when its page or resolution is first needed;
// a page set before that wins.
TEST(PageMetrics, ThePrinterIsAskedWhenFirstNeeded) {
    int asked = 0;
    auto reader = [&asked](QWpageMetrics& m) {
        ++asked;
        m.setPrinterPage(0, 0, {}, 0);
    };
    QWpageMetrics m;
    m.setScreenResolution(120);
    m.readPrinterWhenNeeded(reader);
    EXPECT_EQ(m.thousandthsToScreen(1000), 120);
    EXPECT_EQ(asked, 0) << "screen lengths need no printer";
    // First needed during a print run's conversion: read at the screen's
    // resolution as at the start, and the conversion kept.
    m.setConversionResolution(96);
    // 96 * 120 / 96 = 120 shows that the printer page took the screen's 120; read at the
    // conversion's 96, the result would be 96.
    EXPECT_EQ(m.screenToPrinter(96), 120);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m.conversionResolution(), 96);
    EXPECT_EQ(m.paperPage(), (QWpageRect{0, 0, 1020, 1320}));
    EXPECT_EQ(asked, 1) << "asked once";

    QWpageMetrics set;
    set.readPrinterWhenNeeded(reader);
    set.setPrinterPage(4800, 6300, {-150, -150, 4950, 6450}, 600);
    EXPECT_EQ(set.printerResolution(), 600);
    EXPECT_EQ(asked, 1) << "a page set first wins";
}

}  // namespace
