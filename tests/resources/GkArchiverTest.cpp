/*
 * Checks how archives store and read back values and objects. The tests write through a
 * MemoryArchiver and compare its bytes, or hand it bytes made by hand and check the values, the
 * error code and the messages caught by a MessageRecorder. The archiver makes objects from the
 * class names in the bytes, so ErrorProbe and ValueReader exchange data with the tests through
 * static members, which are set or cleared before the read. The last test compares a GkRscArchiver
 * with a MemoryArchiver over the same record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "resources/GkContainers.h"
#include "resources/GkRecordIO.h"
#include "resources/GkValues.h"
#include "resources/GkViews.h"
#include "tests/resources/RscTestSupport.h"
#include "tests/support/QWtestSupport.h"

using rsctest::MemoryArchiver;

namespace {

// A class registered without a record of its own.
class Unarchivable : public GkObject {
    GK_CLASS(Unarchivable)
};
GK_DEFINE_CLASS(Unarchivable, GkObject)

// A string literal with its NUL bytes.
#define BYTES(lit) std::string(lit, sizeof(lit) - 1)

// Raises the archive error of a code while its record is read.
class ErrorProbe : public GkObject {
    GK_CLASS(ErrorProbe)
public:
    // Static because the archiver makes the probe itself while reading, so a test has no instance
    // to set up beforehand.
    static int code;
    void getFrom(GkArchiver& ar) override { ar.setError(code); }
};
GK_DEFINE_CLASS(ErrorProbe, GkObject)
int ErrorProbe::code = 0;

// Reads its record as a script of value reads, noting each value, the
// error and the bytes left after it.
class ValueReader : public GkObject {
    GK_CLASS(ValueReader)
public:
    // Shared by all readers and only ever appended to, so a test has to clear it before each read
    // it wants to look at.
    static std::vector<std::string> seen;
    void getFrom(GkArchiver& ar) override {
        // The value is read while the argument is being built, so the error and the bytes left are
        // those after the read.
        auto note = [&](const std::string& what) {
            seen.push_back(what + " e" + std::to_string(ar.errorCode()) + " l" + std::to_string(ar.bytesLeft()));
        };
        // The record starts with a count and that many filler bytes, which shift all later values.
        // The count must not exceed this buffer; the test uses at most 39.
        char pad[64];
        ar.getChars(pad, static_cast<size_t>(ar.getInt()));
        note("pad");
        // (Once an error is set, the archives differ in what the stream
        // under them still gives: the script stops there.)
        const std::function<std::string()> steps[] = {
            [&] { return "i" + std::to_string(ar.getInt()); },
            [&] { return "c" + std::to_string(ar.getChar()); },
            [&] { return "s" + ar.getString(); },
            [&] { return "r" + std::to_string(ar.rawGetChar()); },
        };
        // The steps repeat in the order number, byte, string, raw byte, the same order in which
        // the test lays out its values. The loop ends at the first error or when the bytes run
        // out.
        for (size_t i = 0; ar.errorCode() == 0 && ar.bytesLeft() > 0; ++i) note(steps[i % 4]());
        // One more read with nothing left, so that the behaviour at the very end is compared as
        // well.
        if (ar.errorCode() == 0) note("end i" + std::to_string(ar.getInt()));
    }
};
GK_DEFINE_CLASS(ValueReader, GkObject)
std::vector<std::string> ValueReader::seen;

}  // namespace

TEST(ArchiveValues, TextModeEncodings) {
    MemoryArchiver ar;
    ar.open(GkArchiver::kCreate);
    ar.putInt(-5);
    ar.putChar('a');
    // In text mode a newline, a backslash and bytes outside ASCII become a backslash and three
    // octal digits: newline is 10, written \012, and 0xE9 is 233, written \351.
    ar.putChar('\n');
    ar.putChar('\\');
    ar.putChar(0xE9);
    ar.putString("");
    ar.putString("hi");
    ar.putFloat(1.5);
    unsigned char arr[3] = {'x', 0, '~'};
    ar.putArray(arr, 3, 1);
    // A string is its length on a line, its bytes and a NUL, but length 0 has neither bytes nor
    // NUL. The literal is split after the NUL of "hi" because \0 followed by the digit 1 would be
    // taken as one octal escape.
    EXPECT_EQ(ar.data, BYTES("-5\na\\012\\134\\351"
                             "0\n2\nhi\0"
                             "1.5\nx\\000~"));

    // Going back to position 0 lets the same archiver read what it has just written. The reads
    // must follow the order of the writes, as the bytes do not say which kind of value comes next.
    ar.pos = 0;
    EXPECT_EQ(ar.getInt(), -5);
    EXPECT_EQ(ar.getChar(), 'a');
    EXPECT_EQ(ar.getChar(), '\n');
    EXPECT_EQ(ar.getChar(), '\\');
    EXPECT_EQ(ar.getChar(), 0xE9);
    bool present = true;
    EXPECT_EQ(ar.getString(&present), "");
    EXPECT_FALSE(present) << "a string of length 0 reads back as none";
    EXPECT_EQ(ar.getString(&present), "hi");
    EXPECT_TRUE(present);
    EXPECT_EQ(ar.getFloat(), 1.5);
    unsigned char back[3];
    ar.getArray(back, 3, 1);
    EXPECT_EQ(std::memcmp(back, arr, 3), 0);
    EXPECT_EQ(ar.errorCode(), 0);
}

// Binary numbers are little-endian: four bytes for an int and for a string's length, eight for a
// float, where 1.0 is six zero bytes, then f0 3f. The newline is stored as it is, without an
// escape.
TEST(ArchiveValues, BinaryModeEncodings) {
    MemoryArchiver ar;
    ar.open(GkArchiver::kCreate);
    ar.setTextMode(false);
    ar.putInt(0x01020304);
    ar.putChar('\n');
    ar.putString("ab");
    ar.putFloat(1.0);
    EXPECT_EQ(ar.data, BYTES("\x04\x03\x02\x01\n\x02\0\0\0ab\0\0\0\0\0\0\0\xf0\x3f"));
    ar.pos = 0;
    EXPECT_EQ(ar.getInt(), 0x01020304);
    EXPECT_EQ(ar.getChar(), '\n');
    EXPECT_EQ(ar.getString(), "ab");
    EXPECT_EQ(ar.getFloat(), 1.0);
}

TEST(ArchiveValues, TextReadingIsLenient) {
    MemoryArchiver ar;
    ar.open(GkArchiver::kRead);
    // Blanks before a number are skipped and a number too large is held at the limit. Of an octal
    // escape only the low eight bits count: \412 is 266, which leaves 10, and \777 is 511, which
    // leaves 255.
    ar.data = std::string("  -12xyz\nabc\n99999999999\n\\412\\777");
    EXPECT_EQ(ar.getInt(), -12) << "text after the number is ignored";
    EXPECT_EQ(ar.getInt(), 0) << "a line without a number reads as 0";
    EXPECT_EQ(ar.getInt(), INT32_MAX);
    EXPECT_EQ(ar.getChar(), 10) << "a first digit of 4 reads as 0";
    EXPECT_EQ(ar.getChar(), 0xFF);
    EXPECT_EQ(ar.errorCode(), 0);
}

TEST(ArchiveValues, ReadingPastTheEndIsAnError) {
    qwtest::MessageRecorder rec;
    MemoryArchiver ar;
    ar.open(GkArchiver::kRead);
    ar.data = "5\nab";  // a string promising 5 bytes
    EXPECT_EQ(ar.getString(), "");
    EXPECT_EQ(ar.errorCode(), GkArchiver::kErrPosition);
    EXPECT_EQ(ar.getInt(), 0) << "nothing is read once an error is set";
    // The getInt() after the failure adds no message; only the read that set the error reports it.
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].caption, "ERROR!");

    MemoryArchiver bin;
    bin.open(GkArchiver::kRead);
    bin.setTextMode(false);
    // Two bytes where a binary int needs four: the value is 0, not one put together from the part
    // that is there.
    bin.data = "\x01\x02";
    EXPECT_EQ(bin.getInt(), 0);
    EXPECT_EQ(bin.errorCode(), GkArchiver::kErrPosition);
}

TEST(ArchiveObjects, NullObjectsAndClassTags) {
    MemoryArchiver ar;
    ar.open(GkArchiver::kCreate);
    GkString a("one"), b("two");
    EXPECT_TRUE(ar.putObject(nullptr));
    EXPECT_TRUE(ar.putObject(&a));
    EXPECT_TRUE(ar.putObject(&b));
    // Null is a bare 0. The first GkString spells out its class after Ac, and the second names it
    // by index, AC0, as the first class met in this archive.
    EXPECT_EQ(ar.data, BYTES("0AcGkString\no3\none\0AC0\no3\ntwo\0"));
    ar.pos = 0;
    EXPECT_EQ(ar.getObject(), nullptr);
    // The two initialisers run from left to right, so x takes the first string and y the second.
    std::unique_ptr<GkObject> x = ar.getObject(), y = ar.getObject();
    ASSERT_TRUE(gkCast<GkString>(x.get()) && gkCast<GkString>(y.get()));
    EXPECT_EQ(gkCast<GkString>(x.get())->text(), "one");
    EXPECT_EQ(gkCast<GkString>(y.get())->text(), "two");
}

TEST(ArchiveObjects, SecondReferenceIsWrittenAsBackReference) {
    MemoryArchiver ar;
    ar.open(GkArchiver::kCreate);
    GkString s("same");
    ar.putObject(&s);
    ar.putObject(&s);
    EXPECT_EQ(ar.data, BYTES("AcGkString\no4\nsame\0AO0\n"));
    ar.pos = 0;
    std::unique_ptr<GkObject> first = ar.getObject();
    // getItem() is used here because it tells a back reference from a new object. Since the
    // reference does not own what it points to, first has to stay alive while second.object is in
    // use.
    GkArchiver::Item second = ar.getItem(nullptr);
    EXPECT_TRUE(second.reference);
    EXPECT_EQ(second.made, nullptr) << "the earlier reader owns it";
    EXPECT_EQ(first.get(), second.object) << "reading returns the same object both times";

    MemoryArchiver detached;
    detached.open(GkArchiver::kCreate);
    // With 1 as second argument the record is marked t instead of o and is written in full each
    // time. The class is still shared, so the second record begins with AC0.
    detached.putObject(&s, 1);
    detached.putObject(&s, 1);
    EXPECT_EQ(detached.data, BYTES("AcGkString\nt4\nsame\0AC0\nt4\nsame\0")) << "detached objects are never referenced";
}

TEST(ArchiveObjects, UnknownClassAndBadIndices) {
    qwtest::MessageRecorder rec;
    MemoryArchiver ar;
    ar.open(GkArchiver::kRead);
    ar.data = "AcNoSuchClass\no";
    EXPECT_EQ(ar.getObject(), nullptr);
    EXPECT_EQ(ar.errorCode(), GkArchiver::kErrUnknownClass);
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].text, "GkArchiver: The class NoSuchClass is unknown.");
    EXPECT_EQ(rec.messages()[0].caption, "ERROR!");

    rec.clear();
    // Nothing is read while an error is set, so the archive must be rewound before it can show the
    // next failure.
    ar.rewind();
    // Index 3 in an archive that has met no class yet.
    ar.data = "AC3\no";
    EXPECT_EQ(ar.getObject(), nullptr);
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].text, "GkArchiver::getFrom():  Bad class index.");

    rec.clear();
    ar.rewind();
    ar.data = "AO7\n";
    EXPECT_EQ(ar.getObject(), nullptr) << "a missing back reference is null";
    EXPECT_TRUE(rec.messages().empty());
}

TEST(ArchiveObjects, VersionTags) {
    qwtest::MessageRecorder rec;
    struct Case {
        const char* stream;
        int error;
    };
    // A GkBool record has no version; GkBrushInfo's starts with one.
    const Case cases[] = {
        {"AcGkBrushInfo\no703488\n", 0},
        {"AcGkBrushInfo\no0\n", 0},  // a plain 0 passes the check
        {"AcGkBrushInfo\no703489\n", GkArchiver::kErrNewerClass},
        {"AcGkBrushInfo\no74565\n", GkArchiver::kErrPosition},  // 0x12345
    };
    // 703488 is 0xABC00 and is accepted; one more is refused as coming from a newer class. 0x12345
    // is not taken as a version at all and gives the position error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        rec.clear();
        MemoryArchiver ar;
        ar.open(GkArchiver::kRead);
        // The eight numbers stand for the rest of the record, so that an accepted version does not
        // fail later for want of bytes.
        ar.data = std::string(c.stream) + "0\n0\n0\n255\n255\n255\n0\n0\n";
        std::unique_ptr<GkObject> o = ar.getObject();
        EXPECT_EQ(ar.errorCode(), c.error);
    }
    // The message is checked on its own here, with nothing after the version: the refusal comes
    // before the rest of the record is needed.
    MemoryArchiver ar;
    ar.open(GkArchiver::kRead);
    ar.data = "AcGkBrushInfo\no703489\n";
    rec.clear();
    std::unique_ptr<GkObject> o = ar.getObject();
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].text,
              "GkBrushInfo::getFrom(): Old class code, cannot read new GkBrushInfo object from archive.");
}

TEST(ArchiveObjects, ErrorTextsByCode) {
    // The texts carry the name of the class whose record was being read. Code 9 gets the general
    // text.
    const std::pair<int, const char*> cases[] = {
        {2, "ErrorProbe::getFrom(): Archived object data not in expected position."},
        {4, "ErrorProbe::getFrom(): Old ErrorProbe object in archive, not supported."},
        {5, "ErrorProbe::getFrom(): Client does not contain specified callback."},
        {9, "ErrorProbe: Archival error."},
    };
    for (auto& [code, text] : cases) {
        qwtest::MessageRecorder rec;
        MemoryArchiver ar;
        ar.open(GkArchiver::kRead);
        ar.data = "AcErrorProbe\no";
        // Must be set before getObject(), which runs the probe's getFrom(). The probe reads
        // nothing, so its record may be empty.
        ErrorProbe::code = code;
        std::unique_ptr<GkObject> o = ar.getObject();
        EXPECT_EQ(ar.errorCode(), code);
        ASSERT_EQ(rec.messages().size(), 1u);
        EXPECT_EQ(rec.messages()[0].text, text);
        EXPECT_EQ(rec.messages()[0].caption, "ERROR!");
    }
}

TEST(ArchiveObjects, ClassWithoutRecordIsNotArchivable) {
    qwtest::MessageRecorder rec;
    MemoryArchiver ar;
    ar.open(GkArchiver::kCreate);
    Unarchivable u;
    // The failure shows both in the result and in one message naming the class.
    EXPECT_FALSE(ar.putObject(&u));
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].text, "Class Unarchivable is not archivable");
}

TEST(ArchiveObjects, NestingIsBounded) {
    qwtest::MessageRecorder rec;
    MemoryArchiver ar;
    ar.open(GkArchiver::kRead);
    // An object array holding an object array holding ... 500 deep.
    ar.data = "AcGkObjArray\no1\n";
    // The outermost array spells out its class; the 500 inside it refer to it as class 0, and each
    // announces one entry, the next array.
    for (int i = 0; i < 500; ++i) ar.data += "AC0\no1\n";
    std::unique_ptr<GkObject> o = ar.getObject();
    EXPECT_EQ(ar.errorCode(), GkArchiver::kErrPosition);
}

TEST(ArchiveObjects, CountsAreCheckedAgainstTheBytesLeft) {
    // Counts far too large, negative, or at odds with another number of the record. Two values of
    // 2147483647 cannot be added or multiplied in 32 bits, so a check that does so would overflow.
    const char* streams[] = {
        "AcGkObjArray\no2000000000\n0",
        "AcGkObjArray\no-1\n",
        "AcGkContainer\no2147483647\n2147483647\nab",
        "AcGkContainer\no-3\n1\n",
        "AcGkPointArray\no1000000\n1\n2\n",
        "AcGkString\no2147483647\nabc",
        "AcGkIntegerSet\no1\n4\n\\001\\000\\000\\000"
        "5\n",                                      // more members than elements
        "AcGkOrdCollect\no3\nAcGkObjArray\no1\n0",  // count beyond its array
    };
    for (const char* s : streams) {
        SCOPED_TRACE(s);
        qwtest::MessageRecorder rec;
        MemoryArchiver ar;
        ar.open(GkArchiver::kRead);
        ar.data = s;
        std::unique_ptr<GkObject> o = ar.getObject();
        EXPECT_EQ(ar.errorCode(), GkArchiver::kErrPosition);
        // One bad count gives exactly one message, also when it lies in a record with another
        // object inside.
        EXPECT_EQ(rec.messages().size(), 1u);
    }
}

TEST(ArchiveObjects, SharedObjectWhereAValueBelongsIsRefused) {
    qwtest::MessageRecorder rec;
    MemoryArchiver ar;
    ar.open(GkArchiver::kRead);
    // An object array whose second entry refers back to the array itself.
    ar.data = BYTES("AcGkObjArray\no2\nAcGkString\no1\nx\0AO0\n");
    std::unique_ptr<GkObject> o = ar.getObject();
    EXPECT_EQ(ar.errorCode(), GkArchiver::kErrPosition);
}

// The resource file takes numbers and single bytes in place where they lie
// in one block: wherever the blocks cut the values, it reads what an archive
// over the same bytes in one piece reads, errors and bytes left included.
TEST(ArchiveValues, TheResourceFileReadsValuesAsOneStringOfBytesDoes) {
    qwtest::MessageRecorder quiet;
    qwtest::TempDir dir;
    const std::string path = dir.file("v.vrf");
    std::string values;
    // At 1600 bytes or more the values run over more than three blocks of 500 data bytes, so
    // several block ends cut through them.
    for (int i = 0; values.size() < 1600; ++i) {
        values += std::to_string(i * 7919 - 3000) + "\n";  // a number
        values += (i % 3 == 0) ? "\\101" : "x";            // a byte, escaped or not
        // An empty string is its length line alone; for i = 1 the string is 2, a newline, kk and a
        // NUL.
        values += i % 4 == 0 ? std::string("0\n")
                             : std::to_string(i % 9 + 1) + "\n" + std::string(size_t(i % 9 + 1), 'k') + '\0';
        values += "Z";                                                      // a raw byte
        if (i % 5 == 0) values += std::string(30, ' ') + "17\n0\n+5\n0\n";  // a line longer than a number's
    }
    // The record ends after a whole value, in a number without its newline, or with two loose
    // bytes after a number.
    for (const std::string& tail : {std::string(), std::string("12"), std::string("3\nab")}) {
        // Each further pad byte moves the values along the blocks, by two bytes from 9 to 10
        // because the count gains a digit. Over the loop they move 40 bytes, more than the longest
        // line, which has 33 with its newline.
        for (int pad = 0; pad < 40; ++pad) {
            SCOPED_TRACE("pad " + std::to_string(pad) + " tail " + tail);
            const std::string bytes = "AcValueReader\no" + std::to_string(pad) + "\n" +
                                      std::string(static_cast<size_t>(pad), 'p') + values + tail;
            MemoryArchiver whole;
            whole.open(GkArchiver::kRead);
            whole.data = bytes;
            ValueReader::seen.clear();
            static_cast<void>(whole.getItem(nullptr));
            // Copied, since the second read clears and refills the shared list.
            const std::vector<std::string> expected = ValueReader::seen;

            rsctest::writeRaw(path, "r", "ValueReader", bytes);
            GkRscArchiver ar;
            ASSERT_TRUE(ar.open(GkArchiver::kRead, path));
            ValueReader::seen.clear();
            static_cast<void>(ar.getResource("r"));
            // The notes hold value, error and bytes left after each step, so a difference shows at
            // the step where it arises.
            ASSERT_EQ(ValueReader::seen, expected);
        }
    }
}
