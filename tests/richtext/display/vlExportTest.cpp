// The export filters on documents made here: the runs the loop hands out,
// the output of the plain-text, HTML and RTF hooks byte for byte, and
// failures of the output.
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>

#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlLinks.h"
#include "richtext/core/vlNamedStyles.h"
#include "richtext/core/vlSubref.h"
#include "richtext/display/vlEmbed.h"
#include "richtext/display/vlExportFilter.h"
#include "richtext/display/vlFont.h"
#include "richtext/display/vlHtmlExport.h"
#include "richtext/display/vlRtfExport.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTable.h"
#include "tests/support/QWtestSupport.h"
#include "vlEngineFixture.h"
#include "vlExportFixture.h"

namespace {

// The plain-text filter with the features of another, recording what the
// loop hands its hooks.
class RecordingFilter : public vlExportFilter {
public:
    // The base's feature mask decides where the loop splits the text, so setting it here lets a
    // test ask for the run boundaries of a richer filter while the output stays plain text.
    explicit RecordingFilter(uint32_t features = 1) { features_ = features; }
    std::vector<std::string> runs;
    std::vector<bool> objects;
    int begins = 0, ends = 0;

protected:
    // Returning 0 lets the export go on. This hook only counts its calls and writes nothing, so
    // the output of a recorded export is the text alone.
    int32_t beginDocument() override {
        ++begins;
        return 0;
    }
    // Length comes from runLength_, not from the memory record's own count. The run is noted
    // before the base writes it, so a run whose write is refused still appears in the list; the
    // failing-write test relies on that when it expects one run and no end.
    bool writeRun() override {
        vlUsing<char> text(runText_);
        runs.emplace_back(text.get(), size_t(runLength_));
        objects.push_back(object_ != nullptr);
        return vlExportFilter::writeRun();
    }
    // Counted on entry, so ends stays 0 when a failed write stops the loop before this hook is
    // reached.
    int32_t endDocument() override {
        ++ends;
        return vlExportFilter::endDocument();
    }
};

// Derives from the filter only to give the tests a public, static way to the font family lookup,
// so that they can check the pattern rules without a document or a prepared filter.
class FamilyProbe : public vlExportFilter {
public:
    static std::string family(const char* const* patterns, int count, const char* name) {
        return mapFontFamily(patterns, count, name);
    }
};

// An output procedure that refuses every write.
int32_t refusingProc(void*, uint16_t verb, int32_t*, int32_t*, vlMemRef) { return verb == vlIoBytes ? 9 : 0; }

// Builds small documents and exports them. run() hands back the code, bytes, write count and
// reports of one export; html() and rtf() are shortcuts that use a new filter each time and keep
// only the bytes, so a test that cares about the code or the reports has to call run(). Their
// default flags differ: html() exports with the program flags, which give a fragment, while rtf()
// asks for a whole document with its header and tables.
class ExportTest : public EngineTest {
protected:
    using Output = ExportOutput;
    // With no procedure given, the output gathers in the memory reference that runExport makes,
    // and the bytes are read back from there. The filter belongs to the caller, so what it
    // recorded or was set to can be looked at or changed around the call.
    Output run(vlExportFilter& filter, vlDocRef doc, uint32_t flags = vlExportProgramFlags, vlIoProc proc = nullptr) {
        return runExport(&g, filter, doc, flags, proc);
    }
    std::string html(vlDocRef doc, uint32_t flags = vlExportProgramFlags) {
        vlHtmlExportFilter f;
        return run(f, doc, flags).bytes;
    }
    std::string rtf(vlDocRef doc, uint32_t flags = vlExportWholeDocument) {
        vlRtfExportFilter f;
        return run(f, doc, flags).bytes;
    }
    // A document of the text in the face and size.
    vlDocRef docOf(const std::string& text, const char* face = "Times New Roman", int points = 12) {
        // Offsets count bytes, and each character here is one byte, so the text's size is also the
        // end of the range to style. Font and size are set explicitly, so the expected markup does
        // not hang on the engine's default style.
        vlDocRef doc = newDoc();
        insert(doc, text);
        int32_t n = int32_t(text.size());
        setFace(doc, 0, n, face);
        sizeOf(doc, 0, n, points);
        return doc;
    }
    void sizeOf(vlDocRef doc, int32_t begin, int32_t end, int points) {
        changeStyle(doc, begin, end, [points](vlStyleInfo* v, vlStyleInfo* m) {
            // Sizes are 16.16 fixed point: 12 points are 12 << 16 = 786432. The mask of -1 has
            // every bit set, which takes the whole size field from the values and leaves the other
            // fields of the style as they were.
            v->size = points << 16;
            m->size = -1;
        });
    }
    void attribute(vlDocRef doc, int32_t begin, int32_t end, int word) {
        changeStyle(doc, begin, end, [word](vlStyleInfo* v, vlStyleInfo* m) {
            // An attribute that is on is stored as -1, and the same value in the mask selects it.
            // Setting one attribute therefore keeps those set earlier on overlapping text, as the
            // bold and italic tests need.
            v->attr[word] = -1;
            m->attr[word] = -1;
        });
    }
    void align(vlDocRef doc, int32_t begin, int32_t end, int16_t alignment) {
        changePar(doc, begin, end, [alignment](vlParInfo* v, vlParInfo* m) {
            v->alignment = alignment;
            m->alignment = -1;
        });
    }
};

// --- The loop ------------------------------------------------------------------------------------

TEST_F(ExportTest, ATextWithoutChangesIsOneRunPerBlock) {
    vlDocRef doc = newDoc();
    insert(doc, std::string(20000, 'x'));
    int32_t blocks;
    {
        // The blocks are put in their normal form before they are counted, so that the number
        // compared below is the one of a settled document. The scope ends this use of the document
        // before the export starts.
        vlUsing<vlDoc> d(doc);
        vlNormalizeBlocks(d.get());
        blocks = vlGetMemoryCount(d->blocks);
    }
    // With a single block the comparison of runs and blocks would show nothing, so the test
    // insists that 20000 characters need several.
    ASSERT_GT(blocks, 1);
    RecordingFilter f;
    Output out = run(f, doc);
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(int32_t(f.runs.size()), blocks);
    EXPECT_EQ(out.bytes, std::string(20000, 'x'));
}

TEST_F(ExportTest, LineEndsAfterARunJoinIt) {
    // Bold ends at offset 2, right after "ab", so a split by style alone would begin the second
    // run with the line end. With line ends asked for, all that follow directly are moved into the
    // run before: "ab" and three of them become one run, the line feed handed out as a carriage
    // return, and the next run starts at "cd". In the last case a blank follows instead, and the
    // split stays at the style change.
    struct Case {
        const char* text;
        int boldEnd;  // the first run is bold up to here
        std::vector<std::string> runs;
    } cases[] = {
        {"ab\r\r\ncd", 2, {"ab\r\r\r", "cd"}},
        {"ab\rcd", 2, {"ab\r", "cd"}},
        {"ab\r", 2, {"ab\r"}},
        {"ab cd", 2, {"ab", " cd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        vlDocRef doc = newDoc();
        insert(doc, c.text);
        attribute(doc, 0, c.boldEnd, vlWordBold);
        RecordingFilter f(vlFeatureStyleRuns | vlFeatureParRuns | vlFeatureLineEnds);
        EXPECT_EQ(run(f, doc).code, 0);
        EXPECT_EQ(f.runs, c.runs);
    }
}

TEST_F(ExportTest, ATableRowKeepsItsLineEnd) {
    vlDocRef doc = newDoc();
    insert(doc, "ab\r");
    attribute(doc, 0, 2, vlWordBold);
    vlTableFormat table{};
    table.columnCount = 2;
    // The table goes in at offset 3, behind the paragraph end. One row of two columns is stored as
    // a tab between the cells and a line end, "\t\r". Joining line ends to the run before must
    // take only the paragraph's own and leave the row in one piece.
    vlInsertTable(doc, 3, &table, 1, vlDrawNone);
    RecordingFilter f(vlFeatureStyleRuns | vlFeatureParRuns | vlFeatureLineEnds);
    EXPECT_EQ(run(f, doc).code, 0);
    ASSERT_GE(f.runs.size(), 2u);
    EXPECT_EQ(f.runs[0], "ab\r");
    EXPECT_EQ(f.runs[1], "\t\r");
}

TEST_F(ExportTest, AnEmptyDocumentCallsOnlyTheFirstAndLastHooks) {
    RecordingFilter f;
    Output out = run(f, newDoc());
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(f.begins, 1);
    EXPECT_TRUE(f.runs.empty());
    EXPECT_EQ(f.ends, 1);
    EXPECT_EQ(out.bytes, "");
}

TEST_F(ExportTest, AFailingFirstWriteEndsTheExportWithItsCode) {
    // The text is longer than two 4096-byte pieces, so filters that collect their output also have
    // to write, and be refused, before the text ends.
    vlDocRef doc = docOf(std::string(9000, 'x'));
    RecordingFilter plain;
    Output out = run(plain, doc, vlExportProgramFlags, refusingProc);
    EXPECT_EQ(out.code, 9);
    // The plain filter has already noted the run when its write fails, hence one run. The code 9
    // of the output procedure must stop the loop there, without a second run and without the end
    // hook.
    EXPECT_EQ(plain.runs.size(), 1u);
    EXPECT_EQ(plain.ends, 0);
    for (int buffered = 0; buffered < 2; ++buffered) {
        vlHtmlExportFilter htmlFilter;
        vlRtfExportFilter rtfFilter;
        // The index only picks the filter: 1 the HTML one, 0 the RTF one. The cast gives both
        // branches of the conditional a common base type.
        vlExportFilter& f = buffered ? static_cast<vlExportFilter&>(htmlFilter) : rtfFilter;
        EXPECT_EQ(run(f, doc, vlExportProgramFlags, refusingProc).code, 9);
    }
}

TEST_F(ExportTest, NestedTextsAreLeftOutAndStayEntered) {
    vlDocRef doc = newDoc();
    insert(doc, "ab");
    vlMemRef nested;
    {
        vlUsing<vlDoc> d(doc);
        // The order matters. The mark is put into the main text at offset 1 and the nested text is
        // tied to it first; only then is the nested text entered, so that the insertion at offset
        // 0 goes into it and not into the main text. The release of the blocks pairs with the use
        // that finding the text block left on them.
        nested = vlNewSubref(d.get(), nullptr);
        uint8_t mark = vlNestedMark;
        vlInsertData(d.get(), &mark, 1, 1);
        vlTextBlock* b = vlFindTextBlock(d.get(), 1, nullptr, {});
        vlInsertSubrefEntries(b, 1, {nested});
        vlUnuseMemory(d->blocks);
        vlEnterSubref(d.get(), nested);
        vlInsertData(d.get(), reinterpret_cast<const uint8_t*>("inner"), 5, 0);
    }
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        vlExportFilter plain;
        vlHtmlExportFilter h;
        vlRtfExportFilter r;
        vlExportFilter& f = kind == 0 ? plain : kind == 1 ? static_cast<vlExportFilter&>(h) : r;
        // The export begins while the nested text is the current one. It has to go back to the
        // main text to find "ab", and then restore the place the user was in, which is checked for
        // each filter in turn on the same document.
        Output out = run(f, doc);
        EXPECT_EQ(out.code, 0);
        EXPECT_NE(out.bytes.find('a'), std::string::npos);
        EXPECT_EQ(out.bytes.find("inner"), std::string::npos);
        EXPECT_EQ(out.bytes.find('\x07'), std::string::npos);
        vlUsing<vlDoc> d(doc);
        EXPECT_EQ(d->currentSubref, nested) << "the nested text is entered again";
    }
    vlUsing<vlDoc> d(doc);
    // Leaves the nested text again so that the document is back on its main text when the fixture
    // disposes of it.
    vlLeaveAllSubrefs(d.get());
}

TEST_F(ExportTest, PlainTextWritesTheTextAndOptionallyCrLf) {
    vlDocRef doc = docOf("one\rtwo\r");
    // The bold letter inside "one" puts style changes in the middle of a word; plain text must
    // show no trace of them. With the CR LF flag each carriage return gains a line feed, and
    // nothing else changes.
    attribute(doc, 1, 2, vlWordBold);
    vlExportFilter f;
    EXPECT_EQ(run(f, doc).bytes, "one\rtwo\r");
    vlExportFilter crlf;
    crlf.setExportFlags(vlExportCrLf);
    EXPECT_EQ(run(crlf, doc).bytes, "one\r\ntwo\r\n");
}

// --- Helpers -------------------------------------------------------------------------------------

TEST(ExportHelpers, FontFamilies) {
    // A pattern is a face name followed by the family in brackets. A star matches any rest, also
    // an empty one, so "Arial" and "Arial Black" both give Helvetica. Without a star the name must
    // be equal: "Tms Rmn 2" finds nothing. Case counts, so "arial" fails, and a name that appears
    // only inside the brackets, such as "Zapf Dingbats", is no match; the result is then an empty
    // string.
    static const char* const patterns[] = {"Arial*[Helvetica]", "Courie*[Courier]", "Times*[Times]",
                                           "Tms Rmn[Times]", "WingDings[Zapf Dingbats]"};
    struct {
        const char* name;
        const char* family;
    } cases[] = {{"Arial", "Helvetica"},     {"Arial Black", "Helvetica"}, {"Times New Roman", "Times"},
                 {"Tms Rmn", "Times"},       {"Tms Rmn 2", ""},            {"Courier New", "Courier"},
                 {"WingDings", "Zapf Dingbats"}, {"Zapf Dingbats", ""},    {"arial", ""},
                 {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(FamilyProbe::family(patterns, 5, c.name), c.family) << c.name;
}

TEST(ExportHelpers, FileExtensions) {
    // Only what follows the last dot is replaced, so "a.b.txt" keeps its "a.b". An extension that
    // already matches apart from case is left as written, "page.HTM", while "page.html" is a
    // different one and is replaced. A name without a dot, or ending in one, gets the extension
    // added.
    struct {
        const char* name;
        const char* result;
    } cases[] = {{"page", "page.htm"},      {"page.HTM", "page.HTM"}, {"page.html", "page.htm"},
                 {"a.b.txt", "a.b.htm"},    {"", ".htm"},             {"x.", "x.htm"}};
    for (const auto& c : cases) EXPECT_EQ(vlSetFileExtension(c.name, ".htm"), c.result) << c.name;
    // A null string counts as equal to an empty one, and differs from any other.
    EXPECT_TRUE(vlSameString("", nullptr));
    EXPECT_FALSE(vlSameString("a", nullptr));
    EXPECT_TRUE(vlSameString("ab", "ab"));
}

TEST(ExportHelpers, UrlsGetTheHtmlExtension) {
    vlHtmlExportFilter f;
    // The extension is set on the part before the "#", and the fragment is put back behind it. A
    // URL that is only a fragment, one with a scheme, and an empty one have no local page name to
    // change and come back as they are.
    struct {
        const char* url;
        const char* result;
    } cases[] = {{"page", "page.htm"},
                 {"page.doc#part", "page.htm#part"},
                 {"#part", "#part"},
                 {"http://x.org/a.doc", "http://x.org/a.doc"},
                 {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(f.translateURL(c.url), c.result) << c.url;
    // A name this long shows that the result is not cut to some fixed length.
    std::string longName(5000, 'n');
    EXPECT_EQ(f.translateURL(longName), longName + ".htm");
}

// --- HTML ------------------------------------------------------------------------------------------

TEST_F(ExportTest, HtmlHiInTimes) {
    // The program flags give a fragment, without the html and body frame. The face lists the
    // document's own font first and its mapped family as the fallback; 12 points are HTML size 3.
    EXPECT_EQ(html(docOf("Hi")), "<font face=\"Times New Roman, Times\" size=3>Hi</font>");
}

TEST_F(ExportTest, HtmlSizesAreTheNearestOfSeven) {
    // Sizes 1 to 7 stand for fixed point sizes, and a size that is not one of them is reported
    // with its points as text. 11 lies midway between 10 and 12 and goes to the lower, size 2; 40
    // is past the largest and stays at 7, also reported.
    struct {
        int points;
        const char* size;
        bool reported;
    } cases[] = {{9, "size=1", false}, {10, "size=2", false}, {11, "size=2", true}, {12, "size=3", false},
                 {13, "size=3", true}, {32, "size=7", false}, {40, "size=7", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        vlHtmlExportFilter f;
        Output out = run(f, docOf("x", "Times New Roman", c.points));
        EXPECT_NE(out.bytes.find(c.size), std::string::npos) << out.bytes;
        bool reported = false;
        for (auto& r : out.reports) reported |= r.first == vlReportSize && r.second == std::to_string(c.points);
        EXPECT_EQ(reported, c.reported);
    }
}

TEST_F(ExportTest, HtmlLineEnds) {
    // One line end is a br, two in a row are a single p and no br at all. The text after a p must
    // follow directly: a tag there would mean that the font element was needlessly closed and
    // opened again.
    struct {
        const char* text;
        const char* expected;
    } cases[] = {{"a\rb", "a<br>\r\nb"}, {"a\r\rb", "a<p>\r\nb"}, {"a\nb", "a<br>\r\nb"}};
    for (const auto& c : cases) {
        std::string out = html(docOf(c.text));
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        EXPECT_EQ(out.find("<p>\r\n<"), std::string::npos) << out;
    }
    std::string two = html(docOf("a\r\rb"));
    EXPECT_EQ(two.find("<br>"), std::string::npos) << two;
}

TEST_F(ExportTest, HtmlSpaceAfterNeverSwallowsText) {
    vlDocRef doc = docOf("first\rsecond");
    // The range of 12 covers both paragraphs: five letters, the line end and six letters. Space
    // after a paragraph turns its single line end into a p, and the second paragraph's first
    // letters must still follow it.
    changePar(doc, 0, 12, [](vlParInfo* v, vlParInfo* m) {
        v->spaceAfter = 40;
        m->spaceAfter = -1;
    });
    std::string out = html(doc);
    EXPECT_NE(out.find("first<p>\r\nsecond"), std::string::npos) << out;
}

TEST_F(ExportTest, HtmlEntities) {
    // Bytes are read as Windows-1252, so 0x80 becomes the euro's number 8364, and bytes without a
    // character there, such as 0x81, become 65533, the replacement character. In the Symbol face
    // the bytes are not Latin letters, so a name like eacute would be wrong and the byte's own
    // number is written: 0xE9 is 233 and "<" is 60.
    struct {
        const char* text;
        const char* face;
        const char* expected;
    } cases[] = {
        {"a<b & c", "Arial", "a&lt;b &amp; c"},
        {"?#:\"", "Arial", "&#63;&#35;&#58;&quot;"},
        {"\xE9\xA0\xFF", "Arial", "&eacute;&nbsp;&yuml;"},
        {"\x80\x96\x81\x9D", "Arial", "&#8364;&#8211;&#65533;&#65533;"},
        {"\x85\x91\x97", "Arial", "&hellip;&lsquo;&mdash;"},
        {"\xE9<", "Symbol", "&#233;&#60;"},
    };
    for (const auto& c : cases) {
        std::string out = html(docOf(c.text, c.face));
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.text << ": " << out;
    }
    // Characters without an entity name are noted, once each.
    vlHtmlExportFilter f;
    Output out = run(f, docOf("\x80\x80\xE9", "Arial"));
    // Arial has a family and 12 points is an exact HTML size, so neither adds a report. The one
    // that remains is for the byte 0x80, noted once though it occurs twice; 0xE9 has an entity
    // name and brings none.
    ASSERT_EQ(out.reports.size(), 1u);
    EXPECT_EQ(out.reports[0], std::make_pair(int32_t(vlReportCharacter), std::string("\x80")));
}

TEST_F(ExportTest, HtmlBoldThenBoldItalic) {
    vlDocRef doc = docOf("one two");
    attribute(doc, 0, 7, vlWordBold);
    attribute(doc, 3, 7, vlWordItalic);
    // At the change the open b is closed and opened again before the i, which keeps the elements
    // properly nested. The font element stays open across it because face and size are the same on
    // both sides.
    EXPECT_EQ(html(doc), "<font face=\"Times New Roman, Times\" size=3><b>one</b><b><i> two</i></b></font>");
}

TEST_F(ExportTest, HtmlTagsInsideALinkCloseBeforeIt) {
    vlDocRef doc = docOf("a link b");
    attribute(doc, 2, 6, vlWordBold);
    vlLinkInfo link;
    vlInitSourceLink(doc, &link);
    link.begin = 2;
    link.end = 6;
    {
        vlUsing<vlDoc> d(doc);
        // 22 is the length of the name in bytes. On the way out it gets the .htm extension, and
        // its quotes and ampersand are escaped, since an unescaped quote would end the href
        // attribute early.
        vlSetLinkName(d.get(), &link, "target \"quoted\" & more", 22);
        ASSERT_TRUE(vlInsertLink(d.get(), d->sourceLinks, &link));
    }
    std::string out = html(doc);
    // Bold and link cover the same four letters, so the order of the tags is the point: the link
    // opens first and the style tags are closed before it, never across its end.
    EXPECT_NE(out.find("<a href=\"target &quot;quoted&quot; &amp; more.htm\"><b>link</b></a>"), std::string::npos)
        << out;
}

TEST_F(ExportTest, HtmlTabs) {
    // In a proportional face the width of a blank says little about columns, so a tab becomes one
    // blank.
    EXPECT_NE(html(docOf("a\tb", "Arial")).find("a b"), std::string::npos);
    vlDocRef doc = docOf("a\tb", "Courier New");
    std::string out = html(doc);
    // The search finds the end of the font tag together with the letter, and the step of one moves
    // to the letter itself. What lies between it and the "b" is the tab's replacement.
    size_t a = out.find(">a") + 1, b = out.find('b', a);
    ASSERT_NE(b, std::string::npos) << out;
    int32_t spaces = int32_t(b - a - 1);
    int32_t width;
    {
        vlUsing<vlDoc> d(doc);
        // The style is copied out, so the font made for measuring is set in the copy and the
        // document's record is not touched. The record list is released as soon as the font index
        // has been used. The width is held to at least 1, as the filter could not count columns
        // with a zero.
        vlStyleInfo s = *vlUseStyleAtOffset(d.get(), 0);
        vlFontInfo font;
        vlGetMemoryRecord(d->fonts, s.fontIndex, &font);
        vlUnuseMemory(d->styles);
        vlCreateStyleFont(d.get(), &s, &font);
        width = std::max(vlMeasureSpaceWidth(&d->device, &s), 1);
    }
    const int32_t interval = g.defaultTabInterval;
    EXPECT_EQ(out.substr(a + 1, size_t(spaces)), std::string(size_t(spaces), ' '));
    // The "a" takes one column and the blanks follow it. Were the interval 48 and a column 7, six
    // blanks would be right: 7 * 7 = 49 reaches the stop, and 6 * 7 = 42 shows that one fewer
    // would not.
    EXPECT_GE(width * (1 + spaces), interval) << "the tab reaches the next stop";
    EXPECT_LT(width * spaces, interval) << "and no further";
}

TEST_F(ExportTest, HtmlCourierDocumentIsPreformatted) {
    std::string words;
    for (int i = 0; i < 20; ++i) words += "word ";
    vlDocRef doc = docOf(words + "\rnext", "Courier New");
    {
        vlUsing<vlDoc> d(doc);
        // The rectangle is given as top, left, bottom, right: a page 200 wide without a lower
        // limit. The 100 characters of the first paragraph cannot fit on one line of it, so the
        // layout has to wrap them, and in a pre element those wraps must be written out to be
        // kept.
        vlRect area{0, 0, vlUnlimited, 200};
        vlSetShapeRect(d->page, &area);
    }
    std::string out = html(doc);
    EXPECT_EQ(out.rfind("<pre>", 0), 0u) << out;
    EXPECT_NE(out.find("</pre>"), std::string::npos) << out;
    EXPECT_EQ(out.find("<br>"), std::string::npos) << out;
    EXPECT_NE(out.find("word \r\nnext"), std::string::npos) << out;
    // The soft line ends are hard ones now: more than the one paragraph end.
    EXPECT_GT(std::count(out.begin(), out.end(), '\n'), 2) << out;
}

TEST_F(ExportTest, HtmlCentring) {
    vlDocRef doc = docOf("left\rmiddle\rleft");
    // The range from 5 to 12 is "middle" with its line end. The checks then go by position, so
    // that the centred element encloses that paragraph alone and the last "left" comes after its
    // close.
    align(doc, 5, 12, 1);
    std::string out = html(doc);
    EXPECT_NE(out.find("<p align=\"center\">\r\n"), std::string::npos) << out;
    size_t open = out.find("<p align"), middle = out.find("middle"), close = out.find("</p>\r\n");
    EXPECT_LT(open, middle);
    EXPECT_LT(middle, close) << out;
    EXPECT_NE(out.find("left", close), std::string::npos);
}

TEST_F(ExportTest, HtmlWholeDocumentFrame) {
    vlDocRef doc = docOf("x");
    std::string out = html(doc, vlExportWholeDocument);
    // Searching backwards from position 0 can only match at the very start, so this requires the
    // output to begin with the frame.
    EXPECT_EQ(out.rfind("<html>\r\n<head>\r\n<title>Untitled</title>\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n", 0),
              0u)
        << out;
    EXPECT_NE(out.find("</body>\r\n</html>\r\n"), std::string::npos) << out;
    vlHtmlExportFilter f;
    std::string zero = run(f, doc, vlExportWholeDocument | vlExportZeroEnd).bytes;
    // The zero is part of the output and is counted in its length, which is why it can be seen as
    // the last byte.
    EXPECT_EQ(zero.back(), '\0');
}

TEST_F(ExportTest, HtmlReportsFontsWithoutFamily) {
    vlHtmlExportFilter f;
    Output out = run(f, docOf("x", "Zapf Dingbats"));
    // The size is an exact one and the text has a plain character, so the font is all there is to
    // report. The face attribute then names the font alone, with no family behind it.
    ASSERT_EQ(out.reports.size(), 1u);
    EXPECT_EQ(out.reports[0].first, vlReportFont);
    EXPECT_EQ(out.reports[0].second, "Zapf Dingbats");
    EXPECT_NE(out.bytes.find("face=\"Zapf Dingbats\""), std::string::npos);
}

// --- RTF -------------------------------------------------------------------------------------------

TEST_F(ExportTest, RtfOneLineIn12Points) {
    std::string out = rtf(docOf("Hello"));
    // RTF counts font sizes in half points, so 12 points are fs24. The font number depends on the
    // table and is left open, but nothing may stand between the text and the closing brace of the
    // file.
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(\\pard \\f\d+\\fs24 Hello\}\r\n$)"))) << out;
    EXPECT_EQ(out.rfind("{\\rtf1\\ansi\\deff", 0), 0u) << out;
}

TEST_F(ExportTest, RtfText) {
    struct {
        const char* text;
        const char* expected;
    } cases[] = {{"a{b}c:d", "a\\{b\\}c:d"},
                 {"a\\b", "a\\\\b"},
                 {"caf\xE9", "caf\\'e9"},
                 {"a\tb", "a\\tab b"},
                 {"a\rb", "a\\par\r\nb"},
                 {"a\nb", "a\\line b"},
                 {"a\x0C" "b", "a\\page b"}};
    // Braces and the backslash are RTF syntax and are escaped; a byte above 127 becomes a quoted
    // hex code. The blank behind tab, line and page ends the control word and is not text. The
    // form feed case is written as two literals because "b" is also a hex digit and would
    // otherwise be read as part of the escape.
    for (const auto& c : cases) {
        std::string out = rtf(docOf(c.text));
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.text << ": " << out;
    }
}

TEST_F(ExportTest, RtfBoldWordIsAGroup) {
    vlDocRef doc = docOf("a bold word");
    attribute(doc, 2, 6, vlWordBold);
    std::string out = rtf(doc);
    // The blank after the b control word is its delimiter and vanishes for the reader, while the
    // blanks around the group are the text's own. Closing the group ends the bold without a word
    // to turn it off.
    EXPECT_NE(out.find(" a {\\b bold} word}"), std::string::npos) << out;
}

TEST_F(ExportTest, RtfFragmentWithAFontListEndsLinesWithLine) {
    vlDocRef doc = docOf("one\rtwo");
    vlRtfExportFilter f;
    vlMemRef out = vlNewMemory(&mem, 1, 0, 512, 0);
    // runExport cannot be used here: the font list has to be set after prepare and before the
    // export, so the steps are made one by one, and the output reference is read and disposed of
    // by hand.
    ASSERT_EQ(f.prepare(&g, nullptr, out, nullptr, 0), 0);
    ASSERT_EQ(f.setFontList(doc), 0);
    ASSERT_EQ(f.exportDocument(doc, nullptr, vlExportProgramFlags, false), 0);
    std::string bytes;
    {
        vlUsing<char> b(out);
        bytes.assign(b.get(), size_t(b.count()));
    }
    vlDisposeMemory(out);
    // The text's font is not the receiving file's default (font 0): stated.
    EXPECT_EQ(bytes, "{{\\f1 one\\line\r\ntwo}}\r\n");

    // The file's default format: the font by its place in the list, the size the globals give.
    vlRtfExportFilter start;
    out = vlNewMemory(&mem, 1, 0, 512, 0);
    ASSERT_EQ(start.prepare(&g, nullptr, out, nullptr, 0), 0);
    ASSERT_EQ(start.setFontList(doc), 0);
    ASSERT_EQ(start.writeDefaultCharFormat(), 0);
    {
        vlUsing<char> b(out);
        bytes.assign(b.get(), size_t(b.count()));
    }
    vlDisposeMemory(out);
    // The size is rounded to whole points and then doubled for RTF's half points: 12 points give
    // (786432 + 32768) >> 16 = 12, written as fs24.
    EXPECT_EQ(bytes, "\\f0\\fs" + std::to_string(((g.defaultStyle.size + 0x8000) >> 16) * 2));
}

TEST_F(ExportTest, RtfLinesBreakBeforeControlWords) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "word ";
    vlDocRef doc = docOf(text);
    // Every second word is bold without the blank behind it: words start at multiples of 5 and are
    // 4 long. This gives 30 groups, and so many control words at which a line may be broken.
    for (int i = 0; i < 60; i += 2) attribute(doc, i * 5, i * 5 + 4, vlWordBold);
    std::string out = rtf(doc);
    size_t lines = 0, start = 0;
    for (size_t end; (end = out.find("\r\n", start)) != std::string::npos; start = end + 2) {
        ++lines;
        // Line ends in the RTF source mean nothing to a reader, so they may be put before a
        // control word. The 16 bytes over 128 leave room for what is written before the next such
        // place comes.
        EXPECT_LE(end - start, 128u + 16u) << out.substr(start, end - start);
    }
    EXPECT_GT(lines, 5u);
}

TEST_F(ExportTest, RtfTableRowsDefineTheirCells) {
    struct {
        int32_t pageWidth;  // 0: none
        uint16_t firstWidth;
        const char* cells;
    } cases[] = {
        {0, 0, "\\cellx3120 \\cellx6240 \\cellx9360 "},    // no page: a letter page's 6.5 inches shared
        {480, 0, "\\cellx2400 \\cellx4800 \\cellx7200 "},  // a page 5 inches wide shared
        {480, 96, "\\cellx1440 \\cellx4320 \\cellx7200 "}, // one inch of its own, the rest shared
    };
    for (const auto& c : cases) {
        vlDocRef doc = docOf("x\r");
        // A width of 0 leaves the document's page as it is. Page units are 96 to the inch and
        // twips 1440, so one unit is 15 twips: 480 becomes 7200, shared by three columns of 2400.
        // The cellx values are right edges counted from the row's start and therefore add up. With
        // a first column of 96, or 1440 twips, the other two share 5760 and end at 4320 and 7200.
        if (c.pageWidth) {
            vlUsing<vlDoc> d(doc);
            vlRect area{0, 0, vlUnlimited, c.pageWidth};
            vlSetShapeRect(d->page, &area);
        }
        vlTableFormat table{};
        table.columnCount = 3;
        vlInsertTable(doc, 2, &table, 2, vlDrawNone);
        if (c.firstWidth) vlSetTableColumnWidth(doc, 2, 0, c.firstWidth, vlDrawNone);
        std::string out = rtf(doc);
        size_t first = out.find(std::string("\\trowd ") + c.cells);
        EXPECT_NE(first, std::string::npos) << out;
        // The search starts just behind the first match, so it has to find the definition of the
        // second row; RTF needs the cell edges stated for each row.
        EXPECT_NE(out.find(std::string("\\trowd ") + c.cells, first + 1), std::string::npos) << "every row" << out;
        EXPECT_NE(out.find("\\intbl\\cell \\cell \\cell \\row"), std::string::npos) << out;
    }
}

TEST_F(ExportTest, RtfOldDocumentIsRefused) {
    vlDocRef doc = docOf("x");
    {
        vlUsing<vlDoc> d(doc);
        d->version = 0x10014;
    }
    vlRtfExportFilter f;
    Output out = run(f, doc, vlExportWholeDocument);
    // The version is tested before anything is written, so the caller gets the code and an empty
    // output, not a header with nothing behind it.
    EXPECT_EQ(out.code, vlErrOldDocument);
    EXPECT_EQ(out.bytes, "");
}

TEST_F(ExportTest, RtfColoursComeFromTheColourTable) {
    vlDocRef doc = docOf("black red");
    changeStyle(doc, 6, 9, [](vlStyleInfo* v, vlStyleInfo* m) {
        // Colour channels have 16 bits here and 8 in both formats: 0xFFFF becomes 255, or FF in
        // the HTML. The range from 6 to 9 is the word "red". In the table black is entry 0 and red
        // entry 1, which the text refers to as cf1.
        v->textColor = vlColor{0xFFFF, 0, 0, 0};
        m->textColor = vlColor{0xFFFF, 0xFFFF, 0xFFFF, 0};
    });
    std::string whole = rtf(doc);
    EXPECT_NE(whole.find("{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"), std::string::npos) << whole;
    EXPECT_NE(whole.find("{\\cf1 red}"), std::string::npos) << whole;
    // A fragment has no colour table: no colour word at all.
    std::string fragment = rtf(doc, vlExportProgramFlags);
    EXPECT_EQ(fragment.find("\\cf"), std::string::npos) << fragment;
    std::string out = html(doc);
    EXPECT_NE(out.find("<font face=\"Times New Roman, Times\" size=3 color=\"#FF0000\">red</font>"), std::string::npos)
        << out;
}

TEST_F(ExportTest, RtfStyleSheetOfNamedStyles) {
    vlDocRef doc = docOf("x");
    vlStyleInfo bold = g.defaultStyle;
    bold.attr[vlWordBold] = -1;
    int32_t sheet = vlAddStyleSheet(doc, &bold, nullptr);
    {
        vlUsing<vlDoc> d(doc);
        for (const char* name : {"Plain{one}", "Strong"}) {
            auto* n = static_cast<vlNamedStyle*>(vlAppendMemory(d->namedStyles, 1, 1));
            std::strncpy(n->name, name, sizeof n->name - 1);
            // Two named styles are added, the first on style sheet 0 and the second on the bold
            // sheet made above. Each append leaves the list in use, so it is released once per
            // pass.
            n->sheetId = int16_t(std::string(name) == "Strong" ? sheet : 0);
            n->parId = 0;
            vlUnuseMemory(d->namedStyles);
        }
        // The default is given by a number that counts from 1, so 2 is "Strong". It is listed
        // first, as s0, and "Plain{one}" follows as s1 with its braces escaped.
        d->defaultNamedStyle = 2;
    }
    // The filter may break a line before any control word, so the line ends are taken out before
    // the style sheet is matched as one piece.
    std::string out = std::regex_replace(rtf(doc), std::regex("\r\n"), "");
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(\{\\stylesheet\{\\s0\\f\d+\\fs24\\b Strong;\}\{\\s1\\f\d+\\fs24 Plain\\\{one\\\};\}\})")))
        << out;
}

TEST_F(ExportTest, RtfMarginsInTwips) {
    vlDocRef doc = docOf("x");
    {
        vlUsing<vlDoc> d(doc);
        d->info.pageInsets = vlRect{96, 48, 0, 144};  // top, left, bottom, right
    }
    std::string out = rtf(doc);
    // At 15 twips a unit, 48 gives 720, 144 gives 2160 and 96 gives 1440. The bottom inset of 0
    // writes no word: the paragraph reset follows the top margin at once.
    EXPECT_NE(out.find("\\margl720 \\margr2160 \\margt1440 \\pard"), std::string::npos) << out;
}

// --- Objects -----------------------------------------------------------------------------------

class ExportObjectTest : public ExportTest {
protected:
    // A document "a[]b" with an object of the type holding the bytes (a
    // type-33 record is freed with its last object).
    vlDocRef withObject(int16_t type, const std::string& bytes, int32_t width, int32_t height) {
        vlDocRef doc = docOf("ab");
        vlMemRef data = vlNewMemory(&mem, 1, int32_t(bytes.size()), 0, 0);
        std::memcpy(vlUseMemory(data), bytes.data(), bytes.size());
        vlUnuseMemory(data);
        // The bytes are copied into their own memory reference first, and the object is then made
        // around it. Its size is set before the insertion, so the document never holds it without
        // one.
        vlMemRef object = vlNewEmbedRef(&mem, type, data, 0, 0, 0, 0, vlEmbedHold::none);
        {
            vlUsing<vlEmbedRef> o(object);
            o->width = width;
            o->height = height;
        }
        // An empty selection between the two letters puts the object at offset 1, where it stands
        // in the text as the characters "[" and "]".
        select(doc, 1, 1);
        vlInsertEmbedRef(doc, object, -1, 0, nullptr, 0, vlDrawNone);
        return doc;
    }
};

TEST_F(ExportObjectTest, RtfPictures) {
    struct {
        int16_t type;
        int32_t height;
        const char* expected;
    } cases[] = {
        {8, 20, "{\\pict\\macpict\\picw30\\pich20 0a0bff}"},
        {36, 20, "{\\object\\objw460\\objh300{\\objdata 0a0bff}}"},
        // Twips are kept to 16 bits: a tall picture is as tall as they go.
        {36, 3000, "\\objh32767{"},
        // An object without picture bytes writes nothing.
        {33, 20, ""},
    };
    for (const auto& c : cases) {
        // All types get the same three bytes, written as hex. At 15 twips a unit a height of 20 is
        // 300, while 3000 would be 45000 and is held at 32767, the largest signed 16-bit value.
        std::string out = rtf(withObject(c.type, "\x0a\x0b\xff", 30, c.height));
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.type << ": " << out;
        // An empty expected string is found in any output, so for that case the real check is that
        // the bytes are absent.
        if (!*c.expected) {
            EXPECT_EQ(out.find("0a0bff"), std::string::npos) << out;
        }
        EXPECT_EQ(out.find("[]"), std::string::npos) << out;
    }
}

TEST_F(ExportObjectTest, HtmlImagesNeedASource) {
    // The record is laid out by hand: the source name at the start and the alternative text at
    // byte 128, each ended by the zeros around it. The 40 and 30 at bytes 198 and 200 agree with
    // the size given to the object.
    std::string record(220, '\0');
    record.replace(0, 7, "pic.gif");
    record.replace(128, 5, "a dog");
    record[198] = 40;
    record[200] = 30;
    std::string out = html(withObject(33, record, 40, 30));
    EXPECT_NE(out.find("a</font><img src=\"pic.gif\" width=40 height=30 alt=\"a dog\"><font"), std::string::npos) << out;
    std::string none = html(withObject(8, "\x01", 40, 30));
    // This object has no source an img could name, so no element is written. The text on both
    // sides keeps its own font elements, as it does around an image.
    EXPECT_EQ(none.find("<img"), std::string::npos) << none;
    EXPECT_NE(none.find(">a</font><font"), std::string::npos) << none;
}

// A damaged document whose object's style covers other characters than
// its "[" "]": those are text, and every filter writes them.
TEST_F(ExportObjectTest, CharactersOfAnObjectsStyleThatAreNoObjectAreText) {
    for (const char* damaged : {"xy", "x\r"}) {
        SCOPED_TRACE(damaged);
        vlDocRef doc = withObject(8, "\x0a\x0b\xff", 30, 20);
        {
            vlUsing<vlDoc> d(doc);
            vlUsing<vlTextBlock> blocks(d->blocks);
            vlUsing<uint8_t> text(blocks[0].text);
            // The two characters are overwritten in place with two others, so the text size, the
            // runs and the blocks still fit and only the object's characters are gone. The offset
            // 1 is turned into a place in the block by subtracting the block's begin.
            std::memcpy(text.get() + 1 - blocks[0].begin, damaged, 2);
        }
        vlExportFilter plain;
        EXPECT_EQ(run(plain, doc).bytes, std::string("a") + damaged + "b");
        const std::string r = rtf(doc), h = html(doc);
        EXPECT_EQ(r.find("0a0bff"), std::string::npos) << r;
        EXPECT_NE(r.find("x"), std::string::npos) << r;
        EXPECT_NE(h.find("x"), std::string::npos) << h;
        if (damaged[1] == 'y') {
            EXPECT_NE(r.find("y"), std::string::npos) << r;
            EXPECT_NE(h.find("y"), std::string::npos) << h;
        } else {
            // The line end under the object's style still has to end the paragraph in both
            // formats, not just be left out with the object.
            EXPECT_NE(r.find("\\par"), std::string::npos) << r;
            EXPECT_NE(h.find("x<br>"), std::string::npos) << h;
        }
    }
}

TEST_F(ExportTest, HtmlLinkWithoutUrlIsReported) {
    vlDocRef doc = docOf("a link");
    vlLinkInfo link;
    vlInitSourceLink(doc, &link);
    link.begin = 2;
    link.end = 6;
    {
        vlUsing<vlDoc> d(doc);
        ASSERT_TRUE(vlInsertLink(d.get(), d->sourceLinks, &link));
    }
    vlHtmlExportFilter f;
    Output out = run(f, doc);
    EXPECT_NE(out.bytes.find("<a href=\"??\">link</a>"), std::string::npos) << out.bytes;
    ASSERT_EQ(out.reports.size(), 1u);
    EXPECT_EQ(out.reports[0], std::make_pair(int32_t(vlReportLinkWithoutUrl), std::string("??")));
}

TEST_F(ExportTest, HtmlTabIntervalBelowOneStillEnds) {
    vlDocRef doc = docOf("a\tb", "Courier New");
    changePar(doc, 0, 3, [](vlParInfo* v, vlParInfo* m) {
        // Steps of a negative interval would never get past the text's position. The tab falls
        // back to one blank, where the same text with the usual interval gets as many as reach the
        // next stop.
        v->defaultTab = -5;
        m->defaultTab = -1;
    });
    std::string out = html(doc);
    EXPECT_NE(out.find(">a b</font>"), std::string::npos) << out;
}

// Each indent unit is a list opened and closed: a paragraph indented past
// a page's width costs no more tags than one a page wide.
TEST_F(ExportTest, HtmlListNestingStopsAtAPagesWidth) {
    auto lists = [](const std::string& out) {
        size_t n = 0;
        for (size_t at = out.find("<dl>"); at != std::string::npos; at = out.find("<dl>", at + 1)) ++n;
        return n;
    };
    std::vector<size_t> counts;
    // The last two indents lie beyond the limit and must cost the same as 36 * 255. The counts are
    // half the units plus one in whole numbers: 4 / 2 + 1 = 3 and 255 / 2 + 1 = 128.
    for (int32_t indent : {36 * 4, 36 * 255, 36 * 1000, vlMaxStoredMeasure}) {
        vlDocRef doc = docOf("plain\rindented\rplain");
        changePar(doc, 6, 14, [&](vlParInfo* v, vlParInfo* m) {
            v->leftIndent = indent;
            m->leftIndent = -1;
        });
        counts.push_back(lists(html(doc)));
    }
    EXPECT_EQ(counts[0], 3u);
    EXPECT_EQ(counts[1], 128u);
    EXPECT_EQ(counts[2], counts[1]);
    EXPECT_EQ(counts[3], counts[1]);
}

// The paragraphs a reader of each format shows: html.parser's text with a
// line for each block element and br (and each line end in pre), one text
// line a line, blanks and empty lines left out.
const char* const kHtmlParagraphs = R"PY(
import html.parser, re, sys

BREAKS = set("br p div pre blockquote address center li dt dd ul ol dl dir menu table tr hr h1 h2 h3 h4 h5 h6".split())

class Lines(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.text, self.pre, self.hidden = [], 0, 0
    def handle_starttag(self, tag, attrs):
        self.hidden += tag in ("head", "title")
        self.pre += tag == "pre"
        if tag in BREAKS:
            self.text.append("\n")
    def handle_endtag(self, tag):
        self.hidden -= tag in ("head", "title")
        self.pre -= tag == "pre"
        if tag in BREAKS:
            self.text.append("\n")
    def handle_data(self, data):
        if not self.hidden:
            self.text.append(data if self.pre else re.sub(r"\s+", " ", data))

p = Lines()
p.feed(open(sys.argv[1], "rb").read().decode("latin-1"))
p.close()
for line in "".join(p.text).split("\n"):
    if line.strip():
        print(" ".join(line.split()))
)PY";

// The text's lines without blanks at their ends, empty ones left out; what
// unrtf writes before its text is a header of "###" lines and a rule.
std::vector<std::string> paragraphsOf(const std::string& text, bool unrtf = false) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word, joined;
        while (words >> word) joined += (joined.empty() ? "" : " ") + word;
        // In unrtf's output, lines that start with "###" or hold only dashes are dropped wherever
        // they stand, so a test text must not contain such a paragraph. Reading by words also
        // removes the carriage return that a CR LF leaves at the end of a line.
        if (unrtf && (joined.rfind("###", 0) == 0 || joined.find_first_not_of('-') == std::string::npos)) continue;
        if (!joined.empty()) lines.push_back(joined);
    }
    return lines;
}

// The plain text, RTF and HTML of a document carry the same paragraphs, as
// unrtf and html.parser read them: a change of indent, list or alignment
// between paragraphs never costs a paragraph break.
TEST_F(ExportTest, EveryExportKeepsTheParagraphBreaks) {
    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("lines.py"), kHtmlParagraphs);
    // The paragraphs start at offsets 0, 6, 13, 19 and 26; the ranges in the cases cover whole
    // paragraphs with their line ends.
    const std::string text = "first\rsecond\rthird\rfourth\rfifth";
    struct Case {
        const char* name;
        int32_t begin, end;  // the paragraphs changed
        std::function<void(vlParInfo*, vlParInfo*)> change;
    } cases[] = {
        {"indented second", 6, 13, [](vlParInfo* v, vlParInfo* m) { v->leftIndent = 36 * 2; m->leftIndent = -1; }},
        {"indented second and third", 6, 19, [](vlParInfo* v, vlParInfo* m) { v->leftIndent = 36; m->leftIndent = -1; }},
        {"listed second", 6, 13, [](vlParInfo* v, vlParInfo* m) {
             v->bulletKind = 2;
             v->options |= 0x1000;
             v->leftIndent = 36;
             // The mask takes the whole options field, not just the bit set above, so the
             // paragraph's other options are replaced by those of the values. The next case leaves
             // this field alone and so has bullets without that bit.
             m->bulletKind = m->options = m->leftIndent = -1;
         }},
        {"second and third bulleted without item marks", 6, 19, [](vlParInfo* v, vlParInfo* m) {
             v->bulletKind = 2;
             v->leftIndent = 36;
             m->bulletKind = m->leftIndent = -1;
         }},
        {"centred third", 13, 19, [](vlParInfo* v, vlParInfo* m) { v->alignment = 1; m->alignment = -1; }},
        {"spaced second", 6, 13, [](vlParInfo* v, vlParInfo* m) { v->spaceAfter = 40; m->spaceAfter = -1; }},
    };
    const std::vector<std::string> expected{"first", "second", "third", "fourth", "fifth"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlDocRef doc = docOf(text);
        changePar(doc, c.begin, c.end, c.change);
        vlExportFilter plain;
        // The lines are compared after splitting at line feeds, and the document's own line ends
        // are carriage returns; without this flag the whole text would count as one line.
        plain.setExportFlags(vlExportCrLf);
        EXPECT_EQ(paragraphsOf(run(plain, doc).bytes), expected);
        qwtest::writeFile(dir.file("doc.rtf"), rtf(doc));
        auto unrtf = qwtest::runProcess({"/usr/bin/unrtf", "--text", "--nopict", dir.file("doc.rtf")});
        ASSERT_EQ(unrtf.exitCode, 0) << unrtf.err;
        EXPECT_EQ(paragraphsOf(unrtf.out, true), expected) << unrtf.out;
        const std::string page = html(doc);
        qwtest::writeFile(dir.file("doc.html"), page);
        auto read = qwtest::runProcess({"/usr/bin/python3", dir.file("lines.py"), dir.file("doc.html")});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        EXPECT_EQ(paragraphsOf(read.out), expected) << page;
    }
}

// Preformatted text keeps its lines in a browser: a pre element starts and
// ends lines, so text of that kind that starts or ends inside a paragraph is
// written monospaced in the line (tt); a paragraph it holds to the end gets
// its pre.
TEST_F(ExportTest, PreformattedTextInsideALineStaysInTheLine) {
    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("lines.py"), kHtmlParagraphs);
    // The ranges are chosen by where they begin and end. From 6 to 10 only "code" is covered and
    // the paragraph goes on, so it stays in the line as tt. In the third case the range starts
    // inside the first paragraph and runs to the end of the second, so both elements appear: tt
    // for the first part, pre for the whole second paragraph. The last range takes in its line end
    // and is a pre alone.
    struct Case {
        const char* text;
        int32_t begin, end;  // the preformatted characters
        std::vector<std::string> lines;
        bool tt, pre;  // the elements the HTML holds
    } cases[] = {
        {"plain code plain", 6, 10, {"plain code plain"}, true, false},
        {"first\rcode plain", 6, 10, {"first", "code plain"}, true, false},
        {"plain code\rmore code", 6, 20, {"plain code", "more code"}, true, true},
        {"first\rcode\rlast", 6, 11, {"first", "code", "last"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        vlDocRef doc = docOf(c.text);
        changeStyle(doc, c.begin, c.end, [](vlStyleInfo* v, vlStyleInfo* m) {
            v->htmlKind = 1;
            m->htmlKind = -1;
        });
        vlExportFilter plain;
        plain.setExportFlags(vlExportCrLf);
        EXPECT_EQ(paragraphsOf(run(plain, doc).bytes), c.lines);
        const std::string page = html(doc);
        EXPECT_EQ(page.find("<tt>") != std::string::npos, c.tt) << page;
        EXPECT_EQ(page.find("<pre>") != std::string::npos, c.pre) << page;
        qwtest::writeFile(dir.file("doc.html"), page);
        auto read = qwtest::runProcess({"/usr/bin/python3", dir.file("lines.py"), dir.file("doc.html")});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        EXPECT_EQ(paragraphsOf(read.out), c.lines) << page;
    }
}

// So do headings: a heading run that holds one paragraph whole and goes on
// into the next is a heading for the first only, and the second keeps its
// line.
TEST_F(ExportTest, AHeadingRunIntoTheNextParagraphBreaksNoLineThere) {
    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("lines.py"), kHtmlParagraphs);
    constexpr int16_t kH4 = 12;
    // What counts is whether the run holds a paragraph whole. In the third case it holds two,
    // which share one h4, and reaches into a third that stays plain. In the last it begins inside
    // one paragraph and stops inside the next, holds neither whole, and gives no heading.
    struct Case {
        const char* text;
        int32_t begin, end;  // the heading's characters
        std::vector<std::string> lines;
        int headings;  // h4 elements the HTML holds
    } cases[] = {
        {"title\rhead plain", 0, 10, {"title", "head plain"}, 1},
        {"title\rhead\rplain", 0, 11, {"title", "head", "plain"}, 1},
        {"title\rtwo\rhead plain", 0, 14, {"title", "two", "head plain"}, 1},
        {"plain head\rhead more", 6, 15, {"plain head", "head more"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        vlDocRef doc = docOf(c.text);
        changeStyle(doc, c.begin, c.end, [](vlStyleInfo* v, vlStyleInfo* m) {
            v->htmlKind = kH4;
            m->htmlKind = -1;
        });
        const std::string page = html(doc);
        int headings = 0;
        for (size_t at = page.find("<h4>"); at != std::string::npos; at = page.find("<h4>", at + 1)) ++headings;
        EXPECT_EQ(headings, c.headings) << page;
        qwtest::writeFile(dir.file("doc.html"), page);
        auto read = qwtest::runProcess({"/usr/bin/python3", dir.file("lines.py"), dir.file("doc.html")});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        EXPECT_EQ(paragraphsOf(read.out), c.lines) << page;
    }
}

TEST_F(ExportTest, HtmlAndRtfOutputComesIn4096BytePieces) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "word ";
    vlDocRef doc = docOf(text);
    // A thousand bold words add enough tags to the 15000 characters to pass 20000 bytes in either
    // format, and many short writes to be collected.
    for (int i = 0; i < 3000; i += 3) attribute(doc, i * 5, i * 5 + 4, vlWordBold);
    for (int kind = 0; kind < 2; ++kind) {
        vlHtmlExportFilter h;
        vlRtfExportFilter r;
        vlExportFilter& f = kind ? static_cast<vlExportFilter&>(h) : r;
        Output out = run(f, doc);
        EXPECT_GT(out.bytes.size(), 20000u);
        // Rounding up counts the last, partly filled piece: 20001 bytes would be (20001 + 4095) /
        // 4096 = 5 calls, four full and one short. More calls would mean that pieces are sent
        // before they are full.
        EXPECT_EQ(out.writes, int32_t((out.bytes.size() + 4095) / 4096));
    }
}

}  // namespace
