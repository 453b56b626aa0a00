// Header blocks in the test file, Macintosh files converted in memory, and
// the tool's test command.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "bank/QWbigEndian.h"
#include "content/QWheaderQuestion.h"
#include "content/QWqElement.h"
#include "content/QWqItem.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlText.h"
#include "tests/selection/QWtestFixture.h"

namespace testfile {
namespace {

using ::testing::ElementsAre;

// Entry 16 of the block entries, at 560 + 544 = 1104. Its size field is at +10.
constexpr size_t kBlock16 = 560 + 34 * 16;

// The stored block of entry b as the file holds it.
std::string blockBytes(const std::string& file, const QWtestHeader& h, int b) {
    // The entry must have a block: a negative offset turns into a huge size_t and substr throws.
    return file.substr(size_t(h.blocks[b].offset), size_t(h.blocks[b].size));
}

// Decodes the header straight from the file's bytes, independent of any open QWtest. A file
// shorter than the header is padded with zeros, so decoding does not read past its end.
QWtestHeader headerOf(const std::string& file) {
    uint8_t raw[kTestHeaderSize] = {};
    std::memcpy(raw, file.data(), std::min<size_t>(file.size(), kTestHeaderSize));
    return QWdecodeTestHeader(raw);
}

// A new test file stores only block 16. For the other entries readBlockTable still succeeds with a
// made-up table of one header element, reports the position as -1 and fills in the header entry.
// readBlock has no bytes to hand out and returns false, so callers must not treat the two alike.
TEST_F(TestFileTest, AMissingBlockReadsAsANewHeaderItem) {
    makeBank();
    auto test = newTest();
    for (int b : {0, 15, 17, 18}) {
        SCOPED_TRACE(b);
        QWelementTable table;
        int32_t at = 0;
        ASSERT_TRUE(test->readBlockTable(b, table, at));
        EXPECT_EQ(at, -1);
        EXPECT_EQ(table.count, 1);
        EXPECT_EQ(table.itemType, kTypeTestHeader);
        EXPECT_EQ(test->header().blocks[b].elementCount, 1);
        EXPECT_EQ(test->header().blocks[b].printPlace, b == 17 ? 1 : 0);
        vlMemRef data = nullptr;
        QWblockEntry entry;
        EXPECT_FALSE(test->readBlock(b, data, entry));
    }
    QWelementTable table;
    int32_t at = 0;
    // Entries run from 0 to 18; both neighbours of that range are refused.
    EXPECT_FALSE(test->readBlockTable(19, table, at));
    EXPECT_FALSE(test->readBlockTable(-1, table, at));
}

TEST_F(TestFileTest, BlocksAreReadAsStored) {
    makeBank();
    auto test = newTest();
    std::string file = qwtest::readFile(test->path());
    QWelementTable table;
    int32_t at = 0;
    ASSERT_TRUE(test->readBlockTable(16, table, at));
    // The position returned is the one just behind the table: 8 bytes of table head and 14 for the
    // one element make 22, so 6590 becomes 6612.
    EXPECT_EQ(at, 6590 + 22);
    EXPECT_EQ(table.count, 1);
    EXPECT_EQ(table.itemType, kTypeTestHeader);
    EXPECT_EQ(table.entries[0].pieceKind, kPieceRichText);
    // Block 16 is the only one stored, so its end is the end of the file.
    EXPECT_EQ(test->blockEnd(16), static_cast<int32_t>(file.size()));
    vlMemRef data = nullptr;
    QWblockEntry entry;
    ASSERT_TRUE(test->readBlock(16, data, entry));
    EXPECT_EQ(entry, test->header().blocks[16]);
    // The bytes are reached only between vlUseMemory and vlUnuseMemory. The handle from readBlock
    // belongs to the caller, who disposes of it.
    EXPECT_EQ(std::string(static_cast<const char*>(vlUseMemory(data)), size_t(vlGetMemoryByteSize(data))),
              blockBytes(file, test->header(), 16));
    vlUnuseMemory(data);
    vlDisposeMemory(data);
}

// Follows the layout through each write, with S for the size of block 16. At first it fills 6590
// to 6590 + S, and the copy stored for entry 0 goes right behind it, up to 6590 + 2S. Each write
// also saves the header, which is why the file can be decoded and compared at the end.
TEST_F(TestFileTest, GrowingMovesABlockShrinkingKeepsItsPlace) {
    makeBank();
    auto test = newTest();
    vlMemRef data = nullptr;
    QWblockEntry entry;
    ASSERT_TRUE(test->readBlock(16, data, entry));
    const int32_t size = entry.size;
    // Section 0's header behind page header 1's.
    ASSERT_TRUE(test->writeBlock(0, data, entry));
    EXPECT_EQ(test->header().blocks[0].offset, 6590 + size);
    EXPECT_FALSE(test->modified()) << "written and saved";
    // Page header 1 shrinks: in place, its space kept.
    QWblockEntry smaller = entry;
    smaller.size = size - 2;
    ASSERT_TRUE(test->writeBlock(16, data, smaller));
    EXPECT_EQ(test->header().blocks[16].offset, 6590);
    // The entry keeps the full S although only S - 2 bytes were written, so the space is still
    // counted as this block's.
    EXPECT_EQ(test->header().blocks[16].size, size);
    // It grows: behind the last block.
    vlSetMemoryCount(data, size + 10);
    QWblockEntry bigger = entry;
    bigger.size = size + 10;
    ASSERT_TRUE(test->writeBlock(16, data, bigger));
    EXPECT_EQ(test->header().blocks[16].offset, 6590 + 2 * size);
    EXPECT_EQ(test->header().blocks[16].size, size + 10);
    // The gap it left takes a block that fits.
    EXPECT_EQ(test->allocateBlock(17, size), 6590);
    EXPECT_EQ(test->allocateBlock(17, size + 1), 6590 + 3 * size + 10);
    // An empty block and one above the maximum get no place at all.
    EXPECT_EQ(test->allocateBlock(17, 0), -1);
    EXPECT_EQ(test->allocateBlock(17, kMaxHeaderBlockSize + 1), -1);
    vlDisposeMemory(data);
    // What was written reads back.
    std::string file = qwtest::readFile(test->path());
    // The second byte of a stored block is its item type.
    EXPECT_EQ(uint8_t(file[size_t(test->header().blocks[16].offset) + 1]), kTypeTestHeader);
    EXPECT_EQ(headerOf(file), test->header());
}

// Refusals come before anything is written and without a message; only a write that really fails
// is reported. That is why the list of messages checked at the end holds 192 alone.
TEST_F(TestFileTest, WriteBlockRefusesWhatItCannotStore) {
    makeBank();
    auto test = newTest();
    vlMemRef data = nullptr;
    QWblockEntry entry;
    ASSERT_TRUE(test->readBlock(16, data, entry));
    QWblockEntry tooLarge = entry;
    tooLarge.size = entry.size + 1;  // more than the data holds
    EXPECT_FALSE(test->writeBlock(16, data, tooLarge));
    QWblockEntry tableTooLarge = entry;
    // A table of 59 elements would take 8 + 14 * 59 = 834 bytes.
    tableTooLarge.elementCount = 59;
    EXPECT_FALSE(test->writeBlock(16, data, tableTooLarge));
    EXPECT_FALSE(test->writeBlock(19, data, entry));
    // A write that fails is reported; the entry is not changed.
    QWblockEntry before = test->header().blocks[3];
    // The count starts here, so the very next write fails. The reset below is needed to let later
    // writes through.
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
    EXPECT_FALSE(test->writeBlock(3, data, entry));
    qwsys::fileFaults::reset();
    EXPECT_THAT(messages.ids(), ElementsAre(192));
    EXPECT_EQ(test->header().blocks[3], before);
    vlDisposeMemory(data);
}

// Setting the default text writes a one-element block, saves the header and asks the host to
// reload the window that shows it. Entry 3 belongs to the section header window, entry 16 to that
// of page header 1. The same string must give identical bytes in both blocks, also where one
// existed before.
TEST_F(TestFileTest, DefaultHeaderTextReplacesTheBlock) {
    makeBank();
    auto test = newTest();
    test->setDefaultHeaderText(3, kStrStudentNameLine);
    EXPECT_TRUE(test->header().blocks[3].hasBlock());
    EXPECT_EQ(test->header().blocks[3].elementCount, 1);
    EXPECT_FALSE(test->modified());
    EXPECT_EQ(host.reloads.back(), std::make_pair(int(QWtestHost::kSectionHeaderWindow), -5));
    test->setDefaultHeaderText(16, kStrStudentNameLine);
    EXPECT_EQ(host.reloads.back(), std::make_pair(int(QWtestHost::kPageHeader1Window), -5));
    std::string file = qwtest::readFile(test->path());
    EXPECT_EQ(blockBytes(file, test->header(), 3), blockBytes(file, test->header(), 16));
}

TEST_F(TestFileTest, PageHeaderOneHoldsItsTextInBold) {
    makeBank();
    auto test = newTest();
    // The header question works on the test through a plain pointer, so test is declared first and
    // outlives it.
    QWheaderQuestion header(&host.store, test.get());
    ASSERT_TRUE(header.loadHeader(16));
    EXPECT_FALSE(header.isNew());
    ASSERT_EQ(header.elementCount(), 1);
    QWqItem* item = header.getElement(0)->getItem(0);
    ASSERT_NE(item, nullptr);
    vlDocRef doc = item->document();
    std::string text;
    {
        vlUsing<vlDoc> d(doc);
        // The string gets its full size first, because the copy writes straight into its buffer.
        text.resize(size_t(d->textSize));
        vlCopyTextBytes(d.get(), 0, d->textSize, reinterpret_cast<uint8_t*>(text.data()));
    }
    EXPECT_EQ(text, std::string(QWgetString(kStrStudentNameLine)));
    EXPECT_EQ(text, "Name_____________________________ Date_________ Period_______\n");
    vlSelectPair all{0, static_cast<int32_t>(text.size())};
    vlStyleInfo style, mask;
    vlGetStyleInfo(doc, &all, 0, &style, &mask);
    EXPECT_NE(style.attr[0], 0) << "bold";
    EXPECT_EQ(mask.attr[0], -1) << "over the whole text";
}

TEST_F(TestFileTest, AHeaderTextThatCannotBeWrittenIsReported) {
    makeBank();
    auto test = newTest();
    // Armed only after newTest, whose own writes must succeed.
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
    test->setDefaultHeaderText(5, kStrStudentNameLine);
    qwsys::fileFaults::reset();
    EXPECT_THAT(messages.ids(), ElementsAre(192));
    EXPECT_FALSE(test->header().blocks[5].hasBlock());
}

// ---- Macintosh files --------------------------------------------------------------------

void swap16At(std::string& b, size_t at) { std::swap(b[at], b[at + 1]); }
// Turning the bytes twice restores them, so the same call converts in either direction.
void swap32At(std::string& b, size_t at) { std::reverse(b.begin() + long(at), b.begin() + long(at) + 4); }

// The file as a Macintosh would have written it: every multi-byte field the
// layout lists, big-endian, the blocks' tables too.
std::string toMacintosh(std::string b) {
    // Decoded before the first swap: the loops below need offsets and element counts in readable
    // order, and b no longer gives them once its fields are turned.
    QWtestHeader h = headerOf(b);
    for (size_t at : {0, 2, 4, 6, 14}) swap16At(b, at);
    swap32At(b, 8);
    // All 15 versions, 500 selection records and 19 block entries are turned, used or not.
    // Indexing is unchecked, so b must be a whole test file. Single bytes, such as a version's
    // kind at +5 or a record's type at +6, have no order and stay.
    for (size_t v = 0; v < 15; ++v)
        for (size_t at : {0, 2, 6, 8, 10, 18}) swap16At(b, 80 + 32 * v + at);
    for (size_t r = 0; r < 500; ++r)
        for (size_t at : {0, 2, 4}) swap16At(b, 1462 + 10 * r + at);
    for (size_t e = 0; e < 19; ++e) {
        size_t at = 560 + 34 * e;
        swap16At(b, at);
        swap32At(b, at + 6);
        swap32At(b, at + 10);
        const QWblockEntry& entry = h.blocks[e];
        // Without a block there is no table in the file, and the offset must not be followed.
        if (!entry.hasBlock()) continue;
        size_t t = size_t(entry.offset);
        // The element count is at +6 of the block and the 14-byte elements start at +8, so element
        // 1 lies at t + 22.
        swap16At(b, t + 6);
        for (size_t i = 0; i < entry.elementCount; ++i) {
            size_t p = t + 8 + 14 * i;
            swap32At(b, p);
            swap16At(b, p + 8);
            swap16At(b, p + 10);
            swap16At(b, p + 12);
        }
    }
    return b;
}

// Keeps the same test in two forms: little as it was saved, for comparing, and mac with its fields
// turned, which is what lies on disk when a test starts. It has two selected questions, a seed in
// the fifth version and two stored blocks, 2 and 16, so each kind of field has something to lose
// in a conversion.
class MacintoshTest : public TestFileTest {
protected:
    void SetUp() override {
        TestFileTest::SetUp();
        makeBank();
        std::string path = dir.file("exam.tst");
        {
            QWtest test(host, path, nullptr, QWtest::kCreate);
            ASSERT_TRUE(test.isTestOpen());
            QWtestHeader& h = test.header();
            h.numberInUse = 2;
            h.selections[0] = record(1, chapter1Id, kTypeEssay);
            h.selections[1] = record(2, chapter1Id, kTypeTrueFalse);
            // Must equal numberInUse, as both selected questions are in section 0.
            h.blocks[0].questionCount = 2;
            h.versions[4].scrambleSeed = 0x1234;
            test.setDefaultHeaderText(2, kStrStudentNameLine);
            ASSERT_TRUE(test.close());
        }
        little = qwtest::readFile(path);
        mac = toMacintosh(little);
        qwtest::writeFile(path, mac);
        // Drops whatever creating the file reported, so the ids checked later begin with the
        // opening.
        messages.clear();
    }

    // Opened (Yes to the conversion) while the save that follows fails:
    // the blocks are copied, then the header write fails.  Null when it did
    // not open.
    std::unique_ptr<QWtest> openWithFailingSave() {
        messages.answer(kAnswerYes);
        // Copying blocks 2 and 16 takes the first two writes and the header is the third. One more
        // block stored in SetUp would move the number to 4.
        qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 3);
        bool opened = false;
        auto test = openTest(dir.file("exam.tst"), &opened);
        // Reset before returning, so that the caller's own writes and the save on closing work
        // again.
        qwsys::fileFaults::reset();
        if (!opened) test.reset();
        return test;
    }

    std::string little;
    std::string mac;
};

TEST_F(MacintoshTest, DeclinedTheFileIsNotOpenedNorTouched) {
    messages.answer(kAnswerNo);
    bool opened = false;
    auto test = openTest(dir.file("exam.tst"), &opened);
    EXPECT_FALSE(opened);
    // 214 is the question whether to convert. After No nothing else is reported and the file keeps
    // its bytes.
    EXPECT_THAT(messages.ids(), ElementsAre(214));
    EXPECT_EQ(qwtest::readFile(dir.file("exam.tst")), mac);
}

TEST_F(MacintoshTest, ConvertedInMemoryWithoutWriting) {
    messages.answer(kAnswerYes);
    // kOpenLater leaves the file unopened, so that inspect-only can be set first; a plain open
    // saves the converted file at once.
    auto test = std::make_unique<QWtest>(host, dir.file("exam.tst"), nullptr, QWtest::kOpenLater);
    test->setInspectOnly(true);
    ASSERT_TRUE(test->open());
    EXPECT_THAT(messages.ids(), ElementsAre(214));
    EXPECT_TRUE(test->convertedInMemory());
    QWtestHeader expected = headerOf(little);
    // The converted header comes with an empty bank folder, so the expected one is emptied too;
    // all other fields must match.
    expected.bankFolder.bytes[0] = 0;
    EXPECT_EQ(test->header(), expected);
    // Blocks come out in the file's own order.
    for (int b : {2, 16}) {
        vlMemRef data = nullptr;
        QWblockEntry entry;
        ASSERT_TRUE(test->readBlock(b, data, entry));
        EXPECT_EQ(std::string(static_cast<const char*>(vlUseMemory(data)), size_t(entry.size)),
                  blockBytes(little, expected, b));
        vlUnuseMemory(data);
        vlDisposeMemory(data);
        QWelementTable table;
        int32_t at = 0;
        ASSERT_TRUE(test->readBlockTable(b, table, at));
        // 1000 is 0x03E8; left in Macintosh order it would read as 0xE803. This shows that the
        // table inside the block is converted as well as the header.
        EXPECT_EQ(table.entries[0].scaleX, 1000);
    }
    // Destroyed before the file is read, so a write on the way out would show up too.
    test.reset();
    EXPECT_EQ(qwtest::readFile(dir.file("exam.tst")), mac);
}

TEST_F(MacintoshTest, TheFirstSaveRewritesTheFileLittleEndian) {
    messages.answer(kAnswerYes);
    // With the bank closed, opening the test has to find and open it, which the host records in
    // openedBanks.
    host.store.close();
    bool opened = false;
    {
        auto test = openTest(dir.file("exam.tst"), &opened);
        ASSERT_TRUE(opened);
        EXPECT_THAT(host.openedBanks, ElementsAre(bankPath)) << "found beside the test";
        EXPECT_FALSE(test->modified()) << "saved at once";
        EXPECT_FALSE(test->convertedInMemory());
        ASSERT_TRUE(test->close());
    }
    std::string now = qwtest::readFile(dir.file("exam.tst"));
    QWtestHeader h = headerOf(now);
    QWtestHeader was = headerOf(little);
    EXPECT_EQ(h.version, 17);
    EXPECT_EQ(h.numberInUse, 2);
    EXPECT_EQ(h.versions[4].scrambleSeed, 0x1234);
    EXPECT_EQ(h.selections[1].number, 2);
    for (int b : {2, 16}) {
        SCOPED_TRACE(b);
        // Moved to new space, the old left as it was until then.
        EXPECT_GE(h.blocks[b].offset, static_cast<int32_t>(mac.size()));
        EXPECT_EQ(blockBytes(now, h, b), blockBytes(little, was, b));
    }
    messages.clear();
    auto test = openTest(dir.file("exam.tst"), &opened);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(messages.ids().empty()) << "no longer a Macintosh file";
}

// A failed save does not fail the opening: the test stays usable in memory, and both flags stay
// set because the file on disk is still in Macintosh order.
TEST_F(MacintoshTest, AFailedFirstSaveLeavesTheMacintoshFileUsable) {
    auto test = openWithFailingSave();
    ASSERT_TRUE(test);
    EXPECT_THAT(messages.ids(), ElementsAre(214, 192));
    EXPECT_TRUE(test->modified());
    EXPECT_TRUE(test->convertedInMemory());
    // A block written meanwhile avoids the space the file on disk still uses.
    vlMemRef data = nullptr;
    QWblockEntry entry;
    ASSERT_TRUE(test->readBlock(16, data, entry));
    int32_t old = entry.offset;
    // Data of unchanged size would normally be written in place. Here that would overwrite a block
    // which the header on disk may still point to, so it must move.
    ASSERT_TRUE(test->writeBlock(16, data, entry));
    EXPECT_NE(test->header().blocks[16].offset, old);
    vlDisposeMemory(data);
    ASSERT_TRUE(test->close());
    std::string now = qwtest::readFile(dir.file("exam.tst"));
    // Version 17 is 0x11, low byte first. The length 2 is given because the string would otherwise
    // end at its zero byte.
    EXPECT_EQ(now.substr(0, 2), std::string("\x11\0", 2)) << "saved little-endian at last";
    EXPECT_EQ(headerOf(now).blocks[16].elementCount, 1);
}

TEST_F(MacintoshTest, AFailedFirstSaveKeepsTheOldFile) {
    auto test = openWithFailingSave();
    ASSERT_TRUE(test);
    bool opened = false;
    // Answers the closing test's question about saving, so the converted header is dropped.
    messages.answer(kAnswerNo);
    ASSERT_TRUE(test->close());
    test.reset();
    std::string now = qwtest::readFile(dir.file("exam.tst"));
    // The block copies made before the failure may have lengthened the file, so only its old
    // length is compared. The old header does not refer to the added bytes, and the next opening
    // asks about the conversion again.
    EXPECT_EQ(now.substr(0, mac.size()), mac) << "only new space was written";
    messages.clear();
    messages.answer(kAnswerYes);
    auto again = openTest(dir.file("exam.tst"), &opened);
    EXPECT_TRUE(opened);
    EXPECT_THAT(messages.ids(), ElementsAre(214));
    EXPECT_EQ(again->header().selections[1].number, 2);
}

TEST_F(MacintoshTest, AFailedOpenLeavesTheFileAsItWas) {
    std::string other = mac;
    swap32At(other, 8);
    // The four bytes at 8 hold the creation value of the test's bank. Adding 5 makes it differ
    // from the bank that is found. putLe32 writes the low byte first, so the swap after it is
    // needed to restore Macintosh order.
    putLe32(other, 8, host.store.header().created + 5);
    swap32At(other, 8);
    qwtest::writeFile(dir.file("exam.tst"), other);
    messages.answer(kAnswerYes);
    bool opened = false;
    auto test = openTest(dir.file("exam.tst"), &opened);
    EXPECT_FALSE(opened);
    // The conversion is asked for first and the bank is compared afterwards; 177 then stops the
    // opening before anything is saved.
    EXPECT_THAT(messages.ids(), ElementsAre(214, 177));
    EXPECT_EQ(qwtest::readFile(dir.file("exam.tst")), other);
}

// ---- the tool -------------------------------------------------------------------------------

TEST_F(TestFileTest, ToolCreatesDumpsAndVerifies) {
    makeBank();
    host.store.close();
    auto made = qwtest::runQwtool({"test", "create", dir.file("exam.doc"), dir.file("bank")});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The tool replaces the given extension and prints the path it really used.
    EXPECT_EQ(made.out, dir.file("exam.tst") + "\n");
    auto dumped = qwtest::runQwtool({"test", "dump", dir.file("exam.tst")});
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
    // The newline at the end pins the whole value: an offset of 65900 would not pass for 6590.
    for (const char* line : {"version 17\n", "sectionCount 1\n", "currentSection 0\n", "numberInUse 0\n",
                             "versions[1].selected 1\n", "versions[2].selected 0\n", "blocks[0].title Section 1\n",
                             "blocks[16].printPlace 1\n", "blocks[16].offset 6590\n", "bankName bank.1\n",
                             "block 16: table count 1 itemType 10"})
        EXPECT_NE(dumped.out.find(line), std::string::npos) << line;

    // A selection the bank partly lacks: verify reports the drops and writes nothing.
    std::string b = qwtest::readFile(dir.file("exam.tst"));
    // Chapter 1 has no question 7, so the second record cannot be matched. The total at 6 and
    // section 0's count at 560 are both raised to 2 to fit the records.
    putLe16(b, 6, 2);
    QWselectionRecord records[] = {record(1, chapter1Id, kTypeEssay), record(7, chapter1Id, kTypeEssay)};
    for (size_t i = 0; i < 2; ++i) {
        putLe16(b, 1462 + 10 * i, records[i].number);
        putLe16(b, 1462 + 10 * i + 2, records[i].chapterId);
    }
    putLe16(b, 560, 2);
    qwtest::writeFile(dir.file("exam.tst"), b);
    const std::string bankData = qwtest::readFile(dir.file("bank.1")), bankIndex = qwtest::readFile(dir.file("bank.i"));
    auto verified = qwtest::runQwtool({"test", "verify", dir.file("exam.tst")});
    // Dropped questions are a finding, not a failure: they are listed with message 176 and the
    // exit code stays 0.
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_TRUE(qwtest::readFile(dir.file("bank.1")) == bankData) << "verify leaves the bank alone";
    EXPECT_TRUE(qwtest::readFile(dir.file("bank.i")) == bankIndex) << "verify leaves the bank's index alone";
    EXPECT_NE(verified.out.find("drop chapterId " + std::to_string(chapter1Id) + " number 7"), std::string::npos)
        << verified.out;
    EXPECT_NE(verified.err.find("message 176"), std::string::npos);
    EXPECT_EQ(qwtest::readFile(dir.file("exam.tst")), b);

    // The section count is at 2. A test without sections is refused outright with exit code 1, and
    // the count is put back below before the file serves as a template.
    putLe16(b, 2, 0);
    qwtest::writeFile(dir.file("exam.tst"), b);
    auto refused = qwtest::runQwtool({"test", "verify", dir.file("exam.tst")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("This test cannot be used"), std::string::npos) << refused.err;

    // From a template.
    putLe16(b, 2, 1);
    qwtest::writeFile(dir.file("exam.tst"), b);
    auto copied = qwtest::runQwtool({"test", "create", dir.file("copy"), dir.file("bank.1"), "--template",
                                     dir.file("exam.tst")});
    ASSERT_EQ(copied.exitCode, 0) << copied.err;
    auto copy = qwtest::runQwtool({"test", "dump", dir.file("copy.tst")});
    // The template has two questions selected, but the new test starts without them, in the total
    // as well as in the section.
    EXPECT_NE(copy.out.find("numberInUse 0\n"), std::string::npos);
    EXPECT_NE(copy.out.find("blocks[0].questionCount 0\n"), std::string::npos);

    // Missing arguments give exit code 2.
    EXPECT_EQ(qwtest::runQwtool({"test", "dump"}).exitCode, 2);
    EXPECT_EQ(qwtest::runQwtool({"test", "create", dir.file("x")}).exitCode, 2);
}

TEST_F(TestFileTest, ToolDumpsAMacintoshFileAndDamagedBlocks) {
    makeBank();
    std::string path;
    {
        auto test = newTest();
        path = test->path();
        ASSERT_TRUE(test->close());
    }
    std::string mac = toMacintosh(qwtest::readFile(path));
    qwtest::writeFile(path, mac);
    host.store.close();
    auto verified = qwtest::runQwtool({"test", "verify", path});
    // The tool converts without an answer from anyone, and as verify only inspects, the file stays
    // in Macintosh order.
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_NE(verified.out.find("converted from a Macintosh file in memory"), std::string::npos) << verified.out;
    EXPECT_EQ(qwtest::readFile(path), mac) << "verify writes nothing";
    // The bytes become 00 00 FF 7F, which read big-endian give 0xFF7F = 65407, far more than the
    // file holds.
    putLe32(mac, kBlock16 + 10, 0x7FFF0000);  // big-endian size now garbage
    qwtest::writeFile(path, mac);
    auto dumped = qwtest::runQwtool({"test", "dump", path});
    // A damaged block is described in the output and does not make dump fail.
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
    EXPECT_NE(dumped.out.find("byteOrder big\nfileSize"), std::string::npos);
    EXPECT_NE(dumped.out.find("version 17\n"), std::string::npos);
    EXPECT_NE(dumped.out.find("block 16: outside the file"), std::string::npos) << dumped.out;
    // 100 bytes end inside the first version record, which covers 80 to 111; dump still has to
    // cope with such a partial header.
    qwtest::writeFile(path, mac.substr(0, 100));
    EXPECT_EQ(qwtest::runQwtool({"test", "dump", path}).exitCode, 0);
}

}  // namespace
}  // namespace testfile
