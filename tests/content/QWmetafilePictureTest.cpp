/*
 * Follows one metafile picture through rendering, the clipboard, and an item's storing and
 * loading. The fixture records a fresh picture for each test and deletes its handle afterwards.
 * Pasting runs in a fixed order: put on the clipboard, fetch, then setPicture, which reads what
 * the fetch left in the clipboard object. Storing goes on from there with prepareStore, a write to
 * the bank's file and a load into a second item, whose content must match the recorded picture.
 */
#include <gtest/gtest.h>

#include "content/QWbitMap.h"
#include "content/QWclipboard.h"
#include "content/QWqItem.h"
#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawMetafile.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkClipboard.h"
#include "tests/content/QWbmpSamples.h"
#include "tests/content/QWcontentFixture.h"
#include "tests/support/QWbankEdits.h"

namespace {

// A black bar on white, 2540 x 1270 HIMETRIC units: 96 x 48 pixels.
qwdraw::MetafilePicture barPicture() {
    auto rec = qwdraw::createMetafileContext();
    rec->setMapMode(qwdraw::kMapAnisotropic);
    // The drawing is recorded in a window of 100 x 50 units and stretched to the size of the
    // picture. At 96 x 48 pixels the bar runs from about 10 to 57 across and 10 to 28 down, so
    // (33, 19) is inside it while (2, 2) and (80, 40) are on white.
    rec->setWindowExt(100, 50);
    rec->patBlt(0, 0, 100, 50, qwdraw::rop::kWhiteness);
    rec->patBlt(10, 10, 50, 20, qwdraw::rop::kBlackness);
    qwdraw::MetafilePicture p;
    p.mapMode = qwdraw::kMapAnisotropic;
    p.xExt = 2540;
    p.yExt = 1270;
    // The recorder is used up here and the caller gets the handle, which it must delete.
    p.metafile = qwdraw::closeMetafile(std::move(rec));
    return p;
}

uint32_t pixel(const GkBitMap& b, int x, int y) {
    // Starts as a value that is neither black nor white, so a read that fails cannot pass for a
    // colour the tests expect.
    uint32_t c = 0xDEAD;
    EXPECT_TRUE(gk::getPixelRow(b, x, y, 1, &c));
    return c;
}

class MetafilePictureTest : public ContentTest {
protected:
    void TearDown() override {
        if (picture.metafile) qwdraw::deleteObject(picture.metafile);
        ContentTest::TearDown();
    }
    qwdraw::MetafilePicture picture = barPicture();
};

TEST_F(MetafilePictureTest, BitmapsRenderMetafiles) {
    ASSERT_TRUE(picture.metafile);
    QWbitMap b(96, 48, GkBitDepth::Screen, picture);
    ASSERT_TRUE(b.hasImage());
    EXPECT_EQ(pixel(b, 2, 2), 0xFFFFFFu);
    EXPECT_EQ(pixel(b, 33, 19), 0u) << "inside the bar";
    EXPECT_EQ(pixel(b, 80, 40), 0xFFFFFFu);
    EXPECT_TRUE(b.hasTwoColors());
    // Black must still read as 0 after the reduction, so the two colours may not change places.
    ASSERT_TRUE(b.reduceToOneBit());
    EXPECT_EQ(b.depth(), 1);
    EXPECT_EQ(pixel(b, 33, 19), 0u);
}

TEST_F(MetafilePictureTest, TheClipboardCarriesMetafilesAndKnowsWhatComesFirst) {
    QWclipboard clip;
    clip.putMetafile(picture);
    EXPECT_TRUE(GkClipboard::isAvailable(GkClipboard::kMetafilePicture));
    EXPECT_FALSE(clip.isEmpty());
    ASSERT_TRUE(clip.fetch(QWclipboard::kPicture, 0));
    EXPECT_EQ(clip.pictureKind(), kPieceMetafile);
    EXPECT_EQ(clip.metafilePicture().xExt, 2540);
    // The records are compared, because two handles say nothing about whether the pictures are the
    // same.
    EXPECT_EQ(qwdraw::metafileBytes(clip.metafilePicture().metafile), qwdraw::metafileBytes(picture.metafile));

    // Both a metafile and a DIB: the metafile, unless a bitmap is preferred.
    std::string bmp = qwtest::buildBmp({"8 bits", 8, false, 0, false, 5, 5});
    // A DIB on the clipboard has no file header, so the first 14 bytes of the BMP are cut off.
    GkClipboard::put(
        {{GkClipboard::kMetafilePicture, qwdraw::metafilePictureBytes(picture)}, {GkClipboard::kDib, bmp.substr(14)}});
    ASSERT_TRUE(clip.fetch(QWclipboard::kPicture, kPiecePict));
    EXPECT_EQ(clip.pictureKind(), kPieceMetafile);
    ASSERT_TRUE(clip.fetch(QWclipboard::kPicture, kPieceGraphic));
    EXPECT_EQ(clip.pictureKind(), kPieceGraphic);

    // A damaged metafile is passed over.
    std::string damaged = qwdraw::metafilePictureBytes(picture);
    damaged[16 + 2] = 7;  // the header's size in words
    GkClipboard::put({{GkClipboard::kMetafilePicture, damaged}});
    // No DIB was put beside the damaged metafile this time, so there is nothing to fall back on
    // and the fetch fails.
    EXPECT_FALSE(clip.fetch(QWclipboard::kPicture, 0));
}

TEST_F(MetafilePictureTest, PastedMetafilesAreStoredAsMetafilesOrBitmaps) {
    QWqBank& b = newBank();
    QWclipboard clip;
    clip.putMetafile(picture);
    ASSERT_TRUE(clip.fetch(QWclipboard::kPicture, 0));
    QWqItem item(&b.dataFile(), 1, 0, &b, 1);
    item.setElementBox(0, 0, 600);
    // 1270 HIMETRIC units are half an inch, 1270 * 96 / 2540 = 48 pixels. The width of 96 fits the
    // element's 600, so nothing is shrunk.
    EXPECT_EQ(item.setPicture(nullptr, QWqItem::PictureKind::Picture, clip), 48);
    EXPECT_EQ(item.pieceKind(), kPieceMetafile);
    ASSERT_GT(item.prepareStore(nullptr), 0);
    QWelementTable t;
    t.count = 1;
    // The entry and the bytes belong together: loading needs the kind and the signed length from
    // the entry to read the bytes written at 640.
    t.entries[0] = item.preparedEntry();
    EXPECT_GT(t.entries[0].length, 0) << "metafiles are stored compressed";
    std::string stored = item.preparedBytes();
    ASSERT_EQ(b.dataFile().write(640, int32_t(stored.size()), stored.data()), kBlockOk);
    QWqItem back(nullptr, 1, 0, &b, 1);
    ASSERT_TRUE(loadPiece(back, t, 640));
    EXPECT_EQ(back.metafile().mappingMode, qwdraw::kMapAnisotropic);
    EXPECT_EQ(back.metafile().xExtent, 2540);
    EXPECT_EQ(back.metafile().bits, qwdraw::metafileBytes(picture.metafile));
    std::unique_ptr<QWbitMap> rendered = back.renderBitMap();
    ASSERT_NE(rendered, nullptr);
    EXPECT_EQ(rendered->width(), 96);
    EXPECT_EQ(rendered->depth(), 1) << "two colours: one bit";
    EXPECT_EQ(pixel(*rendered, 33, 19), 0u);

    // With the bank's option, a pasted metafile becomes a bitmap.
    QWeditLayout(b, [&](QWlayoutRecord& l) { l.storeAsDIB = 1; });
    clip.putMetafile(picture);
    ASSERT_TRUE(clip.fetch(QWclipboard::kPicture, 0));
    QWqItem asBitmap(&b.dataFile(), 1, 0, &b, 1);
    asBitmap.setElementBox(0, 0, 600);
    // The height is the same 48 as before, but now the drawing is rendered while it is pasted, and
    // its two colours bring the bitmap down to one bit.
    EXPECT_EQ(asBitmap.setPicture(nullptr, QWqItem::PictureKind::Picture, clip), 48);
    EXPECT_EQ(asBitmap.pieceKind(), kPieceGraphic);
    ASSERT_NE(asBitmap.bitmap(), nullptr);
    EXPECT_EQ(asBitmap.bitmap()->depth(), 1);
    EXPECT_EQ(pixel(*asBitmap.bitmap(), 33, 19), 0u);
}

// A picture whose extents give no size (a height of 0 or below, as pasted
// from another program) is pasted without a size: never a negative height.
TEST_F(MetafilePictureTest, ExtentsOfZeroOrBelowGiveNoSize) {
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{2540, -1270}, {2540, 0}, {-2540, 1270}}) {
        qwdraw::MetafilePicture p = barPicture();
        p.xExt = x;
        p.yExt = y;
        QWclipboard clip;
        clip.putMetafile(p);
        // Deleted before the fetch, so the fetch can rest only on what the clipboard took over in
        // putMetafile.
        qwdraw::deleteObject(p.metafile);
        ASSERT_TRUE(clip.fetch(QWclipboard::kPicture, 0));
        QWqItem item(nullptr, 0, 0, nullptr, kElementStem);
        item.setElementBox(0, 0, 600);
        EXPECT_EQ(item.setPicture(nullptr, QWqItem::PictureKind::Picture, clip), 0) << x << " x " << y;
        // Starting from -1 shows that getDisplaySize really writes the zeros. One bad extent is
        // enough to clear both sizes: 2540 x 0 does not keep its width of 96.
        int32_t width = -1, height = -1;
        item.getDisplaySize(&width, &height);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }
}

}  // namespace
