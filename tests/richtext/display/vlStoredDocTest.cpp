// Documents through the stored format: what the writer stores, what the
// reader makes of it, and damaged streams.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlNamedStyles.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredRecords.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/core/vlVellumText.h"
#include "platform/draw/QWdrawBitmap.h"
#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawObjects.h"
#include "system/QWsysFile.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlShape.h"
#include "tests/richtext/core/vlStoredStreams.h"
#include "tests/support/QWtestSupport.h"
#include "vlEngineFixture.h"

namespace {

using namespace vlStoredTest;

// One record as it lies in the stream: a header of 20 hexadecimal digits, 4 for the key, 8 for the
// length and 8 for the auxiliary value, then the data. For most lists the auxiliary value is a
// count; for text it is the block's first offset, and for key 0 the document number.
struct Record {
    int16_t key;
    uint32_t length;
    int32_t aux;
    Bytes data;
};

// Splits a well-formed stream into its records.
std::vector<Record> recordsOf(const Bytes& stream) {
    std::vector<Record> out;
    size_t at = 0;
    while (at + vlRecordHeaderSize <= stream.size()) {
        Record r{};
        EXPECT_TRUE(vlParseRecordHeader(stream.data() + at, &r.key, &r.length, &r.aux));
        at += vlRecordHeaderSize;
        // A length that goes past the end makes substr return less than was asked, but at still
        // moves by the full length, so the check after the loop fails.
        r.data = stream.substr(at, r.length);
        at += r.length;
        out.push_back(r);
    }
    EXPECT_EQ(at, stream.size()) << "records fill the stream";
    return out;
}

std::vector<int16_t> keysOf(const std::vector<Record>& records) {
    std::vector<int16_t> keys;
    for (const Record& r : records) keys.push_back(r.key);
    return keys;
}

// Writes documents into memory, reads them back and builds records by hand. The helpers below fall
// into three groups: write and read run the stored format over a memory block, packed and the
// functions after it make single records with chosen values, and styledDoc with its setters gives
// a document that has something in nearly every list.
class StoredDocTest : public EngineTest {
protected:
    // The member hides the function of the same name, so the call has to name the namespace; it
    // adds only the engine's memory.
    vlMemRef memoryOf(const Bytes& bytes) { return vlStoredTest::memoryOf(&mem, bytes); }
    // Writes the document into memory; the end record too with `end`.
    Bytes write(vlDocRef doc, const std::vector<int16_t>* keys = nullptr, int32_t number = 0, bool end = false) {
        vlMemRef out = vlNewMemory(&mem, 1, 0, 256, 0);
        int32_t position = 0;
        // Without a key list the writer stores its full set of keys. The position it keeps has to
        // match the bytes in memory, which is checked once more after the optional end record.
        int32_t code = vlWriteDoc(doc, &position, keys ? keys->data() : nullptr,
                                  keys ? static_cast<uint16_t>(keys->size()) : 0, vlMemoryWriteProc, out, number);
        EXPECT_EQ(code, 0);
        if (end) {
            EXPECT_EQ(vlWriteDocEnd(doc, &position, vlMemoryWriteProc, out), 0);
        }
        EXPECT_EQ(position, vlGetMemoryCount(out)) << "the position is the size written";
        Bytes bytes = bytesOf(out);
        vlDisposeMemory(out);
        return bytes;
    }
    // Packed values of a hand-made record.
    struct Values {
        // Wraps a pack state that packed() owns, and each method returns the object, so the values
        // of a record read as one chain in stored order. The width matters as well as the value,
        // because the stream marks 16-bit and 32-bit numbers differently.
        vlPackState* s;
        Values& n16(int32_t v) {
            vlPackNumber(s, vlSize16, v);
            return *this;
        }
        Values& n32(int32_t v) {
            vlPackNumber(s, vlSize32, v);
            return *this;
        }
        Values& bytes(const Bytes& data) {
            vlPackBytes(s, data.data(), static_cast<int32_t>(data.size()));
            return *this;
        }
    };
    template <typename F>
    Bytes packed(F fill) {
        vlMemRef out = vlNewMemory(&mem, 1, 0, 0, 0);
        vlPackState s;
        vlBeginPack(&s, out);
        Values v{&s};
        fill(v);
        // The packing is ended before the bytes are copied, so the copy holds the complete record.
        vlEndPack(&s);
        Bytes data = bytesOf(out);
        vlDisposeMemory(out);
        return data;
    }
    // A document header of the version with the document flags; nothing else.
    Bytes docHeader(int32_t version, uint32_t docFlags = 0) {
        // Four numbers in order, the version first and the document flags last. The other tests
        // add their own records behind it, so a stream can claim an old version or a flag while
        // holding only the list under test.
        return record(0, packed([&](Values& v) { v.n32(version).n32(0x101).n32(0).n32(int32_t(docFlags)); }), 0);
    }
    // A font record: face name block, second name block, flags and zeros.
    Bytes fontValues(const Bytes& face, uint16_t flags) {
        return packed([&](Values& v) {
            v.bytes(face).bytes(Bytes(64, '\0')).n16(flags).n16(0).n16(0).n16(0).n32(0).n32(0).n32(0);
            for (int i = 0; i < 8; ++i) v.n32(0);
            v.n32(0x101).n16(0);
        });
    }

    // Reads a stream into a new document; the code through *code.
    vlDocRef read(const Bytes& stream, int32_t* code = nullptr, int32_t start = 0, int32_t* position = nullptr) {
        // The document comes back even when reading fails, so that callers can check what a
        // damaged stream leaves behind. Callers set their code to -5 first, which no case expects,
        // so a result that was never stored is noticed.
        vlDocRef doc = newDoc();
        vlMemRef source = memoryOf(stream);
        int32_t at = start;
        int32_t result = vlReadDoc(doc, &at, nullptr, 0, vlMemoryReadProc, source);
        // The source goes before the document is looked at, so nothing in the document may still
        // point into it.
        vlDisposeMemory(source);
        if (code) *code = result;
        if (position) *position = at;
        return doc;
    }

    // A document with several fonts, styles, paragraph formats, named styles
    // and links.
    vlDocRef styledDoc() {
        // The text is 73 bytes in four paragraphs, 0..24, 24..45, 45..69 and 69..73. The ranges
        // below overlap on purpose: bold on 4..9 and the larger size on 6..20 share 6..9, which
        // makes a style with both, and the face on 0..12 runs through them.
        vlDocRef doc = newDoc();
        insert(doc, "Question one asks about\rthe second paragraph\r\tand a tabbed third one\rlast");
        setFont(doc, {0, 12}, "Times New Roman");
        setFont(doc, {30, 40}, "Courier New");
        setStyle(doc, {4, 9}, [](vlStyleInfo& s, vlStyleInfo& m) { s.attr[vlWordBold] = -1, m.attr[vlWordBold] = -1; });
        // Sizes are points in 16.16 fixed point, so 18 points is 18 << 16. In the masks -1 marks a
        // field that is to be set; fields with 0 keep what the text has.
        setStyle(doc, {6, 20}, [](vlStyleInfo& s, vlStyleInfo& m) { s.size = 18 << 16, m.size = -1; });
        setStyle(doc, {44, 50}, [](vlStyleInfo& s, vlStyleInfo& m) {
            s.attr[vlWordUnderline] = -1, m.attr[vlWordUnderline] = -1;
            s.textColor = vlColor{0xFFFF, 0, 0x8000, 0};
            m.textColor = vlColor{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        });
        // One character is enough to choose a paragraph: 25..26 lies in the second, and 50..51 in
        // the third.
        setPar(doc, {25, 26}, [](vlParInfo& p, vlParInfo& m) {
            p.alignment = 1, m.alignment = -1;
            p.leftIndent = 720, m.leftIndent = -1;
            p.spaceBefore = 120, m.spaceBefore = -1;
        });
        setPar(doc, {50, 51}, [](vlParInfo& p, vlParInfo& m) {
            p.itemCount = 2, m.itemCount = -1;
            p.items[0].tab = vlTabStop{1, 1440, 0, 0};
            p.items[1].tab = vlTabStop{4, 2880, '.', 0};
            // The tab stops are a block of records, so their mask is filled with 0xFF bytes
            // instead of naming each field.
            std::memset(&m.items, 0xFF, sizeof m.items);
        });
        // The style sheet is a copy of style record 0 with italic added, so it differs from a
        // record in the list by a single attribute.
        vlStyleInfo sheet;
        vlFillStyleInfo(&sheet, 0);
        {
            vlUsing<vlDoc> d(doc);
            vlGetMemoryRecord(d->styles, 0, &sheet);
        }
        sheet.attr[vlWordItalic] = -1;
        int32_t sheetId = vlAddStyleSheet(doc, &sheet, nullptr);
        {
            vlUsing<vlDoc> d(doc);
            vlNamedStyle named{};
            std::strcpy(named.name, "HTML Code");
            named.sheetId = static_cast<int16_t>(sheetId);
            named.parId = 0;
            *static_cast<vlNamedStyle*>(vlAppendMemory(d->namedStyles, 1, 1)) = named;
            vlUnuseMemory(d->namedStyles);
            // "Plain" is shorter than "HTML Code". Without the clearing, "ode" would remain behind
            // its closing zero in the name field.
            std::memset(named.name, 0, sizeof named.name);
            std::strcpy(named.name, "Plain");
            named.sheetId = 0;
            *static_cast<vlNamedStyle*>(vlAppendMemory(d->namedStyles, 1, 1)) = named;
            vlUnuseMemory(d->namedStyles);
            // One name fits into the link record and the one of 100 letters does not, so both ways
            // of keeping a name go through the stream. The last link is in the target list, which
            // is stored under a key of its own.
            addLink(d.get(), d->sourceLinks, 0, 8, "short name", 11);
            addLink(d.get(), d->sourceLinks, 24, 30, std::string(100, 'L').c_str(), 12);
            addLink(d.get(), d->targetLinks, 60, 64, "target", 13);
        }
        endLinksPastText(doc);
        return doc;
    }
    // Puts the end entries of the link lists past the text, where text
    // insertion keeps them once links move with the text.
    void endLinksPastText(vlDocRef ref) {
        vlUsing<vlDoc> d(ref);
        for (vlMemRef list : {d->sourceLinks, d->targetLinks}) {
            // The last entry of each list is not a link but its end mark. Here it goes to textSize
            // + 2, the offset at which the run lists end too.
            vlUsing<vlLinkInfo> links(list);
            links[links.count() - 1].begin = links[links.count() - 1].end = d->textSize + 2;
        }
    }
    void setFont(vlDocRef doc, vlSelectPair range, const char* face) {
        vlFontInfo font, mask;
        vlFillFontInfo(&font, 0);
        vlFillFontInfo(&mask, 0);
        // The flag says that the name ends with a zero; without it the first byte would be taken
        // as a length. One 0xFF at the start of the mask's name is enough to set the face.
        font.flags = vlFontNameZ;
        std::strcpy(font.faceName, face);
        mask.faceName[0] = char(0xFF);
        vlSetFontInfo(doc, &range, &font, &mask, vlDrawNone);
    }
    // Both records start out blank, so the callback names just the fields it changes, once with
    // the value in s and once with the mark in m.
    template <typename F>
    void setStyle(vlDocRef doc, vlSelectPair range, F f) {
        vlStyleInfo s, m;
        vlFillStyleInfo(&s, 0);
        vlFillStyleInfo(&m, 0);
        f(s, m);
        vlSetStyleInfo(doc, &range, &s, &m, vlDrawNone);
    }
    // The same pattern as for styles, for paragraph formats: p takes the values and m the marks.
    template <typename F>
    void setPar(vlDocRef doc, vlSelectPair range, F f) {
        vlParInfo p, m;
        vlFillParInfo(&p, 0);
        vlFillParInfo(&m, 0);
        f(p, m);
        vlSetParInfo(doc, &range, &p, &m, vlDrawNone);
    }
    // Inserts a link before the list's end entry.
    void addLink(vlDoc* doc, vlMemRef list, int32_t begin, int32_t end, const char* name, int32_t id) {
        // The values are derived from the id, so a field that was lost or swapped in the stream is
        // recognised: id 12 gives 24, -12 and 0x1000C.
        vlLinkInfo link{};
        link.begin = begin;
        link.end = end;
        link.id = id;
        link.valueA = id * 2;
        link.valueB = -id;
        link.valueC = 0x10000 + id;
        link.currentStyle = 1;
        link.stateStyle[1] = 2;
        size_t n = std::strlen(name);
        // A name needs room for its closing zero, so one exactly as long as the field goes into a
        // memory block of its own, n + 1 bytes long.
        if (n < sizeof link.text) {
            std::strcpy(link.text, name);
        } else {
            link.longText = vlNewMemory(&mem, 1, static_cast<int32_t>(n + 1), 0, 1);
            std::memcpy(vlUseMemory(link.longText), name, n);
            vlUnuseMemory(link.longText);
        }
        // Goes in before the end entry, which has to stay last, so links keep the order in which
        // they are added.
        int32_t at = vlGetMemoryCount(list) - 1;
        *static_cast<vlLinkInfo*>(vlInsertMemory(list, at, 1)) = link;
        vlUnuseMemory(list);
        (void)doc;
    }
};

// --- What the writer stores ------------------------------------------------------------

TEST_F(StoredDocTest, AnEmptyDocumentWithAllKeys) {
    // A new document has no text and still writes its lists, because each of them holds at least a
    // first record or an end entry. Key 2, the text, is missing, as there is nothing to store.
    vlDocRef doc = newDoc();
    std::vector<Record> records = recordsOf(write(doc));
    EXPECT_EQ(keysOf(records), (std::vector<int16_t>{-1, 0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 19, 296, 297}));
    EXPECT_EQ(records[0].data, kMagic);
    EXPECT_EQ(records[0].aux, vlStoredVersion);
    // Returns -999 for a key that is not there, so a missing record cannot pass for one with a
    // count of 0.
    auto auxOf = [&](int16_t key) {
        for (const Record& r : records)
            if (r.key == key) return r.aux;
        return -999;
    };
    EXPECT_EQ(auxOf(0), 0);
    EXPECT_EQ(auxOf(1), 1) << "one block";
    EXPECT_EQ(auxOf(4), 2) << "the first run and the end run";
    EXPECT_EQ(auxOf(5), 2);
    EXPECT_EQ(auxOf(6), 1);
    EXPECT_EQ(auxOf(12), 1) << "the insertion point";
    EXPECT_EQ(auxOf(296), 1) << "the end entry";
    for (const Record& r : records) EXPECT_EQ(r.data.back(), 3) << "values end with 0x03: key " << r.key;
    // Key 0 starts with the version; key 4 holds runs (0, 0) and (2, 0).
    EXPECT_EQ(records[1].data.substr(0, 7), b({2, '3', '0', '0', '0', '2', 2}));
    // Read byte by byte: 2 announces a 32-bit number and "0" is the first offset, 0x81 repeats the
    // value before it as the index, then 2 and "2" give the offset of the end run, 1 and "0" its
    // 16-bit index, and 3 closes the record.
    EXPECT_EQ(records[3].data, b({2, '0', 0x81, 2, '2', 1, '0', 3})) << "index 0 repeats offset 0";
}

TEST_F(StoredDocTest, OnlyTheListedKeysAreWrittenInListOrder) {
    vlDocRef doc = newDoc();
    insert(doc, "text");
    // The order is not ascending, 6 stands before 5, and the stream must follow the list. Key 25
    // is listed but has nothing to write, and the stream header comes first without being listed.
    std::vector<int16_t> keys{0, 1, 2, 4, 6, 5, 7, 25, 8};
    std::vector<Record> records = recordsOf(write(doc, &keys));
    EXPECT_EQ(keysOf(records), (std::vector<int16_t>{-1, 0, 1, 2, 4, 6, 5, 7, 8}));
    // A byte block is a 0, the length in digits, a comma and then the bytes themselves, so text
    // needs no escaping.
    EXPECT_EQ(records[3].data, b({0, '4', ','}) + "text" + b({3}));
    EXPECT_EQ(records[3].aux, 0) << "the block's first offset";
}

TEST_F(StoredDocTest, TheDocumentNumberIsKeyZerosAuxiliaryValueOnly) {
    vlDocRef doc = newDoc();
    Bytes stream = write(doc, nullptr, 3);
    // Compares two conditions, so it fails both when key 0 lacks the number and when another
    // record carries it. 3 is usable as a marker because no list of an empty document counts
    // three.
    for (const Record& r : recordsOf(stream)) EXPECT_EQ(r.aux == 3, r.key == 0) << r.key;
}

TEST_F(StoredDocTest, TheEndRecordIsTwentySixBytes) {
    vlDocRef doc = newDoc();
    Bytes withEnd = write(doc, nullptr, 0, true);
    Bytes without = write(doc);
    ASSERT_EQ(withEnd.size(), without.size() + vlMarkerRecordSize);
    // Key FFFE is -2, the length 6 and the auxiliary value the version 0x30002, which makes 20
    // digits and 6 bytes of data. The stream header differs from it only in its key, FFFF.
    EXPECT_EQ(withEnd.substr(without.size()), "FFFE0000000600030002" + kMagic);
    EXPECT_EQ(withEnd.substr(0, vlMarkerRecordSize), "FFFF0000000600030002" + kMagic);
}

// A sink that keeps every other byte of what it is given.
int32_t halvingSink(void* data, uint16_t verb, int32_t* position, int32_t* length, vlMemRef file) {
    // Pieces no longer than a record header pass unchanged, because a header cut in half could not
    // be parsed. The shorter length goes into a local variable, so the writer learns of the loss
    // only from the position.
    if (verb != vlIoBytes || *length <= vlRecordHeaderSize) return vlMemoryWriteProc(data, verb, position, length, file);
    std::string half;
    for (int32_t i = 0; i < *length; i += 2) half += static_cast<const char*>(data)[i];
    int32_t n = static_cast<int32_t>(half.size());
    return vlMemoryWriteProc(half.data(), verb, position, &n, file);
}

TEST_F(StoredDocTest, ASinkThatTransformsDataGetsTheHeaderItProduced) {
    vlDocRef doc = newDoc();
    insert(doc, "abcdefghijklmnopqrstuvwxyz0123456789");
    vlMemRef out = vlNewMemory(&mem, 1, 0, 256, 0);
    int32_t position = 0;
    // Key 2 alone gives a stream of two records, the stream header, whose 6 bytes of data pass
    // whole, and the text.
    std::vector<int16_t> keys{2};
    ASSERT_EQ(vlWriteDoc(doc, &position, keys.data(), 1, halvingSink, out, 0), 0);
    std::vector<Record> records = recordsOf(bytesOf(out));
    ASSERT_EQ(records.size(), 2u);
    // The text record has 41 bytes: the 0, two digits of length, the comma, 36 characters and the
    // closing 3. Every other byte of it leaves 21, and the header has to say 21, although it was
    // first written before the sink had shortened anything.
    EXPECT_EQ(records[1].length, (3u + 36 + 1 + 1 + 1) / 2) << "the header was written again";
    vlDisposeMemory(out);
}

// --- Round trips -----------------------------------------------------------------------------

TEST_F(StoredDocTest, WriteReadWriteGivesTheSameBytes) {
    vlDocRef original = styledDoc();
    checkInvariants(original);
    // The bytes written first are the yardstick. The fields in between are compared as well so
    // that a failure tells which list went wrong; equal bytes alone would also result if the
    // writer left the same thing out both times.
    Bytes first = write(original);
    int32_t code = -5;
    vlDocRef copy = read(first, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(textOf(copy), textOf(original));
    EXPECT_EQ(styleMap(copy), styleMap(original));
    {
        vlUsing<vlDoc> a(original), c(copy);
        EXPECT_EQ(runsOf(a->parRuns).size(), runsOf(c->parRuns).size());
        EXPECT_EQ(vlGetMemoryCount(a->fonts), vlGetMemoryCount(c->fonts));
        EXPECT_EQ(vlGetMemoryCount(a->styles), vlGetMemoryCount(c->styles));
        EXPECT_EQ(vlGetMemoryCount(a->pars), vlGetMemoryCount(c->pars));
        ASSERT_EQ(vlGetMemoryCount(c->namedStyles), 2);
        vlNamedStyle named;
        vlGetMemoryRecord(c->namedStyles, 0, &named);
        EXPECT_STREQ(named.name, "HTML Code");
        // Two links and the end entry. The links were added in text order, so 0 is the short name
        // and 1 the one with 100 letters.
        ASSERT_EQ(vlGetMemoryCount(c->sourceLinks), 3);
        vlLinkInfo link;
        vlGetMemoryRecord(c->sourceLinks, 1, &link);
        ASSERT_NE(link.longText, nullptr);
        EXPECT_EQ(bytesOf(link.longText), std::string(100, 'L') + '\0');
        EXPECT_EQ(link.valueC, 0x1000C);
        vlGetMemoryRecord(c->sourceLinks, 0, &link);
        EXPECT_STREQ(link.text, "short name");
        EXPECT_EQ(link.valueB, -11);
    }
    // Bytes 0..4 lie within the first font range, 0..12, and before bold starts at 4, so the face
    // is the same over all of them.
    vlSelectPair all{0, 4};
    vlFontInfo font, mask;
    vlGetFontInfo(copy, &all, 0, &font, &mask);
    vlNameView face = vlFontName(&font, false);
    EXPECT_EQ(std::string(face.text, size_t(face.length)), "Times New Roman");
    vlParInfo par, parMask;
    vlSelectPair tabbed{50, 51};
    vlGetParInfo(copy, &tabbed, 0, &par, &parMask);
    EXPECT_EQ(par.itemCount, 2);
    EXPECT_EQ(par.items[1].tab.leader, '.');
    // The result counts from 1: the name is in record 0.
    EXPECT_EQ(vlFindNamedStyle(copy, "HTML Code"), 1);

    EXPECT_TRUE(write(copy) == first) << "written again, the same bytes";
}

TEST_F(StoredDocTest, TheBanksKeyListKeepsTheTextAndItsFormats) {
    vlDocRef original = styledDoc();
    // The list leaves out the named styles, key 23, and the links, keys 296 and 297. The
    // comparison therefore covers text and styles only, and the second writing has to use the same
    // list to give the same bytes.
    std::vector<int16_t> bankKeys{0, 1, 2, 4, 6, 5, 7, 25, 8};
    Bytes stored = write(original, &bankKeys);
    int32_t code = -5;
    vlDocRef copy = read(stored, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(textOf(copy), textOf(original));
    EXPECT_EQ(styleMap(copy), styleMap(original));
    EXPECT_TRUE(write(copy, &bankKeys) == stored);
    checkInvariants(copy);
}

TEST_F(StoredDocTest, LongTextSpansSeveralBlocks) {
    vlDocRef original = newDoc();
    std::string text;
    // The lines go in one at a time and the expected text grows beside them, so the test does not
    // depend on how the engine divides the text into blocks.
    for (int i = 0; i < 600; ++i) {
        std::string line = "Line " + std::to_string(i) + " of a long answer.\r";
        insert(original, line);
        text += line;
    }
    // The text has moved on since the lists were made, so their end entries are put behind it
    // before the first writing. Otherwise the copy, which gets them there when read, would write
    // different bytes.
    endLinksPastText(original);
    {
        vlUsing<vlDoc> doc(original);
        // Makes sure the text really needs more than two blocks; with fewer the test would pass
        // without trying anything.
        ASSERT_GT(vlGetMemoryCount(doc->blocks), 2);
    }
    Bytes first = write(original);
    vlDocRef copy = read(first);
    EXPECT_TRUE(textOf(copy) == text);
    EXPECT_TRUE(write(copy) == first);
}

TEST_F(StoredDocTest, StoredUsageCountsNeverLetCleanupDropARecordInUse) {
    vlDocRef source = newDoc();
    insert(source, "abcdef");
    setStyle(source, {0, 3}, [](vlStyleInfo& s, vlStyleInfo& m) { s.attr[vlWordBold] = -1, m.attr[vlWordBold] = -1; });
    {
        // A stream from elsewhere whose counts are wrong.
        vlUsing<vlDoc> d(source);
        vlUsing<vlStyleInfo> styles(d->styles);
        // With a count of 0 each style looks unused, although the runs refer to it.
        for (int32_t i = 0; i < styles.count(); ++i) styles[i].usage = 0;
    }
    vlDocRef doc = read(write(source));
    std::vector<int> before = styleMap(doc);
    // Setting another style gives the engine an occasion to clear out unused records. If the
    // reader had believed the stored zeros, the bold record of 0..3 could go while its run still
    // pointed at it.
    setStyle(doc, {4, 6}, [](vlStyleInfo& s, vlStyleInfo& m) { s.attr[vlWordItalic] = -1, m.attr[vlWordItalic] = -1; });
    std::vector<int> after = styleMap(doc);
    vlUsing<vlDoc> d(doc);
    vlStyleInfo bold;
    // The record is looked up through the map made after the change, since indexes may have moved
    // by then.
    vlGetMemoryRecord(d->styles, after[0], &bold);
    EXPECT_EQ(bold.attr[vlWordBold], -1) << "the bold record is still there";
    EXPECT_EQ(after[0], after[2]);
    EXPECT_NE(after[3], after[0]);
    EXPECT_EQ(before[0], before[1]);
}

TEST_F(StoredDocTest, ADocumentMeasuredAtAnotherResolutionIsRescaled) {
    vlDocRef source = newDoc();
    insert(source, "scaled\rtext");
    setPar(source, {0, 1}, [](vlParInfo& p, vlParInfo& m) { p.leftIndent = 240, m.leftIndent = -1; });
    {
        vlUsing<vlDoc> d(source);
        // Both halves of the number are dots per inch, 0x78 = 120 across and down. The reading
        // side works at 0x60 = 96, so each measure is multiplied by 96 / 120 = 0.8: 1200 becomes
        // 960, 600 becomes 480 and the indent of 240 becomes 192.
        d->resolution = 0x00780078;  // 120 dots per inch
        vlUsing<vlStyleInfo> styles(d->styles);
        styles[0].scaled[0] = 1200;
        vlUsing<vlRect> page(d->page);
        // Record 0 is the bounds and record 1 the only part, and the two have to agree.
        page[0] = page[1] = vlRect{0, 0, 1200, 600};
    }
    Bytes stream = write(source);
    vlDocRef doc = read(stream);
    vlUsing<vlDoc> d(doc);
    EXPECT_EQ(d->resolution, 0x00600060);
    vlStyleInfo style;
    vlGetMemoryRecord(d->styles, 0, &style);
    EXPECT_EQ(style.scaled[0], 960);
    vlParInfo par;
    vlSelectPair first{0, 1};
    vlParInfo mask;
    vlGetParInfo(doc, &first, 0, &par, &mask);
    EXPECT_EQ(par.leftIndent, 192);
    vlRect page;
    vlGetMemoryRecord(d->page, 1, &page);
    EXPECT_EQ(page.bottom, 960);
    EXPECT_EQ(page.right, 480);
}

TEST_F(StoredDocTest, ThroughTheEnginesFileProcedures) {
    qwtest::TempDir dir;
    std::string path = dir.file("doc.vt");
    vlDocRef original = styledDoc();
    // The engine's own file procedures, chosen below by passing null, find the open file through a
    // memory block that holds its handle.
    vlMemRef file = vlNewMemory(&mem, sizeof(qwsys::FileHandle), 1, 0, 1);
    auto setHandle = [&](qwsys::FileHandle h) {
        *static_cast<qwsys::FileHandle*>(vlUseMemory(file)) = h;
        vlUnuseMemory(file);
    };
    qwsys::FileHandle out = qwsys::fileCreateAlways(path, qwsys::kAccessReadWrite);
    ASSERT_NE(out, nullptr);
    setHandle(out);
    int32_t position = 0;
    EXPECT_EQ(vlWriteDoc(original, &position, nullptr, 0, nullptr, file, 0), 0);
    EXPECT_EQ(vlWriteDocEnd(original, &position, nullptr, file), 0);
    qwsys::fileClose(out);
    Bytes stored = qwtest::readFile(path);
    EXPECT_EQ(static_cast<int32_t>(stored.size()), position);
    // Ties the file path to the memory path: the streams are equal, so what the other tests show
    // for memory holds for files too.
    EXPECT_TRUE(stored == write(original, nullptr, 0, true)) << "the same bytes as through memory";

    qwsys::FileHandle in = qwsys::fileOpenExisting(path, qwsys::kAccessRead);
    ASSERT_NE(in, nullptr);
    setHandle(in);
    vlDocRef copy = newDoc();
    position = 0;
    EXPECT_EQ(vlReadDoc(copy, &position, nullptr, 0, nullptr, file), 0);
    EXPECT_EQ(position, static_cast<int32_t>(stored.size()));
    qwsys::fileClose(in);
    EXPECT_EQ(textOf(copy), textOf(original));

    // A write that fails part way: the error comes back, what was written stays.
    out = qwsys::fileCreateAlways(path, qwsys::kAccessReadWrite);
    setHandle(out);
    // Lets the sixth write fail, which is after the stream header is complete. The error code has
    // to come back through vlWriteDoc, and the file keeps what was written up to then, a true
    // beginning of the full stream.
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 6);
    position = 0;
    EXPECT_EQ(vlWriteDoc(original, &position, nullptr, 0, nullptr, file, 0), vlErrEndOfData);
    // The fault is lifted at once, so that closing and reading the file below run normally.
    qwsys::fileFaults::reset();
    qwsys::fileClose(out);
    Bytes partial = qwtest::readFile(path);
    EXPECT_EQ(partial, stored.substr(0, partial.size()));
    EXPECT_GT(partial.size(), size_t(vlMarkerRecordSize));
    vlDisposeMemory(file);
    EXPECT_EQ(textOf(original).size(), 73u) << "the document is untouched";
}

// --- Reading -----------------------------------------------------------------------------------

TEST_F(StoredDocTest, WhatAStreamMayStartWith) {
    vlDocRef source = newDoc();
    insert(source, "hello");
    std::vector<Record> records = recordsOf(write(source));
    // The same records without the stream header. Since records[1] is key 0, cutting its header
    // and data off the front gives a stream that starts with key 1.
    Bytes keyZeroFirst;
    for (const Record& r : records)
        if (r.key != -1) keyZeroFirst += record(r.key, r.data, r.aux);
    // A stream may begin with its header or directly with key 0; with anything else it is refused.
    // An empty source is told apart from a bad one by its own code, vlErrEndOfData.
    struct Case {
        const char* name;
        Bytes stream;
        int32_t code;
    } cases[] = {
        {"only key 0 and no stream header", keyZeroFirst, 0},
        {"key 1 first", keyZeroFirst.substr(vlRecordHeaderSize + records[1].length), vlErrBadStream},
        {"stream header without 77AA", record(-1, b({1, '7', '7', 'A', 'B', 3}), vlStoredVersion) + keyZeroFirst,
         vlErrBadStream},
        {"bad hexadecimal in a header", "FFFF00000006000300G2" + kMagic, vlErrBadStream},
        {"a header cut short", "FFFF0000000", vlErrBadStream},
        {"nothing", "", vlErrEndOfData},
    };
    for (const Case& c : cases) {
        int32_t code = -5;
        vlDocRef doc = read(c.stream, &code);
        EXPECT_EQ(code, c.code) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(textOf(doc), "hello") << c.name;
        }
        // Holds for the refused streams too: the document that was to be filled has to stay
        // usable.
        checkInvariants(doc);
    }
}

TEST_F(StoredDocTest, UnknownAndUnhandledKeysAreSkipped) {
    vlDocRef source = newDoc();
    insert(source, "kept");
    Bytes stream = write(source);
    // A well-formed record with one number, so the reader has no reason but the key to pass over
    // it.
    Bytes junk = b({2, '5', 3});
    Bytes extra = record(21, junk, 0) + record(25, junk, 0) + record(3, junk, 0) + record(20, junk, 0) +
                  record(24, junk, 0) + record(0x100, junk, 0);
    int32_t code = -5;
    vlDocRef doc = read(stream + extra, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(textOf(doc), "kept");
}

TEST_F(StoredDocTest, ReadingAtTheEndFails) {
    vlDocRef source = newDoc();
    Bytes stream = write(source);
    int32_t code = 0;
    // Starts behind the last byte. This is what a loop that reads one document after another meets
    // at the end, so it is an error and not an empty document.
    read(stream, &code, static_cast<int32_t>(stream.size()));
    EXPECT_EQ(code, vlErrEndOfData);
}

TEST_F(StoredDocTest, ReadingStopsAtTheEndRecordAndLeavesThePositionAfterIt) {
    vlDocRef source = newDoc();
    insert(source, "first");
    Bytes stream = write(source, nullptr, 0, true);
    // These bytes could not be parsed as a header, so reading even one record too many would turn
    // the result into an error. The position lets a caller go on with its own data behind the
    // document.
    Bytes after = "trailing bytes that are not a record";
    int32_t code = -5, position = 0;
    vlDocRef doc = read(stream + after, &code, 0, &position);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(position, static_cast<int32_t>(stream.size()));
    EXPECT_EQ(textOf(doc), "first");
}

TEST_F(StoredDocTest, OtherCharacterSettingsAreAcceptedSilently) {
    vlDocRef source = newDoc();
    insert(source, "abc");
    Bytes stream = write(source);
    // The setting is changed after writing, so the stream and the engine disagree about the tab
    // code. It is put back before the checks, because it belongs to the engine and not to this
    // document.
    g.codes.tab = 11;
    int32_t code = -5;
    vlDocRef doc = read(stream, &code);
    g.codes.tab = 9;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(textOf(doc), "abc");
}

TEST_F(StoredDocTest, AFurtherDocumentWithoutATargetIsSkipped) {
    vlDocRef one = newDoc();
    insert(one, "one");
    vlDocRef two = newDoc();
    insert(two, "second document");
    // The second stream carries document number 1 and follows without an end record between the
    // two. Its records must not replace or extend the text of the first.
    Bytes stream = write(one) + write(two, nullptr, 1);
    int32_t code = -5;
    vlDocRef doc = read(stream, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(textOf(doc), "one");
}

TEST_F(StoredDocTest, BlocksReadAreMarkedForLayoutAndRunsPastTheListGoToStyleZero) {
    vlDocRef source = newDoc();
    insert(source, "abc");
    std::vector<Record> records = recordsOf(write(source));
    Bytes stream;
    // Replaces only the style runs, by (0, style 7) and (5, style 0). The text has 3 bytes, so the
    // end run at 5 is right and the index 7 is the one thing out of range.
    for (const Record& r : records) {
        if (r.key == vlKeyStyleRuns)
            stream += record(4, b({2, '0', 1, '7', 2, '5', 1, '0', 3}), 2);
        else
            stream += record(r.key, r.data, r.aux);
    }
    vlDocRef doc = read(stream);
    vlUsing<vlDoc> d(doc);
    std::vector<vlStyleRun> runs = runsOf(d->styleRuns);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].index, 0) << "index 7 names no style";
    EXPECT_EQ(runs[1].offset, 3 + 2);
    vlTextBlock block;
    vlGetMemoryRecord(d->blocks, 0, &block);
    // A block that comes from a stream carries no valid layout of this engine, so the flag has to
    // be set before it is measured or drawn.
    EXPECT_TRUE(block.flags & 0x80);
}

TEST_F(StoredDocTest, RunsBeforeTheTextLeaveNoEmptyRunAndWriteBackAsRead) {
    vlDocRef source = newDoc();
    insert(source, "abc\rdef");
    std::vector<Record> records = recordsOf(write(source));
    // Runs from -1: the run at 0 after it is the text's first run.
    Bytes runs = packed([](Values& v) { v.n32(-1).n16(0).n32(0).n16(0).n32(4).n16(0).n32(0x7FFFFFFF).n16(0); });
    // Style and paragraph runs have the same stored form, so the same bytes serve for both keys.
    // The last run claims 0x7FFFFFFF as its offset and must come back at the end of the text.
    for (int16_t key : {vlKeyStyleRuns, vlKeyParRuns}) {
        SCOPED_TRACE(key);
        Bytes stream;
        for (const Record& r : records) stream += r.key == key ? record(key, runs, 4) : record(r.key, r.data, r.aux);
        vlDocRef doc = read(stream);
        {
            vlUsing<vlDoc> d(doc);
            std::vector<vlStyleRun> list = runsOf(key == vlKeyStyleRuns ? d->styleRuns : d->parRuns);
            ASSERT_GE(list.size(), 2u);
            EXPECT_EQ(list[0].offset, 0);
            // Offsets must rise strictly: two runs at one offset would leave an empty run between
            // them.
            for (size_t i = 1; i < list.size(); ++i) EXPECT_GT(list[i].offset, list[i - 1].offset) << i;
        }
        Bytes once = write(doc);
        // The first reading may repair what it finds, so the comparison starts with the bytes
        // written after it.
        EXPECT_EQ(write(read(once)), once) << "write, read, write keeps the bytes";
    }
}

// A paragraph format starting inside a paragraph (a damaged stream) starts
// with the next paragraph, or goes: every export and the layout then agree
// on where paragraphs end.
TEST_F(StoredDocTest, ParagraphRunsStartWithAParagraph) {
    vlDocRef source = newDoc();
    insert(source, "abc\rdef\rgh");
    // Gives the paragraph list a second record, so index 1 in the cases below is valid and only
    // the offsets are wrong. Paragraphs start at 0, 4 and 8.
    changePar(source, 4, 8, [](vlParInfo* v, vlParInfo* m) {
        v->alignment = 1;
        m->alignment = -1;
    });
    std::vector<Record> records = recordsOf(write(source));
    // In the third case the run at 1 would have to move to 4, where another begins, so it is
    // dropped. The run at 4 then has the same format as the one at 0 and joins it, which leaves
    // one run.
    struct {
        std::vector<std::pair<int32_t, int16_t>> stored, read;  // offset, record
    } cases[] = {
        {{{0, 0}, {2, 1}, {8, 0}}, {{0, 0}, {4, 1}, {8, 0}}},  // moves to the next paragraph
        {{{0, 0}, {9, 1}}, {{0, 0}}},                          // inside the last paragraph: goes
        {{{0, 0}, {1, 1}, {4, 0}}, {{0, 0}}},                  // would meet the next run: goes
    };
    for (const auto& c : cases) {
        Bytes runs = packed([&](Values& v) {
            for (auto [offset, index] : c.stored) v.n32(offset).n16(index);
            v.n32(0x7FFFFFFF).n16(0);
        });
        Bytes stream;
        for (const Record& r : records)
            stream += r.key == vlKeyParRuns ? record(r.key, runs, int32_t(c.stored.size() + 1)) : record(r.key, r.data, r.aux);
        vlDocRef doc = read(stream);
        vlUsing<vlDoc> d(doc);
        std::vector<vlStyleRun> list = runsOf(d->parRuns);
        // One more than expected, for the end run.
        ASSERT_EQ(list.size(), c.read.size() + 1);
        for (size_t i = 0; i < c.read.size(); ++i) {
            EXPECT_EQ(list[i].offset, c.read[i].first) << i;
            EXPECT_EQ(list[i].index, c.read[i].second) << i;
        }
    }
}

// Measures a stream gives are outside input: read back they lie within the
// range layout adds and multiplies safely, and the document lays out and
// draws (the sanitizers watch every sum).
TEST_F(StoredDocTest, ExtremeStoredMeasuresAreClampedAndLayOutAndDraw) {
    vlDocRef source = newDoc();
    insert(source, "A line as tall as a page\rand the next paragraph\r");
    {
        vlUsing<vlDoc> d(source);
        // The values are put straight into the records, past the setters, so the writer stores
        // them as they are and the clamping seen below happens in the reader.
        d->storedScroll = vlPoint{INT32_MIN, INT32_MIN};
        vlUsing<vlParInfo> pars(d->pars);
        vlParInfo& p = pars[0];
        p.leftIndent = p.firstIndent = INT32_MAX;
        p.rightIndent = INT32_MIN;
        // Fixed point with 16 fraction bits, so 0x20000 is 2.0.
        p.lineSpacing = 0x20000;   // double
        p.lineValues[1] = 40000;   // the least line height, in device units
        p.spaceBefore = INT32_MAX;
        p.items[0].tab.position = INT32_MIN;
        p.itemCount = 1;
    }
    vlDocRef doc = read(write(source));
    {
        vlUsing<vlDoc> d(doc);
        // The position goes out as storedScroll and comes back in scroll, limited like the other
        // measures: the same bound applies below zero with its sign turned.
        EXPECT_EQ(d->scroll.v, -vlMaxStoredMeasure);
        vlUsing<vlParInfo> pars(d->pars);
        EXPECT_EQ(pars[0].leftIndent, vlMaxStoredMeasure);
        EXPECT_EQ(pars[0].rightIndent, -vlMaxStoredMeasure);
        EXPECT_EQ(pars[0].items[0].tab.position, -vlMaxStoredMeasure);
        EXPECT_EQ(pars[0].lineValues[1], 40000) << "measures in range are kept";
    }
    {
        vlUsing<vlDoc> d(doc);
        // A column of endless depth, so even lines as tall as these find a place and the layout
        // runs to its end.
        vlRect column{0, 0, vlUnlimited, 400};
        vlSetShapeRect(d->page, &column);
        vlLayoutAll(d.get());
    }
    auto display = qwdraw::createDisplayContext();
    auto context = qwdraw::createMemoryContext(display.get());
    qwdraw::BitmapHandle bitmap = qwdraw::createCompatibleBitmap(*display, 400, 300);
    ASSERT_TRUE(bitmap);
    // The bitmap the context had is kept, because it has to go back in before the new one can be
    // deleted. That the deletion succeeds is checked as well.
    qwdraw::BitmapHandle first = context->selectBitmap(bitmap);
    vlDevice device;
    vlOpenDevice(&g, nullptr, context.get(), &device);
    vlRect area{0, 0, 300, 400};
    vlShape visible = vlNewShape(&mem, &area);
    vlDisplay(doc, &device, visible, nullptr, nullptr, vlDrawPlain);
    vlDisposeShape(visible);
    vlCloseDevice(&g, &device);
    context->selectBitmap(first);
    EXPECT_TRUE(qwdraw::deleteObject(bitmap));
    // By now the measures lie within the limits, so a further round changes nothing.
    Bytes once = write(doc);
    EXPECT_EQ(write(read(once)), once) << "clamped once, written back as read";
}

TEST_F(StoredDocTest, OldStyleRecordsOf190BytesAreReadAsTheirOwnVersion) {
    // A 0x1000F stream whose style records have the 0x1000E layout: without
    // value 23, 190 bytes each.
    vlDocRef doc = newDoc();
    vlStyleInfo style;
    {
        vlUsing<vlDoc> d(doc);
        vlGetMemoryRecord(d->styles, 0, &style);
    }
    Bytes header = record(0, b({2, '1', '0', '0', '0', 'F', 3}), 0);
    // Packs one style record in stored order. The only difference between the two forms is value
    // 23, a 32-bit number, which accounts for the step from 190 to 194 bytes.
    auto styleRecord = [&](bool withValue23) {
        vlMemRef out = vlNewMemory(&mem, 1, 0, 0, 0);
        vlPackState s;
        vlBeginPack(&s, out);
        vlPackNumber(&s, vlSize16, 0);
        vlPackState* ps = &s;
        auto n16 = [&](int32_t v) { vlPackNumber(ps, vlSize16, v); };
        auto n32 = [&](int32_t v) { vlPackNumber(ps, vlSize32, v); };
        n16(0);
        for (int i = 0; i < 6; ++i) n16(0);
        n32(0);
        n32(0);
        for (int i = 0; i < 8; ++i) n16(i == 3 ? 0 : 0);
        n32(0);
        n32(0x0E0000);  // size 14 points
        for (int i = 0; i < 9; ++i) n32(0);
        if (withValue23) n32(0x2323);
        n32(0);
        n32(5);  // usage
        for (int i = 0; i < 8; ++i) n32(0);
        for (int i = 0; i < 32; ++i) n16(i == 0 ? -1 : 0);  // bold
        n32(0);
        vlEndPack(&s);
        Bytes data = bytesOf(out);
        vlDisposeMemory(out);
        return record(6, data, 1);
    };
    int32_t code = -5;
    // Both streams claim the same version, so only the data of the record can show which layout it
    // has. Taken for the longer one, this record would shift by one value, and size, usage and
    // bold could not all come out right.
    vlDocRef read190 = read(header + styleRecord(false), &code);
    EXPECT_EQ(code, 0);
    {
        vlUsing<vlDoc> d(read190);
        vlStyleInfo s;
        vlGetMemoryRecord(d->styles, 0, &s);
        EXPECT_EQ(s.size, 0x0E0000);
        EXPECT_EQ(s.attr[vlWordBold], -1);
        // The stream says 5.
        EXPECT_EQ(s.usage, 5 + 1) << "streams before 0x10011 count one use less";
        EXPECT_EQ(s.reserved172, 0);
    }
    vlDocRef read194 = read(header + styleRecord(true), &code);
    EXPECT_EQ(code, 0);
    vlUsing<vlDoc> d(read194);
    vlStyleInfo s;
    vlGetMemoryRecord(d->styles, 0, &s);
    // The longer form keeps its value 23, and bold, which is stored behind it, is still found in
    // its place.
    EXPECT_EQ(s.reserved172, 0x2323);
    EXPECT_EQ(s.attr[vlWordBold], -1);
}

// Handlers a caller puts into the standard list: a target for further
// documents (key 18) and a reader of notifications (key 24).
std::vector<std::string> gNotes;
// The document furtherTarget hands out. It is global because handlers are plain functions without
// a place for data of the test.
vlDocRef gFurther = nullptr;

// Called when a stream goes on with another document. The number arrives through aux, the document
// to fill goes back through data, and 1 reports the call as handled.
int32_t furtherTarget(vlDoc*, int16_t, void* data, int32_t* aux, int32_t, int32_t*) {
    gNotes.push_back("document " + std::to_string(*aux));
    *static_cast<vlDocRef*>(data) = gFurther;
    return 1;
}

// Writes each call down as key:verb:index, with ":none" added when it comes without a record, so
// the order of calls can be compared as a list of strings.
int32_t readNotes(vlDoc*, int16_t key, void*, int32_t* verb, int32_t index, int32_t* size) {
    gNotes.push_back(std::to_string(key) + ":" + std::to_string(*verb) + ":" + std::to_string(index) +
                     (*size > 0 ? "" : ":none"));
    return 1;
}

TEST_F(StoredDocTest, CallersHandlersReadFurtherDocumentsAndHearOfEveryRecord) {
    vlDocRef one = newDoc();
    insert(one, "one");
    vlDocRef two = newDoc();
    insert(two, "second document");
    // The second document gets an extra face on its first word, so some of its lists have two
    // records where those of the first have one.
    setFont(two, {0, 6}, "Courier New");
    Bytes stream = write(one) + write(two, nullptr, 1);

    gNotes.clear();
    gFurther = newDoc();
    {
        // The standard list already has an entry for the target document, so only its procedure is
        // exchanged. The notification handler is new and goes in at the position that
        // vlFindFileHandler puts into at.
        vlFileHandler* h = vlFindFileHandler(g.handlers, vlKeyTargetDoc, nullptr);
        ASSERT_NE(h, nullptr);
        h->readProc = furtherTarget;
        vlUnuseMemory(g.handlers);
        uint16_t at = 0;
        vlFindFileHandler(g.handlers, vlKeyReadNotify, &at);
        vlFileHandler notes;
        vlInitFileHandler(&notes, vlKeyReadNotify);
        notes.readProc = readNotes;
        *static_cast<vlFileHandler*>(vlInsertMemory(g.handlers, at, 1)) = notes;
        vlUnuseMemory(g.handlers);
    }
    int32_t code = -5;
    vlDocRef doc = read(stream, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(textOf(doc), "one");
    EXPECT_EQ(textOf(gFurther), "second document");
    // Verb 0 opens a document and verb 4 closes it, both without a record. Verbs 2, 1 and 3 come
    // between them, once for each record, and the further document has an index 1 under 2 and 1
    // because of its extra face. It is finished completely before the calls for the main document
    // begin.
    std::vector<std::string> expected{"document 1",
                                      // the further document, then the main one
                                      "24:0:0:none", "24:2:0", "24:2:1", "24:1:0", "24:1:1", "24:3:0", "24:4:0:none",
                                      "24:0:0:none", "24:2:0", "24:1:0", "24:3:0", "24:4:0:none"};
    EXPECT_EQ(gNotes, expected);
    // The handler list belongs to the engine, so it is built anew to take the two changed handlers
    // out again.
    vlBuildStandardHandlers(&g);
}

TEST_F(StoredDocTest, TheErrorFilterDropsOnlyWhatItShould) {
    vlDocRef ref = newDoc();
    vlUsing<vlDoc> doc(ref);
    // Unknown keys and other character settings are dropped when reading, and a record that cannot
    // be written only when writing. Swapping the direction turns each into a real error again, and
    // bad data or a missing end is reported as it is.
    struct Case {
        uint16_t code;
        uint16_t write;
        uint16_t result;
    } cases[] = {
        {vlErrUnknownKey, 0, 0}, {vlErrCharSettings, 0, 0}, {vlErrBadStream, 0, vlErrBadStream},
        {vlErrNotWritable, 0, vlErrNotWritable}, {vlErrNotWritable, 1, 0}, {vlErrUnknownKey, 1, vlErrUnknownKey},
        {vlErrEndOfData, 0, vlErrEndOfData},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vlCallErrorHandler(doc.get(), nullptr, c.code, c.write, nullptr), c.result) << c.code;
        // The filtered code is also left in lastError, so a dropped error clears it and does not
        // leave an old one standing.
        EXPECT_EQ(mem.lastError, c.result);
    }
    // A list with three keys has no entry for errors, and without one even a bad stream is
    // reported as 0.
    std::vector<int16_t> keys{0, 1, 2};
    vlMemRef list = vlMakeHandlerList(&g, keys.data(), 3);
    EXPECT_EQ(vlCallErrorHandler(doc.get(), list, vlErrBadStream, 0, nullptr), 0) << "no key-22 handler";
    EXPECT_EQ(mem.lastError, 0);
    vlDisposeMemory(list);
}

TEST_F(StoredDocTest, RecordHeadersThroughTheMemoryProcedure) {
    // The first header reads as key 0x129, length 0x10 = 16 and auxiliary value 0x0C = 12. The
    // second is one digit short of 20. At this level that is vlErrEndOfData, while vlReadDoc calls
    // a header cut short vlErrBadStream.
    struct Case {
        Bytes bytes;
        int32_t code;
        int16_t key;
    } cases[] = {
        {"0129000000100000000Cxyz", 0, 0x129},
        {"0129000000100000000", vlErrEndOfData, 0},
        {"01290000001000000g0C", vlErrBadStream, 0},
    };
    for (const Case& c : cases) {
        vlMemRef source = memoryOf(c.bytes);
        int32_t position = 0;
        int16_t key = 0;
        uint32_t length = 0;
        int32_t aux = 0;
        EXPECT_EQ(vlReadRecordHeader(vlMemoryReadProc, &position, source, &key, &length, &aux), c.code) << c.bytes;
        if (c.code == 0) {
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(length, 16u);
            EXPECT_EQ(aux, 12);
            // Only the header has been used up: "xyz" is still to be read, although the length
            // promises 16 bytes.
            EXPECT_EQ(position, 20);
        }
        vlDisposeMemory(source);
    }
}

TEST_F(StoredDocTest, FontNamesFromStreamsEndInsideTheirBuffers) {
    Bytes wide = b({0xFE, 0xFF, 5, 0});
    // The name in 16-bit characters, low byte first, behind a mark of two bytes and the length 5
    // in the same form.
    for (char c : std::string("Arial")) wide += b({c, 0});
    // The name field takes 63 letters and a zero. The first two cases have no zero where one is
    // due, and the third has a length byte of 200 in a block of 64, so reading on by either rule
    // would leave the field.
    struct Case {
        const char* name;
        uint32_t docFlags;
        Bytes face;
        uint16_t flags;
        char letter;  // the name is made of it, as long as the buffer allows
    } cases[] = {
        {"zero-terminated, 64 letters", 0, Bytes(64, 'x'), vlFontNameZ, 'x'},
        {"zero-terminated, 90 letters", 0, Bytes(90, 'y'), vlFontNameZ, 'y'},
        {"length byte past the buffer", 0, b({200}) + Bytes(63, 'z'), 0, 'z'},
    };
    for (const Case& c : cases) {
        Bytes stream = kStreamHeader + docHeader(vlStoredVersion, c.docFlags) + record(8, fontValues(c.face, c.flags), 1);
        int32_t code = -5;
        vlDocRef doc = read(stream, &code);
        EXPECT_EQ(code, 0) << c.name;
        vlUsing<vlDoc> d(doc);
        vlFontInfo font;
        vlGetMemoryRecord(d->fonts, 0, &font);
        vlNameView face = vlFontName(&font, false);
        EXPECT_GE(face.length, 60) << c.name;
        EXPECT_LE(face.length, 63) << c.name;
        // Each case uses a letter of its own, so bytes from outside the name would show up as a
        // different character.
        EXPECT_EQ(std::string(face.text, size_t(face.length)), std::string(size_t(face.length), c.letter)) << c.name;
    }
    // Names of 16-bit characters become bytes.
    Bytes stream = kStreamHeader + docHeader(vlStoredVersion, vlDocWideNames) + record(8, fontValues(wide, 0), 1);
    vlDocRef doc = read(stream);
    vlUsing<vlDoc> d(doc);
    vlFontInfo font;
    vlGetMemoryRecord(d->fonts, 0, &font);
    vlNameView face = vlFontName(&font, false);
    EXPECT_EQ(std::string(face.text, size_t(face.length)), "Arial");
    // The flag is cleared together with the conversion. If it stayed, the next writing would
    // announce wide names and store bytes.
    EXPECT_EQ(d->docFlags & vlDocWideNames, 0u);
}

TEST_F(StoredDocTest, BlocksNeverOverrunTheFieldsTheyFill) {
    // 100 letters for a field that holds 63 and a zero. The other 37 have to be skipped, not left
    // in the stream, or the two numbers behind the name would be read from them.
    Bytes longName(100, 'N');
    Bytes stream = kStreamHeader + docHeader(vlStoredVersion) +
                   record(23, packed([&](Values& v) { v.bytes(longName).n16(7).n16(3); }), 1) +
                   record(0x128, packed([&](Values& v) {
                              // a link whose length says more than its text holds, then the end entry
                              v.n32(0).n32(1).n16(0).n16(0).n16(0).n16(0).n32(5).n32(6).n32(7).n32(8);
                              v.n32(5000).bytes(Bytes(70, 'L'));
                              v.n32(2).n32(2).n16(0).n16(0).n16(0).n16(0).n32(0).n32(0).n32(0).n32(0).n32(0);
                          }),
                          2);
    int32_t code = -5;
    vlDocRef doc = read(stream, &code);
    EXPECT_EQ(code, 0);
    vlUsing<vlDoc> d(doc);
    vlNamedStyle named;
    vlGetMemoryRecord(d->namedStyles, 0, &named);
    EXPECT_EQ(std::string(named.name), Bytes(63, 'N'));
    EXPECT_EQ(named.sheetId, 7) << "the values after the block are read in place";
    EXPECT_EQ(named.parId, 3);
    vlLinkInfo link;
    vlGetMemoryRecord(d->sourceLinks, 0, &link);
    ASSERT_NE(link.longText, nullptr);
    // The length says 5000, but the block ends after 70 bytes. The block is taken at its real
    // size, with a zero added.
    EXPECT_EQ(bytesOf(link.longText), Bytes(70, 'L') + '\0') << "as long as the text that is there";
    EXPECT_EQ(link.valueC, 8);
}

TEST_F(StoredDocTest, OldLayoutsWithBlocksInPlaceOfNumbers) {
    // Version 0x1000B holds a byte block where later streams hold the block's
    // last value; only four bytes of it are taken.
    Bytes group = packed([&](Values& v) {
        // The second number is the end of the block, 3, which matches the three bytes of text in
        // the record that follows.
        for (int i = 0; i < 7; ++i) v.n32(i == 1 ? 3 : 0);
        v.bytes("\x01\x02\x03\x04\x05\x06\x07");
        for (int i = 0; i < 4 + 9; ++i) v.n32(0);
        v.n32(0);  // before 0x20004 one number in place of the nested texts
    });
    Bytes stream = kStreamHeader + docHeader(0x1000B) + record(1, group, 1) + record(2, b({0, '3', ','}) + "abc" + b({3}), 0);
    int32_t code = -5;
    vlDocRef doc = read(stream, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(textOf(doc), "abc");
    vlUsing<vlDoc> d(doc);
    vlTextBlock block;
    vlGetMemoryRecord(d->blocks, 0, &block);
    int32_t expected = 0;
    // Copied in the order the bytes have in memory, so the expected number is right whatever the
    // byte order of the machine; bytes 5 to 7 must not appear in it.
    std::memcpy(&expected, "\x01\x02\x03\x04", 4);
    EXPECT_EQ(block.lastValue, expected);
}

TEST_F(StoredDocTest, ParagraphsKeepTheirFirst32TabStops) {
    Bytes par = packed([&](Values& v) {
        // The first number is the alignment, checked below to show that the record is read from
        // the right place.
        v.n16(2).n16(0).n16(0);
        for (int i = 0; i < 3 + 12; ++i) v.n32(0);
        v.n16(0).n32(0).n32(1);       // seventh word, value 18, usage
        for (int i = 0; i < 8; ++i) v.n32(0);
        v.n16(40);                    // 40 stops
        // Stop i stands at 100 * (i + 1), so the last one kept, 31, is at 3200. The eight after it
        // are four numbers each, and all 32 have to be read past to reach the default interval of
        // 77.
        for (int i = 0; i < 40; ++i) v.n32(1).n32(100 * (i + 1)).n32(0).n32(0);
        v.n32(77);                    // the default tab interval
    });
    Bytes stream = kStreamHeader + docHeader(vlStoredVersion) + record(7, par, 1);
    vlDocRef doc = read(stream);
    vlUsing<vlDoc> d(doc);
    vlParInfo p;
    vlGetMemoryRecord(d->pars, 0, &p);
    EXPECT_EQ(p.alignment, 2);
    EXPECT_EQ(p.itemCount, 32);
    EXPECT_EQ(p.items[31].tab.position, 3200);
    EXPECT_EQ(p.defaultTab, 77) << "the stops past 32 were skipped";
}

TEST_F(StoredDocTest, MarkedRangesAreClampedOrGone) {
    vlDocRef source = newDoc();
    insert(source, "0123456789");
    Bytes stream = write(source);
    // Three pairs for a text of 10 bytes: 2..4 fits, 8..900 becomes 8..10 and -3..1 becomes 0..1.
    // The auxiliary value counts pairs, not numbers.
    Bytes ranges = record(14, packed([&](Values& v) { v.n32(2).n32(4).n32(8).n32(900).n32(-3).n32(1); }), 3);
    vlDocRef doc = read(stream + ranges);
    {
        vlUsing<vlDoc> d(doc);
        ASSERT_NE(d->markedRanges, nullptr);
        vlUsing<vlSelectPair> pairs(d->markedRanges);
        ASSERT_EQ(pairs.count(), 3);
        EXPECT_EQ(pairs[1].end, 10);
        EXPECT_EQ(pairs[2].begin, 0);
    }
    // The second record of the same key follows in the same stream, so the list already exists
    // when the count of 0 arrives.
    vlDocRef none = read(stream + ranges + record(14, "", 0));
    vlUsing<vlDoc> d(none);
    EXPECT_EQ(d->markedRanges, nullptr) << "a count of 0 disposes of the list";
}

// --- Damaged streams -------------------------------------------------------------------------

class DamagedStreamTest : public StoredDocTest {
protected:
    // Any of three results will do, since it depends on the place of the damage whether the reader
    // can go on. What counts is that no other code appears and that the document is consistent
    // afterwards. Fetching the text walks through its blocks, and disposing of the document
    // exercises its lists once more.
    void readSound(const Bytes& stream, const std::string& what) {
        int32_t code = -5;
        vlDocRef doc = read(stream, &code);
        EXPECT_TRUE(code == 0 || code == vlErrBadStream || code == vlErrEndOfData) << what << ": " << code;
        textOf(doc);
        checkSound(doc, what);
        dispose(doc);
    }
    // What every reader result must hold, however damaged the stream.
    void checkSound(vlDocRef ref, const std::string& what) {
        vlUsing<vlDoc> doc(ref);
        int32_t size = doc->textSize;
        int32_t styles = vlGetMemoryCount(doc->styles), pars = vlGetMemoryCount(doc->pars);
        ASSERT_GE(styles, 1) << what;
        ASSERT_GE(pars, 1) << what;
        ASSERT_GE(vlGetMemoryCount(doc->fonts), 1) << what;
        // Both run lists obey the same rules: they start at 0, rise strictly and end at size + 2,
        // with the end run as one of at least two. Each index has to name a record of the matching
        // list.
        for (auto [list, records] : {std::pair{doc->styleRuns, styles}, std::pair{doc->parRuns, pars}}) {
            std::vector<vlStyleRun> runs = runsOf(list);
            ASSERT_GE(runs.size(), 2u) << what;
            EXPECT_EQ(runs[0].offset, 0) << what;
            for (size_t i = 1; i < runs.size(); ++i) EXPECT_LT(runs[i - 1].offset, runs[i].offset) << what;
            EXPECT_EQ(runs.back().offset, size + 2) << what;
            for (const vlStyleRun& r : runs) EXPECT_LT(int32_t(r.index), records) << what;
        }
        for (vlMemRef list : {doc->sourceLinks, doc->targetLinks}) {
            vlUsing<vlLinkInfo> links(list);
            ASSERT_GE(links.count(), 1) << what;
            // Stops before the end entry, which lies past the text and would fail these bounds.
            for (int32_t i = 0; i + 1 < links.count(); ++i) {
                EXPECT_LE(0, links[i].begin) << what;
                EXPECT_LE(links[i].begin, links[i].end) << what;
                EXPECT_LE(links[i].end, size) << what;
            }
        }
        vlUsing<vlSelectPoint> points(doc->selection);
        // Even without a selected range two points remain, for the insertion point.
        ASSERT_GE(points.count(), 2) << what;
        EXPECT_LE(doc->selectCount * 2, points.count()) << what;
        for (int32_t i = 0; i < points.count(); ++i) {
            EXPECT_GE(points[i].offset, 0) << what;
            EXPECT_LE(points[i].offset, size) << what;
        }
        vlUsing<vlStyleInfo> st(doc->styles);
        int32_t fonts = vlGetMemoryCount(doc->fonts);
        for (int32_t i = 0; i < styles; ++i) {
            // Later code uses these indexes without looking at the stream again, so one that is
            // too large would reach outside the font or style list.
            EXPECT_LT(st[i].fontIndex, fonts) << what;
            EXPECT_LT(st[i].companion, styles) << what;
        }
        // 0xFFFF stands for no style of its own; anything else must name a record.
        EXPECT_TRUE(doc->insertStyle == 0xFFFF || doc->insertStyle < styles) << what;
    }
};

TEST_F(DamagedStreamTest, EveryTruncation) {
    Bytes stream = write(styledDoc());
    // A step of 7 keeps the test short and still cuts each 20-digit header at least twice, besides
    // the cuts within the data.
    for (size_t n = 0; n < stream.size(); n += 7) readSound(stream.substr(0, n), "cut at " + std::to_string(n));
}

TEST_F(DamagedStreamTest, RandomByteDamage) {
    Bytes stream = write(styledDoc());
    // The seed is fixed and the round is part of the message, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 150; ++round) {
        Bytes damaged = stream;
        int hits = 1 + round % 5;
        for (int k = 0; k < hits; ++k) {
            size_t at = random() % damaged.size();
            // About one hit in four puts in a digit, a minus or a comma. Such damage still looks
            // like a number or a length and gets further into the reader than an arbitrary byte,
            // which is mostly refused at once.
            damaged[at] = static_cast<char>(random() % 4 == 0 ? "0123456789ABCDEF-,"[random() % 18] : random());
        }
        readSound(damaged, "round " + std::to_string(round));
    }
}

TEST_F(DamagedStreamTest, LyingLengthsAndCounts) {
    vlDocRef source = styledDoc();
    std::vector<Record> records = recordsOf(write(source));
    for (size_t i = 0; i < records.size(); ++i) {
        // Each record in turn gets one of four lies while the others stay intact: a huge count, a
        // negative one, a count of 0, or a length far past the data.
        for (int lie = 0; lie < 4; ++lie) {
            Bytes stream;
            for (size_t k = 0; k < records.size(); ++k) {
                Record r = records[k];
                if (k == i) {
                    if (lie == 0) r.aux = 0x7FFFFFFF;
                    if (lie == 1) r.aux = -5;
                    if (lie == 2) r.aux = 0;
                }
                if (k == i && lie == 3) {
                    char header[vlRecordHeaderSize];
                    // record() works out the length from the data, so the header is made by hand
                    // here. 0xFFFFFFF0 is -16 when taken as signed, and would move a careless
                    // position backward.
                    vlFormatRecordHeader(header, r.key, 0xFFFFFFF0, r.aux);
                    stream += Bytes(header, sizeof header) + r.data;
                } else {
                    stream += record(r.key, r.data, r.aux);
                }
            }
            readSound(stream, "record " + std::to_string(i) + " lie " + std::to_string(lie));
        }
    }
}

TEST_F(DamagedStreamTest, HugeCountsOfCompressedValues) {
    // Runs of repeated zeros claim far more records than the data holds.
    Bytes zeros = b({2, '0'});
    for (int i = 0; i < 2000; ++i) zeros += b({0xC2, 127});
    zeros += b({3});
    // The keys are those whose records hold lists. The auxiliary value claims 0x7FFFFFFF entries,
    // so memory must not be set aside on the strength of the count alone.
    for (int16_t key : {1, 4, 5, 6, 7, 8, 9, 12, 14, 16, 23, 26, 296}) {
        Bytes stream = record(-1, kMagic, vlStoredVersion) + record(key, zeros, 0x7FFFFFFF);
        readSound(stream, "key " + std::to_string(key));
    }
}

TEST_F(DamagedStreamTest, DeepNestingIsABadStream) {
    // A block group whose nested text holds a block group with a nested text
    // and so on, deeper than the reader goes.
    auto n32 = [](int32_t v) { return b({2}) + (v == 0 ? "0" : std::to_string(v)); };
    Bytes group;
    for (int i = 0; i < 8; ++i) group += n32(0);  // begin .. last value
    group += n32(0) + n32(0) + n32(0) + n32(0);   // bounds
    for (int i = 0; i < 9; ++i) group += n32(0);  // last line
    // A nested text record: 23 numbers, an 8-byte block, 6 numbers, then
    // five empty lists before its own block group.
    Bytes subref;
    for (int i = 0; i < 23; ++i) subref += n32(0);
    subref += b({0, '8', ','}) + "12345678";
    for (int i = 0; i < 6 + 5; ++i) subref += n32(0);
    // Opens one nested text behind a block group. What follows is the nested text's own values and
    // then its block group, so levels can be built by simply putting the pieces one after another.
    Bytes nested = n32(1) + n32(1);
    // The innermost block group holds no nested text.
    Bytes innermost = group + n32(0);
    struct Case {
        int depth;
        int32_t code;
    } cases[] = {{10, 0}, {vlMaxNestedDepth, 0}, {vlMaxNestedDepth + 1, vlErrBadStream}, {200, vlErrBadStream}};
    for (const Case& c : cases) {
        Bytes deep;
        // A text's values end just before its block group, so the next round of the loop supplies
        // that group, and the innermost one, with no nested text, closes the chain.
        for (int depth = 0; depth < c.depth; ++depth) deep += group + nested + subref;
        deep += innermost;
        Bytes text = record(2, block("abc") + b({3}), 0);
        // The text record comes after the nested groups. It is read correctly only if the reader
        // took exactly the bytes of all levels.
        Bytes stream = kStreamHeader + record(1, deep + b({3}), 1) + text;
        int32_t code = -5;
        vlDocRef doc = read(stream, &code);
        EXPECT_EQ(code, c.code) << c.depth;
        if (c.code == 0) {
            EXPECT_EQ(textOf(doc), "abc") << "the stream went on after the nested texts";
        }
        // The refused depths are checked too: giving up in the middle of a nested text must leave
        // the outer document whole.
        checkSound(doc, "deep");
    }
}

}  // namespace

namespace {

// Rich text on the clipboard: every key, then the end record; read back;
// damaged or missing streams are refused.
TEST_F(StoredDocTest, VellumTextIsTheWholeDocumentWithItsEndRecord) {
    vlDocRef doc = newDoc();
    insert(doc, "Clipboard text");
    setFace(doc, 0, 9, "Arial");
    vlMemRef out = vlNewMemory(&mem, 1, 3, 256, 0);  // what it held goes
    ASSERT_EQ(vlWriteVellumText(doc, out), 0);
    Bytes stream = bytesOf(out);
    // The clipboard form has no format of its own. It is the stream with all keys, document number
    // 0 and the end record, so the round trips above cover its content too.
    EXPECT_EQ(stream, write(doc, nullptr, 0, true));
    EXPECT_EQ(recordsOf(stream).back().key, vlKeyEnd);

    vlDocRef back = newDoc();
    ASSERT_EQ(vlReadVellumText(back, out), 0);
    EXPECT_EQ(textOf(back), "Clipboard text");

    // The same block, emptied, stands for a clipboard without data.
    vlSetMemoryCount(out, 0);
    EXPECT_NE(vlReadVellumText(newDoc(), out), 0) << "nothing to read";
    // The text starts with 77AA, which is what the data of a stream header holds, but a record
    // header of hexadecimal digits has to come before it.
    vlMemRef damaged = memoryOf(Bytes("77AAnot hexadecimal digits at all"));
    EXPECT_NE(vlReadVellumText(newDoc(), damaged), 0);
    vlDisposeMemory(out);
    vlDisposeMemory(damaged);
}

}  // namespace
