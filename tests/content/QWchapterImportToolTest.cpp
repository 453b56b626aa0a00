// Chapter import through `qwtool bank import-chapters`: one table of small
// pairs of banks, each with what the tool prints.  After every import both
// banks pass the check, the other bank's files are unchanged byte for byte,
// and each imported chapter holds what its source chapter held (bodies,
// index records, links, titles, carried records and statistics), its names
// remapped as printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bank/QWbankImage.h"
#include "bank/QWbankMessages.h"
#include "bank/QWqBank.h"
#include "content/QWchapterImporter.h"
#include "system/QWsysFile.h"
#include "content/QWquestion.h"
#include "content/QWsampleFill.h"
#include "resources/QWstringIds.h"
#include "tests/content/QWcontentFixture.h"
#include "tests/content/QWquietImportHost.h"

namespace {

// What a chapter holds, as the import must copy it.
struct Item {
    // Part of the comparison: within a chapter, figures and questions must keep their numbers when
    // imported.
    int number = 0;
    std::vector<uint8_t> record;  // the index record
    std::vector<uint8_t> body;    // without the chapter id it names
    // Records kept beside the question under its chapter id and number; contentsOf fills them for
    // questions and leaves them empty for figures.
    std::vector<uint8_t> extra, extra2, stats;
    bool operator==(const Item&) const = default;
};
// The vectors are compared by position, so the order of the items counts as well as what they
// hold.
struct ChapterContents {
    std::string title;
    std::vector<Item> figures, questions;
};

// Reads a chapter into a form that can be compared between two banks, with the values that depend
// on where it is stored blanked. A chapter that is not found fails the test and gives empty
// contents, so the caller can go on.
ChapterContents contentsOf(QWqBank& bank, const std::string& chapter) {
    ChapterContents c;
    const int position = bank.findChapterByName(chapter);
    EXPECT_GE(position, 0) << chapter;
    if (position < 0) return c;
    // Makes the chapter current; the id, the figures and the questions read below are those of the
    // current chapter.
    bank.readChapter(position);
    const int id = bank.currentChapterId();
    c.title = std::string(bank.chapters()[static_cast<size_t>(position)].record.title.view());
    // Copies the bytes out and disposes of the memory, so the reference must not be used after the
    // call.
    auto body = [](vlMemRef ref) {
        const auto* p = static_cast<const uint8_t*>(vlUseMemory(ref));
        std::vector<uint8_t> bytes(p, p + vlGetMemoryByteSize(ref));
        vlUnuseMemory(ref);
        vlDisposeMemory(ref);
        // Bytes 6 and 7 name the chapter id, which may differ between the banks. A body shorter
        // than 8 bytes does not reach them and is kept as it is.
        if (bytes.size() >= 8) bytes[6] = bytes[7] = 0;
        return bytes;
    };
    for (const QWfigureEntry& f : bank.currentFigures()) {
        Item item;
        item.number = f.number;
        vlMemRef data = nullptr;
        QWfigureIndex r;
        EXPECT_TRUE(bank.readFigureData(f.number, data, r));
        // Where the body lies in the data file differs from bank to bank; the rest of the record
        // must match.
        r.firstBlock = 0;
        uint8_t buf[QWfigureIndex::kBufferSize] = {};
        r.encode(buf);
        item.record.assign(buf, buf + sizeof buf);
        // The body stays empty when there was no data to read.
        if (data != nullptr) item.body = body(data);
        c.figures.push_back(item);
    }
    for (const QWquestionEntry& q : bank.currentQuestions()) {
        Item item;
        item.number = q.number;
        vlMemRef data = nullptr;
        QWquestionIndex r;
        EXPECT_TRUE(bank.readQuestionData(q.number, data, r));
        r.firstBlock = 0;
        uint8_t buf[QWquestionIndex::kSize] = {};
        r.encode(buf);
        item.record.assign(buf, buf + sizeof buf);
        if (data != nullptr) item.body = body(data);
        // The results are dropped because a question need not have these records: makeSource adds
        // the first two to question 3 and statistics to question 1. The test checks later that
        // those did arrive.
        static_cast<void>(bank.readRecord(kKeyQuestionExtra, id, q.number, item.extra));
        static_cast<void>(bank.readRecord(kKeyQuestionExtra2, id, q.number, item.extra2));
        static_cast<void>(bank.readRecord(kKeyItemStats, id, q.number, item.stats));
        c.questions.push_back(item);
    }
    return c;
}

// The question record's key word and difficulty bytes (1 and 2).
void remap(ChapterContents& c, const std::map<int, int>& keyWords, const std::map<int, int>& difficulties) {
    // Applied to the source's contents, this turns what was there into what the import should have
    // made of it. Figures are left alone.
    for (Item& q : c.questions) {
        auto mapped = [](const std::map<int, int>& m, uint8_t n) {
            // A number without an entry becomes 0, that is, no name. So empty maps clear the names
            // of all questions, as the case without names expects, and 0 itself stays 0.
            auto it = m.find(n);
            return static_cast<uint8_t>(it == m.end() ? 0 : it->second);
        };
        q.record[1] = mapped(keyWords, q.record[1]);
        q.record[2] = mapped(difficulties, q.record[2]);
    }
}

// One row of the table. Rows are filled in by position, so the order of the fields matters; a row
// may stop early and take the defaults for the rest.
struct ImportCase {
    const char* name;
    std::vector<std::string> args;  // after the two banks
    int exitCode;
    // The whole standard output. "@SOURCE@" stands for the path of the other bank, which is known
    // only when the test runs.
    std::string printed;
    // Source chapter -> the chapter it became.
    std::map<std::string, std::string> imported = {};
    // Number in the source to number in the target, used by remap; it must agree with the lines in
    // printed.
    std::map<int, int> keyWords = {};
    std::map<int, int> difficulties = {};
    // Changes the pair before the import: the target, the source.
    std::function<void(QWqBank&, QWqBank&)> prepare = nullptr;
    bool sameBank = false;  // the other bank is the open one
    // Set where prepare spoils the source, so that the source is not put through the verify
    // command.
    bool sourceDamaged = false;
    bool linkedBank = false;  // the other bank is the open one under another name
};

// Lets the test framework show a case by its name.
std::ostream& operator<<(std::ostream& os, const ImportCase& c) { return os << c.name; }

// What merging the names of makeSource into those of makeTarget prints. Genes is number 1 in the
// target already, so 3 becomes 1; Cells and Energy are added after Atoms as 3 and 4. Hard is found
// as 1 and Easy added as 2. Must stay above kCases, which uses it while being initialised.
const std::string kNames =
    "keyword 1 -> 3\nkeyword 2 -> 4\nkeyword 3 -> 1\ndifficulty 1 -> 2\ndifficulty 2 -> 1\n";
// The same renumbering as in kNames, for remap; change them together.
const std::map<int, int> kKeyWords = {{1, 3}, {2, 4}, {3, 1}};
const std::map<int, int> kDifficulties = {{1, 2}, {2, 1}};

// Creates the bank at path, opens it and fills it; it is left open.
void createFilled(QWqBank& b, const std::string& path, const QWfillOptions& o) {
    std::string problem;
    EXPECT_TRUE(QWcreateSampleBank(b, path, o, &problem)) << problem;
}

// A failed ASSERT leaves just this function, and the calling test goes on with the failure
// recorded. Passing an empty list leaves the bank without names of that kind.
void names(QWqBank& bank, std::vector<std::string> keyWords, std::vector<std::string> difficulties) {
    EXPECT_TRUE(bank.storeKeyWords(std::move(keyWords)).ok());
    ASSERT_EQ(bank.status(), 0);
    EXPECT_TRUE(bank.storeDifficulties(std::move(difficulties)).ok());
    ASSERT_EQ(bank.status(), 0);
}

// Makes figure n's stored table name another chapter: a damaged body.
void damageFigure(QWqBank& bank, const std::string& chapter, int n) {
    bank.readChapter(bank.findChapterByName(chapter));
    vlMemRef data = nullptr;
    QWfigureIndex r;
    ASSERT_TRUE(bank.readFigureData(n, data, r));
    // Just the index record is needed, for the place of the body, but the data handed out with it
    // has to be released.
    vlDisposeMemory(data);
    const uint8_t wrong[2] = {0x7F, 0x7F};
    // The body starts at firstBlock in units of 128 bytes, and the chapter id is at byte 6 of it:
    // block 10 puts the write at 1286. These are the two bytes that contentsOf blanks.
    ASSERT_EQ(bank.dataFile().write(r.firstBlock * 128 + 6, 2, wrong), kBlockOk);
    // The tool opens the file for itself later, so the change must have reached it.
    ASSERT_TRUE(bank.flushDataFile());
}

// The source has chapters 1 to 4 and the target 1 and 3, so 2 and 4 can keep their numbers while 3
// needs a new one. A planned line gives chapters and questions; an imported line gives chapters,
// questions and figures. Rows with exit code 1 name no imported chapters, which makes the test
// expect an unchanged target.
const ImportCase kCases[] = {
    {"UnderAnotherNumberWithASuffix",
     {"3=12.b"},
     0,
     "dest \"  3 (as chapter 12.b)\"\nplanned \"1/4\"\n" + kNames + "chapter 12.b figures 2 questions 4\nimported 1 4 2\n",
     {{"3", "12.b"}},
     kKeyWords,
     kDifficulties},
    {"UnderItsOwnNumbers",
     {"2", "4"},
     0,
     "dest \"  2\"\ndest \"  4\"\nplanned \"2/8\"\n" + kNames +
         "chapter 2 figures 2 questions 4\nchapter 4 figures 2 questions 4\nimported 2 8 4\n",
     {{"2", "2"}, {"4", "4"}},
     kKeyWords,
     kDifficulties},
    {"WithoutTheNames",
     {"2", "--no-names"},
     0,
     "dest \"  2\"\nplanned \"1/4\"\nkeyword 1 -> 0\nkeyword 2 -> 0\nkeyword 3 -> 0\ndifficulty 1 -> 0\n"
     "difficulty 2 -> 0\nchapter 2 figures 2 questions 4\nimported 1 4 2\n",
     {{"2", "2"}}},
    {"SixtyNamesIntoFifty",
     {"2"},
     0,
     [] {
         // The target comes with fifty names and takes two more: 1 and 2 become 51 and 52, and 3
         // to 60 become 0. Question 2 of each chapter uses key word 3 and so loses it.
         std::string s = "dest \"  2\"\nplanned \"1/4\"\n";
         for (int i = 1; i <= 60; ++i) s += "keyword " + std::to_string(i) + " -> " + std::to_string(i <= 2 ? 50 + i : 0) + "\n";
         return s + "chapter 2 figures 2 questions 4\nimported 1 4 2\n";
     }(),
     {{"2", "2"}},
     {{1, 51}, {2, 52}},
     {},
     [](QWqBank& target, QWqBank& source) {
         // "Old" and "New" keep the two lists from sharing a name, so no key word of the source
         // can be matched to one already there.
         std::vector<std::string> fifty, sixty;
         for (int i = 1; i <= 50; ++i) fifty.push_back("Old " + std::to_string(i));
         for (int i = 1; i <= 60; ++i) sixty.push_back("New " + std::to_string(i));
         names(target, fifty, {});
         names(source, sixty, {});
     }},
    {"ADamagedBodyIsPassedOver",
     {"2"},
     0,
     "dest \"  2\"\nplanned \"1/4\"\n" + kNames + "skipped 2 figure 1\nchapter 2 figures 1 questions 4\nimported 1 4 1\n",
     {{"2", "2"}},
     kKeyWords,
     kDifficulties,
     [](QWqBank&, QWqBank& source) { damageFigure(source, "2", 1); },
     false,
     true},
    {"AClashWithoutANumberIsRefused", {"3"}, 1, ""},
    {"ANumberThePlanHasIsRefused", {"2=1"}, 1, ""},
    {"ANumberTooLong", {"2=1000"}, 1, "message 259 \"Field contains 4 characters, only 3 are allowed.\"\n"},
    {"ANumberOutOfRange", {"2=0"}, 1, "message 256 \"\\\"0\\\" is not valid, values allowed are 1 to 999.\"\n"},
    {"ASuffixTooLong", {"2=7.abcdef"}, 1, "message 259 \"Field contains 6 characters, only 5 are allowed.\"\n"},
    {"ASpaceInTheSuffix", {"2=7.a b"}, 1, "message 244 \"Spaces not allowed in Suffix.\"\n"},
    {"TheOpenBankItself",
     {"1"},
     1,
     "message 368 \"Can't import chapters from the Question Bank that is open.\"\n",
     {},
     {},
     {},
     nullptr,
     true},
    {"AnOlderBankIsRefusedWithoutAnOffer",
     {"1"},
     1,
     "message 181 \"This version of Quizwright cannot process this Question Bank.\\x0A\\\"@SOURCE@\\\" is a Question "
     "Bank of version 13.\"\n",
     {},
     {},
     {},
     [](QWqBank&, QWqBank& source) {
         // The file starts with the version, high byte first, so these two bytes make it 13.
         const uint8_t version13[2] = {0, 13};
         ASSERT_EQ(source.dataFile().write(0, 2, version13), kBlockOk);
         ASSERT_TRUE(source.flushDataFile());
     },
     false,
     true},
    {"TheOpenBankUnderAnotherName",
     {"1"},
     1,
     "message 368 \"Can't import chapters from the Question Bank that is open.\"\n",
     {},
     {},
     {},
     nullptr,
     false,
     false,
     true},
    {"AFullPlan",
     {"2"},
     1,
     "message 113 \"All chapters have been used, conversion terminated.\"\n",
     {},
     {},
     {},
     [](QWqBank& target, QWqBank&) {
         // Just the number of chapters matters here, so they get no questions. The plan starts
         // from what the target holds and then has no place left for chapter 2.
         QWfillOptions o;
         o.chapters = 248;
         o.questions = 0;
         std::string problem;
         ASSERT_TRUE(QWfillBank(target, o, &problem)) << problem;
     }},
};

// Makes the two banks that the rows of kCases are written against; a change to their chapters,
// names or counts changes the expected output.
class ChapterImportToolTest : public ContentTest, public ::testing::WithParamInterface<ImportCase> {
protected:
    // Chapters 1-4 of four questions and two figures, with names, links,
    // carried records and statistics.
    std::string makeSource() {
        const std::string p = dir.file("source.1");
        QWqBank b(nullptr);
        QWfillOptions o;
        o.chapters = 4;
        o.questions = 4;
        o.figures = 2;
        o.seed = 5;
        createFilled(b, p, o);
        names(b, {"Cells", "Energy", "Genes"}, {"Easy", "Hard"});
        // The loop runs over positions, while the records below are stored under the chapter's id.
        for (int c = 0; c < b.chapterCount(); ++c) {
            b.readChapter(c);
            const int id = b.currentChapterId();
            // Key word and difficulty of questions 1 to 4. Each of the three key words and both
            // difficulties are used, and question 3 has neither, so remap meets every entry of its
            // maps and the 0 as well.
            const uint8_t attributes[][2] = {{1, 2}, {3, 1}, {0, 0}, {2, 0}};
            for (int n = 1; n <= 4; ++n) {
                QWquestion q(&b);
                EXPECT_TRUE(q.loadQuestion(n));
                q.setModified(true);
                EXPECT_TRUE(q.storeQuestion(static_cast<int8_t>(attributes[n - 1][0]),
                                            static_cast<int8_t>(attributes[n - 1][1]), static_cast<int8_t>(n == 2 ? 1 : -1),
                                            -1));
            }
            // The filling differs by chapter, 0x30 in the first to 0x33 in the fourth, so a record
            // taken from the wrong chapter would show.
            const std::vector<uint8_t> extra(64, static_cast<uint8_t>(0x30 + c));
            EXPECT_EQ(b.addRecord(kKeyQuestionExtra, id, 3, extra.data(), 64), kIxOk);
            EXPECT_EQ(b.addRecord(kKeyQuestionExtra2, id, 3, extra.data(), 64), kIxOk);
            QWitemStats stats;
            // Also different by chapter: 20 students in the first, 21 in the second.
            stats.students = static_cast<int16_t>(20 + c);
            stats.upperCorrect = 7;
            stats.lowerCorrect = 3;
            stats.present = 1;
            stats.lastUsed = 1000000 + c;
            EXPECT_TRUE(b.writeItemStats(id, 1, stats));
        }
        b.close();
        return p;
    }

    // Chapters 1 and 3, with names of their own.
    std::string makeTarget() {
        // Leaves the bank open, so that a case's prepare can still change it; the test closes it
        // before the tool runs.
        newBank();
        // Genes and Hard are in the source as well, under other numbers; this is what makes the
        // merge renumber instead of just adding.
        names(*bank, {"Genes", "Atoms"}, {"Hard"});
        EXPECT_GE(bank->addChapter(3, "", "Third"), 0);
        return path;
    }
};

// Makes both banks, lets the case change them, runs the tool and compares its output. Then the
// files are checked from outside: the source unchanged, the banks sound. For a refused import the
// target's data must be as before; otherwise each imported chapter is read from both banks and
// compared after remap.
TEST_P(ChapterImportToolTest, ImportsAndReadsBack) {
    const ImportCase& c = GetParam();
    const std::string sourcePath = makeSource();
    const std::string targetPath = makeTarget();
    if (c.prepare) {
        QWqBank source(nullptr);
        ASSERT_TRUE(source.open(sourcePath, QWbankOpen::Quiet));
        ASSERT_TRUE(source.loadChapterList());
        c.prepare(*bank, source);
        source.close();
    }
    // Closed before its file is read below and before the tool opens it.
    bank->close();
    // Read after prepare, so the damage a case does on purpose is part of the state that must be
    // kept.
    const std::string sourceData = qwtest::readFile(sourcePath);
    const std::string sourceIndex = qwtest::readFile(dir.file("source.i"));
    const std::string targetBefore = qwtest::readFile(targetPath);

    std::string other = c.sameBank ? targetPath : sourcePath;
    if (c.linkedBank) {
        other = dir.file("linked.1");
        // Two names for one file, so the paths differ although the bank is the same. The index
        // gets a second name too, since a bank is a pair of files.
        std::filesystem::create_hard_link(targetPath, other);
        std::filesystem::create_hard_link(dir.file("bank.i"), dir.file("linked.i"));
    }
    std::vector<std::string> args = {"bank", "import-chapters", targetPath, other};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const qwtest::ProcessResult r = qwtest::runQwtool(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    std::string printed = c.printed;
    // 8 is the length of "@SOURCE@".
    if (const size_t at = printed.find("@SOURCE@"); at != std::string::npos) printed.replace(at, 8, sourcePath);
    EXPECT_EQ(r.out, printed) << r.err;

    EXPECT_EQ(qwtest::readFile(sourcePath), sourceData);
    EXPECT_EQ(qwtest::readFile(dir.file("source.i")), sourceIndex);
    for (const std::string& p : {sourcePath, targetPath}) {
        // Skips just the damaged source; the target must be sound in every case.
        if (p == sourcePath && c.sourceDamaged) continue;
        const qwtest::ProcessResult v = qwtest::runQwtool({"bank", "verify", p});
        EXPECT_EQ(v.exitCode, 0) << p << "\n" << v.out << v.err;
    }
    // The case expects a refusal. When the other bank is the target itself, its data is not
    // compared.
    if (c.imported.empty()) {
        if (!c.sameBank && !c.linkedBank) {
            EXPECT_EQ(qwtest::readFile(targetPath), targetBefore);
        }
        return;
    }
    QWqBank source(nullptr), target(nullptr);
    ASSERT_TRUE(source.open(sourcePath, QWbankOpen::ReadOnly));
    ASSERT_TRUE(source.loadChapterList());
    ASSERT_TRUE(target.open(targetPath, QWbankOpen::ReadOnly));
    ASSERT_TRUE(target.loadChapterList());
    for (const auto& [from, to] : c.imported) {
        // The source was not changed by the import, so it can still serve as the model for the
        // copy.
        ChapterContents expected = contentsOf(source, from);
        remap(expected, c.keyWords, c.difficulties);
        ChapterContents got = contentsOf(target, to);
        // A figure passed over leaves the chapter, and links to it go.
        if (expected.figures.size() != got.figures.size()) {
            // Drops the first figure, which fits because the damaged one is figure 1. The loop
            // below clears the links that named it.
            expected.figures.erase(expected.figures.begin());
            for (Item& q : expected.questions)
                if (q.record[5] == 1) q.record[5] = 0;
        }
        EXPECT_EQ(got.title, expected.title) << to;
        EXPECT_TRUE(got.figures == expected.figures) << to;
        EXPECT_TRUE(got.questions == expected.questions) << to;
        // Question 3 and question 1 were given these records by makeSource. Without this check,
        // records missing on both sides would compare equal and pass.
        EXPECT_FALSE(expected.questions[2].extra.empty());
        EXPECT_FALSE(expected.questions[0].stats.empty());
    }
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, ChapterImportToolTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

// For tests that need a larger source, a source spoiled in a special way, or the importer called
// directly instead of through the tool.
class ChapterImportTest : public ContentTest {
protected:
    // Chapters 1 and 2 of 400 questions and 10 figures each.
    std::string bigSource() {
        const std::string p = dir.file("big.1");
        QWqBank b(nullptr);
        QWfillOptions o;
        // The stops and the failing write in the tests below are counted against these sizes: 410
        // items a chapter.
        o.chapters = 2;
        o.questions = 400;
        o.figures = 10;
        createFilled(b, p, o);
        b.close();
        return p;
    }
};

// A source the import cannot open is refused as the program's open refuses
// a bank: what the file is, and its name.
TEST_F(ChapterImportTest, ASourceThatDoesNotOpenIsNamedWithItsCause) {
    newBank();
    const std::string other = dir.file("other.1");
    // The first two bytes are the version: 00 0D is 13 and refused as such, while 00 0F with too
    // little behind it is reported as damage. Bytes that make no bank header are no Question Bank
    // at all.
    const struct {
        const char* what;
        std::string data;  // of other.1 (other.i is a copy of the open bank's)
        bool unreadable;
        int message;
        std::string says;
    } cases[] = {
        {"an empty file", "", false, kMsgNotABank, "is not a Question Bank"},
        {"random bytes", "\x89PNG\r\n\x1a\n\x93\x07\xfe\x10 random", false, kMsgNotABank, "is not a Question Bank"},
        {"a header cut short", std::string("\x00\x0f", 2) + "short", false, kMsgBankFileDamaged, "is damaged"},
        {"another version", std::string("\x00\x0d", 2) + std::string(900, '\0'), false, kMsgBankOtherVersion,
         "is a Question Bank of version 13"},
        {"a file the disk cannot read", qwtest::readFile(path), true, kMsgBankOpenFailed,
         qwsys::errorText(qwsys::kErrReadFault).substr(0, 20)},
    };
    // A good index beside each bad data file, so that the data file is what the open stumbles
    // over.
    qwtest::writeFile(dir.file("other.i"), qwtest::readFile(dir.file("bank.i")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qwtest::writeFile(other, c.data);
        messages.clear();
        if (c.unreadable) {
            // Limits the fault to the source, so that reads of other files neither fail nor count.
            qwsys::fileFaults::onlyFile("other.1");
            qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Read, 1, qwsys::kErrReadFault);
        }
        EXPECT_EQ(QWchapterImporter::openSource(*bank, other), nullptr);
        // Comes before the ASSERT, which could leave the test with the fault still set.
        qwsys::fileFaults::reset();
        ASSERT_EQ(messages.ids(), std::vector<int>{c.message});
        const std::string& text = messages.messages()[0].text;
        EXPECT_NE(text.find(other), std::string::npos) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
}

// What an open says of a bank with QuickTime pictures (message 98) is said
// of the other bank of an import too, and by each qwtool command that
// opens a bank.
TEST_F(ChapterImportTest, QuickTimePicturesAreToldWhereverABankOpens) {
    const std::string source = dir.file("other.1");
    {
        QWqBank b(nullptr);
        QWfillOptions o;
        o.chapters = 1;
        o.questions = 2;
        createFilled(b, source, o);
        b.close();
    }
    // The header's QuickTime count (machine order) says 3.
    std::string data = qwtest::readFile(source);
    // The count is four bytes at 862, low byte first. The length is given because the string holds
    // zeros.
    data.replace(862, 4, std::string("\x03\0\0\0", 4));
    qwtest::writeFile(source, data);
    // Kept with the data so that both files can be put back before each command.
    const std::string index = qwtest::readFile(dir.file("other.i"));

    newBank();
    messages.clear();
    std::unique_ptr<QWqBank> other = QWchapterImporter::openSource(*bank, source);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(messages.ids(), std::vector<int>{kMsgQuickTimeNotSupported});
    EXPECT_EQ(messages.messages()[0].params[0], "3");
    // Both banks are closed before the tool opens the same files.
    other->close();
    bank->close();

    const std::vector<std::vector<std::string>> commands = {
        {"bank", "import-chapters", path, source, "1=5", "--no-names"},
        {"bank", "delete", source, "1", "question", "2"},
        {"bank", "renumber", source, "1", "1=7"},
        {"bank", "verify", source},
        {"bank", "fill", source, "--chapters", "1", "--questions", "1"},
        {"question", "text", source, "1", "1"},
        {"question", "show", source, "1", "1", dir.file("q.png")},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        // Some of the commands change the bank: one deletes question 2, another renumbers chapter
        // 1. Each has to start from the same files with the count still at 3.
        qwtest::writeFile(source, data);
        qwtest::writeFile(dir.file("other.i"), index);
        const qwtest::ProcessResult r = qwtest::runQwtool(args);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        // The notice may come on either stream, so they are searched together.
        const std::string said = r.out + r.err;
        EXPECT_NE(said.find("3 QuickTime graphics are used"), std::string::npos) << said;
    }
}

// Stop keeps what was copied, the chapter being filled included, and
// leaves both banks sound: at the first item, inside the first chapter's
// questions and inside the second chapter's.
TEST_F(ChapterImportTest, StopKeepsWhatWasCopied) {
    const std::string source = bigSource();
    const std::string sourceData = qwtest::readFile(source);
    // Items are counted over the whole import, a chapter's figures before its questions. 401 is 10
    // figures and 391 questions; 810 is the 410 items of the first chapter, then 10 figures and
    // 390 questions. The sound line counts the target's own empty chapter as well.
    const struct {
        int stopAfter;
        std::string printed;
        std::string counts;
    } stops[] = {
        {1, "chapter 11 figures 1 questions 0\nstopped\nimported 1 0 1\n", "sound: 2 chapters, 0 questions, 1 figures"},
        {401, "chapter 11 figures 10 questions 391\nstopped\nimported 1 391 10\n",
         "sound: 2 chapters, 391 questions, 10 figures"},
        {810,
         "chapter 11 figures 10 questions 400\nchapter 12 figures 10 questions 390\nstopped\nimported 2 790 20\n",
         "sound: 3 chapters, 790 questions, 20 figures"},
    };
    for (const auto& stop : stops) {
        // A new target for each stop, so that no chapter 11 is there from the round before.
        const std::string target = dir.file("target" + std::to_string(stop.stopAfter) + ".1");
        {
            QWqBank b(nullptr);
            std::string made = target;
            ASSERT_TRUE(b.create(made));
            ASSERT_TRUE(b.open(target, QWbankOpen::Quiet));
            ASSERT_TRUE(b.loadChapterList());
            ASSERT_GE(b.addChapter(1, "", "Own"), 0);
            b.close();
        }
        const qwtest::ProcessResult r = qwtest::runQwtool({"bank", "import-chapters", target, source, "1=11", "2=12",
                                                           "--no-names", "--stop-after", std::to_string(stop.stopAfter)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Leaves out the lines on the plan and the names. The line break in front keeps the search
        // from stopping at a mention of the chapter inside another line.
        const size_t at = r.out.find("\nchapter 11 ");
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(at + 1), stop.printed) << stop.stopAfter;
        const qwtest::ProcessResult v = qwtest::runQwtool({"bank", "verify", target});
        EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
        // True when the output starts with the counts; what follows them is not compared.
        EXPECT_EQ(v.out.rfind(stop.counts, 0), 0u) << v.out;
        EXPECT_EQ(qwtest::runQwtool({"bank", "verify", source}).exitCode, 0);
    }
    EXPECT_EQ(qwtest::readFile(source), sourceData);
}

using ToolImportHost = contenttest::QuietImportHost;

// A write that fails ends the import with a message; the chapter being
// filled is taken out again (as after a read the disk failed), and the bank
// stays sound.
TEST_F(ChapterImportTest, AFailedWriteEndsTheImportWithAMessage) {
    const std::string source = bigSource();
    newBank();
    std::unique_ptr<QWqBank> other = QWchapterImporter::openSource(*bank, source);
    ASSERT_NE(other, nullptr);
    QWchapterPlan plan;
    plan.start(*bank);
    // The first chapter of the source, by position, is to become chapter 5 without a suffix.
    plan.add({0, 5, ""});
    ToolImportHost host(*bank);
    QWchapterImporter importer(host, *other);
    // Done before the fault is set, so the writes of the names do not count towards the 60.
    ASSERT_TRUE(importer.mergeNames(true));
    messages.clear();
    // Late enough that part of the chapter is already copied, which the count of imported items
    // below confirms.
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 60);
    const QWchapterImporter::Outcome outcome = importer.run(plan);
    // The bank is still to be closed and verified, which must not run into the fault.
    qwsys::fileFaults::reset();
    EXPECT_EQ(outcome, QWchapterImporter::Outcome::Failed);
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgImportWriteStopped});
    EXPECT_GT(importer.figuresImported() + importer.questionsImported(), 0) << "it failed half-way";
    EXPECT_LT(bank->findChapterByName("5"), 0) << "nothing is left half copied";
    other->close();
    bank->close();
    std::vector<std::string> problems = QWverifyBank(path);
    // The text after << is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

}  // namespace

namespace {

// A damaged bank's chapters numbered 0 and 2433 beside a chapter 3, each
// with a question.
std::string sourceWithStrayNumbers(const std::string& p) {
    QWqBank b(nullptr);
    std::string made = p;
    EXPECT_TRUE(b.create(made));
    EXPECT_TRUE(b.open(p, QWbankOpen::Quiet));
    EXPECT_TRUE(b.loadChapterList());
    // A fixed seed, so the questions are the same in each run.
    std::mt19937 rng(3);
    for (int number : {0, 3, 2433}) {
        // addChapter takes these numbers, so the bank can be made without editing its files.
        const int position = b.addChapter(number, "", "Chapter " + std::to_string(number));
        EXPECT_GE(position, 0);
        // The question goes into the current chapter, so the new one has to be read first.
        b.readChapter(position);
        EXPECT_TRUE(QWstoreSampleQuestion(b, 1, kTypeEssay, 5, rng, QWnumberUse::New, 0));
    }
    b.close();
    return p;
}

}  // namespace

// A chapter number no chapter can hold is never copied as it is: the tool
// asks for another one, the dialog's plan sends it through the duplicate
// dialog, and a plan that carries it all the same is refused with a message.
TEST_F(ChapterImportTest, ASourceChapterNumberOutsideOneTo999IsNeverCopied) {
    // Tries the stray numbers in three ways: through the tool without a new number, through the
    // tool with one, and through a plan filled by hand. The second run adds chapters 7, 8 and 3 to
    // the bank, and the plan below starts from them.
    const std::string source = sourceWithStrayNumbers(dir.file("stray.1"));
    newBank();
    // The tool opens this bank itself.
    bank->close();
    for (const char* chapter : {"0", "2433"}) {
        const qwtest::ProcessResult r = qwtest::runQwtool({"bank", "import-chapters", path, source, chapter});
        EXPECT_NE(r.exitCode, 0) << chapter;
        EXPECT_NE(r.err.find("has a number no chapter can hold"), std::string::npos) << r.err;
    }
    const qwtest::ProcessResult renumbered =
        qwtest::runQwtool({"bank", "import-chapters", path, source, "0=7", "2433=8", "3", "--no-names"});
    EXPECT_EQ(renumbered.exitCode, 0) << renumbered.err;
    EXPECT_TRUE(QWverifyBank(path).empty());

    QWqBank open(nullptr);
    ASSERT_TRUE(open.open(path, QWbankOpen::Quiet) && open.loadChapterList());
    std::unique_ptr<QWqBank> other = QWchapterImporter::openSource(open, source);
    ASSERT_NE(other, nullptr);
    QWchapterPlan plan;
    plan.start(open);
    const int stray = other->findChapterByName("2433");
    ASSERT_GE(stray, 0);
    // Position in the source, wanted number, suffix: the chapter is found by its position, so the
    // number can be chosen freely.
    const QWplanEntry asItIs{stray, 2433, ""};
    // 2433 is out of range, 3 is in use since the import above, and 9 is free.
    EXPECT_FALSE(plan.takesAsItIs(asItIs));
    EXPECT_FALSE(plan.takesAsItIs({stray, 3, ""})) << "planned already";
    EXPECT_TRUE(plan.takesAsItIs({stray, 9, ""}));
    // The plan accepts the entry although takesAsItIs turned it down, so run is the one that must
    // refuse it.
    plan.add(asItIs);
    ToolImportHost host(open);
    QWchapterImporter importer(host, *other);
    messages.clear();
    EXPECT_EQ(importer.run(plan), QWchapterImporter::Outcome::Failed);
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgBankOtherVersion});
    other->close();
    open.close();
    // The refused run must have left the bank sound, and it is closed before it is verified.
    const std::vector<std::string> problems = QWverifyBank(path);
    EXPECT_TRUE(problems.empty()) << problems.front();
}
