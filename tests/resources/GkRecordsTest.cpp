/*
 * Checks the stored form of resource objects: the bytes a record is made of, whether it reads back
 * as the same object, and how the readers treat odd indexes, menu texts and bitmap data. A typical
 * record test builds an object, writes it with rsctest::store to the fixture's path, compares the
 * returned bytes or loads the file again, and inspects what comes back. The BmpImages tests work
 * on byte strings in memory and need no fixture. The closing tests drive GkRscArchiver directly,
 * writing a file, closing it and opening it again in another mode.
 */
#include <gtest/gtest.h>

#include <set>

#include "resources/QWrscText.h"
#include "tests/resources/RscSamples.h"
#include "tests/resources/RscTestSupport.h"
#include "tests/support/QWtestSupport.h"

// Takes the length from the array, so zero bytes inside the literal survive; building a
// std::string from a plain char pointer would stop at the first one. The minus one drops only the
// terminator the compiler adds, and a final \0 that is written out stays. Works on literals only,
// since sizeof a pointer is not a text length.
#define BYTES(lit) std::string(lit, sizeof(lit) - 1)

namespace {

// GoogleTest builds a new fixture for each test, so a test starts with its own directory object
// and an empty message list.
class RecordsTest : public ::testing::Test {
protected:
    qwtest::TempDir dir;
    // Must stay below dir: members are initialised in declaration order, and this initialiser
    // already calls dir.
    std::string path = dir.file("r.vrf");
    qwtest::MessageRecorder messages;
};

// The stream of a GkWindow level as it stands after the class tags.
const std::string kPlainWindowLevels = BYTES(
    "703488\n703488\n"                                        // GkDisplay and GkWindow versions
    "AcGkString\no1\nw\0"                                     // name
    "AcGkFrame\no2\n10\n20\n30\n40\n0\n"                      // frame
    "1\n1\n0\n"                                               // style, enabled, hidden
    "0\n0\n0\n1\n"                                            // text colour, system colour
    "AcGkBrushInfo\nt703488\n0\n0\n0\n255\n255\n255\n0\n0\n"  // background brush
    "0\n1\n0\n0\n"                                            // kept flag, follows parent, two zeros
    "a");                                                     // no attachments

}  // namespace

// Stores, loads and stores again. The objects are not compared directly; equal text forms and
// equal bytes from the second store stand in for that. The set of covered names is then held
// against the class table, so a newly registered Gk class fails here until rsctest::everyClass()
// has a sample of it.
TEST_F(RecordsTest, EveryClassRoundTripsInTextAndBinaryMode) {
    std::set<std::string> covered;
    for (auto& original : rsctest::everyClass()) {
        covered.insert(original->className());
        for (bool text : {true, false}) {
            SCOPED_TRACE(std::string(original->className()) + (text ? " text" : " binary"));
            std::string first = rsctest::store(path, *original, text);
            std::unique_ptr<GkObject> back = rsctest::load(path);
            ASSERT_TRUE(back);
            // Compares addresses, which demands the very same class record; an object read back as
            // one of its base classes would fail.
            EXPECT_EQ(&back->classRecord(), &original->classRecord());
            EXPECT_EQ(QWrscToText("r", *back), QWrscToText("r", *original));
            EXPECT_EQ(rsctest::store(path, *back, text), first);
        }
    }
    // A record that loads but makes the reader report something is a failure too.
    EXPECT_TRUE(messages.messages().empty());
    // Every archivable class of the library has a sample.
    const GkClassTable& t = GkClassTable::instance();
    for (int i = 0; i < t.count(); ++i) {
        std::string name = t.at(i)->name();
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        // Classes without the Gk prefix, such as a test's own TestClient, need no sample.
        if (name.rfind("Gk", 0) == 0) {
            EXPECT_TRUE(covered.count(name)) << name;
        }
    }
}

// Runs object to text to object to text, and demands the same text at both ends. A field that the
// parser drops or the writer changes shows up as a difference, provided its sample value is
// written out at all.
TEST_F(RecordsTest, EveryClassRoundTripsThroughTheTextForm) {
    for (auto& original : rsctest::everyClass()) {
        SCOPED_TRACE(original->className());
        std::string text = QWrscToText("name", *original);
        std::vector<QWrscResource> parsed;
        std::string error;
        ASSERT_TRUE(QWrscParse(text, parsed, &error)) << error << "\n" << text;
        ASSERT_EQ(parsed.size(), 1u);
        EXPECT_EQ(parsed[0].name, "name");
        EXPECT_EQ(QWrscToText("name", *parsed[0].object), text);
    }
}

TEST_F(RecordsTest, WindowRecordIsStoredFieldByField) {
    GkWindow w;
    w.setName("w");
    w.frame().set(10, 20, 30, 40);
    w.setStyle(GkWindow::kBorder);
    // The class name is followed by the letter o with no line break, so the first version number
    // shares its line: "o703488".
    EXPECT_EQ(rsctest::store(path, w), "AcGkWindow\no" + kPlainWindowLevels + "0\n0\n");

    GkPushButton b;
    b.setName("w");
    b.frame().set(10, 20, 30, 40);
    b.setStyle(GkWindow::kBorder);
    b.setText("OK");
    b.setDefault(true);
    b.clickCallback() = rsctest::named("GkDialog", "okPressed");
    // Base class levels come first, each opened by its version number: the window levels, then
    // GkControl, GkButton and GkPushButton. The two zeros for the children follow the last level,
    // so a field added to a derived class belongs before them. Strings carry their length ahead of
    // the bytes: 2 for OK, 8 for GkDialog, 9 for okPressed. In "\0009" the escape takes three
    // octal digits, which leaves the 9 as a character of its own.
    std::string expected = "AcGkPushButton\no" + kPlainWindowLevels +
                           BYTES(
                               "703488\n"                                            // GkControl
                               "AC1\nt2\nOK\0"                                       // text
                               "AcGkFontInfo\nt703488\nAC1\no0\n0\n0\n0\n0\n0\n0\n"  // font
                               "0\n"                                                 // kept int
                               "0"                                                   // no client name
                               "AC1\nt0\n"                                           // empty string
                               "703488\n8\nGkDialog\0009\nokPressed\0"               // GkButton, click callback
                               "0\n"                                                 // button flag
                               "703488\n1\n"                                         // GkPushButton
                               "0\n0\n");                                            // no children
    EXPECT_EQ(rsctest::store(path, b), expected);
}

// A string record is its length, the bytes and a closing zero byte. The length counts only the
// text, here four letters and \x01, which makes 5.
TEST_F(RecordsTest, QuickStartRecordBytes) {
    GkString s(std::string("ZQDB\x01", 5));
    EXPECT_EQ(rsctest::store(path, s), BYTES("AcGkString\no5\nZQDB\x01\0"));
    GkString none;
    EXPECT_EQ(rsctest::store(path, none), "AcGkString\no0\n") << "an empty string is the line 0 alone";
}

// A missing name is the single character 0 where a named window has its "AcGkString" tag. The
// prefix is 27 characters long: 11 for the class line, 8 for "o703488" with its line end, 7 for
// the second version line and 1 for the 0.
TEST_F(RecordsTest, NullNameReadsBackAsNoName) {
    GkWindow w;
    std::string bytes = rsctest::store(path, w);
    EXPECT_EQ(bytes.substr(0, 27), "AcGkWindow\no703488\n703488\n0");
    auto back = rsctest::load(path);
    ASSERT_TRUE(gkCast<GkWindow>(back.get()));
    EXPECT_FALSE(gkCast<GkWindow>(back.get())->hasName());
}

// The count 2 comes first, then (3,4), then (1,2). The reader has to undo this reversal, or a
// shape would change its point order with each save.
TEST_F(RecordsTest, PointsAreStoredLastFirstAndComeBackInOrder) {
    GkPointArray p;
    p.add(GkPoint{1, 2});
    p.add(GkPoint{3, 4});
    EXPECT_EQ(rsctest::store(path, p), "AcGkPointArray\no2\n3\n4\n1\n2\n");
    auto back = rsctest::load(path);
    ASSERT_TRUE(gkCast<GkPointArray>(back.get()));
    EXPECT_EQ(gkCast<GkPointArray>(back.get())->points(), (std::vector<GkPoint>{{1, 2}, {3, 4}}));
}

// Indexes are written against the stored children, not those in memory. Here c is child 2 of the
// dialog but becomes child 1 once the unarchivable text box is left out, so focus, default button,
// attachments and tab order must all be renumbered on the way out.
TEST_F(RecordsTest, ChildrenBlockFocusOrderAndAttachments) {
    GkDialog d;
    GkWindow* a = d.addChild(std::make_unique<GkPushButton>());
    GkWindow* hidden = d.addChild(std::make_unique<GkTextBox>());
    GkWindow* c = d.addChild(std::make_unique<GkEditLine>());
    a->setName("a");
    c->setName("c");
    hidden->setArchivable(false);
    c->setAttachment(GkWindow::kTop, GkAttachment::kNextToSibling, 5, a);
    c->setAttachment(GkWindow::kLeft, GkAttachment::kAlignSibling, 0, hidden);
    d.setFocusChild(c);
    d.setDefaultButton(static_cast<GkPushButton*>(a));
    // Means c, hidden, a. With the middle one not stored, the order that comes back is c, a.
    d.setTabOrder({2, 1, 0});
    rsctest::store(path, d);

    auto back = rsctest::load(path);
    auto* dd = gkCast<GkDialog>(back.get());
    ASSERT_TRUE(dd);
    ASSERT_EQ(dd->children().size(), 2u) << "only archivable children are stored";
    GkWindow* a2 = dd->children()[0].get();
    GkWindow* c2 = dd->children()[1].get();
    EXPECT_EQ(dd->focusChild(), c2);
    EXPECT_EQ(dd->defaultButton(), a2);
    EXPECT_EQ(c2->attachment(GkWindow::kTop).sibling, a2);
    EXPECT_EQ(c2->attachment(GkWindow::kTop).offset, 5);
    EXPECT_EQ(c2->attachment(GkWindow::kLeft).kind, GkAttachment::kAlignSibling);
    EXPECT_EQ(c2->attachment(GkWindow::kLeft).siblingIndex, 0) << "a sibling that is not stored is written as 0";
    EXPECT_EQ(c2->attachment(GkWindow::kLeft).sibling, nullptr);
    EXPECT_EQ(dd->creationOrder(), (std::vector<GkWindow*>{c2, a2}));
}

// Stored indexes come from outside the program, so a bad one must select nothing rather than reach
// past the children. The default button counts from 1, with 0 for none, while group members count
// from 0: in "g" the member 1 is the second radio button, and 8 and -2 are dropped.
TEST_F(RecordsTest, IndexFieldsOutOfRangeAreIgnored) {
    std::vector<QWrscResource> r;
    std::string error;
    ASSERT_TRUE(QWrscParse(R"(
        resource "d0" GkDialog { defaultButton = 0 children = [ GkPushButton { } ] }
        resource "d9" GkDialog { defaultButton = 9 focus = 7 tabOrder = [ 5 -1 ] children = [ GkPushButton { } ] }
        resource "dt" GkDialog { defaultButton = 1 children = [ GkTextBox { } ] }
        resource "g" GkGroup { members = [ 1 8 -2 ] current = 0 children = [ GkRadioButton { } GkRadioButton { } ] }
        resource "w" GkWindow { children = [ GkWindow { attachTop = 2 0 44 } ] }
    )",
                           r, &error))
        << error;
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(gkCast<GkDialog>(r[0].object.get())->defaultButton(), nullptr);
    auto* d9 = gkCast<GkDialog>(r[1].object.get());
    EXPECT_EQ(d9->defaultButton(), nullptr) << "an index beyond the children selects none";
    EXPECT_EQ(d9->focusChild(), nullptr);
    // Both entries, 5 and -1, are skipped, yet the only child is still in the creation order: a
    // child that the stored order does not mention is not lost.
    EXPECT_EQ(d9->creationOrder().size(), 1u) << "order entries out of range are skipped";
    EXPECT_EQ(gkCast<GkDialog>(r[2].object.get())->defaultButton(), nullptr) << "a text box is no default button";
    auto* g = gkCast<GkGroup>(r[3].object.get());
    ASSERT_EQ(g->members().size(), 1u);
    EXPECT_EQ(g->members()[0], g->children()[1].get());
    auto* w = gkCast<GkWindow>(r[4].object.get());
    EXPECT_EQ(w->children()[0]->attachment(GkWindow::kTop).sibling, nullptr);
}

// Reading normally turns the stored text into the shown text and works out an accelerator from the
// part behind the tab. A second load with the flag true skips this and gives the stored text,
// which an editing tool needs to write the record back unchanged.
TEST_F(RecordsTest, MenuEntriesAreMadeReadyWhenRead) {
    struct Case {
        const char* stored;
        // 0 stands for no accelerator, and only then is one derived from the text. The Save case
        // stores 0x41 beside "Ctrl+S" and keeps 0x41.
        uint16_t accel;
        const char* text;
        uint16_t expectAccel;
    };
    // Function keys come out as Windows virtual key codes, F1 as 112 and F5 as 116, so the number
    // is added to 111. A marker without text in front of it, as in "|kept", or without a usable
    // part behind it, as in "a/" and "Go\tFx", leaves the text alone and gives no accelerator.
    const Case cases[] = {
        {"&Open...\tCtrl+O", 0, "&Open...\tCtrl+O", GkMenuItem::kCtrl + 'O'},
        {"Print\tF5", 0, "Print\tF5", 116},
        {"Help\tF1", 0, "Help\tF1", 112},
        {"Save\tCtrl+S", 0x41, "Save\tCtrl+S", 0x41},  // a stored accelerator stays
        {"Name|comment", 0, "Name", 0},
        {"|kept", 0, "|kept", 0},
        {"Save/S", 0, "Save", 0},
        {"a/", 0, "a/", 0},
        {"\tCtrl+X", 0, "\tCtrl+X", 0},  // a tab at position 0 gives nothing
        {"Go\tFx", 0, "Go\tFx", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        GkMenuItem item;
        item.setText(c.stored);
        item.setAccelerator(c.accel);
        rsctest::store(path, item);
        auto back = rsctest::load(path);
        auto* i = gkCast<GkMenuItem>(back.get());
        ASSERT_TRUE(i);
        EXPECT_EQ(i->text(), c.text);
        EXPECT_EQ(i->accelerator(), c.expectAccel);
        auto stored = rsctest::load(path, true);
        EXPECT_EQ(gkCast<GkMenuItem>(stored.get())->text(), c.stored) << "tools read the stored form";
    }
}

TEST_F(RecordsTest, BitmapImageIsWrittenRawInTextMode) {
    GkBitMap b;
    b.setImage(rsctest::smallDib());
    std::string bytes = rsctest::store(path, b);
    std::string file = b.image().bmpFile();
    // 14 bytes of file header, 40 of info header and 24 of pixels. Three pixels of 3 bytes make 9,
    // padded to 12 for a row, and there are two rows.
    ASSERT_EQ(file.size(), 14u + 40 + 24);
    // Only the fields ahead of the image are text lines. The BMP file follows byte for byte, so
    // the record as a whole cannot be treated as text.
    EXPECT_EQ(bytes, BYTES("AcGkBitMap\no703488\n703489\n0\n0\n1\n1\nAcGkString\no0\n1\n") + file);
}

// Checks the sizes a normal image reports, then reads an old-style file with the 12-byte core
// header and expects it in the same in-memory form as a file with the 40-byte info header.
TEST(BmpImages, UsualRulesForBmpFiles) {
    GkDib base = rsctest::smallDib();
    ASSERT_FALSE(base.empty());
    EXPECT_EQ(base.width(), 3);
    EXPECT_EQ(base.height(), 2);
    EXPECT_EQ(base.imageSize(), 24u);

    // A core header with a two-entry palette of triples, a gap before the bits
    // and no image size.
    std::string core = "BM";
    // BMP numbers are stored lowest byte first. The shifts give that order on any machine: 35
    // becomes the bytes 35, 0, 0, 0.
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // The last number is the offset of the pixel bits: file header 14, core header 12, two colours
    // of 3 bytes and 3 bytes of gap, together 35. A reader that took the bits right after the
    // palette would start with "gap".
    core += le32(0) + le32(0) + le32(14 + 12 + 6 + 3);
    core += le32(12) + le16(8) + le16(2) + le16(1) + le16(1);
    core += std::string("\x01\x02\x03\x04\x05\x06", 6) + "gap" + std::string(8, '\x55');
    GkDib d;
    std::string why;
    ASSERT_TRUE(GkDib::fromBmpFile(core, d, &why)) << why;
    EXPECT_EQ(d.header.size(), 40u);
    EXPECT_EQ(d.width(), 8);
    EXPECT_EQ(d.bitCount(), 1);
    EXPECT_EQ(d.imageSize(), 8u) << "two rows of 8 one-bit pixels, padded to 4 bytes each";
    // Each palette triple is widened to four bytes with a zero at the end, as the 40-byte header
    // requires.
    EXPECT_EQ(d.colours, std::string("\x01\x02\x03\0\x04\x05\x06\0", 8));
    EXPECT_EQ(d.bits, std::string(8, '\x55'));
}

// Each patched case changes one place in an otherwise good file, so the refusal can only come from
// that place. The info header starts at 14, which puts the width at 18, the height at 22, the bit
// depth at 28, the compression at 30, the image size at 34 and the colour count at 46.
TEST(BmpImages, DamagedImagesAreRefused) {
    std::string good = rsctest::smallDib().bmpFile();
    auto patched = [&](size_t at, std::string bytes) {
        std::string s = good;
        // Overwrites as many bytes as it puts in, so the length of the file and the later offsets
        // do not move.
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"not BM", patched(0, "XX")},
        {"header size", patched(14, std::string("\x07\0\0\0", 4))},
        {"zero width", patched(18, std::string(4, '\0'))},
        {"huge height", patched(22, std::string("\xff\xff\xff\x7f", 4))},
        {"bit depth 3", patched(28, std::string("\x03\0", 2))},
        {"RLE8 on 24 bits", patched(30, std::string("\x01\0\0\0", 4))},
        {"image size beyond the data", patched(34, std::string("\0\0\0\x40", 4))},
        {"image size below the rows", patched(34, std::string("\x05\0\0\0", 4))},
        {"colour count beyond the data", patched(46, std::string("\0\0\0\x10", 4))},
        {"truncated bits", good.substr(0, good.size() - 1)},
        {"truncated header", good.substr(0, 20)},
    };
    for (auto& [what, bytes] : cases) {
        GkDib d;
        EXPECT_FALSE(GkDib::fromBmpFile(bytes, d)) << what;
    }
}

TEST(BmpImages, RunLengthImagesMustEndAndCoverAFairShareOfTheirPixels) {
    // An 8-bit run-length coded BMP of the size with two colours and the bits.
    auto rleFile = [](uint32_t width, uint32_t height, const std::string& bits) {
        auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
        auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
        // The 8 bytes are the two palette entries of 4 bytes. The header has to name the colour
        // count 2, since 0 would mean the full 256 entries for an 8-bit image.
        const uint32_t offBits = 14 + 40 + 8;
        std::string f = "BM" + le32(offBits + uint32_t(bits.size())) + le32(0) + le32(offBits);
        f += le32(40) + le32(width) + le32(height) + le16(1) + le16(8) + le32(1) + le32(uint32_t(bits.size()));
        f += le32(0) + le32(0) + le32(2) + le32(0);
        f += std::string("\0\0\0\0\xff\xff\xff\0", 8);
        return f + bits;
    };
    // The pair 04 01 draws four pixels of colour 1, 00 00 ends the row, and 00 01 ends the image.
    // Cutting after 6 bytes removes just the end code.
    std::string ended = std::string("\x04\x01\0\0\x04\x01", 6) + std::string("\0\x01", 2);
    GkDib d;
    std::string why;
    EXPECT_TRUE(GkDib::fromBmpFile(rleFile(4, 2, ended), d, &why)) << why;
    EXPECT_FALSE(GkDib::fromBmpFile(rleFile(4, 2, ended.substr(0, 6)), d, &why));
    EXPECT_EQ(why, "compressed image without an end code");
    // 126 zero bytes are 63 end-of-row codes that draw nothing. The end code behind them gets the
    // data past the first check, so the refusal must come from the comparison with the claimed
    // size.
    std::string tiny(126, '\0');
    tiny += std::string("\0\x01", 2);
    EXPECT_FALSE(GkDib::fromBmpFile(rleFile(12548, 2052, tiny), d, &why)) << "134 bytes of bits, 25 million pixels";
    EXPECT_EQ(why, "compressed image too small for its size");
}

// fromBmpFileLeavingRows fills header and colours but hands the pixel rows back as a view into the
// caller's file bytes. The view holds no copy, so the file string must outlive it and stay
// unchanged.
TEST(BmpImages, RowsLeftInTheFileAreTheRowsReadOtherwise) {
    std::string file = rsctest::smallDib().bmpFile();
    GkDib whole, parts;
    std::string_view rows;
    ASSERT_TRUE(GkDib::fromBmpFile(file, whole));
    ASSERT_TRUE(GkDib::fromBmpFileLeavingRows(file, parts, rows));
    EXPECT_EQ(parts.header, whole.header);
    EXPECT_EQ(parts.colours, whole.colours);
    EXPECT_TRUE(parts.bits.empty());
    EXPECT_EQ(rows, whole.bits);
    EXPECT_EQ(rows.data(), file.data() + file.size() - rows.size()) << "a view of the file's own bytes";

    // The same checks refuse the same files, for the same reasons.
    std::string rle = "BM";
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    rle += le32(0) + le32(0) + le32(14 + 40 + 8);
    rle += le32(40) + le32(4) + le32(2) + std::string("\x01\0\x08\0", 4) + le32(1) + le32(6);
    rle += le32(0) + le32(0) + le32(2) + le32(0) + std::string(8, '\0') + std::string("\x04\x01\0\0\x04\x01", 6);
    for (const std::string& bad : {file.substr(0, file.size() - 1), file.substr(0, 20), rle}) {
        std::string why, whyLeaving;
        EXPECT_FALSE(GkDib::fromBmpFile(bad, whole, &why));
        EXPECT_FALSE(GkDib::fromBmpFileLeavingRows(bad, parts, rows, &whyLeaving));
        EXPECT_EQ(whyLeaving, why);
    }
}

// A bitmap button stores the name of its bitmap and not the image. Reading the dialog therefore
// leaves face() null, and loadChildResources fetches the bitmap by that name, which needs the
// archive still open for reading.
TEST_F(RecordsTest, BitmapButtonsLoadTheirFaces) {
    GkRscArchiver ar;
    ASSERT_TRUE(ar.open(GkArchiver::kCreate, path));
    GkDialog d;
    auto* b = static_cast<GkBitMapButton*>(d.addChild(std::make_unique<GkBitMapButton>()));
    b->setFaceName("face");
    b->setFaces(3, 4);
    GkBitMap face;
    face.setImage(rsctest::smallDib());
    ASSERT_TRUE(ar.putResource("dlg", &d));
    ASSERT_TRUE(ar.putResource("face", &face));
    ar.close();

    ASSERT_TRUE(ar.open(GkArchiver::kRead, path));
    GkDialog target;
    ASSERT_TRUE(ar.readResource("dlg", target, &GkDialog::staticClass()));
    auto* b2 = gkCast<GkBitMapButton>(target.children().at(0).get());
    ASSERT_TRUE(b2);
    EXPECT_EQ(b2->face(), nullptr);
    target.loadChildResources(ar);
    ASSERT_NE(b2->face(), nullptr);
    EXPECT_EQ(b2->face()->image(), face.image());
    EXPECT_EQ(b2->faceRows(), 3);
}

// A resource is identified by name and class together, so a string and a menu can share the name
// "same". Without a class the lookup gives the string, which was stored first; with a class that
// does not match, it gives null.
TEST_F(RecordsTest, ResourcesAreFoundByNameAndClass) {
    GkRscArchiver ar;
    ASSERT_TRUE(ar.open(GkArchiver::kCreate, path));
    GkString s("text");
    GkMenu m;
    ASSERT_TRUE(ar.putResource("same", &s));
    ASSERT_TRUE(ar.putResource("same", &m));
    // An empty name or a null object is turned down by the return value, and the archive stays
    // usable.
    ASSERT_FALSE(ar.putResource("", &s));
    ASSERT_FALSE(ar.putResource("x", nullptr));
    ar.close();
    ASSERT_TRUE(ar.open(GkArchiver::kRead, path));
    std::unique_ptr<GkObject> any = ar.getResource("same");
    std::unique_ptr<GkObject> menu = ar.getResource("same", &GkMenu::staticClass());
    EXPECT_TRUE(gkCast<GkString>(any.get()));
    EXPECT_TRUE(gkCast<GkMenu>(menu.get()));
    EXPECT_EQ(ar.getResource("missing"), nullptr);
    EXPECT_EQ(ar.getResource("same", &GkDialog::staticClass()), nullptr);
    ar.close();
    EXPECT_EQ(rsctest::resourceBytes(path, "missing"), "<missing>") << "reading never creates a resource";
    EXPECT_FALSE(ar.open(GkArchiver::kTemporary, path));
    EXPECT_FALSE(ar.open(5, path));
}

// Putting a resource whose name and class are already in the file replaces it. After two rounds
// the directory holds the menu and one string, not two, and the string has the value of the second
// round.
TEST_F(RecordsTest, QuickStartRecordIsCreatedThenReplaced) {
    GkRscArchiver ar;
    ASSERT_TRUE(ar.open(GkArchiver::kCreate, path));
    GkMenu m;
    ASSERT_TRUE(ar.putResource("MainMenu", &m));
    ar.close();
    for (char c : {'\x01', '\x02'}) {
        ASSERT_TRUE(ar.open(GkArchiver::kReadWrite, path));
        GkString s(std::string("ZQDB") + c);
        ASSERT_TRUE(ar.putResource("QWassistantVRFinfo", &s));
        ASSERT_TRUE(ar.close());
    }
    GkBlockFile f(path);
    ASSERT_TRUE(f.open(GkBlockFile::kRead));
    ASSERT_EQ(f.directory().size(), 2u);
    EXPECT_EQ(f.directory()[1].className, "GkString");
    f.close();
    ASSERT_TRUE(ar.open(GkArchiver::kRead, path));
    std::unique_ptr<GkObject> byName = ar.getResource("QWassistantVRFinfo", &GkString::staticClass());
    ASSERT_TRUE(gkCast<GkString>(byName.get()));
    EXPECT_EQ(gkCast<GkString>(byName.get())->text(), std::string("ZQDB\x02"));
}
