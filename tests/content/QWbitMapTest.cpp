/*
 * Checks that bitmaps survive reading, writing and reduction to one bit, and that damaged image
 * data is refused. Sample files are built in memory, read by QWbitMap, and compared pixel by pixel
 * with a second decoder that shares none of its code. Images travel through memory references,
 * which the fixture releases after each test, or through a block file at its current position.
 * Order matters: an image writes back its stored form only until something draws from it, so the
 * tests write first and fetch pixels afterwards.
 */
#include "content/QWbitMap.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "bank/QWblockFile.h"
#include "platform/gui/GkBitmaps.h"
#include "system/QWsysFile.h"
#include "richtext/core/vlMemory.h"
#include "tests/content/QWbmpSamples.h"
#include "tests/platform/reference/QWreferenceImage.h"
#include "tests/support/QWtestSupport.h"

using qwtest::BmpSpec;
using qwtest::buildBmp;

namespace {

class BitMapTest : public ::testing::Test {
protected:
    // The references made by bytes() live in this memory, so it starts before the first test and
    // shuts down only after the last TearDown has released them.
    static void SetUpTestSuite() { vlMemoryStartup(&vlMainMemGlobals, 0); }
    static void TearDownTestSuite() { vlMemoryShutdown(&vlMainMemGlobals); }

    // Copies the string into a new memory block; the pointer is used only between vlUseMemory and
    // vlUnuseMemory. The fixture owns the reference, so tests must not dispose of it. An empty
    // string gives an empty block, used as a target for writeBmp.
    vlMemRef bytes(const std::string& s) {
        vlMemRef ref = vlNewMemory(&vlMainMemGlobals, 1, static_cast<int32_t>(s.size()), 512, 0);
        std::copy(s.begin(), s.end(), static_cast<char*>(vlUseMemory(ref)));
        vlUnuseMemory(ref);
        refs_.push_back(ref);
        return ref;
    }
    // The length is asked of the block itself, so this returns what writeBmp put there and not the
    // size it was created with.
    static std::string contents(vlMemRef ref) {
        std::string s(static_cast<const char*>(vlUseMemory(ref)), static_cast<size_t>(vlGetMemoryCount(ref)));
        vlUnuseMemory(ref);
        return s;
    }
    void TearDown() override {
        for (vlMemRef r : refs_) vlDisposeMemory(r);
    }

    std::vector<vlMemRef> refs_;
};

// The bitmap's pixels, top row first, as 0x00BBGGRR.
std::vector<uint32_t> pixelsOf(const GkBitMap& b) {
    // A top-down image has a negative height; its size is taken without the sign. If any row
    // cannot be read the result is empty, which the damage test below relies on.
    int w = b.width(), h = b.height() < 0 ? -b.height() : b.height();
    std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        if (!gk::getPixelRow(b, 0, y, w, out.data() + static_cast<size_t>(y) * static_cast<size_t>(w))) return {};
    return out;
}

// 16-bit channels widen to 8 bits by one convention or another (scaled or
// shifted); what must agree is the channel value read from the pixel.
std::vector<uint32_t> significant(std::vector<uint32_t> pixels, const BmpSpec& spec) {
    if (spec.bits != 16) return pixels;
    // The masks keep the bits that came from the pixel: five per channel, or six for green with
    // 5-6-5 fields. A 5-bit value of 4 widens to 33 when scaled and 32 when shifted; masked with
    // F8, both give 32.
    uint32_t mask = spec.compression == 3 ? 0xF8FCF8 : 0xF8F8F8;
    for (uint32_t& p : pixels) p &= mask;
    return pixels;
}

// After the name and bit count come core, compression, top-down, width, height, sizeFieldZero, gap
// and headerSize; what is left out keeps its default. Odd widths make row padding matter: 13
// pixels of 24 bits take 39 bytes, stored as 40.
const BmpSpec kSamples[] = {
    {"1 bit", 1},
    {"4 bits", 4},
    {"8 bits", 8},
    {"16 bits 5-5-5", 16},
    {"24 bits", 24},
    {"32 bits", 32},
    {"16 bits 5-6-5 fields", 16, false, 3},
    {"32 bits fields", 32, false, 3},
    {"32 bits fields, 108-byte header", 32, false, 3, false, 13, 7, false, 0, 108},
    {"16 bits 5-6-5 fields, 124-byte header", 16, false, 3, false, 13, 7, false, 0, 124},
    {"24 bits, 124-byte header", 24, false, 0, false, 13, 7, false, 0, 124},
    {"core 1 bit", 1, true},
    {"core 4 bits", 4, true},
    {"core 8 bits", 8, true},
    {"core 24 bits", 24, true},
    {"RLE8", 8, false, 1, false, 37, 9},
    {"RLE4", 4, false, 2, false, 37, 9},
    {"RLE8 without its size", 8, false, 1, false, 21, 5, true},
    {"RLE4 without its size", 4, false, 2, false, 21, 5, true},
    {"top-down 8 bits", 8, false, 0, true},
    {"top-down 24 bits", 24, false, 0, true},
    {"plain without its size", 24, false, 0, false, 5, 3, true},
    {"gap before the bits", 4, false, 0, false, 9, 4, false, 6},
    {"one pixel", 1, false, 0, false, 1, 1},
    {"wide row", 24, false, 0, false, 301, 2},
};

TEST_F(BitMapTest, EveryKindAgreesWithAnIndependentDecoder) {
    for (const BmpSpec& spec : kSamples) {
        SCOPED_TRACE(spec.name);
        std::string file = buildBmp(spec);
        qwtest::ReferenceImage ref = qwtest::decodeBmpIndependently(file);
        ASSERT_FALSE(ref.empty());
        QWbitMap b;
        std::string why;
        ASSERT_TRUE(b.readBmp(nullptr, bytes(file), &why)) << why;
        EXPECT_EQ(b.width(), ref.width);
        EXPECT_EQ(std::abs(b.height()), ref.height);
        EXPECT_EQ(b.depth(), spec.bits);
        // A core header is turned into one of 40 bytes on reading; the others keep the size they
        // came with.
        EXPECT_EQ(b.image().header.size(), spec.core ? 40u : static_cast<size_t>(spec.headerSize));

        // Written back (before anything draws it), the image keeps its
        // stored form; it reads again to the same pixels, by both decoders.
        vlMemRef out = bytes("");
        int32_t n = b.writeBmp(nullptr, out);
        ASSERT_GT(n, 0);
        std::string written = contents(out);
        EXPECT_EQ(static_cast<size_t>(n), written.size());
        // Byte equality is asked only where the header is not converted, there is no gap before
        // the bits, and the size field was filled in the file.
        if (!spec.core && spec.gap == 0 && !spec.sizeFieldZero) {
            EXPECT_TRUE(written == file) << "kept as it came";
        }
        EXPECT_EQ(significant(pixelsOf(b), spec), significant(ref.pixels, spec));
        // Compared without masking, even for 16 bits: both sides come from the same decoder and so
        // widen channels alike.
        EXPECT_EQ(qwtest::decodeBmpIndependently(written).pixels, ref.pixels);
        QWbitMap again;
        ASSERT_TRUE(again.readBmp(nullptr, out, &why)) << why;
        // Has to come before pixelsOf(again), since drawing would switch the image to its device
        // pixels.
        EXPECT_TRUE(again.bmpImage() == written) << "the stored form is stable";
        EXPECT_EQ(significant(pixelsOf(again), spec), significant(ref.pixels, spec));
        // Once drawn from, the image is written from its device pixels.
        EXPECT_EQ(significant(qwtest::decodeBmpIndependently(b.bmpImage()).pixels, spec),
                  significant(ref.pixels, spec));
    }
}

TEST_F(BitMapTest, FileHeaderAndSizesOfAWrittenImage) {
    QWbitMap b;
    ASSERT_TRUE(b.readBmp(nullptr, bytes(buildBmp({"8 bits", 8, false, 0, false, 5, 3})), nullptr));
    std::string w = b.bmpImage();
    // Each char goes through uint8_t first; a byte above 127 would otherwise be widened with its
    // sign and spoil the upper bits.
    auto le32 = [&](size_t at) {
        return uint32_t(uint8_t(w[at])) | uint32_t(uint8_t(w[at + 1])) << 8 | uint32_t(uint8_t(w[at + 2])) << 16 |
               uint32_t(uint8_t(w[at + 3])) << 24;
    };
    EXPECT_EQ(w.substr(0, 2), "BM");
    EXPECT_EQ(le32(2), w.size());
    EXPECT_EQ(le32(6), 0u);
    // The bits start behind the file header, the information header and a full table of 256
    // four-byte colours, at 1078; the 24 bytes of rows make 1102 in all.
    EXPECT_EQ(le32(10), 14u + 40u + 256u * 4u);
    EXPECT_EQ(le32(14 + 20), 8u * 3u) << "image size: rows of 5 bytes padded to 8";
    EXPECT_EQ(w.size(), 14u + 40u + 1024u + 24u);
}

TEST_F(BitMapTest, CoreHeaderBecomesAnInformationHeader) {
    QWbitMap b;
    ASSERT_TRUE(b.readBmp(nullptr, bytes(buildBmp({"core 1 bit", 1, true, 0, false, 8, 2})), nullptr));
    const GkDib& d = b.image();
    ASSERT_EQ(d.header.size(), 40u);
    EXPECT_EQ(d.width(), 8);
    EXPECT_EQ(d.height(), 2);
    EXPECT_EQ(d.bitCount(), 1);
    // Eight pixels of one bit fill one byte, padded to 4, and two rows make 8.
    EXPECT_EQ(d.imageSize(), 8u);
    ASSERT_EQ(d.colours.size(), 8u) << "two entries widened to four bytes";
    // Core colours have three bytes, so the fourth of each entry, at 3 and 7, is new and must be
    // zero.
    EXPECT_EQ(d.colours[3], '\0');
    EXPECT_EQ(d.colours[7], '\0');
}

TEST_F(BitMapTest, ReadsFromAFileAtItsPositionAndWritesThere) {
    qwtest::TempDir dir;
    std::string a = buildBmp({"24 bits", 24}), bsrc = buildBmp({"RLE4", 4, false, 2, false, 37, 9});
    // The four bytes of "lead" put the first image at offset 4, and the second follows at once, so
    // a position that is off by a byte spoils the next read.
    qwtest::writeFile(dir.file("two.bin"), "lead" + a + bsrc + "tail");
    QWblockFile f;
    ASSERT_EQ(f.open(dir.file("two.bin")), kBlockOk);
    ASSERT_EQ(f.seek(4), kBlockOk);
    QWbitMap first(f);
    ASSERT_TRUE(first.hasImage());
    EXPECT_EQ(f.tell(), static_cast<int32_t>(4 + a.size())) << "the position moves past the image";
    QWbitMap second(f);
    ASSERT_TRUE(second.hasImage());
    EXPECT_EQ(pixelsOf(second), qwtest::decodeBmpIndependently(bsrc).pixels);
    EXPECT_EQ(f.tell(), static_cast<int32_t>(4 + a.size() + bsrc.size()));
    QWbitMap none(f);
    EXPECT_FALSE(none.hasImage()) << "\"tail\" is no image";

    // Written at the end of the file, in the file's own bytes.
    ASSERT_EQ(f.seek(f.size()), kBlockOk);
    // No pixels were fetched from first, only from second, so it still writes exactly the bytes it
    // was read from.
    EXPECT_EQ(first.writeBmp(&f, nullptr), static_cast<int32_t>(a.size()));
    // Closed before the file is read by other means, so that everything written has reached it.
    ASSERT_EQ(f.close(), kBlockOk);
    EXPECT_EQ(qwtest::readFile(dir.file("two.bin")), "lead" + a + bsrc + "tail" + a);
}

TEST_F(BitMapTest, WritingNeedsAnImageAndATarget) {
    QWbitMap empty;
    // writeBmp returns the number of bytes written, and 0 stands for every refusal: no image, no
    // target, or a file that is not open.
    EXPECT_EQ(empty.writeBmp(nullptr, bytes("")), 0);
    QWbitMap b(4, 3, GkBitDepth::Monochrome);
    ASSERT_TRUE(b.hasImage());
    EXPECT_EQ(b.writeBmp(nullptr, nullptr), 0);
    QWblockFile closed;
    EXPECT_EQ(b.writeBmp(&closed, nullptr), 0);
    EXPECT_FALSE(b.readBmp(&closed, nullptr, nullptr));
}

TEST_F(BitMapTest, BlankBitmapsAndPackedDibs) {
    QWbitMap mono(10, 4, GkBitDepth::Monochrome);
    EXPECT_EQ(mono.depth(), 1);
    EXPECT_EQ(mono.width(), 10);
    EXPECT_EQ(pixelsOf(mono), std::vector<uint32_t>(40, 0xFFFFFF));
    QWbitMap colour(3, 2, GkBitDepth::Screen);
    EXPECT_GT(colour.depth(), 1);
    EXPECT_FALSE(QWbitMap(0, 5, GkBitDepth::Screen).hasImage());
    // 32767 is the largest side accepted; the damaged headers below are held to the same limit.
    EXPECT_FALSE(QWbitMap(32768, 1, GkBitDepth::Monochrome).hasImage());

    std::string file = buildBmp({"4 bits", 4});
    // A packed DIB is a file without its 14-byte file header.
    QWbitMap fromDib(std::string_view(file).substr(14));
    ASSERT_TRUE(fromDib.hasImage());
    EXPECT_EQ(pixelsOf(fromDib), qwtest::decodeBmpIndependently(file).pixels);
    EXPECT_FALSE(QWbitMap(std::string_view("not a dib")).hasImage());
}

TEST_F(BitMapTest, TwoColoursAndOneBit) {
    // An 8-bit image of two colours (index 5 and 9 of its table).
    std::string file = buildBmp({"8 bits", 8, false, 0, false, 11, 3});
    QWbitMap many;
    ASSERT_TRUE(many.readBmp(nullptr, bytes(file), nullptr));
    // More than two colours: the reduction is refused and must leave the image at 8 bits.
    EXPECT_FALSE(many.hasTwoColors());
    EXPECT_FALSE(many.reduceToOneBit());
    EXPECT_EQ(many.depth(), 8);

    // Either colour met first (the bits stand for the larger one).
    for (const auto& [most, other] : {std::pair{'\x05', '\x09'}, std::pair{'\x09', '\x05'}}) {
        std::string two = file;
        size_t bitsAt = 14 + 40 + 1024;
        // Every third byte gets the other colour. The bits start at 1078, and 1078 % 3 is 1, so
        // the stored bytes begin most, most, other; swapping the pair tests the opposite order.
        for (size_t i = bitsAt; i < two.size(); ++i) two[i] = (i % 3) ? most : other;
        QWbitMap b;
        ASSERT_TRUE(b.readBmp(nullptr, bytes(two), nullptr));
        // Taken before the reduction, as b itself is changed by it.
        std::vector<uint32_t> before = pixelsOf(b);
        EXPECT_TRUE(b.hasTwoColors());
        ASSERT_TRUE(b.reduceToOneBit());
        EXPECT_EQ(b.depth(), 1);
        // Two entries of four bytes. They must hold the image's own two colours, not black and
        // white, for the pixels to compare equal.
        EXPECT_EQ(b.image().colours.size(), 8u);
        EXPECT_EQ(pixelsOf(b), before) << "the two colours stay";
        EXPECT_EQ(qwtest::decodeBmpIndependently(b.bmpImage()).pixels, before);
    }

    QWbitMap mono(5, 5, GkBitDepth::Monochrome);
    EXPECT_TRUE(mono.hasTwoColors());
    EXPECT_TRUE(mono.reduceToOneBit());
    QWbitMap single(3, 3, GkBitDepth::Screen);
    EXPECT_TRUE(single.hasTwoColors()) << "one colour is at most two";
    EXPECT_TRUE(single.reduceToOneBit());
    EXPECT_EQ(pixelsOf(single), std::vector<uint32_t>(9, 0xFFFFFF));
    EXPECT_FALSE(QWbitMap().hasTwoColors());
}

// Header fields as the reader must refuse them, patched into a good image.
TEST_F(BitMapTest, DamagedHeadersAreRefused) {
    std::string good = buildBmp({"8 bits", 8, false, 0, false, 6, 4});
    std::string rle = buildBmp({"RLE8", 8, false, 1, false, 21, 5});
    // Gives the low n bytes, lowest first, as the header stores them: le(257, 4) is 01 01 00 00.
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
        return s;
    };
    // Overwrites in place and keeps the length, so a patched case differs from the good file in
    // nothing but the named field.
    auto patched = [&](const std::string& base, size_t at, std::string b) {
        std::string s = base;
        s.replace(at, b.size(), b);
        return s;
    };
    // Offsets count from the start of the file: width at 18, height at 22, planes at 26, bit count
    // at 28, compression at 30, image size at 34 and colour count at 46. An image size of 3 is too
    // small because four rows of 6 bytes, padded to 8, need 32.
    const std::pair<const char*, std::string> cases[] = {
        {"signature", patched(good, 0, "MB")},
        {"header size 64", patched(good, 14, le(64, 4))},
        {"header size 0", patched(good, 14, le(0, 4))},
        {"width 0", patched(good, 18, le(0, 4))},
        {"width negative", patched(good, 18, le(uint32_t(-6), 4))},
        {"width 32768", patched(good, 18, le(32768, 4))},
        {"height 0", patched(good, 22, le(0, 4))},
        {"height 32768", patched(good, 22, le(32768, 4))},
        {"height -32768", patched(good, 22, le(uint32_t(-32768), 4))},
        {"height most negative", patched(good, 22, le(0x80000000u, 4))},
        {"two planes", patched(good, 26, le(2, 2))},
        {"no planes", patched(good, 26, le(0, 2))},
        {"bit count 2", patched(good, 28, le(2, 2))},
        {"bit count 64", patched(good, 28, le(64, 2))},
        {"compression 4", patched(good, 30, le(4, 4))},
        {"compression huge", patched(good, 30, le(0xFFFFFFFFu, 4))},
        {"RLE8 on 24 bits", patched(patched(good, 28, le(24, 2)), 30, le(1, 4))},
        {"image size beyond the data", patched(good, 34, le(0x7FFFFFFF, 4))},
        {"image size below the rows", patched(good, 34, le(3, 4))},
        {"257 colours", patched(good, 46, le(257, 4))},
        {"colours beyond 2^bits", patched(patched(good, 28, le(4, 2)), 46, le(17, 4))},
        {"colours huge", patched(good, 46, le(0xFFFFFFFFu, 4))},
        {"RLE without a size or file size", patched(patched(rle, 34, le(0, 4)), 2, le(0, 4))},
        {"RLE file size before the bits", patched(patched(rle, 34, le(0, 4)), 2, le(20, 4))},
        {"RLE file size beyond the data", patched(patched(rle, 34, le(0, 4)), 2, le(0x7FFFFFFF, 4))},
        {"RLE codes leave the image", patched(rle, rle.size() - 2, std::string("\0\0", 2))},
        {"truncated bits", good.substr(0, good.size() - 1)},
        {"truncated table", good.substr(0, 14 + 40 + 100)},
        {"truncated header", good.substr(0, 30)},
        {"file header only", good.substr(0, 14)},
        {"nothing", std::string()},
    };
    for (auto& [what, b] : cases) {
        QWbitMap bm;
        std::string why;
        EXPECT_FALSE(bm.readBmp(nullptr, bytes(b), &why)) << what;
        EXPECT_FALSE(bm.hasImage()) << what;
        EXPECT_FALSE(why.empty()) << what;
    }
    // A refused image leaves a bitmap as it was.
    QWbitMap kept;
    ASSERT_TRUE(kept.readBmp(nullptr, bytes(good), nullptr));
    // Cut at 40 bytes, inside the information header. The comparison with the good file shows that
    // the failed read replaced neither header nor bits.
    EXPECT_FALSE(kept.readBmp(nullptr, bytes(good.substr(0, 40)), nullptr));
    EXPECT_EQ(kept.bmpImage(), good);
}

// Random damage to every kind: refused or read, never read past.
TEST_F(BitMapTest, RandomDamageIsSurvived) {
    // The fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 rng(22);
    for (const BmpSpec& spec : kSamples) {
        std::string file = buildBmp(spec);
        for (int round = 0; round < 40; ++round) {
            std::string b = file;
            int hits = 1 + static_cast<int>(rng() % 4);
            for (int i = 0; i < hits; ++i) {
                // Odd rounds hit any byte, even rounds only the first 80, where the headers lie
                // and damage does most. The minimum keeps the index inside files shorter than
                // that.
                size_t at = rng() % (round % 2 ? b.size() : std::min<size_t>(b.size(), 80));
                b[at] = static_cast<char>(rng());
            }
            // Every fifth round also cuts the file, to anything from nothing to one byte short.
            if (round % 5 == 0) b.resize(rng() % b.size());
            QWbitMap bm;
            // Either answer is accepted, as damage to a pixel can leave a valid image; but an
            // image that was accepted must give its pixels and be writable.
            if (bm.readBmp(nullptr, bytes(b), nullptr)) {
                EXPECT_FALSE(pixelsOf(bm).empty()) << spec.name;
                EXPECT_GT(bm.writeBmp(nullptr, bytes("")), 0) << spec.name;
            }
        }
    }
}

}  // namespace
