// Metafile pictures through the port and the clipboard.
#include <gtest/gtest.h>

#include "platform/draw/QWdrawMetafile.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkClipboard.h"
#include "platform/gui/GkPort.h"
#include "resources/GkBitMap.h"

namespace {

// A metafile of a black square filling its 100 x 100 window.
qwdraw::MetafileHandle square() {
    // The window maps anisotropically, so each axis scales on its own and playback can squeeze the
    // square into a rectangle that is not square, as the 10 x 8 one below. The handle returned
    // belongs to the caller, who has to delete it.
    auto rec = qwdraw::createMetafileContext();
    rec->setMapMode(qwdraw::kMapAnisotropic);
    rec->setWindowOrg(0, 0);
    rec->setWindowExt(100, 100);
    rec->fillRect(qwdraw::Rect{0, 0, 100, 100}, qwdraw::stockBrush(qwdraw::StockBrush::Black));
    return qwdraw::closeMetafile(std::move(rec));
}

TEST(Metafile, PortPlaysAPictureIntoItsRectangle) {
    GkBitMap b;
    ASSERT_TRUE(gk::createBitmap(b, 20, 20, GkBitDepth::Screen));
    qwdraw::MetafilePicture picture{qwdraw::kMapAnisotropic, 0, 0, square()};
    {
        // The port has a block of its own so that it is gone before the pixels of the bitmap are
        // read back.
        GkPort port;
        ASSERT_TRUE(port.openOn(b));
        port.fill(GkRectangle::fromSize(0, 0, 20, 20), GkBrush{0xFFFFFF, false});
        EXPECT_TRUE(port.playMetafile(picture, GkRectangle::fromSize(5, 4, 10, 8)));
    }
    uint32_t row[20];
    // Row 4 is the picture's top row. Its columns run from 5 to 5 + 10 - 1 = 14, so 4 and 15 keep
    // the white fill.
    ASSERT_TRUE(gk::getPixelRow(b, 0, 4, 20, row));
    EXPECT_EQ(row[4], 0xFFFFFFu);
    EXPECT_EQ(row[5], 0u);
    EXPECT_EQ(row[14], 0u);
    EXPECT_EQ(row[15], 0xFFFFFFu);
    // The picture covers rows 4 to 11; row 4 + 8 = 12 is the first one below it.
    ASSERT_TRUE(gk::getPixelRow(b, 0, 12, 20, row));
    EXPECT_EQ(row[5], 0xFFFFFFu) << "the rectangle's bottom edge is exclusive";
    GkPort closed;
    EXPECT_FALSE(closed.playMetafile(picture, GkRectangle::fromSize(0, 0, 4, 4)));
    qwdraw::deleteObject(picture.metafile);
}

TEST(Metafile, ClipboardCarriesAPictureAndOffersAPlaceableFile) {
    qwdraw::MetafilePicture picture{qwdraw::kMapAnisotropic, 2540, 1270, square()};
    GkClipboard::put({{GkClipboard::kMetafilePicture, qwdraw::metafilePictureBytes(picture)}});
    EXPECT_TRUE(GkClipboard::isAvailable(GkClipboard::kMetafilePicture));
    auto back = GkClipboard::getMetafile();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->xExt, 2540);
    EXPECT_EQ(back->yExt, 1270);
    // The picture read back has a metafile handle that is deleted separately, so the two are
    // compared by their bytes.
    EXPECT_EQ(qwdraw::metafileBytes(back->metafile), qwdraw::metafileBytes(picture.metafile));
    qwdraw::deleteObject(back->metafile);
    GkClipboard::put({{GkClipboard::kMetafilePicture, "damaged"}});
    EXPECT_FALSE(GkClipboard::getMetafile().has_value());
    GkClipboard::clear();
    EXPECT_FALSE(GkClipboard::getMetafile().has_value());
    qwdraw::deleteObject(picture.metafile);
}

}  // namespace
