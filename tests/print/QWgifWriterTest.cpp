// The GIF writer: pictures written through qwtool gif write, decoded by
// ImageMagick and compared with the pixels the item renders, and their
// bytes read back; the writer's failures in-process.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <algorithm>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "content/QWbitMap.h"
#include "content/QWqItem.h"
#include "export/QWgifWriter.h"
#include "system/QWsysFile.h"
#include "tests/print/QWprintFixture.h"
#include "tests/support/QWtestSupport.h"

namespace {

using Pixel = std::function<uint32_t(int x, int y)>;  // 0xRRGGBB

uint32_t rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r << 16 | g << 8 | b);
}
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0;

// Low byte first, as both BMP and WMF store numbers. The masks keep the lower 16 bits, and put32
// relies on this order when it sends the low half before the high one.
void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A bottom-up 24-bit BMP file.
std::string bmp(int w, int h, const Pixel& pixel) {
    // Each BMP row is padded to a multiple of four bytes: a width of 10 needs 30 bytes and takes
    // 32, a width of 1 needs 3 and takes 4.
    const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    std::string out = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header, so it is also the offset of the
    // first pixel written below.
    put32(out, 54 + stride * static_cast<uint32_t>(h));
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(w));
    put32(out, static_cast<uint32_t>(h));
    put16(out, 1);
    put16(out, 24);
    // The six zeros are the rest of the info header. The first is the compression field, where
    // zero means plain uncompressed pixels.
    for (int i = 0; i < 6; ++i) put32(out, 0);
    out.reserve(out.size() + stride * static_cast<size_t>(h));
    // One buffer serves every row. The loop overwrites only the first w * 3 bytes, so the padding
    // keeps its zeros.
    std::string line(stride, '\0');
    // A positive height in the header declares the rows bottom-up, so the last row goes out first.
    // Within a pixel the order is blue, green, red.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = pixel(x, y);
            line[static_cast<size_t>(x) * 3] = static_cast<char>(c & 0xFF);
            line[static_cast<size_t>(x) * 3 + 1] = static_cast<char>((c >> 8) & 0xFF);
            line[static_cast<size_t>(x) * 3 + 2] = static_cast<char>((c >> 16) & 0xFF);
        }
        out += line;
    }
    return out;
}

// The casts stop a byte above 0x7F from being sign-extended into the result. Nothing checks the
// range here: the caller makes sure that at + 1 lies inside the string.
int le16(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}

// A GIF file as the writer lays it out, read back.
struct GifFile {
    std::string version;
    int width = 0, height = 0, packed = 0;
    std::vector<uint32_t> table;  // 0xRRGGBB
    bool extension = false;
    int transparentFlag = -1, transparentIndex = -1;
    int minCodeSize = 0;
    std::vector<int> subBlocks;
    bool trailerLast = false;
    std::string problem;
};

// Walks the file once from front to back with a single offset. It accepts just the layout these
// tests expect, one image covering the whole screen, and is no general GIF reader.
GifFile readGif(const std::string& b) {
    GifFile g;
    // 13 bytes are the 6-byte signature and the 7-byte screen descriptor. The fixed offsets read
    // below all lie within them.
    if (b.size() < 13) {
        g.problem = "short";
        return g;
    }
    g.version = b.substr(0, 6);
    g.width = le16(b, 6);
    g.height = le16(b, 8);
    g.packed = static_cast<uint8_t>(b[10]);
    // The low three bits hold the table size as a power of two less one: 0xF0 gives 2 entries,
    // 0xF7 gives 256.
    const size_t entries = size_t{1} << ((g.packed & 7) + 1);
    size_t at = 13;
    // A file cut off inside the table gives a shorter table instead of a read past the end, and
    // the descriptor check below then reports it.
    for (size_t i = 0; i < entries && at + 3 <= b.size(); ++i, at += 3)
        g.table.push_back(
            rgb(static_cast<uint8_t>(b[at]), static_cast<uint8_t>(b[at + 1]), static_cast<uint8_t>(b[at + 2])));
    if (at < b.size() && b[at] == 0x21) {
        // A graphic control extension takes eight bytes: introducer, label 0xF9, length 4, flags,
        // two delay bytes, the transparent index and a zero terminator. Transparency is read only
        // if all of this fits.
        g.extension = at + 8 <= b.size() && static_cast<uint8_t>(b[at + 1]) == 0xF9 && b[at + 2] == 4 && b[at + 7] == 0;
        if (g.extension) {
            g.transparentFlag = b[at + 3] & 1;
            g.transparentIndex = static_cast<uint8_t>(b[at + 6]);
        }
        at += 8;
    }
    // Ten descriptor bytes and the code size byte after them must be present, which makes the read
    // after the step of 10 valid. The image must start at 0,0, fill the screen, and have a zero
    // flag byte, so no local table and no interlacing.
    if (at + 11 > b.size() || b[at] != 0x2C || le16(b, at + 1) != 0 || le16(b, at + 3) != 0 ||
        le16(b, at + 5) != g.width || le16(b, at + 7) != g.height || b[at + 9] != 0) {
        g.problem = "image descriptor";
        return g;
    }
    at += 10;
    g.minCodeSize = static_cast<uint8_t>(b[at++]);
    // Each sub-block is a length byte followed by that many data bytes, and a zero length ends the
    // list. A length that runs past the end of the file stops the loop, and trailerLast then stays
    // false.
    while (at < b.size() && b[at] != 0) {
        const int n = static_cast<uint8_t>(b[at]);
        g.subBlocks.push_back(n);
        at += 1 + static_cast<size_t>(n);
    }
    // The size comparison comes first so that both indexes are known to exist. It also makes any
    // byte after the trailer fail.
    g.trailerLast = at + 2 == b.size() && b[at] == 0 && static_cast<uint8_t>(b[at + 1]) == 0x3B;
    return g;
}

// What the GIF must show: white, black and the first 254 other colours
// met in row order keep theirs, any later colour is written as white.
Pixel expectedOf(int w, int h, const Pixel& pixel) {
    // The returned function outlives this call, so it shares ownership of the map. Only the keys
    // matter; the map serves as a set.
    auto kept = std::make_shared<std::map<uint32_t, bool>>();
    // Starts at 2 because white and black hold their places even if the picture has neither,
    // leaving 254 of 256 for other colours.
    int count = 2;
    for (int y = 0; y < h && count < 256; ++y)
        for (int x = 0; x < w && count < 256; ++x) {
            const uint32_t c = pixel(x, y);
            if (c == kWhite || c == kBlack || kept->count(c) != 0) continue;
            (*kept)[c] = true;
            ++count;
        }
    return [kept, pixel](int x, int y) {
        const uint32_t c = pixel(x, y);
        return c == kWhite || c == kBlack || kept->count(c) != 0 ? c : kWhite;
    };
}

// One picture and what its GIF must contain. tableSize is the colour count rounded up to a power
// of two, so 3 colours have a table of 4. minCodeSize is 2 even for two colours, the smallest
// value GIF allows.
struct GifCase {
    const char* name;
    int width, height;
    Pixel pixel;
    const char* version;
    std::vector<uint32_t> tableStart;  // the first entries of the table
    int tableSize;
    int colorCount;
    int minCodeSize;
    bool moreThan256;  // compared with the table's rules, not the rendered picture
    int laterClears;   // -1: not checked
};

class GifToolTest : public ::testing::TestWithParam<GifCase> {
protected:
    qwtest::TempDir dir;
};

// Checks the same output three ways: the lines the tool prints, the bytes as readGif sees them,
// and the pixels ImageMagick decodes. The ASSERTs guard steps that later ones build on, such as
// indexing the table.
TEST_P(GifToolTest, DecodesToThePicture) {
    const GifCase& c = GetParam();
    const std::string in = dir.file("in.bmp"), out = dir.file("out.gif"), rendered = dir.file("rendered.bmp");
    qwtest::writeFile(in, bmp(c.width, c.height, c.pixel));
    auto r = qwtest::runQwtool({"gif", "write", in, out, "--rendered", rendered});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(qwtest::hasLine(
        r.out, std::string("gif ") + c.version + " " + std::to_string(c.width) + " " + std::to_string(c.height)))
        << r.out;
    EXPECT_TRUE(qwtest::hasLine(r.out, "colors " + std::to_string(c.colorCount) + " table " +
                                           std::to_string(c.tableSize) + " mincode " + std::to_string(c.minCodeSize) +
                                           " transparent " + (c.tableSize == 2 ? "1" : "0")))
        << r.out;

    // Its bytes.
    const std::string bytes = qwtest::readFile(out);
    const GifFile g = readGif(bytes);
    ASSERT_EQ(g.problem, "");
    EXPECT_EQ(g.version, c.version);
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
    // The high four bits announce a global table and full colour resolution; the low three hold
    // the size. A table of 2 gives 0xF0, of 4 gives 0xF1, of 256 gives 0xF7.
    EXPECT_EQ(g.packed, 0xF0 + QWgifWriter::bitsFor(c.tableSize) - 1);
    ASSERT_EQ(static_cast<int>(g.table.size()), c.tableSize);
    for (size_t i = 0; i < c.tableStart.size(); ++i) EXPECT_EQ(g.table[i], c.tableStart[i]) << "entry " << i;
    for (size_t i = static_cast<size_t>(c.colorCount); i < g.table.size(); ++i)
        EXPECT_EQ(g.table[i], 0u) << "entries past the colours are zero";
    EXPECT_EQ(g.extension, c.tableSize == 2);
    if (g.extension) {
        EXPECT_EQ(g.transparentFlag, 1);
        EXPECT_EQ(g.transparentIndex, 0) << "white is transparent";
    }
    EXPECT_EQ(g.minCodeSize, c.minCodeSize);
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(g.subBlocks.empty());
    // Only the last sub-block may be shorter than the 255-byte maximum.
    for (size_t i = 0; i + 1 < g.subBlocks.size(); ++i) EXPECT_EQ(g.subBlocks[i], 255) << "sub-block " << i;
    EXPECT_GE(g.subBlocks.back(), 1);
    EXPECT_TRUE(g.trailerLast) << "terminator and trailer end the file";
    EXPECT_TRUE(qwtest::hasLine(r.out, "bytes " + std::to_string(bytes.size()))) << r.out;
    const auto lzw = qwtest::linesStarting(r.out, "lzw clears ");
    ASSERT_EQ(lzw.size(), 1u);
    EXPECT_NE(
        lzw[0].find(" subblocks " + std::to_string(g.subBlocks.size()) + " last " + std::to_string(g.subBlocks.back())),
        std::string::npos)
        << lzw[0];
    if (c.laterClears >= 0) {
        // rfind from position 0 tests for a prefix. The space after the number keeps 1 from
        // matching 10.
        EXPECT_EQ(lzw[0].rfind("lzw clears " + std::to_string(c.laterClears) + " ", 0), 0u) << lzw[0];
    }

    // ImageMagick decodes it to the picture.
    auto id = qwtest::runProcess({"/usr/bin/identify", "-format", "%m %w %h\n", out});
    ASSERT_EQ(id.exitCode, 0) << id.err;
    EXPECT_EQ(id.out, "GIF " + std::to_string(c.width) + " " + std::to_string(c.height) + "\n");
    std::string reference = rendered;
    // Beyond 256 colours the rendered picture still has colours the GIF had to give up, so the
    // reference is built from the table's rules instead.
    if (c.moreThan256) {
        reference = dir.file("expected.bmp");
        qwtest::writeFile(reference, bmp(c.width, c.height, expectedOf(c.width, c.height, c.pixel)));
    }
    const std::string flat = dir.file("flat.png");
    // In a two-colour GIF white is transparent. Flattening onto white turns those pixels back into
    // opaque white before the comparison.
    auto conv = qwtest::runProcess({"/usr/bin/convert", out, "-background", "white", "-flatten", flat});
    ASSERT_EQ(conv.exitCode, 0) << conv.err;
    // The AE metric counts differing pixels, and compare prints it on stderr, hence cmp.err.
    auto cmp = qwtest::runProcess({"/usr/bin/compare", "-metric", "AE", flat, reference, "null:"});
    EXPECT_EQ(cmp.err, "0") << "pixels that differ";
}

// Squares of 5 pixels, white at the origin: x = 5, y = 0 gives 1 + 0, which is odd, so black.
uint32_t checker(int x, int y) {
    return (x / 5 + y / 5) % 2 != 0 ? kBlack : kWhite;
}
// Red is the first colour met in row order, yet the case expects it third in the table, behind the
// fixed white and black.
uint32_t threeColors(int x, int y) {
    return x < 10 ? rgb(255, 0, 0) : y < 10 ? kBlack : kWhite;
}
// More than 256 colours, none of them white or black.
uint32_t manyColors(int x, int y) {
    // Each channel stays within 1 to 250, so neither white nor black can occur. Pixels 0,0 and 1,0
    // give (1,1,1) and (8,1,4), the third and fourth table entries expected below.
    return rgb(1 + (x * 7 + y) % 250, 1 + y % 250, 1 + (x * 3) % 250);
}
// An image whose codes pass 255 bytes many times.
uint32_t noise(int x, int y) {
    // Unsigned products wrap in a defined way, so the pattern is the same on every run.
    const uint32_t v = (static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u) % 3;
    return v == 0 ? kBlack : v == 1 ? kWhite : rgb(0, 0, 255);
}

// The single clear of the 3000-square case can be worked out. With a code size of 2 the free codes
// run from 6 to 4095, 4090 in all, and in a one-colour run each stands for one pixel more than the
// last. They cover about 4090 * 4091 / 2, or 8.4 million, of the 9 million pixels, so the code
// table fills once.
const GifCase kCases[] = {
    {"BlackOnWhite", 40, 30, checker, "GIF89a", {kWhite, kBlack}, 2, 2, 2, false, 0},
    {"AllWhite", 20, 10, [](int, int) { return kWhite; }, "GIF89a", {kWhite, kBlack}, 2, 2, 2, false, 0},
    {"WhiteBlackRed", 40, 30, threeColors, "GIF87a", {kWhite, kBlack, rgb(255, 0, 0), 0}, 4, 3, 2, false, 0},
    {"MoreThan256Colours",
     120,
     90,
     manyColors,
     "GIF87a",
     {kWhite, kBlack, manyColors(0, 0), manyColors(1, 0)},
     256,
     256,
     8,
     true,
     -1},
    {"OnePixel", 1, 1, [](int, int) { return kBlack; }, "GIF89a", {kWhite, kBlack}, 2, 2, 2, false, 0},
    {"OneColumn",
     1,
     3000,
     [](int, int y) { return y % 3 == 0 ? rgb(255, 0, 0) : kWhite; },
     "GIF87a",
     {kWhite, kBlack, rgb(255, 0, 0)},
     4,
     3,
     2,
     false,
     0},
    {"OneRow",
     3000,
     1,
     [](int x, int) { return x % 7 == 0 ? kBlack : kWhite; },
     "GIF89a",
     {kWhite, kBlack},
     2,
     2,
     2,
     false,
     0},
    // A long run of one colour takes the codes to 12 bits and past them.
    {"OneColourOver3000Square",
     3000,
     3000,
     [](int, int) { return rgb(10, 200, 30); },
     "GIF87a",
     {kWhite, kBlack, rgb(10, 200, 30)},
     4,
     3,
     2,
     false,
     1},
    {"ManySubBlocks", 300, 200, noise, "GIF87a", {kWhite, kBlack, rgb(0, 0, 255)}, 4, 3, 2, false, -1},
};

// The case name becomes part of the test name, so names must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Pictures, GifToolTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GifCase>& i) { return std::string(i.param.name); });

TEST(GifTool, ShowsAPictureAtTheSizeAskedAndReplacesAnOldFile) {
    qwtest::TempDir dir;
    const std::string in = dir.file("in.bmp"), out = dir.file("out.gif"), rendered = dir.file("rendered.bmp");
    qwtest::writeFile(in, bmp(40, 30, threeColors));
    // Much longer than the new GIF, so any bytes left over would break both the size limit and the
    // check that the trailer comes last.
    qwtest::writeFile(out, std::string(100000, 'x'));
    auto r = qwtest::runQwtool({"gif", "write", in, out, "--size", "80", "45", "--rendered", rendered});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(qwtest::hasLine(r.out, "gif GIF87a 80 45")) << r.out;
    const std::string bytes = qwtest::readFile(out);
    EXPECT_TRUE(qwtest::hasLine(r.out, "bytes " + std::to_string(bytes.size())));
    EXPECT_LT(bytes.size(), 1000u) << "nothing of the old file is left";
    EXPECT_EQ(readGif(bytes).problem, "");
    EXPECT_TRUE(readGif(bytes).trailerLast);
    auto id = qwtest::runProcess({"/usr/bin/identify", "-format", "%w %h", rendered});
    EXPECT_EQ(id.out, "80 45");
    const std::string flat = dir.file("flat.png");
    ASSERT_EQ(qwtest::runProcess({"/usr/bin/convert", out, "-background", "white", "-flatten", flat}).exitCode, 0);
    EXPECT_EQ(qwtest::runProcess({"/usr/bin/compare", "-metric", "AE", flat, rendered, "null:"}).err, "0");
}

// A placeable metafile of 96 x 48 units at 96 a inch: a red rectangle with
// the default black pen on white.
std::string placeableMetafile() {
    std::string records;
    // A record's size counts 16-bit words, including two for the size itself and one for the
    // function: Rectangle with four parameters is 7.
    auto record = [&](uint16_t function, std::initializer_list<uint16_t> params) {
        put32(records, static_cast<uint32_t>(3 + params.size()));
        put16(records, function);
        for (uint16_t v : params) put16(records, v);
    };
    record(0x020B, {0, 0});                  // SetWindowOrg
    // Parameters are stored in reverse of the call's order, so the height 48 comes before the
    // width 96.
    record(0x020C, {48, 96});                // SetWindowExt
    // Style, then the colour as two words, then the hatch. Red sits in the lowest byte of the
    // colour, so it is the low word that holds 0x00FF.
    record(0x02FC, {0, 0x00FF, 0x0000, 0});  // CreateBrushIndirect: solid red
    // Selects object 0, the brush just created, as it is the first object in the metafile.
    record(0x012D, {0});                     // SelectObject
    record(0x041B, {30, 50, 10, 10});        // Rectangle: bottom, right, top, left
    record(0x0000, {});                      // end
    std::string standard;
    put16(standard, 1);
    put16(standard, 9);
    put16(standard, 0x0300);
    // The total in words, the 18-byte header included. The records take 5 + 5 + 7 + 4 + 7 + 3 = 31
    // words, which makes 40.
    put32(standard, static_cast<uint32_t>((18 + records.size()) / 2));
    put16(standard, 1);
    // The longest record in words; the brush and the rectangle both have 7.
    put32(standard, 7);
    put16(standard, 0);
    std::string head;
    put32(head, 0x9AC6CDD7u);
    put16(head, 0);
    for (int v : {0, 0, 96, 48}) put16(head, static_cast<uint32_t>(v));
    put16(head, 96);
    put32(head, 0);
    uint16_t sum = 0;
    // The checksum is the XOR of the ten words before it, so it has to be computed once all other
    // header fields are in place.
    for (size_t i = 0; i < head.size(); i += 2) sum ^= static_cast<uint16_t>(le16(head, i));
    put16(head, sum);
    return head + standard + records;
}

TEST(GifTool, WritesAPlaceableMetafileAtItsSizeOrTheOneAsked) {
    qwtest::TempDir dir;
    const std::string in = dir.file("in.wmf");
    qwtest::writeFile(in, placeableMetafile());
    // The vector type is spelled out so that both tuples have the same type, which the braced list
    // needs. The second pass writes over the files of the first.
    for (const auto& [args, w, h] : {std::tuple{std::vector<std::string>{}, 96, 48},
                                     std::tuple{std::vector<std::string>{"--size", "192", "72"}, 192, 72}}) {
        const std::string out = dir.file("out.gif"), rendered = dir.file("rendered.bmp");
        std::vector<std::string> command = {"gif", "write", in, out, "--rendered", rendered};
        command.insert(command.end(), args.begin(), args.end());
        auto r = qwtest::runQwtool(command);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(qwtest::hasLine(r.out, "gif GIF87a " + std::to_string(w) + " " + std::to_string(h))) << r.out;
        const GifFile g = readGif(qwtest::readFile(out));
        ASSERT_EQ(g.problem, "");
        // An empty problem means the descriptor was found behind a complete table, and a table has
        // at least two entries, so both indexes exist.
        EXPECT_EQ(g.table[0], kWhite);
        EXPECT_EQ(g.table[1], kBlack);
        EXPECT_NE(std::find(g.table.begin(), g.table.end(), rgb(255, 0, 0)), g.table.end()) << "the red fill";
        const std::string flat = dir.file("flat.png");
        ASSERT_EQ(qwtest::runProcess({"/usr/bin/convert", out, "-background", "white", "-flatten", flat}).exitCode, 0);
        EXPECT_EQ(qwtest::runProcess({"/usr/bin/compare", "-metric", "AE", flat, rendered, "null:"}).err, "0");
    }
}

// Separates the two exit codes: 1 for input that cannot be used, which must leave no output file,
// and 2 for a command line lacking the output path.
TEST(GifTool, RefusesWhatIsNoPicture) {
    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("in.bmp"), "not a picture at all");
    auto r = qwtest::runQwtool({"gif", "write", dir.file("in.bmp"), dir.file("out.gif")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("neither a BMP image nor a placeable metafile"), std::string::npos) << r.err;
    EXPECT_FALSE(qwsys::fileExists(dir.file("out.gif")));
    auto usage = qwtest::runQwtool({"gif", "write", dir.file("in.bmp")});
    EXPECT_EQ(usage.exitCode, 2);
}

// ---- in-process ----

TEST(GifWriter, BitsFor) {
    // The bits needed to index n entries: 4 need 2, and 5 already need 3. The pairs sit on both
    // sides of the powers of two, where a rounding error would show. 1 still gives 1, and only 0
    // gives 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 1},   {3, 2},   {4, 2},  {5, 3},
                                         {8, 3}, {9, 4}, {128, 7}, {129, 8}, {256, 8}};
    for (auto [n, bits] : cases) EXPECT_EQ(QWgifWriter::bitsFor(n), bits) << n;
}

// These tests call the writer directly because the file faults are set inside this process and
// would not reach a separately started qwtool.
class GifWriterTest : public printtest::PrintTest {
protected:
    QWbitMap picture(int w, int h, const Pixel& pixel) {
        QWbitMap b;
        GkDib dib;
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void.
        EXPECT_TRUE(GkDib::fromBmpFile(bmp(w, h, pixel), dib));
        b.setImage(dib);
        return b;
    }
    void TearDown() override {
        // Clears the faults before the base class tears down, so that one still armed cannot hit
        // its file operations or a later test.
        qwsys::fileFaults::reset();
        PrintTest::TearDown();
    }
};

TEST_F(GifWriterTest, AFileThatCannotBeCreatedIsReported) {
    const QWbitMap b = picture(8, 8, checker);
    // The constructor does all the writing, so the outcome can be asked for at once. The parent
    // folder does not exist, which makes the creation fail.
    const QWgifWriter w(dir.file("no such folder/out.gif"), b);
    EXPECT_EQ(w.result(), QWgifWriter::kNotCreated);
    EXPECT_NE(w.systemError(), 0u);
}

TEST_F(GifWriterTest, AFailedWriteIsReported) {
    const QWbitMap b = picture(300, 200, noise);
    // Armed only after the picture is built, so the first write counted is one made by the writer.
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
    const QWgifWriter w(dir.file("out.gif"), b);
    EXPECT_EQ(w.result(), QWgifWriter::kWriteFailed);
    EXPECT_EQ(w.systemError(), qwsys::kErrDiskFull);
}

// The old file must go even though nothing replaces it, or a caller could take the earlier picture
// for the new result.
TEST_F(GifWriterTest, AnItemWithoutABitmapWritesNoFileAndLeavesNoOldOne) {
    const std::string path = dir.file("old.gif");
    qwtest::writeFile(path, "GIF89a an earlier picture");
    QWqItem empty;
    const QWgifWriter w(path, empty);
    EXPECT_EQ(w.result(), QWgifWriter::kNoPicture);
    EXPECT_FALSE(qwsys::fileExists(path));
}

}  // namespace
