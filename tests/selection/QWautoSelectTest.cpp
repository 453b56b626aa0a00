// Automatic selection: what each chapter has available, the order the
// chapters are processed in, the check of the number asked for, and the
// passes run by qwtool test autoselect on small banks, each case read back
// from the saved test and every draw replayed from the printed candidates
// and the tick count.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "content/QWrandom.h"
#include "selection/QWautoSelect.h"
#include "tests/selection/QWtestFixture.h"

namespace testfile {
namespace {

struct Item {
    int number;
    int type;
    int figure = 0;
    uint8_t keyWord = 0;
    uint8_t difficulty = 0;
};
struct ChapterSpec {
    ChapterSpec(std::vector<Item> q, std::vector<int> strong = {}, std::vector<int> weak = {})
        : questions(std::move(q)), strongFigures(std::move(strong)), weakFigures(std::move(weak)) {}
    std::vector<Item> questions;
    std::vector<int> strongFigures;  // figures whose questions go together
    std::vector<int> weakFigures;
};

// n questions numbered from `first`, types in turn from `type`.
std::vector<Item> plain(int n, int first = 1, int type = kTypeEssay, int step = 1) {
    std::vector<Item> items;
    for (int i = 0; i < n; ++i) items.push_back({first + i, (type + i * step) % kQuestionTypes});
    return items;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Replays the printed pick pass: after seeding with the tick count, each
// draw takes entry r * (n + 1) / 32768 of the chapter's remaining entries,
// and a taken entry's place gets the last one.
void expectDrawsReplay(const std::string& out, uint32_t ticks) {
    QWrandom::seed(static_cast<int32_t>(ticks));
    std::vector<std::string> entries;
    int n = 0;
    int j = -1;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (w[0] == "candidates") {
            entries.assign(w.begin() + 2, w.end());
            n = static_cast<int>(entries.size());
        } else if (w[0] == "share") {
            EXPECT_EQ(std::stoi(w[3]), n) << line;
        } else if (w[0] == "draw") {
            const int32_t r = QWrandom::next();
            --n;
            j = static_cast<int>(int64_t{r} * (n + 1) / QWrandom::kRange);
            EXPECT_EQ(line, "draw " + std::to_string(r) + " " + std::to_string(j));
        } else if (w[0] == "pick" || w[0] == "group") {
            ASSERT_GE(j, 0) << line;
            EXPECT_EQ(entries[static_cast<size_t>(j)], w[0] == "pick" ? w[1] : "fig:" + w[1]) << line;
            entries[static_cast<size_t>(j)] = entries[static_cast<size_t>(n)];
            j = -1;
        } else if (w[0] == "refused") {
            ASSERT_GE(j, 0) << line;
            // A refused group stays where it is.
            if (w[1].rfind("fig:", 0) == 0) {
                EXPECT_EQ(entries[static_cast<size_t>(j)], w[1]) << line;
            }
            j = -1;
        }
    }
}

// "POSITION:NUMBER" per stored record.
std::vector<std::string> storedRecords(const std::string& dump) {
    std::vector<std::string> out;
    std::istringstream in(dump);
    std::string number;
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("selections[", 0) != 0) continue;
        const std::string field = l.substr(l.find("].") + 2);
        const std::string value = field.substr(field.find(' ') + 1);
        if (field.rfind("number ", 0) == 0) number = value;
        if (field.rfind("chapterPosition ", 0) == 0) out.push_back(value + ":" + number);
    }
    return out;
}

struct ToolCase {
    const char* name;
    std::vector<ChapterSpec> chapters;
    std::vector<std::string> keyWords;
    std::vector<std::string> difficulties;
    std::vector<int> selected;  // per chapter, the first questions already selected
    std::vector<std::string> options;
    std::vector<std::string> lines;  // printed, in this order
    std::vector<std::string> absent;
    int added;
};

class AutoSelectTest : public TestFileTest {
protected:
    // A bank of these chapters (numbered 1, 2, ...), left open in the host
    // at its first chapter.
    void buildBank(const std::vector<ChapterSpec>& chapters, const std::vector<std::string>& keyWords = {},
                   const std::vector<std::string>& difficulties = {}) {
        QWqBank& bank = host.store;
        bank.setDefaults();
        bankPath = dir.file("auto" + std::to_string(++made_) + ".1");
        ASSERT_TRUE(bank.create(bankPath));
        ASSERT_TRUE(bank.openAndCheck(bankPath, QWbankOpen::Quiet));
        for (size_t c = 0; c < chapters.size(); ++c) {
            const int at = bank.addChapter(static_cast<int>(c) + 1, "", "Chapter " + std::to_string(c + 1));
            ASSERT_GE(at, 0);
            bank.readChapter(at);
            for (int f : chapters[c].strongFigures) ASSERT_TRUE(storeFigure(bank, f, false, true));
            for (int f : chapters[c].weakFigures) ASSERT_TRUE(storeFigure(bank, f, false, false));
            for (const Item& q : chapters[c].questions)
                ASSERT_TRUE(storeQuestion(bank, q.number, q.type, q.figure, q.keyWord, q.difficulty));
        }
        EXPECT_TRUE(bank.storeKeyWords(keyWords).ok());
        EXPECT_TRUE(bank.storeDifficulties(difficulties).ok());
        bank.readChapter(0);
    }
    // A test on the bank with the first `selected` questions of each
    // chapter (list order) selected; saved, and the bank closed.
    void makeTest(const std::vector<int>& selected = {}) {
        auto test = newTest("exam" + std::to_string(made_));
        QWqBank& bank = host.store;
        for (size_t c = 0; c < selected.size(); ++c) {
            bank.readChapter(static_cast<int>(c));
            for (int p = 0; p < selected[c]; ++p) ASSERT_TRUE(test->addQuestion(p));
        }
        test->markModified();
        ASSERT_TRUE(test->save());
        ASSERT_TRUE(test->close());
        host.store.close();
        testPath = dir.file("exam" + std::to_string(made_) + ".tst");
    }
    qwtest::ProcessResult autoselect(std::vector<std::string> options) {
        options.insert(options.begin(), {"test", "autoselect", testPath});
        return qwtest::runQwtool(options);
    }
    std::vector<std::string> stored() { return storedRecords(qwtest::runQwtool({"test", "dump", testPath}).out); }
    // Runs the tool on the test as it stands and checks what the case says.
    void runCase(const ToolCase& c);

    std::string testPath;
    int made_ = 0;
};

// ---- the steps without the tool ----

TEST_F(AutoSelectTest, TheKeyIsTheFirstDrawSeededFromTheCountsAndTheOrderDescendsByIt) {
    std::vector<QWautoRow> rows;
    for (int c = 0; c < 6; ++c) {
        QWautoRow r;
        r.chapter = static_cast<int16_t>(c);
        for (int t = 0; t < kQuestionTypes; ++t) r.counts[static_cast<size_t>(t)] = static_cast<int16_t>((c * 7 + t * 3) % 11);
        rows.push_back(r);
    }
    for (const QWautoRow& r : rows) {
        // v = r8, then 2v + r7, 2v + r6 twice, 2v + r5 ... 2v + r1, 2v + r0.
        uint32_t v = static_cast<uint32_t>(r.counts[7]);
        for (int t : {6, 5, 5, 4, 3, 2, 1, 0}) v = 2 * v + static_cast<uint32_t>(r.counts[static_cast<size_t>(t)]);
        v = 2 * v + static_cast<uint32_t>(r.chapter);
        QWrandom::seed(static_cast<int32_t>(v));
        EXPECT_EQ(QWautoRowKey(r), QWrandom::next());
    }
    std::vector<QWautoRow> ordered = rows;
    QWautoOrderRows(ordered);
    ASSERT_EQ(ordered.size(), rows.size());
    EXPECT_TRUE(std::is_permutation(ordered.begin(), ordered.end(), rows.begin()));
    for (size_t i = 1; i < ordered.size(); ++i) EXPECT_GE(QWautoRowKey(ordered[i - 1]), QWautoRowKey(ordered[i]));
}

TEST_F(AutoSelectTest, TheNumberAskedForIsChecked) {
    struct Case {
        const char* text;
        int inUse;
        int message;
        int32_t requested;
    } cases[] = {
        {"12a", 0, 408, 0}, {"123456", 0, 408, 0}, {"", 0, 408, 0},   {"-3", 0, 408, 0}, {"0", 0, 407, 0},
        {"00000", 0, 407, 0}, {"20", 490, 402, 0}, {"10", 490, 0, 10}, {"500", 0, 0, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t requested = 0;
        EXPECT_EQ(QWautoCheckRequested(c.text, c.inUse, requested), c.message);
        EXPECT_EQ(requested, c.requested);
    }
}

// 250 chapters of 400 questions: the totals pass 32767.
TEST_F(AutoSelectTest, TheTotalsOfAFullBankAreWhole) {
    QWqBank& bank = host.store;
    bank.setDefaults();
    bankPath = dir.file("full.1");
    ASSERT_TRUE(bank.create(bankPath));
    ASSERT_TRUE(bank.openAndCheck(bankPath, QWbankOpen::Quiet));
    for (int c = 0; c < kMaxChapters; ++c) {
        const int at = bank.addChapter(c + 1, "", "");
        ASSERT_GE(at, 0);
        bank.readChapter(at);
        // The chapter's counts as 400 questions of one type leave them; the
        // first chapter stays empty, current (a chapter read again counts
        // the questions it really holds).
        if (c > 0) {
            ASSERT_TRUE(bank.adjustChapterCounts(c % kQuestionTypes, kMaxQuestionNumber));
        }
    }
    bank.readChapter(0);
    auto test = newTest("full");
    int32_t total = 0;
    const std::vector<QWautoRow> rows = QWautoRows(*test, true, total);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kMaxChapters));
    EXPECT_EQ(total, (kMaxChapters - 1) * kMaxQuestionNumber);
    const QWtypeTotals totals = QWautoTypeTotals(rows);
    EXPECT_EQ(totals[0], (kMaxChapters - 1) * kMaxQuestionNumber);
    // Chapters 8, 16, ... 248 hold Essay questions; 7, 15, ... 247 Matching Question.
    EXPECT_EQ(totals[1], 31 * kMaxQuestionNumber);
    EXPECT_EQ(totals[8], 31 * kMaxQuestionNumber);
    ASSERT_TRUE(test->close());
}

// The rows: selected questions taken off by their stored type; without
// hard-linked use, the unselected questions of strongly linked figures too.
// A record of a chapter that is gone or of no question type is passed over.
TEST_F(AutoSelectTest, RowsCountWhatIsAvailable) {
    buildBank({{{{1, kTypeEssay}, {2, kTypeEssay, 1}, {3, kTypeTrueFalse, 1}, {4, kTypeTrueFalse, 2},
                 {5, kTypeMultipleChoice, 60}, {6, kTypeMultipleChoice, 9}},
                {1},
                {2}}});
    auto test = newTest("rows");
    ASSERT_TRUE(test->addQuestion(0));  // question 1
    ASSERT_TRUE(test->addQuestion(1));  // question 2, tied to figure 1
    QWtestHeader& h = test->header();
    h.selections[h.numberInUse] = record(5, 999, kTypeEssay);
    h.selections[h.numberInUse + 1] = record(6, host.store.currentChapterId(), 9);
    h.numberInUse += 2;
    struct Case {
        bool hardLinked;
        std::array<int16_t, kQuestionTypes> counts;
    } cases[] = {
        {true, {0, 0, 0, 0, 0, 2, 2, 0}},
        // Question 3 (figure 1, strongly linked, unselected) goes; question 4
        // (figure 2, not strongly linked) and 5 (figure 60, none) stay.
        {false, {0, 0, 0, 0, 0, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hardLinked);
        int32_t total = 0;
        const std::vector<QWautoRow> rows = QWautoRows(*test, c.hardLinked, total);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].counts, c.counts);
        EXPECT_EQ(total, rows[0].total());
        EXPECT_EQ(host.store.currentChapterPosition(), 0);
    }
    int32_t total = 0;
    const std::vector<QWautoRow> rows = QWautoRows(*test, true, total);
    const std::string counts = "1" + std::string(14, ' ') + "6 /   4      0   0   0   0   0   2   2   0  ";
    EXPECT_EQ(QWautoRowLine(host.store, rows[0]), counts + "Chapter 1");
    // A title of the most a chapter holds (79 characters) stands whole.
    const std::string longest = "The water cycle of the planet, its oceans, its rivers and the climate they make";
    ASSERT_EQ(longest.size(), 79u);
    ASSERT_GE(host.store.renameChapter(host.store.chapters()[0].number, host.store.chapterSuffix(0), longest), 0);
    EXPECT_EQ(QWautoRowLine(host.store, rows[0]), counts + longest);
    ASSERT_TRUE(test->close());
}

// ---- qwtool test autoselect ----


std::vector<Item> withKeyWords(std::vector<Item> items, const std::vector<uint8_t>& keyWords) {
    for (size_t i = 0; i < items.size() && i < keyWords.size(); ++i) items[i].keyWord = keyWords[i];
    return items;
}

std::vector<Item> withDifficulties(std::vector<Item> items, const std::vector<uint8_t>& d) {
    for (size_t i = 0; i < items.size() && i < d.size(); ++i) items[i].difficulty = d[i];
    return items;
}

std::vector<Item> tiedTo(std::vector<Item> items, int figure) {
    for (Item& i : items) i.figure = figure;
    return items;
}

std::vector<Item> join(std::vector<Item> a, const std::vector<Item>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The cases as a table: the picks first, then the messages.
std::vector<ToolCase> toolCases() {
    return {
        {"10 from 30 and 10", {{plain(30, 1, kTypeShortAnswer)}, {plain(10, 1, kTypeTrueFalse, 0)}}, {}, {}, {},
         {"--chapters", "1,2", "--count", "10", "--ticks", "4242"},
         {"order 1 2", "count 1 30", "count 2 10", "total 40", "share 1 8 30", "share 2 2 10", "selected 10 section 1"},
         {},
         10},
        {"a share above the chapter's entries", {{join(plain(1), tiedTo(plain(4, 2), 1)), {1}}, {plain(5)}}, {}, {}, {},
         {"--chapters", "1,2", "--count", "6", "--ticks", "99"},
         {"total 10", "candidates 1 1 fig:1", "share 1 3 2"},
         {},
         8},
        {"a group counted three, drawn once, added whole", {{tiedTo(plain(3), 4), {4}}}, {}, {}, {},
         {"--count", "1", "--ticks", "5"},
         {"count 1 3", "candidates 1 fig:4", "share 1 1 1", "group 4 1 2 3", "selected 3 section 1"},
         {},
         3},
        {"without key words every key word byte passes",
         {{withKeyWords(plain(4), {0, 3, 60, 255})}}, {}, {}, {},
         {"--count", "4", "--keywords", "0", "--ticks", "1"},
         {"total 4", "selected 4 section 1"},
         {},
         4},
        {"key words chosen, one past the list counting as none",
         {{withKeyWords(plain(5), {0, 1, 2, 52, 60})}}, std::vector<std::string>(52, "kw"), {}, {},
         {"--count", "5", "--keywords", "0,52", "--ticks", "3", "--fewer", "yes"},
         {"candidates 1 1 4 5", "selected 3 section 1"},
         {},
         3},
        {"hard-linked questions left out",
         {{join(plain(2), tiedTo(plain(3, 3, kTypeTrueFalse, 0), 2)), {2}}}, {}, {}, {},
         {"--count", "2", "--no-hard-linked", "--ticks", "8"},
         {"row \"1" + std::string(14, ' ') + "5 /   2      1   1   0   0   0   0   0   0  Chapter 1\"", "candidates 1 1 2",
          "selected 2 section 1"},
         {"group"},
         2},
        {"at most level 2 takes a negative byte",
         {{withDifficulties(plain(4), {1, 2, 3, 0xFF})}}, {}, {"easy", "fair", "hard"}, {},
         {"--count", "4", "--difficulty", "max:2", "--ticks", "2"},
         {"message 406 \"4 requested, only 3 found, use what was found ?\"", "candidates 1 1 2 4",
          "selected 3 section 1"},
         {},
         3},
        {"at least level 1 leaves the negative byte out",
         {{withDifficulties(plain(4), {1, 2, 3, 0xFF})}}, {}, {"easy", "fair", "hard"}, {},
         {"--count", "3", "--difficulty", "min:1", "--ticks", "2"},
         {"candidates 1 1 2 3", "selected 3 section 1"},
         {},
         3},
        {"exactly level 3", {{withDifficulties(plain(4), {1, 3, 3, 0xFD})}}, {}, {"easy", "fair", "hard"}, {},
         {"--count", "2", "--difficulty", "exact:3", "--ticks", "2"},
         {"candidates 1 2 3", "selected 2 section 1"},
         {},
         2},
        {"fewer found, answered no", {{plain(3)}}, {}, {}, {},
         {"--count", "5", "--fewer", "no", "--ticks", "2"},
         {"message 406 \"5 requested, only 3 found, use what was found ?\"", "selected 0 section 1"},
         {"draw"},
         0},
        {"calculate", {{plain(3)}}, {}, {}, {},
         {"--count", "2", "--calculate", "--ticks", "2"},
         {"total 3", "message 403 \"Questions requested: 2\\x0AQuestions available: 3\"", "selected 0 section 1"},
         {"draw"},
         0},
        {"no candidate", {{plain(3)}}, {}, {}, {},
         {"--count", "2", "--types", "MQ", "--ticks", "2"},
         {"total 0", "message 405 \"No unselected questions were found which met the selection criteria.\""},
         {"draw"},
         0},
        {"nothing available anywhere", {{plain(2)}}, {}, {}, {2},
         {"--count", "2"},
         {"message 400 \"There are no Questions available in any Chapter.\"", "selected 0 section 1"},
         {"order"},
         0},
        {"a chapter with nothing available", {{plain(2)}, {plain(2)}}, {}, {}, {2},
         {"--chapters", "1,2", "--count", "2", "--ticks", "6"},
         {"message 401 \"Cannot select a Chapter with no available questions.\"", "order 2", "selected 2 section 1"},
         {},
         2},
        {"numbers refused", {{plain(2)}}, {}, {}, {}, {"--count", "12a"},
         {"message 408 \"The number of questions to be selected must be numeric.\""}, {"total"}, 0},
        {"too long", {{plain(2)}}, {}, {}, {}, {"--count", "123456"},
         {"message 408 \"The number of questions to be selected must be numeric.\""}, {"total"}, 0},
        {"none asked for", {{plain(2)}}, {}, {}, {}, {},
         {"message 407 \"You have not specified the number of questions to be selected.\""}, {"total"}, 0},
    };
}

constexpr size_t kPickCases = 9;

TEST_F(AutoSelectTest, TheToolPicksAndEveryPickReplays) {
    const std::vector<ToolCase> cases = toolCases();
    for (size_t i = 0; i < kPickCases; ++i) {
        const ToolCase& c = cases[i];
        SCOPED_TRACE(c.name);
        buildBank(c.chapters, c.keyWords, c.difficulties);
        makeTest(c.selected);
        runCase(c);
    }
}

TEST_F(AutoSelectTest, TheToolShowsTheMessagesOfBothSteps) {
    const std::vector<ToolCase> cases = toolCases();
    for (size_t i = kPickCases; i < cases.size(); ++i) {
        const ToolCase& c = cases[i];
        SCOPED_TRACE(c.name);
        buildBank(c.chapters, c.keyWords, c.difficulties);
        makeTest(c.selected);
        runCase(c);
    }
}

// 500 questions: a number past the room left is refused (490 in use, 20
// asked); with 495 in use a figure's group of four and two questions are
// drawn from, and the test never passes 500 (the group refused with 513
// once 497 are in, or the last question with 153).
TEST_F(AutoSelectTest, TheToolNeverPassesFiveHundred) {
    buildBank({{plain(400)}, {join(plain(97), tiedTo(plain(4, 98), 1)), {1}}});
    makeTest({400, 90});
    runCase({"more than the test has room for", {}, {}, {}, {}, {"--chapters", "2", "--count", "20"},
             {"message 402 \"Number of questions requested (20)\\x0Aexceeds number of questions allowed in test.\\x0A"
              "Questions in test 490, available 10.\""},
             {"total"},
             0});
    ASSERT_EQ(qwtest::runQwtool({"test", "select", testPath, "2", "91", "92", "93", "94", "95"}).exitCode, 0);
    for (const char* ticks : {"31", "77", "1000"}) {
        SCOPED_TRACE(ticks);
        const std::string before = qwtest::readFile(testPath);
        runCase({"never over 500", {}, {}, {}, {}, {"--chapters", "2", "--count", "5", "--ticks", ticks},
                 {"total 6", "candidates 2 96 97 fig:1", "share 2 5 3"},
                 {},
                 -1});
        const qwtest::ProcessResult r = qwtest::runQwtool({"test", "dump", testPath});
        EXPECT_NE(r.out.find("numberInUse 500\n"), std::string::npos);
        if (std::string(ticks) != "1000") qwtest::writeFile(testPath, before);
    }
    // Full: Auto Select says so and opens nothing.
    const std::string script = dir.file("script");
    qwtest::writeFile(script, "menu Selection/Auto Select...\n");
    const qwtest::ProcessResult r = qwtest::runQwtool({"app", "--no-welcome", testPath, script});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(r.out, "message 153 \"You have selected 500 questions. No more questions may be included in this "
                     "test.\"\n");
}

void AutoSelectTest::runCase(const ToolCase& c) {
    {
        // A case that made its test with nothing selected knows it is empty.
        const bool madeEmpty = !c.chapters.empty() && c.selected.empty();
        const std::vector<std::string> before = madeEmpty ? std::vector<std::string>{} : stored();
        const qwtest::ProcessResult r = autoselect(c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        size_t at = 0;
        for (const std::string& line : c.lines) {
            const size_t found = r.out.find(line + "\n", at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << r.out;
            if (found != std::string::npos) at = found;
        }
        for (const std::string& part : c.absent) EXPECT_EQ(r.out.find(part), std::string::npos) << part << r.out;
        const auto ticks = std::find(c.options.begin(), c.options.end(), "--ticks");
        expectDrawsReplay(r.out, ticks != c.options.end() ? static_cast<uint32_t>(std::stoul(*(ticks + 1))) : 0);
        const std::vector<std::string> after = stored();
        const int added = static_cast<int>(after.size()) - static_cast<int>(before.size());
        if (c.added >= 0) {
            EXPECT_EQ(added, c.added) << r.out;
        }
        EXPECT_LE(after.size(), static_cast<size_t>(kMaxSelections));
        EXPECT_NE(r.out.find("selected " + std::to_string(added) + " section 1\n"), std::string::npos) << r.out;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << r.out;
    }
}

}  // namespace
}  // namespace testfile

namespace testfile {
namespace {

// Auto Select from the Selection menu: the two steps in the running
// program's frame, with the tick count fixed.
class AutoSelectTranscript : public AutoSelectTest {
protected:
    // Chapter 1: six questions of the first six types, key words 1-6 and
    // difficulties 1-3, and three Multiple Choice questions tied to the
    // strongly linked figure 1; chapter 2: two questions, both selected.
    // The bank has 52 key words and three difficulty names.
    void SetUp() override {
        AutoSelectTest::SetUp();
        std::vector<Item> first;
        for (int i = 0; i < 6; ++i)
            first.push_back({i + 1, i, 0, static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i % 3 + 1)});
        first = join(first, tiedTo(plain(3, 7, kTypeMultipleChoice, 0), 1));
        std::vector<std::string> keyWords;
        for (int k = 1; k <= 52; ++k) keyWords.push_back("kw" + std::to_string(k));
        buildBank({{first, {1}}, {plain(2)}}, keyWords, {"easy", "fair", "hard"});
        makeTest({0, 2});
    }
    qwtest::ProcessResult app(const std::string& script) {
        return qwtest::runAppScript(dir.file("script"), script, {"--ticks", "321", testPath});
    }
};

// The hard-linked box recounts the lines; the choices of the criteria step
// (number, types, key words with the 52nd, difficulty) survive going back
// to the chapters; a chapter with nothing available is refused, once.
TEST_F(AutoSelectTranscript, TheStepsKeepTheirChoices) {
    const qwtest::ProcessResult r = app(
        "menu Selection/Auto Select...\n"
        "click UseHardLinkedCB\nfields\nclick UseHardLinkedCB\n"
        "select listBox 1\nanswer ok\nselect listBox 1\nclick okButton\n"
        "set hmQuestsEditLine 7\nclick esCkBox\nclick clearAllButton\nselect listBox 52\nselect listBox 3\n"
        "click atMostRadioBtn\nselect diffLevelComboBox 1\nclick selChapsButton\n"
        "click okButton\nfields\nclick cancelButton\nmenu File/Save Test\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const std::string line1 = "1" + std::string(14, ' ') + "9 /   ";
    EXPECT_TRUE(qwtest::hasLine(r.out, "entry listBox 0 \"" + line1 + "9      1   1   1   1   1   1   3   0  Chapter 1\" chosen"))
        << r.out;
    EXPECT_TRUE(qwtest::hasLine(r.out, "entry listBox 0 \"" + line1 + "6      1   1   1   1   1   1   0   0  Chapter 1\" chosen"))
        << r.out;
    EXPECT_TRUE(qwtest::hasLine(r.out, "field WarnHardLinkedTB text \"Including these questions as candidates for "
                                       "auto selection may result\\x0Ain more than the requested number of questions "
                                       "being selected.\" hidden"))
        << r.out;
    EXPECT_EQ(qwtest::linesStarting(r.out, "message "),
              std::vector<std::string>{"message 401 \"Cannot select a Chapter with no available questions.\""})
        << r.out;
    // The second visit of the criteria step shows what the first left.
    const size_t second = r.out.rfind("dialog autoSelectDlog");
    ASSERT_NE(second, std::string::npos) << r.out;
    const std::string shown = r.out.substr(second);
    for (const char* expected :
         {"dialog autoSelectDlog \"Auto Select into Section \\\"Section 1\\\"\"",
          "field selectStatusTextBox text \"Section contains 2 questions, Test contains 2 questions\"",
          "field hmQuestsEditLine edit \"7\" sel 0 1 focus", "field esCkBox check 0 \"Essay\"",
          "field saCkBox check 1 \"Short Answer\"", "field hmMCTextBox text \"3\"", "field hmAnyTypeTextBox text \"9\"",
          "entry listBox 0 \"Questions Without Key Words\" chosen", "entry listBox 1 \"kw1\"",
          "entry listBox 3 \"kw3\" chosen", "entry listBox 52 \"kw52\" chosen", "field hmKeyWdsSelTextBox text \"3\"",
          "field clearAllButton button \"Clear All\"", "field atMostRadioBtn radio 1 \"At most\"",
          "field diffLevelComboBox combo 1 \"fair\""})
        EXPECT_NE(shown.find(std::string(expected) + "\n"), std::string::npos) << expected << "\n" << shown;
    // Cancel: nothing selected, nothing to save.
    EXPECT_TRUE(qwtest::hasLine(r.out, "grey Save Test")) << r.out;
    EXPECT_EQ(stored().size(), 2u);
}

// Select draws into the current section as the tool does with the same
// tick count; fewer found is answered Yes; the In Test count follows.
TEST_F(AutoSelectTranscript, SelectDrawsWhatTheToolDraws) {
    const qwtest::ProcessResult r = app(
        "menu Selection/Auto Select...\nclick okButton\n"
        "set hmQuestsEditLine 0\nclick okButton\nanswer ok\n"
        "set hmQuestsEditLine 499\nclick calculateButton\nanswer ok\n"
        "set hmQuestsEditLine 5\nclick calculateButton\nanswer ok\n"
        "set hmQuestsEditLine 9\nclick tfCkBox\nclick okButton\nanswer yes\nmenu File/Save Test\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(qwtest::linesStarting(r.out, "message "),
              (std::vector<std::string>{
                  "message 407 \"You have not specified the number of questions to be selected.\"",
                  "message 402 \"Number of questions requested (499)\\x0Aexceeds number of questions allowed in "
                  "test.\\x0AQuestions in test 2, available 498.\"",
                  "message 403 \"Questions requested: 5\\x0AQuestions available: 9\"",
                  "message 406 \"9 requested, only 8 found, use what was found ?\""}))
        << r.out;
    const std::vector<std::string> picked = stored();
    EXPECT_EQ(picked.size(), 2u + 8u) << r.out;
    // The same draws from the tool on the test as it was.
    ASSERT_TRUE(host.store.openAndCheck(bankPath, QWbankOpen::Quiet));
    host.store.readChapter(0);
    makeTest({0, 2});
    const qwtest::ProcessResult tool =
        autoselect({"--count", "9", "--types", "ES,SA,FB,MA,ID,MC", "--ticks", "321", "--fewer", "yes"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_EQ(stored(), picked) << tool.out;
}

// The chapters' lines and their headings are columns of characters: they
// stand in a font of fixed pitch, as do the headings over them.
TEST_F(AutoSelectTranscript, TheChapterLinesStandInColumns) {
    const qwtest::ProcessResult r =
        app("menu Selection/Auto Select...\npitch listBox\npitch listBoxHdr1TextBox\npitch listBoxHdr2TextBox\n"
            "pitch UseHardLinkedCB\nclick ButtonCancel\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(qwtest::linesStarting(r.out, "pitch "),
              (std::vector<std::string>{"pitch listBox fixed", "pitch listBoxHdr1TextBox fixed",
                                        "pitch listBoxHdr2TextBox fixed", "pitch UseHardLinkedCB proportional"}))
        << r.out;
}

TEST_F(AutoSelectTranscript, NothingAvailableIsRefused) {
    ASSERT_EQ(qwtest::runQwtool({"test", "select", testPath, "1", "--all"}).exitCode, 0);
    const qwtest::ProcessResult r = app("menu Selection/Auto Select...\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(qwtest::linesStarting(r.out, "message "),
              std::vector<std::string>{"message 400 \"There are no Questions available in any Chapter.\""})
        << r.out;
    EXPECT_EQ(qwtest::linesStarting(r.out, "dialog "), std::vector<std::string>{}) << r.out;
}

}  // namespace
}  // namespace testfile
