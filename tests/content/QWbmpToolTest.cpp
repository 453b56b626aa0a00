/*
 * Runs the check and convert commands of qwtool on images from buildBmp, written into a temporary
 * folder, and looks at the exit code, the output and the converted file.
 */
#include <gtest/gtest.h>

#include "tests/content/QWbmpSamples.h"
#include "tests/support/QWtestSupport.h"

namespace {

TEST(BmpTool, CheckPrintsSizeDepthAndColours) {
    qwtest::TempDir dir;
    // The expected line is width, height, depth and number of colours; depths above 8 bits have no
    // colour table and print 0.
    const std::pair<qwtest::BmpSpec, const char*> cases[] = {
        {{"8 bits", 8, false, 0, false, 13, 7}, "13 7 8 256\n"}, {{"top-down", 24, false, 0, true, 5, 3}, "5 3 24 0\n"},
        {{"core", 1, true, 0, false, 9, 2}, "9 2 1 2\n"},        {{"fields", 16, false, 3, false, 4, 4}, "4 4 16 0\n"},
        {{"RLE4", 4, false, 2, false, 30, 6}, "30 6 4 16\n"},
    };
    for (auto& [spec, line] : cases) {
        std::string path = dir.file("in.bmp");
        qwtest::writeFile(path, qwtest::buildBmp(spec));
        qwtest::ProcessResult r = qwtest::runQwtool({"bmp", "check", path});
        EXPECT_EQ(r.exitCode, 0) << spec.name << r.err;
        EXPECT_EQ(r.out, line) << spec.name;
    }
}

TEST(BmpTool, RefusedImagesExitWithAMessage) {
    qwtest::TempDir dir;
    std::string bad = qwtest::buildBmp({"8 bits", 8});
    // The plane count follows the 14-byte file header and 12 bytes of size, width and height, so
    // its low byte is at 26.
    bad[26] = 2;  // two planes
    qwtest::writeFile(dir.file("bad.bmp"), bad);
    qwtest::ProcessResult r = qwtest::runQwtool({"bmp", "check", dir.file("bad.bmp")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("plane"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());

    r = qwtest::runQwtool({"bmp", "convert", dir.file("bad.bmp"), dir.file("out.bmp")});
    EXPECT_EQ(r.exitCode, 1);
    r = qwtest::runQwtool({"bmp", "check", dir.file("missing.bmp")});
    EXPECT_EQ(r.exitCode, 1);
}

TEST(BmpTool, ConvertWritesTheImageBack) {
    qwtest::TempDir dir;
    std::string rle = qwtest::buildBmp({"RLE8", 8, false, 1, false, 37, 9});
    qwtest::writeFile(dir.file("in.bmp"), rle);
    qwtest::ProcessResult r = qwtest::runQwtool({"bmp", "convert", dir.file("in.bmp"), dir.file("out.bmp")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The run-length coding has to survive too, since the files are compared byte for byte.
    EXPECT_TRUE(qwtest::readFile(dir.file("out.bmp")) == rle);

    // A core header comes out as an information header.
    qwtest::writeFile(dir.file("core.bmp"), qwtest::buildBmp({"core", 4, true, 0, false, 6, 2}));
    r = qwtest::runQwtool({"bmp", "convert", dir.file("core.bmp"), dir.file("info.bmp")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string info = qwtest::readFile(dir.file("info.bmp"));
    // Makes sure byte 14, the first of the header size, is there to be read.
    ASSERT_GT(info.size(), 18u);
    EXPECT_EQ(info[14], 40);
    // The sixteen colours grow from three bytes to four, and six 4-bit pixels are padded to four
    // bytes in each of the two rows.
    EXPECT_EQ(info.size(), 14u + 40u + 16u * 4u + 2u * 4u);
}

}  // namespace
