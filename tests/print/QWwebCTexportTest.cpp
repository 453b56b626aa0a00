// Test to WebCT: the question files line by line, their titles and
// categories, the pictures' GIF files and img references, the files per
// chapter, failures, and the bodies as an HTML parser reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/printing/WebCTDlg.h"
#include "bank/QWelementTable.h"
#include "content/QWbitMap.h"
#include "content/QWclipboard.h"
#include "content/QWquestion.h"
#include "export/QWwebCTexporter.h"
#include "export/QWwebCTformat.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkPort.h"
#include "system/QWsysFile.h"
#include "system/QWsysFolder.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "resources/QWprogramResources.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "tests/print/QWtestToDiskFixture.h"
#include "tests/support/QWtestSupport.h"
#include "tests/support/QWbankEdits.h"

namespace {

using printtest::crlfLines;
using printtest::QuestionSpec;

// The tests set settings, build a bank and a test with the base fixture's calls, then call run()
// and look at what its callbacks recorded. The vectors files, images and skipped grow from run to
// run within a test, while counts is replaced by each run.
class WebCTTest : public printtest::DiskTest {
protected:
    void SetUp() override {
        DiskTest::SetUp();
        // folder() is built from this name, and so are the img references the tests expect
        // ("/_COURSEID_/course/...").
        settings.folderName = "course";
    }

    // A picture of w x h in one colour (with a black frame) at the end of the element.
    static void addPicture(QWquestion& q, int element, int w, int h, GkColor colour) {
        // The picture reaches the question by way of the clipboard: it is painted on a bitmap, put
        // on the clipboard, fetched back as a graphic piece and handed to a new item. An ASSERT
        // that fails here leaves only this helper; the calling test runs on with the failure
        // recorded.
        QWbitMap picture(w, h, GkBitDepth::Screen);
        ASSERT_TRUE(picture.hasImage());
        {
            GkPort port;
            ASSERT_TRUE(port.openOn(picture));
            // The black goes down first over the whole area and the colour over its inside. In the
            // other order the black would cover the colour.
            port.fill(GkRectangle{0, 0, w, h}, GkBrush{GkRgb(0, 0, 0), false});
            port.fill(GkRectangle{1, 1, w - 1, h - 1}, GkBrush{colour, false});
            port.close();
        }
        QWclipboard clipboard;
        clipboard.putBitmap(picture);
        ASSERT_TRUE(clipboard.fetch(QWclipboard::kPicture, kPieceGraphic));
        QWqElement* e = q.getElement(element);
        ASSERT_NE(e, nullptr);
        // The item goes in behind the element's last one, so several calls leave the pictures in
        // the order they were added, after the text. The picture numbers 01, 02 in the file names
        // follow from this.
        QWqItem* item = q.insertNewItem(element, e->itemCount(), kPieceGraphic);
        ASSERT_NE(item, nullptr);
        item->setPicture(nullptr, QWqItem::PictureKind::Picture, clipboard);
        clipboard.clear();
        q.setModified(true);
    }

    // Stores the question, then gives its stem pictures of these sizes.
    void storeWithPictures(const QuestionSpec& s, const std::vector<std::pair<int, int>>& pictures) {
        // The question is stored as plain text first, then loaded again, laid out, given its
        // pictures and stored a second time.
        store(s);
        if (pictures.empty()) return;
        QWquestion q(&app.bank());
        ASSERT_TRUE(q.loadQuestion(s.number));
        q.layoutQuestion(1, 0, nullptr);
        // Element 0 is the stem. For sizes {30, 20} and {10, 12} the stem ends with two pictures,
        // in that order.
        for (auto [w, h] : pictures) addPicture(q, 0, w, h, GkRgb(200, 30, 30));
        ASSERT_EQ(q.validate(static_cast<int8_t>(s.scramble)), 0);
        // The second store hands over the same key word, difficulty, figure and scramble as the
        // specification, so that adding pictures does not change what store() gave the question.
        ASSERT_TRUE(q.storeQuestion(static_cast<int8_t>(s.keyWord), static_cast<int8_t>(s.difficulty),
                                    static_cast<int8_t>(s.figure), static_cast<int8_t>(s.scramble)));
    }

    // A figure with a line of text and pictures of these sizes.
    void storePictureFigure(int number, const std::string& text, const std::vector<std::pair<int, int>>& pictures) {
        // This goes the way of storeWithPictures, but with the figure's own load, layout and store
        // calls, and with no validate step. The pictures go into element 0, after the line of
        // text.
        storeFigure(number, text);
        QWquestion f(&app.bank());
        ASSERT_TRUE(f.loadFigure(number));
        f.layoutFigureOrHeader(nullptr);
        for (auto [w, h] : pictures) addPicture(f, 0, w, h, GkRgb(30, 30, 200));
        ASSERT_TRUE(f.storeFigure());
    }

    // Runs the export into dir/out; its result.
    bool run() {
        // This has to succeed for a folder that is already there: some tests call run() twice, and
        // others make "out" themselves beforehand to put something in the export's way.
        EXPECT_TRUE(qwsys::directoryCreate(dir.file("out")));
        // A new exporter for each run starts its counters afresh and takes a copy of the settings
        // as they stand now, so a test can change settings between two runs.
        QWwebCTexporter exporter(app);
        exporter.settings = settings;
        exporter.onFile = [this](const std::string& name) { files.push_back(name); };
        exporter.onImage = [this](const std::string& name, int32_t w, int32_t h, QWwebCTexporter::ImageOutcome o) {
            images.push_back({name, w, h, o});
        };
        // Only the question's number is kept, so a test that skips questions in several chapters
        // could not tell them apart by this list.
        exporter.onSkipped = [this](int, int number) { skipped.push_back(number); };
        const bool ok = exporter.exportTo(dir.file("out"));
        // The order is questions, question files, GIFs, pictures without a GIF. The tests compare
        // the whole vector: {1, 1, 3, 0} is one question in one file with three GIFs. It is filled
        // after a failed export too, so that tests can see what was counted before the end.
        counts = {exporter.questionsWritten(), exporter.filesWritten(), exporter.gifsWritten(),
                  exporter.picturesWithoutGif()};
        return ok;
    }
    std::string folder() const { return dir.file("out") + "/" + settings.folderName; }
    std::vector<std::string> lines(const std::string& file = "WCTqwQs.txt") const {
        return crlfLines(qwtest::readFile(folder() + "/" + file));
    }

    // One call of onImage. A picture used by two questions is reported twice, with different
    // outcomes, so this counts references and not files.
    struct Image {
        std::string name;
        int32_t width, height;
        QWwebCTexporter::ImageOutcome outcome;
    };
    QWwebCTsettings settings;
    std::vector<std::string> files;
    std::vector<Image> images;
    std::vector<int> skipped;
    std::vector<int> counts;
};

// The lines with every HTML line (any line holding a tag) as "<html>".
std::vector<std::string> shape(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    // "<HR>" stays as it is because it parts a figure from its question. The result has as many
    // entries as the input, so an index into the shape is also an index into the real lines.
    for (const std::string& l : lines) out.push_back(l.find('<') != std::string::npos && l != "<HR>" ? "<html>" : l);
    return out;
}

// The whole line has to match, and the first match counts; -1 means there is none.
int indexOf(const std::vector<std::string>& lines, const std::string& line) {
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

TEST_F(WebCTTest, AnEssayAsTheExampleGivesIt) {
    // Chapter 3 and question 7 are chosen to show the padding: the title has them with three
    // digits, "C 003, Q 007", while the category line has the bare "3".
    addChapter(3);
    store({.number = 7, .type = kTypeEssay, .stem = "Describe osmosis", .answer = "Water moves"});
    newTest();
    select(7);
    settings.titleText = "Unit test";
    settings.addNumbers = true;
    ASSERT_TRUE(run());
    const auto l = lines();
    ASSERT_EQ(shape(l), (std::vector<std::string>{":TYPE:P", ":TITLE:Unit test (C 003, Q 007)", ":QUESTION:H:60:6",
                                                  "<html>", ":ANSWER:H", "<html>", ":CAT:3"}));
    EXPECT_NE(l[3].find("Describe osmosis"), std::string::npos);
    EXPECT_NE(l[5].find("Water moves"), std::string::npos);
    EXPECT_EQ(files, std::vector<std::string>{"WCTqwQs.txt"});
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 0, 0}));
    const std::string bytes = qwtest::readFile(folder() + "/WCTqwQs.txt");
    // The last line ends in CR LF as well, not only those between two lines. The file holds seven
    // lines by now, so the subtraction cannot go below zero.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), std::count(bytes.begin(), bytes.end(), '\r'))
        << "every line ends in CR LF";
}

// One question, the feedback setting, and the lines expected for it.
struct TypeCase {
    const char* name;
    QuestionSpec spec;
    bool feedback;
    // From the type line on, HTML lines as "<html>"; none for a question
    // WebCT cannot take as it stands (left out, and named in a message).
    std::vector<std::string> shape;
};

// GoogleTest finds this by its name and argument type and uses it to print a parameter. Without it
// a failure would show the raw bytes of the struct.
void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.name;
}

class WebCTTypeTest : public WebCTTest, public ::testing::WithParamInterface<TypeCase> {};

// Each case is a bank of one chapter and one question, so the question file holds that question's
// lines and nothing else.
TEST_P(WebCTTypeTest, WritesItsLines) {
    const TypeCase& c = GetParam();
    addChapter(1);
    store(c.spec);
    newTest();
    select(c.spec.number);
    settings.feedback = c.feedback;
    // What building the bank and the test may have reported is dropped, so that the ids compared
    // below come from the export alone.
    messages.clear();
    ASSERT_TRUE(run());
    // What is written passes the export's own check of WebCT's form.
    EXPECT_EQ(QWwebCTformatProblems(qwtest::readFile(folder() + "/WCTqwQs.txt")), std::vector<std::string>{});
    const std::vector<int> finished = {1356};
    // A question left out is no failure: the export still returns true and writes its question
    // file, only with no lines in it. Two messages come, first the one naming the question and
    // then the finishing one with a count of 0.
    if (c.shape.empty()) {
        EXPECT_TRUE(lines().empty());
        EXPECT_EQ(counts[0], 0);
        ASSERT_EQ(messages.ids(), (std::vector<int>{kMsgWebCTLeftOut, kMsgWebCTFinished}));
        // The type's name is looked up at the first type name's id plus the type value, which
        // works only while those strings stand in the table in the order of the type constants.
        const std::string typeName = QWgetString(kStrFirstTypeName + c.spec.type).data();
        EXPECT_NE(messages.messages()[0].text.find(typeName + " question " + std::to_string(c.spec.number) +
                                                   " of chapter 1"),
                  std::string::npos)
            << messages.messages()[0].text;
        EXPECT_NE(messages.messages()[1].text.find(": 0 questions were written"), std::string::npos);
        return;
    }
    EXPECT_EQ(messages.ids(), finished);
    EXPECT_NE(messages.messages()[0].text.find(": 1 questions were written"), std::string::npos)
        << messages.messages()[0].text;
    auto l = shape(lines());
    ASSERT_GE(l.size(), 2u);
    // The type cases leave the title out of their shapes, because titles have tests of their own.
    // The size check above keeps the erase inside the vector.
    l.erase(l.begin() + 1);  // the title line
    EXPECT_EQ(l, c.shape);
}

// In the choice types the right answer carries 100 and the others 0: answer "F" gives :ANSWER1:0
// and :ANSWER2:100, and answer "C" of four gives 0, 0, 100, 0. The long short answer loses its
// outer spaces, has its CR turned into a space and its colon escaped, so "  3:4\rof" starts as
// "3\:4 of". An empty shape marks what is left out: a blank short answer and both matching types.
// An explanation shows up only with the feedback setting on.
const TypeCase kTypeCases[] = {
    {"TrueOrFalseAnswerTwo",
     {.number = 2, .type = kTypeTrueFalse, .stem = "The sun is cold", .answer = "F"},
     false,
     {":TYPE:MC:1:0:C", ":QUESTION:H", "<html>", ":ANSWER1:0:H", "True", ":ANSWER2:100:H", "False", ":CAT:1"}},
    {"ShortAnswer",
     {.number = 3, .type = kTypeShortAnswer, .stem = "Name a gas", .answer = "Neon"},
     false,
     {":TYPE:S", ":QUESTION:H", "<html>", ":ANSWERS:1", ":CASE:0", ":ANSWER1:Neon:100:0:20:0", ":CAT:1"}},
    {"FillInBlank",
     {.number = 4, .type = kTypeFillInBlank, .stem = "Water is ____", .answer = "wet"},
     false,
     {":TYPE:S", ":QUESTION:H", "<html>", ":ANSWERS:1", ":CASE:0", ":ANSWER1:wet:100:0:20:0", ":CAT:1"}},
    {"Identification",
     {.number = 5, .type = kTypeIdentification, .stem = "Identify it", .answer = "A cell"},
     false,
     {":TYPE:S", ":QUESTION:H", "<html>", ":ANSWERS:1", ":CASE:0", ":ANSWER1:A cell:100:0:20:0", ":CAT:1"}},
    {"ShortAnswerOnOneLineWithItsColonsEscapedAndFeedback",
     {.number = 3,
      .type = kTypeShortAnswer,
      .stem = "The ratio",
      .answer = "  3:4\rof the whole, and a long tail of words after it  ",
      .explanation = "Count them"},
     true,
     {":TYPE:S", ":QUESTION:H", "<html>", ":ANSWERS:1", ":CASE:0",
      ":ANSWER1:3\\:4 of the whole, and a long tail of words after it:100:0:52:0", ":FEEDBACK:H", "<html>",
      ":CAT:1"}},
    {"ShortAnswerWithNothingToGradeBy",
     {.number = 3, .type = kTypeShortAnswer, .stem = "Name a gas", .answer = " "},
     false,
     {}},
    {"MatchingItemHasNoPairs",
     {.number = 7, .type = kTypeMatching, .stem = "1. Dog  2. Cat    a. purrs  b. barks", .answer = "1b 2a"},
     false,
     {}},
    {"MultipleChoiceAnswerThree",
     {.number = 6, .type = kTypeMultipleChoice, .stem = "Pick one", .choices = {"a1", "a2", "a3", "a4"}, .answer = "C"},
     false,
     {":TYPE:MC:1:0:C", ":QUESTION:H", "<html>", ":LAYOUT:vertical", ":ANSWER1:0:H", "<html>", ":ANSWER2:0:H", "<html>",
      ":ANSWER3:100:H", "<html>", ":ANSWER4:0:H", "<html>", ":CAT:1"}},
    {"MultipleChoiceInColumns",
     {.number = 6,
      .type = kTypeMultipleChoice,
      .stem = "Pick one",
      .choices = {"a1", "a2"},
      .answer = "A",
      .columns = 2},
     false,
     {":TYPE:MC:1:0:C", ":QUESTION:H", "<html>", ":LAYOUT:horizontal", ":ANSWER1:100:H", "<html>", ":ANSWER2:0:H",
      "<html>", ":CAT:1"}},
    {"MatchingQuestionLeftAndRight",
     {.number = 8,
      .type = kTypeMatchingQuestion,
      .stem = "Match them",
      .choices = {"l1", "l2"},
      .rights = {"r1", "r2"},
      .answer = "1"},
     false,
     {}},
    {"EssayWithFeedback",
     {.number = 9, .type = kTypeEssay, .stem = "Discuss", .answer = "Much", .explanation = "Because"},
     true,
     {":TYPE:P", ":QUESTION:H:60:6", "<html>", ":ANSWER:H", "<html>", ":FEEDBACK:H", "<html>", ":CAT:1"}},
    {"EssayWithoutFeedback",
     {.number = 9, .type = kTypeEssay, .stem = "Discuss", .answer = "Much", .explanation = "Because"},
     false,
     {":TYPE:P", ":QUESTION:H:60:6", "<html>", ":ANSWER:H", "<html>", ":CAT:1"}},
    {"TrueOrFalseWithFeedback",
     {.number = 2, .type = kTypeTrueFalse, .stem = "Ice is cold", .answer = "T", .explanation = "It is"},
     true,
     {":TYPE:MC:1:0:C", ":QUESTION:H", "<html>", ":ANSWER1:100:H", "True", ":ANSWER2:0:H", "False", ":FEEDBACK:H",
      "<html>", ":CAT:1"}},
};

// The case's name becomes part of the test's name, so a new case needs a unique one made of
// letters and digits without spaces.
INSTANTIATE_TEST_SUITE_P(Types, WebCTTypeTest, ::testing::ValuesIn(kTypeCases),
                         [](const ::testing::TestParamInfo<TypeCase>& i) { return std::string(i.param.name); });

// ---- titles and categories ----

struct TitleCase {
    // The row's settings, the chapter and key word it is tried with, and the full title line
    // expected.
    const char* name;
    bool keyWordAsTitle, addNumbers;
    const char* titleText;
    bool pointedChapter;  // the chapter's short title is 4.a
    // Counted from 1 in the bank's key word list: 1 is "cells" and 2 is "atoms". 0 means the
    // question has none.
    int keyWord;
    const char* line;
};

// A key word wins over both the text and the numbers: the first row has all three and gives just
// "cells". With no key word, or with number 9 in a list of two, the line falls back to the text. A
// plain chapter is padded (4 gives "004") while a short title stands as it is ("4.a"), and the
// numbers go in brackets only when there is a text before them.
const TitleCase kTitleCases[] = {
    {"KeyWord", true, true, "T", false, 1, ":TITLE:cells"},
    {"KeyWordMissingFallsThrough", true, false, "T", false, 0, ":TITLE:T"},
    {"PointedChapterNoText", false, true, "", true, 0, ":TITLE:C 4.a, Q 012"},
    {"PointedChapterWithText", false, true, "Quiz", true, 0, ":TITLE:Quiz (C 4.a, Q 012)"},
    {"NumberNoText", false, true, "", false, 0, ":TITLE:C 004, Q 012"},
    {"NumberWithText", false, true, "Quiz", false, 0, ":TITLE:Quiz (C 004, Q 012)"},
    {"TextOnly", false, false, "Quiz", false, 0, ":TITLE:Quiz"},
    {"AKeyWordPastTheListIsNone", true, false, "Quiz", false, 9, ":TITLE:Quiz"},
};

// titleLine() is called directly, with no test and no export. It takes the chapter from the bank's
// current one, which is why each row reads its chapter first.
TEST_F(WebCTTest, TheSixTitleRows) {
    EXPECT_TRUE(app.bank().storeKeyWords({"cells", "atoms"}).ok());
    addChapter(4);
    const int pointed = addChapter(4, "a");
    for (const TitleCase& c : kTitleCases) {
        SCOPED_TRACE(c.name);
        // Position 0 is the plain chapter 4, the first one added.
        app.bank().readChapter(c.pointedChapter ? pointed : 0);
        // A new exporter for each row keeps one row's settings out of the next.
        QWwebCTexporter exporter(app);
        exporter.settings.keyWordAsTitle = c.keyWordAsTitle;
        exporter.settings.addNumbers = c.addNumbers;
        exporter.settings.titleText = c.titleText;
        EXPECT_EQ(exporter.titleLine(12, c.keyWord), c.line);
    }
}

// The row's settings, the chapter and key word it is tried with, and the category line expected.
struct CategoryCase {
    const char* name;
    // The source numbers, as the rows show them: 0 the chapter's number or short title, 1 the
    // bank's author and the chapter, 2 the chapter's title and number, 3 the title or else the
    // number, 4 the bank's title, author and chapter, 5 the typed text.
    int source;
    bool keyWordAsCategory;
    int keyWord;
    // If pointed is set, chapter 4.a is read and titled does not matter. Otherwise titled picks
    // between chapter 4 and the chapter without a title.
    bool pointed, titled;
    const char* line;
};

// Here the chapter's number is not padded, unlike in a title: ":CAT:4" and not "004". Sources 2
// and 3 both shrink to the number when the chapter has no title. A key word replaces even a typed
// text, so key word 2 gives "atoms" with source 5, and key word 0 falls back to the source.
const CategoryCase kCategoryCases[] = {
    {"ChapterNumber", 0, false, 0, false, true, ":CAT:4"},
    {"PointedShortTitle", 0, false, 0, true, true, ":CAT:4.a"},
    {"AuthorAndChapter", 1, false, 0, false, true, ":CAT:Ann Lee 4"},
    {"TitleAndChapter", 2, false, 0, false, true, ":CAT:Chapter 4/4"},
    {"UntitledChapter", 2, false, 0, false, false, ":CAT:4"},
    {"TitleOrNumber", 3, false, 0, false, true, ":CAT:Chapter 4"},
    {"TitleOrNumberUntitled", 3, false, 0, false, false, ":CAT:4"},
    {"BankAuthorAndChapter", 4, false, 0, true, true, ":CAT:Biology (Ann Lee) - Ch 4.a"},
    {"TypedText", 5, false, 0, false, true, ":CAT:Week 3"},
    {"KeyWordFirst", 5, true, 2, false, true, ":CAT:atoms"},
    {"NoKeyWordFallsThrough", 0, true, 0, false, true, ":CAT:4"},
};

TEST_F(WebCTTest, EveryCategorySource) {
    EXPECT_TRUE(app.bank().storeKeyWords({"cells", "atoms"}).ok());
    QWeditHeader(app.bank(), [&](QWbankHeader& h) { h.bankTitle.set("Biology"); });
    QWeditHeader(app.bank(), [&](QWbankHeader& h) { h.bankAuthor.set("Ann Lee"); });
    addChapter(4);
    const int pointed = addChapter(4, "a");
    // This one goes straight to the bank with an empty title, as the fixture's addChapter() gives
    // its chapters titles such as "Chapter 4".
    const int untitled = app.bank().addChapter(5, "", "");
    ASSERT_GE(untitled, 0);
    for (const CategoryCase& c : kCategoryCases) {
        SCOPED_TRACE(c.name);
        app.bank().readChapter(c.pointed ? pointed : c.titled ? 0 : untitled);
        QWwebCTexporter exporter(app);
        exporter.settings.categorySource = static_cast<uint8_t>(c.source);
        exporter.settings.keyWordAsCategory = c.keyWordAsCategory;
        // The text is set for each row, so a source that ought not to use it would show "Week 3"
        // in its line.
        exporter.settings.categoryText = "Week 3";
        // The table is written for chapter 4. For the untitled rows the 4 at the end of the line
        // becomes 5, so ":CAT:4" is compared as ":CAT:5".
        std::string expected = c.line;
        // The untitled chapter is chapter 5.
        if (!c.titled) expected = std::regex_replace(expected, std::regex("4$"), "5");
        EXPECT_EQ(exporter.categoryLine(c.keyWord), expected);
    }
}

TEST_F(WebCTTest, TheTitleFromTheBanksNameOrAuthor) {
    QWeditHeader(app.bank(), [&](QWbankHeader& h) { h.bankTitle.set("Biology"); });
    QWeditHeader(app.bank(), [&](QWbankHeader& h) { h.bankAuthor.set("Ann Lee"); });
    addChapter(1);
    store({.number = 1, .type = kTypeEssay, .stem = "Q", .answer = "A"});
    newTest();
    select(1);
    settings.titleSource = 1;
    ASSERT_TRUE(run());
    EXPECT_EQ(lines()[1], ":TITLE:Biology");
    settings.titleSource = 2;
    ASSERT_TRUE(run());
    EXPECT_EQ(lines()[1], ":TITLE:Ann Lee");
}

// ---- pictures ----

TEST_F(WebCTTest, AFigureComesFirstWithItsOwnPictureNames) {
    addChapter(1);
    // Figure 2 is lettered b, so its pictures in chapter 1 are F001b01.gif and F001b02.gif. The
    // picture of question 7 is 00100701.gif: chapter 001, question 007, picture 01.
    storePictureFigure(2, "Figure words", {{40, 30}, {20, 10}});
    storeWithPictures({.number = 7, .type = kTypeEssay, .stem = "See the figure", .answer = "A", .figure = 2},
                      {{30, 20}});
    newTest();
    select(7);
    ASSERT_TRUE(run());
    const auto l = lines();
    const int hr = indexOf(l, "<HR>");
    ASSERT_GT(hr, 0);
    // Gives the first line that contains the text anywhere, where indexOf() wants the whole line;
    // -1 if there is none.
    auto at = [&](const std::string& needle) {
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i].find(needle) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    const int f1 = at("F001b01.gif"), f2 = at("F001b02.gif"), q1 = at("00100701.gif");
    ASSERT_NE(f1, -1);
    ASSERT_NE(f2, -1);
    ASSERT_NE(q1, -1);
    EXPECT_LT(f1, hr);
    EXPECT_LT(f2, hr);
    EXPECT_GT(q1, hr) << "the question's pictures count from 01 again";
    // Only the start of the line is compared. This picture is followed by another item and so has
    // a <br> after it, while the next check takes the whole line to show that the last picture has
    // none.
    EXPECT_EQ(l[static_cast<size_t>(f1)].rfind("<br><img src=\"/_COURSEID_/course/F001b01.gif\" width=\"40\" "
                                               "height=\"30\" border=0><br>",
                                               0),
              0u)
        << l[static_cast<size_t>(f1)];
    EXPECT_EQ(l[static_cast<size_t>(f2)],
              "<br><img src=\"/_COURSEID_/course/F001b02.gif\" width=\"20\" height=\"10\" border=0>")
        << "the element's last item has no <br> after it";
    ASSERT_EQ(images.size(), 3u);
    for (const Image& i : images) {
        EXPECT_EQ(i.outcome, QWwebCTexporter::ImageOutcome::Written) << i.name;
        // The GIF's real size is read back by ImageMagick, to prove that the width and height
        // reported, which the img tags show too, are those of the file.
        auto id = qwtest::runProcess({"/usr/bin/identify", "-format", "%w %h", folder() + "/" + i.name});
        EXPECT_EQ(id.out, std::to_string(i.width) + " " + std::to_string(i.height)) << i.name;
    }
    // Two pictures of the figure and one of the question make three GIFs.
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 3, 0}));
}

TEST_F(WebCTTest, ASharedFigureIsWrittenOnceAndASecondRunWritesEverythingAgain) {
    addChapter(1);
    storePictureFigure(1, "Shared", {{40, 30}});
    store({.number = 1, .type = kTypeEssay, .stem = "One", .answer = "A", .figure = 1});
    store({.number = 2, .type = kTypeEssay, .stem = "Two", .answer = "A", .figure = 1});
    newTest();
    select(1);
    select(2);
    ASSERT_TRUE(run());
    // onImage is called once for each question that shows the figure. The name comes from the
    // figure and not from the question, so the second call finds the file this run has already
    // written and reports Kept.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].outcome, QWwebCTexporter::ImageOutcome::Written);
    EXPECT_EQ(images[1].outcome, QWwebCTexporter::ImageOutcome::Kept);
    const std::string gif = folder() + "/F001a01.gif";
    const std::string first = qwtest::readFile(gif);
    ASSERT_FALSE(first.empty());

    // An earlier export's file under that name (another picture by now)
    // and a question file of more lines are both replaced.
    qwtest::writeFile(gif, "GIF89a stale");
    // 50000 bytes are far more than the new file needs, so if the old content were overwritten in
    // place its tail would show up after the last line.
    qwtest::writeFile(folder() + "/WCTqwQs.txt", std::string(50000, 'x'));
    // run() adds to this list, so without the clear images[0] would still be the first run's
    // entry. Written, not Kept, shows that a file left by an earlier export is not taken for this
    // run's own.
    images.clear();
    ASSERT_TRUE(run());
    EXPECT_EQ(qwtest::readFile(gif), first);
    EXPECT_EQ(images[0].outcome, QWwebCTexporter::ImageOutcome::Written);
    const auto l = lines();
    EXPECT_EQ(l.front(), ":TYPE:P");
    EXPECT_EQ(l.back(), ":CAT:1");
}

// ---- files per chapter ----

TEST_F(WebCTTest, OneFilePerChapterHoldsItsQuestionsInOrder) {
    // Questions are stored and selected out of order on purpose: 5 before 1 in chapter 2, and
    // chapter 5 before chapters 2 and 3.b. The files and the titles in them are still expected in
    // ascending order.
    addChapter(2);
    store({.number = 5, .type = kTypeEssay, .stem = "two five", .answer = "A"});
    store({.number = 1, .type = kTypeEssay, .stem = "two one", .answer = "A"});
    addChapter(3, "b");
    store({.number = 1, .type = kTypeEssay, .stem = "three b", .answer = "A"});
    addChapter(5);
    store({.number = 9, .type = kTypeEssay, .stem = "five nine", .answer = "A"});
    newTest();
    select(9);
    // select() works on the bank's current chapter, so each chapter is read before its questions
    // are selected: position 0 is chapter 2 and position 1 is 3.b.
    app.bank().readChapter(0);
    select(5);
    select(1);
    app.bank().readChapter(1);
    select(1);
    settings.filePerChapter = true;
    settings.addNumbers = true;
    ASSERT_TRUE(run());
    // A plain chapter's file is "C" and three digits; a chapter with a short title gives its file
    // that title, unpadded and without the C.
    EXPECT_EQ(files, (std::vector<std::string>{"C002.txt", "3.b.txt", "C005.txt"}));
    EXPECT_FALSE(qwsys::fileExists(folder() + "/WCTqwQs.txt"));
    auto titles = [&](const std::string& file) {
        std::vector<std::string> out;
        for (const std::string& l : lines(file))
            if (l.rfind(":TITLE:", 0) == 0) out.push_back(l);
        return out;
    };
    EXPECT_EQ(titles("C002.txt"), (std::vector<std::string>{":TITLE:C 002, Q 001", ":TITLE:C 002, Q 005"}));
    EXPECT_EQ(titles("3.b.txt"), std::vector<std::string>{":TITLE:C 3.b, Q 001"});
    EXPECT_EQ(titles("C005.txt"), std::vector<std::string>{":TITLE:C 005, Q 009"});
}

TEST_F(WebCTTest, AShortTitleBecomesAFileNameWithoutSeparators) {
    // The slash in the short title would make the name point into a subfolder. The export has to
    // replace it and put the file directly into its folder.
    addChapter(6, "x/y");
    store({.number = 1, .type = kTypeEssay, .stem = "odd", .answer = "A"});
    newTest();
    select(1);
    settings.filePerChapter = true;
    ASSERT_TRUE(run());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].find('/'), std::string::npos) << files[0];
    EXPECT_TRUE(qwsys::fileExists(folder() + "/" + files[0]));
}

// ---- failures ----

TEST_F(WebCTTest, AFolderNameTakenByAFileIsTold) {
    addChapter(1);
    store({.number = 1, .type = kTypeEssay, .stem = "Q", .answer = "A"});
    newTest();
    select(1);
    ASSERT_TRUE(qwsys::directoryCreate(dir.file("out")));
    // A plain file stands where the export would make its folder. "out" itself is a real folder,
    // so run() gets past its own check.
    qwtest::writeFile(folder(), "a file");
    EXPECT_FALSE(run());
    ASSERT_EQ(messages.ids(), std::vector<int>{kMsgFolderNameIsAFile});
    EXPECT_EQ(messages.messages()[0].text,
              "The name 'course' belongs to an existing file.\nPlease choose another folder name.");
    EXPECT_EQ(qwtest::readFile(folder()), "a file");
}

// A place that does not exist is told as such, not as a file in the way.
TEST_F(WebCTTest, APlaceThatDoesNotExistIsTold) {
    addChapter(1);
    store({.number = 1, .type = kTypeEssay, .stem = "Q", .answer = "A"});
    newTest();
    select(1);
    // run() is not used here because it would create the place whose absence is tested.
    QWwebCTexporter exporter(app);
    exporter.settings = settings;
    EXPECT_FALSE(exporter.exportTo(dir.file("gone")));
    EXPECT_TRUE(exporter.failed());
    ASSERT_EQ(messages.ids(), std::vector<int>{kMsgWebCTNoLocation});
    EXPECT_EQ(messages.messages()[0].text,
              "The folder \"" + dir.file("gone") + "\" does not exist.\nPlease choose another place for the WebCT files.");
    // The export must not make the missing place itself.
    EXPECT_FALSE(qwsys::fileExists(dir.file("gone")));
}

// The files in the folder, but the export's list.
std::vector<std::string> folderFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != ".WCTqwFiles") names.push_back(entry.path().filename().string());
    // A directory iterator gives the entries in no fixed order, so they are sorted to be
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(WebCTTest, AQuestionFileThatCannotBeCreatedEndsTheExport) {
    addChapter(1);
    store({.number = 1, .type = kTypeEssay, .stem = "Q", .answer = "A"});
    newTest();
    select(1);
    ASSERT_TRUE(qwsys::directoryCreate(dir.file("out")));
    ASSERT_TRUE(qwsys::directoryCreate(folder()));
    // A folder under the question file's name cannot be replaced by a file, which makes the export
    // fail at that point without fault injection.
    ASSERT_TRUE(qwsys::directoryCreate(folder() + "/WCTqwQs.txt"));
    EXPECT_FALSE(run());
    ASSERT_EQ(messages.ids(), std::vector<int>{kMsgWebCTNotWritten});
    // Only the start is compared, since the system's reason follows the colon.
    EXPECT_EQ(messages.messages()[0].text.rfind("Test to WebCT could not write the file \"" + folder() +
                                                "/WCTqwQs.txt\": ",
                                                0),
              0u)
        << messages.messages()[0].text;
    // The one entry left is the folder the test made itself.
    EXPECT_EQ(folderFiles(folder()), std::vector<std::string>{"WCTqwQs.txt"}) << "nothing of it was kept";
}

TEST_F(WebCTTest, AFailedGifEndsTheExportAndLeavesNoFile) {
    addChapter(1);
    storeWithPictures({.number = 1, .type = kTypeEssay, .stem = "Q", .answer = "A"}, {{30, 20}});
    store({.number = 2, .type = kTypeEssay, .stem = "later", .answer = "A"});
    newTest();
    select(1);
    select(2);
    // The question file's lines go out at its close; the GIF's write is the first.
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
    EXPECT_FALSE(run());
    // The fault is lifted before anything else is checked, so that it cannot hit a later file
    // operation.
    qwsys::fileFaults::reset();
    ASSERT_EQ(messages.ids(), std::vector<int>{kMsgWebCTNotWritten});
    EXPECT_EQ(messages.messages()[0].text.rfind("Test to WebCT could not write the file \"" + folder() +
                                                "/00100101.gif\": There is not enough space on the disk.\n",
                                                0),
              0u)
        << messages.messages()[0].text;
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].outcome, QWwebCTexporter::ImageOutcome::Failed);
    EXPECT_EQ(folderFiles(folder()), std::vector<std::string>{}) << "nothing of it was kept";
    // The second question has no picture and could have been written, but the export stops at the
    // first failure, and the first question is not counted either.
    EXPECT_EQ(counts[0], 0) << "the export ended";
}

TEST_F(WebCTTest, WhatCannotBeReadWritesNoLines) {
    addChapter(1);
    storeFigure(1, "Figure words that run on for a while");
    store({.number = 1, .type = kTypeEssay, .stem = "first", .answer = "A"});
    store({.number = 2, .type = kTypeEssay, .stem = "broken words that run on for a while", .answer = "A"});
    store({.number = 3, .type = kTypeEssay, .stem = "third", .answer = "A", .figure = 1});
    newTest();
    select(1);
    select(2);
    select(3);
    // With false the number is a question's, with true a figure's. Question 2 loses its own body,
    // while question 3 stays readable and loses only the figure it refers to.
    printtest::damageBody(app.bank(), 2, false);
    printtest::damageBody(app.bank(), 1, true);
    messages.clear();
    // The result is false although the export ran to its end and kept its file: questions 1 and 3
    // are in it, the latter without its figure.
    EXPECT_FALSE(run()) << "a question was left out";
    EXPECT_EQ(messages.ids(), (std::vector<int>{190, 190, kMsgQuestionsMissing, kMsgWebCTFinished}))
        << "told by the bank, the question and the figure left out named, then the end";
    EXPECT_EQ(messages.messages()[2].params[0], "Chapter 1, question 2\nChapter 1, figure a)");
    // Only the question counts as skipped. The lost figure is named in the message but does not
    // keep question 3 out.
    EXPECT_EQ(skipped, std::vector<int>{2});
    EXPECT_EQ(counts[0], 2);
    const auto l = lines();
    EXPECT_EQ(std::count(l.begin(), l.end(), ":QUESTION:H:60:6"), 2);
    EXPECT_EQ(indexOf(l, "<HR>"), -1) << "a figure that cannot be read leaves no rule";
    for (const std::string& line : l) EXPECT_EQ(line.find("broken"), std::string::npos) << line;
}

TEST_F(WebCTTest, TheExportLeavesTheBanksChapterAlone) {
    addChapter(1);
    store({.number = 1, .type = kTypeEssay, .stem = "Q", .answer = "A"});
    store({.number = 2, .type = kTypeEssay, .stem = "Q", .answer = "A"});
    addChapter(2);
    store({.number = 1, .type = kTypeEssay, .stem = "Q", .answer = "A"});
    newTest();
    select(1);
    app.bank().readChapter(0);
    select(2);
    // A copy, taken before the export reads both chapters, to compare with the bank's list
    // afterwards.
    const std::vector<QWquestionEntry> questions = app.bank().currentQuestions();
    // Setting up the bank may have recorded changes of its own; only those made by the export
    // matter here.
    app.chapterChanges.clear();
    ASSERT_TRUE(run());
    EXPECT_EQ(counts[0], 2) << "both chapters were read";
    EXPECT_EQ(app.bank().currentChapterPosition(), 0);
    EXPECT_EQ(app.bank().currentQuestions(), questions);
    // Positions count from 0, so question 2 of two stands at 1.
    EXPECT_EQ(app.bank().questionPosition(2), 1);
    EXPECT_TRUE(app.chapterChanges.empty()) << "no window is asked to follow";
}

// ---- the dialog ----

class WebCTDialogTest : public WebCTTest {
protected:
    void SetUp() override {
        WebCTTest::SetUp();
        // The resource path is shared by the whole program, so the old one is kept here and put
        // back in TearDown for the tests that follow.
        previousResources_ = QWresourceFilePath();
        QWsetResourceFilePath(std::string(QW_BINARY_DIR) + "/app/QW630.vrf");
    }
    void TearDown() override {
        QWsetResourceFilePath(previousResources_);
        WebCTTest::TearDown();
    }
    // Runs the dialog with the actions; its outcome.
    int runDialog(const std::function<void(GkWindow&)>& act, QWwebCTsettings& s) {
        // The hook plays the user: it is called with the window once the dialog is modal, lets
        // pending events through and runs the test's actions. If the dialog is still open after
        // them, Cancel is clicked, as otherwise run() would not return.
        auto previous = GkNotifier::notifier().setModalHook([&](GkWindow* w) {
            GkNotifier::notifier().dispatchPending();
            act(*w);
            if (GkNotifier::notifier().inModal(w)) gk::click(*control(*w, "ButtonCancel"));
        });
        // -1 stays if the dialog could not be loaded; 1 is OK and 0 is Cancel.
        int outcome = -1;
        {
            WebCTDlg dialog(nullptr, &s, &app.bank().header());
            EXPECT_TRUE(dialog.loaded());
            if (dialog.loaded()) outcome = dialog.run();
        }
        GkNotifier::notifier().setModalHook(std::move(previous));
        return outcome;
    }
    // Null if there is no such child or it is no control. The tests use the result unchecked, so a
    // name has to match one in the dialog's resource.
    static GkControl* control(GkWindow& w, const char* name) {
        GkWindow* c = w.findChildByName(name);
        return c != nullptr ? gkCast<GkControl>(c) : nullptr;
    }
    // Serves the radio buttons as well as the check boxes. A missing name reads as not checked.
    static bool checked(GkWindow& w, const char* name) {
        GkWindow* c = w.findChildByName(name);
        return c != nullptr && gkCast<GkCheckBox>(c) != nullptr && gkCast<GkCheckBox>(c)->checked();
    }
    static void type(GkWindow& w, const char* name, const std::string& text) {
        auto* line = gkCast<GkEditLine>(w.findChildByName(name));
        ASSERT_NE(line, nullptr) << name;
        // The field's own limit is raised so that a name of 50 characters goes in whole and meets
        // the dialog's length check, not the field's.
        gk::setTextLimit(*line, 100);
        gk::setText(*line, text);
    }

private:
    std::string previousResources_;
};

TEST_F(WebCTDialogTest, RadiosFollowClicksAndTypingAndOkStoresTheChoices) {
    QWeditHeader(app.bank(), [&](QWbankHeader& h) { h.bankTitle.set("Biology"); });
    QWwebCTsettings s;
    // Each check that goes wrong adds its name here, and the list is looked at once the dialog has
    // closed.
    std::vector<std::string> seen;
    const int outcome = runDialog(
        [&](GkWindow& w) {
            if (checked(w, "useQWkeywordQCB") || checked(w, "useQWkeywordCB")) seen.push_back("key word box checked");
            gk::click(*control(w, "qbNameRB"));
            if (checked(w, "qNameRB") || !checked(w, "qbNameRB")) seen.push_back("title radios");
            type(w, "qNameEL", "Typed");
            if (!checked(w, "qNameRB") || checked(w, "qbNameRB")) seen.push_back("typing a title");
            gk::click(*control(w, "chapTitleOrChapNumRB"));
            if (checked(w, "chapNumRB") || !checked(w, "chapTitleOrChapNumRB")) seen.push_back("category radios");
            type(w, "categoryEL", "Week");
            if (!checked(w, "categoryRB") || checked(w, "chapTitleOrChapNumRB")) seen.push_back("typing a category");
            // Typing has moved both choices to the text fields. They are set back to the bank's
            // name and the chapter's title, which is what the sources 1 and 3 below expect.
            gk::click(*control(w, "chapTitleOrChapNumRB"));
            gk::click(*control(w, "qbNameRB"));
            gk::click(*control(w, "useQWkeywordCB"));
            gk::click(*control(w, "useFilePerChapCB"));
            type(w, "folderNameEL", "unit");
            gk::click(*control(w, "okButton"));
        },
        s);
    EXPECT_TRUE(seen.empty()) << seen.front();
    EXPECT_EQ(outcome, 1);
    EXPECT_EQ(s.folderName, "unit");
    EXPECT_EQ(s.titleSource, 1);
    EXPECT_EQ(s.categorySource, 3);
    // Nobody touched this box or the feedback one, so both are on by default.
    EXPECT_TRUE(s.addNumbers);
    EXPECT_FALSE(s.keyWordAsTitle);
    EXPECT_TRUE(s.keyWordAsCategory);
    EXPECT_TRUE(s.feedback);
    EXPECT_TRUE(s.filePerChapter);
    EXPECT_TRUE(messages.ids().empty());
}

// Each case spoils one thing in a dialog otherwise left at its defaults, so the one message must
// come from that. The bank of this test has neither a title nor an author, which is why picking
// either of them is enough to be refused.
TEST_F(WebCTDialogTest, ChecksInOrderAndStaysOpen) {
    struct Case {
        const char* name;
        std::function<void(GkWindow&)> set;
        int message;
    } cases[] = {
        {"TooLong", [](GkWindow& w) { type(w, "folderNameEL", std::string(50, 'f')); }, 259},
        {"Empty", [](GkWindow& w) { type(w, "folderNameEL", ""); }, 1350},
        {"Parent", [](GkWindow& w) { type(w, "folderNameEL", "../x"); }, 1355},
        {"Quote", [](GkWindow& w) { type(w, "folderNameEL", "a\"b"); }, 1355},
        {"NoTitle", [](GkWindow& w) { gk::click(*control(w, "addChapQuestCB")); }, 1351},
        {"NoBankTitle", [](GkWindow& w) { gk::click(*control(w, "qbNameRB")); }, 1352},
        {"NoAuthor", [](GkWindow& w) { gk::click(*control(w, "authorNameRB")); }, 1353},
        {"NoCategory", [](GkWindow& w) { gk::click(*control(w, "categoryRB")); }, 1354},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        QWwebCTsettings s;
        bool stayed = false;
        const int outcome = runDialog(
            [&](GkWindow& w) {
                c.set(w);
                gk::click(*control(w, "okButton"));
                // This is read right after OK, before runDialog() clicks Cancel. The outcome of 0
                // below comes from that Cancel and would not by itself show that OK was refused.
                stayed = GkNotifier::notifier().inModal(&w);
            },
            s);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(outcome, 0);
        EXPECT_EQ(messages.ids(), std::vector<int>{c.message});
    }
}

TEST(WebCTFolderName, OnePlainPathComponent) {
    // Spaces and a dot inside a name are allowed; "." and ".." as the whole name are not, nor are
    // separators, wildcards, quotes or a tab.
    for (const char* good : {"course", "Unit 3", "a.b", "quizwright"}) EXPECT_TRUE(QWwebCTfolderNameUsable(good));
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "c:", "a*", "a?", "a\"b", "<a>", "a|b", "a\tb"})
        EXPECT_FALSE(QWwebCTfolderNameUsable(bad)) << bad;
}

// ---- the bodies as HTML ----

TEST_F(WebCTTest, EveryBodyParsesAndEveryImageMatchesItsGif) {
    addChapter(1);
    // Markup characters are put into the stems on purpose. If "<one>" went out unescaped, the
    // parser below would take it for a tag that is never closed and report it as open.
    storePictureFigure(1, "Figure text", {{24, 16}});
    storeWithPictures({.number = 1,
                       .type = kTypeMultipleChoice,
                       .stem = "Pick <one> & more",
                       .choices = {"x", "y", "z"},
                       .answer = "B",
                       .figure = 1},
                      {{30, 20}, {10, 12}});
    store({.number = 2, .type = kTypeEssay, .stem = "Say \"why\"", .answer = "Because", .explanation = "So"});
    store({.number = 3,
           .type = kTypeMatchingQuestion,
           .stem = "Match",
           .choices = {"a", "b"},
           .rights = {"1", "2"},
           .answer = "1"});
    store({.number = 4, .type = kTypeShortAnswer, .stem = "Name <two> gases", .answer = "Neon & Argon"});
    newTest();
    select(1);
    select(2);
    select(3);
    select(4);
    settings.feedback = true;
    ASSERT_TRUE(run());
    const std::string file = folder() + "/WCTqwQs.txt";
    const std::string script = dir.file("check.py");
    // The script joins the lines between two field lines (those starting with a colon) into one
    // body and parses each body by itself. Tags have to balance within a body, except that a <p>
    // may stay open.
    qwtest::writeFile(script, R"PY(
import sys, re
from html.parser import HTMLParser
VOID = {"br", "hr", "img"}
class Check(HTMLParser):
    def __init__(self):
        super().__init__()
        self.stack = []
        self.problems = []
        self.images = []
    def handle_starttag(self, tag, attrs):
        if tag == "img":
            self.images.append(dict(attrs))
        if tag not in VOID:
            self.stack.append(tag)
    def handle_endtag(self, tag):
        if tag in VOID:
            return
        while self.stack and self.stack[-1] == "p" and tag != "p":
            self.stack.pop()
        if not self.stack or self.stack[-1] != tag:
            self.problems.append("unbalanced </%s> over %s" % (tag, self.stack))
        else:
            self.stack.pop()
lines = open(sys.argv[1], "rb").read().decode("cp1252").split("\r\n")
body, bodies = [], []
for line in lines:
    if line.startswith(":") or line == "":
        if body:
            bodies.append("\n".join(body))
        body = []
    else:
        body.append(line)
for b in bodies:
    c = Check()
    c.feed(b)
    c.close()
    left = [t for t in c.stack if t != "p"]
    for p in c.problems:
        print("problem", p)
    if left:
        print("open", left)
    for i in c.images:
        print("img", i["src"], i["width"], i["height"])
print("bodies", len(bodies))
)PY");
    // Eight bodies are expected: the multiple choice question gives its stem and three choices,
    // the essay its question, answer and feedback, and the short answer its stem, so 4 + 3 + 1.
    // The figure and its rule belong to the body of the first stem.
    auto r = qwtest::runProcess({"/usr/bin/python3", script, file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(qwtest::linesStarting(r.out, "problem").empty()) << r.out;
    EXPECT_TRUE(qwtest::linesStarting(r.out, "open").empty()) << r.out;
    const auto imgs = qwtest::linesStarting(r.out, "img ");
    // One picture of the figure and two of the stem.
    ASSERT_EQ(imgs.size(), 3u) << r.out;
    for (const std::string& line : imgs) {
        std::smatch m;
        // The groups are the file name, the width and the height as the page gives them, which are
        // then held against the GIF itself.
        ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(img /_COURSEID_/course/(\S+) (\d+) (\d+))"))) << line;
        auto id = qwtest::runProcess({"/usr/bin/identify", "-format", "%w %h", folder() + "/" + m[1].str()});
        EXPECT_EQ(id.out, m[2].str() + " " + m[3].str()) << line;
    }
    // The Matching Question is left out (WebCT has no type for it); the
    // short answer's stem is a body, its answer a field of its own line.
    EXPECT_TRUE(qwtest::hasLine(r.out, "bodies 8")) << r.out;
    // The answer is a plain field and not HTML, so its "&" goes out as it is.
    EXPECT_NE(qwtest::readFile(file).find("\r\n:ANSWERS:1\r\n:CASE:0\r\n:ANSWER1:Neon & Argon:100:0:20:0\r\n"),
              std::string::npos);
}

}  // namespace
