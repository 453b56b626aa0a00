// qwtool doc edit: objects and pictures inserted at the caret, copied,
// pasted and written with the document.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/draw/QWdrawMetafile.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/display/vlEmbed.h"
#include "tests/support/QWtestSupport.h"
#include "vlEditToolFixture.h"

namespace {

// Reads objects back from the written document by text offset. An object stands as a pair of
// characters, shown as [], so the offsets below grow by two with an object.
class EditObjectsToolTest : public EditToolFixture {
protected:
    // Hands back a copy of the object's record, or an all-zero record where no object stands, so a
    // missing object fails the size checks instead of being read through null.
    vlEmbedRef objectRecordAt(vlDocRef ref, int32_t offset) {
        vlEmbedRef rec{};
        if (vlMemRef obj = objectAt(ref, offset)) vlGetMemoryRecord(obj, 0, &rec);
        return rec;
    }
};

TEST_F(EditObjectsToolTest, ObjectsAndPicturesAreInsertedCopiedPastedAndStored) {
    qwtest::writeFile(dir.file("pic.bmp"), bmpFile(12, 8, 0, 0, 255));
    qwtest::writeFile(dir.file("pic.wmf"), wmfFile());
    // Three objects inserted from offset 1 of "ab" take offsets 1, 3 and 5 and push b to 7, which
    // makes 8 the text's end. Selecting 3 to 5 takes exactly the bitmap's pair, and the paste puts
    // it behind b.
    auto r = edit("ab", "select 1 1\nobject 0 40 30\npicture " + dir.file("pic.bmp") + "\npicture " +
                            dir.file("pic.wmf") + "\nshow\nselect 3 5\ncopy\nselect 8 8\npaste\nshow\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("text \"a[][][]b\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("text \"a[][][]b[]\""), std::string::npos) << r.out;
    vlDocRef doc = output();
    EXPECT_EQ(textOf(doc), "a[][][]b[]");
    struct Want {
        int32_t offset;
        uint32_t type;
        int32_t width, height;
    } wants[] = {{1, 0, 40, 30}, {3, 5, 12, 8}, {5, 9, 30, 20}, {8, 5, 12, 8}};
    for (const Want& w : wants) {
        vlEmbedRef o = objectRecordAt(doc, w.offset);
        EXPECT_EQ(o.kind & vlEmbedTypeMask, w.type) << w.offset;
        EXPECT_EQ(o.width, w.width) << w.offset;
        EXPECT_EQ(o.height, w.height) << w.offset;
        // The object of type 0 is made from a size alone; the pictures must also come back with
        // their data.
        if (w.type != 0) {
            EXPECT_NE(o.data, nullptr) << w.offset;
        }
    }
    auto png = qwtest::runQwtool({"doc", "render", dir.file("out"), dir.file("out.png")});
    EXPECT_EQ(png.exitCode, 0) << png.err;
}

TEST_F(EditObjectsToolTest, AWidePictureIsShrunkToTheColumn) {
    qwtest::writeFile(dir.file("wide.bmp"), bmpFile(4000, 10, 0, 0, 0));
    auto r = edit("ab", "select 1 1\npicture " + dir.file("wide.bmp") + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    vlDocRef doc = output();
    vlEmbedRef o = objectRecordAt(doc, 1);
    EXPECT_LT(o.width, 4000);
    EXPECT_GT(o.width, 0);
}

TEST_F(EditObjectsToolTest, DamagedPicturesAndBadArgumentsExitOne) {
    // The length is given because the bytes hold zeros, at which a plain C string would end.
    qwtest::writeFile(dir.file("bad.wmf"), std::string("\x01\x00\x09\x00\x00\x03\xFF\xFF\x00\x00", 10));
    auto r = edit("ab", "picture " + dir.file("bad.wmf") + "\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("damaged metafile"), std::string::npos) << r.err;
    // edit() removes an earlier output first, so a file found here would come from this run.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
    qwtest::writeFile(dir.file("bad.bmp"), "BM not really");
    r = edit("ab", "picture " + dir.file("bad.bmp") + "\n");
    EXPECT_EQ(r.exitCode, 1);
    r = edit("ab", "object 0 0 10\n");
    EXPECT_EQ(r.exitCode, 1);
    // The height is left out.
    r = edit("ab", "object 0 10\n");
    EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
