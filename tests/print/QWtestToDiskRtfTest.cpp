// Test to Disk as RTF: the frame the writer puts around the filter's
// fragments (header and footer groups, paragraph openings, choice and
// matching tables, the key table), checked on the bytes and read back by
// LibreOffice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "print/QWprintJob.h"
#include "print/QWprogressReport.h"
#include "print/QWtestToDisk.h"
#include "selection/QWtest.h"
#include "tests/print/QWtestToDiskFixture.h"
#include "tests/support/QWtestSupport.h"

namespace {

using printtest::DiskTest;
using printtest::QuestionSpec;

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The default character format the writer repeats after every \plain.
std::string charFormat(const std::string& rtf) {
    const std::string start = "\\sectd\\pard\\plain\\li540";
    const size_t at = rtf.find(start);
    if (at == std::string::npos) return "?";
    const size_t from = at + start.size();
    return rtf.substr(from, rtf.find("\r\n", from) - from);
}

// The texts LibreOffice reads from the RTF files (one run for all).
std::vector<std::string> officeTexts(const qwtest::TempDir& dir, const std::vector<std::string>& rtfs) {
    const std::string out = dir.file("office");
    std::vector<std::string> command{"/usr/bin/soffice", "-env:UserInstallation=file://" + dir.file("profile"),
                                     "--headless", "--infilter=Rich Text Format", "--convert-to", "txt:Text",
                                     "--outdir", out};
    command.insert(command.end(), rtfs.begin(), rtfs.end());
    auto r = qwtest::runProcess(command);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> texts;
    for (const std::string& rtf : rtfs) {
        std::string name = rtf.substr(rtf.find_last_of('/') + 1);
        name = name.substr(0, name.find_last_of('.')) + ".txt";
        std::string text = qwtest::readFile(out + "/" + name);
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
        texts.push_back(text);
    }
    return texts;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

class RtfTest : public DiskTest {};

TEST_F(RtfTest, HeaderAndFooterGroupsFollowThePageNumberPlace) {
    addChapter(1);
    store({.number = 1, .type = kTypeEssay, .stem = "Only one."});
    QWtest& t = newTest();
    select(1);
    struct Case {
        int place;
        bool header, footer;
    } cases[] = {{kNumberTop, true, false}, {kNumberBottom, false, true}, {kNumberNone, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        t.header().versions[0].pageNumberPlace = static_cast<int16_t>(c.place);
        const std::string rtf = write(kDiskRtf, false);
        const std::string cf = charFormat(rtf);
        EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi", 0), 0u);
        EXPECT_NE(rtf.find("\\paperw12240\\paperh15840\\deftab720\\margl1440\\margr1440\\margt1440\\margb1080\r\n"),
                  std::string::npos);
        // With no page header the header group holds only the page number.
        EXPECT_EQ(rtf.find("{\\header\\pard\\plain\\li540" + cf + "\\qr Page \\chpgn\\par\\ql \\par}") !=
                      std::string::npos,
                  c.header);
        EXPECT_EQ(occurrences(rtf, "{\\header"), c.header ? 1 : 0);
        EXPECT_EQ(rtf.find("{\\footer\\pard\\plain" + cf + "\\li540\\qc Page \\chpgn\\par}\r\n") != std::string::npos,
                  c.footer);
        EXPECT_EQ(occurrences(rtf, "{\\footer"), c.footer ? 1 : 0);
        // The first question numbered from 1 opens without a paragraph break.
        EXPECT_NE(rtf.find("\\sectd\\pard\\plain\\li540" + cf + "\r\n\\fi-540\\li540\\keep 1.\\tab "), std::string::npos)
            << rtf;
        EXPECT_EQ(rtf.back(), '}');
    }
}

TEST_F(RtfTest, ChoiceTablesAndParagraphOpenings) {
    addChapter(1);
    store({.number = 1,
           .type = kTypeMultipleChoice,
           .stem = "Five in two columns.",
           .choices = {"one", "two", "three", "four", "five"},
           .answer = "A",
           .columns = 2});
    store({.number = 2,
           .type = kTypeMatchingQuestion,
           .stem = "Three and two.",
           .choices = {"left a", "left b", "left c"},
           .rights = {"right 1", "right 2"}});
    store({.number = 3, .type = kTypeMultipleChoice, .stem = "One column.", .choices = {"yes", "no", "maybe"},
           .answer = "B"});
    store({.number = 4, .type = kTypeShortAnswer, .stem = "After a list.", .answer = "Paris"});
    newTest();
    for (int n = 1; n <= 4; ++n) select(n);
    const std::string rtf = write(kDiskRtf, true);

    const size_t mc = rtf.find("Five in two columns."), mq = rtf.find("Three and two.");
    const size_t one = rtf.find("One column."), sa = rtf.find("After a list.");
    ASSERT_TRUE(mc != std::string::npos && mq != std::string::npos && one != std::string::npos &&
                sa != std::string::npos);
    // Five choices in two columns: three rows, the last with an empty cell.
    const std::string choices = rtf.substr(mc, mq - mc);
    const std::string row = "\\trowd\\trgaph108\\trleft540\\clvertalt\\cltxlrtb\\cellx5004\\clvertalt\\cltxlrtb\\cellx9468\r\n";
    EXPECT_EQ(occurrences(choices, row), 3);
    EXPECT_EQ(occurrences(choices, "\\row\r\n"), 3);
    EXPECT_NE(choices.find("\\par" + row + "\\pard\\fi-360\\li252\\keep\\keepn\\intbl\\sb100\r\n"), std::string::npos);
    EXPECT_NE(choices.find(row + "\\pard\\fi-360\\li252\\keep\\keepn\\intbl\\sb0\\keepn0\r\nE.\\tab "),
              std::string::npos)
        << choices;
    EXPECT_NE(choices.find("\\cell \\cell \\row\r\n"), std::string::npos);
    for (const char* label : {"A.\\tab ", "B.\\tab ", "C.\\tab ", "D.\\tab ", "E.\\tab "})
        EXPECT_EQ(occurrences(choices, label), 1) << label;

    // Three left and two right items: three rows, the third right cell
    // empty; numbered on the left and lettered on the right, as printed.
    const std::string matching = rtf.substr(mq, one - mq);
    EXPECT_EQ(rtf.substr(rtf.rfind("\\par", mq), 8), "\\pard\\sb");
    EXPECT_EQ(occurrences(matching, "\\trowd"), 3);
    EXPECT_NE(matching.find("\\pard\\fi-990\\li882\\keep\\keepn\\intbl\\sb100\r\n1.\\tab "), std::string::npos)
        << matching;
    EXPECT_NE(matching.find("\\cell\\pard\\fi-360\\li252\\intbl\\sb100 A.\\tab "), std::string::npos);
    EXPECT_NE(matching.find("\\cell\\pard\\fi-360\\li252\\intbl \\cell\\row\r\n"), std::string::npos);

    // One column: each choice its own hanging paragraph, the last kept apart.
    const std::string list = rtf.substr(one, sa - one);
    EXPECT_NE(rtf.find("\\pard\\sb180\\fi-540\\li540\\keep\\keepn 3.\\tab "), std::string::npos);
    EXPECT_NE(list.find("\\par\\fi-360\\li900\\sb100 A.\\tab "), std::string::npos) << list;
    EXPECT_NE(list.find("\\par\\fi-360\\li900\\sb0 B.\\tab "), std::string::npos);
    EXPECT_NE(list.find("\\par\\fi-360\\li900\\keepn0 C.\\tab "), std::string::npos);
    EXPECT_NE(rtf.find("\\par\\sb180\\fi-540\\li540\\keep 4.\\tab "), std::string::npos);

    // The key: a heading row, then one row per question; the written answer
    // in the third cell.
    const size_t key = rtf.find("\\page\\pard\\plain\\qc");
    ASSERT_NE(key, std::string::npos);
    const std::string table = rtf.substr(key);
    EXPECT_EQ(occurrences(table, "\\trowd\\trgaph100\\trrh0\\trleft-108"), 5);
    EXPECT_NE(table.find("\\intbl\\qc No. in\\line Q-Bank\\cell No. on\\line Test\\cell\\ql Correct\\line "
                         "Answer\\cell\\row\r\n"),
              std::string::npos);
    EXPECT_NE(table.find("\\intbl\\qc 1-1\\cell 1\\cell\\ql A\\cell\\row\r\n"), std::string::npos);
    const size_t written = table.find("\\intbl\\qc 1-4\\cell 4\\cell\\ql {");
    ASSERT_NE(written, std::string::npos) << table;
    const size_t paris = table.find("Paris", written), end = table.find("\\cell\\row\r\n", written);
    EXPECT_LT(paris, end);
    EXPECT_EQ(table.substr(table.size() - 10), "\\pard\\par}");
}

// The lines a reader shows, each with its words joined by one blank.
std::vector<std::string> lineWords(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::string joined;
        for (const std::string& w : words(line)) joined += (joined.empty() ? "" : " ") + w;
        if (!joined.empty()) lines.push_back(joined);
    }
    return lines;
}

// Whether the words follow one another in the text.
bool together(const std::vector<std::string>& all, const std::vector<std::string>& run) {
    return std::search(all.begin(), all.end(), run.begin(), run.end()) != all.end();
}

// One test with a case of each: LibreOffice and unrtf read it as it prints.
TEST_F(RtfTest, ReadersSeeTheLabelsSectionsAndKeyAsPrinted) {
    addChapter(1);
    store({.number = 1, .type = kTypeTrueFalse, .stem = "The sun is a star.", .answer = "T"});
    store({.number = 2,
           .type = kTypeMatchingQuestion,
           .stem = "Match the capitals.",
           .choices = {"France", "Italy", "Spain"},
           .rights = {"Rome", "Madrid", "Paris"},
           .answer = "1-C, 2-A, 3-B"});
    store({.number = 3, .type = kTypeMultipleChoice, .stem = "Pick a colour.", .choices = {"red", "green"},
           .answer = "B"});
    QWtest& t = newTest();
    select(1);
    QWblockEntry next;
    t.getSectionInfo(next, QWtest::Section::New);
    t.storeSection(next, QWtest::Section::New);
    select(2);
    select(3);
    setHeaderText(1, "Matching and Choice Questions");
    t.header().versions[0].pageNumberPlace = kNumberNone;
    const std::string rtf = dir.file("cases.rtf");
    qwtest::writeFile(rtf, write(kDiskRtf, true));

    const std::string office = officeTexts(dir, {rtf})[0];
    auto unrtf = qwtest::runProcess({"/usr/bin/unrtf", "--text", "--nopict", rtf});
    ASSERT_EQ(unrtf.exitCode, 0) << unrtf.err;
    struct Reader {
        const char* name;
        std::string text;
    } readers[] = {{"LibreOffice", office}, {"unrtf", unrtf.out}};
    for (Reader& r : readers) {
        SCOPED_TRACE(r.name);
        // LibreOffice shows a run of blanks with narrow spaces between them.
        for (size_t at = r.text.find("\xE2\x80\x86"); at != std::string::npos; at = r.text.find("\xE2\x80\x86", at))
            r.text.replace(at, 3, " ");
        const std::vector<std::string> all = words(r.text), lines = lineWords(r.text);
        const std::string shown = ::testing::PrintToString(lines);
        // The true or false letters before the number, as printed.
        EXPECT_TRUE(together(all, {"T", "F", "1.", "The", "sun"})) << shown;
        // The second section's header is a paragraph of its own.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Matching and Choice Questions"), lines.end()) << shown;
        // Left items numbered, right ones lettered, as printed: the key's
        // "1-C" names France and Paris.
        EXPECT_TRUE(together(all, {"1.", "France", "A.", "Rome", "2.", "Italy", "B.", "Madrid", "3.", "Spain", "C.",
                                   "Paris"}))
            << shown;
        EXPECT_TRUE(together(all, {"1-C,", "2-A,", "3-B"})) << shown;
    }
}

// Stop pressed at that step of the progress bar.
std::function<void(QWprintJob&)> stopAt(int at) {
    return [at](QWprintJob& job) {
        job.setWritingObservers({}, [at, steps = 0](QWprogressReport& p) mutable {
            if (++steps == at) p.requestStop();
        });
    };
}

TEST_F(RtfTest, LibreOfficeReadsTheQuestionsInOrderThenTheKeyAndAStoppedFile) {
    addChapter(1);
    store({.number = 1, .type = kTypeEssay, .stem = "Alpha bravo charlie."});
    store({.number = 2, .type = kTypeMultipleChoice, .stem = "Delta echo?", .choices = {"foxtrot", "golf", "hotel"},
           .answer = "C", .columns = 2});
    store({.number = 3, .type = kTypeMatchingQuestion, .stem = "India juliet.", .choices = {"kilo", "lima"},
           .rights = {"mike", "november"}});
    store({.number = 4, .type = kTypeShortAnswer, .stem = "Oscar papa?", .answer = "Quebec"});
    QWtest& t = newTest();
    for (int n = 1; n <= 4; ++n) select(n);
    t.header().versions[0].pageNumberPlace = kNumberNone;
    const std::string whole = dir.file("whole.rtf"), stopped = dir.file("stopped.rtf");
    qwtest::writeFile(whole, write(kDiskRtf, true));
    // Stop pressed as the bar shows the second question (the font pass
    // takes 4 steps): the third, under way, is finished.
    qwtest::writeFile(stopped, write(kDiskRtf, true, 2, stopAt(6)));
    const std::vector<std::string> texts = officeTexts(dir, {whole, stopped});
    const std::vector<std::string> read = words(texts[0]);
    const std::vector<std::string> expected = {"Alpha", "bravo", "charlie.", "Delta", "echo?", "foxtrot", "golf",
                                               "hotel", "India", "juliet.", "kilo", "mike", "lima", "november",
                                               "Oscar", "papa?", "Answer", "1-1", "1", "1-2", "2", "C", "1-3", "3",
                                               "1-4", "4", "Quebec"};
    // Each expected word in order, labels and titles between them aside.
    size_t at = 0;
    for (const std::string& w : expected) {
        while (at < read.size() && read[at] != w) ++at;
        ASSERT_LT(at, read.size()) << "missing or out of order: " << w;
        ++at;
    }
    EXPECT_EQ(words(texts[1]), (std::vector<std::string>{"1.", "Alpha", "bravo", "charlie.", "2.", "Delta", "echo?",
                                                         "A.", "foxtrot", "B.", "golf", "C.", "hotel", "3.",
                                                         "India", "juliet.", "1.", "kilo", "A.", "mike", "2.", "lima",
                                                         "B.", "november"}));
}

TEST_F(RtfTest, StopStillClosesTheDocumentAndFrameTextsAreEscaped) {
    addChapter(1);
    for (int n = 1; n <= 3; ++n) store({.number = n, .type = kTypeEssay, .stem = "Essay " + std::to_string(n)});
    test = std::make_unique<QWtest>(app, dir.file("ex{am}.tst"), nullptr, QWtest::kCreate);
    test->header().blocks[kPageHeader1Block].elementCount = 0;
    for (int n = 1; n <= 3; ++n) select(n);
    const std::string whole = write(kDiskRtf, true);
    EXPECT_NE(whole.find("{\\b Answer Key for Test \"ex\\{am\\}.tst\", "), std::string::npos) << whole;

    // Stop pressed during the font pass: nothing is written.
    EXPECT_EQ(write(kDiskRtf, true, 2, stopAt(2)), "");
    // Stop pressed as the bar shows the first question (the font pass takes
    // 3 steps): the second, under way, is finished, then the document closes.
    const std::string stopped = write(kDiskRtf, true, 2, stopAt(4));
    EXPECT_NE(stopped.find("Essay 2"), std::string::npos);
    EXPECT_EQ(stopped.find("Essay 3"), std::string::npos);
    EXPECT_EQ(stopped.find("Answer Key"), std::string::npos);
    EXPECT_EQ(stopped.back(), '}');
    EXPECT_EQ(occurrences(stopped, "{") - occurrences(stopped, "\\{"),
              occurrences(stopped, "}") - occurrences(stopped, "\\}"));
}

}  // namespace
