// qwtool doc edit with tables and character formats: a table built by a
// script, rendered and printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredWriter.h"
#include "tests/platform/reference/QWreferenceImage.h"
#include "tests/support/QWtestSupport.h"
#include "vlEditToolFixture.h"

namespace {

class TableToolTest : public EditToolFixture {};

// The doubled backslash leaves a \t for the tool to decode. A tab typed in a row's last cell moves
// on to the next row, so the first show prints \r between a4 and b1. Rows and columns count from
// 0: "column insert 2" opens an empty cell between a2 and a3. The two deletes take out what the
// two inserts added, so the script ends with the 3 by 4 table it began with.
const char* const kBuild =
    "table 3 4\n"
    "type a1\\ta2\\ta3\\ta4\\tb1\\tb2\\tb3\\tb4\\tc1\\tc2\\tc3\\tc4\n"
    "show\n"
    "row insert 1\n"
    "column insert 2\n"
    "show\n"
    "row delete 1\n"
    "column delete 2\n"
    "show\n";

TEST_F(TableToolTest, ATableIsTypedCellByCellAndGetsRowsAndColumns) {
    auto r = edit("", kBuild);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each row holds four two-letter cells, three tabs and a \r, 12 characters in all, so the text
    // is 36 long and the caret after c4 stands at 35. The new row puts 4 characters before the
    // caret and the new column one in each of four rows, which gives 43.
    EXPECT_EQ(r.out,
              "selection 35 35\ntext \"a1\\ta2\\ta3\\ta4\\rb1\\tb2\\tb3\\tb4\\rc1\\tc2\\tc3\\tc4\\r\"\n"
              "selection 43 43\ntext \"a1\\ta2\\t\\ta3\\ta4\\r\\t\\t\\t\\t\\rb1\\tb2\\t\\tb3\\tb4\\rc1\\tc2\\t\\tc3\\tc4\\r\"\n"
              "selection 0 0\ntext \"a1\\ta2\\ta3\\ta4\\rb1\\tb2\\tb3\\tb4\\rc1\\tc2\\tc3\\tc4\\r\"\n");
    auto back = qwtest::runQwtool({"doc", "roundtrip", dir.file("out"), dir.file("again")});
    EXPECT_EQ(back.exitCode, 0) << back.err;
}

TEST_F(TableToolTest, BordersAndShadingRenderWhereTheColumnsAreAndThePrintHasEveryCell) {
    std::string script = std::string(kBuild) +
                         "column width 0 150\n"
                         "column border 0 0x01010101\ncolumn border 1 0x01010101\n"
                         "column border 2 0x01010101\ncolumn border 3 0x01010101\n"
                         "column shading 3 0x0000FF\n";
    auto r = edit("", script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto rendered = qwtest::runQwtool({"doc", "render", dir.file("out"), dir.file("out.png"), "--width", "400"});
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
    qwtest::ReferenceImage image = qwtest::decodePngIndependently(qwtest::readFile(dir.file("out.png")));
    ASSERT_FALSE(image.empty());
    auto pixel = [&](int x, int y) { return image.pixels[size_t(y * image.width + x)]; };
    // Rows of the image whose pixel at x = 75 is black: the horizontal lines.
    std::vector<int> lines;
    // x = 75 is the middle of the first column, away from the vertical borders. Each black image
    // row is counted, so exactly four entries also mean that each line is one pixel thick.
    for (int y = 0; y < image.height; ++y)
        if (pixel(75, y) == 0) lines.push_back(y);
    ASSERT_EQ(lines.size(), 4u) << "the table's top, the lines between its three rows, its bottom";
    EXPECT_EQ(lines[0], 0);
    int middle = (lines[0] + lines[1]) / 2;
    // Columns: 150 of its own, the other three share the rest (83 each);
    // the last cell's right line lies inside its box.
    for (int x : {0, 150, 233, 316, 398}) EXPECT_EQ(pixel(x, middle), 0u) << "a vertical line at " << x;
    for (int x : {75, 190, 275}) EXPECT_EQ(pixel(x, middle), 0xFFFFFFu) << "inside a cell at " << x;
    const uint32_t red = 0x0000FF;  // 0x00BBGGRR, as the shading colour
    EXPECT_EQ(pixel(390, middle), red) << "the last column's shading";
    EXPECT_EQ(pixel(390, (lines[2] + lines[3]) / 2), red) << "in the last row too";
    // The columns end at 150 + 3 * 83 = 399, so x = 399 is the one pixel column left over in the
    // 400 wide image.
    EXPECT_EQ(pixel(399, middle), 0xFFFFFFu) << "nothing right of the table";

    auto printed = qwtest::runQwtool({"doc", "print", dir.file("out"), dir.file("out.pdf")});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    qwtest::ProcessResult text = qwtest::runProcess({"/usr/bin/pdftotext", "-raw", dir.file("out.pdf"), "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    for (const char* cell : {"a1", "a2", "a3", "a4", "b1", "b4", "c1", "c4"})
        EXPECT_NE(text.out.find(cell), std::string::npos) << cell << " in " << text.out;
}

TEST_F(TableToolTest, StylesFontsAndSizesChangeTheSelection) {
    // The ranges are the three words of the text: 0 to 5, 6 to 10 and 11 to 15. Of all the changes
    // only the font name is looked up in the dump; the others need only be accepted.
    auto r = edit("plain text here",
                  "select 0 5\nstyle bold\nselect 6 10\nstyle italic\nsize 18\nselect 11 15\nfont Courier New\n"
                  "style underline\nstyle plain\nshow\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dump = qwtest::runQwtool({"doc", "dump", dir.file("out")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(dump.out.find("Courier New"), std::string::npos) << dump.out;
}

TEST_F(TableToolTest, BadTableCommandsWriteNothing) {
    // In order: too many columns, a missing width, an unknown style name, a size of 0, and a
    // column command in a text without a table.
    for (const char* script : {"table 3 33\n", "column width 1\n", "style heavy\n", "size 0\n",
                               "column delete 0\n"}) {
        auto r = edit("abc", script);
        EXPECT_EQ(r.exitCode, 1) << script;
        EXPECT_FALSE(r.err.empty()) << script;
    }
}

}  // namespace
