// The open test's lifecycle against real banks: create, create from a
// template, open, reconcile, save and close, with every message scripted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "bank/QWbigEndian.h"
#include "bank/QWstatusWord.h"
#include "resources/QWprogramResources.h"
#include "system/QWsysFile.h"
#include "system/QWsysText.h"
#include "tests/selection/QWtestFixture.h"
#include "tests/support/QWbankEdits.h"

namespace testfile {
namespace {

using ::testing::ElementsAre;

// Entry 16 of the table of 34-byte block entries that starts at byte 560: 560 + 34 * 16 = 1104. It
// is page header 1's entry, the only one a new test fills with a block. The table has 19 entries
// and ends at 560 + 34 * 19 = 1206, where the bank folder starts.
constexpr size_t kBlock16 = 560 + 34 * 16;

// A new test's bytes, field by field against the layout and its defaults.
TEST_F(TestFileTest, NewTestBytesFollowTheLayout) {
    makeBank();
    // Set before the test is made, so that byte 17 of every version record has a known value to be
    // compared with below.
    QWeditHeader(host.store, [&](QWbankHeader& h) { h.answerLocation = 2; });
    auto test = newTest("exam");
    EXPECT_EQ(test->path(), dir.file("exam.tst")) << "the extension is forced";
    EXPECT_FALSE(test->modified());
    // An unmodified test closes without the question to save, so the message list must still be
    // empty at the end.
    ASSERT_TRUE(test->close());
    std::string b = qwtest::readFile(dir.file("exam.tst"));
    ASSERT_GT(b.size(), 6590u);
    EXPECT_EQ(le16(b, 0), 17);
    EXPECT_EQ(le16(b, 2), 1) << "one section";
    EXPECT_EQ(le16(b, 4), 0);
    EXPECT_EQ(le16(b, 6), 0);
    EXPECT_EQ(le32(b, 8), host.store.header().created);
    EXPECT_EQ(uint8_t(b[12]), 1);
    EXPECT_EQ(uint8_t(b[13]), 0);
    EXPECT_EQ(le16(b, 14), 0);
    EXPECT_EQ(std::string(b.c_str() + 16), "bank.1");
    // "bank.1" takes six of the 64 bytes from 16 to 79. The rest must be zero, terminator
    // included, so that nothing left over in memory reaches the file.
    for (size_t i = 16 + 6; i < 80; ++i) EXPECT_EQ(b[i], 0) << i;
    // Fifteen version records of 32 bytes fill the stretch from 80 to 80 + 15 * 32 = 560, where
    // the section entries begin. Only version 0 starts out selected; the other defaults are the
    // same in all of them.
    for (int v = 0; v < 15; ++v) {
        SCOPED_TRACE(v);
        size_t at = 80 + 32 * static_cast<size_t>(v);
        EXPECT_EQ(le16(b, at), 0);
        EXPECT_EQ(le16(b, at + 2), v == 0 ? 1 : 0);
        EXPECT_EQ(uint8_t(b[at + 4]), v == 0 ? 1 : 0);
        EXPECT_EQ(uint8_t(b[at + 5]), 2);
        EXPECT_EQ(le16(b, at + 6), 1);
        EXPECT_EQ(le16(b, at + 8), 1);
        EXPECT_EQ(le16(b, at + 10), 1);
        EXPECT_EQ(uint8_t(b[at + 12]), 1);
        for (size_t k = 13; k <= 16; ++k) EXPECT_EQ(b[at + k], 0);
        EXPECT_EQ(uint8_t(b[at + 17]), 2) << "the bank's answer location";
        EXPECT_EQ(le16(b, at + 18), 0);
        for (size_t k = 20; k < 32; ++k) EXPECT_EQ(b[at + k], 0);
    }
    // Section 0: no flags, no block, its title.
    EXPECT_EQ(le16(b, 560), 0);
    // These bytes include the element count at 5, the offset at 6 and the size at 10. All zero
    // means that the section has no header block.
    for (size_t k = 2; k < 14; ++k) EXPECT_EQ(b[560 + k], 0);
    EXPECT_EQ(std::string(b.c_str() + 560 + 14), "Section 1");
    for (int e = 1; e < 19; ++e) {
        // Entry 16 is page header 1's, which does have a block and is checked on its own below.
        if (e == 16) continue;
        for (size_t k = 0; k < 34; ++k) EXPECT_EQ(b[560 + 34 * static_cast<size_t>(e) + k], 0) << e << ":" << k;
    }
    // Page header 1: printed on the first page only, the first block at 6590.
    EXPECT_EQ(le16(b, kBlock16), 0);
    EXPECT_EQ(uint8_t(b[kBlock16 + 4]), 1);
    // Byte 5 of an entry counts the elements in the table at the start of its block; a new page
    // header has one.
    EXPECT_EQ(uint8_t(b[kBlock16 + 5]), 1);
    EXPECT_EQ(le32(b, kBlock16 + 6), 6590);
    // The block reaches exactly to the end of the file, so its size is the file's size less the
    // 6590 bytes of the header.
    EXPECT_EQ(le32(b, kBlock16 + 10), static_cast<int32_t>(b.size()) - 6590);
    // The folder is the bank's.
    EXPECT_EQ(std::string(b.c_str() + 1206), dir.path() + "/");
    // From 1462 up to 6590 lie the selection records, still unused. ASSERT stops at the first
    // wrong byte instead of reporting thousands.
    for (size_t i = 1462; i < 6590; ++i) ASSERT_EQ(b[i], 0) << i;
    // The block: a test header item's table, little-endian, one rich text.
    EXPECT_EQ(uint8_t(b[6590]), 1);
    EXPECT_EQ(uint8_t(b[6591]), 10);
    EXPECT_EQ(le16(b, 6596), 0);
    // The stored length can carry a sign, so its absolute value is used for the sum below: the
    // header, one 22-byte table entry and the text make up the whole file.
    int32_t length = le32(b, 6598);
    EXPECT_NE(length, 0);
    EXPECT_EQ(uint8_t(b[6602]), kPieceRichText);
    EXPECT_EQ(uint8_t(b[6604]), kElementStem);
    EXPECT_EQ(le16(b, 6608), 1000);
    EXPECT_EQ(le16(b, 6610), 1000);
    EXPECT_EQ(6590 + 22 + std::abs(length), static_cast<int32_t>(b.size()));
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(TestFileTest, CreatingOverAFileAsksFirst) {
    makeBank();
    qwtest::writeFile(dir.file("exam.tst"), "old contents");
    messages.answer(kAnswerCancel);
    {
        // The extension is replaced before the file is looked for: exam.xyz is asked about as
        // exam.tst, and Cancel must leave that file's contents alone.
        QWtest test(host, dir.file("exam.xyz"), nullptr, QWtest::kCreate);
        EXPECT_FALSE(test.isTestOpen());
    }
    EXPECT_THAT(messages.ids(), ElementsAre(197));
    EXPECT_EQ(messages.messages()[0].params[0], dir.file("exam.tst"));
    EXPECT_EQ(qwtest::readFile(dir.file("exam.tst")), "old contents");
    messages.clear();
    // Where file names ignore case, exam.TST is the file that already exists and the question
    // comes again, so an answer is ready. The messages are not checked here, which keeps the test
    // independent of the file system.
    messages.answer(kAnswerOk);
    auto test = newTest("exam.TST");
    EXPECT_EQ(test->path(), dir.file("exam.TST")) << "tst in any case is kept";
}

TEST_F(TestFileTest, CreateErrorIsShownWithItsCode) {
    makeBank();
    // The folder "missing" does not exist and is not made on the way, so creating the file fails
    // with the system's code, passed to the message as text.
    QWtest test(host, dir.file("missing/exam.tst"), nullptr, QWtest::kCreate);
    EXPECT_FALSE(test.isTestOpen());
    ASSERT_THAT(messages.ids(), ElementsAre(186));
    EXPECT_EQ(messages.messages()[0].params[0], "3") << "path not found";
}

TEST_F(TestFileTest, ALongBankNameIsRefusedNotCutNamingTheLimit) {
    // The name is 64 + 2 = 66 bytes long. The field has 64 bytes with the terminator, which leaves
    // 63, and the message gives both the limit and the actual length.
    makeBank(std::string(64, 'b') + ".1");
    QWtest test(host, dir.file("exam.tst"), nullptr, QWtest::kCreate);
    EXPECT_FALSE(test.isTestOpen());
    ASSERT_THAT(messages.ids(), ElementsAre(1570));
    EXPECT_EQ(messages.messages()[0].params[0], std::string(64, 'b') + ".1");
    EXPECT_EQ(messages.messages()[0].params[1], "63");
    EXPECT_EQ(messages.messages()[0].params[2], "66");
    EXPECT_FALSE(qwsys::fileExists(dir.file("exam.tst")));
}

// A bank the test file cannot name gets no test: New Test says why, naming
// the field's limit, instead of a test that cannot find its bank.
TEST_F(TestFileTest, ABankFolderTooLongForTheTestIsToldAndNoTestMade) {
    // Each step adds a slash and 60 letters until the path is longer than 300 bytes, well past the
    // 255 that the 256-byte folder field can hold. No single folder name is long, so only the
    // whole path is over a limit.
    std::string deep = dir.path();
    while (deep.size() <= 300) deep += "/" + std::string(60, 'd');
    std::filesystem::create_directories(deep);
    QWqBank& bank = host.store;
    bank.setDefaults();
    std::string path = deep + "/bank.1";
    ASSERT_TRUE(bank.create(path));
    ASSERT_TRUE(bank.openAndCheck(path, QWbankOpen::Quiet));
    ASSERT_GE(bank.addChapter(1, "", "One"), 0);
    QWtest test(host, dir.file("exam.tst"), nullptr, QWtest::kCreate);
    EXPECT_FALSE(test.isTestOpen());
    ASSERT_THAT(messages.ids(), ElementsAre(1571));
    EXPECT_EQ(messages.messages()[0].params[0], deep + "/");
    EXPECT_EQ(messages.messages()[0].params[1], "255");
    // The length reported counts the closing slash, which is stored as part of the folder.
    EXPECT_EQ(messages.messages()[0].params[2], std::to_string(deep.size() + 1));
    EXPECT_FALSE(qwsys::fileExists(dir.file("exam.tst")));
    bank.close();
}

// Names in any script: the test keeps its bank's folder and name as path
// text, plain Windows-1252 where they fit it, and finds the bank by them
// from anywhere; a name whose path text passes the field is told at once.
TEST_F(TestFileTest, BankFoldersAndNamesInAnyScriptAreKeptWhole) {
    struct Case {
        const char* folder;
        const char* name;
        bool fits;
    };
    // The last case fails on its path text, not on its UTF-8 length: 20 letters at three bytes and
    // ".1" would be 62 bytes and fit the 63, but as path text they take 80 + 2 = 82.
    const Case cases[] = {
        {"Документы", "биология.1", true},
        {"考试题库", "生物学.1", true},
        {"Café", "Économie.1", true},
        {"考试", "一二三四五六七八九十一二三四五六七八九十.1", false},  // 20 letters take 80 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        messages.clear();
        const std::string folder = dir.file(c.folder);
        std::filesystem::create_directories(folder);
        makeBank(std::string(c.folder) + "/" + c.name);
        const std::string testPath = dir.file(std::string(c.folder) + ".tst");
        {
            QWtest test(host, testPath, nullptr, QWtest::kCreate);
            EXPECT_EQ(test.isTestOpen(), c.fits);
            if (!c.fits) {
                EXPECT_THAT(messages.ids(), ElementsAre(1570));
                EXPECT_FALSE(qwsys::fileExists(testPath));
                // The next case makes its bank in the same store, so this one has to be closed
                // before the loop goes on.
                host.store.close();
                continue;
            }
            EXPECT_EQ(test.header().bankName.str(), qwsys::pathToText(c.name));
            EXPECT_EQ(test.header().bankFolder.str(), qwsys::pathToText(folder + "/"));
            ASSERT_TRUE(test.close());
        }
        // With the bank closed, openTest has to find it from the stored folder and name; a bank
        // that is already open would be used without any search.
        host.store.close();
        // Moved away from its bank, the test still finds it where it was.
        const std::string moved = dir.file("moved.tst");
        std::filesystem::rename(testPath, moved);
        host.openedBanks.clear();
        bool opened = false;
        auto test = openTest(moved, &opened);
        EXPECT_TRUE(opened);
        // The host gets the name in its original UTF-8 form, so the stored path text has been
        // turned back without loss.
        EXPECT_THAT(host.openedBanks, ElementsAre(folder + "/" + c.name));
        EXPECT_TRUE(messages.ids().empty());
        host.store.close();
        std::filesystem::remove(moved);
    }
    // A plain Windows-1252 name is stored byte for byte as before.
    EXPECT_EQ(qwsys::pathToText("Caf\xC3\xA9/"), "Caf\xE9/");
}

TEST_F(TestFileTest, WithoutTheMenuTheObjectIsUnusable) {
    makeBank();
    host.menuFromResourceFile = true;
    // A resource file that does not exist, so the menu cannot be loaded. The constructor must then
    // leave neither a test file nor an inserted menu behind.
    QWsetResourceFilePath(dir.file("none.vrf"));
    QWtest test(host, dir.file("exam.tst"), nullptr, QWtest::kCreate);
    // The path is set through a free function and outlives the object, so it is put back before
    // the checks.
    QWsetResourceFilePath({});
    EXPECT_EQ(test.bank(), nullptr);
    EXPECT_FALSE(test.isTestOpen());
    EXPECT_THAT(messages.ids(), ElementsAre(198));
    EXPECT_FALSE(qwsys::fileExists(dir.file("exam.tst")));
    EXPECT_EQ(host.menusInserted, 0);
}

TEST_F(TestFileTest, TheMenuComesFromTheResourceFile) {
    makeBank();
    host.menuFromResourceFile = true;
    QWsetResourceFilePath(std::string(QW_BINARY_DIR) + "/app/QW630.vrf");
    {
        auto test = newTest();
        // The menu is loaded while the test is constructed. Clearing the path now shows that the
        // popups checked below no longer depend on it.
        QWsetResourceFilePath({});
        ASSERT_NE(test->testMenu(), nullptr);
        EXPECT_EQ(test->testMenu()->entryCount(), 2u);
        EXPECT_NE(test->testMenu()->popup(0), nullptr);
        EXPECT_NE(test->testMenu()->popup(1), nullptr);
        EXPECT_EQ(host.menusInserted, 1);
        ASSERT_TRUE(test->close());
    }
    // Counted after the scope has ended, so the one insertion is matched by one removal whether
    // close() or the destructor does it.
    EXPECT_EQ(host.menusRemoved, 1);
}

TEST_F(TestFileTest, OtherSectionColourFollowsTheHighlight) {
    makeBank();
    QWeditHeader(host.store, [&](QWbankHeader& h) { h.highlightColor = 0xC0FFFF; });
    // The test made here lives only until the end of the statement, so the next one reads the
    // changed highlight afresh.
    EXPECT_EQ(newTest("a")->otherSectionColor(), 0xC0C0C0);
    QWeditHeader(host.store, [&](QWbankHeader& h) { h.highlightColor = 0xC0C0C0; });
    // With a highlight of C0C0C0 the usual grey would look the same as the highlighted section, so
    // the darker 808080 is expected.
    EXPECT_EQ(newTest("b")->otherSectionColor(), 0x808080);
}

// ---- templates --------------------------------------------------------------------------

// A template with three sections, a selection, changed versions and two
// header blocks whose entries are in the reverse order of their places.
std::string makeTemplate(TestFileTest& t, FakeHost& host, const std::string& path) {
    (void)t;
    QWtest test(host, path, nullptr, QWtest::kCreate);
    // EXPECT is used throughout this helper because gtest's ASSERT macros work only in functions
    // that return void.
    EXPECT_TRUE(test.isTestOpen());
    // The header is edited in place through this reference. There is no save() here: the edits
    // reach the file with the writeBlock calls below, so that close() has no changes to ask about.
    QWtestHeader& h = test.header();
    h.sectionCount = 3;
    h.currentSection = 2;
    h.blocks[1].title.set("Part two");
    h.blocks[2].title.set("Part three");
    h.numberInUse = 2;
    // Number, chapter id, type and section. One record goes to section 1 and one to section 2, in
    // line with the two question counts set below.
    h.selections[0] = record(1, 1, kTypeEssay, 1);
    h.selections[1] = record(2, 1, kTypeTrueFalse, 2);
    h.blocks[1].questionCount = 1;
    h.blocks[2].questionCount = 1;
    QWversionRecord versions[kTestVersionCount];
    test.getVersions(versions);
    versions[3].selected = 1;
    versions[3].orderSeed = 77;
    test.setVersions(versions, 2, false);
    // A second block, for section 2, behind page header 1's; then page
    // header 1 grows and moves behind it.
    QWblockEntry entry;
    vlMemRef data = nullptr;
    // Fills data with a memory handle that stays the caller's: writeBlock only reads it, and it is
    // disposed of once, after the last write.
    EXPECT_TRUE(test.readBlock(16, data, entry));
    EXPECT_TRUE(test.writeBlock(2, data, entry));
    // Set after section 2's block is written; the write of block 16 further down carries it to the
    // file.
    h.blocks[2].newPage = 1;
    // Page header 1's own bytes from the file with 40 zero bytes behind them. The block no longer
    // fits its old place and must move, while its element table stays valid.
    std::string bigger = qwtest::readFile(path).substr(size_t(entry.offset), size_t(entry.size)) + std::string(40, '\0');
    // The handle is enlarged before the copy, which writes bigger.size() bytes into it. The
    // pointer from vlUseMemory is given back before the block is written.
    vlSetMemoryCount(data, static_cast<int32_t>(bigger.size()));
    std::memcpy(vlUseMemory(data), bigger.data(), bigger.size());
    vlUnuseMemory(data);
    entry.size += 40;
    EXPECT_TRUE(test.writeBlock(16, data, entry));
    vlDisposeMemory(data);
    // Page header 1 started at 6590 and now lies behind section 2's block. The packing checked in
    // the tests that copy this template depends on it.
    EXPECT_GT(test.header().blocks[16].offset, test.header().blocks[2].offset);
    EXPECT_TRUE(test.close());
    return path;
}

TEST_F(TestFileTest, FromATemplateKeepsSectionsVersionsAndBlocksNotTheSelection) {
    makeBank();
    std::string old = makeTemplate(*this, host, dir.file("old.tst"));
    QWtestHeader before = QWdecodeTestHeader(reinterpret_cast<const uint8_t*>(qwtest::readFile(old).data()));
    std::string oldBytes = qwtest::readFile(old);
    // Making the template causes recounts of its own; after this the list shows only what the new
    // test causes.
    host.recounts.clear();
    auto test = newTest("new.tst", old.c_str());
    const QWtestHeader& h = test->header();
    EXPECT_EQ(h.sectionCount, 3);
    EXPECT_EQ(h.currentSection, 0);
    EXPECT_EQ(h.numberInUse, 0);
    // All 16 possible section entries are checked, not just the three in use, since counts of 1
    // were set for sections 1 and 2 in the template.
    for (int s = 0; s < 16; ++s) EXPECT_EQ(h.blocks[s].questionCount, 0) << s;
    EXPECT_EQ(h.blocks[1].title.str(), "Part two");
    EXPECT_EQ(h.blocks[2].newPage, 1);
    EXPECT_EQ(h.versions[3].orderSeed, 77);
    EXPECT_EQ(h.versionsSelected, 2);
    // Packed from 6590 in entry order: section 2's block, then page header 1's.
    EXPECT_EQ(h.blocks[2].offset, 6590);
    EXPECT_EQ(h.blocks[16].offset, 6590 + h.blocks[2].size);
    EXPECT_EQ(h.blocks[16].size, before.blocks[16].size);
    EXPECT_THAT(host.recounts, ElementsAre(QWviewChapters::kAll));
    ASSERT_TRUE(test->close());
    std::string b = qwtest::readFile(dir.file("new.tst"));
    // The header and the two blocks account for every byte, so no gap from the template's moved
    // block is copied. The entries in h are still read after close(), which must therefore leave
    // them in place.
    EXPECT_EQ(b.size(), size_t(6590 + h.blocks[2].size + h.blocks[16].size));
    EXPECT_EQ(b.substr(6590, size_t(h.blocks[2].size)), oldBytes.substr(size_t(before.blocks[2].offset), size_t(h.blocks[2].size)));
    // Without a length, substr runs to the end of the file, so this also shows that nothing
    // follows the last block.
    EXPECT_EQ(b.substr(size_t(h.blocks[16].offset)), oldBytes.substr(size_t(before.blocks[16].offset), size_t(h.blocks[16].size)));
    EXPECT_EQ(qwtest::readFile(old), oldBytes) << "the template is not written";
}

TEST_F(TestFileTest, TheTemplateItselfIsNeverReplaced) {
    makeBank();
    std::string old = makeTemplate(*this, host, dir.file("old.tst"));
    std::string oldBytes = qwtest::readFile(old);
    std::filesystem::create_directories(dir.file("sub"));
    // Three spellings of one file: "old" gets its extension added, and "sub/../old.doc" becomes
    // "sub/../old.tst". The last one shows that comparing the path texts would not be enough. The
    // folder sub is made first so that the path can be resolved.
    for (std::string name : {std::string("old"), std::string("old.tst"), std::string("sub/../old.doc")}) {
        SCOPED_TRACE(name);
        messages.clear();
        QWtest test(host, dir.file(name), old.c_str(), QWtest::kCreate);
        EXPECT_FALSE(test.isTestOpen());
        // Message 352 comes alone: the question about overwriting, 197, is not asked, so no answer
        // could let the template be replaced.
        EXPECT_THAT(messages.ids(), ElementsAre(352));
        EXPECT_EQ(qwtest::readFile(old), oldBytes);
    }
}

TEST_F(TestFileTest, AFailedTemplateCopyLeavesNoFile) {
    makeBank();
    QWtest missing(host, dir.file("new.tst"), dir.file("none.tst").c_str(), QWtest::kCreate);
    EXPECT_FALSE(missing.isTestOpen());
    ASSERT_THAT(messages.ids(), ElementsAre(179));
    // The system's code for a file that is not found, as text.
    EXPECT_EQ(messages.messages()[0].params[0], "2");
    EXPECT_FALSE(qwsys::fileExists(dir.file("new.tst")));

    messages.clear();
    // Exactly one header's length and no blocks. With a section count of 1 only the version
    // number, 16 instead of 17, is left to be refused.
    std::string bad(6590, '\0');
    putLe16(bad, 0, 16);
    putLe16(bad, 2, 1);
    qwtest::writeFile(dir.file("bad.tst"), bad);
    QWtest refused(host, dir.file("new.tst"), dir.file("bad.tst").c_str(), QWtest::kCreate);
    EXPECT_FALSE(refused.isTestOpen());
    EXPECT_THAT(messages.ids(), ElementsAre(180));
    EXPECT_FALSE(qwsys::fileExists(dir.file("new.tst")));

    messages.clear();
    // Now the version is right and the section count, 17, is one over the limit of 16, so each
    // check is met on its own.
    putLe16(bad, 0, 17);
    putLe16(bad, 2, 17);
    qwtest::writeFile(dir.file("bad.tst"), bad);
    QWtest sections(host, dir.file("new.tst"), dir.file("bad.tst").c_str(), QWtest::kCreate);
    EXPECT_FALSE(sections.isTestOpen());
    EXPECT_THAT(messages.ids(), ElementsAre(180));
}

TEST_F(TestFileTest, ATemplateBlockOutsideItsFileIsDropped) {
    makeBank();
    std::string old = makeTemplate(*this, host, dir.file("old.tst"));
    std::string b = qwtest::readFile(old);
    // Moves the offset of section 2's block, at 560 + 34 * 2 + 6 = 634, to four bytes before the
    // end of the file. Its size is unchanged, so the block runs past the end.
    putLe32(b, 560 + 34 * 2 + 6, static_cast<int32_t>(b.size()) - 4);
    qwtest::writeFile(old, b);
    auto test = newTest("new.tst", old.c_str());
    EXPECT_THAT(messages.ids(), ElementsAre(175));
    EXPECT_FALSE(test->header().blocks[2].hasBlock());
    // The dropped block takes up no room: page header 1's block becomes the first one and starts
    // at 6590.
    EXPECT_EQ(test->header().blocks[16].offset, 6590);
}

// ---- open and reconcile ----------------------------------------------------------------------

// Writes a test file made on the bank with the given records (section 0).
std::string writeTest(TestFileTest& t, FakeHost& host, const std::string& path,
                      const std::vector<QWselectionRecord>& records, int sections = 1) {
    (void)t;
    QWtest test(host, path, nullptr, QWtest::kCreate);
    EXPECT_TRUE(test.isTestOpen());
    QWtestHeader& h = test.header();
    h.sectionCount = static_cast<int16_t>(sections);
    // The sections' question counts are left as they are, because opening the test counts them
    // again from the records. Callers must not pass more records than selections can hold.
    h.numberInUse = static_cast<int16_t>(records.size());
    for (size_t i = 0; i < records.size(); ++i) h.selections[i] = records[i];
    // Changes made through the header reference do not mark the test modified by themselves, so it
    // is done here before saving.
    test.markModified();
    EXPECT_TRUE(test.save());
    EXPECT_TRUE(test.close());
    return path;
}

TEST_F(TestFileTest, OpeningFindsTheBankInItsFolderThenBesideTheTest) {
    makeBank();
    std::string path = writeTest(*this, host, dir.file("exam.tst"), {record(1, chapter1Id, kTypeEssay)});
    // An open bank would be used as it is; closing it makes the search for the file necessary.
    host.store.close();
    bool opened = false;
    {
        auto test = openTest(path, &opened);
        EXPECT_TRUE(opened);
        EXPECT_THAT(host.openedBanks, ElementsAre(bankPath));
        EXPECT_THAT(host.recounts, ::testing::Contains(QWviewChapters::kAll));
        EXPECT_TRUE(test->close());
    }
    host.store.close();
    // Moved with its bank to another folder: found beside the test.
    std::filesystem::create_directories(dir.file("moved"));
    // The bank consists of two files, and both go along with the test. Its first folder is then
    // without a bank, so only the look beside the test can succeed.
    for (const char* f : {"exam.tst", "bank.1", "bank.i"})
        std::filesystem::rename(dir.file(f), dir.file(std::string("moved/") + f));
    host.openedBanks.clear();
    {
        auto test = openTest(dir.file("moved/exam.tst"), &opened);
        EXPECT_TRUE(opened);
        EXPECT_THAT(host.openedBanks, ElementsAre(dir.file("moved/bank.1")));
        EXPECT_TRUE(test->close());
    }
    host.store.close();
    // Without its bank: message 187 names every place it was looked for in,
    // the folder the test was made in first.
    std::filesystem::remove(dir.file("moved/bank.1"));
    auto test = openTest(dir.file("moved/exam.tst"), &opened);
    EXPECT_FALSE(opened);
    ASSERT_THAT(messages.ids(), ElementsAre(187));
    EXPECT_EQ(messages.messages()[0].params[0], dir.file("bank.1") + "\n " + dir.file("moved/bank.1"));
    EXPECT_FALSE(test->isOpen()) << "the file is closed";
}

TEST_F(TestFileTest, ABankThatWillNotOpenIsReported) {
    makeBank();
    std::string path = writeTest(*this, host, dir.file("exam.tst"), {});
    host.store.close();
    // The bank's file is there, but the host refuses to open it. That gives the same message as a
    // bank that is not found.
    host.refuseBank = true;
    bool opened = false;
    auto test = openTest(path, &opened);
    EXPECT_FALSE(opened);
    EXPECT_THAT(messages.ids(), ElementsAre(187));
}

TEST_F(TestFileTest, AStoredNameThatLeadsElsewhereIsNoBank) {
    makeBank();
    std::string path = writeTest(*this, host, dir.file("exam.tst"), {});
    std::string b = qwtest::readFile(path);
    // Nine characters and their terminator overwrite the bank name at 16, and the folder at 1206
    // is made empty. The name now holds a path of its own, and the host must not even be asked to
    // open it.
    std::memcpy(b.data() + 16, "../bank.1\0", 10);
    std::memcpy(b.data() + 1206, "\0", 1);
    qwtest::writeFile(path, b);
    host.store.close();
    bool opened = false;
    auto test = openTest(path, &opened);
    EXPECT_FALSE(opened);
    EXPECT_THAT(messages.ids(), ElementsAre(187));
    EXPECT_TRUE(host.openedBanks.empty());
}

TEST_F(TestFileTest, AnOpenBankIsUsedAndItsIdentityChecked) {
    makeBank();
    std::string path = writeTest(*this, host, dir.file("exam.tst"), {});
    bool opened = false;
    {
        auto test = openTest(path, &opened);
        EXPECT_TRUE(opened);
        // makeBank leaves the bank open, so the host is not asked to open one.
        EXPECT_TRUE(host.openedBanks.empty());
        EXPECT_TRUE(test->close());
    }
    std::string b = qwtest::readFile(path);
    // Bytes 8 to 11 hold the bank's creation value, which is how a test recognises its bank. One
    // more than the real value makes the open bank a different one, although its name still
    // matches.
    putLe32(b, 8, host.store.header().created + 1);
    qwtest::writeFile(path, b);
    auto test = openTest(path, &opened);
    EXPECT_FALSE(opened);
    ASSERT_THAT(messages.ids(), ElementsAre(177));
    EXPECT_EQ(messages.messages()[0].params[0], bankPath);
    EXPECT_EQ(messages.messages()[0].params[1], "bank.1");
}

TEST_F(TestFileTest, MoreThanFiveHundredSelectionsAreRefused) {
    makeBank();
    std::string path = writeTest(*this, host, dir.file("exam.tst"), {});
    std::string b = qwtest::readFile(path);
    // Byte 6 holds the number of selections in use. 501 is the first value over the limit, and the
    // message names both.
    putLe16(b, 6, 501);
    qwtest::writeFile(path, b);
    bool opened = false;
    auto test = openTest(path, &opened);
    EXPECT_FALSE(opened);
    ASSERT_THAT(messages.ids(), ElementsAre(185));
    EXPECT_EQ(messages.messages()[0].params[0], "501");
    EXPECT_EQ(messages.messages()[0].params[1], "500");
}

TEST_F(TestFileTest, ReconcilingDropsWhatTheBankNoLongerHas) {
    makeBank();
    std::vector<QWselectionRecord> records = {
        record(1, chapter1Id, kTypeEssay, 0),          // kept
        record(2, chapter1Id, kTypeMultipleChoice, 1),  // its type changed: dropped
        record(9, chapter1Id, kTypeEssay, 1),          // no such question: dropped
        record(1, 99, kTypeEssay, 0),                  // no such chapter: dropped
        record(1, chapter2Id, kTypeEssay, 1),          // kept, linked to figure 1
    };
    std::string path = writeTest(*this, host, dir.file("exam.tst"), records, 2);
    // Kept for the last check: reconciling may visit other chapters, and the last change of
    // chapter must lead back to this position.
    int current = host.store.currentChapterPosition();
    bool opened = false;
    messages.answer(kAnswerOk);
    auto test = openTest(path, &opened);
    ASSERT_TRUE(opened);
    ASSERT_THAT(messages.ids(), ElementsAre(176));
    EXPECT_EQ(messages.messages()[0].params[0], bankPath);
    const QWtestHeader& h = test->header();
    ASSERT_EQ(h.numberInUse, 2);
    // The records that stay close up in their old order: of the five, the first remains at 0 and
    // the last moves from 4 to 1.
    EXPECT_EQ(h.selections[0].number, 1);
    // The position is compared with where the bank has the chapter now; the id in the record is
    // what identifies it.
    EXPECT_EQ(h.selections[0].chapterPosition, host.store.findChapter(chapter1Id));
    EXPECT_EQ(h.selections[1].chapterId, chapter2Id);
    EXPECT_EQ(h.selections[1].chapterPosition, host.store.findChapter(chapter2Id));
    EXPECT_EQ(h.selections[1].figure, 1);
    EXPECT_EQ(h.selections[1].keepOrder, 1);
    EXPECT_EQ(h.blocks[0].questionCount, 1);
    EXPECT_EQ(h.blocks[1].questionCount, 1);
    EXPECT_EQ(test->droppedRecords().size(), 3u);
    EXPECT_EQ(host.chapterChanges.back(), std::make_pair(current, QWchapterRefresh::kFigureEditor));
}

TEST_F(TestFileTest, AQuestionSelectedTwiceIsSelectedOnce) {
    makeBank();
    // A question is identified by chapter and number together. The second record has the same
    // number in another chapter and stays; the third repeats the first, and its different section
    // does not make it another question.
    std::vector<QWselectionRecord> records = {
        record(1, chapter1Id, kTypeEssay, 0),
        record(1, chapter2Id, kTypeEssay, 0),
        record(1, chapter1Id, kTypeEssay, 1),  // the first one again: dropped
    };
    std::string path = writeTest(*this, host, dir.file("exam.tst"), records, 2);
    bool opened = false;
    auto test = openTest(path, &opened);
    ASSERT_TRUE(opened);
    EXPECT_THAT(messages.ids(), ElementsAre(1494));
    const QWtestHeader& h = test->header();
    ASSERT_EQ(h.numberInUse, 2);
    EXPECT_EQ(h.selections[0].chapterId, chapter1Id);
    EXPECT_EQ(h.selections[1].chapterId, chapter2Id);
    EXPECT_EQ(h.blocks[0].questionCount, 2);
    EXPECT_EQ(h.blocks[1].questionCount, 0);
    ASSERT_EQ(test->droppedRecords().size(), 1u);
    // The first of two equal records wins, so the dropped one is the copy in section 1, which is
    // left without questions.
    EXPECT_EQ(test->droppedRecords()[0].section, 1);
    int16_t order[kMaxSelections];
    int kind = 0, start = 0;
    // Fills in kind and start, which orderSection needs. Its result is the number of positions it
    // placed in order.
    test->sectionOrderSettings(0, 0, kind, start);
    EXPECT_EQ(test->orderSection(0, 0, order, kind, start), 2) << "printed once";
    // No closes the test without saving, so the duplicate is still in the file and the tool has to
    // find it for itself.
    messages.answer(kAnswerNo);
    EXPECT_TRUE(test->close());
    host.store.close();  // the tool opens the bank itself
    auto verify = qwtest::runQwtool({"test", "verify", path});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    EXPECT_NE(verify.out.find("drop chapterId " + std::to_string(chapter1Id) + " number 1"), std::string::npos)
        << verify.out;
}

TEST_F(TestFileTest, CancellingTheDropLeavesTheTestUnopened) {
    makeBank();
    std::string path = writeTest(*this, host, dir.file("exam.tst"), {record(5, chapter1Id, kTypeEssay)});
    std::string bytes = qwtest::readFile(path);
    bool opened = false;
    // Cancel gives up the opening and nothing more: the bank stays open and the file keeps its
    // bytes, even though a record would have been dropped.
    messages.answer(kAnswerCancel);
    auto test = openTest(path, &opened);
    EXPECT_FALSE(opened);
    EXPECT_THAT(messages.ids(), ElementsAre(176));
    EXPECT_FALSE(test->isOpen());
    EXPECT_TRUE(host.store.isOpen());
    EXPECT_EQ(qwtest::readFile(path), bytes);
}

// ---- damaged files ---------------------------------------------------------------------------

struct Damage {
    const char* what;
    // A plain function pointer: the lambdas in the table capture nothing and so convert to it. The
    // offsets they use have to be constants, such as kBlock16.
    void (*apply)(std::string& bytes);
    // 177 is used as well, for a file whose bank does not match. Only 0 and 175 are expected to
    // open the test.
    int message;  // 180, 175 or 0 (opens without one)
};

TEST_F(TestFileTest, DamagedFilesAreRefusedOrRepaired) {
    makeBank();
    // Two sections and two records, because the cases rely on them: the second record starts at
    // 1462 + 10, and 2 is the first section index that is not valid.
    std::string good = qwtest::readFile(
        writeTest(*this, host, dir.file("good.tst"), {record(1, chapter1Id, kTypeEssay), record(2, chapter1Id, kTypeTrueFalse, 1)}, 2));
    // Cut to three bytes, the file still gives version 17 and section count 2, but no creation
    // value, so it is refused for its bank, with 177; an empty file fails on the version. A count
    // of 59 elements needs a table of 59 * 22 = 1298 bytes, more than the block has. In the last
    // case 1462 + 30 is the fourth record, while only two are in use.
    const Damage cases[] = {
        {"version 16", [](std::string& b) { putLe16(b, 0, 16); }, 180},
        {"no sections", [](std::string& b) { putLe16(b, 2, 0); }, 180},
        {"17 sections", [](std::string& b) { putLe16(b, 2, 17); }, 180},
        {"negative sections", [](std::string& b) { putLe16(b, 2, -1); }, 180},
        {"current section not below the count", [](std::string& b) { putLe16(b, 4, 2); }, 180},
        {"negative current section", [](std::string& b) { putLe16(b, 4, -1); }, 180},
        {"negative number in use", [](std::string& b) { putLe16(b, 6, -3); }, 180},
        {"a record's section not below the count", [](std::string& b) { b[1462 + 10 + 7] = 2; }, 180},
        {"question number 0", [](std::string& b) { putLe16(b, 1462, 0); }, 180},
        {"question number 401", [](std::string& b) { putLe16(b, 1462 + 10, 401); }, 180},
        {"figure 53", [](std::string& b) { b[1462 + 8] = 53; }, 180},
        {"cut inside the selection", [](std::string& b) { b.resize(1462 + 5); }, 180},
        {"cut inside the header's start: made from no bank", [](std::string& b) { b.resize(3); }, 177},
        {"empty", [](std::string& b) { b.clear(); }, 180},
        {"a block past the end", [](std::string& b) { putLe32(b, kBlock16 + 10, int32_t(b.size())); }, 175},
        {"a block inside the header", [](std::string& b) { putLe32(b, kBlock16 + 6, 6000); }, 175},
        {"a block over the size cap", [](std::string& b) { putLe32(b, kBlock16 + 10, 0x7FFFFFF0); }, 175},
        {"a block smaller than its table", [](std::string& b) { b[kBlock16 + 5] = 59; }, 175},
        {"a negative block size", [](std::string& b) { putLe32(b, kBlock16 + 10, -5); }, 175},
        {"cut inside the block", [](std::string& b) { b.resize(6600); }, 175},
        {"cut after the header: no block", [](std::string& b) { b.resize(6590); }, 175},
        {"unused records are not checked", [](std::string& b) { putLe16(b, 1462 + 30, 999); }, 0},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // Each case damages a fresh copy, so the effects do not add up.
        std::string b = good;
        c.apply(b);
        qwtest::writeFile(dir.file("damaged.tst"), b);
        bool opened = false;
        auto test = openTest(dir.file("damaged.tst"), &opened);
        EXPECT_EQ(opened, c.message == 0 || c.message == 175);
        if (c.message == 0) {
            EXPECT_TRUE(messages.ids().empty());
        } else {
            EXPECT_THAT(messages.ids(), ::testing::Contains(c.message));
        }
        if (c.message == 175) {
            EXPECT_FALSE(test->header().blocks[16].hasBlock());
            QWelementTable table;
            int32_t at = 0;
            EXPECT_TRUE(test->readBlockTable(16, table, at));
            // A block that was dropped reads as an empty table with position -1, and that is a
            // success, not an error. Starting at 0 shows that the call really sets the value.
            EXPECT_EQ(at, -1);
        }
        if (opened) {
            EXPECT_TRUE(test->close());
        }
        // Holds for both outcomes: a refused test has closed its file itself, without a call to
        // close().
        EXPECT_FALSE(test->isOpen());
    }
}

TEST_F(TestFileTest, TwoHeaderBlocksOnOneExtentLeaveTheLaterEmpty) {
    makeBank();
    std::string bytes = qwtest::readFile(writeTest(*this, host, dir.file("good.tst"), {record(1, chapter1Id, kTypeEssay)}, 2));
    // Page header 2 (entry 17) names page header 1's block.
    const size_t entry17 = kBlock16 + kBlockEntrySize;
    // Nine bytes from byte 5 of the entry: the element count, the four-byte offset and the
    // four-byte size. Both entries now name the same extent; the earlier one keeps it, so that
    // writing one header cannot change the other.
    bytes.replace(entry17 + 5, 9, bytes.substr(kBlock16 + 5, 9));
    qwtest::writeFile(dir.file("shared.tst"), bytes);
    bool opened = false;
    auto test = openTest(dir.file("shared.tst"), &opened);
    ASSERT_TRUE(opened);
    EXPECT_THAT(messages.ids(), ElementsAre(1493));
    EXPECT_TRUE(test->header().blocks[16].hasBlock());
    EXPECT_FALSE(test->header().blocks[17].hasBlock());
    EXPECT_TRUE(test->close());
}

TEST_F(TestFileTest, FixedTextsAreTerminatedInsideTheirFields) {
    makeBank();
    std::string b = qwtest::readFile(writeTest(*this, host, dir.file("exam.tst"), {}));
    // The name, folder and title fields are filled to their last byte, with no terminator. Reading
    // must give up that last byte: 64 becomes 63, 256 becomes 255 and 20 becomes 19.
    std::memset(b.data() + 16, 'n', 64);
    std::memset(b.data() + 1206, 'f', 256);
    std::memset(b.data() + 560 + 14, 't', 20);
    qwtest::writeFile(dir.file("exam.tst"), b);
    bool opened = false;
    auto test = openTest(dir.file("exam.tst"), &opened);
    // The overwritten name and folder do not prevent opening, because the bank is still open and
    // its creation value matches.
    ASSERT_TRUE(opened);
    EXPECT_EQ(test->header().bankName.str(), std::string(63, 'n'));
    EXPECT_EQ(test->header().bankFolder.str(), std::string(255, 'f'));
    EXPECT_EQ(test->header().blocks[0].title.str(), std::string(19, 't'));
}

// ---- save and close --------------------------------------------------------------------------

TEST_F(TestFileTest, VersionsAndTheStatisticsFlagMarkModifiedOnlyWhenChanged) {
    makeBank();
    auto test = newTest();
    int updates = host.toolBarUpdates;
    QWversionRecord v[kTestVersionCount];
    test->getVersions(v);
    // The records equal the current ones, so the whole call has no effect: even the different
    // count of 5 is not taken over.
    test->setVersions(v, 5, false);
    EXPECT_FALSE(test->modified());
    EXPECT_EQ(test->header().versionsSelected, 1) << "equal records change nothing";
    EXPECT_EQ(host.toolBarUpdates, updates);
    v[2].selected = 1;
    test->setVersions(v, 2, true);
    EXPECT_EQ(host.byType, 1);
    EXPECT_TRUE(test->modified());
    EXPECT_EQ(test->header().versionsSelected, 2);
    EXPECT_EQ(test->header().versions[2].selected, 1);
    EXPECT_GT(host.toolBarUpdates, updates);
    // Saving clears the modified state, so the checks of the statistics flag start from an
    // unmodified test.
    EXPECT_TRUE(test->save());
    // The flag is 0 already, so setting it again is no change.
    test->setStatisticsFlag(0);
    EXPECT_FALSE(test->modified());
    test->setStatisticsFlag(1);
    EXPECT_TRUE(test->modified());
    EXPECT_EQ(test->header().printStatistics, 1);
}

TEST_F(TestFileTest, AFailedSaveIsReportedAndKeepsTheTestModifiedAndTheFileReadable) {
    makeBank();
    auto test = newTest();
    std::string before = qwtest::readFile(test->path());
    test->setStatisticsFlag(1);
    // Makes the next write fail. The fault is reset straight after the save, before anything else
    // uses files.
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
    EXPECT_FALSE(test->save());
    qwsys::fileFaults::reset();
    ASSERT_THAT(messages.ids(), ElementsAre(192));
    // The cause with the system's reason.
    EXPECT_EQ(messages.messages()[0].params[0], QWstatusCause(QWstatusWord::block(kBlockSystemFailure, 112)));
    // The line above builds its expected text with QWstatusCause itself; this one checks part of
    // the wording independently.
    EXPECT_NE(messages.messages()[0].params[0].find("system error 112: "), std::string::npos);
    EXPECT_TRUE(test->modified());
    // Close: Yes, the save fails again, the test stays open.
    messages.clear();
    messages.answer(kAnswerYes);
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
    EXPECT_FALSE(test->close());
    qwsys::fileFaults::reset();
    EXPECT_THAT(messages.ids(), ElementsAre(178, 192));
    EXPECT_TRUE(test->isTestOpen());
    // The closing state has to be taken back when close() fails, since the test goes on being
    // used.
    EXPECT_FALSE(test->closing());
    EXPECT_TRUE(test->modified());
    // The file on disk is the one before the change.
    EXPECT_EQ(qwtest::readFile(test->path()), before);
    // A flush that fails is reported the same way.
    messages.clear();
    // Here the writes go through and only the flush fails. The test must still count as modified,
    // because the data is not known to be on disk.
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Flush, 1);
    EXPECT_FALSE(test->save());
    qwsys::fileFaults::reset();
    EXPECT_THAT(messages.ids(), ElementsAre(192));
    EXPECT_TRUE(test->modified());
    // Copied because the test object is destroyed before the file is opened again.
    std::string path = test->path();
    messages.answer(kAnswerNo);
    EXPECT_TRUE(test->close());
    test.reset();
    bool opened = false;
    // Shows that the file can still be opened after the failed writes and the failed flush.
    auto again = openTest(path, &opened);
    EXPECT_TRUE(opened);
}

TEST_F(TestFileTest, ClosingAsksTheHeaderEditorsThenOffersToSave) {
    makeBank();
    auto test = newTest();
    host.refusingWindow = QWtestHost::kSectionHeaderWindow;
    test->setStatisticsFlag(1);
    EXPECT_FALSE(test->close());
    // The requests go out in order and end at the first refusal: 6 refuses, so 7 is never asked.
    EXPECT_THAT(host.closeRequests, ElementsAre(4, 5, 6));
    EXPECT_FALSE(test->closing());
    EXPECT_TRUE(test->isTestOpen());
    EXPECT_TRUE(test->modified());
    // The question to save comes only after every header editor has agreed to close, so a refusal
    // shows no message.
    EXPECT_TRUE(messages.ids().empty());
    host.refusingWindow = -1;
    host.closeRequests.clear();
    messages.answer(kAnswerCancel);
    EXPECT_FALSE(test->close());
    // All four windows have closed by now, yet Cancel still keeps the test open.
    EXPECT_THAT(host.closeRequests, ElementsAre(4, 5, 6, 7));
    EXPECT_TRUE(test->isTestOpen());
    messages.answer(kAnswerYes);
    EXPECT_TRUE(test->close());
    // One question for the attempt that was cancelled and one for the attempt answered with Yes;
    // the refused attempt added none.
    EXPECT_THAT(messages.ids(), ElementsAre(178, 178));
    EXPECT_EQ(messages.messages()[1].params[0], test->path());
    EXPECT_FALSE(test->isTestOpen());
    // After a successful close the closing state stays set, unlike after a refused one.
    EXPECT_TRUE(test->closing());
    bool opened = false;
    auto again = openTest(dir.file("exam.tst"), &opened);
    EXPECT_EQ(again->header().printStatistics, 1) << "Yes saved";
}

}  // namespace
}  // namespace testfile
