// qwtool doc render and doc print: documents drawn into a PNG and printed to
// a PDF whose text reads back, every word once and in order.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "richtext/core/vlStoredWriter.h"
#include "tests/platform/reference/QWreferenceImage.h"
#include "tests/support/QWtestSupport.h"
#include "vlEngineFixture.h"

namespace {

// Splits on any white space, which includes tabs, paragraph ends and the form feeds between PDF
// pages, so line and page breaks cannot affect a comparison of words.
std::vector<std::string> wordList(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// Prose of n paragraphs of distinct words, joined by sep.
std::string proseOf(int paragraphs, int wordsEach, const char* sep = "\r") {
    std::string text;
    // The number runs on across paragraphs, so no word occurs twice and a lost, repeated or
    // swapped word shows up as a difference.
    int w = 0;
    for (int p = 0; p < paragraphs; ++p) {
        for (int i = 0; i < wordsEach; ++i) {
            // Every ninth gap is a tab, so tabs are laid out and printed as well as spaces.
            if (i) text += (i % 9 == 0) ? "\t" : " ";
            text += "word" + std::to_string(w++);
        }
        if (p + 1 < paragraphs) text += sep;
    }
    return text;
}

// Where two word lists first differ, with the words around it.
std::string firstDifference(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    // Both lists must be used up. If one is only the beginning of the other, the difference is
    // reported at the end of the shorter one.
    if (i == got.size() && i == want.size()) return "none";
    auto around = [&](const std::vector<std::string>& v) {
        std::string s;
        // The index is unsigned, so the start is tested before 3 is subtracted. The loop then
        // shows up to three words on either side of the difference.
        for (size_t k = i >= 3 ? i - 3 : 0; k < v.size() && k < i + 4; ++k) s += v[k] + " ";
        return s;
    };
    return "at word " + std::to_string(i) + ": got [" + around(got) + "] want [" + around(want) + "]";
}

// Documents are built in this process, saved to a temporary directory and handed to the tool as
// files, so each test covers reading the stored form as well as drawing it.
class DrawingTool : public EngineTest {
protected:
    // The text stored as a document in Times New Roman of the point size.
    std::string stored(const std::string& text, int points = 12) {
        vlDocRef doc = newDoc();
        insert(doc, text);
        setFace(doc, 0, int32_t(text.size()), "Times New Roman");
        if (points != 12) changeStyle(doc, 0, int32_t(text.size()), sizeChange(points));
        std::string bytes = storedForm(doc);
        dispose(doc);
        return bytes;
    }
    // The style change takes a plain function pointer, so the lambda cannot capture the size and
    // reads it from a static instead. A returned function therefore uses the size of the latest
    // call and should be applied at once. Sizes are stored with 16 fraction bits, and -1 in the
    // second record marks the field as one to change.
    static void (*sizeChange(int points))(vlStyleInfo*, vlStyleInfo*) {
        static int size;
        size = points;
        return [](vlStyleInfo* v, vlStyleInfo* m) {
            v->size = size << 16;
            m->size = -1;
        };
    }
    // Prints the file; the page count the tool reports and the PDF's text.
    std::pair<int, std::string> print(const std::string& file, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"doc", "print", file, dir.file("out.pdf")};
        args.insert(args.end(), extra.begin(), extra.end());
        qwtest::ProcessResult r = qwtest::runQwtool(args);
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Stays -1 when the output has another form, and the exact comparison below then fails.
        int pages = -1;
        if (r.out.rfind("pages ", 0) == 0) pages = std::stoi(r.out.substr(6));
        EXPECT_EQ(r.out, "pages " + std::to_string(pages) + "\n") << "the only output";
        // With -raw the words come in the order they were written to the PDF, so this checks the
        // order of drawing and not a reading order worked out from positions.
        qwtest::ProcessResult text = qwtest::runProcess({"/usr/bin/pdftotext", "-raw", dir.file("out.pdf"), "-"});
        EXPECT_EQ(text.exitCode, 0) << text.err;
        return {pages, text.out};
    }

    qwtest::TempDir dir;
};

TEST_F(DrawingTool, PrintingGivesEveryWordOnceInOrder) {
    struct Case {
        const char* name;
        std::string text;
        int minPages;
    } cases[] = {
        {"short paragraphs", proseOf(120, 25), 3},
        {"a single paragraph of ten pages", proseOf(1, 5200), 10},
        {"lines broken inside a paragraph", proseOf(30, 60, "\n"), 2},
        {"a text ending in a paragraph end", proseOf(40, 20) + "\r", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qwtest::writeFile(dir.file("doc"), stored(c.text));
        auto [pages, text] = print(dir.file("doc"));
        EXPECT_GE(pages, c.minPages);
        EXPECT_EQ(firstDifference(wordList(text), wordList(c.text)), "none");
        // pdftotext ends each page with a form feed, so their number is the page count of the PDF
        // itself, independent of what the tool reports.
        int formFeeds = 0;
        for (char ch : text) formFeeds += ch == '\f';
        EXPECT_EQ(formFeeds, pages) << "one PDF page per call";
    }
}

TEST_F(DrawingTool, PageSizeAndMarginsChangeThePageCount) {
    std::string text = proseOf(60, 30);
    qwtest::writeFile(dir.file("doc"), stored(text));
    int letter = print(dir.file("doc")).first;
    // Margins of 36 leave 228 x 328 of the small page for text, so the same words need more pages.
    auto [small, words] = print(dir.file("doc"), {"--page", "300x400", "--margin", "36"});
    EXPECT_GT(small, letter);
    EXPECT_EQ(firstDifference(wordList(words), wordList(text)), "none");
    qwtest::ProcessResult bad = qwtest::runQwtool({"doc", "print", dir.file("doc"), dir.file("x.pdf"), "--margin",
                                                   "400"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("margins"), std::string::npos) << bad.err;
    bad = qwtest::runQwtool({"doc", "print", dir.file("doc"), dir.file("x.pdf"), "--page", "wide"});
    EXPECT_EQ(bad.exitCode, 1);
}

// At 300 points a line cannot fit in the 160 left between the margins, and moving it to a new page
// does not help. The print has to place it anyway and go on; the upper limit catches a run of
// needless pages.
TEST_F(DrawingTool, ALineTallerThanThePageStillEndsThePrint) {
    std::string text = "Huge words here\rand more";
    qwtest::writeFile(dir.file("doc"), stored(text, 300));
    auto [pages, words] = print(dir.file("doc"), {"--page", "600x200", "--margin", "20"});
    EXPECT_GE(pages, 2);
    EXPECT_LT(pages, 20);
}

TEST_F(DrawingTool, ADamagedDocumentWritesNothing) {
    std::string bytes = stored("some text");
    bytes[18] = 'G';
    qwtest::writeFile(dir.file("bad"), bytes);
    // Both commands have to refuse the file in the same way: exit code 1, nothing on the standard
    // output and a message that mentions the document.
    for (const char* what : {"print", "render"}) {
        std::string out = dir.file(std::string("out.") + what);
        qwtest::ProcessResult r = qwtest::runQwtool({"doc", what, dir.file("bad"), out});
        EXPECT_EQ(r.exitCode, 1) << what;
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("document"), std::string::npos) << r.err;
    }
}

TEST_F(DrawingTool, RenderingDrawsTheWholeTextAsWideAsAsked) {
    std::string text = proseOf(8, 30);
    qwtest::writeFile(dir.file("doc"), stored(text));
    qwtest::ProcessResult layout = qwtest::runQwtool({"doc", "layout", dir.file("doc"), "--width", "400"});
    ASSERT_EQ(layout.exitCode, 0) << layout.err;
    // Takes the number after the last "height " in the layout output, 7 being the length of that
    // label. The image has to be exactly as tall as the layout at the same width.
    int height = std::stoi(layout.out.substr(layout.out.rfind("height ") + 7));
    qwtest::ProcessResult r = qwtest::runQwtool({"doc", "render", dir.file("doc"), dir.file("out.png"), "--width",
                                                 "400"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    qwtest::ReferenceImage image = qwtest::decodePngIndependently(qwtest::readFile(dir.file("out.png")));
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.width, 400);
    EXPECT_EQ(image.height, height);
    // Ink on every line of text, from the top to the bottom.
    int firstInk = -1, lastInk = -1;
    // Any pixel that is not pure white counts as ink, so the soft edges of letters count too. Ink
    // within 16 rows of the top and of the bottom shows that neither the first nor the last line
    // was cut off.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.pixels[size_t(y * image.width + x)] != 0xFFFFFF) {
                if (firstInk < 0) firstInk = y;
                lastInk = y;
            }
    EXPECT_GE(firstInk, 0);
    EXPECT_LT(firstInk, 16);
    EXPECT_GT(lastInk, height - 16);
}

}  // namespace
