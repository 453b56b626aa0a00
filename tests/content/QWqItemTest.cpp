/*
 * Exercises the content of a question's element through its life: created or loaded, scaled and
 * aligned, prepared for storing, and stored again. The fixture collects prepared pieces in a table
 * and a list of bytes, stores them as question 1 and reads them back. In an entry the sign of the
 * length carries the form, positive for LZW data and negative for raw bytes, and many checks turn
 * on that sign. prepareStore comes first; preparedEntry and preparedBytes then give its result,
 * and store() writes it to a file. Damaged data splits into two groups: pieces that are refused,
 * and pictures that load as an empty frame with their bytes kept.
 */
#include "content/QWqItem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bank/QWblockFile.h"
#include "content/QWbitMap.h"
#include "content/QWclipboard.h"
#include "content/QWtextFormat.h"
#include "platform/draw/QWdrawMetafile.h"
#include "platform/draw/QWdrawObjects.h"
#include "platform/gui/GkBitmaps.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/display/vlTextInsert.h"
#include "tests/content/QWbmpSamples.h"
#include "tests/content/QWcontentFixture.h"
#include "tests/platform/reference/QWreferenceImage.h"
#include "tests/support/QWbankEdits.h"

namespace {

// A PICT picture: size word, frame (top 10, left 20, bottom 110, right 320)
// and a few opcodes.
const std::string kPict = std::string("\x00\x40\x00\x0A\x00\x14\x00\x6E\x01\x40", 10) + "\x00\x11\x02\xFF\x0C\x00";
// The bits of a metafile of a framed rectangle, as drawing records it.
std::string metafileBits() {
    // Recording the same call gives the same bytes each time, so tests may call this again to get
    // the expected value. The handle is deleted once its bytes are copied out.
    auto rec = qwdraw::createMetafileContext();
    rec->rectangle(0, 0, 40, 20);
    qwdraw::MetafileHandle h = qwdraw::closeMetafile(std::move(rec));
    std::string bits = qwdraw::metafileBytes(h);
    qwdraw::deleteObject(h);
    return bits;
}

// Builds the eight bytes that stand before a metafile's records in a stored piece: mapping mode,
// width and height as 16-bit values with the low byte first, and two bytes left at zero. A width
// of 2540 is 0x09EC and is written as EC 09.
std::string metafileHeader(int16_t mode, int16_t x, int16_t y) {
    std::string h(8, '\0');
    h[0] = static_cast<char>(mode);
    h[1] = static_cast<char>(mode >> 8);
    h[2] = static_cast<char>(x);
    h[3] = static_cast<char>(x >> 8);
    h[4] = static_cast<char>(y);
    h[5] = static_cast<char>(y >> 8);
    return h;
}

// Holds the body under construction: entry i of the table and element i of pieces describe the
// same piece, so both have to be filled together. take() does this for a piece an item prepared,
// entry() for one made by hand.
class ItemTest : public ContentTest {
protected:
    // A table of one piece of the kind and stored length.
    static QWelementTable onePiece(uint8_t kind, int32_t length) {
        QWelementTable t;
        t.count = 1;
        t.entries[0].pieceKind = kind;
        // 1000 is full size, since scales count in thousandths.
        t.entries[0].scaleX = t.entries[0].scaleY = 1000;
        t.entries[0].length = length;
        return t;
    }
    // Puts what the item prepared into slot i of the body being built.
    void take(QWqItem& item, int i) {
        // The table goes along because the question's type and answer decide whether an answer
        // piece can be left out. Both must therefore be set in the table before the answer item is
        // taken.
        ASSERT_GE(item.prepareStore(&table), 0);
        table.entries[i] = item.preparedEntry();
        // The flag for compressed bytes follows from the sign of the length.
        pieces[static_cast<size_t>(i)] = {item.preparedBytes(), item.preparedEntry().length > 0};
    }
    // The length is left alone here. It comes from the piece when the body is stored: 25 raw bytes
    // are later listed as -25.
    void entry(int i, uint8_t kind, uint8_t element, uint8_t elementKind, QWstoredPiece piece) {
        QWelementEntry& e = table.entries[i];
        e.pieceKind = kind;
        e.sequence = element;
        e.elementKind = elementKind;
        e.scaleX = e.scaleY = 1000;
        pieces[static_cast<size_t>(i)] = std::move(piece);
    }

    // Question 1: a multiple-choice question with a piece of every kind.
    void storeEveryKind() {
        QWqBank& b = newBank();
        table = QWelementTable{};
        table.count = 8;
        // Pieces 6 and 7 share element 6, so the explanation consists of two pieces and the eight
        // pieces make seven elements.
        for (int i = 0; i < 8; ++i) table.entries[i].sequence = static_cast<uint8_t>(i < 6 ? i : 6);
        table.itemType = kTypeMultipleChoice;
        table.answer = 2;
        // Sized before the first take() or entry(), which write by index and do not grow the list.
        pieces.assign(8, {});

        QWqItem stem(&b.dataFile(), 0, 0, &b, kElementStem);
        stem.setElementBox(0, 0, 600);
        stem.createEmpty(kPieceRichText, nullptr);
        {
            // The braces end the hold on the document before setTextStyle and take() work on it.
            vlUsing<vlDoc> d(stem.document());
            const std::string text = "The cell wall is rigid.";
            vlInsertData(d.get(), reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), 0);
        }
        // Characters 4 up to 8 are "cell". One bold word is enough to keep the piece as rich text;
        // without it the text would be stored as plain characters, like piece 1.
        vlSelectPair word{4, 8};
        setTextStyle(stem.document(), kTextBold, kTextBold, &word, vlDrawNone);
        take(stem, 0);
        EXPECT_EQ(table.entries[0].pieceKind, kPieceRichText);
        EXPECT_GT(table.entries[0].length, 0);

        QWqItem plain(&b.dataFile(), 1, 0, &b, 1);
        plain.createEmpty(kPieceRichText, nullptr);
        {
            vlUsing<vlDoc> d(plain.document());
            vlInsertData(d.get(), reinterpret_cast<const uint8_t*>("Cellulose"), 9, 0);
        }
        take(plain, 1);
        EXPECT_EQ(table.entries[1].pieceKind, kPiecePlainText) << "no formatting: the characters alone";
        EXPECT_EQ(table.entries[1].length, -9);

        QWclipboard clip;
        QWqItem pict(&b.dataFile(), 2, 0, &b, 2);
        // The element is wider than the picture's 300 pixels, so the scale stays at 1000 as the
        // tool test expects in its lines.
        pict.setElementBox(0, 0, 600);
        pict.setPicture(&kPict, QWqItem::PictureKind::Picture, clip);
        take(pict, 2);

        std::string bmp = qwtest::buildBmp({"8 bits", 8, false, 0, false, 30, 12});
        // The constructor is given the image without the 14 bytes of the BMP file header.
        clip.putBitmap(QWbitMap(std::string_view(bmp).substr(14)));
        ASSERT_TRUE(clip.fetch(QWclipboard::kPicture, kPieceGraphic));
        QWqItem graphic(&b.dataFile(), 3, 0, &b, 3);
        graphic.setElementBox(0, 0, 600);
        EXPECT_EQ(graphic.setPicture(nullptr, QWqItem::PictureKind::Picture, clip), 12);
        take(graphic, 3);
        EXPECT_EQ(table.entries[3].pieceKind, kPieceGraphic);
        EXPECT_GT(table.entries[3].length, 0) << "bitmaps are stored compressed";

        // The header and the metafile's bits are compressed together as one stream. The extents of
        // 2540 x 1270 are the source of the 96 x 48 pixels checked after loading.
        entry(4, kPieceMetafile, 4, 4, {compressed(metafileHeader(8, 2540, 1270) + metafileBits()), true});

        QWqItem answer(&b.dataFile(), 5, 0, &b, kElementAnswer);
        answer.createEmpty(kPieceRichText, nullptr);
        {
            vlUsing<vlDoc> d(answer.document());
            vlInsertData(d.get(), reinterpret_cast<const uint8_t*>("B"), 1, 0);
        }
        take(answer, 5);
        EXPECT_EQ(table.entries[5].length, 0) << "the letter of answer 2 is rebuilt at load";

        entry(6, kPieceQuickTime, 6, kElementExplanation, {"QuickTime movie reference", false});
        // Kind 0 is loaded without being interpreted. The bytes are marked as compressed, so the
        // round trip also shows that both the bytes and the sign of the length are kept.
        entry(7, 0, 6, kElementExplanation, {"\x12\x34\x56\x78\x9A", true});

        // Question 1 gets its index entry and its type first; then the body is stored under that
        // number.
        b.resetQuestionIndex(1);
        QWeditQuestionEntry(b, 1, [&](QWquestionEntry& e) { e.type = kTypeMultipleChoice; });
        ASSERT_TRUE(b.storeBody(QWitemKind::Question, 1, table, pieces, QWnumberUse::New)) << b.status();
    }

    QWelementTable table;
    std::vector<QWstoredPiece> pieces;
};

TEST_F(ItemTest, EveryKindLoadsAndStoresBackByteForByte) {
    storeEveryKind();
    QWstoredBody body;
    ASSERT_TRUE(bank->readQuestionBody(1, body, false));
    ASSERT_TRUE(body.stored);
    const QWelementTable& t = body.table;
    ASSERT_EQ(t.entryCount(), 8);
    ASSERT_EQ(body.pieces.size(), 8u);
    std::vector<std::unique_ptr<QWqItem>> items;
    for (int i = 0; i < t.entryCount(); ++i) {
        SCOPED_TRACE(i);
        const QWbodyPiece& piece = body.pieces[static_cast<size_t>(i)];
        // The sign is only a flag, so the number of stored bytes is the absolute value: -9 stands
        // for nine bytes.
        EXPECT_EQ(piece.stored.size(), static_cast<size_t>(std::abs(t.entries[i].length)));
        // No file is given: the bytes come with the piece, and prepareStore works in memory. Only
        // store() further down needs a file.
        auto item = std::make_unique<QWqItem>(nullptr, t.entries[i].sequence, 0, bank.get(), t.entries[i].elementKind);
        item->setElementBox(0, 0, 600);
        ASSERT_TRUE(item->load(piece, t, i));
        // Piece 5 was stored empty and loads as "B" from answer 2. It can be left out again only
        // if prepareStore sees the table that holds this answer.
        ASSERT_GE(item->prepareStore(&t), 0);
        EXPECT_EQ(item->preparedEntry(), t.entries[i]);
        EXPECT_TRUE(item->preparedBytes() == piece.stored) << "stored back unchanged";
        items.push_back(std::move(item));
    }

    EXPECT_EQ(items[0]->pieceKind(), kPieceRichText);
    EXPECT_EQ(textOf(items[0]->document()), "The cell wall is rigid.");
    EXPECT_EQ(items[1]->pieceKind(), kPieceRichText) << "plain text comes back as rich text";
    EXPECT_EQ(textOf(items[1]->document()), "Cellulose");
    int32_t w = 0, h = 0;
    items[2]->getNativeSize(&w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 100);
    items[3]->getNativeSize(&w, &h);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(items[4]->metafile().mappingMode, 8);
    EXPECT_EQ(items[4]->metafile().bits, metafileBits());
    items[4]->getNativeSize(&w, &h);
    EXPECT_EQ(w, 96) << "2540 HIMETRIC units are an inch";
    EXPECT_EQ(h, 48);
    EXPECT_EQ(textOf(items[5]->document()), "B");
    EXPECT_EQ(items[6]->pieceKind(), kPieceQuickTime);
    EXPECT_EQ(items[7]->pieceKind(), 0);

    // Stored with store(): the entries and bytes at a position of a file.
    QWblockFile out;
    ASSERT_EQ(out.create(dir.file("pieces.bin"), "", ""), kBlockOk);
    QWelementTable written = t;
    // store() moves the position on by the bytes it wrote, so the items must be stored in the
    // order of their entries.
    int32_t position = 0;
    std::string expected;
    for (int i = 0; i < t.entryCount(); ++i) {
        items[static_cast<size_t>(i)]->setFile(&out);
        ASSERT_GE(items[static_cast<size_t>(i)]->prepareStore(&t), 0);
        // Set by hand so that the check after store() shows the flag being cleared.
        items[static_cast<size_t>(i)]->setChanged(true);
        ASSERT_TRUE(items[static_cast<size_t>(i)]->store(position, written, i));
        EXPECT_FALSE(items[static_cast<size_t>(i)]->changed());
        // Collected from the pieces as they were first built, so the file is compared with the
        // start of the whole round trip and not with what was loaded.
        expected += pieces[static_cast<size_t>(i)].bytes;
    }
    ASSERT_EQ(out.close(), kBlockOk);
    // The end position is the sum of the stored lengths; the empty answer piece adds nothing to
    // it.
    EXPECT_EQ(position, static_cast<int32_t>(t.pieceBytes()));
    EXPECT_TRUE(qwtest::readFile(dir.file("pieces.bin")) == expected);
    for (int i = 0; i < t.entryCount(); ++i) EXPECT_EQ(written.entries[i], t.entries[i]) << i;
}

TEST_F(ItemTest, TheToolListsPiecesAndStoresThemBack) {
    storeEveryKind();
    // Closed before the tool opens the same bank from a process of its own.
    bank->close();
    qwtest::ProcessResult r = qwtest::runQwtool({"bank", "pieces", path, "1", "1", "--store-back"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines;
    // Takes only lines that end in a newline, so text after the last one would be missing from the
    // count of eight.
    for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(r.out.substr(at, nl - at));
    ASSERT_EQ(lines.size(), 8u) << r.out;
    // The number after "loaded" is the piece's kind in memory: plain text is stored as kind 4 and
    // loads as kind 1, rich text. For piece 5 the stored length is 0, yet it loads as text because
    // the answer letter is rebuilt.
    EXPECT_EQ(lines[1], "piece 1 kind 4 element 1 alignment 0 offset 0 scale 1000 1000 stored -9 loaded 1 same");
    EXPECT_EQ(lines[5], "piece 5 kind 4 element 5 alignment 0 offset 0 scale 1000 1000 stored 0 loaded 1 same");
    EXPECT_EQ(lines[6].substr(0, 14), "piece 6 kind 6");
    EXPECT_NE(lines[6].find("stored -25 loaded 6 same"), std::string::npos) << lines[6];
    for (const std::string& line : lines) EXPECT_EQ(line.substr(line.size() - 5), " same") << line;

    r = qwtest::runQwtool({"bank", "pieces", path, "1", "1"});
    EXPECT_EQ(r.exitCode, 0);
    // The comparison is made only with --store-back; a plain listing must not claim a result.
    EXPECT_EQ(r.out.find("same"), std::string::npos);
    EXPECT_EQ(qwtest::runQwtool({"bank", "pieces", path, "1", "2"}).exitCode, 1) << "no question 2";
}

// Forms the program reads but never writes: raw rich text, a raw bitmap, a
// raw metafile, a compressed PICT.  They load, and store again in the
// program's own form (compressed, or raw for PICT) with the same content.
TEST_F(ItemTest, OtherStoredFormsLoadAndStoreInTheProgramsForm) {
    QWqBank& b = newBank();
    auto expand = [&](const std::string& lzw) {
        vlMemRef in = bytes(lzw);
        vlMemRef out = vlNewMemory(&vlMainMemGlobals, 1, 0, 512, 0);
        EXPECT_EQ(b.codec().expand(in, out), 0);
        // The content is copied out before both memory blocks are disposed of, so the caller gets
        // an independent string.
        std::string s = contents(out);
        vlDisposeMemory(in);
        vlDisposeMemory(out);
        return s;
    };
    QWqItem rich(&b.dataFile(), 0, 0, &b, kElementStem);
    rich.createEmpty(kPieceRichText, nullptr);
    {
        vlUsing<vlDoc> d(rich.document());
        vlInsertData(d.get(), reinterpret_cast<const uint8_t*>("Mitosis and meiosis"), 19, 0);
    }
    // The italic "Mitosis" gives the text formatting, which keeps it from being stored as plain
    // text.
    vlSelectPair word{0, 7};
    setTextStyle(rich.document(), kTextItalic, kTextItalic, &word, vlDrawNone);
    ASSERT_GT(rich.prepareStore(nullptr), 0);
    // The expanded bytes are the same document in raw form. They serve as the input of the raw
    // rich text case and as the expected content after storing.
    const std::string storedDoc = expand(rich.preparedBytes());
    const std::string bmp = qwtest::buildBmp({"24 bits", 24, false, 0, false, 7, 5});
    const std::string metafile = metafileHeader(8, 1270, 2540) + metafileBits();

    const struct {
        const char* what;
        uint8_t kind;
        std::string stored;
        bool lzw;
        std::string expectedForm;  // what prepareStore gives, expanded when compressed
        bool compressedAgain;
    } cases[] = {
        {"raw rich text", kPieceRichText, storedDoc, false, storedDoc, true},
        {"raw bitmap", kPieceGraphic, bmp, false, bmp, true},
        {"raw metafile", kPieceMetafile, metafile, false, metafile, true},
        {"compressed PICT", kPiecePict, compressed(kPict), true, kPict, false},
    };
    const int32_t start = 6 * 128;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the one before at the same place, the start of a 128-byte block.
        ASSERT_EQ(b.dataFile().write(start, int32_t(c.stored.size()), c.stored.data()), kBlockOk);
        // The sign tells the loader which form it will find: positive for the compressed PICT,
        // negative for the three raw pieces.
        QWelementTable t = onePiece(c.kind, c.lzw ? int32_t(c.stored.size()) : -int32_t(c.stored.size()));
        QWqItem item(nullptr, 0, 0, &b, 1);
        ASSERT_TRUE(loadPiece(item, t, start));
        ASSERT_GT(item.prepareStore(nullptr), 0);
        QWelementEntry e = item.preparedEntry();
        EXPECT_EQ(e.pieceKind, c.kind);
        EXPECT_EQ(e.length > 0, c.compressedAgain);
        // Compressed results are compared after expansion, so the check is about content and not
        // about the exact LZW stream.
        std::string form = c.compressedAgain ? expand(item.preparedBytes()) : item.preparedBytes();
        EXPECT_TRUE(form == c.expectedForm) << "the same content";
    }
}

// Pieces that do not hold what their entry says are refused and never read past.
TEST_F(ItemTest, DamagedPiecesAreRefused) {
    QWqBank& b = newBank();
    std::string lzwPict = compressed(kPict);
    std::string badStream = compressed("some text that compresses");
    // Half of the stream is missing, while the entry gives exactly the bytes that are left. The
    // cut can therefore show only during expansion and not as a wrong length.
    badStream.resize(badStream.size() / 2);
    const struct {
        const char* what;
        uint8_t kind;
        std::string bytes;
        int32_t length;  // 0: from the bytes, raw
    } cases[] = {
        {"PICT without its frame", kPiecePict, kPict.substr(0, 9), 0},
        {"cut LZW stream", kPieceRichText, badStream, int32_t(badStream.size())},
        {"LZW that is no stored document", kPieceRichText, compressed("plain words"), 1},
        {"raw rich text that is no stored document", kPieceRichText, "plain words", 0},
        {"piece beyond the file", kPiecePlainText, "words", -1000000},
        {"most negative length", kPiecePlainText, "words", INT32_MIN},
    };
    const int32_t start = 5 * 128;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(b.dataFile().write(start, int32_t(c.bytes.size()), c.bytes.data()), kBlockOk);
        // 0 stands for raw and 1 for compressed, both with the true size: "plain words" becomes
        // -11. Other values are used as they are, so the entry can claim a million bytes for a
        // five-byte piece.
        QWelementTable t = onePiece(c.kind, c.length == 0   ? -int32_t(c.bytes.size())
                                            : c.length == 1 ? int32_t(c.bytes.size())
                                                            : c.length);
        QWqItem item(nullptr, 0, 0, &b, 1);
        EXPECT_FALSE(loadPiece(item, t, start));
        // A refused piece leaves neither a document nor a bitmap behind in the item.
        EXPECT_EQ(item.document(), nullptr);
        EXPECT_EQ(item.bitmap(), nullptr);
    }
    // Expansion is capped: a stream that would grow past the limit is damaged.
    std::string big = compressed(std::string(200000, 'x'));
    ASSERT_EQ(b.dataFile().write(start, int32_t(big.size()), big.data()), kBlockOk);
    QWelementTable t;
    t.count = 1;
    t.entries[0].pieceKind = kPiecePict;
    t.entries[0].length = int32_t(big.size());
    b.codec().setExpandLimit(100000);
    QWqItem item(nullptr, 0, 0, &b, 1);
    EXPECT_FALSE(loadPiece(item, t, start));
    b.codec().setExpandLimit(QWlzwCodec::kDefaultExpandLimit);
    // The same item is used again: the refusal must not keep it from loading the piece once the
    // limit allows 200000 bytes.
    EXPECT_TRUE(loadPiece(item, t, start));
    EXPECT_EQ(item.pict().size(), 200000u);
}

// Pictures that cannot be drawn load as damaged pictures: an empty frame of
// the size their picture record gives, their stored bytes kept as they are.
TEST_F(ItemTest, PicturesThatCannotBeDrawnKeepTheirBytesAndShowAsAFrame) {
    QWqBank& b = newBank();
    std::string badBmp = qwtest::buildBmp({"4 bits", 4, false, 0, false, 8, 4});
    // Byte 26 is the low byte of the plane count, 12 bytes into the info header behind the 14-byte
    // file header. A BMP has one plane.
    badBmp[26] = 3;  // planes
    // A whole header and records whose sizes fit, the rectangle's cut short.
    std::string badRecord = metafileBits();
    // The metafile header takes 9 words, so the first record starts at byte 18. A record holds its
    // size in words (4 bytes), its function (2 bytes) and its values; the check below makes sure
    // this one is the rectangle.
    const size_t rectangle = 18;
    ASSERT_EQ(uint8_t(badRecord[rectangle + 4]), 0x1B);
    badRecord[rectangle] = 4;  // four words: room for one corner value only
    // The full record has 7 words, or 14 bytes. A size of 4 words covers 8 bytes, so 6 are removed
    // and the next record again starts where the size says.
    badRecord.erase(rectangle + 8, 6);
    std::string noMetafile = metafileHeader(8, 2540, 1270) + "no records at all";
    const struct {
        const char* what;
        uint8_t kind;
        std::string stored;
        int32_t length;  // 0: raw
        // The size of the expected frame. The extents of 2540 x 1270 still give 96 x 48 when only
        // the records are bad; a damaged BMP or a cut header gets 32 x 32.
        int32_t width, height;
    } cases[] = {
        {"damaged BMP", kPieceGraphic, badBmp, 0, 32, 32},
        {"compressed damaged BMP", kPieceGraphic, compressed(badBmp), 1, 32, 32},
        {"metafile shorter than its header", kPieceMetafile, "\x08\x00\x01", 0, 32, 32},
        {"bits that are no metafile", kPieceMetafile, compressed(noMetafile), 1, 96, 48},
        {"a record that does not play", kPieceMetafile, compressed(metafileHeader(8, 2540, 1270) + badRecord), 1, 96, 48},
    };
    const int32_t start = 5 * 128;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(b.dataFile().write(start, int32_t(c.stored.size()), c.stored.data()), kBlockOk);
        const int32_t length = c.length == 0 ? -int32_t(c.stored.size()) : int32_t(c.stored.size());
        QWelementTable t = onePiece(c.kind, length);
        QWqItem item(nullptr, 0, 0, &b, 1);
        item.setElementBox(0, 0, 600);
        // The load succeeds, unlike that of the pieces in the test before, so one bad picture does
        // not cost the question its other content.
        ASSERT_TRUE(loadPiece(item, t, start));
        EXPECT_TRUE(item.pictureDamaged());
        EXPECT_EQ(item.bitmap(), nullptr);
        EXPECT_FALSE(item.metafilePicture().metafile) << "nothing to play";
        EXPECT_EQ(item.renderBitMap(), nullptr);
        EXPECT_EQ(item.layout(0, 0, 600), c.height);
        int32_t w = 0, h = 0;
        item.getDisplaySize(&w, &h);
        EXPECT_EQ(w, c.width);
        ASSERT_GE(item.prepareStore(nullptr), 0);
        // The entry must match too, including the sign of its length: bytes that came compressed
        // are not stored again as raw, nor raw ones compressed.
        EXPECT_EQ(item.preparedEntry(), t.entries[0]) << "stored back as it was";
        EXPECT_TRUE(item.preparedBytes() == c.stored);
        std::string why;
        // QWpictureDrawable looks at the bytes as they are after expansion, so the compressed
        // cases are expanded here first.
        std::string expanded = c.length == 0 ? c.stored : std::string();
        if (c.length != 0) {
            vlMemRef in = bytes(c.stored);
            vlMemRef out = vlNewMemory(&vlMainMemGlobals, 1, 0, 512, 0);
            ASSERT_EQ(b.codec().expand(in, out), 0);
            expanded = contents(out);
            vlDisposeMemory(in);
            vlDisposeMemory(out);
        }
        EXPECT_FALSE(QWpictureDrawable(c.kind, expanded, &why));
        EXPECT_FALSE(why.empty());
    }
    // Sound pictures of both kinds have to pass, or a check that refuses everything would satisfy
    // the loop above.
    EXPECT_TRUE(QWpictureDrawable(kPieceMetafile, metafileHeader(8, 2540, 1270) + metafileBits()));
    EXPECT_TRUE(QWpictureDrawable(kPieceGraphic, qwtest::buildBmp({"4 bits", 4, false, 0, false, 8, 4})));
    EXPECT_TRUE(QWpictureDrawable(kPieceMetafile, ""));
}

// A one-character answer is left out only when loading gives it back.
TEST_F(ItemTest, OneCharacterAnswersSurvive) {
    QWqBank& b = newBank();
    // The letter or number is rebuilt from the answer byte, the question type and the label
    // option. Answer 3 gives "C", or "3" with numbered choices, so only that text may be left out;
    // "D" or "0" would come back changed and must be stored. An essay and an unset answer have no
    // letter to rebuild.
    const struct {
        const char* what;
        bool numbers;
        uint8_t type;
        uint8_t answer;
        std::string typed;
        bool stored;
    } cases[] = {
        {"letter of the answer", false, kTypeMultipleChoice, 3, "C", false},
        {"another letter", false, kTypeMultipleChoice, 3, "D", true},
        {"typed 0 with numbered choices", true, kTypeMultipleChoice, 3, "0", true},
        {"number of the answer", true, kTypeMultipleChoice, 3, "3", false},
        {"true", false, kTypeTrueFalse, 1, std::string(1, char(b.header().layout.trueLetter)), false},
        {"no answer chosen", false, kTypeMultipleChoice, 0xFF, "A", true},
        {"essay", false, 0, 1, "A", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before storing and loading, because both depend on whether the choices carry letters
        // or numbers.
        QWeditLayout(b, [&](QWlayoutRecord& l) { l.mcNumberLabels = c.numbers ? 1 : 0; });
        QWelementTable t;
        t.count = 1;
        t.itemType = c.type;
        t.answer = c.answer;
        t.entries[0].elementKind = kElementAnswer;
        t.entries[0].pieceKind = kPiecePlainText;
        QWqItem item(&b.dataFile(), 0, 0, &b, kElementAnswer);
        item.createEmpty(kPieceRichText, nullptr);
        {
            vlUsing<vlDoc> d(item.document());
            vlInsertData(d.get(), reinterpret_cast<const uint8_t*>(c.typed.data()), 1, 0);
        }
        int32_t n = item.prepareStore(&t);
        // The result is the number of bytes to store: one raw character, or none when the answer
        // can be rebuilt.
        EXPECT_EQ(n, c.stored ? 1 : 0);
        t.entries[0] = item.preparedEntry();
        std::string stored = item.preparedBytes();
        ASSERT_EQ(b.dataFile().write(640, int32_t(stored.size()), stored.data()), kBlockOk);
        // A second item does the loading, so the text can come only from the stored byte or from
        // the table.
        QWqItem back(nullptr, 0, 0, &b, kElementAnswer);
        ASSERT_TRUE(loadPiece(back, t, 640));
        EXPECT_EQ(textOf(back.document()), c.typed);
    }
    // An empty answer of an essay stays empty.
    QWelementTable t;
    t.count = 1;
    t.itemType = 0;
    t.answer = 1;
    t.entries[0].elementKind = kElementAnswer;
    t.entries[0].pieceKind = kPiecePlainText;
    QWqItem empty(nullptr, 0, 0, &b, kElementAnswer);
    // The essay case left its "A" at 640. The entry here was given no length, so that byte must
    // not turn up in the text.
    ASSERT_TRUE(loadPiece(empty, t, 640));
    EXPECT_EQ(textOf(empty.document()), "");
}

TEST_F(ItemTest, PicturesScaleToTheirElementAndRenderToBitmaps) {
    QWqBank& b = newBank();
    QWclipboard clip;
    QWqItem pict(&b.dataFile(), 0, 0, &b, 1);
    pict.setElementBox(10, 20, 150);
    // 300 pixels into 150 gives a scale of 500, and the same scale applied to the height makes 100
    // into 50.
    EXPECT_EQ(pict.setPicture(&kPict, QWqItem::PictureKind::Picture, clip), 50)
        << "300 x 100 shrunk to 150 wide keeps its shape";
    EXPECT_EQ(pict.scaleX(), 500);
    EXPECT_EQ(pict.scaleY(), 500);
    int32_t w = 0, h = 0;
    pict.getDisplaySize(&w, &h);
    EXPECT_EQ(w, 150);
    EXPECT_EQ(pict.renderBitMap(), nullptr) << "only bitmaps render here";
    pict.setAlignment(1, 0);
    // Shrunk, the picture fills its element: (150 - 150) / 2 leaves no offset.
    EXPECT_EQ(pict.offsetX(), 0);

    // A two-colour bitmap renders one bit deep at its displayed size.
    std::string bmp = qwtest::buildBmp({"1 bit", 1, false, 0, false, 40, 20});
    clip.putBitmap(QWbitMap(std::string_view(bmp).substr(14)));
    ASSERT_TRUE(clip.fetch(QWclipboard::kPicture, kPieceGraphic));
    QWqItem graphic(&b.dataFile(), 0, 0, &b, 1);
    graphic.setElementBox(0, 0, 600);
    EXPECT_EQ(graphic.setPicture(nullptr, QWqItem::PictureKind::Picture, clip), 20);
    EXPECT_EQ(graphic.scaleX(), 1000) << "narrower than its element: kept";
    graphic.setAlignment(2, 0);
    // Alignment 2 is to the right, 600 - 40 = 560, and alignment 1 is centred, (600 - 40) / 2 =
    // 280. Alignment 3 then adds its 7 to the 280 in force.
    EXPECT_EQ(graphic.offsetX(), 560);
    graphic.setAlignment(1, 0);
    EXPECT_EQ(graphic.offsetX(), 280);
    graphic.setAlignment(3, 7);
    EXPECT_EQ(graphic.offsetX(), 287);
    std::unique_ptr<QWbitMap> rendered = graphic.renderBitMap();
    ASSERT_NE(rendered, nullptr);
    EXPECT_EQ(rendered->width(), 40);
    // The sign is dropped because a bitmap's height can be negative, which marks rows stored from
    // the top down.
    EXPECT_EQ(std::abs(rendered->height()), 20);
    EXPECT_EQ(rendered->depth(), 1);
    // Both images go through a separate decoder, so a mistake shared by the bitmap class's own
    // reading and writing would still show.
    EXPECT_EQ(qwtest::decodeBmpIndependently(rendered->bmpImage()).pixels, qwtest::decodeBmpIndependently(bmp).pixels);

    // Metafile sizes need mapping mode 7 or 8 and a positive extent.
    QWqItem none(&b.dataFile(), 0, 0, &b, 1);
    // The item has no picture. getMetafileSize leaves the variables as they were, so callers must
    // set them first, while getNativeSize writes zeros.
    w = h = -5;
    none.getMetafileSize(&w, &h);
    EXPECT_EQ(w, -5);
    none.getNativeSize(&w, &h);
    EXPECT_EQ(w, 0);
}

TEST_F(ItemTest, EmptyItemsStandBelowThePreviousOne) {
    QWqBank& b = newBank();
    QWqItem first(&b.dataFile(), 0, 0, &b, 1);
    first.setElementBox(30, 100, 400);
    first.createEmpty(kPieceRichText, nullptr);
    ASSERT_NE(first.document(), nullptr);
    EXPECT_EQ(first.x(), 30);
    EXPECT_EQ(first.y(), 100);
    EXPECT_NE(vlGetDocAttributes(first.document()) & vlAttrQuestionText, 0u);
    QWqItem second(&b.dataFile(), 0, 1, &b, 1);
    second.setElementBox(30, 100, 400);
    second.createEmpty(kPieceGraphic, &first);
    // The second item is placed at the first one's y plus its height. A text item that was just
    // created has no height yet, so both stand at 100.
    EXPECT_EQ(second.y(), 100);
    EXPECT_EQ(second.pieceKind(), kPieceGraphic);
    EXPECT_EQ(second.prepareStore(nullptr), 0) << "an empty picture stores nothing";
}

}  // namespace
