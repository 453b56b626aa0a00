/*
 * Checks the classification of single characters and the text conversions built around it. Most
 * tests ask for the class of one byte in a small document; the mask names the classes of interest
 * and also influences how a character is judged. Others pass raw bytes to the double-byte, case,
 * word and 16-bit routines, where the returned count or class is the main result. The file
 * procedures are run in sequence on one real file, so each step there depends on the position and
 * contents the step before it left.
 */
#include "richtext/display/vlCharClass.h"

#include <gtest/gtest.h>

#include <vector>

#include "system/QWsysFile.h"
#include "richtext/core/vlText.h"
#include "vlEngineFixture.h"

namespace {

class CharClassTest : public EngineTest {
protected:
    // The class of text[position] in a document holding just the text.
    uint32_t classOf(const std::string& text, int32_t position, uint32_t mask) {
        // The class is asked through a document and not from the byte alone, because styles and
        // document attributes can change the answer, as later tests show.
        vlDocRef ref = newDoc();
        insert(ref, text);
        vlUsing<vlDoc> doc(ref);
        return vlCharClassAt(doc.get(), position, mask);
    }
};

TEST_F(CharClassTest, SingleByteClasses) {
    struct Case {
        const char* text;
        int32_t position;
        uint32_t mask, expected;
        const char* why;
    } cases[] = {
        {" ", 0, 1, 1, "a space is blank with mask 1"},
        {"\t", 0, 1, 1, "so is a tab"},
        {"a", 0, 1, 0, "a letter is not"},
        {"\t", 0, 0x400, 0x400, "tab asked as tab"},
        {" ", 0, 0x400, 0, "space is no tab"},
        {"\x1f", 0, 0xFFFFFFFF, 0xF9 | 0x200000, "soft hyphen: 0x8 and 0x1, neither 0x2 nor 0x4"},
        {"don't", 3, 0x4, 0, "an apostrophe is no delimiter"},
        {"a.b", 1, 0x4, 0x4, "the point below 48 counts as a delimiter when its value is not asked"},
        {"a.b", 1, 0x80004, 0x80004, "asked with 0x80000 it is the decimal point and a delimiter"},
        {"a-b", 1, 0x2, 0x2, "the hyphen is a break opportunity when breaks are asked"},
        {"a-b", 1, 0x4, 0x4, "not asked as a break, it is punctuation below 48"},
        {"a,b", 1, 0x14, 0x14, "punctuation below 48"},
        {"a:b", 1, 0x24, 0x4, "58..64 are delimiters"},
        {"abc", 1, 0x24, 0x20, "a word character"},
        {"\r", 0, 0x140, 0x140, "paragraph end"},
        {"\n", 0, 0x200, 0x200, "line break"},
        {"\x0c", 0, 0x8000, 0x8000, "page break"},
        {"\x0e", 0, 0x4000, 0x4000, "container break"},
        {"\x7f", 0, 0x80, 0x80, "forward delete"},
        {"Q", 0, 0x100000, 0x100000, "upper case"},
        {"7", 0, 0x40000, 0x40000, "digit"},
        {"?", 0, 0x40000000, 0x40000000, "punctuation"},
        {"q", 0, 0x200000, 0x200000, "other"},
        {"'", 0, 0x3C000000, 0xC000000, "straight single quote"},
        {"\"", 0, 0x3C000000, 0x4000000, "straight double quote"},
        {"\x91", 0, 0x3C000000, 0x18000000, "left single quote"},
        {"\x94", 0, 0x3C000000, 0x20000000, "right double quote"},
        {"\x93", 0, 0x4, 0x4, "curly double quotes delimit"},
        {"\x07", 0, 0x41, 0x40, "a nested-text mark is no blank"},
        {"x", 0, 0x1800, 0, "nothing asked beyond units: no class"},
    };
    // The result is compared whole, so an extra bit fails as well as a missing one. The mask can
    // change the verdict: a hyphen asked with 0x2 is a break, asked with 0x4 a delimiter. In the
    // quote rows 0x4000000 goes with straight, 0x8000000 with single, 0x10000000 with left and
    // 0x20000000 with right, so a left single quote gives 0x18000000.
    for (const Case& c : cases) EXPECT_EQ(classOf(c.text, c.position, c.mask), c.expected) << c.why;
}

TEST_F(CharClassTest, MultiByteStyleUnits) {
    vlDocRef ref = newDoc();
    insert(ref, "a[]b");
    changeStyle(ref, 1, 3, [](vlStyleInfo* v, vlStyleInfo* m) {
        // A unit count of 1 over two bytes makes the brackets a single unit, although neither is a
        // double-byte character.
        v->unitCount = 1;
        m->unitCount = -1;
    });
    vlUsing<vlDoc> doc(ref);
    EXPECT_EQ(vlCharClassAt(doc.get(), 1, 0x2003FFF), 0x806u | 0x2000000u);
    // The first byte of the unit carries 0x800 and the second 0x1000, the same bits that mark lead
    // and trail bytes. Both carry 0x2000000, which the plain letter after them lacks.
    EXPECT_EQ(vlCharClassAt(doc.get(), 2, 0x2003FFF), 0x1036u | 0x2000000u);
    EXPECT_EQ(vlCharClassAt(doc.get(), 3, 0x2003FFF) & 0x2000000u, 0u);
}

TEST_F(CharClassTest, HiddenTextHasNoClassWhenSkipped) {
    vlDocRef ref = newDoc();
    insert(ref, "ab cd");
    changeStyle(ref, 2, 3, [](vlStyleInfo* v, vlStyleInfo* m) {
        v->attr[vlWordHidden] = -1;
        m->attr[vlWordHidden] = -1;
    });
    vlUsing<vlDoc> doc(ref);
    // Hiding the blank is not enough to change its class; the document must also be set to skip
    // hidden text.
    EXPECT_EQ(vlCharClassAt(doc.get(), 2, 1), 1u);
    doc->attributes |= vlAttrSkipHidden;
    EXPECT_EQ(vlCharClassAt(doc.get(), 2, 1), 0u);
}

TEST_F(CharClassTest, DoubleBytePositions) {
    // Shift-JIS: 0x82 0xA0 is one character, 0x41 is 'A'.
    const uint8_t text[] = {0x41, 0x82, 0xA0, 0x82, 0xA0, 0x41};
    EXPECT_EQ(vlDoubleBytePosition(932, text, 0, 0, false), 0u);
    EXPECT_EQ(vlDoubleBytePosition(932, text, 0, 1, false), 0x800u);
    // The value 0xA0 does not show its role by itself. Scanning from offset 0 passes 41 as a
    // single byte, takes 82 as a lead byte and so finds A0 to be its trail byte.
    EXPECT_EQ(vlDoubleBytePosition(932, text, 0, 2, false), 0x1000u);
    EXPECT_EQ(vlDoubleBytePosition(932, text, 0, 3, false), 0x800u);
    EXPECT_EQ(vlDoubleBytePosition(932, text, 0, 4, false), 0x1000u);
    EXPECT_EQ(vlDoubleBytePosition(932, text, 0, 5, false), 0u);
    EXPECT_EQ(vlDoubleBytePosition(932, text, 0, 2, true), 0u) << "without the scan 0xA0 is no lead byte";
    // A single-byte code page has no pairs, so even 0x82 gets no position.
    EXPECT_EQ(vlDoubleBytePosition(1252, text, 0, 1, false), 0u);
}

TEST_F(CharClassTest, CaseAndWords) {
    uint8_t out[6];
    vlConvertCase(reinterpret_cast<const uint8_t*>("aZ1\xe9q"), 5, out, true);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "AZ1\xe9Q") << "only ASCII letters";
    vlConvertCase(reinterpret_cast<const uint8_t*>("AbC"), 3, out, false);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "abc");

    vlDocRef ref = newDoc();
    const std::string text = "  two words";
    insert(ref, text);
    vlUsing<vlDoc> doc(ref);
    vlWalkScope scope(doc.get(), 0, false);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t start = -1, end = -1;
    uint32_t last = 0;
    // Skips the two leading blanks and finds the word at 2 to 5. The returned offset 6 lies past
    // the blank, so it can be passed in as the start of the next search.
    int32_t next = vlNextWordRun(doc.get(), &scope.walk, bytes, 0, 0, int32_t(text.size()), &start, &end, &last);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 5);
    EXPECT_EQ(next, 6) << "after the blank that ended it";
    uint32_t first = 0;
    // The run ends at the first character of another case class: "AB" is 2 long, and its class,
    // upper case, is handed back.
    EXPECT_EQ(vlCaseRunLength(doc.get(), &scope.walk, reinterpret_cast<const uint8_t*>("ABcdE"), 0, 5, &first), 2);
    EXPECT_EQ(first, 0x100000u);
}

TEST_F(CharClassTest, SixteenBitText) {
    const uint16_t marked[] = {0xFFFE, 0x0041, 0x0042};
    uint8_t bytes[4] = {};
    // A leading mark is dropped and not counted. After 0xFFFE the units are taken as they are;
    // after 0xFEFF their bytes are swapped, so 0x4100 below becomes 0x41.
    EXPECT_EQ(vlUnicodeToBytes(marked, bytes, nullptr, 3), 2);
    EXPECT_EQ(bytes[0], 0x41);
    EXPECT_EQ(bytes[1], 0x42);
    const uint16_t swapped[] = {0xFEFF, 0x4100};
    EXPECT_EQ(vlUnicodeToBytes(swapped, bytes, nullptr, 2), 1);
    EXPECT_EQ(bytes[0], 0x41);

    uint16_t one[] = {0xFEFF};
    EXPECT_EQ(vlFixUnicodeByteOrder(one, 1, false), 0);
    uint16_t text[] = {0xFEFF, 0x4100, 0x4200};
    // Works in place: the mark is removed, the two units move down one position with their bytes
    // swapped, and the freed last unit is set to zero.
    EXPECT_EQ(vlFixUnicodeByteOrder(text, 3, false), 2);
    EXPECT_EQ(text[0], 0x0041);
    EXPECT_EQ(text[1], 0x0042);
    EXPECT_EQ(text[2], 0) << "a zero after the moved text";
    EXPECT_EQ(vlFixUnicodeByteOrder(text, 0, true), 0);

    const uint8_t plain[] = {'h', 'i'};
    uint16_t wide[4] = {};
    // Without a target nothing is converted and the count is 0, so this cannot be used to ask for
    // the needed size.
    EXPECT_EQ(vlBytesToUnicode(plain, nullptr, nullptr, 2), 0);
    EXPECT_EQ(vlBytesToUnicode(plain, wide, nullptr, 2), 2);
    EXPECT_EQ(wide[0], 'h');
    EXPECT_EQ(wide[1], 'i');
    // Six bytes hold three letters now and three 16-bit units afterwards. Going forward, the first
    // unit would overwrite the b before it was read.
    uint8_t overlap[6] = {'a', 'b', 'c'};
    vlBytesToUnicode(overlap, reinterpret_cast<uint16_t*>(overlap), nullptr, 3);
    uint16_t back[3];
    std::memcpy(back, overlap, 6);
    EXPECT_EQ(back[0], 'a');
    EXPECT_EQ(back[2], 'c') << "widened from the end, in place";
    const uint16_t already[] = {0xFEFF, 'x'};
    // The mark shows that the input is 16-bit text already, so its 4 bytes count as 2 units, the
    // mark included, and are not widened to 4.
    EXPECT_EQ(vlBytesToUnicode(reinterpret_cast<const uint8_t*>(already), wide, nullptr, 4), 2);

    uint8_t target[4];
    EXPECT_EQ(vlCopySpecialChar(reinterpret_cast<const uint8_t*>("\xb6"), target, 1), 1);
    // The copy stops at the zero byte, so 2 is returned although the given length is 3.
    EXPECT_EQ(vlCopySpecialChar(reinterpret_cast<const uint8_t*>("ab\0c"), target, 3), 2);
}

TEST_F(CharClassTest, FileProcedures) {
    const std::string path = std::string(QW_BINARY_DIR) + "/vlFileProcTest.bin";
    qwsys::FileHandle f = qwsys::fileCreateAlways(path, qwsys::kAccessReadWrite);
    ASSERT_NE(f, nullptr);
    // The procedures get the file through a memory reference that holds the handle, not as the
    // handle itself.
    vlMemRef file = vlNewMemory(&mem, sizeof(qwsys::FileHandle), 1, 0, 0);
    std::memcpy(vlUseMemory(file), &f, sizeof f);
    vlUnuseMemory(file);
    int32_t position = 0, length = 5;
    EXPECT_EQ(vlFileWriteProc(const_cast<char*>("hello"), vlIoBytes, &position, &length, file), 0);
    // A successful transfer moves the caller's position by the length, from 0 to 5.
    EXPECT_EQ(position, 5);
    int32_t size = 0, zero = 0;
    EXPECT_EQ(vlFileReadProc(&size, vlIoSize, &position, &zero, file), 0);
    EXPECT_EQ(size, 5);
    char got[8] = {};
    position = 1;
    length = 3;
    // Reads from offset 1. The buffer was cleared beforehand, so the three bytes end in a zero and
    // compare as a string.
    EXPECT_EQ(vlFileReadProc(got, vlIoBytes, &position, &length, file), 0);
    EXPECT_STREQ(got, "ell");
    EXPECT_EQ(position, 4);
    length = 10;
    // Ten bytes are asked for at offset 4, where only one is left. The position must not move, so
    // that a caller can retry from the same place.
    EXPECT_EQ(vlFileReadProc(got, vlIoBytes, &position, &length, file), 0xFFFF) << "a short read fails";
    EXPECT_EQ(position, 4) << "and leaves the position";
    // Starts with no elements; the read itself has to grow the block to the 4 bytes asked for.
    vlMemRef into = vlNewMemory(&mem, 1, 0, 8, 0);
    position = 0;
    length = 4;
    EXPECT_EQ(vlFileReadProc(into, vlIoMemRef, &position, &length, file), 0);
    EXPECT_EQ(vlGetMemoryCount(into), 4);
    position = 2;
    // Cuts the file at the position, 2; the length, still 4, has no effect on the new size.
    EXPECT_EQ(vlFileWriteProc(nullptr, vlIoSetEnd, &position, &length, file), 0);
    EXPECT_EQ(qwsys::fileSize(f), 2);
    qwsys::FileHandle handle = nullptr;
    EXPECT_EQ(vlFileReadProc(&handle, vlIoTarget, &position, &length, file), 0);
    EXPECT_EQ(handle, f);
    vlDisposeMemory(into);
    // Frees only the memory that held the handle. The file stays open and is closed through the
    // test's own copy before it is deleted.
    vlDisposeMemory(file);
    qwsys::fileClose(f);
    qwsys::fileDelete(path);
}

TEST_F(CharClassTest, TypeAheadWithoutWindowIsFalse) {
    vlDocRef ref = newDoc();
    vlUsing<vlDoc> doc(ref);
    // The document was not given a window whose pending input could be looked at, so the answer is
    // 0 and not an error.
    EXPECT_EQ(vlDefaultTypeAheadProc(doc.get(), reinterpret_cast<const uint8_t*>("a"), 1), 0);
}

}  // namespace
