// The bank-wide change of the question font through `qwtool bank
// replace-font`, read back with `qwtool question runs`: one table of small
// banks, each with what the tool prints, the runs each item has afterwards,
// and a bank that still passes the check.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/QWfontSubstitution.h"
#include "bank/QWbankBlocks.h"
#include "content/QWclipboard.h"
#include "content/QWfontReplacer.h"
#include "content/QWqElement.h"
#include "content/QWqItem.h"
#include "content/QWsampleFill.h"
#include "content/QWtextFormat.h"
#include "system/QWsysFile.h"
#include "resources/QWstringIds.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/display/vlTable.h"
#include "tests/content/QWquestionFixture.h"

namespace {

enum class Shift { plain, super, sub };

// A stretch of an item's text in one font.
struct Span {
    std::string text;
    std::string face;
    int points;
    Shift shift = Shift::plain;
    bool bold = false;
};

// An item to store: question or figure n of chapter 1, its first text item.
struct Item {
    bool figure;
    int number;
    std::vector<Span> spans;
    bool picture = false;  // a picture item after the text
    int tableRows = 0;     // a table of that many rows of two cells after the text
};

struct FontCase {
    const char* name;
    std::vector<Item> items;
    std::vector<std::string> args;  // after the bank's path
    std::string printed;
    // `question runs` of each item afterwards, in the order of items.
    std::vector<std::string> runs;
};

std::ostream& operator<<(std::ostream& os, const FontCase& c) { return os << c.name; }

const Span tnr12{"Cells ", "Times New Roman", 12};
const Span tnr12bold{"divide", "Times New Roman", 12, Shift::plain, true};

const FontCase kCases[] = {
    {"RunsOfTheOldFontTakeTheNewOne",
     {{false, 1, {tnr12, {"2", "Times New Roman", 10, Shift::super}, {" large", "Times New Roman", 18}}}},
     {"Times New Roman", "12", "Arial", "14"},
     "stored question 1 1\nvisited 1 stored 1 0\n",
     {"run 0 0 0 6 \"Arial\" 14 plain\nrun 0 0 6 7 \"Arial\" 12 super\n"
      "run 0 0 7 13 \"Times New Roman\" 18 plain\n"}},
    {"SubscriptFollowsTheChange",
     {{false, 1, {{"H", "Times New Roman", 12}, {"2", "Times New Roman", 9, Shift::sub}, {"O", "Times New Roman", 12}}}},
     {"Times New Roman", "12", "Courier New", "16"},
     "stored question 1 1\nvisited 1 stored 1 0\n",
     {"run 0 0 0 1 \"Courier New\" 16 plain\nrun 0 0 1 2 \"Courier New\" 13 sub\n"
      "run 0 0 2 3 \"Courier New\" 16 plain\n"}},
    {"AnotherFaceIsNeverChanged",
     {{false, 1, {{"Code", "Courier New", 12}, {" 2", "Courier New", 10, Shift::super}}}},
     {"Times New Roman", "12", "Arial", "14"},
     "visited 1 stored 0 0\n",
     {"run 0 0 0 4 \"Courier New\" 12 plain\nrun 0 0 4 6 \"Courier New\" 10 super\n"}},
    {"ARaisedRunKeepsAtLeastOnePoint",
     {{false, 1, {{"Big", "Times New Roman", 24}, {"n", "Times New Roman", 10, Shift::super}}}},
     {"Times New Roman", "24", "Arial", "8"},
     "stored question 1 1\nvisited 1 stored 1 0\n",
     {"run 0 0 0 3 \"Arial\" 8 plain\nrun 0 0 3 4 \"Arial\" 1 super\n"}},
    {"PicturesAndPlainTextAreVisitedNotStored",
     {{false, 1, {tnr12}}, {true, 1, {{"A map", "Times New Roman", 12}}, true}},
     {"Times New Roman", "12", "Arial", "14"},
     "visited 2 stored 0 0\n",
     // Plain text takes the bank's question font, now Arial 14.
     {"run 0 0 0 6 \"Arial\" 14 plain\n", "run 0 0 0 5 \"Arial\" 14 plain\n"}},
    {"FiguresAfterQuestions",
     {{true, 1, {tnr12, tnr12bold}}, {false, 2, {tnr12, tnr12bold}}},
     {"Times New Roman", "12", "Arial", "14"},
     "stored question 1 2\nstored figure 1 1\nvisited 2 stored 1 1\n",
     {"run 0 0 0 6 \"Arial\" 14 plain\nrun 0 0 6 12 \"Arial\" 14 plain\n",
      "run 0 0 0 6 \"Arial\" 14 plain\nrun 0 0 6 12 \"Arial\" 14 plain\n"}},
    {"StopKeepsWhatWasStored",
     {{false, 1, {tnr12, tnr12bold}}, {false, 2, {tnr12, tnr12bold}}},
     {"Times New Roman", "12", "Arial", "14", "--stop-after", "1"},
     "stored question 1 1\nstopped\nvisited 1 stored 1 0\n",
     {"run 0 0 0 6 \"Arial\" 14 plain\nrun 0 0 6 12 \"Arial\" 14 plain\n",
      // Not visited: its runs keep their stored size; the face they do not
      // store is the bank's question font, now Arial.
      "run 0 0 0 6 \"Arial\" 12 plain\nrun 0 0 6 12 \"Arial\" 12 plain\n"}},
};

class FontReplaceTest : public QuestionTest {
protected:
    void store(const Item& item) {
        // The bank's question font is the engine's default, as in the
        // program: text all in it is stored as plain text.
        QWsetEngineDefaultFont(&vlMainGlobals, "Times New Roman", 12, 0, 48);
        QWquestion q(bank.get());
        if (item.figure) {
            ASSERT_TRUE(q.loadFigure(item.number));
        } else {
            newQuestion(q, item.number, kTypeEssay);
        }
        std::string all;
        for (const Span& s : item.spans) all += s.text;
        setText(q, 0, all);
        vlDocRef doc = q.getElement(0)->getItem(0)->document();
        int32_t at = 0;
        for (const Span& s : item.spans) {
            const vlSelectPair range{at, at + static_cast<int32_t>(s.text.size())};
            setTextFont(doc, s.face, &range, vlDrawNone);
            setTextSize(doc, s.points, &range, vlDrawNone);
            if (s.shift != Shift::plain) {
                const uint32_t bit = s.shift == Shift::super ? kTextSuperscript : kTextSubscript;
                setTextStyle(doc, bit, bit, &range, vlDrawNone);
            }
            if (s.bold) setTextStyle(doc, kTextBold, kTextBold, &range, vlDrawNone);
            at = range.end;
        }
        if (item.tableRows > 0) {
            vlTableFormat format{};
            format.columnCount = 2;
            vlInsertTable(doc, at, &format, item.tableRows, vlDrawNone);
            // Text in the first cell, in another face.
            const int32_t cell = vlIsTableAt(doc, at) ? at : at + 1;
            vlInsertText(doc, reinterpret_cast<const uint8_t*>("cell"), 4, cell, vlInsertModeData, 0, vlDrawNone);
            const vlSelectPair range{cell, cell + 4};
            setTextFont(doc, "Courier New", &range, vlDrawNone);
        }
        q.markItemChanged(0, 0);
        if (item.picture) {
            QWqItem* picture = q.insertNewItem(0, 1, kPieceGraphic);
            ASSERT_NE(picture, nullptr);
            // A picture's frame alone: size word, then top, left, bottom, right.
            std::string pict(10, '\0');
            pict[7] = 40;
            pict[9] = 80;
            QWclipboard clipboard;
            picture->setPicture(&pict, QWqItem::PictureKind::Picture, clipboard);
        }
        ASSERT_TRUE(item.figure ? q.storeFigure() : q.storeQuestion(-1, -1, -1, -1));
    }
    std::pair<uint64_t, uint64_t> storedFingerprints();
};

class FontReplaceToolTest : public FontReplaceTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FontReplaceToolTest, ReplacesAndReadsBack) {
    const FontCase& c = GetParam();
    newBank();
    for (const Item& item : c.items) ASSERT_NO_FATAL_FAILURE(store(item));
    bank->close();

    std::vector<std::string> args = {"bank", "replace-font", path};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const qwtest::ProcessResult replaced = qwtest::runQwtool(args);
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(replaced.out, c.printed);

    ASSERT_EQ(c.runs.size(), c.items.size());
    for (size_t i = 0; i < c.items.size(); ++i) {
        const Item& item = c.items[i];
        std::vector<std::string> runArgs = {"question", "runs", path, "1", std::to_string(item.number)};
        if (item.figure) runArgs.push_back("--figure");
        const qwtest::ProcessResult runs = qwtest::runQwtool(runArgs);
        EXPECT_EQ(runs.exitCode, 0) << runs.err;
        EXPECT_EQ(runs.out, c.runs[i]) << (item.figure ? "figure " : "question ") << item.number;
    }
    const qwtest::ProcessResult verified = qwtest::runQwtool({"bank", "verify", path});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, FontReplaceToolTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

class ReplacerHost : public QWfontReplaceHost {
public:
    explicit ReplacerHost(QWqBank& bank) : bank_(bank) {}
    QWqBank& bank() override { return bank_; }
    void goToChapter(int position, QWchapterRefresh) override { bank_.readChapter(position); }
    std::unique_ptr<QWbankProgress> openProgress(std::string_view, const char*) override { return nullptr; }

private:
    QWqBank& bank_;
};

// A write that fails ends the pass with a message, never silently.
TEST_F(FontReplaceTest, AFailedFlushEndsThePassWithAMessage) {
    newBank();
    for (const Item& item : std::vector<Item>{{true, 1, {tnr12, tnr12bold}}, {false, 2, {tnr12, tnr12bold}}})
        ASSERT_NO_FATAL_FAILURE(store(item));
    ReplacerHost host(*bank);
    QWfontReplacer replacer(host, {"Times New Roman", 12}, {"Arial", 14});
    messages.clear();
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Flush, 1);
    const QWfontReplacer::Outcome outcome = replacer.run();
    qwsys::fileFaults::reset();
    EXPECT_EQ(outcome, QWfontReplacer::Outcome::Failed);
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgFontReplacementFailed});
    // Both were stored before the chapter's flush failed.
    EXPECT_EQ(replacer.visited(), 2);
    EXPECT_EQ(replacer.questionsStored(), 1);
    EXPECT_EQ(replacer.figuresStored(), 1);
    EXPECT_EQ(bank->currentChapterPosition(), 0);
}

// A body that cannot be written ends the pass with a message too; the item
// keeps what it had, and the pass stores nothing after it.
TEST_F(FontReplaceTest, AFailedWriteEndsThePassWithAMessage) {
    newBank();
    for (const Item& item : std::vector<Item>{{false, 1, {tnr12, tnr12bold}}, {false, 2, {tnr12, tnr12bold}}})
        ASSERT_NO_FATAL_FAILURE(store(item));
    ReplacerHost host(*bank);
    QWfontReplacer replacer(host, {"Times New Roman", 12}, {"Arial", 14});
    messages.clear();
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
    const QWfontReplacer::Outcome outcome = replacer.run();
    qwsys::fileFaults::reset();
    EXPECT_EQ(outcome, QWfontReplacer::Outcome::Failed);
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgFontReplacementFailed});
    EXPECT_EQ(replacer.visited(), 1);
    EXPECT_EQ(replacer.questionsStored(), 0);
}

// 64-bit FNV-1a: a short fingerprint of stored bytes.
uint64_t fingerprint(const std::string& bytes, uint64_t hash = 14695981039346656037ull) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The replacement stores exactly what it stored when this test was written:
// every item of a bank of every question type, figures with pictures and
// runs of other faces, sizes and shifts, compared by the stored tables and
// pieces of each item and by the data file past its header.  The
// fingerprints were taken with the pass that loaded, changed and stored each
// item whole.
TEST_F(FontReplaceTest, StoresTheSameBytesAsBefore) {
    newBank();
    QWsetEngineDefaultFont(&vlMainGlobals, "Times New Roman", 12, 0, 48);
    QWfillOptions options;
    options.chapters = 2;
    options.questions = 24;
    options.figures = 2;
    options.seed = 75;
    std::string problem;
    ASSERT_TRUE(QWfillBank(*bank, options, &problem)) << problem;
    // Runs the sample text has not: raised, lowered, another face, a size
    // that stays, in questions and a figure of the first chapter.
    bank->readChapter(0);
    for (const Item& item : std::vector<Item>{
             {false, 30, {tnr12, {"2", "Times New Roman", 10, Shift::super}, {" large", "Times New Roman", 18}}},
             {false, 31, {{"H", "Times New Roman", 12}, {"2", "Times New Roman", 9, Shift::sub}, tnr12bold}},
             {false, 32, {{"Code", "Courier New", 12}, {" 2", "Courier New", 10, Shift::super}}},
             {true, 3, {tnr12, tnr12bold, {" fig", "Arial", 12}}, true}})
        ASSERT_NO_FATAL_FAILURE(store(item));

    ReplacerHost host(*bank);
    QWfontReplacer replacer(host, {"Times New Roman", 12}, {"Arial", 14});
    ASSERT_EQ(replacer.run(), QWfontReplacer::Outcome::Finished);
    EXPECT_EQ(replacer.visited(), 56);
    EXPECT_GT(replacer.questionsStored(), 10);
    EXPECT_EQ(replacer.figuresStored(), 2);

    const auto [items, data] = storedFingerprints();
    EXPECT_EQ(items, 13853955328433532148ull);
    EXPECT_EQ(data, 15273313416490635159ull);
}

// The same for text with tables: their cells' runs change as any other's.
TEST_F(FontReplaceTest, StoresTheSameBytesAsBeforeInTables) {
    newBank();
    for (const Item& item : std::vector<Item>{
             {false, 1, {tnr12, tnr12bold}, false, 2},
             {false, 2, {{"Code", "Courier New", 12}}, false, 1},
             {false, 3, {tnr12, {"2", "Times New Roman", 10, Shift::super}, {" x", "Arial", 12}}, false, 3},
             {true, 1, {tnr12, tnr12bold}, true, 2}})
        ASSERT_NO_FATAL_FAILURE(store(item));
    ReplacerHost host(*bank);
    QWfontReplacer replacer(host, {"Times New Roman", 12}, {"Arial", 14});
    ASSERT_EQ(replacer.run(), QWfontReplacer::Outcome::Finished);
    EXPECT_EQ(replacer.visited(), 4);
    EXPECT_EQ(replacer.questionsStored(), 3);
    EXPECT_EQ(replacer.figuresStored(), 1);
    const auto [items, data] = storedFingerprints();
    // Each table ends its text: the ordinary paragraph after it is read
    // back as such (it once came back as another row) and stored so.
    EXPECT_EQ(items, 6888217485978829718ull);
    EXPECT_EQ(data, 3540957253296386831ull);
}

// The fingerprints of every item's stored table and pieces, chapter by
// chapter, and of the data file past its header (the header's blocks hold
// the dates of the bank and its chapters); the bank is closed.
std::pair<uint64_t, uint64_t> FontReplaceTest::storedFingerprints() {
    uint64_t items = fingerprint("");
    for (int c = 0; c < bank->chapterCount(); ++c) {
        bank->readChapter(c);
        std::vector<std::pair<QWitemKind, int>> numbers;
        for (const QWquestionEntry& e : bank->currentQuestions()) numbers.emplace_back(QWitemKind::Question, e.number);
        for (const QWfigureEntry& e : bank->currentFigures()) numbers.emplace_back(QWitemKind::Figure, e.number);
        for (const auto& [kind, number] : numbers) {
            QWstoredBody body;
            // An unreadable body counts as an empty one: the fingerprint tells.
            EXPECT_TRUE(kind == QWitemKind::Figure ? bank->readFigureBody(number, body)
                                                   : bank->readQuestionBody(number, body, false));
            std::string table(static_cast<size_t>(body.table.byteSize()), '\0');
            QWencodeElementTable(body.table, reinterpret_cast<uint8_t*>(table.data()));
            items = fingerprint(table, items);
            for (const QWbodyPiece& piece : body.pieces) items = fingerprint(piece.stored, items);
        }
    }
    bank->close();
    std::ifstream file(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_GT(data.size(), static_cast<size_t>(kFirstBodyBlock * kBlockSize));
    if (data.size() <= static_cast<size_t>(kFirstBodyBlock * kBlockSize)) return {items, 0};
    return {items, fingerprint(data.substr(kFirstBodyBlock * kBlockSize))};
}

// The sizes a run in the old face takes, from old 12 and new 14 points.
TEST(FontReplacerSizes, FollowTheRules) {
    constexpr int32_t pt = 65536;
    struct Row {
        int32_t size;
        bool super, sub;
        int32_t expected;
    } rows[] = {
        {12 * pt, false, false, 14 * pt},   // the old size
        {12 * pt, true, false, 14 * pt},    // the old size, raised
        {10 * pt, true, false, 12 * pt},    // raised: shifted
        {9 * pt, false, true, 11 * pt},     // lowered: shifted
        {18 * pt, false, false, 0},         // kept
        {pt / 2, true, false, 2 * pt + pt / 2},
    };
    for (const Row& r : rows) {
        QWtextRun run;
        run.size = r.size;
        run.superscript = r.super;
        run.subscript = r.sub;
        EXPECT_EQ(QWfontReplacer::newRunSize(run, 12 * pt, 14 * pt), r.expected) << r.size;
    }
    QWtextRun small;
    small.size = 2 * pt;
    small.subscript = true;
    EXPECT_EQ(QWfontReplacer::newRunSize(small, 24 * pt, 8 * pt), pt);
}

}  // namespace
