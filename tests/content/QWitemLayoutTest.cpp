// Items laid out for each kind of target, relaid for the answer key, and
// the baseline a label shares with the first line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/QWclipboard.h"
#include "content/QWdrawTarget.h"
#include "content/QWqItem.h"
#include "content/QWtextFormat.h"
#include "platform/draw/QWdrawRecording.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkPrinter.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlTextInsert.h"
#include "tests/content/QWcontentFixture.h"

namespace {

const std::string kLongText =
    "The cell wall is rigid and the membrane is not; both of them surround the cytoplasm of every plant cell.";
// A PICT picture 300 x 100: size word, frame (top 10, left 20, bottom 110, right 320).
const std::string kPict = std::string("\x00\x40\x00\x0A\x00\x14\x00\x6E\x01\x40", 10) + "\x00\x11\x02\xFF";

// Adds page metrics and a printer that writes to a PDF file to the base fixture, so a test can lay
// the same text out for the screen, a printer and a bitmap. At 96 and 600 pixels per inch one
// screen pixel is 6.25 printer pixels, the ratio behind the conversions in these tests.
class ItemLayoutTest : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        metrics.setScreenResolution(96);
        // A 600 dpi printer whose printable area starts 60 pixels into the paper.
        metrics.setPrinterPage(4800, 6300, QWpageRect{-60, -60, 5040, 6540}, 600);
        // The output path is set before the printer is made, and the path needs dir, so the base
        // fixture has to be set up first.
        GkPrinter::setPdfOutput(dir.file("items.pdf"));
        printer = std::make_unique<GkPrinter>();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the printer goes first, while its output path and
        // the base fixture still stand.
        printer.reset();
        GkPrinter::setPdfOutput("");
        ContentTest::TearDown();
    }

    std::unique_ptr<QWqItem> textItem(const std::string& text, const QWdrawTarget& target = {}) {
        auto item = std::make_unique<QWqItem>(nullptr, 0, 0, nullptr, kElementStem);
        // The target is set before createEmpty, so it is known when the document is made. The item
        // has neither file nor bank and is not laid out yet: callers run layout() before they rely
        // on its height.
        item->setTarget(target);
        item->setElementBox(0, 0, 600);
        item->createEmpty(kPieceRichText, nullptr);
        vlUsing<vlDoc> d(item->document());
        vlInsertData(d.get(), reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), 0);
        return item;
    }
    // Reads the bounds from the document, not from the item, so a test can check one against the
    // other. For a printer target these stay in screen pixels although the item's own height is in
    // printer pixels.
    static vlRect pageArea(const QWqItem& item) {
        vlRect page{};
        vlGetAreaBounds(item.document(), &page, nullptr);
        return page;
    }

    QWpageMetrics metrics;
    std::unique_ptr<GkPrinter> printer;
};

TEST_F(ItemLayoutTest, TextTakesTheHeightOfItsLinesAtTheWidth) {
    auto item = textItem(kLongText);
    int32_t wide = item->layout(30, 40, 2000);
    EXPECT_GT(wide, 0);
    EXPECT_EQ(item->x(), 30);
    EXPECT_EQ(item->y(), 40);
    EXPECT_EQ(item->width(), 2000);
    EXPECT_EQ(item->height(), wide);
    int32_t narrow = item->layout(30, 40, 120);
    // A lower bound instead of an exact count, because the number of lines depends on the widths
    // of the font.
    EXPECT_GE(narrow, 4 * wide) << "the same text wraps into more lines";
    vlRect page = pageArea(*item);
    EXPECT_EQ(page.top, 0);
    EXPECT_EQ(page.left, 0);
    EXPECT_EQ(page.right, 120);
    EXPECT_EQ(page.bottom, narrow) << "the page ends with the text";
    EXPECT_EQ(item->layout(30, 40, 2000), wide) << "and unwraps again";

    auto empty = textItem("");
    EXPECT_EQ(empty->height(), 0) << "a new item takes no height";
    EXPECT_GT(empty->layout(0, 0, 300), 0) << "laid out, an empty text is one line";
}

TEST_F(ItemLayoutTest, HeightsFollowTheTarget) {
    auto screen = textItem(kLongText);
    int32_t h = screen->layout(0, 0, 300);

    auto printed = textItem(kLongText, QWdrawTarget(*printer, metrics));
    // layout() takes its width in screen pixels but answers in printer pixels here; a width of 300
    // becomes 1875. The lines must break as they do on the screen, or the height would not be the
    // scaled one.
    EXPECT_EQ(printed->layout(0, 0, 300), metrics.screenToPrinter(h)) << "printer pixels";
    EXPECT_EQ(printed->width(), metrics.screenToPrinter(300));

    // Text for a bitmap is measured at 96 pixels per inch: on a 192 dpi
    // screen 300 pixels hold half as much.
    QWpageMetrics fine;
    fine.setScreenResolution(192);
    QWbitMap bitmap(10, 10, GkBitDepth::Screen);
    auto item = textItem(kLongText, QWdrawTarget(bitmap, fine));
    // 300 pixels at 192 per inch are 150 at 96. The document is therefore laid out 150 wide while
    // width() still reports the 300 asked for, and the height is the one measured at 96.
    EXPECT_EQ(item->layout(0, 0, 300), textItem(kLongText)->layout(0, 0, 150));
    EXPECT_EQ(pageArea(*item).right, 150);
    EXPECT_EQ(item->width(), 300);
}

TEST_F(ItemLayoutTest, PicturesTakeTheirScaledSizeAndAlignAgain) {
    QWclipboard clip;
    QWqItem item(nullptr, 0, 0, nullptr, 1);
    item.setElementBox(0, 0, 600);
    ASSERT_EQ(item.setPicture(&kPict, QWqItem::PictureKind::Picture, clip), 100);
    item.setAlignment(1, 0);
    EXPECT_EQ(item.offsetX(), 150);
    // Scales are thousandths: 300 * 500 / 1000 = 150 wide and 100 * 250 / 1000 = 25 high. The next
    // layout() centres again in its own width: (400 - 150) / 2 = 125.
    item.setScales(500, 250);
    EXPECT_EQ(item.layout(10, 20, 400), 25);
    EXPECT_EQ(item.width(), 150);
    EXPECT_EQ(item.offsetX(), 125) << "centred in the new width";
    // Alignment 3 adds its offset to the one in force, 125 + 7 = 132, and the layout() after it
    // leaves that alone. Centring in 800 would have given 325.
    item.setAlignment(3, 7);
    item.layout(10, 20, 800);
    EXPECT_EQ(item.offsetX(), 132) << "a free offset stays";

    QWqItem printed(nullptr, 0, 0, nullptr, 1);
    printed.setTarget(QWdrawTarget(*printer, metrics));
    printed.setElementBox(0, 0, 600);
    printed.setPicture(&kPict, QWqItem::PictureKind::Picture, clip);
    EXPECT_EQ(printed.layout(0, 0, 600), metrics.screenToPrinter(100));
    EXPECT_EQ(item.baselineOffset(*std::make_unique<GkPort>()), -1) << "pictures have no baseline";
}

TEST_F(ItemLayoutTest, AnswerKeyRelayout) {
    auto item = textItem(kLongText);
    item->layout(0, 50, 2000);
    const int32_t h = item->height();
    // The last argument says what to do about the height: 0 takes a place where the height stays
    // the same and refuses one where it grows, 1 takes the taller one too, and 2 refuses. No y is
    // passed, so the item stays at the 50 of layout().
    EXPECT_FALSE(item->layoutAt(0, 2000, 2)) << "mode 2 never";
    EXPECT_TRUE(item->layoutAt(40, 1900, 0)) << "the same height";
    EXPECT_EQ(item->x(), 40);
    EXPECT_EQ(pageArea(*item).left, 40);
    EXPECT_EQ(pageArea(*item).right, 1940);
    EXPECT_EQ(pageArea(*item).bottom, 50 + h);

    // A refusal must leave no trace: height, x and page area are those of the last accepted call,
    // and a plain layout() still gives the old height.
    EXPECT_FALSE(item->layoutAt(10, 100, 0)) << "taller: refused";
    EXPECT_EQ(item->height(), h);
    EXPECT_EQ(item->x(), 40);
    EXPECT_EQ(pageArea(*item).right, 1940) << "the old place is back";
    EXPECT_EQ(item->layout(0, 50, 2000), h);

    EXPECT_TRUE(item->layoutAt(10, 100, 1));
    EXPECT_GT(item->height(), h);
    EXPECT_EQ(item->x(), 10);
    EXPECT_EQ(pageArea(*item).bottom, 50 + item->height());

    // For a printer x counts from the printable area and both are printer pixels.
    auto printed = textItem(kLongText, QWdrawTarget(*printer, metrics));
    printed->layout(0, 0, 2000);
    EXPECT_TRUE(printed->layoutAt(600, 6000, 1));
    // 600 from the printable area plus the 60 pixels before it make 660 from the edge of the
    // paper. The width of 6000 printer pixels is 960 on the screen, hence the 960 in the height
    // check below.
    EXPECT_EQ(printed->x(), metrics.printerToScreen(660));
    EXPECT_EQ(pageArea(*printed).right - pageArea(*printed).left, metrics.printerToScreen(6000));
    EXPECT_EQ(printed->height(), metrics.screenToPrinter(textItem(kLongText)->layout(0, 0, 960)));

    QWqItem picture(nullptr, 0, 0, nullptr, 1);
    EXPECT_FALSE(picture.layoutAt(0, 100, 1)) << "only text relays";
}

TEST_F(ItemLayoutTest, LabelsShareTheFirstBaseline) {
    QWbitMap surface(50, 50, GkBitDepth::Screen);
    GkPort port;
    ASSERT_TRUE(port.openOn(surface));
    const GkFont face("Times New Roman", 12);
    port.setFont(face);
    const int ascent12 = port.fontAscent();
    port.setFont(GkFont("Times New Roman", 24));
    const int ascent24 = port.fontAscent();
    qwdraw::TextMetrics tm;
    // Read while the size 24 font is still set in the port; after the next setFont the metrics
    // would be those of another font.
    ASSERT_TRUE(port.context()->getTextMetrics(&tm));
    const int leading24 = tm.internalLeading;

    auto item = textItem("Label me");
    setTextFont(item->document(), face.faceName(), nullptr, vlDrawNone);
    vlSelectPair all{0, 8};
    setTextSize(item->document(), 24, &all, vlDrawNone);
    item->layout(0, 0, 600);
    // baselineOffset() measures the label in the port's current font, so size 12 has to be set
    // again before the call.
    port.setFont(face);
    // The label's top lies above the line's baseline by its ascent (and one).
    EXPECT_EQ(item->baselineOffset(port), ascent24 - ascent12 - 1);

    auto printed = textItem("Label me", QWdrawTarget(*printer, metrics));
    setTextFont(printed->document(), face.faceName(), nullptr, vlDrawNone);
    setTextSize(printed->document(), 24, &all, vlDrawNone);
    printed->layout(0, 0, 600);
    port.setFont(GkFont("Times New Roman", 24));
    // Only the line's ascent is scaled to printer pixels; the leading and the label's ascent are
    // used as the port measures them. The port now holds size 24, so the label's ascent is
    // ascent24 and not ascent12.
    EXPECT_EQ(printed->baselineOffset(port), metrics.screenToPrinter(ascent24) - leading24 - 2 - ascent24 - 1);
}

TEST_F(ItemLayoutTest, ShiftGrowsTheChangedItemAndMovesTheOthers) {
    QWqItem changed(nullptr, 2, 1, nullptr, 2);
    QWqItem below(nullptr, 2, 2, nullptr, 2);
    QWqItem other(nullptr, 3, 1, nullptr, 3);
    for (QWqItem* i : {&changed, &below, &other}) {
        i->setElementBox(0, 100, 300);
        i->createEmpty(kPieceGraphic, nullptr);
        // The arguments name element 2, item 1 and a growth of 12. The item that matches grows in
        // place; the later item of its element and the item of the next element move from 100 to
        // 112 and keep their height.
        i->shift(2, 1, 12);
    }
    EXPECT_EQ(changed.height(), 12);
    EXPECT_EQ(changed.y(), 100);
    EXPECT_EQ(below.height(), 0);
    EXPECT_EQ(below.y(), 112);
    EXPECT_EQ(other.y(), 112);
}

TEST_F(ItemLayoutTest, TextForABitmapIsMeasuredOnItsContext) {
    QWqBank& b = newBank();
    const std::string text = "measured";
    ASSERT_EQ(b.dataFile().write(640, int32_t(text.size()), text.data()), kBlockOk);
    QWelementTable t;
    t.count = 1;
    t.entries[0].pieceKind = kPiecePlainText;
    t.entries[0].length = -int32_t(text.size());
    QWbitMap bitmap(10, 10, GkBitDepth::Screen);
    qwdraw::RecordingSurface surface(100, 100, 96, 96);
    QWqItem item(nullptr, 0, 0, &b, 1);
    item.setTarget(QWdrawTarget(bitmap, metrics));
    ASSERT_TRUE(loadPiece(item, t, 640, 0, surface.context()));
    // The return value serves as a probe: false means that the document was already measured on
    // this context, true that the call had to change it.
    EXPECT_FALSE(vlSetMeasuringDevice(item.document(), surface.context())) << "already measured there";

    QWqItem onScreen(nullptr, 0, 0, &b, 1);
    ASSERT_TRUE(loadPiece(onScreen, t, 640, 0, surface.context()));
    EXPECT_TRUE(vlSetMeasuringDevice(onScreen.document(), surface.context())) << "only a bitmap target measures there";
}

}  // namespace
