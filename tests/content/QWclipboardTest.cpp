/*
 * Drives a clipboard object from both sides. Some tests put a question, text or picture through it
 * and read the raw formats back with GkClipboard::get; others plant raw formats with
 * GkClipboard::put, as another program would, and check what fetch accepts. A successful fetch
 * fills the object's own content, which a test then inspects or takes over. The fixture starts one
 * text engine per test, and the helpers build documents and memory blocks on it, so the engine
 * must be running before them and outlive whatever the object still holds.
 */
#include "content/QWclipboard.h"

#include <gtest/gtest.h>

#include <cstring>

#include "bank/QWelementTable.h"
#include "content/QWbitMap.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkClipboard.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlText.h"
#include "richtext/core/vlVellumText.h"
#include "richtext/display/vlDisplayServices.h"
#include "richtext/display/vlTextInsert.h"
#include "tests/content/QWbmpSamples.h"

namespace {

class ClipboardTest : public ::testing::Test {
protected:
    // The order matters: the memory manager comes up before the engine built on it, and the engine
    // before the clipboard object is pointed at it. Clearing the clipboard last keeps formats put
    // by an earlier test out of this one.
    void SetUp() override {
        vlInstallDisplayServices();
        vlMemoryStartup(&mem, 0);
        vlStartup(&g, &mem);
        clip.setEngine(&g);
        GkClipboard::clear();
    }
    void TearDown() override {
        // The clip member is destroyed only after TearDown returns, when the engine is already
        // gone, so what it holds has to be released here first. The two shutdowns then reverse the
        // order of startup.
        clip.clear();
        vlShutdown(&g);
        vlMemoryShutdown(&mem);
    }

    // Copies the text into a new block of one-byte elements, so the element count equals the byte
    // count. An empty string skips the copy but still gives a valid block of count zero.
    vlMemRef bytes(std::string_view s) {
        vlMemRef r = vlNewMemory(&mem, 1, static_cast<int32_t>(s.size()), 512, 0);
        if (!s.empty()) std::memcpy(vlUseMemory(r), s.data(), s.size());
        vlUnuseMemory(r);
        return r;
    }
    // Takes the element count as the byte length, which holds only for blocks with one-byte
    // elements. The block stays with the caller, who still has to dispose of it.
    static std::string contents(vlMemRef r) {
        std::string s(static_cast<const char*>(vlUseMemory(r)), static_cast<size_t>(vlGetMemoryCount(r)));
        vlUnuseMemory(r);
        return s;
    }
    // Inserts the bytes at position 0 of a default document. The using guard ends with the
    // function, so the caller gets the document unlocked and has to dispose of it or hand it on.
    vlDocRef docWith(const std::string& text) {
        vlDocRef d = vlNewDefaultDoc(&g);
        vlUsing<vlDoc> doc(d);
        vlInsertData(doc.get(), reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), 0);
        return d;
    }
    // Sizes the string from the document before copying, so paragraph ends show up as the carriage
    // returns the document stores.
    static std::string textOf(vlDocRef d) {
        vlUsing<vlDoc> doc(d);
        std::string s(static_cast<size_t>(doc->textSize), '\0');
        vlCopyTextBytes(doc.get(), 0, doc->textSize, reinterpret_cast<uint8_t*>(s.data()));
        return s;
    }

    vlMemGlobals mem{};
    vlGlobals g{};
    QWclipboard clip;
};

// A question body: a big-endian element table of two pieces and the pieces.
std::string questionBody() {
    QWelementTable t;
    t.count = 2;
    t.itemType = 6;
    t.answer = 1;
    // A negative length marks a piece stored raw, its size being the absolute value: -5 covers
    // "Stem?" and -3 covers "Yes". Changing either text means changing its length here.
    t.entries[0].length = -5;
    t.entries[0].pieceKind = kPiecePlainText;
    t.entries[1].length = -3;
    t.entries[1].pieceKind = kPiecePlainText;
    t.entries[1].sequence = 1;
    t.entries[1].elementKind = kElementAnswer;
    std::string body(static_cast<size_t>(t.byteSize()), '\0');
    QWencodeElementTable(t, reinterpret_cast<uint8_t*>(body.data()));
    return body + "Stem?" + "Yes";
}

// Builds the record that matches questionBody: the count of 2 and the type 6 repeat the values in
// the table, and the check compares the two.
QWquestionInfo questionInfo(size_t bodySize) {
    QWquestionInfo info{};
    info[0] = 1;
    info[1] = 2;
    info[2] = 6;
    info[3] = 4;  // key word
    info[4] = 2;  // difficulty
    // The extent is in 128-byte blocks, rounded up: 129 bytes give (129 + 127) / 128 = 2, stored
    // low byte first as 2, 0, 0, 0 from index 16.
    uint32_t blocks = static_cast<uint32_t>((bodySize + 127) / 128);
    for (int i = 0; i < 4; ++i) info[16 + static_cast<size_t>(i)] = static_cast<uint8_t>(blocks >> (8 * i));
    uint32_t stamp = 0x12345678;  // the source bank's creation stamp
    for (int i = 0; i < 4; ++i) info[20 + static_cast<size_t>(i)] = static_cast<uint8_t>(stamp >> (8 * i));
    return info;
}

TEST_F(ClipboardTest, FormatsAreRegisteredInOrder) {
    const char* names[] = {"Quizwright question", "Quizwright question Information", "Vellum text", "Macintosh PICT",
                           "Quizwright QuickTime"};
    unsigned numbers[] = {clip.questionFormat(), clip.informationFormat(), clip.vellumFormat(), clip.pictFormat(),
                          clip.quickTimeFormat()};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(GkClipboard::formatName(numbers[i]), names[i]);
        if (i > 0) {
            EXPECT_GT(numbers[i], numbers[i - 1]);
        }
    }
    // Two separate objects end up with the same number, so data put by one can be found by the
    // other.
    EXPECT_EQ(QWclipboard::instance().vellumFormat(), clip.vellumFormat());
}

TEST_F(ClipboardTest, AQuestionTravelsWithItsRecord) {
    std::string body = questionBody();
    QWquestionInfo info = questionInfo(body.size());
    // The block is handed over: the test keeps no reference and doesn't dispose of it.
    clip.putQuestion(bytes(body), info);
    EXPECT_EQ(GkClipboard::get(clip.questionFormat()), body);
    EXPECT_EQ(GkClipboard::get(clip.informationFormat()), std::string(info.begin(), info.end()));
    EXPECT_FALSE(clip.isEmpty());

    QWclipboard other;  // another bank's window takes it
    other.setEngine(&g);
    ASSERT_TRUE(other.fetch(QWclipboard::kItem, 0));
    EXPECT_EQ(other.content(), QWclipboard::kItem);
    QWquestionInfo got{};
    // Ownership passes to the caller, hence the dispose below, and the object keeps nothing, so a
    // second call returns null.
    vlMemRef taken = other.getQuestion(&got);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(contents(taken), body);
    EXPECT_EQ(got, info) << "the source bank's creation stamp comes along";
    vlDisposeMemory(taken);
    EXPECT_EQ(other.getQuestion(&got), nullptr) << "handed over once";
}

TEST_F(ClipboardTest, ItemsFromElsewhereAreCheckedFirst) {
    std::string body = questionBody();
    QWquestionInfo good = questionInfo(body.size());
    // Takes the record by value, so each case differs from the good record in a single byte and
    // the good one stays intact.
    auto with = [](QWquestionInfo i, size_t at, uint8_t v) {
        i[at] = v;
        return i;
    };
    std::string longPieces = body;
    longPieces[kElementTableHeaderSize + 0] = 0;
    longPieces[kElementTableHeaderSize + 1] = 0;
    longPieces[kElementTableHeaderSize + 2] = 0;
    longPieces[kElementTableHeaderSize + 3] = 100;  // 100 bytes of compressed piece
    std::string jump = body;
    jump[kElementTableHeaderSize + kElementEntrySize + 5] = 2;  // the answer's element index skips one
    std::string mostNegative = body;
    // The explicit length of 4 keeps the zero bytes, which would otherwise end the literal. Read
    // big-endian this is -2147483648, whose absolute value doesn't fit in 32 signed bits, so a
    // plain negation can't give a size.
    mostNegative.replace(kElementTableHeaderSize, 4, std::string("\x80\0\0\0", 4));
    const struct {
        const char* what;
        QWquestionInfo info;
        std::string body;
    } cases[] = {
        {"marker", with(good, 0, 2), body},
        {"type 8", with(good, 2, 8), body},
        {"type 11", with(good, 2, 11), body},
        {"count differs", with(good, 1, 3), body},
        {"count beyond 59", with(good, 1, 60), body},
        {"body shorter than its table", good, body.substr(0, 20)},
        {"empty body", good, std::string()},
        {"pieces beyond the body", good, longPieces},
        {"most negative length", good, mostNegative},
        {"element index skips one", good, jump},
        {"body beyond its extent", with(good, 16, 0), body},
        {"header item read little-endian", with(good, 2, 10), body},
        {"an answer in a figure", with(good, 2, 9), body},
    };
    for (const auto& c : cases) {
        GkClipboard::put(
            {{clip.questionFormat(), c.body}, {clip.informationFormat(), std::string(c.info.begin(), c.info.end())}});
        // Each case goes through both the fetch and the check called directly; a refusal must
        // leave no content behind and must give a reason.
        EXPECT_FALSE(clip.fetch(QWclipboard::kItem, 0)) << c.what;
        EXPECT_EQ(clip.content(), QWclipboard::kNothing) << c.what;
        std::string why;
        EXPECT_FALSE(QWcheckClipboardItem(c.info, c.body, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // A record shorter than 24 bytes, or none at all.
    GkClipboard::put({{clip.questionFormat(), body}, {clip.informationFormat(), std::string(23, '\1')}});
    EXPECT_FALSE(clip.fetch(QWclipboard::kItem, 0));
    GkClipboard::put({{clip.questionFormat(), body}});
    EXPECT_FALSE(clip.fetch(QWclipboard::kItem, 0));

    // A header item's table is little-endian, with its reserved size in bytes.
    std::string header(kElementTableHeaderSize + kElementEntrySize, '\0');
    header[0] = 1;
    header[kElementTableHeaderSize] = static_cast<char>(-4);  // -4 little-endian: raw, 4 bytes
    header[kElementTableHeaderSize + 1] = '\xff';
    header[kElementTableHeaderSize + 2] = '\xff';
    header[kElementTableHeaderSize + 3] = '\xff';
    header += "Head";
    QWquestionInfo h{};
    h[0] = 1;
    h[1] = 1;
    h[2] = 10;
    // For this type the size is counted in bytes, not in 128-byte blocks. Only the low byte is
    // set, which is enough while the header stays below 256 bytes.
    h[16] = static_cast<uint8_t>(header.size());
    EXPECT_TRUE(QWcheckClipboardItem(h, header));
    // One byte less cuts into "Head", so the piece runs past the body. The next case keeps the
    // body whole and shrinks the reserved size instead.
    EXPECT_FALSE(QWcheckClipboardItem(h, header.substr(0, header.size() - 1)));
    h[16] = static_cast<uint8_t>(header.size() - 1);
    EXPECT_FALSE(QWcheckClipboardItem(h, header)) << "reserved size below the body";
}

TEST_F(ClipboardTest, RichTextGoesAsVellumTextAndPlainText) {
    vlDocRef d = docWith("Photosynthesis\rneeds light.");
    clip.putText(d);
    EXPECT_EQ(clip.content(), QWclipboard::kText);
    // The plain text carries a terminating zero byte and keeps its bare carriage return.
    EXPECT_EQ(GkClipboard::get(GkClipboard::kText), std::string("Photosynthesis\rneeds light.") + '\0');
    std::optional<std::string> stream = GkClipboard::get(clip.vellumFormat());
    ASSERT_TRUE(stream);
    // The stream is the stored document with its end record.
    vlMemRef expected = vlNewMemory(&mem, 1, 0, 512, 0);
    // The document given to putText now belongs to the clipboard object, which still offers it for
    // reading; writing it out again gives the bytes to compare with.
    ASSERT_EQ(vlWriteVellumText(clip.document(), expected), 0);
    EXPECT_EQ(*stream, contents(expected));
    vlDisposeMemory(expected);

    ASSERT_TRUE(clip.fetch(QWclipboard::kText, 0));
    ASSERT_NE(clip.document(), nullptr);
    EXPECT_EQ(textOf(clip.document()), "Photosynthesis\rneeds light.");
    // Taking the document moves ownership to the test, which therefore disposes of it, and leaves
    // the object without one.
    vlDocRef mine = clip.takeDocument();
    EXPECT_EQ(clip.document(), nullptr);
    vlDisposeDoc(mine);
}

TEST_F(ClipboardTest, PlainTextFromElsewhereBecomesRichText) {
    GkClipboard::put({{GkClipboard::kText, std::string("two\r\nlines") + '\0' + "after the end"}});
    ASSERT_TRUE(clip.fetch(QWclipboard::kText, 0));
    // The text stops at the first zero byte, so "after the end" is dropped, and the CR LF pair
    // becomes a single carriage return.
    EXPECT_EQ(textOf(clip.document()), "two\rlines");
    // LF, CR LF and CR each end one paragraph.
    for (const char* text : {"one\ntwo\nthree\n", "one\r\ntwo\r\nthree\r\n", "one\rtwo\rthree\r"}) {
        GkClipboard::put({{GkClipboard::kText, std::string(text) + '\0'}});
        ASSERT_TRUE(clip.fetch(QWclipboard::kText, 0));
        EXPECT_EQ(textOf(clip.document()), "one\rtwo\rthree\r") << text;
    }

    // Damaged rich text falls back to the plain text beside it.
    GkClipboard::put({{clip.vellumFormat(), "not a stored document"}, {GkClipboard::kText, std::string("plain\0", 6)}});
    ASSERT_TRUE(clip.fetch(QWclipboard::kText, 0));
    EXPECT_EQ(textOf(clip.document()), "plain");
    GkClipboard::put({{clip.vellumFormat(), "not a stored document"}});
    // With no plain text to fall back on the fetch fails, and the document from the previous
    // successful fetch is gone too.
    EXPECT_FALSE(clip.fetch(QWclipboard::kText, 0));
    EXPECT_EQ(clip.content(), QWclipboard::kNothing);

    GkClipboard::clear();
    EXPECT_FALSE(clip.fetch(QWclipboard::kText, 0));
    EXPECT_TRUE(clip.isEmpty());
}

TEST_F(ClipboardTest, PicturesGoAsDibOrPict) {
    // A DIB is a BMP file without its 14-byte file header, which is why the tests cut off the
    // first 14 bytes.
    std::string file = qwtest::buildBmp({"8 bits", 8, false, 0, false, 9, 5});
    QWbitMap source(std::string_view(file).substr(14));
    ASSERT_TRUE(source.hasImage());
    clip.putBitmap(source);
    EXPECT_EQ(clip.content(), QWclipboard::kPicture);
    EXPECT_EQ(clip.pictureKind(), kPieceGraphic);
    EXPECT_EQ(GkClipboard::get(GkClipboard::kDib), file.substr(14));
    EXPECT_FALSE(clip.isEmpty());

    ASSERT_TRUE(clip.fetch(QWclipboard::kPicture, kPieceGraphic));
    EXPECT_EQ(clip.pictureKind(), kPieceGraphic);
    ASSERT_NE(clip.bitmap(), nullptr);
    // The clipboard carried no file header, so the image has to supply one again to equal the
    // whole file.
    EXPECT_EQ(clip.bitmap()->bmpImage(), file);
    std::unique_ptr<QWbitMap> taken = clip.takeBitmap();
    EXPECT_NE(taken, nullptr);
    EXPECT_EQ(clip.bitmap(), nullptr);

    // A PICT opens with a two-byte size and an eight-byte frame (top, left, bottom, right), here
    // 0, 0, 48, 64. The length of 10 is given because the literal contains zero bytes.
    std::string pict = std::string("\0\x20\0\0\0\0\0\x30\0\x40", 10) + "opcodes";
    clip.putPict(pict);
    EXPECT_EQ(GkClipboard::get(clip.pictFormat()), pict);
    ASSERT_TRUE(clip.fetch(QWclipboard::kPicture, kPiecePict));
    EXPECT_EQ(clip.pictureKind(), kPiecePict);
    EXPECT_EQ(clip.pict(), pict);
}

TEST_F(ClipboardTest, PicturesFromElsewhereAreChecked) {
    std::string file = qwtest::buildBmp({"4 bits", 4, false, 0, false, 7, 3});
    std::string pict = std::string("\0\x20\0\0\0\0\0\x30\0\x40", 10);
    // A DIB comes before a PICT.
    GkClipboard::put({{clip.pictFormat(), pict}, {GkClipboard::kDib, file.substr(14)}});
    // A kind of 0 accepts either picture format; the DIB wins although the PICT was listed first.
    ASSERT_TRUE(clip.fetch(QWclipboard::kPicture, 0));
    EXPECT_EQ(clip.pictureKind(), kPieceGraphic);
    // A damaged DIB is passed over for the PICT beside it.
    std::string damaged = file.substr(14);
    // Offset 12 follows the header's size, width and height, four bytes each; a valid DIB has 1
    // here.
    damaged[12] = 7;  // planes
    GkClipboard::put({{clip.pictFormat(), pict}, {GkClipboard::kDib, damaged}});
    ASSERT_TRUE(clip.fetch(QWclipboard::kPicture, 0));
    EXPECT_EQ(clip.pictureKind(), kPiecePict);
    // A PICT without its frame is refused.
    GkClipboard::put({{clip.pictFormat(), pict.substr(0, 9)}});
    // Nine bytes are one short of the size word plus frame, 2 + 8 = 10.
    EXPECT_FALSE(clip.fetch(QWclipboard::kPicture, 0));
    EXPECT_EQ(clip.content(), QWclipboard::kNothing);
    // Wanting something else takes nothing.
    EXPECT_FALSE(clip.fetch(7, 0));
}

}  // namespace
