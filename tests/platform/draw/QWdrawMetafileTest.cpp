// Metafiles: recording plays back to the pixels drawn directly, hand-built
// records of each kind, placeable headers, damaged bytes, pictures and the
// tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawMetafile.h"
#include "tests/platform/draw/QWdrawTestCanvas.h"
#include "tests/support/QWtestSupport.h"

using namespace qwdraw;
using qwtest::Canvas;
using qwtest::marksOf;

namespace {

// Size of the canvases used by the scripts and the hand-built fixtures. Their coordinates are
// chosen for this frame, so shrinking it would push shapes out of the comparison.
constexpr int kFrameW = 40;
constexpr int kFrameH = 30;

// Row by row from the top, the same order as Pixels::at, so the result can be compared as a whole
// or handed to inkShares.
std::vector<ColorRef> pixels(const Canvas& c, int w, int h) {
    std::vector<ColorRef> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(c.at(x, y));
    return out;
}

// Writes metafile bytes field by field.
class Wmf {
public:
    // The words go in exactly as given, so callers list them in the record's order, which for most
    // records is the reverse of the drawing call's. The cast keeps the low 16 bits, so -10 is
    // stored as 0xFFF6.
    Wmf& rec(uint16_t function, std::initializer_list<int> words) {
        std::string p;
        for (int v : words) put16(p, static_cast<uint16_t>(v));
        return raw(function, p);
    }
    // For records that start with a 32-bit value. Besides colours this serves PatBlt, whose raster
    // operation sits in the same place.
    Wmf& colorRec(uint16_t function, uint32_t color, std::initializer_list<int> words) {
        std::string p;
        put32(p, color);
        for (int v : words) put16(p, static_cast<uint16_t>(v));
        return raw(function, p);
    }
    // Record sizes are counted in 16-bit words, so an odd parameter string gets a zero byte. The
    // size includes the record's own 4-byte size and 2-byte function, which are the 3 words added
    // here: a rectangle with 4 parameters is 3 + 4 = 7 words, or 14 bytes.
    Wmf& raw(uint16_t function, std::string params) {
        if (params.size() & 1) params += '\0';
        uint32_t words = static_cast<uint32_t>(3 + params.size() / 2);
        put32(body_, words);
        put16(body_, function);
        body_ += params;
        // The header has to state the largest record, so it is tracked while records are added.
        max_ = std::max(max_, words);
        return *this;
    }
    Wmf& objects(int n) {
        objects_ = n;
        return *this;
    }
    // The standard bytes with the end record.
    std::string bytes() const {
        // Works on a copy, so the end record never enters body_ and more records can still be
        // added after a call.
        std::string b = body_;
        put32(b, 3);
        put16(b, 0);
        std::string out;
        put16(out, 1);
        put16(out, 9);
        put16(out, 0x0300);
        // The whole size in words: the 18-byte header plus the records, with the end record
        // already in b. One rectangle gives (18 + 14 + 6) / 2 = 19.
        put32(out, static_cast<uint32_t>((18 + b.size()) / 2));
        put16(out, static_cast<uint16_t>(objects_));
        // The end record alone is 3 words, so that is the least value even when no other record
        // was added.
        put32(out, std::max<uint32_t>(max_, 3));
        put16(out, 0);
        return out + b;
    }
    // Puts a 22-byte header in front of the standard bytes: 20 bytes of fields and a 2-byte
    // checksum. The frame is written left, top, right, bottom, unlike the bottom-first rectangles
    // inside the records.
    static std::string placeable(const std::string& standard, int l, int t, int r, int b, int inch) {
        std::string h;
        put32(h, 0x9AC6CDD7);
        put16(h, 0);
        for (int v : {l, t, r, b}) put16(h, static_cast<uint16_t>(v));
        put16(h, static_cast<uint16_t>(inch));
        put32(h, 0);
        uint16_t sum = 0;
        // The checksum is the exclusive-or of the ten 16-bit words before it. The uint8_t casts
        // matter: a char with its top bit set could be sign-extended and spoil the high byte.
        for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(uint8_t(h[i]) | uint8_t(h[i + 1]) << 8);
        put16(h, sum);
        return h + standard;
    }
    // Low byte first, whatever the byte order of the machine running the test.
    static void put16(std::string& s, uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    }
    // Low word first, which together with put16 gives four little-endian bytes.
    static void put32(std::string& s, uint32_t v) {
        put16(s, static_cast<uint16_t>(v));
        put16(s, static_cast<uint16_t>(v >> 16));
    }

private:
    std::string body_;
    uint32_t max_ = 0;
    int objects_ = 4;
};

// The width is stored as a point, so a zero y follows it. The colour has red in its low byte:
// 0x0000FF here matches rgb(255, 0, 0) in the direct drawings.
std::string pen(int style, int width, uint32_t color) {
    std::string p;
    Wmf::put16(p, static_cast<uint16_t>(style));
    Wmf::put16(p, static_cast<uint16_t>(width));
    Wmf::put16(p, 0);
    Wmf::put32(p, color);
    return p;
}

// Style 0 is solid and ignores the hatch; style 2 is hatched, and hatch 3 then matches
// kHsBDiagonal in the fixtures.
std::string brush(int style, uint32_t color, int hatch) {
    std::string p;
    Wmf::put16(p, static_cast<uint16_t>(style));
    Wmf::put32(p, color);
    Wmf::put16(p, static_cast<uint16_t>(hatch));
    return p;
}

// Five words (height, three zeros, weight 400), eight zero bytes and a face name of exactly 32
// bytes: 10 + 8 + 32 = 50. A longer name would be cut without a terminator.
std::string font(int height, const char* face) {
    std::string p;
    for (int v : {height, 0, 0, 0, 400}) Wmf::put16(p, static_cast<uint16_t>(v));
    p += std::string(8, '\0');
    std::string f(face);
    f.resize(32, '\0');
    return p + f;
}

// A 2 x 2 24-bit image, bottom-up: bottom row red, green; top row blue, white.
std::string dib2x2() {
    std::string d;
    // The header size. The fields below add up to it: three 4-byte values, two 2-byte values and
    // six zero 4-byte values make 12 + 4 + 24 = 40, so the pixels start at byte 40.
    Wmf::put32(d, 40);
    Wmf::put32(d, 2);
    Wmf::put32(d, 2);
    Wmf::put16(d, 1);
    Wmf::put16(d, 24);
    for (int i = 0; i < 6; ++i) Wmf::put32(d, 0);
    // Each pixel is blue, green, red. Two pixels take 6 bytes, and two zero bytes pad the row to a
    // multiple of four, so the bits are 16 bytes long.
    const uint8_t rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    d.append(reinterpret_cast<const char*>(rows), sizeof rows);
    return d;
}

// The layout shared by polygon and polyline records: a point count, then x and y for each point.
// The list must have an even length, as the count is half of it.
std::string points(std::initializer_list<int> xy) {
    std::string p;
    Wmf::put16(p, static_cast<uint16_t>(xy.size() / 2));
    for (int v : xy) Wmf::put16(p, static_cast<uint16_t>(v));
    return p;
}

// The object count once every stock object has been made.
int baseline() {
    {
        // Recording and playing once makes any shared object that is created on first use exist
        // before the count is taken. Otherwise a test's own first use would look like a leak.
        Canvas warm(1, 1);
        auto rec = createMetafileContext();
        stockPen(StockPen::Null);
        stockBrush(StockBrush::Null);
        MetafileHandle h = closeMetafile(std::move(rec));
        EXPECT_TRUE(playMetafile(warm.dc(), h));
        deleteObject(h);
    }
    // Counted after the inner block has ended, so the warm-up canvas and the recording context are
    // already gone.
    return liveObjectCount();
}

// A refusal is reported with its error text but doesn't stop the test, so the caller may still
// receive a null handle. The caller owns the handle and must delete it.
MetafileHandle load(const std::string& bytes) {
    std::string error;
    MetafileHandle h = createMetafile(bytes, &error);
    EXPECT_TRUE(h) << error;
    return h;
}

// Records drawn into the canvas's context with an identity mapping.
bool playInto(Canvas& c, const std::string& bytes) {
    // The handle is deleted whether or not playback succeeded, so callers that count objects see
    // only what playing itself left behind.
    MetafileHandle h = load(bytes);
    bool ok = playMetafile(c.dc(), h);
    deleteObject(h);
    return ok;
}

// ---------------------------------------------------------------------------
// Recorded drawing plays back to the same pixels.

struct Script {
    const char* name;
    // Takes any context, so the same function can draw on a canvas and into a recording. It must
    // delete what it creates, because RecordTest compares object counts.
    std::function<void(Context&)> draw;
};

// Lends a new pen to f. The old pen goes back before the new one is deleted, so the context never
// holds a deleted handle after the call.
void withMetafilePen(Context& dc, PenStyle style, int width, ColorRef color, const std::function<void()>& f) {
    PenHandle p = createPen(style, width, color);
    PenHandle old = dc.selectPen(p);
    f();
    dc.selectPen(old);
    deleteObject(p);
}

// Takes ownership of b and deletes it after f has run. Don't pass a stock brush or one that is
// needed later.
void withBrush(Context& dc, BrushHandle b, const std::function<void()>& f) {
    BrushHandle old = dc.selectBrush(b);
    f();
    dc.selectBrush(old);
    deleteObject(b);
}

// A 4 x 4 test image, monochrome or 24-bit. The caller owns the result.
BitmapHandle checkerBitmap(bool mono) {
    BitmapInfoHeader h;
    h.width = 4;
    h.height = 4;
    h.bitCount = mono ? 1 : 24;
    RgbQuad table[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    std::vector<uint8_t> bits;
    if (mono) {
        // One bit per pixel, highest bit first: 0xA0 starts 1010 and 0x50 starts 0101, which gives
        // a checkerboard. Each row needs only 4 bits but is padded to 4 bytes.
        for (int y = 0; y < 4; ++y) bits.insert(bits.end(), {static_cast<uint8_t>(y % 2 ? 0x50 : 0xA0), 0, 0, 0});
    } else {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Red and blue alternate with x + y, while green grows with x. A mirrored or
                // shifted copy therefore differs from the right one. Rows are 4 * 3 = 12 bytes and
                // need no padding.
                bool on = (x + y) % 2;
                bits.insert(bits.end(), {static_cast<uint8_t>(on ? 200 : 10), static_cast<uint8_t>(x * 60),
                                         static_cast<uint8_t>(on ? 30 : 250)});
            }
        }
    }
    // Only the monochrome image has a colour table; 24-bit pixels carry their own colours.
    return createDIBitmap(h, mono ? table : nullptr, bits.data(), bits.size());
}

// Draws the checker image from a memory context. The bitmap is deleted before the function
// returns, so a recording must hold the pixels itself to play back later.
void blitFrom(Context& dc, bool mono, bool stretch) {
    BitmapHandle bm = checkerBitmap(mono);
    auto src = createMemoryContext(nullptr);
    BitmapHandle old = src->selectBitmap(bm);
    // A monochrome source has no colours of its own at the destination: its 0 bits take the text
    // colour and its 1 bits the background colour. Two distinct colours show whether both were
    // recorded and applied the right way round.
    dc.setTextColor(rgb(200, 0, 0));
    dc.setBkColor(rgb(0, 0, 200));
    if (stretch)
        dc.stretchBlt(3, 2, 12, -8, src.get(), 0, 0, 4, 4, rop::kSrcCopy);
    else
        dc.bitBlt(5, 5, 4, 4, src.get(), 0, 0, rop::kSrcInvert);
    // The bitmap must leave the source context before it is deleted.
    src->selectBitmap(old);
    deleteObject(bm);
}

// Used by both the script and the fixture that draw text, so that their fonts are built alike. The
// caller deletes the font after selecting another one.
FontHandle arial(int height) {
    LogFont lf;
    lf.height = height;
    setFaceName(lf, "Arial");
    return createFont(lf);
}

// Each script starts from a fresh context in RecordTest, but the random corruption test runs them
// one after another into a single recording. Settings a script leaves behind, such as opaque text
// background, then reach the next one, so scripts mustn't count on defaults there.
const Script kScripts[] = {
    {"LinesWithPens",
     [](Context& dc) {
         dc.moveTo(1, 1);
         dc.lineTo(30, 12);
         withMetafilePen(dc, PenStyle::Dash, 1, rgb(0, 128, 0), [&] {
             dc.moveTo(0, 20);
             dc.lineTo(39, 20);
         });
         withMetafilePen(dc, PenStyle::Solid, 3, rgb(0, 0, 255), [&] {
             Point pts[] = {{2, 25}, {20, 15}, {38, 28}};
             dc.polyline(pts, 3);
         });
     }},
    {"FiguresWithBrushes",
     [](Context& dc) {
         withBrush(dc, createSolidBrush(rgb(250, 200, 0)), [&] { dc.rectangle(1, 1, 15, 12); });
         withBrush(dc, createHatchBrush(kHsDiagCross, rgb(0, 0, 160)), [&] {
             dc.setBkColor(rgb(220, 255, 220));
             dc.ellipse(16, 2, 38, 16);
         });
         withMetafilePen(dc, PenStyle::Solid, 2, kBlack, [&] { dc.roundRect(2, 15, 20, 28, 6, 6); });
         dc.selectBrush(stockBrush(StockBrush::Gray));
         dc.pie(20, 14, 39, 29, 39, 20, 25, 14);
         dc.chord(0, 0, 10, 10, 10, 5, 0, 5);
         dc.arc(22, 0, 39, 12, 22, 6, 39, 6);
         dc.selectBrush(stockBrush(StockBrush::White));
     }},
    {"PolygonsAndFillModes",
     [](Context& dc) {
         Point tri[] = {{1, 28}, {10, 2}, {19, 28}};
         dc.selectBrush(stockBrush(StockBrush::Black));
         dc.polygon(tri, 3);
         // Two squares wound the same way that overlap at 26..32 by 8..14. Winding mode fills the
         // overlap and alternate mode leaves it alone. As the winding call comes first, black in
         // the overlap shows that its mode was kept.
         Point two[] = {{20, 2}, {32, 2}, {32, 14}, {20, 14}, {26, 8}, {38, 8}, {38, 20}, {26, 20}};
         int counts[] = {4, 4};
         dc.setPolyFillMode(kWinding);
         dc.polyPolygon(two, counts, 2);
         dc.setPolyFillMode(kAlternate);
         dc.polyPolygon(two, counts, 2);
         dc.selectBrush(stockBrush(StockBrush::White));
     }},
    {"MixModesAndPatterns",
     [](Context& dc) {
         // A grey ground under the mix modes, so that inverting and exclusive-or act on something
         // other than white paper.
         dc.fillRect(Rect{0, 0, 40, 15}, stockBrush(StockBrush::Gray));
         dc.setROP2(kR2XorPen);
         withMetafilePen(dc, PenStyle::Solid, 4, rgb(255, 255, 0), [&] {
             dc.moveTo(0, 0);
             dc.lineTo(39, 29);
         });
         // This mode inverts what is already there whatever the pen and brush, so the result
         // depends on the earlier drawing having been played in order.
         dc.setROP2(kR2Not);
         dc.rectangle(5, 5, 25, 20);
         dc.setROP2(kR2CopyPen);
         // Eight rows of 2 bytes: bitmaps made this way pad rows to 16 bits, not to the 32 bits of
         // a DIB. Four rows of 0xF0 and four of 0x0F make blocks of 4 x 4 pixels.
         const uint8_t bits[16] = {0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0};
         BitmapHandle bm = createBitmap(8, 8, 1, 1, bits, sizeof bits);
         dc.setTextColor(rgb(128, 0, 128));
         BrushHandle pattern = createPatternBrush(bm);
         dc.fillRect(Rect{20, 16, 40, 30}, pattern);
         deleteObject(pattern);
         deleteObject(bm);
     }},
    {"TextAlignedOpaqueAndSpaced",
     [](Context& dc) {
         FontHandle f = arial(-13);
         FontHandle old = dc.selectFont(f);
         dc.setTextColor(rgb(0, 0, 128));
         dc.textOut(1, 1, "Ab");
         dc.setBkMode(kOpaque);
         dc.setBkColor(rgb(255, 255, 128));
         dc.setTextAlign(kTaRight | kTaBaseline);
         dc.textOut(39, 25, "xy");
         dc.setTextAlign(kTaLeft | kTaTop);
         // Explicit advances for the three letters, which replace the font's own spacing. The last
         // W starts at 2 + 9 + 4 = 15 and its advance ends at 22, past the box's right edge at 20,
         // which is what the clipping flag is for.
         int dx[] = {9, 4, 7};
         Rect box{0, 15, 20, 29};
         dc.extTextOut(2, 14, kEtoOpaque | kEtoClipped, &box, "WiW", dx);
         // Spreads 6 extra units over one break character, so the space in "a b" widens and the b
         // moves right by 6.
         dc.setTextJustification(6, 1);
         dc.textOut(20, 1, "a b");
         dc.selectFont(old);
         deleteObject(f);
     }},
    {"MappingModesAndOrigins",
     [](Context& dc) {
         // Window 100 x 100 onto viewport 40 x -30 with its origin at y = 30 gives a y axis that
         // points up and fills the frame. The rectangle's x of 10..60 becomes 4..24, and its y of
         // 10..50 becomes 27..15.
         dc.setMapMode(kMapAnisotropic);
         dc.setWindowExt(100, 100);
         dc.setViewportExt(40, -30);
         dc.setViewportOrg(0, 30);
         dc.rectangle(10, 10, 60, 50);
         // With the window origin at x = -20, logical x = 40 now lands at (40 + 20) * 40 / 100 =
         // 24 instead of 16.
         dc.offsetWindowOrg(-20, 0);
         dc.ellipse(40, 40, 90, 90);
         // Halves the viewport to 20 x -15, so the line that follows covers half the width and
         // height it would have before.
         dc.scaleViewportExt(1, 2, 1, 2);
         dc.moveTo(0, 0);
         dc.lineTo(100, 100);
         // Origins still apply in text mode, so going back to it isn't enough: both have to be
         // cleared as well.
         dc.setMapMode(kMapText);
         dc.setViewportOrg(0, 0);
         dc.setWindowOrg(0, 0);
     }},
    {"SaveRestoreClipAndObjects",
     [](Context& dc) {
         int level = dc.save();
         PenHandle red = createPen(PenStyle::Solid, 1, rgb(255, 0, 0));
         dc.selectPen(red);
         // The clip is 5..30 by 5..25 with a hole at 10..15. The fill covers the whole frame, so
         // the clip alone decides what shows.
         dc.intersectClipRect(Rect{5, 5, 30, 25});
         dc.excludeClipRect(Rect{10, 10, 15, 15});
         dc.fillRect(Rect{0, 0, 40, 30}, stockBrush(StockBrush::DarkGray));
         dc.moveTo(0, 6);
         dc.lineTo(40, 6);
         // Brings back the earlier pen and clip together. Only after this is the red pen out of
         // the context and free to be deleted.
         dc.restore(level);
         deleteObject(red);
         // A new pen after the first was deleted takes its slot.
         withMetafilePen(dc, PenStyle::Solid, 1, rgb(0, 200, 0), [&] {
             dc.moveTo(0, 28);
             dc.lineTo(40, 28);
         });
         // Row 2, like row 28 above, lies outside the clip set earlier, so these lines show only
         // if the restore lifted it. This one also needs the pen that was selected before the
         // save.
         dc.moveTo(0, 2);
         dc.lineTo(40, 2);
     }},
    {"PixelsPatBltsFramesAndInversion",
     [](Context& dc) {
         dc.setPixel(1, 1, rgb(9, 8, 7));
         dc.selectBrush(stockBrush(StockBrush::LightGray));
         dc.patBlt(2, 2, 10, 5, rop::kPatCopy);
         dc.selectBrush(stockBrush(StockBrush::White));
         dc.frameRect(Rect{14, 2, 30, 12}, stockBrush(StockBrush::Black));
         // Inverts an area that covers earlier shapes, so it has to be played after them to give
         // the same pixels.
         dc.invertRect(Rect{0, 0, 20, 20});
     }},
    {"BlitsOfColourAndMonochromeImages",
     [](Context& dc) {
         // Covers a stretched colour image, then a monochrome one blitted and stretched. The
         // stretch has a negative height, which asks for an upside-down copy.
         blitFrom(dc, false, true);
         blitFrom(dc, true, false);
         blitFrom(dc, true, true);
     }},
};

class RecordTest : public ::testing::TestWithParam<Script> {};

TEST_P(RecordTest, PlaysBackToTheSamePixelsAsDrawingDirectly) {
    // The return value isn't needed. The call is made so that shared objects exist before the
    // count a few lines below.
    baseline();
    Canvas direct(kFrameW, kFrameH), played(kFrameW, kFrameH);
    // Taken after both canvases exist, because they outlive the final check and would otherwise be
    // counted as left behind.
    int before = liveObjectCount();
    // The same function draws twice, first on a canvas and then into a recording. Playing the
    // recording on the second canvas must then reproduce the first one.
    GetParam().draw(direct.dc());
    auto rec = createMetafileContext();
    GetParam().draw(*rec);
    MetafileHandle h = closeMetafile(std::move(rec));
    ASSERT_TRUE(h);
    EXPECT_TRUE(playMetafile(played.dc(), h));
    EXPECT_EQ(played.marks(), direct.marks());
    EXPECT_EQ(pixels(played, kFrameW, kFrameH), pixels(direct, kFrameW, kFrameH));
    // Its bytes walk cleanly and load again.
    std::string error;
    // The callback returns true to go on to the next record, so the walk covers the whole
    // recording and checks its structure apart from playback.
    EXPECT_TRUE(walkMetafile(metafileBytes(h), [](const MetafileRecord&) { return true; }, &error)) << error;
    deleteObject(h);
    EXPECT_EQ(liveObjectCount(), before) << "objects left behind";
}

INSTANTIATE_TEST_SUITE_P(Scripts, RecordTest, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Record, PlayingLeavesTheContextAsItWas) {
    auto rec = createMetafileContext();
    PenHandle p = createPen(PenStyle::Solid, 3, rgb(1, 2, 3));
    // The recording deliberately ends with a mapping mode, extents and a text colour that differ
    // from the defaults. The player has to undo them for the checks below to hold.
    rec->selectPen(p);
    rec->setMapMode(kMapAnisotropic);
    rec->setWindowExt(10, 10);
    rec->setViewportExt(20, 20);
    rec->setTextColor(rgb(4, 5, 6));
    rec->save();
    rec->save();
    // Going back to level 1 drops both saves at once, as the second was made on top of the first.
    rec->restore(1);
    // Takes p out of the recording context so that it can be deleted before the recording is
    // closed.
    rec->selectPen(stockPen(StockPen::Black));
    deleteObject(p);
    MetafileHandle h = closeMetafile(std::move(rec));
    Canvas c(8, 8);
    Context& dc = c.dc();
    PenHandle mine = dc.currentPen();
    EXPECT_TRUE(playMetafile(dc, h));
    EXPECT_EQ(dc.currentPen(), mine);
    EXPECT_EQ(dc.mapMode(), kMapText);
    EXPECT_EQ(dc.textColor(), kBlack);
    // Minus one asks for the latest save. Failure means the stack is empty, so a save made for
    // playback can't have been left there either.
    EXPECT_FALSE(dc.restore(-1)) << "no save of the metafile's is left";
    deleteObject(h);
}

// ---------------------------------------------------------------------------
// Hand-built records of each kind, each compared with the same drawing made
// directly.

struct Fixture {
    // One hand-built metafile and the calls that should give the same picture. build writes the
    // records and direct draws with the context, so the two must be kept in step when either
    // changes.
    const char* name;
    std::function<Wmf()> build;
    std::function<void(Context&)> direct;
};

// Most records store their arguments last to first. The rectangle {20, 15, 2, 1} is bottom, right,
// top, left, and equals rectangle(1, 2, 15, 20). Swapping a pair here gives a wrong fixture, not a
// compile error.
const Fixture kFixtures[] = {
    {"RectangleAndEllipse",
     [] { return Wmf().rec(meta::kRectangle, {20, 15, 2, 1}).rec(meta::kEllipse, {28, 38, 10, 18}); },
     [](Context& dc) {
         dc.rectangle(1, 2, 15, 20);
         dc.ellipse(18, 10, 38, 28);
     }},
    {"PenBrushSelectAndDelete",
     [] {
         // Created objects take numbered slots in order, and select and delete refer to those
         // numbers. The pen gets slot 0 and the brush slot 1; deleting slot 0 frees it for the
         // hatched brush.
         return Wmf()
             .raw(meta::kCreatePenIndirect, pen(0, 2, 0x0000FF))
             .raw(meta::kCreateBrushIndirect, brush(0, 0x00FF00, 0))
             .rec(meta::kSelectObject, {0})
             .rec(meta::kSelectObject, {1})
             .rec(meta::kRectangle, {20, 20, 4, 4})
             .rec(meta::kDeleteObject, {0})
             .raw(meta::kCreateBrushIndirect, brush(2, 0xFF0000, 3))  // takes slot 0
             .rec(meta::kSelectObject, {0})
             .rec(meta::kRoundRect, {6, 6, 28, 38, 10, 22});
     },
     [](Context& dc) {
         PenHandle p = createPen(PenStyle::Solid, 2, rgb(255, 0, 0));
         BrushHandle g = createSolidBrush(rgb(0, 255, 0));
         dc.selectPen(p);
         dc.selectBrush(g);
         dc.rectangle(4, 4, 20, 20);
         BrushHandle h = createHatchBrush(kHsBDiagonal, rgb(0, 0, 255));
         dc.selectBrush(h);
         // The pen p is still selected here. In the records it was deleted while selected, so
         // playback has to go on drawing with it for the outlines to match.
         dc.roundRect(22, 10, 38, 28, 6, 6);
         dc.selectPen(stockPen(StockPen::Black));
         dc.selectBrush(stockBrush(StockBrush::White));
         deleteObject(p);
         deleteObject(g);
         deleteObject(h);
     }},
    {"LinesPolylinePolygonPolyPolygon",
     [] {
         // Move and line records hold y before x, but the point lists of polygons and polylines
         // hold x before y. The poly-polygon gives the number of polygons, then each one's point
         // count, then all points in one run.
         return Wmf()
             .rec(meta::kMoveTo, {1, 1})
             .rec(meta::kLineTo, {10, 30})
             .raw(meta::kPolyline, points({2, 20, 10, 25, 20, 20}))
             .raw(meta::kCreateBrushIndirect, brush(0, 0, 0))
             .rec(meta::kSelectObject, {0})
             .raw(meta::kPolygon, points({25, 2, 38, 2, 31, 12}))
             .rec(meta::kSetPolyFillMode, {2})
             .rec(meta::kPolyPolygon, {2, 3, 3, 20, 14, 30, 14, 25, 28, 22, 18, 38, 18, 30, 28});
     },
     [](Context& dc) {
         dc.moveTo(1, 1);
         dc.lineTo(30, 10);
         Point pl[] = {{2, 20}, {10, 25}, {20, 20}};
         dc.polyline(pl, 3);
         dc.selectBrush(stockBrush(StockBrush::Black));
         Point pg[] = {{25, 2}, {38, 2}, {31, 12}};
         dc.polygon(pg, 3);
         dc.setPolyFillMode(kWinding);
         Point pp[] = {{20, 14}, {30, 14}, {25, 28}, {22, 18}, {38, 18}, {30, 28}};
         int counts[] = {3, 3};
         dc.polyPolygon(pp, counts, 2);
         dc.selectBrush(stockBrush(StockBrush::White));
     }},
    {"ArcPieChord",
     [] {
         // The words are the end point, the start point and then the box, each with y first. The
         // arc's {0, 10, 10, 20} therefore means it ends at (10, 0) and starts at (20, 10).
         return Wmf()
             .rec(meta::kArc, {0, 10, 10, 20, 20, 20, 0, 0})
             .rec(meta::kPie, {20, 30, 8, 38, 29, 38, 8, 21})
             .rec(meta::kChord, {22, 0, 22, 20, 29, 20, 15, 0});
     },
     [](Context& dc) {
         dc.arc(0, 0, 20, 20, 20, 10, 10, 0);
         dc.pie(21, 8, 38, 29, 38, 8, 30, 20);
         dc.chord(0, 15, 20, 29, 20, 22, 0, 22);
     }},
    {"MappingRecords",
     [] {
         // Scaling the window's width by 1/2 takes it from 80 to 40, so x is no longer halved.
         // With the offset of 3, the ellipse's left edge lands at (120 - 100) * 40 / 40 + 3 = 23.
         return Wmf()
             .rec(meta::kSetMapMode, {kMapAnisotropic})
             .rec(meta::kSetWindowOrg, {100, 100})
             .rec(meta::kSetWindowExt, {60, 80})
             .rec(meta::kSetViewportExt, {30, 40})
             .rec(meta::kRectangle, {150, 150, 110, 110})
             .rec(meta::kOffsetViewportOrg, {2, 3})
             .rec(meta::kScaleWindowExt, {1, 1, 2, 1})
             .rec(meta::kEllipse, {140, 170, 100, 120});
     },
     [](Context& dc) {
         // Playback puts the context back by itself, but direct calls don't, so this function
         // resets the mode and both origins at its end.
         dc.setMapMode(kMapAnisotropic);
         dc.setWindowOrg(100, 100);
         dc.setWindowExt(80, 60);
         dc.setViewportExt(40, 30);
         dc.rectangle(110, 110, 150, 150);
         dc.offsetViewportOrg(3, 2);
         dc.scaleWindowExt(1, 2, 1, 1);
         dc.ellipse(120, 100, 170, 140);
         dc.setMapMode(kMapText);
         dc.setWindowOrg(0, 0);
         dc.setViewportOrg(0, 0);
     }},
    {"Rop2SaveAndRestore",
     [] {
         // The restore's 0xFFFF is -1 in 16 bits, the latest save. It brings back the mix mode and
         // the brush in one step; the direct version sets each by hand.
         return Wmf()
             .colorRec(meta::kSetBkColor, 0x123456, {})
             .rec(meta::kSaveDC, {})
             .rec(meta::kSetROP2, {kR2Not})
             .raw(meta::kCreateBrushIndirect, brush(0, 0, 0))
             .rec(meta::kSelectObject, {0})
             .rec(meta::kRectangle, {20, 20, 2, 2})
             .rec(meta::kRestoreDC, {0xFFFF})
             .rec(meta::kRectangle, {28, 38, 10, 10});
     },
     [](Context& dc) {
         dc.setROP2(kR2Not);
         dc.selectBrush(stockBrush(StockBrush::Black));
         dc.rectangle(2, 2, 20, 20);
         dc.setROP2(kR2CopyPen);
         dc.selectBrush(stockBrush(StockBrush::White));
         dc.rectangle(10, 10, 38, 28);
     }},
    {"TextOutAndExtTextOut",
     [] {
         std::string ext;
         // The words are y, x, character count, options and the opaque box. The box runs left,
         // top, right, bottom, unlike the coordinates of a rectangle record.
         for (int v : {16, 3, 3, 2 /* opaque */, 1, 14, 30, 28}) Wmf::put16(ext, static_cast<uint16_t>(v));
         // Three characters take an extra zero byte so that the advances after them start on a
         // word boundary.
         ext += std::string("Hey") + '\0';
         for (int v : {8, 8, 8}) Wmf::put16(ext, static_cast<uint16_t>(v));
         std::string text;
         // A plain text record puts the count and characters first and the position last, with y
         // before x: {1, 2} matches textOut(2, 1, ...).
         Wmf::put16(text, 2);
         text += "Ok";
         for (int v : {1, 2}) Wmf::put16(text, static_cast<uint16_t>(v));
         return Wmf()
             .raw(meta::kCreateFontIndirect, font(-12, "Arial"))
             .rec(meta::kSelectObject, {0})
             .colorRec(meta::kSetTextColor, 0x800000, {})
             .rec(meta::kSetBkMode, {1})
             .raw(meta::kTextOut, text)
             .rec(meta::kSetBkMode, {2})
             .colorRec(meta::kSetBkColor, 0x00FFFF, {})
             .rec(meta::kSetTextAlign, {0})
             .raw(meta::kExtTextOut, ext);
     },
     [](Context& dc) {
         FontHandle f = arial(-12);
         dc.selectFont(f);
         dc.setTextColor(rgb(0, 0, 128));
         dc.setBkMode(kTransparent);
         dc.textOut(2, 1, "Ok");
         dc.setBkMode(kOpaque);
         dc.setBkColor(rgb(255, 255, 0));
         Rect box{1, 14, 30, 28};
         int dx[] = {8, 8, 8};
         dc.extTextOut(3, 16, kEtoOpaque, &box, "Hey", dx);
         dc.selectFont(systemFont());
         deleteObject(f);
     }},
    {"PixelPatBltAndClips",
     [] {
         // A clip offset of zero must change nothing: the pixel at (7, 7), inside the clip and
         // outside its hole, still has to appear.
         return Wmf()
             .rec(meta::kIntersectClipRect, {25, 35, 5, 5})
             .rec(meta::kExcludeClipRect, {15, 15, 10, 10})
             .raw(meta::kCreateBrushIndirect, brush(0, 0x808080, 0))
             .rec(meta::kSelectObject, {0})
             .colorRec(meta::kPatBlt, rop::kPatCopy, {30, 40, 0, 0})
             .rec(meta::kOffsetClipRgn, {0, 0})
             .colorRec(meta::kSetPixel, 0x0000FF, {7, 7});
     },
     [](Context& dc) {
         dc.intersectClipRect(Rect{5, 5, 35, 25});
         dc.excludeClipRect(Rect{10, 10, 15, 15});
         BrushHandle b = createSolidBrush(rgb(128, 128, 128));
         dc.selectBrush(b);
         dc.patBlt(0, 0, 40, 30, rop::kPatCopy);
         dc.setPixel(7, 7, rgb(255, 0, 0));
         dc.selectBrush(stockBrush(StockBrush::White));
         // An empty argument removes the clip, so the context no longer limits drawing to the
         // region set above.
         dc.selectClipRegion({});
         deleteObject(b);
     }},
    {"StretchDibSetDibitsAndDibBlits",
     [] {
         // Four records that carry the same small image in different layouts, and one without an
         // image. Each string starts with the raster operation, except sdtd, whose record has
         // none.
         std::string sd, sdtd, dbb, dsb, none;
         Wmf::put32(sd, rop::kSrcCopy);
         // After the colour usage come the source height, width, y and x, then the destination
         // height, width, y and x: the 2 x 2 image is stretched to 8 x 8 at (1, 1).
         for (int v : {0, 2, 2, 0, 0, 8, 8, 1, 1}) Wmf::put16(sd, static_cast<uint16_t>(v));
         sd += dib2x2();
         // Here the second word is the number of scan lines supplied and the third the first scan
         // line. The image lands unscaled at (12, 12).
         for (int v : {0, 2, 0, 0, 0, 2, 2, 12, 12}) Wmf::put16(sdtd, static_cast<uint16_t>(v));
         sdtd += dib2x2();
         Wmf::put32(dbb, rop::kSrcCopy);
         for (int v : {0, 0, 2, 2, 20, 20}) Wmf::put16(dbb, static_cast<uint16_t>(v));
         dbb += dib2x2();
         Wmf::put32(dsb, rop::kSrcCopy);
         for (int v : {2, 2, 0, 0, 6, 10, 20, 28}) Wmf::put16(dsb, static_cast<uint16_t>(v));
         dsb += dib2x2();
         Wmf::put32(none, rop::kBlackness);
         // Without a bitmap the record has one unused word before the height, so it holds 7 words
         // where dbb has 6. The operation needs no source: it blackens 3 x 3 pixels at (35, 2).
         for (int v : {0, 0, 0, 3, 3, 2, 35}) Wmf::put16(none, static_cast<uint16_t>(v));
         return Wmf()
             .raw(meta::kStretchDIB, sd)
             .raw(meta::kSetDIBitsToDevice, sdtd)
             .raw(meta::kDibBitBlt, dbb)
             .raw(meta::kDibStretchBlt, dsb)
             .raw(meta::kDibBitBlt, none);
     },
     [](Context& dc) {
         // Paints what the image looks like when scaled to w x h: blue and white above, red and
         // green below. The image is stored bottom row first, so a player that ignored this would
         // swap the halves. Both sizes must be even for equal quarters.
         auto put = [&](int x, int y, int w, int h) {
             BrushHandle colours[4] = {createSolidBrush(rgb(0, 0, 255)), createSolidBrush(rgb(255, 255, 255)),
                                       createSolidBrush(rgb(255, 0, 0)), createSolidBrush(rgb(0, 255, 0))};
             dc.fillRect(Rect{x, y, x + w / 2, y + h / 2}, colours[0]);
             dc.fillRect(Rect{x + w / 2, y, x + w, y + h / 2}, colours[1]);
             dc.fillRect(Rect{x, y + h / 2, x + w / 2, y + h}, colours[2]);
             dc.fillRect(Rect{x + w / 2, y + h / 2, x + w, y + h}, colours[3]);
             for (BrushHandle b : colours) deleteObject(b);
         };
         put(1, 1, 8, 8);
         put(12, 12, 2, 2);
         put(20, 20, 2, 2);
         put(28, 20, 10, 6);
         dc.patBlt(35, 2, 3, 3, rop::kBlackness);
     }},
    {"OldStyleBitBltOfAMonochromeBitmap",
     [] {
         std::string bb;
         Wmf::put32(bb, rop::kSrcCopy);
         // Source y and x, height 2, width 8, then the destination y and x.
         for (int v : {0, 0, 2, 8, 4, 4}) Wmf::put16(bb, static_cast<uint16_t>(v));
         // The bitmap's own header: type, width 8, height 2 and 2 bytes per row. The two single
         // bytes after it are the plane count and the bits per pixel.
         for (int v : {0, 8, 2, 2}) Wmf::put16(bb, static_cast<uint16_t>(v));
         bb += '\1';
         bb += '\1';
         // The explicit length is needed because the bits contain zero bytes, at which a plain
         // string constant would end. Unlike a DIB, these rows run from the top down.
         bb += std::string("\xF0\0\x0F\0", 4);
         return Wmf().colorRec(meta::kSetTextColor, 0x0000FF, {}).colorRec(meta::kSetBkColor, 0x00FF00, {}).raw(meta::kBitBlt, bb);
     },
     [](Context& dc) {
         BrushHandle red = createSolidBrush(rgb(255, 0, 0)), green = createSolidBrush(rgb(0, 255, 0));
         // In the top row 0xF0 has its first four bits set, and set bits take the background
         // colour. So the left half is green and the right half red, and the second row is the
         // other way round.
         dc.fillRect(Rect{4, 4, 8, 5}, green);
         dc.fillRect(Rect{8, 4, 12, 5}, red);
         dc.fillRect(Rect{4, 5, 8, 6}, red);
         dc.fillRect(Rect{8, 5, 12, 6}, green);
         deleteObject(red);
         deleteObject(green);
     }},
    {"PatternBrushFromADibAndSkippedRecords",
     [] {
         // Brush style and colour usage, followed by a whole DIB with its header.
         std::string pb;
         Wmf::put16(pb, 5);
         Wmf::put16(pb, 0);
         pb += dib2x2();
         std::string esc;
         // An escape holds its function number, a byte count and that many bytes.
         Wmf::put16(esc, 15);  // a comment
         Wmf::put16(esc, 4);
         esc += "note";
         // The palette takes slot 1 even though it does nothing for drawing. Selecting it has to
         // leave the pattern brush from slot 0 in place, or the final fill would look different.
         return Wmf()
             .raw(meta::kEscape, esc)
             .raw(meta::kDibCreatePatternBrush, pb)
             .rec(meta::kSelectObject, {0})
             .rec(meta::kSetTextCharExtra, {3})
             .raw(meta::kCreatePalette, std::string(8, '\0'))
             .rec(meta::kSelectObject, {1})  // a palette: nothing to select
             .colorRec(meta::kPatBlt, rop::kPatCopy, {10, 10, 3, 3});
     },
     [](Context& dc) {
         BitmapInfoHeader h;
         h.width = 2;
         h.height = 2;
         h.bitCount = 24;
         std::string d = dib2x2();
         // The bits start after the 40-byte header, which is passed separately as h.
         BrushHandle b = createDIBPatternBrush(h, nullptr, d.data() + 40, d.size() - 40);
         dc.selectBrush(b);
         dc.patBlt(3, 3, 10, 10, rop::kPatCopy);
         dc.selectBrush(stockBrush(StockBrush::White));
         deleteObject(b);
     }},
};

class FixtureTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(FixtureTest, DrawsWhatTheCallsDraw) {
    baseline();
    Canvas direct(kFrameW, kFrameH), played(kFrameW, kFrameH);
    // Counted once the canvases exist, so the last check sees only objects made by the direct
    // calls or by playback.
    int before = liveObjectCount();
    GetParam().direct(direct.dc());
    // The records play with the canvas's own mapping, so one logical unit is one pixel until a
    // record changes that.
    EXPECT_TRUE(playInto(played, GetParam().build().bytes()));
    EXPECT_EQ(played.marks(), direct.marks());
    EXPECT_EQ(pixels(played, kFrameW, kFrameH), pixels(direct, kFrameW, kFrameH));
    EXPECT_EQ(liveObjectCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Records, FixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Headers.

TEST(Header, PlaceableHeaderGivesTheFrameAndItsChecksumIsChecked) {
    std::string standard = Wmf().rec(meta::kRectangle, {10, 10, 0, 0}).bytes();
    std::string file = Wmf::placeable(standard, -5, 0, 95, 50, 1440);
    MetafileHandle h = load(file);
    MetafileInfo info;
    ASSERT_TRUE(getMetafileInfo(h, &info));
    EXPECT_TRUE(info.placeable);
    EXPECT_EQ(info.frame, (Rect{-5, 0, 95, 50}));
    EXPECT_EQ(info.unitsPerInch, 1440);
    EXPECT_EQ(metafileBytes(h), standard);
    // The two forms differ only by the leading header: the standard bytes come back without it,
    // and the placeable form reproduces the original file byte for byte, checksum included.
    EXPECT_EQ(placeableMetafileBytes(h), file);
    deleteObject(h);

    std::string bad = file;
    // Bytes 20 and 21 hold the checksum. Flipping one bit there leaves the other fields intact, so
    // the refusal can only come from the checksum.
    bad[20] ^= 1;
    std::string error;
    EXPECT_FALSE(createMetafile(bad, &error));
    EXPECT_NE(error.find("checksum"), std::string::npos);
    // Ten bytes have the placeable key but stop before the 22-byte header is complete.
    EXPECT_FALSE(createMetafile(file.substr(0, 10), &error));
}

TEST(Header, WindowRecordsGiveTheFrameWithoutAPlaceableHeader) {
    // Both records hold y first, so the origin is (20, -10) and the extent 400 x 300. The frame's
    // right and bottom edges follow as 20 + 400 = 420 and -10 + 300 = 290.
    MetafileHandle h = load(Wmf().rec(meta::kSetWindowOrg, {-10, 20}).rec(meta::kSetWindowExt, {300, 400}).bytes());
    MetafileInfo info;
    ASSERT_TRUE(getMetafileInfo(h, &info));
    EXPECT_FALSE(info.placeable);
    EXPECT_EQ(info.frame, (Rect{20, -10, 420, 290}));
    deleteObject(h);
}

// One change to a good header: the 16-bit value is written at byte offset at, low byte first.
struct BadHeader {
    const char* name;
    size_t at;
    uint16_t value;
};
// Offset 12 is the low half of the largest record size. 0x7FFF words is far more than the small
// file these are tried on.
const BadHeader kBadHeaders[] = {
    {"Type", 0, 7}, {"HeaderSize", 2, 8}, {"Version", 4, 0x0200}, {"MaxRecordBeyondTheFile", 12, 0x7FFF},
};

TEST(Header, HeadersThatDoNotDescribeTheirBytesAreRefused) {
    std::string good = Wmf().rec(meta::kRectangle, {10, 10, 0, 0}).bytes();
    for (const BadHeader& b : kBadHeaders) {
        // A fresh copy for each row, so a refusal is due to that row's change alone.
        std::string bytes = good;
        bytes[b.at] = static_cast<char>(b.value & 0xFF);
        bytes[b.at + 1] = static_cast<char>(b.value >> 8);
        std::string error;
        EXPECT_FALSE(createMetafile(bytes, &error)) << b.name;
        EXPECT_FALSE(error.empty()) << b.name;
    }
    // One byte short of the 18-byte header.
    EXPECT_FALSE(createMetafile(good.substr(0, 17)));
    EXPECT_FALSE(createMetafile(""));
}

// The header is checked against the bytes kept, those up to the size it
// gives: what is taken in is taken in again when written out.
TEST(Header, TheBytesKeptAreTheBytesChecked) {
    std::string good = Wmf().rec(meta::kRectangle, {10, 10, 0, 0}).bytes();
    const std::string junk(40, '\x55');
    // Junk past the declared size is no part of the metafile.
    MetafileHandle h = createMetafile(good + junk);
    ASSERT_TRUE(h);
    EXPECT_EQ(metafileBytes(h), good);
    // Takes the kept bytes in a second time: a header checked against more than was kept would
    // fail here.
    MetafileHandle again = createMetafile(metafileBytes(h));
    EXPECT_TRUE(again);
    deleteObject(again);
    deleteObject(h);
    // A largest record that fits only with the junk: the bytes kept do not
    // hold it, so the metafile is refused rather than kept and lost later.
    std::string claims = good + junk;
    // The rectangle file is 38 bytes and the junk 40, so this claims 78 / 2 = 39 words, while only
    // the first 19 words are kept.
    const uint32_t words = static_cast<uint32_t>(claims.size() / 2);
    // Replaces the 4-byte largest record size at offset 12, low byte first, and leaves the
    // declared file size alone.
    for (int i = 0; i < 4; ++i) claims[size_t(12 + i)] = static_cast<char>(words >> (8 * i));
    std::string error;
    EXPECT_FALSE(createMetafile(claims, &error));
    EXPECT_FALSE(error.empty());
}

// ---------------------------------------------------------------------------
// Damaged records.

// A black bar, then the damaged record, then a second bar that must not show.
std::string damaged(uint16_t function, const std::string& params) {
    // The two bars cover rows 0 and 1 and rows 5 and 6 across 10 columns. Seeing only the first
    // shows that playback reached the bad record and stopped there.
    Wmf w;
    w.raw(meta::kCreateBrushIndirect, brush(0, 0, 0)).rec(meta::kSelectObject, {0});
    w.colorRec(meta::kPatBlt, rop::kPatCopy, {2, 10, 0, 0});
    w.raw(function, params);
    w.colorRec(meta::kPatBlt, rop::kPatCopy, {2, 10, 5, 0});
    return w.bytes();
}

struct Damage {
    // The name appears in a failure's trace, as all the cases run within a single test.
    const char* name;
    std::string bytes;
};

std::vector<Damage> damages() {
    std::vector<Damage> out;
    // The list holds two points, but its count is overwritten with 0x40, which is 64. The explicit
    // length keeps the zero byte.
    out.push_back({"PolygonCountPastTheRecord", damaged(meta::kPolygon, points({1, 1, 5, 5}).replace(0, 2, "\x40\x00", 2))});
    // 0xFFFF is -1 when read as a signed count, and no points follow.
    out.push_back({"PolylineNegativeCount", damaged(meta::kPolyline, std::string("\xFF\xFF", 2))});
    // Two polygons with 32767 and 3 points, and no points at all behind the counts.
    out.push_back({"PolyPolygonCounts", damaged(meta::kPolyPolygon, std::string("\x02\x00\xFF\x7F\x03\x00", 6))});
    // Claims 32767 polygons but ends before the first point count.
    out.push_back({"PolyPolygonCountsMissing", damaged(meta::kPolyPolygon, std::string("\xFF\x7F", 2))});
    // Claims 80 characters and holds two. The literal is split because "ab" straight after \x00
    // would be read as more hex digits of that escape.
    out.push_back({"TextLongerThanTheRecord", damaged(meta::kTextOut, std::string("\x50\x00" "ab\x01\x00\x01\x00", 8))});
    // Position and a count of 9, then nothing: the options and the text are both absent.
    out.push_back({"ExtTextOutCutShort", damaged(meta::kExtTextOut, std::string("\x01\x00\x01\x00\x09\x00", 6))});
    out.push_back({"RectangleCutShort", damaged(meta::kRectangle, std::string("\x01\x00", 2))});
    out.push_back({"FontCutShort", damaged(meta::kCreateFontIndirect, std::string("\x0C\x00", 2))});
    out.push_back({"PenCutShort", damaged(meta::kCreatePenIndirect, std::string("\x00\x00\x01\x00", 4))});
    // Holds only the raster operation, so the sizes and the image are absent.
    out.push_back({"StretchDibCutShort", damaged(meta::kStretchDIB, std::string("\x20\x00\xCC\x00", 4))});
    // Record size fields.
    std::string zero = damaged(meta::kRectangle, std::string(8, '\0'));
    // Found from the end: the end record is 6 bytes, the second bar 6 + 4 + 8 = 18 and the
    // rectangle 6 + 8 = 14. The offset must be worked out again if damaged() changes what follows
    // the record.
    size_t at = zero.size() - 6 - 18 - 14;  // the rectangle record
    // The size was 7, so clearing its low byte makes the whole field zero. A player that trusted
    // it would never move on to the next record.
    zero[at] = 0;
    out.push_back({"RecordSizeZero", zero});
    std::string huge = damaged(meta::kRectangle, std::string(8, '\0'));
    // Claims 255 words, or 510 bytes, which is far past the end of the file.
    huge[at] = '\xFF';
    huge[at + 1] = '\x00';
    out.push_back({"RecordSizePastTheEnd", huge});
    return out;
}

TEST(Damage, ADamagedRecordEndsPlaybackAndNothingAfterItDraws) {
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.name);
        // Run for each case, so that the count taken below already includes the shared objects.
        baseline();
        Canvas c(10, 8);
        int before = liveObjectCount();
        std::string error;
        MetafileHandle h = createMetafile(d.bytes, &error);
        // The header is in order in all these cases, so loading succeeds and the damage is found
        // only when the record is played.
        ASSERT_TRUE(h) << error;
        EXPECT_FALSE(playMetafile(c.dc(), h));
        // Ten by two pixels at the top: the first bar stays on the canvas, as playback doesn't
        // take back what it has already drawn.
        EXPECT_EQ(c.marks(), marksOf(10, 8, {{0, 0, 10, 2}}));
        deleteObject(h);
        EXPECT_EQ(liveObjectCount(), before);
    }
}

TEST(Damage, HugeImagesAndCutShortFilesDrawNothingHarmful) {
    // A DIB header claiming 30000 x 30000 pixels with a few bytes of bits.
    std::string sd;
    Wmf::put32(sd, rop::kSrcCopy);
    for (int v : {0, 100, 100, 0, 0, 30000, 30000, 0, 0}) Wmf::put16(sd, static_cast<uint16_t>(v));
    std::string d = dib2x2();
    // 0x7530 is 30000, written low byte first into the width at byte 4 and then the height at byte
    // 8. The 16 bytes of pixels stay as they were.
    d[4] = 0x30;
    d[5] = 0x75;
    d[8] = 0x30;
    d[9] = 0x75;
    sd += d;
    // A blit of the huge destination with a small image.
    std::string big;
    Wmf::put32(big, rop::kSrcCopy);
    // 32767 is the largest value a signed 16-bit field can hold, so this is as big as a
    // destination gets before mapping.
    for (int v : {0, 2, 2, 0, 0, 32767, 32767, 0, 0}) Wmf::put16(big, static_cast<uint16_t>(v));
    big += dib2x2();
    Wmf w;
    // One logical unit becomes 1000 pixels, so 32767 turns into 32,767,000 and the ellipse reaches
    // 30,000,000 pixels each way. Device coordinates must hold such values, and drawing must be
    // limited to the canvas to finish in reasonable time.
    w.rec(meta::kSetMapMode, {kMapAnisotropic}).rec(meta::kSetWindowExt, {1, 1}).rec(meta::kSetViewportExt, {1000, 1000});
    w.raw(meta::kStretchDIB, sd).raw(meta::kStretchDIB, big).rec(meta::kEllipse, {30000, 30000, -30000, -30000});
    Canvas c(10, 8);
    // Playback has to succeed: an image with too few bits or a huge shape isn't treated like a
    // malformed record.
    EXPECT_TRUE(playInto(c, w.bytes()));
    // A file cut in the middle of a record plays what comes before the cut.
    std::string cut = damaged(meta::kRectangle, std::string(8, '\0'));
    // Removes the 6-byte end record and the last 4 bytes of the second bar. That bar is then
    // incomplete and must not be drawn.
    cut.resize(cut.size() - 10);
    MetafileHandle h = createMetafile(cut);
    ASSERT_TRUE(h);
    Canvas c2(10, 8);
    EXPECT_FALSE(playMetafile(c2.dc(), h));
    EXPECT_EQ(c2.marks(), marksOf(10, 8, {{0, 0, 10, 2}}));
    deleteObject(h);
}

TEST(Damage, RandomCorruptionIsPlayedSoundly) {
    auto rec = createMetafileContext();
    // All scripts go into one recording, so that the random changes can hit many kinds of record.
    for (const Script& s : kScripts) s.draw(*rec);
    MetafileHandle h = closeMetafile(std::move(rec));
    std::string good = metafileBytes(h);
    deleteObject(h);
    // A fixed seed makes each run try the same damage, so a failing round can be repeated.
    std::mt19937 rng(1234);
    int before = baseline();
    for (int round = 0; round < 150; ++round) {
        std::string b = good;
        // Between one and eight bytes are overwritten. A new value may equal the old one, so a
        // round can also leave the bytes as they were.
        int changes = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < changes; ++k) b[rng() % b.size()] = static_cast<char>(rng());
        // Every fifth round also cuts the file at a random length, which may be zero.
        if (round % 5 == 0) b.resize(rng() % b.size());
        MetafileHandle m = createMetafile(b);
        // A refused header is a fine outcome here and leaves nothing to play or delete.
        if (!m) continue;
        Canvas c(20, 16);
        (void)playMetafile(c.dc(), m);
        deleteObject(m);
    }
    // The only fixed expectation over all rounds is that refused, half-played and fully played
    // files alike leave no objects behind.
    EXPECT_EQ(liveObjectCount(), before);
}

// ---------------------------------------------------------------------------
// Filters and pictures.

TEST(Play, TheFilterSeesEveryRecordAndSkipsWhatItRefuses) {
    std::string bytes = Wmf().rec(meta::kRectangle, {5, 5, 0, 0}).rec(meta::kEllipse, {10, 10, 5, 5}).bytes();
    MetafileHandle h = load(bytes);
    std::vector<std::string> seen;
    Canvas c(12, 12);
    // The filter is called before a record is carried out; returning false skips that record
    // alone, and playback still counts as successful.
    EXPECT_TRUE(playMetafile(c.dc(), h, [&](const MetafileRecord& r) {
        seen.push_back(std::to_string(r.offset) + " " + std::to_string(r.size) + " " +
                       metafileFunctionName(r.function));
        return r.function != meta::kEllipse;
    }));
    // Offsets and sizes are in bytes from the start of the standard header: 18 for the first
    // record, then 18 + 14 = 32. The end record isn't shown to the filter.
    EXPECT_EQ(seen, (std::vector<std::string>{"18 14 RECTANGLE", "32 14 ELLIPSE"}));
    EXPECT_EQ(c.at(7, 7), kWhite);
    EXPECT_EQ(c.at(0, 0), kBlack);
    deleteObject(h);
}

TEST(Play, TextModePictureSkipsMappingAndMovesToTheTarget) {
    std::string bytes = Wmf()
                            .rec(meta::kSetMapMode, {kMapAnisotropic})
                            .rec(meta::kSetWindowExt, {1, 1})
                            .rec(meta::kSetViewportExt, {10, 10})
                            .rec(meta::kRectangle, {4, 4, 0, 0})
                            .bytes();
    // Text mode has no extents to honour, so both are zero.
    MetafilePicture pict{kMapText, 0, 0, load(bytes)};
    Canvas c(20, 20);
    EXPECT_TRUE(playMetafilePicture(c.dc(), pict, Rect{6, 7, 16, 17}));
    // The four sides of a one-pixel outline around a 4 x 4 box at (6, 7). Had the mapping records
    // counted, it would be 40 x 40, and had the target's size counted, it would be scaled too.
    EXPECT_EQ(c.marks(), marksOf(20, 20, {{6, 7, 10, 8}, {6, 10, 10, 11}, {6, 7, 7, 11}, {9, 7, 10, 11}}));
    EXPECT_EQ(c.dc().mapMode(), kMapText);
    deleteObject(pict.metafile);
}

TEST(Play, AnisotropicPictureFillsItsTarget) {
    std::string bytes = Wmf()
                            .rec(meta::kSetWindowOrg, {0, 0})
                            .rec(meta::kSetWindowExt, {100, 200})
                            .raw(meta::kCreateBrushIndirect, brush(0, 0, 0))
                            .rec(meta::kSelectObject, {0})
                            .colorRec(meta::kPatBlt, rop::kPatCopy, {100, 200, 0, 0})
                            .bytes();
    MetafilePicture pict{kMapAnisotropic, 0, 0, load(bytes)};
    Canvas c(30, 20);
    // The window is 200 wide and 100 high and the brush fills all of it, so every pixel of the 20
    // x 10 target has to be inked and none outside it.
    EXPECT_TRUE(playMetafilePicture(c.dc(), pict, Rect{4, 2, 24, 12}));
    EXPECT_EQ(c.marks(), marksOf(30, 20, {{4, 2, 24, 12}}));
    // The clipboard form carries mode, extents and bytes.
    pict.xExt = 2540;
    pict.yExt = 1270;
    std::string clip = metafilePictureBytes(pict);
    MetafilePicture back;
    ASSERT_TRUE(metafilePictureFromBytes(clip, &back));
    EXPECT_EQ(back.mapMode, kMapAnisotropic);
    EXPECT_EQ(back.xExt, 2540);
    EXPECT_EQ(back.yExt, 1270);
    EXPECT_EQ(metafileBytes(back.metafile), bytes);
    // Twelve bytes are too few, so the call fails and the null output is never needed.
    EXPECT_FALSE(metafilePictureFromBytes(clip.substr(0, 12), nullptr));
    // The copy is a separate object with the same bytes, so it and the one it came from are both
    // deleted.
    MetafileHandle copy = copyMetafile(back.metafile);
    EXPECT_EQ(metafileBytes(copy), bytes);
    deleteObject(copy);
    deleteObject(back.metafile);
    deleteObject(pict.metafile);
}

// ---------------------------------------------------------------------------
// Drawings made by another program: LibreOffice Draw's WMF export of the
// SVG files beside them (soffice --headless --convert-to
// wmf:draw_wmf_Export).  Each is played at its placeable frame at 96 dots per
// inch, as a document shows it at full size; a shape's pixels land where its
// records put them, so a wrong scale or origin moves or cuts them.

struct OtherProgramsDrawing {
    // A file can have several rows, one for each colour whose position is checked.
    const char* file;
    int width, height;  // the frame at 96 dots per inch
    ColorRef color;     // the pixels whose extent is checked
    Rect extent;        // where they lie, to a pixel
};

const OtherProgramsDrawing kOtherProgramsDrawings[] = {
    // A filled rectangle with a black border; an ellipse.
    {"shapes.wmf", 373, 273, rgb(0x33, 0x66, 0xCC), {8, 8, 165, 105}},
    {"shapes.wmf", 373, 273, rgb(0xCC, 0x33, 0x33), {186, 126, 366, 246}},
    // A bar chart: bars at their heights; its title and axis labels lie
    // outside the frame the exporter declared and its own clipping.
    {"chart.wmf", 468, 288, rgb(0x44, 0x72, 0xC4), {54, 104, 114, 264}},
    {"chart.wmf", 468, 288, rgb(0xED, 0x7D, 0x31), {154, 44, 214, 264}},
    {"chart.wmf", 468, 288, rgb(0xFF, 0xC0, 0x00), {354, 74, 414, 264}},
    // A star drawn as a polyline (exported as outline polygons whose mitred
    // points pass the frame's top and sides).
    {"star.wmf", 277, 277, rgb(0x00, 0x00, 0x80), {0, 0, 277, 259}},
    // Text beside a star.
    {"text.wmf", 284, 104, rgb(0x00, 0x80, 0x00), {138, 0, 246, 95}},
};

class OtherProgramsDrawingTest : public ::testing::TestWithParam<OtherProgramsDrawing> {};

TEST_P(OtherProgramsDrawingTest, PlaysAtItsFramesScale) {
    const OtherProgramsDrawing& d = GetParam();
    std::string bytes = qwtest::readFile(std::string(QW_SOURCE_DIR) + "/tests/platform/draw/metafiles/" + d.file);
    ASSERT_FALSE(bytes.empty()) << d.file;
    std::string error;
    MetafileHandle h = createMetafile(bytes, &error);
    ASSERT_TRUE(h) << d.file << ": " << error;
    MetafileInfo info;
    ASSERT_TRUE(getMetafileInfo(h, &info));
    ASSERT_TRUE(info.placeable);
    // Adding half the divisor rounds to the nearest pixel instead of down. A frame 95 units wide
    // at 1440 to the inch gives (9120 + 720) / 1440 = 6, the rounded form of 6.33.
    EXPECT_EQ((info.frame.width() * 96 + info.unitsPerInch / 2) / info.unitsPerInch, d.width);
    EXPECT_EQ((info.frame.height() * 96 + info.unitsPerInch / 2) / info.unitsPerInch, d.height);
    // The picture's extents in hundredths of a millimetre, as a document holds them.
    MetafilePicture pict{kMapAnisotropic, info.frame.width() * 2540 / info.unitsPerInch,
                         info.frame.height() * 2540 / info.unitsPerInch, h};
    Canvas c(d.width, d.height);
    EXPECT_TRUE(playMetafilePicture(c.dc(), pict, Rect{0, 0, d.width, d.height}));
    // Starts inside out, so the first matching pixel sets all four edges. If the colour never
    // appears, left stays at the full width and right at 0, and the checks below fail.
    Rect found{d.width, d.height, 0, 0};
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            if (c.at(x, y) == d.color) {
                found.left = std::min(found.left, x);
                found.top = std::min(found.top, y);
                // Right and bottom lie one past the last pixel, as in the expected rectangles.
                found.right = std::max(found.right, x + 1);
                found.bottom = std::max(found.bottom, y + 1);
            }
    // Edges that fall between pixels may round either way.
    EXPECT_NEAR(found.left, d.extent.left, 1) << d.file;
    EXPECT_NEAR(found.top, d.extent.top, 1) << d.file;
    EXPECT_NEAR(found.right, d.extent.right, 1) << d.file;
    EXPECT_NEAR(found.bottom, d.extent.bottom, 1) << d.file;
    deleteObject(h);
}

// Cases keep their default numbers, because names made from the files would repeat where one file
// has several rows.
INSTANTIATE_TEST_SUITE_P(LibreOfficeDraw, OtherProgramsDrawingTest, ::testing::ValuesIn(kOtherProgramsDrawings));

// Drawings whose shapes touch their bounding box (a bordered rectangle in the
// top-left corner, an ellipse at the top edge, bars with labels along the
// bottom), exported from SVG files without a viewBox.  The exporter shifts
// such a drawing up and left by about 1.76 mm, declares a frame 3.52 mm too
// small and clips its own records to that frame, so the edges past it are
// cut in the file itself.  wmf2gd sizes its picture by the drawing's records
// rather than the frame and leaves the clipped-away parts blank; what it
// inks must be what we ink.  Each colour's inked extent is compared as a
// share of the extent all the listed colours ink together, which does not
// depend on the two renderings' scales or margins.

struct EdgeDrawing {
    const char* file;
    // The colours to compare. Their joint extent is the yardstick for the shares, so adding or
    // removing one changes the shares of the rest.
    std::vector<ColorRef> colors;
};

const EdgeDrawing kEdgeDrawings[] = {
    {"edge-corner.wmf", {rgb(0x33, 0x66, 0xCC), rgb(0, 0, 0), rgb(0xCC, 0x33, 0x33)}},
    {"edge-ellipse.wmf", {rgb(0xCC, 0x33, 0x33), rgb(0x2E, 0x8B, 0x57)}},
    {"edge-labels.wmf", {rgb(0x44, 0x72, 0xC4), rgb(0xED, 0x7D, 0x31), rgb(0xFF, 0xC0, 0x00)}},
};

struct Pixels {
    int width = 0, height = 0;
    std::vector<ColorRef> at;  // row by row
};

// Each colour's inked extent as shares (0 to 1) of the extent of them all.
struct Share {
    double left, top, right, bottom;
};
// Finds the box of each colour and of all of them together, then divides. If all the colours span
// x = 100..300 and one lies at 150..200, its left and right shares are 0.25 and 0.5.
std::vector<Share> inkShares(const Pixels& p, const std::vector<ColorRef>& colors) {
    std::vector<Rect> found(colors.size(), Rect{p.width, p.height, 0, 0});
    Rect all{p.width, p.height, 0, 0};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Only exact matches count, so blended edge pixels are ignored in either rendering.
            auto it = std::find(colors.begin(), colors.end(), p.at[static_cast<size_t>(y) * p.width + x]);
            if (it == colors.end()) continue;
            // Each match widens both the colour's own box and the joint one.
            for (Rect* r : {&found[static_cast<size_t>(it - colors.begin())], &all}) {
                r->left = std::min(r->left, x);
                r->top = std::min(r->top, y);
                r->right = std::max(r->right, x + 1);
                r->bottom = std::max(r->bottom, y + 1);
            }
        }
    std::vector<Share> shares;
    // No listed colour was found, or the image is empty. The empty result fails the caller's size
    // check, and the divisions below never see a zero.
    if (all.width() <= 0 || all.height() <= 0) return shares;
    // Held as doubles so that the divisions below keep their fractions.
    const double w = all.width(), h = all.height();
    for (const Rect& r : found)
        shares.push_back({(r.left - all.left) / w, (r.top - all.top) / h, (r.right - all.left) / w,
                          (r.bottom - all.top) / h});
    return shares;
}

// wmf2gd's rendering of the file, read back through ImageMagick as a PPM.
Pixels wmf2gdPixels(const std::string& wmf, const qwtest::TempDir& dir) {
    Pixels p;
    const std::string png = dir.file("gd.png"), ppm = dir.file("gd.ppm");
    // Limits the picture to 800 pixels either way while keeping its proportions, which is close to
    // the size at which our own rendering is made.
    auto gd = qwtest::runProcess({"/usr/bin/wmf2gd", "--maxwidth=800", "--maxheight=800", "--maxpect", "-o", png, wmf});
    EXPECT_EQ(gd.exitCode, 0) << gd.err;
    auto convert = qwtest::runProcess({"/usr/bin/convert", png, "-depth", "8", ppm});
    EXPECT_EQ(convert.exitCode, 0) << convert.err;
    const std::string image = qwtest::readFile(ppm);
    int maxValue = 0, used = 0;
    // Three values must be read; the %n that stores the header's length isn't counted in the
    // result. A maximum of 255 means one byte per colour, which the loop below relies on.
    if (std::sscanf(image.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxValue, &used) != 3 || maxValue != 255)
        return Pixels{};
    // One whitespace byte separates the header from the pixels.
    const size_t start = static_cast<size_t>(used) + 1;
    // A cut-short image is returned as an empty one, which inkShares turns into no shares.
    if (image.size() < start + static_cast<size_t>(p.width) * p.height * 3) return Pixels{};
    // Stops at width * height pixels, so bytes after the image are ignored.
    for (size_t i = start; i + 2 < image.size() && p.at.size() < static_cast<size_t>(p.width) * p.height; i += 3)
        p.at.push_back(rgb(uint8_t(image[i]), uint8_t(image[i + 1]), uint8_t(image[i + 2])));
    return p;
}

class EdgeDrawingTest : public ::testing::TestWithParam<EdgeDrawing> {};

TEST_P(EdgeDrawingTest, InksWhatWmf2gdInks) {
    const EdgeDrawing& d = GetParam();
    const std::string wmf = std::string(QW_SOURCE_DIR) + "/tests/platform/draw/metafiles/" + d.file;
    MetafileHandle h = createMetafile(qwtest::readFile(wmf));
    ASSERT_TRUE(h) << d.file;
    MetafileInfo info;
    ASSERT_TRUE(getMetafileInfo(h, &info));
    ASSERT_TRUE(info.placeable);
    // Played at four times its size, near wmf2gd's 800 pixels, so that a
    // cut of a pixel or two at full size shows.
    const int width = info.frame.width() * 384 / info.unitsPerInch;
    // 384 is four times 96. The division drops any fraction, and as the shares are relative, a
    // fraction of a pixel in the canvas size hardly matters.
    const int height = info.frame.height() * 384 / info.unitsPerInch;
    MetafilePicture pict{kMapAnisotropic, info.frame.width() * 2540 / info.unitsPerInch,
                         info.frame.height() * 2540 / info.unitsPerInch, h};
    Canvas c(width, height);
    EXPECT_TRUE(playMetafilePicture(c.dc(), pict, Rect{0, 0, width, height}));
    Pixels ours{width, height, pixels(c, width, height)};
    deleteObject(h);

    // Holds the intermediate images, so it has to stay alive until the other rendering has been
    // read.
    qwtest::TempDir dir;
    const std::vector<Share> theirs = inkShares(wmf2gdPixels(wmf, dir), d.colors);
    const std::vector<Share> mine = inkShares(ours, d.colors);
    // inkShares returns either one share per colour or none at all, so these checks also keep the
    // indexing below in range.
    ASSERT_EQ(theirs.size(), d.colors.size()) << d.file << ": wmf2gd inked none of the colours";
    ASSERT_EQ(mine.size(), d.colors.size()) << d.file << ": nothing inked";
    // Half a percent: under two pixels of either rendering, less than the
    // rectangle's border.
    for (size_t i = 0; i < d.colors.size(); ++i) {
        EXPECT_NEAR(mine[i].left, theirs[i].left, 0.005) << d.file << " colour " << i;
        EXPECT_NEAR(mine[i].top, theirs[i].top, 0.005) << d.file << " colour " << i;
        EXPECT_NEAR(mine[i].right, theirs[i].right, 0.005) << d.file << " colour " << i;
        EXPECT_NEAR(mine[i].bottom, theirs[i].bottom, 0.005) << d.file << " colour " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(LibreOfficeDraw, EdgeDrawingTest, ::testing::ValuesIn(kEdgeDrawings),
                         [](const ::testing::TestParamInfo<EdgeDrawing>& info) {
                             std::string name = info.param.file;  // "edge-NAME.wmf"
                             // Drops the 5 characters of "edge-" and the 4 of ".wmf":
                             // "edge-corner.wmf" has 15, which leaves 6 for "corner". Test names
                             // may not contain the hyphen or the dot.
                             return name.substr(5, name.size() - 9);
                         });

// A placeable frame smaller than the window the records set: the window is
// mapped onto the frame, whatever its origin.
TEST(Play, AWindowLargerThanTheFrameIsFittedToIt) {
    // With an origin of 1000 the window starts away from zero, so a player that took only the
    // extents into account would shift the fill.
    for (int origin : {0, 1000}) {
        std::string body = Wmf()
                               .rec(meta::kSetWindowOrg, {int16_t(origin), int16_t(origin)})
                               .rec(meta::kSetWindowExt, {2540, 5080})
                               .raw(meta::kCreateBrushIndirect, brush(0, 0, 0))
                               .rec(meta::kSelectObject, {0})
                               .colorRec(meta::kPatBlt, rop::kPatCopy,
                                         {2540, 5080, int16_t(origin), int16_t(origin)})
                               .bytes();
        // The frame is 2540 x 1270, half of the 5080 x 2540 window in both directions. Scaling by
        // the frame instead of the window would make the fill twice as large as the target.
        MetafileHandle h = createMetafile(Wmf::placeable(body, 0, 0, 2540, 1270, 2540));
        ASSERT_TRUE(h);
        MetafilePicture pict{kMapAnisotropic, 2540, 1270, h};
        // Four columns and two rows larger than the target, so that a fill spilling over its edges
        // would be seen.
        Canvas c(100, 50);
        EXPECT_TRUE(playMetafilePicture(c.dc(), pict, Rect{0, 0, 96, 48}));
        EXPECT_EQ(c.marks(), marksOf(100, 50, {{0, 0, 96, 48}})) << origin;
        deleteObject(h);
    }
}

// ---------------------------------------------------------------------------
// The tool.

TEST(Tool, DumpListsRecordsAndRenderWritesAPicture) {
    qwtest::TempDir dir;
    std::string bytes = Wmf().rec(meta::kSetWindowExt, {100, 200}).rec(meta::kEllipse, {100, 200, 0, 0}).bytes();
    // The placeable header gives the renderer a frame of 200 x 100 at 96 units to the inch.
    qwtest::writeFile(dir.file("a.wmf"), Wmf::placeable(bytes, 0, 0, 200, 100, 96));
    auto dump = qwtest::runQwtool({"wmf", "dump", dir.file("a.wmf")});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    // Offsets count from the standard header, not from the 22 placeable bytes before it. Sizes are
    // in bytes and include the 6-byte record head: 6 + 4 = 10 and 6 + 8 = 14. The end record is
    // listed too.
    EXPECT_EQ(dump.out, "18 10 0x020C SETWINDOWEXT\n28 14 0x0418 ELLIPSE\n42 6 0x0000 EOF\n");
    auto render = qwtest::runQwtool({"wmf", "render", dir.file("a.wmf"), dir.file("a.png"), "--width", "50"});
    EXPECT_EQ(render.exitCode, 0) << render.err;
    EXPECT_FALSE(qwtest::readFile(dir.file("a.png")).empty());

    // Takes away the 6-byte end record and the last parameter of the ellipse.
    std::string cut = bytes.substr(0, bytes.size() - 8);
    qwtest::writeFile(dir.file("bad.wmf"), cut);
    auto bad = qwtest::runQwtool({"wmf", "dump", dir.file("bad.wmf")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_FALSE(bad.err.empty());
    EXPECT_EQ(qwtest::runQwtool({"wmf", "render", dir.file("bad.wmf"), dir.file("b.png")}).exitCode, 1);
    // A record that does not play: refused, and no picture is left behind.
    qwtest::writeFile(dir.file("broken.wmf"), damaged(meta::kRectangle, std::string("\x01\x00", 2)));
    auto broken = qwtest::runQwtool({"wmf", "render", dir.file("broken.wmf"), dir.file("broken.png")});
    EXPECT_EQ(broken.exitCode, 1);
    // The failure shows up only during playback, so the tool must not leave an output file from a
    // drawing that stopped halfway.
    EXPECT_FALSE(std::filesystem::exists(dir.file("broken.png")));
    // A bad option gives exit code 2, which sets it apart from the 1 used for files that can't be
    // read or played.
    EXPECT_EQ(qwtest::runQwtool({"wmf", "render", dir.file("a.wmf"), dir.file("c.png"), "--width", "0"}).exitCode, 2);
}

}  // namespace
