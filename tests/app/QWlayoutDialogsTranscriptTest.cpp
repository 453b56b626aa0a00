// General Layout, the question-type options and the custom matching layouts
// as a user drives them from the menus: their checks, what the bank's header
// holds after OK, and what a printed question shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bank/QWqBank.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwtest::hasLine;
using qwtest::linesStarting;

// An essay, a multiple-choice, a true-or-false and a matching question.
const char* const kQuestions =
    "\\ES\r\nWhy?\r\n\\MC\r\nStem\r\nA. one\r\nB. two\r\n\\TF A T\r\nIt is\r\n"
    "\\MQ\r\nPairs\r\na) 5\r\na) 6\r\nb: 7\r\nb: 8\r\n";

class LayoutDialogs : public ::testing::Test {
protected:
    // A new bank of the four questions (or of three filled with rich text);
    // the layout record changed first when asked, so that the questions
    // take its font.
    std::string bank(void (*change)(QWlayoutRecord&) = nullptr, bool rich = false) {
        const std::string path = dir_.file("layout" + std::to_string(++copies_));
        EXPECT_EQ(qwtest::runQwtool({"bank", "create", path, "Layout"}).exitCode, 0);
        if (change != nullptr) {
            QWqBank b(nullptr);
            EXPECT_TRUE(b.open(path + ".1", QWbankOpen::Quiet));
            QWlayoutRecord layout = b.header().layout;
            change(layout);
            b.setLayout(layout);
            EXPECT_TRUE(b.writeHeader());
            b.close();
        }
        if (rich) {
            // Questions of rich text, in the bank's font.
            EXPECT_EQ(qwtest::runQwtool({"bank", "fill", path, "--chapters", "1", "--questions", "3", "--seed", "5"})
                          .exitCode,
                      0);
            return path;
        }
        const std::string file = dir_.file("import" + std::to_string(copies_) + ".txt");
        qwtest::writeFile(file, kQuestions);
        EXPECT_EQ(qwtest::runQwtool({"bank", "import", path, file}).exitCode, 0);
        return path;
    }

    qwtest::ProcessResult app(const std::string& path, const std::string& script) {
        return qwtest::runAppScript(dir_.file("script" + std::to_string(++scripts_)), script, {path + ".1"});
    }

    static std::string header(const std::string& path) { return qwtest::runQwtool({"bank", "header", path}).out; }
    // The stored items and their pieces (the header's line, with the
    // current chapter, left out).
    static std::string pieces(const std::string& path) {
        const std::string out = qwtest::runQwtool({"bank", "dump", path, "--pieces"}).out;
        const size_t at = out.find("\nchapter ");
        return at == std::string::npos ? out : out.substr(at);
    }

    // Question n printed: its PDF's path.
    std::string printed(const std::string& path, int n) {
        const std::string pdf = dir_.file("q" + std::to_string(++prints_) + ".pdf");
        const qwtest::ProcessResult r = qwtest::runQwtool({"question", "show", path, "1", std::to_string(n), pdf});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return pdf;
    }
    static std::string text(const std::string& pdf) {
        return qwtest::runProcess({"/usr/bin/pdftotext", pdf, "-"}).out;
    }
    // The left edge, in points, of the first word on the page.
    static double firstLeft(const std::string& pdf) {
        const std::string out = qwtest::runProcess({"/usr/bin/pdftotext", "-bbox", pdf, "-"}).out;
        const size_t at = out.find("<word xMin=\"");
        return at == std::string::npos ? -1 : std::atof(out.c_str() + at + 12);
    }

    qwtest::TempDir dir_;
    int copies_ = 0;
    int scripts_ = 0;
    int prints_ = 0;
};

// OK in every dialog without a change writes nothing: the data file stays
// byte for byte as opening and closing the bank leave it.
TEST_F(LayoutDialogs, OkWithoutAChangeWritesNothing) {
    const std::string path = bank();
    ASSERT_EQ(app(path, "").exitCode, 0);
    const std::string before = qwtest::readFile(path + ".1");
    const qwtest::ProcessResult r =
        app(path, "menu Edit/Question Layout/General Layout...\nclick okButton\n"
                  "menu Edit/Question Layout/True or False...\nclick okButton\n"
                  "menu Edit/Question Layout/Multiple Choice...\nclick okButton\n"
                  "menu Edit/Question Layout/Matching and Identification...\nclick okButton\n"
                  "menu Edit/Question Layout/Matching Question...\nclick okButton\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(linesStarting(r.out, "outcome "),
              (std::vector<std::string>{"outcome 0", "outcome 1", "outcome 1", "outcome 1", "outcome 1"}));
    EXPECT_TRUE(qwtest::readFile(path + ".1") == before);
}

// Each check of General Layout in its order; the first failure is shown and
// nothing is stored until all pass.
struct RangeCase {
    const char* name;
    const char* field;
    const char* value;
    const char* message;
};

class LayoutRanges : public LayoutDialogs, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(LayoutRanges, RefusedWithTheLimits) {
    const RangeCase& c = GetParam();
    const std::string path = bank();
    const std::string before = header(path);
    const qwtest::ProcessResult r = app(path, std::string("menu Edit/Question Layout/General Layout...\nset ") +
                                                  c.field + " " + c.value + "\nclick okButton\nanswer ok\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, c.message)) << r.out;
    EXPECT_EQ(header(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutRanges,
    ::testing::Values(
        RangeCase{"ShortMargin", "leftMarginEditLine", "0.200",
                  "message 256 \"\\\"0.200\\\" is not valid, values allowed are 0.25 to 3.5.\""},
        RangeCase{"WideBottom", "bottomMarginEditLine", "3.501",
                  "message 256 \"\\\"3.501\\\" is not valid, values allowed are 0.25 to 3.5.\""},
        RangeCase{"ColumnGap", "colGapEditLine", "1.5",
                  "message 256 \"\\\"1.5\\\" is not valid, values allowed are 0 to 1.0.\""},
        RangeCase{"FourDecimals", "questGapEditLine", "0.1255",
                  "message 256 \"\\\"0.1255\\\" is not valid, values allowed are 0 to 4.0.\""},
        RangeCase{"LongPrefix", "prefixEditLine", "0123456789",
                  "message 259 \"Field contains 10 characters, only 9 are allowed.\""}),
    [](const ::testing::TestParamInfo<RangeCase>& i) { return std::string(i.param.name); });

// A new style alone is the record's; a new size runs the replacement over
// every stored question before the record is stored.
TEST_F(LayoutDialogs, OnlyAFaceOrSizeReplacesTheFontOfTheQuestions) {
    const std::string path = bank([](QWlayoutRecord& l) { l.questionFont.set("Arial"); }, true);
    const std::string before = pieces(path);
    qwtest::ProcessResult r = app(path, "menu Edit/Question Layout/General Layout...\nclick questFontSizeBtn\n"
                                        "font Arial 12 bold\nclick okButton\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(linesStarting(r.out, "progress ").empty()) << r.out;
    EXPECT_TRUE(hasLine(header(path), "518 questionFontStyle 1")) << header(path);
    EXPECT_EQ(pieces(path), before);

    r = app(path, "menu Edit/Question Layout/General Layout...\nfields\nclick questFontSizeBtn\nfont Arial 14\n"
                  "click okButton\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "field questFontNameTextBox text \"Arial\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "progress \"Global Font Replacement\" button \"Stop\"")) << r.out;
    EXPECT_TRUE(hasLine(header(path), "516 questionFontSize 14")) << header(path);
    EXPECT_NE(pieces(path), before);
}

// A new question font with the question or figure editor open: the editor
// shows its item as the replacement stored it, so that typing in it and
// saving keeps the new font.
TEST_F(LayoutDialogs, AnOpenEditorTakesTheNewFontOfItsItem) {
    for (const char* kind : {"question", "figure"}) {
        SCOPED_TRACE(kind);
        const std::string path = dir_.file(std::string("open") + kind);
        ASSERT_EQ(qwtest::runQwtool({"bank", "create", path, "Open"}).exitCode, 0);
        ASSERT_EQ(qwtest::runQwtool({"bank", "fill", path, "--chapters", "1", "--questions", "2", "--figures", "2",
                                     "--seed", "5"})
                      .exitCode,
                  0);
        const qwtest::ProcessResult r =
            app(path, std::string("open ") + kind +
                          "\nwait 300\nmenu Edit/Question Layout/General Layout...\nclick questFontSizeBtn\n"
                          "font Arial 11\nclick okButton\nwait 300\ntype Zebra \nbutton 2\n");
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const bool figure = std::string(kind) == "figure";
        int typedIn = 0;
        for (int n = 1; n <= 2; ++n) {
            std::vector<std::string> args{"question", "runs", path, "1", std::to_string(n)};
            if (figure) args.push_back("--figure");
            const std::string runs = qwtest::runQwtool(args).out;
            ASSERT_FALSE(runs.empty());
            EXPECT_EQ(runs.find("Times New Roman"), std::string::npos) << n << "\n" << runs;
            args[1] = "text";
            if (qwtest::runQwtool(args).out.find("Zebra") != std::string::npos) ++typedIn;
        }
        EXPECT_EQ(typedIn, 1) << "the typing was saved";
    }
}

// A chosen font of any size leaves its name readable in the dialog: the
// name box keeps the dialog's own font, whatever the face's size.
TEST_F(LayoutDialogs, AChosenFontsNameStaysWholeInItsBox) {
    const std::string path = bank();
    const qwtest::ProcessResult r =
        app(path, "menu Edit/Question Layout/General Layout...\nclick questFontSizeBtn\nfont Arial 24\n"
                  "click prefixFontSizeBtn\nfont Arial 36 bold\nfields\ngeometry\nclick ButtonCancel\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "field questFontNameTextBox text \"Arial\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field prefixFontNameTextBox text \"Arial\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "geometry good")) << r.out;
}

// A stored "show invisibles" is always cleared, which counts as a change.
TEST_F(LayoutDialogs, ShowInvisiblesIsWrittenAsZero) {
    const std::string path = bank([](QWlayoutRecord& l) { l.showInvisibles = 1; });
    ASSERT_TRUE(hasLine(header(path), "613 showInvisibles 1"));
    const qwtest::ProcessResult r = app(path, "menu Edit/Question Layout/General Layout...\nclick okButton\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "field showInvisiblesCkBox check 0 \"Show invisible characters\" hidden")) << r.out;
    EXPECT_TRUE(hasLine(header(path), "613 showInvisibles 0")) << header(path);
}

// The number's prefix and suffix, the left margin and the face print.
TEST_F(LayoutDialogs, TheGeneralLayoutPrints) {
    const std::string path = bank();
    const double left = firstLeft(printed(path, 1));
    const qwtest::ProcessResult r =
        app(path, "menu Edit/Question Layout/General Layout...\nset leftMarginEditLine 1.5\nclick okButton\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(header(path), "436 leftMargin 1500"));
    // Half an inch more margin: the number stands 36 points further right.
    EXPECT_NEAR(firstLeft(printed(path, 1)) - left, 36.0, 0.5);

    const qwtest::ProcessResult p =
        app(path, "menu Edit/Question Layout/General Layout...\nset prefixEditLine Q\nset suffixEditLine )\n"
                  "click questFontSizeBtn\nfont Arial 14\nclick okButton\n");
    ASSERT_EQ(p.exitCode, 0) << p.err;
    const std::string pdf = printed(path, 1);
    EXPECT_NE(text(pdf).find("Q1)"), std::string::npos) << text(pdf);
    EXPECT_NE(qwtest::runProcess({"/usr/bin/pdffonts", pdf}).out.find("LiberationSans"), std::string::npos);
}

// True or False: the prefix kind 1 prints "T  F" after the number.
TEST_F(LayoutDialogs, TheTrueFalsePrefixFollowsTheNumber) {
    const std::string path = bank();
    EXPECT_NE(text(printed(path, 3)).find("T F 3."), std::string::npos);
    const qwtest::ProcessResult r = app(path, "menu Edit/Question Layout/True or False...\nfields\n"
                                              "select prefixRadioGrpBtn 1\nclick okButton\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "field prefixEditLine edit \"T  F  \" sel 6 6 focus")) << r.out;
    EXPECT_TRUE(hasLine(header(path), "614 tfPrefixKind 1")) << header(path);
    EXPECT_NE(text(printed(path, 3)).find("3. T F"), std::string::npos) << text(printed(path, 3));
}

// Multiple Choice: the example follows the labels; a prefix of ten
// characters is refused at Example with the example kept; numbered labels
// print and name the editor's Scramble entries by digits.
TEST_F(LayoutDialogs, MultipleChoiceExamplesAndNumberedLabels) {
    const std::string path = bank();
    const qwtest::ProcessResult r =
        app(path, "open question\nwait 300\nmenu Edit/Question Layout/Multiple Choice...\n"
                  "select choicesPrefixRadioGrpBtn 1\nset qNumPrefixEditLine 0123456789\nclick exampleButton\n"
                  "answer ok\nfields\nset qNumPrefixEditLine \nset numChoicesEditLine 16\nclick okButton\n"
                  "answer ok\nset numChoicesEditLine 4\nclick okButton\nbutton 3\nwait 300\nshow\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "field qNumExampleTextBox text \"1.  \"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field choiceExampleTextBox text \"A.  \"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 259 \"Field contains 10 characters, only 9 are allowed.\"")) << r.out;
    // The label click showed its example; the refused Example kept it.
    EXPECT_TRUE(hasLine(r.out, "field choiceExampleTextBox text \"1.  \"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "field qNumPrefixEditLine edit \"0123456789\" sel 9 256 focus") ||
                hasLine(r.out, "field qNumPrefixEditLine edit \"0123456789\" sel 9 10 focus"))
        << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 256 \"\\\"16\\\" is not valid, values allowed are 2 to 15.\"")) << r.out;
    const std::string h = header(path);
    EXPECT_TRUE(hasLine(h, "628 mcNumberLabels 1")) << h;
    EXPECT_TRUE(hasLine(h, "630 mcChoiceCount 4")) << h;
    std::vector<std::string> scramble = linesStarting(r.out, "strip scramble ");
    ASSERT_FALSE(scramble.empty()) << r.out;
    EXPECT_NE(scramble.back().find("1"), std::string::npos) << scramble.back();
    EXPECT_NE(text(printed(path, 2)).find("1. one"), std::string::npos) << text(printed(path, 2));
}

// Matching and Identification, and Matching Question: their texts and
// groups reach the header.
TEST_F(LayoutDialogs, MatchingOptionsAreStored) {
    const std::string path = bank();
    const qwtest::ProcessResult r =
        app(path, "menu Edit/Question Layout/Matching and Identification...\nset qNumPrefixEditLine MI\n"
                  "click okButton\nmenu Edit/Question Layout/Matching Question...\nset colOnePrefixEditLine __\n"
                  "select alphaNumRadioBtnGrp 1\nfields\nselect tabVertHorzRadioBtnGrp 1\nset choicesPerColEditLine 27\n"
                  "click okButton\nanswer ok\nset choicesPerColEditLine 6\nclick okButton\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "field MAex2 text \"__ 1.  \"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 256 \"\\\"27\\\" is not valid, values allowed are 2 to 26.\"")) << r.out;
    const std::string h = header(path);
    for (const char* line : {"746 maidNumberPrefix \"MI\"", "712 maColumnOnePrefix \"__\"", "673 maNumberLabels 1",
                             "672 maArrangement 1", "674 maChoicesPerColumn 6"})
        EXPECT_TRUE(hasLine(h, line)) << line << "\n" << h;
}

// Custom matching layouts on Letter paper: 3.000 and 3.500 pass, a first
// column of 2.000 then reaches the right margin; a layout other than the
// default one is stored and relabels the menu.
TEST_F(LayoutDialogs, CustomMatchingLayouts) {
    const std::string path = bank();
    const qwtest::ProcessResult r =
        app(path, "open question\nwait 300\nbutton 4\nwait 300\nmenu Question/Matching Layout/Customize...\n"
                  "set left2EditLine 3.000\nset right2EditLine 3.500\nset firstCol2EditLine 2.000\nclick okButton\n"
                  "answer ok\nfields\nset left3EditLine 5.5\nset firstCol2EditLine 1.000\nclick okButton\nanswer ok\n"
                  "set left3EditLine 1.25\nclick okButton\nmenus\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "dialog customMatchingDlog \"Custom Matching Layouts\"")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 258 \"Left margin plus first column width exceeds right margin.\"")) << r.out;
    EXPECT_FALSE(linesStarting(r.out, "field firstCol2EditLine edit \"2.000\" sel 0 ").empty()) << r.out;
    EXPECT_TRUE(hasLine(r.out, "message 256 \"\\\"5.5\\\" is not valid, values allowed are 0.25 to 3.5.\"")) << r.out;
    EXPECT_EQ(linesStarting(r.out, "outcome "), (std::vector<std::string>{"outcome 1"})) << r.out;
    const std::string h = header(path);
    for (const char* line : {"688 customMatchingLayouts[3] 3000", "690 customMatchingLayouts[4] 3500",
                             "692 customMatchingLayouts[5] 1000", "696 customMatchingLayouts[7] 1250"})
        EXPECT_TRUE(hasLine(h, line)) << line << "\n" << h;
    EXPECT_FALSE(linesStarting(r.out, "Question/Matching Layout/3.0 ").empty()) << r.out;
}

}  // namespace
