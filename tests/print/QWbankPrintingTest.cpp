// Printing a question bank: the macros of its header and footer, the runs of
// a figure's linked questions, and whole runs through qwtool bank print
// (the listing of every page and the PDF's text) and through the command
// with its dialog and the preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/printing/PreviewWindow.h"
#include "app/printing/QWprintDialogCommands.h"
#include "app/printing/printQbankDlg.h"
#include "content/QWquestion.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "system/QWsysFile.h"
#include "print/QWprintJob.h"
#include "tests/print/QWprintJobProbe.h"
#include "resources/GkButtons.h"
#include "resources/QWprogramResources.h"
#include "richtext/core/vlDoc.h"
#include "richtext/display/vlTextInsert.h"
#include "tests/print/QWprintFixture.h"
#include "tests/support/QWtestSupport.h"
#include "tests/support/QWbankEdits.h"

namespace {

using printtest::PdfWord;
using printtest::PrintTest;

// ---- the macros and the link runs ----

TEST(BankPrintTexts, MacrosExpandLeftToRight) {
    // In order: the bank's title (&b), the chapter's title (&c), the date (&d), the chapter's
    // number (&n) and the page (&p). The cases below show that a macro letter works in either
    // case.
    const QWmacroValues values{"Biology", "Cells", "4/7/2024", "7", 9001};
    // The text is read once from the left. In "&&&" the first two make one "&" and the last, with
    // nothing after it, vanishes. In "x&xy&Zz" the unknown &x and &Z drop out with their letters,
    // leaving x, y and z. In "&0&7" the later digit wins. Percent signs are plain text.
    struct Case {
        const char* text;
        const char* expanded;
        int extraLines;  // 1 unless a digit set it
    } cases[] = {
        {"Chapter &n, &c", "Chapter 7, Cells", 1},
        {"Chapter &N, &C", "Chapter 7, Cells", 1},
        {"&b   Page &p", "Biology   Page 9001", 1},
        {"&B &D", "Biology 4/7/2024", 1},
        {"a && b", "a & b", 1},
        {"&&&&", "&&", 1},
        {"x&xy&Zz", "xyz", 1},
        {"ends&", "ends", 1},
        {"&", "", 1},
        {"&&&", "&", 1},
        {"Top&3", "Top", 3},
        {"&0&7", "", 7},
        {"100%d %s %n", "100%d %s %n", 1},
        {"", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at the value a text without a digit has to end with.
        int extra = 1;
        EXPECT_EQ(QWexpandMacros(c.text, values, &extra), c.expanded);
        EXPECT_EQ(extra, c.extraLines);
    }
    // Expanded lines are as long as their values make them.
    std::string many;
    // The 39 macros are 78 characters long but stand for 39 x 79 = 3081, far more than the text
    // they came from. The null third argument shows that a caller who does not want the line count
    // may leave it out.
    for (int i = 0; i < 39; ++i) many += "&c";
    const std::string title(79, 't');
    const QWmacroValues longValues{"", title, "", "", 1};
    EXPECT_EQ(QWexpandMacros(many, longValues, nullptr).size(), 39u * 79u);
}

TEST(BankPrintTexts, LinkedQuestionsAsRuns) {
    // Makes index entries from pairs of question number and linked figure, where figure 0 means no
    // link. The other fields keep their defaults.
    auto entries = [](std::vector<std::pair<int, int>> numberAndFigure) {
        std::vector<QWquestionEntry> out;
        for (auto [n, f] : numberAndFigure) {
            QWquestionEntry e;
            e.number = static_cast<int16_t>(n);
            e.figure = static_cast<uint8_t>(f);
            out.push_back(e);
        }
        return out;
    };
    // All cases ask about figure 1. In the first, questions 3, 4, 5 and 7 are linked to it and 6
    // belongs to figure 2, so the run stops at 5 and 7 stands alone: "3-5,7". Two neighbours
    // already make a run, as in "3-4".
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> questions;
        const char* runs;
    } cases[] = {
        {"runs and a single", {{1, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 1}}, "3-5,7"},
        {"a gap in the numbers ends a run", {{3, 1}, {4, 1}, {6, 1}, {7, 1}}, "3-4,6-7"},
        {"single questions", {{2, 1}, {4, 1}, {9, 1}}, "2,4,9"},
        {"none linked", {{1, 2}, {2, 0}}, ""},
        {"one question", {{400, 1}}, "400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QWlinkedQuestionRuns(entries(c.questions), 1), c.runs);
    }
    // A figure linked to 400 questions writes them all.
    std::vector<std::pair<int, int>> every;
    // Takes the odd numbers 1 to 399, which are 200 questions with no two adjacent. No run can
    // form, so the text has 200 numbers and 199 commas.
    for (int n = 1; n <= 400; n += 2) every.push_back({n, 1});
    const std::string runs = QWlinkedQuestionRuns(entries(every), 1);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), ','), 199);
    EXPECT_EQ(runs.substr(runs.size() - 4), ",399");
}

// ---- whole runs ----

std::vector<std::string> linesOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    // getline drops the line ends, and a newline at the very end of the text adds no empty line,
    // so the last element is the last line written.
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// What one page of the listing holds.
struct ListedPage {
    std::string title;  // "page K chapter NAME number P", without "page K "
    std::vector<std::string> lines;
};

class BankPrintTest : public PrintTest {
protected:
    QWqBank& bank() { return app.bank(); }

    // A new bank at dir/bank.1 with the title; no chapter yet.
    void newBank(const std::string& title = "Biology") {
        std::string path = dir.file("bank.1");
        bank().setDefaults();
        // A failed ASSERT in this helper, as in the ones below, returns from the helper alone; the
        // test that called it goes on, with the failure recorded.
        ASSERT_TRUE(bank().create(path));
        ASSERT_TRUE(bank().openAndCheck(path, QWbankOpen::Quiet));
        QWeditHeader(bank(), [&](QWbankHeader& h) { h.bankTitle.set(title); });
        // The title has to reach the file, because qwtool opens the bank by its path and does not
        // share this object.
        ASSERT_TRUE(bank().writeHeader());
    }
    // Adds the chapter and makes it current.
    void chapter(int number, const std::string& title) {
        // addChapter answers with a position, and readChapter takes that position, not the
        // chapter's number. A chapter numbered 7 can be the only one in its bank. A negative
        // answer means it was not added.
        const int position = bank().addChapter(number, "", title);
        ASSERT_GE(position, 0);
        bank().readChapter(position);
    }
    static void setText(QWquestion& q, int element, const std::string& text) {
        QWqItem* item = q.getElement(element)->getItem(0);
        {
            // The inner block lets go of the document before the item is marked as changed.
            vlUsing<vlDoc> doc(item->document());
            // Inserting at textSize puts the text after whatever the document already holds. The
            // length is passed along, so no terminating zero is needed.
            vlInsertData(doc.get(), reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()),
                         doc->textSize);
        }
        q.markItemChanged(element, 0);
    }
    // Essay question n of the current chapter with its stem (and answer).
    void essay(int n, const std::string& text, int figure = 0, int keyWord = 0, int difficulty = 0,
               const std::string& answer = {}) {
        // The type is set before the load because loading a number the chapter does not hold yet
        // starts a new question of the default type.
        bank().setDefaultQuestionType(kTypeEssay);
        QWquestion q(&bank());
        ASSERT_TRUE(q.loadQuestion(n));
        setText(q, 0, text);
        if (!answer.empty()) {
            // The answer is found by its kind, not by a fixed place among the question's elements.
            for (int p = 0; p < q.elementCount(); ++p)
                if (q.getElement(p)->kind() == kElementAnswer) setText(q, p, answer);
        }
        ASSERT_EQ(q.validate(0), 0);
        // The order changes here: essay takes figure, key word, difficulty, while storeQuestion
        // takes key word, difficulty, figure. The values go through int8_t, so they have to stay
        // at 127 or below.
        ASSERT_TRUE(q.storeQuestion(static_cast<int8_t>(keyWord), static_cast<int8_t>(difficulty),
                                    static_cast<int8_t>(figure), -1));
    }
    void figure(int n, const std::string& title, bool strong = false) {
        // Prepares the index entry of figure n, which the load and the two edits below then work
        // on. Figures 1, 2 and 3 are listed as a), b) and c).
        bank().resetFigureIndex(n);
        QWquestion f(&bank());
        ASSERT_TRUE(f.loadFigure(n));
        QWeditFigureEntry(bank(), n, [&](QWfigureEntry& e) { e.title.set(title); });
        QWeditFigureEntry(bank(), n, [&](QWfigureEntry& e) { e.strongLink = strong ? 1 : 0; });
        // The drawn text is one word such as "picture1", so a test can find the figure's place in
        // the PDF. It differs from the title, which appears only in information lines.
        setText(f, 0, "picture" + std::to_string(n));
        f.setModified(true);
        ASSERT_TRUE(f.storeFigure());
    }
    // Runs qwtool bank print on the closed bank with the script's lines.
    qwtest::ProcessResult printTool(const std::vector<std::string>& script, std::vector<std::string> more = {}) {
        // The bank is closed while qwtool works on its files. A test that needs the bank again, if
        // only to call printTool once more, opens it first.
        bank().close();
        const std::string scriptPath = dir.file("print.script");
        {
            // The inner block closes the stream, so the script is completely written before qwtool
            // reads it.
            std::ofstream out(scriptPath);
            for (const std::string& l : script) out << l << "\n";
        }
        // The fixed time makes a printed date predictable. Options in more follow the fixed
        // arguments, for example a page range or a preview directory.
        std::vector<std::string> args{"bank", "print", dir.file("bank"), pdf(), scriptPath, "--now", "2024-04-07 15:05"};
        args.insert(args.end(), more.begin(), more.end());
        return qwtest::runQwtool(args);
    }
    // The listing's pages; the last line must be "pages N" with N of them.
    static std::vector<ListedPage> pagesOf(const qwtest::ProcessResult& r) {
        std::vector<ListedPage> pages;
        const std::vector<std::string> lines = linesOf(r.out);
        // The blank after "page" keeps the closing "pages N" line from matching. The pattern is
        // static so that it is compiled once.
        static const std::regex page(R"(page (\d+) (.*))");
        for (const std::string& l : lines) {
            std::smatch m;
            if (std::regex_match(l, m, page)) {
                // K counts the pages put out, from 1, whatever page number is printed on them: a
                // run of pages 9999 to 10001 is still listed as page 1, 2 and 3.
                EXPECT_EQ(std::stoi(m[1]), static_cast<int>(pages.size()) + 1);
                pages.push_back({m[2], {}});
            } else if (!pages.empty() && l.rfind("pages ", 0) != 0 && l.rfind("message ", 0) != 0) {
                // A content line belongs to the page announced last. Lines before the first page,
                // messages and the closing count are left out.
                pages.back().lines.push_back(l);
            }
        }
        EXPECT_FALSE(lines.empty());
        // back() may not be called on an empty list, so an empty listing ends with the failure
        // above instead of a crash.
        if (!lines.empty()) {
            EXPECT_EQ(lines.back(), "pages " + std::to_string(pages.size()));
        }
        return pages;
    }
    // The lines of the pages that start with the word.
    static std::vector<std::string> linesStarting(const std::vector<ListedPage>& pages, const std::string& word) {
        std::vector<std::string> out;
        for (const ListedPage& p : pages)
            for (const std::string& l : p.lines)
                if (l.rfind(word + " ", 0) == 0) out.push_back(l);
        return out;
    }
    // Per PDF page, its words.
    std::map<int, std::vector<std::string>> pdfPageWords() const {
        std::map<int, std::vector<std::string>> out;
        // PDF pages count from 1, so the tests look up k + 1 for page k of the listing. A page
        // without words gets no entry here.
        for (const PdfWord& w : pdfWords()) out[w.page].push_back(w.text);
        return out;
    }
};

// A chapter 7 "Cells" of one question, printed with macro lines.
TEST_F(BankPrintTest, HeaderAndFooterMacrosAsDrawn) {
    newBank("Biology");
    chapter(7, "Cells");
    essay(1, "mitosis");
    // The long header goes through the rules one by one: "&&" gives "&", "a&xb" loses its unknown
    // macro and becomes "ab", "&N" and "&n" both give 7, the percent signs stay, and the lone "&"
    // at the end vanishes.
    struct Case {
        std::vector<std::string> script;
        const char* header;
        const char* footer;
    } cases[] = {
        // The defaults: the chapter's number and title; the bank's title,
        // three blanks and the page.
        {{}, "Chapter 7, Cells", "Biology   Page 1"},
        {{"set headerEditLine &&|a&xb|&N and &n|%s%d%n|trailing&", "set footerEditLine p&P&"},
         "&|ab|7 and 7|%s%d%n|trailing",
         "p1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        auto r = printTool(c.script);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto pages = pagesOf(r);
        ASSERT_EQ(pages.size(), 1u) << r.out;
        EXPECT_EQ(pages[0].title, "chapter 7 number 1");
        // The whole page is compared, so the order counts too: header, then the question as
        // chapter and number, then footer.
        EXPECT_EQ(pages[0].lines, (std::vector<std::string>{std::string("header \"") + c.header + "\"",
                                                            "question 7 1",
                                                            std::string("footer \"") + c.footer + "\""}));
        ASSERT_TRUE(bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
    }
    // The date under the fixed clock: its day, month and year.
    auto r = printTool({"set footerEditLine &D"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto footers = linesStarting(pagesOf(r), "footer");
    ASSERT_EQ(footers.size(), 1u);
    // Day, year and month are looked for separately because their order and separators may differ:
    // 4/7/2024, 07.04.2024 and Apr 7, 2024 would all pass.
    EXPECT_TRUE(std::regex_search(footers[0], std::regex(R"(\b0?7\b)"))) << footers[0];
    EXPECT_TRUE(std::regex_search(footers[0], std::regex(R"(\b2024\b)"))) << footers[0];
    EXPECT_TRUE(std::regex_search(footers[0], std::regex(R"((\b0?4\b)|Apr)"))) << footers[0];
}

// "&3" leaves three blank lines under the header, the default one.
TEST_F(BankPrintTest, AHeaderDigitSetsTheBlankLinesUnderIt) {
    newBank();
    chapter(1, "Cells");
    essay(1, "mitosis");
    // Measures from the top of the header's word to the top of the question's word in the PDF. The
    // distance includes the header's own height, so only differences between two calls are used.
    auto gapUnderHeader = [&](const std::string& header) {
        auto r = printTool({"set headerEditLine " + header});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // A word that is not found leaves its -1, which the two checks after the loop turn into a
        // failure.
        double headerTop = -1, questionTop = -1;
        for (const PdfWord& w : pdfWords()) {
            if (w.text == "Top") headerTop = w.top;
            if (w.text == "mitosis") questionTop = w.top;
        }
        EXPECT_GE(headerTop, 0);
        EXPECT_GT(questionTop, headerTop);
        EXPECT_TRUE(bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
        return questionTop - headerTop;
    };
    const double one = gapUnderHeader("Top");
    const double three = gapUnderHeader("Top&3");
    const double none = gapUnderHeader("Top&0");
    // Line pitch: one blank line is one line height below the header's own.
    const double line = one - none;
    EXPECT_GT(line, 5);
    // Three blank lines against one is two more, so the distance must grow by two line heights,
    // give or take one point for rounding.
    EXPECT_NEAR(three - one, 2 * line, 1.0);
}

// Three chapters of several pages: each starts a page; first-page-only
// lines print on each chapter's first page alone; every question's words
// are in the PDF once, in order; header and footer once per page.
TEST_F(BankPrintTest, ChaptersStartPagesAndFirstPageOnlyLines) {
    newBank("Biology");
    for (int c = 1; c <= 3; ++c) {
        chapter(c, "Part" + std::to_string(c));
        // The marker number joins chapter and question: chapter 2, question 3 is word23. With six
        // questions a chapter no number comes twice, so the words found in the PDF show both
        // losses and repeats.
        for (int n = 1; n <= 6; ++n) essay(n, printtest::questionWords(10 * c + n));
    }
    struct Case {
        const char* name;
        std::vector<std::string> script;
        // Whether the line is expected on the later pages of a chapter; on a chapter's first page
        // it is expected in every case.
        bool headerEverywhere, footerEverywhere;
    } cases[] = {
        {"on every page", {"set headerEditLine Head &n", "set footerEditLine Foot &p"}, true, true},
        {"first pages only",
         {"set headerEditLine Head &n", "set footerEditLine Foot &p", "click headerOn1StPgOnlyCkBox",
          "click footerOn1StPgOnlyCkBox"},
         false, false},
        {"header on the first page only",
         {"set headerEditLine Head &n", "set footerEditLine Foot &p", "click headerOn1StPgOnlyCkBox"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = printTool(c.script);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto pages = pagesOf(r);
        // Six pages for three chapters guarantee that some are not the first of their chapter;
        // otherwise the first-page-only cases would have nothing to show.
        ASSERT_GE(pages.size(), 6u) << r.out;
        const auto words = pdfPageWords();
        ASSERT_EQ(words.size(), pages.size());
        std::string lastChapter;
        std::vector<std::string> markers;
        for (size_t k = 0; k < pages.size(); ++k) {
            const ListedPage& p = pages[k];
            std::smatch m;
            ASSERT_TRUE(std::regex_match(p.title, m, std::regex(R"(chapter (\d) number (\d+))"))) << p.title;
            // Page numbers run on through the chapters and do not start again at 1.
            EXPECT_EQ(std::stoi(m[2]), static_cast<int>(k) + 1);
            // A page is a chapter's first when its chapter differs from that of the page before.
            // lastChapter starts empty, so page 1 counts as a first page.
            const bool first = m[1] != lastChapter;
            lastChapter = m[1];
            // A chapter's first page begins with its first question.
            if (first) {
                EXPECT_NE(std::find(p.lines.begin(), p.lines.end(), "question " + lastChapter + " 1"), p.lines.end());
            }
            // Whole lines are compared, so these counts also check the number each macro put in:
            // the chapter in the header, the page in the footer.
            const int headers = static_cast<int>(std::count(p.lines.begin(), p.lines.end(), "header \"Head " + lastChapter + "\""));
            const int footers = static_cast<int>(std::count(p.lines.begin(), p.lines.end(), "footer \"Foot " + std::to_string(k + 1) + "\""));
            EXPECT_EQ(headers, first || c.headerEverywhere ? 1 : 0) << "page " << k + 1;
            EXPECT_EQ(footers, first || c.footerEverywhere ? 1 : 0) << "page " << k + 1;
            // What the PDF's page holds: the header and footer as listed.
            const std::vector<std::string>& w = words.at(static_cast<int>(k) + 1);
            EXPECT_EQ(std::count(w.begin(), w.end(), "Head"), headers);
            EXPECT_EQ(std::count(w.begin(), w.end(), "Foot"), footers);
            // Collected page by page over the whole PDF. Comparing the list with the expected one
            // below shows a missing, repeated or misplaced question alike.
            for (const std::string& word : w)
                if (word.rfind("word", 0) == 0) markers.push_back(word);
        }
        std::vector<std::string> expected;
        for (int ch = 1; ch <= 3; ++ch)
            for (int n = 1; n <= 6; ++n) expected.push_back("word" + std::to_string(10 * ch + n));
        EXPECT_EQ(markers, expected);
        ASSERT_TRUE(bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
    }
}

// An empty footer leaves the pages their full height; a footer takes the
// last line of every page.
TEST_F(BankPrintTest, AFooterTakesTheLastLineOfEveryPage) {
    newBank();
    chapter(1, "Cells");
    for (int n = 1; n <= 12; ++n) essay(n, printtest::questionWords(n));
    // Returns the bottom of the lowest word on page 1 that is not the footer, and hands back the
    // page count and the footer's top. Positions grow down the page, so a larger value is lower.
    auto lowestQuestionWord = [&](const std::vector<std::string>& script, int& pages, double& footerTop) {
        auto r = printTool(script);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        pages = static_cast<int>(pagesOf(r).size());
        double lowest = 0;
        footerTop = -1;
        for (const PdfWord& w : pdfWords()) {
            // Only page 1 is measured, because positions on different pages cannot be compared.
            if (w.page != 1) continue;
            if (w.text == "Footline") footerTop = w.top;
            else lowest = std::max(lowest, w.bottom);
        }
        EXPECT_TRUE(bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
        return lowest;
    };
    int withPages = 0, withoutPages = 0;
    double footerTop = 0, none = 0;
    const double with = lowestQuestionWord({"set footerEditLine Footline"}, withPages, footerTop);
    // "set" without a value empties the footer, in place of the default one. Only the page count
    // and the missing footer matter here, so the measured bottom is dropped.
    static_cast<void>(lowestQuestionWord({"set footerEditLine"}, withoutPages, none));
    EXPECT_EQ(none, -1);
    // The footer is below every other word of its page.
    EXPECT_GT(footerTop, with);
    // The line given to the footer can push questions on to more pages but cannot save any.
    EXPECT_GE(withPages, withoutPages);
}

TEST_F(BankPrintTest, FigureLinesAndPlaces) {
    newBank();
    chapter(1, "Cells");
    figure(1, "Mitosis", true);   // a)
    figure(2, "Meiosis", false);  // b)
    figure(3, "Unused", true);    // c)
    // Questions 1 and 6 are linked to figure b), questions 3, 4, 5 and 7 to figure a), and
    // question 2 to none. This order makes both figures come back after another one was printed.
    essay(1, "one", 2);
    essay(2, "two");
    essay(3, "three", 1);
    essay(4, "four", 1);
    essay(5, "five", 1);
    essay(6, "six", 2);
    essay(7, "seven", 1);
    // Placed with the questions, a figure comes before the first of neighbouring questions that
    // share it and again when the link returns: a) before 3 and 7, b) before 1 and 6. The unlinked
    // c) follows the last question. Placed at the end, each figure is printed once, in letter
    // order.
    struct Case {
        const char* name;
        std::vector<std::string> script;
        std::vector<std::string> order;  // figures and questions as listed
    } cases[] = {
        {"with questions",
         {"click printFigLinkInfoCkBox"},
         {"figure 1 b)", "info \"Figure b) Meiosis, Linked to Questions: 1,6.\"", "question 1 1", "question 1 2",
          "figure 1 a)", "info \"Figure a) Mitosis, Strongly Linked to Questions: 3-5,7.\"", "question 1 3",
          "question 1 4", "question 1 5", "figure 1 b)", "info \"Figure b) Meiosis, Linked to Questions: 1,6.\"",
          "question 1 6", "figure 1 a)", "info \"Figure a) Mitosis, Strongly Linked to Questions: 3-5,7.\"",
          "question 1 7", "figure 1 c)", "info \"Figure c) Unused, Not Linked.\""}},
        {"at the end",
         {"click printFigLinkInfoCkBox", "select figuresComboBox 1"},
         {"question 1 1", "question 1 2", "question 1 3", "question 1 4", "question 1 5", "question 1 6",
          "question 1 7", "figure 1 a)", "info \"Figure a) Mitosis, Strongly Linked to Questions: 3-5,7.\"",
          "figure 1 b)", "info \"Figure b) Meiosis, Linked to Questions: 1,6.\"", "figure 1 c)",
          "info \"Figure c) Unused, Not Linked.\""}},
        {"without lines", {}, {"figure 1 b)", "question 1 1", "question 1 2", "figure 1 a)", "question 1 3",
                               "question 1 4", "question 1 5", "figure 1 b)", "question 1 6", "figure 1 a)",
                               "question 1 7", "figure 1 c)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = printTool(c.script);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The lines of all pages are joined into one list, so it does not matter where the pages
        // break.
        std::vector<std::string> order;
        for (const ListedPage& p : pagesOf(r))
            for (const std::string& l : p.lines)
                if (l.rfind("header", 0) != 0 && l.rfind("footer", 0) != 0) order.push_back(l);
        EXPECT_EQ(order, c.order) << r.out;
        ASSERT_TRUE(bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
    }
}

// A figure printed before its question leaves the question's gap under it
// (under its information line when it has one), as test printing does.
TEST_F(BankPrintTest, AFigureLeavesAQuestionsGapAboveTheQuestionUnderIt) {
    newBank();
    chapter(1, "Cells");
    figure(1, "Mitosis");
    essay(1, "spindle", 1);
    // The layout holds the gap in thousandths of an inch and the PDF's words are placed in points,
    // 72 to the inch: 125 would be 9 points.
    const double gap = bank().header().layout.questionGap * 72.0 / 1000.0;
    // The check below allows 1.5 points of difference, so the gap has to be clearly larger than
    // that to prove anything.
    ASSERT_GT(gap, 4.0);
    struct Case {
        std::vector<std::string> script;
        // With the information line switched on, that line and not the figure stands directly
        // above the question, so the distance is measured from one of its words.
        const char* lowestAbove;  // the figure's word, or its line's last
    } cases[] = {{{}, "picture1"}, {{"click printFigLinkInfoCkBox"}, "Questions:"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lowestAbove);
        auto r = printTool(c.script);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<PdfWord> words = pdfWords();
        // Finds the first word with exactly this text. The result is checked against end() before
        // it is used.
        const auto find = [&](const std::string& text) {
            return std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == text; });
        };
        const auto question = find("spindle"), above = find(c.lowestAbove);
        ASSERT_NE(question, words.end());
        ASSERT_NE(above, words.end());
        EXPECT_EQ(above->page, question->page);
        // The question's font reaches a little higher than the label's.
        EXPECT_GE(question->top - above->bottom, gap - 1.5);
        ASSERT_TRUE(bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
    }
}

TEST_F(BankPrintTest, KeyWordLines) {
    newBank();
    // Key words and difficulties are numbered from 1 in the order given here, and 0 means none:
    // key word 2 is "b) Energy" and difficulty 1 is "a) Easy".
    EXPECT_TRUE(bank().storeKeyWords({"Division", "Energy"}).ok());
    EXPECT_TRUE(bank().storeDifficulties({"Easy", "Hard"}).ok());
    chapter(1, "Cells");
    figure(1, "Spindle");
    // The last three arguments are figure, key word and difficulty: figure 1 is a), key word 2 is
    // b), difficulty 1 is a).
    essay(1, "one", 1, 2, 1);
    essay(2, "two");
    essay(3, "three", 0, 1, 2);
    // A key word beyond the list and a figure the chapter does not hold.
    essay(4, "four", 9, 40, 0);
    auto r = printTool({"click printDiffKeyWdsCkBox"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto pages = pagesOf(r);
    // Question 4 names key word 40 and figure 9, which do not exist. Both print as "none", the
    // same as a question without any.
    EXPECT_EQ(linesStarting(pages, "info"),
              (std::vector<std::string>{"info \"Key Word:b) Energy, Difficulty:a) Easy, Figure:a) Spindle\"",
                                        "info \"Key Word:none, Difficulty:none, Figure:none\"",
                                        "info \"Key Word:a) Division, Difficulty:b) Hard, Figure:none\"",
                                        "info \"Key Word:none, Difficulty:none, Figure:none\""}));
    // The unheld figure is not printed: only figure a, once.
    EXPECT_EQ(linesStarting(pages, "figure"), (std::vector<std::string>{"figure 1 a)"}));
    const std::string text = pdfText();
    EXPECT_NE(text.find("Key Word:b) Energy, Difficulty:a) Easy, Figure:a) Spindle"), std::string::npos) << text;
}

// "No Answers" keeps a question on its page when everything up to its answer
// fits, even when the answer would not.
TEST_F(BankPrintTest, NoAnswersKeepsAQuestionWhosePartFits) {
    newBank();
    chapter(1, "Cells");
    // Two texts fill enough of page 1 that the short stem of question 2 still fits under them, but
    // the stem with its answer does not.
    std::string longText = printtest::questionWords(1) + " " + printtest::questionWords(2);
    essay(1, longText);
    std::string answer;
    // The answer's words start at word30, apart from the word1 and word2 of the first question, so
    // finding word30 in the PDF means that an answer was printed.
    for (int i = 0; i < 3; ++i) answer += printtest::questionWords(30 + i) + " ";
    essay(2, "short", 0, 0, 0, answer);
    // Returns the page, counted from 1, on which the listing shows question 2 of chapter 1, or 0
    // when it is not listed.
    auto pageOfQuestion2 = [&](const std::vector<std::string>& script) {
        auto r = printTool(script);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const auto pages = pagesOf(r);
        EXPECT_TRUE(bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
        for (size_t k = 0; k < pages.size(); ++k)
            if (std::count(pages[k].lines.begin(), pages[k].lines.end(), "question 1 2") != 0)
                return static_cast<int>(k) + 1;
        return 0;
    };
    // With answers printed, stem and answer are measured together and the question moves to page 2
    // as a whole.
    EXPECT_EQ(pageOfQuestion2({}), 2);
    // This print has to come last, since the check after it reads the PDF that it leaves behind.
    EXPECT_EQ(pageOfQuestion2({"select answerLocComboBox 1"}), 1);
    // Without answers none of the answer's words print.
    EXPECT_EQ(pdfText().find("word30"), std::string::npos);
}

TEST_F(BankPrintTest, PageRangesAndStartPages) {
    newBank();
    for (int c = 1; c <= 5; ++c) {
        chapter(c, "Part" + std::to_string(c));
        essay(1, "q" + std::to_string(c));
    }
    // Pages 3-4 of five one-page chapters.
    auto r = printTool({}, {"--pages", "3-4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto pages = pagesOf(r);
    ASSERT_EQ(pages.size(), 2u) << r.out;
    // A page keeps the number it has in the full run: the first page put out here is number 3, not
    // 1.
    EXPECT_EQ(pages[0].title, "chapter 3 number 3");
    EXPECT_EQ(pages[1].title, "chapter 4 number 4");
    EXPECT_EQ(pdfPages(), 2);
    EXPECT_EQ(linesStarting(pages, "question"), (std::vector<std::string>{"question 3 1", "question 4 1"}));

    // A range of chapters with statistics: the statistics page names it.
    ASSERT_TRUE(bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
    // The combo boxes count from 0, so entries 1 and 4 are chapters 2 and 5.
    r = printTool({"click chapRangeRadioBtn", "select fromChapComboBox 1", "select toChapComboBox 4",
                   "click printStatsCkBox"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    pages = pagesOf(r);
    // Four chapters of one page each and the statistics page, whose number follows on from theirs.
    ASSERT_EQ(pages.size(), 5u) << r.out;
    EXPECT_EQ(pages[0].title, "chapter 2 number 1");
    EXPECT_EQ(pages[4].title, "statistics number 5");
    const std::string text = pdfText();
    EXPECT_NE(text.find("Chapter 2 thru 5"), std::string::npos) << text;
    // Only the chosen chapters are counted: four of them with one question each, although the bank
    // holds five.
    EXPECT_NE(text.find("Total questions: 4"), std::string::npos) << text;
}

// The preview lists the pages the printer prints, each written as a picture.
TEST_F(BankPrintTest, ThePreviewShowsThePagesThePrinterPrints) {
    newBank();
    for (int c = 1; c <= 2; ++c) {
        chapter(c, "Part" + std::to_string(c));
        for (int n = 1; n <= 5; ++n) essay(n, printtest::questionWords(n));
    }
    const std::vector<std::string> script{"click printFigLinkInfoCkBox", "click printStatsCkBox"};
    auto printed = printTool(script);
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    ASSERT_TRUE(bank().openAndCheck(dir.file("bank.1"), QWbankOpen::Quiet));
    const std::string pages = dir.file("pages");
    // The directory for the pictures is made before the run that is told to write into it.
    ASSERT_TRUE(std::filesystem::create_directory(pages));
    auto previewed = printTool(script, {"--preview", pages});
    ASSERT_EQ(previewed.exitCode, 0) << previewed.err;
    // The two listings are compared as whole texts, so page breaks, figures, information lines and
    // statistics all have to agree.
    EXPECT_EQ(previewed.out, printed.out);
    const size_t count = pagesOf(previewed).size();
    // Two chapters that each start a page and one statistics page make three at least.
    ASSERT_GE(count, 3u);
    for (size_t k = 1; k <= count; ++k) EXPECT_TRUE(qwsys::fileExists(pages + "/page-" + std::to_string(k) + ".png")) << k;
    // A picture past the last listed page would mean that the preview made a page the listing does
    // not know.
    EXPECT_FALSE(qwsys::fileExists(pages + "/page-" + std::to_string(count + 1) + ".png"));
}

TEST_F(BankPrintTest, TwoColumnsHaveOneHeaderAndFooterPerPage) {
    newBank();
    // The layout is changed and written before the print, as qwtool takes it from the bank's file.
    QWeditLayout(bank(), [&](QWlayoutRecord& l) { l.twoColumns = 1; });
    ASSERT_TRUE(bank().writeHeader());
    chapter(1, "Cells");
    for (int n = 1; n <= 14; ++n) essay(n, printtest::questionWords(n));
    // The header is limited to the first page and the footer is not, so one run checks both rules
    // against pages of two columns. A line repeated for each column would be counted twice.
    auto r = printTool({"set headerEditLine Head", "set footerEditLine Foot", "click headerOn1StPgOnlyCkBox"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto pages = pagesOf(r);
    ASSERT_GE(pages.size(), 2u) << r.out;
    const auto words = pdfPageWords();
    std::vector<std::string> markers;
    for (size_t k = 0; k < pages.size(); ++k) {
        const ListedPage& p = pages[k];
        EXPECT_EQ(std::count(p.lines.begin(), p.lines.end(), "header \"Head\""), k == 0 ? 1 : 0);
        EXPECT_EQ(std::count(p.lines.begin(), p.lines.end(), "footer \"Foot\""), 1);
        const std::vector<std::string>& w = words.at(static_cast<int>(k) + 1);
        EXPECT_EQ(std::count(w.begin(), w.end(), "Head"), k == 0 ? 1 : 0);
        EXPECT_EQ(std::count(w.begin(), w.end(), "Foot"), 1);
        for (const std::string& word : w)
            if (word.rfind("word", 0) == 0) markers.push_back(word);
    }
    // One marker for each of the 14 questions: none is lost or printed twice where a column or a
    // page ends.
    EXPECT_EQ(markers.size(), 14u);
    // The second column of the first page starts below its header.
    double headTop = -1, secondColumnTop = 1e9, middle = 0;
    for (const PdfWord& w : pdfWords())
        if (w.page == 1 && w.text == "Head") {
            // The middle of the header's word serves as the line between the columns. It has to be
            // known before the next loop sorts the words by it.
            headTop = w.top;
            middle = (w.left + w.right) / 2;
        }
    // The 10 points keep words close to the middle out, so only those well to the right of it
    // count as the second column.
    for (const PdfWord& w : pdfWords())
        if (w.page == 1 && w.left > middle + 10) secondColumnTop = std::min(secondColumnTop, w.top);
    EXPECT_GT(secondColumnTop, headTop + 5);
}

// Page numbers are 32-bit: past 9999 and 32767, on the printer and in the
// preview.
TEST_F(BankPrintTest, PageNumbersRunOnPastSixteenBits) {
    newBank();
    for (int c = 1; c <= 3; ++c) {
        chapter(c, "Part" + std::to_string(c));
        essay(1, "q" + std::to_string(c));
    }
    // All pages: the range has no end.
    answerPrintDialog(1, GkPrintSettings::kAllPages);
    // Three pages from 9999 reach 10001, past four digits. Three pages from 32766 reach 32768, one
    // past the largest signed 16-bit number.
    for (int start : {9999, 32766}) {
        for (QWprintMode mode : {kPrintPrinter, kPrintPreview}) {
            SCOPED_TRACE(std::to_string(start) + (mode == kPrintPreview ? " preview" : " printer"));
            std::vector<QWoutputPage> pages;
            std::vector<std::string> footers;
            // Stands in for the user while a preview is open: it presses Next until the last page
            // shows and then Cancel. Without it the modal window would wait for input.
            GkNotifier::ModalHook old = GkNotifier::notifier().setModalHook([](GkWindow* w) {
                auto* preview = gkCast<PreviewWindow>(w);
                gk::click(preview->onLastPage() ? *preview->cancelButton() : *preview->nextButton());
            });
            {
                // The job lives in a block of its own, so it is gone before the old hook returns.
                // The lists its observers fill are declared outside and outlive it.
                QWprintJob job(app);
                job.setPageObserver([&pages](const QWoutputPage& p) { pages.push_back(p); });
                job.setBankLineObserver([&footers](QWprintJob::BankLine kind, std::string_view text) {
                    // The text arrives as a view that does not own its characters, so it is copied
                    // into a string to be compared later.
                    if (kind == QWprintJob::BankLine::Footer) footers.emplace_back(text);
                });
                QWbankPrintSettings settings = job.bankPrintSettings();
                // The start itself has to fit in 16 bits, as 32766 does; the pages after it are
                // counted in a wider type.
                settings.startPage = static_cast<int16_t>(start);
                // The footer becomes "&p" alone, so what the observer hears is just the page
                // number.
                settings.footerText[0] = '&';
                settings.footerText[1] = 'p';
                job.setBankPrintSettings(settings);
                job.setRunMode(mode);
                job.printChapterRange();
            }
            // Restored before the first ASSERT, so a failure cannot leave this hook in place for
            // later tests.
            GkNotifier::notifier().setModalHook(std::move(old));
            ASSERT_EQ(pages.size(), 3u);
            for (int k = 0; k < 3; ++k) {
                // The printed number and the chapter advance together, because each chapter fills
                // exactly one page; the last field runs 0, 1, 2.
                EXPECT_EQ(pages[static_cast<size_t>(k)], (QWoutputPage{0, kPageChapter, start + k, static_cast<int16_t>(k)}));
                EXPECT_EQ(footers[static_cast<size_t>(k)], std::to_string(start + k));
            }
        }
    }
}

// Start page 9000 prints a bank of more than a thousand pages past 9999.
TEST_F(BankPrintTest, StartPage9000RunsPastPage9999) {
    newBank();
    // 120 chapters of ten one-page questions.
    std::string longText;
    // Three texts make a question that fills a page, so each chapter takes ten pages and the bank
    // 1200.
    for (int i = 0; i < 3; ++i) longText += printtest::questionWords(i) + " ";
    for (int c = 1; c <= 120; ++c) {
        chapter(c, "C" + std::to_string(c));
        for (int n = 1; n <= 10; ++n) essay(n, longText);
    }
    // The range is given in printed page numbers, not in counts from 1. With the start at 9000,
    // page 9999 is the thousandth, the last of chapter 100, and 10000 and 10001 are the first two
    // of chapter 101.
    auto r = printTool({"set startPgNumEditLine 9000"}, {"--pages", "9999-10001"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto pages = pagesOf(r);
    ASSERT_EQ(pages.size(), 3u) << r.out;
    EXPECT_EQ(pages[0].title, "chapter 100 number 9999");
    EXPECT_EQ(pages[1].title, "chapter 101 number 10000");
    EXPECT_EQ(pages[2].title, "chapter 101 number 10001");
    EXPECT_EQ(pages[2].lines.back(), "footer \"Biology   Page 10001\"");
    EXPECT_EQ(pdfPages(), 3);
}

// The statistics counters hold a whole bank's questions.
TEST_F(BankPrintTest, StatisticsCountPastSixteenBits) {
    newBank();
    chapter(1, "Cells");
    essay(1, "one");
    answerPrintDialog(1, GkPrintSettings::kAllPages);
    QWprintJob job(app);
    job.setRunMode(kPrintPrinter);
    ASSERT_TRUE(job.beginOutput());
    // The probe reaches into the job and drives its counters directly, which spares the test a
    // bank of 100000 questions. The output has to be open first, as the statistics are really
    // printed.
    QWprintJobProbe probe(job);
    probe.resetStatistics();
    // 100000 is beyond 65535, so a 16-bit counter, signed or not, would show a smaller total.
    for (int i = 0; i < 100000; ++i) probe.countQuestion(1);
    // 40000 is likewise past 32767, the end of a signed 16-bit page number.
    probe.page = 40000;
    ASSERT_TRUE(probe.claimPage());
    EXPECT_EQ(probe.printStatistics(1), 1);
    // The output is ended before the PDF is read, so that the file is finished by then.
    job.endOutput();
    const std::string text = pdfText();
    EXPECT_NE(text.find("Total questions: 100000"), std::string::npos) << text;
}

// File > Print Question Bank: the dialog, then the preview or the printer;
// the preview's buttons lead back to the dialog with its settings kept, or
// on to the printer.
TEST_F(BankPrintTest, TheCommandRunsTheDialogThenThePreviewOrThePrinter) {
    newBank();
    for (int c = 1; c <= 2; ++c) {
        chapter(c, "Part" + std::to_string(c));
        essay(1, "q" + std::to_string(c));
    }
    answerPrintDialog();
    QWsetResourceFilePath(std::string(QW_BINARY_DIR) + "/app/QW630.vrf");
    // Page numbers begin at 5 because the hook types that into the dialog. A preview puts out a
    // page when it shows it, so cancelling on the first gives 5 alone. Printing from the preview
    // puts out both pages again, hence 5, 6, 5, 6, while the PDF holds two.
    struct Case {
        const char* name;
        std::vector<std::string> buttons;  // pressed in the windows in turn
        std::vector<std::string> windows;  // the windows shown
        std::vector<int> pages;            // page numbers put out
        int pdfPages;                      // -1: nothing printed
    } cases[] = {
        {"cancelled", {"cancel"}, {"dialog"}, {}, -1},
        {"printed", {"printButton"}, {"dialog"}, {5, 6}, 2},
        {"previewed", {"previewButton", "next", "cancel"}, {"dialog", "preview", "preview"}, {5, 6}, -1},
        {"cancelled in the preview", {"previewButton", "cancel"}, {"dialog", "preview"}, {5}, -1},
        {"back to the dialog", {"previewButton", "dialog", "cancel"}, {"dialog", "preview", "dialog"}, {5}, -1},
        {"printed from the preview", {"previewButton", "next", "print"}, {"dialog", "preview", "preview"},
         {5, 6, 5, 6}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the PDF of the case before, so that -1 pages really means this case printed
        // nothing.
        std::remove(pdf().c_str());
        std::vector<std::string> windows;
        std::vector<int> pages;
        std::vector<std::string> startPages;  // as each dialog showed it
        size_t step = 0;
        // Plays the user for every modal window in turn: it notes which window came up and presses
        // the next button of the case.
        GkNotifier::ModalHook old = GkNotifier::notifier().setModalHook([&](GkWindow* w) {
            // When the buttons run out, further windows are cancelled. The run then ends, and the
            // extra window shows up in the comparison of the window lists.
            const std::string button = step < c.buttons.size() ? c.buttons[step] : "cancel";
            ++step;
            if (auto* preview = gkCast<PreviewWindow>(w)) {
                windows.push_back("preview");
                // In the preview the case's words stand for its four buttons, and whatever is not
                // next, dialog or print means Cancel.
                GkPushButton* b = button == "next"     ? preview->nextButton()
                                  : button == "dialog" ? preview->dialogButton()
                                  : button == "print"  ? preview->printButton()
                                                       : preview->cancelButton();
                gk::click(*b);
            } else if (gkCast<printQbankDlg>(w) != nullptr) {
                windows.push_back("dialog");
                auto* start = gkCast<GkEditLine>(w->findChildByName("startPgNumEditLine"));
                ASSERT_NE(start, nullptr);
                // The start page is noted before it is overwritten; the other way round, every
                // dialog would seem to show 5.
                startPages.push_back(gk::text(*start));
                gk::setText(*start, "5");
                if (button == "cancel") {
                    GkNotifier::notifier().endModal(w);
                } else {
                    // For the dialog the case gives the control's own name, such as "printButton",
                    // which is looked up in the window.
                    auto* control = w->findChildByName(button);
                    ASSERT_NE(control, nullptr);
                    gk::click(*gkCast<GkControl>(control));
                }
            } else {
                // A window of another kind, such as a message, is noted and closed, so it fails
                // the comparison instead of blocking the test.
                windows.push_back("other");
                GkNotifier::notifier().endModal(w);
            }
        });
        {
            QWprintJob job(app);
            job.setPageObserver([&pages](const QWoutputPage& p) { pages.push_back(p.number); });
            QWprintBankWithDialog(job);
        }
        // The hook refers to the lists and the step counter of this turn of the loop, so it has to
        // go before they do.
        GkNotifier::notifier().setModalHook(std::move(old));
        EXPECT_EQ(windows, c.windows);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(pdfPages(), c.pdfPages);
        // A command starts at page 1; the dialog shown again keeps its settings.
        ASSERT_FALSE(startPages.empty());
        EXPECT_EQ(startPages[0], "1");
        // Only the case that goes back from the preview shows a second dialog, and it must still
        // hold the 5 typed into the first.
        for (size_t k = 1; k < startPages.size(); ++k) EXPECT_EQ(startPages[k], "5");
    }
    // Clears the path set above, so later tests in the same process do not work with this resource
    // file.
    QWsetResourceFilePath({});
}

}  // namespace
