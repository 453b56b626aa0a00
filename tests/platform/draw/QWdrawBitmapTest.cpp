/*
 * Checks that image data in the packed layouts of Windows bitmaps becomes the right colours and,
 * where it is written back, the same bytes. Small headers and colour tables are built by the
 * helpers, turned into a bitmap handle by createDIBitmap or createBitmap, and read back row by row
 * as colours, with row 0 at the top however the data was stored. Damaged input must give an empty
 * handle. Tests that draw select a bitmap into a memory context, and they let go of the context
 * before they delete the bitmap.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/draw/QWdrawBitmap.h"
#include "platform/draw/QWdrawContext.h"
#include "tests/support/QWtestSupport.h"

using namespace qwdraw;

namespace {

// The defaults describe a plain uncompressed image with no stated number of colours. A negative
// height means that the rows are stored from the top down, as in header(2, -1, 24).
BitmapInfoHeader header(int w, int h, int bits, uint32_t compression = kBiRgb, uint32_t used = 0) {
    BitmapInfoHeader b;
    b.width = w;
    b.height = h;
    b.bitCount = static_cast<uint16_t>(bits);
    b.compression = compression;
    b.clrUsed = used;
    return b;
}

// Reads n pixels from the left edge of row y. The check is an EXPECT because an ASSERT cannot be
// used in a function that returns a value; after a failed read the caller goes on to compare
// whatever out holds.
std::vector<ColorRef> row(BitmapHandle h, int y, int n) {
    std::vector<ColorRef> out(n);
    EXPECT_TRUE(readBitmapRow(h, 0, y, n, out.data()));
    return out;
}

// Takes red, green, blue, but the struct stores blue first, as colour tables do. The fourth byte
// is set to 0 because the round trip compares all four bytes of an entry.
RgbQuad quad(int r, int g, int b) {
    return RgbQuad{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 0};
}

// A 3 x 2 image in one depth. Up to 8 bits a row fits in 4 bytes; at 24 bits its 9 bytes are
// padded to 12. As the rows are bottom-up, the first half of data is the row called bottom.
struct RoundTrip {
    const char* name;
    int bits;
    std::vector<RgbQuad> table;
    std::vector<uint8_t> data;  // 3 x 2, bottom-up, rows padded to 32 bits
    std::vector<ColorRef> top, bottom;
};

// In OneBit the first row is 0xA0, bits 1 0 1, so the bottom row is white, black, white; 0x40
// gives 0 1 0 for the top. In FourBit the bytes 0x12 0x00 are entries 1, 2, 0. In TwentyFourBit
// each pixel is blue, green, red, so 0, 0, 255 is red.
const RoundTrip kRoundTrips[] = {
    {"OneBit", 1, {quad(0, 0, 0), quad(255, 255, 255)}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0},
     {kBlack, kWhite, kBlack}, {kWhite, kBlack, kWhite}},
    {"FourBit", 4, {quad(0, 0, 0), quad(10, 20, 30), quad(200, 100, 0)}, {0x12, 0x00, 0, 0, 0x21, 0x10, 0, 0},
     {rgb(200, 100, 0), rgb(10, 20, 30), rgb(10, 20, 30)}, {rgb(10, 20, 30), rgb(200, 100, 0), kBlack}},
    {"EightBit", 8, {quad(1, 2, 3), quad(4, 5, 6), quad(7, 8, 9), quad(250, 0, 250)}, {3, 2, 1, 0, 0, 1, 2, 0},
     {rgb(1, 2, 3), rgb(4, 5, 6), rgb(7, 8, 9)}, {rgb(250, 0, 250), rgb(7, 8, 9), rgb(4, 5, 6)}},
    {"TwentyFourBit", 24, {}, {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0},
     {rgb(3, 2, 1), rgb(6, 5, 4), rgb(9, 8, 7)}, {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255)}},
};

class DibRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(DibRoundTrip, ComesOutAsItWentIn) {
    const RoundTrip& c = GetParam();
    // The table's size goes into the header, since a table may be shorter than its depth allows:
    // FourBit has 3 entries of a possible 16.
    BitmapInfoHeader h = header(3, 2, c.bits, kBiRgb, static_cast<uint32_t>(c.table.size()));
    BitmapHandle b = createDIBitmap(h, c.table.data(), c.data.data(), c.data.size());
    ASSERT_TRUE(b);
    EXPECT_EQ(row(b, 0, 3), c.top);
    EXPECT_EQ(row(b, 1, 3), c.bottom);

    // Only the depth is asked for; width, height and image size are left for getDIBits to fill in.
    BitmapInfoHeader out = header(0, 0, c.bits);
    // Room for a full table, such as 16 entries at 4 bits, although the comparison below covers
    // only the entries that were given.
    std::vector<RgbQuad> table(c.bits <= 8 ? (1u << c.bits) : 0);
    std::vector<uint8_t> bits(c.data.size());
    EXPECT_EQ(getDIBits(b, 0, 2, bits.data(), out, table.data()), 2);
    EXPECT_EQ(out.width, 3);
    EXPECT_EQ(out.height, 2);
    EXPECT_EQ(out.sizeImage, c.data.size());
    EXPECT_EQ(bits, c.data);
    for (size_t i = 0; i < c.table.size(); ++i) EXPECT_EQ(std::memcmp(&table[i], &c.table[i], 4), 0) << i;
    deleteObject(b);
}

INSTANTIATE_TEST_SUITE_P(Cases, DibRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// 24-bit rows of every width up to a few groups of four pixels, each pixel
// of its own colour: every pixel comes out, the last ones of a row too
// (the buffer ends with the last row, so a read past it would be caught).
TEST(Bitmap, TwentyFourBitRowsOfEveryWidthKeepEachPixel) {
    for (int width = 1; width <= 40; ++width) {
        // Rounds a row up to whole groups of 4 bytes: one pixel is 3 bytes and takes 4, five
        // pixels are 15 and take 16.
        const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
        // The padding keeps the value 0xEE, so padding read as a pixel would show up as a wrong
        // colour.
        std::vector<uint8_t> data(rowBytes * 2, 0xEE);
        // The same function gives the bytes written and the row expected, so it does not matter
        // that x * 11 passes 255 from x = 24 on.
        auto colour = [](int x, int y) { return rgb(x * 11 + y, 255 - x * 7, x * 3 + 100 * y); };
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x) {
                const ColorRef c = colour(x, y);
                uint8_t* p = &data[static_cast<size_t>(1 - y) * rowBytes + static_cast<size_t>(x) * 3];  // bottom-up
                p[0] = static_cast<uint8_t>(blueOf(c));
                p[1] = static_cast<uint8_t>(greenOf(c));
                p[2] = static_cast<uint8_t>(redOf(c));
            }
        BitmapHandle b = createDIBitmap(header(width, 2, 24), nullptr, data.data(), data.size());
        ASSERT_TRUE(b) << width;
        for (int y = 0; y < 2; ++y) {
            std::vector<ColorRef> expected;
            for (int x = 0; x < width; ++x) expected.push_back(colour(x, y));
            EXPECT_EQ(row(b, y, width), expected) << "width " << width << " row " << y;
        }
        deleteObject(b);
    }
}

// The colour table decides the depth of the result: black and white stay at 1 bit, while a
// two-colour table with red becomes 24 bits so that the red is kept. The data byte 0x80 sets the
// single pixel to entry 1.
TEST(Bitmap, OneBitBlackAndWhiteImagesMakeMonochromeBitmaps) {
    RgbQuad bw[2] = {quad(0, 0, 0), quad(255, 255, 255)};
    RgbQuad other[2] = {quad(0, 0, 0), quad(255, 0, 0)};
    uint8_t data[4] = {0x80, 0, 0, 0};
    BitmapInfo info;
    BitmapHandle mono = createDIBitmap(header(1, 1, 1), bw, data, 4);
    BitmapHandle colour = createDIBitmap(header(1, 1, 1), other, data, 4);
    EXPECT_TRUE(getBitmapInfo(mono, &info));
    EXPECT_EQ(info.bitsPerPixel, 1);
    EXPECT_TRUE(getBitmapInfo(colour, &info));
    EXPECT_EQ(info.bitsPerPixel, 24);
    EXPECT_EQ(row(colour, 0, 1), (std::vector<ColorRef>{rgb(255, 0, 0)}));
    deleteObject(mono);
    deleteObject(colour);
}

TEST(Bitmap, TopDownImagesAndOtherDepthsMapToStandardTables) {
    // Two pixels of 3 bytes each, then 2 bytes of padding to make a row of 8.
    std::vector<uint8_t> data{0, 0, 255, 255, 255, 255, 0, 0};  // top-down, 2 x 1... as 24-bit + pad
    BitmapHandle b = createDIBitmap(header(2, -1, 24), nullptr, data.data(), data.size());
    ASSERT_TRUE(b);
    EXPECT_EQ(row(b, 0, 2), (std::vector<ColorRef>{rgb(255, 0, 0), rgb(255, 255, 255)}));
    // Asked at 4 bits: the nearest of the 16 standard colours.
    BitmapInfoHeader out = header(0, -1, 4);
    RgbQuad table[16];
    uint8_t bits[4] = {};
    EXPECT_EQ(getDIBits(b, 0, 1, bits, out, table), 1);
    // The negative height that was asked for stays, which tells the caller that the rows came out
    // from the top down.
    EXPECT_EQ(out.height, -1);
    EXPECT_EQ(bits[0], 0x9F);  // red is entry 9, white 15
    EXPECT_EQ(table[9].red, 255);
    deleteObject(b);
}

TEST(Bitmap, SixteenAndThirtyTwoBitImagesWithBitFields) {
    // 5-6-5 masks, one pixel of pure green.
    uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    // The pixel 0x07E0 with its low byte first. All 6 green bits are set, so 63 of 63 has to
    // become 255.
    uint8_t px[4] = {0xE0, 0x07, 0, 0};
    // With bit fields the three masks stand where the colour table would be, hence the cast.
    BitmapHandle b = createDIBitmap(header(1, 1, 16, kBiBitfields), reinterpret_cast<RgbQuad*>(masks), px, 4);
    ASSERT_TRUE(b);
    EXPECT_EQ(row(b, 0, 1), (std::vector<ColorRef>{rgb(0, 255, 0)}));
    deleteObject(b);
    // Plain 16 bits are 5-5-5.
    uint8_t blue[4] = {0x1F, 0, 0, 0};
    // The lowest 5 bits are blue: 0x1F is 31 of 31 and must become 255.
    b = createDIBitmap(header(1, 1, 16), nullptr, blue, 4);
    EXPECT_EQ(row(b, 0, 1), (std::vector<ColorRef>{rgb(0, 0, 255)}));
    deleteObject(b);
}

TEST(Bitmap, RunLengthCodedImages) {
    RgbQuad table[4] = {quad(0, 0, 0), quad(255, 0, 0), quad(0, 255, 0), quad(0, 0, 255)};
    // Bottom row: two of entry 1, end of line; top row: literal 1 2 3 (padded), end of image.
    std::vector<uint8_t> rle8{2, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1};
    BitmapInfoHeader h = header(4, 2, 8, kBiRle8, 4);
    BitmapHandle b = createDIBitmap(h, table, rle8.data(), rle8.size());
    ASSERT_TRUE(b);
    // The run covers only two of the four pixels; the rest of the row is entry 0, which is black
    // in this table.
    EXPECT_EQ(row(b, 1, 4), (std::vector<ColorRef>{rgb(255, 0, 0), rgb(255, 0, 0), kBlack, kBlack}));
    EXPECT_EQ(row(b, 0, 4), (std::vector<ColorRef>{rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), kBlack}));
    deleteObject(b);

    // A run of 4 pixels takes the two halves of 0x12 in turn, giving entries 1, 2, 1, 2; 0 and 1
    // then end the image.
    std::vector<uint8_t> rle4{4, 0x12, 0, 1};
    b = createDIBitmap(header(4, 1, 4, kBiRle4, 4), table, rle4.data(), rle4.size());
    ASSERT_TRUE(b);
    EXPECT_EQ(row(b, 0, 4),
              (std::vector<ColorRef>{rgb(255, 0, 0), rgb(0, 255, 0), rgb(255, 0, 0), rgb(0, 255, 0)}));
    deleteObject(b);
}

TEST(Bitmap, RunLengthDataMustEndAndCoverAFairShareOfItsImage) {
    RgbQuad table[2] = {quad(0, 0, 0), quad(255, 255, 255)};
    // Without its end code: cut short.
    std::vector<uint8_t> unended{2, 1, 0, 0, 2, 1};
    EXPECT_FALSE(createDIBitmap(header(2, 2, 8, kBiRle8, 2), table, unended.data(), unended.size()));
    // 134 bytes that claim 12548 x 2052 pixels: refused before any image is made.
    std::vector<uint8_t> tiny(134, 0);
    // The last two bytes, 0 and 1, are the end code, so this data is refused for its size and not
    // for a missing end. A pair of bytes codes at most 255 pixels, so 134 bytes can cover 67 * 255
    // = 17085. That is about 0.07% of the 25748496 pixels claimed here and about 19% of the 90000
    // in the 300 x 300 image, which is accepted.
    tiny[132] = 0;
    tiny[133] = 1;
    EXPECT_FALSE(createDIBitmap(header(12548, 2052, 8, kBiRle8, 2), table, tiny.data(), tiny.size()));
    // The same bytes for an image they can cover are an image.
    BitmapHandle b = createDIBitmap(header(300, 300, 8, kBiRle8, 2), table, tiny.data(), tiny.size());
    EXPECT_TRUE(b);
    deleteObject(b);
}

TEST(Bitmap, DamagedImagesAreRefused) {
    RgbQuad table[2] = {quad(0, 0, 0), quad(255, 255, 255)};
    // Eight bytes hold the 4-byte row of the one-pixel, 8-bit headers below, so those must fail
    // for what the header says. The 3 x 2 image needs 24 bytes.
    uint8_t data[8] = {};
    // A short buffer, a literal run that runs off the data, impossible headers.
    EXPECT_FALSE(createDIBitmap(header(3, 2, 24), nullptr, data, 8));
    // A literal run of 5 with only 2 bytes after it.
    std::vector<uint8_t> badRle{0, 5, 1, 2};
    EXPECT_FALSE(createDIBitmap(header(8, 1, 8, kBiRle8, 2), table, badRle.data(), badRle.size()));
    EXPECT_FALSE(createDIBitmap(header(0, 1, 8), table, data, 8));
    EXPECT_FALSE(createDIBitmap(header(1, 1, 7), table, data, 8));
    // The 4-bit run-length coding does not go with an 8-bit depth. The next line claims 300
    // colours where 8 bits can address 256, and the one after has no colour table at all.
    EXPECT_FALSE(createDIBitmap(header(1, 1, 8, kBiRle4), table, data, 8));
    EXPECT_FALSE(createDIBitmap(header(1, 1, 8, kBiRgb, 300), table, data, 8));
    EXPECT_FALSE(createDIBitmap(header(1, 1, 8), nullptr, data, 8));
    EXPECT_FALSE(createDIBitmap(header(100000, 1, 24), nullptr, data, 8));
    EXPECT_FALSE(createBitmap(2, 2, 1, 7, data, 8));
    EXPECT_FALSE(createBitmap(0, 2, 1, 1, data, 8));
}

TEST(Bitmap, DeviceBitsAndCompatibleDepths) {
    // Rows padded to 16 bits: 10 pixels take 2 bytes; 1 is white.
    uint8_t bits[4] = {0xC0, 0x40, 0x00, 0x00};
    BitmapHandle b = createBitmap(10, 2, 1, 1, bits, sizeof bits);
    ASSERT_TRUE(b);
    // Unlike the images above, these rows are stored from the top down. 0xC0 0x40 sets pixels 0, 1
    // and 9; the other 6 bits of the second byte are padding.
    std::vector<ColorRef> top = row(b, 0, 10);
    EXPECT_EQ(top[0], kWhite);
    EXPECT_EQ(top[2], kBlack);
    EXPECT_EQ(top[9], kWhite);
    EXPECT_EQ(row(b, 1, 10), std::vector<ColorRef>(10, kBlack));
    BitmapInfo info;
    EXPECT_TRUE(getBitmapInfo(b, &info));
    EXPECT_EQ(info.widthBytes, 2);
    deleteObject(b);

    // A row of two pixels needs 6 bytes. A row that is cut short is left black as a whole, so even
    // its first pixel is not blue.
    uint8_t short24[3] = {255, 0, 0};  // one blue pixel, the rest missing
    b = createBitmap(2, 2, 1, 24, short24, sizeof short24);
    EXPECT_EQ(row(b, 0, 2), (std::vector<ColorRef>{kBlack, kBlack}));  // the row was not complete
    deleteObject(b);

    auto display = createDisplayContext();
    auto memory = createMemoryContext(display.get());
    BitmapHandle fromDisplay = createCompatibleBitmap(*display, 4, 4);
    BitmapHandle fromMemory = createCompatibleBitmap(*memory, 4, 4);
    // A size of zero gives no failure but a one-bit bitmap one pixel wide.
    BitmapHandle empty = createCompatibleBitmap(*display, 0, 5);
    EXPECT_TRUE(getBitmapInfo(fromDisplay, &info));
    EXPECT_EQ(info.bitsPerPixel, 24);
    EXPECT_TRUE(getBitmapInfo(fromMemory, &info));
    EXPECT_EQ(info.bitsPerPixel, 1);  // the fresh memory context's one-bit bitmap
    EXPECT_TRUE(getBitmapInfo(empty, &info));
    EXPECT_EQ(info.width, 1);
    EXPECT_EQ(info.bitsPerPixel, 1);
    // A compatible bitmap takes its depth from what the context holds at that moment, so the next
    // one made from the memory context has 24 bits instead of 1.
    memory->selectBitmap(fromDisplay);
    BitmapHandle again = createCompatibleBitmap(*memory, 2, 2);
    EXPECT_TRUE(getBitmapInfo(again, &info));
    EXPECT_EQ(info.bitsPerPixel, 24);
    // The context still has fromDisplay selected, so it goes first; after that all four deletions
    // must succeed.
    memory.reset();
    for (BitmapHandle h : {fromDisplay, fromMemory, empty, again}) EXPECT_TRUE(deleteObject(h));
}

// A context made from nothing starts with a one-bit bitmap, so the compatible one has one bit too.
// Grey 200 must turn white and grey 100 black, so the dividing line lies between them.
TEST(Bitmap, DrawingOnAMonochromeBitmapGivesBlackOrWhite) {
    auto memory = createMemoryContext(nullptr);
    BitmapHandle mono = createCompatibleBitmap(*memory, 4, 1);
    memory->selectBitmap(mono);
    memory->setPixel(0, 0, rgb(200, 200, 200));
    memory->setPixel(1, 0, rgb(100, 100, 100));
    EXPECT_EQ(row(mono, 0, 2), (std::vector<ColorRef>{kWhite, kBlack}));
    memory.reset();
    deleteObject(mono);
}

TEST(Bitmap, WritesAPng) {
    qwtest::TempDir dir;
    uint8_t px[4] = {0, 0, 255, 0};
    BitmapHandle b = createDIBitmap(header(1, 1, 24), nullptr, px, 4);
    ASSERT_TRUE(writeBitmapPng(b, dir.file("one.png")));
    // A PNG file starts with the byte 0x89 and then the letters PNG, so the check begins at byte
    // 1.
    EXPECT_EQ(qwtest::readFile(dir.file("one.png")).substr(1, 3), "PNG");
    deleteObject(b);
    // The handle was deleted just above, and writing from it must report failure.
    EXPECT_FALSE(writeBitmapPng(b, dir.file("two.png")));
}

TEST(Bitmap, RenderSampleCommandWritesAnImage) {
    qwtest::TempDir dir;
    auto r = qwtest::runQwtool({"render-sample", dir.file("sample.png")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string png = qwtest::readFile(dir.file("sample.png"));
    // The size sets a floor, so a file with hardly more than a PNG's frame would fail.
    EXPECT_GT(png.size(), 10000u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The folders in this path do not exist, and the command must report that instead of making
    // them.
    EXPECT_EQ(qwtest::runQwtool({"render-sample", dir.file("no/such/dir/x.png")}).exitCode, 1);
}

}  // namespace
