/*
 * Follows embedded objects from their making to their disposal: sizes, use counts, copying, undo,
 * storing, drawing, and floating objects that text flows around. A typical test lays out a small
 * document, inserts objects through vlInsertEmbedRef and compares text, character advances, use
 * counts or pixels. Tests of the stored form write the document to a string, in places alter one
 * record of it, and read it back. A use count belongs to the style records and floating objects
 * that name an object, not to its characters, so steps that change styles matter as much as those
 * that change text.
 */
#include "richtext/display/vlEmbed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/draw/QWdrawBitmap.h"
#include "platform/draw/QWdrawMetafile.h"
#include "system/QWsysMemory.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlNamedStyles.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredRecords.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCharLocs.h"
#include "richtext/display/vlClipboard.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlFloating.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextBlock.h"
#include "richtext/display/vlTextEdit.h"
#include "richtext/display/vlUndo.h"
#include "tests/richtext/core/vlStoredStreams.h"
#include "vlEngineFixture.h"

namespace {

// The helpers make objects with no use counted yet; inserting one into a document gives it its
// first. Offsets count two characters for an object.
class EmbedTest : public TestFaceEngineTest {
protected:
    // Makes a document in the test face, whose known widths let the tests name exact advances, and
    // lays it out in one column of the given width and unlimited height.
    vlDocRef docWith(const std::string& text, int32_t width = 400) {
        vlDocRef doc = newDoc();
        if (!text.empty()) {
            insert(doc, text);
            setFace(doc, 0, int32_t(text.size()), kTestFace);
        }
        vlUsing<vlDoc> d(doc);
        // A vlRect lists top, left, bottom, right, so the height comes before the width here and
        // in the rectangles below.
        vlRect column{0, 0, vlUnlimited, width};
        vlSetShapeRect(d->page, &column);
        vlLayoutAll(d.get());
        return doc;
    }
    // The object keeps what it needs of the bitmap record, so the helper disposes its own record,
    // after the object is made and not before.
    vlMemRef bitmap(int32_t w, int32_t h) {
        vlMemRef rec = vlNewBitmapRecord(&mem, w, h, 1);
        vlMemRef obj = vlNewEmbedRef(&mem, 5, rec, 0, 0, 0, 0, vlEmbedHold::none);
        vlDisposeMemory(rec);
        return obj;
    }
    // An object of type 0 takes its size from the rectangle; flags go into it as given.
    vlMemRef frame(int32_t w, int32_t h, uint32_t flags = 0) {
        vlRect r{0, 0, h, w};
        return vlNewEmbedRef(&mem, 0, &r, 0, flags, 0, 0, vlEmbedHold::none);
    }
    // The positions of the characters of [begin, end) relative to the first.
    std::vector<int32_t> advances(vlDocRef ref, int32_t begin, int32_t end) {
        vlUsing<vlDoc> doc(ref);
        vlLayoutAll(doc.get());
        uint16_t index = 0;
        // The block found stays in use until vlUnuseMemory below. The range asked for has to lie
        // within this one block, as the positions cover no other.
        vlTextBlock* block = vlFindTextBlock(doc.get(), begin, &index, {.rebuild = true, .load = true});
        // Copied because the pointer must not be followed once the blocks are given back, while
        // the block's begin is needed further down.
        vlTextBlock copy = *block;
        vlUnuseMemory(doc->blocks);
        vlMemRef types = nullptr;
        vlMemRef positions = vlGetCharLocations(doc.get(), &copy, &types);
        std::vector<int32_t> out;
        {
            // The inner scope ends this use of the positions before they are released.
            vlUsing<int32_t> p(positions);
            // Positions are indexed from the block's begin, and an advance is the distance to the
            // next position. With positions 0, 10, 61, 112 the characters 1 and 2 have the
            // advances 51 and 51.
            for (int32_t i = begin; i < end; ++i) out.push_back(p[i + 1 - copy.begin] - p[i - copy.begin]);
        }
        vlReleaseCharLocs(doc.get(), positions, types);
        return out;
    }
    // A picture recorded from drawing calls, as a metafile object.
    vlMemRef picture(int32_t w, int32_t h) {
        auto rec = qwdraw::createMetafileContext();
        rec->rectangle(0, 0, w, h);
        vlMetafileDesc desc{};
        // The closed metafile's handle goes into the description and from there to the object; the
        // helper does not delete it.
        desc.metafile = vlObjectHandle(qwdraw::closeMetafile(std::move(rec)));
        desc.frame = vlRect{0, 0, h, w};
        // Scales are given in tenths, so 10 means natural size.
        desc.hScale = desc.vScale = 10;
        return vlNewEmbedRef(&mem, 9, &desc, 0, 0, 0, 0, vlEmbedHold::none);
    }
    // Where the record of the key starts in a stream and how long it is.
    static std::pair<size_t, size_t> recordOf(const std::string& stream, int key) {
        // Walks the stream from record to record. A header has 20 characters: four hex digits of
        // key, eight of length and eight more that are skipped here. A length of 0x10 thus makes a
        // record of 36 characters.
        size_t at = 0;
        while (at + 20 <= stream.size()) {
            // The key passes through int16_t so that a stored FFFF compares as -1, matching keys
            // below zero.
            int k = int(int16_t(std::stoul(stream.substr(at, 4), nullptr, 16)));
            size_t length = std::stoul(stream.substr(at + 4, 8), nullptr, 16);
            // The length handed back includes the header, so callers can cut or replace the whole
            // record.
            if (k == key) return {at, 20 + length};
            at += 20 + length;
        }
        return {std::string::npos, 0};
    }
    // An empty string means that the record is missing: one that is present but holds no data
    // still has its 20 characters of header.
    static std::string record(const std::string& stream, int key) {
        auto [at, n] = recordOf(stream, key);
        return at == std::string::npos ? std::string() : stream.substr(at, n);
    }
    int32_t uses(vlMemRef obj) {
        vlUsing<vlEmbedRef> o(obj);
        return o->useCount;
    }
    // The stream with the record of the key (which it holds) made anew.
    static std::string withRecord(const std::string& stream, int16_t key, const std::string& data, int32_t aux) {
        // The header is built anew along with the data, so the length always fits. aux is passed
        // separately, which lets a test store a count that disagrees with the data.
        auto [at, n] = recordOf(stream, key);
        EXPECT_NE(at, std::string::npos);
        return stream.substr(0, at) + vlStoredTest::record(key, data, aux) + stream.substr(at + n);
    }
    // The record must be there: substr(20) throws on the empty string of a missing one.
    static std::string recordData(const std::string& stream, int key) { return record(stream, key).substr(20); }
};

TEST_F(EmbedTest, ABitmapTakesTwoCharactersSharingItsWidthAndInsets) {
    vlDocRef doc = docWith("ab");
    vlSetSelection(doc, 1, 1, 0, vlDrawNone);
    vlInsertEmbedRef(doc, bitmap(100, 50), -1, 0, nullptr, 0, vlDrawNone);
    EXPECT_EQ(textOf(doc), "a[]b");
    // The width of 100 and an inset of 1 on either side make 102, halved over the pair.
    EXPECT_EQ(advances(doc, 1, 3), (std::vector<int32_t>{51, 51}));
    vlMemRef obj = objectAt(doc, 1);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(objectAt(doc, 2), obj);
    // Both characters share one style, so the object has one use and not two.
    EXPECT_EQ(uses(obj), 1);
    vlUsing<vlEmbedRef> o(obj);
    EXPECT_EQ(o->width, 100);
    EXPECT_EQ(o->height, 50);
    EXPECT_EQ(o->insetLeft, 1);
}

TEST_F(EmbedTest, TypingAfterAnObjectIsPlainText) {
    vlDocRef doc = docWith("");
    vlInsertEmbedRef(doc, frame(20, 10), -1, 0, nullptr, 0, vlDrawNone);
    const uint8_t x[1] = {'x'};
    // The offset -1 stands for the selection, which the insertion left behind the object. The
    // typed x must not inherit the object from the style in front of it.
    vlInsertText(doc, x, 1, -1, vlInsertModeData, 0, vlDrawNone);
    EXPECT_EQ(textOf(doc), "[]x");
    EXPECT_EQ(objectAt(doc, 2), nullptr);
    checkInvariants(doc);
}

// A damaged document may hold a style sheet made from an object's style: the
// sheet holds a use of the object as every record naming it does, so a copy
// that takes the sheet along and goes again leaves the object to the
// document, which still writes it.
TEST_F(EmbedTest, AStyleSheetNamingAnObjectHoldsAUseOfIt) {
    vlDocRef doc = docWith("ab");
    vlSetSelection(doc, 1, 1, 0, vlDrawNone);
    vlInsertEmbedRef(doc, frame(20, 10), -1, 0, nullptr, 0, vlDrawNone);
    vlMemRef obj = objectAt(doc, 1);
    vlStyleInfo objectStyle;
    {
        vlUsing<vlDoc> d(doc);
        // The style is copied while its table is in use; the use ends before the sheet is added
        // below.
        objectStyle = *vlUseStyleAtOffset(d.get(), 1);
        vlUnuseMemory(d->styles);
    }
    const int32_t sheet = vlAddStyleSheet(doc, &objectStyle, nullptr);
    // One use is the text's style, the other the new sheet.
    EXPECT_EQ(uses(obj), 2);
    changeStyle(doc, 1, 3, [&](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordSheetId] = int16_t(sheet);
        m->attr[vlWordSheetId] = -1;
    });
    // Read after the style change, which makes records of its own that may hold the object.
    const int32_t held = uses(obj);
    vlSetSelection(doc, 0, 4, 0, vlDrawNone);
    // A copy that gave back one use too many would take it from the document. The second round
    // copies again after such a loss could have happened, and the count is compared after both.
    for (int round = 0; round < 2; ++round) {
        vlDocRef copy = vlCopy(doc, nullptr);
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(record(storedForm(copy), vlKeyObjects).empty()) << "the copy writes its object";
        vlDisposeDoc(copy);
        EXPECT_EQ(uses(obj), held);
    }
    EXPECT_FALSE(storedForm(doc).empty());
}

TEST_F(EmbedTest, EqualSharedObjectsAreOneObjectCountedByItsStyles) {
    vlDocRef doc = docWith("ab");
    vlSetSelection(doc, 1, 1, 0, vlDrawNone);
    // The two frames are made separately but are equal and flagged as shared, so the second
    // insertion must end up with the first object.
    vlInsertEmbedRef(doc, frame(20, 10, vlEmbedShared), -1, 0, nullptr, 0, vlDrawNone);
    // The text is now "a[]b", so 4 is its end.
    vlSetSelection(doc, 4, 4, 0, vlDrawNone);
    vlInsertEmbedRef(doc, frame(20, 10, vlEmbedShared), -1, 0, nullptr, 0, vlDrawNone);
    EXPECT_EQ(textOf(doc), "a[]b[]");
    vlMemRef obj = objectAt(doc, 1);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(objectAt(doc, 4), obj);
    EXPECT_EQ(uses(obj), 2);
    vlSelectPair second{4, 6};
    vlDeleteText(doc, &second, vlDrawNone);
    {
        vlUsing<vlDoc> d(doc);
        // The uses belong to style records, so the count is checked after the records that the
        // deletion left without text have been cleaned up.
        vlCleanupFormats(d.get(), 1, 0);
    }
    EXPECT_EQ(objectAt(doc, 1), obj);
    EXPECT_EQ(uses(obj), 1);
    vlSelectPair first{1, 3};
    // Taken ahead of the deletion, so the comparison below sees the object's own blocks go.
    size_t before = qwsys::memBlocksLive();
    vlDeleteText(doc, &first, vlDrawNone);
    {
        vlUsing<vlDoc> d(doc);
        vlCleanupFormats(d.get(), 1, 0);
    }
    EXPECT_EQ(textOf(doc), "ab");
    checkInvariants(doc);
    // The object went with its last style.
    EXPECT_LT(qwsys::memBlocksLive(), before);
    const uint8_t x[1] = {'x'};
    vlInsertText(doc, x, 1, 1, vlInsertModeData, 0, vlDrawNone);
    EXPECT_EQ(objectAt(doc, 1), nullptr) << "typing where an object was is plain";
}

TEST_F(EmbedTest, SizesOfTheTypes) {
    struct Case {
        int16_t type;
        int32_t width, height;
    };
    // A description with scales but neither metafile nor frame, to reach the default size.
    vlMetafileDesc empty{};
    empty.hScale = empty.vScale = 10;
    vlMemRef meta = vlNewEmbedRef(&mem, 9, &empty, 0, 0, 0, 0, vlEmbedHold::held);
    {
        vlUsing<vlEmbedRef> o(meta);
        EXPECT_EQ(o->width, 32) << "an empty frame is 32 x 32";
        EXPECT_EQ(o->height, 32);
        vlEmbedPicture p;
        // The inline area is raw bytes, so the picture record is copied out rather than read in
        // place.
        std::memcpy(&p, o->inlineArea, sizeof p);
        // 0x10000 is 1.0 in 16.16 fixed point, to which the ten tenths given above are converted.
        EXPECT_EQ(p.hScale, 0x10000) << "ten tenths are 1.0";
    }
    // These objects stand in no document, hence the null.
    vlDisposeEmbedRef(nullptr, meta);
    vlRect r{0, 0, 7, 9};
    for (int16_t type : {0, 1, 2, 14}) {
        vlMemRef o = vlNewEmbedRef(&mem, type, &r, 0, 0, 0, 0, vlEmbedHold::held);
        vlUsing<vlEmbedRef> rec(o);
        EXPECT_EQ(rec->width, 9) << type;
        EXPECT_EQ(rec->height, 7) << type;
        EXPECT_EQ(rec->useCount, 1);
        EXPECT_NE(rec->kind & vlEmbedHeld, 0u);
        // The use is taken out of the guard's hands and ended by the next line, so the object is
        // no longer in use when it is disposed. Left to the guard, it would end after the
        // disposal.
        rec.release();
        vlUnuseMemory(o);
        vlDisposeEmbedRef(nullptr, o);
    }
    // Descent as a percentage of the height, in 16.16.
    vlMemRef d = vlNewEmbedRef(&mem, 0, &r, 0, 0, 50 << 16, 0, vlEmbedHold::none);
    {
        vlUsing<vlEmbedRef> rec(d);
        EXPECT_EQ(rec->descent, 4);  // 7 * 50 % rounded
    }
    vlDisposeEmbedRef(nullptr, d);
}

TEST_F(EmbedTest, TextObjectsKeepShortTextsInlineAndLongOnesApart) {
    vlMemRef shortText = vlNewEmbedRef(&mem, 11, "hello", 0, 0, 0, 0, vlEmbedHold::none);
    std::string longText(60, 'x');
    vlMemRef longOne = vlNewEmbedRef(&mem, 11, longText.c_str(), 0, 0, 0, 0, vlEmbedHold::none);
    {
        // The scope ends both uses before the text is replaced.
        vlUsing<vlEmbedRef> a(shortText), b(longOne);
        // A null data pointer shows that the text sits in the record itself, while the 60
        // characters of the other got a block of their own.
        EXPECT_EQ(a->data, nullptr);
        EXPECT_STREQ(reinterpret_cast<const char*>(a->inlineArea), "hello");
        EXPECT_NE(b->data, nullptr);
        EXPECT_NE(a->kind & vlEmbedTextLike, 0u);
        EXPECT_FALSE(vlEmbedTextIsEmpty(a.get()));
    }
    // An empty text is a valid value: the object stays and reports itself as empty.
    vlSetEmbedText(shortText, "", 0);
    {
        vlUsing<vlEmbedRef> a(shortText);
        EXPECT_TRUE(vlEmbedTextIsEmpty(a.get()));
    }
    vlDisposeEmbedRef(nullptr, shortText);
    vlDisposeEmbedRef(nullptr, longOne);
}

// Duplicates of every kind of data, disposed in either order, free each
// datum once (the sanitizers and the fixture's block count check it).
TEST_F(EmbedTest, DuplicatesShareOrCopyTheirDataAndTheLastFreesIt) {
    for (int16_t type : {5, 6, 8, 9, 10, 12, 28, 36}) {
        // Both orders are run because a datum freed with the wrong owner may go unnoticed in one
        // of them.
        for (bool originalFirst : {true, false}) {
            vlMemRef data = nullptr;
            vlMemRef bitmapRecord = nullptr;
            vlMetafileDesc desc{};
            const void* arg = nullptr;
            std::string bytes = "caller data";
            // The type decides what the argument points to: a bitmap record, a metafile
            // description, plain bytes with their length in extra, a C string, or a memory block
            // for the rest.
            if (type == 5) {
                bitmapRecord = vlNewBitmapRecord(&mem, 8, 4, 1);
                arg = bitmapRecord;
            } else if (type == 9) {
                auto rec = qwdraw::createMetafileContext();
                rec->rectangle(0, 0, 10, 10);
                desc.metafile = vlObjectHandle(qwdraw::closeMetafile(std::move(rec)));
                desc.frame = vlRect{0, 0, 10, 10};
                arg = &desc;
            } else if (type == 12) {
                arg = bytes.data();
            } else if (type == 28) {
                // Longer than the inline area on purpose: an inline text leaves data null in both
                // objects, and the comparison of the pointers below would prove nothing.
                arg = "a text long enough not to fit the inline area at all, surely";
            } else {
                data = vlNewMemory(&mem, 1, 24, 0, 1);
                arg = data;
            }
            int32_t extra = type == 12 ? int32_t(bytes.size()) : 0;
            vlMemRef original = vlNewEmbedRef(&mem, type, arg, extra, 0, 0, 0, vlEmbedHold::held);
            // The object does not depend on the caller's bitmap record, which goes before the
            // duplicate is even made.
            if (bitmapRecord) vlDisposeMemory(bitmapRecord);
            vlMemRef copy = vlDuplicateEmbedRef(original);
            {
                vlUsing<vlEmbedRef> a(original), b(copy);
                // Types 8, 10 and 28 let the duplicate point to the same data; the others give it
                // data of its own.
                bool shared = type == 8 || type == 10 || type == 28;
                EXPECT_EQ(a->data == b->data, shared) << type;
                // The original was made held and has one use, but the duplicate starts without.
                EXPECT_EQ(b->useCount, 0);
            }
            vlDisposeEmbedRef(nullptr, originalFirst ? original : copy);
            vlDisposeEmbedRef(nullptr, originalFirst ? copy : original);
            // The caller keeps the data of type 10.
            if (type == 10) vlDisposeMemory(data);
        }
    }
}

TEST_F(EmbedTest, AClickInsideSelectsThePairAndOutsideDoesNot) {
    vlDocRef doc = docWith("ab");
    vlSetSelection(doc, 1, 1, 0, vlDrawNone);
    vlInsertEmbedRef(doc, frame(40, 30), -1, 0, nullptr, 0, vlDrawNone);
    vlMemRef obj = objectAt(doc, 1);
    vlRect r{};
    {
        vlUsing<vlDoc> d(doc);
        vlLayoutAll(d.get());
        vlUsing<vlEmbedRef> o(obj);
        // The rectangle is the object's own, without the insets, as the size of 40 x 30 below
        // shows.
        ASSERT_TRUE(vlEmbedObjectRect(d.get(), 1, o.get(), &r));
    }
    EXPECT_EQ(r.right - r.left, 40);
    EXPECT_EQ(r.bottom - r.top, 30);
    // A vlPoint has its vertical coordinate first. Down and up at the same point make a click.
    vlDragSelect(doc, vlPoint{r.top + 5, r.left + 5}, vlMouseDown, 0, 0, 0);
    vlDragSelect(doc, vlPoint{r.top + 5, r.left + 5}, vlMouseUp, 0, 0, 0);
    int32_t b = 0, e = 0;
    vlGetSelection(doc, &b, &e);
    // The click selects both characters of the pair, 1 to 3; a caret between the two would split
    // the object.
    EXPECT_EQ(b, 1);
    EXPECT_EQ(e, 3);
    // Above the object but on its line: no object click.
    vlSetSelection(doc, 0, 0, 0, vlDrawNone);
    vlDragSelect(doc, vlPoint{r.top - 2, r.left + 5}, vlMouseDown, 0, 0, 0);
    vlDragSelect(doc, vlPoint{r.top - 2, r.left + 5}, vlMouseUp, 0, 0, 0);
    vlGetSelection(doc, &b, &e);
    EXPECT_EQ(b, e);
}

TEST_F(EmbedTest, CopiedAndPastedObjectsAreSharedOrDuplicatedAndFreedOnce) {
    for (uint32_t flags : {0u, uint32_t(vlEmbedDuplicateOnCopy)}) {
        vlDocRef doc = docWith("ab");
        vlSetSelection(doc, 1, 1, 0, vlDrawNone);
        vlInsertEmbedRef(doc, bitmap(10, 10), -1, 0, nullptr, 0, vlDrawNone);
        {
            vlUsing<vlEmbedRef> o(objectAt(doc, 1));
            // The flag is set on the object in the document before the copy, which is when it
            // takes effect.
            o->kind |= flags;
        }
        vlSetSelection(doc, 1, 3, 0, vlDrawNone);
        vlDocRef scrap = vlCopy(doc, nullptr);
        ASSERT_NE(scrap, nullptr);
        vlDocRef other = docWith("xy");
        vlPaste(other, scrap, 1, 0, vlDrawNone);
        EXPECT_EQ(textOf(other), "x[]y");
        vlMemRef mine = objectAt(doc, 1), theirs = objectAt(other, 1);
        ASSERT_NE(theirs, nullptr);
        // Without the flag source and target name the same object; with it the target has one of
        // its own.
        EXPECT_EQ(mine == theirs, flags == 0);
        // The width of 10 and the two insets of 1 make 12, so 6 for either character.
        EXPECT_EQ(advances(other, 1, 3), (std::vector<int32_t>{6, 6}));
        // The scrap and the source document go first. The pasted object must outlive them, which
        // the advances confirm, and go with the last document.
        vlDisposeDoc(scrap);
        dispose(doc);
        EXPECT_EQ(advances(other, 1, 3), (std::vector<int32_t>{6, 6}));
        dispose(other);
    }
}

// An object that asks to hear of its text's disposal hears it with its own
// style; an undo record holding its deleted characters goes without a word
// to it (its style record's own hook counts the record's use).
struct DisposeNotices {
    int heard = 0;
    // Starts true and is combined by "and", so one notice with a wrong style keeps it false to the
    // end.
    bool ownStyle = true;
};
// Kept outside the fixture because the procedure is a plain function without access to the test;
// the test clears it at its start.
DisposeNotices notices;
int32_t noticingProc(vlDoc* doc, vlMemRef object, int16_t type, int16_t verb, int32_t user, intptr_t arg,
                     intptr_t arg2) {
    if (verb == vlEmbedTextDisposed || verb == vlEmbedTextDisposedAll) {
        ++notices.heard;
        vlUsing<vlEmbedRef> o(object);
        // The object must still know its style at the time of the notice, and that style must
        // still name the object.
        notices.ownStyle = notices.ownStyle && o->style != nullptr && vlEmbedOfStyle(o->style) == object;
    }
    // Other verbs, and the counted ones too, go on to the default procedure, so the object behaves
    // as an ordinary frame.
    return vlDefaultEmbedProc(doc, object, type, verb, user, arg, arg2);
}

TEST_F(EmbedTest, AnObjectHearsOfItsTextsDisposalWithItsOwnStyle) {
    notices = {};
    vlDocRef doc = docWith("abc");
    // The second offset counts the first object's pair: "a[]bc" has its c at 4.
    for (int32_t at : {1, 4}) {
        vlSetSelection(doc, at, at, 0, vlDrawNone);
        vlInsertEmbedRef(doc, frame(20, 10, vlEmbedDisposeNotify), -1, 0, noticingProc, 0, vlDrawNone);
    }
    ASSERT_EQ(textOf(doc), "a[]b[]c");
    // One backspace takes the second object, then its undo record goes.
    vlSetSelection(doc, 6, 6, 0, vlDrawNone);
    // The record is prepared before the backspace, so that it can take in the characters the key
    // removes.
    vlUndoRef rec = vlPrepareUndo(doc, vlUndoBackspace, nullptr);
    // Character code 8, inserted in typing mode, acts as the backspace key and takes the whole
    // pair at once.
    const uint8_t key = 8;
    vlInsertText(doc, &key, 1, -1, vlInsertModeTyping, 0, vlDrawNone);
    EXPECT_EQ(textOf(doc), "a[]bc");
    // The record holds the deleted object, which goes here without a notice; that is why one
    // notice and not two is expected at the end.
    vlDisposeUndo(rec);
    dispose(doc);
    EXPECT_EQ(notices.heard, 1) << "the object left in the document, when it went";
    EXPECT_TRUE(notices.ownStyle);
}

// A document that keeps unused style records for reuse: the record a new
// style takes over gives back its object's use, and an object counts
// exactly the style records that hold it, whatever records are taken over.
TEST_F(EmbedTest, AReusedStyleRecordGivesBackItsObject) {
    vlDocRef doc = docWith("ab");
    {
        vlUsing<vlDoc> d(doc);
        // Set before the first object comes in, so that the records replaced from then on are kept
        // for reuse.
        d->docFlags |= vlDocReuseRecords;
    }
    vlSetSelection(doc, 1, 1, 0, vlDrawNone);
    vlInsertEmbedRef(doc, bitmap(10, 10), -1, 0, nullptr, 0, vlDrawNone);
    vlMemRef obj = objectAt(doc, 1);
    ASSERT_NE(obj, nullptr);
    // Counts the records in the style table that name the object, whether or not text still uses
    // them. The use count must equal this number at each step.
    const auto holders = [&] {
        vlUsing<vlDoc> d(doc);
        vlUsing<vlStyleInfo> styles(d->styles);
        int32_t n = 0;
        for (int32_t i = 0; i < styles.count(); ++i) n += styles[i].embedRef == obj ? 1 : 0;
        return n;
    };
    // The object's characters take another face (a second record holds the
    // object, the first is kept unused), then plain text takes new faces
    // that take the unused records over; so does the object again.
    const struct {
        int32_t begin, end;
        const char* face;
    } changes[] = {{1, 3, "Other Face"}, {0, 1, "Third Face"}, {3, 4, "Third Face"},
                   {1, 3, "Fourth Face"}, {0, 1, "Fifth Face"}, {3, 4, "Sixth Face"}};
    // The text stays "a[]b" throughout: 0 to 1 is the a, 1 to 3 the object and 3 to 4 the b.
    for (const auto& c : changes) {
        SCOPED_TRACE(c.face);
        setFace(doc, c.begin, c.end, c.face);
        EXPECT_EQ(textOf(doc), "a[]b");
        // An assertion, since a changed object would make the use count below meaningless.
        ASSERT_EQ(objectAt(doc, 1), obj);
        EXPECT_EQ(uses(obj), holders());
    }
    dispose(doc);
}

TEST_F(EmbedTest, PicturesAndBitmapsSurviveTheStoredFormat) {
    vlDocRef doc = docWith("ab");
    vlSetSelection(doc, 1, 1, 0, vlDrawNone);
    vlInsertEmbedRef(doc, bitmap(30, 20), -1, 0, nullptr, 0, vlDrawNone);
    // Offset 4 is the end of "a[]b", so the picture follows the b and its pair ends the text.
    vlSetSelection(doc, 4, 4, 0, vlDrawNone);
    vlInsertEmbedRef(doc, picture(40, 10), -1, 0, nullptr, 0, vlDrawNone);
    std::string stored = storedForm(doc);
    vlDocRef copy = readStoredForm(stored);
    EXPECT_EQ(textOf(copy), "a[]b[]");
    vlMemRef bitmapObject = objectAt(copy, 1), pictureObject = objectAt(copy, 4);
    ASSERT_NE(bitmapObject, nullptr);
    ASSERT_NE(pictureObject, nullptr);
    {
        vlUsing<vlEmbedRef> b(bitmapObject), p(pictureObject);
        EXPECT_EQ(b->kind & vlEmbedTypeMask, 5u);
        EXPECT_EQ(b->width, 30);
        EXPECT_NE(b->data, nullptr);
        EXPECT_EQ(p->kind & vlEmbedTypeMask, 9u);
        EXPECT_EQ(p->width, 40);
        EXPECT_NE(p->data, nullptr);
        // Use counts are made anew in reading: the one style that names the object gives it one
        // use.
        EXPECT_EQ(b->useCount, 1);
    }
    // Equal advances show that sizes and insets came back, not just the objects.
    EXPECT_EQ(advances(copy, 1, 3), advances(doc, 1, 3));
    EXPECT_EQ(advances(copy, 4, 6), advances(doc, 4, 6));
    std::string again = storedForm(copy);
    for (int key : {vlKeyStyles, vlKeyObjects, vlKeyStyleRuns}) {
        // Checked first because two missing records would compare as equal.
        EXPECT_FALSE(record(stored, key).empty()) << key;
        EXPECT_EQ(record(again, key), record(stored, key)) << "written back as it was read: key " << key;
    }
    const uint8_t x[1] = {'x'};
    // Offset 6 is right behind the last object, where plain text must again not pick up the
    // object's style.
    vlInsertText(copy, x, 1, 6, vlInsertModeData, 0, vlDrawNone);
    EXPECT_EQ(objectAt(copy, 6), nullptr);
}

TEST_F(EmbedTest, AStoredObjectPositionIsNeverTakenForALiveLink) {
    vlDocRef doc = docWith("ab");
    vlSetSelection(doc, 1, 1, 0, vlDrawNone);
    vlInsertEmbedRef(doc, picture(40, 10), -1, 0, nullptr, 0, vlDrawNone);
    // The styles as stored, the object's style naming a position far past
    // the objects there are, as large as an address.
    std::string styles;
    int32_t styleCount = 0;
    {
        vlMemRef out = vlNewMemory(&mem, 1, 0, 0, 0);
        // Packs the style list by hand in the order a document stores it: the insertion style as a
        // 16-bit number, then the records one after another through vlStyleFields.
        vlPackState s;
        vlBeginPack(&s, out);
        vlFieldPacker io{{}, &s};
        vlUsing<vlDoc> d(doc);
        vlPackNumber(&s, vlSize16, d->insertStyle);
        vlUsing<vlStyleInfo> list(d->styles);
        styleCount = list.count();
        for (int32_t i = 0; i < list.count(); ++i) {
            // The link is changed in a copy, so the live document keeps its object and can still
            // be stored below.
            vlStyleInfo copy = list[i];
            if (copy.embedRef != nullptr) copy.embedRef = reinterpret_cast<void*>(intptr_t{0x1000000});
            vlStyleFields(io, copy);
        }
        // Packing is ended before the bytes are taken out of the block.
        vlEndPack(&s);
        styles = vlStoredTest::bytesOf(out);
        vlDisposeMemory(out);
    }
    std::string stored = storedForm(doc);
    // The number of records goes along as the header's extra value, unchanged, so the link is the
    // one thing that is wrong.
    vlDocRef copy = readStoredForm(withRecord(stored, vlKeyStyles, styles, styleCount));
    // The number must be checked against the list of objects read, never used as a pointer.
    ASSERT_EQ(objectAt(copy, 1), nullptr) << "the style names no object";
    std::string again = storedForm(copy);
    EXPECT_FALSE(record(again, vlKeyStyles).empty());
}

TEST_F(EmbedTest, ObjectsStopWhereTheRecordsValuesEnd) {
    vlDocRef doc = docWith("ab");
    vlSetSelection(doc, 1, 1, 0, vlDrawNone);
    vlInsertEmbedRef(doc, picture(40, 10), -1, 0, nullptr, 0, vlDrawNone);
    vlSetSelection(doc, 4, 4, 0, vlDrawNone);
    vlInsertEmbedRef(doc, picture(30, 10), -1, 0, nullptr, 0, vlDrawNone);
    std::string stored = storedForm(doc);
    // The values of two objects under a count of sixty thousand.
    std::string stream = withRecord(stored, vlKeyObjects, recordData(stored, vlKeyObjects), 60000);
    // Every object made takes memory blocks: thousands of them are refused.
    qwsys::memFaults::failNthAlloc(3000);
    vlDocRef copy = nullptr;
    // Reading happens under the error catcher. Were objects made for the claimed count, the 3000th
    // allocation would fail and raised would not be 0.
    uint16_t raised = vlCatchErrors(&mem, [&] { copy = readStoredForm(stream); });
    // The fault is switched off ahead of the assertions, so that neither an early return nor the
    // later reading and writing runs with it set.
    qwsys::memFaults::reset();
    ASSERT_EQ(raised, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(textOf(copy), "a[]b[]");
    // Both true objects must come through whole, told apart by their widths of 40 and 30.
    for (auto [offset, width] : {std::pair{1, 40}, std::pair{4, 30}}) {
        vlMemRef obj = objectAt(copy, offset);
        ASSERT_NE(obj, nullptr) << offset;
        vlUsing<vlEmbedRef> o(obj);
        EXPECT_EQ(o->width, width);
    }
    EXPECT_EQ(record(storedForm(copy), vlKeyObjects), record(stored, vlKeyObjects)) << "written back with its true count";
}

TEST_F(EmbedTest, ADamagedStoredMetafileIsRefusedButItsBytesAreWrittenBack) {
    vlDocRef doc = docWith("ab");
    vlSetSelection(doc, 1, 1, 0, vlDrawNone);
    vlInsertEmbedRef(doc, picture(40, 10), -1, 0, nullptr, 0, vlDrawNone);
    std::string stored = storedForm(doc);
    // The metafile's header claims more words than it has.
    size_t at = stored.find(std::string("\x01\x00\x09\x00", 4));
    ASSERT_NE(at, std::string::npos);
    // One byte is changed in place, so the lengths stored around the metafile still fit and just
    // the metafile itself is refused.
    stored[at] = char(0x07);  // no metafile type
    vlDocRef copy = readStoredForm(stored);
    // The object's pair of characters stays in the text although its picture is gone.
    EXPECT_EQ(textOf(copy), "a[]b");
    vlMemRef obj = objectAt(copy, 1);
    ASSERT_NE(obj, nullptr);
    {
        vlUsing<vlEmbedRef> o(obj);
        EXPECT_EQ(o->data, nullptr);
        EXPECT_EQ(o->width, 40) << "the frame stays";
    }
    // Written again, the document keeps the object's bytes as it read them,
    // and so does a copy of it.
    EXPECT_EQ(recordData(storedForm(copy), vlKeyObjects), recordData(stored, vlKeyObjects));
    // A second pass must give the same bytes, so a damaged object does not change further with
    // repeated saving.
    vlDocRef again = readStoredForm(storedForm(copy));
    EXPECT_EQ(storedForm(again), storedForm(copy));
}

// Floating objects stand at a place on the page rather than in the text. They may name an embedded
// object and count as one of its uses.
class FloatingTest : public EmbedTest {
protected:
    // Adds a floating object that takes up the given exclusion rectangle. The embedded object may
    // be null, or one that already has other users.
    vlMemRef addFloating(vlDocRef ref, vlMemRef object, vlRect exclusion, uint32_t flags = 0) {
        vlUsing<vlDoc> doc(ref);
        vlFloatingObject f{};
        std::strcpy(f.name, "figure");
        f.flags = flags;
        f.color = 0xFFFFFF;
        // The outer rectangle is the exclusion moved to the origin: {100, 0, 140, 60} gives {0, 0,
        // 40, 60}. The inner one lies 2 inside it, {2, 2, 38, 58}.
        f.outer = vlRect{0, 0, exclusion.bottom - exclusion.top, exclusion.right - exclusion.left};
        f.inner = f.outer;
        vlInsetRect(&f.inner, 2, 2);
        f.object = object;
        if (object) {
            vlUsing<vlEmbedRef> o(object);
            // The use is counted here by hand, and the floating object's disposal gives it back.
            // Without it the shared object would be freed while a second one still names it.
            o->useCount += 1;
        }
        return vlAddFloatingObject(doc.get(), &f, &exclusion);
    }
};

TEST_F(FloatingTest, StoredFloatingObjectsReadLayOutAndWriteBackWithTheirObjects) {
    std::string words;
    for (int i = 0; i < 60; ++i) words += "words ";
    vlDocRef doc = docWith(words);
    // One frame for both objects, so that reading back has a shared link to restore.
    vlMemRef shared = frame(30, 20);
    addFloating(doc, shared, vlRect{0, 0, 40, 60}, vlFloatRead | vlFloatFramed);
    addFloating(doc, shared, vlRect{100, 0, 140, 60});
    std::string stored = storedForm(doc);
    vlDocRef copy = readStoredForm(stored);
    vlUsing<vlDoc> d(copy);
    ASSERT_EQ(vlCountFloatingObjects(d.get()), 2);
    vlRect exclusion;
    vlMemRef first = vlGetFloatingObject(d.get(), 0, &exclusion);
    vlMemRef second = vlGetFloatingObject(d.get(), 1, nullptr);
    EXPECT_EQ(exclusion.right, 60);
    vlFloatingObject a, b;
    vlGetMemoryRecord(first, 0, &a);
    vlGetMemoryRecord(second, 0, &b);
    EXPECT_STREQ(a.name, "figure");
    EXPECT_EQ(a.flags, uint32_t(vlFloatFramed)) << "the read flag is cleared";
    // Reading gives the object the default procedure.
    EXPECT_EQ(a.proc, &vlDefaultFloatingObjectProc);
    ASSERT_NE(a.object, nullptr);
    // Both links must lead to one object with two uses rather than to two equal ones.
    EXPECT_EQ(a.object, b.object) << "one embedded object for both";
    EXPECT_EQ(uses(a.object), 2);
    EXPECT_EQ(a.inner.left, 2);
    // Text keeps out of the figures: the first line's text starts right of
    // the first one.
    vlLayoutAll(d.get());
    {
        uint16_t index = 0;
        vlTextBlock* block = vlFindTextBlock(d.get(), 0, &index, {.rebuild = true, .load = true});
        // The handle of the lines is taken before the blocks are given back, after which block
        // must not be followed.
        vlMemRef lines = block->lines;
        vlUnuseMemory(d->blocks);
        vlLineRecord first;
        vlGetMemoryRecord(lines, 0, &first);
        // The first figure covers 0 to 60 across at the top of the page, so the text beside it
        // cannot start further left.
        EXPECT_GE(first.rect.left, 60);
        EXPECT_EQ(first.rect.top, 0);
    }
    std::string again = storedForm(copy);
    EXPECT_EQ(record(again, vlKeyObjects), record(stored, vlKeyObjects));
    EXPECT_EQ(record(again, vlKeyExclusionArea), record(stored, vlKeyExclusionArea));
    // The literal is split because a hex escape takes all hex digits that follow; written in one
    // piece, the 4002 would become part of it.
    EXPECT_NE(record(stored, vlKeyExclusionValues).find("\x02" "4002"), std::string::npos);
    EXPECT_EQ(record(again, vlKeyExclusionValues).find("\x02" "4002"), std::string::npos) << "the read flag is gone";
    EXPECT_NE(record(again, vlKeyExclusionValues).find("figure"), std::string::npos);
    // Drawing them and hit testing.
    vlDrawFloatingObjects(d.get(), vlFloatDraw);
    // The point is 110 down and 10 across, inside the second object's 100 to 140. At 70 down it
    // falls between the two objects, which gives -1.
    EXPECT_EQ(vlFloatingObjectAt(d.get(), vlPoint{110, 10}), 1);
    EXPECT_EQ(vlFloatingObjectAt(d.get(), vlPoint{70, 10}), -1);
    // Moved down by 50, the second object covers 150 to 190, so the point at 160 finds it.
    vlMoveFloatingObject(d.get(), 1, 0, 50);
    EXPECT_EQ(vlFloatingObjectAt(d.get(), vlPoint{160, 10}), 1);
}

TEST_F(FloatingTest, ALinkThatNamesNoObjectIsDropped) {
    vlDocRef doc = docWith("text");
    addFloating(doc, frame(10, 10), vlRect{0, 0, 20, 20});
    std::string stored = storedForm(doc);
    // Without the object list the link names nothing.
    auto [at, n] = recordOf(stored, vlKeyObjects);
    ASSERT_NE(at, std::string::npos);
    // The header goes with the data, leaving the other records in line.
    stored.erase(at, n);
    vlDocRef copy = readStoredForm(stored);
    vlUsing<vlDoc> d(copy);
    vlMemRef f = vlGetFloatingObject(d.get(), 0, nullptr);
    ASSERT_NE(f, nullptr);
    vlFloatingObject rec;
    vlGetMemoryRecord(f, 0, &rec);
    EXPECT_EQ(rec.object, nullptr);
    // Drawing has to cope with a floating object whose embedded object is null.
    vlDrawFloatingObjects(d.get(), vlFloatDraw);
}

// Only an embedded object (kind 0) is drawn and disposed by the default
// procedure a read object gets: a read object of another kind keeps no
// object, which nothing would give back (the fixture counts the blocks).
TEST_F(FloatingTest, AReadObjectOfAnotherKindKeepsNoEmbeddedObject) {
    vlDocRef doc = docWith("text");
    vlMemRef f = addFloating(doc, frame(10, 10), vlRect{0, 0, 20, 20});
    auto setKind = [&](int32_t kind) {
        vlUsing<vlFloatingObject> rec(f);
        rec->kind = kind;
    };
    // The kind is 1 just while the document is stored. It goes back to 0 so that the source
    // document's own disposal still frees the frame.
    setKind(1);
    const std::string stored = storedForm(doc);
    setKind(0);
    vlDocRef copy = readStoredForm(stored);
    vlUsing<vlDoc> d(copy);
    vlFloatingObject rec;
    vlGetMemoryRecord(vlGetFloatingObject(d.get(), 0, nullptr), 0, &rec);
    EXPECT_EQ(rec.kind, 1);
    EXPECT_EQ(rec.object, nullptr);
}

// A damaged stream may hold the floating objects twice: the second record
// replaces the first's objects, whose links are still stored positions then.
TEST_F(FloatingTest, ASecondRecordOfObjectsReplacesTheFirstsWhileTheirLinksAreStillPositions) {
    vlDocRef doc = docWith("text");
    addFloating(doc, frame(10, 10), vlRect{0, 0, 20, 20});
    std::string stored = storedForm(doc);
    auto [at, n] = recordOf(stored, vlKeyExclusionValues);
    ASSERT_NE(at, std::string::npos);
    // A copy of the whole record, header included, is put right behind the original, so both are
    // read before the links can become objects.
    stored.insert(at + n, stored.substr(at, n));
    vlDocRef copy = readStoredForm(stored);
    vlUsing<vlDoc> d(copy);
    // The second record replaces the first instead of adding to it.
    ASSERT_EQ(vlCountFloatingObjects(d.get()), 1);
    vlFloatingObject rec;
    vlGetMemoryRecord(vlGetFloatingObject(d.get(), 0, nullptr), 0, &rec);
    ASSERT_NE(rec.object, nullptr);
    // The first record's link must leave no use behind, or the object would outlive the document.
    EXPECT_EQ(uses(rec.object), 1);
}

TEST_F(FloatingTest, TwoObjectsSharingAnEmbeddedObjectFreeItWithTheLast) {
    vlDocRef doc = docWith("text");
    vlMemRef shared = frame(10, 10);
    addFloating(doc, shared, vlRect{0, 0, 20, 20});
    addFloating(doc, shared, vlRect{30, 0, 50, 20});
    EXPECT_EQ(uses(shared), 2);
    {
        vlUsing<vlDoc> d(doc);
        vlMemRef f = vlGetFloatingObject(d.get(), 0, nullptr);
        vlRect exclusion{0, 0, 20, 20};
        // Called directly with the dispose verb, the procedure gives back the one use that this
        // floating object holds.
        vlDefaultFloatingObjectProc(d.get(), f, &exclusion, nullptr, vlFloatDispose);
    }
    EXPECT_EQ(uses(shared), 1);
    // The document's disposal ends the other and frees the object (the
    // fixture counts the blocks).
}

// A floating object counts as a use of the style record that names its
// object: disposing it gives that use back, and a record left with none no
// longer names the object, so the object goes with its last use.
TEST_F(FloatingTest, DisposingOneGivesBackTheUseOfTheStyleNamingItsObject) {
    for (bool textKeepsTheObject : {true, false}) {
        SCOPED_TRACE(textKeepsTheObject ? "the text keeps the object" : "only the floating object has it");
        vlDocRef doc = docWith("ab");
        vlSetSelection(doc, 1, 1, 0, vlDrawNone);
        vlInsertEmbedRef(doc, frame(10, 10), -1, 0, nullptr, 0, vlDrawNone);
        vlMemRef obj = objectAt(doc, 1);
        // The usage of the style record that names the object, or -1 if there is none. The
        // object's address is passed on but not followed here, so this can be asked after the
        // object has gone.
        auto styleUses = [&] {
            vlUsing<vlDoc> d(doc);
            const int32_t index = vlStyleNamingObject(d.get(), obj);
            if (index < 0) return -1;
            vlUsing<vlStyleInfo> styles(d->styles);
            return styles[index].usage;
        };
        // The usage that the text alone accounts for, taken before the floating object is added.
        const int32_t textUses = styleUses();
        vlMemRef floating = addFloating(doc, obj, vlRect{0, 0, 20, 20});
        EXPECT_EQ(styleUses(), textUses + 1);
        // One use is the style's and one the floating object's; the style's usage is a separate
        // count that also rose by one.
        EXPECT_EQ(uses(obj), 2);
        if (!textKeepsTheObject) {
            {
                vlUsing<vlDoc> d(doc);
                vlSelectPair object{1, 3};
                // Takes the object's pair out of the text, so the floating object is left as the
                // record's one user.
                vlDeleteRanges(d.get(), &object, vlDrawNone);
            }
            EXPECT_EQ(textOf(doc), "ab");
            EXPECT_EQ(styleUses(), 1) << "the floating object's use keeps the record";
        }
        {
            vlUsing<vlDoc> d(doc);
            vlRect exclusion{0, 0, 20, 20};
            vlDefaultFloatingObjectProc(d.get(), floating, &exclusion, nullptr, vlFloatDispose);
        }
        if (textKeepsTheObject) {
            // With the text still there, both counts return to what they were before the floating
            // object came.
            EXPECT_EQ(styleUses(), textUses);
            EXPECT_EQ(uses(obj), 1);
            EXPECT_EQ(objectAt(doc, 1), obj);
        } else {
            // uses(obj) is not asked in this branch, as it would read the freed object.
            EXPECT_EQ(styleUses(), -1) << "no record names the object, which went with its last use";
        }
        dispose(doc);
    }
}

// Draws documents into a white 24-bit bitmap of 200 x 100.
class EmbedDrawing : public EmbedTest {
protected:
    void SetUp() override {
        // The base is set up first and torn down last, as the documents and the device belong to
        // it.
        EmbedTest::SetUp();
        bitmap_ = qwdraw::createBitmap(kW, kH, 1, 24, nullptr, 0);
        context_ = qwdraw::createMemoryContext(nullptr);
        // The bitmap selected before is remembered, since a selected bitmap has to be taken out of
        // its context before it is deleted.
        old_ = context_->selectBitmap(bitmap_);
        qwdraw::BrushHandle white = qwdraw::createSolidBrush(0xFFFFFF);
        // Filled with white, so a pixel that nothing has drawn reads 0xFFFFFF and stands apart
        // from black.
        context_->fillRect(qwdraw::Rect{0, 0, kW, kH}, white);
        qwdraw::deleteObject(white);
    }
    // The order matters: the old bitmap goes back in, the context is destroyed, and then the
    // bitmap is free to be deleted.
    void TearDown() override {
        context_->selectBitmap(old_);
        context_.reset();
        qwdraw::deleteObject(bitmap_);
        EmbedTest::TearDown();
    }
    void draw(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        // Keeps the document's usual device, which the last line puts back, so that the document
        // does not hold on to a closed one.
        vlDevice shared = doc->device;
        // From here the document's device draws into the bitmap's context, and the engine is
        // pointed at it as the current device.
        vlOpenDevice(&g, nullptr, context_.get(), &doc->device);
        g.currentDevice = &doc->device;
        vlRect all{0, 0, kH, kW};
        vlSetShapeRect(doc->visible, &all);
        // Laid out again, as the visible area and the device have both changed.
        vlLayoutAll(doc.get());
        vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawDirect);
        // The engine is turned back to the shared device before the other is closed.
        g.currentDevice = &g.sharedDevice;
        vlCloseDevice(&g, &doc->device);
        doc->device = shared;
    }
    uint32_t pixel(int x, int y) {
        qwdraw::ColorRef c = 0;
        // A failed read leaves c at 0, which is also black, so success is checked on its own.
        EXPECT_TRUE(qwdraw::readBitmapRow(bitmap_, x, y, 1, &c));
        return uint32_t(c);
    }
    static constexpr int kW = 200, kH = 100;
    qwdraw::BitmapHandle bitmap_, old_;
    std::unique_ptr<qwdraw::Context> context_;
};

TEST_F(EmbedDrawing, AFrameAndAPictureAreDrawnInTheirRectangles) {
    vlDocRef doc = docWith("ab", kW);
    vlSetSelection(doc, 1, 1, 0, vlDrawNone);
    vlInsertEmbedRef(doc, frame(40, 30), -1, 0, nullptr, 0, vlDrawNone);
    // Offset 3 is right behind the frame, so the two objects stand side by side in the line.
    vlSetSelection(doc, 3, 3, 0, vlDrawNone);
    vlInsertEmbedRef(doc, picture(20, 10), -1, 0, nullptr, 0, vlDrawNone);
    vlRect frameRect{}, pictureRect{};
    {
        vlUsing<vlDoc> d(doc);
        vlLayoutAll(d.get());
        vlUsing<vlEmbedRef> f(objectAt(doc, 1)), p(objectAt(doc, 3));
        ASSERT_TRUE(vlEmbedObjectRect(d.get(), 1, f.get(), &frameRect));
        ASSERT_TRUE(vlEmbedObjectRect(d.get(), 3, p.get(), &pictureRect));
    }
    draw(doc);
    // The frame's one-pixel black outline, white inside.
    EXPECT_EQ(pixel(frameRect.left, frameRect.top + 5), 0u);
    // right and bottom lie just outside the rectangle, so the last column and row are one less.
    EXPECT_EQ(pixel(frameRect.right - 1, frameRect.top + 5), 0u);
    EXPECT_EQ(pixel(frameRect.left + 5, frameRect.bottom - 1), 0u);
    EXPECT_EQ(pixel(frameRect.left + 5, frameRect.top + 5), 0xFFFFFFu);
    // The recorded rectangle played into the picture's frame.
    EXPECT_EQ(pixel(pictureRect.left, pictureRect.top + 3), 0u);
    EXPECT_EQ(pixel(pictureRect.left + 5, pictureRect.top), 0u);
}

// A metafile that cannot be played shows as an empty frame, as an object
// without a picture does, instead of leaving no trace.
TEST_F(EmbedDrawing, AMetafileThatCannotPlayIsFramed) {
    vlDocRef doc = docWith("ab", kW);
    vlSetSelection(doc, 1, 1, 0, vlDrawNone);
    auto rec = qwdraw::createMetafileContext();
    vlMetafileDesc desc{};
    // The handle is kept, so that the test can delete the metafile while the object still names
    // it.
    qwdraw::MetafileHandle gone = qwdraw::closeMetafile(std::move(rec));
    desc.metafile = vlObjectHandle(gone);
    desc.frame = vlRect{0, 0, 30, 40};
    desc.hScale = desc.vScale = 10;
    vlInsertEmbedRef(doc, vlNewEmbedRef(&mem, 9, &desc, 0, 0, 0, 0, vlEmbedHold::none), -1, 0, nullptr, 0, vlDrawNone);
    vlRect r{};
    {
        vlUsing<vlDoc> d(doc);
        vlLayoutAll(d.get());
        vlUsing<vlEmbedRef> o(objectAt(doc, 1));
        // The object does have its data, so the empty frame drawn below comes from the failed
        // playing and not from a missing picture.
        ASSERT_NE(o->data, nullptr);
        ASSERT_TRUE(vlEmbedObjectRect(d.get(), 1, o.get(), &r));
    }
    // The handle goes bad under the object.
    qwdraw::deleteObject(gone);
    draw(doc);
    EXPECT_EQ(pixel(r.left, r.top + 5), 0u);
    EXPECT_EQ(pixel(r.right - 1, r.top + 5), 0u);
    EXPECT_EQ(pixel(r.left + 5, r.bottom - 1), 0u);
    EXPECT_EQ(pixel(r.left + 5, r.top + 5), 0xFFFFFFu);
}

class FloatingDrawing : public EmbedDrawing, public testing::WithParamInterface<bool> {};

TEST_P(FloatingDrawing, FloatingObjectsAreDrawnWithThePage) {
    // False draws the document as built, true draws it after a trip through the stored form.
    const bool stored = GetParam();
    vlDocRef doc = docWith("ab", kW);
    vlMemRef object = frame(30, 20);
    {
        vlUsing<vlDoc> d(doc);
        vlFloatingObject f{};
        f.flags = vlFloatFramed;
        f.color = 0xFFFFFF;
        f.outer = vlRect{0, 0, 40, 60};
        f.inner = vlRect{2, 2, 38, 58};
        f.object = object;
        {
            vlUsing<vlEmbedRef> o(object);
            // Its one use, counted by hand: this class builds on EmbedDrawing and does not have
            // addFloating.
            o->useCount = 1;
        }
        // Top 10 and left 100, with a size of 40 x 60 as in the outer rectangle. The inner corner
        // therefore lies at 102 across and 12 down, which the pixels below rely on.
        vlRect exclusion{10, 100, 50, 160};
        vlAddFloatingObject(d.get(), &f, &exclusion);
    }
    if (stored) doc = readStoredForm(storedForm(doc));  // read back, laid out and drawn
    draw(doc);
    EXPECT_EQ(pixel(100, 30), 0x400000u) << "the frame around the outer rectangle";
    EXPECT_EQ(pixel(102, 20), 0u) << "the object's own black frame at the inner corner";
    EXPECT_EQ(pixel(110, 20), 0xFFFFFFu);
    vlUsing<vlDoc> d(doc);
    vlMemRef f = vlGetFloatingObject(d.get(), 0, nullptr);
    vlFloatingObject rec;
    vlGetMemoryRecord(f, 0, &rec);
    // Drawing the page must also clear the mark that asks for the object to be drawn.
    EXPECT_EQ(rec.flags & vlFloatNeedsDrawing, 0u);
}

INSTANTIATE_TEST_SUITE_P(BuiltAndStored, FloatingDrawing, testing::Bool());

TEST_F(EmbedTest, ScalingAStyleRescalesItsObjectOnce) {
    vlDocRef doc = docWith("ab");
    vlSetSelection(doc, 1, 1, 0, vlDrawNone);
    vlInsertEmbedRef(doc, frame(40, 30), -1, 0, nullptr, 0, vlDrawNone);
    vlMemRef obj = objectAt(doc, 1);
    // A second style of the same object (bold over the second character).
    changeStyle(doc, 2, 3, [](vlStyleInfo* v, vlStyleInfo* m) {
        // The value goes into the first record and the mask into the second, with all bits set.
        // The style then differs from its neighbour's while naming the same object.
        v->attr[vlWordBold] = 1;
        m->attr[vlWordBold] = -1;
    });
    {
        vlUsing<vlDoc> d(doc);
        vlUsing<vlStyleInfo> styles(d->styles);
        int holding = 0;
        for (int32_t i = 0; i < styles.count(); ++i) {
            if (styles[i].embedRef != obj) continue;
            ++holding;
            // Both records are scaled by 2 / 1. The object they share must grow once, from 40 x 30
            // to 80 x 60; growing with either record would give 160 x 120.
            vlScaleStyleInfo(d.get(), &styles[i], 2, 1);
        }
        // Makes sure that two records were really scaled, without which the sizes below would
        // prove nothing.
        EXPECT_EQ(holding, 2);
    }
    vlUsing<vlEmbedRef> o(obj);
    EXPECT_EQ(o->width, 80);
    EXPECT_EQ(o->height, 60);
}

}  // namespace
